// Standard MIDI File export: small scores built record by record, exported
// through ExportFile and read back here as tracks of timed messages. Every
// file exported is also kept in the build tree with what it must hold; the
// test smf_export_mido reads them there with python3-mido after this one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "ExportRecords.h"
#include "MidiImportFixture.h"
#include "ScoreGenerator.h"
#include "TempFolder.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "files/MidiFileExport.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

const wchar_t kKeptFolder[] = L"" STV_SMF_EXPORT_DIR;

std::vector<std::wstring> g_boxes;
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_boxes.push_back(text ? text : L"");
    return IDOK;
}

using Bytes = std::vector<uint8_t>;

// One event of a track: its absolute time and its message bytes.
struct TimedMessage {
    long time;
    Bytes bytes;
};
using Track = std::vector<TimedMessage>;

struct ParsedFile {
    int format = -1, division = -1, declaredTracks = -1;
    std::vector<Track> tracks;
    std::vector<uint32_t> lengths;
};

uint32_t ReadVariable(const Bytes& b, size_t& at)
{
    uint32_t value = 0;
    while (at < b.size()) {
        const uint8_t c = b[at++];
        value = value << 7 | (c & 0x7F);
        if (!(c & 0x80))
            break;
    }
    return value;
}

// Splits a file into its tracks; statuses are always present (no running
// status is written).
ParsedFile Parse(const Bytes& b)
{
    ParsedFile f;
    if (b.size() < 14 || memcmp(b.data(), "MThd", 4) != 0)
        return f;
    f.format = b[8] << 8 | b[9];
    f.declaredTracks = b[10] << 8 | b[11];
    f.division = b[12] << 8 | b[13];
    for (size_t at = 14; at + 8 <= b.size();) {
        EXPECT_EQ(memcmp(&b[at], "MTrk", 4), 0);
        const uint32_t length = uint32_t(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
        f.lengths.push_back(length);
        const size_t end = std::min(b.size(), at + 8 + length);
        Track track;
        long time = 0;
        for (size_t p = at + 8; p < end;) {
            time += static_cast<long>(ReadVariable(b, p));
            if (p >= end)
                break;
            const size_t start = p;
            const uint8_t status = b[p++];
            if (status == 0xFF) {
                ++p;
                const uint32_t n = ReadVariable(b, p);
                p += n;
            } else {
                const uint8_t type = status & 0xF0;
                p += (type == 0xC0 || type == 0xD0) ? 1 : 2;
            }
            track.push_back({time, Bytes(b.begin() + long(start), b.begin() + long(std::min(p, end)))});
        }
        f.tracks.push_back(track);
        at = end;
    }
    return f;
}

std::string Hex(const Bytes& b)
{
    std::string s;
    char part[4];
    for (uint8_t c : b) {
        snprintf(part, sizeof part, "%02X", c);
        s += part;
    }
    return s;
}

// What the independent reader must find in a kept file.
struct MidoExpectation {
    int tracks = 0;
    std::vector<long> ends;                     // summed deltas per track (-1: not checked)
    std::vector<std::pair<int, TimedMessage>> contains;
};

void KeepForMido(const std::wstring& path, const char* name, const MidoExpectation& e)
{
    const std::wstring base = std::wstring(kKeptFolder) + L"\\" + std::wstring(name, name + strlen(name));
    ASSERT_TRUE(CopyFileW(path.c_str(), (base + L".mid").c_str(), FALSE));
    std::string json = "{\"tracks\": " + std::to_string(e.tracks) + ", \"ends\": [";
    for (size_t i = 0; i < e.ends.size(); ++i)
        json += (i ? ", " : "") + std::to_string(e.ends[i]);
    json += "], \"contains\": [";
    for (size_t i = 0; i < e.contains.size(); ++i)
        json += std::string(i ? ", " : "") + "[" + std::to_string(e.contains[i].first) + ", " +
                std::to_string(e.contains[i].second.time) + ", \"" + Hex(e.contains[i].second.bytes) + "\"]";
    json += "]}\n";
    FILE* out = _wfopen((base + L".json").c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    fwrite(json.data(), 1, json.size(), out);
    fclose(out);
}

// A quarter note (written 240 ticks) of the pitch, performed `played` ticks.
Record Quarter(int time, int pitch, int played = 240, int staff = 0)
{
    return Record(KindNote, 3, time, staff).Byte(15, pitch).Word(16, played).Byte(18, 80).Byte(19, 64);
}

class SmfExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        g_boxes.clear();
        previousBox = SetMessageBoxProc(RecordBox);
    }
    void TearDown() override
    {
        OpenScoreFixture::CloseAllDocuments();
        SetMessageBoxProc(previousBox);
    }

    // `staves` single staves of `measures` measures of 4/4 at tempo 100,
    // velocities not humanized.
    static void Score(int staves, int measures)
    {
        MakeFourFourScore(staves, measures);
        if (HasFatalFailure())
            return;
        // No instrument, volume, pan or reverb: the tracks hold the notes only.
        for (int i = 0; i < staves; ++i) {
            StaffRecord& s = CurrentStaves[i];
            for (uint8_t* field : {s.program, s.gain, s.bankMsb, s.bankLsb, s.pan, s.reverb})
                memset(field, 0, 8);
        }
    }
    static MeasureAttributes& Measure(int index) { return DocumentMeasure(index)->attr; }
    static void Put(int measure, const Record& record) { PutRecord(measure, record); }

    // Exports through ExportFile into a file the document owns, as the save
    // dialog leaves it; the file's bytes (empty when none is left).
    ParsedFile Export()
    {
        path = folder.Path(L"export.mid");
        bytes = ExportIntoOwnedFile(path, kKindMidiFile, &result);
        return Parse(bytes);
    }
    void Keep(const MidoExpectation& e)
    {
        KeepForMido(path, ::testing::UnitTest::GetInstance()->current_test_info()->name(), e);
    }

    static int Count(const Track& t, std::initializer_list<uint8_t> prefix)
    {
        int n = 0;
        for (const TimedMessage& m : t)
            n += m.bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), m.bytes.begin());
        return n;
    }
    static long End(const Track& t) { return t.empty() ? 0 : t.back().time; }

    TempFolder folder;
    std::wstring path;
    MessageBoxProc previousBox = nullptr;
    int result = -1;
    Bytes bytes;
};

