// Sequencer file import: files built from the format's tables, read with ReadSequencerFile into
// a new score as the dispatcher does, and through ImportFile as File > Open meets them.
#include "MidiImportFixture.h"
#include "SequencerFixture.h"

#include "../model/OpenScoreFixture.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"
#include "files/SequencerFormat.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"

namespace {

// Each wide character is cut to one char, which is enough for the ASCII message texts compared and
// printed here. A character outside that range would come out changed.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Read does not call Fresh itself: a test that reads a second file calls Fresh first, so that
// counts of documents, staves and records start again from one untouched score. The tests then
// look at the globals the reader leaves behind, chiefly CurrentDocument, CurrentStaves and
// FileStatus.
class SequencerImport : public MidiImportTest {
protected:
    // Every document closed, one untouched score current again.
    void Fresh()
    {
        OpenScoreFixture::CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        // Kept so that a failed import can be checked to leave the same document current as before
        // it.
        before_ = CurrentDocumentIndex;
    }
    // The result is the reader's staff count. It does not tell success from failure alone, so the
    // tests check FileStatus beside it: a refused file can still return 1.
    uint16_t Read(const QsqBytes& bytes)
    {
        return ReadSequencerIntoNewScore(folder_.WriteFile(L"song.qsq", bytes));
    }
    // The pointers lead to the score's own records, not to copies; the tie test relies on this
    // when it compares one with the result of FindTieRecord.
    static std::vector<const uint8_t*> Notes(int measure) { return MeasureRecords(measure, KindRawNote); }
    // Sums over every measure the score has, so a result of 0 means that no measure holds a record
    // of the kind.
    static int Count(uint8_t kind)
    {
        int n = 0;
        for (int m = 0; m < CurrentDocument->header.measureCount; ++m)
            n += int(MeasureRecords(m, kind).size());
        return n;
    }
};

TEST_F(SequencerImport, HeaderTracksAndStaffSettings)
{
    QsqHeader header;
    header.title = "A Title";
    header.soloCount = 1;
    QsqTrackHeader piano;
    piano.name = "Piano";
    // The file stores the channel plus 1, with 0 for none, so 3 here must arrive as channel 2 in
    // the staff.
    piano.channel = 3;
    piano.program = 5;
    piano.gain = 101;
    piano.port = 1;
    // 0x05 sets bits 0 and 2. The first must come out as the staff's solo field, the second as bit
    // 0x80 of its midiFlags.
    piano.options = 0x05;   // solo, bank bytes swapped
    piano.bankMsb = 9;
    QsqTrackHeader quiet;
    quiet.name = "Quiet";
    quiet.flags = 0;
    quiet.port = 7;         // not below 2: port 0
    // The file header's own measure count stays 0, so the three measures expected below can only
    // come from the three master records. The entry {100} sets the tempo alone and keeps 4/4 with
    // 960 ticks. {90, 360, 720, 6, 8} is 6/8 counted in two beats of 360 ticks. Each staff track
    // brings one record for each master measure.
    const QsqBytes file =
        QsqConcat({QsqFileHeader(header), QsqMasterTrack({{100}, {90, 360, 720, 6, 8}, {80}}),
                   QsqStaffTrack("TK01", piano, {QsqRecord({QsqNote(0, 60, 240)}), QsqRecord({}), QsqRecord({})}),
                   QsqStaffTrack("TK02", quiet, QsqEmptyMeasures(3))});
    ASSERT_EQ(Read(file), 2);
    EXPECT_EQ(FileStatus, 0);
    const ScoreHeader& h = CurrentDocument->header;
    EXPECT_STREQ(h.scoreTitle, "A Title");
    EXPECT_EQ(h.soloCount, 1);
    ASSERT_EQ(h.measureCount, 3);
    const MeasureAttributes& m1 = DocumentMeasure(1)->attr;
    EXPECT_EQ(DocumentMeasure(0)->attr.tempo, 100);
    EXPECT_EQ(m1.tempo, 90);
    EXPECT_EQ(m1.beatTicks, 360);
    EXPECT_EQ(m1.measureTicks, 720);
    EXPECT_EQ(m1.beats, 6);
    EXPECT_EQ(m1.beatValue, 8);
    // The measures have tempi 100, 90 and 80, so 100 here shows that the head took its values from
    // the first one and that later measures did not overwrite them.
    EXPECT_EQ(h.measureHead.node.attr.tempo, 100) << "measure 0 is the template";

    const StaffRecord& s0 = CurrentStaves[0];
    EXPECT_STREQ(s0.name, L"Piano");
    EXPECT_EQ(s0.flags & 1, 1);
    // The track header has one channel, program and gain, while a staff keeps one of each for its
    // eight voices; the reader must spread the single value over all of them.
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(s0.channel[v], 2) << "voice " << v;
        EXPECT_EQ(s0.program[v], 5) << "voice " << v;
        EXPECT_EQ(s0.gain[v], 101) << "voice " << v;
    }
    EXPECT_EQ(s0.port, 1);
    EXPECT_EQ(s0.solo, 1);
    EXPECT_EQ(s0.midiFlags & 0x80, 0x80);
    EXPECT_EQ(s0.bankMsb[0], 9);
    const StaffRecord& s1 = CurrentStaves[1];
    EXPECT_STREQ(s1.name, L"Quiet");
    EXPECT_EQ(s1.flags & 1, 0);
    EXPECT_EQ(s1.port, 0);
    EXPECT_EQ(s1.solo, 0);
}

