// The tempo window: its scale, its metronome mark, keys, slider, held
// buttons and Reset, stopped (the score's tempos change) and playing (the
// real timing library's playback scale changes).

#include <atomic>
#include <thread>

#include "ToolWindowFixture.h"
#include "frame/Frame.h"
#include "frame/TempoClockSeam.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr POINT kMinus = {10, 260};
constexpr POINT kPlus = {85, 260};
constexpr POINT kReset = {48, 260};

int MeasureTempo(int measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    return node ? node->attr.tempo : -1;
}

void SetMeasure(int measure, int tempo, int beat)
{
    MeasureNode* node = DocumentMeasure(measure);
    ASSERT_NE(node, nullptr) << "measure " << measure;
    node->attr.tempo = static_cast<int16_t>(tempo);
    node->attr.beatTicks = static_cast<uint16_t>(beat);
}

// The tempo of the first live tempo change in a measure, -1 when none.
int TempoChangeIn(int measure)
{
    const uint8_t* ev = FindLive(DocumentMeasure(measure), [](uint8_t* e) { return EventKind(e) == KindTempo; });
    return ev ? TempoChangeValue(ev) : -1;
}

class TempoWindow : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        ASSERT_TRUE(EnsureMeasure(3));
        for (int m = 0; m < 4; ++m)
            SetMeasure(m, 120, 240);
        CurrentView->caretMeasure = 0;
        CurrentView->caretPosition = 0;
        CurrentDocument->header.modified = 0;
    }
    void TearDown() override
    {
        SetTempoClockProc(nullptr);
        ToolWindowFixture::TearDown();
    }
    // The window, refreshed from the first measure and the caret.
    HWND Window()
    {
        HWND window = WindowTable[kTempoWindow].window;
        if (!window)
            window = Open(kTempoWindow);
        SendMessageW(window, kMsgShowCaretTempo, 1, 0);
        Pump(0);
        return window;
    }
    // What the window paints now.
    static DrawnRecords Painted() { return RecordDrawing(PaintTempoWindow, 96, 271); }
    static std::wstring Mark()
    {
        const DrawnRecords records = Painted();
        const DrawnRecords::Text* text = records.FindText(L"=");
        return text ? text->text : L"(no mark)";
    }
};

TEST(TempoScale, KnobPlacesAndTempiFollowTheBandsOfTheScale)
{
    struct Row {
        int tempo, beat, y;
    };
    const Row rows[] = {
        {120, 240, 128},   // band 2's top stands for 120
        {40, 240, 232},    {60, 240, 192},  {72, 240, 176}, {144, 240, 112},
        {240, 240, 64},    {288, 240, 48},  {320, 240, 40},
        {10, 240, 232},    // below the scale: its bottom
        {400, 240, 40},    // above: its top
        {180, 360, 128},   // a dotted-quarter beat: display 120
        {100, 240, 148},   {65, 240, 185},  {51, 240, 210},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TempoToKnobY(row.tempo, row.beat), row.y) << row.tempo << " at beat " << row.beat;

    const Row back[] = {
        {120, 240, 128}, {40, 240, 232}, {320, 240, 40}, {40, 240, 300}, {320, 240, 0},
        {100, 240, 148}, {65, 240, 185}, {51, 240, 210}, {180, 360, 128}, {60, 240, 192},
    };
    for (const Row& row : back)
        EXPECT_EQ(KnobYToTempo(row.y, row.beat), row.tempo) << "y " << row.y << " at beat " << row.beat;
    const RECT knob = TempoKnobRect(120, 240);
    EXPECT_EQ((knob.top + knob.bottom) / 2, 128);
    EXPECT_EQ(knob.left, 39);
    EXPECT_EQ(knob.right - knob.left, 18);
}

TEST_F(TempoWindow, ScalingTheScoreKeepsEveryTempoWithinTheProgramRange)
{
    // Each measure's tempo and each tempo change inside a measure scale.
    InsertTempoChange(1, 480, 90);
    SetMeasure(1, 150, 240);
    ASSERT_EQ(TempoChangeIn(1), 90);
    ScaleScoreTempo(1.2f);
    EXPECT_EQ(MeasureTempo(0), 144);
    EXPECT_EQ(MeasureTempo(1), 180);
    EXPECT_EQ(TempoChangeIn(1), 108);
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    struct Row {
        int tempo;
        float factor;
        int expected;
    };
    const Row rows[] = {
        {10, 0.025f, 10},    // 0.25 would round to 0: a tempo playback cannot run at
        {100, 0.05f, 10},    {300, 2.0f, 400}, {100, 1.0f, 100}, {99, 0.5f, 50},
    };
    for (const Row& row : rows) {
        SetMeasure(0, row.tempo, 240);
        ScaleScoreTempo(row.factor);
        EXPECT_EQ(MeasureTempo(0), row.expected) << row.tempo << " x " << row.factor;
    }
}

