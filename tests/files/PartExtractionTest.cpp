// Part extraction: scores built through the model, saved, and extracted into
// part files; the parts are followed through the document table and the files
// on disk, read back through the reader, and the open score is checked to be
// as it was.

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ReaderFixture.h"
#include "TempFolder.h"
#include "../model/RecordBuilder.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogSeam.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// The save dialog, answered by the test

enum class Answer { KeepName, Choose, Cancel, Fail };

// The script works both ways: a test sets answer and chosen before the extraction, and
// AnswerSaveDialog fills in the rest. The asked list grows with every dialog, while filter, title,
// extension and error describe the last dialog alone.
struct DialogScript {
    Answer answer = Answer::KeepName;
    std::wstring chosen;               // Choose: the name typed in
    std::vector<std::wstring> asked;   // the proposed name of every dialog shown
    std::wstring filter;               // the last dialog's filter list, NULs as '|'
    std::wstring title;
    std::wstring extension;
    DWORD error = 0;
};
// Global because the two dialog hooks are plain function pointers with no argument through which a
// test could hand them its script.
DialogScript g_dialog;

// Takes the place of GetSaveFileNameW while the fixture's hooks are set. It first records what the
// program passed in, then answers by the script, so that cancelled and failed dialogs are recorded
// too.
BOOL WINAPI AnswerSaveDialog(LPOPENFILENAMEW dialog)
{
    // lpstrFile is both input and output: the proposed name must be copied here, before the chosen
    // name is written over it at the end.
    std::wstring proposed = dialog->lpstrFile;
    // The initial directory is joined to the name so that tests can compare full paths, whichever
    // way the caller divides them between the two fields.
    if (dialog->lpstrInitialDir)
        proposed = std::wstring(dialog->lpstrInitialDir) + L"\\" + proposed;
    g_dialog.asked.push_back(proposed);
    g_dialog.filter.clear();
    // The filter is a run of NUL-terminated strings closed by an empty one, so each step passes
    // one string and its NUL. "Stavio Files (*.stv)" and "*.stv" are recorded as "Stavio Files
    // (*.stv)|*.stv|".
    for (const wchar_t* f = dialog->lpstrFilter; f && *f; f += wcslen(f) + 1)
        g_dialog.filter += std::wstring(f) + L"|";
    g_dialog.title = dialog->lpstrTitle ? dialog->lpstrTitle : L"";
    g_dialog.extension = dialog->lpstrDefExt ? dialog->lpstrDefExt : L"";
    // Cleared on each call, so that a cancelled dialog returns FALSE with error 0. That zero is
    // all that tells a cancel from a failure, which returns FALSE as well.
    g_dialog.error = 0;
    std::wstring name;
    switch (g_dialog.answer) {
    case Answer::KeepName:
        name = proposed;
        break;
    case Answer::Choose:
        name = g_dialog.chosen;
        break;
    case Answer::Cancel:
        return FALSE;
    case Answer::Fail:
        g_dialog.error = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    // nMaxFile counts the terminating NUL, hence the added 1: a name of 260 characters needs a
    // buffer of 261. A longer name is reported as the real dialog does it, with the buffer left as
    // it was.
    if (name.size() + 1 > dialog->nMaxFile) {
        g_dialog.error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    wcscpy(dialog->lpstrFile, name.c_str());
    return TRUE;
}

// Takes the place of CommDlgExtendedError and reports on the latest dialog only, since
// AnswerSaveDialog resets the code each time.
DWORD WINAPI AnswerDialogError()
{
    return g_dialog.error;
}

// ---------------------------------------------------------------------------
// Scores built through the model

struct StaffSpec {
    // Only the pointer is kept, so the string must live until BuildScore has copied it into the
    // staff table.
    const wchar_t* name;
    int rows = 1;
    // One byte for each row. BuildScore copies both bytes even for a staff of one row, where the
    // second stays 0 unless a test sets it.
    uint8_t grouping[2] = {0, 0};
};

// The kind argument carries two values: the upper five bits are the event kind and the lower three
// the voice, so KindLyric | 1 is a lyric in voice 1. A null result is reported as a failure but
// does not end the test, so callers check the pointer before they write to it.
uint8_t* Put(int measure, uint16_t time, uint8_t kind, uint8_t length, int staff, int row)
{
    uint8_t* r = RecordBuilder(static_cast<uint8_t>(kind & 0xF8))
                     .Length(length)
                     .Time(time)
                     .Voice(static_cast<uint8_t>(kind & 7))
                     .Staff(staff, row)
                     .X(static_cast<int16_t>(10 + time / 8))
                     .AddTo(static_cast<int16_t>(measure));
    EXPECT_NE(r, nullptr);
    return r;
}

void PutNote(int measure, int staff, int row, uint16_t time)
{
    if (uint8_t* r = Put(measure, time, KindNote, kNoteLength, staff, row)) {
        // ExpectedNotes lists every note with this same 2 as its code, so the two places must
        // change together.
        r[5] = 2;
        r[12] = 6;
        r[15] = static_cast<uint8_t>(row ? 48 : 67);
        SetEvU16(r, 16, 480);
        r[18] = 80;
        r[19] = 64;
    }
}

void PutLyric(int measure, int staff, int row, uint16_t time)
{
    if (uint8_t* r = Put(measure, time, static_cast<uint8_t>(KindLyric | 1), kLyricLength + 8, staff, row)) {
        // The code byte r[5] is not set here; the lyric records that the tests expect have code 0
        // to match.
        SetEvU16(r, kLyricStyle, 1);
        SetEvU16(r, kLyricStyle + 2, 11);
        SetEvU16(r, kLyricText, 'l');
        SetEvU16(r, kLyricText + 2, 'a');
    }
}

// A text block placed above its row, measured when the score is laid out.
void PutTextBlock(int measure, int staff, int row, uint16_t time, int16_t vertical)
{
    if (uint8_t* r = Put(measure, time, KindMark, kTextBlockLength, staff, row)) {
        r[5] = kMarkTextBlock;
        r[7] = kEventTransient;
        // This offset is what tells the tests' text blocks apart: with 4 the block counts as
        // raised above its row, with 0 it does not, and the option for staff 1's text takes only
        // the raised one.
        SetEvI16(r, kMarkVertical, vertical);
        SetEvI16(r, 14, 4);
        SetEvI16(r, 16, -40);
        SetEvI16(r, 20, 200);
        SetEvI16(r, 22, -20);
        SetEvU16(r, kTextBlockStyle, 1);
        SetEvU16(r, kTextBlockStyle + 2, 12);
        SetEvU16(r, kTextBlockStyle + 4, 1);
        SetEvU16(r, kTextBlockJustification, 1);
        // The text itself goes into the text pool, and the record holds only the index that
        // TextPoolAdd returns.
        const auto styled = StyledTextRecord({1}, L"dolce");
        SetTextBlockPoolIndex(r, TextPoolAdd(styled.data(), styled.size()));
    }
}

void PutMark(int measure, int staff, int row, uint16_t time, uint8_t code)
{
    // The record's length must be settled before it is added. A metronome mark has a length of its
    // own, and only such a mark gets the fields at offsets 28 to 35 below.
    const uint8_t length = code == kMarkMetronome ? kMetronomeMarkLength : kMarkLength;
    if (uint8_t* r = Put(measure, time, KindMark, length, staff, row)) {
        r[5] = code;
        if (code == kMarkMetronome) {
            r[28] = 2;
            SetEvU16(r, 30, 96);
            SetEvU16(r, 32, 1);
            SetEvU16(r, 34, 12);
        }
    }
}

// ExpectedNotes counts on this number as well, so it fits only scores built with the default
// length.
constexpr int kMeasures = 4;   // two measures to a system, two systems to a page

// Opens a new score of these staves, each row with two notes in each of its
// measures, laid out as an edit leaves it; it stays current.
void BuildScore(const std::vector<StaffSpec>& staves, int measures = kMeasures)
{
    // A failed ASSERT returns from this helper, not from the test that called it, and needs the
    // helper to return void.
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ComputePageMetrics();
    ASSERT_EQ(CreateInitialLayout(static_cast<uint16_t>(staves.size()), 2, 2, 0), 1);
    // The initial layout makes one page, 2 x 2 = 4 measures. For more, EnsureMeasure is given the
    // zero-based index of the last one, 47 for 48 measures, and the systems are then reflowed to
    // take in the new measures.
    if (measures > kMeasures) {
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(measures - 1)), 1);
        ReflowSystems();
    }
    // A new staff has one row, so the inner loop starts at 1 and adds only the further ones, each
    // with the size of the staff's first row.
    for (size_t s = 0; s < staves.size(); ++s) {
        for (int r = 1; r < staves[s].rows; ++r)
            ASSERT_EQ(InsertStaffRow(static_cast<uint16_t>(s), static_cast<uint16_t>(r), CurrentStaves[s].size[0]), 1);
        wcscpy(CurrentStaves[s].name, staves[s].name);
        for (int r = 0; r < 2; ++r)
            CurrentStaves[s].grouping[r] = staves[s].grouping[r];
    }
    // Checked before any note is added, because the loop below addresses measures by index up to
    // this count.
    ASSERT_EQ(CurrentDocument->header.measureCount, measures);
    // Times 0 and 480 divide a measure of 960 ticks in two, so each row gets two notes in every
    // measure and no measure is empty until a test empties it.
    for (int m = 0; m < measures; ++m)
        for (size_t s = 0; s < staves.size(); ++s)
            for (int r = 0; r < staves[s].rows; ++r)
                for (uint16_t time : {0, 480})
                    PutNote(m, static_cast<int>(s), r, time);
    // Laid out last, once all notes are in, so that the positions and widths a test records before
    // extracting are settled ones.
    LayOutPageSystems(0);
}

