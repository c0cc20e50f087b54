// Text blocks on the page: a block's styled text laid out in its frame, the
// frame fitted to the text, and the text stored again with its line ends.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"
#include "render/Render.h"

#include <cstring>

namespace {

// Room for the rebuilt text; when CopyStyledText returns 0 the block stays on its old pool record.
constexpr size_t kStoredTextCapacity = 8192;

// Joins two 16-bit words, low word first. The shift is done unsigned so that a set top bit cannot
// overflow, and the cast then restores negative margins.
int32_t MarginAt(const uint8_t* block, int offset)
{
    return static_cast<int32_t>(uint32_t(EvU16(block, offset)) | (uint32_t(EvU16(block, offset + 2)) << 16));
}

// Frame inset of a framed block on each side (left, top, right, bottom).
void FrameInsets(const uint8_t* block, int32_t inset[4])
{
    for (int i = 0; i < 4; ++i)
        inset[i] = 0;
    if (!(block[34] & 1))
        return;
    // Byte 35 holds the line width plus one, except that 0 counts as width 1. With a margin of 4
    // and byte 35 = 3 the inset is 4 + 2 + 1 = 7.
    const int32_t line = block[35] == 0 ? 1 : block[35] - 1;
    for (int i = 0; i < 4; ++i)
        inset[i] = MarginAt(block, 36 + 4 * i) + line + 1;
}

} // namespace

void StoreTextBlock(uint8_t* block, int measureOnly)
{
    if (!block || !CurrentView || !CurrentDocument || EventLength(block) < kTextBlockLength)
        return;
    ViewState& view = *CurrentView;
    const uint8_t* record = TextPoolRecord(EvU16(block, 32));
    if (!record)
        return;
    // The pool keeps each record's length in the word before it.
    const size_t recordLength = EvU16(record - 2, 0);

    // Layout is measured at 100 percent zoom whatever the view shows. From here on there must be
    // no early return, because both values are put back only at the end.
    const ScaleFactorSet savedScale = ScreenScale;
    const uint16_t savedZoom = view.zoom;
    SetZoomScale(kZoom100);
    view.zoom = 0xFFFF;

    RECT frame, second;
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    GetObjectFrame(measure, block, &frame, &second, 0, view.currentPage);
    int32_t inset[4];
    FrameInsets(block, inset);
    frame.left += inset[0];
    frame.top += inset[1];
    frame.right -= inset[2];
    frame.bottom -= inset[3];
    NormalizeRect(&frame);

    auto* layout = static_cast<TextLayout*>(AllocHeapBlock(sizeof(TextLayout)));
    if (!layout) {
        LowMemoryFlag = 1;
    } else {
        layout->rect[0] = frame.left;
        layout->rect[1] = frame.top;
        layout->rect[2] = frame.right;
        layout->rect[3] = frame.bottom;
        if (MeasureStyledText(layout, record, recordLength, measureOnly)) {
            // The fitted width is the widest line and the height is the sum of the lines: widths
            // 120 and 90 with heights 14 and 14 give 120 x 28.
            int32_t width = 0, height = 0;
            for (int i = 0; i < layout->lineCount; ++i) {
                if (layout->lineWidths[i] > width)
                    width = layout->lineWidths[i];
                height += layout->lineHeights[i];
            }
            if (width != frame.right - frame.left || height != frame.bottom - frame.top) {
                // Anchor a copy to the fitted frame; the caller's caret stays.
                const uint16_t caretMeasure = view.caretMeasure;
                const uint16_t systemIndex = view.currentSystemIndex;
                SystemNode* system = view.currentSystem;
                SystemStaffEntry* entry = view.currentEntry;
                uint8_t copy[kTextBlockLength];
                memcpy(copy, block, sizeof copy);
                // The insets are added back, because the anchor is computed for the outer frame:
                // text from 50, 100 wide, with insets of 3 gives 47 to 153.
                const int16_t anchor =
                    ComputeObjectAnchor(copy, frame.left - inset[0], frame.top - inset[1],
                                        frame.left + width + inset[2], frame.top + height + inset[3]);
                // Only the distance between offsets 16 and 22 comes from the copy; the block keeps
                // its own offset 16. With 10 in the block and 4 and 40 in the copy, offset 22
                // becomes 46.
                SetEvI16(block, 22, static_cast<int16_t>(EvI16(block, 16) + EvI16(copy, 22) - EvI16(copy, 16)));
                if (anchor == measure) {
                    SetEvI16(block, 18, EvI16(copy, 18));
                    SetEvI16(block, 20, EvI16(copy, 20));
                }
                view.caretMeasure = caretMeasure;
                view.currentSystemIndex = systemIndex;
                view.currentSystem = system;
                view.currentEntry = entry;
            }
            if (!measureOnly) {
                auto* stored = static_cast<uint8_t*>(AllocHeapBlock(kStoredTextCapacity));
                const size_t size = stored ? CopyStyledText(stored, kStoredTextCapacity, layout) : 0;
                if (size) {
                    CurrentTextPool->changed = 1;
                    // The pool copies the bytes, so the buffer can be freed afterwards. Adding may
                    // also replace the pool's item block, so `record` must not be read after this
                    // call.
                    const uint16_t index = TextPoolAdd(stored, size);
                    // Without room the block keeps its old text.
                    if (index == 0xFFFF)
                        LowMemoryFlag = 1;
                    else
                        SetEvU16(block, 32, index);
                } else if (!stored) {
                    LowMemoryFlag = 1;
                }
                FreeHeapBlock(stored);
            }
        }
        FreeHeapBlock(layout);
    }
    ScreenScale = savedScale;
    view.zoom = savedZoom;
}
