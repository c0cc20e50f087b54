// Score files of older format versions, built here from their layouts and
// converted into current files.
#include "files/OldScoreVersions.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include "OldVersionFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Hex(uint16_t v)
{
    char text[16];
    snprintf(text, sizeof text, "0x%X", v);
    return text;
}

std::string Name(const OldScoreShape& shape)
{
    return Hex(shape.version) + " revision " + std::to_string(shape.revision) + (shape.bigEndian ? " big-endian" : "");
}

// Converts a built file and takes the result apart.
void Convert(const OldScoreShape& shape, CurrentScoreImage* image)
{
    const std::vector<uint8_t> file = BuildOldScore(shape);
    std::vector<uint8_t> current;
    OlderScoreInfo info;
    ASSERT_EQ(0, ConvertOlderScoreImage(file.data(), file.size(), &current, &info)) << Name(shape);
    EXPECT_EQ(shape.version, info.version);
    EXPECT_EQ(shape.bigEndian, info.otherOrder);
    ASSERT_EQ("", ParseCurrentScoreImage(current, image)) << Name(shape);
}

uint16_t ConvertStatus(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> current;
    return ConvertOlderScoreImage(file.data(), file.size(), &current, nullptr);
}

StaffRecord StaffOf(const CurrentScoreImage& image, size_t staff)
{
    StaffRecord record{};
    ByteReader in(image.staves.at(staff).data(), image.staves[staff].size());
    EXPECT_TRUE(ReadStaffRecordImage(in, &record));
    return record;
}

std::wstring Wide(const uint8_t* bytes, size_t maxUnits)
{
    std::wstring text;
    for (size_t i = 0; i < maxUnits; ++i) {
        const wchar_t c = wchar_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (!c)
            break;
        text.push_back(c);
    }
    return text;
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) | (b.at(at + 1) << 8));
}

int32_t I32(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (uint32_t(b.at(at + 3)) << 24));
}

// The records of an event area, up to its end marker.
std::vector<std::vector<uint8_t>> Records(const std::vector<uint8_t>& area)
{
    std::vector<std::vector<uint8_t>> records;
    for (size_t at = 0; at + 4 <= area.size() && U16(area, at) != 0xFFFF; at += area[at + 3])
        records.emplace_back(area.begin() + at, area.begin() + at + area[at + 3]);
    return records;
}

// A record of a layout with byte lengths.
std::vector<uint8_t> Record(uint16_t time, uint8_t kind, size_t length, std::vector<std::pair<size_t, uint8_t>> bytes = {})
{
    std::vector<uint8_t> r(length, 0);
    r[0] = uint8_t(time);
    r[1] = uint8_t(time >> 8);
    r[2] = kind;
    r[3] = uint8_t(length);
    for (auto& b : bytes)
        r.at(b.first) = b.second;
    return r;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---------------------------------------------------------------------------

TEST(OldVersionsTest, EveryOlderLayoutBecomesACurrentFileWithOneRowPerStaff)
{
    struct Case {
        uint16_t version;
        uint8_t revision;
        bool voiceTablesReset;
    };
    const Case cases[] = {
        {0x100, 0, true}, {0x120, 0, true}, {0x18F, 0, true}, {0x200, 0, true}, {0x261, 0, true},
        {0x294, 0, true}, {0x296, 0, true}, {0x298, 0, true}, {0x29A, 0, true}, {0x29C, 0, true},
        {0x300, 0, true}, {0x307, 0, true}, {0x41F, 0, true}, {0x420, 0, true}, {0x420, 1, true},
        {0x420, 2, false},
    };
    for (const Case& c : cases) {
        for (bool big : {false, true}) {
            OldScoreShape shape;
            shape.version = c.version;
            shape.revision = c.revision;
            shape.bigEndian = big;
            shape.measures = {{}, {}};
            CurrentScoreImage image;
            Convert(shape, &image);
            if (testing::Test::HasFatalFailure())
                return;
            SCOPED_TRACE(Name(shape));
            EXPECT_EQ(2, image.header[50]);
            EXPECT_EQ(2, image.header[51]);
            EXPECT_EQ(2u, U16(image.header, 52));
            ASSERT_EQ(2u, image.staves.size());
            ASSERT_EQ(1u, image.systems.size());
            EXPECT_EQ(26u + 2 * 30, image.systems[0].size());
            for (size_t s = 0; s < 2; ++s) {
                const StaffRecord staff = StaffOf(image, s);
                EXPECT_EQ(std::wstring(s ? L"Cello" : L"Violin"), std::wstring(staff.name));
                EXPECT_EQ(1, staff.rows);
                EXPECT_EQ(3 + s, staff.startKey);
                EXPECT_EQ(2158u, staff.length);
                EXPECT_EQ(s * 8, staff.channel[0]);
                EXPECT_EQ(41, staff.program[0]);
                if (c.voiceTablesReset) {
                    EXPECT_EQ(0xFF, staff.device[3]);
                    EXPECT_EQ(0, staff.bankLsb[5]);
                    EXPECT_EQ(32, staff.reverb[7]);
                    EXPECT_EQ(64, staff.pan[1]);
                } else {
                    EXPECT_EQ(9, staff.bankLsb[5]);
                    EXPECT_EQ(40, staff.reverb[7]);
                    EXPECT_EQ(61, staff.pan[1]);
                }
                if (c.version < 0x307) {
                    EXPECT_EQ(-1, staff.drumMap);
                    EXPECT_EQ(15, staff.midiFlags);
                }
            }
            // Each system row is numbered and shown.
            for (size_t row = 0; row < 2; ++row) {
                const uint8_t* entry = image.systems[0].data() + 26 + 30 * row;
                EXPECT_EQ(row, entry[8]);
                EXPECT_EQ(1, entry[6] & 1);
            }
        }
    }
}

TEST(OldVersionsTest, HeaderTailsKeepTheTemplateBytesEachVersionStores)
{
    struct Case {
        uint16_t version;
        size_t length;
        size_t kept;   // template bytes from image offset 160
    };
    const Case cases[] = {{0x100, 166, 0}, {0x295, 166, 0}, {0x296, 174, 8}, {0x302, 174, 8},
                          {0x303, 194, 28}, {0x41F, 194, 28}, {0x420, 194, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.version));
        EXPECT_EQ(c.length, OldHeaderLength(c.version));
        uint8_t tail[34];
        for (size_t i = 0; i < sizeof tail; ++i)
            tail[i] = uint8_t(0x80 + i);
        uint8_t image[196];
        std::memset(image, 0x11, sizeof image);
        PlaceOldHeaderTail(c.version, tail, c.length - 160, image);
        for (size_t i = 160; i < 188; ++i)
            EXPECT_EQ(i - 160 < c.kept ? 0x86 + (i - 160) : 0, image[i]) << "image byte " << i;
        EXPECT_EQ(0x11, image[159]);
    }

    // The 16-bit staff count of older headers fills both count bytes.
    uint8_t little[196] = {};
    little[50] = 3;
    MergeOldStaffCount(little, false);
    EXPECT_EQ(3, little[51]);
    uint8_t big[196] = {};
    big[51] = 5;
    MergeOldStaffCount(big, true);
    EXPECT_EQ(5, big[50]);
}

