/*
 * Checks the analysis of a recorded log sweep. The response peak gives the arrival time, and
 * subtracting the chosen latency gives the delay. Polarity and its confidence come from the lobes
 * around the peak, the magnitude is referenced to its 1 kHz bin, and SNR plus a detection figure
 * decide whether a sweep was heard at all. recordingOf builds each recording by placing the sweep,
 * scaled and delayed by whole and fractional samples, in a capture of the length the page records.
 * Table tests pin down the latency choice, capture lengths, excerpt bounds and polarity rules with
 * exact numbers.
 */
#include "measure/SweepAnalysis.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// What the page records: the sweep played at 0.7, arriving `delay` samples late, inside a capture of the
// page's target length.
std::vector<float> recordingOf (const LogSweep& sw, double delay, double gain = 0.7, int lengthMs = -1)
{
    // Without an explicit length, the capture follows the sweep's own duration.
    const int ms = lengthMs > 0 ? lengthMs : (int) std::lround (sw.durationSeconds * 1000.0);
    // sweepCaptureTarget is the sweep plus half a second, for example 72000 samples for 1 s at 48
    // kHz.
    std::vector<float> rec ((size_t) sweepCaptureTarget (sw.sampleRate, ms), 0.0f);
    std::vector<float> played (rec.size (), 0.0f);
    for (size_t i = 0; i < sw.sweep.size (); ++i)
        played[i] = (float) (sw.sweep[i] * gain);
    const int whole = (int) std::floor (delay);
    const double frac = delay - whole;
    // The fractional part of the delay goes through the fractional-delay helper and the whole part
    // through the index shift below; samples pushed past the end are dropped.
    auto shifted = frac > 0.0 ? testsig::delayedFractional (played, frac) : played;
    for (size_t i = 0; i + (size_t) whole < rec.size (); ++i)
        rec[i + (size_t) whole] = shifted[i];
    return rec;
}
} // namespace

TEST (SweepAnalysis, RecordingEqualToTheSweepPeaksAtNMinusOne)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    // With zero delay, unit gain and no latency, the response peak sits at index N - 1 = 47999 of
    // a 48000-sample sweep and reads as zero arrival.
    const auto a = analyseSweepRecording (recordingOf (sw, 0.0, 1.0), sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    EXPECT_EQ (a.peakIndex, 47999);
    EXPECT_NEAR (a.rawArrivalMs, 0.0f, 0.005f);
    EXPECT_NEAR (a.result.delayMs, 0.0f, 0.005f);
    EXPECT_TRUE (a.result.polarityNormal);
    // A straight wire: flat magnitude across the sweep's band and phase near 0 once the arrival is removed.
    const double binHz = 48000.0 / a.fftSize;
    for (double f : {100.0, 1000.0, 5000.0, 10000.0})
    {
        const auto k = (size_t) std::lround (f / binHz);
        EXPECT_NEAR (a.result.rawMagDb[k], 0.0f, 0.5f) << f;
        EXPECT_NEAR (a.result.rawPhaseDeg[k], 0.0f, 5.0f) << f;
    }
    // The 1 kHz bin is exactly 0 dB, the bin the whole magnitude is referenced to.
    EXPECT_EQ (a.result.rawMagDb[(size_t) a.kiloHertzBin], 0.0f);
}

