// Sequencer file import: the master track becomes the measures with their
// meters and tempi, every further track a staff whose notes arrive as raw
// notes (tied across barlines as the sequencer split them) and whose other
// channel messages become MIDI data events. The file is organised by
// measure: record i of a track belongs to measure i.
//
// Every length the file gives is checked where it enters: a section header
// smaller than itself, a record too short for its fixed fields or running
// past its length, a resolution of 0 and a measure record whose new events
// would outgrow the staging block are invalid data.
#include "files/ScoreFiles.h"
#include "files/SequencerFormat.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/ByteStream.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr int16_t kMasterTrack = kMaxStaves;   // the staff number the master track is read under
constexpr uint8_t kNoChannel = 0xFF;
constexpr uint8_t kStaffPlays = 0x01;
constexpr uint8_t kBankBytesSwapped = 0x80;
constexpr int kTitleCharacters = 31;
constexpr int kTrackNameBytes = 31;
constexpr int16_t kLastMeasureIndex = 32766;
constexpr uint32_t kLargestTime = 32767;
// A piece this short at a barline is joined to, or dropped for, its neighbour.
constexpr int kShortPiece = 60;
constexpr uint8_t kRawNoteValueCode = 3;
// The accidental memory of a measure: one slot per staff position from -35 on.
constexpr int kAccidentalSlots = 256;
constexpr int kAccidentalSlotOffset = 35;
// Tie curve and where a tie near the right edge is flattened.
constexpr int kTieCurve = 4;
constexpr int kTieFlattenFrom = 264;
constexpr int kShortTieRoom = 64;
constexpr int16_t kTieEndOffset = 8;   // where a tie into the next measure ends
constexpr int kMiddleLine = 6;

// What the tracks of one file share.
struct SequencerReadState {
    uint16_t version = 0;
    int16_t tempoPercent = 0;
};
SequencerReadState g_read;

// A time or length of the file's resolution in the score's 240 ticks a quarter.
uint32_t ScaleTicks(uint32_t value, uint16_t resolution)
{
    if (resolution == kSequencerScoreResolution)
        return value;
    const int scaled = MulDiv(static_cast<int>(value), kSequencerScoreResolution, resolution);
    return scaled < 0 ? 0 : static_cast<uint32_t>(scaled);
}

int16_t FileTempo(int tempo)
{
    const int32_t adjusted = tempo + tempo * int32_t(g_read.tempoPercent) / 100;
    return static_cast<int16_t>(ClampTempo(adjusted));
}

// The program's work block in which a measure's new events are staged; null
// when it cannot be had.
class StagingBlock {
public:
    StagingBlock()
    {
        if (EventWorkBuffer && GlobalSize(EventWorkBuffer) >= kEventWorkBufferBytes)
            data_ = static_cast<uint8_t*>(GlobalLock(EventWorkBuffer));
    }
    ~StagingBlock()
    {
        if (data_)
            GlobalUnlock(EventWorkBuffer);
    }
    StagingBlock(const StagingBlock&) = delete;
    StagingBlock& operator=(const StagingBlock&) = delete;
    uint8_t* Data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
};

// The first live raw note of the staff in a measure that starts a tie and has the pitch.
uint8_t* FindTiedPiece(int16_t measure, int16_t staff, uint8_t pitch)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return EventKind(r) == KindRawNote && EventStaff(r) == staff && NotePitch(r) == pitch && NoteStartsTie(r);
    });
}

// The bytes an event area uses, its end marker included, and how many records it holds.
size_t UsedEventBytes(MeasureNode* node, int* records)
{
    const uint8_t* area = MeasureEvents(node);
    size_t offset = 0;
    int count = 0;
    while (size_t length = EventRecordAt(area, node->attr.capacity, offset)) {
        offset += length;
        ++count;
    }
    if (records)
        *records = count;
    return offset + 2;
}

bool TimesAscend(const uint8_t* area, size_t size)
{
    uint16_t last = 0;
    for (size_t offset = 0; size_t length = EventRecordAt(area, size, offset); offset += length) {
        if (EventTime(area + offset) < last)
            return false;
        last = EventTime(area + offset);
    }
    return true;
}

