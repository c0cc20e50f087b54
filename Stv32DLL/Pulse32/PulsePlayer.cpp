// Pulse32's player: the events of a tick played through their tracks, the
// pending note-offs, the ring of played keys and the metronome click.
#include "PulseState.h"

#include <cmath>
#include <cstring>

namespace pulse {

// ---------------------------------------------------------------- keys and notes

// Caller holds the lock.
static void WriteKeyEntry(uint8_t on, uint8_t note, uint8_t track, uint8_t keyTag) {
    KeyEntry& entry = g.keyRing[g.keyWrite];
    entry.On = on;
    entry.Note = note;
    entry.Track = track;
    if (on)
        entry.KeyTag = keyTag;
    g.keyWrite = static_cast<int16_t>((g.keyWrite + 1) % kKeyRingSize);
}

static uint32_t NoteOffMessage(const NoteOffNode& node) {
    return (node.Status & 0x8Fu) | (static_cast<uint32_t>(node.Note) << 8) |
           (static_cast<uint32_t>(node.ReleaseVelocity) << 16);
}

// Caller holds the lock.
static void ReleaseNode(NoteOffNode* node) {
    std::memset(node, 0, sizeof *node);
    node->Next = g.freeNodes;
    g.freeNodes = node;
}

// Caller holds the lock.
void ResetNoteOffPool() {
    while (g.pendingNodes) {
        NoteOffNode* node = g.pendingNodes;
        g.pendingNodes = node->Next;
        ReleaseNode(node);
    }
}

// Ages the pending note-offs by one tick and sends those that end.
// Caller holds the lock.
void AgeNoteOffs(Outbox& out) {
    NoteOffNode** link = &g.pendingNodes;
    while (NoteOffNode* node = *link) {
        if (--node->TicksLeft > 0) {
            link = &node->Next;
            continue;
        }
        *link = node->Next;
        if (PULSE_CHECK(node->Port, "on->Port")) {
            out.Send(node->Port - 1, NoteOffMessage(*node));
            WriteKeyEntry(0, node->Note, node->Track, 0);
        }
        ReleaseNode(node);
    }
}

// A free node for a new note; with all in use the oldest pending note ends
// now to make room.  Caller holds the lock.
static NoteOffNode* TakeNode(Outbox& out) {
    if (NoteOffNode* node = g.freeNodes) {
        g.freeNodes = node->Next;
        return node;
    }
    NoteOffNode** link = &g.pendingNodes;
    if (!*link)
        return nullptr;
    while ((*link)->Next)
        link = &(*link)->Next;
    NoteOffNode* oldest = *link;
    *link = nullptr;
    if (oldest->Port) {
        out.Send(oldest->Port - 1, NoteOffMessage(*oldest));
        WriteKeyEntry(0, oldest->Note, oldest->Track, 0);
    }
    return oldest;
}

// ---------------------------------------------------------------- click

// Caller holds the lock.
static void EndClick(Outbox& out) {
    if (g.clickOnSpeaker)
        platform->SpeakerOff();
    else
        out.Send(g.clickOutput, g.clickMessage & 0x00FFFFu);
    g.clickCountdown = 0;
}

// Caller holds the lock.
void CountDownClick(int64_t elapsedMicroseconds, Outbox& out) {
    if (g.clickCountdown == 0)
        return;
    int64_t left = g.clickCountdown - elapsedMicroseconds;
    if (left > 0) {
        g.clickCountdown = static_cast<int32_t>(left);
        return;
    }
    EndClick(out);
}

// Caller holds the lock.
void PlayClick(bool bar, Outbox& out) {
    if (g.clickCountdown != 0)
        EndClick(out);   // a click still sounding ends before the next starts
    const ClickSound& sound = bar ? g.click.Bar : g.click.Beat;
    if (g.click.Device != 0) {
        g.clickOnSpeaker = false;
        g.clickOutput = sound.Output ? 1 : 0;
        g.clickMessage = (0x90u + (sound.Channel & 0x0Fu)) | (static_cast<uint32_t>(sound.Pitch) << 8) |
                         (static_cast<uint32_t>(sound.Velocity) << 16);
        g.clickCountdown = sound.Duration ? sound.Duration * 1000 : 1;   // a click of 0 ms still ends
        if (OutputOpen(g.clickOutput))
            out.Send(g.clickOutput, g.clickMessage);
        else
            g.clickCountdown = 0;
        return;
    }
    g.clickOnSpeaker = true;
    double hertz = 440.0 * std::pow(2.0, (sound.Pitch - 69) / 12.0);
    platform->SpeakerOn(static_cast<uint32_t>(hertz + 0.5), sound.Duration);
    g.clickCountdown = sound.Duration ? sound.Duration * 1000 : 1;
}

// ---------------------------------------------------------------- player

// Caller holds the lock.
void PlayEvent(const PlaybackEvent& event, Outbox& out) {
    TrackSettings& track = g.tracks[event.Track & 0x3F];
    int row = event.Track >> 6;
    int output = track.Output ? 1 : 0;
    uint8_t channel = track.Channel[event.Voice] & 0x0F;
    switch (event.Kind) {
    case kEventRowOffset:
        track.RowOffset[row] = static_cast<int8_t>(event.Data1);
        break;
    case kEventChannelMessage:
        if (OutputOpen(output))
            out.Send(output, ((event.Data1 & 0xF0u) + channel) | (static_cast<uint32_t>(event.Data2) << 8) |
                                 (static_cast<uint32_t>(event.Data3) << 16));
        break;
    case kEventNote: {
        // A note moved out of 0-127 has no MIDI number: nothing of it is sent,
        // scheduled or shown.
        int sounding = event.Data1 + track.Transpose + track.RowOffset[row];
        if (!OutputOpen(output) || sounding < 0 || sounding > 127)
            break;
        uint8_t note = static_cast<uint8_t>(sounding);
        uint8_t status = static_cast<uint8_t>(0x90 | channel);
        out.Send(output, status | (static_cast<uint32_t>(note) << 8) | (static_cast<uint32_t>(event.Data2) << 16));
        if (NoteOffNode* node = TakeNode(out)) {
            node->TicksLeft = event.Duration;
            node->Status = status;
            node->Track = event.Track;
            node->Note = note;
            node->Velocity = event.Data2;
            node->ReleaseVelocity = event.Data3;
            node->Port = static_cast<uint8_t>(output + 1);
            node->Next = g.pendingNodes;
            g.pendingNodes = node;
        }
        WriteKeyEntry(1, note, event.Track, event.KeyTag);
        break;
    }
    case kEventTempo:
        ComputeTickLength(static_cast<int16_t>(event.Data1 | (event.Data2 << 8)));
        break;
    default:
        break;
    }
}

// Caller holds the lock.
bool EventPasses(const PlaybackEvent& event) {
    if (event.Voice > 7)
        return false;
    uint8_t play = g.tracks[event.Track & 0x3F].Play[event.Track >> 6];
    if (play == 255)
        return !g.soloOn || event.Voice == g.soloVoice;
    if (play == 254)
        return event.Voice != g.soloVoice;
    return false;
}

}  // namespace pulse

