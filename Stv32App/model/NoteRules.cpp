// Note rules: the clef and key tables, pitch and staff position, spelling,
// the accidental rule and the respelling of a measure.

#include "model/NoteRules.h"

#include <initializer_list>

#include <cstring>
#include <map>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// Converts between pitch, staff position and accidental under a clef and key, and rewrites note
// records so that the three agree. Positions count scale steps, with middle C at 0 in clef 0;
// KeyTable supplies the spelling and ClefTable the shift. In a note record byte 12 holds the
// position, byte 15 the pitch and the low bits of byte 21 the accidental. ToggleNoteAccidental
// sets a new pitch, carries it along the ties and then has RespellMeasurePitches work out what the
// measure's notes show. Tied notes move as one chain from the first, so notes ending a tie are
// skipped when repositioning or respelling.
const int kLetterSemitone[7] = {0, 2, 4, 5, 7, 9, 11};

// Rounds down for negative values too, where plain division rounds towards zero: -1 by 7 gives (-1
// - 6) / 7 = -1, so positions far below the staff land in the right octave.
int FloorDiv(int value, int divisor)
{
    return (value - FloorMod(value, divisor)) / divisor;
}

// The spellings each key uses for pitch classes 0 to 11.
const char* const kKeySpellings[kKeyCount] = {
    "C C# D Eb E F F# G G# A Bb B",     "C C# D Eb E F F# G Ab A Bb B",
    "C Db D Eb E F F# G Ab A Bb B",     "C Db D Eb E F Gb G Ab A Bb B",
    "C Db D Eb E F Gb G Ab A Bb Cb",    "C Db D Eb Fb F Gb G Ab A Bb Cb",
    "C Db D Eb Fb F Gb G Ab Bbb Bb Cb", "C Db Ebb Eb Fb F Gb G Ab Bbb Bb Cb",
    "C C# D D# E F F# G G# A Bb B",     "C C# D D# E F F# G G# A A# B",
    "C C# D D# E E# F# G G# A A# B",    "B# C# D D# E E# F# G G# A A# B",
    "B# C# D D# E E# F# Fx G# A A# B",  "B# C# Cx D# E E# F# Fx G# A A# B",
    "B# C# Cx D# E E# F# Fx G# Gx A# B",
};
// Keys are numbered 0 for none, 1 to 7 for that many flats and 8 to 14 for one to seven sharps.
// Key 8 therefore has tonic 7, which is G.
const uint8_t kTonic[kKeyCount] = {0, 5, 10, 3, 8, 1, 6, 11, 7, 2, 9, 4, 11, 6, 1};
const uint8_t kTonicLetter[kKeyCount] = {0, 3, 6, 2, 5, 1, 4, 0, 4, 1, 5, 2, 6, 3, 0};
const uint8_t kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};    // B E A D G C F
const uint8_t kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};   // F C G D A E B

// Counts from C, so 'A' gives 5. The same numbering indexes kLetterSemitone and the alterations of
// a key.
int LetterIndex(char c)
{
    static const char kLetters[] = "CDEFGAB";
    const char* at = strchr(kLetters, c);
    return at ? int(at - kLetters) : 0;
}

// Works out the key tables once from the spelling strings, so that lookups need no parsing.
struct KeyTables {
    KeyInfo keys[kKeyCount];
    KeyTables()
    {
        for (int k = 0; k < kKeyCount; ++k) {
            KeyInfo& info = keys[k];
            memset(&info, 0, sizeof info);
            // Turns the key number into a count: key 3 has three flats, key 10 has three sharps.
            // The first so many letters of the flat or sharp order are then altered.
            int flats = k >= 1 && k <= 7 ? k : 0;
            int sharps = k >= 8 ? k - 7 : 0;
            for (int i = 0; i < flats; ++i)
                info.alteration[kFlatOrder[i]] = -1;
            for (int i = 0; i < sharps; ++i)
                info.alteration[kSharpOrder[i]] = 1;
            info.accidentals = static_cast<uint8_t>(flats + sharps);
            info.tonic = kTonic[k];
            info.tonicLetter = kTonicLetter[k];
            const char* p = kKeySpellings[k];
            for (int pc = 0; pc < 12; ++pc) {
                while (*p == ' ')
                    ++p;
                int letter = LetterIndex(*p++);
                int alteration = 0;
                // The lower-case b is a flat and the capital B a letter, so the text can be read
                // from left to right. For a flat the next character decides between single and
                // double.
                if (*p == '#') { alteration = 1; ++p; }
                else if (*p == 'x') { alteration = 2; ++p; }
                else if (*p == 'b') { alteration = p[1] == 'b' ? -2 : -1; p += p[1] == 'b' ? 2 : 1; }
                // A spelling can cross the octave line. Cb gives -1, so pitch class 11 is written
                // as the C above, step 7; B# gives 12, so pitch class 0 is written as the B below,
                // step -1.
                int natural = kLetterSemitone[letter] + alteration;
                int step = natural < 0 ? letter + 7 : (natural >= 12 ? letter - 7 : letter);
                // What has to be printed given the key: 0 when the key already supplies the
                // alteration, 3 for a natural that cancels it, else the alteration itself. With
                // one flat, Bb gives 0, B gives 3 and F# gives 1.
                int shown = alteration == info.alteration[letter] ? 0 : (alteration == 0 ? 3 : alteration);
                info.spelling[pc] = {static_cast<int8_t>(step), static_cast<int8_t>(shown)};
            }
        }
    }
};

