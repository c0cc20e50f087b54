// Pulse32.dll on the real multimedia timer, playing into the virtual MIDI
// device (the stand-in winmm.dll beside this program).  The program's side is
// played the way Stavio plays: a message window answers the data requests by
// queueing the next measure and stops the clock when the queue runs out.
#include "Pulse32.h"
#include "VirtualMidi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

template <typename Function>
Function* Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring BesideThisProgram(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + file;
}

class VirtualDevice {
public:
    VirtualDevice() {
        HMODULE module = LoadLibraryW(BesideThisProgram(L"winmm.dll").c_str());
        count = Bind<uint32_t __cdecl()>(module, "VirtualMidiSentCount");
        read = Bind<int32_t __cdecl(uint32_t, VirtualMidiRecord*)>(module, "VirtualMidiReadSent");
        clear = Bind<void __cdecl()>(module, "VirtualMidiClear");
    }
    bool Ready() const { return count && read && clear; }
    std::vector<VirtualMidiRecord> Sent() const {
        std::vector<VirtualMidiRecord> records(count());
        for (uint32_t i = 0; i < records.size(); ++i)
            read(i, &records[i]);
        return records;
    }

    uint32_t (*count)() = nullptr;
    int32_t (*read)(uint32_t, VirtualMidiRecord*) = nullptr;
    void (*clear)() = nullptr;
};

const int kMeasures = 4;
const int kSlots = 16;             // sixteenth notes
const int16_t kTempo = 300;        // a 4/4 measure lasts 800 ms
const UINT kFillMessage = WM_APP + 1;

struct Player {
    int queued = 0;
    int beats = 0;
    bool stopped = false;
};

Player* player;

void QueueMeasure() {
    PlaybackBuffer* buffer = nullptr;
    ASSERT_NE(PLNewPlaybackBuffer(&buffer), nullptr);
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
            event.Time = static_cast<int16_t>(slot * 60);
            event.Track = track;
            event.Voice = track;
            event.Kind = kEventNote;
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
    PLSetSendSync(0, 1);
    PLSetMessageWindow(window);
    PLSetNewDataMessageInterval(500);
    device.clear();

    QueueMeasure();
    PLStartTimer(0xFA, 0, kPlaying, 0, 0, 0);
    DWORD deadline = GetTickCount() + 20000;
    MSG message;
    while (!state.stopped && static_cast<int32_t>(deadline - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
    }
    PLStopTimer();
    PLTurnNotesOff();
    ASSERT_TRUE(state.stopped) << "the queue never ran out";
    EXPECT_EQ(state.queued, kMeasures);
    EXPECT_EQ(state.beats, kMeasures * 4);

    std::vector<VirtualMidiRecord> sent = device.Sent();
    std::vector<VirtualMidiRecord> onsets[2];
    int offs[2] = {0, 0};
    int clocks = 0;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().Message, 0xFAu);   // the start byte on output A
    for (const VirtualMidiRecord& r : sent) {
        uint32_t status = r.Message & 0xFF;
        if (status == 0xF8) {
            EXPECT_EQ(r.Device, 0);
            ++clocks;
        } else if ((status & 0xF0) == 0x90) {
            onsets[r.Device].push_back(r);
        } else if ((status & 0xF0) == 0x80) {
            ++offs[r.Device];
        }
    }
    EXPECT_EQ(clocks, kMeasures * 96);
    const double tick = 250000.0 / kTempo / 1000.0;   // milliseconds
    for (int output = 0; output < 2; ++output) {
        ASSERT_EQ(onsets[output].size(), static_cast<size_t>(kMeasures * kSlots)) << output;
        EXPECT_EQ(offs[output], kMeasures * kSlots) << output;
        double errorSum = 0;
        for (size_t i = 0; i < onsets[output].size(); ++i) {
            const VirtualMidiRecord& r = onsets[output][i];
            EXPECT_EQ((r.Message >> 8) & 0xFF, (output ? 70u : 40u) + i % kSlots) << "onset " << i;
            EXPECT_EQ(r.Message & 0x0F, static_cast<uint32_t>(output));
            double scheduled = static_cast<double>(i) * 60 * tick;
            double actual = (r.Microseconds - onsets[output][0].Microseconds) / 1000.0;
            errorSum += std::fabs(actual - scheduled);
        }
        EXPECT_LT(errorSum / onsets[output].size(), 8.0) << "mean timing error in ms, output " << output;
    }
    PLShutDownMIDI(kPortOutputA);
    PLShutDownMIDI(kPortOutputB);
    PLSetMessageWindow(nullptr);
    DestroyWindow(window);
}

}  // namespace
