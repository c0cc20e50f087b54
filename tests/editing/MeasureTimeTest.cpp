// Times within a measure (of a horizontal offset, where a voice ends) and
// the accidentals the key spelling table gives.

#include <gtest/gtest.h>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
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

TEST_F(MeasureTime, VoiceFillTime)
{
    SetStaves({2, 1});
    // Voice 1 of staff 0: a quarter at 0, a dotted eighth rest at 240, an
    // eighth raw note at 600 (ends at 720).
    RecordBuilder(KindNote, 3).Time(0).Voice(1).Staff(0).X(10).AddTo(0);
    uint8_t* rest = RecordBuilder(KindRest, 4).Time(240).Voice(1).Staff(0, 1).X(40).AddTo(0);
    SetEventDots(rest, 1, 0);
    RecordBuilder(KindRawNote, 4).Time(600).Voice(1).Staff(0).X(70).AddTo(0);
    // Neither another voice, another staff, a deleted note nor a tie counts.
    RecordBuilder(KindNote, 1).Time(600).Voice(2).Staff(0).X(70).AddTo(0);
    RecordBuilder(KindNote, 1).Time(700).Voice(1).Staff(1).X(90).AddTo(0);
    RecordBuilder(KindNote, 1).Time(700).Voice(1).Staff(0).X(90).Flags(kEventDeleted).AddTo(0);
    RecordBuilder(KindTie).Time(800).Voice(1).Staff(0).X(95).AddTo(0);
    EXPECT_EQ(GetVoiceFillTime(0, 0, 1), 720);
    EXPECT_EQ(GetVoiceFillTime(0, 0, 2), 1560) << "the whole note of voice 2 from 600";
    EXPECT_EQ(GetVoiceFillTime(0, 0, 3), 0) << "no events in the voice";
    EXPECT_EQ(GetVoiceFillTime(0, 0x40 | 0, 1), 720) << "the staff bits only";
    EXPECT_EQ(GetVoiceFillTime(1, 0, 1), 0) << "no such measure";

    // A grace note last counts by its own time; a rest is never one.
    RecordBuilder(KindNote, 5).Time(800).Voice(1).Staff(0).X(100).KindFlags(kNoteCueSize).AddTo(0);
    EXPECT_EQ(GetVoiceFillTime(0, 0, 1), 800);
    RecordBuilder(KindRest, 4).Time(840).Voice(1).Staff(0).X(104).KindFlags(kNoteCueSize).AddTo(0);
    EXPECT_EQ(GetVoiceFillTime(0, 0, 1), 960);
}

TEST_F(MeasureTime, AccidentalsOfTheKeySpelling)
{
    const struct {
        unsigned key;
        int pitch;
        uint8_t code;
        const char* name;
    } cases[] = {
        {0, 61, 1, "C sharp in C major"},
        {2, 61, 2, "D flat with two flats"},
        {9, 61, 0, "C sharp is in the signature of two sharps"},
        {9, 60, 3, "C natural against two sharps"},
        {6, 59, 0, "C flat is in the signature of six flats"},
        {6, 57, 5, "B double flat with six flats"},
        {14, 55, 4, "F double sharp with seven sharps"},
        {14, 59, 3, "B natural against seven sharps"},
        {0, -1, 0, "B below any octave: the pitch class wraps"},
        {99, 61, 1, "a key code past the table counts as C major"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyAccidentalCode(c.key, c.pitch), c.code) << c.name;
}

// The model spells pitches from its own key table: it must agree with the
// spelling table row by row (B sharp in seven sharps included: the signature
// already sharps B, so it shows no accidental).
TEST_F(MeasureTime, ModelKeyTableAgreesWithTheSpellingTable)
{
    for (unsigned key = 0; key < kKeySpellingRows; ++key) {
        const int16_t* row = KeySpellingTable[key];
        const KeyInfo& info = KeyTable(key);
        for (int letter = 0; letter < 7; ++letter)
            EXPECT_EQ(info.alteration[letter], row[letter]) << "key " << key << " letter " << letter;
        EXPECT_EQ(info.accidentals, row[kKeySpellingCount]) << "key " << key;
        EXPECT_EQ(info.tonic, row[kKeySpellingTonic]) << "key " << key;
        for (int pc = 0; pc < 12; ++pc) {
            EXPECT_EQ(info.spelling[pc].step, row[kKeySpellingLetters + pc]) << "key " << key << " class " << pc;
            EXPECT_EQ(info.spelling[pc].shown, row[kKeySpellingAlterations + pc]) << "key " << key << " class " << pc;
        }
    }
}

}  // namespace
