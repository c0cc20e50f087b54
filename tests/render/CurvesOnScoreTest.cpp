// The ties and slurs of a generated score laid out by the program, drawn the
// way the page walk draws them into a DIB and a metafile: ink only between
// their notes or ends and within their curvature, plain GDI Beziers while the
// drag loops draw their feedback and GDI+ curves otherwise.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// Page size in pixels at scale factor 72, which is 100 %. The canvases grow with the factor, to
// 1280 x 840 at 144.
constexpr int kPageWidth = 640;
constexpr int kPageHeight = 420;

// A failed assertion in SetUp keeps the test body from running, so the tests can count on a
// generated score with two systems on page 0.
class CurvesOnScore : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE(GenerateLaidOutScore(LaidOutScoreShape{}));
        ASSERT_GE(CurrentDocument->header.systemCount, 2);
        ASSERT_EQ(GetSystemNode(1)->page, 0) << "both systems on page 0";
    }
};

// Points into the current document and owns nothing.
struct Row {
    const SystemNode* system;
    const SystemStaffEntry* entry;
};

// Walks the shown rows of page 0 and their measures as the page walk does:
// the row state set, the row's music font selected, each measure's state
// set; `onRow` gets each row as it starts, `visit` each live record of it.
template <typename Visit, typename OnRow>
void WalkPage(HDC dc, Visit visit, OnRow onRow)
{
    // Scale factor and drag flag must be set before the walk, as the font is sized and the curves
    // are drawn during it.
    const PageNode* page = GetPageNode(0);
    SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem));
    for (int i = 0; i < page->systemCount && system; ++i, system = system->next) {
        for (int e = 0; e < SystemEntryCount(system); ++e) {
            const SystemStaffEntry* entry = &system->entries[e];
            // Bit 0 marks a shown row; hidden rows get neither callback.
            if (!(entry->flags & 1))
                continue;
            SetRowDrawRow(entry);
            StaffSizeMetrics.code = entry->size & 3;
            // The table gives the unscaled font size by row kind and by the low two bits of the
            // size code; ScaleY brings it to the current factor.
            const int size = ScaleY(StaffSizeTable[entry->kind][entry->size & 3].fontSize);
            HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
            onRow(Row{system, entry});
            for (int k = 0; k < system->measureCount; ++k) {
                const int16_t m = static_cast<int16_t>(system->firstMeasure + k);
                // The second argument is true only for the system's last measure.
                SetRowDrawMeasure(m, k + 1 == system->measureCount);
                // A measure holds the records of all its staff rows, so those of other rows are
                // filtered out by the row number in byte 4.
                ForEachLive(DocumentMeasure(m), [&](uint8_t* r) {
                    if (r[4] == entry->staffRow)
                        visit(Row{system, entry}, m, r);
                });
            }
            // Each row puts back the font it found, so the next row's selection again starts from
            // the caller's font.
            SelectObject(dc, previous);
        }
    }
}

template <typename Visit>
void WalkPage(HDC dc, Visit visit)
{
    WalkPage(dc, visit, [](const Row&) {});
}

// The pieces of a slur on the page: one, or two when it runs onto another
// system.
std::vector<std::vector<POINT>> SlurPieces(uint8_t* mark, int16_t measure)
{
    // Points 0 to 2 are the start, middle and end of the first piece, and 3 to 5 those of a piece
    // on another system. The array is not initialized here, so the test of p[5] relies on
    // GetEventPagePoint writing zeros there for a slur in one piece.
    POINT p[6];
    GetEventPagePoint(mark, measure, 1, p);
    std::vector<std::vector<POINT>> pieces = {{p[0], p[1], p[2]}};
    if (p[5].x != 0 || p[5].y != 0)
        pieces.push_back({p[3], p[4], p[5]});
    return pieces;
}

// Takes any record and ignores those that are not curves. A tie is one call, while a slur needs
// one call for each piece.
void DrawCurve(HDC dc, uint8_t* r, int16_t m)
{
    if (EventKind(r) == KindTie) {
        DrawTie(dc, r);
    } else if (IsLineMark(r)) {
        for (const auto& piece : SlurPieces(r, m))
            DrawSlur(dc, piece.data(), r, 0);
    }
}

// Must accept the same records as DrawCurve, or the count of expected curves would no longer match
// what is drawn.
bool IsCurve(const uint8_t* r) { return EventKind(r) == KindTie || IsLineMark(r); }

// The note of the row at a time in a measure (in the next measure for time
// 0 of a tie over the barline), with its head's left x in device units.
struct NoteHead {
    // When this stays false, x and position are still 0 and mean nothing, so callers check it
    // first.
    bool found = false;
    int x = 0;
    int position = 0;
};

