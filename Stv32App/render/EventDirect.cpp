// One event drawn straight onto the display pane, outside a page paint: a
// note that recording has just put into the score.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

void DrawEventDirect(HDC dc, int16_t measure, uint8_t* event)
{
    if (!dc || !event || !CurrentDocument)
        return;
    const int saved = SaveDC(dc);
    SystemNode* system = SystemOfMeasure(measure);
    SystemStaffEntry* entry = system ? FindRowEntry(system, EventStaff(event), EventRow(event)) : nullptr;
    MeasureNode* node = DocumentMeasure(measure);
    if (!entry || !node) {
        RestoreDC(dc, saved);
        return;
    }
    SetStaffSizeMetrics(entry->size, dc);
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.fontSize, 0);
    // The row and the measure as the page walk sets them, the row kind and
    // the measure's left x included, so that every kind of event lands where
    // a repaint will put it.
    SetRowDrawRow(entry);
    const int16_t last = static_cast<int16_t>(system->firstMeasure + system->measureCount - 1);
    SetRowDrawMeasure(measure, measure >= last);
    if (CurrentView && (CurrentView->windowOrigin[0] || CurrentView->windowOrigin[1]))
        SetWindowOrgEx(dc, CurrentView->windowOrigin[0], CurrentView->windowOrigin[1], nullptr);
    DrawEvent(event, entry, dc, node, measure);
    if (previous)
        SelectObject(dc, previous);
    RestoreDC(dc, saved);
}
