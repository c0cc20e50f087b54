// Editing staves from the Staff Sheet: a click on a cell switches playing and
// solo, opens the staff's name, size and MIDI dialogs, chooses the key of a
// transposing instrument or a program from popups, sets the gain with a
// slider that sends MIDI volume as it moves; the staff number drags the staff
// to another place.

#include "frame/Frame.h"
#include "frame/StaffSheet.h"

#include <cstdio>

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "render/Render.h"

namespace {

// With these heights a shown row starts at kHeaderHeight + kRowHeight * (row - firstRow): with
// firstRow 3, row 5 starts at y = 16 + 28 = 44.
constexpr int kRowHeight = 14;
constexpr int kHeaderHeight = 16;
constexpr UINT kTranspositionMenu = 1101;
constexpr COLORREF kKnobColour = RGB(200, 90, 90);
constexpr int kPrograms = 128;
constexpr int kDialogOk = 1;

struct Transposition {
    UINT command;
    int8_t semitones;
};
// ChooseTransposition reads the table both ways: from a staff's semitones to the item to check,
// and from the chosen command back to semitones. Keep both columns free of duplicates, as the last
// match wins. The ids do not run in step with the semitones, so neither can be computed from the
// other.
constexpr Transposition kTranspositions[] = {
    {40087, 24},  {40088, 12},  {40089, 10},  {40090, 9},   {40111, 8},   {40092, 3},
    {40093, 2},   {40094, 0},   {40095, -2},  {40110, -3},  {40097, -5},  {40098, -7},
    {40099, -9},  {40100, -12}, {40101, -14}, {40102, -15}, {40103, -17}, {40104, -21},
    {40105, -24}, {40106, -26}, {40107, -29}, {40108, -33},
};
constexpr UINT kSoundsAsWritten = 40094;

// Filled at first use and then kept. The menu it belongs to stays loaded, because destroying that
// would destroy this submenu too.
HMENU TranspositionPopup = nullptr;

BOOL ShowPopup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    // The installed routine is read by swapping null in and putting the returned one straight
    // back.
    PopupMenuProc proc = SetPopupMenuProc(nullptr);
    SetPopupMenuProc(proc);
    if (proc)
        return proc(menu, flags, x, y, owner);
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

void MarkModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// The voice a click edits: the view's voice when it shows one voice only.
bool VoiceOnly()
{
    return CurrentView && CurrentView->singleVoiceMode != 0;
}

// Index into a staff's eight voice entries. When all voices are edited, voice 0 stands for the
// staff; a current voice of 8 or more also gives 0, which keeps the index inside the arrays.
int EditedVoice()
{
    return VoiceOnly() && CurrentView->currentVoice < 8 ? CurrentView->currentVoice : 0;
}

HWND CurrentPane()
{
    if (CurrentDocumentIndex < kMaxDocuments && WindowTable[CurrentDocumentIndex].window)
        return GetDlgItem(WindowTable[CurrentDocumentIndex].window, kDisplayPaneId);
    return nullptr;
}

void InvalidatePane()
{
    if (HWND pane = CurrentPane())
        InvalidateRect(pane, nullptr, FALSE);
}

// Popup menus are placed in screen coordinates, while cells are in client coordinates.
POINT CellCorner(const RECT& cell)
{
    POINT corner = {cell.left, cell.top};
    ClientToScreen(StaffSheet.window, &corner);
    return corner;
}

// Bit 0 of the flags is the play switch. With playback mode 0 only the flag changes; otherwise the
// running track must follow it at once.
void TogglePlay(int staff)
{
    StaffRecord& record = CurrentStaves[staff];
    record.flags ^= 1;
    const int mode = CurrentPlaybackMode();
    if (mode != 0) {
        if (!(record.flags & 1)) {
            SilenceTrack(staff);
        } else if (mode != 2 && MidiFunctions.PLGetTrackSettings && MidiFunctions.PLSetupTrack) {
            // The settings are read first so that only the Play entries change and the track's
            // other values are written back as they were.
            TrackSettings settings = {};
            MidiFunctions.PLGetTrackSettings(static_cast<int16_t>(staff), &settings);
            for (uint8_t& play : settings.Play)
                play = 255;
            MidiFunctions.PLSetupTrack(static_cast<int16_t>(staff), &settings);
        }
    }
    MarkModified();
}

// Keeps soloCount equal to the number of staves with solo set. A plain click counts one up or
// down; with Ctrl all other staves lose solo, so the count becomes 1 or 0. With three solo staves,
// a plain click on a fourth gives 4, a Ctrl click gives 1.
void ToggleSolo(HDC dc, int staff)
{
    StaffRecord& record = CurrentStaves[staff];
    record.solo = record.solo ? 0 : 1;
    ScoreHeader& header = CurrentDocument->header;
    int count = static_cast<int8_t>(header.soloCount);
    if (CtrlWord) {
        count = record.solo ? 1 : 0;
        RECT client;
        GetClientRect(StaffSheet.window, &client);
        for (int other = 0; other < header.staffCount; ++other) {
            if (other == staff)
                continue;
            CurrentStaves[other].solo = 0;
            const int top = 17 + kRowHeight * (other - StaffSheet.firstRow);
            // Skips rows above the first shown one and below the window: the first shown row has
            // top 17, the one before it 3. Column 2 is on screen only while firstColumn is 1 or 2.
            if (top > 14 && top < client.bottom && StaffSheet.firstColumn <= 2) {
                const RECT cell = {StaffSheetColumns[2].left - StaffSheet.offset + 1, top,
                                   StaffSheetColumns[2].right - StaffSheet.offset, top + 12};
                FillRect(dc, &cell, StockBrushes[kWhiteBrush]);
            }
        }
    } else {
        count += record.solo ? 1 : -1;
    }
    header.soloCount = static_cast<uint8_t>(static_cast<int8_t>(count));
    const int mode = CurrentPlaybackMode();
    if (mode != 0) {
        // One change of solo can alter what every staff should sound, so all staves switched to
        // play are gone through. While any solo is set, those without it are silenced; when the
        // count is back to 0, all of them get their voice filter again.
        for (int s = 0; s < header.staffCount; ++s) {
            if (!(CurrentStaves[s].flags & 1))
                continue;
            if (!CurrentStaves[s].solo && count > 0)
                SilenceTrack(s);
            else
                SetTrackVoiceFilter(static_cast<int16_t>(s), mode == 2);
        }
    }
    RedrawPlayColumn(dc);
    MarkModified();
}

void ChooseTransposition(int staff, const RECT& cell)
{
    if (!TranspositionPopup) {
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTranspositionMenu));
        TranspositionPopup = menu ? GetSubMenu(menu, 0) : nullptr;
    }
    HMENU popup = TranspositionPopup;
    if (!popup)
        return;
    StaffRecord& record = CurrentStaves[staff];
    // A transposition that is not in the table, such as 1, is shown as sounding as written, but
    // the record keeps its value unless an item is chosen.
    UINT shown = kSoundsAsWritten;
    for (const Transposition& t : kTranspositions)
        if (t.semitones == record.transpose)
            shown = t.command;
    // The item is looked up by position because the default and check marks below are set by
    // position, which also counts separators.
    int position = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == shown)
            position = i;
    if (position >= 0) {
        SetMenuDefaultItem(popup, position, TRUE);
        CheckMenuItem(popup, position, MF_BYPOSITION | MF_CHECKED);
    }
    const POINT at = CellCorner(cell);
    const UINT command =
        ShowPopup(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VCENTERALIGN, at.x, at.y, StaffSheet.window);
    // A cancelled popup gives 0 and leaves both the staff and the modified mark alone.
    for (const Transposition& t : kTranspositions) {
        if (t.command == command && command != 0) {
            record.transpose = t.semitones;
            MarkModified();
        }
    }
    // The popup is shared by all staves, so the check has to go before the next use, or two items
    // could show one.
    if (position >= 0)
        CheckMenuItem(popup, position, MF_BYPOSITION | MF_UNCHECKED);
}

