// Sequencer file export: the current score's performance as a sequencer file
// of a master track and one track per staff. Measures are written in
// performance order, one record per performed measure in every track; a note
// tied over a barline is written as one piece per measure, flagged so that a
// reader joins the pieces again. No pitch or data byte above 127 is written.
#include "files/ScoreFiles.h"
#include "files/SequencerFormat.h"
#include "files/MidiFileExport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/ByteStream.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint32_t kLargestMeasureCount = 65535;
constexpr uint16_t kWrittenVersion = 0x600;
constexpr int16_t kWrittenSizeKB = 8;
constexpr int kNameBytes = 31;
constexpr uint8_t kFirstOctaveShiftMark = 16;
constexpr uint8_t kLastOctaveShiftMark = 19;
constexpr int kOctaveShiftByte = 14;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kBankBytesSwapped = 0x80;
constexpr uint8_t kByte54 = 7;

bool IsDataByte(int value) { return value >= 0 && value <= 127; }

// A performed measure of the current score, or null where the performance ends.
MeasureNode* PerformedMeasure(int index)
{
    if (index < 0 || !CurrentDocument || index >= CurrentDocument->header.measureCount)
        return nullptr;
    return DocumentMeasure(index);
}

// The program's work block in which each measure record is built; null when
// it cannot be had.
class RecordBlock {
public:
    RecordBlock()
    {
        if (EventWorkBuffer && GlobalSize(EventWorkBuffer) >= kEventWorkBufferBytes)
            data_ = static_cast<uint8_t*>(GlobalLock(EventWorkBuffer));
    }
    ~RecordBlock()
    {
        if (data_)
            GlobalUnlock(EventWorkBuffer);
    }
    RecordBlock(const RecordBlock&) = delete;
    RecordBlock& operator=(const RecordBlock&) = delete;
    uint8_t* Data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
};

// Text of the local code page cut to 31 bytes, NUL-terminated in its 32-byte field.
void NameField(const wchar_t* name, char field[32])
{
    std::memset(field, 0, 32);
    if (!name)
        return;
    char bytes[4 * 1024] = {};
    const int count = WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(wcsnlen(name, 1024)), bytes,
                                          int(sizeof bytes), nullptr, nullptr);
    if (count > 0)
        std::memcpy(field, bytes, std::min(count, kNameBytes));
}

uint16_t WriteAll(CFile* file, const uint8_t* bytes, size_t count)
{
    return file->WriteFileBytes(static_cast<uint32_t>(count), bytes, nullptr);
}

// A message of a staff: a channel message with the channel added, when its data bytes are
// data bytes; false (nothing written) otherwise.
bool PutMessage(ByteWriter& out, uint16_t time, uint8_t status, uint8_t channel, int data1, int data2)
{
    const uint8_t type = status & 0xF0;
    if (type < 0x80 || type >= 0xF0 || !IsDataByte(data1) || !IsDataByte(data2))
        return false;
    SequencerMessageRecord message{};
    message.time = time;
    message.status = static_cast<uint8_t>(type | (channel & 0x0F));
    message.data1 = static_cast<uint8_t>(data1);
    message.data2 = static_cast<uint8_t>(data2);
    return WriteSequencerMessageRecord(out, message);
}

