// Every kind of event record in a score file: a valid record of each kind
// reads and writes back byte for byte in both byte orders, and a record
// shorter than its kind is refused as invalid data without a half-loaded
// score.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OtherOrderImage.h"
#include "ReaderFixture.h"
#include "ScoreGenerator.h"
#include "TempFolder.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint16_t kCaseTime = 0x0102;

struct KindCase {
    const char* name;
    std::vector<uint8_t> record;   // little-endian
    size_t shortest;               // the shortest record of its kind
};

// A record of `length` bytes whose 16-bit fields hold values that read apart
// in the two byte orders, then the given fields set.
std::vector<uint8_t> Shaped(uint8_t kind, uint8_t code, size_t length,
                            std::initializer_list<std::pair<int, uint16_t>> fields = {})
{
    std::vector<uint8_t> r(length, 0);
    SetEventTime(r.data(), kCaseTime);
    SetEventKindAndVoice(r.data(), kind, 0);
    r[3] = static_cast<uint8_t>(length);
    r[5] = code;
    r[8] = 3;
    for (const auto& field : fields)
        SetEvU16(r.data(), field.first, field.second);
    for (size_t at : ListedEventWords(r.data())) {
        bool given = at == 0;
        for (const auto& field : fields)
            given = given || field.first == static_cast<int>(at);
        if (!given && at + 2 <= length)
            SetEvU16(r.data(), static_cast<int>(at), static_cast<uint16_t>(0x0100 * (at / 2 % 5 + 1) + at));
    }
    return r;
}

std::vector<uint8_t> WithText(std::vector<uint8_t> r, const char* text)
{
    for (size_t i = 0; i <= strlen(text); ++i) {
        r.push_back(static_cast<uint8_t>(text[i]));
        r.push_back(0);
    }
    r[3] = static_cast<uint8_t>(r.size());
    return r;
}

// A text block to be measured: saving fits its frame to its text, as the
// layout does when the block is placed.
std::vector<uint8_t> ToBeMeasured(std::vector<uint8_t> r)
{
    r[7] = kEventTransient;
    return r;
}

std::vector<KindCase> Cases()
{
    // Font words name the test's font list; graphic marks end in their own
    // measure (the measure count at 18 and, for line marks, at 24 is 0).
    return {
        {"tempo", Shaped(KindTempo, 0, 14), 14},
        {"clef", Shaped(KindClef, 1, 16), 16},
        {"key", Shaped(KindKey, 9, 14), 14},
        {"tie", Shaped(KindTie, 4, 18), 18},
        {"beam of one segment", Shaped(KindBeamGroup, 1, 30), 30},
        {"beam of two segments, as the program makes it", Shaped(KindBeamGroup, 2, 48), 46},
        {"symbol mark", Shaped(KindMark, 3, 16), 16},
        {"graphic mark", Shaped(KindMark, 29, 28, {{18, 0}}), 28},
        {"slur", Shaped(KindMark, 33, 28, {{18, 0}, {24, 0}}), 28},
        {"text block",
         ToBeMeasured(Shaped(KindMark, kMarkTextBlock, 86,
                {{14, 4}, {16, 0xFFD8}, {18, 0}, {20, 400}, {22, 0xFFEC}, {24, 1}, {26, 12}, {28, 0}, {30, 0},
                 {32, 0}})),
         86},
        {"point list of two points", Shaped(KindMark, kMarkPointList, 38, {{18, 0}, {28, 2}, {30, 0}, {34, 0}}),
         38},
        {"metronome mark", Shaped(KindMark, kMarkMetronome, 38, {{18, 0}, {32, 2}, {34, 14}, {36, 0}}), 38},
        {"MIDI event mark", Shaped(KindMark, kMarkMidiEvent, 36, {{18, 0}, {30, 3}, {32, 10}, {34, 0}}), 36},
        {"lyric", WithText(Shaped(KindLyric, 0, 20, {{12, 1}, {14, 11}, {16, 0}}), "la"), 20},
        {"chord symbol", WithText(Shaped(KindChordSymbol, 0, 16), "C7"), 16},
        {"rest", Shaped(KindRest, 2, 18), 18},
        {"tablature note", Shaped(KindTabNote, 3, 18), 18},
        {"note", Shaped(KindNote, 2, 28), 28},
        {"raw note", Shaped(KindRawNote, 3, 28), 28},
        {"MIDI data", Shaped(KindMidiData, 0xB0, 12), 12},
    };
}

