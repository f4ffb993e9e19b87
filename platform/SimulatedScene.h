#pragma once
// What the simulated audio interface is cabled to: a car with virtual
// loudspeakers and a measurement microphone, or an impedance jig. Plain values;
// SimulatedAudio holds the live one, SimulatedRenderer turns one into sound.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// One reflection of a speaker's sound, relative to its direct sound.
struct SimReflection
{
    double delayMs = 1.0; // after the direct sound
    float gain = 0.3f;    // relative to the direct sound, sign allowed
};

// One virtual loudspeaker and its acoustic path to the microphone:
// output -> nonlinearity -> band (high-pass, low-pass) -> gain/polarity -> delay -> mic,
// plus its early reflections and its share of the cabin's decaying tail.
struct SimSpeaker
{
    juce::String name;
    double delayMs = 3.0;    // direct sound, device round trip not included; fractional samples allowed
    float gain = 0.5f;       // linear, output sample to microphone sample
    bool inverted = false;   // polarity
    float highPassHz = 0.0f; // 0 = none; 2nd-order Butterworth
    float lowPassHz = 0.0f;  // 0 = none; 2nd-order Butterworth
    std::vector<SimReflection> reflections;
    // Memoryless nonlinearity on the drive signal: y = x + a2 x^2 + a3 x^3, then
    // clipped to +-clip when clip > 0.
    float a2 = 0.0f;
    float a3 = 0.0f;
    float clip = 0.0f;

    // Delay in (fractional) samples at a rate.
    double delaySamples (double sampleRate) const { return delayMs * sampleRate / 1000.0; }
    void setDelaySamples (double samples, double sampleRate) { delayMs = samples * 1000.0 / sampleRate; }
    // A path with nothing but delay, gain and polarity (no band, no reflections).
    static SimSpeaker plain (const juce::String& name, double delayMs, float gain, bool inverted = false);
};

// The cabin's decaying tail, shared by all speakers (a feedback delay network).
struct SimCabin
{
    bool enabled = true;       // false: no reflections, no tail (only the direct paths)
    double t60Ms = 80.0;       // reverberation time of the tail
    float tailLevelDb = -14.f; // energy of the tail relative to the direct sound's energy
};

struct SimNoise
{
    float levelDb = -70.0f; // RMS dBFS at the microphone; <= -150 means none
    bool pink = true;       // pink (equal energy per octave) or white
    uint32_t seed = 1;
};

// An acoustic calibrator on the microphone: a sine replaces everything the mic hears.
struct SimCalibrator
{
    bool enabled = false;
    double frequencyHz = 1000.0;
    float levelDbfs = -30.0f; // RMS; a 94 dB calibrator on a mic of offset K reads 94 - K dBFS

    static float levelForOffset (float micCalOffsetDb, float calibratorSpl = 94.0f)
    {
        return calibratorSpl - micCalOffsetDb;
    }
};

// Loudspeaker in series with a reference resistor, driven from output 1;
// input 1 = voltage across the loudspeaker, input 2 = across the resistor.
struct SimJig
{
    bool thieleSmall = true; // false: the loudspeaker is a plain resistor
    double reOhms = 6.0;
    double leMilliHenry = 0.5;
    double fsHz = 55.0;
    double qms = 5.0;
    double qes = 0.5;
    double resistorOhms = 8.0;   // the plain-resistor loudspeaker
    double referenceOhms = 10.0; // the series reference resistor
};

struct SimLatency
{
    int roundTripBlocks = 1;        // whole device blocks (at least 1)
    int roundTripExtraSamples = 64; // converters and the like
    // What the device reports; -1 = the truth (output = whole blocks, input = extra samples).
    int reportedInputSamples = -1;
    int reportedOutputSamples = -1;

    int roundTripSamples (int blockSize) const;
    int reportedInput () const;
    int reportedOutput (int blockSize) const;
};

struct SimScene
{
    std::vector<SimSpeaker> speakers;
    std::array<int, 2> outputSpeaker{{0, 1}}; // index into speakers per output; -1 = not connected
    SimCabin cabin;
    SimNoise noise;
    bool micMuted = false; // digital silence on input 1, as an unplugged microphone
    SimCalibrator calibrator;
    SimJig jig;
    SimLatency latency;

    // Speakers: "Front Left", "Front Right", "Rear Left", "Rear Right", "Subwoofer";
    // outputs 1 and 2 drive the two front doors.
    static SimScene defaultCar ();
    // Nothing but delays and gains: no band, reflections, tail or noise.
    static SimScene plainCar ();

    int speakerIndex (const juce::String& name) const;

    // The scene from a JSON text or file. Keys mirror the fields above; missing keys keep the
    // defaults. On failure returns false, fills error and leaves scene untouched.
    static bool fromJson (const juce::String& text, SimScene& scene, juce::String& error);
    static bool fromJsonFile (const juce::File& file, SimScene& scene, juce::String& error);
    juce::var toJson () const;
};
