// The styled-text engine on records built here and measured with the
// program's fonts: caret points and hit tests, word steps, typing into runs,
// deleting and restyling ranges, stored line ends, a selection copied out as
// a record and records pasted in (forged ones refused), the highlight and
// scrolling.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../render/DibCanvas.h"
#include "../render/RenderFixture.h"
#include "StyledRecords.h"
#include "render/Render.h"

namespace {

// Exercises the styled-text engine through one layout and one off-screen canvas that the fixture
// makes anew for each test. A test builds a record byte by byte, has it measured into the layout,
// sets the selection or the requested style there, and calls the engine. It then parses the
// layout's record back and compares text, runs and styles, or compares caret points, hit tests and
// inverted pixels. Measuring comes before the other calls, because they work on the lines and the
// record it leaves in the layout. Expected positions come from the layout's own line heights and
// caret points where they depend on the fonts, so few pixel numbers are fixed.
const TestStyle kPlain = {kTestTimes, 12, 0};
const TestStyle kBold = {kTestTimes, 12, 1};
const TestStyle kLarge = {kTestTahoma, 18, 2};
const TestStyle kSmall = {kTestTahoma, 9, 0};

// One letter per character naming its style, for comparing whole texts.
std::string StyleLetters(const ParsedRecord& r, const std::vector<TestStyle>& names)
{
    // Compares styles by value and not by index, so the tests do not depend on the order in which
    // the engine keeps its style table. A style that is not in names gives '?', which matches no
    // expected string. With names {kPlain, kBold}, the text "aaBB" with runs at 0 and 2 gives
    // "AABB".
    std::string out;
    for (size_t i = 0; i < r.text.size(); ++i) {
        const TestStyle s = r.StyleAt(i);
        char letter = '?';
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == s)
                letter = static_cast<char>('A' + k);
        out.push_back(letter);
    }
    return out;
}

class StyledTextEngine : public RenderFixture {
protected:
    void SetUp() override
    {
        // The zoom is fixed before anything is measured, since the tests expect the same pixel
        // positions on every run. A canvas that could not be made fails here, and the test body is
        // then skipped.
        RenderFixture::SetUp();
        SetZoomPercent(100);
        layout = std::make_unique<TextLayout>();
        canvas = std::make_unique<DibCanvas>(400, 300);
        ASSERT_TRUE(canvas->ok());
    }

    // Puts a record into the layout in a rectangle 300 high at the origin. The rectangle and the
    // alignment are set before measuring, which needs the width to break lines. Load sets no
    // selection and no size limit itself, so a test sets those after it. keepBreaks set to 1 makes
    // the line ends stored in the record count instead of the width.
    void Load(const std::vector<uint8_t>& record, int width = 400, int alignment = 0, int keepBreaks = 0)
    {
        layout->rect[0] = 0;
        layout->rect[1] = 0;
        layout->rect[2] = width;
        layout->rect[3] = 300;
        layout->alignment = static_cast<int16_t>(alignment);
        ASSERT_EQ(MeasureStyledText(layout.get(), record.data(), record.size(), keepBreaks), 1);
    }
    // The anchor may lie after the end, as after dragging backwards; several tests pass the two in
    // that order on purpose. Equal values are a plain caret.
    void Select(int anchor, int end)
    {
        layout->anchor = static_cast<int16_t>(anchor);
        layout->end = static_cast<int16_t>(end);
    }
    // ApplyStyleToRange takes no style argument: it reads the style to apply from these three
    // fields, so this must be called before it.
    void Request(const TestStyle& s)
    {
        layout->requestedFont = s.font;
        layout->requestedSize = s.size;
        layout->requestedStyle = s.bits;
    }
    ParsedRecord Parsed() const { return ParseLayout(*layout); }

    std::unique_ptr<TextLayout> layout;
    std::unique_ptr<DibCanvas> canvas;
};

