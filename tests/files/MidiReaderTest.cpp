// Standard MIDI File reading: the edge cases over files written by an independent writer
// (python3-mido), every fixture's notes against mido's own list, and hand-made bytes for what
// no writer produces: chunks of other ids, lengths that lie and data bytes out of range.
#include "MidiImportFixture.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <tuple>
#include <map>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"

namespace {

std::string Narrow(const std::wstring& text)
{
    // Keeps the low byte of each character, which is enough for the ASCII prompts compared here
    // and lets a failure print as plain text.
    return std::string(text.begin(), text.end());
}

// A measure that does not exist yields shared zeroed attributes, so a check on it fails with a
// readable difference instead of following a null pointer.
const MeasureAttributes& Measure(int index)
{
    static MeasureAttributes none{};
    const MeasureNode* node = DocumentMeasure(index);
    return node ? node->attr : none;
}

std::vector<ScoreNote> NotesOfStaff(int staff)
{
    std::vector<ScoreNote> found;
    for (const ScoreNote& n : ScoreRawNotes())
        if (n.staff == staff)
            found.push_back(n);
    return found;
}

// (measure, time) of each raw note of a staff that starts a note.
std::vector<std::pair<int, int>> NotePlaces(int staff)
{
    const std::vector<int64_t> starts = MeasureStarts();
    std::vector<std::pair<int, int>> places;
    for (const ScoreNote& n : NotesOfStaff(staff)) {
        // upper_bound finds the first measure that starts after the note, and the one before it
        // holds the note. With starts 0, 960 and 1920, a note at 960 gives index 2 - 1 = 1 and
        // time 0, not the end of measure 0.
        const int m = int(std::upper_bound(starts.begin(), starts.end(), n.start) - starts.begin()) - 1;
        places.emplace_back(m, int(n.start - starts[m]));
    }
    return places;
}

using Check = std::function<void()>;

struct FixtureCase {
    const char* file;
    int answer;             // the answer to a staff-count prompt
    uint16_t result;        // staves made
    uint16_t status;        // FileStatus after the read
    const wchar_t* prompt;  // the prompt's text, null when there is none
    // An ASSERT inside a check leaves only the check itself; the loop goes on and still closes the
    // document.
    Check check;
};

TEST_F(MidiImportTest, EdgeCasesOverFixtures)
{
    const FixtureCase cases[] = {
        {"tracks66.mid", IDOK, 64, 0, L"This file has 65 staves while only 64 are allowed; the file will be truncated.",
         [] {
             EXPECT_STREQ(CurrentStaves[0].name, L"Staff 1");
             EXPECT_STREQ(CurrentStaves[63].name, L"Staff 64");
             EXPECT_EQ(CurrentStaves[64].name[0], 0) << "the 65th staff is not read";
             EXPECT_EQ(NotesOfStaff(63).size(), 1u);
         }},
        {"tracks66.mid", IDCANCEL, 0, 0, L"This file has 65 staves while only 64 are allowed; the file will be truncated.",
         [] {
             EXPECT_EQ(CurrentDocument->header.measureCount, 0);
             EXPECT_TRUE(ScoreRawNotes().empty());
         }},
        {"tempi.mid", IDOK, 1, 0, nullptr,
         [] {
             EXPECT_EQ(Measure(0).tempo, 400) << "100000 us a quarter: 600, clamped";
             EXPECT_EQ(Measure(1).tempo, 60) << "1000000 us";
             EXPECT_EQ(Measure(2).tempo, 60) << "a tempo of 0 is ignored";
             EXPECT_EQ(Measure(3).tempo, 60);
             // A tempo change inside a measure leaves the measure's own tempo alone and is kept as
             // a record at its time, here tick 480 of measure 3.
             const auto changes = MeasureRecords(3, KindTempo);
             ASSERT_EQ(changes.size(), 1u);
             EXPECT_EQ(EventTime(changes[0]), 480);
             EXPECT_EQ(TempoChangeValue(changes[0]), 30);
         }},
        {"meters.mid", IDOK, 1, 0, nullptr,
         [] {
             // A measure lasts beats x 960 / unit ticks, so 6/8 is 720. MIDI counts 24 clocks a
             // quarter of 240 ticks: 24 clocks make a beat of 240 and 36 make 360. 48 clocks would
             // be 480, which does not go into 720, so 3/4 falls back to 720 / 3 = 240.
             struct { int beats, unit, length, beat; } expected[] = {
                 {6, 8, 720, 240},  // 6/8, 24 clocks a click
                 {6, 8, 720, 360},  // 36 clocks
                 {6, 8, 720, 360},  // copied
                 {6, 8, 720, 360},  // numerator 0: ignored
                 {6, 8, 720, 360},  // denominator 2^16: ignored
                 {3, 4, 720, 240},  // 48 clocks do not divide the measure: its length / 3
                 {3, 4, 720, 240},
             };
             for (int m = 0; m < 7; ++m) {
                 SCOPED_TRACE("measure " + std::to_string(m));
                 EXPECT_EQ(Measure(m).beats, expected[m].beats);
                 EXPECT_EQ(Measure(m).beatValue, expected[m].unit);
                 EXPECT_EQ(Measure(m).measureTicks, expected[m].length);
                 EXPECT_EQ(Measure(m).beatTicks, expected[m].beat);
             }
             // 0 thirty-second notes a quarter in measure 0 leaves the times as they are.
             std::vector<std::pair<int, int>> places;
             // Each of the seven measures has one note, at its start; a measure of the wrong
             // length would move the notes after it off time 0.
             for (int m = 0; m < 7; ++m)
                 places.emplace_back(m, 0);
             EXPECT_EQ(NotePlaces(0), places);
         }},
        {"multiplier-16.mid", IDOK, 1, 0, nullptr,
         [] {
             // 16 thirty-second notes a quarter does not move every event to the start.
             EXPECT_EQ(NotePlaces(0), (std::vector<std::pair<int, int>>{{0, 480}}));
         }},
        {"multiplier-4.mid", IDOK, 1, 0, nullptr,
         [] { EXPECT_EQ(NotePlaces(0), (std::vector<std::pair<int, int>>{{1, 0}})) << "times doubled"; }},
        {"channels.mid", IDOK, 2, 0, nullptr,
         [] {
             // The channels of a single track become staves in the order they first appear, so
             // channel 9 comes before channel 0.
             EXPECT_EQ(CurrentStaves[0].channel[0], 9);
             EXPECT_EQ(CurrentStaves[1].channel[0], 0);
             EXPECT_EQ(CurrentStaves[0].channel[7], 9) << "every voice takes the staff's channel";
             ASSERT_EQ(NotesOfStaff(0).size(), 2u);
             EXPECT_EQ(NotesOfStaff(0)[0].pitch, 36);
             EXPECT_EQ(NotesOfStaff(0)[1].pitch, 38);
             ASSERT_EQ(NotesOfStaff(1).size(), 1u);
             EXPECT_EQ(NotesOfStaff(1)[0].pitch, 64);
             EXPECT_EQ(CurrentStaves[0].name[0], 0) << "a name before the first channel message names no staff";
             EXPECT_EQ(CurrentStaves[1].name[0], 0);
             EXPECT_EQ(CurrentStaves[0].flags & 1, 1) << "the staff plays";
         }},
        {"foreign-chunks.mid", IDOK, 2, 0, nullptr,
         [] {
             ASSERT_EQ(NotesOfStaff(0).size(), 1u);
             EXPECT_EQ(NotesOfStaff(0)[0].pitch, 60);
             ASSERT_EQ(NotesOfStaff(1).size(), 1u);
             EXPECT_EQ(NotesOfStaff(1)[0].pitch, 64);
         }},
        {"performance.mid", IDOK, 3, 0, nullptr,
         [] {
             const StaffRecord& violin = CurrentStaves[0];
             EXPECT_STREQ(violin.name, L"Violin");
             EXPECT_EQ(violin.channel[0], 2);
             // The staff counts programs from 1, so the file's 40 is stored as 41 and 0 stays free
             // to mean no program.
             EXPECT_EQ(violin.program[0], 41) << "program 40 at the start";
             EXPECT_EQ(violin.gain[0], 101);
             EXPECT_EQ(violin.bankMsb[0], 4);
             EXPECT_EQ(violin.bankLsb[0], 6);
             EXPECT_EQ(violin.midiFlags & 0x80, 0) << "bank select LSB last";
             const std::vector<ScoreNote> notes = NotesOfStaff(0);
             ASSERT_EQ(notes.size(), 3u) << "the note-off without a note adds nothing";
             // The first note-off of pitch 60 ends the later note.
             EXPECT_EQ(notes[0].pitch, 60);
             // Two notes of pitch 60 overlap, starting at 0 and 60. The note-off at 120 closes the
             // one begun last, at 60, and the note-off at 240 is left for the first.
             EXPECT_EQ(notes[0].start, 0);
             EXPECT_EQ(notes[0].end, 240);
             EXPECT_EQ(notes[0].release, 64) << "release velocity 0 keeps 64";
             EXPECT_EQ(notes[1].pitch, 60);
             EXPECT_EQ(notes[1].start, 60);
             EXPECT_EQ(notes[1].end, 120);
             EXPECT_EQ(notes[1].velocity, 80);
             EXPECT_EQ(notes[1].release, 30);
             EXPECT_EQ(notes[2].pitch, 64);
             EXPECT_EQ(notes[2].end, 240) << "a note-on of velocity 0 ends the note";
             // The later program change, pitch bend and pressure are data events; All Notes Off and
             // polyphonic pressure are not.
             std::vector<int> statuses;
             for (const uint8_t* e : MeasureRecords(0, KindMidiData))
                 statuses.push_back(MidiDataStatus(e));
             // Sorted so that the check asks which events were kept and not in what order they
             // stand in the measure.
             std::sort(statuses.begin(), statuses.end());
             EXPECT_EQ(statuses, (std::vector<int>{0xC0, 0xD0, 0xE0}));
             EXPECT_EQ(CurrentStaves[1].name[0], 0) << "a name after the start names nothing";
             EXPECT_EQ(std::wstring(CurrentStaves[2].name), std::wstring(1023, L'x')) << "a text is cut at 1023";
         }},
        {"format2.mid", IDOK, 0, kFileInvalidData, nullptr, [] {}},
        {"timecode.mid", IDOK, 0, kFileInvalidData, nullptr, [] {}},
        {"conductor-only.mid", IDOK, 0, kFileInvalidData, nullptr, [] {}},
        {"far.mid", IDOK, 1, kFileInvalidData, nullptr,
         [] { EXPECT_LE(CurrentDocument->header.measureCount, 32767); }},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.answer == IDCANCEL ? " (Cancel)" : ""));
        // All cases share one SetUp, so the recorded boxes must be cleared here or the box of one
        // case would count for the next.
        BoxRecorder::texts.clear();
        BoxRecorder::answer = c.answer;
        EXPECT_EQ(ReadIntoNewScore(MidiFixturePath(c.file)), c.result);
        EXPECT_EQ(FileStatus, c.status);
        if (c.prompt) {
            ASSERT_EQ(BoxRecorder::texts.size(), 1u);
            EXPECT_EQ(Narrow(BoxRecorder::texts[0]), Narrow(c.prompt));
        } else {
            EXPECT_TRUE(BoxRecorder::texts.empty());
        }
        c.check();
        // Each read opened a new document; closing it keeps the cases from piling up open scores.
        CloseCurrentDocument();
    }
}

