// The ReWire engine loader. The engine is loaded from full paths only (the host program's folder,
// then the system folder), never through the current folder or PATH.
#include "EngineLoader.h"

#include <string>
#include <vector>

namespace {

// Debug and beta builds of the engine are tried first only in debug builds of the device.
#ifndef NDEBUG
const wchar_t* const kEngineFileNames[] = {L"ReWireDebug.dll", L"ReWireBeta.dll", L"ReWire.dll"};
#else
// Finds, checks, binds and reference-counts the engine library in one shared EngineState.
// OpenReWireEngine loads the module, requires major version 1, fills the function table and calls
// the engine's open function, backing out if binding or that call fails. Closing takes two steps:
// CloseReWireEngine asks the engine, and ReleaseReWireEngine then clears the table and drops the
// reference. The state has no lock here, so callers must not run these functions at the same time.
const wchar_t* const kEngineFileNames[] = {L"ReWire.dll"};
#endif

// The order is fixed: BindReWireEngine assigns its results to the table by index, so a moved name
// would bind the wrong function.
const char* const kEngineFunctionNames[] = {
    "RWDOpenImp",
    "RWDIsCloseOKImp",
    "RWDCloseImp",
    "RWIsReWireMixerAppRunningImp",
    "RWDComCreateImp",
    "RWDComCheckConnectionImp",
    "RWDComDestroyImp",
    "RWDComDoesMessageFitImp",
    "RWDComSendImp",
    "RWDComReadImp",
    "RWDComBytesAvailableImp",
};
static_assert(sizeof(kEngineFunctionNames) / sizeof(kEngineFunctionNames[0]) == 11,
              "eleven bound functions");

// A non-null table.openImp is what marks the engine as open; module alone says only that the
// library is loaded.
struct EngineState {
    HMODULE module;
    int refCount;
    EngineFunctionTable table;
};

EngineState g_engine;
std::wstring g_searchFolder;   // empty: the default folders
// Null selects LoadByFullPath.
EngineLibraryLoader g_loader;

HMODULE LoadByFullPath(const wchar_t* path)
{
    // The engine's own imports are looked up only beside it and in the system folder.
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)   // a system without these flags
        module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The API reports truncation by returning the buffer size, so the buffer doubles from 260 until
// the path fits. It gives up after trying 33280 characters, the first size at or above 32768.
// Empty means failure.
std::wstring ModulePath(HMODULE module)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::wstring();
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        if (buffer.size() >= 32768)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

// A search folder set by the caller replaces both defaults. Otherwise the program's folder comes
// before the system folder, and one that cannot be found is left out.
std::vector<std::wstring> EngineFolders()
{
    std::vector<std::wstring> folders;
    if (!g_searchFolder.empty()) {
        folders.push_back(g_searchFolder);
        return folders;
    }
    std::wstring programFolder = FolderOf(ModulePath(nullptr));
    if (!programFolder.empty())
        folders.push_back(programFolder);
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // A value of MAX_PATH or more is the size needed, not a length written, so the buffer is not
    // used then.
    if (n > 0 && n < MAX_PATH)
        folders.push_back(std::wstring(system, n));
    return folders;
}

template <class Function>
Function AsFunction(FARPROC p)
{
    // Goes through a plain function pointer type, since a direct cast between unrelated signatures
    // draws warnings from some compilers.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(p));
}

void ClearEngineTable()
{
    g_engine.table = EngineFunctionTable();
}

}  // namespace

void SetEngineSearchFolder(const wchar_t* folder)
{
    g_searchFolder = folder ? folder : L"";
}

void SetEngineLibraryLoader(EngineLibraryLoader loader)
{
    g_loader = loader;
}

HMODULE ReWireEngineModule(void)
{
    return g_engine.module;
}

int MapLoadError(DWORD error)
{
    switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return kEngineNoMemory;
    case ERROR_BAD_FORMAT:
    case 30:   // ERROR_READ_FAULT
    case 31:   // ERROR_GEN_FAILURE
        return kEngineBadFormat;
    case 1157: // ERROR_DLL_NOT_FOUND: a library the engine needs is missing
        return kEngineNotFound;
    default:
        return kEngineLoadFailed;
    }
}

bool CheckWindowsVersion(void)
{
    OSVERSIONINFOW info = {};
    // GetVersionExW fails unless the size is set first.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return false;
    // On this platform 4.0 is refused and 4.10 passes; on NT anything from 4.0 on is accepted.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return info.dwMajorVersion > 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion > 0);
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return info.dwMajorVersion >= 4;
    return false;
}

