// The virtual MIDI device's test functions, found in the stand-in winmm.dll a
// test program runs beside, and the messages it recorded.
#pragma once

#include <windows.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "VirtualMidi.h"

// The device's test functions.
struct VirtualDevice {
    // The pointers stay null until Find fills them, and Captured calls through them unchecked, so
    // Find must have returned true first.
    VirtualMidiSentCountProc SentCount = nullptr;
    VirtualMidiReadSentProc ReadSent = nullptr;
    VirtualMidiClearProc Clear = nullptr;
    VirtualMidiSetOutputCountProc SetOutputCount = nullptr;
    VirtualMidiSetManufacturerProc SetManufacturer = nullptr;
    VirtualMidiSetFailingOpenProc SetFailingOpen = nullptr;
    VirtualMidiIsOpenProc IsOpen = nullptr;
    VirtualMidiNowProc Now = nullptr;
    VirtualMidiInjectProc Inject = nullptr;

    bool Find()
    {
        // This finds a module already loaded and neither loads it nor takes a reference, so the
        // handle is not freed.
        HMODULE device = GetModuleHandleW(L"winmm.dll");
        if (!device)
            return false;
        auto find = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(
                reinterpret_cast<void*>(GetProcAddress(device, name)));
            return slot != nullptr;
        };
        // The chain stops at the first missing name. After a false result some slots may be set
        // and the rest not.
        return find(SentCount, "VirtualMidiSentCount") && find(ReadSent, "VirtualMidiReadSent") &&
               find(Clear, "VirtualMidiClear") && find(SetOutputCount, "VirtualMidiSetOutputCount") &&
               find(SetManufacturer, "VirtualMidiSetManufacturer") &&
               find(SetFailingOpen, "VirtualMidiSetFailingOpen") && find(IsOpen, "VirtualMidiIsOpen") &&
               find(Now, "VirtualMidiNow") && find(Inject, "VirtualMidiInject");
    }
};

// Being inline, this is one object shared by all sources that include the header, so one Find
// serves them all.
inline VirtualDevice Device;

// One message as the device received it.
struct Sent {
    int device;
    uint32_t message;
    int64_t microseconds;
    // The status is in the lowest byte: 0x7F40B3 gives status 0xB3, then data 0x40 and 0x7F.
    uint8_t Status() const { return message & 0xFF; }
    uint8_t Data1() const { return (message >> 8) & 0xFF; }
    uint8_t Data2() const { return (message >> 16) & 0xFF; }
};

inline std::vector<Sent> Captured()
{
    std::vector<Sent> all;
    // The count is read once, so messages sent during the loop are left out.
    const uint32_t count = Device.SentCount();
    for (uint32_t i = 0; i < count; ++i) {
        VirtualMidiRecord record;
        if (Device.ReadSent(i, &record))
            all.push_back({record.Device, record.Message, record.Microseconds});
    }
    return all;
}
