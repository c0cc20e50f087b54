// Performance state: dynamics and hairpins, slurs, pedal and MIDI event
// marks, and the length and velocity a note is played with.

#include "midi/MidiServices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

// Keeps, for each staff and voice, the state that marks leave behind and that notes are played
// with. InitPerformanceState must run first; RenderMarkEvent then applies marks as they are
// reached, setting a velocity band, ramps, slur time and controller values. The ramp functions
// move that state on by one tick per call. ComputePlayDuration and ComputePlayVelocity combine it
// with a note's own values, so marks at a note's position have to be applied before the note. The
// playback settings decide throughout which kinds of marks count.
PerformanceState PlaybackPerformance;

// Gives the current score's settings, or defaults built on the first call that needs them and kept
// for the rest of the run, so the reference is valid with no score open.
const ScoreSettings& PlaybackSettings()
{
    if (CurrentSettings)
        return *CurrentSettings;
    static const ScoreSettings defaults = [] {
        ScoreSettings settings{};
        SetDefaultPlaybackSettings(settings);
        return settings;
    }();
    return defaults;
}

namespace {

// Without a call to SeedPerformanceRandom each run draws the same sequence.
uint32_t RandomSeed = 1;

// Staff bytes of "value + 1" (program, volume): 0 none, 1..128 a MIDI value.
uint8_t StaffValueByte(uint8_t stored)
{
    // Bytes above 128 are no valid "value + 1" and count as not set.
    return stored <= 128 ? stored : 0;
}

// The staves a performance reaches: those of the current score.
int PerformedStaffCount()
{
    if (!CurrentDocument)
        return kPerformanceStaves;
    return std::min<int>(CurrentDocument->header.staffCount, kPerformanceStaves);
}

int16_t ClampTicks16(int32_t ticks)
{
    return static_cast<int16_t>(std::clamp<int32_t>(ticks, -32768, 32767));
}

// Articulation classes by code (0..47): the class for the played length
// (1..3, ArticulationPercent) and for the velocity (1 light, 2 strong).
struct ArticulationClass {
    // One-based index into ArticulationPercent; 0 leaves the length alone.
    uint8_t length;
    uint8_t velocity;
};
constexpr int kArticulationCodes = 48;
constexpr ArticulationClass kArticulationClasses[kArticulationCodes] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},   // 0-7
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},   // 8-15
    {0, 0}, {0, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 2}, {2, 1}, {2, 1},   // 16-23
    {0, 0}, {0, 0}, {0, 2}, {0, 0}, {1, 0}, {2, 0}, {0, 0}, {0, 0},   // 24-31
    {0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 1}, {2, 1}, {1, 2}, {1, 2},   // 32-39
    {3, 0}, {3, 0}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {0, 0}, {0, 0},   // 40-47
};

// Calls `visit` with the class of each articulation attached to a note.
template <typename Visit>
void ForEachArticulation(const uint8_t* note, Visit visit)
{
    // A shorter event is not read for articulations.
    if (EventLength(note) < kNoteLength)
        return;
    for (int slot = 0; slot < 2; ++slot) {
        if (!NoteHasArticulation(note, slot))
            continue;
        const uint8_t code = NoteArticulation(note, slot);
        // Codes come from the note's data; those past the table are skipped rather than used as an
        // index.
        if (code < kArticulationCodes)
            visit(kArticulationClasses[code]);
    }
}

bool IsSlurCode(uint8_t code)
{
    switch (code) {
    case 0x21: case 0x23: case 0x29: case 0x2B: case 0x30:
        return true;
    default:
        return false;
    }
}

bool IsAccentedDynamic(uint8_t code)
{
    return code == 0x88 || code == 0x89 || code == 0xAA || code == 0xAB;
}

// Line marks hold their end point from byte 18 on.
constexpr int kLineMarkWithEnd = kLineMarkEndHeight;

