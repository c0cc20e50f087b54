// A stand-in panel application: joins the ReWire device's link from the panel's side, renders a
// ramp as its audio, and can be told to misbehave (slow, silent, hostile values).
//
// ReWirePanel.exe --name <device name> [--frames N] [--channels N] [--to-device LIST]
//   [--to-panel LIST] [--no-audio] [--turn-delay-ms D]
//   [--stall-at TURN (--stall-ms MS | --stall-event NAME)]
//   [--hostile frames|negative|info|queues|names|all] [--events] [--request KIND:VALUE@TURN]
//   [--leave-at TURN] [--run-ms MS]
// KIND is tempo, play, stop or loop (a loop event with start and end both VALUE).
// LIST is "none", "a-b" or "a,b,c". A stall of -1 ms never answers; a stall on an event answers
// once the named event (made by whoever started the panel) is set. --leave-at leaves the link
// properly after answering that turn and ends the panel. Sample n of channel c of the ramp is
// c * 65536 + n % 65536. The panel shows its progress in mc1 at offset 4: 2 * turn - 1 while it
// is inside a turn, 2 * turn once it has answered.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LinkRecords.h"
#include "PanelLink.h"

namespace {

struct Request {
    int type;    // LinkEventType: tempo, play or stop
    int value;
    int turn;
};

struct Options {
    std::string name = "Ondulo";
    int frames = 256;
    int channels = 16;
    std::vector<int> toDevice = {0, 1};
    std::vector<int> toPanel;
    bool audio = true;
    int turnDelayMs = 0;
    int stallAt = -1;
    int stallMs = 0;
    std::string stallEvent;
    std::string hostile;
    bool events = false;
    std::vector<Request> requests;
    int leaveAt = -1;
    int runMs = 60000;
};

struct Panel {
    Options options;
    PanelLink names;          // only its base name is used, to build the object names
    HANDLE token = nullptr, panelTurn = nullptr, deviceTurn = nullptr;
    bool tokenHeld = false;
    LinkSection stamp = {}, toPanelCmds = {}, toDeviceCmds = {};
    LinkSection info = {}, toPanelAudio = {}, toDeviceAudio = {}, events = {};
    uint32_t myStamp = 0;
    bool joined = false;
    int turn = 0;
    long long renderedFrames = 0;
};

bool ParseInt(const char* text, int* value)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (!text[0] || *end)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool ParseList(const char* text, std::vector<int>* out)
{
    out->clear();
    if (strcmp(text, "none") == 0)
        return true;
    int a = 0, b = 0;
    if (sscanf(text, "%d-%d", &a, &b) == 2 && strchr(text, '-')) {
        for (int i = a; i <= b; ++i)
            out->push_back(i);
        return true;
    }
    std::string s(text);
    size_t start = 0;
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int v = 0;
        if (!ParseInt(item.c_str(), &v))
            return false;
        out->push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

bool ParseRequest(const char* text, Request* request)
{
    char kind[16] = {};
    int value = 0, turn = 0;
    if (sscanf(text, "%15[a-z]:%d@%d", kind, &value, &turn) != 3)
        return false;
    if (strcmp(kind, "tempo") == 0)
        request->type = kLinkEventTempo;
    else if (strcmp(kind, "play") == 0)
        request->type = kLinkEventPlay;
    else if (strcmp(kind, "stop") == 0)
        request->type = kLinkEventStop;
    else if (strcmp(kind, "loop") == 0)
        request->type = kLinkEventLoop;   // start and end both the value
    else
        return false;
    request->value = value;
    request->turn = turn;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (a == "--no-audio") { o->audio = false; continue; }
        if (a == "--events") { o->events = true; continue; }
        if (!next) return false;
        ++i;
        if (a == "--name") o->name = next;
        else if (a == "--frames") ok = ParseInt(next, &o->frames);
        else if (a == "--channels") ok = ParseInt(next, &o->channels);
        else if (a == "--to-device") ok = ParseList(next, &o->toDevice);
        else if (a == "--to-panel") ok = ParseList(next, &o->toPanel);
        else if (a == "--turn-delay-ms") ok = ParseInt(next, &o->turnDelayMs);
        else if (a == "--stall-at") ok = ParseInt(next, &o->stallAt);
        else if (a == "--stall-ms") ok = ParseInt(next, &o->stallMs);
        else if (a == "--stall-event") o->stallEvent = next;
        else if (a == "--leave-at") ok = ParseInt(next, &o->leaveAt);
        else if (a == "--hostile") o->hostile = next;
        else if (a == "--run-ms") ok = ParseInt(next, &o->runMs);
        else if (a == "--request") {
            Request r = {};
            ok = ParseRequest(next, &r);
            o->requests.push_back(r);
        } else return false;
        if (!ok) return false;
    }
    return true;
}

// "all" is every hostile value except the undersized information section, which would keep
// the device from reading the rest.
bool Hostile(const Panel& p, const char* what)
{
    return p.options.hostile == what || (p.options.hostile == "all" && strcmp(what, "info") != 0);
}

std::string ObjectName(const Panel& p, const char* suffix)
{
    return std::string(p.names.baseName) + suffix;
}

bool OpenSection(Panel& p, const char* suffix, LinkSection* section)
{
    return MapLinkSection(ObjectName(p, suffix).c_str(), section, 0, false) == 0;
}

bool CreateSection(Panel& p, const char* suffix, LinkSection* section, size_t size)
{
    return MapLinkSection(ObjectName(p, suffix).c_str(), section, size, false) == 0;
}

void Append(LinkSection& queueSection, int command)
{
    LinkCommandQueue* queue = static_cast<LinkCommandQueue*>(queueSection.view);
    if (queue->count >= 0 && queue->count < kLinkCommandSlots)
        queue->slots[queue->count++] = command;
}

// Leaves the link: clears the panel's stamp, gives the token back and, when the panel had
// joined, releases the device's turn so that a device waiting for it wakes.
void Leave(Panel& p)
{
    if (p.stamp.view && p.joined)
        static_cast<volatile LinkStamp*>(p.stamp.view)->panel = 0;
    if (p.token && p.tokenHeld)
        ReleaseSemaphore(p.token, 1, nullptr);
    if (p.deviceTurn && p.joined)
        ReleaseSemaphore(p.deviceTurn, 1, nullptr);
    for (HANDLE* h : {&p.token, &p.panelTurn, &p.deviceTurn}) {
        if (*h)
            CloseHandle(*h);
        *h = nullptr;
    }
    p.tokenHeld = false;
    for (LinkSection* s : {&p.stamp, &p.toPanelCmds, &p.toDeviceCmds, &p.info, &p.toPanelAudio,
                           &p.toDeviceAudio, &p.events})
        UnmapLinkSection(s);
    p.joined = false;
}

int BufferFrames(const Panel& p)
{
    return p.options.frames < kLinkMinBufferFrames ? kLinkMinBufferFrames : p.options.frames;
}

void FillInfo(Panel& p)
{
    PanelInfoRecord* info = static_cast<PanelInfoRecord*>(p.info.view);
    if (p.info.size < sizeof(PanelInfoRecord)) {
        // Hostile "info": a record that does not fit its section, claiming everything.
        memset(p.info.view, 0xFF, p.info.size);
        return;
    }
    memset(info, 0, sizeof(*info));
    info->blockFrames = p.options.frames;
    info->panelChannels = p.options.channels;
    for (int c : p.options.toPanel)
        if (c >= 0 && c < kLinkMaxChannels)
            info->toPanelEnabled[c] = 1;
    for (int c : p.options.toDevice)
        if (c >= 0 && c < kLinkMaxChannels)
            info->toDeviceEnabled[c] = 1;
    for (int r = 0; r < 3; ++r) {
        info->eventChannels[r].flags = 1;
        snprintf(info->eventChannels[r].name, sizeof(info->eventChannels[r].name), "Panel %d", r + 1);
    }
    if (Hostile(p, "frames")) {
        info->blockFrames = 0x7fffffff;
        info->panelChannels = 100000;
        for (int c = 0; c < kLinkMaxChannels; ++c)
            info->toPanelEnabled[c] = info->toDeviceEnabled[c] = -1;
    }
    if (Hostile(p, "negative"))
        info->blockFrames = -64;
    if (Hostile(p, "names")) {
        for (PanelEventChannelRecord& r : info->eventChannels) {
            r.flags = -1;
            memset(r.name, 'A', sizeof(r.name));
        }
    }
}

void RenderBlock(Panel& p)
{
    if (!p.toDeviceAudio.view)
        return;
    const int frames = BufferFrames(p);
    float* buffer = static_cast<float*>(p.toDeviceAudio.view);
    size_t room = p.toDeviceAudio.size / sizeof(float);
    size_t k = 0;
    for (int c : p.options.toDevice) {
        if (c < 0 || c >= kLinkMaxChannels)
            continue;
        for (int n = 0; n < frames && k < room; ++n, ++k)
            buffer[k] = static_cast<float>(c * 65536 + (p.renderedFrames + n) % 65536);
    }
    p.renderedFrames += p.options.frames;
}

void PutEvent(LinkEventQueue* queue, int type, int a, int b)
{
    if (queue->count < 0 || queue->count >= kLinkEventCapacity)
        return;
    LinkEvent& e = queue->events[queue->count++];
    memset(&e, 0, sizeof(e));
    e.type = type;
    memcpy(e.data, &a, 4);
    memcpy(e.data + 4, &b, 4);
}

void WriteEvents(Panel& p, bool rendered)
{
    LinkEventQueue* queue = static_cast<LinkEventQueue*>(p.events.view);
    queue->readIndex = 0;
    queue->count = 0;
    queue->reserved = 0;
    queue->capacity = kLinkEventCapacity;
    if (rendered && p.options.events) {
        // A note-on at the start and in the middle of every rendered block.
        PutEvent(queue, kLinkEventMidi, 0, 0);
        PutEvent(queue, kLinkEventMidi, p.options.frames / 2, 0);
        LinkEvent& e = queue->events[queue->count - 1];
        uint16_t fields[5] = {0x90, 60, 100, 0, 0};
        memcpy(e.data + 8, fields, sizeof(fields));
    }
    for (const Request& r : p.options.requests)
        if (r.turn == p.turn)
            PutEvent(queue, r.type, r.value, r.type == kLinkEventLoop ? r.value : 0);
    if (Hostile(p, "queues")) {
        queue->readIndex = 4000;
        queue->count = 1000000;
        queue->capacity = 1000000000;
    }
}

bool Join(Panel& p)
{
    p.token = OpenLinkSemaphore(ObjectName(p, LINK_SUFFIX_TOKEN).c_str(), false);
    p.panelTurn = OpenLinkSemaphore(ObjectName(p, LINK_SUFFIX_PANEL_TURN).c_str(), false);
    p.deviceTurn = OpenLinkSemaphore(ObjectName(p, LINK_SUFFIX_DEVICE_TURN).c_str(), false);
    bool ok = p.token && p.panelTurn && p.deviceTurn && OpenSection(p, LINK_SUFFIX_STAMP, &p.stamp) &&
              OpenSection(p, LINK_SUFFIX_TO_PANEL_CMDS, &p.toPanelCmds) &&
              OpenSection(p, LINK_SUFFIX_TO_DEVICE_CMDS, &p.toDeviceCmds);
    volatile LinkStamp* stamp = ok ? static_cast<volatile LinkStamp*>(p.stamp.view) : nullptr;
    ok = ok && stamp->device != 0 && WaitForSingleObject(p.token, 0) == WAIT_OBJECT_0;
    p.tokenHeld = ok;
    const size_t infoSize = Hostile(p, "info") ? 4096 : sizeof(PanelInfoRecord);
    ok = ok && CreateSection(p, LINK_SUFFIX_PANEL_INFO, &p.info, infoSize) &&
         CreateSection(p, LINK_SUFFIX_TO_DEVICE_EVENTS, &p.events, sizeof(LinkEventQueue));
    if (!ok) {
        Leave(p);
        return false;
    }
    FillInfo(p);
    WriteEvents(p, false);
    Append(p.toDeviceCmds, kCmdPanelInfoReady);
    if (p.options.audio) {
        const size_t blockBytes = static_cast<size_t>(BufferFrames(p)) * sizeof(float);
        size_t toPanelBytes = blockBytes * p.options.toPanel.size();
        size_t toDeviceBytes = blockBytes * p.options.toDevice.size();
        if (Hostile(p, "frames"))
            toPanelBytes = toDeviceBytes = 4096;
        if ((toPanelBytes == 0 || CreateSection(p, LINK_SUFFIX_TO_PANEL_AUDIO, &p.toPanelAudio, toPanelBytes)) &&
            (toDeviceBytes == 0 || CreateSection(p, LINK_SUFFIX_TO_DEVICE_AUDIO, &p.toDeviceAudio, toDeviceBytes))) {
            RenderBlock(p);
            Append(p.toDeviceCmds, kCmdAudioReady);
            Append(p.toDeviceCmds, kCmdBlockReady);
        }
    }
    p.myStamp = stamp->device;
    stamp->panel = p.myStamp;   // last: the device sees the panel only when all is in place
    p.joined = true;
    return true;
}

void ShowProgress(Panel& p, int32_t progress)
{
    if (p.info.size >= sizeof(PanelInfoRecord))
        static_cast<volatile PanelInfoRecord*>(p.info.view)->panelReserved = progress;
}

// Waits for the named event until the deadline; false when it was not set.
bool WaitForEvent(const std::string& name, DWORD deadline)
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
    if (!event)
        return false;
    const LONG left = static_cast<LONG>(deadline - GetTickCount());
    const bool set = left > 0 && WaitForSingleObject(event, static_cast<DWORD>(left)) == WAIT_OBJECT_0;
    CloseHandle(event);
    return set;
}

