// The system's form of Pulse32's platform: winmm's time, multimedia timer
// and MIDI ports, PostMessage, the debugger output and the speaker.
#include "PulseState.h"

#include <mmsystem.h>

#include <atomic>

namespace {

class WinmmPlatform : public PulsePlatform {
public:
    uint32_t Milliseconds() override { return timeGetTime(); }

    uint32_t MinimumTimerPeriod() override {
        TIMECAPS caps;
        if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
            return 0;
        return caps.wPeriodMin;
    }

    void BeginTimerPeriod(uint32_t period) override { timeBeginPeriod(period); }
    void EndTimerPeriod(uint32_t period) override { timeEndPeriod(period); }

    uint32_t StartTimer(uint32_t period, PulseTimerProc proc) override {
        timerProc_ = proc;
        return timeSetEvent(period, period, TimerThunk, 0,
                            TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    }

    uint32_t KillTimer(uint32_t timer) override { return timeKillEvent(timer); }

    uint32_t OpenOutput(int device, PulseDevice* handle) override {
        HMIDIOUT out = nullptr;
        MMRESULT result = midiOutOpen(&out, DeviceId(device), 0, 0, CALLBACK_NULL);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(out) : 0;
        return result;
    }

    void CloseOutput(PulseDevice handle) override {
        midiOutClose(reinterpret_cast<HMIDIOUT>(handle));
    }

    void SendShort(PulseDevice handle, uint32_t message) override {
        midiOutShortMsg(reinterpret_cast<HMIDIOUT>(handle), message);
    }

    uint32_t OpenInput(int device, PulseInputProc proc, uintptr_t which,
                       PulseDevice* handle) override {
        inputProc_ = proc;
        HMIDIIN in = nullptr;
        MMRESULT result = midiInOpen(&in, DeviceId(device), reinterpret_cast<DWORD_PTR>(InputThunk),
                                     which, CALLBACK_FUNCTION);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(in) : 0;
        return result;
    }

    void StartInput(PulseDevice handle) override { midiInStart(reinterpret_cast<HMIDIIN>(handle)); }
    void ResetInput(PulseDevice handle) override { midiInReset(reinterpret_cast<HMIDIIN>(handle)); }
    void CloseInput(PulseDevice handle) override { midiInClose(reinterpret_cast<HMIDIIN>(handle)); }

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        PostMessageA(window, message, wParam, lParam);
    }

    void Debug(const char* text) override { OutputDebugStringA(text); }

    // Beep blocks for the length of the tone, so a worker thread plays it.
    void SpeakerOn(uint32_t hertz, uint32_t milliseconds) override {
        static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(&once, StartSpeakerThread, nullptr, nullptr);
        if (!speakerEvent_)
            return;
        speakerRequest_.store((static_cast<uint64_t>(hertz) << 32) | milliseconds);
        SetEvent(speakerEvent_);
    }

    void SpeakerOff() override {}   // the tone ends by itself after its length

    void Pause() override { Sleep(0); }

private:
    static UINT DeviceId(int device) {
        return device == kDeviceMidiMapper ? MIDI_MAPPER : static_cast<UINT>(device);
    }

    static void CALLBACK TimerThunk(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        timerProc_();
    }

    static void CALLBACK InputThunk(HMIDIIN, UINT message, DWORD_PTR which, DWORD_PTR data,
                                    DWORD_PTR stamp) {
        if (message == MIM_DATA && inputProc_)
            inputProc_(which, static_cast<uint32_t>(data), static_cast<uint32_t>(stamp));
    }

    static BOOL CALLBACK StartSpeakerThread(PINIT_ONCE, PVOID, PVOID*) {
        speakerEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!speakerEvent_)
            return TRUE;
        HANDLE thread = CreateThread(nullptr, 0, SpeakerThread, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        return TRUE;
    }

    static DWORD WINAPI SpeakerThread(LPVOID) {
        for (;;) {
            WaitForSingleObject(speakerEvent_, INFINITE);
            uint64_t request = speakerRequest_.exchange(0);
            if (request)
                Beep(static_cast<DWORD>(request >> 32), static_cast<DWORD>(request & 0xFFFFFFFFu));
        }
    }

    static PulseTimerProc timerProc_;
    static PulseInputProc inputProc_;
    static HANDLE speakerEvent_;
    static std::atomic<uint64_t> speakerRequest_;
};

PulseTimerProc WinmmPlatform::timerProc_ = nullptr;
PulseInputProc WinmmPlatform::inputProc_ = nullptr;
HANDLE WinmmPlatform::speakerEvent_ = nullptr;
std::atomic<uint64_t> WinmmPlatform::speakerRequest_{0};

WinmmPlatform winmmPlatform;

}  // namespace

namespace pulse {

PulsePlatform* platform = &winmmPlatform;

PulsePlatform& SystemPlatform() { return winmmPlatform; }

}  // namespace pulse