// Builds one measure's new events in the staging block; every write is checked against its end.
class EventStage {
public:
    EventStage(uint8_t* data, size_t size) : data_(data), size_(size) {}
    // A zero-filled record of `length` bytes, or null when the block (with room for the end
    // marker) is full.
    uint8_t* Open(size_t length)
    {
        if (used_ + length + 2 > size_)
            return nullptr;
        uint8_t* at = data_ + used_;
        std::memset(at, 0, length);
        used_ += length;
        return at;
    }
    size_t End()
    {
        SetEvU16(data_, static_cast<int>(used_), kEventListEnd);
        return used_ + 2;
    }

private:
    uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

// The accidental a new raw note shows, with the measure's memory of what each staff position
// shows so far.
uint8_t NoteAccidental(uint8_t slots[kAccidentalSlots], int16_t staff, int position, uint8_t pitch)
{
    const uint8_t code = KeyAccidentalCode(0, pitch);
    const int index = position + kAccidentalSlotOffset;
    uint8_t scratch = 0;
    uint8_t& slot = index >= 0 && index < kAccidentalSlots ? slots[index] : scratch;
    uint8_t shown = kAccNone;
    if (code != slot) {
        if (code == kAccNone) {
            const int k = KeyAccidentalAt(static_cast<uint8_t>(staff), 0, position, 0, 0);
            shown = k ? static_cast<uint8_t>(k) : kAccNatural;
        } else {
            shown = code;
        }
    }
    slot = code;
    return shown;
}

void WriteStagedNote(uint8_t* note, const SequencerNoteRecord& record, uint16_t time, uint32_t duration,
                     int16_t staff, const MeasureNode* node, uint8_t slots[kAccidentalSlots], bool tiedIn)
{
    const int16_t x = static_cast<int16_t>(TimeToMeasureX(time, node));
    const int position = PitchToStaffPosition(static_cast<uint8_t>(staff), 0, record.pitch, 0, 0);
    SetEventTime(note, time);
    SetEventKindAndVoice(note, KindRawNote, 0);
    note[3] = kNoteLength;
    SetEventStaffRow(note, staff, 0);
    SetEventDurationCode(note, kRawNoteValueCode);
    note[6] = static_cast<uint8_t>((tiedIn ? kNoteTieEnds : 0) |
                                   ((record.flags & kSequencerTiedOut) ? kNoteTieStarts : 0));
    if (CurrentColors)
        SetEventColour(note, CurrentColors->choice[6]);
    SetEventX(note, x);
    SetEventStaffPosition(note, position);
    SetNotePitch(note, record.pitch);
    SetNotePlayedTicks(note, static_cast<uint16_t>(std::min<uint32_t>(duration, 65535)));
    SetNoteVelocities(note, std::min<uint8_t>(record.velocity, 127), std::min<uint8_t>(record.release, 127));
    SetNoteAccidental(note, NoteAccidental(slots, staff, position, record.pitch));
}

void WriteStagedTie(uint8_t* tie, const uint8_t* note)
{
    const int16_t x = EventX(note);
    const int8_t position = EventStaffPosition(note);
    int curve = position > kMiddleLine ? kTieCurve : -kTieCurve;
    if (kTieFlattenFrom - x < kShortTieRoom)
        curve /= 2;
    SetEventTime(tie, EventTime(note));
    SetEventKindAndVoice(tie, KindTie, 0);
    tie[3] = kTieLength;
    tie[4] = note[4];
    tie[5] = static_cast<uint8_t>(static_cast<int8_t>(curve));
    tie[6] = kTieIntoNextMeasure;
    SetEventColour(tie, EventColour(note));
    SetEvI16(tie, kTieStartX, x);
    SetEvI16(tie, kTieEndX, kTieEndOffset);
    SetTiePositions(tie, position, position);
    SetTieEndTime(tie, 0);
}

// Rebuilds measure m as a new node holding its old events and the staged ones in time order.
// 0 with FileStatus 8 when the node cannot be made.
int MergeStagedEvents(int16_t measure, const uint8_t* staged, size_t stagedSize, int stagedRecords)
{
    MeasureNode* old = DocumentMeasure(measure);
    if (!old) {
        FileStatus = kFileInvalidData;
        return 0;
    }
    int oldRecords = 0;
    const size_t oldSize = UsedEventBytes(old, &oldRecords);
    const size_t capacity = oldSize - 2 + stagedSize;
    if (capacity > kMaxEventAreaCapacity || oldRecords + stagedRecords > kMaxRecordsPerMeasure) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    MeasureNode* node = InsertMeasureNode(kDocumentList, measure, static_cast<uint16_t>(capacity));
    if (!node) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    MergeEventLists(MeasureEvents(old), old->attr.capacity, staged, stagedSize, MeasureEvents(node), capacity);
    RemoveMeasureNode(static_cast<int16_t>(measure + 1));
    // A file whose records do not come in time order still gives a list in time order.
    if (!TimesAscend(staged, stagedSize))
        SortMeasureEvents(measure);
    return 1;
}

// Sets a staff from its track header.
void SetStaffFromTrack(int16_t staff, const SequencerTrackHeader& track)
{
    StaffRecord& record = CurrentStaves[staff];
    char name[kTrackNameBytes + 1] = {};
    std::memcpy(name, track.name, kTrackNameBytes);
    const int written = MultiByteToWideChar(CP_ACP, 0, name, -1, record.name, int(std::size(record.name)));
    record.name[written > 0 ? written - 1 : 0] = 0;
    record.flags = static_cast<uint8_t>((record.flags & ~kStaffPlays) | (track.flags & kSequencerTrackPlays));
    // Channels 1 to 16 only; anything else counts as none.
    record.channel[0] = track.channel >= 1 && track.channel <= 16 ? static_cast<uint8_t>(track.channel - 1) : kNoChannel;
    std::fill(std::begin(record.program), std::end(record.program), track.program);
    std::fill(std::begin(record.gain), std::end(record.gain), track.gain);
    record.port = track.port < 2 ? track.port : 0;
    if (g_read.version >= kSequencerExtendedVersion) {
        record.solo = (track.options & kSequencerTrackSolo) ? 1 : 0;
        record.midiFlags = static_cast<uint8_t>((track.options & kSequencerBankSwapped)
                                                    ? record.midiFlags | kBankBytesSwapped
                                                    : record.midiFlags & ~kBankBytesSwapped);
        record.bankMsb[0] = track.bankMsb;
        record.device[0] = track.device;
    }
}

// The channel and spelling a staff track leaves on its staff.
void SettleStaff(int16_t staff, uint32_t count)
{
    StaffRecord& record = CurrentStaves[staff];
    if (record.channel[0] == kNoChannel)
        record.channel[0] = 0;
    for (int v = 1; v < 8; ++v)
        record.channel[v] = record.channel[0];
    const uint32_t measures = std::min<uint32_t>(count, CurrentDocument->header.measureCount);
    for (uint32_t m = 0; m < measures; ++m) {
        AdvanceBusyCursor();
        // Measures without a note of the staff have nothing to spell.
        if (FindLive(DocumentMeasure(static_cast<int>(m)),
                     [&](const uint8_t* r) { return EventKind(r) == KindRawNote && EventStaff(r) == staff; }))
            RespellMeasurePitches(static_cast<uint8_t>(staff), 0, static_cast<int16_t>(m), 1);
    }
}

// Measure i from a master record: made when missing, its meter and tempo set, its tempo
// changes added. 0 with FileStatus set.
int ApplyMasterRecord(const uint8_t* bytes, size_t length, uint32_t index, uint16_t resolution)
{
    ByteReader in(bytes, length);
    SequencerMasterRecord record{};
    if (!ReadSequencerMasterRecord(in, &record) || index > uint32_t(kLastMeasureIndex)) {
        FileStatus = kFileInvalidData;
        return 0;
    }
    const uint32_t beatTicks = ScaleTicks(record.beatTicks, resolution);
    const uint32_t measureTicks = ScaleTicks(record.measureTicks, resolution);
    if (beatTicks > kLargestTime || measureTicks > kLargestTime) {
        FileStatus = kFileInvalidData;
        return 0;
    }
    const int16_t m = static_cast<int16_t>(index);
    if (!EnsureMeasure(static_cast<uint16_t>(m))) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    MeasureAttributes& attr = DocumentMeasure(m)->attr;
    attr.tempo = FileTempo(record.tempo);
    attr.beatTicks = static_cast<uint16_t>(beatTicks);
    attr.measureTicks = static_cast<uint16_t>(measureTicks);
    attr.beats = record.beats;
    attr.beatValue = record.beatUnit;
    if (m == 0)
        CaptureInitialMeasureHeader();
    if (!record.hasTempoChanges)
        return 1;
    for (;;) {
        uint16_t time = 0;
        if (in.Remaining() < 2 || !in.U16(time) || time == kSequencerListEnd)
            return 1;
        uint16_t tempo = 0;
        const uint32_t scaled = ScaleTicks(time, resolution);
        if (!in.U16(tempo) || scaled > kLargestTime) {
            FileStatus = kFileInvalidData;
            return 0;
        }
        InsertTempoChange(m, static_cast<uint16_t>(scaled), FileTempo(static_cast<int16_t>(tempo)));
    }
}

// Reads `count` bytes at the file's position; 0 or the read's status.
uint16_t ReadExactly(CFile* file, void* buffer, uint32_t count)
{
    if (count == 0)
        return kFileOk;
    uint32_t got = 0;
    const uint16_t status = file->ReadFileBytes(count, buffer, &got);
    return status ? status : got == count ? kFileOk : kFileEndOfFile;
}

} // namespace

