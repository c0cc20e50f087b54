// The texts of a page: the title blocks of the first page, the headers and
// footers, and the text blocks attached to the page, which are collected
// while the measures are drawn and drawn last, over everything else.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr int kPageTextGrowth = 5;
constexpr uint8_t kTextBlockOnPage = 0x02;    // frame flags: attached to the page
constexpr int kTextBlockFrameFlags = 34;

// Fields of a title, header or footer line: its place within its block and
// the user's offset (points). The file layout keeps them in the words the
// record's declaration calls unused.
int16_t ItemX(const ScoreTextItem* item) { return static_cast<int16_t>(item->unused0); }
int16_t ItemY(const ScoreTextItem* item) { return static_cast<int16_t>(item->baseline); }
int16_t ItemUserX(const ScoreTextItem* item)
{
    return static_cast<int16_t>(item->unused4[0] | (item->unused4[1] << 8));
}
int16_t ItemUserY(const ScoreTextItem* item)
{
    return static_cast<int16_t>(item->unused4[2] | (item->unused4[3] << 8));
}
int ItemTextLength(const ScoreTextItem* item)
{
    return static_cast<int>(wcsnlen(item->text, sizeof item->text / sizeof item->text[0]));
}

int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

// Sum of the line heights of the items of a block that hold text.
int BlockHeight(int first, int last)
{
    int sum = 0;
    for (int i = first; i <= last; ++i) {
        const ScoreTextItem& item = CurrentSettings->items[i];
        if (ItemTextLength(&item) > 0)
            sum += item.lineHeight;
    }
    return sum;
}

void DrawBlock(HDC dc, int first, int last, int32_t x, int32_t y)
{
    if (BlockHeight(first, last) == 0)
        return;
    for (int i = first; i <= last; ++i)
        DrawTitleText(dc, &CurrentSettings->items[i], Clamp16(x), Clamp16(y));
}

} // namespace

void DrawTitleText(HDC dc, const ScoreTextItem* item, int16_t x, int16_t y)
{
    if (!item)
        return;
    const int length = ItemTextLength(item);
    if (length == 0)
        return;
    const int left = ScaleX(Clamp16(int32_t(ItemX(item)) + ItemUserX(item) + x));
    const int baseline = ScaleY(Clamp16(int32_t(ItemY(item)) + ItemUserY(item) + y));
    if (!PrintingFlag) {
        const int height = ScaleY(static_cast<int16_t>(item->lineHeight));
        const int halfWidth = ScaleX(static_cast<int16_t>(item->width)) / 2;
        if (baseline + height / 2 < PageClipRect.top || baseline - height > PageClipRect.bottom ||
            left + halfWidth < PageClipRect.left || left - halfWidth > PageClipRect.right)
            return;
    }
    HFONT previous = SelectScoreFont(static_cast<int16_t>(item->font), dc, ScaleY(static_cast<int16_t>(item->size)),
                                     item->style);
    SIZE extent{};
    GetTextExtentPoint32W(dc, item->text, length, &extent);
    TextOutW(dc, left - extent.cx / 2, baseline, item->text, length);
    if (previous)
        SelectObject(dc, previous);
}

void DrawTitleTexts(HDC dc)
{
    if (!CurrentSettings || !CurrentView)
        return;
    const ViewState& view = *CurrentView;
    const int32_t left = view.pageFrame[0], top = view.pageFrame[1];
    const int32_t right = view.pageFrame[2], bottom = view.pageFrame[3];
    const int32_t centre = (left + right) / 2;
    const ScoreTextItem* items = CurrentSettings->items;

    // The score title, centred at the top.
    DrawBlock(dc, kTitleItem, kTitleItem + 2, centre, top);
    const int32_t below = top + BlockHeight(kTitleItem, kTitleItem + 2) + 18;

    // The instructions at the left and the composer at the right, under it.
    DrawBlock(dc, kInstructionsItem, kInstructionsItem + 2, left + items[kInstructionsItem].width / 2 + 1, below - 6);
    int32_t composerX = right - items[kComposerItem].width / 2 - 1;
    for (int i = kComposerItem; i <= kComposerItem + 3; ++i) {
        const ScoreTextItem& item = items[i];
        // An italic Times line leans out past its measured width.
        if (item.font == static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes]) &&
            (item.style == 2 || item.style == 6) && item.size != 0) {
            composerX -= 3;
            break;
        }
    }
    DrawBlock(dc, kComposerItem, kComposerItem + 3, composerX, below - 6);

    // The copyright notice at the bottom of the page (of its last sheet).
    int32_t copyrightY = bottom - BlockHeight(kCopyrightItem, kCopyrightItem + 5);
    if (view.pageHeightCount > 1)
        copyrightY += int32_t(view.pageHeightCount - 1) * view.pageHeight;
    DrawBlock(dc, kCopyrightItem, kCopyrightItem + 5, centre, copyrightY);
}

