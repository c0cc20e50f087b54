// Draws every page of the layout benchmark's score (1000 measures, 16
// staves: chords, hairpins, key and time signature changes, a bracket over
// the score; here also rests, dynamics, chord symbols, boxes, trill lines and
// tempo marks) with the page walk into a DIB, at 100 % on screen and at 300
// dots per inch as the printer draws it, and the print preview's paint of a
// page; reports milliseconds per page.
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
#include "../common/BenchScore.h"

namespace {

using bench::kStaves;

// Marks and objects of every kind the page draws beside notes: on each staff
// of each measure a dynamic and a rest, on the first staff a chord symbol, a
// box, a trill line and a tempo mark.
void AddMarksAndObjects(int measures)
{
    for (int m = 0; m < measures; ++m) {
        for (int s = 0; s < kStaves; ++s) {
            if (uint8_t* mark = bench::AddEvent(m, 0, KindMark, kMarkLength, static_cast<uint8_t>(s))) {
                mark[5] = static_cast<uint8_t>(m % 8);   // ppp to fff
                SetEvI16(mark, 10, 12);
                SetEvI16(mark, kMarkVertical, -4);
            }
            if (uint8_t* rest = bench::AddEvent(m, 720, KindRest, kRestLength, static_cast<uint8_t>(s))) {
                rest[5] = 3;
                SetEvI16(rest, 10, 60);
                rest[12] = 6;
            }
        }
        if (uint8_t* chord = bench::AddEvent(m, 0, KindChordSymbol, kChordSymbolLength, 0)) {
            chord[5] = static_cast<uint8_t>(m % 12);
            chord[12] = static_cast<uint8_t>(m % 7);
        }
        const uint8_t codes[] = {25, 55, kMarkMetronome};
        const uint8_t code = codes[m % 3];
        const uint8_t length = code == kMarkMetronome ? kMetronomeMarkLength : kGraphicMarkLength;
        if (uint8_t* object = bench::AddEvent(m, 0, KindMark, length, 0)) {
            object[5] = code;
            object[24] = 1;
            SetEvI16(object, 14, 10);   // frame from its measure and row
            SetEvI16(object, 16, -60);
            SetEvI16(object, 18, code == 55 ? 1 : 0);
            SetEvI16(object, 20, 40);
            SetEvI16(object, 22, -44);
            if (code == kMarkMetronome) {
                object[28] = 2;
                SetEvI16(object, 30, 96);
                SetEvU16(object, 34, 10);
            }
        }
    }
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

// Paints the print preview of the first pages, each as the dialog paints it
// after Forward: the whole client area, the page drawn off screen at the
// fit-page scale and copied onto the sheet; milliseconds per paint.
void TimePreview(int pages)
{
    PrintingFlag = 0;
    SetZoomScale(kZoom100);
    ViewState& view = *CurrentView;
    view.displayRect[0] = 0;
    view.displayRect[1] = 0;
    view.displayRect[2] = 900;
    view.displayRect[3] = 700;
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPrintPreviewDialog), nullptr,
                                     PrintPreviewDlgProc, 0);
    if (!dialog) {
        std::printf("print preview: the dialog could not be made (error %lu)\n", GetLastError());
        return;
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (pages > CurrentDocument->header.pageCount)
        pages = CurrentDocument->header.pageCount;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    double total = 0, slowest = 0;
    for (int p = 0; p < pages; ++p) {
        PreviewPage = static_cast<int16_t>(p);
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        GdiFlush();
        QueryPerformanceCounter(&t1);
        const double ms = Milliseconds(t0, t1, frequency);
        total += ms;
        if (ms > slowest)
            slowest = ms;
    }
    RECT client;
    GetClientRect(dialog, &client);
    std::printf("print preview (%ld x %ld client): %.2f ms per paint, slowest %.2f ms, %d pages\n", client.right,
                client.bottom, pages ? total / pages : 0.0, slowest, pages);
    DestroyWindow(dialog);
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
    if (OpenDocumentSlot(0) != 1 || !bench::BuildFirstPage(true, 20) || !bench::BuildMeasures(measures)) {
        std::fprintf(stderr, "could not build the score\n");
        return 1;
    }
    AddMarksAndObjects(measures);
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
    TimePreview(20);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
