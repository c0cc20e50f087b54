// The texts of a page drawn into metafiles and DIBs: title blocks where the
// page frame puts them, headers and footers with their page numbers (offset,
// mirrored on odd pages, none before their first page), the page-attached
// text blocks collected and drawn over everything, text blocks in their
// frames, the frame rectangle conversions and the coda phrases.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// Gives each test a freshly generated, laid-out score and the helpers to prepare a DC and measure
// text. Expected positions are worked out from the live view and settings, not from fixed numbers,
// so they follow the generated layout.
class PageTexts : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can use CurrentView
        // and CurrentSettings without checking them.
        ASSERT_TRUE(GenerateLaidOutScore(LaidOutScoreShape{}));
        PageClipRect = RECT{0, 0, 4000, 4000};
    }

    // With baseline alignment the y of a recorded text is its baseline, which is why the tests
    // compare it with a top edge plus an item's baseline. The transparent mode keeps text from
    // painting a background box. Call it before taking a DcState, or the comparison would start
    // from another state.
    static void Prepare(HDC dc)
    {
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
    }

    // Width of a text in an item's font (at the current scale) on the screen.
    static int TextWidth(HDC, const ScoreTextItem& item, const std::wstring& text)
    {
        // Measures on a DC of its own, not the caller's, so a width can be asked for after the
        // recorder has been finished and adds no records to it. The size goes through ScaleY, so
        // the zoom must already be the one the text was drawn at.
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT previous = SelectScoreFont(static_cast<int16_t>(item.font), dc, ScaleY(static_cast<int16_t>(item.size)),
                                         item.style);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // The first font goes back in before the DC is deleted, so the score font is no longer
        // selected when the DC goes away.
        SelectObject(dc, previous);
        DeleteDC(dc);
        return extent.cx;
    }
};

// Keeps the text records that come after the recorder's mark, so whatever was recorded during
// preparation is left out. The result holds pointers, not copies: a caller whose recorder is about
// to go out of scope has to copy the records first.
std::vector<const EmfRecord*> Texts(const MetafileRecorder& emf)
{
    std::vector<const EmfRecord*> out;
    for (const EmfRecord* r : emf.Of(EMR_EXTTEXTOUTW))
        if (r->index > emf.MarkIndex())
            out.push_back(r);
    return out;
}

// Returns the first record whose whole string matches, or null, so callers assert the result
// before they read its points. A text drawn in several pieces would not be found.
const EmfRecord* FindText(const std::vector<const EmfRecord*>& texts, const std::wstring& text)
{
    for (const EmfRecord* r : texts)
        if (r->text == text)
            return r;
    return nullptr;
}

// A text block of 86 bytes on staff 0 with its frame corners (points from
// its measure's left barline and the row's reference line), frame flags,
// frame width and the four margins, its text in the pool.
std::vector<uint8_t> TextBlock(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t frameFlags, uint8_t width,
                               int32_t margin, const wchar_t* text, uint16_t alignment = 0)
{
    // Starting from zeros leaves every field not written below at 0.
    std::vector<uint8_t> block(kTextBlockLength, 0);
    SetEventKindAndVoice(block.data(), KindMark, 0);
    block[3] = kTextBlockLength;
    block[5] = kMarkTextBlock;
    SetEvI16(block.data(), 14, x0);
    SetEvI16(block.data(), 16, y0);
    SetEvI16(block.data(), 18, 0);
    SetEvI16(block.data(), 20, x1);
    SetEvI16(block.data(), 22, y1);
    SetEvU16(block.data(), 24, kTestTimes);
    SetEvU16(block.data(), 26, 12);
    SetEvU16(block.data(), kTextBlockJustification, alignment);
    // Two bits matter in these tests: 0x01 gives the block a frame, and 0x02 attaches it to the
    // page so that CollectPageText takes it.
    block[34] = frameFlags;
    block[35] = width;
    for (int i = 0; i < 4; ++i) {
        // Each margin is a 32-bit value at offsets 36, 40, 44 and 48, written as a low and a high
        // 16-bit word. A margin of 4 becomes the words 4 and 0.
        SetEvU16(block.data(), 36 + 4 * i, static_cast<uint16_t>(margin & 0xFFFF));
        SetEvU16(block.data(), 38 + 4 * i, static_cast<uint16_t>(uint32_t(margin) >> 16));
    }
    // Without a text nothing is added to the pool and the index stays 0. That is enough for the
    // tests that only collect blocks or convert rectangles; the ones that draw a block pass a
    // text.
    if (text) {
        const std::vector<uint8_t> record = StyledTextRecord({kTestTimes}, text);
        SetTextBlockPoolIndex(block.data(), TextPoolAdd(record.data(), record.size()));
    }
    return block;
}

// ---------------------------------------------------------------------------
// Title blocks

