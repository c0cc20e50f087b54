// Pulse32.dll as the program binds it: by name, with LoadLibrary and GetProcAddress.
#include "Pulse32.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Loads the DLL at run time and checks what a client that binds by name depends on: each listed
// name resolves, the export table holds no further names, and a loaded library reports its
// starting state. PulseLibrary keeps the module loaded for the length of one test, and Bind turns
// an address into a typed function pointer. The addresses are valid only while that PulseLibrary
// lives.
const char* const kExportNames[] = {PULSE32_EXPORT_NAMES};

// The entry point of the given type, as the program binds it.
template <typename Function>
Function* Bind(HMODULE module, const char* name) {
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // pointer types.
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class PulseLibrary {
public:
    PulseLibrary() : module_(LoadLibraryA("Pulse32.dll")) {}
    ~PulseLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE Module() const { return module_; }

private:
    HMODULE module_;
};

TEST(PulseExports, AllFortyFourNamesBindAndNothingElseIsExported) {
    PulseLibrary library;
    ASSERT_NE(library.Module(), nullptr) << GetLastError();
    ASSERT_EQ(sizeof kExportNames / sizeof kExportNames[0], 44u);
    for (const char* name : kExportNames)
        EXPECT_NE(GetProcAddress(library.Module(), name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(library.Module(), "PLNoSuchFunction"), nullptr);

    // The export table holds exactly the plain names.
    auto base = reinterpret_cast<const BYTE*>(library.Module());
    // A module handle is the address the image is mapped at, so header offsets and relative
    // addresses are simply added to it.
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    // A set makes the comparison independent of order: the export table is sorted by name, the
    // macro need not be.
    std::set<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        exported.insert(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(exported, std::set<std::string>(std::begin(kExportNames), std::end(kExportNames)));
}

TEST(PulseExports, TheLibraryStartsInItsLoadedState) {
    PulseLibrary library;
    ASSERT_NE(library.Module(), nullptr);
    HMODULE m = library.Module();
    // decltype takes signature and calling convention from the header, so these calls follow a
    // change made there.
    auto interval = Bind<decltype(PLNewDataMessageInterval)>(m, "PLNewDataMessageInterval");
    auto mode = Bind<decltype(PLPlaybackMode)>(m, "PLPlaybackMode");
    auto port = Bind<decltype(PLPortAssignment)>(m, "PLPortAssignment");
    auto playing = Bind<decltype(PLAlreadyPlaying)>(m, "PLAlreadyPlaying");
    auto sendMessage = Bind<decltype(PLSendMIDIMessage)>(m, "PLSendMIDIMessage");
    // Stops the test before a null pointer could be called.
    ASSERT_TRUE(interval && mode && port && playing && sendMessage);
    EXPECT_EQ(interval(), 500);
    EXPECT_EQ(mode(), 0);
    EXPECT_EQ(playing(), 0);
    for (int32_t p = 0; p < kPortCount; ++p)
        EXPECT_EQ(port(p), 0) << p;
    sendMessage(-2, 0x90, 60, 100);   // no output: nothing is sent, nothing fails
}

}  // namespace
