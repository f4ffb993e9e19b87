/*
 * Turns one recording of a log sweep into a channel result. It rejects short or digitally silent
 * recordings and deconvolves through the workspace. It cuts out an excerpt from 5 ms before to 250
 * ms after the peak, measures polarity and normalises it. SNR and a detection figure then reject
 * sweeps that were not heard. Last, it windows and transforms the excerpt into magnitude and
 * phase, with the magnitude set to 0 dB at about 1 kHz. The workspace's transforms and impulse are
 * reused between calls; the overload without one builds a fresh workspace each time.
 */
#include "measure/SweepAnalysis.h"

#include "engine/ResponseCurves.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Returns the smallest order with 2^order at or above the input: 4096 gives 12, and 5000 rounds up
// to 13.
int log2Of (int powerOfTwo)
{
    int order = 0;
    while ((1 << order) < powerOfTwo)
        ++order;
    return order;
}
} // namespace

float chooseLatencyMs (const LoopbackCalibration& loopback, double sampleRate, const juce::String& currentDeviceName,
                       int inputLatencySamples, int outputLatencySamples)
{
    // The loopback is used only when it is valid, was made within 0.5 Hz of this rate and on a
    // device of the same name.
    if (loopback.loopbackValid && std::abs (loopback.loopbackSampleRate - sampleRate) < 0.5 &&
        currentDeviceName == loopback.loopbackDeviceName)
        return loopback.loopbackLatencyMs;
    if (!(sampleRate > 0.0))
        return 0.0f;
    // For example, 256 + 256 samples at 48000 Hz give 10.67 ms.
    return (float) ((double) (inputLatencySamples + outputLatencySamples) * 1000.0 / sampleRate);
}

int sweepCaptureTarget (double sampleRate, int lengthMs)
{
    // For example, 2000 ms at 48000 Hz gives (2 + 0.5) * 48000 = 120000 samples.
    return (int) (((double) lengthMs / 1000.0 + 0.5) * sampleRate);
}

void measurePolarity (const std::vector<float>& excerpt, int q, double sampleRate, bool& normal, float& confidence)
{
    normal = true;
    confidence = 0.0f;
    if (q < 0 || q >= (int) excerpt.size ())
        return;
    const float v = excerpt[(size_t) q];
    normal = v >= 0.0f;
    // The window runs 1 ms before to 2 ms after the peak, clipped to the excerpt; at 48000 Hz that
    // is 48 samples before and 96 after.
    const int from = std::max (q - (int) (0.001 * sampleRate), 0);
    const int to = std::min (q + (int) (0.002 * sampleRate), (int) excerpt.size ());
    float largest = 0.0f;
    for (int i = from; i < to; ++i)
    {
        const float x = excerpt[(size_t) i];
        // Zero counts as opposite to a positive peak but not to a negative one.
        const bool opposite = v > 0.0f ? x <= 0.0f : x > 0.0f;
        if (opposite)
            largest = std::max (largest, std::abs (x));
    }
    // For example, a peak of 0.8 with a largest opposite sample of 0.2 gives 0.75. An opposite
    // sample larger than the peak drives the value below 0.
    confidence = std::abs (v) > 1e-12f ? 1.0f - largest / std::abs (v) : 0.0f;
}

float sweepDetectionDb (const std::vector<float>& h, int peakIndex, int recordingLength, int sweepLength,
                        double sampleRate)
{
    const int size = (int) h.size ();
    if (peakIndex < 0 || peakIndex >= size || !(sampleRate > 0.0))
        return std::numeric_limits<float>::infinity ();
    const int from = std::max (sweepLength - 1, 0);
    const int to = std::min (recordingLength, size); // exclusive
    // half is 125 ms, so 250 ms around the peak are left out of the noise RMS.
    const int half = (int) (0.125 * sampleRate);
    double sum = 0.0;
    int count = 0;
    for (int i = from; i < to; ++i)
    {
        if (i >= peakIndex - half && i < peakIndex + half)
            continue;
        sum += (double) h[(size_t) i] * h[(size_t) i];
        ++count;
    }
    if (count == 0)
        return std::numeric_limits<float>::infinity ();
    const double rms = std::sqrt (sum / count);
    // The tiny offsets keep the division and the logarithm finite when the RMS or the peak is
    // zero.
    return (float) (20.0 * std::log10 (std::abs ((double) h[(size_t) peakIndex]) / (rms + 1e-30) + 1e-30));
}

