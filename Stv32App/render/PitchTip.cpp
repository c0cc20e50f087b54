// The PitchTip: while the mouse is pressed on a note, a small window centred
// on it names the note's pitch (letter, octave and accidental word) or, on a
// percussion staff, the instrument of the drum map. Releasing the button
// closes it.

#include "render/Render.h"

#include <cstdio>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

PitchTipRecord PitchTipState = {};

namespace {

// Letters by pitch class; a hyphen marks the five black keys.
const char kPitchLetters[] = "C-D-EF-G-A-B";

constexpr UINT kSharpWord = 15075;     // "sharp", then "flat", "double sharp", "double flat", "natural"
constexpr UINT kFlatWord = 15076;
constexpr UINT kDoubleSharpWord = 15077;
constexpr UINT kDoubleFlatWord = 15078;
constexpr UINT kNaturalWord = 15079;
constexpr int kWordCapacity = 32;

HFONT CreateTipFont()
{
    return CreateFontW(-10, 0, 0, 0, 100, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_TT_ALWAYS,
                       PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, nullptr);
}

bool IsBlackKey(int pitch)
{
    return kPitchLetters[FloorMod(pitch, 12)] == '-';
}

// The semitones an accidental lifts the sounding pitch above its letter, and
// the accidental's word.
int AccidentalShift(uint8_t accidental, UINT* word)
{
    switch (accidental) {
    case kAccSharp: *word = kSharpWord; return 1;
    case kAccFlat: *word = kFlatWord; return -1;
    case kAccDoubleSharp: *word = kDoubleSharpWord; return 2;
    case kAccDoubleFlat: *word = kDoubleFlatWord; return -2;
    default: *word = kNaturalWord; return 0;
    }
}

// On the caret's percussion row with a drum map: the instrument name of the
// pitch, at most 32 characters (a name that fills its 64 bytes has no
// terminator). False on any other row.
bool FormatDrumName(int pitch)
{
    const ViewState& view = *CurrentView;
    if (view.caretStaff >= kMaxStaves || view.caretRow > 3)
        return false;
    const StaffRecord& staff = CurrentStaves[view.caretStaff];
    if (staff.clef[view.caretRow] != kPercussionClef || !StaffDrumMap(static_cast<uint8_t>(view.caretStaff)))
        return false;
    LoadDrumMap(staff.drumMap);
    int length = 0;
    if (DrumNameTable) {
        const wchar_t* name = DrumNameTable->noteNames[pitch & 0x7F];
        while (length < kPitchTipCharacters && name[length]) {
            PitchTipState.text[length] = name[length];
            ++length;
        }
    }
    PitchTipState.text[length] = 0;
    PitchTipState.length = static_cast<int16_t>(length);
    return true;
}

} // namespace

