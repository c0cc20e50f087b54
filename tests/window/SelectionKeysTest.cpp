// The score window's selection display, insertion cursor and keys as a user
// meets them: the highlight read back from the screen, points on a laid-out
// score turned into the caret, notes picked and deleted from the keyboard,
// keys pressed with real keyboard input (and posted), the transport beside the
// real MIDI timing library, and marks and expressions placed at the caret.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScoreWindowFixture.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Has the signature of MessageBoxW and is put in its place, so that a question is answered at once
// and no real box holds up the test.
int WINAPI AnswerYes(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return IDYES;
}

bool IsNote(const uint8_t* r)
{
    return EventKind(r) == KindNote || EventKind(r) == KindRest || EventKind(r) == KindRawNote;
}

// The live notes and rests of a measure on a packed staff and row.
std::vector<uint8_t*> NotesOf(int16_t measure, uint8_t staffRow)
{
    // Collects pointers straight into the measure's event area. They are good only as long as the
    // records stay where they are, so take a new list after a key that may change the events. A
    // measure that does not exist gives an empty list.
    std::vector<uint8_t*> notes;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return notes;
    uint8_t* area = MeasureEvents(node);
    // Records follow one another with no index, so each one's length leads to the next, and a
    // length of 0 ends the walk. Deleted records are still in the area and have to be skipped.
    // Byte 4 holds the packed staff and row.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (!EventDeleted(area + at) && IsNote(area + at) && area[at + 4] == staffRow)
            notes.push_back(area + at);
    return notes;
}

// Counts picked events over the whole score, of whatever kind and on whatever staff, so a pick
// left behind in another measure is noticed too.
int PickedCount()
{
    int count = 0;
    for (int m = 0; m < CurrentDocument->header.measureCount; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (!EventDeleted(area + at) && EventPicked(area + at))
                ++count;
    }
    return count;
}

class SelectionKeys : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        // The transport tests need the real timing library. TearDown releases it after the windows
        // are gone, which keeps the two calls paired.
        ASSERT_EQ(BindMidiLibrary(), 0);
        // These settings are globals shared by the whole program, and the tests change them. They
        // are copied here and written back in TearDown.
        savedFlags_ = PreferenceFlags;
        savedRecord_ = RecordSettings;
        savedFollow_ = ThruFollowsStaff;
        savedChannel_ = ThruChannelChoice;
        // Zero means that no V key is waiting for its digit, so a V pressed in an earlier test
        // cannot turn a digit of this one into a voice choice.
        VoiceKeyTime = 0;
        QwertyNoteEntry = 0;
    }
    void TearDown() override
    {
        // The transport has to stop first, while the library it plays through is still bound and
        // the score windows still exist.
        StopTransport();
        PreferenceFlags = savedFlags_;
        RecordSettings = savedRecord_;
        ThruFollowsStaff = savedFollow_;
        ThruChannelChoice = savedChannel_;
        CurrentToolCode = 0;
        SetMessageBoxProc(nullptr);
        Pump(0);
        ScoreWindowFixture::TearDown();
        ReleaseMidiLibrary();
    }

    // The score window has the keyboard focus, as after a click on it.
    void Focus(HWND window)
    {
        // Input made by SendInput goes to whichever window has the keyboard focus in the
        // foreground, not to a given handle. The frame therefore comes to the front, then the
        // score becomes the active child, and last it takes the focus.
        SetForegroundWindow(frame_);
        SendMessageW(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
        SetFocus(window);
        Pump(20);
    }
    // A key pressed and released on the keyboard, with modifiers held.
    static void Press(WORD key, bool ctrl = false, bool shift = false, bool alt = false)
    {
        std::vector<INPUT> input;
        auto add = [&](WORD vk, bool up) {
            INPUT i = {};
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = vk;
            // The scan code is filled in as well, so the message looks like one from a real
            // keyboard.
            i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
            i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            // The arrow and paging keys share their scan codes with the numeric keypad; the
            // extended flag tells the two apart.
            if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END ||
                vk == VK_PRIOR || vk == VK_NEXT)
                i.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
            input.push_back(i);
        };
        // Modifiers go down before the key and come up after it in reverse order. Ctrl+Shift+Right
        // makes six entries: Ctrl down, Shift down, Right down, Right up, Shift up, Ctrl up.
        if (ctrl)
            add(VK_CONTROL, false);
        if (shift)
            add(VK_SHIFT, false);
        if (alt)
            add(VK_MENU, false);
        add(key, false);
        add(key, true);
        if (alt)
            add(VK_MENU, true);
        if (shift)
            add(VK_SHIFT, true);
        if (ctrl)
            add(VK_CONTROL, true);
        // One call inserts the whole sequence in a block, so no other input can fall between a
        // modifier and its key.
        SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
        Pump();
    }
    // A key as a posted WM_KEYDOWN (no modifiers).
    static void Post(HWND window, WORD key)
    {
        // A posted message reaches the window whether or not it has the focus, but does not change
        // the keyboard state, so it suits only keys without modifiers. The 1 is the repeat count.
        PostMessageW(window, WM_KEYDOWN, key, 1);
        Pump(20);
    }
    // The caret on an entry of a system, in a measure at an x.
    static void PlaceCaret(uint16_t systemIndex, int entry, int16_t measure, int x)
    {
        // The view keeps the caret's place in several fields that must agree, so they are all
        // filled from one system entry. A packed row of 0x41 gives staff 1 from the low six bits
        // and row 1 from the top two. The measure is not checked against the system; the caller
        // has to pass one that lies in it.
        ViewState& view = *CurrentView;
        SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
        ASSERT_NE(system, nullptr);
        SystemStaffEntry& row = system->entries[entry];
        view.currentSystemIndex = systemIndex;
        view.currentSystem = system;
        view.currentEntry = &row;
        view.caretEntryIndex = static_cast<uint16_t>(entry);
        view.caretStaffRow = row.staffRow;
        view.caretStaff = row.staffRow & 0x3F;
        view.caretRow = row.staffRow >> 6;
        view.caretMeasure = static_cast<uint16_t>(measure);
        view.caretPosition = static_cast<uint16_t>(x);
    }
    // The pane as shown, without painting it again.
    std::unique_ptr<DibCanvas> Shown(HWND window)
    {
        RECT rect;
        GetClientRect(Pane(window), &rect);
        auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
        // The caret is hidden during the copy and shown again afterwards, since it would otherwise
        // appear among the pixels compared.
        HideCaret(nullptr);
        canvas->CaptureWindow(Pane(window));
        ShowCaret(nullptr);
        return canvas;
    }
    // Page point to pane pixel at the view's zoom and origin.
    static POINT PanePoint(int32_t x, int32_t y)
    {
        // The zoom is applied first and the scroll origin taken off afterwards, because the origin
        // is already in pixels. Page coordinates are cut to 16 bits, so they have to fit that
        // range.
        return {ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0],
                ScaleY(static_cast<int16_t>(y)) - CurrentView->windowOrigin[1]};
    }

    uint8_t savedFlags_ = 0;
    RecordSetupValues savedRecord_ = {};
    uint8_t savedFollow_ = 0;
    uint8_t savedChannel_ = 0;
};

