// The file class and the file status under the real Win32 file calls.
#include "files/ScoreFiles.h"

#include "FullDisk.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Byte i is i * 7 + 1 cut to eight bits: 1, 8, 15 and so on. As 7 is odd, 256 bytes in a row all
// differ, so data read from a wrong offset shows. The first zero is at index 73, so shorter runs
// hold none and stand apart from zero fill. A shorter run is a prefix of a longer one.
std::vector<uint8_t> Counting(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// Copies out the eight bytes the object holds; the disk is not read here.
std::vector<uint8_t> Head(const CFile& file)
{
    uint8_t head[8];
    file.GetFileHead(head);
    return std::vector<uint8_t>(head, head + 8);
}

}  // namespace

TEST(FileStatus, MapsSystemErrors)
{
    // Cut to 16 bits, 0x10000 would become 0 and pass for success, and 0x1000D would become 13.
    // 0xFFFF would fit but still maps to kFileSystemFailure, while 0xFFFE goes through unchanged.
    const struct {
        DWORD system;
        uint16_t status;
    } rows[] = {
        {ERROR_SUCCESS, 0},       {ERROR_FILE_NOT_FOUND, 2}, {ERROR_PATH_NOT_FOUND, 2},
        {ERROR_ACCESS_DENIED, 5}, {ERROR_FILE_EXISTS, 80},   {ERROR_ALREADY_EXISTS, 80},
        {ERROR_DISK_FULL, 112},   {ERROR_SHARING_VIOLATION, 32},
        // Codes the 16-bit status cannot hold are failures, never success.
        {0x10000, kFileSystemFailure}, {0x1000D, kFileSystemFailure}, {0xFFFF, kFileSystemFailure},
        {0xFFFE, 0xFFFE},
    };
    for (const auto& row : rows) {
        // MapFileError takes no argument and works from the thread's last error, so nothing that
        // could change that error may come between these two lines.
        SetLastError(row.system);
        EXPECT_EQ(MapFileError(), row.status) << "system code " << row.system;
    }
}

TEST(WinFile, MissingFileOrFolderIsNotFound)
{
    TempFolder folder;
    // Windows reports a missing file as 2 and a missing folder as 3; both must arrive as 2.
    const std::wstring paths[] = {folder.Path(L"missing.stv"), folder.Path(L"nofolder\\x.stv")};
    for (const std::wstring& path : paths) {
        std::unique_ptr<CWinFile> file(OpenWinFile(path.c_str()));
        // A path that cannot be opened still gives an object. Its head stays all zeros, which
        // match no signature, and the failure shows only when the file is opened.
        ASSERT_TRUE(file);
        EXPECT_EQ(Head(*file), std::vector<uint8_t>(8, 0));
        EXPECT_EQ(file->OpenExistingFile(0), 2);
        EXPECT_EQ(file->OpenExistingFile(1), 2);
        EXPECT_EQ(std::wstring(file->GetFilePath()), path);
        EXPECT_EQ(ClassifyFileKind(file.get()), -1);
    }
}

TEST(WinFile, CreateNewFileRefusesAnExistingFile)
{
    TempFolder folder;
    const std::wstring path = folder.WriteFile(L"there.stv", Counting(10));
    CWinFile existing(path.c_str());
    EXPECT_EQ(existing.CreateNewFile(1), 80);
    EXPECT_EQ(TempFolder::ReadAll(path), Counting(10)) << "the existing file is untouched";

    CWinFile fresh(folder.Path(L"new.stv").c_str());
    EXPECT_EQ(fresh.CreateNewFile(2), 0);
    // Created and closed again: an open without sharing succeeds, and the file is empty.
    CWinFile other(fresh.GetFilePath());
    ASSERT_EQ(other.OpenExistingFile(0), 0);
    // Starts at a value the file cannot have, so the 0 below proves that the call stored a length.
    uint64_t length = 99;
    EXPECT_EQ(other.GetFileLength(&length), 0);
    EXPECT_EQ(length, 0u);
    // The handle is open without sharing, so it has to be closed before DeleteWinFile can succeed
    // below.
    EXPECT_EQ(other.CloseWinFile(), 0);

    EXPECT_EQ(fresh.DeleteWinFile(), 0);
    EXPECT_EQ(fresh.DeleteWinFile(), 2);
}

