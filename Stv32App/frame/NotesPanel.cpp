// The Notes panel: note values, rests and accidentals as the tool, and the
// entry modifiers dot, double dot, parentheses and tuplet. Driven by clicks
// and by the note keys of the score window and the on-screen keyboard.

#include "frame/Frame.h"

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "render/Render.h"

// Bit 0 is the single dot and bit 1 the double dot. Setting one clears the other first, so the
// panel leaves this at 0, 1 or 2 and not 3.
uint8_t EntryDots = 0;
uint8_t EntryTuplet = 0;
// Packed as the first number times 16 plus the second: 3 * 16 + 2 = 50, which the tuplet button
// shows as 3:2. The second number must stay below 16 or it spills into the first.
uint16_t EntryTupletRatio = 3 * 16 + 2;
// While this is 1, choosing a note value gives the rest of the same value instead.
uint8_t NotesRestMode = 0;
uint8_t TiePending = 0;

// Notes in the right column, their rests on the left, then accidentals and
// the modifiers. Only the quarter note is chosen at first.
PaletteButton NotesButtons[kNotesButtonCount] = {
    {20, 0, 40, 23, 0, 0, 0, 0, 0, 0, L"Double Whole Note"},
    {20, 23, 40, 46, 0, 0, 1, 0, 0, 1, L"Whole Note"},
    {20, 46, 40, 69, 0, 0, 2, 0, 0, 2, L"Half Note"},
    {20, 69, 40, 92, 0, 0, 3, 0, 1, 3, L"Quarter Note"},
    {20, 92, 40, 115, 0, 0, 4, 0, 0, 4, L"Eighth Note"},
    {20, 115, 40, 138, 0, 0, 5, 0, 0, 5, L"Sixteenth Note"},
    {20, 138, 40, 161, 0, 0, 6, 0, 0, 6, L"32nd Note"},
    {20, 161, 40, 184, 0, 0, 7, 0, 0, 7, L"64th Note"},
    {20, 184, 40, 207, 0, 0, 8, 0, 0, 8, L"128th Note"},
    {0, 0, 20, 23, 0, 0, 9, 1, 0, 0, L"Double Whole Rest"},
    {0, 23, 20, 46, 0, 0, 10, 1, 0, 1, L"Whole Rest"},
    {0, 46, 20, 69, 0, 0, 11, 1, 0, 2, L"Half Rest"},
    {0, 69, 20, 92, 0, 0, 12, 1, 0, 3, L"Quarter Rest"},
    {0, 92, 20, 115, 0, 0, 13, 1, 0, 4, L"Eighth Rest"},
    {0, 115, 20, 138, 0, 0, 14, 1, 0, 5, L"Sixteenth Rest"},
    {0, 138, 20, 161, 0, 0, 15, 1, 0, 6, L"32nd Rest"},
    {0, 161, 20, 184, 0, 0, 16, 1, 0, 7, L"64th Rest"},
    {0, 184, 20, 207, 0, 0, 17, 1, 0, 8, L"128th Rest"},
    {20, 207, 40, 227, 0, 0, 18, 3, 0, 1, L"Sharp"},
    {20, 227, 40, 247, 0, 0, 20, 3, 0, 2, L"Flat"},
    {20, 247, 40, 267, 0, 0, 22, 3, 0, 3, L"Natural"},
    {20, 267, 40, 287, 0, 0, 25, 2, 0, 0, L"Augmentation Dot"},
    {0, 207, 20, 227, 0, 0, 19, 3, 0, 4, L"Double Sharp"},
    {0, 227, 20, 247, 0, 0, 21, 3, 0, 5, L"Double Flat"},
    {0, 247, 20, 267, 0, 0, 24, 2, 0, 3, L"Parentheses"},
    {0, 267, 20, 287, 0, 0, 26, 2, 0, 0, L"Double Augmentation Dot"},
    {0, 287, 40, 307, 0, 0, 23, 2, 0, 4, L"Tuplet"},
};

