// Dragging notes and rests in a score window as a user does it: the button
// pressed on a note in the display pane, the mouse moved and released
// (SendInput), the score's records read back afterwards and undone.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "../common/SyntheticInput.h"
#include "../render/DibCanvas.h"
#include "../window/ScoreWindowFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// What a note looked like, to compare after the drag.
struct NoteSeen {
    // Plain values copied out of the record, so they stay comparable after the record has been
    // moved, rewritten or restored by undo.
    int time;
    int x;
    int position;
    int pitch;
    // Lets whole measures be compared as vectors, which is how the undo checks are made.
    bool operator==(const NoteSeen& o) const
    {
        return time == o.time && x == o.x && position == o.position && pitch == o.pitch;
    }
};

class NoteDrag : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        // Preferences are cleared so that each test starts from the same behaviour, whatever was
        // set before, and are put back in TearDown.
        savedFlags_ = PreferenceFlags;
        PreferenceFlags = 0;
        LaidOutScoreShape shape;
        // With no ties laid out, the tie a test inserts itself is the one a search finds.
        shape.ties = false;
        shape.slurs = false;
        window_ = OpenLaidOutScore(shape);
        ASSERT_NE(window_, nullptr);
        pane_ = Pane(window_);
        SetForegroundWindow(frame_);
        CurrentView->tool = 1;
        Pump();
    }
    void TearDown() override
    {
        PreferenceFlags = savedFlags_;
        ScoreWindowFixture::TearDown();
    }

    // The live notes of staff 0 in a measure, in time order.
    static std::vector<uint8_t*> Notes(int16_t measure)
    {
        // These are raw pointers into the measure's records. Tests fetch them again after an
        // insertion or a drag instead of keeping them.
        std::vector<uint8_t*> notes;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == KindNote && EventStaff(r) == 0)
                notes.push_back(r);
        });
        // A stable sort, so the notes of a chord, which share a time, keep the order of their
        // records.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const uint8_t* a, const uint8_t* b) { return EventTime(a) < EventTime(b); });
        return notes;
    }
    static std::vector<NoteSeen> Seen(int16_t measure)
    {
        std::vector<NoteSeen> seen;
        for (const uint8_t* n : Notes(measure))
            seen.push_back({EventTime(n), EventX(n), EventStaffPosition(n), NotePitch(n)});
        return seen;
    }
    // The centre of a note's head on the page (points).
    static POINT Centre(int16_t measure, const uint8_t* note)
    {
        // The row's geometry must be set before GetNoteRect, which gets no staff. A missing row or
        // a failed setup gives the point (0, 0).
        SystemNode* system = SystemOfMeasure(measure);
        SystemStaffEntry* entry = FindRowEntry(system, EventStaff(note), EventRow(note));
        if (!entry || !SetStaffGeometry(measure, entry))
            return {0, 0};
        RECT rect;
        GetNoteRect(note, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    static int LineSpace() { return GetSystemNode(0)->entries[0].lineSpace; }

    POINT Screen(int32_t x, int32_t y) const
    {
        POINT point = {ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0],
                       ScaleY(static_cast<int16_t>(y)) - CurrentView->windowOrigin[1]};
        ClientToScreen(pane_, &point);
        return point;
    }

    // Presses the button at a page point, moves the mouse through the
    // points given (screen points) and releases it there, with Ctrl held
    // when asked, while this thread serves the window.
    void Drag(POINT from, std::vector<POINT> path, bool ctrl = false, bool right = false)
    {
        // The start is a page point and is converted here, while the path already holds screen
        // points, so a caller can also name a place outside the pane.
        const POINT start = Screen(from.x, from.y);
        SetCursorPos(start.x, start.y);
        Pump(30);
        std::atomic<bool> done{false};
        // The whole gesture runs on a second thread, because this one must go on serving the
        // window while it follows the mouse. Capturing by reference works since the thread is
        // joined before these locals go away.
        std::thread user([&] {
            if (ctrl)
                SendKey(VK_CONTROL, false);
            SendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
            Sleep(150);
            for (const POINT& p : path) {
                SetCursorPos(p.x, p.y);
                Sleep(120);
            }
            SendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
            // Ctrl stays down a little longer than the button, so the drop is handled with the key
            // still held.
            Sleep(60);
            if (ctrl)
                SendKey(VK_CONTROL, true);
            done = true;
        });
        // Pumps until the gesture is over, which the atomic flag reports across the threads.
        // Joining at once would leave the window unserved while the mouse moves.
        while (!done)
            Pump(10);
        user.join();
        Pump();
        // A later press must not make a double click with this one.
        Sleep(GetDoubleClickTime() + 50);
    }
    // The page point moved by (dx, dy) points, on the screen.
    std::vector<POINT> Steps(POINT from, int dx, int dy, int steps = 3)
    {
        // Multiplying before dividing makes the last step land exactly on (dx, dy). For dx = 10 in
        // three steps the offsets are 3, 6 and 10.
        std::vector<POINT> path;
        for (int i = 1; i <= steps; ++i)
            path.push_back(Screen(from.x + dx * i / steps, from.y + dy * i / steps));
        return path;
    }

    HWND window_ = nullptr;
    HWND pane_ = nullptr;
    uint8_t savedFlags_ = 0;
};

