// Event records: the packed, variable-length records of a measure's event
// area. They stay byte-exact in memory (score files store the area as it is),
// so fields are read and written through the accessors below, little-endian.
// What each kind is made of (its length, its 16-bit fields, its text style
// and text) is listed once in the table of event kinds (model/EventKinds.h).
//
// Common head: 0 time (u16, 0xFFFF ends the list), 2 kind (bits 3-7) and voice
// (bits 0-2), 3 length in bytes, 4 staff (bits 0-5) and row (bits 6-7),
// 5 kind-specific code, 6 kind-specific flags, 7 flags, 8 colour, 10 x (i16).
#pragma once

#include <cstdint>
#include <cstring>

// Event kinds (byte 2 masked with 0xF8).
constexpr uint8_t KindTempo = 0x00;
constexpr uint8_t KindClef = 0x10;
constexpr uint8_t KindKey = 0x20;
constexpr uint8_t KindTie = 0x30;
constexpr uint8_t KindBeamGroup = 0x40;
constexpr uint8_t KindMark = 0x50;
constexpr uint8_t KindLyric = 0x60;
constexpr uint8_t KindChordSymbol = 0x70;
constexpr uint8_t KindRest = 0x80;
constexpr uint8_t KindTabNote = 0x88;
constexpr uint8_t KindNote = 0x90;
constexpr uint8_t KindRawNote = 0xA0;
constexpr uint8_t KindMidiData = 0xB0;

// Record lengths fixed by the kind (the shortest record of the kind a file
// may hold; longer ones are kept as they are).
constexpr uint8_t kEventHeadLength = 12;
constexpr uint8_t kTempoLength = 14;
constexpr uint8_t kClefLength = 16;
constexpr uint8_t kKeyLength = 14;
constexpr uint8_t kTieLength = 18;
constexpr uint8_t kBeamGroupHeadLength = 16;   // plus 16 per beamed note, as records are made
constexpr uint8_t kMarkLength = 16;            // marks, dynamics and symbols
constexpr uint8_t kGraphicMarkLength = 28;     // graphics, lines and slurs (codes 25 to 55)
constexpr uint8_t kMidiMarkLength = 36;        // code 52
constexpr uint8_t kMetronomeMarkLength = 38;   // code 50
constexpr uint8_t kLyricLength = 20;           // plus the syllable
constexpr uint8_t kChordSymbolLength = 16;     // plus its text
constexpr uint8_t kRestLength = 18;
constexpr uint8_t kTabNoteLength = 18;
constexpr uint8_t kNoteLength = 28;
constexpr uint8_t kMidiDataLength = 12;
constexpr uint8_t kTextBlockLength = 86;

// Flag byte 7 (every kind).
constexpr uint8_t kEventGrace = 0x04;
constexpr uint8_t kEventCautionary = 0x10;
constexpr uint8_t kEventTransient = 0x20;   // beam groups: to be laid out again
// The same bit on notes, raw notes, ties and MIDI data: made by recording.
constexpr uint8_t kEventRecorded = 0x20;
constexpr uint8_t kEventDeleted = 0x40;
constexpr uint8_t kEventPicked = 0x80;

// Note flag byte 6.
constexpr uint8_t kNoteTieStarts = 0x01;
constexpr uint8_t kNoteTieEnds = 0x02;
constexpr uint8_t kNoteCourtesy = 0x04;      // accidental always shown
constexpr uint8_t kNoteFlagWithBeam = 0x08;  // flag drawn although beamed
constexpr uint8_t kNoteBeamed = 0x10;
constexpr uint8_t kNoteCueSize = 0x20;       // cue or grace size, drawn at 7/10
constexpr uint8_t kNoteChordMember = 0x40;   // a chord member other than the main note
constexpr uint8_t kNoteRespelled = 0x80;

// Tie flag byte 6: the tie ends in the next measure.
constexpr uint8_t kTieIntoNextMeasure = 0x80;
// Beam group flag byte 6, bits 0 and 1: 3 the group continues into the next
// measure, 1 and 2 the halves of a group split at a system break.
constexpr uint8_t kBeamSpanMask = 0x03;
constexpr uint8_t kBeamContinues = 0x03;
// Lyric flag byte 6.
constexpr uint8_t kLyricHyphenAfter = 0x01;
constexpr uint8_t kLyricHyphenBefore = 0x02;   // also: the first character is skipped when measuring

