/*
 * Implements the decay steps in the order callers use them. First the peak-to-end tail, then the
 * fit limit that cuts the analyser's fade-out, then the figures. computeDecayFigures uses
 * decayNoiseLimit internally to limit only the EDT fit.
 */
#include "levels/RoomAcousticFigures.h"

#include <algorithm>
#include <cmath>

std::optional<DecayTail> selectDecayTail (const std::vector<float>& window, float peakPosition, bool resultValid)
{
    if (!resultValid || window.empty ())
        return std::nullopt;
    const int n = (int) window.size ();
    // A NaN or infinite peak counts as 0. A peak of 120.7 in a 100-sample window clamps to 99,
    // leaving a 1-sample tail under the minimum, so there is no result.
    const int p = std::isfinite (peakPosition) ? (int) std::clamp (peakPosition, 0.0f, (float) (n - 1)) : 0;
    if (n - p < minDecayTailSamples)
        return std::nullopt;
    return DecayTail{p, n - p};
}

int decayFitLimit (int windowLength, int tailLength, float irLengthMs, double sampleRate)
{
    if (tailLength <= 0)
        return 0;
    // The 2e9 cap keeps the later int conversion in range. Example: a 50 ms impulse at 48 kHz
    // gives 2400 samples. A 4800-sample window then gives fade min(1200, 600) = 600, and a
    // 3000-sample tail keeps 2400.
    const double postSamples = std::isfinite (irLengthMs) && std::isfinite (sampleRate)
                                   ? std::clamp ((double) irLengthMs * sampleRate / 1000.0, 0.0, 2.0e9)
                                   : 0.0;
    const int fade = std::min (std::max (windowLength, 0) / 4, (int) postSamples / 4);
    return std::clamp (tailLength - fade, 0, tailLength);
}

int decayNoiseLimit (const float* tail, int count, double sampleRate, int fitLimit)
{
    const int usable = std::clamp (fitLimit, 0, std::max (count, 0));
    // With fewer than ten usable samples, last is 0 and no noise floor can be taken.
    const int last = usable / 10;
    if (tail == nullptr || last < 1 || !(std::isfinite (sampleRate) && sampleRate > 0.0))
        return usable;
    const auto energy = [tail] (int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) tail[i] * (double) tail[i];
        return sum;
    };
    const double noise = energy (usable - last, usable) / last;
    // A block is 480 samples at 48 kHz. Clamping to usable keeps one block that spans everything
    // when the tail is shorter than 10 ms.
    const int block = (int) std::clamp (0.01 * sampleRate, 1.0, (double) usable);
    for (int b = 0; b + block <= usable; b += block)
        if (energy (b, b + block) / block <= 2.0 * noise)
            return b;
    return usable;
}

DecayFigures computeDecayFigures (const float* tail, int count, double sampleRate, int fitLimit)
{
    DecayFigures figures;
    figures.decayDb = schroederDecayDb (tail, count);
    // Only EDT is cut at the noise; T20 and T30 rely on the R² test below instead.
    figures.edt = fitDecayLine (figures.decayDb, sampleRate, 0.0f, -10.0f,
                                std::min (fitLimit, decayNoiseLimit (tail, count, sampleRate, fitLimit)));
    figures.t20 = fitDecayLine (figures.decayDb, sampleRate, -5.0f, -25.0f, fitLimit);
    figures.t30 = fitDecayLine (figures.decayDb, sampleRate, -5.0f, -35.0f, fitLimit);
    for (auto* fit : {&figures.t20, &figures.t30})
        if (fit->valid && fit->r2 < minBroadbandFitR2)
        {
            fit->valid = false;
            // The time is zeroed as well, so a reader of decayMs alone sees 0 for a rejected fit.
            fit->decayMs = 0.0f;
        }
    return figures;
}
