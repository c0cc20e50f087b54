// The library entry and the 16 RWDEF entry points of the ReWire device.
#include "BlockRelay.h"
#include "DeviceState.h"
#include "EngineLoader.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Holds the one device state and exposes it to the host through exported functions. DllMain
// records the library path, from which the configuration is read on first need; opening then
// brings up the engine before the panel link, and closing takes them down in the reverse order.
// The event queries read the panel's records under viewsLock, while the audio call hands the state
// to DriveAudioBlock.
DeviceState g_device{};
std::mutex g_configLock;

// Reads the file once, on the first call that needs it. That keeps file access out of DllMain,
// which runs under the loader lock, and the mutex stops two first callers from filling the config
// together.
void EnsureConfig()
{
    std::lock_guard<std::mutex> hold(g_configLock);
    if (g_device.configRead)
        return;
    ReadDeviceConfig(g_device.libraryPath, &g_device.config);
    g_device.configRead = true;
}

bool Linked()
{
    return g_device.link.state == kLinkLinked || g_device.link.state == kLinkStreaming;
}

// The panel's event-channel record for a host index (16 buses of 16 channels) when the link is
// alive and the record is in use.
bool PanelChannel(const EventChannelIndex* index, char name[32])
{
    if (!index || index->bus >= 16 || index->channel >= 16)
        return false;
    // Held over both calls so that the liveness test and the record read see the same views. Bus
    // 2, channel 3 is record 35. Callers use name only after a true result.
    std::lock_guard<std::recursive_mutex> hold(g_device.link.viewsLock);
    return LinkAlive(&g_device.link) &&
           PanelEventChannel(&g_device.link, index->bus * 16 + index->channel, name);
}

}  // namespace

DeviceState& Device()
{
    return g_device;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_device.module = instance;
        DWORD n = GetModuleFileNameW(instance, g_device.libraryPath, MAX_PATH + 1);
        // A truncated path returns the full buffer size, MAX_PATH + 1. The path is then emptied,
        // which makes ReadDeviceConfig fall back to the defaults.
        if (n == 0 || n > MAX_PATH)
            g_device.libraryPath[0] = L'\0';
    }
    return TRUE;
}

RWDEF_EXPORT void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name)
{
    EnsureConfig();
    if (version)
        *version = kReWireDeviceVersion;
    // Copies up to 256 bytes with the terminator, so the host's buffer must hold that many.
    if (name)
        memcpy(name, g_device.config.name, strnlen(g_device.config.name, kDeviceNameBytes - 1) + 1);
}

RWDEF_EXPORT int RWDEFGetDeviceInfo(DeviceInfo* info)
{
    EnsureConfig();
    if (!info)
        return 1;
    const DeviceConfig& config = g_device.config;
    // The precision cuts the name to 31 characters. Channel names below are numbered from 1, such
    // as "Ondulo 1", and entries past the configured count are left as they were.
    snprintf(info->name, sizeof(info->name), "%.31s", config.name);
    info->channelCount = config.channels;
    for (int i = 0; i < config.channels && i < kDeviceMaxChannels; ++i)
        snprintf(info->channelNames[i], sizeof(info->channelNames[i]), "%s %ld", config.name, static_cast<long>(i + 1));
    memset(info->channelFlags, 0, sizeof(info->channelFlags));
    info->channelFlags[0] = 0x3;
    memset(info->eventBusFlags, 0, sizeof(info->eventBusFlags));
    info->eventBusFlags[0] = 0x1;
    info->maxEventsPerBlock = kDeviceMaxEventsPerBlock;
    info->version = kReWireDeviceVersion;
    return 1;
}

// Returns 1 on success, or the engine's own code if the engine does not open. The host's rate is
// stored before the link opens so that it can go into the new transport record.
RWDEF_EXPORT int RWDEFOpenDevice(const HostOpenInfo* info)
{
    const int engine = OpenReWireEngine();
    if (engine != kEngineOk)
        return engine;
    if (info) {
        g_device.hostInfo = *info;
        g_device.hostSampleRate = info->sampleRate;
    }
    EnsureConfig();
    if (OpenDeviceLink(&g_device.link, g_device.config.name) != 0) {
        // Undoes the engine open, so that a failed link does not leave the engine in the
        // already-open state. The library is released only if the engine agreed to close.
        if (CloseReWireEngine() == 1)
            ReleaseReWireEngine();
        return kOpenDeviceLinkFailed;
    }
    if (TransportRecord* transport = LinkTransport(&g_device.link))
        transport->sampleRate = g_device.hostSampleRate;
    return 1;
}

