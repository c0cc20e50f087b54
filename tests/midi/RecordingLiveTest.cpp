// Recording as a user meets it: a score window beside the real MIDI timing
// library on the virtual MIDI device, keys played into the device's input at
// known times while the clock runs, the library's notifications served by the
// score window itself, and the score's measures read back after the stop.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../window/ScoreWindowFixture.h"
#include "VirtualDevice.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr int kInput = 0;
constexpr double kMicrosecondsPerTick = 60000000.0 / (120 * 240);   // 4/4 at 120
constexpr int kTolerance = 12;                                        // ticks

std::wstring BoxText;
int BoxCount = 0;
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    ++BoxCount;
    BoxText = text ? text : L"";
    return IDOK;
}

uint32_t NoteOn(uint8_t pitch, uint8_t velocity = 100)
{
    return 0x90u | (uint32_t(pitch) << 8) | (uint32_t(velocity) << 16);
}
uint32_t NoteOff(uint8_t pitch)
{
    return 0x80u | (uint32_t(pitch) << 8) | (64u << 16);
}

class RecordingLive : public ScoreWindowFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device"; }

    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        ASSERT_EQ(BindMidiLibrary(), 0);
        Device.SetFailingOpen(0, 0);
        MidiFunctions.PLAssignPort(kPortOutputA, 0);
        MidiFunctions.PLAssignPort(kPortOutputB, 1);
        MidiFunctions.PLAssignPort(kPortRecordInput, kInput);
        MidiFunctions.PLAssignPort(kPortSyncInput, kDeviceNone);
        ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
        EnumerateMidiDevices();   // the step-input ring
        previousBox = SetMessageBoxProc(RecordBox);
        BoxCount = 0;
        BoxText.clear();
        savedRecord = RecordSettings;
        RecordSettings = {0, 60, 1, 1, 1, 1, 1, 1, 0};
        SyncSource = 0;
        PrerollClick = 0;
        savedFlags = PreferenceFlags;
        PreferenceFlags &= static_cast<uint8_t>(~kAutoGuessBeam);
    }

    void TearDown() override
    {
        if (MidiFunctions.PLStopTimer)
            MidiFunctions.PLStopTimer();
        PlaybackRunning = 0;
        PlaybackDocumentSlot = -1;
        if (MidiFunctions.PLSetMessageWindow)
            MidiFunctions.PLSetMessageWindow(nullptr);
        Device.SetFailingOpen(0, 0);
        OpenMidiPorts(0, nullptr);
        RecordSettings = savedRecord;
        PreferenceFlags = savedFlags;
        SetMessageBoxProc(previousBox);
        Pump(0);
        ScoreWindowFixture::TearDown();
        ReleaseMidiLibrary();
    }

    // A score of 4/4 measures at 120 throughout in its window.
    HWND OpenPlainScore()
    {
        HWND window = OpenScore(1);
        for (int16_t m = 0; m < static_cast<int16_t>(CurrentDocument->header.measureCount); ++m) {
            MeasureNode* node = DocumentMeasure(m);
            node->attr.tempo = 120;
            node->attr.measureTicks = 960;
            node->attr.beatTicks = 240;
            ForEachLive(node, [](uint8_t* ev) {
                if (EventKind(ev) == KindTempo)
                    MarkEventDeleted(ev);
            });
            CompactMeasure(m);
        }
        CurrentView->caretStaff = 0;
        CurrentView->caretRow = 0;
        CurrentView->singleVoiceMode = 0;
        CurrentView->currentVoice = 0;
        return window;
    }

    // Runs the program's message loop until a moment of the device's clock.
    static void PumpUntil(int64_t microseconds)
    {
        while (Device.Now() < microseconds)
            Pump(1);
    }

    // The device's time at which the clock began a measure of the recording,
    // found from the library's measure-time table as soon as it is written.
    static int64_t WaitForMeasureStart(int16_t measure)
    {
        const int64_t limit = Device.Now() + 6000000;
        while (Device.Now() < limit) {
            const MeasureTimeEntry* entry = MidiFunctions.PLGetMeasureTimeElement(0xFFFFFFFFu);
            if (entry && entry->Measure == measure && entry->Time != 0x7F7F7F7Fu)
                return Device.Now();
            // The queue holds the lead time: nothing needs the program
            // while the clock counts in, and the moment is not missed.
            Sleep(0);
        }
        ADD_FAILURE() << "measure " << measure << " never began";
        return Device.Now();
    }

    static int64_t At(int64_t start, int measures, int tick)
    {
        return start + static_cast<int64_t>((measures * 960 + tick) * kMicrosecondsPerTick);
    }

    MessageBoxProc previousBox = nullptr;
    RecordSetupValues savedRecord = {};
    uint8_t savedFlags = 0;
    static constexpr uint8_t kAutoGuessBeam = 0x20;   // Set&up > Auto Guess/Beam
};

