// A program folder of its own for tests of the device and drum-map
// definitions: ProgramFolder points at it while the test runs, and the
// definition folders made in it and in the user's local application data
// folder are removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "frame/Frame.h"

class DefinitionFolderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ProgramFolder;
        wcscpy(ProgramFolder, temp.Path(L"program").c_str());
        CreateDirectoryW(ProgramFolder, nullptr);
        wchar_t local[MAX_PATH] = L"";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)));
        userRoot = local;
    }

    void TearDown() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            RemoveTree(*it);
        wcscpy(ProgramFolder, saved.c_str());
    }

    // A folder below the program folder ("Devices") or, with user set, below
    // the user's folder of the program ("Wexa\Stavio 5\Devices"); made when
    // missing and removed after the test.
    std::wstring Folder(const std::wstring& below, bool user = false)
    {
        std::wstring path = user ? userRoot : std::wstring(ProgramFolder);
        size_t start = 0;
        while (start <= below.size()) {
            const size_t end = below.find(L'\\', start);
            path += L"\\" + below.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            if (CreateDirectoryW(path.c_str(), nullptr))
                made.push_back(path);
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        return path;
    }

    static std::wstring Write(const std::wstring& folder, const std::wstring& name, const std::string& bytes)
    {
        const std::wstring path = folder + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        if (!bytes.empty())
            ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    static void RemoveTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(path);
                } else {
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(path.c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    // A file deleted when this goes out of scope: for files written into the
    // user's folders, which other programs of the prefix may have made before
    // the test (and then outlive it).
    struct RemovedAfterwards {
        std::wstring path;
        ~RemovedAfterwards() { DeleteFileW(path.c_str()); }
    };

    TempFolder temp;
    std::wstring saved;
    std::wstring userRoot;
    std::vector<std::wstring> made;
};
