/*
 * Math on per-bin curves whose n values span 0 Hz to half the sample rate, so bin k lies at
 * k·(fs/2)/(n - 1) Hz. Each function derives that spacing itself and returns early on sizes or
 * rates it cannot use. Band levels come from bandPowerMeanDb, and the phase routines rewrite the
 * caller's vector in degrees.
 */
#include "engine/ResponseCurves.h"

#include "engine/ChannelTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

float harmanScore (const std::vector<float>& responseDb, double sampleRate,
                   const std::function<float (float)>& targetDb)
{
    const int n = (int) responseDb.size ();
    if (n == 0 || !targetDb)
        return 0.0f;

    const double spacing = (sampleRate / 2.0) / std::max (n - 1, 1);
    const float responseRef = bandPowerMeanDb (responseDb, spacing, 1000.0f, 1.0f / 3.0f);
    const float targetRef = targetDb (1000.0f);

    double sumSq = 0.0;
    for (int i = 0; i <= 60; ++i)
    {
        // i = 0, 30 and 60 give 100 Hz, 1 kHz and 10 kHz; past the last bin both indices clamp to
        // n - 1, so the top bin's value is held.
        const double f = 100.0 * std::pow (100.0, i / 60.0);
        const double p = f / spacing;
        const int k = std::clamp ((int) p, 0, n - 1);
        const int k2 = std::min (k + 1, n - 1);
        const double value = responseDb[(size_t) k] + (responseDb[(size_t) k2] - responseDb[(size_t) k]) * (p - k);
        const double d = (value - responseRef) - (targetDb ((float) f) - targetRef);
        sumSq += d * d;
    }

    const double rms = std::sqrt (sumSq / 61.0);
    // 8.333333 is 100/12: an RMS deviation of 3 dB scores 75, and 12 dB or more scores 0.
    return (float) std::clamp (100.0 - 8.333333 * rms, 0.0, 100.0);
}

void compensatePinkTilt (std::vector<float>& spectrumDb, double sampleRate)
{
    // Bin 0 is skipped because its log would be minus infinity; the added term is 0 dB at 1 kHz
    // and +3.01 dB at 2 kHz.
    const double w = sampleRate * 0.5 / (double) std::max<int> ((int) spectrumDb.size () - 1, 1);
    for (size_t k = 1; k < spectrumDb.size (); ++k)
        spectrumDb[k] += (float) (10.0 * std::log10 ((double) k * w / 1000.0));
}

void matchResponseLevel (std::vector<float>& response, double sampleRate, const std::vector<float>& reference,
                         double referenceSampleRate)
{
    // A NaN rate fails these comparisons too, so it also leaves the response untouched.
    if (response.size () < 8 || reference.size () < 8 || !(sampleRate > 0.0) || !(referenceSampleRate > 0.0))
        return;

    const double responseSpacing = (sampleRate / 2.0) / (double) (response.size () - 1);
    const double referenceSpacing = (referenceSampleRate / 2.0) / (double) (reference.size () - 1);

    double responseSum = 0.0, referenceSum = 0.0;
    for (int i = 0; i <= 24; ++i)
    {
        // 25 log-spaced points from 200 Hz through 1 kHz (i = 12) to 5 kHz; each side uses its own
        // bin spacing, so the lengths and rates may differ.
        const float f = (float) (200.0 * std::pow (25.0, i / 24.0));
        responseSum += bandPowerMeanDb (response, responseSpacing, f, 1.0f / 3.0f);
        referenceSum += bandPowerMeanDb (reference, referenceSpacing, f, 1.0f / 3.0f);
    }

    // The offset is the mean dB gap: a response sitting 6 dB below the reference there rises by 6
    // dB in every bin.
    const float offset = (float) ((referenceSum - responseSum) / 25.0);
    for (auto& v : response)
        v += offset;
}