SweepAnalysis analyseSweepRecording (const std::vector<float>& recording, const LogSweep& sweep, double sampleRate,
                                     float latencyMs, const MicCorrection& correction)
{
    SweepAnalysisWorkspace workspace;
    return analyseSweepRecording (recording, sweep, sampleRate, latencyMs, correction, workspace);
}

SweepAnalysis analyseSweepRecording (const std::vector<float>& recording, const LogSweep& sweep, double sampleRate,
                                     float latencyMs, const MicCorrection& correction,
                                     SweepAnalysisWorkspace& workspace)
{
    SweepAnalysis out;
    // These early returns leave the status at its default, recordingTooShort; a failed
    // deconvolution below does the same.
    if (recording.size () < sweep.sweep.size () || sweep.inverse.empty () || !(sampleRate > 0.0))
        return out;

    // A microphone that delivers digital silence or nothing above the numeric floor has no arrival:
    // its "peak" would be wherever rounding noise happens to be largest.
    const bool silentRecording = std::all_of (recording.begin (), recording.end (), [] (float x) { return x == 0.0f; });
    if (silentRecording)
    {
        out.status = SweepAnalysis::Status::noSignal;
        return out;
    }

    const SweepImpulse& imp = workspace.impulse;
    deconvolveSweep (recording, sweep, workspace.fft, workspace.impulse);
    if (!imp.valid || imp.ir.empty ())
        return out;

    const std::vector<float>& h = imp.ir;
    const int b = (int) h.size ();
    const int p = imp.peakIndex;
    const float r = imp.refinedPeak;
    out.fftSize = b;
    out.peakIndex = p;
    out.refinedPeak = r;

    if (!(std::abs (h[(size_t) p]) > 1e-12f))
    {
        out.status = SweepAnalysis::Status::noSignal;
        return out;
    }

    const int N = std::max ((int) sweep.sweep.size (), 1);
    // A peak at index N - 1 reads 0 ms. For example, a refined peak at N - 1 + 480 at 48000 Hz
    // reads 10 ms.
    const double rawArrival = ((double) r - (double) (N - 1)) * 1000.0 / sampleRate;
    out.rawArrivalMs = (float) rawArrival;

    SweepResult& res = out.result;
    res.sampleRate = sampleRate;

    // Excerpt around the peak.
    const int w5 = (int) (0.005 * sampleRate);
    const int w250 = (int) (0.25 * sampleRate);
    // At the start of the response s is clamped to 0, so q can be less than 5 ms.
    const int s = std::max (p - w5, 0);
    const int e = std::min (p + w250, b);
    out.excerptStart = s;
    res.ir.assign (h.begin () + s, h.begin () + e);
    const int q = p - s;

    measurePolarity (res.ir, q, sampleRate, res.polarityNormal, res.polarityConfidence);

    // Normalising after measurePolarity leaves it unaffected, since it uses signs and a ratio.
    float largest = 0.0f;
    for (float x : res.ir)
        largest = std::max (largest, std::abs (x));
    if (largest > 0.0f)
        for (auto& x : res.ir)
            x /= largest;

    res.delayMs = (float) (rawArrival - (double) latencyMs);

    // SNR: the peak against the excerpt's tail from 20 ms after the peak on.
    const int m = (int) res.ir.size ();
    // The tail starts 20 ms after the peak, 960 samples at 48000 Hz.
    const int t = q + (int) (0.02 * sampleRate);
    if (t < m)
    {
        double sum = 0.0;
        for (int i = t; i < m; ++i)
            sum += (double) res.ir[(size_t) i] * res.ir[(size_t) i];
        const double rms = std::sqrt (sum / (double) (m - t));
        res.snrDb = (float) (20.0 * std::log10 (std::abs (res.ir[(size_t) q]) / (rms + 1e-10)));
    }
    else
    {
        res.snrDb = 0.0f;
    }

    // Room noise alone (wrong output, amplifier off) still deconvolves to some largest sample; it reads
    // a delay, a polarity and a modest SNR, but its peak does not stand out of the rest of the response.
    out.detectionDb = sweepDetectionDb (h, p, (int) recording.size (), N, sampleRate);
    // A sweep counts as heard when either its detection figure reaches 17 dB or its SNR reaches 20
    // dB.
    if (out.detectionDb < sweepHeardDetectionDb && res.snrDb < sweepAlwaysHeardSnrDb)
    {
        out.status = SweepAnalysis::Status::noSignal;
        return out;
    }

    // Spectrum of the faded excerpt, zero-padded to the deconvolution's FFT size.
    float* buffer = workspace.fft.buffer (2, (size_t) b * 2);
    std::copy (res.ir.begin (), res.ir.end (), buffer);
    std::fill (buffer + m, buffer + b, 0.0f);
    // The fade-in is a raised cosine starting at 0. For a full excerpt at 48000 Hz, m = 12240, so
    // L = min(1530, 240) = 240 samples.
    const int L = std::min (m / 8, w5);
    for (int j = 0; j < L; ++j)
        buffer[(size_t) j] *= (float) ((1.0 - std::cos (pi * j / L)) / 2.0);
    // The fade-out ends near 0. For the same excerpt, P = min(3060, 3000) = 3000 samples, which is
    // 62.5 ms.
    const int P = std::min (m / 4, w250 / 4);
    for (int j = 0; j < P; ++j)
        buffer[(size_t) (m - P + j)] *= (float) ((1.0 + std::cos (pi * j / P)) / 2.0);

    workspace.fft.transform (log2Of (b)).performRealOnlyForwardTransform (buffer, true);

    // Bins run from DC to Nyquist, b / 2 + 1 of them, in interleaved re/im pairs.
    const int bins = b / 2 + 1;
    std::vector<float> magnitude ((size_t) bins), phase ((size_t) bins);
    for (int k = 0; k < bins; ++k)
    {
        const double re = buffer[(size_t) (2 * k)], im = buffer[(size_t) (2 * k + 1)];
        // The 1e-10 floor keeps an empty bin at -200 dB instead of minus infinity.
        magnitude[(size_t) k] = (float) (20.0 * std::log10 (std::sqrt (re * re + im * im) + 1e-10));
        phase[(size_t) k] = (float) (std::atan2 (im, re) * 180.0 / pi);
    }

    // The arrival inside the excerpt is the refined peak minus the excerpt start;
    // shiftPhaseByDelay removes that delay from the phase.
    res.arrivalMs = (float) (((double) r - (double) s) * 1000.0 / sampleRate);
    shiftPhaseByDelay (phase, sampleRate, res.arrivalMs);

    // The index is the bin at or below 1 kHz. At 48000 Hz with b = 65536, the bin width is 24000 /
    // 32768 = 0.732 Hz, which gives bin 1365.
    const int k1 = juce::jlimit (0, b / 2, (int) (1000.0 / ((sampleRate / 2.0) / std::max (b / 2, 1))));
    out.kiloHertzBin = k1;

    // The correction is applied before the 1 kHz reference is taken, so the 0 dB point includes
    // it.
    if (correction)
        correction (magnitude, sampleRate);
    const float ref = magnitude[(size_t) k1];
    for (auto& v : magnitude)
        v -= ref;

    // The raw curves are copied before the displayed ones take the vectors by move.
    res.rawMagDb = magnitude;
    res.rawPhaseDeg = phase;
    res.magDb = std::move (magnitude);
    res.phaseDeg = std::move (phase);
    res.visible = true;
    out.status = SweepAnalysis::Status::ok;
    return out;
}
