// A stand-in for the ReWire engine library: the eleven device functions the ReWire device binds,
// with results a test can choose and counters a test can read, and for mixer hosts the loading of
// a device library with its 16 entry points.
#include <windows.h>

#include "ODLReWireDevice.h"

#define ENGINE_EXPORT extern "C" __declspec(dllexport)

namespace {
int g_openResult = 1;
int g_closeResult = 1;
int g_opens;
int g_closes;
int g_lastVersion;
}  // namespace

ENGINE_EXPORT int RWDOpenImp(int version)
{
    ++g_opens;
    g_lastVersion = version;
    return g_openResult;
}

ENGINE_EXPORT int RWDIsCloseOKImp(void) { return 1; }

ENGINE_EXPORT int RWDCloseImp(void)
{
    ++g_closes;
    return g_closeResult;
}

ENGINE_EXPORT int RWIsReWireMixerAppRunningImp(void) { return 1; }
ENGINE_EXPORT int RWDComCreateImp(void) { return 0; }
ENGINE_EXPORT int RWDComCheckConnectionImp(void) { return 0; }
ENGINE_EXPORT int RWDComDestroyImp(void) { return 0; }
ENGINE_EXPORT int RWDComDoesMessageFitImp(void) { return 0; }
ENGINE_EXPORT int RWDComSendImp(void) { return 0; }
#ifndef ENGINE_WITHOUT_COM_READ
ENGINE_EXPORT int RWDComReadImp(void) { return 0; }
#endif
ENGINE_EXPORT int RWDComBytesAvailableImp(void) { return 0; }

// Test controls of the stand-in.
ENGINE_EXPORT const char* StandInEngineVariant(void) { return ENGINE_VARIANT; }

ENGINE_EXPORT void StandInEngineSetResults(int openResult, int closeResult)
{
    g_openResult = openResult;
    g_closeResult = closeResult;
}

ENGINE_EXPORT void StandInEngineCalls(int* opens, int* closes, int* lastVersion)
{
    *opens = g_opens;
    *closes = g_closes;
    *lastVersion = g_lastVersion;
}

// Mixer side: loads a device library by full path and binds its entry points; 1 when all were
// found, else 0 with nothing loaded.
ENGINE_EXPORT int RWMLoadDevice(const wchar_t* path, ReWireDeviceEntryPoints* entries, HMODULE* module)
{
    static const char* const names[] = {RWDEF_ENTRY_POINT_NAMES};
    *module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!*module)
        return 0;
    void (**slots)(void) = reinterpret_cast<void (**)(void)>(entries);
    static_assert(sizeof(ReWireDeviceEntryPoints) == sizeof(names) / sizeof(names[0]) * sizeof(void (*)(void)),
                  "one slot per entry point");
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        slots[i] = reinterpret_cast<void (*)(void)>(GetProcAddress(*module, names[i]));
        if (!slots[i]) {
            FreeLibrary(*module);
            *module = nullptr;
            return 0;
        }
    }
    return 1;
}

ENGINE_EXPORT void RWMUnloadDevice(HMODULE module)
{
    if (module)
        FreeLibrary(module);
}
