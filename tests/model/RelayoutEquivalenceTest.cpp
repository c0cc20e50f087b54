// The short roads of layout against the long ones, on a generated score of
// 300 measures laid out by the program: after each edit of a table, laying
// out only the changed systems (LayOutChangedSystems) must leave the whole
// model byte for byte as laying out every system again does; reflow after
// measures come and go must leave the lists as its passes, taken one step at
// a time, do.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "OpenScoreFixture.h"
#include "ScoreGenerator.h"
#include "common/ByteStream.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kMeasures = 300;

// Everything layout can touch, as bytes: the header's counts, every measure
// (attributes and event area), every system with its staff entries, every
// page, the clefs at the start of the score and the view's largest line space.
std::vector<uint8_t> ModelImage()
{
    const ScoreHeader& header = CurrentDocument->header;
    std::vector<uint8_t> image;
    auto put = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        image.insert(image.end(), bytes, bytes + size);
    };
    put(&header.measureCount, sizeof header.measureCount);
    put(&header.systemCount, sizeof header.systemCount);
    put(&header.pageCount, sizeof header.pageCount);
    std::vector<uint8_t> scratch(64 * 1024);
    for (MeasureNode* m = header.measureHead.node.next; m; m = m->next) {
        ByteWriter out(scratch.data(), scratch.size());
        EXPECT_TRUE(WriteMeasureAttributesImage(out, m->attr));
        put(scratch.data(), out.Position());
        put(&m->attr.capacity, sizeof m->attr.capacity);
        put(MeasureEvents(m), m->attr.capacity);
    }
    for (SystemNode* s = header.systemHead.next; s; s = s->next) {
        ByteWriter out(scratch.data(), scratch.size());
        EXPECT_TRUE(WriteSystemNodeImage(out, *s, header.rowCount));
        put(scratch.data(), out.Position());
    }
    for (PageNode* p = header.pageHead.next; p; p = p->next) {
        ByteWriter out(scratch.data(), scratch.size());
        EXPECT_TRUE(WritePageNodeImage(out, *p));
        put(scratch.data(), out.Position());
    }
    for (int staff = 0; staff < header.staffCount; ++staff)
        put(CurrentStaves[staff].clef, sizeof CurrentStaves[staff].clef);
    put(&CurrentView->largestLineSpace, sizeof CurrentView->largestLineSpace);
    return image;
}

// Where two images first differ, for the message.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " and " + std::to_string(b[i]);
    return "none";
}

uint8_t* OpenRecord(int measure, uint8_t kind, uint8_t length, uint8_t staff, uint16_t time = 0)
{
    uint8_t* r = OpenEventSpace(static_cast<int16_t>(measure), time, length);
    if (r) {
        SetEventTime(r, time);
        SetEventKindAndVoice(r, kind, 0);
        r[3] = length;
        SetEventStaffRow(r, staff, 0);
        SetEventX(r, 4);
    }
    return r;
}

void AddKey(int measure, uint8_t staff, uint8_t key)
{
    uint8_t* r = OpenRecord(measure, KindKey, kKeyLength, staff);
    ASSERT_NE(r, nullptr);
    r[5] = key;
    r[11] = 10;
}

void AddClef(int measure, uint8_t staff, uint8_t clef)
{
    uint8_t* r = OpenRecord(measure, KindClef, kClefLength, staff, 480);
    ASSERT_NE(r, nullptr);
    r[5] = clef;
}

void DeleteKeys(int measure)
{
    ForEachLive(DocumentMeasure(measure), [](uint8_t* r) {
        if (EventKind(r) == KindKey)
            MarkEventDeleted(r);
    });
    CompactMeasure(static_cast<int16_t>(measure));
}

void SetMeter(int measure, uint8_t beats, uint8_t beatValue)
{
    MeasureNode* node = DocumentMeasure(measure);
    ASSERT_NE(node, nullptr);
    node->attr.beats = beats;
    node->attr.beatValue = beatValue;
}

void ShiftWeight(int measure, int by)
{
    MeasureNode* node = DocumentMeasure(measure);
    ASSERT_NE(node, nullptr);
    node->attr.weight = static_cast<uint16_t>(node->attr.weight + by);
}