// The tick of a position in a measure: scaled by its length over its spaced
// width, rounded; 0 in a measure without width.
int32_t PositionTick(const MeasureNode* node, int x)
{
    // Guards the division. For example, x 50 in a measure 200 wide and 1920 ticks long is tick
    // 480.
    if (node->attr.contentWidth <= 0)
        return 0;
    return MulDiv(x, node->attr.measureTicks, node->attr.contentWidth);
}

// The velocity a dynamic mark leads a hairpin to, or -1 for any other mark.
int DynamicTarget(uint8_t code, const uint8_t* pv)
{
    if (!(code & 0x80))
        return -1;
    const int k = code & 0x7F;
    // The middle of the band between two neighbouring levels: code 0x83 with pv[3] = 48 and pv[4]
    // = 64 gives 56.
    if (k <= 6)
        return (pv[k] + pv[k + 1]) / 2;
    switch (k) {
    case 7:
        return (pv[7] + 127) / 2;
    case 8: case 10: case 42: case 43:
        return (pv[5] + pv[6]) / 2;
    case 9:
        return (pv[6] + pv[7]) / 2;
    default:
        return -1;
    }
}

// How far a hairpin moves its voice's velocities: the settings' fixed
// amount, or the distance to the dynamic that follows its end.
int HairpinAmount(const VoiceState& voice, const uint8_t* hairpin, int16_t measure, const ScoreSettings& settings)
{
    // The low seven bits are the amount and the high bit makes it final: 0x94 is always 20, while
    // 0x14 is 20 only when no following dynamic is found.
    const int fixed = settings.HairpinChange & 0x7F;
    if (settings.HairpinChange & 0x80)
        return fixed;
    const int endMeasure = measure + std::max<int>(0, EvI16(hairpin, kLineMarkEndMeasure));
    const int endX = EvI16(hairpin, kLineMarkEndX);
    bool endMeasureItself = true;
    // Searches from the hairpin's end measure to the end of the score. Only in the end measure
    // itself are marks left of the hairpin's end passed over.
    for (MeasureNode* node = DocumentMeasure(endMeasure); node; node = node->next, endMeasureItself = false) {
        int target = -1;
        FindLive(node, [&](const uint8_t* r) {
            if (EventKind(r) != KindMark || EventStaff(r) != EventStaff(hairpin) ||
                EventVoice(r) != EventVoice(hairpin) || (endMeasureItself && EventX(r) < endX))
                return false;
            target = DynamicTarget(MarkCode(r), settings.PlaybackVelocities);
            return target >= 0 && target != voice.UpperVelocity;
        });
        // The test is repeated because the search leaves the last target it looked at behind, even
        // one it rejected. The result is a distance without sign; StartHairpin decides the
        // direction.
        if (target >= 0 && target != voice.UpperVelocity)
            return std::abs(target - voice.UpperVelocity);
    }
    return fixed;
}

// Each bound is clamped by itself, so the band narrows at the limits: 110 to 120 raised by 20
// becomes 127 to 127.
void MoveVelocities(VoiceState& voice, int amount, bool down)
{
    const int delta = down ? -amount : amount;
    voice.UpperVelocity = static_cast<uint8_t>(std::clamp(voice.UpperVelocity + delta, 0, 127));
    voice.LowerVelocity = static_cast<uint8_t>(std::clamp(voice.LowerVelocity + delta, 0, 127));
}

void StartHairpin(VoiceState& voice, const uint8_t* hairpin, int16_t measure, int chasing,
                  const ScoreSettings& settings)
{
    if (EventLength(hairpin) < kGraphicMarkLength)
        return;
    const int amount = HairpinAmount(voice, hairpin, measure, settings);
    // Besides a true diminuendo, a hairpin that ends left of its start within one measure also
    // goes down.
    const bool down = HairpinDiminuendo(hairpin) ||
                      (EvI16(hairpin, kLineMarkEndMeasure) == 0 &&
                       EvI16(hairpin, kLineMarkEndX) < EvI16(hairpin, kLineMarkStartX));
    const int32_t span = chasing ? 0 : MarkSpanTicks(measure, hairpin);
    if (span <= 0) {
        // Chased, or a hairpin without length: the whole change at once.
        const uint8_t upper = voice.UpperVelocity, lower = voice.LowerVelocity;
        MoveVelocities(voice, amount, down);
        // While chasing, the velocities move but no volume change is flagged.
        if (!chasing && (upper != voice.UpperVelocity || lower != voice.LowerVelocity))
            voice.VolumeChanged = 1;
        return;
    }
    voice.RampTicks = static_cast<int16_t>(std::min<int32_t>(span, 32767));
    // The step is in 1/1024 of a velocity unit per tick: an amount of 16 over 480 ticks gives 34.
    // The span is at least 1 here, so the division is defined.
    voice.RampStep = amount * 1024 / voice.RampTicks;
    voice.RampAccumulator = 0;
    voice.RampDown = down ? 1 : 0;
}

