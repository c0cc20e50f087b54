// One measure of the score rendered into one playback buffer of the MIDI
// timing library: notes with their played lengths and velocities, the
// messages of marks and MIDI data events, volume ramps, legato and tempo.

#include "midi/PlaybackParts.h"

#include <algorithm>
#include <vector>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

int16_t TiedEntryMeasure = -1;
int16_t TiedEntryTick = 0;
bool RenderWalksIdleTicks = false;

namespace {

constexpr int32_t kLongestDuration = 32767;

// A channel message the library may send: a status of a channel voice
// message (0x80..0xEF, the channel replaced by the voice's) and data bytes.
bool IsChannelStatus(uint8_t status)
{
    return status >= 0x80 && status <= 0xEF;
}
bool HasSecondDataByte(uint8_t status)
{
    const uint8_t type = status & 0xF0;
    return type != 0xC0 && type != 0xD0;
}

// A staff byte of "value + 1" (volume) as a ratio term: 127 for none.
int GainTerm(uint8_t stored)
{
    return stored == 0 || stored > 128 ? 127 : stored;
}

class BufferWriter {
public:
    explicit BufferWriter(PlaybackBuffer* buffer) : buffer_(buffer) {}

    bool Full() const { return buffer_->EventCount >= kPlaybackEventCapacity; }

    // Adds one event; false (and nothing added) once the buffer is full.
    bool Add(int time, uint8_t track, uint8_t voice, uint8_t kind, uint8_t data1, uint8_t data2 = 0,
             uint8_t data3 = 0, uint8_t keyTag = 0, int16_t duration = 0)
    {
        if (Full())
            return false;
        PlaybackEvent& e = buffer_->Events[buffer_->EventCount++];
        e.Time = static_cast<int16_t>(time);
        e.Track = track;
        e.Voice = voice & 7;
        e.Kind = kind;
        e.Data1 = data1;
        e.Data2 = data2;
        e.Data3 = data3;
        e.KeyTag = keyTag;
        e.Duration = duration;
        return true;
    }

private:
    PlaybackBuffer* buffer_;
};

// Whether the view plays only its current voice, and which.
struct VoiceFilter {
    bool on = false;
    uint8_t voice = 0;
    bool Passes(int v) const { return !on || v == voice; }
};
VoiceFilter CurrentVoiceFilter()
{
    VoiceFilter filter;
    if (CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8) {
        filter.on = true;
        filter.voice = static_cast<uint8_t>(CurrentView->currentVoice);
    }
    return filter;
}

int StaffCount()
{
    return CurrentDocument && CurrentStaves ? std::min<int>(CurrentDocument->header.staffCount, kPerformanceStaves)
                                            : 0;
}

uint8_t VoiceChannel(int staff, int voice)
{
    return CurrentStaves[staff].channel[voice & 7] & 0x0F;
}

// The track tempo changes travel on: the library plays an event only when its
// track and voice play, so a tempo change goes on the first staff that plays
// (and on the voice that plays when only one does).
struct TempoCarrier {
    uint8_t track = 0;
    uint8_t voice = 0;
};
TempoCarrier FindTempoCarrier(const VoiceFilter& filter)
{
    TempoCarrier carrier;
    carrier.voice = filter.on ? filter.voice : 0;
    const bool solo = CurrentDocument && CurrentDocument->header.soloCount != 0;
    for (int staff = 0; staff < StaffCount(); ++staff) {
        const StaffRecord& record = CurrentStaves[staff];
        if ((record.flags & 1) && (!solo || record.solo)) {
            carrier.track = static_cast<uint8_t>(staff);
            break;
        }
    }
    return carrier;
}

// The live events of a measure from the start tick on, in time order (the
// order stored within one time).
std::vector<const uint8_t*> EventsFrom(const MeasureNode* node, int startTick, int length)
{
    std::vector<const uint8_t*> events;
    ForEachLive(const_cast<MeasureNode*>(node), [&](uint8_t* ev) {
        const int time = EventTime(ev);
        if (time >= startTick && time < length)
            events.push_back(ev);
    });
    std::stable_sort(events.begin(), events.end(),
                     [](const uint8_t* a, const uint8_t* b) { return EventTime(a) < EventTime(b); });
    return events;
}

// The tempo in force at the start tick: the measure's, or that of the last
// tempo change before the start tick.
int StartTempo(const MeasureNode* node, int startTick)
{
    int tempo = node->attr.tempo;
    int latest = -1;
    ForEachLive(const_cast<MeasureNode*>(node), [&](uint8_t* ev) {
        if (EventKind(ev) == KindTempo && EventLength(ev) >= kTempoLength && EventTime(ev) < startTick &&
            EventTime(ev) >= latest) {
            latest = EventTime(ev);
            tempo = TempoChangeValue(ev);
        }
    });
    return ClampTempo(tempo);
}

class MeasureRenderer {
public:
    MeasureRenderer(PerformanceState& state, const MeasureNode* node, int16_t index, PlaybackBuffer* buffer)
        : state_(state), node_(node), index_(index), out_(buffer), settings_(PlaybackSettings()),
          filter_(CurrentVoiceFilter()), staves_(StaffCount())
    {
    }

