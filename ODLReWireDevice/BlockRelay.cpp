// The per-block relay between the host and the panel.
#include "BlockRelay.h"

#include "LinkClock.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Works through one host block at a time in DriveAudioBlock: it refreshes the link, publishes the
// transport, queues the host's events, then loops over handshakes that copy panel frames and
// collect panel events until the block is full or cleared to silence. Panel and host blocks may
// differ in length, so PanelLink carries the unread frame count from call to call and event frames
// are shifted to match. Play, stop and tempo wishes are parked in HostRequests and sent by
// RunHostRequests after the loop, across several blocks if needed. The conversion table near the
// top decides which event types pass between the two sides.
const double kTicksPerQuarter = 15360.0;

enum {
    kStopWaitMs = 500,
    kPlayWaitMs = 500,
    kPlayAfterTempoWaitMs = 50,
    kPlayAfterTempoBlocks = 5,
};

bool TestBit(const uint32_t* bits, int i)
{
    return (bits[i >> 5] >> (i & 31)) & 1u;
}

void SetBit(uint32_t* bits, int i, bool on)
{
    if (on)
        bits[i >> 5] |= 1u << (i & 31);
    else
        bits[i >> 5] &= ~(1u << (i & 31));
}

// Event fields are addressed by their offset in the 24-byte event.
int32_t GetInt32(const uint8_t* data, int offset)
{
    int32_t value;
    memcpy(&value, data + offset - 4, sizeof(value));
    return value;
}

void PutInt32(uint8_t* data, int offset, int32_t value)
{
    memcpy(data + offset - 4, &value, sizeof(value));
}

void CopyField(uint8_t* to, const uint8_t* from, int offset, int bytes)
{
    memcpy(to + offset - 4, from + offset - 4, bytes);
}

// The event types of the host and of the link, pairwise, with the fields both copy as they are
// (offset in the event, bytes). The frame of a MIDI event and the loop positions are handled
// where they are shifted or filled in.
struct EventKind {
    // The types have different widths on the two sides, so they are mapped through this table and
    // not cast. A field pair with 0 bytes is an unused slot.
    uint16_t hostType;
    int32_t linkType;
    uint8_t fields[2][2];
};

// Offsets must be 4 or more and must stay inside the event. For MIDI, {12, 10} copies bytes 12 to
// 21 and leaves the frame at offset 4 to the caller; for a loop, {4, 8} takes both positions and
// {12, 1} the byte after them.
const EventKind kEventKinds[] = {
    {kHostEventMidi, kLinkEventMidi, {{12, 10}, {0, 0}}},
    {kHostEventTempo, kLinkEventTempo, {{4, 4}, {0, 0}}},
    {kHostEventSignature, kLinkEventSignature, {{4, 2}, {0, 0}}},
    {kHostEventPosition, kLinkEventPosition, {{4, 4}, {0, 0}}},
    {kHostEventLoop, kLinkEventLoop, {{4, 8}, {12, 1}}},
    {kHostEventPlay, kLinkEventPlay, {{0, 0}, {0, 0}}},
    {kHostEventStop, kLinkEventStop, {{0, 0}, {0, 0}}},
    {kHostEventRequest, kLinkEventRequest, {{4, 4}, {0, 0}}},
    {kHostEventNotice, kLinkEventNotice, {{0, 0}, {0, 0}}},
};

// Null means the type has no counterpart; both relay directions then skip the event.
const EventKind* KindOfHostType(uint16_t type)
{
    for (const EventKind& kind : kEventKinds)
        if (kind.hostType == type)
            return &kind;
    return nullptr;
}

const EventKind* KindOfLinkType(int32_t type)
{
    for (const EventKind& kind : kEventKinds)
        if (kind.linkType == type)
            return &kind;
    return nullptr;
}

void CopyFields(const EventKind& kind, uint8_t* to, const uint8_t* from)
{
    for (const uint8_t* field : kind.fields)
        if (field[1] > 0)
            CopyField(to, from, field[0], field[1]);
}

