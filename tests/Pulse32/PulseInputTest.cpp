// Ports, MIDI input, the record ring, thru, measure times and external sync,
// on the fake platform.  Input devices: 0 the record input, 1 the sync input.
#include "PulseFixture.h"

namespace {

struct Recorded {
    uint32_t Time;
    uint32_t Message;
    bool operator==(const Recorded& other) const { return Time == other.Time && Message == other.Message; }
};

std::ostream& operator<<(std::ostream& out, const Recorded& r) {
    return out << "{" << r.Time << ", 0x" << std::hex << r.Message << std::dec << "}";
}

class PulseInputTest : public PulseTest {
protected:
    void OpenInputs(int16_t record, int16_t sync) {
        PLAssignPort(kPortRecordInput, record);
        PLAssignPort(kPortSyncInput, sync);
        ASSERT_EQ(PLSetupMIDI(kPortRecordInput), 0);
        ASSERT_EQ(PLSetupMIDI(kPortSyncInput), 0);
    }

    static std::vector<Recorded> ReadAll(int32_t& position) {
        std::vector<Recorded> result;
        uint32_t time = 0, message = 0;
        while (PLGetMIDIEvent(&position, &time, &message) == 1)
            result.push_back({time, message});
        return result;
    }

    // Plays in recording mode from a buffer of measure 0 at tempo 250 (1 ms a tick).
    int Played() const { return PLPlaybackBeat() * 240 + PLPlaybackClock(); }
};

TEST_F(PulseInputTest, ChannelMessagesAreStoredWithTheirStamps) {
    PLGetRecordBuffer(65000);
    OpenInputs(0, kDeviceNone);
    fake.now += 40;
    fake.Receive(0, 0x403C90);    // note-on 60, velocity 64
    fake.now += 5;
    fake.Receive(0, 0x003C80);
    fake.Receive(0, 0xF8);        // real time: not stored
    fake.Receive(0, 0xFE);
    fake.now += 1;
    PLForceMIDIInput(0xB0, 64, 127);
    PLForceMIDIInput(0x40, 1, 2);  // no status byte: stored, but skipped by the reader
    PLForceMIDIInput(0xC1, 5, 0);
    int32_t position = 0;
    EXPECT_EQ(ReadAll(position), (std::vector<Recorded>{{40, 0x403C90}, {45, 0x003C80}, {46, 0x7F40B0},
                                                        {46, 0x0005C1}}));
    EXPECT_EQ(position, 10);   // five pairs of words
    uint32_t time = 0, message = 0;
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 0);   // at the write position
    EXPECT_EQ(position, 10);
}

TEST_F(PulseInputTest, OneInputNotificationUntilTheProgramReads) {
    PLGetRecordBuffer(0);
    OpenInputs(0, kDeviceNone);
    for (int i = 0; i < 10; ++i)
        fake.Receive(0, 0x7F0090u | (static_cast<uint32_t>(60 + i) << 8));
    EXPECT_EQ(fake.PostedCount(kPulseInputMessage), 1);
    int32_t position = 0;
    EXPECT_EQ(ReadAll(position).size(), 10u);
    fake.Receive(0, 0x7F4090);
    EXPECT_EQ(fake.PostedCount(kPulseInputMessage), 2);
    uint32_t time, message;
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 1);   // a read re-arms it
    fake.Receive(0, 0x7F4190);
    EXPECT_EQ(fake.PostedCount(kPulseInputMessage), 3);
    PLSetMessageWindow(nullptr);
    PLGetMIDIEvent(&position, &time, &message);
    fake.Receive(0, 0x7F4290);
    EXPECT_EQ(fake.PostedCount(kPulseInputMessage), 3);   // no window, no notification
}

TEST_F(PulseInputTest, ReadPositionsOutsideTheRingReadAsEmpty) {
    PLGetRecordBuffer(65000);
    OpenInputs(0, kDeviceNone);
    for (int i = 0; i < 4; ++i)
        fake.Receive(0, 0x400090u | (static_cast<uint32_t>(60 + i) << 8));
    uint32_t time = 0, message = 0;
    for (int32_t outside : {-1, 9, 100000, INT32_MIN}) {
        int32_t position = outside;
        EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 0) << outside;
        EXPECT_EQ(position, 8) << outside;
    }
    // The ring shrinks to the step-input ring when recording ends: an old
    // position is then outside it.
    int32_t position = 8;
    PLGetRecordBuffer(0);
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 0);
    EXPECT_EQ(position, 0);
    fake.Receive(0, 0x403C90);
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 1);
    EXPECT_EQ(message, 0x403C90u);

    PLClearQueue();
    position = 0;
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), 0);
}