class EventKindsFixture : public ReaderFixture {
protected:
    // Saves a score of one staff and one measure that holds the record alone.
    std::vector<uint8_t> SaveWithRecord(const std::vector<uint8_t>& record)
    {
        GeneratedScoreShape shape;
        shape.staves = 1;
        shape.measures = 1;
        shape.notesPerStaff = 0;
        shape.everyKind = false;
        const std::wstring path = SaveGeneratedWith(shape, L"kind.stv", [&] {
            const auto styled = StyledTextRecord({1}, L"Allegro");
            ASSERT_EQ(TextPoolAdd(styled.data(), styled.size()), 0);
            uint8_t* space = OpenEventSpace(0, EventTime(record.data()), static_cast<uint16_t>(record.size()));
            ASSERT_NE(space, nullptr);
            memcpy(space, record.data(), record.size());
        });
        CloseAllDocuments();
        return TempFolder::ReadAll(path);
    }

    // The event area of the first measure of a file.
    static size_t AreaOf(const std::vector<uint8_t>& file)
    {
        return FindLayout(file).firstMeasure + kFrameSize + kMeasureAttributesFileSize;
    }

    // Reads the file and saves the score again; the bytes saved.
    std::vector<uint8_t> ReadAndSaveAgain(const std::vector<uint8_t>& file)
    {
        const std::wstring path = folder.WriteFile(L"read.stv", file);
        EXPECT_EQ(ReadPath(path), 1) << FileStatus;
        if (!CurrentDocument)
            return {};
        const std::vector<uint8_t> saved = TempFolder::ReadAll(SaveCurrentAs(L"again.stv"));
        CloseAllDocuments();
        return saved;
    }

    void ExpectRefused(const std::vector<uint8_t>& file, const char* what)
    {
        EXPECT_EQ(OpenDocumentSlot(0), 1);
        const uint16_t other = CurrentDocumentIndex;
        EXPECT_EQ(ReadPath(folder.WriteFile(L"short.stv", file)), 0) << what;
        EXPECT_EQ(FileStatus, kFileInvalidData) << what;
        EXPECT_EQ(OpenDocumentCount, 1) << what << ": nothing half-loaded";
        EXPECT_EQ(CurrentDocumentIndex, other) << what;
        CloseAllDocuments();
    }
};

TEST_F(EventKindsFixture, EveryKindReadsAndWritesBackByteForByteInBothByteOrders)
{
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> original = SaveWithRecord(c.record);
        const size_t area = AreaOf(original);
        ASSERT_EQ(original[area + 3], c.record.size());
        struct Order {
            const char* name;
            std::vector<uint8_t> file;
        };
        for (const Order& order : {Order{"native order", original}, Order{"other order", OtherOrderFile(original)}}) {
            SCOPED_TRACE(order.name);
            const std::vector<uint8_t> saved = ReadAndSaveAgain(order.file);
            ASSERT_FALSE(saved.empty());
            const size_t again = AreaOf(saved);
            for (size_t i = 0; i < c.record.size() + 2; ++i)
                EXPECT_EQ(saved[again + i], original[area + i]) << "byte " << i;
        }
    }
}

TEST_F(EventKindsFixture, ARecordShorterThanItsKindIsRefusedInBothByteOrders)
{
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> original = SaveWithRecord(c.record);
        const size_t area = AreaOf(original);
        for (size_t cut : {1, 2}) {
            // The record cut short, the end marker after it, the rest of the
            // measure's capacity as it was.
            std::vector<uint8_t> file = original;
            const size_t length = c.shortest - cut;
            file[area + 3] = static_cast<uint8_t>(length);
            file[area + length] = 0xFF;
            file[area + length + 1] = 0xFF;
            const std::string what = std::string(c.name) + " of " + std::to_string(length) + " bytes";
            ExpectRefused(file, what.c_str());
            ExpectRefused(OtherOrderFile(file), (what + ", other order").c_str());
        }
    }
}

// The table itself against the layout's own listing of 16-bit fields.
TEST(EventKindTable, SwapsTheFieldsTheLayoutListsAndNamesEveryKindOnce)
{
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Read from the other byte order, as the reader swaps.
        std::vector<uint8_t> swapped = OtherOrderRecord(c.record);
        EXPECT_TRUE(SwapEventWords(swapped.data(), swapped.size()));
        EXPECT_EQ(swapped, c.record);
        EXPECT_EQ(ShortestEventLength(c.record.data(), c.record.size()), c.shortest);
        bool fieldPastIt = false;
        for (size_t at : ListedEventWords(c.record.data()))
            fieldPastIt = fieldPastIt || at + 2 > c.shortest - 2;
        EXPECT_EQ(SwapEventWords(swapped.data(), c.shortest - 2), !fieldPastIt) << "cut by two bytes";
    }
    for (const EventKindRow& row : kEventKinds) {
        EXPECT_EQ(FindEventKind(row.kind), &row) << row.name;
        EXPECT_EQ(row.kind & 7, 0) << row.name;
    }
    EXPECT_EQ(FindEventKind(0xC0), nullptr);
}

} // namespace