// ---------------------------------------------------------------------------
// Hit tests and the insertion cursor

TEST_F(SelectionKeys, StaffPositionsOfPointsOnALaidOutRow)
{
    OpenScore(1);
    SystemStaffEntry* entry = &GetSystemNode(0)->entries[0];
    // Position 0 lies one space below the bottom line, and positions count half spaces upwards.
    const int base = entry->lyricLine;
    const int space = entry->lineSpace;
    // With spaces of more than 3 points, a point 3 above the bottom line still lies below the next
    // line.
    ASSERT_GT(space, 3);
    // Lines fall on even positions: the middle one is 3 spaces up, position 6. The pair at 2 and 3
    // points shows where rounding moves to the next half space. A point 400 spaces away would be
    // position 800 and is held to 127, the limit of a signed byte.
    struct Row {
        const char* name;
        int y;
        int position;
    } rows[] = {
        {"position-0 line", base, 0},
        {"bottom line", base - space, 2},
        {"middle line", base - 3 * space, 6},
        {"3 points above the bottom line", base - space - 3, 3},
        {"2 points above the bottom line", base - space - 2, 2},
        {"far above the staff", base - 400 * space, 127},
        {"far below the staff", base + 400 * space, -127},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StaffPositionAtY(row.y, entry), row.position) << row.name;
}

TEST_F(SelectionKeys, APointRightOfTheSystemsLastMeasurePutsTheCaretInIt)
{
    OpenScore(1);
    SystemNode* system = GetSystemNode(0);
    const int16_t last = static_cast<int16_t>(system->firstMeasure + system->measureCount - 1);
    MeasureNode* node = DocumentMeasure(last);
    // The system ends short of the staff area's right edge, as a last system
    // that is not stretched does.
    node->attr.contentWidth = static_cast<int16_t>(node->attr.contentWidth - 40);
    const SystemStaffEntry& entry = system->entries[0];
    // Three points past the shortened measure, in the space the 40 points have freed, so no
    // measure covers the point.
    const int32_t x = node->attr.position + node->attr.contentWidth + 3;
    const int32_t y = (entry.top + entry.bottom) / 2;
    // The row under the point is looked up before the cursor is set from it, in the same order as
    // the other tests that start from a page point.
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    EXPECT_EQ(CurrentView->caretMeasure, static_cast<uint16_t>(last));
    // The caret position is stored unsigned and compared as signed. It counts from the start of
    // the measure and is not cut to its width, so it comes out as the width plus 3.
    EXPECT_GT(static_cast<int16_t>(CurrentView->caretPosition), CurrentView->contentWidth);
    EXPECT_EQ(static_cast<int16_t>(CurrentView->caretPosition), CurrentView->contentWidth + 3);
    EXPECT_EQ(CurrentView->measureWidth, node->attr.contentWidth);
}

TEST_F(SelectionKeys, AnIdenticalSelectionEntryChangesOnlyModeAndPage)
{
    OpenScore(2);
    AddSelectionEntry(1, 2, 0, 0);
    ASSERT_EQ(CurrentSelection->rangeCount, 1);
    const SelectionRange first = CurrentSelection->ranges[0];
    EXPECT_EQ(first.staffByte, 1);
    EXPECT_EQ(first.firstMeasure, 2);
    EXPECT_EQ(first.lastMeasure, 2);
    // Clears the mode and changes the page, so that the repeated call has something to put right.
    // It must set both again while the range stays the same byte for byte.
    CurrentSelection->mode = 0;
    CurrentView->currentPage = 1;
    AddSelectionEntry(1, 2, 0, 0);
    EXPECT_EQ(CurrentSelection->rangeCount, 1);
    EXPECT_EQ(CurrentSelection->mode, 1);
    EXPECT_EQ(CurrentSelection->field1[0], 1);
    EXPECT_EQ(memcmp(&first, &CurrentSelection->ranges[0], sizeof first), 0);
    // Another row of the same measure is a range of its own; the 65th is dropped.
    AddSelectionEntry(1, 2, 0, 1);
    EXPECT_EQ(CurrentSelection->rangeCount, 2);
    // Two ranges are already there, so 62 of these 70 find room and the last eight are dropped.
    for (int m = 0; m < 70; ++m)
        AddSelectionEntry(0, static_cast<uint16_t>(m), 0, 0);
    EXPECT_EQ(CurrentSelection->rangeCount, kMaxSelectionRanges);
    ResetSelection(0);
}

