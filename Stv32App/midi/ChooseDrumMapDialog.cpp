// The Choose Drum Map dialog: edits the drum map of a percussion staff, for
// each of the 128 MIDI notes whether and where it shows on the staff, with
// which head and stem, under which name, and whether it is the default drum
// of its position. OK stores the edited map when something changed.

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/LabelTexts.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Lets the user edit a working copy of one drum map, note by note. SelectDrumMap copies the map
// into WorkingMap and fills the list; from then on controls change the Edited values and
// HeadMenuChoice, CommitDrumNoteEdits writes these into the current drum's entry, and
// ShowDrumNoteSettings loads them back from it. An edit must therefore be committed before the
// settings are shown again, or it is lost. The state is file-wide, so one dialog can run at a
// time. OK passes WorkingMap on, while names go directly into DrumNameTable.
constexpr int kHelpButton = 9;

constexpr int kDrumList = 2581;
constexpr int kPitchText = 2587;
constexpr int kNameField = 2586;
constexpr int kShowDrumCheck = 2589;
constexpr int kHeadMenu = 2585;
constexpr int kPicture = 2584;
constexpr int kSpin = 2583;
constexpr int kUpRadio = 2591;
constexpr int kDownRadio = 2592;
constexpr int kDefaultCheck = 2590;
constexpr int kDrumListRows = 16;
// Sixteen rows by eight columns hold the 128 notes, and the list index is the note number: note 35
// stands in column 2, row 3, both counted from 0.
constexpr int kDrumListColumns = 8;
constexpr int kPictureWidth = 36;
constexpr int kPictureHeight = 69;
constexpr int kStaffBitmap = 812;
constexpr int kFirstHeadUpBitmap = 804;
constexpr int kFirstHeadDownBitmap = 820;
constexpr int kDrawnHeads = 8;
constexpr int kConflictText = 10903;
constexpr int kConflictCaption = 10904;
constexpr int16_t kNoDrumMapsAlert = 62;
constexpr uint32_t kDrumMapHelpTopic = 53;
// Lies outside the positions -1 to 14, so Placed is false for a drum that carries it.
constexpr int8_t kNotMapped = -128;
constexpr int kNameLength = 31;
const wchar_t kUnmappedName[] = L"UnMapped";

// The dialog's values while it runs.
DrumMap WorkingMap{};
int16_t ChosenMap = -1;
int16_t CurrentDrum = 0;
int16_t EditedPosition = 6;
uint8_t EditedStem = 1;
// NameChanged and SettingsChanged mark edits of the current drum that CommitDrumNoteEdits has yet
// to store, and it clears them. MapChanged stays set until another map is loaded and decides
// whether OK stores anything. Filling is true while the code itself fills the controls.
bool NameChanged = false;
bool SettingsChanged = false;
bool MapChanged = false;
bool Filling = false;

// The byte is read as signed, so a stored 0xFF is position -1 and not 255.
int Position(int note) { return static_cast<int8_t>(WorkingMap.entry[note][1]); }
bool Placed(int note) { return Position(note) >= -1 && Position(note) <= 14; }
// The sixteen slots start at position -1, hence the offset: position 6 is read from slot[7]. A
// result of -1 means that the position has no default drum.
int DefaultNoteAt(int position)
{
    return position >= -1 && position <= 14 ? WorkingMap.slot[position + 1] : -1;
}
int Head(int note) { return WorkingMap.entry[note][0] & 0x0F; }

const wchar_t* DrumName(int note)
{
    return DrumNameTable ? DrumNameTable->noteNames[note] : L"";
}

void NoteName(int note, wchar_t* text, int capacity)
{
    text[0] = L'\0';
    FormatNoteName(text, static_cast<size_t>(capacity), note);
}

// A drum named "UnMapped" is listed by its note name instead, unless it is placed and its position
// has a default drum. Longer names are cut to the buffer, and the last character is set because
// wcsncpy does not terminate a full one.
void ItemText(int note, wchar_t* text, int capacity)
{
    const wchar_t* name = DrumName(note);
    if (!(Placed(note) && DefaultNoteAt(Position(note)) >= 0) && wcscmp(name, kUnmappedName) == 0) {
        NoteName(note, text, capacity);
        return;
    }
    wcsncpy(text, name, static_cast<size_t>(capacity) - 1);
    text[capacity - 1] = L'\0';
}