    // Walks the ticks from the start tick to the end of the measure; the
    // playing time in microseconds.
    int64_t Walk(int startTick, int length, int tempo)
    {
        const std::vector<const uint8_t*> events = EventsFrom(node_, startTick, length);
        carrier_ = FindTempoCarrier(filter_);
        int64_t duration = 0;
        int segmentStart = startTick;
        int32_t perTick = TickMicroseconds(tempo);
        size_t next = 0;
        bool active = RenderWalksIdleTicks || AnyVoiceMoving();
        for (int t = startTick; t < length; ++t) {
            if (active) {
                AdvanceDynamicRamps(state_);
                if (!(settings_.PlaybackFlags & kPlayNoVolume))
                    RampVolumes(t);
                if (!(settings_.PlaybackFlags & kPlayNoSlurs))
                    SwitchLegato(t);
                active = RenderWalksIdleTicks || AnyVoiceMoving();
            }
            for (; next < events.size() && EventTime(events[next]) == t; ++next) {
                if (out_.Full())
                    continue;   // the buffer is full: the rest of the measure is dropped
                const uint8_t* ev = events[next];
                if (EventKind(ev) == KindMark)
                    active = true;   // it may start a ramp or a slur
                if (EventKind(ev) == KindTempo) {
                    if (EventLength(ev) < kTempoLength)
                        continue;
                    const int newTempo = ClampTempo(TempoChangeValue(ev));
                    if (!out_.Add(t, carrier_.track, carrier_.voice, kEventTempo,
                                  static_cast<uint8_t>(newTempo & 0xFF), static_cast<uint8_t>(newTempo >> 8)))
                        continue;
                    duration += int64_t(t - segmentStart) * perTick;
                    perTick = TickMicroseconds(newTempo);
                    segmentStart = t;
                } else {
                    RenderEvent(ev, t);
                }
            }
        }
        duration += int64_t(length - segmentStart) * perTick;
        return duration;
    }

private:
    // Whether a tick's walk over the voices can change anything: a ramp or a
    // slur runs, legato is to be switched, or a volume is to be sent.
    bool AnyVoiceMoving() const
    {
        const int voices = staves_ * kPerformanceVoices;
        for (int i = 0; i < voices; ++i) {
            const VoiceState& v = state_.Voices[i];
            if (v.RampTicks > 0 || v.SlurTicks > 0 || v.LegatoState != 0 || v.VolumeChanged)
                return true;
        }
        return false;
    }

    // Volume steps of the hairpin ramps: a controller 7 for each voice whose
    // velocities moved, and for the voices without a dynamic of their own.
    void RampVolumes(int t)
    {
        for (int staff = 0; staff < staves_; ++staff) {
            bool changed[kPerformanceVoices] = {};
            int firstChanged = -1;
            for (int v = 0; v < kPerformanceVoices; ++v) {
                VoiceState& voice = PerformanceVoice(state_, staff, v);
                if (voice.VolumeChanged) {
                    changed[v] = true;
                    voice.VolumeChanged = 0;
                    if (firstChanged < 0)
                        firstChanged = v;
                }
            }
            if (firstChanged < 0)
                continue;
            bool served[16] = {};
            for (int v = 0; v < kPerformanceVoices; ++v) {
                const uint8_t channel = VoiceChannel(staff, v);
                const bool ownDynamic = PerformanceVoice(state_, staff, v).LowerVelocity != 0;
                if (!changed[v] && (ownDynamic || served[channel]))
                    continue;
                const uint8_t volume = VoiceVolume(state_, staff, changed[v] ? v : firstChanged);
                out_.Add(t, StaffRowByte(staff, 0), static_cast<uint8_t>(v), kEventChannelMessage, 0xB0, 7, volume);
                served[channel] = true;
            }
        }
    }

