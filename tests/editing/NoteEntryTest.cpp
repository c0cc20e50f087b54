// Notes, chord notes and rests entered at the caret, and clefs entered at
// the caret with the notes placed again after them.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Tests set this bit in PreferenceFlags to switch Auto Space on. With it set, a note or rest is
// refused once the voice fills the measure, but a note that joins a chord still goes in, because
// it adds no time to the voice.
constexpr uint8_t kAutoSpace = 0x40;
// Duration codes halve the length at each step: 0 is 1920 ticks, so a code stands for 1920 >> code
// and 3 gives 240. Dots and tuplets are stored apart from the code.
constexpr uint8_t kQuarter = 3;

using Record = std::vector<uint8_t>;

// One staff of one row on three systems of four measures; the caret on
// measure 1 of staff 0, voice 0, the middle line; no palette dots, Auto
// Space and Auto Guess/Beam off.
class CaretEntry : public OpenScoreFixture {
protected:
    // Several tests call this again by hand after CloseAllDocuments to start each case on an empty
    // score. Anything a case needs, such as EntryDots or the caret, must therefore be set after
    // the call, since this resets it.
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(CreateInitialLayout(1, 4, 3, 0), 1);
        savedFlags_ = PreferenceFlags;
        PreferenceFlags = 0;
        EntryDots = 0;
        CtrlWord = 0;
        KeepEventTimes = 0;
        LowMemoryFlag = 0;
        // New events take their colour from choice[6 + voice], so voice 0 reads entry 6 and voice
        // 1 reads entry 7. The two values differ so that a colour taken from the wrong voice shows
        // up.
        CurrentColors->choice[6] = 3;
        CurrentColors->choice[7] = 5;
        Caret(1, 40, 0, 6);
        // Cleared last, after the layout has been built, so that a 1 found by a test comes from
        // the entry call and not from the setup.
        CurrentDocument->header.modified = 0;
    }
    void TearDown() override
    {
        PreferenceFlags = savedFlags_;
        EntryDots = 0;
        OpenScoreFixture::TearDown();
    }

    // Writes the view's fields directly, with no hit testing, so x and time need not agree. Many
    // tests pass time 0 with an x to the right of existing notes; the entry code then has to find
    // the time from the x.
    static void Caret(int16_t measure, int x, uint16_t time, int position, uint16_t voice = 0)
    {
        ViewState& view = *CurrentView;
        view.caretMeasure = static_cast<uint16_t>(measure);
        view.caretStaff = 0;
        view.caretRow = 0;
        view.caretStaffRow = 0;
        view.caretPosition = static_cast<uint16_t>(x);
        view.caretTime = time;
        view.pointStaffPosition = static_cast<int16_t>(position);
        view.currentVoice = voice;
    }

    // Puts a record into the measure without the entry code, so nothing is pushed on or joined to
    // a chord. Position and pitch are both given by the caller and are not checked against each
    // other, which lets a test start from a note that does not fit its clef. The returned pointer
    // is for setting further fields, and the tests do so before they add the next record.
    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x, int position, uint8_t pitch,
                            uint8_t code = kQuarter, uint8_t voice = 0)
    {
        return RecordBuilder(KindNote, code).Time(time).Voice(voice).X(x).Position(position).Pitch(pitch).AddTo(measure);
    }
    static uint8_t* AddRest(int16_t measure, uint16_t time, int16_t x, uint8_t code = kQuarter, uint8_t voice = 0)
    {
        return RecordBuilder(KindRest, code).Time(time).Voice(voice).X(x).Position(6).AddTo(measure);
    }

    // The live records of a kind in list order.
    static std::vector<Record> Live(int16_t measure, uint8_t kind)
    {
        // The records are copied out as bytes, so a list taken before a later entry keeps its old
        // contents even if the measure's records move.
        std::vector<Record> found;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == kind)
                found.emplace_back(r, r + EventLength(r));
        });
        return found;
    }
    // All records of the measure, deleted ones too, as bytes.
    static Record Area(int16_t measure)
    {
        MeasureNode* node = DocumentMeasure(measure);
        const uint8_t* area = MeasureEvents(node);
        size_t end = 0;
        // EventRecordAt gives the length of the record at an offset and 0 where no record follows,
        // which ends the walk. Comparing two such copies shows any changed byte, including a
        // record that was merely marked deleted, which Live would pass over.
        while (size_t length = EventRecordAt(area, node->attr.capacity, end))
            end += length;
        return Record(area, area + end);
    }
    static std::vector<uint16_t> Times(const std::vector<Record>& records)
    {
        std::vector<uint16_t> times;
        for (const Record& r : records)
            times.push_back(EventTime(r.data()));
        return times;
    }

    uint8_t savedFlags_ = 0;
};

