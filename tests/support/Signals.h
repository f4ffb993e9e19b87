#pragma once
// Synthetic signals with known answers, shared by the tests and benchmarks.

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsig
{
constexpr double pi = 3.14159265358979323846;

// Sine whose frequency sits exactly on FFT bin `bin` of an N-point transform.
std::vector<float> sineAtBin (int numSamples, int fftSize, double bin, double amplitude = 1.0, double phase = 0.0);
std::vector<float> sine (int numSamples, double sampleRate, double frequency, double amplitude = 1.0,
                         double phase = 0.0);

// Integer delay: `delay` zeros in front, the length kept.
std::vector<float> delayed (const std::vector<float>& x, int delay);
// Fractional delay by a windowed-sinc interpolator (Blackman, 64 taps each side).
std::vector<float> delayedFractional (const std::vector<float>& x, double delay);

std::vector<float> whiteNoise (int numSamples, uint32_t seed, double amplitude = 1.0);
// sine () with whiteNoise (numSamples, seed, noiseAmplitude) added.
std::vector<float> noisySine (int numSamples, double sampleRate, double frequency, double amplitude,
                              double noiseAmplitude, uint32_t seed, double phase = 0.0);
// Pink noise by the same seven-term filter the engine uses, from a 64-bit seeded source.
std::vector<float> pinkNoise (int numSamples, uint32_t seed, double amplitude = 0.1);

// Gaussian-ish noise times 10^(-3 t / T60): a room impulse response of known decay.
std::vector<float> decayingNoise (int numSamples, double sampleRate, double t60Seconds, uint32_t seed);
// Random signs times exactly 10^(-3 t / T60), +1 at sample 0: every sample's energy is the
// exact exponential, so decay and energy-ratio figures come out as their closed forms.
std::vector<float> exactDecayTail (int numSamples, double sampleRate, double t60Seconds, uint32_t seed);

struct BiquadCoeffs
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised, a0 = 1
    std::complex<double> response (double frequency, double sampleRate) const;
    double magnitudeDb (double frequency, double sampleRate) const;
    double phaseDeg (double frequency, double sampleRate) const;
};

// RBJ cookbook designs, evaluated in double.
BiquadCoeffs rbjPeaking (double sampleRate, double frequency, double q, double gainDb);
BiquadCoeffs rbjLowPass (double sampleRate, double frequency, double q);
BiquadCoeffs rbjHighPass (double sampleRate, double frequency, double q);

std::vector<float> applyBiquad (const std::vector<float>& x, const BiquadCoeffs& c);

// Largest |a(f) - b(f)| over log-spaced frequencies in [f0, f1].
double maxDeviation (const std::function<double (double)>& a, const std::function<double (double)>& b, double f0,
                     double f1, int points = 200);

double rms (const std::vector<float>& x);
double rmsDb (const std::vector<float>& x);
// The mean of levels in dB taken in power, in dB.
double powerMeanDb (const std::vector<float>& levelsDb);
} // namespace testsig
