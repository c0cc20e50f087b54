// The measure, system and page lists of the current document and the detached
// measure chains: list access, inserting and removing measures.

#include "model/ScoreModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ListEdits.h"
#include "model/NodePool.h"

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

// Where the last look-up in a list ended. A look-up at or after that index
// goes on from there instead of from the head, so that a loop over a list
// costs one walk; one before it starts from the nearest of the marks left
// at every kMarkStep-th node on the way. A position holds only for the list
// it was found in and while the list starts with the same node; every insert
// and delete of the model moves or forgets it (ForgetListPositions for lists
// relinked by hand).
constexpr int kMarkStep = 32;

template <typename Node>
struct ListCursor {
    const Node* head = nullptr;
    const Node* first = nullptr;   // the head's next node when the position was taken
    int index = -1;
    Node* node = nullptr;
    Node* before = nullptr;        // the node at index - 1, the head, or null when not known
    std::vector<Node*> marks;      // marks[k]: the node at index k * kMarkStep

    void Forget()
    {
        head = nullptr;
        first = nullptr;
        index = -1;
        node = nullptr;
        before = nullptr;
        marks.clear();
    }
    // Nodes from `from` on changed places: their marks go.
    void ForgetMarksFrom(int from)
    {
        const size_t keep = from <= 0 ? 0 : size_t(from + kMarkStep - 1) / kMarkStep;
        if (marks.size() > keep)
            marks.resize(keep);
    }
    void Mark(int at, Node* node)
    {
        if (at % kMarkStep == 0 && size_t(at / kMarkStep) == marks.size()) {
            try {
                marks.push_back(node);
            } catch (const std::bad_alloc&) {
                // Look-ups behind the position start further back.
            }
        }
    }
};

ListCursor<MeasureNode> g_measureCursors[3];
ListCursor<SystemNode> g_systemCursor;
ListCursor<PageNode> g_pageCursor;

// The node at index (>= 0) of the list, or null past its end, when *last (if
// given) becomes the list's last node (null for an empty list).
template <typename Node>
Node* Seek(ListCursor<Node>& cursor, Node* head, int index, Node** last = nullptr)
{
    if (cursor.head != head || cursor.first != head->next) {
        cursor.Forget();
        cursor.head = head;
        cursor.first = head->next;
    }
    Node* before = head;
    Node* node = head->next;
    int at = 0;
    if (cursor.node && cursor.index <= index) {
        before = cursor.before;
        node = cursor.node;
        at = cursor.index;
    } else if (cursor.node && cursor.index - 1 == index && cursor.before && cursor.before != head) {
        return cursor.before;
    } else if (!cursor.marks.empty()) {
        const size_t k = std::min(size_t(index / kMarkStep), cursor.marks.size() - 1);
        node = cursor.marks[k];
        at = int(k) * kMarkStep;
        before = at == 0 ? head : nullptr;
    }
    if (node)
        cursor.Mark(at, node);
    while (node && at < index) {
        before = node;
        node = node->next;
        ++at;
        if (node)
            cursor.Mark(at, node);
    }
#ifdef STV_CHECK_LIST_POSITIONS
    {
        Node* walked = head->next;
        for (int i = 0; walked && i < index; ++i)
            walked = walked->next;
        if (walked != node)
            abort();
    }
#endif
    if (node) {
        cursor.index = at;
        cursor.node = node;
        cursor.before = before;
    } else if (last) {
        // The walk ran off the end: `before` is the last node, when it was walked to.
        if (!before) {
            before = head;
            for (Node* n = head->next; n; n = n->next)
                before = n;
        }
        *last = before == head ? nullptr : before;
    }
    return node;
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
    MeasureNode* head = ListHead(list);
    if (!head || index < 0)
        return head;
    return Seek(g_measureCursors[list], head, index);
}

MeasureNode* GetMeasureNode(int16_t index)
{
    MeasureNode* head = ListHead(kDocumentList);
    if (!head || index < 0 || !head->next)
        return head;
    MeasureNode* last = nullptr;
    MeasureNode* node = Seek(g_measureCursors[kDocumentList], head, index, &last);
    return node ? node : last;
}

uint8_t* GetMeasureEvents(int16_t list, int16_t index)
{
    MeasureNode* node = GetChainMeasureNode(list, index);
    return node ? MeasureEvents(node) : nullptr;
}

SystemNode* GetSystemNode(int16_t index)
{
    if (!CurrentDocument)
        return nullptr;
    ScoreHeader& header = CurrentDocument->header;
    if (index < 0)
        return &header.systemHead;
    return Seek(g_systemCursor, &header.systemHead, index);
}

PageNode* GetPageNode(int16_t index)
{
    if (!CurrentDocument)
        return nullptr;
    ScoreHeader& header = CurrentDocument->header;
    if (index < 0)
        return &header.pageHead;
    return Seek(g_pageCursor, &header.pageHead, index);
}

void ForgetListPositions()
{
    for (ListCursor<MeasureNode>& cursor : g_measureCursors)
        cursor.Forget();
    g_systemCursor.Forget();
    g_pageCursor.Forget();
}

void ForgetSystemAndPagePositions()
{
    g_systemCursor.Forget();
    g_pageCursor.Forget();
}

namespace {

// The position after a change at `index` of a list; `shifted` when the nodes
// from there on moved one place.
void NoteChange(int16_t list, int16_t index, MeasureNode* node, MeasureNode* before, bool shifted)
{
    MeasureNode* head = ListHead(list);
    if (!head || list < 0 || list > kUndoList)
        return;
    ListCursor<MeasureNode>& cursor = g_measureCursors[list];
    if (cursor.head != head) {
        cursor.Forget();
        cursor.head = head;
    }
    if (shifted)
        cursor.ForgetMarksFrom(index);
    else if (index % kMarkStep == 0 && size_t(index / kMarkStep) < cursor.marks.size())
        cursor.marks[index / kMarkStep] = node;
    cursor.first = head->next;
    cursor.index = node ? index : -1;
    cursor.node = node;
    cursor.before = node ? before : nullptr;
}

} // namespace

void NoteMeasureReplaced(int16_t list, int16_t index, MeasureNode* node, MeasureNode* before)
{
    NoteChange(list, index, node, before, false);
}

MeasureNode* InsertMeasureNode(int16_t list, int16_t index, uint16_t capacity)
{
    if (capacity == 0 || capacity > kMaxEventAreaCapacity)
        return nullptr;
    MeasureNode* before = GetChainMeasureNode(list, static_cast<int16_t>(index - 1));
    if (!before)
        return nullptr;
    MeasureNode* at = before->next;

    auto* node = static_cast<MeasureNode*>(AllocMeasureNode(int32_t(sizeof(MeasureNode)) + capacity));
    if (!node)
        return nullptr;
    node->next = at;
    before->next = node;
    NoteChange(list, index, node, before, true);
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
        NoteChange(kDocumentList, index, nullptr, nullptr, true);
        if (index > 0)
            NoteChange(kDocumentList, static_cast<int16_t>(index - 1), before, nullptr, false);
        FreeMeasureNode(node);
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
        MeasureNode* previous = last > 0 ? GetChainMeasureNode(kDocumentList, static_cast<int16_t>(last - 1)) : nullptr;
        MeasureNode* node = InsertMeasureNode(kDocumentList, last, 2);
        if (!node)
            return 0;
        ClearMeasureMarkings(node->attr, true);
        if (previous)
            previous->attr.rightBarline = 0;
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
