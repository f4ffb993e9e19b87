/*
 * Turns one recorded sweep into a DistortionResult and formats it for the page. deconvolveSweep
 * fills the workspace's impulse, and only a valid impulse goes on to analyzeHarmonics. The text
 * helpers read the result's worst values, per-point THD and Rub & Buzz arrays, band edges and
 * noise floor. For each of eight fixed frequencies, the table picks the nearest analysis point.
 */
#include "measure/DistortionSweep.h"

#include <cmath>

DistortionSweepOutcome analyseDistortionRecording (const std::vector<float>& recording, const LogSweep& sweep)
{
    // A fresh workspace per call, so every call sets up its deconvolution memory anew.
    SweepAnalysisWorkspace workspace;
    return analyseDistortionRecording (recording, sweep, workspace);
}

DistortionSweepOutcome analyseDistortionRecording (const std::vector<float>& recording, const LogSweep& sweep,
                                                   SweepAnalysisWorkspace& workspace)
{
    DistortionSweepOutcome outcome;
    deconvolveSweep (recording, sweep, workspace.fft, workspace.impulse);
    // An invalid impulse leaves recorded false and a default result.
    if (!workspace.impulse.valid)
        return outcome;
    outcome.recorded = true;
    outcome.result = analyzeHarmonics (workspace.impulse, sweep);
    return outcome;
}

const std::vector<float>& distortionTableFrequencies ()
{
    // A function-local static, built on first use and shared by every call.
    static const std::vector<float> v{31.5f, 63.0f, 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f};
    return v;
}

juce::String distortionHeadline (const DistortionResult& r)
{
    auto text = juce::String::fromUTF8 ("최대 THD (사용 대역) ") + juce::String (r.worstThdPct, 2) + "% @ " +
                juce::String ((int) r.worstThdHz) + " Hz";
    // The Rub & Buzz part is added only when some Rub & Buzz was measured.
    if (r.worstRubPct > 0.0f)
        text << "      Rub&Buzz " << juce::String (r.worstRubPct, 2) << "% @ " << juce::String ((int) r.worstRubHz)
             << " Hz";
    return text;
}

namespace
{
juce::String cell (const juce::String& s)
{
    // Right-aligns each value in an 8-character column, so the monospaced rows line up.
    return s.paddedLeft (' ', 8);
}

juce::String frequencyHead (float hz)
{
    // Below 1 kHz the value is cut to an integer, so 31.5 heads its column as "31"; 2500 gives
    // "2.5k".
    if (hz < 1000.0f)
        return juce::String ((int) hz);
    const double k = hz / 1000.0;
    // Shortest form: "1k", "2.5k".
    return (k == std::floor (k) ? juce::String ((long long) k) : juce::String (k)) + "k";
}

// Index of the analysis point nearest to hz when it lies close enough and inside the usable band, else -1.
int tablePoint (const DistortionResult& r, float hz)
{
    // A linear search for the closest point; on equal distances the earlier point wins.
    int best = -1;
    for (size_t i = 0; i < r.freqs.size (); ++i)
        if (best < 0 || std::abs (r.freqs[i] - hz) < std::abs (r.freqs[(size_t) best] - hz))
            best = (int) i;
    // Close enough means within 25 %: for 1000 Hz the nearest point must lie between 750 and 1250
    // Hz.
    if (best < 0 || !(std::abs (r.freqs[(size_t) best] - hz) < 0.25f * hz))
        return -1;
    // A bandStartHz of 0 or below turns off the usable-band check.
    if (r.bandStartHz > 0.0f && hz < r.bandStartHz)
        return -1;
    return best;
}

juce::String valueCell (const std::vector<float>& values, int i)
{
    // A -1 index or one past the array both print "-".
    if (i < 0 || (size_t) i >= values.size ())
        return cell ("-");
    return cell (juce::String (values[(size_t) i], 2));
}
} // namespace

juce::String distortionTable (const DistortionResult& r)
{
    // Each row label is 7 characters wide, so the columns of all three rows start at the same
    // place.
    juce::String head ("Hz     "), thd ("THD%   "), rub ("Rub%   ");
    for (float hz : distortionTableFrequencies ())
    {
        const int i = tablePoint (r, hz);
        head << cell (frequencyHead (hz));
        thd << valueCell (r.thdPct, i);
        rub << valueCell (r.rubBuzzPct, i);
    }
    return head + "\n" + thd + "\n" + rub;
}

juce::String distortionGuidance (const DistortionResult& r)
{
    if (!r.valid)
        return juce::String::fromUTF8 (
            "왜율을 계산할 수 없습니다 — 마이크에 들어온 신호가 주변 소음보다 충분히 크지 않습니다. 재생 레벨을 "
            "올리거나, 스윕 길이를 늘리거나, 마이크를 스피커에 더 가까이 두고 다시 측정하세요.");

    auto text = juce::String::fromUTF8 ("대표값 기준 대역 ") + juce::String ((int) r.bandStartHz) +
                juce::String::fromUTF8 (" Hz 이상 (유닛이 제 출력을 내는 구간)") + "\n" +
                juce::String::fromUTF8 ("표시 구간 ") + juce::String ((int) r.firstHz) + " ~ " +
                juce::String ((int) r.lastHz) + " Hz" +
                juce::String::fromUTF8 ("   (기본파가 주변 소음보다 12 dB 이상 높은 구간만 표시합니다 — 스피커가 "
                                        "내지 못하는 대역에서는 왜율 비율 자체가 의미를 잃습니다)") +
                "\n" + juce::String::fromUTF8 ("측정 노이즈 플로어 ") + juce::String (r.noiseFloorPct, 3) +
                juce::String::fromUTF8 ("% — 이보다 낮은 값은 측정 한계입니다.");
    // Warns when the worst Rub & Buzz exceeds 1 % and half the worst THD: 1.2 % against 2.0 % THD
    // warns, 1.2 % against 3.0 % does not.
    if (r.worstRubPct > 1.0f && r.worstRubPct > 0.5f * r.worstThdPct)
        text << juce::String::fromUTF8 (
            "   ※ 고차 왜율이 높습니다 — 트림 떨림·그릴 접촉·보이스코일 마찰을 의심하세요.");
    return text;
}
