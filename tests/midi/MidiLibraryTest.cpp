// Binding the MIDI timing library: it is taken from the program's own folder
// by full path, and a library that lacks an entry point is not kept.

#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>

#include "midi/MidiServices.h"

namespace {

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH + 1];
    GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    std::wstring folder = path;
    return folder.substr(0, folder.rfind(L'\\'));
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

class MidiLibraryBinding : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (MidiLibrary)
            FreeLibrary(MidiLibrary);
        MidiLibrary = nullptr;
        MidiFunctions = MidiFunctionTable{};
        if (!strayFolder.empty()) {
            SetCurrentDirectoryW(ProgramFolder().c_str());
            DeleteFileW((strayFolder + L"\\StrayTiming.dll").c_str());
            RemoveDirectoryW(strayFolder.c_str());
        }
    }

    std::wstring strayFolder;
};

TEST_F(MidiLibraryBinding, TheTimingLibraryComesFromTheProgramsFolder)
{
    ASSERT_EQ(BindMidiLibrary(), 0);
    ASSERT_NE(MidiLibrary, nullptr);
    wchar_t loaded[MAX_PATH + 1];
    ASSERT_GT(GetModuleFileNameW(MidiLibrary, loaded, MAX_PATH + 1), 0u);
    EXPECT_EQ(Lower(loaded), Lower(ProgramFolder() + L"\\Pulse32.dll"));
    EXPECT_NE(MidiFunctions.PLPlaybackMode, nullptr);
}

TEST_F(MidiLibraryBinding, ALibraryOnlyOnTheSearchPathIsNotTaken)
{
    // A library with every entry point, in the current folder only.
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    strayFolder = std::wstring(temp) + L"StrayTimingFolder";
    CreateDirectoryW(strayFolder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\Pulse32.dll").c_str(), (strayFolder + L"\\StrayTiming.dll").c_str(),
                          FALSE));
    ASSERT_TRUE(SetCurrentDirectoryW(strayFolder.c_str()));
    EXPECT_EQ(BindMidiLibraryFile(L"StrayTiming.dll"), -1);
    EXPECT_EQ(MidiLibrary, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"StrayTiming.dll"), nullptr);
}

TEST_F(MidiLibraryBinding, ALibraryWithoutTheEntryPointsIsNotKept)
{
    // Another DLL of the program's folder: none of the timing entry points.
    const std::wstring other = ProgramFolder() + L"\\ODLReWireDevice.dll";
    ASSERT_EQ(GetModuleHandleW(other.c_str()), nullptr);
    EXPECT_EQ(BindMidiLibraryFile(L"ODLReWireDevice.dll"), -1);
    EXPECT_EQ(MidiLibrary, nullptr);
    EXPECT_EQ(MidiFunctions.PLPlaybackMode, nullptr);
    EXPECT_EQ(GetModuleHandleW(other.c_str()), nullptr) << "freed again";
    EXPECT_EQ(BindMidiLibraryFile(L"NoSuchTiming.dll"), -1);
}

TEST_F(MidiLibraryBinding, ALibraryLackingOneEntryPointIsNotBound)
{
    // Every entry point but the last, in the program's folder.
    const std::wstring partial = ProgramFolder() + L"\\PartialTiming.dll";
    ASSERT_NE(GetFileAttributesW(partial.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(BindMidiLibraryFile(L"PartialTiming.dll"), -1);
    EXPECT_EQ(MidiLibrary, nullptr);
    EXPECT_EQ(MidiFunctions.PLAdjustTempoPlaybackScale, nullptr) << "no slot is filled";
    EXPECT_EQ(MidiFunctions.PLGetTempoPlaybackScale, nullptr);
    EXPECT_EQ(GetModuleHandleW(partial.c_str()), nullptr);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
}

} // namespace
