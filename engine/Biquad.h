#pragma once
// One second-order IIR section in direct form I, run in float on the audio thread.

#include <complex>

struct Biquad
{
    // Coefficients normalised by a0, then the state: last two inputs and outputs.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f;

    // b0 == 1 with b1 == 0 marks a section that the graphic EQ and the PEQ skip.
    bool isPassThrough () const noexcept { return b0 == 1.0f && b1 == 0.0f; }

    // Makes the coefficients pass-through; the state stays.
    void setPassThrough () noexcept;

    // Takes the coefficients of `design`; the state stays.
    void setCoefficients (const Biquad& design) noexcept;

    void resetState () noexcept;

    // Filters n samples in place. Allocation-free, float arithmetic.
    void process (float* data, int n) noexcept;

    // Response of the coefficients (as stored, in float) on the unit circle, evaluated in double.
    std::complex<double> response (double hz, double sampleRate) const noexcept;
    double magnitudeDb (double hz, double sampleRate) const noexcept;
};

// Runs sections 0..count-1 in order, in place.
void processSections (Biquad* sections, int count, float* data, int n) noexcept;

// The same, but skipping pass-through sections (graphic EQ, PEQ).
void processActiveSections (Biquad* sections, int count, float* data, int n) noexcept;

// Magnitude in dB of sections 0..count-1 in cascade: the sum of their magnitudes in dB.
double cascadeMagnitudeDb (const Biquad* sections, int count, double hz, double sampleRate) noexcept;