bool HumanizeOn(const ScoreSettings& settings)
{
    return settings.HumanizeVelocities != 0;
}

} // namespace

// The same seed gives the same humanized velocities, provided the notes are computed in the same
// order.
void SeedPerformanceRandom(uint32_t seed)
{
    RandomSeed = seed;
}

int PerformanceRandom()
{
    // A linear congruential step that relies on unsigned wrap-around. The result is 0..32767; seed
    // 1 gives 41 first.
    RandomSeed = RandomSeed * 214013u + 2531011u;
    return static_cast<int>((RandomSeed >> 16) & 0x7FFF);
}

void InitPerformanceState(PerformanceState& state)
{
    memset(&state, 0, sizeof state);
    state.MeasureRepeatsLeft = -1;
    const ScoreSettings& settings = PlaybackSettings();
    for (int staff = 0; staff < kPerformanceStaves; ++staff) {
        for (int v = 0; v < kPerformanceVoices; ++v) {
            VoiceState& voice = PerformanceVoice(state, staff, v);
            voice.UpperVelocity = 127;
            // A lower bound of 0 means no dynamic has been met yet: ComputePlayVelocity then keeps
            // the note's own velocity.
            voice.LowerVelocity = 0;
            if (!CurrentDocument || !CurrentStaves)
                continue;
            const StaffRecord& record = CurrentStaves[staff];
            const uint8_t gain = StaffValueByte(record.gain[v]);
            // The staff's fixed volume is recorded only when playing volume changes is switched
            // off; otherwise controller 7 starts at 0 from the memset.
            if ((settings.PlaybackFlags & kPlayNoVolume) && gain)
                voice.Controllers[7] = static_cast<uint8_t>(gain - 1);
            // Kept as "program + 1", so 0 still means none.
            voice.Program = StaffValueByte(record.program[v]);
        }
    }
}

uint8_t VoiceVolume(const PerformanceState& state, int staff, int voice)
{
    const VoiceState& v = PerformanceVoice(state, staff, voice);
    int volume = (v.UpperVelocity + v.LowerVelocity) / 2;
    const uint8_t gain = CurrentStaves ? StaffValueByte(CurrentStaves[staff & 63].gain[voice & 7]) : 0;
    // Gain scales in 128ths: a band of 64 to 80 has the middle 72, and gain 101 makes it 56. Gain
    // 128 changes nothing.
    if (gain)
        volume = (volume * gain) >> 7;
    return static_cast<uint8_t>(std::min(volume, 127));
}

namespace {

void AdvanceVoiceRamp(VoiceState& voice, bool slurs)
{
    if (voice.RampTicks > 0) {
        voice.RampAccumulator += voice.RampStep;
        // Whole units are moved and the remainder is carried on. With a step of 34, the sum first
        // passes 1024 on tick 31 at 1054: one unit moves and 30 stays.
        if (voice.RampAccumulator > 1024) {
            const uint8_t upper = voice.UpperVelocity, lower = voice.LowerVelocity;
            MoveVelocities(voice, voice.RampAccumulator / 1024, voice.RampDown != 0);
            voice.RampAccumulator %= 1024;
            if (upper != voice.UpperVelocity || lower != voice.LowerVelocity)
                voice.VolumeChanged = 1;
        }
        --voice.RampTicks;
    }
    if (slurs) {
        // The tick that brings SlurTicks to 0 leaves LegatoState alone; the next one sets -2, the
        // ended state from which RenderMarkEvent can start a new slur.
        if (voice.SlurTicks < 1 && voice.LegatoState != 0)
            voice.LegatoState = -2;
        else if (voice.SlurTicks > 0)
            --voice.SlurTicks;   // stops at 0: a long stretch without slurs never reads as a slur
    }
}

} // namespace

