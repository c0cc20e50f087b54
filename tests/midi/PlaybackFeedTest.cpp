// Feeding the library: the tracks set up from the staves, the channel state
// chased to the start point, one lead time of measures queued, and a restart
// elsewhere while the clock runs.

#include "PlaybackFixture.h"

#include <algorithm>

namespace {

std::vector<int16_t> Queued;

void __cdecl RecordQueued(PlaybackBuffer* buffer)
{
    Queued.push_back(buffer->Measure);
    PLQueueUpPlaybackBuffer(buffer);
}

class PlaybackFeed : public PlaybackFixture {
protected:
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));

    void SetUp() override
    {
        PlaybackFixture::SetUp();
        Queued.clear();
        MidiFunctions.PLQueueUpPlaybackBuffer = &RecordQueued;
        SetStaves({1, 1});
        PlayingStaff(0, 0);
        PlayingStaff(1, 1);
        PLSetMessageWindow(window);
    }

    static TrackSettings Track(int16_t track)
    {
        TrackSettings settings{};
        PLGetTrackSettings(track, &settings);
        return settings;
    }

    // The sent messages as "status data1 data2" texts.
    std::vector<std::string> SentTexts() const
    {
        std::vector<std::string> texts;
        for (const SentMessage& m : fake.sent) {
            char text[16];
            snprintf(text, sizeof text, "%02X %02X %02X", m.Message & 0xFF, (m.Message >> 8) & 0xFF,
                     (m.Message >> 16) & 0xFF);
            texts.push_back(text);
        }
        return texts;
    }

    // The measures whose first beat the clock reports until the queue ends.
    std::vector<int> PlayedMeasures()
    {
        std::vector<int> measures;
        size_t handled = 0;
        for (int step = 0; step < 20000; ++step) {
            fake.Run(3);
            for (; handled < fake.posted.size(); ++handled) {
                const PostedMessage& p = fake.posted[handled];
                if (p.Message == kPulseBeatMessage && p.LParam == 0)
                    measures.push_back(static_cast<int>(p.WParam));
                if (p.Message == kPulseDataRequestMessage)
                    QueueMorePlayback(PlaybackLeadMilliseconds());
                if (p.Message == kPulseStopMessage)
                    return measures;
            }
        }
        ADD_FAILURE() << "the performance did not end";
        return measures;
    }
};

TEST_F(PlaybackFeed, TracksFollowTheStavesPlaysFlagsAndSolo)
{
    SetStaves({1, 1, 1});
    PlayingStaff(2, 5, 1);
    CurrentStaves[1].flags &= static_cast<uint8_t>(~1);
    CurrentStaves[2].transpose = -12;
    CurrentStaves[2].channel[3] = 255;   // no channel: kept to 0..15
    Measures(1);
    StartPlaybackAtMeasure(0, 0);
    EXPECT_EQ(Track(0).Play[0], 255);
    EXPECT_EQ(Track(1).Play[3], 0) << "plays flag off";
    EXPECT_EQ(Track(2).Output, 1);
    EXPECT_EQ(Track(2).Transpose, -12);
    EXPECT_EQ(Track(2).Channel[0], 5);
    EXPECT_EQ(Track(2).Channel[3], 15);
    EXPECT_EQ(Track(3).Play[0], 0) << "no staff";

    CurrentDocument->header.soloCount = 1;
    CurrentStaves[2].solo = 1;
    StartPlaybackAtMeasure(0, 0);
    EXPECT_EQ(Track(0).Play[0], 0) << "soloing silences every staff without its solo byte";
    EXPECT_EQ(Track(2).Play[0], 255);
}

TEST_F(PlaybackFeed, QueuesMeasuresUntilTheLeadTimeIsCovered)
{
    Measures(6);   // 4/4 at 120: just under two seconds each
    struct Case {
        int16_t lead;
        size_t queued;
    } cases[] = {{0, 1}, {1000, 1}, {2000, 2}, {5000, 3}, {30000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead);
        Queued.clear();
        PlaybackLeadTime = c.lead;
        StartPlaybackAtMeasure(0, 0);
        EXPECT_EQ(Queued.size(), c.queued);
        EXPECT_EQ(NextRenderMeasure, c.queued < 6 ? int(c.queued) : -1);
    }
    // The queue ended: further requests add nothing.
    Queued.clear();
    QueueMorePlayback(5000);
    EXPECT_TRUE(Queued.empty());
}

TEST_F(PlaybackFeed, MeasuresOfNoLengthArePassedOver)
{
    Measures(4);
    DocumentMeasure(1)->attr.measureTicks = 0;
    DocumentMeasure(2)->attr.measureTicks = 0;
    PlaybackLeadTime = 10000;
    StartPlaybackAtMeasure(0, 0);
    EXPECT_EQ(Queued, (std::vector<int16_t>{0, 3}));

    // A repeat of empty measures goes round more often than the score has
    // measures: the performance ends rather than looping.
    Measures(3);
    for (int m = 0; m < 3; ++m)
        DocumentMeasure(m)->attr.measureTicks = 0;
    DocumentMeasure(0)->attr.leftBarline = 2;
    DocumentMeasure(2)->attr.rightBarline = 4;
    Queued.clear();
    StartPlaybackAtMeasure(0, 0);
    EXPECT_TRUE(Queued.empty());
    EXPECT_EQ(NextRenderMeasure, -1);
}

