// Builders of a score's records for playback tests: measures of a length,
// staves that play, and notes, marks, MIDI events and tempo changes written
// into the current document's measures.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

using EventBytes = std::array<uint8_t, 36>;

struct ScoreRecords {
    // Measures 0..count-1 of the given length, beat and tempo, 200 points wide.
    static void Measures(int count, uint16_t ticks = 960, uint16_t beat = 240, int16_t tempo = 120)
    {
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(count - 1)), 1);
        for (int m = 0; m < count; ++m) {
            MeasureAttributes& a = DocumentMeasure(m)->attr;
            a.measureTicks = ticks;
            a.beatTicks = beat;
            a.beats = static_cast<uint8_t>(beat ? ticks / beat : 0);
            a.beatValue = 4;
            a.tempo = tempo;
            a.contentWidth = 200;
            a.timeWidth = 200;
        }
    }

    // A staff that plays with every voice on one channel.
    static void PlayingStaff(int staff, uint8_t channel, uint8_t port = 0)
    {
        StaffRecord& s = CurrentStaves[staff];
        s.flags |= 1;
        s.port = port;
        for (auto& c : s.channel)
            c = channel;
    }

    static EventBytes Note(uint16_t time, uint8_t pitch, uint8_t code = 3, uint8_t staff = 0, uint8_t voice = 0,
                           uint8_t velocity = 80)
    {
        EventBytes r{};
        SetEvU16(r.data(), 0, time);
        r[2] = static_cast<uint8_t>(KindNote | voice);
        r[3] = kNoteLength;
        r[4] = staff;
        r[5] = code;
        SetEvI16(r.data(), 10, static_cast<int16_t>(time / 5));
        r[15] = pitch;
        r[18] = velocity;
        r[19] = 64;
        return r;
    }

    static EventBytes Mark(uint16_t time, uint8_t code, uint8_t staff = 0, uint8_t voice = 0)
    {
        EventBytes r{};
        SetEvU16(r.data(), 0, time);
        r[2] = static_cast<uint8_t>(KindMark | voice);
        r[3] = kMarkLength;
        r[4] = staff;
        r[5] = code;
        SetEvI16(r.data(), 10, static_cast<int16_t>(time / 5));
        return r;
    }

    static EventBytes MidiMark(uint16_t time, uint8_t status, uint8_t data1, uint8_t data2, uint8_t staff = 0)
    {
        EventBytes r = Mark(time, kMarkMidiEvent, staff);
        r[3] = kMidiMarkLength;
        r[27] = status;
        r[28] = data1;
        r[29] = data2;
        return r;
    }

    static EventBytes MidiData(uint16_t time, uint8_t status, uint8_t data1, uint8_t data2, uint8_t staff = 0)
    {
        EventBytes r{};
        SetEvU16(r.data(), 0, time);
        r[2] = KindMidiData;
        r[3] = kMidiDataLength;
        r[4] = staff;
        SetMidiDataMessage(r.data(), status, data1, data2);
        return r;
    }

    static EventBytes Tempo(uint16_t time, int16_t tempo)
    {
        EventBytes r{};
        SetEvU16(r.data(), 0, time);
        r[2] = KindTempo;
        r[3] = kTempoLength;
        SetTempoChangeValue(r.data(), tempo);
        return r;
    }

    // Writes a copy of a record into a measure; the record in place.
    static uint8_t* Place(int16_t measure, const EventBytes& r)
    {
        uint8_t* to = OpenEventSpace(measure, EventTime(r.data()), EventLength(r.data()));
        EXPECT_NE(to, nullptr);
        if (to)
            memcpy(to, r.data(), EventLength(r.data()));
        return to;
    }

    // Flags every event of a measure deleted.
    static void ClearMeasureEvents(int16_t measure)
    {
        ForEachLive(DocumentMeasure(measure), [](uint8_t* ev) { MarkEventDeleted(ev); });
    }

    // The first live note of a staff at a time of a measure.
    static uint8_t* NoteAt(int16_t measure, uint16_t time, uint8_t staff = 0)
    {
        return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            return EventKind(r) == KindNote && EventTime(r) == time && EventStaff(r) == staff;
        });
    }

    // Ties the note at (measureA, timeA) to the one at (measureB, timeB).
    static void Tie(int16_t measureA, uint16_t timeA, int16_t measureB, uint16_t timeB, uint8_t staff = 0)
    {
        const uint8_t* a = NoteAt(measureA, timeA, staff);
        const uint8_t* b = NoteAt(measureB, timeB, staff);
        ASSERT_TRUE(a && b);
        const int16_t xa = EventX(a), xb = EventX(b);
        const int8_t position = EventStaffPosition(a);
        ASSERT_NE(InsertTieRecord(staff, 0, measureA, timeA, xa, measureB, timeB, xb, position, 0, 0), nullptr);
        MarkNoteTied(staff, measureA, 0, timeA, xa, position, 0);
        MarkNoteTied(staff, measureB, 0, timeB, xb, position, 1);
    }

};
