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

namespace {

int g_measures = 1000;
constexpr int kStaves = 16;
constexpr int kMeasuresPerSystem = 4;
constexpr int kSystemsPerPage = 2;

uint8_t* AddEvent(int m, uint16_t time, uint8_t kind, uint8_t length, uint8_t staff)
{
    uint8_t* ev = OpenEventSpace(static_cast<int16_t>(m), time, length);
    if (ev) {
        SetEvU16(ev, 0, time);
        ev[2] = kind;
        ev[3] = length;
        ev[4] = staff;
    }
    return ev;
}

// The first page by hand (two systems of four measures, one row per staff);
// reflow makes the rest.
bool BuildFirstPage()
{
    ScoreHeader& header = CurrentDocument->header;
    for (int s = 0; s < kStaves; ++s)
        CurrentStaves[s].rows = 1;
    CurrentStaves[0].grouping[0] = 0x01;   // a bracket over the score
    header.staffCount = kStaves;
    header.rowCount = kStaves;
    auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
    if (!page)
        return false;
    page->size = kPageNodeStoredSize;
    page->systemCount = kSystemsPerPage;
    header.pageHead.next = page;
    header.pageCount = 1;
    SystemNode** link = &header.systemHead.next;
    for (int k = 0; k < kSystemsPerPage; ++k) {
        auto* s = static_cast<SystemNode*>(
            AllocHeapBlock(int32_t(sizeof(SystemNode) + kStaves * sizeof(SystemStaffEntry))));
        if (!s)
            return false;
        s->size = uint16_t(kSystemNodeStoredSize + kStaves * sizeof(SystemStaffEntry));
        s->entries = reinterpret_cast<SystemStaffEntry*>(s + 1);
        s->measureCount = kMeasuresPerSystem;
        s->y = 40;
        for (int r = 0; r < kStaves; ++r) {
            SystemStaffEntry& e = s->entries[r];
            e.size = 2;
            e.flags = 1;
            e.staffRow = uint8_t(r);
            e.index = uint8_t(r);
            e.lineSpace = 6;
            e.rowDistance = 42;
            e.key = r % 3 == 0 ? 9 : 0;
        }
        *link = s;
        link = &s->next;
        ++header.systemCount;
    }
    RenumberSystemsAndPages();
    return true;
}

bool BuildMeasures()
{
    if (!EnsureMeasure(g_measures - 1))
        return false;
    for (int m = 0; m < g_measures; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        node->attr.measureTicks = 960;
        node->attr.timeWidth = 108;
        node->attr.contentWidth = 108;
        node->attr.weight = 200;
        if (m % 40 == 20) {
            node->attr.beats = 3;
            node->attr.beatValue = 4;
        }
        for (int s = 0; s < kStaves; ++s) {
            for (int beat = 0; beat < 4; ++beat) {
                const uint16_t time = static_cast<uint16_t>(beat * 240);
                const int chord = (m + s + beat) % 3 + 1;
                for (int n = 0; n < chord; ++n) {
                    uint8_t* ev = AddEvent(m, time, KindNote, kNoteLength, uint8_t(s));
                    if (!ev)
                        return false;
                    ev[5] = 3;
                    SetEvI16(ev, 10, static_cast<int16_t>(8 + beat * 25));
                    ev[12] = static_cast<uint8_t>(2 + 2 * n + beat);
                }
            }
            if ((m + s) % 10 == 3) {   // a hairpin into the next measure
                uint8_t* mark = AddEvent(m, 480, KindMark, 28, uint8_t(s));
                if (!mark)
                    return false;
                mark[5] = 35;
                SetEvI16(mark, 10, 58);
                SetEvI16(mark, 14, 80);
                SetEvU16(mark, 18, 1);
                SetEvI16(mark, 20, 30);
            }
        }
        if (m % 50 == 25) {
            for (int s = 0; s < kStaves; s += 2) {
                uint8_t* key = AddEvent(m, 0, KindKey, kKeyLength, uint8_t(s));
                if (!key)
                    return false;
                key[5] = static_cast<uint8_t>((m / 50) % 2 ? 10 : 2);
                key[11] = 10;
            }
        }
    }
    return true;
}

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
    if (OpenDocumentSlot(0) != 1 || !BuildFirstPage() || !BuildMeasures()) {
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
