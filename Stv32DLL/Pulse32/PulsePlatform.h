// What Pulse32 needs of the system: millisecond time, the periodic timer,
// MIDI ports, window messages, debugger output and the speaker.  The library
// runs on the winmm form by default; tests put a deterministic form in its
// place with PulseUsePlatform.
#ifndef STAVIO_PULSE_PLATFORM_H
#define STAVIO_PULSE_PLATFORM_H

#include <stdint.h>
#include <windows.h>

typedef uintptr_t PulseDevice;   // 0: no device

// Receives each short message of an open input: which input (the value given
// to OpenInput), the message, and milliseconds since the input was started.
typedef void (*PulseInputProc)(uintptr_t which, uint32_t message, uint32_t stamp);
// The timer's callback returns the Microseconds() time at which it wants to
// be called next.
typedef uint32_t (*PulseTimerProc)(void);

class PulsePlatform {
public:
    virtual ~PulsePlatform() {}

    virtual uint32_t Milliseconds() = 0;
    // A finer time for the clock's schedule; it wraps, so only differences count.
    virtual uint32_t Microseconds() = 0;
    // The smallest timer period the system offers, 0 when it does not say.
    virtual uint32_t MinimumTimerPeriod() = 0;
    // The system's timer resolution in milliseconds, from Begin to End.
    virtual void BeginTimerPeriod(uint32_t period) = 0;
    virtual void EndTimerPeriod(uint32_t period) = 0;
    // Calls proc one period after the start and then at the time each call
    // asks for, at the latest one period after the call before, on a thread
    // that no other work delays.  Returns the timer's identifier, 0 on failure.
    virtual uint32_t StartTimer(uint32_t period, PulseTimerProc proc) = 0;
    // Returns 0 or the system's error number.  No call of proc runs after it
    // returns, unless it is called from proc itself.
    virtual uint32_t KillTimer(uint32_t timer) = 0;

    // Device numbers as in the PortTable (-1 the mapper).  Return 0 or the
    // system's MIDI error number; *device is 0 on failure.
    virtual uint32_t OpenOutput(int device, PulseDevice* handle) = 0;
    virtual void CloseOutput(PulseDevice handle) = 0;
    virtual void SendShort(PulseDevice handle, uint32_t message) = 0;
    virtual uint32_t OpenInput(int device, PulseInputProc proc, uintptr_t which,
                               PulseDevice* handle) = 0;
    virtual void StartInput(PulseDevice handle) = 0;
    // Stops the input and makes its stamps start again at 0 on the next StartInput.
    virtual void ResetInput(PulseDevice handle) = 0;
    virtual void CloseInput(PulseDevice handle) = 0;

    virtual void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void Debug(const char* text) = 0;
    // A tone for the speaker click; SpeakerOff ends it early.
    virtual void SpeakerOn(uint32_t hertz, uint32_t milliseconds) = 0;
    virtual void SpeakerOff() = 0;
    // Gives the processor away while waiting for another thread.
    virtual void Pause() = 0;
};

// Puts a platform in place (null: the winmm one) and returns the library to
// the state it has when loaded.  Not for use while another thread is inside.
void PulseUsePlatform(PulsePlatform* platform);

#endif
