// The on-screen keyboard: an 88-key piano in a floating tool window that
// shows the keys sounding (played on the watched staves' MIDI input, picked
// at the caret, or played on it) and plays notes into the score, with the
// mouse or, in QWERTY note entry mode, with the computer keyboard. A note
// played here goes to the MIDI output and into the MIDI timing library's
// record ring, so it reaches the score like a note of a MIDI keyboard.

#include "frame/Frame.h"

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

// One entry per piano key, lowest key first. FillKeys sets position and key colour; count and
// colour change as notes start and stop. A count above 0 means that the key sounds and its mark is
// shown, so Paint can rebuild the marks from this table alone.
KeyboardKey KeyboardKeys[kKeyboardKeyCount];
uint8_t QwertyNoteEntry = 0;
// Index 0 to 7 into kMarkerShift and kOctaveFirstKey. SetOctave refuses values outside that range,
// so the tables can be indexed without a further test.
int16_t KeyboardOctave = 4;

namespace {

constexpr int kCheckBoxId = 1;
constexpr int kWatchButtonId = 2;
constexpr UINT kMarkerWidth = 108;
constexpr int kMarkerTop = 45;
constexpr int kMarkerBottom = 74;
constexpr int kOctaves = 8;
// The x offsets of the twelve marks of an octave that starts on A: white keys stand 10 pixels
// apart (4, 14, 24 and so on) and black keys between them (9, 29, 39, 59, 69).
constexpr int kMarkOffsets[12] = {4, 9, 14, 24, 29, 34, 39, 44, 54, 59, 64, 69};
// The step of 70 equals the octave width in FillKeys. Markers are 108 wide, so neighbours overlap
// by 38 pixels and a point can lie in two of them.
constexpr int kMarkerShift[kOctaves] = {-45, 25, 95, 165, 235, 305, 375, 445};
// The key that semitone 0 plays in each octave. The lowest octave begins below the keyboard at -9,
// so there semitone 9 is the first that sounds. Sums must pass IsKeyIndex before they index
// KeyboardKeys.
constexpr int kOctaveFirstKey[kOctaves] = {-9, 3, 15, 27, 39, 51, 63, 75};
constexpr uint8_t kPlayVelocity = 80;
constexpr uint8_t kReleaseVelocity = 64;
constexpr uint32_t kKeyboardHelpTopic = 262;
constexpr UINT kRefreshControlsMessage = WM_USER + 23;

// The key held down by the mouse, -1 for none. MouseMove and the button-up handler use it as an
// index, so they run only while it is 0 or more.
int16_t MouseKey = -1;
// The scan code of the Shift key being held, 0 for none. While it is set, released keys go on
// sounding; keeping the code tells the two Shift keys apart.
uint16_t SustainLatch = 0;
// Set while a key goes on to the score window, which may hand keys back.
bool ForwardingKey = false;

// Returns null when the window is closed or its handle has gone stale, which turns the drawing
// helpers into no-ops.
HWND KeyboardWindow()
{
    const WindowEntry& entry = WindowTable[kKeyboardWindow];
    return entry.window && IsWindow(entry.window) ? entry.window : nullptr;
}

// The handlers test this first because the code behind them reads the current document, staves and
// view through these pointers.
bool ScoreIsOpen()
{
    return OpenDocumentCount > 0 && CurrentDocument && CurrentStaves && CurrentView;
}

// Prefers the active score window and falls back to the window table entry of the current
// document; null means that there is nowhere to send keys.
HWND ScoreWindow()
{
    if (ActiveScoreWindow && IsWindow(ActiveScoreWindow))
        return ActiveScoreWindow;
    if (CurrentDocumentIndex < kMaxDocuments && WindowTable[CurrentDocumentIndex].window)
        return WindowTable[CurrentDocumentIndex].window;
    return nullptr;
}

// Drawing, hit testing and erasing share this rectangle, so they must agree on it. Key 3 has x 24
// and y 23, giving 24, 23, 31, 36. The key must be a valid index.
RECT MarkRect(int key)
{
    const KeyboardKey& k = KeyboardKeys[key];
    return RECT{k.x, k.y, k.x + 7, k.y + 13};
}

RECT MarkerRect(int octave)
{
    // The cast keeps the sum signed: kMarkerWidth is unsigned and the first shift is negative.
    // Octave 0 runs from -45 to 63, partly outside the window.
    return RECT{kMarkerShift[octave], kMarkerTop, kMarkerShift[octave] + static_cast<LONG>(kMarkerWidth),
                kMarkerBottom};
}

// A colour index outside the 16 custom colours counts as colour 0.
COLORREF MarkColour(int key)
{
    const KeyboardKey& k = KeyboardKeys[key];
    const int index = k.colour < 16 ? k.colour : 0;
    // Two combinations bypass the colour table: colour 1 on a white key is black and colour 0 on a
    // black key is white. The others read the table, or give black when there is none.
    if (index == 1 && k.white)
        return RGB(0, 0, 0);
    if (index == 0 && !k.white)
        return RGB(255, 255, 255);
    return CurrentColors ? CurrentColors->custom[index] : RGB(0, 0, 0);
}

void DrawMark(HDC dc, int key)
{
    const COLORREF colour = MarkColour(key);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const RECT r = MarkRect(key);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    // GDI objects must be out of the device context before they are deleted, so the old pen and
    // brush go back first.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws at once instead of invalidating, so the mark appears with the sound. A later WM_PAINT
// draws it again because the key's count is above 0.
void DrawMarkNow(int key)
{
    HWND window = KeyboardWindow();
    if (!window)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    DrawMark(dc, key);
    ReleaseDC(window, dc);
}

// Copies a part of the keyboard picture back onto the window.
void RepaintFromPicture(const RECT& r)
{
    HWND window = KeyboardWindow();
    if (!window)
        return;
    HBITMAP picture = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_KEYBOARD_PICTURE));
    HDC dc = GetDC(window);
    HDC source = picture && dc ? CreateCompatibleDC(dc) : nullptr;
    if (source) {
        HGDIOBJ old = SelectObject(source, picture);
        // The picture lies at the window's origin, so the same coordinates serve for source and
        // target.
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, r.left, r.top, SRCCOPY);
        // The picture must leave the memory context before DeleteObject can free it below.
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (dc)
        ReleaseDC(window, dc);
    if (picture)
        DeleteObject(picture);
}

