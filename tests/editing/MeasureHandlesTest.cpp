// The handles of endings and coda phrases in a score window: where each one
// is found, and a press on one with the selection tool reaching the drag
// that moves it.

#include <gtest/gtest.h>

#include <windows.h>

#include "../window/ScoreWindowFixture.h"
#include "editing/Editing.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Opens a laid-out score with two endings and a coda phrase, then checks their handles from the
// inside out. The first test asks the hit test directly, with a measure and a point in page
// coordinates. The second lets FindSystemAtPoint work out the measure for a point, then sends the
// same point through the window as a real click and reads which drag was started from
// LastInterimClick. Ties and slurs are switched off in the score. The last test checks the
// tolerance box alone and needs no window.
class MeasureHandles : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        LaidOutScoreShape shape;
        shape.ties = false;
        shape.slurs = false;
        shape.endingMeasure = 1;   // "1." over measures 1-2, "2." over measure 3
        window_ = OpenLaidOutScore(shape);
        ASSERT_NE(window_, nullptr);
        // A coda phrase ("Fine" or the like) on measure 3, 10 half spaces up.
        MeasureAttributes& attr = DocumentMeasure(3)->attr;
        attr.coda[0] = 0x80 | 1;
        // The 10 half spaces are five line spaces, which is where the 5 * s in the coda cases of
        // the handle test comes from.
        attr.coda[1] = 10;
        attr.coda[2] = 4;
        attr.coda[3] = 0;
        CurrentView->tool = 1;
        SetForegroundWindow(frame_);
        Pump();
    }
    // Measure positions are stored for the whole score; taking off the view's left offset gives
    // the x that the hit tests expect.
    static int32_t MeasureX(int measure) { return DocumentMeasure(measure)->attr.position - CurrentView->leftOffset; }

    HWND window_ = nullptr;
};

TEST_F(MeasureHandles, EachHandleOfAnEndingAndACodaPhraseIsFound)
{
    const SystemStaffEntry& row = *FindRowEntry(GetSystemNode(0), 0, 0);
    const int s = row.lineSpace;
    const int x0 = MeasureX(1);
    // Multiplies before dividing, so an odd line space loses at most half a point: with s = 7 the
    // line is 24 above the staff top, not 21.
    const int line = row.top - 7 * s / 2;    // the bracket's line
    const int hook = row.top - 1 * s / 2;    // the lower end of its hook
    const MeasureNode* second = DocumentMeasure(2);
    const int x1 = MeasureX(2) + second->attr.contentWidth - 2 - s / 2;   // closed by the repeat barline
    const struct {
        const char* name;
        int measure;
        int x, y;
        // Expected result: 0 the line's start, 1 the hook's lower end, 2 the closing end, 3 the
        // number text, 4 the coda phrase, -1 nothing. The closing end belongs to the ending's last
        // measure, so the same point gives 2 for measure 2 and -1 for measure 1.
        int part;
    } cases[] = {
        {"the line's start", 1, x0, line, 0},
        {"3 points off both ways", 1, x0 + 3, line - 3, 0},
        {"4 points right of it", 1, x0 + 4, line, -1},
        {"the hook's lower end", 1, x0 - 3, hook + 3, 1},
        {"the number text", 1, x0 + s + 1, row.top - 3 * s / 2 - 2, 3},
        {"left of the number text", 1, x0 + s - 1, row.top - 3 * s / 2 - 2, -1},
        {"the closing end", 2, x1, hook, 2},
        {"the closing end, on its first measure", 1, x1, hook, -1},
        {"the coda phrase", 3, MeasureX(3) + 6, row.lyricLine - 5 * s - 2, 4},
        {"the coda phrase on another measure", 2, MeasureX(3) + 6, row.lyricLine - 5 * s - 2, -1},
        {"inside the staff", 1, x0 + 10, row.top + 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestMeasureHandles(0, static_cast<int16_t>(c.measure), static_cast<int16_t>(c.x),
                                        static_cast<int16_t>(c.y)),
                  c.part)
            << c.name;

    // Without the ending flags nothing of the bracket is found.
    DocumentMeasure(1)->attr.flags &= static_cast<uint8_t>(~0xC0);
    // The very point that gave part 0 in the first case.
    EXPECT_EQ(HitTestMeasureHandles(0, 1, static_cast<int16_t>(x0), static_cast<int16_t>(line)), -1);
}

TEST_F(MeasureHandles, APressOnAHandleStartsItsDrag)
{
    const SystemStaffEntry& row = *FindRowEntry(GetSystemNode(0), 0, 0);
    const int s = row.lineSpace;
    const POINT page = {MeasureX(3) + 1, row.top - 7 * s / 2};
    // Starts from values that differ from the expected 0, 3 and 0, so an output left unwritten
    // fails the checks.
    uint16_t system = 99;
    int16_t measure = -1;
    int part = -1;
    ASSERT_EQ(FindSystemAtPoint(static_cast<int16_t>(page.x), static_cast<int16_t>(page.y), &system, &measure, &part),
              1);
    EXPECT_EQ(system, 0);
    EXPECT_EQ(measure, 3);
    EXPECT_EQ(part, 0);

    // Emptied first, so that a handler found afterwards can only come from this click.
    LastInterimClick = {};
    // The reverse of what the window does with a press: page points are scaled to pixels, then the
    // scroll origin is taken off.
    const POINT client = {ScaleX(static_cast<int16_t>(page.x)) - CurrentView->windowOrigin[0],
                          ScaleY(static_cast<int16_t>(page.y)) - CurrentView->windowOrigin[1]};
    Click(Pane(window_), client);
    ASSERT_NE(LastInterimClick.handler, nullptr);
    EXPECT_STREQ(LastInterimClick.handler, "DragEndingOrCodaPhrase");
    EXPECT_EQ(LastInterimClick.flag, 0);

    // Far from every handle nothing is found.
    EXPECT_EQ(FindSystemAtPoint(static_cast<int16_t>(page.x + 40), static_cast<int16_t>(row.top + 2), &system,
                                &measure, &part),
              0);
}

TEST(NearHandle, TheBoxRunsTwoPointsBeforeAndThreeAfter)
{
    // For a handle at 10,20 the hits run over x 8..13 and y 18..23, ends included. Each miss is
    // one point outside on a single axis, so every edge is tested by itself.
    const struct {
        int x, y, result;
    } cases[] = {{10, 20, 1}, {8, 18, 1}, {13, 23, 1}, {7, 20, 0}, {14, 20, 0}, {10, 17, 0}, {10, 24, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NearHandle(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), 10, 20), c.result)
            << c.x << "," << c.y;
}

} // namespace
