/*
 * Pins the guided-step table returned by autoSteps() field by field against a local copy, in
 * order, and checks selected description lines verbatim. It also checks that stepIndexForId
 * matches ids exactly. Each expected Row carries the step's id, title, panel, required flag, check
 * type, figure, figure flag, back target and the number of newline-separated description lines.
 * The totals of 10 required steps and 11 steps with a nonzero checkType cross-check the table as a
 * whole.
 */
#include "guide/AutoSteps.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// Mirrors the step fields; descriptionLines is a count of '\n'-separated lines, not the text
// itself.
struct Row
{
    const char* id;
    const char* title;
    const char* panel;
    bool required;
    int checkType, figure;
    bool showFigure;
    const char* back;
    int descriptionLines;
};

// Entry i is compared with autoSteps()[i], so order matters. Only "unitcheck" has a back target
// ("xover"), and "prep", "mic_near" and "mic_seat" have an empty panel.
const Row expected[] = {
    {"prep", "시작 전 — DSP를 백지 상태로", "", true, 0, 0, false, nullptr, 10},
    {"device", "마이크와 인터페이스 선택", "device", true, 1, 0, true, nullptr, 8},
    {"reflevel", "기준 레벨 정하기", "reflevel", true, 3, 3, true, nullptr, 7},
    {"noise", "차 안 소음 확인", "soundmeter", false, 2, 3, false, nullptr, 7},
    {"channels", "시스템 구성 선택", "channels", true, 4, 2, false, nullptr, 5},
    {"xover", "크로스오버 먼저 걸기", "xover", true, 5, 5, true, nullptr, 11},
    {"mic_near", "마이크를 유닛 앞으로", "", false, 0, 7, true, nullptr, 6},
    {"polarity", "채널별 극성 확인", "sweep", true, 6, 6, false, nullptr, 7},
    {"unitcheck", "유닛별 소리 확인", "distortion", true, 11, 5, false, "xover", 9},
    {"mic_seat", "마이크를 청취 위치로", "", false, 0, 2, true, nullptr, 7},
    {"levelmatch", "채널별 레벨 측정과 매칭", "levelmatch", true, 8, 3, false, nullptr, 5},
    {"chtarget", "채널별 목표 맞추기", "channel_target", false, 10, 4, true, nullptr, 18},
    {"timealign", "타임 얼라인먼트", "sweep", true, 7, 6, true, nullptr, 9},
    {"xoversum", "크로스오버 합 확인", "xoveralign", false, 0, 5, true, nullptr, 8},
    {"leftright", "좌/우 비교", "rta", false, 9, 4, true, nullptr, 11},
    {"eq", "EQ 보정", "eq_recommend", true, 0, 4, false, nullptr, 9},
    {"listen", "핑크노이즈로 청감 확인", "liveeq", false, 0, 4, false, nullptr, 7},
    {"verify", "최종 검증과 리포트", "session", false, 0, 1, false, nullptr, 7},
};

juce::StringArray descriptionLines (int index)
{
    // Splits on '\n' only with no quote characters; blank lines between consecutive line feeds
    // count as empty entries, as prep[1] below shows.
    return juce::StringArray::fromTokens (utf8 (autoSteps ()[(size_t) index].description), "\n", "");
}
} // namespace

