/*
 * Builds and shows the start-up mode choice: a borderless window whose content holds one card per
 * mode. A card click calls the content's onPick, which show() wires to post a message that deletes
 * the window and then hands the choice to the caller. The content owns the cards and the window
 * owns the content. The pick callback is used up on its first call, so the content delivers only
 * one choice. Dragging the panel background moves the window.
 */
#include "guide/ModeSelectDialog.h"

#include <VYRBinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Turns the literal strings, which hold UTF-8 text, into JUCE strings. A plain char* conversion
// would not decode them as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One mode as a large clickable card; a click is a press and a release while the
// mouse is still over the card.
class ModeCard : public juce::Component
{
public:
    ModeCard (const char* letterText, const char* badgeText, const char* titleText, const char* descriptionText,
              juce::StringArray bulletLines, juce::Colour accentColour, const char* actionText)
        : letter (utf8 (letterText)), badge (utf8 (badgeText)), title (utf8 (titleText)),
          description (utf8 (descriptionText)), action (utf8 (actionText)), bullets (std::move (bulletLines)),
          accent (accentColour)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    ~ModeCard () override = default;

    void mouseEnter (const juce::MouseEvent&) override
    {
        hovered = true;
        repaint ();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        hovered = false;
        // Leaving the card also clears the pressed look, so a press that drifts off the card is
        // drawn as released.
        pressed = false;
        repaint ();
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        pressed = true;
        repaint ();
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        pressed = false;
        repaint ();
        // The pressed state is cleared and a repaint requested before onClick runs. Nothing fires
        // unless a handler is set.
        if (hovered && onClick)
            onClick ();
    }

    void paint (juce::Graphics& g) override
    {
        const int w = getWidth (), h = getHeight ();
        // A pressed card sinks by one pixel on every side.
        const int inset = pressed ? 3 : 2;
        const int bodyW = juce::jmax (0, w - 2 * inset), bodyH = juce::jmax (0, h - 2 * inset);
        const float gi = (float) inset;

        if (hovered)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x29));
            // The hover glow reaches 5 pixels past each side, 2 above the body and 8 below it, so
            // it reads as a soft shadow under the card.
            g.fillRoundedRectangle (gi - 5.0f, gi - 2.0f, (float) bodyW + 10.0f, (float) bodyH + 10.0f, 20.0f);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1c21), gi, gi, juce::Colour (0xff141418), gi,
                                                 gi + (float) bodyH, false));
        g.fillRoundedRectangle (gi, gi, (float) bodyW, (float) bodyH, 18.0f);

        g.setColour (hovered ? accent.withAlpha ((juce::uint8) 0xd9) : juce::Colour (0xff2e2e36));
        g.drawRoundedRectangle (gi + 0.5f, gi + 0.5f, juce::jmax (0.0f, (float) bodyW - 1.0f),
                                juce::jmax (0.0f, (float) bodyH - 1.0f), 18.0f, hovered ? 1.8f : 1.2f);

        const int x0 = inset + 26;
        const int contentW = juce::jmax (0, bodyW - 52);
        int y = inset + 24;
        // Rows are paid out of the body height minus 24 pixels of padding at top and bottom.
        // take() gives each row at most what is left, so a short card squeezes the lower rows to
        // zero height instead of drawing past its edge. In the 392-pixel card the dialog lays out,
        // the body is 388 high and 340 is shared out; after the rows and three bullets, 96 pixels
        // remain.
        int left = juce::jmax (0, bodyH - 48);
        auto take = [&left] (int size)
        {
            const int taken = juce::jmin (size, left);
            left -= taken;
            return taken;
        };

        // Letter row: the circle at the left, the pill at the right.
        const int rowH = take (46);
        const int circleW = juce::jmin (contentW, 46);
        const auto circle = juce::Rectangle<float> ((float) x0, (float) y, (float) circleW, (float) rowH);
        g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
        g.fillEllipse (circle);
        g.setColour (accent);
        g.drawEllipse (circle.reduced (0.5f), 1.4f);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText (letter, circle, juce::Justification::centred, true);

        if (badge.isNotEmpty ())
        {
            // The pill is always 62 by 24 and centred in a slot at the right end of the letter
            // row. The slot shrinks only when the row is narrower than the circle plus 62.
            const int slotW = juce::jmin (contentW - circleW, 62);
            const float slotX = (float) (x0 + contentW - slotW);
            const auto pill = juce::Rectangle<float> (slotX + ((float) slotW - 62.0f) * 0.5f,
                                                      (float) y + ((float) rowH - 24.0f) * 0.5f, 62.0f, 24.0f);
            g.setColour (accent);
            g.fillRoundedRectangle (pill, 12.0f);
            g.setColour (juce::Colour (0xd9000000));
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText (badge, pill, juce::Justification::centred, true);
        }
        y += rowH;

        y += take (16);
        const int titleH = take (30);
        g.setColour (juce::Colour (0xfff2f2f5));
        g.setFont (juce::Font (23.0f, juce::Font::bold));
        g.drawText (title, x0, y, contentW, titleH, juce::Justification::topLeft, true);
        y += titleH;

        y += take (6);
        const int descriptionH = take (46);
        g.setColour (juce::Colour (0xff9a9aa4));
        g.setFont (juce::Font (14.0f));
        g.drawFittedText (description, x0, y, contentW, descriptionH, juce::Justification::topLeft, 3, 0.0f);
        y += descriptionH;

        y += take (10);
        for (const auto& line : bullets)
        {
            const int sliceH = take (30);
            g.setColour (accent);
            g.fillEllipse ((float) x0 + 1.0f, (float) y + (float) sliceH * 0.5f - 3.0f, 6.0f, 6.0f);
            g.setColour (juce::Colour (0xffd6d6dc));
            g.drawFittedText (line, x0 + 18, y, juce::jmax (0, contentW - 18), sliceH, juce::Justification::centredLeft,
                              2, 0.0f);
            y += sliceH;
        }

        // The action bar keeps its place while the card is pressed.
        const int barH = juce::jmax (0, juce::jmin (h - 48, 44));
        const auto bar =
            juce::Rectangle<float> (26.0f, (float) (h - 24 - barH), (float) juce::jmax (0, w - 52), (float) barH);
        g.setColour (hovered ? accent : accent.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (bar, 11.0f);
        g.setColour (hovered ? juce::Colour (0xe0000000) : juce::Colour (0xffe6e6ea));
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (action, bar, juce::Justification::centred, true);
    }

    std::function<void ()> onClick;
    juce::String letter, badge, title, description, action;
    juce::StringArray bullets;
    juce::Colour accent;
    bool hovered = false;
    bool pressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeCard)
};

