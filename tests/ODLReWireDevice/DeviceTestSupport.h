// Support for tests that load ODLReWireDevice.dll the way a mixer host does: a copy of the DLL
// with its own odlrewire.config, loaded through the stand-in engine.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "HostDriver.h"

// A read-only view of one of the link's sections, opened by name as the panel would.
class SectionView {
public:
    explicit SectionView(const std::string& name)
    {
        handle_ = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        view_ = handle_ ? MapViewOfFile(handle_, FILE_MAP_READ, 0, 0, 0) : nullptr;
    }
    ~SectionView()
    {
        if (view_)
            UnmapViewOfFile(view_);
        if (handle_)
            CloseHandle(handle_);
    }
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;

    template <class T>
    const volatile T* As() const { return static_cast<const volatile T*>(view_); }

private:
    HANDLE handle_ = nullptr;
    void* view_ = nullptr;
};

// A device copy with the given configuration, loaded through the engine; unloaded and removed
// when the test ends.
class LoadedDevice {
public:
    explicit LoadedDevice(const char* configText)
    {
        path_ = PrepareDeviceCopy(configText);
        loaded_ = !path_.empty() && LoadDevice(&host, path_);
    }
    ~LoadedDevice()
    {
        if (loaded_)
            UnloadDevice(&host);
        RemoveDeviceCopy(path_);
    }
    LoadedDevice(const LoadedDevice&) = delete;
    LoadedDevice& operator=(const LoadedDevice&) = delete;

    bool loaded() const { return loaded_; }

    // Drives blocks, with the engine's idle call between them, until the condition holds.
    bool DriveUntil(const std::function<bool()>& condition, DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            DriveBlock(&host);
            host.entry.idle();
            if (condition())
                return true;
        }
        return false;
    }

    HostDriver host;

private:
    std::wstring path_;
    bool loaded_ = false;
};

inline std::string DeviceConfigText(const std::string& name, int channels)
{
    return "name = " + name + "\nchannels = " + std::to_string(channels) + "\n";
}