void FillDrumNoteList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kDrumList);
    // Redrawing is off while the 128 rows are added, so the list paints once at the end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int note = 0; note < 128; ++note) {
        wchar_t text[64];
        ItemText(note, text, 64);
        // Rows are added in note order because other methods use the note number as the row index.
        // The buffer ends with each pass, so the list has to keep its own copy of the text.
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void DrawDrumPosition(HWND dialog, HDC dc)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (HBITMAP staff = LoadBitmapW(instance, MAKEINTRESOURCEW(kStaffBitmap))) {
        BlitBitmap(dc, staff, 0, 0, SRCCOPY);
        DeleteObject(staff);
    }
    // Only the eight heads of the head menu have pictures.
    const int head = HeadMenuChoice < kDrawnHeads ? HeadMenuChoice : 0;
    // The head number counts up from the first picture of its stem direction: head 3 gives 807
    // with the stem up and 823 with it down.
    const int id = (EditedStem ? kFirstHeadUpBitmap : kFirstHeadDownBitmap) + head;
    if (HBITMAP picture = LoadBitmapW(instance, MAKEINTRESOURCEW(id))) {
        // One position is three pixels, counted down from 14: position 14 draws at 0, position 6
        // at 24 and position -1 at 45. SRCAND lets the staff show through the white parts of the
        // head picture.
        BlitBitmap(dc, picture, 17, 3 * (14 - EditedPosition), SRCAND);
        DeleteObject(picture);
    }
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    auto ledger = [dc](int y) {
        MoveToEx(dc, 18, y, nullptr);
        LineTo(dc, 30, y);
    };
    // Ledger lines follow the same scale, at y = 53 - 3 * position: 53 for position 0, 17 for 12
    // and 11 for 14. Position 14 needs both upper lines, so the tests are not exclusive.
    if (EditedPosition < 1)
        ledger(53);
    if (EditedPosition > 11)
        ledger(17);
    if (EditedPosition > 13)
        ledger(11);
    SelectObject(dc, pen);
    (void)dialog;
}

// Loads the controls from WorkingMap for the current drum. EditedStem is not read here, so callers
// set it beforehand. An unplaced drum shows its note name, head 0 and position 6, the values it
// gets if it is then switched on.
void ShowDrumNoteSettings(HWND dialog)
{
    // Setting the name field sends EN_CHANGE at once; this flag keeps the dialog procedure from
    // taking that for typing by the user.
    Filling = true;
    const int note = CurrentDrum;
    wchar_t name[64];
    if (Placed(note)) {
        CheckDlgButton(dialog, kShowDrumCheck, BST_CHECKED);
        CheckDlgButton(dialog, kDefaultCheck, DefaultNoteAt(Position(note)) == note ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kDefaultCheck), TRUE);
        SetDlgItemTextW(dialog, kNameField, DrumName(note));
        HeadMenuChoice = static_cast<uint16_t>(Head(note));
        EditedPosition = static_cast<int16_t>(Position(note));
    } else {
        CheckDlgButton(dialog, kShowDrumCheck, BST_UNCHECKED);
        CheckDlgButton(dialog, kDefaultCheck, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kDefaultCheck), FALSE);
        NoteName(note, name, 64);
        SetDlgItemTextW(dialog, kNameField, name);
        HeadMenuChoice = 0;
        EditedPosition = 6;
    }
    InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
    InvalidateRect(GetDlgItem(dialog, kHeadMenu), nullptr, FALSE);
    CheckRadioButton(dialog, kUpRadio, kDownRadio, EditedStem ? kUpRadio : kDownRadio);
    NoteName(note, name, 64);
    SetDlgItemTextW(dialog, kPitchText, name);
    NameChanged = false;
    Filling = false;
}

