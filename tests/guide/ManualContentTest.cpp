/*
 * Checks the manual that buildManualContent produces. It must have 31 chapters with fixed titles.
 * The fixed-text chapters must match pinned block counts and FNV-1a hashes. Chapters 8 to 30 must
 * be assembled exactly from each page's menu info, button help rows, parsed help body and optional
 * example text. The serialise helpers flatten every block field with control-character separators,
 * so a whole chapter compares or hashes as one string. Small bodies pin how parseHelpBody turns
 * sections, steps, tips and blank lines into blocks.
 */
#include "guide/ManualContent.h"
#include "guide/AutoSteps.h"
#include "guide/MenuInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// Reads the literal as UTF-8 so that the Korean expectations become the same juce::String that the
// content code produces.
juce::String u8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

// 64-bit FNV-1a over UTF-8 bytes: pins a text byte for byte.
std::uint64_t fnv1a (const std::string& s)
{
    // Starts from the standard FNV-1a 64-bit offset basis and XORs each byte before multiplying by
    // the FNV prime, so byte order matters; an empty string hashes to the basis itself.
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s)
    {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string utf8 (const juce::String& s)
{
    return s.toStdString ();
}

// Every field of a block in one string, so whole chapters compare and hash as one value.
std::string serialise (const ManualBlock& b)
{
    // Fields end with \x01, list entries and rows are split by \x02, a row's label and text by
    // \x03, and each block ends with \x04, so items {"ab"} and {"a","b"} serialise differently;
    // changing this layout changes every pinned hash.
    std::string s = std::to_string (b.kind) + "\x01" + utf8 (b.text) + "\x01";
    // items is a juce::StringArray with an int size, while rows is a std::vector with a size_t
    // size, hence the two index types.
    for (int i = 0; i < b.items.size (); ++i)
        s += (i > 0 ? "\x02" : "") + utf8 (b.items[i]);
    s += "\x01" + utf8 (b.pageId) + "\x01";
    for (size_t i = 0; i < b.rows.size (); ++i)
        s += (i > 0 ? "\x02" : "") + utf8 (b.rows[i].first) + "\x03" + utf8 (b.rows[i].second);
    return s + "\x01" + std::to_string (b.figure) + "\x04";
}

// Because each block ends in \x04, block boundaries survive the concatenation and a block moved
// across a boundary changes the string.
std::string serialise (const std::vector<ManualBlock>& blocks)
{
    std::string s;
    for (auto& b : blocks)
        s += serialise (b);
    return s;
}

// Each test builds its own chapters into an empty vector, so no state carries over between tests.
std::vector<ManualChapter> buildChapters ()
{
    std::vector<ManualChapter> chapters;
    buildManualContent (chapters);
    return chapters;
}

// Page ids in chapter order: pageOrder[i] is chapter number i + 8 at index 7 + i, and its 23
// entries cover chapters 8 to 30.
const char* const pageOrder[] = {"device",     "channels", "xover",      "reflevel",     "soundmeter", "pinknoise",
                                 "levelmatch", "lr_level", "sweep",      "xoveralign",   "delay_calc", "scope",
                                 "rta",        "target",   "spl",        "eq_recommend", "liveeq",     "waterfall",
                                 "acoustics",  "thd",      "distortion", "impedance",    "session"};
} // namespace

TEST (ManualContent, ThirtyOneChaptersWithTheirTitles)
{
    // The title numbered N must sit at chapter index N - 1.
    const char* const titles[] = {
        "1. 시작하기",           "2. AUTO 모드로 따라 하기", "3. 마이크 설치",      "4. 레벨 기준 잡기",
        "5. 그래프 읽는 법",     "6. 크로스오버 이해",       "7. 타임 얼라인먼트",  "8. Device",
        "9. Channels",           "10. Crossover / EQ",       "11. Reference Level", "12. Sound Meter",
        "13. Pink Noise",        "14. Channel Level Match",  "15. L/R Level",       "16. Time Alignment",
        "17. Crossover Align",   "18. Delay Calculator",     "19. Oscilloscope",    "20. RTA Spectrum",
        "21. Target Curve",      "22. SPL / Harman",         "23. EQ Recommend",    "24. Live EQ",
        "25. Waterfall / Phase", "26. Room Acoustics",       "27. THD / IMD",       "28. Distortion Sweep",
        "29. Impedance",         "30. Save & Report",        "31. 문제 해결",
    };
    const auto chapters = buildChapters ();
    // Asserted rather than expected, so the loop never reads past the end of titles.
    ASSERT_EQ (chapters.size (), std::size (titles));
    for (size_t i = 0; i < chapters.size (); ++i)
        EXPECT_EQ (chapters[i].title, u8 (titles[i])) << "chapter " << i;

    // Two pages have a help entry but no chapter.
    for (auto& c : chapters)
        for (auto& b : c.blocks)
            if (b.kind == ManualBlock::PagePicture)
            {
                // These ids must not appear as a picture in any chapter block.
                EXPECT_NE (b.pageId, "channel_target");
                EXPECT_NE (b.pageId, "manual");
            }
}