TEST (SweepAnalysis, DelaysReadBackAfterTheLatencyChoice)
{
    struct Case
    {
        double rate;
        int lengthMs;
        double acousticSamples;
        int inLatency, outLatency;
        float expectedMs;
    };
    // Without a valid loopback, the latency is the device's input plus output latency at the rate,
    // so only the acoustic part remains: 144 / 48 = 3.0 ms, 132.3 / 44.1 = 3.0 ms, 480 / 96 = 5.0
    // ms and 144.5 / 48 = 3.0104 ms.
    const Case cases[] = {
        {48000, 1000, 144, 96, 64, 3.000f},     {48000, 1000, 168, 96, 64, 3.500f},
        {48000, 1000, 240, 96, 64, 5.000f},     {48000, 500, 240, 0, 0, 5.000f},
        {48000, 1000, 144.5, 0, 0, 3.0104167f}, {44100, 1000, 132.3, 128, 128, 3.000f},
        {96000, 1000, 480, 256, 256, 5.000f},   {48000, 2000, 168, 300, 200, 3.500f},
    };
    for (const auto& c : cases)
    {
        const auto sw = makeLogSweep (c.rate, c.lengthMs, 20.0, 20000.0);
        // The device latency is added to the acoustic delay in the recording, and the analysis
        // must take it back out.
        const double total = c.acousticSamples + c.inLatency + c.outLatency;
        const float latency = chooseLatencyMs ({}, c.rate, "Simulated", c.inLatency, c.outLatency);
        const auto a = analyseSweepRecording (recordingOf (sw, total), sw, c.rate, latency, {});
        ASSERT_TRUE (a.ok ());
        EXPECT_NEAR (a.result.delayMs, c.expectedMs, 0.01f)
            << c.rate << " Hz, " << c.lengthMs << " ms, " << c.acousticSamples << " samples";
        EXPECT_TRUE (a.result.polarityNormal);
        EXPECT_GT (a.result.polarityConfidence, 0.25f);
    }
}

TEST (SweepAnalysis, HalfSampleDelayWithinTwoHundredthsOfAMillisecond)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    const auto a = analyseSweepRecording (recordingOf (sw, 144.5), sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    EXPECT_NEAR (a.result.delayMs, 144.5 / 48.0, 0.02);
    // A refined peak that differs from the integer index shows that sub-sample interpolation
    // recovered the half sample.
    EXPECT_NE (a.refinedPeak, (float) a.peakIndex);
}

TEST (SweepAnalysis, InvertedPathReadsInverted)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    const auto a = analyseSweepRecording (recordingOf (sw, 200.0, -0.7), sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    EXPECT_FALSE (a.result.polarityNormal);
    EXPECT_GT (a.result.polarityConfidence, 0.25f);
    EXPECT_NEAR (a.result.polarityConfidence, 0.83f, 0.08f);
    EXPECT_NEAR (a.result.delayMs, 200.0f / 48.0f, 0.01f);
    // The stored excerpt is normalised so the peak sample is -1.
    EXPECT_FLOAT_EQ (a.result.ir[(size_t) (a.peakIndex - a.excerptStart)], -1.0f);
}

TEST (SweepAnalysis, PolarityConfidenceFromTheLargestOppositeLobe)
{
    struct Case
    {
        float peak;
        int lobeOffset;
        float lobe;
        bool normal;
        float confidence;
    };
    // At 48 kHz the window runs from 48 samples before the peak to 95 after it.
    const Case cases[] = {
        {-1.0f, 48, 0.5f, false, 0.5f}, // the worked example: a positive lobe of half the size 1 ms later
        {-1.0f, 96, 0.9f, false, 1.0f}, // 2 ms after: outside (end exclusive)
        {-1.0f, 95, 0.9f, false, 0.1f}, //
        {1.0f, -48, -0.3f, true, 0.7f}, // 1 ms before: inside
        {1.0f, -49, -0.3f, true, 1.0f}, // just outside
        {1.0f, 10, 0.0f, true, 1.0f},   // a zero counts as opposite but adds nothing
        {0.5f, 20, -0.5f, true, 0.0f},  // opposite lobe as large as the peak
        {0.0f, 20, 0.0f, true, 0.0f},   // no peak: no confidence
    };
    for (const auto& c : cases)
    {
        // Confidence is 1 minus the largest opposite-sign sample in the window divided by the
        // peak's size: 1 - 0.5 = 0.5, 1 - 0.9 = 0.1, 1 - 0.3 = 0.7. Nothing opposite inside the
        // window leaves 1.0, and a zero peak gives 0.
        std::vector<float> ex (1000, 0.0f);
        const int q = 200;
        ex[(size_t) q] = c.peak;
        ex[(size_t) (q + c.lobeOffset)] = c.lobe;
        bool normal = false;
        float conf = -1.0f;
        // The peak's sign sets `normal`; with the peak at 200 in a 1000-sample excerpt, every lobe
        // offset stays in range.
        measurePolarity (ex, q, 48000.0, normal, conf);
        EXPECT_EQ (normal, c.normal) << c.lobeOffset;
        EXPECT_NEAR (conf, c.confidence, 1e-6f) << c.lobeOffset;
    }
}

