/*
 * Paints the manual's eight figures with juce::Graphics and supplies the height and caption the
 * manual layout uses for each. drawFigure fills a shared rounded frame, then calls the painter
 * that the figure kind indexes in a fixed table. Each painter insets its area and places boxes,
 * arrows, charts and text in proportion to it, so the same drawing scales with the page. The
 * frequency charts share FigureChart's log-frequency and clamped dB mapping, drawFrequencyGrid,
 * and frequencyPath, which samples a level function at log-spaced points. figureHeightFor and
 * figureCaption switch on the same kind numbers.
 */
#include "guide/ManualFigures.h"

#include <cmath>

namespace
{
using juce::Colour;
using juce::Justification;
using juce::Rectangle;
using Pt = juce::Point<float>;

// The same UTF-8 decoding the Korean labels need, as in the manual content.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// size is the font height; every figure text uses the default typeface through here.
juce::Font figureFont (float size, bool bold = false)
{
    return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain);
}

// Moves a rectangle half a pixel in on each side, so a 1 px outline falls on pixel centres and
// stays inside r. Widths and heights below 1 clamp to zero.
Rectangle<float> halfPixelInset (Rectangle<float> r)
{
    return {r.getX () + 0.5f, r.getY () + 0.5f, juce::jmax (r.getWidth () - 1.0f, 0.0f),
            juce::jmax (r.getHeight () - 1.0f, 0.0f)};
}

// Text boxes are built from whole pixels.
Rectangle<float> rectF (int x, int y, int w, int h)
{
    return Rectangle<int> (x, y, w, h).toFloat ();
}

// A plain cast, which rounds toward zero: 12.9 gives 12 and -2.7 gives -2.
int truncated (float v)
{
    return (int) v;
}

// The area shrunk by n on every side; never negative.
struct Inset
{
    // A 300 x 200 area at (10, 10) with n = 20 gives L = 30, T = 30, W = 260 and H = 160.
    Inset (Rectangle<int> area, int n)
        : L ((float) (area.getX () + n)), T ((float) (area.getY () + n)),
          W ((float) juce::jmax (area.getWidth () - 2 * n, 0)), H ((float) juce::jmax (area.getHeight () - 2 * n, 0))
    {
    }
    float L, T, W, H;
};

// Background card shared by every figure. drawFigure paints it before the figure itself, so the
// painters draw on top of it.
void drawFigureFrame (juce::Graphics& g, Rectangle<int> area)
{
    g.setColour (Colour (0xff121214));
    g.fillRoundedRectangle (area.toFloat (), 12.0f);
    g.setColour (Colour (0xb238383a));
    g.drawRoundedRectangle (halfPixelInset (area.toFloat ()), 12.0f, 1.0f);
}

