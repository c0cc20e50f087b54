// The order in which measures are performed: repeats, endings and jumps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

namespace {

// One measure of a form: its barlines, ending flags and numbers, and jump
// marker (-1 none).
struct FormMeasure {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t flags = 0;
    // A bit set of passes: 1 is the first, 2 the second and 4 the third, so a third ending is
    // Ending(4).
    uint8_t endings = 0;
    int marker = -1;
};

constexpr uint8_t kRepeatStart = 2;
constexpr uint8_t kRepeatEnd = 4;
constexpr uint8_t kEnding = 0x80 | 0x40;   // a one-measure ending: first and last

FormMeasure Plain() { return {}; }
FormMeasure StartRepeat() { return {kRepeatStart, 0, 0, 0, -1}; }
FormMeasure EndRepeat() { return {0, kRepeatEnd, 0, 0, -1}; }
FormMeasure BothRepeat() { return {kRepeatStart, kRepeatEnd, 0, 0, -1}; }
FormMeasure Ending(uint8_t numbers, uint8_t right = 0) { return {0, right, kEnding, numbers, -1}; }
FormMeasure Marked(int marker) { return {0, 0, 0, 0, marker}; }

// A test writes a form into the document's measures with Build, then has Played ask
// NextPerformedMeasure for one measure after another and compares the indices as text.
class PerformanceOrder : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        state = std::make_unique<PerformanceState>();
    }

    static void Build(const std::vector<FormMeasure>& form)
    {
        // EnsureMeasure takes the last index, not a count, so the form must not be empty: size() -
        // 1 would wrap to 65535. A failed ASSERT returns from Build alone and the calling test
        // goes on.
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(form.size() - 1)), 1);
        for (size_t i = 0; i < form.size(); ++i) {
            MeasureAttributes& a = DocumentMeasure(static_cast<int>(i))->attr;
            a.leftBarline = form[i].left;
            a.rightBarline = form[i].right;
            a.flags = form[i].flags;
            a.endingPasses = form[i].endings;
            // The top bit says that a marker is present, which keeps a marker of value 0 apart
            // from no marker.
            a.coda[0] = form[i].marker < 0 ? 0 : static_cast<uint8_t>(0x80 | form[i].marker);
        }
    }

    // The measures played, as the caller of the rules walks them: an index
    // past the last measure ends the performance.
    std::string Played(int limit = 40)
    {
        // One state serves every walk, so passes and jumps counted in an earlier walk have to be
        // cleared first.
        InitPerformanceState(*state);
        const int count = CurrentDocument->header.measureCount;
        std::string played;
        for (int16_t index = 0; index >= 0 && index < count; index = NextPerformedMeasure(*state, index, nullptr)) {
            if (!played.empty())
                played += ' ';
            played += std::to_string(index);
            // A form that never ends is cut off after 40 measures. The trailing dots then make the
            // comparison fail instead of leaving the test to hang.
            if (--limit == 0)
                return played + " ...";
        }
        return played;
    }

    std::unique_ptr<PerformanceState> state;
};

