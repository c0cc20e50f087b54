// The PitchTip over a real score window's display pane: the pitch names it
// builds (own accidental, an earlier one in the measure, the key at the
// caret), instrument names on a percussion staff, and the window itself:
// where it opens, what it paints, and that either button closes it.

#include "FrameFixture.h"
#include "../model/RecordBuilder.h"
#include "../render/DibCanvas.h"

#include <memory>
#include <string>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "render/Render.h"

namespace {

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class PitchTipTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        ASSERT_EQ(CreateInitialLayout(2, 2, 1, 0), 1);
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // Starts as a copy of wc because GetClassInfoExW needs cbSize to be set.
        WNDCLASSEXW existing = wc;
        // The tip's class as start-up registers it.
        if (!GetClassInfoExW(wc.hInstance, L"PitchTip", &existing)) {
            wc.style = CS_SAVEBITS;
            wc.lpfnWndProc = PitchTipWndProc;
            wc.lpszClassName = L"PitchTip";
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        if (!GetClassInfoExW(wc.hInstance, L"StvTestPane", &existing)) {
            // The same structure was used for the tip's class just above, so the style is set back
            // before the pane's class is registered.
            wc.style = 0;
            wc.lpfnWndProc = PaneProc;
            wc.lpszClassName = L"StvTestPane";
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        SavedWindowRecords[kSavedScoreRecord].open = 0;
        ASSERT_EQ(ShowToolWindow(CurrentDocumentIndex, 0, SW_SHOWNORMAL), 1);
        score_ = WindowTable[CurrentDocumentIndex].window;
        RECT area;
        GetClientRect(score_, &area);
        // Stands in the score window under the id kDisplayPaneId, 24 pixels down and filling the
        // rest of the client area.
        pane_ = CreateWindowExW(0, L"StvTestPane", L"", WS_CHILD | WS_VISIBLE, 0, 24, area.right, area.bottom - 24,
                                score_, reinterpret_cast<HMENU>(kDisplayPaneId), GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(pane_, nullptr);
        // The tip's record is global. Clearing it gives each test a null note and a text length of
        // 0 to start from.
        PitchTipState = PitchTipRecord{};
        // The caret decides which measure is searched for earlier accidentals and whose key and
        // drum map are used, so each test starts with it on the first staff of measure 0.
        CurrentView->caretMeasure = 0;
        CurrentView->caretPosition = 0;
        CurrentView->caretStaff = 0;
        CurrentView->caretRow = 0;
    }

    void TearDown() override
    {
        // A test that stops while a tip is open leaves the mouse captured, which would disturb the
        // next one.
        if (GetCapture())
            ReleaseCapture();
        PitchTipState = PitchTipRecord{};
        // The zoom is global too, and one test sets it to 200.
        SetZoomScale(kZoom100);
        FrameFixture::TearDown();
    }

    static void SetKey(int staff, uint8_t key) { SetFirstSystemKey(staff, key); }

    static uint8_t* AddNote(int pitch, uint8_t accidental, int x, int position = 0, int staff = 0)
    {
        return AddSpelledNote(pitch, accidental, x, position, staff, 0);
    }

    // Finds a note in measure 0 by its x alone, so the notes of one test must each have an x of
    // their own.
    static const uint8_t* NoteAt(int x)
    {
        return FindLive(DocumentMeasure(0), [&](const uint8_t* r) { return EventKind(r) == KindNote && EventX(r) == x; });
    }

    // The tip's text for a note, built afresh.
    static std::wstring NameOf(const uint8_t* note)
    {
        // A length other than 0 makes FormatPitchName return the text it already has. Setting it
        // to 0 forces a new one for this note.
        PitchTipState.note = note;
        PitchTipState.length = 0;
        const wchar_t* text = FormatPitchName();
        return text ? std::wstring(text) : std::wstring(L"(null)");
    }

    static HWND FindTip(HWND pane) { return FindWindowExW(pane, nullptr, L"PitchTip", nullptr); }

    HWND score_ = nullptr;
    HWND pane_ = nullptr;
};

// Narrow strings are readable in a failed check's output. Taking each character over singly is
// enough because the pitch names are plain ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST_F(PitchTipTest, PitchesAreNamedByTheirAccidentalOrTheKeyAtTheCaret)
{
    // Pitch 60 is C3, so the octave is pitch / 12 - 2: 127 gives G8 and 0 gives C-2. A shown
    // accidental is taken off first to find the letter: 62 with a double sharp is 60, a C, and 60
    // with a double flat is 62, a D. If no natural note lies there, as with 63 shown natural, the
    // key names the pitch.
    struct Row {
        const char* what;
        uint8_t key;
        int pitch;
        uint8_t shown;
        const char* name;
    } rows[] = {
        {"middle C in key 0", 0, 60, kAccNone, "C3 natural"},
        {"61 in a key with flats", 3, 61, kAccNone, "D3 flat"},
        {"61 in the key of seven flats", 7, 61, kAccNone, "D3 flat"},
        {"61 in a key with sharps", 9, 61, kAccNone, "C3 sharp"},
        {"61 in key 0", 0, 61, kAccNone, "D3 flat"},
        {"61 shown sharp in a flat key", 3, 61, kAccSharp, "C3 sharp"},
        {"62 shown double sharp", 0, 62, kAccDoubleSharp, "C3 double sharp"},
        {"60 shown double flat", 0, 60, kAccDoubleFlat, "D3 double flat"},
        {"64 shown natural", 0, 64, kAccNatural, "E3 natural"},
        {"a B the key spells C flat", 4, 59, kAccNone, "C3 flat"},
        {"an F the key spells E sharp", 11, 65, kAccNone, "E3 sharp"},
        {"a G the key spells F double sharp", 12, 67, kAccNone, "F3 double sharp"},
        {"an A the key spells B double flat", 6, 69, kAccNone, "B3 double flat"},
        {"a natural shown on a black key: the key names it", 0, 63, kAccNatural, "E3 flat"},
        {"the highest pitch", 0, 127, kAccNone, "G8 natural"},
        {"the lowest pitch", 0, 0, kAccNone, "C-2 natural"},
        // Moved below 0 by the accidental: the octave below, B of octave -3.
        {"MIDI 0 shown sharp", 0, 0, kAccSharp, "B-3 sharp"},
        {"MIDI 1 shown double sharp", 0, 1, kAccDoubleSharp, "B-3 double sharp"},
        {"MIDI 0 shown double sharp names no letter: the key names it", 0, 0, kAccDoubleSharp, "C-2 natural"},
    };
    int x = 10, position = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetKey(0, row.key);
        // Accidentals carry over to later notes at the same position. Separate positions keep the
        // accidental of one row from spelling the note of the next.
        AddNote(row.pitch, row.shown, x, position++);   // a position of its own
        EXPECT_EQ(Narrow(NameOf(NoteAt(x))), row.name);
        x += 10;
    }
}

TEST_F(PitchTipTest, AnEarlierAccidentalAtTheSamePositionSpellsTheNote)
{
    SetKey(0, 0);
    AddNote(66, kAccSharp, 10, 9);            // F sharp
    AddNote(66, kAccNone, 20, 9);             // the same line, no accidental of its own
    AddNote(70, kAccNone, 30, 11);            // another position: the key spells it
    // Its flat reaches the note at x 50 although the staves differ: 68 is then named A3 flat.
    AddNote(66, kAccFlat, 40, 4, 1);          // another staff, position 4, later
    AddNote(68, kAccNone, 50, 4);             // after it: any staff counts
    AddNote(71, kAccNone, 60, 12);
    // Lies behind the note at x 60, which therefore stays B3 natural.
    AddNote(71, kAccDoubleFlat, 70, 12);      // after the note: does not count

    EXPECT_EQ(Narrow(NameOf(NoteAt(20))), "F3 sharp");
    // NameOf has left its note in PitchTipState, and the search starts from that note. Each pair
    // of checks therefore depends on this order.
    EXPECT_EQ(FindEarlierAccidental(), kAccSharp);
    EXPECT_EQ(Narrow(NameOf(NoteAt(30))), "B3 flat");
    EXPECT_EQ(FindEarlierAccidental(), kAccNone);
    EXPECT_EQ(Narrow(NameOf(NoteAt(50))), "A3 flat");
    EXPECT_EQ(FindEarlierAccidental(), kAccFlat);
    EXPECT_EQ(Narrow(NameOf(NoteAt(60))), "B3 natural");
    EXPECT_EQ(FindEarlierAccidental(), kAccNone);
    // The first note of the measure, and a caret measure without events.
    EXPECT_EQ(Narrow(NameOf(NoteAt(10))), "F3 sharp");
    // This note is spelled by its own sharp; the search looks only at what comes before it and
    // finds nothing.
    EXPECT_EQ(FindEarlierAccidental(), kAccNone);
    // The search runs in the caret's measure, not the note's. With the caret in a measure without
    // events, or at the far-off number 900, it has to return kAccNone.
    PitchTipState.note = NoteAt(20);
    CurrentView->caretMeasure = 1;
    EXPECT_EQ(FindEarlierAccidental(), kAccNone);
    CurrentView->caretMeasure = 900;
    EXPECT_EQ(FindEarlierAccidental(), kAccNone);
}

TEST_F(PitchTipTest, TheTextIsBuiltOnceAndNoNoteGivesNone)
{
    // SetUp has cleared the record, so there is no note yet and no text.
    EXPECT_EQ(FormatPitchName(), nullptr);
    AddNote(60, kAccNone, 10);
    PitchTipState.note = NoteAt(10);
    PitchTipState.length = 0;
    const wchar_t* first = FormatPitchName();
    ASSERT_NE(first, nullptr);
    // The text is "C3 natural", ten characters without the terminator.
    EXPECT_EQ(PitchTipState.length, 10);
    // A cached text stays until the next tip clears the length.
    SetKey(0, 3);
    // No pitch is ever named this way, so getting it back proves that the text was not built
    // again, even though the key has changed.
    wcscpy(PitchTipState.text, L"kept");
    PitchTipState.length = 4;
    EXPECT_STREQ(FormatPitchName(), L"kept");
}

TEST_F(PitchTipTest, APercussionStaffShowsTheInstrumentNameCutAt32Characters)
{
    // Drum map 0 on staff 0, whose names are already in the name table.
    HGLOBAL keptTable = DrumMapTable;
    // The map table, its count and the name table are all global. They are saved here and put back
    // by hand at the end of the test.
    const int16_t keptCount = DrumMapCount;
    DrumNameBlock* keptNames = DrumNameTable;
    DrumMapTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DrumMap));
    ASSERT_NE(DrumMapTable, nullptr);
    DrumMapCount = 1;
    auto names = std::make_unique<DrumNameBlock>();
    memset(names.get(), 0, sizeof *names);
    // Marks the names of map 0 as the ones already loaded.
    names->loadedMap = 0;
    const wchar_t full[] = L"Acoustic Snare Drum With Brushes";   // 32 characters, no terminator kept
    static_assert(sizeof full / sizeof full[0] == 33, "a name that fills its 64 bytes");
    // The name fills its place without a terminator and the name of note 39 follows directly. If
    // the text were not cut at 32 characters, it would run on into "Hand Clap".
    memcpy(names->noteNames[38], full, 32 * sizeof(wchar_t));
    memcpy(names->noteNames[39], L"Hand Clap", 10 * sizeof(wchar_t));
    memcpy(names->noteNames[42], L"Closed Hi-Hat", 14 * sizeof(wchar_t));
    DrumNameTable = names.get();
    CurrentStaves[0].drumMap = 0;
    CurrentStaves[0].clef[0] = kPercussionClef;

    AddNote(38, kAccNone, 10, 4);
    // The sharp must not show: on a percussion staff the instrument's name is the whole text.
    AddNote(42, kAccSharp, 20, 10);
    EXPECT_EQ(NameOf(NoteAt(10)), std::wstring(full, 32));
    EXPECT_EQ(PitchTipState.length, 32);
    EXPECT_EQ(NameOf(NoteAt(20)), L"Closed Hi-Hat");

    // Without a valid map the pitch is named.
    CurrentStaves[0].drumMap = 5;
    EXPECT_EQ(Narrow(NameOf(NoteAt(10))), "D1 natural");
    // On another row of the caret the pitch is named as well.
    CurrentStaves[0].drumMap = 0;
    // The note is still on staff 0. The caret's staff decides whether an instrument or a pitch is
    // named.
    CurrentView->caretStaff = 1;
    EXPECT_EQ(Narrow(NameOf(NoteAt(10))), "D1 natural");

    CurrentStaves[0].drumMap = -1;
    // Put back while names still exists, since the block is freed when the test returns.
    DrumNameTable = keptNames;
    GlobalFree(DrumMapTable);
    DrumMapTable = keptTable;
    DrumMapCount = keptCount;
}

