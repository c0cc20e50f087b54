// Pulse32.dll on the real timer, playing into the virtual MIDI
// device (the stand-in winmm.dll beside this program).  The program's side is
// played the way Stavio plays: a message window answers the data requests by
// queueing the next measure and stops the clock when the queue runs out.
#include "Pulse32.h"
#include "VirtualMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Plays, records and follows external clock through the library in real time, and judges the
// result by what a virtual MIDI device recorded or injected. VirtualDevice reaches that device's
// control functions, while a window on the test's own thread receives the library's notifications,
// so the handlers run only while the test pumps messages. Each test sets up ports and window,
// queues at least one buffer or injects input, waits with a time limit, and then checks messages
// and times. The library's state is shared by the whole process, so each test closes its ports and
// withdraws its window before it ends.
template <typename Function>
Function* Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring BesideThisProgram(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the folder with its separator. With no separator, npos + 1 wraps to 0 and the bare
    // file name remains.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + file;
}

// Access to the virtual device's control functions, which are bound by name. Ready must hold
// before another member is used, because a name that does not bind leaves its pointer null.
class VirtualDevice {
public:
    VirtualDevice() {
        // The full path selects the winmm.dll in the program's folder instead of the system's. If
        // that file is already loaded, Windows returns the same module, so the records seen here
        // are those of the library's own calls.
        HMODULE module = LoadLibraryW(BesideThisProgram(L"winmm.dll").c_str());
        count = Bind<uint32_t __cdecl()>(module, "VirtualMidiSentCount");
        read = Bind<int32_t __cdecl(uint32_t, VirtualMidiRecord*)>(module, "VirtualMidiReadSent");
        clear = Bind<void __cdecl()>(module, "VirtualMidiClear");
        now = Bind<int64_t __cdecl()>(module, "VirtualMidiNow");
        inject = Bind<int32_t __cdecl(int32_t, uint32_t, int64_t)>(module, "VirtualMidiInject");
        loopBack = Bind<void __cdecl(int32_t, int32_t)>(module, "VirtualMidiLoopBack");
        playSequencer = Bind<int64_t __cdecl(int32_t, uint32_t, uint32_t, uint32_t, int64_t)>(
            module, "VirtualMidiPlaySequencer");
    }
    bool Ready() const { return count && read && clear && now && inject && loopBack && playSequencer; }
    std::vector<VirtualMidiRecord> Sent() const {
        // The count is taken once; messages sent during the copy are left for the next call.
        std::vector<VirtualMidiRecord> records(count());
        for (uint32_t i = 0; i < records.size(); ++i)
            read(i, &records[i]);
        return records;
    }

    uint32_t (*count)() = nullptr;
    int32_t (*read)(uint32_t, VirtualMidiRecord*) = nullptr;
    void (*clear)() = nullptr;
    int64_t (*now)() = nullptr;
    int32_t (*inject)(int32_t, uint32_t, int64_t) = nullptr;
    void (*loopBack)(int32_t, int32_t) = nullptr;
    int64_t (*playSequencer)(int32_t, uint32_t, uint32_t, uint32_t, int64_t) = nullptr;
};

