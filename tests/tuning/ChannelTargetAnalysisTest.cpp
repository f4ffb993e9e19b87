/*
 * Checks the channel-target analysis functions against synthetic spectra. Each spectrum is an
 * 8193-bin magnitude curve at 48 kHz built with filterMagnitudeDb, and can carry a third-octave
 * bump or a pink-noise tilt. A Fixture supplies a flat 0 dB target, stored sweeps and per-channel
 * crossover bands through ChannelTargetSources. Those sources point back into the fixture, so the
 * fixture must outlive every analysis that uses them. The tests cover where the scoring band comes
 * from, how several channels combine, pink tilt compensation, the live recording's frame and SNR
 * gates, band freezing, target preferences, the unit average and the display texts.
 */
#include "tuning/ChannelTargetAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace
{
constexpr double fs = 48000.0;
// Bins 0 to 8192 span 0 Hz to the 24 kHz Nyquist, so the bin spacing is 24000 / 8192 ≈ 2.93 Hz.
constexpr int bins = 8193;

// Centre frequency of bin k: k = 683 gives about 2001 Hz and k = 8192 gives 24 kHz.
double binHz (int k)
{
    return k * fs * 0.5 / (bins - 1);
}

// Samples a dB curve at every bin. Bin 0 is evaluated at 1 Hz instead of 0 so that log-based
// curves, such as the pink tilt, stay finite.
std::vector<float> spectrumOf (const std::function<double (double)>& dbAt)
{
    std::vector<float> s (bins);
    for (int k = 0; k < bins; ++k)
        s[(size_t) k] = (float) dbAt (std::max (binHz (k), 1.0));
    return s;
}

// Sets only the corners; slopes and types keep the Band defaults. Throughout these tests a corner
// of 0 means that side has no filter.
ChannelTarget::Band band (float hp, float lp)
{
    ChannelTarget::Band b;
    b.hpHz = hp;
    b.lpHz = lp;
    return b;
}

// The target page's flat curve: 301 points at 0 dB.
struct FlatTarget
{
    std::vector<float> freqs, db;
    FlatTarget ()
    {
        for (int i = 0; i <= 300; ++i)
        {
            // The points are log-spaced with 100 per decade: i = 0 gives 20 Hz, i = 100 gives 200
            // Hz and i = 300 gives 20 kHz.
            freqs.push_back (20.0f * std::pow (1000.0f, (float) i / 300.0f));
            db.push_back (0.0f);
        }
    }
};

// A channel response exactly as its nominal crossover band shapes a flat path.
std::vector<float> bandShaped (const ChannelTarget::Band& b, double bumpDb = 0.0, double bumpHz = 1000.0)
{
    return spectrumOf (
        [&] (double f)
        {
            double db = filterMagnitudeDb (f, fs, b.hpHz, b.hpSlope, b.hpType, true) +
                        filterMagnitudeDb (f, fs, b.lpHz, b.lpSlope, b.lpType, false);
            // The bump covers one third of an octave centred on bumpHz; for 1 kHz that is about
            // 891 Hz to 1122 Hz.
            if (f >= bumpHz * std::pow (2.0, -1.0 / 6.0) && f <= bumpHz * std::pow (2.0, 1.0 / 6.0))
                db += bumpDb;
            return db;
        });
}

// The id doubles as the name. snrDb is what the analysis reports for a stored sweep, and the
// default of 40 dB stays well clear of the 8 dB that keeps rl_wf out of the unit average.
ChannelTargetMeasured measured (const juce::String& id, std::vector<float> mag, float snr = 40.0f)
{
    ChannelTargetMeasured m;
    m.id = id;
    m.name = id;
    m.magDb = std::move (mag);
    m.sampleRate = fs;
    m.snrDb = snr;
    return m;
}

struct Fixture
{
    FlatTarget target;
    std::vector<ChannelTargetMeasured> measurements;
    std::map<juce::String, ChannelTarget::Band> crossovers;

    // The sources hold pointers into this fixture, and the callback captures this. Changes made to
    // measurements or crossovers after this call are therefore seen by the next analysis. An id
    // with no map entry reports that no crossover band is set.
    ChannelTargetSources sources ()
    {
        ChannelTargetSources s;
        s.measurements = &measurements;
        s.targetFreqs = &target.freqs;
        s.targetDb = &target.db;
        s.getChannelBand = [this] (const juce::String& id, ChannelTarget::Band& out)
        {
            const auto it = crossovers.find (id);
            if (it == crossovers.end ())
                return false;
            out = it->second;
            return true;
        };
        return s;
    }
};

// The expected texts are not ASCII, so they are built through fromUTF8 instead of from a plain
// char literal.
const juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}
} // namespace

