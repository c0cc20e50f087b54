// A small score played through the MIDI timing library's own code on the fake
// platform: the messages that go out, and when, equal a table written by hand
// from the score.

#include "PlaybackFixture.h"
#include "RepeatScore.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "files/MidiFileExport.h"
#include "files/ScoreFiles.h"

namespace {

// Plays a short score with a repeat from start to end on the fake clock and holds the sent
// messages against a handwritten table. Starting sends the channel set-up at once, which is
// checked in exact order; the clock is started afterwards, and data requests are answered until
// the library posts its stop message. The played messages are then matched by content and time,
// with nothing missing or left over. A second test renders the same score twice, with idle ticks
// walked and passed over, and compares the events byte for byte.
std::string Describe(uint32_t message)
{
    char text[16];
    snprintf(text, sizeof text, "%02X %02X %02X", message & 0xFF, (message >> 8) & 0xFF, (message >> 16) & 0xFF);
    return text;
}

class PlaybackScore : public PlaybackFixture, protected RepeatScore {
protected:
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));

    // Runs the clock in 3 ms periods, answering the library's data requests,
    // until it reports the end of the queue.
    void PlayToTheEnd()
    {
        // Kept across the steps, so that a posted message is answered once although the list keeps
        // growing.
        size_t handled = 0;
        // The limit is 15 seconds of fake time, 5000 periods of 3 ms, so a performance that never
        // stops fails instead of hanging.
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

};

TEST_F(PlaybackScore, PlaysTheScoreAsWritten)
{
    BuildScore();
    PLSetMessageWindow(window);
    PlayStartTick = 0;
    StartPlaybackAtMeasure(0, 0);

    const auto& start = RepeatScore::kStart;
    ASSERT_EQ(fake.sent.size(), std::size(start));
    for (size_t i = 0; i < std::size(start); ++i) {
        // Packed as the library sends it: status in the low byte, then the two data bytes. B0 07
        // 64 becomes 0x6407B0.
        const uint32_t message = start[i].status | (start[i].data1 << 8) | (start[i].data2 << 16);
        EXPECT_EQ(Describe(fake.sent[i].Message), Describe(message)) << "start message " << i;
        EXPECT_EQ(fake.sent[i].Device, 0);
    }
    // Drops the set-up messages, so that the first entry below is the first message sent by the
    // running clock.
    fake.Clear();

    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    PlayToTheEnd();
    PLStopTimer();
    PLTurnNotesOff();

    const auto& played = RepeatScore::kPlayed;
    ASSERT_FALSE(fake.sent.empty());
    // Times are taken relative to this message, so the clock's starting value does not matter.
    const uint32_t first = fake.sent[0].Time;
    // A sent message can satisfy one table entry only. Two equal entries therefore need two sends,
    // and since the search takes the earliest unused one, equal entries must stand in the table in
    // time order.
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
        // A negative tick marks an entry that must be sent but whose time is not checked.
        if (e.tick >= 0) {
            const double want = TickTime(e.tick) / 1000.0;
            const double got = double(fake.sent[found].Time - first);
            // The tolerance is one clock period, because the clock advances in steps of 3 ms.
            EXPECT_NEAR(got, want, 3.0) << "tick " << e.tick << ": " << Describe(message);
        }
    }
    // Whatever no table entry claimed is a message the score does not call for.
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
            // The mask catches 0xC0 to 0xDF, program change and channel pressure, which carry one
            // data byte; the other channel messages carry two.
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
    // The repeat returns to measure 0, and the second pass goes on to measure 2 without playing
    // measure 1 again.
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
        // Both passes must begin from the same state, or what the first one left behind would show
        // up as a difference.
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
    // Equal sizes are asserted first, as the comparison reads both arrays over the length of the
    // first.
    EXPECT_EQ(memcmp(walked.data(), passed.data(), walked.size() * sizeof(PlaybackEvent)), 0);
    const size_t legato = std::count_if(walked.begin(), walked.end(), [](const PlaybackEvent& e) {
        // In a channel message Data1 is the status and Data2 the controller number; 68 is the
        // legato footswitch. The slur's measure is rendered once in this order, hence a single on
        // and off pair.
        return e.Kind == kEventChannelMessage && e.Data2 == 68;
    });
    EXPECT_EQ(legato, 2u) << "legato on under the slur and off after it";
}

} // namespace