void RepaintMarker(int octave, BOOL erase)
{
    if (HWND window = KeyboardWindow()) {
        const RECT r = MarkerRect(octave);
        InvalidateRect(window, &r, erase);
    }
}

// The key of a QWERTY note key at the current octave; -1 for any other key.
int QwertySemitone(WPARAM key)
{
    // The result is a semitone offset from the octave's first key, and callers add
    // kOctaveFirstKey. The letter row from A plays the white keys and the row above it the black
    // ones, so R and I, which have no black key at their place, give -1.
    switch (key) {
    case 'A': return 0;
    case 'W': return 1;
    case 'S': return 2;
    case 'E': return 3;
    case 'D': return 4;
    case 'F': return 5;
    case 'T': return 6;
    case 'G': return 7;
    case 'Y': return 8;
    case 'H': return 9;
    case 'U': return 10;
    case 'J': return 11;
    case 'K': return 12;
    case 'O': return 13;
    case 'L': return 14;
    case 'P': return 15;
    case VK_OEM_1: return 16;
    case VK_OEM_7: return 17;
    default: return -1;
    }
}

bool IsKeyIndex(int key)
{
    return key >= 0 && key < kKeyboardKeyCount;
}

// The colour a key played here takes: the current voice's colour choice.
uint16_t PlayedColour()
{
    if (!ColorDisplayFlag || !CurrentColors || !CurrentView)
        return 0;
    // Voices beyond the eighth count as voice 0; the voice colours start at entry 6 of the
    // choices.
    const int voice = CurrentView->currentVoice < 8 ? CurrentView->currentVoice : 0;
    return CurrentColors->choice[6 + voice];
}