// The edge cases of a sequencer file, each a small file and what the score shows.
TEST_F(SequencerImport, ScalingTempiAndTiedPieces)
{
    struct Case {
        const char* what;
        QsqBytes file;
        int staves;
        // Raw notes of measures 0 and 1 as "time:pitch:played:tie flags".
        std::vector<std::string> notes0, notes1;
        // One tempo for each of the two measures, as the score must show it after the header's
        // percentage is applied.
        std::vector<int> tempi;
        int measureTicks;
    };
    // The score counts 240 ticks to a quarter, so a file of 480 has all its times halved: a note
    // at 960 lasting 480 becomes one at 480 lasting 240, and a measure of 1920 becomes 960.
    QsqHeader r480;
    r480.resolution = 480;
    // The percentage is added to every tempo and the fraction is dropped: 100 gives 110, and 95
    // gives 104.5, which is stored as 104.
    QsqHeader percent;
    percent.tempoPercent = 10;
    auto song = [](const QsqHeader& h, std::vector<QsqMeasure> measures, std::vector<QsqBytes> records) {
        return QsqConcat({QsqFileHeader(h), QsqMasterTrack(measures), QsqStaffTrack("TK01", {}, records)});
    };
    // In the note flags, 1 ties a note onward and 2 marks the continuation. All the first pieces
    // end at the barline, tick 960. A short second piece is added to the first (900 + 60 = 960,
    // one note in measure 0). A short first piece is dropped (30 ticks at 930) and the second
    // stays with its own 900 ticks. Where both are long, as 480 and 240, both stay and keep their
    // flags. A continuation with no note before it loses flag 2.
    const Case cases[] = {
        {"resolution 480: every time and length halved",
         song(r480, {{120, 480, 1920}, {120, 480, 1920}},
              {QsqRecord({QsqNote(960, 60, 480)}), QsqRecord({QsqNote(0, 62, 1920)})}),
         1, {"480:60:240:0"}, {"0:62:960:0"}, {120, 120}, 960},
        {"resolution 240: unscaled",
         song(QsqHeader{}, {{120}, {120}}, {QsqRecord({QsqNote(480, 60, 240)}), QsqRecord({QsqNote(0, 62, 960)})}),
         1, {"480:60:240:0"}, {"0:62:960:0"}, {120, 120}, 960},
        {"tempo percentage 10: 100 reads 110, 95 reads 104",
         song(percent, {{100}, {95}}, QsqEmptyMeasures(2)), 1, {}, {}, {110, 104}, 960},
        {"900 + 60 ticks over the barline join into one note of 960",
         song(QsqHeader{}, {{120}, {120}},
              {QsqRecord({QsqNote(60, 64, 900, 1)}), QsqRecord({QsqNote(0, 64, 60, 2)})}),
         1, {"60:64:960:0"}, {}, {120, 120}, 960},
        {"30 + 900 ticks: only the second piece, untied",
         song(QsqHeader{}, {{120}, {120}},
              {QsqRecord({QsqNote(930, 64, 30, 1)}), QsqRecord({QsqNote(0, 64, 900, 2)})}),
         1, {}, {"0:64:900:0"}, {120, 120}, 960},
        {"a long tie stays a tie",
         song(QsqHeader{}, {{120}, {120}},
              {QsqRecord({QsqNote(480, 64, 480, 1)}), QsqRecord({QsqNote(0, 64, 240, 2)})}),
         1, {"480:64:480:1"}, {"0:64:240:2"}, {120, 120}, 960},
        {"a piece that continues nothing ends no tie",
         song(QsqHeader{}, {{120}, {120}}, {QsqRecord({}), QsqRecord({QsqNote(0, 64, 240, 2)})}), 1, {},
         {"0:64:240:0"}, {120, 120}, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        ASSERT_EQ(Read(c.file), c.staves);
        EXPECT_EQ(FileStatus, 0);
        ASSERT_EQ(CurrentDocument->header.measureCount, 2);
        for (int m = 0; m < 2; ++m) {
            EXPECT_EQ(DocumentMeasure(m)->attr.tempo, c.tempi[size_t(m)]) << "measure " << m;
            EXPECT_EQ(DocumentMeasure(m)->attr.measureTicks, c.measureTicks) << "measure " << m;
            // The low two bits of byte 6 hold the tie flags, so each text ends in 0 for an untied
            // note, 1 for one that starts a tie and 2 for one that ends it. Comparing whole lists
            // checks the number and the order of the notes as well.
            std::vector<std::string> found;
            for (const uint8_t* n : Notes(m))
                found.push_back(std::to_string(EventTime(n)) + ":" + std::to_string(NotePitch(n)) + ":" +
                                std::to_string(NotePlayedTicks(n)) + ":" + std::to_string(n[6] & 3));
            EXPECT_EQ(found, m == 0 ? c.notes0 : c.notes1) << "measure " << m;
        }
        // A tie record stands for every note that starts one, and only then.
        int starts = 0;
        // The count uses the notes as stored, not the flags in the file: a joined or dropped first
        // piece no longer starts a tie and must leave no tie record. Measure 0 is enough, since no
        // case starts a tie in measure 1.
        for (const uint8_t* n : Notes(0))
            starts += NoteStartsTie(n);
        EXPECT_EQ(int(MeasureRecords(0, KindTie).size()), starts);
    }
}

// Both notes of measure 0 reach the barline (0 + 960 and 480 + 480) and continue for 240 ticks in
// measure 1, long enough for neither pair to be joined into one note.
TEST_F(SequencerImport, TieRecordFollowsTheNote)
{
    // Above the middle line the tie arches up; near the right edge (x past 200: the measures
    // have no width yet, so x is the time) it is half as high.
    ASSERT_EQ(Read(QsqSong(2, {{QsqRecord({QsqNote(0, 77, 960, 1), QsqNote(480, 60, 480, 1)}),
                                QsqRecord({QsqNote(0, 77, 240, 2), QsqNote(0, 60, 240, 2)})}})),
              1);
    const auto ties = MeasureRecords(0, KindTie);
    const auto notes = Notes(0);
    ASSERT_EQ(ties.size(), 2u);
    ASSERT_EQ(notes.size(), 2u);
    // Pitch 77 starts at x 0 and gets the full height, 4. Pitch 60 lies below the middle line, so
    // the sign turns, and its x of 480 is past 200, so the height is halved to 2.
    const int curves[] = {4, -2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        const uint8_t* note = notes[size_t(i)];
        const uint8_t* tie = ties[size_t(i)];
        EXPECT_EQ(EventTime(tie), EventTime(note));
        EXPECT_EQ(TieStartX(tie), EventX(note));
        // The end x is the same for both ties although they start at 0 and 480: it does not depend
        // on the start when the tie runs into the next measure.
        EXPECT_EQ(TieEndX(tie), 8);
        EXPECT_TRUE(TieIntoNextMeasure(tie));
        EXPECT_EQ(TieStartPosition(tie), EventStaffPosition(note));
        EXPECT_EQ(TieEndPosition(tie), EventStaffPosition(note));
        EXPECT_EQ(TieCurve(tie), curves[i]);
        EXPECT_EQ(EventStaff(tie), 0);
        // The search from a note must lead back to its own tie and not to the other one in the
        // same measure and staff.
        EXPECT_EQ(FindTieRecord(note, 0, 0, 0), tie);
    }
}

TEST_F(SequencerImport, ChordsComeHighestFirst)
{
    // C, E and G in file order; then C sharp and C at one time: the sharp comes first, so the C
    // after it needs its natural.
    ASSERT_EQ(Read(QsqSong(1, {{QsqRecord({QsqNote(0, 60, 240), QsqNote(0, 64, 240), QsqNote(0, 67, 240),
                                            QsqNote(480, 60, 240), QsqNote(480, 61, 240)})}})),
              1);
    std::vector<int> pitches;
    for (const uint8_t* n : Notes(0))
        pitches.push_back(NotePitch(n));
    // The first three notes are the chord at time 0 and the last two the pair at 480: pitch falls
    // within one time only, while the times themselves still rise.
    EXPECT_EQ(pitches, (std::vector<int>{67, 64, 60, 61, 60}));
    const auto notes = Notes(0);
    EXPECT_EQ(NoteAccidental(notes[3]), kAccSharp);
    EXPECT_EQ(NoteAccidental(notes[4]), kAccNatural);
}

TEST_F(SequencerImport, FilterTagsChannelsAndFlags)
{
    // The notes item off: measures and messages, no notes.
    RecordSettings.RecordNotes = 0;
    ASSERT_EQ(Read(QsqSong(2, {{QsqRecord({QsqNote(0, 60, 240), QsqMessage(0, 0xB0, 7, 100)}), QsqRecord({})}})), 1);
    EXPECT_EQ(CurrentDocument->header.measureCount, 2);
    EXPECT_EQ(Count(KindRawNote), 0);
    EXPECT_EQ(Count(KindMidiData), 1);
    // The setting is global, so it must be on again before the later parts of this test, which
    // expect notes.
    RecordSettings.RecordNotes = 1;

    // Tags 05 and then 01: staff 0 and staff 1 in file order.
    QsqTrackHeader five, one;
    five.name = "five";
    one.name = "one";
    Fresh();
    ASSERT_EQ(Read(QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}}), QsqStaffTrack("TK05", five, QsqEmptyMeasures(1)),
                              QsqStaffTrack("TK01", one, QsqEmptyMeasures(1))})),
              2);
    EXPECT_STREQ(CurrentStaves[0].name, L"five");
    EXPECT_STREQ(CurrentStaves[1].name, L"one");

    // Channels: none in the header and nothing to take one from gives channel 0; a channel byte
    // above 16 counts as none and the first message gives it.
    QsqTrackHeader none, wild;
    none.channel = 0;
    wild.channel = 40;
    Fresh();
    // The header byte 40 is dropped, and the low four bits of the first message, 0xC5, give
    // channel 5. The note after it carries channel 9, which must not replace the 5.
    ASSERT_EQ(Read(QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}}), QsqStaffTrack("TK01", none, QsqEmptyMeasures(1)),
                              QsqStaffTrack("TK02", wild, {QsqRecord({QsqMessage(0, 0xC5, 3, 0), QsqNote(0, 60, 10, 0, 9)})})})),
              2);
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(CurrentStaves[0].channel[v], 0) << "voice " << v;
        EXPECT_EQ(CurrentStaves[1].channel[v], 5) << "voice " << v;
    }

    // Nothing made here carries the recorded flag; the filter decides which messages come.
    RecordSettings.RecordPitchBend = 0;
    Fresh();
    // Of the three messages only controller 7 may stay: 0xE1 is a pitch bend, switched off above,
    // and controller 123 is All Notes Off, which is dropped whatever the filter says.
    ASSERT_EQ(Read(QsqSong(2, {{QsqRecord({QsqNote(480, 60, 480, 1), QsqMessage(0, 0xB1, 7, 90), QsqMessage(0, 0xE1, 0, 64),
                                           QsqMessage(10, 0xB1, 123, 0)}),
                                QsqRecord({QsqNote(0, 60, 100, 2)})}})),
              1);
    for (uint8_t kind : {KindRawNote, KindTie, KindMidiData})
        for (int m = 0; m < 2; ++m)
            for (const uint8_t* r : MeasureRecords(m, kind))
                EXPECT_EQ(EventFlags(r) & kEventRecorded, 0) << "kind " << int(kind);
    const auto data = MeasureRecords(0, KindMidiData);
    ASSERT_EQ(data.size(), 1u) << "pitch bend and All Notes Off are not kept";
    // The file holds 0xB1, but the status reads back with its channel bits clear: the record tells
    // the type of message, not the channel it came on.
    EXPECT_EQ(MidiDataStatus(data[0]), 0xB0);
    EXPECT_EQ(MidiDataByte1(data[0]), 7);
    EXPECT_EQ(MidiDataByte2(data[0]), 90);
}