// Every fixture's notes as the program reads them against the notes mido lists: start and end
// by the score-time rule (file ticks x 240 / division), velocities, and the recorded flag that
// raw notes and data events carry out of the reader.
TEST_F(MidiImportTest, RawNotesMatchMidosList)
{
    struct Listed {
        const char* file;
        bool format0;
        size_t atLeast;
    } files[] = {
        {"song.mid", false, 100}, {"performance.mid", false, 5}, {"tempi.mid", false, 4},
        {"meters.mid", false, 7}, {"channels.mid", true, 3},      {"foreign-chunks.mid", false, 2},
    };
    for (const Listed& f : files) {
        SCOPED_TRACE(f.file);
        int division = 0;
        const std::vector<ListedNote> listed = MidoNotes(f.file, &division);
        // Guards against a short or empty list, with which the comparison below could pass without
        // having proved much.
        ASSERT_GE(listed.size(), f.atLeast);
        ASSERT_GT(division, 0);

        // Format 0: the staves in the order the channels first appear.
        const uint16_t staves = ReadIntoNewScore(MidiFixturePath(f.file));
        ASSERT_GT(staves, 0);
        ASSERT_EQ(FileStatus, 0);
        std::map<int, int> channelStaff;
        // Only a format 0 file fills this map; the other files take the staff from the track, less
        // one for the conductor track.
        for (int s = 0; f.format0 && s < staves; ++s)
            channelStaff[CurrentStaves[s].channel[0]] = s;
        using Key = std::tuple<int, int, int64_t, int64_t, int, int>;
        std::vector<Key> expected, read;
        for (const ListedNote& n : listed) {
            const int staff = f.format0 ? channelStaff[n.channel] : n.track - 1;
            const int64_t start = n.start * 240 / division;
            // Division rounds down, so a short note can end on its own start: with division 480,
            // ticks 480 and 481 both give 240, and the end is raised to 241.
            const int64_t end = std::max(n.end * 240 / division, start + 1);
            // A release of 0 in the list stands for a note ended without one, which the reader
            // stores as 64.
            expected.emplace_back(staff, n.pitch, start, end, n.velocity, n.release ? n.release : 64);
        }
        for (const ScoreNote& n : ScoreRawNotes()) {
            read.emplace_back(n.staff, n.pitch, n.start, n.end, n.velocity, n.release);
            EXPECT_TRUE(n.recorded) << "pitch " << n.pitch << " at " << n.start;
        }
        // set_difference needs both lists sorted by the same order. It also counts repeats, so a
        // note read twice shows up as extra.
        std::sort(expected.begin(), expected.end());
        std::sort(read.begin(), read.end());
        std::vector<Key> missing, extra;
        std::set_difference(expected.begin(), expected.end(), read.begin(), read.end(), std::back_inserter(missing));
        std::set_difference(read.begin(), read.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty() && extra.empty())
            << missing.size() << " of mido's notes not read, " << extra.size() << " read that mido does not list"
            << " (staff, pitch, start, end, velocity, release): " << testing::PrintToString(missing) << " / "
            << testing::PrintToString(extra);
        for (int m = 0; m < CurrentDocument->header.measureCount; ++m)
            for (const uint8_t* e : MeasureRecords(m, KindMidiData))
                EXPECT_NE(EventFlags(e) & kEventRecorded, 0) << "measure " << m;
        CloseCurrentDocument();
    }
}