TEST_F(SelectionKeys, PointListsKeepTheirOrderAndNeverGrowPastTheirRecord)
{
    OpenScore(1);
    // Room for two points.
    uint8_t record[kGraphicMarkLength + 2 + 8] = {};
    record[2] = KindMark;
    // Byte 3 is the record's length. It has to be right here, since the room for further points
    // can be told only from the record itself.
    record[3] = sizeof record;
    record[5] = kMarkPointList;
    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& entry = system->entries[0];
    const int32_t y = (entry.top + entry.bottom) / 2;
    MeasureNode* m1 = DocumentMeasure(1);
    PlaceCaret(0, 0, 0, 0);
    // The later point goes in first, so the second call has to move it up to keep the order. The
    // result is the pairs (0, 20) and (1, 30).
    FindStaffAtPoint(m1->attr.position + 30, y);
    AddObjectPointSorted(record, m1->attr.position + 30, y);
    PlaceCaret(0, 0, 0, 0);
    FindStaffAtPoint(DocumentMeasure(0)->attr.position + 20, y);
    AddObjectPointSorted(record, DocumentMeasure(0)->attr.position + 20, y);
    ASSERT_EQ(EvU16(record, 28), 2);
    EXPECT_EQ(EvI16(record, 30), 0) << "the earlier point comes first";
    EXPECT_EQ(EvI16(record, 32), 20);
    EXPECT_EQ(EvI16(record, 34), 1);
    EXPECT_EQ(EvI16(record, 36), 30);
    // A third point has no room: the count stays and nothing is written past the record.
    PlaceCaret(0, 0, 0, 0);
    AddObjectPointSorted(record, m1->attr.position + 40, y);
    EXPECT_EQ(EvU16(record, 28), 2);

    // Removing the first of three points.
    uint8_t three[kGraphicMarkLength + 2 + 12] = {};
    three[3] = sizeof three;
    SetEvU16(three, 28, 3);
    // Three points as pairs: (0, 10), (0, 20) and (1, 5). Removing the first moves the other two
    // down by four bytes and lowers the count to 2.
    const int16_t points[6] = {0, 10, 0, 20, 1, 5};
    for (int i = 0; i < 6; ++i)
        SetEvI16(three, 30 + 2 * i, points[i]);
    RemoveObjectEntry(0, three);
    EXPECT_EQ(EvU16(three, 28), 2);
    EXPECT_EQ(EvI16(three, 30), 0);
    EXPECT_EQ(EvI16(three, 32), 20);
    EXPECT_EQ(EvI16(three, 34), 1);
    EXPECT_EQ(EvI16(three, 36), 5);
    RemoveObjectEntry(5, three);   // no such point
    EXPECT_EQ(EvU16(three, 28), 2);

    // The pairs are signed 16-bit values with the low byte first, so FF FF is -1. Read as unsigned
    // it would be 65535 and sort last. The measure decides first and x only between equal
    // measures.
    const uint8_t a[4] = {0xFF, 0xFF, 0, 0};   // measure offset -1
    const uint8_t b[4] = {0, 0, 0xFF, 0xFF};   // same measure, x -1
    const uint8_t c[4] = {0, 0, 0, 0};
    EXPECT_EQ(ComparePointPair(a, c), -1);
    EXPECT_EQ(ComparePointPair(b, c), -1);
    EXPECT_EQ(ComparePointPair(c, c), 0);
    EXPECT_EQ(ComparePointPair(c, a), 1);
}

TEST_F(SelectionKeys, GhostLedgerLinesOnlyAboveAndBelowTheStaff)
{
    OpenScore(1);
    const SystemStaffEntry& entry = GetSystemNode(0)->entries[0];
    DibCanvas canvas(400, 1600);
    // The staff's lines lie on positions 2 to 10. Position 12 is the first above that needs a line
    // of its own and 0 the first below, while 11 and 1 are the spaces touching the staff and need
    // none.
    struct Row {
        int position;
        bool drawn;
    } rows[] = {{14, true}, {12, true}, {11, false}, {6, false}, {1, false}, {0, true}, {-3, true}};
    for (const Row& row : rows) {
        canvas.Clear();
        // Half the position in whole spaces (rounded down), 3 points more for an odd one.
        const int half = row.position >= 0 ? row.position / 2 : -((1 - row.position) / 2);
        const int y = entry.lyricLine - half * entry.lineSpace - (row.position & 1 ? 3 : 0);
        ASSERT_EQ(StaffPositionAtY(y, &entry), row.position);
        XorLedgerGuides(&entry, canvas.dc(), 100, y);
        // GDI may hold drawing calls back in a batch, so they are flushed before the bitmap's
        // pixels are read directly.
        GdiFlush();
        EXPECT_EQ(canvas.CountInk() > 0, row.drawn) << row.position;
        // The lines are drawn by XOR, so the same call at the same place restores the pixels. A
        // different y or entry would leave the old lines and add new ones.
        XorLedgerGuides(&entry, canvas.dc(), 100, y);
        GdiFlush();
        EXPECT_EQ(canvas.CountInk(), 0) << "drawn twice removes them, position " << row.position;
    }
}

