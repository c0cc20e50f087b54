// Selecting with the selection tool as a user does it in a score window:
// real presses, drags and double clicks (SendInput) on a laid-out score, the
// selection ranges they leave and the inverted highlight the pane shows; and
// the commands' view of it through the selection iterator.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "../common/SyntheticInput.h"
#include "../render/DibCanvas.h"
#include "../window/ScoreWindowFixture.h"
#include "dialogs/MeasureDialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// The notes the selection iterator hands to a command, as (measure, staff).
std::vector<std::pair<int, int>> Walked;
// The callback is handed the event alone, so the measure comes from IteratorParams, which holds
// the walk's current place while the callback runs. The second argument is not needed.
void CollectWalked(uint8_t* event, uint16_t)
{
    if (EventKind(event) == KindNote)
        Walked.emplace_back(IteratorParams.measure, EventStaff(event));
}

// Runs the selection iterator as a command would and returns a copy of what it visited, so a later
// call can clear Walked without touching an earlier result. A measure appears once for each of its
// notes, which is why callers put the pairs into a set.
std::vector<std::pair<int, int>> SelectedNotes()
{
    Walked.clear();
    // IteratorParams is shared by whoever walks the selection, so each field used here is set
    // before ApplyToSelection, and the event callback is cleared afterwards. Otherwise a later
    // walk could still add to Walked.
    IteratorParams.eventCallback = CollectWalked;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = kNone16;
    ApplyToSelection(0);
    IteratorParams.eventCallback = nullptr;
    return Walked;
}

