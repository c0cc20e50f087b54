// Standard MIDI File export: the current score's performance as a format 1
// file with a conductor track and one track per staff. Both kinds of track
// walk the measures in performance order; a staff track steps through the
// performance one tick at a time, starting notes, ending them when their
// performed length has run out and sending what marks and MIDI data events
// produce. No data byte above 127 is ever written.
#include "files/ScoreFiles.h"
#include "files/MidiFileExport.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "dialogs/Dialogs.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

// Builds each track of the MIDI file in one memory buffer and writes it to disk when the track is
// finished. WriteMidiFile runs the export: it opens the target, gets the buffer, writes the file
// header, then calls WriteConductorTrack and, for each staff, BuildMidiTrack. Both append events
// through WriteDeltaTime, which turns absolute ticks into deltas against lastTime, and through
// PutByte, which guards the buffer's end. FileStatus carries a failure between these functions,
// and the track loops stop once it is no longer kFileOk. The buffer and ExportPerformanceState are
// shared, so one track must be finished before the next begins.
MidiTrackBufferState MidiTrackBuffer;
// Picks, in BuildMidiTrack, which call moves the dynamic ramps on at each tick: the one for the
// whole state, or the one limited to the track's own staff.
bool MidiExportStepsAllVoices = false;
// Both track builders reset this before they walk the measures; without that a track would go on
// from the state the one before it left behind.
PerformanceState ExportPerformanceState;

namespace {

// Mark codes of the octave-shift marks; their shift in semitones is the
// signed byte 14.
constexpr uint8_t kFirstOctaveShiftMark = 16;
constexpr uint8_t kLastOctaveShiftMark = 19;
constexpr int kOctaveShiftByte = 14;

constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kChannelPressure = 0xD0;

// A byte that does not fit is dropped and FileStatus set, so a track too long for the buffer fails
// the export instead of being written cut short.
void PutByte(uint8_t value)
{
    MidiTrackBufferState& b = MidiTrackBuffer;
    if (!b.data || b.used >= b.size || b.used >= kMidiTrackBufferSize) {
        FileStatus = kFileOutOfMemory;
        return;
    }
    b.data[b.used++] = value;
}

void PutBytes(std::initializer_list<uint8_t> bytes)
{
    for (uint8_t value : bytes)
        PutByte(value);
}

// Splits the value into groups of seven bits, lowest first, then writes them highest first with
// the top bit set on all but the last. 200 gives the groups 72 and 1 and is written as 0x81 0x48.
// Five groups are enough for 32 bits, and the do loop makes 0 come out as one zero byte.
void PutVariableLength(uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value && count < 5);
    while (count > 1)
        PutByte(static_cast<uint8_t>(groups[--count] | 0x80));
    PutByte(groups[0]);
}

// Passing lastTime makes the delta 0, so the track ends at its last event and not at the end of
// the last measure.
void WriteEndOfTrack()
{
    WriteDeltaTime(MidiTrackBuffer.lastTime);
    PutBytes({0xFF, 0x2F, 0x00});
}

bool IsDataByte(int value) { return value >= 0 && value <= 127; }

// A channel message of `type` (high nibble) on `channel`; the second data
// byte is left out for program change and channel pressure. A message that
// is not a channel message or carries a byte above 127 is skipped.
void WriteChannelMessage(uint32_t time, uint8_t type, uint8_t channel, int data1, int data2)
{
    type &= 0xF0;
    if (type < 0x80 || type >= 0xF0)
        return;
    const bool oneByte = type == kProgramChange || type == kChannelPressure;
    // All checks come before WriteDeltaTime. A delta written for a message that is then skipped
    // would leave the track unreadable from there on, and lastTime would have moved for nothing.
    if (!IsDataByte(data1) || (!oneByte && !IsDataByte(data2)))
        return;
    WriteDeltaTime(time);
    PutByte(static_cast<uint8_t>(type | (channel & 0x0F)));
    PutByte(static_cast<uint8_t>(data1));
    if (!oneByte)
        PutByte(static_cast<uint8_t>(data2));
}

// A measure's last performed one ends the walk: -1, or an index past the
// score's last measure.
const MeasureNode* PerformedMeasure(int index)
{
    if (index < 0 || !CurrentDocument || index >= CurrentDocument->header.measureCount)
        return nullptr;
    return DocumentMeasure(index);
}