// Ticks follow from code, dots and tuplet: a dotted quarter is 240 + 120 = 360, a double-dotted
// half 480 + 240 + 120 = 840, a triplet eighth 120 * 2 / 3 = 80. In these cases the stem is as
// long as the distance to the middle line at 6, but at least 7: position 16 gives 10, -3 gives 9,
// and 13 and -1 give exactly 7. Even positions are lines and odd ones spaces, which decides the
// dot place.
TEST_F(CaretEntry, ANewNoteTakesTheCaretThePaletteAndTheVoice)
{
    const struct {
        const char* what;
        int position;
        uint8_t code, entryDots, tuplet;
        uint16_t voice;
        uint8_t pitch;
        bool stemDown;
        uint8_t stemLength, dots, dotPlace;
        uint16_t ticks;
    } cases[] = {
        {"quarter on the middle line", 6, 3, 0, 0, 0, 71, true, 7, 0, 0, 240},
        {"dotted quarter on a line: dots above", 4, 3, 1, 0, 0, 67, false, 7, 1, 7, 360},
        {"dotted quarter in a space", 5, 3, 1, 0, 0, 69, false, 7, 1, 6, 360},
        {"double-dotted half", 2, 2, 2, 0, 0, 64, false, 7, 2, 7, 840},
        {"eighth high above: long stem down", 16, 4, 0, 0, 0, 88, true, 10, 0, 0, 120},
        {"quarter low below: long stem up", -3, 3, 0, 0, 0, 55, false, 9, 0, 0, 240},
        {"on position 13 and -1 the stem keeps the default length", 13, 3, 0, 0, 0, 83, true, 7, 0, 0, 240},
        {"position -1", -1, 3, 0, 0, 0, 59, false, 7, 0, 0, 240},
        {"voice 2 stems down below the middle", 2, 3, 0, 0, 1, 64, true, 7, 0, 0, 240},
        {"voice 5 too", 2, 3, 0, 0, 5, 64, true, 7, 0, 0, 240},
        {"voice 4 does not", 2, 3, 0, 0, 4, 64, false, 7, 0, 0, 240},
        {"triplet eighth", 6, 4, 0, 0x32, 0, 71, true, 7, 0, 0, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty score, because the check for exactly one note would otherwise
        // count those of earlier cases. EntryDots comes after SetUp, which sets it to 0.
        CloseAllDocuments();
        SetUp();
        EntryDots = c.entryDots;
        Caret(2, 30, 0, c.position, c.voice);
        ASSERT_EQ(InsertNoteAtCaret(c.code, c.tuplet), 1);
        const std::vector<Record> notes = Live(2, KindNote);
        ASSERT_EQ(notes.size(), 1u);
        const uint8_t* n = notes[0].data();
        ASSERT_EQ(EventLength(n), kNoteLength);
        // Byte 2 holds the kind and the voice together, with the voice in the low bits.
        EXPECT_EQ(n[2], KindNote | c.voice);
        EXPECT_EQ(EventTime(n), 0);
        EXPECT_EQ(n[4], 0);
        EXPECT_EQ(n[5], c.code);
        EXPECT_EQ(n[6], 0);
        EXPECT_EQ(n[7], 0);
        EXPECT_EQ(n[8], CurrentColors->choice[6 + c.voice]);
        EXPECT_EQ(EventX(n), 30);
        EXPECT_EQ(EventStaffPosition(n), c.position);
        EXPECT_EQ(n[13], c.tuplet);
        EXPECT_EQ(EventDots(n), c.dots);
        EXPECT_EQ(EventDotPlace(n), c.dotPlace);
        EXPECT_EQ(NotePitch(n), c.pitch);
        // The played length is cut down in whole ticks, so 360 gives 324 and 80 gives 72.
        // GetEventTicks and the caret still use the full written length.
        EXPECT_EQ(NotePlayedTicks(n), c.ticks * 90 / 100) << "90% of the written length";
        EXPECT_EQ(NoteVelocity(n), 80);
        EXPECT_EQ(NoteReleaseVelocity(n), 64);
        EXPECT_EQ(NoteStemDown(n), c.stemDown);
        EXPECT_EQ(NoteStemLength(n), c.stemLength) << "7: the default length, written by the chord's layout";
        EXPECT_EQ(n[24] | n[25] | n[26] | n[27], 0);
        EXPECT_EQ(GetEventTicks(n), c.ticks);
        EXPECT_EQ(CurrentView->caretTime, c.ticks) << "the caret's time moves to the note's end";
        EXPECT_EQ(CurrentView->caretPosition, 38) << "and its x 8 points on";
        EXPECT_EQ(CurrentDocument->header.modified, 1);
    }
}

// The caret at x 40 lies between the notes at x 20 and x 60. The new note starts where the first
// one ends, at 240, and the note that stood there moves to 480. The list also holds the voice 4
// note at time 0, so the new note is at index 2 and the pushed one at index 3.
TEST_F(CaretEntry, ANoteBetweenNotesTakesTheEarlierOnesEndAndPushesTheLaterOnesOn)
{
    AddNote(1, 0, 20, 6, 71);
    AddNote(1, 240, 60, 6, 71);
    AddNote(1, 0, 20, 6, 71, kQuarter, 4);   // another voice stays where it is
    Caret(1, 40, 0, 8);
    ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(Times(notes), (std::vector<uint16_t>{0, 0, 240, 480})) << "in time order";
    EXPECT_EQ(EventX(notes[2].data()), 40);
    EXPECT_EQ(NotePitch(notes[2].data()), 74);
    EXPECT_EQ(EventX(notes[3].data()), 60) << "the later note moved by a quarter, not its x";
    EXPECT_EQ(CurrentView->caretTime, 480);

    // With the move-suppression switch the later note stays.
    KeepEventTimes = 1;
    // x 50 is 10 points from the notes at 40 and 60, too far to join either chord. The new note
    // starts at 480, the end of the one at x 40, and since nothing is pushed on it shares that
    // time with the note at x 60.
    Caret(1, 50, 0, 8);
    ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    notes = Live(1, KindNote);
    EXPECT_EQ(Times(notes), (std::vector<uint16_t>{0, 0, 240, 480, 480}));
    KeepEventTimes = 0;
}

TEST_F(CaretEntry, ANoteNearTheCaretTakesTheNewNoteIntoItsChord)
{
    // A dotted triplet half note of voice 0 at x 60, a quarter after it;
    // the caret 5 points right of it, then 4 points left.
    for (int x : {65, 56}) {
        SCOPED_TRACE(x);
        CloseAllDocuments();
        SetUp();
        // The half note lasts 480 * 3 / 2 * 2 / 3 = 480 ticks, so it runs from 240 to 720, just
        // where the quarter begins. Dots, tuplet and tie are all set so that the test can tell
        // which of them the added note takes over.
        uint8_t* half = AddNote(1, 240, 60, 6, 71, 2);
        SetEventDots(half, 1, 7);
        SetEventTuplet(half, 0x32);
        half[6] = kNoteTieStarts;
        AddNote(1, 720, 120, 6, 71);
        // The voice is full: Auto Space does not stop a chord note.
        AddRest(1, 0, 20, 3);
        AddRest(1, 960 - 240, 140, 3);
        PreferenceFlags = kAutoSpace;
        Caret(1, x, 0, 8);
        // Code 5 differs from the half note's code 2, so a duration taken from the argument
        // instead of the chord would be noticed.
        ASSERT_EQ(InsertNoteAtCaret(5, 0), 1) << "the palette's duration does not count";
        const std::vector<Record> notes = Live(1, KindNote);
        ASSERT_EQ(notes.size(), 3u);
        // The new note shares time and x with the half note, so it is found by its pitch: position
        // 8 under the treble clef is 74, which no other note here has.
        const uint8_t* added = nullptr;
        for (const Record& r : notes)
            if (NotePitch(r.data()) == 74)
                added = r.data();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(EventTime(added), 240);
        EXPECT_EQ(EventX(added), 60);
        EXPECT_EQ(EventDurationCode(added), 2);
        EXPECT_EQ(EventDots(added), 1);
        EXPECT_EQ(EventTuplet(added), 0x32);
        EXPECT_EQ(EventStaffPosition(added), 8);
        EXPECT_EQ(added[6] & (kNoteTieStarts | kNoteTieEnds), 0) << "the chord note is not tied";
        const uint8_t* quarter = notes.back().data();
        EXPECT_EQ(EventTime(quarter), 720) << "a chord note moves nothing";
        // The caret moves 8 points on from the chord's x of 60, not from where it stood at 65 or
        // 56.
        EXPECT_EQ(CurrentView->caretPosition, 68);
        EXPECT_EQ(CurrentView->caretTime, 240 + GetEventTicks(added));
    }
}

TEST_F(CaretEntry, WhatIsRefused)
{
    // A refusal must return 0, leave every byte of measure 1 as it was and not mark the document
    // as changed. The modified flag is cleared here first because an earlier successful entry in
    // the same test may have set it.
    const auto refused = [](const char* what, auto enter) {
        const Record before = Area(1);
        CurrentDocument->header.modified = 0;
        EXPECT_EQ(enter(), 0) << what;
        EXPECT_EQ(Area(1), before) << what;
        EXPECT_EQ(CurrentDocument->header.modified, 0) << what;
    };
    const auto note = [] { return InsertNoteAtCaret(kQuarter, 0); };
    const auto rest = [] { return EnterEventAtCaret(kQuarter, nullptr, 0); };

    // A rest of the voice near the caret: a note is not entered, silently.
    AddRest(1, 0, 44);
    Caret(1, 40, 0, 6);
    refused("a note onto a rest", note);

    // A full voice with Auto Space on, for notes and rests alike.
    AddRest(1, 240, 80, 2);
    // With the quarter rest at 0 and the half rest at 240, this note fills the voice: 240 + 480 +
    // 240 = 960. The caret at x 140 is 20 points past it, so the entry cannot count as a chord
    // note, which Auto Space would let through.
    AddNote(1, 720, 120, 6, 71);
    PreferenceFlags = kAutoSpace;
    Caret(1, 140, 960, 6);
    refused("a note into a full voice", note);
    refused("a rest into a full voice", rest);
    PreferenceFlags = 0;
    ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1) << "without Auto Space it goes past the end";
    EXPECT_EQ(Times(Live(1, KindNote)), (std::vector<uint16_t>{720, 960}));
    // The note just entered at 960 ends at 1200. A rest placed after it shows that rests too may
    // run past the end of the measure when Auto Space is off.
    Caret(1, 160, 1200, 6);
    ASSERT_EQ(EnterEventAtCaret(kQuarter, nullptr, 0), 1);

    // A measure standing for several empty ones.
    DocumentMeasure(1)->attr.extraMeasures = 3;
    Caret(1, 10, 0, 6);
    refused("a note into a compressed rest", note);
    refused("a rest into a compressed rest", rest);
    DocumentMeasure(1)->attr.extraMeasures = 0;

    // No memory for the record.
    Caret(3, 20, 0, 6);
    // Every block request now fails. The calls that follow are checked with EXPECT and not ASSERT,
    // since an ASSERT would leave the test with the failing allocator still installed; the saved
    // one goes back before anything else is examined.
    const HeapBlockProcs saved = SetHeapBlockProcs({[](size_t) -> void* { return nullptr; }, nullptr});
    const Record before = Area(3);
    EXPECT_EQ(InsertNoteAtCaret(kQuarter, 0), 0);
    EXPECT_EQ(EnterEventAtCaret(kQuarter, nullptr, 0), 0);
    SetHeapBlockProcs(saved);
    EXPECT_EQ(LowMemoryFlag, 1);
    EXPECT_EQ(Area(3), before);
}

