// The virtual MIDI device: a stand-in winmm.dll for machines without MIDI
// hardware.  It offers two MIDI outputs and two MIDI inputs, records every
// short message sent with its time, delivers injected input on a device
// thread, and passes the timer and time functions on to the system's winmm.
//
// Programs reach the recording and the injection through the functions
// below, found with GetProcAddress on the stand-in's module.
//
// Test settings: the number of outputs, the manufacturer identifier of
// output 0 and devices that refuse to open can be changed by the functions
// below, or for a whole process by the environment at load time:
//   STV_VIRTUALMIDI_OUTPUTS       number of outputs (0..256)
//   STV_VIRTUALMIDI_MANUFACTURER  manufacturer identifier of output 0
//   STV_VIRTUALMIDI_FAIL_OPEN     "all", or "<output mask>,<input mask>" in
//                                 hexadecimal: bit d refuses to open device d
#ifndef STAVIO_VIRTUAL_MIDI_H
#define STAVIO_VIRTUAL_MIDI_H

#include <stdint.h>

enum {
    kVirtualMidiOutputs = 2,        // outputs unless a test setting says otherwise
    kVirtualMidiInputs = 2,
    kVirtualMidiMaxOutputs = 256,
    kVirtualMidiManufacturer = 0xFF // output 0's manufacturer identifier by default
};

struct VirtualMidiRecord {
    int64_t Microseconds;   // performance-counter time of the send
    uint32_t Milliseconds;  // timeGetTime at the send
    int32_t Device;         // output device number
    uint32_t Message;
};

extern "C" {
typedef uint32_t (__cdecl *VirtualMidiSentCountProc)(void);
typedef int32_t (__cdecl *VirtualMidiReadSentProc)(uint32_t index, VirtualMidiRecord* record);
typedef void (__cdecl *VirtualMidiClearProc)(void);
// Performance-counter time in microseconds, on the clock of the records.
typedef int64_t (__cdecl *VirtualMidiNowProc)(void);
// Delivers a short message on an input at the given performance-counter time
// (0: at once), from the device thread; dropped unless the input is started.
typedef int32_t (__cdecl *VirtualMidiInjectProc)(int32_t input, uint32_t message, int64_t atMicroseconds);
// Every message sent on the output is also received on the input (-1: none).
typedef void (__cdecl *VirtualMidiLoopBackProc)(int32_t output, int32_t input);
// Plays an external sequencer on an input, from the given performance-counter
// time (0: now): Song Position Pointer, then Start (position 0) or Continue
// 10 ms later, then after 200 ms the given number of MIDI clocks at 24 to the
// quarter note at the tempo, and Stop one clock after the last.  Returns the
// time of the Stop.
typedef int64_t (__cdecl *VirtualMidiPlaySequencerProc)(int32_t input, uint32_t sixteenths, uint32_t tempo,
                                                        uint32_t clocks, int64_t atMicroseconds);
// Test settings (see above); a count above the maximum is cut to it.
typedef void (__cdecl *VirtualMidiSetOutputCountProc)(uint32_t outputs);
typedef void (__cdecl *VirtualMidiSetManufacturerProc)(uint16_t manufacturer);
// Bit d of a mask: opening that output or input device fails (MMSYSERR_ALLOCATED).
typedef void (__cdecl *VirtualMidiSetFailingOpenProc)(uint32_t outputMask, uint32_t inputMask);
// 1 while the output (input 0) or input (input 1) device is open.
typedef int32_t (__cdecl *VirtualMidiIsOpenProc)(int32_t input, int32_t device);
}

#endif
