// One level of undo per document: the snapshot of the selected measures (one
// more on each side), undo and redo by exchanging measure runs.

#include "model/ScoreModel.h"

#include <cstring>

#include "render/Render.h"
#include "model/NodePool.h"

namespace {

MeasureNode* ChainTail(MeasureChain& chain)
{
    MeasureNode* node = &chain.head.node;
    while (node->next)
        node = node->next;
    return node;
}

// Exchanges two next pointers.
void SwapNext(MeasureNode* a, MeasureNode* b)
{
    MeasureNode* t = a->next;
    a->next = b->next;
    b->next = t;
}

} // namespace

void EndPendingEdit()
{
    if (CurrentUndo && CurrentUndo->holdsUndo) {
        if (CurrentUndo->savedSelection.releaseCallback)
            CurrentUndo->savedSelection.releaseCallback(&CurrentUndo->savedSelection);
        CurrentUndo->holdsUndo = 0;
    }
    TextPoolCompact();
    Notifications.updateUndoMenuItem();
}

void FreeMeasureChain(MeasureChain* chain)
{
    if (!chain)
        return;
    MeasureNode* node = chain->head.node.next;
    while (node) {
        MeasureNode* next = node->next;
        FreeMeasureNode(node);
        node = next;
    }
    memset(chain, 0, sizeof *chain);
    ForgetListPositions();
}

void FreeUndoChain(SelectionRecord* saved)
{
    (void)saved;
    if (CurrentUndoChain) {
        // The undo chain keeps no text of its own: its pool belongs to the document.
        FreeMeasureChain(CurrentUndoChain);
    }
}

void SwapBlocks(void* a, void* b, size_t size)
{
    uint8_t buffer[512];
    uint8_t* x = static_cast<uint8_t*>(a);
    uint8_t* y = static_cast<uint8_t*>(b);
    while (size > 0) {
        size_t part = size < sizeof buffer ? size : sizeof buffer;
        memcpy(buffer, x, part);
        memcpy(x, y, part);
        memcpy(y, buffer, part);
        x += part;
        y += part;
        size -= part;
    }
}

int CopyMeasuresToChain(int16_t first, int16_t last)
{
    if (!CurrentDocument)
        return 0;
    MeasureChain& chain = WorkChain;
    chain.measureCount = 0;
    chain.firstStaff = 0;
    chain.firstRow = 0;
    chain.lastStaff = static_cast<uint16_t>(CurrentDocument->header.staffCount ? CurrentDocument->header.staffCount - 1 : 0);
    chain.lastRow = 3;
    MeasureNode* tail = ChainTail(chain);
    for (int m = first < 0 ? 0 : first; m <= last; ++m) {
        MeasureNode* source = DocumentMeasure(m);
        if (!source)
            break;
        const uint16_t capacity = source->attr.capacity;
        auto* copy = static_cast<MeasureNode*>(AllocMeasureNode(int32_t(sizeof(MeasureNode)) + capacity));
        if (!copy)
            return 0;
        copy->next = nullptr;
        copy->attr = source->attr;
        memcpy(MeasureEvents(copy), MeasureEvents(source), capacity);
        tail->next = copy;
        tail = copy;
        ++chain.measureCount;
        chain.memoryUsed += capacity + 62;
    }
    return 1;
}

void SwapUndoMeasures(SelectionRecord* saved)
{
    if (!CurrentDocument || !CurrentUndo || !CurrentUndoChain || !saved)
        return;
    ScoreHeader& header = CurrentDocument->header;
    MeasureChain& chain = *CurrentUndoChain;
    const int first = saved->firstMeasure;
    const int last = saved->lastMeasure;
    const int n = CurrentUndo->snapshotMeasureCount;
    auto before = [&](int index) {
        return index <= 0 ? &header.measureHead.node : DocumentMeasure(index - 1);
    };
    if (last < n) {
        MeasureNode* docLast = DocumentMeasure(last);
        MeasureNode* chainLast = ChainTail(chain);
        MeasureNode* docBefore = before(first);
        if (!docLast || !docBefore || chainLast == &chain.head.node)
            return;
        SwapNext(docLast, chainLast);
        SwapNext(docBefore, &chain.head.node);
    } else {
        MeasureNode* docBefore = before(first < n ? first : n);
        if (!docBefore)
            return;
        SwapNext(docBefore, &chain.head.node);
    }
    ForgetListPositions();
    uint16_t count = header.measureCount;
    header.measureCount = CurrentUndo->swappedMeasureCount;
    CurrentUndo->swappedMeasureCount = count;
}