// Builds the popup anew for each call, since the names depend on the staff's device. They come
// from the DEVICE section of the device file under the keys 1 to 128; without a path the items
// show numbers only.
void ChooseProgram(int staff, const RECT& cell)
{
    StaffRecord& record = CurrentStaves[staff];
    wchar_t path[MAX_PATH] = L"";
    GetDeviceFilePath(record.device[0], path);
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return;
    for (int i = 1; i <= kPrograms; ++i) {
        wchar_t key[8], name[64] = L"", text[80];
        swprintf(key, 8, L"%d", i);
        if (path[0])
            GetPrivateProfileStringW(L"DEVICE", key, L"", name, 64, path);
        swprintf(text, 80, L"%d: %ls", i, name);
        UINT flags = MF_STRING;
        // Starts a new menu column at 17, 33 and so on up to 113, giving eight columns of 16
        // programs.
        if (i > 1 && (i - 1) % 16 == 0)
            flags |= MF_MENUBREAK;
        AppendMenuW(popup, flags, i, text);
    }
    const int voice = EditedVoice();
    const int current = record.program[voice];
    if (current >= 1 && current <= kPrograms) {
        SetMenuDefaultItem(popup, current, FALSE);
        // Command ids start at 1 and positions at 0, so program 5 is checked at position 4.
        CheckMenuItem(popup, current - 1, MF_BYPOSITION | MF_CHECKED);
    }
    const POINT at = CellCorner(cell);
    const UINT choice = ShowPopup(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VCENTERALIGN | TPM_RIGHTBUTTON, at.x,
                                  at.y, StaffSheet.window);
    DestroyMenu(popup);
    if (choice < 1 || choice > static_cast<UINT>(kPrograms))
        return;
    const int32_t port = record.port ? 1 : 0;
    // Programs are stored as 1 to 128 but sent as 0 to 127: choice 128 is stored as 128 and goes
    // out as 127.
    const uint8_t data = static_cast<uint8_t>(choice - 1);
    auto send = [&](int v) {
        record.program[v] = static_cast<uint8_t>(choice);
        if (MidiFunctions.PLSendMIDIMessage)
            MidiFunctions.PLSendMIDIMessage(port, static_cast<uint8_t>(0xC0 | (record.channel[v] & 0x0F)), data, 0);
    };
    if (VoiceOnly()) {
        send(voice);
    } else {
        // Each voice has its own channel, so the program change goes out for every one of them.
        for (int v = 0; v < 8; ++v)
            send(v);
    }
    MarkModified();
}

