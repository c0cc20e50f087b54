// The Set Tempo Marking dialog: a metronome marking (a note value = a tempo,
// or l'istesso: a note value = another note value) placed in the current
// staff at the point the user clicked with the palette's tempo marking. With
// "Change &Playback" the marking also sets the playback tempo of its measures
// up to the next tempo marking. One undoable "Add Item".

#include "dialogs/Dialogs.h"

#include <windows.h>

#include <cstring>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

TempoMarkingChoices TempoMarkingSettings;

namespace {

constexpr uint16_t kTempoMarkingDialog = 2220;
constexpr uint32_t kTempoMarkingHelp = 91;
constexpr int kFirstLeftNote = 1122;
constexpr int kFirstRightNote = 2227;
constexpr int kNoteValues = 6;           // whole .. thirty-second
constexpr int kLeftDotted = 2224;
constexpr int kRightDotted = 2225;
constexpr int kEqualsSign = 2233;
constexpr int kListessoRadio = 2221;
constexpr int kTempoValueRadio = 2222;
constexpr int kTempoField = 2223;
constexpr int kFontButton = 1002;
constexpr int kChangePlaybackBox = 2226;
constexpr uint16_t kFirstNoteBitmap = 1001;
constexpr int kEqualsSize = 24;
constexpr int16_t kLowestTempoValue = 1;
constexpr int16_t kHighestTempoValue = 400;
constexpr uint16_t kAddItemOperation = 5;

// The 38-byte marking record.
constexpr int kNextMeasureWord = 18;     // non-zero: the marking stands at the next measure's start
constexpr int kLeftNote = 28;
constexpr int kRightNote = 29;
constexpr int kTempoValue = 30;          // 0 for l'istesso
constexpr int kMarkingFont = 32;
constexpr int kMarkingSize = 34;
constexpr int kMarkingStyle = 36;
constexpr uint8_t kDottedNote = 0x80;

// Ticks of the note values (whole .. thirty-second).
constexpr int kNoteTicks[kNoteValues] = {960, 480, 240, 120, 60, 30};

// The dialog's state while it is up.
struct OpenDialog {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t savedLeft = 2;      // the note values to put back on Cancel
    uint8_t savedRight = 2;
    TextStyleRecord font{};     // the work copy of the marking font
    bool filling = false;
};
OpenDialog Up;

bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }
void Check(HWND dialog, int control, bool on) { CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED); }

void RepaintGroup(HWND dialog, int first)
{
    for (int i = 0; i < kNoteValues; ++i)
        if (HWND button = GetDlgItem(dialog, first + i))
            InvalidateRect(button, nullptr, FALSE);
}

// "&Listesso" greys "Change &Playback" and clears it; "Tempo &Value" gives it
// back as remembered.
void ChooseListesso(HWND dialog, bool listesso)
{
    CheckRadioButton(dialog, kListessoRadio, kTempoValueRadio, listesso ? kListessoRadio : kTempoValueRadio);
    Check(dialog, kChangePlaybackBox, !listesso && TempoMarkingSettings.changePlayback);
    EnableWindow(GetDlgItem(dialog, kChangePlaybackBox), listesso ? FALSE : TRUE);
}

void InitDialog(HWND dialog, LPARAM parameter)
{
    Up.filling = true;
    Up.x = static_cast<int16_t>(LOWORD(parameter));
    Up.y = static_cast<int16_t>(HIWORD(parameter));
    TempoMarkingChoices& choices = TempoMarkingSettings;
    if (choices.leftValue >= kNoteValues)
        choices.leftValue = 2;
    if (choices.rightValue >= kNoteValues)
        choices.rightValue = 2;
    Up.savedLeft = choices.leftValue;
    Up.savedRight = choices.rightValue;
    Up.font = PreferenceTextStyles[kPrefTempo];
    const MeasureNode* node = CurrentView ? DocumentMeasure(CurrentView->caretMeasure) : nullptr;
    SetDlgItemInt(dialog, kTempoField, static_cast<UINT>(node ? node->attr.tempo : 120), TRUE);
    Check(dialog, kLeftDotted, choices.leftDotted != 0);
    Check(dialog, kRightDotted, choices.rightDotted != 0);
    ChooseListesso(dialog, choices.listesso != 0);
    Up.filling = false;
}