void AdvanceDynamicRamps(PerformanceState& state)
{
    const bool slurs = !(PlaybackSettings().PlaybackFlags & kPlayNoSlurs);
    // The voices are walked as one flat run, which relies on their being stored staff by staff.
    const int voices = PerformedStaffCount() * kPerformanceVoices;
    for (int i = 0; i < voices; ++i)
        AdvanceVoiceRamp(state.Voices[i], slurs);
}

// Steps a single staff. Calling it for a tick that AdvanceDynamicRamps already covered would step
// that staff twice.
void AdvanceStaffDynamicRamps(PerformanceState& state, int staff)
{
    if (staff < 0 || staff >= PerformedStaffCount())
        return;
    const bool slurs = !(PlaybackSettings().PlaybackFlags & kPlayNoSlurs);
    for (int v = 0; v < kPerformanceVoices; ++v)
        AdvanceVoiceRamp(PerformanceVoice(state, staff, v), slurs);
}

// Adds the rest of the start measure, the whole measures between and the part of the end measure
// up to the mark's end. With 1920-tick measures, a start at 480 and an end halfway through the
// second measure after it, that is 1440 + 1920 + 960 = 4320.
int32_t MarkSpanTicks(int16_t measure, const uint8_t* mark)
{
    const MeasureNode* node = DocumentMeasure(measure);
    if (!mark || !node || EventLength(mark) < kLineMarkWithEnd)
        return 0;
    const int offset = std::max<int>(0, EvI16(mark, kLineMarkEndMeasure));
    const int endX = EvI16(mark, kLineMarkEndX);
    const int32_t time = EventTime(mark);
    // Can be zero or negative when the mark ends at or before its own time; StartHairpin then
    // applies its change at once.
    if (offset == 0)
        return PositionTick(node, endX) - time;
    int64_t span = int64_t(node->attr.measureTicks) - time;
    for (int i = 1; i < offset; ++i) {
        node = node->next;
        if (!node)
            return static_cast<int32_t>(span);   // the end lies past the score
        span += node->attr.measureTicks;
    }
    node = node->next;
    if (node)
        span += PositionTick(node, endX);
    return static_cast<int32_t>(std::clamp<int64_t>(span, INT32_MIN, INT32_MAX));
}