// A text block above its row, flagged to be measured, with a text of its own.
void AddTextBlock(int measure, uint8_t staff, uint16_t time, const wchar_t* text, bool deleted = false)
{
    uint8_t* r = OpenRecord(measure, KindMark, kTextBlockLength, staff, time);
    ASSERT_NE(r, nullptr);
    r[5] = kMarkTextBlock;
    r[7] = static_cast<uint8_t>(kEventTransient | (deleted ? kEventDeleted : 0));
    SetEvI16(r, kMarkVertical, -30);
    SetEvI16(r, 14, 4);
    SetEvI16(r, 16, -40);
    SetEvI16(r, 20, 60);
    SetEvI16(r, 22, -20);
    SetEvU16(r, kTextBlockStyle, 1);
    SetEvU16(r, kTextBlockStyle + 2, 12);
    SetEvU16(r, kTextBlockStyle + 4, 1);
    SetEvU16(r, kTextBlockJustification, 1);
    const auto styled = StyledTextRecord({static_cast<uint16_t>(1 + measure % 7)}, text);
    const uint16_t index = TextPoolAdd(styled.data(), styled.size());
    ASSERT_NE(index, 0xFFFF);
    SetTextBlockPoolIndex(r, index);
}

// Takes the measuring flag off every text block and gives back where it was.
std::vector<uint8_t*> TakeTextBlockFlags()
{
    std::vector<uint8_t*> flagged;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length)
            if (IsTextBlock(area + at) && (area[at + 7] & kEventTransient)) {
                area[at + 7] &= static_cast<uint8_t>(~kEventTransient);
                flagged.push_back(area + at);
            }
    }
    return flagged;
}

int FirstMeasureOfSystem(int system)
{
    const SystemNode* s = GetSystemNode(static_cast<int16_t>(system));
    return s ? s->firstMeasure : 0;
}

// Reflow as its passes do it, one step each, through the lists' own
// operations: the oracle for the one-walk reflow.
void ReflowStepByStep()
{
    ScoreHeader& header = CurrentDocument->header;
    for (int guard = 0; guard < 100000; ++guard) {
        RenumberSystemsAndPages();
        SystemNode* last = nullptr;
        for (SystemNode* s = header.systemHead.next; s; s = s->next)
            last = s;
        ASSERT_NE(last, nullptr);
        const uint16_t lastIndex = static_cast<uint16_t>(header.systemCount - 1);
        const uint16_t pageIndex = last->page;
        PageNode* page = GetPageNode(static_cast<int16_t>(pageIndex));
        const int measures = header.measureCount;
        if (last->firstMeasure >= measures) {
            if (page->systemCount <= 1) {
                if (!page->next && pageIndex == 0)
                    break;
                DeletePage(pageIndex);
            } else {
                DeleteSystem(lastIndex);
            }
            continue;
        }
        const int end = last->firstMeasure + last->measureCount;
        if (end > measures) {
            --last->measureCount;
            continue;
        }
        if (end == measures)
            break;
        if (last->measureCount < GetPreviousSystemMeasureCount()) {
            ++last->measureCount;
            continue;
        }
        SystemNode* added = nullptr;
        if (page->systemCount < GetPreviousPageSystemCount()) {
            added = InsertSystem(pageIndex, page->systemCount);
        } else if (PageNode* newPage = InsertPage(static_cast<uint16_t>(pageIndex + 1), 1)) {
            added = GetSystemNode(static_cast<int16_t>(newPage->firstSystem));
        }
        ASSERT_NE(added, nullptr);
        added->measureCount = 1;
    }
    RenumberSystemsAndPages();
}

void ChangeMeasureCount(int count)
{
    ScoreHeader& header = CurrentDocument->header;
    if (count > header.measureCount) {
        ASSERT_EQ(EnsureMeasure(static_cast<uint16_t>(count - 1)), 1);
        return;
    }
    while (header.measureCount > count) {
        RemoveMeasureNode(static_cast<int16_t>(header.measureCount - 1));
        --header.measureCount;
    }
    DocumentMeasure(count - 1)->attr.rightBarline = 5;
}

