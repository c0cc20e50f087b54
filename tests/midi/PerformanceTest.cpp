// Performance state: dynamics, hairpins, slurs, pedal and MIDI event marks,
// played lengths and velocities.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "../model/OpenScoreFixture.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

using Record = std::array<uint8_t, 36>;

// Tests feed hand-built records to the performance code. RenderMarkEvent changes the state of a
// voice and may return a MIDI message, AdvanceDynamicRamps moves ramps and slurs on by one tick,
// and ComputePlayDuration and ComputePlayVelocity read the result for a note.
class Performance : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 1});
        ASSERT_EQ(EnsureMeasure(3), 1);
        // Four measures of 960 ticks, 200 points wide.
        for (int m = 0; m < 4; ++m) {
            MeasureNode* node = DocumentMeasure(m);
            // With 960 ticks over a width of 200, one point is 4.8 ticks: x 100 is tick 480 and x
            // 50 is tick 240. The expected spans below rest on these numbers.
            node->attr.measureTicks = 960;
            node->attr.contentWidth = 200;
            node->attr.timeWidth = 200;
        }
        state = std::make_unique<PerformanceState>();
        // This comes after the staves are set up because the state takes its programs and volumes
        // from them. A test that changes a staff or a playback flag which the starting state
        // depends on has to call it again.
        InitPerformanceState(*state);
        SeedPerformanceRandom(1);
    }

    // Builds a 16-byte mark at the front of a zeroed 36-byte buffer. Kind and voice share byte 2,
    // and byte 3 holds the record's own length, which tells readers how many of the bytes count.
    static Record Mark(uint8_t code, uint16_t time = 0, uint8_t staff = 0, uint8_t voice = 0, int16_t x = 8)
    {
        Record r{};
        SetEvU16(r.data(), 0, time);
        r[2] = static_cast<uint8_t>(KindMark | voice);
        r[3] = 16;
        r[4] = staff;
        r[5] = code;
        SetEvI16(r.data(), 10, x);
        return r;
    }

    // A line mark (slur or hairpin) from x in its measure to endX in the
    // measure `endOffset` later.
    static Record LineMark(uint8_t code, uint16_t time, int16_t x, int16_t endOffset, int16_t endX,
                           uint8_t shape = 0)
    {
        Record r = Mark(code, time, 0, 0, x);
        // The end point at bytes 18 to 21 and the shape at byte 26 lie past a plain mark's 16
        // bytes, so the length has to grow to take them in.
        r[3] = 28;
        SetEvI16(r.data(), 18, endOffset);
        SetEvI16(r.data(), 20, endX);
        r[26] = shape;
        return r;
    }

    // The defaults give a quarter of 240 ticks in voice 0 of staff 0. Bytes 16 and 17, the stored
    // play duration, stay 0, which means that the written length is used.
    static Record Note(uint16_t ticksCode = 3, uint8_t velocity = 80, int16_t x = 8, uint8_t staff = 0,
                       uint8_t voice = 0)
    {
        Record r{};
        r[2] = static_cast<uint8_t>(KindNote | voice);
        r[3] = kNoteLength;
        r[4] = staff;
        r[5] = static_cast<uint8_t>(ticksCode);
        SetEvI16(r.data(), 10, x);
        r[15] = 60;
        r[18] = velocity;
        r[19] = 64;
        return r;
    }

    // Bits 0x80 and 0x40 of byte 14 say whether bytes 24 and 26 hold an articulation code. A code
    // of 0 leaves its bit alone, so calling this again on the same note does not remove an earlier
    // articulation.
    static void Articulate(Record& note, uint8_t first, uint8_t second = 0)
    {
        if (first) {
            note[14] |= 0x80;
            note[24] = first;
        }
        if (second) {
            note[14] |= 0x40;
            note[26] = second;
        }
    }

    // Writes a copy of a record into a measure.
    static void Place(int16_t measure, const Record& r)
    {
        uint8_t* to = OpenEventSpace(measure, EventTime(r.data()), EventLength(r.data()));
        ASSERT_NE(to, nullptr);
        // The space was opened for the record's own length, so only that much is copied. The full
        // 36 bytes of the buffer would run over whatever follows a 16-byte mark.
        memcpy(to, r.data(), EventLength(r.data()));
    }

    // Returns a reference into the state, so tests can set a voice's values through it as well as
    // read them.
    VoiceState& Voice(int staff = 0, int voice = 0) { return PerformanceVoice(*state, staff, voice); }

    std::unique_ptr<PerformanceState> state;
};