TEST (ManualContent, IntroductionAndTroubleshootingAreStoredExactly)
{
    // One pinned chapter: its index, its block count and the hash of its serialised blocks.
    struct Row
    {
        size_t chapter;
        size_t blocks;
        std::uint64_t hash;
    };
    // Indexes 0 to 6 and 30 are the chapters not generated from a page, so any wording change in
    // them must be re-pinned here.
    const Row table[] = {
        {0, 10, 0xa63208138447a73cull}, {1, 12, 0x93f762f85faaa327ull},  {2, 6, 0xc39ba1971e2772d6ull},
        {3, 8, 0x222b7b324bde6dcaull},  {4, 6, 0x0c1ea2eb68d46598ull},   {5, 5, 0x07c7db247c3d35bfull},
        {6, 6, 0x2bd65e356b9f86e0ull},  {30, 12, 0x920248a4be9c760aull},
    };
    const auto chapters = buildChapters ();
    ASSERT_EQ (chapters.size (), 31u);
    for (auto& r : table)
    {
        const auto& c = chapters[r.chapter];
        // The count is checked on its own, so a missing or extra block shows up plainly before the
        // opaque hash mismatch.
        EXPECT_EQ (c.blocks.size (), r.blocks) << c.title;
        EXPECT_EQ (fnv1a (serialise (c.blocks)), r.hash) << c.title;
    }
}