TEST_F(PerformanceOrder, Forms)
{
    // In the first form with endings, measure 1 carries pass bit 1 and an end repeat, so the walk
    // goes 0, 1 and back to 0. On the second pass measure 1 is skipped and measure 2, with bit 2,
    // follows: "0 1 0 2".
    const struct {
        std::vector<FormMeasure> form;
        const char* played;
        const char* name;
    } cases[] = {
        {{Plain(), Plain(), Plain()}, "0 1 2", "written order"},
        {{StartRepeat(), EndRepeat(), Plain()}, "0 1 0 1 2", "a repeated passage"},
        {{Plain(), EndRepeat(), Plain()}, "0 1 0 1 2", "a repeat back to the start"},
        {{StartRepeat(), Ending(1, kRepeatEnd), Ending(2)}, "0 1 0 2", "|: A B :| C, first ending B, second C"},
        {{BothRepeat(), BothRepeat(), Plain()}, "0 0 1 1 2", "|: A :| |: B :|"},
        {{StartRepeat(), EndRepeat(), EndRepeat(), Plain()}, "0 1 0 1 2 2 3",
         "|: A B :| C :| repeats C alone"},
        {{StartRepeat(), Ending(1, kRepeatEnd), Ending(2, kRepeatEnd), Ending(4)}, "0 1 0 2 0 3",
         "three endings, the first two repeating"},
        {{StartRepeat(), Plain(), FormMeasure{0, kRepeatEnd, 0x80 | 0x40, 0, -1}, Plain()}, "0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 3",
         "an ending without numbers goes back five times at most"},
        {{Plain(), Marked(kSegno), Marked(kToCoda), Marked(kDalSegnoAlCoda), Marked(kCoda), Marked(kDalSegno), Plain()},
         "0 1 2 3 1 2 4 5 6", "D.S. al Coda, then a second D.S. is not taken"},
        {{Plain(), Marked(kDalSegno), Plain()}, "0 1", "D.S. without a Segno ends"},
        {{Plain(), Marked(kToCoda), Plain(), Marked(kCoda), Marked(kDaCapoAlCoda)}, "0 1 2 3 4 0 1 3 4",
         "a Coda before its D.C. al Coda ends"},
        {{Plain(), Marked(kFine), Marked(kDaCapoAlFine)}, "0 1 2 0 1", "D.C. al Fine"},
        {{Plain(), Marked(kDaCapo), Plain()}, "0 1 0 1 2", "D.C. once"},
        {{Plain(), Marked(kToCoda), Marked(kDaCapoAlCoda)}, "0 1 2 0 1", "To Coda without a Coda ends"},
    };
    for (const auto& c : cases) {
        // A new document for each form keeps the measure count of a longer earlier form from
        // lengthening this walk.
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        Build(c.form);
        EXPECT_EQ(Played(), c.played) << c.name;
    }
}

TEST_F(PerformanceOrder, RepeatsSwitchedOffPlayTheWrittenOrder)
{
    // The end repeat, the numbered endings and the D.C. would each change the order. With the flag
    // set, both endings sound in turn and nothing jumps back from measure 3.
    Build({StartRepeat(), Ending(1, kRepeatEnd), Ending(2), Marked(kDaCapo)});
    CurrentSettings->PlaybackFlags |= kPlayNoForm;
    EXPECT_EQ(Played(), "0 1 2 3");
}

TEST_F(PerformanceOrder, MeasureRepeatsPlayTheMeasureAgain)
{
    // A measure with a repeat count of 2 leaves 1 more play after its second.
    Build({Plain(), Plain(), Plain()});
    InitPerformanceState(*state);
    EXPECT_EQ(NextPerformedMeasure(*state, 0, nullptr), 1);
    // The count goes 2, 1, 0, and each of those two steps returns measure 1 again. The call that
    // finds 0 moves on to measure 2 and restores -1, the value for no count running.
    state->MeasureRepeatsLeft = 2;
    EXPECT_EQ(NextPerformedMeasure(*state, 1, nullptr), 1);
    EXPECT_EQ(NextPerformedMeasure(*state, 1, nullptr), 1);
    EXPECT_EQ(state->MeasureRepeatsLeft, 0);
    EXPECT_EQ(NextPerformedMeasure(*state, 1, nullptr), 2);
    EXPECT_EQ(state->MeasureRepeatsLeft, -1);
}

TEST_F(PerformanceOrder, RepeatStarts)
{
    // A start repeat is its own start (1). Measure 2 follows an end repeat and so begins a new
    // passage, and the Coda at 3 stops the search back from 5. Indices outside 0 to 5 give -1.
    Build({Plain(), BothRepeat(), Plain(), Marked(kCoda), Plain(), EndRepeat()});
    const struct {
        int16_t index, start;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {6, -1}, {-1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindRepeatStart(c.index), c.start) << c.index;
}

}  // namespace
