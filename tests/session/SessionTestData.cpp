/*
 * Builds Session::Data records for round-trip tests and compares two records member by member.
 * fixtureRecord fills every group with fixed hand-picked values. richRecord fills them from a
 * seeded juce::Random, so each run yields the same large record. expectSameRecord checks one
 * record against another, comparing floats bit for bit through sameBits. The helpers in the
 * anonymous namespace supply random finite floats with a few edge values placed at the front.
 */
#include "session/SessionTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace testsession
{
namespace
{
// Reinterprets 32 random bits as a float, so any finite bit pattern can come out, denormals and
// both zeros included. Patterns with an all-ones exponent (infinities and NaNs, 1 in 256 of them)
// are drawn again, so the loop ends with probability one.
float randomFiniteFloat (juce::Random& random)
{
    for (;;)
    {
        const auto bits = (juce::uint32) random.nextInt ();
        float f;
        std::memcpy (&f, &bits, 4);
        if (std::isfinite (f))
            return f;
    }
}

std::vector<float> randomFloats (juce::Random& random, size_t n)
{
    std::vector<float> v (n);
    for (auto& f : v)
        f = randomFiniteFloat (random);
    // Vectors of four or more get -0, a denormal and the largest finite float at indices 0 to 2,
    // replacing random values; shorter vectors stay fully random.
    if (n > 3)
    {
        v[0] = -0.0f;
        v[1] = 1.0e-40f; // denormal
        v[2] = 3.4028235e38f;
    }
    return v;
}

// Compares raw bytes, so -0.0f and 0.0f differ here while operator== would call them equal.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, 4) == 0;
}

void expectSameFloats (const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    // These ASSERTs return only from this helper. It stops at the first differing index, so one
    // bad vector reports one failure rather than thousands.
    ASSERT_EQ (a.size (), b.size ()) << what;
    for (size_t i = 0; i < a.size (); ++i)
        ASSERT_TRUE (sameBits (a[i], b[i])) << what << " [" << i << "] " << a[i] << " vs " << b[i];
}

// Expands against variables named a and b at the place of use, printing the member name and both
// values on failure.
#define VYR_SAME_FLOAT(x) EXPECT_TRUE (sameBits (a.x, b.x)) << #x << ": " << a.x << " vs " << b.x
} // namespace

juce::File fixtureFile (const juce::String& name)
{
    return juce::File (VYR_TEST_FIXTURE_DIR).getChildFile (name);
}

Session::Data fixtureRecord ()
{
    // Every value is fixed because this is the record the stored fixture file was written from;
    // changing one means the file no longer matches it.
    Session::Data d;
    d.version = "0.4.2";
    d.title = juce::String::fromUTF8 ("\xed\x85\x8c\xec\x8a\xa4\xed\x8a\xb8 \"A\" \xec\x9e\x91\xec\x97\x85 \\ 1");
    d.vehicle = "Sonata DN8";
    d.engineer = juce::String::fromUTF8 ("\xea\xb9\x80\xeb\xaf\xbc\xec\x88\x98");
    // The notes mix a newline, a tab and control characters so the format's text handling meets
    // them.
    d.notes = juce::String::fromUTF8 ("1\xed\x96\x89\n2\xed\x96\x89\tTab\x07"
                                      "bell\x1f/");
    d.outputRefDBFS = -18.3f;
    d.targetSPL = 85.0f;
    d.inputTargetDBFS = -12.0f;
    d.micCalOffset = 0.1f;
    d.micCalibrated = true;
    d.micCalFile = "umik-1.txt";

    SweepChannelResult a;
    a.id = "fl_tw";
    a.name = "FL Tweeter";
    a.colour = 0xff30d158;
    a.sampleRate = 48000.0;
    a.delayMs = 1.5f;
    a.snrDb = 42.25f;
    a.polarityPositive = false;
    a.polarityCertain = true;
    // Channel a has an impulse response and phase but no magnitude, and channel b the reverse, so
    // empty and short vectors sit side by side.
    a.ir = {1.0f, -0.5f};
    a.phaseDeg = {0.1f};
    SweepChannelResult b;
    b.id = "sub_l";
    b.name = "Sub L";
    b.colour = 0x0000ff00;
    b.sampleRate = 44100.0;
    b.delayMs = 1.5e-6f;
    b.snrDb = 1.0e6f;
    b.polarityPositive = true;
    b.polarityCertain = false;
    b.magDb = {-3.0f, 0.0f, 6.5f};
    b.phaseDeg = {180.0f, -90.0f, 0.0f};
    d.channels = {a, b};

    d.hasDistortion = true;
    d.channelName = "Out: 3";
    d.freqs = {100.0f, 1000.0f};
    d.thdPct = {0.1f, 1.5f};
    d.worstThdPct = 1.5f;
    d.worstThdHz = 1000.0f;
    d.noiseFloorPct = 0.01f;

    d.hasAcoustics = true;
    d.edtMs = 512.5f;
    d.t20Ms = 600.0f;
    d.t30Ms = 620.25f;
    d.c50Db = -1.5f;
    d.c80Db = 2.75f;
    d.d50Pct = 45.5f;
    d.tsMs = 40.0f;
    d.sti = 0.6f;
    d.bandCentres = {125.0f, 1000.0f};
    // bandT20Ms holds one value against two band centres, so these two vectors differ in length.
    d.bandT20Ms = {700.5f};
    return d;
}