TEST_F(StyledTextEngine, CaretOfAnEmptyTextAndAfterAFinalLineEnd)
{
    // The alignments are the GDI values: 0 left, 6 centre, 2 right. In a width of 400 the
    // right-aligned caret stands at 399, the last pixel inside the rectangle, and the centred one
    // at 199 or 200 depending on the case.
    struct Row {
        int alignment;
        int emptyX;    // the caret of an empty text (trailing)
        int belowX;    // the caret after "ab" CR LF
    } rows[] = {{0, 0, 0}, {6, 199, 200}, {2, 399, 399}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alignment);
        Load(BuildRecord({{0, 0}}, {kPlain}, u""), 400, row.alignment);
        // An empty text has no lines at all, so the caret point and the hit test must not rely on
        // a first line being there.
        EXPECT_EQ(layout->lineCount, 0);
        POINT p = CaretPointOfPos(layout.get(), canvas->dc(), 0, 1);
        EXPECT_EQ(p.x, row.emptyX);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), 50, 5), 0);

        Load(BuildRecord({{0, 0}}, {kPlain}, u"ab\r\n"), 400, row.alignment);
        // The final CR LF adds no second line to the count. Position 4, after it, therefore has no
        // line of its own, and its caret is placed one line height down.
        ASSERT_EQ(layout->lineCount, 1);
        p = CaretPointOfPos(layout.get(), canvas->dc(), 4, 1);
        EXPECT_EQ(p.y, layout->lineHeights[0]) << "the caret stands on an empty line below";
        EXPECT_EQ(p.x, row.belowX);
        // A click right of the first line lands before its line end.
        EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), 399, 2), 2);
        EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), 10, layout->lineHeights[0] + 3), 4);
    }
}

TEST_F(StyledTextEngine, CaretPointsAndHitTestsMeetAtEveryPosition)
{
    // Two lines, fonts changing inside words, every alignment.
    const std::u16string text = u"Hello world\r\nsecond line";
    for (int alignment : {0, 2, 6}) {
        SCOPED_TRACE(alignment);
        // The runs start at 8, inside "world", and at 16, inside "second", so both lines hold two
        // styles and a position must be found by adding up widths in different fonts.
        Load(BuildRecord({{0, 0}, {8, 1}, {16, 2}}, {kPlain, kBold, kLarge}, text), 400, alignment);
        ASSERT_EQ(layout->lineCount, 2);
        for (int p = 0; p <= static_cast<int>(text.size()); ++p) {
            if (p == 12)
                continue;   // inside the line end: the caret goes before it
            const POINT point = CaretPointOfPos(layout.get(), canvas->dc(), p, 0);
            // A round trip: the point of each position must hit that same position again. The 2
            // added to y moves the point off the line's top edge into the line. Position 24, the
            // end of the text, is included.
            EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), point.x, point.y + 2), p) << "position " << p;
        }
        const POINT first = CaretPointOfPos(layout.get(), canvas->dc(), 0, 0);
        EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), first.x - 30, 2), 0) << "left of a line: its start";
        EXPECT_EQ(HitTestChar(layout.get(), canvas->dc(), 0, 299), static_cast<int>(text.size()))
            << "below the last line: the end";
        // The second line starts below the first, as high as its larger font.
        EXPECT_EQ(CaretPointOfPos(layout.get(), canvas->dc(), 13, 0).y, layout->lineHeights[0]);
        EXPECT_GT(layout->lineHeights[1], layout->lineHeights[0]);
    }
}

TEST_F(StyledTextEngine, WordSteps)
{
    // Positions: "one" at 0, two spaces at 3, "two" at 5, CR LF at 8, "three" at 10, the end at
    // 15. WordEndAfter goes past the white space that follows the word, so from 0 it gives 5, the
    // start of the next word, and not 3. The line end counts as white space too: from 5 it gives
    // 10. Both stop at the ends of the text.
    Load(BuildRecord({{0, 0}}, {kPlain}, u"one  two\r\nthree"));
    struct Row {
        int position, before, after;
    } rows[] = {
        {0, 0, 5},   {2, 0, 5},  {5, 0, 10}, {6, 5, 10},
        {8, 5, 10},  {10, 5, 15}, {12, 10, 15}, {15, 10, 15},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WordStartBefore(layout.get(), row.position), row.before) << "before " << row.position;
        EXPECT_EQ(WordEndAfter(layout.get(), row.position), row.after) << "after " << row.position;
    }
}