class SmfExportEnvironment : public ::testing::Environment {
    void SetUp() override { TempFolder::PrepareKeptFolder(kKeptFolder, L"*.*"); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SmfExportEnvironment);

TEST_F(SmfExport, HeaderConductorAndStaffTracks)
{
    Score(3, 2);
    Put(0, Quarter(0, 60, 200));
    Put(1, Quarter(480, 64, 240, 2));
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(f.format, 1);
    EXPECT_EQ(f.division, 240);
    EXPECT_EQ(f.declaredTracks, 4);
    ASSERT_EQ(f.tracks.size(), 4u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 0xF0}));
    // The conductor track opens with 4/4 and 600000 microseconds a quarter.
    const Bytes expectedStart = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0};
    EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.begin() + 22 + long(expectedStart.size())), expectedStart);
    EXPECT_EQ(f.tracks[0].size(), 3u) << "meter, tempo and end of track only";
    // Every track ends with its last event; the notes sound their performed
    // lengths.
    const long ends[] = {0, 200, 0, 1680};
    for (int t = 0; t <= 3; ++t)
        EXPECT_EQ(End(f.tracks[t]), ends[t]) << "track " << t;
    ASSERT_EQ(f.tracks[1].size(), 3u);
    EXPECT_EQ(f.tracks[1][0].time, 0);
    EXPECT_EQ(f.tracks[1][0].bytes, (Bytes{0x90, 60, 80}));
    EXPECT_EQ(f.tracks[1][1].time, 200);
    EXPECT_EQ(f.tracks[1][1].bytes, (Bytes{0x80, 60, 64}));
    EXPECT_EQ(f.tracks[3][0].time, 960 + 480);
    EXPECT_EQ(f.tracks[3][0].bytes, (Bytes{uint8_t(0x90 | (CurrentStaves[2].channel[0] & 15)), 64, 80}))
        << "the channel of the staff's voice";
    EXPECT_EQ(f.tracks[2].size(), 1u) << "an empty staff has only its end";
    Keep({4, {0, 200, 0, 1680}, {{0, {0, {0xFF, 0x58, 4, 4, 2, 0x18, 8}}}, {0, {0, {0xFF, 0x51, 3, 9, 0x27, 0xC0}}},
                                       {1, {200, {0x80, 60, 64}}}, {3, {1440, {uint8_t(0x90 | (CurrentStaves[2].channel[0] & 15)), 64, 80}}}}});
}