TEST (SweepAnalysis, InvertedPeakWithALaterHalfLobeThroughTheWholeChain)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    // An inverted path at 300 samples plus a positive copy of half its size 48 samples (1 ms)
    // later: the worked example above run through the full chain, so the confidence should be near
    // 0.5.
    auto rec = recordingOf (sw, 300.0, -0.7);
    const auto lobe = recordingOf (sw, 348.0, 0.35);
    for (size_t i = 0; i < rec.size (); ++i)
        rec[i] += lobe[i];
    const auto a = analyseSweepRecording (rec, sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    EXPECT_FALSE (a.result.polarityNormal);
    EXPECT_NEAR (a.result.polarityConfidence, 0.5f, 0.05f);
}

TEST (SweepAnalysis, SnrGrowsSixDecibelsFromOneToFourSeconds)
{
    float snr[2]{};
    int i = 0;
    for (int ms : {1000, 4000})
    {
        const auto sw = makeLogSweep (48000.0, ms, 20.0, 20000.0);
        auto rec = recordingOf (sw, 144.0);
        const auto noise = testsig::whiteNoise ((int) rec.size (), 1234u, 0.05);
        for (size_t k = 0; k < rec.size (); ++k)
            rec[k] += noise[k];
        const auto a = analyseSweepRecording (rec, sw, 48000.0, 0.0f, {});
        ASSERT_TRUE (a.ok ());
        EXPECT_NEAR (a.result.delayMs, 3.0f, 0.01f);
        snr[i++] = a.result.snrDb;
    }
    // Four times the sweep length with the same noise level gains 10 * log10(4), about 6 dB.
    EXPECT_NEAR (snr[1] - snr[0], 6.0f, 1.5f) << snr[0] << " -> " << snr[1];
    EXPECT_GT (snr[0], 15.0f);
}

