// The Staff Sheet as a user meets it: its real window beside a score window
// and the real MIDI timing library on the virtual MIDI device, clicks posted
// to it (drags follow the real pointer), the cells read back from the screen
// against the texts drawn in the sheet's font, and the MIDI messages its
// edits send read from the device.

#include "../keyboard/ToolWindowFixture.h"

#include <cstring>
#include <string>
#include <thread>

#include "../files/TempFolder.h"
#include "frame/Frame.h"
#include "frame/StaffSheet.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// One grey serves three checks: the text of a program shown as "<None>", the filled cells of a
// tablature staff, and the gain knob at gain 0.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// What the popup seam saw and answers.
struct PopupLog {
    std::vector<std::wstring> items;
    std::vector<UINT> checked;      // ids of checked items
    // An item id, not a position.
    UINT defaultItem = 0;
    int breaks = 0;
    // The command id the popup reports as chosen. 0 means the menu was closed without a choice, so
    // a freshly reset log cancels.
    UINT answer = 0;
    int shown = 0;
};
// Global because the popup seam is a plain function pointer with no argument through which a test
// could hand over its own log.
PopupLog Popup;

// Takes the place of tracking the menu: it reads the finished menu item by item, then returns the
// prepared answer at once. No menu opens, so the sheet's click handler runs through without
// waiting for input.
BOOL AnswerPopup(HMENU menu, UINT, int, int, HWND)
{
    // Counts up over calls while the other results are cleared, so a test can tell that a popup
    // came up at all and the lists describe the latest one.
    ++Popup.shown;
    Popup.items.clear();
    Popup.checked.clear();
    Popup.breaks = 0;
    Popup.defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 255;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        Popup.items.push_back(text);
        if (info.fState & MFS_CHECKED)
            Popup.checked.push_back(info.wID);
        // A break marks an item that begins a new column, so the count is one less than the number
        // of columns: 128 programs in columns of 16 give 7.
        if (info.fType & MFT_MENUBREAK)
            ++Popup.breaks;
    }
    // The id travels in the BOOL result, as TrackPopupMenu does it with TPM_RETURNCMD.
    return static_cast<BOOL>(Popup.answer);
}

