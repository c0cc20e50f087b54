// Transposition: shifting pitches, transposing keys and chord symbols, moving
// the music of a staff row into a new key or under a new clef, key changes.

#include "model/NoteRules.h"

#include <initializer_list>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// Last measure TransposeRange walks, itself included. Neither TransposeRange nor
// ChangeKeySignature sets it, so it must hold the wanted end before either is called.
int16_t TransposeRangeLastMeasure = 0;

namespace {

// Semitones above C of the letters 0 to 6, C to B.
const int kLetterSemitone[7] = {0, 2, 4, 5, 7, 9, 11};


// Codes 1 and 2 are sharp and flat, 4 and 5 their doubles; 0, 3 and codes past the table leave the
// pitch alone.
int AccidentalSemitones(uint8_t code)
{
    static const int kSemitones[6] = {0, 1, -1, 0, 2, -2};
    return code < 6 ? kSemitones[code] : 0;
}

// Pitch class of a chord root or bass byte (letter, alteration nibble).
int ChordPitchClass(uint8_t code)
{
    // The remainder keeps a letter nibble above 6 inside the table. Byte 0x16, B sharp, gives 11 +
    // 1 = 12 and wraps to 0; byte 0x20, C flat, gives -1 and wraps to 11.
    int pc = kLetterSemitone[(code & 0x0F) % 7];
    switch (code >> 4) {
    case 1: pc += 1; break;
    case 2: pc -= 1; break;
    case 4: pc += 2; break;
    case 8: pc -= 2; break;
    default: break;
    }
    return FloorMod(pc, 12);
}

// The fret-diagram codes of the chord types the table holds, C to B.
const uint16_t kFretDiagrams[2][12] = {
    {67, 81, 68, 82, 69, 70, 83, 71, 84, 65, 85, 66},     // major
    {99, 113, 100, 114, 101, 102, 115, 103, 116, 97, 117, 98},   // minor
};

// A drum-mapped note moved through its map by one step up or down.
void MoveThroughDrumMap(uint8_t* note, const DrumMap& map, int semitones)
{
    // Looks for the next pitch mapped to the same staff position, then goes on to the neighbouring
    // position from the opposite end of the pitch range. Going up from pitch 38 at position 5, it
    // tries 39 to 127 for position 5, then 0 to 127 for position 6. Only the sign of semitones
    // counts.
    int pitch = note[15];
    int position = static_cast<int8_t>(map.entry[pitch][1]);
    const int direction = semitones > 0 ? 1 : -1;
    int candidate = pitch + direction;
    // The walk covers at most the 16 positions -1 to 14 with 128 pitches each, so the position
    // limit ends it before this guard does.
    for (int guard = 0; guard < 128 * 17; ++guard) {
        if (candidate < 0 || candidate > 127) {
            position += direction;
            if (position > 14 || position < -1)
                return;   // no note left: the pitch stays
            candidate = direction > 0 ? 0 : 127;
        }
        if (static_cast<int8_t>(map.entry[candidate][1]) == position) {
            note[15] = static_cast<uint8_t>(candidate);
            // The low part of byte 5, the duration, is kept; the high nibble comes from the map
            // entry of the new pitch.
            note[5] = static_cast<uint8_t>(EventDurationCode(note) | ((map.entry[candidate][0] & 0x0F) << 4));
            return;
        }
        candidate += direction;
    }
}

} // namespace

// A key record at time 0 of a measure (byte 11 = 10, bytes 12 and 13 zero).
void InsertKeyRecord(int16_t measure, uint8_t staffByte, uint8_t key)
{
    if (uint8_t* record = OpenEventSpace(measure, 0, kKeyLength)) {
        SetEvU16(record, 0, 0);
        record[2] = KindKey;
        record[3] = kKeyLength;
        record[4] = staffByte;
        record[5] = key;
        record[11] = 10;
    }
}

