// The recent-file list: seven paths, the most recent first, shown as numbered
// items near the end of the File menu and kept under "MRUFiles" of the
// preference root.

#include "frame/Frame.h"

#include <cwchar>

#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

// Keeps the recent paths in one global array, where the first empty string is taken as the end of
// the list by both the menu and the save. Loading fills the array from the registry. Opening a
// file puts its path in front through UpdateRecentFiles, which shifts the other entries.
// InsertRecentFileItems then brings the File menu into line with the array, and OpenRecentFile
// turns a command id back into an array index. Menu ids and registry names both follow from the
// index, so a change of order shows only after the menu is refreshed and the list saved.
wchar_t RecentFileList[kRecentFiles][kRecentFileChars] = {};

namespace {

const wchar_t kRecentFilesKey[] = L"MRUFiles";

int RecentFilesInUse()
{
    int count = 0;
    while (count < kRecentFiles && RecentFileList[count][0])
        ++count;
    return count;
}

void CopyEntry(wchar_t* entry, const wchar_t* path)
{
    // wcsncpy writes no terminator when the path fills the whole count, so the last element is set
    // by hand. A longer path is cut.
    wcsncpy(entry, path, kRecentFileChars - 1);
    entry[kRecentFileChars - 1] = 0;
}

void ValueName(wchar_t* name, size_t capacity, int index)
{
    // Registry names count from 1: index 0 is "File1".
    swprintf(name, capacity, L"%ls%d", L"File", index + 1);
}

} // namespace

void RemoveRecentFile(int index)
{
    if (index < 0)
        return;
    // Each later entry moves up one place, so no gap is left. For the last index the loop does not
    // run and the entry is just emptied.
    for (int i = index; i < kRecentFiles - 1; ++i)
        wmemcpy(RecentFileList[i], RecentFileList[i + 1], kRecentFileChars);
    RecentFileList[kRecentFiles - 1][0] = 0;
}

// Puts a path at a given slot without listing it twice. With A, B, C and C added at slot 0, C is
// removed, A and B move down, and the result is C, A, B. In a full list a new path pushes out the
// last one.
void UpdateRecentFiles(int slot, const wchar_t* path)
{
    if (slot < 0 || slot >= kRecentFiles || !path || !path[0])
        return;
    wchar_t entry[kRecentFileChars];
    // The copy is made before the entries move, as path may point into the list itself. It also
    // gives the comparison below the same shortened form that the list stores.
    CopyEntry(entry, path);
    for (int i = 0; i < kRecentFiles; ++i) {
        if (wcscmp(RecentFileList[i], entry) != 0)
            continue;
        if (i == slot)
            return;
        RemoveRecentFile(i);
        break;
    }
    for (int i = kRecentFiles - 1; i > slot; --i)
        wmemcpy(RecentFileList[i], RecentFileList[i - 1], kRecentFileChars);
    wmemcpy(RecentFileList[slot], entry, kRecentFileChars);
}

void AddFileToRecentList(const CWinFile* file)
{
    if (file)
        UpdateRecentFiles(0, file->GetFilePath());
}

void FormatRecentFileLabel(wchar_t* label, int index)
{
    if (!label)
        return;
    label[0] = 0;
    if (index < 0 || index >= kRecentFiles)
        return;
    const wchar_t* path = RecentFileList[index];

    // A path under the current directory is shown from there on.
    wchar_t folder[MAX_PATH + 2] = L"";
    DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    // Zero means failure, and MAX_PATH or more means the buffer was too small. Either way the full
    // path is shown.
    if (length == 0 || length >= MAX_PATH) {
        folder[0] = 0;
        length = 0;
    }
    if (length > 0 && folder[length - 1] != L'\\') {
        folder[length++] = L'\\';
        folder[length] = 0;
    }
    if (length > 0 && wcsncmp(path, folder, length) == 0)
        path += length;

    const size_t n = wcslen(path);
    if (n < kRecentLabelChars) {
        wcscpy(label, path);
        return;
    }
    // 70 characters: the beginning, "..." and the end of the path.
    const size_t head = path[1] == L':' ? 3 : n / 2 - (n - 67) / 2;
    const size_t tail = 67 - head;
    wmemcpy(label, path, head);
    wmemcpy(label + head, L"...", 3);
    wmemcpy(label + head + 3, path + n - tail, tail);
    label[head + 3 + tail] = 0;
}