TEST (ManualContent, IntroductoryBlocksSpotChecks)
{
    const auto chapters = buildChapters ();
    ASSERT_EQ (chapters.size (), 31u);

    // Chapter 1: its kinds in order, figures 0 and 1, a five-entry list, an example with line breaks.
    const auto& start = chapters[0].blocks;
    // The expected kind of each of the ten blocks of chapter 1, in order.
    const int kinds[] = {ManualBlock::Heading, ManualBlock::Paragraph,  ManualBlock::Subheading, ManualBlock::List,
                         ManualBlock::Figure,  ManualBlock::Subheading, ManualBlock::Paragraph,  ManualBlock::Figure,
                         ManualBlock::Example, ManualBlock::Note};
    ASSERT_EQ (start.size (), std::size (kinds));
    for (size_t i = 0; i < start.size (); ++i)
        EXPECT_EQ (start[i].kind, kinds[i]) << "block " << i;
    EXPECT_EQ (start[0].text, u8 ("시작하기 -- 처음 한 번만 읽으면 되는 장"));
    EXPECT_EQ (start[3].items.size (), 5);
    EXPECT_EQ (start[3].items[3], u8 ("인터페이스 출력 → 차량 AUX/헤드유닛 입력으로 연결할 케이블."));
    EXPECT_EQ (start[4].figure, 0);
    EXPECT_EQ (start[7].figure, 1);
    // The example block starts with a title line followed by bullet lines, each ended by \n.
    EXPECT_TRUE (start[8].text.startsWith (u8 ("처음 세팅 예시\n· Device: ASIO, 48 kHz, 버퍼 512 샘플\n")));

    // Chapters 3, 5, 6, 7 show figures 2, 4, 5, 6 as their third block; chapter 4 shows figure 3 fourth.
    const std::pair<size_t, size_t> figureAt[] = {{2, 2}, {3, 3}, {4, 2}, {5, 2}, {6, 2}};
    for (size_t i = 0; i < std::size (figureAt); ++i)
    {
        const auto& b = chapters[figureAt[i].first].blocks[figureAt[i].second];
        EXPECT_EQ (b.kind, ManualBlock::Figure) << chapters[figureAt[i].first].title;
        EXPECT_EQ (b.figure, (int) i + 2) << chapters[figureAt[i].first].title;
    }

    // Chapter 4's picture of "reflevel" has its own four rows, the last of which chapter 11 lacks.
    const auto& picture = chapters[3].blocks[2];
    EXPECT_EQ (picture.kind, ManualBlock::PagePicture);
    EXPECT_EQ (picture.pageId, "reflevel");
    const char* const labels[] = {"Play Reference Signal", "Start Mic Monitor", "Calibrate Mic", "Reset to Defaults"};
    ASSERT_EQ (picture.rows.size (), std::size (labels));
    for (size_t i = 0; i < picture.rows.size (); ++i)
        EXPECT_EQ (picture.rows[i].first, labels[i]);
    EXPECT_EQ (picture.rows[3].second,
               u8 ("네 가지 기준값을 초기값(-20 dBFS / 85 dB SPL / 94 dB SPL / -18 dBFS)으로 되돌립니다."));
    // The "reflevel" button help has only three rows, so chapter 4's four-row picture does not
    // come from buttonHelpFor; chapter 11 does, which is why it lacks "Reset to Defaults".
    EXPECT_EQ (buttonHelpFor ("reflevel").size (), 3u);

    // Chapter 2 counts and lists the steps of the step table, one line per step in its order.
    const auto& autoChapter = chapters[1].blocks;
    ASSERT_EQ (autoChapter.size (), 12u);
    // The step count as a number followed by the unit word, built from autoSteps so the chapter
    // must follow the step table's size.
    const auto steps = juce::String ((int) autoSteps ().size ()) + u8 ("단계");
    EXPECT_EQ (autoChapter[9].kind, ManualBlock::Heading);
    EXPECT_EQ (autoChapter[9].text, steps);
    // Blocks 1 and 4 must both mention the count, preceded by a space and followed by a particle.
    for (size_t i : {1u, 4u})
        EXPECT_TRUE (autoChapter[i].text.contains (" " + steps + u8 ("를"))) << autoChapter[i].text;
    // Block 10 holds one line per step; splitting it on line breaks must yield exactly as many
    // lines as autoSteps has entries.
    const auto list = juce::StringArray::fromLines (autoChapter[10].text);
    ASSERT_EQ ((size_t) list.size (), autoSteps ().size ());
    for (int i = 0; i < list.size (); ++i)
        EXPECT_TRUE (list[i].startsWith (juce::String (i + 1) + ". ")) << list[i];
    // Line index 11 must be "12. " followed by the title of step index 11, so the list order
    // follows the table.
    EXPECT_EQ (list[11], u8 ("12. ") + juce::String::fromUTF8 (autoSteps ()[11].title));

    // The troubleshooting chapter keeps the Windows setting as written.
    const auto& trouble = chapters[30].blocks;
    ASSERT_EQ (trouble.size (), 12u);
    EXPECT_EQ (trouble[0].kind, ManualBlock::Heading);
    EXPECT_EQ (trouble[6].kind, ManualBlock::List);
    EXPECT_EQ (trouble[6].items[2],
               u8 ("Windows 설정 > 개인정보 > 마이크에서 이 앱의 마이크 접근이 허용되어 있는지 확인합니다."));
    EXPECT_EQ (trouble[11].kind, ManualBlock::Note);
}

TEST (ManualContent, PageChaptersJoinHelpPictureRowsAndExample)
{
    const auto chapters = buildChapters ();
    ASSERT_EQ (chapters.size (), 31u);
    for (size_t i = 0; i < std::size (pageOrder); ++i)
    {
        // Rebuilds the chapter the way the content is expected to be built: heading with the menu
        // title, page picture with the button rows, parsed body blocks, then an example block only
        // when one exists.
        const juce::String id (pageOrder[i]);
        const auto* info = findMenuInfo (id);
        // Asserted so that every id in pageOrder has a menu entry before info is dereferenced.
        ASSERT_NE (info, nullptr) << id;
        // Chapter index 7 + i carries the number i + 8 in its title.
        const auto& c = chapters[7 + i];
        SCOPED_TRACE (c.title);
        EXPECT_EQ (c.title, juce::String ((int) i + 8) + ". " + u8 (info->title));

        std::vector<ManualBlock> expected;
        ManualBlock heading;
        heading.kind = ManualBlock::Heading;
        heading.text = u8 (info->title);
        expected.push_back (heading);
        ManualBlock picture;
        picture.kind = ManualBlock::PagePicture;
        picture.pageId = id;
        picture.rows = buttonHelpFor (id);
        expected.push_back (picture);
        const auto body = parseHelpBody (u8 (info->body));
        // Every page body must yield at least three blocks.
        EXPECT_GE (body.size (), 3u);
        expected.insert (expected.end (), body.begin (), body.end ());
        if (exampleTextFor (id).isNotEmpty ())
        {
            ManualBlock example;
            example.kind = ManualBlock::Example;
            example.text = exampleTextFor (id);
            expected.push_back (example);
        }
        // Comparing serialised forms checks every field, including rows and figure, in one step.
        EXPECT_EQ (serialise (c.blocks), serialise (expected));
    }
}

