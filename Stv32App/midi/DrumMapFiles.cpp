// Drum-map definition files: the note names of one map at a time.

#include "midi/MidiServices.h"

#include <cwchar>
#include <memory>
#include <new>

wchar_t DrumMapPaths[kMaxDrumMaps][MAX_PATH] = {};
DrumNameBlock* DrumNameTable = nullptr;

namespace {

constexpr UINT kMapSectionString = 10234;   // "MAP"
constexpr UINT kUnmappedLineString = 10235; // "UnMapped,0,-128,1"
constexpr DWORD kMaxValueChars = 127;

// Names of the maps installed from score files, by map number.
std::unique_ptr<DrumNameBlock> g_broughtNames[kMaxDrumMaps];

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
    block->loadedMap = static_cast<uint16_t>(map);
}
