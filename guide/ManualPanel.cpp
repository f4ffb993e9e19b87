#include "guide/ManualPanel.h"

ManualPanel::ManualPanel () : PlaceholderPage ("User Manual") {}