// The records of a measure that count for one staff, in the order a walk
// takes them: by time, in stored order within a time.
std::vector<const uint8_t*> StaffEvents(MeasureNode* node, int staff)
{
    // The result points into the measure's own event area and copies nothing, so the area must not
    // be moved or changed while the list is in use.
    std::vector<const uint8_t*> events;
    const uint8_t* area = MeasureEvents(node);
    const size_t capacity = node->attr.capacity;
    for (size_t offset = 0;;) {
        const size_t length = EventRecordAt(area, capacity, offset);
        if (!length)
            break;
        const uint8_t* ev = area + offset;
        if (!EventDeleted(ev) && EventStaff(ev) == staff)
            events.push_back(ev);
        offset += length;
    }
    // The sort has to be stable: an octave-shift mark stored before a note of the same time must
    // still be met before it, or the note would be written unshifted.
    std::stable_sort(events.begin(), events.end(),
                     [](const uint8_t* a, const uint8_t* b) { return EventTime(a) < EventTime(b); });
    return events;
}

// The sounding notes of one staff track: a free list and a list of notes.
struct NoteOffPool {
    NoteOffEntry* entries = nullptr;
    int32_t freeList = -1;
    int32_t sounding = -1;

    bool Allocate()
    {
        entries = static_cast<NoteOffEntry*>(AllocHeapBlock(kNoteOffPoolEntries * int32_t(sizeof(NoteOffEntry))));
        if (!entries)
            return false;
        // Links are indexes into entries, and -1 ends a list. At the start all entries hang on the
        // free list in order.
        for (int i = 0; i < kNoteOffPoolEntries; ++i)
            entries[i].link = i + 1 < kNoteOffPoolEntries ? i + 1 : -1;
        freeList = 0;
        sounding = -1;
        return true;
    }
    void Release()
    {
        FreeHeapBlock(entries);
        entries = nullptr;
    }
    // Moves an entry from the free list to the head of the sounding list. The caller must fill in
    // its fields before the next CountDown, which reads them.
    NoteOffEntry* Take()
    {
        if (freeList < 0)
            return nullptr;
        const int32_t i = freeList;
        freeList = entries[i].link;
        entries[i].link = sounding;
        sounding = i;
        return &entries[i];
    }
    void NoteOff(uint32_t time, const NoteOffEntry& e)
    {
        // The status byte was stored as a note-on; WriteChannelMessage keeps just its low four
        // bits, the channel, and takes the type from kNoteOff.
        WriteChannelMessage(time, kNoteOff, e.status, e.pitch, e.release);
    }
    // Counts every sounding note down by one; the ones that run out end.
    void CountDown(uint32_t time)
    {
        // The pointer refers to the link that led to the current entry, either the list head or
        // the link of the entry before it, so an entry can be taken out without a search for its
        // predecessor.
        int32_t* link = &sounding;
        while (*link >= 0) {
            const int32_t i = *link;
            NoteOffEntry& e = entries[i];
            if (--e.remaining > 0) {
                link = &e.link;
                continue;
            }
            // A note that starts a tie runs out silently, because the note it is tied to sends no
            // note-on and carries the sound further. For two tied notes the file gets the note-on
            // of the first and the note-off of the second.
            if (!e.tie)
                NoteOff(time, e);
            *link = e.link;
            e.link = freeList;
            freeList = i;
        }
    }
    void EndAll(uint32_t time)
    {
        // Tied notes are ended here too, since nothing follows that could end them. The entries do
        // not go back to the free list, so the pool is good for nothing but Release after this.
        for (int32_t i = sounding; i >= 0; i = entries[i].link)
            NoteOff(time, entries[i]);
        sounding = -1;
    }
};

// The base-2 logarithm of a beat unit: how often it halves until 1.
uint8_t BeatUnitPower(int unit)
{
    // A unit of 8 halves to 4, 2 and 1 and gives 3, the form in which a time signature event
    // stores its lower number. Units of 1 or less give 0.
    uint8_t power = 0;
    while (unit > 1) {
        unit >>= 1;
        ++power;
    }
    return power;
}

} // namespace

void WriteDeltaTime(uint32_t time)
{
    if (FileStatus != kFileOk)
        return;
    // A time before the last event counts as delta 0, and lastTime never moves back. After an
    // event at 480, one at 470 is written with delta 0 and the next one at 490 with delta 10.
    const uint32_t delta = time >= MidiTrackBuffer.lastTime ? time - MidiTrackBuffer.lastTime : 0;
    PutVariableLength(delta);
    MidiTrackBuffer.lastTime = std::max(time, MidiTrackBuffer.lastTime);
}