// The window's content: heading, the two cards and a footnote on a dark panel that
// can be dragged to move the window.
class ModeSelectContent : public juce::Component
{
public:
    ModeSelectContent ()
    {
        // The emblem comes from embedded binary data through the image cache. An image that fails
        // to load is simply not drawn.
        emblem = juce::ImageCache::getFromMemory (VYRBinaryData::product_png, VYRBinaryData::product_pngSize);

        juce::StringArray autoBullets{utf8 ("18단계를 순서대로 안내"), utf8 ("DSP에 넣을 값을 계산해 알려줌"),
                                      utf8 ("앞 단계가 틀리면 다음으로 못 넘어감")};
        autoCard = std::make_unique<ModeCard> (
            "A", "추천", "AUTO 모드",
            "카오디오 세팅 순서를 그대로 따라갑니다. 처음이거나, 한 대를 처음부터 끝까지 잡을 때.",
            std::move (autoBullets), juce::Colour (0xff34d399), "AUTO 모드로 시작  →");

        juce::StringArray manualBullets{utf8 ("측정 항목을 자유롭게 선택"), utf8 ("특정 항목만 다시 잴 때 편리"),
                                        utf8 ("AUTO는 나중에 언제든 시작 가능")};
        manualCard = std::make_unique<ModeCard> (
            "M", "", "메뉴얼 모드", "기존 방식 그대로입니다. 왼쪽 메뉴에서 원하는 측정을 직접 골라 진행합니다.",
            std::move (manualBullets), juce::Colour (0xff0a84ff), "메뉴얼 모드로 시작  →");

        // Each card reports its mode through pick(), which passes true for AUTO and false for
        // manual.
        autoCard->onClick = [this] { pick (true); };
        manualCard->onClick = [this] { pick (false); };
        addAndMakeVisible (*autoCard);
        addAndMakeVisible (*manualCard);
        setSize (900, 620);
    }

