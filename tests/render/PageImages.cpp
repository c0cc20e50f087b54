/*
 * Draws score pages into bitmaps with DrawPage, after setting the globals that hold the scale, the
 * printing flag and the view's rectangle. InstallPageFonts replaces the global font list, so it
 * belongs before any drawing that picks fonts by index. DrawPageImage positions the staves, sizes
 * a canvas and hands it to DrawPageInto, which sets the scale again because it can also be called
 * directly. Scale and printing flag stay as the last target left them.
 */
#include "PageImages.h"

#include <cwchar>
#include <vector>

#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// The records go into the font list in this order, and the indexes 0 to 3 stored by
// InstallPageFonts depend on it.
const wchar_t* const kPageFaces[] = {L"Corvina", L"Times New Roman", L"Tahoma", L"Stavio InkMusic"};

// Returning 0 ends the enumeration at the first match. When nothing matches this is not called,
// and the caller's record stays zeroed.
int CALLBACK TakeFirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<LOGFONTW*>(found) = *font;
    return 0;
}

void SetTargetScale(const PageTarget& target)
{
    if (target.dpi > 0) {
        ScreenScale = ScaleFactorSet{static_cast<int16_t>(target.dpi), 0, static_cast<int16_t>(target.dpi), 0};
        PrintingFlag = 1;
        return;
    }
    // 100 percent is 72 units, kept as a whole part and hundredths: 33 percent gives 2376, stored
    // as 23 and 76.
    const int scaled = target.percent * 72;
    ScreenScale.factorX = ScreenScale.factorY = static_cast<int16_t>(scaled / 100);
    ScreenScale.hundredthsX = ScreenScale.hundredthsY = static_cast<int16_t>(scaled % 100);
    PrintingFlag = 0;
}

} // namespace

bool InstallPageFonts()
{
    std::vector<LOGFONTW> records;
    HDC screen = GetDC(nullptr);
    bool music = false;
    for (const wchar_t* face : kPageFaces) {
        LOGFONTW query = {};
        query.lfCharSet = DEFAULT_CHARSET;
        wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
        LOGFONTW found = {};
        EnumFontFamiliesExW(screen, &query, TakeFirstFace, reinterpret_cast<LPARAM>(&found), 0);
        // Compared before the requested name is copied over the found one, since afterwards the
        // two would be equal even for a missing face.
        if (face == kPageFaces[0])
            music = wcscmp(found.lfFaceName, face) == 0;
        wcsncpy(found.lfFaceName, face, LF_FACESIZE - 1);
        found.lfWidth = 0;
        records.push_back(found);
    }
    ReleaseDC(nullptr, screen);
    FreeFontCache();
    FontList = GlobalAlloc(GMEM_MOVEABLE, records.size() * sizeof(LOGFONTW));
    if (!FontList)
        return false;
    auto* list = static_cast<LOGFONTW*>(GlobalLock(FontList));
    for (size_t i = 0; i < records.size(); ++i)
        list[i] = records[i];
    GlobalUnlock(FontList);
    FontListCount = static_cast<int16_t>(records.size());
    MusicFontIndex = 0;
    RequiredFaceIndexes[kFaceCorvina] = 0;
    RequiredFaceIndexes[kFaceTimes] = 1;
    RequiredFaceIndexes[kFaceTahoma] = 2;
    RequiredFaceIndexes[kFaceInkMusic] = 3;
    return music;
}

SIZE PageImageSize(const PageTarget& target)
{
    SetTargetScale(target);
    const int width = CurrentView ? CurrentView->pageWidth : 612;
    const int height = CurrentView ? CurrentView->pageHeight : 792;
    return SIZE{ScaleX(static_cast<int16_t>(width)), ScaleY(static_cast<int16_t>(height))};
}

void DrawPageInto(DibCanvas& canvas, uint16_t page, const PageTarget& target)
{
    SetTargetScale(target);
    canvas.Clear();
    HDC dc = canvas.dc();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    const RECT area{0, 0, canvas.width(), canvas.height()};
    // The whole page is in view, as a score window showing it sets it.
    if (CurrentView) {
        CurrentView->secondRect[0] = area.left;
        CurrentView->secondRect[1] = area.top;
        CurrentView->secondRect[2] = area.right;
        CurrentView->secondRect[3] = area.bottom;
    }
    DrawPage(&area, dc, page, target.guides ? 1 : 0);
    // GDI may batch its calls, so they are flushed before the bitmap's bits are read directly.
    GdiFlush();
}

std::unique_ptr<DibCanvas> DrawPageImage(uint16_t page, const PageTarget& target)
{
    if (!CurrentDocument || page >= CurrentDocument->header.pageCount)
        return nullptr;
    PositionPageStaves(page);
    const SIZE size = PageImageSize(target);
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    auto canvas = std::make_unique<DibCanvas>(size.cx, size.cy);
    if (!canvas->ok())
        return nullptr;
    DrawPageInto(*canvas, page, target);
    return canvas;
}
