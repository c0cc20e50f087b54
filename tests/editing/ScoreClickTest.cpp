// Presses in the display pane of a score window as a user makes them: real
// clicks and keys (SendInput) on a laid-out score, beside the MIDI timing
// library on the virtual MIDI device. Which handler each tool, modifier and
// place reaches; notes and pitches sounded; the velocity and entry-line
// popups; the drag loops' frame with its feedback, its ending button and
// playback fed while the button is held; chord symbols placed and edited
// with the chord tool through the Choose Chord dialog.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../common/SyntheticInput.h"
#include "../dialogs/DialogDriver.h"
#include "../midi/VirtualDevice.h"
#include "../model/RecordBuilder.h"
#include "../render/DibCanvas.h"
#include "../window/ScoreWindowFixture.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MeasureDialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// Input as the user gives it.

// The library's message window of the tests: it counts the playback data
// requests handed to it and notes who had the mouse captured then.
std::atomic<int> DataRequests{0};
// Written by the window procedure and read by the test, both on the thread that runs the tests, so
// a plain handle is enough. The request count next to it is atomic because the helper thread that
// plays the user reads it while the drag is still running.
HWND CaptureAtRequest = nullptr;

// Runs on the test thread, which created the window, so a posted request is counted once that
// thread dispatches messages. During a held button this means the drag loop itself has to dispatch
// it. GetCapture reports the capture of the calling thread, which is why it is asked here and not
// from the helper thread.
LRESULT CALLBACK LibraryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPulseDataRequestMessage) {
        ++DataRequests;
        CaptureAtRequest = GetCapture();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The popup seam: what the score showed and what the user picks.
struct PopupSeen {
    int items = 0;
    UINT flags = 0;
    // The value GetMenuDefaultItem gives for a menu without a default item, so an unset default
    // and an unseen popup look alike.
    int defaultItem = -1;
    UINT checkedItem = 0;
    bool breakAt17 = false;
    std::wstring firstText;
};
PopupSeen Popup;
// The command id the popup returns, with 0 standing for a dismissed menu. The ids lie one above
// the value they stand for: 91 sets velocity 90, and 3 chooses the line stored as 2.
int PopupChoice = 0;

// Takes the place of the menu call, so no menu opens and no modal loop waits for a user. It copies
// what the menu would have shown into Popup and answers at once with PopupChoice, which a test
// must therefore set before its press.
BOOL PickFromPopup(HMENU menu, UINT flags, int, int, HWND)
{
    Popup = PopupSeen{};
    Popup.items = GetMenuItemCount(menu);
    Popup.flags = flags;
    // FALSE asks for the item's command id and not its position, so this value compares directly
    // with checkedItem and PopupChoice.
    Popup.defaultItem = static_cast<int>(GetMenuDefaultItem(menu, FALSE, 0));
    // The loop keeps the last checked item it meets, and checkedItem stays 0 when nothing is
    // checked.
    for (int i = 0; i < Popup.items; ++i)
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED)
            Popup.checkedItem = GetMenuItemID(menu, i);
    // Positions count from 0, so 16 is the seventeenth item, the first of the second column, and
    // 15 the last of the first. On a menu of eight items both queries return -1, which has the
    // break bit set, so the second half fails and the result is false.
    Popup.breakAt17 = (GetMenuState(menu, 16, MF_BYPOSITION) & MF_MENUBREAK) != 0 &&
                      (GetMenuState(menu, 15, MF_BYPOSITION) & MF_MENUBREAK) == 0;
    wchar_t text[64] = L"";
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    Popup.firstText = text;
    return PopupChoice;
}

class ScoreClicks : public ScoreWindowFixture {
protected:
    // Looks for the virtual device once for the whole suite, since every test below opens its
    // ports on it.
    static void SetUpTestSuite() { ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device"; }

    // The order matters: the library is bound before its function table is used, the ports are
    // assigned before they are opened, and the score opens with MIDI already running. A failed
    // assertion ends this method early, but TearDown still runs, so that method has to cope with a
    // half-built fixture.
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        ASSERT_EQ(BindMidiLibrary(), 0);
        Device.SetFailingOpen(0, 0);
        MidiFunctions.PLAssignPort(kPortOutputA, 0);
        MidiFunctions.PLAssignPort(kPortOutputB, 1);
        MidiFunctions.PLAssignPort(kPortRecordInput, 0);
        MidiFunctions.PLAssignPort(kPortSyncInput, kDeviceNone);
        ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
        window_ = OpenScore(1);
        ASSERT_NE(window_, nullptr);
        pane_ = Pane(window_);
        SetForegroundWindow(frame_);
        Pump();
        LastInterimClick = {};
        SetPopupMenuProc(PickFromPopup);
        PopupChoice = 0;
        Popup = PopupSeen{};
        // Comes last so that anything sent while the ports and the score were opened is not
        // counted among a test's notes.
        Device.Clear();
    }

    void TearDown() override
    {
        SetPopupMenuProc(nullptr);
        // The table entry is empty if binding the library failed, hence the test. The library lets
        // go of the window before it is destroyed, so it is not left with a dead handle to post
        // to.
        if (MidiFunctions.PLSetMessageWindow)
            MidiFunctions.PLSetMessageWindow(nullptr);
        if (library_)
            DestroyWindow(library_);
        // The ports close and pending messages are handled while the score window still exists.
        // The library is released last, after everything that could call into it.
        OpenMidiPorts(0, nullptr);
        Pump(0);
        ScoreWindowFixture::TearDown();
        ReleaseMidiLibrary();
    }