// Meters and tempi of the conductor track, from measure headers and from
// tempo-change records, tempi clamped to 10..400 before the division.
TEST_F(SmfExport, MetersAndTempi)
{
    Score(1, 3);
    Measure(1).beats = 6, Measure(1).beatValue = 8, Measure(1).beatTicks = 360, Measure(1).measureTicks = 720;
    Measure(1).tempo = 0;       // from a file: clamped to 10
    Measure(2).tempo = 0;       // the same clamped tempo is not written again
    Put(2, Record(KindTempo, 0, 240).Word(10, 1000));   // clamped to 400
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    ASSERT_EQ(f.tracks.size(), 2u);
    const Track& c = f.tracks[0];
    struct Row {
        long time;
        Bytes message;
    } rows[] = {
        {0, {0xFF, 0x58, 4, 4, 2, 24, 8}},
        {0, {0xFF, 0x51, 3, 0x09, 0x27, 0xC0}},
        {960, {0xFF, 0x58, 4, 6, 3, 36, 8}},
        {960, {0xFF, 0x51, 3, 0x5B, 0x8D, 0x80}},   // 6000000 at tempo 10
        {1680, {0xFF, 0x58, 4, 4, 2, 24, 8}},       // back to 4/4
        {1920, {0xFF, 0x51, 3, 0x02, 0x49, 0xF0}},   // 150000 at tempo 400
        {1920, {0xFF, 0x2F, 0}},
    };
    ASSERT_EQ(c.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(c[i].time, rows[i].time) << "row " << i;
        EXPECT_EQ(c[i].bytes, rows[i].message) << "row " << i;
    }
    EXPECT_EQ(End(f.tracks[1]), 0);
    Keep({2, {1920, 0}, {{0, {960, {0xFF, 0x58, 4, 6, 3, 36, 8}}}, {0, {1920, {0xFF, 0x51, 3, 2, 0x49, 0xF0}}}}});
}

// A repeat is written twice in every track, the meter again at measure 0.
TEST_F(SmfExport, RepeatIsWrittenTwice)
{
    Score(1, 2);
    Measure(0).leftBarline = 2;    // repeat start
    Measure(1).rightBarline = 4;   // repeat end
    Put(0, Quarter(0, 60));
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Count(f.tracks[0], {0xFF, 0x58}), 2);
    EXPECT_EQ(f.tracks[0][2].time, 1920);
    EXPECT_EQ(f.tracks[0][2].bytes[1], 0x58);
    ASSERT_EQ(Count(f.tracks[1], {0x90, 60}), 2);
    EXPECT_EQ(f.tracks[1][2].time, 1920);
    EXPECT_EQ(End(f.tracks[1]), 2160);
    Keep({2, {1920, 2160}, {{1, {1920, {0x90, 60, 80}}}, {0, {1920, {0xFF, 0x58, 4, 4, 2, 24, 8}}}}});
}

// Ties, note-off before note-on, notes out of range and a full pool.
TEST_F(SmfExport, NotesTiesAndLimits)
{
    Score(1, 2);
    Put(0, Quarter(0, 60).Byte(6, kNoteTieStarts));
    Put(0, Quarter(240, 60, 200).Byte(6, kNoteTieEnds));
    Put(0, Quarter(480, 62));
    Put(0, Quarter(720, 62));
    CurrentStaves[0].transpose = 12;
    Put(1, Quarter(0, 120));   // 132 after the transposition: left out
    Put(1, Quarter(0, 50));    // 62
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    const Track& t = f.tracks[1];
    // 72 is 60 transposed: one note-on, its note-off 240 + 200 ticks later.
    EXPECT_EQ(Count(t, {0x90, 72}), 1);
    ASSERT_EQ(Count(t, {0x80, 72}), 1);
    for (const TimedMessage& m : t) {
        if (m.bytes[0] == 0x80 && m.bytes[1] == 72) {
            EXPECT_EQ(m.time, 440);
        }
    }
    // At tick 720 the note that ends comes before the one that starts.
    std::vector<std::string> at720;
    for (const TimedMessage& m : t)
        if (m.time == 720)
            at720.push_back(Hex(m.bytes));
    EXPECT_EQ(at720, (std::vector<std::string>{"804A40", "904A50"}));
    EXPECT_EQ(Count(t, {0x90, 74}), 2);
    // In measure 1 only the note of pitch 62 is written.
    EXPECT_EQ(Count(t, {0x90}), 4);
    EXPECT_EQ(Count(t, {0x80}), 4);
    EXPECT_EQ(Count(t, {0x90, 62}), 1);
    EXPECT_EQ(Count(t, {0x80, 62}), 1);
    EXPECT_EQ(End(t), 1200);
    Keep({2, {0, 1200}, {{1, {440, {0x80, 72, 64}}}, {1, {720, {0x90, 74, 80}}}, {1, {960, {0x90, 62, 80}}}}});
}

