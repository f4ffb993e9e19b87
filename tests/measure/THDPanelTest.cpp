#include "engine/AudioEngine.h"
#include "measure/THDPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plays the page's callback into a loop: every output block comes back as the next
// input block through y = x + a·x², like a flat path with a mildly nonlinear amplifier.
struct Loop
{
    explicit Loop (THDPanel& p) : panel (p) {}

    THDPanel& panel;
    float a = 0.08f;
    std::vector<float> out0, out1, in0;

    void run (int seconds10ths, int blockSize = 480)
    {
        out0.assign ((size_t) blockSize, 0.0f);
        out1.assign ((size_t) blockSize, 0.0f);
        in0.assign ((size_t) blockSize, 0.0f);
        const int blocks = seconds10ths * 4800 / blockSize;
        for (int b = 0; b < blocks; ++b)
        {
            const float* inputs[] = {in0.data()};
            float* outputs[] = {out0.data(), out1.data()};
            panel.audioDeviceIOCallbackWithContext (inputs, 1, outputs, 2, blockSize, {});
            for (int i = 0; i < blockSize; ++i)
                in0[(size_t) i] = out0[(size_t) i] + a * out0[(size_t) i] * out0[(size_t) i];
        }
    }
};
} // namespace

TEST (THDPanel, StartsIdleWithDefaults)
{
    AudioEngine engine;
    THDPanel panel (engine);
    EXPECT_FALSE (panel.isRunning());
    EXPECT_EQ (panel.modeBox.getSelectedId(), 1);
    EXPECT_EQ (panel.levelBox.getSelectedId(), 2);
    EXPECT_EQ (panel.frequency1Label.getText(), "1000 Hz");
    EXPECT_EQ (panel.frequency2Label.getText(), "60 Hz");
    EXPECT_EQ (panel.startButton.getButtonText(), "Start");
    // The skew puts 1000 Hz in the middle of the travel.
    EXPECT_NEAR (panel.frequency1Slider.valueToProportionOfLength (1000.0), 0.5, 1e-6);
}

TEST (THDPanel, LevelTablePlaysItsPeaks)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    panel.frequency1Slider.setValue (1000.0, juce::sendNotificationSync); // 48 samples per period: the peak lands on a sample
    for (auto [id, peak] : {std::pair {1, 0.5f}, {2, 0.25f}, {3, 0.125f}, {4, 0.063f}})
    {
        panel.levelBox.setSelectedId (id, juce::sendNotificationSync);
        Loop loop (panel);
        loop.run (1);
        float top = 0.0f;
        for (float v : loop.out0)
            top = std::max (top, std::abs (v));
        EXPECT_NEAR (top, peak, peak * 1e-3f) << id;
        EXPECT_EQ (loop.out0, loop.out1); // every output plays the same signal
    }
}

TEST (THDPanel, ImdSignalPeakStaysWithinAmplitude)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    Loop loop (panel);
    float top = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        loop.run (1);
        for (float v : loop.out0)
            top = std::max (top, std::abs (v));
    }
    EXPECT_LE (top, 0.25f);
    EXPECT_GT (top, 0.24f);
}

TEST (THDPanel, AnalysesHalfSecondOfLoopedNonlinearity)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.audioDeviceAboutToStart (nullptr);
    Loop loop (panel);

    loop.run (4); // 0.4 s: not yet half a second, no analysis
    panel.timerCallback();
    EXPECT_TRUE (panel.barDisplay->getBars().empty());
    EXPECT_TRUE (panel.resultLabel.getText().isEmpty());

    loop.run (3, 7); // odd block size across the boundary
    panel.timerCallback();
    ASSERT_EQ (panel.barDisplay->getBars().size(), 9u);
    EXPECT_NEAR (panel.barDisplay->getTotalPercent(), 1.0f, 0.05f);
    EXPECT_NEAR (panel.barDisplay->getBars()[0].levelDb, -40.0f, 0.2f);
    EXPECT_TRUE (panel.resultLabel.getText().startsWith ("THD = 1.0")) << panel.resultLabel.getText();

    // IMD: the mode change clears the bars at once, the next analysis fills four.
    panel.modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (panel.barDisplay->getBars().empty());
    EXPECT_EQ (panel.barDisplay->getTitle(), "IMD");
    EXPECT_EQ (panel.barDisplay->getPrefix(), "IM");
    loop.run (6);
    panel.timerCallback();
    ASSERT_EQ (panel.barDisplay->getBars().size(), 4u);
    EXPECT_NEAR (panel.barDisplay->getTotalPercent(), 2.26f, 0.08f);
    EXPECT_TRUE (panel.resultLabel.getText().startsWith ("IMD(SMPTE) = 2.2")) << panel.resultLabel.getText();
}

TEST (THDPanel, FrequencyLabelsFollowSliders)
{
    AudioEngine engine;
    THDPanel panel (engine);
    panel.frequency1Slider.setValue (2500.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.frequency1Label.getText(), "2500 Hz");
    panel.frequency2Slider.setValue (250.0, juce::sendNotificationSync);
    EXPECT_EQ (panel.frequency2Label.getText(), "250 Hz");
}