TEST_F(TempoWindow, TheMarkShowsTheBeatsNoteAndItsBeatsPerMinute)
{
    HWND window = Window();
    ASSERT_NE(window, nullptr);
    struct Row {
        int beat, tempo;
        const wchar_t* mark;
        int noteWidth, noteHeight, noteY;
        bool dot;
        const wchar_t* digit;
    };
    const Row rows[] = {
        {240, 120, L"=  120", 6, 18, 2, false, nullptr},   // quarter
        {360, 120, L"=  80", 6, 18, 2, true, nullptr},     // dotted quarter (6/8)
        {480, 60, L"=  30", 7, 18, 2, false, nullptr},     // half
        {960, 60, L"=  15", 10, 5, 11, false, nullptr},    // whole, lower down
        {160, 120, L"=  180", 6, 18, 2, false, L"3"},      // a triplet quarter
        {150, 120, L"=  192", 6, 18, 2, false, L"?"},      // no note of its own
    };
    for (const Row& row : rows) {
        SetMeasure(0, row.tempo, row.beat);
        SendMessageW(window, kMsgShowCaretTempo, 1, 0);
        const DrawnRecords records = Painted();
        const DrawnRecords::Text* mark = records.FindText(L"=");
        ASSERT_NE(mark, nullptr) << row.beat;
        EXPECT_EQ(mark->text, row.mark) << row.beat;
        // The note in black at (20, y) and its shadow one pixel lower right.
        EXPECT_EQ(records.BlitsAt(20, row.noteY, row.noteWidth, row.noteHeight), 1) << row.beat;
        EXPECT_EQ(records.BlitsAt(21, row.noteY + 1, row.noteWidth, row.noteHeight), 1) << row.beat;
        EXPECT_EQ(records.BlitsAt(31, 16, 2, 2), row.dot ? 1 : 0) << row.beat;
        if (row.digit) {
            EXPECT_NE(records.FindText(row.digit), nullptr) << row.beat;
        }
    }
}

TEST_F(TempoWindow, AQuarterAtOneHundredTwentyShowsTheKnobAtItsBandTop)
{
    HWND window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Mark(), L"=  120");
    auto canvas = Capture(window);
    Save(*canvas, L"tempo-window-120.png");
    // The knob's index line: rows 8 and 9 of its picture, centred on y 128.
    EXPECT_EQ(canvas->Pixel(48, 127), RGB(200, 0, 0));
    EXPECT_EQ(canvas->Pixel(48, 128), RGB(120, 0, 0));
    EXPECT_NE(canvas->Pixel(48, 148), RGB(120, 0, 0));
    // The three buttons sit at the foot.
    EXPECT_EQ(canvas->height(), 271);
    EXPECT_EQ(canvas->width(), 96);
}

TEST_F(TempoWindow, PlusAndMinusKeysStepTheDisplayWithinTheScale)
{
    HWND window = Window();
    struct Row {
        int tempo, beat;
        WPARAM key;
        int expected;
    };
    const Row rows[] = {
        {320, 240, VK_ADD, 320},         // the top of the scale
        {40, 240, VK_SUBTRACT, 40},      // its bottom
        {120, 240, VK_OEM_PLUS, 121},    {120, 240, VK_OEM_MINUS, 119},
        {120, 360, VK_ADD, 122},         // 80 -> 81 beats of 360 ticks
        {400, 360, VK_ADD, 400},         // 268 beats would pass the highest tempo
    };
    for (const Row& row : rows) {
        SetMeasure(0, row.tempo, row.beat);
        SendMessageW(window, kMsgShowCaretTempo, 1, 0);
        CurrentDocument->header.modified = 0;
        SendMessageW(window, WM_KEYDOWN, row.key, 0);
        EXPECT_EQ(MeasureTempo(0), row.expected) << row.tempo << " key " << row.key;
        EXPECT_EQ(CurrentDocument->header.modified, row.expected != row.tempo ? 1 : 0) << row.tempo;
    }
}

