// Recording on the MIDI timing library's own code over the deterministic fake
// platform: keys played into the record input at known times, the
// notifications served as the score window serves them, and the measures read
// back afterwards. Also the chords played for step entry.

#include "PlaybackFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"

namespace {

// Records by feeding messages to a fake input device at computed clock times and reads the
// measures back after the stop. StartRecording notes the start time, the count-in and the first
// measure; TimeOf turns a measure and tick into clock time from these, so it has to run first.
// PlayAt moves the clock there through RunTo, which serves notifications after each small step,
// and only then delivers the message. The clock never runs backwards, so messages must be given in
// time order. The chord test skips the recording and reads the step-entry ring directly.
constexpr int kRecordDevice = 2;
// 60000 / 28800 is about 2.083 ms, so 480 ticks take 1000 ms and one millisecond is about half a
// tick.
constexpr double kMillisecondsPerTick = 60000.0 / (120 * 240);   // 4/4 at 120

std::wstring BoxText;
int BoxCount = 0;
// Takes the place of the message box: it counts the call, keeps the text and answers OK at once,
// so no test waits for a click. A null text is kept as an empty one.
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    ++BoxCount;
    BoxText = text ? text : L"";
    return IDOK;
}

// A velocity of 0 makes this a note end by the MIDI convention, which several tests use in place
// of NoteOff.
uint32_t NoteOn(uint8_t pitch, uint8_t velocity = 100, uint8_t channel = 0)
{
    return (0x90u | channel) | (uint32_t(pitch) << 8) | (uint32_t(velocity) << 16);
}
// The default release of 0 is read back as 64 from the recorded note and from the played chord; a
// value such as 50 is kept as sent.
uint32_t NoteOff(uint8_t pitch, uint8_t release = 0, uint8_t channel = 0)
{
    return (0x80u | channel) | (uint32_t(pitch) << 8) | (uint32_t(release) << 16);
}
uint32_t Controller(uint8_t number, uint8_t value)
{
    return 0xB0u | (uint32_t(number) << 8) | (uint32_t(value) << 16);
}
uint32_t Program(uint8_t program)
{
    return 0xC0u | (uint32_t(program) << 8);
}

// One recorded piece as read from a measure. A note held over barlines gives several, joined by
// their tie bits: 1 for the first, 3 for a middle one, 2 for the last. staffRow is the event's
// packed byte as StaffRowByte builds it, 0 being the first row of staff 0.
struct RawNote {
    int16_t measure;
    uint16_t time;
    uint8_t pitch;
    uint16_t duration;
    uint8_t velocity;
    uint8_t release;
    uint8_t staffRow;
    uint8_t voice;
    uint8_t tie;   // bit 0 tied on, bit 1 tied from before
};

class Recording : public PlaybackFixture {
protected:
    HWND window = nullptr;
    uint32_t startTime = 0;
    // Ticks between the start of the clock and tick 0 of firstMeasure; 0 when recording starts
    // inside a measure or is refused.
    int32_t countInTicks = 0;
    int16_t firstMeasure = 0;   // the measure the clock starts with
    // Index in fake.posted of the next notification to serve. It must go back to 0, or to the
    // list's new size, whenever the list is cleared.
    size_t handled = 0;
    MessageBoxProc previousBox = nullptr;
    uint8_t savedFlags = 0;
    static constexpr uint8_t kAutoGuessBeam = 0x20;   // Set&up > Auto Guess/Beam

