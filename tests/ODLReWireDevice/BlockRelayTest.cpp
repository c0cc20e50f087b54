// The per-block relay between a host and the stand-in panel in a second process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BlockRelay.h"
#include "DeviceTestSupport.h"
#include "FakeLinkClock.h"
#include "LinkRecords.h"
#include "PanelProcess.h"

namespace {

// Offsets count from the start of the event, and data begins at byte 4: offset 4 reads data[0..3],
// offset 8 reads data[4..7]. An offset below 4 would read before data. The copy through memcpy
// needs no alignment of the payload.
int32_t EventInt(const HostEvent& event, int offset)
{
    int32_t value;
    memcpy(&value, event.data + offset - 4, sizeof(value));
    return value;
}

// Sample n of channel c of the stand-in panel's ramp.
float Ramp(int channel, long long n)
{
    // Each channel has its own range of 65536 values, so one sample tells both its channel and its
    // position: channel 2 at n = 65537 gives 131073. These whole numbers are exact in a float up
    // to 2^24, which allows tests to compare for equality.
    return static_cast<float>(channel * 65536 + n % 65536);
}

// Channel 0 holds the start of a host block's worth of ramp.
bool RampInStep(const HostDriver& host, int frames)
{
    // Silence also begins with 0, a multiple of any block length, so the last sample must be
    // nonzero to prove that the panel's ramp has arrived. The wrap at 65536 keeps the step for the
    // lengths used here, 256 and 512, because both divide it.
    return ChannelFilled(host, 0) && host.buffers[0][frames - 1] != 0.0f &&
           static_cast<long long>(host.buffers[0][0]) % frames == 0;
}

// Looks at the output as the latest block left it, so a caller waiting for an event has to ask
// after each block.
bool HasEvent(const HostDriver& host, uint16_t type)
{
    for (unsigned k = 0; k < host.output.eventCount; ++k)
        if (host.outputEvents[k].type == type)
            return true;
    return false;
}

// Runs the device as a loaded module through its host entry points. The unique name made in Open
// ties together the device's configuration, the panel process and the shared sections, whose names
// are this name plus a suffix, so Open comes first in each test.
class BlockRelayTest : public ::testing::Test {
protected:
    void Open(const char* tag)
    {
        name = UniqueDeviceName(tag);
        config = DeviceConfigText(name, 16);
        device.reset(new LoadedDevice(config.c_str()));
        ASSERT_TRUE(device->loaded());
        // The rate given here is the one the transport test expects in its record until
        // setAudioInfo changes it.
        HostOpenInfo open = {sizeof(HostOpenInfo), 0, 44100, 0};
        ASSERT_EQ(1, device->host.entry.openDevice(&open));
    }
    void TearDown() override
    {
        // Also runs when Open stopped early, hence the check for a device that was never created
        // or did not load. Objects local to the test body, such as the panel process, are already
        // destroyed by now.
        if (device && device->loaded())
            device->host.entry.closeDevice();
    }
    HostDriver& host() { return device->host; }

    // Drives until channel 0 holds the start of a host block's worth of ramp.
    bool SyncToRamp(int frames)
    {
        return device->DriveUntil([&] { return RampInStep(host(), frames); }, 20000);
    }

