// Builds a generated 16-staff score of the measure count given (1000 when
// none; notes, chords, line marks, key and time signature changes) through
// the model's insert calls, reflows and lays it out: every system
// horizontally and every page vertically; then edits one measure in the middle
// and lays the score out again as the edit road does. Reports the times, each
// figure also as a line "figure: <what> = <value> ms" for bench/growth.sh.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "../common/BenchScore.h"

namespace {

using bench::AddEvent;
using bench::kStaves;

int g_measures = 1000;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

void Figure(const char* what, double seconds)
{
    std::printf("figure: %s = %.3f ms\n", what, seconds * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        g_measures = std::atoi(argv[1]);
        if (g_measures < 16 || g_measures > 32000) {
            std::fprintf(stderr, "the measure count must be from 16 to 32000\n");
            return 1;
        }
    }
    LARGE_INTEGER frequency, t0, t1, t2, t3;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&t0);
    if (OpenDocumentSlot(0) != 1 || !bench::BuildFirstPage(false, 0) || !bench::BuildMeasures(g_measures)) {
        std::fprintf(stderr, "could not build the score\n");
        return 1;
    }
    QueryPerformanceCounter(&t1);
    std::printf("building the score through the model's insert calls: %.3f s\n", Seconds(t0, t1, frequency));
    Figure("build through the insert calls", Seconds(t0, t1, frequency));
    CurrentView->pageFrame[0] = 36;
    CurrentView->pageFrame[1] = 36;
    CurrentView->pageFrame[2] = 576;
    CurrentView->pageFrame[3] = 756;
    CurrentView->pageHeight = 792;

    QueryPerformanceCounter(&t0);
    ReflowSystems();
    QueryPerformanceCounter(&t1);
    LayOutPageSystems(0);
    QueryPerformanceCounter(&t2);
    for (int p = 0; p < CurrentDocument->header.pageCount; ++p)
        PositionPageStaves(static_cast<uint16_t>(p));
    QueryPerformanceCounter(&t3);
    std::printf("score: %d measures, %d staves, %d systems, %d pages\n", CurrentDocument->header.measureCount,
                kStaves, CurrentDocument->header.systemCount, CurrentDocument->header.pageCount);
    std::printf("full reflow and layout of every page: %.3f s (reflow with its first layout %.3f s, "
                "layout of all systems again %.3f s, vertical placement of every page %.3f s)\n",
                Seconds(t0, t3, frequency), Seconds(t0, t1, frequency), Seconds(t1, t2, frequency),
                Seconds(t2, t3, frequency));
    Figure("full reflow and layout", Seconds(t0, t3, frequency));

    // An edit in the middle: a key change and a time signature change in
    // the middle measure, then the layout the edit road runs.
    const int edited = g_measures / 2;
    for (int s = 0; s < kStaves; ++s) {
        uint8_t* key = AddEvent(edited, 0, KindKey, kKeyLength, uint8_t(s));
        if (!key)
            return 1;
        key[5] = 12;
        key[11] = 10;
    }
    DocumentMeasure(edited)->attr.beats = 6;
    DocumentMeasure(edited)->attr.beatValue = 8;
    const uint16_t page = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(edited)))->page;
    QueryPerformanceCounter(&t0);
    LayOutChangedSystems(static_cast<int16_t>(edited), static_cast<int16_t>(edited));
    PositionPageStaves(page);
    QueryPerformanceCounter(&t1);
    std::printf("relayout after an edit of measure %d: %.3f ms (the systems from its own on as far as the "
                "changed keys reach, its page placed)\n",
                edited, Seconds(t0, t1, frequency) * 1000);
    Figure("relayout after a one-measure edit", Seconds(t0, t1, frequency));

    CurrentView->currentPage = page;
    QueryPerformanceCounter(&t0);
    LayOutPageSystems(1);
    PositionPageStaves(page);
    QueryPerformanceCounter(&t1);
    std::printf("relayout of that page alone: %.3f ms\n", Seconds(t0, t1, frequency) * 1000);
    Figure("relayout of one page", Seconds(t0, t1, frequency));
    return 0;
}