// With no crossover settings, the band is read from the sweep itself. A 3 dB bump at 1 kHz then
// yields a single −2.5 dB correction at 1 kHz and costs about six points off a full score.
TEST (ChannelTargetAnalysisTest, SweepEqualToItsTargetScoresFullAndABumpGivesOneCorrection)
{
    Fixture fx;
    fx.measurements = {measured ("fl_wf", bandShaped (defaultBandForChannel ("fl_wf")))};
    // Passing nullptr means there is no live recording, so the stored sweep is the source; {} is
    // the default target preference.
    auto a = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, {});
    ASSERT_TRUE (a.hasData);
    ASSERT_TRUE (a.result.valid);
    EXPECT_FALSE (a.liveSource);
    EXPECT_FALSE (a.summed);
    EXPECT_EQ (a.bandOrigin, 1);
    // The band is read from the data: the corners of a 24 dB/oct crossover at 50 Hz and 2 kHz.
    EXPECT_NEAR (a.band.hpHz, 52.0f, 3.0f);
    EXPECT_NEAR (a.band.lpHz, 2000.0f, 150.0f);
    EXPECT_GE (a.result.score, 99.0f);
    EXPECT_TRUE (a.result.corrections.empty ());
    EXPECT_EQ (a.snrDb, 40.0f);
    EXPECT_FALSE (a.tooQuiet);

    fx.measurements = {measured ("fl_wf", bandShaped (defaultBandForChannel ("fl_wf"), 3.0))};
    a = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, {});
    ASSERT_TRUE (a.result.valid);
    ASSERT_EQ (a.result.corrections.size (), 1u);
    EXPECT_EQ (formatFrequency (a.result.corrections[0].freqHz), "1.00k");
    EXPECT_EQ (a.result.corrections[0].gainDb, -2.5f);
    EXPECT_NEAR (a.result.score, 94.0f, 1.5f);
    const auto info = selectionInfoText (a, nullptr);
    EXPECT_TRUE (info.startsWith (utf8 ("스윕 측정값 · 측정에서 읽은 대역   HP "))) << info;
}

TEST (ChannelTargetAnalysisTest, CrossoverSettingsSetTheScoringBand)
{
    Fixture fx;
    fx.measurements = {measured ("fl_tw", spectrumOf ([] (double) { return 0.0; }))};
    // With a 2.5 kHz high-pass in the settings, the scoring band starts a third of an octave above
    // the corner: 2500 × 2^(1/3) ≈ 3149.8 Hz. With no low-pass it runs up to 20 kHz.
    fx.crossovers["fl_tw"] = band (2500.0f, 0.0f);
    const auto a = analyseSelection (fx.sources (), {"fl_tw"}, nullptr, {});
    ASSERT_TRUE (a.result.valid);
    EXPECT_EQ (a.bandOrigin, 0);
    EXPECT_NEAR (a.result.loHz, 3149.8f, 0.5f);
    EXPECT_EQ (a.result.hiHz, 20000.0f);
    EXPECT_EQ (selectionInfoText (a, nullptr),
               utf8 ("스윕 측정값 · 크로스오버 설정 기준   HP 2.50kHz · LP 없음   채점 구간 3.15k ~ 20.0kHz"));

    // Without the crossover settings a flat response reads as full range.
    fx.crossovers.clear ();
    const auto b = analyseSelection (fx.sources (), {"fl_tw"}, nullptr, {});
    // A flat sweep reads as a band with no corners, so the origin is "read from data" and scoring
    // starts at 20 Hz.
    EXPECT_EQ (b.bandOrigin, 1);
    EXPECT_EQ (b.result.loHz, 20.0f);
}

