/*
 * Assembles the in-app manual as an ordered list of chapters, each a vector of ManualBlock values.
 * buildManualContent appends seven hand-written introductory chapters, then one chapter for each
 * id in pageOrder that findMenuInfo knows, then a troubleshooting chapter, numbering the page
 * chapters as it goes. A page chapter stacks these blocks in order: the menu title as a heading, a
 * page picture with that page's rows from buttonRows, the blocks parseHelpBody derives from the
 * menu help body, and the page's entry from exampleTexts when one exists. The small factory
 * functions fill only the fields a block kind uses and leave the rest at their defaults.
 */
#include "guide/ManualContent.h"

#include "guide/MenuInfo.h"

#include <initializer_list>

namespace
{
// Decodes a literal as UTF-8. The Korean text in every table goes through here, because a
// juce::String built straight from a char pointer is treated as plain ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One explanation row under a page picture: pageId picks the page, label is the button caption and
// text is the explanation shown with it. buttonHelpFor collects every row of a page, so a page may
// have any number of rows.
struct ButtonRow
{
    const char* pageId;
    const char* label;
    const char* text;
};

// A worked example for one page chapter. exampleTextFor stops at the first entry with a matching
// pageId, so each page shows at most one.
struct ExampleText
{
    const char* pageId;
    const char* text;
};

// The buttons each page chapter frames in its picture, in the order they are numbered.
const ButtonRow buttonRows[] = {
    {"device", "Enable Loopback (Level Monitor)", "재생 신호를 디지털로 되받아 레벨을 감시합니다."},
    {"device", "Monitor Loopback", "루프백 모니터링을 시작/정지합니다."},
    {"channels", "All ON", "차량의 모든 채널을 한 번에 켭니다."},
    {"channels", "All OFF", "전부 끈 뒤 실제 장착된 것만 골라 켤 때 씁니다."},
    {"xover", "+ EQ Band", "선택한 채널에 PEQ 밴드를 추가합니다."},
    {"xover", "Preview", "지금 그린 필터를 실제 재생음에 적용해 귀로 확인합니다."},
    {"xover", "Reset", "이 채널의 필터 설정을 초기화합니다."},
    {"reflevel", "Play Reference Signal", "기준 레벨로 핑크노이즈를 재생합니다."},
    {"reflevel", "Start Mic Monitor", "마이크 입력 레벨 미터를 켭니다."},
    {"reflevel", "Calibrate Mic", "dBFS를 dB SPL로 바꾸는 오프셋을 계산합니다."},
    {"levelmatch", "Start Mic", "마이크 입력을 켜 채널별 레벨 측정을 시작합니다."},
    {"levelmatch", "Clear", "저장된 측정값과 기준 채널 지정을 지웁니다."},
    {"pinknoise", "Start", "핑크노이즈를 재생하며 스펙트럼을 측정합니다."},
    {"pinknoise", "Snapshot", "현재 곡선을 저장해 다음 측정과 겹쳐 봅니다."},
    {"sweep", "Calibrate Loopback", "장비 자체의 왕복 지연을 먼저 빼내 절대 지연을 정확히 만듭니다."},
    {"sweep", "All ON", "모든 측정 채널을 그래프에 표시합니다."},
    {"scope", "Math", "두 채널의 합/차 파형을 봅니다."},
    {"scope", "Cursor", "커서로 시간·전압 차이를 읽습니다."},
    {"scope", "Persist", "잔상을 남겨 파형의 흔들림을 봅니다."},
    {"soundmeter", "Start", "소음계 측정을 시작합니다."},
    {"soundmeter", "calibrate...", "현재 음압을 94 dB로 놓고 오프셋을 잡습니다."},
    {"soundmeter", "STORE", "현재 측정을 저장해 비교합니다."},
    {"rta", "Play", "핑크노이즈를 재생하며 실시간 스펙트럼을 봅니다."},
    {"rta", "Peak Hold", "각 대역의 최대값을 남깁니다."},
    {"rta", "Average", "여러 프레임을 평균해 곡선을 안정시킵니다."},
    {"rta", "Calibrate", "이 화면의 표시를 dB SPL로 바꿉니다."},
    {"waterfall", "Refresh", "Time Alignment에서 측정한 데이터를 다시 불러옵니다."},
    {"target", "Apply Curve", "선택한 목표 곡선을 RTA·Live EQ·EQ Recommend에 적용합니다."},
    {"spl", "Start", "핑크노이즈를 재생하며 음압과 Harman 점수를 측정합니다."},
    {"spl", "Calibrate", "현재 음압을 기준 SPL로 놓고 보정합니다."},
    {"spl", "Transfer Fn", "단일 마이크 FFT 대신 전달함수(H1) 곡선으로 전환합니다."},
    {"liveeq", "Play", "소스를 재생합니다."},
    {"liveeq", "EQ: OFF", "눌러서 켜야 보정이 실제 소리에 적용됩니다."},
    {"liveeq", "Auto EQ", "목표 곡선에 맞춰 31밴드를 자동 계산합니다."},
    {"liveeq", "Xover", "크로스오버 필터 곡선을 겹쳐 봅니다."},
    {"acoustics", "Start", "실내 음향 파라미터 측정을 시작합니다."},
    {"thd", "Start", "왜율(THD/IMD) 측정을 시작합니다."},
    {"impedance", "Measure", "스피커 임피던스 측정을 시작합니다."},
    {"delay_calc", "Calculate", "입력한 거리로 채널별 지연값을 계산합니다."},
    {"delay_calc", "Copy", "계산 결과를 클립보드로 복사합니다."},
    {"eq_recommend", "Auto Calc EQ", "측정 결과와 목표 곡선을 비교해 보정안을 만듭니다."},
    {"eq_recommend", "Apply", "만들어진 보정안을 Live EQ에 넣습니다."},
    {"distortion", "Start Sweep", "스윕 한 번으로 전 대역 왜율(THD·Rub&Buzz)을 측정합니다."},
    {"xoveralign", "Auto Align", "지연과 극성을 모두 시도해 합이 최대가 되는 조합을 찾습니다."},
    {"xoveralign", "채널 새로고침", "Time Alignment에서 측정한 채널 목록을 다시 읽어옵니다."},
    {"session", "리포트 미리보기", "저장될 문서를 페이지 단위로 먼저 보고, 그 창에서 바로 PDF/HTML로 저장합니다."},
    {"session", "PDF로 저장...", "A4 세로 규격 PDF를 바로 만듭니다. 미리보기 화면이 그대로 들어갑니다."},
    {"session", "세션 저장...", "측정 전체를 .vyr 파일 하나로 저장합니다."},
    {"session", "세션 불러오기...", "저장해 둔 측정을 그대로 복원합니다."},
    {"session", "HTML 리포트 만들기...", "같은 내용을 html 파일 하나로 만듭니다."},
};

// Worked examples closing a page chapter.
const ExampleText exampleTexts[] = {
    {"device", "권장 예시) 드라이버 ASIO, 샘플레이트 48 kHz, 버퍼 512 샘플.\n"
               "ASIO가 없으면 WASAPI를 쓰되, 버퍼를 512~1024로 키워 끊김을 막습니다."},
    {"xover", "2웨이 예시) 트위터 HPF 2.5 kHz LR24 / 미드 LPF 2.5 kHz LR24 -- 두 채널의 슬로프와 타입을 같게 맞추는 "
              "것이 핵심입니다."},
    {"levelmatch",
     "예시) 기준을 미드 L로 잡았을 때 트위터 L이 +3.2 dB로 나오면, 차량 DSP에서 트위터 L 게인을 3.2 dB 내려 맞춥니다."},
    {"sweep", "예시) 좌측 도어 4.21 ms, 우측 도어 6.25 ms로 측정되면 차이는 2.04 ms입니다. 가까운 좌측에 2.04 ms "
              "딜레이를 넣습니다."},
    {"rta", "예시) 1/12 옥타브 스무딩 + Average를 켜고 20초쯤 지켜보면, 실제 대역 균형과 순간적인 노이즈를 구분해서 볼 "
            "수 있습니다."},
    {"spl", "예시) 85 dB SPL 기준에서 Harman 점수가 62점이면, Target Curve 대비 편차가 큰 대역부터 Live EQ로 3~4 dB씩 "
            "손보며 점수 변화를 봅니다."},
    {"distortion", "예시) 250 Hz에서 THD 8%, Rub&Buzz 3%가 나왔다면 유닛 자체보다 도어 트림 떨림일 가능성이 큽니다. "
                   "Pink Noise로 250 Hz 부근을 계속 재생하면서 트림을 손으로 눌러 확인하세요."},
    {"xoveralign", "예시) 미드와 트위터를 각각 측정한 뒤 Auto Align을 누르면 '트위터에 지연 0.42 ms + 극성 그대로' "
                   "같은 결과가 나옵니다. 그 값을 차량 DSP의 트위터 채널에 입력하면 됩니다."},
    {"session", "예시) 작업 전에 한 번, 작업 후에 한 번 저장해 두면 두 파일의 표를 나란히 놓고 무엇이 얼마나 "
                "좋아졌는지 고객에게 숫자로 보여줄 수 있습니다."},
    {"liveeq", "예시) 3.2 kHz가 +6 dB로 솟아 있으면 해당 밴드를 -4 dB 내리고, 나머지는 그대로 둔 채 점수와 귀로 "
               "확인합니다. 한 번에 여러 밴드를 크게 움직이지 않습니다."},
};

// The pages that get a chapter, in chapter order.
const char* const pageOrder[] = {"device",     "channels", "xover",      "reflevel",     "soundmeter", "pinknoise",
                                 "levelmatch", "lr_level", "sweep",      "xoveralign",   "delay_calc", "scope",
                                 "rta",        "target",   "spl",        "eq_recommend", "liveeq",     "waterfall",
                                 "acoustics",  "thd",      "distortion", "impedance",    "session"};

// Every text kind is made here. items, pageId, rows and figure keep their defaults, so anything
// reading those fields finds empty values on text blocks.
ManualBlock textBlock (int kind, const juce::String& text)
{
    ManualBlock b;
    b.kind = kind;
    b.text = text;
    return b;
}

// heading, subheading, paragraph, note and example differ only in the Kind they pass. Taking a
// char pointer keeps the UTF-8 decoding out of the chapter literals.
ManualBlock heading (const char* text)
{
    return textBlock (ManualBlock::Heading, utf8 (text));
}

ManualBlock subheading (const char* text)
{
    return textBlock (ManualBlock::Subheading, utf8 (text));
}

ManualBlock paragraph (const char* text)
{
    return textBlock (ManualBlock::Paragraph, utf8 (text));
}

ManualBlock note (const char* text)
{
    return textBlock (ManualBlock::Note, utf8 (text));
}

ManualBlock example (const char* text)
{
    return textBlock (ManualBlock::Example, utf8 (text));
}

// Each literal becomes one item, in the given order. An empty initializer list still yields a List
// block, with no items.
ManualBlock list (std::initializer_list<const char*> items)
{
    ManualBlock b;
    b.kind = ManualBlock::List;
    for (auto* item : items)
        b.items.add (utf8 (item));
    return b;
}

// The number is the figure kind that drawFigure uses to index its painters: figure (0) is the
// signal path drawing and figure (6) the delay-from-distance one. Only kinds 0 to 7 draw anything.
ManualBlock figure (int kind)
{
    ManualBlock b;
    b.kind = ManualBlock::Figure;
    b.figure = kind;
    return b;
}

// Takes the rows by value and moves them into the block, so a list freshly built by buttonHelpFor
// is not copied again.
ManualBlock picture (const juce::String& pageId, ManualButtonRows rows)
{
    ManualBlock b;
    b.kind = ManualBlock::PagePicture;
    b.pageId = pageId;
    b.rows = std::move (rows);
    return b;
}

// Lets an introductory chapter spell its rows as literal (label, text) pairs. Each pair is
// decoded, and the converted list goes to the String overload.
ManualBlock picture (const char* pageId, std::initializer_list<std::pair<const char*, const char*>> rows)
{
    ManualButtonRows converted;
    for (auto& r : rows)
        converted.emplace_back (utf8 (r.first), utf8 (r.second));
    return picture (utf8 (pageId), std::move (converted));
}

// Titles arrive already decoded, because page chapters build theirs from a number and a decoded
// menu title.
ManualChapter chapter (const juce::String& title, std::vector<ManualBlock> blocks)
{
    ManualChapter c;
    c.title = title;
    c.blocks = std::move (blocks);
    return c;
}

// The chapters before the page chapters: the work as a whole, with drawn figures.
void addIntroductoryChapters (std::vector<ManualChapter>& chapters)
{
    // The introductory titles carry their numbers 1 to 7 by hand, and buildManualContent starts
    // the page chapters at 8. Adding or removing one of these chapters therefore means changing
    // that starting number too.
    chapters.push_back (chapter (
        utf8 ("1. 시작하기"),
        {
            heading ("시작하기 -- 처음 한 번만 읽으면 되는 장"),
            paragraph ("이 프로그램은 차량 안에서 실제로 나는 소리를 마이크로 측정해서, 지금 이 차의 소리가 어떤 "
                       "상태인지 숫자와 그래프로 보여주고, 어디를 얼마나 고쳐야 하는지 알려주는 도구입니다.\n"
                       "귀로만 튜닝하면 매번 결과가 달라지지만, 기준을 정해놓고 측정하면 어제 한 작업과 오늘 한 작업을 "
                       "같은 잣대로 비교할 수 있습니다."),
            subheading ("준비물"),
            list ({"노트북(Windows 10 이상)과 이 프로그램.",
                   "오디오 인터페이스 -- PC 소리를 차량에 넣고, 마이크 소리를 PC로 받아옵니다. ASIO 드라이버가 있는 "
                   "제품을 권장합니다.",
                   "측정용 마이크 -- UMIK-1 같은 계측 마이크. 노래방/화상회의용 마이크는 특성이 들쭉날쭉해 측정에 쓸 "
                   "수 없습니다.",
                   "인터페이스 출력 → 차량 AUX/헤드유닛 입력으로 연결할 케이블.",
                   "가능하면 음향 캘리브레이터(94 dB SPL) -- 절대 음압(dB SPL)을 정확히 보려면 필요합니다. 없어도 상대 "
                   "비교는 가능합니다."}),
            figure (0),
            subheading ("작업 순서"),
            paragraph ("메뉴는 아래 순서대로 쓰도록 만들어져 있습니다. 앞 단계를 건너뛰고 뒤 단계를 하면, 나중에 앞 "
                       "단계를 손대는 순간 뒤에서 맞춰둔 값이 전부 다시 틀어집니다."),
            figure (1),
            example ("처음 세팅 예시\n"
                     "· Device: ASIO, 48 kHz, 버퍼 512 샘플\n"
                     "· Reference Level: 출력 기준 -20 dBFS, 목표 음압 85 dB SPL, 입력 목표 -18 dBFS\n"
                     "· Channels: 트위터 L/R, 미드 L/R, 서브 -- 실제로 달려 있는 것만 켜기\n"
                     "· Crossover: 트위터 HPF 2.5 kHz LR24, 미드 LPF 2.5 kHz LR24, 서브 LPF 80 Hz LR24\n"
                     "이 값들은 출발점일 뿐이고, 측정 결과를 보면서 차에 맞게 바꿔가는 것이 이 프로그램의 목적입니다."),
            note ("측정 중에는 시동·에어컨·창문을 모두 끄고, 사람도 차 밖에 있어야 합니다. 사람 한 명이 타고 내리는 "
                  "것만으로도 중저역이 1~2 dB 움직입니다."),
        }));
    // Chapter 2 is text only, with no figure or page picture.
    chapters.push_back (chapter (
        utf8 ("2. AUTO 모드로 따라 하기"),
        {
            heading ("순서를 앱이 안내합니다"),
            paragraph (
                "앱을 실행하면 AUTO 모드와 메뉴얼 모드를 고르는 창이 뜹니다. 메뉴얼 모드는 지금까지처럼 왼쪽 메뉴에서 "
                "원하는 측정을 직접 고르는 방식이고, AUTO 모드는 카오디오 세팅 순서 18단계를 처음부터 끝까지 "
                "안내합니다. 나중에 사이드바 맨 아래 'Start AUTO Mode'로 언제든 다시 시작할 수 있습니다."),
            paragraph ("왜 순서가 중요한가: 이 작업의 단계들은 서로 얽혀 있습니다. 타임 얼라인먼트가 틀린 상태의 "
                       "응답에는 실제로 없는 딥이 생기는데, 그것을 EQ로 메우면 나중에 정렬을 맞추는 순간 그 EQ가 전부 "
                       "틀린 값이 됩니다. 크로스오버도 마찬가지로, 걸기 전에 풀레인지 신호를 재생하면 트위터가 그 "
                       "자리에서 상합니다. AUTO 모드는 이런 순서를 지키도록 막아줍니다."),
            heading ("단계마다 무엇이 뜨는가"),
            paragraph ("각 단계에서 안내 창이 열려 무엇을 왜 하는지, 어떤 값으로 시작하면 되는지 알려주고, 필요하면 "
                       "그림도 함께 보여줍니다. '이 화면으로 이동'을 누르면 해당 측정 화면으로 바로 갑니다. 화면 "
                       "아래에는 진행 바가 계속 떠 있어 지금 몇 단계인지, 마지막 판정이 무엇이었는지(초록/노랑/빨강) "
                       "보여주고, '전체 단계' 버튼으로 18단계를 한눈에 보며 원하는 단계로 건너뛸 수 있습니다."),
            heading ("측정이 끝나면 DSP에 넣을 값을 알려줍니다"),
            paragraph ("AUTO 모드의 핵심입니다. 측정 결과를 앱이 직접 읽어 판정하고, 그래프를 해석하는 대신 채널 "
                       "이름과 숫자로 지시를 만들어 줍니다."),
            example ("실제로 나오는 안내 예시\n"
                     "· 기준(가장 먼 유닛): 서브우퍼 중앙  --  지연 0 ms 유지\n"
                     "· 프론트 좌측 트위터 : DSP 지연 2.40 ms 입력   (거리차 82.3 cm)\n"
                     "· 프론트 좌측 미드우퍼 : 역상 -> DSP에서 이 채널의 극성을 반전(Invert)하세요\n"
                     "· 프론트 우측 트위터 : DSP 게인 -2.7 dB\n"
                     "· 왼쪽이 더 큽니다 -- DSP에서 왼쪽 그룹을 3.4 dB 내리세요"),
            paragraph ("필수 단계가 통과되지 않으면 다음으로 넘어가지 않습니다. 극성이 뒤집힌 채널이 남아 있거나, 차 "
                       "안 소음이 60 dB SPL을 넘거나, 마이크 입력이 없는 장치가 잡혀 있으면 그 자리에서 무엇을 고쳐야 "
                       "하는지 알려주고 멈춥니다. 필수가 아닌 단계는 '건너뛰기'로 넘어갈 수 있습니다."),
            heading ("18단계"),
            paragraph ("1. 시작 전 -- DSP를 백지 상태로 (EQ 평탄, 지연 0, 게인 동일)\n"
                       "2. 마이크와 인터페이스 선택\n"
                       "3. 기준 레벨 정하기\n"
                       "4. 차 안 소음 확인\n"
                       "5. 시스템 구성 선택\n"
                       "6. 크로스오버 먼저 걸기\n"
                       "7. 마이크를 유닛 앞으로 (30 cm, 축 위)\n"
                       "8. 채널별 극성 확인\n"
                       "9. 유닛별 소리 확인 -- 문제가 있으면 6번으로 되돌아감\n"
                       "10. 마이크를 청취 위치로 (헤드레스트 중앙, 귀 높이)\n"
                       "11. 채널별 레벨 측정과 매칭\n"
                       "12. 채널별 목표 맞추기\n"
                       "13. 타임 얼라인먼트\n"
                       "14. 크로스오버 합 확인\n"
                       "15. 좌/우 비교\n"
                       "16. EQ 보정\n"
                       "17. 핑크노이즈로 청감 확인\n"
                       "18. 최종 검증과 리포트"),
            note ("AUTO 모드는 측정을 대신 눌러주지는 않습니다. 어느 화면에서 무엇을 해야 하는지 안내하고, 그 결과를 "
                  "읽어 다음에 할 일을 알려주는 역할입니다. 채널을 고르고 Start를 누르는 것은 여전히 사람이 합니다 -- "
                  "차 안에서 무슨 소리가 나는지는 사람만 알 수 있기 때문입니다."),
        }));
    // figure (2) is the top view of the microphone position in the car.
    chapters.push_back (
        chapter (utf8 ("3. 마이크 설치"),
                 {
                     heading ("마이크를 어디에, 어떻게 두는가"),
                     paragraph ("차량 실내는 좁고 반사가 많아서, 마이크를 10 cm만 옮겨도 중고역 그래프 모양이 눈에 "
                                "띄게 바뀝니다. 그래서 '어디에 두었는지'를 매번 똑같이 재현하는 것이 측정 장비의 "
                                "등급보다 결과에 더 큰 영향을 줍니다."),
                     figure (2),
                     subheading ("3점 측정"),
                     paragraph ("한 자리에서 한 번만 재면 그 지점에서만 생긴 반사(딥/피크)까지 진짜 특성으로 착각하게 "
                                "됩니다. 머리가 있을 자리를 중심으로 좌 15 cm / 중앙 / 우 15 cm 세 번을 재고, 세 "
                                "그래프에 공통으로 나타나는 것만 실제 문제로 보고 보정하세요."),
                     note ("한 지점에서만 깊게 파인 골(딥)은 EQ로 올려도 메워지지 않습니다. 그 자리에서 소리가 서로 "
                           "상쇄돼 사라진 것이라 에너지를 더 넣어도 같은 비율로 다시 상쇄되기 때문입니다. 이런 딥은 "
                           "EQ가 아니라 스피커 위치·각도·타임얼라인먼트로 푸는 문제입니다."),
                 }));
    // This is the only introductory chapter with a page picture. It reuses the "reflevel" id with
    // its own four rows, while the later reflevel page chapter shows the three reflevel rows from
    // buttonRows.
    chapters.push_back (chapter (
        utf8 ("4. 레벨 기준 잡기"),
        {
            heading ("출력 기준과 마이크 입력 기준"),
            paragraph ("측정값을 다음에 또 쓰려면 '어떤 크기로 재생해서, 어떤 감도로 받았는지'가 고정되어 있어야 "
                       "합니다. 1. Setup > Reference Level 화면이 그 두 기준을 정하는 곳입니다."),
            picture ("reflevel",
                     {{"Play Reference Signal", "정해둔 출력 레벨(dBFS)로 핑크노이즈를 재생합니다. 재생 중에는 "
                                                "EQ/크로스오버 프리뷰가 자동으로 꺼져 순수한 기준 신호가 나갑니다."},
                      {"Start Mic Monitor",
                       "마이크 입력 레벨 미터를 켭니다. 입력 dBFS, 피크, 클리핑 여부를 실시간으로 보여줍니다."},
                      {"Calibrate Mic", "기준기 음압을 입력한 뒤 이 버튼을 누르면 dBFS를 dB SPL로 바꾸는 오프셋이 "
                                        "계산되고, SPL/Harman·RTA·Sound Meter에 한꺼번에 적용됩니다."},
                      {"Reset to Defaults",
                       "네 가지 기준값을 초기값(-20 dBFS / 85 dB SPL / 94 dB SPL / -18 dBFS)으로 되돌립니다."}}),
            figure (3),
            subheading ("순서"),
            list ({"'Play Reference Signal'로 기준 신호를 재생합니다.",
                   "'Start Mic Monitor'를 켜고, 인터페이스의 입력 게인 노브로 입력 레벨을 -18 dBFS 근처에 맞춥니다.",
                   "캘리브레이터가 있으면 마이크에 끼우고 기준 음압(94 dB)을 맞춘 뒤 'Calibrate Mic'을 누릅니다.",
                   "다시 기준 신호를 재생하고, 화면에 표시되는 측정 SPL이 목표(예: 85 dB SPL)가 될 때까지 헤드유닛 "
                   "볼륨을 올립니다.",
                   "그 볼륨 위치를 사진으로 찍어두거나 적어둡니다 -- 이후 모든 측정은 이 볼륨에서 한다고 가정합니다."}),
            example ("마이크 캘리브레이션 계산 예시\n"
                     "캘리브레이터를 끼운 상태에서 입력이 -19.6 dBFS로 표시되고, 기준기 출력이 94.0 dB SPL이라면\n"
                     "오프셋 = 94.0 - (-19.6) = +113.6 dB.\n"
                     "이후 마이크가 -45.0 dBFS를 읽으면 실제 음압은 -45.0 + 113.6 = 68.6 dB SPL입니다."),
            note ("인터페이스의 입력 게인 노브를 조금이라도 돌리면 위에서 구한 오프셋이 무효가 됩니다. 게인을 바꿨다면 "
                  "캘리브레이션을 반드시 다시 하세요."),
        }));
    // figure (4) draws two synthetic responses, before and after correction, against a stylised
    // target curve.
    chapters.push_back (chapter (
        utf8 ("5. 그래프 읽는 법"),
        {
            heading ("좋은 응답과 나쁜 응답"),
            paragraph (
                "주파수 응답 그래프는 '어느 음높이가 얼마나 크게 들리는가'를 그린 것입니다. 왼쪽이 저음, 오른쪽이 "
                "고음이고, 위로 솟으면 그 대역이 과하게 들린다는 뜻입니다. 평평한 직선이 정답은 아니며, 차량에서는 "
                "저역이 조금 올라가고 고역이 완만히 내려가는 형태가 자연스럽게 들립니다 -- 그것이 Target Curve입니다."),
            figure (4),
            subheading ("무엇부터 고칠 것인가"),
            list ({"폭이 넓은 산과 골부터 잡습니다. 폭이 1옥타브 이상으로 넓은 굴곡이 실제로 귀에 들리는 음색 차이를 "
                   "만듭니다.",
                   "좁고 깊은 골은 대체로 그대로 둡니다 -- 위치를 옮겨야 풀리는 문제지 EQ로 메워지지 않습니다.",
                   "고역이 전체적으로 처졌다면 EQ보다 먼저 트위터 각도와 크로스오버를 확인합니다.",
                   "보정은 올리기보다 내리기를 우선합니다. 올리면 그만큼 앰프 여유와 유닛 수명을 깎아먹습니다."}),
            note ("한 번에 6 dB가 넘는 보정이 필요하다면 그건 EQ로 풀 문제가 아니라 설치(각도·위치·크로스오버·위상) "
                  "문제일 가능성이 큽니다."),
        }));
    // figure (5) plots the 2.5 kHz Linkwitz-Riley pair whose -6 dB crossing this chapter's example
    // values assume.
    chapters.push_back (chapter (
        utf8 ("6. 크로스오버 이해"),
        {
            heading ("어느 유닛에 어느 대역을 줄 것인가"),
            paragraph ("트위터에 저음을 넣으면 유닛이 망가지고, 미드에 고음까지 다 맡기면 소리가 탁해집니다. "
                       "크로스오버는 각 유닛이 잘하는 대역만 담당하도록 주파수를 나누는 필터입니다."),
            figure (5),
            example ("2웨이 + 서브 구성 예시\n"
                     "· 서브: LPF 80 Hz, LR 24 dB/oct\n"
                     "· 미드: HPF 80 Hz + LPF 2.5 kHz, LR 24 dB/oct\n"
                     "· 트위터: HPF 2.5 kHz, LR 24 dB/oct\n"
                     "인접한 두 유닛은 같은 주파수·같은 슬로프·같은 필터 타입으로 맞춰야 합쳐진 응답이 매끄럽습니다."),
            note ("트위터의 HPF는 제조사 권장값보다 낮추지 마세요. 슬로프를 완만하게(12 dB/oct) 두면 차단 주파수 "
                  "아래로도 상당한 에너지가 그대로 흘러 들어갑니다."),
        }));
    // The example's 0.65 m and 1.35 m match the distances labelled in figure (6).
    chapters.push_back (chapter (
        utf8 ("7. 타임 얼라인먼트"),
        {
            heading ("좌우 거리 차이를 시간으로 메우기"),
            paragraph (
                "국내 차량은 운전석이 왼쪽에 있으므로, 운전석에 앉으면 왼쪽 스피커가 오른쪽보다 훨씬 가깝습니다. "
                "그래서 같은 순간에 나간 소리가 귀에는 다른 시각에 도착하고, 무대가 왼쪽으로 쏠려 들립니다. 가까운 쪽 "
                "소리를 일부러 늦춰 두 소리가 동시에 도착하게 만드는 것이 타임 얼라인먼트입니다."),
            figure (6),
            subheading ("이 프로그램에서 하는 방법"),
            list ({"Tools > Delay Calc에 각 스피커까지의 거리를 입력하면 지연값(ms)을 바로 계산해 줍니다.",
                   "더 정확히 하려면 3. Time & Phase > Time Alignment에서 스윕을 재생해 실제 도달 시간을 측정합니다.",
                   "절대 지연시간이 필요하면 출력을 입력에 직결하고 'Calibrate Loopback'을 먼저 실행해 장비 자체의 "
                   "왕복 지연을 빼냅니다.",
                   "계산된 지연값을 차량 DSP의 각 채널 딜레이 항목에 입력합니다."}),
            example ("계산 예시\n"
                     "좌측 스피커까지 0.65 m, 우측 스피커까지 1.35 m일 때\n"
                     "차이 = 0.70 m,  음속 343 m/s  ->  지연 = 0.70 / 343 ≈ 2.04 ms\n"
                     "가까운 좌측 채널에 2.04 ms를 걸어 두 소리가 동시에 도착하게 만듭니다."),
        }));
}

// Returns the last chapter's blocks. buildManualContent numbers that chapter one past the final
// page chapter.
std::vector<ManualBlock> troubleshootingBlocks ()
{
    return {
        heading ("자주 겪는 문제"),
        subheading ("소리가 전혀 나오지 않습니다"),
        list ({"Device에서 출력 장치가 실제로 차량에 연결된 인터페이스인지 확인합니다.",
               "헤드유닛의 입력 소스가 AUX/외부입력으로 되어 있는지 확인합니다.",
               "Reference Level에서 출력 기준이 -40 dBFS처럼 지나치게 낮게 설정되어 있지 않은지 봅니다.",
               "Live EQ나 Crossover의 Preview가 켜진 채 필터가 해당 대역을 모두 잘라내고 있지 않은지 확인합니다."}),
        subheading ("소리가 '따따따' 끊깁니다"),
        paragraph ("오디오 버퍼가 모자라 생기는 끊김(언더런)입니다. Device에서 버퍼 크기를 512 또는 1024로 키우면 "
                   "대부분 해결됩니다. 노트북이 절전 모드거나 백신 검사가 도는 중에도 발생하니, 측정 중에는 전원을 "
                   "'고성능'으로 두고 다른 프로그램을 닫아두세요."),
        subheading ("마이크 입력이 잡히지 않습니다"),
        list ({"Device에서 입력 장치와 입력 채널이 마이크가 꽂힌 단자와 맞는지 확인합니다.",
               "콘덴서 마이크라면 인터페이스의 +48V 팬텀 전원을 켭니다.",
               "Windows 설정 > 개인정보 > 마이크에서 이 앱의 마이크 접근이 허용되어 있는지 확인합니다.",
               "Reference Level의 'Start Mic Monitor'로 실제 입력 레벨이 움직이는지 먼저 확인합니다."}),
        subheading ("SPL 숫자가 실제와 다릅니다"),
        paragraph ("마이크 캘리브레이션이 되어 있지 않거나, 캘리브레이션 이후 인터페이스의 입력 게인을 건드린 "
                   "경우입니다. Reference Level에서 다시 캘리브레이션하세요. 캘리브레이터가 없다면 믿을 수 있는 "
                   "소음계를 마이크 옆에 두고 핑크노이즈를 재생한 뒤, 소음계가 읽는 값을 기준값으로 입력해도 됩니다."),
        subheading ("측정할 때마다 그래프가 달라집니다"),
        paragraph (
            "마이크 위치, 헤드유닛 볼륨, 입력 게인 중 하나가 바뀌었을 가능성이 큽니다. 이 세 가지를 고정하는 것이 "
            "Reference Level 화면과 3점 측정 원칙의 목적입니다. 창문 개폐, 탑승 인원, 시동 여부도 결과를 바꿉니다."),
        note ("장치(인터페이스)를 바꾸거나 샘플레이트를 바꾸면 Time Alignment의 루프백 캘리브레이션과 마이크 "
              "캘리브레이션이 모두 무효가 됩니다. 두 가지를 다시 잡고 측정하세요."),
    };
}

// A step line is one digit and ')' followed by at least one more character, checked on a trimmed
// line. "1) Play" qualifies; "1)" is too short; "10) Play" fails because its second character is
// '0', so numbering past 9 turns into paragraph text.
bool isStepLine (const juce::String& line)
{
    return line.length () >= 3 && line[0] >= '0' && line[0] <= '9' && line[1] == ')';
}
} // namespace

