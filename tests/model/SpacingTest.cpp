// Measure spacing: exact and engraver positions of notes and rests, chords of
// one voice, whole-measure rests, untouched records and measures that cannot
// be rebuilt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "OpenScoreFixture.h"
#include "RecordBuilder.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "frame/Frame.h"
#include "render/Render.h"

namespace {

constexpr uint8_t kQuarter = 3;

class Spacing : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1, 1});
        ASSERT_EQ(EnsureMeasure(0), 1);
        MeasureNode* node = DocumentMeasure(0);
        node->attr.measureTicks = 960;
        node->attr.leftOffset = 20;
        node->attr.timeWidth = 108;
        node->attr.contentWidth = 128;
        LowMemoryFlag = 0;
    }

    // Adds a note or rest (kind) to measure 0; `tag` (the staff position)
    // finds it again.
    static void Add(uint8_t kind, uint16_t time, int16_t x, uint8_t code, int8_t tag, uint8_t voice = 0,
                    uint8_t staff = 0)
    {
        const uint8_t length = kind == KindNote ? kNoteLength : kRestLength;
        ASSERT_NE(RecordBuilder(kind, code)
                      .Length(length)
                      .Time(time)
                      .Voice(voice)
                      .StaffRow(staff)
                      .X(x)
                      .Position(tag)
                      .Word(16, 123)
                      .AddTo(0),
                  nullptr);
    }

    // Adds a record of another kind to a measure with its positions.
    static uint8_t* AddObject(int16_t measure, uint8_t kind, uint8_t length, uint16_t time)
    {
        uint8_t* ev = RecordBuilder(kind).Length(length).Time(time).AddTo(measure);
        EXPECT_NE(ev, nullptr);
        return ev;
    }

    static const uint8_t* Find(int8_t tag, uint8_t kind = KindNote)
    {
        MeasureNode* node = DocumentMeasure(0);
        const uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (EventKind(area + at) == kind && !EventDeleted(area + at) && EventStaffPosition(area + at) == tag)
                return area + at;
        return nullptr;
    }

    // One page of systems holding the given measure counts, without indents,
    // over measures of the given widths; the printable width is 300 (in the
    // linear view the right edge 306): room for 307 (309) points of measures.
    static void SetUpSystems(std::initializer_list<int16_t> counts, const std::vector<int16_t>& widths,
                             bool linear = false)
    {
        CurrentDocument->header.systemHead.size = kSystemNodeStoredSize;
        ASSERT_NE(InsertPage(0, static_cast<int16_t>(counts.size())), nullptr);
        SystemNode* system = CurrentDocument->header.systemHead.next;
        for (int16_t count : counts) {
            ASSERT_NE(system, nullptr);
            system->measureCount = count;
            system->leftIndent = 0;
            system->rightIndent = 0;
            system = system->next;
        }
        RenumberSystemsAndPages();
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(widths.size() - 1)), 1);
        CurrentView->linearView = linear ? 1 : 0;
        CurrentView->pageFrame[0] = 0;
        CurrentView->pageFrame[2] = 300;
        CurrentView->secondOffset = 306;
        for (size_t m = 0; m < widths.size(); ++m) {
            DocumentMeasure(static_cast<int>(m))->attr.contentWidth = widths[m];
            DocumentMeasure(static_cast<int>(m))->attr.timeWidth = static_cast<uint16_t>(widths[m]);
        }
    }

    static std::vector<int> SystemCounts()
    {
        std::vector<int> counts;
        for (const SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
            counts.push_back(s->measureCount);
        return counts;
    }

    static std::vector<uint8_t> MeasureBytes()
    {
        MeasureNode* node = DocumentMeasure(0);
        const uint8_t* area = MeasureEvents(node);
        return std::vector<uint8_t>(area, area + node->attr.capacity);
    }
};

TEST_F(Spacing, DurationSpaceTable)
{
    const struct {
        uint16_t ticks;
        int16_t points;
    } cases[] = {{0, 9},     {79, 9},    {80, 12},   {119, 12},  {120, 15},  {239, 15}, {240, 21},
                 {359, 21},  {360, 27},  {479, 27},  {480, 30},  {719, 30},  {720, 36}, {959, 36},
                 {960, 42},  {1920, 42}, {65535, 42}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationSpace(c.ticks), c.points) << "ticks " << c.ticks;
}