TEST(WinFile, ReadPastTheEndGivesEndOfFileWithTheBytesThatWereThere)
{
    TempFolder folder;
    const std::vector<uint8_t> data = Counting(100);
    CWinFile file(folder.WriteFile(L"hundred.bin", data).c_str());
    ASSERT_EQ(file.OpenExistingFile(0), 0);

    std::vector<uint8_t> buffer(160, 0xEE);
    uint32_t got = 0;
    // 38 is ERROR_HANDLE_EOF. The Win32 ReadFile reports success with a short count at the end of
    // a file; the class turns a count below the one asked for, here 100 of 160, into this status.
    EXPECT_EQ(file.ReadFileBytes(160, buffer.data(), &got), 38);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 100), data);

    // The count must be set to 0 even when nothing is read, so it starts at another value.
    got = 7;
    EXPECT_EQ(file.ReadFileBytes(1, buffer.data(), &got), 38) << "at the end";
    EXPECT_EQ(got, 0u);

    ASSERT_EQ(file.SeekFile(90), 0);
    // Position 90 plus 10 bytes ends exactly at 100, which is no end-of-file status. The count
    // pointer may be null.
    EXPECT_EQ(file.ReadFileBytes(10, buffer.data(), nullptr), 0) << "exactly the rest";
    EXPECT_EQ(file.CloseWinFile(), 0);
}

TEST(WinFile, ShortWriteIsADiskFull)
{
    TempFolder folder;
    CWinFile file(folder.Path(L"full.bin").c_str());
    ASSERT_EQ(file.CreateNewFile(1), 0);
    // CreateNewFile leaves the file closed, so it is opened here, with 1 for writing.
    ASSERT_EQ(file.OpenExistingFile(1), 0);
    const std::vector<uint8_t> data = Counting(100);
    {
        WriteSeamScope halfDisk(WriteHalf);
        uint32_t written = 0;
        EXPECT_EQ(file.WriteFileBytes(100, data.data(), &written), 112);
        EXPECT_EQ(written, 50u);
    }
    {
        WriteSeamScope fullDisk(WriteNothingDiskFull);
        uint32_t written = 9;
        EXPECT_EQ(file.WriteFileBytes(100, data.data(), &written), 112);
        EXPECT_EQ(written, 0u);
    }
    uint32_t written = 0;
    EXPECT_EQ(file.WriteFileBytes(100, data.data(), &written), 0) << "the system's own write again";
    EXPECT_EQ(written, 100u);
    EXPECT_EQ(file.WriteFileBytes(0, data.data(), nullptr), 0);
    EXPECT_EQ(file.CloseWinFile(), 0);
    // 50 bytes from the halved write, none from the refused one and 100 from the last: the file
    // position moved only by what was stored.
    EXPECT_EQ(TempFolder::ReadAll(file.GetFilePath()).size(), 150u);
}

TEST(WinFile, WriteToAReadOnlyOpenIsRefused)
{
    TempFolder folder;
    CWinFile file(folder.WriteFile(L"ro.bin", Counting(4)).c_str());
    // An open with 0 allows reading only, so the write below gives 5, ERROR_ACCESS_DENIED, and
    // sets the count to 0.
    ASSERT_EQ(file.OpenExistingFile(0), 0);
    uint32_t written = 9;
    EXPECT_EQ(file.WriteFileBytes(4, "abcd", &written), 5);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(file.CloseWinFile(), 0);
    EXPECT_EQ(TempFolder::ReadAll(file.GetFilePath()), Counting(4));
}