TEST(OldVersionsTest, TextsOfTheOtherByteOrderKeepTheirCodesForTheTranslation)
{
    const uint8_t text[] = {'C', 'a', 'f', 0x8E, 0, 'x'};
    wchar_t out[8];
    EXPECT_EQ(4u, WidenOldText(text, sizeof text, out, 8, true));
    EXPECT_EQ(std::wstring(L"Caf\x8E"), std::wstring(out));
    // Bounded by the bytes given and by the room, always terminated.
    EXPECT_EQ(2u, WidenOldText(text, 2, out, 8, false));
    EXPECT_EQ(std::wstring(L"Ca"), std::wstring(out));
    EXPECT_EQ(2u, WidenOldText(text, sizeof text, out, 3, false));
    EXPECT_EQ(std::wstring(L"Ca"), std::wstring(out));
}

TEST(OldVersionsTest, StaffRecordsOfEachLayoutKeepTheirFields)
{
    // 242-byte records of revision 2: every field from its own place.
    {
        OldScoreShape shape;
        shape.version = 0x420;
        shape.revision = 2;
        CurrentScoreImage image;
        Convert(shape, &image);
        const StaffRecord s = StaffOf(image, 1);
        EXPECT_EQ(0, std::memcmp(s.chunkId, "TK01", 4));
        EXPECT_EQ(8 + 7, s.channel[7]);
        EXPECT_EQ(0xFF, s.device[0]);
        EXPECT_EQ(5, s.bankMsb[7]);
        EXPECT_EQ(66, s.pan[6]);
        EXPECT_EQ(0x80, s.midiFlags);
        EXPECT_EQ(-1, s.drumMap);
        EXPECT_EQ(2, s.nameAlign);
        EXPECT_EQ(-20, s.nameX);
        EXPECT_EQ(7, s.nameY);
        EXPECT_EQ(6, s.tablature.strings);
        EXPECT_EQ(40, s.tablature.pitch[0]);
    }
    // 112-byte records, big-endian: the string count is swapped.
    {
        OldScoreShape shape;
        shape.version = 0x300;
        shape.bigEndian = true;
        CurrentScoreImage image;
        Convert(shape, &image);
        const StaffRecord s = StaffOf(image, 0);
        EXPECT_EQ(6, s.tablature.strings);
        EXPECT_EQ(40, s.tablature.pitch[0]);
        EXPECT_EQ(0, s.bankMsb[0]);   // cleared for files without drum maps
        EXPECT_EQ(5, s.bankMsb[1]);
        EXPECT_EQ(0, s.nameX);
    }
    // 64-byte records: single bytes from their old places, grouping from flag bits.
    for (uint16_t version : {0x294, 0x298}) {
        SCOPED_TRACE(Hex(version));
        OldScoreShape shape;
        shape.version = version;
        CurrentScoreImage image;
        Convert(shape, &image);
        const StaffRecord s = StaffOf(image, 1);
        EXPECT_EQ(0x5A, s.unused2056);
        EXPECT_EQ(1, s.breakBarlines);
        EXPECT_EQ(1, s.flags);
        EXPECT_EQ(-2, s.transpose);
        EXPECT_EQ(1, s.port);
        EXPECT_EQ(1, s.clef[0]);
        EXPECT_EQ(1, s.size[0]);
        EXPECT_EQ(0x01 | 0x04 | 0x80, s.grouping[0]);
        EXPECT_EQ(101, s.gain[0]);
        EXPECT_EQ(0, s.gain[1]);
        EXPECT_EQ(11, s.channel[3]);
        EXPECT_EQ(0, s.channel[4]);
        EXPECT_EQ(44, s.program[3]);
        EXPECT_EQ(0, s.program[4]);
        EXPECT_EQ(0, s.kind);
        EXPECT_EQ(PreferenceTablature.strings, s.tablature.strings);
    }
}

