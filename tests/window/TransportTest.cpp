// The score window as the transport of playback and recording, beside the
// real MIDI timing library on the virtual MIDI device: play, record and stop
// from the header bar, the library's beats posted to the window as it posts
// them, the playback cursor and following the music page by page.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../midi/RepeatScore.h"
#include "../midi/VirtualDevice.h"
#include "ScoreWindowFixture.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

std::wstring BoxText;
int BoxCount = 0;

int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    ++BoxCount;
    BoxText = text ? text : L"";
    return IDOK;
}

constexpr uint8_t kFollow = 0x10;

// Counts the paints of one window: a repaint may come at once (the header's
// transport button is updated with its children) rather than wait in an update region.
WNDPROC CountedProc = nullptr;
int PaintCount = 0;

LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++PaintCount;
    return CallWindowProcW(CountedProc, window, message, wParam, lParam);
}

class Transport : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        ASSERT_EQ(BindMidiLibrary(), 0);
        SetMessageBoxProc(RecordBox);
        BoxText.clear();
        BoxCount = 0;
        savedFlags_ = PreferenceFlags;
        PlaybackCursor.notDrawn = 1;
    }
    void TearDown() override
    {
        StopTransport();
        PreferenceFlags = savedFlags_;
        SetMessageBoxProc(nullptr);
        Pump(0);
        ScoreWindowFixture::TearDown();
        ReleaseMidiLibrary();
    }
    // Starts the transport; the library then posts nothing of its own (its
    // queue is empty), so the test posts the beats.
    void Start(int record)
    {
        TogglePlayback(record);
        ASSERT_EQ(CurrentPlaybackMode(), record ? kRecording : kPlaying);
        MidiFunctions.PLSetMessageWindow(nullptr);
    }
    static bool HasUpdate(HWND window, RECT* rect = nullptr)
    {
        RECT r = {};
        const BOOL any = GetUpdateRect(window, &r, FALSE);
        if (rect)
            *rect = r;
        return any != 0;
    }
    // The pane as it shows now, without painting it again (a repaint takes
    // the playback cursor away).
    std::unique_ptr<DibCanvas> Shown(HWND window)
    {
        RECT rect;
        GetClientRect(Pane(window), &rect);
        auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
        HideCaret(nullptr);
        canvas->CaptureWindow(Pane(window));
        ShowCaret(nullptr);
        return canvas;
    }
    // Green pixels of the playback cursor on the pane as shown.
    static int CursorPixels(const DibCanvas& canvas)
    {
        return canvas.CountColor(RGB(0, 200, 0));
    }
    uint8_t savedFlags_ = 0;
};

TEST_F(Transport, PlayWhileAnotherProgramRunsTheClockShowsTheAlertAndLeavesTheCaret)
{
    HWND window = OpenScore(1);
    (void)window;
    CurrentView->caretMeasure = 2;
    MidiFunctions.PLStartTimer(0, 0, 0, 0, 0, 0);   // the clock runs, nothing plays
    ASSERT_NE(MidiFunctions.PLAlreadyPlaying(), 0);
    TogglePlayback(0);
    EXPECT_EQ(BoxCount, 1);
    EXPECT_EQ(BoxText, L"MIDI is unavailable. Another MIDI application must be in use.");
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(CurrentView->caretMeasure, 2);
    EXPECT_EQ(CurrentView->pressedTransport, 0);
}

TEST_F(Transport, TheHeaderButtonsPlayRecordAndStop)
{
    HWND window = OpenScore(1);
    Click(window, {180, 11});   // Play
    EXPECT_EQ(CurrentPlaybackMode(), kPlaying);
    EXPECT_EQ(CurrentView->pressedTransport, 5);
    EXPECT_EQ(PlaybackDocumentSlot, static_cast<int16_t>(CurrentDocumentIndex));
    Click(window, {155, 11});   // Record while playing: ignored
    EXPECT_EQ(CurrentPlaybackMode(), kPlaying);
    Click(window, {205, 11});   // Stop
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    EXPECT_EQ(CurrentView->pressedTransport, 0);
    Click(window, {155, 11});   // Record
    EXPECT_EQ(CurrentPlaybackMode(), kRecording);
    EXPECT_EQ(CurrentView->pressedTransport, 4);
    Click(window, {180, 11});   // Play while recording: ignored
    EXPECT_EQ(CurrentPlaybackMode(), kRecording);
    Click(window, {155, 11});   // Record again stops
    EXPECT_EQ(CurrentPlaybackMode(), 0);
}

