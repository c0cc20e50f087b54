/*
 * Builds scores for tests inside the current document, which the caller must have opened.
 * GenerateScore writes the header, the page and system chains and the measures' event bytes
 * straight into the model, with values that need not agree as music. GenerateLaidOutScore goes
 * through the program's own layout calls instead: staves and measures first, then events, then
 * spacing, and beams last because they copy the spaced places of their notes. Text styles name
 * fonts by index, so InstallFontList can swap in a known list beforehand, and RestoreFontList puts
 * the program's list back.
 */
#include "ScoreGenerator.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "frame/Frame.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// The order matters, because styles hold an index into the installed list. Times New Roman stands
// at index 2, and MeasureArea picks from indexes 1 to 7, so a shorter list would leave some of its
// text blocks with fonts that do not exist.
const wchar_t* const kGeneratedFaces[8] = {L"Arial",       L"Courier New", L"Times New Roman", L"Tahoma",
                                           L"Verdana",     L"Georgia",     L"Trebuchet MS",    L"Lucida Console"};

namespace {

// The program's own font list and Times index, kept aside while a test list is in place. They mean
// something only while g_installed is true; the handle is held here and is not freed by this code.
HGLOBAL g_savedList = nullptr;
int16_t g_savedCount = 0;
int16_t g_savedTimes = 0;
bool g_installed = false;

// Builds one event record of the kind's length in the table of event kinds
// (for marks the code's), `extra` bytes of text or points longer.
std::vector<uint8_t> Record(uint8_t kind, uint8_t code, uint8_t voice, uint8_t staff, uint8_t row, uint16_t time,
                            size_t extra = 0)
{
    // The 256 bytes are working room. MakeEventRecord returns the length it used and the vector is
    // cut to that, so later writes by offset must stay inside the kind's length plus `extra`.
    std::vector<uint8_t> r(256, 0);
    r.resize(MakeEventRecord(r.data(), r.size(), kind, code, time, voice, StaffRowByte(staff, row), extra));
    // The place rises with time so that notes do not pile up: time 0 gives 10, time 240 gives 40
    // and time 720 gives 100.
    SetEventX(r.data(), static_cast<int16_t>(10 + time / 8));
    return r;
}

// Writes the characters as 16-bit units but no end mark. The bytes behind the text must already be
// zero, so the caller asks Record for enough extra bytes to hold the text and one more unit.
void PutText(std::vector<uint8_t>& r, int offset, const wchar_t* text)
{
    for (int i = 0; text[i]; ++i)
        SetEvU16(r.data(), offset + 2 * i, static_cast<uint16_t>(text[i]));
}

void Append(std::vector<uint8_t>& area, const std::vector<uint8_t>& r)
{
    area.insert(area.end(), r.begin(), r.end());
}

// The events of one measure: notes of every staff, and with `everyKind` one
// record of each kind on the first staff; a text block whose text the pool
// refuses is left out and counted in *refused.
std::vector<uint8_t> MeasureArea(const GeneratedScoreShape& shape, int measure, int* refused)
{
    std::vector<uint8_t> area;
    // A measure is 960 ticks, so four notes are 240 apart. A count that does not divide it rounds
    // down: seven notes get 137 each and end at 959, still inside the measure. The test for zero
    // keeps a shape without notes from dividing by zero.
    const uint16_t step = static_cast<uint16_t>(960 / (shape.notesPerStaff > 0 ? shape.notesPerStaff : 1));
    // These records all have time 0 and go in before the notes, which keeps the area in rising
    // time order. Append copies the bytes, so each field has to be set before its record is
    // appended.
    if (shape.everyKind) {
        auto tempo = Record(KindTempo, 0, 0, 0, 0, 0);
        SetEvI16(tempo.data(), 10, 96);
        Append(area, tempo);
        auto clef = Record(KindClef, 1, 0, 0, 1, 0);
        Append(area, clef);
        // GenerateScore writes the same 9 into the key of each system entry, so the two must be
        // changed together.
        auto key = Record(KindKey, 9, 0, 0, 0, 0);
        key[11] = 10;
        Append(area, key);
        auto text = Record(KindMark, kMarkTextBlock, 0, 0, 0, 0);
        // Flagged to be measured: the layout fits its frame to its text. The
        // frame starts wide enough for the text on one line, above the row.
        text[7] = kEventTransient;
        SetEvI16(text.data(), 14, 4);
        SetEvI16(text.data(), 16, -40);
        SetEvI16(text.data(), 20, 400);
        SetEvI16(text.data(), 22, -20);
        // The font numbers run from 1 to 7 and turn with the measure. The offsets 0, 3 and 4
        // differ modulo 7, so the block's own font and its two runs are three different fonts:
        // measure 0 uses 5 for the block and 1 and 4 for the runs, measure 3 uses 1, 4 and 7.
        SetEvU16(text.data(), 24, static_cast<uint16_t>(1 + (measure + 4) % 7));
        SetEvU16(text.data(), 26, 12);
        SetEvU16(text.data(), 28, 1);
        SetEvU16(text.data(), 30, 1);
        const std::vector<uint16_t> fonts = {static_cast<uint16_t>(1 + measure % 7),
                                             static_cast<uint16_t>(1 + (measure + 3) % 7)};
        const auto styled = StyledTextRecord(fonts, L"Allegro con brio");
        // The pool returns the index the record must carry, so the text goes in before the record
        // does. 0xFFFF means the pool refused it, and a record with that index would point at no
        // text.
        const uint16_t textIndex = TextPoolAdd(styled.data(), styled.size());
        SetEvU16(text.data(), 32, textIndex);
        if (textIndex != 0xFFFF)
            Append(area, text);
        else
            ++*refused;
        auto symbol = Record(KindMark, 3, 0, 0, 0, 0);
        Append(area, symbol);
        auto expression = Record(KindMark, kMarkMetronome, 0, 0, 0, 0);
        SetEvU16(expression.data(), 32, 2);
        SetEvU16(expression.data(), 34, 14);
        Append(area, expression);
        auto midiMark = Record(KindMark, kMarkMidiEvent, 0, 0, 0, 0);
        SetEvU16(midiMark.data(), 30, 3);
        SetEvU16(midiMark.data(), 32, 10);
        Append(area, midiMark);
        // The extra 2 * 4 bytes hold two points of four bytes each. The count at 28 has to match
        // that room, and the writes at 30 and 34 fall one in each point.
        auto points = Record(KindMark, kMarkPointList, 0, 0, 0, 0, 2 * 4);
        SetEvU16(points.data(), 28, 2);
        SetEvU16(points.data(), 30, 5);
        SetEvU16(points.data(), 34, 40);
        Append(area, points);
        auto slur = Record(KindMark, 33, 0, 0, 0, 0);
        SetEvU16(slur.data(), 14, 4);
        SetEvU16(slur.data(), 20, 60);
        Append(area, slur);
        // Eight extra bytes are just enough for "Cm7": three characters take six bytes, and the
        // two left over stay zero to end the text.
        auto chord = Record(KindChordSymbol, 0, 0, 0, 0, 0, 8);
        chord[6] = 1;
        PutText(chord, 16, L"Cm7");
        Append(area, chord);
    }
    // Time is the outer loop and the staff the inner one, so records come out in time order with
    // the staves side by side at each time. The duration code stays 2 whatever the step is; only
    // the played ticks at 16 follow it.
    for (int n = 0; n < shape.notesPerStaff; ++n) {
        const uint16_t time = static_cast<uint16_t>(n * step);
        for (int staff = 0; staff < shape.staves; ++staff) {
            auto note = Record(KindNote, 2, static_cast<uint8_t>(n % 2), static_cast<uint8_t>(staff), 0, time);
            note[12] = static_cast<uint8_t>(4 + n);
            note[15] = static_cast<uint8_t>(60 + n + staff);
            SetEvU16(note.data(), 16, step);
            note[18] = 80;
            note[19] = 64;
            Append(area, note);
        }
        // The second batch also has time 0 and follows the first note of each staff, before any
        // later time. It sits inside the note loop, so a shape with notesPerStaff 0 gets none of
        // these kinds even when everyKind is set. Row 1 is valid here because GenerateScore gives
        // the first staff two rows.
        if (shape.everyKind && n == 0) {
            auto lyric = Record(KindLyric, 0, 1, 0, 0, time, 8);
            SetEvU16(lyric.data(), 12, 3);
            SetEvU16(lyric.data(), 14, 11);
            PutText(lyric, 20, L"la");
            Append(area, lyric);
            auto tie = Record(KindTie, 0, 0, 0, 0, time);
            SetEvU16(tie.data(), 12, 30);
            SetEvU16(tie.data(), 16, 240);
            Append(area, tie);
            auto beam = Record(KindBeamGroup, 2, 0, 0, 0, time);
            SetEvU16(beam.data(), 14, 7);
            SetEvU16(beam.data(), 30, 9);
            Append(area, beam);
            auto rest = Record(KindRest, 2, 2, 0, 1, time);
            Append(area, rest);
            auto tab = Record(KindTabNote, 3, 3, 0, 1, time);
            Append(area, tab);
            auto raw = Record(KindRawNote, 3, 4, 0, 1, time);
            raw[15] = 50;
            SetEvU16(raw.data(), 16, 200);
            Append(area, raw);
            auto midi = Record(KindMidiData, 0xB0, 0, 0, 0, time);
            Append(area, midi);
        }
    }
    // Two 0xFF bytes end the records; whatever stands behind them is not an event.
    area.push_back(0xFF);
    area.push_back(0xFF);
    // Room behind the end marker, as edits leave it.
    area.push_back(0x12);
    // These two bytes count in area.size(), which GenerateScore passes on as the measure's size,
    // so the measure has two bytes more than its events and end marker use.
    area.push_back(0x34);
    return area;
}

} // namespace