void SortChordNotes(uint8_t* record, size_t length)
{
    // The note records' offsets, as far as the record is well formed.
    std::vector<size_t> notes;
    std::vector<size_t> all;
    for (size_t at = 0; at + 3 <= length;) {
        if (EvU16(record, static_cast<int>(at)) == kSequencerListEnd)
            break;
        const size_t size = IsSequencerNoteStatus(record[at + 2]) ? kSequencerNoteRecordSize : kSequencerMessageRecordSize;
        if (at + size > length)
            break;
        all.push_back(at);
        at += size;
    }
    auto isNote = [&](size_t at) { return IsSequencerNoteStatus(record[at + 2]); };
    // Adjacent notes of one time, the lower first, change places until none do. Both records
    // are notes of one size, so the pair keeps its offsets.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < all.size(); ++i) {
            uint8_t* a = record + all[i];
            uint8_t* b = record + all[i + 1];
            if (isNote(all[i]) && isNote(all[i + 1]) && EvU16(a, 0) == EvU16(b, 0) && a[3] < b[3]) {
                uint8_t held[kSequencerNoteRecordSize];
                std::memcpy(held, a, sizeof held);
                std::memmove(a, b, sizeof held);
                std::memcpy(b, held, sizeof held);
                swapped = true;
            }
        }
    }
}

