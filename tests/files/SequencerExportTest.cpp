// Sequencer file export: small scores built record by record, exported through ExportFile and
// taken apart here by the format's tables (offsets spelled out, apart from the program's own
// reader), then read back with the program's reader for the round trip.
#include "MidiImportFixture.h"
#include "SequencerFixture.h"

#include "../model/OpenScoreFixture.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "ExportRecords.h"
#include "FullDisk.h"
#include "files/SequencerFormat.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"

namespace {

// A written file taken apart: header fields, and per track its tag, header bytes and records.
struct QsqTrack {
    std::string tag;
    uint32_t sectionSize = 0;
    QsqBytes header;                    // the 56 bytes
    std::vector<QsqBytes> records;      // each record's L bytes
};
struct QsqFile {
    QsqBytes header;
    std::vector<QsqTrack> tracks;
    bool wellFormed = false;
};

QsqFile TakeApart(const QsqBytes& b)
{
    QsqFile f;
    if (b.size() < 64)
        return f;
    f.header.assign(b.begin(), b.begin() + 64);
    size_t at = 64;
    while (at + 8 <= b.size()) {
        QsqTrack t;
        t.tag.assign(b.begin() + long(at), b.begin() + long(at + 4));
        t.sectionSize = U32At(b, at + 4);
        if (t.sectionSize != 64 || at + t.sectionSize > b.size())
            return f;
        t.header.assign(b.begin() + long(at + 8), b.begin() + long(at + 64));
        at += 64;
        const uint32_t count = U32At(t.header, 32);
        for (uint32_t i = 0; i < count; ++i) {
            if (at + 2 > b.size())
                return f;
            const size_t length = U16At(b, at);
            if (at + 2 + length > b.size())
                return f;
            t.records.emplace_back(b.begin() + long(at + 2), b.begin() + long(at + 2 + length));
            at += 2 + length;
        }
        f.tracks.push_back(t);
    }
    f.wellFormed = at == b.size();
    return f;
}

// The notes of a staff track's record as "time:pitch:duration:flags", its messages as
// "time:status:data1:data2"; the record must end with its end word.
std::vector<std::string> RecordItems(const QsqBytes& r)
{
    std::vector<std::string> items;
    size_t at = 0;
    while (at + 2 <= r.size() && U16At(r, at) != 0xFFFF) {
        const int time = U16At(r, at);
        const uint8_t status = r[at + 2];
        if ((status & 0xF0) == 0x90) {
            items.push_back(std::to_string(time) + ":" + std::to_string(r[at + 3]) + ":" +
                            std::to_string(U16At(r, at + 8)) + ":" + std::to_string(r[at + 6]));
            EXPECT_EQ(r[at + 7], 0);
            at += 10;
        } else {
            items.push_back(std::to_string(time) + ":" + std::to_string(status) + ":" + std::to_string(r[at + 3]) +
                            ":" + std::to_string(r[at + 4]));
            at += 6;
        }
    }
    EXPECT_EQ(at + 2, r.size()) << "the end word closes the record";
    return items;
}

// A note of a written value code, performed `played` ticks at velocity 80.
Record Note(int time, int pitch, int played, int code = 3, int staff = 0)
{
    return Record(KindNote, uint8_t(code), time, staff).Byte(15, pitch).Word(16, played).Byte(18, 80).Byte(19, 64);
}

class SequencerExport : public MidiImportTest {
protected:
    // `staves` single staves of `measures` measures of 4/4 at tempo 100, velocities not humanized.
    static void Score(int staves, int measures) { MakeFourFourScore(staves, measures); }
    static MeasureAttributes& Measure(int index) { return DocumentMeasure(index)->attr; }
    static void Put(int measure, const Record& record) { PutRecord(measure, record); }
    // Exports through ExportFile into a file the document owns, as the save dialog leaves it.
    QsqFile Export()
    {
        path = folder_.Path(L"export.qsq");
        bytes = ExportIntoOwnedFile(path, kKindSequencerFile, &result);
        return TakeApart(bytes);
    }
    // The exported file read back into a new score.
    uint16_t ReadBack() { return ReadSequencerIntoNewScore(path); }