// Four quarter notes of a 4/4 measure in both styles, with and without the
// measure taking its natural width.
TEST_F(Spacing, FourQuartersInBothStyles)
{
    const struct {
        int32_t exact, adjust;
        int16_t positions[4];
        uint16_t width;
    } cases[] = {
        {1, 1, {8, 44, 80, 116}, 160},
        {0, 1, {8, 29, 50, 71}, 92},
        {1, 0, {5, 30, 54, 78}, 108},    // 160 points scaled into 108
        {0, 0, {9, 34, 59, 83}, 108},    // 92 points scaled into 108
    };
    for (const auto& c : cases) {
        SetUp();
        for (int i = 0; i < 4; ++i)
            Add(KindNote, static_cast<uint16_t>(i * 240), static_cast<int16_t>(10 + i * 25), kQuarter,
                static_cast<int8_t>(i));
        SpaceMeasures(0, 1, 0, 0, 0, 7, c.exact, c.adjust, 0, 0);
        const std::string row = "exact " + std::to_string(c.exact) + " adjust " + std::to_string(c.adjust);
        for (int i = 0; i < 4; ++i) {
            const uint8_t* note = Find(static_cast<int8_t>(i));
            ASSERT_NE(note, nullptr) << row;
            EXPECT_EQ(EventX(note), c.positions[i]) << row << " note " << i;
            EXPECT_EQ(EventTime(note), i * 240) << row;
            EXPECT_EQ(EvU16(note, 16), 123) << row << ": the play duration comes back";
            EXPECT_EQ(EventLength(note), kNoteLength) << row;
        }
        const MeasureNode* node = DocumentMeasure(0);
        EXPECT_EQ(node->attr.timeWidth, c.width) << row;
        EXPECT_EQ(node->attr.contentWidth, 20 + c.width) << row;
        EXPECT_EQ(CurrentDocument->header.modified, 1) << row;
        TearDown();
    }
}

// Notes of one voice sharing a horizontal offset are one chord whatever their
// stored times; the next note follows the chord's duration. A note at an
// offset of 2048 or more keeps it, and the first placed note then stands
// behind the minimum step.
TEST_F(Spacing, ChordsByOffsetAndKeptOffsets)
{
    Add(KindNote, 0, 3000, kQuarter, 1);
    Add(KindNote, 100, 40, kQuarter, 2);
    Add(KindNote, 300, 40, kQuarter, 3);
    Add(KindNote, 900, 70, kQuarter, 4);
    SpaceMeasures(0, 0, 0, 0, 0, 7, 0, 1, 0, 0);
    EXPECT_EQ(EventX(Find(1)), 3000);
    EXPECT_EQ(EventX(Find(2)), 17);
    EXPECT_EQ(EventX(Find(3)), 17);
    EXPECT_EQ(EventX(Find(4)), 38);
    EXPECT_EQ(EventTime(Find(3)), 300) << "stored times stay";
}

TEST_F(Spacing, WholeMeasureRestsAreCentred)
{
    const struct {
        uint8_t code;
        int32_t adjust;
        bool withNote;
        int16_t x;
    } cases[] = {
        {1, 0, false, 51},   // 108 / 2 - 3
        {0, 0, true, 51},    // a breve rest too, the width kept
        {1, 1, true, 29},    // 8 + 21 + 36 for the rest of the measure: 65 / 2 - 3
    };
    for (const auto& c : cases) {
        SetUp();
        Add(KindRest, 480, 77, c.code, 6, 0);
        if (c.withNote)
            Add(KindNote, 0, 30, kQuarter, 1, 1);
        SpaceMeasures(0, 0, 0, 0, 0, 7, 0, c.adjust, 0, 0);
        const uint8_t* rest = Find(6, KindRest);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(EventX(rest), c.x) << "code " << int(c.code) << " adjust " << c.adjust;
        EXPECT_EQ(EventTime(rest), 480);
        TearDown();
    }
}