    void SetUp() override
    {
        PlaybackFixture::SetUp();
        window = CreateWindowW(L"STATIC", L"score", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ActiveScoreWindow = window;
        // The port needs its device before PLSetupMIDI opens it.
        PLAssignPort(kPortRecordInput, kRecordDevice);
        ASSERT_EQ(PLSetupMIDI(kPortRecordInput), 0);
        PLGetRecordBuffer(0);
        SetStaves({1, 1});
        PlayingStaff(0, 0);
        PlayingStaff(1, 1);
        CurrentSettings->HumanizeVelocities = 0;
        Measures(6);
        RecordSettings = {0, 60, 1, 1, 1, 1, 1, 1, 0};
        SyncSource = 0;
        PrerollClick = 0;
        StepInputReadPosition = 0;
        CurrentView->caretStaff = 0;
        CurrentView->caretRow = 0;
        CurrentView->currentVoice = 0;
        CurrentView->singleVoiceMode = 0;
        BoxCount = 0;
        BoxText.clear();
        previousBox = SetMessageBoxProc(RecordBox);
        savedFlags = PreferenceFlags;
        // The tests look for raw notes, so the automatic guessing stays off. Only this bit is
        // cleared, and TearDown puts the whole byte back.
        PreferenceFlags &= static_cast<uint8_t>(~kAutoGuessBeam);
    }

    // Stops first, while the window and the replaced message box are still in place. The box
    // procedure and the preference flags are globals and go back to their saved values.
    void TearDown() override
    {
        StopPlayback();
        PlaybackRunning = 0;
        SetMessageBoxProc(previousBox);
        PreferenceFlags = savedFlags;
        ActiveScoreWindow = nullptr;
        DestroyWindow(window);
        RecordSettings = {1, 60, 1, 1, 1, 1, 1, 1, 0};
        PlaybackFixture::TearDown();
    }

    // Starts recording at the caret and notes the start of the clock.
    bool StartRecording(int16_t measure, uint16_t time)
    {
        CurrentView->caretMeasure = static_cast<uint16_t>(measure);
        CurrentView->caretTime = time;
        SetPlaybackCaret();
        // Taken before StartPlayback, because the clock begins inside that call and TimeOf counts
        // from here.
        startTime = fake.now;
        firstMeasure = measure;
        // Notifications posted before this start are skipped; those posted by the start itself are
        // still served.
        handled = fake.posted.size();
        const int started = StartPlayback(1);
        countInTicks = 0;
        // Recording from the start of a measure is counted in even though SetUp turns PrerollClick
        // off.
        if (started && time == 0) {
            const MeasureNode* node = DocumentMeasure(measure);
            countInTicks = node->attr.measureTicks;
            // A pickup is counted in by what it lacks of the following measure: 960 - 240 = 720.
            // With no measure after it there is nothing to compare with, and its own length stays.
            if ((node->attr.flags & kMeasurePickup) && measure + 1 < CurrentDocument->header.measureCount)
                countInTicks = DocumentMeasure(measure + 1)->attr.measureTicks - node->attr.measureTicks;
        }
        return started != 0;
    }

    // The clock time of a tick of a measure of the recording (4/4 at 120
    // throughout), the count-in first.
    uint32_t TimeOf(int16_t measure, int tick) const
    {
        // For example, measure 1, tick 480 of a recording from measure 0 is 960 + 480 + 960 = 2400
        // ticks, or 5000 ms after the start. This also holds for a start inside a measure, since
        // the clock begins with the measure itself.
        int64_t ticks = countInTicks + tick;
        for (int16_t m = firstMeasure; m < measure; ++m)
            ticks += DocumentMeasure(m)->attr.measureTicks;
        return startTime + static_cast<uint32_t>(std::lround(ticks * kMillisecondsPerTick));
    }

    // Runs the clock to a time, serving the notifications as the score window does.
    void RunTo(uint32_t time)
    {
        // Steps of 3 ms keep the notifications close to their times, and the shorter last step
        // lands exactly on the target. A time already reached does nothing, which lets two
        // messages share a tick.
        while (fake.now < time) {
            fake.Tick(std::min<uint32_t>(3, time - fake.now));
            Serve();
        }
    }

    void Serve()
    {
        for (; handled < fake.posted.size(); ++handled) {
            const PostedMessage p = fake.posted[handled];
            // Read again for each notification, since the handler before it may have changed the
            // mode.
            const bool recording = CurrentPlaybackMode() == kRecording;
            switch (p.Message) {
            case kPulseBeatMessage: {
                const int16_t measure = static_cast<int16_t>(p.WParam);
                // Only a measure's first beat counts. The old content of the measure just begun is
                // cleared first, then the measures played so far are transcribed. Measure 0 has
                // nothing before it, and a measure where the transcription already stands has
                // nothing to add.
                if (recording && p.LParam == 0) {
                    ClearRecordMeasure(measure);
                    if (measure > 0 && measure != RecordTranscriptionMeasure())
                        TranscribeRecordedMeasures();
                }
                break;
            }
            case kPulseInputMessage:
                if (recording)
                    ShowRecordedInput();
                break;
            // Served whether recording or not, because the score also plays during a recording and
            // its queue has to be refilled.
            case kPulseDataRequestMessage:
                QueueMorePlayback(PlaybackLeadMilliseconds());
                break;
            default:
                break;
            }
        }
    }

    // Plays a message at a tick of a measure.
    void PlayAt(int16_t measure, int tick, uint32_t message)
    {
        // The clock goes first, so that the message is stamped with the time it is meant for.
        RunTo(TimeOf(measure, tick));
        fake.Receive(kRecordDevice, message);
    }

    // Both ends are included. Pieces come in measure order and, within a measure, in event order;
    // deleted events are passed over.
    static std::vector<RawNote> RawNotes(int16_t first, int16_t last)
    {
        std::vector<RawNote> notes;
        for (int16_t m = first; m <= last; ++m)
            ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
                if (EventKind(ev) == KindRawNote)
                    notes.push_back({m, EventTime(ev), NotePitch(ev), NotePlayedTicks(ev), NoteVelocity(ev),
                                     NoteReleaseVelocity(ev), ev[4], EventVoice(ev),
                                     static_cast<uint8_t>((NoteStartsTie(ev) ? 1 : 0) | (NoteEndsTie(ev) ? 2 : 0))});
            });
        return notes;
    }

    static std::vector<RawNote> OfPitch(const std::vector<RawNote>& notes, uint8_t pitch)
    {
        std::vector<RawNote> found;
        for (const RawNote& n : notes)
            if (n.pitch == pitch)
                found.push_back(n);
        return found;
    }

    // Counts one row only, by default the first row of staff 0; events of that kind on other rows
    // are ignored.
    static int CountKind(int16_t first, int16_t last, uint8_t kind, uint8_t staffRow = 0)
    {
        int count = 0;
        for (int16_t m = first; m <= last; ++m)
            ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
                if (EventKind(ev) == kind && ev[4] == staffRow)
                    ++count;
            });
        return count;
    }

    // Zeroed first, so a call that fills nothing reads as silent rather than as random values.
    static TrackSettings Track(int staff)
    {
        TrackSettings settings = {};
        PLGetTrackSettings(static_cast<int16_t>(staff), &settings);
        return settings;
    }
};

