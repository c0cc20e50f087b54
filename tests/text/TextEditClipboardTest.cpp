// The TextEdit window and the clipboard: styled text copied in one editor and
// pasted in another, cut, text placed by an X11 client, and styled-text
// blocks that any program may have forged.

#include "TextEditFixture.h"

#include <string>

#include "model/ScoreModel.h"

namespace {

// The values are font, size and style. The second differs from the first in style alone and the
// third in all three, so a lost attribute shows up in a comparison.
const TestStyle kPlain = {kTestTimes, 12, 0};
const TestStyle kBold = {kTestTimes, 12, 1};
const TestStyle kLarge = {kTestTahoma, 18, 2};

// The two places do not overlap, so both editors can stand on the pane at once.
constexpr RECT kFirstRect = {40, 40, 400, 70};
constexpr RECT kSecondRect = {40, 120, 400, 150};

class TextEditClipboard : public TextEditFixture {
protected:
    // Runs before the base tear-down because opening the clipboard needs the frame window.
    void TearDown() override
    {
        // The clipboard is shared with everything on the display: leave it empty.
        if (OpenClipboard(frame_)) {
            EmptyClipboard();
            CloseClipboard();
        }
        TextEditFixture::TearDown();
    }

    // An editor holding "plain BOLD large" in three styles.
    HWND StyledEditor(const RECT& rect)
    {
        HWND editor = MakeEditor(rect);
        auto layout = std::make_unique<TextLayout>();
        // The width is set before measuring, as the layout is the only argument that can tell the
        // measuring how wide the lines may be.
        layout->rect[2] = rect.right - rect.left;
        // Each run pairs a start with an index into the styles: "plain " from 0, "BOLD " from 6
        // and "large" from 11.
        const std::vector<uint8_t> record =
            BuildRecord({{0, 0}, {6, 1}, {11, 2}}, {kPlain, kBold, kLarge}, u"plain BOLD large");
        EXPECT_EQ(MeasureStyledText(layout.get(), record.data(), record.size(), 0), 1);
        SendMessageW(editor, kMsgEditorSetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(layout.get()));
        return editor;
    }
};

TEST_F(TextEditClipboard, CopyAndPasteKeepRunsAndStyles)
{
    HWND first = StyledEditor(kFirstRect);
    HWND second = MakeEditor(kSecondRect, L"[]");
    // Characters 3 to 13 cut into the first and last runs and take in the middle one whole, which
    // gives the ten characters "in BOLD la".
    SendMessageW(first, EM_SETSEL, 0, MAKELPARAM(3, 13));
    SendMessageW(first, WM_COPY, 0, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(kStyledTextClipboardFormat));
    EXPECT_EQ(ClipboardUnicode(), L"in BOLD la");
    EXPECT_EQ(Record(first).text, u"plain BOLD large") << "a copy leaves the text";

    SendMessageW(second, EM_SETSEL, 0, MAKELPARAM(1, 1));
    SendMessageW(second, WM_PASTE, 0, 0);
    const ParsedRecord pasted = Record(second);
    EXPECT_EQ(pasted.text, u"[in BOLD la]");
    // One style for each character: the bracket and "in " are plain, "BOLD " bold, "la" large, and
    // the closing bracket plain again.
    const TestStyle expected[] = {kPlain, kPlain, kPlain, kPlain, kBold, kBold, kBold, kBold, kBold, kLarge, kLarge, kPlain};
    for (size_t i = 0; i < pasted.text.size(); ++i)
        EXPECT_EQ(pasted.StyleAt(i), expected[i]) << "character " << i;
    // The pasted plain style equals the editor's own and is not listed twice, so three styles
    // remain and not four.
    EXPECT_EQ(pasted.styles.size(), 3u);
    // The paste went in at 1 and was ten characters long, so the caret stands at 11, before the
    // closing bracket.
    EXPECT_EQ(Selection(second), std::make_pair(11, 11)) << "the caret after the pasted text";

    // A paste replaces the selection; a cut takes the text away.
    SendMessageW(second, EM_SETSEL, 0, MAKELPARAM(0, 12));
    SendMessageW(second, WM_PASTE, 0, 0);
    EXPECT_EQ(Record(second).text, u"in BOLD la");
    // The first six characters are "plain " with its space, so the bold run moves up to position
    // 0.
    SendMessageW(first, EM_SETSEL, 0, MAKELPARAM(0, 6));
    SendMessageW(first, WM_CUT, 0, 0);
    EXPECT_EQ(Record(first).text, u"BOLD large");
    EXPECT_EQ(ClipboardUnicode(), L"plain ");
    EXPECT_EQ(Record(first).StyleAt(0), kBold);
}

TEST_F(TextEditClipboard, TextOfAnX11ClientPastesAsPlainText)
{
    // xclip is installed with the test tools; it owns the X selection until
    // another program takes it.
    ASSERT_NE(GetFileAttributesW(L"Z:\\usr\\bin\\xclip"), INVALID_FILE_ATTRIBUTES)
        << "xclip is missing (tools/text/packages.txt)";
    // Empties the clipboard first, so the wait below cannot be satisfied by text left from before.
    SetClipboard(nullptr, nullptr);
    // The process number keeps test programs running side by side from writing the same name.
    const std::wstring name = L"stv-xclip-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    // Wine's drive Z: shows the Unix root, so this is the same file that the command reads under
    // /tmp.
    const std::wstring path = L"Z:\\tmp\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char utf8[] = "from X11 \xc3\xbc";
    DWORD written = 0;
    // One byte less than the array, so the terminating null does not become part of the text.
    WriteFile(file, utf8, sizeof utf8 - 1, &written, nullptr);
    CloseHandle(file);
    std::wstring command = L"/usr/bin/xclip -selection clipboard -i /tmp/" + name;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets the string's own writable buffer.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    std::wstring seen;
    // The client runs on its own and takes the selection at some later moment, so the clipboard is
    // polled, at most 160 times, with messages handled in between.
    for (int i = 0; i < 160 && seen != L"from X11 \u00fc"; ++i) {
        Pump(50);
        seen = ClipboardUnicode();
    }
    // Deleted before the assertion, which would leave the test early and the file behind.
    DeleteFileW(path.c_str());
    ASSERT_EQ(seen, L"from X11 \u00fc");
    // With no styled format on offer, the paste below has to use the Unicode text.
    EXPECT_FALSE(IsClipboardFormatAvailable(kStyledTextClipboardFormat));

    HWND editor = MakeEditor(kFirstRect, L"<>");
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(1, 1));
    SendMessageW(editor, WM_PASTE, 0, 0);
    const ParsedRecord r = Record(editor);
    EXPECT_EQ(r.text, u"<from X11 \u00fc>");
    EXPECT_EQ(r.styles, (std::vector<TestStyle>{kPlain})) << "in the editor's own style";
    // Ten characters pasted at 1 put the caret at 11.
    EXPECT_EQ(Selection(editor), std::make_pair(11, 11));
}

