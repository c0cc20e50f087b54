// The text font dialog as a user meets it: the system font dialog run by
// ChooseTextFont on the test's thread, a script on a second thread choosing a
// face, a style and a size in its lists, and the style record read back.

#include "../toolbar/ToolWindowFixture.h"

#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

#include "../midi/DialogDriver.h"
#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using namespace dialog_driver;

// Returns the text of the selected list item, or an empty string when nothing is selected or the
// text would not fit the buffer.
std::wstring ComboText(HWND dialog, int id)
{
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    wchar_t text[LF_FACESIZE * 2] = L"";
    // CB_GETLBTEXT takes no buffer size, so the length is asked first. The buffer has 64
    // characters, which leaves room for 63 and the terminating null.
    if (index != CB_ERR && SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) < LF_FACESIZE * 2)
        SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// Selects the item of a list of the font dialog as a click on it does.
bool Choose(HWND dialog, int id, const std::wstring& item)
{
    HWND combo = GetDlgItem(dialog, id);
    // Starting at -1 searches the whole list, and the match must cover the full string, so looking
    // for 12 does not stop at a longer entry.
    const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(item.c_str()));
    if (index == CB_ERR)
        return false;
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no notification to the parent. Without this message the list would show
    // the new item but the dialog would not act on it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return true;
}

// The first face the dialog offers that the program's font list does not hold.
std::wstring UnlistedFace(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, cmb1);
    // The font list is a global memory block, so the pointer is good only until the matching
    // GlobalUnlock below.
    const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    std::wstring found;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && found.empty(); ++i) {
        wchar_t face[LF_FACESIZE * 2] = L"";
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) >= LF_FACESIZE * 2)
            continue;
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(face));
        bool listed = false;
        // Face names are compared without regard to case, so a face that differs from a listed one
        // only in capitals counts as listed.
        for (int f = 0; f < FontListCount; ++f)
            listed = listed || _wcsicmp(list[f].lfFaceName, face) == 0;
        if (!listed)
            found = face;
    }
    GlobalUnlock(FontList);
    return found;
}

// The name is copied into a string before the block is unlocked, so the caller never holds a
// pointer into the list.
std::wstring ListedFace(int index)
{
    const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    std::wstring face = list[index].lfFaceName;
    GlobalUnlock(FontList);
    return face;
}

// The line height the program measures for a listed font at a point size.
uint16_t LineHeight(int font, int size, uint16_t style)
{
    // The point size goes through ScaleY before the font is selected, so the height comes out in
    // screen pixels, external leading included.
    HDC screen = GetDC(nullptr);
    HFONT previous = SelectScoreFont(static_cast<int16_t>(font), screen, ScaleY(static_cast<int16_t>(size)), style);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return static_cast<uint16_t>(metrics.tmHeight + metrics.tmExternalLeading);
}

using TextFont = ToolWindowFixture;