Session::Data richRecord ()
{
    // The fixed seed makes every run produce the same record. Each randomFloats call consumes at
    // least n draws, so inserting or reordering a call shifts every value after it.
    juce::Random random (2207);
    Session::Data d;
    d.version = "0.4.2";
    d.title = juce::String::fromUTF8 ("\xec\x86\x8c\xeb\x82\x98\xed\x83\x80 \xed\x8a\x9c\xeb\x8b\x9d");
    d.vehicle = juce::String::fromUTF8 ("\xed\x98\x84\xeb\x8c\x80 Sonata \"DN8\"");
    d.engineer = juce::String::fromUTF8 ("\xea\xb9\x80\xeb\xaf\xbc\xec\x88\x98");
    d.notes = juce::String::fromUTF8 ("\xec\xb2\xab \xec\xa4\x84\r\n\xeb\x91\x98\xec\xa7\xb8 \\ \x07\x7f");
    d.outputRefDBFS = -18.3f;
    d.targetSPL = 85.5f;
    d.inputTargetDBFS = -21.7f;
    d.micCalOffset = 94.123f;
    d.micCalibrated = true;
    d.micCalFile = juce::String::fromUTF8 ("\xeb\xa7\x88\xec\x9d\xb4\xed\x81\xac.txt");

    const char* ids[] = {"fl_tw", "fr_wf", "sub_c"};
    for (int i = 0; i < 3; ++i)
    {
        SweepChannelResult c;
        c.id = ids[i];
        c.name = juce::String::fromUTF8 ("\xec\xb1\x84\xeb\x84\x90 ") + juce::String (i);
        c.colour = (juce::uint32) random.nextInt ();
        // Lengths 4096, 4097 and 4098 give each channel a different impulse-response length.
        c.ir = randomFloats (random, 4096 + (size_t) i);
        c.magDb = randomFloats (random, 2049);
        c.phaseDeg = randomFloats (random, 2049);
        // Channel 1 alone runs at 44100 Hz with negative polarity; channel 2 alone is marked
        // uncertain.
        c.sampleRate = i == 1 ? 44100.0 : 96000.0;
        c.delayMs = randomFiniteFloat (random);
        c.snrDb = randomFiniteFloat (random);
        c.polarityPositive = i != 1;
        c.polarityCertain = i != 2;
        d.channels.push_back (c);
    }

    d.hasDistortion = true;
    d.channelName = "Out: 2";
    d.freqs = randomFloats (random, 40);
    d.thdPct = randomFloats (random, 40);
    // 39 entries against 40 frequencies, so these vectors differ in length too.
    d.rubBuzzPct = randomFloats (random, 39);
    d.worstThdPct = randomFiniteFloat (random);
    d.worstThdHz = randomFiniteFloat (random);
    d.worstRubPct = randomFiniteFloat (random);
    d.worstRubHz = randomFiniteFloat (random);
    // A denormal here and -0 in tsMs below put the edge values into scalar fields as well as
    // vectors.
    d.noiseFloorPct = 1.0e-40f;

    d.hasAcoustics = true;
    d.edtMs = randomFiniteFloat (random);
    d.t20Ms = randomFiniteFloat (random);
    d.t30Ms = randomFiniteFloat (random);
    d.c50Db = randomFiniteFloat (random);
    d.c80Db = randomFiniteFloat (random);
    d.d50Pct = randomFiniteFloat (random);
    d.tsMs = -0.0f;
    d.sti = randomFiniteFloat (random);
    d.bandCentres = randomFloats (random, 8);
    d.bandT20Ms = randomFloats (random, 8);
    return d;
}