// Records outside the staff and voice ranges, tablature notes and raw notes
// keep their positions while the measure keeps its width.
TEST_F(Spacing, OtherRecordsStay)
{
    Add(KindNote, 0, 40, kQuarter, 1, 0, 0);
    Add(KindNote, 0, 41, kQuarter, 2, 0, 1);     // another staff
    Add(KindNote, 0, 42, kQuarter, 3, 5, 0);     // another voice
    Add(KindTabNote, 0, 43, kQuarter, 4, 0, 0);
    Add(KindRawNote, 0, 44, kQuarter, 5, 0, 0);
    SpaceMeasures(0, 0, 0, 0, 0, 3, 0, 0, 0, 0);
    EXPECT_EQ(EventX(Find(1)), 13);   // 8 of 65 points scaled into 108
    EXPECT_EQ(EventX(Find(2)), 41);
    EXPECT_EQ(EventX(Find(3)), 42);
    EXPECT_EQ(EventX(Find(4, KindTabNote)), 43);
    EXPECT_EQ(EventX(Find(5, KindRawNote)), 44);
}

// Ties and beam groups follow the notes they hang on, a tie that continues
// from the previous measure included.
TEST_F(Spacing, TiesAndBeamGroupsFollowTheirNotes)
{
    ASSERT_EQ(EnsureMeasure(1), 1);
    uint8_t* carried = AddObject(0, KindTie, kTieLength, 720);
    carried[6] = 0x80;
    SetEvI16(carried, 10, 90);
    SetEvI16(carried, 12, 30);
    carried[14] = 3;
    carried[15] = 3;
    uint8_t* tie = AddObject(1, KindTie, kTieLength, 0);
    SetEvI16(tie, 10, 30);
    SetEvI16(tie, 12, 50);
    tie[14] = 3;
    tie[15] = 3;
    uint8_t* group = AddObject(1, KindBeamGroup, kBeamGroupHeadLength + 32, 480);
    group[5] = 2;
    SetEvI16(group, 14, 70);
    SetEvI16(group, 16, 90);

    const struct {
        int16_t x;
        uint16_t time;
        uint8_t code, flags;
        int8_t tag;
    } notes[] = {
        {30, 0, kQuarter, kNoteTieEnds | kNoteTieStarts, 3},
        {50, 240, kQuarter, kNoteTieEnds, 3},
        {70, 480, 4, kNoteBeamed, 5},
        {90, 600, 4, kNoteBeamed, 6},
    };
    for (const auto& n : notes) {
        uint8_t* ev = AddObject(1, KindNote, kNoteLength, n.time);
        SetEvI16(ev, 10, n.x);
        ev[5] = n.code;
        ev[6] = n.flags;
        ev[12] = static_cast<uint8_t>(n.tag);
    }
    SpaceMeasures(0, 0, 1, 1, 0, 7, 1, 1, 0, 0);   // exact: 8, 44, 80, 98

    auto findKind = [](int16_t measure, uint8_t kind) -> const uint8_t* {
        MeasureNode* node = DocumentMeasure(measure);
        const uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (EventKind(area + at) == kind && !EventDeleted(area + at))
                return area + at;
        return nullptr;
    };
    const uint8_t* movedTie = findKind(1, KindTie);
    const uint8_t* movedGroup = findKind(1, KindBeamGroup);
    ASSERT_NE(movedTie, nullptr);
    ASSERT_NE(movedGroup, nullptr);
    EXPECT_EQ(EvI16(movedTie, 10), 8);
    EXPECT_EQ(EvI16(movedTie, 12), 44);
    EXPECT_EQ(EvI16(movedGroup, 14), 80);
    EXPECT_EQ(EvI16(movedGroup, 16), 98);
    EXPECT_EQ(movedGroup[7] & kEventTransient, 0) << "the group was laid out again, which takes its mark";
    EXPECT_EQ(EvI16(findKind(0, KindTie), 12), 8) << "the carried tie ends at the moved note";
    EXPECT_EQ(EvI16(findKind(0, KindTie), 10), 90);
}