TEST(WinFile, SeeksLengthAndFileEnd)
{
    TempFolder folder;
    CWinFile file(folder.WriteFile(L"seek.bin", Counting(64)).c_str());
    ASSERT_EQ(file.OpenExistingFile(1), 0);
    uint64_t position = 0;

    ASSERT_EQ(file.SeekFile(40), 0);
    // 40 - 15 = 25. Reading one byte there moves to 26, and 4 more give the 30 expected below.
    ASSERT_EQ(file.SeekFileRelative(-15), 0);
    ASSERT_EQ(file.GetFilePosition(&position), 0);
    EXPECT_EQ(position, 25u);
    uint8_t byte = 0;
    ASSERT_EQ(file.ReadFileBytes(1, &byte, nullptr), 0);
    EXPECT_EQ(byte, Counting(64)[25]);
    ASSERT_EQ(file.SeekFileRelative(4), 0);
    ASSERT_EQ(file.GetFilePosition(&position), 0);
    EXPECT_EQ(position, 30u);

    // 30 - 31 would be -1.
    EXPECT_NE(file.SeekFileRelative(-31), 0) << "before the start";
    ASSERT_EQ(file.GetFilePosition(&position), 0);
    EXPECT_EQ(position, 30u) << "a refused seek does not move";

    uint64_t length = 0;
    // The end is set at the current position, so the 64 bytes are cut to 30.
    ASSERT_EQ(file.SetFileEnd(), 0);
    ASSERT_EQ(file.GetFileLength(&length), 0);
    EXPECT_EQ(length, 30u);
    // Above 4294967295, so a position kept in 32 bits would come back as 705032704. The seek alone
    // does not lengthen the file.
    ASSERT_EQ(file.SeekFile(5000000000ull), 0) << "64-bit positions";
    ASSERT_EQ(file.GetFilePosition(&position), 0);
    EXPECT_EQ(position, 5000000000ull);
    ASSERT_EQ(file.SeekFile(100), 0);
    // The same call lengthens a file when the position lies past its end, here from 30 to 100.
    ASSERT_EQ(file.SetFileEnd(), 0);
    ASSERT_EQ(file.GetFileLength(&length), 0);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(file.CloseWinFile(), 0);

    const std::vector<uint8_t> after = TempFolder::ReadAll(file.GetFilePath());
    ASSERT_EQ(after.size(), 100u);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 30),
              std::vector<uint8_t>(Counting(30)));
    // Bytes 30 to 99 must read as zeros. The old bytes 30 to 63, none of them zero, must not come
    // back.
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 30, after.end()), std::vector<uint8_t>(70, 0));
}

TEST(WinFile, OperationsOnAClosedFileFail)
{
    TempFolder folder;
    // The constructor opens the file just long enough to read its head, so no handle is held when
    // the calls below are made.
    CWinFile file(folder.WriteFile(L"closed.bin", Counting(8)).c_str());
    uint8_t buffer[8];
    uint64_t value = 0;
    EXPECT_NE(file.ReadFileBytes(8, buffer, nullptr), 0);
    EXPECT_NE(file.WriteFileBytes(8, buffer, nullptr), 0);
    EXPECT_NE(file.GetFileLength(&value), 0);
    EXPECT_NE(file.SeekFile(0), 0);
    EXPECT_EQ(file.CloseWinFile(), 0) << "closing a closed file is harmless";
}

