// The device's side of the panel link protocol.
#include "PanelLink.h"

#include "LinkClock.h"

#include <cstring>

namespace {

// The last stamp handed out in this process, shared by all links.
DWORD g_lastStamp;   // stamps of successive links differ, so an old panel copy never matches

// Volatile because the panel's process writes to the same memory, so each access must really read
// or write it.
volatile LinkStamp* Stamp(const PanelLink* link)
{
    return link->stamp.view ? static_cast<volatile LinkStamp*>(link->stamp.view) : nullptr;
}

volatile LinkCommandQueue* Queue(const LinkSection& section)
{
    return section.view ? static_cast<volatile LinkCommandQueue*>(section.view) : nullptr;
}

// The audio side of the context: no channels, no buffers, no panel block.
void ResetAudioTables(PanelLink* link)
{
    link->toPanelChannels = link->toDeviceChannels = 0;
    memset(link->toPanelBuffers, 0, sizeof(link->toPanelBuffers));
    memset(link->toDeviceBuffers, 0, sizeof(link->toDeviceBuffers));
    link->blockFrames = 0;
    link->toPanelFramesWritten = 0;
    link->panelFramesAvailable = 0;
}

// Overwrites handles and views without closing them, so a link that still holds any must be closed
// before it is opened again.
void ResetLink(PanelLink* link)
{
    link->role = kRoleDevice;
    memset(link->baseName, 0, sizeof(link->baseName));
    link->handshake = kHandshakeNone;
    link->lastHandshakeTick = 0;
    link->token = link->panelTurn = link->deviceTurn = nullptr;
    link->tokenHeld = false;
    link->stamp = link->toPanelCmds = link->toDeviceCmds = LinkSection();
    link->panelInfo = link->transport = LinkSection();
    link->toPanelAudio = link->toDeviceAudio = LinkSection();
    link->toPanelEvents = link->toDeviceEvents = LinkSection();
    link->state = kLinkClosed;
    ResetAudioTables(link);
}

// The 8 extra characters hold the longest suffix, "mc1" and the like, and the terminator. Size 0
// opens a section made by the panel; any other size creates or joins one.
int MapNamed(PanelLink* link, const char* suffix, LinkSection* section, size_t size, bool readOnly)
{
    char name[kLinkNameChars + 8];
    if (!MakeLinkObjectName(link, suffix, name, sizeof(name)))
        return -1;
    return MapLinkSection(name, section, size, readOnly);
}

// Asks for creation, so the semaphore comes back drained to count 0 even if a panel kept it alive.
HANDLE SemaphoreNamed(PanelLink* link, const char* suffix)
{
    char name[kLinkNameChars + 8];
    if (!MakeLinkObjectName(link, suffix, name, sizeof(name)))
        return nullptr;
    return OpenLinkSemaphore(name, true);
}

// Clears the whole mapped region, then sets the capacity again, since the queue must be empty yet
// still state how many slots it has.
void ResetEventQueue(LinkSection* section)
{
    memset(section->view, 0, section->size);
    static_cast<LinkEventQueue*>(section->view)->capacity = kLinkEventCapacity;
}

// Records a failure in result but never resets it, so one result can gather several closes. The
// handle becomes null either way and is not closed twice.
void CloseHandleOnce(HANDLE* handle, int* result)
{
    if (*handle && !CloseHandle(*handle))
        *result = -1;
    *handle = nullptr;
}

// Zero is reserved for a closed link. With a last stamp of 5000 and a tick count of 5000 the
// result is 5001; after 0xFFFFFFFF, a tick count of 0 gives 1.
DWORD NewStamp()
{
    DWORD stamp = CurrentLinkClock().Milliseconds();
    if (stamp == 0 || stamp == g_lastStamp)
        stamp = g_lastStamp + 1 == 0 ? 1 : g_lastStamp + 1;
    g_lastStamp = stamp;
    return stamp;
}

}  // namespace