// Appends without clearing. Calling it on a non-empty vector keeps the older chapters in front and
// adds the whole manual again.
void buildManualContent (std::vector<ManualChapter>& chapters)
{
    addIntroductoryChapters (chapters);

    // Pages without a help entry get no chapter; the numbers stay consecutive.
    int number = 8;
    // pageOrder decides chapter order. With all 23 ids known, the page chapters run from 8 to 30
    // and troubleshooting becomes 31.
    for (auto* id : pageOrder)
    {
        // A page with no menu entry is skipped without using up a number.
        const auto* info = findMenuInfo (id);
        if (info == nullptr)
            continue;

        const auto pageId = utf8 (id);
        const auto title = utf8 (info->title);
        std::vector<ManualBlock> blocks;
        // The heading shows the bare title; only the chapter title, used on the contents button,
        // gets the number.
        blocks.push_back (textBlock (ManualBlock::Heading, title));
        // A picture is added even when buttonHelpFor finds no rows. "lr_level" is such a page,
        // since it has no entry in buttonRows.
        blocks.push_back (picture (pageId, buttonHelpFor (pageId)));
        for (auto& b : parseHelpBody (utf8 (info->body)))
            blocks.push_back (std::move (b));
        // The worked example always closes the chapter, after every block the help body produced.
        const auto exampleText = exampleTextFor (pageId);
        if (exampleText.isNotEmpty ())
            blocks.push_back (textBlock (ManualBlock::Example, exampleText));

        // number++ hands out the current value, so the first page chapter is "8. " plus its title.
        // Afterwards number is one past the last chapter used.
        chapters.push_back (chapter (juce::String (number++) + ". " + title, std::move (blocks)));
    }

    // Uses number as the loop left it, without incrementing, since nothing follows.
    chapters.push_back (chapter (juce::String (number) + ". " + utf8 ("문제 해결"), troubleshootingBlocks ()));
}