    // A window of this thread as the library's message window.
    void TakeLibraryMessages()
    {
        // The class stays registered for the life of the process, so a second test that comes here
        // gets a failed RegisterClassW. That does no harm: the window is created by class name,
        // and the first registration still serves.
        WNDCLASSW type = {};
        type.lpfnWndProc = LibraryWindowProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"StvTestLibraryWindow";
        RegisterClassW(&type);
        // The window is not made visible. It exists to receive posted messages, and the member
        // handle lets TearDown destroy it.
        library_ = CreateWindowExW(0, type.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   type.hInstance, nullptr);
        ASSERT_NE(library_, nullptr);
        MidiFunctions.PLSetMessageWindow(library_);
        DataRequests = 0;
        CaptureAtRequest = nullptr;
    }

    // A page point (points) as a point of the pane and of the screen.
    POINT Client(int32_t x, int32_t y) const
    {
        // Scaling turns page points into pixels of the zoomed page, and subtracting the window
        // origin allows for scrolling. With a scaled x of 300 and an origin of 120 the pane point
        // is 180. The casts require page coordinates that fit 16 bits.
        return {ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0],
                ScaleY(static_cast<int16_t>(y)) - CurrentView->windowOrigin[1]};
    }
    POINT Screen(int32_t x, int32_t y) const
    {
        POINT point = Client(x, y);
        ClientToScreen(pane_, &point);
        return point;
    }

    // A press of a button at a page point with modifier keys held.
    enum Button { kLeft, kRight, kDouble };
    // Plays a whole press through the system's input queue: wait if needed, move, modifiers down,
    // button events, modifiers up, then let the window handle it. When it returns, the handler has
    // run and tests can read its effects directly.
    void Press(int32_t x, int32_t y, Button button, bool shift = false, bool ctrl = false)
    {
        const POINT at = Screen(x, y);
        // A press of the same button near the last one soon after it would
        // be a double click: wait until it no longer is.
        const bool rightButton = button == kRight;
        // A zero time means no press has been made yet, so the first one does not wait. Otherwise
        // the same button within 8 pixels in both directions waits out the rest of the
        // double-click time plus 60 ms. With a limit of 500 ms and 200 ms gone by, it sleeps 360
        // ms.
        if (lastPressTime_ && rightButton == lastRight_ && abs(at.x - lastPress_.x) <= 8 &&
            abs(at.y - lastPress_.y) <= 8) {
            const DWORD since = GetTickCount() - lastPressTime_;
            const DWORD wait = GetDoubleClickTime() + 60;
            if (since < wait)
                Sleep(wait - since);
        }
        lastPress_ = at;
        lastRight_ = rightButton;
        // The move is sent and handled before any button goes down, so the press does not arrive
        // together with a pending mouse move.
        SetCursorPos(at.x, at.y);
        Pump(20);
        if (shift)
            SendKey(VK_SHIFT, false);
        if (ctrl)
            SendKey(VK_CONTROL, false);
        const DWORD down = button == kRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
        const DWORD up = button == kRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
        // Both events are queued before messages are pumped. A press that starts a held-button
        // loop keeps Pump from returning until the release, so the release must already be
        // waiting.
        SendMouse(down);
        SendMouse(up);
        // The second pair follows at once at the same place, well inside the double-click time.
        if (button == kDouble) {
            SendMouse(down);
            SendMouse(up);
        }
        // The key releases are queued behind the button events, so the modifiers are down for the
        // whole press and none stays down for the next one.
        if (ctrl)
            SendKey(VK_CONTROL, true);
        if (shift)
            SendKey(VK_SHIFT, true);
        Pump();
        // Taken after the handler has finished, so the wait before the next press is measured from
        // a later moment than the click itself and errs on the long side.
        lastPressTime_ = GetTickCount();
    }

    // Note n of a staff's first row in a measure of the first system, and
    // the centre of its head on the page.
    static uint8_t* NoteAt(int measure, int staff, int n, POINT* centre)
    {
        SystemNode* system = GetSystemNode(0);
        SystemStaffEntry* entry = FindRowEntry(system, static_cast<uint8_t>(staff), 0);
        uint8_t* found = nullptr;
        int index = 0;
        // The counter goes up only when the kind and staff tests have passed, so n counts the
        // notes of this staff from 0 in stored order. Notes of a chord count one by one; rests and
        // other staves do not.
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == KindNote && EventStaff(r) == staff && index++ == n)
                found = r;
        });
        // The staff geometry is set for this measure and row before the note's rectangle is asked
        // for, since the rectangle is worked out from it. On failure centre is left untouched, so
        // callers check the returned pointer first.
        if (!found || !entry || !SetStaffGeometry(static_cast<int16_t>(measure), entry))
            return nullptr;
        RECT rect;
        GetNoteRect(found, &rect);
        centre->x = (rect.left + rect.right) / 2;
        centre->y = (rect.top + rect.bottom) / 2;
        return found;
    }
    // The staff must have a first row in the first system, because the result of the search is
    // used without a test.
    static const SystemStaffEntry& Row(int staff)
    {
        return *FindRowEntry(GetSystemNode(0), static_cast<uint8_t>(staff), 0);
    }
    // The system's left edge as the areas see it, and a barline's x.
    static int32_t LeftEdge()
    {
        const SystemNode* system = GetSystemNode(0);
        // Page frame, indent and a 2-point inset give the edge, and the view's left offset moves
        // it to the coordinates of the hit tests. A frame at 36, an indent of 20 and an offset of
        // 10 give 36 + 20 + 2 - 10 = 48.
        return CurrentView->pageFrame[0] + system->leftIndent + 2 - CurrentView->leftOffset;
    }
    static int32_t RightEdge()
    {
        const SystemNode* system = GetSystemNode(0);
        // The mirror of the left edge: indent and inset are taken off the frame's right side,
        // while the view offset is still subtracted.
        return CurrentView->pageFrame[2] - system->rightIndent - 2 - CurrentView->leftOffset;
    }
    static int32_t BarlineX(int measure)
    {
        return DocumentMeasure(measure)->attr.position - CurrentView->leftOffset;
    }
    // Score records and page texts are hit-tested separately, so a place counts as empty when both
    // find nothing. Tests check this before pressing, because an object there would send the press
    // to a different handler.
    static bool HitsNothing(int32_t x, int32_t y)
    {
        return HitTestScorePoint(x, y) == nullptr && HitTestPageText(x, y) == nullptr;
    }

    // Masking the low four bits accepts every channel. A note-on with velocity 0 means note-off in
    // MIDI, so those are left out and the list holds just the notes that start.
    std::vector<Sent> NoteOns() const
    {
        std::vector<Sent> ons;
        for (const Sent& sent : Captured())
            if ((sent.Status() & 0xF0) == 0x90 && sent.Data2() > 0)
                ons.push_back(sent);
        return ons;
    }

    HWND window_ = nullptr;
    HWND pane_ = nullptr;
    HWND library_ = nullptr;
    // Position, button and time of the last press, kept for the double-click wait in Press. A test
    // that sends its own button events has to set them by hand.
    POINT lastPress_ = {0, 0};
    bool lastRight_ = false;
    DWORD lastPressTime_ = 0;
};

