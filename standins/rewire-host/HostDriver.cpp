// The stand-in mixer host's driving of a device.
#include "HostDriver.h"

#include <cstdio>
#include <cstring>

namespace {

// These must match RWMLoadDevice and RWMUnloadDevice by hand: the functions are fetched by name,
// so the compiler cannot compare the signatures.
typedef int (*LoadDeviceFunction)(const wchar_t*, ReWireDeviceEntryPoints*, HMODULE*);
typedef void (*UnloadDeviceFunction)(HMODULE);

// Looks up an export and gives it the wanted type, passing through a plain function pointer type
// on the way. A missing export stays null for the caller to test.
template <class F>
F EngineFunction(HMODULE engine, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(engine, name)));
}

// Drops the last separator and what follows: C:\\a\\b.dll gives C:\\a. A path without a separator
// comes back whole.
std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L"\\/"));
}

}  // namespace

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return FolderOf(std::wstring(path, n));
}

// Puts a copy of the device library, and the config when configText is not null, into a new
// temporary folder and returns the copy's path; empty on failure. A library at its own path loads
// as a module of its own, with its own state.
std::wstring PrepareDeviceCopy(const char* configText)
{
    static LONG counter;
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    // A result of MAX_PATH or more is the size needed, and the buffer then holds no path.
    if (n == 0 || n >= MAX_PATH)
        return std::wstring();
    wchar_t leaf[64];
    // The process id keeps processes apart, the counter keeps calls and threads apart: the first
    // call in process 1234 gives stv-rewire-1234-1.
    swprintf(leaf, 64, L"stv-rewire-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    std::wstring folder = std::wstring(temp, n) + leaf;
    // Fails when the folder exists, so leftovers of an earlier run are never reused.
    if (!CreateDirectoryW(folder.c_str(), nullptr))
        return std::wstring();
    std::wstring device = folder + L"\\ODLReWireDevice.dll";
    if (!CopyFileW((ProgramFolder() + L"\\ODLReWireDevice.dll").c_str(), device.c_str(), TRUE))
        return std::wstring();
    if (configText) {
        HANDLE file = CreateFileW((folder + L"\\odlrewire.config").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::wstring();
        DWORD written = 0;
        BOOL ok = WriteFile(file, configText, static_cast<DWORD>(strlen(configText)), &written, nullptr);
        CloseHandle(file);
        if (!ok)
            return std::wstring();
    }
    return device;
}

// Call it after UnloadDevice, since Windows does not delete a library that is still loaded. The
// files go first because RemoveDirectoryW takes only an empty folder; the config may be absent.
void RemoveDeviceCopy(const std::wstring& devicePath)
{
    if (devicePath.empty())
        return;
    std::wstring folder = FolderOf(devicePath);
    DeleteFileW(devicePath.c_str());
    DeleteFileW((folder + L"\\odlrewire.config").c_str());
    RemoveDirectoryW(folder.c_str());
}

// Loads the engine from the program's folder and lets it load the device and fill host->entry. On
// failure the engine is released again and host->engine is null.
bool LoadDevice(HostDriver* host, const std::wstring& devicePath)
{
    host->engine = LoadLibraryW((ProgramFolder() + L"\\ReWire.dll").c_str());
    if (!host->engine)
        return false;
    LoadDeviceFunction load = EngineFunction<LoadDeviceFunction>(host->engine, "RWMLoadDevice");
    if (!load || load(devicePath.c_str(), &host->entry, &host->device) != 1) {
        FreeLibrary(host->engine);
        host->engine = nullptr;
        return false;
    }
    return true;
}

void UnloadDevice(HostDriver* host)
{
    // The device goes first, because the function that unloads it lives in the engine. With the
    // fields cleared below, a second call does nothing.
    if (host->engine && host->device)
        EngineFunction<UnloadDeviceFunction>(host->engine, "RWMUnloadDevice")(host->device);
    if (host->engine)
        FreeLibrary(host->engine);
    host->engine = host->device = nullptr;
    host->entry = ReWireDeviceEntryPoints();
}

// Prepares buffers and limits for the blocks that follow. The input and output keep raw pointers
// into the host's vectors, so resizing one of those elsewhere leaves its pointer stale until this
// runs again.
void SetUpBlocks(HostDriver* host, int frames, int channels, unsigned eventCapacity)
{
    memset(host->input.wantedChannels, 0, sizeof(host->input.wantedChannels));
    for (int i = 0; i < kDeviceMaxChannels; ++i) {
        host->buffers[i].assign(i < channels ? frames : 0, 0.0f);
        host->input.channelBuffers[i] = i < channels ? host->buffers[i].data() : nullptr;
        // One bit per channel, 32 to a word: channel 5 is bit 5 of word 0, channel 33 would be bit
        // 1 of word 1. Channels not wanted get a null buffer.
        if (i < channels)
            host->input.wantedChannels[i / 32] |= 1u << (i % 32);
    }
    host->input.frames = frames;
    // Only a zero is replaced, so values a test set beforehand stay in force.
    if (host->input.tempo == 0)
        host->input.tempo = 120000;
    if (host->input.signatureNumerator == 0) {
        host->input.signatureNumerator = 4;
        host->input.signatureDenominator = 4;
    }
    host->outputEvents.assign(eventCapacity, HostEvent());
    host->output.events = host->outputEvents.data();
    host->output.eventCapacity = eventCapacity;
}

// Passes the waiting events to the device for one block. They are cleared only after driveAudio
// returns, as the input points into their vector, and so each event is delivered once.
void DriveBlock(HostDriver* host)
{
    host->input.events = host->hostEvents.empty() ? nullptr : host->hostEvents.data();
    host->input.eventCount = static_cast<int32_t>(host->hostEvents.size());
    host->entry.driveAudio(&host->input, &host->output);
    host->hostEvents.clear();
    host->input.events = nullptr;
    host->input.eventCount = 0;
}

// Reads the device's answer in the same bit layout as wantedChannels; `channel` must be below
// kDeviceMaxChannels.
bool ChannelFilled(const HostDriver& host, int channel)
{
    return (host.output.filledChannels[channel / 32] >> (channel % 32)) & 1u;
}