void MergeShortContinuation(int16_t staff, int16_t measure, uint8_t pitch, uint16_t duration)
{
    const int16_t previous = static_cast<int16_t>(measure - 1);
    uint8_t* note = FindTiedPiece(previous, staff, pitch);
    if (!note)
        return;   // the short piece is lost
    if (uint8_t* tie = FindTieRecord(note, previous, 0, 0))
        MarkEventDeleted(tie);
    SetNotePlayedTicks(note, static_cast<uint16_t>(std::min<uint32_t>(NotePlayedTicks(note) + uint32_t(duration), 65535)));
    note[6] &= static_cast<uint8_t>(~kNoteTieStarts);
}

int DropShortTiedPiece(int16_t previous, int16_t staff, uint8_t pitch)
{
    uint8_t* note = FindTiedPiece(previous, staff, pitch);
    if (!note || NotePlayedTicks(note) > kShortPiece)
        return 0;
    if (uint8_t* tie = FindTieRecord(note, previous, 0, 0))
        MarkEventDeleted(tie);
    MarkEventDeleted(note);
    return 1;
}

int ConvertSequencerTrack(uint8_t* record, size_t length, int16_t staff, int16_t measure, uint16_t resolution)
{
    const MeasureNode* node = DocumentMeasure(measure);
    if (!node || staff < 0 || staff >= kMaxStaves) {
        // A record of a measure the master track did not make.
        FileStatus = kFileInvalidData;
        return 0;
    }
    if (CurrentView) {
        CurrentView->caretStaff = static_cast<uint16_t>(staff);
        CurrentView->caretMeasure = static_cast<uint16_t>(measure);
    }
    StagingBlock block;
    if (!block.Data()) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    EventStage stage(block.Data(), kEventWorkBufferBytes);
    SortChordNotes(record, length);
    uint8_t slots[kAccidentalSlots] = {};
    StaffRecord& staffRecord = CurrentStaves[staff];

    ByteReader in(record, length);
    for (;;) {
        // The record's length bounds the walk; its end word may be missing.
        uint16_t time = 0;
        if (in.Remaining() < 2 || !in.U16(time) || time == kSequencerListEnd)
            break;
        const uint8_t* status = in.Peek(1);
        if (!status) {
            FileStatus = kFileInvalidData;
            return 0;
        }
        const bool isNote = IsSequencerNoteStatus(*status);
        in.SeekTo(in.Position() - 2);
        SequencerNoteRecord note{};
        SequencerMessageRecord message{};
        if (isNote ? !ReadSequencerNoteRecord(in, &note) : !ReadSequencerMessageRecord(in, &message)) {
            FileStatus = kFileInvalidData;
            return 0;
        }
        const uint32_t scaledTime = ScaleTicks(time, resolution);
        if (scaledTime > kLargestTime) {
            FileStatus = kFileInvalidData;
            return 0;
        }
        const uint8_t type = *status & 0xF0;
        if (staffRecord.channel[0] == kNoChannel && type >= 0x80 && type < 0xF0)
            staffRecord.channel[0] = static_cast<uint8_t>(*status & 0x0F);

        if (isNote) {
            // Pitches above 127 name no MIDI note.
            if (!RecordSettings.RecordNotes || note.zero != 0 || note.pitch > 127)
                continue;
            const uint32_t duration = ScaleTicks(note.duration, resolution);
            bool tiedIn = (note.flags & kSequencerTiedIn) != 0;
            if (tiedIn && duration <= uint32_t(kShortPiece)) {
                MergeShortContinuation(staff, measure, note.pitch, static_cast<uint16_t>(duration));
                continue;
            }
            if (tiedIn && DropShortTiedPiece(static_cast<int16_t>(measure - 1), staff, note.pitch))
                tiedIn = false;
            // A piece that continues nothing ends no tie.
            if (tiedIn && !FindTiedPiece(static_cast<int16_t>(measure - 1), staff, note.pitch))
                tiedIn = false;
            const bool tiedOut = (note.flags & kSequencerTiedOut) != 0;
            uint8_t* raw = stage.Open(kNoteLength + (tiedOut ? kTieLength : 0));
            if (!raw) {
                FileStatus = kFileInvalidData;   // more than the staging block holds
                return 0;
            }
            WriteStagedNote(raw, note, static_cast<uint16_t>(scaledTime), duration, staff, node, slots, tiedIn);
            if (tiedOut) {
                // One more record behind the note.
                WriteStagedTie(raw + kNoteLength, raw);
            }
            continue;
        }
        if (message.data1 > 127 || message.data2 > 127 || !AcceptRecordedMessage(message.status, message.data1))
            continue;
        uint8_t* event = stage.Open(kMidiDataLength);
        if (!event) {
            FileStatus = kFileInvalidData;
            return 0;
        }
        SetEventTime(event, static_cast<uint16_t>(scaledTime));
        SetEventKindAndVoice(event, KindMidiData, 0);
        event[3] = kMidiDataLength;
        SetEventStaffRow(event, staff, 0);
        SetMidiDataMessage(event, type, message.data1, message.data2);
    }
    // A note with its tie counted as two records.
    int records = 0;
    const size_t staged = stage.End();
    for (size_t at = 0; size_t size = EventRecordAt(block.Data(), staged, at); at += size)
        ++records;
    if (!MergeStagedEvents(measure, block.Data(), staged, records))
        return 0;
    CurrentDocument->header.modified = 1;
    return 1;
}