// Drum map of a percussion row, or null.
const DrumMap* RowDrumMap(uint8_t staff, uint8_t row)
{
    // Null sends the callers on to the ordinary clef and key arithmetic, so a percussion row
    // without a map still gets positions and pitches.
    if (!CurrentStaves || staff >= kMaxStaves || row > 3)
        return nullptr;
    return CurrentStaves[staff].clef[row] == kPercussionClef ? StaffDrumMap(staff) : nullptr;
}

// The accidental memory of a measure: one byte per staff position -35..92.
struct AccidentalMemory {
    uint8_t shown[128];
    // Position -35 maps to byte 0 and 92 to byte 127. Positions beyond that give null, which
    // ApplyAccidentalRule takes as nothing remembered and nothing to store.
    uint8_t* At(int position) { return position >= -35 && position <= 92 ? &shown[position + 35] : nullptr; }
};

// Needed accidental for a pitch difference d and the key's accidental k.
uint8_t AccidentalForDifference(int d, int k)
{
    // The columns are the key's accidental: none, sharp, flat. One semitone below a sharpened note
    // needs a natural, below a plain note a flat, below a flattened note a double flat.
    static const uint8_t kTable[5][3] = {
        {kAccDoubleFlat, kAccFlat, kAccNone},          // -2
        {kAccFlat, kAccNatural, kAccDoubleFlat},       // -1
        {kAccNone, kAccNone, kAccNone},                // 0
        {kAccSharp, kAccDoubleSharp, kAccNatural},     // +1
        {kAccDoubleSharp, kAccNone, kAccSharp},        // +2
    };
    // No single sign covers a larger difference, so none is shown.
    if (d < -2 || d > 2 || k < 0 || k > 2)
        return kAccNone;
    return kTable[d + 2][k];
}

void SetAccidental(uint8_t* note, uint8_t code)
{
    // The accidental is the low three bits; the other bits of the byte are kept.
    note[21] = static_cast<uint8_t>((note[21] & ~7) | (code & 7));
}

} // namespace

// The note at the other end of a tie that starts at `note`, with its measure.
uint8_t* NextTiedNote(uint8_t* note, int16_t measure, int16_t* nextMeasure)
{
    // Callers set nextMeasure to the current measure beforehand, because it is left untouched when
    // there is no tie.
    if (!NoteStartsTie(note))
        return nullptr;
    uint8_t* tie = FindTieRecord(note, measure, 0, 0);
    if (!tie)
        return nullptr;
    // The top bit of byte 6 says that the tie ends in the next measure. Without it the same
    // measure is searched first and the next one after that.
    int16_t where = (tie[6] & 0x80) ? static_cast<int16_t>(measure + 1) : measure;
    uint8_t* next = FindTiedNextNote(tie, where, 0);
    if (!next && where == measure) {
        where = static_cast<int16_t>(measure + 1);
        next = FindTiedNextNote(tie, where, 0);
    }
    *nextMeasure = where;
    return next;
}

// The accidental rule with the memory of the measure: returns what the note shows.
uint8_t ApplyAccidentalRule(uint8_t needed, uint8_t k, uint8_t* remembered, bool courtesy, bool tieEnd)
{
    // The memory holds the last accidental in force at this staff position, and kAccNone stands
    // for the key as it is. A null memory acts as kAccNone and is not updated.
    uint8_t m = remembered ? *remembered : kAccNone;
    uint8_t keyShown = k ? k : kAccNatural;
    uint8_t result;
    // The accidental differs from what is in force, so something may have to be shown. After an F
    // natural under one sharp, a plain F# needs none but m is natural, so the sharp comes back.
    // After a C# in key 0, a plain C gets a natural, and the C after it gets nothing.
    if (needed != m && !tieEnd) {
        if (needed == kAccNone && courtesy)
            result = keyShown;
        else if (needed == kAccNone)
            result = m == k ? kAccNone : (k ? k : (m == kAccNatural ? kAccNone : kAccNatural));
        else
            result = needed;
        if (remembered)
            *remembered = result;
        return result;
    }
    // Nothing changed, or the note continues a tie: no sign is shown and the memory stays as it
    // was. A courtesy request overrides this and shows the sign in force.
    if (!courtesy)
        return kAccNone;
    if (needed == kAccNone) {
        result = keyShown;
        if (remembered)
            *remembered = result;
        return result;
    }
    return needed;
}