TEST_F(TextFont, AFaceOfTheFontListAtTwelvePointsBoldItalicIsWrittenIntoTheRecord)
{
    // The style word starts as 4, underline alone. The script clears that and picks bold italic,
    // so 3 must come back, and the last word, 0 here, must receive the line height.
    TextStyleRecord style = {kTestTahoma, 10, 4, 6, 0};   // underlined, alignment word 6
    const std::wstring times = ListedFace(kTestTimes);
    std::wstring startFace, startSize, startStyle;
    // These start at the values that fail the checks below. A fatal assertion in the script only
    // leaves the script, so an early end cannot pass as success.
    bool strikeoutShown = true, colourShown = true, chosen = false;
    POINT centre = {}, ownerCentre = {};
    const int written = RunScripted([&] { return ChooseTextFont(frame_, &style); },
                                    [&](HWND dialog) {
                                        ASSERT_NE(dialog, nullptr);
                                        startFace = ComboText(dialog, cmb1);
                                        startSize = Text(dialog, cmb3);
                                        startStyle = ComboText(dialog, cmb2);
                                        strikeoutShown = IsWindowVisible(GetDlgItem(dialog, chx1)) != 0;
                                        // The colour list and its label are tested together, since
                                        // either one left visible would show the colour choice.
                                        colourShown = IsWindowVisible(GetDlgItem(dialog, cmb4)) != 0 ||
                                                      IsWindowVisible(GetDlgItem(dialog, stc4)) != 0;
                                        RECT box, owner;
                                        GetWindowRect(dialog, &box);
                                        GetWindowRect(frame_, &owner);
                                        centre = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
                                        ownerCentre = {(owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2};
                                        SaveDialogPng(dialog, L"dlgA-text-font.png");
                                        // The face is chosen first because the dialog refills its
                                        // style and size lists for the new face.
                                        chosen = Choose(dialog, cmb1, times);
                                        // The style is picked by position, not by name, because
                                        // style names vary with the language and the font. With
                                        // four styles the index is 3.
                                        const LRESULT styles = SendDlgItemMessageW(dialog, cmb2, CB_GETCOUNT, 0, 0);
                                        // The last style of a scalable face is its bold italic.
                                        SendDlgItemMessageW(dialog, cmb2, CB_SETCURSEL, styles - 1, 0);
                                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE),
                                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, cmb2)));
                                        // The call stands before the && so that the size is still
                                        // chosen when the face was not found, while the flag keeps
                                        // the earlier failure.
                                        chosen = Choose(dialog, cmb3, L"12") && chosen;
                                        // Underline off.
                                        CheckDlgButton(dialog, chx2, BST_UNCHECKED);
                                        // CheckDlgButton changes only the mark, so the click is
                                        // reported to the dialog separately.
                                        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(chx2, BN_CLICKED),
                                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, chx2)));
                                        Settle();
                                        ClickControl(dialog, IDOK);
                                        Settle();
                                    });
    EXPECT_EQ(startFace, ListedFace(kTestTahoma)) << "the dialog starts from the record's face";
    EXPECT_EQ(startSize, L"10");
    EXPECT_FALSE(strikeoutShown);
    EXPECT_FALSE(colourShown);
    // One pixel of difference is allowed because halving an odd sum drops the remainder: edges at
    // 0 and 101 give 50.
    EXPECT_LE(std::abs(centre.x - ownerCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - ownerCentre.y), 1);
    ASSERT_TRUE(chosen) << "the script could not choose Times New Roman at 12 points";
    EXPECT_EQ(written, 1);
    EXPECT_EQ(style.font, kTestTimes);
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.style, 3) << "bold and italic";
    EXPECT_EQ(style.word4, 6) << "the alignment word stays";
    // Of the two trailing words, the fourth passes through unchanged while the fifth is measured
    // anew for the chosen face, size and style.
    EXPECT_EQ(style.word5, LineHeight(kTestTimes, 12, 3));
    EXPECT_GT(style.word5, 12);
}

// Two runs on one record, one cancelled after a size change and one confirmed with a face the font
// list lacks. Both must return 0 and leave every byte as it was.
TEST_F(TextFont, CancelAndAFaceOutsideTheFontListLeaveTheRecord)
{
    const TextStyleRecord before = {kTestTimes, 14, 1, 0, 19};
    TextStyleRecord style = before;
    int written = RunScripted([&] { return ChooseTextFont(frame_, &style); },
                              [&](HWND dialog) {
                                  ASSERT_NE(dialog, nullptr);
                                  Choose(dialog, cmb3, L"20");
                                  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                  Settle();
                              });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(memcmp(&style, &before, sizeof style), 0);

    std::wstring other;
    written = RunScripted([&] { return ChooseTextFont(frame_, &style); },
                          [&](HWND dialog) {
                              ASSERT_NE(dialog, nullptr);
                              other = UnlistedFace(dialog);
                              // If every offered face is listed, OK simply confirms the record's
                              // own face. That run proves nothing about unlisted faces, so the
                              // test skips.
                              if (!other.empty())
                                  Choose(dialog, cmb1, other);
                              ClickControl(dialog, IDOK);
                              Settle();
                          });
    // This has to come before the checks below, which hold only when an unlisted face was really
    // chosen.
    if (other.empty())
        GTEST_SKIP() << "every face the system offers is in the font list";
    EXPECT_EQ(written, 0) << other.c_str();
    EXPECT_EQ(memcmp(&style, &before, sizeof style), 0);
}