// Scans the whole table and keeps table order. Ids compare exactly, so an unknown or differently
// cased id gives an empty list.
ManualButtonRows buttonHelpFor (const juce::String& pageId)
{
    ManualButtonRows rows;
    for (auto& r : buttonRows)
        if (pageId == utf8 (r.pageId))
            rows.emplace_back (utf8 (r.label), utf8 (r.text));
    return rows;
}

// Returns the first matching entry. For a page without one it returns the empty String, which
// buildManualContent tests with isNotEmpty.
juce::String exampleTextFor (const juce::String& pageId)
{
    for (auto& e : exampleTexts)
        if (pageId == utf8 (e.pageId))
            return utf8 (e.text);
    return {};
}

// Reads the body line by line, gathering plain lines into paragraphText and step lines into
// listItems. Whichever of the two a line interrupts is flushed as a block first, so blocks come
// out in text order. inTip holds from a "[팁]" line until the next section line and turns flushed
// paragraphs into Notes.
std::vector<ManualBlock> parseHelpBody (const juce::String& body)
{
    std::vector<ManualBlock> blocks;
    juce::String paragraphText;
    juce::StringArray listItems;
    bool inTip = false;

    // The block kind comes from inTip at flush time, not from when the lines were read, which is
    // why callers flush before changing inTip. Whitespace-only text makes no block.
    auto endParagraph = [&]
    {
        const auto text = paragraphText.trim ();
        if (text.isNotEmpty ())
            blocks.push_back (textBlock (inTip ? ManualBlock::Note : ManualBlock::Paragraph, text));
        paragraphText.clear ();
    };
    // An empty list makes no block, so repeated flushes add nothing.
    auto endList = [&]
    {
        if (listItems.isEmpty ())
            return;
        ManualBlock b;
        b.kind = ManualBlock::List;
        b.items = listItems;
        blocks.push_back (std::move (b));
        listItems.clear ();
    };

    juce::StringArray lines;
    lines.addLines (body);
    for (auto line : lines)
    {
        // Trimming lets indented help text still be recognised as a step or section, and makes a
        // line of only spaces count as blank.
        line = line.trim ();
        // A blank line separates blocks by closing both an open list and an open paragraph.
        if (line.isEmpty ())
        {
            endList ();
            endParagraph ();
        }
        else if (line.startsWithChar ('['))
        {
            // A section line; a tip runs until the next one and is shown as a note.
            endList ();
            // Flushed before inTip changes, so text gathered under the previous section keeps its
            // own Note or Paragraph kind.
            endParagraph ();
            // A tip section makes no subheading; its text becomes a Note.
            inTip = line.startsWith (utf8 ("[팁]"));
            // The title runs from after '[' to the first ']', or to the line's end when there is
            // no ']'. For example, "[Setup] Pick the device" gives the subheading "Setup" and
            // starts a paragraph with "Pick the device".
            const auto close = line.indexOfChar (']');
            if (!inTip)
                blocks.push_back (
                    textBlock (ManualBlock::Subheading, close < 0 ? line.substring (1) : line.substring (1, close)));
            // With no ']' the paragraph stays empty, since the whole rest of the line became the
            // title.
            if (close >= 0)
                paragraphText = line.substring (close + 1).trim ();
        }
        else if (!inTip && isStepLine (line))
        {
            // A paragraph in progress closes here so the list follows it. Inside a tip, step lines
            // stay paragraph text.
            endParagraph ();
            // Drops the number and ')', so "2) Press Start" becomes the item "Press Start".
            listItems.add (line.fromFirstOccurrenceOf (")", false, false).trim ());
        }
        else
        {
            // Consecutive plain lines join into one paragraph with "\n" between them, so the help
            // body's line breaks survive.
            endList ();
            if (paragraphText.isNotEmpty ())
                paragraphText << "\n";
            paragraphText << line;
        }
    }
    // At most one of the two is non-empty here, since every line branch flushes the other. The
    // order of these two flushes therefore does not matter.
    endList ();
    endParagraph ();
    return blocks;
}