TEST_F(CaretEntry, AccidentalsFollowTheKeyAndTheMeasure)
{
    // G major: the F line is F sharp without a sign.
    for (uint16_t s = 0; s < CurrentDocument->header.systemCount; ++s)
        GetSystemNode(static_cast<int16_t>(s))->entries[0].key = 8;
    // The key is kept both in each system's entry and in the staff's startKey, so a test has to
    // change the two together.
    CurrentStaves[0].startKey = 8;
    Caret(1, 20, 0, 10);
    ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 1u);
    // Position 10 is F5, which is 77, and the key raises it to 78. The sign stays off because the
    // signature already shows it.
    EXPECT_EQ(NotePitch(notes[0].data()), 78);
    EXPECT_EQ(NoteAccidental(notes[0].data()), kAccNone);

    // C major after an F sharp shown earlier in the measure: the new F shows
    // its natural.
    for (uint16_t s = 0; s < CurrentDocument->header.systemCount; ++s)
        GetSystemNode(static_cast<int16_t>(s))->entries[0].key = 0;
    CurrentStaves[0].startKey = 0;
    uint8_t* sharp = AddNote(2, 0, 20, 3, 66);
    SetNoteAccidental(sharp, kAccSharp);
    // Position 3 is the same F4 line or space as the sharp note's, and x 60 lies after that note
    // at x 20. The sharp would otherwise still apply, so a plain 65 has to show a sign.
    Caret(2, 60, 0, 3);
    ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    notes = Live(2, KindNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(NotePitch(notes[1].data()), 65);
    EXPECT_EQ(NoteAccidental(notes[1].data()), kAccNatural);
}