TEST (ChannelTargetAnalysisTest, SeveralBandsWidenToTheWidestCorners)
{
    struct Case
    {
        std::vector<ChannelTarget::Band> bands;
        float hp, lp;
    };
    // The expected widest corners take the lowest high-pass and the highest low-pass, and a 0 from
    // any band wins on its side. For example, {80–2000, 50–5000} widens to 50–5000 and {0–80,
    // 50–2000, 70–3000} widens to 0–3000. An empty list gives 0 and 0.
    const Case cases[] = {
        {{}, 0.0f, 0.0f},
        {{band (80.0f, 0.0f)}, 80.0f, 0.0f},
        {{band (80.0f, 0.0f), band (0.0f, 0.0f)}, 0.0f, 0.0f},
        {{band (80.0f, 2000.0f), band (50.0f, 5000.0f)}, 50.0f, 5000.0f},
        {{band (300.0f, 5000.0f), band (2500.0f, 0.0f)}, 300.0f, 0.0f},
        {{band (0.0f, 80.0f), band (50.0f, 2000.0f), band (70.0f, 3000.0f)}, 0.0f, 3000.0f},
    };
    for (const auto& c : cases)
    {
        const auto b = combineSelectionBands (c.bands);
        EXPECT_EQ (b.hpHz, c.hp);
        EXPECT_EQ (b.lpHz, c.lp);
    }
    // The slope and type follow the first band, even though the 50 Hz corner comes from the
    // second.
    auto first = band (80.0f, 2000.0f);
    first.hpSlope = 12;
    first.lpType = 1;
    const auto b = combineSelectionBands ({first, band (50.0f, 5000.0f)});
    EXPECT_EQ (b.hpSlope, 12);
    EXPECT_EQ (b.lpType, 1);

    // Two channels, one with an 80 Hz high-pass and one without, are scored from 20 Hz on their summed sweeps.
    Fixture fx;
    fx.crossovers["fl_wf"] = band (80.0f, 0.0f);
    fx.crossovers["fl_tw"] = band (0.0f, 0.0f);
    // The tweeter's band has no high-pass, so the combined band starts at 0 and scoring starts at
    // 20 Hz despite the woofer's 80 Hz corner.
    fx.measurements = {measured ("fl_tw", spectrumOf ([] (double) { return -3.0; }), 35.0f),
                       measured ("fl_wf", bandShaped (band (80.0f, 0.0f)), 30.0f)};
    const auto a = analyseSelection (fx.sources (), {"fl_tw", "fl_wf"}, nullptr, {});
    ASSERT_TRUE (a.result.valid);
    EXPECT_TRUE (a.summed);
    EXPECT_EQ (a.band.hpHz, 0.0f);
    EXPECT_EQ (a.result.loHz, 20.0f);
    EXPECT_EQ (a.snrDb, 30.0f); // the smaller of the two sweeps
    EXPECT_TRUE (selectionInfoText (a, nullptr).startsWith (utf8 ("스윕 합산(추정) · 크로스오버 설정 기준")));

    // A missing sweep for one of them gives no data.
    fx.measurements.pop_back ();
    // pop_back drops fl_wf's sweep, and one missing member leaves the whole selection without
    // data.
    EXPECT_FALSE (analyseSelection (fx.sources (), {"fl_tw", "fl_wf"}, nullptr, {}).hasData);
}