using namespace pulse;

extern "C" {

void PLAPI PLDisableNotes(uint8_t track) {
    Lock lock;
    PULSE_CHECK(g.playbackMode == kRecording || g.playbackMode == kPlaying,
                "playbackMode == kRecording || playbackMode == kPlaying");
    for (NoteOffNode* node = g.pendingNodes; node; node = node->Next)
        if ((node->Track & 0x3F) == track && node->TicksLeft >= 8)
            node->TicksLeft = 1;
}

void PLAPI PLTurnNotesOff(void) {
    Outbox out;
    {
        Lock lock;
        while (NoteOffNode* node = g.pendingNodes) {
            g.pendingNodes = node->Next;
            if (node->Port)
                out.Send(node->Port - 1, NoteOffMessage(*node));
            ReleaseNode(node);
        }
        g.keyWrite = 0;
    }
    out.Flush();
}

int32_t PLAPI PLGetKeyEntry(int16_t* readPosition, KeyEntry* entry) {
    if (!PULSE_CHECK(readPosition && entry, "FALSE"))
        return 0;
    Lock lock;
    int16_t position = *readPosition;
    // A position from outside the ring (the program resets its own to -1)
    // reads as empty and is brought to the write position.
    if (position < 0 || position >= kKeyRingSize) {
        *readPosition = g.keyWrite;
        return 0;
    }
    if (position == g.keyWrite)
        return 0;
    *entry = g.keyRing[position];
    *readPosition = static_cast<int16_t>((position + 1) % kKeyRingSize);
    return 1;
}

}  // extern "C"