// Builds the link in an order the panel can rely on: the token semaphore starts at count 0, which
// means held by the device, and is released only when turns, queues and stamp are ready. A failure
// on the way is cleaned up by ClosePanelLink, which copes with a half-built link.
int OpenPanelLink(PanelLink* link, const char* deviceName)
{
    // ClosePanelLink takes this lock again on the failure paths, so it has to be recursive.
    std::lock_guard<std::recursive_mutex> hold(link->viewsLock);
    ResetLink(link);
    link->role = kRoleDevice;
    MakeLinkBaseName(deviceName, link->baseName);
    bool ok = (link->token = SemaphoreNamed(link, LINK_SUFFIX_TOKEN)) != nullptr;
    link->tokenHeld = ok;
    ok = ok && (link->panelTurn = SemaphoreNamed(link, LINK_SUFFIX_PANEL_TURN)) != nullptr;
    if (ok) {
        // RunLinkWatchdog releases this semaphore under the same lock, so the handle can't change
        // in the middle of its release.
        std::lock_guard<std::mutex> hold(link->deviceTurnLock);
        ok = (link->deviceTurn = SemaphoreNamed(link, LINK_SUFFIX_DEVICE_TURN)) != nullptr;
    }
    // Each step runs only if the ones before it succeeded, so everything after the first failure
    // stays null or empty.
    ok = ok && MapNamed(link, LINK_SUFFIX_STAMP, &link->stamp, kLinkStampBytes, false) == 0;
    ok = ok && MapNamed(link, LINK_SUFFIX_TO_PANEL_CMDS, &link->toPanelCmds, sizeof(LinkCommandQueue), false) == 0;
    ok = ok && MapNamed(link, LINK_SUFFIX_TO_DEVICE_CMDS, &link->toDeviceCmds, sizeof(LinkCommandQueue), false) == 0;
    if (!ok) {
        ClosePanelLink(link);
        return -1;
    }
    // Sections kept alive by a panel from an earlier link still hold its values.
    memset(link->toPanelCmds.view, 0, link->toPanelCmds.size);
    memset(link->toDeviceCmds.view, 0, link->toDeviceCmds.size);
    volatile LinkStamp* stamp = Stamp(link);
    // The panel's copy is cleared before the new device stamp appears; the two can then become
    // equal only when a panel copies the new value.
    stamp->panel = 0;
    stamp->device = NewStamp();
    if (ReleaseLinkSemaphore(link->token) != 0) {
        ClosePanelLink(link);
        return -1;
    }
    link->tokenHeld = false;
    // Set last, because LinkAlive reports false while the handshake state is kHandshakeNone.
    link->handshake = kHandshakeWaiting;
    return 0;
}

// Works on a link in any stage of opening, and a second call finds nothing left to close. The
// result is -1 if a close or the release of the panel's turn failed, but the remaining steps still
// run.
int ClosePanelLink(PanelLink* link)
{
    std::lock_guard<std::recursive_mutex> hold(link->viewsLock);
    int result = 0;
    // Tries to take the token back without waiting. A panel holding it at that moment is not an
    // error.
    if (link->token && !link->tokenHeld && WaitForSingleObject(link->token, 0) == WAIT_OBJECT_0)
        link->tokenHeld = true;
    // Zeroed before the panel's turn is released below, so a panel woken by that release already
    // finds the link closed.
    if (volatile LinkStamp* stamp = Stamp(link))
        stamp->device = 0;
    link->handshake = kHandshakeNone;
    CloseHandleOnce(&link->token, &result);
    link->tokenHeld = false;
    if (link->panelTurn && ReleaseLinkSemaphore(link->panelTurn) != 0)
        result = -1;
    CloseHandleOnce(&link->panelTurn, &result);
    {
        std::lock_guard<std::mutex> hold(link->deviceTurnLock);
        CloseHandleOnce(&link->deviceTurn, &result);
    }
    // The panel may keep the section alive after this side unmaps it, so no old commands are left
    // in it.
    if (volatile LinkCommandQueue* queue = Queue(link->toDeviceCmds))
        queue->count = 0;
    UnmapLinkSection(&link->toPanelCmds);
    UnmapLinkSection(&link->toDeviceCmds);
    UnmapLinkSection(&link->stamp);
    return result;
}

// On failure the transport section may stay mapped; OpenDeviceLink then calls CloseDeviceLink,
// which unmaps it.
int MapDeviceSections(PanelLink* link)
{
    if (MapNamed(link, LINK_SUFFIX_TRANSPORT, &link->transport, sizeof(TransportRecord), false) != 0 ||
        MapNamed(link, LINK_SUFFIX_TO_PANEL_EVENTS, &link->toPanelEvents, sizeof(LinkEventQueue), false) != 0)
        return -1;
    memset(link->transport.view, 0, link->transport.size);
    ResetEventQueue(&link->toPanelEvents);
    return 0;
}