// Data bytes: a note above pitch 127 names no note, velocities are kept within 127, a message
// with a data byte above 127 is left out; a note whose byte 7 is not 0 is ignored.
TEST_F(SequencerImport, DataBytes)
{
    // Pitch 200 goes and so does the note of pitch 62, whose last argument fills byte 7 with 1.
    // Pitch 60 stays, with its velocities 200 and 255 lowered to 127. Two messages have 200 as
    // their first or second data byte and go; only the one with 1 and 2 is left.
    ASSERT_EQ(Read(QsqSong(1, {{QsqRecord({QsqNote(0, 200, 240), QsqNote(0, 60, 240, 0, 0, 200, 255),
                                           QsqNote(240, 62, 240, 0, 0, 80, 64, 1), QsqMessage(0, 0xB0, 200, 1),
                                           QsqMessage(0, 0xB0, 1, 200), QsqMessage(0, 0xB0, 1, 2)})}})),
              1);
    const auto notes = Notes(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(NotePitch(notes[0]), 60);
    EXPECT_EQ(NoteVelocity(notes[0]), 127);
    EXPECT_EQ(NoteReleaseVelocity(notes[0]), 127);
    EXPECT_EQ(MeasureRecords(0, KindMidiData).size(), 1u);
}

// Lengths from the file: every one bounded, a bad one refused with status 13 (or, for a file
// that simply ends, what was read).
TEST_F(SequencerImport, LengthsAreChecked)
{
    QsqHeader zeroResolution;
    zeroResolution.resolution = 0;
    QsqHeader claims;
    claims.measureCount = 100;
    std::string longTitle(32, 'T');
    QsqHeader full;
    full.title = longTitle;
    QsqBytes masterShort = QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}})});
    // The offset passes the 64-byte file header and the 64-byte section header of the master
    // track, which puts it on the length word of the first measure record.
    SetU16At(masterShort, 64 + 64, 10);   // the first master record's length: 10 of its 16 bytes
    // The file now ends exactly where the shortened record ends: two headers, the 2-byte length
    // word and its 10 bytes.
    masterShort.resize(64 + 64 + 2 + 10);
    QsqBytes cutNote = QsqSong(1, {{QsqRecord({QsqNote(0, 60, 240)}, false)}});
    // The note record's length word made 6: the record ends inside the note.
    const size_t staffRecord = cutNote.size() - 12;
    SetU16At(cutNote, staffRecord, 6);
    cutNote.resize(staffRecord + 2 + 6);
    // 600 notes tied over: 46 bytes each in the score, more than the staging block holds.
    std::vector<QsqBytes> many;
    // Note i starts at tick i and lasts 960 - i, so all 600 end at the barline with their tie flag
    // set. Together they need 600 x 46 = 27600 bytes.
    for (int i = 0; i < 600; ++i)
        many.push_back(QsqNote(i, 60 + i % 12, 960 - i, 1));
    QsqBytes cutFile = QsqSong(2, {{QsqRecord({QsqNote(0, 60, 240)}), QsqRecord({QsqNote(0, 62, 240)})}});
    // Five bytes fewer cut into the record of measure 1 only; the record of measure 0 stays whole.
    cutFile.resize(cutFile.size() - 5);

    // The staff count and the status are separate results. A fault inside a staff track gives
    // kFileInvalidData together with 1 staff, because the track had been begun, while a fault
    // before that gives 0. Measures of -1 are not compared. With a section header of 7 bytes no
    // staff is begun, yet the measure the master track made is already there.
    struct Case {
        const char* what;
        QsqBytes file;
        uint16_t status;
        int staves;
        int measures;
    } cases[] = {
        {"resolution 0", QsqSong(1, {QsqEmptyMeasures(1)}, zeroResolution), kFileInvalidData, 0, -1},
        {"a header short of 64 bytes", [] { QsqBytes b = QsqFileHeader({}); b.resize(40); return b; }(),
         kFileInvalidData, 0, -1},
        {"another signature", QsqSong(1, {QsqEmptyMeasures(1)}, [] { QsqHeader h; h.signature = "SCOW"; return h; }()),
         kFileInvalidData, 0, -1},
        {"the bytes R O 0 0", QsqSong(1, {QsqEmptyMeasures(1)}, [] { QsqHeader h; h.signature = "RO\0\0"; return h; }()),
         kFileOk, 1, 1},
        {"the header's measure count is not the score's", QsqSong(2, {QsqEmptyMeasures(2)}, claims), kFileOk, 1, 2},
        {"a section header below 8 bytes",
         QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}}), QsqStaffTrack("TK01", {}, QsqEmptyMeasures(1), 7)}),
         kFileInvalidData, 0, 1},
        {"a section header of 8 bytes: no track header, no records",
         QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}}), QsqStaffTrack("TK01", {}, {}, 8)}), kFileOk, 1, 1},
        {"a longer track header is passed over",
         QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}}),
                    QsqStaffTrack("TK01", {}, {QsqRecord({QsqNote(0, 60, 240)})}, 64 + 30)}),
         kFileOk, 1, 1},
        {"a master record too short for its fields", masterShort, kFileInvalidData, 0, -1},
        {"a note running past its record", cutNote, kFileInvalidData, 1, -1},
        {"a record without its end word ends at its length", QsqSong(1, {{QsqRecord({QsqNote(0, 60, 240)}, false)}}),
         kFileOk, 1, 1},
        {"more new events than the staging block holds", QsqSong(1, {{QsqRecord(many)}}), kFileInvalidData, 1, -1},
        {"a staff record of a measure the master track did not make", QsqSong(1, {QsqEmptyMeasures(2)}),
         kFileInvalidData, 1, -1},
        {"a file that ends inside a track keeps what was read", cutFile, kFileOk, 1, 2},
        {"no staff track", QsqConcat({QsqFileHeader({}), QsqMasterTrack({{}})}), kFileInvalidData, 0, -1},
        {"a 32-byte title without a NUL", QsqSong(1, {QsqEmptyMeasures(1)}, full), kFileOk, 1, 1},
        {"another section tag ends the tracks",
         QsqConcat({QsqSong(1, {QsqEmptyMeasures(1)}), {'X', 'X', 'X', 'X', 1, 0, 0, 0}}), kFileOk, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const uint16_t staves = Read(c.file);
        EXPECT_EQ(FileStatus, c.status);
        EXPECT_EQ(staves, c.staves);
        if (c.measures >= 0)
            EXPECT_EQ(CurrentDocument->header.measureCount, c.measures);
    }
    Fresh();
    ASSERT_EQ(Read(QsqSong(1, {QsqEmptyMeasures(1)}, full)), 1);
    // All 32 bytes of the title field are letters, but the score's title must end in a NUL, so 31
    // of them are kept.
    EXPECT_EQ(std::string(CurrentDocument->header.scoreTitle), std::string(31, 'T'));
}