    std::wstring path;
    int result = -1;
    QsqBytes bytes;
};

TEST_F(SequencerExport, HeaderTracksAndARepeatedSection)
{
    Score(2, 4);
    Measure(0).leftBarline = 2;    // repeat start
    Measure(3).rightBarline = 4;   // repeat end
    Measure(2).tempo = 90;
    Measure(1).beats = 3, Measure(1).beatTicks = 240, Measure(1).measureTicks = 720;
    std::strcpy(CurrentDocument->header.scoreTitle, "Round");
    Put(0, Note(0, 60, 200));
    Put(1, Note(240, 64, 240, 3, 1));
    const QsqFile f = Export();
    ASSERT_EQ(result, 1);
    ASSERT_TRUE(f.wellFormed);
    const QsqBytes& h = f.header;
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "SCOR");
    EXPECT_EQ(U32At(h, 4), 64u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&h[8]), "Round");
    EXPECT_EQ(U16At(h, 40), 0x600);
    EXPECT_EQ(U16At(h, 42), 240);
    EXPECT_EQ(U16At(h, 44), 8);
    EXPECT_EQ(U16At(h, 46), 0xFFFF);
    EXPECT_EQ(U16At(h, 50), 8) << "the performed measures";
    EXPECT_EQ(h[52] | h[53] | h[61], 0);

    ASSERT_EQ(f.tracks.size(), 3u);
    const char* tags[] = {"TK00", "TK01", "TK02"};
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(f.tracks[size_t(t)].tag, tags[t]);
        EXPECT_EQ(f.tracks[size_t(t)].records.size(), 8u) << tags[t];
    }
    // The master track: its header holds the first measure, each record a measure's tempo and meter.
    const QsqBytes& mh = f.tracks[0].header;
    EXPECT_EQ(U16At(mh, 38), 16);
    EXPECT_EQ(U16At(mh, 40), 100);
    EXPECT_EQ(U16At(mh, 44), 240);
    EXPECT_EQ(U16At(mh, 46), 960);
    EXPECT_EQ(mh[48], 4);
    EXPECT_EQ(mh[49], 4);
    const int tempi[] = {100, 100, 90, 100, 100, 100, 90, 100};
    for (int i = 0; i < 8; ++i) {
        const QsqBytes& r = f.tracks[0].records[size_t(i)];
        ASSERT_EQ(r.size(), 16u);
        EXPECT_EQ(U16At(r, 0), tempi[i]) << "record " << i;
        EXPECT_EQ(U16At(r, 6), i % 4 == 1 ? 720 : 960) << "record " << i;
        EXPECT_EQ(r[8], i % 4 == 1 ? 3 : 4) << "record " << i;
        EXPECT_EQ(r[11], 0) << "no tempo changes";
    }
    // Staff tracks: notes in the measures where they stand, on each pass.
    const std::vector<std::string> first = RecordItems(f.tracks[1].records[4]);
    EXPECT_EQ(first, (std::vector<std::string>{"0:60:200:0"}));
    EXPECT_EQ(RecordItems(f.tracks[2].records[5]), (std::vector<std::string>{"240:64:240:0"}));
    EXPECT_TRUE(RecordItems(f.tracks[2].records[2]).empty());
    const QsqBytes& sh = f.tracks[1].header;
    EXPECT_EQ(U32At(sh, 32), 8u);
    EXPECT_EQ(sh[40], 1);
    EXPECT_EQ(sh[41], CurrentStaves[0].channel[0] + 1);
    EXPECT_EQ(sh[54], 7);
}

