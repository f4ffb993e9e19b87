#pragma once

#include "guide/AutoSteps.h"
#include "guide/AutoVerdicts.h"

#include <functional>

// Opens the dialog "AUTO 모드 안내" for one step, with its verdict when there is one.
// Each button closes the dialog first and then runs its callback; Escape runs none.
void showAutoGuideWindow (const AutoFlow::Step& step, int index, int total, AutoFlow::Verdict verdict,
                          std::function<void ()> onPrimary, std::function<void ()> onSecondary,
                          std::function<void ()> onBack);
