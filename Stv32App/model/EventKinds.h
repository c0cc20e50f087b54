// The table of event kinds: for each kind of event record, its name, its
// length, the 16-bit fields of its layout (which the other byte order swaps),
// and where its text style and its text stand. The score reader checks every
// record against it, the byte swapping, the writer's font list and the font
// translation after reading take their fields from it, and so do the tests'
// record builders. Marks differ by their code and have a table of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/EventTypes.h"

// How the length of a kind's records is decided.
enum class EventLengthRule : uint8_t {
    Fixed,          // at least `length` bytes
    Text,           // `length` bytes, then NUL-terminated UTF-16 text up to the record's end
    BeamSegments,   // 16-byte segments from 14 on, the count at 5 (at least `length` bytes)
    MarkCode,       // by the mark code (the mark table)
};

constexpr int kMaxKindWords = 4;
constexpr int kMaxMarkWords = 12;

struct EventKindRow {
    uint8_t kind;
    const char* name;
    uint8_t length;                  // a new record's length, and the shortest one read
    EventLengthRule rule;
    uint8_t words[kMaxKindWords];    // 16-bit fields besides the time; 0 ends the list
    uint8_t styleAt;                 // font, size and style words; 0 none
    uint8_t textAt;                  // NUL-terminated UTF-16 text; 0 none
};

// Mark records by code: the first row whose range holds the code.
struct MarkCodeRow {
    uint8_t firstCode;
    uint8_t lastCode;
    const char* name;
    uint8_t length;                  // the shortest record of these codes
    uint8_t words[kMaxMarkWords];    // 16-bit fields besides the time; 0 ends the list
    uint8_t styleAt;                 // font, size and style words; 0 none
    uint8_t poolIndexAt;             // text pool index; 0 none
    uint8_t pointCountAt;            // count of 4-byte points that follow it; 0 none
};

// Beam groups: the 16-bit fields of each segment, from the segment's start.
constexpr uint8_t kBeamSegmentWords[] = {kBeamSegmentStartX, kBeamSegmentEndX, kBeamSegmentLastTime,
                                         kBeamSegmentTupletX};

inline constexpr EventKindRow kEventKinds[] = {
    {KindTempo, "KindTempo", kTempoLength, EventLengthRule::Fixed, {10, 12}, 0, 0},
    {KindClef, "KindClef", kClefLength, EventLengthRule::Fixed, {10, 12}, 0, 0},
    {KindKey, "KindKey", kKeyLength, EventLengthRule::Fixed, {12}, 0, 0},
    {KindTie, "KindTie", kTieLength, EventLengthRule::Fixed, {kTieStartX, kTieEndX, kTieEndTime}, 0, 0},
    {KindBeamGroup, "KindBeamGroup", kBeamGroupHeadLength, EventLengthRule::BeamSegments, {}, 0, 0},
    {KindMark, "KindMark", kMarkLength, EventLengthRule::MarkCode, {}, 0, 0},
    {KindLyric, "KindLyric", kLyricLength, EventLengthRule::Text, {10, 12, 14, 16}, kLyricStyle, kLyricText},
    {KindChordSymbol, "KindChordSymbol", kChordSymbolLength, EventLengthRule::Text, {10, 14}, 0, kChordSymbolText},
    {KindRest, "KindRest", kRestLength, EventLengthRule::Fixed, {10, 16}, 0, 0},
    {KindTabNote, "KindTabNote", kTabNoteLength, EventLengthRule::Fixed, {10}, 0, 0},
    {KindNote, "KindNote", kNoteLength, EventLengthRule::Fixed, {10, 16}, 0, 0},
    {KindRawNote, "KindRawNote", kNoteLength, EventLengthRule::Fixed, {10, 16}, 0, 0},
    {KindMidiData, "KindMidiData", kMidiDataLength, EventLengthRule::Fixed, {}, 0, 0},
};