TEST_F(PitchTipTest, TheTipOpensCentredOnTheNoteAndEitherButtonClosesIt)
{
    SetKey(0, 0);
    AddNote(61, kAccSharp, 10);
    // The note's point (100, 80) becomes (200, 160) at this zoom. Less the window origin of 36 and
    // 18, the tip's centre should be at (164, 142) in the pane.
    SetZoomScale(200);
    CurrentView->windowOrigin[0] = 36;
    CurrentView->windowOrigin[1] = 18;
    const UINT buttons[] = {WM_LBUTTONUP, WM_RBUTTONUP};
    // The second pass also shows that a tip can be opened again after the first was closed.
    for (UINT button : buttons) {
        SCOPED_TRACE(button == WM_LBUTTONUP ? "left button" : "right button");
        ShowPitchTip(NoteAt(10), 100, 80);
        HWND tip = FindTip(pane_);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(PitchTipState.pane, pane_);
        // With the mouse captured, the tip gets the button's release even when the pointer is
        // outside it.
        EXPECT_EQ(GetCapture(), tip);
        wchar_t title[32];
        GetWindowTextW(tip, title, 32);
        EXPECT_STREQ(title, L"Pitch Tip");
        const LONG_PTR style = GetWindowLongPtrW(tip, GWL_STYLE);
        EXPECT_EQ(style & (WS_CHILD | WS_BORDER | WS_VISIBLE), LONG_PTR(WS_CHILD | WS_BORDER | WS_VISIBLE));
        // Centred on the note's pixel: 200 and 160 at 200 %, less the origin.
        RECT r;
        GetWindowRect(tip, &r);
        // GetWindowRect gives screen coordinates, while the expected centre is in those of the
        // pane.
        MapWindowPoints(nullptr, pane_, reinterpret_cast<POINT*>(&r), 2);
        // One pixel of tolerance, since a tip of odd width or height has its centre between two
        // pixels.
        EXPECT_NEAR((r.left + r.right) / 2.0, 200 - 36, 1.0);
        EXPECT_NEAR((r.top + r.bottom) / 2.0, 160 - 18, 1.0);
        EXPECT_STREQ(PitchTipState.text, L"C3 sharp");

        // What it paints: the tooltip colour and the text's ink.
        UpdateWindow(tip);
        Pump(50);
        RECT client;
        GetClientRect(tip, &client);
        DibCanvas canvas(client.right, client.bottom, GetSysColor(COLOR_INFOBK));
        // Cleared to a different colour first, so the two corners can match the tooltip colour
        // only if the capture really painted them.
        canvas.Clear(RGB(1, 2, 3));
        ASSERT_TRUE(canvas.CaptureWindow(tip));
        EXPECT_EQ(canvas.Pixel(0, 0), GetSysColor(COLOR_INFOBK));
        EXPECT_EQ(canvas.Pixel(client.right - 1, client.bottom - 1), GetSysColor(COLOR_INFOBK));
        // Now cleared to the tip's own background, so what differs from it afterwards is the text.
        canvas.Clear(GetSysColor(COLOR_INFOBK));
        ASSERT_TRUE(canvas.CaptureWindow(tip));
        EXPECT_GT(canvas.CountInk(), 20);
        // One picture of the pane for looking at, taken in the first pass only; no check depends
        // on it.
        if (button == WM_LBUTTONUP) {
            DibCanvas shot(400, 300);
            shot.CaptureWindow(pane_);
            shot.SavePng(L"pitch-tip.png");
        }

        // Posted messages wait in the queue, so the tip is still open until Pump delivers the
        // release.
        PostMessageW(tip, button, 0, MAKELPARAM(3, 3));
        Pump(100);
        EXPECT_FALSE(IsWindow(tip));
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(PitchTipTest, NoPaneNoTip)
{
    AddNote(60, kAccNone, 10);
    // Only the pane is destroyed; the score window stays. ShowPitchTip must then leave the note
    // null, as SetUp set it, and must not capture the mouse.
    DestroyWindow(pane_);
    ShowPitchTip(NoteAt(10), 100, 80);
    EXPECT_EQ(PitchTipState.note, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
