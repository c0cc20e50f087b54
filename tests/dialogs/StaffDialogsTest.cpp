// The Staff Name and Set Staff Size dialogs as a user meets them: a laid-out
// score in its window beside the Staff Sheet, the dialogs run on the test's
// thread (from the launchers or from clicks on the sheet's Name and Size
// cells) while a script on a second thread clicks, types and reads them
// back; the staves, the systems and the score window checked afterwards.
// Beside them the score window's Zoom Percentage prompt.

#include "../keyboard/ToolWindowFixture.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>

#include "../midi/DialogDriver.h"
#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"
#include "frame/Frame.h"
#include "frame/StaffSheet.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using dialog_driver::ClickControl;
using dialog_driver::IsChecked;
using dialog_driver::Key;
using dialog_driver::RunScripted;
using dialog_driver::SaveDialogPng;
using dialog_driver::Settle;
using dialog_driver::Text;
using dialog_driver::Type;

// The helpers find each control by these numbers alone, so they must match the ids in the dialogs
// themselves; an id that names no control makes the sends and reads miss without any compile
// error.
constexpr int kNameField = 1051;
constexpr int kAlignmentList = 2655;
constexpr int kOffsetX = 2656;
constexpr int kOffsetY = 2657;
constexpr int kAllStaves = 1361;
constexpr int kSizeField = 1362;

// Sixteen buttons stand in four rows of four with ids running row by row, both arguments counting
// from 0. Radio(1, 3) is 1363 + 4 + 3 = 1370, the largest size in row two, and Radio(3, 3) = 1378
// is the last one.
constexpr int Radio(int row, int size)
{
    return 1363 + 4 * row + size;
}

// Keys sent with SendInput arrive late on a busy machine: waits (on the
// script's thread) until a field shows a text, at most three seconds.
void WaitForField(HWND dialog, int id, const std::wstring& text)
{
    // Running out of time is not reported here. The loop simply ends, and the caller's own
    // comparison of the field is what fails.
    for (int waited = 0; waited < 3000 && Text(dialog, id) != text; waited += 50)
        Sleep(50);
    Settle();
}

// Gives the text of the selected line of a drop-down list, or an empty string when no line is
// selected.
std::wstring ListText(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT is not told how large the buffer is, so the lines read here must fit in 63
    // characters and the terminator. Starting with an empty string gives the no-selection case its
    // result.
    wchar_t text[64] = L"";
    if (index != CB_ERR)
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// The sizes checked in the four rows of Set Staff Size, as digits 1-4 (0: none).
std::string CheckedSizes(HWND dialog)
{
    // The digits are one higher than the sizes the model stores: a staff whose size is 1 shows
    // here as '2', while StaffSizes gives it as '1'. Keep the two apart when comparing
    // expectations.
    std::string sizes;
    for (int row = 0; row < 4; ++row) {
        char shown = '0';
        for (int size = 0; size < 4; ++size)
            if (IsChecked(dialog, Radio(row, size)))
                shown = static_cast<char>('1' + size);
        sizes += shown;
    }
    return sizes;
}

// The stored sizes of a staff as zero-based digits, one for each entry of its size array. Entries
// beyond the rows the staff has are included, so a one-row staff still gives four digits.
std::string StaffSizes(int staff)
{
    std::string sizes;
    for (uint8_t size : CurrentStaves[staff].size)
        sizes += static_cast<char>('0' + size);
    return sizes;
}

// Every system's entries of a staff's rows agree with the staff's sizes.
void ExpectSystemsFollow(int staff)
{
    // A system holds one entry per row, counted through all staves, not one per staff. In this
    // score the two single-row staves come first, so the piano staff's rows are entries 2 and 3.
    const int first = GetStaffRowIndex(staff);
    int systems = 0;
    // The walk starts behind the list head, which is not a system itself, and follows the link of
    // each node until it is null.
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = *NextSystemLink(s), ++systems)
        for (int row = 0; row < CurrentStaves[staff].rows; ++row)
            EXPECT_EQ(s->entries[first + row].size, CurrentStaves[staff].size[row])
                << "system " << systems << " staff " << staff << " row " << row;
    // Without this check an empty list of systems would pass, because the loop above would then
    // compare nothing.
    EXPECT_GT(systems, 0);
}