// Either the whole link opens or everything is undone. The first command goes into a queue that
// OpenPanelLink has just emptied, so there is room for it.
int OpenDeviceLink(PanelLink* link, const char* deviceName)
{
    if (OpenPanelLink(link, deviceName) != 0 || MapDeviceSections(link) != 0) {
        CloseDeviceLink(link);
        return -1;
    }
    link->state = kLinkOpen;
    PostLinkCommand(link, kCmdDeviceReady);
    return 0;
}

// Also serves as the cleanup of a failed open, so each step accepts sections that were never
// mapped. The audio goes first, while the state still says that it is streaming.
void CloseDeviceLink(PanelLink* link)
{
    if (link->state == kLinkStreaming)
        UnmapAudioSections(link);
    UnmapLinkSection(&link->transport);
    UnmapLinkSection(&link->toPanelEvents);
    UnmapPanelSections(link);
    ClosePanelLink(link);
    link->state = kLinkClosed;
}

// More than a query: the first time the stamps match, it moves the handshake from waiting to
// alive. With a device stamp of 5000 and a panel copy of 0 the link is not alive; once the panel
// writes 5000, it is.
bool LinkAlive(PanelLink* link)
{
    volatile LinkStamp* stamp = Stamp(link);
    if (!stamp || link->handshake == kHandshakeNone)
        return false;
    uint32_t device = stamp->device;
    if (device == 0 || device != stamp->panel)
        return false;
    if (link->handshake == kHandshakeWaiting) {
        link->lastHandshakeTick = CurrentLinkClock().Milliseconds();   // the watchdog counts from the joining
        // The tick above is stored first; otherwise the watchdog could see an alive link with an
        // old tick and release it at once. The exchange leaves the state alone if another thread
        // has changed it in the meantime.
        int waiting = kHandshakeWaiting;
        link->handshake.compare_exchange_strong(waiting, kHandshakeAlive);
    }
    return link->handshake == kHandshakeAlive;
}

// Appends one command, or returns -1 without storing it when the queue is unmapped or full. At
// count 254 the command goes to slot 254 and the count becomes 255; the next one is refused until
// the panel resets the count.
int PostLinkCommand(PanelLink* link, int command)
{
    volatile LinkCommandQueue* queue = Queue(link->toPanelCmds);
    if (!queue)
        return -1;
    int32_t count = queue->count;
    if (count == kLinkCommandSlots)
        return -1;
    if (count < 0 || count > kLinkCommandSlots)
        count = 0;   // the panel left a count that is no count: the queue is empty
    // The slot is filled before the count is raised, so the count never covers a slot without its
    // command.
    queue->slots[count] = command;
    queue->count = count + 1;
    return 0;
}

int PostTransportCommand(PanelLink* link)
{
    return LinkAlive(link) ? PostLinkCommand(link, kCmdTransportUpdated) : -1;
}

void ClearReadQueue(PanelLink* link)
{
    if (volatile LinkCommandQueue* queue = Queue(link->toDeviceCmds))
        queue->count = 0;
}