// Line marks follow the notes their start and end points hang on. Notes at
// 2, 20, 90 and 100 go to 5, 30, 54 and 78 (exact spacing, the width kept);
// mark points count from the barline, 20 points before the content. A
// control point in the moved point's measure goes along as the move asks and
// stays between the ends and inside the measure.
TEST_F(Spacing, LineMarksFollowTheirNotes)
{
    ASSERT_EQ(EnsureMeasure(1), 1);
    for (int16_t m = 0; m < 2; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        node->attr.measureTicks = 960;
        node->attr.leftOffset = 20;
        node->attr.timeWidth = 108;
        node->attr.contentWidth = 128;
        const int16_t xs[4] = {2, 20, 90, 100};
        for (int i = 0; i < 4; ++i) {
            uint8_t* note = AddObject(m, KindNote, kNoteLength, static_cast<uint16_t>(i * 240));
            SetEvI16(note, 10, xs[i]);
            note[5] = kQuarter;
            note[12] = static_cast<uint8_t>(i);
        }
    }
    const struct {
        const char* name;
        int16_t start, control, end;
        uint16_t endMeasure, controlMeasure;
        int16_t newStart, newControl, newEnd;
    } cases[] = {
        // Start +10, end -22.
        {"control near the start goes with the start", 40, 45, 120, 0, 0, 50, 55, 98},
        {"control near the end goes with the end", 40, 115, 120, 0, 0, 50, 93, 98},
        // Start -36 takes the control along, which would end left of it.
        {"control kept right of the start", 110, 100, 120, 0, 0, 74, 75, 98},
        {"across a barline the control moves with the start, within the measure", 40, 125, 70, 1, 0, 50, 128, 70},
        {"a control point in another measure stays", 40, 30, 70, 1, 1, 50, 30, 70},
        // The end lies at the third note of measure 1 (-36).
        {"a control by the end moves with it, not left of the barline", 70, 20, 110, 1, 1, 70, 0, 74},
        {"points at no note stay", 60, 65, 80, 0, 0, 60, 65, 80},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        uint8_t* mark = AddObject(0, KindMark, 28, 0);
        mark[5] = 33;
        mark[kLineMarkStartHeight] = static_cast<uint8_t>(100 + i);   // tells the marks apart
        SetEvI16(mark, kLineMarkStartX, c.start);
        SetEvI16(mark, kLineMarkControlX, c.control);
        SetEvU16(mark, kLineMarkEndMeasure, c.endMeasure);
        SetEvI16(mark, kLineMarkEndX, c.end);
        SetEvU16(mark, kLineMarkControlMeasure, c.controlMeasure);
    }
    SpaceMeasures(0, 0, 0, 1, 0, 7, 1, 0, 0, 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const uint8_t* mark = Find(static_cast<int8_t>(100 + i), KindMark);
        ASSERT_NE(mark, nullptr) << c.name;
        EXPECT_EQ(EvI16(mark, kLineMarkStartX), c.newStart) << c.name;
        EXPECT_EQ(EvI16(mark, kLineMarkControlX), c.newControl) << c.name;
        EXPECT_EQ(EvI16(mark, kLineMarkEndX), c.newEnd) << c.name;
    }
}

// Width weights follow the content widths and add up to 200 per measure of
// each system, the last measure taking the rounding.
TEST_F(Spacing, WidthWeightsPerSystem)
{
    CurrentDocument->header.systemHead.size = kSystemNodeStoredSize;
    ASSERT_NE(InsertPage(0, 2), nullptr);
    SystemNode* first = CurrentDocument->header.systemHead.next;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    first->measureCount = 3;
    first->next->measureCount = 2;
    RenumberSystemsAndPages();
    ASSERT_EQ(EnsureMeasure(5), 1);
    const struct {
        uint16_t width, weight;
    } rows[] = {{10, 194}, {10, 194}, {11, 212}, {108, 200}, {108, 200}, {77, 200}};   // measure 5 lies beyond the systems
    for (int m = 0; m < 6; ++m) {
        DocumentMeasure(m)->attr.timeWidth = rows[m].width;
        DocumentMeasure(m)->attr.weight = 200;
    }
    ComputeMeasureWeights(1, 4);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.weight, rows[m].weight) << "measure " << m;
}