TEST (AutoSteps, TableHoldsTheEighteenStepsInOrder)
{
    const auto& steps = autoSteps ();
    ASSERT_EQ (steps.size (), std::size (expected));
    int requiredCount = 0, judged = 0;
    for (size_t i = 0; i < steps.size (); ++i)
    {
        const auto& s = steps[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (utf8 (s.id), utf8 (e.id));
        EXPECT_EQ (utf8 (s.title), utf8 (e.title));
        EXPECT_EQ (utf8 (s.panel), utf8 (e.panel));
        EXPECT_EQ (s.required, e.required);
        EXPECT_EQ (s.checkType, e.checkType);
        EXPECT_EQ (s.figure, e.figure);
        EXPECT_EQ (s.showFigure, e.showFigure);
        // Compares presence first and the text only when both are set, so utf8 is never given a
        // null pointer.
        EXPECT_EQ (s.back == nullptr, e.back == nullptr);
        if (s.back != nullptr && e.back != nullptr)
        {
            EXPECT_EQ (utf8 (s.back), utf8 (e.back));
        }
        EXPECT_EQ (descriptionLines ((int) i).size (), e.descriptionLines);
        requiredCount += s.required ? 1 : 0;
        // A step counts as judged when checkType is nonzero; type 0 steps get an empty verdict, as
        // AutoVerdictsTest shows.
        judged += s.checkType != 0 ? 1 : 0;
    }
    EXPECT_EQ (requiredCount, 10);
    EXPECT_EQ (judged, 11);
}

TEST (AutoSteps, DescriptionsKeepTheirLinesAndMarks)
{
    const auto prep = descriptionLines (0);
    // The second line of the prep description is blank, which the line counts in the table depend
    // on.
    EXPECT_EQ (prep[1], juce::String ());
    EXPECT_EQ (prep[7], utf8 ("· 크로스오버는 남겨두세요 — 특히 트위터 HPF는 반드시 걸린 상태여야 합니다"));
    EXPECT_EQ (prep[0],
               utf8 ("측정은 DSP가 아무것도 하지 않는 상태에서 시작해야 합니다. 이전 세팅이 남아 있으면 측정값이 "
                     "'스피커 + 이전 세팅'의 합이 되어, 뒤의 모든 단계가 어긋납니다."));
    EXPECT_EQ (descriptionLines (5)[10], utf8 ("★ DSP에도 똑같은 값을 넣으세요. 이 화면의 설정은 미리듣기이고, 차에서 "
                                               "실제로 필터를 거는 것은 DSP입니다."));
    EXPECT_EQ (descriptionLines (12)[8],
               utf8 ("※ EQ보다 반드시 먼저입니다. 시간이 어긋난 상태의 응답에는 없는 딥이 생기고, 그걸 EQ로 메우면 "
                     "정렬을 맞춘 뒤 전부 다시 해야 합니다."));
    EXPECT_EQ (descriptionLines (13)[3],
               utf8 ("· 서브우퍼 ↔ 미드우퍼 쌍을 반드시 확인하세요. 차에서 가장 자주 구멍이 나는 지점이고, 서브는 "
                     "보통 트렁크에 있어 프론트와 거리가 크게 다릅니다"));
    EXPECT_EQ (descriptionLines (14)[3],
               utf8 ("1) DSP에서 오른쪽 채널을 전부 뮤트하고, 왼쪽(트위터+미드+미드우퍼)만 핑크노이즈로 재생 → "
                     "RTA에서 곡선을 저장"));
    EXPECT_EQ (
        descriptionLines (17)[6],
        utf8 (
            "작업 전에 저장해 둔 세션이 있다면 나란히 놓고 비교할 수 있습니다. 그 차이가 오늘 한 작업의 결과입니다."));
    // No stray carriage returns or trailing line feeds.
    for (const auto& s : autoSteps ())
    {
        const auto d = utf8 (s.description);
        // A '\r' would stay attached to the end of each split line and make the verbatim line
        // checks above fail.
        EXPECT_FALSE (d.containsChar ('\r'));
        EXPECT_FALSE (d.endsWithChar ('\n'));
    }
}

TEST (AutoSteps, LooksStepsUpByExactId)
{
    EXPECT_EQ (stepIndexForId ("xover"), 5);
    EXPECT_EQ (stepIndexForId ("verify"), 17);
    EXPECT_EQ (stepIndexForId ("prep"), 0);
    // An empty id matches nothing rather than the first step.
    EXPECT_EQ (stepIndexForId (""), -1);
    EXPECT_EQ (stepIndexForId ("XOVER"), -1);
    // "sweep" is a panel name used by two steps, not an id, so the lookup must not search panels.
    EXPECT_EQ (stepIndexForId ("sweep"), -1);
    // Resolves unitcheck's back target to the crossover step, the way a back link from step 8
    // reaches index 5.
    EXPECT_EQ (stepIndexForId (utf8 (autoSteps ()[8].back)), 5);
}
