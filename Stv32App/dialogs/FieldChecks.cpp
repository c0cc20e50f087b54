// Range checks of dialog fields: an entry out of range is corrected in place
// instead of being reported. Beside them the readers and writers of the
// fields that hold a number or a dash, and of those that hold a note name.

#include "dialogs/Dialogs.h"
#include "dialogs/BeepSeam.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "model/LabelTexts.h"

namespace {

// Reads, writes and corrects numbers, dashes and note names in dialog fields. Each clamp function
// reads its field, returns 0 when the value is in range, and otherwise writes the nearer bound and
// returns -1 for too low or 1 for too high. FinishCorrection ends these corrections with the sound
// and the selected text. The sound goes through g_beep, which SetFieldBeepProc can exchange.
BeepProc g_beep = ::MessageBeep;

constexpr unsigned kDashString = 10856;
constexpr int kShortFieldChars = 16;     // up to 15 characters and the NUL
constexpr int kTenthsFieldChars = 64;    // up to 63 characters and the NUL
constexpr int kSwingField = 2011;

bool FieldHasText(HWND dialog, int field)
{
    return GetWindowTextLengthW(GetDlgItem(dialog, field)) > 0;
}

// After the bound was written: the sound when the field held text before,
// then the whole text selected and focused.
int FinishCorrection(HWND dialog, int field, bool hadText, bool below)
{
    // An empty field is filled in silently; the sound is for an entry that was replaced. Callers
    // must look for text before they write the bound, since afterwards the field is no longer
    // empty.
    if (hadText)
        g_beep(0);
    FocusDlgItem(dialog, field);
    return below ? -1 : 1;
}

// The signed value of a field; a text that is no number reads as 0.
int SignedFieldValue(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    return number ? value : 0;
}

// The unsigned value of a field; a text that is no number reads as 0.
int UnsignedFieldValue(HWND dialog, int field)
{
    BOOL number = FALSE;
    const UINT value = GetDlgItemInt(dialog, field, &number, FALSE);
    if (!number)
        return 0;
    // Values above the int range are held at its top, so that a huge entry counts as too high and
    // does not turn negative.
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value);
}

} // namespace

BeepProc SetFieldBeepProc(BeepProc proc)
{
    BeepProc previous = g_beep;
    // Null brings back MessageBeep, so g_beep can be called without a check.
    g_beep = proc ? proc : ::MessageBeep;
    return previous;
}

void FocusDlgItem(HWND dialog, int field)
{
    SendDlgItemMessageW(dialog, field, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, field));
}

uint16_t GetDlgItemIntOrDash(HWND dialog, int field)
{
    wchar_t text[kShortFieldChars] = L"";
    GetDlgItemTextW(dialog, field, text, kShortFieldChars);
    // The first character alone decides, so "-5" reads as 0 just as "-" does.
    if (text[0] == L'-')
        return 0;
    return static_cast<uint16_t>(UnsignedFieldValue(dialog, field));
}

void SetDlgItemIntOrDash(HWND dialog, int field, int16_t value)
{
    // Zero and negative values are shown as the dash, which GetDlgItemIntOrDash reads back as 0.
    if (value < 1) {
        wchar_t dash[8] = L"";
        // If the string resource cannot be loaded, a plain hyphen keeps the field readable.
        if (LoadStringW(GetModuleHandleW(nullptr), kDashString, dash, 8) <= 0)
            wcscpy(dash, L"-");
        SetDlgItemTextW(dialog, field, dash);
        return;
    }
    SetDlgItemInt(dialog, field, static_cast<UINT>(value), FALSE);
    // Puts the caret behind the third character, or at the end of a shorter number, with nothing
    // selected.
    SendDlgItemMessageW(dialog, field, EM_SETSEL, 3, 3);
}

uint16_t GetDlgItemPitch(HWND dialog, int field)
{
    wchar_t text[kShortFieldChars] = L"";
    GetDlgItemTextW(dialog, field, text, kShortFieldChars);
    return static_cast<uint16_t>(ParseNoteName(text));
}

