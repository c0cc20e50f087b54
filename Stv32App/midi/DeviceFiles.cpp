// MIDI device definition files: the definitions found in the Devices folders
// and the path of each.

#include "midi/MidiServices.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include "frame/Frame.h"
#include "midi/DefinitionFolders.h"

DeviceFileList MidiDeviceList = {};
// Set by the frame at start-up. It lives here, below the frame, because the
// score model reads device definitions (program names) through this file.
wchar_t ProgramFolder[MAX_PATH] = L"";

namespace {

constexpr UINT kDefaultTitleString = 15052;   // "General MIDI"
constexpr UINT kUserDevicesString = 15053;    // "\Wexa\Stavio 5\Devices\"
constexpr UINT kProgramDevicesString = 15065; // "\Devices\"
constexpr int kDeviceListBox = 1803;
constexpr DWORD kHeadBytes = 1024;
constexpr int kMaxTitleChars = 512;
constexpr DWORD kSkippedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The first bytes of a file, at most kHeadBytes; false when it cannot be read.
bool ReadHead(const wchar_t* path, char* head, DWORD* length)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    *length = 0;
    const BOOL read = ReadFile(file, head, kHeadBytes, length, nullptr);
    CloseHandle(file);
    return read && *length <= kHeadBytes;
}

const char* FindBytes(const char* data, DWORD length, const char* what)
{
    const size_t size = strlen(what);
    for (DWORD i = 0; i + size <= length; ++i)
        if (memcmp(data + i, what, size) == 0)
            return data + i;
    return nullptr;
}

// The title of a device definition (up to kMaxTitleChars characters); false
// when the bytes do not start like one or name no title.
bool DefinitionTitle(const char* head, DWORD length, wchar_t* title)
{
    if (length < 8 || (memcmp(head, "[Device]", 8) != 0 && memcmp(head, "[DEVICE]", 8) != 0))
        return false;
    const char* key = FindBytes(head, length, "TITLE=");
    if (!key)
        key = FindBytes(head, length, "Title=");
    if (!key)
        return false;
    const char* start = key + 6;
    const char* end = start;
    const char* stop = head + length;
    while (end < stop && *end != '\r' && *end != 0)
        ++end;
    // A title longer than the row keeps its first characters.
    const int bytes = static_cast<int>(end - start < kMaxTitleChars ? end - start : kMaxTitleChars);
    const int kept = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, start, bytes, title, kMaxTitleChars) : 0;
    title[kept > 0 ? kept : 0] = 0;
    return true;
}

void ScanFolder(const wchar_t* folder, HWND dialog)
{
    wchar_t pattern[MAX_PATH];
    if (wcslen(folder) + 1 >= MAX_PATH)
        return;
    wcscpy(pattern, folder);
    wcscat(pattern, L"*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    DeviceFileList& list = MidiDeviceList;
    do {
        if (found.dwFileAttributes & kSkippedAttributes)
            continue;
        // A path longer than a row is passed over.
        if (wcslen(folder) + wcslen(found.cFileName) >= MAX_PATH)
            continue;
        wchar_t path[MAX_PATH];
        wcscpy(path, folder);
        wcscat(path, found.cFileName);
        char head[kHeadBytes];
        DWORD length = 0;
        wchar_t title[kMaxTitleChars + 1];
        if (!ReadHead(path, head, &length) || !DefinitionTitle(head, length, title))
            continue;
        if (!list.rows[0][0] && wcscmp(title, list.defaultTitle) == 0)
            wcscpy(list.rows[0], path);
        wcscpy(list.rows[list.count], path);
        if (dialog) {
            const LRESULT item = SendDlgItemMessageW(dialog, kDeviceListBox, CB_ADDSTRING, 0,
                                                     reinterpret_cast<LPARAM>(title));
            if (item >= 0)
                SendDlgItemMessageW(dialog, kDeviceListBox, CB_SETITEMDATA, static_cast<WPARAM>(item),
                                    static_cast<LPARAM>(list.count));
        }
        ++list.count;
    } while (list.count < kMaxDeviceFiles && FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

void ScanDeviceFiles(HWND dialog)
{
    DeviceFileList& list = MidiDeviceList;
    list.defaultTitle[0] = 0;
    LoadStringW(GetModuleHandleW(nullptr), kDefaultTitleString, list.defaultTitle, 128);
    list.count = 1;
    list.rows[0][0] = 0;
    wchar_t folder[MAX_PATH];
    if (DefinitionFolder(ProgramFolder, kProgramDevicesString, folder))
        ScanFolder(folder, dialog);
    wchar_t local[MAX_PATH] = L"";
    if (list.count < kMaxDeviceFiles &&
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) &&
        DefinitionFolder(local, kUserDevicesString, folder))
        ScanFolder(folder, dialog);
}

void GetDeviceFilePath(int device, wchar_t* destination)
{
    if (!destination)
        return;
    if (MidiDeviceList.count == 0)
        ScanDeviceFiles(nullptr);
    const int row = device >= 0 && device < MidiDeviceList.count ? device : 0;
    wcsncpy(destination, MidiDeviceList.rows[row], MAX_PATH - 1);
    destination[MAX_PATH - 1] = 0;
}
