// Text blocks on the score as the text tool makes and edits them: the
// editor put over the pane, sized by dragging its handle, typed into with
// real keys, and turned back into a text-block mark and its pool text; what
// happens when the text cannot be stored; the Text menu's attributes passed
// on; and the score's fonts kept on their faces when the font list changes.

#include "TextEditFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "../render/DibCanvas.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

namespace {

// A text block found in the score with its measure.
struct FoundBlock {
    // Points at the live record inside the measure, not at a copy, so tests look the block up
    // again after an edit instead of keeping this pointer.
    uint8_t* event = nullptr;
    // Counts measures from 0. It stays -1, with a null event, in the empty result MakeBlock gives
    // when no block was stored.
    int16_t measure = -1;
};

// The result follows measure order, so back() is the last block in the score and not necessarily
// the newest.
std::vector<FoundBlock> LiveTextBlocks()
{
    std::vector<FoundBlock> found;
    int16_t index = 0;
    // The walk starts behind the list head, and the index advances for measures without text too,
    // so it stays the number that FillMeasure and GetObjectFrame take.
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next, ++index)
        ForEachLive(m, [&](uint8_t* r) {
            if (IsTextBlock(r))
                found.push_back({r, index});
        });
    return found;
}

std::u16string PoolText(const uint8_t* block)
{
    const uint8_t* record = TextPoolRecord(TextBlockPoolIndex(block));
    if (!record)
        return u"<none>";
    std::u16string text = ParseRecord(record).text;
    // Stored lines end in U+0004 where they wrapped.
    text.erase(std::remove(text.begin(), text.end(), u'\x0004'), text.end());
    return text;
}

// Live MIDI data records until the measure takes no more.
void FillMeasure(int16_t measure)
{
    // Each pass claims one more record until OpenEventSpace returns null. The kind and the length
    // byte are set at once, so that the measure holds a well-formed record before the next
    // request.
    while (uint8_t* r = OpenEventSpace(measure, 0, kMidiDataLength)) {
        SetEventKindAndVoice(r, KindMidiData, 0);
        r[3] = kMidiDataLength;
    }
}

class TextBlocks : public TextEditFixture {
protected:
    // The base set-up has to come first, because it opens the score whose pane lends the device
    // context taken at the end. The attributes set between are what the tests later expect of a
    // new block: Times, 14 points, no style, alignment 0.
    void SetUp() override
    {
        TextEditFixture::SetUp();
        LowMemoryFlag = 0;
        CurrentToolKind = 6;
        UpdateToolCursor(3);
        // Stops here if tool kind 6 did not select the view's tool '0', since the editor tests
        // would then run under another tool.
        ASSERT_EQ(CurrentView->tool, '0');
        CurrentView->textFont = kTestTimes;
        CurrentView->textSize = 14;
        CurrentView->textStyle = 0;
        CurrentView->textAlign = 0;
        // Keys sent with SendInput go to the foreground window, so the frame has to be in front
        // before anything is typed.
        SetForegroundWindow(frame_);
        dc_ = score_window::PaneContext(pane_);
    }
    // The pane's context is given back while the pane still exists, before the base takes the
    // window down. The flag is global, so a storing failure must not carry over into the next
    // test.
    void TearDown() override
    {
        score_window::ReleasePaneContext(pane_, dc_);
        LowMemoryFlag = 0;
        TextEditFixture::TearDown();
    }

    HWND Editor() const { return CurrentView->textEditor; }