TEST (ChannelTargetAnalysisTest, PinkNoiseTiltIsCompensatedBeforeScoring)
{
    // Pink noise through a flat path: every bin falls 3 dB per octave.
    const auto pink = spectrumOf ([] (double f) { return -40.0 - 10.0 * std::log10 (f / 1000.0); });
    // At bin 0, spectrumOf used 1 Hz, which gives −40 + 30 = −10 dB, and compensatePinkTilt leaves
    // that bin as it is. Bins 1, 7, 100, 683, 4000 and 8192 come back to −40 dB, meaning each is
    // raised by 10·log10(f / 1 kHz).
    auto flat = pink;
    compensatePinkTilt (flat, fs);
    EXPECT_EQ (flat[0], pink[0]);
    for (int k : {1, 7, 100, 683, 4000, 8192})
        EXPECT_NEAR (flat[(size_t) k], -40.0f, 1e-3f) << k;

    Fixture fx;
    fx.crossovers["fl_tw"] = band (2500.0f, 0.0f);
    fx.crossovers["fl_wf"] = band (0.0f, 0.0f);
    for (const char* id : {"fl_tw", "fl_wf"})
    {
        SCOPED_TRACE (id);
        // The path as its crossover shapes it, heard through pink noise.
        SelectionMeasurement rec;
        rec.signalDb = bandShaped (fx.crossovers[id]);
        for (size_t k = 0; k < rec.signalDb.size (); ++k)
            rec.signalDb[k] += pink[k];
        // The noise spectrum is the signal 30 dB down in every bin, so the SNR reads exactly 30.
        rec.noiseDb = rec.signalDb;
        for (auto& v : rec.noiseDb)
            v -= 30.0f;
        rec.sampleRate = fs;
        // A full liveFramesNeeded count makes the recording the analysis source.
        rec.signalFrames = liveFramesNeeded;
        rec.noiseFrames = 20;
        // The near-full score against the flat target shows that the pink tilt is removed before
        // scoring.
        const auto a = analyseSelection (fx.sources (), {id}, &rec, {});
        ASSERT_TRUE (a.result.valid);
        EXPECT_TRUE (a.liveSource);
        EXPECT_GE (a.result.score, 99.5f);
        EXPECT_TRUE (a.result.corrections.empty ());
        // Level and SNR come from the spectra as recorded.
        EXPECT_NEAR (a.snrDb, 30.0f, 1e-3f);
        EXPECT_FALSE (a.tooQuiet);
        const float lo = a.result.loHz, hi = a.result.hiHz;
        // The expected level is the mean of 25 third-octave power means of the recorded,
        // uncompensated spectrum. They are taken at log-spaced points from loHz to hiHz, and the
        // second argument is the 2.93 Hz bin spacing.
        double s = 0.0;
        for (int i = 0; i < 25; ++i)
            s += bandPowerMeanDb (rec.signalDb, fs * 0.5 / (bins - 1), lo * std::pow (hi / lo, i / 24.0f), 1.0f / 3.0f);
        EXPECT_NEAR (a.signalLevelDb, s / 25.0, 1e-3);
    }
}

