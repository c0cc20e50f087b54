// Standard MIDI Files through the import dispatcher, as File > Open meets them: the score that
// stands, the record filter's notes item forced on around the read, duration guessing only with
// Auto Guess/Beam, every failure shown with nothing left behind, a read-only file, and damaged
// files, Standard MIDI Files and sequencer files alike (bits flipped, cut short, pieces spliced
// in, length fields and header words rewritten), that import or fail cleanly. STV_MIDI_MUTATIONS and STV_MIDI_SEED run the damaged files longer
// (tools/fuzz-midi.sh).
#include "MidiImportFixture.h"
#include "SequencerFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"

namespace {

// The size test comes first because the subtraction would wrap for a text shorter than the ending.
// For a box of 60 characters and a reason of 25, the compare starts at character 35.
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each wide character is cut to one char, which is enough for the ASCII texts compared and printed
// here; other characters would come out garbled.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Ownership of the file object decides how a test ends. A standing import hands it to the new
// score, so the test must not delete it; after a failed or cancelled one the caller still holds it
// and has to delete it.
class MidiDispatch : public MidiImportTest {
protected:
    CWinFile* Open(const std::wstring& path)
    {
        CWinFile* file = OpenWinFile(path.c_str());
        EXPECT_NE(file, nullptr);
        ImportFile(file, 0);
        return file;
    }
    // The import stands: a new current score that owns the file, unmodified, every voice with
    // reverb 32, pan 64 and no bank select.
    void ExpectImported(CWinFile* file, int staves)
    {
        EXPECT_TRUE(BoxRecorder::texts.empty());
        EXPECT_EQ(FileStatus, 0);
        // A fatal check returns from this helper alone, so the calling test carries on after it.
        // It stands ahead of the reads of the current score because those mean something only once
        // a second document is open.
        ASSERT_EQ(OpenDocumentCount, 2);
        EXPECT_NE(CurrentDocumentIndex, before_);
        EXPECT_EQ(CurrentFile, file);
        EXPECT_EQ(CurrentDocument->header.staffCount, staves);
        EXPECT_EQ(CurrentDocument->header.modified, 0);
        // Pages exist only after a layout, so this shows that the import went on past reading the
        // notes.
        EXPECT_GT(CurrentDocument->header.pageCount, 0);
        for (int s = 0; s < staves; ++s) {
            // One row for each staff is also why the four staves of song.mid give a rowCount of 4.
            EXPECT_EQ(CurrentStaves[s].rows, 1) << "staff " << s;
            for (int v = 0; v < 8; ++v) {
                EXPECT_EQ(CurrentStaves[s].reverb[v], 32) << "staff " << s << " voice " << v;
                EXPECT_EQ(CurrentStaves[s].pan[v], 64) << "staff " << s << " voice " << v;
                EXPECT_EQ(CurrentStaves[s].bankMsb[v], 0) << "staff " << s << " voice " << v;
                EXPECT_EQ(CurrentStaves[s].bankLsb[v], 0) << "staff " << s << " voice " << v;
            }
        }
    }
    // A failed import: the box with the path and the reason, no new document, the score before
    // it current again.
    void ExpectRefused(CWinFile* file, const wchar_t* reason)
    {
        // Exactly one box is required before back() is called, since back() on an empty vector is
        // undefined.
        ASSERT_EQ(BoxRecorder::texts.size(), 1u);
        const std::wstring& box = BoxRecorder::texts.back();
        // Position 0 means that the text starts with the path. With the ending checked next, the
        // wording between path and reason stays free.
        EXPECT_EQ(box.find(file->GetFilePath()), 0u) << Narrow(box);
        EXPECT_TRUE(EndsWith(box, reason)) << Narrow(box);
        EXPECT_EQ(OpenDocumentCount, 1);
        EXPECT_EQ(CurrentDocumentIndex, before_);
        EXPECT_NE(FileStatus, 0);
        // The file object is gone after this call, so callers pass it in and do not touch it
        // again.
        delete file;
    }
    // A status of 0 counts every record of the kind. The status byte is then not looked at, which
    // lets the same helper count raw notes as well as MIDI data. Otherwise the byte must be equal
    // to the one given.
    int CountRecords(uint8_t kind, uint8_t status = 0)
    {
        int count = 0;
        for (int m = 0; m < CurrentDocument->header.measureCount; ++m)
            for (const uint8_t* e : MeasureRecords(m, kind))
                count += status == 0 || MidiDataStatus(e) == status;
        return count;
    }
};

TEST_F(MidiDispatch, AFileOpensAsANewScore)
{
    CWinFile* file = Open(MidiFixturePath("song.mid"));
    ExpectImported(file, 4);
    EXPECT_STREQ(CurrentStaves[0].name, L"Part 1");
    EXPECT_EQ(CurrentStaves[1].program[0], 9);
    EXPECT_GT(CountRecords(KindRawNote), 100) << "notes stay raw without Auto Guess/Beam";
    EXPECT_EQ(CurrentDocument->undo.holdsUndo, 0);
    // The template measure is the first measure; the first system holds the four rows.
    EXPECT_EQ(CurrentDocument->header.measureHead.node.attr.tempo, 100);
    EXPECT_EQ(CurrentDocument->header.rowCount, 4);
}

TEST_F(MidiDispatch, TheNotesItemIsOnForTheReadAndTheOtherItemsDecide)
{
    // Both items are switched off, but only pitch bend may go missing. The notes must arrive all
    // the same, and RecordNotes must read 0 again afterwards, which shows that the import changes
    // it just for the read.
    RecordSettings.RecordNotes = 0;
    RecordSettings.RecordPitchBend = 0;
    CWinFile* file = Open(MidiFixturePath("song.mid"));
    ExpectImported(file, 4);
    EXPECT_GT(CountRecords(KindRawNote), 100);
    EXPECT_EQ(CountRecords(KindMidiData, 0xE0), 0) << "pitch bend filtered out";
    EXPECT_GT(CountRecords(KindMidiData, 0xB0), 0) << "controllers kept";
    EXPECT_EQ(RecordSettings.RecordNotes, 0) << "the user's setting is back";
}

TEST_F(MidiDispatch, DurationsAreGuessedOnlyWithAutoGuessBeam)
{
    // The same file is imported twice, with the flag set and then clear, so that the undo state
    // can differ only through the preference.
    PreferenceFlags = 0x20;
    CWinFile* file = Open(MidiFixturePath("performance.mid"));
    ExpectImported(file, 3);
    EXPECT_EQ(CurrentDocument->undo.holdsUndo, 1) << "the guessing pass can be undone";
    EXPECT_EQ(CurrentDocument->undo.savedSelection.undoOperation, 20);
    EXPECT_EQ(CurrentSelection->rangeCount, 0) << "the selection is cleared afterwards";
    // The first score has to go before the second import: ExpectImported wants exactly two open
    // documents and a current one other than before_.
    CloseCurrentDocument();
    SelectDocument(before_);

    PreferenceFlags = 0;
    file = Open(MidiFixturePath("performance.mid"));
    ExpectImported(file, 3);
    EXPECT_EQ(CurrentDocument->undo.holdsUndo, 0);
}

TEST_F(MidiDispatch, FailuresAreShownAndLeaveNothing)
{
    // The files built in memory each lack one thing. cut.mid has a header that promises 6 bytes
    // and holds 1, silent.mid has a track with nothing but its end-of-track event, and song.qsq
    // stops after 10 bytes.
    struct Case {
        const char* name;
        std::wstring path;
        const wchar_t* reason;
    } cases[] = {
        {"format 2", MidiFixturePath("format2.mid"), L"the file data is invalid."},
        {"a time-code division", MidiFixturePath("timecode.mid"), L"the file data is invalid."},
        {"only a conductor track", MidiFixturePath("conductor-only.mid"), L"the file data is invalid."},
        {"an event past the last measure", MidiFixturePath("far.mid"), L"the file data is invalid."},
        {"cut inside the header", folder_.WriteFile(L"cut.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}),
         L"the file data is invalid."},
        {"format 0 without notes",
         folder_.WriteFile(L"silent.mid", Concat({MidiHeader(0, 1, 96), MidiChunk("MTrk", {0, 0xFF, 0x2F, 0})})),
         L"the file data is invalid."},
        {"a sequencer file cut inside its header", folder_.WriteFile(L"song.qsq", {'S', 'C', 'O', 'R', 64, 0, 0, 0, 0, 0}),
         L"the file data is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ExpectRefused wants a single box, so the one from the case before must be cleared.
        BoxRecorder::texts.clear();
        ExpectRefused(Open(c.path), c.reason);
    }
}

TEST_F(MidiDispatch, CancelOfTheStaffCountPromptIsSilent)
{
    // ExpectRefused does not fit here: the user has chosen to stop, so the prompt is the only box
    // and no reason follows it.
    BoxRecorder::answer = IDCANCEL;
    CWinFile* file = Open(MidiFixturePath("tracks66.mid"));
    ASSERT_EQ(BoxRecorder::texts.size(), 1u) << "only the prompt";
    EXPECT_EQ(Narrow(BoxRecorder::texts[0]),
              "This file has 65 staves while only 64 are allowed; the file will be truncated.");
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_EQ(CurrentDocumentIndex, before_);
    // The cancelled import left no score to own the file object.
    delete file;

    BoxRecorder::texts.clear();
    BoxRecorder::answer = IDOK;
    file = Open(MidiFixturePath("tracks66.mid"));
    ASSERT_EQ(BoxRecorder::texts.size(), 1u);
    // The prompt has been checked, and ExpectImported takes any box left in the record for a
    // failure.
    BoxRecorder::texts.clear();
    // Of the 65 staves announced, 64 remain after OK.
    ExpectImported(file, 64);
}

TEST_F(MidiDispatch, AReadOnlyFileImports)
{
    // The attribute is set on a copy in the temporary folder, so the shared fixture stays
    // writable.
    const std::wstring path = folder_.WriteFile(L"locked.mid", MidiFixtureBytes("channels.mid"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    CWinFile* file = Open(path);
    ExpectImported(file, 2);
    CloseCurrentDocument();
    // Windows does not delete a read-only file, so the attribute has to be lifted before the
    // folder can be removed.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Page nodes cannot be had: the reader finishes, the first layout does not.
void* NoPages(size_t size)
{
    // A page request is known by its size alone, so any other block of exactly that size would
    // fail too. Everything else gets zeroed memory from the process heap.
    return size == sizeof(PageNode) ? nullptr : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}
void GiveBack(void* block)
{
    // The heap must be the one that NoPages allocates from.
    HeapFree(GetProcessHeap(), 0, block);
}

TEST_F(MidiDispatch, AFailedFirstLayoutIsNoImport)
{
    // The failing allocator is in place for the import alone and is taken out before the checks,
    // so that a failed check cannot leave it installed for later tests.
    const HeapBlockProcs previous = SetHeapBlockProcs({NoPages, GiveBack});
    CWinFile* file = Open(MidiFixturePath("channels.mid"));
    SetHeapBlockProcs(previous);
    // ExpectRefused accepts any nonzero status, so the particular one is checked here.
    EXPECT_EQ(FileStatus, kFileOutOfMemory);
    EXPECT_EQ(LowMemoryFlag, 1);
    ExpectRefused(file, L"there is not enough memory.");
}

// ---------------------------------------------------------------------------
// Damaged files

unsigned long EnvironmentNumber(const char* name, unsigned long fallback)
{
    const char* value = std::getenv(name);
    // An unset or empty variable gives the fallback, while text that does not start with a number
    // reads as 0.
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

using Random = std::mt19937;

// Sequencer files for the damaged-file harness: tied notes, chords, messages, tempo changes, a
// second resolution, a staff of no channel.
std::vector<QsqBytes> SequencerOriginals()
{
    std::vector<QsqBytes> songs;
    std::vector<QsqBytes> melody, bass, drums;
    // Twelve measures for three staves. The values move with m so that measures differ: melody
    // pitches climb from 60 to 71 while the value sent with controller 7 falls from 100 to 89. The
    // drums strike two notes together at 480.
    for (int m = 0; m < 12; ++m) {
        melody.push_back(QsqRecord({QsqNote(0, 60 + m, 240), QsqNote(240, 64 + m, 240, 0, 0, 90),
                                    QsqNote(480, 67, 480, m % 3 == 0 ? 1 : 0), QsqMessage(120, 0xB0, 7, 100 - m)}));
        bass.push_back(QsqRecord({QsqNote(0, 36 + m % 5, 960, m % 2 ? 2 : 1, 1), QsqNote(0, 43, 30, 0, 1),
                                  QsqMessage(0, 0xE1, 0, 64)}));
        drums.push_back(QsqRecord({QsqNote(0, 36, 60, 0, 9), QsqNote(480, 38, 60, 0, 9), QsqNote(480, 42, 60, 0, 9)}));
    }
    songs.push_back(QsqSong(12, {melody, bass, drums}));
    QsqHeader r480;
    r480.resolution = 480;
    r480.tempoPercent = -20;
    std::vector<QsqMeasure> measures(6);
    // Only the third measure departs from the defaults. Its 1440 is 3 times the resolution of 480,
    // so the changes at 480 and 960 both fall inside it.
    measures[2] = {100, 480, 1440, 3, 4, {{480, 90}, {960, 80}}};
    QsqTrackHeader none;
    none.channel = 0;
    std::vector<QsqBytes> slow;
    for (int m = 0; m < 6; ++m)
        slow.push_back(QsqRecord({QsqNote(0, 50 + m, 1920, 1), QsqNote(0, 50 + m, 60, 2), QsqMessage(960, 0xC0, m, 0)}));
    songs.push_back(QsqConcat({QsqFileHeader(r480), QsqMasterTrack(measures), QsqStaffTrack("TK03", none, slow)}));
    return songs;
}

size_t Below(Random& random, size_t n)
{
    // The result lies between 0 and n - 1. An n of 0 is caught because n - 1 would wrap to the
    // largest size_t; the 0 returned then is no valid index, so callers that index must pass a
    // container that is not empty.
    return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0;
}

bool IsSequencerFile(const std::vector<uint8_t>& bytes)
{
    // The size is tested first so that a shorter file is not read past its end. Four bytes are
    // compared, without the literal's closing zero.
    return bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "SCOR");
}

// A length field of a file: where it stands and how wide it is.
struct LengthField {
    size_t at;
    int bytes;
};

// The length fields of a file: its chunks' lengths in a MIDI file; in a sequencer file the
// section sizes and the record count and length words of its tracks.
std::vector<LengthField> LengthFields(const std::vector<uint8_t>& bytes)
{
    std::vector<LengthField> fields;
    if (!IsSequencerFile(bytes)) {
        // The walk starts after the 14-byte header chunk, whose own length is therefore not
        // listed. A chunk at 14 with length 4 gives the field at 18 and the next chunk at 14 + 8 +
        // 4 = 26. A length that runs past the end stops the loop.
        for (size_t at = 14; at + 8 <= bytes.size();) {
            fields.push_back({at + 4, 4});
            const uint32_t length = uint32_t(bytes[at + 4]) << 24 | uint32_t(bytes[at + 5]) << 16 |
                                    uint32_t(bytes[at + 6]) << 8 | bytes[at + 7];
            at += 8 + size_t(length);
        }
        return fields;
    }
    // After the 64-byte file header, each section has a 64-byte header of its own, with its size
    // at offset 4 and its record count at offset 40. The records follow directly.
    for (size_t at = 64; at + 64 <= bytes.size();) {
        fields.push_back({at + 4, 4});
        fields.push_back({at + 8 + 32, 4});
        const uint32_t count = U32At(bytes, at + 8 + 32);
        at += 64;
        for (uint32_t i = 0; i < count && at + 2 <= bytes.size(); ++i) {
            fields.push_back({at, 2});
            // The length word does not count itself: a record of length 10 takes 12 bytes.
            at += 2 + U16At(bytes, at);
        }
    }
    return fields;
}

std::vector<uint8_t> Mutate(std::vector<uint8_t> bytes, const std::vector<std::vector<uint8_t>>& all, Random& random,
                            std::string& what)
{
    // The bytes are a copy, so the originals stay whole for later rounds. They must hold a
    // complete header, because the last kind of damage writes into it without a size check. A draw
    // of 4 leads there, and so does case 3 when it finds no length field.
    switch (Below(random, 5)) {
    case 0: {
        const size_t flips = 1 + Below(random, 8);
        // The same bit may be drawn twice and so be restored.
        for (size_t i = 0; i < flips; ++i)
            bytes[Below(random, bytes.size())] ^= static_cast<uint8_t>(1u << Below(random, 8));
        what = "flipped bits";
        return bytes;
    }
    case 1:
        // The new size runs from 0 to one less than the old, so the file may end up empty but
        // never stays whole.
        bytes.resize(Below(random, bytes.size()));
        what = "cut at " + std::to_string(bytes.size());
        return bytes;
    case 2: {
        // A piece of a file spliced in at a place of this one, replacing a piece or not.
        const std::vector<uint8_t>& donor = all[Below(random, all.size())];
        const size_t from = Below(random, donor.size());
        // The piece has at most 64 bytes and never runs past the donor's end: from 90 in a donor
        // of 100 bytes, it is 1 to 10 long.
        const size_t count = 1 + Below(random, std::min<size_t>(64, donor.size() - from));
        const size_t at = Below(random, bytes.size());
        // Half the time nothing is replaced and the file grows by the whole piece. Otherwise the
        // piece overwrites what is there: 10 bytes put at 95 of 100 replace 5, and the file
        // becomes 105 long.
        const size_t replaced = Below(random, 2) ? std::min(count, bytes.size() - at) : 0;
        bytes.erase(bytes.begin() + long(at), bytes.begin() + long(at + replaced));
        bytes.insert(bytes.begin() + long(at), donor.begin() + long(from), donor.begin() + long(from + count));
        what = "spliced " + std::to_string(count) + " bytes at " + std::to_string(at);
        return bytes;
    }
    case 3: {
        const std::vector<LengthField> fields = LengthFields(bytes);
        if (fields.empty())
            break;
        const LengthField field = fields[Below(random, fields.size())];
        const uint32_t values[] = {0, 1, 3, 7, 8, 0x7FFF, 0x7FFFFFFF, 0xFFFFFFFF, uint32_t(random())};
        const uint32_t value = values[Below(random, std::size(values))];
        // MIDI files are big-endian, sequencer files little-endian.
        const bool big = !IsSequencerFile(bytes);
        // A 2-byte field takes the low 16 bits of the value, so 0x7FFFFFFF is written as FF FF,
        // although the description below names the full number.
        for (int i = 0; i < field.bytes; ++i)
            bytes[field.at + size_t(i)] = uint8_t(value >> (big ? 8 * (field.bytes - 1 - i) : 8 * i));
        what = "length " + std::to_string(value) + " at " + std::to_string(field.at);
        return bytes;
    }
    default:
        break;
    }
    // Boundary values in the header's words: format, tracks, division of a MIDI file; version,
    // resolution, size and tempo percentage of a sequencer file.
    const bool sequencer = IsSequencerFile(bytes);
    // For a MIDI file the offsets are 8, 10 and 12, the three words that follow the header's tag
    // and length.
    const size_t field = sequencer ? std::vector<size_t>{40, 42, 44, 52}[Below(random, 4)] : 8 + 2 * Below(random, 3);
    // 64 and 65 lie on either side of the staff limit, and 0x8000 as a MIDI division has the top
    // bit that marks time code.
    const uint16_t values[] = {0, 1, 2, 64, 65, 0x7FFF, 0x8000, 0xFFFF};
    const uint16_t value = values[Below(random, std::size(values))];
    // 0x8000 becomes 80 00 in a MIDI file and 00 80 in a sequencer file.
    bytes[field] = uint8_t(sequencer ? value : value >> 8);
    bytes[field + 1] = uint8_t(sequencer ? value >> 8 : value);
    what = "header word " + std::to_string(value) + " at " + std::to_string(field);
    return bytes;
}

TEST_F(MidiDispatch, DamagedFilesImportOrFailCleanly)
{
    const unsigned long count = EnvironmentNumber("STV_MIDI_MUTATIONS", 150);
    const unsigned long seed = EnvironmentNumber("STV_MIDI_SEED", 20261217);
    // The seed fixes every choice, so a failing run can be repeated. The standard leaves the
    // distribution's algorithm open, so another standard library may make other files from the
    // same seed.
    Random random(seed);
    std::vector<std::vector<uint8_t>> originals;
    for (const char* name : {"song.mid", "performance.mid", "tempi.mid", "meters.mid", "channels.mid",
                             "foreign-chunks.mid", "multiplier-4.mid"}) {
        originals.push_back(MidiFixtureBytes(name));
        // More than 14 bytes means that the whole header is there, which Mutate needs for its
        // header words.
        ASSERT_GT(originals.back().size(), 14u) << name;
    }
    for (const QsqBytes& song : SequencerOriginals())
        originals.push_back(song);
    // The staff-count prompt is answered OK or Cancel in turn.
    unsigned long imported = 0, failed = 0, cancelled = 0;
    double slowest = 0;
    for (unsigned long i = 0; i < count; ++i) {
        std::string what;
        // The originals take turns. With 9 of them and 150 rounds, the first six are damaged 17
        // times and the others 16 times.
        const std::vector<uint8_t> bytes = Mutate(originals[i % originals.size()], originals, random, what);
        // The extension follows the undamaged original, since the damage may have hit the
        // signature. The same two names are written again and again, so each round must let go of
        // its file before the next.
        const std::wstring path = folder_.WriteFile(IsSequencerFile(originals[i % originals.size()]) ? L"mutated.qsq"
                                                                                                  : L"mutated.mid",
                                                    bytes);
        SCOPED_TRACE("mutation " + std::to_string(i) + " of file " + std::to_string(i % originals.size()) + ": " + what);
        BoxRecorder::texts.clear();
        // As the number of originals is odd, each one meets both answers in turn: file 0 gets
        // Cancel in round 0 and OK in round 9.
        BoxRecorder::answer = i % 2 ? IDOK : IDCANCEL;
        // This is printed before the import, so the last line still names the damaged file if the
        // program crashes, when the scoped trace would not be shown.
        if (std::getenv("STV_MIDI_TRACE"))
            std::fprintf(stderr, "mutation %lu of file %lu: %s\n", i, i % originals.size(), what.c_str());
        CWinFile* file = OpenWinFile(path.c_str());
        ASSERT_NE(file, nullptr);
        // The clock covers the import alone, not the damaging, writing or opening of the file.
        const auto start = std::chrono::steady_clock::now();
        ImportFile(file, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, seconds);
        ASSERT_LT(seconds, 20.0) << "an import that hangs";
        // The staff-count prompt, when it came, is the first box.
        size_t boxes = BoxRecorder::texts.size();
        const bool prompted = boxes > 0 && BoxRecorder::texts[0].find(L"This file has ") == 0;
        // From here on the count covers error boxes only.
        if (prompted)
            --boxes;
        if (FileStatus == kFileOk) {
            ++imported;
            ASSERT_EQ(OpenDocumentCount, 2);
            ASSERT_EQ(CurrentFile, file);
            ASSERT_EQ(boxes, 0u);
            ASSERT_GT(CurrentDocument->header.staffCount, 0);
            // Closing the score takes its file object with it, so this path skips the delete at
            // the loop's end. The earlier score is then selected again, as the next round compares
            // with it.
            CloseCurrentDocument();
            SelectDocument(before_);
            continue;
        }
        ASSERT_EQ(OpenDocumentCount, 1) << "nothing left half-loaded";
        ASSERT_EQ(CurrentDocumentIndex, before_);
        // A cancel counts as such only when the prompt was the sole box. An error box after the
        // prompt makes it a failure.
        if (prompted && boxes == 0 && BoxRecorder::answer == IDCANCEL) {
            ++cancelled;
        } else {
            ++failed;
            ASSERT_TRUE(FileStatus == kFileInvalidData || FileStatus == kFileOutOfMemory) << FileStatus;
            ASSERT_EQ(boxes, 1u) << "a failure is shown once";
        }
        delete file;
    }
    std::printf("%lu damaged files (seed %lu): %lu imported, %lu failed cleanly, %lu cancelled; slowest %.2f s\n",
                count, seed, imported, failed, cancelled, slowest);
    EXPECT_EQ(imported + failed + cancelled, count);
    // Both outcomes must occur; otherwise the damage would be too heavy or too light to test
    // anything.
    EXPECT_GT(imported, 0u);
    EXPECT_GT(failed, 0u);
}

}  // namespace