// Ticks within two of the place played (one fake millisecond is half a tick).
#define EXPECT_TICK_NEAR(actual, expected) EXPECT_NEAR(static_cast<int>(actual), static_cast<int>(expected), 2)

TEST_F(Recording, PlayedNotesBecomeRawNotesAtTheirTicksSplitAtBarlinesWithTies)
{
    ASSERT_TRUE(StartRecording(0, 0));
    EXPECT_EQ(CurrentPlaybackMode(), kRecording);
    EXPECT_EQ(countInTicks, 960);
    // PlayAt cannot go back in time, so a note's end stands where it falls among the other
    // messages, not beside its start.
    struct Played {
        int16_t measure;
        int tick;
        uint32_t message;
    };
    // In time order.
    const Played played[] = {
        {0, 240, NoteOn(60, 90)},  {0, 480, NoteOff(60, 50)},
        {0, 600, NoteOn(62, 70)},  {0, 720, NoteOn(62, 0)},      // a note-on of velocity 0 ends it
        {0, 930, NoteOn(64)},      {1, 100, NoteOff(64)},        // just before the barline: into the next measure
        {1, 150, Controller(123, 0)},                              // All Notes Off: never recorded
        {1, 200, Controller(64, 127)},
        {1, 480, NoteOn(65)},      {1, 700, Program(7)},
        {2, 0, NoteOn(72)},        {2, 30, NoteOff(65)},         // a short last piece joins the piece before
        {4, 240, NoteOff(72)},                                     // over two barlines
        {4, 300, NoteOn(74)},                                      // still held at the stop: not written
    };
    for (const Played& p : played)
        PlayAt(p.measure, p.tick, p.message);
    // Runs past the last note-on so that pitch 74 is truly sounding when the stop comes.
    RunTo(TimeOf(4, 400));
    EXPECT_EQ(PLPlaybackMeasure(), 4);
    StopPlayback();
    EXPECT_EQ(CurrentPlaybackMode(), 0);

    const std::vector<RawNote> notes = RawNotes(0, 5);
    // Pitch 64 starts 30 ticks before the barline and moves to tick 0 of measure 1, keeping only
    // the 100 ticks played there. Pitch 65 reaches 30 ticks into measure 2, too little for a piece
    // of its own, so it stays whole: 480 + 30 = 510. Pitch 72 crosses two barlines and becomes
    // 960, 960 and 240 ticks with ties 1, 3 and 2. Ends without a release velocity read 64.
    struct Expected {
        uint8_t pitch;
        int16_t measure;
        int tick;
        int duration;
        uint8_t velocity;
        uint8_t release;
        uint8_t tie;
    } expected[] = {
        {60, 0, 240, 240, 90, 50, 0},
        {62, 0, 600, 120, 70, 64, 0},
        {64, 1, 0, 100, 100, 64, 0},
        {65, 1, 480, 510, 100, 64, 0},
        {72, 2, 0, 960, 100, 64, 1},
        {72, 3, 0, 960, 100, 64, 3},
        {72, 4, 0, 240, 100, 64, 2},
    };
    for (const Expected& e : expected) {
        const std::vector<RawNote> of = OfPitch(notes, e.pitch);
        SCOPED_TRACE(testing::Message() << "pitch " << int(e.pitch) << " in measure " << e.measure);
        // Matched by measure as well, because pitch 72 has three pieces.
        auto found = std::find_if(of.begin(), of.end(), [&](const RawNote& n) { return n.measure == e.measure; });
        ASSERT_NE(found, of.end());
        EXPECT_TICK_NEAR(found->time, e.tick);
        EXPECT_TICK_NEAR(found->duration, e.duration);
        EXPECT_EQ(found->velocity, e.velocity);
        EXPECT_EQ(found->release, e.release);
        EXPECT_EQ(found->tie, e.tie);
        EXPECT_EQ(found->staffRow, 0);
        EXPECT_EQ(found->voice, 0);
    }
    EXPECT_EQ(notes.size(), std::size(expected)) << "no piece more, and the held note is not written";
    EXPECT_EQ(OfPitch(notes, 74).size(), 0u);
    // Three pieces of pitch 72 need two ties; the other notes have none.
    EXPECT_EQ(CountKind(0, 5, KindTie), 2);

    // Controllers and program changes as MIDI data events, All Notes Off never.
    std::vector<std::array<int, 4>> data;   // measure, tick, status, data1
    for (int16_t m = 0; m <= 5; ++m)
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
            if (EventKind(ev) == KindMidiData)
                data.push_back({m, EventTime(ev), MidiDataStatus(ev) & 0xF0, MidiDataByte1(ev)});
        });
    // Three such messages were played; controller 123 is the one dropped.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0][0], 1);
    EXPECT_TICK_NEAR(data[0][1], 200);
    EXPECT_EQ(data[0][2], 0xB0);
    EXPECT_EQ(data[0][3], 64);
    EXPECT_EQ(data[1][0], 1);
    EXPECT_TICK_NEAR(data[1][1], 700);
    EXPECT_EQ(data[1][2], 0xC0);
    EXPECT_EQ(data[1][3], 7);
    // Nothing keeps the recorded flag once the recording is an undo step.
    for (int16_t m = 0; m <= 5; ++m)
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
            if (EventKind(ev) != KindBeamGroup) {
                EXPECT_EQ(ev[7] & kEventRecorded, 0) << "measure " << m;
            }
        });
}