TEST_F(StyledTextEngine, TypingContinuesTheStyleOnTheLeft)
{
    const std::vector<TestStyle> names = {kPlain, kBold};
    struct Row {
        int at;
        const char* styles;
        const char16_t* text;
    } rows[] = {
        {2, "AAABB", u"aaxBB"},   // at the boundary: the run on the left
        {0, "AAABB", u"xaaBB"},   // at 0: the first run
        {4, "AABBB", u"aaBBx"},   // at the end: the last run
        {3, "AABBB", u"aaBxB"},
    };
    for (const Row& row : rows) {
        // Loaded afresh for each row, so that one insertion does not shift the positions of the
        // next. Typing at 2 lengthens the plain run and the bold run's start has to move from 2 to
        // 3.
        Load(BuildRecord({{0, 0}, {2, 1}}, names, u"aaBB"));
        Select(row.at, row.at);
        // Copies the style at the caret into the layout's current font, size and style, which are
        // checked before the insertion changes the text.
        SyncCaretAttributes(layout.get());
        const TestStyle current = {layout->currentFont, layout->currentSize, layout->currentStyle};
        EXPECT_EQ(current, row.at == 0 || row.at <= 2 ? kPlain : kBold) << "caret attributes at " << row.at;
        // The result is the number of characters put in, here 1; 0 means that nothing was
        // inserted.
        ASSERT_EQ(InsertPlainText(layout.get(), L"x"), 1);
        const ParsedRecord r = Parsed();
        EXPECT_EQ(r.text, std::u16string(row.text));
        EXPECT_EQ(StyleLetters(r, names), row.styles) << "typed at " << row.at;
        EXPECT_EQ(layout->length, 5);
    }
}

