/*
 * Builds sequencer files in memory, low byte first, and hands a file on disk to the program's
 * reader. Items such as notes, messages and end words are joined by QsqRecord into a
 * length-prefixed measure record; the track builders put a tagged section header before such
 * records, and QsqSong joins file header, master track and staff tracks in that order. Builders
 * return fresh buffers and share no state, so a test can damage one part and join the pieces
 * itself.
 */
#include "SequencerFixture.h"

#include <windows.h>

#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void PutU16(QsqBytes& b, int value)
{
    b.push_back(uint8_t(value));
    b.push_back(uint8_t(value >> 8));
}

void PutU32(QsqBytes& b, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(value >> (8 * i)));
}

// Overwrites in place and does not grow the buffer, so both bytes must already exist.
void SetU16At(QsqBytes& b, size_t at, int value)
{
    b[at] = uint8_t(value);
    b[at + 1] = uint8_t(value >> 8);
}

uint16_t U16At(const QsqBytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t U32At(const QsqBytes& b, size_t at)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

QsqBytes QsqFileHeader(const QsqHeader& h)
{
    QsqBytes b(64, 0);
    std::memcpy(b.data(), h.signature, 4);
    b[4] = 64;
    // A title of 32 bytes or more fills offsets 8 to 39 with no NUL, stopping just before the
    // version word.
    std::memcpy(b.data() + 8, h.title.data(), std::min<size_t>(h.title.size(), 32));
    SetU16At(b, 40, h.version);
    SetU16At(b, 42, h.resolution);
    SetU16At(b, 44, h.sizeKB);
    SetU16At(b, 46, 0xFFFF);
    SetU16At(b, 50, h.measureCount);
    SetU16At(b, 52, h.tempoPercent);
    b[61] = h.soloCount;
    return b;
}

QsqBytes QsqMasterTrack(const std::vector<QsqMeasure>& measures, int resolution)
{
    (void)resolution;
    QsqBytes b = {'T', 'K', '0', '0'};
    PutU32(b, 64);
    QsqBytes header(56, 0);
    // The count goes in as two bytes, low first: 300 measures give 44 and 1.
    header[32] = uint8_t(measures.size());
    header[33] = uint8_t(measures.size() >> 8);
    if (!measures.empty()) {
        SetU16At(header, 38, 16);
        SetU16At(header, 40, measures[0].tempo);
        SetU16At(header, 44, measures[0].beatTicks);
        SetU16At(header, 46, measures[0].measureTicks);
        header[48] = uint8_t(measures[0].beats);
        header[49] = uint8_t(measures[0].unit);
    }
    b.insert(b.end(), header.begin(), header.end());
    for (const QsqMeasure& m : measures) {
        QsqBytes r(16, 0);
        SetU16At(r, 0, m.tempo);
        SetU16At(r, 4, m.beatTicks);
        SetU16At(r, 6, m.measureTicks);
        r[8] = uint8_t(m.beats);
        r[9] = uint8_t(m.unit);
        // Tempo changes follow the 16 fixed bytes as time and tempo pairs closed by an end word,
        // so one change makes a record of 22 bytes.
        if (!m.changes.empty()) {
            r[11] = 1;
            for (const auto& [time, tempo] : m.changes) {
                PutU16(r, time);
                PutU16(r, tempo);
            }
            PutU16(r, 0xFFFF);
        }
        PutU16(b, int(r.size()));
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Gives ten bytes with the duration last. The channel is or-ed into the status, so it must be 0 to
// 15.
QsqBytes QsqNote(int time, int pitch, int duration, int flags, int channel, int velocity, int release, int zero)
{
    QsqBytes b;
    PutU16(b, time);
    b.push_back(uint8_t(0x90 | channel));
    b.push_back(uint8_t(pitch));
    b.push_back(uint8_t(velocity));
    b.push_back(uint8_t(release));
    b.push_back(uint8_t(flags));
    b.push_back(uint8_t(zero));
    PutU16(b, duration);
    return b;
}

QsqBytes QsqMessage(int time, int status, int data1, int data2)
{
    QsqBytes b;
    PutU16(b, time);
    b.push_back(uint8_t(status));
    b.push_back(uint8_t(data1));
    b.push_back(uint8_t(data2));
    b.push_back(0);
    return b;
}

QsqBytes QsqEnd()
{
    return {0xFF, 0xFF};
}

// The length word leaves out its own two bytes: an empty list with the end word gives 02 00 FF FF.
QsqBytes QsqRecord(const std::vector<QsqBytes>& records, bool endWord)
{
    QsqBytes body;
    for (const QsqBytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    if (endWord)
        PutU16(body, 0xFFFF);
    QsqBytes b;
    PutU16(b, int(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

QsqBytes QsqStaffTrack(const char tag[5], const QsqTrackHeader& h, const std::vector<QsqBytes>& measureRecords,
                       uint32_t sectionSize)
{
    QsqBytes b(tag, tag + 4);
    PutU32(b, sectionSize);
    // Filled at full size first so the fixed offsets stay in range for any sectionSize; the later
    // resize cuts or zero-pads. A sectionSize of 40 keeps just the 32 name bytes and drops the
    // record count.
    QsqBytes header(56, 0);
    std::memcpy(header.data(), h.name.data(), std::min<size_t>(h.name.size(), 32));
    header[32] = uint8_t(measureRecords.size());
    header[33] = uint8_t(measureRecords.size() >> 8);
    header[40] = h.flags;
    header[41] = h.channel;
    header[42] = h.program;
    header[43] = h.options;
    header[44] = h.bankMsb;
    header[45] = h.port;
    header[46] = h.gain;
    header[47] = h.device;
    header[54] = 7;
    // A section header may give a shorter or longer track header than 56 bytes.
    header.resize(sectionSize >= 8 ? sectionSize - 8 : 0, 0);
    b.insert(b.end(), header.begin(), header.end());
    for (const QsqBytes& r : measureRecords)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

QsqBytes QsqConcat(std::initializer_list<QsqBytes> parts)
{
    QsqBytes all;
    for (const QsqBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<QsqBytes> QsqEmptyMeasures(int measures)
{
    return std::vector<QsqBytes>(size_t(measures), QsqRecord({}));
}

// Each inner list holds one staff's finished measure records; its length is not compared with
// `measures`, which sizes the master track alone.
QsqBytes QsqSong(int measures, const std::vector<std::vector<QsqBytes>>& staffRecords, const QsqHeader& header)
{
    QsqBytes b = QsqFileHeader(header);
    const QsqBytes master = QsqMasterTrack(std::vector<QsqMeasure>(size_t(measures)));
    b.insert(b.end(), master.begin(), master.end());
    for (size_t s = 0; s < staffRecords.size(); ++s) {
        char tag[5];
        // Staff tags start at TK01 because the master track is TK00; the buffer has room for two
        // digits.
        std::snprintf(tag, sizeof tag, "TK%02d", int(s + 1));
        QsqTrackHeader track;
        track.name = "Staff " + std::to_string(s + 1);
        track.channel = uint8_t(s + 1);
        const QsqBytes t = QsqStaffTrack(tag, track, staffRecords[s]);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// Gives 0 if the file or the document slot cannot be opened, otherwise the reader's own result.
// The slot is opened before reading, and the file object is deleted on both paths.
uint16_t ReadSequencerIntoNewScore(const std::wstring& path)
{
    CWinFile* file = OpenWinFile(path.c_str());
    if (!file || OpenDocumentSlot(0) != 1) {
        delete file;
        return 0;
    }
    const uint16_t result = ReadSequencerFile(file);
    delete file;
    return result;
}