int LoadReWireEngine(void)
{
    if (!CheckWindowsVersion())
        return kEngineWindowsVersion;
    EngineLibraryLoader load = g_loader ? g_loader : LoadByFullPath;
    std::vector<std::wstring> folders = EngineFolders();
    // Stands if there is no folder to try; MapLoadError turns it into kEngineLoadFailed.
    DWORD lastError = ERROR_MOD_NOT_FOUND;
    // One file name is tried in all folders before the next name, so the order of names outweighs
    // the order of folders. The first module that loads wins, and after failures only the last
    // attempt's error is reported.
    for (const wchar_t* name : kEngineFileNames) {
        for (const std::wstring& folder : folders) {
            std::wstring path = folder + L"\\" + name;
            UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
            HMODULE module = load(path.c_str());
            // Read before the error mode is restored, because a further system call could
            // overwrite it.
            lastError = GetLastError();
            SetErrorMode(previousMode);
            if (module) {
                g_engine.module = module;
                return kEngineOk;
            }
        }
    }
    return MapLoadError(lastError);
}

// The four outputs are written only on success. They are 16-bit halves of two words: 0x00010007 in
// the first gives major 1, minor 7. The fixed block points into data, so it is read while that
// buffer exists.
bool ReadFileVersion(const wchar_t* path, unsigned* major, unsigned* minor, unsigned* build,
                     unsigned* revision)
{
    UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    bool ok = false;
    if (size > 0) {
        std::vector<unsigned char> data(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedLength = 0;
        if (GetFileVersionInfoW(path, 0, size, data.data()) &&
            VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) &&
            fixed && fixedLength >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == 0xFEEF04BD) {
            *major = HIWORD(fixed->dwFileVersionMS);
            *minor = LOWORD(fixed->dwFileVersionMS);
            *build = HIWORD(fixed->dwFileVersionLS);
            *revision = LOWORD(fixed->dwFileVersionLS);
            ok = true;
        }
    }
    SetErrorMode(previousMode);
    return ok;
}

bool CheckEngineVersion(void)
{
    if (!g_engine.module)
        return false;
    // Asks the loaded module for its path, so the version checked belongs to the file that was
    // really loaded.
    std::wstring path = ModulePath(g_engine.module);
    if (path.empty())
        return false;
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    return ReadFileVersion(path.c_str(), &major, &minor, &build, &revision) && major == 1;
}

// All or nothing: the addresses are gathered in a local array first, and one missing function
// empties the whole table, so it is never left half filled.
bool BindReWireEngine(void)
{
    const size_t count = sizeof(kEngineFunctionNames) / sizeof(kEngineFunctionNames[0]);
    FARPROC found[count] = {};
    bool all = g_engine.module != nullptr;
    for (size_t i = 0; all && i < count; ++i) {
        found[i] = GetProcAddress(g_engine.module, kEngineFunctionNames[i]);
        all = found[i] != nullptr;
    }
    if (!all) {
        ClearEngineTable();
        return false;
    }
    EngineFunctionTable& t = g_engine.table;
    t.openImp = AsFunction<EngineOpenFunction>(found[0]);
    t.isCloseOKImp = found[1];
    t.closeImp = AsFunction<EngineCloseFunction>(found[2]);
    t.isMixerAppRunningImp = found[3];
    t.comCreateImp = found[4];
    t.comCheckConnectionImp = found[5];
    t.comDestroyImp = found[6];
    t.comDoesMessageFitImp = found[7];
    t.comSendImp = found[8];
    t.comReadImp = found[9];
    t.comBytesAvailableImp = found[10];
    return true;
}

// Returns 1 only when the last reference goes and the library is freed. From a count of 2 it drops
// to 1, keeps the module and returns 0. The table is cleared in either case, so further use needs
// a new open.
int ReleaseReWireEngine(void)
{
    int count = g_engine.refCount;
    if (g_engine.refCount > 0)
        --g_engine.refCount;
    ClearEngineTable();
    if (count == 1 && g_engine.module) {
        int result = FreeLibrary(g_engine.module) ? 1 : 0;
        g_engine.module = nullptr;
        return result;
    }
    return 0;
}

int OpenReWireEngine(void)
{
    // A second open takes no reference, so it must not be paired with a release.
    if (g_engine.table.openImp)
        return kEngineAlreadyOpen;
    if (g_engine.module) {
        ++g_engine.refCount;
    } else {
        int loaded = LoadReWireEngine();
        if (loaded != kEngineOk)
            return loaded;
        if (!CheckEngineVersion()) {
            // A rejected engine is not kept: a later open must check it again.
            FreeLibrary(g_engine.module);
            g_engine.module = nullptr;
            return kEngineLoadFailed;
        }
        g_engine.refCount = 1;
    }
    int result = kEngineFunctionMissing;
    if (BindReWireEngine()) {
        result = g_engine.table.openImp(kReWireDeviceVersion);
        if (result == kEngineOk)
            return kEngineOk;
    }
    // Gives back the reference taken above, which unloads the library if it was the only one. The
    // engine's close function is not called, as its open did not succeed.
    ReleaseReWireEngine();
    return result;
}

// Returns 0 when nothing is bound. Neither the table nor the reference count changes here; the
// caller releases the engine after an answer of 1.
int CloseReWireEngine(void)
{
    return g_engine.table.closeImp ? g_engine.table.closeImp() : 0;
}