TEST_F(SequencerImport, MoreThanSixtyFourStaffTracks)
{
    std::vector<std::vector<QsqBytes>> staves(66, QsqEmptyMeasures(1));
    // Only the last of the 66 tracks has a note, so a note count of 0 shows that nothing past
    // staff 64 reached the score.
    staves[65] = {QsqRecord({QsqNote(0, 60, 240)})};
    BoxRecorder::answer = IDOK;
    ASSERT_EQ(Read(QsqSong(1, staves)), 64);
    ASSERT_EQ(BoxRecorder::texts.size(), 1u);
    EXPECT_EQ(Narrow(BoxRecorder::texts[0]),
              "This file has 66 staves while only 64 are allowed; the file will be truncated.");
    EXPECT_EQ(Count(KindRawNote), 0) << "tracks after the 64th are read past";
    BoxRecorder::texts.clear();
    BoxRecorder::answer = IDCANCEL;
    Fresh();
    // A result of 0 with status 0 is what tells Cancel from a refused file, which also returns 0
    // but sets kFileInvalidData.
    EXPECT_EQ(Read(QsqSong(1, staves)), 0);
    EXPECT_EQ(FileStatus, 0) << "Cancel is silent";
}

// Through the dispatcher: the score stands, laid out; a failure shows one box and leaves
// nothing; a read-only file imports.
TEST_F(SequencerImport, ThroughImportFile)
{
    const std::wstring path =
        folder_.WriteFile(L"locked.qsq", QsqSong(2, {{QsqRecord({QsqNote(0, 60, 240)}), QsqRecord({})},
                                                    {QsqRecord({}), QsqRecord({QsqNote(0, 48, 960)})}}));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    CWinFile* file = OpenWinFile(path.c_str());
    ImportFile(file, 0);
    // Windows does not delete a read-only file, so the attribute is taken off again for the folder
    // to be cleared.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(BoxRecorder::texts.empty());
    EXPECT_EQ(FileStatus, 0);
    // The untouched score that was open before and the imported one beside it.
    ASSERT_EQ(OpenDocumentCount, 2);
    // After a successful import the file object stays in use as the document's file, so the test
    // does not delete it. After the failed import below, the test deletes it itself.
    EXPECT_EQ(CurrentFile, file);
    EXPECT_EQ(CurrentDocument->header.staffCount, 2);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    EXPECT_GT(CurrentDocument->header.pageCount, 0);
    EXPECT_EQ(CurrentStaves[1].clef[0], 1) << "the low notes give a bass clef";
    Fresh();

    file = OpenWinFile(folder_.WriteFile(L"bad.qsq", QsqSong(1, {QsqEmptyMeasures(1)}, [] {
                           QsqHeader h;
                           h.resolution = 0;
                           return h;
                       }())).c_str());
    BoxRecorder::texts.clear();
    ImportFile(file, 0);
    ASSERT_EQ(BoxRecorder::texts.size(), 1u);
    EXPECT_NE(BoxRecorder::texts[0].find(L"the file data is invalid."), std::wstring::npos)
        << Narrow(BoxRecorder::texts[0]);
    // The document begun for the failed import must be gone, and the one that was current before
    // it current again.
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_EQ(CurrentDocumentIndex, before_);
    delete file;
}