TEST_F(PulseInputTest, AReaderLappedByTheRingIsToldAndGoesOnFromTheOldest) {
    PLGetRecordBuffer(64);   // 16 words: 8 messages
    OpenInputs(0, kDeviceNone);
    for (uint32_t i = 0; i < 8; ++i)
        fake.Receive(0, 0x400090u | ((40 + i) << 8));
    int32_t position = 0;
    EXPECT_EQ(ReadAll(position).size(), 8u);   // a full ring loses nothing

    for (uint32_t i = 0; i < 12; ++i)
        fake.Receive(0, 0x400090u | ((60 + i) << 8));
    uint32_t time = 0, message = 0;
    EXPECT_EQ(PLGetMIDIEvent(&position, &time, &message), -1);
    EXPECT_EQ((message >> 8) & 0xFF, 64u);   // four were overwritten
    EXPECT_TRUE(fake.DebugContains("GetMIDIEvent: the record ring overran, 8 words lost"));
    std::vector<Recorded> rest = ReadAll(position);
    ASSERT_EQ(rest.size(), 7u);
    EXPECT_EQ((rest.back().Message >> 8) & 0xFF, 71u);
}

TEST_F(PulseInputTest, ThruAppliesTheMasksToChannelMessagesOnly) {
    PLGetRecordBuffer(0);
    OpenInputs(0, kDeviceNone);
    ThruSettings thru = {1, 0x05, 0xF0};   // output B, every channel message to channel 6
    PLSetupThru(&thru);
    fake.Receive(0, 0x403C93);
    EXPECT_TRUE(fake.sent.empty());   // thru is off
    PLTurnOnThru(1);
    fake.Receive(0, 0x403C93);
    fake.Receive(0, 0x0040B1);
    fake.Receive(0, 0xF8);    // with sync mode 0: not stored, the clock does not move, passed on as it is
    fake.Receive(0, 0xFE);
    std::vector<std::pair<int, uint32_t>> sent;
    for (const SentMessage& m : fake.sent)
        sent.emplace_back(m.Device, m.Message);
    EXPECT_EQ(sent, (std::vector<std::pair<int, uint32_t>>{{1, 0x403C95}, {1, 0x0040B5}, {1, 0xF8}, {1, 0xFE}}));
    int32_t position = 0;
    EXPECT_EQ(ReadAll(position).size(), 3u);   // the channel messages only

    PLShutDownMIDI(kPortOutputB);   // a closed thru output makes thru silent
    fake.Clear();
    fake.Receive(0, 0x403C93);
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(PulseInputTest, PortsOpenOnceForOneDeviceAndCloseOnce) {
    // Outputs A and B on one device, record and sync input on one device.
    PulseUsePlatform(&fake);
    fake.openOutputs = fake.closedOutputs = 0;
    PLAssignPort(kPortOutputA, 3);
    PLAssignPort(kPortOutputB, 3);
    EXPECT_EQ(PLSetupMIDI(kPortOutputA), 0);
    EXPECT_EQ(PLSetupMIDI(kPortOutputB), 0);
    EXPECT_EQ(fake.openOutputs, 1);
    OpenInputs(1, 1);
    EXPECT_EQ(fake.openInputs, 1);
    for (int32_t port = 0; port < kPortCount; ++port)
        PLShutDownMIDI(port);
    EXPECT_EQ(fake.closedOutputs, 1);
    EXPECT_EQ(fake.closedInputs, 1);

    // A device that fails returns the system's error and leaves the port closed.
    fake.failingDevices = {5};
    PLAssignPort(kPortOutputA, 5);
    PLAssignPort(kPortRecordInput, 5);
    EXPECT_EQ(PLSetupMIDI(kPortOutputA), 2);
    EXPECT_EQ(PLSetupMIDI(kPortRecordInput), 2);
    fake.Clear();
    PLSendMIDIMessage(0, 0x90, 60, 100);
    EXPECT_TRUE(fake.sent.empty());
    PLAssignPort(kPortOutputA, kDeviceNone);
    EXPECT_EQ(PLSetupMIDI(kPortOutputA), 0);   // none: nothing to open
    EXPECT_EQ(PLSetupMIDI(7), MMSYSERR_BADDEVICEID);
}

TEST_F(PulseInputTest, ExternalClockRunsTenTicksAndDropsMoreThan31Waiting) {
    OpenInputs(0, 1);
    PlaybackBuffer* buffer = MakeBuffer(0, 4, 240, 250);
    PLQueueUpPlaybackBuffer(buffer);
    PLStartTimer(0, 0, kPlaying, 1, 0, 0);
    EXPECT_FALSE(fake.TimerRunning());
    EXPECT_EQ(PLAlreadyPlaying(), 1);
    EXPECT_EQ(PLSyncMode(), 1);
    fake.Receive(1, 0xF8);
    EXPECT_EQ(Played(), 10);
    fake.Receive(0, 0xF8);   // while following, clocks on the record input drive the clock too
    EXPECT_EQ(Played(), 20);

    // Clocks that arrive while the clock runs are counted and run by the thread inside.
    PLSetSendSync(0, 1);
    int arriving = 5;
    fake.onSend = [&](const SentMessage& m) {
        if (m.Message == 0xF8 && arriving > 0) {
            int burst = arriving;
            arriving = 0;
            for (int i = 0; i < burst; ++i)
                fake.Receive(1, 0xF8);
        }
    };
    fake.Receive(1, 0xF8);
    EXPECT_EQ(Played(), 20 + 60);
    arriving = 40;   // 41 pending: the rest beyond 31 is dropped
    fake.Receive(1, 0xF8);
    EXPECT_EQ(Played(), 80 + 10);
    fake.onSend = nullptr;
    EXPECT_FALSE(fake.TimerRunning());
}

TEST_F(PulseInputTest, AnExternalSequencerCanStartTheProgramWhileStopped) {
    OpenInputs(0, 1);
    fake.Receive(1, 0xF8);   // stopped: clocks do nothing
    fake.Receive(1, 0xFC);   // not following: no stop notification
    EXPECT_TRUE(fake.posted.empty());
    fake.Receive(1, 0xFA);
    std::vector<std::pair<UINT, WPARAM>> posted;
    for (const PostedMessage& p : fake.posted)
        posted.emplace_back(p.Message, p.WParam);
    EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{kPulseSongPositionMessage, 0},
                                                            {kPulseExternalStartMessage, 0}}));
    fake.Clear();
    fake.Receive(1, 0x0211F2);   // song position 17 + 2 * 128
    fake.Receive(1, 0xFB);
    ASSERT_EQ(fake.posted.size(), 2u);
    EXPECT_EQ(fake.posted[0].Message, static_cast<UINT>(kPulseSongPositionMessage));
    EXPECT_EQ(fake.posted[0].WParam, 17u + 256u);
    EXPECT_EQ(fake.posted[1].Message, static_cast<UINT>(kPulseExternalStartMessage));

    // The program starts following; then Continue asks nothing more and Stop ends it.
    PLQueueUpPlaybackBuffer(MakeBuffer(1, 4, 240, 250));
    PLStartTimer(0, 0, kPlaying, 1, 0, 0);
    fake.Clear();
    fake.Receive(1, 0xFB);
    EXPECT_EQ(fake.PostedCount(kPulseExternalStartMessage), 0);
    fake.Receive(1, 0xFC);
    EXPECT_EQ(fake.PostedCount(kPulseStopMessage), 1);
    // Real-time messages on the record input (another device) count only while following.
    PLStopTimer();
    fake.Clear();
    fake.Receive(0, 0xFA);
    EXPECT_TRUE(fake.posted.empty());
}