// Takes the same numbers as the shown half of KeyInfo's spellings, including 3 for a natural.
uint8_t AlterationAccidentalCode(int alteration)
{
    switch (alteration) {
    case -2: return kAccDoubleFlat;
    case -1: return kAccFlat;
    case 1: return kAccSharp;
    case 2: return kAccDoubleSharp;
    case 3: return kAccNatural;
    default: return kAccNone;
    }
}

const KeyInfo& KeyTable(unsigned key)
{
    // Built on the first call and shared from then on; a key out of range is read as key 0.
    static const KeyTables tables;
    return tables.keys[key < kKeyCount ? key : 0];
}

// The last number is the staff position of middle C under that clef, in steps: 0 for the first
// clef, 12 for the second.
const ClefInfo ClefTable[kClefCount] = {
    {'&', 2, 0}, {'?', 2, 12}, {'B', 2, 6}, {'B', 4, 8}, {'&', 2, -7}, {'&', 2, 7}, {'?', 2, 19}, {'/', 4, 0},
};

const ClefInfo& ClefOf(unsigned clef)
{
    return ClefTable[clef < kClefCount ? clef : 0];
}

// Finds the clef and key in force at x in a measure by starting from the values stored for the
// system, then applying the changes up to that point. Either result pointer may be null.
void GetClefAndKeyAt(uint8_t row, uint8_t staff, int16_t measure, int16_t x, uint16_t* clef, uint16_t* key)
{
    uint16_t c = 0, k = 0;
    if (CurrentDocument && staff < kMaxStaves && row < 4) {
        // The entries of a system hold one row after another for the whole score, so the rows of
        // the staves above are added: row 1 of a staff below one with two rows has index 3.
        int index = row;
        for (int s = 0; s < staff; ++s)
            index += CurrentStaves[s].rows > 0 ? CurrentStaves[s].rows : 0;
        // The list head is not a real system. Without a usable system the walk starts at measure
        // 0, from the staff's own clef and key 0.
        SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
        if (system == &CurrentDocument->header.systemHead)
            system = nullptr;
        int start = 0;
        if (system && system->entries && index < CurrentDocument->header.rowCount) {
            c = system->entries[index].clef;
            k = system->entries[index].key;
            start = system->firstMeasure;
        } else {
            c = CurrentStaves[staff].clef[row];
        }
        if (measure != 0 || x != 0) {
            const uint8_t wanted = StaffRowByte(staff, row);
            bool done = false;
            // One walk along the list (not a look-up from its head for every measure).
            const int measures = CurrentDocument->header.measureCount;
            MeasureNode* node = DocumentMeasure(start);
            // The walk includes the target measure and ends when the measures run out, even if a
            // later one was asked for.
            for (int j = start; j <= measure && !done && node; ++j, node = j < measures ? node->next : nullptr) {
                const uint8_t* area = MeasureEvents(node);
                for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
                    const uint8_t* r = area + at;
                    if (EventDeleted(r) || r[4] != wanted)
                        continue;
                    bool isClef = EventKind(r) == KindClef, isKey = EventKind(r) == KindKey;
                    if (!isClef && !isKey)
                        continue;
                    // A change exactly at x already counts. The first one beyond x ends the
                    // search, which depends on the records being in horizontal order. Clef and key
                    // records keep their position in different fields.
                    if (j == measure && (isClef ? EventX(r) > x : EvI16(r, 12) > x)) {
                        done = true;
                        break;
                    }
                    (isClef ? c : k) = r[5];
                }
            }
        }
    }
    if (clef)
        *clef = c;
    if (key)
        *key = k;
}