    ~ModeSelectContent () override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        // The dragged component is the parent window itself. Presses on a card are taken by the
        // card, so only the background starts a drag.
        if (auto* window = getParentComponent ())
            dragger.startDraggingComponent (window, e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (auto* window = getParentComponent ())
            dragger.dragComponent (window, e, nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        const int W = getWidth (), H = getHeight ();
        const float w = (float) W, h = (float) H;

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff121216), w * 0.5f, 0.0f, juce::Colour (0xff08080b),
                                                 w * 0.5f, h, false));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 22.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x330a84ff), w * 0.5f, 0.0f, juce::Colour (0x00000000),
                                                 w * 0.5f, 260.0f, false));
        g.fillRoundedRectangle (0.0f, 0.0f, w, 260.0f, 22.0f);
        g.setColour (juce::Colour (0xff2a2a32));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 22.0f, 1.0f);

        if (emblem.isValid ())
        {
            const int emblemW = juce::roundToInt (44.0 * emblem.getWidth () / emblem.getHeight ());
            g.drawImageWithin (emblem, 40, 36, emblemW, 44, juce::RectanglePlacement::centred);
        }

        const int textW = juce::jmax (0, W - 80);
        // Title, gap and subtitle are paid out of the height below the 98-pixel heading origin, so
        // a short panel trims them instead of letting them overlap.
        int left = juce::jmax (0, H - 98);
        const int titleH = juce::jmin (40, left);
        left -= titleH;
        const int gap = juce::jmin (8, left);
        left -= gap;
        const int subtitleH = juce::jmin (24, left);

        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (30.0f, juce::Font::bold));
        g.drawText (utf8 ("무엇부터 시작할까요?"), 40, 98, textW, titleH, juce::Justification::topLeft, true);

        g.setColour (juce::Colour (0xff8e8e98));
        g.setFont (juce::Font (15.0f));
        g.drawText (utf8 ("측정 순서를 안내받을지, 직접 고를지 정하세요. 나중에 바꿀 수 있습니다."), 40,
                    98 + titleH + gap, textW, subtitleH, juce::Justification::topLeft, true);

        // The footnote sits in a bottom band of up to 44 pixels, with 12 pixels trimmed above and
        // below its text.
        const int bandH = juce::jmin (H, 44);
        g.setColour (juce::Colour (0xff6e6e78));
        g.setFont (juce::Font (12.5f));
        g.drawText (utf8 ("AUTO 모드는 사이드바 맨 아래 'Start AUTO Mode'로 언제든 다시 시작할 수 있습니다."), 40,
                    H - bandH + 12, textW, juce::jmax (0, bandH - 24), juce::Justification::centredLeft, true);
    }

    void resized () override
    {
        const int W = getWidth (), H = getHeight ();
        const int bandW = juce::jmax (0, W - 80);
        // Cards start 176 pixels down and leave 52 below. At the default 900 by 620, each card is
        // (900 - 100) / 2 = 400 wide and 392 high, with the AUTO card at x 40 and the manual card
        // at 40 + 400 + 20 = 460.
        const int bandH = juce::jmax (0, H - 52 - 176);
        const int cardW = juce::jmax (0, (W - 100) / 2);

        const int autoW = juce::jmin (bandW, cardW);
        int left = bandW - autoW;
        const int gap = juce::jmin (20, left);
        left -= gap;
        autoCard->setBounds (40, 176, autoW, bandH);
        // On a narrow panel the gap and then the manual card lose width first, since both come out
        // of what the AUTO card leaves.
        manualCard->setBounds (40 + autoW + gap, 176, juce::jmin (left, cardW), bandH);
    }

    std::function<void (bool)> onPick;
    std::unique_ptr<ModeCard> autoCard;
    std::unique_ptr<ModeCard> manualCard;
    juce::Image emblem;
    juce::ComponentDragger dragger;

private:
    void pick (bool autoMode)
    {
        // Only the first pick counts: a second click before the window has gone finds
        // nothing to call.
        if (!onPick)
            return;
        // The callable is moved into a local and onPick is reset explicitly, because a moved-from
        // std::function is left in an unspecified state.
        const auto first = std::move (onPick);
        onPick = nullptr;
        first (autoMode);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelectContent)
};

// Borderless, always on top, no buttons; a system close request quits the application.
class ModeWindow : public juce::DocumentWindow, public juce::DeletedAtShutdown
{
public:
    explicit ModeWindow (ModeSelectContent* content) : juce::DocumentWindow ({}, juce::Colour (0x00000000), 0, true)
    {
        setUsingNativeTitleBar (false);
        // With no title bar, the content covers the whole window.
        setTitleBarHeight (0);
        setDropShadowEnabled (true);
        // The window takes ownership of the content and resizes to fit it, so centring at its
        // current size centres the 900 by 620 panel.
        setContentOwned (content, true);
        centreWithSize (getWidth (), getHeight ());
        setAlwaysOnTop (true);
        setResizable (false, false);
        setVisible (true);
    }

    ~ModeWindow () override = default;

    void closeButtonPressed () override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance ())
            app->systemRequestedQuit ();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeWindow)
};
} // namespace

void ModeSelectDialog::show (std::function<void (bool)> onChosen)
{
    auto* content = new ModeSelectContent ();
    auto* window = new ModeWindow (content);

    // The safe pointer becomes null if the window is deleted first, for instance at shutdown
    // through DeletedAtShutdown. In that case the later delete does nothing.
    juce::Component::SafePointer<juce::Component> safeWindow (window);
    content->onPick = [safeWindow, callback = std::move (onChosen)] (bool autoMode)
    {
        // Deferred so that the mouse event that made the pick finishes before its card goes.
        juce::MessageManager::callAsync (
            [safeWindow, callback, autoMode]
            {
                // The window is deleted, taking the content and cards with it, before the caller
                // learns the choice. The callback was copied into this lambda, so it survives that
                // deletion.
                delete safeWindow.getComponent ();
                if (callback)
                    callback (autoMode);
            });
    };
}
