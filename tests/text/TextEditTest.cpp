// The TextEdit window typed into and clicked as a user does: line ends,
// deleting and extending with Shift, the character limit of a lyric editor,
// clicks, double clicks and drags, attributes chosen for a selection or for
// the next character and told to the score window, its private messages, and
// what it paints compared with the engine's own drawing.

#include "TextEditFixture.h"

#include <string>

#include "../render/DibCanvas.h"
#include "model/ScoreModel.h"

namespace {

// Font, size and style bits, in that order. Text typed into a new editor comes out in exactly this
// style, and the attribute test counts on that for its first row of letters.
const TestStyle kPlain = {kTestTimes, 12, 0};
const TestStyle kBold = {kTestTimes, 12, 1};

constexpr RECT kEditorRect = {40, 40, 360, 70};

// The attribute message takes the font in wParam and this pair in lParam: size in the low word,
// bits in the high word. For kBold that is 12 and 1, so 0x1000C.
LPARAM Attributes(const TestStyle& s) { return MAKELPARAM(s.size, s.bits); }

// Asks for the caret of the calling thread, in client coordinates of the window that owns it. The
// editor must therefore live on the test's thread and hold the focus. If the query fails, the
// zeroed structure gives an empty rectangle.
RECT CaretRect()
{
    GUITHREADINFO info = {};
    // GetGUIThreadInfo refuses the structure unless its size is filled in first.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info.rcCaret;
}

// Adds nothing to the fixture but a suite name; the fixture's SetUp runs anew for each test.
class TextEditWindow : public TextEditFixture {};

TEST_F(TextEditWindow, EnterBackspaceAndTheCaretOfEmptyLines)
{
    HWND editor = MakeEditor(kEditorRect);
    ASSERT_NE(editor, nullptr);
    // An empty editor: its caret is as high as a line of the default font.
    auto layout = Snapshot(editor);
    // With no lines in the layout there is no line height to compare with, so the expected caret
    // height is measured from the font itself below.
    EXPECT_EQ(layout->lineCount, 0);
    HDC dc = GetDC(editor);
    HFONT previous = SelectScoreFont(kTestTimes, dc, ScaleY(12), 0);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // The font that was selected before goes back in before the DC is released.
    SelectObject(dc, previous);
    ReleaseDC(editor, dc);
    const int emptyLine = metrics.tmHeight + metrics.tmExternalLeading;
    RECT caret = CaretRect();
    EXPECT_EQ(caret.bottom - caret.top, emptyLine);
    EXPECT_EQ(caret.top, 0);

    Type(L"ab");
    Press(VK_RETURN);
    EXPECT_EQ(Record(editor).text, u"ab\r\n") << "Enter inserts CR LF";
    // CR and LF each take a position: a, b, CR, LF puts the caret at 4.
    EXPECT_EQ(Selection(editor), std::make_pair(4, 4));
    layout = Snapshot(editor);
    caret = CaretRect();
    EXPECT_EQ(caret.top, layout->lineHeights[0]) << "the caret stands on the empty line below";
    EXPECT_EQ(caret.left, 0);
    RECT rect;
    GetClientRect(editor, &rect);
    EXPECT_GE(rect.bottom, layout->lineHeights[0] + emptyLine) << "the editor grew for the new line";

    Press(VK_BACK);
    EXPECT_EQ(Record(editor).text, u"ab") << "one Backspace removes both";
    EXPECT_EQ(Selection(editor), std::make_pair(2, 2));
    Type(L"c");
    EXPECT_EQ(Record(editor).text, u"abc");
    EXPECT_EQ(SendMessageW(editor, kMsgEditorLength, 0, 0), 3);
}

TEST_F(TextEditWindow, KeysMoveExtendAndDelete)
{
    // The typed \r is stored as CR LF, so "one two" fills 0 to 6, CR is 7, LF is 8 and "three"
    // runs from 9 to its end at 14, where the caret is left.
    HWND editor = MakeEditor(kEditorRect, L"one two\rthree");
    ASSERT_EQ(Record(editor).text, u"one two\r\nthree");
    // Each row: a key with its modifiers, then the selection (anchor, end).
    struct Row {
        WORD key;
        std::initializer_list<WORD> modifiers;
        int anchor, end;
    } rows[] = {
        {VK_HOME, {}, 9, 9},                  // the start of the caret's line
        {VK_LEFT, {}, 7, 7},                  // CR LF counts as one
        {VK_RIGHT, {}, 9, 9},
        {VK_LEFT, {VK_CONTROL}, 4, 4},        // the word before
        {VK_RIGHT, {VK_CONTROL}, 9, 9},       // the next word
        {VK_UP, {}, 0, 0},                    // the point above: the first line's start
        {VK_END, {}, 7, 7},                   // before the line's hard end
        {VK_DOWN, {}, 14, 14},                // the point below, past the shorter last line
        {VK_HOME, {VK_CONTROL}, 0, 0},
        {VK_RIGHT, {VK_SHIFT}, 0, 1},         // Shift extends by one
        {VK_RIGHT, {VK_SHIFT}, 0, 2},
        {VK_LEFT, {VK_SHIFT}, 0, 1},
        {VK_END, {VK_CONTROL, VK_SHIFT}, 0, 14},
        {VK_END, {VK_CONTROL}, 14, 14},
    };
    // The rows form one sequence: each key starts from the selection the row before left behind.
    // Home takes the caret from 14 to 9, Left then jumps over LF and CR to 7, and Right returns to
    // 9. Adding, removing or moving a row changes what the later ones must expect.
    for (const Row& row : rows) {
        Press(row.key, row.modifiers);
        EXPECT_EQ(Selection(editor), std::make_pair(row.anchor, row.end)) << "key " << row.key;
    }

    // Shift+Delete deletes like Delete: the selection, or the character at the caret.
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(4, 8));
    // Positions 4 up to 8 hold "two" and the CR at 7, so the LF stays behind alone.
    Press(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(Record(editor).text, u"one \nthree") << "the selection, here half of a CR LF";
    // The editor takes both ends of EM_SETSEL in lParam, start in the low word and end in the high
    // word, with wParam 0. Equal ends place a plain caret.
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(0, 0));
    Press(VK_DELETE, {VK_SHIFT});
    EXPECT_EQ(Record(editor).text, u"ne \nthree");
    Press(VK_DELETE);
    EXPECT_EQ(Record(editor).text, u"e \nthree");
    Press(VK_END, {VK_CONTROL});
    Press(VK_DELETE);
    EXPECT_EQ(Record(editor).text, u"e \nthree") << "at the end nothing";
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(0, 0));
    Press(VK_BACK);
    EXPECT_EQ(Record(editor).text, u"e \nthree") << "at 0 nothing";
}