// The tests speak in page points. Client and Screen turn these into pixels through the current
// view, Press and Drag send the input there, and Selection and Look read back the record and the
// picture that result.
class MouseSelection : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        // Both thru settings are globals that a click on a staff may change, so they are kept here
        // and put back in TearDown for the tests that follow.
        savedFollow_ = ThruFollowsStaff;
        savedThru_ = ThruChannelChoice;
    }
    void TearDown() override
    {
        ThruFollowsStaff = savedFollow_;
        ThruChannelChoice = savedThru_;
        ScoreWindowFixture::TearDown();
    }

    void Open(const LaidOutScoreShape& shape)
    {
        window_ = OpenLaidOutScore(shape);
        ASSERT_NE(window_, nullptr);
        pane_ = Pane(window_);
        // Synthetic keyboard input goes to the foreground window, so the frame must be in front
        // before a test holds Shift.
        SetForegroundWindow(frame_);
        Pump();
        CurrentView->tool = 1;
    }
    // Eight measures fill a page as two systems of four, so system 0 holds measures 0 to 3 and
    // system 1 holds 4 to 7. With pages = 2 there are 16 measures, and measure 8 opens page 1 as
    // the first of system 2. Ties and slurs are left out, which keeps more of the page empty for
    // presses.
    void OpenPlain(int pages = 1)
    {
        LaidOutScoreShape shape;
        shape.measures = 8 * pages;
        shape.ties = false;
        shape.slurs = false;
        Open(shape);
    }

    // The origin is taken off after scaling, so it counts in pixels, not page points. The casts
    // mean that page coordinates must fit in 16 bits.
    POINT Client(int32_t x, int32_t y) const
    {
        return {ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0],
                ScaleY(static_cast<int16_t>(y)) - CurrentView->windowOrigin[1]};
    }
    // The result holds for the view as it is now. After a page change, points have to be computed
    // again.
    POINT Screen(int32_t x, int32_t y) const
    {
        POINT point = Client(x, y);
        ClientToScreen(pane_, &point);
        return point;
    }

    // A press at a page point (double: a double click), modifiers held.
    void Press(int32_t x, int32_t y, bool twice = false, bool shift = false)
    {
        const POINT at = Screen(x, y);
        // A press within 8 pixels of the last one and inside the double click time would arrive as
        // a double click. The wait is what remains of that time plus 60 ms: with a setting of 500
        // ms and 100 ms gone by, it sleeps 460 ms. A lastPress_ of zero means there is nothing to
        // keep away from.
        if (lastPress_ && abs(at.x - last_.x) <= 8 && abs(at.y - last_.y) <= 8) {
            const DWORD since = GetTickCount() - lastPress_;
            if (since < GetDoubleClickTime() + 60)
                Sleep(GetDoubleClickTime() + 60 - since);
        }
        // The button events are sent without a position and take effect where the cursor stands,
        // so the cursor is moved first and the window gets time to see the move.
        SetCursorPos(at.x, at.y);
        Pump(20);
        if (shift)
            SendKey(VK_SHIFT, false);
        // Nothing waits between the two rounds, so the second press falls well inside the double
        // click time.
        for (int n = 0; n < (twice ? 2 : 1); ++n) {
            SendMouse(MOUSEEVENTF_LEFTDOWN);
            SendMouse(MOUSEEVENTF_LEFTUP);
        }
        // The key's release is sent after the button events, so it stands behind them in the input
        // stream and the clicks come while Shift is down.
        if (shift)
            SendKey(VK_SHIFT, true);
        Pump();
        last_ = at;
        // Taken after the messages have been handled, so time spent handling the click does not
        // shorten the pause before the next one.
        lastPress_ = GetTickCount();
    }

    // Presses at the first point, moves through the others with the button
    // held and releases at the last.
    void Drag(const std::vector<POINT>& path, bool shift = false)
    {
        // The path must hold at least one point. With a single point the button is released where
        // it went down.
        const POINT start = Screen(path[0].x, path[0].y);
        SetCursorPos(start.x, start.y);
        Pump(20);
        if (shift)
            SendKey(VK_SHIFT, false);
        // All points are converted on this thread before the press. The helper thread gets its own
        // copy and so does not read the view while the window is working on it.
        std::vector<POINT> screen;
        for (const POINT& p : path)
            screen.push_back(Screen(p.x, p.y));
        // The window's drag loop keeps this thread inside Pump until the button is up, so the
        // moves and the release must come from a second thread. Its first 250 ms let the press
        // below reach the window. A path of three points then takes 250 + 2 * 120 = 490 ms up to
        // the release.
        std::thread user([screen] {
            Sleep(250);
            for (size_t i = 1; i < screen.size(); ++i) {
                SetCursorPos(screen[i].x, screen[i].y);
                Sleep(120);
            }
            SendMouse(MOUSEEVENTF_LEFTUP);
        });
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Pump(100);   // returns once the drag loop has ended
        user.join();
        if (shift)
            SendKey(VK_SHIFT, true);
        Pump();
        // Zero makes the next Press go ahead without waiting.
        lastPress_ = 0;
    }

    // Dereferences the lookup at once, so the system and the staff must exist in the open score.
    // The last argument picks row 0 of the staff.
    static const SystemStaffEntry& Row(int system, int staff)
    {
        return *FindRowEntry(GetSystemNode(static_cast<int16_t>(system)), static_cast<uint8_t>(staff), 0);
    }
    // The page x of a measure's left edge. The view's left offset is taken off, so the value
    // belongs to the page now shown.
    static int32_t MeasureX(int measure)
    {
        return DocumentMeasure(measure)->attr.position - CurrentView->leftOffset;
    }
    static int32_t MeasureMiddle(int measure)
    {
        return MeasureX(measure) + DocumentMeasure(measure)->attr.contentWidth / 2;
    }
    // A point just left of system 0: the added 2 and the subtracted 6 leave it 4 points outside
    // the frame's left edge plus the system's indent.
    static int32_t Margin()
    {
        return CurrentView->pageFrame[0] + GetSystemNode(0)->leftIndent + 2 - CurrentView->leftOffset - 6;
    }
    // Used as a precondition before presses that are meant for empty page, since a point on a
    // score object or a page text would test something else.
    static bool HitsNothing(int32_t x, int32_t y)
    {
        return HitTestScorePoint(x, y) == nullptr && HitTestPageText(x, y) == nullptr;
    }
    // Refers to the live record, not a copy. Tests keep the reference across several gestures and
    // see each new state through it.
    static const SelectionRecord& Selection() { return *CurrentSelection; }

    // Whether the pane shows a page point inverted: the pane as painted now
    // against the page drawn alone.
    struct Shown {
        std::unique_ptr<DibCanvas> pane;
        std::unique_ptr<DibCanvas> page;
    };
    // Both pictures are made now, so a Shown goes stale with the next gesture and a test must look
    // again after it.
    Shown Look()
    {
        Shown shown;
        shown.pane = CapturePainted(window_, pane_, RDW_ERASE);
        shown.page = Reference(window_);
        return shown;
    }
    // Each channel must be 255 minus that of the bare page, so white paper is expected as black
    // and black ink as white, and the point may fall on either. No channel value equals its own
    // inverse (127 gives 128), so a point cannot pass both this and Plain.
    bool Inverted(const Shown& shown, int32_t x, int32_t y) const
    {
        const POINT p = Client(x, y);
        const COLORREF page = shown.page->Pixel(p.x, p.y);
        return shown.pane->Pixel(p.x, p.y) == RGB(255 - GetRValue(page), 255 - GetGValue(page), 255 - GetBValue(page));
    }
    bool Plain(const Shown& shown, int32_t x, int32_t y) const
    {
        const POINT p = Client(x, y);
        return shown.pane->Pixel(p.x, p.y) == shown.page->Pixel(p.x, p.y);
    }
    void SavePicture(const Shown& shown, const wchar_t* name) { shown.pane->SavePng(name); }

    HWND window_ = nullptr;
    HWND pane_ = nullptr;
    // In screen pixels, as Press compares it, not in page points.
    POINT last_ = {0, 0};
    DWORD lastPress_ = 0;
    uint8_t savedFollow_ = 0;
    uint8_t savedThru_ = 0;
};