TEST_F(Recording, StopSelectsTheRecordedRangeAndUndoBringsBackWhatRecordingReplaced)
{
    Place(0, Note(0, 55));
    Place(1, Note(480, 57));
    Place(1, Note(0, 40, 3, 1));   // another staff: recording leaves it
    Place(3, Note(0, 59));         // after the recorded range
    ASSERT_TRUE(StartRecording(0, 0));
    PlayAt(0, 240, NoteOn(67));
    PlayAt(1, 240, NoteOff(67));
    // Stopping at tick 600 leaves measure 1 unfinished, yet it counts as recorded: its old note
    // goes and the selection ends there.
    RunTo(TimeOf(1, 600));
    StopPlayback();

    // Takes written notes and raw notes alike, so old content and recorded content can be compared
    // in one list.
    auto livePitches = [](int16_t m, uint8_t staffRow) {
        std::vector<int> pitches;
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
            if (IsNoteOrRawNote(ev) && ev[4] == staffRow)
                pitches.push_back(NotePitch(ev));
        });
        return pitches;
    };
    // Pitch 67 is held over the barline and so appears once in each measure, in place of 55 and
    // 57.
    EXPECT_EQ(livePitches(0, 0), std::vector<int>{67});
    EXPECT_EQ(livePitches(1, 0), std::vector<int>{67});
    EXPECT_EQ(livePitches(1, 1), std::vector<int>{40});
    EXPECT_EQ(livePitches(3, 0), std::vector<int>{59});
    ASSERT_NE(CurrentSelection, nullptr);
    EXPECT_EQ(CurrentSelection->firstMeasure, 0);
    EXPECT_EQ(CurrentSelection->lastMeasure, 1);
    ASSERT_TRUE(CurrentUndo->holdsUndo);

    // One call undoes the recording as a whole: the notes of both measures return and the tie
    // goes.
    UndoRedo();
    EXPECT_EQ(livePitches(0, 0), std::vector<int>{55});
    EXPECT_EQ(livePitches(1, 0), std::vector<int>{57});
    EXPECT_EQ(livePitches(1, 1), std::vector<int>{40});
    EXPECT_EQ(livePitches(3, 0), std::vector<int>{59});
    EXPECT_EQ(CountKind(0, 3, KindTie), 0);
    UndoRedo();   // redo: the recording again
    EXPECT_EQ(livePitches(0, 0), std::vector<int>{67});
    EXPECT_EQ(livePitches(1, 0), std::vector<int>{67});
}

