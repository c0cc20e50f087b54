// Ghost ledger lines under the pointer: the lines a note placed at the point
// would need above or below its staff, drawn so that drawing them again
// removes them.

#include "render/Render.h"

#include "model/ScoreModel.h"

int16_t LedgerGuideBaseY = 0;
int16_t LedgerGuideSpace = 0;

namespace {

constexpr int kFirstLedgerAbove = 12;   // the first line above a five-line staff
constexpr int kFirstLedgerBelow = 0;    // the first line below it

// Pixel y of staff position p on a row whose position 0 lies at base (points).
int LedgerY(int16_t base, int16_t space, int p)
{
    const int step = ScaleY(static_cast<int16_t>(4 * space));
    const int round = p > 0 ? 4 : p < 0 ? -3 : 0;
    return ScaleY(base) - (step * p + round) / 8 - 1;
}

} // namespace

void XorLedgerGuides(const SystemStaffEntry* entry, HDC dc, int32_t x, int32_t y)
{
    if (!entry || !dc)
        return;
    const int position = StaffPositionAtY(y, entry);
    LedgerGuideBaseY = entry->lyricLine;
    LedgerGuideSpace = entry->lineSpace;
    if (position > kFirstLedgerBelow && position < kFirstLedgerAbove)
        return;
    const int left = ScaleX(static_cast<int16_t>(x - 2));
    const int right = ScaleX(static_cast<int16_t>(x + 8));
    const int oldMode = SetROP2(dc, R2_NOTXORPEN);
    POINT oldPosition;
    MoveToEx(dc, 0, 0, &oldPosition);
    if (position >= kFirstLedgerAbove) {
        for (int p = kFirstLedgerAbove; p <= position; p += 2) {
            const int lineY = LedgerY(entry->lyricLine, entry->lineSpace, p);
            MoveToEx(dc, left, lineY, nullptr);
            LineTo(dc, right, lineY);
        }
    } else {
        for (int p = kFirstLedgerBelow; p >= position; p -= 2) {
            const int lineY = LedgerY(entry->lyricLine, entry->lineSpace, p);
            MoveToEx(dc, left, lineY, nullptr);
            LineTo(dc, right, lineY);
        }
    }
    MoveToEx(dc, oldPosition.x, oldPosition.y, nullptr);
    SetROP2(dc, oldMode);
}