// One turn; false when the panel did not answer.
bool Turn(Panel& p, DWORD deadline)
{
    ++p.turn;
    ShowProgress(p, 2 * p.turn - 1);
    LinkCommandQueue* fromDevice = static_cast<LinkCommandQueue*>(p.toPanelCmds.view);
    bool render = false;
    int count = fromDevice->count;
    for (int i = 0; i >= 0 && i < count && i < kLinkCommandSlots; ++i)
        if (fromDevice->slots[i] == kCmdRenderNextBlock)
            render = true;
    fromDevice->count = 0;
    if (render)
        RenderBlock(p);
    WriteEvents(p, render);
    if (render)
        Append(p.toDeviceCmds, kCmdBlockReady);
    if (Hostile(p, "queues")) {
        LinkCommandQueue* toDevice = static_cast<LinkCommandQueue*>(p.toDeviceCmds.view);
        if (p.turn % 2 == 0)
            for (int i = 0; i < kLinkCommandSlots; ++i)
                toDevice->slots[i] = i % 3 == 0 ? 2 : 0x7fffffff - i;
        // Every other turn, so that the panel's sections still get mapped in between.
        if (p.turn % 2 == 0) {
            toDevice->count = p.turn % 4 ? 100000 : -7;
            fromDevice->count = -9;
        }
    }
    if (p.options.turnDelayMs > 0)
        Sleep(p.options.turnDelayMs);
    if (p.turn == p.options.stallAt) {
        if (!p.options.stallEvent.empty()) {
            if (!WaitForEvent(p.options.stallEvent, deadline))
                return false;
        } else if (p.options.stallMs < 0) {
            // Silent: never answer again.
            while (GetTickCount() < deadline)
                Sleep(50);
            return false;
        } else {
            Sleep(p.options.stallMs);
        }
    }
    ShowProgress(p, 2 * p.turn);
    ReleaseSemaphore(p.deviceTurn, 1, nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Panel p;
    if (!ParseOptions(argc, argv, &p.options)) {
        fprintf(stderr, "ReWirePanel: bad arguments\n");
        return 2;
    }
    MakeLinkBaseName(p.options.name.c_str(), p.names.baseName);
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(p.options.runMs);
    while (static_cast<LONG>(deadline - GetTickCount()) > 0) {
        if (!p.joined) {
            if (!Join(p))
                Sleep(10);
            continue;
        }
        DWORD wait = WaitForSingleObject(p.panelTurn, 20);
        volatile LinkStamp* stamp = static_cast<volatile LinkStamp*>(p.stamp.view);
        if (stamp->device != p.myStamp) {
            // The device closed or made the link again: leave, then join anew.
            Leave(p);
            continue;
        }
        if (wait == WAIT_OBJECT_0 && Turn(p, deadline) && p.turn == p.options.leaveAt)
            break;
    }
    if (p.joined)
        Leave(p);
    return 0;
}
