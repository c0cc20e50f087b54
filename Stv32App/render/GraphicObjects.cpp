// Text blocks' frames: the conversion between a text block's text rectangle
// and its framed rectangle.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kFrameFlags = 34;
constexpr int kFrameWidth = 35;
constexpr int kFrameMargins = 36;
constexpr uint8_t kFramed = 0x01;

// Left, top, right and bottom insets of a framed text block (points): its
// margin, the frame line (at least one) and one more. False for a block
// without a frame.
bool FrameInsets(const uint8_t* block, int32_t inset[4])
{
    if (!block || EventLength(block) < kTextBlockLength || !(block[kFrameFlags] & kFramed))
        return false;
    const int32_t line = block[kFrameWidth] == 0 ? 1 : block[kFrameWidth] - 1;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* p = block + kFrameMargins + 4 * i;
        const int32_t margin = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                                    uint32_t(p[3]) << 24);
        inset[i] = margin + line + 1;
    }
    return true;
}

int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

} // namespace

void ExpandRectByFrame(RECT* rect, const uint8_t* block)
{
    int32_t inset[4];
    if (!rect || !FrameInsets(block, inset))
        return;
    rect->left -= inset[0];
    rect->top -= inset[1];
    rect->right += inset[2];
    rect->bottom += inset[3];
}

void ShrinkRectByFrame(RECT* rect, const uint8_t* block)
{
    int32_t inset[4];
    if (!rect || !FrameInsets(block, inset))
        return;
    rect->left += inset[0];
    rect->top += inset[1];
    rect->right -= inset[2];
    rect->bottom -= inset[3];
}

void ShrinkScaledRectByFrame(RECT* rect, const uint8_t* block)
{
    int32_t inset[4];
    if (!rect || !FrameInsets(block, inset))
        return;
    rect->left += ScaleX(Clamp16(inset[0]));
    rect->top += ScaleY(Clamp16(inset[1]));
    rect->right -= ScaleX(Clamp16(inset[2]));
    rect->bottom -= ScaleY(Clamp16(inset[3]));
}