// Saves the current score under a name of the folder; it takes that file.
std::wstring SaveAs(const TempFolder& folder, const wchar_t* name)
{
    const std::wstring path = folder.Path(name);
    // The slot owns the file object, so the old one is deleted before it is replaced; deleting
    // null is harmless for a score that has no file yet. CurrentFile is a second pointer to the
    // same object and has to be set along with the slot.
    delete *CurrentFileSlot;
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    EXPECT_EQ(WriteScoreFile(1), 1) << FileStatus;
    return path;
}

// Staves count from 0. A last staff of -1 makes one part of each staff from the first on; any
// other value joins the range into a single part, so (1, 2) gives one part of the second and third
// staves. Lyrics and rest compression start switched off, being zeroed.
ExtractPartsSettings Settings(int16_t first, int16_t last)
{
    ExtractPartsSettings settings = {};
    settings.firstStaff = first;
    settings.lastStaff = last;
    settings.toTopStaff = 1;
    settings.automaticNames = 1;
    return settings;
}

// Returned as a set, since the order in which the search finds files has no meaning for the
// comparison.
std::set<std::wstring> ScoreFilesIn(const TempFolder& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folder.Path(L"*.stv").c_str(), &found);
    // The search also fails when no file matches, so the empty set is the right answer here.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Paths of the open documents but the one in `except`.
std::set<std::wstring> OpenPaths(uint16_t except)
{
    std::set<std::wstring> paths;
    // A document's path can be read only while it is current, so the loop selects each one in turn
    // and the caller's document is selected again at the end.
    const uint16_t current = CurrentDocumentIndex;
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (!DocumentSlots[slot] || slot == except)
            continue;
        SelectDocument(slot);
        // A document without a file gets a marker in place of a path, so that it shows up in the
        // comparison instead of being passed over.
        paths.insert(CurrentFile ? CurrentFile->GetFilePath() : L"(no file)");
    }
    SelectDocument(current);
    return paths;
}

// Closes every document but the one in `keep`, which is current afterwards.
void CloseAllBut(uint16_t keep)
{
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot)
        if (slot != keep && DocumentSlots[slot]) {
            // CloseCurrentDocument works on the current document, so each one is selected before
            // it is closed.
            SelectDocument(slot);
            CloseCurrentDocument();
        }
    SelectDocument(keep);
}

// ---------------------------------------------------------------------------
// What a score holds