TEST_F(Transport, StoppingARecordingMarksTheScoreModifiedAndRepaintsStoppingPlaybackDoesNeither)
{
    HWND window = OpenScore(1);
    HWND pane = Pane(window);
    struct Case {
        int record;
        uint8_t modified;
        bool repainted;
    };
    CountedProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountPaints)));
    for (const Case& c : {Case{0, 0, false}, Case{1, 1, true}}) {
        CurrentDocument->header.modified = 0;
        Start(c.record);
        Pump();
        ValidateRect(pane, nullptr);
        PaintCount = 0;
        TogglePlayback(0);
        EXPECT_EQ(CurrentPlaybackMode(), 0);
        EXPECT_EQ(CurrentDocument->header.modified, c.modified) << c.record;
        EXPECT_EQ(PaintCount > 0 || HasUpdate(pane), c.repainted) << c.record;
        Pump();
    }
    SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountedProc));
}

TEST_F(Transport, WithoutFollowingOnlyTheMeasureBoxChangesAtEachBeat)
{
    HWND window = OpenScore(2);
    PreferenceFlags &= static_cast<uint8_t>(~kFollow);
    Start(0);
    Pump();
    ValidateRect(window, nullptr);
    ValidateRect(Pane(window), nullptr);
    SendMessageW(window, kPulseBeatMessage, 9, 0);   // a measure on page 2
    RECT update;
    ASSERT_TRUE(HasUpdate(window, &update));
    EXPECT_EQ(update.left, 376);
    EXPECT_EQ(update.right, 431);
    EXPECT_FALSE(HasUpdate(Pane(window)));
    EXPECT_EQ(CurrentView->caretMeasure, 9);
    EXPECT_EQ(CurrentView->currentPage, 0);
    EXPECT_EQ(PlaybackCursor.notDrawn, 1);
    // A beat of a measure the score does not hold leaves the caret measure.
    SendMessageW(window, kPulseBeatMessage, 40, 0);
    EXPECT_EQ(CurrentView->caretMeasure, 9);
}

TEST_F(Transport, ABeatOnAnotherPageDrawsNoCursorTheNextBeatDoes)
{
    HWND window = OpenScore(2);
    PreferenceFlags |= kFollow;
    Start(0);
    Capture(window);
    SendMessageW(window, kPulseBeatMessage, 1, 0);
    EXPECT_EQ(PlaybackCursor.notDrawn, 0);
    EXPECT_GT(CursorPixels(*Shown(window)), 0);
    SendMessageW(window, kPulseBeatMessage, 8, 0);   // the first measure of page 2
    EXPECT_EQ(CurrentView->currentPage, 1);
    EXPECT_EQ(PlaybackCursor.notDrawn, 1);
    EXPECT_EQ(CursorPixels(*Capture(window)), 0);
    SendMessageW(window, kPulseBeatMessage, 8, 1);
    EXPECT_EQ(PlaybackCursor.notDrawn, 0);
    auto shown = Shown(window);
    shown->SavePng(L"transport-cursor.png");
    EXPECT_GT(CursorPixels(*shown), 0);
}

TEST_F(Transport, TheCursorDrawnTwiceLeavesThePaneAsItWas)
{
    HWND window = OpenScore(1);
    PreferenceFlags |= kFollow;
    Start(0);
    auto before = Capture(window);
    HWND pane = Pane(window);
    HideCaret(nullptr);
    HDC dc = GetDC(pane);
    DrawPlaybackCursor(1, 2, 1, dc);
    auto drawn = std::make_unique<DibCanvas>(before->width(), before->height());
    drawn->CaptureWindow(pane);
    DrawPlaybackCursor(0, 0, 0, dc);
    auto after = std::make_unique<DibCanvas>(before->width(), before->height());
    after->CaptureWindow(pane);
    ReleaseDC(pane, dc);
    ShowCaret(nullptr);
    EXPECT_GT(CursorPixels(*drawn), 0);
    int differences = 0;
    for (int y = 0; y < before->height(); ++y)
        for (int x = 0; x < before->width(); ++x)
            if (before->Pixel(x, y) != after->Pixel(x, y))
                ++differences;
    EXPECT_EQ(differences, 0);
}

