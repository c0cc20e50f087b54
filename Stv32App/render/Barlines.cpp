// The frame of a system: its start line, barlines with repeat dots, group
// brackets and braces, time signatures, volta brackets with their labels and
// measure numbers.

#include "render/Render.h"
#include "render/RenderState.h"

#include <algorithm>
#include <cwchar>

#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kEntryShown = 0x01;
constexpr uint8_t kEntryGroupEnds = 0x02;
constexpr uint8_t kSystemKeyChangeFollows = 0x04;
// Show and hide flags: a start line also on systems of a single staff row.
constexpr uint16_t kStartLineSingleRow = 0x02;
constexpr uint8_t kHandwritten = 0x08;
// Options byte: draw the control points of objects.
constexpr uint8_t kShowControlPoints = 0x01;

// Barline styles.
constexpr uint8_t kThin = 0;
constexpr uint8_t kHeavyThin = 1;
constexpr uint8_t kRepeatStart = 2;
constexpr uint8_t kDouble = 3;
constexpr uint8_t kRepeatEnd = 4;
constexpr uint8_t kFinal = 5;
constexpr uint8_t kDoubleAtEnd = 6;
constexpr uint8_t kHeavy = 7;
constexpr uint8_t kDashed = 8;
constexpr uint8_t kBracketLine = 254;
constexpr uint8_t kNoBarline = 255;

// Glyphs.
constexpr uint8_t kThinLine = 0x6C;
constexpr uint8_t kHeavyThinGlyph = 0xD2;
constexpr uint8_t kThinHeavyGlyph = 0xD3;
constexpr uint8_t kHeavyGlyph = 0x5B;
constexpr uint8_t kDashedGlyph = 0xF1;
constexpr uint8_t kRepeatDots = 0x7B;
constexpr uint8_t kRightBracketGlyph = 0x5D;
constexpr uint8_t kBracketTop = 0xC2;
constexpr uint8_t kBracketBottom = 0x4C;
constexpr uint8_t kBraceUpper = 0xA7;
constexpr uint8_t kBraceLower = 0xEA;

// Measure-number bytes of the score header: options (bit 0 the first measure
// is a pickup, bit 1 numbers in a box), start with the first measure, mode
// (0 none, 1 every n measures, 2 each system), the interval n, the placement
// (low nibble the distance in staff spaces, bit 7 below the staff).
constexpr int kNumberOptions = 0;
constexpr int kNumberFirstMeasure = 1;
constexpr int kNumberMode = 2;
constexpr int kNumberInterval = 3;
constexpr int kNumberPlacement = 4;
constexpr uint8_t kNumbersBoxed = 0x02;
constexpr uint8_t kNumbersBelow = 0x80;

// Ending fields of a measure: the bracket's height and the end of its hooks
// (half spaces above the top line), the label's indent and rise (half
// spaces) and the closing (0 automatic, 1 open, 2 closed).
struct EndingPlacement {
    int16_t height;
    int16_t gap;
    int16_t indent;
    int16_t rise;
    uint8_t closing;
};
EndingPlacement EndingOf(const MeasureAttributes& attr)
{
    return {attr.endingDisplay[0], attr.endingDisplay[1],
            static_cast<int16_t>(attr.endingText[0] | (attr.endingText[1] << 8)), attr.endingText[2],
            attr.endingText[3]};
}

int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
}

int16_t MeasureLeftX(const MeasureNode* node) { return Clamp16(ClampScrollOffset(node->attr.position)); }
int StartWidth(const MeasureNode* node) { return static_cast<uint8_t>(node->attr.leftOffset); }

int SpacingUnit() { return CurrentView ? CurrentView->largestLineSpace : 0; }
int ViewStaffHeight() { return CurrentView ? CurrentView->largestFontSize : 0; }

bool Culling() { return !PrintingFlag; }

HFONT SelectMusicFont(HDC dc, int size) { return SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0); }

bool EntryInBarlines(const SystemStaffEntry& entry)
{
    return (entry.flags & kEntryShown) && entry.kind != kStaffRhythm;
}