// Claims the next slot and counts it at once, or returns null when there is no array or no room.
// Callers clear a pending request only after a non-null result, so a full output delays the
// request and does not lose it.
HostEvent* AppendHostEvent(HostBlockOutput* output, uint16_t type)
{
    if (!output->events || output->eventCount >= output->eventCapacity)
        return nullptr;
    HostEvent* event = &output->events[output->eventCount++];
    // The host's array may hold old data; zeroing makes the fields that CopyFields leaves out well
    // defined.
    memset(event, 0, sizeof(*event));
    event->type = type;
    return event;
}

// The device-to-panel audio: the host gives the device no input, so the panel's enabled
// device-to-panel channels get silence, and the block counts as written.
void WriteSilenceToPanel(PanelLink* link)
{
    const int bufferFrames = link->blockFrames < kLinkMinBufferFrames ? kLinkMinBufferFrames : link->blockFrames;
    for (int i = 0; i < kLinkMaxChannels; ++i)
        if (float* buffer = link->toPanelBuffers[i])
            memset(buffer, 0, static_cast<size_t>(bufferFrames) * sizeof(float));
    // Marking the whole block as written also makes the caller's test false, so the same block is
    // not silenced again on the next pass.
    link->toPanelFramesWritten = link->blockFrames;
}

bool DeadlinePassed(DWORD deadline)
{
    // The signed difference survives the wrap of the 32-bit millisecond counter. With a deadline
    // of 0x10 and a clock of 0xFFFFFFF0 the difference is -32, so the deadline has not passed,
    // though a plain comparison would say it had.
    return static_cast<LONG>(CurrentLinkClock().Milliseconds() - deadline) > 0;
}

void Wait(HostRequests* requests, bool expectPlaying, DWORD milliseconds)
{
    requests->waitingForHost = true;
    requests->expectPlaying = expectPlaying;
    requests->deadline = CurrentLinkClock().Milliseconds() + milliseconds;
}

// Sends at most one request per block, and none while an earlier one awaits its effect. A stop
// goes first, then a tempo, then a play. A tempo change during playback becomes a sequence spread
// over blocks: stop, wait for the host to halt, tempo, pause, play.
void RunHostRequests(HostRequests* requests, const HostBlockInput* input, HostBlockOutput* output)
{
    const bool hostPlaying = input->playing != 0;
    // The wait ends when the host reaches the expected state or the deadline passes, so a host
    // that ignores a request cannot block later ones for good.
    if (requests->waitingForHost &&
        (hostPlaying == requests->expectPlaying || DeadlinePassed(requests->deadline)))
        requests->waitingForHost = false;
    // A countdown of 5 holds back the next four calls (4, 3, 2, 1) and lets the fifth go on. The
    // wait above is still updated during those calls.
    if (requests->retryCountdown > 0 && --requests->retryCountdown > 0)
        return;
    // Requests go only into an empty output, so a block that already carries panel events
    // postpones them.
    if (requests->waitingForHost || output->eventCount != 0)
        return;
    if (requests->transportPending && !requests->transportPlay) {
        if (AppendHostEvent(output, kHostEventStop)) {
            requests->transportPending = false;
            Wait(requests, false, kStopWaitMs);
        }
    } else if (requests->tempoPending) {
        // Nothing is sent in this call: the tempo stays pending and the next call sends the stop.
        // If the host is still playing when the stop's wait runs out, this branch asks for the
        // stop again.
        if (hostPlaying) {
            requests->transportPending = true;
            requests->transportPlay = false;
            requests->playAfterTempo = true;
        } else if (HostEvent* event = AppendHostEvent(output, kHostEventTempo)) {
            PutInt32(event->data, 4, requests->tempo);
            requests->tempoPending = false;
            if (requests->playAfterTempo) {
                requests->playAfterTempo = false;
                requests->transportPending = true;
                requests->transportPlay = true;
                // The host is stopped here, so this wait normally runs to its deadline. Both the
                // 50 ms and the block countdown must be over before the play is sent.
                Wait(requests, true, kPlayAfterTempoWaitMs);
                requests->retryCountdown = kPlayAfterTempoBlocks;
            }
        }
    } else if (requests->transportPending && requests->transportPlay) {
        if (AppendHostEvent(output, kHostEventPlay)) {
            requests->transportPending = false;
            Wait(requests, true, kPlayWaitMs);
        }
    }
}

}  // namespace