// ---------------------------------------------------------------------------
// Dispatch by tool, place and modifiers

TEST_F(ScoreClicks, EachToolAndPlaceReachesItsHandler)
{
    POINT note{};
    uint8_t* target = NoteAt(1, 0, 1, &note);
    ASSERT_NE(target, nullptr);
    POINT next{};
    ASSERT_NE(NoteAt(1, 0, 2, &next), nullptr);
    const SystemStaffEntry& row = Row(0);
    const int32_t middle = (row.top + row.bottom) / 2;
    // Halfway between two neighbouring notes, a place of the staff where the cases expect nothing
    // to be hit.
    const int32_t between = (note.x + next.x) / 2;
    const int32_t barline = BarlineX(1);
    const int32_t edge = LeftEdge();

    // What the selection gestures leave instead of a handler's record.
    enum Outcome { kHandler, kSelectsNothing, kPicksNote, kSelectsMeasure, kSelectsRow, kNoteUnchanged };
    const struct {
        const char* name;
        uint8_t tool;
        int32_t x, y;
        Button button;
        bool shift, ctrl;
        // Compared just for the kHandler outcome. In the other rows it is null, and the outcome
        // says what to check.
        const char* handler;
        // For kHandler a null event is not compared, but null also makes the loop insist that the
        // place is empty before it presses there.
        const uint8_t* event;
        // Zero means that the flag is not compared, not that it must be zero.
        int flag;
        Outcome outcome;
    } cases[] = {
        // The note drag: a press without a move leaves the note as it was.
        {"note, selection tool", 1, note.x, note.y, kLeft, false, false, nullptr, target, 0, kNoteUnchanged},
        {"note, Ctrl + right button", 1, note.x, note.y, kRight, false, true, nullptr, target, 0, kNoteUnchanged},
        {"note with Shift", 1, note.x, note.y, kLeft, true, false, nullptr, target, 0, kPicksNote},
        {"nothing hit in a measure", 1, between, row.top - 1, kLeft, false, false, nullptr, nullptr, 0, kSelectsNothing},
        {"double click in the staff row", 1, between, middle, kDouble, false, false, nullptr, nullptr, 0, kSelectsMeasure},
        {"2 points left of a barline", 1, barline - 2, middle, kLeft, false, false, "DragBarline", nullptr, 1, kHandler},
        {"3 points left of a barline", 1, barline - 3, middle, kLeft, false, false, nullptr, nullptr, 0, kSelectsNothing},
        {"the system's right edge", 1, RightEdge(), middle, kLeft, false, false, "DragSystemEdge", nullptr, 1, kHandler},
        {"the left margin", 1, edge - 6, middle, kLeft, false, false, nullptr, nullptr, 0, kSelectsRow},
        {"eraser", 2, note.x, note.y, kLeft, false, false, "ClickScoreObject", target, 0, kHandler},
        {"palette placement of a hairpin", 3, between, middle, kLeft, false, false, "PlaceGraphicObject", nullptr, 40, kHandler},
        {"text tool", '0', note.x, note.y, kLeft, false, false, "TextToolClick", target, 0, kHandler},
        {"lyric tool off the marker", '1', between, middle, kLeft, false, false, "TextToolClick", nullptr, 0, kHandler},
    };
    // The palette's item for the placement tool: a hairpin, placed by dragging.
    CurrentToolKind = 5;
    // The same 40 as the flag of the placement row: the recorded click carries the palette's code.
    CurrentToolCode = 40;
    for (const auto& c : cases) {
        if (!c.event) {
            ASSERT_TRUE(HitsNothing(c.x, c.y)) << c.name << ": the place must be empty";
        }
        // Selection, tool and click record are set afresh for each row, so a row cannot pass on
        // what the one before it left behind.
        ResetSelection(0);
        CurrentView->tool = c.tool;
        LastInterimClick = {};
        // The rows share one note and the Shift row picks it, so the mark is cleared before the
        // press and a picked note can be credited to this row.
        if (c.event)
            const_cast<uint8_t*>(c.event)[7] &= static_cast<uint8_t>(~kEventPicked);
        // The bytes are copied after the picked mark is cleared and before the press, so the
        // comparison shows changes made by the press alone.
        uint8_t was[kNoteLength];
        if (c.event)
            memcpy(was, c.event, kNoteLength);
        Press(c.x, c.y, c.button, c.shift, c.ctrl);
        const SelectionRecord& s = *CurrentSelection;
        switch (c.outcome) {
        case kNoteUnchanged:
            EXPECT_EQ(LastInterimClick.handler, nullptr) << c.name;
            EXPECT_EQ(memcmp(was, c.event, kNoteLength), 0) << c.name;
            EXPECT_FALSE(CurrentUndo->holdsUndo) << c.name << ": nothing moved, no undo step";
            EXPECT_EQ(GetCapture(), nullptr) << c.name;
            break;
        case kHandler:
            ASSERT_NE(LastInterimClick.handler, nullptr) << c.name;
            EXPECT_STREQ(LastInterimClick.handler, c.handler) << c.name;
            if (c.event) {
                EXPECT_EQ(LastInterimClick.event, c.event) << c.name;
            }
            if (c.flag) {
                EXPECT_EQ(LastInterimClick.flag, c.flag) << c.name;
            }
            break;
        case kSelectsNothing:
            EXPECT_EQ(LastInterimClick.handler, nullptr) << c.name;
            EXPECT_EQ(s.rangeCount, 0) << c.name;
            break;
        case kPicksNote:
            EXPECT_TRUE(EventPicked(c.event)) << c.name;
            EXPECT_EQ(s.mode, 1) << c.name;
            break;
        case kSelectsMeasure:
            EXPECT_EQ(s.rangeCount, 1) << c.name;
            // The double click and the margin press both leave a single range; this byte tells
            // them apart, 4 for the measure and 1 for the row.
            EXPECT_EQ(s.ranges[0].rangeByte1, 4) << c.name;
            EXPECT_EQ(s.ranges[0].firstMeasure, 1) << c.name;
            EXPECT_EQ(s.ranges[0].lastMeasure, 1) << c.name;
            break;
        case kSelectsRow:
            EXPECT_EQ(s.rangeCount, 1) << c.name;
            EXPECT_EQ(s.ranges[0].rangeByte1, 1) << c.name;
            break;
        }
        EXPECT_EQ(DragFeedbackFlag, 0) << c.name;
        // Joining the words with OR gives zero only if every one of them is zero, so one check
        // covers the three modifiers and the double click.
        EXPECT_EQ(ShiftWord | CtrlWord | AltWord | DoubleClickFlag, 0) << c.name << ": the click words are cleared";
    }
    // The palette's choice is global and this fixture's TearDown does not reset it, so the test
    // puts it back.
    CurrentToolKind = 0;
    CurrentToolCode = 0;
}

