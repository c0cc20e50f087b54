// Reading native score files: written-then-read scores compare equal record
// by record; a file of the other byte order built here from the layout reads
// into the values the format's rules give; damaged files are refused with a
// clear status and leave nothing behind; Revert and templates.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OldVersionFixtures.h"
#include "ReaderFixture.h"
#include "ScoreGenerator.h"
#include "TempFolder.h"
#include "common/ByteStream.h"
#include "files/ScoreFiles.h"
#include "files/ScoreFormat.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// Record-by-record images of the current document

struct DocumentImage {
    // These byte images come from the writers used below and hold no pointers, so two documents
    // compare equal even though their nodes lie at different addresses.
    std::vector<uint8_t> header;
    std::vector<std::vector<uint8_t>> staves;
    // A plain copy of the struct, not an image in file layout. ExpectReadBackEqual compares it
    // with memcmp after ClearMeasuredFields has zeroed the fields that reading measures anew.
    ScoreSettings settings;
    std::vector<std::vector<uint8_t>> pages;
    std::vector<std::vector<uint8_t>> systems;
    // One vector for each measure: its attributes image, two bytes of capacity with the low byte
    // first, then the raw event area.
    std::vector<std::vector<uint8_t>> measures;
    // Stays empty when the document's pool has no items block; poolCount is taken in either case.
    std::vector<uint8_t> pool;
    uint16_t poolCount = 0;
    ColorSettings colors;
};

// Runs one writer on a fresh buffer and returns what it wrote. The callable takes a ByteWriter&
// and returns whether it succeeded. A failure is recorded with EXPECT, so the test goes on with
// whatever bytes were written up to then.
template <typename Write>
std::vector<uint8_t> Image(Write write)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    EXPECT_TRUE(write(out));
    return bytes;
}

// Every page positioned down the page, as drawing and reading do.
void PositionAllPages()
{
    // The metrics are computed before any page is positioned. The round-trip tests call this on
    // the written and on the read document, so position fields in the two images come from the
    // same layout pass and not from whichever page was positioned last.
    ComputePageMetrics();
    for (uint16_t p = 0; p < CurrentDocument->header.pageCount; ++p)
        PositionPageStaves(p);
}

// Reads the current document without changing it. Callers that want positions to compare equal run
// PositionAllPages first, and they take the image before CloseAllDocuments, since nothing of the
// document can be read afterwards.
DocumentImage TakeImage()
{
    DocumentImage image;
    const ScoreDocument* doc = CurrentDocument;
    const ScoreHeader& h = doc->header;
    image.header = Image([&](ByteWriter& out) { return WriteScoreHeaderImage(out, h); });
    for (int s = 0; s < h.staffCount; ++s)
        image.staves.push_back(Image([&](ByteWriter& out) { return WriteStaffRecordImage(out, doc->staves[s]); }));
    image.settings = doc->settings;
    // The heads are list anchors and give no image themselves. Pages, systems and measures are
    // walked by their links and not by the header's counts, so a chain that came back too short or
    // too long shows as a different number of images.
    for (const PageNode* p = h.pageHead.next; p; p = p->next)
        image.pages.push_back(Image([&](ByteWriter& out) { return WritePageNodeImage(out, *p); }));
    // The system writer needs the row count from the header, because a system has one entry per
    // staff row.
    for (const SystemNode* s = h.systemHead.next; s; s = s->next)
        image.systems.push_back(Image([&](ByteWriter& out) { return WriteSystemNodeImage(out, *s, h.rowCount); }));
    // The measure head carries attributes of its own besides the link, hence the extra node step;
    // its template tempo is looked at in the byte-order test.
    for (MeasureNode* m = h.measureHead.node.next; m; m = m->next) {
        std::vector<uint8_t> bytes = Image([&](ByteWriter& out) { return WriteMeasureAttributesImage(out, m->attr); });
        // The capacity goes in ahead of the events, low byte first: a capacity of 0x0120 gives
        // 0x20, 0x01. The event area is then copied for its whole capacity and not just up to the
        // last event, so any difference behind the events counts too.
        bytes.push_back(static_cast<uint8_t>(m->attr.capacity));
        bytes.push_back(static_cast<uint8_t>(m->attr.capacity >> 8));
        bytes.insert(bytes.end(), MeasureEvents(m), MeasureEvents(m) + m->attr.capacity);
        image.measures.push_back(bytes);
    }
    // An empty pool may have no block at all, and the null pointer must not be used as a range.
    const TextPool& pool = doc->textPool;
    if (pool.items)
        image.pool.assign(pool.items, pool.items + pool.total);
    image.poolCount = pool.count;
    image.colors = doc->colors;
    return image;
}

// What reading changes on purpose: the measured line heights and baselines of
// the texts (and the tab number ascent in the fifth word of its style).
void ClearMeasuredFields(ScoreSettings& s)
{
    // Applied to copies of both settings just before they are compared. It must cover exactly the
    // fields that reading measures: a field missing here makes equal scores differ, and one too
    // many hides a real loss.
    for (ScoreTextItem& item : s.items) {
        item.baseline = 0;
        item.lineHeight = 0;
    }
    // The list holds pointers, so the loop changes the records inside s and not copies of them.
    // chordStyle is left out on purpose: its fifth word is a spacing that reading keeps, so it
    // stays in the comparison.
    for (TextStyleRecord* style : {&s.lyricStyle, &s.staffNameStyle, &s.measureNumberStyle, &s.codaStyle,
                                   &s.endingStyle, &s.restNumberStyle, &s.tabNumberStyle})
        style->word5 = 0;
}

// ---------------------------------------------------------------------------
// Round trip

