// Slurs, ties and the drawing primitives: where their points land in a
// metafile, which pixels they ink in a DIB, and that each returns at every
// zoom and resolution with the device context as it found it.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "DibCanvas.h"
#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// Fixes the row geometry that the expected numbers rest on: base line at y 100, staff space 6,
// content from x 50 to 50 + 100 = 150, in the last measure of its system. Both tests then change
// globals freely, and the preference byte is put back afterwards because cases set and clear its
// lowest bit.
class Primitives : public RenderFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, as it opens the score and installs the fonts; TearDown
        // mirrors this by calling the base last.
        RenderFixture::SetUp();
        savedPreferences = PreferenceFlags;
        EventActiveFlag = 1;
        StaffSizeMetrics = StaffSizeMetricsRecord{2, 24, 16, 8};
        RowDrawState = RowDrawStateRecord{};
        RowDrawState.baseY = 100;
        RowDrawState.staffSpace = 6;
        RowDrawState.contentLeft = 50;
        RowDrawState.contentWidth = 100;
        RowDrawState.nextLeftOffset = kLastMeasureOfSystem;
        CurrentSettings->tieOffsetX = 0;
        CurrentSettings->tieOffsetY = 3;
    }
    void TearDown() override
    {
        PreferenceFlags = savedPreferences;
        EventActiveFlag = 1;
        RenderFixture::TearDown();
    }
    uint8_t savedPreferences = 0;
};

