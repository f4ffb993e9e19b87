/*
 * Estimates the transfer function from a reference signal to a measured one. The audio thread
 * copies sample pairs into two rings and posts a semaphore. A worker thread then wakes, carries
 * out any reset requested through resetGeneration, and, once enough new samples exist, hands the
 * newest frame plus earlier reference samples to computeTransferFunction. That function finds the
 * delay once per run by GCC-PHAT, averages the spectra over frames, and derives magnitude, phase,
 * coherence, group delay and a trimmed impulse. Results and reset requests cross threads under
 * resultMutex, and settings cross under settingsMutex.
 */
#include "engine/TransferFunctionAnalyzer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double pi = 3.1415926535897932384626433832795;

// These are periodic windows, divided by n rather than n - 1: kind 1 is Hamming, 2 Blackman, 3
// rectangular, and anything else Hann.
float windowValue (int kind, int j, int n)
{
    const double theta = twoPi * j / n;
    switch (kind)
    {
    case 1:
        return (float) (0.54 - 0.46 * std::cos (theta));
    case 2:
        return (float) (0.42 - 0.5 * std::cos (theta) + 0.08 * std::cos (2.0 * theta));
    case 3:
        return 1.0f;
    default:
        return (float) (0.5 * (1.0 - std::cos (theta)));
    }
}

int normalisedWindowKind (int kind)
{
    return (kind >= 0 && kind <= 3) ? kind : 0;
}
} // namespace

int TransferFunctionSettings::clampedFftOrder () const noexcept
{
    return std::clamp (fftOrder, minFftOrder, maxFftOrder);
}

TransferFunctionState::TransferFunctionState () = default;
TransferFunctionState::~TransferFunctionState () = default;

// Clearing the accumulators makes the next frame resize them and restart at framesAveraged 0, and
// foundDelay -1 makes it search the delay again. The FFT and the window table are kept.
void TransferFunctionState::reset ()
{
    crossRe.clear ();
    crossIm.clear ();
    referencePower.clear ();
    measurementPower.clear ();
    framesAveraged = 0;
    foundDelay = -1;
}

int findDelayGccPhat (const float* x, const float* y, int length, double sampleRate, int* polarity)
{
    if (polarity != nullptr)
        *polarity = 1;

    if (length < 512)
        return 0;

    // The whole frame: a round trip of several large device blocks is still inside it.
    int order = 0;
    // L is the largest power of two not above length: 6000 gives order 12 and L = 4096.
    while ((2 << order) <= length)
        ++order;
    const int L = 1 << order;

    juce::dsp::FFT fft (order);
    std::vector<float> p ((size_t) L * 2, 0.0f), s ((size_t) L * 2, 0.0f);
    for (int j = 0; j < L; ++j)
    {
        const auto w = (float) (0.5 * (1.0 - std::cos (twoPi * j / L)));
        p[(size_t) j] = w * x[j];
        s[(size_t) j] = w * y[j];
    }
    // JUCE's real transform works in place in a 2L buffer; true asks for the non-negative
    // frequencies only.
    fft.performRealOnlyForwardTransform (p.data (), true);
    fft.performRealOnlyForwardTransform (s.data (), true);

    std::vector<float> r ((size_t) L * 2, 0.0f);
    for (int k = 0; k < L / 2; ++k)
    {
        const std::complex<double> pk (p[(size_t) (2 * k)], p[(size_t) (2 * k + 1)]);
        const std::complex<double> sk (s[(size_t) (2 * k)], s[(size_t) (2 * k + 1)]);
        // PHAT weighting cuts the cross spectrum conj(P)·S to unit magnitude, so the correlation
        // peak stays sharp whatever the spectra's shape. The 1e-15 keeps silent bins from dividing
        // by zero.
        const auto value = std::conj (pk) * sk / (std::abs (pk) * std::abs (sk) + 1e-15);
        r[(size_t) (2 * k)] = (float) value.real ();
        r[(size_t) (2 * k + 1)] = (float) value.imag ();
    }
    fft.performRealOnlyInverseTransform (r.data ());

    // Only non-negative lags are searched, with the measurement arriving after the reference, up
    // to 0.3 s or L/2. At 48 kHz with L = 4096 that is 2048 samples.
    const int maxLag = std::min ((int) (0.3 * sampleRate), L / 2);
    if (maxLag < 1)
        return 0;

    // By magnitude: an inverted path correlates as strongly as a straight one.
    int best = 0;
    float bestMagnitude = std::abs (r[0]);
    for (int tau = 1; tau < maxLag; ++tau)
    {
        const float m = std::abs (r[(size_t) tau]);
        if (m > bestMagnitude)
        {
            bestMagnitude = m;
            best = tau;
        }
    }
    if (polarity != nullptr)
        *polarity = r[(size_t) best] < 0.0f ? -1 : 1;
    return best;
}