// Room noise alone (wrong output, amplifier off) must not come back as a delay; a heard sweep must,
// down to a page SNR of 20 dB. The analysis is scale-free, so the noise level does not matter.
TEST (SweepAnalysis, SweepNotHeardIsNoSignalAndHeardPathsAreMeasured)
{
    struct Case
    {
        const char* name;
        int ms;
        uint32_t seed;
        double snrDb; // of the path; 0: noise alone
    };
    const Case cases[] = {
        {"noise 0.5 s a", 500, 1, 0},       {"noise 0.5 s b", 500, 2, 0}, {"noise 0.5 s c", 500, 3, 0},
        {"noise 4 s a", 4000, 4, 0},        {"noise 4 s b", 4000, 5, 0},  {"noise 4 s c", 4000, 6, 0},
        {"path 20 dB", 500, 7, 20.0},       {"path 30 dB", 500, 8, 30.0}, {"path 60 dB", 500, 9, 60.0},
        {"path 20 dB 4 s", 4000, 10, 20.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sw = makeLogSweep (48000.0, c.ms, 20.0, 20000.0);
        const int length = sweepCaptureTarget (48000.0, c.ms);
        const auto noise = testsig::pinkNoise (length, c.seed, 0.3);
        // Noise-only captures must come back as noSignal, with the detection figure below the
        // heard threshold.
        if (c.snrDb == 0)
        {
            const auto a = analyseSweepRecording (noise, sw, 48000.0, 0.0f, {});
            EXPECT_EQ (a.status, SweepAnalysis::Status::noSignal);
            EXPECT_LT (a.detectionDb, sweepHeardDetectionDb);
            continue;
        }
        // The noise scaled so that the page reads the wanted SNR: its tail is noise alone.
        const auto clean = recordingOf (sw, 144.0);
        auto withNoise = [&] (double g)
        {
            auto rec = clean;
            for (size_t k = 0; k < rec.size (); ++k)
                rec[k] += (float) (g * noise[k]);
            return rec;
        };
        const auto probe = analyseSweepRecording (withNoise (1.0), sw, 48000.0, 0.0f, {});
        ASSERT_TRUE (probe.ok ()) << probe.result.snrDb;
        // SNR falls dB for dB as the noise gain rises: if the probe reads 45 dB, a 20 dB target
        // scales the noise by 10^(25/20), about 17.8.
        const double g = std::pow (10.0, ((double) probe.result.snrDb - c.snrDb) / 20.0);
        const auto a = analyseSweepRecording (withNoise (g), sw, 48000.0, 0.0f, {});
        ASSERT_TRUE (a.ok ()) << a.detectionDb;
        EXPECT_NEAR (a.result.snrDb, c.snrDb, 1.0);
        EXPECT_NEAR (a.result.delayMs, 3.0f, 0.01f);
        EXPECT_GT (a.detectionDb, sweepHeardDetectionDb);
    }
}

TEST (SweepAnalysis, DetectionFigureEdges)
{
    // Nothing left to compare with: the recording ends where the full overlap starts.
    const std::vector<float> h (1000, 0.1f);
    EXPECT_TRUE (std::isinf (sweepDetectionDb (h, 500, 600, 600, 48000.0)));
    // The -1 in the second call also gives an infinite figure.
    EXPECT_TRUE (std::isinf (sweepDetectionDb (h, -1, 1000, 10, 48000.0)));
    // A peak of 10 over a floor of 0.1: 40 dB; the samples around the peak are not part of the floor.
    std::vector<float> g (48000, 0.1f);
    g[20000] = -10.0f;
    for (int i = 20001; i < 24000; ++i)
        g[(size_t) i] = 5.0f;
    // 20 * log10(10 / 0.1) = 40 dB; the run of 5.0 just after the peak would raise the floor if it
    // were counted.
    EXPECT_NEAR (sweepDetectionDb (g, 20000, 48000, 1000, 48000.0), 40.0f, 1e-3f);
}

TEST (SweepAnalysis, LatencyChoice)
{
    LoopbackCalibration cal;
    cal.loopbackValid = true;
    cal.loopbackLatencyMs = 7.25f;
    cal.loopbackSampleRate = 48000.0;
    cal.loopbackDeviceName = "Simulated Car";
    struct Case
    {
        bool valid;
        double rate;
        const char* device;
        float expected;
    };
    const Case cases[] = {
        {true, 48000.0, "Simulated Car", 7.25f},                    // loopback valid, same device and rate
        {true, 48000.4, "Simulated Car", 7.25f},                    // within half a hertz
        {true, 44100.0, "Simulated Car", 200 * 1000.0f / 44100.0f}, // calibrated at 48 kHz, measured at 44.1 kHz
        {true, 48000.0, "Other", 200 * 1000.0f / 48000.0f},
        {true, 48000.0, "", 200 * 1000.0f / 48000.0f}, // no device open
        {false, 48000.0, "Simulated Car", 200 * 1000.0f / 48000.0f},
    };
    for (const auto& c : cases)
    {
        auto l = cal;
        l.loopbackValid = c.valid;
        // The loopback latency is used only when it is valid, from the same device name and within
        // half a hertz of the current rate; otherwise 120 + 80 = 200 samples of device latency are
        // converted at the rate.
        EXPECT_NEAR (chooseLatencyMs (l, c.rate, c.device, 120, 80), c.expected, 1e-5f) << c.rate << " " << c.device;
    }
}

TEST (SweepAnalysis, EdgeNumbersAt48kHzOneSecond)
{
    // The capture is the sweep plus half a second: 1.5 s * 48000 = 72000, 1.0 s * 48000 = 48000
    // and 4.5 s * 44100 = 198450.
    EXPECT_EQ (sweepCaptureTarget (48000.0, 1000), 72000);
    EXPECT_EQ (sweepCaptureTarget (48000.0, 500), 48000);
    EXPECT_EQ (sweepCaptureTarget (44100.0, 4000), 198450);

    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    ASSERT_EQ (sw.sweep.size (), 48000u);
    const auto a = analyseSweepRecording (recordingOf (sw, 1000.0), sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    // The FFT size is 131072 = 2^17. The 1 kHz bin is 1000 / (48000 / 131072) = 2730.7, truncated
    // to 2730, and the half spectrum holds 131072 / 2 + 1 = 65537 bins.
    EXPECT_EQ (a.fftSize, 131072);
    EXPECT_EQ (a.kiloHertzBin, 2730);
    EXPECT_EQ (a.result.rawMagDb.size (), 65537u);
    EXPECT_EQ (a.result.rawPhaseDeg.size (), 65537u);
    // The excerpt starts 240 samples (5 ms) before the peak and runs 12000 samples (250 ms) past
    // it.
    EXPECT_EQ (a.peakIndex - a.excerptStart, 240);
    EXPECT_EQ ((int) a.result.ir.size (), 240 + 12000);
    EXPECT_NEAR (a.result.arrivalMs, 5.0f, 0.01f);
}

TEST (SweepAnalysis, PeakNearTheBufferStartStartsTheExcerptAtZero)
{
    // An output that arrives early (negative arrival) puts the peak within 5 ms of index 0.
    const auto sw = makeLogSweep (48000.0, 500, 20.0, 20000.0);
    std::vector<float> rec ((size_t) sweepCaptureTarget (48000.0, 500), 0.0f);
    // The sweep starts 23900 samples early, so its response peak lands at 23999 - 23900 = 99,
    // inside the 240-sample lead; the excerpt start is therefore clamped to 0.
    for (size_t i = 0; i + 23900 < sw.sweep.size (); ++i)
        rec[i] = 0.7f * sw.sweep[i + 23900];
    const auto a = analyseSweepRecording (rec, sw, 48000.0, 0.0f, {});
    ASSERT_TRUE (a.ok ());
    EXPECT_EQ (a.excerptStart, 0);
    EXPECT_LT (a.peakIndex, 240);
}

TEST (SweepAnalysis, MicrophoneCorrectionShapesTheMagnitudeAndOneKilohertzIsZero)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    MicCorrection plus6Above2k = [] (std::vector<float>& m, double rate)
    {
        // Bin spacing comes from the half-spectrum size; bins above 2 kHz gain 6 dB and the rest
        // lose 2 dB.
        const double binHz = rate / 2.0 / (double) (m.size () - 1);
        for (size_t k = 0; k < m.size (); ++k)
            m[k] += (k * binHz > 2000.0) ? 6.0f : -2.0f;
    };
    const auto a = analyseSweepRecording (recordingOf (sw, 100.0), sw, 48000.0, 0.0f, plus6Above2k);
    ASSERT_TRUE (a.ok ());
    const double binHz = 48000.0 / a.fftSize;
    // After referencing to 1 kHz, which got -2 dB, 500 Hz reads 0 dB and 5 kHz reads 6 + 2 = 8 dB.
    EXPECT_NEAR (a.result.rawMagDb[(size_t) (500 / binHz)], 0.0f, 0.5f);
    EXPECT_NEAR (a.result.rawMagDb[(size_t) (5000 / binHz)], 8.0f, 0.5f);
}

TEST (SweepAnalysis, SilenceAndShortRecordingsGiveNoResult)
{
    const auto sw = makeLogSweep (48000.0, 1000, 20.0, 20000.0);
    std::vector<float> silent ((size_t) sweepCaptureTarget (48000.0, 1000), 0.0f);
    EXPECT_EQ (analyseSweepRecording (silent, sw, 48000.0, 0.0f, {}).status, SweepAnalysis::Status::noSignal);

    std::vector<float> denormalFloor (silent.size (), 0.0f);
    // A single 1e-30 sample still counts as silence.
    denormalFloor[5000] = 1e-30f;
    EXPECT_EQ (analyseSweepRecording (denormalFloor, sw, 48000.0, 0.0f, {}).status, SweepAnalysis::Status::noSignal);

    // A recording one sample shorter than the sweep is reported as recordingTooShort.
    std::vector<float> shortRec (sw.sweep.size () - 1, 0.1f);
    EXPECT_EQ (analyseSweepRecording (shortRec, sw, 48000.0, 0.0f, {}).status,
               SweepAnalysis::Status::recordingTooShort);
    // Exactly as long as the sweep is accepted.
    std::vector<float> exact (sw.sweep.begin (), sw.sweep.end ());
    EXPECT_TRUE (analyseSweepRecording (exact, sw, 48000.0, 0.0f, {}).ok ());
}