    // The editor's rectangle in pane coordinates.
    RECT EditorRect() const
    {
        RECT rect;
        GetWindowRect(Editor(), &rect);
        // A null source window means screen coordinates. The RECT is passed as two points, its top
        // left and bottom right corners.
        MapWindowPoints(nullptr, pane_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // Measures with the pane's own context and the size scaled to the current zoom, which makes
    // the result comparable with an editor's height in pixels. The earlier font is selected again
    // so the context is left as it was found.
    int LineHeight(uint16_t font, uint16_t size) const
    {
        HFONT previous = SelectScoreFont(static_cast<int16_t>(font), dc_, ScaleY(static_cast<int16_t>(size)), 0);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        SelectObject(dc_, previous);
        return metrics.tmHeight + metrics.tmExternalLeading;
    }

    // A new block at a page point (points) with its text typed in, stored.
    FoundBlock MakeBlock(int x, int y, const std::wstring& text)
    {
        CreateTextEditor(nullptr, dc_, x, y);
        // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_NE(Editor(), nullptr);
        Type(text);
        FinishTextEdit();
        Pump(20);
        const auto blocks = LiveTextBlocks();
        // This is the new block only if no other text block is live behind it; the callers start
        // with none.
        return blocks.empty() ? FoundBlock{} : blocks.back();
    }

    HDC dc_ = nullptr;
};

// The null event asks for a new block. The point is given on the page, and the editor's place in
// the pane is that point less the window origin.
TEST_F(TextBlocks, AClickWithoutADragGivesABlockOf144PointsAndOneLine)
{
    CreateTextEditor(nullptr, dc_, 100, 200);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(GetDlgCtrlID(Editor()), 48);
    EXPECT_EQ(GetFocus(), Editor());
    const RECT rect = EditorRect();
    EXPECT_EQ(rect.left, 100 - CurrentView->windowOrigin[0]);
    EXPECT_EQ(rect.top, 200 - CurrentView->windowOrigin[1]);
    EXPECT_EQ(rect.right - rect.left, 144);
    EXPECT_EQ(rect.bottom - rect.top, LineHeight(kTestTimes, 14));

    Type(L"Allegro con brio");
    // For people: a block being edited, its frame and handle around it.
    RedrawWindow(score_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(30);
    auto shown = Capture(score_);
    shown->SavePng(L"text-block-editing.png");
    // The light grey frame one pixel outside the editor's left edge.
    int grey = 0;
    // Adds one for each grey pixel beside the editor. More than half the height has to match, so
    // an editor 20 pixels high needs at least 11.
    for (int y = rect.top; y < rect.bottom; ++y)
        grey += shown->Pixel(rect.left - 1, y) == RGB(192, 192, 192);
    EXPECT_GT(grey, (rect.bottom - rect.top) / 2);

    FinishTextEdit();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(GetFocus(), score_);
    const auto blocks = LiveTextBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    // Checks the raw record: kind in byte 2, length in byte 3, mark type in byte 5, then font and
    // size as 16-bit values at 24 and 26.
    const uint8_t* block = blocks[0].event;
    EXPECT_EQ(block[2], KindMark);
    EXPECT_EQ(block[3], kTextBlockLength);
    EXPECT_EQ(block[5], kMarkTextBlock);
    EXPECT_EQ(block[8], CurrentColors->choice[4]);
    EXPECT_EQ(EvU16(block, 24), kTestTimes);
    EXPECT_EQ(EvU16(block, 26), 14);
    EXPECT_EQ(block[34], 0) << "no frame, no fill";
    EXPECT_EQ(block[35], 1);
    EXPECT_EQ(PoolText(block), u"Allegro con brio");
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    // Drawn on the page where it was typed.
    RedrawWindow(pane_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto after = Capture(score_);
    // Looks for ink only in the first 60 pixels of the place where the editor stood, so text drawn
    // elsewhere on the page does not count.
    RECT text = rect;
    text.right = text.left + 60;
    EXPECT_GT(after->CountInk(text), 20);
}

TEST_F(TextBlocks, DraggingTheHandleBelowTheSmallestSizeIsIgnored)
{
    CreateTextEditor(nullptr, dc_, 120, 150);
    ASSERT_NE(Editor(), nullptr);
    const RECT start = EditorRect();
    // The grip lies 3 pixels outside the bottom right corner. The drag takes pane coordinates but
    // the resize call takes page coordinates, hence the second point with the origin added.
    const POINT handle = {start.right + 3, start.bottom + 3};
    const POINT pageHandle = {handle.x + CurrentView->windowOrigin[0], handle.y + CurrentView->windowOrigin[1]};

    // A point off the handle is not the handle's.
    EXPECT_EQ(ResizeTextEditorAtHandle(dc_, pageHandle.x + 8, pageHandle.y), 0);

    struct Case {
        const char* name;
        POINT to;        // pane point the handle is dragged to
        bool resized;
    };
    const int line = LineHeight(kTestTimes, 14);
    // The two refused cases each break one limit and keep the other: 10 pixels wide but three
    // lines high, then 200 wide but half a line high. This shows that each limit works alone.
    const Case cases[] = {
        {"narrower than 18 pixels", {start.left + 10, start.top + 3 * line}, false},
        {"lower than a line", {start.left + 200, start.top + line / 2}, false},
        {"wider and taller", {start.left + 220, start.top + 3 * line}, true},
    };
    // Holds the last accepted rectangle, so a refused drag is checked against the size before it.
    RECT expected = start;
    for (const Case& c : cases) {
        const RECT before = EditorRect();
        // The mouse input has to be waiting before the resize call, which follows the pointer
        // itself and returns only when the drag is over.
        QueueDrag(pane_, {before.right + 3, before.bottom + 3}, c.to);
        const POINT grip = {before.right + 3 + CurrentView->windowOrigin[0],
                            before.bottom + 3 + CurrentView->windowOrigin[1]};
        // The result tells whether the handle was hit, not whether the size changed: it is 1 for
        // the refused drags as well.
        EXPECT_EQ(ResizeTextEditorAtHandle(dc_, grip.x, grip.y), 1) << c.name;
        Pump(30);
        // The top left corner stays and the bottom right one lands on the pointer's final point,
        // without the 3 pixels between corner and grip.
        if (c.resized)
            expected = {before.left, before.top, c.to.x, c.to.y};
        const RECT now = EditorRect();
        EXPECT_EQ(now.left, expected.left) << c.name;
        EXPECT_EQ(now.top, expected.top) << c.name;
        EXPECT_EQ(now.right, expected.right) << c.name;
        EXPECT_EQ(now.bottom, expected.bottom) << c.name;
        EXPECT_TRUE(IsWindowVisible(Editor())) << c.name;
        EXPECT_EQ(GetFocus(), Editor()) << c.name;
    }
    FinishTextEdit();
}

TEST_F(TextBlocks, EditingAnExistingBlockAndEmptyingIt)
{
    const FoundBlock made = MakeBlock(90, 260, L"Tutti");
    ASSERT_NE(made.event, nullptr);
    const uint16_t oldIndex = TextBlockPoolIndex(made.event);

    // Editing takes the block's attributes into the view and hides it.
    CurrentView->textFont = kTestTahoma;
    // The view was just set to Tahoma, so finding Times afterwards proves that the font came from
    // the block.
    CreateTextEditor(made.event, dc_, 0, 0);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(CurrentView->textFont, kTestTimes);
    EXPECT_TRUE(LiveTextBlocks().empty());
    EXPECT_EQ(ParseLayout(*Snapshot(Editor())).text, u"Tutti");
    // Puts the caret behind "Tutti", so that the typed letters are appended.
    Press(VK_END);
    Type(L" soli");
    FinishTextEdit();
    auto blocks = LiveTextBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(PoolText(blocks[0].event), u"Tutti soli");
    // The edited text is stored under another pool index; the old record is not overwritten in
    // place.
    EXPECT_NE(TextBlockPoolIndex(blocks[0].event), oldIndex);

    // Emptied, it is gone.
    CreateTextEditor(blocks[0].event, dc_, 0, 0);
    ASSERT_NE(Editor(), nullptr);
    // The end of 100 lies well past the ten characters of "Tutti soli", so the whole text is
    // selected and cleared.
    SendMessageW(Editor(), EM_SETSEL, 0, MAKELPARAM(0, 100));
    SendMessageW(Editor(), WM_CLEAR, 0, 0);
    FinishTextEdit();
    EXPECT_TRUE(LiveTextBlocks().empty());
    // Dropping an emptied block is not a storing failure, so the flag stays clear.
    EXPECT_EQ(LowMemoryFlag, 0);
}

// Compares the stored frame with the text's measured size. At 100 percent they agree; at 200 the
// frame is 2 wider and one unit per line plus one higher, so two lines add 3.
TEST_F(TextBlocks, AboveOneHundredPercentTheStoredBlockIsLarger)
{
    struct Case {
        int zoom;
        int extraWidth;
        bool extraLines;
    };
    for (const Case c : {Case{100, 0, false}, Case{200, 2, true}}) {
        // Removes the block of the pass before, so that the count of one below refers to this zoom
        // alone.
        for (const FoundBlock& b : LiveTextBlocks())
            MarkEventDeleted(b.event);
        ApplyZoom(c.zoom == 100 ? kZoom100 : static_cast<int16_t>(c.zoom), 0, 0);
        Pump(30);
        CreateTextEditor(nullptr, dc_, 60, 120);
        ASSERT_NE(Editor(), nullptr) << c.zoom;
        PostChars(Editor(), L"two\rlines");
        Pump(20);
        // Taken before the edit is finished, because the layout and the rectangle can only be
        // asked of a living editor.
        const auto layout = Snapshot(Editor());
        const RECT editor = EditorRect();
        // The block is as wide as its widest line and as high as all its lines together, whatever
        // the width of the editor.
        int widest = 0, height = 0;
        for (int i = 0; i < layout->lineCount; ++i) {
            widest = std::max<int>(widest, layout->lineWidths[i]);
            height += layout->lineHeights[i];
        }
        RECT expected = {editor.left + CurrentView->windowOrigin[0], editor.top + CurrentView->windowOrigin[1], 0, 0};
        expected.right = expected.left + widest;
        expected.bottom = expected.top + height;
        // Brings the zoomed rectangle back to the unscaled units of the object frame, so it has to
        // run while this zoom is still set.
        UnscaleRect(&expected);
        FinishTextEdit();
        const auto blocks = LiveTextBlocks();
        ASSERT_EQ(blocks.size(), 1u) << c.zoom;
        RECT frame = {}, second = {};
        GetObjectFrame(blocks[0].measure, blocks[0].event, &frame, &second, 0, CurrentView->currentPage);
        NormalizeRect(&frame);
        EXPECT_EQ(frame.right - frame.left, expected.right - expected.left + c.extraWidth) << c.zoom;
        EXPECT_EQ(frame.bottom - frame.top, expected.bottom - expected.top + (c.extraLines ? layout->lineCount + 1 : 0))
            << c.zoom;
    }
    // Back to 100 percent, so that the enlarged view does not outlast the test.
    ApplyZoom(kZoom100, 0, 0);
}

TEST_F(TextBlocks, TheAlignmentGoesToTheEditorOnlyWhenItChanged)
{
    CreateTextEditor(nullptr, dc_, 100, 100);
    ASSERT_NE(Editor(), nullptr);
    // Static because a lambda turned into a window procedure cannot capture anything. They are
    // reset below since statics keep their values when the test is repeated.
    static int alignments = 0;
    static int attributes = 0;
    static WNDPROC editorProc = nullptr;
    alignments = attributes = 0;
    // The procedure is replaced only after the editor exists, so messages sent while it was
    // created are not counted. Every message is still passed on to the editor's own procedure.
    editorProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        Editor(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == kMsgEditorAlignment)
                ++alignments;
            if (m == kMsgEditorAttributes)
                ++attributes;
            return CallWindowProcW(editorProc, w, m, wp, lp);
        })));
    struct Step {
        uint16_t align;
        uint16_t size;
        // A running total, not a count per step: 0 to 0 sends nothing, 0 to 6 makes 1, a new size
        // alone leaves 1, 6 to 2 makes 2, and 2 again leaves 2.
        int alignmentsSent;
    };
    // The Text menu stores into the view and sends the score window 1031.
    for (const Step s : {Step{0, 14, 0}, Step{6, 14, 1}, Step{6, 18, 1}, Step{2, 18, 2}, Step{2, 18, 2}}) {
        CurrentView->textAlign = s.align;
        CurrentView->textSize = s.size;
        SendMessageW(score_, kMsgTextAttributes, 0, 0);
        EXPECT_EQ(alignments, s.alignmentsSent) << s.align << "/" << s.size;
    }
    EXPECT_EQ(attributes, 5) << "font, size and style go every time";
    // The template already carries the last alignment and size before the edit is finished; the
    // stored block is checked for the same values below.
    EXPECT_EQ(EvI16(TextBlockTemplate, 30), 2);
    EXPECT_EQ(EvU16(TextBlockTemplate, 26), 18);
    Type(L"right");
    FinishTextEdit();
    const auto blocks = LiveTextBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(EvI16(blocks[0].event, 30), 2);
    EXPECT_EQ(EvU16(blocks[0].event, 26), 18);
}