// Changes the pitch and carries it along the tie, but leaves staff position and accidental alone;
// TransposeRange calls PositionNoteFromPitch afterwards for that.
void RecomputeNotePitch(uint8_t* record, int semitones, int16_t measure, unsigned key)
{
    if (!record || semitones == 0)
        return;
    if (EventKind(record) == KindChordSymbol) {
        TransposeChordSymbol(record, semitones, key, 0);
        return;
    }
    // A note that ends a tie gets its pitch from the note that starts it, in the loop below.
    // Shifting it here as well would move it twice.
    if (!IsNoteOrRawNote(record) || NoteEndsTie(record))
        return;
    const uint8_t staff = EventStaff(record);
    const DrumMap* map = CurrentStaves && CurrentStaves[staff].clef[EventRow(record)] == kPercussionClef
                             ? StaffDrumMap(staff) : nullptr;
    if (map) {
        MoveThroughDrumMap(record, *map, semitones);
    } else {
        int pitch = record[15] + semitones;
        // Pitches outside 0 to 127 are folded back by octaves, keeping the pitch class: 125 + 5 =
        // 130 becomes 118.
        while (pitch > 127)
            pitch -= 12;
        while (pitch < 0)
            pitch += 12;
        record[15] = static_cast<uint8_t>(pitch);
    }
    int16_t m = measure;
    uint8_t* note = record;
    // Follows the tie across measures, with `m` keeping the measure of the current note; the bound
    // ends the walk even if the links form a loop.
    for (int links = 0; links < 32766; ++links) {
        int16_t next = m;
        uint8_t* tied = NextTiedNote(note, m, &next);
        if (!tied)
            break;
        tied[15] = record[15];
        if (map)
            tied[5] = static_cast<uint8_t>(EventDurationCode(tied) | (record[5] & 0xF0));
        note = tied;
        m = next;
    }
}

int TransposeNote(uint8_t* note, int semitones, uint8_t staff, int16_t measure, unsigned clef, unsigned key)
{
    if (!note || NoteEndsTie(note))
        return 0;
    // Must be read before the next line clears the bit. A shift by whole octaves respells a note
    // that carried it; the size of the shift does not enter the move itself, which is taken from
    // byte 15.
    bool respelled = semitones != 0 && semitones % 12 == 0 && (note[6] & 0x80);
    note[6] &= static_cast<uint8_t>(~0x80);
    int target = PitchToStaffPosition(staff, EventRow(note), note[15], clef, key);
    int result = MoveNoteSteps(note, staff, measure, target - EventStaffPosition(note));
    if (respelled)
        UpdateNoteSpelling(key, note, staff, measure, clef);
    return result;
}

// Letter steps upward from the tonic of a to that of b, 0 to 6: from G (4) to C (0) the difference
// -4 becomes 3.
int KeyTonicStepDistance(unsigned a, unsigned b)
{
    int d = KeyTable(b).tonicLetter - KeyTable(a).tonicLetter;
    return d < 0 ? d + 7 : d;
}

int TransposeStepDelta(unsigned newKey, unsigned oldKey, int semitones)
{
    int d = KeyTable(newKey).tonicLetter - KeyTable(oldKey).tonicLetter;
    // With the same tonic letter, a shift of up to two semitones is a change of alteration and
    // moves no steps; a larger one counts as an octave, 7 steps.
    if (d == 0)
        return semitones < -2 ? -7 : (semitones > 2 ? 7 : 0);
    // The steps must run the same way as the semitones. From D (1) to B (6) the difference is 5:
    // +9 semitones keeps 5, while -3 semitones makes it -2.
    if (semitones >= 0 && d < 0)
        d += 7;
    else if (semitones < 0 && d > 0)
        d -= 7;
    return d;
}

uint16_t TransposeKeyCode(unsigned key, int semitones, int steps)
{
    int target = FloorMod(KeyTable(key).tonic + semitones, 12);
    uint16_t result = kNone16;
    for (unsigned code = 0; code < kKeyCount; ++code) {
        if (KeyTable(code).tonic != target)
            continue;
        // The first key with the right tonic is the fallback, and a later one replaces it when its
        // step distance passes the test. If no key has that tonic the result is kNone16, and
        // TransposeRange then keeps the old key.
        if (result == kNone16 || FloorMod(KeyTonicStepDistance(key, code), 5) == FloorMod(steps, 5))
            result = static_cast<uint16_t>(code);
    }
    return result;
}