// The dialog can change other staves as well. A neighbour's device, compared before and after,
// serves as the sign of that: the next staff, or the previous one for the last staff. If it
// differs, the whole sheet is redrawn and not just this row.
void RunMidiDialogFromProgram(int staff)
{
    const int count = CurrentDocument->header.staffCount;
    int neighbour = -1;
    if (staff + 1 < count)
        neighbour = staff + 1;
    else if (staff > 0)
        neighbour = staff - 1;
    const uint8_t device = neighbour >= 0 ? CurrentStaves[neighbour].device[0] : 0;
    RunStaffMidiDialog(StaffSheet.window, staff);
    if (neighbour >= 0 && CurrentStaves[neighbour].device[0] != device) {
        InvalidateStaffSheet();
        InvalidatePane();
    }
    MarkModified();
}

void SetGains(StaffRecord& record, int value)
{
    if (VoiceOnly())
        record.gain[EditedVoice()] = static_cast<uint8_t>(value);
    else
        for (uint8_t& gain : record.gain)
            gain = static_cast<uint8_t>(value);
}

void RunGainSlider(HDC dc, int staff, const RECT& cell, UINT message)
{
    StaffRecord& record = CurrentStaves[staff];
    const int voice = EditedVoice();
    GainSlider slider = MakeGainSlider(staff, record.gain[voice]);
    // Gain 0 means none is set. The slider then starts from its minimum with an active knob.
    // SetGains also clears the other voices when all are edited, because only voice 0 was tested.
    if (record.gain[voice] == 0) {
        slider.value = slider.minimum;
        SetGains(record, 0);
        FillRect(dc, &cell, StockBrushes[kWhiteBrush]);
        DrawGainKnob(slider, 1, dc);
    }
    TrackGainSlider(slider, dc);
    // A double click takes the gain away again. The value 0 leads into the block below, where
    // SendStaffGain stores 0 for the edited voices and sends full volume, 127.
    if (message == WM_LBUTTONDBLCLK) {
        if (VoiceOnly())
            record.gain[voice] = 0;
        else
            record.gain[0] = 0;
        slider.value = 0;
    }
    if (slider.value == 0) {
        FillRect(dc, &cell, StockBrushes[kWhiteBrush]);
        DrawGainKnob(slider, 0, dc);
        SendStaffGain(slider);
    }
    MarkModified();
}

// Relies on the R2_NOTXORPEN mode set by DragStaffRow: a second call with the same target restores
// the pixels, and the white brush leaves the inside of the rectangle unchanged. Each outline must
// therefore be drawn exactly twice, with no scrolling in between.
void DrawRowOutline(HDC dc, int target)
{
    RECT client;
    GetClientRect(StaffSheet.window, &client);
    const int top = kHeaderHeight + kRowHeight * (target - StaffSheet.firstRow);
    HGDIOBJ oldBrush = SelectObject(dc, StockBrushes[kWhiteBrush]);
    Rectangle(dc, 0, top + 1, client.right, top + 14);
    SelectObject(dc, oldBrush);
}

} // namespace