// A box is filled with its own colour at low alpha and outlined in the full colour. Its text sits
// inside the box, 6 px in from each side and 4 px from top and bottom.
void drawFigureBox (juce::Graphics& g, Rectangle<float> r, const juce::String& title, Colour c,
                    const juce::String& subtitle, float size)
{
    g.setColour (c.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (c);
    g.drawRoundedRectangle (halfPixelInset (r), 8.0f, 1.4f);

    const Rectangle<int> inner (juce::roundToInt (r.getX () + 6.0f), juce::roundToInt (r.getY () + 4.0f),
                                juce::roundToInt (juce::jmax (r.getWidth () - 12.0f, 0.0f)),
                                juce::roundToInt (juce::jmax (r.getHeight () - 8.0f, 0.0f)));
    if (subtitle.isNotEmpty ())
    {
        // With a subtitle, the text area splits into halves. The bold title is bottom-aligned in
        // the upper half and the subtitle, 2 points smaller, is top-aligned in the lower half, so
        // both lines meet at the middle.
        const int th = inner.getHeight () / 2;
        g.setColour (Colour (0xffffffff));
        g.setFont (figureFont (size, true));
        g.drawFittedText (title, inner.withHeight (th), Justification::centredBottom, 1);
        g.setColour (Colour (0xff9a9aa2));
        g.setFont (figureFont (size - 2.0f));
        g.drawFittedText (subtitle, inner.withTrimmedTop (th), Justification::centredTop, 1);
    }
    else
    {
        // Without a subtitle, the title is centred and may wrap onto two lines.
        g.setColour (Colour (0xffffffff));
        g.setFont (figureFont (size, true));
        g.drawFittedText (title, inner, Justification::centred, 2);
    }
}

void drawFigureArrow (juce::Graphics& g, Pt from, Pt to, Colour c, float thickness)
{
    g.setColour (c);
    g.drawLine ({from, to}, thickness);

    // Direction measured clockwise from straight up; the head's sides lie 32.4 degrees off the line.
    const float a = std::atan2 (to.x - from.x, from.y - to.y);
    // Each corner lies 8 px from the tip. For an arrow pointing right, a is pi/2 and the corners
    // land at (to.x - 6.75, to.y ± 4.29), so the head is 6.75 px long and about 8.6 px wide.
    auto corner = [to] (float d) { return Pt (to.x + 8.0f * std::sin (d), to.y - 8.0f * std::cos (d)); };
    juce::Path head;
    head.addTriangle (to, corner (a + 2.576106f), corner (a - 2.576106f));
    g.fillPath (head);
}

// The text is fitted into r on at most two lines.
void drawFigureLabel (juce::Graphics& g, Rectangle<int> r, const juce::String& text, Colour c, Justification j,
                      float size)
{
    g.setColour (c);
    g.setFont (figureFont (size));
    g.drawFittedText (text, r, j, 2);
}

// A log-frequency chart from 20 Hz to 20 kHz over a dB range.
struct FigureChart
{
    // Plot rectangle; top and bottom are the dB values at its upper and lower edges.
    Rectangle<float> r;
    float top, bottom;

    // Frequencies are clamped to 20 Hz to 20 kHz and placed by log10, so each decade takes a third
    // of the width. 2 kHz, for example, lands two thirds of the way across.
    float x (float f) const
    {
        const float lf = std::log10 (juce::jlimit (20.0f, 20000.0f, f));
        return r.getX () + r.getWidth () * (lf - std::log10 (20.0f)) / (std::log10 (20000.0f) - std::log10 (20.0f));
    }

    // A level outside the range sticks to the nearer edge. With top 12 and bottom -18, 0 dB sits
    // 12 / 30 = 40 % of the way down.
    float y (float v) const
    {
        return r.getY () + r.getHeight () * juce::jlimit (0.0f, 1.0f, (top - v) / (top - bottom));
    }
};

// Draws ten vertical lines at fixed frequencies with labels just under the plot, plus one
// horizontal line at 0 dB. Because y clamps, that line lies on an edge when 0 dB is outside the
// range.
void drawFrequencyGrid (juce::Graphics& g, const FigureChart& c)
{
    static const float freqs[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    static const char* labels[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    const auto& r = c.r;

    g.setFont (figureFont (10.5f));
    for (int i = 0; i < 10; ++i)
    {
        // A whole-pixel x keeps the 1 px grid lines sharp.
        const int xi = truncated (c.x (freqs[i]));
        if (r.getHeight () > 0)
        {
            g.setColour (Colour (0x6638383a));
            g.fillRect (Rectangle<float> ((float) xi, r.getY (), 1.0f, r.getHeight ()));
        }
        // The end labels keep inside the chart's width: side by side charts 12 px apart would
        // otherwise run "20k" into "20".
        const int ly = truncated (r.getBottom ()) + 2;
        g.setColour (Colour (0xff6e6e76));
        // The 20 Hz label starts at its line and the 20 kHz label ends at its line. The other
        // labels are centred on their lines in a 36 px box.
        if (i == 0)
            g.drawText (labels[i], rectF (xi, ly, 36, 14), Justification::centredLeft, true);
        else if (i == 9)
            g.drawText (labels[i], rectF (xi - 36, ly, 36, 14), Justification::centredRight, true);
        else
            g.drawText (labels[i], rectF (xi - 18, ly, 36, 14), Justification::centred, true);
    }
    if (r.getWidth () > 0)
    {
        g.setColour (Colour (0x6638383a));
        g.fillRect (Rectangle<float> (r.getX (), (float) truncated (c.y (0.0f)), r.getWidth (), 1.0f));
    }
}

// A path through n + 1 points at f = 20 * 1000^(k/n), with the level from the function.
template <typename LevelFn> juce::Path frequencyPath (const FigureChart& c, int n, LevelFn level)
{
    juce::Path p;
    for (int k = 0; k <= n; ++k)
    {
        // k / n runs from 0 to 1, so f climbs from 20 Hz to 20 kHz in equal log steps and the
        // points fall evenly across the chart; n must be positive. The level function also gets k,
        // so a curve can add ripple by point index.
        const float f = 20.0f * std::pow (1000.0f, (float) k / (float) n);
        const Pt pt (c.x (f), c.y (level (f, k)));
        if (k == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}

// Curved joins keep the dense polylines from showing corners.
void strokeCurve (juce::Graphics& g, const juce::Path& p, Colour c, float width)
{
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved));
}

// The output side runs left to right along the top in four boxes, and the input side runs right to
// left along the bottom in three. One arrow drops from the speaker box to the microphone box for
// the sound carried through the air.
void drawSignalPath (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 16);
    struct BoxText
    {
        const char *title, *subtitle;
        juce::uint32 colour;
    };
    static const BoxText top[] = {{"PC (VYR)", "테스트 신호 생성", 0xff0a84ff},
                                  {"오디오 인터페이스", "출력 (RCA/AUX)", 0xff0a84ff},
                                  {"헤드유닛 / DSP", "볼륨 · 크로스오버", 0xffff9f0a},
                                  {"앰프 → 스피커", "차량 실내로 재생", 0xffff9f0a}};
    static const BoxText bottom[] = {{"PC (VYR)", "분석 · 그래프 표시", 0xff30d158},
                                     {"인터페이스 입력", "게인 트림 · 팬텀", 0xff30d158},
                                     {"측정 마이크", "청취 위치에 설치", 0xff30d158}};

    // Four boxes share the width left after three 22 px gaps; in.W = 566 gives boxes 125 px wide.
    const float bw = (in.W - 66.0f) / 4.0f;
    Rectangle<float> topBox[4], bottomBox[3];
    for (int i = 0; i < 4; ++i)
    {
        topBox[i] = {in.L + (float) i * (bw + 22.0f), in.T, bw, 46.0f};
        drawFigureBox (g, topBox[i], utf8 (top[i].title), Colour (top[i].colour), utf8 (top[i].subtitle), 13.0f);
    }

    // The lower row sits on the bottom edge once there is room for both rows.
    const float rest = in.H - juce::jmin (in.H, 64.0f);
    // Once rest reaches 68, yb = T + H - 46, so the 46 px boxes end on the bottom edge; H = 150
    // gives yb = T + 104. With H of 64 or less, rest is 0 and the row starts at T + H.
    const float yb = in.T + in.H - juce::jmin (rest, 68.0f) + juce::jmin (rest, 22.0f);
    // Three boxes share the width left after two 22 px gaps.
    const float bb = (in.W - 44.0f) / 3.0f;
    for (int j = 0; j < 3; ++j)
    {
        bottomBox[j] = {in.L + (float) j * (bb + 22.0f), yb, bb, 46.0f};
        drawFigureBox (g, bottomBox[j], utf8 (bottom[j].title), Colour (bottom[j].colour), utf8 (bottom[j].subtitle),
                       13.0f);
    }

    // The arrows run at the boxes' mid-height, 23 of their 46 px, and stop 3 px clear of each box.
    for (int i = 0; i < 3; ++i)
        drawFigureArrow (g, {topBox[i].getRight () + 3.0f, in.T + 23.0f}, {topBox[i + 1].getX () - 3.0f, in.T + 23.0f},
                         Colour (0xff9a9aa2), 2.0f);
    // Counting down makes the lower arrows point from the microphone back toward the PC.
    for (int j = 2; j > 0; --j)
        drawFigureArrow (g, {bottomBox[j].getX () - 3.0f, yb + 23.0f},
                         {bottomBox[j - 1].getRight () + 3.0f, yb + 23.0f}, Colour (0xff30d158), 2.0f);
    // Starts 2 px under the fourth top box and ends 2 px above the microphone box, which is the
    // third box in the lower row.
    drawFigureArrow (g, {topBox[3].getCentreX (), in.T + 48.0f}, {bottomBox[2].getCentreX (), yb - 2.0f},
                     Colour (0xffff9f0a), 2.0f);

    // The label's box spans from the microphone box's left edge to the inset's right edge, and the
    // text is right-aligned there.
    const int labelX = truncated (bottomBox[2].getX ());
    drawFigureLabel (g, {labelX, truncated (in.T + 52.0f), area.getRight () - 16 - labelX, 18},
                     utf8 ("실제 소리 (공기 전달)"), Colour (0xffff9f0a), Justification::centredRight, 12.0f);
}

// Draws eight numbered steps in a 4 x 2 grid, the first row in one colour and the second in
// another. Arrows join the boxes along each row, and a return arrow runs from the right end of the
// first row to the left end of the second.
void drawWorkOrder (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 16);
    // Three 18 px gaps take 54 px from the width, and one 18 px gap comes off the height; in.W =
    // 706 gives columns 163 px wide. A negative size means there is no room, and nothing is drawn.
    const int cw = ((int) in.W - 54) / 4;
    const int rh = ((int) in.H - 18) / 2;
    if (cw < 0 || rh < 0)
        return;

    static const char* titles[] = {"Device",         "Reference Level", "Channels",  "Crossover / EQ",
                                   "Time Alignment", "Level Match",     "RTA / SPL", "Live EQ"};
    static const char* subtitles[] = {"장치 · 샘플레이트", "출력 / 입력 기준", "장착 스피커 선택", "HPF · LPF 설계",
                                      "거리 · 지연 보정",  "채널 레벨 정렬",   "현재 응답 확인",   "최종 EQ 보정"};
    for (int i = 0; i < 8; ++i)
    {
        const int col = i % 4, row = i / 4;
        const float bx = in.L + (float) (col * (cw + 18)), by = in.T + (float) (row * (rh + 18));
        const Colour c (i < 4 ? 0xff0a84ff : 0xff30d158);
        drawFigureBox (g, {bx, by, (float) cw, (float) rh}, titles[i], c, utf8 (subtitles[i]), 13.5f);

        g.setColour (c);
        // A numbered 20 px disc sits in the box's top-left corner, 6 px in.
        g.fillEllipse (bx + 6.0f, by + 6.0f, 20.0f, 20.0f);
        g.setColour (Colour (0xff000000));
        g.setFont (figureFont (11.5f, true));
        g.drawText (juce::String (i + 1), rectF (juce::roundToInt (bx + 6.0f), juce::roundToInt (by + 6.0f), 20, 20),
                    Justification::centred, true);

        // Only the first three columns get an arrow; each 14 px arrow fills most of the 18 px gap.
        if (col < 3)
            drawFigureArrow (g, {bx + (float) cw + 2.0f, by + (float) rh / 2.0f},
                             {bx + (float) cw + 16.0f, by + (float) rh / 2.0f}, Colour (0xff6e6e76), 1.6f);
    }
    // The return arrow crosses the 18 px gap between the rows diagonally, from 4 px to 14 px below
    // the first row.
    drawFigureArrow (g, {in.L + in.W - 6.0f, in.T + (float) rh + 4.0f}, {in.L + 6.0f, in.T + (float) rh + 14.0f},
                     Colour (0xff6e6e76), 1.6f);
}

// The seat label is bottom-aligned on one line inside a 4 px margin.
void drawSeat (juce::Graphics& g, Rectangle<float> r, const juce::String& label)
{
    g.setColour (Colour (0xff1c1c1e));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (Colour (0xff38383a));
    g.drawRoundedRectangle (halfPixelInset (r), 8.0f, 1.0f);
    g.setColour (Colour (0xff9a9aa2));
    g.setFont (figureFont (12.0f));
    g.drawFittedText (label,
                      {juce::roundToInt (r.getX () + 4.0f), juce::roundToInt (r.getY () + 4.0f),
                       juce::roundToInt (juce::jmax (r.getWidth () - 8.0f, 0.0f)),
                       juce::roundToInt (juce::jmax (r.getHeight () - 8.0f, 0.0f))},
                      Justification::centredBottom, 1);
}

// Draws a 12 px dot with its label centred in an 80 px box 8 px below; an empty label leaves just
// the dot.
void drawSpeakerMark (juce::Graphics& g, Pt p, const juce::String& label)
{
    g.setColour (Colour (0xffff9f0a));
    g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);
    g.setColour (Colour (0xff9a9aa2));
    g.setFont (figureFont (10.0f));
    g.drawText (label, rectF (truncated (p.x) - 40, truncated (p.y) + 8, 80, 14), Justification::centred, true);
}