const wchar_t* FormatPitchName()
{
    const uint8_t* note = PitchTipState.note;
    if (!note)
        return nullptr;
    if (PitchTipState.length != 0)
        return PitchTipState.text;
    const int pitch = NotePitch(note);
    if (CurrentView && CurrentStaves && FormatDrumName(pitch))
        return PitchTipState.text;

    uint8_t accidental = NoteAccidental(note);
    if (accidental == kAccNone)
        accidental = FindEarlierAccidental();
    if (accidental == kAccNone && CurrentView) {
        const ViewState& view = *CurrentView;
        uint16_t clef = 0, key = 0;
        GetClefAndKeyAt(static_cast<uint8_t>(view.caretRow), static_cast<uint8_t>(view.caretStaff),
                        static_cast<int16_t>(view.caretMeasure), static_cast<int16_t>(view.caretPosition), &clef,
                        &key);
        accidental = KeyAccidental(pitch, key);
    }
    UINT word = kNaturalWord;
    int named = pitch - AccidentalShift(accidental, &word);
    // An accidental that leaves no letter (a natural on a black key, a flat
    // on C) cannot name the pitch: the key names it.
    if (IsBlackKey(named)) {
        uint16_t clef = 0, key = 0;
        if (CurrentView)
            GetClefAndKeyAt(static_cast<uint8_t>(CurrentView->caretRow), static_cast<uint8_t>(CurrentView->caretStaff),
                            static_cast<int16_t>(CurrentView->caretMeasure),
                            static_cast<int16_t>(CurrentView->caretPosition), &clef, &key);
        named = pitch - AccidentalShift(KeyAccidental(pitch, key), &word);
    }

    wchar_t wordText[kWordCapacity] = L"";
    LoadStringW(GetModuleHandleW(nullptr), word, wordText, kWordCapacity);
    const int pitchClass = FloorMod(named, 12);
    const int octave = (named - pitchClass) / 12 - 2;
    const int length = swprintf(PitchTipState.text, kPitchTipCharacters + 1, L"%c%d %ls",
                                static_cast<wchar_t>(kPitchLetters[pitchClass]), octave, wordText);
    PitchTipState.length = static_cast<int16_t>(length > 0 ? length : 0);
    if (length <= 0)
        PitchTipState.text[0] = 0;
    return PitchTipState.text;
}

uint8_t FindEarlierAccidental()
{
    const uint8_t* note = PitchTipState.note;
    if (!note || !CurrentView)
        return kAccNone;
    uint8_t found = kAccNone;
    bool reached = false;
    ForEachLive(DocumentMeasure(CurrentView->caretMeasure), [&](const uint8_t* record) {
        // A note that is not among the measure's records stops at its time.
        if (reached || record == note || EventTime(record) > EventTime(note)) {
            reached = true;
            return;
        }
        if (EventKind(record) == KindNote && EventStaffPosition(record) == EventStaffPosition(note) &&
            NoteAccidental(record) != kAccNone)
            found = NoteAccidental(record);
    });
    return found;
}

void ShowPitchTip(const uint8_t* note, int32_t x, int32_t y)
{
    HWND score = CurrentDocumentIndex < kMaxDocuments ? WindowTable[CurrentDocumentIndex].window : nullptr;
    HWND pane = score ? GetDlgItem(score, kDisplayPaneId) : nullptr;
    if (!pane)
        return;
    PitchTipState.pane = pane;
    PitchTipState.note = note;
    PitchTipState.length = 0;

    HFONT font = CreateTipFont();
    HDC dc = GetDC(pane);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const wchar_t* text = FormatPitchName();
    SIZE extent = {0, 0};
    if (text)
        GetTextExtentPoint32W(dc, text, PitchTipState.length, &extent);
    SelectObject(dc, oldFont);
    ReleaseDC(pane, dc);

    const int width = extent.cx + 8;
    const int height = metrics.tmHeight + metrics.tmInternalLeading + metrics.tmExternalLeading;
    const int32_t originX = CurrentView ? CurrentView->windowOrigin[0] : 0;
    const int32_t originY = CurrentView ? CurrentView->windowOrigin[1] : 0;
    const int left = ScaleX(static_cast<int16_t>(x)) - originX - width / 2;
    const int top = ScaleY(static_cast<int16_t>(y)) - originY - height / 2;
    HWND tip = CreateWindowExW(0, L"PitchTip", L"Pitch Tip", WS_CHILD | WS_BORDER, left, top, width, height, pane,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tip) {
        ShowWindow(tip, SW_SHOWNORMAL);
        SetCapture(tip);
    }
    DeleteObject(font);
}

LRESULT CALLBACK PitchTipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HFONT font = CreateTipFont();
        HGDIOBJ oldFont = SelectObject(dc, font);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
        const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_INFOBK));
        if (const wchar_t* text = FormatPitchName())
            DrawTextW(dc, text, PitchTipState.length, &client, DT_CENTER);
        SetBkColor(dc, oldBack);
        SelectObject(dc, oldFont);
        DeleteObject(font);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
