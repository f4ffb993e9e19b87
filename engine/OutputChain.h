#pragma once
// Design of the engine's output chain: the 31-band graphic EQ on the ISO third-octave centres and the
// crossover/PEQ preview (high-pass and low-pass cascades plus parametric bands). Plain functions that
// return or fill Biquad sections, so the engine runs them and the charts evaluate the very same design.

#include "engine/Biquad.h"

#include <array>
#include <cmath>
#include <vector>

// One parametric band as the crossover page passes it.
struct PeqBand
{
    float frequencyHz = 1000.0f;
    float gainDb = 0.0f;
    float q = 1.0f;
};

// Crossover filter types as the pages pass them; any value other than 0 and 1 designs Bessel.
enum CrossoverType : int
{
    crossoverLinkwitzRiley = 0,
    crossoverButterworth = 1,
    crossoverBessel = 2
};

constexpr int graphicEqBandCount = 31;
constexpr int maxCrossoverSections = 4;
constexpr float graphicEqQ = 1.41f;
// Gains smaller than this in magnitude leave a band pass-through.
constexpr float passThroughGainDb = 0.05f;
constexpr float minimumPeqQ = 0.05f;

// The 31 ISO third-octave centres from 20 Hz to 20 kHz; band i of the graphic EQ sits on entry i.
const std::vector<float>& isoBandCentres ();

// 31 gives the ISO centres; any other count (2 or more) gives count log-spaced points from 20 Hz to 20 kHz.
// A count below 2 gives the single point 20 Hz (one) or nothing.
std::vector<float> makeBandFrequencies (int count);

// The design frequency: below 1 Hz becomes 1 Hz, above 0.98 x Nyquist becomes 0.98 x Nyquist (float).
float clampDesignFrequency (float hz, double sampleRate) noexcept;

// RBJ cookbook high-pass or low-pass at w0 radians per sample and quality q, normalised by a0:
// {b0, b1, b2, a1, a2}. The engine designs in float; the simulated device uses double for its ground truth.
template <typename T> std::array<T, 5> passSectionCoefficients (bool highPass, T w0, T q) noexcept
{
    const T alpha = std::sin (w0) / (T (2) * q);
    const T c = std::cos (w0);
    const T a0 = T (1) + alpha;
    const T b0 = (highPass ? T (1) + c : T (1) - c) / T (2) / a0;
    const T b1 = highPass ? -(T (1) + c) / a0 : (T (1) - c) / a0;
    return {b0, b1, b0, T (-2) * c / a0, (T (1) - alpha) / a0};
}

// Section designs (coefficients only, state zero), computed in float at the given sample rate.
// A sample rate that is not positive counts as 48000.
Biquad designPeakingSection (double sampleRate, float hz, float gainDb, float q) noexcept;
Biquad designHighPassSection (double sampleRate, float hz, float q) noexcept;
Biquad designLowPassSection (double sampleRate, float hz, float q) noexcept;

// Slope in dB/oct to the number of second-order sections: slope / 12, kept within 1..4.
int crossoverSectionCount (int slopeDbPerOct) noexcept;

// Q of section k of an n-section cascade of the given type. Linkwitz-Riley cascades Q 0.70710677 sections
// at every count; Bessel uses one corner frequency for all sections with a fixed list of Qs per count.
float sectionQ (int type, int k, int n) noexcept;

// Graphic-EQ band `band` (0..30) at gainDb: peaking, Q 1.41, or pass-through below 0.05 dB.
Biquad designGraphicEqBand (double sampleRate, int band, float gainDb) noexcept;

// Redesigns the 31 sections from 31 gains; the state of every section stays as it is.
void designGraphicEq (double sampleRate, const float* gainsDb, Biquad* sections) noexcept;

// Designs a high-pass or low-pass cascade into sections[0..count-1] (sections must hold 4) with their state
// zeroed, and returns count: 0 when hz <= 0, else crossoverSectionCount (slope). Sections beyond count are
// left alone.
int designCrossover (double sampleRate, float hz, int slopeDbPerOct, int type, bool highPass,
                     Biquad* sections) noexcept;

// One section per band, state cleared; bands below 0.05 dB stay pass-through, Q is at least 0.05.
std::vector<Biquad> designPeq (double sampleRate, const std::vector<PeqBand>& bands);

// Magnitude in dB at hz of the high-pass or low-pass cascade that designCrossover builds (0 dB for hz <= 0).
double crossoverMagnitudeDb (double hz, double sampleRate, float cutoffHz, int slopeDbPerOct, int type,
                             bool highPass) noexcept;