void expectSameRecord (const Session::Data& a, const Session::Data& b)
{
    EXPECT_EQ (a.title, b.title);
    EXPECT_EQ (a.vehicle, b.vehicle);
    EXPECT_EQ (a.engineer, b.engineer);
    EXPECT_EQ (a.notes, b.notes);
    // createdAt is compared although neither builder here sets it.
    EXPECT_EQ (a.createdAt, b.createdAt);
    VYR_SAME_FLOAT (outputRefDBFS);
    VYR_SAME_FLOAT (targetSPL);
    VYR_SAME_FLOAT (inputTargetDBFS);
    VYR_SAME_FLOAT (micCalOffset);
    EXPECT_EQ (a.micCalibrated, b.micCalibrated);
    EXPECT_EQ (a.micCalFile, b.micCalFile);
    // On a count mismatch ASSERT returns from this function before the loop can index past the
    // shorter vector.
    ASSERT_EQ (a.channels.size (), b.channels.size ());
    for (size_t i = 0; i < a.channels.size (); ++i)
    {
        const auto& x = a.channels[i];
        const auto& y = b.channels[i];
        EXPECT_EQ (x.id, y.id);
        EXPECT_EQ (x.name, y.name);
        EXPECT_EQ (x.colour, y.colour);
        expectSameFloats (x.ir, y.ir, "ir");
        expectSameFloats (x.magDb, y.magDb, "magDb");
        expectSameFloats (x.phaseDeg, y.phaseDeg, "phaseDeg");
        // sampleRate is a double compared with ==, not by bits.
        EXPECT_EQ (x.sampleRate, y.sampleRate);
        EXPECT_TRUE (sameBits (x.delayMs, y.delayMs)) << x.delayMs << " vs " << y.delayMs;
        EXPECT_TRUE (sameBits (x.snrDb, y.snrDb)) << x.snrDb << " vs " << y.snrDb;
        EXPECT_EQ (x.polarityPositive, y.polarityPositive);
        EXPECT_EQ (x.polarityCertain, y.polarityCertain);
    }
    EXPECT_EQ (a.hasDistortion, b.hasDistortion);
    EXPECT_EQ (a.channelName, b.channelName);
    expectSameFloats (a.freqs, b.freqs, "freqs");
    expectSameFloats (a.thdPct, b.thdPct, "thdPct");
    expectSameFloats (a.rubBuzzPct, b.rubBuzzPct, "rubBuzzPct");
    VYR_SAME_FLOAT (worstThdPct);
    VYR_SAME_FLOAT (worstThdHz);
    VYR_SAME_FLOAT (worstRubPct);
    VYR_SAME_FLOAT (worstRubHz);
    VYR_SAME_FLOAT (noiseFloorPct);
    EXPECT_EQ (a.hasAcoustics, b.hasAcoustics);
    VYR_SAME_FLOAT (edtMs);
    VYR_SAME_FLOAT (t20Ms);
    VYR_SAME_FLOAT (t30Ms);
    VYR_SAME_FLOAT (c50Db);
    VYR_SAME_FLOAT (c80Db);
    VYR_SAME_FLOAT (d50Pct);
    VYR_SAME_FLOAT (tsMs);
    VYR_SAME_FLOAT (sti);
    expectSameFloats (a.bandCentres, b.bandCentres, "bandCentres");
    expectSameFloats (a.bandT20Ms, b.bandT20Ms, "bandT20Ms");
    EXPECT_EQ (a.version, b.version);
}
} // namespace testsession