TEST_F(SelectionKeys, PendingPointCrossesAreDrawnTwiceToRemoveThem)
{
    OpenScore(2);
    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& entry = system->entries[1];
    DibCanvas canvas(1200, 1600);
    ViewState& view = *CurrentView;
    // One pending point: measure 1, the system's second row, 20 points into the measure and 6
    // above that row's lyricLine.
    view.pendingPointCount = 1;
    view.pendingMeasure[0] = 1;
    view.pendingEntry[0] = 1;
    view.pendingX[0] = 20;
    view.pendingY[0] = -6;
    XorPointMarks(canvas.dc());
    GdiFlush();
    const RECT ink = canvas.InkBounds();
    const int cx = ScaleX(static_cast<int16_t>(DocumentMeasure(1)->attr.position + 20)) - view.windowOrigin[0];
    const int cy = ScaleY(static_cast<int16_t>(entry.lyricLine - 6)) - view.windowOrigin[1];
    EXPECT_TRUE(canvas.IsInk(cx, cy)) << "the cross is centred on the point";
    // Pixels diagonal to the centre must be dark, which tells a slanting cross from an upright
    // one.
    EXPECT_TRUE(canvas.IsInk(cx - 1, cy + 1) && canvas.IsInk(cx + 1, cy - 1) && canvas.IsInk(cx + 1, cy + 1));
    // Each arm may reach 2 page points from the centre at the current zoom, with 2 pixels allowed
    // for the centre and rounding.
    EXPECT_LE(ink.right - ink.left, 2 * ScaleX(2) + 2);
    EXPECT_LE(ink.bottom - ink.top, 2 * ScaleY(2) + 2);
    XorPointMarks(canvas.dc());
    GdiFlush();
    EXPECT_EQ(canvas.CountInk(), 0);

    // A point of a measure on another page, or on a hidden row, draws nothing.
    view.pendingMeasure[0] = 9;
    XorPointMarks(canvas.dc());
    view.pendingMeasure[0] = 1;
    // Bit 0 of the flags marks a row as shown. It is set again straight after the drawing call,
    // because the entry belongs to the open score.
    system->entries[1].flags &= static_cast<uint8_t>(~1);
    XorPointMarks(canvas.dc());
    system->entries[1].flags |= 1;
    GdiFlush();
    EXPECT_EQ(canvas.CountInk(), 0);
    // Drops the pending point, so that later painting of this view does not draw its cross.
    view.pendingPointCount = 0;
}

// ---------------------------------------------------------------------------
// Picking notes

TEST_F(SelectionKeys, StepsForwardPastAPickedNoteAndStopsAtTheLastNote)
{
    HWND window = OpenScore(1);
    Focus(window);
    const std::vector<uint8_t*> first = NotesOf(0, 0);
    ASSERT_GE(first.size(), 2u);
    // The caret stands on a note that is not picked yet, so the first key picks that note without
    // moving. Only the second key goes on to the next one.
    PlaceCaret(0, 0, 0, EventX(first[0]));
    Post(window, VK_OEM_PERIOD);   // picks the note at the caret
    EXPECT_EQ(CurrentView->caretPosition, static_cast<uint16_t>(EventX(first[0])));
    // The notes are looked up again after each key rather than through the earlier list, whose
    // pointers lead into the event area.
    EXPECT_TRUE(EventPicked(NotesOf(0, 0)[0]));
    Post(window, VK_OEM_PERIOD);   // moves past it
    EXPECT_EQ(CurrentView->caretPosition, static_cast<uint16_t>(EventX(first[1])));
    EXPECT_FALSE(EventPicked(NotesOf(0, 0)[0]));
    EXPECT_TRUE(EventPicked(NotesOf(0, 0)[1]));
    EXPECT_EQ(PickedCount(), 1);
    EXPECT_EQ(CurrentSelection->mode, 1);
    EXPECT_EQ(CurrentSelection->rangeCount, 1);
    // Comma steps back again.
    Post(window, VK_OEM_COMMA);
    EXPECT_EQ(CurrentView->caretPosition, static_cast<uint16_t>(EventX(first[0])));
    EXPECT_EQ(PickedCount(), 1);

    // Past the score's last note: the caret stays and nothing is picked.
    const int16_t last = static_cast<int16_t>(CurrentDocument->header.measureCount - 1);
    const std::vector<uint8_t*> end = NotesOf(last, 0);
    ResetSelection(0);
    // The last measure lies in the score's second system, hence system index 1.
    PlaceCaret(1, 0, last, EventX(end.back()));
    Post(window, VK_OEM_PERIOD);
    ASSERT_EQ(PickedCount(), 1);
    // The first key has picked the last note. With nothing after it, the second key takes the pick
    // and its range away and leaves the caret where it is.
    Post(window, VK_OEM_PERIOD);
    EXPECT_EQ(CurrentView->caretMeasure, static_cast<uint16_t>(last));
    EXPECT_EQ(CurrentView->caretPosition, static_cast<uint16_t>(EventX(end.back())));
    EXPECT_EQ(PickedCount(), 0);
    EXPECT_EQ(CurrentSelection->rangeCount, 0);
}

TEST_F(SelectionKeys, CtrlRightCrossesIntoTheNextMeasureAndShiftAddsToThePicks)
{
    HWND window = OpenScore(1);
    Focus(window);
    const std::vector<uint8_t*> notes = NotesOf(0, 0);
    // Starts on the last note of measure 0, so the first key picks it in place and the next one
    // has to cross the barline.
    PlaceCaret(0, 0, 0, EventX(notes.back()));
    Press(VK_RIGHT, true);
    ASSERT_EQ(PickedCount(), 1);
    Press(VK_RIGHT, true, true);   // Ctrl+Shift+Right: the next note is added
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    EXPECT_EQ(CurrentView->caretPosition, static_cast<uint16_t>(EventX(NotesOf(1, 0)[0])));
    EXPECT_EQ(PickedCount(), 2);
    // The selection keeps a range for each of the two measures, since the picks lie on both sides
    // of the barline.
    EXPECT_EQ(CurrentSelection->rangeCount, 2);
    ResetSelection(0);
}

TEST_F(SelectionKeys, BackspaceWithoutASelectionPicksAndDeletesThePreviousNote)
{
    HWND window = OpenScore(1);
    Focus(window);
    const std::vector<uint8_t*> notes = NotesOf(1, 0);
    ASSERT_GE(notes.size(), 3u);
    // The place and time are copied out before the key is pressed, because the record they come
    // from is about to be deleted.
    const int16_t deletedX = EventX(notes[1]);
    const uint16_t deletedTime = EventTime(notes[1]);
    PlaceCaret(0, 0, 1, EventX(notes[2]));
    Press(VK_BACK);
    // Both time and x are compared, so another note that shares just one of them does not count as
    // the deleted one.
    for (const uint8_t* r : NotesOf(1, 0))
        EXPECT_FALSE(IsNoteOrRawNote(r) && EventTime(r) == deletedTime && EventX(r) == deletedX)
            << "the previous note is gone";
    EXPECT_EQ(CurrentView->caretMeasure, 1);
}