int LetterFitsPitchClass(int pitchClass, int letter)
{
    // One bit mask per letter, C to B, holding its natural pitch class and the neighbour on each
    // side. Pitch class 3 fits D as D sharp and E as E flat, but not F.
    static const uint16_t kFits[7] = {
        (1 << 11) | (1 << 0) | (1 << 1), (1 << 1) | (1 << 2) | (1 << 3), (1 << 3) | (1 << 4) | (1 << 5),
        (1 << 4) | (1 << 5) | (1 << 6), (1 << 6) | (1 << 7) | (1 << 8), (1 << 8) | (1 << 9) | (1 << 10),
        (1 << 10) | (1 << 11) | (1 << 0),
    };
    return (kFits[FloorMod(letter, 7)] >> FloorMod(pitchClass, 12)) & 1;
}

void TransposeChordSymbol(uint8_t* record, int semitones, unsigned key, int steps)
{
    if (!record || (record[6] & 0x08))
        return;
    // The adjusted key only selects the spelling table used here; the caller's key is unaffected.
    if (key > 12)
        key = 12;
    else if (key == 6 || key == 7)
        key = 5;
    const KeyInfo& info = KeyTable(key);
    // Root and bass are both worked out from the old bytes before either is overwritten.
    const int root = FloorMod(ChordPitchClass(record[12]) + semitones, 12);
    const int bass = FloorMod(ChordPitchClass(record[13]) + semitones, 12);

    // The root letter moves by the same steps as the music, and the key's own spelling is used
    // only when that letter is more than a semitone off. C up 1 with 0 steps stays on C and
    // becomes C sharp, 0x10.
    int letter = FloorMod((record[12] & 0x0F) + steps, 7);
    if (!LetterFitsPitchClass(root, letter))
        letter = FloorMod(info.spelling[root].step, 7);
    // Brings the difference to the near side of the octave: pitch class 0 on letter B gives 0 - 11
    // = -11, which becomes +1, a sharp.
    int alteration = root - kLetterSemitone[letter];
    if (alteration > 6)
        alteration -= 12;
    else if (alteration < -6)
        alteration += 12;
    record[12] = static_cast<uint8_t>(letter | (alteration == 1 ? 0x10 : alteration == -1 ? 0x20 : 0));

    // The bass is written only when this bit is set, and its letter comes from the key alone, not
    // from steps. An alteration given in the spelling goes before the one the key has for that
    // letter.
    if (record[6] & 0x02) {
        int bassLetter = FloorMod(info.spelling[bass].step, 7);
        int shown = info.spelling[bass].shown;
        int bassAlteration = shown ? shown : info.alteration[bassLetter];
        record[13] = CombineAccidentalCode(bassLetter, bassAlteration);
    }
    UpdateChordDiagram(record);
}

void UpdateChordDiagram(uint8_t* record)
{
    if (!record)
        return;
    const uint8_t type = record[5];
    // Only the types whose diagrams the table holds change their code.
    if (type >= sizeof kFretDiagrams / sizeof kFretDiagrams[0])
        return;
    // Reads the root byte, so it has to run after the root is rewritten. Type 1 on D is pitch
    // class 2 and gets code 100.
    SetEvU16(record, 14, kFretDiagrams[type][ChordPitchClass(record[12])]);
}

void SetChordDiagramDefault(uint8_t* record)
{
    UpdateChordDiagram(record);
    if (record && CurrentToolKind == 9 && CurrentToolCode == 9)
        record[6] |= 0x04;
}