TEST_F(PlaybackFeed, StartingTwiceWhileStoppedPlaysEachMeasureOnce)
{
    // An external song position queues the measures while stopped, and the
    // start that follows queues them again.
    Measures(2);
    PlaybackLeadTime = 5000;
    StartPlaybackAtMeasure(0, 0);
    StartPlaybackAtMeasure(0, 0);
    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    EXPECT_EQ(PlayedMeasures(), (std::vector<int>{0, 1}));
}

TEST_F(PlaybackFeed, TheChannelStateIsChasedToTheStartPoint)
{
    Measures(3);
    CurrentSettings->HumanizeVelocities = 0;
    CurrentSettings->PlaybackFlags = 0;
    CurrentSettings->HairpinChange = 0x80 | 10;
    CurrentStaves[0].program[0] = 1;          // program 0
    CurrentStaves[0].bankMsb[0] = 6;          // 5
    CurrentStaves[0].bankLsb[0] = 2;          // 1
    CurrentStaves[0].midiFlags = 0x80;        // the two bank values swapped
    for (int v = 0; v < 8; ++v) {
        CurrentStaves[0].pan[v] = 0;
        CurrentStaves[0].reverb[v] = 0;
        CurrentStaves[1].pan[v] = 0;
        CurrentStaves[1].reverb[v] = 0;
    }
    CurrentStaves[1].gain[0] = 101;           // volume 100
    CurrentStaves[1].port = 1;

    Place(0, Mark(0, 0x83));                  // staff 0: level 3
    EventBytes hairpin = Mark(480, kMarkHairpin);
    hairpin[3] = kGraphicMarkLength;
    SetEvI16(hairpin.data(), kLineMarkEndMeasure, 1);
    SetEvI16(hairpin.data(), kLineMarkEndX, 100);
    Place(0, hairpin);                        // crescendo by 10, chased at once
    EventBytes shift = Mark(0, 0x12, 1);
    shift[14] = static_cast<uint8_t>(-12);
    Place(1, shift);                          // staff 1 an octave down
    Place(1, MidiMark(0, 0xC0, 20, 0, 1));    // staff 1: program 19
    Place(1, MidiMark(0, 0xB0, 74, 33, 1));   // and controller 74
    Place(2, Mark(480, 0x86));                // after the start point: not chased
    PlayStartTick = 240;
    StartPlaybackAtMeasure(2, 1);

    EXPECT_EQ(Track(1).RowOffset[0], -12);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{
                               // output A, channel 0: bank (swapped) before program, volume of
                               // level 3 raised by the hairpin: (79 + 10 + 67 + 10) / 2
                               "B0 00 01", "B0 20 05", "C0 00 00", "B0 07 53",
                               // output B, channel 1: the program mark, the controller, the staff's volume
                               "C1 13 00", "B1 4A 21", "B1 07 64"}));
    for (const SentMessage& m : fake.sent)
        EXPECT_EQ(m.Device, (m.Message & 0x0F) == 1 ? 1 : 0);

    // Playing only the current voice: the other voices' channels are not set up.
    for (int v = 0; v < 8; ++v)
        CurrentStaves[0].channel[v] = static_cast<uint8_t>(v);
    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 2;
    fake.Clear();
    StartPlaybackAtMeasure(0, 0);
    for (const std::string& text : SentTexts())
        EXPECT_TRUE(text[1] == '2' || text[1] == '1') << text;
}

TEST_F(PlaybackFeed, ARestartWhilePlayingSwitchesAtTheStartTick)
{
    Measures(4);
    Place(1, Note(720, 67, 3));
    Place(2, Note(0, 67, 3));
    Tie(1, 720, 2, 0);
    Place(2, Note(240, 62, 2));
    Place(2, Note(480, 64, 2));
    StartPlaybackAtMeasure(0, 0);
    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    fake.Run(300);
    ASSERT_EQ(PLPlaybackMeasure(), 0);

    auto restart = [&](int16_t tick, int16_t beat) {
        fake.Clear();
        PlayStartTick = tick;
        StartPlaybackAtMeasure(2, beat);
        fake.Run(30);
        EXPECT_EQ(PLPlaybackMeasure(), 2);
        std::vector<int> pitches;
        for (const SentMessage& m : fake.NoteOns())
            pitches.push_back(static_cast<int>((m.Message >> 8) & 0x7F));
        return pitches;
    };
    // An external song position while following: measure 2 from its tick 240.
    EXPECT_EQ(restart(240, 1), (std::vector<int>{62})) << "nothing before the start tick";
    EXPECT_EQ(NextRenderMeasure, 3);
    // From its first tick: the note tied into it sounds, its first part was not played.
    EXPECT_EQ(restart(0, 0), (std::vector<int>{67}));
}

} // namespace