void CommitDrumNoteEdits(HWND dialog)
{
    const int note = CurrentDrum;
    if (NameChanged) {
        wchar_t name[kNameLength + 1] = L"";
        GetDlgItemTextW(dialog, kNameField, name, kNameLength + 1);
        if (DrumNameTable) {
            wcsncpy(DrumNameTable->noteNames[note], name, kNameLength);
            DrumNameTable->noteNames[note][kNameLength] = L'\0';
        }
        HWND list = GetDlgItem(dialog, kDrumList);
        // Deleting the selected row would lose the selection, so it is saved and restored. It may
        // already be on another row than the one renamed, because SelectionChanged commits the old
        // drum after the list has moved on.
        const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
        SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(note), 0);
        SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(note), reinterpret_cast<LPARAM>(name));
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        NameChanged = false;
    }
    if (SettingsChanged) {
        uint8_t& first = WorkingMap.entry[note][0];
        // Bit 7 is the stem, bits 0 to 3 are the head, and bits 4 to 6 are kept as they were: 0x23
        // with head 5 and stem up becomes 0xA5.
        first = static_cast<uint8_t>((first & 0x70) | (HeadMenuChoice & 0x0F) | (EditedStem ? 0x80 : 0));
        WorkingMap.entry[note][1] = static_cast<uint8_t>(static_cast<int8_t>(EditedPosition));
        SettingsChanged = false;
    }
}

// Compares the edited position and head with the stored ones of the other drums. Two drums may
// share a position if their heads differ; the stem does not count. An unplaced current drum
// clashes with nothing.
int FindConflictingDrum()
{
    if (!Placed(CurrentDrum))
        return -1;
    for (int note = 0; note < 128; ++note) {
        if (note != CurrentDrum && Placed(note) && Position(note) == EditedPosition && Head(note) == HeadMenuChoice)
            return note;
    }
    return -1;
}

// The "Invalid Drum" box when the current drum's edits clash with another
// drum; true when they do.
bool RefuseConflict(HWND dialog)
{
    const int other = FindConflictingDrum();
    if (other < 0)
        return false;
    wchar_t format[160] = L"", caption[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), kConflictText, format, 160);
    LoadStringW(GetModuleHandleW(nullptr), kConflictCaption, caption, 64);
    wchar_t text[256];
    // The format text must take the drum name first and its number second. _snwprintf leaves a
    // text that fills the buffer unterminated, so the end is set by hand.
    _snwprintf(text, 255, format, DrumName(other), other);
    text[255] = L'\0';
    ShowMessageBox(dialog, text, caption, MB_OK);
    return true;
}

void SelectDrumMap(HWND dialog, int map)
{
    // A ChosenMap of -1, meaning that the staff names no map, opens the first one.
    if (map < 0 || map >= DrumMapCount)
        map = 0;
    if (DrumMapTable) {
        if (auto* maps = static_cast<const DrumMap*>(GlobalLock(DrumMapTable))) {
            // Keeps the copy from reading past the memory block: map 2 needs room for three maps.
            if (GlobalSize(DrumMapTable) >= (static_cast<size_t>(map) + 1) * sizeof(DrumMap))
                WorkingMap = maps[map];
            GlobalUnlock(DrumMapTable);
        }
    }
    ChosenMap = static_cast<int16_t>(map);
    LoadDrumMap(map);
    FillDrumNoteList(dialog);
    SendDlgItemMessageW(dialog, kDrumList, LB_SETCURSEL, 0, 0);
    CurrentDrum = 0;
    EditedStem = (WorkingMap.entry[0][0] & 0x80) ? 1 : 0;
    ShowDrumNoteSettings(dialog);
    NameChanged = SettingsChanged = MapChanged = false;
}

