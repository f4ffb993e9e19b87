#pragma once
// Judging one loudspeaker channel, or a selection of channels, against the target
// curve inside the band the channel is meant to play: nominal and detected bands,
// the target shaped by the crossover filters, a 0 to 100 score with EQ corrections,
// and two curve readers that several pages share.
//
// Spectra are dB per linear FFT bin from 0 Hz to fs/2: n values, bin spacing
// fs * 0.5 / max(1, n - 1).

#include <juce_core/juce_core.h>

#include <vector>

namespace ChannelTarget
{
// A channel's crossover band; 0 Hz means no filter. Slopes in dB/oct (12, 24 or
// 48), types 0 Linkwitz-Riley, 1 Butterworth, 2 Bessel.
struct Band
{
    float hpHz = 0.0f;
    float lpHz = 0.0f;
    int hpSlope = 24;
    int lpSlope = 24;
    int hpType = 0;
    int lpType = 0;
};
} // namespace ChannelTarget

// The channel-target page's preference for a selection: a tilt about 1 kHz and a level offset.
struct TargetPreference
{
    float tiltDbPerOct = 0.0f;
    float levelDb = 0.0f;
};

struct BandCorrection
{
    float freqHz = 0.0f;
    float gainDb = 0.0f; // cancels the deviation, in 0.5 dB steps
    float deviationDb = 0.0f;
};

struct TargetScore
{
    bool valid = false;
    float score = 0.0f; // 0 .. 100
    float rmsDb = 0.0f;
    float loHz = 0.0f; // the scoring band, set even when too narrow to score
    float hiHz = 0.0f;
    std::vector<BandCorrection> corrections; // at most 5, largest deviation first
};

// The nominal band of a channel from its id's driver suffix ("_tw", "_mr", ...).
ChannelTarget::Band defaultBandForChannel (const juce::String& channelId);

// Finds the high-pass and low-pass edges of a measured response; false when the
// detected band should not be used (too few bins, or a band narrower than an octave).
bool detectBandFromResponse (const std::vector<float>& spectrumDb, double sampleRate, ChannelTarget::Band& out);

// Magnitude in dB of the high-pass or low-pass cascade the engine's crossover
// preview runs for these settings; 0 dB for no filter (cutoff <= 0).
double filterMagnitudeDb (double hz, double sampleRate, float cutoffHz, int slope, int type, bool highPass);

// The target on 240 log-spaced points from 20 Hz to 20 kHz, shaped by the band's
// filters, the tilt and the level. An empty target uses a curve flat to 2 kHz and
// falling 3 dB per octave above.
void buildChannelTarget (const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                         const ChannelTarget::Band& band, const TargetPreference& preference, double sampleRate,
                         std::vector<float>& outFreqs, std::vector<float>& outDb);

// The power sum of the channel targets of several bands (played together).
void buildMultiChannelTarget (const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                              const std::vector<ChannelTarget::Band>& bands, const TargetPreference& preference,
                              double sampleRate, std::vector<float>& outFreqs, std::vector<float>& outDb);

TargetScore scoreAgainstTarget (const std::vector<float>& measuredDb, double sampleRate,
                                const std::vector<float>& targetFreqs, const std::vector<float>& targetDb,
                                const ChannelTarget::Band& band);

// Linear interpolation (in frequency, not log frequency) of an ascending curve,
// held at its end values.
float interpolateCurve (const std::vector<float>& xs, const std::vector<float>& ys, float x);

// Mean power of the bins within widthOctaves around centreHz, in dB.
float bandPowerMeanDb (const std::vector<float>& spectrumDb, double binHz, float centreHz, float widthOctaves);