// The records of one staff in one performed measure, walked over a copy of its event area
// (notes absorbed into a tie chain are flagged deleted in the copy only).
void PutStaffRecords(ByteWriter& out, uint8_t* copy, size_t capacity, int staff, int16_t index,
                     const MeasureAttributes& attr)
{
    const StaffRecord& record = CurrentStaves[staff];
    int octaveShift[4] = {0, 0, 0, 0};
    const uint16_t length = attr.measureTicks;
    for (size_t offset = 0; size_t size = EventRecordAt(copy, capacity, offset); offset += size) {
        uint8_t* ev = copy + offset;
        if (EventDeleted(ev) || EventTime(ev) >= length || EventStaff(ev) != staff)
            continue;
        const uint8_t channel = record.channel[EventVoice(ev)];
        const uint8_t kind = EventKind(ev);
        if ((kind == KindNote || kind == KindRawNote) && EventLength(ev) >= kNoteLength) {
            // The chain of notes tied to this one further on in the measure.
            const uint8_t* last = ev;
            bool tiedOut = false;
            size_t from = offset + size;
            while (NoteStartsTie(last)) {
                uint8_t* next = nullptr;
                size_t at = from;
                for (; size_t nextSize = EventRecordAt(copy, capacity, at); at += nextSize) {
                    uint8_t* r = copy + at;
                    if ((EventKind(r) == KindNote || EventKind(r) == KindRawNote) && EventLength(r) >= kNoteLength &&
                        !EventDeleted(r) && NoteEndsTie(r) && EventStaff(r) == staff &&
                        EventVoice(r) == EventVoice(ev) && NotePitch(r) == NotePitch(ev)) {
                        next = r;
                        from = at + nextSize;
                        break;
                    }
                }
                if (!next) {
                    tiedOut = true;
                    break;
                }
                MarkEventDeleted(next);
                last = next;
            }
            const int pitch = octaveShift[EventRow(ev)] + NotePitch(ev) + record.transpose;
            if (!IsDataByte(pitch))
                continue;   // no MIDI note of that pitch
            const int performed = ComputePlayDuration(ExportPerformanceState, last) + EventTime(last) - EventTime(ev);
            SequencerNoteRecord note{};
            note.time = EventTime(ev);
            note.status = static_cast<uint8_t>(0x90 | (channel & 0x0F));
            note.pitch = static_cast<uint8_t>(pitch);
            note.velocity = std::min<uint8_t>(ComputePlayVelocity(ExportPerformanceState, ev, index), 127);
            note.release = std::min<uint8_t>(NoteReleaseVelocity(ev), 127);
            note.flags = static_cast<uint8_t>((NoteEndsTie(ev) ? kSequencerTiedIn : 0) | (tiedOut ? kSequencerTiedOut : 0));
            note.duration = static_cast<uint16_t>(std::clamp(tiedOut ? length - EventTime(ev) : performed, 0, 65535));
            WriteSequencerNoteRecord(out, note);
        } else if (kind == KindMidiData) {
            PutMessage(out, EventTime(ev), MidiDataStatus(ev), channel, MidiDataByte1(ev), MidiDataByte2(ev));
        } else if (kind == KindMark) {
            const uint8_t code = MarkCode(ev);
            if (code >= kFirstOctaveShiftMark && code <= kLastOctaveShiftMark) {
                octaveShift[EventRow(ev)] = static_cast<int8_t>(ev[kOctaveShiftByte]);
                continue;
            }
            PerformanceMessage message{0, 0, 0};
            int data1 = 0;
            if (code == kMarkMidiEvent) {
                if (EventLength(ev) < kMidiMarkLength)
                    continue;
                message = {MidiMarkStatus(ev), MidiMarkByte1(ev), MidiMarkByte2(ev)};
                // Stored as the program plus one.
                data1 = (message.status & 0xF0) == kProgramChange ? message.data1 - 1 : message.data1;
            } else {
                message = RenderMarkEvent(ExportPerformanceState, ev, index, 0);
                data1 = message.data1;
            }
            if (message.status || message.data1 || message.data2)
                PutMessage(out, EventTime(ev), message.status, channel, data1, message.data2);
        }
    }
}

// The 64 bytes of a track's section: its tag, size and track header.
bool PutSection(ByteWriter& out, int track, uint32_t count)
{
    SequencerSectionHeader section{};
    char tag[8];
    std::snprintf(tag, sizeof tag, "TK%02d", track % 100);
    std::memcpy(section.tag, tag, 4);
    section.size = uint32_t(kSequencerSectionHeaderSize + kSequencerTrackHeaderSize);
    if (!WriteSequencerSectionHeader(out, section))
        return false;
    if (track == 0) {
        SequencerMasterHeader master{};
        master.recordCount = count;
        master.word38 = 16;
        if (const MeasureNode* first = PerformedMeasure(0)) {
            master.tempo = static_cast<uint16_t>(first->attr.tempo);
            master.beatTicks = first->attr.beatTicks;
            master.measureTicks = first->attr.measureTicks;
            master.beats = first->attr.beats;
            master.beatUnit = first->attr.beatValue;
        }
        return WriteSequencerMasterHeader(out, master);
    }
    const StaffRecord& staff = CurrentStaves[track - 1];
    SequencerTrackHeader header{};
    NameField(staff.name, header.name);
    header.recordCount = count;
    header.flags = kSequencerTrackPlays;
    header.channel = static_cast<uint8_t>(staff.channel[0] + 1);
    header.program = staff.program[0];
    // Solo in bit 0, where the reader takes it.
    header.options = static_cast<uint8_t>((staff.solo ? kSequencerTrackSolo : 0) |
                                          ((staff.midiFlags & kBankBytesSwapped) ? kSequencerBankSwapped : 0));
    header.bankMsb = staff.bankMsb[0];
    header.port = staff.port;
    header.gain = staff.gain[0];
    header.device = staff.device[0];
    header.unused48[kSequencerTrackByte54] = kByte54;
    return WriteSequencerTrackHeader(out, header);
}

} // namespace

uint32_t CountPerformedMeasures()
{
    if (!CurrentDocument || CurrentDocument->header.measureCount == 0)
        return 0;
    InitPerformanceState(ExportPerformanceState);
    uint32_t count = 1;
    for (int index = 0; count <= kLargestMeasureCount;) {
        index = NextPerformedMeasure(ExportPerformanceState, static_cast<int16_t>(index), PerformedMeasure(index));
        if (!PerformedMeasure(index))
            break;
        ++count;
    }
    return count;
}

