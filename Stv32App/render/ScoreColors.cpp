// Colour display: the pen, text and background colour of a colour class of
// the current score, selected around each coloured item and restored after.

#include "render/Render.h"

#include "model/ScoreModel.h"

uint8_t ColorDisplayFlag = 1;

namespace {

constexpr int kColorClasses = static_cast<int>(sizeof(ColorSettings::choice));
constexpr int kScoreColors = static_cast<int>(sizeof(ColorSettings::custom) / sizeof(COLORREF));

// What SelectObjectColor put in place of the context's own.
HPEN ColorPen = nullptr;
HGDIOBJ SavedPen = nullptr;
COLORREF SavedTextColor = RGB(0, 0, 0);
COLORREF SavedBackgroundColor = RGB(255, 255, 255);
bool ColorsSaved = false;

void DropColorPen(HDC dc)
{
    if (!ColorPen)
        return;
    SelectObject(dc, SavedPen);
    DeleteObject(ColorPen);
    ColorPen = nullptr;
    SavedPen = nullptr;
}

void PutSavedColors(HDC dc)
{
    if (!ColorsSaved)
        return;
    SetTextColor(dc, SavedTextColor);
    SetBkColor(dc, SavedBackgroundColor);
}

} // namespace

COLORREF ScoreIndexColor(int colorIndex)
{
    if (!CurrentColors)
        return RGB(0, 0, 0);
    return CurrentColors->custom[colorIndex >= 0 && colorIndex < kScoreColors ? colorIndex : 0];
}

COLORREF ScoreClassColor(int colorClass)
{
    if (!CurrentColors)
        return RGB(0, 0, 0);
    // A class past the choices (rows past the 64th) takes colour 0, as does
    // a choice past the colours.
    return ScoreIndexColor(colorClass >= 0 && colorClass < kColorClasses ? CurrentColors->choice[colorClass] : 0);
}

namespace {

void ApplyColor(HDC dc, COLORREF color)
{
    ColorPen = CreatePen(PS_SOLID, 1, color);
    if (ColorPen)
        SavedPen = SelectObject(dc, ColorPen);
    SavedTextColor = SetTextColor(dc, color);
    SavedBackgroundColor = SetBkColor(dc, ScoreClassColor(kColorTextBackground));
    ColorsSaved = true;
}

} // namespace

void SelectObjectColor(HDC dc, int colorClass, int apply)
{
    DropColorPen(dc);
    if (!apply) {
        PutSavedColors(dc);
        return;
    }
    ApplyColor(dc, ScoreClassColor(colorClass));
}

void SelectIndexColor(HDC dc, int colorIndex)
{
    DropColorPen(dc);
    ApplyColor(dc, ScoreIndexColor(colorIndex));
}

void RestoreObjectColor(HDC dc)
{
    DropColorPen(dc);
    PutSavedColors(dc);
}
