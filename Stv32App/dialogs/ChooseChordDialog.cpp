// Choose Chord: builds a chord symbol from a root, a chord type out of a grid
// of 64 names or a custom text, and an optional bass note, with the mouse or
// from the keyboard, and writes the choice into the chord-symbol event it
// was opened on.

#include "dialogs/Dialogs.h"

#include <cstring>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint32_t kChooseChordHelpTopic = 87;

// Controls of dialog 1619.
constexpr int kFirstTypeButton = 10011;    // shows string 10011 ("m") ...
constexpr int kLastTypeButton = 10073;     // ... to string 10073 ("m13")
constexpr int kMajorButton = 10074;
constexpr int kCustomButton = 10075;
constexpr int kCustomEdit = 1611;
constexpr int kFirstRootButton = 1265;     // sharps, naturals, flats; C to B in each
constexpr int kFirstBassButton = 1286;
constexpr int kLetterButtons = 21;
constexpr int kTypeStringBase = 10010;
constexpr int kLetterString = 10001;
constexpr int kSharpString = 10008;
constexpr int kFlatString = 10009;

// Tooltips.
constexpr unsigned kTypeTip = 30035;
constexpr unsigned kRootTip = 30036;
constexpr unsigned kBassTip = 30037;
constexpr unsigned kCustomTip = 30038;
constexpr unsigned kCustomEditTip = 30039;

// Chord-symbol record: type, flags, root and bass bytes.
constexpr int kChordType = 5;
constexpr int kChordFlags = 6;
constexpr int kChordRoot = 12;
constexpr int kChordBass = 13;
constexpr uint8_t kCustomTextFlag = 0x01;
constexpr uint8_t kBassFlag = 0x02;
constexpr uint8_t kNoRootFlag = 0x10;
constexpr int kMaxCustomCharacters = 63;
constexpr int kLastChordType = 63;

// Types the keys choose (string number - 10010).
constexpr int kMinor = 1, kAugmented = 2, kDiminished = 3, kFifth = 5, kSixth = 6, kMajorSeventh = 12,
              kAugmentedMajorSeventh = 15, kSeventh = 24, kNinth = 32, kEleventh = 35, kAugmentedSeventh = 41,
              kAugmentedNinth = 44, kMinorSeventh = 55, kMinorMajorSeventh = 56, kHalfDiminished = 57,
              kMinorNinth = 60, kMinorEleventh = 62;

const wchar_t kPointerHigh[] = L"CPTRHI";
const wchar_t kPointerLow[] = L"CPTRLO";

const COLORREF kSelectedFrame = RGB(0, 0, 250);
const COLORREF kPlainFrame = RGB(200, 200, 200);

// The dialog's choices: control ids, 0 for no root or bass. The type is
// remembered between uses, and so is the root for a chord that has none.
int SelectedType = kMajorButton;
int SelectedRoot = 0;
int SelectedBass = 0;
bool Opening = false;

// The event pointer goes into two window properties, each holding half of
// its bits.
constexpr int kHalfBits = static_cast<int>(sizeof(uintptr_t) * 4);

void KeepEvent(HWND dialog, uint8_t* event)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(event);
    const uintptr_t lowMask = (uintptr_t(1) << kHalfBits) - 1;
    SetPropW(dialog, kPointerHigh, reinterpret_cast<HANDLE>(value >> kHalfBits));
    SetPropW(dialog, kPointerLow, reinterpret_cast<HANDLE>(value & lowMask));
}

uint8_t* KeptEvent(HWND dialog)
{
    const uintptr_t high = reinterpret_cast<uintptr_t>(GetPropW(dialog, kPointerHigh));
    const uintptr_t low = reinterpret_cast<uintptr_t>(GetPropW(dialog, kPointerLow));
    return reinterpret_cast<uint8_t*>((high << kHalfBits) | low);
}