    std::string name;
    std::string config;
    std::unique_ptr<LoadedDevice> device;
};

// The host asks for 512 frames and the panel works in 256, so one host block has to complete two
// panel turns and join their audio without a gap.
TEST_F(BlockRelayTest, AHostBlockOfTwoPanelBlocksTakesTwoHandshakes)
{
    Open("Two");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 0,1 --events");
    SetUpBlocks(&host(), 512, 2, 64);
    ASSERT_TRUE(SyncToRamp(512));
    SectionView info(name + "mc1");
    ASSERT_NE(nullptr, info.As<PanelInfoRecord>());
    // The first sample of channel 0 is the ramp position of the synced block, so the following
    // block must start 512 later. The sum may pass 65536, since Ramp wraps it.
    long long next = static_cast<long long>(host().buffers[0][0]) + 512;
    for (int block = 0; block < 5; ++block) {
        SCOPED_TRACE(testing::Message() << "block " << block);
        // Read just before the block, so that the difference counts the turns of this block alone
        // and not those used up while syncing.
        const int turnsBefore = PanelTurnsBegun(info.As<PanelInfoRecord>()->panelReserved);
        DriveBlock(&host());
        EXPECT_EQ(turnsBefore + 2, PanelTurnsBegun(info.As<PanelInfoRecord>()->panelReserved));
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(ChannelFilled(host(), c));
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ(Ramp(c, next + n), host().buffers[c][n]) << "channel " << c << " frame " << n;
        }
        next += 512;
        // The panel's note at the start and in the middle of each of its blocks; those of the
        // second panel block arrive 256 frames later.
        ASSERT_EQ(4u, host().output.eventCount);
        const int frames[] = {0, 128, 256, 384};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(kHostEventMidi, host().outputEvents[k].type);
            EXPECT_EQ(frames[k], EventInt(host().outputEvents[k], 4));
        }
    }
}

// The host wants channels 0 to 3 but the panel provides 1 and 2. The other two must be neither
// marked as filled nor written to, which differs from having no panel at all, where a requested
// channel is zeroed and marked.
TEST_F(BlockRelayTest, AChannelThePanelDoesNotProvideIsLeftUntouched)
{
    Open("Unprovided");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 1,2");
    SetUpBlocks(&host(), 256, 4, 64);
    ASSERT_TRUE(device->DriveUntil([&] { return ChannelFilled(host(), 1) && host().buffers[1][255] != 0.0f; }, 20000));
    for (int block = 0; block < 3; ++block) {
        // The marker is renewed before each block. Silence would replace it with 0 and the ramp of
        // channel 3 with values from 196608 up, so any write to the buffer shows.
        std::fill(host().buffers[3].begin(), host().buffers[3].end(), 7.0f);
        DriveBlock(&host());
        EXPECT_TRUE(ChannelFilled(host(), 1));
        EXPECT_TRUE(ChannelFilled(host(), 2));
        EXPECT_FALSE(ChannelFilled(host(), 0));
        EXPECT_FALSE(ChannelFilled(host(), 3));
        EXPECT_EQ(std::vector<float>(256, 7.0f), host().buffers[3]);
        // Taking 65536 from channel 1 gives the ramp position, at which channel 2 must stand as
        // well: 66048 on channel 1 means position 512, so channel 2 holds 131584.
        EXPECT_EQ(Ramp(2, static_cast<long long>(host().buffers[1][0]) - 65536), host().buffers[2][0]);
    }
}

TEST_F(BlockRelayTest, APanelThatAsksForDeviceAudioKeepsStreaming)
{
    Open("ToPanel");
    PanelProcess panel("--name " + name + " --frames 256 --to-panel 0,1 --to-device 0");
    SetUpBlocks(&host(), 256, 1, 64);
    ASSERT_TRUE(SyncToRamp(256));
    long long next = static_cast<long long>(host().buffers[0][0]) + 256;
    for (int block = 0; block < 20; ++block) {
        DriveBlock(&host());
        // Checking the first and last frame of consecutive blocks is enough to notice a lost,
        // repeated or shifted block, as the ramp rises by one a frame.
        ASSERT_EQ(Ramp(0, next), host().buffers[0][0]) << "block " << block;
        ASSERT_EQ(Ramp(0, next + 255), host().buffers[0][255]) << "block " << block;
        next += 256;
    }
    // What the device gave the panel is silence.
    SectionView toPanel(name + "mc3");
    ASSERT_NE(nullptr, toPanel.As<float>());
    // Two channels of 256 frames each, as requested by --to-panel 0,1.
    for (int n = 0; n < 512; ++n)
        ASSERT_EQ(0.0f, toPanel.As<float>()[n]);
}