TEST_F(PulseInputTest, DataRequestsGoOnWhileFollowingExternalClock) {
    OpenInputs(0, 1);
    PLSetNewDataMessageInterval(500);
    PLQueueUpPlaybackBuffer(MakeBuffer(0, 4, 240, 250));   // 960 ms
    PLStartTimer(0, 0, kPlaying, 1, 0, 0);
    for (int clock = 0; clock < 60; ++clock) {   // 600 ticks: 360 ms left
        fake.now += 10;
        fake.Receive(1, 0xF8);
    }
    EXPECT_EQ(fake.PostedCount(kPulseDataRequestMessage), 1);
}

TEST_F(PulseInputTest, MeasureTimesStartAfterTheCountInAndKeepRealTime) {
    PLGetRecordBuffer(65000);
    PlaybackBuffer* first = MakeBuffer(5, 1, 240, 250);
    PLQueueUpPlaybackBuffer(first);
    PLQueueUpPlaybackBuffer(MakeBuffer(6, 1, 240, 250));
    PLQueueUpPlaybackBuffer(MakeBuffer(7, 1, 240, 125));
    PLStartTimer(0, 480, kRecording, 0, 0, 0);
    fake.Tick(3);
    while (Played() < 100 || PLPlaybackMeasure() != 6)
        fake.Tick(1);
    fake.Tick(100);   // a stall: 32 ms of ticks, 100 ms of time
    while (PLPlaybackMeasure() != 7 || Played() < 2)
        fake.Tick(3);
    MeasureTimeEntry* entry = PLGetMeasureTimeElement(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Measure, 5);
    EXPECT_EQ(entry->Time, 480u);   // the count-in
    EXPECT_EQ(entry->Tempo, 250);
    EXPECT_EQ(PLGetMeasureTimeElement(721)->Measure, 6);
    EXPECT_EQ(PLGetMeasureTimeElement(721)->Time, 720u);
    MeasureTimeEntry* last = PLGetMeasureTimeElement(100000);
    EXPECT_EQ(last->Measure, 7);
    EXPECT_EQ(last->Time, 720u + 240u + 68u);   // the stall's lost 68 ms are counted
    EXPECT_EQ(last->Tempo, 125);
    EXPECT_EQ(PLGetMeasureTimeElement(0)->Measure, 5);   // before the first: the first

    PLGetRecordBuffer(0);
    EXPECT_EQ(PLGetMeasureTimeElement(500), nullptr);   // step input keeps no table
}