// Reads the file written from a score whose image is `written` and compares
// the document read, record by record, less what reading changes on purpose,
// which is checked as such.
void ExpectReadBackEqual(const DocumentImage& written, const std::wstring& path)
{
    // A fatal failure here leaves this helper but not the calling test, which then goes on to
    // close the documents. The read document is left open for the caller to close.
    ASSERT_EQ(ReaderFixture::ReadPath(path), 1) << FileStatus;
    EXPECT_EQ(FileStatus, kFileOk);
    // The caller positioned the pages before taking the image of the written score; the same has
    // to happen here before the two can be compared.
    PositionAllPages();
    const DocumentImage read = TakeImage();

    // The header, less what reading changes on purpose: an obsolete title is
    // cleared (the file is writable), which marks the score modified; without
    // one the score is read unmodified.
    std::vector<uint8_t> a = written.header, b = read.header;
    // The first title byte decides: zero means there was no title to clear. The loop below tests
    // this flag in its condition, so an untitled header is not touched and its title bytes take
    // part in the full comparison.
    const bool titled = a[kHeaderTitle] != 0;
    for (size_t i = kHeaderTitle; titled && i < kHeaderTitle + 32; ++i) {
        EXPECT_EQ(b[i], 0) << "title byte " << i;
        a[i] = b[i] = 0;
    }
    // In the image of a document in memory this byte shows the modified flag. A titled score must
    // come back with 1, because clearing the title changed it, and an untitled one with 0. It is
    // then zeroed on both sides, leaving the rest of the header to be compared in one go.
    EXPECT_EQ(b[kHeaderRevision], titled ? 1 : 0) << "the revision byte becomes the modified flag";
    a[kHeaderRevision] = b[kHeaderRevision] = 0;
    EXPECT_EQ(a, b);

    EXPECT_EQ(written.staves, read.staves);
    EXPECT_EQ(written.pages, read.pages);
    // The counts must match before the loops index both lists with the same number, hence the
    // fatal check.
    ASSERT_EQ(written.systems.size(), read.systems.size());
    for (size_t i = 0; i < written.systems.size(); ++i) {
        // Compared byte by byte so that a failure names the offset within the system image. The
        // inner b hides the header vector of the same name.
        for (size_t b = 0; b < written.systems[i].size(); ++b)
            EXPECT_EQ(written.systems[i][b], read.systems[i][b]) << "system " << i << " byte " << b;
    }
    ASSERT_EQ(written.measures.size(), read.measures.size());
    for (size_t m = 0; m < written.measures.size(); ++m) {
        EXPECT_EQ(written.measures[m], read.measures[m]) << "measure " << m;
    }
    EXPECT_EQ(written.poolCount, read.poolCount);
    EXPECT_EQ(written.pool, read.pool);
    EXPECT_EQ(memcmp(&written.colors, &read.colors, sizeof(ColorSettings)), 0);

    ScoreSettings ws = written.settings, rs = read.settings;
    // Texts are measured: an item with text gets a line height and a
    // baseline (the ascent of its font below the items before it in its
    // group), an empty item no baseline.
    for (int i = 0; i < kScoreTextItems; ++i) {
        // Whether an item has text is judged by its first character. For an empty item just the
        // baseline is checked, since its line height may be set or not.
        if (rs.items[i].text[0]) {
            EXPECT_GT(rs.items[i].baseline, 0) << "item " << i;
            EXPECT_GT(rs.items[i].lineHeight, 0) << "item " << i;
        } else {
            EXPECT_EQ(rs.items[i].baseline, 0) << "item " << i;
        }
    }
    EXPECT_GT(rs.lyricStyle.word5, 0) << "line height of the lyric style";
    // Checked by itself before the fields are cleared, so that a change here is reported by name
    // and not just as a difference somewhere in the settings.
    EXPECT_EQ(rs.chordStyle.word5, ws.chordStyle.word5) << "the chord symbol spacing is kept";
    ClearMeasuredFields(ws);
    ClearMeasuredFields(rs);
    // The last two bytes of the struct stay out of the comparison; everything before them must
    // match, including any bytes between the fields.
    EXPECT_EQ(memcmp(&ws, &rs, sizeof(ScoreSettings) - 2), 0) << "settings";
    EXPECT_EQ(CurrentFile != nullptr, true) << "an ordinary open keeps the file object";
}


// Saves each shape, takes an image of the document still in memory, closes it and reads the file
// back. Closing first makes sure that what is compared came from the file.
TEST_F(ReaderFixture, WrittenThenReadScoresCompareEqualRecordByRecord)
{
    struct Shape {
        const char* name;
        GeneratedScoreShape shape;
    };
    Shape shapes[3];
    // The default shape: 2 staves with 3 rows, and 6 measures at 3 to a system, which makes 2
    // systems on a single page.
    shapes[0].name = "every event kind";
    shapes[1].name = "one staff, one measure, no extras";
    shapes[1].shape.staves = 1;
    shapes[1].shape.measures = 1;
    shapes[1].shape.everyKind = false;
    shapes[2].name = "many staves and pages";
    // Nine staves have 10 rows, as the first has two. Forty measures at 4 to a system give 10
    // systems, and at 3 systems to a page these fill 4 pages, the last holding one system.
    shapes[2].shape.staves = 9;
    shapes[2].shape.measures = 40;
    shapes[2].shape.measuresPerSystem = 4;
    shapes[2].shape.systemsPerPage = 3;

    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::wstring path = SaveGenerated(s.shape, L"round.stv");
        // The file is already written at this point; positioning now affects the image alone.
        PositionAllPages();
        const DocumentImage written = TakeImage();
        CloseAllDocuments();

        ExpectReadBackEqual(written, path);
        CloseAllDocuments();
    }
}

// A score large enough to pass many blocks of the reader's read-ahead and of
// the writer's gathering, saved, read and saved again: the file comes back
// byte for byte but for what reading measures again; read and saved once
// more, it comes back whole.
TEST_F(ReaderFixture, ASavedScoreReadAndSavedAgainComesBackByteForByte)
{
    // The size comes from the notes above all: 12 staves with 4 notes in each of 300 measures are
    // 14400 note records, besides one record of every kind in each measure.
    GeneratedScoreShape shape;
    shape.staves = 12;
    shape.measures = 300;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 4;
    shape.notesPerStaff = 4;
    const std::vector<uint8_t> first = TempFolder::ReadAll(SaveGenerated(shape, L"first.stv"));
    CloseAllDocuments();
    // The limit is 524288 bytes. If the generator or the format shrinks below it, this test no
    // longer passes over several blocks and needs a larger shape.
    ASSERT_GT(first.size(), 2u * 256 * 1024) << "the file spans several blocks of reading and writing";

    ASSERT_EQ(ReadPath(folder.Path(L"first.stv")), 1) << FileStatus;
    const std::vector<uint8_t> second = TempFolder::ReadAll(SaveCurrentAs(L"second.stv"));
    CloseAllDocuments();
    // firstDifference indexes both files up to the length of the first, so unequal lengths have to
    // end the test here.
    ASSERT_EQ(second.size(), first.size());
    // Reading clears an obsolete title and measures the title texts and the
    // text blocks again: the header's title, the settings and the text pool
    // may change, everything else is what was read.
    const FileLayout layout = FindLayout(first);
    // The stretch from TITL up to FONT holds the settings and the text pool and is the larger of
    // the two parts left out below; the other is the 32 title bytes in the header.
    const size_t settings = layout.Section("TITL"), fonts = layout.Section("FONT");
    // Returns the offset of the first differing byte, or the end of the range when there is none.
    // Comparing the result with the end therefore passes on equal ranges and prints the exact file
    // offset otherwise.
    auto firstDifference = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (first[i] != second[i])
                return i;
        return to;
    };
    EXPECT_EQ(firstDifference(0, kHeaderTitle), size_t(kHeaderTitle)) << "the header before the title";
    EXPECT_EQ(firstDifference(kHeaderTitle + 32, settings), settings)
        << "the header after the title, the staves, pages, systems and measures";
    EXPECT_EQ(firstDifference(fonts, first.size()), first.size()) << "the fonts, colours, drum maps and window";
    // Sections found at the same offsets in both files show that the parts left out above kept
    // their lengths as well.
    EXPECT_EQ(FindLayout(second).sections, layout.sections) << "every section in its place";

    // The second file has no title left to clear and its texts carry the measurements of this
    // machine, so another read and save has nothing more to change and the whole file is compared.
    ASSERT_EQ(ReadPath(folder.Path(L"second.stv")), 1) << FileStatus;
    const std::vector<uint8_t> third = TempFolder::ReadAll(SaveCurrentAs(L"third.stv"));
    EXPECT_TRUE(third == second) << "a file read and saved again is saved as it was read";
}