// A rest moves only when the caret is clearly high or low: 11 raises it, 10 leaves it. The
// distance depends on the code, so a half rest goes from 6 to 12 or 0 and a quarter rest from 6 to
// -2. The double-dotted 64th is 15 * 7 / 4 = 26.25, cut to 26; halving dot by dot in whole ticks
// would give 15 + 7 + 3 = 25.
TEST_F(CaretEntry, RestsTakeTheirPlaceByDurationAndCaretHeight)
{
    const struct {
        uint8_t code;
        int caret;
        uint8_t entryDots;
        int position;
        uint8_t dotPlace;
        uint16_t ticks;
    } cases[] = {
        {2, 12, 0, 12, 7, 480},    // half rest raised by 6
        {3, 0, 0, -2, 7, 240},     // quarter rest lowered by 8
        {1, 11, 0, 10, 7, 960},    // whole rest raised by 4
        {2, 1, 0, 0, 7, 480},      // half rest lowered by 6
        {4, 6, 1, 7, 6, 180},      // dotted eighth in the middle
        {5, 10, 0, 5, 6, 60},      // position 10 is neither high nor low
        {7, 11, 2, 11, 6, 26},     // double-dotted 64th raised by 8
        {0, 2, 0, 6, 7, 1920},     // breve
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " caret " << c.caret);
        CloseAllDocuments();
        SetUp();
        EntryDots = c.entryDots;
        Caret(2, 30, 0, c.caret, 4);
        ASSERT_EQ(EnterEventAtCaret(c.code, nullptr, 0), 1);
        const std::vector<Record> rests = Live(2, KindRest);
        ASSERT_EQ(rests.size(), 1u);
        const uint8_t* r = rests[0].data();
        ASSERT_EQ(EventLength(r), kRestLength);
        EXPECT_EQ(r[2], KindRest | 4);
        EXPECT_EQ(r[5], c.code);
        EXPECT_EQ(r[6], 0);
        // The caret is in voice 4, so the colour is entry 6 + 4.
        EXPECT_EQ(r[8], CurrentColors->choice[10]);
        EXPECT_EQ(EventX(r), 30);
        EXPECT_EQ(EventStaffPosition(r), c.position);
        EXPECT_EQ(EventDotPlace(r), c.dotPlace) << "rests always place their dots";
        EXPECT_EQ(EvU16(r, 16), c.ticks) << "the written length, no 90% rule";
        EXPECT_EQ(CurrentDocument->header.modified, 1);
    }
}

