#pragma once
// Per-bin arithmetic mean (in dB) of the last N spectra the analyser drew, for the RTA's
// moving average. Windows up to maxRingFrames keep the spectra in a ring with a double
// running sum; a longer window ("Continuous") keeps only the sum and a count, so its
// memory stays that of one spectrum however long it runs.

#include <vector>

class SpectrumAverager
{
public:
    // 60 s of 33 ms ticks: the longest window that is held spectrum by spectrum.
    static constexpr int maxRingFrames = 1800;

    // Window length in spectra; longer than maxRingFrames means a cumulative mean.
    // Restarts the average.
    void setWindowFrames (int frames);
    int getWindowFrames () const noexcept { return windowFrames; }
    bool isCumulative () const noexcept { return windowFrames > maxRingFrames; }

    // Forgets every spectrum; the window length stays.
    void clear ();

    // Adds one spectrum (dropping the oldest when the window is full) and updates mean().
    // A spectrum of another length than the ones held restarts the average with it.
    void add (const std::vector<float>& spectrumDb);

    const std::vector<float>& mean () const noexcept { return average; }
    // Spectra the mean is taken over.
    int count () const noexcept { return held; }
    // Spectra kept in memory (0 for a cumulative mean).
    int storedSpectra () const noexcept { return (int) ring.size (); }

private:
    int windowFrames = 150;
    int held = 0;
    size_t oldest = 0; // ring index of the oldest entry once the ring is full
    std::vector<std::vector<float>> ring;
    std::vector<double> sum;
    std::vector<float> average;
};
