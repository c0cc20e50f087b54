// Binding of the MIDI timing library at start-up.

#include "midi/MidiServices.h"

MidiFunctionTable MidiFunctions = {};
HMODULE MidiLibrary = nullptr;
NoteInputRecord NoteInputBuffer = {};
HGLOBAL DrumMapTable = nullptr;
int16_t DrumMapCount = 0;

namespace {

const char* const kExportNames[] = {PULSE32_EXPORT_NAMES};
static_assert(sizeof kExportNames / sizeof kExportNames[0] == 44, "one name per slot");

} // namespace

int BindMidiLibrary()
{
    // Windows versions outside the NT family take the other timing library.
    bool nt = (GetVersion() & 0x80000000u) == 0;
    MidiLibrary = LoadLibraryW(nt ? L"Pulse32.dll" : L"Relay32.dll");
    if (!MidiLibrary)
        return -1;
    MidiFunctionTable bound = {};
    FARPROC* slots = reinterpret_cast<FARPROC*>(&bound);
    for (int i = 0; i < 44; ++i) {
        slots[i] = GetProcAddress(MidiLibrary, kExportNames[i]);
        if (!slots[i])
            return -1;
    }
    MidiFunctions = bound;
    return 0;
}

int CurrentPlaybackMode()
{
    return MidiFunctions.PLPlaybackMode ? MidiFunctions.PLPlaybackMode() : 0;
}
