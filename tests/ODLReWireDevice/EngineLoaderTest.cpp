// The ReWire engine loader against the stand-in engine builds in bin/rewire-engine/<variant>/.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "EngineLoader.h"

namespace {

// Takes the folder from the running test program's own path, so the result does not depend on the
// current directory.
std::wstring BinFolder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/"));
}

std::wstring EngineFolder(const wchar_t* variant)
{
    return BinFolder() + L"\\rewire-engine\\" + variant;
}

typedef void (*EngineCallsFunction)(int*, int*, int*);
typedef void (*EngineResultsFunction)(int, int);
typedef const char* (*EngineVariantFunction)(void);

// Gives null when no engine is loaded. Fetch the function anew after each open, because a pointer
// kept from before a release may point into an unloaded library.
template <class F>
F EngineExport(const char* name)
{
    HMODULE engine = ReWireEngineModule();
    return engine ? reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(engine, name)))
                  : nullptr;
}

// The loader hook is a plain function that receives only a path, so what it records and the error
// it reports have to be globals.
std::vector<std::wstring> g_triedPaths;
DWORD g_injectedError;

HMODULE FailingLoader(const wchar_t* path)
{
    g_triedPaths.push_back(path);
    // Set last, directly before returning, because growing the vector could change the thread's
    // last error.
    SetLastError(g_injectedError);
    return nullptr;
}

class EngineLoaderTest : public ::testing::Test {
protected:
    // The loader's state is shared by the whole process. The last test depends on this reset: it
    // sets no folder and expects the default search.
    void TearDown() override
    {
        // Leave nothing loaded for the next case.
        while (ReWireEngineModule())
            ReleaseReWireEngine();
        SetEngineSearchFolder(nullptr);
        SetEngineLibraryLoader(nullptr);
    }
};

#ifndef NDEBUG
// Follows the build of the tests, so the tests and the loader must be built in the same
// configuration for the expectations to fit.
const bool kDebugBuild = true;
#else
const bool kDebugBuild = false;
#endif

TEST_F(EngineLoaderTest, ResultPerEngineBuild)
{
    struct Case {
        const wchar_t* folder;
        int expected;
        const char* variant;   // the build that stays loaded, or null
    } cases[] = {
        {L"v1", kEngineOk, "v1"},
        {L"v2", kEngineLoadFailed, nullptr},
        {L"missing", kEngineFunctionMissing, nullptr},
        {L"none", kEngineLoadFailed, nullptr},
        // Only the debug-named build in the folder: found only by debug builds of the device.
        {L"debug", kDebugBuild ? kEngineOk : kEngineLoadFailed, kDebugBuild ? "debug" : nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "engine folder " << std::string(c.folder, c.folder + wcslen(c.folder)));
        // The folder replaces the default search, so an engine installed on the machine does not
        // affect the result.
        SetEngineSearchFolder(EngineFolder(c.folder).c_str());
        EXPECT_EQ(c.expected, OpenReWireEngine());
        if (c.variant) {
            ASSERT_NE(nullptr, ReWireEngineModule());
            // Asked before the close and release, while the library that holds the function is
            // still loaded.
            EXPECT_STREQ(c.variant, EngineExport<EngineVariantFunction>("StandInEngineVariant")());
            EXPECT_EQ(1, CloseReWireEngine());
            EXPECT_EQ(1, ReleaseReWireEngine());
        }
        EXPECT_EQ(nullptr, ReWireEngineModule()) << "a refused engine is released";
        // Looks the library up by full path without adding a reference, so null means it has
        // really left the process, not just the loader's own record.
        EXPECT_EQ(nullptr, GetModuleHandleW((EngineFolder(c.folder) + L"\\ReWire.dll").c_str()));
    }
}

TEST_F(EngineLoaderTest, OpensOnceRegistersWithTheVersionAndReopensAfterClose)
{
    SetEngineSearchFolder(EngineFolder(L"v1").c_str());
    ASSERT_EQ(kEngineOk, OpenReWireEngine());
    int opens = 0, closes = 0, version = 0;
    EngineExport<EngineCallsFunction>("StandInEngineCalls")(&opens, &closes, &version);
    EXPECT_EQ(1, opens);
    EXPECT_EQ(1000000, version);

    EXPECT_EQ(kEngineAlreadyOpen, OpenReWireEngine());
    EngineExport<EngineCallsFunction>("StandInEngineCalls")(&opens, &closes, &version);
    EXPECT_EQ(1, opens) << "a second open does not register again";

    // Closing and releasing are two steps: the close needs the bound engine, and the release then
    // unloads it. After that a further close gives 0.
    EXPECT_EQ(1, CloseReWireEngine());
    EXPECT_EQ(1, ReleaseReWireEngine());
    EXPECT_EQ(nullptr, ReWireEngineModule());
    EXPECT_EQ(0, CloseReWireEngine()) << "nothing bound after the release";

    // Left open on purpose for the teardown to release.
    EXPECT_EQ(kEngineOk, OpenReWireEngine());
}

