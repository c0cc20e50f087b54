// The pens and brushes every window draws with, made once at start-up.

#include "frame/Frame.h"

// Fills global tables of drawing objects. CreateDrawingTools must run before they are used, as
// they start out null; black pens are indexed by width less one.
HPEN DottedPen = nullptr;
HPEN SolidPens[kSolidPenWidths] = {};
HPEN GreyPen = nullptr;
HBRUSH StockBrushes[kStockBrushCount] = {};
HBRUSH FaceBrush = nullptr;

void CreateDrawingTools()
{
    DottedPen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    for (int width = 1; width <= kSolidPenWidths; ++width)
        SolidPens[width - 1] = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
    GreyPen = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
    // The order here fixes what each index of StockBrushes means.
    constexpr int kStock[kStockBrushCount] = {NULL_BRUSH, BLACK_BRUSH, WHITE_BRUSH,
                                              GRAY_BRUSH, DKGRAY_BRUSH, LTGRAY_BRUSH};
    for (int i = 0; i < kStockBrushCount; ++i)
        StockBrushes[i] = static_cast<HBRUSH>(GetStockObject(kStock[i]));
    // The brush keeps the system face colour read at this moment.
    const LOGBRUSH face = {BS_SOLID, GetSysColor(COLOR_3DFACE), 0};
    FaceBrush = CreateBrushIndirect(&face);
}