int WriteSequencerTrack(CFile* file, int track)
{
    RecordBlock block;
    if (!block.Data()) {
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    const uint32_t count = CountPerformedMeasures();
    {
        ByteWriter out(block.Data(), kEventWorkBufferBytes);
        if (!PutSection(out, track, count)) {
            FileStatus = kFileOutOfMemory;
            return 0;
        }
        if ((FileStatus = WriteAll(file, block.Data(), out.Position())) != kFileOk)
            return 0;
    }

    InitPerformanceState(ExportPerformanceState);
    const int staff = track - 1;
    for (int index = 0; FileStatus == kFileOk;) {
        MeasureNode* node = PerformedMeasure(index);
        if (!node)
            break;
        const MeasureAttributes& attr = node->attr;
        ByteWriter out(block.Data(), kEventWorkBufferBytes);
        if (track == 0) {
            // The measure's own tempo; tempo changes inside it are not written.
            SequencerMasterRecord record{};
            record.tempo = attr.tempo;
            record.beatTicks = attr.beatTicks;
            record.measureTicks = attr.measureTicks;
            record.beats = attr.beats;
            record.beatUnit = attr.beatValue;
            out.U16(uint16_t(kSequencerMasterRecordSize));
            WriteSequencerMasterRecord(out, record);
        } else {
            // The walk goes over a copy: flags set on notes belong to it.
            const uint16_t capacity = attr.capacity;
            uint8_t* copy = capacity ? static_cast<uint8_t*>(AllocHeapBlock(capacity)) : nullptr;
            if (!copy) {
                FileStatus = kFileOutOfMemory;
                break;
            }
            std::memcpy(copy, MeasureEvents(node), capacity);
            out.U16(0);
            PutStaffRecords(out, copy, capacity, staff, static_cast<int16_t>(index), attr);
            FreeHeapBlock(copy);
            out.U16(kSequencerListEnd);
            out.PatchU16(0, static_cast<uint16_t>(out.Position() - 2));
        }
        // One measure's records must fit the work block.
        if (out.Failed()) {
            FileStatus = kFileOutOfMemory;
            break;
        }
        if ((FileStatus = WriteAll(file, block.Data(), out.Position())) != kFileOk)
            break;
        index = NextPerformedMeasure(ExportPerformanceState, static_cast<int16_t>(index), node);
    }
    return FileStatus == kFileOk ? 1 : 0;
}

int WriteSequencerFile(CWinFile* file)
{
    if (!file || !CurrentDocument)
        return 0;
    FileStatus = kFileOk;
    if (!CheckLowMemory()) {
        FileStatus = kFileOutOfMemory;
        ShowDiskError(static_cast<int16_t>(kFileOutOfMemory), file->GetFilePath(), kDiskErrorSaving);
        return 0;
    }
    FileStatus = file->OpenExistingFile(1);
    if (FileStatus != kFileOk) {
        ShowDiskError(static_cast<int16_t>(FileStatus), file->GetFilePath(), kDiskErrorSaving);
        return 0;
    }
    // The pending undo goes before anything is written.
    EndPendingEdit();

    // The header's measure count is 16 bits: a longer performance is not written at all.
    const uint32_t count = CountPerformedMeasures();
    if (count > kLargestMeasureCount)
        FileStatus = kFileInvalidData;
    if (FileStatus == kFileOk) {
        SequencerFileHeader header{};
        std::memcpy(header.signature, "SCOR", 4);
        header.headerSize = uint32_t(kSequencerHeaderSize);
        std::memcpy(header.title, CurrentDocument->header.scoreTitle,
                    strnlen(CurrentDocument->header.scoreTitle, kNameBytes));
        header.version = kWrittenVersion;
        header.resolution = kSequencerScoreResolution;
        header.sizeKB = kWrittenSizeKB;
        header.word46 = 0xFFFF;
        header.measureCount = static_cast<uint16_t>(count);
        uint8_t image[kSequencerHeaderSize];
        ByteWriter out(image, sizeof image);
        WriteSequencerHeader(out, header);
        FileStatus = WriteAll(file, image, sizeof image);
    }
    const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
    for (int t = 0; t <= staves && FileStatus == kFileOk; ++t) {
        AdvanceBusyCursor();
        if (!WriteSequencerTrack(file, t))
            break;
    }
    // An older, longer file at the target ends where this one ends.
    if (FileStatus == kFileOk)
        FileStatus = file->SetFileEnd();

    const uint16_t status = FileStatus;
    file->CloseWinFile();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (status == kFileOk)
        return 1;
    ShowDiskError(static_cast<int16_t>(status), file->GetFilePath(), kDiskErrorSaving);
    FileStatus = file->DeleteWinFile();
    return 0;
}