TEST_F(PageTexts, TitleBlocksStandCentredLeftRightAndAtTheBottomOfTheFirstPage)
{
    SetLaidOutPageTexts(LaidOutPageTexts{});
    const ViewState& view = *CurrentView;
    const ScoreTextItem* items = CurrentSettings->items;
    const int32_t left = view.pageFrame[0], top = view.pageFrame[1], right = view.pageFrame[2],
                  bottom = view.pageFrame[3];
    const int titleHeight = items[kTitleItem].lineHeight;
    ASSERT_GT(titleHeight, 0);

    // The view is read through a reference, so the sheet count set in the loop is the one both the
    // drawing and the expected values see.
    for (int sheets : {1, 2}) {
        CurrentView->pageHeightCount = static_cast<int16_t>(sheets);
        MetafileRecorder emf(2000, 3000);
        Prepare(emf.dc());
        const DcState before = DcState::Of(emf.dc());
        emf.Mark();
        DrawTitleTexts(emf.dc());
        // Drawing must hand the DC back as it got it, fonts and modes included as far as DcState
        // covers them. The state is read before Finish closes the recording.
        EXPECT_TRUE(DcState::Of(emf.dc()) == before);
        emf.Finish();
        const auto texts = Texts(emf);
        ASSERT_EQ(texts.size(), 5u) << emf.Dump();

        const EmfRecord* title = FindText(texts, L"Generated Score");
        ASSERT_TRUE(title);
        const int titleWidth = TextWidth(emf.dc(), items[kTitleItem], L"Generated Score");
        // The halves are rounded separately, here and in the drawing, so one unit of difference is
        // allowed.
        EXPECT_NEAR(title->points[0].x, (left + right) / 2 - titleWidth / 2, 1);
        EXPECT_EQ(title->points[0].y, top + items[kTitleItem].baseline);

        // The instructions start 12 units (18 - 6) under the title block. The next test shows that
        // the 12 units stay when the title's height drops out.
        const int32_t below = top + titleHeight + 18 - 6;
        const EmfRecord* instructions = FindText(texts, L"Allegro");
        ASSERT_TRUE(instructions);
        EXPECT_NEAR(instructions->points[0].x, left + 1, 2) << "its left edge at the left margin";
        EXPECT_EQ(instructions->points[0].y, below + items[kInstructionsItem].baseline);

        const EmfRecord* composer = FindText(texts, L"Stavio Tests");
        const EmfRecord* arranger = FindText(texts, L"arr. Generator");
        ASSERT_TRUE(composer && arranger);
        const int widest = items[kComposerItem].width;
        // Checks the middle of the line, not its left edge: with a right margin of 576 and a block
        // width of 120 the centre is expected at 576 - 60 - 1 = 515.
        EXPECT_NEAR(arranger->points[0].x + TextWidth(emf.dc(), items[kComposerItem + 1], L"arr. Generator") / 2,
                    right - widest / 2 - 1, 1)
            << "the composer lines are centred in a block at the right margin";
        EXPECT_GE(arranger->points[0].x, right - widest - 2);
        EXPECT_EQ(arranger->points[0].y - composer->points[0].y, items[kComposerItem].lineHeight);

        const EmfRecord* copyright = FindText(texts, L"Copyright notice line");
        ASSERT_TRUE(copyright);
        // Each sheet after the first moves the line down by one page height, so two sheets add it
        // once and one sheet adds nothing.
        EXPECT_EQ(copyright->points[0].y, bottom - items[kCopyrightItem].lineHeight + items[kCopyrightItem].baseline +
                                              (sheets - 1) * view.pageHeight)
            << sheets << " sheets";
    }
}