TEST_F(CaretEntry, ARestAtTheCaretOrACopiedRest)
{
    AddNote(1, 0, 20, 6, 71, kQuarter, 3);
    AddNote(1, 240, 80, 6, 71, kQuarter, 3);
    AddRest(1, 0, 20);
    // A rest of the voice exactly at the caret: nothing more is entered.
    Caret(1, 20, 0, 6);
    const Record before = Area(1);
    // The result is 1 although no record is added, so a caller cannot take 1 to mean that the
    // measure changed.
    EXPECT_EQ(EnterEventAtCaret(4, nullptr, 0), 1);
    EXPECT_EQ(Area(1), before);

    // A copy of a voice-3 half rest at x 50: it keeps its voice, code and
    // height; the later note of voice 3 moves on by a half.
    const Record copied = RecordBuilder(KindRest, 2).Voice(3).Position(9).Flags(0x01).Bytes();
    Caret(1, 50, 240, 6);
    // The copied record wins over both the palette and the view: code 5 is passed and the current
    // voice is 0, yet the rest becomes a half rest in voice 3. Only time and x come from the
    // caret. The voice 3 note at 240 therefore moves by 480 to 720.
    ASSERT_EQ(EnterEventAtCaret(5, copied.data(), 0), 1);
    const std::vector<Record> rests = Live(1, KindRest);
    ASSERT_EQ(rests.size(), 2u);
    const uint8_t* r = rests[1].data();
    EXPECT_EQ(r[2], KindRest | 3);
    EXPECT_EQ(EventDurationCode(r), 2);
    EXPECT_EQ(EventStaffPosition(r), 9);
    EXPECT_EQ(r[7], 0x01);
    EXPECT_EQ(EventTime(r), 240);
    EXPECT_EQ(EventX(r), 50);
    EXPECT_EQ(Times(Live(1, KindNote)), (std::vector<uint16_t>{0, 720}));
}

TEST_F(CaretEntry, ARhythmStaffPutsEveryNoteOnItsLineStemUp)
{
    CurrentStaves[0].kind = kStaffRhythm;
    for (int position : {-4, 3, 14}) {
        // The x values are 20, 230 and 560, far enough apart that no note joins the chord of the
        // one before.
        Caret(1, 20 + 30 * (position + 4), 0, position);
        ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    }
    for (const Record& n : Live(1, KindNote)) {
        // Position 10 lies above the middle line, where an ordinary voice 0 note would have its
        // stem down. The stem stays up because of the staff's kind, not its height.
        EXPECT_EQ(EventStaffPosition(n.data()), 10);
        EXPECT_FALSE(NoteStemDown(n.data()));
    }
}