// One round of the exchange: bring the state in line with the stamps, give the panel its turn,
// wait for the answer and carry out the panel's commands. The calling thread blocks until the
// panel or the watchdog releases the device's turn. Returns 0 only when the round was completed
// and every command succeeded.
int RunLinkHandshake(PanelLink* link)
{
    if (link->role != kRoleDevice)
        return -1;
    if (!LinkAlive(link)) {
        // The order of these checks matters: UnmapAudioSections lowers a streaming link to
        // kLinkLinked, so the next check then drops the panel's sections as well and announces the
        // device anew.
        if (link->state == kLinkStreaming)
            UnmapAudioSections(link);
        if (link->state == kLinkLinked) {
            UnmapPanelSections(link);
            ClearReadQueue(link);
            PostLinkCommand(link, kCmdDeviceReady);
        }
        if (link->state != kLinkClosed) {
            link->state = kLinkOpen;
            // Waiting for a panel again: nothing is left for the watchdog to release.
            int alive = kHandshakeAlive;
            // Only an alive link goes back to waiting. The state kHandshakeNone left by the
            // watchdog stays, so a released link does not come alive again until it is reopened.
            link->handshake.compare_exchange_strong(alive, kHandshakeWaiting);
        }
        return -1;
    }
    if (link->state == kLinkOpen) {
        link->state = kLinkLinked;
        // A panel's late answer to an earlier link must not count as this link's first turn.
        for (int i = 0; i < kLinkSemaphoreMax && WaitForSingleObject(link->deviceTurn, 0) == WAIT_OBJECT_0; ++i) {
        }
    }
    // A new block is requested once the device has filled its side and used up the panel's. With
    // blocks of 512 frames, that means 512 written and 0 available; 256 written is too early.
    // Without device-to-panel channels only the second condition counts.
    if (link->state == kLinkStreaming &&
        (link->toPanelChannels == 0 || link->toPanelFramesWritten >= link->blockFrames) &&
        link->panelFramesAvailable == 0)
        PostLinkCommand(link, kCmdRenderNextBlock);

    // Without this release the panel would not get its turn, and the wait below might never end,
    // so a failure returns before waiting.
    if (ReleaseLinkSemaphore(link->panelTurn) != 0)
        return -1;
    // Taken just before the wait, so the watchdog measures how long the panel keeps this turn.
    link->lastHandshakeTick = CurrentLinkClock().Milliseconds();
    if (!CurrentLinkClock().WaitForTurn(link->deviceTurn))
        return -1;
    if (link->handshake != kHandshakeAlive) {
        // Released by the watchdog: the panel may still be in its turn, so its queue and
        // sections are left alone until the link is made again.
        return -1;
    }

    volatile LinkCommandQueue* queue = Queue(link->toDeviceCmds);
    // Read once, so the value that is checked is also the one that limits the loop, whatever the
    // panel writes meanwhile.
    int32_t count = queue->count;
    int result = 0;
    if (count < 0 || count > kLinkCommandSlots) {
        result = -1;   // not a count: nothing in the queue is carried out
    } else {
        // The first failing command ends the loop, and its result becomes that of the round. The
        // commands after it are dropped when the count is reset.
        for (int32_t i = 0; i < count && result == 0; ++i)
            result = RunLinkCommand(link, queue->slots[i]);
    }
    queue->count = 0;
    return result;
}

// Meant for a thread other than the one blocked in RunLinkHandshake, which it frees when the panel
// has not answered in time. The unsigned difference survives the wrap of the tick count: from
// 0xFFFFFFF0 to 0x10 is 32 ms.
void RunLinkWatchdog(PanelLink* link)
{
    if (link->handshake != kHandshakeAlive ||
        CurrentLinkClock().Milliseconds() - link->lastHandshakeTick <= static_cast<DWORD>(kWatchdogMilliseconds))
        return;
    // The state changes before the semaphore is released, so the woken thread sees that it was not
    // the panel that answered. The exchange lets a single caller do the release.
    int alive = kHandshakeAlive;
    if (!link->handshake.compare_exchange_strong(alive, kHandshakeNone))
        return;
    // The link may have been closed meanwhile; the handle is then null and the release does
    // nothing.
    std::lock_guard<std::mutex> hold(link->deviceTurnLock);
    ReleaseLinkSemaphore(link->deviceTurn);
}

// Runs in the device's turn. Commands it doesn't know count as done, so they don't stop the rest
// of the queue.
int RunLinkCommand(PanelLink* link, int command)
{
    switch (command) {
    case kCmdPanelInfoReady:
        return MapPanelSections(link);
    case kCmdAudioReady:
        return MapAudioSections(link);
    case kCmdBlockReady:
        // Starts a new block in both directions: the device writes from frame 0 again and has a
        // whole block to read. Outside streaming there are no buffers, so no frames are offered.
        link->toPanelFramesWritten = 0;
        // The block geometry is the one taken when the audio sections were mapped.
        link->panelFramesAvailable = link->state == kLinkStreaming ? link->blockFrames : 0;
        return 0;
    case kCmdUnmapAudio:
        UnmapAudioSections(link);
        return 0;
    default:
        return 0;
    }
}