std::string Points(const EmfRecord* r)
{
    std::string s;
    for (const POINT& p : r->points)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// A null record or a different number of points counts as a mismatch, so callers can print the
// points on failure instead of indexing past the end.
bool SamePoints(const EmfRecord* r, const std::vector<POINT>& expected)
{
    if (!r || r->points.size() != expected.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (r->points[i].x != expected[i].x || r->points[i].y != expected[i].y)
            return false;
    return true;
}

// A font size of the music font whose filled head is exactly `width` wide.
int MusicSizeForHead(int width)
{
    // A memory context is enough for measuring glyphs; nothing is drawn. Sizes from 8 to 119 are
    // tried in rising order and the first match ends the loop. With no match the result is 0,
    // which the caller asserts against.
    HDC dc = CreateCompatibleDC(nullptr);
    int found = 0;
    for (int size = 8; size < 120 && !found; ++size) {
        HFONT previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
        if (GetGlyphWidth(dc, kGlyphFilledHead) == width)
            found = size;
        // The old font goes back in before the next size is tried, so the context holds no score
        // font when it is deleted.
        SelectObject(dc, previous);
    }
    DeleteDC(dc);
    return found;
}

// One case of the table: what to set, what to draw (into a metafile and a
// DIB alike) and what must be seen.
struct Case {
    // A null setup means the case runs on the defaults the loop restores. The draw function is
    // called twice per case, first for the metafile and then for the DIB, so it must give the same
    // picture each time and leave no state that alters the second run.
    std::string name;
    std::function<void()> setup;
    std::function<void(HDC)> draw;
    std::function<void(const MetafileRecorder&, const DibCanvas&)> check;
};

TEST_F(Primitives, TheirPointsAndInk)
{
    // Start, middle and end of the slur. The inner Bezier points expected from it lie 0.3 of the
    // way from each end to the middle in x, at the middle's y: 20 + 0.3 x 60 = 38 and 140 - 0.3 x
    // 60 = 122, both at y 30.
    const POINT slur[3] = {{20, 80}, {80, 30}, {140, 80}};
    const int headSize = MusicSizeForHead(10);
    ASSERT_GT(headSize, 0) << "some size of the music font has a head 10 units wide";
    // Being static, the buffer can be used by lambdas that capture nothing, and it outlives each
    // call that is handed its data pointer.
    static std::vector<uint8_t> record;   // the record a case draws
    // Checks how many times the same curve is drawn: the count grows with the width w. At scale
    // 72, row size 1 gives 4 x 72 x 0.0015 = 0.432 and two passes, while 0.324 for row size 0
    // stays at one.
    auto curveCount = [](int expected) {
        return [expected](const MetafileRecorder& emf, const DibCanvas& canvas) {
            EXPECT_EQ(emf.Count(EMR_POLYDRAW16), expected) << emf.Dump();
            const auto curves = emf.Of(EMR_POLYDRAW16);
            // A fatal assertion inside a lambda leaves just that lambda. It protects the index
            // below, and the loop still goes on to the next case.
            ASSERT_FALSE(curves.empty());
            EXPECT_TRUE(SamePoints(curves[0], {{20, 80}, {38, 30}, {122, 30}, {140, 80}})) << Points(curves[0]);
            // The limits are the box around the four Bezier points with a little room for the pen.
            // The curve itself stays well inside at the top: halfway along, its y is (80 + 3 x 30
            // + 3 x 30 + 80) / 8 = 42.5.
            const RECT ink = canvas.InkBounds();
            EXPECT_GE(ink.left, 19);
            EXPECT_LE(ink.right, 142);
            EXPECT_GE(ink.top, 29);
            EXPECT_LE(ink.bottom, 82);
            EXPECT_GT(canvas.CountInk(), 100);
            EXPECT_EQ(canvas.CountOtherColors(RECT{0, 0, 300, 200}, RGB(0, 0, 0)), 0) << "no antialiasing under Wine";
        };
    };
    // Looks at the first curve's start point and at the x of its end; the y of the end is not
    // compared. The start is expected one unit inside the tie's nominal start, hence 101 for a tie
    // that begins at 50 + 40 + 10 = 100.
    auto tieEnds = [](int x0, int y0, int x2) {
        return [=](const MetafileRecorder& emf, const DibCanvas&) {
            const auto curves = emf.Of(EMR_POLYDRAW16);
            ASSERT_FALSE(curves.empty()) << emf.Dump();
            EXPECT_EQ(curves[0]->points.front().x, x0) << Points(curves[0]);
            EXPECT_EQ(curves[0]->points.front().y, y0) << Points(curves[0]);
            EXPECT_EQ(curves[0]->points.back().x, x2) << Points(curves[0]);
        };
    };
    // Draws a tie in the music font of a size.
    auto drawTie = [](std::vector<uint8_t> tie, int size) {
        return [tie, size](HDC dc) {
            // The captured record is const inside this lambda, so it is copied into the shared
            // buffer. That gives DrawTie a writable pointer and both drawings a fresh record.
            record = tie;
            // The expected ends include the filled head's width in this font size, so the font is
            // selected before the tie is drawn.
            HFONT previous = SelectMusicFont(dc, size);
            DrawTie(dc, record.data());
            SelectObject(dc, previous);
        };
    };
    // Compares the four corners of a filled bar. A bar at 45 degrees still grows downwards,
    // (20,20) to (20,23), while the steeper one to (15,20) grows sideways to (18,20). A beam above
    // its line keeps y 20 as its lower edge: thickness 4 puts the upper one at 16.
    auto pathPoints = [](std::vector<POINT> corners) {
        return [corners](const MetafileRecorder& emf, const DibCanvas&) {
            // The drag flag is a global read when the check runs, after the case's setup, and not
            // when the table is built. It decides whether a plain polygon or a filled path is
            // looked for.
            const auto paths = emf.Of(DragFeedbackFlag ? EMR_POLYGON16 : EMR_POLYDRAW16);
            ASSERT_EQ(paths.size(), 1u) << emf.Dump();
            EXPECT_TRUE(SamePoints(paths[0], corners)) << Points(paths[0]);
            EXPECT_EQ(emf.Count(DragFeedbackFlag ? EMR_POLYGON16 : EMR_FILLPATH), 1) << emf.Dump();
        };
    };
    // Samples single pixels on one row. For dash 4, gap 3 and phase 4 from x 10, the gap covers 10
    // to 12, the dash 13 to 16, the next gap 17 to 19 and the next dash starts at 20. With phase
    // 2, two dash pixels remain, 10 and 11, and the gap covers 12 to 14.
    auto inkAt = [](std::vector<int> inked, std::vector<int> blank, int y) {
        return [=](const MetafileRecorder&, const DibCanvas& canvas) {
            for (int x : inked)
                EXPECT_TRUE(canvas.IsInk(x, y)) << "x " << x;
            for (int x : blank)
                EXPECT_FALSE(canvas.IsInk(x, y)) << "x " << x;
        };
    };
    // Both views are needed: the metafile shows that no arc, line or polygon was recorded, and the
    // DIB that nothing was inked by other means.
    auto noDrawing = [](const MetafileRecorder& emf, const DibCanvas& canvas) {
        EXPECT_EQ(emf.Count(EMR_ARC) + emf.Count(EMR_LINETO) + emf.Count(EMR_POLYGON16), 0) << emf.Dump();
        EXPECT_EQ(canvas.CountInk(), 0);
    };
    // Expects one text record per glyph, each a fixed whole step from the last. The count is the
    // line's length over the step, cut down: 100 / 6 gives 16, and the diagonal of 141.4 over 5
    // gives 28. Its step is 5 x 0.707 = 3.5 on each axis, rounded to 4.
    auto wave = [](int count, wchar_t glyph, POINT first, POINT step, LONG escapement) {
        return [=](const MetafileRecorder& emf, const DibCanvas&) {
            const auto glyphs = emf.Of(EMR_EXTTEXTOUTW);
            ASSERT_EQ(static_cast<int>(glyphs.size()), count) << emf.Dump();
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(glyphs[size_t(i)]->text, std::wstring(1, glyph));
                EXPECT_EQ(glyphs[size_t(i)]->points[0].x, first.x + i * step.x) << i;
                EXPECT_EQ(glyphs[size_t(i)]->points[0].y, first.y + i * step.y) << i;
            }
            // The last font created is taken to be the wave font. Its angles are in tenths of a
            // degree, counted counterclockwise: with a last argument of 1, a level line has 2700,
            // one falling at 45 degrees 2250 and one rising at 45 degrees 3150.
            const auto fonts = emf.Of(EMR_EXTCREATEFONTINDIRECTW);
            ASSERT_FALSE(fonts.empty());
            EXPECT_EQ(fonts.back()->font.lfEscapement, escapement);
            EXPECT_EQ(fonts.back()->font.lfOrientation, escapement);
            EXPECT_STREQ(fonts.back()->font.lfFaceName, L"Corvina");
            EXPECT_EQ(emf.CreatedNotDeleted(fonts.back()->index), 0) << "the wave font is deleted";
        };
    };
    // Builds a whole case from the counts of lines, arcs and arrowheads expected for an object
    // code. The setup stays null, so a case that needs one borrows the draw and check members of
    // the result.
    auto threePoint = [](uint8_t code, int lines, int arcs, int arrows, int width) {
        return Case{"three-point object code " + std::to_string(code), nullptr,
                    [code](HDC dc) {
                        record = LineMarkRecord(code);
                        const POINT points[3] = {{20, 20}, {60, 60}, {100, 20}};
                        DrawSlur(dc, points, record.data(), 0);
                    },
                    [=](const MetafileRecorder& emf, const DibCanvas& canvas) {
                        EXPECT_EQ(emf.Count(EMR_LINETO), lines) << emf.Dump();
                        EXPECT_EQ(emf.Count(EMR_ARC), arcs) << emf.Dump();
                        EXPECT_EQ(emf.Count(EMR_POLYGON16), arrows) << emf.Dump();
                        if (arrows) {
                            // The arrowhead sits on the last of the three points, (100,20), and
                            // points down: its tip is 3 units below and its base reaches 3 units
                            // to each side.
                            EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYGON16)[0], {{100, 23}, {97, 20}, {103, 20}}));
                        }
                        const auto pens = emf.Of(EMR_CREATEPEN);
                        // A width of 0 would skip the pen check. Code 50 passes 1, so a pen is
                        // expected there although no line, arc or arrowhead is.
                        if (width) {
                            ASSERT_FALSE(pens.empty()) << emf.Dump();
                            EXPECT_EQ(pens[0]->width, width);
                        }
                        // Ink must appear exactly when some shape is expected, so code 50, with
                        // three zero counts, must leave the DIB blank.
                        EXPECT_EQ(canvas.CountInk() > 0, lines + arcs + arrows > 0);
                    }};
    };
    // Each handle shows up as one alpha blend. A 5-unit square around x 20 starts at 20 - 2 = 18,
    // and the one around x 100 at 98. With 0 expected, the count alone is compared.
    auto handles = [](int expected) {
        return [=](const MetafileRecorder& emf, const DibCanvas&) {
            const auto blends = emf.Of(EMR_ALPHABLEND);
            ASSERT_EQ(static_cast<int>(blends.size()), expected) << emf.Dump();
            if (expected == 2) {
                EXPECT_EQ(blends[0]->box.left, 18);
                EXPECT_EQ(blends[0]->box.top, 18);
                EXPECT_EQ(blends[1]->box.left, 98);
            }
        };
    };
    // Draws the same two-line object in every handle case and passes 1 as the last argument, so
    // whether handles appear depends on the flags the case has set.
    auto slurWithHandles = [](HDC dc) {
        record = LineMarkRecord(48);
        const POINT points[3] = {{20, 20}, {60, 60}, {100, 20}};
        DrawSlur(dc, points, record.data(), 1);
    };

    // Some entries capture the local slur points by reference; that holds because the table is
    // built and run within this one function.
    const std::vector<Case> cases = {
        // Curve thickness: passes by pen width.
        {"slur of row size 0: w = 0.324, one curve", nullptr,
         [&](HDC dc) { DrawSlurCurve(dc, slur, 1, 0); }, curveCount(1)},
        {"slur of row size 1 at 100 %: w = 0.432, two curves", nullptr,
         [&](HDC dc) { DrawSlurCurve(dc, slur, 1, 1); }, curveCount(2)},
        {"slur of row size 3: three curves", nullptr, [&](HDC dc) { DrawSlurCurve(dc, slur, 1, 3); }, curveCount(3)},
        {"handwritten slur of row size 1: three curves", [] { CurrentDocument->header.flags |= 0x08; },
         [&](HDC dc) { DrawSlurCurve(dc, slur, 1, 1); }, curveCount(3)},
        {"vertical slur: control points on the middle point's x", nullptr,
         [](HDC dc) {
             // Both ends share x 50, so the 0.3 rule works along y instead: 20 + 0.3 x 40 = 32 and
             // 100 - 0.3 x 40 = 88, both at the middle point's x of 20.
             const POINT v[3] = {{50, 20}, {20, 60}, {50, 100}};
             DrawSlurCurve(dc, v, 0, 0);
         },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             ASSERT_EQ(emf.Count(EMR_POLYDRAW16), 1) << emf.Dump();
             EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYDRAW16)[0], {{50, 20}, {20, 32}, {20, 88}, {50, 100}}));
             EXPECT_GE(canvas.InkBounds().left, 19);
         }},
        {"while dragging: one plain Bezier, control points truncated", [] { DragFeedbackFlag = 1; },
         [](HDC dc) {
             // The middle x of 81 makes the control points fractional: 20 + 0.3 x 61 = 38.3 and
             // 140 - 0.3 x 59 = 122.3. The expected values drop the fraction.
             const POINT p[3] = {{20, 80}, {81, 30}, {140, 80}};
             DrawSlurCurve(dc, p, 1, 3);
         },
         [](const MetafileRecorder& emf, const DibCanvas&) {
             // Row size 3 gives three passes otherwise; during a drag a single Bezier record
             // replaces them all.
             EXPECT_EQ(emf.Count(EMR_POLYDRAW16), 0) << emf.Dump();
             ASSERT_EQ(emf.Count(EMR_POLYBEZIER16), 1) << emf.Dump();
             EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYBEZIER16)[0], {{20, 80}, {38, 30}, {122, 30}, {140, 80}}));
         }},
        // Ties.
        {"a 5-unit tie with a 10-unit head is widened to 20, centred", nullptr,
         drawTie(TieRecord(4, 0, 10, 25, 6), headSize),
         // Start 50 + 10 + head 10 = 70, end 75: 7 and 8 more outward; the
         // curve starts one unit in; y(6) = 82, four up for an upward curve.
         tieEnds(64, 78, 83)},
        {"a tie into the next system ends half a head before the content's end", nullptr,
         drawTie(TieRecord(-4, 0x80, 40, 8, 2), headSize),
         tieEnds(101, 100 - (2 * 24 + 4) / 8 + 4, 150 - 5)},
        {"a tie into the next measure of the system ends at its end x there",
         [] { RowDrawState.nextLeftOffset = 12; },
         drawTie(TieRecord(-4, 0x80, 40, 8, 2), headSize),
         tieEnds(101, 100 - (2 * 24 + 4) / 8 + 4, 150 + 8 + 12)},
        {"a tie from the previous system starts at the content's left edge", nullptr,
         drawTie(TieRecord(4, 0x40, 40, 60, 6), headSize),
         tieEnds(51, 78, 110)},
        {"tie offsets move the ends in and the curve away from the head",
         [] {
             // At this staff space an x offset of 4 moves each end in by 6 units. The y offset of
             // 0 leaves the curve at y 82, where the default of 3 lifts it to 78.
             CurrentSettings->tieOffsetX = 4;
             CurrentSettings->tieOffsetY = 0;
         },
         drawTie(TieRecord(4, 0, 10, 60, 6), 24),
         [&](const MetafileRecorder& emf, const DibCanvas& d) {
             // The head's width in size 24 is not known beforehand, so it is measured in a
             // separate memory context with the same font that the tie was drawn in.
             HDC probe = CreateCompatibleDC(nullptr);
             HFONT previous = SelectMusicFont(probe, 24);
             const int w = GetGlyphWidth(probe, kGlyphFilledHead);
             SelectObject(probe, previous);
             DeleteDC(probe);
             // tieEnds returns a checker, which is called here at once. The start is the content's
             // left 50, plus 10, the head, the offset 6 and the one unit inward; the end is 50 +
             // 60 less the offset.
             tieEnds(50 + 10 + w + 6 + 1, 82, 110 - 6)(emf, d);
         }},
        // Bars and beams.
        {"bar (10,10)-(20,20) of 3 is thickened vertically", nullptr,
         [](HDC dc) { FillSlantedBar(dc, 10, 10, 20, 20, 3); }, pathPoints({{10, 10}, {20, 20}, {20, 23}, {10, 13}})},
        {"steep bar (10,10)-(15,20) is thickened to the right", nullptr,
         [](HDC dc) { FillSlantedBar(dc, 10, 10, 15, 20, 3); }, pathPoints({{10, 10}, {15, 20}, {18, 20}, {13, 10}})},
        {"bar of thickness 0 is 1 thick; while dragging a GDI polygon", [] { DragFeedbackFlag = 1; },
         [](HDC dc) { FillSlantedBar(dc, 10, 10, 60, 20, 0); }, pathPoints({{10, 10}, {60, 20}, {60, 21}, {10, 11}})},
        {"beam above at 100 %: no lift, raised by its thickness", nullptr,
         [](HDC dc) { DrawThickLine(dc, 10, 60, 20, 40, 1, 4); },
         pathPoints({{10, 16}, {60, 36}, {60, 40}, {10, 20}})},
        {"beam below at 1000 %: lowered by half of 0.9 % of four spaces", [] { SetScaleFactor(720); },
         [](HDC dc) { DrawThickLine(dc, 10, 60, 20, 40, 0, 4); },
         pathPoints({{10, 19}, {60, 39}, {60, 43}, {10, 23}})},
        // Quarter arcs.
        {"quarter arc with equal x is a straight line", nullptr, [](HDC dc) { DrawQuarterArc(dc, 1, 10, 10, 10, 40); },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             EXPECT_EQ(emf.Count(EMR_ARC), 0) << emf.Dump();
             ASSERT_EQ(emf.Count(EMR_LINETO), 1);
             EXPECT_TRUE(SamePoints(emf.Of(EMR_LINETO)[0], {{10, 40}}));
             // A GDI line leaves out its last point, so the rows 10 to 39 are inked, which makes
             // 30 pixels.
             EXPECT_EQ(canvas.CountInk(RECT{10, 10, 11, 40}), 30);
         }},
        {"quarter arc with equal y is a straight line", nullptr, [](HDC dc) { DrawQuarterArc(dc, 0, 10, 20, 60, 20); },
         inkAt({10, 30, 59}, {60}, 20)},
        {"quarter arc with both x negative draws nothing", nullptr,
         [](HDC dc) { DrawQuarterArc(dc, 1, -5, 10, -1, 30); }, noDrawing},
        {"quarter arc with both y negative draws nothing", nullptr,
         [](HDC dc) { DrawQuarterArc(dc, 0, 5, -10, 40, -1); }, noDrawing},
        {"quarter arc below its chord", nullptr, [](HDC dc) { DrawQuarterArc(dc, 1, 10, 10, 40, 30); },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             ASSERT_EQ(emf.Count(EMR_ARC), 1) << emf.Dump();
             const EmfRecord* arc = emf.Of(EMR_ARC)[0];
             // The metafile keeps the box with its right and bottom included.
             EXPECT_EQ(arc->box.left, 10);
             // The ellipse is centred on (40,10), at the second x and the first y, with radii 30
             // and 20. Its box therefore runs from 10 to 70 and from -10 to 30, and the top is
             // negative although the visible quarter is not.
             EXPECT_EQ(arc->box.top, -10);
             EXPECT_EQ(arc->box.right, 70 - 1);
             EXPECT_EQ(arc->box.bottom, 30 - 1);
             EXPECT_TRUE(SamePoints(arc, {{10, 10}, {40, 30}}));
             // The lower left quarter of the ellipse round (40, 10): at
             // x = 20 it passes y = 10 + 20 sqrt(1 - (20/30)^2) = 25.
             EXPECT_GT(canvas.CountInk(RECT{20, 23, 21, 28}), 0);
             // The area starts right of the arc's left end and stops short of its lowest part, so
             // any ink in it would come from another quarter or from a chord.
             EXPECT_EQ(canvas.CountInk(RECT{30, 0, 41, 18}), 0) << "nothing above the chord";
         }},
        {"quarter arc above its chord runs from the second point", nullptr,
         [](HDC dc) { DrawQuarterArc(dc, 0, 40, 30, 10, 10); },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             ASSERT_EQ(emf.Count(EMR_ARC), 1) << emf.Dump();
             const EmfRecord* arc = emf.Of(EMR_ARC)[0];
             // Here the centre is (10,30), again with radii 30 and 20, which gives -20 to 40 and
             // 10 to 50. The quarter wanted is the upper right one, from (40,30) counterclockwise
             // to (10,10).
             EXPECT_EQ(arc->box.left, -20);
             EXPECT_EQ(arc->box.top, 10);
             EXPECT_EQ(arc->box.right, 40 - 1);
             EXPECT_EQ(arc->box.bottom, 50 - 1);
             EXPECT_TRUE(SamePoints(arc, {{40, 30}, {10, 10}}));
             EXPECT_EQ(canvas.CountInk(RECT{10, 22, 20, 40}), 0) << "nothing below the chord";
         }},
        // Dashed lines.
        {"dashed line with phase = dash starts with a gap", nullptr,
         [](HDC dc) { DrawDashedLine(dc, 10, 40, 20, 4, 3, 4); }, inkAt({13, 16, 20, 23}, {10, 11, 12, 17, 18, 19}, 20)},
        {"dashed line with phase 0 starts with a dash", nullptr,
         [](HDC dc) { DrawDashedLine(dc, 10, 40, 20, 4, 3, 0); }, inkAt({10, 13, 17}, {14, 15, 16}, 20)},
        {"dashed line with phase 2 starts with half a dash", nullptr,
         [](HDC dc) { DrawDashedLine(dc, 10, 40, 20, 4, 3, 2); }, inkAt({10, 11, 15}, {12, 13, 14}, 20)},
        {"dashed line of dash and gap 0 (small zoom) steps one unit", nullptr,
         [](HDC dc) { DrawDashedLine(dc, 10, 40, 20, 0, 0, 0); }, inkAt({10, 12, 38}, {11, 13, 39, 40}, 20)},
        {"no dash runs past the line's end", nullptr,
         [](HDC dc) { DrawDashedLine(dc, 10, 13, 20, 10, 3, 0); }, inkAt({10, 12}, {13, 14, 19}, 20)},
        // Wavy lines.
        {"wavy line of step 5 over 100 horizontal units: 20 glyphs", [] { StaffSizeMetrics.code = 1; },
         [](HDC dc) { DrawWavyLine(dc, 100, 50, 0, 50, 1); }, wave(20, 0xF067, {0, 50}, {5, 0}, 2700)},
        {"plain wavy line turns a quarter further", [] { StaffSizeMetrics.code = 2; },
         [](HDC dc) { DrawWavyLine(dc, 0, 50, 100, 50, 0); }, wave(16, 0xF06D, {0, 50}, {6, 0}, 3600)},
        {"vertical wavy line starts two steps below its top", [] { StaffSizeMetrics.code = 1; },
         [](HDC dc) { DrawWavyLine(dc, 20, 70, 20, 10, 1); }, wave(12, 0xF067, {20, 20}, {0, 5}, 0)},
        {"wavy line down at 45 degrees", [] { StaffSizeMetrics.code = 1; },
         [](HDC dc) { DrawWavyLine(dc, 100, 100, 0, 0, 1); }, wave(28, 0xF067, {0, 0}, {4, 4}, 2250)},
        {"wavy line up at 45 degrees", [] { StaffSizeMetrics.code = 1; },
         [](HDC dc) { DrawWavyLine(dc, 0, 100, 100, 0, 1); }, wave(28, 0xF067, {0, 100}, {4, -4}, 3150)},
        {"wavy line at the smallest zoom steps one unit", [] { SetScaleFactor(1); },
         [](HDC dc) { DrawWavyLine(dc, 0, 50, 100, 50, 0); }, wave(100, 0xF06D, {0, 50}, {1, 0}, 3600)},
        // Three-point objects.
        threePoint(48, 2, 0, 0, 1),
        threePoint(41, 0, 2, 1, 1),
        threePoint(43, 1, 1, 1, 1),
        threePoint(50, 0, 0, 0, 1),
        {"handwritten three-point lines are two points wide", [] { CurrentDocument->header.flags |= 0x08; },
         threePoint(48, 2, 0, 0, 2).draw, threePoint(48, 2, 0, 0, 2).check},
        {"slur of a mark: curve of its row's size at the scaled points",
         [] {
             // Row size and scale are changed together to show that both reach the curve: the size
             // sets the width, and scale 144 is twice the 72 of 100 %.
             CurrentStaves[0].size[0] = 1;
             SetScaleFactor(144);
         },
         [](HDC dc) {
             record = LineMarkRecord(33);
             // These are unscaled points. Doubled, (10,40), (40,15) and (70,40) become the slur of
             // the earlier cases, so the same four curve points are expected.
             const POINT points[3] = {{10, 40}, {40, 15}, {70, 40}};
             DrawSlur(dc, points, record.data(), 0);
         },
         [](const MetafileRecorder& emf, const DibCanvas&) {
             // w = 4 x 144 x 0.0015 = 0.864: three passes at 0.648.
             ASSERT_EQ(emf.Count(EMR_POLYDRAW16), 3) << emf.Dump();
             EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYDRAW16)[0], {{20, 80}, {38, 30}, {122, 30}, {140, 80}}));
         }},
        {"edit handles at both ends when shown", [] { PreferenceFlags |= 0x01; }, slurWithHandles, handles(2)},
        {"no edit handles while printing",
         [] {
             // The preference is switched on as well, so the missing handles can be put down to
             // printing alone.
             PreferenceFlags |= 0x01;
             PrintingFlag = 1;
         },
         slurWithHandles, handles(0)},
        {"no edit handles on an inactive event",
         [] {
             // As with printing, the preference is on, which leaves the inactive event as the one
             // reason for no handles.
             PreferenceFlags |= 0x01;
             EventActiveFlag = 0;
         },
         slurWithHandles, handles(0)},
        {"no edit handles without the control-points preference", [] { PreferenceFlags &= ~0x01; }, slurWithHandles,
         handles(0)},
        // Arrowheads, handles, frames and texts.
        {"arrowhead pointing down", nullptr, [](HDC dc) { DrawArrowHead(dc, 50, 50, 0); },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             ASSERT_EQ(emf.Count(EMR_POLYGON16), 1) << emf.Dump();
             // Flag 0 puts the tip 3 units below the given point and flag 1 puts it 3 above; the
             // base stays on y 50 from 47 to 53 in both.
             EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYGON16)[0], {{50, 53}, {47, 50}, {53, 50}}));
             EXPECT_TRUE(canvas.IsInk(50, 51));
             EXPECT_FALSE(canvas.IsInk(50, 48));
         }},
        {"arrowhead pointing up", nullptr, [](HDC dc) { DrawArrowHead(dc, 50, 50, 1); },
         [](const MetafileRecorder& emf, const DibCanvas&) {
             EXPECT_TRUE(SamePoints(emf.Of(EMR_POLYGON16)[0], {{50, 47}, {47, 50}, {53, 50}}));
         }},
        {"edit handle: a translucent 5 x 5 square around the point", nullptr,
         [](HDC dc) { DrawEditHandle(dc, 30, 40); },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             ASSERT_EQ(emf.Count(EMR_ALPHABLEND), 1) << emf.Dump();
             const RECT box = emf.Of(EMR_ALPHABLEND)[0]->box;
             EXPECT_TRUE(box.left == 28 && box.top == 38 && box.right == 33 && box.bottom == 43);
             EXPECT_EQ(canvas.CountInk(RECT{28, 38, 33, 43}), 25);
             // The total equals the count inside the square, so nothing is inked outside it.
             EXPECT_EQ(canvas.CountInk(), 25);
         }},
        {"inclusive frame", nullptr,
         [](HDC dc) {
             // Right and bottom belong to the frame here, unlike the usual GDI rectangle. Columns
             // 10 to 20 and rows 10 to 15 make it 11 by 6, and its outline has 2 x 11 pixels plus
             // 2 x 4 for the sides between the corners.
             const RECT r = {10, 10, 20, 15};
             FrameRectInclusive(dc, &r);
         },
         [](const MetafileRecorder&, const DibCanvas& canvas) {
             const RECT ink = canvas.InkBounds();
             EXPECT_TRUE(ink.left == 10 && ink.top == 10 && ink.right == 21 && ink.bottom == 16);
             EXPECT_EQ(canvas.CountInk(), 2 * 11 + 2 * 4);
         }},
        {"inclusive inversion", nullptr,
         [](HDC dc) {
             const RECT r = {10, 10, 20, 15};
             InvertRectInclusive(dc, &r);
         },
         [](const MetafileRecorder&, const DibCanvas& canvas) {
             // All of the 11 by 6 pixels are inverted, including the corner (20,15), which an
             // exclusive rectangle would leave out.
             EXPECT_EQ(canvas.CountInk(), 11 * 6);
             EXPECT_EQ(canvas.Pixel(20, 15), RGB(0, 0, 0));
         }},
        {"shadow frame: a shadow right and below", nullptr,
         [](HDC dc) {
             const RECT r = {10, 10, 20, 15};
             DrawShadowFrame(dc, &r);
         },
         [](const MetafileRecorder&, const DibCanvas& canvas) {
             const RECT ink = canvas.InkBounds();
             // The shadow adds one column at x 21 and one row at y 16, so the ink reaches one unit
             // further than the inclusive frame. It is set in from the near corners: (21,11) and
             // (11,16) stay blank.
             EXPECT_TRUE(ink.left == 10 && ink.top == 10 && ink.right == 22 && ink.bottom == 17);
             EXPECT_TRUE(canvas.IsInk(21, 12));
             EXPECT_FALSE(canvas.IsInk(21, 11));
             EXPECT_TRUE(canvas.IsInk(13, 16));
             EXPECT_FALSE(canvas.IsInk(11, 16));
         }},
        {"centred text", nullptr,
         [](HDC dc) {
             HFONT previous = SelectScoreFont(kTestTimes, dc, 20, 0);
             DrawTextString(dc, 100, 50, L"Tempo");
             SelectObject(dc, previous);
         },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             const auto texts = emf.Of(EMR_EXTTEXTOUTW);
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(texts[0]->text, L"Tempo");
             const RECT ink = canvas.InkBounds();
             // The ink's middle must lie on the given x, within 3 units for the side bearings and
             // for rounding.
             EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
             // The recorded reference point has to lie near the left edge of the ink, not at 100:
             // the text is placed by a computed start and not by a centring alignment.
             EXPECT_NEAR(100 - texts[0]->points[0].x, (100 - ink.left), 3);
         }},
        {"header number ends at its x on the header baseline", nullptr,
         [](HDC dc) {
             // The y of 34 is compared as a baseline, so baseline alignment is set before the
             // number is drawn.
             SetTextAlign(dc, TA_BASELINE);
             HFONT previous = SelectScoreFont(kTestTahoma, dc, 12, 0);
             DrawHeaderNumber(dc, 123, 200);
             SelectObject(dc, previous);
         },
         [](const MetafileRecorder& emf, const DibCanvas& canvas) {
             const auto texts = emf.Of(EMR_EXTTEXTOUTW);
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(texts[0]->text, L"123");
             EXPECT_EQ(texts[0]->points[0].y, 34);
             const RECT ink = canvas.InkBounds();
             // The number is right-aligned: its ink may end between 196 and 201 for a given x of
             // 200, which leaves room for the last digit's side bearing.
             EXPECT_LE(ink.right, 201);
             EXPECT_GE(ink.right, 196);
             EXPECT_LE(ink.bottom, 36);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each global that a setup in the table changes is put back here, so the order of cases
        // does not matter. The preference byte is the exception: every handle case sets or clears
        // its bit itself. A new case that touches another global needs a line here too.
        DragFeedbackFlag = 0;
        PrintingFlag = 0;
        EventActiveFlag = 1;
        SetScaleFactor(72);
        StaffSizeMetrics.code = 2;
        RowDrawState.nextLeftOffset = kLastMeasureOfSystem;
        CurrentSettings->tieOffsetX = 0;
        CurrentSettings->tieOffsetY = 3;
        CurrentDocument->header.flags &= ~0x08;
        CurrentStaves[0].size[0] = 0;
        if (c.setup)
            c.setup();
        // Recorder and canvas are new for each case, so counts and ink belong to that case alone.
        // The metafile is finished before any record is read.
        MetafileRecorder emf(300, 200);
        c.draw(emf.dc());
        emf.Finish();
        // Placed directly in the test body, this assertion ends the whole test, since the records
        // of a damaged metafile could not be relied on.
        ASSERT_EQ(emf.damaged(), 0u);
        DibCanvas canvas(300, 200);
        c.draw(canvas.dc());
        c.check(emf, canvas);
    }
}