// Draws twice: first with no title, to see the instructions close the gap, then with the composer
// item's font and style changed, to measure the shift against the first drawing.
TEST_F(PageTexts, AnEmptyTitleMovesTheOtherBlocksUpAndAnItalicTimesComposerLeansIn)
{
    LaidOutPageTexts texts;
    texts.title[0] = nullptr;
    SetLaidOutPageTexts(texts);
    ScoreTextItem* items = CurrentSettings->items;
    const ViewState& view = *CurrentView;

    // The recorder lives only as long as the call, so its records are returned by value.
    auto draw = [&]() {
        MetafileRecorder emf(2000, 3000);
        Prepare(emf.dc());
        emf.Mark();
        DrawTitleTexts(emf.dc());
        emf.Finish();
        return emf.records();
    };
    std::vector<EmfRecord> records = draw();
    const EmfRecord* instructions = nullptr;
    const EmfRecord* composer = nullptr;
    for (const EmfRecord& r : records) {
        if (r.type != EMR_EXTTEXTOUTW)
            continue;
        EXPECT_NE(r.text, L"Generated Score");
        if (r.text == L"Allegro")
            instructions = &r;
        if (r.text == L"Stavio Tests")
            composer = &r;
    }
    ASSERT_TRUE(instructions && composer);
    // Same sum as in the test above without the title height: the frame's top, 12 units and the
    // item's baseline.
    EXPECT_EQ(instructions->points[0].y, view.pageFrame[1] + 18 - 6 + items[kInstructionsItem].baseline);
    // The number is copied out because the second draw replaces the vector, after which the
    // instructions and composer pointers must not be used.
    const LONG plainX = composer->points[0].x;

    // The same line in italic Times: three points further left.
    items[kComposerItem + 1].font = kTestTimes;
    items[kComposerItem + 1].style = 2;
    records = draw();
    bool found = false;
    for (const EmfRecord& r : records) {
        if (r.type == EMR_EXTTEXTOUTW && r.text == L"Stavio Tests") {
            EXPECT_EQ(r.points[0].x, plainX - 3);
            found = true;
        }
    }
    // Without this flag the loop would pass even if the line were not drawn at all.
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Headers and footers

TEST_F(PageTexts, HeaderPageNumbersTakeTheirOffsetMirrorOnOddPagesAndStartAtTheirFirstPage)
{
    // Runs one header item through a table of settings and checks the text, its side and its
    // baseline. The page argument counts from 0, so page 1 is the second page and the first one
    // that is mirrored.
    SetLaidOutPageTexts(LaidOutPageTexts{});
    ScoreTextItem& header = CurrentSettings->items[kHeader1Item];
    const ViewState& view = *CurrentView;
    enum Side { kNone, kLeft, kCentre, kRight };
    struct Case {
        const char* name;
        uint16_t page;
        uint16_t justify;
        uint8_t flip;
        int16_t offset;
        int16_t firstPage;
        const wchar_t* text;
        Side side;
    };
    // The number shown is page + 1 + offset: page 5 with offset -3 gives 3, and page 3 with offset
    // 10 gives 14. The first page is also counted from 0 and only decides whether the header
    // appears; it does not restart the count, so page 2 with first page 2 still reads "Page 3".
    // Mirroring swaps left and right on odd indexes and leaves centred headers alone.
    const Case cases[] = {
        {"page 0, right", 0, 2, 1, 0, 0, L"Page 1", kRight},
        {"page 1, right, mirrored", 1, 2, 1, 0, 0, L"Page 2", kLeft},
        {"page 1, right, not mirrored", 1, 2, 0, 0, 0, L"Page 2", kRight},
        {"page 2, left", 2, 0, 1, 0, 0, L"Page 3", kLeft},
        {"page 3, left, mirrored", 3, 0, 1, 0, 0, L"Page 4", kRight},
        {"page 1, centred (file value 1) stays centred", 1, 1, 1, 0, 0, L"Page 2", kCentre},
        {"centred as the dialog stores it (6)", 0, 6, 0, 0, 0, L"Page 1", kCentre},
        {"offset 4", 0, 2, 1, 4, 0, L"Page 5", kRight},
        {"negative offset", 5, 2, 0, -3, 0, L"Page 3", kRight},
        {"before the first page", 1, 2, 1, 0, 2, nullptr, kNone},
        {"on the first page", 2, 2, 1, 0, 2, L"Page 3", kRight},
        {"first page and offset", 3, 2, 0, 10, 2, L"Page 14", kRight},
    };
    for (const Case& c : cases) {
        // All four fields are written for each case, since the item is shared and would otherwise
        // keep values from the case before.
        header.justify = c.justify;
        header.flip = c.flip;
        header.pageOffset = c.offset;
        header.firstPage = c.firstPage;
        MetafileRecorder emf(2000, 3000);
        Prepare(emf.dc());
        const DcState before = DcState::Of(emf.dc());
        emf.Mark();
        DrawHeaderFooterItem(&header, emf.dc(), c.page);
        EXPECT_TRUE(DcState::Of(emf.dc()) == before) << c.name;
        emf.Finish();
        const auto texts = Texts(emf);
        // The loop must go on here: these cases have a null text, which may not reach TextWidth,
        // where it would be turned into a string.
        if (c.side == kNone) {
            EXPECT_TRUE(texts.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0]->text, c.text) << c.name;
        const int width = TextWidth(emf.dc(), header, c.text);
        const LONG x = texts[0]->points[0].x;
        // Left and right headers stand one unit inside the page frame, while the centred one has
        // no such inset. The comparison is exact because the width is measured in the item's own
        // font and size.
        if (c.side == kLeft)
            EXPECT_EQ(x, view.pageFrame[0] + 1) << c.name;
        else if (c.side == kRight)
            EXPECT_EQ(x, view.pageFrame[2] - 1 - width) << c.name;
        else
            EXPECT_EQ(x, (view.pageFrame[0] + view.pageFrame[2]) / 2 - width / 2) << c.name;
        EXPECT_EQ(texts[0]->points[0].y, view.pageFrame[1] + header.baseline) << c.name;
    }
}

// Combines two zooms with one and three sheets, so that an error in the scaling and one in the
// sheet offset cannot hide each other.
TEST_F(PageTexts, FootersStandAboveTheBottomMarginOfThePagesLastSheetAndFollowTheZoom)
{
    SetLaidOutPageTexts(LaidOutPageTexts{});
    ScoreTextItem& footer = CurrentSettings->items[kFooter1Item];
    footer.justify = 0;
    footer.atBottom = 1;
    const ViewState& view = *CurrentView;
    for (int percent : {100, 200}) {
        for (int sheets : {1, 3}) {
            // Set before the drawing and left in force for the checks, because ScaleX and ScaleY
            // there use the same global scale.
            SetZoomPercent(percent);
            CurrentView->pageHeightCount = static_cast<int16_t>(sheets);
            MetafileRecorder emf(3000, 6000);
            Prepare(emf.dc());
            emf.Mark();
            DrawHeaderFooterItem(&footer, emf.dc(), 0);
            emf.Finish();
            const auto texts = Texts(emf);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->text, L"Footer 1");
            // Summed in unscaled page units and scaled once, so rounding happens a single time.
            // With, say, a frame bottom of 756, line height 14, baseline 11 and three sheets of
            // 792, y is 756 - 14 + 11 + 1584 = 2337, or 4674 at 200 percent.
            const int32_t y = view.pageFrame[3] - footer.lineHeight + footer.baseline + (sheets - 1) * view.pageHeight;
            EXPECT_EQ(texts[0]->points[0].y, ScaleY(static_cast<int16_t>(y))) << percent << " percent, " << sheets;
            EXPECT_EQ(texts[0]->points[0].x, ScaleX(static_cast<int16_t>(view.pageFrame[0] + 1)));
            const auto fonts = emf.Of(EMR_EXTCREATEFONTINDIRECTW);
            ASSERT_FALSE(fonts.empty());
            // A negative lfHeight asks GDI for a character height and not a cell height, so it is
            // the scaled point size with its sign turned.
            EXPECT_EQ(fonts.back()->font.lfHeight, -ScaleY(static_cast<int16_t>(footer.size)));
        }
    }
}

