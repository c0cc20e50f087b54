// Toolbar Setup: the toolbar's buttons in a list, the tools not on it in a
// tree by menu, Add and Remove between them, a preview of each side's tool.
// The open toolbar follows every change; OK keeps it, Cancel puts the old
// arrangement back.

#include "frame/Frame.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "dialogs/Dialogs.h"

namespace {

constexpr int kSetupDialog = 2710;
constexpr int kToolList = 2711;
constexpr int kToolTree = 2712;
constexpr int kRemoveButton = 2713;
constexpr int kAddButton = 2714;
constexpr int kListPreview = 2715;
constexpr int kTreePreview = 2716;
constexpr int kHelpButton = 9;
// The nine group titles are consecutive strings, 10938 to 10946, in the order of the group numbers
// ToolCategory returns.
constexpr UINT kFirstGroupString = 10938;
constexpr int kGroupCount = 9;
constexpr UINT kSetupHelpContext = 298;

// The dialog's state while it runs.
struct SetupState {
    // Owned here: InitDialog allocates the copy and EndSetup frees it on either way out.
    ToolbarSlot* kept = nullptr;     // the slots as they were when it opened
    int current = 0;                 // the current list entry
    // Indexed by group number. InsertTreeTool looks its parent up here, so the groups have to be
    // inserted before any tool.
    HTREEITEM roots[kGroupCount] = {};
};
// A single shared state, so only one setup dialog can run at a time.
SetupState Setup;

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// A tool without a name string is shown by its number.
void ToolName(uint16_t tool, wchar_t* name, int capacity)
{
    if (LoadStringW(GetModuleHandleW(nullptr), kToolNameBase + tool, name, capacity) <= 0)
        wsprintfW(name, L"%d", tool);
}

int ListCount(HWND dialog)
{
    const LRESULT count = SendDlgItemMessageW(dialog, kToolList, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : static_cast<int>(count);
}

// An index outside the list gives 0, which stands for no tool throughout.
uint16_t ListTool(HWND dialog, int index)
{
    const LRESULT data = SendDlgItemMessageW(dialog, kToolList, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? 0 : static_cast<uint16_t>(data);
}

// An index of -1 appends. The tool number is kept as item data, which ReadSlotsBack later reads,
// and the result is the new position or -1 on failure.
int InsertListEntry(HWND dialog, int index, uint16_t tool)
{
    wchar_t name[256];
    ToolName(tool, name, 256);
    const LRESULT at = SendDlgItemMessageW(dialog, kToolList, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name));
    if (at == LB_ERR || at == LB_ERRSPACE)
        return -1;
    SendDlgItemMessageW(dialog, kToolList, LB_SETITEMDATA, at, tool);
    return static_cast<int>(at);
}

HTREEITEM InsertTreeTool(HWND dialog, uint16_t tool)
{
    // A tool whose group is outside 0 to 8, or whose group item could not be made, does not get
    // into the tree.
    const int group = ToolCategory(tool);
    if (group < 0 || group >= kGroupCount || !Setup.roots[group])
        return nullptr;
    wchar_t name[256];
    ToolName(tool, name, 256);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = Setup.roots[group];
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = name;
    // Tool items carry their number and group items carry 0, which is how TreeTool tells them
    // apart.
    insert.item.lParam = tool;
    return reinterpret_cast<HTREEITEM>(
        SendDlgItemMessageW(dialog, kToolTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM SelectedTreeItem(HWND dialog)
{
    return reinterpret_cast<HTREEITEM>(SendDlgItemMessageW(dialog, kToolTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The tool of a tree item; 0 for a group or nothing.
uint16_t TreeTool(HWND dialog, HTREEITEM item)
{
    if (!item)
        return 0;
    TVITEMW data = {};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!SendDlgItemMessageW(dialog, kToolTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data)))
        return 0;
    return data.lParam > 0 && data.lParam < kToolCount ? static_cast<uint16_t>(data.lParam) : 0;
}

// Groups sit at the root, so only tool items have a parent.
bool HasParent(HWND dialog, HTREEITEM item)
{
    return item && SendDlgItemMessageW(dialog, kToolTree, TVM_GETNEXTITEM, TVGN_PARENT,
                                       reinterpret_cast<LPARAM>(item)) != 0;
}

// The slots from the list: at most all of them, a 0 after the last.
void ReadSlotsBack(HWND dialog)
{
    // Clearing all the slots first provides the ending 0 whenever the list is shorter than the
    // array. Only the tool numbers come from the list; the other fields return to their defaults
    // until the toolbar is rebuilt.
    const int count = std::min(ListCount(dialog), kToolbarSlots);
    for (int k = 0; k < kToolbarSlots; ++k)
        ToolbarSlots[k] = ToolbarSlot{};
    for (int k = 0; k < count; ++k)
        ToolbarSlots[k].tool = ListTool(dialog, k);
}

// Does nothing while the toolbar is closed; the changed slots remain for when it is next built.
void RebuildOpenToolbar()
{
    HWND toolbar = WindowTable[kToolbarWindow].window;
    if (!WindowTable[kToolbarWindow].open || !toolbar || !IsWindow(toolbar))
        return;
    const uint32_t size = BuildToolbar(1);
    FitToolbarWindow(LOWORD(size), HIWORD(size));
    InvalidateRect(toolbar, nullptr, FALSE);
}

void RedrawPreviews(HWND dialog)
{
    InvalidateRect(Item(dialog, kListPreview), nullptr, TRUE);
    InvalidateRect(Item(dialog, kTreePreview), nullptr, TRUE);
}

// A lone blank space stands for an empty toolbar and cannot be removed. It keeps the first slot
// from being 0, which RunToolbarSetup takes as a layout not yet loaded.
bool SingleBlankSpace(HWND dialog)
{
    return ListCount(dialog) == 1 && ListTool(dialog, 0) == kBlankSpaceTool;
}

// Add while the toolbar may take one more button and has a slot left.
void EnableAdd(HWND dialog)
{
    EnableWindow(Item(dialog, kAddButton), ToolbarFitsScreen() && ListCount(dialog) < kToolbarSlots);
}

void SelectListEntry(HWND dialog, int index)
{
    // Selecting by message sends no LBN_SELCHANGE, so the current index has to be set here as
    // well.
    Setup.current = index;
    SendDlgItemMessageW(dialog, kToolList, LB_SETCURSEL, index, 0);
}

// Moves the current entry back to the tree, then brings the slots, the open toolbar, the buttons
// and the previews in line with the list.
void RemoveEntry(HWND dialog)
{
    if (SingleBlankSpace(dialog))
        return;
    const int count = ListCount(dialog);
    if (Setup.current < 0 || Setup.current >= count)
        return;
    const uint16_t tool = ListTool(dialog, Setup.current);
    // The blank space never leaves the tree, so it is not put back. Any other tool is selected
    // there, ready to be added again.
    if (tool > kBlankSpaceTool)
        if (HTREEITEM item = InsertTreeTool(dialog, tool))
            SendDlgItemMessageW(dialog, kToolTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageW(dialog, kToolList, LB_DELETESTRING, Setup.current, 0);
    // The list is never left empty: removing the last tool puts a blank space in its place.
    if (ListCount(dialog) == 0) {
        InsertListEntry(dialog, -1, kBlankSpaceTool);
        Setup.current = 0;
    }
    // The index now names the entry that followed. After removing the last of five, index 4 is
    // pulled back to 3.
    Setup.current = std::min(Setup.current, ListCount(dialog) - 1);
    SelectListEntry(dialog, Setup.current);
    EnableWindow(Item(dialog, kRemoveButton), !SingleBlankSpace(dialog));
    ReadSlotsBack(dialog);
    RebuildOpenToolbar();
    EnableAdd(dialog);
    RedrawPreviews(dialog);
}

void AddEntry(HWND dialog)
{
    HTREEITEM item = SelectedTreeItem(dialog);
    if (!HasParent(dialog, item) || !IsWindowEnabled(Item(dialog, kAddButton)))
        return;
    const uint16_t tool = TreeTool(dialog, item);
    if (!tool || ListCount(dialog) >= kToolbarSlots)
        return;
    const int count = ListCount(dialog);
    // The new entry goes after the current one: with four entries, current 1 inserts at 2, while
    // current 3 gives -1 and appends.
    const int at = Setup.current >= count - 1 ? -1 : Setup.current + 1;
    const int inserted = InsertListEntry(dialog, at, tool);
    if (inserted < 0)
        return;
    SelectListEntry(dialog, inserted);
    // A tool can be on the toolbar once, so it leaves the tree. The blank space stays and can be
    // added repeatedly.
    if (tool != kBlankSpaceTool)
        SendDlgItemMessageW(dialog, kToolTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    // The toolbar is drawn from the slots, so they have to match the list before it is rebuilt.
    ReadSlotsBack(dialog);
    EnableAdd(dialog);
    EnableWindow(Item(dialog, kRemoveButton), !SingleBlankSpace(dialog));
    RebuildOpenToolbar();
    RedrawPreviews(dialog);
}

void InitDialog(HWND dialog)
{
    delete[] Setup.kept;
    Setup.kept = new ToolbarSlot[kToolbarSlots];
    // The whole array is copied, with positions and states, so Cancel can restore it in one step.
    std::memcpy(Setup.kept, ToolbarSlots, sizeof(ToolbarSlot) * kToolbarSlots);
    // Marks the tools already listed, so the tree below offers just the others and the blank
    // space.
    bool used[kToolCount] = {};
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        const uint16_t tool = ToolbarSlots[k].tool;
        if (tool >= kToolCount)
            continue;
        InsertListEntry(dialog, -1, tool);
        used[tool] = true;
    }
    if (ListCount(dialog) == 0)
        InsertListEntry(dialog, -1, kBlankSpaceTool);
    SelectListEntry(dialog, 0);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int group = 0; group < kGroupCount; ++group) {
        wchar_t title[64] = L"";
        LoadStringW(instance, kFirstGroupString + group, title, 64);
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = title;
        insert.item.lParam = 0;
        Setup.roots[group] = reinterpret_cast<HTREEITEM>(
            SendDlgItemMessageW(dialog, kToolTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    HTREEITEM blank = nullptr;
    // Starts at 1 because 0 means no tool.
    for (uint16_t tool = 1; tool < kToolCount; ++tool) {
        if (used[tool] && tool != kBlankSpaceTool)
            continue;
        HTREEITEM item = InsertTreeTool(dialog, tool);
        if (tool == kBlankSpaceTool)
            blank = item;
    }
    // Expanding has an effect only once a group has children, so this waits until the tools are
    // in.
    for (HTREEITEM root : Setup.roots) {
        SendDlgItemMessageW(dialog, kToolTree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(root));
        SendDlgItemMessageW(dialog, kToolTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    }
    if (blank)
        SendDlgItemMessageW(dialog, kToolTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(blank));
    // Expanding and selecting can scroll the tree, so the first group is brought back into view
    // last.
    SendDlgItemMessageW(dialog, kToolTree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(Setup.roots[0]));
    EnableAdd(dialog);
    EnableWindow(Item(dialog, kRemoveButton), !SingleBlankSpace(dialog));
}

// The slots change with each Add and Remove, so Cancel has to copy the old ones back. The rebuild
// comes after that, so the open toolbar shows whichever arrangement was settled on.
void EndSetup(HWND dialog, int ok)
{
    if (ok) {
        ReadSlotsBack(dialog);
        SaveToolbarLayout();
    } else if (Setup.kept) {
        std::memcpy(ToolbarSlots, Setup.kept, sizeof(ToolbarSlot) * kToolbarSlots);
    }
    delete[] Setup.kept;
    Setup.kept = nullptr;
    RebuildOpenToolbar();
    EndDialog(dialog, ok ? 1 : 0);
}

} // namespace

INT_PTR CALLBACK ToolbarSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kToolList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT selected = SendDlgItemMessageW(dialog, kToolList, LB_GETCURSEL, 0, 0);
                // Remove, Add and the list preview all work from this index, so it has to follow
                // the user's selection.
                if (selected != LB_ERR)
                    Setup.current = static_cast<int>(selected);
                InvalidateRect(Item(dialog, kListPreview), nullptr, TRUE);
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                RemoveEntry(dialog);
            }
            return TRUE;
        case kRemoveButton:
            RemoveEntry(dialog);
            return TRUE;
        case kAddButton:
            AddEntry(dialog);
            return TRUE;
        case IDOK:
            EndSetup(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndSetup(dialog, 0);
            return TRUE;
        case kHelpButton:
            PostDialogHelp();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->idFrom != kToolTree)
            return FALSE;
        // The notification comes in a wide or an ANSI form depending on the control's format, and
        // both are accepted.
        if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
            InvalidateRect(Item(dialog, kTreePreview), nullptr, TRUE);
        } else if (header->code == NM_DBLCLK) {
            if (IsWindowEnabled(Item(dialog, kAddButton)))
                AddEntry(dialog);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!draw || (draw->CtlID != kListPreview && draw->CtlID != kTreePreview))
            return FALSE;
        FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        // The flag is shared with the real toolbar. It is off only while the sample is drawn, so
        // bitmap tools appear without a button face, and has to be 1 again before the toolbar
        // paints.
        ToolButtonFrames = 0;
        uint16_t tool = 0;
        if (draw->CtlID == kTreePreview)
            tool = TreeTool(dialog, SelectedTreeItem(dialog));
        else
            tool = ListTool(dialog, Setup.current);
        // Below 2 there is no sample, as for a selected group, and the preview stays plain
        // background.
        if (tool >= 2)
            DrawToolSample(static_cast<int>(draw->CtlID), tool, dialog);
        ToolButtonFrames = 1;
        return TRUE;
    }
    case WM_CTLCOLORDLG:
        // For this message the dialog procedure returns the brush itself rather than TRUE or
        // FALSE.
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    default:
        return FALSE;
    }
}

int RunToolbarSetup()
{
    // A first slot of 0 means no layout is in place yet. It is loaded before the dialog opens,
    // since InitDialog fills the list from the slots.
    if (ToolbarSlots[0].tool == 0)
        LoadToolbarLayout();
    return RunDialogWithHelp(kSetupDialog, ToolbarSetupDlgProc, kSetupHelpContext);
}
