// A deterministic stand-in for the system under Pulse32: the test owns the
// millisecond time and fires the periodic timer itself; MIDI sent, messages
// posted and debugger output are recorded.
#ifndef STAVIO_TESTS_FAKE_PULSE_PLATFORM_H
#define STAVIO_TESTS_FAKE_PULSE_PLATFORM_H

#include "PulsePlatform.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct SentMessage {
    uint32_t Time;      // fake milliseconds
    int Device;         // device number the output was opened with
    uint32_t Message;
};

struct PostedMessage {
    uint32_t Time;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

class FakePulsePlatform : public PulsePlatform {
public:
    uint32_t now = 1000;
    uint32_t nowMicroseconds = 0;        // added to now for Microseconds()
    uint32_t minimumPeriod = 1;
    bool timerFails = false;
    std::vector<int> failingDevices;     // OpenOutput/OpenInput of these fail with error 2

    std::vector<SentMessage> sent;
    std::vector<PostedMessage> posted;
    std::vector<std::string> debug;
    std::vector<uint32_t> speakerTones;  // hertz of each SpeakerOn
    int speakerOffs = 0;
    int openOutputs = 0;
    int closedOutputs = 0;
    int beginPeriods = 0;
    int endPeriods = 0;
    uint32_t resolution = 0;             // the timer resolution begun, 0 none
    int openInputs = 0;
    int closedInputs = 0;
    std::function<void(const SentMessage&)> onSend;   // called after each send is recorded

    // A short message arriving on an input device now, when it is open and started.
    void Receive(int device, uint32_t message);

    // Advances the time by milliseconds and fires the timer when it runs.
    void Tick(uint32_t milliseconds);
    // Fires the timer every period until the given milliseconds have passed.
    void Run(uint32_t milliseconds, uint32_t period = 3);
    bool TimerRunning() const { return timer_ != nullptr; }
    // The Microseconds() time the last timer call asked to be called again.
    uint32_t wantedNext = 0;

    // What went out, filtered.
    std::vector<SentMessage> SentWithStatus(uint8_t status) const;
    std::vector<SentMessage> NoteOns() const;
    std::vector<SentMessage> NoteOffs() const;
    int PostedCount(UINT message) const;
    bool DebugContains(const std::string& text) const;
    void Clear();

    uint32_t Milliseconds() override { return now; }
    uint32_t Microseconds() override { return now * 1000u + nowMicroseconds; }
    uint32_t MinimumTimerPeriod() override { return minimumPeriod; }
    void BeginTimerPeriod(uint32_t period) override {
        ++beginPeriods;
        resolution = period;
    }
    void EndTimerPeriod(uint32_t period) override {
        ++endPeriods;
        if (period == resolution)
            resolution = 0;
    }
    uint32_t StartTimer(uint32_t period, PulseTimerProc proc) override;
    uint32_t KillTimer(uint32_t timer) override;
    uint32_t OpenOutput(int device, PulseDevice* handle) override;
    void CloseOutput(PulseDevice handle) override;
    void SendShort(PulseDevice handle, uint32_t message) override;
    uint32_t OpenInput(int device, PulseInputProc proc, uintptr_t which, PulseDevice* handle) override;
    void StartInput(PulseDevice handle) override;
    void ResetInput(PulseDevice handle) override;
    void CloseInput(PulseDevice handle) override;
    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Debug(const char* text) override { debug.emplace_back(text); }
    void SpeakerOn(uint32_t hertz, uint32_t) override { speakerTones.push_back(hertz); }
    void SpeakerOff() override { ++speakerOffs; }
    void Pause() override {}

    uint32_t timerPeriod = 0;

private:
    struct OpenInputDevice {
        PulseInputProc Proc;
        uintptr_t Which;
        bool Started;
        uint32_t StartTime;
    };
    std::map<PulseDevice, OpenInputDevice> inputs_;
    PulseTimerProc timer_ = nullptr;
    uint32_t timerId_ = 0;
};

// Handles of devices opened on the fake: the device number plus these.
const PulseDevice kFakeOutputBase = 0x100;
const PulseDevice kFakeInputBase = 0x200;

#endif