// Each test starts from the same three-staff score. The dialogs also read and write program-wide
// variables, so those are set before the test and the remembered All staves choice is put back
// after it, which keeps the tests independent of their order.
class StaffDialogs : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        // Has its counterpart in TearDown, where RestoreStaffSheet is called after the base class
        // has finished.
        PlaceStaffSheet();
        // Two single-row staves and a piano staff of two rows.
        LaidOutScoreShape shape;
        shape.staves = 3;
        shape.piano = true;
        shape.measures = 16;
        score_ = OpenLaidOutScore(shape);
        ActiveScoreWindow = score_;
        // Tests that go through the sheet expect this to be 1 afterwards, which proves something
        // only if it starts at 0.
        CurrentDocument->header.modified = 0;
        for (int s = 0; s < 3; ++s) {
            StaffRecord& staff = CurrentStaves[s];
            wcscpy(staff.name, s == 2 ? L"Piano" : L"Violin");
            staff.nameAlign = 0;
            staff.nameX = staff.nameY = 0;
            // Fills the whole array, also the entries for rows a staff does not have, so every
            // staff begins as "2222" and any entry a dialog writes stands out. memset can do this
            // because a size takes one byte.
            memset(staff.size, 2, sizeof staff.size);
        }
        // Names in a text face (the generated score's style names the music font).
        CurrentSettings->staffNameStyle = {kTestTimes, 10, 0, 0, 0};
        // OK in Set Staff Size stores its All staves box here for the next run. A test that leaves
        // it at 0 would change what the next one sees.
        StaffSizeAllStaves = 1;
        HelpContext = 0;
    }

    void TearDown() override
    {
        ToolWindowFixture::TearDown();
        RestoreStaffSheet();
        StaffSizeAllStaves = 1;
    }

    HWND OpenSheet()
    {
        sheet_ = OpenTool(kStaffSheetWindow, 10601);
        // The ASSERT macros return from the function without a value and so cannot be used in one
        // that returns a window. A failed opening is recorded, and the test runs on with a null
        // window.
        EXPECT_NE(sheet_, nullptr);
        Pump();
        return sheet_;
    }

    // A click on a cell of the sheet, posted as the system posts it.
    void ClickCell(int row, int column)
    {
        // The point is the middle of the cell in the window's own coordinates. Across, it is the
        // column's centre less the sheet's horizontal scroll. Down, rows are 14 high and begin 16
        // below the top, so row 1 with firstRow 0 gives 16 + 14 + 7 = 37. Both scroll positions
        // are taken at the time of the click.
        const StaffSheetColumn& c = StaffSheetColumns[column];
        const POINT at = {(c.left + c.right) / 2 - StaffSheet.offset, 16 + 14 * (row - StaffSheet.firstRow) + 7};
        // Both button messages are queued before any is handled. Pump then dispatches them on this
        // thread, and the dialog a click opens runs inside that call, so ClickCell returns only
        // when the script has closed the dialog. That is why it has to be called within
        // RunScripted.
        PostMessageW(sheet_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(sheet_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump(0);
    }

    HWND score_ = nullptr;
    HWND sheet_ = nullptr;
};

// --- Staff Name --------------------------------------------------------------

TEST_F(StaffDialogs, TheNameDialogOpensWithTheStaffsAlignmentAndOffsets)
{
    struct Row {
        uint8_t flags;
        const wchar_t* alignment;
    };
    // The alignment is kept in bits 2, 4 and 8 of the flags. The first three rows test each bit
    // alone, the others what the list shows when the bits are missing, doubled or mixed with
    // foreign ones.
    const Row rows[] = {
        {2, L"Left"}, {4, L"Center"}, {8, L"Right"},
        {0, L"Right"},            // neither Left nor Center
        {0x06, L"Left"},          // Left wins over Center
        {0x14, L"Center"},        // other bits do not matter
    };
    CurrentStaves[1].nameX = -12;
    CurrentStaves[1].nameY = 30;
    for (const Row& row : rows) {
        CurrentStaves[1].nameAlign = row.flags;
        std::wstring alignment, name, x, y, caption;
        uint32_t topic = 0;
        // The script copies what it sees into locals of the test, and they are compared after
        // RunScripted has returned. By then the dialog is gone and its controls can no longer be
        // read.
        const int result = RunScripted([] { return RunStaffNameDialog(1); },
                                       [&](HWND dialog) {
                                           // A failed ASSERT in a lambda leaves only the lambda.
                                           // The test goes on to the expectations below, which
                                           // then compare the locals as they were initialised.
                                           ASSERT_NE(dialog, nullptr);
                                           alignment = ListText(dialog, kAlignmentList);
                                           name = Text(dialog, kNameField);
                                           x = Text(dialog, kOffsetX);
                                           y = Text(dialog, kOffsetY);
                                           // Has to be read while the dialog is up: it is 268
                                           // during the run and back at 0 once the dialog has
                                           // closed.
                                           topic = HelpContext;
                                           // Posting returns at once, so the script is not held up
                                           // inside the dialog's own closing.
                                           PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                           Settle();
                                       });
        EXPECT_EQ(alignment, row.alignment) << "flags " << int(row.flags);
        EXPECT_EQ(name, L"Violin");
        EXPECT_EQ(x, L"-12");
        EXPECT_EQ(y, L"30");
        EXPECT_EQ(topic, 268u);
        EXPECT_EQ(result, 0);
        // Holds for the odd values too. Flags 0 are shown as Right and 0x06 as Left, yet neither
        // is tidied up in the staff when the dialog is cancelled.
        EXPECT_EQ(CurrentStaves[1].nameAlign, row.flags) << "Cancel leaves the staff";
    }
    EXPECT_EQ(HelpContext, 0u);
    // The score has staves 0 to 2. These calls have no script to answer a dialog, so they must
    // return 0 without opening one, or the test would wait for a user.
    EXPECT_EQ(RunStaffNameDialog(3), 0) << "a staff the score does not have";
    EXPECT_EQ(RunStaffNameDialog(-1), 0);
}

TEST_F(StaffDialogs, OkStoresTheNameCutTo63CharactersTheAlignmentAndSignedOffsets)
{
    struct Row {
        std::wstring typed;
        int alignment;              // list line, -1 none selected
        const wchar_t *x, *y;
        std::wstring name;          // stored
        uint8_t flags;              // from 0x33
        int16_t nameX, nameY;
    };
    // Sixty equal letters followed by ten different ones show exactly where the cut falls: the 63
    // characters kept end in "bcd".
    const std::wstring long70 = std::wstring(60, L'a') + L"bcdefghijk";
    // OK replaces only the three alignment bits. From 0x33, taking away 2, 4 and 8 leaves 0x31;
    // Center then gives 0x35, Right 0x39 and Left 0x33 again. Offsets outside 16 bits stop at the
    // nearest limit, so 40000 becomes 32767 and -40000 becomes -32768.
    const Row rows[] = {
        {L"Flute", 1, L"-7", L"12", L"Flute", 0x35, -7, 12},
        {long70, 2, L"0", L"-300", long70.substr(0, 63), 0x39, 0, -300},
        {L"Oboe", -1, L"x", L"", L"Oboe", 0x33, 0, 0},   // no line: Left; no number: 0
        {L"", 0, L"40000", L"-40000", L"", 0x33, 32767, -32768},
    };
    // All rows use staff 0 and its name is not reset between them, so their order matters: Oboe is
    // stored over the 63-character name of the row before.
    for (const Row& row : rows) {
        CurrentStaves[0].nameAlign = 0x33;   // other bits and a stale Left
        const int result = RunScripted([] { return RunStaffNameDialog(0); },
                                       [&](HWND dialog) {
                                           ASSERT_NE(dialog, nullptr);
                                           SetDlgItemTextW(dialog, kNameField, row.typed.c_str());
                                           // An index of -1 clears the selection. CB_SETCURSEL
                                           // sends the dialog no notification, so the choice
                                           // counts only because the list is read at OK.
                                           SendDlgItemMessageW(dialog, kAlignmentList, CB_SETCURSEL, row.alignment, 0);
                                           SetDlgItemTextW(dialog, kOffsetX, row.x);
                                           SetDlgItemTextW(dialog, kOffsetY, row.y);
                                           PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                                           Settle();
                                       });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(std::wstring(CurrentStaves[0].name), row.name);
        EXPECT_EQ(CurrentStaves[0].nameAlign, row.flags) << std::string(row.x, row.x + wcslen(row.x));
        EXPECT_EQ(CurrentStaves[0].nameX, row.nameX);
        EXPECT_EQ(CurrentStaves[0].nameY, row.nameY);
        EXPECT_EQ(CurrentStaves[0].name[row.name.size() + 1], 0) << "nothing of a longer name stays behind";
    }
}

TEST_F(StaffDialogs, EnterMakesANewLineAndTheFontButtonChangesTheStyleOfAllNamesOnlyOnOk)
{
    // Starts from another face than the one picked later, otherwise the face could not show
    // whether the choice was stored.
    CurrentSettings->staffNameStyle = {kTestTahoma, 10, 0, 0, 0};
    const TextStyleRecord before = CurrentSettings->staffNameStyle;
    // The font list lives in a global memory block whose pointer is good only while it is locked.
    // The face name is therefore copied into a string before the unlock.
    const std::wstring times = [] {
        const auto* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
        std::wstring face = list[kTestTimes].lfFaceName;
        GlobalUnlock(FontList);
        return face;
    }();
    // Picks Times New Roman at `points` in the font dialog the Font button opens.
    auto pickFont = [&](HWND dialog, const wchar_t* points) {
        // Must be posted. The font dialog is modal, so a sent message would not return before it
        // closed, and this script is the one that has to close it.
        PostMessageW(dialog, WM_COMMAND, 1002, 0);
        HWND fonts = nullptr;
        for (int waited = 0; waited < 5000 && !fonts; waited += 50) {
            Sleep(50);
            // The font dialog is a top-level window, not a child of the name dialog. It is
            // recognised as the visible window among the desktop's children whose owner is the
            // name dialog.
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
                if (GetWindow(w, GW_OWNER) == dialog && IsWindowVisible(w))
                    fonts = w;
        }
        ASSERT_NE(fonts, nullptr);
        Settle();
        // In the common font dialog cmb1 lists the faces and cmb3 the sizes. The face goes first
        // because the sizes on offer depend on it.
        for (auto [id, item] : {std::pair<int, const wchar_t*>{cmb1, times.c_str()}, {cmb3, points}}) {
            HWND combo = GetDlgItem(fonts, id);
            const LRESULT index =
                SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item));
            ASSERT_NE(index, CB_ERR);
            SendMessageW(combo, CB_SETCURSEL, index, 0);
            // Setting the selection by message does not tell the parent. Without this notification
            // the font dialog would go on with its former font and hand that back on OK.
            SendMessageW(fonts, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        }
        PostMessageW(fonts, WM_COMMAND, IDOK, 0);
        // The name dialog is disabled while the font dialog is open, so the script waits for it to
        // close before it clicks anything in its owner.
        Settle(300);
    };

    // A font chosen and the dialog cancelled: the style stays.
    int result = RunScripted([] { return RunStaffNameDialog(2); },
                             [&](HWND dialog) {
                                 ASSERT_NE(dialog, nullptr);
                                 // The size differs from both the starting 10 and the 14 picked
                                 // later, so a style that leaked through Cancel could be told
                                 // apart.
                                 pickFont(dialog, L"18");
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                 Settle();
                             });
    EXPECT_EQ(result, 0);
    // Comparing the bytes of the whole record covers the attributes as well as the face and the
    // size.
    EXPECT_EQ(memcmp(&CurrentSettings->staffNameStyle, &before, sizeof before), 0);

    // Typed with a line break and a font chosen, then OK.
    bool upAfterEnter = false;
    result = RunScripted([] { return RunStaffNameDialog(2); },
                         [&](HWND dialog) {
                             ASSERT_NE(dialog, nullptr);
                             SaveDialogPng(dialog, L"dlgA-staff-name.png");
                             SetDlgItemTextW(dialog, kNameField, L"");
                             // Real keystrokes go to whatever has the focus, so the field is
                             // emptied and then clicked before the typing starts.
                             ClickControl(dialog, kNameField);
                             Settle(60);
                             Type(L"PIANO");
                             Key(VK_RETURN);
                             Type(L"LH");
                             // The keys are in before the font dialog takes the focus.
                             WaitForField(dialog, kNameField, L"PIANO\r\nLH");
                             // If Enter had pressed the default button, the dialog would have
                             // closed here and the rest of the script would have had nothing to
                             // act on.
                             upAfterEnter = IsWindowVisible(dialog) != 0;
                             pickFont(dialog, L"14");
                             ClickControl(dialog, IDOK);
                             Settle();
                         });
    EXPECT_TRUE(upAfterEnter) << "Enter in the name makes a new line";
    EXPECT_EQ(result, 1);
    // The break is stored as the edit control gives it, a carriage return and a line feed, so it
    // takes two characters of the name.
    EXPECT_STREQ(CurrentStaves[2].name, L"PIANO\r\nLH");
    EXPECT_EQ(CurrentSettings->staffNameStyle.font, kTestTimes);
    EXPECT_EQ(CurrentSettings->staffNameStyle.size, 14);
}

