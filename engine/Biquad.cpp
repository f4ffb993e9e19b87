/*
 * Implements the float direct-form-I section: coefficient setters, an in-place filter loop that
 * carries its four history values from one call to the next, and a double-precision evaluation of
 * the stored coefficients on the unit circle. The free functions run an array of sections in
 * series, can skip pass-through ones, and sum the sections' dB magnitudes to plot the cascade.
 */
#include "engine/Biquad.h"

#include <cmath>

void Biquad::setPassThrough () noexcept
{
    b0 = 1.0f;
    // b1 is cleared along with b0 = 1 so that isPassThrough reports true afterwards.
    b1 = b2 = a1 = a2 = 0.0f;
}

// Only the five coefficients are copied; the x1..y2 of design are ignored, and this section's
// history carries on into the new response.
void Biquad::setCoefficients (const Biquad& design) noexcept
{
    b0 = design.b0;
    b1 = design.b1;
    b2 = design.b2;
    a1 = design.a1;
    a2 = design.a2;
}

void Biquad::resetState () noexcept
{
    x1 = x2 = y1 = y2 = 0.0f;
}

void Biquad::process (float* data, int n) noexcept
{
    // With n <= 0 the loop does not run and the state is written back unchanged.
    if (data == nullptr)
        return;

    // Work on locals so the compiler keeps the state in registers.
    const float cb0 = b0, cb1 = b1, cb2 = b2, ca1 = a1, ca2 = a2;
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;

    for (int i = 0; i < n; ++i)
    {
        const float x = data[i];
        // a0 is taken as 1: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
        const float y = cb0 * x + cb1 * sx1 + cb2 * sx2 - ca1 * sy1 - ca2 * sy2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        data[i] = y;
    }

    // Writing the history back lets the next block continue the recursion as if both blocks were
    // one.
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

std::complex<double> Biquad::response (double hz, double sampleRate) const noexcept
{
    // w is in radians per sample and z1 = e^-jw; for example, 1 kHz at 48 kHz gives w ≈ 0.1309.
    const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = (double) b0 + (double) b1 * z1 + (double) b2 * z2;
    const std::complex<double> den = 1.0 + (double) a1 * z1 + (double) a2 * z2;
    return num / den;
}

double Biquad::magnitudeDb (double hz, double sampleRate) const noexcept
{
    // The 1e-30 floor keeps log10 finite at a zero of the response, giving about -600 dB instead
    // of -inf.
    return 20.0 * std::log10 (std::abs (response (hz, sampleRate)) + 1e-30);
}

void processSections (Biquad* sections, int count, float* data, int n) noexcept
{
    if (sections == nullptr || data == nullptr)
        return;

    for (int k = 0; k < count; ++k)
        sections[k].process (data, n);
}

void processActiveSections (Biquad* sections, int count, float* data, int n) noexcept
{
    if (sections == nullptr || data == nullptr)
        return;

    // A skipped section's state is left untouched.
    for (int k = 0; k < count; ++k)
        if (!sections[k].isPassThrough ())
            sections[k].process (data, n);
}

double cascadeMagnitudeDb (const Biquad* sections, int count, double hz, double sampleRate) noexcept
{
    double db = 0.0;
    if (sections == nullptr)
        return db;

    // Adding dB is multiplying the magnitudes, which is the cascade's response; count <= 0 gives 0
    // dB.
    for (int k = 0; k < count; ++k)
        db += sections[k].magnitudeDb (hz, sampleRate);
    return db;
}