TEST_F(TextEditWindow, PagesOfAnEditorThatDoesNotGrow)
{
    // A lyric editor keeps its height: six lines in a window two lines high.
    CurrentView->tool = '1';
    // Each line is a digit with CR LF, three positions long, so the lines start at 0, 3, 6, 9, 12
    // and 15 and the text ends at 16. The tool is set beforehand, so creating and filling the
    // editor already run as lyric entry.
    HWND editor = MakeEditor({40, 40, 200, 70}, L"1\r2\r3\r4\r5\r6");
    RECT client;
    GetClientRect(editor, &client);
    ASSERT_EQ(client.bottom, 30) << "not grown";
    Press(VK_HOME, {VK_CONTROL});
    EXPECT_EQ(Selection(editor), std::make_pair(0, 0));
    EXPECT_EQ(CaretRect().top, 0);

    Press(VK_NEXT);
    const int down = Selection(editor).second;
    EXPECT_GT(down, 0);
    // How far a page goes depends on the height of the font's lines, so each line start between
    // the first and the last line is accepted.
    EXPECT_TRUE(down == 3 || down == 6 || down == 9 || down == 12) << "a line start: " << down;
    RECT caret = CaretRect();
    EXPECT_GE(caret.top, 0);
    // The caret is given in client coordinates. Lying between 0 and the client's bottom shows that
    // the text was scrolled along with it.
    EXPECT_LE(caret.bottom, client.bottom) << "the caret's line shows";
    Press(VK_NEXT, {VK_CONTROL});
    EXPECT_EQ(Selection(editor), std::make_pair(16, 16));
    caret = CaretRect();
    EXPECT_LE(caret.bottom, client.bottom);
    EXPECT_GE(caret.top, 0);
    Press(VK_DOWN);
    EXPECT_EQ(Selection(editor), std::make_pair(16, 16)) << "below the last line: the end";

    Press(VK_HOME, {VK_CONTROL});
    Press(VK_NEXT);
    Press(VK_PRIOR);
    EXPECT_EQ(Selection(editor), std::make_pair(0, 0));
    EXPECT_EQ(CaretRect().top, 0) << "scrolled back to the top";
    // Back to the number 1, which is a different value from the character '1' set above.
    CurrentView->tool = 1;
}

