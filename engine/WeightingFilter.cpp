#include "engine/WeightingFilter.h"

#include <cmath>
#include <complex>

namespace
{
// pi x the pole frequencies 20.598997, 107.65265, 737.86223 and 12194.217 Hz.
constexpr double piF1 = 64.71365764651819;
constexpr double piF2 = 338.2007743794732;
constexpr double piF3 = 2318.062561129382;
constexpr double piF4 = 38309.26254347977;
constexpr double pi = 3.14159265358979323846;
} // namespace

void WeightingFilter::addSection (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    if (numSections >= (int) sections.size () || std::abs (a0) < 1e-30)
        return;
    auto& s = sections[(size_t) numSections++];
    s.b0 = (float) (b0 / a0);
    s.b1 = (float) (b1 / a0);
    s.b2 = (float) (b2 / a0);
    s.a1 = (float) (a1 / a0);
    s.a2 = (float) (a2 / a0);
}

void WeightingFilter::resetState () noexcept
{
    for (auto& s : sections)
        s.resetState ();
}

double WeightingFilter::magnitudeDb (double hz, double sampleRate) const noexcept
{
    return cascadeMagnitudeDb (sections.data (), numSections, hz, sampleRate);
}

void designWeightingFilter (WeightingFilter& f, int type, double fs)
{
    f.type = type;
    f.resetState ();
    f.numSections = 0;
    if (type == WeightingFilter::z || fs <= 0.0)
        return;

    const double K = 2.0 * fs;
    // Prewarping puts each pole at its own frequency, which only exists below the Nyquist
    // frequency: under twice f4 the tangent folds that pole back or makes the section unstable.
    // Just above twice f4 the prewarped f4 pole, at z = (K - w4) / (K + w4), lies so close to
    // z = -1 that the float coefficients cannot hold it (at 24389 Hz it lands on the unit circle).
    // The plain transform (no pole prewarped) keeps every pole inside the band and follows the
    // curve more closely up to fs/5 than leaving f4 out; it is used until the prewarped pole lies
    // at least 0.03 in from z = -1 (from 24628 Hz on), where float rounding moves it by less than
    // 1 % of that distance.
    const double warpedF4 = std::tan (piF4 / fs); // w4 / K when prewarped
    const bool prewarp = piF4 / fs < 0.5 * pi && 2.0 / (1.0 + warpedF4) >= 0.03;
    auto pole = [K, fs, prewarp] (double piF) { return prewarp ? K * std::tan (piF / fs) : 2.0 * piF; };
    const double w1 = pole (piF1);
    const double w2 = pole (piF2);
    const double w3 = pole (piF3);
    const double w4 = pole (piF4);
    const double K2 = K * K;

    // s^2 / (s + w1)^2: the low-frequency roll-off both curves share.
    f.addSection (K2, -2.0 * K2, K2, (K + w1) * (K + w1), 2.0 * (K + w1) * (w1 - K), (w1 - K) * (w1 - K));

    if (type == WeightingFilter::a)
    {
        f.addSection (K2, -2.0 * K2, K2, (K + w4) * (K + w4), 2.0 * (K + w4) * (w4 - K), (w4 - K) * (w4 - K));
        f.addSection (1.0, 2.0, 1.0, (K + w3) * (K + w2), (w3 - K) * (K + w2) + (K + w3) * (w2 - K),
                      (w3 - K) * (w2 - K));
    }
    else
    {
        f.addSection (1.0, 2.0, 1.0, (K + w4) * (K + w4), 2.0 * (w4 - K) * (K + w4), (w4 - K) * (w4 - K));
    }

    // Exactly 0 dB at 1 kHz, from the coefficients as stored. How small the gain is says nothing
    // (a section's numerator is of the order of 1 or of 1/w4^2 by its kind, and a far-prewarped
    // pole makes it smaller still); it is left as it is only where 1 kHz sits on a zero of the
    // cascade (at a rate of 2 kHz, the Nyquist zeros), judged for each section against the size of
    // its own numerator coefficients.
    const double w = 2.0 * pi * 1000.0 / fs;
    const std::complex<double> z1 (std::cos (w), -std::sin (w));
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> product (1.0, 0.0);
    bool onAZero = false;
    for (int k = 0; k < f.numSections; ++k)
    {
        const auto& s = f.sections[(size_t) k];
        const std::complex<double> numerator = (double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z2;
        const double size = std::abs ((double) s.b0) + std::abs ((double) s.b1) + std::abs ((double) s.b2);
        onAZero = onAZero || !(std::abs (numerator) > 1e-9 * size);
        product *= numerator / (1.0 + (double) s.a1 * z1 + (double) s.a2 * z2);
    }
    const double g = std::abs (product);
    if (f.numSections > 0 && !onAZero && std::isfinite (g) && g > 0.0)
    {
        auto& s = f.sections[0];
        s.b0 = (float) (s.b0 / g);
        s.b1 = (float) (s.b1 / g);
        s.b2 = (float) (s.b2 / g);
    }
}