// "← 차량 앞" on the car's front half, shared by the two top views.
void drawCarFrontLabel (juce::Graphics& g, float L, float T, float carH)
{
    g.setColour (Colour (0xff6e6e76));
    g.setFont (figureFont (11.0f, true));
    g.drawText (utf8 ("← 차량 앞"), rectF (truncated (L) + 8, truncated (T + carH / 2.0f) - 8, 80, 16),
                Justification::centredLeft, true);
}

// A top view of the car, which takes the left 70 % of the inset, with 28 px left under it for the
// side label; the advice list fills the rest to the right. Positions are fractions of the car's
// size. The front is at the left and the car's left side at the bottom edge, which is why the
// driver's seat is in the lower row.
void drawMicPlacement (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 20);
    const float L = in.L, T = in.T;
    const float carW = 0.7f * in.W, carH = juce::jmax (in.H - 28.0f, 0.0f);
    const Rectangle<float> body (L, T, carW, carH);

    g.setColour (Colour (0xff2c2c2e));
    g.fillRoundedRectangle (body, 26.0f);
    g.setColour (Colour (0xff38383a));
    g.drawRoundedRectangle (halfPixelInset (body), 26.0f, 1.4f);
    g.setColour (Colour (0xcc38383a));
    g.drawLine (L + 0.3f * carW, T + 8.0f, L + 0.3f * carW, T + carH - 8.0f, 1.2f);

    drawCarFrontLabel (g, L, T, carH);
    g.drawText (utf8 ("차량 좌측 (운전석 쪽)"), rectF (truncated (L), truncated (T + carH) + 14, truncated (carW), 14),
                Justification::centred, true);

    // Seats are 16 % of the car's length by 30 % of its width.
    const float sw = 0.16f * carW, sh = 0.3f * carH;
    drawSeat (g, {L + 0.4f * carW, T + 0.54f * carH, sw, sh}, utf8 ("운전석"));
    drawSeat (g, {L + 0.4f * carW, T + 0.16f * carH, sw, sh}, utf8 ("조수석"));
    drawSeat (g, {L + 0.66f * carW, T + 0.54f * carH, sw, sh}, utf8 ("뒷좌석 L"));
    drawSeat (g, {L + 0.66f * carW, T + 0.16f * carH, sw, sh}, utf8 ("뒷좌석 R"));

    // The labelled tweeters sit at 34 % of the length, 6 px in from each side. The two unlabelled
    // marks sit further back, at 46 %, on the edges.
    drawSpeakerMark (g, {L + 0.34f * carW, T + carH - 6.0f}, utf8 ("트위터 L"));
    drawSpeakerMark (g, {L + 0.34f * carW, T + 6.0f}, utf8 ("트위터 R"));
    drawSpeakerMark (g, {L + 0.46f * carW, T + 2.0f}, {});
    drawSpeakerMark (g, {L + 0.46f * carW, T + carH - 2.0f}, {});

    // The microphone sits at the driver's head: the seat's centre line, 35 % down the seat.
    const Pt m (L + 0.48f * carW, T + 0.645f * carH);
    // A translucent 40 px halo behind a solid 14 px dot marks the microphone, with its label 40 px
    // above the centre.
    g.setColour (Colour (0x400a84ff));
    g.fillEllipse (m.x - 20.0f, m.y - 20.0f, 40.0f, 40.0f);
    g.setColour (Colour (0xff0a84ff));
    g.fillEllipse (m.x - 7.0f, m.y - 7.0f, 14.0f, 14.0f);
    g.setFont (figureFont (12.0f, true));
    g.drawText (utf8 ("측정 마이크"), rectF (truncated (m.x) - 60, truncated (m.y) - 40, 120, 16),
                Justification::centred, true);

    static const char* advice[] = {
        "· 마이크는 운전자 귀 높이, 머리가 있던 자리에 둡니다.",
        "· 마이크 끝은 천장이 아니라 정면(앞유리)을 향하게 합니다.",
        "· 삼각대나 헤드레스트 고정을 쓰고, 손으로 들지 않습니다.",
        "· 측정 중에는 사람이 차 안에 없어야 반사가 일정합니다.",
        "· 좌/중앙/우로 조금씩 옮겨 3회 측정하면 평균이 안정됩니다.",
        "· 창문·에어컨·시동은 모두 끄고 측정합니다.",
        "※ 국내 차량(좌핸들) 기준 그림입니다 -- 운전석이 차량 왼쪽.",
    };
    g.setColour (Colour (0xff9a9aa2));
    g.setFont (figureFont (12.0f));
    // Advice rows start 20 px right of the car and are 34 px tall, so the seven rows need 238 px
    // below T + 4. Each row may wrap onto two lines.
    const int ax = juce::roundToInt (L + carW + 20.0f);
    const int aw = juce::roundToInt (juce::jmax (in.W - carW - 20.0f, 0.0f));
    for (int k = 0; k < 7; ++k)
        g.drawFittedText (utf8 (advice[k]), {ax, juce::roundToInt (T) + 4 + 34 * k, aw, 34}, Justification::topLeft, 2);
}

