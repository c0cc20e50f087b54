// Feeding the MIDI timing library: starting the performance at a measure with
// the channels set up as the score has them there, keeping one lead time of
// measures queued ahead of the clock, and restarting it elsewhere while the
// clock runs.

#include "midi/PlaybackParts.h"

#include <algorithm>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

int32_t NextRenderMeasure = -1;
int16_t PlayStartTick = 0;
int16_t PlaybackLeadTime = 2000;

namespace {

// Recording, or a recording being started (the clock does not run yet while
// the first measures are queued).
bool Recording()
{
    return RecordingPrepared() || (MidiFunctions.PLPlaybackMode && MidiFunctions.PLPlaybackMode() == kRecording);
}

// The measure performed after one, or -1 when the performance ends there. A
// recording goes on past the end of the score, which grows as it does.
int32_t NextToRender(int16_t index, const MeasureNode* node)
{
    if (Recording())
        return index + 1 < 32767 ? index + 1 : -1;
    const int32_t next = NextPerformedMeasure(PlaybackPerformance, index, node);
    return next < 0 || next >= PlaybackMeasureCount() ? -1 : next;
}

// Every library track from its staff: output, transposition, channels, and
// whether it plays (its plays flag, and its solo byte while a staff is
// soloed). Tracks without a staff are silent.
void SetUpPlaybackTracks()
{
    const int staves = CurrentDocument ? std::min<int>(CurrentDocument->header.staffCount, kTrackCount) : 0;
    const bool solo = CurrentDocument && CurrentDocument->header.soloCount != 0;
    for (int16_t track = 0; track < kTrackCount; ++track) {
        TrackSettings settings = {};
        if (track < staves) {
            const StaffRecord& record = CurrentStaves[track];
            settings.Output = record.port;
            settings.Transpose = record.transpose;
            const uint8_t play = (record.flags & 1) && (!solo || record.solo) ? 255 : 0;
            for (uint8_t& row : settings.Play)
                row = play;
            for (int v = 0; v < 8; ++v)
                settings.Channel[v] = record.channel[v] & 0x0F;
        }
        MidiFunctions.PLSetupTrack(track, &settings);
    }
}

// What SendStartChannelState sends on one output's channel.
struct ChannelStart {
    uint8_t program = 0;          // number + 1, 0 none
    bool bank = false;
    uint8_t controllers[128] = {};
    int volume = -1;              // -1 none
};

struct StartTable {
    bool used[2] = {};
    ChannelStart channels[2][16];
};

void ChaseMarks(PerformanceState& state, int16_t measure, int16_t startTick)
{
    for (int16_t m = 0; m <= measure; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        ForEachLive(node, [&](uint8_t* ev) {
            if (EventKind(ev) != KindMark || (m == measure && EventTime(ev) >= startTick))
                return;
            const uint8_t code = MarkCode(ev);
            if (code >= kFirstOctaveShiftMark && code <= kLastOctaveShiftMark) {
                if (EventLength(ev) <= kOctaveShiftByte)
                    return;
                TrackSettings settings = {};
                MidiFunctions.PLGetTrackSettings(EventStaff(ev), &settings);
                settings.RowOffset[EventRow(ev)] = static_cast<int8_t>(ev[kOctaveShiftByte]);
                MidiFunctions.PLSetupTrack(EventStaff(ev), &settings);
                return;
            }
            RenderMarkEvent(state, ev, m, 1);
        });
    }
}

// The volume a voice with a dynamic starts at: the middle of its range, or a
// random value in it when humanizing, scaled by the staff's volume byte.
int StartVolume(const PerformanceState& state, int staff, int voice, const ScoreSettings& settings)
{
    const VoiceState& v = PerformanceVoice(state, staff, voice);
    if (!settings.HumanizeVelocities)
        return VoiceVolume(state, staff, voice);
    int volume = v.LowerVelocity + (v.UpperVelocity - v.LowerVelocity) * PerformanceRandom() / 32767;
    const uint8_t gain = CurrentStaves[staff].gain[voice];
    if (gain && gain <= 128)
        volume = (volume * gain) >> 7;
    return std::clamp(volume, 0, 127);
}

void CollectStaff(const PerformanceState& state, int staff, StartTable& table, const ScoreSettings& settings)
{
    const StaffRecord& record = CurrentStaves[staff];
    const int output = record.port ? 1 : 0;
    table.used[output] = true;
    const bool singleVoice = CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8;
    auto considered = [&](int v) { return !singleVoice || v == CurrentView->currentVoice; };
    const bool swapped = (record.midiFlags & 0x80) != 0;
    for (int v = 0; v < 8; ++v) {
        if (!considered(v))
            continue;
        ChannelStart& c = table.channels[output][record.channel[v] & 0x0F];
        const VoiceState& voice = PerformanceVoice(state, staff, v);
        if (voice.Program && voice.Program <= 128)
            c.program = voice.Program;
        if (record.bankMsb[v] || record.bankLsb[v]) {
            const uint8_t first = static_cast<uint8_t>(std::clamp(record.bankMsb[v] - 1, 0, 127));
            const uint8_t second = static_cast<uint8_t>(std::clamp(record.bankLsb[v] - 1, 0, 127));
            c.bank = true;
            c.controllers[0] = swapped ? second : first;
            c.controllers[32] = swapped ? first : second;
        }
        if (record.pan[v])
            c.controllers[10] = std::min<uint8_t>(record.pan[v], 127);
        if (record.reverb[v])
            c.controllers[91] = std::min<uint8_t>(record.reverb[v], 127);
        for (int n = 0; n < 128; ++n)
            if (voice.Controllers[n] && n != 0 && n != 32)
                c.controllers[n] = std::min<uint8_t>(voice.Controllers[n], 127);
    }
    if (settings.PlaybackFlags & kPlayNoVolume)
        return;
    // Volumes: the voices with a dynamic first; their volume reaches the
    // staff's other channels; voices without one take the staff's volume.
    bool staffSet[16] = {};
    int dynamicVolume = -1;
    for (int v = 0; v < 8; ++v) {
        if (!considered(v) || PerformanceVoice(state, staff, v).LowerVelocity == 0)
            continue;
        const int channel = record.channel[v] & 0x0F;
        const int volume = StartVolume(state, staff, v, settings);
        table.channels[output][channel].volume = volume;
        staffSet[channel] = true;
        if (dynamicVolume < 0)
            dynamicVolume = volume;
    }
    for (int v = 0; v < 8; ++v) {
        if (!considered(v))
            continue;
        const int channel = record.channel[v] & 0x0F;
        if (staffSet[channel])
            continue;
        const uint8_t gain = record.gain[v];
        table.channels[output][channel].volume = dynamicVolume >= 0 ? dynamicVolume
                                                 : gain && gain <= 128 ? gain - 1
                                                                       : 127;
        staffSet[channel] = true;
    }
}

void Send(int output, uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiFunctions.PLSendMIDIMessage(output, status, data1, data2);
}

} // namespace