TEST_F(Recording, SplittingOnAGrandStaffSendsLowNotesToTheSecondRow)
{
    SetStaves({2});
    PlayingStaff(0, 0);
    RecordSettings.SplitNotes = 1;
    // Pitches below 60 go to the second row and 60 itself stays on the first, which the notes 59
    // and 60 below check on either side of the limit.
    RecordSettings.SplitPitch = 60;
    Place(0, Note(480, 43, 3, StaffRowByte(0, 1), 4));   // old content of the split row
    Place(0, Note(0, 79, 3, StaffRowByte(0, 2)));        // no third row: stays
    ASSERT_TRUE(StartRecording(0, 0));
    // While recording, the two rows recorded into stay silent.
    const TrackSettings track = Track(0);
    // 0 is silent. The third row is not recorded into and keeps a value that plays.
    EXPECT_EQ(track.Play[0], 0);
    EXPECT_EQ(track.Play[1], 0);
    EXPECT_EQ(track.Play[2], 254);
    PlayAt(0, 0, NoteOn(48));
    // The clock already stands at this tick, so both keys go down at the same moment, as in a
    // chord.
    PlayAt(0, 0, NoteOn(72));
    PlayAt(0, 480, NoteOff(48));
    PlayAt(0, 480, NoteOff(72));
    PlayAt(0, 600, NoteOn(59));
    PlayAt(0, 700, NoteOff(59));
    PlayAt(0, 720, NoteOn(60));
    PlayAt(0, 800, NoteOff(60));
    RunTo(TimeOf(1, 100));
    StopPlayback();
    const std::vector<RawNote> notes = RawNotes(0, 1);
    // Notes sent to the second row take voice 4; those on the first keep the current voice, 0.
    struct Expected {
        uint8_t pitch;
        uint8_t staffRow;
        uint8_t voice;
    } expected[] = {{48, StaffRowByte(0, 1), 4}, {72, 0, 0}, {59, StaffRowByte(0, 1), 4}, {60, 0, 0}};
    for (const Expected& e : expected) {
        const std::vector<RawNote> of = OfPitch(notes, e.pitch);
        ASSERT_EQ(of.size(), 1u) << int(e.pitch);
        EXPECT_EQ(of[0].staffRow, e.staffRow) << int(e.pitch);
        EXPECT_EQ(of[0].voice, e.voice) << int(e.pitch);
    }
    EXPECT_EQ(notes.size(), std::size(expected));
    // Row 1 loses its old note because the split records into it, while the note on row 2 survives
    // the same clearing.
    EXPECT_EQ(CountKind(0, 0, KindNote, StaffRowByte(0, 1)), 0) << "the split row's old content went";
    EXPECT_EQ(CountKind(0, 0, KindNote, StaffRowByte(0, 2)), 1);
    // Stopped, every row plays again from the next start.
    StartPlayback(0);
    EXPECT_EQ(Track(0).Play[0], 255);
    StopPlayback();
}