// Systems refilled by width: measures join a system while their right ends
// fit its room (the printable width less indents, and a 25th more). A refill
// asked from the middle of a system starts at that system's first measure, so
// each measure's width decides its own system.
TEST_F(Spacing, SystemsRefilledByWidth)
{
    const struct {
        const char* name;
        int16_t first;
        std::vector<int16_t> widths;
        std::vector<int> counts;
    } cases[] = {
        {"three of four fit", 0, {100, 100, 100, 100}, {3, 1}},
        {"from inside a system", 1, {250, 100, 100, 100}, {1, 3}},
    };
    for (const auto& c : cases) {
        SetUp();
        SetUpSystems({2, 2}, c.widths);
        RefitMeasuresPerSystem(c.first, 3);
        EXPECT_EQ(SystemCounts(), c.counts) << c.name;
        EXPECT_EQ(CurrentDocument->header.measureCount, 4) << c.name;
        TearDown();
    }
}

// When the systems run out a page is appended, and measures up to the end of
// its last system; measures added that way get the default content width.
// The linear view keeps content widths through the layout that follows.
TEST_F(Spacing, RefillAppendsPagesAndMeasures)
{
    SetUpSystems({4}, {100, 100, 100, 100}, true);
    RefitMeasuresPerSystem(0, 3);

    EXPECT_EQ(CurrentDocument->header.pageCount, 2);
    // The new system copied the count of three; the two measures added to
    // fill it fit beside the fourth.
    EXPECT_EQ(SystemCounts(), (std::vector<int>{3, 3}));
    const SystemNode* second = GetSystemNode(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->page, 1);
    EXPECT_EQ(second->firstMeasure, 3);
    ASSERT_EQ(CurrentDocument->header.measureCount, 6);
    // The score's last measure gives room to its final barline.
    for (int m = 0; m < 5; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.timeWidth, m < 4 ? 100 : 108) << "measure " << m;
}

// A measure too large for the spacing list or for a rebuilt measure is left
// exactly as it was, widths included, and memory is reported short.
TEST_F(Spacing, OversizedMeasuresStayUnchanged)
{
    const struct {
        int spaced, kept;
        const char* name;
    } cases[] = {
        {900, 0, "list full"},
        {1, 900, "rebuilt area too large"},
    };
    for (const auto& c : cases) {
        SetUp();
        for (int i = 0; i < c.spaced; ++i)
            Add(KindNote, 0, static_cast<int16_t>(i % 100), kQuarter, static_cast<int8_t>(i % 50));
        for (int i = 0; i < c.kept; ++i)
            Add(KindNote, 0, static_cast<int16_t>(i % 100), kQuarter, 0, 0, 1);
        MeasureNode* node = DocumentMeasure(0);
        // Picked and transient marks cleared on collection come back too.
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (EventStaff(area + at) == 0)
                area[at + 7] |= kEventPicked | kEventTransient;
        const std::vector<uint8_t> before = MeasureBytes();
        const MeasureAttributes attr = node->attr;
        SpaceMeasures(0, 0, 0, 0, 0, 7, 1, 1, 0, 0);
        EXPECT_EQ(LowMemoryFlag, 1) << c.name;
        EXPECT_EQ(DocumentMeasure(0), node) << c.name;
        EXPECT_TRUE(MeasureBytes() == before) << c.name;
        EXPECT_EQ(DocumentMeasure(0)->attr.timeWidth, attr.timeWidth) << c.name;
        EXPECT_EQ(DocumentMeasure(0)->attr.contentWidth, attr.contentWidth) << c.name;
        TearDown();
    }
}