TEST_F(StyledTextEngine, RestylingRanges)
{
    const std::vector<TestStyle> names = {kPlain, kBold, kLarge, kSmall};
    struct Row {
        std::vector<TestRun> runs;
        std::vector<TestStyle> styles;
        TestStyle requested;
        int start, count;
        const char* expected;
        // The counts show that no spare runs or styles are left behind. A range in the middle of a
        // run needs a run for itself and one to resume the old style after it, while a range
        // touching either end of the text needs one fewer. In the last row three runs of styles 0,
        // 1, 0 join into one and the bold style goes.
        size_t runCount, styleCount;
    } rows[] = {
        {{{0, 0}}, {kPlain}, kBold, 2, 2, "AABBAA", 3, 2},              // the middle of a run: three runs
        {{{0, 0}}, {kPlain}, kPlain, 0, 6, "AAAAAA", 1, 1},             // all to its own style: reused
        {{{0, 0}}, {kPlain}, kBold, 0, 3, "BBBAAA", 2, 2},
        {{{0, 0}}, {kPlain}, kBold, 3, 3, "AAABBB", 2, 2},
        {{{0, 0}, {2, 1}, {4, 2}}, {kPlain, kBold, kLarge}, kSmall, 1, 4, "ADDDDC", 3, 3},   // the bold style goes
        {{{0, 0}, {3, 1}}, {kPlain, kBold}, kLarge, 1, 2, "ACCBBB", 3, 3},                   // ends at a boundary
        {{{0, 0}, {2, 1}, {4, 0}}, {kPlain, kBold}, kPlain, 0, 6, "AAAAAA", 1, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        Load(BuildRecord(row.runs, row.styles, u"abcdef"));
        Request(row.requested);
        EXPECT_EQ(ApplyStyleToRange(layout.get(), row.start, row.count), 1);
        const ParsedRecord r = Parsed();
        EXPECT_EQ(r.text, u"abcdef");
        EXPECT_EQ(StyleLetters(r, names), row.expected);
        EXPECT_EQ(r.runs.size(), row.runCount);
        EXPECT_EQ(r.styles.size(), row.styleCount);
        // The layout keeps its own run count beside the one in the record's head, and the two must
        // agree after every change.
        EXPECT_EQ(layout->runCount, static_cast<int16_t>(row.runCount));
        // The first run must start at 0, or the first characters would belong to no run.
        EXPECT_EQ(r.runs.front().start, 0);
    }

    // No room for two more runs and one more style: the text keeps its style.
    const std::vector<uint8_t> record = BuildRecord({{0, 0}}, {kPlain}, u"abcdef");
    Load(record);
    // The record takes 4 + 4 + 6 + 14 = 28 bytes. Two runs of 4 bytes and one style of 6 bring it
    // to 42, so a limit of 41 must refuse the change and 42, an exact fit, must allow it.
    layout->sizeLimit = static_cast<int16_t>(record.size() + 2 * 4 + 6 - 1);
    Request(kBold);
    EXPECT_EQ(ApplyStyleToRange(layout.get(), 2, 2), 0);
    EXPECT_EQ(StyleLetters(Parsed(), names), "AAAAAA");
    layout->sizeLimit = static_cast<int16_t>(record.size() + 2 * 4 + 6);
    EXPECT_EQ(ApplyStyleToRange(layout.get(), 2, 2), 1);
    EXPECT_EQ(StyleLetters(Parsed(), names), "AABBAA");
    EXPECT_LE(Parsed().Size(), static_cast<size_t>(layout->sizeLimit));
}

TEST_F(StyledTextEngine, DeletingRanges)
{
    const std::vector<TestStyle> names = {kPlain, kBold, kLarge};
    struct Row {
        int from, to;
        const char16_t* text;
        const char* styles;
        // Counts the styles left in the record. Deleting 2 to 7 drops the bold run and its style,
        // and the large run moves from 6 to 2. Deleting 0 to 3 keeps all three: the empty first
        // run and the bold run both start at 0, and the later one decides the style of the first
        // character.
        size_t styleCount;
    } rows[] = {
        {2, 7, u"aacc", "AACC", 2},   // a run wholly inside goes, the last one moves up
        {3, 6, u"aaaccc", "AAACCC", 2},
        {4, 9, u"aaab", "AAAB", 2},   // to the end
        {0, 3, u"bbbccc", "BBBCCC", 3},   // the first run stays, empty, at 0
        {7, 2, u"aacc", "AACC", 2},   // the anchor after the end
        {5, 5, u"aaabbbccc", "AAABBBCCC", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        Load(BuildRecord({{0, 0}, {3, 1}, {6, 2}}, names, u"aaabbbccc"));
        Select(row.from, row.to);
        DeleteSelectionText(layout.get());
        const ParsedRecord r = Parsed();
        EXPECT_EQ(r.text, std::u16string(row.text));
        EXPECT_EQ(StyleLetters(r, names), row.styles);
        EXPECT_EQ(r.styles.size(), row.styleCount);
        // The caret collapses to the lower of the two positions, whichever of them was the anchor.
        EXPECT_EQ(layout->anchor, std::min(row.from, row.to));
        EXPECT_EQ(layout->end, layout->anchor);
    }

    // Cutting everything leaves one run at 0 with the first run's style.
    Load(BuildRecord({{0, 0}, {3, 1}, {6, 2}}, names, u"aaabbbccc"));
    Select(0, 9);
    DeleteSelectionText(layout.get());
    const ParsedRecord r = Parsed();
    EXPECT_EQ(r.text, u"");
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0], (TestRun{0, 0}));
    ASSERT_EQ(r.styles.size(), 1u);
    EXPECT_EQ(r.styles[0], kPlain);
    EXPECT_EQ(layout->length, 0);
}

