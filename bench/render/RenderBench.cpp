// Draws every page of the layout benchmark's score (1000 measures, 16
// staves: chords, hairpins, key and time signature changes, a bracket over
// the score) with the page walk into a DIB, at 100 % on screen and at 300
// dots per inch as the printer draws it; reports milliseconds per page.
//   RenderBench.exe [measures]

#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "PageImages.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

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

// The layout benchmark's first page: two systems of four measures, one row
// per staff; reflow makes the rest.
bool BuildFirstPage()
{
    ScoreHeader& header = CurrentDocument->header;
    for (int s = 0; s < kStaves; ++s)
        CurrentStaves[s].rows = 1;
    CurrentStaves[0].grouping[0] = 0x09;                 // a bracket from the first staff
    CurrentStaves[kStaves - 1].grouping[0] = 0x05;       // to the last
    for (int s = 1; s < kStaves - 1; ++s)
        CurrentStaves[s].grouping[0] = 0x01;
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
        s->leftIndent = 20;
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

bool BuildMeasures(int measures)
{
    if (!EnsureMeasure(static_cast<uint16_t>(measures - 1)))
        return false;
    for (int m = 0; m < measures; ++m) {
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

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency)
{
    return 1000.0 * double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Draws every page into one canvas per target; the average and the slowest
// page in milliseconds.
void TimePages(const char* name, const PageTarget& target)
{
    const int pages = CurrentDocument->header.pageCount;
    const SIZE size = PageImageSize(target);
    DibCanvas canvas(size.cx, size.cy);
    if (!canvas.ok()) {
        std::printf("%s: no canvas of %ld x %ld\n", name, size.cx, size.cy);
        return;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double total = 0, slowest = 0;
    for (int p = 0; p < pages; ++p) {
        PositionPageStaves(static_cast<uint16_t>(p));
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        DrawPageInto(canvas, static_cast<uint16_t>(p), target);
        QueryPerformanceCounter(&t1);
        const double ms = Milliseconds(t0, t1, frequency);
        total += ms;
        if (ms > slowest)
            slowest = ms;
    }
    std::printf("%s (%ld x %ld pixels): %.2f ms per page, slowest %.2f ms, %d pages in %.0f ms\n", name, size.cx,
                size.cy, total / pages, slowest, pages, total);
    if (!canvas.SavePng(target.dpi ? L"bench-last-page-300dpi.png" : L"bench-last-page-100.png").empty())
        std::printf("  last page written to the test-output folder\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int measures = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (measures < 1 || measures > 9999) {
        std::fprintf(stderr, "measures: 1 to 9999\n");
        return 1;
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fprintf(stderr, "GDI+ did not start\n");
        return 1;
    }
    if (!InstallPageFonts())
        std::fprintf(stderr, "the music font is not installed: glyphs fall back\n");
    if (OpenDocumentSlot(0) != 1 || !BuildFirstPage() || !BuildMeasures(measures)) {
        std::fprintf(stderr, "could not build the score\n");
        return 1;
    }
    ViewState& view = *CurrentView;
    view.pageFrame[0] = 36;
    view.pageFrame[1] = 36;
    view.pageFrame[2] = 576;
    view.pageFrame[3] = 756;
    view.pageHeight = 792;
    view.pageWidth = 612;
    ReflowSystems();
    LayOutPageSystems(0);
    std::printf("score: %d measures, %d staves, %d systems, %d pages\n", CurrentDocument->header.measureCount,
                kStaves, CurrentDocument->header.systemCount, CurrentDocument->header.pageCount);
    TimePages("100 % on screen", PageTarget{100, 0, false});
    TimePages("300 dpi printed", PageTarget{100, 300, false});
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