// Replaces the program's font list with one made of the given faces. It may be called again before
// RestoreFontList: only the first call saves the program's list, and later calls free the test
// list that the call before them made.
void InstallFontList(const std::vector<const wchar_t*>& faces)
{
    if (!g_installed) {
        g_savedList = FontList;
        g_savedCount = FontListCount;
        g_savedTimes = RequiredFaceIndexes[kFaceTimes];
        g_installed = true;
    } else if (FontList) {
        // Reached only when a test list is already installed, so the handle freed is one allocated
        // below and not the saved one.
        GlobalFree(FontList);
    }
    // A movable block has no fixed address, so it is locked while it is filled and unlocked
    // afterwards. The zero fill also gives all the font fields that are not set here a defined
    // value.
    FontList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, faces.size() * sizeof(LOGFONTW));
    auto* fonts = static_cast<LOGFONTW*>(GlobalLock(FontList));
    for (size_t i = 0; i < faces.size(); ++i) {
        // At most 31 of the 32 characters are copied, and the zero-filled block supplies the end
        // mark when a name is cut.
        wcsncpy(fonts[i].lfFaceName, faces[i], LF_FACESIZE - 1);
        fonts[i].lfCharSet = ANSI_CHARSET;
        // Of the required faces only Times is pointed at the new list; the other indexes keep the
        // values they had.
        if (wcscmp(faces[i], L"Times New Roman") == 0)
            RequiredFaceIndexes[kFaceTimes] = static_cast<int16_t>(i);
    }
    GlobalUnlock(FontList);
    FontListCount = static_cast<int16_t>(faces.size());
}

void RestoreFontList()
{
    // Without an installed list there is nothing to put back, so a second call in a row does
    // nothing.
    if (!g_installed)
        return;
    if (FontList)
        GlobalFree(FontList);
    // The test list is freed before this line because its handle is lost once the saved one takes
    // its place. Clearing g_installed below makes the next InstallFontList save the program's list
    // anew.
    FontList = g_savedList;
    FontListCount = g_savedCount;
    RequiredFaceIndexes[kFaceTimes] = g_savedTimes;
    g_installed = false;
}

// Builds a styled text with one run and one style for each font, splitting the characters evenly.
// The order is two counts, four bytes per run (start and style number), six bytes per style (font,
// size, style bits), then the characters and a zero. Two fonts and the 16 characters of "Allegro
// con brio" give 4 + 8 + 12 + 32 + 2 = 58 bytes.
std::vector<uint8_t> StyledTextRecord(const std::vector<uint16_t>& fonts, const wchar_t* text)
{
    const size_t runs = fonts.size();
    const size_t chars = wcslen(text);
    std::vector<uint8_t> r(4 + 4 * runs + 6 * runs + 2 * chars + 2, 0);
    SetEvU16(r.data(), 0, static_cast<uint16_t>(runs));
    SetEvU16(r.data(), 2, static_cast<uint16_t>(runs));
    for (size_t i = 0; i < runs; ++i) {
        // Run starts round down: 16 characters in two runs start at 0 and 8, and 10 characters in
        // three runs at 0, 3 and 6. With no fonts the loop does not run, so nothing is divided by
        // zero.
        SetEvU16(r.data(), static_cast<int>(4 + 4 * i), static_cast<uint16_t>(i * chars / runs));
        SetEvU16(r.data(), static_cast<int>(6 + 4 * i), static_cast<uint16_t>(i));
        // The styles begin behind the whole run table. With two runs they stand at 12 and 18, and
        // the text that follows begins at 4 + 10 * 2 = 24.
        const int style = static_cast<int>(4 + 4 * runs + 6 * i);
        SetEvU16(r.data(), style, fonts[i]);
        SetEvU16(r.data(), style + 2, 12);
        // Every second run gets style bit 1, so neighbouring runs differ in style as well as in
        // font.
        SetEvU16(r.data(), style + 4, static_cast<uint16_t>(i & 1));
    }
    for (size_t i = 0; i < chars; ++i)
        SetEvU16(r.data(), static_cast<int>(4 + 10 * runs + 2 * i), static_cast<uint16_t>(text[i]));
    return r;
}

