// The font list rebuilt after the printer or the system settings changed,
// and every open score brought to the current printer.

#include "frame/Frame.h"

void RebuildFontList()
{
    // interim: the installed fonts are not scanned again and no font index is remapped; the frame's font scan completes this
    FreeFontCache();
    const uint16_t current = CurrentDocumentIndex;
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (!DocumentSlots[slot])
            continue;
        SelectDocument(slot);
        ResizeDocument();
        if (CurrentDocument) {
            ReadPaperList(DocumentPrintRecord(CurrentDocument));
            ComputePageMetrics();
            LayOutPageSystems(0);
        }
    }
    if (current < kMaxDocuments && DocumentSlots[current])
        SelectDocument(current);
}