TEST_F(SequencerExport, TieChainsTempoChangesAndOctaveShifts)
{
    Score(1, 3);
    // A half note tied to a quarter in one measure: one record.
    Put(0, Note(0, 60, 400, 2).Byte(6, kNoteTieStarts));
    Put(0, Note(480, 60, 200).Byte(6, kNoteTieEnds));
    // A whole note tied over the barline.
    Put(1, Note(0, 62, 900, 1).Byte(6, kNoteTieStarts));
    Put(2, Note(0, 62, 180).Byte(6, kNoteTieEnds));
    // A tempo change inside a measure is not written.
    Put(1, Record(KindTempo, 0, 480).Word(10, 150));
    // An octave shift up for the notes after it in its measure only.
    Put(2, Record(KindMark, 16, 240).Byte(14, 12));
    Put(2, Note(480, 64, 100));
    const QsqFile f = Export();
    ASSERT_EQ(result, 1);
    ASSERT_EQ(f.tracks.size(), 2u);
    const auto& r = f.tracks[1].records;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(RecordItems(r[0]), (std::vector<std::string>{"0:60:680:0"})) << "480 ticks apart plus 200 played";
    EXPECT_EQ(RecordItems(r[1]), (std::vector<std::string>{"0:62:960:1"})) << "tied out: the rest of the measure";
    EXPECT_EQ(RecordItems(r[2]), (std::vector<std::string>{"0:62:180:2", "480:76:100:0"}));
    EXPECT_EQ(U16At(f.tracks[0].records[1], 0), 100);
    EXPECT_EQ(f.tracks[0].records[1][11], 0);

    // The shift starts at 0 again in the next measure.
    OpenScoreFixture::CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    Score(1, 2);
    Put(0, Record(KindMark, 16, 0).Byte(14, 12));
    Put(0, Note(240, 60, 100));
    Put(1, Note(0, 60, 100));
    const QsqFile g = Export();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(RecordItems(g.tracks[1].records[0]), (std::vector<std::string>{"240:72:100:0"}));
    EXPECT_EQ(RecordItems(g.tracks[1].records[1]), (std::vector<std::string>{"0:60:100:0"}));
}

TEST_F(SequencerExport, StaffHeaderNamesSoloAndBytes)
{
    Score(2, 1);
    StaffRecord& s = CurrentStaves[0];
    std::wcscpy(s.name, std::wstring(40, L'n').c_str());
    s.solo = 1;
    s.midiFlags = 0x80;
    s.channel[0] = 4, s.program[0] = 17, s.bankMsb[0] = 3, s.port = 1, s.gain[0] = 91, s.device[0] = 2;
    s.transpose = 0;
    Put(0, Note(0, 120, 100));
    CurrentStaves[0].transpose = 10;   // 130: no MIDI note, left out
    Put(0, Record(KindMidiData, 0xB0, 240).Byte(10, 1).Byte(11, 200));   // a data byte above 127
    Put(0, Record(KindMidiData, 0xE0, 240).Byte(10, 0).Byte(11, 64));
    Put(0, Record(KindMark, kMarkMidiEvent, 480).Byte(27, 0xC0).Byte(28, 6));   // program 5
    Put(0, Record(KindMark, kMarkMidiEvent, 480).Byte(27, 0xC0).Byte(28, 0));   // no program: left out
    const QsqFile f = Export();
    ASSERT_EQ(result, 1);
    const QsqBytes& h = f.tracks[1].header;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data())), std::string(31, 'n')) << "31 bytes and the NUL";
    EXPECT_EQ(h[41], 5);
    EXPECT_EQ(h[42], 17);
    EXPECT_EQ(h[43], 0x05) << "solo in bit 0, swapped bank bytes in bit 2";
    EXPECT_EQ(h[44], 3);
    EXPECT_EQ(h[45], 1);
    EXPECT_EQ(h[46], 91);
    EXPECT_EQ(h[47], 2);
    EXPECT_EQ(RecordItems(f.tracks[1].records[0]), (std::vector<std::string>{"240:228:0:64", "480:196:5:0"}));

    // Read back, the staff stays soloed.
    ASSERT_EQ(ReadBack(), 2);
    EXPECT_EQ(CurrentStaves[0].solo, 1);
    EXPECT_EQ(CurrentStaves[1].solo, 0);
}