TEST_F(EngineLoaderTest, AnyOtherOpenResultIsPassedOnAndTheEngineReleased)
{
    // Hold the engine loaded by hand so that the result chosen here outlives the loader's release.
    HMODULE pinned = LoadLibraryW((EngineFolder(L"v1") + L"\\ReWire.dll").c_str());
    ASSERT_NE(nullptr, pinned);
    // Makes the engine answer its open with 42, a value the loader has no meaning of its own for.
    // The loader opens the same path, so it gets this same module with the setting in place.
    reinterpret_cast<EngineResultsFunction>(reinterpret_cast<void (*)(void)>(
        GetProcAddress(pinned, "StandInEngineSetResults")))(42, 1);
    SetEngineSearchFolder(EngineFolder(L"v1").c_str());
    EXPECT_EQ(42, OpenReWireEngine());
    // The library is still in the process through the pinned handle, so this shows that the loader
    // dropped its own handle.
    EXPECT_EQ(nullptr, ReWireEngineModule());
    EXPECT_EQ(0, CloseReWireEngine());
    // Drops the last reference, and the chosen result goes with the library, so later tests start
    // with a fresh engine.
    FreeLibrary(pinned);
}

TEST_F(EngineLoaderTest, WrongVersionIsRefusedEveryTime)
{
    SetEngineSearchFolder(EngineFolder(L"v2").c_str());
    EXPECT_EQ(kEngineLoadFailed, OpenReWireEngine());
    EXPECT_EQ(kEngineLoadFailed, OpenReWireEngine()) << "a refused engine is checked again";
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    // Reads the version from the file by path, which works although the refused engine is no
    // longer loaded. It confirms that the file really is 2.5.
    ASSERT_TRUE(ReadFileVersion((EngineFolder(L"v2") + L"\\ReWire.dll").c_str(), &major, &minor,
                                &build, &revision));
    EXPECT_EQ(2u, major);
    EXPECT_EQ(5u, minor);
}

TEST_F(EngineLoaderTest, LoadErrorsMapToResults)
{
    struct Case {
        DWORD error;
        int expected;
    } cases[] = {
        {ERROR_TOO_MANY_OPEN_FILES, kEngineNoMemory},
        {ERROR_NOT_ENOUGH_MEMORY, kEngineNoMemory},
        {ERROR_OUTOFMEMORY, kEngineNoMemory},
        {ERROR_BAD_FORMAT, kEngineBadFormat},
        {30, kEngineBadFormat},
        {31, kEngineBadFormat},
        {1157, kEngineNotFound},
        {ERROR_MOD_NOT_FOUND, kEngineLoadFailed},
        {ERROR_FILE_NOT_FOUND, kEngineLoadFailed},
        {ERROR_ACCESS_DENIED, kEngineLoadFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, MapLoadError(c.error)) << "system error " << c.error;
        // The same through the whole open, with the error injected into the library loading.
        g_injectedError = c.error;
        // Every attempt fails with the same error, so the result is the same however many library
        // names the build tries. Nothing gets loaded, so each case starts unopened.
        SetEngineLibraryLoader(FailingLoader);
        EXPECT_EQ(c.expected, OpenReWireEngine()) << "system error " << c.error;
    }
}

TEST_F(EngineLoaderTest, EngineIsLookedForOnlyByFullPathInTheProgramAndSystemFolders)
{
    // The failing loader also adds paths in the error mapping test, so the list must start empty
    // here.
    g_triedPaths.clear();
    g_injectedError = ERROR_MOD_NOT_FOUND;
    SetEngineLibraryLoader(FailingLoader);
    EXPECT_EQ(kEngineLoadFailed, OpenReWireEngine());

    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    std::vector<std::wstring> folders = {BinFolder(), std::wstring(system, n)};
    std::vector<std::wstring> names = {L"ReWire.dll"};
    if (kDebugBuild)
        names = {L"ReWireDebug.dll", L"ReWireBeta.dll", L"ReWire.dll"};
    std::vector<std::wstring> expected;
    // Both folders are tried for one name before the next name. A debug build makes 3 * 2 = 6
    // attempts, starting with ReWireDebug.dll in the program folder and then in the system folder;
    // a release build makes 2.
    for (const std::wstring& name : names)
        for (const std::wstring& folder : folders)
            expected.push_back(folder + L"\\" + name);
    // Compares order and number as well, so an extra attempt with a bare file name would fail
    // here.
    EXPECT_EQ(expected, g_triedPaths);
}

}  // namespace