TEST(OldVersionsTest, OldestRecordsAreRebuiltFromTheirWordLengths)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        size_t length;     // rebuilt
        uint8_t flags;     // byte 7 afterwards
    };
    const Case cases[] = {
        {"note", OldestRecord(0, KindNote, 9, 0x40), 22, 0x40},
        {"note with a tie group", OldestRecord(0, KindNote, 11, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x80}), 24, 0},
        {"note with two groups", OldestRecord(0, KindNote, 12, 0x80, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0}), 26, 0x80},
        {"raw note", OldestRecord(0, KindRawNote, 10, 0), 22, 0},
        {"rest", OldestRecord(0, KindRest, 8, 0x20), 18, 0x20},
        {"rest with a group", OldestRecord(0, KindRest, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x40}), 24, 0},
        {"MIDI data", OldestRecord(0, KindMidiData, 7, 0), 10, 0},
        {"clef as stored", OldestRecord(0, KindClef, 7, 0xE0), 14, 0xE0},
        {"beam of two", OldestRecord(0, KindBeamGroup, 14, 0, {0, 2}), 14 + 32, 0},
        {"beam of none", OldestRecord(0, KindBeamGroup, 5, 0, {0, 0}), 14 + 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> area = c.record;
        area.push_back(0xFF);
        area.push_back(0xFF);
        std::vector<uint8_t> records;
        ASSERT_EQ(0, ReadOldMeasures(area.data(), area.size(), &records));
        ASSERT_EQ(c.length, records.size());
        EXPECT_EQ(c.length, records[3]);
        EXPECT_EQ(c.flags, records[7]);
    }

    // Beam sub-entries of 10 bytes move into 16-byte slots.
    std::vector<uint8_t> beam = OldestRecord(0, KindBeamGroup, 14, 0, {0, 2});
    for (size_t i = 0; i < 10; ++i) {
        beam[8 + i] = uint8_t(0x10 + i);
        beam[18 + i] = uint8_t(0x30 + i);
    }
    std::vector<uint8_t> records;
    ASSERT_EQ(0, ReadOldMeasures(beam.data(), beam.size(), &records));
    EXPECT_EQ(0x10, records[14]);
    EXPECT_EQ(0x19, records[23]);
    EXPECT_EQ(0, records[24]);
    EXPECT_EQ(0x30, records[30]);
    EXPECT_EQ(2, records[5]);

    // A zero word count ends the list like the end marker.
    std::vector<uint8_t> ended = Join({OldestRecord(0, KindClef, 7, 0), {0, 0, 0x10, 0}, OldestRecord(5, KindClef, 7, 0)});
    ASSERT_EQ(0, ReadOldMeasures(ended.data(), ended.size(), &records));
    EXPECT_EQ(14u, records.size());
}

