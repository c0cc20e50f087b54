// The Notes menu's tie, slur and beam commands on a score shown in its
// window: run through the frame's command dispatcher on a selected measure,
// they make the records and the pane shows them as the page renderer draws
// them.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "../model/RecordBuilder.h"
#include "ScoreWindowFixture.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

namespace {

class NotesCommands : public ScoreWindowFixture {};

int CountKind(int16_t measure, uint8_t kind, uint8_t code = 0)
{
    int count = 0;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        if (EventKind(r) == kind && (kind != KindMark || r[5] == code))
            ++count;
    });
    return count;
}

// The pane's rectangle (pixels) of what staff row 0 of the measure holds.
RECT PaneRectOfRow(int16_t measure)
{
    RECT rect = {};
    GetEventRect(0, 0, measure, &rect);
    ScaleRect(&rect);
    OffsetRect(&rect, -CurrentView->windowOrigin[0], -CurrentView->windowOrigin[1]);
    InflateRect(&rect, 4, 12);
    return rect;
}

TEST_F(NotesCommands, TieSlurAndBeamOnBeatThroughTheMenuCommands)
{
    HWND window = OpenScore(1);
    ASSERT_NE(window, nullptr);
    // Measure 1 of the first staff gets eight eighths: G G A B B A G G, the
    // equal neighbours to be tied.
    const int16_t measure = 1;
    MeasureNode* node = DocumentMeasure(measure);
    ASSERT_NE(node, nullptr);
    ForEachLive(node, [](uint8_t* r) {
        if (EventStaff(r) == 0)
            MarkEventDeleted(r);
    });
    CompactMeasure(measure);
    const int positions[8] = {4, 4, 5, 6, 6, 5, 4, 4};
    const uint8_t pitches[8] = {67, 67, 69, 71, 71, 69, 67, 67};
    for (int i = 0; i < 8; ++i) {
        const uint16_t time = static_cast<uint16_t>(i * 120);
        ASSERT_NE(RecordBuilder(KindNote, 4)
                      .Time(time)
                      .Staff(0)
                      .X(static_cast<int16_t>(TimeToMeasureX(time, DocumentMeasure(measure))))
                      .Position(positions[i])
                      .Pitch(pitches[i])
                      .Byte(18, 80)
                      .AddTo(measure),
                  nullptr);
    }
    // Spaced as entry spaces them.
    SpaceMeasures(0, 0, measure, measure, 0, 7, 0, 0, 0, 0);
    InvalidateRect(Pane(window), nullptr, TRUE);
    Pump();
    const RECT area = PaneRectOfRow(measure);
    const auto before = Capture(window);
    const int inkBefore = before->CountInk(area);

    // The measure of the first staff selected, as a click on its row selects it.
    SelectionRecord& selection = *CurrentSelection;
    selection.wholeScore = 0;
    selection.mode = 0;
    selection.rangeCount = 1;
    SelectionRange& range = selection.ranges[0];
    range = SelectionRange{};
    range.system = MeasureToSystemIndex(measure);
    range.firstMeasure = range.lastMeasure = measure;
    range.endPosition = 32767;
    range.endTime = 32767;
    range.upperBound = 32767;
    range.lowerBound = -32767;
    ShiftDown = 0;
    for (int command : {IDM_NOTES_BEAMS_BEAM_ON_BEAT, IDM_NOTES_TIE_NOTES, IDM_NOTES_SLUR_NOTES}) {
        FrameCommand(static_cast<WPARAM>(command), 0);
        Pump();
    }
    EXPECT_EQ(CountKind(measure, KindBeamGroup), 2) << "two beats of four";
    EXPECT_EQ(CountKind(measure, KindTie), 3);
    EXPECT_EQ(CountKind(measure, KindMark, 33), 1) << "one slur over the measure";
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 5) << "the last command's undo: \"Add Item\"";

    // Shown without the selection: what the page renderer draws, with more
    // ink in the measure than the flagged notes had.
    selection.rangeCount = 0;
    InvalidateRect(Pane(window), nullptr, TRUE);
    Pump();
    const auto shown = Capture(window);
    const auto reference = Reference(window);
    shown->SavePng(L"notes-commands-tie-slur-beam.png");
    EXPECT_GT(shown->CountInk(area), inkBefore) << "beams, ties and a slur";
    // Dark pixels (smoothed curves leave a paler fringe that may differ).
    auto dark = [](COLORREF c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; };
    int compared = 0, differing = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, shown->height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, shown->width()); ++x) {
            ++compared;
            differing += dark(shown->Pixel(x, y)) != dark(reference->Pixel(x, y));
        }
    EXPECT_GT(compared, 0);
    EXPECT_LT(differing, compared / 100 + 1) << "the pane shows the page as drawn";
}

}  // namespace