TEST_F(PulseInputTest, StampsOfAMidMeasureRecordingAgreeWithTheMeasureTable) {
    PLGetRecordBuffer(65000);
    OpenInputs(0, kDeviceNone);
    fake.now += 5000;   // the record input has been open for a while
    PlaybackBuffer* first = MakeBuffer(3, 4, 240, 250);
    first->StartBeat = 2;
    PLQueueUpPlaybackBuffer(first);
    PLQueueUpPlaybackBuffer(MakeBuffer(4, 4, 240, 250));
    PLStartTimer(0, 0, kRecording, 0, 0, 0);
    fake.Tick(3);
    while (PLPlaybackMeasure() != 4)
        fake.Tick(1);
    fake.Receive(0, 0x403C90);   // played on the first beat of measure 4
    while (Played() < 300)
        fake.Tick(1);
    fake.Receive(0, 0x403E90);   // 300 ticks into measure 4
    int32_t position = 0;
    std::vector<Recorded> notes = ReadAll(position);
    ASSERT_EQ(notes.size(), 2u);
    const MeasureTimeEntry* measure4 = PLGetMeasureTimeElement(notes[0].Time);
    EXPECT_EQ(measure4->Measure, 4);
    EXPECT_NEAR(static_cast<double>(notes[0].Time), measure4->Time, 3.0);
    EXPECT_EQ(PLGetMeasureTimeElement(notes[1].Time)->Measure, 4);
    EXPECT_NEAR(static_cast<double>(notes[1].Time) - measure4->Time, 300.0, 3.0);
}

TEST_F(PulseInputTest, TheMeasureTableHolds2000Measures) {
    PLGetRecordBuffer(65000);
    PLSetMessageWindow(nullptr);
    PlaybackBuffer* buffer = MakeBuffer(0, 1, 1, 250);
    PLQueueUpPlaybackBuffer(buffer);
    PLStartTimer(0, 0, kRecording, 0, 0, 0);
    for (int16_t measure = 1; measure <= 2001; ++measure) {
        PLQueueUpPlaybackBuffer(MakeBuffer(measure, 1, 1, 250));
        fake.Tick(1);
    }
    EXPECT_TRUE(fake.DebugContains("WriteMeasureTime: recorded as many measures as we can accommodate here!\n"));
    EXPECT_EQ(PLGetMeasureTimeElement(0xFFFFFFFFu)->Measure, 1999);
}

}  // namespace