TEST_F(StyledTextEngine, StoredLineEndsHoldWhateverTheFontsMeasure)
{
    // Marks after "one two" and "three four"; the second run is large.
    const std::vector<uint8_t> record =
        BuildRecord({{0, 0}, {4, 1}}, {kPlain, kLarge}, u"one two\x04three four\x04" u"five");
    // A width of 4 is too narrow for a word and 5000 holds the whole text on one line, so wrapping
    // by width would give other lines in both cases. Only the stored marks can give the three
    // expected ones.
    for (int width : {4, 5000}) {
        SCOPED_TRACE(width);
        Load(record, width, 0, 1);
        ASSERT_EQ(layout->lineCount, 3);
        EXPECT_EQ(layout->lineStarts[0], 0);
        // Line starts count text without the marks: "one two" has 7 characters and "three four"
        // 10, so the lines start at 0, 7 and 17 and the text ends at 21.
        EXPECT_EQ(layout->lineStarts[1], 7);
        EXPECT_EQ(layout->lineStarts[2], 17);
        EXPECT_EQ(layout->length, 21) << "the marks are not text";
        EXPECT_GT(layout->lineWidths[1], layout->lineWidths[2]);

        std::vector<uint8_t> stored(4096);
        const size_t size = CopyStyledText(stored.data(), stored.size(), layout.get());
        ASSERT_GT(size, 0u);
        // Copying out puts the marks back, one after each line. The last line gets one as well,
        // although the loaded record had none there.
        EXPECT_EQ(ParseRecord(stored.data()).text, u"one two\x04three four\x04" u"five\x04");
    }
}

TEST_F(StyledTextEngine, SelectionRecordsCarryTheirRunsAndStyles)
{
    Load(BuildRecord({{0, 0}, {2, 1}, {4, 2}}, {kPlain, kBold, kLarge}, u"aaBBcc"));
    // Anchor after end: the range is still 1 to 5, "aBBc".
    Select(5, 1);
    HGLOBAL block = BuildSelectionRecord(layout.get());
    ASSERT_NE(block, nullptr);
    std::vector<uint8_t> bytes(GlobalSize(block));
    memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    const ParsedRecord r = ParseRecord(bytes.data());
    EXPECT_EQ(r.text, u"aBBc");
    // Run starts are counted from the start of the selection: 2 and 4 become 1 and 3, and the run
    // that began before the selection starts at 0. The record takes 4 + 12 + 18 + 10 = 44 bytes.
    EXPECT_EQ(r.runs, (std::vector<TestRun>{{0, 0}, {1, 1}, {3, 2}}));
    EXPECT_EQ(r.styles, (std::vector<TestStyle>{kPlain, kBold, kLarge}));
    EXPECT_EQ(bytes.size(), r.Size()) << "a block of exactly the record's size";

    // Pasted into another text it keeps its styles and leaves the caret after it.
    TextLayout* copy = layout.release();
    // Load and Select work on whatever layout points to, so the target of the paste takes the
    // place of the source, which lives on under the name copy until it is deleted below.
    layout = std::make_unique<TextLayout>();
    Load(BuildRecord({{0, 0}}, {kSmall}, u"xy"));
    Select(1, 1);
    EXPECT_EQ(PasteStyledRecord(layout.get(), block), 1);
    const std::vector<TestStyle> names = {kPlain, kBold, kLarge, kSmall};
    EXPECT_EQ(Parsed().text, u"xaBBcy");
    // The "y" after the pasted text must return to the small style, so the paste has to resume the
    // split run. The caret moves from 1 past four characters to 5.
    EXPECT_EQ(StyleLetters(Parsed(), names), "DABBCD");
    EXPECT_EQ(layout->anchor, 5);
    EXPECT_EQ(layout->end, 5);
    GlobalFree(block);
    delete copy;

    // A stored style index past the style count reads as style 0.
    Load(BuildRecord({{0, 0}, {2, 600}}, {kBold}, u"abcd"));
    Select(0, 4);
    block = BuildSelectionRecord(layout.get());
    ASSERT_NE(block, nullptr);
    const ParsedRecord odd = ParseRecord(static_cast<const uint8_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    EXPECT_EQ(odd.styles, (std::vector<TestStyle>{kBold}));
    // Both runs now name style 0 but are not joined; the selection record keeps the run boundaries
    // as they were.
    EXPECT_EQ(odd.runs, (std::vector<TestRun>{{0, 0}, {2, 0}}));
    GlobalFree(block);

    // Nothing selected: no record.
    Select(2, 2);
    EXPECT_EQ(BuildSelectionRecord(layout.get()), nullptr);
}

TEST_F(StyledTextEngine, ForgedRecordsAreRefusedWhole)
{
    const std::vector<uint8_t> good = BuildRecord({{0, 0}, {1, 1}}, {kPlain, kBold}, u"ab");
    // Overwrites one 16-bit word, low byte first, in a copy of the good record. Offsets: 0 run
    // count, 2 style count, 4 and 6 the first run's start and style, 8 and 10 the second run's.
    // The styles follow at 12 and the text at 24.
    auto with = [&](size_t offset, uint16_t value) {
        std::vector<uint8_t> r = good;
        r[offset] = static_cast<uint8_t>(value);
        r[offset + 1] = static_cast<uint8_t>(value >> 8);
        return r;
    };
    std::vector<uint8_t> noNul = good;
    // Cuts off the two bytes of the NUL, so the text runs up to the very end of the block and a
    // search for its end must stop there.
    noNul.resize(noNul.size() - 2);
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"run count past the block", with(0, 5000)},
        {"style count past the block", with(2, 3000)},
        {"a run starting past the text", with(8, 9)},
        {"a style index past the styles", with(10, 2)},
        {"runs going backwards", with(4, 2)},
        {"runs without styles", with(2, 0)},
        {"no NUL inside the block", noNul},
        {"a block of two bytes", {1, 0}},
    };
    for (const Row& row : rows) {
        Load(BuildRecord({{0, 0}}, {kSmall}, u"xy"));
        Select(1, 1);
        // The record of "xy" takes 20 bytes, so 64 cover all of it and some bytes behind it. A
        // paste that is refused halfway would show up here as a changed count, run or character.
        const std::vector<uint8_t> before(layout->record, layout->record + 64);
        HGLOBAL block = BlockOf(row.bytes);
        EXPECT_EQ(PasteStyledRecord(layout.get(), block), 0) << row.what;
        EXPECT_EQ(std::vector<uint8_t>(layout->record, layout->record + 64), before) << row.what;
        GlobalFree(block);
    }
    // The unforged record goes in.
    HGLOBAL block = BlockOf(good);
    // Goes into the layout left by the last row, still "xy" with the caret at 1, which also shows
    // that the layout remains usable after a refusal.
    EXPECT_EQ(PasteStyledRecord(layout.get(), block), 1);
    EXPECT_EQ(Parsed().text, u"xaby");
    GlobalFree(block);
}