TEST(OldVersionsTest, DamagedOldestRecordsFailTheRead)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> area;
        uint16_t status;
    };
    std::vector<uint8_t> crowded;
    for (int i = 0; i < 1500; ++i) {
        const std::vector<uint8_t> note = OldestRecord(uint16_t(i), KindNote, 5, 0);
        crowded.insert(crowded.end(), note.begin(), note.end());
    }
    const Case cases[] = {
        {"shorter than the common head", OldestRecord(0, KindClef, 4, 0), 13},
        {"running past the stored area", {0, 0, KindClef, 20, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 13},
        {"head cut off", {0, 0, KindClef}, 13},
        {"beam entries past the record", OldestRecord(0, KindBeamGroup, 10, 0, {0, 2}), 13},
        {"more than the work area holds", crowded, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> records;
        EXPECT_EQ(c.status, ReadOldMeasures(c.area.data(), c.area.size(), &records));
    }

    // The same faults in a whole file fail the conversion.
    OldScoreShape shape;
    shape.version = 0x294;
    shape.measures = {OldestRecord(0, KindClef, 4, 0)};
    EXPECT_EQ(13, ConvertStatus(BuildOldScore(shape)));
    shape.measures = {crowded};
    EXPECT_EQ(8, ConvertStatus(BuildOldScore(shape)));
}

TEST(OldVersionsTest, Version294MeasuresArePlacedAndTheirPositionsScaled)
{
    OldScoreShape shape;
    shape.version = 0x294;
    std::vector<uint8_t> note = OldestRecord(0, KindNote | 2, 11, 0x40, {0x00, 0x03, 0, 0, 128});
    note[12] = 0;   // no tie groups: 22 bytes
    shape.measures = {note, {}};
    CurrentScoreImage image;
    Convert(shape, &image);
    ASSERT_FALSE(HasFatalFailure());

    // The first measure of the system starts at the system's indent + 2.
    const std::vector<uint8_t>& first = image.measureHeaders[0];
    EXPECT_EQ(32, I32(first, 26 - 6));
    EXPECT_EQ(-32, int8_t(first[17 - 6]));
    EXPECT_EQ(120, U16(first, 38 - 6));
    EXPECT_EQ(88, U16(first, 22 - 6));
    // Others keep their position; their used width is the width less the offset.
    EXPECT_EQ(112, U16(image.measureHeaders[1], 38 - 6));
    // Measures without a stored tail end with a final barline.
    EXPECT_EQ(5, image.measureHeaders[1][19 - 6]);

    const auto records = Records(image.measureEvents[0]);
    ASSERT_EQ(1u, records.size());
    const std::vector<uint8_t>& n = records[0];
    EXPECT_EQ(28u, n.size());
    EXPECT_EQ(KindNote | 2, n[2]);
    EXPECT_EQ(0x40, n[7]);
    EXPECT_EQ(0, n[8]);   // colour
    // 128/256 of the used width less 16, plus 8.
    EXPECT_EQ((120 - 16) * 128 / 256 + 8, EventX(n.data()));

    // Header: row bit set; option bits moved from the flags.
    EXPECT_EQ(0x10, image.header[61] & 0x10);
    EXPECT_EQ(0x00, image.header[61] & 0x08);
    EXPECT_EQ(0x09, image.header[63] & 0x0F);

    // Verse lines of each row below the lyric line.
    const uint8_t* entry = image.systems[0].data() + 26;
    EXPECT_EQ(int8_t(-12), int8_t(entry[22]));
}

TEST(OldVersionsTest, OldestSystemsGiveTheirMeasuresPositionsAndWidths)
{
    // Below 0x190 a system lists x, width, left offset and barlines per measure.
    OldScoreShape shape;
    shape.version = 0x18F;
    shape.measures = {{}, {}};
    CurrentScoreImage image;
    Convert(shape, &image);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t>& first = image.measureHeaders[0];
    const std::vector<uint8_t>& second = image.measureHeaders[1];
    // First of its system: placed at the indent + 2, its offset the rest of its x.
    EXPECT_EQ(32, I32(first, 26 - 6));
    EXPECT_EQ(40 - 32, int8_t(first[17 - 6]));
    EXPECT_EQ(96, U16(first, 38 - 6));
    EXPECT_EQ(96 + 8, U16(first, 22 - 6));
    EXPECT_EQ(200, U16(first, 30 - 6));
    // The next keeps the entry's x; its used width is the width less its offset.
    EXPECT_EQ(140, I32(second, 26 - 6));
    EXPECT_EQ(96 - 4, U16(second, 38 - 6));
    EXPECT_EQ(5, second[19 - 6]);
}

TEST(OldVersionsTest, LyricHyphensFollowTheNextSyllableOfTheVerse)
{
    // Layout of 0x298: byte lengths, no colour bytes, text at 18.
    auto syllable = [](uint16_t time, uint8_t verse, uint8_t flags, const char* text) {
        std::vector<uint8_t> r = Record(time, uint8_t(KindLyric | verse), 22, {{6, flags}});
        std::memcpy(r.data() + 18, text, std::strlen(text));
        return r;
    };
    OldScoreShape shape;
    shape.version = 0x298;
    shape.measures = {Join({syllable(0, 1, 0x02, "la"), syllable(0, 2, 0x02, "x"), syllable(10, 1, 0x03, "_")}),
                     Join({syllable(0, 1, 0x03, "lo")})};
    CurrentScoreImage image;
    Convert(shape, &image);
    ASSERT_FALSE(HasFatalFailure());
    const auto first = Records(image.measureEvents[0]);
    const auto second = Records(image.measureEvents[1]);
    ASSERT_EQ(3u, first.size());
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(0x01, first[0][6]);   // "la": no hyphen before, one after (the extender follows)
    EXPECT_EQ(0x00, first[1][6]);   // verse 2 stands alone
    EXPECT_EQ(0x02, first[2][6]);   // "_" keeps its bit; the next syllable has none
    EXPECT_EQ(0x01, second[0][6]);  // last of the verse keeps its own bit 0
}

TEST(OldVersionsTest, Version300RecordsTakeColourBytesAndTheCurrentSizes)
{
    OldScoreShape shape;
    shape.version = 0x300;
    const std::vector<uint8_t> note = Record(0, KindNote | 1, 22, {{5, 0x83}, {10, 0x44}});
    const std::vector<uint8_t> textBlock = Record(0, KindMark, 32, {{5, 30}, {30, 7}});
    const std::vector<uint8_t> mark = Record(10, KindMark, 14, {{5, 180}});
    const std::vector<uint8_t> chord = Record(20, KindChordSymbol, 14);
    std::vector<uint8_t> lyric = Record(30, KindLyric, 22, {{18, 'l'}, {19, 'a'}});
    const std::vector<uint8_t> curve = Record(40, KindMark, 26, {{5, 33}, {10, 10}, {14, 40}, {20, 20}});
    const std::vector<uint8_t> rest = Record(50, KindRest, 16, {{5, 0x85}, {13, 9}});
    const std::vector<uint8_t> wideRest = Record(60, KindRest, 16, {{5, 0x23}, {13, 4}});
    shape.measures = {Join({note, textBlock, mark, chord, lyric, curve}), Join({rest, wideRest})};
    CurrentScoreImage image;
    Convert(shape, &image);
    ASSERT_FALSE(HasFatalFailure());

    const auto records = Records(image.measureEvents[0]);
    ASSERT_EQ(6u, records.size());
    // Note: colour bytes inserted, flag bit copied, widened to 28.
    EXPECT_EQ(28u, records[0].size());
    EXPECT_EQ(0, records[0][8]);
    EXPECT_EQ(0x44, records[0][12]);
    EXPECT_EQ(0x08, records[0][22] & 0x08);
    // Text block: 86 bytes with its text index and the new fields.
    ASSERT_EQ(86u, records[1].size());
    EXPECT_EQ(7, records[1][32]);
    EXPECT_EQ(0, records[1][34]);
    EXPECT_EQ(1, records[1][38]);
    EXPECT_EQ(1, records[1][46]);
    EXPECT_EQ(1, records[1][50]);
    // Mark code 180: 229 after the code remap, 223 after the later shift.
    EXPECT_EQ(223, records[2][5]);
    EXPECT_EQ(16u, records[3].size());
    // Lyric text widened behind its 20-byte head.
    ASSERT_EQ(26u, records[4].size());
    EXPECT_EQ(std::wstring(L"la"), Wide(records[4].data() + 20, 3));
    // Curve middle point moved outwards by half its distance from the nearer end.
    EXPECT_EQ(40 + (40 - 20) / 2, EvI16(records[5].data(), 16));

    // Rests lose bit 7 of their code byte.
    const auto lastRecords = Records(image.measureEvents[1]);
    ASSERT_EQ(2u, lastRecords.size());
    EXPECT_EQ(0x05, lastRecords[0][5]);
    EXPECT_EQ(0x23, lastRecords[1][5]);

    // Measure headers: ending nibbles split, compressed-rest counts.
    const std::vector<uint8_t>& h0 = image.measureHeaders[0];
    EXPECT_EQ(2, U16(h0, 40 - 6));
    EXPECT_EQ(5, h0[42 - 6]);
    EXPECT_EQ(1, h0[25 - 6]);
    EXPECT_EQ(13 - 10 - 1, U16(h0, 36 - 6));
    EXPECT_EQ(4 - 1, U16(image.measureHeaders[1], 36 - 6));
    EXPECT_EQ(5, image.measureHeaders[1][19 - 6]);

    // No colour section is looked for: the colours stay the new document's.
    EXPECT_EQ(nullptr, image.Section("COLR"));
    EXPECT_EQ(nullptr, image.Section("WINI"));
    EXPECT_EQ(nullptr, image.Section("DRUM"));
}

TEST(OldVersionsTest, OlderSectionsAreWidenedIntoTheCurrentOnes)
{
    for (bool big : {false, true}) {
        OldScoreShape shape;
        shape.version = 0x420;
        shape.revision = 2;
        shape.bigEndian = big;
        CurrentScoreImage image;
        Convert(shape, &image);
        ASSERT_FALSE(HasFatalFailure());
        SCOPED_TRACE(Name(shape));

        // Title settings: 8-bit item texts widened, the margin code raised.
        const std::vector<uint8_t>* titl = image.Section("TITL");
        ASSERT_NE(nullptr, titl);
        ASSERT_EQ(21242u, titl->size());
        ScoreSettings settings{};
        std::vector<uint8_t> full(*titl);
        full.resize(sizeof(ScoreSettings), 0);
        ByteReader in(full.data(), full.size());
        ASSERT_TRUE(ReadScoreSettingsImage(in, &settings));
        EXPECT_EQ(std::wstring(L"Sonata"), std::wstring(settings.items[0].text));
        EXPECT_EQ(3, settings.items[0].font);
        EXPECT_EQ(std::wstring(L"(c) Old"), std::wstring(settings.items[14].text));
        EXPECT_EQ(5, settings.lyricStyle.font);
        // The margin code is raised by 100; the other byte order leaves that word unswapped.
        EXPECT_EQ(big ? 0x200 + 100 : 102, settings.pageSetup);

        // Window placement: the 16-byte form in the 42-byte one.
        const std::vector<uint8_t>* wini = image.Section("WINI");
        ASSERT_NE(nullptr, wini);
        ASSERT_EQ(42u, wini->size());
        EXPECT_EQ(3, U16(*wini, 0));
        EXPECT_EQ(int16_t(-3), int16_t(U16(*wini, 6)));
        EXPECT_EQ(-5, I32(*wini, 8));
        EXPECT_EQ(10, I32(*wini, 12));
        EXPECT_EQ(400, I32(*wini, 16));
        EXPECT_EQ(600, I32(*wini, 20));
        EXPECT_EQ(1, U16(*wini, 40));

        // Drum maps: names widened, the map itself kept.
        const std::vector<uint8_t>* drum = image.Section("DRUM");
        ASSERT_NE(nullptr, drum);
        ASSERT_EQ(8530u, drum->size());
        EXPECT_EQ(std::wstring(L"Kit"), Wide(drum->data() + 2, 32));
        EXPECT_EQ(std::wstring(L"Kick"), Wide(drum->data() + 66 + 36 * 64, 32));
        EXPECT_EQ(0x82, (*drum)[8258 + 72]);

        // Text pool items: the header words, then UTF-16 text.
        const std::vector<uint8_t>* text = image.Section("TEXT");
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(1, U16(*text, 2));
        const size_t itemLength = U16(*text, 8);
        EXPECT_EQ(14u + 2 * 7 + 2, itemLength);
        EXPECT_EQ(3, U16(*text, 8 + 2 + 8));
        EXPECT_EQ(std::wstring(L"Allegro"), Wide(text->data() + 8 + 2 + 14, 8));
        EXPECT_EQ(size_t(I32(*text, 4)), text->size() - 8);

        // Font names.
        const std::vector<uint8_t>* font = image.Section("FONT");
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(std::wstring(L"Times"), Wide(font->data(), 6));
        EXPECT_EQ(0, U16(*font, 12));
        EXPECT_EQ(std::wstring(L"Arial"), Wide(font->data() + 14, 6));

        // Colours of the current layout come through in the native order.
        const std::vector<uint8_t>* colr = image.Section("COLR");
        ASSERT_NE(nullptr, colr);
        EXPECT_EQ(3, (*colr)[6]);
        const size_t custom = 6 + 8 + 64;
        EXPECT_EQ(big ? 0x10 : 0x11, (*colr)[custom + 4]);
        EXPECT_EQ(0x40, (*colr)[custom + 5]);

        // The print record: only in the native order, widened.
        const std::vector<uint8_t>* prec = image.Section("PREC");
        if (big) {
            EXPECT_EQ(nullptr, prec);
        } else {
            ASSERT_NE(nullptr, prec);
            ASSERT_EQ(220u, prec->size());
            EXPECT_EQ(std::wstring(L"Old Printer"), Wide(prec->data(), 32));
            EXPECT_EQ(std::wstring(L"Letter"), Wide(prec->data() + 102, 32));
            EXPECT_EQ(90, U16(*prec, 84));
            EXPECT_EQ(220, U16(*prec, 68));
            EXPECT_EQ(0x55, (*prec)[166]);
        }
    }
}

TEST(OldVersionsTest, Version262ColoursGiveTheEventsTheirVoiceColour)
{
    for (uint16_t version : {0x261, 0x262}) {
        SCOPED_TRACE(Hex(version));
        OldScoreShape shape;
        shape.version = version;
        shape.measures = {Join({OldestRecord(0, KindNote | 2, 11, 0), OldestRecord(0, KindChordSymbol, 7, 0)})};
        CurrentScoreImage image;
        Convert(shape, &image);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<uint8_t>* colr = image.Section("COLR");
        ASSERT_NE(nullptr, colr);
        EXPECT_EQ(7, (*colr)[3]);
        EXPECT_EQ(9, (*colr)[4]);
        EXPECT_EQ(11, (*colr)[5]);
        EXPECT_EQ(4, (*colr)[0]);
        const size_t second = version == 0x262 ? 10 : 16;
        EXPECT_EQ(second, (*colr)[1]);
        EXPECT_EQ(3, (*colr)[6 + 2]);
        EXPECT_EQ(1, (*colr)[6 + 4 + second]);   // first custom colour, red

        // Notes take the element colour of their voice, chord symbols colour byte 4.
        const auto records = Records(image.measureEvents[0]);
        ASSERT_EQ(2u, records.size());
        EXPECT_EQ(3, records[0][8]);
        EXPECT_EQ(9, records[1][8]);
    }
}

TEST(OldVersionsTest, FilesThatCannotBeConvertedFailWithTheirStatus)
{
    OldScoreShape shape;
    shape.version = 0x300;
    shape.measures = {{}};
    const std::vector<uint8_t> good = BuildOldScore(shape);
    ASSERT_EQ(0, ConvertStatus(good));
    const size_t staffTable = OldScoreStaffTableOffset(shape);

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint16_t status;
    };
    std::vector<uint8_t> manyStaves = good;
    manyStaves[50] = 65;
    manyStaves[51] = 65;
    std::vector<uint8_t> noSystems = good;
    noSystems[46] = 0;
    std::vector<uint8_t> noMeasures = good;
    noMeasures[52] = 0;
    OldScoreShape oldStaves = shape;
    oldStaves.version = 0x294;
    std::vector<uint8_t> manyOldStaves = BuildOldScore(oldStaves);
    manyOldStaves[51] = 1;   // 16-bit count 256 + 2
    const std::vector<uint8_t> pageEnd(good.begin(), good.begin() + staffTable + 2 * 112 + 8 + 26);
    std::vector<uint8_t> colour = BuildOldScore([] {
        OldScoreShape s;
        s.version = 0x262;
        return s;
    }());
    // The second table of a 0x262 colour section holds at most 64 bytes.
    for (size_t at = 0; at + 4 < colour.size(); ++at)
        if (std::memcmp(colour.data() + at, "COLR", 4) == 0)
            colour[at + 8 + 6] = 65;

    const Case cases[] = {
        {"65 staves", manyStaves, 13},
        {"more than 64 staves in a 16-bit count", manyOldStaves, 13},
        {"no systems", noSystems, 13},
        {"no measures", noMeasures, 13},
        {"ends in the header", std::vector<uint8_t>(good.begin(), good.begin() + 170), 38},
        {"ends in the staff table", std::vector<uint8_t>(good.begin(), good.begin() + staffTable + 100), 38},
        {"ends after the pages", pageEnd, 38},
        {"colour counts out of range", colour, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, ConvertStatus(c.file));
    }

    // A file that ends among the sections is a file without them.
    std::vector<uint8_t> current;
    const std::vector<uint8_t> cut(good.begin(), good.end() - 40);
    ASSERT_EQ(0, ConvertOlderScoreImage(cut.data(), cut.size(), &current, nullptr));
    CurrentScoreImage image;
    EXPECT_EQ("", ParseCurrentScoreImage(current, &image));
    EXPECT_EQ(nullptr, image.Section("FONT"));
    EXPECT_NE(nullptr, image.Section("TITL"));

    // Records that grow past what one measure can hold fail the read.
    OldScoreShape full = shape;
    std::vector<uint8_t> notes;
    for (int i = 0; i < 2900; ++i) {
        const std::vector<uint8_t> n = Record(uint16_t(i), KindNote, 22);
        notes.insert(notes.end(), n.begin(), n.end());
    }
    full.measures = {notes};
    EXPECT_EQ(8, ConvertStatus(BuildOldScore(full)));

    // Current layouts and the refused version are not converted.
    EXPECT_FALSE(IsOlderScoreLayout(0x420, 3));
    EXPECT_FALSE(IsOlderScoreLayout(0x420, 4));
    EXPECT_FALSE(IsOlderScoreLayout(0x295, 0));
    EXPECT_FALSE(IsOlderScoreLayout(0x421, 0));
    EXPECT_FALSE(IsOlderScoreLayout(0x8000, 0));
    EXPECT_TRUE(IsOlderScoreLayout(0x420, 2));
    EXPECT_TRUE(IsOlderScoreLayout(0x294, 9));
}

