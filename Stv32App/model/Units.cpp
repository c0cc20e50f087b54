// Points to device units and back, zoom, tempo and tick conversions, system
// edges, the scroll clamp and the busy cursor.

#include "model/ScoreModel.h"

ScaleFactorSet ScreenScale = {72, 0, 72, 0};
uint8_t PrintingFlag = 0;

namespace {

uint8_t BusyCursorPhase = 0;

int16_t Clamp16(int32_t value)
{
    if (value > 32767)
        return 32767;
    if (value < -32767)
        return -32767;
    return static_cast<int16_t>(value);
}

int16_t Scale(int16_t value, int16_t factor, int16_t hundredths)
{
    if (factor == 72 && hundredths == 0)
        return value;
    int32_t t = int32_t(factor) * value;
    if (hundredths)
        t += int32_t(hundredths) * value / 100;
    return Clamp16(t / 72);
}

int16_t Unscale(int16_t value, int16_t factor, int16_t hundredths)
{
    if (factor == 72 && hundredths == 0)
        return value;
    int32_t divisor = hundredths ? int32_t(factor) * 100 + hundredths : int32_t(factor);
    if (divisor == 0)
        return value;
    int32_t numerator = int32_t(value) * (hundredths ? 7200 : 72);
    return Clamp16(numerator / divisor);
}

// Low 16 bits of a 32-bit field, sign-extended.
int16_t Low16(LONG value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

} // namespace

int16_t ScaleX(int16_t x) { return Scale(x, ScreenScale.factorX, ScreenScale.hundredthsX); }
int16_t ScaleY(int16_t y) { return Scale(y, ScreenScale.factorY, ScreenScale.hundredthsY); }
int16_t UnscaleX(int16_t x) { return Unscale(x, ScreenScale.factorX, ScreenScale.hundredthsX); }
int16_t UnscaleY(int16_t y) { return Unscale(y, ScreenScale.factorY, ScreenScale.hundredthsY); }

void ScalePoint(POINT* point)
{
    point->x = ScaleX(Low16(point->x));
    point->y = ScaleY(Low16(point->y));
}

void UnscalePoint(POINT* point)
{
    point->x = UnscaleX(Low16(point->x));
    point->y = UnscaleY(Low16(point->y));
}

void ScaleRect(RECT* rect)
{
    rect->left = ScaleX(Low16(rect->left));
    rect->top = ScaleY(Low16(rect->top));
    rect->right = ScaleX(Low16(rect->right));
    rect->bottom = ScaleY(Low16(rect->bottom));
}

void UnscaleRect(RECT* rect)
{
    rect->left = UnscaleX(Low16(rect->left));
    rect->top = UnscaleY(Low16(rect->top));
    rect->right = UnscaleX(Low16(rect->right));
    rect->bottom = UnscaleY(Low16(rect->bottom));
}

void NormalizeRect(RECT* rect)
{
    if (rect->left > rect->right) {
        LONG t = rect->left;
        rect->left = rect->right;
        rect->right = t;
    }
    if (rect->top > rect->bottom) {
        LONG t = rect->top;
        rect->top = rect->bottom;
        rect->bottom = t;
    }
}

int ResolveZoomPercent(int16_t zoom)
{
    int percent;
    if (zoom == kZoom100) {
        percent = 100;
    } else if (zoom == kZoomPrintScale || zoom == kZoomFitWidth || zoom == kZoomFitPage) {
        if (!CurrentDocument) {
            percent = 100;
        } else if (zoom == kZoomPrintScale) {
            percent = CurrentDocument->header.printScale;
        } else {
            const ViewState& view = *CurrentView;
            int width = view.displayRect[2] - view.displayRect[0];
            int height = view.displayRect[3] - view.displayRect[1];
            percent = MulDiv(width, 100, view.pageWidth);
            if (zoom == kZoomFitPage) {
                int byHeight = MulDiv(height, 100, view.pageHeight);
                if (byHeight < percent)
                    percent = byHeight;
            }
        }
    } else {
        percent = zoom;
    }
    return percent < 1 ? 1 : percent;
}

void SetZoomScale(int16_t zoom)
{
    if (PrintingFlag)
        return;
    int t = ResolveZoomPercent(zoom) * 72;
    int16_t factor = static_cast<int16_t>(t / 100);
    int16_t hundredths = static_cast<int16_t>(t % 100);
    if (factor < 1) {
        factor = 1;
        hundredths = 0;
    }
    ScreenScale.factorX = factor;
    ScreenScale.hundredthsX = hundredths;
    ScreenScale.factorY = factor;
    ScreenScale.hundredthsY = hundredths;
}

int TempoFromTicks(int beatTicks, int tempo)
{
    return MulDiv(tempo, kScoreTicksPerQuarter, beatTicks);
}

int TicksScale(int beatTicks, int quarterTempo)
{
    return MulDiv(quarterTempo, beatTicks, kScoreTicksPerQuarter);
}

int ClampTempo(int tempo)
{
    if (tempo < 10)
        return 10;
    if (tempo > 400)
        return 400;
    return tempo;
}

int TimeToMeasureX(int time, const MeasureNode* measure)
{
    if (!measure || measure->attr.measureTicks == 0 || measure->attr.timeWidth < 8)
        return time;
    return 8 + MulDiv(time, measure->attr.timeWidth - 8, measure->attr.measureTicks);
}

int32_t ClampScrollOffset(int32_t pageX)
{
    if (!CurrentView)
        return 0;
    int64_t x = int64_t(pageX) - CurrentView->leftOffset;
    if (x > 32767)
        return 32767;
    if (x < -32767)
        return -32767;
    return static_cast<int32_t>(x);
}

int32_t SystemLeftEdge(const SystemNode* system)
{
    if (!system || !CurrentView)
        return 0;
    if (CurrentView->linearView)
        return system->leftIndent + 6;
    return system->leftIndent + CurrentView->pageFrame[0] + 2;
}

int32_t SystemRightEdge(const SystemNode* system)
{
    if (!system || !CurrentView)
        return 0;
    int32_t right = CurrentView->linearView ? CurrentView->secondOffset : CurrentView->pageFrame[2];
    return right - system->rightIndent - 2;
}

int StaffLineY(uint16_t verse, const SystemStaffEntry* entry)
{
    // Verses are 0 to 7; 0xFFFF stands for verse 0.
    if (verse >= 8)
        verse = 0;
    return entry->lyricLine - entry->verseLine[verse] * entry->lineSpace / 2;
}

void AdvanceBusyCursor()
{
    // The two frames are loaded once: loading them on every step costs more
    // than a measure's work.
    static HCURSOR frames[2];
    static bool loaded[2];
    // Setting the cursor is a round trip to the window system that costs
    // more than a measure's work too, and a frame shown for less than a
    // screen refresh is never seen: while calls come in quick succession
    // (one loop over the measures) the next frame is shown only when the
    // last one has been up for a refresh; the first call after a pause
    // always shows it.
    static LARGE_INTEGER lastCall, lastShown, frequency;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    const LONGLONG refresh = frequency.QuadPart / 60;
    const bool inRun = lastCall.QuadPart && now.QuadPart - lastCall.QuadPart < refresh;
    lastCall = now;
    if (inRun && now.QuadPart - lastShown.QuadPart < refresh)
        return;
    lastShown = now;

    const int phase = BusyCursorPhase ? 1 : 0;
    if (!loaded[phase]) {
        frames[phase] = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(phase ? 914 : 913));
        loaded[phase] = true;
    }
    HCURSOR cursor = frames[phase];
    if (cursor)
        SetCursor(cursor);
    BusyCursorPhase ^= 1;
}