// The file stores font numbers together with a list of face names, and the numbers mean something
// just with that list. The test saves under one font list and reads under another, so an index
// taken over unchanged would name the wrong face.
TEST_F(ReaderFixture, FontIndexesFollowTheFaceNamesToTheReadingMachinesList)
{
    GeneratedScoreShape shape;
    shape.measures = 1;
    const std::wstring path = SaveGeneratedWith(shape, L"fonts.stv", [] {
        // The callback changes the document before it is saved. Index 7 is used both for an item
        // and for a style, so both ways of storing a font are followed.
        CurrentSettings->items[kTitleItem].font = 7;
        wcscpy(CurrentSettings->items[kTitleItem].text, L"Sonata");
        CurrentSettings->lyricStyle.font = 7;
        CurrentSettings->items[kComposerItem].font = 3;
    });
    CloseAllDocuments();

    // The same faces in another order: index 7 ("Lucida Console") is 3 here,
    // 3 ("Tahoma") is 4, 4 ("Verdana") is 5, 5 ("Georgia") is 6, and
    // "Trebuchet MS" is missing.
    InstallFontList({L"Arial", L"Courier New", L"Times New Roman", L"Lucida Console", L"Tahoma", L"Verdana",
                     L"Georgia"});
    // The new list has to be in place before reading, since the names are looked up while the file
    // is read.
    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    EXPECT_EQ(CurrentSettings->items[kTitleItem].font, 3);
    EXPECT_EQ(CurrentSettings->lyricStyle.font, 3);
    EXPECT_EQ(CurrentSettings->items[kComposerItem].font, 4);
    EXPECT_GT(CurrentSettings->items[kTitleItem].baseline, 0);

    // The text block's own style is in font 5 ("Georgia"), which nothing else
    // uses; its runs are in 1 ("Courier New") and 4 ("Verdana"), each pool
    // style translated once.
    const uint8_t* block = nullptr;
    // Walks the event records of the first measure: EventRecordAt gives the length of the record
    // at the offset, and a length of 0 ends the walk. Byte 5 of a mark tells which mark it is.
    MeasureNode* m = GetChainMeasureNode(kDocumentList, 0);
    for (size_t at = 0; size_t len = EventRecordAt(MeasureEvents(m), m->attr.capacity, at); at += len) {
        const uint8_t* r = MeasureEvents(m) + at;
        if (EventKind(r) == KindMark && r[5] == kMarkTextBlock)
            block = r;
    }
    ASSERT_NE(block, nullptr);
    // Word 24 is the block's own font: 5 in the file, "Georgia", which is 6 in the new list.
    EXPECT_EQ(EvU16(block, 24), 6);
    const uint8_t* styled = TextPoolRecord(EvU16(block, 32));
    ASSERT_NE(styled, nullptr);
    // The record starts with 4 bytes, then 4 for each run, then 6 for each style. With two runs
    // the styles begin at 4 + 8 = 12 and 18. "Courier New" stays 1 and "Verdana" goes from 4 to 5.
    // A second translation would turn that 5, "Georgia" in the file's list, into 6, which is why
    // the value shows that it happened once.
    EXPECT_EQ(EvU16(styled, 4 + 8 + 0), 1);
    EXPECT_EQ(EvU16(styled, 4 + 8 + 6), 5);
}

// Replaces the font section of a saved file by a damaged name list and checks four kinds of index
// against it. Reading must still succeed: a font without a name is replaced and is no reason to
// refuse the score.
TEST_F(ReaderFixture, FontIndexesWithoutANameInTheFileTakeTheDefaultTextFont)
{
    GeneratedScoreShape shape;
    shape.measures = 1;
    shape.everyKind = false;
    const std::wstring path = SaveGeneratedWith(shape, L"fonts.stv", [] {
        CurrentSettings->items[kTitleItem].font = 7;
        CurrentSettings->items[kInstructionsItem].font = 1;
        CurrentSettings->items[kComposerItem].font = 0;
        CurrentSettings->lyricStyle.font = 1024 + 5;
    });
    CloseAllDocuments();

    // A list of two names whose second lacks its NUL: index 0 has a name,
    // index 1 has none, index 7 is past the list, 1029 past any list.
    std::vector<uint8_t> bytes = TempFolder::ReadAll(path);
    // A section is a 4-byte tag, a 4-byte length with the low byte first, and the data. The next
    // one therefore starts at font + 8 + length.
    const FileLayout layout = FindLayout(bytes);
    const size_t font = layout.Section("FONT");
    const size_t next = font + 8 + LittleU32(bytes, font + 4);
    std::vector<uint8_t> list;
    // Writes 5 characters, one NUL and 11 characters, 17 in all or 34 bytes. The terminator that
    // the string object keeps for itself is not part of the loop, which is what leaves the second
    // name open.
    for (const wchar_t c : std::wstring(L"Arial") + L'\0' + L"Courier New") {
        list.push_back(static_cast<uint8_t>(c));
        list.push_back(static_cast<uint8_t>(c >> 8));
    }
    // The file is rebuilt around the new list: everything up to and including the tag, the new
    // length low byte first (34, 0, 0, 0), the list, and then the old file from the section after
    // the fonts.
    std::vector<uint8_t> patched(bytes.begin(), bytes.begin() + font + 4);
    for (int i = 0; i < 4; ++i)
        patched.push_back(static_cast<uint8_t>(list.size() >> (8 * i)));
    patched.insert(patched.end(), list.begin(), list.end());
    patched.insert(patched.end(), bytes.begin() + next, bytes.end());
    ASSERT_EQ(ReadPath(folder.WriteFile(L"fonts.stv", patched)), 1) << FileStatus;

    const uint16_t times = 2;   // "Times New Roman" in the test font list
    // Composer index 0 has the name "Arial", which is also first in the reading list, so it stays
    // 0. Index 1 lacks a proper name and index 7 has none, so both become the default face.
    EXPECT_EQ(CurrentSettings->items[kComposerItem].font, 0);
    EXPECT_EQ(CurrentSettings->items[kInstructionsItem].font, times);
    EXPECT_EQ(CurrentSettings->items[kTitleItem].font, times);
    EXPECT_EQ(CurrentSettings->lyricStyle.font, 0) << "an index above 1024 counts as 0";
}

// ---------------------------------------------------------------------------
// The other byte order

