/*
 * Turns a snapshot of the system into a verdict for one step. evaluateStep dispatches on the
 * step's checkType to one judge function, which sets a state, a headline and optional detail
 * lines. A step that cannot be judged yet is left as notJudged. The judges read only the
 * AutoFlowContext passed in and keep nothing between calls. The channel-target judge scores each
 * measured channel against a target built from its band and hands the results to
 * channelTargetVerdict, which ranks them. The helpers for names, sides, means, band levels and
 * number formatting are also declared for other callers.
 */
#include "guide/AutoVerdicts.h"

#include <algorithm>
#include <cmath>

namespace
{
using Verdict = AutoFlow::Verdict;

juce::String u (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String fixed (double value, int decimals)
{
    return juce::String (value, decimals);
}

// Up to six significant digits, no trailing zeros or point: 3150, 1234.5.
juce::String general (double value)
{
    // Zero and non-finite values skip the logarithm, which is undefined for them.
    if (value == 0.0 || !std::isfinite (value))
        return value == 0.0 ? juce::String ("0") : juce::String (value);
    const int magnitude = (int) std::floor (std::log10 (std::abs (value)));
    // Sets the places after the point so the total reaches six digits. For 1234.5 the magnitude is
    // 3, which gives 2 places: "1234.50", trimmed to "1234.5". For 3150 the result is "3150.00",
    // trimmed to "3150". From 100000 up the places clamp to 0 and the value is rounded to an
    // integer.
    const int decimals = juce::jlimit (0, 15, 5 - magnitude);
    if (decimals == 0)
        return juce::String ((long long) std::llround (value));
    auto text = juce::String (value, decimals);
    // Trailing zeros are stripped only when there is a point, so zeros of the integer part are
    // never removed.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String rounded (double value)
{
    return juce::String ((long long) std::llround (value));
}

void judgeDevice (const AutoFlowContext& c, Verdict& v)
{
    // Checks go from the coarsest failure down: no open device first, then no input, and only then
    // the ok headline.
    if (!c.deviceOpen)
    {
        v.state = Verdict::fail;
        v.headline = u ("오디오 장치가 열려 있지 않습니다.");
        v.lines.add (u ("Device 화면에서 드라이버와 장치를 선택하세요."));
    }
    else if (c.inputChannels < 1)
    {
        v.state = Verdict::fail;
        v.headline = u ("입력 채널이 없습니다 — 마이크를 받을 수 없습니다.");
        v.lines.add (u ("입력이 있는 장치를 고르고, 마이크가 꽂힌 채널을 활성화하세요."));
    }
    else
    {
        v.state = Verdict::ok;
        // Example: 48000 Hz with 2 inputs reads "name · 48.0 kHz · 입력 2ch".
        v.headline = c.deviceName + "  " + u ("·") + "  " + fixed (c.sampleRate / 1000.0, 1) + " kHz  " + u ("·") +
                     "  " + u ("입력 ") + juce::String (c.inputChannels) + "ch";
    }
}

void judgeNoise (const AutoFlowContext& c, Verdict& v)
{
    const float level = c.noiseSplDb;
    // An uncalibrated meter reads dBFS (at most 0): that still earns the calibration warning,
    // unless the meter has not run at all. A reading that is no number is no measurement.
    if (level == 0.0f || !std::isfinite (level))
    {
        v.headline = u ("Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.");
    }
    else if (!c.micCalibrated)
    {
        // Once a reading exists but there is no calibration, any value gives a warning that quotes
        // it, since its scale is not SPL.
        v.state = Verdict::warning;
        v.headline =
            u ("마이크 보정이 없어 절대 SPL로는 판정할 수 없습니다 (읽은 값 ") + fixed (level, 1) + u (" dB).");
        v.lines.add (u ("귀로 판단하세요. 대화 소리가 편하게 들리는 정도면 측정 가능합니다."));
    }
    else if (level <= 0.0f)
    {
        // A calibrated reading at or below zero counts as no measurement yet. Like the first
        // branch, this sets no state, so the verdict stays notJudged.
        v.headline = u ("Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.");
    }
    else if (level > 60.0f)
    {
        // The calibrated SPL thresholds are: above 60 fails, above 50 warns, and 50 or below is
        // ok. A reading of 55.0 dB, for example, warns.
        v.state = Verdict::fail;
        v.headline = u ("배경 소음 ") + fixed (level, 1) + u (" dB SPL — 이 상태로는 측정값을 믿을 수 없습니다.");
        v.lines.add (u ("엔진·공조를 껐는지, 문이 모두 닫혔는지 확인하세요."));
        v.lines.add (u ("주변이 시끄러우면 조용한 곳으로 차를 옮기세요."));
    }
    else if (level > 50.0f)
    {
        v.state = Verdict::warning;
        v.headline =
            u ("배경 소음 ") + fixed (level, 1) + u (" dB SPL — 측정은 되지만 저역과 왜율 값이 흔들릴 수 있습니다.");
        v.lines.add (u ("가능하면 더 조용한 곳에서 다시 하세요."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = u ("배경 소음 ") + fixed (level, 1) + u (" dB SPL — 측정하기 좋은 조건입니다.");
    }
}

void judgeRefLevel (const AutoFlowContext& c, Verdict& v)
{
    const float offset = c.micCalOffset;
    if (!c.micCalibrated)
    {
        v.state = Verdict::warning;
        v.headline = u ("마이크 보정이 없습니다 — 절대 SPL은 믿을 수 없습니다.");
        v.lines.add (u ("캘리브레이터가 있으면 Reference Level에서 'Calibrate'를 하세요."));
        v.lines.add (u ("없다면 이대로 진행해도 됩니다. 레벨 매칭·타임 얼라인·EQ는 상대값만으로 정확합니다."));
    }
    else if (offset < 60.0f || offset > 130.0f)
    {
        // An offset outside 60–130 dB warns even though a calibration exists. Only inside that
        // range does the headline report the output reference and whether a calibration curve is
        // loaded.
        v.state = Verdict::warning;
        v.headline = u ("마이크 보정값 ") + fixed (offset, 1) + u (" dB는 일반적인 측정 마이크의 범위를 벗어납니다.");
        v.lines.add (u ("보통 70~110 dB 사이입니다. 캘리브레이터 레벨(94 dB)과 입력 게인을 확인하고 다시 보정하세요."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = u ("출력 기준 ") + fixed (c.outputRefDBFS, 1) + u (" dBFS · 마이크 보정 ") + fixed (offset, 1) +
                     " dB" + (c.calCurveLoaded ? u (" · 보정 곡선 적용됨") : u (" · 보정 곡선 없음"));
    }
}

void judgeChannels (const AutoFlowContext& c, Verdict& v)
{
    if (c.selectedChannels < 1)
    {
        v.state = Verdict::fail;
        v.headline = u ("선택된 채널이 없습니다.");
        v.lines.add (u ("Channels 화면에서 이 차에 달린 유닛을 켜세요."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = juce::String (c.selectedChannels) + u ("개 채널이 선택되었습니다.");
    }
}

void judgeXover (const AutoFlowContext& c, Verdict& v)
{
    const int selected = c.selectedChannels;
    // Only active channels count: a band left on a switched-off channel must not hide a
    // tweeter without its high-pass.
    const int withBand = (int) c.crossovers.size ();
    if (selected < 1)
    {
        v.state = Verdict::fail;
        v.headline = u ("채널을 먼저 선택하세요.");
    }
    else if (withBand < selected)
    {
        // The number of channels with a band is compared with the number selected. With 6 selected
        // and 4 bands, the warning names 2 channels; as many bands as channels, or more, is ok.
        v.state = Verdict::warning;
        v.headline = juce::String (selected - withBand) + u ("개 채널에 크로스오버가 설정되지 않았습니다.");
        v.lines.add (u ("서브우퍼처럼 LPF만 쓰는 채널은 이대로도 됩니다."));
        v.lines.add (u ("트위터에 HPF가 없다면 반드시 지금 거세요 — 유닛이 상합니다."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = juce::String (withBand) + u ("개 채널에 크로스오버가 설정되었습니다.");
        v.lines.add (u ("같은 값을 DSP에도 넣었는지 확인하세요."));
    }
}

void judgePolarity (const AutoFlowContext& c, Verdict& v)
{
    const auto& channels = c.session.channels;
    if (channels.empty ())
    {
        v.state = Verdict::fail;
        v.headline = u ("측정된 채널이 없습니다. Time Alignment에서 채널별로 스윕을 재생하세요.");
        return;
    }
    // Each channel falls into one of three groups. A certain positive reading is skipped, a
    // certain non-positive reading counts as inverted, and any uncertain reading counts as
    // undecided whatever its polarity flag says.
    int inverted = 0, undecided = 0;
    for (const auto& ch : channels)
    {
        const auto name = channelDisplayName (ch.id, ch.name);
        if (ch.polarityCertain && ch.polarityPositive)
            continue;
        if (ch.polarityCertain)
        {
            v.lines.add (name + u (" : 역상 → DSP에서 이 채널의 극성을 반전(Invert)하세요"));
            ++inverted;
        }
        else
        {
            v.lines.add (name + u (" : 판정 불가 (SNR ") + fixed (ch.snrDb, 1) + u (" dB) — 출력을 올리고 다시 측정"));
            ++undecided;
        }
    }
    // Any inverted or undecided channel fails the step; each has already added its own line.
    if (inverted > 0 || undecided > 0)
    {
        v.state = Verdict::fail;
        v.headline = u ("역상 ") + juce::String (inverted) + u ("개, 판정 불가 ") + juce::String (undecided) +
                     u ("개 — 고친 뒤 다시 측정하세요.");
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = juce::String ((int) channels.size ()) + u ("개 채널 모두 정상 극성입니다.");
    }
}

void judgeTimeAlign (const AutoFlowContext& c, Verdict& v)
{
    const auto& channels = c.session.channels;
    if (channels.size () < 2)
    {
        v.state = Verdict::fail;
        v.headline = u ("최소 두 개 채널을 측정해야 지연을 계산할 수 있습니다.");
        return;
    }
    // The reference is the channel with the largest measured delay, the first one on a tie. Every
    // other channel is told to add the difference, so all suggested delays are zero or positive.
    size_t ref = 0;
    float lowestSnr = 1e9f;
    for (size_t i = 0; i < channels.size (); ++i)
    {
        if (channels[i].delayMs > channels[ref].delayMs)
            ref = i;
        lowestSnr = std::min (lowestSnr, channels[i].snrDb);
    }
    v.lines.add (u ("기준(가장 먼 유닛): ") + channelDisplayName (channels[ref].id, channels[ref].name) +
                 u ("  —  지연 0 ms 유지"));
    float spread = 0.0f;
    for (size_t i = 0; i < channels.size (); ++i)
    {
        if (i == ref)
            continue;
        const float d = channels[ref].delayMs - channels[i].delayMs;
        // Converts milliseconds to centimetres at 343 m/s, so 1 ms gives 34.3 cm.
        const float cm = d * 343.0f * 0.1f;
        v.lines.add (channelDisplayName (channels[i].id, channels[i].name) + u (" : DSP 지연 ") + fixed (d, 2) +
                     u (" ms 입력   (거리차 ") + fixed (cm, 1) + " cm)");
        spread = std::max (spread, d);
    }
    // Low SNR is tested before the spread, so one channel under 10 dB fails the step however well
    // the rest line up. Its advice is inserted at the top of the lines.
    if (lowestSnr < 10.0f)
    {
        v.state = Verdict::fail;
        v.headline =
            u ("SNR이 ") + fixed (lowestSnr, 1) + u (" dB까지 떨어진 채널이 있습니다 — 이 값은 믿을 수 없습니다.");
        v.lines.insert (0, u ("출력을 올리거나 주변 소음을 줄이고 다시 측정하세요."));
    }
    else if (spread < 0.05f)
    {
        // spread is the largest delay any channel must add; under 0.05 ms the channels already
        // arrive together.
        v.state = Verdict::ok;
        v.headline = u ("모든 채널의 도달 시간이 0.05 ms 안으로 맞았습니다. 정렬 완료입니다.");
    }
    else
    {
        v.state = Verdict::warning;
        v.headline = u ("아래 값을 DSP에 넣고, 넣은 뒤 다시 한 번 측정해 확인하세요.");
    }
}

void judgeLevelMatch (const AutoFlowContext& c, Verdict& v)
{
    // Levels come from what the level-match page saved per channel, in its order; a level that
    // is no number is no measurement.
    std::vector<AutoFlowContext::LevelRow> rows;
    for (const auto& r : c.levelRows)
        if (std::isfinite (r.levelDb))
            rows.push_back (r);
    if (rows.size () < 2)
    {
        v.state = Verdict::warning;
        v.headline = u ("자동 계산할 스윕 데이터가 아직 없습니다.");
        v.lines.add (u ("Channel Level Match 화면의 미터를 보며 직접 맞춰도 됩니다."));
        v.lines.add (u ("Channel Level Match 화면에서 채널마다 재생하고 'Save'를 누르면 여기서 넣을 값을 계산합니다."));
        return;
    }
    // The quietest channel sets the reference, so every gain is zero or negative and the
    // corrections only lower levels.
    float lo = rows.front ().levelDb, hi = rows.front ().levelDb;
    for (const auto& r : rows)
    {
        lo = std::min (lo, r.levelDb);
        hi = std::max (hi, r.levelDb);
    }
    for (const auto& r : rows)
    {
        // Example: levels of 80.0 and 83.0 dB give 0.0 for the first, shown as the reference
        // because it is within 0.3 dB, and -3.0 dB for the second. Their spread of 3.0 is ok.
        const float g = lo - r.levelDb;
        v.lines.add (channelDisplayName (r.id, r.name) + " : " +
                     (std::abs (g) < 0.3f ? u ("그대로 (기준)") : u ("DSP 게인 ") + fixed (g, 1) + " dB"));
    }
    const float spread = hi - lo;
    if (spread > 10.0f)
    {
        v.state = Verdict::warning;
        v.headline = u ("채널 간 차이가 ") + fixed (spread, 1) +
                     u (" dB입니다 — 10 dB가 넘으면 DSP 게인만으로 맞추기보다 앰프 게인이나 유닛 배치를 먼저 "
                        "확인하세요.");
    }
    else
    {
        v.state = Verdict::ok;
        v.headline =
            u ("채널 간 차이 ") + fixed (spread, 1) + u (" dB. 아래 값을 DSP에 넣으면 맞습니다 (내리는 방향입니다).");
    }
}

void judgeLeftRight (const AutoFlowContext& c, Verdict& v)
{
    // The left/right page's own cards, measured after the level match's corrections: the
    // level-match rows would repeat the correction that step already gave.
    std::vector<float> left, right;
    for (const auto& r : c.lrCards)
    {
        if (!std::isfinite (r.levelDb))
            continue;
        // An id can match neither side, such as a centre unit or the middle subwoofer, and is then
        // left out of both means.
        if (isLeftSideChannel (r.id))
            left.push_back (r.levelDb);
        if (isRightSideChannel (r.id))
            right.push_back (r.levelDb);
    }
    if (left.empty () || right.empty ())
    {
        // A warning, not "not judged": the flow driver moves on from an unjudged step without a
        // window, and the installer would never learn how to fill this step.
        v.state = Verdict::warning;
        v.headline = u ("좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.");
        v.lines.add (u ("L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."));
        return;
    }
    // A positive d means the left group is louder. Example: a left mean of 85.0 and a right mean
    // of 81.0 give 4.0, over the 3 dB limit, so the left group is told to come down 4.0 dB.
    const float d = meanOf (left) - meanOf (right);
    if (std::abs (d) > 3.0f)
    {
        v.state = Verdict::warning;
        v.headline = u ("좌/우 평균 레벨 차이가 ") + fixed (std::abs (d), 1) + u (" dB입니다.");
        if (d > 0.0f)
            v.lines.add (u ("왼쪽이 더 큽니다 — DSP에서 왼쪽 그룹을 ") + fixed (d, 1) + u (" dB 내리세요."));
        else
            v.lines.add (u ("오른쪽이 더 큽니다 — DSP에서 오른쪽 그룹을 ") + fixed (-d, 1) + u (" dB 내리세요."));
        v.lines.add (u ("레벨을 맞춰도 남는 차이는 유닛 위치와 반사 때문입니다. 좁은 딥은 EQ로 메우지 마세요."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = u ("좌/우 평균 레벨 차이 ") + fixed (std::abs (d), 1) + u (" dB — 3 dB 안쪽입니다.");
    }
}

juce::String correctionText (const AutoFlow::ChannelAdvice& a)
{
    if (!a.hasCorrection)
        return {};
    const float f = a.correctionHz, gain = a.correctionDb;
    // From 1000 Hz up the frequency shows in kHz with two places, so 2500 becomes "2.50 kHz".
    // Below that the Hz are cut to an integer, so 125.7 becomes "125 Hz". Only positive gains get
    // an explicit plus sign.
    return (f >= 1000.0f ? fixed (f / 1000.0f, 2) + " kHz" : juce::String ((int) f) + " Hz") + " " +
           (gain > 0.0f ? "+" : "") + fixed (gain, 1) + " dB";
}

void judgeChannelTarget (const AutoFlowContext& c, Verdict& v)
{
    std::vector<AutoFlow::ChannelAdvice> rows;
    int tooQuiet = 0;
    for (const auto& ch : c.session.channels)
    {
        // Channels without a magnitude response cannot be scored and are skipped without being
        // counted.
        if (ch.magDb.empty ())
            continue;
        // An SNR above 0 but under 12 dB counts as too quiet. An SNR of 0 or below is not filtered
        // here and goes on to scoring.
        if (ch.snrDb > 0.0f && ch.snrDb < 12.0f)
        {
            ++tooQuiet;
            continue;
        }
        ChannelTarget::Band band;
        // The band comes from the channel's crossover entry if it has one, else from detection on
        // the measured response, else from the default for the channel id.
        const auto it = c.crossovers.find (ch.id);
        if (it != c.crossovers.end ())
            band = it->second;
        else if (!detectBandFromResponse (ch.magDb, ch.sampleRate, band))
            band = defaultBandForChannel (ch.id);

        std::vector<float> freqs, db;
        buildChannelTarget (c.targetFreqs, c.targetDb, band, TargetPreference{}, ch.sampleRate, freqs, db);
        const auto score = scoreAgainstTarget (ch.magDb, ch.sampleRate, freqs, db, band);
        // An invalid score drops the channel silently; unlike quiet channels, it is not counted.
        if (!score.valid)
            continue;
        AutoFlow::ChannelAdvice advice{channelDisplayName (ch.id, ch.name), score.score};
        // Only the first correction the score lists is kept as advice.
        if (!score.corrections.empty ())
        {
            advice.hasCorrection = true;
            advice.correctionHz = score.corrections.front ().freqHz;
            advice.correctionDb = score.corrections.front ().gainDb;
        }
        rows.push_back (std::move (advice));
    }
    v = AutoFlow::channelTargetVerdict (std::move (rows), tooQuiet);
}

void judgeUnitCheck (const AutoFlowContext& c, Verdict& v)
{
    const auto& s = c.session;
    if (!s.hasDistortion)
    {
        v.state = Verdict::fail;
        v.headline = u ("왜율 측정 결과가 없습니다. Distortion Sweep에서 채널별로 측정하세요.");
        return;
    }
    v.lines.add (u ("측정 채널: ") + s.channelName);
    v.lines.add (u ("최대 THD ") + fixed (s.worstThdPct, 2) + "% @ " + general (s.worstThdHz) + " Hz");
    v.lines.add ("Rub & Buzz " + fixed (s.worstRubPct, 2) + "% @ " + general (s.worstRubHz) + " Hz");
    // The noise-floor test comes first. A worst THD under twice the floor, for example 0.8%
    // against a floor of 0.5%, warns and skips the rub and THD limits.
    if (s.worstThdPct < 2.0f * s.noiseFloorPct)
    {
        v.state = Verdict::warning;
        v.headline = u ("왜율이 측정 한계(") + fixed (s.noiseFloorPct, 2) +
                     u ("%)에 가깝습니다 — 이 값으로는 판단할 수 없습니다.");
        v.lines.add (u ("출력을 올리거나 마이크를 유닛에 더 가까이 두고 다시 측정하세요."));
    }
    else if (s.worstRubPct > 3.0f)
    {
        // Rub and buzz above 3% fails; otherwise THD above 10% warns, and anything else is ok.
        v.state = Verdict::fail;
        v.headline = "Rub & Buzz" + u ("가 ") + fixed (s.worstRubPct, 2) +
                     u ("%입니다 — 유닛이나 트림에서 물리적인 잡음이 납니다.");
        v.lines.add (u ("해당 주파수를 재생하며 도어 트림·그릴·배선을 손으로 눌러 확인하세요."));
        v.lines.add (u ("유닛 자체 문제라면 크로스오버를 올려도 사라지지 않습니다."));
    }
    else if (s.worstThdPct > 10.0f)
    {
        v.state = Verdict::warning;
        v.headline = u ("최대 THD ") + fixed (s.worstThdPct, 2) + u ("% — 유닛이 무리하고 있습니다.");
        v.lines.add (
            u ("크로스오버 단계로 돌아가 이 채널의 크로스오버를 올리거나 슬로프를 가파르게 하고 다시 측정하세요."));
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = u ("왜율 정상 — 다음 채널로 넘어가세요.");
    }
}
} // namespace

juce::uint32 AutoFlow::stateColour (int state)
{
    // Takes an int so any stored value can be passed; values outside the four states fall to the
    // default grey.
    switch (state)
    {
    case Verdict::ok:
        return 0xff34d399;
    case Verdict::warning:
        return 0xfffbbf24;
    case Verdict::fail:
        return 0xfff87171;
    default:
        return 0xff6e6e76;
    }
}

bool AutoFlow::primaryMovesOn (const Step& step, const Verdict& verdict)
{
    // An unjudged step never moves on. A fail moves on only when the step is not required, so a
    // failed optional step advances and a failed required one does not.
    if (verdict.state == Verdict::notJudged)
        return false;
    return !(verdict.state == Verdict::fail && step.required);
}

AutoFlow::Verdict AutoFlow::channelTargetVerdict (std::vector<ChannelAdvice> rows, int tooQuiet)
{
    Verdict v;
    // With nothing scored, the headline tells whether quiet channels were the reason.
    if (rows.empty ())
    {
        v.state = Verdict::warning;
        v.headline = tooQuiet > 0 ? u ("측정이 너무 조용해서 채점할 수 없습니다 — 출력을 올리고 다시 재세요.")
                                  : u ("채점할 측정 데이터가 없습니다 — 타임 얼라인먼트에서 채널을 먼저 재세요.");
        return v;
    }
    if (tooQuiet > 0)
        v.lines.add (juce::String (tooQuiet) +
                     u ("개 채널은 소음 대비 신호가 작아 채점에서 뺐습니다 — 출력을 올려 다시 재세요."));
    // The ascending stable sort lists the lowest score first, and equal scores keep the order they
    // were given in.
    std::stable_sort (rows.begin (), rows.end (),
                      [] (const ChannelAdvice& a, const ChannelAdvice& b) { return a.score < b.score; });
    const float lowest = rows.front ().score;
    float sum = 0.0f;
    for (const auto& r : rows)
        sum += r.score;
    const float mean = sum / (float) rows.size ();
    for (const auto& r : rows)
    {
        const auto text = correctionText (r);
        v.lines.add (r.name + " : " + rounded (r.score) + u ("점") +
                     (text.isEmpty () ? u ("  (손댈 곳 없음)") : u ("  → 먼저 ") + text));
    }
    // The lowest channel decides the state: under 65 fails, under 80 warns, otherwise ok. Example:
    // scores of 70 and 90 give a lowest of 70 and a mean of 80, which is a warning.
    if (lowest < 65.0f)
    {
        v.state = Verdict::fail;
        v.headline =
            u ("가장 낮은 채널이 ") + rounded (lowest) + u ("점입니다. 위 값을 DSP에 넣고 다시 측정해 주세요.");
    }
    else if (lowest < 80.0f)
    {
        v.state = Verdict::warning;
        v.headline = u ("평균 ") + rounded (mean) + u ("점, 가장 낮은 채널 ") + rounded (lowest) +
                     u ("점. 아래 값을 넣으면 더 좋아집니다.");
    }
    else
    {
        v.state = Verdict::ok;
        v.headline = u ("평균 ") + rounded (mean) + u ("점. 유닛별 음색은 맞았습니다.");
    }
    return v;
}

AutoFlow::Verdict evaluateStep (const AutoFlow::Step& step, const AutoFlowContext& context)
{
    Verdict v;
    // checkType 0 and any unknown value reach the default, which leaves the verdict notJudged with
    // no headline.
    switch (step.checkType)
    {
    case 1:
        judgeDevice (context, v);
        break;
    case 2:
        judgeNoise (context, v);
        break;
    case 3:
        judgeRefLevel (context, v);
        break;
    case 4:
        judgeChannels (context, v);
        break;
    case 5:
        judgeXover (context, v);
        break;
    case 6:
        judgePolarity (context, v);
        break;
    case 7:
        judgeTimeAlign (context, v);
        break;
    case 8:
        judgeLevelMatch (context, v);
        break;
    case 9:
        judgeLeftRight (context, v);
        break;
    case 10:
        judgeChannelTarget (context, v);
        break;
    case 11:
        judgeUnitCheck (context, v);
        break;
    default:
        break;
    }
    return v;
}

juce::String channelDisplayName (const juce::String& id, const juce::String& fallbackName)
{
    static const char* const names[][2] = {
        {"fl_tw", "프론트 좌측 트위터"},
        {"fl_mr", "프론트 좌측 미드레인지"},
        {"fl_mw", "프론트 좌측 미드우퍼"},
        {"fl_wf", "프론트 좌측 우퍼"},
        {"fr_tw", "프론트 우측 트위터"},
        {"fr_mr", "프론트 우측 미드레인지"},
        {"fr_mw", "프론트 우측 미드우퍼"},
        {"fr_wf", "프론트 우측 우퍼"},
        {"rl_tw", "리어 좌측 트위터"},
        {"rl_mr", "리어 좌측 미드레인지"},
        {"rl_wf", "리어 좌측 우퍼"},
        {"rr_tw", "리어 우측 트위터"},
        {"rr_mr", "리어 우측 미드레인지"},
        {"rr_wf", "리어 우측 우퍼"},
        {"sub_l", "서브우퍼 좌"},
        {"sub_c", "서브우퍼 중앙"},
        {"sub_r", "서브우퍼 우"},
        {"ce_tw", "센터 트위터"},
        {"ce_wf", "센터 우퍼"},
    };
    // The match is exact and case-sensitive. An id missing from the table falls back to the given
    // name, and to the id itself when that name is empty.
    for (const auto& row : names)
        if (id == row[0])
            return u (row[1]);
    return fallbackName.isNotEmpty () ? fallbackName : id;
}

bool isLeftSideChannel (const juce::String& id)
{
    // Prefixes decide the side: ids starting with "fl" or "rl", plus "sub_l", are left. The centre
    // ids and "sub_c" match neither this test nor the right-side one.
    return id.startsWith ("fl") || id.startsWith ("rl") || id == "sub_l";
}

bool isRightSideChannel (const juce::String& id)
{
    return id.startsWith ("fr") || id.startsWith ("rr") || id == "sub_r";
}

float meanOf (const std::vector<float>& values)
{
    // Accumulates in double to limit rounding error over many values.
    double sum = 0.0;
    for (float x : values)
        sum += x;
    return (float) (sum / (double) values.size ());
}

bool bandLevelDb (const SweepChannelResult& channel, float& levelDb)
{
    const int n = (int) channel.magDb.size ();
    // Fewer than 8 bins, or no sample rate, gives no level.
    if (n < 8 || channel.sampleRate <= 0.0)
        return false;
    // Bins are taken as evenly spaced from 0 Hz to half the sample rate. Example: 1025 bins at
    // 48000 Hz are 23.4375 Hz apart, so 200 Hz maps to bin 8 and 4000 Hz to bin 170.
    const double width = channel.sampleRate * 0.5 / std::max (n - 1, 1);
    // Bin indices are clamped to 1..n-1, so bin 0 is never used.
    const auto binOf = [&] (double hz) { return juce::jlimit (1, n - 1, (int) (hz / width)); };
    const int lo = binOf (200.0), hi = binOf (4000.0);
    if (hi <= lo)
        return false;
    // Each dB value is turned into power, averaged over the inclusive bin range and turned back
    // into dB. The tiny addend keeps the logarithm finite when every bin is silent.
    double sum = 0.0;
    for (int i = lo; i <= hi; ++i)
        sum += std::pow (10.0, 0.1 * channel.magDb[(size_t) i]);
    levelDb = (float) (10.0 * std::log10 (sum / (hi - lo + 1) + 1e-30));
    return true;
}
