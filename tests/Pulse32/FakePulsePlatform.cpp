/*
 * Keeps the time, the timer and the MIDI devices in memory, so that a test decides when anything
 * happens. Tick moves the time and calls the timer procedure on the caller's stack; what that
 * procedure sends or posts is recorded with the fake time and read back through the filters.
 * Devices are known by handles computed from their numbers. An input has to be opened and then
 * started before Receive passes a message to its procedure.
 */
#include "FakePulsePlatform.h"

#include <algorithm>

// The time moves before the call, so the procedure already sees the new time.
void FakePulsePlatform::Tick(uint32_t milliseconds) {
    now += milliseconds;
    if (timer_)
        wantedNext = timer_();
}

// Plays whole periods: Run(10, 3) ticks three times and leaves the time 9 ms later, not 10. A
// period of 0 would never end.
void FakePulsePlatform::Run(uint32_t milliseconds, uint32_t period) {
    for (uint32_t passed = 0; passed + period <= milliseconds; passed += period)
        Tick(period);
}

std::vector<SentMessage> FakePulsePlatform::SentWithStatus(uint8_t status) const {
    std::vector<SentMessage> result;
    for (const SentMessage& m : sent)
        if ((m.Message & 0xFF) == status)
            result.push_back(m);
    return result;
}

// Ignores the channel; a 0x90 message with velocity 0 is a release and belongs to NoteOffs.
std::vector<SentMessage> FakePulsePlatform::NoteOns() const {
    std::vector<SentMessage> result;
    for (const SentMessage& m : sent)
        if ((m.Message & 0xF0) == 0x90 && (m.Message >> 16) != 0)
            result.push_back(m);
    return result;
}

std::vector<SentMessage> FakePulsePlatform::NoteOffs() const {
    std::vector<SentMessage> result;
    for (const SentMessage& m : sent)
        if ((m.Message & 0xF0) == 0x80 || ((m.Message & 0xF0) == 0x90 && (m.Message >> 16) == 0))
            result.push_back(m);
    return result;
}

int FakePulsePlatform::PostedCount(UINT message) const {
    return static_cast<int>(std::count_if(posted.begin(), posted.end(),
                                          [&](const PostedMessage& p) { return p.Message == message; }));
}

bool FakePulsePlatform::DebugContains(const std::string& text) const {
    return std::any_of(debug.begin(), debug.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Forgets the recordings but keeps the time, the timer, the open devices and the open and close
// counts.
void FakePulsePlatform::Clear() {
    sent.clear();
    posted.clear();
    debug.clear();
    speakerTones.clear();
    speakerOffs = 0;
}

uint32_t FakePulsePlatform::StartTimer(uint32_t period, PulseTimerProc proc) {
    if (timerFails)
        return 0;
    timer_ = proc;
    timerPeriod = period;
    // A new id for each start, so KillTimer refuses the id of an earlier timer.
    return ++timerId_;
}

uint32_t FakePulsePlatform::KillTimer(uint32_t timer) {
    if (!timer_ || timer != timerId_)
        return 97;   // TIMERR_NOCANDO
    timer_ = nullptr;
    return 0;
}

uint32_t FakePulsePlatform::OpenOutput(int device, PulseDevice* handle) {
    if (std::find(failingDevices.begin(), failingDevices.end(), device) != failingDevices.end()) {
        *handle = 0;
        return 2;
    }
    ++openOutputs;
    *handle = kFakeOutputBase + static_cast<PulseDevice>(device + 2);
    return 0;
}

void FakePulsePlatform::CloseOutput(PulseDevice) { ++closedOutputs; }

void FakePulsePlatform::SendShort(PulseDevice handle, uint32_t message) {
    // Undoes the sum made in OpenOutput: handle 0x103 is device 1.
    sent.push_back({now, static_cast<int>(handle - kFakeOutputBase) - 2, message});
    if (onSend)
        onSend(sent.back());
}

uint32_t FakePulsePlatform::OpenInput(int device, PulseInputProc proc, uintptr_t which, PulseDevice* handle) {
    PulseDevice opened = kFakeInputBase + static_cast<PulseDevice>(device + 2);
    if (inputs_.count(opened) ||
        std::find(failingDevices.begin(), failingDevices.end(), device) != failingDevices.end()) {
        *handle = 0;
        return inputs_.count(opened) ? 4 : 2;   // MMSYSERR_ALLOCATED, MMSYSERR_BADDEVICEID
    }
    ++openInputs;
    inputs_[opened] = {proc, which, false, 0};
    *handle = opened;
    return 0;
}

void FakePulsePlatform::StartInput(PulseDevice handle) {
    auto input = inputs_.find(handle);
    // Starting a running input again must not move the zero point of its time stamps.
    if (input != inputs_.end() && !input->second.Started) {
        input->second.Started = true;
        input->second.StartTime = now;
    }
}

void FakePulsePlatform::ResetInput(PulseDevice handle) {
    auto input = inputs_.find(handle);
    if (input != inputs_.end())
        input->second.Started = false;
}

void FakePulsePlatform::CloseInput(PulseDevice handle) {
    if (inputs_.erase(handle))
        ++closedInputs;
}

// A message for a closed or stopped input is dropped; otherwise its time counts from StartInput.
void FakePulsePlatform::Receive(int device, uint32_t message) {
    auto input = inputs_.find(kFakeInputBase + static_cast<PulseDevice>(device + 2));
    if (input != inputs_.end() && input->second.Started)
        input->second.Proc(input->second.Which, message, now - input->second.StartTime);
}

void FakePulsePlatform::Post(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    posted.push_back({now, message, wParam, lParam});
}