TEST_F(NoteDrag, DraggingUpChangesThePitchOnlyAndUndoPutsItBack)
{
    const std::vector<NoteSeen> before = Seen(1);
    ASSERT_EQ(before.size(), 4u);
    const POINT note = Centre(1, Notes(1)[1]);
    // Two staff positions up: one line space.
    Drag(note, Steps(note, 1, -LineSpace()));

    const std::vector<NoteSeen> after = Seen(1);
    ASSERT_EQ(after.size(), 4u);
    uint16_t clef = 0, key = 0;
    // The pitch of a staff position depends on the clef and key in force at the note's x, so the
    // expected pitch is computed from them rather than as a fixed interval.
    GetClefAndKeyAt(0, 0, 1, static_cast<int16_t>(before[1].x), &clef, &key);
    EXPECT_EQ(after[1].position, before[1].position + 2);
    EXPECT_EQ(after[1].pitch, StaffPositionToPitch(0, 0, before[1].position + 2, clef, key));
    EXPECT_EQ(after[1].time, before[1].time) << "a vertical drag never changes the time";
    EXPECT_EQ(after[1].x, before[1].x);
    // Notes 0, 2 and 3 must match in all four values, so the drag may not respace the measure
    // either.
    for (int i : {0, 2, 3})
        EXPECT_EQ(after[i], before[i]) << "note " << i;
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 7) << "Undo item \"Move\"";
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    InvalidateRect(pane_, nullptr, FALSE);
    const auto shown = Capture(window_);
    shown->SavePng(L"note-drag.png");

    // The first call after an edit takes it back.
    UndoRedo();
    EXPECT_EQ(Seen(1), before) << "undone";
}