TEST_F(StaffDialogs, TheSheetsNameCellRenamesTheStaffAndTheScoreShowsIt)
{
    CurrentDocument->header.flags |= kScoreShowsStaffNames;
    // Measures the present short names before the indent is noted. The growth checked at the end
    // then comes from the new name and not from names being measured for the first time.
    MeasureStaffNames(0);
    const int indent = CurrentDocument->header.systemHead.next->leftIndent;
    OpenSheet();
    RunScripted(
        [&] {
            // Row 1 is the staff with index 1, and column 3 is the Name column. The return value
            // only satisfies RunScripted, as the dialog's own result does not get out of the
            // sheet.
            ClickCell(1, 3);
            return 0;
        },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            SetDlgItemTextW(dialog, kNameField, L"Contrabassoon");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            Settle();
        });
    // Messages the dialog left behind are handled before the score is read and captured.
    Pump();
    EXPECT_STREQ(CurrentStaves[1].name, L"Contrabassoon");
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    // The longer name widens the systems' indent for the names.
    EXPECT_GT(CurrentDocument->header.systemHead.next->leftIndent, indent);
    auto shot = Capture(score_);
    shot->SavePng(L"dlgA-staff-name-score.png");
}

// --- Set Staff Size ----------------------------------------------------------

TEST_F(StaffDialogs, AOneRowStaffShowsItsSizeAndGreysRowsTwoToFour)
{
    CurrentStaves[0].size[0] = 1;
    std::string checked, field;
    bool rowsEnabled[4] = {}, labelsEnabled[4] = {}, all = false;
    uint32_t topic = 0;
    int track = -1, hands = -1;
    const int result = RunScripted([] { return RunStaffSizeDialog(0); },
                                   [&](HWND dialog) {
                                       ASSERT_NE(dialog, nullptr);
                                       // Model size 1 is the second button of its row. Rows two to
                                       // four have no button checked at all, which gives the three
                                       // zeros in "2000".
                                       checked = CheckedSizes(dialog);
                                       const std::wstring f = Text(dialog, kSizeField);
                                       field.assign(f.begin(), f.end());
                                       for (int row = 0; row < 4; ++row) {
                                           // One button stands for its whole row. The four row
                                           // labels have the ids straight after the last button,
                                           // 1379 to 1382.
                                           rowsEnabled[row] = IsWindowEnabled(GetDlgItem(dialog, Radio(row, 2))) != 0;
                                           labelsEnabled[row] = IsWindowEnabled(GetDlgItem(dialog, 1379 + row)) != 0;
                                       }
                                       all = IsChecked(dialog, kAllStaves);
                                       topic = HelpContext;
                                       // The number itself is kept in the property in place of a
                                       // handle, so it is cast back and nothing is dereferenced.
                                       track = static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(dialog, L"TRACK")));
                                       hands = static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(dialog, L"MAXHANDS")));
                                       SaveDialogPng(dialog, L"dlgA-set-staff-size-one-row.png");
                                       PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                       Settle();
                                   });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(checked, "2000");
    EXPECT_EQ(field, "2");
    EXPECT_TRUE(rowsEnabled[0] && labelsEnabled[0]);
    for (int row = 1; row < 4; ++row)
        EXPECT_FALSE(rowsEnabled[row] || labelsEnabled[row]) << "row " << row + 1;
    EXPECT_TRUE(all) << "All staves is on at first";
    EXPECT_EQ(topic, 269u);
    EXPECT_EQ(track, 0);
    EXPECT_EQ(hands, 1);
    EXPECT_EQ(StaffSizes(0), "1222") << "Cancel leaves the staff";
}