// A percussion row with drum map 0: the bass drum (36) at position 2 with a
// cross head, stem down; the snare (38) at position 6 with head 4, stem up.
class PercussionEntry : public CaretEntry {
protected:
    void SetUp() override
    {
        // The base setup must run first, since it creates the staff and the systems changed below.
        CaretEntry::SetUp();
        CurrentStaves[0].clef[0] = kPercussionClef;
        CurrentStaves[0].drumMap = 0;
        for (uint16_t s = 0; s < CurrentDocument->header.systemCount; ++s)
            GetSystemNode(static_cast<int16_t>(s))->entries[0].clef = kPercussionClef;
        DrumMap map;
        memset(&map, 0, sizeof map);
        // The memset leaves every pitch at position 0. Setting -2 instead keeps pitches that the
        // map does not list from looking as if they had a place on the staff there.
        for (auto& entry : map.entry)
            entry[1] = static_cast<uint8_t>(-2);
        map.entry[36][0] = 0x02;
        map.entry[36][1] = 2;
        // The first byte holds the head in its low bits and the stem direction in the high bit:
        // 0x84 reads back as head 4 with the stem up, 0x02 as head 2 with the stem down.
        map.entry[38][0] = 0x84;
        map.entry[38][1] = 6;
        memset(map.slot, -1, sizeof map.slot);
        // The slot index is built from the entries, so this has to come after they are filled in.
        // The map is then copied whole into the global block.
        RebuildDrumMapSlotIndex(&map);
        DrumMapTable = GlobalAlloc(GMEM_MOVEABLE, sizeof map);
        memcpy(GlobalLock(DrumMapTable), &map, sizeof map);
        GlobalUnlock(DrumMapTable);
        DrumMapCount = 1;
    }
    void TearDown() override
    {
        CtrlWord = 0;
        // The base teardown runs while the drum map still exists; the block is freed and the
        // globals reset only afterwards.
        CaretEntry::TearDown();
        GlobalFree(DrumMapTable);
        DrumMapTable = nullptr;
        DrumMapCount = 0;
    }
};

TEST_F(PercussionEntry, TheDrumMapGivesPitchHeadAndStem)
{
    const struct {
        int position;
        uint8_t pitch, head;
        bool stemDown;
    } cases[] = {{6, 38, 4, false}, {2, 36, 2, true}};
    for (const auto& c : cases) {
        Caret(1, 20 + 10 * c.position, 0, c.position, 4);
        ASSERT_EQ(InsertNoteAtCaret(kQuarter, 0), 1) << c.position;
    }
    const std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const uint8_t* n = notes[i].data();
        // The snare is entered first at x 80 and the bass drum second at x 40, so list order need
        // not match the table, and the case is chosen by position. Both stems are the reverse of
        // what voice 4 gets from height alone: up on the middle line and down at position 2.
        const auto& c = cases[EventStaffPosition(n) == 6 ? 0 : 1];
        EXPECT_EQ(NotePitch(n), c.pitch);
        EXPECT_EQ(NoteHead(n), c.head);
        EXPECT_EQ(EventDurationCode(n), kQuarter);
        EXPECT_EQ(NoteStemDown(n), c.stemDown);
    }
}