namespace {

// These are positions in NotesButtons, so reordering that table means changing them too, along
// with the literal indexes in ApplyKey.
constexpr int kDotButton = 21;
constexpr int kParenthesesButton = 24;
constexpr int kDoubleDotButton = 25;
constexpr int kTupletButton = 26;
constexpr int kQuarterRestButton = 12;
// Also the distance from a note to its rest: quarter note 3 + 9 = quarter rest 12. The nine notes
// and nine rests must therefore stay in the same order.
constexpr int kFirstRestButton = 9;
constexpr int kFirstAccidentalButton = 18;
constexpr uint16_t kNotesBitmapBase = 1000;
constexpr int kNotesCursorBase = 882;

// The glyphs of a face: music-font codes at offsets from the button's left
// and bottom edges (panel coordinates), at a size in pixels.
struct NotesFace {
    // A zero in the second slot means the face has one glyph; the double dot and the parentheses
    // use both.
    uint8_t glyph[2];
    int8_t x[2];
    int8_t y;
    uint8_t size;
};

// Runs parallel to NotesButtons, entry for entry. The tuplet button is last there and has no entry
// here, because DrawTupletButton writes its ratio as text.
const NotesFace kFaces[kNotesButtonCount - 1] = {
    {{0x57, 0}, {4, 0}, 5, 19},    {{0x77, 0}, {6, 0}, 6, 19},    {{0x68, 0}, {7, 0}, 10, 19},
    {{0x71, 0}, {7, 0}, 10, 19},   {{0x65, 0}, {6, 0}, 10, 19},   {{0x78, 0}, {6, 0}, 10, 19},
    {{0x72, 0}, {6, 0}, 10, 19},   {{0xC6, 0}, {6, 0}, 12, 16},   {{0x8D, 0}, {6, 0}, 12, 15},
    {{0xD0, 0}, {8, 0}, 5, 19},    {{0xB7, 0}, {8, 0}, 10, 19},   {{0xEE, 0}, {8, 0}, 5, 19},
    {{0xCE, 0}, {8, 0}, 4, 19},    {{0xE4, 0}, {8, 0}, 3, 19},    {{0xC5, 0}, {8, 0}, 3, 19},
    {{0xA8, 0}, {8, 0}, 5, 19},    {{0xF4, 0}, {8, 0}, 7, 16},    {{0xE5, 0}, {8, 0}, 9, 15},
    {{0x23, 0}, {8, 0}, 5, 20},    {{0x62, 0}, {8, 0}, 7, 20},    {{0x6E, 0}, {8, 0}, 5, 20},
    {{0x2E, 0}, {9, 0}, 5, 20},    {{0xDC, 0}, {8, 0}, 5, 20},    {{0xBA, 0}, {8, 0}, 7, 20},
    {{0x28, 0x29}, {6, 12}, 10, 20}, {{0x2E, 0x2E}, {7, 11}, 5, 20},
};

// The last chosen note, rest or accidental; modifiers do not change it. It starts at 3 to match
// the one button marked pressed in the table, and ChooseButton relies on that match when it
// releases the old choice by toggling it.
int Choice = 3;

bool IsModifier(int button)
{
    return NotesButtons[button].kind == 2;
}

HWND NotesWindow()
{
    const WindowEntry& entry = WindowTable[kNotesPanelWindow];
    return entry.open && entry.window && IsWindow(entry.window) ? entry.window : nullptr;
}

void InvalidateNotes()
{
    if (HWND window = NotesWindow())
        InvalidateRect(window, nullptr, TRUE);
}

void ReleaseButton(int button)
{
    NotesButtons[button].pressed = 0;
    InvalidateNotes();
}

// Another value or any accidental drops the dots and the tuplet; the
// parentheses stay.
void ResetModifiers()
{
    // One branch is enough, since the two dot bits are not set together.
    if (EntryDots & 1) {
        ReleaseButton(kDotButton);
        EntryDots &= static_cast<uint8_t>(~1);
    } else if (EntryDots & 2) {
        ReleaseButton(kDoubleDotButton);
        EntryDots &= static_cast<uint8_t>(~2);
    }
    if (EntryTuplet) {
        ReleaseButton(kTupletButton);
        EntryTuplet = 0;
    }
}

// Flips the entry flag and the button's pressed state together, so the two must start out in step.
// Pressing a modifier a second time turns it off.
void ToggleModifier(int button)
{
    switch (button) {
    case kDotButton:
        // The other dot is released before this one flips: with EntryDots at 2, the dot button
        // takes it to 0 and then to 1.
        if (EntryDots & 2) {
            EntryDots &= static_cast<uint8_t>(~2);
            ReleaseButton(kDoubleDotButton);
        }
        EntryDots ^= 1;
        break;
    case kDoubleDotButton:
        if (EntryDots & 1) {
            EntryDots &= static_cast<uint8_t>(~1);
            ReleaseButton(kDotButton);
        }
        EntryDots ^= 2;
        break;
    case kTupletButton:
        EntryTuplet ^= 1;
        break;
    case kParenthesesButton:
        EntryParentheses ^= 1;
        break;
    default:
        break;
    }
    ToggleNotesButton(button);
}

void ChooseButton(int button)
{
    const int previous = Choice;
    ToggleNotesButton(previous);
    // In rest mode a note key means its rest, so button 4 becomes 13, the eighth rest. Buttons
    // from 9 up pass through unchanged.
    if (button < kFirstRestButton && NotesRestMode)
        button += kFirstRestButton;
    // True for the same button again or for a swap between a note and its rest, such as 3 to 12 or
    // 12 to 3. Dots and tuplet then survive. Accidentals fail the first test, so they reset the
    // modifiers even when chosen twice.
    const bool sameValue = button < kFirstAccidentalButton &&
                           ((previous < kFirstRestButton && button == previous + kFirstRestButton) ||
                            (previous >= kFirstRestButton && previous < kFirstAccidentalButton &&
                             button == previous - kFirstRestButton) ||
                            button == previous);
    if (!sameValue)
        ResetModifiers();
    NotesButtons[button].pressed = 1;
    // Choice has to be set before SelectNotesTool, which reads it, and the rest mode comes last
    // because it depends on the tool kind just stored.
    Choice = button;
    InvalidateNotes();
    SelectNotesTool();
    NotesRestMode = CurrentToolKind == 1 ? 1 : 0;
}

// R: between a note and the rest of its value; from anything else to the
// quarter rest.
void SwapRestAndNote()
{
    if (NotesRestMode) {
        // Cleared before the selection, otherwise ChooseButton would add 9 again and turn the note
        // straight back into its rest.
        NotesRestMode = 0;
        NotesSelectButton(CurrentToolKind == 1 ? Choice - kFirstRestButton : kQuarterRestButton);
    } else {
        NotesSelectButton(CurrentToolKind == 0 ? Choice + kFirstRestButton : kQuarterRestButton);
    }
}

void ApplyKey(uint32_t code)
{
    // Codes 0x30 to 0x38 map to buttons 0 to 8, so 0x33 picks the quarter note, or the quarter
    // rest in rest mode.
    if (code >= 0x30 && code <= 0x38) {
        NotesSelectButton(static_cast<int>(code - 0x30));
        return;
    }
    switch (code) {
    case 0x44: NotesSelectButton(kDotButton); break;
    case 0xBA: NotesSelectButton(kDoubleDotButton); break;
    case 0x46: NotesSelectButton(19); break;
    case 0x4E: NotesSelectButton(20); break;
    case 0x53: NotesSelectButton(18); break;
    case 0x54: NotesSelectButton(kTupletButton); break;
    // With 0x4000 added, the flat and sharp codes give their doubles, while the natural code gives
    // the parentheses and the tuplet code the tie.
    case 0x4046: NotesSelectButton(23); break;
    case 0x4053: NotesSelectButton(22); break;
    case 0x404E: NotesSelectButton(kParenthesesButton); break;
    case 0x4054: TiePending = 1; break;
    case 0x52: SwapRestAndNote(); break;
    default: break;
    }
}

void Click(HDC dc, uint32_t parameter)
{
    (void)dc;
    // A click names its button exactly, so rest mode must not turn a clicked note into a rest.
    NotesRestMode = 0;
    // The low word is x and the high word y, both read as signed, so 0xFFFF becomes -1 and not
    // 65535.
    const POINT at = {static_cast<int16_t>(parameter & 0xFFFF), static_cast<int16_t>(parameter >> 16)};
    for (int b = 0; b < kNotesButtonCount; ++b) {
        const RECT rect = PaletteButtonRect(NotesButtons[b]);
        if (!PtInRect(&rect, at))
            continue;
        // The dialog runs before the button is toggled, and the window is looked up again
        // afterwards because it may be gone by then.
        if (b == kTupletButton && DoubleClickFlag) {
            RunChooseTupletDialog();
            if (HWND window = NotesWindow())
                InvalidateRect(window, &rect, TRUE);
        }
        NotesSelectButton(b);
        return;
    }
}

void Paint(HDC dc)
{
    DrawPanelTitleStrip(dc, kNotesPanelWindow);
    for (int b = 0; b < kTupletButton; ++b) {
        const PaletteButton& button = NotesButtons[b];
        const RECT rect = PaletteButtonRect(button);
        FillButtonFace(&rect, !button.pressed, dc);
        const NotesFace& face = kFaces[b];
        HFONT previous = SelectScoreFont(MusicFontIndex, dc, face.size, 0);
        for (int g = 0; g < 2 && face.glyph[g]; ++g)
            DrawMusicGlyph(dc, button.left + face.x[g], button.bottom + face.y, face.glyph[g]);
        // Puts the earlier font back so that the music font does not stay selected in the caller's
        // device context.
        SelectObject(dc, previous);
    }
    DrawTupletButton(dc);
}

} // namespace

