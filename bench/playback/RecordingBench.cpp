// Recording on the real timer into the virtual MIDI device: notes played into
// the device's input at known times while the program records a 4/4 score at
// 120, answered by a window as the score window answers the library, then the
// transcribed ticks compared with the times played. Prints the error in ticks
// of note starts and lengths (median, 99th percentile, maximum).
//   RecordingBench.exe [measures]

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VirtualMidi.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

// At 120 beats a minute and 240 ticks a beat this is about 2083.33 microseconds, so a 960-tick
// measure lasts 2 s. It stays a double, and tick counts are multiplied by it before rounding down,
// so the fraction does not build up over the measures.
constexpr double kMicrosecondsPerTick = 60000000.0 / (120 * 240);
constexpr int kNotesPerMeasure = 8;

// Both are looked up in main before anything else runs; PumpUntil calls Now without a check.
VirtualMidiNowProc Now = nullptr;
VirtualMidiInjectProc Inject = nullptr;

// Runs inside DispatchMessageW, so the transcription goes on only while main pumps messages.
LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool recording = CurrentPlaybackMode() == kRecording;
    switch (message) {
    case kPulseBeatMessage:
        if (recording && lParam == 0) {
            const int16_t measure = static_cast<int16_t>(wParam);
            ClearRecordMeasure(measure);
            // At the start of measure 0 there is no earlier measure to transcribe.
            if (measure > 0 && measure != RecordTranscriptionMeasure())
                TranscribeRecordedMeasures();
        }
        return 0;
    case kPulseInputMessage:
        if (recording)
            ShowRecordedInput();
        return 0;
    case kPulseDataRequestMessage:
        QueueMorePlayback(PlaybackLeadMilliseconds());
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Waits on the device's own clock while still dispatching messages. It can return late by a sleep
// and the work of the last messages, so it suits waiting, not timing.
void PumpUntil(int64_t microseconds)
{
    MSG msg;
    while (Now() < microseconds) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(1);
    }
}

struct Played {
    uint8_t pitch;
    int64_t start;   // ticks from the first measure
    int length;
};

struct Stats {
    double median, p99, max;
};