void UpdateTransportInfo(TransportRecord* transport, const HostBlockInput* input)
{
    transport->zero[0] = transport->zero[1] = 0.0;
    // The host's tempo is in thousandths: 120000 gives 120 quarters per minute, which at 44100 Hz
    // is 22050 samples per quarter. A tempo of zero or less gives 0 and avoids the division.
    const double quartersPerMinute = static_cast<double>(input->tempo) * 0.001;
    transport->samplesPerQuarter = quartersPerMinute > 0.0 ? transport->sampleRate * 60.0 / quartersPerMinute : 0.0;
    transport->signatureNumerator = input->signatureNumerator;
    transport->signatureDenominator = input->signatureDenominator;
    const double q = input->songPosition / kTicksPerQuarter;
    transport->positionQuarters = q;
    transport->positionSamples = q * transport->samplesPerQuarter;
    // A meter of no length has no bars: the position counts as bar 1, beat 1.
    const double quartersPerBar = input->signatureNumerator > 0 && input->signatureDenominator > 0
                                      ? input->signatureNumerator * 4.0 / input->signatureDenominator
                                      : 0.0;
    if (quartersPerBar > 0.0) {
        // Bars and beats count from 1. In 4/4 at tick 92160, q is 6, one whole bar has passed, so
        // bar is 2 and beat is trunc(4 * (6 - 4) / 4 + 1) = 3.
        const double bars = std::trunc(q / quartersPerBar);
        transport->bar = static_cast<int32_t>(bars) + 1;
        transport->beat = static_cast<int32_t>(
            std::trunc(input->signatureNumerator * (q - bars * quartersPerBar) / quartersPerBar + 1.0));
    } else {
        transport->bar = 1;
        transport->beat = 1;
    }
    transport->quarterFraction = q - std::trunc(q);
    transport->playing = input->playing != 0 ? 1 : 0;
    transport->loopOn = input->loopOn;
    transport->loopStartQuarters = input->loopStart / kTicksPerQuarter;
    transport->loopEndQuarters = input->loopEnd / kTicksPerQuarter;
    transport->endMarker = kTransportEndMarker;
}

// Rebuilds the queue from scratch for this block. Events beyond the capacity are dropped, and
// unknown types are skipped but still use up part of the number taken, so count can be lower than
// take.
void SendHostEvents(const HostBlockInput* input, LinkEventQueue* queue, int frameShift)
{
    queue->readIndex = 0;
    queue->count = 0;
    queue->reserved = 0;
    if (!input->events || input->eventCount <= 0)
        return;
    // The capacity is read from the queue itself, so a value outside 1 to kLinkEventCapacity is
    // replaced by that limit before it bounds the writes.
    const int capacity = queue->capacity > 0 && queue->capacity <= kLinkEventCapacity ? queue->capacity : kLinkEventCapacity;
    const int take = input->eventCount < capacity ? input->eventCount : capacity;
    int written = 0;
    for (int k = 0; k < take; ++k) {
        const HostEvent& from = input->events[k];
        const EventKind* kind = KindOfHostType(from.type);
        if (!kind)
            continue;
        LinkEvent to;
        memset(&to, 0, sizeof(to));
        to.type = kind->linkType;
        CopyFields(*kind, to.data, from.data);
        if (from.type == kHostEventMidi)
            PutInt32(to.data, 4, GetInt32(from.data, 4) + frameShift);
        queue->events[written++] = to;
    }
    // The count is stored after the entries, having been 0 while they were written.
    queue->count = written;
}

