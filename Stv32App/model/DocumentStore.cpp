// The document store: the sixteen document slots, the current-document
// references, opening, selecting, resizing and closing documents.

#include "model/ScoreModel.h"

#include <cstring>

#include "files/ScoreFiles.h"
#include "model/NodePool.h"
#include "render/Render.h"

// Keeps each open document in a moveable global block whose handle sits in DocumentSlots, with the
// current one locked so that the Current pointers can point straight into it. SelectDocument moves
// that lock and renews the pointers. Code that has already unlocked the current block sets
// CurrentDocumentIndex to kNone16 and clears the references before selecting, or the block would
// be unlocked twice. FreeDocumentBuffers empties the current document, so a document must be
// selected before its buffers can be freed. BeginFreshDocument and EndFreshDocument bracket a
// temporary swap of the block in the current slot.
HGLOBAL DocumentSlots[kMaxDocuments];
// Counts the filled slots. A document held aside by BeginFreshDocument is not counted separately,
// since its slot stays filled.
int16_t OpenDocumentCount = 0;
uint16_t CurrentDocumentIndex = kNone16;

ScoreDocument* CurrentDocument = nullptr;
StaffRecord* CurrentStaves = nullptr;
SelectionRecord* CurrentSelection = nullptr;
MeasureChain* CurrentUndoChain = nullptr;
UndoRecord* CurrentUndo = nullptr;
ScoreSettings* CurrentSettings = nullptr;
// Address of the document's own file field, whereas CurrentFile is a copy of its value taken at
// selection and does not follow later changes of the field.
CWinFile** CurrentFileSlot = nullptr;
CWinFile* CurrentFile = nullptr;
ViewState* CurrentView = nullptr;
TextPool* CurrentTextPool = nullptr;
ColorSettings* CurrentColors = nullptr;

namespace {

// A valid index also implies that the slot's block is locked; SelectDocument unlocks it on the
// strength of this test.
bool IsCurrentValid()
{
    return CurrentDocumentIndex < kMaxDocuments && DocumentSlots[CurrentDocumentIndex] != nullptr;
}

void PointReferencesAt(ScoreDocument* doc)
{
    ForgetListPositions();
    CurrentDocument = doc;
    CurrentStaves = doc->staves;
    CurrentSelection = &doc->selection;
    CurrentUndoChain = &doc->undoChain;
    CurrentUndo = &doc->undo;
    CurrentSettings = &doc->settings;
    CurrentFileSlot = &doc->file;
    CurrentFile = doc->file;
    CurrentView = &doc->view;
    CurrentTextPool = &doc->textPool;
    CurrentColors = &doc->colors;
}

// Neither unlocks the block nor resets CurrentDocumentIndex; callers do both themselves.
void ClearReferences()
{
    ForgetListPositions();
    CurrentDocument = nullptr;
    CurrentStaves = nullptr;
    CurrentSelection = nullptr;
    CurrentUndoChain = nullptr;
    CurrentUndo = nullptr;
    CurrentSettings = nullptr;
    CurrentFileSlot = nullptr;
    CurrentFile = nullptr;
    CurrentView = nullptr;
    CurrentTextPool = nullptr;
    CurrentColors = nullptr;
}

uint16_t ClampedPrintRecordSize()
{
    return PrintRecordSize > 0 ? static_cast<uint16_t>(PrintRecordSize) : 0;
}

// Frees a singly linked list of nodes whose first field is the next pointer.
template <typename Node>
void FreeNodeList(Node* first, void (*free)(void*) = FreeHeapBlock)
{
    while (first) {
        // Read before the node is freed, as its memory may not be touched afterwards.
        Node* next = first->next;
        free(first);
        first = next;
    }
}

} // namespace