TEST(WinFile, CachesTheHeadAtConstruction)
{
    TempFolder folder;
    // A file shorter than eight bytes has the rest of its head filled with zeros.
    const struct {
        const wchar_t* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> head;
    } rows[] = {
        {L"long.bin", {'S', 'C', 'O', 'W', 1, 2, 3, 4, 5, 6}, {'S', 'C', 'O', 'W', 1, 2, 3, 4}},
        {L"eight.bin", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {L"short.bin", {'M', 'T', 'h'}, {'M', 'T', 'h', 0, 0, 0, 0, 0}},
        {L"empty.bin", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        CWinFile file(folder.WriteFile(row.name, row.bytes).c_str());
        EXPECT_EQ(Head(file), row.head) << row.name;
        // Closed again after construction: an open without sharing succeeds.
        EXPECT_EQ(file.OpenExistingFile(1), 0) << row.name;
        EXPECT_EQ(file.CloseWinFile(), 0);
    }
}

TEST(WinFile, ReadFileHeadKeepsThePosition)
{
    TempFolder folder;
    CWinFile file(folder.WriteFile(L"head.bin", Counting(20)).c_str());
    ASSERT_EQ(file.OpenExistingFile(1), 0);
    // This changes the disk but not the cached head, which keeps the bytes from construction until
    // ReadFileHead runs.
    ASSERT_EQ(file.WriteFileBytes(4, "BKOF", nullptr), 0);
    ASSERT_EQ(file.SeekFile(13), 0);
    // The head is read from offset 0 wherever the position stands, and the position is then put
    // back to 13.
    EXPECT_EQ(file.ReadFileHead(), 0);
    uint64_t position = 0;
    ASSERT_EQ(file.GetFilePosition(&position), 0);
    EXPECT_EQ(position, 13u);
    const std::vector<uint8_t> counting = Counting(8);
    EXPECT_EQ(Head(file), std::vector<uint8_t>({'B', 'K', 'O', 'F', counting[4], counting[5],
                                                counting[6], counting[7]}));
    EXPECT_EQ(file.CloseWinFile(), 0);
}

TEST(WinFile, FilesAreNotShared)
{
    TempFolder folder;
    const std::wstring path = folder.WriteFile(L"locked.stv", {'S', 'C', 'O', '5', 0, 0, 0, 0});
    // Held by a plain pointer so that the test can destroy it midway. It must be open before the
    // second object is made, or that one would read the real head.
    CWinFile* holder = OpenWinFile(path.c_str());
    ASSERT_EQ(holder->OpenExistingFile(0), 0);

    CWinFile second(path.c_str());
    EXPECT_EQ(Head(second), std::vector<uint8_t>(8, 0)) << "could not be opened to read its head";
    EXPECT_EQ(second.OpenExistingFile(0), ERROR_SHARING_VIOLATION);

    delete holder;   // closes the open handle
    EXPECT_EQ(second.OpenExistingFile(0), 0);
    // The zeros cached while the file was locked stay until the head is read again; without this
    // call the kind would be -1.
    EXPECT_EQ(second.ReadFileHead(), 0);
    EXPECT_EQ(ClassifyFileKind(&second), 0);
    EXPECT_EQ(second.CloseWinFile(), 0);
}

TEST(WinFile, OpeningAgainClosesTheHandleItHeld)
{
    TempFolder folder;
    const std::wstring path = folder.WriteFile(L"twice.stv", {'S', 'C', 'O', 'W', 0, 0, 0, 0});
    CWinFile file(path.c_str());
    ASSERT_EQ(file.OpenExistingFile(0), 0);
    // The old handle has to be closed before the new open, since it would itself refuse a second
    // one with a sharing violation.
    ASSERT_EQ(file.OpenExistingFile(1), 0);
    ASSERT_EQ(file.CloseWinFile(), 0);
    // Files are opened without sharing: a handle left open would refuse this.
    CWinFile other(path.c_str());
    EXPECT_EQ(other.OpenExistingFile(0), 0);
    EXPECT_EQ(other.CloseWinFile(), 0);
}

// The text is changed in place and keeps its length. Characters not allowed in a name become
// underscores, control characters become spaces, and every dot but the last becomes an underscore:
// "..." gives "__.". The result tells whether anything changed.
TEST(SanitizeFileName, MakesLegalFileNameParts)
{
    const struct {
        const wchar_t* in;
        const wchar_t* out;
        bool changed;
    } rows[] = {
        {L"a.b.c", L"a_b.c", true},
        {L"Violin", L"Violin", false},
        {L"1:2", L"1_2", true},
        {L"x.", L"x.", false},
        {L"", L"", false},
        {L"Vln. I/II", L"Vln. I_II", true},
        {L"\"*/:<>?\\|", L"_________", true},
        {L"tab\there\r\n", L"tab here  ", true},
        {L"...", L"__.", true},
        {L"Fl\u00FBte.stv", L"Fl\u00FBte.stv", false},
    };
    for (const auto& row : rows) {
        std::wstring text = row.in;
        std::vector<wchar_t> buffer(text.begin(), text.end());
        // The function works on a writable, zero-terminated buffer. For the empty row this
        // terminator is the whole buffer.
        buffer.push_back(0);
        EXPECT_EQ(SanitizeFileName(buffer.data()), row.changed) << "case " << testing::PrintToString(text);
        EXPECT_EQ(std::wstring(buffer.data()), std::wstring(row.out)) << "case " << testing::PrintToString(text);
    }
    EXPECT_FALSE(SanitizeFileName(nullptr));
}
