/*
 * Keeps a double running sum and divides it by held for the mean. Windowed mode fills the ring by
 * appending until it holds windowFrames spectra, then overwrites the oldest slot in place.
 * Cumulative mode only counts.
 */
#include "live/SpectrumAverager.h"

#include <algorithm>

void SpectrumAverager::setWindowFrames (int frames)
{
    windowFrames = std::max (1, frames);
    clear ();
}

void SpectrumAverager::clear ()
{
    held = 0;
    oldest = 0;
    ring.clear ();
    ring.shrink_to_fit ();
    sum.clear ();
    average.clear ();
}

void SpectrumAverager::add (const std::vector<float>& spectrumDb)
{
    const size_t n = spectrumDb.size ();
    // A change of length restarts the average before adding, so sum always has n entries.
    if (held > 0 && n != sum.size ())
        clear ();
    if (held == 0)
        sum.assign (n, 0.0);

    for (size_t i = 0; i < n; ++i)
        sum[i] += spectrumDb[i];

    if (isCumulative ())
    {
        ++held;
    }
    else if (held < windowFrames)
    {
        ring.push_back (spectrumDb);
        ++held;
    }
    else
    {
        // The window is full: the oldest entry leaves the sum and its slot takes the new one.
        auto& slot = ring[oldest];
        for (size_t i = 0; i < n; ++i)
            sum[i] -= slot[i];
        std::copy (spectrumDb.begin (), spectrumDb.end (), slot.begin ());
        // From here on held stays at windowFrames, so the divisor stays the window length.
        oldest = (oldest + 1) % ring.size ();
    }

    average.resize (n);
    // Example, window 3: one bin at -10, -20 and -30 gives -20; adding -40 drops the -10 and gives
    // -30.
    const double scale = 1.0 / (double) held;
    for (size_t i = 0; i < n; ++i)
        average[i] = (float) (sum[i] * scale);
}