TEST_F(StyledTextEngine, PastesStayWithinTheSizeLimit)
{
    // The limit of a lyric editor: 63 bytes.
    const std::vector<uint8_t> styled =
        BuildRecord({{0, 0}, {4, 1}, {8, 0}}, {kPlain, kBold}, u"abcdefghijklmnopqrst");   // 20 characters
    // One run, one style and the NUL take 16 bytes, which leaves room for 23 characters in 63.
    // With its three runs and two styles the pasted record alone would take 70 bytes, so even with
    // nothing typed the text fits only if styling is given up. With 3 typed the 23 characters just
    // fit; with 10 the paste is refused whole.
    for (int typed : {0, 3, 10, 20}) {
        SCOPED_TRACE(typed);
        Load(BuildRecord({{0, 0}}, {kPlain}, std::u16string(typed, u'z')));
        layout->sizeLimit = 63;
        Select(typed, typed);
        HGLOBAL block = BlockOf(styled);
        const int pasted = PasteStyledRecord(layout.get(), block);
        GlobalFree(block);
        EXPECT_LE(Parsed().Size(), 63u);
        EXPECT_EQ(pasted, typed + 20 <= 23 ? 1 : 0);
        EXPECT_EQ(static_cast<int>(Parsed().text.size()), pasted ? typed + 20 : typed);
    }
    // Plain text alike: 14 bytes of head, 2 per character and the NUL.
    Load(BuildRecord({{0, 0}}, {kPlain}, u""));
    layout->sizeLimit = 63;
    // 24 characters would need 14 + 48 + 2 = 64 bytes, one too many, and none of them is inserted;
    // 23 need 62. The refusal must come first, while the text is still empty.
    EXPECT_EQ(InsertPlainText(layout.get(), std::wstring(24, L'q').c_str()), 0);
    EXPECT_EQ(InsertPlainText(layout.get(), std::wstring(23, L'q').c_str()), 23);
    EXPECT_EQ(Parsed().Size(), 62u);
}

