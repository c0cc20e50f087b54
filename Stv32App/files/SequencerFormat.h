// The sequencer file format (extension qsq), shared by its reader and writer:
// a 64-byte file header, then sections each made of an 8-byte section header
// (a "TK" tag with two digits and the section header size), a track header
// and as many measure records as the track header counts. Each measure record
// is a u16 length L and L bytes. All numbers are little-endian; every record
// is read and written field by field through common/ByteStream.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/RecordLayout.h"

class ByteReader;
class ByteWriter;

constexpr size_t kSequencerHeaderSize = 64;
constexpr size_t kSequencerSectionHeaderSize = 8;
constexpr size_t kSequencerTrackHeaderSize = 56;
constexpr size_t kSequencerMasterRecordSize = 16;
constexpr size_t kSequencerTempoChangeSize = 4;
constexpr size_t kSequencerNoteRecordSize = 10;
constexpr size_t kSequencerMessageRecordSize = 6;
// The resolution the score counts in, and that the writer uses.
constexpr uint16_t kSequencerScoreResolution = 240;
// Version from which the extended fields of a staff track header are read.
constexpr uint16_t kSequencerExtendedVersion = 0x600;
// Ends a measure record's event list and a master record's tempo changes.
constexpr uint16_t kSequencerListEnd = 0xFFFF;

struct SequencerFileHeader {
    char signature[4];         // 0  "SCOR" or R, O, 0, 0
    uint32_t headerSize;       // 4  64
    char title[32];            // 8  8-bit text, NUL-terminated
    uint16_t version;          // 40
    uint16_t resolution;       // 42 ticks per quarter note
    int16_t sizeKB;            // 44 memory the file needs
    uint16_t word46;           // 46 0xFFFF as written
    uint16_t word48;           // 48
    uint16_t measureCount;     // 50
    int16_t tempoPercent;      // 52 every tempo t is read as t + t x percent / 100
    uint8_t unused54[7];       // 54
    uint8_t soloCount;         // 61
    uint8_t unused62[2];       // 62
};
STV_ASSERT_SIZE(SequencerFileHeader, 64);
STV_ASSERT_OFFSET(SequencerFileHeader, measureCount, 50);
STV_ASSERT_OFFSET(SequencerFileHeader, soloCount, 61);

struct SequencerSectionHeader {
    char tag[4];               // 0 "TK" and two decimal digits; "TK00" the master track
    uint32_t size;             // 4 these 8 bytes plus the track header
};
STV_ASSERT_SIZE(SequencerSectionHeader, 8);

// Track header of a staff track.
struct SequencerTrackHeader {
    char name[32];             // 0  8-bit text, NUL-terminated
    uint32_t recordCount;      // 32
    uint8_t unused36[4];       // 36
    uint8_t flags;             // 40 bit 0: the track plays
    uint8_t channel;           // 41 MIDI channel + 1, 0 none
    uint8_t program;           // 42 program + 1, 0 none
    uint8_t options;           // 43 bit 0 solo, bit 2 bank bytes swapped
    uint8_t bankMsb;           // 44 bank select MSB + 1
    uint8_t port;              // 45 output port
    uint8_t gain;              // 46 gain + 1, 0 none
    uint8_t device;            // 47 device preset type
    uint8_t unused48[8];       // 48 (byte 54 is 7 as written)
};
STV_ASSERT_SIZE(SequencerTrackHeader, 56);
STV_ASSERT_OFFSET(SequencerTrackHeader, flags, 40);
STV_ASSERT_OFFSET(SequencerTrackHeader, device, 47);

constexpr uint8_t kSequencerTrackPlays = 0x01;
constexpr uint8_t kSequencerTrackSolo = 0x01;
constexpr uint8_t kSequencerBankSwapped = 0x04;
constexpr int kSequencerTrackByte54 = 54 - 48;

// Track header of the master track: from offset 36 the first measure.
struct SequencerMasterHeader {
    char name[32];             // 0
    uint32_t recordCount;      // 32
    uint16_t unused36;         // 36
    uint16_t word38;           // 38 16 as written
    uint16_t tempo;            // 40
    uint16_t unused42;         // 42
    uint16_t beatTicks;        // 44
    uint16_t measureTicks;     // 46
    uint8_t beats;             // 48
    uint8_t beatUnit;          // 49
    uint8_t unused50[6];       // 50
};
STV_ASSERT_SIZE(SequencerMasterHeader, 56);
STV_ASSERT_OFFSET(SequencerMasterHeader, beats, 48);

struct SequencerMasterRecord {
    int16_t tempo;             // 0  quarter notes per minute
    uint16_t unused2;          // 2
    uint16_t beatTicks;        // 4  file resolution
    uint16_t measureTicks;     // 6  file resolution
    uint8_t beats;             // 8
    uint8_t beatUnit;          // 9
    uint8_t unused10;          // 10
    uint8_t hasTempoChanges;   // 11 non-zero: tempo changes follow from 16
    uint8_t unused12[4];       // 12
};
STV_ASSERT_SIZE(SequencerMasterRecord, 16);