// ---------------------------------------------------------------------------
// The rubber band

TEST_F(MouseSelection, ARubberBandSelectsTheRowsItMeetsAsOneGesture)
{
    OpenPlain();
    const SystemStaffEntry& top = Row(0, 0);
    const SystemStaffEntry& bottom = Row(0, 1);
    // From above staff 0 in measure 1 to below staff 1 in measure 2.
    const POINT from = {MeasureX(1) + 3, top.top - 12};
    // The corner lies below staff 1 and halfway into measure 2, so the band crosses both rows of
    // system 0 and ends inside a measure.
    const POINT to = {MeasureMiddle(2), bottom.bottom + 10};
    ASSERT_TRUE(HitsNothing(from.x, from.y));
    Drag({from, {MeasureMiddle(1), top.bottom}, to});

    const SelectionRecord& s = Selection();
    // An ASSERT, because the loop below indexes both ranges. The band leaves one range for each
    // row, in staff order.
    ASSERT_EQ(s.rangeCount, 2);
    EXPECT_EQ(HasSelection(*CurrentSelection), 1);
    EXPECT_EQ(s.mode, 0);
    for (int i = 0; i < 2; ++i) {
        const SelectionRange& r = s.ranges[i];
        EXPECT_EQ(r.staff, i);
        EXPECT_EQ(r.system, 0);
        EXPECT_EQ(r.rangeByte1, 0) << "an area";
        EXPECT_EQ(r.rangeByte2, 1) << "the gesture's number";
        EXPECT_EQ(r.firstMeasure, 1);
        EXPECT_EQ(r.lastMeasure, 2);
        EXPECT_GT(r.upperBound, r.lowerBound);
    }
    // The highlight holds left, top, right and bottom in page points, exactly as dragged and not
    // widened to whole measures.
    EXPECT_EQ(s.ranges[0].highlight[0], from.x);
    EXPECT_EQ(s.ranges[0].highlight[1], from.y);
    EXPECT_EQ(s.ranges[0].highlight[2], to.x);
    EXPECT_EQ(s.ranges[0].highlight[3], to.y);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.ranges[1].highlight[k], 0) << "only the first range keeps the rectangle";
    EXPECT_EQ(s.firstMeasure, 1);
    EXPECT_EQ(s.lastMeasure, 2);

    // A command walks the notes from the band's left edge in measure 1 to its
    // right edge in measure 2, on both staves.
    std::set<std::pair<int, int>> walked;
    // The set folds the many notes of a measure into one pair, so this checks which measures and
    // staves are reached, not how many notes.
    for (const auto& n : SelectedNotes())
        walked.insert(n);
    EXPECT_EQ(walked, (std::set<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));

    const Shown shown = Look();
    SavePicture(shown, L"rubber_band_selection.png");
    // Two points inside opposite corners must be inverted and three points outside them must not,
    // which pins the painted area to the dragged rectangle.
    EXPECT_TRUE(Inverted(shown, from.x + 2, from.y + 2));
    EXPECT_TRUE(Inverted(shown, to.x - 2, to.y - 2));
    EXPECT_TRUE(Plain(shown, from.x - 3, from.y + 2));
    EXPECT_TRUE(Plain(shown, to.x + 3, to.y - 2));

    // The next band, with Shift held, adds its ranges under the next number.
    const POINT from2 = {MeasureX(3) + 3, top.top - 12};
    // Two points below staff 0 is still above staff 1, so this band is expected to meet one row
    // and add one range.
    const POINT to2 = {MeasureMiddle(3), top.bottom + 2};
    Drag({from2, to2}, true);
    // The same reference now shows 2 + 1 ranges. The record's own measure span has grown to cover
    // both gestures.
    ASSERT_EQ(s.rangeCount, 3);
    EXPECT_EQ(s.ranges[2].staff, 0);
    EXPECT_EQ(s.ranges[2].rangeByte2, 2);
    EXPECT_EQ(s.lastMeasure, 3);
}

