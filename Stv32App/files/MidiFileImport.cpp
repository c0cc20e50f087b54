// Standard MIDI File import: formats 0 and 1 with a division in ticks per quarter note. The
// first track of a format 1 file gives the score its meters and tempi, every further track one
// staff; the channels of a format 0 file give one staff each. Notes go through the transcription
// routines of recording and arrive as raw notes; other channel messages become MIDI data events,
// except the program, bank and volume settings at the very start of a track, which become the
// staff's MIDI settings.
//
// The file is read through the transfer buffer, each track strictly within its chunk: an event
// that runs past its chunk ends the track there, and the next chunk is read from the declared end
// of the one before, whatever the track held.
#include "files/ScoreFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kMaxTracks = kMaxStaves + 1;       // the conductor track and 64 staves
constexpr int kChannels = 16;
constexpr int16_t kSpareStaff = kMaxStaves;      // the 65th staff record: written to by no-staff tracks
constexpr int kTextLimit = 1023;
constexpr int kHeaderBytes = 14;
constexpr int kChunkHeaderBytes = 8;
constexpr int kMaxVarLengthBytes = 4;
constexpr int16_t kMaxMeasureIndex = 32766;
// A running sum of deltas beyond this cannot land in any measure a score holds (32767 measures of
// at most 16 whole notes at the largest multiplier and the smallest division), and keeps the time
// arithmetic far inside 64 bits.
constexpr uint64_t kMaxDeltaSum = uint64_t(1) << 40;

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaInstrumentName = 0x04;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaSetTempo = 0x51;
constexpr uint8_t kMetaTimeSignature = 0x58;

constexpr uint8_t kStaffPlays = 0x01;
constexpr uint8_t kBankBytesSwapped = 0x80;

// Where reading stands: the transfer buffer holds the file's bytes from `bufferStart` on
// (counter 0 how many, counter 1 the next one to read); while a track is read, counter 2 counts
// the bytes left in its chunk.
struct MidiReadPosition {
    CFile* file = nullptr;
    uint64_t bufferStart = 0;
    bool inChunk = false;
};
MidiReadPosition g_read;

uint32_t& BufferFill()
{
    return ReadBuffer.counters[0];
}
uint32_t& BufferNext()
{
    return ReadBuffer.counters[1];
}
uint32_t& ChunkLeft()
{
    return ReadBuffer.counters[2];
}

// What the tracks of one file share.
struct MidiFileState {
    uint16_t format = 0;
    int32_t division = 0;
    int32_t multiplier = 1;
    int16_t tempo = 120;
};
MidiFileState g_file;

// The transcription state of the track being read (large: kept out of the stack).
TranscriptionState g_transcription;

void BeginReading(CFile* file)
{
    g_read.file = file;
    g_read.bufferStart = 0;
    g_read.inChunk = false;
    BufferFill() = 0;
    BufferNext() = 0;
    ChunkLeft() = 0;
}

void EndReading()
{
    g_read = MidiReadPosition{};
    ReleaseReadBuffer();
}

bool Buffered(const CFile* file)
{
    return file && file == g_read.file && ReadBuffer.data;
}

uint64_t ReadPosition()
{
    return g_read.bufferStart + BufferNext();
}

// One byte; 0, 38 at the end of the file or of the chunk being read, or the read's status.
uint16_t ReadMidiByte(CFile* file, uint8_t* byte)
{
    if (!Buffered(file)) {
        uint32_t got = 0;
        const uint16_t status = file->ReadFileBytes(1, byte, &got);
        return got == 1 ? kFileOk : status ? status : kFileEndOfFile;
    }
    if (g_read.inChunk && ChunkLeft() == 0)
        return kFileEndOfFile;
    if (BufferNext() >= BufferFill()) {
        g_read.bufferStart += BufferFill();
        BufferNext() = 0;
        BufferFill() = 0;
        uint32_t got = 0;
        const uint16_t status = file->ReadFileBytes(kReadBufferSize, ReadBuffer.data, &got);
        BufferFill() = std::min<uint32_t>(got, kReadBufferSize);
        if (status != kFileOk && status != kFileEndOfFile)
            return status;
        if (BufferFill() == 0)
            return kFileEndOfFile;
    }
    *byte = ReadBuffer.data[BufferNext()++];
    if (g_read.inChunk)
        --ChunkLeft();
    return kFileOk;
}

uint16_t ReadMidiBytes(CFile* file, uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (const uint16_t status = ReadMidiByte(file, bytes + i))
            return status;
    return kFileOk;
}