TEST_F(Performance, StartsAtTheFullRangeWithTheStaffsProgramAndVolume)
{
    CurrentStaves[1].program[2] = 41;
    CurrentStaves[1].gain[2] = 101;
    CurrentStaves[1].program[3] = 200;   // not a program: none
    // The flag is set before the state is initialized because it decides whether the staff's
    // volume goes into controller 7. Here the volume byte 101 comes out as 100; with the flag
    // cleared further down, the controller stays 0.
    CurrentSettings->PlaybackFlags |= kPlayNoVolume;
    InitPerformanceState(*state);
    EXPECT_EQ(state->MeasureRepeatsLeft, -1);
    EXPECT_EQ(Voice(1, 2).UpperVelocity, 127);
    EXPECT_EQ(Voice(1, 2).LowerVelocity, 0);
    EXPECT_EQ(Voice(1, 2).Program, 41);
    EXPECT_EQ(Voice(1, 2).Controllers[7], 100) << "volume chased when dynamics send no volume";
    EXPECT_EQ(Voice(1, 3).Program, 0);

    CurrentSettings->PlaybackFlags &= static_cast<uint8_t>(~kPlayNoVolume);
    InitPerformanceState(*state);
    EXPECT_EQ(Voice(1, 2).Controllers[7], 0);
}

TEST_F(Performance, DynamicsSetTheVelocityRangeAndSendTheVolume)
{
    // Levels lie 12 apart and each range spans 12, so 0x83 gives 43 + 3 x 12 = 79 at the top and
    // 67 at the bottom. The volume sent is the midpoint, 73, unless the staff's volume byte scales
    // it.
    const struct {
        uint8_t code;
        uint8_t gain;
        uint8_t upper, lower, volume;
    } cases[] = {
        {0x83, 0, 79, 67, 73},     // level 3 at the default velocities
        {0x80, 0, 43, 31, 37},
        {0x86, 0, 115, 103, 109},
        {0x87, 0, 127, 115, 121},  // the loudest level reaches 127
        {0x83, 65, 79, 67, 37},    // scaled by the staff's volume byte: 73 x 65 >> 7
        {0x83, 255, 79, 67, 73},   // a volume byte past 128 is no volume
    };
    for (const auto& c : cases) {
        CurrentStaves[0].gain[0] = c.gain;
        InitPerformanceState(*state);
        // The temporary record lives until the end of the full expression, so its data() is valid
        // throughout the call but must not be kept for later.
        const PerformanceMessage m = RenderMarkEvent(*state, Mark(c.code).data(), 0, 0);
        EXPECT_EQ(Voice().UpperVelocity, c.upper) << int(c.code);
        EXPECT_EQ(Voice().LowerVelocity, c.lower) << int(c.code);
        // Status 0xB0 with controller 7 is MIDI's channel volume.
        EXPECT_EQ(m.status, 0xB0);
        EXPECT_EQ(m.data1, 7);
        EXPECT_EQ(m.data2, c.volume) << int(c.code) << " gain " << int(c.gain);
    }
}

TEST_F(Performance, DynamicsSwitchedOff)
{
    CurrentSettings->PlaybackFlags = kPlayNoVolume;
    PerformanceMessage m = RenderMarkEvent(*state, Mark(0x83).data(), 0, 0);
    EXPECT_EQ(m.status, 0) << "no volume controller";
    EXPECT_EQ(Voice().LowerVelocity, 67) << "velocities still follow";

    CurrentSettings->PlaybackFlags = kPlayNoVolume | kPlayNoDynamicVelocity;
    // The state is not reset after the first mark. Had 0x86 been played, the lower bound would be
    // 103, so the 67 shows that the earlier range was left alone.
    m = RenderMarkEvent(*state, Mark(0x86).data(), 0, 0);
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(Voice().LowerVelocity, 67) << "dynamics not played at all";
}