int NotesChoice()
{
    return Choice;
}

void NotesPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (dc)
            Paint(dc);
        break;
    case kPanelClick:
        Click(dc, parameter);
        break;
    case kPanelKey:
        ApplyKey(parameter);
        break;
    case kPanelInit:
        for (int b = 0; b < kNotesButtonCount; ++b)
            if (NotesButtons[b].pressed && !IsModifier(b))
                SelectNotesTool();
        break;
    default:
        break;
    }
}

void DrawTupletButton(HDC dc)
{
    if (!dc)
        return;
    const PaletteButton& button = NotesButtons[kTupletButton];
    const int raised = button.pressed ? 0 : 1;
    DrawPaletteButton(&button, raised, dc, kNotesBitmapBase);
    // Font, alignment and background mode all change below; RestoreDC undoes them together.
    const int saved = SaveDC(dc);
    wchar_t text[16];
    // A ratio of 50 prints as 3:2. Even the largest 16-bit value gives 4095:15, which fits the
    // buffer.
    swprintf(text, 16, L"%d:%d", EntryTupletRatio / 16, EntryTupletRatio % 16);
    const int length = static_cast<int>(wcslen(text));
    SelectScoreFont(RequiredFaceIndexes[kFaceTimes], dc, 10, 0);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    const RECT rect = PaletteButtonRect(button);
    const int shift = button.pressed ? 1 : 0;
    TextOutW(dc, (rect.left + rect.right) / 2 + shift, rect.top + 12 + shift, text, length);
    RestoreDC(dc, saved);
}

