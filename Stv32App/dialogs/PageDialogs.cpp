// Score > Add Page, Delete Page and Systems per Page: the page structure of
// the current score around the view's current page. None of them can be
// undone: the pending undo is discarded before the score changes.

#include "dialogs/Dialogs.h"
#include "dialogs/MeasureDialogs.h"

#include <algorithm>
#include <cwchar>

#include "model/ScoreModel.h"
#include "render/Render.h"

// Keeps the before/after choice of the last confirmed Insert Page, so the dialog opens with it
// next time.
int32_t InsertPageBefore = 0;
// Remembers in the same way whether Systems per Page applied to the remaining pages.
int32_t SystemsPerPageAllRemaining = 0;

namespace {

// Insert Page (template 1173).
constexpr uint16_t kInsertPageDialog = 1173;
constexpr uint32_t kInsertPageHelp = 239;
constexpr int kBeforeRadio = 1170;
constexpr int kAfterRadio = 1171;
constexpr int kPageCountField = 1172;
constexpr int kHighestPageNumber = 999;

// Delete Page (template 1451).
constexpr uint16_t kDeletePageDialog = 1451;
constexpr uint32_t kDeletePageHelp = 240;
constexpr int kTotalField = 1450;

// Systems per Page (template 1643).
constexpr uint16_t kSystemsPerPageDialog = 1643;
constexpr uint32_t kSystemsPerPageHelp = 250;
constexpr int kSystemsField = 1640;
constexpr int kOnlyThisPage = 1641;
constexpr int kAllRemainingPages = 1642;
constexpr int kSystemsLabel = 1644;
constexpr int kMostRowsOnAPage = 64;

// Set while a dialog writes its own fields, so that their change
// notifications do not act again.
bool Writing = false;

// What Delete Page keeps while it is open: page numbers counted from 1.
struct DeleteRangeValues {
    int from = 1;
    int to = 1;
    int total = 1;
};
// Holds the last valid entries while the fields are edited, as a field may be empty for a moment.
// OpenDeletePage resets it each time.
DeleteRangeValues DeleteRange;

int PageCount()
{
    return CurrentDocument ? CurrentDocument->header.pageCount : 0;
}

int CurrentPageIndex()
{
    const int pages = PageCount();
    const int page = CurrentView ? CurrentView->currentPage : 0;
    // The index is limited to existing pages. A score without pages gives 0 before std::clamp is
    // reached, since its upper limit would then be below its lower one.
    return pages > 0 ? std::clamp(page, 0, pages - 1) : 0;
}

// The three page dialogs open only under this condition; their handlers then use the document and
// the view unchecked. A linear view has no page to work on.
bool PagedScoreOpen()
{
    return CurrentDocument && CurrentView && !CurrentView->linearView && PageCount() > 0;
}

// Clears Writing at the end instead of restoring it, so a call inside a longer block of guarded
// writes would end that block's protection early.
void WriteInt(HWND dialog, int field, int value)
{
    Writing = true;
    SetDlgItemInt(dialog, field, static_cast<UINT>(value), TRUE);
    Writing = false;
}

// The field's number and whether it holds one.
int ReadInt(HWND dialog, int field, bool* valid = nullptr)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    if (valid)
        *valid = number != 0;
    return number ? value : 0;
}

// Puts a label's "%d" in place: the template text with the page number.
void FormatLabel(HWND dialog, int control, int number)
{
    wchar_t pattern[96] = L"";
    wchar_t text[128] = L"";
    GetDlgItemTextW(dialog, control, pattern, 96);
    const wchar_t* mark = wcsstr(pattern, L"%d");
    if (!mark)
        return;
    const int head = static_cast<int>(mark - pattern);
    // The text before and after the mark is passed as data and only the number is formatted. In
    // "Before page %d" the head is 12 characters long, and mark + 2 skips the placeholder. A label
    // already filled in has no mark left and is not changed again.
    swprintf(text, 128, L"%.*ls%d%ls", head, pattern, number, mark + 2);
    SetDlgItemTextW(dialog, control, text);
}

