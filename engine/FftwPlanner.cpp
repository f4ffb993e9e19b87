#include "engine/FftwPlanner.h"

#include <fftw3.h>

void makeFftwPlannerThreadSafe () noexcept
{
    static const bool installed = []
    {
        fftwf_make_planner_thread_safe ();
        return true;
    }();
    (void) installed;
}

namespace
{
// Static initialisation runs on the one thread there is, before main.
[[maybe_unused]] const bool installedAtStart = (makeFftwPlannerThreadSafe (), true);
} // namespace