// The key spelling table row by row, and the accidental each key gives a pitch.
TEST(KeyAccidentalCodeTest, SpellingTableAndCodes)
{
    // Row 0 has no accidentals, rows 1 to 7 have one to seven flats and rows 8 to 14 one to seven
    // sharps. The tonic is a pitch class: 5, F, for one flat.
    struct Row {
        int alteration[7];
        int count, tonic;
        // A letter can fall outside 0 to 6 where the spelling crosses the octave: -1 is the B
        // below, as for B sharp at pitch class 0, and 7 is the C above, as for C flat at pitch
        // class 11.
        int letters[12];
        // What is printed beside the note, given the signature, and not its alteration: 0 nothing,
        // 1 and -1 sharp and flat, 2 and -2 their doubles, 3 a natural. With one flat, pitch class
        // 10 is B flat and shows 0, since the signature has it, while pitch class 11 is B and
        // shows 3.
        int codes[12];
    };
    // Letters C D E F G A B: signature alteration; count; tonic; letter and alteration of pitch
    // classes 0-11.
    const Row rows[15] = {
        {{0, 0, 0, 0, 0, 0, 0}, 0, 0, {0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6}, {0, 1, 0, -1, 0, 0, 1, 0, 1, 0, -1, 0}},
        {{0, 0, 0, 0, 0, 0, -1}, 1, 5, {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, {0, 1, 0, -1, 0, 0, 1, 0, -1, 0, 0, 3}},
        {{0, 0, -1, 0, 0, 0, -1}, 2, 10, {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6}, {0, -1, 0, 0, 3, 0, 1, 0, -1, 0, 0, 3}},
        {{0, 0, -1, 0, 0, -1, -1}, 3, 3, {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6}, {0, -1, 0, 0, 3, 0, -1, 0, 0, 3, 0, 3}},
        {{0, -1, -1, 0, 0, -1, -1}, 4, 8, {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7}, {0, 0, 3, 0, 3, 0, -1, 0, 0, 3, 0, -1}},
        {{0, -1, -1, 0, -1, -1, -1}, 5, 1, {0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 7}, {0, 0, 3, 0, -1, 0, 0, 3, 0, 3, 0, -1}},
        {{-1, -1, -1, 0, -1, -1, -1}, 6, 6, {0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7}, {3, 0, 3, 0, -1, 0, 0, 3, 0, -2, 0, 0}},
        {{-1, -1, -1, -1, -1, -1, -1}, 7, 11, {0, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7}, {3, 0, -2, 0, 0, 3, 0, 3, 0, -2, 0, 0}},
        {{0, 0, 0, 1, 0, 0, 0}, 1, 7, {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6}, {0, 1, 0, 1, 0, 3, 0, 0, 1, 0, -1, 0}},
        {{1, 0, 0, 1, 0, 0, 0}, 2, 2, {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6}, {3, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0}},
        {{1, 0, 0, 1, 1, 0, 0}, 3, 9, {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6}, {3, 0, 0, 1, 0, 1, 0, 3, 0, 0, 1, 0}},
        {{1, 1, 0, 1, 1, 0, 0}, 4, 4, {-1, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6}, {1, 0, 3, 0, 0, 1, 0, 3, 0, 0, 1, 0}},
        {{1, 1, 0, 1, 1, 1, 0}, 5, 11, {-1, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6}, {1, 0, 3, 0, 0, 1, 0, 2, 0, 3, 0, 0}},
        {{1, 1, 1, 1, 1, 1, 0}, 6, 6, {-1, 0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6}, {1, 0, 2, 0, 3, 0, 0, 2, 0, 3, 0, 0}},
        // B sharp is in the signature of seven sharps: pitch class 0 shows no accidental there.
        {{1, 1, 1, 1, 1, 1, 1}, 7, 1, {-1, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 6}, {0, 0, 2, 0, 3, 0, 0, 2, 0, 2, 0, 3}},
    };
    // Indexed by the row's code plus 2, so -2 takes the first entry and 3 the last: a natural, 3 +
    // 2 = 5, gives 3.
    const uint8_t kCodeOf[] = {5, 2, 0, 1, 4, 3};   // alteration -2..3
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE("key " + std::to_string(k));
        const KeyInfo& info = KeyTable(unsigned(k));
        for (int l = 0; l < 7; ++l)
            EXPECT_EQ(info.alteration[l], rows[k].alteration[l]) << "letter " << l;
        EXPECT_EQ(info.accidentals, rows[k].count);
        EXPECT_EQ(info.tonic, rows[k].tonic);
        for (int pc = 0; pc < 12; ++pc) {
            EXPECT_EQ(info.spelling[pc].step, rows[k].letters[pc]) << "pitch class " << pc;
            EXPECT_EQ(info.spelling[pc].shown, rows[k].codes[pc]) << "pitch class " << pc;
            // The lowest, a middle and the highest octave, as the code must not depend on the
            // octave. Octave 10 starts at 120, so only pitch classes 0 to 7 stay within 127.
            for (int octave : {0, 5, 10})
                if (pc + 12 * octave <= 127)
                    EXPECT_EQ(KeyAccidentalCode(unsigned(k), pc + 12 * octave), kCodeOf[rows[k].codes[pc] + 2])
                        << "pitch " << pc + 12 * octave;
        }
    }
    // Pitch 61 is C sharp in key 0 and D flat in key 2, and needs no sign in key 9, where C is
    // already sharp; there the plain C, 60, needs the natural. Key 99 is beyond the 15 rows and
    // must answer as key 0 does.
    struct Case {
        unsigned key;
        int pitch;
        uint8_t code;
    } cases[] = {
        {0, 61, kAccSharp}, {2, 61, kAccFlat}, {9, 61, kAccNone}, {9, 60, kAccNatural}, {99, 61, kAccSharp},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyAccidentalCode(c.key, c.pitch), c.code) << "key " << c.key << " pitch " << c.pitch;
}

} // namespace