// Walks one staff row from startPosition to the end measure and returns the measure where it
// stopped. With keyFlag set, later key records are transposed too and the former key is put back
// behind the range; without it, keys are only read and the next clef ends the walk. A semitones
// value of 0 keeps the pitches and renews positions and accidentals. kNone16 for oldKey or oldClef
// means that it did not change.
int16_t TransposeRange(uint8_t staff, uint8_t row, int16_t firstMeasure, int16_t startPosition, int keyFlag,
                       int semitones, uint16_t oldKey, uint16_t oldClef, int marksFlag)
{
    if (!CurrentDocument || staff >= kMaxStaves || row > 3)
        return firstMeasure;
    const int T = semitones;
    const bool keyMode = keyFlag != 0;
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, firstMeasure, startPosition, &clef, &key);
    unsigned OK = oldKey;
    int stepDelta = 0;
    if (OK == kNone16)
        OK = key;
    else
        stepDelta = TransposeStepDelta(key, OK, T);
    // After a clef change the shift is the distance between the places of pitch 60 under the new
    // and the old clef; otherwise line marks follow the step shift of the notes.
    auto lineShiftFor = [&](unsigned c) {
        if (oldClef != kNone16)
            return PitchToStaffPosition(staff, row, 60, c, OK) - PitchToStaffPosition(staff, row, 60, oldClef, key);
        return T == 0 ? 0 : stepDelta;
    };
    int lineShift = lineShiftFor(clef);
    const uint8_t wanted = StaffRowByte(staff, row);
    int startX = startPosition;
    int m = firstMeasure;
    bool stopped = false;
    int lastX = INT32_MIN;

    for (; m <= TransposeRangeLastMeasure && !stopped; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        // Accidentals last to the end of the measure, so both memories start empty in each one.
        // hadMemory holds the signs as written before the change, shownMemory those after it. The
        // 128 entries stand for positions -35 to 92; the first index separates notes under the
        // measure's opening clef from those under another.
        uint8_t shownMemory[2][128] = {};
        uint8_t hadMemory[2][128] = {};
        const uint16_t referenceClef = clef;
        int pair = 0;
        int beamChanges = 0;
        uint8_t* area = MeasureEvents(node);
        lastX = INT32_MIN;
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (EventDeleted(r))
                continue;
            int x = EventX(r);
            // Once the time position changes, the column before it is complete and its stems can
            // be set for all eight voices.
            if (lastX != INT32_MIN && x != lastX)
                for (uint8_t v = 0; v < 8; ++v)
                    SetChordStemDirection(staff, static_cast<int16_t>(m), static_cast<int16_t>(lastX), v, 1, 1, 0, 0);
            lastX = x;
            if (EventKind(r) == KindMidiData || r[4] != wanted)
                continue;
            // Events before the start are not altered, but their clef and key records are still
            // read, since they govern what follows.
            const bool before = m == firstMeasure && x < startX;
            switch (EventKind(r)) {
            case KindKey:
                if (!keyMode) {
                    OK = key;
                    key = r[5];
                } else if (m > firstMeasure) {
                    // OK takes the key as it was and `key` the transposed one, so notes after this
                    // record are read in the first and spelled in the second. The step shift is
                    // renewed because it depends on both tonics.
                    OK = r[5];
                    uint16_t transposed = TransposeKeyCode(OK, T, stepDelta);
                    key = transposed == kNone16 ? static_cast<uint16_t>(OK) : transposed;
                    stepDelta = TransposeStepDelta(key, OK, T);
                    if (T == 0)
                        MarkEventDeleted(r);
                    else
                        r[5] = static_cast<uint8_t>(key);
                }
                continue;
            case KindClef:
                if (!keyMode && (m > firstMeasure || x > startX)) {
                    // This break leaves only the switch. The tests of `stopped` further down leave
                    // both loops before m advances, so the measure of the clef is returned.
                    stopped = true;
                    break;
                }
                clef = r[5];
                pair = clef == referenceClef ? 0 : 1;
                if (oldClef != kNone16)
                    lineShift = lineShiftFor(clef);
                continue;
            default:
                break;
            }
            if (stopped)
                break;
            if (before)
                continue;
            if (EventKind(r) == KindChordSymbol) {
                if (T != 0)
                    TransposeChordSymbol(r, T, key, stepDelta);
                continue;
            }
            if (EventKind(r) == KindMark) {
                // The length test covers the word at offset 22, which ends at byte 24.
                if (IsLineMarkCode(r[5]) && EventLength(r) >= 24) {
                    for (int offset : {12, 16, 22})
                        SetEvI16(r, offset, static_cast<int16_t>(EvI16(r, offset) + lineShift));
                } else if ((r[5] < 25 || r[5] > 55) && keyMode && marksFlag) {
                    SetEvI16(r, 12, static_cast<int16_t>(EvI16(r, 12) + stepDelta));
                }
                continue;
            }
            if (!IsNoteOrRawNote(r) || NoteEndsTie(r))
                continue;

            if (T != 0) {
                // Rebuilds the pitch the note had before the shift from its old position. Its own
                // sign counts first, then an earlier one on that position in the measure, then the
                // old key.
                int position = EventStaffPosition(r);
                int q = StaffPositionToPitch(staff, row, position, clef, 0);
                uint8_t shown = NoteAccidental(r);
                bool inRange = position >= -35 && position <= 92;
                uint8_t* had = inRange ? &hadMemory[pair][position + 35] : nullptr;
                if (shown) {
                    if (had)
                        *had = shown;
                } else {
                    shown = had && *had ? *had
                          : static_cast<uint8_t>(KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(OK),
                                                                 static_cast<uint8_t>(clef)));
                }
                // A note that already has the shifted pitch is not moved again. Position pitch 65
                // with a sharp and a shift of 2 expects 68: a note at 66 is moved, one at 68 is
                // left.
                if (q + AccidentalSemitones(shown) + T != r[15]) {
                    RecomputeNotePitch(r, T, static_cast<int16_t>(m), key);
                    beamChanges += PositionNoteFromPitch(r, staff, static_cast<int16_t>(m), clef, key, stepDelta, 0);
                }
                int p = EventStaffPosition(r);
                int p0 = StaffPositionToPitch(staff, row, p, clef, key);
                int k = KeyAccidentalAt(staff, row, p, static_cast<uint8_t>(key), static_cast<uint8_t>(clef));
                uint8_t* remembered = p >= -35 && p <= 92 ? &shownMemory[pair][p + 35] : nullptr;
                uint8_t rem = remembered ? *remembered : 0;
                bool courtesy = (r[6] & 0x04) != 0;
                uint8_t accidental;
                // The new key already gives this pitch, so a sign is needed only against an
                // earlier one. After a sharp on this position in a key without one, the first such
                // note shows a natural and the next shows nothing, because the natural is now
                // remembered.
                if (p0 == r[15]) {
                    accidental = static_cast<uint8_t>(k ? k : (rem ? kAccNatural : kAccNone));
                    if (rem || courtesy || (r[7] & kEventCautionary))
                        r[21] = static_cast<uint8_t>((r[21] & ~7) | (accidental != rem ? accidental : 0));
                } else {
                    int d = r[15] - p0;
                    accidental = d >= -2 && d <= 2 ? NeededAccidental(staff, row, p, r[15], clef, key)
                                                   : static_cast<uint8_t>(k);
                    // The sign is left out when the same one is already in force, unless the note
                    // asks for a courtesy accidental.
                    bool show = !(accidental == rem && !courtesy);
                    r[21] = static_cast<uint8_t>((r[21] & ~7) | (show ? accidental : 0));
                }
                if (remembered)
                    *remembered = accidental;
            } else {
                bool respelled = (r[6] & 0x80) != 0;
                r[6] &= static_cast<uint8_t>(~0x80);
                beamChanges += PositionNoteFromPitch(r, staff, static_cast<int16_t>(m), clef, key, 0, 1);
                // The note is respelled when it did not land on the position its pitch has in this
                // key, or when it carried the bit just cleared.
                if (EventStaffPosition(r) != PitchToStaffPosition(staff, row, r[15], clef, key) || respelled)
                    UpdateNoteSpelling(key, r, staff, static_cast<int16_t>(m), clef);
                // Read again here, because respelling may have moved the note.
                int position = EventStaffPosition(r);
                uint8_t needed = NeededAccidental(staff, row, position, r[15], clef, key);
                uint8_t k = static_cast<uint8_t>(
                    KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(key), static_cast<uint8_t>(clef)));
                uint8_t* remembered = position >= -35 && position <= 92 ? &shownMemory[pair][position + 35] : nullptr;
                uint8_t result = ApplyAccidentalRule(needed, k, remembered, (r[6] & 0x04) != 0, false);
                r[21] = static_cast<uint8_t>((r[21] & ~7) | result);
            }
        }
        if (stopped)
            break;
        // The ending belongs to the measure, not to a row, so it moves only with the first row of
        // the first staff and not once per row.
        if (keyMode && marksFlag && staff == 0 && row == 0 && (node->attr.flags & kMeasureEndingFlags)) {
            int offset = node->attr.endingDisplay[0] + stepDelta;
            node->attr.endingDisplay[0] = static_cast<uint8_t>(offset < 0 ? 0 : (offset > 127 ? 127 : offset));
        }
        RelayoutMeasureBeams(static_cast<int16_t>(m), static_cast<int16_t>(beamChanges), 1);
        startX = INT16_MIN;
        AdvanceBusyCursor();
        // Sorting waits until the event walk is over, since moving records would upset the offsets
        // it steps by.
        SortMeasureEvents(static_cast<int16_t>(m));
    }
    // Stems are otherwise set when a later column follows, which the last one never gets. Here m
    // is already one past the last measure walked.
    if (!stopped && lastX != INT32_MIN)
        for (uint8_t v = 0; v < 8; ++v)
            SetChordStemDirection(staff, static_cast<int16_t>(m - 1), static_cast<int16_t>(lastX), v, 1, 1, 0, 0);

    const int16_t stop = static_cast<int16_t>(m);
    RelayoutMeasureBeams(stop, 0, 1);
    LayOutPageSystems(0);
    SortMeasureEvents(stop);
    // In key mode the walk never stops at a clef, so this is the measure after the range. Unless
    // DeleteKeyEventAt succeeds, a record with the untransposed key goes in, so that the music
    // behind the range keeps its key.
    if (keyMode && DocumentMeasure(stop)) {
        if (!DeleteKeyEventAt(stop, staff, row, static_cast<uint8_t>(key))) {
            InsertKeyRecord(stop, wanted, static_cast<uint8_t>(OK));
        }
    }
    return stop;
}