// Write, then read: pitches, starts, performed lengths, ties over barlines, meters, tempi and
// velocities (humanize off, no accents) come back.
TEST_F(SequencerExport, WriteThenReadKeepsTheMusic)
{
    Score(2, 4);
    Measure(1).beats = 3, Measure(1).beatTicks = 240, Measure(1).measureTicks = 720;
    Measure(2).tempo = 132;
    Measure(3).beats = 6, Measure(3).beatValue = 8, Measure(3).beatTicks = 360, Measure(3).measureTicks = 720;
    Put(0, Note(0, 60, 230));
    Put(0, Note(0, 64, 230));
    Put(0, Note(480, 67, 480, 3).Byte(18, 100).Byte(6, kNoteTieStarts));
    Put(1, Note(0, 67, 300).Byte(18, 100).Byte(6, kNoteTieEnds));
    Put(3, Note(600, 50, 100, 3, 1));
    Put(1, Note(360, 71, 120, 3, 1));
    Put(2, Note(120, 48, 700, 3, 1).Byte(18, 30));
    std::vector<ScoreNote> before = ScoreRawNotes(KindNote);
    const QsqFile f = Export();
    ASSERT_EQ(result, 1);
    ASSERT_EQ(ReadBack(), 2);
    EXPECT_EQ(FileStatus, 0);
    ASSERT_EQ(CurrentDocument->header.measureCount, 4);
    const int beats[] = {4, 3, 4, 6}, units[] = {4, 4, 4, 8}, lengths[] = {960, 720, 960, 720}, tempi[] = {100, 100, 132, 100};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(Measure(m).beats, beats[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).beatValue, units[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).measureTicks, lengths[m]) << "measure " << m;
        EXPECT_EQ(Measure(m).tempo, tempi[m]) << "measure " << m;
    }
    std::vector<ScoreNote> after = ScoreRawNotes();
    auto key = [](const ScoreNote& n) { return std::make_tuple(n.staff, n.start, n.pitch); };
    auto order = [&](const ScoreNote& a, const ScoreNote& b) { return key(a) < key(b); };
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
    // The note tied over the barline is two tied raw notes again.
    const auto second = MeasureRecords(1, KindRawNote);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(NoteEndsTie(second[0]));
    EXPECT_EQ(MeasureRecords(0, KindTie).size(), 1u);
}

TEST_F(SequencerExport, Failures)
{
    // (One measure's records cannot outgrow the work block: an event area holds at most 2338
    // notes, 23384 bytes as note records.)
    // A write that fails: 0, one box, no file.
    Score(1, 2);
    Put(0, Note(0, 60, 100));
    BoxRecorder::texts.clear();
    {
        ArmWriteFailure(2);
        WriteSeamScope full(FailAfterArmedWrites);
        Export();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(BoxRecorder::texts.size(), 1u);

    // A performance of more than 65535 measures does not fit the header's count.
    OpenScoreFixture::CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    Score(1, 1);
    ASSERT_EQ(EnsureMeasure(10999), 1);
    Measure(0).leftBarline = 2;
    Measure(10999).rightBarline = 4;
    Measure(10999).flags |= kMeasureEndingStops;   // the last ending: the section plays six times
    EXPECT_EQ(CountPerformedMeasures(), 65536u);
    BoxRecorder::texts.clear();
    Export();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(BoxRecorder::texts.size(), 1u);
    EXPECT_NE(BoxRecorder::texts[0].find(L"the file data is invalid."), std::wstring::npos);
}

} // namespace
