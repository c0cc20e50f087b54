// Clefs and time signatures against the staff lines they stand on, as the
// pixels of a drawn page show them: on screen at 100 % and 200 % and printed
// at 300 dpi. Each glyph's ink is measured in staff spaces from the lines the
// same page drew, so a glyph a step too high or too low shows whatever the
// cause (the drawing's y, the font's design or the scale).

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "DibCanvas.h"
#include "PageImages.h"
#include "RenderFixture.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// The five lines of a row where a column crosses them: the middle of each
// run of ink, top first.
std::vector<double> StaffLines(const DibCanvas& page, int x, int top, int bottom)
{
    std::vector<double> lines;
    for (int y = top; y < bottom; ++y) {
        if (!page.IsInk(x, y))
            continue;
        const int start = y;
        while (y + 1 < bottom && page.IsInk(x, y + 1))
            ++y;
        lines.push_back((start + y) / 2.0);
    }
    return lines;
}

struct Extent {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The glyphs between two x: clusters of columns holding ink off the staff
// lines' rows, each with its ink's extent, left to right.
std::vector<Extent> Glyphs(const DibCanvas& page, int x0, int x1, int top, int bottom, const std::vector<bool>& lineRow)
{
    std::vector<Extent> glyphs;
    bool open = false;
    for (int x = x0; x < x1; ++x) {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y) {
            if (lineRow[y - top] || !page.IsInk(x, y))
                continue;
            if (first < 0)
                first = y;
            last = y;
        }
        if (first < 0) {
            open = false;
            continue;
        }
        if (!open) {
            glyphs.push_back({x, x, first, last});
            open = true;
        }
        Extent& g = glyphs.back();
        g.right = x;
        g.top = std::min(g.top, first);
        g.bottom = std::max(g.bottom, last);
    }
    return glyphs;
}

class GlyphPlacement : public RenderFixture {
protected:
    void TearDown() override
    {
        PrintingFlag = 0;
        RenderFixture::TearDown();
    }
};

TEST_F(GlyphPlacement, ClefsAndTimeSignaturesSitOnTheirStaffLines)
{
    // A single staff over a piano staff: treble, treble and bass clefs, 4/4 in the first measure.
    LaidOutScoreShape shape;
    shape.staves = 2;
    shape.piano = true;
    shape.ties = false;
    shape.slurs = false;
    ASSERT_TRUE(GenerateLaidOutScore(shape));
    DocumentMeasure(0)->attr.flags |= kMeasureShowsMeter;

    struct Target {
        const char* what;
        PageTarget target;
    } targets[] = {{"screen 100 %", PageTarget{100, 0, false}},
                   {"screen 200 %", PageTarget{200, 0, false}},
                   {"printed 300 dpi", PageTarget{100, 300, false}}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        std::unique_ptr<DibCanvas> page = DrawPageImage(0, t.target);
        ASSERT_TRUE(page);
        const SystemNode* system = GetSystemNode(0);
        ASSERT_EQ(SystemEntryCount(system), 3);
        const MeasureNode* first = DocumentMeasure(0);
        const MeasureNode* second = DocumentMeasure(1);
        // Right of the system's start line (printed, a glyph column two units right of the edge).
        const int headerLeft = ScaleX(static_cast<int16_t>(SystemLeftEdge(system) + 3));
        const int contentLeft = ScaleX(static_cast<int16_t>(first->attr.position + static_cast<uint8_t>(first->attr.leftOffset)));
        // Just right of the first barline, where only the lines are.
        const int lineColumn = ScaleX(static_cast<int16_t>(second->attr.position + system->entries[0].lineSpace));
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE("row " + std::to_string(e));
            const SystemStaffEntry& row = system->entries[e];
            SetRowDrawRow(&row);
            // A band of the row with room for the clefs' tails.
            const int space = ScaleY(row.lineSpace);
            const int top = StaffPositionY(10) - 4 * space, bottom = StaffPositionY(2) + 4 * space;
            const std::vector<double> lines = StaffLines(*page, lineColumn, top, bottom);
            ASSERT_EQ(lines.size(), 5u);
            const double T = lines[0], B = lines[4], s = (B - T) / 4;
            std::vector<bool> lineRow(bottom - top, false);
            for (int y = top; y < bottom; ++y)
                lineRow[y - top] = page->IsInk(lineColumn, y);
            const std::vector<Extent> glyphs = Glyphs(*page, headerLeft, contentLeft, top, bottom, lineRow);
            ASSERT_GE(glyphs.size(), 2u);
            const Extent& clef = glyphs.front();
            const Extent& meter = glyphs.back();
            // In staff spaces: how far the clef reaches above the top line and below the bottom line,
            // and where the time signature's ink starts and ends below the top line.
            const double above = (T - clef.top) / s, below = (clef.bottom - B) / s;
            const double meterTop = (meter.top - T) / s, meterBottom = (meter.bottom - T) / s;
            if (row.clef == 1) {
                // The bass clef starts at the top line and ends between the second and the bottom line.
                EXPECT_NEAR(above, 0.0, 0.6) << "bass clef top";
                EXPECT_NEAR(below, -1.1, 0.5) << "bass clef end";
            } else {
                // The treble clef's curl rounds the second line: about 1.8 spaces above, 1.4 below.
                EXPECT_NEAR(above, 1.8, 0.6) << "treble clef top";
                EXPECT_NEAR(below, 1.4, 0.6) << "treble clef tail";
            }
            // 4 over 4: the numerator fills the upper half of the staff, the denominator the lower.
            EXPECT_NEAR(meterTop, 0.0, 0.5) << "numerator top";
            EXPECT_NEAR(meterBottom, 4.0, 0.5) << "denominator bottom";
        }
    }
}

} // namespace