class RelayoutEquivalence : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        CloseAllDocuments();
        InstallFontList(std::vector<const wchar_t*>(std::begin(kGeneratedFaces), std::end(kGeneratedFaces)));
        // Two copies of the same score: the short road runs on one, the long on the other.
        for (uint16_t* slot : {&m_short, &m_long})
            ASSERT_NO_FATAL_FAILURE(*slot = NewCopy());
        ASSERT_EQ(Image(m_short), Image(m_long));
    }

    void TearDown() override
    {
        CloseAllDocuments();
        RestoreFontList();
    }

    // A new document holding the generated score; its slot.
    uint16_t NewCopy()
    {
        LaidOutScoreShape shape;
        shape.staves = 3;
        shape.measures = kMeasures;
        shape.measuresPerSystem = 4;
        shape.systemsPerPage = 3;
        EXPECT_EQ(OpenDocumentSlot(0), 1);
        EXPECT_TRUE(GenerateLaidOutScore(shape));
        return CurrentDocumentIndex;
    }

    std::vector<uint8_t> Image(uint16_t slot)
    {
        SelectDocument(slot);
        return ModelImage();
    }

    void OnBoth(const std::function<void()>& change)
    {
        for (uint16_t slot : {m_short, m_long}) {
            SelectDocument(slot);
            change();
        }
    }

    uint16_t m_short = 0;
    uint16_t m_long = 0;
};