int32_t PlaybackLeadMilliseconds()
{
    return PlaybackLeadTime > 0 ? PlaybackLeadTime : 1000;
}

void SendStartChannelState(PerformanceState& state, int16_t measure, int16_t startTick)
{
    if (!CurrentDocument || !MidiLibraryBound())
        return;
    ChaseMarks(state, measure, startTick);
    const ScoreSettings& settings = PlaybackSettings();
    static StartTable table;
    table = StartTable{};
    const int staves = std::min<int>(CurrentDocument->header.staffCount, kPerformanceStaves);
    for (int staff = 0; staff < staves; ++staff)
        CollectStaff(state, staff, table, settings);
    for (int output = 0; output < 2; ++output) {
        if (!table.used[output])
            continue;
        for (uint8_t channel = 0; channel < 16; ++channel) {
            const ChannelStart& c = table.channels[output][channel];
            // The bank goes first: a device takes it with the next program change.
            if (c.bank) {
                Send(output, 0xB0 | channel, 0, c.controllers[0]);
                Send(output, 0xB0 | channel, 32, c.controllers[32]);
            }
            if (c.program)
                Send(output, 0xC0 | channel, static_cast<uint8_t>(c.program - 1), 0);
            for (uint8_t n = 1; n < 128; ++n) {
                if (n == 32 || (n == 7 && c.volume >= 0) || !c.controllers[n])
                    continue;
                Send(output, 0xB0 | channel, n, c.controllers[n]);
            }
            if (c.volume >= 0)
                Send(output, 0xB0 | channel, 7, static_cast<uint8_t>(c.volume));
        }
    }
}