void RepaintDrumItem(HWND dialog, int note)
{
    HWND list = GetDlgItem(dialog, kDrumList);
    RECT rect;
    if (SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(note), reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
        InvalidateRect(list, &rect, TRUE);
}

// Head, position or stem changed: the drum is shown with them.
void SettingsTail(HWND dialog)
{
    MapChanged = true;
    CheckDlgButton(dialog, kShowDrumCheck, BST_CHECKED);
    // Must be set before the commit, which skips head, stem and position without it;
    // ShowDrumNoteSettings would then bring the old values back.
    SettingsChanged = true;
    CommitDrumNoteEdits(dialog);
    ShowDrumNoteSettings(dialog);
    RepaintDrumItem(dialog, CurrentDrum);
}

// The list has already moved when this runs, but CurrentDrum is still the drum being left. A clash
// puts the selection back on it; otherwise its edits are stored before CurrentDrum changes, since
// the commit writes to CurrentDrum.
void SelectionChanged(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kDrumList);
    if (RefuseConflict(dialog)) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(CurrentDrum), 0);
    } else {
        CommitDrumNoteEdits(dialog);
        const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (selected >= 0 && selected < 128)
            CurrentDrum = static_cast<int16_t>(selected);
        EditedStem = (WorkingMap.entry[CurrentDrum][0] & 0x80) ? 1 : 0;
        ShowDrumNoteSettings(dialog);
    }
    AuditionNote(CurrentDrum, 80);
    InvalidateRect(list, nullptr, TRUE);
}

int ListItemHeight(HWND dialog)
{
    // WM_MEASUREITEM can arrive before WM_INITDIALOG, so the height comes from the template and
    // not from the finished list. If 160 units map to 320 pixels, a row is 20 high; the result is
    // at least 1.
    RECT rect = {0, 0, 4, 160};   // the list's height in the template
    MapDialogRect(dialog, &rect);
    return rect.bottom / kDrumListRows > 0 ? rect.bottom / kDrumListRows : 1;
}

void DrawListItem(const DRAWITEMSTRUCT& item)
{
    // For an empty list Windows passes item -1, which is a huge number in this unsigned field and
    // is stopped here too.
    if (item.itemID >= 128)
        return;
    HDC dc = item.hDC;
    RECT inner = item.rcItem;
    inner.left += 1;
    inner.top += 1;
    if (item.itemAction == ODA_SELECT) {
        // Inverting twice restores the pixels, so this one call both selects and deselects. It
        // must cover the same rectangle as the inversion at the end of the full drawing.
        InvertRect(dc, &inner);
        return;
    }
    FrameRectInclusive(dc, &item.rcItem);
    if (!Placed(static_cast<int>(item.itemID)))
        FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    else
        FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    wchar_t text[64] = L"";
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
    const int mode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    ExtTextOutW(dc, item.rcItem.left + 2, item.rcItem.top + 3, ETO_CLIPPED, &item.rcItem, text,
                static_cast<UINT>(wcslen(text)), nullptr);
    SelectObject(dc, font);
    SetBkMode(dc, mode);
    if (item.itemState & ODS_SELECTED)
        InvertRect(dc, &inner);
}

} // namespace