int LinearFirstMeasure()
{
    return CurrentView && CurrentView->linearView ? std::max<int>(0, CurrentView->scrollX) : 0;
}

// The right barline drawn at the end of the measure, or kNoBarline.
uint8_t RightStyleShown(const MeasureNode* node, bool lastOfSystem, const SystemNode* system)
{
    uint8_t style = node->attr.rightBarline;
    if (lastOfSystem) {
        if (style == kThin && (system->flags & kSystemKeyChangeFollows))
            style = kDoubleAtEnd;
        return style;
    }
    const uint8_t nextLeft = node->next ? node->next->attr.leftBarline : kThin;
    if (style == kThin && nextLeft != kThin)
        return kNoBarline;
    if (style == kDoubleAtEnd && nextLeft == kDouble)
        return kNoBarline;
    return style;
}

// Draws a decimal number as music-font digits with its left end at x.
int MusicDigitsWidth(HDC dc, const wchar_t* digits, int length)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, digits, length, &extent);
    return extent.cx;
}
int MusicDigits(int value, wchar_t* out)
{
    wchar_t plain[12];
    const int length = swprintf(plain, 12, L"%d", value);
    for (int i = 0; i < length; ++i)
        out[i] = static_cast<wchar_t>(0xF000 + plain[i]);
    return length < 0 ? 0 : length;
}

void DrawMeasureNumber(HDC dc, const MeasureNode* node, int number, int top, int bottom)
{
    const ScoreSettings& settings = *CurrentSettings;
    const uint8_t* numbering = CurrentDocument->header.numbering;
    const TextStyleRecord& style = settings.measureNumberStyle;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc,
                                     ScaleY(static_cast<int16_t>(style.size)), style.style);
    const int offset = static_cast<int16_t>(settings.numberingOption);
    wchar_t text[48];
    int x = ScaleX(MeasureLeftX(node));
    const int count = node->attr.extraMeasures;
    if (count >= 1 && numbering[kNumberMode] == 1 && numbering[kNumberInterval] == 1) {
        swprintf(text, 48, L" %d - %d ", number + offset, number + count + offset);
        x += ScaleX(static_cast<int16_t>(StartWidth(node)));
        if (numbering[kNumberPlacement] & kNumbersBelow) {
            SIZE extent{};
            GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &extent);
            x += (ScaleX(static_cast<int16_t>(node->attr.timeWidth)) - extent.cx) / 2;
        }
    } else {
        swprintf(text, 48, L" %d ", number + offset);
    }
    const int length = static_cast<int>(wcslen(text));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int scaledTop = ScaleY(static_cast<int16_t>(top)), scaledBottom = ScaleY(static_cast<int16_t>(bottom));
    const int baseline = (metrics.tmAscent + scaledTop + scaledBottom) / 2;
    if (numbering[kNumberOptions] & kNumbersBoxed) {
        const int height = bottom - top;
        const int width = std::max<int>(extent.cx, ScaleY(static_cast<int16_t>(height))) + 2;
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, x, scaledTop, x + width, scaledBottom);
        SelectObject(dc, brush);
        x += (width - extent.cx + 1) / 2;
    }
    TextOutW(dc, x, baseline, text, length);
    SelectObject(dc, previous);
}

// Whether the numbering mode shows a number at this measure.
bool MeasureNumbered(int16_t index, int number, bool firstOfSystem)
{
    const uint8_t* numbering = CurrentDocument->header.numbering;
    if (number <= 0 || (index == 0 && !numbering[kNumberFirstMeasure]))
        return false;
    switch (numbering[kNumberMode]) {
    case 1: {
        // A stored interval of 0 counts as 1.
        const int interval = numbering[kNumberInterval] ? numbering[kNumberInterval] : 1;
        return number % interval == 0;
    }
    case 2:
        return firstOfSystem;
    default:
        return false;
    }
}

} // namespace