TEST_F(BlockRelayTest, TransportRecordFollowsTheHost)
{
    Open("Transport");
    SetUpBlocks(&host(), 128, 1, 16);
    // Positions count 15360 to the quarter note and tempo is in thousandths of a beat per minute,
    // so 120000 at 44100 Hz gives 44100 * 60 / 120 = 22050 samples per quarter. Bars and beats
    // count from 1.
    struct Case {
        // In the second case 5.5 quarters in 3/4 pass one full bar and leave 2.5, hence bar 2,
        // beat 3, fraction 0.5. In the third, a 6/8 bar lasts three quarters, so position 3 is
        // exactly the start of bar 2.
        int position, numerator, denominator;
        unsigned tempo;
        int bar, beat;
        double fraction, samplesPerQuarter;
    } cases[] = {
        {15360 * 5, 4, 4, 120000, 2, 2, 0.0, 22050.0},
        {15360 * 5 + 7680, 3, 4, 120000, 2, 3, 0.5, 22050.0},
        {15360 * 3, 6, 8, 60000, 2, 1, 0.0, 44100.0},
        {0, 4, 4, 100000, 1, 1, 0.0, 26460.0},
        {15360 * 5, 4, 0, 120000, 1, 1, 0.0, 22050.0},   // a meter of no length
        {15360 * 5, 4, 4, 0, 2, 2, 0.0, 0.0},            // no tempo
    };
    SectionView transport(name + "mc2");
    ASSERT_NE(nullptr, transport.As<TransportRecord>());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " in " << c.numerator << "/" << c.denominator);
        host().input.songPosition = c.position;
        host().input.signatureNumerator = c.numerator;
        host().input.signatureDenominator = c.denominator;
        host().input.tempo = c.tempo;
        host().input.playing = 1;
        host().input.loopStart = 15360 * 2;
        host().input.loopEnd = 15360 * 6;
        host().input.loopOn = 1;
        DriveBlock(&host());
        // The record lies in shared memory that the device rewrites on each block; volatile makes
        // every check read it again instead of reusing a value from an earlier case.
        const volatile TransportRecord* t = transport.As<TransportRecord>();
        EXPECT_EQ(44100.0, t->sampleRate);
        EXPECT_EQ(c.bar, t->bar);
        EXPECT_EQ(c.beat, t->beat);
        EXPECT_DOUBLE_EQ(c.fraction, t->quarterFraction);
        EXPECT_DOUBLE_EQ(c.samplesPerQuarter, t->samplesPerQuarter);
        EXPECT_DOUBLE_EQ(c.position / 15360.0, t->positionQuarters);
        // For the first case this is 5 * 22050 = 110250 samples. Without a tempo the length of a
        // quarter is 0, and so is the position in samples.
        EXPECT_DOUBLE_EQ(c.position / 15360.0 * c.samplesPerQuarter, t->positionSamples);
        EXPECT_EQ(c.numerator, t->signatureNumerator);
        EXPECT_EQ(1, t->playing);
        EXPECT_EQ(1, t->loopOn);
        EXPECT_DOUBLE_EQ(2.0, t->loopStartQuarters);
        EXPECT_DOUBLE_EQ(6.0, t->loopEndQuarters);
        EXPECT_EQ(95, t->endMarker);
        // No panel: the requested channel is zeroed and marked filled.
        EXPECT_TRUE(ChannelFilled(host(), 0));
    }
    AudioInfo audio = {sizeof(AudioInfo), 48000};
    host().entry.setAudioInfo(&audio);
    // The last case left the tempo at 0, which would give 0 samples per quarter at any rate. With
    // 120000 the new rate yields 48000 * 60 / 120 = 24000.
    host().input.tempo = 120000;
    DriveBlock(&host());
    EXPECT_EQ(48000.0, transport.As<TransportRecord>()->sampleRate);
    EXPECT_EQ(24000.0, transport.As<TransportRecord>()->samplesPerQuarter);
}