// ---------------------------------------------------------------------------
// Page texts

TEST_F(PageTexts, OnlyPageAttachedTextBlocksAreCollectedAndTheListGrowsInFives)
{
    // Offers blocks that differ from an accepted one in a single respect, then adds twelve good
    // ones to watch the list grow. The blocks have no text, as collecting does not draw them.
    std::vector<uint8_t> onPage = TextBlock(0, 0, 50, 20, 0x02, 0, 0, nullptr);
    std::vector<uint8_t> inMeasure = TextBlock(0, 0, 50, 20, 0x01, 0, 0, nullptr);
    std::vector<uint8_t> shortBlock = onPage;
    // The page flag is still set in this copy, so the length byte alone has to get it refused.
    shortBlock[3] = kGraphicMarkLength;
    std::vector<uint8_t> line = LineMarkRecord(28);
    std::vector<uint8_t> note(kNoteLength, 0);
    SetEventKindAndVoice(note.data(), KindNote, 0);
    note[3] = kNoteLength;

    // A zeroed list is a valid empty one; nothing has to be allocated before the first
    // CollectPageText.
    PageTextList list{};
    EXPECT_EQ(CollectPageText(&list, inMeasure.data(), 0, 1), 0) << "no page flag";
    EXPECT_EQ(CollectPageText(&list, shortBlock.data(), 0, 1), 0) << "a record too short for a text block";
    EXPECT_EQ(CollectPageText(&list, line.data(), 0, 1), 0) << "another graphic object";
    EXPECT_EQ(CollectPageText(&list, note.data(), 0, 1), 0) << "a note";
    EXPECT_EQ(CollectPageText(&list, nullptr, 0, 1), 0);
    EXPECT_EQ(list.count, 0);
    // Refused records must not cause an allocation either, so the capacity is still 0.
    EXPECT_EQ(list.capacity, 0);

    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(CollectPageText(&list, onPage.data(), 2, static_cast<int16_t>(i)), 1);
        // The list grows when it is full, by five: the fifth entry (i = 4) still fits in 5, the
        // sixth makes it 10 and the eleventh makes it 15.
        EXPECT_EQ(list.capacity, (i / 5 + 1) * 5) << "after " << i + 1;
    }
    ASSERT_EQ(list.count, 12);
    for (int i = 0; i < 12; ++i) {
        // The list keeps the address of the event, not a copy, so the block must outlive the list.
        EXPECT_EQ(list.items[i].event, onPage.data());
        EXPECT_EQ(list.items[i].page, 2);
        EXPECT_EQ(list.items[i].measure, i) << "kept in order through the growth";
    }
    // Release also zeroes the fields, which leaves the list in the same empty state it started
    // from.
    ReleasePageTextList(&list);
    EXPECT_EQ(list.items, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 0);
}