void DrawGlyphColumn(int top, int x, HDC dc, int bottom, uint8_t code)
{
    if (Culling()) {
        const RECT& clip = PageClipRect;
        const int space = ScaleX(static_cast<int16_t>(SpacingUnit()));
        if (x > clip.right || x + space < clip.left || top - StaffSizeMetrics.fontSize > clip.bottom ||
            bottom < clip.top)
            return;
        if (code == kThinLine) {
            DrawLineSegment(dc, x, top, x, bottom - 1);
            return;
        }
    }
    if (bottom >= top)
        DrawMusicGlyph(dc, x, bottom, code);
    const int step = ScaleY(static_cast<int16_t>(ViewStaffHeight())) - 1;
    if (step <= 0)
        return;
    for (int y = top; y < bottom; y += step)
        DrawMusicGlyph(dc, x, y, code);
}

void DrawBarline(HDC dc, int16_t x, const SystemStaffEntry* first, const SystemStaffEntry* last, uint8_t style)
{
    if (!first || !last)
        return;
    int height;
    if (first != last) {
        height = ViewStaffHeight();
    } else {
        height = StaffSizeTable[kStaffNotes][first->size & 3].fontSize;
        if (first->kind == kStaffTablature)
            height = std::min(height, first->bottom - first->top);
    }
    const int H = ScaleY(static_cast<int16_t>(height));
    HFONT previous = SelectMusicFont(dc, H);
    const int X = ScaleX(x);
    const int y0 = H - ScaleY(Clamp16(first->bottom - first->top)) + ScaleY(first->bottom);
    const int y1 = ScaleY(last->bottom);
    auto thin = [&](int at) {
        if (PrintingFlag)
            DrawGlyphColumn(y0, at + 2, dc, y1, kThinLine);
        else
            DrawGlyphColumn(y0 - H, at, dc, y1, kThinLine);
    };
    int dotsX = X;
    switch (style) {
    case kThin:
        thin(X);
        break;
    case kDouble:
    case kDoubleAtEnd:
        thin(X - ScaleX(first->lineSpace) / 2);
        thin(X);
        break;
    case kHeavyThin:
    case kRepeatStart: {
        const int at = X + ScaleX(1);
        const int heavy = GetGlyphWidth(dc, kHeavyGlyph);
        DrawGlyphColumn(y0, at - heavy, dc, y1, kHeavyThinGlyph);
        dotsX = at - heavy - GetGlyphWidth(dc, kRepeatDots) + GetGlyphWidth(dc, kRightBracketGlyph);
        break;
    }
    case kRepeatEnd:
    case kFinal:
        dotsX = X + ScaleX(1) - GetGlyphWidth(dc, kThinHeavyGlyph);
        DrawGlyphColumn(y0, dotsX, dc, y1, kThinHeavyGlyph);
        break;
    case kHeavy:
        DrawGlyphColumn(y0, X, dc, y1, kHeavyGlyph);
        break;
    case kDashed:
        DrawGlyphColumn(y0, X, dc, y1, kDashedGlyph);
        break;
    case kBracketLine:
        DrawGlyphColumn(y0, X, dc, y1, kHeavyThinGlyph);
        DrawMusicGlyph(dc, X, ScaleY(first->top), kBracketTop);
        DrawMusicGlyph(dc, X, y1, kBracketBottom);
        break;
    default:
        break;
    }
    if (style == kRepeatStart || style == kRepeatEnd) {
        for (const SystemStaffEntry* e = first; e <= last; ++e) {
            if (!(e->flags & kEntryShown))
                continue;
            const StaffSize& size = StaffSizeTable[kStaffNotes][e->size & 3];
            HFONT rowFont = SelectMusicFont(dc, ScaleY(size.fontSize));
            int y = ScaleY(e->bottom);
            if (e->kind == kStaffTablature)
                y -= 1 + (ScaleY(Clamp16(e->bottom - size.height - e->top)) - 1) / 2;
            DrawMusicGlyph(dc, dotsX, y, kRepeatDots);
            SelectObject(dc, rowFont);
        }
    }
    SelectObject(dc, previous);
}