// Fills a newly opened document without laying it out, and returns how many text blocks the text
// pool refused. The page and system chains are started at the header's heads, so anything already
// hanging there would be cut loose.
int GenerateScore(const GeneratedScoreShape& shape)
{
    ScoreDocument* doc = CurrentDocument;
    ScoreHeader& h = doc->header;
    int rows = 0;
    for (int s = 0; s < shape.staves; ++s) {
        StaffRecord& staff = doc->staves[s];
        // The first staff has two rows and the others one, so three staves make four rows. The
        // total sizes the system entries below and has to match the loops that fill them.
        staff.rows = static_cast<int8_t>(s == 0 ? 2 : 1);
        staff.clef[1] = 1;
        staff.nameX = static_cast<int16_t>(-40 - s);
        staff.nameY = static_cast<int16_t>(s * 3);
        staff.channel[0] = static_cast<uint8_t>(s % 16);
        swprintf(staff.name, 1024, L"Staff %d", s + 1);
        rows += staff.rows;
    }
    h.staffCount = static_cast<uint8_t>(shape.staves);
    h.rowCount = static_cast<uint8_t>(rows);
    h.measureCount = static_cast<uint16_t>(shape.measures);
    // Ten bytes are the nine characters and their end mark.
    memcpy(h.scoreTitle, "Old title", 10);
    wcscpy(doc->settings.items[kComposerItem].text, L"Composer");

    // Both divisions round up so that a part-filled system or page still counts: ten measures at
    // four to a system need three systems, and at two systems to a page these need two pages. The
    // two per-system and per-page counts must be above zero.
    const int systems = (shape.measures + shape.measuresPerSystem - 1) / shape.measuresPerSystem;
    const int pages = (systems + shape.systemsPerPage - 1) / shape.systemsPerPage;
    h.systemCount = static_cast<uint16_t>(systems);
    h.pageCount = static_cast<uint16_t>(pages);

    PageNode* lastPage = &h.pageHead;
    for (int p = 0; p < pages; ++p) {
        auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
        page->size = kPageNodeStoredSize;
        page->firstSystem = static_cast<uint16_t>(p * shape.systemsPerPage);
        // The last page takes what is left. With three systems at two to a page, the second page
        // gets min(2, 3 - 2) = 1.
        page->systemCount = static_cast<uint16_t>(std::min(shape.systemsPerPage, systems - p * shape.systemsPerPage));
        page->shownRows = static_cast<uint16_t>(rows);
        page->unused10[0] = static_cast<uint8_t>(p);
        lastPage->next = page;
        lastPage = page;
    }
    SystemNode* lastSystem = &h.systemHead;
    for (int i = 0; i < systems; ++i) {
        // The node and its entries share one block, with the entries directly behind the node, so
        // the entries need no allocation of their own and live exactly as long as the node.
        const size_t bytes = sizeof(SystemNode) + sizeof(SystemStaffEntry) * rows;
        auto* system = static_cast<SystemNode*>(AllocHeapBlock(static_cast<int32_t>(bytes)));
        // This is the size in stored form, at 30 bytes a row, and not the size of the block in
        // memory, which is counted from the structures above.
        system->size = static_cast<uint16_t>(kSystemNodeStoredSize + 30 * rows);
        system->page = static_cast<uint16_t>(i / shape.systemsPerPage);
        system->leftIndent = 12;
        // The vertical place starts again at 72 on each page and grows by 100 for each further
        // system on it.
        system->y = static_cast<int16_t>(72 + 100 * (i % shape.systemsPerPage));
        system->rightIndent = 3;
        system->firstMeasure = static_cast<int16_t>(i * shape.measuresPerSystem);
        system->measureCount =
            static_cast<int16_t>(std::min(shape.measuresPerSystem, shape.measures - i * shape.measuresPerSystem));
        system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
        int e = 0;
        for (int s = 0; s < shape.staves; ++s) {
            // The entry index runs on across the staves while the row starts again for each one.
            // It ends equal to `rows`, the number of entries the block was allocated for.
            for (int row = 0; row < doc->staves[s].rows; ++row, ++e) {
                SystemStaffEntry& entry = system->entries[e];
                entry.clef = static_cast<uint8_t>(row);
                entry.key = 9;   // the key the first measure sets
                entry.pageRow = static_cast<uint8_t>(e);
                entry.flags = 1;
                // The staff takes the low six bits and the row the bits above: row 1 of staff 0
                // gives 0x40, and staff 2 gives 2.
                entry.staffRow = static_cast<uint8_t>(s | (row << 6));
                entry.index = static_cast<uint8_t>(e);
                entry.lineSpace = 6;
                entry.lyricLine = static_cast<int16_t>(30 + e);
                entry.rowDistance = 60;
                entry.top = static_cast<int16_t>(e * 60);
                entry.bottom = static_cast<int16_t>(e * 60 + 24);
                entry.verseLine[1] = -3;
            }
        }
        lastSystem->next = system;
        lastSystem = system;
    }

    int refused = 0;
    for (int m = 0; m < shape.measures; ++m) {
        const std::vector<uint8_t> area = MeasureArea(shape, m, &refused);
        // The events are built first because the node needs their size when it is made; the copy
        // at the end of the loop then fills exactly the room asked for. The size travels in 16
        // bits, so an area must stay below 65536 bytes.
        MeasureNode* node = InsertMeasureNode(kDocumentList, static_cast<int16_t>(m), static_cast<uint16_t>(area.size()));
        node->attr.tempo = static_cast<int16_t>(100 + m % 50);
        node->attr.beatTicks = 240;
        node->attr.measureTicks = 960;
        node->attr.beats = 4;
        node->attr.beatValue = 4;
        // Width, position and time width differ from measure to measure, so values that end up in
        // the wrong measure can be told apart.
        node->attr.contentWidth = static_cast<int16_t>(150 + m);
        node->attr.position = 1000 + m;
        node->attr.weight = 200;
        node->attr.extraMeasures = 0;
        node->attr.timeWidth = static_cast<uint16_t>(140 + m);
        node->attr.rightBarline = static_cast<uint8_t>(m + 1 == shape.measures ? 5 : 0);
        memcpy(MeasureEvents(node), area.data(), area.size());
    }
    h.modified = 1;
    return refused;
}

// ---------------------------------------------------------------------------
// Laid-out scores

