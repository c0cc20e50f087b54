// The lines of a staff row by its kind (five staff lines, the strings of a
// tablature row, the single line of a rhythm row) and the "TAB" clef of a
// tablature row. All on the row being drawn (RowDrawState).

#include "render/Render.h"
#include "render/RenderState.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kStaffSegmentGlyph = 0x3D;
constexpr int kMaxTablatureStrings = 8;

// Left and right device x of a line from x1 to x2 (points), cut to the
// rectangle being drawn.
void ClippedSpan(int16_t x1, int16_t x2, int* left, int* right)
{
    *left = ScaleX(x1);
    *right = ScaleX(x2);
    if (*left < PageClipRect.left)
        *left = PageClipRect.left;
    if (*right > PageClipRect.right)
        *right = PageClipRect.right;
}

// Strings of the tablature staff the row being drawn belongs to.
int RowStringCount()
{
    const SystemStaffEntry* entry = RowDrawState.entry;
    if (!entry || !CurrentStaves)
        return 0;
    const int staff = entry->staffRow & 0x3F;
    const int strings = CurrentStaves[staff].tablature.strings;
    return strings > kMaxTablatureStrings ? kMaxTablatureStrings : strings;
}

// Pixel lines are sharp on screen up to 100 percent; above it and on paper
// the music font's staff segments draw the lines at their true weight.
bool DrawsPixelLines()
{
    if (PrintingFlag)
        return false;
    return ScreenScale.factorX * 100 + ScreenScale.hundredthsX <= 7200 &&
           ScreenScale.factorY * 100 + ScreenScale.hundredthsY <= 7200;
}

} // namespace

void DrawStaffLines(HDC dc, int16_t x1, int16_t x2)
{
    const int y = StaffPositionY(2);
    if (DrawsPixelLines()) {
        int left, right;
        ClippedSpan(x1, x2, &left, &right);
        const int step = ScaleY(RowDrawState.staffSpace);
        POINT previous;
        MoveToEx(dc, left, y - 1, &previous);
        for (int line = 0; line < 5; ++line) {
            MoveToEx(dc, left, y - 1 - line * step, nullptr);
            LineTo(dc, right, y - 1 - line * step);
        }
        MoveToEx(dc, previous.x, previous.y, nullptr);
        return;
    }
    const int segment = GetGlyphWidth(dc, kStaffSegmentGlyph);
    if (segment <= 0)
        return;
    const int end = ScaleX(x2) - segment + (PrintingFlag ? 0 : 1);
    for (int x = ScaleX(x1); x <= end; x += segment)
        DrawMusicGlyph(dc, x, y, kStaffSegmentGlyph);
    DrawMusicGlyph(dc, end, y, kStaffSegmentGlyph);
}

void DrawTablatureLines(HDC dc, int16_t x1, int16_t x2)
{
    int left, right;
    ClippedSpan(x1, x2, &left, &right);
    const int thickness = StaffSizeMetrics.fontSize * 18 / 1000;
    const int strings = RowStringCount();
    POINT previous;
    MoveToEx(dc, left, 0, &previous);
    for (int i = 0; i < strings; ++i) {
        int y = StaffPositionY(2 + 2 * i);
        if (thickness >= 2)
            y -= thickness / 2;
        if (thickness < 1) {
            MoveToEx(dc, left, y, nullptr);
            LineTo(dc, right, y);
        } else {
            FillSlantedBar(dc, left, y, right, y, thickness);
        }
    }
    MoveToEx(dc, previous.x, previous.y, nullptr);
}

void DrawRhythmLine(HDC dc, int16_t x1, int16_t x2)
{
    if (PrintingFlag && !(PreferenceFlags & 0x04))
        return;
    int left, right;
    ClippedSpan(x1, x2, &left, &right);
    const int y = StaffPositionY(10);
    HGDIOBJ pen = GreyPen ? SelectObject(dc, GreyPen) : nullptr;
    POINT previous;
    MoveToEx(dc, left, y, &previous);
    LineTo(dc, right, y);
    MoveToEx(dc, previous.x, previous.y, nullptr);
    if (pen)
        SelectObject(dc, pen);
}

void DrawTablatureClef(HDC dc, int16_t x)
{
    const int strings = RowStringCount();
    const bool handwritten = CurrentDocument && (CurrentDocument->header.flags & kScoreHandwrittenMusic);
    int16_t face = handwritten ? RequiredFaceIndexes[kFaceInkScript] : RequiredFaceIndexes[kFaceTahoma];
    if (face < 0)
        face = RequiredFaceIndexes[kFaceTahoma];
    const int f = StaffSizeMetrics.fontSize;
    const int size = strings <= 4 ? 2 * f / 4 : 2 * f / 3;
    HFONT previous = SelectScoreFont(face, dc, static_cast<int16_t>(size), 0);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int h = metrics.tmAscent - 2;
    const int left = ScaleX(x);
    const int y0 = StaffPositionY(strings + 1) - h / 2;
    TextOutW(dc, left, y0, L"T", 1);
    TextOutW(dc, left, y0 + h, L"A", 1);
    TextOutW(dc, left, y0 + 2 * h, L"B", 1);
    if (previous)
        SelectObject(dc, previous);
}