TEST_F(RelayoutEquivalence, LayingOutTheChangedSystemsEqualsLayingOutAll)
{
    const int middle = FirstMeasureOfSystem(40);   // a system start
    // Each edit stands on the ones before it, as edits follow each other.
    const struct {
        const char* edit;
        int first, last;   // the measures the edit changed
        std::function<void()> apply;
    } rows[] = {
        {"a key change inside a system", 101, 101, [] { AddKey(101, 1, 10); }},
        {"a key change at a system start", middle, middle, [&] { AddKey(middle, 0, 3); }},
        {"the same key again one system later", middle + 4, middle + 4, [&] { AddKey(middle + 4, 0, 3); }},
        {"the first of them taken away", middle, middle, [&] { DeleteKeys(middle); }},
        {"a clef change", 150, 150, [] { AddClef(150, 2, 1); }},
        {"a time signature change", 203, 203, [] { SetMeter(203, 3, 4); }},
        {"back to four four", 203, 203, [] { SetMeter(203, 4, 4); }},
        {"a change at a system start to six eight", 208, 208, [] { SetMeter(208, 6, 8); }},
        {"a wider measure", 57, 57, [] { ShiftWeight(57, 80); }},
        // (Not a key change in the first measure: the first system's entries
        // seed the keys that layout starts from and take that change, so
        // laying everything out twice differs in the key it records as replaced.)
        {"a time signature change in the first measure", 0, 0, [] { SetMeter(0, 3, 4); }},
        {"a clef change in the first measure", 0, 0, [] { AddClef(0, 1, 2); }},
        {"a key change in the last measure", kMeasures - 1, kMeasures - 1, [] { AddKey(kMeasures - 1, 1, 5); }},
        {"changes in two places", 30, 260, [] {
             AddKey(30, 0, 9);
             SetMeter(260, 2, 4);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        OnBoth(row.apply);
        SelectDocument(m_short);
        LayOutChangedSystems(static_cast<int16_t>(row.first), static_cast<int16_t>(row.last));
        SelectDocument(m_long);
        LayOutPageSystems(0);
        const std::vector<uint8_t> shortRoad = Image(m_short), longRoad = Image(m_long);
        ASSERT_TRUE(shortRoad == longRoad) << "first difference: " << FirstDifference(shortRoad, longRoad);
    }
}

// Laying out measures the flagged text blocks of the whole score afterwards;
// the layout notes them on its own walks over the measures. The oracle lays
// out with the flags taken off and then walks the score for them.
TEST_F(RelayoutEquivalence, FlaggedTextBlocksAreMeasuredAsAWalkOverTheScoreMeasuresThem)
{
    const uint16_t oracle = NewCopy();
    const int middle = FirstMeasureOfSystem(40);
    const struct {
        const char* edit;
        int first, last;
        std::function<void()> apply;
    } rows[] = {
        // A key change laid out from its system to the end of the score.
        {"blocks before, in and after the changed measures", 150, 150, [] {
             AddTextBlock(0, 0, 0, L"Allegro");
             AddTextBlock(3, 1, 240, L"dolce e cantabile");
             AddTextBlock(3, 2, 480, L"deleted", true);
             AddTextBlock(150, 0, 0, L"a tempo");
             AddTextBlock(151, 2, 0, L"poco a poco crescendo");
             AddTextBlock(kMeasures - 1, 1, 0, L"Fine");
             AddKey(150, 0, 4);
         }},
        // A wider measure changes its system alone: the blocks after it are
        // found by the walk over the measures the layout left alone.
        {"blocks past the last system laid out", 57, 57, [&] {
             AddTextBlock(20, 0, 0, L"rit.");
             AddTextBlock(57, 1, 0, L"piu mosso");
             AddTextBlock(middle, 2, 0, L"Trio");
             AddTextBlock(kMeasures - 2, 0, 0, L"D.C. al Fine");
             ShiftWeight(57, 60);
         }},
        {"no flagged block", 57, 57, [] { ShiftWeight(57, -30); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        for (uint16_t slot : {m_short, m_long, oracle}) {
            SelectDocument(slot);
            CurrentView->caretMeasure = 7;
            CurrentView->currentPage = 1;
            PositionPageStaves(1);
            row.apply();
        }
        SelectDocument(m_short);
        LayOutChangedSystems(static_cast<int16_t>(row.first), static_cast<int16_t>(row.last));
        SelectDocument(m_long);
        LayOutPageSystems(0);
        SelectDocument(oracle);
        const std::vector<uint8_t*> flagged = TakeTextBlockFlags();
        LayOutPageSystems(0);
        for (uint8_t* r : flagged)
            r[7] |= kEventTransient;
        UpdateFlaggedTextMarks(-1);

        const std::vector<uint8_t> walked = Image(oracle);
        for (uint16_t slot : {m_short, m_long}) {
            const std::vector<uint8_t> image = Image(slot);
            ASSERT_TRUE(image == walked) << (slot == m_short ? "changed systems" : "every system")
                                         << ", first difference: " << FirstDifference(image, walked);
            EXPECT_EQ(CurrentView->caretMeasure, 7) << "the view is put back";
            EXPECT_EQ(CurrentView->currentPage, 1);
        }
    }
    // The blocks were measured: a live block lost its flag and took a frame
    // of its own text; the deleted one kept its flag.
    SelectDocument(m_short);
    int measured = 0;
    ForEachLive(DocumentMeasure(151), [&](uint8_t* r) {
        if (IsTextBlock(r)) {
            EXPECT_EQ(r[7] & kEventTransient, 0);
            EXPECT_NE(EvI16(r, 20), 60) << "the frame fits the text";
            ++measured;
        }
    });
    EXPECT_EQ(measured, 1);
    MeasureNode* third = DocumentMeasure(3);
    uint8_t* area = MeasureEvents(third);
    int deleted = 0;
    for (size_t at = 0; size_t length = EventRecordAt(area, third->attr.capacity, at); at += length)
        if (IsTextBlock(area + at) && EventDeleted(area + at)) {
            EXPECT_NE(area[at + 7] & kEventTransient, 0);
            ++deleted;
        }
    EXPECT_EQ(deleted, 1);
}

TEST_F(RelayoutEquivalence, ReflowInOneWalkEqualsReflowStepByStep)
{
    const struct {
        const char* change;
        int measures;
    } rows[] = {
        {"one measure more", kMeasures + 1},
        {"a system and a half more", kMeasures + 7},
        {"many pages more", kMeasures + 211},
        {"one measure less", kMeasures + 210},
        {"back into the last system", kMeasures + 209},
        {"systems and pages fewer", kMeasures - 37},
        {"down to one system", 3},
        {"up again", kMeasures},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        OnBoth([&] { ChangeMeasureCount(row.measures); });
        SelectDocument(m_short);
        ReflowSystems();
        SelectDocument(m_long);
        ReflowStepByStep();
        LayOutPageSystems(0);
        const std::vector<uint8_t> shortRoad = Image(m_short), longRoad = Image(m_long);
        ASSERT_TRUE(shortRoad == longRoad) << "first difference: " << FirstDifference(shortRoad, longRoad);
        SelectDocument(m_short);
        EXPECT_EQ(CurrentDocument->header.measureCount, row.measures);
        const SystemNode* last = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->firstMeasure + last->measureCount, row.measures);
    }
}

} // namespace
