// The program-wide state of the device library (one instance per loaded library).
#pragma once

#include <windows.h>

#include <atomic>

#include "DeviceConfig.h"
#include "ODLReWireDevice.h"
#include "PanelLink.h"

// Play, stop and tempo wishes of the panel, turned into host events with wait-and-retry.
struct HostRequests {
    bool transportPending;      // a play or stop request is pending
    bool transportPlay;         // its kind: play (true) or stop (false)
    bool tempoPending;
    int32_t tempo;
    bool playAfterTempo;
    bool waitingForHost;
    bool expectPlaying;
    DWORD deadline;
    int retryCountdown;
    bool linkLostPending;
};

struct DeviceState {
    HMODULE module;
    wchar_t libraryPath[MAX_PATH + 1];
    DeviceConfig config;
    bool configRead;
    HostOpenInfo hostInfo;
    std::atomic<int> hostSampleRate;
    std::atomic<bool> sampleRateChanged;
    PanelLink link;
    HostRequests requests;
};

DeviceState& Device();
