#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stand-in for a page whose real content is still to come: a black page that
// names itself and says it is not ready yet.
class PlaceholderPage : public juce::Component
{
public:
    explicit PlaceholderPage (const juce::String& pageTitle);

    void paint (juce::Graphics& g) override;

    const juce::String title;
    // How often the main component asked this page to stop; lets the page
    // host be checked while the real page does not exist yet.
    int stopActivityCalls = 0;
};