// ---------------------------------------------------------------------------
// The selection highlight

TEST_F(SelectionKeys, TheWholeScoreHighlightCoversEveryShownRowAndGoesAway)
{
    HWND window = OpenScore(1);
    Focus(window);
    // The page without a highlight, against which every later picture is compared.
    auto plain = Capture(window);
    SendMessageW(window, kMsgSelectWholeScore, 0, 0);
    Pump();
    // Read from the screen without a repaint, so this checks the highlight the message itself has
    // drawn and not one added by painting.
    auto shown = Shown(window);
    shown->SavePng(L"s52-whole-score-selection.png");

    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& row = system->entries[0];
    // The band reaches 16 points above and below the row. The column tested is 40 points in from
    // the system's left edge.
    const POINT top = PanePoint(SystemLeftEdge(system) + 40, row.top - 16);
    const POINT bottom = PanePoint(SystemLeftEdge(system) + 40, row.bottom + 16);
    const int x = top.x;
    // Inside the band every pixel is the inverse of the plain page; just
    // outside it the page is unchanged.
    for (int y = top.y; y <= bottom.y; ++y)
        EXPECT_EQ(shown->Pixel(x, y), plain->Pixel(x, y) ^ 0xFFFFFF) << "row y " << y;
    EXPECT_EQ(shown->Pixel(x, top.y - 2), plain->Pixel(x, top.y - 2));
    EXPECT_EQ(shown->Pixel(x, bottom.y + 2), plain->Pixel(x, bottom.y + 2));
    // Between two rows of a system nothing is inverted.
    const SystemStaffEntry& next = system->entries[1];
    // Each row's band takes 16 points of the space between the rows. The gap is tested only when
    // more than 4 points are left: with a row ending at 200 and the next starting at 240, 8 points
    // remain and the test runs.
    if (next.top - 16 > row.bottom + 16 + 4) {
        const POINT gap = PanePoint(SystemLeftEdge(system) + 40, (row.bottom + next.top) / 2);
        EXPECT_EQ(shown->Pixel(gap.x, gap.y), plain->Pixel(gap.x, gap.y));
    }

    // A repaint keeps the highlight.
    auto repainted = Capture(window);
    // Painting starts from a plain page, so it has to invert the band again, and exactly once; a
    // second time would remove it.
    EXPECT_EQ(repainted->Pixel(x, (top.y + bottom.y) / 2), shown->Pixel(x, (top.y + bottom.y) / 2));
    EXPECT_EQ(repainted->Pixel(x, top.y), shown->Pixel(x, top.y));

    // Message 1029 inverts it away.
    SendMessageW(window, kMsgInvertSelection, 0, 0);
    Pump();
    auto away = Shown(window);
    for (int y = top.y; y <= bottom.y; ++y)
        EXPECT_EQ(away->Pixel(x, y), plain->Pixel(x, y)) << "after 1029, y " << y;

    // Message 1027 with 1 takes a shown highlight away for good.
    ResetSelection(0);
    SendMessageW(window, kMsgSelectWholeScore, 0, 0);
    Pump();
    SendMessageW(window, kMsgSelectionRemoved, 1, 0);
    Pump();
    EXPECT_EQ(Shown(window)->Pixel(x, top.y + 1), plain->Pixel(x, top.y + 1));
    // This time the window is painted again. The highlight must stay away, so the message has to
    // end its display and not merely invert the pixels on the screen.
    auto after = Capture(window);
    for (int y = top.y; y <= bottom.y; ++y)
        EXPECT_EQ(after->Pixel(x, y), plain->Pixel(x, y)) << "after 1027, y " << y;
    ResetSelection(0);
}