void WriteTimeSignature(uint32_t time, const MeasureNode* measure)
{
    if (!measure)
        return;
    const MeasureAttributes& attr = measure->attr;
    WriteDeltaTime(time);
    // The third data byte is the metronome interval: a beat of 240 ticks gives 24. The limit of
    // 255 keeps a long beat from wrapping round in the byte.
    PutBytes({0xFF, 0x58, 0x04, attr.beats, BeatUnitPower(attr.beatValue),
              static_cast<uint8_t>(std::min(attr.beatTicks / 10, 255)), 0x08});
}

void WriteTempoEvent(uint32_t time, int tempo)
{
    tempo = ClampTempo(tempo);
    // Adding half the tempo rounds to the nearest microsecond. 120 beats a minute gives 500000,
    // written as 0x07 0xA1 0x20. The clamp above also guards the division, which must not meet a
    // tempo of 0.
    const uint32_t micros = (60000000u + uint32_t(tempo) / 2) / uint32_t(tempo);
    WriteDeltaTime(time);
    PutBytes({0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
              static_cast<uint8_t>(micros)});
}

void WriteMidiTrackName(const wchar_t* name)
{
    const int characters = name ? static_cast<int>(wcsnlen(name, 1024)) : 0;
    if (characters == 0)
        return;
    std::vector<char> bytes(static_cast<size_t>(characters));
    int count = WideCharToMultiByte(CP_ACP, 0, name, characters, bytes.data(), characters, nullptr, nullptr);
    if (count < 0)
        count = 0;
    WriteDeltaTime(0);
    PutBytes({0xFF, 0x03});
    // The length counts the converted bytes, not the wide characters of the name, as it must match
    // the bytes that follow.
    PutVariableLength(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i)
        PutByte(static_cast<uint8_t>(bytes[static_cast<size_t>(i)]));
}

void WriteConductorTrack()
{
    MidiTrackBuffer.lastTime = 0;
    int lastTempo = 0;
    InitPerformanceState(ExportPerformanceState);
    uint32_t time = 0;
    const MeasureNode* previous = nullptr;
    for (int index = 0; FileStatus == kFileOk;) {
        const MeasureNode* node = PerformedMeasure(index);
        if (!node)
            break;
        const MeasureAttributes& attr = node->attr;
        // The comparison is with the measure performed just before, not the one stored before, so
        // a jump back to a measure with another time signature writes it again.
        if (index == 0 || !previous || attr.beats != previous->attr.beats ||
            attr.beatValue != previous->attr.beatValue || attr.beatTicks != previous->attr.beatTicks)
            WriteTimeSignature(time, node);
        // lastTempo also follows tempo changes inside a measure. If a measure of tempo 120 slows
        // to 90 and the next one is 120 as well, 120 is written again at its start.
        if (ClampTempo(attr.tempo) != lastTempo) {
            lastTempo = ClampTempo(attr.tempo);
            WriteTempoEvent(time, lastTempo);
        }
        const uint8_t* area = MeasureEvents(const_cast<MeasureNode*>(node));
        for (size_t offset = 0;;) {
            const size_t length = EventRecordAt(area, attr.capacity, offset);
            if (!length)
                break;
            const uint8_t* ev = area + offset;
            if (EventKind(ev) == KindTempo && !EventDeleted(ev)) {
                lastTempo = ClampTempo(TempoChangeValue(ev));
                // Event times count from the start of their measure; time holds the ticks of all
                // measures performed so far.
                WriteTempoEvent(time + EventTime(ev), lastTempo);
            }
            offset += length;
        }
        time += attr.measureTicks;
        previous = node;
        index = NextPerformedMeasure(ExportPerformanceState, static_cast<int16_t>(index), node);
    }
    WriteEndOfTrack();
}