void SelectNotesTool()
{
    const PaletteButton& button = NotesButtons[Choice];
    CurrentToolKind = button.kind;
    CurrentToolCode = button.code;
    // Cursor resources follow the image index: the quarter note loads 882 + 3 = 885, so both must
    // be numbered in the same order.
    if (button.kind == 0 || button.kind == 1 || button.kind == 3)
        CurrentToolCursor = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kNotesCursorBase + button.imageIndex));
}

void ToggleNotesButton(int button)
{
    if (button < 0 || button >= kNotesButtonCount)
        return;
    NotesButtons[button].pressed ^= 1;
    InvalidateNotes();
}

// The common path for clicks and keys. An index outside the table is ignored.
void NotesSelectButton(int button)
{
    if (button < 0 || button >= kNotesButtonCount)
        return;
    if (IsModifier(button))
        ToggleModifier(button);
    else
        ChooseButton(button);
    // Only a note or rest tool takes its code from Choice; a tool of another kind keeps its own
    // when a modifier is toggled.
    if (CurrentToolKind == 0 || CurrentToolKind == 1)
        CurrentToolCode = NotesButtons[Choice].code;
    UpdateToolCursor(3);
    HWND keyboard = WindowTable[kKeyboardWindow].window;
    // Hands the focus back to the keyboard window so that typed entry can go on. After an
    // accidental the focus stays where it is, but the dot and tuplet buttons return it whatever
    // the tool.
    if (QwertyNoteEntry && keyboard && IsWindow(keyboard) &&
        (CurrentToolKind <= 1 || button == kTupletButton || button == kDotButton))
        SetFocus(keyboard);
}
