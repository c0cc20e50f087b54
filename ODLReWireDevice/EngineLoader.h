// Loads the ReWire engine library, checks its version, binds its device functions and registers
// the device with it; releases it again when the last open is closed.
#pragma once

#include <windows.h>

// Results of opening the engine (returned by RWDEFOpenDevice).
enum EngineResult {
    kEngineOk = 1,
    kEngineAlreadyOpen = 6,
    kEngineNoMemory = 8,            // out of memory or too many open files
    kEngineLoadFailed = 9,          // any other load failure, or a wrong engine version
    kEngineNotFound = 100,          // a library the engine needs was not found
    kEngineFunctionMissing = 101,
    kEngineWindowsVersion = 109,
    kEngineBadFormat = 113,
};

enum { kReWireDeviceVersion = 1000000 };

typedef int (*EngineOpenFunction)(int version);
typedef int (*EngineCloseFunction)(void);

// The eleven engine functions, bound by name in this order; only open and close are called.
struct EngineFunctionTable {
    EngineOpenFunction openImp;      // RWDOpenImp
    FARPROC isCloseOKImp;            // RWDIsCloseOKImp
    EngineCloseFunction closeImp;    // RWDCloseImp
    FARPROC isMixerAppRunningImp;    // RWIsReWireMixerAppRunningImp
    FARPROC comCreateImp;            // RWDComCreateImp
    FARPROC comCheckConnectionImp;   // RWDComCheckConnectionImp
    FARPROC comDestroyImp;           // RWDComDestroyImp
    FARPROC comDoesMessageFitImp;    // RWDComDoesMessageFitImp
    FARPROC comSendImp;              // RWDComSendImp
    FARPROC comReadImp;              // RWDComReadImp
    FARPROC comBytesAvailableImp;    // RWDComBytesAvailableImp
};

int OpenReWireEngine(void);
int LoadReWireEngine(void);
bool BindReWireEngine(void);
int ReleaseReWireEngine(void);
// Calls the engine's close function; 0 when it is not bound.
int CloseReWireEngine(void);

bool CheckWindowsVersion(void);
bool CheckEngineVersion(void);
bool ReadFileVersion(const wchar_t* path, unsigned* major, unsigned* minor, unsigned* build,
                     unsigned* revision);
int MapLoadError(DWORD error);

// The loaded engine module, or null.
HMODULE ReWireEngineModule(void);

// Seams for tests: the one folder to load the engine from (null: the host program's folder, then
// the system folder), and the function that loads a library by full path (null: LoadLibraryExW).
typedef HMODULE (*EngineLibraryLoader)(const wchar_t* path);
void SetEngineSearchFolder(const wchar_t* folder);
void SetEngineLibraryLoader(EngineLibraryLoader loader);