// Puts the new key in place first, because TransposeRange reads it back as the key in force at the
// start, and then moves the music. Direction 1 moves up, kNone16 moves down, and other values keep
// the pitches.
void ChangeKeySignature(uint8_t staff, uint8_t row, int16_t measure, uint16_t key, uint16_t direction,
                        int passThrough)
{
    if (!CurrentDocument || staff >= kMaxStaves || row > 3 || measure < 0)
        return;
    uint16_t clef = 0, oldKey = 0;
    const uint8_t wanted = StaffRowByte(staff, row);
    if (measure != 0) {
        GetClefAndKeyAt(row, staff, measure, 0, &clef, &oldKey);
        if (MeasureNode* node = DocumentMeasure(measure)) {
            uint8_t* area = MeasureEvents(node);
            // Removes the row's key records anywhere in the measure; the last one found counts as
            // the old key.
            for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
                uint8_t* r = area + at;
                if (!EventDeleted(r) && EventKind(r) == KindKey && r[4] == wanted) {
                    oldKey = r[5];
                    MarkEventDeleted(r);
                }
            }
        }
        if (key != kNone16) {
            InsertKeyRecord(measure, wanted, static_cast<uint8_t>(key));
        }
    } else {
        // The opening key is no event record: it is kept in the row entry of the first system, or
        // in the staff itself when there is no such entry. kNone16 resets it to key 0.
        uint16_t newKey = key == kNone16 ? 0 : key;
        SystemNode* first = GetSystemNode(0);
        SystemStaffEntry* entry = first ? FindRowEntry(first, staff, row) : nullptr;
        if (entry) {
            oldKey = entry->key;
            entry->key = static_cast<uint8_t>(newKey);
        } else {
            oldKey = CurrentStaves[staff].startKey;
            CurrentStaves[staff].startKey = static_cast<uint8_t>(newKey);
        }
    }
    uint16_t newKey = key == kNone16 ? oldKey : key;
    // Tonics 0 to 9 give +9 going up and 9 - 12 = -3 going down; 9 to 0 gives -9 + 12 = 3 going
    // up. Equal tonics stay at 0 either way.
    int interval = KeyTable(newKey).tonic - KeyTable(oldKey).tonic;
    if (direction == 1) {
        if (interval < 0)
            interval += 12;
    } else if (direction == kNone16) {
        if (interval > 0)
            interval -= 12;
    } else {
        interval = 0;
    }
    IteratorParams.key = newKey;
    TransposeRange(staff, row, measure, 0, 1, interval, oldKey, kNone16, passThrough);
    CurrentDocument->header.modified = 1;
}
