// Builds a generated 16-staff score of the measure count given (1000 when
// none; notes, chords, line marks, key and time signature changes) through
// the model's insert calls, reflows and lays it out: every system
// horizontally and every page vertically; then edits one measure in the middle
// and lays the score out again as the edit road does, and repeats that edit
// with the other key (a second argument says how often; 9 when none) for the
// median. Reports the times, each figure also as a line
// "figure: <what> = <value> ms" for bench/growth.sh.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "../common/BenchScore.h"

namespace {

using bench::AddEvent;
using bench::kStaves;

int g_measures = 1000;
int g_edits = 9;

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
    if (argc > 2) {
        g_edits = std::atoi(argv[2]);
        if (g_edits < 1 || g_edits > 100000) {
            std::fprintf(stderr, "the edit count must be from 1 to 100000\n");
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

    // The same measure edited again and again: its key changes go from one
    // key to another, so that every time the systems from the edited one to
    // the end take other keys.
    std::vector<double> edits;
    for (int e = 0; e < g_edits; ++e) {
        MeasureNode* node = DocumentMeasure(edited);
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length)
            if (EventKind(area + at) == KindKey)
                area[at + 5] = area[at + 5] == 12 ? 11 : 12;
        QueryPerformanceCounter(&t0);
        LayOutChangedSystems(static_cast<int16_t>(edited), static_cast<int16_t>(edited));
        PositionPageStaves(page);
        QueryPerformanceCounter(&t1);
        edits.push_back(Seconds(t0, t1, frequency));
    }
    std::sort(edits.begin(), edits.end());
    const double median = edits.size() % 2 ? edits[edits.size() / 2]
                                           : (edits[edits.size() / 2 - 1] + edits[edits.size() / 2]) / 2;
    std::printf("relayout after each of %d more edits of that measure (its keys changed): median %.3f ms, "
                "fastest %.3f ms, slowest %.3f ms\n",
                g_edits, median * 1000, edits.front() * 1000, edits.back() * 1000);
    Figure("relayout after a one-measure edit, median of repeated edits", median);

    CurrentView->currentPage = page;
    QueryPerformanceCounter(&t0);
    LayOutPageSystems(1);
    PositionPageStaves(page);
    QueryPerformanceCounter(&t1);
    std::printf("relayout of that page alone: %.3f ms\n", Seconds(t0, t1, frequency) * 1000);
    Figure("relayout of one page", Seconds(t0, t1, frequency));
    return 0;
}