int TakeUndoSnapshot(uint16_t operation)
{
    if (!CurrentDocument || !CurrentSelection || !CurrentUndo)
        return 1;
    EndPendingEdit();
    ScoreDocument& doc = *CurrentDocument;
    SelectionRecord& selection = *CurrentSelection;
    if (CurrentView) {
        selection.field1[0] = CurrentView->currentPage;
        selection.field1[1] = CurrentView->caretMeasure;
    }
    doc.undoSelection = selection;
    SelectionRecord working = selection;
    working.firstMeasure = static_cast<uint16_t>(working.firstMeasure > 0 ? working.firstMeasure - 1 : 0);
    working.lastMeasure = static_cast<uint16_t>(working.lastMeasure + 1);
    MeasureNode* lastNode = DocumentMeasure(working.lastMeasure);
    working.snapshotFields[0] = static_cast<uint16_t>(lastNode ? lastNode->attr.measureTicks - 1 : 0);

    MeasureChain savedWork = WorkChain;
    memset(&WorkChain, 0, sizeof WorkChain);
    if (!CopyMeasuresToChain(static_cast<int16_t>(working.firstMeasure), static_cast<int16_t>(working.lastMeasure))) {
        FreeMeasureChain(&WorkChain);
        WorkChain = savedWork;
        return Notifications.confirmEditWithoutUndo(operation);
    }
    UndoRecord& undo = doc.undo;
    undo.swappedMeasureCount = doc.header.measureCount;
    undo.snapshotMeasureCount = doc.header.measureCount;
    undo.lastChainIndex = static_cast<uint16_t>(WorkChain.measureCount ? WorkChain.measureCount - 1 : 0);
    if (SystemNode* system = doc.header.systemHead.next) {
        for (int row = 0; row < doc.header.rowCount && system->entries; ++row) {
            undo.firstSystemClefs[row] = system->entries[row].clef;
            undo.firstSystemKeys[row] = system->entries[row].key;
        }
        for (int staff = 0; staff < kMaxStaves; ++staff)
            undo.drumMaps[staff] = static_cast<uint8_t>(doc.staves[staff].drumMap);
    }
    FreeMeasureChain(&doc.undoChain);
    doc.undoChain = WorkChain;
    WorkChain = savedWork;
    undo.savedSelection = working;
    undo.savedSelection.undoOperation = static_cast<uint8_t>(operation);
    undo.savedSelection.wholeScoreDisplay = 0;
    undo.savedSelection.clefChanged = 0;
    undo.savedSelection.swapCallback = SwapUndoMeasures;
    undo.savedSelection.releaseCallback = FreeUndoChain;
    undo.redoState = 0;
    undo.holdsUndo = 1;
    Notifications.updateUndoMenuItem();
    return 1;
}

void UndoRedo()
{
    if (!CurrentDocument || !CurrentUndo || !CurrentUndo->holdsUndo)
        return;
    ScoreDocument& doc = *CurrentDocument;
    UndoRecord& undo = doc.undo;
    Notifications.redrawUndoneMeasures();
    if (undo.savedSelection.swapCallback)
        undo.savedSelection.swapCallback(&undo.savedSelection);
    SwapBlocks(&doc.selection, &doc.undoSelection, sizeof(SelectionRecord));
    CurrentSelection = &undo.savedSelection;
    Notifications.redrawPickedEvents();
    CurrentSelection = &doc.selection;

    const uint16_t pages = doc.header.pageCount;
    ReflowSystems();
    if (doc.header.pageCount != pages)
        Notifications.invalidateScore();
    undo.redoState ^= 1;
    Notifications.updateUndoMenuItem();

    if (undo.savedSelection.clefChanged) {
        if (SystemNode* system = doc.header.systemHead.next) {
            for (int row = 0; row < doc.header.rowCount && system->entries; ++row) {
                uint8_t clef = system->entries[row].clef;
                uint8_t key = system->entries[row].key;
                system->entries[row].clef = undo.firstSystemClefs[row];
                system->entries[row].key = undo.firstSystemKeys[row];
                undo.firstSystemClefs[row] = clef;
                undo.firstSystemKeys[row] = key;
            }
        }
        for (int staff = 0; staff < kMaxStaves; ++staff) {
            int8_t map = doc.staves[staff].drumMap;
            doc.staves[staff].drumMap = static_cast<int8_t>(undo.drumMaps[staff]);
            undo.drumMaps[staff] = static_cast<uint8_t>(map);
        }
        LayOutPageSystems(0);
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    Notifications.focusScore();
}
