// ReWireHost.exe: a stand-in mixer host that opens a device (a copy of ODLReWireDevice.dll with
// its own odlrewire.config), optionally starts the stand-in panel, drives audio blocks as fast as
// it can and reports the cost per block and whether the panel's ramp arrived unbroken.
//
// ReWireHost.exe --name NAME [--frames F] [--channels C] [--blocks N] [--panel]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostDriver.h"

namespace {

// main turns the arguments into Options, then hands the same name and channel count to the device,
// through its config, and to the panel, through its command line, so that both meet on one link.
// With a panel running it first drives untimed blocks until the ramp is seen, then times the
// measured blocks and checks each against the position carried in next. Teardown closes the
// device, unloads it, ends the panel and deletes the copy. The exit code is 0 on success, 1 when
// the wanted ramp was broken or absent, 2 for bad arguments, 3 for a failed load and 4 for a
// failed open.
struct Options {
    std::string name = "StvHost";
    int frames = 256;
    int channels = 16;
    int blocks = 1000;
    bool panel = false;
};

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--panel") {
            o->panel = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* v = argv[++i];
        if (a == "--name") o->name = v;
        else if (a == "--frames") o->frames = atoi(v);
        else if (a == "--channels") o->channels = atoi(v);
        else if (a == "--blocks") o->blocks = atoi(v);
        else return false;
    }
    // atoi gives 0 for text that is no number, so these range checks reject that too. The channel
    // limit is the length of HostDriver's buffers array.
    return o->frames > 0 && o->channels > 0 && o->channels <= kDeviceMaxChannels && o->blocks > 0;
}

// On success the caller owns both handles in process and must close them, as main does at its end.
bool StartPanel(const Options& o, PROCESS_INFORMATION* process)
{
    char folder[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, folder, MAX_PATH);
    std::string path(folder, n);
    path = path.substr(0, path.find_last_of("\\/")) + "\\ReWirePanel.exe";
    // The panel gets the host's own frame count, and 16 channels become "--to-device 0-15". The
    // run time bounds the panel's life should the host end without stopping it.
    std::string command = "\"" + path + "\" --name " + o.name + " --frames " + std::to_string(o.frames) +
                          " --channels " + std::to_string(o.channels) + " --to-device 0-" +
                          std::to_string(o.channels - 1) + " --run-ms 600000";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          process) != 0;
}

// True when every channel holds the ramp continuing from *next.
bool RampContinues(const HostDriver& host, const Options& o, long long* next)
{
    bool ok = true;
    // With *next at 65530, sample 10 of channel 2 must be 2 * 65536 + 65540 % 65536 = 131076. The
    // compare is exact, so a single lost or repeated frame fails the block.
    for (int c = 0; c < o.channels && ok; ++c)
        for (int n = 0; n < o.frames && ok; ++n)
            ok = host.buffers[c][n] == static_cast<float>(c * 65536 + (*next + n) % 65536);
    *next += o.frames;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        fprintf(stderr, "usage: ReWireHost.exe --name NAME [--frames F] [--channels C] [--blocks N] [--panel]\n");
        return 2;
    }
    const std::string config = "name = " + o.name + "\nchannels = " + std::to_string(o.channels) + "\n";
    const std::wstring devicePath = PrepareDeviceCopy(config.c_str());
    HostDriver host;
    if (devicePath.empty() || !LoadDevice(&host, devicePath)) {
        fprintf(stderr, "ReWireHost: the device or the engine could not be loaded\n");
        RemoveDeviceCopy(devicePath);
        return 3;
    }
    HostOpenInfo open = {sizeof(HostOpenInfo), 0, 44100, 0};
    int opened = host.entry.openDevice(&open);
    if (opened != 1) {
        fprintf(stderr, "ReWireHost: RWDEFOpenDevice gave %d\n", opened);
        UnloadDevice(&host);
        RemoveDeviceCopy(devicePath);
        return 4;
    }
    PROCESS_INFORMATION panel = {};
    const bool panelStarted = o.panel && StartPanel(o, &panel);
    SetUpBlocks(&host, o.frames, o.channels, kDeviceMaxEventsPerBlock);

    // Until the panel streams and its ramp starts where a block starts.
    long long next = -1;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. After 20 seconds without a
    // ramp, next is still -1 and the run is reported as broken.
    while (panelStarted && GetTickCount() - start < 20000) {
        DriveBlock(&host);
        host.entry.idle();
        // Silence would pass the multiple-of-frames test, since 0 is a multiple too; the nonzero
        // last sample rules it out. With 256 frames, a block running from 512 to 767 is accepted
        // and next becomes 768.
        if (ChannelFilled(host, 0) && static_cast<long long>(host.buffers[0][0]) % o.frames == 0 &&
            host.buffers[0][o.frames - 1] != 0.0f) {
            next = static_cast<long long>(host.buffers[0][0]) + o.frames;
            break;
        }
    }

    std::vector<double> micros;
    micros.reserve(o.blocks);
    bool ramp = next >= 0;
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    for (int b = 0; b < o.blocks; ++b) {
        // Only DriveBlock lies between the two readings; the ramp check comes after, so its cost
        // stays out of the figures.
        QueryPerformanceCounter(&t0);
        DriveBlock(&host);
        QueryPerformanceCounter(&t1);
        micros.push_back((t1.QuadPart - t0.QuadPart) * 1e6 / frequency.QuadPart);
        if (ramp)
            ramp = RampContinues(host, o, &next);
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    // For 1000 blocks the median is sorted[500] and the p99 is sorted[990]. Both indexes stay in
    // range because blocks is at least 1.
    printf("frames %d channels %d blocks %d: mean %.1f us, median %.1f us, p99 %.1f us per block; ramp %s\n",
           o.frames, o.channels, o.blocks, sum / o.blocks, sorted[sorted.size() / 2],
           sorted[sorted.size() * 99 / 100], ramp ? "unbroken" : (panelStarted ? "BROKEN" : "not checked"));

    // The entry points lead into the loaded device, so the close has to come before the unload.
    host.entry.closeDevice();
    UnloadDevice(&host);
    if (panelStarted) {
        TerminateProcess(panel.hProcess, 0);
        WaitForSingleObject(panel.hProcess, 5000);
        CloseHandle(panel.hThread);
        CloseHandle(panel.hProcess);
    }
    // This comes after UnloadDevice because Windows does not delete a DLL file that is still
    // loaded.
    RemoveDeviceCopy(devicePath);
    return ramp || !o.panel ? 0 : 1;
}
