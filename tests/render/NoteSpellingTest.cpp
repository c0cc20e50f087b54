// Pitch names of notes: the accidental a note shows, the one shown earlier in
// its measure at its staff position, and the key in force; the letter and
// octave always name the sounding pitch.
#include <gtest/gtest.h>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "render/Render.h"

namespace {

class NoteSpellingTest : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        ASSERT_EQ(CreateInitialLayout(2, 2, 1, 0), 1);
    }

    static void SetKey(int staff, uint8_t key) { SetFirstSystemKey(staff, key); }

    static uint8_t* AddNote(int pitch, uint8_t accidental, int x, int position = 0, int staff = 0, int measure = 0)
    {
        return AddSpelledNote(pitch, accidental, x, position, staff, measure);
    }

    // The note at x in the measure: records move as others are put in.
    static const uint8_t* NoteAt(int measure, int x)
    {
        return FindLive(DocumentMeasure(measure),
                        [&](const uint8_t* r) { return EventKind(r) == KindNote && EventX(r) == x; });
    }

    static std::string Name(const NoteSpelling& s)
    {
        return std::string(1, s.letter) + std::to_string(s.octave) + " accidental " + std::to_string(s.accidental);
    }
};

std::string Expected(char letter, int octave, uint8_t accidental)
{
    return std::string(1, letter) + std::to_string(octave) + " accidental " + std::to_string(accidental);
}

TEST_F(NoteSpellingTest, ShownAccidentalsAndTheKeyNameThePitch)
{
    struct Row {
        const char* what;
        uint8_t key;
        int pitch;
        uint8_t shown;
        char letter;
        int octave;
        uint8_t accidental;
    } rows[] = {
        {"middle C in C major", 0, 60, kAccNone, 'C', 3, kAccNone},
        {"61 in a key with flats", 3, 61, kAccNone, 'D', 3, kAccFlat},
        {"61 in a key with sharps", 9, 61, kAccNone, 'C', 3, kAccSharp},
        {"61 in C major", 0, 61, kAccNone, 'D', 3, kAccFlat},
        {"61 shown sharp", 0, 61, kAccSharp, 'C', 3, kAccSharp},
        {"62 shown double sharp", 0, 62, kAccDoubleSharp, 'C', 3, kAccDoubleSharp},
        {"60 shown double flat", 0, 60, kAccDoubleFlat, 'D', 3, kAccDoubleFlat},
        {"64 shown natural", 0, 64, kAccNatural, 'E', 3, kAccNatural},
        {"a B the key spells C flat", 4, 59, kAccNone, 'C', 3, kAccFlat},
        {"an F the key spells E sharp", 11, 65, kAccNone, 'E', 3, kAccSharp},
        {"a C the key spells B sharp", 11, 60, kAccNone, 'B', 2, kAccSharp},
        {"a G the key spells F double sharp", 12, 67, kAccNone, 'F', 3, kAccDoubleSharp},
        {"an A the key spells B double flat", 6, 69, kAccNone, 'B', 3, kAccDoubleFlat},
        {"a key code no key has reads as C major", 40, 61, kAccNone, 'D', 3, kAccFlat},
        {"the highest pitch", 0, 127, kAccNone, 'G', 8, kAccNone},
        {"the lowest pitch", 0, 0, kAccNone, 'C', -2, kAccNone},
        // A shown accidental that names no letter: the key spells the pitch.
        {"60 shown flat (a quarter tone kept as a flat)", 0, 60, kAccFlat, 'C', 3, kAccNone},
        {"61 shown natural", 0, 61, kAccNatural, 'D', 3, kAccFlat},
        {"66 shown natural in a key with sharps", 9, 66, kAccNatural, 'F', 3, kAccSharp},
        {"a code no note shows on a black key", 0, 63, 6, 'E', 3, kAccFlat},
        // Below pitch 0 the octave goes on down.
        {"0 shown sharp", 0, 0, kAccSharp, 'B', -3, kAccSharp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CloseAllDocuments();
        SetUp();
        SetKey(0, row.key);
        const uint8_t* note = AddNote(row.pitch, row.shown, 40);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(Name(GetNoteSpelling(note, 0)), Expected(row.letter, row.octave, row.accidental));
    }
}

TEST_F(NoteSpellingTest, AnAccidentalShownEarlierInTheMeasureHoldsAtItsStaffPosition)
{
    // F sharp at position 3, then 66 without an accidental at positions 3 and
    // 4, on the same staff and on the next.
    AddNote(66, kAccSharp, 20, 3);
    AddNote(66, kAccNone, 40, 3);
    AddNote(66, kAccNone, 60, 4);
    AddNote(66, kAccNone, 80, 3, 1);
    // A later accidental at the position does not reach back.
    AddNote(66, kAccNatural, 100, 3);
    // Nor does one into the next measure.
    AddNote(66, kAccNone, 10, 3, 0, 1);
    const uint8_t* same = NoteAt(0, 40);
    const uint8_t* otherPosition = NoteAt(0, 60);
    const uint8_t* otherStaff = NoteAt(0, 80);
    const uint8_t* nextMeasure = NoteAt(1, 10);
    ASSERT_TRUE(same && otherPosition && otherStaff && nextMeasure);
    EXPECT_EQ(Name(GetNoteSpelling(same, 0)), Expected('F', 3, kAccSharp));
    EXPECT_EQ(Name(GetNoteSpelling(otherPosition, 0)), Expected('G', 3, kAccFlat));
    EXPECT_EQ(Name(GetNoteSpelling(otherStaff, 0)), Expected('G', 3, kAccFlat));
    EXPECT_EQ(Name(GetNoteSpelling(nextMeasure, 1)), Expected('G', 3, kAccFlat));
}

TEST_F(NoteSpellingTest, AKeyChangeInTheMeasureHoldsFromItsPosition)
{
    ASSERT_NE(RecordBuilder(KindKey, 9).Time(200).Word(12, 50).AddTo(0), nullptr);
    AddNote(61, kAccNone, 40);
    AddNote(61, kAccNone, 60);
    const uint8_t* before = NoteAt(0, 40);
    const uint8_t* after = NoteAt(0, 60);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(Name(GetNoteSpelling(before, 0)), Expected('D', 3, kAccFlat));
    EXPECT_EQ(Name(GetNoteSpelling(after, 0)), Expected('C', 3, kAccSharp));
}

} // namespace