TEST_F(Performance, HairpinsChasedOrWithoutLengthApplyAtOnce)
{
    CurrentSettings->HairpinChange = 0x80 | 10;   // always by 10
    RenderMarkEvent(*state, Mark(0x83).data(), 0, 0);
    // The last three rows end left of their start in the same measure and therefore fall by 10,
    // although their shape bit is 0. In the last, x 20 is tick 96, before the mark's own tick 480,
    // so there is no span to ramp over.
    const struct {
        Record hairpin;
        int chasing;
        uint8_t upper, lower;
        int volumeChanged;
        const char* name;
    } cases[] = {
        {LineMark(kMarkHairpin, 0, 8, 1, 100), 1, 89, 77, 0, "chased crescendo"},
        {LineMark(kMarkHairpin, 0, 8, 1, 100, 1), 1, 69, 57, 0, "chased diminuendo (shape bit)"},
        {LineMark(kMarkHairpin, 0, 100, 0, 50), 1, 69, 57, 0, "ending left of its start in its own measure"},
        {LineMark(kMarkHairpin, 480, 108, 0, 100), 0, 69, 57, 1, "a span of 0 ticks: at once"},
        {LineMark(kMarkHairpin, 480, 108, 0, 20), 0, 69, 57, 1, "an end before its time: at once"},
    };
    for (const auto& c : cases) {
        // The range of level 3 is put back by hand, since each hairpin moves it by 10 and the next
        // row expects to start from 67 to 79.
        Voice().UpperVelocity = 79;
        Voice().LowerVelocity = 67;
        Voice().VolumeChanged = 0;
        EXPECT_EQ(RenderMarkEvent(*state, c.hairpin.data(), 0, c.chasing).status, 0) << c.name;
        EXPECT_EQ(Voice().UpperVelocity, c.upper) << c.name;
        EXPECT_EQ(Voice().LowerVelocity, c.lower) << c.name;
        // A hairpin returns no message of its own. When it is played rather than chased, this
        // field records that the volume has moved.
        EXPECT_EQ(Voice().VolumeChanged, c.volumeChanged) << c.name;
        EXPECT_EQ(Voice().RampTicks, 0) << c.name;
    }
}

TEST_F(Performance, HairpinRampsOverItsSpan)
{
    CurrentSettings->HairpinChange = 0x80 | 10;
    RenderMarkEvent(*state, Mark(0x83).data(), 0, 0);
    // From tick 480 of measure 0 to x 100 of measure 1 (tick 480): 960 ticks.
    RenderMarkEvent(*state, LineMark(kMarkHairpin, 480, 104, 1, 100).data(), 0, 0);
    EXPECT_EQ(Voice().RampTicks, 960);
    // The step is in 1024ths of a velocity and is cut to a whole number: 10 x 1024 / 960 is 10.
    // Over 960 ticks that adds up to 9600 / 1024, or 9 whole steps, which is why the ramp ends at
    // 88 and not 89.
    EXPECT_EQ(Voice().RampStep, 10 * 1024 / 960);
    EXPECT_EQ(Voice().UpperVelocity, 79) << "a ramp starts where the dynamic stands";
    for (int tick = 0; tick < 960; ++tick)
        AdvanceDynamicRamps(*state);
    EXPECT_EQ(Voice().RampTicks, 0);
    EXPECT_EQ(Voice().UpperVelocity, 79 + 9) << "10 x 1024 / 960 per tick, whole steps";
    EXPECT_EQ(Voice().LowerVelocity, 67 + 9);
    EXPECT_EQ(Voice().VolumeChanged, 1);
    AdvanceDynamicRamps(*state);
    EXPECT_EQ(Voice().UpperVelocity, 88) << "the ramp has ended";
}

