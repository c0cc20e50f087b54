// Writes a laid-out score of a number of pages (two staves, two systems of
// four measures a page) as a score file.
//   MakeScoreFixture.exe PATH PAGES

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "PageImages.h"
#include "ScoreGenerator.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Returns 2 for bad arguments, 1 when a step fails, and 0 once the file is written and its path
// printed.
int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: MakeScoreFixture PATH PAGES\n");
        return 2;
    }
    const int pages = _wtoi(argv[2]);
    // Text that is not a number becomes 0 in _wtoi, so the lower bound rejects it too.
    if (pages < 1 || pages > 50) {
        std::fwprintf(stderr, L"pages: 1 to 50\n");
        return 2;
    }
    if (!InstallPageFonts())
        std::fwprintf(stderr, L"the music font is not installed; the layout measures without it\n");
    if (OpenDocumentSlot(0) != 1)
        return 1;
    LaidOutScoreShape shape;
    shape.staves = 2;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 2;
    // Two systems of four measures fill a page, so 3 pages take 24 measures.
    shape.measures = 8 * pages;
    if (!GenerateLaidOutScore(shape)) {
        std::fwprintf(stderr, L"the score could not be made\n");
        return 1;
    }
    ComputePageMetrics();
    LayOutPageSystems(0);
    // The slot owns its file object, so the old one is freed before the pointer is replaced.
    delete *CurrentFileSlot;
    *CurrentFileSlot = OpenWinFile(argv[1]);
    // CurrentFile is a separate pointer and must follow the slot to the new object.
    CurrentFile = *CurrentFileSlot;
    if (WriteScoreFile(1) != 1) {
        std::fwprintf(stderr, L"%ls: not written (status %u)\n", argv[1], unsigned(FileStatus));
        return 1;
    }
    std::wprintf(L"%ls\n", argv[1]);
    return 0;
}
