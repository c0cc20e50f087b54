// The MIDI Event dialog: makes a MIDI event mark at a point of the score, or
// edits the message of an existing one. The mark sends one channel message
// (controller, program, pitch bend, channel pressure or aftertouch) when
// playback reaches it, on the channel of its staff and voice.

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr int kHelpButton = 9;

constexpr int kControllerRadio = 2172;
constexpr int kProgramRadio = 2173;
constexpr int kBendRadio = 2178;
constexpr int kPressureRadio = 2179;
constexpr int kAftertouchRadio = 2180;
constexpr int kControllerButton = 1040;
constexpr int kProgramButton = 1042;
constexpr int kBendTrackbar = 1039;
constexpr int kControllerValueField = 2174;
constexpr int kPressureField = 2181;
constexpr int kKeyField = 2182;
constexpr int kAftertouchPressureField = 2183;
constexpr int kMarkText = 2171;
constexpr int kFontButton = 1002;
constexpr int kFirstControllerName = 16000;
constexpr uint32_t kMidiEventHelpTopic = 99;
constexpr uint16_t kAddItemOperation = 5;

// The order doubles as the index into kTypeRadios and as the number kept in Values.type, so the
// enum and that array have to change together.
enum MidiEventType : int16_t { kTypeController = 0, kTypeProgram, kTypeBend, kTypePressure, kTypeAftertouch };

// The values the dialog remembers between uses.
struct MidiEventValues {
    int16_t type = kTypeController;
    // Controller 7 is channel volume in the MIDI standard, so the first use of the dialog offers a
    // volume message of value 80.
    int16_t controller = 7;
    int16_t controllerValue = 80;
    int16_t program = 1;
    int16_t bendLsb = 0;
    // Together with an LSB of 0 this is 64 * 128 + 0 = 8192, the middle of the 0-16383 range: no
    // bend.
    int16_t bendMsb = 64;
    int16_t pressure = 64;
    int16_t aftertouchKey = 64;
    int16_t aftertouchPressure = 64;
};
// The field, slider and menu handlers write here as the user works, not at OK, so Cancel does not
// bring the earlier values back.
MidiEventValues Values;

// Per use: the mark being edited (null for a new one), the point of a new
// one, the text style, and whether the dialog itself is filling its fields.
uint8_t* EditedMark = nullptr;
int16_t PointX = 0;
int16_t PointY = 0;
TextStyleRecord MarkStyle{};
bool Filling = false;

const int kTypeRadios[] = {kControllerRadio, kProgramRadio, kBendRadio, kPressureRadio, kAftertouchRadio};

int16_t Limit(int value, int low, int high)
{
    return static_cast<int16_t>(value < low ? low : (value > high ? high : value));
}

// Falls back to staff 0 when there is no view or document or when the caret lies past the last
// staff. With a staff count of 0 the result is still 0, so a caller that indexes CurrentStaves has
// to check the count itself, as CurrentDevicePath does.
uint8_t CurrentStaff()
{
    if (!CurrentView || !CurrentDocument || CurrentView->caretStaff >= CurrentDocument->header.staffCount)
        return 0;
    return static_cast<uint8_t>(CurrentView->caretStaff);
}

// The name is string resource 16000 + controller, so controller 7 reads string 16007. If that
// string does not exist the name stays empty and the text is "7: ". _snwprintf writes no
// terminator when it cuts the text off, hence the explicit one in the last cell.
void ControllerItemText(int controller, wchar_t* text, int capacity)
{
    wchar_t name[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(kFirstControllerName + controller), name, 64);
    _snwprintf(text, static_cast<size_t>(capacity) - 1, L"%d: %s", controller, name);
    text[capacity - 1] = L'\0';
}

// "%d: %s" with the program's name from the current staff's device
// definition (key n of section "DEVICE"); the number alone without a name.
void ProgramItemText(const wchar_t* devicePath, int program, wchar_t* text, int capacity)
{
    wchar_t name[64] = L"";
    if (devicePath[0]) {
        wchar_t key[16];
        // The key is the program number counted from 1, so the first program is looked up under
        // "1", not "0".
        _snwprintf(key, 15, L"%d", program);
        key[15] = L'\0';
        GetPrivateProfileStringW(L"DEVICE", key, L"", name, 64, devicePath);
    }
    _snwprintf(text, static_cast<size_t>(capacity) - 1, L"%d: %s", program, name);
    text[capacity - 1] = L'\0';
}