void DrawBrace(HDC dc, int16_t x, int16_t top, int16_t bottom)
{
    const int X = ScaleX(x), Y0 = ScaleY(top), Y1 = ScaleY(bottom);
    if (Culling() && (Y0 > PageClipRect.bottom || Y1 < PageClipRect.top))
        return;
    const int size = std::max(4, (Y1 - Y0 + 2) / 4);
    HFONT previous = SelectMusicFont(dc, size);
    const int w = GetGlyphWidth(dc, kBraceUpper);
    DrawMusicGlyph(dc, X - 1 - w, Y0 + size, kBraceUpper);
    DrawMusicGlyph(dc, X - 1 - w, Y1 - size - 1, kBraceLower);
    SelectObject(dc, previous);
}

void DrawGroupBracket(HDC dc, int16_t x, const PageStaffSpan* group)
{
    if (!group || !group->first || !group->last || (group->kind != 1 && group->kind != 2))
        return;
    HFONT previous = SelectMusicFont(dc, ViewStaffHeight());
    const int w = GetGlyphWidth(dc, kHeavyThinGlyph);
    SelectObject(dc, previous);
    if (group->level == 0 && group->kind == 1) {
        DrawBarline(dc, Clamp16(x - w + 1), group->first, group->last, kBracketLine);
        return;
    }
    const int16_t xs = Clamp16(x - (group->level + 1) * (w - 1));
    if (group->kind == 1) {
        DrawBarline(dc, xs, group->first, group->last, kHeavy);
        DrawLineSegment(dc, ScaleX(xs), ScaleY(group->first->top), ScaleX(x), ScaleY(group->first->top));
        DrawLineSegment(dc, ScaleX(xs), ScaleY(group->last->bottom), ScaleX(x), ScaleY(group->last->bottom));
    } else {
        DrawBrace(dc, Clamp16(xs + 3), group->first->top, group->last->bottom);
    }
}

void DrawTimeSignature(MeasureNode* measure, HDC dc, int16_t x)
{
    if (!measure)
        return;
    if ((measure->attr.flags & kMeasurePickup) && measure->next)
        measure = measure->next;
    const int S = ScaleY(Clamp16(4 * RowDrawState.staffSpace));
    const int B = ScaleY(RowDrawState.baseY);
    const int X = ScaleX(x);
    if (measure->attr.timeSymbol) {
        DrawMusicGlyph(dc, X, B - (6 * S + 4) / 8, measure->attr.timeSymbol);
        return;
    }
    wchar_t top[12], bottom[12];
    const int topLength = MusicDigits(measure->attr.beats, top);
    const int bottomLength = MusicDigits(measure->attr.beatValue, bottom);
    const int topWidth = MusicDigitsWidth(dc, top, topLength);
    const int bottomWidth = MusicDigitsWidth(dc, bottom, bottomLength);
    const int wide = std::max(topWidth, bottomWidth);
    TextOutW(dc, X + (wide - topWidth) / 2, B - (8 * S + 4) / 8, top, topLength);
    TextOutW(dc, X + (wide - bottomWidth) / 2, B - (4 * S + 4) / 8, bottom, bottomLength);
}