void StaffSheetCellClick(HDC dc, int row, int column, UINT message)
{
    if (!CurrentDocument || !CurrentStaves || row < 0 || row >= CurrentDocument->header.staffCount ||
        column < 1 || column >= kStaffSheetColumnCount)
        return;
    const bool sliders = (StaffSheetOptionBits() & kStaffSheetSliders) != 0;
    // The <= also admits the row just after the last one that fits, which may be partly in view.
    const bool visible = row >= StaffSheet.firstRow && row <= StaffSheet.firstRow + StaffSheet.visibleRows;
    const RECT cell = StaffSheetCell(row, column);
    // The inversion marks the cell while its dialog or popup is open. The play and solo columns
    // act at once and need none, and a slider draws its own cell.
    const bool inverted = visible && column >= 3 && (column < 8 || !sliders);
    if (inverted)
        InvertRect(dc, &cell);
    bool slider = false;
    switch (column) {
    case 1:
        TogglePlay(row);
        break;
    case 2:
        ToggleSolo(dc, row);
        break;
    case 3:
        if (RunStaffNameDialog(row) == kDialogOk) {
            MeasureStaffNames(0);
            MarkModified();
            InvalidatePane();
        }
        break;
    case 4:
        if (RunStaffSizeDialog(row) == kDialogOk) {
            EndPendingEdit();
            MarkModified();
            InvalidateScore();
            InvalidateStaffSheet();
        }
        break;
    case 5:
        ChooseTransposition(row, cell);
        break;
    case 6:
        RunStaffMidiDialog(StaffSheet.window, row);
        // A running track does not wait for the next start of playback; it is given the staff's
        // new settings now.
        if (CurrentPlaybackMode() != 0)
            UpdateTrackFromStaff(row);
        MarkModified();
        break;
    case 7:
        if (message == WM_RBUTTONDOWN)
            ChooseProgram(row, cell);
        else
            RunMidiDialogFromProgram(row);
        break;
    case 8:
        if (sliders) {
            RunGainSlider(dc, row, cell, message);
            slider = true;
        } else {
            RunStaffMidiDialog(StaffSheet.window, row);
        }
        break;
    default:
        break;
    }
    // The slider has already left its cell as it should look; the clearing below would wipe its
    // knob.
    if (slider)
        return;
    if (inverted)
        InvertRect(dc, &cell);
    FillRect(dc, &cell, StockBrushes[kWhiteBrush]);
    DrawStaffRow(dc, row);
}

// Runs its own loop until the button is released or the capture is lost, polling the cursor
// instead of handling mouse moves. The slider is updated in place, so the caller reads the final
// value from it.
void TrackGainSlider(GainSlider& slider, HDC dc)
{
    HWND window = StaffSheet.window;
    if (!window)
        return;
    HBRUSH knob = CreateSolidBrush(kKnobColour);
    HGDIOBJ oldPen = SelectObject(dc, SolidPens[0]);
    HGDIOBJ oldBrush = SelectObject(dc, knob);
    int kl = GainKnobLeft(slider);
    // One pixel larger to the right and below than the ellipse drawn later, so that filling it
    // removes the whole old knob.
    RECT box = {kl, slider.y - 5, kl + 12, slider.y + 7};
    // With the capture, a release outside the window still arrives here and ends the loop.
    SetCapture(window);
    for (;;) {
        // Called on every pass because the program's usual message loop stands still during the
        // drag.
        ForwardLibraryNotification();
        MSG message;
        if (PeekMessageW(&message, window, 0, 0, PM_REMOVE) && message.message == WM_LBUTTONUP)
            break;
        if (GetCapture() != window)
            break;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        // The track's first pixel is value 1: with the track at x = 100, a cursor at 100 gives 1
        // and one at 227 gives 128, before the limits are applied.
        int v = cursor.x - slider.x + 1;
        if (v < slider.minimum)
            v = slider.minimum;
        if (v > slider.maximum)
            v = slider.maximum;
        // Without a new value there is nothing to draw or send; the short sleep keeps the loop
        // from taking all processor time.
        if (v == slider.value) {
            Sleep(1);
            continue;
        }
        FillRect(dc, &box, StockBrushes[kWhiteBrush]);
        // Erasing the knob also erased the track beneath it, so that piece is drawn again, cut to
        // the track's ends. With x = 100 and a box from 95 to 107, it runs from 100 to 107.
        const int left = box.left > slider.x ? box.left : slider.x;
        const int right = box.right < slider.x + 128 ? box.right : slider.x + 128;
        if (right + 1 > left) {
            const RECT track = {left, slider.y, right + 1, slider.y + 2};
            FrameRect(dc, &track, StockBrushes[kBlackBrush]);
        }
        slider.value = static_cast<int16_t>(v);
        kl = GainKnobLeft(slider);
        Ellipse(dc, kl, slider.y - 5, kl + 11, slider.y + 6);
        box = RECT{kl, slider.y - 5, kl + 12, slider.y + 7};
        if (slider.change)
            slider.change(slider);
    }
    ReleaseCapture();
    // The knob brush must be out of the device context before it is deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(knob);
}