// Moves the reading position to a file offset, through the buffer when it holds it.
uint16_t MoveTo(CFile* file, uint64_t offset)
{
    if (offset >= g_read.bufferStart && offset <= g_read.bufferStart + BufferFill()) {
        BufferNext() = static_cast<uint32_t>(offset - g_read.bufferStart);
        return kFileOk;
    }
    g_read.bufferStart = offset;
    BufferFill() = 0;
    BufferNext() = 0;
    return file->SeekFile(offset);
}

// Skips bytes of the chunk being read; 38 when the chunk (or the file) ends first.
uint16_t SkipMidiBytes(CFile* file, uint32_t count)
{
    uint32_t skipped = count;
    uint16_t ending = kFileOk;
    if (g_read.inChunk && count > ChunkLeft()) {
        skipped = ChunkLeft();
        ending = kFileEndOfFile;
    }
    const uint64_t target = ReadPosition() + skipped;
    if (const uint16_t status = MoveTo(file, target))
        return status;
    if (g_read.inChunk)
        ChunkLeft() -= skipped;
    return ending;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The measure and the time within it of a time in the score's ticks: a walk from measure 0,
// the last measure's length counting on past the end of the list. False for a time beyond the
// last measure a score can hold, or a measure of no length.
bool LocateScoreTime(uint64_t time, int32_t* measure, uint16_t* tick)
{
    const ScoreHeader& header = CurrentDocument->header;
    const MeasureNode* node = header.measureHead.node.next;
    uint32_t length = header.measureHead.node.attr.measureTicks;
    int32_t index = 0;
    for (int i = 0; node && i < header.measureCount; ++i, node = node->next) {
        length = node->attr.measureTicks;
        if (length == 0)
            return false;
        if (time < length)
            break;
        time -= length;
        ++index;
    }
    if (length == 0)
        return false;
    if (time >= length) {
        // Past the last measure: its length keeps counting.
        const uint64_t more = time / length;
        if (more > uint64_t(kMaxMeasureIndex))
            return false;
        index += static_cast<int32_t>(more);
        time %= length;
    }
    if (index > kMaxMeasureIndex)
        return false;
    *measure = index;
    *tick = static_cast<uint16_t>(time);
    return true;
}

uint64_t ScoreTicks(uint64_t deltaSum)
{
    return deltaSum * uint64_t(g_file.multiplier) * 240 / uint64_t(g_file.division);
}

void SetInitialMeter()
{
    MeasureAttributes& attr = CurrentDocument->header.measureHead.node.attr;
    attr.beats = 4;
    attr.beatValue = 4;
    attr.measureTicks = 960;
    attr.beatTicks = 240;
    attr.tempo = 120;
}

// Reads a text event of `length` bytes: at most 1023 kept, a control character ends the text.
uint16_t ReadMetaText(CFile* file, uint32_t length, char* text)
{
    uint32_t kept = 0;
    bool ended = false;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t byte = 0;
        if (const uint16_t status = ReadMidiByte(file, &byte)) {
            text[kept] = 0;
            return status;
        }
        if (ended || kept >= uint32_t(kTextLimit))
            continue;
        if (byte < 32) {
            ended = true;
            continue;
        }
        text[kept++] = static_cast<char>(byte);
    }
    text[kept] = 0;
    return kFileOk;
}

void NameStaff(int16_t staff, const char* text)
{
    wchar_t* name = CurrentStaves[staff].name;
    const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, name, kTextLimit + 1);
    name[written > 0 ? std::min(written, kTextLimit + 1) - 1 : 0] = 0;
}

// The first fields of a meta event of `length` bytes: `count` bytes read when the event has at
// least that many, the rest skipped. False (nothing read) for a shorter event.
bool ReadMetaFields(CFile* file, uint32_t length, uint8_t* fields, int count, uint16_t* status)
{
    if (length < uint32_t(count)) {
        *status = SkipMidiBytes(file, length);
        return false;
    }
    *status = ReadMidiBytes(file, fields, count);
    if (*status == kFileOk)
        *status = SkipMidiBytes(file, length - count);
    return *status == kFileOk;
}