TEST_F(BlockRelayTest, HostEventsReachThePanelsQueue)
{
    Open("HostEvents");
    SetUpBlocks(&host(), 128, 1, 16);
    auto event = [](uint16_t type, int32_t a, int32_t b) {
        HostEvent e = {};
        e.type = type;
        memcpy(e.data, &a, 4);
        memcpy(e.data + 4, &b, 4);
        return e;
    };
    // The unknown type 999 stands between known ones, so the checks below show that skipping it
    // leaves no hole and keeps the order of the rest.
    host().hostEvents = {event(kHostEventMidi, 5, 0x3C0090), event(999, 1, 2), event(kHostEventTempo, 90000, 0),
                         event(kHostEventLoop, 15360, 30720), event(kHostEventNotice, 0, 0)};
    host().hostEvents[0].data[8] = 0x90;   // the five u16 fields from offset 12
    DriveBlock(&host());
    SectionView queueView(name + "mc5");
    const volatile LinkEventQueue* queue = queueView.As<LinkEventQueue>();
    ASSERT_NE(nullptr, queue);
    ASSERT_EQ(4, queue->count) << "the unknown type is skipped";
    EXPECT_EQ(0, queue->readIndex);
    EXPECT_EQ(2048, queue->capacity);
    const int types[] = {kLinkEventMidi, kLinkEventTempo, kLinkEventLoop, kLinkEventNotice};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(types[k], queue->events[k].type) << "event " << k;
    LinkEvent copy[4];
    // memcpy does not accept a volatile source, so the qualifier is cast away. The test drives no
    // further block that could add to the queue during the copy.
    memcpy(copy, const_cast<const LinkEventQueue*>(queue)->events, sizeof(copy));
    int32_t value;
    memcpy(&value, copy[0].data, 4);
    EXPECT_EQ(5, value) << "no panel block pending: no frame shift";
    EXPECT_EQ(0x90, copy[0].data[8]);
    memcpy(&value, copy[1].data, 4);
    EXPECT_EQ(90000, value);
    memcpy(&value, copy[2].data + 4, 4);
    EXPECT_EQ(30720, value);
}

// A negative position in the panel's request is replaced by the host's own loop, 15360 to 61440. A
// position of 96 goes through unchanged as both start and end.
TEST_F(BlockRelayTest, ALoopRequestOfThePanelTakesTheHostsLoopForNegativePositions)
{
    Open("Loop");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 0 --request loop:-1@4 --request loop:96@6");
    SetUpBlocks(&host(), 256, 1, 64);
    host().input.loopStart = 15360;
    host().input.loopEnd = 61440;
    std::vector<std::pair<int32_t, int32_t>> loops;
    // The condition also does the collecting: it runs after each block, before the next one
    // replaces the output events.
    ASSERT_TRUE(device->DriveUntil([&] {
        for (unsigned k = 0; k < host().output.eventCount; ++k) {
            const HostEvent& e = host().outputEvents[k];
            if (e.type == kHostEventLoop)
                loops.push_back({EventInt(e, 4), EventInt(e, 8)});
        }
        return loops.size() == 2;
    }, 20000));
    EXPECT_EQ(std::make_pair(15360, 61440), loops[0]);
    EXPECT_EQ(std::make_pair(96, 96), loops[1]);
}

TEST_F(BlockRelayTest, TheHostHearsWhenThePanelIsLost)
{
    Open("Lost");
    SetUpBlocks(&host(), 256, 1, 64);
    {
        // The inner scope destroys this panel object before a second panel is started under the
        // same name.
        PanelProcess panel("--name " + name + " --frames 256 --to-device 0 --leave-at 20");
        // The ramp must be seen first, so that the notice awaited next reports the loss of a
        // working link.
        ASSERT_TRUE(SyncToRamp(256));
        // The panel leaves after its 20th turn.
        ASSERT_TRUE(device->DriveUntil([&] { return HasEvent(host(), kHostEventNotice); }, 20000));
        ASSERT_TRUE(panel.Ended(kPanelStartMs));
    }
    EXPECT_EQ(106, host().entry.launchPanelApp());
    // A new panel is taken up again.
    PanelProcess again("--name " + name + " --frames 256 --to-device 0");
    EXPECT_TRUE(SyncToRamp(256));
}