// A horizontal meter where xOf maps -60 to 0 dBFS linearly across the width and clamps beyond that
// range. -18 dBFS maps to (-18 + 60) / 60 = 0.7 of the width, which is why the target line is
// drawn at L + 0.7 W.
void drawInputLevel (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 20);
    const float L = in.L, T = in.T, W = in.W, H = in.H;
    // The bar is at most 38 px tall; the rest of the height holds the scale and the explanation.
    const float bh = juce::jmin (H, 38.0f);
    auto xOf = [&] (float v) { return L + W * juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f); };

    struct Zone
    {
        float from, to;
        juce::uint32 colour;
        const char* label;
    };
    // The zones tile the scale from -60 to 0 with no gaps or overlaps.
    static const Zone zones[] = {{-60.0f, -30.0f, 0xffff453a, "너무 낮음"},
                                 {-30.0f, -10.0f, 0xff30d158, "권장 범위"},
                                 {-10.0f, -3.0f, 0xffff9f0a, "높음"},
                                 {-3.0f, 0.0f, 0xffff453a, "클리핑"}};
    for (const auto& z : zones)
    {
        const float x0 = xOf (z.from), x1 = xOf (z.to);
        const Colour c (z.colour);
        g.setColour (c.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (Rectangle<float> (x0, T, x1 - x0, bh));
        g.setColour (c);
        g.setFont (figureFont (11.5f, true));
        g.drawFittedText (
            utf8 (z.label),
            {juce::roundToInt (x0), juce::roundToInt (T), juce::roundToInt (x1 - x0), juce::roundToInt (bh)},
            Justification::centred, 1);
    }

    g.setColour (Colour (0xff38383a));
    g.drawRoundedRectangle (halfPixelInset ({L, T, W, bh}), 8.0f, 1.0f);

    g.setFont (figureFont (11.0f));
    g.setColour (Colour (0xff6e6e76));
    // Draws seven tick labels, one every 10 dB, each centred on its position 2 px under the bar.
    for (int v = -60; v <= 0; v += 10)
        g.drawText (juce::String (v), rectF (truncated (xOf ((float) v)) - 20, truncated (T + bh) + 2, 40, 16),
                    Justification::centred, true);

    // The target label rides above the bar, reaching 10 px above the area.
    const float xt = L + 0.7f * W;
    g.setColour (Colour (0xffff9f0a));
    g.drawLine (xt, T - 12.0f, xt, T + bh + 2.0f, 2.0f);
    g.setFont (figureFont (12.0f, true));
    g.drawText (utf8 ("목표 -18 dBFS"), rectF (truncated (xt) - 70, truncated (T) - 30, 140, 16),
                Justification::centred, true);

    // Below the bar, up to 24 px is kept for the tick labels before the explanation text starts.
    const float r = H - bh, gap = juce::jmin (r, 24.0f);
    drawFigureLabel (g, Rectangle<float> (L, T + bh + gap, W, r - gap).toNearestInt (),
                     utf8 ("핑크노이즈를 재생한 상태에서 인터페이스의 입력 게인 노브를 돌려 -18 dBFS 근처에 "
                           "맞춥니다.\n예시) 현재 -27.4 dBFS로 표시되면 게인을 약 9 dB 올립니다. 반대로 -6 dBFS면 12 "
                           "dB 내립니다.\n너무 낮으면 잔향·저음이 노이즈에 묻히고, 너무 높으면 피크에서 잘려 THD·위상 "
                           "측정이 모두 틀어집니다."),
                     Colour (0xff9a9aa2), Justification::topLeft, 12.5f);
}