// The open score as the extraction must leave it.
struct ScoreState {
    // Everything but the file pointer is held by value, so a change the extraction makes to the
    // score cannot reach this copy.
    std::vector<uint8_t> staves;
    std::vector<std::vector<uint8_t>> measures;
    uint16_t systems = 0, pages = 0;
    // Kept for its identity alone and not owned: an equal path in a new file object would still
    // show as a difference.
    CWinFile* file = nullptr;
    std::wstring path;
    uint8_t modified = 0;
    ScoreSettings settings;
};

ScoreState TakeState()
{
    ScoreState state;
    const ScoreHeader& h = CurrentDocument->header;
    const auto* staves = reinterpret_cast<const uint8_t*>(CurrentStaves);
    // Only the first staffCount records are taken, the ones in use.
    state.staves.assign(staves, staves + h.staffCount * sizeof(StaffRecord));
    // The list starts with a head node whose attributes serve as a template, so the score's own
    // measures begin at its next pointer.
    for (MeasureNode* m = h.measureHead.node.next; m; m = m->next) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&m->attr);
        std::vector<uint8_t> image(bytes, bytes + sizeof(MeasureAttributes));
        // All attr.capacity bytes of the event storage are copied after the attributes, so one
        // vector comparison covers a measure's attributes, its records and the size of its
        // storage.
        image.insert(image.end(), MeasureEvents(m), MeasureEvents(m) + m->attr.capacity);
        state.measures.push_back(image);
    }
    state.systems = h.systemCount;
    state.pages = h.pageCount;
    state.file = CurrentFile;
    state.path = CurrentFile ? CurrentFile->GetFilePath() : L"";
    state.modified = h.modified;
    state.settings = *CurrentSettings;
    return state;
}

void ExpectScoreAsItWas(const ScoreState& before, uint16_t slot)
{
    // The given slot stays current afterwards, which callers rely on no more than to close
    // documents or go on with the same score.
    SelectDocument(slot);
    const ScoreState now = TakeState();
    EXPECT_EQ(now.staves, before.staves) << "staff table";
    EXPECT_EQ(now.measures, before.measures) << "measures";
    EXPECT_EQ(now.systems, before.systems);
    EXPECT_EQ(now.pages, before.pages);
    EXPECT_EQ(now.file, before.file) << "the score keeps its own file object";
    EXPECT_EQ(now.path, before.path);
    EXPECT_EQ(now.modified, before.modified) << "modified flag";
    EXPECT_EQ(memcmp(&now.settings, &before.settings, sizeof(ScoreSettings)), 0) << "title and texts";
}

// The few fields that identify a record in a part. Staff and row count within the part: a note of
// the score's third staff has staff 0 in a part made of that staff alone.
struct PartRecord {
    uint8_t kind;
    uint8_t code;
    uint16_t time;
    uint8_t staff;
    uint8_t row;
    // Gives std::sort an order over all five fields. Both sides of a comparison are sorted by it,
    // so the order of records within a measure does not matter.
    bool operator<(const PartRecord& o) const
    {
        return std::tie(kind, code, time, staff, row) < std::tie(o.kind, o.code, o.time, o.staff, o.row);
    }
    bool operator==(const PartRecord& o) const { return !(*this < o) && !(o < *this); }
};

// GoogleTest prints records with this when a comparison fails. The bytes are cast to int because a
// uint8_t would be printed as a character.
std::ostream& operator<<(std::ostream& out, const PartRecord& r)
{
    return out << "{kind " << int(r.kind) << " code " << int(r.code) << " time " << r.time << " staff "
               << int(r.staff) << " row " << int(r.row) << "}";
}

// Holds copies only, so it stays valid after ReadPart has closed the document. If the file could
// not be read, read stays false and the lists stay empty.
struct PartImage {
    bool read = false;
    std::vector<std::wstring> names;
    std::vector<int> rows;
    // One list for each staff with as many bytes as the staff has rows, so a one-row staff gives
    // {0} and not {0, 0}.
    std::vector<std::vector<uint8_t>> grouping;
    uint16_t measures = 0;
    std::vector<int> pageSystems;     // systems of each page
    // A value of 2 means that one measure stands for three.
    std::vector<int> extraMeasures;   // of each measure: the measures it stands for, less one
    // The measure number is not kept, so equal notes of different measures appear as duplicates: a
    // one-row part of four measures has eight entries, four for each time.
    std::vector<PartRecord> notes;    // notes, as (staff, row, time) of each measure
    std::vector<PartRecord> others;   // every other live record of measure 0
    MeasureAttributes firstMeasure = {};
    MeasureAttributes templateMeasure = {};
};

// Every shown row of every page lies inside the page's printable frame, the
// systems hold one entry per row of the staff table in its order, and laying
// the part out again moves no measure: the part was saved laid out.
void ExpectPartLayout()
{
    // Works on the current document and lays it out again, so whatever is to be compared with the
    // saved file must be taken from it beforehand.
    const ScoreHeader& h = CurrentDocument->header;
    int pageSystems = 0;
    for (const PageNode* p = h.pageHead.next; p; p = p->next)
        pageSystems += p->systemCount;
    EXPECT_EQ(pageSystems, h.systemCount);
    int measures = 0;
    for (SystemNode* s = h.systemHead.next; s; s = s->next) {
        measures += s->measureCount;
        // Must stop here on a mismatch, because the loops below index the entries by counting the
        // rows of the staff table.
        ASSERT_EQ(SystemEntryCount(s), h.rowCount);
        int e = 0;
        for (int staff = 0; staff < h.staffCount; ++staff)
            for (int row = 0; row < CurrentStaves[staff].rows; ++row, ++e) {
                // staffRow packs the staff into the low six bits and the row above them: staff 1,
                // row 1 is 1 | 64 = 65. The index e runs on across staves, so this checks the
                // order of the entries too.
                EXPECT_EQ(s->entries[e].staffRow, staff | (row << 6)) << "entry " << e;
                EXPECT_TRUE(s->entries[e].flags & 1) << "entry " << e << " shown";
            }
    }
    EXPECT_EQ(measures, h.measureCount);

    // Position and width of every measure as read from the file, to be compared with what a fresh
    // layout gives. A part saved before its layout was settled would differ here.
    std::vector<std::pair<int32_t, int16_t>> placed;
    for (MeasureNode* m = h.measureHead.node.next; m; m = m->next)
        placed.push_back({m->attr.position, m->attr.contentWidth});
    LayOutPageSystems(0);
    std::vector<std::pair<int32_t, int16_t>> again;
    for (MeasureNode* m = h.measureHead.node.next; m; m = m->next)
        again.push_back({m->attr.position, m->attr.contentWidth});
    EXPECT_EQ(again, placed) << "measure positions and widths as saved";

    for (uint16_t page = 0; page < h.pageCount; ++page) {
        // Fills PageStaffLineTable for this one page, so it has to run for each page before the
        // table is read.
        PositionPageStaves(page);
        RECT frame;
        GetPageFrameMetrics(page, &frame);
        for (const PageStaffLine& line : PageStaffLineTable) {
            // The first line without a system ends the used part of the table.
            if (!line.system)
                break;
            EXPECT_GE(line.entry->top, frame.top) << "page " << page;
            EXPECT_LE(line.entry->bottom, frame.bottom) << "page " << page;
        }
    }
}