TEST_F(Performance, HairpinLeadsToTheDynamicAfterItsEnd)
{
    // p at the start, a crescendo to x 100 of measure 1, then dynamics.
    RenderMarkEvent(*state, Mark(0x82).data(), 0, 0);   // 55..67
    // Set by hand to the midpoint of 55 and 67. The 0x82 mark placed below also leads to 61, so it
    // would mean no change and the search has to go on to a later mark.
    Voice().UpperVelocity = 61;                         // where a p mark leads a hairpin
    Record hairpin = LineMark(kMarkHairpin, 0, 8, 1, 100);
    Place(1, Mark(0x87, 0, 0, 0, 50));                  // left of the end: not the target
    Place(1, Mark(0x82, 700, 0, 0, 150));               // leads to 61, where it stands: passed over
    Place(1, Mark(0x85, 720, 1, 0, 160));               // another staff
    Place(1, Mark(0x85, 740, 0, 1, 170));               // another voice
    Place(2, Mark(0x20, 0, 0, 0, 10));                  // not a dynamic
    Place(2, Mark(0x85, 100, 0, 0, 30));                // f: target (91 + 103) / 2 = 97
    // Chasing applies the whole change at once. The upper velocity goes from 61 to the target 97,
    // a rise of 36, and the lower one moves by the same 36, from 55 to 91.
    RenderMarkEvent(*state, hairpin.data(), 0, 1);
    EXPECT_EQ(Voice().UpperVelocity, 97);
    EXPECT_EQ(Voice().LowerVelocity, 55 + 36);

    // Without a target the settings' amount (40) is taken.
    InitPerformanceState(*state);
    RenderMarkEvent(*state, Mark(0x82).data(), 0, 0);
    // Measure 3 is the last and holds no marks, so the search finds no dynamic to lead to.
    RenderMarkEvent(*state, LineMark(kMarkHairpin, 0, 8, 0, 150).data(), 3, 1);
    EXPECT_EQ(Voice().UpperVelocity, 67 + 40);
}