TEST_F(MouseSelection, ABandInTheGapBetweenStavesSelectsTheNearerRows)
{
    OpenPlain();
    const SystemStaffEntry& top = Row(0, 0);
    const SystemStaffEntry& bottom = Row(0, 1);
    const int32_t gapTop = top.bottom + 4;
    const int32_t gapBottom = bottom.top - 4;
    ASSERT_LT(bottom.top - top.bottom, 64) << "both rows' wider bands reach into the gap";
    // The band keeps 6 points away from either staff: with staff 0 ending at 100 and staff 1
    // starting at 140, the gap is 104 to 136 and the band runs from 106 to 134.
    const RECT band = {MeasureX(1) + 4, gapTop + 2, MeasureX(1) + 12, gapBottom - 2};
    for (int e = 0; e < 2; ++e) {
        RECT measures;
        GetSystemMeasuresRect(0, e, &measures);
        // The negated condition is an overlap test that counts touching edges. With no overlap for
        // either row, the two ranges below can come only from the wider bands that rows have for
        // this case.
        ASSERT_FALSE(band.left <= measures.right && band.right >= measures.left && band.top <= measures.bottom &&
                     band.bottom >= measures.top)
            << "the band meets no row's measures";
    }
    Drag({{band.left, band.top}, {band.right, band.bottom}});
    ASSERT_EQ(Selection().rangeCount, 2);
    EXPECT_EQ(Selection().ranges[0].staff, 0);
    EXPECT_EQ(Selection().ranges[1].staff, 1);
    EXPECT_EQ(Selection().ranges[0].rangeByte2, Selection().ranges[1].rangeByte2);
}

TEST_F(MouseSelection, AClickWithoutDragSelectsNothingAndPointsThruAtTheStaff)
{
    OpenPlain();
    ThruFollowsStaff = 1;
    // The thru choice is one more than the staff's channel: 4 gives 5 and 15 gives 16, while 255
    // gives 0. The last two cases click the same spot, so Press waits between them to keep them
    // single clicks.
    const struct {
        int staff;
        uint8_t channel;
        uint8_t thru;
    } cases[] = {{0, 4, 5}, {1, 255, 0}, {1, 15, 16}};
    for (const auto& c : cases) {
        CurrentStaves[c.staff].channel[0] = c.channel;
        const SystemStaffEntry& row = Row(0, c.staff);
        const int32_t x = MeasureX(2) + 3;
        const int32_t y = row.top - 3;
        ASSERT_TRUE(HitsNothing(x, y));
        // Any value but zero would do; it makes the reset by the click visible.
        CurrentView->playRange[0] = 7;
        Press(x, y);
        EXPECT_EQ(Selection().rangeCount, 0) << c.staff;
        EXPECT_EQ(HasSelection(*CurrentSelection), 0);
        EXPECT_EQ(CurrentView->caretStaff, c.staff);
        EXPECT_EQ(ThruChannelChoice, c.thru) << "staff " << c.staff << " channel " << int(c.channel);
        EXPECT_EQ(CurrentView->playRange[0], 0);
    }
    // Without Follow Current Staff thru stays where it is.
    ThruFollowsStaff = 0;
    // Channel 9 would give 10 if thru still followed. The expected 16 is what the last case above
    // left behind.
    CurrentStaves[0].channel[0] = 9;
    Press(MeasureX(1) + 3, Row(0, 0).top - 3);
    EXPECT_EQ(ThruChannelChoice, 16);
}