// Time signature of the first track: the multiplier (from measure 0 only) and the meter of the
// event's measure. A numerator of 0 or a denominator of 2^16 or more gives no measure and is
// ignored; the multiplier changes only for 1 to 8 thirty-second notes a quarter.
void ApplyTimeSignature(const uint8_t fields[4], int32_t measure)
{
    const int numerator = fields[0];
    const int exponent = fields[1];
    if (numerator == 0 || exponent >= 16)
        return;
    const int beats = std::min(numerator, 16);
    const int unit = 1 << std::min(exponent, 6);
    const int measureTicks = beats * 960 / unit;
    int beatTicks = std::min(fields[2] * 10, measureTicks);
    if (beatTicks < 3)
        beatTicks = 240;
    const int perQuarter = fields[3];
    if (measure == 0 && perQuarter >= 1 && perQuarter <= 8)
        g_file.multiplier = 8 / perQuarter;
    SetMeasureMeter(static_cast<int16_t>(beats), static_cast<int16_t>(unit), static_cast<int16_t>(measure),
                    static_cast<int16_t>(beatTicks), g_file.tempo);
}

bool HoldsRawNoteOf(const MeasureNode* node, int16_t staff)
{
    const uint8_t* area = MeasureEvents(const_cast<MeasureNode*>(node));
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (EventKind(area + at) == KindRawNote && EventStaff(area + at) == staff && !EventDeleted(area + at))
            return true;
    return false;
}

// The staff settings a track leaves on a staff it produced.
void SettleStaff(int16_t staff, int channel, int16_t lastMeasure)
{
    StaffRecord& record = CurrentStaves[staff];
    if (channel >= 0)
        record.channel[0] = static_cast<uint8_t>(channel);
    record.flags |= kStaffPlays;
    record.clef[0] = 0;
    record.device[0] = 0;
    record.rows = 0;
    for (int v = 1; v < 8; ++v) {
        record.channel[v] = record.channel[0];
        record.program[v] = 0;
        record.gain[v] = 0;
    }
    record.clef[1] = 0;
    std::fill(std::begin(record.size), std::end(record.size), uint8_t(0));
    // Measures without a note of the staff have nothing to spell; they are passed over in one walk.
    const MeasureNode* node = CurrentDocument->header.measureHead.node.next;
    for (int m = 0; node && m <= lastMeasure && m < CurrentDocument->header.measureCount; ++m, node = node->next)
        if (HoldsRawNoteOf(node, staff))
            RespellMeasurePitches(static_cast<uint8_t>(staff), 0, static_cast<int16_t>(m), 1);
}

}  // namespace

uint32_t ReadVarLength(CFile* file)
{
    uint32_t value = 0;
    for (int i = 0; i < kMaxVarLengthBytes; ++i) {
        uint8_t byte = 0;
        FileStatus = ReadMidiByte(file, &byte);
        if (FileStatus != kFileOk)
            return value;
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return value;
    }
    // A fifth byte would be needed: no such number in a MIDI file.
    FileStatus = kFileInvalidData;
    return value;
}

void SetMeasureMeter(int16_t beats, int16_t unit, int16_t measure, int16_t beatTicks, int16_t tempo)
{
    if (!CurrentDocument || beats <= 0 || unit <= 0)
        return;
    MeasureNode* node = GetMeasureNode(measure);
    if (!node)
        return;
    MeasureAttributes& attr = node->attr;
    const int length = MulDiv(beats, 960, unit);
    attr.beats = static_cast<uint8_t>(beats);
    attr.beatValue = static_cast<uint8_t>(unit);
    attr.measureTicks = static_cast<uint16_t>(length);
    attr.beatTicks = static_cast<uint16_t>(beatTicks > 0 && length % beatTicks == 0 ? beatTicks : length / beats);
    attr.tempo = std::max<int16_t>(tempo, 10);
}