// A stylised target: +4 dB below 100 Hz, -4 dB above 10 kHz, and falling 4 dB per decade in
// between. It is 0 dB at 1 kHz and meets both flat parts without a step.
float eqTarget (float f)
{
    if (f < 100.0f)
        return 4.0f;
    if (f > 10000.0f)
        return -4.0f;
    return 4.0f - 4.0f * std::log10 (f / 100.0f);
}

// A bell shape in log frequency: 1 at fc, and e^-1 when f is s decades away. With fc = 220 and s =
// 0.16, about 318 Hz gives 0.37.
float bump (float f, float fc, float s)
{
    const float d = (std::log10 (f) - std::log10 (fc)) / s;
    return std::exp (-d * d);
}

// One panel of the before/after figure: a title strip up to 20 px, then a chart from +12 to -18 dB
// with up to 18 px below for the frequency labels. The target is drawn first from 61 points, and
// the response is drawn over it from 121.
void drawEqPanel (juce::Graphics& g, Rectangle<float> p, bool after)
{
    const float th = juce::jmin (p.getHeight (), 20.0f);
    g.setColour (Colour (after ? 0xff30d158 : 0xffff453a));
    g.setFont (figureFont (13.0f, true));
    g.drawText (utf8 (after ? "보정 후 (좋은 예)" : "보정 전 (나쁜 예)"), p.withHeight (th), Justification::centredLeft,
                true);

    const float r = p.getHeight () - th;
    const FigureChart c{{p.getX (), p.getY () + th, p.getWidth (), r - juce::jmin (r, 18.0f)}, 12.0f, -18.0f};
    g.setColour (Colour (0xff0d0d0f));
    g.fillRect (c.r);
    drawFrequencyGrid (g, c);

    strokeCurve (g, frequencyPath (c, 60, [] (float f, int) { return eqTarget (f); }), Colour (0xe6ff9f0a), 1.6f);

    const auto response = frequencyPath (c, 120,
                                         [after] (float f, int k)
                                         {
                                             // The after curve is the target plus a ±1.2 dB ripple
                                             // by point index.
                                             if (after)
                                                 return eqTarget (f) + 1.2f * std::sin (0.7f * (float) k);
                                             // The before curve adds a +7 dB hump near 60 Hz, a -9
                                             // dB dip near 220 Hz, +6.5 dB near 3.2 kHz, -5 dB
                                             // near 14 kHz and a faster ±1.8 dB ripple.
                                             return eqTarget (f) + 7.0f * bump (f, 60.0f, 0.22f) -
                                                    9.0f * bump (f, 220.0f, 0.16f) + 6.5f * bump (f, 3200.0f, 0.14f) -
                                                    5.0f * bump (f, 14000.0f, 0.25f) +
                                                    1.8f * std::sin (1.9f * (float) k);
                                         });
    strokeCurve (g, response, Colour (after ? 0xff30d158 : 0xffff453a), 2.0f);

    // The border is drawn last so the curves do not cover it.
    g.setColour (Colour (0xcc38383a));
    g.drawRect (c.r, 1.0f);
}

