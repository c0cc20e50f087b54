/*
 * Makes a uniquely numbered folder under the system's temporary path on construction and deletes
 * its files, then the folder itself, on destruction. The constructor picks the name once, and
 * Path, WriteFile and the destructor build on it; ReadAll and PrepareKeptFolder take full paths
 * and use no object state. The destructor and PrepareKeptFolder share DeleteMatching for the
 * emptying.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>

TempFolder::TempFolder()
{
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // EXPECT rather than ASSERT: a fatal assertion returns from its function, which a constructor
    // does not allow.
    EXPECT_GT(length, 0u);
    // A folder left behind by an earlier run that was stopped (process ids come round again)
    // is passed over for the next name.
    static unsigned counter = 0;
    BOOL made = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 1000 && !made; ++attempt) {
        // GetTempPathW ends its path with a backslash, so the name follows directly. The counter
        // is shared by the process, so two folders alive at once differ.
        m_folder = std::wstring(temp, length) + L"stv-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++counter);
        made = CreateDirectoryW(m_folder.c_str(), nullptr);
        error = made ? 0 : GetLastError();
        // Only a taken name is worth another number; a different error ends the loop and is
        // reported below.
        if (!made && error != ERROR_ALREADY_EXISTS)
            break;
    }
    EXPECT_TRUE(made) << error;
}

namespace {

// Subfolders stay, since DeleteFileW removes files only.
void DeleteMatching(const std::wstring& folder, const wchar_t* pattern)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            DeleteFileW((folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

TempFolder::~TempFolder()
{
    DeleteMatching(m_folder, L"*");
    RemoveDirectoryW(m_folder.c_str());
}

void TempFolder::PrepareKeptFolder(const std::wstring& folder, const wchar_t* pattern)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    DeleteMatching(folder, pattern);
}

std::wstring TempFolder::Path(const wchar_t* name) const
{
    return m_folder + L"\\" + name;
}

std::wstring TempFolder::WriteFile(const wchar_t* name, const std::vector<uint8_t>& bytes) const
{
    const std::wstring path = Path(name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    if (!bytes.empty()) {
        EXPECT_TRUE(::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    }
    CloseHandle(file);
    return path;
}

std::vector<uint8_t> TempFolder::ReadAll(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        // A failed read gives an empty result, a short one is cut to the bytes that arrived.
        if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr))
            read = 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}