NoteHead FindNoteHead(int16_t measure, uint8_t staffRow, uint16_t time)
{
    NoteHead head;
    MeasureNode* node = DocumentMeasure(measure);
    ForEachLive(node, [&](uint8_t* r) {
        // The first matching note wins, so in a chord the head found is that of the first live
        // record.
        if (!head.found && EventKind(r) == KindNote && r[4] == staffRow && EventTime(r) == time) {
            head.found = true;
            // Works from the measure node and not from RowDrawState, because the note may be in
            // the measure after the one being drawn. The sum is scaled once, so rounding does not
            // add up.
            head.x = ScaleX(static_cast<int16_t>(ClampScrollOffset(node->attr.position) + node->attr.leftOffset +
                                                 EventX(r)));
            head.position = EventStaffPosition(r);
        }
    });
    return head;
}

int HeadWidth(HDC dc)
{
    // Measures in the font selected in dc, so it gives the row's head width only from inside a
    // WalkPage callback.
    return GetGlyphWidth(dc, kGlyphFilledHead);
}

TEST_F(CurvesOnScore, TiesLieBetweenTheirNotesAndWithinTheirCurvature)
{
    for (int factor : {72, 144}) {
        SetScaleFactor(factor);
        DibCanvas canvas(kPageWidth * factor / 72, kPageHeight * factor / 72);
        int ties = 0, overBarline = 0, toSystemEnd = 0;
        WalkPage(canvas.dc(), [&](const Row& row, int16_t m, uint8_t* r) {
            if (EventKind(r) != KindTie)
                return;
            SCOPED_TRACE("tie of measure " + std::to_string(m) + " at " + std::to_string(EventTime(r)) + " on row " +
                         std::to_string(row.entry->staffRow) + ", factor " + std::to_string(factor));
            ++ties;
            const int w = HeadWidth(canvas.dc());
            // Cleared for each tie, so the ink bounds belong to this tie alone.
            canvas.Clear();
            DrawTie(canvas.dc(), r);
            const RECT ink = canvas.InkBounds();
            // Inside the lambda a failed ASSERT leaves only this visit; the walk goes on with the
            // next record.
            ASSERT_GT(canvas.CountInk(), 0);
            EXPECT_EQ(canvas.CountOtherColors(RECT{0, 0, canvas.width(), canvas.height()}, RGB(0, 0, 0)), 0)
                << "hard edges: Wine's GDI+ does not antialias";

            const NoteHead start = FindNoteHead(m, row.entry->staffRow, EventTime(r));
            ASSERT_TRUE(start.found);
            EXPECT_GE(ink.left, start.x + w - 1) << "starts right of its first head";
            const bool intoNext = TieIntoNextMeasure(r);
            // A tie into the next measure has no second head on this system when its measure is
            // the last one, so it is checked against the system's end instead.
            const bool lastOfSystem = m + 1 == row.system->firstMeasure + row.system->measureCount;
            if (!intoNext) {
                const NoteHead end = FindNoteHead(m, row.entry->staffRow, TieEndTime(r));
                ASSERT_TRUE(end.found);
                EXPECT_LE(ink.right, end.x + 1) << "ends left of its second head";
                EXPECT_GE(ink.right, end.x - 2);
            } else if (lastOfSystem) {
                ++toSystemEnd;
                // RowDrawState still describes measure m, so this is the right edge of the last
                // measure's content.
                const int contentEnd = ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + RowDrawState.contentWidth));
                EXPECT_LE(ink.right, contentEnd - w / 2 + 1) << "half a head before the system's end";
            } else {
                ++overBarline;
                // A tie over the barline ends on the note at time 0 of the next measure.
                const NoteHead end = FindNoteHead(static_cast<int16_t>(m + 1), row.entry->staffRow, 0);
                ASSERT_TRUE(end.found);
                EXPECT_GT(ink.right, ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + RowDrawState.contentWidth)))
                    << "runs over the barline";
                EXPECT_LE(ink.right, end.x + 1) << "ends left of the next measure's head";
            }
            // Vertically: from the ends, lifted off the head, towards the
            // side of its curvature, never past it.
            const int curvature = TieCurve(r);
            const int s = RowDrawState.staffSpace;
            // The offset and the curvature both count quarters of a staff space.
            const int lift = ScaleY(static_cast<int16_t>(CurrentSettings->tieOffsetY * s / 4));
            // Positive curvature bends upwards. As y grows downwards, both the lift and the
            // curvature are then subtracted: a curvature of 4 puts the control height one staff
            // space above the ends.
            const int yEnds = StaffPositionY(start.position) + (curvature > 0 ? -lift : lift);
            const int yControl = yEnds - ScaleY(static_cast<int16_t>(curvature * s / 4));
            EXPECT_GE(ink.top, std::min(yEnds, yControl) - 2);
            EXPECT_LE(ink.bottom, std::max(yEnds, yControl) + 3);
            const int depth = std::abs(yControl - yEnds);
            // A Bezier does not reach its control points. With both at the control height it bends
            // to 3/4 of the depth, so half leaves room for rounding.
            EXPECT_GE(ink.bottom - ink.top, depth / 2) << "it bends";
        });
        // Each of the two rows has eight ties inside measures and three over barlines, 22 in all.
        // Of those three, two stay within a system and one stops at its end, which gives the 4 and
        // 2 below.
        EXPECT_EQ(ties, 2 * (8 + 3)) << "every tie of page 0: one in each measure, three over barlines";
        EXPECT_EQ(overBarline, 2 * 2);
        EXPECT_EQ(toSystemEnd, 2 * 1);
    }
}