// ---------------------------------------------------------------------------
// The rectangle of two clicks

TEST_F(MouseSelection, TwoShiftClicksSpanARectangleOnTheCaretRow)
{
    OpenPlain();
    const SystemStaffEntry& row = Row(0, 1);
    const POINT first = {MeasureX(1) + 3, row.top - 6};
    // Both corners lie by staff 1, one 6 points above it and the other 6 points below, so the
    // rectangle belongs to that row alone.
    const POINT second = {MeasureMiddle(2), row.bottom + 6};
    ASSERT_TRUE(HitsNothing(first.x, first.y));
    ASSERT_TRUE(HitsNothing(second.x, second.y));
    Press(first.x, first.y, false, true);
    // The first Shift click stores a corner and selects nothing. The second uses the corner up, so
    // the count goes back to 0 as the range appears.
    EXPECT_EQ(CurrentView->pendingPointCount, 1);
    EXPECT_EQ(Selection().rangeCount, 0);
    Press(second.x, second.y, false, true);
    EXPECT_EQ(CurrentView->pendingPointCount, 0);
    const SelectionRecord& s = Selection();
    ASSERT_EQ(s.rangeCount, 1);
    const SelectionRange& r = s.ranges[0];
    EXPECT_EQ(r.staff, 1);
    EXPECT_EQ(r.rangeByte1, 0);
    EXPECT_EQ(r.rangeByte2, 1);
    EXPECT_EQ(r.firstMeasure, 1);
    EXPECT_EQ(r.lastMeasure, 2);
    EXPECT_EQ(r.highlight[0], first.x);
    EXPECT_EQ(r.highlight[1], first.y);
    EXPECT_EQ(r.highlight[2], second.x);
    EXPECT_EQ(r.highlight[3], second.y);
    EXPECT_EQ(HasSelection(*CurrentSelection), 1);
    const Shown shown = Look();
    EXPECT_TRUE(Inverted(shown, first.x + 2, first.y + 2));
    EXPECT_TRUE(Plain(shown, first.x + 2, first.y - 3));
}

TEST_F(MouseSelection, TwoCornersOnDifferentPagesSelectEverythingBetweenThem)
{
    OpenPlain(2);
    // First corner on page 0: staff 0, measure 2 (system 0).
    const SystemStaffEntry& firstRow = Row(0, 0);
    const POINT first = {MeasureMiddle(2), firstRow.top - 4};
    ASSERT_TRUE(HitsNothing(first.x, first.y));
    Press(first.x, first.y, false, true);
    ASSERT_EQ(CurrentView->pendingPointCount, 1);
    // The stored corner has to survive the page change. The messages are handled before the second
    // point is worked out, because its coordinates depend on the page in view.
    GoToPage(1);
    Pump();
    // Second corner on page 1: staff 1, measure 9 (system 2, the page's first).
    const SystemStaffEntry& lastRow = Row(2, 1);
    const POINT second = {MeasureMiddle(9), lastRow.bottom + 4};
    ASSERT_TRUE(HitsNothing(second.x, second.y));
    Press(second.x, second.y, false, true);

    // Per staff: the rest of measure 2, measure 3, system 1 (4-7) whole,
    // measure 8 and the start of measure 9.
    const SelectionRecord& s = Selection();
    // Five spans on each of two staves give 10 ranges.
    ASSERT_EQ(s.rangeCount, 10);
    std::vector<std::pair<int, int>> spans[2];
    // Sorting the spans by staff leaves open how the two staves alternate in the record, while the
    // order within each staff is still checked.
    for (int i = 0; i < s.rangeCount; ++i)
        spans[s.ranges[i].staff].emplace_back(s.ranges[i].firstMeasure, s.ranges[i].lastMeasure);
    const std::vector<std::pair<int, int>> expected = {{2, 2}, {3, 3}, {4, 7}, {8, 8}, {9, 9}};
    EXPECT_EQ(spans[0], expected);
    EXPECT_EQ(spans[1], expected);
    for (int i = 0; i < s.rangeCount; ++i) {
        const SelectionRange& r = s.ranges[i];
        // Only the two ends are partial. The range in measure 2 starts at the corner's time and
        // runs to the end of the measure; the one in measure 9 starts at 0 and stops short of its
        // end.
        if (r.firstMeasure == 2) {
            EXPECT_GT(r.startTime, 0);
            EXPECT_EQ(r.endTime, DocumentMeasure(2)->attr.measureTicks);
        }
        if (r.lastMeasure == 9) {
            EXPECT_EQ(r.startTime, 0);
            EXPECT_GT(r.endTime, 0);
            EXPECT_LT(r.endTime, DocumentMeasure(9)->attr.measureTicks);
        }
    }
    EXPECT_EQ(s.firstMeasure, 2);
    EXPECT_EQ(s.lastMeasure, 9);
}