// ---------------------------------------------------------------------------
// The right button: sounding notes and pitches

TEST_F(ScoreClicks, ARightPressOnANoteSoundsItAndShowsItsName)
{
    POINT centre{};
    uint8_t* note = NoteAt(1, 0, 0, &centre);
    ASSERT_NE(note, nullptr);
    // 97 differs from the 80 expected for a note without its own velocity, so the check below
    // shows that the stored value was sent.
    SetNoteVelocities(note, 97, 64);
    const POINT at = Screen(centre.x, centre.y);
    SetCursorPos(at.x, at.y);
    Pump(20);
    // Sent by hand instead of through Press, because the name tip and the note are checked while
    // the button is still down.
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    Pump();
    EXPECT_EQ(PitchTipState.note, note);
    const std::vector<Sent> ons = NoteOns();
    ASSERT_EQ(ons.size(), 1u);
    // The note that sounds is the stored pitch plus the staff's transposition: a stored 60 on a
    // staff transposed by -2 goes out as 58.
    EXPECT_EQ(ons[0].Data1(), NotePitch(note) + CurrentStaves[0].transpose);
    EXPECT_EQ(ons[0].Data2(), 97);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    Pump();
    // Press knows nothing of the events sent by hand. Without these three values the next right
    // press at the same place could be taken for a double click.
    lastPress_ = at;
    lastRight_ = true;
    lastPressTime_ = GetTickCount();

    // A note whose velocity comes from the dynamics still sounds.
    Device.Clear();
    // A zero velocity means that the note has none of its own; here the sounded value is then
    // expected to be 80.
    SetNoteVelocities(note, 0, 64);
    Press(centre.x, centre.y, kRight);
    ASSERT_EQ(NoteOns().size(), 1u);
    EXPECT_EQ(NoteOns()[0].Data2(), 80);
}

TEST_F(ScoreClicks, HoldingTheRightButtonSoundsEachPitchItPassesAndFeedsPlayback)
{
    TakeLibraryMessages();
    const SystemStaffEntry& row = Row(0);
    POINT note{};
    ASSERT_NE(NoteAt(1, 0, 0, &note), nullptr);
    const int32_t x = BarlineX(1) - 4;   // a place of the staff without a note
    const int32_t y = row.top + 1;
    ASSERT_TRUE(HitsNothing(x, y));
    // The helper thread asks for the capture of this thread by its id, since GetCapture would tell
    // it about its own windows only.
    const DWORD thread = GetCurrentThreadId();
    HWND captureDuring = nullptr;
    HWND captureAfterLeftUp = nullptr;
    int requestsBeforeRelease = 0;

    // The test thread is caught in the held-button loop from the press to the release, so a second
    // thread has to move the mouse and let go. Its first sleep gives the press below time to
    // arrive.
    std::thread user([&] {
        Sleep(300);
        // Four stops down the staff, one line space apart, with 150 ms at each so that the loop
        // sees every place and not just the last one.
        for (int step = 1; step <= 4; ++step) {
            const POINT at = Screen(x, y + step * row.lineSpace);
            SetCursorPos(at.x, at.y);
            Sleep(150);
        }
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread, &info);
        captureDuring = info.hwndCapture;
        PostMessageW(library_, kPulseDataRequestMessage, 0, 0);
        Sleep(200);
        // Read before the button is released. A request handled after the loop had ended would
        // otherwise pass for one served during it.
        requestsBeforeRelease = DataRequests;
        // The left button does not end a drag of the right one.
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
        Sleep(200);
        GetGUIThreadInfo(thread, &info);
        captureAfterLeftUp = info.hwndCapture;
        SendMouse(MOUSEEVENTF_RIGHTUP);
    });
    const POINT start = Screen(x, y);
    SetCursorPos(start.x, start.y);
    Pump(20);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    Pump(100);   // returns once the loop of the held button has ended
    // The locals written by the helper thread are plain variables, so they are read only after it
    // has finished.
    user.join();
    Pump();

    EXPECT_EQ(captureDuring, pane_) << "the pane holds the mouse while the button is held";
    EXPECT_EQ(requestsBeforeRelease, 1) << "the data request was served during the drag";
    EXPECT_EQ(CaptureAtRequest, pane_);
    EXPECT_EQ(captureAfterLeftUp, pane_) << "a left release does not end it";
    EXPECT_EQ(GetCapture(), nullptr) << "the right release does";
    // The set drops repeats. Its size gives the number of different pitches, and comparing it with
    // the number of notes sent shows that no pitch was sounded twice.
    std::set<int> pitches;
    for (const Sent& on : NoteOns()) {
        EXPECT_EQ(on.Data2(), 80);
        pitches.insert(on.Data1());
    }
    EXPECT_GE(pitches.size(), 4u) << "a pitch for each staff position passed";
    EXPECT_EQ(NoteOns().size(), pitches.size()) << "each sounded once";
}

