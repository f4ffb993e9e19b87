#pragma once
// The numbers that tie measurements to the real car (test-signal level, target
// SPL, calibrator level, microphone offset, input target, microphone channel)
// and the microphone calibration file's path, kept in the program's settings
// file. Every field is atomic so the audio thread may read it; the file is used
// on the message thread only.

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

class ReferenceLevels
{
public:
    // The user's settings file: <user application data>/VYR/VYR Reference Levels.settings
    // (on Linux $XDG_CONFIG_HOME, else ~/.config).
    ReferenceLevels ();
    // A settings file of the caller's choosing, for tests.
    explicit ReferenceLevels (const juce::File& settingsFile);
    ~ReferenceLevels ();

    std::atomic<float> outputRefDBFS{-20.0f};
    std::atomic<float> targetSPL{85.0f};
    std::atomic<float> micRefSPL{94.0f};
    std::atomic<float> micCalOffset{0.0f};
    std::atomic<bool> micCalibrated{false};
    std::atomic<float> inputTargetDBFS{-18.0f};
    std::atomic<int> micInputChannel{0};
    std::unique_ptr<juce::PropertiesFile> properties;

    // Writes all seven values and flushes the file at once.
    void save ();
    // Stores (non-empty) or removes (empty) the calibration file path and flushes the file.
    void setMicCalPath (const juce::String& path);
    juce::String getMicCalPath () const;
    // Back to the defaults, except the microphone channel and the calibration path; does not save.
    void resetToDefaults ();

    static juce::PropertiesFile::Options fileOptions ();
    static juce::File defaultSettingsFile ();

private:
    void load ();

    JUCE_DECLARE_NON_COPYABLE (ReferenceLevels)
};

// The process-wide instance, created and loaded on first use.
ReferenceLevels& getReferenceLevels ();
