// The Graphics panel: the lyric, text and chord entry tools, the drawn
// objects, and the row of line styles that the drawn objects and the Tools
// panel's tools take.

#include "frame/PanelTables.h"

#include "render/Render.h"

namespace {

constexpr int kToolButtons = 8;           // buttons 0-7 are tools, 8-13 line styles
constexpr int kFirstStyleButton = 8;
constexpr int kLyricsButton = 0;
constexpr int kChordNameButton = 2;
constexpr int kGuitarChordButton = 3;
// The row of line styles: from the left edge to the Text button's right edge,
// over the Dotted Line button's height (client coordinates).
constexpr RECT kStyleRow = {0, 92 + kPaletteTitleHeight, 40, 124 + kPaletteTitleHeight};

int LineStyle = 1;

int Choice()
{
    const int pressed = PressedButton(GraphicsButtons, kToolButtons);
    return pressed < 0 ? 4 : pressed;
}

HPEN StylePen(int style)
{
    if (style == 0)
        return DottedPen;
    if (style >= 1 && style <= kSolidPenWidths)
        return SolidPens[style - 1];
    return nullptr;
}

void ChooseLineStyle(HDC dc, int button)
{
    LineStyle = GraphicsButtons[button].code;
    // The row is drawn again rather than the old marker painted over in the
    // system face colour, which is not the colour of the buttons' faces.
    if (dc && OpenPanelWindow(kGraphicsPanelWindow))
        DrawLineStyles(dc);
}

} // namespace

int ChosenLineStyle()
{
    return LineStyle;
}

void SelectGraphicsTool()
{
    const int choice = Choice();
    const PaletteButton& chosen = GraphicsButtons[choice];
    CurrentToolKind = chosen.kind;
    CurrentToolCode = chosen.code;
    CurrentToolStyle = static_cast<uint16_t>(LineStyle);
    CurrentToolExtra = 0;
    if (choice == kLyricsButton || choice == kChordNameButton || choice == kGuitarChordButton) {
        HWND score = ActiveScoreWindow;
        if (score && IsWindow(score))
            if (HWND pane = GetDlgItem(score, kDisplayPaneId))
                InvalidateRect(pane, nullptr, FALSE);
    }
}

void DrawStyleMarker(const RECT* rect, int show, HDC dc)
{
    if (!rect || !dc)
        return;
    const COLORREF colour = show ? RGB(0, 0, 0) : GetSysColor(COLOR_BTNFACE);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int m = rect->left + (rect->right - rect->left + 1) / 2;
    const POINT upper[3] = {{m - 3, rect->top + 3}, {m + 3, rect->top + 3}, {m, rect->top + 6}};
    const POINT lower[3] = {{m - 3, rect->bottom - 3}, {m + 3, rect->bottom - 3}, {m, rect->bottom - 6}};
    Polygon(dc, upper, 3);
    Polygon(dc, lower, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void DrawLineStyles(HDC dc)
{
    if (!dc)
        return;
    FillButtonFace(&kStyleRow, 1, dc);
    POINT position;
    MoveToEx(dc, 0, 0, &position);
    HGDIOBJ previous = GetCurrentObject(dc, OBJ_PEN);
    for (int b = kFirstStyleButton; b < kGraphicsButtonCount; ++b) {
        const PaletteButton& button = GraphicsButtons[b];
        HPEN pen = StylePen(button.code);
        if (!pen)
            continue;
        SelectObject(dc, pen);
        const int x = button.left + button.imageX;
        MoveToEx(dc, x, button.top + kPaletteTitleHeight + button.imageY, nullptr);
        LineTo(dc, x, button.bottom + kPaletteTitleHeight - button.imageIndex);
    }
    SelectObject(dc, previous);
    MoveToEx(dc, position.x, position.y, nullptr);
    for (int b = kFirstStyleButton; b < kGraphicsButtonCount; ++b)
        if (GraphicsButtons[b].code == LineStyle) {
            const RECT rect = PaletteButtonRect(GraphicsButtons[b]);
            DrawStyleMarker(&rect, 1, dc);
        }
}

void GraphicsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, kGraphicsPanelWindow);
        PaintPanelButtons(dc, GraphicsButtons, GraphicsFaces, kGraphicsButtonCount, kGraphicsBitmapBase);
        DrawLineStyles(dc);
        break;
    case kPanelClick: {
        const int hit = HitPanelButton(GraphicsButtons, kGraphicsButtonCount, parameter);
        if (hit < 0)
            break;
        if (hit >= kFirstStyleButton)
            ChooseLineStyle(dc, hit);
        else
            MovePanelChoice(GraphicsButtons, kToolButtons, hit, kGraphicsPanelWindow);
        SelectGraphicsTool();
        UpdateToolCursor(3);
        break;
    }
    case kPanelInit:
        SelectGraphicsTool();
        break;
    default:
        break;
    }
}
