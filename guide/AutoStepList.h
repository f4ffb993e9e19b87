#pragma once

#include "guide/AutoVerdicts.h"

#include <functional>
#include <vector>

// The dialog "AUTO 모드 — 전체 단계": every step with its verdict dot; a picked row
// closes the dialog and reports its index.
class AutoStepList
{
public:
    static void show (int currentIndex, const std::vector<AutoFlow::Verdict::State>& states,
                      std::function<void (int)> onPick);
};