void QueueMorePlayback(int32_t milliseconds)
{
    if (NextRenderMeasure < 0 || milliseconds <= 0 || !MidiLibraryBound())
        return;
    const int64_t budget = int64_t(milliseconds) * 1000;
    int64_t rendered = 0;
    int passedOver = 0;
    const int count = PlaybackMeasureCount();
    while (NextRenderMeasure >= 0) {
        if (NextRenderMeasure >= count && Recording())
            AppendRecordMeasure(static_cast<int16_t>(NextRenderMeasure));
        const int16_t index = static_cast<int16_t>(NextRenderMeasure);
        const MeasureNode* node = index < PlaybackMeasureCount() ? DocumentMeasure(index) : nullptr;
        if (!node) {
            NextRenderMeasure = -1;
            return;
        }
        if (PlayShape(node).length == 0) {
            // Nothing to play; a performance that only passes over empty
            // measures (more of them than the score has) ends.
            NextRenderMeasure = ++passedOver > count ? -1 : NextToRender(index, node);
            continue;
        }
        int32_t duration = 0;
        PlaybackBuffer* buffer = RenderMeasureBuffer(PlaybackPerformance, node, index, 0, 0, &duration);
        if (!buffer)
            return;   // no memory: what is queued plays, the next request tries again
        MidiFunctions.PLQueueUpPlaybackBuffer(buffer);
        rendered += duration;
        NextRenderMeasure = NextToRender(index, node);
        if (rendered >= budget)
            return;
    }
}

void StartPlaybackFromTop(int16_t measure, int16_t startTick)
{
    if (!MidiLibraryBound())
        return;
    // Buffers left from a start that did not run would play first.
    if (MidiFunctions.PLPlaybackMode() == 0)
        MidiFunctions.PLStopTimer();
    NextRenderMeasure = measure;
    InitPerformanceState(PlaybackPerformance);
    SendStartChannelState(PlaybackPerformance, measure, startTick);
    TiedEntryMeasure = measure;
    TiedEntryTick = 0;
    QueueMorePlayback(PlaybackLeadMilliseconds());
}

void RestartPlaybackAt(const MeasureNode* node, int16_t index, int16_t startTick, int16_t startBeat)
{
    if (!MidiLibraryBound())
        return;
    const int32_t lead = PlaybackLeadMilliseconds();
    NextRenderMeasure = index;
    InitPerformanceState(PlaybackPerformance);
    SendStartChannelState(PlaybackPerformance, index, startTick);
    TiedEntryMeasure = index;
    TiedEntryTick = startTick;
    int32_t duration = 0;
    if (PlaybackBuffer* buffer = RenderMeasureBuffer(PlaybackPerformance, node, index, startTick, startBeat, &duration))
        MidiFunctions.PLForceNextPlaybackBuffer(buffer);
    NextRenderMeasure = NextToRender(index, node);
    const int32_t left = lead - duration / 1000;
    if (NextRenderMeasure >= 0 && left > 0)
        QueueMorePlayback(left);
}

void StartPlaybackAtMeasure(int16_t measure, int16_t startBeat)
{
    const int count = PlaybackMeasureCount();
    if (count <= 0 || !MidiLibraryBound())
        return;
    measure = static_cast<int16_t>(std::clamp<int>(measure, 0, count - 1));
    // The tracks first: chasing the start point sets the rows' octave offsets.
    SetUpPlaybackTracks();
    if (MidiFunctions.PLAlreadyPlaying())
        RestartPlaybackAt(DocumentMeasure(measure), measure, PlayStartTick, startBeat);
    else
        StartPlaybackFromTop(measure, PlayStartTick);
}