// Brings the caret, the current system and the current page back inside the
// score after pages came or went: what no longer exists moves to the last
// page, measure and system.
void KeepViewInScore()
{
    ScoreHeader& header = CurrentDocument->header;
    ViewState& view = *CurrentView;
    // The caret measure is corrected first, because the current system is looked up from it below.
    if (header.measureCount > 0 && view.caretMeasure >= header.measureCount) {
        view.caretMeasure = static_cast<uint16_t>(header.measureCount - 1);
        view.caretPosition = 0;
    }
    if (header.pageCount > 0 && view.currentPage >= header.pageCount)
        view.currentPage = static_cast<uint16_t>(header.pageCount - 1);
    const uint16_t system = MeasureToSystemIndex(static_cast<int16_t>(view.caretMeasure));
    view.currentSystemIndex =
        header.systemCount > 0 ? std::min<uint16_t>(system, static_cast<uint16_t>(header.systemCount - 1)) : 0;
    SystemNode* node = GetSystemNode(static_cast<int16_t>(view.currentSystemIndex));
    // The list head is not a real system; reaching it counts as having no current system.
    view.currentSystem = node && node != &header.systemHead ? node : nullptr;
    if (view.currentSystem && view.currentSystem->entries) {
        const int entries = SystemEntryCount(view.currentSystem);
        if (view.caretEntryIndex >= entries)
            view.caretEntryIndex = 0;
        // The view points straight into the system's entry array, so this pointer is taken anew
        // after systems may have been replaced. An index past the end has just gone back to the
        // first entry.
        view.currentEntry = entries > 0 ? &view.currentSystem->entries[view.caretEntryIndex] : nullptr;
    } else {
        view.currentEntry = nullptr;
    }
    SelectVisibleStaffEntry();
}

// ---------------------------------------------------------------------------
// Insert Page

int MostPagesToInsert()
{
    // With page 5 current (index 4) up to 995 pages are allowed. The result is at least 1, so the
    // field's range from 1 to this value is never empty.
    return std::max(1, kHighestPageNumber - CurrentPageIndex());
}

void OpenInsertPage(HWND dialog)
{
    Writing = true;
    const int number = CurrentPageIndex() + 1;
    FormatLabel(dialog, kBeforeRadio, number);
    FormatLabel(dialog, kAfterRadio, number);
    CheckRadioButton(dialog, kBeforeRadio, kAfterRadio, InsertPageBefore ? kBeforeRadio : kAfterRadio);
    SetDlgItemInt(dialog, kPageCountField, 1, FALSE);
    Writing = false;
    FocusDlgItem(dialog, kPageCountField);
}

// Adds up the measures of the page's systems. Systems that cannot be found are skipped and a
// negative count adds nothing.
int SystemMeasureTotal(const PageNode* page)
{
    int total = 0;
    for (int i = 0; i < page->systemCount; ++i)
        if (SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem + i)))
            total += std::max<int>(0, system->measureCount);
    return total;
}

// New empty measures at `index`, each with the header of the measure before
// it, plain barlines and no repeats, endings or spacing of its own.
bool InsertEmptyMeasures(int16_t index, int count)
{
    ScoreHeader& header = CurrentDocument->header;
    for (int i = 0; i < count; ++i) {
        // Each new measure goes in at the same index and pushes the earlier ones along, so the
        // measure before it is the same one in each round.
        MeasureNode* node = InsertMeasureNode(kDocumentList, index, 2);
        // Measures inserted so far stay in the score on failure; the caller has to remove them, as
        // InsertPages does through TakeBackPages.
        if (!node)
            return false;
        if (MeasureNode* previous = DocumentMeasure(index - 1)) {
            // The capacity describes the new node's own event area. Copying the neighbour's value
            // with the other attributes would make later record walks run by the wrong size.
            const uint16_t capacity = node->attr.capacity;
            node->attr = previous->attr;
            node->attr.capacity = capacity;
        }
        ClearMeasureMarkings(node->attr, true);
        node->attr.leftOffset = 0;
        node->attr.timeWidth = static_cast<uint16_t>(std::max<int16_t>(0, node->attr.contentWidth));
        // The count is kept in step by hand after each insertion, so it is right even if the next
        // one fails.
        ++header.measureCount;
        AdvanceBusyCursor();
    }
    return true;
}

