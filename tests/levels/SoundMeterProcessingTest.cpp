/*
 * Tests the sound meter's processing helpers without any device: spectrum averaging in LPF, FIFO
 * and off modes, the analyser settings taken from the box ids, the conversion of a
 * transfer-function result into calibrated, smoothed and offset curves, and the reduction of a
 * spectrum to logarithmic spectrogram bands. Each test feeds constructed data and compares the
 * output with values worked out by hand.
 */
#include "levels/SoundMeterProcessing.h"

#include "engine/MicCalibration.h"
#include "engine/ReferenceLevels.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SpectrumAveraging, LpfFifoAndOff)
{
    // For ids 1 to 3, alpha is 1 - exp(-2π·fc/15) with fc of 0.25, 0.5 and 1 Hz.
    EXPECT_NEAR (SpectrumAveraging::lpfAlpha (1), 1.0 - std::exp (-2.0 * M_PI * 0.25 / 15.0), 1e-6);
    EXPECT_NEAR (SpectrumAveraging::lpfAlpha (2), 1.0 - std::exp (-2.0 * M_PI * 0.5 / 15.0), 1e-6);
    EXPECT_NEAR (SpectrumAveraging::lpfAlpha (3), 1.0 - std::exp (-2.0 * M_PI * 1.0 / 15.0), 1e-6);
    EXPECT_EQ (SpectrumAveraging::lpfAlpha (5), SpectrumAveraging::lpfAlpha (1)); // "FIFO 64" in LPF mode: 0.25 Hz
    // FIFO lengths by id; ids 6 and 7 both give 100.
    const int lengths[] = {4, 8, 16, 32, 64, 100, 100};
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ (SpectrumAveraging::fifoLength (id), lengths[id - 1]);

    // FIFO "0.25Hz/4": the mean of the last four spectra.
    SpectrumAveraging fifo;
    std::vector<float> out;
    // Mode 2 with id 1 is a FIFO of four: after spectra of 10 to 60 the mean is (30 + 40 + 50 +
    // 60)/4 = 45.
    for (int k = 1; k <= 6; ++k)
        out = fifo.add (std::vector<float> (5, (float) k * 10.0f), 2, 1);
    EXPECT_FLOAT_EQ (out[0], (30.0f + 40.0f + 50.0f + 60.0f) / 4.0f);

    // LPF: the first spectrum as it is, then one-pole steps of alpha.
    SpectrumAveraging lpf;
    // Mode 1 is the LPF; its second step moves -60 toward -40 by alpha·20.
    EXPECT_FLOAT_EQ (lpf.add (std::vector<float> (3, -60.0f), 1, 3)[1], -60.0f);
    const float a = SpectrumAveraging::lpfAlpha (3);
    EXPECT_NEAR (lpf.add (std::vector<float> (3, -40.0f), 1, 3)[1], -60.0f + 20.0f * a, 1e-4);

    SpectrumAveraging off;
    // Mode 3 returns its input unchanged.
    EXPECT_EQ (off.add ({1.0f, 2.0f}, 3, 1), (std::vector<float>{1.0f, 2.0f}));
}

TEST (SoundMeterProcessing, AnalyserSettingsOfTheBoxes)
{
    struct Case
    {
        int fftId, modeId, windowId;
        double rate;
        int order;
        float averaging, postMs;
        int window;
    };
    // The FFT order is 11 plus the fft id. postMs is 0.85 of the FFT length in ms minus the 5 ms
    // preMs, so 65536 samples at 48 kHz give 1365.3·0.85 - 5 = 1155.5. At 192 kHz, 4096 samples
    // would give about 13.1, yet 50 is expected.
    const Case cases[] = {{5, 1, 1, 48000.0, 16, 0.96f, 1155.5f, 0},
                          {1, 2, 4, 48000.0, 12, 0.78f, 67.5f, 3},
                          {3, 3, 9, 44100.0, 14, 0.65f, (float) (16384 * 1000.0 / 44100 * 0.85 - 5), 3},
                          {1, 1, 0, 192000.0, 12, 0.96f, 50.0f, 0}};
    for (const auto& k : cases)
    {
        const auto s = soundMeterAnalyserSettings (k.fftId, k.modeId, k.windowId, k.rate);
        EXPECT_EQ (s.fftOrder, k.order);
        EXPECT_FLOAT_EQ (s.averaging, k.averaging);
        EXPECT_EQ (s.minFrames, 20);
        EXPECT_FLOAT_EQ (s.preMs, 5.0f);
        EXPECT_NEAR (s.postMs, k.postMs, 0.05f);
        EXPECT_EQ (s.window, k.window);
        EXPECT_EQ (s.sampleRate, k.rate);
    }
    // Id 1 turns smoothing off; ids 2 to 4 give 6, 12 and 24 points per octave.
    EXPECT_EQ (smoothingPointsPerOctave (1), 0);
    EXPECT_EQ (smoothingPointsPerOctave (2), 6);
    EXPECT_EQ (smoothingPointsPerOctave (3), 12);
    EXPECT_EQ (smoothingPointsPerOctave (4), 24);
}

