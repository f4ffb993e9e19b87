/*
 * Fixture plumbing that runs each test's MainComponent against the simulated audio device. SetUp
 * installs the subclass's scene on the fast clock before building the main component, and TearDown
 * destroys the component before putting the device back on real time with its default scene. The
 * helpers drive the sidebar and channel buttons directly and pump the message loop.
 */
#include "support/SimCarWindow.h"

#include "support/Gui.h"
#include "widgets/VYRFonts.h"

namespace testgui
{
void startSimulatedCar (const SimScene& scene)
{
    auto& sim = SimulatedAudio::get ();
    sim.setScene (scene);
    sim.setClock (SimClock::fast, 0.0);
}

void stopSimulatedCar ()
{
    auto& sim = SimulatedAudio::get ();
    sim.setClock (SimClock::realTime);
    sim.resetScene ();
}

void SimCarWindow::SetUpTestSuite ()
{
    vyrfonts::installDefaultFaces ();
}

void SimCarWindow::SetUp ()
{
    startSimulatedCar (scene ());
    mc = std::make_unique<MainComponent> ();
    ASSERT_NE (mc->engine.deviceManager.getCurrentAudioDevice (), nullptr);
}

void SimCarWindow::TearDown ()
{
    mc.reset ();
    stopSimulatedCar ();
}

void SimCarWindow::openFromSidebar (const juce::String& id)
{
    for (auto* row : mc->sidebar->rows)
        if (row->id == id)
            row->triggerClick ();
    // Pumps so that queued work from the click runs before the panel id is checked.
    pump (30);
    ASSERT_EQ (mc->currentPanelId, id);
}

void SimCarWindow::switchOn (const juce::String& id)
{
    for (auto* b : mc->channelsPanel->channelButtons)
        if (b->id == id)
            b->mouseDown (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), {}, {}, 1.0f, 0.0f,
                                            0.0f, 0.0f, 0.0f, b, b, juce::Time::getCurrentTime (), {},
                                            juce::Time::getCurrentTime (), 1, false));
}

void SimCarWindow::waitUntil (const std::function<bool ()>& done)
{
    pumpUntil (done);
}
} // namespace testgui
