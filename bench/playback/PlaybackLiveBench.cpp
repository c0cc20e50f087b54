// A minute of a generated 16-staff score played as Stavio plays it: the
// program's own measure rendering and queue feeding answer the data requests
// of the real MIDI timing library, which sends into the virtual MIDI device.
// Prints the error of every note-on against the score's times (tempo map of
// the measures), and the spacing and gaps of the MIDI clocks sent on output A.
// Run it with bench/playback/run-live.sh (optionally under load).

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../common/GeneratedBenchScore.h"
#include "../common/TimingStats.h"
#include "VirtualMidi.h"
#include "midi/MidiServices.h"
#include "midi/PlaybackParts.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

using bench::AlignAtMedian;
using bench::PrintClockGaps;
using bench::PrintErrors;

constexpr int kDefaultMeasures = 30;   // about a minute at the generated tempi

bool stopped = false;

LRESULT CALLBACK FeedWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kPulseDataRequestMessage:
        QueueMorePlayback(PlaybackLeadMilliseconds());
        return 0;
    case kPulseStopMessage:
        stopped = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

template <typename Function>
Function* Bind(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Every note's start in microseconds from the first tick, measure after
// measure at each measure's own tempo, in time order (a note of every staff
// at a time gives one start each).
std::vector<double> ScoreNoteStarts(int measures)
{
    std::vector<double> starts;
    double measureStart = 0;
    for (int m = 0; m < measures; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        const double tickMicroseconds = 250000.0 / std::clamp<int>(node->attr.tempo, 10, 400);
        std::vector<double> here;
        ForEachLive(node, [&](uint8_t* ev) {
            if (EventKind(ev) == KindNote)
                here.push_back(measureStart + EventTime(ev) * tickMicroseconds);
        });
        std::sort(here.begin(), here.end());
        starts.insert(starts.end(), here.begin(), here.end());
        measureStart += node->attr.measureTicks * tickMicroseconds;
    }
    return starts;
}

} // namespace

int main(int argc, char** argv)
{
    const int measures = argc > 1 ? std::max(2, std::atoi(argv[1])) : kDefaultMeasures;
    HMODULE device = GetModuleHandleW(L"winmm.dll");
    auto count = Bind<uint32_t __cdecl()>(device, "VirtualMidiSentCount");
    auto read = Bind<int32_t __cdecl(uint32_t, VirtualMidiRecord*)>(device, "VirtualMidiReadSent");
    auto clear = Bind<void __cdecl()>(device, "VirtualMidiClear");
    if (!count || !read || !clear) {
        std::fprintf(stderr, "the virtual MIDI device is not in use (run with WINEDLLOVERRIDES=winmm=n,b)\n");
        return 2;
    }
    if (BindMidiLibrary() != 0) {
        std::fprintf(stderr, "the MIDI timing library did not bind\n");
        return 2;
    }
    GeneratedScoreShape shape;
    if (bench::OpenGeneratedScore(measures, &shape) < 0)
        return 2;
    // Plain notes only: no tempo changes inside measures, no marks that move notes.
    for (int m = 0; m < measures; ++m)
        ForEachLive(DocumentMeasure(m), [](uint8_t* ev) {
            if (EventKind(ev) != KindNote)
                MarkEventDeleted(ev);
        });
    CurrentSettings->HumanizeVelocities = 0;
    for (int s = 0; s < shape.staves; ++s) {
        StaffRecord& staff = CurrentStaves[s];
        staff.flags |= 1;
        staff.port = static_cast<uint8_t>(s % 2);
        staff.solo = 0;
        for (auto& channel : staff.channel)
            channel = static_cast<uint8_t>(s);
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = FeedWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PlaybackLiveBench";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    MidiFunctions.PLAssignPort(0, 0);
    MidiFunctions.PLAssignPort(1, 1);
    MidiFunctions.PLAssignPort(2, -2);
    MidiFunctions.PLAssignPort(3, -2);
    MidiFunctions.PLSetSendSync(0, 1);
    MidiFunctions.PLSetSendSync(1, 0);
    if (OpenMidiPorts(1, nullptr) != 1) {
        std::fprintf(stderr, "the outputs did not open\n");
        return 2;
    }
    MidiFunctions.PLSetMessageWindow(window);
    PlaybackLeadTime = 1000;
    PlayStartTick = 0;
    SeedPerformanceRandom(1);
    clear();
    StartPlaybackAtMeasure(0, 0);
    const std::vector<double> expected = ScoreNoteStarts(measures);
    MidiFunctions.PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    const DWORD limit = GetTickCount() + static_cast<DWORD>(expected.empty() ? 0 : expected.back() / 1000) + 30000;
    MSG message;
    while (!stopped && static_cast<int32_t>(limit - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
    }
    MidiFunctions.PLStopTimer();
    SilenceMidiOutput(0);

    std::vector<VirtualMidiRecord> records(count());
    for (uint32_t i = 0; i < records.size(); ++i)
        read(i, &records[i]);
    std::vector<int64_t> onsets;
    std::vector<double> clocks;
    for (const VirtualMidiRecord& r : records) {
        const uint32_t status = r.Message & 0xFF;
        if (status == 0xF8 && r.Device == 0)
            clocks.push_back(r.Microseconds / 1000.0);
        else if ((status & 0xF0) == 0x90 && (r.Message >> 16) != 0)
            onsets.push_back(r.Microseconds);
    }
    std::printf("live playback: %d staves, %d measures (%.1f s of music), lead time %d ms\n", shape.staves, measures,
                expected.empty() ? 0.0 : expected.back() / 1e6, int(PlaybackLeadTime));
    std::printf("note-ons sent %zu of %zu, MIDI clocks %zu, stopped by the queue: %s\n", onsets.size(),
                expected.size(), clocks.size(), stopped ? "yes" : "no");
    OpenMidiPorts(0, nullptr);
    DestroyWindow(window);
    if (onsets.size() != expected.size() || clocks.size() < 2) {
        std::fprintf(stderr, "incomplete stream\n");
        return 1;
    }
    std::vector<double> errors;
    for (size_t i = 0; i < onsets.size(); ++i)
        errors.push_back((onsets[i] - onsets[0]) / 1000.0 - (expected[i] - expected[0]) / 1000.0);
    AlignAtMedian(&errors);
    std::printf("note-on error in ms:\n");
    PrintErrors("  against the score's times", errors);
    // Clocks go out every 10 ticks, each at the tempo of the measure it falls in.
    std::vector<double> tickMs;   // per measure
    std::vector<int> measureTicks;
    for (int m = 0; m < measures; ++m) {
        tickMs.push_back(0.25 / std::clamp<int>(DocumentMeasure(m)->attr.tempo, 10, 400) * 1000.0);
        measureTicks.push_back(DocumentMeasure(m)->attr.measureTicks);
    }
    std::vector<double> deviation;
    for (size_t i = 1; i < clocks.size(); ++i) {
        int tick = static_cast<int>(10 * i), m = 0;
        while (m + 1 < measures && tick >= measureTicks[m]) {
            tick -= measureTicks[m];
            ++m;
        }
        deviation.push_back(clocks[i] - clocks[i - 1] - 10 * tickMs[m]);
    }
    PrintErrors("MIDI clock spacing deviation", deviation);
    PrintClockGaps(deviation);
    return 0;
}