TEST_F(StyledTextEngine, HighlightAndScrolling)
{
    const std::u16string text = u"first line\r\nsecond\r\nthird line here";
    Load(BuildRecord({{0, 0}}, {kPlain}, text));
    ASSERT_EQ(layout->lineCount, 3);
    const int h = layout->lineHeights[0];
    // The text itself is never drawn, so the only ink on the canvas is what the inversion makes
    // and the ink count equals the highlighted area.
    canvas->Clear();
    // On one line: exactly from the one caret point to the other.
    const POINT a = CaretPointOfPos(layout.get(), canvas->dc(), 2, 1);
    const POINT b = CaretPointOfPos(layout.get(), canvas->dc(), 7, 1);
    InvertTextRange(layout.get(), canvas->dc(), 7, 2);
    // The range is passed backwards and must still cover the pixels from a.x up to but not
    // including b.x, over the full line height.
    EXPECT_EQ(canvas->CountInk(), (b.x - a.x) * h);
    EXPECT_TRUE(canvas->IsInk(a.x, a.y));
    EXPECT_FALSE(canvas->IsInk(a.x - 1, a.y));
    EXPECT_FALSE(canvas->IsInk(b.x, a.y));
    // Inverted again it is gone.
    InvertTextRange(layout.get(), canvas->dc(), 2, 7);
    EXPECT_EQ(canvas->CountInk(), 0);
    // Over three lines: the rest of the first, the whole second, the start of the third.
    const POINT c = CaretPointOfPos(layout.get(), canvas->dc(), 25, 1);
    InvertTextRange(layout.get(), canvas->dc(), 2, 25);
    // Lines that the selection runs past are filled to the right edge of the rectangle, 400, and
    // not only to the end of their text. Position 25 is just after "third" on the last line, which
    // starts at 20.
    EXPECT_EQ(canvas->CountInk(), (400 - a.x) * h + 400 * layout->lineHeights[1] + c.x * layout->lineHeights[2]);
    EXPECT_TRUE(canvas->IsInk(399, a.y));
    EXPECT_TRUE(canvas->IsInk(0, c.y + 1));
    EXPECT_FALSE(canvas->IsInk(c.x + 1, c.y + 1));

    // A rectangle two lines high scrolls to show the third line, and back.
    layout->rect[3] = 2 * h;
    // Returns 1 when it had to scroll and 0 when the caret was already in view. It scrolls only as
    // far as needed to bring the bottom of the third line to the bottom of the rectangle: three
    // lines of equal height h in a space of 2h give a scroll of h.
    EXPECT_EQ(ScrollCaretIntoView(layout.get(), canvas->dc(), 25, 0), 1);
    EXPECT_EQ(layout->scroll, layout->lineHeights[0] + layout->lineHeights[1] + layout->lineHeights[2] - 2 * h);
    EXPECT_EQ(ScrollCaretIntoView(layout.get(), canvas->dc(), 26, 0), 0) << "already shown";
    // Caret points include the scroll, so the first line now lies above the rectangle with a
    // negative y.
    EXPECT_EQ(CaretPointOfPos(layout.get(), canvas->dc(), 0, 0).y, -layout->scroll);
    EXPECT_EQ(ScrollCaretIntoView(layout.get(), canvas->dc(), 0, 0), 1);
    EXPECT_EQ(layout->scroll, 0);
}

} // namespace