// Places two panels side by side, with 24 px outer margins, 12 px between them and 18 px above and
// below. An area 900 px wide gives w2 = 864 and half = 432, so the left panel spans x + 24 to x +
// 444 and the right one x + 456 to x + 876.
void drawEqBeforeAfter (juce::Graphics& g, Rectangle<int> area)
{
    const int w2 = juce::jmax (area.getWidth () - 36, 0), h2 = juce::jmax (area.getHeight () - 36, 0);
    const int half = w2 / 2; // an odd width leaves the extra pixel to the right panel
    const int x = area.getX (), y = area.getY ();
    drawEqPanel (g, rectF (x + 24, y + 18, juce::jmax (half - 12, 0), h2), false);
    drawEqPanel (g, rectF (x + 24 + half, y + 18, juce::jmax (w2 - half - 12, 0), h2), true);
}

// Level in dB of a fourth-order Linkwitz-Riley low-pass at r = f / fc, whose gain is 1 / (1 +
// r^4). r = 1 gives about -6.02 dB, and r = 2, one octave up, gives about -24.6 dB. Passing fc / f
// instead gives the matching high-pass.
float linkwitzRiley24Db (float r)
{
    return -20.0f * std::log10 (1.0f + r * r * r * r);
}

void drawCrossoverOverlap (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 20);
    // The text box at the bottom takes up to 52 px. The chart, spanning +6 to -30 dB, takes the
    // rest less up to 18 px for its labels.
    const float tb = juce::jmin (in.H, 52.0f), rest = in.H - tb;
    const FigureChart c{{in.L, in.T, in.W, rest - juce::jmin (rest, 18.0f)}, 6.0f, -30.0f};
    const float fc = 2500.0f;

    drawFrequencyGrid (g, c);
    // The two curves mirror each other in log frequency and both sit at -6 dB at fc, which is
    // where the marker dot is placed.
    strokeCurve (g, frequencyPath (c, 160, [fc] (float f, int) { return linkwitzRiley24Db (f / fc); }),
                 Colour (0xff64d2ff), 2.2f);
    strokeCurve (g, frequencyPath (c, 160, [fc] (float f, int) { return linkwitzRiley24Db (fc / f); }),
                 Colour (0xffbf5af2), 2.2f);

    const float xc = c.x (fc);
    g.setColour (Colour (0xffff9f0a));
    g.drawLine (xc, c.r.getY (), xc, c.r.getBottom (), 1.4f);
    g.fillEllipse (xc - 4.0f, c.y (-6.0f) - 4.0f, 8.0f, 8.0f);
    g.setFont (figureFont (12.0f, true));
    g.drawText ("2.5 kHz / -6 dB", rectF (truncated (xc) - 80, truncated (c.r.getY ()) + 4, 160, 16),
                Justification::centred, true);

    g.setColour (Colour (0xcc38383a));
    g.drawRect (c.r, 1.0f);

    drawFigureLabel (g, Rectangle<float> (in.L, in.T + in.H - tb, in.W, tb).toNearestInt (),
                     utf8 ("파란 곡선 = 미드에 걸린 LPF, 보라 곡선 = 트위터에 걸린 HPF (예: LR 24 dB/oct).\n두 곡선이 "
                           "만나는 지점이 크로스오버 주파수이고, LR 필터는 이 지점이 각각 -6 dB입니다 --\n두 유닛이 "
                           "합쳐졌을 때 정확히 원래 크기로 복원되는 조합입니다."),
                     Colour (0xff9a9aa2), Justification::topLeft, 12.5f);
}

// The label's 180 px box is centred on p.x + dx, and its top is dy from p.y; a negative dy puts
// the label above the dot.
void drawPointMark (juce::Graphics& g, Pt p, Colour c, const juce::String& label, Justification j, int dx, int dy)
{
    g.setColour (c);
    g.fillEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f);
    g.setFont (figureFont (11.5f, true));
    g.drawText (label, rectF (truncated (p.x) + dx - 90, truncated (p.y) + dy, 180, 16), j, true);
}