// Reads a part file into a document of its own, takes what it holds and
// closes it again; the document current before is current again.
PartImage ReadPart(const std::wstring& path)
{
    PartImage part;
    // ReadScoreFile makes the document it reads the current one, so the caller's index is noted
    // first.
    const uint16_t before = CurrentDocumentIndex;
    CWinFile* file = OpenWinFile(path.c_str());
    if (!ReadScoreFile(file, 0, 0)) {
        // After a failed read the file object is still this function's to delete. After a
        // successful one it is left to the document, which is closed below.
        delete file;
        ADD_FAILURE() << "part file not read: status " << FileStatus;
        return part;
    }
    part.read = true;
    const ScoreHeader& h = CurrentDocument->header;
    for (int s = 0; s < h.staffCount; ++s) {
        part.names.push_back(CurrentStaves[s].name);
        part.rows.push_back(CurrentStaves[s].rows);
        part.grouping.push_back({CurrentStaves[s].grouping, CurrentStaves[s].grouping + CurrentStaves[s].rows});
    }
    part.measures = h.measureCount;
    for (const PageNode* p = h.pageHead.next; p; p = p->next)
        part.pageSystems.push_back(p->systemCount);
    // The attributes of the list's head node, as saved with the part, and not those of any
    // measure.
    part.templateMeasure = h.measureHead.node.attr;
    if (MeasureNode* first = h.measureHead.node.next)
        part.firstMeasure = first->attr;
    int index = 0;
    for (MeasureNode* m = h.measureHead.node.next; m; m = m->next, ++index) {
        part.extraMeasures.push_back(m->attr.extraMeasures);
        // Visits live records only, so records marked as deleted do not count as part content.
        ForEachLive(m, [&](uint8_t* r) {
            const PartRecord record = {EventKind(r), r[5], EventTime(r), EventStaff(r), EventRow(r)};
            // Notes are gathered from all measures, other records from the first alone, which is
            // where the tests put their lyrics, texts and marks.
            if (EventKind(r) == KindNote)
                part.notes.push_back(record);
            else if (index == 0)
                part.others.push_back(record);
        });
    }
    // Called after the values above are taken, because it lays the document out again, and before
    // the document is closed, because it reads the current one.
    ExpectPartLayout();
    CloseCurrentDocument();
    SelectDocument(before);
    return part;
}

// The notes a part of these staves (rows each) holds: two a measure and row.
std::vector<PartRecord> ExpectedNotes(const std::vector<int>& rows)
{
    // Staves are numbered from 0 in the part, whatever their place in the score. Rows of {1, 1}
    // give 4 measures x 2 staves x 2 times = 16 notes, sorted for comparison with a sorted list
    // from ReadPart.
    std::vector<PartRecord> notes;
    for (int m = 0; m < kMeasures; ++m)
        for (size_t s = 0; s < rows.size(); ++s)
            for (int r = 0; r < rows[s]; ++r)
                for (uint16_t time : {0, 480})
                    notes.push_back({KindNote, 2, time, static_cast<uint8_t>(s), static_cast<uint8_t>(r)});
    std::sort(notes.begin(), notes.end());
    return notes;
}

class PartExtractionTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        // The script is global and would otherwise carry the answer and the recorded names of one
        // test into the next.
        g_dialog = DialogScript();
        previousDialog = SetSaveFileNameProc(AnswerSaveDialog);
        previousError = SetDialogErrorProc(AnswerDialogError);
        LastDiskError.clear();
    }

    void TearDown() override
    {
        // Both hooks are put back before the base fixture is taken down, so that later tests do
        // not meet this file's dialog.
        SetSaveFileNameProc(previousDialog);
        SetDialogErrorProc(previousError);
        ReaderFixture::TearDown();
    }

    SaveFileNameProc previousDialog = nullptr;
    DialogErrorProc previousError = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(PartExtractionTest, EachPartIsSavedReadBackAndOpenedAgain)
{
    // What one part file must hold: its name on disk, and the names and row counts of its staves
    // in order.
    struct Part {
        const wchar_t* file;
        std::vector<std::wstring> names;
        std::vector<int> rows;
    };
    struct Case {
        const char* what;
        std::vector<StaffSpec> staves;
        int16_t first, last;
        std::vector<Part> parts;
    };
    // A part's file is named after the score's file and the first staff of the part. An unnamed
    // second staff becomes "Staff 2", counted from 1, and a slash turns into an underscore in the
    // file name only: the staff inside is still "Violin I/II". In the last case the range 1 to 7
    // ends at the third staff.
    const Case cases[] = {
        {"three named staves, all parts",
         {{L"Flute"}, {L"Oboe"}, {L"Cello"}},
         0, -1,
         {{L"Score - Flute.stv", {L"Flute"}, {1}},
          {L"Score - Oboe.stv", {L"Oboe"}, {1}},
          {L"Score - Cello.stv", {L"Cello"}, {1}}}},
        {"an unnamed second staff",
         {{L"Flute"}, {L""}, {L"Cello"}},
         0, -1,
         {{L"Score - Flute.stv", {L"Flute"}, {1}},
          {L"Score - Staff 2.stv", {L""}, {1}},
          {L"Score - Cello.stv", {L"Cello"}, {1}}}},
        {"a slash in a staff name",
         {{L"Violin I/II"}, {L"Viola"}},
         0, -1,
         {{L"Score - Violin I_II.stv", {L"Violin I/II"}, {1}}, {L"Score - Viola.stv", {L"Viola"}, {1}}}},
        {"one part from staves 2 to 3",
         {{L"Flute"}, {L"Oboe"}, {L"Cello"}},
         1, 2,
         {{L"Score - Oboe.stv", {L"Oboe", L"Cello"}, {1, 1}}}},
        {"every staff from the second on",
         {{L"Flute"}, {L"Piano", 2}, {L"Cello"}},
         1, -1,
         {{L"Score - Piano.stv", {L"Piano"}, {2}}, {L"Score - Cello.stv", {L"Cello"}, {1}}}},
        {"a range reaching past the last staff",
         {{L"Flute"}, {L"Oboe"}, {L"Cello"}},
         1, 7,
         {{L"Score - Oboe.stv", {L"Oboe", L"Cello"}, {1, 1}}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so that the listing below holds only this case's files and no
        // earlier part makes the program ask about a name.
        TempFolder here;
        BuildScore(c.staves);
        const std::wstring scorePath = SaveAs(here, L"Score.stv");
        // Set after the save, which makes the state to be kept one of unsaved changes; an
        // extraction that cleared the flag would be noticed.
        CurrentDocument->header.modified = 1;   // edited since
        const uint16_t scoreSlot = CurrentDocumentIndex;
        const ScoreState before = TakeState();

        SaveStaffAsScore(0, 0, Settings(c.first, c.last));

        std::set<std::wstring> expectedFiles = {L"Score.stv"};
        std::set<std::wstring> expectedOpen;
        for (const Part& p : c.parts) {
            expectedFiles.insert(p.file);
            expectedOpen.insert(here.Path(p.file));
        }
        EXPECT_EQ(ScoreFilesIn(here), expectedFiles);
        EXPECT_TRUE(g_dialog.asked.empty()) << "automatic names ask nothing";
        EXPECT_TRUE(LastDiskError.empty()) << std::string(LastDiskError.begin(), LastDiskError.end());
        EXPECT_EQ(OpenPaths(scoreSlot), expectedOpen) << "the parts are open again";
        ExpectScoreAsItWas(before, scoreSlot);
        // The reopened parts are closed first, so ReadPart takes what it reports from the files on
        // disk.
        CloseAllDocuments();

        for (const Part& p : c.parts) {
            SCOPED_TRACE(std::string(p.file, p.file + wcslen(p.file)));
            const PartImage part = ReadPart(here.Path(p.file));
            ASSERT_TRUE(part.read);
            EXPECT_EQ(part.names, p.names);
            EXPECT_EQ(part.rows, p.rows);
            EXPECT_EQ(part.measures, kMeasures);
            std::vector<PartRecord> notes = part.notes;
            std::sort(notes.begin(), notes.end());
            EXPECT_EQ(notes, ExpectedNotes(p.rows)) << "the part's own notes, on its own staves";
        }
        (void)scorePath;
    }
}

TEST_F(PartExtractionTest, ALongPartIsFittedOntoFewerPages)
{
    // Three staves on twelve pages of two systems; the part of one staff
    // gathers as many systems on a page as fit three quarters of it, and
    // every row of every page stays inside the page's frame (ReadPart).
    BuildScore({{L"Flute"}, {L"Oboe"}, {L"Cello"}}, 48);
    // 48 measures at two to a system make 24 systems, and two systems to a page make 12 pages.
    ASSERT_EQ(CurrentDocument->header.pageCount, 12);
    SaveAs(folder, L"Score.stv");
    SaveStaffAsScore(0, 0, Settings(1, 1));
    CloseAllDocuments();

    const PartImage part = ReadPart(folder.Path(L"Score - Oboe.stv"));
    ASSERT_GE(part.pageSystems.size(), 1u);
    EXPECT_LT(part.pageSystems.size(), 12u);
    EXPECT_GT(part.pageSystems[0], 3) << "a crowded first page, centred";
    int systems = 0;
    for (int n : part.pageSystems)
        systems += n;
    // Fitting moves systems between pages but leaves their number alone: 24 systems of two
    // measures, as in the score.
    EXPECT_EQ(systems, 24);
    EXPECT_EQ(part.measures, 48);
}

TEST_F(PartExtractionTest, AScoreWithoutAFileExtractsNothing)
{
    BuildScore({{L"Flute"}, {L"Oboe"}});
    SaveStaffAsScore(0, 0, Settings(0, -1));
    // The score was never saved, so there is no file to name the parts after. The extraction must
    // end quietly: no part document, no dialog and no error message.
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_TRUE(g_dialog.asked.empty());
    EXPECT_TRUE(LastDiskError.empty());
    EXPECT_EQ(CurrentFile, nullptr);
}

TEST_F(PartExtractionTest, AGrandStaffKeepsItsRowsAndAOneRowStaffLosesItsGroup)
{
    // A piano brace and a bracket over violin and viola.
    BuildScore({{L"Piano", 2, {10, 6}}, {L"Violin", 1, {9, 0}}, {L"Viola", 1, {5, 0}}});
    SaveAs(folder, L"Score.stv");
    const uint16_t scoreSlot = CurrentDocumentIndex;
    SaveStaffAsScore(0, 0, Settings(0, -1));
    // Closes the parts that the extraction opened again, so the second one starts with the score
    // alone and as the current document.
    CloseAllBut(scoreSlot);
    SaveStaffAsScore(0, 0, Settings(1, 2));   // the Violin file again, now of two staves
    CloseAllDocuments();

    // Viola on its own drops its bracket value to 0, while Violin and Viola together keep 9 and 5.
    // The piano has two rows of its own and keeps both bytes even as a single staff.
    struct Expected {
        const wchar_t* file;
        std::vector<int> rows;
        std::vector<std::vector<uint8_t>> grouping;
    };
    // The second extraction found "Score - Violin.stv" and asked; the dialog
    // kept the name and wrote over it.
    const Expected expected[] = {
        {L"Score - Piano.stv", {2}, {{10, 6}}},
        {L"Score - Viola.stv", {1}, {{0}}},
        {L"Score - Violin.stv", {1, 1}, {{9}, {5}}},
    };
    // Only one name was asked about in both runs: the first found no part files yet, and the
    // second writes just the Violin file.
    ASSERT_EQ(g_dialog.asked, std::vector<std::wstring>{folder.Path(L"Score - Violin.stv")});
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.file, e.file + wcslen(e.file)));
        const PartImage part = ReadPart(folder.Path(e.file));
        EXPECT_EQ(part.rows, e.rows);
        EXPECT_EQ(part.grouping, e.grouping);
    }
}