TEST_F(NoteDrag, ASidewaysDragMovesTheWholeChordToAnotherMeasure)
{
    // Note 1 of measure 1 becomes a chord of two.
    uint8_t* first = Notes(1)[1];
    // The second note is built in a local buffer before room is opened in the measure, so nothing
    // is read through the old pointer after the insertion.
    uint8_t partner[kNoteLength];
    memcpy(partner, first, kNoteLength);
    // Two staff positions lower is a third, and three semitones make it a minor one.
    SetEventStaffPosition(partner, EventStaffPosition(first) - 2);
    SetNotePitch(partner, static_cast<uint8_t>(NotePitch(first) - 3));
    uint8_t* made = OpenEventSpace(1, EventTime(first), kNoteLength);
    ASSERT_NE(made, nullptr);
    memcpy(made, partner, kNoteLength);
    InvalidateRect(pane_, nullptr, FALSE);
    Pump();

    const std::vector<NoteSeen> source = Seen(1);
    const std::vector<NoteSeen> target = Seen(2);
    ASSERT_EQ(source.size(), 5u);
    ASSERT_EQ(target.size(), 4u);
    // Grab the upper note of the chord; drop it halfway between notes 2
    // and 3 of measure 2.
    std::vector<uint8_t*> notes = Notes(1);
    // The two chord notes share a time, so their order in the list does not tell which is higher.
    // The larger staff position does.
    uint8_t* grabbed = EventStaffPosition(notes[1]) > EventStaffPosition(notes[2]) ? notes[1] : notes[2];
    const POINT from = Centre(1, grabbed);
    const std::vector<uint8_t*> next = Notes(2);
    const int dropX = (Centre(2, next[2]).x + Centre(2, next[3]).x) / 2;
    // With dy at 0 the pitches must stay as they were, and the second chord note has to follow
    // although it was not grabbed.
    Drag(from, Steps(from, dropX - from.x, 0, 4));

    const std::vector<NoteSeen> left = Seen(1);
    ASSERT_EQ(left.size(), 3u) << "both notes of the chord left measure 1";
    // A quarter is 240 ticks. With the chord at 240 gone, the notes at 480 and 720 move back to
    // 240 and 480.
    EXPECT_EQ(left[1].time, 240) << "the later notes moved back by a quarter";
    EXPECT_EQ(left[2].time, 480);
    const std::vector<NoteSeen> arrived = Seen(2);
    ASSERT_EQ(arrived.size(), 6u);
    std::vector<int> pitches;
    // Time 720 is where the last note of measure 2 stood. The chord takes that place and the note
    // goes on to 720 + 240 = 960.
    for (const NoteSeen& n : arrived)
        if (n.time == 720)
            pitches.push_back(n.pitch);
    std::sort(pitches.begin(), pitches.end());
    EXPECT_EQ(pitches, (std::vector<int>{source[1].pitch < source[2].pitch ? source[1].pitch : source[2].pitch,
                                         std::max(source[1].pitch, source[2].pitch)}))
        << "the chord stands after note 2, keeping its pitches";
    EXPECT_EQ(arrived.back().time, 960) << "the last note made room";
    EXPECT_EQ(arrived.back().pitch, target[3].pitch);

    UndoRedo();
    // One undo step covers both measures, the one left and the one entered.
    EXPECT_EQ(Seen(1), source);
    EXPECT_EQ(Seen(2), target);
}

TEST_F(NoteDrag, CtrlCopiesTheNoteAndTheOriginalKeepsItsPlace)
{
    const std::vector<NoteSeen> before = Seen(1);
    const std::vector<uint8_t*> notes = Notes(1);
    const POINT from = Centre(1, notes[0]);
    // Halfway between the heads of notes 2 and 3, so the copy has to go in between them.
    const int dropX = (Centre(1, notes[2]).x + Centre(1, notes[3]).x) / 2;
    Drag(from, Steps(from, dropX - from.x, 0), true);

    const std::vector<NoteSeen> after = Seen(1);
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0], before[0]) << "the original stays";
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // The copy takes the time of the old last note, which moves from 720 to 960. The notes before
    // the drop point keep their values.
    EXPECT_EQ(after[3].time, 720);
    EXPECT_EQ(after[3].pitch, before[0].pitch) << "the copy";
    EXPECT_EQ(after[4].time, 960);
    EXPECT_EQ(after[4].pitch, before[3].pitch);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 7);
    UndoRedo();
    EXPECT_EQ(Seen(1), before);
}

