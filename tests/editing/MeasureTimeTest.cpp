// Times of horizontal offsets within a measure.

#include <gtest/gtest.h>

#include "../model/OpenScoreFixture.h"
#include "editing/Editing.h"
#include "model/ScoreModel.h"

namespace {

class MeasureTime : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(EnsureMeasure(0), 1);
        Shape(960, 108, 20);
    }

    static void Shape(uint16_t ticks, uint16_t width, uint8_t startWidth)
    {
        MeasureNode* node = DocumentMeasure(0);
        node->attr.measureTicks = ticks;
        node->attr.timeWidth = width;
        node->attr.leftOffset = static_cast<int8_t>(startWidth);
    }
};

TEST_F(MeasureTime, OffsetsToTicks)
{
    const struct {
        uint16_t ticks, width;
        uint8_t startWidth;
        int x, inside;
        int16_t time;
        const char* name;
    } cases[] = {
        {960, 108, 20, 54, 1, 480, "half the content width"},
        {960, 108, 20, 74, 0, 480, "from the barline, the start width taken off"},
        {960, 108, 20, 1, 1, 9, "8.9 ticks round up"},
        {960, 108, 20, 200, 1, 1778, "beyond the content width"},
        {960, 108, 20, 5000, 1, 32767, "held at the largest time"},
        {960, 108, 20, -10, 1, 0, "left of the content"},
        {960, 108, 20, 10, 0, 0, "left of the start width"},
        {960, 108, 0, 0, 0, 0, "x 0 of a measure without start decorations"},
        {960, 108, 200, 250, 0, 444, "a start width above 127 is unsigned"},
        {960, 0, 20, 54, 1, 0, "a measure without width"},
        {0, 108, 20, 54, 1, 0, "a measure without length"},
    };
    for (const auto& c : cases) {
        Shape(c.ticks, c.width, c.startWidth);
        EXPECT_EQ(XToMeasureTime(c.x, 0, c.inside), c.time) << c.name;
    }
}

TEST_F(MeasureTime, MissingMeasuresGiveZero)
{
    EXPECT_EQ(XToMeasureTime(54, 1, 1), 0);
    EXPECT_EQ(XToMeasureTime(54, -1, 1), 0);
    EXPECT_EQ(XToMeasureTime(54, 32767, 1), 0);
}

}  // namespace