TEST_F(TempoWindow, DraggingTheKnobRoundsToTheScalesSteps)
{
    HWND window = Window();
    struct Row {
        int display, expected;
    };
    const Row rows[] = {{65, 63}, {100, 100}, {51, 50}, {200, 200}, {320, 320}};
    for (const Row& row : rows) {
        SetMeasure(0, 120, 240);
        SendMessageW(window, kMsgShowCaretTempo, 1, 0);
        PostDrag(window, POINT{48, 128}, POINT{48, TempoToKnobY(row.display, 240)});
        Pump(0);
        EXPECT_EQ(MeasureTempo(0), row.expected) << "dragged to " << row.display;
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // A real drag of the pointer does the same.
    SetMeasure(0, 120, 240);
    SendMessageW(window, kMsgShowCaretTempo, 1, 0);
    RealDrag(window, POINT{48, 128}, POINT{48, TempoToKnobY(100, 240)});
    EXPECT_EQ(MeasureTempo(0), 100);
    EXPECT_EQ(Mark(), L"=  100");
}

TEST_F(TempoWindow, ClickingTheTrackJumpsThereAndTheNumberAsksForAValue)
{
    HWND window = Window();
    PostClick(window, 48, TempoToKnobY(240, 240));
    EXPECT_EQ(MeasureTempo(0), 240);
    // The number asks for a new tempo; cancelled, the prompt keeps the value
    // and nothing changes.
    CurrentDocument->header.modified = 0;
    std::atomic<bool> asked{false};
    std::thread cancel([&asked] {
        for (int i = 0; i < 250 && !asked; ++i) {
            if (HWND prompt = FindWindowW(L"#32770", L"New Tempo")) {
                asked = true;
                PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
            }
            Sleep(20);
        }
    });
    PostClick(window, 60, 10);
    cancel.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(MeasureTempo(0), 240);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

// A clock that moves 5 ms each time it is read and lets the button go at a
// chosen time.
DWORD FakeNow = 0;
DWORD FakeRelease = 0;
HWND FakeWindow = nullptr;
DWORD FakeClock()
{
    FakeNow += 5;
    if (FakeNow == FakeRelease)
        PostMessageW(FakeWindow, WM_LBUTTONUP, 0, MAKELPARAM(kPlus.x, kPlus.y));
    return FakeNow;
}

TEST_F(TempoWindow, HoldingPlusStepsAtOnceThenFasterDownToEveryFiftyMilliseconds)
{
    HWND window = Window();
    FakeWindow = window;
    SetTempoClockProc(FakeClock);
    // Steps come at 0, 450, 850, 1200, 1500, 1750, 1950, 2100, 2200, 2250, 2300 ...
    struct Row {
        DWORD held;
        int steps;
    };
    const Row rows[] = {{5, 1}, {445, 1}, {455, 2}, {845, 2}, {855, 3}, {1945, 6}, {1955, 7},
                        {2195, 8}, {2205, 9}, {2255, 10}, {2405, 13}};
    for (const Row& row : rows) {
        SetMeasure(0, 120, 240);
        SendMessageW(window, kMsgShowCaretTempo, 1, 0);
        FakeNow = 1000000;
        // The press reads the clock once before the loop.
        FakeRelease = FakeNow + 5 + row.held;
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kPlus.x, kPlus.y));
        Pump(0);
        EXPECT_EQ(MeasureTempo(0), 120 + row.steps) << "held " << row.held << " ms";
    }
    // A pointer moved off the button stops the steps until it comes back.
    SetMeasure(0, 120, 240);
    SendMessageW(window, kMsgShowCaretTempo, 1, 0);
    FakeNow = 1000000;
    FakeRelease = FakeNow + 5 + 2000;
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kPlus.x, kPlus.y));
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kPlus.x, 100));
    Pump(0);
    EXPECT_EQ(MeasureTempo(0), 121) << "only the step at the press";

    // The minus button steps down the same way.
    SetMeasure(0, 120, 240);
    SendMessageW(window, kMsgShowCaretTempo, 1, 0);
    FakeNow = 1000000;
    FakeRelease = FakeNow + 5 + 455;
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kMinus.x, kMinus.y));
    Pump(0);
    EXPECT_EQ(MeasureTempo(0), 118);
}

TEST_F(TempoWindow, HoldingPlusInRealTimeKeepsTheScheduleWithinTolerance)
{
    HWND window = Window();
    // Released after 1000 ms: the steps at 0, 450 and 850 ms have come, the
    // one at 1200 ms not.
    std::thread release([window] {
        Sleep(1000);
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(kPlus.x, kPlus.y));
    });
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kPlus.x, kPlus.y));
    Pump(0);
    release.join();
    EXPECT_EQ(MeasureTempo(0), 123);
}