int PitchToStaffPosition(uint8_t staff, uint8_t row, int pitch, unsigned clef, unsigned key)
{
    pitch &= 0x7F;
    // A mapped drum sits where the map puts it, provided that place is between -1 and 14 and has a
    // pitch assigned. Otherwise the note is placed like a pitched one.
    if (const DrumMap* map = RowDrumMap(staff, row)) {
        int position = static_cast<int8_t>(map->entry[pitch][1]);
        if (position >= -1 && position <= 14 && static_cast<uint8_t>(map->slot[position + 1]) < 0x80)
            return position;
    }
    // Pitch 60 is octave 5, so its octave term is 0: in key 0 it gets position 0 under clef 0 and
    // 12 under clef 1. Pitch 71 with seven flats is spelled Cb, step 7, and gets position 7.
    return KeyTable(key).spelling[pitch % 12].step + ClefOf(clef).pitchOffset + 7 * (pitch / 12 - 5);
}

// The inverse of PitchToStaffPosition for notes that follow the key; an accidental on the note is
// not taken into account.
int StaffPositionToPitch(uint8_t staff, uint8_t row, int position, unsigned clef, unsigned key)
{
    if (const DrumMap* map = RowDrumMap(staff, row)) {
        if (position >= -1 && position <= 14 && map->slot[position + 1] >= 0)
            return map->slot[position + 1];
    }
    // The 35 is five octaves of seven steps, so position 0 under clef 0 gives 12 * 5 = 60.
    // Position 3 gives n = 38, letter F and pitch 65, or 66 in key 8.
    int n = 35 - ClefOf(clef).pitchOffset + position;
    int letter = FloorMod(n, 7);
    int pitch = 12 * FloorDiv(n, 7) + kLetterSemitone[letter] + KeyTable(key).alteration[letter];
    // Lowered (or raised) by whole octaves into MIDI range, never wrapped.
    while (pitch >= 128)
        pitch -= 12;
    while (pitch < 0)
        pitch += 12;
    return pitch;
}

// Returns 1 for a sharp, 2 for a flat and 0 for none, the column order of AccidentalForDifference.
// Positions taken by a mapped drum have no key accidental.
int KeyAccidentalAt(uint8_t staff, uint8_t row, int step, uint8_t key, uint8_t clef)
{
    if (clef == kPercussionClef) {
        const DrumMap* map = staff < kMaxStaves ? StaffDrumMap(staff) : nullptr;
        if (map && step >= -1 && step <= 14 && map->slot[step + 1] >= 0)
            return 0;
    }
    (void)row;
    // Adding 35, a multiple of 7, leaves the letter unchanged.
    int degree = FloorMod(step - ClefOf(clef).pitchOffset + 35, 7);
    int alteration = KeyTable(key).alteration[degree];
    return alteration > 0 ? 1 : (alteration < 0 ? 2 : 0);
}

// Finds another way to write the same pitch, starting from the letter the note has now. It returns
// 0 and leaves the results alone when that letter can't stand for the pitch.
int SpellPitch(unsigned clef, unsigned key, int position, int pitch, int* stepChange, int* accidental)
{
    const int letter = FloorMod(position - ClefOf(clef).pitchOffset + 35, 7);
    const int pc = FloorMod(pitch, 12);
    const bool flatKey = key >= 1 && key <= 7;
    enum { C, D, E, F, G, A, B };
    int step = 0, acc = 0;
    // Stores the answer when the letter matches. Since || stops at the first match, one call at
    // most writes a result.
    auto is = [&](int l, int s, int a) {
        if (letter != l)
            return false;
        step = s;
        acc = a;
        return true;
    };
    bool found = false;
    switch (pc) {
    // From C the other spelling is B# one step down; from D, written as a double flat, or from B#
    // it is a plain C. Repeated calls thus switch between C and B#.
    case 0: found = is(C, -1, kAccSharp) || is(D, -1, kAccNatural) || is(B, 1, kAccNatural); break;
    case 1: found = is(C, 1, kAccFlat) || is(D, -1, kAccSharp) || is(B, 1, kAccSharp); break;
    case 2:
        found = is(C, 1, kAccNatural) || is(E, -1, kAccNatural) ||
                (flatKey ? is(D, 1, kAccDoubleFlat) : is(D, -1, kAccDoubleSharp));
        break;
    case 3: found = is(D, 1, kAccFlat) || is(E, -1, kAccSharp) || is(F, -1, kAccFlat); break;
    case 4: found = is(D, 1, kAccNatural) || is(E, 1, kAccFlat) || is(F, -1, kAccNatural); break;
    case 5: found = is(E, 1, kAccNatural) || is(F, -1, kAccSharp) || is(G, -1, kAccNatural); break;
    case 6: found = is(E, 1, kAccSharp) || is(F, 1, kAccFlat) || is(G, -1, kAccSharp); break;
    case 7:
        found = is(F, 1, kAccNatural) || is(A, -1, kAccNatural) ||
                (flatKey ? is(G, 1, kAccDoubleFlat) : is(G, -1, kAccDoubleSharp));
        break;
    case 8: found = is(G, 1, kAccFlat) || is(A, -1, kAccSharp); break;
    case 9:
        found = is(G, 1, kAccNatural) || is(B, -1, kAccNatural) ||
                (flatKey ? is(A, 1, kAccDoubleFlat) : is(A, -1, kAccDoubleSharp));
        break;
    case 10: found = is(C, -1, kAccFlat) || is(A, 1, kAccFlat) || is(B, -1, kAccSharp); break;
    case 11: found = is(C, -1, kAccNatural) || is(A, 1, kAccNatural) || is(B, 1, kAccFlat); break;
    }
    if (!found)
        return 0;
    if (stepChange)
        *stepChange = step;
    if (accidental)
        *accidental = acc;
    return 1;
}