int ReadSequencerTrack(CFile* file, int16_t staff, uint32_t count, uint16_t resolution)
{
    std::vector<uint8_t> record;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t word[2];
        if ((FileStatus = ReadExactly(file, word, 2)) != kFileOk)
            return 0;
        const uint16_t length = static_cast<uint16_t>(word[0] | word[1] << 8);
        try {
            record.resize(length);
        } catch (...) {
            FileStatus = kFileOutOfMemory;
            return 0;
        }
        if ((FileStatus = ReadExactly(file, record.data(), length)) != kFileOk)
            return 0;
        if (staff == kMasterTrack) {
            if (!ApplyMasterRecord(record.data(), length, i, resolution))
                return 0;
        } else if (staff < kMaxStaves) {
            if (i > uint32_t(kLastMeasureIndex)) {
                FileStatus = kFileInvalidData;
                return 0;
            }
            if (!ConvertSequencerTrack(record.data(), length, staff, static_cast<int16_t>(i), resolution))
                return 0;
        }
    }
    if (staff < kMaxStaves)
        SettleStaff(staff, count);
    FileStatus = kFileOk;
    return 1;
}

uint16_t ReadSequencerFile(CFile* file)
{
    if (!file || !CurrentDocument)
        return 0;
    // Read-only: a file the user may not write can still be imported.
    FileStatus = file->OpenExistingFile(0);
    if (FileStatus != kFileOk)
        return 0;

    uint8_t image[kSequencerHeaderSize];
    SequencerFileHeader header{};
    FileStatus = ReadExactly(file, image, sizeof image);
    // A file that ends inside its header is no sequencer file.
    if (FileStatus == kFileEndOfFile)
        FileStatus = kFileInvalidData;
    if (FileStatus == kFileOk) {
        ByteReader in(image, sizeof image);
        ReadSequencerHeader(in, &header);
        if (std::memcmp(header.signature, "SCOR", 4) != 0 && std::memcmp(header.signature, "RO\0\0", 4) != 0)
            FileStatus = kFileInvalidData;
        else if (header.resolution == 0)   // every time is divided by it
            FileStatus = kFileInvalidData;
        else if (!HasFreeMemory(std::max<int32_t>(header.sizeKB, 0) * 1024))
            FileStatus = kFileOutOfMemory;
    }
    if (FileStatus != kFileOk) {
        file->CloseWinFile();
        return 0;
    }

    // A title that fills its field without a NUL keeps its first 31 characters.
    ScoreHeader& score = CurrentDocument->header;
    std::memset(score.scoreTitle, 0, sizeof score.scoreTitle);
    std::memcpy(score.scoreTitle, header.title, strnlen(header.title, kTitleCharacters));
    score.soloCount = header.soloCount;
    g_read.version = header.version;
    g_read.tempoPercent = header.tempoPercent;

    int16_t staffTracks = 0;
    bool failed = false;
    for (;;) {
        AdvanceBusyCursor();
        uint8_t sectionImage[kSequencerSectionHeaderSize];
        const uint16_t status = ReadExactly(file, sectionImage, sizeof sectionImage);
        if (status != kFileOk) {
            // The end of the file where a section should start ends the reading.
            failed = status != kFileEndOfFile;
            FileStatus = failed ? status : kFileOk;
            break;
        }
        ByteReader sectionIn(sectionImage, sizeof sectionImage);
        SequencerSectionHeader section{};
        ReadSequencerSectionHeader(sectionIn, &section);
        if (section.tag[0] != 'T' || section.tag[1] != 'K')
            break;
        if (section.size < kSequencerSectionHeaderSize) {
            FileStatus = kFileInvalidData;
            failed = true;
            break;
        }
        // The track header: at most its 56 bytes are read (fields the file leaves out are 0),
        // whatever is longer is passed over.
        const uint32_t headerBytes = section.size - uint32_t(kSequencerSectionHeaderSize);
        const uint32_t kept = std::min<uint32_t>(headerBytes, kSequencerTrackHeaderSize);
        uint8_t trackImage[kSequencerTrackHeaderSize] = {};
        uint16_t trackStatus = ReadExactly(file, trackImage, kept);
        if (trackStatus == kFileOk && headerBytes > kept)
            trackStatus = file->SeekFileRelative(int64_t(headerBytes) - int64_t(kept));
        if (trackStatus != kFileOk) {
            failed = trackStatus != kFileEndOfFile;
            FileStatus = failed ? trackStatus : kFileOk;
            break;
        }
        ByteReader trackIn(trackImage, sizeof trackImage);
        SequencerTrackHeader track{};
        ReadSequencerTrackHeader(trackIn, &track);

        const bool master = section.tag[2] == '0' && section.tag[3] == '0';
        int16_t staff = kMasterTrack;
        if (!master) {
            // Staff tracks are numbered in file order; those after the 64th are read past.
            staff = staffTracks < kMaxStaves ? staffTracks : static_cast<int16_t>(kMaxStaves + 1);
            if (staffTracks < 32767)
                ++staffTracks;
            if (staff < kMaxStaves)
                SetStaffFromTrack(staff, track);
        }
        if (!ReadSequencerTrack(file, staff, track.recordCount, header.resolution)) {
            // A file that ends inside a track ends the reading with what was read.
            failed = FileStatus != kFileOk && FileStatus != kFileEndOfFile;
            if (!failed)
                FileStatus = kFileOk;
            break;
        }
    }

    uint16_t result = static_cast<uint16_t>(staffTracks);
    bool cancelled = false;
    if (!failed) {
        const int16_t answer = WarnTooManyStaves(staffTracks);
        cancelled = staffTracks > kMaxStaves && answer == 0;
        result = static_cast<uint16_t>(std::max<int16_t>(answer, 0));
    }
    file->CloseWinFile();
    // A file that makes no staff is no score; only the user's Cancel of the prompt stays silent.
    if (result == 0 && FileStatus == kFileOk && !cancelled)
        FileStatus = kFileInvalidData;
    return result;
}