// ---------------------------------------------------------------------------
// The popups

TEST_F(ScoreClicks, TheVelocityPopupChangesTheClickedNoteOrTheSelection)
{
    POINT centre{};
    uint8_t* note = NoteAt(1, 0, 1, &centre);
    ASSERT_NE(note, nullptr);
    SetNoteVelocities(note, 70, 64);
    // A copy of the dialog's settings: the popup may borrow them to apply its value, and the
    // checks below want them unchanged afterwards.
    const VelocitySettingsRecord settings = VelocitySettings;

    // Without a selection the clicked note takes the value.
    PopupChoice = 91;
    Press(centre.x, centre.y, kRight, true);
    EXPECT_EQ(Popup.items, 127);
    EXPECT_EQ(Popup.checkedItem, 71u) << "the note's velocity is checked";
    EXPECT_EQ(Popup.defaultItem, 71);
    EXPECT_TRUE(Popup.breakAt17) << "columns of 16 values";
    // The mask picks out the five flags and the comparison demands them all; other flags may be
    // present.
    EXPECT_EQ(Popup.flags & (TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY),
              UINT(TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY));
    EXPECT_EQ(NoteVelocity(note), 90);
    EXPECT_EQ(NoteReleaseVelocity(note), 64);
    // The last note sent is the one that counts, because the press may also have sounded the note
    // at its old velocity of 70.
    EXPECT_EQ(NoteOns().back().Data2(), 90) << "sounded again at its new velocity";
    EXPECT_EQ(VelocitySettings.mode, settings.mode) << "the dialog's settings are put back";
    EXPECT_EQ(VelocitySettings.setValue, settings.setValue);

    // With measures selected, the selection changes (with undo).
    SelectionRecord& s = *CurrentSelection;
    // A selection made by hand: one range on the first row of staff 0, measure 1 alone. The end
    // time, end position and vertical bounds are set to the limits of 16 bits so that no note of
    // the measure falls outside.
    s = SelectionRecord{};
    SelectionRange& range = s.ranges[s.rangeCount++];
    range.staffByte = StaffRowByte(0, 0);
    range.firstMeasure = range.lastMeasure = 1;
    range.endTime = 32767;
    range.endPosition = 32767;
    range.upperBound = 32767;
    range.lowerBound = -32767;
    HasSelection(s) = 1;
    // Comes after the range is filled in, since the bounds are worked out from the ranges.
    RecomputeSelectionBounds();
    PopupChoice = 31;
    Press(centre.x, centre.y, kRight, true);
    // The whole measure is checked, not just the clicked note, to show that the value went to the
    // selection.
    ForEachLive(DocumentMeasure(1), [](const uint8_t* r) {
        if (EventKind(r) == KindNote && EventStaff(r) == 0) {
            EXPECT_EQ(NoteVelocity(r), 30);
        }
    });
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, kChangeVelocityOperation);

    // Dismissed: nothing changes.
    ResetSelection(0);
    PopupChoice = 0;
    Press(centre.x, centre.y, kRight, true);
    EXPECT_EQ(NoteVelocity(note), 30);
}