// ---------------------------------------------------------------------------
// Staff rows from the margin, measure columns, the page's rows

TEST_F(MouseSelection, AMarginClickSelectsTheRowAcrossTheSystemOrTheScore)
{
    OpenPlain();
    const SystemStaffEntry& row = Row(0, 1);
    const int32_t middle = (row.top + row.bottom) / 2;
    Press(Margin(), middle);
    const SelectionRecord& s = Selection();
    ASSERT_EQ(s.rangeCount, 1);
    // The byte tells the kind of range, as these tests see it: 0 for a free rectangle, 1 for a row
    // through one system, 2 for a row through the whole score and 4 for whole measures.
    EXPECT_EQ(s.ranges[0].rangeByte1, 1);
    EXPECT_EQ(s.ranges[0].staff, 1);
    EXPECT_EQ(s.ranges[0].firstMeasure, 0);
    EXPECT_EQ(s.ranges[0].lastMeasure, 3);
    EXPECT_EQ(s.ranges[0].endTime, DocumentMeasure(3)->attr.measureTicks);

    // Again with Shift on the same row: the range is replaced, not doubled.
    Press(Margin(), middle, false, true);
    EXPECT_EQ(s.rangeCount, 1);
    {
        const Shown shown = Look();
        // A point 2 inside the right end of the highlight, which itself stops 2 short of the frame
        // less the system's right indent.
        const int32_t right = CurrentView->pageFrame[2] - GetSystemNode(0)->rightIndent - 2 - 2;
        for (const int32_t x : {MeasureX(0) + 2, MeasureMiddle(2), right}) {
            // The highlight reaches beyond the staff lines: 14 points above and below are still
            // inverted, 20 points below are not.
            EXPECT_TRUE(Inverted(shown, x, row.top - 14)) << x;
            EXPECT_TRUE(Inverted(shown, x, row.bottom + 14)) << x;
        }
        EXPECT_TRUE(Plain(shown, MeasureMiddle(2), row.bottom + 20));
        EXPECT_TRUE(Plain(shown, MeasureMiddle(2), Row(1, 1).top)) << "the next system is not selected";
    }
    // On the other row a second range comes.
    const SystemStaffEntry& other = Row(0, 0);
    Press(Margin(), (other.top + other.bottom) / 2, false, true);
    ASSERT_EQ(s.rangeCount, 2);
    // Ranges stand in the order they were made, so staff 0 comes second here although it is the
    // upper row.
    EXPECT_EQ(s.ranges[1].staff, 0);
    SavePicture(Look(), L"staff_rows_selected.png");

    // A double click: the row through the whole score.
    Press(Margin(), middle, true);
    // Without Shift the double click clears both earlier ranges first, and one range is left for
    // the whole score.
    ASSERT_EQ(s.rangeCount, 1);
    EXPECT_EQ(s.ranges[0].rangeByte1, 2);
    EXPECT_EQ(s.ranges[0].lastMeasure, CurrentDocument->header.measureCount - 1);
    EXPECT_EQ(IsStaffRowSelected(1, 0, 7), 1);
    EXPECT_EQ(IsStaffRowSelected(0, 0, 0), 0);
    std::set<int> measures;
    for (const auto& n : SelectedNotes())
        measures.insert(n.first);
    EXPECT_EQ(measures.size(), size_t(CurrentDocument->header.measureCount));
}

