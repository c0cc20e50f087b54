// A small score with a repeat and two endings, for playback through the MIDI
// timing library: what it sends, and when, written by hand from the score.
#pragma once

#include "../model/OpenScoreFixture.h"
#include "ScoreRecords.h"

struct RepeatScore : ScoreRecords {
    static constexpr uint8_t kRepeatStart = 2;
    static constexpr uint8_t kRepeatEnd = 4;
    static constexpr uint8_t kFinalBar = 5;
    static constexpr uint8_t kOneMeasureEnding = 0x80 | 0x40;
    static constexpr uint8_t kPercussionClefCode = 7;

    struct Expected {
        int tick;        // performance tick; -1: sent when playing stops
        uint8_t status, data1, data2;
    };

    static void Staff(int staff, uint8_t channel, uint8_t program, uint8_t bankMsb = 0)
    {
        StaffRecord& s = CurrentStaves[staff];
        s.flags = 1;
        s.port = 0;
        s.transpose = 0;
        s.solo = 0;
        s.midiFlags = 0;
        for (int v = 0; v < 8; ++v) {
            s.channel[v] = channel;
            s.program[v] = program;
            s.gain[v] = 0;
            s.bankMsb[v] = bankMsb;
            s.bankLsb[v] = 0;
            s.pan[v] = 64;
            s.reverb[v] = 0;
        }
    }

    // |: A B :| C, with a first ending over B and a second over C; a piano
    // staff with a dynamic, a hairpin and a tempo change, a bass staff with a
    // program change mark, and a percussion staff on channel 10.
    static void BuildScore()
    {
        OpenScoreFixture::SetStaves({1, 1, 1});
        Staff(0, 0, 41, 3);
        Staff(1, 1, 33);
        Staff(2, 9, 0);
        CurrentStaves[2].clef[0] = kPercussionClefCode;
        ScoreSettings& settings = *CurrentSettings;
        settings.HumanizeVelocities = 0;
        settings.PlaybackFlags = 0;          // dynamics set the velocities too
        settings.HairpinChange = 0x80 | 2;   // every hairpin changes by 2
        Measures(3);
        DocumentMeasure(0)->attr.leftBarline = kRepeatStart;
        MeasureAttributes& b = DocumentMeasure(1)->attr;
        b.flags = kOneMeasureEnding;
        b.endingPasses = 0x01;
        b.rightBarline = kRepeatEnd;
        MeasureAttributes& c = DocumentMeasure(2)->attr;
        c.flags = kOneMeasureEnding;
        c.endingPasses = 0x02;
        c.rightBarline = kFinalBar;

        // A (a record placed at a time goes before those already there,
        // as a dynamic entered under its note does)
        Place(0, Note(0, 60, 2));
        Place(0, Note(0, 48, 1, 1));
        Place(0, Note(0, 36, 4, 2, 0, 100));
        Place(0, Mark(0, 0x84));                 // mf
        Place(0, Note(480, 64, 2));
        Place(0, Note(480, 38, 4, 2, 0, 100));
        // B
        Place(1, Note(0, 62, 2));
        Place(1, Note(0, 43, 1, 1));
        Place(1, Note(0, 36, 4, 2, 0, 100));
        Place(1, Tempo(480, 60));
        Place(1, Note(480, 65, 2));
        Place(1, Note(480, 38, 4, 2, 0, 100));
        // C
        EventBytes hairpin = Mark(0, kMarkHairpin);
        hairpin[3] = kGraphicMarkLength;
        SetEvI16(hairpin.data(), kLineMarkEndMeasure, 0);
        SetEvI16(hairpin.data(), kLineMarkEndX, 50);   // a quarter of the width: 240 ticks
        Place(2, hairpin);
        Place(2, Note(0, 67, 1));
        Place(2, MidiMark(0, 0xC0, 20, 0, 1));   // program 19
        Place(2, Note(0, 36, 1, 1));
        Place(2, Note(0, 36, 4, 2, 0, 100));
    }

    // The channel state at the start, sent at once: bank before program.
    static constexpr Expected kStart[] = {
        {0, 0xB0, 0, 2}, {0, 0xB0, 32, 0}, {0, 0xC0, 40, 0}, {0, 0xB0, 10, 64}, {0, 0xB0, 7, 127},
        {0, 0xC1, 32, 0}, {0, 0xB1, 10, 64}, {0, 0xB1, 7, 127},
        {0, 0xB9, 10, 64}, {0, 0xB9, 7, 127},
    };

    static constexpr Expected kPlayed[] = {
        // A
        {0, 0xB0, 7, 85}, {0, 0x90, 60, 85}, {0, 0x91, 48, 80}, {0, 0x99, 36, 100},
        {120, 0x89, 36, 64},
        {480, 0x80, 60, 64}, {480, 0x90, 64, 85}, {480, 0x99, 38, 100},
        {600, 0x89, 38, 64},
        // B: the tempo halves at its third beat
        {960, 0x80, 64, 64}, {960, 0x81, 48, 64}, {960, 0x90, 62, 85}, {960, 0x91, 43, 80}, {960, 0x99, 36, 100},
        {1080, 0x89, 36, 64},
        {1440, 0x80, 62, 64}, {1440, 0x90, 65, 85}, {1440, 0x99, 38, 100},
        {1560, 0x89, 38, 64},
        // A again
        {1920, 0x80, 65, 64}, {1920, 0x81, 43, 64},
        {1920, 0xB0, 7, 85}, {1920, 0x90, 60, 85}, {1920, 0x91, 48, 80}, {1920, 0x99, 36, 100},
        {2040, 0x89, 36, 64},
        {2400, 0x80, 60, 64}, {2400, 0x90, 64, 85}, {2400, 0x99, 38, 100},
        {2520, 0x89, 38, 64},
        // C: the program mark, and the hairpin's one step of volume
        {2880, 0x80, 64, 64}, {2880, 0x81, 48, 64},
        {2880, 0x90, 67, 85}, {2880, 0xC1, 19, 0}, {2880, 0x91, 36, 80}, {2880, 0x99, 36, 100},
        {3000, 0x89, 36, 64},
        {3009, 0xB0, 7, 86},
        // still sounding when the queue ends
        {-1, 0x80, 67, 64}, {-1, 0x81, 36, 64},
    };

    // Microseconds from the first tick to a performance tick of A B A C.
    static double TickTime(int tick)
    {
        const double fast = 250000.0 / 120, slow = 250000.0 / 60;
        if (tick < 960)
            return tick * fast;
        if (tick < 1440)
            return 2e6 + (tick - 960) * fast;
        if (tick < 1920)
            return 3e6 + (tick - 1440) * slow;
        return 5e6 + (tick - 1920) * fast;
    }
};