struct Raw {
    int16_t measure;
    int time;
    int duration;
    uint8_t pitch;
};

std::vector<Raw> RawNotes(int16_t first, int16_t last)
{
    std::vector<Raw> notes;
    for (int16_t m = first; m <= last; ++m)
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
            if (EventKind(ev) == KindRawNote)
                notes.push_back({m, EventTime(ev), NotePlayedTicks(ev), NotePitch(ev)});
        });
    return notes;
}

TEST_F(RecordingLive, AChordPlayedWhileStoppedReachesTheScoreWindowOnceAllKeysAreUp)
{
    HWND window = OpenPlainScore();
    MidiFunctions.PLSetMessageWindow(window);
    StepInputReadPosition = 0;
    PlayedChord = PlayedChordRecord{};
    const uint8_t pitches[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i)
        Device.Inject(kInput, NoteOn(pitches[i], static_cast<uint8_t>(80 + i)), 0);
    Pump(150);
    EXPECT_EQ(StepInputReadPosition, 0) << "keys still down: nothing taken";
    for (uint8_t pitch : pitches)
        Device.Inject(kInput, NoteOff(pitch), 0);
    Pump(150);
    ASSERT_EQ(PlayedChord.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PlayedChord.pitches[i], pitches[i]);
        EXPECT_EQ(PlayedChord.velocities[i], 80 + i);
        EXPECT_EQ(PlayedChord.releases[i], 64);
    }
    EXPECT_GT(StepInputReadPosition, 0);
}

TEST_F(RecordingLive, NotesPlayedWhileRecordingShowAtOnceAndLandAtTheirTicks)
{
    HWND window = OpenPlainScore();
    const int16_t measures = static_cast<int16_t>(CurrentDocument->header.measureCount);
    ASSERT_EQ(measures, 8);
    // The last two measures and two more past the end of the score.
    CurrentView->caretMeasure = 6;
    CurrentView->caretTime = 0;
    SetPlaybackCaret();
    TogglePlayback(1);
    ASSERT_EQ(CurrentPlaybackMode(), kRecording);
    const int64_t start = WaitForMeasureStart(6);

    struct Played {
        int measures;   // after the first recorded measure
        int tick;
        uint32_t message;
    };
    const Played played[] = {
        {0, 300, NoteOn(72)}, {0, 600, NoteOff(72)},
        {0, 930, NoteOn(64)}, {1, 100, NoteOff(64)},
        {1, 480, NoteOn(65)}, {2, 30, NoteOff(65)},
        {2, 240, 0x7BB0u},    // All Notes Off: never recorded
        {2, 480, NoteOn(67)}, {2, 720, NoteOff(67)},
    };
    for (const Played& p : played)
        Device.Inject(kInput, p.message, At(start, p.measures, p.tick));

    // The first note shows on the pane as soon as it is played.
    HWND pane = Pane(window);
    RECT client;
    GetClientRect(pane, &client);
    PumpUntil(At(start, 0, 270));
    DibCanvas before(client.right, client.bottom);
    HideCaret(nullptr);
    before.CaptureWindow(pane);
    ShowCaret(nullptr);
    PumpUntil(At(start, 0, 420));
    DibCanvas after(client.right, client.bottom);
    HideCaret(nullptr);
    after.CaptureWindow(pane);
    ShowCaret(nullptr);
    after.SavePng(L"recording-shown-at-once.png");
    int changed = 0;
    RECT box = {client.right, client.bottom, 0, 0};
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (before.Pixel(x, y) != after.Pixel(x, y)) {
                ++changed;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    EXPECT_GT(changed, 20) << "the played note is drawn while recording runs";
    EXPECT_LT(box.right - box.left, 40) << "only the note head and its stem";

    PumpUntil(At(start, 3, 120));
    TogglePlayback(0);
    Pump(50);
    ASSERT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_GE(CurrentDocument->header.measureCount, 10) << "recording past the end adds measures";

    const std::vector<Raw> notes = RawNotes(6, 9);
    struct Expected {
        uint8_t pitch;
        int16_t measure;
        int tick;
        int duration;
    } expected[] = {
        {72, 6, 300, 300},
        {64, 7, 0, 100},
        {65, 7, 480, 510},
        {67, 8, 480, 240},
    };
    for (const Expected& e : expected) {
        auto found = std::find_if(notes.begin(), notes.end(), [&](const Raw& r) { return r.pitch == e.pitch; });
        ASSERT_NE(found, notes.end()) << int(e.pitch);
        EXPECT_EQ(found->measure, e.measure) << int(e.pitch);
        EXPECT_NEAR(found->time, e.tick, kTolerance) << int(e.pitch);
        EXPECT_NEAR(found->duration, e.duration, kTolerance) << int(e.pitch);
    }
    EXPECT_EQ(notes.size(), std::size(expected));
    int data = 0;
    for (int16_t m = 6; m <= 9; ++m)
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) { data += EventKind(ev) == KindMidiData; });
    EXPECT_EQ(data, 0);
    // The stop selected the recorded range.
    EXPECT_EQ(CurrentSelection->firstMeasure, 6);
    EXPECT_EQ(CurrentSelection->lastMeasure, 9);
    Capture(window)->SavePng(L"recording-after-stop.png");
}

