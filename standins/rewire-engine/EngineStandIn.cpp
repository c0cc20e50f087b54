// A stand-in for the ReWire engine library: the eleven device functions the ReWire device binds,
// with results a test can choose and counters a test can read.
#include <windows.h>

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