TEST_F(NoteDrag, ASmallSidewaysMoveKeepsTheTimeAndMovesTheTie)
{
    // A tie from note 1 to note 2 of measure 1.
    std::vector<uint8_t*> notes = Notes(1);
    // A tie joins two notes of the same pitch, so the second note is given the position and pitch
    // of the first.
    SetEventStaffPosition(notes[2], EventStaffPosition(notes[1]));
    SetNotePitch(notes[2], NotePitch(notes[1]));
    // The tie is held in two places: a flag on each of its notes and a record of its own. Both are
    // set up here and both are checked after the drag.
    notes[1][6] |= kNoteTieStarts;
    notes[2][6] |= kNoteTieEnds;
    ASSERT_NE(InsertTieRecord(0, 0, 1, EventTime(notes[1]), EventX(notes[1]), 1, EventTime(notes[2]), EventX(notes[2]),
                              EventStaffPosition(notes[1]), 0, 0),
              nullptr);
    const std::vector<NoteSeen> before = Seen(1);
    const POINT from = Centre(1, Notes(1)[1]);
    // A third of the way to the next note stays clear of it, so the order of the notes and their
    // times can hold. It must exceed 2 because the check below allows a deviation of 2, which an
    // unmoved note would otherwise pass.
    const int room = (before[2].x - before[1].x) / 3;
    ASSERT_GT(room, 2);
    Drag(from, Steps(from, room, 0, 2));

    const std::vector<NoteSeen> after = Seen(1);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].time, before[1].time) << "still between its neighbours";
    EXPECT_NEAR(after[1].x, before[1].x + room, 2);
    const uint8_t* tie = FindLive(DocumentMeasure(1), [](const uint8_t* r) { return EventKind(r) == KindTie; });
    ASSERT_NE(tie, nullptr) << "the tie stays";
    EXPECT_EQ(TieStartX(tie), after[1].x) << "and starts at the note's new place";
    EXPECT_TRUE(NoteStartsTie(Notes(1)[1]));
}

TEST_F(NoteDrag, CtrlAndTheRightButtonStretchTheSpacingInstead)
{
    const std::vector<NoteSeen> before = Seen(1);
    const POINT from = Centre(1, Notes(1)[1]);
    // Half the way to the next note, so the note keeps its place in the order while the spacing
    // around it visibly changes.
    const int room = (before[2].x - before[1].x) / 2;
    Drag(from, Steps(from, room, 0, 2), true, true);

    const std::vector<NoteSeen> after = Seen(1);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].time, before[i].time) << "note " << i << " keeps its time";
        EXPECT_EQ(after[i].pitch, before[i].pitch) << "note " << i;
    }
    EXPECT_NEAR(after[1].x, before[1].x + room, 2) << "the note stands where it was dropped";
    // The span before it widened in proportion, the span after it narrowed
    // to end where it ended.
    EXPECT_NEAR(after[0].x, before[0].x * after[1].x / before[1].x, 1);
    const MeasureNode* node = DocumentMeasure(1);
    // Note x values count from where the notes begin, so the room they share is the content width
    // less the left offset.
    const int width = node->attr.contentWidth - node->attr.leftOffset;
    // The distance to the end of the measure is scaled down. With a width of 100, a drag from 30
    // to 50 and the last note at 72, it lands on 50 + 42 * 50 / 70 = 80.
    EXPECT_NEAR(after[3].x, after[1].x + (before[3].x - before[1].x) * (width - after[1].x) / (width - before[1].x), 1);
    EXPECT_LT(after[2].x, after[3].x);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 7);
    UndoRedo();
    EXPECT_EQ(Seen(1), before);
}

TEST_F(NoteDrag, ADropOutsideThePaneChangesNothing)
{
    const std::vector<NoteSeen> before = Seen(1);
    const POINT from = Centre(1, Notes(1)[1]);
    RECT pane;
    GetWindowRect(pane_, &pane);
    const POINT start = Screen(from.x, from.y);
    // The first stop is inside the pane, two line spaces up, so a drag is really under way before
    // the mouse leaves. GetWindowRect gives screen coordinates, so the second point needs no
    // conversion.
    Drag(from, {Screen(from.x, from.y - 2 * LineSpace()), POINT{start.x, pane.top - 40}});
    EXPECT_EQ(Seen(1), before);
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "no undo step";
}