TEST (ChannelTargetAnalysisTest, LiveRecordingNeedsThirtyFramesAndEnoughSignal)
{
    Fixture fx;
    fx.crossovers["fl_tw"] = band (2500.0f, 0.0f);
    fx.measurements = {measured ("fl_tw", bandShaped (band (2500.0f, 0.0f)))};
    // The same tweeter heard through pink noise, with a bump of 4 dB around 5 kHz.
    SelectionMeasurement rec;
    rec.signalDb = bandShaped (band (2500.0f, 0.0f), 4.0, 5000.0);
    for (size_t k = 1; k < rec.signalDb.size (); ++k)
        rec.signalDb[k] += (float) (-30.0 - 10.0 * std::log10 (binHz ((int) k) / 1000.0));
    rec.sampleRate = fs;
    rec.noiseFrames = 20;
    // One frame short of the live threshold.
    rec.signalFrames = liveFramesNeeded - 1;

    struct Case
    {
        float snr;
        bool tooQuiet;
        size_t corrections;
    };
    // At 11.9 dB the recording is too quiet: the result stays valid but has no corrections. At
    // 19.9 dB the 5 kHz bump is found.
    for (const Case c : {Case{11.9f, true, 0}, Case{19.9f, false, 1}})
    {
        SCOPED_TRACE (c.snr);
        rec.noiseDb = rec.signalDb;
        for (auto& v : rec.noiseDb)
            v -= c.snr;
        // Reset here because the previous iteration left the count at liveFramesNeeded.
        rec.signalFrames = liveFramesNeeded - 1;
        auto a = analyseSelection (fx.sources (), {"fl_tw"}, &rec, {});
        EXPECT_FALSE (a.liveSource); // the stored sweep until the 30th frame
        EXPECT_TRUE (a.result.corrections.empty ());
        // The status text stays empty while the stored sweep is still the source.
        EXPECT_EQ (selectionStatusText (a, true, false, &rec), "");

        rec.signalFrames = liveFramesNeeded;
        a = analyseSelection (fx.sources (), {"fl_tw"}, &rec, {});
        ASSERT_TRUE (a.liveSource);
        EXPECT_NEAR (a.snrDb, c.snr, 1e-3f);
        EXPECT_EQ (a.tooQuiet, c.tooQuiet);
        EXPECT_TRUE (a.result.valid);
        ASSERT_EQ (a.result.corrections.size (), c.corrections);
        if (c.corrections > 0)
        {
            EXPECT_EQ (a.result.corrections[0].freqHz, 5000.0f);
            // The band's mean takes up part of the bump.
            EXPECT_EQ (a.result.corrections[0].gainDb, -3.5f);
            EXPECT_EQ (selectionStatusText (a, true, false, &rec),
                       utf8 ("신호가 소음보다 19.9 dB 큽니다. 점수는 나오지만, 출력을 조금 더 올리면 더 정확합니다."));
        }
        else
        {
            EXPECT_EQ (selectionStatusText (a, true, false, &rec),
                       utf8 ("소리가 너무 작습니다 — 소음보다 11.9 dB 클 뿐입니다 (채점에는 12 dB 이상 "
                             "필요). 출력을 올리고 다시 재세요."));
        }
    }
}

TEST (ChannelTargetAnalysisTest, LiveBandReadFromTheRecordingIsFrozen)
{
    Fixture fx;
    SelectionMeasurement rec;
    // A tweeter heard through pink noise.
    rec.signalDb = bandShaped (band (2500.0f, 0.0f));
    // The tweeter is heard through a pink tilt that is 0 dB at 1 kHz. No noise spectrum is set.
    for (size_t k = 1; k < rec.signalDb.size (); ++k)
        rec.signalDb[k] -= (float) (10.0 * std::log10 (binHz ((int) k) / 1000.0));
    rec.sampleRate = fs;
    rec.signalFrames = liveFramesNeeded;
    // The fixture has no crossovers, so the band is read from the recording. analyseSelection
    // writes it into rec and sets bandFrozen there.
    auto a = analyseSelection (fx.sources (), {"fl_tw"}, &rec, {});
    ASSERT_TRUE (rec.bandFrozen);
    EXPECT_EQ (a.bandOrigin, 1);
    EXPECT_NEAR (rec.band.hpHz, 2500.0f, 200.0f);
    const float frozen = rec.band.hpHz;

    // A later frame of another shape keeps the first band.
    rec.signalDb = spectrumOf ([] (double f) { return -10.0 * std::log10 (f / 1000.0); });
    // A pink-only frame would read as full range, but the frozen corner is kept.
    a = analyseSelection (fx.sources (), {"fl_tw"}, &rec, {});
    EXPECT_EQ (a.band.hpHz, frozen);
}