// Plays a key on, colours it and counts the press; the mark appears on the
// first press.
void PressKey(int key)
{
    // Each press adds one to the count, up to 255, and PlayKeyboardNote later sends that many
    // note-offs. The mouse and the computer keyboard may therefore hold the same key together.
    PlayKeyboardNote(key, 1);
    KeyboardKey& k = KeyboardKeys[key];
    k.colour = PlayedColour();
    if (k.count < 255)
        ++k.count;
    if (k.count == 1)
        DrawMarkNow(key);
}

// The note-offs must go out first: PlayKeyboardNote reads the count to know how many to send, and
// ReleaseKeyMark sets it to 0.
void LetGo(int key)
{
    PlayKeyboardNote(key, 0);
    ReleaseKeyMark(key);
}

// Key 40, for example, is semitone 4 of octave 3: a black key at x 29 + 210 = 239 and y 8. Counts
// and colours are left alone.
void FillKeys()
{
    for (int key = 0; key < kKeyboardKeyCount; ++key) {
        const int semitone = key % 12;
        const int octave = key / 12;
        const bool black = semitone == 1 || semitone == 4 || semitone == 6 || semitone == 9 || semitone == 11;
        KeyboardKey& k = KeyboardKeys[key];
        k.white = black ? 0 : 1;
        k.x = static_cast<int16_t>(kMarkOffsets[semitone] + 70 * octave);
        k.y = static_cast<int16_t>(black ? 8 : 23);
    }
}

void CreateControls(HWND window)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    // The text is measured in the font the controls will use, so that their widths fit the loaded
    // strings.
    HGDIOBJ oldFont = dc ? SelectObject(dc, font) : nullptr;
    const struct {
        int id;
        UINT text;
        DWORD style;
    } controls[] = {{kCheckBoxId, IDS_KEYBOARD_QWERTY, BS_AUTOCHECKBOX},
                    {kWatchButtonId, IDS_KEYBOARD_WATCH, BS_PUSHBUTTON}};
    for (const auto& c : controls) {
        wchar_t text[64] = L"";
        LoadStringW(instance, c.text, text, 64);
        SIZE extent = {0, 0};
        if (dc)
            GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
        const int width = extent.cx + 24;
        // The check box sits 6 pixels from the left edge. The button is right-aligned: a text 60
        // wide makes it 84 wide, starting 90 from the right edge, which leaves 6 pixels free.
        const int x = c.id == kCheckBoxId ? client.left + 6 : client.right - extent.cx - 30;
        HWND control = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | c.style, x, client.bottom - 30,
                                       width, 24, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                       instance, nullptr);
        if (control)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (dc) {
        SelectObject(dc, oldFont);
        ReleaseDC(window, dc);
    }
}

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    DrawBitmapResource(dc, IDB_KEYBOARD_PICTURE, 0, 0, SRCCOPY);
    const RECT marker = MarkerRect(KeyboardOctave);
    // The mask is ANDed first to cut out the marker's shape, then the marker image is ORed into
    // the hole; both steps need the picture beneath them.
    DrawBitmapResource(dc, IDB_KEYBOARD_MARKER_MASK, marker.left, marker.top, SRCAND);
    const bool active = QwertyNoteEntry && ScoreIsOpen();
    DrawBitmapResource(dc, active ? IDB_KEYBOARD_MARKER_ON : IDB_KEYBOARD_MARKER_OFF, marker.left, marker.top,
                       SRCPAINT);
    // Keeps the check box in step with the marker, which shows as on only in QWERTY mode with a
    // score open.
    CheckDlgButton(window, kCheckBoxId, active ? BST_CHECKED : BST_UNCHECKED);
    // The marks come last because the keyboard picture would cover them.
    for (int key = 0; key < kKeyboardKeyCount; ++key)
        if (KeyboardKeys[key].count > 0)
            DrawMark(dc, key);
    EndPaint(window, &paint);
}

// The highest octave whose marker holds the point; -1 when none does.
int OctaveAt(POINT point, bool highestFirst)
{
    // The direction decides between overlapping markers. At x 100 both octave 1 (25 to 133) and
    // octave 2 (95 to 203) match: highest first gives 2, lowest first gives 1.
    for (int i = 0; i < kOctaves; ++i) {
        const int octave = highestFirst ? kOctaves - 1 - i : i;
        const RECT r = MarkerRect(octave);
        if (PtInRect(&r, point))
            return octave;
    }
    return -1;
}

