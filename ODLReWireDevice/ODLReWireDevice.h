// The interface of ODLReWireDevice.dll: the 16 RWDEF entry points the ReWire engine calls on
// behalf of a mixer host, and the records they take. The engine fixes the records' layout; the
// offsets below are those of the 32-bit engine, where the records hold 32-bit pointers.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    kDeviceMaxChannels = 256,
    kDeviceMaxEventsPerBlock = 512,
    kOpenDeviceLinkFailed = 5,
    kPanelNotLaunched = 106,
};

// Host event types (the link event types of the panel link in brackets).
enum HostEventType {
    kHostEventMidi = 10,        // (0) frame at 4, five u16 at 12..20
    kHostEventTempo = 11,       // (1) tempo at 4
    kHostEventSignature = 12,   // (2) two bytes at 4 and 5
    kHostEventPosition = 13,    // (3) i32 at 4
    kHostEventLoop = 14,        // (4) i32 at 4, i32 at 8, byte at 12
    kHostEventPlay = 15,        // (5)
    kHostEventStop = 16,        // (6)
    kHostEventRequest = 100,    // (7) two u16 at 4 and 6
    kHostEventNotice = 101,     // (8); also tells the host that the panel link was lost
};

struct HostEvent {
    uint16_t type;
    uint16_t reserved;
    uint8_t data[20];   // the fields at offsets 4..23, laid out as in the link event
};

struct HostOpenInfo {
    int32_t first;
    int32_t second;
    int32_t sampleRate;
    int32_t fourth;
};

struct AudioInfo {
    int32_t structSize;
    int32_t sampleRate;
};

struct DeviceInfo {
    int32_t structSize;
    char name[32];
    int32_t channelCount;
    char channelNames[kDeviceMaxChannels][32];
    uint32_t channelFlags[8];      // 256-bit field
    uint32_t eventBusFlags[4];     // 128-bit field
    int32_t maxEventsPerBlock;
    int32_t version;
};

struct EventInfo {
    int32_t structSize;
    uint32_t usedBuses;
};

struct EventBusInfo {
    int32_t structSize;
    uint32_t usedChannels;
    uint8_t flags;
};

struct EventChannelIndex {
    uint16_t bus;
    uint16_t channel;
};

struct EventChannelInfo {
    int32_t structSize;
    uint32_t noteFlags[4];         // 128-bit field
    uint32_t controllerFlags[4];   // 128-bit field
    char name[32];
};

struct EventControllerInfo {
    int32_t structSize;
    uint16_t used;
    int16_t minimum;
    int16_t maximum;
    char name[32];
};

struct EventNoteInfo {
    int32_t structSize;
    uint16_t used;
};

// Input of one audio block.
struct HostBlockInput {
    int32_t header[3];
    int32_t eventCount;
    int32_t reserved16;
    const HostEvent* events;
    uint32_t wantedChannels[8];              // 256-bit field: channels the host wants filled
    float* channelBuffers[kDeviceMaxChannels];
    int32_t songPosition;                    // in 1/15360 quarter notes
    int32_t frames;
    int32_t playing;
    uint32_t tempo;                          // thousandths of quarter notes per minute
    int32_t signatureNumerator;
    int32_t signatureDenominator;
    int32_t loopStart;                       // in 1/15360 quarter notes
    int32_t loopEnd;
    int32_t loopOn;
};

// Output of one audio block.
struct HostBlockOutput {
    int32_t header[3];
    uint32_t eventCount;
    uint32_t eventCapacity;
    HostEvent* events;
    uint32_t filledChannels[8];              // 256-bit field
};

#if defined(__i386__)
static_assert(sizeof(HostEvent) == 24, "host event");
static_assert(offsetof(HostOpenInfo, sampleRate) == 8, "open info");
static_assert(offsetof(AudioInfo, sampleRate) == 4, "audio info");
static_assert(offsetof(DeviceInfo, name) == 4 && offsetof(DeviceInfo, channelCount) == 36, "device info");
static_assert(offsetof(DeviceInfo, channelNames) == 40 && offsetof(DeviceInfo, channelFlags) == 8232, "device info");
static_assert(offsetof(DeviceInfo, eventBusFlags) == 8264, "device info");
static_assert(offsetof(DeviceInfo, maxEventsPerBlock) == 8280 && offsetof(DeviceInfo, version) == 8284, "device info");
static_assert(offsetof(EventInfo, usedBuses) == 4, "event info");
static_assert(offsetof(EventBusInfo, usedChannels) == 4 && offsetof(EventBusInfo, flags) == 8, "event bus info");
static_assert(offsetof(EventChannelInfo, noteFlags) == 4 && offsetof(EventChannelInfo, controllerFlags) == 20, "channel info");
static_assert(offsetof(EventChannelInfo, name) == 36, "channel info");
static_assert(offsetof(EventControllerInfo, used) == 4 && offsetof(EventControllerInfo, minimum) == 6, "controller info");
static_assert(offsetof(EventControllerInfo, maximum) == 8 && offsetof(EventControllerInfo, name) == 10, "controller info");
static_assert(offsetof(EventNoteInfo, used) == 4, "note info");
static_assert(offsetof(HostBlockInput, eventCount) == 12 && offsetof(HostBlockInput, events) == 20, "block input");
static_assert(offsetof(HostBlockInput, wantedChannels) == 24 && offsetof(HostBlockInput, channelBuffers) == 56, "block input");
static_assert(offsetof(HostBlockInput, songPosition) == 1080 && offsetof(HostBlockInput, frames) == 1084, "block input");
static_assert(offsetof(HostBlockInput, playing) == 1088 && offsetof(HostBlockInput, tempo) == 1092, "block input");
static_assert(offsetof(HostBlockInput, signatureNumerator) == 1096, "block input");
static_assert(offsetof(HostBlockInput, signatureDenominator) == 1100, "block input");
static_assert(offsetof(HostBlockInput, loopStart) == 1104 && offsetof(HostBlockInput, loopEnd) == 1108, "block input");
static_assert(offsetof(HostBlockInput, loopOn) == 1112, "block input");
static_assert(offsetof(HostBlockOutput, eventCount) == 12 && offsetof(HostBlockOutput, eventCapacity) == 16, "block output");
static_assert(offsetof(HostBlockOutput, events) == 20 && offsetof(HostBlockOutput, filledChannels) == 24, "block output");
#endif

