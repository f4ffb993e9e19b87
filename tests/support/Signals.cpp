/*
 * Generates deterministic test signals, designs and runs normalised biquads, and measures levels.
 * Generators size their output to max (0, numSamples), and the random ones seed their own
 * std::mt19937, so one seed gives the same samples on every call. Designs pass through normalise,
 * which divides by a0 so BiquadCoeffs holds a0 = 1. response evaluates that transfer function on
 * the unit circle, and applyBiquad runs the same coefficients sample by sample in double.
 */
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace testsig
{
std::vector<float> sineAtBin (int numSamples, int fftSize, double bin, double amplitude, double phase)
{
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * bin * (double) i / fftSize + phase));
    return x;
}

std::vector<float> sine (int numSamples, double sampleRate, double frequency, double amplitude, double phase)
{
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * frequency * (double) i / sampleRate + phase));
    return x;
}

std::vector<float> delayed (const std::vector<float>& x, int delay)
{
    std::vector<float> y (x.size (), 0.0f);
    // For example, delay 2 on [a, b, c, d, e] gives [0, 0, a, b, c]; the last delay samples fall
    // off the end.
    for (size_t i = (size_t) std::max (0, delay); i < x.size (); ++i)
        y[i] = x[i - (size_t) delay];
    return y;
}

std::vector<float> delayedFractional (const std::vector<float>& x, double delay)
{
    constexpr int half = 64;
    std::vector<float> y (x.size (), 0.0f);
    const int n = (int) x.size ();
    for (int i = 0; i < n; ++i)
    {
        // t is the source position this output reads; with delay 10.5 and i = 100, t = 89.5,
        // centre = 89 and the taps run from k = 26 to 153.
        const double t = i - delay;
        const int centre = (int) std::floor (t);
        double acc = 0.0;
        for (int k = centre - half + 1; k <= centre + half; ++k)
        {
            // Taps outside the signal count as zero, so outputs within about 64 samples of either
            // end see a cut-off kernel.
            if (k < 0 || k >= n)
                continue;
            const double d = t - k;
            // At d = 0 sin (pi d) / (pi d) is 0/0, so its limit 1 is used instead.
            const double sinc = std::abs (d) < 1e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
            // The window is 1 at d = 0 (0.42 + 0.5 + 0.08) and 0 at |d| = half (0.42 - 0.5 +
            // 0.08).
            const double w = 0.42 + 0.5 * std::cos (pi * d / half) + 0.08 * std::cos (2.0 * pi * d / half);
            // A tap at |d| of half or more adds nothing.
            acc += x[(size_t) k] * sinc * (std::abs (d) < half ? w : 0.0);
        }
        y[(size_t) i] = (float) acc;
    }
    return y;
}

std::vector<float> whiteNoise (int numSamples, uint32_t seed, double amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (auto& v : x)
        v = (float) (amplitude * dist (rng));
    return x;
}

std::vector<float> noisySine (int numSamples, double sampleRate, double frequency, double amplitude,
                              double noiseAmplitude, uint32_t seed, double phase)
{
    auto x = sine (numSamples, sampleRate, frequency, amplitude, phase);
    const auto noise = whiteNoise (numSamples, seed, noiseAmplitude);
    for (size_t i = 0; i < x.size (); ++i)
        x[i] += noise[i];
    return x;
}

std::vector<float> pinkNoise (int numSamples, uint32_t seed, double amplitude)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (auto& v : x)
    {
        const double white = dist (rng);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        // Assigned after the sum, so each output carries this term from the previous sample's
        // white value.
        b6 = white * 0.115926;
        v = (float) (pink * amplitude);
    }
    return x;
}