// Takes the smaller of what the panel has left and what the host still needs, and returns that
// number so the caller can advance. With a 512-frame block and 312 frames left, reading starts at
// 200. Channels the panel does not supply are marked unfilled and their buffers are not touched.
int CopyPanelAudio(PanelLink* link, const HostBlockInput* input, HostBlockOutput* output, int framesWanted,
                   int hostOffset)
{
    const int available = link->panelFramesAvailable;
    const int n = available < framesWanted ? available : framesWanted;
    // The read position in the panel's block; the block geometry is the one taken at map time,
    // so the position and n stay inside every buffer.
    const int position = link->blockFrames - available;
    link->panelFramesAvailable = available - n;
    const PanelInfoRecord* info = PanelInfo(link);
    // The volatile read fetches the shared value once, so one count applies to all channels of
    // this copy.
    const int32_t panelChannels = info ? *static_cast<const volatile int32_t*>(&info->panelChannels) : 0;
    for (int i = 0; i < kDeviceMaxChannels; ++i) {
        if (!TestBit(input->wantedChannels, i))
            continue;
        float* from = link->toDeviceBuffers[i];
        float* to = input->channelBuffers[i];
        if (i < panelChannels && from && to) {
            memcpy(to + hostOffset, from + position, static_cast<size_t>(n) * sizeof(float));
            // Consumed frames are zeroed, so they cannot be heard again if the same place is read
            // before new audio is written there.
            memset(from + position, 0, static_cast<size_t>(n) * sizeof(float));
            SetBit(output->filledChannels, i, true);
        } else {
            SetBit(output->filledChannels, i, false);
        }
    }
    return n;
}

// Clears the wanted channels from frame 0 over the full block, including frames an earlier pass
// copied: a block that runs dry becomes silent as a whole. Channels with a buffer count as filled,
// since silence is valid content.
void ClearHostOutput(const HostBlockInput* input, HostBlockOutput* output)
{
    const int frames = input->frames > 0 ? input->frames : 0;
    for (int i = 0; i < kDeviceMaxChannels; ++i) {
        if (!TestBit(input->wantedChannels, i))
            continue;
        float* buffer = input->channelBuffers[i];
        if (buffer)
            memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float));
        SetBit(output->filledChannels, i, buffer != nullptr);
    }
}

// Splits the panel's events in two: tempo, play and stop are stored as requests, where a later one
// replaces an earlier one, and the rest are converted and appended to the host's output. Nothing
// is read when the output has no room at the start.
void ReceivePanelEvents(PanelLink* link, HostRequests* requests, const HostBlockInput* input,
                        HostBlockOutput* output, int frameShift)
{
    int count = 0;
    const LinkEvent* events = PanelEvents(link, &count);
    if (!events || !output->events || output->eventCount >= output->eventCapacity)
        return;
    const unsigned room = output->eventCapacity - output->eventCount;
    const unsigned take = static_cast<unsigned>(count) < room ? static_cast<unsigned>(count) : room;
    for (unsigned k = 0; k < take; ++k) {
        LinkEvent from;
        memcpy(&from, &events[k], sizeof(from));   // one reading of what the panel wrote
        switch (from.type) {
        case kLinkEventTempo:
            requests->tempoPending = true;
            requests->tempo = GetInt32(from.data, 4);
            continue;
        case kLinkEventPlay:
        case kLinkEventStop:
            requests->transportPending = true;
            requests->transportPlay = from.type == kLinkEventPlay;
            continue;
        default:
            break;
        }
        const EventKind* kind = KindOfLinkType(from.type);
        if (!kind)
            continue;
        long long frame = 0;
        if (from.type == kLinkEventMidi) {
            // Summed in 64 bits so that a large panel frame plus the shift cannot overflow before
            // the range test.
            frame = static_cast<long long>(GetInt32(from.data, 4)) + frameShift;
            if (frame < 0 || frame > INT32_MAX)
                continue;   // no place in any block
        }
        HostEvent* to = AppendHostEvent(output, kind->hostType);
        if (!to)
            break;
        CopyFields(*kind, to->data, from.data);
        if (from.type == kLinkEventMidi)
            PutInt32(to->data, 4, static_cast<int32_t>(frame));
        if (from.type == kLinkEventLoop) {
            // A negative position stands for the host's own loop start or end.
            const int32_t start = GetInt32(from.data, 4), end = GetInt32(from.data, 8);
            PutInt32(to->data, 4, start < 0 ? input->loopStart : start);
            PutInt32(to->data, 8, end < 0 ? input->loopEnd : end);
        }
    }
}

