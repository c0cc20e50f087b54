// The link to the panel application: named sections and semaphores, the two command queues, the
// per-block handshake, the link states and the watchdog. This library runs it as the device.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <mutex>

#include "LinkRecords.h"

enum LinkRole { kRoleDevice = 0, kRolePanel = 1 };

enum LinkState { kLinkClosed = 0, kLinkOpen = 1, kLinkLinked = 2, kLinkStreaming = 3 };

// Handshake flag.
enum { kHandshakeNone = 0, kHandshakeWaiting = 1, kHandshakeAlive = 2 };

enum { kWatchdogMilliseconds = 4000, kLinkNameChars = 256 };

// A named section. The size is the mapped region's, taken at map time; every read of the view
// is checked against it.
struct LinkSection {
    size_t size;
    void* view;
    bool readOnly;
    HANDLE handle;
};

struct PanelLink {
    int role;
    char baseName[kLinkNameChars];
    std::atomic<int> handshake;
    std::atomic<DWORD> lastHandshakeTick;
    HANDLE token;          // c1
    bool tokenHeld;
    HANDLE panelTurn;      // c2
    HANDLE deviceTurn;     // c3
    std::mutex deviceTurnLock;  // the watchdog releases c3 from another thread
    // Held while the stamp, mc1 and mc6 views are made or removed, and by readers of them
    // outside the audio thread (the host's event queries).
    std::recursive_mutex viewsLock;
    LinkSection stamp;          // c4
    LinkSection toPanelCmds;    // c5
    LinkSection toDeviceCmds;   // c6
    LinkSection panelInfo;      // mc1
    LinkSection transport;      // mc2
    LinkSection toPanelAudio;   // mc3
    LinkSection toDeviceAudio;  // mc4
    LinkSection toPanelEvents;  // mc5
    LinkSection toDeviceEvents; // mc6
    int state;
    int toPanelChannels;
    int toDeviceChannels;
    float* toPanelBuffers[kLinkMaxChannels];
    float* toDeviceBuffers[kLinkMaxChannels];
    int blockFrames;            // the panel's block frames, taken when the audio was mapped
    int toPanelFramesWritten;
    int panelFramesAvailable;
};

// Link set-up and teardown (device role).
int OpenPanelLink(PanelLink* link, const char* deviceName);
int ClosePanelLink(PanelLink* link);
int OpenDeviceLink(PanelLink* link, const char* deviceName);
void CloseDeviceLink(PanelLink* link);

bool LinkAlive(PanelLink* link);
int RunLinkHandshake(PanelLink* link);
// The watchdog: releases an audio thread left waiting for more than 4000 ms.
void RunLinkWatchdog(PanelLink* link);

int PostLinkCommand(PanelLink* link, int command);
int PostTransportCommand(PanelLink* link);
void ClearReadQueue(PanelLink* link);
int RunLinkCommand(PanelLink* link, int command);

int MapPanelSections(PanelLink* link);
void UnmapPanelSections(PanelLink* link);
int MapAudioSections(PanelLink* link);
void UnmapAudioSections(PanelLink* link);
int MapDeviceSections(PanelLink* link);

// Object names: the base name (backslashes made slashes) plus a suffix; false when too long.
void MakeLinkBaseName(const char* deviceName, char* baseName);
bool MakeLinkObjectName(const PanelLink* link, const char* suffix, char* name, size_t size);

// Creates (size > 0) or opens (size 0) a section; an existing object is accepted only when the
// current user owns it. Result 0 or -1.
int MapLinkSection(const char* name, LinkSection* section, size_t size, bool readOnly);
void UnmapLinkSection(LinkSection* section);
HANDLE OpenLinkSemaphore(const char* name, bool create);
int ReleaseLinkSemaphore(HANDLE semaphore);

// Checked views of what the panel wrote: null when the section is not mapped or too small.
const PanelInfoRecord* PanelInfo(const PanelLink* link);
TransportRecord* LinkTransport(const PanelLink* link);
LinkEventQueue* DeviceEventQueue(const PanelLink* link);
// The events of the panel's queue that lie inside its view; the count is 0 when the queue's
// header does not fit the view.
const LinkEvent* PanelEvents(const PanelLink* link, int* count);
// An event-channel record: true when in use; the name is copied with at most 31 characters.
bool PanelEventChannel(const PanelLink* link, int record, char name[32]);