// The music font installed with the program, listed as font 0, and a text
// face as font 1.
class SpacingWithFont : public Spacing {
protected:
    void SetUp() override
    {
        Spacing::SetUp();
        savedList = FontList;
        savedCount = FontListCount;
        savedMusic = MusicFontIndex;
        FontList = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(LOGFONTW));
        ASSERT_NE(FontList, nullptr);
        auto* fonts = static_cast<LOGFONTW*>(GlobalLock(FontList));
        wcscpy(fonts[0].lfFaceName, L"Corvina");
        fonts[0].lfCharSet = SYMBOL_CHARSET;
        wcscpy(fonts[1].lfFaceName, L"Times New Roman");
        fonts[1].lfCharSet = DEFAULT_CHARSET;
        GlobalUnlock(FontList);
        FontListCount = 2;
        MusicFontIndex = 0;
        FreeFontCache();
    }
    void TearDown() override
    {
        FreeFontCache();
        if (FontList && FontList != savedList)
            GlobalFree(FontList);
        FontList = savedList;
        FontListCount = savedCount;
        MusicFontIndex = savedMusic;
        Spacing::TearDown();
    }

    // Width of a music glyph at the font size of a staff-0 note.
    static int Glyph(uint8_t code)
    {
        uint8_t probe[kNoteLength] = {};
        probe[2] = KindNote;
        int16_t size = 0, space = 0;
        GetStaffGlyphMetrics(probe, &size, &space);
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT old = SelectScoreFont(0, dc, size, 0);
        const int width = GetGlyphWidth(dc, code);
        SelectObject(dc, old);
        DeleteDC(dc);
        return width;
    }
    static int Space()
    {
        uint8_t probe[kNoteLength] = {};
        probe[2] = KindNote;
        int16_t size = 0, space = 0;
        GetStaffGlyphMetrics(probe, &size, &space);
        return space;
    }

    HGLOBAL savedList = nullptr;
    int16_t savedCount = 0;
    int16_t savedMusic = -1;
};

TEST_F(SpacingWithFont, ExtentsFromTheMusicFont)
{
    const int head = Glyph(246), ledger = Glyph(0x5F), space = Space();
    ASSERT_GT(head, 0);
    ASSERT_GT(Glyph(35), 0);
    ASSERT_GT(space, 0);
    const int wholeRest = Glyph(183);
    const struct {
        const char* name;
        uint8_t kind, code;
        int8_t position;
        uint8_t accidental, dots, stem;
        int left, right;
    } cases[] = {
        {"quarter", KindNote, kQuarter, 6, 0, 0, 0, 0, head},
        {"sharp", KindNote, kQuarter, 6, 1, 0, 0, Glyph(35) + 1, head},
        {"flat on a ledger line", KindNote, kQuarter, 14, 2, 0, 0,
         std::max((ledger - head) / 2, Glyph(98) + space / 2), (ledger - head) / 2 + head},
        {"sharp in column 3", KindNote, kQuarter, 6, 1 | 3 << 3, 0, 0, Glyph(35) + 1 + 3 * space / 2, head},
        {"dotted", KindNote, kQuarter, 6, 0, 1, 0, 0, space + (space + 1) / 2 + 1},
        {"two dots", KindNote, kQuarter, 6, 0, 2, 0, 0, space + 2 * ((space + 1) / 2 + 1)},
        {"eighth with its flag", KindNote, 4, 6, 0, 0, 0, 0, std::max(head, Glyph(0x65))},
        {"eighth with its stem down", KindNote, 4, 6, 0, 0, 0x80, 0, head},
        {"whole rest above the staff", KindRest, 1, 10, 0, 0, 0, (ledger - wholeRest) / 2,
         (ledger - wholeRest) / 2 + wholeRest},
    };
    for (const auto& c : cases) {
        uint8_t record[kNoteLength] = {};
        record[2] = c.kind;
        record[3] = c.kind == KindNote ? kNoteLength : kRestLength;
        record[5] = c.code;
        record[12] = static_cast<uint8_t>(c.position);
        record[14] = c.dots;
        record[20] = c.stem;
        record[21] = c.accidental;
        int16_t left = -1, right = -1;
        MeasureEventExtents(record, &left, &right);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
    }
}