TEST_F(SelectionKeys, ARangeRectangleIsInvertedWhereTheRangeWasMade)
{
    HWND window = OpenScore(1);
    auto plain = Capture(window);
    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& row = system->entries[0];
    MeasureNode* node = DocumentMeasure(1);
    // The range is filled in by hand instead of by a command, so that the rectangle is known
    // exactly. Its four values are left, top, right and bottom in page points.
    SelectionRange& range = CurrentSelection->ranges[0];
    range = SelectionRange{};
    range.staffByte = 0;
    range.firstMeasure = range.lastMeasure = 1;
    range.highlight[0] = node->attr.position;
    range.highlight[1] = row.top - 16;
    range.highlight[2] = node->attr.position + node->attr.contentWidth - 1;
    range.highlight[3] = row.bottom + 16;
    CurrentSelection->rangeCount = 1;
    CurrentSelection->wholeScoreDisplay = 1;
    auto shown = Capture(window);
    // Both points are 10 above the row, inside the 16-point margin. One is 5 points right of the
    // rectangle's left edge, the other 5 points left of it.
    const POINT inside = PanePoint(node->attr.position + 5, row.top - 10);
    const POINT before = PanePoint(node->attr.position - 5, row.top - 10);
    EXPECT_EQ(shown->Pixel(inside.x, inside.y), plain->Pixel(inside.x, inside.y) ^ 0xFFFFFF);
    EXPECT_EQ(shown->Pixel(before.x, before.y), plain->Pixel(before.x, before.y));
    ResetSelection(0);
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(SelectionKeys, VThenADigitWithinTheTimeChoosesTheVoiceLaterItIsANoteKey)
{
    HWND window = OpenScore(1);
    Focus(window);
    PlaceCaret(0, 0, 0, 8);
    Press('V');
    Press('3');
    // Digits count voices from 1 and the view counts from 0, so 3 gives voice 2. Using the digit
    // also sets VoiceKeyTime to 0, and the next digit is then an ordinary key.
    EXPECT_EQ(CurrentView->currentVoice, 2);
    EXPECT_EQ(CurrentView->singleVoiceMode, 7);
    EXPECT_EQ(VoiceKeyTime, 0u);
    Press('V');
    Press('A');   // All Voices
    EXPECT_EQ(CurrentView->singleVoiceMode, 0);

    // Cleared first, so that a value of 39 afterwards can come only from the keys pressed here.
    HelpContext = 0;
    Press('V');
    // Waits until the time allowed between V and its digit has run out. A shorter wait risks the
    // digit still choosing a voice.
    Sleep(1300);
    Press('3');
    EXPECT_EQ(CurrentView->singleVoiceMode, 0) << "too late for a voice";
    EXPECT_EQ(HelpContext, 39u) << "the Notes panel took the key";

    // With a selection the late digit is a duration change, not a note key.
    HelpContext = 0;
    PlaceCaret(0, 0, 0, EventX(NotesOf(0, 0)[0]));
    // Picks the note at the caret by a direct call, so no key press touches the voice timing
    // before the V.
    StepNoteSelection(VK_OEM_PERIOD, 0, 0);
    ASSERT_EQ(PickedCount(), 1);
    Press('V');
    Sleep(1300);
    Press('3');
    EXPECT_EQ(CurrentView->singleVoiceMode, 0);
    EXPECT_EQ(HelpContext, 0u);
    ResetSelection(0);
}

TEST_F(SelectionKeys, SpaceStopsOnlyInThePlayingScoreAndEnterRecordsWhenAsked)
{
    HWND first = OpenScore(1);
    Focus(first);
    Press(VK_SPACE);
    ASSERT_EQ(CurrentPlaybackMode(), kPlaying);
    // Without a message window the library has nowhere to send its notices, so playback cannot
    // move on or end between the key presses.
    MidiFunctions.PLSetMessageWindow(nullptr);   // the test alone moves the music on
    const int16_t playing = PlaybackDocumentSlot;
    HWND second = OpenAnotherScore(1);
    Focus(second);
    // The Space key is tested in a score other than the playing one, so the two slots must differ.
    ASSERT_NE(static_cast<int16_t>(CurrentDocumentIndex), playing);
    Press(VK_SPACE);
    EXPECT_EQ(CurrentPlaybackMode(), kPlaying) << "Space in another score does nothing";
    Focus(first);
    // While playing the arrow keys are ignored.
    const uint16_t measure = CurrentView->caretMeasure;
    const uint16_t entry = CurrentView->caretEntryIndex;
    Press(VK_RIGHT);
    Press(VK_DOWN);
    EXPECT_EQ(CurrentView->caretMeasure, measure);
    EXPECT_EQ(CurrentView->caretEntryIndex, entry);
    Press(VK_SPACE);
    EXPECT_EQ(CurrentPlaybackMode(), 0);

    // Without the Record Setup option Enter takes the caret to the first
    // measure; with it Enter is the record button.
    CurrentView->caretMeasure = 3;
    Press(VK_RETURN);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(CurrentView->caretMeasure, 0);
    RecordSettings.EnterKeyRecords = 1;
    CurrentView->caretMeasure = 3;
    Press(VK_RETURN);
    EXPECT_EQ(CurrentView->caretMeasure, 3) << "Enter records rather than going to the first measure";
    EXPECT_EQ(CurrentPlaybackMode(), kRecording);
    MidiFunctions.PLSetMessageWindow(nullptr);
    // While recording the caret keys are ignored.
    for (WORD key : {VK_RIGHT, VK_END, VK_NEXT, VK_OEM_PERIOD, VK_DOWN, VK_HOME})
        Press(key);
    EXPECT_EQ(CurrentView->caretMeasure, 3);
    EXPECT_EQ(CurrentView->currentPage, 0);
    // The same key that began the recording ends it.
    Press(VK_RETURN);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
}

TEST_F(SelectionKeys, PageKeysMoveByPageOrScrollAndStopAtTheLastPage)
{
    HWND window = OpenScore(2);
    Focus(window);
    Press(VK_NEXT, true);
    EXPECT_EQ(CurrentView->currentPage, 1);
    const int16_t scrollY = CurrentView->scrollY;
    Press(VK_NEXT, true);   // the last page: nothing
    EXPECT_EQ(CurrentView->currentPage, 1);
    EXPECT_EQ(CurrentView->scrollY, scrollY);
    Press(VK_PRIOR, true);
    EXPECT_EQ(CurrentView->currentPage, 0);

    // In linear view Page Down scrolls sideways.
    ToggleLinearView();
    ASSERT_TRUE(CurrentView->linearView);
    // Switching the view changes what the scroll bars count, so the window is laid out anew before
    // the horizontal position is checked.
    LayoutScoreWindow(1);
    ASSERT_EQ(CurrentView->scrollX, 0);
    Post(window, VK_NEXT);
    EXPECT_GT(CurrentView->scrollX, 0);
    EXPECT_EQ(CurrentView->scrollY, 0);
    ToggleLinearView();
}

TEST_F(SelectionKeys, CaretKeysStepMeasuresAndBeepAtTheEnds)
{
    HWND window = OpenScore(1);
    Focus(window);
    PlaceCaret(0, 0, 0, 8);
    Press(VK_LEFT);   // before measure 0: a beep, nothing moves
    EXPECT_EQ(CurrentView->caretMeasure, 0);
    Press(VK_RIGHT);
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    Post(window, VK_END);
    const uint16_t last = static_cast<uint16_t>(CurrentDocument->header.measureCount - 1);
    EXPECT_EQ(CurrentView->caretMeasure, last);
    // The last measure is in the second system, so End has to change the system along with the
    // measure.
    EXPECT_EQ(CurrentView->currentSystemIndex, 1);
    Post(window, VK_HOME);
    EXPECT_EQ(CurrentView->caretMeasure, 0);
    EXPECT_EQ(CurrentView->currentSystemIndex, 0);

    // Past the last measure the score is extended when the user agrees.
    SetMessageBoxProc(AnswerYes);
    Post(window, VK_END);
    Press(VK_RIGHT);
    // The count was last + 1, so one added measure makes last + 2, and the caret stands on the new
    // measure with index last + 1.
    EXPECT_EQ(CurrentDocument->header.measureCount, last + 2);
    EXPECT_EQ(CurrentView->caretMeasure, last + 1);
}

TEST_F(SelectionKeys, UpAndDownCrossSystemsPassHiddenRowsAndSetTheThru)
{
    HWND window = OpenScore(1, true);
    Focus(window);
    SystemNode* first = GetSystemNode(0);
    // One row for the first staff and two for the piano, so the caret can skip the middle entry
    // and still land in the same system.
    ASSERT_EQ(SystemEntryCount(first), 3);
    first->entries[1].flags &= static_cast<uint8_t>(~1);   // the piano's upper row is hidden on system 0
    // Port 1 and channel 5, counted from 0, are values the thru settings have to take over when
    // the caret reaches this staff.
    CurrentStaves[1].port = 1;
    CurrentStaves[1].channel[0] = 5;
    ThruFollowsStaff = 1;
    PlaceCaret(0, 0, 1, 8);

    Press(VK_DOWN);
    EXPECT_EQ(CurrentView->caretEntryIndex, 2) << "the hidden row is passed over";
    EXPECT_EQ(CurrentView->caretStaff, 1);
    EXPECT_EQ(CurrentView->caretRow, 1);
    // The lower row of a staff starts at voice 4, so moving there changes the current voice from 0
    // to 4.
    EXPECT_EQ(CurrentView->currentVoice, 4);
    ThruSettings thru = {};
    MidiFunctions.PLGetThruSettings(&thru);
    EXPECT_EQ(thru.Output, 1);
    // The AND mask clears the channel in the low four bits and the OR mask puts in the staff's
    // own: a note-on 0x92 becomes 0x90 and then 0x95. ThruChannelChoice counts from 1, so channel
    // 5 is choice 6.
    EXPECT_EQ(thru.OrMask, 5);
    EXPECT_EQ(thru.AndMask, 0xF0);
    EXPECT_EQ(ThruChannelChoice, 6);

    Press(VK_DOWN);   // into the next system, same place in it
    EXPECT_EQ(CurrentView->currentSystemIndex, 1);
    EXPECT_EQ(CurrentView->caretEntryIndex, 0);
    // The caret keeps its distance from the start of the system: it was one measure in, so it
    // lands one measure in again.
    EXPECT_EQ(CurrentView->caretMeasure, GetSystemNode(1)->firstMeasure + 1);
    EXPECT_EQ(CurrentView->currentVoice, 0);

    Press(VK_UP);   // back to the lower piano row of system 0
    EXPECT_EQ(CurrentView->currentSystemIndex, 0);
    EXPECT_EQ(CurrentView->caretEntryIndex, 2);
    EXPECT_EQ(CurrentView->caretMeasure, 1);

    // Without a channel the thru passes messages unchanged.
    CurrentStaves[0].port = 0;
    // 0xFF stands for no channel. The masks then become 0xFF and 0, which leave every bit of a
    // message as it was, and the choice becomes 0.
    CurrentStaves[0].channel[0] = 0xFF;
    Press(VK_UP);
    EXPECT_EQ(CurrentView->caretEntryIndex, 0);
    MidiFunctions.PLGetThruSettings(&thru);
    EXPECT_EQ(thru.Output, 0);
    EXPECT_EQ(thru.OrMask, 0);
    EXPECT_EQ(thru.AndMask, 0xFF);
    EXPECT_EQ(ThruChannelChoice, 0);

    Press(VK_UP);   // no system above: a beep and nothing else
    EXPECT_EQ(CurrentView->currentSystemIndex, 0);
    EXPECT_EQ(CurrentView->caretEntryIndex, 0);
    // Shows the hidden row again, as the score had it before the test.
    first->entries[1].flags |= 1;
}

TEST_F(SelectionKeys, ToolAndZoomKeys)
{
    HWND window = OpenScore(1);
    Focus(window);
    // Starts from the selection tool, because the letter keys switch between a tool and this one
    // and so depend on the tool in use.
    UpdateToolCursor(1);
    Press('A');
    EXPECT_EQ(CurrentView->tool, 3);
    EXPECT_EQ(HelpContext, 22u);
    Press('A');
    EXPECT_EQ(CurrentView->tool, 1);
    Press('E');
    EXPECT_EQ(CurrentView->tool, 2);
    // Pressed while tool 2 is active, so this goes straight from one tool to another; the second P
    // then returns to tool 1.
    Press('P');
    EXPECT_EQ(CurrentView->tool, 3);
    Press('P');
    EXPECT_EQ(CurrentView->tool, 1);
    Press('E');
    Press(VK_ESCAPE);
    EXPECT_EQ(CurrentView->tool, 1);
    EXPECT_EQ(HelpContext, 20u);

    const uint8_t flags = PreferenceFlags;
    // Flips bit 0 and leaves the other preference bits alone, so two presses give back the
    // starting value.
    Press(VK_OEM_7, true);
    EXPECT_EQ(PreferenceFlags, flags ^ 0x01) << "Ctrl+' toggles the control points";
    Press(VK_OEM_7, true);
    EXPECT_EQ(PreferenceFlags, flags);

    // The window returns 1 for a key it has handled and 0 for one it does not know, which lets a
    // caller tell them apart.
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_F7, 1), 0) << "no key of the score window";
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_HOME, 1), 1);
}