void SetOctave(int octave)
{
    if (octave == KeyboardOctave || octave < 0 || octave >= kOctaves)
        return;
    // The old marker's place must be invalidated before KeyboardOctave changes, since the
    // rectangle is derived from the octave.
    RepaintMarker(KeyboardOctave, TRUE);
    KeyboardOctave = static_cast<int16_t>(octave);
    RepaintMarker(KeyboardOctave, FALSE);
}

void ButtonDown(HWND window, POINT point)
{
    MouseKey = -1;
    // The marks end at y 36 and the octave markers start at 45, so one click never both plays a
    // key and moves the octave.
    for (int key = 0; key < kKeyboardKeyCount; ++key) {
        const RECT r = MarkRect(key);
        if (PtInRect(&r, point)) {
            PressKey(key);
            MouseKey = static_cast<int16_t>(key);
        }
    }
    if (!QwertyNoteEntry)
        return;
    // The current marker is tested before the others: in the overlap with a neighbour, a click
    // starts a drag instead of jumping to the neighbour.
    const RECT current = MarkerRect(KeyboardOctave);
    if (PtInRect(&current, point)) {
        DragOctaveMarker(window, point);
        return;
    }
    const int octave = OctaveAt(point, true);
    if (octave >= 0)
        SetOctave(octave);
}

// Lets the pressed mouse slide from key to key. Needs MouseKey at 0 or more, which the window
// procedure checks.
void MouseMove(POINT point)
{
    const RECT held = MarkRect(MouseKey);
    if (PtInRect(&held, point))
        return;
    if (!SustainLatch)
        LetGo(MouseKey);
    // If the pointer is now on no mark this stays -1, and further moves are ignored until the next
    // click on a key.
    MouseKey = -1;
    for (int key = 0; key < kKeyboardKeyCount; ++key) {
        const RECT r = MarkRect(key);
        if (PtInRect(&r, point)) {
            PressKey(key);
            MouseKey = static_cast<int16_t>(key);
            break;
        }
    }
}

void SendToScore(UINT message, WPARAM key, LPARAM lParam)
{
    HWND score = ScoreWindow();
    if (!score || ForwardingKey)
        return;
    // SendMessageW returns only after the score window has handled the key. If that window passes
    // the key back here meanwhile, the flag stops it from being sent round again.
    ForwardingKey = true;
    SendMessageW(score, message, key, lParam);
    ForwardingKey = false;
}

void SetMode(HWND window, bool on)
{
    if (on == (QwertyNoteEntry != 0))
        return;
    QwertyNoteEntry = on ? 1 : 0;
    CheckDlgButton(window, kCheckBoxId, on ? BST_CHECKED : BST_UNCHECKED);
    RepaintMarker(KeyboardOctave, TRUE);
}

// Keys that are neither notes nor QWERTY commands: Shift holds released
// keys, Q switches the mode, the rest goes to the score window.
void CommonKey(HWND window, WPARAM key, LPARAM lParam)
{
    // Bits 16 to 23 of lParam hold the scan code, which KeyUp compares so that only the same Shift
    // key ends the hold.
    if (key == VK_SHIFT)
        SustainLatch = static_cast<uint16_t>((lParam >> 16) & 0xFF);
    else if (key == 'Q')
        SetMode(window, !QwertyNoteEntry);
    else
        SendToScore(WM_KEYDOWN, key, lParam);
}