// In engraver spacing a wide accidental pushes its note and every later time
// right until it clears the note before, and the measure grows by as much.
TEST_F(SpacingWithFont, AccidentalsPushLaterTimesRight)
{
    for (int i = 0; i < 4; ++i)
        Add(KindNote, static_cast<uint16_t>(i * 240), static_cast<int16_t>(10 + i * 25), kQuarter,
            static_cast<int8_t>(6 + i));   // inside the staff: no ledger lines
    uint8_t* second = const_cast<uint8_t*>(Find(7));
    second[21] = 1 | 7 << 3;   // a sharp in the far column
    const int overlap = 8 + Glyph(246) + Glyph(35) + 1 + 7 * Space() / 2 - 29;
    ASSERT_GT(overlap, 0);
    SpaceMeasures(0, 0, 0, 0, 0, 7, 0, 1, 0, 0);
    EXPECT_EQ(EventX(Find(6)), 8);
    EXPECT_EQ(EventX(Find(7)), 29 + overlap);
    EXPECT_EQ(EventX(Find(8)), 50 + overlap);
    EXPECT_EQ(EventX(Find(9)), 71 + overlap);
    EXPECT_EQ(DocumentMeasure(0)->attr.timeWidth, 92 + overlap);
}

// Voices a second apart on one staff: the lower note's voice moves one line
// space right, its accidental column grows by 2, and its tie follows it.
TEST_F(SpacingWithFont, VoicesASecondApart)
{
    Add(KindNote, 0, 30, kQuarter, 6, 0);
    Add(KindNote, 0, 30, kQuarter, 2, 0);   // same chord of voice 0, a third lower
    Add(KindNote, 0, 30, kQuarter, 7, 1);
    uint8_t* lower = const_cast<uint8_t*>(Find(6));
    lower[6] = kNoteTieStarts;
    lower[21] = 1;   // a sharp in column 0
    uint8_t* tie = AddObject(0, KindTie, kTieLength, 0);
    SetEvI16(tie, 10, 30);
    SetEvI16(tie, 12, 100);
    tie[14] = 6;
    tie[15] = 6;
    SpaceMeasures(0, 0, 0, 0, 0, 7, 0, 0, 0, 0);
    const int16_t upper = EventX(Find(7));
    EXPECT_EQ(EventX(Find(6)), upper + Space());
    EXPECT_EQ(EventX(Find(2)), upper + Space()) << "the whole voice of the lower note moves";
    EXPECT_EQ((Find(6)[21] >> 3) & 7, 2);
    EXPECT_EQ(Find(6)[22] & 1, 0) << "the displaced mark is cleared";
    const uint8_t* movedTie = nullptr;
    MeasureNode* node = DocumentMeasure(0);
    const uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (EventKind(area + at) == KindTie)
            movedTie = area + at;
    ASSERT_NE(movedTie, nullptr);
    EXPECT_EQ(EvI16(movedTie, 10), upper + Space());

    // Exact spacing leaves seconds alone.
    SpaceMeasures(0, 0, 0, 0, 0, 7, 1, 0, 0, 0);
    EXPECT_EQ(EventX(Find(6)), EventX(Find(7)));
}

// Grace notes stack left of the note they lead to, the nearer one at one and
// a half times its right extent; grace notes with no note after them hang
// left of the measure's end.
TEST_F(SpacingWithFont, GraceNotes)
{
    auto grace = [](uint16_t time, int16_t x, int8_t tag) {
        Add(KindNote, time, x, 4, tag);
        uint8_t* g = const_cast<uint8_t*>(Find(tag));
        g[7] |= kEventGrace;
        g[20] = 0x80;   // stem down: no flag
    };
    grace(0, -8, 7);
    grace(0, -4, 8);
    Add(KindNote, 0, 30, kQuarter, 6);
    grace(960, 90, 9);
    // A slur from the nearer grace note (left of the content) to its note.
    uint8_t* slur = AddObject(0, KindMark, 28, 0);
    slur[5] = 33;
    slur[kLineMarkStartHeight] = 50;
    SetEvI16(slur, kLineMarkStartX, 20 - 4);
    SetEvI16(slur, kLineMarkControlX, 40);
    SetEvI16(slur, kLineMarkEndX, 20 + 30);
    SpaceMeasures(0, 0, 0, 0, 0, 7, 0, 0, 0, 0);

    int16_t left8 = 0, right8 = 0, left7 = 0, right7 = 0, left9 = 0, right9 = 0;
    MeasureEventExtents(Find(8), &left8, &right8);
    MeasureEventExtents(Find(7), &left7, &right7);
    MeasureEventExtents(Find(9), &left9, &right9);
    ASSERT_GT(right8, 0);
    const int16_t principal = EventX(Find(6));
    const int nearer = right8 + right8 / 2;
    EXPECT_EQ(EventX(Find(8)), principal - nearer);
    EXPECT_EQ(EventX(Find(7)), principal - (nearer + left8 + right7 + right7 / 2));
    EXPECT_EQ(EventX(Find(9)), 108 - (right9 + right9 / 2));
    EXPECT_EQ(EventTime(Find(9)), 960) << "grace notes keep their times";
    EXPECT_NE(Find(7)[7] & kEventGrace, 0);

    const uint8_t* moved = Find(50, KindMark);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(EvI16(moved, kLineMarkStartX), 20 + EventX(Find(8)));
    EXPECT_EQ(EvI16(moved, kLineMarkEndX), 20 + principal);
}