// Replaces any earlier panel information. The channel tables were built from the old record, so
// streaming stops until the panel sends kCmdAudioReady again.
int MapPanelSections(PanelLink* link)
{
    if (link->state == kLinkStreaming)
        UnmapAudioSections(link);
    std::lock_guard<std::recursive_mutex> hold(link->viewsLock);
    UnmapLinkSection(&link->panelInfo);
    UnmapLinkSection(&link->toDeviceEvents);
    // Both sections are opened read-only and only if the panel has made them. The event queue
    // needs just its header here; PanelEvents checks its capacity against the real size. If either
    // fails, neither stays mapped.
    if (MapNamed(link, LINK_SUFFIX_PANEL_INFO, &link->panelInfo, 0, true) != 0 ||
        link->panelInfo.size < sizeof(PanelInfoRecord) ||
        MapNamed(link, LINK_SUFFIX_TO_DEVICE_EVENTS, &link->toDeviceEvents, 0, true) != 0 ||
        link->toDeviceEvents.size < offsetof(LinkEventQueue, events)) {
        UnmapLinkSection(&link->panelInfo);
        UnmapLinkSection(&link->toDeviceEvents);
        return -1;
    }
    return 0;
}

void UnmapPanelSections(PanelLink* link)
{
    std::lock_guard<std::recursive_mutex> hold(link->viewsLock);
    UnmapLinkSection(&link->panelInfo);
    UnmapLinkSection(&link->toDeviceEvents);
}

// Turns the panel's channel flags into buffer pointers and starts streaming. It needs the panel
// information mapped and the link alive, and on failure no audio section stays mapped.
int MapAudioSections(PanelLink* link)
{
    const PanelInfoRecord* info = PanelInfo(link);
    if (!info || !LinkAlive(link))
        return -1;
    if (link->state == kLinkStreaming)
        UnmapAudioSections(link);

    // One reading of what the panel describes; the panel may change mc1 at any time.
    int32_t frames = *static_cast<const volatile int32_t*>(&info->blockFrames);
    int toPanelFlags[kLinkMaxChannels], toDeviceFlags[kLinkMaxChannels];
    int toPanelCount = 0, toDeviceCount = 0;
    for (int i = 0; i < kLinkMaxChannels; ++i) {
        // Each flag is reduced to 0 or 1, so adding them up counts the enabled channels. The
        // copies are used again below, which keeps the pointers in step with the sizes checked.
        toPanelFlags[i] = *static_cast<const volatile int32_t*>(&info->toPanelEnabled[i]) != 0;
        toDeviceFlags[i] = *static_cast<const volatile int32_t*>(&info->toDeviceEnabled[i]) != 0;
        toPanelCount += toPanelFlags[i];
        toDeviceCount += toDeviceFlags[i];
    }
    if (frames <= 0)
        return -1;
    // Buffers lie at least 16 frames apart: blocks of 8 frames still take 64 bytes per channel, so
    // three channels need 192, while blockFrames stays 8. The 64-bit type keeps the product with
    // up to 256 channels from overflowing.
    const unsigned long long bufferFrames = frames < kLinkMinBufferFrames ? kLinkMinBufferFrames : frames;
    const unsigned long long blockBytes = bufferFrames * sizeof(float);

    int result = 0;
    // A direction without enabled channels needs no section; its view stays null, as do all its
    // buffer pointers.
    if (toPanelCount > 0 &&
        (MapNamed(link, LINK_SUFFIX_TO_PANEL_AUDIO, &link->toPanelAudio, 0, false) != 0 ||
         link->toPanelAudio.size < blockBytes * toPanelCount))
        result = -1;
    if (result == 0 && toDeviceCount > 0 &&
        (MapNamed(link, LINK_SUFFIX_TO_DEVICE_AUDIO, &link->toDeviceAudio, 0, false) != 0 ||
         link->toDeviceAudio.size < blockBytes * toDeviceCount))
        result = -1;
    if (result != 0) {
        UnmapAudioSections(link);
        return result;
    }

    float* toPanel = static_cast<float*>(link->toPanelAudio.view);
    float* toDevice = static_cast<float*>(link->toDeviceAudio.view);
    // Only enabled channels take up space. With channels 0 and 3 enabled and 512 frames, channel 0
    // starts at sample 0 and channel 3 at sample 512, while 1 and 2 get null.
    for (int i = 0; i < kLinkMaxChannels; ++i) {
        link->toPanelBuffers[i] = toPanelFlags[i] ? toPanel : nullptr;
        if (toPanelFlags[i])
            toPanel += bufferFrames;
        link->toDeviceBuffers[i] = toDeviceFlags[i] ? toDevice : nullptr;
        if (toDeviceFlags[i])
            toDevice += bufferFrames;
    }
    link->toPanelChannels = toPanelCount;
    link->toDeviceChannels = toDeviceCount;
    link->blockFrames = frames;
    // Nothing is written or available yet. If the panel takes channels, the device must fill a
    // block before RunLinkHandshake asks for the next one.
    link->toPanelFramesWritten = 0;
    link->panelFramesAvailable = 0;
    link->state = kLinkStreaming;
    return 0;
}