// Leaves an empty path when there is no staff to ask, and ProgramItemText takes an empty path as
// "no names". The buffer is passed without a size; the callers here give it MAX_PATH characters.
void CurrentDevicePath(wchar_t* path)
{
    path[0] = L'\0';
    if (!CurrentStaves || !CurrentDocument || CurrentDocument->header.staffCount == 0)
        return;
    GetDeviceFilePath(CurrentStaves[CurrentStaff()].device[0], path);
}

int SelectedType(HWND dialog)
{
    for (int type = 0; type < 5; ++type) {
        if (IsDlgButtonChecked(dialog, kTypeRadios[type]) == BST_CHECKED)
            return type;
    }
    return Values.type;
}

// CheckRadioButton sends no BN_CLICKED, so the text of the mark does not follow by itself. Callers
// run FormatMidiEventText afterwards.
void SelectType(HWND dialog, int type)
{
    CheckRadioButton(dialog, kControllerRadio, kAftertouchRadio, kTypeRadios[type]);
}

// The message of the selected type as status and data bytes.
void BuildMessage(int type, uint8_t* message)
{
    // The low four bits of the status byte stay 0, because the record holds no channel of its own.
    // Values are limited here once more, so the bytes stay in range even if Values was filled from
    // somewhere other than a checked field.
    switch (type) {
    case kTypeProgram:
        message[0] = 0xC0;
        // The byte holds the program counted from 1, the same number the menu shows, and
        // TakeMarkValues reads it back without a shift.
        message[1] = static_cast<uint8_t>(Limit(Values.program, 1, 128));
        message[2] = 0;
        break;
    case kTypeBend:
        message[0] = 0xE0;
        message[1] = static_cast<uint8_t>(Limit(Values.bendLsb, 0, 127));
        message[2] = static_cast<uint8_t>(Limit(Values.bendMsb, 0, 127));
        break;
    case kTypePressure:
        message[0] = 0xD0;
        message[1] = static_cast<uint8_t>(Limit(Values.pressure, 0, 127));
        message[2] = 0;
        break;
    case kTypeAftertouch:
        message[0] = 0xA0;
        message[1] = static_cast<uint8_t>(Limit(Values.aftertouchKey, 0, 127));
        message[2] = static_cast<uint8_t>(Limit(Values.aftertouchPressure, 0, 127));
        break;
    default:
        message[0] = 0xB0;
        message[1] = static_cast<uint8_t>(Limit(Values.controller, 0, 127));
        message[2] = static_cast<uint8_t>(Limit(Values.controllerValue, 0, 127));
        break;
    }
}

// Fills a complete record except for the staff in byte 4, which CommitMark adds. The preview uses
// the same record, so the text in the dialog and the mark that is stored come from the same bytes.
// Outside single voice mode the mark goes to voice 0.
void BuildMarkRecord(int type, uint8_t* record)
{
    memset(record, 0, kMidiMarkLength);
    const uint8_t voice = CurrentView && CurrentView->singleVoiceMode ? static_cast<uint8_t>(CurrentView->currentVoice & 7) : 0;
    SetEventKindAndVoice(record, KindMark, voice);
    record[3] = kMidiMarkLength;
    record[5] = kMarkMidiEvent;
    // Layout from here on: bytes 27-29 are the message, bytes 30-35 the font, size and style as
    // three 16-bit values. CommitMark copies exactly these two blocks into an edited mark.
    BuildMessage(type, record + 27);
    SetEvU16(record, 30, MarkStyle.font);
    SetEvU16(record, 32, MarkStyle.size);
    SetEvU16(record, 34, MarkStyle.style);
}

// Builds a throwaway record from the current choice and shows its name. It has to run after both
// Values and the radio are up to date, since it reads the two.
void FormatMidiEventText(HWND dialog)
{
    uint8_t record[kMidiMarkLength];
    BuildMarkRecord(SelectedType(dialog), record);
    wchar_t text[128] = L"";
    FormatMidiEventName(text, 128, record, CurrentStaff());
    SetDlgItemTextW(dialog, kMarkText, text);
}

void SetNumber(HWND dialog, int field, int value)
{
    SetDlgItemInt(dialog, field, static_cast<UINT>(value), FALSE);
}