// Applies a mark to its voice and returns the MIDI message to go with it, or all zeros when there
// is none. The state may have changed even when no message comes back. While chasing, accents and
// slurs are not started, since the notes they belong to are not being played.
PerformanceMessage RenderMarkEvent(PerformanceState& state, const uint8_t* mark, int16_t measure, int chasing)
{
    const PerformanceMessage none{0, 0, 0};
    if (!mark || EventKind(mark) != KindMark)
        return none;
    const ScoreSettings& settings = PlaybackSettings();
    const uint8_t flags = settings.PlaybackFlags;
    const uint8_t* pv = settings.PlaybackVelocities;
    const int staff = EventStaff(mark), v = EventVoice(mark);
    VoiceState& voice = PerformanceVoice(state, staff, v);
    const uint8_t code = MarkCode(mark);
    // The velocity band serves both volume messages and note velocities, so dynamics are skipped
    // only when both are off.
    const bool dynamicsOff = (flags & kPlayNoVolume) && (flags & kPlayNoDynamicVelocity);
    // Reads the band when called, so each case must set its velocities first.
    auto volume = [&] {
        return (flags & kPlayNoVolume) ? none : PerformanceMessage{0xB0, 7, VoiceVolume(state, staff, v)};
    };

    if (IsSlurCode(code)) {
        if (chasing || EventLength(mark) < kLineMarkWithEnd)
            return none;
        if (voice.LegatoState == 0 || voice.LegatoState == -2)
            voice.LegatoState = -1;
        // The longer time wins, so a short slur inside a long one does not cut it off. The clamp
        // keeps a very long span from wrapping in 16 bits.
        voice.SlurTicks = std::max(voice.SlurTicks, ClampTicks16(MarkSpanTicks(measure, mark)));
        return none;
    }
    if (code >= kMarkDynamicFirst && code <= kMarkDynamicFirst + 7) {
        if (dynamicsOff)
            return none;
        const int k = code - kMarkDynamicFirst;
        // The band runs from the mark's own level to the next one, with 127 above the last level.
        voice.UpperVelocity = k < 7 ? pv[k + 1] : 127;
        voice.LowerVelocity = pv[k];
        // A plain dynamic ends an accent still waiting for its note.
        voice.DynamicMode = 0;
        return volume();
    }
    if (IsAccentedDynamic(code)) {
        if (dynamicsOff)
            return none;
        if (chasing) {
            voice.DynamicMode = 0;
            return none;
        }
        // A pair of -1 means no note has taken the accent yet; ComputePlayVelocity ties it to the
        // first one that comes.
        voice.AccentPosition = voice.AccentMeasure = -1;
        const bool strong = code == 0x89;
        voice.DynamicMode = strong ? 2 : 1;
        voice.UpperVelocity = strong ? pv[7] : pv[6];
        voice.LowerVelocity = strong ? pv[6] : pv[5];
        return volume();
    }
    switch (code) {
    case kMarkFortePiano:
        if (dynamicsOff)
            return none;
        if (chasing) {
            // Chasing goes straight to the soft band that the mark ends in.
            voice.DynamicMode = 0;
            voice.UpperVelocity = pv[2];
            voice.LowerVelocity = pv[1];
            return none;
        }
        voice.AccentPosition = voice.AccentMeasure = -1;
        voice.DynamicMode = 3;
        voice.UpperVelocity = pv[7];
        voice.LowerVelocity = pv[6];
        // Falls from the loud level to the middle of the soft band in 100 ticks. With pv[7] = 112,
        // pv[1] = 32 and pv[2] = 48, that is 72 units, or a step of 737.
        voice.RampTicks = 100;
        voice.RampStep = (voice.UpperVelocity - (pv[1] + pv[2]) / 2) * 1024 / 100;
        voice.RampDown = 1;
        return volume();
    case kMarkHairpin:
        if ((flags & kPlayNoHairpins) && (flags & kPlayNoDynamicVelocity))
            return none;
        StartHairpin(voice, mark, measure, chasing, settings);
        return none;
    case kMarkPedalDown:
    case kMarkPedalUp: {
        if (flags & kPlayNoPedal)
            return none;
        const uint8_t value = code == kMarkPedalDown ? 127 : 0;
        voice.Controllers[64] = value;
        return PerformanceMessage{0xB0, 64, value};
    }
    case kMarkMidiEvent: {
        if (EventLength(mark) < kMidiMarkLength)
            return none;
        // The channel bits of the stored status are dropped, leaving just the message type to
        // compare.
        const uint8_t status = MidiMarkStatus(mark) & 0xF0, data1 = MidiMarkByte1(mark), data2 = MidiMarkByte2(mark);
        // The bytes come from files: a program is 1..128 (number + 1), a
        // controller and its value are MIDI data bytes.
        if (status == 0xC0 && data1 <= 128)
            voice.Program = data1;
        else if (status == 0xB0 && data1 <= 127 && data2 <= 127)
            voice.Controllers[data1] = data2;
        // The values are only recorded in the voice here; no message is returned for them.
        return none;
    }
    default:
        return none;
    }
}

