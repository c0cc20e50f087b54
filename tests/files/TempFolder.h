// A folder of its own under the system's temporary folder for each test,
// removed with everything in it afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Full path of name inside the folder.
    std::wstring Path(const wchar_t* name) const;
    // Writes a file of these bytes and returns its full path.
    std::wstring WriteFile(const wchar_t* name, const std::vector<uint8_t>& bytes) const;
    // The bytes of a file, empty when it cannot be read.
    static std::vector<uint8_t> ReadAll(const std::wstring& path);
    // A folder of the build tree that a test program fills for the checks run after it: made
    // when missing, and emptied of the files that match pattern (such as L"*.xml").
    static void PrepareKeptFolder(const std::wstring& folder, const wchar_t* pattern);

private:
    std::wstring m_folder;
};