TEST_F(TextEditWindow, TheCharacterLimitOfALyricEditor)
{
    HWND editor = MakeEditor(kEditorRect);
    EXPECT_EQ(SendMessageW(editor, EM_LIMITTEXT, 62, 0), 0);
    // 63 bytes less a run and a style: 49 characters.
    PostChars(editor, std::wstring(60, L'a'));
    // PostChars only queues the characters; they reach the editor while messages are pumped. Of
    // the 60 posted, 49 are taken and 11 dropped.
    Pump(30);
    ParsedRecord r = Record(editor);
    EXPECT_EQ(r.text.size(), 49u);
    // The limit of 49 holds for a single run and a single style, which together take the other 14
    // of the 63 bytes.
    EXPECT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.styles.size(), 1u);
    Type(L"b");
    EXPECT_EQ(Record(editor).text.size(), 49u);

    // A paste keeps the whole record within the 63 bytes.
    HWND second = MakeEditor({40, 100, 360, 130});
    // The limit belongs to one editor, so the second needs its own.
    SendMessageW(second, EM_LIMITTEXT, 62, 0);
    // A paste goes in whole or not at all. The 30 characters are refused although 49 could be
    // typed, the 20 fit, and the 5 after them are refused again, leaving 20.
    const std::wstring longText(30, L'x'), shortText(20, L'y'), tail(5, L'z');
    SetClipboard(&longText, nullptr);
    SendMessageW(second, WM_PASTE, 0, 0);
    EXPECT_EQ(Record(second).text, u"") << "30 characters do not fit";
    SetClipboard(&shortText, nullptr);
    SendMessageW(second, WM_PASTE, 0, 0);
    EXPECT_EQ(Record(second).text.size(), 20u);
    EXPECT_LE(Record(second).Size(), 63u);
    SetClipboard(&tail, nullptr);
    SendMessageW(second, WM_PASTE, 0, 0);
    EXPECT_EQ(Record(second).text.size(), 20u);
    EXPECT_LE(Record(second).Size(), 63u);
}

TEST_F(TextEditWindow, ClicksDoubleClicksAndDrags)
{
    // The words start at 0, 6 and 11, their spaces stand at 5 and 10, and the text ends at 16.
    HWND editor = MakeEditor(kEditorRect, L"alpha beta gamma");
    Pump(30);
    ClickAt(editor, PointOf(editor, 2));
    EXPECT_EQ(Selection(editor), std::make_pair(2, 2));
    ClickAt(editor, PointOf(editor, 8), true);
    EXPECT_EQ(Selection(editor), std::make_pair(2, 8)) << "Shift extends from the old caret";
    // A second Shift click moves the end but keeps the anchor at 2, where the plain click put it.
    ClickAt(editor, PointOf(editor, 13), true);
    EXPECT_EQ(Selection(editor), std::make_pair(2, 13));
    ClickAt(editor, PointOf(editor, 4));
    EXPECT_EQ(Selection(editor), std::make_pair(4, 4)) << "a click without Shift starts afresh";

    // Waits out the double-click time, so that the click before and the first press of the next
    // pair do not count as a double click of their own.
    Pump(GetDoubleClickTime() + 50);
    ClickAt(editor, PointOf(editor, 8), false, true);
    EXPECT_EQ(Selection(editor), std::make_pair(6, 11)) << "the word and its space";
    Pump(GetDoubleClickTime() + 50);
    ClickAt(editor, PointOf(editor, 6), false, true);
    EXPECT_EQ(Selection(editor), std::make_pair(6, 11)) << "at the word's first letter too";
    Pump(GetDoubleClickTime() + 50);
    ClickAt(editor, PointOf(editor, 14), false, true);
    // No space follows the last word, so the selection stops at the end of the text.
    EXPECT_EQ(Selection(editor), std::make_pair(11, 16)) << "the last word";

    Pump(GetDoubleClickTime() + 50);
    Drag(editor, PointOf(editor, 1), PointOf(editor, 9));
    EXPECT_EQ(Selection(editor), std::make_pair(1, 9));
}