    // Legato pedal (controller 68) on where a slur begins and off where the
    // slurs of a voice ended; sent on the voice's own channel.
    void SwitchLegato(int t)
    {
        for (int staff = 0; staff < staves_; ++staff) {
            for (int v = 0; v < kPerformanceVoices; ++v) {
                VoiceState& voice = PerformanceVoice(state_, staff, v);
                if (voice.LegatoState == -1) {
                    out_.Add(t, StaffRowByte(staff, 0), static_cast<uint8_t>(v), kEventChannelMessage, 0xB0, 68, 127);
                    voice.LegatoState = 1;
                } else if (voice.LegatoState == -2) {
                    out_.Add(t, StaffRowByte(staff, 0), static_cast<uint8_t>(v), kEventChannelMessage, 0xB0, 68, 0);
                    voice.LegatoState = 0;
                }
            }
        }
    }

    void RenderEvent(const uint8_t* ev, int t)
    {
        const uint8_t track = EventStaffRowByte(ev);
        const uint8_t voice = EventVoice(ev);
        switch (EventKind(ev)) {
        case KindMark:
            RenderMark(ev, t);
            return;
        case KindMidiData: {
            if (EventLength(ev) < kMidiDataLength)
                return;
            const uint8_t status = MidiDataStatus(ev), data1 = MidiDataByte1(ev);
            const bool two = HasSecondDataByte(status);
            const uint8_t data2 = two ? MidiDataByte2(ev) : 0;
            if (!IsChannelStatus(status) || data1 > 127 || data2 > 127)
                return;   // not a message a channel can carry
            out_.Add(t, track, voice, kEventChannelMessage, status, data1, data2);
            return;
        }
        case KindNote:
        case KindRawNote:
            RenderNote(ev, t);
            return;
        default:
            return;   // clefs, keys, ties, beams, lyrics, chord symbols, rests, tablature notes
        }
    }

    void RenderNote(const uint8_t* note, int t)
    {
        if (EventLength(note) < kNoteLength || (EventFlags(note) & 0x01) || NotePitch(note) > 127)
            return;
        if (NoteEndsTie(note) && !(index_ == TiedEntryMeasure && t == TiedEntryTick))
            return;   // it sounds as part of the note tied into it
        const int32_t duration = std::clamp<int32_t>(
            ComputePlayDuration(state_, note) + TiedPlayDuration(note, index_), 1, kLongestDuration);
        const uint8_t velocity = ComputePlayVelocity(state_, note, index_);
        const uint8_t release = std::min<uint8_t>(NoteReleaseVelocity(note), 127);
        out_.Add(t, EventStaffRowByte(note), EventVoice(note), kEventNote, NotePitch(note), velocity, release,
                 note[9], static_cast<int16_t>(duration));
    }

    void RenderMark(const uint8_t* mark, int t)
    {
        const uint8_t code = MarkCode(mark);
        const uint8_t track = EventStaffRowByte(mark);
        const int staff = EventStaff(mark), v = EventVoice(mark);
        if (code >= kFirstOctaveShiftMark && code <= kLastOctaveShiftMark) {
            if (EventLength(mark) > kOctaveShiftByte)
                out_.Add(t, track, static_cast<uint8_t>(v), kEventRowOffset, mark[kOctaveShiftByte]);
            return;
        }
        PerformanceMessage message = RenderMarkEvent(state_, mark, index_, 0);
        if (code == kMarkMidiEvent) {
            message = {0, 0, 0};
            if (EventLength(mark) < kMidiMarkLength)
                return;
            uint8_t status = MidiMarkStatus(mark), data1 = MidiMarkByte1(mark);
            const bool two = HasSecondDataByte(status);
            const uint8_t data2 = two ? MidiMarkByte2(mark) : 0;
            if ((status & 0xF0) == 0xC0) {
                if (data1 == 0 || data1 > 128)
                    return;   // a program is stored as its number + 1
                --data1;
            }
            if (!IsChannelStatus(status) || data1 > 127 || data2 > 127)
                return;
            message = {status, data1, data2};
        }
        if (!message.status || staff >= staves_)
            return;
        if ((message.status & 0xF0) == 0xB0 && message.data1 == 7)
            CarryVolume(staff, v, message.data2, t);
        if (filter_.on && v != filter_.voice)
            return;
        out_.Add(t, track, static_cast<uint8_t>(v), kEventChannelMessage, message.status, message.data1,
                 message.data2);
    }