uint16_t LoadTrackData(CFile* file, int16_t track, uint32_t length, int format0)
{
    if (!CurrentDocument || track < 0 || track >= kMaxTracks)
        return 0;
    int channelSlots[kChannels];
    std::fill(std::begin(channelSlots), std::end(channelSlots), -1);
    const int16_t staff = track == 0 ? kSpareStaff : static_cast<int16_t>(track - 1);
    const bool carriesNotes = track > 0 || format0;
    TranscriptionState& transcription = g_transcription;
    if (track == 0) {
        SetInitialMeter();
        g_file.tempo = 120;
        g_file.multiplier = 1;
        InitTranscription(transcription, 0, 0, 0, 0, 0, 0, 0);
    } else {
        InitTranscription(transcription, 0, staff, 0, staff, 0, 0, 0);
    }

    g_read.inChunk = true;
    ChunkLeft() = length;
    uint64_t deltaSum = 0;
    int32_t ensured = -1;
    uint8_t runningStatus = 0;
    int firstChannel = -1;
    FileStatus = kFileOk;
    static char text[kTextLimit + 1];

    for (;;) {
        const uint32_t delta = ReadVarLength(file);
        if (FileStatus != kFileOk)
            break;
        deltaSum += delta;
        int32_t measure = 0;
        uint16_t tick = 0;
        if (deltaSum > kMaxDeltaSum || !LocateScoreTime(ScoreTicks(deltaSum), &measure, &tick)) {
            FileStatus = kFileInvalidData;
            break;
        }
        if (measure != ensured) {
            if (!EnsureMeasure(static_cast<uint16_t>(measure))) {
                FileStatus = kFileOutOfMemory;
                break;
            }
            ensured = measure;
        }

        uint8_t byte = 0;
        if ((FileStatus = ReadMidiByte(file, &byte)) != kFileOk)
            break;
        if (byte == 0xFF || byte == 0xF0 || byte == 0xF7) {
            // Meta and system-exclusive events; the running status of channel messages stays.
            uint8_t type = 0;
            if (byte == 0xFF && (FileStatus = ReadMidiByte(file, &type)) != kFileOk)
                break;
            const uint32_t eventLength = ReadVarLength(file);
            if (FileStatus != kFileOk)
                break;
            if (byte != 0xFF) {
                FileStatus = SkipMidiBytes(file, eventLength);
            } else if (type == kMetaText || type == kMetaTrackName || type == kMetaInstrumentName) {
                FileStatus = ReadMetaText(file, eventLength, text);
                if (FileStatus == kFileOk && carriesNotes && deltaSum == 0)
                    NameStaff(staff, text);
            } else if (type == kMetaEndOfTrack) {
                break;
            } else if (type == kMetaSetTempo && track == 0) {
                uint8_t fields[3];
                if (ReadMetaFields(file, eventLength, fields, 3, &FileStatus)) {
                    const uint32_t microseconds = uint32_t(fields[0]) << 16 | uint32_t(fields[1]) << 8 | fields[2];
                    if (microseconds != 0) {
                        g_file.tempo = static_cast<int16_t>(std::clamp<uint32_t>(60000000 / microseconds, 10, 400));
                        InsertTempoChange(static_cast<int16_t>(measure), tick, g_file.tempo);
                    }
                }
            } else if (type == kMetaTimeSignature && track == 0) {
                uint8_t fields[4];
                if (ReadMetaFields(file, eventLength, fields, 4, &FileStatus))
                    ApplyTimeSignature(fields, measure);
            } else {
                FileStatus = SkipMidiBytes(file, eventLength);
            }
            if (FileStatus != kFileOk)
                break;
            continue;
        }

        // A channel message, with its status or under the running one.
        uint8_t status = byte, data1 = 0, data2 = 0;
        if (byte < 0x80) {
            if (runningStatus == 0) {
                FileStatus = kFileInvalidData;   // a data byte with no status in force
                break;
            }
            status = runningStatus;
            data1 = byte;
        } else {
            runningStatus = status;
            if ((FileStatus = ReadMidiByte(file, &data1)) != kFileOk)
                break;
        }
        const uint8_t type = status & 0xF0;
        const uint8_t channel = status & 0x0F;
        if (type != 0xC0 && type != 0xD0 && (FileStatus = ReadMidiByte(file, &data2)) != kFileOk)
            break;
        if (type < 0xF0 && firstChannel < 0)
            firstChannel = channel;
        if (!carriesNotes)
            continue;
        const bool note = type == 0x80 || type == 0x90;
        if (note) {
            // Pitches above 127 would run past the pitch tables; real files hold velocity 0xFF.
            if (data1 > 127)
                continue;
            data2 = std::min<uint8_t>(data2, 127);
        } else if (data1 > 127 || data2 > 127) {
            continue;
        }
        if (!AcceptRecordedMessage(status, data1))
            continue;
        int16_t target = staff;
        if (format0) {
            int slot = 0;
            while (slot < kChannels && channelSlots[slot] != channel && channelSlots[slot] >= 0)
                ++slot;
            if (slot == kChannels)
                continue;
            channelSlots[slot] = channel;
            target = static_cast<int16_t>(slot);
        }
        transcription.targetStaff = target;
        transcription.targetRow = 0;
        const int16_t at = static_cast<int16_t>(measure);
        if (type == 0x90 && data2 > 0) {
            AddPendingNote(transcription, at, static_cast<int16_t>(tick), data1, data2, channel);
        } else if (note) {
            EndPendingNote(transcription, data1, channel, data2, at, static_cast<int16_t>(tick));
        } else if (deltaSum == 0 && type == 0xC0) {
            CurrentStaves[target].program[0] = static_cast<uint8_t>(data1 + 1);
        } else if (deltaSum == 0 && type == 0xB0 && data1 == 0 && data2 != 0) {
            CurrentStaves[target].bankMsb[0] = static_cast<uint8_t>(data2 + 1);
            CurrentStaves[target].midiFlags |= kBankBytesSwapped;
        } else if (deltaSum == 0 && type == 0xB0 && data1 == 7) {
            CurrentStaves[target].gain[0] = static_cast<uint8_t>(data2 + 1);
        } else if (deltaSum == 0 && type == 0xB0 && data1 == 32 && data2 != 0) {
            CurrentStaves[target].bankLsb[0] = static_cast<uint8_t>(data2 + 1);
            CurrentStaves[target].midiFlags &= static_cast<uint8_t>(~kBankBytesSwapped);
        } else {
            AddMidiDataEvent(transcription, at, static_cast<int16_t>(tick), status, data1,
                             type == 0xC0 || type == 0xD0 ? 0 : data2);
        }
    }
    g_read.inChunk = false;
    // The end of the file or of the chunk ends the track.
    if (FileStatus == kFileEndOfFile)
        FileStatus = kFileOk;
    if (FileStatus != kFileOk || !carriesNotes)
        return 0;

    const int16_t lastMeasure = static_cast<int16_t>(ensured);
    if (!format0) {
        SettleStaff(staff, firstChannel, lastMeasure);
        return 0;
    }
    uint16_t staves = 0;
    for (int slot = 0; slot < kChannels && channelSlots[slot] >= 0; ++slot, ++staves)
        SettleStaff(static_cast<int16_t>(slot), channelSlots[slot], lastMeasure);
    return staves;
}

