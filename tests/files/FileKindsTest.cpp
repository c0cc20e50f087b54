// File kinds from the first 8 bytes of real files.
#include "files/ScoreFiles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The count is given because many signatures hold zero bytes, where a length taken from the text
// would stop early.
std::vector<uint8_t> Bytes(const char* text, size_t count)
{
    return std::vector<uint8_t>(text, text + count);
}

// Four signature bytes, then a little-endian second word.
std::vector<uint8_t> WithWord(const char* signature, uint32_t word)
{
    // The lowest byte goes first: 64 gives 40 00 00 00 in hex, and 0x40000000 gives 00 00 00 40,
    // which is 64 in big-endian order.
    std::vector<uint8_t> bytes = Bytes(signature, 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
    return bytes;
}

}  // namespace

TEST(FileKinds, EverySignature)
{
    // The first four bytes settle most kinds. SCOR also needs its second word: exactly 64 in
    // little-endian order is kind 2, while 63 or a big-endian 64 stays a score, kind 0. RO counts
    // only with the zeros after it. XML is known by its opening characters in single bytes or
    // UTF-16LE, and a byte order mark before them gives -1, as does any signature in lower case.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t kind;
    } rows[] = {
        {"SCOW", WithWord("SCOW", 0x420), 0},
        {"SCO5", WithWord("SCO5", 64), 0},
        {"SCOR score", WithWord("SCOR", 0x300), 0},
        {"SCOR 63", WithWord("SCOR", 63), 0},
        {"SCOR 64 big-endian", WithWord("SCOR", 0x40000000), 0},
        {"SCOR+64 sequencer", WithWord("SCOR", 64), 2},
        {"ZBOT", WithWord("ZBOT", 1), 0},
        {"ZBO6", WithWord("ZBO6", 1), 0},
        {"ZBO[", WithWord("ZBO[", 1), 0},
        {"MThd", Bytes("MThd\0\0\0\6\0\1", 10), 1},
        {"RO00", Bytes("RO\0\0\x40\0\0\0", 8), 2},
        {"GXVW", WithWord("GXVW", 0), 3},
        {"GXVM", WithWord("GXVM", 0), 3},
        {"BKIM", WithWord("BKIM", 0), 4},
        {"BKIW", WithWord("BKIW", 0), 4},
        {"SCOS", WithWord("SCOS", 0), 4},
        {"BK3W", WithWord("BK3W", 0), 4},
        {"SCOX", WithWord("SCOX", 0), 4},
        {"ZBOP", WithWord("ZBOP", 0), 4},
        {"DUIT", WithWord("DUIT", 0), 4},
        {"JWKW", WithWord("JWKW", 0), 4},
        {"BKOF", WithWord("BKOF", 0), 5},
        {"XML", Bytes("<?xml version=\"1.0\"?>", 21), 6},
        {"UTF-16LE XML", Bytes("<\0?\0x\0m\0l\0", 10), 6},
        {"UTF-16LE XML with BOM", Bytes("\xFF\xFE<\0?\0x\0m\0", 10), -1},
        {"UTF-16BE XML", Bytes("\0<\0?\0x\0m", 8), -1},
        {"UTF-8 XML with BOM", Bytes("\xEF\xBB\xBF<?xml", 8), -1},
        {"lower case", WithWord("scow", 0), -1},
        {"lower case midi", Bytes("mthd\0\0\0\6", 8), -1},
        {"RO not followed by zeros", Bytes("RO\0X\0\0\0\0", 8), -1},
        {"three bytes of a signature", Bytes("SCO", 3), -1},
        {"empty", {}, -1},
        {"text", Bytes("Hello, world", 12), -1},
    };
    TempFolder folder;
    int n = 0;
    for (const auto& row : rows) {
        const std::wstring name = L"kind" + std::to_wstring(++n) + L".bin";
        // No open is needed before classifying, as the constructor has already read the head.
        CWinFile file(folder.WriteFile(name.c_str(), row.bytes).c_str());
        EXPECT_EQ(ClassifyFileKind(&file), row.kind) << row.what;
    }
}

TEST(FileKinds, NoFileOrNoFileObjectIsUnknown)
{
    TempFolder folder;
    CWinFile missing(folder.Path(L"none.stv").c_str());
    EXPECT_EQ(ClassifyFileKind(&missing), -1);
    // A null pointer is accepted and gives the same -1 as an unknown head.
    EXPECT_EQ(ClassifyFileKind(nullptr), -1);
}

TEST(FileKinds, UsesTheCachedHeadWithoutReadingTheDisk)
{
    TempFolder folder;
    const std::wstring path = folder.WriteFile(L"cached.mid", Bytes("MThd\0\0\0\6", 8));
    CWinFile file(path.c_str());
    // Replaces the file behind the object. This works because the constructor left no handle open.
    folder.WriteFile(L"cached.mid", WithWord("SCOW", 0));
    EXPECT_EQ(ClassifyFileKind(&file), 1) << "the head read at construction";
    ASSERT_EQ(file.OpenExistingFile(0), 0);
    // Unlike ClassifyFileKind, this reads the disk, so the file has to be open.
    ASSERT_EQ(file.ReadFileHead(), 0);
    EXPECT_EQ(file.CloseWinFile(), 0);
    EXPECT_EQ(ClassifyFileKind(&file), 0) << "after the head was read again";
}
