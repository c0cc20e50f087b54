// Binding of the MIDI timing library at start-up.

#include "midi/MidiServices.h"

#include <cwchar>

#include "frame/Frame.h"

MidiFunctionTable MidiFunctions = {};
HMODULE MidiLibrary = nullptr;
PlayedChordRecord PlayedChord = {};
HGLOBAL DrumMapTable = nullptr;
int16_t DrumMapCount = 0;

namespace {

const char* const kExportNames[] = {PULSE32_EXPORT_NAMES};
static_assert(sizeof kExportNames / sizeof kExportNames[0] == 44, "one name per slot");

} // namespace

int BindMidiLibraryFile(const wchar_t* name)
{
    // The program's own library, from the program's own folder: a library of
    // that name elsewhere on the search path is never taken.
    wchar_t path[MAX_PATH + 1];
    if (ProgramFolder[0]) {
        if (wcslen(ProgramFolder) >= MAX_PATH)
            return -1;
        wcscpy(path, ProgramFolder);
    } else {
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH)
            return -1;
        wchar_t* folderEnd = wcsrchr(path, L'\\');
        if (!folderEnd)
            return -1;
        *folderEnd = 0;
    }
    const size_t folderLength = wcslen(path);
    if (!name || !name[0] || folderLength + 1 + wcslen(name) > MAX_PATH)
        return -1;
    path[folderLength] = L'\\';
    wcscpy(path + folderLength + 1, name);
    HMODULE library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return -1;
    MidiFunctionTable bound = {};
    FARPROC* slots = reinterpret_cast<FARPROC*>(&bound);
    for (int i = 0; i < 44; ++i) {
        slots[i] = GetProcAddress(library, kExportNames[i]);
        if (!slots[i]) {
            FreeLibrary(library);
            return -1;
        }
    }
    MidiLibrary = library;
    MidiFunctions = bound;
    return 0;
}

int BindMidiLibrary()
{
    // Windows versions outside the NT family take the other timing library.
    const bool nt = (GetVersion() & 0x80000000u) == 0;
    return BindMidiLibraryFile(nt ? L"Pulse32.dll" : L"Relay32.dll");
}

void ReleaseMidiLibrary()
{
    if (!MidiLibrary)
        return;
    // Nothing reaches the library through the table from here on.
    const MidiFunctionTable bound = MidiFunctions;
    MidiFunctions = MidiFunctionTable{};
    // The clock's thread runs the library's code: it ends before the code goes.
    if (bound.PLPlaybackMode() != 0 || bound.PLSyncMode() == 1)
        bound.PLStopTimer();
    bound.PLSetMessageWindow(nullptr);
    for (int port = 0; port < 4; ++port)
        bound.PLShutDownMIDI(port);
    FreeLibrary(MidiLibrary);
    MidiLibrary = nullptr;
}

void ForwardLibraryMessage(UINT first, UINT last)
{
    HWND library = MidiFunctions.PLGetMessageWindow ? MidiFunctions.PLGetMessageWindow() : nullptr;
    MSG message;
    if (library && PeekMessageW(&message, library, first, last, PM_REMOVE))
        SendMessageW(library, message.message, message.wParam, message.lParam);
}

int16_t PlaybackDocumentSlot = -1;

int CurrentPlaybackMode()
{
    return MidiFunctions.PLPlaybackMode ? MidiFunctions.PLPlaybackMode() : 0;
}