TEST_F(Performance, MarkSpans)
{
    // The end is turned into ticks through its measure's width and the mark's own time is taken
    // off. For x 101 that is 484.8, rounded to 485, less 240: 245. The third row adds 480 left in
    // measure 0, all 960 of measure 1 and 240 of measure 2.
    const struct {
        int16_t measure;
        uint16_t time;
        int16_t endOffset, endX;
        int32_t ticks;
        const char* name;
    } cases[] = {
        {0, 0, 0, 100, 480, "within a measure"},
        {0, 240, 0, 101, 245, "rounded to the nearest tick"},
        {0, 480, 2, 50, 480 + 960 + 240, "over a measure"},
        {2, 0, 5, 100, 960 + 960, "an end past the score ends with the score"},
        {0, 0, -3, 100, 480, "a negative offset is its own measure"},
        {9, 0, 0, 100, 0, "no such measure"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkSpanTicks(c.measure, LineMark(0x21, c.time, 8, c.endOffset, c.endX).data()), c.ticks)
            << c.name;

    // Without a width, x cannot be turned into ticks. The end then counts as the start of measure
    // 1, which leaves the 960 ticks of measure 0.
    DocumentMeasure(1)->attr.contentWidth = 0;
    EXPECT_EQ(MarkSpanTicks(0, LineMark(0x21, 0, 8, 1, 100).data()), 960) << "an end in a measure without width";
    // This record is 16 bytes long, so the end point at byte 18 is not part of it and must not be
    // read.
    Record shortMark = Mark(0x21);
    EXPECT_EQ(MarkSpanTicks(0, shortMark.data()), 0) << "a record without an end point";
}

TEST_F(Performance, SlursKeepNotesLegatoUntilTheyEnd)
{
    Record staccato = Note(3);   // a quarter, 240 ticks
    Articulate(staccato, 40);    // length class 3
    EXPECT_EQ(ComputePlayDuration(*state, staccato.data()), 120) << "50 percent by default";

    // The slur covers 960 ticks of measure 0 and 480 of measure 1. While it runs, the staccato's
    // 50 percent is ignored and the note keeps its written 240 ticks.
    RenderMarkEvent(*state, LineMark(0x21, 0, 8, 1, 100).data(), 0, 0);   // 1440 ticks
    EXPECT_EQ(Voice().LegatoState, -1);
    EXPECT_EQ(Voice().SlurTicks, 1440);
    EXPECT_EQ(ComputePlayDuration(*state, staccato.data()), 240) << "under a running slur";
    for (int tick = 0; tick < 1440; ++tick)
        AdvanceDynamicRamps(*state);
    EXPECT_EQ(Voice().SlurTicks, 0);
    // The request to end legato is checked one tick after the slur's count has reached 0.
    AdvanceDynamicRamps(*state);
    EXPECT_EQ(Voice().LegatoState, -2) << "legato to be switched off";
    EXPECT_EQ(ComputePlayDuration(*state, staccato.data()), 120);

    // Long after, with no slur met, the countdown has not wrapped round.
    Voice().LegatoState = 0;
    // A count that kept falling below 0 would, in 16 signed bits, stand at 25536 after 40000 ticks
    // and look like a running slur. It has to stop at 0.
    for (int tick = 0; tick < 40000; ++tick)
        AdvanceDynamicRamps(*state);
    EXPECT_EQ(Voice().SlurTicks, 0);
    EXPECT_EQ(ComputePlayDuration(*state, staccato.data()), 120);

    // Chasing passes slurs over.
    RenderMarkEvent(*state, LineMark(0x21, 0, 8, 1, 100).data(), 0, 1);
    EXPECT_EQ(Voice().SlurTicks, 0);
}

TEST_F(Performance, PlayedLengths)
{
    // A percentage applies to the written length and not to the stored one: 95 percent of 240 is
    // 228, whereas the stored 216 would give 205. With two articulations, 95 and 50 percent, the
    // note keeps the longer result.
    const struct {
        uint8_t code, first, second;
        uint16_t stored;
        uint8_t tieFlags;
        uint8_t flags;
        int ticks;
        const char* name;
    } cases[] = {
        {3, 0, 0, 216, 0, 0x40, 216, "the stored play duration"},
        {3, 0, 0, 0, 0, 0x40, 240, "a stored 0 is the written length"},
        {3, 28, 0, 216, 0, 0x40, 228, "class 1: 95 percent"},
        {3, 20, 0, 216, 0, 0x40, 180, "class 2: 75 percent"},
        {3, 28, 41, 216, 0, 0x40, 228, "the larger of two percentages"},
        {3, 0x80 | 41, 0, 216, 0, 0x40, 120, "the top bit of the code is not part of it"},
        {3, 60, 0, 216, 0, 0x40, 216, "a code without a class"},
        {3, 41, 0, 216, kNoteTieStarts, 0x40, 240, "tied to the next note: written length"},
        {3, 41, 0, 216, 0, 0x40 | kPlayNoMarks, 216, "articulations not played"},
        {8, 41, 0, 0, 0, 0x40, 4, "a 128th at 50 percent, rounded"},
    };
    for (const auto& c : cases) {
        CurrentSettings->PlaybackFlags = c.flags;
        Record note = Note(c.code);
        Articulate(note, c.first, c.second);
        // Written after Note has built the record, which leaves this field 0.
        SetEvU16(note.data(), 16, c.stored);
        note[6] = c.tieFlags;
        EXPECT_EQ(ComputePlayDuration(*state, note.data()), c.ticks) << c.name;
    }
}

TEST_F(Performance, PlayedVelocities)
{
    // Accents add to the dynamic's midpoint: 73 + 40 is 113, and 121 + 40 would be 161 but is held
    // at 127. A stored 0 plays as 1 even under a dynamic, because a MIDI note-on with velocity 0
    // means note-off.
    const struct {
        uint8_t flags, humanize, dynamic, stored, articulation;
        int velocity;
        const char* name;
    } cases[] = {
        {0, 0, 0, 80, 0, 80, "no dynamic seen: the stored velocity"},
        {0, 0, 0x83, 80, 0, 73, "the dynamic's midpoint"},
        {0, 0, 0x83, 0, 0, 1, "a stored 0 still sounds"},
        {0x40, 0, 0x83, 80, 0, 80, "dynamics do not change velocities"},
        {0, 0, 0x83, 80, 19, 113, "a strong accent adds 40"},
        {0, 0, 0x83, 80, 18, 93, "a light accent adds 20"},
        {0, 0, 0x87, 80, 19, 127, "held at 127"},
        {0x08, 0, 0x83, 80, 19, 73, "accents not played"},
    };
    for (const auto& c : cases) {
        CurrentSettings->PlaybackFlags = c.flags;
        CurrentSettings->HumanizeVelocities = c.humanize;
        // The flags are set first because rendering the mark reads them. The reset then removes
        // the dynamic of the row before, so that a row without one really has none.
        InitPerformanceState(*state);
        if (c.dynamic)
            RenderMarkEvent(*state, Mark(c.dynamic).data(), 0, 0);
        Record note = Note(3, c.stored);
        Articulate(note, c.articulation);
        EXPECT_EQ(ComputePlayVelocity(*state, note.data(), 0), c.velocity) << c.name;
    }
}

TEST_F(Performance, HumanizingStaysWithinTheDynamic)
{
    CurrentSettings->PlaybackFlags = 0;
    CurrentSettings->HumanizeVelocities = 255;
    RenderMarkEvent(*state, Mark(0x83).data(), 0, 0);   // 67..79
    // The stored 127 lies outside 67 to 79, so a velocity taken from the note instead of the
    // dynamic would break the upper bound.
    Record note = Note(3, 127);
    int lowest = 127, highest = 0;
    for (uint32_t seed = 0; seed < 500; ++seed) {
        SeedPerformanceRandom(seed);
        const int v = ComputePlayVelocity(*state, note.data(), 0);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, 67);
    EXPECT_LE(highest, 79);
    // Without this check a constant velocity inside the range would pass.
    EXPECT_LT(lowest, highest);

    SeedPerformanceRandom(7);
    const int first = ComputePlayVelocity(*state, note.data(), 0);
    SeedPerformanceRandom(7);
    EXPECT_EQ(ComputePlayVelocity(*state, note.data(), 0), first) << "the same seed, the same velocity";
}

TEST_F(Performance, HumanizingWithDynamicsOffKeepsVelocityOne)
{
    CurrentSettings->PlaybackFlags = kPlayNoDynamicVelocity;
    CurrentSettings->HumanizeVelocities = 255;
    Record soft = Note(3, 1), loud = Note(3, 126);
    bool keptOne = false;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SeedPerformanceRandom(seed);
        const int r = PerformanceRandom();
        // Repeats the calculation expected of the code under test. For r from 0 to 32767 the
        // change runs from -5 to 5.
        const int change = r * 10 / 32767 - 5;
        // Drawing r moved the generator on, so it is seeded again before each call to make the
        // call draw the same number.
        SeedPerformanceRandom(seed);
        const int v = ComputePlayVelocity(*state, soft.data(), 0);
        // A soft note takes only a rise and a loud one only a fall. A change of 3 gives 4 and 126,
        // and a change of -3 gives 1 and 123.
        EXPECT_EQ(v, change >= 0 ? 1 + change : 1) << "seed " << seed;
        keptOne |= change < 0;
        SeedPerformanceRandom(seed);
        EXPECT_EQ(ComputePlayVelocity(*state, loud.data(), 0), change <= 0 ? 126 + change : 126) << "seed " << seed;
    }
    // Makes sure that some seed asked for a fall; otherwise the rule that velocity 1 stays at 1
    // was never tried.
    EXPECT_TRUE(keptOne);
}