std::vector<float> decayingNoise (int numSamples, double sampleRate, double t60Seconds, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> dist (0.0, 1.0);
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < x.size (); ++i)
    {
        const double t = (double) i / sampleRate;
        // The envelope reaches 10^-3, that is -60 dB, at t = T60; at 48 kHz with T60 = 0.5 s that
        // is sample 24000.
        x[i] = (float) (dist (rng) * std::pow (10.0, -3.0 * t / t60Seconds));
    }
    return x;
}

std::vector<float> exactDecayTail (int numSamples, double sampleRate, double t60Seconds, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::vector<float> x ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < x.size (); ++i)
    {
        // Sample 0 is always +1 and takes no draw; every later sign comes from the low bit of one
        // draw.
        const double sign = i == 0 || (rng () & 1u) ? 1.0 : -1.0;
        x[i] = (float) (sign * std::pow (10.0, -3.0 * (double) i / sampleRate / t60Seconds));
    }
    return x;
}

std::complex<double> BiquadCoeffs::response (double frequency, double sampleRate) const
{
    // z1 is z^-1 = e^(-j w); for example frequency = sampleRate / 4 gives z1 = -j.
    const auto z1 = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto z2 = z1 * z1;
    // With the default coefficients (b0 = 1, the rest 0) this is 1, a flat 0 dB response.
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

double BiquadCoeffs::magnitudeDb (double frequency, double sampleRate) const
{
    return 20.0 * std::log10 (std::abs (response (frequency, sampleRate)));
}

double BiquadCoeffs::phaseDeg (double frequency, double sampleRate) const
{
    return std::arg (response (frequency, sampleRate)) * 180.0 / pi;
}

namespace
{
BiquadCoeffs normalise (double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}
} // namespace

BiquadCoeffs rbjPeaking (double sampleRate, double frequency, double q, double gainDb)
{
    // The exponent is gainDb / 40 so that the gain at the centre frequency is a squared, i.e.
    // gainDb; 6 dB gives a of about 1.413.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double c = std::cos (w0);
    return normalise (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

BiquadCoeffs rbjLowPass (double sampleRate, double frequency, double q)
{
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double c = std::cos (w0);
    return normalise ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

BiquadCoeffs rbjHighPass (double sampleRate, double frequency, double q)
{
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double c = std::cos (w0);
    return normalise ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

std::vector<float> applyBiquad (const std::vector<float>& x, const BiquadCoeffs& c)
{
    std::vector<float> y (x.size ());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size (); ++i)
    {
        const double in = x[i];
        // Direct form I: x1, x2 hold the last two inputs and y1, y2 the last two outputs, all
        // starting at zero.
        const double out = c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        y[i] = (float) out;
    }
    return y;
}

double maxDeviation (const std::function<double (double)>& a, const std::function<double (double)>& b, double f0,
                     double f1, int points)
{
    double worst = 0.0;
    for (int i = 0; i < points; ++i)
    {
        // Log-spaced: i = 0 gives f0 and i = points - 1 gives f1; with points = 1 only f0 is
        // checked, and points of 0 or less returns 0.
        const double f = f0 * std::pow (f1 / f0, (double) i / std::max (1, points - 1));
        worst = std::max (worst, std::abs (a (f) - b (f)));
    }
    return worst;
}

double rms (const std::vector<float>& x)
{
    // An empty signal has RMS 0 rather than dividing by zero.
    if (x.empty ())
        return 0.0;
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size ());
}

double rmsDb (const std::vector<float>& x)
{
    // The 1e-20 floor turns silence into -400 dB instead of minus infinity.
    return 20.0 * std::log10 (rms (x) + 1e-20);
}

double powerMeanDb (const std::vector<float>& levelsDb)
{
    double sum = 0.0;
    for (float v : levelsDb)
        sum += std::pow (10.0, v / 10.0);
    // Levels are averaged as powers: 0 dB and -10 dB give (1 + 0.1) / 2 = 0.55, about -2.6 dB, not
    // -5 dB.
    return 10.0 * std::log10 (sum / (double) std::max<size_t> (levelsDb.size (), 1));
}
} // namespace testsig