void QwertyKeyDown(HWND window, WPARAM key, LPARAM lParam)
{
    if (CurrentPlaybackMode() != 0 && CurrentView && CurrentView->tool == 3)
        UpdateToolCursor(1);
    const int semitone = QwertySemitone(key);
    if (semitone >= 0) {
        // In octave 4, G gives 39 + 7 = 46. In octave 7, O gives 75 + 13 = 88, one past the last
        // key, and plays nothing. A note key goes no further either way.
        const int k = kOctaveFirstKey[KeyboardOctave] + semitone;
        if (IsKeyIndex(k))
            PressKey(k);
        return;
    }
    uint32_t code = static_cast<uint32_t>(key);
    // Shift gives these two keys codes of their own in the palette group below. The first equals
    // VK_OEM_1, but that key itself is a note key and has already returned above.
    if (GetKeyState(VK_SHIFT) < 0) {
        if (code == VK_OEM_PERIOD)
            code = 0xBA;
        else if (code == VK_OEM_2)
            code = 0x4054;
    }
    // The number pad counts as the digit row: VK_NUMPAD3 becomes '3'.
    if (code >= VK_NUMPAD1 && code <= VK_NUMPAD8)
        code = '1' + (code - VK_NUMPAD1);
    // The palette changes only while nothing plays or records; the key is consumed in both cases.
    const bool quiet = CurrentPlaybackMode() == 0;
    switch (code) {
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case 0xBA: case 0x4054:
        if (quiet)
            RefreshNotesPalette(static_cast<uint16_t>(code));
        return;
    case VK_OEM_COMMA:
        if (quiet)
            RefreshNotesPalette('R');
        return;
    case VK_OEM_PERIOD:
        if (quiet)
            RefreshNotesPalette('D');
        return;
    case VK_OEM_2:
        if (quiet)
            RefreshNotesPalette('T');
        return;
    case VK_ADD:
    case VK_OEM_PLUS:
        // At either end the unchanged octave is passed, which SetOctave ignores.
        SetOctave(KeyboardOctave < kOctaves - 1 ? KeyboardOctave + 1 : KeyboardOctave);
        return;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        SetOctave(KeyboardOctave > 0 ? KeyboardOctave - 1 : 0);
        return;
    case 'Z':
        // With Ctrl, Z reaches the score window as Backspace; without it the key is dropped.
        if (CtrlWord)
            SendToScore(WM_KEYDOWN, VK_BACK, 0);
        return;
    case VK_BACK:
    case VK_RETURN:
    case VK_SPACE:
        SendToScore(WM_KEYDOWN, key, lParam);
        return;
    // These keys are swallowed in QWERTY mode, so they do not reach the score window.
    case '0': case '9': case 'B': case 'C': case 'I': case 'N': case 'R': case 'V': case 'X':
    case VK_NUMPAD0: case VK_NUMPAD9:
        return;
    default:
        CommonKey(window, key, lParam);
        return;
    }
}

void KeyUp(WPARAM key, LPARAM lParam)
{
    const int semitone = QwertySemitone(key);
    if (semitone >= 0 && !SustainLatch) {
        int k = kOctaveFirstKey[KeyboardOctave] + semitone;
        // A key pressed with A in octave 4 is key 39. If the octave is 5 at release, key 51 is
        // silent, so the octaves are searched from the lowest for a sounding key with the same
        // semitone.
        if (!IsKeyIndex(k) || KeyboardKeys[k].count == 0) {
            // The octave may have moved while the key was down.
            k = -1;
            for (int octave = 0; octave < kOctaves && k < 0; ++octave) {
                const int other = kOctaveFirstKey[octave] + semitone;
                if (IsKeyIndex(other) && KeyboardKeys[other].count > 0)
                    k = other;
            }
        }
        if (k >= 0)
            LetGo(k);
        return;
    }
    // Only the Shift key that began the hold ends it, and then every sounding key is released,
    // including those still held down.
    if (key == VK_SHIFT && SustainLatch && ((lParam >> 16) & 0xFF) == SustainLatch) {
        SustainLatch = 0;
        ReleaseAllKeys();
    }
}

void RefreshControls(HWND window)
{
    HWND box = GetDlgItem(window, kCheckBoxId);
    HWND watch = GetDlgItem(window, kWatchButtonId);
    const bool open = ScoreIsOpen();
    EnableWindow(box, open ? TRUE : FALSE);
    EnableWindow(watch, open ? TRUE : FALSE);
    CheckDlgButton(window, kCheckBoxId, open && QwertyNoteEntry ? BST_CHECKED : BST_UNCHECKED);
    RepaintMarker(KeyboardOctave, TRUE);
    // Without a score the window is painted at once, so the switched-off marker shows without
    // delay.
    if (!open)
        UpdateWindow(window);
}