TEST_F(ReaderFixture, AFileOfTheOtherByteOrderReadsIntoTheRulesValues)
{
    // Faces the other platform's font numbers name: 20 "Times", 21
    // "Helvetica", 22 "Courier".
    InstallFontList({L"Arial", L"Helvetica", L"Times", L"Courier", L"Times New Roman"});
    // The list holds both "Times" (2) and "Times New Roman" (4), so a result of 2 for font 20
    // shows that the face was found by its exact name and not replaced by the default.
    const std::wstring path = folder.WriteFile(L"mac.stv", BuildOtherOrderFile());
    ASSERT_EQ(ReadPath(path), 1) << FileStatus;

    const ScoreDocument* doc = CurrentDocument;
    MeasureNode* m = GetChainMeasureNode(kDocumentList, 0);
    ASSERT_NE(m, nullptr);
    const uint8_t* events = MeasureEvents(m);
    // The first measure holds a lyric of 32 bytes, a text block of 86 and then the note, at offset
    // 118. These offsets depend on BuildOtherOrderFile and must change along with it.
    const uint8_t* lyric = events;
    const uint8_t* block = events + 32;
    const uint8_t* note = events + 32 + 86;
    const SystemNode* system = GetSystemNode(0);
    const PageNode* page = GetPageNode(0);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(page, nullptr);
    const uint8_t* styled = TextPoolRecord(0);
    ASSERT_NE(styled, nullptr);

    struct Row {
        const char* field;
        long actual;
        long expected;
    };
    // The values are read while the table is built, so the checks for null above have to come
    // first. Characters take two bytes: offset 20 + 6 is the fourth of the lyric. The pool record
    // has one run, so its style is at 4 + 4 = 8 and its text at 8 + 6 = 14. RGB puts red in the
    // lowest byte, so the expected colour is 0x1080FF.
    const Row rows[] = {
        {"header version", doc->header.version, 0x420},
        {"header staves", doc->header.staffCount, 1},
        {"header measures", doc->header.measureCount, 1},
        {"header template tempo", doc->header.measureHead.node.attr.tempo, 132},
        {"staff name x (2144)", doc->staves[0].nameX, -20},
        {"staff name y (2146)", doc->staves[0].nameY, 5},
        {"staff strings (2148)", doc->staves[0].tablature.strings, 6},
        {"staff name, not swapped", doc->staves[0].name[0], L'F'},
        {"page system count", page->systemCount, 1},
        {"system left indent", system->leftIndent, 12},
        {"system measure count", system->measureCount, 1},
        {"measure tempo", m->attr.tempo, 120},
        // Laid out after reading: the measure starts its system.
        {"measure position", m->attr.position, CurrentView->pageFrame[0] + system->leftIndent + 2},
        {"lyric x", EvI16(lyric, 10), 20},
        {"lyric font 21: Helvetica", EvU16(lyric, 12), 1},
        {"lyric size", EvU16(lyric, 14), 12},
        {"lyric Mac 0x8E", EvU16(lyric, 20 + 6), 0xE9},
        {"lyric Mac 0xA5 bullet", EvU16(lyric, 20 + 8), 0xB7},
        {"text block font 20: Times", EvU16(block, 24), 2},
        {"text block style bits", EvU16(block, 28), 1},
        {"text block justification 1 -> 6", EvU16(block, 30), 6},
        {"text block pool index", EvU16(block, 32), 0},
        {"note time", EventTime(note), 480},
        {"note x", EvI16(note, 10), 40},
        {"note played length", EvU16(note, 16), 240},
        {"pool count", CurrentTextPool->count, 1},
        {"pool style font 22: Courier, length only swapped", EvU16(styled, 8), 3},
        {"pool Mac character", EvU16(styled, 14 + 2), 0xE9},
        {"title font 20: Times", doc->settings.items[kTitleItem].font, 2},
        {"title justification -1 -> 2", doc->settings.items[kTitleItem].justify, 2},
        {"header justification 0 -> 6 (kind 2)", doc->settings.items[kHeader1Item].justify, 6},
        {"title text Mac character", doc->settings.items[kTitleItem].text[1], 0xE9},
        {"title style 150: Times bold", doc->settings.items[kComposerItem].style, 1},
        {"lyric style font 22: Courier", doc->settings.lyricStyle.font, 3},
        {"colour 0 from 6-byte entries", static_cast<long>(doc->colors.custom[0]), static_cast<long>(RGB(0xFF, 0x80, 0x10))},
        {"colour choice", doc->colors.choice[6], 3},
        {"print settings not used: scale", doc->header.printScale, 100},
        {"caret measure 5 clamped", doc->view.caretMeasure, 0},
        {"voice", doc->view.currentVoice, 2},
        {"one-voice view", doc->view.singleVoiceMode, 7},
        {"zoom", doc->view.zoom, 150},
        {"window rectangle left", WindowTable[CurrentDocumentIndex].rect[0], 20},
        {"window rectangle top", WindowTable[CurrentDocumentIndex].rect[1], 10},
        {"window rectangle bottom", WindowTable[CurrentDocumentIndex].rect[3], 410},
    };
    // EXPECT lets all the rows be checked, so one run shows every field that went wrong.
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.field;
}

// ---------------------------------------------------------------------------
// Edge cases