// Where the first section frame of a built file stands: behind the last
// measure's end marker.
size_t SectionsOffset(const std::vector<uint8_t>& file)
{
    for (size_t at = file.size(); at >= 2; --at)
        if (file[at - 1] == 0xFF && file[at - 2] == 0xFF && at + 4 <= file.size() &&
            (std::memcmp(file.data() + at, "PREC", 4) == 0))
            return at;
    return file.size();
}

// Every byte of each older layout changed, and the file cut at many lengths: the
// conversion either fails with a status or gives a sound current image.
// A record shorter than its kind in the layout of its version is refused,
// before any converter widens it; one of the shortest length is taken.
TEST(OldVersionsTest, RecordsShorterThanTheirKindInTheirLayoutAreRefused)
{
    struct Row {
        const char* what;
        uint16_t version;
        uint8_t kind;
        uint8_t code;
        size_t shortest;
    };
    const Row rows[] = {
        {"note without colour bytes", 0x300, KindNote, 2, 22},
        {"note with colour bytes", 0x310, KindNote, 2, 24},
        {"note of a 0x420 revision 2 file", 0x420, KindNote, 2, 28},
        {"raw note", 0x300, KindRawNote, 3, 22},
        {"tie", 0x300, KindTie, 0, 16},
        {"tie with colour bytes", 0x310, KindTie, 0, 18},
        {"clef", 0x300, KindClef, 1, 14},
        {"text block", 0x300, KindMark, 30, 32},
        {"text block with colour bytes", 0x310, KindMark, 30, 34},
        {"slur", 0x300, KindMark, 33, 26},
        {"metronome mark", 0x310, KindMark, 50, 38},
        {"chord symbol", 0x300, KindChordSymbol, 0, 14},
        {"rest", 0x300, KindRest, 2, 16},
    };
    for (const Row& row : rows) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (big ? ", big-endian" : ""));
            OldScoreShape shape;
            shape.version = row.version;
            shape.revision = 2;
            shape.bigEndian = big;
            shape.measures = {Record(0, row.kind, row.shortest, {{5, row.code}})};
            EXPECT_EQ(0, ConvertStatus(BuildOldScore(shape)));
            shape.measures = {Record(0, row.kind, row.shortest - 2, {{5, row.code}})};
            EXPECT_EQ(kFileInvalidData, ConvertStatus(BuildOldScore(shape)));
        }
    }
}