// Does for the letters of chord symbols what SpellPitch does for notes, with alterations 0 none, 1
// sharp and 2 flat. D# becomes Eb, E becomes Fb and C becomes B#, while plain D, G and A stay.
void ToggleChordLetterSpelling(int* letter, int* alteration)
{
    int l = FloorMod(*letter, 7);
    int a = *alteration;
    enum { None = 0, Sharp = 1, Flat = 2 };
    if (l == 2 || l == 6) {                   // E, B
        if (a == Sharp) { ++l; a = None; }
        else if (a == Flat) { --l; a = Sharp; }
        else { ++l; a = Flat; }
    } else if (l == 1 || l == 4 || l == 5) {  // D, G, A
        if (a == Sharp) { ++l; a = Flat; }
        else if (a == Flat) { --l; a = Sharp; }
    } else {                                  // C, F
        if (a == Sharp) { ++l; a = Flat; }
        else if (a == Flat) { --l; a = None; }
        else { --l; a = Sharp; }
    }
    *letter = FloorMod(l, 7);
    *alteration = a;
}

// Packs the letter into the low four bits and the alteration into a flag above them, so Gb becomes
// 0x24. Alterations are signed here, -2 to 2, unlike in ToggleChordLetterSpelling.
uint8_t CombineAccidentalCode(int letter, int alteration)
{
    letter = FloorMod(letter, 7);
    enum { C, D, E, F, G, A, B };
    struct Simpler { int letter, alteration, to; } static const kSimpler[] = {
        {E, 1, F}, {B, 1, C}, {C, -1, B}, {F, -1, E}, {C, 2, D}, {E, -2, D}, {F, 2, G}, {G, 2, A}, {B, -2, A},
    };
    // Spellings that fall on a plain letter are replaced by it, so E# is stored as F, without a
    // flag.
    for (const Simpler& s : kSimpler)
        if (s.letter == letter && s.alteration == alteration)
            return static_cast<uint8_t>(s.to);
    uint8_t nibble = alteration == 1 ? 0x10 : alteration == -1 ? 0x20 : alteration == 2 ? 0x40
                   : alteration == -2 ? 0x80 : 0;
    return static_cast<uint8_t>(letter | nibble);
}

// Moves a note, its ties and the notes tied after it by the same number of steps. Returns 1 when a
// beam group was changed, which tells the caller to lay out the beams again.
int MoveNoteSteps(uint8_t* note, uint8_t staff, int16_t measure, int steps)
{
    if (!note || staff >= kMaxStaves || !CurrentStaves || CurrentStaves[staff].kind == 2)
        return 0;
    int result = 0;
    uint8_t* current = note;
    int16_t m = measure;
    // The limit ends the walk even if damaged ties form a circle.
    for (int links = 0; current && links < 32766; ++links) {
        if (NoteBeamed(current) && !NoteIsChordMember(current)) {
            if (uint8_t* group = FindBeamGroupAtX(m, staff, EventX(current), EventVoice(current))) {
                // A beam group keeps the position of its first and last note itself, so a note at
                // either end must move that copy too.
                if (EvI16(group, 14) == EventX(current))
                    group[18] = static_cast<uint8_t>(group[18] + steps);
                if (EvI16(group, 16) == EventX(current))
                    group[19] = static_cast<uint8_t>(group[19] + steps);
                group[7] |= kEventTransient;
                result = 1;
            }
        }
        int16_t nextMeasure = m;
        // The next note and the tie are both looked up before this note's position changes, so the
        // searches see the values the tie was made with.
        uint8_t* next = NextTiedNote(current, m, &nextMeasure);
        if (NoteStartsTie(current)) {
            if (uint8_t* tie = FindTieRecord(current, m, 0, 0)) {
                tie[14] = static_cast<uint8_t>(tie[14] + steps);
                tie[15] = static_cast<uint8_t>(tie[15] + steps);
            }
        }
        current[12] = static_cast<uint8_t>(current[12] + steps);
        current = next;
        m = nextMeasure;
    }
    return result;
}