namespace {

constexpr uint16_t kQuarter = 240;

// Opens room for a record at its place in time and writes the common head, in voice 0; the caller
// fills in the rest. Returns null when no room could be opened. Inserting moves records, so the
// pointer must not be used after another event goes into the measure.
uint8_t* AddLaidOutEvent(int measure, uint16_t time, uint8_t kind, uint8_t length, uint8_t staff, uint8_t row = 0)
{
    uint8_t* ev = OpenEventSpace(static_cast<int16_t>(measure), time, length);
    if (!ev)
        return nullptr;
    SetEventTime(ev, time);
    SetEventKindAndVoice(ev, kind, 0);
    ev[3] = length;
    SetEventStaffRow(ev, staff, row);
    return ev;
}

// Horizontal place of a time before spacing: what spacing starts from.
int16_t FirstX(uint16_t time) { return static_cast<int16_t>(8 + time / 10); }

// Only an odd measure with another one behind it is tied onward: of four measures, measure 1 is
// and measure 3 is not. The note flags and the tie records both ask here, which keeps them in
// agreement.
bool TiedToNextMeasure(const LaidOutScoreShape& shape, int measure)
{
    return shape.ties && measure % 2 == 1 && measure + 1 < shape.measures;
}

// A slur of three points, each a position from the left barline of its
// measure and a staff step; the end `endMeasures` measures later.
bool AddSlur(int measure, uint16_t time, uint8_t staff, uint8_t code, int16_t x0, int16_t h0, int16_t x1, int16_t h1,
             uint16_t endMeasures, int16_t x2, int16_t h2)
{
    uint8_t* mark = AddLaidOutEvent(measure, time, KindMark, kGraphicMarkLength, staff);
    if (!mark)
        return false;
    mark[5] = code;
    SetEvI16(mark, kLineMarkStartX, x0);
    SetEvI16(mark, kLineMarkStartHeight, h0);
    SetEvI16(mark, kLineMarkControlX, x1);
    SetEvI16(mark, kLineMarkControlHeight, h1);
    SetEvU16(mark, kLineMarkEndMeasure, endMeasures);
    SetEvI16(mark, kLineMarkEndX, x2);
    SetEvI16(mark, kLineMarkEndHeight, h2);
    // The control point is counted in the measure where the slur starts, even when its end lies in
    // a later one.
    SetEvU16(mark, kLineMarkControlMeasure, 0);
    return true;
}

} // namespace

// Gives the staff position of note n, from 0 to 3, so that tests and the generator can work it out
// alike. Even staves stay within 2 to 7 and odd ones within 4 to 9. On staff 0, measure 0 has 4,
// 7, 4, 4 and measure 1 has 4, 2, 5, 5.
int LaidOutNotePosition(int staff, int measure, int n)
{
    // Notes 2 and 3 share a position (tied); note 0 takes the previous
    // measure's last position (tied over an odd measure's barline).
    static const int kShape[4] = {2, 5, 8, 8};
    const int base = 2 + (staff % 2) * 2;
    // One step back is enough, because the inner call asks for note 3 and so does not come here
    // again.
    if (n == 0 && measure > 0)
        return LaidOutNotePosition(staff, measure - 1, 3);
    return base + (kShape[n] + measure) % 6;
}

namespace {

// Group nibbles of a staff row: kind (1 bracket, 2 brace), start and end.
constexpr uint8_t kGroupBracket = 1;
// Kind and ends are combined in one nibble: the first row of a brace is 2 | 8 = 0x0A and the last
// one 2 | 4 = 0x06, while a middle staff of a bracket has just its kind.
constexpr uint8_t kGroupBrace = 2;
constexpr uint8_t kGroupEnds = 0x04;
constexpr uint8_t kGroupStarts = 0x08;

// Appends a piano staff (two braced rows, treble over bass) after the staves.
bool AddPianoStaff(uint16_t staff)
{
    if (!InsertStaff(staff, 2, 2))
        return false;
    StaffRecord& piano = CurrentStaves[staff];
    piano.grouping[0] = kGroupBrace | kGroupStarts;
    piano.grouping[1] = kGroupBrace | kGroupEnds;
    piano.clef[0] = 0;
    piano.clef[1] = 1;
    const int firstRow = GetStaffRowIndex(staff);
    // The systems already exist when the staff is added, and each keeps its own clef for every
    // row, so the clefs are set there as well as in the staff record. A system without entries for
    // both new rows counts as a failure.
    for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next) {
        if (SystemEntryCount(system) < firstRow + 2)
            return false;
        system->entries[firstRow].clef = 0;
        system->entries[firstRow + 1].clef = 1;
    }
    return true;
}

// Brackets the single-row staves 0..count-1 at one nibble level.
void BracketStaves(int count, int level)
{
    // A bracket needs at least two staves; a single one is left as it is.
    if (count < 2)
        return;
    for (int s = 0; s < count; ++s) {
        uint8_t nibble = kGroupBracket;
        if (s == 0)
            nibble |= kGroupStarts;
        if (s == count - 1)
            nibble |= kGroupEnds;
        // The nibble is added beside what is there, so another level keeps its group. At level 1
        // three staves get 0x90, 0x10 and 0x50.
        CurrentStaves[s].grouping[0] = static_cast<uint8_t>(CurrentStaves[s].grouping[0] | (nibble << (4 * level)));
    }
}

// An ending over `count` measures from `first` with the pass bits.
void MarkEnding(int first, int count, uint8_t passes)
{
    for (int m = first; m < first + count; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            return;
        MeasureAttributes& a = node->attr;
        // Old ending flags go first, so a measure can be marked again. A one-measure ending then
        // gets both the start and the stop flag, and over three measures the middle one gets only
        // the inside flag.
        a.flags = static_cast<uint8_t>(a.flags & ~kMeasureEndingFlags);
        if (m == first)
            a.flags |= kMeasureEndingStarts;
        if (m == first + count - 1)
            a.flags |= kMeasureEndingStops;
        if (m != first && m != first + count - 1)
            a.flags |= kMeasureEndingInside;
        a.endingPasses = passes;
        a.endingDisplay[0] = 7;   // height of the bracket, half spaces above the top line
        a.endingDisplay[1] = 1;   // end of its hooks
        a.endingText[0] = 2;      // label indent
        a.endingText[1] = 0;
        a.endingText[2] = 3;      // label rise
        a.endingText[3] = 0;      // closed or open as the barline decides
    }
}

} // namespace