TEST_F(MouseSelection, DoubleClickedMeasuresGrowIntoWholeRowsOfTheSystem)
{
    OpenPlain();
    const SystemStaffEntry& top = Row(0, 0);
    const SystemStaffEntry& bottom = Row(0, 1);
    const int32_t gap = (top.bottom + bottom.top) / 2;   // outside either staff row
    for (int m = 0; m < 4; ++m) {
        const int32_t x = MeasureMiddle(m);
        ASSERT_TRUE(HitsNothing(x, gap)) << m;
        // The first double click starts a new selection and the later ones extend it with Shift.
        Press(x, gap, true, m > 0);
        const SelectionRecord& s = Selection();
        // Neighbouring measures are joined to the range already there. After measure 2 there are
        // still two ranges, each covering 0 to 2, rather than six.
        ASSERT_EQ(s.rangeCount, 2) << "one range per staff row after measure " << m;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s.ranges[i].firstMeasure, 0) << m;
            EXPECT_EQ(s.ranges[i].lastMeasure, m) << m;
            // Once measure 3 completes the system, the kind changes from 4 to 1, the same as after
            // a click in the margin.
            EXPECT_EQ(s.ranges[i].rangeByte1, m < 3 ? 4 : 1) << m;
        }
    }
    const Shown shown = Look();
    SavePicture(shown, L"measure_column_rows.png");
    EXPECT_TRUE(Inverted(shown, MeasureMiddle(1), top.top - 14));
    EXPECT_TRUE(Inverted(shown, MeasureMiddle(3), bottom.bottom + 14));
}

TEST_F(MouseSelection, AFullSelectionTakesNoFurtherRanges)
{
    OpenPlain();
    SelectionRecord& s = *CurrentSelection;
    // Filled by hand up to one free slot, since reaching the limit with gestures would take very
    // many of them.
    for (int i = 0; i < kMaxSelectionRanges - 1; ++i) {
        SelectionRange& r = s.ranges[i];
        r = SelectionRange{};
        r.system = 1;
        r.staff = 0;
        r.firstMeasure = r.lastMeasure = 5;
        r.rangeByte1 = 4;
    }
    s.rangeCount = kMaxSelectionRanges - 1;
    // HasSelection gives access to the flag itself. It is set here because no gesture has done so
    // for the handmade ranges.
    HasSelection(s) = 1;
    HDC dc = GetDC(pane_);
    // The system has two staves but one slot is left, so the call must stop after staff 0 instead
    // of writing past the array.
    SelectSystemColumn(dc, 0, 1);
    EXPECT_EQ(s.rangeCount, kMaxSelectionRanges) << "staff 0 took the last range, staff 1 none";
    EXPECT_EQ(s.ranges[kMaxSelectionRanges - 1].staff, 0);
    // With the record full, the other ways of adding a range must leave the count alone too.
    SelectRowMeasures(dc, 1, 0, 2, 0, 2);
    SelectStaffFromMargin(dc, 0, 1, 0, 0);
    EXPECT_EQ(s.rangeCount, kMaxSelectionRanges);
    ReleaseDC(pane_, dc);
}

TEST_F(MouseSelection, DoubleClickingAPageButtonSelectsEveryRowOfThePage)
{
    LaidOutScoreShape shape;
    shape.staves = 4;
    shape.measures = 12;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 3;
    shape.ties = false;
    shape.slurs = false;
    Open(shape);
    ASSERT_EQ(GetPageNode(0)->systemCount, 3);
    Click(window_, {468 + 12, 11}, true);
    const SelectionRecord& s = Selection();
    ASSERT_EQ(s.rangeCount, 12);
    // The ranges run system by system and by staff within each: range 6 is system 1, staff 2,
    // measures 4 to 7. The picture below checks that same row at measure 5.
    for (int i = 0; i < 12; ++i) {
        const SelectionRange& r = s.ranges[i];
        EXPECT_EQ(r.rangeByte1, 4);
        EXPECT_EQ(r.system, i / 4);
        EXPECT_EQ(r.staff, i % 4);
        EXPECT_EQ(r.firstMeasure, 4 * (i / 4));
        EXPECT_EQ(r.lastMeasure, 4 * (i / 4) + 3);
    }
    const Shown shown = Look();
    const SystemStaffEntry& row = Row(1, 2);
    EXPECT_TRUE(Inverted(shown, MeasureMiddle(5), (row.top + row.bottom) / 2));
}