// Owner-drawn controls: the note buttons (the chosen one of each group sunken
// and its picture one pixel further right and down) and the equals sign.
void DrawItem(const DRAWITEMSTRUCT* item)
{
    const int control = static_cast<int>(item->CtlID);
    const RECT& rect = item->rcItem;
    if (control == kEqualsSign) {
        FillSolidRect(&rect, item->hDC, 1);
        SetBkMode(item->hDC, TRANSPARENT);
        SetTextAlign(item->hDC, TA_TOP | TA_LEFT);
        HFONT previous = SelectScoreFont(MusicFontIndex, item->hDC, kEqualsSize, 0);
        TextOutW(item->hDC, rect.left, rect.top, L"=", 1);
        if (previous)
            SelectObject(item->hDC, previous);
        SelectStockObjects(item->hDC);
        return;
    }
    int value;
    bool chosen;
    if (control >= kFirstLeftNote && control < kFirstLeftNote + kNoteValues) {
        value = control - kFirstLeftNote;
        chosen = value == TempoMarkingSettings.leftValue;
    } else if (control >= kFirstRightNote && control < kFirstRightNote + kNoteValues) {
        value = control - kFirstRightNote;
        chosen = value == TempoMarkingSettings.rightValue;
    } else {
        return;
    }
    FillSolidRect(&rect, item->hDC, chosen ? 0 : 1);
    Draw3DFrame(&rect, item->hDC, chosen ? 0 : 1);
    const int shift = chosen ? 1 : 0;
    const int lower = value == 0 ? 13 : 0;
    DrawBitmapResource(item->hDC, static_cast<uint16_t>(kFirstNoteBitmap + value), rect.left + 12 + shift,
                       rect.top + 6 + lower + shift, SRCAND);
    SelectStockObjects(item->hDC);
}

uint8_t NoteByte(uint8_t value, bool dotted) { return static_cast<uint8_t>(value | (dotted ? kDottedNote : 0)); }

// The last measure a new marking in measure m sets the tempo of: the one
// before the next measure holding a live tempo marking, else the score's last.
int16_t TempoRangeEnd(int16_t m)
{
    const int count = CurrentDocument->header.measureCount;
    for (int n = m + 1; n < count; ++n) {
        const uint8_t* marking = FindLive(DocumentMeasure(n), [](const uint8_t* r) {
            return EventKind(r) == KindMark && MarkCode(r) == kMarkMetronome;
        });
        if (marking)
            return static_cast<int16_t>(n - 1);
    }
    return static_cast<int16_t>(count > 0 ? count - 1 : 0);
}

// Measures first..last play at the marking's tempo; their tempo changes go.
void SetPlaybackTempo(int16_t first, int16_t last, const uint8_t* record)
{
    const uint8_t note = record[kLeftNote];
    int beat = kNoteTicks[(note & 0x7F) < kNoteValues ? (note & 0x7F) : 2];
    if (note & kDottedNote)
        beat = beat * 3 / 2;
    const int16_t tempo = static_cast<int16_t>(ClampTempo(TicksScale(beat, EvI16(record, kTempoValue))));
    for (int16_t m = first; m <= last; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        node->attr.tempo = tempo;
        ForEachLive(node, [](uint8_t* r) {
            if (EventKind(r) == KindTempo)
                MarkEventDeleted(r);
        });
    }
    CaptureInitialMeasureHeader();
    const WindowEntry& tempoWindow = WindowTable[kTempoWindow];
    if (tempoWindow.open && tempoWindow.window)
        SendMessageW(tempoWindow.window, kMsgShowCaretTempo, 1, 0);
}

