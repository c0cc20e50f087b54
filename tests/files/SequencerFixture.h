// Sequencer files built in the test byte by byte from the format's tables (no outside reader or
// writer of the format exists): the 64-byte header, "TK" sections with their 56-byte track
// headers and measure records of notes and messages. Offsets are spelled out here, apart from
// the program's own reader and writer, so that both are checked against the tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using QsqBytes = std::vector<uint8_t>;

void PutU16(QsqBytes& b, int value);
void PutU32(QsqBytes& b, uint32_t value);
void SetU16At(QsqBytes& b, size_t at, int value);
uint16_t U16At(const QsqBytes& b, size_t at);
uint32_t U32At(const QsqBytes& b, size_t at);

struct QsqHeader {
    std::string title = "Song";
    uint16_t version = 0x600;
    uint16_t resolution = 240;
    int16_t sizeKB = 8;
    uint16_t measureCount = 0;    // offset 50; the reader counts the measures itself
    int16_t tempoPercent = 0;
    uint8_t soloCount = 0;
    const char* signature = "SCOR";
};
QsqBytes QsqFileHeader(const QsqHeader& h);

// One measure of the master track: tempo, beat and measure length (file resolution), meter,
// tempo changes as (time, tempo) pairs.
struct QsqMeasure {
    int tempo = 120;
    int beatTicks = 240;
    int measureTicks = 960;
    int beats = 4;
    int unit = 4;
    std::vector<std::pair<int, int>> changes;
};
// The master track "TK00" (section size 64) with one record per measure.
QsqBytes QsqMasterTrack(const std::vector<QsqMeasure>& measures, int resolution = 240);

struct QsqTrackHeader {
    std::string name = "Track";
    uint8_t flags = 1;
    uint8_t channel = 1;          // channel + 1, 0 none
    uint8_t program = 0;
    uint8_t options = 0;          // bit 0 solo, bit 2 bank bytes swapped
    uint8_t bankMsb = 0;
    uint8_t port = 0;
    uint8_t gain = 0;
    uint8_t device = 0;
};
// Records of one measure of a staff track.
QsqBytes QsqNote(int time, int pitch, int duration, int flags = 0, int channel = 0, int velocity = 80,
                 int release = 64, int zero = 0);
QsqBytes QsqMessage(int time, int status, int data1, int data2);
QsqBytes QsqEnd();
// A measure record: the length word and its bytes (by default the records and the end word).
QsqBytes QsqRecord(const std::vector<QsqBytes>& records, bool endWord = true);
// A staff track of the given tag, its header and one measure record per entry.
QsqBytes QsqStaffTrack(const char tag[5], const QsqTrackHeader& header, const std::vector<QsqBytes>& measureRecords,
                       uint32_t sectionSize = 64);
QsqBytes QsqConcat(std::initializer_list<QsqBytes> parts);
// Measure records of `measures` empty measures.
std::vector<QsqBytes> QsqEmptyMeasures(int measures);

// A small whole file: `measures` measures of 4/4 at tempo 120 and a staff track per entry of
// `staffRecords` (each a list of measure records).
QsqBytes QsqSong(int measures, const std::vector<std::vector<QsqBytes>>& staffRecords,
                 const QsqHeader& header = QsqHeader{});

// Reads a sequencer file with ReadSequencerFile into a new current document, as the dispatcher
// would; the reader's result.
uint16_t ReadSequencerIntoNewScore(const std::wstring& path);