void DriveAudioBlock(DeviceState* device, const HostBlockInput* input, HostBlockOutput* output)
{
    if (!input || !output)
        return;
    PanelLink* link = &device->link;
    const int frames = input->frames > 0 ? input->frames : 0;
    // Must come before any append, since AppendHostEvent continues from this count.
    output->eventCount = 0;

    // The flag stays set while there is no transport record, so the change is applied in a later
    // block. The command is posted only if the stored rate really differs.
    if (device->sampleRateChanged) {
        if (TransportRecord* transport = LinkTransport(link)) {
            const double rate = device->hostSampleRate;
            if (transport->sampleRate != rate) {
                transport->sampleRate = rate;
                PostLinkCommand(link, kCmdSampleRateChanged);
            }
            device->sampleRateChanged = false;
        }
    }

    // Link upkeep. A link left open without a waiting handshake (released by the watchdog
    // before a panel joined) is made again too, or it could never become alive.
    if (!LinkAlive(link) && !(link->state == kLinkOpen && link->handshake == kHandshakeWaiting)) {
        // Noted before the link is closed, because closing may change the state this test depends
        // on. Only a link that had a panel counts as lost.
        if (link->state == kLinkLinked || link->state == kLinkStreaming)
            device->requests.linkLostPending = true;
        if (link->state != kLinkClosed)
            CloseDeviceLink(link);
        if (OpenDeviceLink(link, device->config.name) == 0)
            if (TransportRecord* transport = LinkTransport(link))
                transport->sampleRate = device->hostSampleRate;
    }

    if (TransportRecord* transport = LinkTransport(link)) {
        UpdateTransportInfo(transport, input);
        PostTransportCommand(link);
    }
    if (input->eventCount > 0 && input->events) {
        if (LinkEventQueue* queue = DeviceEventQueue(link)) {
            // Done before the loop, while panelFramesAvailable still holds the remainder of the
            // previous host block.
            SendHostEvents(input, queue, link->panelFramesAvailable);
            PostLinkCommand(link, kCmdHostEvents);
        }
    }

    int filled = 0;
    int left = frames;
    // Each pass uses up the rest of one panel block. With 64 frames left over, 256-frame panel
    // blocks and a 256-frame host block, the first pass copies 64 frames and the second 192,
    // leaving 64 for the next call.
    for (;;) {
        if (link->state == kLinkStreaming && link->toPanelChannels > 0 && link->panelFramesAvailable == 0 &&
            link->toPanelFramesWritten < link->blockFrames)
            WriteSilenceToPanel(link);
        bool end = RunLinkHandshake(link) != 0;
        // Taken before the copy advances filled, so events get the host offset where this pass
        // began: 0, then 64 in the example above.
        const int shift = filled;
        if (left > 0) {
            if (link->state == kLinkStreaming && link->panelFramesAvailable > 0) {
                const int n = CopyPanelAudio(link, input, output, left, filled);
                left -= n;
                filled += n;
                if (left == 0)
                    end = true;
            } else {
                ClearHostOutput(input, output);
                end = true;
            }
        } else {
            end = true;
        }
        if (link->toDeviceEvents.view)
            ReceivePanelEvents(link, &device->requests, input, output, shift);
        if (end)
            break;
    }

    // Runs after the loop because it needs the final event count and the newest panel requests.
    // The link-lost notice follows it, so the notice does not hold back a request in the same
    // block.
    RunHostRequests(&device->requests, input, output);
    if (device->requests.linkLostPending && AppendHostEvent(output, kHostEventNotice))
        device->requests.linkLostPending = false;
}