TEST_F(CurvesOnScore, SlursLieBetweenTheirEndsAndWithinTheirCurvature)
{
    for (int factor : {72, 144}) {
        SetScaleFactor(factor);
        DibCanvas canvas(kPageWidth * factor / 72, kPageHeight * factor / 72);
        int slurs = 0, split = 0;
        WalkPage(canvas.dc(), [&](const Row& row, int16_t m, uint8_t* r) {
            if (!IsLineMark(r))
                return;
            (void)row;
            for (const auto& piece : SlurPieces(r, m)) {
                SCOPED_TRACE("slur " + std::to_string(MarkCode(r)) + " of measure " + std::to_string(m) + ", factor " +
                             std::to_string(factor));
                ++slurs;
                canvas.Clear();
                DrawSlur(canvas.dc(), piece.data(), r, 0);
                POINT p[3];
                // DrawSlur gets the unscaled page points, so the expected hull is scaled here
                // separately.
                for (int i = 0; i < 3; ++i)
                    p[i] = POINT{ScaleX(static_cast<int16_t>(piece[i].x)), ScaleY(static_cast<int16_t>(piece[i].y))};
                // The curve lies in the hull of its ends and control points.
                const bool horizontal = MarkCode(r) == 33;
                // The control points take the middle point's height and lie 3/10 of the way from
                // start to middle and 7/10 from middle to end. With x at 100, 150 and 200 they
                // fall at 115 and 185. For other mark codes x and y change roles.
                const POINT c1 = horizontal ? POINT{p[0].x + 3 * (p[1].x - p[0].x) / 10, p[1].y}
                                            : POINT{p[1].x, p[0].y + 3 * (p[1].y - p[0].y) / 10};
                const POINT c2 = horizontal ? POINT{p[1].x + 7 * (p[2].x - p[1].x) / 10, p[1].y}
                                            : POINT{p[1].x, p[1].y + 7 * (p[2].y - p[1].y) / 10};
                // A Bezier stays inside the convex hull of its four points, so their bounding box
                // limits the ink; the margins below allow for pen width and rounding.
                const int left = std::min({p[0].x, p[2].x, c1.x, c2.x}), right = std::max({p[0].x, p[2].x, c1.x, c2.x});
                const int top = std::min({p[0].y, p[2].y, c1.y, c2.y}), bottom = std::max({p[0].y, p[2].y, c1.y, c2.y});
                const RECT ink = canvas.InkBounds();
                ASSERT_GT(canvas.CountInk(), 0);
                EXPECT_GE(ink.left, left - 2);
                EXPECT_LE(ink.right, right + 3);
                EXPECT_GE(ink.top, top - 2);
                EXPECT_LE(ink.bottom, bottom + 3);
                // It reaches both ends.
                for (const POINT& end : {p[0], p[2]})
                    EXPECT_GT(canvas.CountInk(RECT{end.x - 2, end.y - 2, end.x + 3, end.y + 3}), 0)
                        << "ink at (" << end.x << "," << end.y << ")";
                EXPECT_EQ(canvas.CountOtherColors(RECT{0, 0, canvas.width(), canvas.height()}, RGB(0, 0, 0)), 0);
            }
            // Counted once per slur, outside the loop over pieces, whereas the slurs counter adds
            // both pieces of a split one.
            split += SlurPieces(r, m).size() > 1 ? 1 : 0;
        });
        EXPECT_GE(slurs, 2 * 8 + 2 * 3 + 1) << "the slurs of page 0";
        EXPECT_EQ(split, 2) << "a slur of each staff runs onto the next system";
    }
}