// Runs the same edit against two obstacles. In both, the editor closes, the flag is raised, and
// the block returns with its old pool index and text.
TEST_F(TextBlocks, WhenStoringFailsTheOldBlockStays)
{
    struct Case {
        const char* name;
        bool fillPool;   // else the measure cannot grow
    };
    for (const Case c : {Case{"a full pool", true}, Case{"a measure that cannot grow", false}}) {
        for (const FoundBlock& b : LiveTextBlocks())
            MarkEventDeleted(b.event);
        const FoundBlock made = MakeBlock(90, 140, L"Old text");
        ASSERT_NE(made.event, nullptr) << c.name;
        const uint16_t oldIndex = TextBlockPoolIndex(made.event);
        const int16_t measure = made.measure;
        CreateTextEditor(made.event, dc_, 0, 0);
        ASSERT_NE(Editor(), nullptr) << c.name;
        Press(VK_END);
        // "Old text" has eight characters, so an empty selection at 8 confirms that the caret is
        // at the end.
        EXPECT_EQ(Selection(Editor()), std::make_pair(8, 8));
        Type(L" and new");
        if (c.fillPool) {
            // Records ever smaller until the pool takes not even an empty one.
            for (size_t chars : {8000, 1000, 100, 10, 0}) {
                const std::vector<uint8_t> filler =
                    BuildRecord({{0, 0}}, {{kTestTimes, 12, 0}}, std::u16string(chars, u'x'));
                // 0xFFFF is the refusal. Each size is added until refused, then a smaller one
                // fills what is left, down to a record without characters.
                while (TextPoolAdd(filler.data(), filler.size()) != 0xFFFF) {
                }
            }
        } else {
            FillMeasure(measure);
        }
        // Cleared after the filling, so a 1 found later can only come from finishing the edit.
        LowMemoryFlag = 0;
        FinishTextEdit();
        EXPECT_EQ(Editor(), nullptr) << c.name;
        EXPECT_EQ(LowMemoryFlag, 1) << c.name;
        const auto blocks = LiveTextBlocks();
        ASSERT_EQ(blocks.size(), 1u) << c.name;
        EXPECT_EQ(TextBlockPoolIndex(blocks[0].event), oldIndex) << c.name;
        EXPECT_EQ(PoolText(blocks[0].event), u"Old text") << c.name;
        LowMemoryFlag = 0;
        // Room again: the filler goes.
        if (!c.fillPool)
            CompactMeasure(measure);
        // The indexes of the filler records were discarded as they were added, so no text block
        // refers to them.
        TextPoolCompact();
    }
}

