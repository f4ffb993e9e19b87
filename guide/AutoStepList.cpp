#include "guide/AutoStepList.h"

void AutoStepList::show (int, const std::vector<AutoFlow::Verdict::State>&, std::function<void (int)>)
{
    // The list dialog lands with the status bar.
}