bool IsTypeButton(int control)
{
    return (control >= kFirstTypeButton && control <= kMajorButton) || control == kCustomButton;
}
bool IsRootButton(int control)
{
    return control >= kFirstRootButton && control < kFirstRootButton + kLetterButtons;
}
bool IsBassButton(int control)
{
    return control >= kFirstBassButton && control < kFirstBassButton + kLetterButtons;
}

// A root or bass button and the code it stands for: accidental << 4 |
// letter, the rows of buttons being sharps, naturals and flats.
uint8_t LetterCode(int control, int first)
{
    const int index = control - first;
    const int letter = index % 7;
    static const uint8_t kAccidentalOfRow[3] = {1, 0, 2};
    return static_cast<uint8_t>(kAccidentalOfRow[index / 7] << 4 | letter);
}
int LetterButton(uint8_t code, int first)
{
    const int letter = code & 0x0F;
    const int accidental = code >> 4;
    if (letter > 6 || accidental > 2)
        return 0;
    static const int kRowOfAccidental[3] = {1, 0, 2};
    return first + kRowOfAccidental[accidental] * 7 + letter;
}

int TypeButton(int type)
{
    return type >= 1 && type <= kLastChordType ? kTypeStringBase + type : kMajorButton;
}

void Redraw(HWND dialog, int control)
{
    if (control)
        InvalidateRect(GetDlgItem(dialog, control), nullptr, FALSE);
}

void UpdateOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK), SelectedRoot != 0 || SelectedType != kMajorButton);
}

void SelectType(HWND dialog, int control)
{
    if (control == SelectedType)
        return;
    Redraw(dialog, SelectedType);
    SelectedType = control;
    Redraw(dialog, control);
    UpdateOk(dialog);
}

// A letter button chosen: selects it, or clears the choice when it is the
// selected one already (toggle) or sets it regardless (from the keys).
void SelectLetter(HWND dialog, int* selected, int control, bool toggle)
{
    Redraw(dialog, *selected);
    *selected = toggle && control == *selected ? 0 : control;
    Redraw(dialog, control);
    UpdateOk(dialog);
}

void OnOpen(HWND dialog, uint8_t* event)
{
    Opening = true;
    KeepEvent(dialog, event);
    SendDlgItemMessageW(dialog, kCustomEdit, EM_LIMITTEXT, kMaxCustomCharacters, 0);
    SelectedType = TypeButton(event[kChordType]);
    if (!(event[kChordFlags] & kNoRootFlag))
        SelectedRoot = LetterButton(event[kChordRoot], kFirstRootButton);
    SelectedBass = event[kChordFlags] & kBassFlag ? LetterButton(event[kChordBass], kFirstBassButton) : 0;
    if (event[kChordFlags] & kCustomTextFlag) {
        // The text as far as the record holds it.
        wchar_t text[kMaxCustomCharacters + 1] = L"";
        const int room = (EventLength(event) - kChordSymbolText) / 2;
        for (int i = 0; i < room && i < kMaxCustomCharacters; ++i) {
            const wchar_t c = static_cast<wchar_t>(EvU16(event, kChordSymbolText + 2 * i));
            if (!c)
                break;
            text[i] = c;
        }
        SetDlgItemTextW(dialog, kCustomEdit, text);
        SelectedType = kCustomButton;
    }
    for (int control = kFirstTypeButton; control <= kMajorButton; ++control)
        AddDialogTooltip(dialog, control, kTypeTip);
    AddDialogTooltip(dialog, kCustomButton, kCustomTip);
    AddDialogTooltip(dialog, kCustomEdit, kCustomEditTip);
    for (int i = 0; i < kLetterButtons; ++i) {
        AddDialogTooltip(dialog, kFirstRootButton + i, kRootTip);
        AddDialogTooltip(dialog, kFirstBassButton + i, kBassTip);
    }
    UpdateOk(dialog);
    Opening = false;
}