int OpenDocumentSlot(int reuseCurrent)
{
    // Without a current document a request for reuse falls back to a new slot. With one, reuse
    // works even when all slots are taken.
    bool reuse = reuseCurrent && IsCurrentValid();
    if (OpenDocumentCount >= kMaxDocuments && !reuse)
        return 0;

    uint16_t slot;
    if (reuse) {
        slot = CurrentDocumentIndex;
        FreeDocumentBuffers();
        ReleaseCachedBuffers();
    } else {
        ReleaseCachedBuffers();
        slot = kNone16;
        for (uint16_t i = 0; i < kMaxDocuments; ++i) {
            if (!DocumentSlots[i]) {
                slot = i;
                break;
            }
        }
        if (slot == kNone16)
            return 0;
        uint16_t printSize = ClampedPrintRecordSize();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDocumentFixedSize + printSize);
        ScoreDocument* doc = block ? static_cast<ScoreDocument*>(GlobalLock(block)) : nullptr;
        if (!doc) {
            if (block)
                GlobalFree(block);
            LowMemoryFlag = 1;
            // No document is current afterwards.
            if (IsCurrentValid())
                GlobalUnlock(DocumentSlots[CurrentDocumentIndex]);
            CurrentDocumentIndex = kNone16;
            ClearReferences();
            return 0;
        }
        // The size is stored with the block because ResizeDocument later needs it to tell old
        // record bytes from new ones.
        doc->printRecordSize = printSize;
        GlobalUnlock(block);
        DocumentSlots[slot] = block;
        ++OpenDocumentCount;
        if (OpenDocumentCount == 1)
            Notifications.enableScoreMenus(1);
    }

    // Takes the slot number because a newly allocated block is not yet current; only the next call
    // locks it and sets the references.
    InitNewDocument(static_cast<int16_t>(slot));
    SelectDocument(slot);
    Notifications.invalidateStaffSheet();
    Notifications.updateUndoMenuItem();
    return 1;
}

// An invalid or empty slot changes nothing. Selecting the slot that is already current is allowed:
// its block is unlocked once and locked once, and all pointers are renewed.
void SelectDocument(uint16_t slot)
{
    if (slot >= kMaxDocuments || !DocumentSlots[slot])
        return;
    if (IsCurrentValid())
        GlobalUnlock(DocumentSlots[CurrentDocumentIndex]);

    ScoreDocument* doc = static_cast<ScoreDocument*>(GlobalLock(DocumentSlots[slot]));
    if (!doc) {
        // The old document's block is unlocked now: nothing may point into it.
        ClearReferences();
        CurrentDocumentIndex = kNone16;
        return;
    }

    // Set again at each selection, since the block may have moved while it was unlocked and the
    // old address would point elsewhere.
    doc->header.printRecord = DocumentPrintRecord(doc);
    PointReferencesAt(doc);
    CurrentDocumentIndex = slot;

    MusicFontIndex = (doc->header.flags & kScoreHandwrittenMusic) ? RequiredFaceIndexes[kFaceInkMusic]
                                                : RequiredFaceIndexes[kFaceCorvina];
    Notifications.invalidateColorPanel();
    SetZoomScale(static_cast<int16_t>(doc->view.zoom));
}

void CloseCurrentDocument()
{
    if (!IsCurrentValid())
        return;

    // Must come while the document is still current, as it works through CurrentDocument. It
    // leaves the file object alone, which is why that is deleted separately below.
    FreeDocumentBuffers();
    ReleaseCachedBuffers();
    if (CurrentDocument->file) {
        delete CurrentDocument->file;
        CurrentDocument->file = nullptr;
    }

    HGLOBAL block = DocumentSlots[CurrentDocumentIndex];
    GlobalUnlock(block);
    GlobalFree(block);
    DocumentSlots[CurrentDocumentIndex] = nullptr;
    CurrentDocumentIndex = kNone16;
    ClearReferences();
    --OpenDocumentCount;

    // The lowest filled slot becomes current: with 0, 2 and 5 open, closing 2 selects 0. The menus
    // are disabled only when no slot is left.
    for (uint16_t i = 0; i < kMaxDocuments; ++i) {
        if (DocumentSlots[i]) {
            SelectDocument(i);
            Notifications.invalidateStaffSheet();
            Notifications.updateUndoMenuItem();
            if (CurrentView)
                PositionPageStaves(CurrentView->currentPage);
            return;
        }
    }
    Notifications.enableScoreMenus(0);
}