TEST (ChannelTargetAnalysisTest, LevelPreferenceMovesOnlyTheInfoAndTheDisplayTargetKeepsTheTilt)
{
    Fixture fx;
    fx.measurements = {measured ("fl_wf", bandShaped (defaultBandForChannel ("fl_wf"), 3.0))};
    const auto plain = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, {});
    // Going by these checks, TargetPreference holds the tilt first and the level second. The 4.5
    // dB level shows up only in the info text.
    const TargetPreference louder{0.0f, 4.5f};
    const auto a = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, louder);
    EXPECT_EQ (a.result.score, plain.result.score);
    EXPECT_EQ (a.result.corrections.size (), plain.result.corrections.size ());
    EXPECT_EQ (a.displayDb, plain.displayDb);
    EXPECT_TRUE (selectionInfoText (a, &louder).endsWith (utf8 ("   ·  목표 레벨 +4.5 dB")));

    // A tilt of 1 lifts the display target at its 20 kHz end by log2(20000 / 1000) ≈ 4.32 dB,
    // which is 1 dB per octave about 1 kHz. The flat measurement then scores lower against it.
    const TargetPreference bright{1.0f, 0.0f};
    const auto t = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, bright);
    EXPECT_LT (t.result.score, plain.result.score);
    EXPECT_NEAR (t.displayDb.back () - plain.displayDb.back (), std::log2 (20000.0f / 1000.0f), 0.01f);
    // The curve is drawn at the display target's level in the scoring band.
    double shift = 0.0;
    // Over 25 log-spaced points of the scoring band, the display target minus the third-octave
    // mean of displayCurve averages to zero.
    for (int i = 0; i < 25; ++i)
    {
        const float f = a.result.loHz * std::pow (a.result.hiHz / a.result.loHz, i / 24.0f);
        shift += interpolateCurve (a.displayFreqs, a.displayDb, f) -
                 bandPowerMeanDb (a.displayCurve, fs * 0.5 / (bins - 1), f, 1.0f / 3.0f);
    }
    EXPECT_NEAR (shift / 25.0, 0.0, 1e-3);
}

TEST (ChannelTargetAnalysisTest, UnitAverageSkipsQuietAndMissingChannels)
{
    Fixture fx;
    fx.measurements = {measured ("fl_wf", bandShaped (defaultBandForChannel ("fl_wf"))),
                       measured ("fr_wf", bandShaped (defaultBandForChannel ("fr_wf"), 3.0)),
                       measured ("rl_wf", bandShaped (defaultBandForChannel ("rl_wf")), 8.0f)};
    // rl_wf's 8 dB SNR and sub_l's missing sweep keep both out, which leaves a count of 2.
    const auto u = unitAverage (fx.sources (), {"fl_wf", "fr_wf", "rl_wf", "sub_l"}, {});
    EXPECT_EQ (u.count, 2);
    const auto one = analyseSelection (fx.sources (), {"fl_wf"}, nullptr, {});
    const auto two = analyseSelection (fx.sources (), {"fr_wf"}, nullptr, {});
    // sum is the total of the two scores, not their mean.
    EXPECT_NEAR (u.sum, one.result.score + two.result.score, 0.01f);
    // 97 is about the mean of a bumpless score (at least 99) and a 3 dB bump's score (about 94).
    EXPECT_EQ (unitAverageText (u), utf8 ("유닛 평균 97점  ·  측정된 유닛 2개"));
    EXPECT_EQ (unitAverageColour (u), 0xff30d158u);
    EXPECT_EQ (unitAverageText ({}), "");
    // Means of 75 (150 over 2) and 60 (60 over 1) each map to a different colour.
    EXPECT_EQ (unitAverageColour ({150.0f, 2}), 0xffffd60au);
    EXPECT_EQ (unitAverageColour ({60.0f, 1}), 0xffff453au);
}

TEST (ChannelTargetAnalysisTest, FrequencyTexts)
{
    // The format uses three significant digits and switches to a k suffix from 1 kHz up: 62.5
    // rounds to 63, 999.4 to 999 and 3149.8 to 3.15k.
    const std::pair<float, const char*> cases[] = {{2500.0f, "2.50k"}, {12500.0f, "12.5k"}, {62.5f, "63"},
                                                   {1000.0f, "1.00k"}, {999.4f, "999"},     {20000.0f, "20.0k"},
                                                   {3149.8f, "3.15k"}, {20.0f, "20"}};
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.first), c.second) << c.first;
    // Origin 0 is the crossover-settings case and origin 1 the read-from-data case seen above; 2
    // has its own text.
    EXPECT_EQ (bandOriginText (0), utf8 ("크로스오버 설정 기준"));
    EXPECT_EQ (bandOriginText (1), utf8 ("측정에서 읽은 대역"));
    EXPECT_EQ (bandOriginText (2), utf8 ("기본값 기준"));
}
