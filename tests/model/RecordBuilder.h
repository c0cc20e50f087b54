// Event records built for tests, field by named field: a record starts as the
// table of event kinds makes it (its kind's length, or its mark code's, zero
// filled, with its time, kind, voice, staff and row and code), the test names
// the fields it needs, and the record goes into a measure of the current
// document at its time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

class RecordBuilder {
public:
    // A record of the kind (and code: a note's or rest's duration code, a
    // clef, a key, a mark code, a beam group's segment count).
    explicit RecordBuilder(uint8_t kind, uint8_t code = 0)
    {
        uint8_t made[256];
        const size_t length = MakeEventRecord(made, sizeof made, kind, code, 0, 0, 0);
        EXPECT_NE(length, 0u) << "kind " << int(kind) << " code " << int(code);
        bytes_.assign(made, made + length);
    }

    RecordBuilder& Time(uint16_t time)
    {
        SetEventTime(bytes_.data(), time);
        return *this;
    }
    RecordBuilder& Voice(uint8_t voice)
    {
        SetEventKindAndVoice(bytes_.data(), EventKind(bytes_.data()), voice);
        return *this;
    }
    RecordBuilder& Staff(int staff, int row = 0)
    {
        SetEventStaffRow(bytes_.data(), staff, row);
        return *this;
    }
    // The staff-and-row byte as a whole.
    RecordBuilder& StaffRow(uint8_t staffRow) { return Byte(4, staffRow); }
    RecordBuilder& Code(uint8_t code) { return Byte(5, code); }
    // Byte 6: the flags of the kind (a note's tie, beam and chord bits, ...).
    RecordBuilder& KindFlags(uint8_t flags) { return Byte(6, flags); }
    // Byte 7: the flags of every kind (grace, deleted, picked, ...).
    RecordBuilder& Flags(uint8_t flags) { return Byte(7, flags); }
    RecordBuilder& X(int16_t x)
    {
        SetEventX(bytes_.data(), x);
        return *this;
    }
    // Notes and rests: the staff position.
    RecordBuilder& Position(int position)
    {
        if (Holds(12, 1))
            SetEventStaffPosition(bytes_.data(), position);
        return *this;
    }
    RecordBuilder& Pitch(uint8_t pitch)
    {
        if (Holds(15, 1))
            SetNotePitch(bytes_.data(), pitch);
        return *this;
    }
    // Line marks: the start point in the mark's own measure, the control point
    // and the end point the given numbers of measures later; each point an x
    // from its measure's barline and a height.
    RecordBuilder& Start(int x, int height) { return Word(kLineMarkStartX, x).Word(kLineMarkStartHeight, height); }
    RecordBuilder& Control(int x, int height, int measures = 0)
    {
        return Word(kLineMarkControlX, x).Word(kLineMarkControlHeight, height).Word(kLineMarkControlMeasure, measures);
    }
    RecordBuilder& End(int x, int height, int measures = 0)
    {
        return Word(kLineMarkEndX, x).Word(kLineMarkEndHeight, height).Word(kLineMarkEndMeasure, measures);
    }
    // Another length than the table's: longer records are zero-filled at the end.
    RecordBuilder& Length(uint8_t length)
    {
        bytes_.resize(length, 0);
        bytes_[3] = length;
        return *this;
    }
    // Any other field, by its offset.
    RecordBuilder& Byte(int offset, int value)
    {
        if (Holds(offset, 1))
            bytes_[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
        return *this;
    }
    RecordBuilder& Word(int offset, int value)
    {
        if (Holds(offset, 2))
            SetEvU16(bytes_.data(), offset, static_cast<uint16_t>(value));
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Puts the record into the measure in time order (OpenEventSpace); the
    // record in the measure, or null when it cannot be had.
    uint8_t* AddTo(int16_t measure) const
    {
        uint8_t* space = OpenEventSpace(measure, EventTime(bytes_.data()), static_cast<uint16_t>(bytes_.size()));
        EXPECT_NE(space, nullptr) << "measure " << measure;
        if (space)
            memcpy(space, bytes_.data(), bytes_.size());
        return space;
    }

private:
    // Whether the record holds `size` bytes at the offset; a test that names a
    // field its record does not have fails.
    bool Holds(int offset, size_t size) const
    {
        const bool inside = offset >= 0 && static_cast<size_t>(offset) + size <= bytes_.size();
        EXPECT_TRUE(inside) << "field " << offset << " of a record of " << bytes_.size() << " bytes";
        return inside;
    }

    std::vector<uint8_t> bytes_;
};

// The spelling tests' quarter note (code 3) of a pitch and accidental byte at x, its time x × 4.
inline uint8_t* AddSpelledNote(int pitch, uint8_t accidental, int x, int position, int staff, int measure)
{
    return RecordBuilder(KindNote, 3)
        .Time(static_cast<uint16_t>(x * 4))
        .X(static_cast<int16_t>(x))
        .Staff(staff)
        .Pitch(static_cast<uint8_t>(pitch))
        .Position(position)
        .Byte(21, accidental)
        .AddTo(static_cast<int16_t>(measure));
}

// The key of a staff's first row in the first system.
inline void SetFirstSystemKey(int staff, uint8_t key)
{
    FindRowEntry(GetSystemNode(0), static_cast<uint8_t>(staff), 0)->key = key;
}