TEST (ManualContent, ButtonRowsOfEveryPage)
{
    // Button-row counts for 22 pages: lr_level is the one pageOrder entry that has none. The
    // counts sum to 50.
    const std::pair<const char*, size_t> counts[] = {
        {"device", 2},     {"channels", 2},  {"xover", 3},      {"reflevel", 3},     {"levelmatch", 2},
        {"pinknoise", 2},  {"sweep", 2},     {"scope", 3},      {"soundmeter", 3},   {"rta", 4},
        {"waterfall", 1},  {"target", 1},    {"spl", 3},        {"liveeq", 4},       {"acoustics", 1},
        {"thd", 1},        {"impedance", 1}, {"delay_calc", 2}, {"eq_recommend", 2}, {"distortion", 1},
        {"xoveralign", 2}, {"session", 5},
    };
    std::string all;
    size_t total = 0;
    for (auto& [id, n] : counts)
    {
        const auto rows = buttonHelpFor (id);
        EXPECT_EQ (rows.size (), n) << id;
        total += rows.size ();
        for (auto& r : rows)
            all += utf8 (r.first) + "\x03" + utf8 (r.second) + "\x02";
    }
    EXPECT_EQ (total, 50u);
    EXPECT_EQ (fnv1a (all), 0xa4242a9d55b801edull);

    // Lookup is exact: a capital letter, a trailing space or an empty id finds no rows.
    for (auto* id : {"lr_level", "channel_target", "manual", "", "Device", "xover "})
        EXPECT_TRUE (buttonHelpFor (id).empty ()) << id;

    const auto session = buttonHelpFor ("session");
    ASSERT_EQ (session.size (), 5u);
    EXPECT_EQ (session[0].first, u8 ("리포트 미리보기"));
    EXPECT_EQ (session[4].first, u8 ("HTML 리포트 만들기..."));
    // The label is plain ASCII, so it compares without u8.
    EXPECT_EQ (buttonHelpFor ("soundmeter")[1].first, "calibrate...");
}

TEST (ManualContent, ExampleTextsOfTenPages)
{
    // One pinned example: page id, hash, and length in UTF-8 bytes, not characters.
    struct Row
    {
        const char* id;
        std::uint64_t hash;
        size_t bytes;
    };
    const Row table[] = {
        {"device", 0x7646c37e5a073055ull, 165},     {"xover", 0x172b2b8aa61ec76aull, 149},
        {"levelmatch", 0xb1fdfb934f31aa06ull, 147}, {"sweep", 0xa4edc6f41ca0c6a4ull, 151},
        {"rta", 0x0a06ea3a7ffc2dc0ull, 160},        {"spl", 0xec464e6fdf47757full, 166},
        {"distortion", 0x20d71b5109f7fecfull, 222}, {"xoveralign", 0xe78ecb2b49a46282ull, 224},
        {"session", 0x126628321179345dull, 194},    {"liveeq", 0xa2a4a7764ecbd659ull, 205},
    };
    int withExample = 0;
    // Exactly ten pages have an example; since the table lists ten ids from pageOrder, those are
    // the ones.
    for (auto* id : pageOrder)
        withExample += exampleTextFor (id).isNotEmpty () ? 1 : 0;
    EXPECT_EQ (withExample, 10);
    for (auto& r : table)
    {
        const auto text = utf8 (exampleTextFor (r.id));
        EXPECT_EQ (text.size (), r.bytes) << r.id;
        EXPECT_EQ (fnv1a (text), r.hash) << r.id;
    }
    // Only the first line, without its newline, is compared word for word.
    EXPECT_EQ (exampleTextFor ("device").upToFirstOccurrenceOf ("\n", false, false),
               u8 ("권장 예시) 드라이버 ASIO, 샘플레이트 48 kHz, 버퍼 512 샘플."));
    for (auto* id : {"channels", "lr_level", "manual", ""})
        EXPECT_TRUE (exampleTextFor (id).isEmpty ()) << id;
}