// The new page's systems take the place across and down the page and the row
// gaps of the neighbour page's systems, system by system.
void CopySystemLayout(const PageNode* page, const PageNode* neighbour)
{
    if (!neighbour)
        return;
    // Stops at the page with fewer systems; further systems on the new page keep the layout they
    // have.
    for (int i = 0; i < page->systemCount && i < neighbour->systemCount; ++i) {
        SystemNode* target = GetSystemNode(static_cast<int16_t>(page->firstSystem + i));
        const SystemNode* source = GetSystemNode(static_cast<int16_t>(neighbour->firstSystem + i));
        if (!target || !source || target == source)
            continue;
        target->leftIndent = source->leftIndent;
        target->y = source->y;
        target->rightIndent = source->rightIndent;
        // The two systems may hold different numbers of staves, so only the rows they share are
        // copied.
        const int rows = std::min(SystemEntryCount(target), SystemEntryCount(source));
        if (target->entries && source->entries)
            for (int r = 0; r < rows; ++r)
                target->entries[r].rowDistance = source->entries[r].rowDistance;
    }
}

// Takes back what an Insert Page command made: the measures it added (they
// follow each other from the first new page's first measure) and its pages.
void TakeBackPages(uint16_t at, int pages, int measuresBefore)
{
    ScoreHeader& header = CurrentDocument->header;
    const PageNode* first = GetPageNode(static_cast<int16_t>(at));
    const SystemNode* system = first && pages > 0 ? GetSystemNode(static_cast<int16_t>(first->firstSystem)) : nullptr;
    // Without a usable first system the start is the old measure count. The caller reads it before
    // inserting anything, so only measures past that count would go.
    const int start = system && system != &header.systemHead ? system->firstMeasure : measuresBefore;
    // Removing at a fixed index works because the following measures move up into it. The loop
    // ends at the old measure count and leaves at least one measure.
    while (header.measureCount > measuresBefore && header.measureCount > 1 && start < header.measureCount) {
        RemoveMeasureNode(static_cast<int16_t>(start));
        --header.measureCount;
    }
    for (int i = 0; i < pages; ++i)
        DeletePage(at);
}