TEST_F(StaffDialogs, WithAllStavesAClickInRowTwoSetsEveryRowAndOkEveryStaff)
{
    // The two rows start with different sizes, so a click that changed only one of them could not
    // end with both alike.
    CurrentStaves[2].size[0] = 0;
    CurrentStaves[2].size[1] = 1;
    std::string before, after, field;
    const int result = RunScripted([] { return RunStaffSizeDialog(2); },
                                   [&](HWND dialog) {
                                       ASSERT_NE(dialog, nullptr);
                                       before = CheckedSizes(dialog);
                                       // The button lies in row two on purpose: with All staves
                                       // on, row one has to follow it although it was not clicked.
                                       ClickControl(dialog, Radio(1, 3));
                                       Settle();
                                       after = CheckedSizes(dialog);
                                       const std::wstring f = Text(dialog, kSizeField);
                                       field.assign(f.begin(), f.end());
                                       SaveDialogPng(dialog, L"dlgA-set-staff-size-all.png");
                                       ClickControl(dialog, IDOK);
                                       Settle();
                                   });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(before, "1200");
    EXPECT_EQ(after, "4400") << "both rows of the staff, the greyed ones untouched";
    EXPECT_EQ(field, "4");
    for (int staff = 0; staff < 3; ++staff) {
        // The dialog's 4 is the model's 3. All four entries are written, also those for rows the
        // staff lacks, and the systems are then compared row by row.
        EXPECT_EQ(StaffSizes(staff), "3333") << "staff " << staff;
        ExpectSystemsFollow(staff);
    }
    EXPECT_EQ(StaffSizeAllStaves, 1);
}