TEST_F(TextEditWindow, AttributesForTheSelectionAndForTheNextCharacter)
{
    HWND editor = MakeEditor(kEditorRect, L"plain bold");
    const std::vector<TestStyle> names = {kPlain, kBold};
    // Writes one letter per character, A for plain and B for bold. Another style gives '?', so it
    // shows up in the failed comparison.
    auto letters = [&](const ParsedRecord& r) {
        std::string out;
        for (size_t i = 0; i < r.text.size(); ++i)
            out.push_back(r.StyleAt(i) == kPlain ? 'A' : r.StyleAt(i) == kBold ? 'B' : '?');
        return out;
    };
    EXPECT_EQ(letters(Record(editor)), "AAAAAAAAAA");

    // A selection takes the attributes; the selection closes at its end.
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(6, 10));
    SendMessageW(editor, kMsgEditorAttributes, kBold.font, Attributes(kBold));
    EXPECT_EQ(letters(Record(editor)), "AAAAAABBBB");
    // The selection has closed at its end, which also means that a key typed next would replace
    // nothing.
    EXPECT_EQ(Selection(editor), std::make_pair(10, 10));

    // With nothing selected only the next typed character takes them.
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(5, 5));
    SendMessageW(editor, kMsgEditorAttributes, kBold.font, Attributes(kBold));
    EXPECT_EQ(letters(Record(editor)), "AAAAAABBBB") << "nothing restyled yet";
    Type(L"x");
    EXPECT_EQ(Record(editor).text, u"plainx bold");
    // The x went in at 5 in bold, in front of the plain space, which moved to 6; the old bold word
    // now starts at 7.
    EXPECT_EQ(letters(Record(editor)), "AAAAABABBBB");
    // The caret stands at 6 with nothing selected, so these attributes wait for the next
    // character. Home discards them, and y goes in plain at 0.
    SendMessageW(editor, kMsgEditorAttributes, kBold.font, Attributes(kBold));
    Press(VK_HOME);
    Type(L"y");
    EXPECT_EQ(letters(Record(editor)), "AAAAAABABBBB") << "a key in between drops the attributes";

    // The editor tells the score window's view the attributes at its caret.
    ClickAt(editor, PointOf(editor, 10));
    // The text is now "yplainx bold", so position 10 lies inside the bold word and position 2,
    // clicked next, inside the plain one.
    EXPECT_EQ(CurrentView->textStyle, 1);
    EXPECT_EQ(CurrentView->textFont, kTestTimes);
    EXPECT_EQ(CurrentView->textSize, 12);
    ClickAt(editor, PointOf(editor, 2));
    EXPECT_EQ(CurrentView->textStyle, 0);
    // A marker that neither style of this text has: the 0 expected below can only come from the
    // editor telling the view again.
    CurrentView->textStyle = 7;
    SetFocus(pane_);
    SetFocus(editor);
    Pump(20);
    EXPECT_EQ(CurrentView->textStyle, 0) << "told again when it takes the focus";
}

TEST_F(TextEditWindow, LyricEntryKeepsOneStyleForTheScore)
{
    CurrentView->tool = '1';
    HWND editor = MakeEditor(kEditorRect, L"la");
    const TestStyle lyric = {kTestTahoma, 10, 2};
    // Only the first letter is selected, yet the whole record has to change: one run from 0 and
    // one style, with no plain remainder for the "a".
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(0, 1));
    SendMessageW(editor, kMsgEditorAttributes, lyric.font, Attributes(lyric));
    const ParsedRecord r = Record(editor);
    EXPECT_EQ(r.text, u"la");
    EXPECT_EQ(r.runs, (std::vector<TestRun>{{0, 0}}));
    EXPECT_EQ(r.styles, (std::vector<TestStyle>{lyric}));
    // The same choice also lands in the settings as the lyric style.
    EXPECT_EQ(CurrentSettings->lyricStyle.font, lyric.font);
    EXPECT_EQ(CurrentSettings->lyricStyle.size, lyric.size);
    EXPECT_EQ(CurrentSettings->lyricStyle.style, lyric.bits);
    CurrentView->tool = 1;
}