TEST (ManualContent, HelpBodyBecomesBlocks)
{
    struct Expected
    {
        int kind;
        const char* text; // list entries joined by "|"
    };
    struct Case
    {
        const char* name;
        const char* body;
        std::vector<Expected> blocks;
    };
    // Short aliases keep each expected block in the table to one compact pair.
    const int H = ManualBlock::Subheading, P = ManualBlock::Paragraph, L = ManualBlock::List, N = ManualBlock::Note;
    // The cases fix the parser's rules. A "[name]" at the start of a line becomes a Subheading,
    // and text after it starts a paragraph. A single digit, ")" and text makes a trimmed list
    // entry. Other lines join into a paragraph with \n. A blank line closes the current block. The
    // "[팁]" section turns the following text, steps included, into Note blocks until the next
    // section. Two-digit, lettered or parenthesised numbers, and brackets inside a line, stay
    // plain text.
    const Case cases[] = {
        {"section line with text after it",
         "[극성 판정] 미드와 트위터의 극성을 봅니다.\n다음 줄도 같은 문단",
         {{H, "극성 판정"}, {P, "미드와 트위터의 극성을 봅니다.\n다음 줄도 같은 문단"}}},
        {"section alone, then a paragraph", "[개요]\n첫 줄\n둘째 줄", {{H, "개요"}, {P, "첫 줄\n둘째 줄"}}},
        {"steps make one list", "[측정법]\n1) 첫째\n2)  둘째  \n3) 셋째", {{H, "측정법"}, {L, "첫째|둘째|셋째"}}},
        {"a paragraph line ends the list", "1) 하나\n설명 줄\n2) 둘", {{L, "하나"}, {P, "설명 줄"}, {L, "둘"}}},
        {"a step ends the paragraph", "설명\n1) 첫째", {{P, "설명"}, {L, "첫째"}}},
        {"blank line ends a list", "1) a\n2) b\n\n3) c", {{L, "a|b"}, {L, "c"}}},
        {"blank line ends a paragraph", "첫 문단\n\n둘째 문단", {{P, "첫 문단"}, {P, "둘째 문단"}}},
        {"tip text opens a note; a step stays note text",
         "[팁] 먼저 확인하세요.\n1) 이 줄도 팁입니다",
         {{N, "먼저 확인하세요.\n1) 이 줄도 팁입니다"}}},
        {"a tip runs until the next section",
         "[팁]\n팁 문장\n\n다음 문단도 팁\n[주의] 조심하세요\n1) 단계",
         {{N, "팁 문장"}, {N, "다음 문단도 팁"}, {H, "주의"}, {P, "조심하세요"}, {L, "단계"}}},
        {"not steps", "1)\na) 글자\n10) 두 자리\n(1) 괄호", {{P, "1)\na) 글자\n10) 두 자리\n(1) 괄호"}}},
        {"a bracket inside a line is text", "값은 [dB] 단위입니다", {{P, "값은 [dB] 단위입니다"}}},
        {"lines are trimmed", "   [개요]   \n   본문   \n\t", {{H, "개요"}, {P, "본문"}}},
        {"carriage returns break lines", "[개요]\r본문\r\n둘째", {{H, "개요"}, {P, "본문\n둘째"}}},
        {"empty body", "", {}},
        {"blank lines only", "\n \n\n", {}},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto blocks = parseHelpBody (u8 (c.body));
        // Asserted so that the inner loop can index both vectors safely.
        ASSERT_EQ (blocks.size (), c.blocks.size ());
        for (size_t i = 0; i < blocks.size (); ++i)
        {
            EXPECT_EQ (blocks[i].kind, c.blocks[i].kind) << "block " << i;
            // List blocks are checked through their items joined by "|", since their text field is
            // not what carries the entries.
            if (blocks[i].kind == ManualBlock::List)
                EXPECT_EQ (blocks[i].items.joinIntoString ("|"), u8 (c.blocks[i].text)) << "block " << i;
            else
                EXPECT_EQ (blocks[i].text, u8 (c.blocks[i].text)) << "block " << i;
        }
    }
}

TEST (ManualContent, DeviceHelpBodyParses)
{
    // The real device help must parse into five blocks: a section, a paragraph, a second section,
    // a five-step list and a note.
    const auto* info = findMenuInfo ("device");
    ASSERT_NE (info, nullptr);
    const auto blocks = parseHelpBody (u8 (info->body));
    ASSERT_EQ (blocks.size (), 5u);
    EXPECT_EQ (blocks[0].kind, ManualBlock::Subheading);
    EXPECT_EQ (blocks[0].text, u8 ("개요"));
    EXPECT_EQ (blocks[1].kind, ManualBlock::Paragraph);
    EXPECT_EQ (blocks[2].text, u8 ("측정법"));
    EXPECT_EQ (blocks[3].kind, ManualBlock::List);
    EXPECT_EQ (blocks[3].items.size (), 5);
    EXPECT_TRUE (blocks[3].items[0].startsWith (u8 ("드라이버 타입(ASIO 권장")));
    EXPECT_EQ (blocks[4].kind, ManualBlock::Note);
    EXPECT_TRUE (blocks[4].text.startsWith (u8 ("마이크가 2번 입력에")));
}