// OK: the choices written into the event, which is repainted. Nothing while
// OK is disabled (Enter and double clicks come here as well).
void OnOk(HWND dialog)
{
    if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)))
        return;
    uint8_t* event = KeptEvent(dialog);
    if (!event) {
        EndDialog(dialog, 0);
        return;
    }
    event[kChordFlags] &= static_cast<uint8_t>(~kCustomTextFlag);
    if (SelectedType == kCustomButton) {
        wchar_t text[kMaxCustomCharacters + 1] = L"";
        const int n = GetDlgItemTextW(dialog, kCustomEdit, text, kMaxCustomCharacters + 1);
        event[kChordFlags] |= kCustomTextFlag;
        // The text, its NUL and the record's closing word.
        for (int i = 0; i <= n + 1; ++i)
            SetEvU16(event, kChordSymbolText + 2 * i, static_cast<uint16_t>(i < n ? text[i] : 0));
        event[3] = static_cast<uint8_t>(20 + 2 * n);
    } else {
        event[kChordType] = static_cast<uint8_t>(SelectedType == kMajorButton ? 0 : SelectedType - kTypeStringBase);
        event[3] = kChordSymbolLength;
    }
    if (!SelectedRoot) {
        event[kChordFlags] |= kNoRootFlag;
    } else {
        event[kChordFlags] &= static_cast<uint8_t>(~kNoRootFlag);
        event[kChordRoot] = LetterCode(SelectedRoot, kFirstRootButton);
    }
    if (!SelectedBass) {
        event[kChordFlags] &= static_cast<uint8_t>(~kBassFlag);
    } else {
        event[kChordFlags] |= kBassFlag;
        event[kChordBass] = LetterCode(SelectedBass, kFirstBassButton);
    }
    UpdateChordDiagram(event);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    if (CurrentView && CurrentView->currentSystem) {
        const SystemNode* system = CurrentView->currentSystem;
        InvalidateObjectPair(static_cast<uint8_t>(CurrentView->caretStaff), static_cast<uint8_t>(CurrentView->caretRow),
                             system->firstMeasure,
                             static_cast<int16_t>(system->firstMeasure + system->measureCount - 1));
    }
    EndDialog(dialog, 1);
}

// The keys: letters and accidentals of the root (with Shift of the bass)
// and the common chord types.
bool OnKey(HWND dialog, WPARAM key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    int* letter = shift ? &SelectedBass : &SelectedRoot;
    const int first = shift ? kFirstBassButton : kFirstRootButton;
    const int type = SelectedType == kCustomButton || SelectedType == kMajorButton ? 0 : SelectedType - kTypeStringBase;
    int chosen = -1;
    switch (key) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
        // A is letter 5, B 6, C 0.
        const int index = (static_cast<int>(key) - 'A' + 5) % 7;
        SelectLetter(dialog, letter, first + 7 + index, false);
        return true;
    }
    case '3':
    case '4':
        if (*letter)
            SelectLetter(dialog, letter, first + (key == '3' ? 0 : 14) + (*letter - first) % 7, false);
        return true;
    case 'M':
        chosen = shift ? 0 : kMinor;
        break;
    case 'O':
        chosen = kDiminished;
        break;
    case VK_OEM_PLUS:
    case VK_ADD:
        chosen = kAugmented;
        break;
    case '1':
        chosen = type == kMinor ? kMinorEleventh : kEleventh;
        break;
    case '5':
        chosen = kFifth;
        break;
    case '6':
        chosen = kSixth;
        break;
    case '7':
        if (shift)
            chosen = type == kMinor ? kMinorMajorSeventh : type == kAugmented ? kAugmentedMajorSeventh : kMajorSeventh;
        else
            chosen = type == kMinor ? kMinorSeventh
                     : type == kAugmented ? kAugmentedSeventh
                     : type == kDiminished ? kHalfDiminished
                                           : kSeventh;
        break;
    case '9':
        chosen = type == kMinor ? kMinorNinth : type == kAugmented ? kAugmentedNinth : kNinth;
        break;
    default:
        return false;
    }
    SelectType(dialog, TypeButton(chosen));
    return true;
}

