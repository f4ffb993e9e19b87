#include "guide/AutoGuideWindow.h"

void showAutoGuideWindow (const AutoFlow::Step&, int, int, AutoFlow::Verdict, std::function<void ()>,
                          std::function<void ()>, std::function<void ()>)
{
    // The guide window lands with the guided mode.
}