void BuildMidiTrack(int staff)
{
    NoteOffPool pool;
    if (!pool.Allocate()) {
        FileStatus = kFileOutOfMemory;
        return;
    }
    MidiTrackBuffer.lastTime = 0;
    InitPerformanceState(ExportPerformanceState);
    const StaffRecord& record = CurrentStaves[staff];
    WriteMidiTrackName(record.name);

    const int transpose = record.transpose;
    // One shift for each staff row. It stays in force over barlines until another octave-shift
    // mark on that row replaces it.
    int octaveShift[4] = {0, 0, 0, 0};

    // Each voice's instrument, volume, pan and reverb at time 0.
    for (int v = 0; v < 8; ++v) {
        const uint8_t channel = record.channel[v];
        // Program, bank and gain are stored one higher than they are sent, with 0 for not set:
        // program 1 goes out as 0 and gain 128 as 127. Pan and reverb are sent as stored, and 0
        // sends nothing.
        if (record.program[v]) {
            if (record.bankMsb[v] || record.bankLsb[v]) {
                const int msb = std::max(record.bankMsb[v] - 1, 0), lsb = std::max(record.bankLsb[v] - 1, 0);
                const bool swapped = (record.midiFlags & 0x80) != 0;
                // Both bank controllers go before the program change, because a bank selection
                // takes effect with the program change that follows it.
                WriteChannelMessage(0, kControlChange, channel, 0, swapped ? lsb : msb);
                WriteChannelMessage(0, kControlChange, channel, 32, swapped ? msb : lsb);
            }
            WriteChannelMessage(0, kProgramChange, channel, record.program[v] - 1, 0);
        }
        if (record.gain[v])
            WriteChannelMessage(0, kControlChange, channel, 7, record.gain[v] - 1);
        if (record.pan[v])
            WriteChannelMessage(0, kControlChange, channel, 10, record.pan[v]);
        if (record.reverb[v])
            WriteChannelMessage(0, kControlChange, channel, 91, record.reverb[v]);
    }

    uint32_t time = 0;
    for (int index = 0; FileStatus == kFileOk;) {
        MeasureNode* node = const_cast<MeasureNode*>(PerformedMeasure(index));
        if (!node)
            break;
        const std::vector<const uint8_t*> events = StaffEvents(node, staff);
        size_t next = 0;
        const int length = node->attr.measureTicks;
        // A measure ends when the tick reaches or passes its length, so one
        // of length 0 ends at once.
        for (int tick = 0; tick < length && FileStatus == kFileOk; ++tick, ++time) {
            // Ending notes comes before starting new ones in the same tick; otherwise a repeated
            // pitch would get its note-off after the new note-on and be cut at once. A note begun
            // at tick 10 with 3 ticks remaining is counted down at 11, 12 and 13, and its note-off
            // falls at 13.
            pool.CountDown(time);
            if (MidiExportStepsAllVoices)
                AdvanceDynamicRamps(ExportPerformanceState);
            else
                AdvanceStaffDynamicRamps(ExportPerformanceState, staff);
            while (next < events.size() && EventTime(events[next]) < tick)
                ++next;
            for (; next < events.size() && EventTime(events[next]) == tick; ++next) {
                const uint8_t* ev = events[next];
                const uint8_t channel = record.channel[EventVoice(ev)];
                const uint8_t kind = EventKind(ev);
                if ((kind == KindNote || kind == KindRawNote) && EventLength(ev) >= kNoteLength) {
                    // Note 60 under a shift of 12 on a staff transposed by -2 is played as 70. The
                    // sum is checked before an entry is taken, so a skipped note uses none.
                    const int pitch = octaveShift[EventRow(ev)] + NotePitch(ev) + transpose;
                    if (!IsDataByte(pitch))
                        continue;   // no MIDI note of that pitch: neither on nor off
                    NoteOffEntry* e = pool.Take();
                    if (!e)
                        continue;   // every entry sounding: the note is left out
                    e->status = static_cast<uint8_t>(kNoteOn | (channel & 0x0F));
                    e->pitch = static_cast<uint8_t>(pitch);
                    e->velocity = std::min<uint8_t>(ComputePlayVelocity(ExportPerformanceState, ev,
                                                                        static_cast<int16_t>(index)), 127);
                    e->release = std::min<uint8_t>(NoteReleaseVelocity(ev), 127);
                    e->tie = NoteStartsTie(ev) ? 1 : 0;
                    // The limits give every note at least one tick and keep the value within the
                    // 16 bits of remaining.
                    e->remaining = static_cast<int16_t>(
                        std::clamp(ComputePlayDuration(ExportPerformanceState, ev), 1, 32767));
                    // A note that ends a tie still takes a pool entry, as its countdown brings the
                    // note-off for the whole tied sound.
                    if (!NoteEndsTie(ev))
                        WriteChannelMessage(time, kNoteOn, channel, e->pitch, e->velocity);
                } else if (kind == KindMidiData) {
                    WriteChannelMessage(time, MidiDataStatus(ev), channel, MidiDataByte1(ev), MidiDataByte2(ev));
                } else if (kind == KindMark) {
                    const uint8_t code = MarkCode(ev);
                    PerformanceMessage message{0, 0, 0};
                    if (code >= kFirstOctaveShiftMark && code <= kLastOctaveShiftMark) {
                        octaveShift[EventRow(ev)] = static_cast<int8_t>(ev[kOctaveShiftByte]);
                        continue;
                    }
                    if (code == kMarkMidiEvent) {
                        if (EventLength(ev) < kMidiMarkLength)
                            continue;
                        message = {MidiMarkStatus(ev), MidiMarkByte1(ev), MidiMarkByte2(ev)};
                        // Marks store the program one higher as well. A stored 0 wraps to 255,
                        // which WriteChannelMessage then skips as no valid data byte.
                        if ((message.status & 0xF0) == kProgramChange)
                            message.data1 = static_cast<uint8_t>(message.data1 - 1);
                    } else {
                        message = RenderMarkEvent(ExportPerformanceState, ev, static_cast<int16_t>(index), 0);
                    }
                    // Three zeros mean that the mark has nothing to send.
                    if (message.status || message.data1 || message.data2)
                        WriteChannelMessage(time, message.status, channel, message.data1, message.data2);
                }
            }
        }
        index = NextPerformedMeasure(ExportPerformanceState, static_cast<int16_t>(index), node);
    }
    pool.EndAll(time);
    WriteEndOfTrack();
    pool.Release();
}

