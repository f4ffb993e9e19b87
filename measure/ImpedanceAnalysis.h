#pragma once
// Loudspeaker impedance from one sweep recorded on two inputs: the voltage across the
// loudspeaker and the voltage across a reference resistor in series with it.

#include <vector>

struct ImpedanceCurve
{
    std::vector<float> freqs;    // Hz, one point per FFT bin from 20 Hz to 20 kHz
    std::vector<float> zOhms;    // |Z|
    std::vector<float> phaseDeg; // phase of Z (speaker voltage against current)
    // Largest bin of the reference voltage inside 20 Hz..20 kHz as an amplitude (magnitude x 2 / n), dBFS;
    // -240 when nothing was analysed. A reading far below any real current means the channel is silent.
    float referencePeakDbfs = -240.0f;
    int samplesAnalysed = 0;
};

// |Z| = |speaker| / |reference| x refOhms per bin, on the first min(sizes, maxSamples) samples of both,
// zero-padded to the power of two at or above twice that length. Empty curve when nothing is left to analyse.
ImpedanceCurve computeImpedanceCurve (const std::vector<float>& speaker, const std::vector<float>& reference,
                                      int maxSamples, double sampleRate, float refOhms);

// A reference channel whose largest in-band amplitude is below this carries no current reading.
constexpr float silentReferenceDbfs = -100.0f;
