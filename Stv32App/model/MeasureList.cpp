// The measure, system and page lists of the current document and the detached
// measure chains: list access, inserting and removing measures.

#include "model/ScoreModel.h"

#include <cstring>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"

MeasureChain ClipboardChain;
MeasureChain WorkChain;

namespace {

MeasureNode* ListHead(int16_t list)
{
    switch (list) {
    case kDocumentList:
        return CurrentDocument ? &CurrentDocument->header.measureHead.node : nullptr;
    case kClipboardList:
        return &ClipboardChain.head.node;
    case kUndoList:
        return CurrentUndoChain ? &CurrentUndoChain->head.node : nullptr;
    default:
        return nullptr;
    }
}

// Measure attribute bytes 6 to 59 (everything after the capacity).
void CopyMeasureAttributes(MeasureNode* to, const MeasureNode* from, size_t lastOffset)
{
    const size_t first = offsetof(MeasureAttributes, tempo);
    memcpy(reinterpret_cast<uint8_t*>(&to->attr) + first,
           reinterpret_cast<const uint8_t*>(&from->attr) + first, lastOffset - 4 - first);
}

void SetModified()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
}

} // namespace

// Clears what a measure must not inherit: barline styles, flags, endings,
// coda and compressed-rest fields.
void ClearMeasureMarkings(MeasureAttributes& attr, bool barlines)
{
    if (barlines) {
        attr.leftBarline = 0;
        attr.rightBarline = 0;
    }
    attr.flags = 0;
    attr.endingPasses = 0;
    memset(attr.endingDisplay, 0, sizeof attr.endingDisplay);
    memset(attr.coda, 0, sizeof attr.coda);
    attr.extraMeasures = 0;
    memset(attr.endingText, 0, sizeof attr.endingText);
}


MeasureNode* GetChainMeasureNode(int16_t list, int16_t index)
{
    MeasureNode* node = ListHead(list);
    for (int i = 0; node && i <= index; ++i)
        node = node->next;
    return node;
}

MeasureNode* GetMeasureNode(int16_t index)
{
    MeasureNode* node = ListHead(kDocumentList);
    for (int i = 0; node && node->next && i <= index; ++i)
        node = node->next;
    return node;
}

uint8_t* GetMeasureEvents(int16_t list, int16_t index)
{
    MeasureNode* node = GetChainMeasureNode(list, index);
    return node ? MeasureEvents(node) : nullptr;
}

SystemNode* GetSystemNode(int16_t index)
{
    SystemNode* node = CurrentDocument ? &CurrentDocument->header.systemHead : nullptr;
    for (int i = 0; node && i <= index; ++i)
        node = node->next;
    return node;
}

PageNode* GetPageNode(int16_t index)
{
    PageNode* node = CurrentDocument ? &CurrentDocument->header.pageHead : nullptr;
    for (int i = 0; node && i <= index; ++i)
        node = node->next;
    return node;
}

MeasureNode* InsertMeasureNode(int16_t list, int16_t index, uint16_t capacity)
{
    if (capacity == 0 || capacity > kMaxEventAreaCapacity)
        return nullptr;
    MeasureNode* before = GetChainMeasureNode(list, static_cast<int16_t>(index - 1));
    if (!before)
        return nullptr;
    MeasureNode* at = before->next;

    auto* node = static_cast<MeasureNode*>(AllocHeapBlock(int32_t(sizeof(MeasureNode)) + capacity));
    if (!node)
        return nullptr;
    node->next = at;
    before->next = node;
    node->attr.capacity = capacity;
    CopyMeasureAttributes(node, at ? at : before, 44);

    if (list == kDocumentList && CurrentDocument && index >= CurrentDocument->header.measureCount) {
        node->attr.leftOffset = 0;
        node->attr.timeWidth = static_cast<uint16_t>(node->attr.contentWidth);
        // While recording, the linear view is rebuilt so that it shows the new measure.
        if (CurrentView && CurrentView->linearView && CurrentPlaybackMode() == kRecording) {
            ToggleLinearView();
            ToggleLinearView();
        }
    }
    uint8_t* events = MeasureEvents(node);
    events[0] = 0xFF;
    events[1] = 0xFF;
    SetModified();
    return node;
}

void RemoveMeasureNode(int16_t index)
{
    MeasureNode* before = GetChainMeasureNode(kDocumentList, static_cast<int16_t>(index - 1));
    MeasureNode* node = before ? before->next : nullptr;
    if (node) {
        before->next = node->next;
        FreeHeapBlock(node);
    }
    SetModified();
}

int EnsureMeasure(uint16_t index)
{
    if (!CurrentDocument || index > 32766)
        return 0;
    ScoreHeader& header = CurrentDocument->header;
    while (header.measureCount <= index) {
        int16_t last = static_cast<int16_t>(header.measureCount);
        MeasureNode* node = InsertMeasureNode(kDocumentList, last, 2);
        if (!node)
            return 0;
        ClearMeasureMarkings(node->attr, true);
        if (last > 0)
            GetChainMeasureNode(kDocumentList, static_cast<int16_t>(last - 1))->attr.rightBarline = 0;
        node->attr.rightBarline = 5;
        ++header.measureCount;
    }
    return 1;
}

void CaptureInitialMeasureHeader()
{
    if (!CurrentDocument)
        return;
    MeasureHead& head = CurrentDocument->header.measureHead;
    if (head.node.next)
        CopyMeasureAttributes(&head.node, head.node.next, 60);
    ClearMeasureMarkings(head.node.attr, false);
    head.events[0] = 0xFF;
    head.events[1] = 0xFF;
}

size_t EventRecordAt(const uint8_t* area, size_t capacity, size_t offset)
{
    if (!area || offset + 2 > capacity || EventTime(area + offset) == kEventListEnd)
        return 0;
    if (offset + 4 > capacity)
        return 0;
    size_t length = EventLength(area + offset);
    if (length < 12 || (length & 1) || offset + length > capacity)
        return 0;
    return length;
}
