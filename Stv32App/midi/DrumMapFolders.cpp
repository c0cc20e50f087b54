// The drum maps installed with the program and by the user: every file of the
// two drum-map folders is a map, read once at start-up.

#include "midi/MidiServices.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

#include "frame/Frame.h"
#include "midi/DefinitionFolders.h"
#include "model/DrumMaps.h"
#include "model/ScoreModel.h"

namespace {

constexpr UINT kMapSectionString = 10234;       // "MAP"
constexpr UINT kUnmappedLineString = 10235;     // "UnMapped,0,-128,1"
constexpr UINT kDefaultsSectionString = 10236;  // "DEFAULTS"
constexpr UINT kProgramMapsString = 15066;      // "\Drum Maps\"
constexpr UINT kUserMapsString = 15055;         // "\Wexa\Stavio 5\Drum Maps\"
// Having one of these attribute bits is enough for an entry to be passed over.
constexpr DWORD kSkippedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Appends each accepted file to DrumMapPaths, so a map's number is its place in the scan order.
// The folder must end in a backslash, since names are joined straight onto it. There must be a
// free slot on entry: the count is tested only after a path is stored.
void ScanFolder(const wchar_t* folder)
{
    const size_t folderLength = wcslen(folder);
    if (folderLength + 1 >= MAX_PATH)
        return;
    wchar_t pattern[MAX_PATH];
    wcscpy(pattern, folder);
    wcscat(pattern, L"*");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do-while loop, continue jumps to the condition, so a skipped entry still moves the
        // search on.
        if (found.dwFileAttributes & kSkippedAttributes)
            continue;
        // A path too long for the table is passed over.
        if (folderLength + wcslen(found.cFileName) >= MAX_PATH)
            continue;
        wchar_t* path = DrumMapPaths[DrumMapCount];
        wcscpy(path, folder);
        wcscat(path, found.cFileName);
        ++DrumMapCount;
    } while (DrumMapCount < kMaxDrumMaps && FindNextFileW(search, &found));
    FindClose(search);
}

// The n-th comma-separated field of a line as an integer (0 when missing or
// no number); only its low byte is kept by the callers.
long Field(const wchar_t* line, int n, bool* present)
{
    // Each pass steps just past the next comma, and wcstol stops at the one after. In
    // "UnMapped,0,-128,1", n = 2 skips two commas and gives -128.
    const wchar_t* p = line;
    for (int i = 0; i < n && p; ++i) {
        p = wcschr(p, L',');
        if (p)
            ++p;
    }
    if (present)
        *present = p != nullptr;
    return p ? wcstol(p, nullptr, 10) : 0;
}

void ReadMap(DrumMap& map, const wchar_t* path, const wchar_t* section, const wchar_t* defaults,
             const wchar_t* fallback)
{
    for (int note = 0; note < 128; ++note) {
        wchar_t key[8];
        swprintf(key, 8, L"%d", note);
        wchar_t line[128];
        GetPrivateProfileStringW(section, key, fallback, line, 128, path);
        uint8_t* entry = map.entry[note];
        // Field 1 goes into the low four bits and the rest of the byte is kept. The fallback line
        // "UnMapped,0,-128,1" ends as entry[0] = 0x80 (0, then the top bit from field 3) and
        // entry[1] = 0x80 (-128 as a byte).
        entry[0] = static_cast<uint8_t>((entry[0] & 0xF0) | (Field(line, 1, nullptr) & 0x0F));
        entry[1] = static_cast<uint8_t>(Field(line, 2, nullptr) & 0xFF);
        bool present = false;
        const long stem = Field(line, 3, &present);
        entry[0] = static_cast<uint8_t>(present && stem ? entry[0] | 0x80 : entry[0] & 0x7F);
    }
    for (int k = 0; k < 16; ++k) {
        wchar_t key[8];
        swprintf(key, 8, L"%d", k);
        // A missing key gives -1, which survives the cut to a byte: 0xFF is stored as -1.
        map.slot[k] = static_cast<int8_t>(GetPrivateProfileIntW(defaults, key, -1, path) & 0xFF);
    }
    // Must follow the loop above, as the index is rebuilt for the slots just read.
    RebuildDrumMapSlotIndex(&map);
}

} // namespace

void LoadDrumMaps()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    DrumMapCount = 0;
    wchar_t folder[MAX_PATH] = L"";
    if (DefinitionFolder(ProgramFolder, kProgramMapsString, folder))
        ScanFolder(folder);
    wchar_t local[MAX_PATH] = L"";
    // The user's maps are numbered after the program's. The count test keeps ScanFolder from
    // writing past a table the first folder has filled.
    if (DrumMapCount < kMaxDrumMaps && SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local)) &&
        DefinitionFolder(local, kUserMapsString, folder))
        ScanFolder(folder);
    if (DrumMapCount == 0)
        return;

    FreeDrumMaps();
    DrumMapTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(DrumMapCount) * sizeof(DrumMap));
    DrumMap* maps = DrumMapTable ? static_cast<DrumMap*>(GlobalLock(DrumMapTable)) : nullptr;
    if (!maps) {
        FreeDrumMaps();
        DrumMapCount = 0;
        LowMemoryFlag = 1;
        return;
    }
    if (!DrumNameTable) {
        DrumNameTable = static_cast<DrumNameBlock*>(calloc(1, sizeof(DrumNameBlock)));
        if (!DrumNameTable) {
            GlobalUnlock(DrumMapTable);
            FreeDrumMaps();
            DrumMapCount = 0;
            LowMemoryFlag = 1;
            return;
        }
    }
    // LoadDrumMap returns early when the wanted map is already marked as loaded. A names block
    // kept from an earlier load could still say 0, so this mark forces the read at the end.
    DrumNameTable->loadedMap = 0xFFFF;

    wchar_t section[16] = L"MAP";
    wchar_t defaults[16] = L"DEFAULTS";
    wchar_t fallback[32] = L"UnMapped,0,-128,1";
    LoadStringW(instance, kMapSectionString, section, 16);
    LoadStringW(instance, kDefaultsSectionString, defaults, 16);
    LoadStringW(instance, kUnmappedLineString, fallback, 32);
    for (int i = 0; i < DrumMapCount; ++i)
        ReadMap(maps[i], DrumMapPaths[i], section, defaults, fallback);
    GlobalUnlock(DrumMapTable);
    LoadDrumMap(0);
}

void CopyDrumMap(const DrumMap& source)
{
    // The index is rebuilt in a copy because the source is const.
    DrumMap edited = source;
    RebuildDrumMapSlotIndex(&edited);
    if (!DrumNameTable || !DrumMapTable)
        return;
    // The edit goes to the map whose names are loaded. The 0xFFFF mark for none is turned away by
    // the count test below.
    const int map = DrumNameTable->loadedMap;
    if (map >= DrumMapCount || GlobalSize(DrumMapTable) < (static_cast<size_t>(map) + 1) * sizeof(DrumMap))
        return;
    auto* maps = static_cast<DrumMap*>(GlobalLock(DrumMapTable));
    if (!maps)
        return;
    maps[map] = edited;
    GlobalUnlock(DrumMapTable);
}

// Clearing the handle makes a repeated call harmless. DrumMapCount and the names block are left
// alone, so the failure paths in LoadDrumMaps zero the count themselves.
void FreeDrumMaps()
{
    if (DrumMapTable)
        GlobalFree(DrumMapTable);
    DrumMapTable = nullptr;
}
