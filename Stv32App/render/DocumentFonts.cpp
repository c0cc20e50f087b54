// The font indexes a score stores, rewritten through a table when the font
// list was built again: the score's text items and text styles, the text
// styles of its events and of its text pool's styled texts.

#include "render/Render.h"

#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// Calls visit(index) for every font index stored in the current document;
// `visit` rewrites it in place.
template <typename Visit>
void ForEachDocumentFont(Visit visit)
{
    ScoreDocument* doc = CurrentDocument;
    if (!doc)
        return;
    if (ScoreSettings* settings = CurrentSettings) {
        for (ScoreTextItem& item : settings->items)
            item.font = visit(item.font);
        TextStyleRecord* styles[] = {&settings->lyricStyle,        &settings->chordStyle, &settings->staffNameStyle,
                                     &settings->measureNumberStyle, &settings->codaStyle,  &settings->endingStyle,
                                     &settings->restNumberStyle,    &settings->tabNumberStyle};
        for (TextStyleRecord* style : styles)
            style->font = visit(style->font);
    }
    for (MeasureNode* m = doc->header.measureHead.node.next; m; m = m->next) {
        uint8_t* area = MeasureEvents(m);
        for (size_t at = 0, length; (length = EventRecordAt(area, m->attr.capacity, at)) != 0; at += length) {
            uint8_t* r = area + at;
            const int style = EventStyleOffset(r);
            if (style && static_cast<size_t>(style) + 2 <= length)
                SetEvU16(r, style, visit(EvU16(r, style)));
        }
    }
    // Each styled text's styles, as far as its record holds them.
    TextPool* pool = CurrentTextPool;
    if (pool && pool->index) {
        for (uint16_t i = 0; i < pool->count; ++i) {
            uint8_t* record = pool->index[i];
            if (!record)
                continue;
            const size_t size = EvU16(record - 2, 0);
            if (size < 4)
                continue;
            const size_t runs = EvU16(record, 0);
            const size_t styles = EvU16(record, 2);
            for (size_t s = 0; s < styles; ++s) {
                const size_t at = 4 + 4 * runs + 6 * s;
                if (at + 6 > size)
                    break;
                SetEvU16(record, static_cast<int>(at), visit(EvU16(record, static_cast<int>(at))));
            }
        }
    }
}

} // namespace

void RemapDocumentFonts(HGLOBAL table)
{
    if (!table || !CurrentDocument)
        return;
    const size_t entries = GlobalSize(table) / sizeof(uint16_t);
    const auto* map = static_cast<const uint16_t*>(GlobalLock(table));
    if (!map)
        return;
    const int16_t times = RequiredFaceIndexes[kFaceTimes];
    const uint16_t fallback = static_cast<uint16_t>(times > 0 ? times : 0);
    ForEachDocumentFont([&](uint16_t font) -> uint16_t {
        // An index the table does not hold gets the default text font.
        return font < entries ? map[font] : fallback;
    });
    GlobalUnlock(table);
    if (CurrentTextPool)
        CurrentTextPool->changed = 1;
}