TEST_F(Recording, RecordingOneVoiceSilencesAndReplacesOnlyThatVoice)
{
    CurrentView->currentVoice = 2;
    // A nonzero mode together with currentVoice limits the recording to voice 2: pitch 50 in that
    // voice is replaced, and 52 in voice 0 must stay.
    CurrentView->singleVoiceMode = 7;
    Place(0, Note(0, 50, 3, 0, 2));
    Place(0, Note(0, 52, 3, 0, 0));
    ASSERT_TRUE(StartRecording(0, 0));
    const TrackSettings track = Track(0);
    EXPECT_EQ(track.Play[0], 254) << "the row plays all but the solo voice";
    PlayAt(0, 240, NoteOn(64));
    PlayAt(0, 480, NoteOff(64));
    RunTo(TimeOf(1, 10));
    StopPlayback();
    std::vector<std::pair<int, int>> live;   // pitch, voice
    ForEachLive(DocumentMeasure(0), [&](uint8_t* ev) {
        if (IsNoteOrRawNote(ev))
            live.push_back({NotePitch(ev), EventVoice(ev)});
    });
    // Sorted because the order of events within the measure is not what is tested.
    std::sort(live.begin(), live.end());
    EXPECT_EQ(live, (std::vector<std::pair<int, int>>{{52, 0}, {64, 2}}));
}