void DrawHeaderFooterItem(const ScoreTextItem* item, HDC dc, uint16_t page)
{
    if (!item || !CurrentView || ItemTextLength(item) == 0 || int32_t(page) < item->firstPage)
        return;
    const ViewState& view = *CurrentView;
    wchar_t text[600];
    wchar_t source[513];
    const int length = ItemTextLength(item);
    wmemcpy(source, item->text, length);
    source[length] = 0;
    ExpandHeaderTags(text, sizeof text / sizeof text[0], source, int(page) + item->pageOffset + 1);
    const int textLength = static_cast<int>(wcslen(text));
    HFONT previous = SelectScoreFont(static_cast<int16_t>(item->font), dc, ScaleY(static_cast<int16_t>(item->size)),
                                     item->style);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, textLength, &extent);

    // 0 left, 2 right, anything else centred (the Text Elements dialog
    // stores 6, the file format 1); the sides swap on odd pages when the item
    // asks for it.
    int justify = item->justify == 0 ? 0 : item->justify == 2 ? 2 : 1;
    if (item->flip && (page & 1) && justify != 1)
        justify = 2 - justify;
    const int16_t userX = ItemUserX(item);
    int x;
    if (justify == 0)
        x = ScaleX(Clamp16(int32_t(userX) + view.pageFrame[0] + 1));
    else if (justify == 2)
        x = ScaleX(Clamp16(int32_t(userX) + view.pageFrame[2] - 1)) - extent.cx;
    else
        x = ScaleX(Clamp16((view.pageFrame[0] + view.pageFrame[2]) / 2 + userX)) - extent.cx / 2;

    int32_t y;
    if (item->atBottom) {
        y = view.pageFrame[3] - static_cast<int16_t>(item->lineHeight) + ItemY(item);
        if (view.pageHeightCount > 1)
            y += int32_t(view.pageHeightCount - 1) * view.pageHeight;
    } else {
        y = view.pageFrame[1] + ItemY(item);
    }
    y += ItemUserY(item);
    TextOutW(dc, x, ScaleY(Clamp16(y)), text, textLength);
    if (previous)
        SelectObject(dc, previous);
}

int CollectPageText(PageTextList* list, uint8_t* event, int16_t page, int16_t measure)
{
    if (!list || !event || !IsTextBlock(event) || EventLength(event) < kTextBlockLength ||
        !(event[kTextBlockFrameFlags] & kTextBlockOnPage))
        return 0;
    if (list->count >= list->capacity) {
        const int capacity = list->capacity + kPageTextGrowth;
        auto* items = static_cast<PageTextItem*>(AllocHeapBlock(static_cast<int32_t>(capacity * sizeof(PageTextItem))));
        if (!items) {
            // Drawn in its measure instead: under later rows, but not lost.
            LowMemoryFlag = 1;
            return 0;
        }
        if (list->items) {
            memcpy(items, list->items, list->count * sizeof(PageTextItem));
            FreeHeapBlock(list->items);
        }
        list->items = items;
        list->capacity = capacity;
    }
    list->items[list->count++] = PageTextItem{event, page, measure};
    return 1;
}

void DrawPageTexts(PageTextList* list, HDC dc)
{
    if (!list)
        return;
    const int16_t measure = DrawMeasureIndex;
    for (int i = 0; i < list->count; ++i) {
        PageTextItem& item = list->items[i];
        RECT frame, second;
        GetObjectFrame(item.measure, item.event, &frame, &second, 0, static_cast<uint16_t>(item.page));
        DrawMeasureIndex = item.measure;
        DrawGraphicObject(item.event, dc, &frame, 0);
    }
    DrawMeasureIndex = measure;
}

void ReleasePageTextList(PageTextList* list)
{
    if (!list)
        return;
    if (list->items)
        FreeHeapBlock(list->items);
    *list = PageTextList{};
}

void DrawTextBlockObject(const RECT* frame, HDC dc, const uint8_t* event, int flag)
{
    if (!frame || !dc || !event || EventLength(event) < kTextBlockLength)
        return;
    auto* layout = static_cast<TextLayout*>(AllocHeapBlock(sizeof(TextLayout)));
    if (!layout) {
        LowMemoryFlag = 1;
        return;
    }
    // Lines are broken (where the text keeps no line ends of its own) at the
    // width inside the frame's margins, as the frame was fitted to them.
    RECT inner = *frame;
    ShrinkScaledRectByFrame(&inner, event);
    layout->rect[0] = inner.left;
    layout->rect[1] = inner.top;
    layout->rect[2] = inner.right;
    layout->rect[3] = inner.bottom;
    if (const uint8_t* record = TextPoolRecord(TextBlockPoolIndex(event)))
        MeasureStyledText(layout, record, EvU16(record - 2, 0), flag == 0);
    DrawStyledText(frame, dc, EvI16(event, kTextBlockJustification), layout, event);
    FreeHeapBlock(layout);
}
