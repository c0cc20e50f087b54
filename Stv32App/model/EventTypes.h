// Event records: the packed, variable-length records of a measure's event
// area. They stay byte-exact in memory (score files store the area as it is),
// so fields are read and written through the accessors below, little-endian.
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

// Record lengths fixed by the kind.
constexpr uint8_t kTempoLength = 14;
constexpr uint8_t kClefLength = 16;
constexpr uint8_t kKeyLength = 14;
constexpr uint8_t kTieLength = 18;
constexpr uint8_t kBeamGroupHeadLength = 16;   // plus 16 per beamed note
constexpr uint8_t kChordSymbolLength = 16;
constexpr uint8_t kRestLength = 18;
constexpr uint8_t kTabNoteLength = 18;
constexpr uint8_t kNoteLength = 28;
constexpr uint8_t kMidiDataLength = 12;
constexpr uint8_t kTextBlockLength = 86;

// Flag byte 7.
constexpr uint8_t kEventGrace = 0x04;
constexpr uint8_t kEventCautionary = 0x10;
constexpr uint8_t kEventTransient = 0x20;
// The same bit on notes, raw notes, ties and MIDI data: made by recording.
constexpr uint8_t kEventRecorded = 0x20;
constexpr uint8_t kEventDeleted = 0x40;
constexpr uint8_t kEventPicked = 0x80;

// Note flag byte 6.
constexpr uint8_t kNoteTieStarts = 0x01;
constexpr uint8_t kNoteTieEnds = 0x02;
constexpr uint8_t kNoteBeamed = 0x10;
constexpr uint8_t kNoteChordMember = 0x40;

// Mark codes with a meaning for storage.
constexpr uint8_t kMarkTextBlock = 30;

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

inline uint16_t EventTime(const uint8_t* ev) { return EvU16(ev, 0); }
inline uint8_t EventKind(const uint8_t* ev) { return ev[2] & 0xF8; }
inline uint8_t EventVoice(const uint8_t* ev) { return ev[2] & 0x07; }
inline uint8_t EventLength(const uint8_t* ev) { return ev[3]; }
inline uint8_t EventStaff(const uint8_t* ev) { return ev[4] & 0x3F; }
inline uint8_t EventRow(const uint8_t* ev) { return ev[4] >> 6; }
inline bool EventDeleted(const uint8_t* ev) { return (ev[7] & kEventDeleted) != 0; }
inline int16_t EventX(const uint8_t* ev) { return EvI16(ev, 10); }
// Notes and rests: staff position.
inline int8_t EventStaffPosition(const uint8_t* ev) { return static_cast<int8_t>(ev[12]); }
inline bool IsNoteOrRawNote(const uint8_t* ev) { return EventKind(ev) == KindNote || EventKind(ev) == KindRawNote; }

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
    if (EventKind(ev) != KindMark)
        return false;
    switch (ev[5]) {
    case 33: case 35: case 41: case 43: case 48:
        return EventLength(ev) >= 22;
    default:
        return false;
    }
}
// Measures from the line mark's own measure to its end and to its control
// point (0 for a record too short to hold it).
inline uint16_t LineMarkEndMeasure(const uint8_t* mark) { return EvU16(mark, kLineMarkEndMeasure); }
inline uint16_t LineMarkControlMeasure(const uint8_t* mark)
{
    return EventLength(mark) >= kLineMarkControlMeasure + 2 ? EvU16(mark, kLineMarkControlMeasure) : 0;
}