TEST_F(PartExtractionTest, LyricsAndTextsOfOtherStavesMoveOnlyWhenAskedFor)
{
    // Measure 0: lyrics on both rows of the grand staff, text blocks above
    // and on staff 1's first row and on the second staff, tempo marks on
    // both rows of staff 1, and a symbol that never moves. Each at its own time.
    BuildScore({{L"Piano", 2, {10, 6}}, {L"Violin"}, {L"Cello"}, {L"Organ", 2, {10, 6}}});
    // These times are how a record is recognised in the part, because its staff and row may change
    // on the way. None of them is 0 or 480, the times of the notes.
    enum : uint16_t { kLyricRow0 = 10, kLyricRow1 = 20, kTextAbove = 30, kTextZero = 40, kTextOther = 50,
                      kTempoRow0 = 60, kTempoRow1 = 70, kSymbol = 80, kLyricOther = 90 };
    PutLyric(0, 0, 0, kLyricRow0);
    PutLyric(0, 0, 1, kLyricRow1);
    PutLyric(0, 1, 0, kLyricOther);
    PutTextBlock(0, 0, 0, kTextAbove, 4);
    PutTextBlock(0, 0, 0, kTextZero, 0);
    PutTextBlock(0, 1, 0, kTextOther, 4);
    PutMark(0, 0, 0, kTempoRow0, kMarkMetronome);
    PutMark(0, 0, 1, kTempoRow1, kMarkMetronome);
    PutMark(0, 0, 0, kSymbol, 3);
    LayOutPageSystems(0);
    SaveAs(folder, L"Score.stv");
    const uint16_t scoreSlot = CurrentDocumentIndex;

    const PartRecord lyric0 = {KindLyric, 0, kLyricRow0, 0, 0};
    const PartRecord lyric1 = {KindLyric, 0, kLyricRow1, 0, 0};
    const PartRecord lyricOther = {KindLyric, 0, kLyricOther, 0, 0};
    const PartRecord textAbove = {KindMark, kMarkTextBlock, kTextAbove, 0, 0};
    const PartRecord textZero = {KindMark, kMarkTextBlock, kTextZero, 0, 0};
    const PartRecord textOther = {KindMark, kMarkTextBlock, kTextOther, 0, 0};
    const PartRecord tempo0 = {KindMark, kMarkMetronome, kTempoRow0, 0, 0};
    // Copies a record and gives it the staff and row it should have in the part, leaving kind,
    // code and time to identify it.
    auto at = [](PartRecord r, uint8_t staff, uint8_t row) {
        r.staff = staff;
        r.row = row;
        return r;
    };

    struct Case {
        const char* what;
        int16_t first, last;
        // textAll and textStaff1 are the first two arguments of SaveStaffAsScore; allLyrics and
        // toTop go into its settings.
        int allLyrics, textAll, textStaff1, toTop;
        const wchar_t* file;
        std::vector<PartRecord> moved;   // the records of measure 0 besides notes
    };
    // For staves 1 to 3 the part's staves are Violin 0, Cello 1 and Organ 2. With toTop 0 the
    // piano's lyrics go to staff 2, whose two rows let the second lyric stay on row 1, while the
    // violin's own lyric and text stay on staff 0. With toTop 1 and a one-row top staff, both
    // piano lyrics end up on row 0.
    const Case cases[] = {
        {"nothing asked for", 2, 2, 0, 0, 0, 1, L"Score - Cello.stv", {}},
        {"all lyrics onto a one-row staff: the second row's lyric sits on row 0",
         2, 2, 1, 0, 0, 1, L"Score - Cello.stv",
         {at(lyric0, 0, 0), at(lyric1, 0, 0), at(lyricOther, 0, 0)}},
        {"all lyrics onto a grand staff keep their rows", 3, 3, 1, 0, 0, 1, L"Score - Organ.stv",
         {at(lyric0, 0, 0), at(lyric1, 0, 1), at(lyricOther, 0, 0)}},
        {"all lyrics to the bottom staff of the part", 1, 3, 1, 0, 0, 0, L"Score - Violin.stv",
         {at(lyric0, 2, 0), at(lyric1, 2, 1), at(lyricOther, 0, 0), at(textOther, 0, 0)}},
        {"all lyrics to the top staff of the part", 2, 3, 1, 0, 0, 1, L"Score - Cello.stv",
         {at(lyric0, 0, 0), at(lyric1, 0, 0), at(lyricOther, 0, 0)}},
        {"text from all staves", 2, 2, 0, 1, 0, 1, L"Score - Cello.stv",
         {at(textAbove, 0, 0), at(textZero, 0, 0), at(textOther, 0, 0)}},
        {"text from staff 1: its first row's raised text blocks and tempo marks", 2, 2, 0, 0, 1, 1,
         L"Score - Cello.stv", {at(textAbove, 0, 0), at(tempo0, 0, 0)}},
        {"a part of staff 1 keeps its own items where they are", 0, 0, 1, 1, 1, 1, L"Score - Piano.stv",
         {at(lyric0, 0, 0), at(lyric1, 0, 1), at(lyricOther, 0, 0), at(textAbove, 0, 0), at(textZero, 0, 0),
          at(textOther, 0, 0),
          at(tempo0, 0, 0), {KindMark, kMarkMetronome, kTempoRow1, 0, 1}, {KindMark, 3, kSymbol, 0, 0}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases write the same file name. A file left by an earlier case would bring up
        // the dialog, and the check that nothing was asked would fail.
        DeleteFileW(folder.Path(c.file).c_str());
        ExtractPartsSettings settings = Settings(c.first, c.last);
        settings.allLyrics = static_cast<uint8_t>(c.allLyrics);
        settings.toTopStaff = static_cast<uint8_t>(c.toTop);
        SaveStaffAsScore(c.textAll, c.textStaff1, settings);
        EXPECT_TRUE(g_dialog.asked.empty());
        // Leaves the score as the current document, which the next case extracts from.
        CloseAllBut(scoreSlot);

        PartImage part = ReadPart(folder.Path(c.file));
        std::vector<PartRecord> moved;
        // Clefs, keys, tempo and beam group records are dropped, as the cases list only lyrics,
        // texts and marks.
        for (const PartRecord& r : part.others)
            if (r.kind != KindClef && r.kind != KindKey && r.kind != KindTempo && r.kind != KindBeamGroup)
                moved.push_back(r);
        std::vector<PartRecord> expected = c.moved;
        std::sort(moved.begin(), moved.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(moved, expected);
    }
}

TEST_F(PartExtractionTest, EmptyMeasuresOfAPartAreCompressedOnRequest)
{
    // The oboe plays in the first measure only: its part has a run of three
    // empty measures once the flute is gone.
    BuildScore({{L"Flute"}, {L"Oboe"}});
    // Starts at 1, so the oboe keeps its notes in the first measure.
    for (int m = 1; m < kMeasures; ++m) {
        ForEachLive(DocumentMeasure(m), [](uint8_t* r) {
            if (EventStaff(r) == 1)
                MarkEventDeleted(r);
        });
        // Records are only marked during the walk and removed afterwards, so the walk never steps
        // through storage that is being moved.
        CompactMeasure(static_cast<int16_t>(m));
    }
    LayOutPageSystems(0);
    SaveAs(folder, L"Score.stv");
    const uint16_t scoreSlot = CurrentDocumentIndex;

    struct Case {
        uint8_t compress;
        // Uncompressed, the part has four measures of 0. Compressed, it has the played measure and
        // one that stands for the other three, written as 3 - 1 = 2.
        std::vector<int> extraMeasures;
    } cases[] = {{0, {0, 0, 0, 0}}, {1, {0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compress);
        DeleteFileW(folder.Path(L"Score - Oboe.stv").c_str());
        ExtractPartsSettings settings = Settings(1, 1);
        settings.compressRests = c.compress;
        SaveStaffAsScore(0, 0, settings);
        CloseAllBut(scoreSlot);
        const PartImage part = ReadPart(folder.Path(L"Score - Oboe.stv"));
        EXPECT_EQ(part.extraMeasures, c.extraMeasures);
    }
}

TEST_F(PartExtractionTest, EndingsOfTheFirstMeasureStayOutOfThePartsTemplate)
{
    BuildScore({{L"Flute"}, {L"Oboe"}});
    MeasureAttributes& first = DocumentMeasure(0)->attr;
    // These fields get values other than 0, so the zeros expected in the template show that they
    // were cleared and not merely never set.
    first.flags = 0x80 | 0x40 | 0x04;
    first.endingPasses = 0x03;
    first.endingDisplay[0] = 1;
    first.endingDisplay[1] = 2;
    first.coda[0] = 3;
    first.coda[3] = 4;
    first.endingText[0] = 5;
    // A value that must come through to the template, proving that measure 0's attributes were
    // copied and only some of them cleared.
    first.tempo = 132;
    SaveAs(folder, L"Score.stv");
    SaveStaffAsScore(0, 0, Settings(1, 1));
    CloseAllDocuments();

    const PartImage part = ReadPart(folder.Path(L"Score - Oboe.stv"));
    const MeasureAttributes& t = part.templateMeasure;
    EXPECT_EQ(t.flags, 0);
    EXPECT_EQ(t.endingPasses, 0);
    // The values are joined by OR, which gives 0 only if every one of them is 0; 1 and 2 left in
    // place would give 3.
    EXPECT_EQ(t.endingDisplay[0] | t.endingDisplay[1], 0);
    EXPECT_EQ(t.coda[0] | t.coda[1] | t.coda[2] | t.coda[3], 0);
    EXPECT_EQ(t.extraMeasures, 0);
    EXPECT_EQ(t.endingText[0] | t.endingText[1] | t.endingText[2] | t.endingText[3], 0);
    EXPECT_EQ(t.tempo, 132) << "the rest of measure 0's attributes";
    EXPECT_EQ(t.measureTicks, 960);
    EXPECT_EQ(part.firstMeasure.flags, 0x80 | 0x40 | 0x04) << "measure 0 itself keeps its ending";
    EXPECT_EQ(part.firstMeasure.endingPasses, 0x03);
}

TEST_F(PartExtractionTest, AnExistingPartFileIsWrittenOnlyWhereTheDialogSays)
{
    // Bytes that are no score, so an untouched file can be told from any part written over it.
    const std::vector<uint8_t> existing = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    // What a file holds afterwards: the part of a staff, nothing, or the
    // bytes it had.
    const wchar_t* const absent = nullptr;
    // This and absent are recognised by their pointers, not by their text, so the cases must use
    // these very constants. Any other string is the name of the one staff that the file must hold.
    const wchar_t* const kept = L"(as it was)";
    struct Case {
        const char* what;
        bool automaticNames;
        bool fluteExists;
        Answer answer;
        const wchar_t* flute;   // "Score - Flute.stv"
        const wchar_t* oboe;    // "Score - Oboe.stv"
        const wchar_t* solo;    // "Flute solo.stv", the name typed in the dialog
        std::vector<const wchar_t*> asked;
        bool errorBox;
    };
    const wchar_t* const F = L"Score - Flute.stv";
    const wchar_t* const O = L"Score - Oboe.stv";
    // When both parts are saved elsewhere they go to the same chosen name, so "Flute solo.stv"
    // ends up with the part written last, the oboe. A cancel stops the oboe's part too, whereas a
    // failed dialog costs only the flute's part and shows an error.
    const Case cases[] = {
        {"the user keeps the name: the file is written over", true, true, Answer::KeepName, L"Flute", L"Oboe",
         absent, {F}, false},
        {"the user saves elsewhere", true, true, Answer::Choose, kept, L"Oboe", L"Flute", {F}, false},
        {"the user cancels: the extraction ends", true, true, Answer::Cancel, kept, absent, absent, {F}, false},
        {"the dialog fails: the next part follows", true, true, Answer::Fail, kept, L"Oboe", absent, {F}, true},
        {"without automatic names every part is asked for", false, false, Answer::KeepName, L"Flute", L"Oboe",
         absent, {F, O}, false},
        {"without automatic names, both saved elsewhere", false, false, Answer::Choose, absent, absent, L"Oboe",
         {F, O}, false},
        {"the score's own file chosen: it keeps the whole score", true, true, Answer::Choose, kept, L"Oboe",
         absent, {F}, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder here;
        BuildScore({{L"Flute"}, {L"Oboe"}});
        const std::wstring scorePath = SaveAs(here, L"Score.stv");
        const uint16_t scoreSlot = CurrentDocumentIndex;
        // The score's window, titled by the program.
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The window has to be entered in the table before SetScoreWindowTitle is called, as that
        // is how the program finds it.
        WindowTable[scoreSlot].window = window;
        SetScoreWindowTitle();
        const ScoreState before = TakeState();

        if (c.fluteExists)
            here.WriteFile(F, existing);
        // Each case needs an empty list of asked names, and SetUp resets the script only once for
        // the whole test.
        g_dialog = DialogScript();
        g_dialog.answer = c.answer;
        // A case that answers Choose but expects no solo file is the one that picks the score's
        // own path. That holds for the last case only; the others get "Flute solo.stv", which is
        // used only if the answer is Choose.
        g_dialog.chosen = c.solo == absent && c.answer == Answer::Choose ? scorePath : here.Path(L"Flute solo.stv");
        LastDiskError.clear();

        ExtractPartsSettings settings = Settings(0, -1);
        settings.automaticNames = c.automaticNames;
        SaveStaffAsScore(0, 0, settings);

        std::vector<std::wstring> asked;
        for (const wchar_t* name : c.asked)
            asked.push_back(here.Path(name));
        EXPECT_EQ(g_dialog.asked, asked) << "each part's own name is proposed";
        EXPECT_EQ(g_dialog.filter, L"Stavio Files (*.stv)|*.stv|");
        EXPECT_EQ(g_dialog.title, L"Save File");
        EXPECT_EQ(g_dialog.extension, L"stv");
        wchar_t title[MAX_PATH] = L"";
        GetWindowTextW(window, title, MAX_PATH);
        // Parts become documents of their own during the extraction, and none of them may put its
        // path into the score's window.
        EXPECT_EQ(std::wstring(title), scorePath) << "the score's window keeps its title";
        EXPECT_EQ(!LastDiskError.empty(), c.errorBox);
        if (c.errorBox) {
            // Position 0 means that the message begins with the score's path, not with the name of
            // the part that failed.
            EXPECT_EQ(LastDiskError.find(scorePath + L" could not be saved because "), 0u);
        }
        ExpectScoreAsItWas(before, scoreSlot);
        // The table entry is cleared before the window is destroyed, so closing the documents does
        // not meet a dead handle.
        WindowTable[scoreSlot].window = nullptr;
        DestroyWindow(window);
        CloseAllDocuments();

        // True for the last case alone. The file must still hold both staves, not the flute's part
        // that the dialog tried to put there.
        if (g_dialog.chosen == scorePath) {
            const std::vector<std::wstring> whole = {L"Flute", L"Oboe"};
            EXPECT_EQ(ReadPart(scorePath).names, whole);
        }
        const std::pair<const wchar_t*, const wchar_t*> files[] = {
            {F, c.flute}, {O, c.oboe}, {L"Flute solo.stv", c.solo}};
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.first, file.first + wcslen(file.first)));
            const std::wstring path = here.Path(file.first);
            // Pointer comparisons, tried before the string is taken as a staff name.
            if (file.second == absent)
                EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
            else if (file.second == kept)
                EXPECT_EQ(TempFolder::ReadAll(path), existing) << "the declined file is untouched";
            else
                EXPECT_EQ(ReadPart(path).names, std::vector<std::wstring>{file.second});
        }
    }
}

TEST_F(PartExtractionTest, SeventeenPartsAreWrittenAndTheFirstSixteenRememberedWhileSlotsLast)
{
    std::vector<StaffSpec> staves;
    std::vector<std::wstring> names;
    for (int s = 0; s < 17; ++s)
        names.push_back(L"Part " + std::to_wstring(s + 1));
    // The names are all in place before any pointer is taken. Adding to the vector could move its
    // strings and leave the earlier pointers invalid.
    for (const std::wstring& name : names)
        staves.push_back({name.c_str()});
    BuildScore(staves);
    SaveAs(folder, L"Score.stv");
    const uint16_t scoreSlot = CurrentDocumentIndex;

    SaveStaffAsScore(0, 0, Settings(0, -1));

    std::set<std::wstring> files = {L"Score.stv"};
    for (const std::wstring& name : names)
        files.insert(L"Score - " + name + L".stv");
    EXPECT_EQ(ScoreFilesIn(folder), files);
    // Opened from the last remembered (the sixteenth) down while fewer than
    // sixteen documents are open: the score and parts 16 to 2.
    std::set<std::wstring> open;
    // Indices 1 to 15 are parts 2 to 16. These 15 documents and the score fill all 16 slots, which
    // leaves none for part 1.
    for (int s = 1; s < 16; ++s)
        open.insert(folder.Path((L"Score - " + names[s] + L".stv").c_str()));
    EXPECT_EQ(OpenDocumentCount, kMaxDocuments);
    EXPECT_EQ(OpenPaths(scoreSlot), open);
    CloseAllDocuments();
    // Part 17 was not opened again, so reading it shows that its file was written in full all the
    // same.
    EXPECT_EQ(ReadPart(folder.Path(L"Score - Part 17.stv")).names, std::vector<std::wstring>{L"Part 17"});
}

} // namespace