TEST_F(StaffDialogs, OneStaffAloneAndTheSizeFieldTypedOverItsRange)
{
    // Stands in for an earlier OK with the box cleared, since the dialog takes its first state
    // from here.
    StaffSizeAllStaves = 0;
    CurrentStaves[2].size[0] = 1;
    CurrentStaves[2].size[1] = 1;
    std::string afterRadio, afterTyping, fieldAfterRadio, fieldAfterTyping;
    bool all = true;
    const int result = RunScripted([] { return RunStaffSizeDialog(2); },
                                   [&](HWND dialog) {
                                       ASSERT_NE(dialog, nullptr);
                                       all = IsChecked(dialog, kAllStaves);
                                       // With All staves off, a click changes its own row alone.
                                       // Row one keeps 2 while row two goes to 1, and the field
                                       // shows the size just clicked.
                                       ClickControl(dialog, Radio(1, 0));
                                       Settle();
                                       afterRadio = CheckedSizes(dialog);
                                       std::wstring f = Text(dialog, kSizeField);
                                       fieldAfterRadio.assign(f.begin(), f.end());
                                       // The radio left the field focused and selected: 7 replaces it.
                                       Type(L"7");
                                       // Waits for the corrected 4 and not for the typed 7, which
                                       // the dialog replaces while typing.
                                       WaitForField(dialog, kSizeField, L"4");
                                       afterTyping = CheckedSizes(dialog);
                                       f = Text(dialog, kSizeField);
                                       fieldAfterTyping.assign(f.begin(), f.end());
                                       ClickControl(dialog, IDOK);
                                       Settle();
                                   });
    EXPECT_FALSE(all) << "the choice of the last OK is remembered";
    EXPECT_EQ(afterRadio, "2100");
    EXPECT_EQ(fieldAfterRadio, "1");
    EXPECT_EQ(fieldAfterTyping, "4") << "7 is replaced by the largest size";
    EXPECT_EQ(afterTyping, "4100") << "the field sets the first row";
    EXPECT_EQ(result, 1);
    // Row one goes from the dialog's 4 to 3, row two from 1 to 0, and the two unused entries copy
    // row one, which together makes "3033".
    EXPECT_EQ(StaffSizes(2), "3033") << "rows beyond the staff's take the first row's size";
    EXPECT_EQ(StaffSizes(0), "2222") << "the other staves stay";
    EXPECT_EQ(StaffSizes(1), "2222");
    ExpectSystemsFollow(2);
    // A staff left out of the change is checked too, because its entries must still match after
    // the systems have been updated.
    ExpectSystemsFollow(0);
    EXPECT_EQ(StaffSizeAllStaves, 0);
}