// A top view like the microphone figure, with the car taking 94 % of the width and up to 74 px
// below for the calculation text, after a 10 px gap. Both speakers are at 30 % of the length, one
// near each side. The ear sits at 58 % of the length, two thirds of the way toward the left-hand
// side, so the green line to the near speaker is shorter than the red one to the far speaker.
void drawDelayFromDistance (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 20);
    const float L = in.L, T = in.T;
    const float tb = juce::jmin (in.H, 74.0f);
    const float carW = 0.94f * in.W, carH = (in.H - tb) - juce::jmin (in.H - tb, 10.0f);
    const Rectangle<float> body (L, T, carW, carH);

    g.setColour (Colour (0xff2c2c2e));
    g.fillRoundedRectangle (body, 22.0f);
    g.setColour (Colour (0xff38383a));
    g.drawRoundedRectangle (halfPixelInset (body), 22.0f, 1.2f);

    const Pt sl (L + 0.3f * carW, T + carH - 10.0f), sr (L + 0.3f * carW, T + 10.0f),
        ear (L + 0.58f * carW, T + 0.66f * carH);
    drawPointMark (g, sl, Colour (0xffff9f0a), utf8 ("좌측 도어 스피커 (가까움)"), Justification::centredRight, -12,
                   -22);
    drawPointMark (g, sr, Colour (0xffff9f0a), utf8 ("우측 도어 스피커 (멀다)"), Justification::centredRight, -12, 6);
    drawPointMark (g, ear, Colour (0xff0a84ff), utf8 ("운전자 귀 위치"), Justification::centred, 0, -30);

    drawCarFrontLabel (g, L, T, carH);

    g.setColour (Colour (0xff30d158));
    g.drawLine ({sl, ear}, 1.8f);
    g.setColour (Colour (0xffff453a));
    g.drawLine ({sr, ear}, 1.8f);

    // Both lines run from the same x to the ear, so one midpoint x serves both distance labels.
    // The near label goes 20 px above its line's midpoint and the far one 4 px below its own.
    const float mx = (sl.x + ear.x) / 2.0f;
    g.setFont (figureFont (12.0f, true));
    g.setColour (Colour (0xff30d158));
    g.drawText ("0.65 m", rectF (truncated (mx) - 40, truncated ((sl.y + ear.y) / 2.0f) - 20, 80, 16),
                Justification::centred, true);
    g.setColour (Colour (0xffff453a));
    g.drawText ("1.35 m", rectF (truncated (mx) - 40, truncated ((sr.y + ear.y) / 2.0f) + 4, 80, 16),
                Justification::centred, true);

    drawFigureLabel (
        g, Rectangle<float> (L, T + in.H - tb, in.W, tb).toNearestInt (),
        utf8 ("거리 차 = 1.35 m - 0.65 m = 0.70 m.  소리는 상온에서 약 343 m/s로 이동하므로,\n지연 = 0.70 / "
              "343 = 0.00204 초 = 약 2.04 ms.  가까운 쪽(좌측)에 이 지연을 걸어\n두 스피커의 소리가 귀에 "
              "동시에 도착하게 만드는 것이 타임 얼라인먼트입니다."),
        Colour (0xff9a9aa2), Justification::topLeft, 12.5f);
}

// A side view: a door panel on the left 16 % of the width, a speaker circle straddling its right
// edge, and a microphone on a stand at 62 %. A dashed line between them stands for the 30 cm
// distance, and the advice text sits to the right of the stand.
void drawNearField (juce::Graphics& g, Rectangle<int> area)
{
    const Inset in (area, 20);
    const float L = in.L, T = in.T, W = in.W, H = in.H;
    const float cy = T + 0.45f * H;

    const Rectangle<float> door (L, T + 10.0f, 0.16f * W, H - 50.0f);
    g.setColour (Colour (0xff2c2c2e));
    g.fillRoundedRectangle (door, 6.0f);
    g.setColour (Colour (0xff38383a));
    g.drawRoundedRectangle (halfPixelInset (door), 6.0f, 1.2f);

    // The radius is at most 34 px and shrinks with a narrow door. The centre lies 0.35 R inside
    // the door's edge, so most of the circle stands out from the door, and the inner ring at 0.32
    // R marks the centre.
    const float R = juce::jmin (34.0f, 0.72f * door.getWidth ());
    const float sx = L + door.getWidth () - 0.35f * R;
    g.setColour (Colour (0x3364d2ff));
    g.fillEllipse (sx - R, cy - R, 2.0f * R, 2.0f * R);
    g.setColour (Colour (0xff64d2ff));
    g.drawEllipse (sx - R, cy - R, 2.0f * R, 2.0f * R, 1.6f);
    g.drawEllipse (sx - 0.32f * R, cy - 0.32f * R, 0.64f * R, 0.64f * R, 1.2f);

    const float mx = L + 0.62f * W;
    g.setColour (Colour (0xff9a9aa2));
    // The mic body is 10 x 52 px centred on cy, with its capsule dot on top. The stand runs down
    // to 26 px above the bottom and ends in a 44 px base.
    g.fillRoundedRectangle (mx - 5.0f, cy - 26.0f, 10.0f, 52.0f, 5.0f);
    g.setColour (Colour (0xff0a84ff));
    g.fillEllipse (mx - 7.0f, cy - 34.0f, 14.0f, 14.0f);
    g.setColour (Colour (0xff38383a));
    g.drawLine (mx, cy + 26.0f, mx, T + H - 26.0f, 1.6f);
    g.drawLine (mx - 22.0f, T + H - 26.0f, mx + 22.0f, T + H - 26.0f, 2.0f);

    const float dashes[] = {5.0f, 4.0f};
    g.setColour (Colour (0xd90a84ff));
    // The dashed line starts at the speaker's rim and stops 8 px short of the mic.
    g.drawDashedLine ({sx + R, cy, mx - 8.0f, cy}, dashes, 2, 1.6f);

    // Both labels are centred in the span between the speaker's rim and the mic.
    const int gapX = truncated (sx + R), gapW = truncated (mx - sx - R);
    g.setColour (Colour (0xffffffff));
    g.setFont (figureFont (13.0f, true));
    g.drawText ("30 cm", rectF (gapX, truncated (cy - 26.0f), gapW, 16), Justification::centred, true);
    g.setColour (Colour (0xff6e6e76));
    g.setFont (figureFont (11.0f));
    g.drawText (utf8 ("유닛 정면(on-axis)"), rectF (gapX, truncated (cy + 8.0f), gapW, 14), Justification::centred,
                true);

    g.setColour (Colour (0xff9a9aa2));
    g.setFont (figureFont (11.5f));
    g.drawFittedText (
        utf8 ("· 트위터는 돔 정중앙을 겨냥\n· 스탠드 사용, 손으로 들지 않기\n· 대시보드·시트·노트북에 닿지 "
              "않게\n  (닿으면 진동이 그대로 실립니다)\n· 이 위치는 유닛 확인 전용입니다.\n  레벨·타임·EQ는 "
              "청취 위치에서."),
        {truncated (mx + 30.0f), truncated (T), truncated (L + W - mx - 30.0f), truncated (H)},
        Justification::centredLeft, 8);

    g.setColour (Colour (0xff6e6e76));
    g.setFont (figureFont (11.0f, true));
    g.drawText (utf8 ("도어 / 유닛"),
                rectF (truncated (L), truncated (T + 10.0f + H - 50.0f) + 8, truncated (door.getWidth ()) + 40, 14),
                Justification::centredLeft, true);
}
} // namespace

