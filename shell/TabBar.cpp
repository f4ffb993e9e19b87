/*
 * Draws six numbered stage tabs side by side and tracks which tab is marked and which is hovered.
 * Clicks report the tab's id through onTabClicked, and setCurrentPanel marks the tab whose page
 * group holds a given page id. Each tab's id equals the first id in the matching panelGroups
 * entry, so a clicked tab asks for that stage's first page. Hit testing and painting share one tab
 * width, so the tab a click lands on is the same tab drawn under the pointer.
 */
#include "shell/TabBar.h"

TabBar::TabBar ()
{
    // The labels are not ASCII, so they are built with fromUTF8 to be read as UTF-8.
    const auto u = [] (const char* s) { return juce::String::fromUTF8 (s); };
    tabs = {
        {"device", u ("준비"), "1", juce::Colour (0xff0a84ff)},
        {"soundmeter", u ("레벨"), "2", juce::Colour (0xff30d158)},
        {"sweep", u ("시간"), "3", juce::Colour (0xffff9f0a)},
        {"rta", u ("응답"), "4", juce::Colour (0xffbf5af2)},
        {"thd", u ("검증"), "5", juce::Colour (0xffff453a)},
        {"session", u ("리포트"), "6", juce::Colour (0xff64d2ff)},
    };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TabBar::~TabBar () = default;

const std::vector<juce::StringArray>& TabBar::panelGroups ()
{
    // A function-local static is built once, on first call, and every caller shares it; its order
    // matches the tabs vector.
    static const std::vector<juce::StringArray> groups = {
        {"device", "channels", "xover", "reflevel"},
        {"soundmeter", "pinknoise", "levelmatch", "lr_level"},
        {"sweep", "xoveralign", "delay_calc", "scope"},
        {"rta", "target", "spl", "eq_recommend", "liveeq", "waterfall", "acoustics"},
        {"thd", "distortion", "impedance"},
        {"session", "manual"},
    };
    return groups;
}

void TabBar::setCurrentPanel (const juce::String& pageId)
{
    const auto& groups = panelGroups ();
    for (int i = 0; i < (int) groups.size (); ++i)
    {
        if (groups[(size_t) i].contains (pageId))
        {
            // A page already under the marked tab causes no repaint.
            if (current != i)
            {
                current = i;
                repaint ();
            }
            return;
        }
    }
}

int TabBar::tabAt (int x, int y) const
{
    const int t = tabWidth ();
    // Width is split by integer division, so a few pixels can be left at the right edge: at 605 px
    // each tab is 100 px, and x from 600 to 604 gives -1.
    if (y < 0 || y >= getHeight ())
        return -1;
    for (int i = 0; i < (int) tabs.size (); ++i)
        if (i * t <= x && x < (i + 1) * t)
            return i;
    return -1;
}

void TabBar::mouseMove (const juce::MouseEvent& e)
{
    const int i = tabAt (e.x, e.y);
    if (i != hover)
    {
        hover = i;
        repaint ();
    }
}

void TabBar::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint ();
    }
}

void TabBar::mouseDown (const juce::MouseEvent& e)
{
    const int i = tabAt (e.x, e.y);
    if (i < 0)
        return;
    // The tab is marked and the callback runs even when it was already current, so a second click
    // asks for the stage's first page again.
    current = i;
    repaint ();
    if (onTabClicked)
        onTabClicked (tabs[(size_t) i].id);
}

void TabBar::paint (juce::Graphics& g)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    g.setColour (juce::Colour (0xff1c1c1e));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 20.0f);
    g.setColour (juce::Colour (0xff2e2e34));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 20.0f, 1.0f);

    const int t = tabWidth ();
    // Each tab's card is inset 8 px on every side; at t = 100 it is 84 px wide.
    const int w = juce::jmax (t - 16, 0);
    const int h = juce::jmax (getHeight () - 16, 0);
    for (int i = 0; i < (int) tabs.size (); ++i)
    {
        const auto& tab = tabs[(size_t) i];
        const bool marked = i == current;
        const juce::Rectangle<float> inner ((float) (i * t + 8), 8.0f, (float) w, (float) h);

        juce::Colour circle (0xff323238);
        if (marked)
        {
            g.setColour (tab.colour.withAlpha ((juce::uint8) 0x24));
            g.fillRoundedRectangle (inner, 12.0f);
            circle = tab.colour;
        }
        else if (i == hover)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
            g.fillRoundedRectangle (inner, 12.0f);
        }

        // The number circle is centred on the card: tab 1 at t = 100 gives 100 + 8 + 42 = 150.
        const int cx = i * t + 8 + w / 2;
        const juce::Rectangle<float> circleBox ((float) cx - 13.0f, 12.0f, 26.0f, 26.0f);
        g.setColour (circle);
        g.fillEllipse (circleBox);

        g.setColour (marked ? juce::Colours::black.withAlpha ((juce::uint8) 0xd9) : juce::Colour (0xff9a9aa2));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (tab.number, circleBox.toNearestInt (), juce::Justification::centred, false);

        g.setColour (marked ? juce::Colours::white : juce::Colour (0xff9a9aa2));
        g.setFont (juce::Font (13.0f, marked ? juce::Font::bold : juce::Font::plain));
        // The label starts below the 26 px circle and gets the card's remaining height.
        g.drawText (tab.label, i * t + 8, 40, w, juce::jmax (getHeight () - 48, 0), juce::Justification::centredTop,
                    true);
    }
}