// A message-only window whose notifications go to the test's handler.
class NotificationWindow {
public:
    explicit NotificationWindow(std::function<void(UINT, WPARAM)> handler) : handler_(std::move(handler)) {
        // The window class is registered once per process, when the first window is made. Later
        // windows reuse the atom, as registering the same name again would fail.
        static ATOM atom = [] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = Proc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"PulseLiveNotifications";
            return RegisterClassW(&windowClass);
        }();
        // Windows accepts a class atom in place of the name when it is passed as a pointer whose
        // high part is zero.
        window_ = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(atom)), L"", 0, 0, 0, 0, 0,
                                  HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
        // Messages that arrive while the window is being created come before this line. Proc then
        // finds no object and leaves them to DefWindowProcW.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotificationWindow() {
        // The library must forget the window before the handle dies, or it would go on posting to
        // it.
        PLSetMessageWindow(nullptr);
        DestroyWindow(window_);
    }
    HWND Handle() const { return window_; }

    // Serves notifications until done() holds or the milliseconds pass.
    bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
        DWORD deadline = GetTickCount() + milliseconds;
        MSG message;
        while (!done()) {
            // The signed difference stays right when the tick count wraps: with a deadline of 5
            // and a time of 0xFFFFFFFB, it gives 10 ms left.
            if (static_cast<int32_t>(deadline - GetTickCount()) <= 0)
                return false;
            // With no handles to wait for, WAIT_OBJECT_0 means that messages are there. The 20 ms
            // limit lets done() be checked again even if its condition changes without a message.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0)
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&message);
        }
        return true;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto self = reinterpret_cast<NotificationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Relies on the beat message having the lowest number of the notifications and the data
        // request the highest.
        if (self && message >= kPulseBeatMessage && message <= kPulseDataRequestMessage) {
            self->handler_(message, wParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<void(UINT, WPARAM)> handler_;
    HWND window_ = nullptr;
};

void PlayEveryTrack(int16_t tracks) {
    for (int16_t track = 0; track < tracks; ++track) {
        TrackSettings settings = {};
        // Even tracks go to output A, odd tracks to output B.
        settings.Output = static_cast<uint8_t>(track & 1);
        for (auto& row : settings.Play)
            row = 255;
        for (uint8_t voice = 0; voice < 8; ++voice)
            settings.Channel[voice] = voice;
        PLSetupTrack(track, &settings);
    }
}

void OpenPorts(int16_t record, int16_t sync) {
    PLAssignPort(kPortOutputA, 0);
    PLAssignPort(kPortOutputB, 1);
    PLAssignPort(kPortRecordInput, record);
    PLAssignPort(kPortSyncInput, sync);
    // A port assigned kDeviceNone has nothing to open and also returns 0, so one loop serves all
    // ports.
    for (int32_t port = 0; port < kPortCount; ++port)
        ASSERT_EQ(PLSetupMIDI(port), 0) << "port " << port;
}

void ClosePorts() {
    for (int32_t port = 0; port < kPortCount; ++port)
        PLShutDownMIDI(port);
}

// Closes the ports however the test ends, so that the next test can open them.
struct PortsClosedAtEnd {
    ~PortsClosedAtEnd() {
        // The clock and thru are stopped before the ports close, so neither is still sending into
        // a closing port. Declare this object after the notification window: it is then destroyed
        // first, while the window still exists.
        PLStopTimer();
        PLTurnOnThru(0);
        ClosePorts();
    }
};

// Lists messages for a failure text. The status byte stands last in the hexadecimal number:
// note-on 60 with velocity 100 reads 643c90.
std::string Describe(const std::vector<VirtualMidiRecord>& records) {
    std::string text;
    char line[64];
    for (const VirtualMidiRecord& r : records) {
        std::snprintf(line, sizeof line, " [out %d: %06x at %lu ms]", r.Device, r.Message,
                      static_cast<unsigned long>(r.Milliseconds));
        text += line;
    }
    return text;
}

const int kMeasures = 4;
const int kSlots = 16;             // sixteenth notes
const int16_t kTempo = 300;        // a 4/4 measure lasts 800 ms
const UINT kFillMessage = WM_APP + 1;

// What the window procedure has seen and done so far. It is touched only on the test's thread, so
// it needs no lock.
struct Player {
    int queued = 0;
    int beats = 0;
    bool stopped = false;
};

// PlayerWindow gets no context of its own, so it and QueueMeasure reach the test's state through
// this pointer. It must be set before either runs.
Player* player;

void QueueMeasure() {
    PlaybackBuffer* buffer = nullptr;
    ASSERT_NE(PLNewPlaybackBuffer(&buffer), nullptr);
    // The number of measures queued so far is also the number of the next one, so the measures run
    // from 0 to 3.
    buffer->Measure = static_cast<int16_t>(player->queued);
    buffer->StartClock = 0;
    buffer->StartBeat = 0;
    buffer->ClocksPerBeat = 240;
    buffer->BeatsPerMeasure = 4;
    buffer->Tempo = kTempo;
    buffer->EventCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        for (uint8_t track = 0; track < 2; ++track) {
            PlaybackEvent& event = buffer->Events[buffer->EventCount++];
            event = PlaybackEvent{};
            // The last slot starts at 15 * 60 = 900 and its note ends at 930, inside the measure's
            // 960 ticks. Each note also ends 30 ticks before the next one begins.
            event.Time = static_cast<int16_t>(slot * 60);
            event.Track = track;
            event.Voice = track;
            event.Kind = kEventNote;
            // Track 0 plays notes 40 to 55 and track 1 notes 70 to 85, so a missing or swapped
            // note shows in the order check.
            event.Data1 = static_cast<uint8_t>((track ? 70 : 40) + slot);
            event.Data2 = 100;
            event.Data3 = 0;
            event.Duration = 30;
        }
    }
    PLQueueUpPlaybackBuffer(buffer);
    ++player->queued;
}