class StaffSheetWindow : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        PlaceStaffSheet();
        // The log is reset before the seam is installed, so no answer from an earlier test can
        // choose an item in this one.
        Popup = PopupLog();
        SetPopupMenuProc(AnswerPopup);
        score_ = OpenScore(1);
        ActiveScoreWindow = score_;
        CurrentView->currentVoice = 0;
        // With single voice mode off, an edit in the sheet applies to all eight voices of a staff.
        // Tests that want one voice set this and currentVoice themselves.
        CurrentView->singleVoiceMode = 0;
    }

    void TearDown() override
    {
        SetPopupMenuProc(nullptr);
        // The entry is tested first because the function table can hold null when the timing
        // library is not loaded. Stopping the timer and clearing the playback state also covers a
        // test that failed halfway through playing.
        if (MidiFunctions.PLStopTimer)
            MidiFunctions.PLStopTimer();
        PlaybackRunning = 0;
        PlaybackDocumentSlot = -1;
        ToolWindowFixture::TearDown();
        RestoreStaffSheet();
        // The device list is global, so the paths a test put there would otherwise give program
        // names to the next one.
        MidiDeviceList.count = 0;
    }

    // Staves as the test wants them (at most 8), every one a plain staff
    // playing on channel 1.
    void Staves(int count)
    {
        CurrentDocument->header.staffCount = static_cast<uint8_t>(count);
        CurrentDocument->header.soloCount = 0;
        for (int s = 0; s < count; ++s) {
            StaffRecord& staff = CurrentStaves[s];
            wcscpy(staff.name, L"Staff");
            staff.kind = 0;
            // Bit 0 is the play flag. The other flag bits keep what the score gave them.
            staff.flags |= 1;
            staff.solo = 0;
            staff.transpose = 0;
            staff.port = 0;
            staff.size[0] = 1;
            for (int v = 0; v < 8; ++v) {
                staff.channel[v] = 0;
                // Programs count from 1 and 0 means none, so program 1 goes out as MIDI data 0.
                staff.program[v] = 1;
                // Gains are stored one higher than the number shown, with 0 for none: 101 shows as
                // 100 and 128 as 127.
                staff.gain[v] = 101;
            }
        }
    }

    // Staves and saved options have to be in place before this call, because the option bits are
    // applied to the column table while the sheet is being made.
    HWND Open()
    {
        sheet_ = OpenTool(kStaffSheetWindow, 10601);
        EXPECT_NE(sheet_, nullptr);
        SetForegroundWindow(sheet_);
        Pump();
        return sheet_;
    }

    // The client point at the middle of a cell (no horizontal scrolling).
    static POINT CellPoint(int row, int column)
    {
        const StaffSheetColumn& c = StaffSheetColumns[column];
        // The header takes 16 pixels and each row 14, and 7 more reach the middle of the row. Row
        // 2 of an unscrolled sheet gives y = 16 + 28 + 7 = 51.
        return POINT{(c.left + c.right) / 2 - StaffSheet.offset, 16 + 14 * (row - StaffSheet.firstRow) + 7};
    }

    void ClickCell(int row, int column, UINT message = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON)
    {
        const POINT at = CellPoint(row, column);
        // The message is posted, so it takes the same way through the queue as real input. Pump
        // then handles it with whatever it sets off, and the caller can check results straight
        // after.
        PostMessageW(sheet_, message, keys, MAKELPARAM(at.x, at.y));
        Pump();
    }

    void ClickHeader(int x, int y = 8)
    {
        PostMessageW(sheet_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        Pump();
    }

    // The text as the sheet draws it in a cell: centred in the column, or
    // from x for the left-aligned texts.
    static std::unique_ptr<DibCanvas> Expected(const DibCanvas& shot, int row, int column, const std::wstring& text,
                                               COLORREF colour = RGB(0, 0, 0), int leftX = -1)
    {
        // The canvas has the size of the shot, so both can be compared at the same coordinates
        // without any shifting.
        auto canvas = std::make_unique<DibCanvas>(shot.width(), shot.height());
        HDC dc = canvas->dc();
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        HGDIOBJ old = SelectObject(dc, UiFont);
        // The baseline lies 12 pixels below the top of the row: 16 + 12 = 28 for the first visible
        // row, 42 for the next.
        const int baseline = 28 + 14 * (row - StaffSheet.firstRow);
        if (leftX >= 0) {
            SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            TextOutW(dc, leftX, baseline, text.c_str(), static_cast<int>(text.size()));
        } else {
            SetTextAlign(dc, TA_BASELINE);
            const StaffSheetColumn& c = StaffSheetColumns[column];
            // Column 0 with the staff numbers stays in place when the sheet scrolls sideways, so
            // the offset is taken off for the other columns only.
            DrawTextString(dc, (c.left + c.right) / 2 - 1 - (column ? StaffSheet.offset : 0), baseline, text.c_str());
        }
        SelectObject(dc, old);
        // GDI may hold drawing calls back in a batch. They must be finished before the pixels are
        // read straight from the bitmap's memory.
        GdiFlush();
        return canvas;
    }

    // The cell's inside (without its grid lines) shows exactly the text.
    static void ExpectCell(const DibCanvas& shot, int row, int column, const std::wstring& text,
                           COLORREF colour = RGB(0, 0, 0), int leftX = -1)
    {
        auto expected = Expected(shot, row, column, text, colour, leftX);
        const RECT cell = StaffSheetCell(row, column);
        // Ink is counted in the expected picture, not in the shot. Without it a text that failed
        // to draw would match an empty cell and the comparison would prove nothing.
        int differ = 0, ink = 0;
        for (int y = cell.top; y < cell.bottom - 1; ++y)
            for (int x = cell.left; x < cell.right - 1; ++x) {
                if (expected->Pixel(x, y) != shot.Pixel(x, y))
                    ++differ;
                if (expected->IsInk(x, y))
                    ++ink;
            }
        EXPECT_GT(ink, 0) << "row " << row << " column " << column;
        EXPECT_EQ(differ, 0) << "row " << row << " column " << column << " should show \""
                             << std::string(text.begin(), text.end()) << "\"";
    }

    // Picks the control changes for one controller on any channel, in the order they were sent:
    // masking with 0xF0 drops the channel, so 0xB0 and 0xB1 both match.
    std::vector<Sent> Controllers(uint8_t number)
    {
        std::vector<Sent> found;
        for (const Sent& sent : ChannelMessages())
            if ((sent.Status() & 0xF0) == 0xB0 && sent.Data1() == number)
                found.push_back(sent);
        return found;
    }

    // A press on a client point that the real pointer then drags to
    // another point and lets go of there (the loops follow the pointer).
    void Drag(POINT from, POINT to)
    {
        POINT screenFrom = from, screenTo = to;
        ClientToScreen(sheet_, &screenFrom);
        ClientToScreen(sheet_, &screenTo);
        // The pointer must stand on the start point before the press is handled, since a loop that
        // follows the real pointer would otherwise begin from wherever it was left.
        SetCursorPos(screenFrom.x, screenFrom.y);
        HWND sheet = sheet_;
        // The move and the release come from a second thread because the sheet's drag loop keeps
        // this one busy inside Pump until the button goes up. The first wait lets the loop start,
        // the second lets it see the new position before the release.
        std::thread mover([=] {
            Sleep(150);
            SetCursorPos(screenTo.x, screenTo.y);
            Sleep(150);
            // The release carries client coordinates, while SetCursorPos above needs screen
            // coordinates, hence the two forms of the same point.
            PostMessageW(sheet, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        });
        PostMessageW(sheet_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        Pump(0);
        // Once the thread has ended the release is surely in the queue, so the last Pump also
        // handles it when no drag loop took it, as for a drag while playing.
        mover.join();
        Pump();
    }

    HWND score_ = nullptr;
    HWND sheet_ = nullptr;
};

TEST_F(StaffSheetWindow, AScoreWithoutStavesShowsOnlyTheHeader)
{
    Staves(0);
    Open();
    auto shot = CaptureClient(sheet_);
    const RECT rows = {0, 17, shot->width(), shot->height()};
    EXPECT_EQ(shot->CountInk(rows), 0);
    EXPECT_GT(shot->CountInk(RECT{0, 0, shot->width(), 16}), 0);
    ClickHeader(StaffSheetColumns[7].left + 5);
    EXPECT_EQ(StaffSheetOptionBits(), 0) << "no row under the click";
    // With names switched on this edge would be 392, so 328 shows that the click left the table
    // alone as well as the option bits.
    EXPECT_EQ(StaffSheetColumns[7].right, 328);
}

TEST_F(StaffSheetWindow, CellsShowNamesKeysChannelsProgramsAndGains)
{
    Staves(6);
    wcscpy(CurrentStaves[0].name, L"Violin\rI");
    // Line ends at the start and end of a name vanish, and a run of them in the middle becomes a
    // single comma and space.
    wcscpy(CurrentStaves[1].name, L"\r\nFlute\r\n\r\nII\n");
    // Three of these have a key name to show, 1 appears as a plain number, and -1 and -40 come out
    // as a dash.
    const int8_t keys[] = {-2, -9, 12, 1, -1, -40};
    const wchar_t* shown[] = {L"Bb", L"Eb", L"C", L"1", L"-", L"-"};
    for (int s = 0; s < 6; ++s)
        CurrentStaves[s].transpose = keys[s];
    CurrentStaves[2].port = 1;
    CurrentStaves[2].channel[0] = 9;
    // 20 is 0x14, whose low four bits are 4. Channels are shown from 1, so the cell reads A5.
    CurrentStaves[3].channel[0] = 20;     // a bad channel byte: its low four bits
    CurrentStaves[0].program[0] = 0;
    CurrentStaves[1].program[0] = 42;
    CurrentStaves[0].gain[0] = 0;
    CurrentStaves[1].gain[0] = 1;
    CurrentStaves[2].gain[0] = 128;
    // The size cell shows one more than the stored byte, 4 here. The plain staves store 1 and show
    // 2.
    CurrentStaves[3].size[0] = 3;
    Open();
    auto shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet.png");
    ExpectCell(*shot, 0, 3, L"Violin, I", RGB(0, 0, 0), 79);
    ExpectCell(*shot, 1, 3, L"Flute, II", RGB(0, 0, 0), 79);
    for (int s = 0; s < 6; ++s)
        ExpectCell(*shot, s, 5, shown[s]);
    ExpectCell(*shot, 0, 0, L"1");
    ExpectCell(*shot, 5, 0, L"6");
    ExpectCell(*shot, 3, 4, L"4");
    ExpectCell(*shot, 0, 6, L"A1");
    ExpectCell(*shot, 2, 6, L"B10");
    ExpectCell(*shot, 3, 6, L"A5");
    ExpectCell(*shot, 0, 7, L"-");
    ExpectCell(*shot, 1, 7, L"42");
    ExpectCell(*shot, 0, 8, L"-");
    ExpectCell(*shot, 1, 8, L"-");
    ExpectCell(*shot, 2, 8, L"127");
    // The play icons: playing, silenced by another staff's solo, not playing.
    CurrentStaves[4].solo = 1;
    // The fields are written directly, without a click that would keep the count in step, so the
    // count has to be raised by hand for the other staves to appear silenced.
    CurrentDocument->header.soloCount = 1;
    CurrentStaves[5].flags &= static_cast<uint8_t>(~1);
    shot = CaptureClient(sheet_);
    EXPECT_EQ(shot->Pixel(39, 18 + 14 * 4 + 5), RGB(0, 170, 0)) << "the soloed staff plays";
    EXPECT_EQ(shot->Pixel(39, 18 + 14 * 0 + 5), RGB(200, 200, 200)) << "silenced by the solo";
    EXPECT_EQ(shot->Pixel(39, 18 + 14 * 5 + 5), RGB(255, 255, 255)) << "not playing";
    EXPECT_NE(shot->CountInk(StaffSheetCell(4, 2)), 0) << "the solo icon";
    EXPECT_EQ(shot->CountInk(StaffSheetCell(3, 2)), 0);
}

TEST_F(StaffSheetWindow, ALongJoinedNameIsClippedToItsCell)
{
    Staves(1);
    std::wstring name;
    for (int i = 0; i < 40; ++i)
        name += L"Alto\r";
    wcscpy(CurrentStaves[0].name, name.c_str());   // joined: 40 x 6 - 2 characters
    Open();
    auto shot = CaptureClient(sheet_);
    EXPECT_GT(shot->CountInk(StaffSheetCell(0, 3)), 0);
    // The neighbouring cell is compared pixel by pixel, so any part of the long name that spilled
    // over the edge would count as a difference.
    ExpectCell(*shot, 0, 4, L"2");
}

TEST_F(StaffSheetWindow, ProgramNamesComeFromTheDeviceFile)
{
    TempFolder folder;
    // The keys are program numbers counted from 1. The second name is far longer than a menu item
    // takes, to show where it is cut.
    const std::string text = "[DEVICE]\r\nABBREVIATION=SY\r\n1=Grand\r\n2=" + std::string(200, 'x') + "\r\n";
    const std::wstring path = folder.WriteFile(L"Synth.ini", std::vector<uint8_t>(text.begin(), text.end()));
    // A voice's device number is the row in this list: row 0 has no path, row 1 names the file,
    // and the staves below choose 1.
    MidiDeviceList.count = 2;
    MidiDeviceList.rows[0][0] = 0;
    wcscpy(MidiDeviceList.rows[1], path.c_str());
    Staves(3);
    for (int s = 0; s < 3; ++s)
        CurrentStaves[s].device[0] = 1;
    CurrentStaves[0].program[0] = 0;
    CurrentStaves[1].program[0] = 1;
    CurrentStaves[2].program[0] = 3;    // no name in the file
    SavedWindowRecords[kSavedStaffSheetRecord].which = kStaffSheetNames;
    Open();
    EXPECT_EQ(StaffSheetColumns[7].right, 392);
    auto shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet-names.png");
    const int x = StaffSheetColumns[7].left + 2;
    ExpectCell(*shot, 0, 7, L"<None>", kLightGrey, x);
    ExpectCell(*shot, 1, 7, L"SY Grand", RGB(0, 0, 0), x);
    // The abbreviation is drawn even when the file has no name for the program, with its trailing
    // space.
    ExpectCell(*shot, 2, 7, L"SY ", RGB(0, 0, 0), x);

    // The right button's popup: "%d: name", 8 columns of 16, the current
    // program checked; choosing program 1 sends a program change per voice.
    Forget();
    // One voice gets a channel of its own, so the messages below can be told apart by voice.
    CurrentStaves[1].channel[3] = 5;
    // The item ids are the program numbers themselves, which leaves 0 free for no choice.
    Popup.answer = 1;
    ClickCell(1, 7, WM_RBUTTONDOWN, MK_RBUTTON);
    ASSERT_EQ(Popup.shown, 1);
    ASSERT_EQ(Popup.items.size(), 128u);
    EXPECT_EQ(Popup.items[0], L"1: Grand");
    EXPECT_EQ(Popup.items[1], L"2: " + std::wstring(63, L'x'));
    EXPECT_EQ(Popup.items[2], L"3: ");
    EXPECT_EQ(Popup.items[127], L"128: ");
    EXPECT_EQ(Popup.breaks, 7);
    EXPECT_EQ(Popup.checked, std::vector<UINT>{1});
    EXPECT_EQ(Popup.defaultItem, 1u);
    const auto sent = ChannelMessages();
    // Programs are sent per voice and not per channel: seven voices share channel 1 here and still
    // send one message each. The assertion also protects the indexing below.
    ASSERT_EQ(sent.size(), 8u);
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(sent[v].Status(), v == 3 ? 0xC5 : 0xC0) << v;
        EXPECT_EQ(sent[v].Data1(), 0) << v;
        EXPECT_EQ(CurrentStaves[1].program[v], 1) << v;
    }
    // One voice only: one message on its channel; nothing chosen: nothing.
    Forget();
    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 3;
    Popup.answer = 128;
    ClickCell(2, 7, WM_RBUTTONDOWN, MK_RBUTTON);
    ASSERT_EQ(ChannelMessages().size(), 1u);
    // Program 128 goes out as data 127, on channel 1 because voice 3 of this staff was left at
    // channel byte 0.
    EXPECT_EQ(ChannelMessages()[0].message, 0xC0u | (127u << 8));
    EXPECT_EQ(CurrentStaves[2].program[3], 128);
    EXPECT_EQ(CurrentStaves[2].program[0], 3);
    Forget();
    Popup.answer = 0;
    ClickCell(2, 7, WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_TRUE(ChannelMessages().empty());
}

TEST_F(StaffSheetWindow, ATablatureStaffShowsGreyCellsAndIgnoresTheirClicks)
{
    Staves(2);
    CurrentStaves[1].kind = 1;
    wcscpy(CurrentStaves[1].name, L"Guitar");
    Open();
    auto shot = CaptureClient(sheet_);
    // Columns 3 and 4 are left out because a tablature staff still shows its name and size.
    for (int column : {1, 2, 5, 6, 7, 8}) {
        const RECT cell = StaffSheetCell(1, column);
        // The sample lies close to the cell's corner, where a centred text would not reach, so it
        // reads the fill.
        EXPECT_EQ(shot->Pixel(cell.left + 1, cell.top + 3), kLightGrey) << column;
    }
    EXPECT_EQ(shot->Pixel(39, 18 + 14 + 5), kLightGrey) << "no play icon";
    ExpectCell(*shot, 1, 3, L"Guitar", RGB(0, 0, 0), 79);
    ExpectCell(*shot, 1, 4, L"2");
    const uint8_t flags = CurrentStaves[1].flags;
    ClickCell(1, 1);
    ClickCell(1, 2);
    EXPECT_EQ(CurrentStaves[1].flags, flags);
    EXPECT_EQ(CurrentStaves[1].solo, 0);
}

TEST_F(StaffSheetWindow, TheWindowIsNeverWiderThanTheTable)
{
    Staves(3);
    Open();
    RECT r;
    GetWindowRect(sheet_, &r);
    SetWindowPos(sheet_, nullptr, 0, 0, 700, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT client;
    GetClientRect(sheet_, &client);
    // 353 is the right edge of the last column with both options off: 328 plus 25 for the gain.
    // The lower bound allows for the frame on both sides.
    EXPECT_LE(client.right, 353);
    EXPECT_GE(client.right, 353 - 2 * GetSystemMetrics(SM_CXFRAME));
}

TEST_F(StaffSheetWindow, TheProgramHeaderTogglesNamesAndTheOptionIsKept)
{
    Staves(2);
    Open();
    // Copies, since the toggles change the table in place and the second click must bring back
    // exactly these values.
    const StaffSheetColumn seven = StaffSheetColumns[7], eight = StaffSheetColumns[8];
    ClickHeader(StaffSheetColumns[7].left + 3);
    EXPECT_EQ(StaffSheetOptionBits(), kStaffSheetNames);
    // Names widen the program column by 64 pixels, from 328 to 392. The gain column moves along
    // and keeps its width of 25, ending at 417.
    EXPECT_EQ(StaffSheetColumns[7].right, 392);
    EXPECT_EQ(StaffSheetColumns[7].header, 12);
    EXPECT_EQ(StaffSheetColumns[8].left, 392);
    EXPECT_EQ(StaffSheetColumns[8].right, 417);
    auto shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet-program-names.png");
    ClickHeader(StaffSheetColumns[7].left + 3);
    EXPECT_EQ(StaffSheetOptionBits(), 0);
    EXPECT_EQ(memcmp(&StaffSheetColumns[7], &seven, sizeof seven), 0);
    EXPECT_EQ(memcmp(&StaffSheetColumns[8], &eight, sizeof eight), 0);

    // The gain header, then the options as a restart finds them in the
    // window preferences: applied once when the sheet is first made.
    ClickHeader(StaffSheetColumns[8].left + 3);
    ClickHeader(StaffSheetColumns[7].left + 3);
    EXPECT_EQ(StaffSheetOptionBits(), kStaffSheetNames | kStaffSheetSliders);
    // Both options add up: 64 pixels for the names and 117 for the sliders, on top of the plain
    // right edge of 353.
    EXPECT_EQ(StaffSheetColumns[8].right, 328 + 64 + 117 + 25);
    HKEY root;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Windows", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &root, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(WritePrefWindow(root, L"StaffSheetTest", &SavedWindowRecords[kSavedStaffSheetRecord]), 1);
    DestroyToolWindow(sheet_);
    // The table and its flag outlive the window, so both are put back to their state at program
    // start. With the flag still set, the next Open would not apply the options again.
    memcpy(StaffSheetColumns, kInitialStaffSheetColumns, sizeof StaffSheetColumns);
    StaffSheet.columnsAdjusted = 0;
    // Starts at zero, so the option bits found afterwards can only come from the registry.
    SavedWindowRecord restarted = {};
    ReadPrefWindow(root, L"StaffSheetTest", &restarted);
    RegDeleteKeyW(root, L"StaffSheetTest");
    RegCloseKey(root);
    SavedWindowRecords[kSavedStaffSheetRecord].which = restarted.which;
    Open();
    EXPECT_EQ(StaffSheetColumns[7].right, 392);
    EXPECT_EQ(StaffSheetColumns[8].header, 13);
    EXPECT_EQ(StaffSheetColumns[8].right, 392 + 25 + 117);
    shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet-sliders.png");
    // A second window of the run keeps the table as it is.
    DestroyToolWindow(sheet_);
    Open();
    EXPECT_EQ(StaffSheetColumns[8].right, 392 + 25 + 117);
}

TEST_F(StaffSheetWindow, ANarrowWindowScrollsUntilTheRestFits)
{
    Staves(3);
    Open();
    RECT r, client;
    GetWindowRect(sheet_, &r);
    GetClientRect(sheet_, &client);
    // Window width minus client width is what the frame takes, so adding 200 gives a client area
    // of exactly 200 pixels.
    SetWindowPos(sheet_, nullptr, 0, 0, (r.right - r.left) - client.right + 200, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    GetClientRect(sheet_, &client);
    ASSERT_EQ(client.right, 200);
    int low = 0, high = 0;
    // Scrolling to the end one column at a time.
    for (int step = 0; step < 10; ++step) {
        SendMessageW(sheet_, WM_HSCROLL, SB_LINEDOWN, 0);
        Pump(0);
    }
    GetScrollRange(sheet_, SB_HORZ, &low, &high);
    const int last = GetScrollPos(sheet_, SB_HORZ);
    EXPECT_EQ(last, high);
    EXPECT_LE(high, 7);
    // Scroll position 0 stands for column 1, because column 0 does not scroll.
    const int first = high + 1;
    EXPECT_LT(353 - StaffSheetColumns[first].left, 200) << "the columns from the last position fit";
    EXPECT_GE(353 - StaffSheetColumns[first - 1].left, 200) << "one column less would not";
    EXPECT_EQ(StaffSheet.firstColumn, first);
    // The offset brings the first scrolled column to x = 27, right beside the staff numbers.
    EXPECT_EQ(StaffSheet.offset, StaffSheetColumns[first].left - 27);
    auto shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet-scrolled.png");
    ExpectCell(*shot, 0, 0, L"1");
    ExpectCell(*shot, 2, 8, L"100");
    // A thumb position past the range does nothing.
    SendMessageW(sheet_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 8), 0);
    EXPECT_EQ(GetScrollPos(sheet_, SB_HORZ), high);
    SendMessageW(sheet_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    Pump();
    EXPECT_EQ(StaffSheet.firstColumn, 1);
}

TEST_F(StaffSheetWindow, CtrlSoloLeavesOneStaffSoloed)
{
    Staves(3);
    CurrentStaves[1].solo = 1;
    CurrentStaves[2].solo = 1;
    CurrentDocument->header.soloCount = 2;
    Open();
    ClickCell(0, 2, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(CurrentStaves[0].solo, 1);
    EXPECT_EQ(CurrentStaves[1].solo, 0);
    EXPECT_EQ(CurrentStaves[2].solo, 0);
    // The count goes from 2 to 1 although one staff was added and two were dropped, so it has to
    // be set anew and not merely raised.
    EXPECT_EQ(CurrentDocument->header.soloCount, 1);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    auto shot = CaptureClient(sheet_);
    EXPECT_EQ(shot->Pixel(39, 18 + 14 + 5), RGB(200, 200, 200)) << "the others are silenced";
    // A second Ctrl click on the one soloed staff takes its solo away and leaves none.
    ClickCell(0, 2, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(CurrentStaves[0].solo, 0);
    EXPECT_EQ(CurrentDocument->header.soloCount, 0);
    // Without Ctrl the count follows each staff.
    ClickCell(1, 2);
    ClickCell(2, 2);
    EXPECT_EQ(CurrentDocument->header.soloCount, 2);
    ClickCell(1, 2);
    EXPECT_EQ(CurrentDocument->header.soloCount, 1);
}

TEST_F(StaffSheetWindow, ClearingPlayWhilePlayingSilencesTheTrack)
{
    Staves(2);
    Open();
    TogglePlayback(0);
    ASSERT_EQ(CurrentPlaybackMode(), 1);
    MidiFunctions.PLSetMessageWindow(nullptr);
    TrackSettings track = {};
    MidiFunctions.PLGetTrackSettings(1, &track);
    // 255 has a bit set for each of the eight voices, and 0 below means that all are silent.
    EXPECT_EQ(track.Play[0], 255);
    ClickCell(1, 1);
    EXPECT_EQ(CurrentStaves[1].flags & 1, 0);
    MidiFunctions.PLGetTrackSettings(1, &track);
    for (uint8_t play : track.Play)
        EXPECT_EQ(play, 0);
    ClickCell(1, 1);
    EXPECT_EQ(CurrentStaves[1].flags & 1, 1);
    MidiFunctions.PLGetTrackSettings(1, &track);
    for (uint8_t play : track.Play)
        EXPECT_EQ(play, 255);
    // No staff is dragged while playing.
    Drag(POINT{10, 16 + 7}, POINT{10, 16 + 14 + 7});
    EXPECT_EQ(wcscmp(CurrentStaves[0].name, L"Staff"), 0);
    TogglePlayback(0);
}

TEST_F(StaffSheetWindow, TheKeyPopupChecksTheStaffsTransposition)
{
    Staves(3);
    CurrentStaves[1].transpose = 5;    // not in the table
    CurrentStaves[2].transpose = -14;
    Open();
    struct Case {
        int staff;
        UINT checked;
        UINT answer;
        // The transposition left in the staff once the popup has closed; answer 0 must leave it
        // unchanged.
        int8_t after;
    } cases[] = {
        {0, 40094, 40089, 10},
        {1, 40094, 0, 5},
        {2, 40101, 40108, -33},
    };
    for (const Case& c : cases) {
        Popup.answer = c.answer;
        ClickCell(c.staff, 5);
        EXPECT_EQ(Popup.checked, std::vector<UINT>{c.checked}) << c.staff;
        EXPECT_EQ(CurrentStaves[c.staff].transpose, c.after) << c.staff;
        ASSERT_EQ(Popup.items.size(), 24u);
        EXPECT_EQ(Popup.items[8], L"Sounds as Written (C)");
    }
    // The check mark does not stay behind.
    Popup.answer = 0;
    // The first case left this staff at 10, so it is set back to 0. A mark left over from the
    // other cases would appear as a second checked id.
    CurrentStaves[0].transpose = 0;
    ClickCell(0, 5);
    EXPECT_EQ(Popup.checked, std::vector<UINT>{40094});
}

TEST_F(StaffSheetWindow, TheGainSliderSendsVolumeOncePerChannel)
{
    Staves(2);
    for (int v = 0; v < 8; ++v) {
        // Eight voices on two channels: a volume applies to a whole channel, so each slider step
        // should send two messages and not eight.
        CurrentStaves[0].channel[v] = v < 4 ? 0 : 1;
        CurrentStaves[0].gain[v] = 0;
    }
    SavedWindowRecords[kSavedStaffSheetRecord].which = kStaffSheetSliders;
    WindowTable[kStaffSheetWindow].rect[2] = 1200;   // snaps back to the table's width
    Open();
    const int x = StaffSheetColumns[8].left + 8;
    const int y = 23;
    auto shot = CaptureClient(sheet_);
    EXPECT_EQ(shot->Pixel(x - 1, y), kLightGrey) << "gain 0: the knob is grey at the left end";
    // From the left end to the far right.
    Drag(POINT{x, y}, POINT{x + 300, y});
    auto volume = Controllers(7);
    ASSERT_GE(volume.size(), 2u);
    ASSERT_EQ(volume.size() % 2, 0u) << "two channels: two messages a step";
    for (size_t i = 0; i + 1 < volume.size(); i += 2) {
        EXPECT_EQ(volume[i].Status(), 0xB0);
        EXPECT_EQ(volume[i + 1].Status(), 0xB1);
        EXPECT_EQ(volume[i].Data2(), volume[i + 1].Data2());
    }
    EXPECT_EQ(volume.back().Data2(), 127);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(CurrentStaves[0].gain[v], 128);
    shot = CaptureClient(sheet_);
    // This is x + 127, exactly 128 pixels right of the point x - 1 where the knob was sampled at
    // gain 0.
    EXPECT_EQ(shot->Pixel(x - 6 + 128 + 5, y), RGB(200, 90, 90)) << "the knob at the right end";
    // Back to the left end: no gain, which sends 127 as well, the knob grey.
    Forget();
    Drag(POINT{x + 128, y}, POINT{x - 100, y});
    volume = Controllers(7);
    ASSERT_GE(volume.size(), 2u);
    EXPECT_EQ(volume.back().Data2(), 127);
    EXPECT_EQ(volume[volume.size() - 2].Data2(), 127);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(CurrentStaves[0].gain[v], 0);
    shot = CaptureClient(sheet_);
    shot->SavePng(L"staff-sheet-gain.png");
    EXPECT_EQ(shot->Pixel(x - 1, y), kLightGrey);
}

TEST_F(StaffSheetWindow, ADraggedStaffNumberMovesTheStaff)
{
    Staves(3);
    wcscpy(CurrentStaves[0].name, L"Oboe");
    wcscpy(CurrentStaves[1].name, L"Horn");
    wcscpy(CurrentStaves[2].name, L"Tuba");
    Open();
    // Dropped below the last row: the staff goes last.
    Drag(POINT{10, 16 + 7}, POINT{10, 16 + 14 * 6});
    EXPECT_EQ(std::wstring(CurrentStaves[0].name), L"Horn");
    EXPECT_EQ(std::wstring(CurrentStaves[1].name), L"Tuba");
    EXPECT_EQ(std::wstring(CurrentStaves[2].name), L"Oboe");
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    // Dropped on its own row: nothing moves, but the pending undo is gone.
    ASSERT_NE(CurrentUndo, nullptr);
    // An undo is made pending by hand. Its callback is cleared so that releasing it has nothing to
    // call.
    CurrentUndo->holdsUndo = 1;
    CurrentUndo->savedSelection.releaseCallback = nullptr;
    // Both points, y 37 and y 39, lie in row 1, which spans 30 to 43.
    Drag(POINT{10, 16 + 14 + 7}, POINT{10, 16 + 14 + 9});
    EXPECT_EQ(std::wstring(CurrentStaves[1].name), L"Tuba");
    EXPECT_EQ(CurrentUndo->holdsUndo, 0);
}

TEST_F(StaffSheetWindow, ThePerformanceStartsWithVolumeAndEndsWithAllNotesOff)
{
    Staves(1);
    Open();
    const POINT play = {(StaffSheetColumns[1].left + StaffSheetColumns[1].right) / 2, 8};
    PostMessageW(sheet_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(play.x, play.y));
    // Both presses are queued before the single Pump, so the second is already waiting while the
    // first is being handled.
    PostMessageW(sheet_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    Pump();
    const auto sent = ChannelMessages();
    ASSERT_GE(sent.size(), 2u);
    // Controller 7 is channel volume, here 90 on channel 1. The last message below is controller
    // 123, All Notes Off, on the same channel.
    EXPECT_EQ(sent.front().message, 0xB0u | (7u << 8) | (90u << 16));
    EXPECT_EQ(sent.back().message, 0xB0u | (123u << 8));
    for (const Sent& s : sent)
        EXPECT_EQ(s.device, 0);
}

} // namespace