TEST_F(Performance, AccentedDynamicsApplyToTheirFirstChord)
{
    CurrentSettings->PlaybackFlags = 0;
    // With humanizing off, the velocities are exact midpoints and can be compared for equality.
    CurrentSettings->HumanizeVelocities = 0;
    RenderMarkEvent(*state, Mark(0x81).data(), 0, 0);   // 43..55
    RenderMarkEvent(*state, Mark(0x89).data(), 1, 0);   // strong: 103..115
    EXPECT_EQ(Voice().DynamicMode, 2);
    EXPECT_EQ(ComputePlayVelocity(*state, Note(3, 80, 20).data(), 1), 109);
    EXPECT_EQ(ComputePlayVelocity(*state, Note(3, 80, 20).data(), 1), 109) << "the same chord";
    // The note in measure 2 still gets 109, the midpoint of 103 and 115, but it is no longer in
    // the accented chord. This call therefore also ends the accent, as the two checks after it
    // show.
    EXPECT_EQ(ComputePlayVelocity(*state, Note(3, 80, 20).data(), 2), 109) << "a later note in the accent's range";
    EXPECT_EQ(Voice().DynamicMode, 0);
    EXPECT_EQ(Voice().AccentMeasure, -1);

    // Forte-piano: loud, then ramping down to piano over 100 ticks.
    RenderMarkEvent(*state, Mark(kMarkFortePiano).data(), 2, 0);
    EXPECT_EQ(Voice().DynamicMode, 3);
    EXPECT_EQ(Voice().RampTicks, 100);
    for (int tick = 0; tick < 100; ++tick)
        AdvanceDynamicRamps(*state);
    // The ramp heads for 49, the midpoint of 43 and 55. One step of slack is allowed because steps
    // are cut to whole numbers.
    EXPECT_LE(Voice().UpperVelocity, (43 + 55) / 2 + 1);

    // Chased, a forte-piano is simply piano.
    RenderMarkEvent(*state, Mark(kMarkFortePiano).data(), 2, 1);
    // The range is set at once, with no ramp and no accent mode, since chasing only needs the
    // dynamic that is left standing afterwards.
    EXPECT_EQ(Voice().UpperVelocity, 55);
    EXPECT_EQ(Voice().LowerVelocity, 43);
    EXPECT_EQ(Voice().DynamicMode, 0);
}