TEST_F(Transport, AMeasureWithoutABeatLengthShowsNoCursor)
{
    HWND window = OpenScore(1);
    PreferenceFlags |= kFollow;
    Start(0);
    MeasureNode* node = GetMeasureNode(2);
    ASSERT_NE(node, nullptr);
    node->attr.beatTicks = 0;
    Capture(window);
    SendMessageW(window, kPulseBeatMessage, 2, 1);
    EXPECT_EQ(CurrentView->caretMeasure, 2);
    EXPECT_EQ(PlaybackCursor.notDrawn, 1);
    EXPECT_EQ(CursorPixels(*Shown(window)), 0);
    SendMessageW(window, kPulseBeatMessage, 3, 1);   // a measure with its beat length draws
    EXPECT_EQ(PlaybackCursor.notDrawn, 0);
    EXPECT_GT(CursorPixels(*Shown(window)), 0);
}

TEST_F(Transport, RecordingPastTheEndGrowsTheScoreBySystemsAndPages)
{
    HWND window = OpenScore(1);   // 8 measures: two systems of four
    Start(1);
    ASSERT_EQ(CurrentDocument->header.systemCount, 2);
    SendMessageW(window, kPulseBeatMessage, 8, 0);
    EXPECT_GE(CurrentDocument->header.measureCount, 9);
    EXPECT_EQ(CurrentView->caretMeasure, 8);
    EXPECT_EQ(CurrentDocument->header.systemCount, 3);
    EXPECT_EQ(CurrentDocument->header.pageCount, 2);
    EXPECT_EQ(CurrentView->currentPage, 1);
    SendMessageW(window, kPulseBeatMessage, 17, 0);
    EXPECT_GE(CurrentDocument->header.measureCount, 18);
    EXPECT_EQ(CurrentDocument->header.pageCount, 3);
    EXPECT_EQ(CurrentView->currentPage, 2);
}