// Fits the current block to the present PrintRecordSize. The block may move, so pointers into the
// document taken before the call are invalid afterwards.
void ResizeDocument()
{
    if (!IsCurrentValid())
        return;

    uint16_t slot = CurrentDocumentIndex;
    HGLOBAL block = DocumentSlots[slot];
    uint16_t oldSize = CurrentDocument->printRecordSize;
    uint16_t newSize = ClampedPrintRecordSize();
    // A locked block could not be moved. From here until the final SelectDocument the Current
    // pointers must not be used.
    GlobalUnlock(block);

    HGLOBAL grown = GlobalReAlloc(block, kDocumentFixedSize + newSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown) {
        DocumentSlots[slot] = grown;
        block = grown;
    } else {
        LowMemoryFlag = 1;
    }

    ScoreDocument* doc = static_cast<ScoreDocument*>(GlobalLock(block));
    if (doc) {
        if (grown) {
            // Growing from 100 to 160 bytes clears bytes 100 to 159 and keeps the first 100.
            // Shrinking clears nothing.
            if (newSize > oldSize)
                memset(reinterpret_cast<uint8_t*>(DocumentPrintRecord(doc)) + oldSize, 0, newSize - oldSize);
            doc->printRecordSize = newSize;
        } else {
            // The old block stays with its own record size; its record is
            // emptied, never written past.
            memset(DocumentPrintRecord(doc), 0, doc->printRecordSize);
        }
        GlobalUnlock(block);
    }

    // The block is already unlocked at this point; with the old index in place SelectDocument
    // would unlock it once more.
    CurrentDocumentIndex = kNone16;
    ClearReferences();
    SelectDocument(slot);
}

int ActivateDocumentByPath(const wchar_t* path)
{
    if (!path)
        return 0;
    int found = 0;
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        if (!DocumentSlots[slot])
            continue;
        // Locks are counted, so the extra lock and unlock leave the current document's block
        // locked and its pointers good.
        ScoreDocument* doc = static_cast<ScoreDocument*>(GlobalLock(DocumentSlots[slot]));
        if (!doc)
            continue;
        const wchar_t* filePath = doc->file ? doc->file->GetFilePath() : nullptr;
        // Windows paths do not tell letter case apart: one file must never
        // be open in two windows that would save over each other.
        if (filePath && CompareStringOrdinal(filePath, -1, path, -1, TRUE) == CSTR_EQUAL) {
            Notifications.activateScoreWindow(static_cast<uint16_t>(slot));
            found = 1;
        }
        GlobalUnlock(DocumentSlots[slot]);
    }
    return found;
}

// Empties the current document but keeps its block, its slot and its file object, so the same
// block can be filled again or freed by the caller.
void FreeDocumentBuffers()
{
    ScoreDocument* doc = CurrentDocument;
    if (!doc)
        return;

    EndPendingEdit();

    // The pages and systems the linear view holds aside are freed with the rest.
    RejoinLinearViewLists();
    ScoreHeader& header = doc->header;
    // The list heads are part of the document block and must not be freed; only the nodes behind
    // them are. The heads are zeroed further down.
    FreeNodeList(header.measureHead.node.next, FreeMeasureNode);
    FreeNodeList(header.systemHead.next);
    FreeNodeList(header.pageHead.next);
    // Has to follow the freeing, so that no remembered position leads to a node that is gone.
    ForgetListPositions();

    TextPool& pool = doc->textPool;
    pool.count = 0;
    pool.total = 0;
    FreeHeapBlock(pool.items);
    FreeHeapBlock(pool.index);
    pool.items = nullptr;
    pool.index = nullptr;
    pool.roomItems = nullptr;
    pool.roomIndex = nullptr;
    pool.itemRoom = 0;
    pool.indexRoom = 0;

    for (int staff = 0; staff < kMaxStaves; ++staff) {
        memset(doc->staves[staff].name, 0, sizeof doc->staves[staff].name);
        doc->staves[staff].flags = 0;
    }

    memset(&doc->selection, 0, sizeof doc->selection);

    memset(&header.systemHead, 0, sizeof header.systemHead);
    memset(&header.pageHead, 0, sizeof header.pageHead);
    memset(&header.measureHead, 0, sizeof header.measureHead);
    header.scoreTitle[0] = 0;
    header.measureCount = 0;
    header.soloCount = 0;
    header.systemCount = 0;
    header.pageCount = 0;
    header.staffCount = 0;
    header.rowCount = 0;
    memset(header.numbering + 1, 0, 4);
    header.version = kFormatVersion;

    ViewState& view = doc->view;
    view.currentPage = 0;
    view.caretMeasure = 0;
    view.caretPosition = 0;
    view.caretStaff = 0;
    view.caretRow = 0;
    view.caretField3 = 0;
    view.caretField4 = 0;
    view.currentVoice = 0;
    view.singleVoiceMode = 0;

    doc->settings.items[kTitleItem].text[0] = 0;
    doc->settings.items[kCopyrightItem].text[0] = 0;
}