TEST_F(Performance, PedalAndMidiEventMarks)
{
    // Controller 64 is MIDI's sustain pedal. The mark both returns the message and stores the
    // value in the voice's controllers.
    PerformanceMessage m = RenderMarkEvent(*state, Mark(kMarkPedalDown).data(), 0, 0);
    EXPECT_EQ(m.status, 0xB0);
    EXPECT_EQ(m.data1, 64);
    EXPECT_EQ(m.data2, 127);
    EXPECT_EQ(Voice().Controllers[64], 127);
    m = RenderMarkEvent(*state, Mark(kMarkPedalUp).data(), 0, 0);
    EXPECT_EQ(m.data2, 0);
    CurrentSettings->PlaybackFlags |= kPlayNoPedal;
    EXPECT_EQ(RenderMarkEvent(*state, Mark(kMarkPedalDown).data(), 0, 0).status, 0);
    // The 0 is left from the pedal-up mark, so a mark that is switched off changes neither the
    // output nor the stored controller.
    EXPECT_EQ(Voice().Controllers[64], 0);

    auto event = [](uint8_t status, uint8_t data1, uint8_t data2) {
        Record r = Mark(kMarkMidiEvent);
        // The length has to cover bytes 27 to 29, where the status and its two data bytes are
        // kept.
        r[3] = 36;
        r[27] = status;
        r[28] = data1;
        r[29] = data2;
        return r;
    };
    // A controller of -1 means that none may change, and a program of 0 means that none is set.
    // Status 0xB0 is a control change and 0xC0 a program change.
    const struct {
        Record mark;
        int controller, value, program;
        const char* name;
    } cases[] = {
        {event(0xB0, 11, 90), 11, 90, 0, "a controller is chased"},
        {event(0xB0, 200, 90), -1, 0, 0, "a controller number past 127 is ignored"},
        {event(0xB0, 11, 200), 11, 0, 0, "a value past 127 is ignored"},
        {event(0xC0, 128, 0), -1, 0, 128, "program 128 (stored 129 - 1) is valid"},
        {event(0xC0, 129, 0), -1, 0, 0, "past program 128 it is ignored"},
    };
    for (const auto& c : cases) {
        // Clears what the row before stored, because the loop below expects every controller but
        // the named one to be 0.
        InitPerformanceState(*state);
        EXPECT_EQ(RenderMarkEvent(*state, c.mark.data(), 0, 0).status, 0) << c.name;
        if (c.controller >= 0) {
            EXPECT_EQ(Voice().Controllers[c.controller], c.value) << c.name;
        }
        EXPECT_EQ(Voice().Program, c.program) << c.name;
        for (int n = 0; n < 128; ++n) {
            if (n != c.controller) {
                EXPECT_EQ(Voice().Controllers[n], 0) << c.name << " controller " << n;
            }
        }
    }
}

}  // namespace