// Takes a copy, so sorting leaves the caller's order alone. Quantiles pick the nearest rank: with
// 96 values, 0.99 gives index 94, the second largest. Empty input returns zeros before size() - 1
// could wrap around.
Stats Summarize(std::vector<double> values)
{
    if (values.empty())
        return {0, 0, 0};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * (values.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.99), values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and becomes 2 measures.
    const int measures = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 200) : 12;
    HMODULE device = GetModuleHandleW(L"winmm.dll");
    Now = device ? reinterpret_cast<VirtualMidiNowProc>(reinterpret_cast<void*>(GetProcAddress(device, "VirtualMidiNow")))
                 : nullptr;
    Inject = device ? reinterpret_cast<VirtualMidiInjectProc>(
                          reinterpret_cast<void*>(GetProcAddress(device, "VirtualMidiInject")))
                    : nullptr;
    if (!Now || !Inject) {
        std::fprintf(stderr, "not running beside the virtual MIDI device\n");
        return 1;
    }
    if (BindMidiLibrary() != 0 || OpenDocumentSlot(0) != 1)
        return 1;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Answer;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RecordingBench";
    RegisterClassW(&wc);
    ActiveScoreWindow = CreateWindowW(L"RecordingBench", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    CurrentStaves[0].rows = 1;
    CurrentStaves[0].flags |= 1;
    CurrentDocument->header.staffCount = 1;
    CurrentDocument->header.rowCount = 1;
    EnsureMeasure(static_cast<uint16_t>(measures + 1));
    // Measures up to index measures + 1 get the same attributes, because the recording runs on a
    // little past the last measure played.
    for (int m = 0; m <= measures + 1; ++m) {
        MeasureAttributes& a = DocumentMeasure(m)->attr;
        // Must agree with the literal 960 and 120 used below to place and read back notes, and
        // with kMicrosecondsPerTick.
        a.measureTicks = 960;
        a.beatTicks = 240;
        a.beats = 4;
        a.beatValue = 4;
        a.tempo = 120;
        a.timeWidth = 200;
    }
    MidiFunctions.PLAssignPort(kPortOutputA, 0);
    MidiFunctions.PLAssignPort(kPortOutputB, 1);
    // Device 0 is also the input that the Inject calls below play into.
    MidiFunctions.PLAssignPort(kPortRecordInput, 0);
    MidiFunctions.PLAssignPort(kPortSyncInput, kDeviceNone);
    if (OpenMidiPorts(1, nullptr) != 1)
        return 1;
    EnumerateMidiDevices();
    RecordSettings = {0, 60, 1, 1, 1, 1, 1, 1, 0};

    CurrentView->caretMeasure = 0;
    CurrentView->caretTime = 0;
    SetPlaybackCaret();
    if (!StartPlayback(1))
        return 1;
    // The first measure begins after the count-in: its entry in the library's
    // measure-time table tells when.
    int64_t start = 0;
    // Polls without sleeping, for at most 5 s, because start is the moment the entry is noticed: a
    // delay of 2 ms here would shift every injected note by about one tick.
    for (const int64_t limit = Now() + 5000000; Now() < limit;) {
        const MeasureTimeEntry* entry = MidiFunctions.PLGetMeasureTimeElement(0xFFFFFFFFu);
        if (entry && entry->Measure == 0 && entry->Time != 0x7F7F7F7Fu) {
            start = Now();
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    if (!start) {
        std::fprintf(stderr, "the recording never began\n");
        return 1;
    }
    std::vector<Played> played;
    // A fixed seed repeats the same notes on each run, so results can be compared.
    srand(7);
    for (int m = 0; m < measures; ++m)
        for (int n = 0; n < kNotesPerMeasure; ++n) {
            // Note 2 of measure 1 starts at 1200 to 1239. A start 39 ticks late with the longest
            // length, 89, ends 8 ticks into the next note's slot, so neighbours may overlap, but
            // on different pitches.
            const int64_t tick = m * 960 + n * 120 + rand() % 40;
            const int length = 30 + rand() % 60;
            // Pitches run from 40 to 87 and repeat after 48 notes, which is six measures; the
            // matching below relies on that distance.
            const uint8_t pitch = static_cast<uint8_t>(40 + played.size() % 48);
            played.push_back({pitch, tick, length});
            const int64_t on = start + int64_t(tick * kMicrosecondsPerTick);
            const int64_t off = start + int64_t((tick + length) * kMicrosecondsPerTick);
            // A short MIDI message: status in the low byte, then pitch, then velocity 100. Times
            // are absolute on the clock that Now reads.
            Inject(0, 0x90u | (uint32_t(pitch) << 8) | (100u << 16), on);
            Inject(0, 0x80u | (uint32_t(pitch) << 8), off);
        }
    // The last note can end 8 ticks past the final measure; 120 ticks, or 250 ms, leave room for
    // that and for the next measure's beat message to start a transcription.
    PumpUntil(start + int64_t((measures * 960 + 120) * kMicrosecondsPerTick));
    StopPlayback();

    struct Written {
        uint8_t pitch;
        int64_t start;
        int length;
    };
    std::vector<Written> written;
    // Includes the measure after the last one played, where a late note may land. Event times
    // count from their own measure, hence the added m * 960.
    for (int m = 0; m <= measures; ++m)
        ForEachLive(DocumentMeasure(m), [&](uint8_t* ev) {
            if (EventKind(ev) == KindRawNote)
                written.push_back({NotePitch(ev), int64_t(m) * 960 + EventTime(ev), NotePlayedTicks(ev)});
        });
    std::vector<double> startErrors, lengthErrors;
    int missing = 0;
    // Pairs each played note with the nearest written one of its pitch. Written notes are not used
    // up, but equal pitches lie about 5760 ticks apart, so the 240-tick limit keeps one from
    // serving two played notes.
    for (const Played& p : played) {
        const Written* best = nullptr;
        for (const Written& w : written)
            if (w.pitch == p.pitch && (!best || std::llabs(w.start - p.start) < std::llabs(best->start - p.start)))
                best = &w;
        if (!best || std::llabs(best->start - p.start) > 240) {
            ++missing;
            continue;
        }
        // Absolute values keep early and late notes from cancelling out, so the figures show size
        // but not direction.
        startErrors.push_back(double(std::llabs(best->start - p.start)));
        lengthErrors.push_back(std::fabs(double(best->length - p.length)));
    }
    const Stats s = Summarize(startErrors);
    const Stats l = Summarize(lengthErrors);
    std::printf("recording %d measures of 4/4 at 120, %zu notes played, %zu raw notes written, %d not found\n",
                measures, played.size(), written.size(), missing);
    std::printf("start error (ticks): median %.0f  p99 %.0f  max %.0f\n", s.median, s.p99, s.max);
    std::printf("length error (ticks): median %.0f  p99 %.0f  max %.0f\n", l.median, l.p99, l.max);
    OpenMidiPorts(0, nullptr);
    ReleaseMidiLibrary();
    // Only notes not found change the result to 2; large errors are just printed. Failures during
    // set-up return 1.
    return missing == 0 ? 0 : 2;
}