// Inserts the pages one at a time, gives each its measures and its neighbour's layout, and takes
// the whole command back if a step fails. Numbering, layout and view are brought up to date once,
// after the last page.
void InsertPages(int count, bool before)
{
    EndPendingEdit();
    ScoreHeader& header = CurrentDocument->header;
    const int measuresBefore = header.measureCount;
    const int current = CurrentPageIndex();
    // With page index 4 current, new pages go in at 4 for before and at 5 for after. The position
    // stays the same for the whole loop.
    const uint16_t at = static_cast<uint16_t>(before ? current : current + 1);
    const PageNode* currentPage = GetPageNode(static_cast<int16_t>(current));
    // New pages get as many systems as the current page, and at least one.
    const int16_t systems = static_cast<int16_t>(currentPage ? std::max<int>(1, currentPage->systemCount) : 1);
    int inserted = 0;
    while (inserted < count && !LowMemoryFlag) {
        PageNode* page = InsertPage(at, systems);
        bool made = page != nullptr;
        if (made) {
            // Counted as soon as the page exists, so that TakeBackPages also removes a page whose
            // measures could not be made.
            ++inserted;
            SystemNode* first = GetSystemNode(static_cast<int16_t>(page->firstSystem));
            const int measures = SystemMeasureTotal(page);
            // Measures are inserted only when the page starts inside the score. A page at the very
            // end starts past the last measure, and its measures are left to the EnsureMeasure
            // call below.
            if (first && first->firstMeasure >= 0 && first->firstMeasure < header.measureCount)
                made = InsertEmptyMeasures(first->firstMeasure, measures);
            // After: the current page stays just before the new ones; before:
            // the pages from the current one on now follow the new one.
            const PageNode* neighbour =
                before ? GetPageNode(static_cast<int16_t>(at + 1)) : GetPageNode(static_cast<int16_t>(current));
            CopySystemLayout(page, neighbour);
            // Asks for the page's last measure: a page at the end that starts at index 20 with 12
            // measures asks for index 31.
            if (made && first && measures > 0)
                made = EnsureMeasure(static_cast<uint16_t>(first->firstMeasure + measures - 1)) != 0;
        }
        if (!made) {
            // Memory ran out: nothing of this command stays.
            TakeBackPages(at, inserted, measuresBefore);
            LowMemoryFlag = 1;
            break;
        }
    }
    // Numbers and layout come first, then the view is moved onto existing pages, because
    // PositionPageStaves takes the view's current page.
    RenumberSystemsAndPages();
    LayOutPageSystems(0);
    KeepViewInScore();
    PositionPageStaves(CurrentView->currentPage);
    header.modified = 1;
    InvalidateScore();
    // Ends the busy cursor that the measure loop kept moving.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

// ---------------------------------------------------------------------------
// Delete Page

void ShowTotal(HWND dialog)
{
    // Both ends count: pages 3 to 5 are 3 pages. While the end lies before the start, as with 5 to
    // 2, the field is left blank instead of showing -2.
    DeleteRange.total = DeleteRange.to - DeleteRange.from + 1;
    if (DeleteRange.total < 1) {
        Writing = true;
        SetDlgItemTextW(dialog, kTotalField, L"");
        Writing = false;
        return;
    }
    WriteInt(dialog, kTotalField, DeleteRange.total);
}

// Starts with the current page as both ends of the range, hence a total of 1.
void OpenDeletePage(HWND dialog)
{
    const int pages = std::max(1, PageCount());
    DeleteRange.from = DeleteRange.to = std::min(CurrentPageIndex() + 1, pages);
    DeleteRange.total = 1;
    WriteInt(dialog, kRangeFirstField, DeleteRange.from);
    WriteInt(dialog, kRangeLastField, DeleteRange.to);
    WriteInt(dialog, kTotalField, DeleteRange.total);
    FocusDlgItem(dialog, kRangeFirstField);
}

void FromEdited(HWND dialog)
{
    if (ClampDlgItemInt(dialog, kRangeFirstField, 1, static_cast<int16_t>(PageCount())) != 0)
        return;
    bool valid = false;
    const int value = ReadInt(dialog, kRangeFirstField, &valid);
    // An emptied field changes nothing; the last valid start stays in DeleteRange.
    if (!valid)
        return;
    DeleteRange.from = value;
    // A start beyond the end pulls the end along, so editing the start cannot leave a reversed
    // range.
    if (DeleteRange.to < value) {
        DeleteRange.to = value;
        WriteInt(dialog, kRangeLastField, value);
    }
    ShowTotal(dialog);
}

// Accepts an end before the start, since it may be a number still being typed. The total goes
// blank and AcceptDeletePage settles it at OK.
void ToEdited(HWND dialog)
{
    ClampDlgItemInt(dialog, kRangeLastField, 1, static_cast<int16_t>(PageCount()));
    bool valid = false;
    const int value = ReadInt(dialog, kRangeLastField, &valid);
    if (!valid)
        return;
    DeleteRange.to = value;
    ShowTotal(dialog);
    // Puts the caret behind the third character without selecting anything; in a shorter number
    // that is the end of the text, so typing can go on there.
    SendDlgItemMessageW(dialog, kRangeLastField, EM_SETSEL, 3, 3);
}

void TotalEdited(HWND dialog)
{
    bool valid = false;
    const int value = ReadInt(dialog, kTotalField, &valid);
    if (!valid)
        return;
    DeleteRange.total = value;
    // From page 3, a total of 4 gives 6 as the last page. The end is not limited to the score
    // here; AcceptDeletePage does that at OK. The write below is guarded, so ToEdited does not
    // answer it.
    DeleteRange.to = DeleteRange.from - 1 + value;
    WriteInt(dialog, kRangeLastField, DeleteRange.to);
}

// Removes the measures the page's systems hold, then the page.
void DeleteOnePage(uint16_t index)
{
    ScoreHeader& header = CurrentDocument->header;
    const PageNode* page = GetPageNode(static_cast<int16_t>(index));
    // An index that leads back to the list head names no page, and nothing is removed.
    if (!page || page == &header.pageHead)
        return;
    const SystemNode* first = GetSystemNode(static_cast<int16_t>(page->firstSystem));
    // Without a first system the start equals the measure count, so the loop below removes no
    // measures.
    const int start = first && first != &header.systemHead ? first->firstMeasure : header.measureCount;
    // Measures go before the page, because the page's systems tell where they start and how many
    // there are. The total is taken before the first removal.
    int count = SystemMeasureTotal(page);
    // The score keeps at least one measure, even when the deleted pages held all of them.
    while (count > 0 && start >= 0 && start < header.measureCount && header.measureCount > 1) {
        RemoveMeasureNode(static_cast<int16_t>(start));
        --header.measureCount;
        --count;
        header.modified = 1;
        AdvanceBusyCursor();
    }
    DeletePage(index);
}

// Checks the end of the range, then deletes the pages and repairs numbering, view and layout.
// Returns false with the score untouched when the end had to be corrected, so the dialog stays
// open and shows the new range.
bool AcceptDeletePage(HWND dialog)
{
    if (ClampDlgItemInt(dialog, kRangeLastField, static_cast<int16_t>(DeleteRange.from),
                        static_cast<int16_t>(PageCount())) != 0) {
        DeleteRange.to = ReadInt(dialog, kRangeLastField);
        ShowTotal(dialog);
        return false;
    }
    DeleteRange.to = ReadInt(dialog, kRangeLastField);
    DeleteRange.total = DeleteRange.to - DeleteRange.from + 1;
    EndPendingEdit();
    ScoreHeader& header = CurrentDocument->header;
    // The score's closing barline stays at its end when the last page goes.
    const MeasureNode* last = DocumentMeasure(header.measureCount - 1);
    // Read before anything is deleted, while the last measure is still there.
    const uint8_t closingBarline = last ? last->attr.rightBarline : 0;
    // Decided now because the page count drops during the loop.
    const bool toTheEnd = DeleteRange.to >= header.pageCount;
    // The same index is deleted again and again, as the next page moves into it: pages 3 to 5 mean
    // index 2 three times. The loop leaves at least one page.
    const uint16_t index = static_cast<uint16_t>(std::max(0, DeleteRange.from - 1));
    for (int i = 0; i < DeleteRange.total && header.pageCount > 1 && index < header.pageCount; ++i)
        DeleteOnePage(index);
    if (toTheEnd)
        if (MeasureNode* end = DocumentMeasure(header.measureCount - 1))
            end->attr.rightBarline = closingBarline;
    RenumberSystemsAndPages();
    // The view must point at existing pages and systems before its current page is positioned
    // below.
    KeepViewInScore();
    LayOutPageSystems(0);
    header.modified = 1;
    PositionPageStaves(CurrentView->currentPage);
    InvalidateScore();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return true;
}

// ---------------------------------------------------------------------------
// Systems per Page

int16_t MostSystemsPerPage()
{
    const int staves = CurrentDocument ? std::max<int>(1, CurrentDocument->header.staffCount) : 1;
    // 4 staves allow 16 systems and 3 staves allow 21, as the division rounds down. With more than
    // 64 staves the division gives 0, and one system remains allowed.
    return static_cast<int16_t>(std::max(1, kMostRowsOnAPage / staves));
}

void OpenSystemsPerPage(HWND dialog)
{
    Writing = true;
    CheckRadioButton(dialog, kOnlyThisPage, kAllRemainingPages,
                     SystemsPerPageAllRemaining ? kAllRemainingPages : kOnlyThisPage);
    const PageNode* page = GetPageNode(static_cast<int16_t>(CurrentPageIndex()));
    // Shows how many systems the current page has now, or 1 if there is no such page.
    SetDlgItemInt(dialog, kSystemsField, page ? page->systemCount : 1, FALSE);
    FormatLabel(dialog, kSystemsLabel, CurrentPageIndex() + 1);
    Writing = false;
    FocusDlgItem(dialog, kSystemsField);
}

} // namespace