TEST_F(SelectionKeys, ShiftedLettersReadAsTheirShiftedCodes)
{
    // Shift+D reads as the ; key; Shift+F, N, S and T as 0x4000 plus the letter.
    struct Row {
        WPARAM key;
        // Takes the form of a key state from Windows, where the top bit, 0x8000, means the key is
        // held down.
        uint16_t shift;
        int code;
    } rows[] = {{'D', 0x8000, 0xBA}, {'F', 0x8000, 0x4046}, {'N', 0x8000, 0x404E}, {'S', 0x8000, 0x4053},
                {'T', 0x8000, 0x4054}, {'R', 0x8000, 'R'},    {'D', 0, 'D'},         {VK_OEM_1, 0x8000, 0xBA}};
    // F is 0x46, so with Shift it reads as 0x4046. R has no shifted meaning and stays R, and the ;
    // key gives 0xBA with Shift too.
    for (const Row& row : rows)
        EXPECT_EQ(ScoreKeyCode(row.key, row.shift), row.code) << row.key << " " << row.shift;
}

// ---------------------------------------------------------------------------
// Insertion at the cursor

TEST_F(SelectionKeys, MarksAtTheCaretTakeTheToolsVerticalOffset)
{
    OpenScore(1);
    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& entry = system->entries[0];
    MeasureNode* node = DocumentMeasure(2);
    const int32_t x = node->attr.position + node->attr.leftOffset + 12;
    const int32_t y = entry.lyricLine - 5 * entry.lineSpace;   // position 10, the top line
    // The two colour choices get different values, so a mark that takes its colour from the wrong
    // one is noticed. Tools 16 and 18 use the first, tool 5 the second.
    CurrentColors->choice[4] = 3;
    CurrentColors->choice[6] = 9;
    struct Row {
        uint16_t tool;
        uint16_t kind;
        int8_t offset;
        uint8_t colour;
    } rows[] = {{16, 5, 12, 3}, {18, 5, -12, 3}, {5, 8, 0, 9}};
    for (const Row& row : rows) {
        CurrentToolCode = row.tool;
        CurrentToolKind = row.kind;
        // Puts the caret back in measure 0 before each mark, so finding it in measure 2 afterwards
        // proves that the point moved it there.
        PlaceCaret(0, 0, 0, 0);
        FindStaffAtPoint(x, y);
        SetCursorFromPoint(x, y);
        ASSERT_EQ(CurrentView->caretMeasure, 2);
        uint8_t* mark = InsertMarkAtCaret(7);
        ASSERT_NE(mark, nullptr) << row.tool;
        // The mark is stored with a time, worked out from the caret's x in measure 2, and not just
        // with a place on the page.
        EXPECT_EQ(EventTime(mark), GetTimeX(0, static_cast<int16_t>(CurrentView->caretPosition), 0, 2, 1));
        EXPECT_EQ(mark[2], 0x50) << row.tool;
        EXPECT_EQ(mark[3], 16);
        EXPECT_EQ(mark[4], 0);
        EXPECT_EQ(mark[5], 7);
        EXPECT_EQ(mark[6], 0);
        EXPECT_EQ(mark[7], 0);
        EXPECT_EQ(mark[8], row.colour) << row.tool;
        EXPECT_EQ(EvI16(mark, 10), CurrentView->pointOffset);
        // The point lies 5 spaces above position 0 and each space is two positions, hence 10. The
        // tool's offset is kept apart from it in byte 14 as a signed byte, so -12 is stored as
        // 0xF4.
        EXPECT_EQ(EvI16(mark, 12), 10);
        EXPECT_EQ(static_cast<int8_t>(mark[14]), row.offset) << row.tool;
        EXPECT_EQ(mark[15], 0);
    }
    CurrentToolKind = 0;
}