TEST_F(TextEditWindow, PrivateMessagesAndForeignText)
{
    HWND editor = MakeEditor(kEditorRect, L"kept");
    // A layout is handed over only at the agreed size.
    auto other = std::make_unique<TextLayout>();
    // A known filling, so that a byte written by the refused request would show.
    memset(other.get(), 0xAB, sizeof(TextLayout));
    EXPECT_EQ(SendMessageW(editor, kMsgEditorGetLayout, sizeof(TextLayout) - 4, reinterpret_cast<LPARAM>(other.get())),
              0);
    EXPECT_EQ(other->record[0], 0xAB) << "nothing copied";
    // The setter checks the size as well. Were it to accept this one, the filler bytes would
    // replace the text.
    EXPECT_EQ(SendMessageW(editor, kMsgEditorSetLayout, 17000, reinterpret_cast<LPARAM>(other.get())), 0);
    EXPECT_EQ(Record(editor).text, u"kept");

    // WM_SETTEXT, as any program may send it, is the window's title only.
    SetWindowTextW(editor, L"a title of another program");
    EXPECT_EQ(Record(editor).text, u"kept");

    // A layout loaded by its own message, with its lines.
    auto loaded = std::make_unique<TextLayout>();
    // The right edge has to be in place before the text is measured into the layout.
    loaded->rect[2] = 300;
    // A run is a start position and a style index: plain from 0 for "new", bold from 3 for "
    // text".
    const std::vector<uint8_t> record = BuildRecord({{0, 0}, {3, 1}}, {kPlain, kBold}, u"new text");
    // The result 1 means success and not a number of lines; the two-line text of the paint test
    // gives 1 too.
    ASSERT_EQ(MeasureStyledText(loaded.get(), record.data(), record.size(), 0), 1);
    EXPECT_EQ(SendMessageW(editor, kMsgEditorSetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(loaded.get())),
              static_cast<LRESULT>(sizeof(TextLayout)));
    EXPECT_EQ(Record(editor).text, u"new text");
    EXPECT_EQ(Record(editor).runs.size(), 2u);
    EXPECT_EQ(SendMessageW(editor, kMsgEditorLength, 0, 0), 8);

    // Filled in the order font, size, bits. Position 5 lies in the run that starts at 3, so bold
    // is expected.
    uint16_t attributes[3] = {};
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(5, 5));
    SendMessageW(editor, kMsgEditorQueryAttributes, 0, reinterpret_cast<LPARAM>(attributes));
    EXPECT_EQ(TestStyle({attributes[0], attributes[1], attributes[2]}), kBold);

    // Alignment: only the three values.
    SendMessageW(editor, kMsgEditorAlignment, 6, 0);
    EXPECT_EQ(Snapshot(editor)->lineCount, 1);
    SendMessageW(editor, kMsgEditorAlignment, 99, 0);
}

TEST_F(TextEditWindow, PaintsWhatTheEngineDraws)
{
    HWND editor = MakeEditor({40, 40, 420, 100}, L"Plain and bold,\rcentred on two lines");
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(10, 14));
    // Positions 10 up to 14 are the word "bold". The selection set further down, 0 to 5, is
    // "Plain" and supplies the highlight of the picture.
    SendMessageW(editor, kMsgEditorAttributes, kBold.font, Attributes(kBold));
    SendMessageW(editor, kMsgEditorAlignment, 6, 0);
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(0, 5));
    SetFocus(pane_);   // no caret in the picture
    // RDW_UPDATENOW has the window painted before the call returns, ahead of the capture.
    RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(30);

    RECT client;
    GetClientRect(editor, &client);
    DibCanvas shown(client.right, client.bottom);
    ASSERT_TRUE(shown.CaptureWindow(editor));
    shown.SavePng(L"text-edit.png");

    // The expected picture starts from the editor's own layout; alignment and selection are then
    // set outright to the values sent to the window.
    auto layout = Snapshot(editor);
    layout->alignment = 6;
    layout->anchor = 0;
    layout->end = 5;
    DibCanvas drawn(client.right, client.bottom);
    SetBkMode(drawn.dc(), TRANSPARENT);
    DrawStyledText(&client, drawn.dc(), 6, layout.get(), nullptr);
    // The highlight inverts pixels already there, so it has to come after the text.
    InvertTextRange(layout.get(), drawn.dc(), 0, 5);
    // GDI may still hold drawing calls in its batch; they must reach the bitmap before its pixels
    // are read.
    GdiFlush();
    int different = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            different += shown.Pixel(x, y) != drawn.Pixel(x, y);
    EXPECT_EQ(different, 0);
    // Two blank pictures would also match pixel for pixel; this rules that out.
    EXPECT_GT(drawn.CountInk(), 500) << "text and highlight were drawn";
    // The bold word has more ink than the same word plain.
    DibCanvas plain(client.right, client.bottom);
    SetBkMode(plain.dc(), TRANSPARENT);
    auto plainLayout = Snapshot(editor);
    // The same text in one plain run. The record is built directly, without the editor turning \r
    // into CR LF, so the pair is written out here.
    const std::vector<uint8_t> record = BuildRecord({{0, 0}}, {kPlain}, u"Plain and bold,\r\ncentred on two lines");
    plainLayout->alignment = 6;
    ASSERT_EQ(MeasureStyledText(plainLayout.get(), record.data(), record.size(), 0), 1);
    DrawStyledText(&client, plain.dc(), 6, plainLayout.get(), nullptr);
    // Both pictures carry the same highlight, so the difference in ink is down to the bold word.
    InvertTextRange(plainLayout.get(), plain.dc(), 0, 5);
    EXPECT_GT(drawn.CountInk(), plain.CountInk());

    // For people: the editor over the score.
    RedrawWindow(score_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Capture(score_)->SavePng(L"text-edit-in-pane.png");
}

} // namespace