void DrawChoiceButton(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->hDC || !(item->itemAction & ODA_DRAWENTIRE))
        return;
    const int control = static_cast<int>(item->CtlID);
    HDC dc = item->hDC;
    RECT rect = item->rcItem;
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));

    wchar_t text[64] = L"";
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (control >= kFirstTypeButton && control <= kLastTypeButton) {
        LoadStringW(instance, static_cast<UINT>(control), text, 64);
    } else if (IsRootButton(control) || IsBassButton(control)) {
        const uint8_t code = LetterCode(control, IsRootButton(control) ? kFirstRootButton : kFirstBassButton);
        LoadStringW(instance, static_cast<UINT>(kLetterString + (code & 0x0F)), text, 8);
        wchar_t sign[8] = L"";
        if (code >> 4)
            LoadStringW(instance, static_cast<UINT>((code >> 4) == 1 ? kSharpString : kFlatString), sign, 8);
        wcsncat(text, sign, 8);
    } else {
        GetWindowTextW(item->hwndItem, text, 64);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT textRect = rect;
    textRect.bottom -= 1;
    DrawTextW(dc, text, -1, &textRect, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);

    const bool selected = control == SelectedType || control == SelectedRoot || control == SelectedBass;
    HBRUSH frame = CreateSolidBrush(selected ? kSelectedFrame : kPlainFrame);
    if (frame) {
        FrameRect(dc, &rect, frame);
        DeleteObject(frame);
    }
}

} // namespace

INT_PTR CALLBACK ChooseChordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        uint8_t* event = reinterpret_cast<uint8_t*>(lParam);
        if (!event) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        OnOpen(dialog, event);
        // The keys reach the dialog from the start.
        SetFocus(dialog);
        return FALSE;
    }
    case WM_ACTIVATE:
        // Back in front, the keys reach the dialog again.
        if (LOWORD(wParam) != WA_INACTIVE && GetFocus() != GetDlgItem(dialog, kCustomEdit))
            SetFocus(dialog);
        return TRUE;
    case WM_SETFOCUS:
        // The dialog keeps the focus itself instead of handing it to a control.
        return TRUE;
    case WM_GETDLGCODE:
        // Letters and digits are choices, not the buttons' mnemonics.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTCHARS);
        return TRUE;
    case WM_KEYDOWN:
        return OnKey(dialog, wParam) ? TRUE : FALSE;
    case WM_DRAWITEM:
        DrawChoiceButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (control == kCustomEdit) {
            if (!Opening)
                SelectType(dialog, kCustomButton);
            return TRUE;
        }
        if (IsTypeButton(control) || IsRootButton(control) || IsBassButton(control)) {
            if (code == BN_DOUBLECLICKED) {
                OnOk(dialog);
                return TRUE;
            }
            if (IsTypeButton(control))
                SelectType(dialog, control);
            else if (IsRootButton(control))
                SelectLetter(dialog, &SelectedRoot, control, true);
            else
                SelectLetter(dialog, &SelectedBass, control, true);
            if (control == kCustomButton)
                SetFocus(GetDlgItem(dialog, kCustomEdit));
            else
                SetFocus(dialog);
            return TRUE;
        }
        switch (control) {
        case IDOK:
            OnOk(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_DESTROY:
        RemovePropW(dialog, kPointerHigh);
        RemovePropW(dialog, kPointerLow);
        break;
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int RunChooseChordDialog(uint8_t* chord)
{
    if (!chord)
        return 0;
    return RunDialogWithHelp(kChooseChordDialog, ChooseChordDialogProc, kChooseChordHelpTopic, nullptr,
                             reinterpret_cast<LPARAM>(chord));
}