// Fills a canvas with black as the ink already there, draws one page text over it and looks at
// single pixels. Three colours tell the parts apart: black for the old page, white for the block's
// fill and dark blue for its text and frame.
TEST_F(PageTexts, PageTextsAreDrawnOverWhatIsAlreadyOnThePage)
{
    // A framed, white-filled page text over the first measure of the top
    // row, where the notes are.
    std::vector<uint8_t> block = TextBlock(10, -60, 160, -10, 0x03, 2, 3, L"Over the notes");
    const SystemStaffEntry& row = GetSystemNode(0)->entries[0];
    const MeasureNode* first = DocumentMeasure(0);
    // The block's corners are relative to the measure's position and the row's reference line.
    // From (10, -60) to (160, -10) the frame is 150 wide and 50 high, the sizes used for the inner
    // rectangle below.
    const int32_t left = ClampScrollOffset(first->attr.position) + 10;
    const int32_t top = row.lyricLine - 60;

    DibCanvas canvas(700, 500);
    Prepare(canvas.dc());
    // What the page walk drew before: ink everywhere.
    RECT all{0, 0, canvas.width(), canvas.height()};
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(canvas.dc(), RGB(0, 0, 0x80));

    PageTextList list{};
    ASSERT_EQ(CollectPageText(&list, block.data(), 0, 0), 1);
    // Differs from the block's measure, 0, so that a drawing that set the index and did not
    // restore it would be noticed.
    DrawMeasureIndex = 5;
    DrawPageTexts(&list, canvas.dc());
    ReleasePageTextList(&list);
    canvas.SavePng(L"page-text-over-notes.png");

    // Inside the frame the page is white again but for the text; the frame
    // line (width 2: one unit) is in the text colour.
    const RECT inside{left + 6, top + 6, left + 150 - 6, top + 50 - 6};
    // Counts as text whatever is neither white nor black, so smoothed edges of the letters are
    // included along with the pure text colour.
    int white = 0, text = 0;
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            white += c == RGB(255, 255, 255);
            text += c != RGB(255, 255, 255) && c != RGB(0, 0, 0);
        }
    // The inner rectangle is 138 by 38, which is 5244 pixels, so more than 2622 have to be white.
    EXPECT_GT(white, (inside.right - inside.left) * (inside.bottom - inside.top) / 2);
    EXPECT_GT(text, 20) << "the text is drawn";
    EXPECT_EQ(canvas.Pixel(left + 70, top), RGB(0, 0, 0x80)) << "the frame line";
    EXPECT_EQ(canvas.Pixel(left + 70, top + 1), RGB(255, 255, 255)) << "one unit wide";
    // Two units left of the frame the old ink must survive, which shows that the fill stops at the
    // frame.
    EXPECT_EQ(canvas.Pixel(left - 2, top + 20), RGB(0, 0, 0)) << "nothing outside the frame";
    EXPECT_EQ(DrawMeasureIndex, 5) << "the measure being drawn is put back";
}

// ---------------------------------------------------------------------------
// Text blocks in their frames

TEST_F(PageTexts, FrameWidthsZeroAndTwoBothExpandByTheMarginPlusTwo)
{
    // With the frame bit set each side moves by the margin plus the width, where width 0 counts as
    // 2: margin 4 gives 6 for widths 0 and 2, 5 for width 1 and 9 for width 5. Without bit 0x01
    // the width and margin are ignored, whatever the other flags say.
    struct Case {
        const char* name;
        uint8_t flags;
        uint8_t width;
        int32_t margin;
        int grow;   // on every side
    };
    const Case cases[] = {
        {"width 0 (dotted)", 0x01, 0, 4, 6},
        {"width 1", 0x01, 1, 4, 5},
        {"width 2", 0x01, 2, 4, 6},
        {"width 5", 0x01, 5, 4, 9},
        {"width 2, no margin", 0x01, 2, 0, 2},
        {"no frame", 0x00, 2, 4, 0},
        {"page flag and white only", 0x02, 2, 4, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = TextBlock(0, 0, 10, 10, c.flags, c.width, c.margin, nullptr);
        RECT rect{100, 200, 300, 260};
        ExpandRectByFrame(&rect, block.data());
        EXPECT_EQ(rect.left, 100 - c.grow) << c.name;
        EXPECT_EQ(rect.top, 200 - c.grow) << c.name;
        EXPECT_EQ(rect.right, 300 + c.grow) << c.name;
        EXPECT_EQ(rect.bottom, 260 + c.grow) << c.name;
        // Shrinking must be the exact inverse, so the same rectangle is sent back and has to
        // arrive at its starting values.
        ShrinkRectByFrame(&rect, block.data());
        EXPECT_EQ(rect.left, 100) << c.name << ": shrinking undoes it";
        EXPECT_EQ(rect.bottom, 260) << c.name;
    }
    // Each side keeps its own margin.
    std::vector<uint8_t> block = TextBlock(0, 0, 10, 10, 0x01, 0, 0, nullptr);
    // Four different values show up a swapped side; they apply to left, top, right and bottom in
    // turn. 70000 does not fit in 16 bits: it is stored as the words 4464 and 1, so a reader that
    // dropped the high word would fail.
    const int32_t margins[4] = {1, 2, 3, 70000};
    for (int i = 0; i < 4; ++i) {
        SetEvU16(block.data(), 36 + 4 * i, static_cast<uint16_t>(margins[i] & 0xFFFF));
        SetEvU16(block.data(), 38 + 4 * i, static_cast<uint16_t>(margins[i] >> 16));
    }
    RECT rect{0, 0, 0, 0};
    ShrinkRectByFrame(&rect, block.data());
    // Width 0 adds 2 to each margin: 1 + 2 = 3, 2 + 2 = 4, -(3 + 2) = -5 and -(70000 + 2) =
    // -70002. The empty rectangle turns inside out, as the sides are not clamped.
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right, -5);
    EXPECT_EQ(rect.bottom, -70002);
    ShrinkRectByFrame(&rect, nullptr);
    EXPECT_EQ(rect.left, 3) << "no block, no change";
}