// OK: the marking built from the dialog, anchored at the point and put into
// its measure; the choices kept. Returns the dialog's end value, or -1 to
// stay open (a field was corrected).
int Place(HWND dialog)
{
    TempoMarkingChoices& choices = TempoMarkingSettings;
    const bool listesso = Checked(dialog, kListessoRadio);
    if (!listesso && ClampDlgItemInt(dialog, kTempoField, kLowestTempoValue, kHighestTempoValue) != 0)
        return -1;
    if (!CurrentDocument || !CurrentView || !CurrentStaves)
        return 0;
    ViewState& view = *CurrentView;
    const bool playback = !listesso && Checked(dialog, kChangePlaybackBox);
    choices.leftDotted = Checked(dialog, kLeftDotted) ? 1 : 0;
    choices.rightDotted = Checked(dialog, kRightDotted) ? 1 : 0;
    choices.listesso = listesso ? 1 : 0;

    uint8_t record[kMetronomeMarkLength] = {};
    const uint16_t voice = view.currentVoice;
    SetEventKindAndVoice(record, KindMark, static_cast<uint8_t>(voice <= 7 ? voice : 0));
    record[3] = kMetronomeMarkLength;
    record[5] = kMarkMetronome;
    SetEvU16(record, kTempoValue, listesso ? 0 : static_cast<uint16_t>(GetDlgItemInt(dialog, kTempoField, nullptr, FALSE)));
    record[kLeftNote] = NoteByte(choices.leftValue, choices.leftDotted);
    record[kRightNote] = NoteByte(choices.rightValue, choices.rightDotted);
    SetEvU16(record, kMarkingFont, Up.font.font);
    SetEvU16(record, kMarkingSize, Up.font.size);
    SetEvU16(record, kMarkingStyle, Up.font.style);

    const int16_t m = GetTempoMarkRect(record, Up.x, Up.y);
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    const bool nextMeasure = EvI16(record, kNextMeasureWord) != 0;
    const int16_t last = playback ? TempoRangeEnd(m) : m;
    if (!SelectStaffMeasureRange(kAddItemOperation, m, last, staff, staff))
        return 0;
    uint8_t* placed = OpenEventSpace(m, EventTime(record), kMetronomeMarkLength);
    if (!placed) {
        LowMemoryFlag = 1;
        return 0;
    }
    const uint16_t time = EventTime(placed);
    std::memcpy(placed, record, kMetronomeMarkLength);
    SetEventTime(placed, time);

    if (playback)
        SetPlaybackTempo(static_cast<int16_t>(nextMeasure ? m + 1 : m), last, record);
    PreferenceTextStyles[kPrefTempo] = Up.font;
    if (!listesso)
        choices.changePlayback = playback ? 1 : 0;
    InvalidateVisibleRect(m, staff, row);
    if (nextMeasure)
        InvalidateVisibleRect(static_cast<int16_t>(m + 1), staff, row);
    CurrentDocument->header.modified = 1;
    return 1;
}

void OnCommand(HWND dialog, int control, int code)
{
    TempoMarkingChoices& choices = TempoMarkingSettings;
    if (control >= kFirstLeftNote && control < kFirstLeftNote + kNoteValues) {
        choices.leftValue = static_cast<uint8_t>(control - kFirstLeftNote);
        RepaintGroup(dialog, kFirstLeftNote);
        return;
    }
    if (control >= kFirstRightNote && control < kFirstRightNote + kNoteValues) {
        choices.rightValue = static_cast<uint8_t>(control - kFirstRightNote);
        RepaintGroup(dialog, kFirstRightNote);
        ChooseListesso(dialog, true);
        return;
    }
    switch (control) {
    case kTempoField:
        if (code == EN_CHANGE && !Up.filling) {
            if (!Checked(dialog, kTempoValueRadio))
                ChooseListesso(dialog, false);
            ClampDlgItemInt(dialog, kTempoField, kLowestTempoValue, kHighestTempoValue);
        }
        break;
    case kListessoRadio:
        ChooseListesso(dialog, true);
        break;
    case kTempoValueRadio:
        ChooseListesso(dialog, false);
        break;
    case kFontButton:
        ChooseTextFont(dialog, &Up.font);
        break;
    case IDOK: {
        const int result = Place(dialog);
        if (result >= 0)
            EndDialog(dialog, result);
        break;
    }
    case IDCANCEL:
        EndDialog(dialog, 0);
        EndPendingEdit();
        choices.leftValue = Up.savedLeft;
        choices.rightValue = Up.savedRight;
        break;
    case kDialogHelpButton:
        PostDialogHelp();
        break;
    default:
        break;
    }
}

} // namespace

INT_PTR CALLBACK TempoMarkingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog, lParam);
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

int16_t RunTempoMarkingDialog(int16_t x, int16_t y)
{
    const LPARAM point = static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
    return RunDialogWithHelp(kTempoMarkingDialog, TempoMarkingDialogProc, kTempoMarkingHelp, nullptr, point);
}