TEST_F(TextEditClipboard, ForgedStyledTextPastesAsTextOrNotAtAll)
{
    HWND editor = MakeEditor(kFirstRect, L"ab");
    // Counts that reach far past the block, and a run past its text.
    std::vector<uint8_t> forged = BuildRecord({{0, 0}}, {kBold}, u"xy");
    // The first two bytes, low byte first, now read 0x1F40, a count of 8000 in a block made for
    // two characters.
    forged[0] = 0x40;
    forged[1] = 0x1F;
    // The counts stay as built here, but the second run starts at 900 in a text of two characters.
    std::vector<uint8_t> runPastText = BuildRecord({{0, 0}, {900, 0}}, {kBold}, u"xy");

    for (const std::vector<uint8_t>* bytes : {&forged, &runPastText}) {
        const std::wstring text = L"words";
        // Both formats are offered, so refusing the styled one leaves the plain words to fall back
        // on. The block is built anew in each pass because the clipboard keeps the one it is
        // given.
        SetClipboard(&text, BlockOf(*bytes));
        SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(1, 1));
        SendMessageW(editor, WM_PASTE, 0, 0);
        const ParsedRecord r = Record(editor);
        EXPECT_EQ(r.text, u"awordsb") << "its Unicode text instead";
        EXPECT_EQ(r.styles, (std::vector<TestStyle>{kPlain}));
        // Positions 1 to 6 are the five letters just pasted. Clearing them restores "ab" for the
        // next block.
        SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(1, 6));
        SendMessageW(editor, WM_CLEAR, 0, 0);
        ASSERT_EQ(Record(editor).text, u"ab");
    }

    // Without Unicode text nothing goes in.
    SetClipboard(nullptr, BlockOf(forged));
    SendMessageW(editor, EM_SETSEL, 0, MAKELPARAM(1, 1));
    SendMessageW(editor, WM_PASTE, 0, 0);
    // With the styled block refused and nothing to fall back on, the paste leaves the text
    // untouched.
    EXPECT_EQ(Record(editor).text, u"ab");
}

} // namespace