TEST_F(TempoWindow, StoppedChangesScaleTheWholeScoreAndResetBringsTheFirstMeasureBack)
{
    SetMeasure(0, 100, 240);
    SetMeasure(1, 150, 240);
    InsertTempoChange(1, 480, 90);
    CurrentDocument->header.modified = 0;
    HWND window = Window();
    EXPECT_EQ(Mark(), L"=  100");
    // From 100 to 120 on the track.
    PostClick(window, 48, 128);
    EXPECT_EQ(MeasureTempo(0), 120);
    EXPECT_EQ(MeasureTempo(1), 180);
    EXPECT_EQ(TempoChangeIn(1), 108);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    EXPECT_EQ(Mark(), L"=  120");
    // A second change, then Reset: the first measure has its tempo of when
    // the window was refreshed, the rest follows.
    SendMessageW(window, WM_KEYDOWN, VK_ADD, 0);
    ASSERT_EQ(MeasureTempo(0), 121);
    PostClick(window, kReset.x, kReset.y);
    EXPECT_EQ(MeasureTempo(0), 100);
    EXPECT_EQ(MeasureTempo(1), 150);
    EXPECT_EQ(Mark(), L"=  100");
    // Reset released off the button does nothing.
    SendMessageW(window, WM_KEYDOWN, VK_ADD, 0);
    PostDrag(window, kReset, POINT{48, 100});
    EXPECT_EQ(MeasureTempo(0), 101);
}

TEST_F(TempoWindow, TheCaretsTempoCountsTheChangesLeftOfIt)
{
    SetMeasure(1, 150, 240);
    InsertTempoChange(1, 480, 90);
    uint8_t* change = FindLive(DocumentMeasure(1), [](uint8_t* e) { return EventKind(e) == KindTempo; });
    ASSERT_NE(change, nullptr);
    // The change stands 50 points into the measure.
    const int x = 50;
    SetEvI16(change, 12, static_cast<int16_t>(x));
    HWND window = Window();
    struct Row {
        int measure, position;
        const wchar_t* mark;
    };
    const Row rows[] = {{1, 0, L"=  150"}, {1, x, L"=  90"}, {1, x + 20, L"=  90"}, {0, 0, L"=  120"}};
    for (const Row& row : rows) {
        CurrentView->caretMeasure = static_cast<uint16_t>(row.measure);
        CurrentView->caretPosition = static_cast<uint16_t>(row.position);
        SendMessageW(window, kMsgShowCaretTempo, 0, 0);
        EXPECT_EQ(Mark(), row.mark) << row.measure << " at " << row.position;
    }
}

class PlayingTempoWindow : public TempoWindow {
protected:
    void SetUp() override
    {
        TempoWindow::SetUp();
        ASSERT_EQ(BindMidiLibrary(), 0);
    }
    void TearDown() override
    {
        if (MidiFunctions.PLStopTimer) {
            MidiFunctions.PLClearTempoPlaybackScale();
            MidiFunctions.PLStopTimer();
            MidiFunctions.PLClearQueue();
        }
        TempoWindow::TearDown();
        if (MidiLibrary)
            FreeLibrary(MidiLibrary);
        MidiLibrary = nullptr;
        MidiFunctions = MidiFunctionTable{};
    }
    static float Scale()
    {
        float scale = -1;
        MidiFunctions.PLGetTempoPlaybackScale(&scale);
        return scale;
    }
};

TEST_F(PlayingTempoWindow, WhilePlayingThePlaybackScaleChangesAndResetRemovesIt)
{
    // One measure at 120 queued, following an external clock: the library
    // plays without a timer of its own.
    PlaybackBuffer* buffer = MidiFunctions.PLNewPlaybackBuffer(nullptr);
    ASSERT_NE(buffer, nullptr);
    buffer->Measure = 0;
    buffer->ClocksPerBeat = 240;
    buffer->BeatsPerMeasure = 4;
    buffer->Tempo = 120;
    buffer->EventCount = 0;
    MidiFunctions.PLQueueUpPlaybackBuffer(buffer);
    MidiFunctions.PLStartTimer(0, 0, 1, 1, 0, 0);
    ASSERT_NE(CurrentPlaybackMode(), 0);
    HWND window = Open(kTempoWindow);
    ASSERT_NE(window, nullptr);
    const int playing = MidiFunctions.PLPlaybackTempo();
    ASSERT_GT(playing, 40) << "the library's tempo in force";
    EXPECT_EQ(Scale(), 0.0f);
    SendMessageW(window, WM_KEYDOWN, VK_ADD, 0);
    EXPECT_NE(Scale(), 0.0f);
    EXPECT_GT(MidiFunctions.PLPlaybackTempo(), playing);
    EXPECT_EQ(MeasureTempo(0), 120) << "the score waits for the stop";
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    // A beat notification shows the library's tempo.
    SendMessageW(window, kTempoBeatMessage, 0, 0);
    wchar_t expected[16];
    wsprintfW(expected, L"=  %d", MidiFunctions.PLPlaybackTempo());
    EXPECT_EQ(Mark(), expected);
    PostClick(window, kReset.x, kReset.y);
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_EQ(MidiFunctions.PLPlaybackTempo(), playing);
    EXPECT_EQ(MeasureTempo(0), 120);
}

} // namespace