bool computeTransferFunction (const float* x, const float* y, const TransferFunctionSettings& settings,
                              TransferFunctionState& state, TransferFunctionResult& out, int referenceHistory)
{
    const int order = settings.clampedFftOrder ();
    const int N = 1 << order;
    const int bins = N / 2 + 1;
    const double fs = settings.sampleRate > 0.0 ? settings.sampleRate : 48000.0;

    // 1. The delay is searched once per reset and reused for every later frame.
    int lag;
    // The lag is held to 0..N/2, and the reads below go back at most referenceHistory samples
    // before x.
    if (state.foundDelay < 0)
    {
        state.foundDelay = findDelayGccPhat (x, y, N, fs);
        lag = std::clamp (state.foundDelay, 0, N / 2);
    }
    else
    {
        lag = std::min (N / 2, state.foundDelay);
    }

    // A new size rebuilds the FFT and the scratch buffers, and windowKind -1 forces the window
    // table to be rebuilt as well.
    if (state.fft == nullptr || state.fft->getSize () != N)
    {
        state.fft = std::make_unique<juce::dsp::FFT> (order);
        state.bufferX.assign ((size_t) N * 2, 0.0f);
        state.bufferY.assign ((size_t) N * 2, 0.0f);
        state.bufferW.assign ((size_t) N * 2, 0.0f);
        state.magnitude.assign ((size_t) N, 0.0f);
        state.windowKind = -1;
    }
    const int kind = normalisedWindowKind (settings.window);
    if (state.windowKind != kind || (int) state.windowTable.size () != N)
    {
        state.windowTable.resize ((size_t) N);
        for (int j = 0; j < N; ++j)
            state.windowTable[(size_t) j] = windowValue (kind, j, N);
        state.windowKind = kind;
    }

    // 2. Windowed frames, the reference read lag samples earlier (zero before its history).
    auto& X = state.bufferX;
    auto& Y = state.bufferY;
    std::fill (X.begin (), X.end (), 0.0f);
    std::fill (Y.begin (), Y.end (), 0.0f);
    // X[j] reads x[j - lag]. Starting at lag - history keeps the index at or after
    // -referenceHistory, and earlier slots stay zero. For example, lag 300 with history 100 starts
    // at j = 200 and reads x[-100].
    for (int j = std::max (0, lag - std::max (referenceHistory, 0)); j < N; ++j)
        X[(size_t) j] = state.windowTable[(size_t) j] * x[j - lag];
    for (int j = 0; j < N; ++j)
        Y[(size_t) j] = state.windowTable[(size_t) j] * y[j];

    // 3.
    state.fft->performRealOnlyForwardTransform (X.data (), true);
    state.fft->performRealOnlyForwardTransform (Y.data (), true);

    // 4. Averaging.
    if ((int) state.crossRe.size () != bins)
    {
        state.crossRe.assign ((size_t) bins, 0.0);
        state.crossIm.assign ((size_t) bins, 0.0);
        state.referencePower.assign ((size_t) bins, 0.0);
        state.measurementPower.assign ((size_t) bins, 0.0);
        state.framesAveraged = 0;
    }
    // The first frame is taken whole and the second is averaged equally with it. Later frames are
    // averaged exponentially: averaging 0.9 gives each new frame a weight of 0.1.
    const double g = state.framesAveraged == 0   ? 1.0
                     : state.framesAveraged == 1 ? 0.5
                                                 : 1.0 - (double) settings.averaging;
    for (int k = 0; k < bins; ++k)
    {
        const double xr = X[(size_t) (2 * k)], xi = X[(size_t) (2 * k + 1)];
        const double yr = Y[(size_t) (2 * k)], yi = Y[(size_t) (2 * k + 1)];
        const auto i = (size_t) k;
        state.crossRe[i] = (1.0 - g) * state.crossRe[i] + g * (xr * yr + xi * yi);
        state.crossIm[i] = (1.0 - g) * state.crossIm[i] + g * (xr * yi - xi * yr);
        state.referencePower[i] = (1.0 - g) * state.referencePower[i] + g * (xr * xr + xi * xi);
        state.measurementPower[i] = (1.0 - g) * state.measurementPower[i] + g * (yr * yr + yi * yi);
    }

    // 5.
    state.framesAveraged += 1;
    // Until minFrames frames are in, out is left untouched and false is returned.
    if (state.framesAveraged < settings.minFrames)
        return false;

    // 6. H1 estimate, coherence and the coherence-weighted spectrum.
    out.magnitudeDb.resize ((size_t) bins);
    out.phaseDeg.resize ((size_t) bins);
    out.coherence.resize ((size_t) bins);
    out.groupDelayMs.resize ((size_t) bins);
    auto& W = state.bufferW;
    std::fill (W.begin (), W.end (), 0.0f);
    for (int k = 0; k < bins; ++k)
    {
        const auto i = (size_t) k;
        const double cr = state.crossRe[i], ci = state.crossIm[i];
        const double pxx = state.referencePower[i], pyy = state.measurementPower[i];
        // This is the H1 estimate, Sxy / Sxx, using the accumulated conj(X)·Y. The 1e-20 keeps an
        // empty reference bin from dividing by zero, and the 1e-10 floor puts the lowest magnitude
        // at -200 dB.
        const double hr = cr / (pxx + 1e-20), hi = ci / (pxx + 1e-20);
        out.magnitudeDb[i] = (float) (20.0 * std::log10 (std::sqrt (hr * hr + hi * hi) + 1e-10));
        out.phaseDeg[i] = (float) (std::atan2 (hi, hr) * 180.0 / pi);
        // Coherence is |Sxy|² / (Sxx·Syy), clamped to 0..1. The impulse is built from H weighted
        // by coherence squared, so bins with little coherence add little to it; bins of W above
        // N/2 stay zero.
        const double coh = std::clamp ((cr * cr + ci * ci) / (pxx * pyy + 1e-20), 0.0, 1.0);
        out.coherence[i] = (float) coh;
        W[(size_t) (2 * k)] = (float) (coh * coh * hr);
        W[(size_t) (2 * k + 1)] = (float) (coh * coh * hi);
    }

    // 7. Group delay from the central phase difference.
    const double binHz = fs / N;
    for (int k = 1; k < N / 2; ++k)
    {
        double d = (double) out.phaseDeg[(size_t) (k + 1)] - (double) out.phaseDeg[(size_t) (k - 1)];
        while (d > 180.0)
            d -= 360.0;
        while (d < -180.0)
            d += 360.0;
        // The difference spans two bins, 2·binHz apart, so tau = -dφ / (2π·2·binHz). At 48 kHz and
        // N = 8192 (binHz ≈ 5.86), a 36 degree drop gives about 8.53 ms.
        out.groupDelayMs[(size_t) k] = (float) (-(d * pi / 180.0) / (4.0 * pi * binHz) * 1000.0);
    }
    out.groupDelayMs[0] = N / 2 > 1 ? out.groupDelayMs[1] : 0.0f;
    out.groupDelayMs[(size_t) (N / 2)] = N / 2 > 1 ? out.groupDelayMs[(size_t) (N / 2 - 1)] : 0.0f;

    // 8. Impulse.
    state.fft->performRealOnlyInverseTransform (W.data ());
    float* h = W.data ();
    float largest = 0.0f;
    for (int j = 0; j < N; ++j)
        largest = std::max (largest, std::abs (h[j]));
    if (largest > 0.0f)
        for (int j = 0; j < N; ++j)
            h[j] /= largest;
    int p = 0;
    float peakMagnitude = std::abs (h[0]);
    for (int j = 1; j < N; ++j)
        if (std::abs (h[j]) > peakMagnitude)
        {
            peakMagnitude = std::abs (h[j]);
            p = j;
        }

    // The transform is circular: a peak in the upper half is a small negative remainder of
    // the lag (the measurement a fraction of a sample ahead of the aligned reference).
    const int signedPeak = p < N / 2 ? p : p - N;
    auto at = [h, N] (int signedIndex) { return h[((signedIndex % N) + N) % N]; };
    double refined = signedPeak;
    {
        const double a = std::abs (at (signedPeak - 1)), b = std::abs (at (signedPeak)),
                     c = std::abs (at (signedPeak + 1));
        // A parabola is fitted through the peak and its two neighbours. For a = 0.5, b = 1 and c =
        // 0.7 the denominator is -0.8 and the offset is +0.125 samples. A flat top, with a zero
        // denominator, keeps the integer peak.
        const double denominator = a - 2.0 * b + c;
        if (std::abs (denominator) > 1e-12)
            refined = signedPeak + 0.5 * (a - c) / denominator;
    }

    // 9. Cut around the peak: up to pre samples before it (none before the frame start
    // when the peak lies at or after it), up to post samples from it on.
    const int pre = (int) (settings.preMs * fs / 1000.0);
    const int post = (int) (settings.postMs * fs / 1000.0);
    // With fs 48 kHz, preMs 5 and postMs 100, pre is 240 and post is 4800. A peak at 50 gives
    // start 0 and length min(4850, N). A peak at -3 gives start -3, so the cut opens on the peak.
    const int start = signedPeak >= 0 ? std::max (0, signedPeak - std::max (pre, 0)) : signedPeak;
    const int end = std::max (start + 1, std::min (signedPeak + std::max (post, 1), start + N));
    const int length = std::min (end, signedPeak >= 0 ? N : end) - start;
    out.impulse.resize ((size_t) length);
    for (int j = 0; j < length; ++j)
        out.impulse[(size_t) j] = at (start + j);
    const int peakInCut = signedPeak - start;

    // Fade in only what precedes the peak: the direct sound stays untouched.
    const int fadeIn = std::min ({length / 8, std::max (pre, 0), peakInCut});
    for (int i = 0; i < fadeIn; ++i)
        out.impulse[(size_t) i] *= (float) (0.5 * (1.0 - std::cos (pi * i / fadeIn)));
    const int fadeOut = std::min (length / 4, std::max (post, 0) / 4);
    // A falling half-cosine runs over a quarter of post, at most a quarter of the cut; a zero
    // fadeOut skips it.
    for (int k = 0; k < fadeOut; ++k)
        out.impulse[(size_t) (length - fadeOut + k)] *= (float) (0.5 * (1.0 + std::cos (pi * k / fadeOut)));
    float cutLargest = 0.0f;
    for (float v : out.impulse)
        cutLargest = std::max (cutLargest, std::abs (v));
    if (cutLargest > 0.0f)
        for (auto& v : out.impulse)
            v /= cutLargest;

    // 10.
    out.delayMs = (float) ((signedPeak + lag) * 1000.0 / fs);
    out.peakMs = (float) (refined * 1000.0 / fs);
    out.peakIndex = (float) peakInCut;
    out.sampleRate = fs;
    out.valid = true;
    return true;
}