// Brings the staff position in line with the pitch, or with a given offset, and moves the note if
// needed. A note that ends a tie is left alone, since it moves along with the note that starts the
// chain.
int PositionNoteFromPitch(uint8_t* note, uint8_t staff, int16_t measure, unsigned clef, unsigned key, int offset,
                          int fromPitch)
{
    if (!note || NoteEndsTie(note))
        return 0;
    const uint8_t row = EventRow(note);
    const int pitch = note[15];
    int p;
    if (fromPitch) {
        p = PitchToStaffPosition(staff, row, pitch, clef, key);
        const int pc = pitch % 12;
        const uint8_t shown = NoteAccidental(note);
        // Marks the pitch classes that a double sharp, or a double flat in the next table, can
        // produce from a plain letter.
        static const bool kDoubleSharp[12] = {0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1};
        static const bool kDoubleFlat[12] = {1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0};
        // The key's spelling is moved to the letter below. Pitch 62 in key 0 lies on D, position
        // 1, and goes to C, position 0. Where the key flattens the letter found, two steps are
        // needed: Db goes to B double sharp.
        if (shown == kAccDoubleSharp && kDoubleSharp[pc])
            p -= KeyAccidentalAt(staff, row, p, static_cast<uint8_t>(key), static_cast<uint8_t>(clef)) == 2 ? 2 : 1;
        else if (shown == kAccDoubleFlat && kDoubleFlat[pc])
            p += KeyAccidentalAt(staff, row, p, static_cast<uint8_t>(key), static_cast<uint8_t>(clef)) == 1 ? 2 : 1;
    } else {
        p = EventStaffPosition(note) + offset;
    }
    // q is the plain pitch of the position without a key. A mapped drum is compared with itself,
    // so it is never shifted.
    int q = IsDrumNoteMapped(note) ? pitch : StaffPositionToPitch(staff, row, p, clef, 0);
    // A double accidental reaches two semitones. Pitch 64 on position 0 is four above 60, so the
    // note goes up one step and loses its accidental, which belonged to the old place.
    if (pitch > q + 2) {
        ++p;
        SetAccidental(note, kAccNone);
    } else if (pitch < q - 2) {
        --p;
        SetAccidental(note, kAccNone);
    }
    if (p != EventStaffPosition(note))
        return MoveNoteSteps(note, staff, measure, p - EventStaffPosition(note));
    return 0;
}

// Switches a note or chord symbol to its other spelling. The pitch of a note stays the same; its
// position, accidental and spelling flag change along the whole tie chain.
void UpdateNoteSpelling(unsigned key, uint8_t* record, uint8_t staff, int16_t measure, unsigned clef)
{
    if (!record)
        return;
    if (EventKind(record) == KindChordSymbol) {
        if (record[6] & 0x08)
            return;
        for (int offset : {12, 13}) {
            // The second letter exists only when bit 0x02 of byte 6 is set; otherwise byte 13 is
            // left alone.
            if (offset == 13 && !(record[6] & 0x02))
                break;
            int letter = record[offset] & 0x0F;
            int alteration = record[offset] >> 4;
            ToggleChordLetterSpelling(&letter, &alteration);
            record[offset] = static_cast<uint8_t>(letter | (alteration << 4));
        }
        return;
    }
    if (!IsNoteOrRawNote(record) || NoteEndsTie(record) || IsDrumNoteMapped(record))
        return;
    int step = 0, accidental = 0;
    if (!SpellPitch(clef, key, EventStaffPosition(record), record[15], &step, &accidental))
        return;
    MoveNoteSteps(record, staff, measure, step);
    // Compared after the move: the flag in byte 6 records whether the note now stands elsewhere
    // than the key would put it.
    const bool asKey =
        EventStaffPosition(record) == PitchToStaffPosition(staff, EventRow(record), record[15], clef, key);
    int16_t m = measure;
    uint8_t* note = record;
    for (int links = 0; note && links < 32766; ++links) {
        note[6] = static_cast<uint8_t>(asKey ? note[6] & ~0x80 : note[6] | 0x80);
        SetAccidental(note, static_cast<uint8_t>(accidental));
        SetChordStemDirection(staff, m, EventX(note), EventVoice(note), 1, 0, 1, 0);
        int16_t next = m;
        note = NextTiedNote(note, m, &next);
        m = next;
    }
}