// Draws the same two-line block with a dotted and a solid frame at two zooms, then counts ink in
// bands to find where the frame ends and the text begins.
TEST_F(PageTexts, ATextBlockDrawsItsFrameAndItsLinesInsideTheMargins)
{
    for (int percent : {100, 200}) {
        for (uint8_t width : {0, 3}) {
            SetZoomPercent(percent);
            // The block's own corners can all be 0 here, because DrawTextBlockObject is given the
            // frame rectangle by its caller.
            std::vector<uint8_t> block = TextBlock(0, 0, 0, 0, 0x01, width, 4, L"Framed text\r\nsecond line");
            const RECT frame{ScaleX(20), ScaleY(20), ScaleX(220), ScaleY(90)};
            DibCanvas canvas(ScaleX(260), ScaleY(120));
            Prepare(canvas.dc());
            const DcState before = DcState::Of(canvas.dc());
            DrawTextBlockObject(&frame, canvas.dc(), block.data(), 0);
            EXPECT_TRUE(DcState::Of(canvas.dc()) == before);
            canvas.SavePng(L"text-block-" + std::to_wstring(width) + L"-" + std::to_wstring(percent) + L".png");
            const std::string name = std::to_string(percent) + " percent, width " + std::to_string(int(width));

            // The frame: a border of width - 1 points, or a dotted line one
            // unit inside the rectangle.
            const int midX = (frame.left + frame.right) / 2;
            if (width == 0) {
                // The dotted line lies one unit inside the rectangle, so the edge itself has to be
                // empty. Along the line, between a quarter and three quarters of the pixels may be
                // ink, which excludes both a missing and a solid line.
                EXPECT_FALSE(canvas.IsInk(midX, frame.top)) << name;
                int dots = 0;
                for (int x = frame.left + 1; x < frame.right - 1; ++x)
                    dots += canvas.IsInk(x, frame.top + 1);
                EXPECT_GT(dots, (frame.right - frame.left) / 4) << name;
                EXPECT_LT(dots, (frame.right - frame.left) * 3 / 4) << name << ": dotted";
            } else {
                // Width 3 draws a border of 2 points, which is 4 units at 200 percent. Every one
                // of them must be ink, and the next unit inwards must be empty.
                const int border = ScaleX(2);
                for (int i = 0; i < border; ++i)
                    EXPECT_TRUE(canvas.IsInk(frame.left + i, (frame.top + frame.bottom) / 2)) << name << " " << i;
                EXPECT_FALSE(canvas.IsInk(frame.left + border, frame.top + ScaleY(12))) << name;
            }
            // The text inside the margins: margin + frame + 1 on every side.
            const int insetX = ScaleX(static_cast<int16_t>(4 + (width == 0 ? 1 : width - 1) + 1));
            const int insetY = ScaleY(static_cast<int16_t>(4 + (width == 0 ? 1 : width - 1) + 1));
            const RECT inner{frame.left + insetX, frame.top + insetY, frame.right - insetX, frame.bottom - insetY};
            // Starts 3 points inside the frame, past both the 2-point border and the dotted line,
            // so that ink counted from here on is text.
            const RECT border{frame.left + ScaleX(3), frame.top + ScaleY(3), frame.right - ScaleX(3),
                              frame.bottom - ScaleY(3)};
            const int textInk = canvas.CountInk(border);
            EXPECT_GT(textInk, 50) << name;
            // Stops one unit short of the text rectangle, leaving room for a letter that reaches
            // slightly over its origin.
            EXPECT_EQ(canvas.CountInk(RECT{border.left, border.top, inner.left - 1, border.bottom}), 0)
                << name << ": nothing left of the text rectangle";
            EXPECT_EQ(canvas.CountInk(RECT{border.left, border.top, border.right, inner.top}), 0)
                << name << ": nothing above it";
            // Two lines: ink in the first and the second line's band.
            const int lineHeight = ScaleY(14);
            EXPECT_GT(canvas.CountInk(RECT{inner.left, inner.top, inner.right, inner.top + lineHeight}), 10) << name;
            EXPECT_GT(canvas.CountInk(RECT{inner.left, inner.top + lineHeight, inner.right, inner.bottom}), 10)
                << name;
        }
    }
}