INT_PTR CALLBACK InsertPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        OpenInsertPage(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND)
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    switch (LOWORD(wParam)) {
    case kPageCountField:
        if (HIWORD(wParam) == EN_CHANGE && !Writing)
            ClampDlgItemInt(dialog, kPageCountField, 1, static_cast<int16_t>(MostPagesToInsert()));
        return TRUE;
    case IDOK: {
        // A nonzero result means the count was out of range and has been corrected. The dialog
        // stays open so that the user sees the new number before confirming it.
        if (ClampDlgItemInt(dialog, kPageCountField, 1, static_cast<int16_t>(MostPagesToInsert())) != 0)
            return TRUE;
        InsertPageBefore = IsDlgButtonChecked(dialog, kBeforeRadio) == BST_CHECKED ? 1 : 0;
        InsertPages(ReadInt(dialog, kPageCountField), InsertPageBefore != 0);
        EndDialog(dialog, 1);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK DeletePageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        OpenDeletePage(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND)
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    const int id = LOWORD(wParam);
    // Changes made by the dialog itself are ignored. The three fields update one another, and
    // without this they would answer each other's writes.
    const bool changed = HIWORD(wParam) == EN_CHANGE && !Writing;
    switch (id) {
    case kRangeFirstField:
        if (changed)
            FromEdited(dialog);
        return TRUE;
    case kRangeLastField:
        if (changed)
            ToEdited(dialog);
        return TRUE;
    case kTotalField:
        if (changed)
            TotalEdited(dialog);
        return TRUE;
    case kRangeEndButton:
        // Written without the Writing guard on purpose: the change notification runs ToEdited,
        // which stores the new end and updates the total.
        if (HIWORD(wParam) == BN_CLICKED)
            SetDlgItemInt(dialog, kRangeLastField, static_cast<UINT>(PageCount()), FALSE);
        return TRUE;
    case IDOK:
        // A refused range keeps the dialog open with the corrected end in its field.
        if (AcceptDeletePage(dialog))
            EndDialog(dialog, 1);
        return TRUE;
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK SystemsPerPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        OpenSystemsPerPage(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND)
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    switch (LOWORD(wParam)) {
    case kSystemsField:
        if (HIWORD(wParam) == EN_CHANGE && !Writing)
            ClampDlgItemInt(dialog, kSystemsField, 1, MostSystemsPerPage());
        return TRUE;
    case IDOK: {
        // As in Insert Page, a corrected number has to be confirmed once more.
        if (ClampDlgItemInt(dialog, kSystemsField, 1, MostSystemsPerPage()) != 0)
            return TRUE;
        const int count = ReadInt(dialog, kSystemsField);
        SystemsPerPageAllRemaining = IsDlgButtonChecked(dialog, kAllRemainingPages) == BST_CHECKED ? 1 : 0;
        // The page is passed as an index counted from 0, while the dialog's label shows it counted
        // from 1.
        SetSystemsPerPage(static_cast<uint16_t>(CurrentPageIndex()), static_cast<uint16_t>(count),
                          SystemsPerPageAllRemaining);
        // Systems may have moved to other pages, so the view is brought back inside the score
        // before its current page is positioned and redrawn.
        KeepViewInScore();
        PositionPageStaves(CurrentView->currentPage);
        InvalidateScore();
        EndDialog(dialog, 1);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunInsertPageDialog()
{
    if (!PagedScoreOpen())
        return 0;
    return RunDialogWithHelp(kInsertPageDialog, InsertPageDialogProc, kInsertPageHelp);
}

int RunDeletePageDialog()
{
    if (!PagedScoreOpen())
        return 0;
    return RunDialogWithHelp(kDeletePageDialog, DeletePageDialogProc, kDeletePageHelp);
}

int RunSystemsPerPageDialog()
{
    if (!PagedScoreOpen())
        return 0;
    const int16_t result = RunDialogWithHelp(kSystemsPerPageDialog, SystemsPerPageDialogProc, kSystemsPerPageHelp);
    if (result == 1 && CurrentDocument)
        EndPendingEdit();
    return result;
}
