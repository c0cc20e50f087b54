// A stand-in ReWire mixer host: loads a device through the engine beside the program
// (ReWire.dll) and drives audio blocks the way a host's audio thread does.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ODLReWireDevice.h"

struct HostDriver {
    HMODULE engine = nullptr;
    HMODULE device = nullptr;
    ReWireDeviceEntryPoints entry = {};
    HostBlockInput input = {};
    HostBlockOutput output = {};
    std::vector<float> buffers[kDeviceMaxChannels];
    std::vector<HostEvent> hostEvents;     // events the host passes in the next block
    std::vector<HostEvent> outputEvents;   // room for the device's events
};

// The folder of the running program.
std::wstring ProgramFolder();

// Copies ODLReWireDevice.dll from the program's folder into a new folder of its own, with an
// odlrewire.config holding configText (no file when configText is null). Returns the copy's path,
// or an empty string.
std::wstring PrepareDeviceCopy(const char* configText);
void RemoveDeviceCopy(const std::wstring& devicePath);

// Loads the engine and, through it, the device; false when either is missing.
bool LoadDevice(HostDriver* host, const std::wstring& devicePath);
void UnloadDevice(HostDriver* host);

// Sets the block size, the wanted channels (0..channels-1) with their buffers, and room for
// eventCapacity output events.
void SetUpBlocks(HostDriver* host, int frames, int channels, unsigned eventCapacity);
// One audio block: passes the pending host events, then clears them.
void DriveBlock(HostDriver* host);

bool ChannelFilled(const HostDriver& host, int channel);