LRESULT CALLBACK PlayerWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kPulseDataRequestMessage:
        // Once four measures are queued, requests go unanswered. The queue then runs out, which
        // brings the stop message.
        if (player->queued < kMeasures)
            QueueMeasure();
        return 0;
    case kPulseBeatMessage:
        ++player->beats;
        return 0;
    case kPulseStopMessage:
        PLStopTimer();
        player->stopped = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

TEST(PulseLive, AStreamOfBuffersArrivesCompleteAndInOrder) {
    VirtualDevice device;
    ASSERT_TRUE(device.Ready()) << "the virtual MIDI device is not beside the program";
    ASSERT_EQ(midiOutGetNumDevs(), static_cast<UINT>(kVirtualMidiOutputs));

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlayerWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PulseLivePlayer";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);

    Player state;
    player = &state;
    PLAssignPort(kPortOutputA, 0);
    PLAssignPort(kPortOutputB, 1);
    ASSERT_EQ(PLSetupMIDI(kPortOutputA), 0);
    ASSERT_EQ(PLSetupMIDI(kPortOutputB), 0);
    for (int16_t track = 0; track < 2; ++track) {
        TrackSettings settings = {};
        settings.Output = static_cast<uint8_t>(track);
        for (auto& row : settings.Play)
            row = 255;
        for (uint8_t voice = 0; voice < 8; ++voice)
            settings.Channel[voice] = voice;
        PLSetupTrack(track, &settings);
    }
    // Sends MIDI clock on output A. Both the clock count and the measuring of stalls below need
    // it.
    PLSetSendSync(0, 1);
    PLSetMessageWindow(window);
    PLSetNewDataMessageInterval(500);
    // Drops whatever the setup sent, so that the start byte is the first message on record.
    device.clear();

    // The first measure has to be there when the clock starts; the other three are queued in
    // answer to data requests.
    QueueMeasure();
    PLStartTimer(0xFA, 0, kPlaying, 0, 0, 0);
    DWORD deadline = GetTickCount() + 20000;
    MSG message;
    while (!state.stopped && static_cast<int32_t>(deadline - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
    }
    // Covers the time-out too, where no stop message was handled. With the clock stopped, the
    // record is complete before it is read.
    PLStopTimer();
    PLTurnNotesOff();
    ASSERT_TRUE(state.stopped) << "the queue never ran out";
    EXPECT_EQ(state.queued, kMeasures);
    // Four measures of four beats give 16 beat notifications.
    EXPECT_EQ(state.beats, kMeasures * 4);

    std::vector<VirtualMidiRecord> sent = device.Sent();
    std::vector<VirtualMidiRecord> onsets[2];
    int offs[2] = {0, 0};
    int clocks = 0;
    // A stall longer than a callback's 32 ms is not made up: the music goes
    // on that much later. The MIDI clock, every 10 ticks, shows such stalls.
    const double kLongestCatchUp = 32.0;   // milliseconds
    double dropped = 0;
    // -1 means that no clock has been seen yet, so the first one only sets the starting point.
    int64_t lastClock = -1;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().Message, 0xFAu);   // the start byte on output A
    for (const VirtualMidiRecord& r : sent) {
        uint32_t status = r.Message & 0xFF;
        if (status == 0xF8) {
            EXPECT_EQ(r.Device, 0);
            ++clocks;
            // Adds only the part of a gap beyond 32 ms: 50 ms between two clocks counts as 18 ms
            // dropped.
            if (lastClock >= 0)
                dropped += std::max(0.0, (r.Microseconds - lastClock) / 1000.0 - kLongestCatchUp);
            lastClock = r.Microseconds;
        } else if ((status & 0xF0) == 0x90) {
            onsets[r.Device].push_back(r);
        } else if ((status & 0xF0) == 0x80) {
            ++offs[r.Device];
        }
    }
    // A clock every 10 ticks makes 960 / 10 = 96 in a measure, the standard 24 to a quarter note.
    EXPECT_EQ(clocks, kMeasures * 96);
    // Timed from the first onset, whose callback counts one timer period: no
    // onset comes before its time, and the last one comes on time but for
    // the stalls the clock could not make up (a busy machine's) and the lag
    // of a stall it could (up to 32 ms). A wrong time base or a clock that
    // rushes fails; how close each note comes is the benchmark's measure.
    const double tick = 250000.0 / kTempo / 1000.0;   // milliseconds
    const double sixteenth = 60 * tick;
    for (int output = 0; output < 2; ++output) {
        ASSERT_EQ(onsets[output].size(), static_cast<size_t>(kMeasures * kSlots)) << output;
        EXPECT_EQ(offs[output], kMeasures * kSlots) << output;
        // Declared outside the loop because the check after it needs the values of the last onset.
        double actual = 0, scheduled = 0;
        for (size_t i = 0; i < onsets[output].size(); ++i) {
            const VirtualMidiRecord& r = onsets[output][i];
            EXPECT_EQ((r.Message >> 8) & 0xFF, (output ? 70u : 40u) + i % kSlots) << "onset " << i;
            // Each track uses the voice of its own number, voice v plays on channel v, and track t
            // goes to output t, so channel and output agree.
            EXPECT_EQ(r.Message & 0x0F, static_cast<uint32_t>(output));
            scheduled = static_cast<double>(i) * sixteenth;
            actual = (r.Microseconds - onsets[output][0].Microseconds) / 1000.0;
            // Checked for each onset, as no stall can make a note early; 4 ms are allowed for
            // jitter, including that of the first onset.
            EXPECT_GE(actual, scheduled - 4.0) << "onset " << i << " early, output " << output;
        }
        EXPECT_LE(actual, scheduled + dropped + kLongestCatchUp + 8.0)
            << "the last onset in ms, output " << output << ", with " << dropped << " ms not made up";
    }
    PLShutDownMIDI(kPortOutputA);
    PLShutDownMIDI(kPortOutputB);
    // The window is withdrawn before it is destroyed, for the same reason as in
    // NotificationWindow.
    PLSetMessageWindow(nullptr);
    DestroyWindow(window);
}

}  // namespace