void FillFields(HWND dialog)
{
    // Setting the text of an edit field sends EN_CHANGE at once. Without this flag the fills below
    // would run NumberFieldChanged, and the last one would leave the aftertouch radio selected
    // whatever the real type is.
    Filling = true;
    wchar_t text[96];
    ControllerItemText(Limit(Values.controller, 0, 127), text, 96);
    SetDlgItemTextW(dialog, kControllerButton, text);
    SetNumber(dialog, kControllerValueField, Values.controllerValue);
    wchar_t path[MAX_PATH];
    CurrentDevicePath(path);
    ProgramItemText(path, Limit(Values.program, 1, 128), text, 96);
    SetDlgItemTextW(dialog, kProgramButton, text);
    SendDlgItemMessageW(dialog, kBendTrackbar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 16383));
    // The slider shows both data bytes as one 14-bit number: MSB 64 and LSB 100 give 64 * 128 +
    // 100 = 8292. WM_HSCROLL takes it apart again.
    SendDlgItemMessageW(dialog, kBendTrackbar, TBM_SETPOS, TRUE, Limit(Values.bendMsb, 0, 127) * 128 + Limit(Values.bendLsb, 0, 127));
    SetNumber(dialog, kPressureField, Values.pressure);
    SetNumber(dialog, kKeyField, Values.aftertouchKey);
    SetNumber(dialog, kAftertouchPressureField, Values.aftertouchPressure);
    // A remembered type outside 0-4 would index past kTypeRadios, so it is limited first.
    SelectType(dialog, Limit(Values.type, 0, 4));
    Filling = false;
    FormatMidiEventText(dialog);
}

// The reverse of BuildMessage. Values that belong to the other types keep what the last use left
// in them, so switching the type of an existing mark offers those.
void TakeMarkValues(const uint8_t* mark)
{
    const uint8_t first = MidiMarkByte1(mark), second = MidiMarkByte2(mark);
    // The mask drops the channel bits: 0xB3 and 0xB0 are both a controller message.
    switch (MidiMarkStatus(mark) & 0xF0) {
    case 0xB0:
        Values.type = kTypeController;
        Values.controller = first;
        Values.controllerValue = second;
        break;
    case 0xC0:
        Values.type = kTypeProgram;
        Values.program = first;
        break;
    case 0xE0:
        Values.type = kTypeBend;
        Values.bendLsb = first;
        Values.bendMsb = second;
        break;
    case 0xD0:
        Values.type = kTypePressure;
        Values.pressure = first;
        break;
    case 0xA0:
        Values.type = kTypeAftertouch;
        Values.aftertouchKey = first;
        Values.aftertouchPressure = second;
        break;
    // A status of another kind changes nothing, and the dialog opens with the remembered values.
    default:
        break;
    }
}

// A number field changed: checked against 0-127, stored, its type selected.
void NumberFieldChanged(HWND dialog, int field, int16_t& value, int type)
{
    if (Filling)
        return;
    // The check comes before the read, so the stored value is the one the field holds after its
    // correction.
    ClampDlgItemInt(dialog, field, 0, 127);
    value = static_cast<int16_t>(GetDlgItemInt(dialog, field, nullptr, FALSE));
    SelectType(dialog, type);
    FormatMidiEventText(dialog);
}

// The controller or program menu at the button's top-left corner: 128 items
// in eight columns; the chosen command id, 0 when none was chosen.
int ChooseFromMenu(HWND dialog, int button, bool programs)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    wchar_t path[MAX_PATH] = L"";
    if (programs)
        CurrentDevicePath(path);
    for (int n = 0; n < 128; ++n) {
        wchar_t text[96];
        if (programs)
            ProgramItemText(path, n + 1, text, 96);
        else
            ControllerItemText(n, text, 96);
        // A new column starts at n = 16, 32 and so on up to 112, which gives 128 / 16 = 8 columns.
        // Item 0 is left out because it already begins the first one.
        const UINT flags = MF_STRING | (n > 0 && n % 16 == 0 ? MF_MENUBARBREAK : 0);
        // Ids start at 1 because TrackPopupMenu returns 0 for a dismissed menu. For programs the
        // id is the program number itself; for controllers the caller takes 1 off.
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(n + 1), text);
    }
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, button), &rect);
    // TPM_RETURNCMD with TPM_NONOTIFY hands the choice back here and sends no WM_COMMAND. The ids
    // 1-128 overlap the dialog's own, such as IDOK (1), IDCANCEL (2) and Help (9), so a sent
    // command would press those buttons.
    const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_VCENTERALIGN | TPM_RIGHTBUTTON,
                                                       rect.left, rect.top, 0, dialog, nullptr));
    if (chosen > 0) {
        wchar_t text[96] = L"";
        // The button takes its new caption from the menu item, so this must come before
        // DestroyMenu.
        GetMenuStringW(menu, static_cast<UINT>(chosen), text, 96, MF_BYCOMMAND);
        SetDlgItemTextW(dialog, button, text);
    }
    DestroyMenu(menu);
    return chosen;
}