void ReleaseCachedBuffers()
{
    // No buffer release is ever deferred; this is where one would complete.
}

namespace {

// Non-null between BeginFreshDocument and EndFreshDocument. A second begin is refused meanwhile,
// as there is room for one held document only.
HGLOBAL g_heldDocument = nullptr;   // the document held aside by BeginFreshDocument

// Frees an unlocked document block that is not the slot's: its buffers and
// its block, never its file object. The slot's own block (unlocked too) is
// current afterwards.
void FreeDetachedDocument(uint16_t slot, HGLOBAL block)
{
    HGLOBAL current = DocumentSlots[slot];
    // The block borrows the slot for a moment, because FreeDocumentBuffers can only work on the
    // current document.
    DocumentSlots[slot] = block;
    CurrentDocumentIndex = kNone16;
    ClearReferences();
    SelectDocument(slot);
    if (CurrentDocument) {
        CurrentDocument->file = nullptr;
        FreeDocumentBuffers();
    }
    // Releases the lock that SelectDocument took on the borrowed block.
    GlobalUnlock(block);
    GlobalFree(block);
    DocumentSlots[slot] = current;
    CurrentDocumentIndex = kNone16;
    ClearReferences();
    SelectDocument(slot);
}

} // namespace

// Puts an empty document into the current slot and holds the old one aside, unlocked but with all
// its buffers. Everything that can fail in allocation happens before the swap, so a result of 0
// leaves the current document in place.
int BeginFreshDocument()
{
    if (!IsCurrentValid() || g_heldDocument)
        return 0;
    const uint16_t slot = CurrentDocumentIndex;
    const uint16_t printSize = ClampedPrintRecordSize();
    HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDocumentFixedSize + printSize);
    if (!fresh) {
        LowMemoryFlag = 1;
        return 0;
    }
    auto* doc = static_cast<ScoreDocument*>(GlobalLock(fresh));
    if (!doc) {
        GlobalFree(fresh);
        LowMemoryFlag = 1;
        return 0;
    }
    doc->printRecordSize = printSize;
    GlobalUnlock(fresh);

    g_heldDocument = DocumentSlots[slot];
    GlobalUnlock(g_heldDocument);
    DocumentSlots[slot] = fresh;
    CurrentDocumentIndex = kNone16;
    ClearReferences();
    InitNewDocument(static_cast<int16_t>(slot));
    SelectDocument(slot);
    return 1;
}

// Ends the swap: either the fresh document stays and the held one is freed, or the held one
// returns and the fresh one is freed. Without a held document it does nothing.
void EndFreshDocument(int keepFresh)
{
    if (!g_heldDocument || !IsCurrentValid())
        return;
    const uint16_t slot = CurrentDocumentIndex;
    HGLOBAL held = g_heldDocument;
    g_heldDocument = nullptr;
    HGLOBAL fresh = DocumentSlots[slot];
    // FreeDetachedDocument expects both blocks unlocked; the held one has been so since
    // BeginFreshDocument.
    GlobalUnlock(fresh);
    if (keepFresh) {
        FreeDetachedDocument(slot, held);
        return;
    }
    DocumentSlots[slot] = held;
    FreeDetachedDocument(slot, fresh);
}