void RunWatchStaves(HWND window)
{
    if (!ScoreIsOpen())
        return;
    RunDialogWithHelp(kWatchStavesDialog, WatchStavesDialogProc, kKeyboardHelpTopic, window);
    // After the dialog the shown marks are removed without sending note-offs, and the focus
    // returns so that typed keys arrive here again.
    SendMessageW(window, kReleaseCaretKeysMessage, 0, 0);
    SetFocus(window);
}

} // namespace

void PlayKeyboardNote(int key, int on)
{
    if (!IsKeyIndex(key) || !CurrentStaves || !CurrentView)
        return;
    // An out-of-range staff or voice falls back to the first one, which keeps both lookups inside
    // their arrays.
    const int staff = CurrentView->caretStaff < kMaxStaves ? CurrentView->caretStaff : 0;
    const int voice = CurrentView->currentVoice < 8 ? CurrentView->currentVoice : 0;
    const StaffRecord& record = CurrentStaves[staff];
    // Only the low four bits of a channel byte name a channel.
    const uint8_t channel = record.channel[voice] & 0x0F;
    const int32_t output = record.port ? kPortOutputB : kPortOutputA;
    const uint8_t note = static_cast<uint8_t>(key + kKeyboardLowestNote);
    if (on) {
        // The status byte joins the command with the channel: on channel value 2 a note-on is 0x92
        // and a note-off 0x82. Each library function is called only if its pointer is set.
        const uint8_t status = static_cast<uint8_t>(0x90 | channel);
        if (MidiFunctions.PLForceMIDIInput)
            MidiFunctions.PLForceMIDIInput(status, note, kPlayVelocity);
        if (MidiFunctions.PLSendMIDIMessage)
            MidiFunctions.PLSendMIDIMessage(output, status, note, kPlayVelocity);
        return;
    }
    const uint8_t status = static_cast<uint8_t>(0x80 | channel);
    // Sends one note-off per counted press, so a key pressed twice is released twice and a key
    // with count 0 sends nothing. The count must still be intact here.
    for (int press = 0; press < KeyboardKeys[key].count; ++press) {
        if (MidiFunctions.PLForceMIDIInput)
            MidiFunctions.PLForceMIDIInput(status, note, kReleaseVelocity);
        if (MidiFunctions.PLSendMIDIMessage)
            MidiFunctions.PLSendMIDIMessage(output, status, note, kReleaseVelocity);
    }
}

// Clears the count and the mark without sending any MIDI; callers that want the sound to end call
// PlayKeyboardNote first.
void ReleaseKeyMark(int key)
{
    if (!IsKeyIndex(key))
        return;
    KeyboardKeys[key].count = 0;
    RepaintFromPicture(MarkRect(key));
}

void ReleaseAllKeys()
{
    for (int key = 0; key < kKeyboardKeyCount; ++key) {
        if (KeyboardKeys[key].count == 0)
            continue;
        PlayKeyboardNote(key, 0);
        ReleaseKeyMark(key);
    }
}

// Shows a note that sounds elsewhere, so no MIDI is sent. It shares the count with played keys.
// Notes outside the keyboard or arriving while the window is closed are not counted.
void KeyboardNoteOn(uint8_t note, uint8_t colour)
{
    if (!KeyboardWindow() || note < kKeyboardLowestNote || note > kKeyboardHighestNote)
        return;
    const int key = note - kKeyboardLowestNote;
    KeyboardKey& k = KeyboardKeys[key];
    k.colour = ColorDisplayFlag ? colour : 0;
    if (k.count < 255)
        ++k.count;
    if (k.count == 1)
        DrawMarkNow(key);
}

// Takes back a single press, unlike LetGo, so the mark stays until the last one ends. An unmatched
// note-off is ignored and cannot bring the count below 0.
void KeyboardNoteOff(uint8_t note)
{
    if (!KeyboardWindow() || note < kKeyboardLowestNote || note > kKeyboardHighestNote)
        return;
    const int key = note - kKeyboardLowestNote;
    KeyboardKey& k = KeyboardKeys[key];
    if (k.count == 0)
        return;
    --k.count;
    if (k.count == 0)
        ReleaseKeyMark(key);
}