TEST_F(BlockRelayTest, HostValuesOutOfRangeAreRefused)
{
    Open("HostValues");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 0,1");
    SetUpBlocks(&host(), 256, 2, 4);
    ASSERT_TRUE(SyncToRamp(256));
    HostEvent events[2] = {};
    events[0].type = kHostEventPlay;
    struct Case {
        const char* what;
        int eventCount;
        const HostEvent* events;
        int frames;
        bool dropBuffer1;
        unsigned capacity;
    } cases[] = {
        {"negative event count", -3, events, 256, false, 4},
        {"events without a list", 5, nullptr, 256, false, 4},
        {"negative frames", 0, nullptr, -1, false, 4},
        {"a wanted channel without a buffer", 0, nullptr, 256, true, 4},
        {"no room for events", 0, nullptr, 256, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alters copies, so a bad value lasts for a single call and the host's own
        // blocks are intact for the resync at the end.
        HostBlockInput input = host().input;
        input.eventCount = c.eventCount;
        input.events = c.events;
        input.frames = c.frames;
        if (c.dropBuffer1)
            input.channelBuffers[1] = nullptr;
        HostBlockOutput output = host().output;
        output.eventCapacity = c.capacity;
        if (c.capacity == 0)
            output.events = nullptr;
        host().entry.driveAudio(&input, &output);
        // With a capacity of 0 this demands that no event is reported, as the list pointer is null
        // too.
        EXPECT_LE(output.eventCount, c.capacity);
        if (c.dropBuffer1) {
            // Bit c of the first mask word stands for channel c, so bit 1 must stay clear for the
            // channel whose buffer was taken away.
            EXPECT_FALSE((output.filledChannels[0] >> 1) & 1u);
        }
    }
    // And the stream carries on.
    EXPECT_TRUE(SyncToRamp(256));
}

// The relay driven in this process as the device's RWDEFDriveAudio and RWDEFIdle drive it, on a
// clock of the test's: time passes for the relay's deadlines and the link's watchdog only when
// the test lets it pass.
class RelayOnTestClockTest : public ::testing::Test {
protected:
    void SetUp() override { LinkUseClock(&clock); }
    void TearDown() override
    {
        // The link is closed while the test clock is still installed, as it was opened under that
        // clock; only then is the clock taken away. The clock itself is a member and outlives this
        // call.
        CloseDeviceLink(&device.link);
        LinkUseClock(nullptr);
        EXPECT_EQ(0, clock.FailedWaits()) << "an exchange was never answered nor released";
    }
    void Open(const char* tag)
    {
        name = UniqueDeviceName(tag);
        snprintf(device.config.name, sizeof(device.config.name), "%s", name.c_str());
        device.hostSampleRate = 44100;
        ASSERT_EQ(0, OpenDeviceLink(&device.link, device.config.name));
    }
    void DriveBlock() { DriveAudioBlock(&device, &host.input, &host.output); }
    void Idle() { RunLinkWatchdog(&device.link); }
    bool DriveUntil(const std::function<bool()>& condition, DWORD timeoutMs)
    {
        // The limit runs on real time because the test clock stands still in this loop and would
        // never reach it. For the same reason the watchdog sees no time pass, however long the
        // panel takes to start.
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            DriveBlock();
            Idle();
            if (condition())
                return true;
        }
        return false;
    }

    FakeLinkClock clock;
    DeviceState device{};
    HostDriver host;   // its blocks and buffers only: no device is loaded
    std::string name;
};

