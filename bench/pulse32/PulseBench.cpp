// Timing of Pulse32 on its real timer thread: a dense two-minute stream at
// tempo 120 played into the virtual MIDI device, fed the way Stavio feeds it
// (a data request queues the next measure).  Prints the error of every
// note-on against the clock's schedule and against the score's exact times,
// and the spacing and gaps of the MIDI clocks.
#include "Pulse32.h"
#include "VirtualMidi.h"
#include "../common/TimingStats.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::AlignAtMedian;
using bench::Percentile;
using bench::PrintClockGaps;
using bench::PrintErrors;

const int16_t kTempo = 120;
const int kTracks = 8;            // four on each output
const int kSlots = 16;            // sixteenth notes in a 4/4 measure
const int kDefaultMeasures = 60;  // two minutes at tempo 120

int measures = kDefaultMeasures;
int queued = 0;
bool stopped = false;

template <typename Function>
Function* Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

uint8_t NoteOf(int track, int slot) { return static_cast<uint8_t>(24 + track * 12 + slot % 12); }

void QueueMeasure() {
    PlaybackBuffer* buffer = nullptr;
    if (!PLNewPlaybackBuffer(&buffer))
        return;
    buffer->Measure = static_cast<int16_t>(queued);
    buffer->StartClock = 0;
    buffer->StartBeat = 0;
    buffer->ClocksPerBeat = 240;
    buffer->BeatsPerMeasure = 4;
    buffer->Tempo = kTempo;
    buffer->EventCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        for (int track = 0; track < kTracks; ++track) {
            PlaybackEvent& event = buffer->Events[buffer->EventCount++];
            event = PlaybackEvent{};
            event.Time = static_cast<int16_t>(slot * 60);
            event.Track = static_cast<uint8_t>(track);
            event.Voice = 0;
            event.Kind = kEventNote;
            event.Data1 = NoteOf(track, slot);
            event.Data2 = static_cast<uint8_t>(64 + slot);
            event.Duration = 45;
        }
    }
    PLQueueUpPlaybackBuffer(buffer);
    ++queued;
}