// With one sharp, position 3 stands for 66. Pitch 65 there gives a difference of -1 against a
// sharp, so a natural is needed.
uint8_t NeededAccidental(uint8_t staff, uint8_t row, int position, int pitch, unsigned clef, unsigned key)
{
    int p0 = StaffPositionToPitch(staff, row, position, clef, key);
    int k = KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(key), static_cast<uint8_t>(clef));
    return AccidentalForDifference(pitch - p0, k);
}

// Goes through one row of a measure in record order and sets the accidental of each note from its
// pitch and from what came before it. With reposition set, the notes are first moved to the places
// their pitches call for.
void RespellMeasurePitches(uint8_t staff, uint8_t row, int16_t measure, int reposition)
{
    if (!CurrentDocument || staff >= kMaxStaves)
        return;
    // The same position means another pitch under another clef, so accidentals seen under the
    // starting clef are remembered apart from those seen under a different one.
    AccidentalMemory memories[2] = {};
    std::map<int, uint8_t> changedVoices;   // horizontal position -> voice bits
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, measure, 0, &clef, &key);
    const uint16_t startClef = clef;
    IteratorParams.clef = clef;
    IteratorParams.key = key;
    int beamChanges = 0;
    const uint8_t wanted = StaffRowByte(staff, row);

    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
        uint8_t* r = area + at;
        if (EventDeleted(r) || r[4] != wanted)
            continue;
        if (EventKind(r) == KindClef) {
            // The shared IteratorParams follow each change of clef and key, so that helpers called
            // for later notes can use the values in force there.
            clef = r[5];
            IteratorParams.clef = clef;
            continue;
        }
        if (EventKind(r) == KindKey) {
            key = r[5];
            IteratorParams.key = key;
            continue;
        }
        if (!IsNoteOrRawNote(r))
            continue;
        if (reposition) {
            // Has to come before the accidental rule, because the accidental and its memory both
            // depend on the final position.
            beamChanges += PositionNoteFromPitch(r, staff, measure, clef, key, 0, 1);
            // The note is marked as spelled against the key, but repositioning has just put it
            // back on the key's spelling, so it is switched again to keep the other spelling.
            if ((r[6] & 0x80) &&
                EventStaffPosition(r) == PitchToStaffPosition(staff, row, r[15], clef, key))
                UpdateNoteSpelling(key, r, staff, measure, clef);
        }
        AccidentalMemory& memory = memories[clef == startClef ? 0 : 1];
        int position = EventStaffPosition(r);
        uint8_t needed = IsDrumNoteMapped(r) ? kAccNone : NeededAccidental(staff, row, position, r[15], clef, key);
        uint8_t k = static_cast<uint8_t>(
            KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(key), static_cast<uint8_t>(clef)));
        uint8_t result = ApplyAccidentalRule(needed, k, memory.At(position), (r[6] & 0x04) != 0, NoteEndsTie(r));
        // Changes are collected by position and voice, so a chord in which several notes changed
        // has its stem updated once, after the loop.
        if (result != NoteAccidental(r))
            changedVoices[EventX(r)] |= static_cast<uint8_t>(1 << EventVoice(r));
        SetAccidental(r, result);
    }
    // Done once for the measure, after the notes have their final positions.
    if (beamChanges)
        RelayoutMeasureBeams(measure, 1, 1);
    IteratorParams.resort = 1;
    for (const auto& [x, voices] : changedVoices)
        for (int v = 0; v < 8; ++v)
            if (voices & (1 << v))
                SetChordStemDirection(staff, measure, static_cast<int16_t>(x), static_cast<uint8_t>(v), 1, 1, 1, 0);
}