TEST_F(ReaderFixture, EdgeCases)
{
    // The default shape has 2 staves and 3 rows. The rows below rely on that: a row count of 7
    // does not fit the staves, while the file is otherwise in order.
    const std::wstring valid = SaveGenerated(GeneratedScoreShape{}, L"valid.stv");
    CloseAllDocuments();
    const std::vector<uint8_t> bytes = TempFolder::ReadAll(valid);

    struct Row {
        const char* name;
        size_t offset;
        std::vector<uint8_t> patch;
        uint16_t status;
        const wchar_t* reason;
    };
    // Patches are written low byte first: {0x95, 0x02} is version 0x295, and {0x21, 0x04} is
    // 0x421, just above 0x420. The header counts and the row count of the first staff are each
    // made wrong alone, so that the status can come from that one field.
    const Row rows[] = {
        {"version 0x295", kHeaderVersion, {0x95, 0x02}, kFileUnsupported, L"the file version isn't supported."},
        {"version above the current", kHeaderVersion, {0x21, 0x04}, kFileUnsupported,
         L"the file version isn't supported."},
        {"signature SCO5 is read", 0, {'S', 'C', 'O', '5'}, kFileOk, nullptr},
        {"no systems", kHeaderSystemCount, {0, 0}, kFileInvalidData, L"the file data is invalid."},
        {"no measures", kHeaderMeasureCount, {0, 0}, kFileInvalidData, L"the file data is invalid."},
        {"no staves", kHeaderStaffCount, {0}, kFileInvalidData, L"the file data is invalid."},
        {"65 staves", kHeaderStaffCount, {65}, kFileInvalidData, L"the file data is invalid."},
        {"rows do not add up", kHeaderRowCount, {7}, kFileInvalidData, L"the file data is invalid."},
        {"a staff of five rows", kScoreHeaderFileSize + 2057, {5}, kFileInvalidData, L"the file data is invalid."},
        {"revision 5", kHeaderRevision, {5}, kFileUnsupported, L"the file version isn't supported."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row patches a fresh copy of the valid file, so faults do not add up from one row to
        // the next.
        std::vector<uint8_t> patched = bytes;
        std::copy(row.patch.begin(), row.patch.end(), patched.begin() + row.offset);
        const std::wstring path = folder.WriteFile(L"edge.stv", patched);
        // Cleared first, so that a message left by an earlier row cannot pass for this one's.
        LastDiskError.clear();
        const int result = ReadPath(path);
        EXPECT_EQ(FileStatus, row.status);
        EXPECT_EQ(result, row.status == kFileOk ? 1 : 0);
        if (row.reason) {
            // The message is compared in full, path included. Its wording is part of what is
            // tested and has to be changed here and in the program together.
            EXPECT_EQ(LastDiskError, path + L" could not be loaded in because " + row.reason);
            EXPECT_EQ(OpenDocumentCount, 0) << "nothing is left behind";
        }
        CloseAllDocuments();
    }

    // A seventeenth document.
    for (int i = 0; i < kMaxDocuments; ++i)
        ASSERT_EQ(OpenDocumentSlot(0), 1);
    // The document table is full now. The file is a valid one, so a refusal can come from nothing
    // but the missing slot, and the current document must stay the current one.
    const uint16_t current = CurrentDocumentIndex;
    EXPECT_EQ(ReadPath(valid), 0);
    EXPECT_EQ(FileStatus, kFileNoFreeDocument);
    EXPECT_EQ(LastDiskError, valid + L" could not be loaded in because there are too many open files.");
    EXPECT_EQ(OpenDocumentCount, kMaxDocuments);
    EXPECT_EQ(CurrentDocumentIndex, current);
    CloseAllDocuments();

    // Mac character 0x8E is e acute in code page 1252.
    EXPECT_EQ(TranslateMacCharacter(0x8E), 0xE9);
}

TEST_F(ReaderFixture, TranslatedCharactersFollowTheTable)
{
    struct Row {
        wchar_t mac;
        wchar_t expected;
    };
    // Besides accented letters the table covers characters that become a space (0xCA, 0xDB, 0xF0),
    // control codes that are kept (4, carriage return, line feed) or turned into a space (7), and
    // values above one byte, such as 0x263A, which pass through unchanged.
    const Row rows[] = {
        {0x8E, 0xE9}, {0x80, 0xC4}, {0xA5, 0xB7}, {0xD0, 0xAD}, {0xCA, L' '}, {0xDB, L' '},
        {0xE0, L' '}, {0xFC, L' '}, {0xC9, 0x2026}, {0xA0, 0x2020}, {0xAA, 0x2122}, {0xF0, L' '},
        {L'\r', L'\r'}, {L'\n', L'\n'}, {4, 4}, {7, L' '}, {L'A', L'A'}, {0x263A, 0x263A},
    };
    // The cast prints the code as a hexadecimal number; a wide character would not be readable in
    // the failure message.
    for (const Row& row : rows)
        EXPECT_EQ(TranslateMacCharacter(row.mac), row.expected) << std::hex << int(row.mac);
}

// Faults the reader checks beyond the format's own limits: each damaged piece
// is refused with status 13, or (a cut section) taken as absent.
TEST_F(ReaderFixture, DamagedPiecesAreRefusedWithoutAHalfLoadedScore)
{
    const std::wstring valid = SaveGenerated(GeneratedScoreShape{}, L"valid.stv");
    CloseAllDocuments();
    const std::vector<uint8_t> bytes = TempFolder::ReadAll(valid);
    const FileLayout layout = FindLayout(bytes);

    struct Row {
        const char* name;
        size_t offset;
        std::vector<uint8_t> patch;
        uint16_t status;
    };
    // A measure chunk starts with 8 bytes, the capacity among them at offset 4, followed by the
    // attributes and then the events. This is the first byte of the first event; its length is at
    // offset 3 and its staff at offset 4.
    const size_t event0 = layout.firstMeasure + 8 + kMeasureAttributesFileSize;
    const size_t firstItem = layout.Section("TEXT") + 8 + kTextPoolHeadSize;
    // Some patches change one byte of a larger number: writing 1 at offset 6 of the measure chunk
    // sets the third byte of the capacity and so adds 65536. {0xF0, 0x7F} makes an item length of
    // 32752. Colour counts out of range give kFileUnsupported, where the other rows give
    // kFileInvalidData.
    const Row rows[] = {
        {"page chunk size", layout.firstPage + 4, {27}, kFileInvalidData},
        {"system chunk size", layout.firstSystem + 4, {0x10}, kFileInvalidData},
        {"system names a page past the end", layout.firstSystem + 8, {9}, kFileInvalidData},
        {"measure capacity 0", layout.firstMeasure + 4, {0, 0, 0, 0}, kFileInvalidData},
        {"measure capacity above 16 bits", layout.firstMeasure + 6, {1}, kFileInvalidData},
        {"event with a staff past the last", event0 + 4, {5}, kFileInvalidData},
        {"event in a row the staff lacks", event0 + 4, {0x80}, kFileInvalidData},
        {"event length odd", event0 + 3, {15}, kFileInvalidData},
        {"no end marker", event0 + layout.firstCapacity - 4, {0, 0}, kFileInvalidData},
        {"beam group claims more entries", layout.FindBeam(bytes) + 5, {9}, kFileInvalidData},
        {"text pool longer than its limit", layout.Section("TEXT") + 8 + 4, {0xFF, 0xFF, 0, 0}, kFileInvalidData},
        {"text item longer than the pool", firstItem, {0xF0, 0x7F}, kFileInvalidData},
        {"text runs beyond the item", firstItem + 2, {0xF0}, kFileInvalidData},
        {"text styles beyond the item", firstItem + 4, {0xF0}, kFileInvalidData},
        {"settings of another size", layout.Section("TITL") + 4, {0x10}, kFileInvalidData},
        {"colour counts out of range", layout.Section("COLR") + 8, {9}, kFileUnsupported},
        {"colours cut inside their counts", layout.Section("COLR") + 4, {0x10, 0}, kFileInvalidData},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Copying a patch past the end would write outside the vector, so a wrong offset ends the
        // test here.
        ASSERT_LT(row.offset + row.patch.size(), bytes.size());
        std::vector<uint8_t> patched = bytes;
        std::copy(row.patch.begin(), row.patch.end(), patched.begin() + row.offset);
        // One empty document is open before the read. The failed read must remove its own document
        // and make this one current again, which a count of 0 before and after could not show.
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        const uint16_t other = CurrentDocumentIndex;
        const std::wstring path = folder.WriteFile(L"damaged.stv", patched);
        EXPECT_EQ(ReadPath(path), 0);
        EXPECT_EQ(FileStatus, row.status);
        EXPECT_EQ(OpenDocumentCount, 1) << "only the document that was open before";
        EXPECT_EQ(CurrentDocumentIndex, other) << "which is current again";
        CloseAllDocuments();
    }
}

TEST_F(ReaderFixture, AFileCutShortOpensOnlyWhenItEndsAfterTheMeasures)
{
    const std::wstring valid = SaveGenerated(GeneratedScoreShape{}, L"valid.stv");
    // Copied while the document is open, to serve as the custom colours expected from files that
    // end before their colour section is complete.
    const ColorSettings newColors = CurrentDocument->colors;
    CloseAllDocuments();
    const std::vector<uint8_t> bytes = TempFolder::ReadAll(valid);
    const FileLayout layout = FindLayout(bytes);

    struct Row {
        const char* name;
        size_t length;
        uint16_t status;
    };
    // Up to the end of the measures each part is required, and a file that ends earlier gives
    // kFileEndOfFile. The sections after them are optional: a file cut inside one opens with that
    // section taken as absent.
    const Row rows[] = {
        {"inside the header", 100, kFileEndOfFile},
        {"inside the staff table", kScoreHeaderFileSize + 10, kFileEndOfFile},
        {"inside a system chunk", layout.firstSystem + 12, kFileEndOfFile},
        {"inside a measure", layout.firstMeasure + 30, kFileEndOfFile},
        {"right after the last measure", layout.afterMeasures, kFileOk},
        {"inside the settings", layout.Section("TITL") + 500, kFileOk},
        {"inside the text pool", layout.Section("TEXT") + 20, kFileOk},
        {"inside the window section", layout.Section("WINI") + 12, kFileOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + row.length);
        const std::wstring path = folder.WriteFile(L"cut.stv", cut);
        EXPECT_EQ(ReadPath(path), row.status == kFileOk ? 1 : 0);
        EXPECT_EQ(FileStatus, row.status);
        // A refused file leaves no document open, so there is nothing to examine or close and the
        // loop goes on.
        if (row.status != kFileOk) {
            EXPECT_EQ(OpenDocumentCount, 0);
            continue;
        }
        // True for the rows that end right after the measures or 500 bytes into the settings.
        // There the composer must be empty; in the longer files it starts with the C that was
        // saved.
        const bool settingsCut = row.length < layout.Section("TEXT");
        // The settings are the file's, or a new document's (no composer).
        EXPECT_EQ(CurrentSettings->items[kComposerItem].text[0], settingsCut ? 0 : L'C');
        // The colours count as read when their 8-byte section head and the whole data are present.
        // The window section comes after them, so the last row is the one that skips these checks.
        const bool colorsCut = row.length < layout.Section("COLR") + 8 + kColorSectionSize;
        if (colorsCut) {
            EXPECT_EQ(CurrentColors->choice[3], 2);
            EXPECT_EQ(CurrentColors->choice[5], 1);
            EXPECT_EQ(CurrentColors->choice[6], 0);
            EXPECT_EQ(memcmp(CurrentColors->custom, newColors.custom, sizeof newColors.custom), 0);
        }
        // Picks the row that ends 20 bytes into the text pool section: the length must be past the
        // start of TEXT and below its offset plus 21.
        if (row.length < layout.Section("TEXT") + 20 + 1 && row.length > layout.Section("TEXT")) {
            EXPECT_EQ(CurrentTextPool->count, 0) << "a pool cut short is absent, not half-filled";
        }
        CloseAllDocuments();
    }
}

TEST_F(ReaderFixture, AScrambledFileIsReadThroughATemporaryCopyThatIsAlwaysDeleted)
{
    const std::wstring valid = SaveGenerated(GeneratedScoreShape{}, L"valid.stv");
    CloseAllDocuments();
    std::vector<uint8_t> bytes = TempFolder::ReadAll(valid);
    // Just the four signature bytes change. They are enough to send the file down the path for
    // scrambled scores.
    memcpy(bytes.data(), "ZBOT", 4);
    const std::wstring path = folder.WriteFile(L"scrambled.stv", bytes);
    // Counted before and compared after, so that copies already lying in the folder do not disturb
    // the result.
    const size_t before = TemporaryCopies();
    // Without the program's key material a scrambled score cannot be read.
    EXPECT_EQ(ReadPath(path), 0);
    EXPECT_EQ(FileStatus, kFileUnsupported);
    EXPECT_EQ(TemporaryCopies(), before) << "the temporary copy is gone";
    EXPECT_EQ(TempFolder::ReadAll(path), bytes) << "the file itself is unchanged";
    EXPECT_EQ(OpenDocumentCount, 0);
}

// Loaded drum maps for the drum-section tests: map 0 empty, map 1 placing
// note 36 at staff position 5.
class DrumMapsLoaded {
public:
    DrumMapsLoaded()
    {
        // The constructor sets up the global drum tables that saving and reading use, so an object
        // of this class has to be alive before a percussion score is saved. No map's names are
        // marked as loaded to begin with.
        DrumNameTable = new DrumNameBlock();
        DrumNameTable->loadedMap = kNone16;
        // A moveable block is a handle and not an address, so it has to be locked before use. Its
        // contents start as zeros, and the loop then sets the bytes for which zero would mean
        // something.
        DrumMapTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(DrumMap));
        DrumMap* maps = Lock();
        // The references matter: a list of plain maps would hold copies, and the loop would fill
        // those and leave the table as it was.
        for (DrumMap& map : {std::ref(maps[0]), std::ref(maps[1])}) {
            // The second byte of an entry is the note's staff position; 0xFF read as a signed byte
            // is -1, so no note is placed yet. The slots are filled the same way, with no note in
            // them.
            for (auto& entry : map.entry)
                entry[1] = 0xFF;
            memset(map.slot, 0xFF, sizeof map.slot);
        }
        // Entry and slot must agree. Positions start at -1, so position 5 belongs to slot 5 + 1 =
        // 6, which names note 36 in return.
        maps[1].entry[36][0] = 1;
        maps[1].entry[36][1] = 5;
        maps[1].slot[6] = 36;
        GlobalUnlock(DrumMapTable);
        DrumMapCount = 2;
    }
    ~DrumMapsLoaded()
    {
        // Frees the table that the global names at this moment. Reading may have added maps to it,
        // so it need not be the block the constructor allocated.
        GlobalFree(DrumMapTable);
        DrumMapTable = nullptr;
        DrumMapCount = 0;
        delete DrumNameTable;
        DrumNameTable = nullptr;
    }
    // Every call adds a lock, which the caller has to give back with GlobalUnlock(DrumMapTable).
    // The pointer is good until then.
    static DrumMap* Lock() { return static_cast<DrumMap*>(GlobalLock(DrumMapTable)); }
};