TEST_F(SmfExport, NotesBeyondThePoolAreLeftOut)
{
    Score(1, 1);
    for (int i = 0; i < 257; ++i)
        Put(0, Quarter(0, i % 128));
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Count(f.tracks[1], {0x90}), 256);
    EXPECT_EQ(Count(f.tracks[1], {0x80}), 256);
    Keep({2, {0, 240}, {}});
}

// Voice settings at time 0: bank select only with a program, pan and reverb
// only when set; values and marks that would give a data byte above 127
// are skipped.
TEST_F(SmfExport, VoiceSettingsAndMessages)
{
    Score(1, 1);
    StaffRecord& s = CurrentStaves[0];
    for (uint8_t* field : {s.program, s.gain, s.bankMsb, s.bankLsb, s.pan, s.reverb})
        memset(field, 0, 8);
    s.channel[0] = 0, s.program[0] = 0, s.bankMsb[0] = 3, s.bankLsb[0] = 4, s.pan[0] = 0, s.reverb[0] = 0;
    s.channel[1] = 1, s.program[1] = 25, s.bankMsb[1] = 3, s.bankLsb[1] = 0, s.pan[1] = 64, s.reverb[1] = 40;
    s.gain[1] = 101;
    s.channel[2] = 2, s.program[2] = 200, s.pan[2] = 130;   // from a file: no such program or pan
    // A MIDI event mark for program 0 (stored 0: minus 1 gives no program),
    // one for program 5, MIDI data of a bad and a good byte.
    Put(0, Record(KindMark, kMarkMidiEvent, 0).Byte(27, 0xC0).Byte(28, 0));
    Put(0, Record(KindMark, kMarkMidiEvent, 240).Byte(27, 0xC0).Byte(28, 6));
    Put(0, Record(KindMidiData, 0xB0, 480).Byte(10, 1).Byte(11, 200));
    Put(0, Record(KindMidiData, 0xE0, 480).Byte(10, 0).Byte(11, 64));
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    std::vector<std::string> messages;
    for (const TimedMessage& m : f.tracks[1])
        messages.push_back(std::to_string(m.time) + ":" + Hex(m.bytes));
    EXPECT_EQ(messages, (std::vector<std::string>{"0:B10002", "0:B12000", "0:C118", "0:B10764", "0:B10A40",
                                                  "0:B15B28", "240:C005", "480:E00040", "480:FF2F00"}));
    // Swapped bank bytes.
    s.midiFlags = 0x80;
    const ParsedFile g = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Hex(g.tracks[1][0].bytes), "B10000");
    EXPECT_EQ(Hex(g.tracks[1][1].bytes), "B12002");
    Keep({2, {0, 480}, {{1, {0, {0xB1, 0x00, 0x00}}}, {1, {240, {0xC0, 5}}}, {1, {480, {0xE0, 0, 64}}}}});
}

TEST_F(SmfExport, TrackNames)
{
    Score(2, 1);
    std::wstring name(200, L'a');
    wcscpy(CurrentStaves[0].name, name.c_str());
    wcscpy(CurrentStaves[1].name, L"");
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    ASSERT_FALSE(f.tracks[1].empty());
    const Bytes& meta = f.tracks[1][0].bytes;
    ASSERT_GE(meta.size(), 4u);
    EXPECT_EQ(Bytes(meta.begin(), meta.begin() + 4), (Bytes{0xFF, 0x03, 0x81, 0x48}));
    EXPECT_EQ(meta.size(), 204u);
    EXPECT_EQ(f.tracks[2].size(), 1u) << "no name: no name event";
    Keep({3, {0, 0, 0}, {}});
}

// Failures leave no file: a track past the buffer, a pool that cannot be
// had. A measure of length 0 ends at once.
TEST_F(SmfExport, FailuresAndEmptyMeasures)
{
    // 8640 notes of 8 bytes each (note-on and note-off, one-byte deltas).
    Score(1, 60);
    for (int m = 0; m < 60; ++m)
        for (int i = 0; i < 144; ++i)
            Put(m, Quarter(i * 6, 60 + i % 12, 3));
    Export();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find(L"there is not enough memory."), std::wstring::npos) << std::string(g_boxes[0].begin(), g_boxes[0].end());

    OpenScoreFixture::CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    Score(1, 3);
    Put(0, Quarter(0, 60));
    static HeapBlockProcs plain;
    plain = SetHeapBlockProcs({[](size_t size) -> void* {
                                   return size == kNoteOffPoolEntries * sizeof(NoteOffEntry) ? nullptr : plain.alloc(size);
                               },
                               nullptr});
    g_boxes.clear();
    Export();
    SetHeapBlockProcs(plain);
    LowMemoryFlag = 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(g_boxes.size(), 1u);

    Measure(1).measureTicks = 0;
    Put(2, Quarter(0, 64));
    const ParsedFile f = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(End(f.tracks[1]), 1200);
    EXPECT_EQ(Count(f.tracks[1], {0x90, 64}), 1);
    for (const TimedMessage& m : f.tracks[1]) {
        if (m.bytes[0] == 0x90 && m.bytes[1] == 64) {
            EXPECT_EQ(m.time, 960);
        }
    }
    Keep({2, {0, 1200}, {{1, {960, {0x90, 64, 80}}}}});
}

