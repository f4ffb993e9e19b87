#include "measure/XoverAlignPanel.h"

XoverAlignPanel::XoverAlignPanel() : PlaceholderPage ("Crossover Align")
{
}