void InsertRecentFileItems(HMENU fileMenu)
{
    if (!fileMenu)
        return;
    const int count = RecentFilesInUse();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    if (count == 0) {
        // With fMask left at 0, the query below asks for no data and just tells whether the
        // separator is already there.
        DeleteMenu(fileMenu, kRecentFileSeparator, MF_BYCOMMAND);
    } else if (!GetMenuItemInfoW(fileMenu, kRecentFileSeparator, FALSE, &info)) {
        // Just before the separator that precedes Exit.
        MENUITEMINFOW separator = {};
        separator.cbSize = sizeof separator;
        separator.fMask = MIIM_FTYPE | MIIM_ID;
        separator.fType = MFT_SEPARATOR;
        separator.wID = kRecentFileSeparator;
        // Counted by position: in a menu of 10 items the new one goes to 8, before the last two.
        // The paths added later use the same rule and so land after this separator, in list order.
        InsertMenuItemW(fileMenu, GetMenuItemCount(fileMenu) - 2, TRUE, &separator);
    }

    for (int i = 0; i < count; ++i) {
        wchar_t shortened[kRecentLabelChars];
        FormatRecentFileLabel(shortened, i);
        wchar_t label[kRecentLabelChars + 8];
        swprintf(label, kRecentLabelChars + 8, L"&%d %ls", i + 1, shortened);
        const UINT id = kFirstRecentFileCommand + i;
        wchar_t shown[75] = L"";
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = shown;
        item.cch = 75;
        if (GetMenuItemInfoW(fileMenu, id, FALSE, &item)) {
            // An item whose text is already right is left alone.
            if (wcscmp(shown, label) != 0) {
                MENUITEMINFOW text = {};
                text.cbSize = sizeof text;
                text.fMask = MIIM_TYPE;
                text.fType = MFT_STRING;
                text.dwTypeData = label;
                SetMenuItemInfoW(fileMenu, id, FALSE, &text);
            }
            continue;
        }
        MENUITEMINFOW added = {};
        added.cbSize = sizeof added;
        added.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
        added.fType = MFT_STRING;
        added.wID = id;
        added.dwTypeData = label;
        InsertMenuItemW(fileMenu, GetMenuItemCount(fileMenu) - 2, TRUE, &added);
    }
    // Removes items left over from a longer list.
    for (int i = count; i < kRecentFiles; ++i)
        DeleteMenu(fileMenu, kFirstRecentFileCommand + i, MF_BYCOMMAND);
}

void OpenRecentFile(uint16_t id)
{
    if (id < kFirstRecentFileCommand || id >= kFirstRecentFileCommand + kRecentFiles)
        return;
    wchar_t path[kRecentFileChars];
    // Works on a copy, so the path stays the same even if the list is reordered while the file is
    // being opened.
    wmemcpy(path, RecentFileList[id - kFirstRecentFileCommand], kRecentFileChars);
    if (!path[0])
        return;
    if (!ActivateDocumentByPath(path))
        OpenCommandLineFiles(path);
}

LSTATUS LoadRecentFiles()
{
    // Emptied first, so a missing preference root leaves an empty list and not the previous one.
    for (wchar_t* entry : RecentFileList)
        entry[0] = 0;
    HKEY root;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT, 0,
                                         KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &root);
    if (opened != ERROR_SUCCESS)
        return opened;
    for (int i = 0; i < kRecentFiles; ++i) {
        wchar_t name[16];
        ValueName(name, 16, i);
        // At most 520 bytes, terminator included; a longer path is no entry.
        ReadPrefText(root, kRecentFilesKey, name, RecentFileList[i], kRecentFileChars);
    }
    return RegCloseKey(root);
}

LSTATUS SaveRecentFiles()
{
    HKEY key;
    const LSTATUS created = RegCreateKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\MRUFiles", 0, nullptr, 0,
                                            KEY_SET_VALUE, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    for (int i = 0; i < kRecentFiles && RecentFileList[i][0]; ++i) {
        wchar_t name[16];
        ValueName(name, 16, i);
        const wchar_t* path = RecentFileList[i];
        // The size is in bytes and counts the terminator: four characters give 10 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                       DWORD((wcslen(path) + 1) * sizeof(wchar_t)));
    }
    return RegCloseKey(key);
}