RWDEF_EXPORT int RWDEFIsCloseOK(void)
{
    return 1;
}

RWDEF_EXPORT int RWDEFCloseDevice(void)
{
    CloseDeviceLink(&g_device.link);
    const int closed = CloseReWireEngine();
    // If the engine answers anything but 1, its library and table stay in place and the host
    // receives that answer.
    if (closed == 1)
        return ReleaseReWireEngine();
    return closed;
}

RWDEF_EXPORT void RWDEFSetAudioInfo(const AudioInfo* info)
{
    if (!info)
        return;
    // The rate is stored before the flag is raised: the audio thread that sees the flag then also
    // sees the new rate.
    g_device.hostSampleRate = info->sampleRate;
    g_device.hostInfo.sampleRate = info->sampleRate;
    // The transport record belongs to the audio thread, which compares the rates at the next
    // block: the view may be made again there at any moment.
    g_device.sampleRateChanged = true;
}

RWDEF_EXPORT void RWDEFIdle(void)
{
    RunLinkWatchdog(&g_device.link);
}

// Starts no program; it succeeds only if a panel is already linked.
RWDEF_EXPORT int RWDEFLaunchPanelApp(void)
{
    return Linked() ? 1 : kPanelNotLaunched;
}

RWDEF_EXPORT int RWDEFIsPanelAppLaunched(void)
{
    return Linked() ? 1 : 0;
}

RWDEF_EXPORT int RWDEFQuitPanelApp(void)
{
    return 1;
}

RWDEF_EXPORT void RWDEFGetEventInfo(EventInfo* info)
{
    if (!info)
        return;
    // Set before the liveness test, so a dead link reports no buses. Sixteen records share one bus
    // bit: record 35 sets bit 2.
    info->usedBuses = 0;
    std::lock_guard<std::recursive_mutex> hold(g_device.link.viewsLock);
    if (!LinkAlive(&g_device.link))
        return;
    char name[32];
    for (int record = 0; record < kLinkMaxChannels; ++record)
        if (PanelEventChannel(&g_device.link, record, name))
            info->usedBuses |= 1u << (record / 16);
}

RWDEF_EXPORT void RWDEFGetEventBusInfo(uint16_t bus, EventBusInfo* info)
{
    if (!info || bus > 14)
        return;
    info->flags = 0;
    info->usedChannels = 0;
    std::lock_guard<std::recursive_mutex> hold(g_device.link.viewsLock);
    if (!LinkAlive(&g_device.link))
        return;
    char name[32];
    for (int channel = 0; channel < 16; ++channel)
        if (PanelEventChannel(&g_device.link, bus * 16 + channel, name))
            info->usedChannels |= 1u << channel;
}

RWDEF_EXPORT void RWDEFGetEventChannelInfo(const EventChannelIndex* index, EventChannelInfo* info)
{
    char name[32];
    // When the channel is not in use, info is left unchanged, so the host must not rely on this
    // call to clear it. The controller and note queries behave the same way.
    if (!info || !PanelChannel(index, name))
        return;
    memset(info->noteFlags, 0xFF, sizeof(info->noteFlags));
    info->noteFlags[3] = 0x7FFFFFFF;   // notes 0-126
    memset(info->controllerFlags, 0xFF, sizeof(info->controllerFlags));
    memcpy(info->name, name, sizeof(info->name));
}

RWDEF_EXPORT void RWDEFGetEventControllerInfo(const EventChannelIndex* index, uint16_t controller,
                                              EventControllerInfo* info)
{
    char name[32];
    if (!info || !PanelChannel(index, name))
        return;
    // The answer is the same for any controller number; only the name varies, such as "Ctrl 7".
    info->used = 1;
    info->minimum = 0;
    info->maximum = 127;
    snprintf(info->name, sizeof(info->name), "Ctrl %ld", static_cast<long>(controller));
}

RWDEF_EXPORT void RWDEFGetEventNoteInfo(const EventChannelIndex* index, uint16_t, EventNoteInfo* info)
{
    char name[32];
    if (!info || !PanelChannel(index, name))
        return;
    info->used = 1;
}

RWDEF_EXPORT void RWDEFDriveAudio(const HostBlockInput* input, HostBlockOutput* output)
{
    // Null arguments are caught in DriveAudioBlock.
    DriveAudioBlock(&g_device, input, output);
}