// Draws one block repeatedly with different alignments and with flag 0 or 1, which decides whether
// stored line ends are kept or the text is laid out anew.
TEST_F(PageTexts, StyledTextLinesTakeTheirAlignmentAndStoredLineEnds)
{
    // The escape ends at the "t", which is not a hexadecimal digit, so a single character of value
    // 4 stands between "two" and "three". It is the stored line end.
    std::vector<uint8_t> block = TextBlock(0, 0, 0, 0, 0x00, 0, 0, L"one two\x0004three");
    const RECT frame{10, 10, 410, 110};
    auto draw = [&](uint16_t alignment, int flag) {
        SetEvU16(block.data(), kTextBlockJustification, alignment);
        MetafileRecorder emf(600, 300);
        Prepare(emf.dc());
        emf.Mark();
        DrawTextBlockObject(&frame, emf.dc(), block.data(), flag);
        emf.Finish();
        std::vector<EmfRecord> texts;
        // Copied by value, because the pointers from Texts would outlive the recorder, which ends
        // with this call.
        for (const EmfRecord* r : Texts(emf))
            texts.push_back(*r);
        return texts;
    };
    // Stored line ends kept: two lines, each aligned on its own.
    HDC probe = CreateCompatibleDC(nullptr);
    // Font and size match those TextBlock writes, Times at 12, so these widths can serve as the
    // expected ones.
    HFONT font = SelectScoreFont(kTestTimes, probe, 12, 0);
    SIZE first{}, second{}, whole{};
    GetTextExtentPoint32W(probe, L"one two", 7, &first);
    GetTextExtentPoint32W(probe, L"three", 5, &second);
    GetTextExtentPoint32W(probe, L"one twothree", 12, &whole);
    SelectObject(probe, font);
    DeleteDC(probe);
    struct Case {
        uint16_t alignment;
        int firstX, secondX;
    };
    const Case cases[] = {
        {0, 10, 10},
        {2, 410 - first.cx, 410 - second.cx},
        {6, 10 + (400 - first.cx) / 2, 10 + (400 - second.cx) / 2},
    };
    for (const Case& c : cases) {
        const auto texts = draw(c.alignment, 0);
        ASSERT_EQ(texts.size(), 2u) << "alignment " << c.alignment;
        EXPECT_EQ(texts[0].text, L"one two");
        EXPECT_EQ(texts[1].text, L"three");
        EXPECT_NEAR(texts[0].points[0].x, c.firstX, 1) << "alignment " << c.alignment;
        EXPECT_NEAR(texts[1].points[0].x, c.secondX, 1) << "alignment " << c.alignment;
        EXPECT_GT(texts[1].points[0].y, texts[0].points[0].y);
        EXPECT_GT(texts[0].points[0].y, 10) << "baselines below the top";
    }
    // Laid out again (flag 1): the marks are not line ends, and the text fits one line.
    const auto again = draw(0, 1);
    ASSERT_EQ(again.size(), 1u);
    // The mark disappears without a space in its place, so the two words run together.
    EXPECT_EQ(again[0].text, L"one twothree");
}

// Covers two ways a text can be missing: no memory to work in, where even the frame is left out,
// and a pool index that leads nowhere, where the frame is still drawn.
TEST_F(PageTexts, WithoutAWorkBlockNothingIsDrawnAndMemoryIsShort)
{
    // Built before the heap is replaced, so the shortage meets the drawing and not the making of
    // the block.
    std::vector<uint8_t> block = TextBlock(0, 0, 0, 0, 0x01, 2, 2, L"no room");
    struct NoHeap {
        static void* Take(size_t) { return nullptr; }
        static void GiveBack(void*) {}
    };
    const HeapBlockProcs previous = SetHeapBlockProcs({NoHeap::Take, NoHeap::GiveBack});
    // Cleared first, so that a 1 afterwards can be put down to this drawing.
    LowMemoryFlag = 0;
    DibCanvas canvas(200, 100);
    Prepare(canvas.dc());
    const RECT frame{10, 10, 190, 90};
    DrawTextBlockObject(&frame, canvas.dc(), block.data(), 0);
    // Put back before anything is checked, so the checks and later tests run with the working
    // heap.
    SetHeapBlockProcs(previous);
    EXPECT_EQ(LowMemoryFlag, 1);
    EXPECT_EQ(canvas.CountInk(), 0);
    LowMemoryFlag = 0;

    // A block whose pool index is outside the pool still shows its frame.
    SetTextBlockPoolIndex(block.data(), 0x7000);
    DrawTextBlockObject(&frame, canvas.dc(), block.data(), 0);
    EXPECT_GT(canvas.CountInk(), 0);
    // This rectangle lies 10 units inside the frame on every side, clear of the frame line, so ink
    // here would be text.
    EXPECT_EQ(canvas.CountInk(RECT{20, 20, 180, 80}), 0);
}