// The width and height of the mark's text in the style's font.
void MeasureMarkText(const uint8_t* record, int& width, int& height)
{
    // The result when no device context can be made: no width and just the margin of 7 that is
    // otherwise added to the font height.
    width = 0;
    height = 7;
    wchar_t text[128] = L"";
    FormatMidiEventName(text, 128, record, CurrentStaff());
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    SelectScoreFont(static_cast<int16_t>(MarkStyle.font), dc, ScaleY(static_cast<int16_t>(MarkStyle.size)), MarkStyle.style);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    width = size.cx;
    height = metrics.tmHeight + 7;
    // Puts the original objects back into the context before it is deleted, so the score font is
    // no longer selected in it.
    RestoreDC(dc, saved);
    DeleteDC(dc);
}

// Turns the dialog's choice into a stored mark. The record is built and measured first, the box
// then gives the measure, and after that the code either overwrites the edited mark or makes room
// for a new event.
void CommitMark(HWND dialog)
{
    const int type = SelectedType(dialog);
    if (type == kTypeController)
        Values.controllerValue = Limit(static_cast<int>(GetDlgItemInt(dialog, kControllerValueField, nullptr, FALSE)), 0, 127);
    Values.type = static_cast<int16_t>(type);
    uint8_t record[kMidiMarkLength];
    BuildMarkRecord(type, record);
    // Values.type is already stored at this point, so the choice is remembered even without a
    // score to write to.
    if (!CurrentView || !CurrentDocument)
        return;
    int width = 0, height = 0;
    MeasureMarkText(record, width, height);
    // With PointX = 50 and a text 40 wide the box runs from 47 to 90; the 3 extra units lie on the
    // left.
    const int left = PointX - 3, right = PointX + width;
    int top = PointY - height, bottom = PointY;
    // The box normally stands above the point; below staff position 7 it hangs under it. With
    // PointY = 100 and a height of 20 that is 80-100 or 100-120.
    if (CurrentView->pointStaffPosition < 7) {
        top = PointY;
        bottom = PointY + height;
    }
    const uint8_t staff = CurrentStaff();
    // The staff has to be in the record before ComputeObjectAnchor is given it.
    record[4] = staff;
    const int16_t measure = ComputeObjectAnchor(record, left, top, right, bottom);
    const int lastMeasure = CurrentDocument->header.measureCount - 1;
    // The range is the measure with one neighbour on either side, cut at the ends of the score.
    // With 10 measures, measure 9 gives 8-9 and measure 0 gives 0-1.
    const int16_t first = static_cast<int16_t>(measure > 0 ? measure - 1 : 0);
    const int16_t last = static_cast<int16_t>(measure + 1 <= lastMeasure ? measure + 1 : measure);
    // Runs ahead of both branches, before any byte of the score is changed.
    SelectStaffMeasureRange(kAddItemOperation, first, last, staff, staff);
    if (EditedMark) {
        // Just the message and the text style are replaced. The event's time, staff, voice and
        // position stay as they were, so editing never moves a mark.
        memcpy(EditedMark + 27, record + 27, 3);
        memcpy(EditedMark + 30, record + 30, 6);
        InvalidateScore();
        CurrentDocument->header.modified = 1;
        EditedMark = nullptr;
        return;
    }
    const uint16_t time = GetTimeX(staff, static_cast<int16_t>(CurrentView->caretPosition), 0, measure, 1);
    uint8_t* placed = OpenEventSpace(measure, time, kMidiMarkLength);
    if (!placed)
        return;
    // The copy below covers the whole record including its time, so the time already held by the
    // opened slot is saved here and put back after it.
    const uint16_t heldTime = EventTime(placed);
    memcpy(placed, record, kMidiMarkLength);
    SetEventTime(placed, heldTime);
    // Byte 4 packs the staff into its low six bits and the row into the top two: 0x45 is staff 5,
    // row 1.
    const uint8_t row = static_cast<uint8_t>(record[4] >> 6);
    InvalidateVisibleRect(measure, static_cast<uint8_t>(record[4] & 0x3F), row);
    if (static_cast<int>(CurrentView->caretMeasure) != measure)
        InvalidateVisibleRect(static_cast<int16_t>(measure + 1), static_cast<uint8_t>(record[4] & 0x3F), row);
    CurrentDocument->header.modified = 1;
}

} // namespace

