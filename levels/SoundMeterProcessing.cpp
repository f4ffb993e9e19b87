/*
 * Turns microphone spectra and transfer-function results into what the sound meter's charts show.
 * SpectrumAveraging keeps state between calls, either a running one-pole average or a deque of
 * recent spectra, and clear resets both. The other functions keep no state: they map box ids to
 * analyser settings and smoothing density, post-process a valid transfer result into display
 * curves, and band a spectrum into one spectrogram row.
 */
#include "levels/SoundMeterProcessing.h"

#include "engine/FractionalOctaveSmoothing.h"
#include "engine/MicCalibration.h"
#include "engine/ResponseCurves.h"

#include <algorithm>
#include <cmath>

float SpectrumAveraging::lpfAlpha (int amountId)
{
    // Amount id 2 gives 0.5 Hz, id 3 gives 1 Hz, and any other id gives 0.25 Hz. At 15 updates a
    // second, 0.25 Hz gives alpha = 1 - exp(-2π·0.25/15) ≈ 0.099.
    const double fc = amountId == 2 ? 0.5 : amountId == 3 ? 1.0 : 0.25;
    return (float) std::clamp (1.0 - std::exp (-2.0 * 3.14159265358979323846 * fc / 15.0), 0.01, 0.99);
}

int SpectrumAveraging::fifoLength (int amountId)
{
    static const int lengths[] = {4, 8, 16, 32, 64, 100};
    // An id outside 1..6 falls back to the longest mean, 100 spectra.
    return amountId >= 1 && amountId <= 6 ? lengths[amountId - 1] : 100;
}

void SpectrumAveraging::clear ()
{
    lpf.clear ();
    fifo.clear ();
}

const std::vector<float>& SpectrumAveraging::add (const std::vector<float>& s, int modeId, int amountId)
{
    if (modeId == 1)
    {
        // The first spectrum after clear becomes the average outright; later ones are blended in
        // with weight alpha.
        if (lpf.empty ())
        {
            lpf = s;
        }
        else
        {
            const float a = lpfAlpha (amountId);
            // Only the common length is blended. A spectrum of another size neither resizes lpf
            // nor changes its tail.
            const size_t n = std::min (lpf.size (), s.size ());
            for (size_t i = 0; i < n; ++i)
                lpf[i] = (1.0f - a) * lpf[i] + a * s[i];
        }
        return lpf;
    }
    if (modeId == 2)
    {
        fifo.push_back (s);
        // Lowering the amount drops the oldest spectra until the deque fits the new length.
        while ((int) fifo.size () > fifoLength (amountId))
            fifo.pop_front ();
        // The sum has the front spectrum's length. A shorter held spectrum adds only to its first
        // bins, yet the divisor is still the full count.
        std::vector<double> sum (fifo.front ().size (), 0.0);
        for (const auto& held : fifo)
            for (size_t i = 0; i < std::min (sum.size (), held.size ()); ++i)
                sum[i] += held[i];
        latest.resize (sum.size ());
        for (size_t i = 0; i < sum.size (); ++i)
            latest[i] = (float) (sum[i] / (double) fifo.size ());
        return latest;
    }
    // Mode 3, or any unknown mode id, returns a copy of the input and leaves the LPF and FIFO
    // state as it was.
    latest = s;
    return latest;
}

TransferFunctionSettings soundMeterAnalyserSettings (int fftSizeId, int averagingModeId, int windowId,
                                                     double sampleRate)
{
    TransferFunctionSettings s;
    s.fftOrder = fftSizeId + 11;
    s.averaging = averagingModeId == 1 ? 0.96f : averagingModeId == 2 ? 0.78f : 0.65f;
    s.minFrames = 20;
    s.preMs = 5.0f;
    // The post window is 85% of the FFT length minus the 5 ms pre window. For order 12 at 48 kHz:
    // 4096/48000 = 85.3 ms, ×0.85 = 72.5, −5 = 67.5 ms, which is inside 50..3000.
    s.postMs = (float) std::clamp (std::ldexp (1.0, s.fftOrder) * 1000.0 / std::max (sampleRate, 1.0) * 0.85 - 5.0,
                                   50.0, 3000.0);
    // Window ids 1..4 become 0..3; ids out of range clamp to the first or last window.
    s.window = std::clamp (windowId, 1, 4) - 1;
    s.sampleRate = sampleRate;
    return s;
}

int smoothingPointsPerOctave (int smoothingId)
{
    return smoothingId == 2 ? 6 : smoothingId == 3 ? 12 : smoothingId == 4 ? 24 : 0;
}

bool processTransferResult (const TransferFunctionResult& r, int ppo, float magnitudeOffsetDb,
                            const MicCalibration& calibration, double sampleRate, SoundMeterCurves& out)
{
    // An invalid result returns before any write, so out keeps the last valid curves.
    if (!r.valid)
        return false;
    out.impulse = r.impulse;
    out.delayMs = r.delayMs;
    out.peakSample = r.peakIndex;

    out.magnitude = r.magnitudeDb;
    // Calibration is applied before smoothing and the user offset, so both act on the corrected
    // curve.
    calibration.applyToSpectrum (out.magnitude, r.sampleRate);
    if (ppo > 0 && !out.magnitude.empty ())
        smoothFractionalOctave (out.magnitude, 1.0f / (float) ppo);
    if (std::abs (magnitudeOffsetDb) > 0.001f)
        for (auto& v : out.magnitude)
            v += magnitudeOffsetDb;

    out.phase = r.phaseDeg;
    out.coherence = r.coherence;
    if (!out.phase.empty ())
    {
        shiftPhaseByDelay (out.phase, sampleRate, r.peakMs);
        if (ppo > 0)
            smoothPhase (out.phase, sampleRate, 1.0f / (float) ppo, &out.coherence);
    }
    out.groupDelay = r.groupDelayMs;
    return true;
}

std::vector<float> spectrogramRow (const std::vector<float>& s, int bandsPerOctave, double sampleRate)
{
    const int n = (int) s.size ();
    // With no banding, or 8 bins or fewer, up to the first 512 values are returned unchanged.
    if (bandsPerOctave <= 0 || n <= 8)
        return std::vector<float> (s.begin (), s.begin () + std::min (n, 512));

    // log2(1000) ≈ 9.97 octaves from 20 Hz to 20 kHz; at 12 bands per octave this gives 119 bands.
    const int bands = std::clamp ((int) (std::log2 (1000.0) * bandsPerOctave), 16, 512);
    // The running rate's bin width, as every other view uses.
    const double binHz = (sampleRate > 0.0 ? sampleRate : 48000.0) * 0.5 / std::max (n - 1, 1);
    std::vector<float> row ((size_t) bands);
    for (int j = 0; j < bands; ++j)
    {
        const double fLo = 20.0 * std::pow (1000.0, (double) j / bands);
        const double fHi = 20.0 * std::pow (1000.0, (double) (j + 1) / bands);
        const int lo = std::clamp ((int) (fLo / binHz), 0, n - 1);
        const int hi = std::clamp ((int) (fHi / binHz), 0, n - 1);
        float v = -120.0f;
        // A band narrower than a bin still reads one bin. Wider bands take their loudest bin, with
        // -120 dB as the floor.
        for (int k = std::min (lo, hi); k <= std::max (lo, hi); ++k)
            v = std::max (v, s[(size_t) k]);
        row[(size_t) j] = v;
    }
    return row;
}