int ComputePlayDuration(const PerformanceState& state, const uint8_t* note)
{
    const int written = GetEventTicks(note);
    const VoiceState& voice = PerformanceVoice(state, EventStaff(note), EventVoice(note));
    // A note that ends before the slur does keeps its full written length, as does one that starts
    // a tie. With 480 slur ticks left, a note of 480 is no longer covered, so its articulation and
    // stored length count again.
    if (written < voice.SlurTicks || NoteStartsTie(note))
        return std::max(written, 1);
    // A stored play duration of 0 stands for the written length.
    const int stored = NotePlayedTicks(note) ? NotePlayedTicks(note) : written;
    const ScoreSettings& settings = PlaybackSettings();
    if (settings.PlaybackFlags & kPlayNoMarks)
        return std::max(stored, 1);
    int percent = 0;
    // With two articulations the larger percentage wins; they are not multiplied.
    ForEachArticulation(note, [&](ArticulationClass c) {
        if (c.length)
            percent = std::max<int>(percent, settings.ArticulationPercent[c.length - 1]);
    });
    if (percent == 0)
        return std::max(stored, 1);
    // Taken from the written length, not the stored one, and rounded: 50 percent of 245 gives 123.
    // At least one tick is left.
    return std::max((written * percent + 50) / 100, 1);
}

uint8_t ComputePlayVelocity(PerformanceState& state, const uint8_t* note, int16_t measure)
{
    const ScoreSettings& settings = PlaybackSettings();
    const uint8_t* pv = settings.PlaybackVelocities;
    VoiceState& voice = PerformanceVoice(state, EventStaff(note), EventVoice(note));
    int v = NoteVelocity(note);
    bool accentedChord = false;
    if (!(settings.PlaybackFlags & kPlayNoDynamicVelocity)) {
        if (voice.DynamicMode != 0) {
            // The first note after the accent fixes its position and measure. Later notes at the
            // same place share it, so the whole chord is accented, and the first note elsewhere
            // ends it.
            if (voice.AccentPosition == -1 && voice.AccentMeasure == -1) {
                voice.AccentPosition = EventX(note);
                voice.AccentMeasure = measure;
            }
            if (voice.AccentPosition == EventX(note) && voice.AccentMeasure == measure) {
                v = voice.DynamicMode == 2 ? (pv[6] + pv[7]) / 2 : (pv[5] + pv[6]) / 2;
                accentedChord = true;
            } else {
                voice.DynamicMode = 0;
                voice.AccentPosition = voice.AccentMeasure = -1;
            }
        }
        // A stored velocity of 0, or a voice with no dynamic yet, skips the band and keeps the
        // note's own value.
        if (!accentedChord && v != 0 && voice.LowerVelocity != 0) {
            const int upper = voice.UpperVelocity, lower = voice.LowerVelocity;
            if (!HumanizeOn(settings)) {
                v = (upper + lower) / 2;
            } else {
                const int r = PerformanceRandom();
                // The random part is scaled by the note's own velocity. In a band of 64 to 80, a
                // note of 64 with r = 0 gives 16.5 * 64 = 1056, shifted down to 8, so 72; r =
                // 32767 gives the lower bound, 64.
                const double spread = (upper - lower + 0.5) * (32767 - r) / 32767.0 * v;
                v = lower + (static_cast<int>(spread) >> 7);
            }
        }
    } else if (HumanizeOn(settings)) {
        const int r = PerformanceRandom();
        // Varies by -5 to +5. A result outside 1..126 is dropped and the stored velocity stays.
        const int varied = v + r * 10 / 32767 - 5;
        if (varied >= 1 && varied <= 126)
            v = varied;
    }
    if (!(settings.PlaybackFlags & kPlayNoMarks)) {
        int add = 0;
        ForEachArticulation(note, [&](ArticulationClass c) {
            // Only the larger addition counts when a note has two accents.
            if (c.velocity)
                add = std::max<int>(add, c.velocity == 2 ? settings.StrongAccentAdd : settings.LightAccentAdd);
        });
        v += add;
    }
    // A sounding note has a velocity: 0 would be heard as its note-off.
    return static_cast<uint8_t>(std::clamp(v, 1, 127));
}