inline constexpr MarkCodeRow kMarkCodes[] = {
    {kMarkTextBlock, kMarkTextBlock, "text block", kTextBlockLength,
     {10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}, kTextBlockStyle, kTextBlockPoolIndex, 0},
    {kMarkPointList, kMarkPointList, "point list", 30, {10, 12, 14, 16, 18, 20, 22, 28}, 0, 0, 28},
    {kMarkMetronome, kMarkMetronome, "metronome mark", kMetronomeMarkLength,
     {10, 12, 14, 16, 18, 20, 22, 30, 32, 34, 36}, 32, 0, 0},
    {kMarkMidiEvent, kMarkMidiEvent, "MIDI event mark", kMidiMarkLength, {10, 12, 14, 16, 18, 20, 22, 30, 32, 34},
     30, 0, 0},
    {33, 33, "slur", kGraphicMarkLength, {10, 12, 14, 16, 18, 20, 22, 24}, 0, 0, 0},
    {35, 35, "line mark", kGraphicMarkLength, {10, 12, 14, 16, 18, 20, 22, 24}, 0, 0, 0},
    {41, 41, "line mark", kGraphicMarkLength, {10, 12, 14, 16, 18, 20, 22, 24}, 0, 0, 0},
    {43, 43, "line mark", kGraphicMarkLength, {10, 12, 14, 16, 18, 20, 22, 24}, 0, 0, 0},
    {kFirstGraphicMarkCode, kLastGraphicMarkCode, "graphic", kGraphicMarkLength, {10, 12, 14, 16, 18, 20, 22}, 0, 0,
     0},
    {0, 255, "mark", kMarkLength, {10, 12}, 0, 0, 0},
};

// The row of a kind (byte 2 masked with 0xF8); null for a kind the program
// does not know, whose records are only their common head.
const EventKindRow* FindEventKind(uint8_t kind);
const MarkCodeRow& FindMarkCode(uint8_t code);

// The shortest length a record of this kind (and code and counts) may have.
// `available` bytes of the record may be looked at for its counts.
size_t ShortestEventLength(const uint8_t* record, size_t available);

// Calls visit(offset) for every 16-bit field of the record that lies inside
// `length` bytes, the time first. A count word is visited before the fields it
// counts are looked up, so a visitor that swaps fields in place has the count
// in the native order when it is read. False when a field of the kind lies
// (partly) outside `length`.
template <typename Visit>
bool ForEachEventWord(const uint8_t* record, size_t length, Visit visit);

// Swaps every 16-bit field of a record of the other byte order in place;
// false when the record is too short for a field of its kind.
bool SwapEventWords(uint8_t* record, size_t length);

// Offsets of the record's text style (font, size, style words), its UTF-16
// text and its text pool index; 0 where it has none or is too short to hold it.
int EventStyleOffset(const uint8_t* record);
int EventTextOffset(const uint8_t* record);
int EventPoolIndexOffset(const uint8_t* record);

// A zero-filled record of the kind at its shortest length (plus `extra` bytes
// of text or segments), with its time, kind and voice, length and staff byte.
// Returns the length written, 0 when `capacity` is too small.
size_t MakeEventRecord(uint8_t* out, size_t capacity, uint8_t kind, uint8_t code, uint16_t time, uint8_t voice,
                       uint8_t staffRow, size_t extra = 0);

// ---------------------------------------------------------------------------

template <typename Visit>
bool ForEachEventWord(const uint8_t* record, size_t length, Visit visit)
{
    bool complete = true;
    auto inside = [&](size_t offset) {
        if (offset + 2 <= length)
            visit(offset);
        else
            complete = false;
    };
    if (length < 6)
        return false;
    inside(0);
    const EventKindRow* row = FindEventKind(EventKind(record));
    if (!row)
        return true;
    for (uint8_t offset : row->words) {
        if (offset)
            inside(offset);
    }
    if (row->rule == EventLengthRule::BeamSegments) {
        for (int segment = 0; segment < BeamSegmentCount(record); ++segment)
            for (uint8_t offset : kBeamSegmentWords)
                inside(static_cast<size_t>(BeamSegmentAt(segment)) + offset);
    } else if (row->rule == EventLengthRule::MarkCode) {
        const MarkCodeRow& mark = FindMarkCode(MarkCode(record));
        for (uint8_t offset : mark.words) {
            if (offset)
                inside(offset);
        }
        if (mark.pointCountAt && mark.pointCountAt + 2u <= length) {
            const size_t points = EvU16(record, mark.pointCountAt);
            if (mark.pointCountAt + 2 + 4 * points > length)
                complete = false;
            for (size_t i = 0; i < points && mark.pointCountAt + 4 * i + 6 <= length; ++i) {
                inside(mark.pointCountAt + 2 + 4 * i);
                inside(mark.pointCountAt + 4 + 4 * i);
            }
        }
    }
    return complete;
}
