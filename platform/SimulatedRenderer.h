#pragma once
// The sound of a SimScene, block by block: what the interface's outputs play
// reaches its inputs through the scene's paths and the device's round trip.
// Everything is sized in the constructor; readInputs and writeOutputs allocate
// nothing and take no lock, so the device's audio thread can run them.

#include "engine/PinkNoiseGenerator.h"
#include "platform/SimulatedScene.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

class SimulatedRenderer
{
public:
    enum class Kind
    {
        car,
        impedanceJig
    };

    // blockSize is the device's block; the round trip is at least one block, so a
    // block's inputs never depend on its own outputs.
    SimulatedRenderer (const SimScene& scene, Kind kind, double sampleRate, int blockSize);

    // Per block, in this order: the inputs of the next n <= blockSize samples, then
    // the outputs the callbacks wrote for the same samples. Null channel pointers
    // are skipped (outputs) or not filled (inputs).
    void readInputs (float* const* inputs, int numInputs, int n) noexcept;
    void writeOutputs (const float* const* outputs, int numOutputs, int n) noexcept;

    // Carries the sound in flight (and the clock) over from the renderer this one
    // replaces, so a scene change does not drop what is on its way to the inputs.
    void takeOverFrom (const SimulatedRenderer& previous) noexcept;

    // Ground truth. The response from an output to an input (round trip included) with
    // no noise and no calibrator; length samples.
    static std::vector<float> impulseResponse (const SimScene& scene, Kind kind, double sampleRate, int blockSize,
                                               int output, int input, int length);
    // The jig loudspeaker's impedance at hz (ohms, complex) as the simulation realises it
    // at sampleRate (bilinear transform: the analogue model read at the pre-warped frequency).
    static std::complex<double> jigImpedance (const SimJig& jig, double hz, double sampleRate);
    static std::complex<double> jigImpedanceAnalogue (const SimJig& jig, double hz);

private:
    // Transposed direct form II in double, a[0] taken as 1: the band filters (second order)
    // and the jig's divider (third order).
    template <size_t order> struct Iir
    {
        std::array<double, order + 1> b{}, a{};
        std::array<double, order> z{};
        double process (double x) noexcept
        {
            const double y = b[0] * x + z[0];
            for (size_t k = 0; k + 1 < order; ++k)
                z[k] = b[k + 1] * x - a[k + 1] * y + z[k + 1];
            z[order - 1] = b[order] * x - a[order] * y;
            return y;
        }
    };

    // The speaker's nonlinearity runs at four times the rate, so its harmonics above the device's
    // Nyquist frequency are filtered out instead of folding back into the band. Only the distortion
    // (nonlinear output less its input) takes that detour; the drive itself is delayed by the same
    // whole number of samples, which the path's own delay then gives back.
    static constexpr int oversampling = 4;
    static constexpr int oversamplingTaps = 161; // linear phase: (taps - 1) / 2 high-rate samples each way
    static constexpr int oversamplingDelay = (oversamplingTaps - 1) / oversampling; // base-rate samples, both filters
    static constexpr int upTapsPerPhase = (oversamplingTaps + oversampling - 1) / oversampling;

    struct Oversampler
    {
        std::array<double, upTapsPerPhase> input{};        // newest drive samples, newest first
        std::array<double, oversamplingTaps> distortion{}; // high-rate ring of nonlinear output less input
        std::array<double, oversamplingDelay + 1> dry{};   // ring of the drive, delayed like the distortion
        int distortionPos = 0, dryPos = 0;
        double process (double x, float a2, float a3, float clip) noexcept;
    };

    struct Path
    {
        bool connected = false;
        float a2 = 0, a3 = 0, clip = 0;
        bool nonlinear = false;
        Oversampler oversampler;
        int compensation = 0; // samples of the oversampling delay taken back from the path's delay
        bool hasHighPass = false, hasLowPass = false;
        Iir<2> highPass, lowPass;
        double gain = 0; // polarity included
        std::vector<int> lags;
        std::vector<float> coefs;
        int tailLag = 0;
        bool tail = false;
    };

    struct Tail
    {
        static constexpr int lines = 8;
        std::array<std::vector<float>, lines> buffer;
        std::array<int, lines> length{};
        std::array<int, lines> pos{};
        std::array<float, lines> gain{};
        float outputScale = 0;
        float process (float x) noexcept;
        void clear () noexcept;
    };

    float nextNoise () noexcept;

    Kind kind;
    double sampleRate;
    int blockSize;
    int roundTrip;
    int64_t now = 0; // absolute time of the next input sample
    std::vector<float> micRing, loopRing, tailRing, jigSpeakerRing, jigResistorRing;
    int64_t mask = 0;

    std::array<Path, 2> paths;
    Tail tail;
    bool tailOn = false;

    bool micMuted = false;
    float noiseScale = 0;
    bool noisePink = true;
    uint64_t rngState = 1;
    PinkNoiseGenerator pink{0}; // only its filter: the scene's seed drives the white source

    bool calibratorOn = false;
    double calPhase = 0, calStep = 0, calAmp = 0;

    bool jigDivider = false; // Thiele-Small (filter) or a plain resistor (constant)
    double jigRatio = 0;
    Iir<3> jigFilter;
};