void DrawEndingBracket(HDC dc, int16_t measure, int16_t startHeight, int16_t endHeight, int16_t labelX,
                       int16_t labelHeight, uint8_t closing, int preview)
{
    MeasureNode* node = DocumentMeasure(measure);
    uint16_t systemIndex = 0;
    SystemNode* system = SystemOfMeasure(measure, &systemIndex);
    if (!node || !system || !CurrentDocument)
        return;
    const SystemStaffEntry* row = nullptr;
    for (int e = 0; e < SystemEntryCount(system) && !row; ++e)
        if (system->entries[e].flags & kEntryShown)
            row = &system->entries[e];
    if (!row)
        return;
    const MeasureAttributes& attr = node->attr;
    const bool starts = (attr.flags & kMeasureEndingStarts) != 0;
    const bool ends = (attr.flags & kMeasureEndingStops) != 0;
    const int left = MeasureLeftX(node);
    int X0 = ScaleX(Clamp16(left + (starts && measure == system->firstMeasure ? StartWidth(node) : 0)));
    int X1 = ScaleX(Clamp16(left + attr.contentWidth));
    if (ends) {
        if (attr.rightBarline != 0)
            X1 -= GetGlyphWidth(dc, kHeavyGlyph);
        X1 -= ScaleX(1);
    }
    const int space = row->lineSpace;
    const int startY = ScaleY(Clamp16(row->top - startHeight * space / 2));
    const int endY = ScaleY(Clamp16(row->top - endHeight * space / 2));
    const bool handwritten = (CurrentDocument->header.flags & kHandwritten) != 0;
    const int sizeCode = CurrentStaves ? (CurrentStaves[0].size[0] & 3) : 0;
    const int t = ScaleX(static_cast<int16_t>((sizeCode + 3) * (handwritten ? 2 : 1))) / 5;
    const int hookY = startY + (preview ? 1 : 0);
    const bool handles = !PrintingFlag && (PreferenceFlags & kShowControlPoints);

    HPEN pen = CreatePen(PS_SOLID, std::max(1, ScaleX(1) / 2), GetTextColor(dc));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    FillSlantedBar(dc, X0, startY, X1, startY, t);
    if (starts) {
        FillSlantedBar(dc, X0, hookY, X0, endY - 1, t);
        if (handles) {
            FillSmoothRect(dc, X0 - 2, startY - 2, X0 + 3, startY + 3);
            FillSmoothRect(dc, X0 - 2, endY - 2, X0 + 3, endY + 3);
        }
    }
    if (ends) {
        const MeasureNode* next = node->next;
        const bool open = closing == 1 ||
                          (closing == 0 && attr.rightBarline != kRepeatEnd && next && (next->attr.endingPasses & 0x3F) == 0);
        if (open) {
            if (handles)
                DrawArrowHead(dc, X1, startY + 1, 0);
        } else {
            FillSlantedBar(dc, X1, hookY, X1, endY - 1, t);
            if (handles)
                DrawArrowHead(dc, X1, endY, 1);
        }
    }
    if (starts && !preview && !(attr.flags & kMeasureEndingText) && CurrentSettings) {
        const TextStyleRecord& style = CurrentSettings->endingStyle;
        const int size = ScaleY(static_cast<int16_t>(style.size));
        HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, static_cast<int16_t>(size), style.style);
        wchar_t text[64];
        FormatEndingNumbers(text, 64, static_cast<uint8_t>(attr.endingPasses & 0x3F));
        int x = X0 + ScaleX(Clamp16(labelX * space / 2));
        const int baseline = ScaleY(Clamp16(row->top - labelHeight * space / 2));
        if (style.font == static_cast<uint16_t>(MusicFontIndex)) {
            for (const wchar_t* c = text; *c; ++c) {
                const uint8_t code = static_cast<uint8_t>(*c);
                const bool onBaseline = *c == L'.' || *c == L',';
                DrawMusicGlyph(dc, x, onBaseline ? baseline : baseline - (size / 4 - ScaleY(1)), code);
                x += GetGlyphWidth(dc, code) + 1;
            }
        } else {
            TextOutW(dc, x, baseline, text, static_cast<int>(wcslen(text)));
        }
        SelectObject(dc, previous);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void DrawMeasureLabels(SystemStaffEntry* first, SystemStaffEntry* last, HDC dc, SystemNode* system)
{
    if (!first || !last || !system || !CurrentDocument || !CurrentView)
        return;
    // Rhythm rows take no part in the barlines.
    while (first <= last && !EntryInBarlines(*first))
        ++first;
    while (last >= first && !EntryInBarlines(*last))
        --last;
    if (first > last)
        return;
    const ViewState& view = *CurrentView;
    const int spacingUnit = SpacingUnit();
    const int16_t firstIndex = static_cast<int16_t>(system->firstMeasure + LinearFirstMeasure());
    MeasureNode* node = DocumentMeasure(firstIndex);
    if (!node)
        return;

    const bool startLine = view.linearView || CurrentDocument->header.rowCount >= 2 ||
                           (CurrentSettings->showHide & kStartLineSingleRow);
    if (startLine && node->attr.leftBarline != kNoBarline) {
        if (ColorDisplayFlag)
            SelectObjectColor(dc, kColorFirstStaffRow + first->index, 1);
        DrawBarline(dc, MeasureLeftX(node), first, last, kThin);
        if (ColorDisplayFlag)
            RestoreObjectColor(dc);
    }

    int previousLeft = startLine ? ScaleX(MeasureLeftX(node)) : 0;
    int bandTop = 0, bandBottom = 0;
    const uint8_t* numbering = CurrentDocument->header.numbering;
    for (int k = 0; k < system->measureCount - LinearFirstMeasure() && node; ++k, node = node->next) {
        const int16_t index = static_cast<int16_t>(firstIndex + k);
        if (Culling() && !view.linearView && previousLeft > view.secondRect[2])
            break;
        const int16_t left = MeasureLeftX(node);
        previousLeft = ScaleX(left);
        const bool firstOfSystem = k == 0;
        const bool lastOfSystem = k + 1 >= system->measureCount - LinearFirstMeasure();
        const uint8_t rightStyle = RightStyleShown(node, lastOfSystem, system);

        for (SystemStaffEntry* groupFirst = first; groupFirst <= last;) {
            SystemStaffEntry* groupLast = groupFirst;
            while (groupLast < last && !(groupLast->flags & kEntryGroupEnds)) {
                SystemStaffEntry* next = groupLast + 1;
                while (next < last && !EntryInBarlines(*next))
                    ++next;
                if (!EntryInBarlines(*next))
                    break;
                groupLast = next;
            }
            if (ColorDisplayFlag)
                SelectObjectColor(dc, kColorFirstStaffRow + groupFirst->index, 1);
            if (node->attr.leftBarline != 0) {
                const int x = firstOfSystem ? left + StartWidth(node) - spacingUnit : left;
                DrawBarline(dc, Clamp16(x), groupFirst, groupLast, node->attr.leftBarline);
            }
            DrawBarline(dc, Clamp16(left + node->attr.contentWidth), groupFirst, groupLast, rightStyle);
            if (ColorDisplayFlag)
                RestoreObjectColor(dc);
            groupFirst = groupLast + 1;
            while (groupFirst <= last && !EntryInBarlines(*groupFirst))
                ++groupFirst;
        }

        if (node->attr.flags & kMeasureEndingFlags) {
            const EndingPlacement ending = EndingOf(node->attr);
            DrawEndingBracket(dc, index, ending.height, ending.gap, ending.indent, ending.rise, ending.closing, 0);
        }

        // A coda phrase or segno: bit 7 of the coda byte, the phrase in its
        // low nibble, its staff position in the next byte and its x offset
        // after that.
        const uint8_t* coda = node->attr.coda;
        if (coda[0] & 0x80) {
            const int position = static_cast<int8_t>(coda[1]);
            const int r = position > 0 ? 4 : position < 0 ? -3 : 0;
            const int y = first->lyricLine - (position * first->lineSpace * 4 + r) / 8;
            DrawCodaPhrase(dc, Clamp16(left + static_cast<int16_t>(coda[2] | (coda[3] << 8))), Clamp16(y), coda[0] & 0x0F);
        }

        const int number = DisplayMeasureNumber(index);
        if (MeasureNumbered(index, number, firstOfSystem)) {
            if (bandTop == bandBottom) {
                const TextStyleRecord& style = CurrentSettings->measureNumberStyle;
                const int height = style.word5 ? style.word5 : style.size;
                const int distance = numbering[kNumberPlacement] & 0x0F;
                if (numbering[kNumberPlacement] & kNumbersBelow) {
                    bandTop = last->bottom + distance * last->lineSpace + 1;
                    bandBottom = bandTop + height + 1;
                } else {
                    bandBottom = first->top - distance * first->lineSpace - 3;
                    bandTop = bandBottom - height - 1;
                }
            }
            DrawMeasureNumber(dc, node, number, bandTop, bandBottom);
        }
    }
}