TEST_F(TextFont, WithoutAnOwnerTheToolWindowsAreOutOfTheWayWhileTheDialogIsUp)
{
    HWND tempo = Open(kTempoWindow);
    ASSERT_NE(tempo, nullptr);
    TextStyleRecord style = {kTestTimes, 12, 0, 0, 0};
    // The enabled states are read while the dialog is up and must both turn false. They start as
    // true so that a script that ends early fails the test.
    bool tempoEnabled = true, frameEnabled = true;
    HWND owner = nullptr;
    // With no owner given, the dialog must still belong to the frame, and the frame and the open
    // tempo window must be disabled until it closes.
    RunScripted([&] { return ChooseTextFont(nullptr, &style); },
                [&](HWND dialog) {
                    ASSERT_NE(dialog, nullptr);
                    owner = GetWindow(dialog, GW_OWNER);
                    tempoEnabled = IsWindowEnabled(tempo) != 0;
                    frameEnabled = IsWindowEnabled(frame_) != 0;
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                    Settle();
                });
    EXPECT_EQ(owner, frame_) << "the frame owns it";
    EXPECT_FALSE(tempoEnabled);
    EXPECT_FALSE(frameEnabled);
    // Both windows must be usable again once the call has returned, even though the dialog was
    // cancelled.
    EXPECT_TRUE(IsWindowEnabled(tempo));
    EXPECT_TRUE(IsWindowEnabled(frame_));
}

// The Font button of the Edit User Expression prompt edits the shared style
// record that the caller prepared.
TEST_F(TextFont, TheExpressionPromptsFontButtonEditsTheSharedStyle)
{
    // The prompt takes no style argument. It works on this global, which must be filled before the
    // prompt opens and is read back after it closes.
    SharedTextStyle = {kTestTahoma, 10, 0, 0, 0};
    const std::wstring times = ListedFace(kTestTimes);
    const int result = RunScripted(
        [] { return RunModalDialog(nullptr, 2210, TextPromptDialogProc, -1); },
        [&](HWND prompt) {
            ASSERT_NE(prompt, nullptr);
            // Posted, not sent: the button opens a second modal dialog, and a sent message would
            // hold this script until that dialog was closed.
            PostMessageW(prompt, WM_COMMAND, 1002, 0);
            // The font dialog comes on top of the prompt.
            HWND fonts = nullptr;
            // The script is handed only the prompt, so it looks for the font dialog itself, every
            // 50 milliseconds for up to about 5 seconds.
            for (int waited = 0; waited < 5000 && !fonts; waited += 50) {
                Sleep(50);
                HWND found = GetWindow(GetDesktopWindow(), GW_CHILD);
                // Walks the top-level windows for a visible one owned by the prompt. The walk ends
                // with null when there is none, and the outer loop then tries again.
                for (; found; found = GetWindow(found, GW_HWNDNEXT))
                    if (GetWindow(found, GW_OWNER) == prompt && IsWindowVisible(found))
                        break;
                fonts = found;
            }
            ASSERT_NE(fonts, nullptr);
            Settle();
            Choose(fonts, cmb1, times);
            Choose(fonts, cmb3, L"16");
            ClickControl(fonts, IDOK);
            // The font dialog has to close and hand back its choice before the prompt gets its own
            // OK.
            Settle(300);
            PostMessageW(prompt, WM_COMMAND, IDOK, 0);
            Settle();
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(SharedTextStyle.font, kTestTimes);
    EXPECT_EQ(SharedTextStyle.size, 16);
}

} // namespace