TEST_F(NoteDrag, ARestDraggedUpOrDownLandsOnThePlaceItsValueTakes)
{
    // Note 1 of measure 1 turned into a quarter rest, note 2 into an eighth
    // rest followed by an eighth.
    std::vector<uint8_t*> notes = Notes(1);
    // Times and places are copied out first, because the two records are gone once the measure is
    // compacted.
    const int16_t firstX = EventX(notes[1]);
    const int16_t secondX = EventX(notes[2]);
    const uint16_t firstTime = EventTime(notes[1]);
    const uint16_t secondTime = EventTime(notes[2]);
    MarkEventDeleted(notes[1]);
    MarkEventDeleted(notes[2]);
    CompactMeasure(1);
    // Code 3 is the quarter and 4 the eighth. The rests take over the times and places of the
    // deleted notes and start on positions 6 and 7.
    const struct {
        uint16_t time;
        int16_t x;
        uint8_t code;
        int position;
    } rests[] = {{firstTime, firstX, 3, 6}, {secondTime, secondX, 4, 7}};
    for (const auto& r : rests) {
        uint8_t* rest = OpenEventSpace(1, r.time, kRestLength);
        ASSERT_NE(rest, nullptr);
        // Kind and length are written first, as they make the opened space a record of the right
        // sort. The setters then fill in the rest's own values.
        rest[2] = KindRest;
        rest[3] = kRestLength;
        SetEventDurationCode(rest, r.code);
        SetEventX(rest, r.x);
        SetEventStaffPosition(rest, r.position);
    }
    InvalidateRect(pane_, nullptr, FALSE);
    Pump();
    // Finds a rest by its x, which a straight vertical drag leaves alone, so the same key works
    // before and after the move.
    auto restAt = [](int16_t x) {
        return FindLive(DocumentMeasure(1), [&](const uint8_t* r) { return EventKind(r) == KindRest && EventX(r) == x; });
    };
    const SystemStaffEntry& row = *FindRowEntry(SystemOfMeasure(1), 0, 0);
    const int s = row.lineSpace;
    // The y of a staff position as the rest stands on it, and the middle of
    // the band of y that the pointer turns into a position.
    auto standY = [&](int p) { return row.lyricLine - (p * 4 * s + (p > 0 ? 4 : p < 0 ? -3 : 0)) / 8; };
    // Odd positions are spaces and even ones are lines. With a line space of 8, position 5 gives 2
    // * 8 + 5 = 21 points above the lyricLine and position 4 gives 2 * 8 + 1 = 17.
    auto bandMiddle = [&](int p) {
        const int q = p >> 1;
        return row.lyricLine - ((p & 1) ? q * s + (s + 2) / 2 : q * s + 1);
    };
    // The quarter rest pulled to position 5 lands on 4; the eighth rest
    // pulled to position 4 lands on 5: the nearest place of the right kind.
    const struct {
        int16_t x;
        int from, to, expected;
    } cases[] = {{firstX, 6, 5, 4}, {secondX, 7, 4, 5}};
    // The starting and expected places share their parity: 6 and 4 are even, 7 and 5 are odd. The
    // pointer aims at the other parity each time, so the rest has to settle beside it.
    for (const auto& c : cases) {
        SetStaffGeometry(1, const_cast<SystemStaffEntry*>(&row));
        RECT rect;
        GetRestRect(restAt(c.x), &rect);
        const POINT from = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        // The distance runs from where the rest stands to the middle of the target band. With a
        // line space of 8, position 6 stands 24 above the lyricLine and the band of 5 is at 21, so
        // the first drag goes 3 points down.
        Drag(from, Steps(from, 0, bandMiddle(c.to) - standY(c.from), 2));
        const uint8_t* rest = restAt(c.x);
        ASSERT_NE(rest, nullptr) << c.x;
        EXPECT_EQ(EventStaffPosition(rest), c.expected) << "rest from " << c.from << " to " << c.to;
    }
}

} // namespace