    // A volume mark of one voice also sets the volume of the staff's other
    // channels whose voices have no dynamic of their own, scaled by their
    // volume bytes.
    void CarryVolume(int staff, int markVoice, uint8_t value, int t)
    {
        const StaffRecord& record = CurrentStaves[staff];
        bool served[16] = {};
        served[VoiceChannel(staff, markVoice)] = true;
        const int markGain = GainTerm(record.gain[markVoice]);
        for (int v = 0; v < kPerformanceVoices; ++v) {
            const uint8_t channel = VoiceChannel(staff, v);
            if (served[channel] || !filter_.Passes(v) || PerformanceVoice(state_, staff, v).LowerVelocity != 0)
                continue;
            served[channel] = true;
            const int scaled = (value * GainTerm(record.gain[v]) + markGain / 2) / markGain;
            out_.Add(t, StaffRowByte(staff, 0), static_cast<uint8_t>(v), kEventChannelMessage, 0xB0, 7,
                     static_cast<uint8_t>(std::min(scaled, 127)));
        }
    }

    PerformanceState& state_;
    const MeasureNode* node_;
    int16_t index_;
    BufferWriter out_;
    const ScoreSettings& settings_;
    VoiceFilter filter_;
    int staves_;
    TempoCarrier carrier_;
};

} // namespace

MeasurePlayShape PlayShape(const MeasureNode* node)
{
    MeasurePlayShape shape{0, 0, 0};
    if (!node)
        return shape;
    shape.length = static_cast<int16_t>(std::min<int>(node->attr.measureTicks, 32767));
    if (shape.length == 0)
        return shape;
    const int beat = node->attr.beatTicks;
    if (beat == 0 || beat > shape.length || shape.length % beat != 0) {
        shape.beatTicks = shape.length;
        shape.beats = 1;
    } else {
        shape.beatTicks = static_cast<int16_t>(beat);
        shape.beats = static_cast<int16_t>(shape.length / beat);
    }
    return shape;
}

int PlaybackMeasureCount()
{
    return CurrentDocument ? CurrentDocument->header.measureCount : 0;
}

int32_t TickMicroseconds(int32_t tempo)
{
    float scale = 0;
    if (MidiFunctions.PLGetTempoPlaybackScale)
        MidiFunctions.PLGetTempoPlaybackScale(&scale);
    if (scale != 0.0f && scale != 1.0f)
        tempo = static_cast<int32_t>(static_cast<double>(scale) * tempo + 0.5);
    return 60000000 / (ClampTempo(tempo) * kTicksPerQuarter);
}

int32_t TiedPlayDuration(const uint8_t* note, int16_t measure)
{
    if (!note || !NoteStartsTie(note))
        return 0;
    int32_t total = 0;
    uint8_t* current = const_cast<uint8_t*>(note);
    int16_t where = measure;
    while (total < kLongestDuration) {
        int16_t nextMeasure = where;
        uint8_t* next = NextTiedNote(current, where, &nextMeasure);
        if (!next || next == current || EventLength(next) < kNoteLength)
            break;
        if (!NoteStartsTie(next)) {
            const int played = NotePlayedTicks(next) ? NotePlayedTicks(next) : GetEventTicks(next);
            total += played;
            break;
        }
        const int written = GetEventTicks(next);
        if (written <= 0)
            break;   // a chain that does not move on in time
        total += written;
        current = next;
        where = nextMeasure;
    }
    return std::min(total, kLongestDuration);
}

PlaybackBuffer* RenderMeasureBuffer(PerformanceState& state, const MeasureNode* node, int16_t index,
                                    int16_t startTick, int16_t startBeat, int32_t* outDuration)
{
    if (outDuration)
        *outDuration = 0;
    const MeasurePlayShape shape = PlayShape(node);
    if (!node || shape.length == 0 || !MidiLibraryBound())
        return nullptr;
    PlaybackBuffer* buffer = nullptr;
    MidiFunctions.PLNewPlaybackBuffer(&buffer);
    if (!buffer)
        return nullptr;
    if (startTick < 0 || startTick >= shape.length)
        startTick = 0;
    buffer->Measure = index;
    buffer->ClocksPerBeat = shape.beatTicks;
    buffer->BeatsPerMeasure = shape.beats;
    buffer->StartClock = static_cast<int16_t>(startTick % shape.beatTicks);
    // The beat is the one the start tick lies in: the library counts events
    // from beat x beat length + tick, whatever beat the caller thought of.
    (void)startBeat;
    buffer->StartBeat = static_cast<int16_t>(startTick / shape.beatTicks);
    const int tempo = StartTempo(node, startTick);
    buffer->Tempo = static_cast<int16_t>(tempo);
    buffer->EventCount = 0;

    MeasureRenderer renderer(state, node, index, buffer);
    const int64_t duration = renderer.Walk(startTick, shape.length, tempo);
    if (index == TiedEntryMeasure)
        TiedEntryMeasure = -1;   // only the first pass through the entry measure
    if (outDuration)
        *outDuration = static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX));
    return buffer;
}