// Note stem byte 20 and accidental byte 21.
constexpr uint8_t kStemDown = 0x80;
constexpr uint8_t kStemNone = 0x40;
constexpr uint8_t kStemLengthMask = 0x3F;
constexpr uint8_t kHeadShiftedRight = 0x40;
constexpr uint8_t kHeadShiftedLeft = 0x80;

// Rest shapes (byte 5, high nibble).
constexpr uint8_t kRestWide = 1;         // two line spaces wide
constexpr uint8_t kRestCompressed = 2;   // stands for several measures, the count at 15

// Mark codes with a meaning for storage.
constexpr uint8_t kMarkTextBlock = 30;
constexpr uint8_t kMarkPointList = 37;   // the count at 28, then per point a measure offset and an x
constexpr uint8_t kMarkMetronome = 50;
constexpr uint8_t kMarkMidiEvent = 52;
constexpr uint8_t kFirstGraphicMarkCode = 25;
constexpr uint8_t kLastGraphicMarkCode = 55;

inline uint16_t EvU16(const uint8_t* ev, int offset)
{
    return static_cast<uint16_t>(ev[offset] | (ev[offset + 1] << 8));
}
inline int16_t EvI16(const uint8_t* ev, int offset) { return static_cast<int16_t>(EvU16(ev, offset)); }
inline void SetEvU16(uint8_t* ev, int offset, uint16_t value)
{
    ev[offset] = static_cast<uint8_t>(value & 0xFF);
    ev[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline void SetEvI16(uint8_t* ev, int offset, int16_t value) { SetEvU16(ev, offset, static_cast<uint16_t>(value)); }

// ---- Common head ----
inline uint16_t EventTime(const uint8_t* ev) { return EvU16(ev, 0); }
inline void SetEventTime(uint8_t* ev, uint16_t time) { SetEvU16(ev, 0, time); }
inline uint8_t EventKind(const uint8_t* ev) { return ev[2] & 0xF8; }
inline uint8_t EventVoice(const uint8_t* ev) { return ev[2] & 0x07; }
inline void SetEventKindAndVoice(uint8_t* ev, uint8_t kind, uint8_t voice)
{
    ev[2] = static_cast<uint8_t>((kind & 0xF8) | (voice & 0x07));
}
inline uint8_t EventLength(const uint8_t* ev) { return ev[3]; }
inline uint8_t EventStaff(const uint8_t* ev) { return ev[4] & 0x3F; }
inline uint8_t EventRow(const uint8_t* ev) { return ev[4] >> 6; }
// The staff-and-row byte as a whole: the index of per-row tables.
inline uint8_t EventStaffRowByte(const uint8_t* ev) { return ev[4]; }
inline uint8_t StaffRowByte(int staff, int row) { return static_cast<uint8_t>((staff & 0x3F) | ((row & 3) << 6)); }
inline void SetEventStaffRow(uint8_t* ev, int staff, int row) { ev[4] = StaffRowByte(staff, row); }
inline uint8_t EventCode(const uint8_t* ev) { return ev[5]; }
inline uint8_t EventFlags(const uint8_t* ev) { return ev[7]; }
inline bool EventDeleted(const uint8_t* ev) { return (ev[7] & kEventDeleted) != 0; }
inline void MarkEventDeleted(uint8_t* ev) { ev[7] |= kEventDeleted; }
inline bool EventPicked(const uint8_t* ev) { return (ev[7] & kEventPicked) != 0; }
inline uint8_t EventColour(const uint8_t* ev) { return ev[8]; }
inline int16_t EventX(const uint8_t* ev) { return EvI16(ev, 10); }
inline void SetEventX(uint8_t* ev, int16_t x) { SetEvI16(ev, 10, x); }
inline void SetEventColour(uint8_t* ev, uint8_t colour) { ev[8] = colour; }

// ---- Notes and raw notes (28 bytes); rests share the duration code and the
// staff position, tuplet and dots ----
inline bool IsNoteOrRawNote(const uint8_t* ev) { return EventKind(ev) == KindNote || EventKind(ev) == KindRawNote; }
inline uint8_t EventDurationCode(const uint8_t* ev) { return ev[5] & 0x0F; }
inline void SetEventDurationCode(uint8_t* ev, uint8_t code)
{
    ev[5] = static_cast<uint8_t>((ev[5] & 0xF0) | (code & 0x0F));
}
inline uint8_t NoteHead(const uint8_t* ev) { return ev[5] >> 4; }
inline void SetNoteHead(uint8_t* ev, uint8_t head)
{
    ev[5] = static_cast<uint8_t>((ev[5] & 0x0F) | ((head & 0x0F) << 4));
}
inline uint8_t RestShape(const uint8_t* ev) { return ev[5] >> 4; }
inline int8_t EventStaffPosition(const uint8_t* ev) { return static_cast<int8_t>(ev[12]); }
inline void SetEventStaffPosition(uint8_t* ev, int position) { ev[12] = static_cast<uint8_t>(position); }
inline uint8_t EventTuplet(const uint8_t* ev) { return ev[13]; }
// Tuplet byte: the actual notes in the high nibble, the normal notes in the low one.
inline void SetEventTuplet(uint8_t* ev, uint8_t ratio) { ev[13] = ratio; }
inline uint8_t EventDots(const uint8_t* ev) { return ev[14] & 0x03; }
inline uint8_t EventDotPlace(const uint8_t* ev) { return (ev[14] >> 2) & 0x07; }
// The dot count (bits 0 and 1) and the dots' placement bits (2 to 4); the articulation bits stay.
inline void SetEventDots(uint8_t* ev, uint8_t dots, uint8_t place)
{
    ev[14] = static_cast<uint8_t>((ev[14] & 0xE0) | (dots & 0x03) | ((place & 0x07) << 2));
}
inline uint8_t NotePitch(const uint8_t* ev) { return ev[15]; }
inline void SetNotePitch(uint8_t* ev, uint8_t pitch) { ev[15] = pitch; }
inline uint8_t CompressedRestCount(const uint8_t* ev) { return ev[15]; }
inline uint16_t NotePlayedTicks(const uint8_t* ev) { return EvU16(ev, 16); }
inline void SetNotePlayedTicks(uint8_t* ev, uint16_t ticks) { SetEvU16(ev, 16, ticks); }
inline uint8_t NoteVelocity(const uint8_t* ev) { return ev[18]; }
inline uint8_t NoteReleaseVelocity(const uint8_t* ev) { return ev[19]; }
inline bool NoteStemDown(const uint8_t* ev) { return (ev[20] & kStemDown) != 0; }
inline void SetNoteStemDown(uint8_t* ev, bool down)
{
    ev[20] = static_cast<uint8_t>(down ? ev[20] | kStemDown : ev[20] & ~kStemDown);
}
inline uint8_t NoteStemLength(const uint8_t* ev) { return ev[20] & kStemLengthMask; }
inline uint8_t NoteAccidental(const uint8_t* ev) { return ev[21] & 0x07; }
inline void SetNoteAccidental(uint8_t* ev, uint8_t code)
{
    ev[21] = static_cast<uint8_t>((ev[21] & ~0x07) | (code & 0x07));
}
inline uint8_t NoteAccidentalColumn(const uint8_t* ev) { return (ev[21] >> 3) & 0x07; }
inline bool NoteStartsTie(const uint8_t* ev) { return (ev[6] & kNoteTieStarts) != 0; }
inline bool NoteEndsTie(const uint8_t* ev) { return (ev[6] & kNoteTieEnds) != 0; }
inline bool NoteBeamed(const uint8_t* ev) { return (ev[6] & kNoteBeamed) != 0; }
inline bool NoteIsChordMember(const uint8_t* ev) { return (ev[6] & kNoteChordMember) != 0; }
inline bool NoteCueSize(const uint8_t* ev) { return (ev[6] & kNoteCueSize) != 0; }
// Articulation slot 0 (byte 24) or 1 (byte 26): the glyph code, and whether
// the slot holds one (byte 14 bit 7 for slot 0, bit 6 for slot 1).
inline uint8_t NoteArticulation(const uint8_t* ev, int slot) { return ev[24 + 2 * slot] & 0x7F; }
inline bool NoteHasArticulation(const uint8_t* ev, int slot) { return (ev[14] & (slot ? 0x40 : 0x80)) != 0; }
inline void SetNoteVelocities(uint8_t* ev, uint8_t velocity, uint8_t release)
{
    ev[18] = velocity;
    ev[19] = release;
}

// ---- Tempo changes (14 bytes): the tempo at 10, the position at 12 ----
inline int16_t TempoChangeValue(const uint8_t* ev) { return EvI16(ev, 10); }
inline void SetTempoChangeValue(uint8_t* ev, int16_t tempo) { SetEvI16(ev, 10, tempo); }
inline int16_t TempoChangeX(const uint8_t* ev) { return EvI16(ev, 12); }

// ---- Clefs (16 bytes) and keys (14 bytes: the key before the change at 10,
// the position at 12; flag byte 6 bit 0: the change stands at a system
// start) ----
constexpr int kKeyPrevious = 10;
constexpr uint8_t kKeyAtSystemStart = 0x01;
inline uint8_t ClefCode(const uint8_t* ev) { return ev[5]; }
inline uint8_t KeyCode(const uint8_t* ev) { return ev[5]; }
inline int16_t KeyChangeX(const uint8_t* ev) { return EvI16(ev, 12); }
// Whether the record is long enough to hold the key it replaces.
inline bool KeyHoldsPrevious(const uint8_t* ev) { return EventLength(ev) > kKeyPrevious; }
inline uint8_t KeyPreviousCode(const uint8_t* ev) { return ev[kKeyPrevious]; }
inline void SetKeyPreviousCode(uint8_t* ev, uint8_t code) { ev[kKeyPrevious] = code; }
inline bool KeyAtSystemStart(const uint8_t* ev) { return (ev[6] & kKeyAtSystemStart) != 0; }
inline void SetKeyAtSystemStart(uint8_t* ev, bool atStart)
{
    ev[6] = static_cast<uint8_t>(atStart ? ev[6] | kKeyAtSystemStart : ev[6] & ~kKeyAtSystemStart);
}

// ---- Ties (18 bytes) ----
constexpr int kTieStartX = 10;
constexpr int kTieEndX = 12;
constexpr int kTieEndTime = 16;
inline int8_t TieCurve(const uint8_t* ev) { return static_cast<int8_t>(ev[5]); }
inline bool TieIntoNextMeasure(const uint8_t* ev) { return (ev[6] & kTieIntoNextMeasure) != 0; }
inline int16_t TieStartX(const uint8_t* ev) { return EvI16(ev, kTieStartX); }
inline int16_t TieEndX(const uint8_t* ev) { return EvI16(ev, kTieEndX); }
inline int8_t TieStartPosition(const uint8_t* ev) { return static_cast<int8_t>(ev[14]); }
inline int8_t TieEndPosition(const uint8_t* ev) { return static_cast<int8_t>(ev[15]); }
inline uint16_t TieEndTime(const uint8_t* ev) { return EvU16(ev, kTieEndTime); }
inline void SetTiePositions(uint8_t* ev, int8_t start, int8_t end)
{
    ev[14] = static_cast<uint8_t>(start);
    ev[15] = static_cast<uint8_t>(end);
}
inline void SetTieEndTime(uint8_t* ev, uint16_t time) { SetEvU16(ev, kTieEndTime, time); }

// ---- Beam groups: segments of 16 bytes from 14 on (the count at 5);
// segment 0 holds the group's geometry: its first and last position at 14 and
// 16, the beam's heights at them at 18 and 19 and the time of the group's
// last note at 20 ----
constexpr int kBeamSegmentsAt = 14;
constexpr int kBeamSegmentLength = 16;
constexpr int kBeamSegmentStartX = 0;
constexpr int kBeamSegmentEndX = 2;
constexpr int kBeamSegmentLastTime = 6;   // segment 0 only
constexpr int kBeamSegmentLevel = 8;
constexpr int kBeamSegmentTupletX = 14;
inline uint8_t BeamSegmentCount(const uint8_t* ev) { return ev[5]; }
inline int BeamSegmentAt(int segment) { return kBeamSegmentsAt + kBeamSegmentLength * segment; }
inline bool BeamContinues(const uint8_t* ev) { return (ev[6] & kBeamSpanMask) == kBeamContinues; }
inline int16_t BeamStartX(const uint8_t* ev) { return EvI16(ev, kBeamSegmentsAt + kBeamSegmentStartX); }
inline int16_t BeamEndX(const uint8_t* ev) { return EvI16(ev, kBeamSegmentsAt + kBeamSegmentEndX); }
inline int8_t BeamStartHeight(const uint8_t* ev) { return static_cast<int8_t>(ev[18]); }
inline int8_t BeamEndHeight(const uint8_t* ev) { return static_cast<int8_t>(ev[19]); }
inline uint16_t BeamLastTime(const uint8_t* ev) { return EvU16(ev, kBeamSegmentsAt + kBeamSegmentLastTime); }
inline void SetBeamLastTime(uint8_t* ev, uint16_t time) { SetEvU16(ev, kBeamSegmentsAt + kBeamSegmentLastTime, time); }

// ---- Marks ----
inline uint8_t MarkCode(const uint8_t* ev) { return ev[5]; }
// The vertical field of a mark (16-bit, at 12): the staff position of its
// anchor, above the staff when positive.
constexpr int kMarkVertical = 12;
inline int16_t MarkVertical(const uint8_t* ev) { return EvI16(ev, kMarkVertical); }
inline bool IsLineMarkCode(uint8_t code)
{
    return code == 33 || code == 35 || code == 41 || code == 43 || code == 48;
}
inline bool IsGraphicMarkCode(uint8_t code) { return code >= kFirstGraphicMarkCode && code <= kLastGraphicMarkCode; }
// Text blocks (mark code 30, 86 bytes): the style (font, size, style words) at
// 24, the justification at 30 and the text pool index at 32.
constexpr int kTextBlockStyle = 24;
constexpr int kTextBlockJustification = 30;
constexpr int kTextBlockPoolIndex = 32;
inline bool IsTextBlock(const uint8_t* ev) { return EventKind(ev) == KindMark && ev[5] == kMarkTextBlock; }
inline uint16_t TextBlockPoolIndex(const uint8_t* ev) { return EvU16(ev, kTextBlockPoolIndex); }
inline void SetTextBlockPoolIndex(uint8_t* ev, uint16_t index) { SetEvU16(ev, kTextBlockPoolIndex, index); }

// Line marks (slurs, hairpins, octave lines and the like), 28 bytes: three
// points, each a horizontal position from the barline of its measure and a
// height (a staff position). The start lies in the mark's own measure; the
// end and the control point lie the counts at 18 and 24 of measures later.
constexpr int kLineMarkStartX = 10;
constexpr int kLineMarkStartHeight = 12;
constexpr int kLineMarkControlX = 14;
constexpr int kLineMarkControlHeight = 16;
constexpr int kLineMarkEndMeasure = 18;
constexpr int kLineMarkEndX = 20;
constexpr int kLineMarkEndHeight = 22;
constexpr int kLineMarkControlMeasure = 24;
inline bool IsLineMark(const uint8_t* ev)
{
    return EventKind(ev) == KindMark && IsLineMarkCode(ev[5]) && EventLength(ev) >= 22;
}
// Measures from the line mark's own measure to its end and to its control
// point (0 for a record too short to hold it).
inline uint16_t LineMarkEndMeasure(const uint8_t* mark) { return EvU16(mark, kLineMarkEndMeasure); }
inline uint16_t LineMarkControlMeasure(const uint8_t* mark)
{
    return EventLength(mark) >= kLineMarkControlMeasure + 2 ? EvU16(mark, kLineMarkControlMeasure) : 0;
}

// ---- Lyrics (20 bytes and the syllable): the style at 12, the UTF-16
// syllable from 20; the voice bits hold the verse ----
constexpr int kLyricStyle = 12;
constexpr int kLyricText = 20;
inline uint8_t LyricVerse(const uint8_t* ev) { return EventVoice(ev); }

// ---- Chord symbols (16 bytes and their text from 16) ----
constexpr int kChordSymbolText = 16;

// ---- MIDI data (12 bytes): the status at 5, the data bytes at 10 and 11 ----
inline uint8_t MidiDataStatus(const uint8_t* ev) { return ev[5]; }
inline uint8_t MidiDataByte1(const uint8_t* ev) { return ev[10]; }
inline uint8_t MidiDataByte2(const uint8_t* ev) { return ev[11]; }
inline void SetMidiDataMessage(uint8_t* ev, uint8_t status, uint8_t data1, uint8_t data2)
{
    ev[5] = status;
    ev[10] = data1;
    ev[11] = data2;
}

// ---- MIDI event marks (mark code 52, 36 bytes): the status (channel bits 0)
// at 27 and the data bytes at 28 and 29 ----
inline uint8_t MidiMarkStatus(const uint8_t* ev) { return ev[27]; }
inline uint8_t MidiMarkByte1(const uint8_t* ev) { return ev[28]; }
inline uint8_t MidiMarkByte2(const uint8_t* ev) { return ev[29]; }

// ---- Hairpins (mark code 29, a line mark of 28 bytes): bit 0 of byte 26 set
// for a diminuendo ----
constexpr uint8_t kMarkHairpin = 29;
inline bool HairpinDiminuendo(const uint8_t* ev) { return (ev[26] & 1) != 0; }