// Per curve: the passes of the smooth curve (POLYDRAW16) or the one plain
// Bezier (POLYBEZIER16), and the same ends either way.
TEST_F(CurvesOnScore, DragFeedbackDrawsPlainBeziersElseSmoothCurves)
{
    // Start and end of each curve in drawing order: index 0 for the smooth curves, 1 for the drag
    // feedback.
    std::vector<std::pair<POINT, POINT>> ends[2];
    for (int drag = 0; drag < 2; ++drag) {
        DragFeedbackFlag = static_cast<uint8_t>(drag);
        MetafileRecorder emf(kPageWidth, kPageHeight);
        int curves = 0;
        WalkPage(emf.dc(), [&](const Row&, int16_t m, uint8_t* r) {
            if (!IsCurve(r))
                return;
            // Counts what DrawCurve is about to draw: one for a tie, one per piece for a slur.
            curves += EventKind(r) == KindTie ? 1 : static_cast<int>(SlurPieces(r, m).size());
            DrawCurve(emf.dc(), r, m);
        });
        emf.Finish();
        const auto smooth = emf.Of(EMR_POLYDRAW16);
        const auto plain = emf.Of(EMR_POLYBEZIER16);
        if (drag) {
            EXPECT_EQ(static_cast<int>(plain.size()), curves) << "one plain Bezier per curve";
            EXPECT_TRUE(smooth.empty());
        } else {
            EXPECT_TRUE(plain.empty());
            // Size 2 rows at 100 %: w = 5 x 72 x 0.0015 = 0.54, passes of
            // 0.405: three.
            EXPECT_EQ(static_cast<int>(smooth.size()), 3 * curves);
        }
        for (const EmfRecord* r : drag ? plain : smooth) {
            // One Bezier is its start, two control points and its end, so points 0 and 3 are the
            // ends compared later.
            ASSERT_EQ(r->points.size(), 4u);
            // The passes of one smooth curve share a start, so a record that starts where the last
            // stored curve did is skipped and three passes leave one entry. This needs
            // neighbouring curves to start at different points; otherwise the list would come out
            // short and the size check below would fail.
            if (!drag && !ends[0].empty() && ends[0].back().first.x == r->points[0].x &&
                ends[0].back().first.y == r->points[0].y)
                continue;   // the second pass of the same curve
            ends[drag].push_back({r->points[0], r->points[3]});
        }
        EXPECT_EQ(emf.CreatedNotDeleted(), 1) << "only the row's music font stays in the cache";
    }
    // The lists are compared by index, so they must have the same length first.
    ASSERT_EQ(ends[0].size(), ends[1].size());
    for (size_t i = 0; i < ends[0].size(); ++i) {
        EXPECT_EQ(ends[0][i].first.x, ends[1][i].first.x) << i;
        EXPECT_EQ(ends[0][i].first.y, ends[1][i].first.y) << i;
        EXPECT_EQ(ends[0][i].second.x, ends[1][i].second.x) << i;
        EXPECT_EQ(ends[0][i].second.y, ends[1][i].second.y) << i;
    }
}

// The page's ties and slurs with their note heads and staff lines, for people.
TEST_F(CurvesOnScore, PictureOfThePage)
{
    // Factors 72 and 216 are 100 % and 300 %, which also name the two picture files.
    for (int factor : {72, 216}) {
        SetScaleFactor(factor);
        DibCanvas canvas(kPageWidth * factor / 72, kPageHeight * factor / 72);
        HDC dc = canvas.dc();
        SetTextAlign(dc, TA_BASELINE);
        // Without this the glyphs' background boxes would paint over the staff lines and curves
        // already drawn.
        SetBkMode(dc, TRANSPARENT);
        WalkPage(
            dc,
            [&](const Row&, int16_t m, uint8_t* r) {
                // Here the note is always in the measure being drawn, so contentLeft can serve as
                // its origin.
                if (EventKind(r) == KindNote)
                    DrawMusicGlyph(dc, ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + EventX(r))),
                                   StaffPositionY(EventStaffPosition(r)), kGlyphFilledHead);
                DrawCurve(dc, r, m);
            },
            [&](const Row& row) {
                // The row callback runs before any measure of the row is set, so the left edge
                // comes from the first measure's node and not from RowDrawState.
                const MeasureNode* first = DocumentMeasure(row.system->firstMeasure);
                const int left = ScaleX(static_cast<int16_t>(ClampScrollOffset(first->attr.position)));
                const int right = ScaleX(static_cast<int16_t>(CurrentView->pageFrame[2] - row.system->rightIndent));
                // The five lines stand at the even staff positions 2 to 10; the odd ones between
                // them are the spaces.
                for (int line = 0; line < 5; ++line)
                    DrawLineSegment(dc, left, StaffPositionY(2 + 2 * line), right, StaffPositionY(2 + 2 * line));
            });
        // Only a coarse check that the page is not blank; the picture itself is judged by eye.
        EXPECT_GT(canvas.CountInk(), 1000);
        EXPECT_FALSE(canvas.SavePng(L"curves-on-score-" + std::to_wstring(factor * 100 / 72) + L".png").empty());
    }
}

} // namespace