TEST_F(StaffDialogs, InTheLinearViewEverySystemFollowsAndTheViewStaysLinear)
{
    // Switches the view before the dialog opens, so the resizing happens while the score is shown
    // in the linear view.
    ToggleLinearView();
    ASSERT_EQ(CurrentView->linearView, 1);
    const int result = RunScripted([] { return RunStaffSizeDialog(0); },
                                   [&](HWND dialog) {
                                       ASSERT_NE(dialog, nullptr);
                                       ClickControl(dialog, Radio(0, 0));
                                       Settle();
                                       ClickControl(dialog, IDOK);
                                       Settle();
                                   });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(CurrentView->linearView, 1);
    // The systems are compared only after going back to the normal view, which shows that they
    // took the new sizes although they were changed from the other one.
    ToggleLinearView();
    ASSERT_EQ(CurrentView->linearView, 0);
    for (int staff = 0; staff < 3; ++staff) {
        EXPECT_EQ(StaffSizes(staff), "0000");
        ExpectSystemsFollow(staff);
    }
}

TEST_F(StaffDialogs, TheSheetsSizeCellResizesTheStavesInTheScore)
{
    OpenSheet();
    // Kept as a plain number, so it stays what it was when the dialog changes the entry.
    const int before = CurrentDocument->header.systemHead.next->entries[0].lineSpace;
    RunScripted(
        [&] {
            ClickCell(0, 4);
            return 0;
        },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            ClickControl(dialog, Radio(0, 3));
            Settle();
            ClickControl(dialog, IDOK);
            Settle();
        });
    Pump();
    EXPECT_EQ(StaffSizes(0), "3333");
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    // Fetched from the list again after the change, so no reference is held across the new layout.
    const SystemStaffEntry& first = CurrentDocument->header.systemHead.next->entries[0];
    EXPECT_EQ(first.size, 3);
    // The size index alone is not enough: the spacing the system is drawn with must be the table's
    // value for size 3, which is also larger than the one for the former size 2.
    EXPECT_EQ(first.lineSpace, StaffSizeTable[kStaffNotes][3].lineSpace);
    EXPECT_GT(first.lineSpace, before);
    auto shot = Capture(score_);
    shot->SavePng(L"dlgA-staff-size-score.png");
}

// --- The score window's Zoom Percentage prompt ------------------------------

TEST_F(StaffDialogs, TheScoreWindowsOtherZoomAsksForAPercentage)
{
    std::wstring caption;
    RunScripted(
        [&] {
            // The command is queued and then handled by Pump on this thread, so the prompt runs
            // inside that call while the script answers it, as with the clicks on the sheet.
            PostMessageW(score_, WM_COMMAND, 1111, 0);
            Pump(0);
            return 0;
        },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            wchar_t text[64] = L"";
            GetWindowTextW(dialog, text, 64);
            caption = text;
            SaveDialogPng(dialog, L"dlgA-zoom-percentage.png");
            SetDlgItemTextW(dialog, 2701, L"200");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            Settle();
        });
    Pump();
    EXPECT_EQ(caption, L"Zoom Percentage");
    // OK stores the percentage in the view and arms the zoom with the same number.
    EXPECT_EQ(CurrentView->chosenPercent, 200);
    EXPECT_EQ(ArmedZoom, 200) << "the zoom waits for a click in the pane";
}

} // namespace