uint16_t ReadMidiFile(CFile* file)
{
    if (!file || !CurrentDocument)
        return 0;
    // Read-only: a file the user may not write can still be imported.
    FileStatus = file->OpenExistingFile(0);
    if (FileStatus != kFileOk)
        return 0;
    if (!AllocReadBuffer()) {
        file->CloseWinFile();
        FileStatus = kFileOutOfMemory;
        return 0;
    }
    BeginReading(file);

    uint16_t result = 0;
    bool cancelled = false;
    uint8_t header[kHeaderBytes];
    uint16_t status = ReadMidiBytes(file, header, kHeaderBytes);
    const uint16_t format = BigEndian16(header + 8);
    const int32_t division = static_cast<int16_t>(BigEndian16(header + 12));
    if (status != kFileOk) {
        // A file that ends inside its header is no MIDI file.
        FileStatus = status == kFileEndOfFile ? kFileInvalidData : status;
    } else if (std::memcmp(header, "MThd", 4) != 0 || format > 1 || division <= 0) {
        FileStatus = kFileInvalidData;
    } else {
        // The header's length field is not read: the header is taken as 14 bytes in all.
        g_file.format = format;
        g_file.division = division;
        g_file.multiplier = 1;
        g_file.tempo = 120;
        const int32_t staves = int32_t(BigEndian16(header + 10)) - 1;
        const int16_t answer = WarnTooManyStaves(static_cast<int16_t>(std::min<int32_t>(staves, 32767)));
        cancelled = staves > kMaxStaves && answer == 0;
        const int32_t trackCount = answer + 1;
        const bool format0 = format == 0;
        FileStatus = kFileOk;
        if (!cancelled && (format0 || trackCount > 1)) {
            for (int16_t t = 0; FileStatus == kFileOk && t < trackCount && t < kMaxTracks;) {
                AdvanceBusyCursor();
                uint8_t chunk[kChunkHeaderBytes];
                status = ReadMidiBytes(file, chunk, kChunkHeaderBytes);
                if (status != kFileOk) {
                    // The end of the file after the header ends the tracks.
                    if (status != kFileEndOfFile)
                        FileStatus = status;
                    break;
                }
                const uint32_t length = BigEndian32(chunk + 4);
                const uint64_t end = ReadPosition() + length;
                if (std::memcmp(chunk, "MTrk", 4) != 0) {
                    FileStatus = MoveTo(file, end);
                    continue;
                }
                const uint16_t staves0 = LoadTrackData(file, t, length, format0);
                if (format0) {
                    // A format 0 file holds one track.
                    result = staves0;
                    break;
                }
                result = static_cast<uint16_t>(t);
                ++t;
                if (FileStatus == kFileOk)
                    FileStatus = MoveTo(file, end);
            }
        }
    }

    const uint16_t closing = file->CloseWinFile();
    if (FileStatus == kFileOk)
        FileStatus = closing;
    EndReading();
    // Nothing imported is never a success; only the user's Cancel of the prompt stays silent.
    if (result == 0 && FileStatus == kFileOk && !cancelled)
        FileStatus = kFileInvalidData;
    return result;
}