int WriteMidiFile(CWinFile* file)
{
    if (!file || !CurrentDocument)
        return 0;
    FileStatus = file->OpenExistingFile(1);
    if (FileStatus != kFileOk) {
        ShowDiskError(static_cast<int16_t>(FileStatus), file->GetFilePath(), kDiskErrorSaving);
        return 0;
    }
    AllocReadBuffer();
    // The pending undo goes before anything is written.
    EndPendingEdit();
    bool allocated = false;
    // A buffer left from elsewhere is used if it is large enough; a smaller one is freed and
    // replaced. allocated records that this call got the buffer and must free it at the end.
    if (FileStatus == kFileOk && (!MidiTrackBuffer.data || MidiTrackBuffer.size < kMidiTrackBufferSize)) {
        FreeHeapBlock(MidiTrackBuffer.data);
        MidiTrackBuffer.data = static_cast<uint8_t*>(AllocHeapBlock(kMidiTrackBufferSize));
        MidiTrackBuffer.size = MidiTrackBuffer.data ? kMidiTrackBufferSize : 0;
        allocated = MidiTrackBuffer.data != nullptr;
        if (!allocated)
            FileStatus = kFileOutOfMemory;
    }

    const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
    if (FileStatus == kFileOk) {
        // The track count is one more than the staves, for the conductor track: a score of 4
        // staves announces 5.
        const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<uint8_t>(staves + 1),
                                    0, static_cast<uint8_t>(kMidiFileDivision)};
        FileStatus = file->WriteFileBytes(sizeof header, header, nullptr);
    }
    for (int t = 0; t <= staves && FileStatus == kFileOk; ++t) {
        AdvanceBusyCursor();
        // The first 8 bytes are kept free for the track's tag and length, as the length is known
        // only when the track is built.
        MidiTrackBuffer.used = 8;
        MidiTrackBuffer.lastTime = 0;
        if (t == 0)
            WriteConductorTrack();
        else
            BuildMidiTrack(t - 1);
        if (FileStatus != kFileOk)
            break;
        // The length leaves out the 8 header bytes and is stored with its highest byte first: 300
        // becomes 0, 0, 1, 44.
        const uint32_t length = MidiTrackBuffer.used - 8;
        uint8_t* b = MidiTrackBuffer.data;
        b[0] = 'M', b[1] = 'T', b[2] = 'r', b[3] = 'k';
        b[4] = static_cast<uint8_t>(length >> 24), b[5] = static_cast<uint8_t>(length >> 16);
        b[6] = static_cast<uint8_t>(length >> 8), b[7] = static_cast<uint8_t>(length);
        FileStatus = file->WriteFileBytes(MidiTrackBuffer.used, b, nullptr);
    }
    // An older, longer file at the target ends where this one ends.
    if (FileStatus == kFileOk)
        FileStatus = file->SetFileEnd();

    // Keeps the outcome of the export, since FileStatus is overwritten below when a failed file is
    // deleted. Callers should go by the return value.
    const uint16_t status = FileStatus;
    file->CloseWinFile();
    if (allocated) {
        FreeHeapBlock(MidiTrackBuffer.data);
        MidiTrackBuffer = MidiTrackBufferState{};
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (status == kFileOk)
        return 1;
    ShowDiskError(static_cast<int16_t>(status), file->GetFilePath(), kDiskErrorSaving);
    FileStatus = file->DeleteWinFile();
    return 0;
}