#ifdef ODLREWIREDEVICE_BUILD
#define RWDEF_EXPORT extern "C" __declspec(dllexport)
#else
#define RWDEF_EXPORT extern "C" __declspec(dllimport)
#endif

RWDEF_EXPORT void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name);
RWDEF_EXPORT int RWDEFGetDeviceInfo(DeviceInfo* info);
RWDEF_EXPORT int RWDEFOpenDevice(const HostOpenInfo* info);
RWDEF_EXPORT int RWDEFIsCloseOK(void);
RWDEF_EXPORT int RWDEFCloseDevice(void);
RWDEF_EXPORT void RWDEFSetAudioInfo(const AudioInfo* info);
RWDEF_EXPORT void RWDEFIdle(void);
RWDEF_EXPORT int RWDEFLaunchPanelApp(void);
RWDEF_EXPORT int RWDEFIsPanelAppLaunched(void);
RWDEF_EXPORT int RWDEFQuitPanelApp(void);
RWDEF_EXPORT void RWDEFGetEventInfo(EventInfo* info);
RWDEF_EXPORT void RWDEFGetEventBusInfo(uint16_t bus, EventBusInfo* info);
RWDEF_EXPORT void RWDEFGetEventChannelInfo(const EventChannelIndex* index, EventChannelInfo* info);
RWDEF_EXPORT void RWDEFGetEventControllerInfo(const EventChannelIndex* index, uint16_t controller,
                                              EventControllerInfo* info);
RWDEF_EXPORT void RWDEFGetEventNoteInfo(const EventChannelIndex* index, uint16_t note, EventNoteInfo* info);
RWDEF_EXPORT void RWDEFDriveAudio(const HostBlockInput* input, HostBlockOutput* output);

// The entry points as the engine binds them by name.
struct ReWireDeviceEntryPoints {
    decltype(&RWDEFGetDeviceNameAndVersion) getDeviceNameAndVersion;
    decltype(&RWDEFGetDeviceInfo) getDeviceInfo;
    decltype(&RWDEFOpenDevice) openDevice;
    decltype(&RWDEFIsCloseOK) isCloseOK;
    decltype(&RWDEFCloseDevice) closeDevice;
    decltype(&RWDEFSetAudioInfo) setAudioInfo;
    decltype(&RWDEFIdle) idle;
    decltype(&RWDEFLaunchPanelApp) launchPanelApp;
    decltype(&RWDEFIsPanelAppLaunched) isPanelAppLaunched;
    decltype(&RWDEFQuitPanelApp) quitPanelApp;
    decltype(&RWDEFGetEventInfo) getEventInfo;
    decltype(&RWDEFGetEventBusInfo) getEventBusInfo;
    decltype(&RWDEFGetEventChannelInfo) getEventChannelInfo;
    decltype(&RWDEFGetEventControllerInfo) getEventControllerInfo;
    decltype(&RWDEFGetEventNoteInfo) getEventNoteInfo;
    decltype(&RWDEFDriveAudio) driveAudio;
};

// Entry point names, in the order of ReWireDeviceEntryPoints.
#define RWDEF_ENTRY_POINT_NAMES                                                                    \
    "RWDEFGetDeviceNameAndVersion", "RWDEFGetDeviceInfo", "RWDEFOpenDevice", "RWDEFIsCloseOK",   \
        "RWDEFCloseDevice", "RWDEFSetAudioInfo", "RWDEFIdle", "RWDEFLaunchPanelApp",             \
        "RWDEFIsPanelAppLaunched", "RWDEFQuitPanelApp", "RWDEFGetEventInfo",                     \
        "RWDEFGetEventBusInfo", "RWDEFGetEventChannelInfo", "RWDEFGetEventControllerInfo",       \
        "RWDEFGetEventNoteInfo", "RWDEFDriveAudio"