class DrumMapReading : public ReaderFixture {
protected:
    // Saves a score whose staff 1 is a percussion staff of drum map 1.
    std::wstring SavePercussionScore(const wchar_t* name)
    {
        GeneratedScoreShape shape;
        shape.measures = 1;
        shape.everyKind = false;
        const std::wstring path = SaveGeneratedWith(shape, name, [] {
            // A percussion clef at the start of staff 1: the first system's
            // entry holds it, the layout gives it to the staff.
            SystemNode* first = GetSystemNode(0);
            // Entries are searched by their staffRow and not by index: the first staff has two
            // rows, so the entry of staff 1 is not simply the second.
            for (int e = 0; e < CurrentDocument->header.rowCount; ++e)
                if (first->entries[e].staffRow == 1)
                    first->entries[e].clef = 7;
            CurrentStaves[1].drumMap = 1;
        });
        // Closed here so that the tests start reading with no document open.
        CloseAllDocuments();
        return path;
    }
};

TEST_F(DrumMapReading, DrumMapsOfTheFileAreMatchedOrInstalled)
{
    // Must come before the score is saved: the file's drum section is written from these tables,
    // and the later reads compare it with them.
    DrumMapsLoaded loaded;
    const std::wstring path = SavePercussionScore(L"drums.stv");

    // The same map loaded: the staff names it again.
    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    EXPECT_EQ(CurrentStaves[1].drumMap, 1);
    EXPECT_EQ(DrumMapCount, 2);
    CloseAllDocuments();

    // The loaded map has changed since: the file's map is installed as a new one.
    DrumMapsLoaded::Lock()[1].entry[36][0] = 2;
    // Gives back the lock taken by Lock() in the statement before, ahead of the read that will add
    // to the table.
    GlobalUnlock(DrumMapTable);
    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    // Maps 0 and 1 are taken, so the file's map becomes number 2, the count goes to 3 and the
    // staff is pointed at the new number.
    EXPECT_EQ(CurrentStaves[1].drumMap, 2);
    ASSERT_EQ(DrumMapCount, 3);
    // Copied out while the table is locked, so the values can be checked after the lock is given
    // back.
    const DrumMap installed = DrumMapsLoaded::Lock()[2];
    GlobalUnlock(DrumMapTable);
    // The value 1 is the one from the file; the changed map 1 has 2 there by now.
    EXPECT_EQ(installed.entry[36][0], 1);
    EXPECT_EQ(installed.entry[36][1], 5);
    CloseAllDocuments();

    // A note placed at a slot outside -1..14, and a section of a part of a map.
    std::vector<uint8_t> bytes = TempFolder::ReadAll(path);
    // After the 8-byte section head and the block of names each note has two bytes, the second
    // being its position. Note 40 therefore has it at 2 * 40 + 1 = 81, and 20 lies outside the
    // permitted positions.
    const size_t drum = FindLayout(bytes).Section("DRUM");
    std::vector<uint8_t> badSlot = bytes;
    badSlot[drum + 8 + kDrumNameBlockSize + 2 * 40 + 1] = 20;
    EXPECT_EQ(ReadPath(folder.WriteFile(L"slot.stv", badSlot)), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);
    std::vector<uint8_t> badSize = bytes;
    badSize[drum + 4] = 0x10;
    EXPECT_EQ(ReadPath(folder.WriteFile(L"size.stv", badSize)), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);
    EXPECT_EQ(OpenDocumentCount, 0);
}