// ---------------------------------------------------------------------------
// Every zoom and resolution

TEST_F(Primitives, EachReturnsAtEveryScaleAndPutsTheContextBack)
{
    // Static so that the lambdas below can use the records without capturing them.
    static std::vector<uint8_t> slurMark, lineMark, tie;
    slurMark = LineMarkRecord(33);
    lineMark = LineMarkRecord(41);
    tie = TieRecord(-4, 0x80, 20, 10, 4);
    // With this bit set and 1 passed as the last argument, the two DrawSlur entries also go
    // through the edit handles wherever printing does not suppress them.
    PreferenceFlags |= 0x01;
    const RECT box = {20, 20, 80, 60};
    struct Primitive {
        const char* name;
        bool movesPosition;   // a line primitive leaves the position at its end
        std::function<void(HDC)> draw;
    } primitives[] = {
        {"DrawSlur (slur)", false, [](HDC dc) {
             const POINT p[3] = {{20, 80}, {100, 20}, {180, 80}};
             DrawSlur(dc, p, slurMark.data(), 1);
         }},
        {"DrawSlur (arcs and arrow)", false, [](HDC dc) {
             const POINT p[3] = {{20, 80}, {100, 20}, {180, 80}};
             DrawSlur(dc, p, lineMark.data(), 1);
         }},
        {"DrawTie", false, [](HDC dc) { DrawTie(dc, tie.data()); }},
        {"DrawSlurCurve", false, [](HDC dc) {
             const POINT p[3] = {{20, 80}, {100, 20}, {180, 80}};
             DrawSlurCurve(dc, p, 0, 3);
         }},
        {"FillSlantedBar", false, [](HDC dc) { FillSlantedBar(dc, 10, 10, 200, 30, 5); }},
        {"DrawThickLine", false, [](HDC dc) { DrawThickLine(dc, 10, 200, 30, 10, 1, 5); }},
        {"DrawDashedLine", false, [](HDC dc) { DrawDashedLine(dc, 10, 300, 40, ScaleX(4), ScaleX(3), ScaleX(2)); }},
        {"DrawQuarterArc", false, [](HDC dc) { DrawQuarterArc(dc, 1, 10, 10, 80, 60); }},
        {"DrawArrowHead", false, [](HDC dc) { DrawArrowHead(dc, 50, 50, 1); }},
        {"DrawWavyLine", false, [](HDC dc) { DrawWavyLine(dc, 10, 10, 300, 90, 0); }},
        {"DrawEditHandle", false, [](HDC dc) { DrawEditHandle(dc, 40, 40); }},
        {"DrawLineSegment", true, [](HDC dc) { DrawLineSegment(dc, 5, 5, 90, 70); }},
        {"FrameRectInclusive", false, [&](HDC dc) { FrameRectInclusive(dc, &box); }},
        {"InvertRectInclusive", false, [&](HDC dc) { InvertRectInclusive(dc, &box); }},
        {"DrawShadowFrame", true, [&](HDC dc) { DrawShadowFrame(dc, &box); }},
        {"DrawTextString", false, [](HDC dc) { DrawTextString(dc, 100, 50, L"Allegro"); }},
        {"DrawHeaderNumber", false, [](HDC dc) { DrawHeaderNumber(dc, 1234, 300); }},
        {"DrawSmoothEllipse", false, [](HDC dc) { DrawSmoothEllipse(dc, 10, 10, 90, 60); }},
        {"FillSmoothRect", false, [](HDC dc) { FillSmoothRect(dc, 10, 10, 90, 60); }},
        {"DrawMusicGlyph", false, [](HDC dc) { DrawMusicGlyph(dc, 40, 40, 0xCF); }},
        {"DrawMaskedBitmap", false, [](HDC dc) { DrawMaskedBitmap(dc, 40, 40); }},
    };
    // A factor of 72 stands for 100 %, so 18 is 25 %. At factor 1 scaled lengths can shrink to
    // nothing, which is where a loop that steps by a length might fail to end.
    struct Scale {
        const char* name;
        int factor;
        uint8_t printing;
    } scales[] = {{"smallest zoom", 1, 0}, {"25 %", 18, 0}, {"100 %", 72, 0}, {"300 dpi", 300, 0},
                  {"printing at 300 dpi", 300, 1}};
    // Runs 21 primitives at 5 scales, with and without dragging, on two kinds of context: 420
    // drawings in all. Merely returning is part of what is tested.
    for (const Scale& scale : scales) {
        for (int drag = 0; drag < 2; ++drag) {
            for (const Primitive& p : primitives) {
                SCOPED_TRACE(std::string(p.name) + " at " + scale.name + (drag ? " while dragging" : ""));
                // The state is set again before each primitive, so nothing one of them changes in
                // these globals carries over to the next.
                SetScaleFactor(scale.factor);
                PrintingFlag = scale.printing;
                DragFeedbackFlag = static_cast<uint8_t>(drag);
                StaffSizeMetrics.code = 0;
                RowDrawState.staffSpace = 6;
                RowDrawState.contentLeft = 50;
                RowDrawState.contentWidth = 100;
                for (int target = 0; target < 2; ++target) {
                    DibCanvas canvas(400, 200);
                    MetafileRecorder emf(400, 200);
                    HDC dc = target ? emf.dc() : canvas.dc();
                    // A context set up as the renderer leaves it between items.
                    SetTextAlign(dc, TA_BASELINE);
                    // Colours, background mode, pen and brush differ from what a new context
                    // holds. A primitive that put back defaults instead of the former values would
                    // show up in the comparison.
                    SetBkMode(dc, TRANSPARENT);
                    SetTextColor(dc, RGB(0, 0, 0x7F));
                    SetBkColor(dc, RGB(0xFF, 0xFF, 0xC0));
                    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x7F, 0, 0));
                    HBRUSH brush = CreateSolidBrush(RGB(0, 0x7F, 0));
                    HGDIOBJ oldPen = SelectObject(dc, pen);
                    HGDIOBJ oldBrush = SelectObject(dc, brush);
                    // At the smallest zoom the scaled size may come out as 0, so at least 1 is
                    // asked for.
                    HFONT oldFont = SelectMusicFont(dc, ScaleY(24) > 0 ? ScaleY(24) : 1);
                    // Starts from a position other than (0,0), so that a primitive which moves it,
                    // or resets it to the origin, is noticed.
                    MoveToEx(dc, 3, 4, nullptr);
                    if (target)
                        emf.Mark();
                    // Taken after the whole set-up, because the comparison is by handle and by
                    // value against exactly this state. The mark just before it keeps the test's
                    // own pen and brush out of the later count of undeleted objects.
                    const DcState before = DcState::Of(dc);
                    p.draw(dc);
                    DcState after = DcState::Of(dc);
                    // For the line primitives the position is copied over before comparing, so
                    // everything except the position is still checked for them.
                    if (p.movesPosition)
                        after.position = before.position;
                    EXPECT_TRUE(after == before) << (target ? "metafile: " : "DIB: ") << after.Describe() << "\n"
                                                 << "was: " << before.Describe();
                    // The old objects are selected back before the pen and brush are deleted,
                    // since GDI does not properly free an object that is still selected.
                    SelectObject(dc, oldFont);
                    SelectObject(dc, oldBrush);
                    SelectObject(dc, oldPen);
                    DeleteObject(brush);
                    DeleteObject(pen);
                    if (target) {
                        emf.Finish();
                        // Counts objects created since the mark and never deleted, which catches a
                        // primitive that restores the context but leaks its pen, brush or font.
                        EXPECT_EQ(emf.CreatedNotDeleted(emf.MarkIndex()), 0) << emf.Dump();
                    }
                }
            }
        }
    }
}

} // namespace