// ---------------------------------------------------------------------------
// Picking notes with a Shift-drag

TEST_F(MouseSelection, AShiftDragPicksEveryNoteItPassesAndKeepsPickedOnes)
{
    OpenPlain();
    // The heads of staff 0's notes in measure 1.
    SystemStaffEntry* entry = FindRowEntry(GetSystemNode(0), 0, 0);
    std::vector<uint8_t*> notes;
    std::vector<POINT> heads;
    ForEachLive(DocumentMeasure(1), [&](uint8_t* r) {
        if (EventKind(r) == KindNote && EventStaff(r) == 0)
            notes.push_back(r);
    });
    ASSERT_GE(notes.size(), 3u);
    // GetNoteRect is given a note but no staff, so the geometry of the note's row has to be set
    // before the rectangles are asked for.
    ASSERT_TRUE(SetStaffGeometry(1, entry));
    for (uint8_t* note : notes) {
        RECT rect;
        GetNoteRect(note, &rect);
        heads.push_back({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    // Set directly in the record, so that the drag meets a note already picked and would show up
    // if it toggled notes instead.
    notes[1][7] |= kEventPicked;   // picked already: it stays picked
    Drag({heads[0], heads[1], heads[2]}, true);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(EventPicked(notes[i])) << "note " << i;
    if (notes.size() > 3) {
        EXPECT_FALSE(EventPicked(notes[3])) << "not passed";
    }
    // Picking single notes sets mode 1, where a rubber band leaves 0, and it records a range for
    // the measure as well.
    EXPECT_EQ(Selection().mode, 1);
    EXPECT_GE(Selection().rangeCount, 1);
    EXPECT_EQ(Selection().ranges[0].firstMeasure, 1);

    // A Shift-drag that starts on a picked note unpicks.
    Drag({heads[0], heads[1]}, true);
    // The note under the press decides for the whole drag: it was picked, so the notes passed are
    // cleared. Note 2 is not passed and keeps its mark.
    EXPECT_FALSE(EventPicked(notes[0]));
    EXPECT_FALSE(EventPicked(notes[1]));
    EXPECT_TRUE(EventPicked(notes[2]));
}

// ---------------------------------------------------------------------------
// Where a point falls in a system

TEST_F(MouseSelection, APointFallsInTheMeasureThatHoldsIt)
{
    OpenPlain();
    SystemNode* system = GetSystemNode(0);
    const SystemStaffEntry* entry = FindRowEntry(system, 0, 0);
    const MeasureNode* m1 = DocumentMeasure(1);
    // Where the notes of measure 1 begin: its left edge plus the room at its start.
    const int32_t content1 = MeasureX(1) + m1->attr.leftOffset;
    // The lyricLine is staff position 0 and a line space is two positions, so one space above
    // gives 2 and one below gives -2. Points beyond the system are clamped: far left gives time 0
    // of measure 0, far right the full length of measure 3. A barline's x belongs to the measure
    // it opens.
    const struct {
        const char* name;
        int32_t x, y;
        int measure;
        int time;   // -1: not checked
        int position;
    } cases[] = {
        {"left of the system", -500, entry->lyricLine, 0, 0, 0},
        {"start of measure 1's notes", content1, entry->lyricLine - entry->lineSpace, 1, 0, 2},
        {"past the system", 32000, entry->lyricLine + entry->lineSpace, 3, DocumentMeasure(3)->attr.measureTicks, -2},
        {"measure 2's barline", MeasureX(2), entry->lyricLine, 2, 0, 0},
    };
    for (const auto& c : cases) {
        MeasurePosition at{};
        ASSERT_EQ(PointToMeasurePosition(c.x, system, c.y, entry, &at), 1) << c.name;
        EXPECT_EQ(at.measure, c.measure) << c.name;
        EXPECT_EQ(at.time, c.time) << c.name;
        EXPECT_EQ(at.staffPosition, c.position) << c.name;
    }
    // Without a system there is no place to find, and the function reports that with 0.
    MeasurePosition unused{};
    EXPECT_EQ(PointToMeasurePosition(0, nullptr, 0, entry, &unused), 0);
}

} // namespace