TEST_F(SelectionKeys, AUserExpressionBecomesATextBlockNamingItsText)
{
    OpenScore(1);
    HGLOBAL savedTable = UserExpressionTable;
    const int32_t savedCount = UserExpressionCount;
    // Zeroed memory gives the unused fields a known value. The block is movable, so its address is
    // good only between GlobalLock and GlobalUnlock, and it is filled in between.
    HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(UserExpression));
    auto* expression = static_cast<UserExpression*>(GlobalLock(table));
    expression->font = 1;
    expression->size = 14;
    expression->style = 2;
    wcscpy(expression->text, L"dolce");
    GlobalUnlock(table);
    UserExpressionTable = table;
    UserExpressionCount = 1;
    // Index 0 chooses the one entry of the table set up above.
    CurrentToolExpression = 0;

    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry& entry = system->entries[0];
    MeasureNode* node = DocumentMeasure(1);
    const int32_t x = node->attr.position + node->attr.leftOffset + 10;
    const int32_t y = entry.top - 10;
    FindStaffAtPoint(x, y);
    SetCursorFromPoint(x, y);
    PlaceUserExpressionText(x, y);

    // The call gives back no record, so the whole score is searched for a live text block. Its
    // size of 14 serves to tell it from other text blocks.
    const uint8_t* block = nullptr;
    for (int m = 0; m < CurrentDocument->header.measureCount && !block; ++m) {
        MeasureNode* measure = DocumentMeasure(m);
        uint8_t* area = MeasureEvents(measure);
        for (size_t at = 0; size_t length = EventRecordAt(area, measure->attr.capacity, at); at += length)
            if (EventKind(area + at) == KindMark && area[at + 5] == kMarkTextBlock && !EventDeleted(area + at) &&
                EvU16(area + at, 26) == 14)
                block = area + at;
    }
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[3], 86);
    // Font, size and style are copied into the block itself, while the characters are in the text
    // pool under the number held at byte 32.
    EXPECT_EQ(EvU16(block, 24), 1);
    EXPECT_EQ(EvU16(block, 26), 14);
    EXPECT_EQ(EvU16(block, 28), 2);
    const uint8_t* text = TextPoolRecord(EvU16(block, 32));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(EvU16(text, 0), 1);   // one run
    EXPECT_EQ(EvU16(text, 2), 1);   // one style
    std::wstring chars;
    // After the run and style data the characters start at byte 14, two bytes each, and a zero
    // ends them.
    for (int at = 14; EvU16(text, at); at += 2)
        chars.push_back(static_cast<wchar_t>(EvU16(text, at)));
    EXPECT_EQ(chars, L"dolce");

    // The program's own table goes back before the test's block is freed, so the global does not
    // point to freed memory.
    UserExpressionTable = savedTable;
    UserExpressionCount = savedCount;
    GlobalFree(table);
}

} // namespace