//==============================================================================
TransferFunctionAnalyzer::TransferFunctionAnalyzer ()
    : referenceRing ((size_t) ringSize, 0.0f), measurementRing ((size_t) ringSize, 0.0f)
{
    sem_init (&wakeUp, 0, 0);
}

std::unique_ptr<TransferFunctionAnalyzer> createTransferFunctionAnalyzer ()
{
    std::unique_ptr<TransferFunctionAnalyzer> analyzer (new TransferFunctionAnalyzer ());
    // The worker starts only after construction has finished. The returned pointer owns the
    // object, and its destructor joins the thread before the members go.
    analyzer->worker = std::thread ([a = analyzer.get ()] { a->workerLoop (); });
    return analyzer;
}

TransferFunctionAnalyzer::~TransferFunctionAnalyzer ()
{
    stop ();
    sem_destroy (&wakeUp);
}

void TransferFunctionAnalyzer::stop ()
{
    if (worker.joinable ())
    {
        // running is cleared before the post, so the woken worker sees it and leaves. A second
        // stop finds the thread unjoinable and does nothing.
        running.store (false);
        sem_post (&wakeUp);
        worker.join ();
    }
}

void TransferFunctionAnalyzer::pushSamples (const float* reference, const float* measurement, int n) noexcept
{
    if (!enabled.load (std::memory_order_relaxed) || n <= 0)
        return;

    const int64_t base = writeCount.load (std::memory_order_relaxed);
    // Only the newest ringSize samples of a block can survive in the ring.
    const int skip = std::max (0, n - ringSize);
    for (int i = skip; i < n; ++i)
    {
        // The mask acts as a modulo only for a power-of-two ringSize. writeCount advances by every
        // sample of the block, skipped ones included.
        const auto index = (size_t) ((base + i) & (ringSize - 1));
        referenceRing[index] = reference[i];
        measurementRing[index] = measurement[i];
    }
    // The release comes after the copies, so a worker that acquires this count also sees the
    // samples it covers.
    writeCount.store (base + n, std::memory_order_release);
    // sem_post takes no lock; only the push that raises the flag posts, so the count stays small.
    if (!newData.exchange (true, std::memory_order_acq_rel))
        sem_post (&wakeUp);
}