TEST_F(RelayOnTestClockTest, ATempoRequestWhilePlayingStopsSetsTheTempoAndPlaysAgain)
{
    Open("Tempo");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 0 --request tempo:90000@8");
    SetUpBlocks(&host, 256, 1, 64);
    // Set before the link is streaming, so that the tempo request finds the host playing and has
    // to stop it first.
    host.input.playing = 1;
    ASSERT_TRUE(DriveUntil([&] { return device.link.state == kLinkStreaming; }, kPanelStartMs));
    int stopBlock = -1, tempoBlock = -1, playBlock = -1;
    int tempo = 0;
    for (int block = 0; block < 200 && playBlock < 0; ++block) {
        DriveBlock();
        Idle();
        for (unsigned k = 0; k < host.output.eventCount; ++k) {
            const HostEvent& e = host.outputEvents[k];
            if (e.type == kHostEventStop && stopBlock < 0) {
                stopBlock = block;
                // The test plays the host's part: the relay sees the stop and the later restart
                // only through this input field, from the next block on.
                host.input.playing = 0;   // the host obeys
            } else if (e.type == kHostEventTempo && tempoBlock < 0) {
                tempoBlock = block;
                tempo = EventInt(e, 4);
            } else if (e.type == kHostEventPlay && playBlock < 0) {
                playBlock = block;
                host.input.playing = 1;
            }
        }
        clock.Advance(12);   // about the length of a block at 44.1 kHz
    }
    ASSERT_GE(stopBlock, 0);
    ASSERT_GT(tempoBlock, stopBlock);
    ASSERT_GT(playBlock, tempoBlock);
    EXPECT_EQ(90000, tempo);
    // The play request waits 50 ms for the host and five blocks: 12 ms a block makes five.
    EXPECT_EQ(5, playBlock - tempoBlock);
}

TEST_F(RelayOnTestClockTest, TheEnginesIdleCallReleasesABlockLeftWaitingForASilentPanel)
{
    Open("Silent");
    PanelProcess panel("--name " + name + " --frames 256 --to-device 0 --stall-at 12 --stall-ms -1");
    SetUpBlocks(&host, 256, 1, 64);
    ASSERT_TRUE(DriveUntil([&] { return RampInStep(host, 256); }, kPanelStartMs));
    SectionView info(name + "mc1");
    ASSERT_NE(nullptr, info.As<PanelInfoRecord>());
    // The host's audio thread drives blocks until one takes time on the clock: the one left
    // waiting for the panel, silent in its 12th turn.
    std::atomic<DWORD> longest{0};
    // Time on the test clock moves only when the main thread advances it, so a block that is
    // answered measures 0 ms. The first nonzero result is the stalled block and ends the loop; 40
    // blocks bound it if no stall comes.
    std::thread audio([&] {
        for (int block = 0; block < 40 && longest == 0; ++block) {
            const DWORD start = clock.Milliseconds();
            DriveBlock();
            longest = clock.Milliseconds() - start;
        }
    });
    // The engine calls the idle entry from its own thread: 4000 ms after the exchange began it
    // must still wait, one more and it is released.
    const bool silent = clock.AwaitWaiter([&] { return info.As<PanelInfoRecord>()->panelReserved == 2 * 12 - 1; });
    // Advancing by exactly the limit tests the boundary: the watchdog must act only when more than
    // this time has passed.
    clock.Advance(kWatchdogMilliseconds);
    Idle();
    const bool leftAlone = device.link.handshake == kHandshakeAlive;
    clock.Advance(1);
    Idle();
    audio.join();
    ASSERT_TRUE(silent);
    EXPECT_TRUE(leftAlone);
    // The audio thread was held for both advances, 4000 ms and 1 ms, so its block measures 4001.
    EXPECT_EQ(kWatchdogMilliseconds + 1u, longest.load());
    // The released block is silence, and the next one makes the link again and tells the host.
    EXPECT_TRUE(ChannelFilled(host, 0));
    EXPECT_EQ(std::vector<float>(256, 0.0f), host.buffers[0]);
    DriveBlock();
    EXPECT_TRUE(HasEvent(host, kHostEventNotice));
}

}  // namespace