TEST_F(DrumMapReading, ADrumMapInstalledFromAFileKeepsItsNamesThroughSavingAndReading)
{
    DrumMapsLoaded loaded;
    // Map 1 has a definition file with names of its own.
    const std::wstring definition = folder.Path(L"kit.ini");
    // Makes a small definition file in the test folder with names for notes 36 and 38. Note 40 is
    // left out, so it can later show what a note without a name is called.
    WritePrivateProfileStringW(L"MAP", L"36", L"Kick,1,5,1", definition.c_str());
    WritePrivateProfileStringW(L"MAP", L"38", L"Snare,1,5,1", definition.c_str());
    wcscpy(DrumMapPaths[1], definition.c_str());
    const std::wstring path = SavePercussionScore(L"kit.stv");
    const std::vector<uint8_t> saved = TempFolder::ReadAll(path);
    // Skips the section head of 8 bytes and the map number of 2. The names are compared without
    // that number, since the map has another one after it is installed.
    const size_t names = FindLayout(saved).Section("DRUM") + 8 + 2;
    // Names take 64 bytes each and start 66 bytes into the block. With the 2 bytes of the map
    // number already skipped, note 36 is at 66 + 2304 - 2 = 2368. This makes sure the names were
    // saved at all before they are compared.
    ASSERT_EQ(saved[names + 66 + 64 * 36 - 2], 'K');

    // The loaded map has changed since: the file's map comes in as map 2,
    // which has no definition file. Map 1's names are loaded after it.
    DrumMapsLoaded::Lock()[1].entry[36][0] = 2;
    GlobalUnlock(DrumMapTable);
    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    ASSERT_EQ(CurrentStaves[1].drumMap, 2);
    // Fills the shared name table with map 1's names. Saving must then fetch those of map 2 for
    // the staff and not take whatever the table happens to hold.
    LoadDrumMap(1);
    const std::vector<uint8_t> again = TempFolder::ReadAll(SaveCurrentAs(L"again.stv"));
    CloseAllDocuments();

    const size_t againNames = FindLayout(again).Section("DRUM") + 8 + 2;
    EXPECT_EQ(again[againNames - 2], 2) << "the map's number as it stood when saving";
    // Covers the whole block but for the number in front of it, so names of notes outside the
    // definition file are compared too.
    for (size_t b = 0; b < kDrumNameBlockSize - 2; ++b)
        ASSERT_EQ(again[againNames + b], saved[names + b]) << "name byte " << b;

    // Read again, the score finds map 2 and its names.
    ASSERT_EQ(ReadPath(folder.WriteFile(L"third.stv", again)), 1) << FileStatus;
    EXPECT_EQ(CurrentStaves[1].drumMap, 2);
    // Map 1 is loaded first so that the names checked below must have been brought in by loading
    // map 2.
    LoadDrumMap(1);
    LoadDrumMap(2);
    EXPECT_STREQ(DrumNameTable->noteNames[36], L"Kick");
    EXPECT_STREQ(DrumNameTable->noteNames[38], L"Snare");
    EXPECT_STREQ(DrumNameTable->noteNames[40], L"UnMapped");
    // The path table is global and the destructor of DrumMapsLoaded does not reset it, so the
    // entry is cleared here for the tests that follow.
    DrumMapPaths[1][0] = 0;
}

// Files of older layouts come through their conversion and then read like a
// current file; the score keeps no file object, so saving asks for a name.
TEST_F(ReaderFixture, OlderFilesAreReadThroughTheirConversion)
{
    struct Row {
        uint16_t version;
        uint8_t revision;
        bool bigEndian;
    };
    // An older version says nothing by its revision byte, even one that reads as current.
    const Row rows[] = {{0x300, 0, false}, {0x307, 0, true}, {0x420, 2, false}, {0x294, 0, false}, {0x300, 4, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.version << " revision " << int(row.revision)
                                        << (row.bigEndian ? " big-endian" : ""));
        // The version and the revision together choose the path: 0x420 with revision 2 has the
        // current version and still goes through conversion, as does 0x300 with revision 4.
        OldScoreShape old;
        old.version = row.version;
        old.revision = row.revision;
        old.bigEndian = row.bigEndian;
        const std::wstring path = folder.WriteFile(L"old.stv", BuildOldScore(old));
        // Opened by the test and not through ReadPath, because the converted score does not take
        // over the file object; it is deleted at the end of the loop.
        CWinFile* file = OpenWinFile(path.c_str());
        ASSERT_EQ(ReadScoreFile(file, 0, 0), 1) << FileStatus;
        // The document in memory carries the current version whatever the file said, so it would
        // be saved in the current format.
        EXPECT_EQ(CurrentDocument->header.version, kFormatVersion);
        EXPECT_EQ(CurrentDocument->header.staffCount, 2);
        EXPECT_EQ(std::wstring(CurrentStaves[0].name), L"Violin");
        EXPECT_EQ(std::wstring(CurrentStaves[1].name), L"Cello");
        EXPECT_EQ(CurrentFile, nullptr) << "an older file is never saved over";
        delete file;
        CloseAllDocuments();
    }
}

// ---------------------------------------------------------------------------
// Revert and templates

