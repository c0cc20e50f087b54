// A small score played through the MIDI timing library's own code on the fake
// platform: the messages that go out, and when, equal a table written by hand
// from the score.

#include "PlaybackFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "files/MidiFileExport.h"
#include "files/ScoreFiles.h"

namespace {

constexpr uint8_t kRepeatStart = 2;
constexpr uint8_t kRepeatEnd = 4;
constexpr uint8_t kFinalBar = 5;
constexpr uint8_t kOneMeasureEnding = 0x80 | 0x40;
constexpr uint8_t kPercussionClefCode = 7;

struct Expected {
    int tick;        // performance tick; -1: sent when playing stops
    uint8_t status, data1, data2;
};

std::string Describe(uint32_t message)
{
    char text[16];
    snprintf(text, sizeof text, "%02X %02X %02X", message & 0xFF, (message >> 8) & 0xFF, (message >> 16) & 0xFF);
    return text;
}

class PlaybackScore : public PlaybackFixture {
protected:
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));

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
    void BuildScore()
    {
        SetStaves({1, 1, 1});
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

    // Runs the clock in 3 ms periods, answering the library's data requests,
    // until it reports the end of the queue.
    void PlayToTheEnd()
    {
        size_t handled = 0;
        for (int step = 0; step < 5000; ++step) {
            fake.Run(3);
            for (; handled < fake.posted.size(); ++handled) {
                const PostedMessage& p = fake.posted[handled];
                if (p.Message == kPulseDataRequestMessage)
                    QueueMorePlayback(PlaybackLeadMilliseconds());
                if (p.Message == kPulseStopMessage)
                    return;
            }
        }
        FAIL() << "the performance did not end";
    }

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

TEST_F(PlaybackScore, PlaysTheScoreAsWritten)
{
    BuildScore();
    PLSetMessageWindow(window);
    PlayStartTick = 0;
    StartPlaybackAtMeasure(0, 0);

    // The channel state at the start, sent at once: bank before program.
    const Expected start[] = {
        {0, 0xB0, 0, 2}, {0, 0xB0, 32, 0}, {0, 0xC0, 40, 0}, {0, 0xB0, 10, 64}, {0, 0xB0, 7, 127},
        {0, 0xC1, 32, 0}, {0, 0xB1, 10, 64}, {0, 0xB1, 7, 127},
        {0, 0xB9, 10, 64}, {0, 0xB9, 7, 127},
    };
    ASSERT_EQ(fake.sent.size(), std::size(start));
    for (size_t i = 0; i < std::size(start); ++i) {
        const uint32_t message = start[i].status | (start[i].data1 << 8) | (start[i].data2 << 16);
        EXPECT_EQ(Describe(fake.sent[i].Message), Describe(message)) << "start message " << i;
        EXPECT_EQ(fake.sent[i].Device, 0);
    }
    fake.Clear();

    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    PlayToTheEnd();
    PLStopTimer();
    PLTurnNotesOff();

    const Expected played[] = {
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
    ASSERT_FALSE(fake.sent.empty());
    const uint32_t first = fake.sent[0].Time;
    std::vector<bool> used(fake.sent.size(), false);
    for (const Expected& e : played) {
        const uint32_t message = e.status | (e.data1 << 8) | (e.data2 << 16);
        size_t found = fake.sent.size();
        for (size_t i = 0; i < fake.sent.size(); ++i) {
            if (!used[i] && fake.sent[i].Message == message) {
                found = i;
                break;
            }
        }
        ASSERT_LT(found, fake.sent.size()) << "tick " << e.tick << ": " << Describe(message) << " not sent";
        used[found] = true;
        EXPECT_EQ(fake.sent[found].Device, 0);
        if (e.tick >= 0) {
            const double want = TickTime(e.tick) / 1000.0;
            const double got = double(fake.sent[found].Time - first);
            EXPECT_NEAR(got, want, 3.0) << "tick " << e.tick << ": " << Describe(message);
        }
    }
    for (size_t i = 0; i < fake.sent.size(); ++i)
        EXPECT_TRUE(used[i]) << "unexpected " << Describe(fake.sent[i].Message) << " at " << fake.sent[i].Time - first;

#ifdef STV_PLAYBACK_CAPTURE_DIR
    // What an independent reader compares with the score's MIDI file export.
    const std::string folder = STV_PLAYBACK_CAPTURE_DIR;
    CreateDirectoryA(folder.c_str(), nullptr);
    {
        std::ofstream capture(folder + "\\capture.txt");
        for (const SentMessage& m : fake.sent) {
            const uint8_t status = m.Message & 0xFF;
            const int length = (status & 0xE0) == 0xC0 ? 2 : 3;
            char line[48];
            snprintf(line, sizeof line, "%u %02x%02x", m.Time, status, (m.Message >> 8) & 0xFF);
            capture << line;
            if (length == 3)
                snprintf(line, sizeof line, "%02x", (m.Message >> 16) & 0xFF), capture << line;
            capture << "\n";
        }
    }
    const std::wstring exported(folder.begin(), folder.end());
    const std::wstring path = exported + L"\\score.mid";
    DeleteFileW(path.c_str());   // a file of an earlier run
    std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->CreateNewFile(1), kFileOk);
    EXPECT_EQ(WriteMidiFile(file.get()), 1);
#endif

    std::vector<int> measures;
    for (const PostedMessage& p : fake.posted)
        if (p.Message == kPulseBeatMessage && p.LParam == 0)
            measures.push_back(static_cast<int>(p.WParam));
    EXPECT_EQ(measures, (std::vector<int>{0, 1, 0, 2}));
}

TEST_F(PlaybackScore, PassingOverIdleTicksGivesTheSameBuffers)
{
    BuildScore();
    EventBytes slur = Mark(240, 0x21);
    slur[3] = kGraphicMarkLength;
    SetEvI16(slur.data(), kLineMarkEndMeasure, 1);
    SetEvI16(slur.data(), kLineMarkEndX, 100);
    Place(1, slur);
    Place(2, Mark(600, 0x8A));   // forte-piano: a ramp of its own
    auto renderAll = [] {
        InitPerformanceState(PlaybackPerformance);
        std::vector<PlaybackEvent> all;
        for (int16_t m : {0, 1, 0, 2}) {
            const Rendered r = Render(m);
            all.insert(all.end(), r.events.begin(), r.events.end());
        }
        return all;
    };
    RenderWalksIdleTicks = true;
    const std::vector<PlaybackEvent> walked = renderAll();
    RenderWalksIdleTicks = false;
    const std::vector<PlaybackEvent> passed = renderAll();
    ASSERT_EQ(walked.size(), passed.size());
    EXPECT_EQ(memcmp(walked.data(), passed.data(), walked.size() * sizeof(PlaybackEvent)), 0);
    const size_t legato = std::count_if(walked.begin(), walked.end(), [](const PlaybackEvent& e) {
        return e.Kind == kEventChannelMessage && e.Data2 == 68;
    });
    EXPECT_EQ(legato, 2u) << "legato on under the slur and off after it";
}

} // namespace