void SendStaffGain(const GainSlider& slider)
{
    if (!CurrentDocument || !CurrentStaves || slider.row < 0 || slider.row >= CurrentDocument->header.staffCount)
        return;
    StaffRecord& record = CurrentStaves[slider.row];
    const int32_t port = record.port ? 1 : 0;
    // Gains of 1 to 128 go out as 0 to 127, so 100 is sent as 99. Gain 0, none set, goes out as
    // 127.
    const uint8_t data = static_cast<uint8_t>(slider.value > 0 ? slider.value - 1 : 127);
    auto send = [&](int v) {
        if (MidiFunctions.PLSendMIDIMessage)
            MidiFunctions.PLSendMIDIMessage(port, static_cast<uint8_t>(0xB0 | (record.channel[v] & 0x0F)), 7, data);
    };
    if (VoiceOnly()) {
        const int voice = EditedVoice();
        record.gain[voice] = static_cast<uint8_t>(slider.value);
        send(voice);
        return;
    }
    // The gain is stored for all eight voices, but each channel gets the volume once: voices on
    // channels 0, 0, 0, 0, 1, 1, 1, 1 cause two messages.
    bool sent[16] = {};
    for (int v = 0; v < 8; ++v) {
        record.gain[v] = static_cast<uint8_t>(slider.value);
        const int channel = record.channel[v] & 0x0F;
        if (!sent[channel]) {
            sent[channel] = true;
            send(v);
        }
    }
}

// Moves an outline with the cursor and changes the staff table only after the release. Refused
// while playback is active.
void DragStaffRow(HDC dc, int row, int, int y)
{
    HWND window = StaffSheet.window;
    if (!window || CurrentPlaybackMode() != 0 || !CurrentDocument)
        return;
    SetROP2(dc, R2_NOTXORPEN);
    int target = row;
    DrawRowOutline(dc, target);
    int lastY = y;
    SetCapture(window);
    for (;;) {
        MSG message;
        if (PeekMessageW(&message, window, 0, 0, PM_REMOVE) && message.message == WM_LBUTTONUP)
            break;
        if (GetCapture() != window)
            break;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        // Positions up to y = 14 lie in the header and keep the last target.
        if (cursor.y == lastY || cursor.y <= 14) {
            Sleep(1);
            continue;
        }
        lastY = cursor.y;
        DrawRowOutline(dc, target);
        // With firstRow 3 and the cursor at y = 50, (50 - 16) / 14 is 2, so the target is row 5.
        // The old outline is removed before the target changes, as it can only be erased at its
        // own place.
        target = StaffSheet.firstRow + (cursor.y - kHeaderHeight) / kRowHeight;
        DrawRowOutline(dc, target);
    }
    ReleaseCapture();
    // The last outline has to be erased before the normal drawing mode returns.
    DrawRowOutline(dc, target);
    SetROP2(dc, R2_COPYPEN);
    const int count = CurrentDocument->header.staffCount;
    // The outline may follow the cursor below the last staff, so the target is limited only here:
    // with 12 staves, 15 becomes 11.
    if (target >= count)
        target = count - 1;
    if (target < 0)
        target = 0;
    if (target != row) {
        MoveStaffInTable(static_cast<uint16_t>(row), static_cast<uint16_t>(target));
        MarkModified();
        InvalidatePane();
        InvalidateStaffSheet();
        if (CurrentView)
            PositionPageStaves(CurrentView->currentPage);
    }
    EndPendingEdit();
}