namespace {

// The notation of the first staff: four measures that repeat.
struct NotationNote {
    uint16_t time;
    uint8_t code;        // duration byte (a shape in the high nibble)
    int8_t position;
    uint8_t accidental;
    uint8_t dots;        // dots byte: count and place
    uint8_t flags6;      // cue size
    uint8_t flags7;      // grace slash
    // The high nibble is the number of the tuplet: 0x32 gives 3, which FinishNotation hands to the
    // beam.
    uint8_t tuplet;
    uint8_t beam;        // group number inside the pattern (0 none)
    const wchar_t* syllable;
    uint8_t lyricFlags;
    uint8_t mark;        // note mark above (0 none, else code + 1)
};

constexpr uint8_t kDotted = 1 | (6 << 2);

// The patterns follow each other in eights: whole, B, C, D, A, B, C, D. A multiple of eight takes
// the whole note, so A first appears in measure 4. Rows with the same time form a chord, as the
// two at 240 in B do.
const std::vector<NotationNote>& NotationPattern(int measure)
{
    static const std::vector<NotationNote> kWhole = {
        {0, 1, 4, 1, 0, 0, 0, 0, 0, L"Sing", 0, 0},
    };
    static const std::vector<NotationNote> kA = {
        {0, 2, 2, 0, 0, 0, 0, 0, 0, L"Sing", 0, 0},
        {480, 3, 9, 1, 0, 0, 0, 0, 0, L"a", 0, 1},
        {720, 4, 7, 0, 0, 0, 0, 0, 1, L"long", 0, 0},
        {840, 4, 8, 2, 0, 0, 0, 0, 1, L"song", 0x01, 0},
    };
    // The triplet's times are 80 apart, three in a quarter of 240. Group 3 at the end of this
    // pattern and group 4 at the start of the next are joined by FinishNotation by these very
    // numbers, so they cannot be renumbered here alone.
    static const std::vector<NotationNote> kB = {
        {0, 4, 5, 0, 0, 0, 0, 0x32, 1, L"_", 0x02, 0},
        {80, 4, 6, 0, 0, 0, 0, 0x32, 1, nullptr, 0, 0},
        {160, 4, 7, 0, 0, 0, 0, 0x32, 1, nullptr, 0, 0},
        {240, 3, 3, 0, 0, 0, 0, 0, 0, L"of", 0, 0},
        {240, 3, 5, 3, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {480, 5, 6, 0, 0, 0, 0, 0, 2, L"notes", 0, 0},
        {540, 5, 7, 0, 0, 0, 0, 0, 2, nullptr, 0, 0},
        {600, 5, 8, 1, 0, 0, 0, 0, 2, nullptr, 0, 0},
        {660, 5, 9, 0, 0, 0, 0, 0, 2, nullptr, 0, 0},
        {720, 4, 4, 0, 0, 0, 0, 0, 3, L"o-", 0x04, 0},
        {840, 4, 3, 0, 0, 0, 0, 0, 3, L"ver", 0, 0},
    };
    // The dotted note at 240 is an eighth of 120 plus half of that, which puts the next note at
    // 420. The grace note stands at 710, just ahead of the beat at 720, so that the two have
    // different times.
    static const std::vector<NotationNote> kC = {
        {0, 4, 2, 0, 0, 0, 0, 0, 4, L"the", 0, 0},
        {120, 4, 1, 0, 0, 0, 0, 0, 4, L"bar", 0, 0},
        {240, 4, 10, 0, kDotted, 0, 0, 0, 5, L"and", 0, 0},
        {420, 5, 9, 0, 0, 0, 0, 0, 5, nullptr, 0, 0},
        {480, 3, 13, 0, 0, 0, 0, 0, 0, L"high", 0, 0},
        {710, 4, 9, 0, 0, kNoteCueSize, kEventGrace, 0, 0, nullptr, 0, 0},
        {720, 3, 7, 0, 0, 0, 0, 0, 0, L"cue", 0, 0},
        {840, 3, 5, 0, 0, kNoteCueSize, 0, 0, 0, nullptr, 0, 0},
    };
    static const std::vector<NotationNote> kD = {
        {0, 6, 4, 0, 0, 0, 0, 0, 0, L"and", 0, 0},
        {30, 7, 5, 0, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {45, 8, 6, 0, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {60, 5, 11, 0, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {120, 4, 12, 5, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {240, 3, 6, 4, kDotted, 0, 0, 0, 0, L"low", 0, 0},
        {600, 4, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0},
        {720, 2, -1, 0, 0, 0, 0, 0, 0, L"end", 0, 0},
    };
    if (measure % 8 == 0)
        return kWhole;
    switch (measure % 4) {
    case 1: return kB;
    case 2: return kC;
    case 3: return kD;
    default: return kA;
    }
}

bool AddNotationMeasure(int m)
{
    for (const NotationNote& n : NotationPattern(m)) {
        uint8_t* note = AddLaidOutEvent(m, n.time, KindNote, kNoteLength, 0);
        if (!note)
            return false;
        note[5] = n.code;
        SetEventX(note, FirstX(n.time));
        SetEventStaffPosition(note, n.position);
        SetNotePitch(note, static_cast<uint8_t>(60 + n.position));
        // Every note plays for a quarter, whatever duration its code shows.
        SetNotePlayedTicks(note, kQuarter);
        SetNoteVelocities(note, 80, 0);
        SetNoteAccidental(note, n.accidental);
        note[14] = n.dots;
        note[6] = n.flags6;
        note[7] = n.flags7;
        SetEventTuplet(note, n.tuplet);
        if (n.syllable) {
            const size_t chars = wcslen(n.syllable) + 1;
            // Room for the text and its end mark, rounded up to an even length. "Sing" needs five
            // units, so ten bytes behind kLyricText. The note is finished before this point
            // because opening space for the lyric can move it.
            const size_t length = (kLyricText + 2 * chars + 1) & ~size_t(1);
            uint8_t* lyric = AddLaidOutEvent(m, n.time, KindLyric, static_cast<uint8_t>(length), 0);
            if (!lyric)
                return false;
            lyric[6] = n.lyricFlags;
            SetEventX(lyric, FirstX(n.time));
            // A face that was not found has a negative index, which would turn into a huge number
            // as unsigned; font 0 is used instead.
            SetEvU16(lyric, kLyricStyle, static_cast<uint16_t>(std::max<int16_t>(RequiredFaceIndexes[kFaceTimes], 0)));
            SetEvU16(lyric, kLyricStyle + 2, 11);
            for (size_t i = 0; i < chars; ++i)
                SetEvU16(lyric, static_cast<int>(kLyricText + 2 * i), n.syllable[i]);
        }
    }
    return true;
}

// The notes of the first staff in a measure (live notes of staff 0, row 0).
std::vector<uint8_t*> StaffNotes(int m)
{
    std::vector<uint8_t*> out;
    MeasureNode* node = DocumentMeasure(m);
    if (!node)
        return out;
    uint8_t* area = MeasureEvents(node);
    // The walk goes from record to record by length and stops when EventRecordAt returns 0. The
    // row is not tested: AddNotationMeasure puts all its notes in row 0. The pointers collected
    // here hold only until the next record is inserted.
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        uint8_t* r = area + offset;
        if (!EventDeleted(r) && EventKind(r) == KindNote && EventStaff(r) == 0)
            out.push_back(r);
    }
    return out;
}

// The notes of beam group `group` of a measure's pattern, in time order; a
// group of the last two eighths continues into the next measure's first two.
struct BeamedNote {
    int measure;
    uint8_t* note;
};

// Writes one beam record for the notes and marks the notes as beamed. Fewer than two notes make no
// beam and count as success. False means that no room could be opened for the record.
bool AddBeamGroup(int m, const std::vector<BeamedNote>& notes, uint8_t tuplet, bool bracket)
{
    if (notes.size() < 2)
        return true;
    // Stems follow the note farthest from the middle line.
    int farthest = 0;
    for (const BeamedNote& b : notes)
        if (std::abs(EventStaffPosition(b.note) - 6) > std::abs(farthest - 6))
            farthest = EventStaffPosition(b.note);
    const bool below = farthest >= 6;
    for (const BeamedNote& b : notes) {
        b.note[6] |= kNoteBeamed;
        b.note[20] = below ? kStemDown : 0;
    }
    const BeamedNote& first = notes.front();
    const BeamedNote& last = notes.back();
    const int pF = EventStaffPosition(first.note), pL = EventStaffPosition(last.note);
    // The ends start one stem length from their notes, and the slope is then held to two steps.
    // With stems up, notes at 6, 7, 8 and 9 begin at 13 and 16, and the far end is brought down to
    // 15.
    int hF = below ? pF - 6 : pF + 7, hL = below ? pL - 6 : pL + 7;
    if (hL > hF + 2)
        hL = hF + 2;
    if (hL < hF - 2)
        hL = hF - 2;
    // Clear every note by five steps.
    for (const BeamedNote& b : notes) {
        // Both ends move together, so the slope is kept. In the example of 13 and 15, the note at
        // 9 needs 14, so the beam ends up at 14 and 16.
        const int p = EventStaffPosition(b.note);
        while (!below && std::min(hF, hL) < p + 5) {
            ++hF;
            ++hL;
        }
        while (below && std::max(hF, hL) > p - 4) {
            --hF;
            --hL;
        }
    }
    // Entries: the main beam, then a second level over each run of shorter
    // notes, partial when the run is one note.
    struct Run {
        size_t from, to;
    };
    std::vector<Run> second;
    // Codes from 5 up are shorter than an eighth and need a second beam. Four sixteenths make one
    // run from 0 to 3; a dotted eighth with a sixteenth makes a run of the second note alone.
    for (size_t i = 0; i < notes.size(); ++i) {
        if (EventDurationCode(notes[i].note) < 5)
            continue;
        if (!second.empty() && second.back().to + 1 == i)
            second.back().to = i;
        else
            second.push_back({i, i});
    }
    // Everything read from the notes is read before the record goes in:
    // inserting moves the records after it.
    const int16_t firstX = EventX(first.note), lastX = EventX(last.note);
    const uint16_t time = EventTime(first.note);
    // The last note may lie in the next measure. Its x then counts from that measure's barline, so
    // the record has to say so, or the beam would end in the wrong place.
    const bool intoNext = last.measure != m;
    std::vector<std::pair<int16_t, int16_t>> spans;
    for (const Run& r : second)
        spans.push_back({EventX(notes[r.from].note), EventX(notes[r.to].note)});
    const int count = 1 + static_cast<int>(spans.size());
    const uint8_t length = static_cast<uint8_t>(kBeamSegmentsAt + kBeamSegmentLength * count);
    uint8_t* group = AddLaidOutEvent(m, time, KindBeamGroup, length, 0);
    if (!group)
        return false;
    group[5] = static_cast<uint8_t>(count);
    group[6] = intoNext ? 0x03 : 0;
    group[7] = bracket ? 0x02 : 0;
    const uint8_t side = below ? 0x0C : 0;
    // Fills one segment. Only the main beam also gets heights and the tuplet number, which are
    // written after its call; the second-level segments leave those bytes alone.
    auto put = [&](int i, int16_t xs, int16_t xe, uint8_t level, int8_t partial) {
        uint8_t* at = group + BeamSegmentAt(i);
        SetEvI16(at, 0, xs);
        SetEvI16(at, 2, xe);
        at[8] = level;
        at[12] = static_cast<uint8_t>(partial);
        at[13] = side;
    };
    put(0, firstX, lastX, static_cast<uint8_t>(1 | (intoNext ? 0x20 : 0)), 0);
    group[BeamSegmentAt(0) + 4] = static_cast<uint8_t>(hF);
    group[BeamSegmentAt(0) + 5] = static_cast<uint8_t>(hL);
    group[BeamSegmentAt(0) + 9] = tuplet;
    for (size_t r = 0; r < spans.size(); ++r) {
        // A run of one note has no second end, so both ends get the same x and the segment is
        // marked partial. The run's indexes are compared too, so that two notes that merely share
        // an x are not taken for one.
        if (spans[r].first == spans[r].second && second[r].from == second[r].to)
            put(static_cast<int>(r + 1), spans[r].first, spans[r].first, 0x80 | 0x40 | 2, 6);
        else
            put(static_cast<int>(r + 1), spans[r].first, spans[r].second, 2, 0);
    }
    return true;
}

// Adds stems, beams and note marks to the finished measures. It has to run after SpaceMeasures,
// because the stem call finds a chord by its x and the beam records copy the x of their notes.
bool FinishNotation(int measures)
{
    // Stems as the chord layout sets them.
    for (int m = 0; m < measures; ++m) {
        // One call serves a whole chord, so its other members are skipped.
        for (uint8_t* note : StaffNotes(m))
            if (!NoteIsChordMember(note))
                SetChordStemDirection(0, static_cast<int16_t>(m), EventX(note), 0, 0, 0, 0, 0);
    }
    // Beam groups by the pattern's group numbers, collected before any
    // record is inserted (inserting moves the records after it).
    struct Pending {
        int measure;
        std::vector<std::pair<int, uint16_t>> notes;   // measure, time
        uint8_t tuplet;
    };
    std::vector<Pending> groups;
    for (int m = 0; m < measures; ++m) {
        const std::vector<NotationNote>& pattern = NotationPattern(m);
        for (uint8_t g = 1; g < 8; ++g) {
            Pending p{m, {}, 0};
            for (const NotationNote& n : pattern)
                if (n.beam == g) {
                    p.notes.push_back({m, n.time});
                    p.tuplet = n.tuplet >> 4;
                }
            if (p.notes.empty())
                continue;
            // The last eighths of the second measure of a pattern continue
            // into the next measure when it lies on the same system.
            if (m % 4 == 1 && g == 3 && m + 1 < measures && m % 8 != 0) {
                const SystemNode* a = GetSystemNode(MeasureToSystemIndex(static_cast<int16_t>(m)));
                const SystemNode* b = GetSystemNode(MeasureToSystemIndex(static_cast<int16_t>(m + 1)));
                if (a == b)
                    for (const NotationNote& n : NotationPattern(m + 1))
                        if (n.beam == 4)
                            p.notes.push_back({m + 1, n.time});
            }
            // The counterpart of the test above: the group is dropped when the previous measure
            // has already taken its notes. Both tests must give the same answer, or the notes
            // would be beamed twice or not at all.
            if (m % 4 == 2 && g == 4 && m > 0 && m % 8 != 1) {
                const SystemNode* a = GetSystemNode(MeasureToSystemIndex(static_cast<int16_t>(m - 1)));
                const SystemNode* b = GetSystemNode(MeasureToSystemIndex(static_cast<int16_t>(m)));
                if (a == b)
                    continue;   // beamed from the previous measure
            }
            groups.push_back(p);
        }
    }
    for (const Pending& p : groups) {
        // The notes are looked up again by measure and time for each group, since the group before
        // it inserted a record and may have moved them. Other chord members and cue notes are
        // passed over, so a time gives at most the one note that carries the stem.
        std::vector<BeamedNote> notes;
        for (const auto& [m, time] : p.notes)
            for (uint8_t* note : StaffNotes(m))
                if (EventTime(note) == time && !NoteIsChordMember(note) && !(note[6] & kNoteCueSize))
                    notes.push_back({m, note});
        if (!AddBeamGroup(p.measure, notes, p.tuplet, p.tuplet != 0))
            return false;
    }
    // Note marks: an accent above.
    for (int m = 0; m < measures; ++m)
        for (const NotationNote& n : NotationPattern(m))
            if (n.mark)
                for (uint8_t* note : StaffNotes(m))
                    if (EventTime(note) == n.time)
                        PlaceArticulation(note, 1, static_cast<uint8_t>(n.mark - 1));
    // The verse stands three spaces below the staff.
    for (SystemNode* system = CurrentDocument->header.systemHead.next; system; system = system->next)
        if (SystemEntryCount(system) > 0)
            system->entries[0].verseLine[0] = -6;
    PositionPageStaves(0);
    return true;
}

} // namespace

// Builds a score through the program's own layout calls. Each step needs the one before: staves,
// then measures, then events, then spacing, then the notation's beams. False means that a step
// failed, and the document keeps what was built until then.
bool GenerateLaidOutScore(const LaidOutScoreShape& shape)
{
    // The piano staff is always the last one and the single-row staves come before it. A piano
    // alone leaves no single staves, so the first layout is then made directly as a piano.
    const int singles = shape.piano ? shape.staves - 1 : shape.staves;
    if (shape.piano && singles == 0) {
        if (!CreateInitialLayout(2, static_cast<int16_t>(shape.measuresPerSystem),
                                 static_cast<int16_t>(shape.systemsPerPage), 1))
            return false;
    } else {
        if (!CreateInitialLayout(static_cast<uint16_t>(singles), static_cast<int16_t>(shape.measuresPerSystem),
                                 static_cast<int16_t>(shape.systemsPerPage), 0))
            return false;
        if (shape.piano && !AddPianoStaff(static_cast<uint16_t>(singles)))
            return false;
    }
    // The piano's brace sits in the low nibble, so the bracket of the single staves moves up to
    // level 1 when there is a piano.
    if (shape.bracket)
        BracketStaves(singles, shape.piano ? 1 : 0);
    // Takes the index of the last measure and not a count, so the shape must have at least one
    // measure; zero would become index 65535.
    if (!EnsureMeasure(static_cast<uint16_t>(shape.measures - 1)))
        return false;
    ComputePageMetrics();
    ReflowSystems();

    for (int m = 0; m < shape.measures; ++m) {
        for (int s = 0; s < shape.staves; ++s) {
            const uint8_t staff = static_cast<uint8_t>(s);
            // The notation takes the place of the plain notes and their ties on the first staff,
            // even where that staff is the piano.
            if (shape.notation && s == 0) {
                if (!AddNotationMeasure(m))
                    return false;
                continue;
            }
            // The piano staff's bass row: the same rhythm a third lower.
            if (shape.piano && s == singles) {
                for (int n = 0; n < 4; ++n) {
                    const uint16_t time = static_cast<uint16_t>(n * kQuarter);
                    uint8_t* note = AddLaidOutEvent(m, time, KindNote, kNoteLength, staff, 1);
                    if (!note)
                        return false;
                    // Two staff steps down are a third, so the bass row moves in parallel with the
                    // treble row.
                    const int position = LaidOutNotePosition(s, m, n) - 2;
                    SetEventDurationCode(note, 3);
                    SetEventX(note, FirstX(time));
                    SetEventStaffPosition(note, position);
                    SetNotePitch(note, static_cast<uint8_t>(40 + position));
                    SetNotePlayedTicks(note, kQuarter);
                    SetNoteVelocities(note, 80, 0);
                }
            }
            for (int n = 0; n < 4; ++n) {
                const uint16_t time = static_cast<uint16_t>(n * kQuarter);
                uint8_t* note = AddLaidOutEvent(m, time, KindNote, kNoteLength, staff);
                if (!note)
                    return false;
                const int position = LaidOutNotePosition(s, m, n);
                SetEventDurationCode(note, 3);
                SetEventX(note, FirstX(time));
                SetEventStaffPosition(note, position);
                SetNotePitch(note, static_cast<uint8_t>(60 + position));
                SetNotePlayedTicks(note, kQuarter);
                SetNoteVelocities(note, 80, 0);
                if (shape.ties) {
                    // Note 2 is tied to note 3 in each measure. In a tied odd measure note 3
                    // carries both flags, because it also starts the tie that ends on note 0 of
                    // the next measure. LaidOutNotePosition gives both ends of each tie the same
                    // position.
                    if (n == 2 || (n == 3 && TiedToNextMeasure(shape, m)))
                        note[6] |= kNoteTieStarts;
                    if (n == 3 || (n == 0 && m > 0 && TiedToNextMeasure(shape, m - 1)))
                        note[6] |= kNoteTieEnds;
                }
            }
            if (!shape.ties)
                continue;
            // Note 2 to note 3, and note 3 over the barline to the next
            // measure's note 0.
            for (int into = 0; into < (TiedToNextMeasure(shape, m) ? 2 : 1); ++into) {
                const uint16_t time = static_cast<uint16_t>((2 + into) * kQuarter);
                uint8_t* tie = AddLaidOutEvent(m, time, KindTie, kTieLength, staff);
                if (!tie)
                    return false;
                const int from = LaidOutNotePosition(s, m, 2 + into);
                tie[5] = static_cast<uint8_t>(from < 6 ? -2 : 2);
                tie[6] = into ? kTieIntoNextMeasure : 0;
                SetEvI16(tie, kTieStartX, FirstX(time));
                SetEvI16(tie, kTieEndX, FirstX(into ? 0 : 3 * kQuarter));
                tie[14] = tie[15] = static_cast<uint8_t>(from);
                SetTieEndTime(tie, into ? 0 : 3 * kQuarter);
            }
        }
    }
    if (shape.slurs) {
        for (int m = 0; m < shape.measures; ++m) {
            // The notation staff is left out because its notes do not stand where
            // LaidOutNotePosition says.
            for (int s = shape.notation ? 1 : 0; s < shape.staves; ++s) {
                const uint8_t staff = static_cast<uint8_t>(s);
                const int p0 = LaidOutNotePosition(s, m, 0), p1 = LaidOutNotePosition(s, m, 1);
                // The control height is six steps above the higher note. On staff 0 of measure 0
                // the notes at 4 and 7 give ends at 6 and 9 and a control height of 13.
                const int top = (p0 > p1 ? p0 : p1) + 6;
                // Over notes 0 and 1 of the measure.
                if (!AddSlur(m, 0, staff, 33, FirstX(0), static_cast<int16_t>(p0 + 2), FirstX(120),
                             static_cast<int16_t>(top), 0, FirstX(kQuarter), static_cast<int16_t>(p1 + 2)))
                    return false;
                // From note 1 over the barline (or the system break) to the
                // next measure's note 1.
                if (m % 2 == 1 && m + 1 < shape.measures &&
                    !AddSlur(m, kQuarter, staff, 33, FirstX(kQuarter), -4, FirstX(3 * kQuarter), -8, 1,
                             FirstX(kQuarter), -4))
                    return false;
            }
        }
        // A vertical slur beside the first staff's first note.
        if (!shape.notation && !AddSlur(0, 0, 0, 35, 4, 10, 0, 6, 0, 4, 0))
            return false;
    }
    // A negative measure means no endings. Otherwise the first ending covers two measures and the
    // second one the measure after: with 2, measures 2 and 3 are for the first pass and measure 4
    // for the second.
    if (shape.endingMeasure >= 0) {
        MarkEnding(shape.endingMeasure, 2, 0x01);
        if (MeasureNode* node = DocumentMeasure(shape.endingMeasure + 1))
            node->attr.rightBarline = 4;
        MarkEnding(shape.endingMeasure + 2, 1, 0x02);
    }
    if (shape.piano || shape.bracket)
        UpdateSystemIndents();
    // All events but the beams are in place by now, so spacing sees the whole score and replaces
    // the rough places from FirstX.
    SpaceMeasures(0, static_cast<int16_t>(shape.staves - 1), 0, static_cast<int16_t>(shape.measures - 1), 0, 7, 0, 1,
                  0, 0);
    LayOutPageSystems(0);
    PositionPageStaves(0);
    if (shape.notation && !FinishNotation(shape.measures))
        return false;
    return true;
}

// Turns a staff of a finished score into another kind and positions the page again. The string
// count matters only for tablature.
void SetLaidOutStaffKind(int staff, uint8_t kind, int strings)
{
    StaffRecord& record = CurrentStaves[staff];
    record.kind = kind;
    if (kind == kStaffTablature) {
        record.tablature.strings = static_cast<uint16_t>(strings);
        // All eight pitches are filled whatever the string count is. The first six are the usual
        // guitar tuning from low E to high E as MIDI numbers.
        static const uint8_t kOpen[8] = {40, 45, 50, 55, 59, 64, 69, 74};
        for (int i = 0; i < 8; ++i)
            record.tablature.pitch[i] = kOpen[i];
    }
    PositionPageStaves(0);
}

namespace {

// Sets an item's text and style; a null text counts as empty. The measures of the item are not
// touched, so MeasureElement has to follow.
void PutItemText(ScoreTextItem& item, const wchar_t* text, RequiredFace face, uint16_t size)
{
    item.font = static_cast<uint16_t>(std::max<int16_t>(RequiredFaceIndexes[face], 0));
    item.size = size;
    item.style = 0;
    // At most 511 characters are kept so that the end mark fits behind them.
    const size_t length = text ? std::min<size_t>(wcslen(text), 511) : 0;
    wmemcpy(item.text, text ? text : L"", length);
    item.text[length] = 0;
}

// Each line's baseline below the element's top and its height, all the width
// of the widest (as the Text Elements dialog measures them).
void MeasureElement(int first, int lines)
{
    int32_t above = 0, widest = 0;
    for (int i = first; i < first + lines; ++i) {
        ScoreTextItem& item = CurrentSettings->items[i];
        const TextStyleRecord style = {item.font, item.size, item.style, 0, 0};
        TextLineMetrics metrics;
        // An empty line takes no height, so the next one moves up into its place, and its own
        // baseline and height stay as they were.
        if (!item.text[0] || !MeasureTextLine(style, item.text, &metrics))
            continue;
        item.baseline = static_cast<uint16_t>(above + metrics.ascent);
        item.lineHeight = static_cast<uint16_t>(metrics.height);
        widest = std::max(widest, metrics.width);
        above += item.lineHeight;
    }
    // A second pass is needed because the widest line is known only after all are measured. Empty
    // lines get the width too, and an element without text gets 0.
    for (int i = first; i < first + lines; ++i)
        CurrentSettings->items[i].width = static_cast<uint16_t>(widest);
}

} // namespace

// Fills the page texts of the current score, measures them and positions the page again. Fonts are
// looked up through RequiredFaceIndexes at this moment, so a test font list must be installed
// before the call and not after it.
void SetLaidOutPageTexts(const LaidOutPageTexts& texts)
{
    ScoreTextItem* items = CurrentSettings->items;
    for (int i = 0; i < 3; ++i)
        PutItemText(items[kTitleItem + i], texts.title[i], kFaceTimes, i == 0 ? 24 : 14);
    for (int i = 0; i < 3; ++i)
        PutItemText(items[kInstructionsItem + i], texts.instructions[i], kFaceTimes, 12);
    for (int i = 0; i < 4; ++i)
        PutItemText(items[kComposerItem + i], texts.composer[i], kFaceTimes, 12);
    for (int i = 0; i < 6; ++i)
        PutItemText(items[kCopyrightItem + i], texts.copyright[i], kFaceTahoma, 9);
    // Each group is measured as one element whose lines stack up, so the counts must match those
    // of the loops above.
    MeasureElement(kTitleItem, 3);
    MeasureElement(kInstructionsItem, 3);
    MeasureElement(kComposerItem, 4);
    MeasureElement(kCopyrightItem, 6);

    PutItemText(items[kHeader1Item], texts.header, kFaceTahoma, 10);
    items[kHeader1Item].firstPage = texts.headerFirstPage;
    items[kHeader1Item].pageOffset = texts.headerPageOffset;
    PutItemText(items[kFooter1Item], texts.footer, kFaceTahoma, 10);
    MeasureElement(kHeader1Item, 1);
    MeasureElement(kFooter1Item, 1);
    PositionPageStaves(0);
}