TEST_F(PercussionEntry, AnUnmappedPlaceOrTheCtrlPopupLeavesTheMeasureAsItWas)
{
    AddNote(1, 0, 20, 6, 38);
    CurrentDocument->header.modified = 0;
    const Record before = Area(1);
    Caret(1, 60, 0, 4);
    EXPECT_EQ(InsertNoteAtCaret(kQuarter, 0), 0) << "nothing is mapped at position 4";
    EXPECT_EQ(Area(1), before);
    Caret(1, 60, 0, 15);
    EXPECT_EQ(InsertNoteAtCaret(kQuarter, 0), 0) << "position 15 lies past the map";
    EXPECT_EQ(Area(1), before);

    // With Ctrl the instrument is chosen first: nothing is added until then.
    CtrlWord = 0x8000;
    Caret(1, 60, 0, 2);
    // The result is 1 because the click was handled, even though no note exists yet. The caret's
    // staff position is kept in DrumPopupPosition for the choice that follows.
    EXPECT_EQ(InsertNoteAtCaret(kQuarter, 0), 1);
    EXPECT_EQ(DrumPopupPosition, 2);
    EXPECT_EQ(Area(1), before);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

// ---------------------------------------------------------------------------
// Clefs

class ClefEntry : public CaretEntry {
protected:
    static std::vector<int> Positions(int16_t measure)
    {
        std::vector<int> positions;
        for (const Record& n : Live(measure, KindNote))
            positions.push_back(EventStaffPosition(n.data()));
        return positions;
    }
    static std::vector<int> Pitches(int16_t measure)
    {
        std::vector<int> pitches;
        for (const Record& n : Live(measure, KindNote))
            pitches.push_back(NotePitch(n.data()));
        return pitches;
    }
};

// The caret at x 4 in measure 0 stands before the first note. Going from treble to bass moves a
// pitch up 12 positions: 71 goes from 6 to 18 and 60 from 0 to 12. Measure 2 is checked too,
// because the row's clef applies beyond the measure with the caret.
TEST_F(ClefEntry, AtTheStartOfTheScoreTheRowsClefChanges)
{
    AddNote(0, 0, 20, 6, 71);
    AddNote(2, 0, 20, 0, 60);
    Caret(0, 4, 0, 6);
    ASSERT_EQ(InsertClefAtCaret(1), 1);
    EXPECT_EQ(CurrentStaves[0].clef[0], 1);
    EXPECT_EQ(GetSystemNode(0)->entries[0].clef, 1);
    EXPECT_TRUE(Live(0, KindClef).empty()) << "no clef change is inserted";
    EXPECT_EQ(Pitches(0), (std::vector<int>{71}));
    EXPECT_EQ(Positions(0), (std::vector<int>{18})) << "B4 on the bass staff";
    EXPECT_EQ(Pitches(2), (std::vector<int>{60}));
    EXPECT_EQ(Positions(2), (std::vector<int>{12}));
    EXPECT_EQ(CurrentDocument->header.modified, 1);
}

TEST_F(ClefEntry, AClefChangeInAMeasureMovesTheNotesAfterIt)
{
    AddNote(1, 0, 20, 6, 71);
    AddNote(1, 240, 60, 6, 71);
    AddNote(1, 480, 100, 2, 64);
    AddNote(2, 0, 20, 0, 60);
    // The caret is exactly on the second note's x. The clef gets that note's time of 240 and takes
    // effect before it, so the second note moves to 18 while the first stays at 6. With no later
    // clef change, the effect carries on into measure 2.
    Caret(1, 60, 0, 6);
    ASSERT_EQ(InsertClefAtCaret(1), 1);
    const std::vector<Record> clefs = Live(1, KindClef);
    ASSERT_EQ(clefs.size(), 1u);
    const uint8_t* c = clefs[0].data();
    EXPECT_EQ(EventLength(c), kClefLength);
    EXPECT_EQ(EventTime(c), 240) << "the time voice 0 has at that x";
    EXPECT_EQ(c[2], KindClef);
    EXPECT_EQ(c[4], 0);
    EXPECT_EQ(c[5], 1);
    EXPECT_EQ(EventX(c), 60);
    EXPECT_EQ(EvU16(c, 12), 2);
    EXPECT_EQ(Pitches(1), (std::vector<int>{71, 71, 64})) << "the notes keep their pitches";
    EXPECT_EQ(Positions(1), (std::vector<int>{6, 18, 14}));
    EXPECT_EQ(Positions(2), (std::vector<int>{12}));
    EXPECT_EQ(CurrentStaves[0].clef[0], 0) << "the row's own clef stays";
}

TEST_F(ClefEntry, TheClefGlyphStandsOnItsLine)
{
    const int lines[] = {2, 2, 2, 4, 2, 2, 2, 2};
    for (uint8_t clef = 0; clef < 8; ++clef) {
        CloseAllDocuments();
        SetUp();
        Caret(3, 50, 0, 6);
        ASSERT_EQ(InsertClefAtCaret(clef), 1);
        const std::vector<Record> clefs = Live(3, KindClef);
        ASSERT_EQ(clefs.size(), 1u);
        EXPECT_EQ(clefs[0][5], clef);
        EXPECT_EQ(EvU16(clefs[0].data(), 12), lines[clef]) << int(clef);
    }
}

TEST_F(ClefEntry, NoRoomForTheClefChangesNothing)
{
    Caret(3, 50, 0, 6);
    const Record before = Area(3);
    const HeapBlockProcs saved = SetHeapBlockProcs({[](size_t) -> void* { return nullptr; }, nullptr});
    EXPECT_EQ(InsertClefAtCaret(1), 0);
    SetHeapBlockProcs(saved);
    EXPECT_EQ(Area(3), before);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(PercussionEntry, TurningARowIntoAPercussionRowPlacesItsNotesByTheMap)
{
    // The row's events as they were under the treble clef.
    CurrentStaves[0].startKey = 8;
    for (uint16_t s = 0; s < CurrentDocument->header.systemCount; ++s)
        GetSystemNode(static_cast<int16_t>(s))->entries[0].key = 8;
    uint8_t* snare = AddNote(1, 0, 20, 1, 38);
    SetNoteAccidental(snare, kAccSharp);
    snare[6] = kNoteCourtesy;
    // Byte 20 holds stem direction and length together. Both are set to something the map would
    // not give, so both have to be rewritten for the checks below to pass.
    snare[20] = kStemDown | 12;
    uint8_t* unmapped = AddNote(1, 240, 60, 2, 40);
    unmapped[20] = kStemDown;
    RecordBuilder(KindClef, 1).Time(480).X(100).AddTo(1);
    RecordBuilder(KindKey, 3).Time(0).AddTo(2);
    AddNote(2, 0, 20, 0, 36);

    // Called directly, because SetUp has already made the row a percussion row and
    // InsertClefAtCaret is not involved. The call names measure 1, but measure 2 must be converted
    // as well, including its key change.
    RepositionNotesForClef(1, 0, 0);

    EXPECT_TRUE(Live(1, KindClef).empty()) << "clef changes go";
    EXPECT_TRUE(Live(2, KindKey).empty()) << "key changes go";
    for (int16_t m : {1, 2}) {
        const Record area = Area(m);
        // Byte 3 of a record is its length, which leads to the next one. Live would skip deleted
        // records, so the raw bytes are walked to show that none remain.
        for (size_t at = 0; at < area.size(); at += area[at + 3])
            EXPECT_FALSE(EventDeleted(&area[at])) << "the measure is compacted";
    }
    std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 2u);
    const uint8_t* s = notes[0].data();
    EXPECT_EQ(EventStaffPosition(s), 6);
    EXPECT_EQ(NoteHead(s), 4);
    EXPECT_EQ(NoteAccidental(s), kAccNone);
    EXPECT_EQ(s[6] & kNoteCourtesy, 0);
    EXPECT_FALSE(NoteStemDown(s));
    EXPECT_EQ(NoteStemLength(s), 7) << "the default length";
    EXPECT_EQ(NoteHead(notes[1].data()), 15) << "a pitch the map does not list";
    notes = Live(2, KindNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(EventStaffPosition(notes[0].data()), 2);
    EXPECT_TRUE(NoteStemDown(notes[0].data()));
    for (uint16_t sys = 0; sys < CurrentDocument->header.systemCount; ++sys)
        EXPECT_EQ(GetSystemNode(static_cast<int16_t>(sys))->entries[0].key, 0) << "no key signature in system " << sys;
    EXPECT_EQ(CurrentView->caretMeasure, 1) << "the caret comes back";
}

TEST_F(PercussionEntry, LeavingThePercussionClefDropsTheMapAndPlacesNotesByPitch)
{
    Caret(0, 4, 0, 6);
    // A snare on measure 1 as percussion entry made it, and a chord member
    // whose stem another note draws.
    AddNote(1, 0, 20, 6, 38);
    // Gives the note what the drum map would have given it: head 4 and a cleared stem byte. Both
    // have to be worked out again once the row is no longer percussion.
    ForEachLive(DocumentMeasure(1), [](uint8_t* r) {
        if (EventKind(r) == KindNote) {
            SetNoteHead(r, 4);
            r[20] = 0;
        }
    });
    uint8_t* member = AddNote(2, 0, 20, 2, 72);
    member[6] = kNoteChordMember;
    member[20] = kStemDown | 3;
    ASSERT_EQ(InsertClefAtCaret(0), 1);
    // -1 means that the row has no drum map. Positions then come from the pitch again, so the
    // chord member with pitch 72 moves from 2 to 7.
    EXPECT_EQ(CurrentStaves[0].drumMap, -1);
    EXPECT_EQ(CurrentStaves[0].clef[0], 0);
    std::vector<Record> notes = Live(1, KindNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(NotePitch(notes[0].data()), 38);
    // The expected place is computed from the pitch and not written out, so the test checks that
    // the clef change agrees with PitchToStaffPosition.
    EXPECT_EQ(EventStaffPosition(notes[0].data()), PitchToStaffPosition(0, 0, 38, 0, 0));
    EXPECT_EQ(NoteHead(notes[0].data()), 0) << "a plain head";
    EXPECT_FALSE(NoteStemDown(notes[0].data())) << "below the middle line: up";
    notes = Live(2, KindNote);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(EventStaffPosition(notes[0].data()), 7);
    EXPECT_EQ(NoteHead(notes[0].data()), 0);
    EXPECT_EQ(notes[0][20], kStemDown | 3) << "a chord member's stem is its chord's";
}

} // namespace