void DragOctaveMarker(HWND window, POINT start)
{
    SetCapture(window);
    for (;;) {
        // The main message loop does not run during the drag, so library notifications are passed
        // on from here.
        ForwardLibraryNotification();
        MSG message;
        if (PeekMessageW(&message, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE))
            break;
        // Ends the drag when another window takes the capture, since the button-up message may
        // then never arrive here.
        if (GetCapture() != window)
            break;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        if (cursor.x != start.x) {
            // The fixed y inside the marker strip lets the mouse stray up or down during the drag;
            // only its x chooses the octave.
            const int octave = OctaveAt(POINT{cursor.x, kMarkerTop + 1}, false);
            if (octave >= 0 && octave != KeyboardOctave) {
                SetOctave(octave);
                // This loop fetches only button-up messages, so the moved marker has to be painted
                // explicitly.
                UpdateWindow(window);
            }
        }
        Sleep(1);
    }
    ReleaseCapture();
}

LRESULT CALLBACK KeyboardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        SetWindowLongW(window, 0, kKeyboardWindow);
        if (ActiveScoreWindow && MidiFunctions.PLSetMessageWindow)
            MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
        CreateControls(window);
        FillKeys();
        return 0;
    }
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        ForgetToolWindow(kKeyboardWindow, window);
        MouseKey = -1;
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            HelpContext = kKeyboardHelpTopic;
        break;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        DestroyToolWindow(window);
        if (HelpContext == kKeyboardHelpTopic)
            HelpContext = 0;
        return message == WM_QUERYENDSESSION ? 1 : 0;
    // Once the focus is gone the key-up messages go to another window, so the keys are released
    // now rather than left sounding.
    case WM_KILLFOCUS:
        ReleaseAllKeys();
        break;
    case WM_SYSCHAR:
        // Alt+Space and Alt+S stay with this window; other Alt characters are also sent to the
        // frame, with the focus moved to the score.
        if (wParam != ' ' && wParam != 's') {
            HWND score = ScoreWindow();
            if (score && GetFocus() != score)
                SetFocus(score);
            if (HWND frame = WindowTable[kFrameWindow].window)
                SendMessageW(frame, message, wParam, lParam);
        }
        break;
    case WM_LBUTTONDOWN:
        if (ScoreIsOpen())
            ButtonDown(window, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_MOUSEMOVE:
        if (MouseKey >= 0 && ScoreIsOpen())
            MouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP:
        if (MouseKey >= 0 && ScoreIsOpen()) {
            if (!SustainLatch)
                LetGo(MouseKey);
            MouseKey = -1;
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down. Skipping auto-repeat keeps one physical
        // press at one count.
        if (!ScoreIsOpen() || (lParam & (1 << 30)))
            return 0;
        if (QwertyNoteEntry)
            QwertyKeyDown(window, wParam, lParam);
        else
            CommonKey(window, wParam, lParam);
        return 0;
    case WM_KEYUP:
        if (!ScoreIsOpen())
            return 0;
        // Runs in both modes, so a note key still held when QWERTY entry is switched off is
        // released as well.
        if (QwertySemitone(wParam) >= 0 || wParam == VK_SHIFT) {
            KeyUp(wParam, lParam);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCheckBoxId) {
            // The automatic check box has already toggled when this arrives. Its new state is the
            // request, and it is unchecked again if there is no score to play into.
            if (IsDlgButtonChecked(window, kCheckBoxId) != BST_CHECKED) {
                SetMode(window, false);
            } else if (ScoreIsOpen() && ActiveScoreWindow) {
                SetMode(window, true);
            } else {
                CheckDlgButton(window, kCheckBoxId, BST_UNCHECKED);
            }
            SetFocus(window);
            return 0;
        }
        if (LOWORD(wParam) == kWatchButtonId) {
            RunWatchStaves(window);
            return 0;
        }
        break;
    case kReleaseCaretKeysMessage:
        for (int key = 0; key < kKeyboardKeyCount; ++key)
            if (KeyboardKeys[key].count > 0)
                ReleaseKeyMark(key);
        return 0;
    case kRefreshControlsMessage:
        RefreshControls(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
