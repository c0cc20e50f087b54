// Drum-map definition files: the note names of one map at a time.

#include "midi/MidiServices.h"

#include <cwchar>
#include <memory>
#include <new>

#include "frame/Frame.h"

wchar_t DrumMapPaths[kMaxDrumMaps][MAX_PATH] = {};
DrumNameBlock* DrumNameTable = nullptr;

namespace {

constexpr UINT kMapSectionString = 10234;   // "MAP"
constexpr UINT kUnmappedLineString = 10235; // "UnMapped,0,-128,1"
constexpr UINT kIndexFileString = 10231;     // "%s\DEVICES\DRUMMAPS.INI"
constexpr UINT kIndexSectionString = 10233;  // "DRUMMAPS"
constexpr UINT kNotInUseString = 10237;      // "NOT_IN_USE"
constexpr DWORD kMaxValueChars = 127;

// Names of the maps installed from score files, by map number.
std::unique_ptr<DrumNameBlock> g_broughtNames[kMaxDrumMaps];

// The name of map `map` from the drum-map index file of the program's
// folder, cut to 31 characters; empty when the file names none or marks the
// number as not in use.
void ReadMapName(int map, wchar_t* name)
{
    wmemset(name, 0, 32);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t format[64];
    wchar_t section[32];
    wchar_t notInUse[32];
    if (!ProgramFolder[0] || LoadStringW(instance, kIndexFileString, format, 64) <= 0 ||
        LoadStringW(instance, kIndexSectionString, section, 32) <= 0 ||
        LoadStringW(instance, kNotInUseString, notInUse, 32) <= 0)
        return;
    // The file name's pattern has the program's folder in place of its "%s".
    const wchar_t* mark = wcsstr(format, L"%s");
    if (!mark)
        return;
    const size_t before = static_cast<size_t>(mark - format);
    if (before + wcslen(ProgramFolder) + wcslen(mark + 2) >= MAX_PATH)
        return;
    wchar_t path[MAX_PATH];
    wcsncpy(path, format, before);
    wcscpy(path + before, ProgramFolder);
    wcscat(path, mark + 2);
    wchar_t key[8];
    swprintf(key, 8, L"%d", map);
    wchar_t value[32];
    GetPrivateProfileStringW(section, key, L"", value, 32, path);
    if (wcscmp(value, notInUse) != 0)
        wcsncpy(name, value, 31);
}

} // namespace

bool KeepDrumMapNames(int map, const DrumNameBlock& names)
{
    if (map < 0 || map >= kMaxDrumMaps)
        return false;
    std::unique_ptr<DrumNameBlock> kept(new (std::nothrow) DrumNameBlock(names));
    if (!kept)
        return false;
    kept->loadedMap = static_cast<uint16_t>(map);
    g_broughtNames[map] = std::move(kept);
    return true;
}

void LoadDrumMap(int map)
{
    DrumNameBlock* block = DrumNameTable;
    if (!block || map < 0 || map >= DrumMapCount || map >= kMaxDrumMaps || block->loadedMap == map)
        return;
    if (!DrumMapPaths[map][0] && g_broughtNames[map]) {
        *block = *g_broughtNames[map];
        return;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t section[16] = L"MAP";
    wchar_t fallback[32] = L"UnMapped,0,-128,1";
    LoadStringW(instance, kMapSectionString, section, 16);
    LoadStringW(instance, kUnmappedLineString, fallback, 32);
    const wchar_t* path = DrumMapPaths[map];
    for (int note = 0; note < 128; ++note) {
        wchar_t key[8];
        swprintf(key, 8, L"%d", note);
        wchar_t line[kMaxValueChars + 1];
        GetPrivateProfileStringW(section, key, fallback, line, kMaxValueChars + 1, path);
        wchar_t* name = block->noteNames[note];
        size_t length = 0;
        while (line[length] && line[length] != L',' && length < 31) {
            name[length] = line[length];
            ++length;
        }
        wmemset(name + length, 0, 32 - length);
    }
    ReadMapName(map, block->mapName);
    block->loadedMap = static_cast<uint16_t>(map);
}