void shiftPhaseByDelay (std::vector<float>& phaseDeg, double sampleRate, double delayMs)
{
    const size_t n = phaseDeg.size ();
    if (n < 2 || !(sampleRate > 0.0))
        return;

    const double spacing = (sampleRate / 2.0) / (double) (n - 1);
    const double t = delayMs / 1000.0;
    for (size_t k = 0; k < n; ++k)
    {
        // A 1 ms delay adds 90 degrees at 250 Hz and 360 at 1 kHz. fmod keeps the sign of x, hence
        // the correction below.
        const double x = phaseDeg[k] + 360.0 * (double) k * spacing * t + 180.0;
        double y = std::fmod (x, 360.0);
        if (y < 0.0)
            y += 360.0;
        float wrapped = (float) (y - 180.0);
        // Just below +180 in double can round up to 180 in float.
        if (wrapped >= 180.0f)
            wrapped = -180.0f;
        phaseDeg[k] = wrapped;
    }
}

void smoothPhase (std::vector<float>& phaseDeg, double sampleRate, float widthOctaves,
                  const std::vector<float>* coherence)
{
    const int n = (int) phaseDeg.size ();
    if (!(widthOctaves > 0.0f) || n < 4 || !(sampleRate > 0.0))
        return;

    const double span = (double) (n - 1);
    // For n = 4097 at 1/3 octave this gives 12 octaves, 36 widths and m = 64 grid points.
    const double widths = std::log2 (span) / widthOctaves;
    const int m = std::max (64, (int) widths);

    std::vector<double> gridCos ((size_t) m), gridSin ((size_t) m);
    for (int i = 0; i < m; ++i)
    {
        const int bin = std::clamp ((int) std::pow (span, (double) i / (m - 1)), 0, n - 1);
        double w = 1.0;
        // Each point becomes a unit phasor weighted by coherence clamped to 0..1, with weight 1
        // where no coherence value exists. Averaging phasors rather than degrees keeps +179 and
        // -179 from averaging to 0.
        if (coherence != nullptr && bin < (int) coherence->size ())
            w = std::clamp ((double) (*coherence)[(size_t) bin], 0.0, 1.0);
        const double phi = phaseDeg[(size_t) bin] * pi / 180.0;
        gridCos[(size_t) i] = std::cos (phi) * w;
        gridSin[(size_t) i] = std::sin (phi) * w;
    }

    // Running window sum over grid points i - h .. i + h.
    const int h = std::max (1, (int) (m / widths / 2.0));
    // In that example h = (int)(64 / 36 / 2) = 0, which is raised to 1, giving three grid points
    // and fewer at the ends. The window always holds point i, so inWindow never reaches 0.
    std::vector<double> meanCos ((size_t) m), meanSin ((size_t) m);
    double sumCos = 0.0, sumSin = 0.0;
    int inWindow = 0;
    for (int j = 0; j <= std::min (h, m - 1); ++j)
    {
        sumCos += gridCos[(size_t) j];
        sumSin += gridSin[(size_t) j];
        ++inWindow;
    }
    for (int i = 0; i < m; ++i)
    {
        meanCos[(size_t) i] = sumCos / inWindow;
        meanSin[(size_t) i] = sumSin / inWindow;

        const int leaving = i - h;
        if (leaving >= 0)
        {
            sumCos -= gridCos[(size_t) leaving];
            sumSin -= gridSin[(size_t) leaving];
            --inWindow;
        }
        const int entering = i + h + 1;
        if (entering < m)
        {
            sumCos += gridCos[(size_t) entering];
            sumSin += gridSin[(size_t) entering];
            ++inWindow;
        }
    }

    const double logSpan = std::log (span);
    std::vector<float> smoothed (phaseDeg);
    for (int k = 1; k < n; ++k)
    {
        // Inverts the grid's mapping of point i to bin (n - 1)^(i / (m - 1)). j stops at m - 2 so
        // that j + 1 exists, and bin 0 keeps its phase.
        const double q = std::log ((double) k) / logSpan * (m - 1);
        const int j = std::clamp ((int) q, 0, m - 2);
        const double u = q - j;
        const double c = meanCos[(size_t) j] + (meanCos[(size_t) j + 1] - meanCos[(size_t) j]) * u;
        const double s = meanSin[(size_t) j] + (meanSin[(size_t) j + 1] - meanSin[(size_t) j]) * u;
        // Cancelling phasors have no angle, so that bin keeps its unsmoothed phase.
        if (std::abs (c) < 1e-12 && std::abs (s) < 1e-12)
            continue;
        smoothed[(size_t) k] = (float) (std::atan2 (s, c) * 180.0 / pi);
    }
    phaseDeg.swap (smoothed);
}
