// Descrambling of the scrambled score variant, checked against a scrambler
// written here from the description of the key stream.
#include "files/ScoreFiles.h"

#include "FullDisk.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Test key material: a start near the end of the table, steps that push the
// entry index past the end, and a lane order that is not the identity.
struct TestKey {
    std::vector<uint8_t> table;
    ScrambleKey key;

    TestKey() : table(kKeyTableEntries * 4), key{}
    {
        uint32_t seed = 12345;
        for (uint8_t& byte : table) {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 16);
        }
        key.startPosition = 9770;
        const uint16_t steps[kKeyRowSteps] = {9775, 0,    1,   4000, 9000, 17, 5555, 2,   9774,
                                              3,    8191, 300, 6,    7777, 12, 4444, 9700};
        std::copy(steps, steps + kKeyRowSteps, key.rowSteps);
        const uint8_t lanes[4] = {2, 0, 3, 1};
        std::copy(lanes, lanes + 4, key.laneOrder);
        key.table = table.data();
    }

    // The key byte for the byte at offset k of a file, in closed form.
    uint8_t KeyByte(size_t k) const
    {
        const size_t position = (key.startPosition + k / 4) % kKeyTableEntries;
        const size_t entry = (position + key.rowSteps[k % kKeyRowSteps]) % kKeyTableEntries;
        return table[entry * 4 + key.laneOrder[k % 4]];
    }

    std::vector<uint8_t> Scramble(std::vector<uint8_t> bytes) const
    {
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] ^= KeyByte(k);
        return bytes;
    }
};

// A plain score image: the native signature, then varied bytes.
std::vector<uint8_t> PlainScore(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i ^ (i >> 8));
    const char signature[] = "SCOW";
    for (size_t i = 0; i < 4 && i < size; ++i)
        bytes[i] = uint8_t(signature[i]);
    return bytes;
}

}  // namespace

TEST(ScrambledScores, KeyStreamFollowsTheTableAcrossWraps)
{
    const TestKey test;
    // 80000 bytes run the position past the end of the table twice.
    for (int pass = 0; pass < 2; ++pass) {
        ResetKeyStream(&test.key);
        for (size_t k = 0; k < 80000; ++k) {
            const uint8_t byte = uint8_t(k * 31);
            ASSERT_EQ(NextKeyStreamByte(byte), uint8_t(byte ^ test.KeyByte(k))) << "byte " << k;
        }
    }
}

TEST(ScrambledScores, DescramblingInvertsTheScrambler)
{
    const TestKey test;
    TempFolder folder;
    // Shorter than a block, block edges, several blocks, past the table's end.
    const size_t sizes[] = {0, 1, 5, 1000, 8191, 8192, 8193, 16384, 20000, 40000};
    for (size_t size : sizes) {
        const std::vector<uint8_t> plain = PlainScore(size);
        const std::wstring name = L"scrambled" + std::to_wstring(size) + L".stv";
        const std::wstring path = folder.WriteFile(name.c_str(), test.Scramble(plain));
        CWinFile file(path.c_str());
        ASSERT_EQ(file.OpenExistingFile(1), 0);
        FileStatus = 77;
        EXPECT_EQ(DescrambleScoreFile(&file, &test.key), 0) << size;
        EXPECT_EQ(FileStatus, 0) << size;
        uint64_t length = 0;
        EXPECT_EQ(file.GetFileLength(&length), 0);
        EXPECT_EQ(length, size);
        EXPECT_EQ(file.CloseWinFile(), 0);
        EXPECT_TRUE(TempFolder::ReadAll(path) == plain) << "size " << size;
        if (size >= 8) {
            CWinFile reread(path.c_str());
            EXPECT_EQ(ClassifyFileKind(&reread), 0) << size;
        }
    }
}

TEST(ScrambledScores, RefusedWithoutUsableKeyMaterial)
{
    TempFolder folder;
    const std::vector<uint8_t> bytes = PlainScore(300);
    TestKey broken;
    broken.key.rowSteps[16] = kKeyTableEntries;
    TestKey badLane;
    badLane.key.laneOrder[3] = 4;
    const struct {
        const char* what;
        const ScrambleKey* key;
    } rows[] = {
        {"the program's own material (not in this build)", nullptr},
        {"a row step past the table", &broken.key},
        {"a lane past the entry", &badLane.key},
    };
    for (const auto& row : rows) {
        const std::wstring path = folder.WriteFile(L"nokey.stv", bytes);
        CWinFile file(path.c_str());
        ASSERT_EQ(file.OpenExistingFile(1), 0);
        EXPECT_EQ(DescrambleScoreFile(&file, row.key), 0xFFFF) << row.what;
        EXPECT_EQ(FileStatus, 0xFFFF) << row.what;
        EXPECT_EQ(file.CloseWinFile(), 0);
        EXPECT_TRUE(TempFolder::ReadAll(path) == bytes) << row.what;
    }
}

TEST(ScrambledScores, WriteFailuresAreLeftInFileStatus)
{
    const TestKey test;
    TempFolder folder;
    const std::vector<uint8_t> scrambled = test.Scramble(PlainScore(10000));

    CWinFile readOnly(folder.WriteFile(L"ro.stv", scrambled).c_str());
    ASSERT_EQ(readOnly.OpenExistingFile(0), 0);
    EXPECT_EQ(DescrambleScoreFile(&readOnly, &test.key), 5);
    EXPECT_EQ(FileStatus, 5);
    EXPECT_EQ(readOnly.CloseWinFile(), 0);

    CWinFile filling(folder.WriteFile(L"full.stv", scrambled).c_str());
    ASSERT_EQ(filling.OpenExistingFile(1), 0);
    {
        WriteSeamScope halfDisk(WriteHalf);
        EXPECT_EQ(DescrambleScoreFile(&filling, &test.key), 112);
    }
    EXPECT_EQ(FileStatus, 112);
    EXPECT_EQ(filling.CloseWinFile(), 0);
}