TEST_F(Transport, ClosingThePlayingScoresWindowIsRefusedAnotherWindowCloses)
{
    HWND first = OpenScore(1);
    const uint16_t firstSlot = CurrentDocumentIndex;
    Start(0);
    HWND second = OpenAnotherScore(1);
    CurrentDocument->header.modified = 0;   // no save question for the other score
    EXPECT_EQ(SendMessageW(second, WM_CLOSE, 0, 0), 0);
    Pump();
    EXPECT_FALSE(IsWindow(second));
    ASSERT_EQ(CurrentDocumentIndex, firstSlot);
    EXPECT_EQ(SendMessageW(first, WM_CLOSE, 0, 0), 0);
    Pump();
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(SendMessageW(first, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_TRUE(IsWindow(first));
}

TEST_F(Transport, ABeatForAnotherScoreDrawsInItsWindowAndKeepsTheCurrentScore)
{
    PreferenceFlags |= kFollow;
    HWND playing = OpenScore(1);
    Start(0);
    HWND other = OpenAnotherScore(1);
    const uint16_t current = CurrentDocumentIndex;
    ASSERT_NE(playing, other);
    // The active window goes behind the playing one, so that the playing pane shows on the screen.
    SetWindowPos(other, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(playing);
    Pump();
    SendMessageW(playing, kPulseBeatMessage, 1, 1);
    EXPECT_EQ(CurrentDocumentIndex, current);
    EXPECT_EQ(ActiveScoreWindow, other);
    EXPECT_EQ(PlaybackCursor.notDrawn, 0);
    auto shown = std::make_unique<DibCanvas>(760, 600);
    HideCaret(nullptr);
    shown->CaptureWindow(Pane(playing));
    ShowCaret(nullptr);
    EXPECT_GT(CursorPixels(*shown), 0);
}

TEST_F(Transport, ALeadTimeOfZeroBecomesOneSecondAndStays)
{
    HWND window = OpenScore(1);
    PlaybackLeadTime = 0;
    SendMessageW(window, kPulseDataRequestMessage, 0, 0);
    EXPECT_EQ(PlaybackLeadTime, 1000);
    SendMessageW(window, kPulseDataRequestMessage, 0, 0);
    EXPECT_EQ(PlaybackLeadTime, 1000);
    PlaybackLeadTime = 1500;
    SendMessageW(window, kPulseDataRequestMessage, 0, 0);
    EXPECT_EQ(PlaybackLeadTime, 1500);
}

TEST_F(Transport, AStopArrivingAfterTheTransportStoppedDoesNotStartIt)
{
    HWND window = OpenScore(1);
    SendMessageW(window, kPulseStopMessage, 0, 0);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    Start(0);
    SendMessageW(window, kPulseStopMessage, 0, 0);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    SendMessageW(window, kPulseExternalStartMessage, 0, 0);
    EXPECT_EQ(CurrentPlaybackMode(), kPlaying);
}

// The score as the window plays it, live: the library's own thread sends what the score
// holds through the virtual device, in order and on time, and the end silences the outputs.
TEST_F(Transport, PlayFromTheHeaderSendsTheScoreInOrderAndOnTimeAndTheEndSilences)
{
    ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device";
    LaidOutScoreShape shape;
    shape.staves = 3;
    shape.measures = 3;
    shape.measuresPerSystem = 3;
    shape.systemsPerPage = 1;
    shape.ties = shape.slurs = false;
    HWND window = OpenLaidOutScore(shape);
    for (int16_t m = 0; m < 3; ++m)
        RepeatScore::ClearMeasureEvents(m);
    RepeatScore::BuildScore();
    // Outputs A and B on the device's two outputs, sync sent on A only.
    MidiFunctions.PLAssignPort(0, 0);
    MidiFunctions.PLAssignPort(1, 1);
    MidiFunctions.PLAssignPort(2, kDeviceNone);
    MidiFunctions.PLAssignPort(3, kDeviceNone);
    MidiFunctions.PLSetSendSync(0, 1);
    MidiFunctions.PLSetSendSync(1, 0);
    ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
    Device.Clear();

    Click(window, {180, 11});   // Play
    ASSERT_EQ(CurrentPlaybackMode(), kPlaying);
    const DWORD until = GetTickCount() + 20000;
    while (CurrentPlaybackMode() != 0 && GetTickCount() < until)
        Pump(10);
    ASSERT_EQ(CurrentPlaybackMode(), 0) << "the performance did not end: measure " << MidiFunctions.PLPlaybackMeasure();
    const std::vector<Sent> sent = Captured();
    OpenMidiPorts(0, nullptr);

    // The channel state at the start, in its order, before anything plays.
    std::vector<size_t> channel;
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i].Status() >= 0x80 && sent[i].Status() < 0xF0)
            channel.push_back(i);
    const size_t starts = std::size(RepeatScore::kStart);
    ASSERT_GE(channel.size(), starts);
    for (size_t i = 0; i < starts; ++i) {
        const RepeatScore::Expected& e = RepeatScore::kStart[i];
        EXPECT_EQ(sent[channel[i]].message, uint32_t(e.status | e.data1 << 8 | e.data2 << 16)) << "start " << i;
    }
    // Every played message once, later ticks never before earlier ones, on the
    // tempo map's time from the first.
    std::vector<bool> used(sent.size(), false);
    int64_t first = -1;
    int lastTick = 0;
    size_t lastPlayed = 0;
    double errorSum = 0, worst = 0;
    int timed = 0;
    for (const RepeatScore::Expected& e : RepeatScore::kPlayed) {
        if (e.tick < 0)
            continue;
        const uint32_t message = e.status | e.data1 << 8 | e.data2 << 16;
        size_t found = sent.size();
        for (size_t k = starts; k < channel.size(); ++k)
            if (!used[channel[k]] && sent[channel[k]].message == message && sent[channel[k]].device == 0) {
                found = channel[k];
                break;
            }
        ASSERT_LT(found, sent.size()) << "tick " << e.tick << ": " << std::hex << message << " not sent";
        used[found] = true;
        if (first < 0)
            first = sent[found].microseconds;
        if (e.tick > lastTick) {
            EXPECT_GT(found, lastPlayed) << "tick " << e.tick << " came before tick " << lastTick;
            lastTick = e.tick;
        }
        lastPlayed = std::max(lastPlayed, found);
        const double error = std::fabs((sent[found].microseconds - first) - RepeatScore::TickTime(e.tick)) / 1000.0;
        errorSum += error;
        worst = std::max(worst, error);
        ++timed;
    }
    const double mean = errorSum / timed;
    std::printf("played live: %d messages timed, mean error %.2f ms, worst %.2f ms\n", timed, mean, worst);
    EXPECT_LT(mean, 8.0) << "mean error in ms; worst " << worst;
    // The end: FC on the output that sends sync only, then all notes off on every channel that played.
    size_t stopAt = sent.size();
    for (size_t i = lastPlayed; i < sent.size(); ++i)
        if (sent[i].message == 0xFC) {
            EXPECT_EQ(sent[i].device, 0);
            if (stopAt == sent.size())
                stopAt = i;
        }
    ASSERT_LT(stopAt, sent.size()) << "no FC at the end";
    for (uint8_t c : {0, 1, 9}) {
        const uint32_t allOff = uint32_t(0xB0 | c) | 123u << 8;
        EXPECT_TRUE(std::any_of(sent.begin() + stopAt, sent.end(),
                                [&](const Sent& m) { return m.message == allOff && m.device == 0; }))
            << "channel " << int(c) << " not silenced";
    }
}

} // namespace
