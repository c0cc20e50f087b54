// Damaged files: valid score files with bytes flipped, cut short and spliced,
// read one after another. No read may crash or hang, a refused file must say
// why with one of the reader's statuses, and nothing may be left half-loaded.
// STV_READER_MUTATIONS and STV_READER_SEED run the same harness longer
// (tools/fuzz-reader.sh).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "OldVersionFixtures.h"
#include "OtherOrderImage.h"
#include "ReaderFixture.h"

namespace {

unsigned long EnvironmentNumber(const char* name, unsigned long fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

bool IsClearStatus(uint16_t status)
{
    return status == kFileNoFreeDocument || status == kFileOutOfMemory || status == kFileInvalidData ||
           status == kFileEndOfFile || status == kFileUnsupported;
}

// A file to start from, with where the length bytes of its event records
// stand (none for older layouts).
struct Original {
    std::vector<uint8_t> bytes;
    std::vector<size_t> lengthBytes;
};

Original CurrentOriginal(std::vector<uint8_t> bytes)
{
    Original original{std::move(bytes), {}};
    const std::vector<uint8_t>& b = original.bytes;
    const FileLayout layout = FindLayout(b);
    size_t at = layout.firstMeasure;
    for (size_t m = 0; at < layout.afterMeasures; ++m) {
        const size_t capacity = LittleU32(b, at + 4);
        const size_t area = at + kFrameSize + kMeasureAttributesFileSize;
        for (size_t r = 0; size_t length = EventRecordAt(b.data() + area, capacity, r); r += length)
            original.lengthBytes.push_back(area + r + 3);
        at = area + capacity;
    }
    return original;
}

std::vector<uint8_t> Mutate(const Original& original, std::mt19937& random)
{
    std::vector<uint8_t> bytes = original.bytes;
    auto below = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0; };
    int kind = static_cast<int>(below(5));
    if (kind == 4 && original.lengthBytes.empty())
        kind = 0;
    if (kind == 4) {
        // A record's length cut by 2 to its length less 2, in steps of 2:
        // the record ends early and the next one starts inside it.
        const size_t at = original.lengthBytes[below(original.lengthBytes.size())];
        const size_t length = bytes[at];
        if (length >= 4)
            bytes[at] = static_cast<uint8_t>(length - 2 * (1 + below((length - 2) / 2)));
    } else if (kind == 0) {
        // Flip a few bits anywhere.
        for (size_t i = 0, n = 1 + below(8); i < n; ++i)
            bytes[below(bytes.size())] ^= static_cast<uint8_t>(1u << below(8));
    } else if (kind == 1) {
        // Set a byte or a word to a boundary value.
        static const uint8_t kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
        const size_t at = below(bytes.size() - 1);
        bytes[at] = kValues[below(sizeof kValues)];
        if (below(2))
            bytes[at + 1] = kValues[below(sizeof kValues)];
    } else if (kind == 2) {
        // Cut short.
        bytes.resize(below(bytes.size()));
    } else {
        // Splice: a run of the file copied over another place, or repeated.
        const size_t from = below(bytes.size());
        const size_t length = 1 + below(std::min<size_t>(256, bytes.size() - from));
        std::vector<uint8_t> run(bytes.begin() + from, bytes.begin() + from + length);
        const size_t to = below(bytes.size());
        if (below(2))
            bytes.insert(bytes.begin() + to, run.begin(), run.end());
        else
            for (size_t i = 0; i < run.size() && to + i < bytes.size(); ++i)
                bytes[to + i] = run[i];
    }
    return bytes;
}

TEST_F(ReaderFixture, MutatedFilesAreReadOrRefusedWithAClearStatus)
{
    const unsigned long count = EnvironmentNumber("STV_READER_MUTATIONS", 300);
    const unsigned long seed = EnvironmentNumber("STV_READER_SEED", 20261217);
    std::mt19937 random(seed);

    // Valid files of a few shapes to start from, in both byte orders.
    std::vector<Original> originals;
    GeneratedScoreShape small;
    small.staves = 1;
    small.measures = 2;
    GeneratedScoreShape mixed;
    for (const GeneratedScoreShape& shape : {small, mixed}) {
        const std::wstring path = SaveGenerated(shape, L"original.stv");
        originals.push_back(CurrentOriginal(TempFolder::ReadAll(path)));
        CloseAllDocuments();
    }
    originals.push_back({OtherOrderFile(originals[1].bytes), originals[1].lengthBytes});
    // And files of older layouts, which are converted before they are read.
    for (uint16_t version : {0x294, 0x300}) {
        OldScoreShape old;
        old.version = version;
        originals.push_back({BuildOldScore(old), {}});
    }

    unsigned long opened = 0, refused = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const Original& original = originals[i % originals.size()];
        const std::vector<uint8_t> bytes = Mutate(original, random);
        const std::wstring path = folder.WriteFile(L"mutated.stv", bytes);
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        const uint16_t other = CurrentDocumentIndex;
        const int result = ReadPath(path);
        if (result) {
            ++opened;
            ASSERT_EQ(FileStatus, kFileOk) << "mutation " << i;
            ASSERT_EQ(OpenDocumentCount, 2) << "mutation " << i;
        } else {
            ++refused;
            ASSERT_TRUE(IsClearStatus(FileStatus)) << "mutation " << i << " status " << FileStatus;
            ASSERT_EQ(OpenDocumentCount, 1) << "mutation " << i << ": nothing left half-loaded";
            ASSERT_EQ(CurrentDocumentIndex, other) << "mutation " << i;
        }
        CloseAllDocuments();
    }
    std::printf("reader mutations: seed %lu, %lu files, %lu opened, %lu refused\n", seed, count, opened, refused);
    EXPECT_EQ(opened + refused, count);
    EXPECT_GT(refused, 0u);
}

} // namespace