struct SequencerTempoChange {
    uint16_t time;             // 0 in the measure, file resolution; 0xFFFF ends the list
    uint16_t tempo;            // 2
};
STV_ASSERT_SIZE(SequencerTempoChange, 4);

// A note (status 0x90 to 0x9F).
struct SequencerNoteRecord {
    uint16_t time;             // 0 in the measure, file resolution
    uint8_t status;            // 2 0x90 + channel
    uint8_t pitch;             // 3
    uint8_t velocity;          // 4
    uint8_t release;           // 5
    uint8_t flags;             // 6 bit 0 tied into the next measure, bit 1 continues the previous
    uint8_t zero;              // 7 a note with any other value is ignored
    uint16_t duration;         // 8 file resolution
};
STV_ASSERT_SIZE(SequencerNoteRecord, 10);

constexpr uint8_t kSequencerTiedOut = 0x01;
constexpr uint8_t kSequencerTiedIn = 0x02;

// Any other message.
struct SequencerMessageRecord {
    uint16_t time;             // 0
    uint8_t status;            // 2 message type + channel
    uint8_t data1;             // 3
    uint8_t data2;             // 4
    uint8_t zero;              // 5
};
STV_ASSERT_SIZE(SequencerMessageRecord, 6);

// A status byte's record is a note record (else a message record).
inline bool IsSequencerNoteStatus(uint8_t status) { return (status & 0xF0) == 0x90; }

// Readers store nothing (and fail) unless the whole record is there; writers
// fail when the span has no room. Both leave the stream failed on failure.
bool ReadSequencerHeader(ByteReader& in, SequencerFileHeader* header);
bool WriteSequencerHeader(ByteWriter& out, const SequencerFileHeader& header);
bool ReadSequencerSectionHeader(ByteReader& in, SequencerSectionHeader* section);
bool WriteSequencerSectionHeader(ByteWriter& out, const SequencerSectionHeader& section);
bool ReadSequencerTrackHeader(ByteReader& in, SequencerTrackHeader* track);
bool WriteSequencerTrackHeader(ByteWriter& out, const SequencerTrackHeader& track);
bool WriteSequencerMasterHeader(ByteWriter& out, const SequencerMasterHeader& master);
bool ReadSequencerMasterRecord(ByteReader& in, SequencerMasterRecord* record);
bool WriteSequencerMasterRecord(ByteWriter& out, const SequencerMasterRecord& record);
bool ReadSequencerTempoChange(ByteReader& in, SequencerTempoChange* change);
bool ReadSequencerNoteRecord(ByteReader& in, SequencerNoteRecord* note);
bool WriteSequencerNoteRecord(ByteWriter& out, const SequencerNoteRecord& note);
bool ReadSequencerMessageRecord(ByteReader& in, SequencerMessageRecord* message);
bool WriteSequencerMessageRecord(ByteWriter& out, const SequencerMessageRecord& message);

// The parts of the sequencer reader, open to tests. Each works on the current
// document; the record is one measure record's L bytes.

// One track's measure records from the file's position: staff 64 is the
// master track (measures, meters, tempi), a staff below 64 takes the
// records' notes and messages, a higher one reads them past. 1 success; 0
// with FileStatus set (38 when the file ends inside the track).
int ReadSequencerTrack(class CFile* file, int16_t staff, uint32_t count, uint16_t resolution);
// Merges one measure record's notes (raw notes with their ties) and messages
// (MIDI data events) into measure m for the staff. 0 with FileStatus set:
// 13 for a record that runs past its length, a time no measure holds or more
// new events than the staging block takes, 8 when the measure cannot be
// rebuilt.
int ConvertSequencerTrack(uint8_t* record, size_t length, int16_t staff, int16_t measure, uint16_t resolution);
// Reorders the record's note records so that notes starting together come
// highest pitch first.
void SortChordNotes(uint8_t* record, size_t length);
// A piece of at most 60 ticks continuing a tied note of measure m - 1 joins
// that note: its tie goes, the piece's duration is added to it.
void MergeShortContinuation(int16_t staff, int16_t measure, uint8_t pitch, uint16_t duration);
// A tied piece of at most 60 ticks in the previous measure is removed with
// its tie in favour of the longer piece that continues it. 1 when removed.
int DropShortTiedPiece(int16_t previous, int16_t staff, uint8_t pitch);

// The parts of the sequencer writer, open to tests.
int WriteSequencerTrack(class CFile* file, int track);
// The number of measures the performance plays (65536 stands for more).
uint32_t CountPerformedMeasures();
