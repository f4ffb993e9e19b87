#pragma once
// A measurement microphone's calibration file: its deviation from flat at a list
// of frequencies, applied negated to every measured microphone spectrum,
// interpolated linearly in log frequency. One process-wide object; every
// operation takes its mutex for its own reads and writes.

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

class ReferenceLevels;

class MicCalibration
{
public:
    // Keeps the calibration path in the process-wide reference-level settings.
    MicCalibration ();
    // Keeps it in the given settings (tests).
    explicit MicCalibration (ReferenceLevels& settings);

    // Reads and installs a calibration file. On refusal fills message, changes nothing
    // and returns false; on success leaves message untouched and stores the path.
    bool loadFile (const juce::File& file, juce::String& message);
    // Loads the file the settings name; forgets that name when the file no longer loads.
    void reloadFromSettings ();
    // Forgets the calibration and its path.
    void clear ();

    float correctionAt (float hz) const;
    // spectrumDb holds dB per linear FFT bin from 0 Hz to sampleRate / 2 inclusive.
    void applyToSpectrum (std::vector<float>& spectrumDb, double sampleRate) const;
    bool isLoaded () const;
    juce::String fileName () const;
    juce::String summary () const;
    float sensitivityDb () const;
    bool hasSensitivity () const;

    // The parsed content of a calibration text (exposed for tests and for pages that
    // preview a file): used points in file order, and the "Sens Factor" header.
    struct Parsed
    {
        std::vector<float> freqsHz, corrDb;
        float sensDb = 0.0f;
        bool hasSens = false;
    };
    static Parsed parse (const juce::String& text);
    // The file's bytes as text: UTF-8 (with or without BOM), UTF-16 with a BOM or
    // recognisably UTF-16 without one, else Windows-1252.
    static juce::String decodeText (const juce::MemoryBlock& data);
    static juce::String makeSummary (const std::vector<float>& sortedFreqsHz);

    static constexpr juce::int64 maxFileBytes = 4194304;

private:
    ReferenceLevels& getSettings () const;
    // correctionAt with the mutex already held.
    float interpolate (float hz) const;

    mutable std::mutex mutex;
    std::vector<float> freqsHz;
    std::vector<float> corrDb;
    juce::String filePath;
    juce::String summaryText;
    float sensDb = 0.0f;
    bool hasSens = false;

    ReferenceLevels* settings = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MicCalibration)
};

// The process-wide instance, created empty on first use.
MicCalibration& getMicCalibration ();