// Stepping only the staff's own voices gives the same bytes as stepping
// every voice, on a score with marks of every kind.
TEST_F(SmfExport, OwnVoiceStepsGiveTheSameFile)
{
    GeneratedScoreShape shape;
    shape.staves = 3;
    shape.measures = 6;
    ASSERT_EQ(GenerateScore(shape), 0);
    SeedPerformanceRandom(7);
    Export();
    ASSERT_EQ(result, 1);
    const Bytes own = bytes;
    MidiExportStepsAllVoices = true;
    SeedPerformanceRandom(7);
    Export();
    MidiExportStepsAllVoices = false;
    ASSERT_EQ(result, 1);
    EXPECT_EQ(bytes, own);
    Keep({4, {}, {}});
}

// Exported, then read back by the Standard MIDI File import: notes, their starts and lengths,
// the staves' channels, the tempi and the meters come back as far as the two formats carry
// them (a note's performed length is its sounding length; names and settings at time 0 are the
// import's own).
TEST_F(SmfExport, ReadBackByTheImport)
{
    Score(2, 4);
    Measure(1).beats = 3, Measure(1).beatTicks = 240, Measure(1).measureTicks = 720;
    Measure(2).tempo = 132;
    Measure(3).beats = 6, Measure(3).beatValue = 8, Measure(3).beatTicks = 360, Measure(3).measureTicks = 720;
    CurrentStaves[0].channel[0] = 2;
    CurrentStaves[1].channel[0] = 9;
    Put(0, Quarter(0, 60, 230));
    Put(0, Quarter(0, 64, 230));
    Put(0, Quarter(480, 67, 480).Byte(6, kNoteTieStarts).Byte(18, 100));
    Put(1, Quarter(0, 67, 300).Byte(6, kNoteTieEnds).Byte(18, 100));
    Put(1, Quarter(360, 45, 120, 1));
    Put(2, Quarter(120, 48, 700, 1).Byte(18, 30));
    Put(3, Quarter(600, 50, 100, 1));
    std::vector<ScoreNote> before = ScoreRawNotes(KindNote);
    Export();
    ASSERT_EQ(result, 1);

    const uint8_t recordNotes = RecordSettings.RecordNotes;
    RecordSettings.RecordNotes = 1;
    CWinFile* file = OpenWinFile(path.c_str());
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    const uint16_t staves = ReadMidiFile(file);
    delete file;
    RecordSettings.RecordNotes = recordNotes;
    ASSERT_EQ(staves, 2);
    EXPECT_EQ(FileStatus, 0);
    EXPECT_EQ(CurrentStaves[0].channel[0], 2);
    EXPECT_EQ(CurrentStaves[1].channel[0], 9);
    ASSERT_GE(CurrentDocument->header.measureCount, 4);
    const int beats[] = {4, 3, 4, 6}, units[] = {4, 4, 4, 8}, lengths[] = {960, 720, 960, 720};
    const int tempi[] = {100, 100, 132, 100};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(Measure(m).beats, beats[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).beatValue, units[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).measureTicks, lengths[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).tempo, tempi[m]) << "measure " << m;
    }
    std::vector<ScoreNote> after = ScoreRawNotes();
    auto order = [](const ScoreNote& a, const ScoreNote& b) {
        return std::make_tuple(a.staff, a.start, a.pitch) < std::make_tuple(b.staff, b.start, b.pitch);
    };
    std::sort(before.begin(), before.end(), order);
    std::sort(after.begin(), after.end(), order);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(after[i].staff, before[i].staff);
        EXPECT_EQ(after[i].pitch, before[i].pitch);
        EXPECT_EQ(after[i].start, before[i].start);
        EXPECT_EQ(after[i].end, before[i].end);
        EXPECT_EQ(after[i].velocity, before[i].velocity);
    }
}

} // namespace