TEST(OldVersionsTest, MutatedOlderFilesNeverGiveADamagedImage)
{
    std::vector<OldScoreShape> shapes(4);
    shapes[0].version = 0x294;
    shapes[0].measures = {Join({OldestRecord(0, KindNote, 11, 0), OldestRecord(0, KindBeamGroup, 14, 0, {0, 2}),
                               OldestRecord(0, KindLyric, 8, 0)})};
    shapes[0].withSections = false;
    shapes[1].version = 0x300;
    shapes[1].measures = {Join({Record(0, KindNote, 22), Record(0, KindLyric, 22, {{18, 'a'}}),
                               Record(0, KindBeamGroup, 30, {{5, 1}})})};
    shapes[2].version = 0x420;
    shapes[2].revision = 2;
    shapes[2].measures = {Join({Record(0, KindNote, 28), Record(0, KindChordSymbol, 20, {{16, 'C'}})})};
    shapes[3].version = 0x29A;
    shapes[3].bigEndian = true;
    shapes[3].measures = {Join({Record(0, KindMark, 30, {{5, 37}, {27, 3}}), Record(0, KindTie, 16)})};
    shapes[3].withSections = false;

    for (const OldScoreShape& shape : shapes) {
        SCOPED_TRACE(Name(shape));
        const std::vector<uint8_t> file = BuildOldScore(shape);
        // The sections past the measures are long runs of text and names; a
        // sample of their bytes is enough.
        const size_t sections = SectionsOffset(file);
        int failures = 0;
        for (size_t at = 0; at < file.size(); at += (at < sections + 16 ? 1 : 37)) {
            // One boundary value or bit flip per byte, in turn.
            const uint8_t changes[3] = {0x00, 0xFF, uint8_t(file[at] ^ 0x81)};
            for (uint8_t change : {changes[at % 3]}) {
                std::vector<uint8_t> mutated = file;
                mutated[at] = change;
                std::vector<uint8_t> current;
                if (ConvertOlderScoreImage(mutated.data(), mutated.size(), &current, nullptr) != 0)
                    continue;
                CurrentScoreImage image;
                const std::string fault = ParseCurrentScoreImage(current, &image);
                if (!fault.empty() && ++failures <= 5)
                    ADD_FAILURE() << "byte " << at << " = " << int(change) << ": " << fault;
            }
        }
        for (size_t length = 0; length < file.size(); length += (length < sections + 16 ? 5 : 41)) {
            std::vector<uint8_t> current;
            if (ConvertOlderScoreImage(file.data(), length, &current, nullptr) != 0)
                continue;
            CurrentScoreImage image;
            const std::string fault = ParseCurrentScoreImage(current, &image);
            if (!fault.empty() && ++failures <= 5)
                ADD_FAILURE() << "cut at " << length << ": " << fault;
        }
    }
}

} // namespace