// Recording past the end of the score: systems go below the last one while
// they fit on its page, then a new page starts; the linear view's one system
// grows instead.
TEST_F(RecordingLive, TheScoreGrowsBySystemsThatFitTheirPage)
{
    OpenPlainScore();
    AppendRecordMeasure(40);
    EXPECT_GE(CurrentDocument->header.measureCount, 41);
    const int pages = CurrentDocument->header.pageCount;
    ASSERT_GE(pages, 2);
    const int frameBottom = CurrentView->pageFrame[3];
    for (int p = 0; p < pages; ++p) {
        const PageNode* page = GetPageNode(static_cast<int16_t>(p));
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->systemCount, 1);
        int pageBottom = 0, height = 0, gap = 0, previousBottom = 0;
        for (int i = 0; i < page->systemCount; ++i) {
            const SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem + i));
            ASSERT_NE(system, nullptr);
            const int entries = SystemEntryCount(system);
            int top = 32767, bottom = -32767;
            for (int e = 0; e < entries; ++e) {
                top = std::min<int>(top, system->entries[e].top);
                bottom = std::max<int>(bottom, system->entries[e].bottom);
            }
            EXPECT_LE(bottom, frameBottom) << "page " << p << " system " << i;
            if (i > 0)
                gap = top - previousBottom;
            previousBottom = bottom;
            pageBottom = std::max(pageBottom, bottom);
            height = bottom - top;
        }
        // A page followed by another has no room left for one more system
        // as far below its last as that one is below the one before.
        if (p + 1 < pages && page->systemCount > 1) {
            EXPECT_GT(pageBottom + gap + height, frameBottom) << "page " << p;
        }
    }
    // Every measure up to the one asked for has a system.
    const SystemNode* last = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->firstMeasure + last->measureCount, 40);

    ToggleLinearView();
    ASSERT_TRUE(CurrentView->linearView);
    AppendRecordMeasure(60);
    EXPECT_GE(CurrentDocument->header.measureCount, 61);
    const SystemNode* one = GetSystemNode(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->firstMeasure + one->measureCount, CurrentDocument->header.measureCount);
    ToggleLinearView();
}

TEST_F(RecordingLive, ARecordPortThatCannotReopenShowsTheBoxAndStartsNothing)
{
    OpenPlainScore();
    CurrentView->caretMeasure = 1;
    CurrentView->caretTime = 0;
    SetPlaybackCaret();
    Device.SetFailingOpen(0, 1u << kInput);
    TogglePlayback(1);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(PlaybackRunning, 0);
    EXPECT_EQ(BoxCount, 1);
    EXPECT_NE(BoxText.find(L"the record port"), std::wstring::npos);
    EXPECT_EQ(CurrentView->caretMeasure, 1);
    // With the port back, recording starts.
    Device.SetFailingOpen(0, 0);
    TogglePlayback(1);
    EXPECT_EQ(CurrentPlaybackMode(), kRecording);
    TogglePlayback(0);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
}

} // namespace