void SetDlgItemPitch(HWND dialog, int field, uint16_t note)
{
    if (note == kNoPitch) {
        SetDlgItemTextW(dialog, field, L"");
        return;
    }
    wchar_t name[kShortFieldChars] = L"";
    FormatNoteName(name, kShortFieldChars, note);
    SetDlgItemTextW(dialog, field, name);
}

int ClampDlgItemInt(HWND dialog, int field, int16_t minimum, int16_t maximum)
{
    // With the range 1 to 32, an entry of 40 becomes 32 and gives 1. An empty field reads as 0,
    // becomes 1 without a sound and gives -1.
    const int value = SignedFieldValue(dialog, field);
    if (value >= minimum && value <= maximum)
        return 0;
    const bool below = value < minimum;
    const bool hadText = FieldHasText(dialog, field);
    SetDlgItemInt(dialog, field, static_cast<UINT>(static_cast<int>(below ? minimum : maximum)), TRUE);
    return FinishCorrection(dialog, field, hadText, below);
}

int ClampDlgItemIntOrDash(HWND dialog, int field, int16_t minimum, int16_t maximum)
{
    // A dash counts as 0 here: it stands when the minimum is 0, but with a minimum of 1 it is
    // replaced by 1.
    const int value = GetDlgItemIntOrDash(dialog, field);
    if (value >= minimum && value <= maximum)
        return 0;
    const bool below = value < minimum;
    const bool hadText = FieldHasText(dialog, field);
    SetDlgItemIntOrDash(dialog, field, below ? minimum : maximum);
    return FinishCorrection(dialog, field, hadText, below);
}

int ClampDlgItemIntAllowDash(HWND dialog, int field, int16_t minimum, int16_t maximum)
{
    if (minimum == 0) {
        wchar_t text[kShortFieldChars] = L"";
        GetDlgItemTextW(dialog, field, text, kShortFieldChars);
        if (wcscmp(text, L"-") == 0)
            return 0;
    }
    // The sign of the minimum picks both the reader and the writer. With a minimum of 1, "-3" is
    // no unsigned number, reads as 0 and is corrected to 1.
    const bool isSigned = minimum < 0;
    const int value = isSigned ? SignedFieldValue(dialog, field) : UnsignedFieldValue(dialog, field);
    if (value >= minimum && value <= maximum)
        return 0;
    const bool below = value < minimum;
    const bool hadText = FieldHasText(dialog, field);
    const int bound = below ? minimum : maximum;
    SetDlgItemInt(dialog, field, static_cast<UINT>(bound), isSigned ? TRUE : FALSE);
    return FinishCorrection(dialog, field, hadText, below);
}

int ClampDlgItemTenths(HWND dialog, float minimum, float maximum)
{
    wchar_t text[kTenthsFieldChars] = L"";
    GetDlgItemTextW(dialog, kSwingField, text, kTenthsFieldChars);
    // wcstod takes the number at the start and ignores what follows, so "5x" is 5 and a text
    // without a number is 0.
    const float value = static_cast<float>(wcstod(text, nullptr));
    if (value >= minimum && value <= maximum)
        return 0;
    const bool below = value < minimum;
    const bool hadText = text[0] != 0;
    wchar_t bound[32];
    swprintf(bound, 32, L"%2.1f", static_cast<double>(below ? minimum : maximum));
    SetDlgItemTextW(dialog, kSwingField, bound);
    return FinishCorrection(dialog, kSwingField, hadText, below);
}

int ClampDlgItemPitch(HWND dialog, int field)
{
    wchar_t text[kShortFieldChars] = L"";
    GetDlgItemTextW(dialog, field, text, kShortFieldChars);
    const int value = ParseNoteName(text);
    // These are the bounds of a MIDI note number; a negative result from ParseNoteName counts as
    // too low.
    if (value >= 0 && value <= 127)
        return 0;
    const bool below = value < 0;
    const bool hadText = FieldHasText(dialog, field);
    SetDlgItemInt(dialog, field, below ? 0 : 127, FALSE);
    return FinishCorrection(dialog, field, hadText, below);
}