TEST (SoundMeterProcessing, ResultIsCalibratedSmoothedOffsetAndItsPhaseReferredToThePeak)
{
    ReferenceLevels settings;
    MicCalibration noCalibration (settings);
    const double rate = 48000.0;
    const int n = 8193;
    TransferFunctionResult r;
    r.valid = true;
    r.sampleRate = rate;
    r.magnitudeDb.assign (n, -6.0f);
    r.coherence.assign (n, 1.0f);
    r.groupDelayMs.assign (n, 2.0f);
    r.impulse = {0.0f, 1.0f, 0.5f};
    r.delayMs = 3.5f;
    r.peakIndex = 1.0f;
    // The phase of a pure delay of 2 ms: removing it leaves 0 degrees.
    r.peakMs = 2.0f;
    r.phaseDeg.resize (n);
    for (int i = 0; i < n; ++i)
    {
        const double f = i * rate / 2.0 / (n - 1);
        // Each bin's phase is -360·f·0.002 degrees, wrapped into ±180.
        r.phaseDeg[(size_t) i] = (float) std::remainder (-360.0 * f * 0.002, 360.0);
    }

    SoundMeterCurves c;
    // With smoothing 12 and an offset of 1.5 dB, the flat -6 dB magnitude stays flat and reads
    // -4.5.
    ASSERT_TRUE (processTransferResult (r, 12, 1.5f, noCalibration, rate, c));
    EXPECT_EQ (c.impulse, r.impulse);
    EXPECT_EQ (c.delayMs, 3.5f);
    EXPECT_EQ (c.peakSample, 1.0f);
    ASSERT_EQ (c.magnitude.size (), (size_t) n);
    for (size_t i = 0; i < c.magnitude.size (); i += 97)
        ASSERT_NEAR (c.magnitude[i], -4.5f, 1e-3) << i;
    // From bin 1 on, removing the 2 ms delay at peakMs leaves a phase of 0 modulo 360.
    for (size_t i = 1; i < c.phase.size (); i += 97)
        ASSERT_NEAR (std::remainder (c.phase[i], 360.0f), 0.0f, 0.05f) << i;
    EXPECT_EQ (c.groupDelay, r.groupDelayMs);

    // An offset of 0.001 dB or less is not added; an invalid result leaves the curves.
    ASSERT_TRUE (processTransferResult (r, 0, 0.001f, noCalibration, rate, c));
    EXPECT_EQ (c.magnitude[100], -6.0f);
    TransferFunctionResult invalid;
    EXPECT_FALSE (processTransferResult (invalid, 12, 0.0f, noCalibration, rate, c));
    EXPECT_EQ (c.magnitude.size (), (size_t) n);
}

TEST (SoundMeterProcessing, SpectrogramBandsFollowTheRunningRate)
{
    // A peak at 1 kHz must land in the 1 kHz band at every rate (the bin width is the rate's).
    const int bandsPerOctave = 24;
    // log2(1000)·24 ≈ 239.2 gives 239 bands from 20 Hz to 20 kHz, and the 1 kHz band is
    // floor(239·ln 50/ln 1000) = floor(135.4) = 135.
    const int bands = (int) (std::log2 (1000.0) * bandsPerOctave);
    const int expectedBand = (int) std::floor (bands * std::log (1000.0 / 20.0) / std::log (1000.0));
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        const int n = 8193;
        std::vector<float> s ((size_t) n, -100.0f);
        // The bin follows each rate's width: 372 at 44.1 kHz, 341 at 48 kHz and 171 at 96 kHz.
        const int bin = (int) std::lround (1000.0 / (rate / 2.0 / (n - 1)));
        s[(size_t) bin] = -10.0f;
        const auto row = spectrogramRow (s, bandsPerOctave, rate);
        ASSERT_EQ ((int) row.size (), bands);
        const int peak = (int) std::distance (row.begin (), std::max_element (row.begin (), row.end ()));
        EXPECT_NEAR (peak, expectedBand, 1) << rate;
        // The band keeps the peak's -10 dB as it is.
        EXPECT_EQ (row[(size_t) peak], -10.0f);
    }
    // Eight bins or fewer, or no bands: the values themselves, at most 512.
    EXPECT_EQ (spectrogramRow ({1, 2, 3}, 24, 48000.0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ (spectrogramRow (std::vector<float> (600, 1.0f), 0, 48000.0).size (), 512u);
}