// Adds dots to a note without any and removes them from a dotted one, whatever number was asked
// for; two calls are needed to go from one dot to two.
void ToggleNoteDots(uint8_t* note, int16_t measure, int dots)
{
    if (!note)
        return;
    // Read before the dots change, as the shift below needs the difference between the old and new
    // length.
    uint16_t oldTicks = GetEventTicks(note);
    uint8_t b = static_cast<uint8_t>((note[14] & ~0x1C) | (6 << 2));
    if ((b & 3) == 0) {
        b = static_cast<uint8_t>((b & ~3) | (dots & 3));
        // Even positions are staff or ledger lines, so the dot gets another placement code there
        // than for a note in a space.
        if ((EventStaffPosition(note) & 1) == 0)
            b = static_cast<uint8_t>((b & ~0x1C) | (7 << 2));
    } else {
        b = static_cast<uint8_t>(b & ~3);
    }
    note[14] = b;
    uint16_t newTicks = GetEventTicks(note);
    if (!KeepEventTimes) {
        // The length stored at offset 16 is 90 percent of the written one: a dot turns 240 ticks
        // into 360, stored as 324. Later records then shift by 120. Other members of a chord skip
        // the shift, so that it happens once.
        SetEvU16(note, 16, static_cast<uint16_t>(MulDiv(newTicks, 90, 100)));
        if (!NoteIsChordMember(note))
            ShiftGroupRecordsAfter(int(newTicks) - int(oldTicks), note, measure);
    }
    SetChordStemDirection(EventStaff(note), measure, EventX(note), EventVoice(note), 1, 1, 1, 1);
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

// Sets an accidental on a note, or removes it when the note already shows the same one, and
// adjusts the pitch to match. Measure, clef and key come from the caret, so the caret must be at
// the note.
void ToggleNoteAccidental(uint8_t* note, uint8_t code)
{
    if (!note || !CurrentView || !IsNoteOrRawNote(note) || NoteEndsTie(note) || code > kAccDoubleFlat)
        return;
    const uint8_t staff = EventStaff(note);
    const uint8_t row = EventRow(note);
    if (IsDrumNoteMapped(note))
        return;
    const ViewState& view = *CurrentView;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(static_cast<uint8_t>(view.caretRow), static_cast<uint8_t>(view.caretStaff), measure,
                    static_cast<int16_t>(view.caretPosition), &clef, &key);
    const int position = EventStaffPosition(note);
    const int k = KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(key), static_cast<uint8_t>(clef));
    // Starts from the pitch the key gives this position, so removing an accidental brings the note
    // back to the key.
    int pitch = StaffPositionToPitch(staff, row, position, clef, key);

    if (NoteAccidental(note) == code) {
        SetAccidental(note, kAccNone);
        // The courtesy and parentheses marks go with the sign they belonged to.
        note[6] &= static_cast<uint8_t>(~0x04);
        note[7] &= static_cast<uint8_t>(~kEventCautionary);
    } else {
        note[21] = static_cast<uint8_t>((note[21] & ~0x3F) | code);
        if (EntryParentheses)
            note[7] |= kEventCautionary;
        // First undoes the key's alteration, then adds the new one. F under one sharp starts at
        // 66; a natural gives 65 and a flat 64. When the sign equals the key's, the pitch is
        // already right.
        if (code != k) {
            pitch += k == 1 ? -1 : (k == 2 ? 1 : 0);
            static const int kSemitones[6] = {0, 1, -1, 0, 2, -2};
            pitch += kSemitones[code];
        }
        // Bit 0x04 is the courtesy mark that RespellMeasurePitches passes to the accidental rule;
        // without it a sign that repeats the key would disappear again.
        if (GetKeyState(VK_CONTROL) < 0 || EntryParentheses)
            note[6] |= 0x04;
    }
    pitch = pitch < 0 ? 0 : (pitch > 127 ? 127 : pitch);
    note[15] = static_cast<uint8_t>(pitch);
    // The note keeps its position, so the flag is set when the key would write the new pitch
    // elsewhere: 61 in key 0 fits on C as C#, but on D, as Db, it sets the flag.
    note[6] = static_cast<uint8_t>(PitchToStaffPosition(staff, row, pitch, clef, key) != position ? note[6] | 0x80
                                                                                                : note[6] & ~0x80);
    // The tie chain takes the new pitch.
    int16_t m = measure;
    uint8_t* current = note;
    for (int links = 0; links < 32766; ++links) {
        int16_t next = m;
        current = NextTiedNote(current, m, &next);
        if (!current)
            break;
        current[15] = static_cast<uint8_t>(pitch);
        m = next;
    }

    const int16_t x = EventX(note);
    const uint8_t voice = EventVoice(note);
    // Has to follow the pitch change, since it works out the accidentals from the pitch. Later
    // notes at the same position may gain or lose a sign, while no note is moved.
    RespellMeasurePitches(static_cast<uint8_t>(view.caretStaff), static_cast<uint8_t>(view.caretRow), measure, 0);
    if (MeasureNode* node = DocumentMeasure(measure)) {
        int right = node->attr.leftOffset + node->attr.contentWidth;
        // Later chords of the voice may have changed accidentals too, so their stems are updated
        // up to the right end of the measure.
        for (int position2 = x; position2 <= right; ++position2)
            SetChordStemDirection(staff, measure, static_cast<int16_t>(position2), voice, 1, 1, 1, 0);
    }
}