INT_PTR CALLBACK ChooseDrumMapDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND picture = GetDlgItem(dialog, kPicture);
        // The size is set in pixels because the picture is drawn at fixed pixel offsets, while
        // template units scale with the dialog font.
        SetWindowPos(picture, nullptr, 0, 0, kPictureWidth, kPictureHeight, SWP_NOMOVE | SWP_NOZORDER);
        HWND list = GetDlgItem(dialog, kDrumList);
        RECT client;
        GetClientRect(list, &client);
        SendMessageW(list, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(client.right / kDrumListColumns), 0);
        if (client.bottom >= kDrumListRows)
            SendMessageW(list, LB_SETITEMHEIGHT, 0, client.bottom / kDrumListRows);
        SendMessageW(list, LB_SETTOPINDEX, 0, 0);
        SelectDrumMap(dialog, ChosenMap);
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlID == kDrumList) {
            measure->itemHeight = static_cast<UINT>(ListItemHeight(dialog));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == kDrumList) {
            DrawListItem(*item);
            return TRUE;
        }
        if (item->CtlID == kPicture) {
            DrawDrumPosition(dialog, item->hDC);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORDLG:
        // For this message the brush itself is the return value of the dialog procedure, not TRUE.
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kDrumList:
            if (code == LBN_SELCHANGE)
                SelectionChanged(dialog);
            return TRUE;
        case kNameField:
            if (code == EN_CHANGE && !Filling) {
                NameChanged = true;
                MapChanged = true;
            } else if (code == EN_KILLFOCUS) {
                CommitDrumNoteEdits(dialog);
            }
            return TRUE;
        case kSpin:
            if (code == 0) {
                // Stores a name still being typed, because SettingsTail reloads the name field
                // from the table.
                CommitDrumNoteEdits(dialog);
                const bool up = reinterpret_cast<INT_PTR>(GetPropW(GetDlgItem(dialog, kSpin), L"State")) == 1;
                const int position = EditedPosition + (up ? 1 : -1);
                // The position stops at either end: a step up from 14 stays at 14, a step down
                // from -1 stays at -1.
                EditedPosition = static_cast<int16_t>(position < -1 ? -1 : (position > 14 ? 14 : position));
                SettingsTail(dialog);
            }
            return TRUE;
        case kHeadMenu:
            if (code == 0) {
                CommitDrumNoteEdits(dialog);
                SettingsTail(dialog);
            }
            return TRUE;
        case kShowDrumCheck:
            if (code == 0) {
                MapChanged = true;
                if (IsDlgButtonChecked(dialog, kShowDrumCheck) == BST_CHECKED) {
                    // Switching a drum on stores the values on display, which for an unplaced drum
                    // are position 6 and head 0.
                    SettingsChanged = true;
                    CommitDrumNoteEdits(dialog);
                } else {
                    WorkingMap.entry[CurrentDrum][1] = static_cast<uint8_t>(kNotMapped);
                }
                ShowDrumNoteSettings(dialog);
                RepaintDrumItem(dialog, CurrentDrum);
            }
            return TRUE;
        case kUpRadio:
        case kDownRadio:
            if (code == 0) {
                EditedStem = IsDlgButtonChecked(dialog, kUpRadio) == BST_CHECKED ? 1 : 0;
                SettingsChanged = true;
                MapChanged = true;
                CommitDrumNoteEdits(dialog);
                CheckDlgButton(dialog, kShowDrumCheck, BST_CHECKED);
                ShowDrumNoteSettings(dialog);
                RepaintDrumItem(dialog, CurrentDrum);
            }
            return TRUE;
        case kDefaultCheck:
            if (code == 0 && EditedPosition >= -1 && EditedPosition <= 14) {
                // Each position has one slot, so checking the box replaces the former default:
                // drum 38 at position 6 goes into slot[7]. Clearing it stores -1.
                WorkingMap.slot[EditedPosition + 1] = static_cast<int8_t>(
                    IsDlgButtonChecked(dialog, kDefaultCheck) == BST_CHECKED ? CurrentDrum : -1);
                MapChanged = true;
            }
            return TRUE;
        case IDOK:
            // A clash keeps the dialog open, with nothing committed.
            if (RefuseConflict(dialog))
                return TRUE;
            CommitDrumNoteEdits(dialog);
            if (MapChanged)
                CopyDrumMap(WorkingMap);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case kHelpButton:
            PostDialogHelp();
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

int RunChooseDrumMapDialog(int staff, int voice)
{
    ChosenMap = -1;
    if (CurrentDocument && CurrentStaves && staff >= 0 && staff < CurrentDocument->header.staffCount) {
        const StaffRecord& record = CurrentStaves[staff];
        const int rows = record.rows < 1 ? 1 : (record.rows > 4 ? 4 : record.rows);
        const int v = voice < 0 ? 0 : (voice > 7 ? 7 : voice);
        // Spreads the eight voices evenly over the staff's rows: with two rows, voice 3 gives 6 /
        // 8 = 0 and voice 5 gives 10 / 8 = 1. The limits above keep the row within 0 to 3.
        const int row = v * rows / 8;
        if (record.clef[row] == kPercussionClef && record.drumMap >= 0 && record.drumMap < DrumMapCount)
            ChosenMap = record.drumMap;
    }
    if (DrumMapCount <= 0) {
        ShowProblemMessage(kNoDrumMapsAlert, -1, nullptr);
        return -1;
    }
    const int16_t result = RunDialogWithHelp(2580, ChooseDrumMapDialogProc, kDrumMapHelpTopic);
    // Both Cancel (0) and a dialog that failed to open (-1) return -1. After OK, ChosenMap is the
    // map that SelectDrumMap settled on, even if it started as -1.
    return result == 0 || result == -1 ? -1 : ChosenMap;
}