void TransferFunctionAnalyzer::getResult (TransferFunctionResult& out)
{
    // Reading clears resultReady, so a poller sees true again only after the worker swaps in a
    // newer result.
    std::lock_guard<std::mutex> lock (resultMutex);
    resultReady.store (false);
    out = result;
}

void TransferFunctionAnalyzer::reset ()
{
    std::lock_guard<std::mutex> lock (resultMutex);
    // The worker owns state, so reset only records the request and the write position. A result
    // that the worker finishes under an older generation is then dropped.
    ++resetGeneration;
    resetPosition = writeCount.load (std::memory_order_acquire);
    resultReady.store (false);
}

void TransferFunctionAnalyzer::setSettings (const TransferFunctionSettings& newSettings)
{
    std::lock_guard<std::mutex> lock (settingsMutex);
    settings = newSettings;
}

TransferFunctionSettings TransferFunctionAnalyzer::getSettings () const
{
    std::lock_guard<std::mutex> lock (settingsMutex);
    return settings;
}

void TransferFunctionAnalyzer::workerLoop ()
{
    uint64_t handledGeneration = 0;
    int64_t runStart = 0; // writeCount at the reset the worker carried out last
    std::vector<float> x, y;
    TransferFunctionResult fresh;

    while (running.load ())
    {
        // Sleeps until a push raised newData or stop() asked to end. A post made before this
        // wait began is still counted, so it returns at once for it.
        while (sem_wait (&wakeUp) != 0 && errno == EINTR)
        {
        }
        if (!running.load ())
            break;

        // A reset requested from another thread is carried out here, between frames.
        uint64_t generation;
        int64_t position;
        {
            std::lock_guard<std::mutex> lock (resultMutex);
            generation = resetGeneration;
            position = resetPosition;
        }
        if (generation != handledGeneration)
        {
            handledGeneration = generation;
            // Analysis restarts from the reset's position, so no later frame or history reaches
            // samples from before it.
            analysedCount = position;
            runStart = position;
            state.reset ();
        }

        // The flag is cleared before writeCount is read, so a push landing after this raises it
        // and posts again. A wake that finds the flag already clear does nothing.
        if (!newData.exchange (false))
            continue;
        // Its destructor counts each wake that had new data, on every path out of the iteration,
        // continue included.
        struct Served
        {
            std::atomic<uint64_t>& count;
            ~Served () { count.fetch_add (1, std::memory_order_release); }
        } served{wakeUpsServed};
        if (!enabled.load ())
            continue;

        const auto current = getSettings ();
        const int N = 1 << current.clampedFftOrder ();
        const int64_t written = writeCount.load (std::memory_order_acquire);
        // A frame needs N + N/4 samples after analysedCount, which is then set to written - N +
        // N/4, so later frames come every N/2 samples. For N = 8192 that means 10240 samples after
        // a reset, then every 4096.
        if (written - analysedCount < (int64_t) N + N / 4)
            continue;

        // The reference frame comes with up to N/2 samples of the run before it, so the analysis
        // can align it by reading it the measurement's lag earlier.
        const int history = (int) std::min<int64_t> (N / 2, written - N - runStart);
        // x keeps N/2 slots ahead of the frame. Only the last history of them are filled, and only
        // those are read.
        x.resize ((size_t) (N / 2 + N));
        y.resize ((size_t) N);
        for (int i = -history; i < N; ++i)
            x[(size_t) (N / 2 + i)] = referenceRing[(size_t) ((written - N + i) & (ringSize - 1))];
        for (int i = 0; i < N; ++i)
            y[(size_t) i] = measurementRing[(size_t) ((written - N + i) & (ringSize - 1))];
        analysedCount = written - N + N / 4;

        if (!computeTransferFunction (x.data () + N / 2, y.data (), current, state, fresh, history))
            continue;

        std::lock_guard<std::mutex> lock (resultMutex);
        if (resetGeneration != handledGeneration)
            continue; // reset while this frame was analysed: its result belongs to the old run
        std::swap (result, fresh);
        resultReady.store (true);
    }
}