TEST_F(ScoreClicks, TheEntryLineMarkerChoosesOrDragsTheLine)
{
    for (const uint8_t tool : {uint8_t('1'), uint8_t('2')}) {
        const bool lyric = tool == '1';
        CurrentView->tool = tool;
        // Both lines start at 0, so the first popup must show item 1 as its default whichever tool
        // is tested.
        CurrentView->lyricLine = 0;
        CurrentView->chordLine = 0;
        // The pane is repainted with the new tool before the marker's rectangle is read.
        InvalidateScore();
        Pump();
        const int32_t* marker = CurrentView->lineMarkerRect;
        ASSERT_GT(marker[3], marker[1]);
        // A press near the bottom of the marker opens the list of lines, while one 2 points below
        // its top starts the drag checked at the end of the loop.
        const POINT inPane = Client(6, marker[3] - 4);
        RECT paneRect;
        GetClientRect(pane_, &paneRect);
        ASSERT_TRUE(PtInRect(&paneRect, inPane)) << "the marker is shown";

        PopupChoice = 3;
        Press(6, marker[3] - 4, kLeft);
        EXPECT_EQ(Popup.items, 8);
        EXPECT_EQ(Popup.firstText, lyric ? L"Lyric Line 1" : L"Chord Line 1");
        EXPECT_EQ(Popup.defaultItem, 1);
        EXPECT_EQ(lyric ? CurrentView->lyricLine : CurrentView->chordLine, 2);

        LastInterimClick = {};
        PopupChoice = 3;   // the current line: nothing happens
        Press(6, marker[3] - 4, kLeft);
        EXPECT_EQ(Popup.defaultItem, 3);
        EXPECT_EQ(lyric ? CurrentView->lyricLine : CurrentView->chordLine, 2);

        Press(6, marker[1] + 2, kLeft);
        ASSERT_NE(LastInterimClick.handler, nullptr);
        EXPECT_STREQ(LastInterimClick.handler, "DragEntryLine");
        EXPECT_EQ(LastInterimClick.flag, lyric ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------
// The drag-loop frame

struct BoxFeedback {
    // Tells whether a box stands on the screen at x, y. The box is removed by drawing it again in
    // the same place, so this state must match what is really shown.
    bool drawn = false;
    int16_t x = 0, y = 0;
    int moves = 0;
};

void DrawBox(HDC dc, int16_t x, int16_t y)
{
    // Unlike Client, this subtracts no window origin, so the device context has to account for
    // scrolling. Rectangle leaves out its right and bottom edges: around px the box covers px - 10
    // to px + 9.
    const int px = ScaleX(x), py = ScaleY(y);
    Rectangle(dc, px - 10, py - 10, px + 10, py + 10);
}

void MoveBox(HDC dc, int16_t x, int16_t y, void* context)
{
    auto& box = *static_cast<BoxFeedback*>(context);
    // The old box is drawn a second time, which removes it, before the new place is stored.
    // Storing first would lose the old position and leave its box behind. On the first call there
    // is nothing to remove.
    if (box.drawn)
        DrawBox(dc, box.x, box.y);
    box.x = x;
    box.y = y;
    box.drawn = true;
    ++box.moves;
    DrawBox(dc, x, y);
}

void EraseBox(HDC dc, void* context)
{
    auto& box = *static_cast<BoxFeedback*>(context);
    // Without this test a call with no box on the screen would draw one instead of removing it.
    if (box.drawn)
        DrawBox(dc, box.x, box.y);
    box.drawn = false;
}

TEST_F(ScoreClicks, ADragShowsItsFeedbackUntilTheButtonComesUp)
{
    TakeLibraryMessages();
    auto before = CapturePainted(window_, pane_, RDW_ERASE);
    RECT paneRect;
    GetClientRect(pane_, &paneRect);
    const POINT target = {paneRect.right / 2, paneRect.bottom / 2};
    POINT screenTarget = target;
    ClientToScreen(pane_, &screenTarget);

    // Made before the helper thread starts, because that thread fills it while this one is inside
    // TrackDrag.
    auto during = std::make_unique<DibCanvas>(paneRect.right, paneRect.bottom);
    bool capturedDuring = false;
    int requestsDuring = 0;
    std::thread user([&] {
        Sleep(200);
        SendMouse(MOUSEEVENTF_LEFTDOWN);   // the press that started the drag
        // Two moves, so the box has to be drawn, taken away and drawn again; the pause after the
        // second lets it settle at the target before the pane is captured.
        SetCursorPos(screenTarget.x - 30, screenTarget.y);
        Sleep(150);
        SetCursorPos(screenTarget.x, screenTarget.y);
        Sleep(250);
        capturedDuring = during->CaptureWindow(pane_);
        PostMessageW(library_, kPulseDataRequestMessage, 0, 0);
        Sleep(200);
        requestsDuring = DataRequests;
        SendMouse(MOUSEEVENTF_RIGHTDOWN);   // not the drag's button
        SendMouse(MOUSEEVENTF_RIGHTUP);
        Sleep(100);
        SendMouse(MOUSEEVENTF_LEFTUP);
    });
    HDC dc = GetDC(pane_);
    BeginDrag(-1, dc, kDragGreyPen | kDragInvert);
    EXPECT_EQ(DragState.pane, pane_);
    // With no brush just the outline is drawn, so the inside of the box keeps its pixels.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    BoxFeedback box;
    int16_t x = 0, y = 0;
    // Returns when the left button comes up, with the last point in page points in x and y. The
    // feedback functions are called from inside it with the box as their context.
    TrackDrag(dc, 1, DragFeedback{MoveBox, EraseBox, &box}, &x, &y);
    EndDrag(dc);
    ReleaseDC(pane_, dc);
    user.join();
    auto after = std::make_unique<DibCanvas>(paneRect.right, paneRect.bottom);
    // A blinking caret could differ between the two captures, so it is hidden while the pane is
    // read.
    HideCaret(nullptr);
    after->CaptureWindow(pane_);
    ShowCaret(nullptr);

    ASSERT_TRUE(capturedDuring);
    during->SavePng(L"drag_loop_feedback.png");
    EXPECT_GE(box.moves, 2) << "the feedback followed the mouse";
    EXPECT_FALSE(box.drawn) << "and was taken away at the end";
    const POINT last = Client(x, y);
    // One pixel either way is allowed, because the mouse position goes to whole page points and
    // back.
    EXPECT_NEAR(last.x, target.x, 1);
    EXPECT_NEAR(last.y, target.y, 1);
    EXPECT_EQ(requestsDuring, 1) << "playback was fed while the button was held";
    EXPECT_EQ(GetCapture(), nullptr);
    // The grey box stood at the last point while the button was held, drawn
    // inverting (what was under it shows through), and is gone afterwards.
    for (const POINT p : {POINT{target.x - 10, target.y}, POINT{target.x + 9, target.y + 3},
                          POINT{target.x, target.y - 10}}) {
        const COLORREF under = before->Pixel(p.x, p.y);
        // The pen's channels are 192, and each result is the inverse of the pixel XOR the pen.
        // White gives 255 - (255 ^ 192) = 192, black gives 255 - 192 = 63. Applying the same step
        // twice returns the first value, which is how the box is taken away.
        const COLORREF inverted = RGB(255 - (GetRValue(under) ^ 192), 255 - (GetGValue(under) ^ 192),
                                      255 - (GetBValue(under) ^ 192));
        EXPECT_EQ(during->Pixel(p.x, p.y), inverted) << p.x << "," << p.y;
        EXPECT_EQ(after->Pixel(p.x, p.y), under) << p.x << "," << p.y;
    }
}

// ---------------------------------------------------------------------------
// Chord symbols entered with the chord tool

class ChordToolClicks : public ScoreClicks {
protected:
    void SetUp() override
    {
        ScoreClicks::SetUp();
        CurrentView->tool = '2';
        // Staff 0 in treble clef with no key or clef changes in its first
        // measures, and no chord symbols there yet.
        for (int m = 0; m <= 2; ++m) {
            // Records are only flagged during the walk and removed by CompactMeasure afterwards,
            // so none moves while the measure is being read.
            ForEachLive(DocumentMeasure(m), [](uint8_t* r) {
                const uint8_t kind = EventKind(r);
                if (EventStaff(r) == 0 && (kind == KindKey || kind == KindClef || kind == KindChordSymbol))
                    MarkEventDeleted(r);
            });
            CompactMeasure(static_cast<int16_t>(m));
        }
        // The row keeps its own clef, so deleting the clef records alone would not make it treble.
        FindRowEntry(GetSystemNode(0), 0, 0)->clef = 0;
        SetFirstSystemKey(0, 0);
    }
    void TearDown() override
    {
        driver::StopWatching();
        ScoreClicks::TearDown();
    }

    // A press with the chord tool; the script plays on the dialog when it
    // shows. Whether it showed.
    bool ChordClick(int32_t x, int32_t y, std::function<void(HWND)> script)
    {
        // The dialog script below holds references to this variable and to script, so watching
        // must stop before the method returns.
        bool shown = false;
        // The chord tool again: the press hands the palette's tool back to the view.
        CurrentView->tool = '2';
        driver::OnDialog(L"Choose Chord", [&](HWND dialog) {
            shown = true;
            driver::Bring(dialog);
            script(dialog);
            // A script that leaves the dialog open would block the press for good. Cancelling by a
            // posted message ends the dialog after the script has returned.
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        Press(x, y, kLeft);
        Pump(100);
        driver::StopWatching();
        return shown;
    }

    static std::vector<uint8_t*> ChordSymbols(int measure, bool deleted = false)
    {
        std::vector<uint8_t*> found;
        // Steps through the raw records by their lengths, because ForEachLive would pass over
        // deleted ones; a length of 0 ends the walk. The flag chooses live or deleted symbols, and
        // deleted ones can be found until the measure is compacted.
        MeasureNode* node = DocumentMeasure(measure);
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (EventKind(area + at) == KindChordSymbol && EventDeleted(area + at) == deleted)
                found.push_back(area + at);
        return found;
    }
    // Reads 0 when there is no undo record. Tests set the field to 0 first, so that a 5 shows a
    // snapshot taken by the click.
    static uint16_t UndoOperation() { return CurrentUndo ? CurrentUndo->savedSelection.undoOperation : 0; }
};

TEST_F(ChordToolClicks, ANewSymbolTakesItsRootFromTheClickedNote)
{
    // Staff positions of treble clef: 3 is F, 6 is B; key codes: 0 none,
    // 2 two flats, 8 one sharp.
    const struct {
        const char* name;
        uint8_t key;
        int position;
        int pitchChange;   // against the pitch the position has in the key
        uint8_t accidental;
        // The low digit is the letter and the high digit its accidental: 3 is F, 6 is B, 1 in
        // front means sharp and 2 flat. So 0x13 is F sharp, 0x26 B flat and 0x06 plain B.
        uint8_t root;
    } cases[] = {
        {"F sharp in G major, no accidental of its own", 8, 3, 0, 0, 0x13},
        {"F natural in G major", 8, 3, -1, 0, 0x03},
        {"B flat written with its own flat, no key", 0, 6, -1, 2, 0x26},
        {"B flat without its flat, no key", 0, 6, -1, 0, 0x26},
        {"F sharp without its sharp, no key", 0, 3, 1, 0, 0x13},
        {"a natural sign counts as none", 0, 6, 0, 3, 0x06},
        {"a double sharp counts as none", 0, 3, 2, 4, 0x03},
        {"B flat key, B two above its pitch", 2, 6, 2, 0, 0x16},
        {"B flat key, B as the key has it", 2, 6, 0, 0, 0x26},
    };
    for (const auto& c : cases) {
        SetFirstSystemKey(0, c.key);
        POINT centre{};
        uint8_t* note = NoteAt(1, 0, 1, &centre);
        ASSERT_NE(note, nullptr);
        SetEventStaffPosition(note, c.position);
        // The base pitch already includes the key. In G major position 3 gives F sharp, so a
        // change of 0 expects 0x13 and a change of -1, F natural, expects 0x03.
        SetNotePitch(note, static_cast<uint8_t>(StaffPositionToPitch(0, 0, c.position, 0, c.key) + c.pitchChange));
        SetNoteAccidental(note, c.accidental);
        // The new staff position moved the head, so its centre is looked up again before the
        // click.
        note = NoteAt(1, 0, 1, &centre);
        ASSERT_EQ(HitTestScorePoint(centre.x, centre.y), note) << c.name;
        CurrentDocument->header.modified = 0;

        ASSERT_TRUE(ChordClick(centre.x, centre.y, [](HWND dialog) { driver::ClickControl(dialog, IDOK); })) << c.name;
        const std::vector<uint8_t*> symbols = ChordSymbols(1);
        ASSERT_EQ(symbols.size(), 1u) << c.name;
        const uint8_t* symbol = symbols[0];
        EXPECT_EQ(symbol[12], c.root) << c.name;
        EXPECT_EQ(symbol[6], 0) << c.name << ": root, no bass, no text";
        EXPECT_EQ(symbol[5], 0) << c.name;
        EXPECT_EQ(symbol[2], KindChordSymbol) << c.name;
        EXPECT_EQ(EventLength(symbol), 16) << c.name;
        EXPECT_EQ(symbol[4], StaffRowByte(0, 0)) << c.name;
        EXPECT_EQ(symbol[8], CurrentColors->choice[4]) << c.name;
        EXPECT_EQ(EventX(symbol), static_cast<int16_t>(CurrentView->caretPosition)) << c.name;
        // The symbol's time is not that of the clicked note; it is worked out from the x of the
        // caret.
        EXPECT_EQ(EventTime(symbol), XToMeasureTime(CurrentView->caretPosition, 1, 1)) << c.name;
        EXPECT_EQ(UndoOperation(), 5) << c.name;
        EXPECT_EQ(CurrentDocument->header.modified, 1) << c.name;

        if (&c == &cases[0]) {
            // The symbol as the score shows it: drawn above the staff.
            auto shown = Capture(window_);
            shown->SavePng(L"chord_symbol_placed.png");
            SystemStaffEntry* entry = FindRowEntry(GetSystemNode(0), 0, 0);
            ASSERT_TRUE(SetStaffGeometry(1, entry));
            RECT rect;
            GetChordSymbolRect(symbol, &rect);
            const POINT topLeft = Client(rect.left, rect.top);
            const POINT bottomRight = Client(rect.right, rect.bottom);
            int dark = 0;
            // Counts dark pixels inside the symbol's rectangle, judged by the red channel alone.
            // More than ten are asked for, so a few stray pixels do not pass for a symbol.
            for (int y = topLeft.y; y < bottomRight.y; ++y)
                for (int x = topLeft.x; x < bottomRight.x; ++x)
                    if (GetRValue(shown->Pixel(x, y)) < 100)
                        ++dark;
            EXPECT_GT(dark, 10) << "the chord symbol is drawn";
            EXPECT_LT(rect.top, Row(0).top) << "above the staff";
        }
        // The symbol is removed before the next case, which again expects exactly one in the
        // measure.
        MarkEventDeleted(symbols[0]);
        CompactMeasure(1);
    }
}

TEST_F(ChordToolClicks, ClickingASymbolEditsItInPlace)
{
    POINT centre{};
    ASSERT_NE(NoteAt(1, 0, 0, &centre), nullptr);
    uint8_t* placed = RecordBuilder(KindChordSymbol).Time(240).Staff(0).X(40).Byte(12, 0x04).AddTo(1);
    ASSERT_NE(placed, nullptr);
    UpdateChordDiagram(placed);
    InvalidateScore();
    Pump();
    ASSERT_TRUE(SetStaffGeometry(1, FindRowEntry(GetSystemNode(0), 0, 0)));
    RECT rect;
    GetChordSymbolRect(placed, &rect);
    const int32_t x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    ASSERT_EQ(HitTestScorePoint(x, y), placed);

    // Cancelled: nothing changes, but the undo snapshot was taken.
    CurrentUndo->savedSelection.undoOperation = 0;
    // A copy of the bytes, not a pointer, so a change made in place would show. The comparison
    // below takes 16 bytes, so it also requires the record to be that long.
    const std::vector<uint8_t> before(placed, placed + EventLength(placed));
    ASSERT_TRUE(ChordClick(x, y, [](HWND dialog) { driver::ClickControl(dialog, IDCANCEL); }));
    ASSERT_EQ(ChordSymbols(1).size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(ChordSymbols(1)[0], ChordSymbols(1)[0] + 16), before);
    EXPECT_TRUE(ChordSymbols(1, true).empty());
    EXPECT_EQ(UndoOperation(), 5);

    // Confirmed with a new type: the old record is flagged deleted and the
    // new one stands at the same time and place.
    ASSERT_TRUE(ChordClick(x, y, [](HWND dialog) {
        driver::PressKeys({'M'});
        driver::ClickControl(dialog, IDOK);
    }));
    const std::vector<uint8_t*> live = ChordSymbols(1);
    ASSERT_EQ(live.size(), 1u);
    // The replaced record is still in the measure with its deleted flag set, because nothing has
    // compacted the measure yet.
    EXPECT_EQ(ChordSymbols(1, true).size(), 1u);
    EXPECT_EQ(live[0][5], 1) << "m";
    EXPECT_EQ(live[0][12], 0x04);
    EXPECT_EQ(EventTime(live[0]), 240);
    EXPECT_EQ(EventX(live[0]), 40);
    EXPECT_EQ(EvU16(live[0], 14), 'g') << "the display code of G minor";
}

TEST_F(ChordToolClicks, AClickOffThePageOrOnEmptyStaffCancelledChangesNothing)
{
    const SystemStaffEntry& row = Row(0);
    const int32_t middle = (row.top + row.bottom) / 2;
    CurrentUndo->savedSelection.undoOperation = 0;
    // The point lies 8 points left of the page frame. The script is empty because no dialog is
    // expected, and the undo field staying 0 shows that the click stopped before any snapshot.
    EXPECT_FALSE(ChordClick(CurrentView->pageFrame[0] - 8, middle, [](HWND) {})) << "outside the page: no dialog";
    EXPECT_EQ(UndoOperation(), 0);

    POINT note{}, next{};
    ASSERT_NE(NoteAt(1, 0, 1, &note), nullptr);
    ASSERT_NE(NoteAt(1, 0, 2, &next), nullptr);
    const int32_t between = (note.x + next.x) / 2;
    ASSERT_TRUE(HitsNothing(between, middle));
    bool okEnabled = false;
    EXPECT_TRUE(ChordClick(between, middle, [&](HWND dialog) {
        // Asked while the dialog is open and kept in a local, since the button is gone once the
        // click returns.
        okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        driver::ClickControl(dialog, IDCANCEL);
    }));
    EXPECT_TRUE(okEnabled) << "the zeroed record's root is C";
    EXPECT_TRUE(ChordSymbols(1).empty());
    EXPECT_EQ(UndoOperation(), 5);

    // Confirmed on empty staff: the root is the one chosen in the dialog.
    EXPECT_TRUE(ChordClick(between, middle, [&](HWND dialog) {
        driver::PressKeys({'A', '4'});
        driver::ClickControl(dialog, IDOK);
    }));
    ASSERT_EQ(ChordSymbols(1).size(), 1u);
    // 5 is the letter A and the 2 in front a flat, so the two keys together chose A flat.
    EXPECT_EQ(ChordSymbols(1)[0][12], 0x25);
}

} // namespace