namespace {

TEST(PulseLive, WithoutAWindowTheClockStopsItselfAtTheEnd) {
    // With no window there is nobody to answer a stop notification, so the library has to end
    // playback by itself.
    PLSetMessageWindow(nullptr);
    PortsClosedAtEnd closer;
    OpenPorts(kDeviceNone, kDeviceNone);
    PlaybackBuffer* buffer = nullptr;
    PLNewPlaybackBuffer(&buffer);
    *buffer = PlaybackBuffer{};
    buffer->ClocksPerBeat = 240;
    buffer->BeatsPerMeasure = 1;
    buffer->Tempo = 400;   // 150 ms
    PLQueueUpPlaybackBuffer(buffer);
    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    // Has to follow the start at once, since the only buffer is over after 150 ms.
    EXPECT_EQ(PLAlreadyPlaying(), 1);
    // The clock thread stops the timer first and then the clock: the mode
    // ends last.
    DWORD deadline = GetTickCount() + 5000;
    while (PLPlaybackMode() != 0 && static_cast<int32_t>(deadline - GetTickCount()) > 0)
        Sleep(10);
    EXPECT_EQ(PLPlaybackMode(), 0);
    EXPECT_EQ(PLAlreadyPlaying(), 0);
}

TEST(PulseLive, RecordedNotesComeBackWithTheirTimes) {
    VirtualDevice device;
    ASSERT_TRUE(device.Ready());
    int inputNotifications = 0;
    NotificationWindow window([&](UINT message, WPARAM) {
        if (message == kPulseInputMessage)
            ++inputNotifications;
    });
    PLSetMessageWindow(window.Handle());
    PLGetRecordBuffer(65000);
    PortsClosedAtEnd closer;
    // Stamps count from the opening of the record input, so the device's time is taken just before
    // it. The difference between the two moments goes into the measured error.
    int64_t opened = device.now();
    OpenPorts(0, kDeviceNone);
    const int kNotes = 8;
    for (int i = 0; i < kNotes; ++i)
        device.inject(0, 0x500090u | static_cast<uint32_t>(60 + i) << 8, opened + 100000 + i * 150000);
    int32_t position = 0;
    std::vector<std::pair<uint32_t, uint32_t>> received;
    window.PumpUntil([&] {
        uint32_t time, message;
        // Reading inside the condition also re-arms the input notification, which is not posted
        // again until the program reads.
        while (PLGetMIDIEvent(&position, &time, &message))
            received.emplace_back(time, message);
        return received.size() >= static_cast<size_t>(kNotes);
    }, 10000);
    ASSERT_EQ(received.size(), static_cast<size_t>(kNotes));
    // One notification can stand for several messages, so the number of notes cannot be expected
    // here.
    EXPECT_GE(inputNotifications, 1);
    double errorSum = 0;
    for (int i = 0; i < kNotes; ++i) {
        EXPECT_EQ(received[i].second, 0x500090u | static_cast<uint32_t>(60 + i) << 8);
        double error = static_cast<double>(received[i].first) - (100 + i * 150);
        // A single note may be late on a busy machine, so it gets a wide limit; the mean below has
        // the tight one.
        EXPECT_LT(std::fabs(error), 30.0) << "note " << i;
        errorSum += std::fabs(error);
    }
    EXPECT_LT(errorSum / kNotes, 6.0) << "mean stamp error in ms";

    // Loop-back: what output A sends comes back on the record input, and thru
    // passes it on to output B on channel 3.
    device.clear();
    device.loopBack(0, 0);
    // The second mask keeps the message type and the first sets the channel: 0x90 & 0xF0 | 0x03
    // gives 0x93.
    ThruSettings thru = {1, 0x03, 0xF0};
    PLSetupThru(&thru);
    PLTurnOnThru(1);
    PLSendMIDIMessage(0, 0x90, 72, 99);
    // (The last injected note may still be on its way through thru: only note 72 counts.)
    auto noteSent = [&] {
        std::vector<VirtualMidiRecord> sent;
        for (const VirtualMidiRecord& r : device.Sent())
            if (((r.Message >> 8) & 0xFF) == 72)
                sent.push_back(r);
        return sent;
    };
    // Two records are expected, the note sent on output A and its thru copy on output B. Output B
    // is not looped back, so the copy does not come round again.
    window.PumpUntil([&] { return noteSent().size() >= 2; }, 5000);
    device.loopBack(0, -1);
    PLTurnOnThru(0);
    std::vector<VirtualMidiRecord> sent = noteSent();
    ASSERT_EQ(sent.size(), 2u) << Describe(device.Sent());
    EXPECT_EQ(sent[1].Device, 1);
    EXPECT_EQ(sent[1].Message, 0x93u | (72u << 8) | (99u << 16));
    uint32_t time, message;
    // The ring holds the message as it came in, still on channel 0, because the thru masks change
    // only what is sent on. The position carries on behind the eight notes read before.
    ASSERT_EQ(PLGetMIDIEvent(&position, &time, &message), 1);
    EXPECT_EQ(message, 0x90u | (72u << 8) | (99u << 16));
    PLGetRecordBuffer(0);
}

TEST(PulseLive, FollowingAnExternalSequencerKeepsItsSongPosition) {
    VirtualDevice device;
    ASSERT_TRUE(device.Ready());
    const uint32_t kSixteenths = 17;   // measure 1, beat 0, tick 60 in 4/4
    const uint32_t kClocks = 199;
    int located = -1;
    int nextMeasure = 0;
    bool started = false, stopped = false;
    int stoppedAt = -1;
    // Queues the next measure in order. Only the first one starts partway in, at the place the
    // song position names.
    auto queueMeasure = [&](int16_t startBeat, int16_t startClock) {
        PlaybackBuffer* buffer = nullptr;
        PLNewPlaybackBuffer(&buffer);
        *buffer = PlaybackBuffer{};
        buffer->Measure = static_cast<int16_t>(nextMeasure++);
        buffer->StartBeat = startBeat;
        buffer->StartClock = startClock;
        buffer->ClocksPerBeat = 240;
        buffer->BeatsPerMeasure = 4;
        buffer->Tempo = 240;
        PLQueueUpPlaybackBuffer(buffer);
    };
    NotificationWindow window([&](UINT message, WPARAM wParam) {
        switch (message) {
        case kPulseSongPositionMessage:
            // The position arrives before the start message, so it is known by the time the start
            // is handled.
            located = static_cast<int>(wParam);
            break;
        case kPulseExternalStartMessage: {
            // 17 sixteenths are 1020 ticks: measure 1, beat 60 / 240 = 0 and clock 1020 % 240 =
            // 60.
            int ticks = located * 60;
            nextMeasure = ticks / 960;
            queueMeasure(static_cast<int16_t>(ticks % 960 / 240), static_cast<int16_t>(ticks % 240));
            // A whole measure follows at once, since the first buffer may hold only the rest of
            // its measure.
            queueMeasure(0, 0);
            PLStartTimer(0, 0, kPlaying, 1, 0, 0);
            started = true;
            break;
        }
        case kPulseDataRequestMessage:
            // Requests are answered without limit, so the queue is kept filled and the sequencer's
            // Stop is what should end playback.
            queueMeasure(0, 0);
            break;
        case kPulseStopMessage:
            // The position is read before the timer is stopped, so the result does not depend on
            // what stopping does to it.
            stoppedAt = PLPlaybackMeasure() * 960 + PLPlaybackBeat() * 240 + PLPlaybackClock();
            PLStopTimer();
            stopped = true;
            break;
        default:
            break;
        }
    });
    PLSetMessageWindow(window.Handle());
    PLSetNewDataMessageInterval(500);
    PlayEveryTrack(2);
    PortsClosedAtEnd closer;
    OpenPorts(kDeviceNone, 1);
    device.playSequencer(1, kSixteenths, 240, kClocks, 0);
    ASSERT_TRUE(window.PumpUntil([&] { return stopped; }, 15000)) << "no Stop arrived";
    EXPECT_EQ(located, static_cast<int>(kSixteenths));
    EXPECT_TRUE(started);
    // The start handler queues measures 1 and 2 and leaves nextMeasure at 3, so 4 takes at least
    // one answered request.
    EXPECT_GE(nextMeasure, 4);   // data requests came while following
    // 17 * 60 + 199 * 10 = 3010 ticks, which is 130 ticks into measure 3. A single lost or doubled
    // clock would shift this by 10.
    EXPECT_EQ(stoppedAt, static_cast<int>(kSixteenths * 60 + kClocks * 10));
    EXPECT_EQ(PLAlreadyPlaying(), 0);
}

}  // namespace