TEST_F(TextBlocks, AnEndingTextIsEditedAtItsLabel)
{
    // The measure, the text and the ending style are globals that have to be set before the call,
    // which takes no arguments.
    EndingTextMeasure = 1;
    wcscpy_s(EndingTextBuffer, L"1.-3.");
    CurrentSettings->endingStyle = {kTestTahoma, 11, 2, 0, 0};
    CreateEndingTextEditor();
    ASSERT_NE(Editor(), nullptr);
    // The editor takes font, size and style from the ending style and not from the view, which the
    // set-up left at Times 14.
    const ParsedRecord r = ParseLayout(*Snapshot(Editor()));
    EXPECT_EQ(r.text, u"1.-3.");
    EXPECT_EQ(r.styles, (std::vector<TestStyle>{{kTestTahoma, 11, 2}}));
    EXPECT_EQ(EvU16(TextBlockTemplate, 24), kTestTahoma);
    EXPECT_EQ(EvI16(TextBlockTemplate, 30), 0);
    const RECT rect = EditorRect();
    EXPECT_EQ(rect.bottom - rect.top, LineHeight(kTestTahoma, 11));
    FinishTextEdit();
    // Once finished, an ending text is found like any other text block in the score.
    ASSERT_EQ(LiveTextBlocks().size(), 1u);
    EXPECT_EQ(PoolText(LiveTextBlocks()[0].event), u"1.-3.");
}

} // namespace