LRESULT CALLBACK PlayerWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kPulseDataRequestMessage:
        if (queued < measures)
            QueueMeasure();
        return 0;
    case kPulseStopMessage:
        PLStopTimer();
        stopped = true;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        measures = std::max(2, std::atoi(argv[1]));
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    HMODULE device = LoadLibraryW((folder + L"winmm.dll").c_str());
    auto count = Bind<uint32_t __cdecl()>(device, "VirtualMidiSentCount");
    auto read = Bind<int32_t __cdecl(uint32_t, VirtualMidiRecord*)>(device, "VirtualMidiReadSent");
    auto now = Bind<int64_t __cdecl()>(device, "VirtualMidiNow");
    if (!count || !read || !now) {
        std::fprintf(stderr, "the virtual MIDI device is not in use (run with WINEDLLOVERRIDES=winmm=n,b)\n");
        return 2;
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlayerWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PulseBenchPlayer";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    PLAssignPort(kPortOutputA, 0);
    PLAssignPort(kPortOutputB, 1);
    if (PLSetupMIDI(kPortOutputA) || PLSetupMIDI(kPortOutputB)) {
        std::fprintf(stderr, "the outputs did not open\n");
        return 2;
    }
    for (int16_t track = 0; track < kTracks; ++track) {
        TrackSettings settings = {};
        settings.Output = static_cast<uint8_t>(track % 2);
        for (auto& row : settings.Play)
            row = 255;
        for (auto& channel : settings.Channel)
            channel = static_cast<uint8_t>(track);
        PLSetupTrack(track, &settings);
    }
    PLSetSendSync(0, 1);
    PLSetMessageWindow(window);
    PLSetNewDataMessageInterval(1500);

    QueueMeasure();
    int64_t started = now();
    PLStartTimer(0, 0, kPlaying, 0, 0, 0);
    MSG message;
    DWORD limit = GetTickCount() + static_cast<DWORD>(measures) * 2000 + 30000;
    while (!stopped && static_cast<int32_t>(limit - GetTickCount()) > 0) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
    }
    PLStopTimer();
    PLTurnNotesOff();

    // Note-ons in the order sent; each output plays its tracks' notes slot by slot.
    std::vector<VirtualMidiRecord> records(count());
    for (uint32_t i = 0; i < records.size(); ++i)
        read(i, &records[i]);
    std::vector<int64_t> onsets;
    std::vector<double> clocks;     // F8 times in ms
    size_t noteOns = 0;
    for (const VirtualMidiRecord& r : records) {
        uint32_t status = r.Message & 0xFF;
        if (status == 0xF8) {
            clocks.push_back(r.Microseconds / 1000.0);
        } else if ((status & 0xF0) == 0x90 && (r.Message >> 16) != 0) {
            ++noteOns;
            onsets.push_back(r.Microseconds);   // kTracks note-ons per slot, in order
        }
    }
    size_t expected = static_cast<size_t>(measures) * kSlots * kTracks;
    std::printf("Pulse32 timing: %d measures of 4/4 at tempo %d, %d tracks of sixteenths on 2 outputs\n",
                measures, kTempo, kTracks);
    std::printf("note-ons sent %zu of %zu, MIDI clocks %zu of %d, stopped by the queue: %s\n", noteOns, expected,
                clocks.size(), measures * 96, stopped ? "yes" : "no");
    if (onsets.size() != expected || clocks.size() < 2) {
        std::fprintf(stderr, "incomplete stream\n");
        return 1;
    }
    // The clock's schedule: tick n at n x 250000 / tempo microseconds, kept
    // in whole microseconds with the rest carried; the score's: the exact
    // quotient.  Both start where the stream's typical phase lies: the median
    // of the offsets, so that the one-time start-up delay does not bias the rest.
    std::vector<double> againstClock, againstScore;
    for (size_t i = 0; i < onsets.size(); ++i) {
        int64_t tick = static_cast<int64_t>(i / kTracks) * 60;
        double actual = (onsets[i] - started) / 1000.0;
        againstClock.push_back(actual - static_cast<double>(tick * 250000 / kTempo) / 1000.0);
        againstScore.push_back(actual - static_cast<double>(tick) * 250.0 / kTempo);
    }
    AlignAtMedian(&againstClock);
    const double scoreStart = AlignAtMedian(&againstScore);
    std::printf("first note-on %.3f ms after PLStartTimer; schedule aligned at %.3f ms\n",
                (onsets[0] - started) / 1000.0, scoreStart);
    std::printf("note-on error in ms:\n");
    PrintErrors("  against the clock's schedule", againstClock);
    PrintErrors("  against the score's exact times", againstScore);
    // A callback more than 32 ms late leaves the schedule behind for good, on
    // purpose; against the phase of the surrounding two measures, each note's
    // error is its own, without the lasting shift of the stalls before it.
    std::vector<double> local;
    const size_t span = 2 * kSlots * kTracks;
    for (size_t i = 0; i < againstScore.size(); ++i) {
        size_t from = i > span / 2 ? i - span / 2 : 0;
        size_t to = std::min(againstScore.size(), from + span);
        std::vector<double> around(againstScore.begin() + from, againstScore.begin() + to);
        local.push_back(againstScore[i] - Percentile(around, 0.5));
    }
    PrintErrors("  against the phase of the measures around", local);
    // The notes of one slot go out together: how far apart the first and the
    // last of each slot are.
    std::vector<double> spread;
    for (size_t i = 0; i + kTracks <= onsets.size(); i += kTracks)
        spread.push_back((onsets[i + kTracks - 1] - onsets[i]) / 1000.0);
    PrintErrors("  spread of the 8 note-ons of a slot", spread);

    const double nominal = 10 * 250.0 / kTempo;   // ms between MIDI clocks
    std::vector<double> spacing, deviation;
    for (size_t i = 1; i < clocks.size(); ++i) {
        spacing.push_back(clocks[i] - clocks[i - 1]);
        deviation.push_back(spacing.back() - nominal);
    }
    double mean = 0, squares = 0;
    for (double s : spacing)
        mean += s;
    mean /= spacing.size();
    for (double s : spacing)
        squares += (s - mean) * (s - mean);
    std::printf("MIDI clock spacing in ms (nominal %.3f): mean %.3f  sd %.3f  min %.3f  max %.3f\n", nominal, mean,
                std::sqrt(squares / spacing.size()), *std::min_element(spacing.begin(), spacing.end()),
                *std::max_element(spacing.begin(), spacing.end()));
    PrintErrors("MIDI clock spacing deviation", deviation);
    // A callback that comes more than 32 ms late plays 32 ms of ticks and
    // leaves the rest behind for good: each such stall moves every later note.
    PrintClockGaps(deviation);
    std::vector<size_t> order(deviation.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return deviation[a] > deviation[b]; });
    std::printf("largest gaps:");
    for (size_t k = 0; k < std::min<size_t>(3, order.size()); ++k)
        std::printf("  %.1f ms at %.0f ms", spacing[order[k]], clocks[order[k]] - started / 1000.0);
    std::printf("\n");
    PLShutDownMIDI(kPortOutputA);
    PLShutDownMIDI(kPortOutputB);
    PLSetMessageWindow(nullptr);
    DestroyWindow(window);
    return 0;
}