// ---------------------------------------------------------------------------
// Coda phrases

TEST_F(PageTexts, CodaPhrasesWriteTheirWordsAndTheCodaAndSegnoSigns)
{
    TextStyleRecord& style = CurrentSettings->codaStyle;
    style.font = kTestTimes;
    style.size = 12;
    HDC probe = CreateCompatibleDC(nullptr);
    // This call returns the DC's original font, which is kept for the clean-up; the result of the
    // second selection below is just the Times font and is not needed.
    HFONT previousFont = SelectScoreFont(kTestTimes, probe, 12, 0);
    TEXTMETRICW metrics{};
    GetTextMetricsW(probe, &metrics);
    // The signs are drawn at twice the phrase size, so with 12-point words the width has to be
    // measured at 24.
    SelectScoreFont(kTestCorvina, probe, 24, 0);
    const int codaWidth = GetGlyphWidth(probe, 0xDE);
    SelectObject(probe, previousFont);
    DeleteDC(probe);
    ASSERT_GT(codaWidth, 0);

    struct Case {
        int phrase;
        uint16_t style;
        std::vector<std::wstring> texts;
        std::vector<POINT> points;
    };
    // The signs are expected as 0xF025 and 0xF0DE, the private-use range through which Windows
    // reaches the characters 0x25 and 0xDE of a symbol font. Phrase 8 is a sign alone, raised by
    // the ascent of the words' font. In phrase 9 the word follows the sign by its width, plus 2
    // units when the style is 2. Numbers outside the phrases, such as 12 and -1, draw nothing.
    const Case cases[] = {
        {0, 0, {L"D.C. al Coda"}, {{100, 80}}},
        {1, 0, {L"D.S. al Coda"}, {{100, 80}}},
        {2, 0, {L"D.C. al Fine"}, {{100, 80}}},
        {3, 0, {L"D.S. al Fine"}, {{100, 80}}},
        {4, 0, {L"D.S."}, {{100, 80}}},
        {5, 0, {L"To Coda"}, {{100, 80}}},
        {6, 0, {L"Fine"}, {{100, 80}}},
        {7, 0, {L"D.C."}, {{100, 80}}},
        {8, 0, {std::wstring(1, wchar_t(0xF025))}, {{100, 80 - metrics.tmAscent}}},
        {9, 0, {std::wstring(1, wchar_t(0xF0DE)), L"Coda"}, {{100, 80}, {100 + codaWidth, 80}}},
        {9, 2, {std::wstring(1, wchar_t(0xF0DE)), L"Coda"}, {{100, 80}, {100 + codaWidth + 2, 80}}},
        {12, 0, {}, {}},
        {-1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // DrawCodaPhrase gets no style argument, so it is changed in the settings record; font and
        // size stay as set at the top.
        style.style = c.style;
        MetafileRecorder emf(400, 200);
        Prepare(emf.dc());
        const DcState before = DcState::Of(emf.dc());
        emf.Mark();
        DrawCodaPhrase(emf.dc(), 100, 80, c.phrase);
        EXPECT_TRUE(DcState::Of(emf.dc()) == before) << "phrase " << c.phrase;
        emf.Finish();
        const auto texts = Texts(emf);
        ASSERT_EQ(texts.size(), c.texts.size()) << "phrase " << c.phrase << emf.Dump();
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i]->text, c.texts[i]) << "phrase " << c.phrase;
            EXPECT_EQ(texts[i]->points[0].x, c.points[i].x) << "phrase " << c.phrase << " text " << i;
            EXPECT_EQ(texts[i]->points[0].y, c.points[i].y) << "phrase " << c.phrase << " text " << i;
        }
        if (c.phrase == 8 || c.phrase == 9) {
            const auto fonts = emf.Of(EMR_EXTCREATEFONTINDIRECTW);
            bool music = false;
            for (const EmfRecord* f : fonts)
                music = music || (std::wstring(f->font.lfFaceName) == L"Corvina" && f->font.lfHeight == -24);
            EXPECT_TRUE(music) << "the sign in the music font at twice the phrase size";
        }
    }

    // A picture of the phrases at 200 percent.
    SetZoomPercent(200);
    DibCanvas canvas(ScaleX(400), ScaleY(150));
    Prepare(canvas.dc());
    // Lays the ten phrases out four to a row, 95 apart across and 40 down: phrase 9 lands at x =
    // 10 + 95 = 105 and y = 40 + 80 = 120. The positions are given unscaled, although the canvas
    // is sized for 200 percent.
    for (int phrase = 0; phrase <= 9; ++phrase)
        DrawCodaPhrase(canvas.dc(), static_cast<int16_t>(10 + (phrase % 4) * 95), static_cast<int16_t>(40 + (phrase / 4) * 40),
                       phrase);
    canvas.SavePng(L"coda-phrases.png");
    EXPECT_GT(canvas.CountInk(), 200);
}

} // namespace
