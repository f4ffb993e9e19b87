#include "session/SessionPanel.h"

SessionPanel::SessionPanel () : PlaceholderPage ("Save & Report") {}
