// Records of the shared-memory link between the ReWire device and its panel application.
// Both sides map these sections, possibly from processes of different bitness, so the records hold
// no pointers and their layout is the same in 32-bit and 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>

// Object name suffixes; every name is the device name (backslashes made slashes) plus a suffix.
#define LINK_SUFFIX_TOKEN          "c1"   // semaphore: presence token
#define LINK_SUFFIX_PANEL_TURN     "c2"   // semaphore: released by the device to give the panel its turn
#define LINK_SUFFIX_DEVICE_TURN    "c3"   // semaphore: released by the panel to give the device its turn
#define LINK_SUFFIX_STAMP          "c4"   // section: link stamp
#define LINK_SUFFIX_TO_PANEL_CMDS  "c5"   // section: device-to-panel command queue
#define LINK_SUFFIX_TO_DEVICE_CMDS "c6"   // section: panel-to-device command queue
#define LINK_SUFFIX_PANEL_INFO     "mc1"  // section: PanelInfoRecord (made by the panel)
#define LINK_SUFFIX_TRANSPORT      "mc2"  // section: TransportRecord
#define LINK_SUFFIX_TO_PANEL_AUDIO "mc3"  // section: device-to-panel audio (made by the panel)
#define LINK_SUFFIX_TO_DEVICE_AUDIO "mc4" // section: panel-to-device audio (made by the panel)
#define LINK_SUFFIX_TO_PANEL_EVENTS "mc5" // section: device-to-panel LinkEventQueue
#define LINK_SUFFIX_TO_DEVICE_EVENTS "mc6" // section: panel-to-device LinkEventQueue (made by the panel)

enum {
    kLinkSemaphoreMax = 0x8000,
    kLinkStampBytes = 8,
    kLinkMaxChannels = 256,
    kLinkCommandSlots = 255,
    kLinkEventCapacity = 2048,
    kLinkMinBufferFrames = 16,
    kTransportEndMarker = 95,
};

// Commands of the two queues.
enum LinkCommand {
    kCmdDeviceReady = 0,         // device to panel: the device is (again) ready for the panel
    kCmdPanelInfoReady = 1,      // panel to device: map the panel information and event queue
    kCmdAudioReady = 2,          // panel to device: map the audio sections
    kCmdRenderNextBlock = 3,     // device to panel: the panel's audio block is used up
    kCmdBlockReady = 4,          // panel to device: a new audio block is ready
    kCmdHostEvents = 6,          // device to panel: host events were written to mc5
    kCmdTransportUpdated = 7,    // device to panel: the transport record was updated
    kCmdUnmapAudio = 8,          // panel to device: unmap the audio sections
    kCmdSampleRateChanged = 9,   // device to panel: the sample rate changed
};

// c4: the link is alive when both stamps are equal and non-zero.
struct LinkStamp {
    uint32_t device;   // tick count when the device opened the link, 0 after it closed
    uint32_t panel;    // the panel's copy
};

// c5, c6: a side appends to its own queue; the reader carries the slots out and sets count 0.
struct LinkCommandQueue {
    int32_t slots[kLinkCommandSlots];
    int32_t count;
};

struct PanelEventChannelRecord {
    int32_t flags;      // bit 0: in use
    char name[32];      // NUL-terminated (not trusted to be)
};

// mc1, written by the panel. Event-channel record r is channel r % 16 of event bus r / 16.
struct PanelInfoRecord {
    int32_t blockFrames;                         // frames per panel audio block
    int32_t panelReserved;                       // not read by the device
    int32_t panelChannels;                       // channels at or above it are not copied
    int32_t toPanelEnabled[kLinkMaxChannels];    // device-to-panel channel enabled (non-zero)
    int32_t toDeviceEnabled[kLinkMaxChannels];   // panel-to-device channel enabled (non-zero)
    PanelEventChannelRecord eventChannels[kLinkMaxChannels];
};

enum LinkEventType {
    kLinkEventMidi = 0,        // frame at 4, five u16 at 12..20
    kLinkEventTempo = 1,       // tempo at 4
    kLinkEventSignature = 2,   // two bytes at 4 and 5
    kLinkEventPosition = 3,    // i32 at 4
    kLinkEventLoop = 4,        // i32 at 4, i32 at 8, byte at 12
    kLinkEventPlay = 5,
    kLinkEventStop = 6,
    kLinkEventRequest = 7,     // two u16 at 4 and 6
    kLinkEventNotice = 8,
};

// 24 bytes; the fields after the type depend on it, so they are kept as raw bytes.
struct LinkEvent {
    int32_t type;
    uint8_t data[20];
};

// mc5, mc6: header, then the events.
struct LinkEventQueue {
    int32_t readIndex;
    int32_t count;
    int32_t reserved;
    int32_t capacity;
    LinkEvent events[kLinkEventCapacity];
};

#pragma pack(push, 4)
// mc2, written by the device every block.
struct TransportRecord {
    double sampleRate;            // 0
    int32_t reserved8;            // 8
    double positionSamples;       // 12
    double zero[2];               // 20
    double positionQuarters;      // 36
    int32_t signatureNumerator;   // 44
    int32_t signatureDenominator; // 48
    int32_t beat;                 // 52, from 1
    int32_t bar;                  // 56, from 1
    double quarterFraction;       // 60
    double samplesPerQuarter;     // 68
    int32_t playing;              // 76
    int32_t loopOn;               // 80
    double loopStartQuarters;     // 84
    double loopEndQuarters;       // 92
    int32_t endMarker;            // 100: always 95
};
#pragma pack(pop)

static_assert(sizeof(LinkStamp) == kLinkStampBytes, "link stamp");
static_assert(sizeof(LinkCommandQueue) == 1024 && offsetof(LinkCommandQueue, count) == 1020, "command queue");
static_assert(sizeof(PanelEventChannelRecord) == 36, "event-channel record");
static_assert(offsetof(PanelInfoRecord, panelChannels) == 8, "panel info");
static_assert(offsetof(PanelInfoRecord, toPanelEnabled) == 12, "panel info");
static_assert(offsetof(PanelInfoRecord, toDeviceEnabled) == 1036, "panel info");
static_assert(offsetof(PanelInfoRecord, eventChannels) == 2060, "panel info");
static_assert(sizeof(PanelInfoRecord) == 11276, "panel info");
static_assert(sizeof(LinkEvent) == 24, "link event");
static_assert(offsetof(LinkEventQueue, events) == 16 && sizeof(LinkEventQueue) == 49168, "event queue");
static_assert(offsetof(TransportRecord, positionSamples) == 12, "transport");
static_assert(offsetof(TransportRecord, positionQuarters) == 36, "transport");
static_assert(offsetof(TransportRecord, beat) == 52 && offsetof(TransportRecord, bar) == 56, "transport");
static_assert(offsetof(TransportRecord, quarterFraction) == 60, "transport");
static_assert(offsetof(TransportRecord, samplesPerQuarter) == 68, "transport");
static_assert(offsetof(TransportRecord, playing) == 76 && offsetof(TransportRecord, loopOn) == 80, "transport");
static_assert(offsetof(TransportRecord, loopStartQuarters) == 84, "transport");
static_assert(offsetof(TransportRecord, loopEndQuarters) == 92, "transport");
static_assert(offsetof(TransportRecord, endMarker) == 100 && sizeof(TransportRecord) == 104, "transport");
