// The geometry of a lyric line: where the syllables of a staff row's line
// stand in a measure, measured in the score's lyric font.

#include "model/ScoreModel.h"

int MeasureLyricLine(uint8_t staff, uint8_t row, int line, int16_t measure, LyricLineBox* out)
{
    if (!out || !CurrentSettings)
        return 0;
    *out = LyricLineBox{};
    MeasureNode* node = DocumentMeasure(measure);
    SystemNode* system = node ? SystemOfMeasure(measure) : nullptr;
    SystemStaffEntry* entry = system ? FindRowEntry(system, staff, row) : nullptr;
    if (!entry)
        return 0;
    if (line < 0 || line > 7)
        line = 0;
    out->measure = measure;
    out->staff = staff;
    out->row = row;
    out->line = static_cast<int16_t>(line);
    out->contentX = ClampScrollOffset(node->attr.position) + node->attr.leftOffset;
    out->baseline = StaffLineY(static_cast<uint16_t>(line), entry);
    out->entry = entry;
    TextLineMetrics metrics{};
    if (MeasureTextLine(CurrentSettings->lyricStyle, L"", &metrics)) {
        out->top = out->baseline - metrics.ascent;
        out->bottom = out->top + metrics.height;
    } else {
        out->top = out->bottom = out->baseline;
    }
    return 1;
}