INT_PTR CALLBACK MidiEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The casts to int16_t restore the sign that packing removed: x = -3 travels as 0xFFFD and
        // comes back as -3.
        PointX = static_cast<int16_t>(LOWORD(lParam));
        PointY = static_cast<int16_t>(HIWORD(lParam));
        if (EditedMark)
            TakeMarkValues(EditedMark);
        // New and edited marks both start from the preference style, and OK writes the style back
        // there.
        MarkStyle = PreferenceTextStyles[kPrefMidi];
        FillFields(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kBendTrackbar)) {
            // The position is asked from the slider itself, since not every scroll notification
            // carries it in wParam.
            const int position = static_cast<int>(SendDlgItemMessageW(dialog, kBendTrackbar, TBM_GETPOS, 0, 0));
            Values.bendLsb = static_cast<int16_t>(position % 128);
            Values.bendMsb = static_cast<int16_t>(position / 128);
            SelectType(dialog, kTypeBend);
            FormatMidiEventText(dialog);
            return TRUE;
        }
        break;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        switch (id) {
        case kControllerRadio:
        case kProgramRadio:
        case kBendRadio:
        case kPressureRadio:
        case kAftertouchRadio:
            if (code == BN_CLICKED)
                FormatMidiEventText(dialog);
            return TRUE;
        case kControllerValueField:
            if (code == EN_CHANGE)
                NumberFieldChanged(dialog, id, Values.controllerValue, kTypeController);
            return TRUE;
        case kPressureField:
            if (code == EN_CHANGE)
                NumberFieldChanged(dialog, id, Values.pressure, kTypePressure);
            return TRUE;
        case kKeyField:
            if (code == EN_CHANGE)
                NumberFieldChanged(dialog, id, Values.aftertouchKey, kTypeAftertouch);
            return TRUE;
        case kAftertouchPressureField:
            if (code == EN_CHANGE)
                NumberFieldChanged(dialog, id, Values.aftertouchPressure, kTypeAftertouch);
            return TRUE;
        case kControllerButton: {
            const int chosen = ChooseFromMenu(dialog, id, false);
            if (chosen > 0) {
                Values.controller = static_cast<int16_t>(chosen - 1);
                SelectType(dialog, kTypeController);
                FormatMidiEventText(dialog);
            }
            return TRUE;
        }
        case kProgramButton: {
            const int chosen = ChooseFromMenu(dialog, id, true);
            if (chosen > 0) {
                Values.program = static_cast<int16_t>(chosen);
                SelectType(dialog, kTypeProgram);
                FormatMidiEventText(dialog);
            }
            return TRUE;
        }
        case kFontButton:
            ChooseTextFont(dialog, &MarkStyle);
            return TRUE;
        case IDOK:
            // Has to come before EndDialog, because it still reads the radios and the value field.
            CommitMark(dialog);
            PreferenceTextStyles[kPrefMidi] = MarkStyle;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndPendingEdit();
            EditedMark = nullptr;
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

int16_t RunMidiEventDialog(uint8_t* mark, int16_t x, int16_t y)
{
    // CommitMark writes bytes 27-35 of the edited mark in place, so an event shorter than a full
    // MIDI mark is not accepted for editing. The dialog then makes a new mark at x, y.
    EditedMark = mark && EventLength(mark) >= kMidiMarkLength ? mark : nullptr;
    const int16_t result =
        RunDialogWithHelp(2170, MidiEventDialogProc, kMidiEventHelpTopic, nullptr,
                          static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(x), static_cast<uint16_t>(y))));
    // The pointer leads into score memory and is valid for this one run. Left set, it would turn
    // the next new mark into an edit of this event.
    EditedMark = nullptr;
    return result;
}
