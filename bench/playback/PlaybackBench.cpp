// Renders the performance of a generated 1000-measure, 16-staff score (four
// notes on every staff in every measure, one record of every kind per
// measure) into the timing library's playback buffers: the whole performance
// with idle ticks passed over and with every tick walking every voice (the
// buffers must be the same), and the slowest data request of one lead time.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "ScoreGenerator.h"
#include "../common/BenchRun.h"
#include "midi/MidiServices.h"
#include "midi/PlaybackParts.h"
#include "model/ScoreModel.h"

namespace {

using bench::Now;

constexpr int kRounds = 3;

MidiFunctionTable LinkedFunctions()
{
    MidiFunctionTable table = {};
    table.PLNewPlaybackBuffer = &::PLNewPlaybackBuffer;
    table.PLQueueUpPlaybackBuffer = &::PLQueueUpPlaybackBuffer;
    table.PLStopTimer = &::PLStopTimer;
    table.PLPlaybackMode = &::PLPlaybackMode;
    table.PLAlreadyPlaying = &::PLAlreadyPlaying;
    table.PLSetupTrack = &::PLSetupTrack;
    table.PLGetTrackSettings = &::PLGetTrackSettings;
    table.PLSendMIDIMessage = &::PLSendMIDIMessage;
    table.PLGetTempoPlaybackScale = &::PLGetTempoPlaybackScale;
    table.PLForceNextPlaybackBuffer = &::PLForceNextPlaybackBuffer;
    return table;
}

// Renders the whole performance; each buffer's bytes are appended to `bytes`
// when given. Milliseconds, and the measures rendered.
double RenderAll(std::vector<uint8_t>* bytes, int* measures)
{
    SeedPerformanceRandom(1);
    InitPerformanceState(PlaybackPerformance);
    *measures = 0;
    const double begin = Now();
    for (int index = 0; index >= 0 && index < CurrentDocument->header.measureCount;) {
        const MeasureNode* node = DocumentMeasure(index);
        int32_t duration = 0;
        PlaybackBuffer* buffer =
            RenderMeasureBuffer(PlaybackPerformance, node, static_cast<int16_t>(index), 0, 0, &duration);
        if (!buffer)
            break;
        ++*measures;
        if (bytes) {
            const uint8_t* from = reinterpret_cast<const uint8_t*>(buffer);
            bytes->insert(bytes->end(), from, from + offsetof(PlaybackBuffer, Events) +
                                                  buffer->EventCount * sizeof(PlaybackEvent));
        }
        PLQueueUpPlaybackBuffer(buffer);
        PLStopTimer();   // back to the free list
        index = NextPerformedMeasure(PlaybackPerformance, static_cast<int16_t>(index), node);
    }
    return Now() - begin;
}

} // namespace

int main()
{
    InstallFontList(std::vector<const wchar_t*>(std::begin(kGeneratedFaces), std::end(kGeneratedFaces)));
    if (OpenDocumentSlot(0) != 1)
        return 1;
    GeneratedScoreShape shape;
    shape.staves = 16;
    shape.measures = 1000;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 5;
    shape.notesPerStaff = 4;
    GenerateScore(shape);
    MidiFunctions = LinkedFunctions();

    int measures = 0;
    double skipping = 1e30, walking = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        RenderWalksIdleTicks = false;
        skipping = std::min(skipping, RenderAll(nullptr, &measures));
        RenderWalksIdleTicks = true;
        walking = std::min(walking, RenderAll(nullptr, &measures));
    }
    std::vector<uint8_t> fast, full;
    RenderWalksIdleTicks = false;
    RenderAll(&fast, &measures);
    RenderWalksIdleTicks = true;
    RenderAll(&full, &measures);
    RenderWalksIdleTicks = false;
    const bool same = fast == full;

    // Data requests of one lead time (1000 ms) from the top to the end.
    PlaybackLeadTime = 1000;
    SeedPerformanceRandom(1);
    double worst = 0, total = 0;
    int requests = 0;
    StartPlaybackFromTop(0, 0);
    PLStopTimer();
    while (NextRenderMeasure >= 0) {
        const double begin = Now();
        QueueMorePlayback(PlaybackLeadMilliseconds());
        const double spent = Now() - begin;
        worst = std::max(worst, spent);
        total += spent;
        ++requests;
        PLStopTimer();
    }

    std::printf("score: %d staves, %d measures; performance of %d measures, %zu bytes of buffers\n", shape.staves,
                shape.measures, measures, fast.size());
    std::printf("whole performance, best of %d: %.1f ms passing over idle ticks; %.1f ms walking every voice "
                "every tick; buffers %s\n",
                kRounds, skipping, walking, same ? "identical" : "DIFFER");
    std::printf("data requests of 1000 ms: %d, worst %.2f ms, mean %.2f ms\n", requests, worst,
                requests ? total / requests : 0.0);
    RestoreFontList();
    return same ? 0 : 1;
}
