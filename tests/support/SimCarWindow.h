#pragma once
// The simulated car for end-to-end tests: the scene played on the fast clock, and the whole
// program's main window on it, driven through its sidebar and channel buttons.

#include "platform/SimulatedAudio.h"
#include "shell/MainComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testgui
{
// The simulated device plays this scene on the fast clock until stopSimulatedCar ().
void startSimulatedCar (const SimScene& scene);

// The simulated device back on real time with its default scene.
void stopSimulatedCar ();

// A fresh main window on the simulated car for each test; each suite gives its own scene.
class SimCarWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite ();

    virtual SimScene scene () const = 0;

    void SetUp () override;
    void TearDown () override;

    // Opens a page with a click on its sidebar row.
    void openFromSidebar (const juce::String& id);

    // Switches a channel on as a press on its button does.
    void switchOn (const juce::String& id);

    // Runs the message loop until the program reaches the state the test needs.
    static void waitUntil (const std::function<bool ()>& done);

    std::unique_ptr<MainComponent> mc;
};
} // namespace testgui