// Files no writer makes: each track is read within its chunk, the next from the declared end.
TEST_F(MidiImportTest, HandMadeBytesStayInsideTheirChunks)
{
    // Delta 0 and an End of Track event. As the first track it makes no staff, which is why a file
    // declaring two tracks gives a result of 1.
    const std::vector<uint8_t> conductor = MidiChunk("MTrk", {0x00, 0xFF, 0x2F, 0x00});
    // A note of 480 ticks (division 480) at the start, then End of Track.
    const auto noteTrack = [](uint8_t pitch, uint8_t velocity = 0x40) {
        // 0x83 0x60 is 3 x 128 + 96 = 480 file ticks, which at division 480 is one quarter, 240
        // ticks in the score.
        return MidiChunk("MTrk", {0x00, 0x90, pitch, velocity, 0x83, 0x60, 0x80, pitch, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    };
    // The text that claims 0x81 0x00 = 128 bytes has two left in its chunk, so the track ends with
    // note 60 still sounding and that note is not kept. In the row on high data bytes the times
    // 0x10 and 0x83 0x50 add up to 16 + 464 = 480. Where invalid data turns up inside a track, the
    // result still counts that track's staff.
    struct Bytes {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t result;
        uint16_t status;
        std::vector<int> pitches;   // of every raw note, staff by staff
    } cases[] = {
        {"a chunk of another id between the tracks",
         Concat({MidiHeader(1, 3, 480), conductor, MidiChunk("XYZW", {1, 2, 3}), noteTrack(60), noteTrack(62)}), 2, 0,
         {60, 62}},
        {"a text longer than its chunk ends the track there",
         Concat({MidiHeader(1, 3, 480), conductor,
                 MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x10, 0xFF, 0x01, 0x81, 0x00, 'a', 'b'}), noteTrack(64)}),
         2, 0, {64}},
        {"a track that ends before its chunk: the rest is not read as events",
         Concat({MidiHeader(1, 3, 480), conductor,
                 MidiChunk("MTrk", {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x30, 0x40, 0x10, 0x80, 0x30, 0x40}),
                 noteTrack(65)}),
         2, 0, {65}},
        {"a chunk longer than the file: the track ends with the file",
         Concat({MidiHeader(1, 2, 480), conductor,
                 MidiChunk("MTrk", {0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x80, 0x3C, 0x40}, 100000)}),
         1, 0, {60}},
        {"a fewer tracks than declared", Concat({MidiHeader(1, 9, 480), conductor, noteTrack(67)}), 1, 0, {67}},
        {"a delta time of five bytes",
         Concat({MidiHeader(1, 2, 480), conductor, MidiChunk("MTrk", {0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40})}),
         1, kFileInvalidData, {}},
        {"a data byte with no status before it",
         Concat({MidiHeader(1, 2, 480), conductor, MidiChunk("MTrk", {0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}), 1,
         kFileInvalidData, {}},
        {"pitch above 127 dropped, velocity 0xFF kept as 127, a controller value above 127 dropped",
         Concat({MidiHeader(1, 2, 480), conductor,
                 MidiChunk("MTrk", {0x00, 0x90, 0x85, 0x40, 0x00, 0x90, 0x3E, 0xFF, 0x10, 0xB0, 0x01, 0x90, 0x83,
                                    0x50, 0x80, 0x3E, 0x40, 0x00, 0x80, 0x85, 0x40, 0x00, 0xFF, 0x2F, 0x00})}),
         1, 0, {62}},
        {"a file that ends inside its header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, 0, kFileInvalidData, {}},
        {"no tracks at all", MidiHeader(0, 0, 480), 0, kFileInvalidData, {}},
    };
    for (Bytes& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases write over the same file name, one after the other, so only the bytes of the
        // current case are read.
        const std::wstring path = folder_.WriteFile(L"made.mid", c.bytes);
        EXPECT_EQ(ReadIntoNewScore(path), c.result);
        EXPECT_EQ(FileStatus, c.status);
        std::vector<int> pitches;
        for (const ScoreNote& n : ScoreRawNotes())
            pitches.push_back(n.pitch);
        std::sort(pitches.begin(), pitches.end());
        EXPECT_EQ(pitches, c.pitches);
        // The extra checks are chosen by the 0xFF in the case's name, so renaming that case would
        // silently drop them.
        if (std::string(c.name).find("0xFF") != std::string::npos) {
            ASSERT_EQ(ScoreRawNotes().size(), 1u);
            EXPECT_EQ(ScoreRawNotes()[0].velocity, 127);
            EXPECT_TRUE(MeasureRecords(0, KindMidiData).empty());
        }
        CloseCurrentDocument();
    }
}

TEST_F(MidiImportTest, VariableLengthNumbers)
{
    // Each byte gives seven bits and its high bit says that another follows: 0x81 0x00 is 1 x 128
    // + 0 = 0x80. Four bytes are the limit; a fifth leaves the value of the first four and reports
    // invalid data. When the file ends early, the bits read so far come back with an end-of-file
    // status.
    struct Number {
        std::vector<uint8_t> bytes;
        uint32_t value;
        uint16_t status;
    } cases[] = {
        {{0x00}, 0, 0},
        {{0x7F}, 0x7F, 0},
        {{0x81, 0x00}, 0x80, 0},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, kFileInvalidData},
        {{0x81}, 1, kFileEndOfFile},
    };
    for (const Number& c : cases) {
        SCOPED_TRACE(c.value);
        CWinFile* file = OpenWinFile(folder_.WriteFile(L"number.bin", c.bytes).c_str());
        // ReadVarLength reads from the current position of an open file, so the test opens the
        // file first and closes it afterwards.
        ASSERT_EQ(file->OpenExistingFile(0), 0);
        EXPECT_EQ(ReadVarLength(file), c.value);
        EXPECT_EQ(FileStatus, c.status);
        file->CloseWinFile();
        delete file;
    }
}

TEST_F(MidiImportTest, MeasureMeters)
{
    ASSERT_EQ(EnsureMeasure(1), 1);
    const int last = CurrentDocument->header.measureCount - 1;
    // The length is beats x 960 / unit, so 16/64 gives 240. The requested beat is kept if it goes
    // into the length, as 240 does in 720; 500 and 0 do not, so the beat becomes 720 / 6 = 120 and
    // 720 / 3 = 240.
    struct Meter {
        int beats, unit, beat, tempo;
        int length, beatTicks, storedTempo;
    } cases[] = {
        {6, 8, 240, 100, 720, 240, 100},
        {6, 8, 500, 100, 720, 120, 100},  // a beat that does not divide the measure: length / beats
        {3, 4, 0, 5, 720, 240, 10},       // tempo raised to 10
        {16, 64, 10, 120, 240, 10, 120},
    };
    for (const Meter& c : cases) {
        SetMeasureMeter(int16_t(c.beats), int16_t(c.unit), int16_t(last + 3), int16_t(c.beat), int16_t(c.tempo));
        // Past the end of the list: the last measure.
        EXPECT_EQ(Measure(last).beats, c.beats);
        EXPECT_EQ(Measure(last).beatValue, c.unit);
        EXPECT_EQ(Measure(last).measureTicks, c.length);
        EXPECT_EQ(Measure(last).beatTicks, c.beatTicks);
        EXPECT_EQ(Measure(last).tempo, c.storedTempo);
    }
    // The last row left the measure at 240 ticks, and a meter without beats would have a length of
    // 0, so the call must leave the measure alone.
    SetMeasureMeter(0, 4, int16_t(last), 240, 120);
    EXPECT_EQ(Measure(last).measureTicks, 240) << "no beats: nothing changes";
}

TEST_F(MidiImportTest, StaffCountPrompt)
{
    // 64 is the limit itself and passes without a box, as 0 does. Above it the answer decides: OK
    // gives 64, Cancel gives 0, and the import then makes no staves, as the Cancel case of
    // tracks66.mid shows.
    EXPECT_EQ(WarnTooManyStaves(64), 64);
    EXPECT_EQ(WarnTooManyStaves(0), 0);
    EXPECT_TRUE(BoxRecorder::texts.empty());
    BoxRecorder::answer = IDOK;
    EXPECT_EQ(WarnTooManyStaves(65), 64);
    BoxRecorder::answer = IDCANCEL;
    EXPECT_EQ(WarnTooManyStaves(200), 0);
    ASSERT_EQ(BoxRecorder::texts.size(), 2u);
    EXPECT_EQ(Narrow(BoxRecorder::texts[1]), "This file has 200 staves while only 64 are allowed; the file will be truncated.");
}

}  // namespace