// b is the width clamped to 520 to 1100, and c is a tenth of it. Most cases grow one pixel per 10
// px of width and stop at their cap exactly where the formula reaches it. SignalPath, for example,
// gives 60 + 150 = 210 at width 600 and 230 from width 800. MicPlacement grows by an eighth of b,
// InputLevel is fixed at 210, and unknown kinds get 200.
int figureHeightFor (int kind, int width)
{
    // Each figure grows with the page up to a cap, so wide windows do not get stretched drawings.
    const int b = juce::jlimit (520, 1100, width);
    const int c = b / 10;

    switch (kind)
    {
    case ManualFigure::SignalPath:
        return c < 80 ? c + 150 : 230;
    case ManualFigure::WorkOrder:
        return c < 90 ? c + 160 : 250;
    case ManualFigure::MicPlacement:
        return b / 8 < 100 ? b / 8 + 200 : 300;
    case ManualFigure::InputLevel:
        return 210;
    case ManualFigure::EqBeforeAfter:
        return c < 90 ? c + 190 : 280;
    case ManualFigure::CrossoverOverlap:
    case ManualFigure::DelayFromDistance:
        return c < 90 ? c + 210 : 300;
    case ManualFigure::NearField:
        return c < 90 ? c + 190 : 280;
    default:
        return 200;
    }
}

// Unknown kinds get an empty caption. The numbered captions follow kinds 0 to 6, and the NearField
// caption carries no number.
juce::String figureCaption (int kind)
{
    switch (kind)
    {
    case ManualFigure::SignalPath:
        return utf8 ("그림 1. 측정 신호가 지나가는 경로 -- 이 고리 중 한 곳이라도 끊기면 측정이 되지 않습니다.");
    case ManualFigure::WorkOrder:
        return utf8 ("그림 2. 권장 작업 순서 -- 앞 단계를 건너뛰면 뒤 단계의 값이 전부 다시 틀어집니다.");
    case ManualFigure::MicPlacement:
        return utf8 ("그림 3. 측정 마이크 설치 위치와 지켜야 할 조건.");
    case ManualFigure::InputLevel:
        return utf8 ("그림 4. 마이크 입력 레벨 구간과 권장 목표값.");
    case ManualFigure::EqBeforeAfter:
        return utf8 ("그림 5. 같은 차량의 보정 전/후 주파수 응답 예시 (주황 점선 = 목표 곡선).");
    case ManualFigure::CrossoverOverlap:
        return utf8 ("그림 6. 크로스오버가 겹치는 방식 (예: 2.5 kHz, Linkwitz-Riley 24 dB/oct).");
    case ManualFigure::DelayFromDistance:
        return utf8 ("그림 7. 좌우 거리 차이로 지연값을 계산하는 방법.");
    case ManualFigure::NearField:
        return utf8 ("유닛별 확인용 근접 측정: 유닛 정면 30 cm, 축 위.");
    default:
        return {};
    }
}

// A kind outside 0 to 7 returns before the frame is drawn, so nothing is painted. The painter
// table is indexed by kind, so its order alone decides which drawing each kind number gets.
void drawFigure (juce::Graphics& g, int kind, juce::Rectangle<int> area)
{
    using Painter = void (*) (juce::Graphics&, juce::Rectangle<int>);
    static const Painter painters[] = {drawSignalPath,    drawWorkOrder,        drawMicPlacement,      drawInputLevel,
                                       drawEqBeforeAfter, drawCrossoverOverlap, drawDelayFromDistance, drawNearField};
    if (kind < 0 || kind > 7)
        return;
    drawFigureFrame (g, area);
    painters[kind](g, area);
}
