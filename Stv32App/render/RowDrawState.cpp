// The drawing state of the page, row and measure being drawn, and the
// conversions from staff positions and page points to device units.

#include "render/RenderState.h"

#include "model/ScoreModel.h"

// Holds the row and measure being drawn in RowDrawState and turns their staff positions and page
// points into device pixels. SetRowDrawRow fills the row fields from a system entry, and
// SetRowDrawMeasure then fills the measure fields from the document and the current view.
// StaffPositionY works from the stored base line and staff space, so a row has to be set before it
// is called.
RECT PageClipRect = {0, 0, 0, 0};
int16_t DrawPageIndex = 0;
int16_t DrawMeasureIndex = 0;
RowDrawStateRecord RowDrawState = {};
StaffSizeMetricsRecord StaffSizeMetrics = {};
uint8_t EventActiveFlag = 1;

namespace {

int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

} // namespace

void SetRowDrawRow(const SystemStaffEntry* entry)
{
    RowDrawStateRecord& row = RowDrawState;
    row.entry = entry;
    // A null entry clears just the pointer; the other fields still hold the row before.
    if (!entry)
        return;
    row.baseY = entry->lyricLine;
    row.staffSpace = entry->lineSpace;
    row.rowKind = entry->kind;
    row.key = entry->key;
    row.clef = entry->clef;
}

int SetRowDrawMeasure(int16_t measure, int lastOfSystem)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return 0;
    RowDrawStateRecord& row = RowDrawState;
    const MeasureAttributes& attr = node->attr;
    row.measureLeft = Clamp16(ClampScrollOffset(attr.position));
    // The start width is kept in a byte: 0-255 points.
    const int startWidth = static_cast<uint8_t>(attr.leftOffset);
    row.contentLeft = Clamp16(int32_t(row.measureLeft) + startWidth);
    row.spacedWidth = attr.contentWidth;
    // Both widths are kept: a content width of 120 with a start width of 30 gives spacedWidth 120
    // and contentWidth 90.
    row.contentWidth = Clamp16(int32_t(attr.contentWidth) - startWidth);
    row.tickWidth = static_cast<int16_t>(attr.timeWidth);
    const MeasureNode* next = lastOfSystem ? nullptr : node->next;
    if (next) {
        row.nextLeftOffset = static_cast<uint8_t>(next->attr.leftOffset);
        row.nextContentWidth = Clamp16(int32_t(next->attr.contentWidth) - static_cast<uint8_t>(next->attr.leftOffset));
    } else {
        row.nextLeftOffset = kLastMeasureOfSystem;
        row.nextContentWidth = 0;
    }
    const int spacingUnit = CurrentView ? CurrentView->largestLineSpace : 0;
    row.eventStartX = Clamp16(int32_t(row.measureLeft) + (attr.leftBarline != 0 ? spacingUnit : 0));
    DrawMeasureIndex = measure;
    return 1;
}

int StaffPositionY(int position)
{
    const int s4 = ScaleY(static_cast<int16_t>(4 * RowDrawState.staffSpace));
    // A position is half a staff space, and an exact half pixel rounds towards the higher
    // position. With s4 = 32, position 2 gives (64 + 4) / 8 = 8 pixels above the base line.
    const int r = position > 0 ? 4 : position < 0 ? -3 : 0;
    return ScaleY(RowDrawState.baseY) - (position * s4 + r) / 8;
}

int ScaleWideX(int32_t x) { return ScaleX(Clamp16(x)); }
int ScaleWideY(int32_t y) { return ScaleY(Clamp16(y)); }
