/*
 * Tests how evaluateStep turns an AutoFlowContext into a verdict for each judged step. Each Case
 * names a step id, mutates a context that starts from openDevice(), and expects the exact state,
 * headline and detail lines. Further tests cover unjudged check types and the state colours, the
 * channel name and side helpers, bandLevelDb's band power mean, and channelTargetVerdict from
 * prepared advice. The last test runs the full channel-target path on synthetic sweep magnitudes.
 * Lines are compared joined with '\n', so both their order and their count are checked.
 */
#include "guide/AutoVerdicts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using State = AutoFlow::Verdict::State;

juce::String u (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// The defaults (no delay, 40 dB SNR, certain positive polarity) give a channel that passes the
// polarity and SNR checks. The id is also used as the name, so known ids print their table name
// and unknown ones such as "door" print as given.
SweepChannelResult channel (const char* id, float delayMs = 0.0f, float snrDb = 40.0f, bool certain = true,
                            bool positive = true)
{
    SweepChannelResult c;
    c.id = id;
    c.name = id;
    c.delayMs = delayMs;
    c.snrDb = snrDb;
    c.polarityCertain = certain;
    c.polarityPositive = positive;
    return c;
}

// Builds a level entry from an id and a level, passing the id twice; used for both levelRows and
// lrCards.
AutoFlowContext::LevelRow level (const char* id, float db)
{
    return {id, id, db};
}

// Non-finite readings are fed in to check that they are dropped as if nothing had been measured,
// never printed.
const float nan = std::numeric_limits<float>::quiet_NaN ();
const float inf = std::numeric_limits<float>::infinity ();

struct Case
{
    const char* step;
    std::function<void (AutoFlowContext&)> setUp;
    State state;
    const char* headline;
    std::vector<const char*> lines;
};

// The baseline every case starts from: device open, 2 inputs, 48 kHz. The device cases override
// one field each, and the headline prints the rate with one decimal (44100 as "44.1 kHz").
AutoFlowContext openDevice ()
{
    AutoFlowContext c;
    c.deviceOpen = true;
    c.inputChannels = 2;
    c.deviceName = "Simulated car";
    c.sampleRate = 48000.0;
    return c;
}

void distortion (AutoFlowContext& c, float thd, float rub, float floor)
{
    c.session.hasDistortion = true;
    c.session.channelName = u ("프론트 좌측 트위터");
    c.session.worstThdPct = thd;
    c.session.worstThdHz = 3150.0f;
    c.session.worstRubPct = rub;
    c.session.worstRubHz = 1234.5f;
    c.session.noiseFloorPct = floor;
}

const std::vector<Case>& cases ()
{
    // Built once on first use and shared by the table-driven test.
    static const std::vector<Case> all = {
        // device
        {"device",
         [] (AutoFlowContext& c) { c.deviceOpen = false; },
         State::fail,
         "오디오 장치가 열려 있지 않습니다.",
         {"Device 화면에서 드라이버와 장치를 선택하세요."}},
        {"device",
         [] (AutoFlowContext& c) { c.inputChannels = 0; },
         State::fail,
         "입력 채널이 없습니다 — 마이크를 받을 수 없습니다.",
         {"입력이 있는 장치를 고르고, 마이크가 꽂힌 채널을 활성화하세요."}},
        {"device",
         [] (AutoFlowContext& c) { c.sampleRate = 44100.0; },
         State::ok,
         "Simulated car  ·  44.1 kHz  ·  입력 2ch",
         {}},
        {"device", [] (AutoFlowContext&) {}, State::ok, "Simulated car  ·  48.0 kHz  ·  입력 2ch", {}},
        // noise: the calibration test comes before the dBFS reading of an uncalibrated meter
        {"noise",
         [] (AutoFlowContext& c) { c.micCalibrated = true; },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        {"noise",
         [] (AutoFlowContext& c) { c.noiseSplDb = 0.0f; },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        {"noise",
         [] (AutoFlowContext& c) { c.noiseSplDb = -42.3f; },
         State::warning,
         "마이크 보정이 없어 절대 SPL로는 판정할 수 없습니다 (읽은 값 -42.3 dB).",
         {"귀로 판단하세요. 대화 소리가 편하게 들리는 정도면 측정 가능합니다."}},
        {"noise",
         [] (AutoFlowContext& c) { c.noiseSplDb = 35.0f; },
         State::warning,
         "마이크 보정이 없어 절대 SPL로는 판정할 수 없습니다 (읽은 값 35.0 dB).",
         {"귀로 판단하세요. 대화 소리가 편하게 들리는 정도면 측정 가능합니다."}},
        {"noise",
         [] (AutoFlowContext& c)
         {
             // Calibrated yet negative is treated as no reading, like the zero reading in the
             // uncalibrated case above.
             c.micCalibrated = true;
             c.noiseSplDb = -3.0f;
         },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        {"noise",
         [] (AutoFlowContext& c)
         {
             // 60.1 fails while 60.0 only warns, so the fail range starts strictly above 60 dB
             // SPL.
             c.micCalibrated = true;
             c.noiseSplDb = 60.1f;
         },
         State::fail,
         "배경 소음 60.1 dB SPL — 이 상태로는 측정값을 믿을 수 없습니다.",
         {"엔진·공조를 껐는지, 문이 모두 닫혔는지 확인하세요.", "주변이 시끄러우면 조용한 곳으로 차를 옮기세요."}},
        {"noise",
         [] (AutoFlowContext& c)
         {
             c.micCalibrated = true;
             c.noiseSplDb = 60.0f;
         },
         State::warning,
         "배경 소음 60.0 dB SPL — 측정은 되지만 저역과 왜율 값이 흔들릴 수 있습니다.",
         {"가능하면 더 조용한 곳에서 다시 하세요."}},
        {"noise",
         [] (AutoFlowContext& c)
         {
             // 50 dB is ok; these cases place the ok/warning boundary somewhere above 50 and at or
             // below 60.
             c.micCalibrated = true;
             c.noiseSplDb = 50.0f;
         },
         State::ok,
         "배경 소음 50.0 dB SPL — 측정하기 좋은 조건입니다.",
         {}},
        // a reading that is no number is no measurement, calibrated or not
        {"noise",
         [] (AutoFlowContext& c)
         {
             c.micCalibrated = true;
             c.noiseSplDb = std::numeric_limits<float>::quiet_NaN ();
         },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        {"noise",
         [] (AutoFlowContext& c)
         {
             // NaN and both infinities come out notJudged. The uncalibrated -inf case below gets
             // notJudged too, while a finite uncalibrated reading warns, so the finite check is
             // applied before the calibration branch.
             c.micCalibrated = true;
             c.noiseSplDb = std::numeric_limits<float>::infinity ();
         },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        {"noise",
         [] (AutoFlowContext& c) { c.noiseSplDb = -std::numeric_limits<float>::infinity (); },
         State::notJudged,
         "Sound Meter에서 'Start'를 눌러 몇 초 재면 여기서 판정합니다.",
         {}},
        // reflevel
        {"reflevel",
         [] (AutoFlowContext&) {},
         State::warning,
         "마이크 보정이 없습니다 — 절대 SPL은 믿을 수 없습니다.",
         {"캘리브레이터가 있으면 Reference Level에서 'Calibrate'를 하세요.",
          "없다면 이대로 진행해도 됩니다. 레벨 매칭·타임 얼라인·EQ는 상대값만으로 정확합니다."}},
        {"reflevel",
         [] (AutoFlowContext& c)
         {
             c.micCalibrated = true;
             // 59.9 warns and 60.0 in the next case is accepted, so 60 dB is the lowest offset
             // taken as plausible.
             c.micCalOffset = 59.9f;
         },
         State::warning,
         "마이크 보정값 59.9 dB는 일반적인 측정 마이크의 범위를 벗어납니다.",
         {"보통 70~110 dB 사이입니다. 캘리브레이터 레벨(94 dB)과 입력 게인을 확인하고 다시 보정하세요."}},
        {"reflevel",
         [] (AutoFlowContext& c)
         {
             c.micCalibrated = true;
             c.micCalOffset = 60.0f;
             c.outputRefDBFS = -20.0f;
         },
         State::ok,
         "출력 기준 -20.0 dBFS · 마이크 보정 60.0 dB · 보정 곡선 없음",
         {}},
        {"reflevel",
         [] (AutoFlowContext& c)
         {
             // 130 dB is still ok, so any upper bound lies above it. Loading a calibration curve
             // only changes the last part of the headline.
             c.micCalibrated = true;
             c.micCalOffset = 130.0f;
             c.outputRefDBFS = -18.5f;
             c.calCurveLoaded = true;
         },
         State::ok,
         "출력 기준 -18.5 dBFS · 마이크 보정 130.0 dB · 보정 곡선 적용됨",
         {}},
        // channels
        {"channels",
         [] (AutoFlowContext&) {},
         State::fail,
         "선택된 채널이 없습니다.",
         {"Channels 화면에서 이 차에 달린 유닛을 켜세요."}},
        {"channels", [] (AutoFlowContext& c) { c.selectedChannels = 7; }, State::ok, "7개 채널이 선택되었습니다.", {}},
        // xover: only bands of active channels count
        {"xover", [] (AutoFlowContext& c) { c.crossoverChannels = 3; }, State::fail, "채널을 먼저 선택하세요.", {}},
        {"xover",
         [] (AutoFlowContext& c)
         {
             // Missing bands are counted as selected channels minus map entries: 3 - 1 = 2. The
             // crossoverChannels count is ignored; with no channels selected, the step fails
             // regardless of it.
             c.selectedChannels = 3;
             c.crossoverChannels = 5; // bands left on switched-off channels
             c.crossovers["fl_mw"] = ChannelTarget::Band{70.0f, 3000.0f};
         },
         State::warning,
         "2개 채널에 크로스오버가 설정되지 않았습니다.",
         {"서브우퍼처럼 LPF만 쓰는 채널은 이대로도 됩니다.",
          "트위터에 HPF가 없다면 반드시 지금 거세요 — 유닛이 상합니다."}},
        {"xover",
         [] (AutoFlowContext& c)
         {
             c.selectedChannels = 2;
             // A band open on one side (HPF only, or LPF only with 0 as the low edge) still counts
             // as set, so 2 of 2 channels are ok.
             c.crossovers["fl_tw"] = ChannelTarget::Band{2500.0f, 0.0f};
             c.crossovers["sub_c"] = ChannelTarget::Band{0.0f, 80.0f};
         },
         State::ok,
         "2개 채널에 크로스오버가 설정되었습니다.",
         {"같은 값을 DSP에도 넣었는지 확인하세요."}},
        // polarity
        {"polarity",
         [] (AutoFlowContext&) {},
         State::fail,
         "측정된 채널이 없습니다. Time Alignment에서 채널별로 스윕을 재생하세요.",
         {}},
        {"polarity",
         [] (AutoFlowContext& c) {
             c.session.channels = {channel ("fl_tw"), channel ("fr_tw")};
         },
         State::ok,
         "2개 채널 모두 정상 극성입니다.",
         {}},
        {"polarity",
         [] (AutoFlowContext& c) {
             // An uncertain channel makes the step fail on its own. Its SNR is printed with one
             // decimal (6.44 as 6.4), and the known id shows its table name.
             c.session.channels = {channel ("fl_tw"), channel ("fr_mw", 0, 6.44f, false)};
         },
         State::fail,
         "역상 0개, 판정 불가 1개 — 고친 뒤 다시 측정하세요.",
         {"프론트 우측 미드우퍼 : 판정 불가 (SNR 6.4 dB) — 출력을 올리고 다시 측정"}},
        {"polarity",
         [] (AutoFlowContext& c) {
             // A certain negative polarity counts as reversed and gets the invert advice. An
             // uncertain channel keeps its raw name when no table name exists.
             c.session.channels = {channel ("sub_c", 0, 30, true, false), channel ("door", 0, 3.0f, false)};
         },
         State::fail,
         "역상 1개, 판정 불가 1개 — 고친 뒤 다시 측정하세요.",
         {"서브우퍼 중앙 : 역상 → DSP에서 이 채널의 극성을 반전(Invert)하세요",
          "door : 판정 불가 (SNR 3.0 dB) — 출력을 올리고 다시 측정"}},
        // timealign
        {"timealign",
         [] (AutoFlowContext& c) { c.session.channels = {channel ("fl_tw", 3.0f)}; },
         State::fail,
         "최소 두 개 채널을 측정해야 지연을 계산할 수 있습니다.",
         {}},
        {"timealign",
         [] (AutoFlowContext& c) {
             // Equal delays are within the 0.05 ms tolerance. On a tie, the first channel becomes
             // the reference, and SNR 10.0 is still trusted.
             c.session.channels = {channel ("fl_tw", 2.0f, 10.0f), channel ("fr_tw", 2.0f)};
         },
         State::ok,
         "모든 채널의 도달 시간이 0.05 ms 안으로 맞았습니다. 정렬 완료입니다.",
         {"기준(가장 먼 유닛): 프론트 좌측 트위터  —  지연 0 ms 유지",
          "프론트 우측 트위터 : DSP 지연 0.00 ms 입력   (거리차 0.0 cm)"}},
        {"timealign",
         [] (AutoFlowContext& c) {
             // The reference is the largest delay (sub_l at 2.5 ms); each other channel gets the
             // reference minus its own delay. fl_tw: 2.5 - 1.5 = 1.00 ms, which prints as 34.3 cm
             // at 34.3 cm per ms. fr_tw: 0.60 ms, which prints as 20.6 cm.
             c.session.channels = {channel ("fl_tw", 1.5f), channel ("sub_l", 2.5f), channel ("fr_tw", 1.9f)};
         },
         State::warning,
         "아래 값을 DSP에 넣고, 넣은 뒤 다시 한 번 측정해 확인하세요.",
         {"기준(가장 먼 유닛): 서브우퍼 좌  —  지연 0 ms 유지",
          "프론트 좌측 트위터 : DSP 지연 1.00 ms 입력   (거리차 34.3 cm)",
          "프론트 우측 트위터 : DSP 지연 0.60 ms 입력   (거리차 20.6 cm)"}},
        {"timealign",
         [] (AutoFlowContext& c) {
             // SNR 9.9 turns the step into a fail with retry advice, but the delay lines are still
             // listed after the advice.
             c.session.channels = {channel ("fl_tw", 1.5f, 9.9f), channel ("fr_tw", 2.5f)};
         },
         State::fail,
         "SNR이 9.9 dB까지 떨어진 채널이 있습니다 — 이 값은 믿을 수 없습니다.",
         {"출력을 올리거나 주변 소음을 줄이고 다시 측정하세요.",
          "기준(가장 먼 유닛): 프론트 우측 트위터  —  지연 0 ms 유지",
          "프론트 좌측 트위터 : DSP 지연 1.00 ms 입력   (거리차 34.3 cm)"}},
        // levelmatch: from the level-match page's saved rows
        {"levelmatch",
         [] (AutoFlowContext& c) { c.levelRows = {level ("fl_tw", -20.0f)}; },
         State::warning,
         "자동 계산할 스윕 데이터가 아직 없습니다.",
         {"Channel Level Match 화면의 미터를 보며 직접 맞춰도 됩니다.",
          "Channel Level Match 화면에서 채널마다 재생하고 'Save'를 누르면 여기서 넣을 값을 계산합니다."}},
        {"levelmatch",
         [] (AutoFlowContext& c)
         {
             // The quietest row (-20.0) sets the level everything is cut to, and the spread is -14
             // - (-20) = 6.0 dB. fr_tw, 0.25 dB above it, is listed as unchanged, while sub_l, 0.5
             // dB above it, gets -0.5 dB. Rows stay in input order.
             c.levelRows = {level ("fr_tw", -19.75f), level ("fl_tw", -20.0f), level ("sub_l", -19.5f),
                            level ("fl_mw", -14.0f)};
         },
         State::ok,
         "채널 간 차이 6.0 dB. 아래 값을 DSP에 넣으면 맞습니다 (내리는 방향입니다).",
         {"프론트 우측 트위터 : 그대로 (기준)", "프론트 좌측 트위터 : 그대로 (기준)", "서브우퍼 좌 : DSP 게인 -0.5 dB",
          "프론트 좌측 미드우퍼 : DSP 게인 -6.0 dB"}},
        {"levelmatch",
         [] (AutoFlowContext& c) {
             // A 10.0 dB spread is still ok, while 10.5 dB in the next case warns, so the warning
             // needs more than 10 dB. The unknown id "x" prints as given.
             c.levelRows = {level ("fl_tw", -30.0f), level ("fr_tw", -20.0f)};
         },
         State::ok,
         "채널 간 차이 10.0 dB. 아래 값을 DSP에 넣으면 맞습니다 (내리는 방향입니다).",
         {"프론트 좌측 트위터 : 그대로 (기준)", "프론트 우측 트위터 : DSP 게인 -10.0 dB"}},
        {"levelmatch",
         [] (AutoFlowContext& c) {
             c.levelRows = {level ("fl_tw", -30.0f), level ("x", -19.5f)};
         },
         State::warning,
         "채널 간 차이가 10.5 dB입니다 — 10 dB가 넘으면 DSP 게인만으로 맞추기보다 앰프 게인이나 유닛 배치를 먼저 "
         "확인하세요.",
         {"프론트 좌측 트위터 : 그대로 (기준)", "x : DSP 게인 -10.5 dB"}},
        // a level that is no number is no measurement: left out, never "nan dB"
        {"levelmatch",
         [] (AutoFlowContext& c) {
             // Dropping the NaN row leaves one usable level, which is reported like having no
             // data, so at least two finite rows are needed.
             c.levelRows = {level ("fl_tw", nan), level ("fr_tw", -20.0f)};
         },
         State::warning,
         "자동 계산할 스윕 데이터가 아직 없습니다.",
         {"Channel Level Match 화면의 미터를 보며 직접 맞춰도 됩니다.",
          "Channel Level Match 화면에서 채널마다 재생하고 'Save'를 누르면 여기서 넣을 값을 계산합니다."}},
        {"levelmatch",
         [] (AutoFlowContext& c)
         {
             // inf, -inf and NaN rows are dropped entirely. Of the two that remain, fl_mw at -26
             // is the reference and fr_tw gets -6.0 dB.
             c.levelRows = {level ("fl_tw", inf), level ("fr_tw", -20.0f), level ("sub_l", -inf),
                            level ("fl_mw", -26.0f), level ("rl_tw", nan)};
         },
         State::ok,
         "채널 간 차이 6.0 dB. 아래 값을 DSP에 넣으면 맞습니다 (내리는 방향입니다).",
         {"프론트 우측 트위터 : DSP 게인 -6.0 dB", "프론트 좌측 미드우퍼 : 그대로 (기준)"}},
        // leftright: from the left/right page's saved cards, never from the level-match rows
        {"leftright",
         [] (AutoFlowContext& c) {
             // Level-match rows alone never feed the left/right comparison; only lrCards do.
             c.levelRows = {level ("fl_tw", -20.0f), level ("fr_tw", -26.3f)};
         },
         State::warning,
         "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.",
         {"L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."}},
        {"leftright",
         [] (AutoFlowContext& c) {
             // "ce" and "sub" belong to neither side, so with only "fl" left there is nothing to
             // compare.
             c.lrCards = {level ("fl", -20.0f), level ("ce", -10.0f), level ("sub", -10.0f)};
         },
         State::warning,
         "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.",
         {"L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."}},
        {"leftright",
         [] (AutoFlowContext& c) {
             c.lrCards = {level ("rr", -21.0f), level ("sub", -18.0f)};
         },
         State::warning,
         "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.",
         {"L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."}},
        {"leftright",
         [] (AutoFlowContext& c)
         {
             // The level match asked for -6.3 dB on the left; the cards measured after it agree.
             c.levelRows = {level ("fl_tw", -20.0f), level ("fr_tw", -26.3f)};
             // Left -26.0 against right -26.4 gives a 0.4 dB difference, which is within 3 dB.
             c.lrCards = {level ("fl", -26.0f), level ("fr", -26.4f)};
         },
         State::ok,
         "좌/우 평균 레벨 차이 0.4 dB — 3 dB 안쪽입니다.",
         {}},
        {"leftright",
         [] (AutoFlowContext& c) {
             // Each side is averaged: left (-20 + -22) / 2 = -21 against right -24 gives exactly
             // 3.0, still ok, so 3 dB counts as within. "sub" is ignored even at 0 dB.
             c.lrCards = {level ("fl", -20.0f), level ("rl", -22.0f), level ("fr", -24.0f), level ("sub", 0.0f)};
         },
         State::ok,
         "좌/우 평균 레벨 차이 3.0 dB — 3 dB 안쪽입니다.",
         {}},
        {"leftright",
         [] (AutoFlowContext& c)
         {
             // Right -20.5 is louder than left -25.0 by 4.5 dB, so the advice cuts the right
             // group. The equal levelRows play no part.
             c.levelRows = {level ("fl_tw", -20.0f), level ("fr_tw", -20.0f)};
             c.lrCards = {level ("rl", -25.0f), level ("rr", -20.5f)};
         },
         State::warning,
         "좌/우 평균 레벨 차이가 4.5 dB입니다.",
         {"오른쪽이 더 큽니다 — DSP에서 오른쪽 그룹을 4.5 dB 내리세요.",
          "레벨을 맞춰도 남는 차이는 유닛 위치와 반사 때문입니다. 좁은 딥은 EQ로 메우지 마세요."}},
        {"leftright",
         [] (AutoFlowContext& c) {
             // "ce" is ignored, and left -15 against right -20 gives 5.0 dB with the left louder.
             c.lrCards = {level ("fl", -15.0f), level ("ce", -30.0f), level ("fr", -20.0f)};
         },
         State::warning,
         "좌/우 평균 레벨 차이가 5.0 dB입니다.",
         {"왼쪽이 더 큽니다 — DSP에서 왼쪽 그룹을 5.0 dB 내리세요.",
          "레벨을 맞춰도 남는 차이는 유닛 위치와 반사 때문입니다. 좁은 딥은 EQ로 메우지 마세요."}},
        {"leftright",
         [] (AutoFlowContext& c) {
             c.lrCards = {level ("fl", -20.0f), level ("fr", nan), level ("rr", inf)};
         },
         State::warning,
         "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.",
         {"L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."}},
        {"leftright",
         [] (AutoFlowContext& c) {
             // Without its non-finite cards the left side is empty, so the step asks for both
             // sides, as it does when the right side is missing.
             c.lrCards = {level ("fl", -inf), level ("rl", nan), level ("fr", -20.0f)};
         },
         State::warning,
         "좌/우 채널이 모두 측정되면 여기서 자동으로 비교합니다.",
         {"L/R Level 화면에서 왼쪽과 오른쪽을 각각 재생하고 'Save'를 누르면 여기서 비교합니다."}},
        {"leftright",
         [] (AutoFlowContext& c)
         {
             // Only fl (-20) and rr (-21) survive the non-finite filter, giving 1.0 dB.
             c.lrCards = {level ("fl", -20.0f), level ("rl", inf), level ("fr", -inf), level ("rr", -21.0f),
                          level ("sub", nan)};
         },
         State::ok,
         "좌/우 평균 레벨 차이 1.0 dB — 3 dB 안쪽입니다.",
         {}},
        // chtarget without scorable data
        {"chtarget",
         [] (AutoFlowContext& c) { c.session.channels = {channel ("fl_tw")}; },
         State::warning,
         "채점할 측정 데이터가 없습니다 — 타임 얼라인먼트에서 채널을 먼저 재세요.",
         {}},
        {"chtarget",
         [] (AutoFlowContext& c)
         {
             // SNR 11.9 is just under the 12.0 that the last test scores, so even a full magnitude
             // curve is rejected as too quiet. The case above has no magnitudes at all and gets
             // the no-data headline instead.
             auto quiet = channel ("fl_tw", 0, 11.9f);
             quiet.magDb.assign (8193, 0.0f);
             c.session.channels = {quiet};
         },
         State::warning,
         "측정이 너무 조용해서 채점할 수 없습니다 — 출력을 올리고 다시 재세요.",
         {}},
        // unitcheck
        {"unitcheck",
         [] (AutoFlowContext&) {},
         State::fail,
         "왜율 측정 결과가 없습니다. Distortion Sweep에서 채널별로 측정하세요.",
         {}},
        {"unitcheck",
         [] (AutoFlowContext& c) { distortion (c, 0.39f, 0.1f, 0.2f); },
         State::warning,
         "왜율이 측정 한계(0.20%)에 가깝습니다 — 이 값으로는 판단할 수 없습니다.",
         {"측정 채널: 프론트 좌측 트위터", "최대 THD 0.39% @ 3150 Hz", "Rub & Buzz 0.10% @ 1234.5 Hz",
          "출력을 올리거나 마이크를 유닛에 더 가까이 두고 다시 측정하세요."}},
        {"unitcheck",
         [] (AutoFlowContext& c) { distortion (c, 0.5f, 3.5f, 0.25f); },
         State::fail,
         "Rub & Buzz가 3.50%입니다 — 유닛이나 트림에서 물리적인 잡음이 납니다.",
         {"측정 채널: 프론트 좌측 트위터", "최대 THD 0.50% @ 3150 Hz", "Rub & Buzz 3.50% @ 1234.5 Hz",
          "해당 주파수를 재생하며 도어 트림·그릴·배선을 손으로 눌러 확인하세요.",
          "유닛 자체 문제라면 크로스오버를 올려도 사라지지 않습니다."}},
        {"unitcheck",
         [] (AutoFlowContext& c) { distortion (c, 12.0f, 3.0f, 0.1f); },
         State::warning,
         "최대 THD 12.00% — 유닛이 무리하고 있습니다.",
         {"측정 채널: 프론트 좌측 트위터", "최대 THD 12.00% @ 3150 Hz", "Rub & Buzz 3.00% @ 1234.5 Hz",
          "크로스오버 단계로 돌아가 이 채널의 크로스오버를 올리거나 슬로프를 가파르게 하고 다시 측정하세요."}},
        {"unitcheck",
         [] (AutoFlowContext& c) { distortion (c, 10.0f, 1.0f, 0.1f); },
         State::ok,
         "왜율 정상 — 다음 채널로 넘어가세요.",
         {"측정 채널: 프론트 좌측 트위터", "최대 THD 10.00% @ 3150 Hz", "Rub & Buzz 1.00% @ 1234.5 Hz"}},
    };
    return all;
}
} // namespace

TEST (AutoVerdicts, EachJudgedStepGivesItsStateHeadlineAndLines)
{
    for (const auto& k : cases ())
    {
        // ASSERT stops the test on a misspelled step id rather than indexing the table with -1.
        const int index = stepIndexForId (k.step);
        ASSERT_GE (index, 0) << k.step;
        // Each case gets a fresh context, so no setUp leaks into the next case.
        auto context = openDevice ();
        k.setUp (context);
        const auto v = evaluateStep (autoSteps ()[(size_t) index], context);
        SCOPED_TRACE (juce::String (k.step) + ": " + u (k.headline));
        EXPECT_EQ ((int) v.state, (int) k.state);
        EXPECT_EQ (v.headline, u (k.headline));
        juce::StringArray expected;
        for (auto* line : k.lines)
            expected.add (u (line));
        EXPECT_EQ (v.lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    }
}

TEST (AutoVerdicts, UnjudgedStepsStayEmpty)
{
    // A copy of step 0 whose checkType is changed: 0, 12 (above the highest type in the table) and
    // -1 all give state 3 with nothing to show.
    auto step = autoSteps ()[0];
    for (int type : {0, 12, -1})
    {
        step.checkType = type;
        const auto v = evaluateStep (step, openDevice ());
        EXPECT_EQ ((int) v.state, 3);
        EXPECT_TRUE (v.headline.isEmpty ());
        EXPECT_TRUE (v.lines.isEmpty ());
    }
    // States 0-2 map to the ok, warning and fail colours, and 3 or any other value maps to grey,
    // matching the dots in the step list.
    EXPECT_EQ (AutoFlow::stateColour (0), 0xff34d399u);
    EXPECT_EQ (AutoFlow::stateColour (1), 0xfffbbf24u);
    EXPECT_EQ (AutoFlow::stateColour (2), 0xfff87171u);
    EXPECT_EQ (AutoFlow::stateColour (3), 0xff6e6e76u);
    EXPECT_EQ (AutoFlow::stateColour (7), 0xff6e6e76u);
}

TEST (AutoVerdicts, ChannelHelpers)
{
    // A known id takes its table name even when another name is passed; an unknown id uses the
    // given name, or the id when that name is empty.
    EXPECT_EQ (channelDisplayName ("rr_mr", "x"), u ("리어 우측 미드레인지"));
    EXPECT_EQ (channelDisplayName ("door", "Door"), "Door");
    EXPECT_EQ (channelDisplayName ("door", ""), "door");
    EXPECT_TRUE (isLeftSideChannel ("sub_l"));
    EXPECT_FALSE (isLeftSideChannel ("sub_c"));
    // The side tests are case-sensitive, and a "_c" suffix is neither left nor right.
    EXPECT_FALSE (isLeftSideChannel ("FL_tw"));
    EXPECT_TRUE (isRightSideChannel ("rr_wf"));
    EXPECT_FALSE (isRightSideChannel ("ce_wf"));
    EXPECT_FLOAT_EQ (meanOf ({1.0f, 2.0f, 4.5f}), 2.5f);
}

TEST (AutoVerdicts, BandLevelIsThePowerMeanFrom200HzTo4kHz)
{
    SweepChannelResult c;
    c.sampleRate = 48000.0;
    const int n = 8193;
    // 8193 bins spanning 0 to 24 kHz, about 2.93 Hz apart.
    const double width = 24000.0 / (n - 1);
    c.magDb.resize ((size_t) n);
    // -6 dB below 2 kHz and 0 dB from there: the power mean over the band's bins is known.
    int lo = (int) (200.0 / width), hi = (int) (4000.0 / width), loud = 0;
    for (int i = 0; i < n; ++i)
    {
        c.magDb[(size_t) i] = i * width < 2000.0 ? -6.0f : 0.0f;
        if (i >= lo && i <= hi && i * width >= 2000.0)
            ++loud;
    }
    // The power mean is (683 * 1 + 615 * 10^-0.6) / 1298, about 0.645, which is -1.90 dB.
    const double mean = (loud + (hi - lo + 1 - loud) * std::pow (10.0, -0.6)) / (hi - lo + 1);
    float level = 99.0f;
    ASSERT_TRUE (bandLevelDb (c, level));
    EXPECT_NEAR (level, 10.0 * std::log10 (mean), 1e-4);
    EXPECT_NEAR (level, -1.90, 0.05); // 1800 Hz of the band 6 dB down, 2000 Hz at 0 dB

    c.magDb.resize (7);
    // Too few bins or a zero sample rate makes bandLevelDb report failure.
    EXPECT_FALSE (bandLevelDb (c, level));
    c.magDb.assign (8193, 0.0f);
    c.sampleRate = 0.0;
    EXPECT_FALSE (bandLevelDb (c, level));
}

TEST (AutoVerdicts, ChannelTargetVerdictFromScoredChannels)
{
    using Advice = AutoFlow::ChannelAdvice;
    struct Row
    {
        std::vector<Advice> rows;
        int tooQuiet;
        State state;
        const char* headline;
        std::vector<const char*> lines;
    };
    // Each entry gives the advice rows, the count of too-quiet channels, and the expected verdict.
    // The optional third to fifth advice values supply a correction frequency and gain for the
    // line that follows the arrow.
    const Row table[] = {
        {{{"A", 90.0f}, {"B", 65.0f, true, 1000.0f, 3.0f}},
         0,
         State::warning,
         "평균 78점, 가장 낮은 채널 65점. 아래 값을 넣으면 더 좋아집니다.",
         {"B : 65점  → 먼저 1.00 kHz +3.0 dB", "A : 90점  (손댈 곳 없음)"}},
        {{{"A", 80.0f, true, 999.9f, -4.5f}, {"B", 90.0f}},
         0,
         State::ok,
         "평균 85점. 유닛별 음색은 맞았습니다.",
         {"A : 80점  → 먼저 999 Hz -4.5 dB", "B : 90점  (손댈 곳 없음)"}},
        {{{"A", 79.9f, true, 2500.0f, 0.5f}},
         0,
         State::warning,
         "평균 80점, 가장 낮은 채널 80점. 아래 값을 넣으면 더 좋아집니다.",
         {"A : 80점  → 먼저 2.50 kHz +0.5 dB"}},
        {{{"A", 70.0f}, {"B", 64.5f, true, 315.0f, -6.0f}},
         1,
         State::fail,
         "가장 낮은 채널이 65점입니다. 위 값을 DSP에 넣고 다시 측정해 주세요.",
         {"1개 채널은 소음 대비 신호가 작아 채점에서 뺐습니다 — 출력을 올려 다시 재세요.",
          "B : 65점  → 먼저 315 Hz -6.0 dB", "A : 70점  (손댈 곳 없음)"}},
        {{}, 2, State::warning, "측정이 너무 조용해서 채점할 수 없습니다 — 출력을 올리고 다시 재세요.", {}},
        {{}, 0, State::warning, "채점할 측정 데이터가 없습니다 — 타임 얼라인먼트에서 채널을 먼저 재세요.", {}},
    };
    for (const auto& r : table)
    {
        const auto v = AutoFlow::channelTargetVerdict (r.rows, r.tooQuiet);
        SCOPED_TRACE (u (r.headline));
        EXPECT_EQ ((int) v.state, (int) r.state);
        EXPECT_EQ (v.headline, u (r.headline));
        juce::StringArray expected;
        for (auto* line : r.lines)
            expected.add (u (line));
        EXPECT_EQ (v.lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    }
}

TEST (AutoVerdicts, ChannelTargetScoresEachChannelInItsBandLowestFirst)
{
    // A flat channel and one with a broad 8 dB bump at 1 kHz, both with the page's band; a
    // third flat one just loud enough to score and a fourth too quiet.
    const int n = 8193;
    const double fs = 48000.0;
    const ChannelTarget::Band band{70.0f, 3000.0f};
    auto flat = channel ("fl_mw");
    auto bumped = channel ("fr_mw");
    auto borderline = channel ("rl_mr", 0, 12.0f);
    auto quiet = channel ("rr_mw", 0, 11.9f);
    for (auto* c : {&flat, &bumped, &borderline, &quiet})
    {
        c->sampleRate = fs;
        c->magDb.resize ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            // Bin k sits at k * 24000 / 8192 Hz; the 1 Hz floor keeps log2 finite at bin 0.
            const double hz = std::max (1.0, k * fs * 0.5 / (n - 1));
            const double octaves = std::log2 (hz / 1000.0);
            // The bump is 8 dB at 1 kHz and falls off as a Gaussian in octaves, about 1.1 dB one
            // octave away. The other channels are flat.
            c->magDb[(size_t) k] = c == &bumped ? (float) (8.0 * std::exp (-octaves * octaves / 0.5)) : 0.0f;
        }
    }
    auto context = openDevice ();
    context.session.channels = {flat, bumped, borderline, quiet};
    // The quiet channel gets no band but is still counted as too quiet.
    for (const char* id : {"fl_mw", "fr_mw", "rl_mr"})
        context.crossovers[id] = band;

    const auto v = evaluateStep (autoSteps ()[(size_t) stepIndexForId ("chtarget")], context);
    // One too-quiet line plus three scored channels; the 12.0 dB channel is scored, so 12 dB is
    // enough.
    ASSERT_EQ (v.lines.size (), 4);
    EXPECT_EQ (v.lines[0], u ("1개 채널은 소음 대비 신호가 작아 채점에서 뺐습니다 — 출력을 올려 다시 재세요."));
    // The bump scores lowest and its first correction cuts it where it is.
    EXPECT_TRUE (v.lines[1].startsWith (u ("프론트 우측 미드우퍼 : "))) << v.lines[1];
    EXPECT_TRUE (v.lines[1].endsWith (" dB") && v.lines[1].contains (u ("→ 먼저 1.00 kHz -"))) << v.lines[1];
    // The two flat channels score alike, in their order.
    EXPECT_TRUE (v.lines[2].startsWith (u ("프론트 좌측 미드우퍼 : "))) << v.lines[2];
    EXPECT_TRUE (v.lines[3].startsWith (u ("리어 좌측 미드레인지 : "))) << v.lines[3];
    // The two flat channels produce identical score text and keep their input order after sorting.
    EXPECT_EQ (v.lines[2].fromFirstOccurrenceOf (" : ", false, false),
               v.lines[3].fromFirstOccurrenceOf (" : ", false, false));
}