TEST_F(ReaderFixture, RevertReadsTheFileAgainAndClampsTheCaret)
{
    GeneratedScoreShape shape;
    // At 3 measures to a system and 2 systems to a page, 30 measures make 10 systems on 5 pages.
    // The 40 measures below make 14 systems on 7 pages.
    shape.measures = 30;
    shape.everyKind = false;
    const std::wstring shorter = SaveGenerated(shape, L"short.stv");
    CloseAllDocuments();
    shape.measures = 40;
    const std::wstring path = SaveGenerated(shape, L"score.stv");
    // The last measure and the last page of the longer score. Neither exists after the revert, so
    // the caret must move from 39 to 29 and the page from 6 to 4, while the zoom does not depend
    // on the length and stays.
    CurrentView->caretMeasure = 39;
    CurrentView->currentPage = 6;
    CurrentView->zoom = 150;
    // The file now holds the thirty-measure score.
    ASSERT_TRUE(CopyFileW(shorter.c_str(), path.c_str(), FALSE));
    // Kept to show that the revert goes on using the same file object and does not open a second
    // one.
    CWinFile* file = CurrentFile;

    ASSERT_EQ(RevertScore(), 1) << FileStatus;
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_EQ(CurrentDocument->header.measureCount, 30);
    EXPECT_EQ(CurrentView->caretMeasure, 29);
    EXPECT_EQ(CurrentView->currentPage, CurrentDocument->header.pageCount - 1);
    EXPECT_EQ(CurrentView->zoom, 150);
    EXPECT_EQ(CurrentFile, file) << "the score keeps its file";
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(ReaderFixture, AFailedRevertLeavesTheScoreAndItsFileAsTheyWere)
{
    GeneratedScoreShape shape;
    shape.measures = 12;
    const std::wstring path = SaveGenerated(shape, L"score.stv");
    // Set by hand, since a score that was just saved has no changes whose loss could be noticed.
    CurrentDocument->header.modified = 1;
    CurrentView->caretMeasure = 7;
    // Both images are taken from the document as it stands, without positioning the pages again,
    // so that even a changed position in the header or the measures would show.
    const DocumentImage before = TakeImage();
    CWinFile* file = CurrentFile;
    // The file has become unreadable.
    std::vector<uint8_t> bytes = TempFolder::ReadAll(path);
    // A system count of 0 makes the file invalid early on, in the header. The file keeps its name,
    // so the revert finds it and fails on what is in it.
    bytes[kHeaderSystemCount] = 0;
    bytes[kHeaderSystemCount + 1] = 0;
    folder.WriteFile(L"score.stv", bytes);

    EXPECT_EQ(RevertScore(), 0);
    EXPECT_EQ(FileStatus, kFileInvalidData);
    EXPECT_EQ(OpenDocumentCount, 1);
    EXPECT_EQ(CurrentFile, file) << "the score still owns its file";
    EXPECT_EQ(CurrentDocument->header.modified, 1) << "and its unsaved changes";
    EXPECT_EQ(CurrentView->caretMeasure, 7);
    const DocumentImage after = TakeImage();
    EXPECT_EQ(before.header, after.header);
    EXPECT_EQ(before.measures, after.measures);
    EXPECT_EQ(before.pool, after.pool);
}

TEST_F(ReaderFixture, ATemplateGivesAnUntitledScoreWithItsViewSettings)
{
    GeneratedScoreShape shape;
    shape.measures = 5;
    const std::wstring path = SaveGenerated(shape, L"template.stv");
    CurrentView->caretMeasure = 3;
    CurrentView->zoom = 200;
    // Saves again, because the caret and the zoom were set after the first save and would
    // otherwise not be in the file.
    ASSERT_EQ(WriteScoreFile(1), 1);
    CloseAllDocuments();

    // The new score takes the counter's value as its number and the counter then moves on by one,
    // so it is read before loading.
    const uint16_t untitled = UntitledCounter;
    ASSERT_EQ(LoadScoreFromPath(path.c_str(), 1), 1) << FileStatus;
    EXPECT_EQ(CurrentFile, nullptr) << "untitled";
    EXPECT_EQ(CurrentDocument->header.scoreTitle[0], 0);
    EXPECT_EQ(CurrentView->caretMeasure, 3);
    EXPECT_EQ(CurrentView->zoom, 200);
    EXPECT_EQ(WindowTable[CurrentDocumentIndex].untitledNumber, untitled);
    EXPECT_EQ(UntitledCounter, untitled + 1);
    EXPECT_EQ(CurrentDocument->header.measureCount, 5);

    // Without its view settings.
    ASSERT_EQ(LoadScoreFromPath(path.c_str(), 0), 1) << FileStatus;
    // The second argument was 0 this time: the caret starts at the first measure although the file
    // says 3. The score from the first load is still open, which makes two documents.
    EXPECT_EQ(CurrentView->caretMeasure, 0);
    EXPECT_EQ(OpenDocumentCount, 2);
}

// Where new scores find their default template (its folder made).
std::wstring DefaultTemplateFile()
{
    // This is the real folder of the current user and not the test's temporary one, because the
    // program looks there itself. Tests that put a template there or need none to exist copy over
    // or delete the file.
    wchar_t local[MAX_PATH];
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
    const std::wstring folderPath = std::wstring(local) + L"\\Wexa\\Stavio 5\\Templates";
    // Makes the folders on the way as well and leaves an existing one as it is.
    SHCreateDirectoryExW(nullptr, folderPath.c_str(), nullptr);
    return folderPath + L"\\Default New Score.stv";
}

TEST_F(ReaderFixture, TheDefaultTemplateGivesNewScores)
{
    const std::wstring templatePath = DefaultTemplateFile();

    GeneratedScoreShape shape;
    shape.measures = 7;
    const std::wstring saved = SaveGenerated(shape, L"template.stv");
    // Set after the first save, so the second save is what brings the zoom into the template.
    CurrentView->zoom = 75;
    ASSERT_EQ(WriteScoreFile(1), 1);
    CloseAllDocuments();
    ASSERT_TRUE(CopyFileW(saved.c_str(), templatePath.c_str(), FALSE));

    EXPECT_EQ(NewScoreFromTemplate(), 1) << FileStatus;
    EXPECT_EQ(CurrentDocument->header.measureCount, 7);
    EXPECT_EQ(CurrentFile, nullptr);
    EXPECT_EQ(CurrentView->zoom, 75) << "a template brings its view settings";
    CloseAllDocuments();

    // A writable template that is not a plain score makes nothing.
    std::vector<uint8_t> bytes = TempFolder::ReadAll(saved);
    // With another signature the file is no longer a plain score. The new score must then fail and
    // not fall back to the blank one.
    memcpy(bytes.data(), "BKIW", 4);
    folder.WriteFile(L"other.stv", bytes);
    ASSERT_TRUE(CopyFileW(folder.Path(L"other.stv").c_str(), templatePath.c_str(), FALSE));
    EXPECT_EQ(NewScoreFromTemplate(), 0);
    EXPECT_EQ(OpenDocumentCount, 0);
    // Removed so that later tests and runs do not start their new scores from it.
    DeleteFileW(templatePath.c_str());
}

// Scores made from templates read back as they were written: the blank piano
// score a new score starts from when there is no default template, and a
// score made from a template file.
TEST_F(ReaderFixture, ScoresFromTemplatesReadBackRecordByRecord)
{
    // Saves the current score, takes its image and lets ExpectReadBackEqual read the file. The
    // documents are closed before and after, so the two cases do not affect one another.
    auto roundTrip = [&](const wchar_t* name) {
        const std::wstring path = SaveCurrentAs(name);
        PositionAllPages();
        const DocumentImage written = TakeImage();
        CloseAllDocuments();
        ExpectReadBackEqual(written, path);
        CloseAllDocuments();
    };

    // Without this, a template left in the folder would be used and the blank score would not be
    // tested. A file that is not there is no problem.
    DeleteFileW(DefaultTemplateFile().c_str());
    {
        SCOPED_TRACE("blank piano score");
        ASSERT_EQ(NewScoreFromTemplate(), 1) << FileStatus;
        ASSERT_EQ(CurrentDocument->header.rowCount, 2) << "a piano staff of two rows";
        roundTrip(L"blank.stv");
    }
    {
        SCOPED_TRACE("score from a template file");
        GeneratedScoreShape shape;
        shape.measures = 6;
        const std::wstring templatePath = SaveGenerated(shape, L"template.stv");
        CloseAllDocuments();
        // The score comes in untitled, so it is saved under a name of its own and the template
        // file is not written again.
        ASSERT_EQ(LoadScoreFromPath(templatePath.c_str(), 1), 1) << FileStatus;
        roundTrip(L"from-template.stv");
    }
}

// The text block of a measure, deleted or not.
uint8_t* TextBlockOf(int16_t measure)
{
    // Returns the first text block in the measure, or null when the measure or a block is missing.
    // The pointer goes straight into the event area: writing through it changes the score, and it
    // must not be kept once the area may have moved or the document is closed.
    MeasureNode* node = GetChainMeasureNode(kDocumentList, measure);
    if (!node)
        return nullptr;
    uint8_t* area = MeasureEvents(node);
    // Deleted records keep their place and length, so the walk passes over them like the others.
    // The deleted flag is not looked at, which lets the test find a dropped block and check it.
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (EventKind(area + at) == KindMark && area[at + 5] == kMarkTextBlock)
            return area + at;
    return nullptr;
}

// Reading drops the text blocks that lie off the page, flagging them deleted,
// and keeps the others.
TEST_F(ReaderFixture, TextBlocksOffThePageAreDroppedOnReading)
{
    GeneratedScoreShape shape;
    shape.measures = 3;
    const std::wstring path = SaveGeneratedWith(shape, L"offpage.stv", [] {
        // A fatal check inside the callback ends just the callback; the test itself goes on to
        // save and read the file.
        uint8_t* block = TextBlockOf(1);
        ASSERT_NE(block, nullptr);
        block[7] = 0;   // saved as it stands, not measured
        // Moves the block of the middle measure to 3000 and beyond, off the page. The blocks of
        // measures 0 and 2 stay where the generator put them and serve as the comparison.
        SetEvI16(block, 14, 3000);
        SetEvI16(block, 20, 3100);
    });
    CloseAllDocuments();

    ASSERT_EQ(ReadPath(path), 1) << FileStatus;
    for (int16_t m = 0; m < 3; ++m) {
        const uint8_t* block = TextBlockOf(m);
        ASSERT_NE(block, nullptr) << "measure " << m;
        // Dropping sets a flag and does not remove the record, which is why the block must still
        // be found in all three measures and the flag must be set in measure 1 alone.
        EXPECT_EQ((block[7] & kEventDeleted) != 0, m == 1) << "measure " << m;
    }
}

} // namespace