TEST_F(Recording, CountInReopensTheRecordPortAndClicksFromMidMeasureThereIsNone)
{
    ClickSettings click = {};
    click.Device = 1;
    // The bar click is note 76 and the beat click note 77, both on channel 9, which lets the count
    // below tell them apart.
    click.Bar = {0, 10, 9, 76, 100};
    click.Beat = {0, 10, 9, 77, 80};
    PLSetupClick(&click);
    PLTurnOnClick(0);
    MeasureNode* pickup = DocumentMeasure(0);
    pickup->attr.measureTicks = 240;
    pickup->attr.beats = 1;
    pickup->attr.flags |= kMeasurePickup;

    const int opened = fake.openInputs, closed = fake.closedInputs;
    ASSERT_TRUE(StartRecording(0, 0));
    EXPECT_EQ(countInTicks, 720);
    // The count-in closes the record input and opens it again, so both counters rise by one.
    EXPECT_EQ(fake.openInputs, opened + 1);
    EXPECT_EQ(fake.closedInputs, closed + 1);
    // Stops 5 ms short of measure 0, so that the click of its own first beat is not counted.
    RunTo(TimeOf(0, 0) - 5);
    int barClicks = 0;
    // The mask drops the velocity and compares status and note only. The 720 ticks hold three
    // beats of 240, and each sounds the bar click.
    for (const SentMessage& m : fake.NoteOns())
        if ((m.Message & 0xFFFF) == (0x99u | (76u << 8)))
            ++barClicks;
    EXPECT_EQ(barClicks, 3);
    PlayAt(1, 120, NoteOn(62));
    PlayAt(1, 360, NoteOff(62));
    RunTo(TimeOf(2, 10));
    StopPlayback();
    std::vector<RawNote> notes = RawNotes(0, 2);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].measure, 1);
    EXPECT_TICK_NEAR(notes[0].time, 120);
    EXPECT_TICK_NEAR(notes[0].duration, 240);

    // From the middle of a measure: no count-in, the port stays open, and the
    // clock still starts with the measure.
    fake.Clear();
    // Counted anew here, since the first start has already reopened the port.
    const int openedAgain = fake.openInputs;
    ASSERT_TRUE(StartRecording(2, 480));
    EXPECT_EQ(countInTicks, 0);
    EXPECT_EQ(fake.openInputs, openedAgain);
    PlayAt(2, 600, NoteOn(65));
    PlayAt(3, 0, NoteOff(65));
    RunTo(TimeOf(3, 50));
    StopPlayback();
    notes = RawNotes(2, 3);
    // The note ends exactly on the barline, 600 + 360 = 960, and leaves no empty piece in measure
    // 3.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].measure, 2);
    EXPECT_TICK_NEAR(notes[0].time, 600);
    EXPECT_TICK_NEAR(notes[0].duration, 360);
}

TEST_F(Recording, RefusedStartsLeaveNothingBehind)
{
    // A tablature staff cannot be recorded into: nothing starts.
    CurrentStaves[0].kind = 1;
    EXPECT_FALSE(StartRecording(0, 0));
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(PlaybackRunning, 0);
    // -1 means that no transcription is under way.
    EXPECT_EQ(RecordTranscriptionMeasure(), -1);
    CurrentStaves[0].kind = 0;

    // The record port cannot be opened again for the count-in: the box, and
    // the edit before the start can still be undone.
    Place(2, Note(0, 55));
    SelectStaffMeasureRange(5, 2, 2, 0, 0);
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    CurrentView->caretStaff = 0;
    // Matters only because the recording starts at tick 0: the count-in reopens the port, and that
    // opening now fails.
    fake.failingDevices = {kRecordDevice};
    EXPECT_FALSE(StartRecording(1, 0));
    EXPECT_EQ(BoxCount, 1);
    EXPECT_NE(BoxText.find(L"Error opening the record port."), std::wstring::npos) << std::string(BoxText.begin(), BoxText.end());
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(PlaybackRunning, 0);
    // Both the program's own state and the library must be idle after the refusal. The row
    // silenced for recording also plays again, as the track value of 255 shows.
    EXPECT_EQ(PLAlreadyPlaying(), 0);
    EXPECT_TRUE(CurrentUndo->holdsUndo);
    EXPECT_EQ(Track(0).Play[0], 255);
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    EXPECT_EQ(RecordTranscriptionMeasure(), -1);

    // The next start plays from its own measure, nothing of the refused one queued.
    fake.failingDevices.clear();
    fake.Clear();
    // fake.Clear emptied the list, and StartPlayback is called directly, so StartRecording does
    // not renew the index.
    handled = 0;
    Place(3, Note(0, 71));
    CurrentView->caretMeasure = 3;
    CurrentView->caretTime = 0;
    SetPlaybackCaret();
    ASSERT_EQ(StartPlayback(0), 1);
    fake.Run(200);
    std::vector<uint32_t> played;
    // Accepts note-ons of channel 0 only, which is staff 0; clicks or other channels would confuse
    // the first pitch.
    for (const SentMessage& m : fake.NoteOns())
        if ((m.Message & 0xFF) == 0x90)
            played.push_back((m.Message >> 8) & 0x7F);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played[0], 71u);
}