// The tables are cleared before the views go, so no buffer pointer outlives its memory. The state
// is only ever lowered: a link that is open or closed keeps its state.
void UnmapAudioSections(PanelLink* link)
{
    ResetAudioTables(link);
    UnmapLinkSection(&link->toPanelAudio);
    UnmapLinkSection(&link->toDeviceAudio);
    if (link->state > kLinkLinked)
        link->state = kLinkLinked;
}

// Points into the shared section, so the record can change while it is read and the pointer ends
// with the mapping. Null when the section is unmapped or too small.
const PanelInfoRecord* PanelInfo(const PanelLink* link)
{
    if (!link->panelInfo.view || link->panelInfo.size < sizeof(PanelInfoRecord))
        return nullptr;
    return static_cast<const PanelInfoRecord*>(link->panelInfo.view);
}

TransportRecord* LinkTransport(const PanelLink* link)
{
    if (!link->transport.view || link->transport.size < sizeof(TransportRecord))
        return nullptr;
    return static_cast<TransportRecord*>(link->transport.view);
}

// The queue that the device writes for the panel; PanelEvents reads the opposite one.
LinkEventQueue* DeviceEventQueue(const PanelLink* link)
{
    if (!link->toPanelEvents.view || link->toPanelEvents.size < sizeof(LinkEventQueue))
        return nullptr;
    return static_cast<LinkEventQueue*>(link->toPanelEvents.view);
}

// Returns the pending events in place, without copying, so the pointer holds only while the
// section is mapped. Null with count 0 means an unusable queue; an empty one gives a pointer with
// count 0.
const LinkEvent* PanelEvents(const PanelLink* link, int* count)
{
    *count = 0;
    const LinkSection& section = link->toDeviceEvents;
    if (!section.view || section.size < offsetof(LinkEventQueue, events))
        return nullptr;
    const volatile LinkEventQueue* queue = static_cast<const volatile LinkEventQueue*>(section.view);
    // The number of events that really fit in the view, which limits the capacity the panel
    // claims.
    const long long slots = static_cast<long long>((section.size - offsetof(LinkEventQueue, events)) / sizeof(LinkEvent));
    // Each field is read once and widened to 64 bits, so the checks and the result use the same
    // values and the subtraction can't overflow.
    const long long capacity = queue->capacity, readIndex = queue->readIndex, n = queue->count;
    // The events must lie in one run without wrapping: with capacity 2048 and read index 2040, a
    // count of 8 is accepted and 9 is refused.
    if (capacity <= 0 || capacity > slots || readIndex < 0 || readIndex >= capacity || n < 0 ||
        n > capacity - readIndex)
        return nullptr;
    *count = static_cast<int>(n);
    const LinkEventQueue* events = static_cast<const LinkEventQueue*>(section.view);
    return reinterpret_cast<const LinkEvent*>(reinterpret_cast<const char*>(events) +
                                              offsetof(LinkEventQueue, events)) + readIndex;
}

// Record 35 is channel 3 of event bus 2. The name is empty whenever the result is false, so
// callers can use it either way.
bool PanelEventChannel(const PanelLink* link, int record, char name[32])
{
    name[0] = '\0';
    const PanelInfoRecord* info = PanelInfo(link);
    if (!info || record < 0 || record >= kLinkMaxChannels)
        return false;
    const volatile PanelEventChannelRecord* channel = &info->eventChannels[record];
    if ((channel->flags & 1) == 0)
        return false;
    int i = 0;
    // Stops after 31 characters even if the panel's name has no terminator, which leaves room for
    // the one added here.
    for (; i < 31 && channel->name[i] != '\0'; ++i)
        name[i] = channel->name[i];
    name[i] = '\0';
    return true;
}