// Syllables too long for their notes push the later note right until 2
// points separate them, the measure growing as much; a final hyphen is
// centred in the room left to the measure's end.
TEST_F(SpacingWithFont, LyricsPushNotesApart)
{
    DocumentMeasure(0)->attr.leftOffset = 0;
    for (int i = 0; i < 4; ++i)
        Add(KindNote, static_cast<uint16_t>(i * 240), static_cast<int16_t>(10 + i * 25), kQuarter,
            static_cast<int8_t>(6 + i));
    auto lyric = [](int16_t x, const wchar_t* text) {
        const size_t chars = wcslen(text) + 1;
        const uint8_t length = static_cast<uint8_t>(20 + ((2 * chars + 1) & ~size_t(1)));
        uint8_t* ev = AddObject(0, KindLyric, length, 0);
        SetEvI16(ev, 10, x);
        SetEvU16(ev, 12, 1);
        SetEvU16(ev, 14, 12);
        for (size_t i = 0; i < chars; ++i)
            SetEvU16(ev, static_cast<int>(20 + 2 * i), static_cast<uint16_t>(text[i]));
    };
    const int half = Space() / 2;
    lyric(static_cast<int16_t>(10 + half), L"la");
    lyric(static_cast<int16_t>(35 + half), L"syllable");
    lyric(static_cast<int16_t>(55 + half), L"-");
    auto width = [](const wchar_t* text) {
        TextLineMetrics metrics{};
        EXPECT_EQ(MeasureTextLine(TextStyleRecord{1, 12, 0, 0, 0}, text, &metrics), 1);
        return static_cast<int>(metrics.width);
    };
    const int wa = width(L"la"), wb = width(L"syllable"), wh = width(L"-");
    ASSERT_LE(wa, 20) << "the first syllable stays inside the measure";
    const int d = (8 + wa / 2 + 2 + 2) - (29 - wb / 2 + 2);
    ASSERT_GT(d, 0);

    SpaceMeasures(0, 0, 0, 0, 0, 7, 0, 1, 0, 1);
    EXPECT_EQ(EventX(Find(6)), 8);
    EXPECT_EQ(EventX(Find(7)), 29 + d);
    EXPECT_EQ(EventX(Find(9)), 71 + d);
    EXPECT_EQ(DocumentMeasure(0)->attr.timeWidth, 92 + d);

    std::vector<const uint8_t*> lyrics;
    MeasureNode* node = DocumentMeasure(0);
    const uint8_t* area = MeasureEvents(node);
    for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
        if (EventKind(area + at) == KindLyric)
            lyrics.push_back(area + at);
    ASSERT_EQ(lyrics.size(), 3u);
    EXPECT_EQ(EventX(lyrics[0]), 8);
    EXPECT_EQ(EventX(lyrics[1]), 29 + d);
    const int start = (29 + d + wb / 2 + 2), end = start + wh, limit = 92 + d;
    ASSERT_LT(end, limit);
    EXPECT_EQ(EventX(lyrics[2]), wh / 2 + start + (limit - end) / 2 - 3);
}

}  // namespace