// Step entry reads chords from the ring the library keeps for it.
TEST_F(Recording, APlayedChordIsReadOnceAllItsKeysAreUp)
{
    PLGetRecordBuffer(0);
    StepInputReadPosition = 0;
    auto play = [&](uint32_t message) { fake.Receive(kRecordDevice, message); };
    play(NoteOn(60, 90));
    play(NoteOn(64, 91));
    play(NoteOn(67, 92));
    // While a key is down the reader takes nothing and leaves the messages for a later call.
    EXPECT_EQ(ReadMidiInput(), 0);
    play(NoteOff(60, 40));
    play(NoteOn(64, 0));
    EXPECT_EQ(ReadMidiInput(), 0) << "one key still down";
    play(NoteOff(67, 0));
    // The return value is the number of keys. They stay in the order they went down, and releases
    // are matched by pitch: 40 as sent, 64 for the velocity-0 end and for the release of 0.
    ASSERT_EQ(ReadMidiInput(), 3);
    EXPECT_EQ(PlayedChord.count, 3);
    EXPECT_EQ(std::vector<int>(PlayedChord.pitches, PlayedChord.pitches + 3), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(std::vector<int>(PlayedChord.velocities, PlayedChord.velocities + 3), (std::vector<int>{90, 91, 92}));
    EXPECT_EQ(std::vector<int>(PlayedChord.releases, PlayedChord.releases + 3), (std::vector<int>{40, 64, 64}));
    EXPECT_EQ(ReadMidiInput(), 0) << "read once";

    play(Program(5));
    // A program change alone also returns 1, so a caller has to look at programChange and not take
    // the result for a count of keys.
    EXPECT_EQ(ReadMidiInput(), 1);
    EXPECT_EQ(PlayedChord.programChange, 1);
    EXPECT_EQ(PlayedChord.program, 5);
    EXPECT_EQ(PlayedChord.count, 0);

    // Controllers alone are passed over; more than 16 keys keep the first 16.
    play(Controller(64, 127));
    EXPECT_EQ(ReadMidiInput(), 0);
    // Eighteen keys, 40 to 57, are held together. The first sixteen are kept, so the last one in
    // the chord is 55.
    for (uint8_t p = 40; p < 58; ++p)
        play(NoteOn(p));
    for (uint8_t p = 40; p < 58; ++p)
        play(NoteOff(p));
    EXPECT_EQ(ReadMidiInput(), 16);
    EXPECT_EQ(PlayedChord.pitches[15], 55);

    // The reader fell a whole ring behind: what is still held is read.
    for (int i = 0; i < 70; ++i) {
        play(NoteOn(70));
        play(NoteOff(70));
    }
    // The 140 messages overrun the reader, and how much remains is left open, so only a minimum is
    // asked for. The one pitch used makes the first entry certain.
    EXPECT_GE(ReadMidiInput(), 1);
    EXPECT_EQ(PlayedChord.pitches[0], 70);
}

} // namespace
