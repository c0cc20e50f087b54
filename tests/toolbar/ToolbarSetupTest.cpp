// Toolbar Setup driven through its controls: the list of the toolbar's
// buttons, the tree of the tools not on it, Add, Remove, OK and Cancel, and
// the dialog run as the Setup menu runs it.

#include <string>
#include <vector>

#include "ToolWindowFixture.h"

#include <commctrl.h>

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

// The control ids of the dialog template, used both to find the controls and to build the
// notifications they would send.
constexpr int kList = 2711;
constexpr int kTree = 2712;
constexpr int kRemove = 2713;
constexpr int kAdd = 2714;

// Lies under HKEY_CURRENT_USER; the fixture deletes it before and after each test, so no test sees
// an arrangement another one saved.
const std::wstring kToolsKey = std::wstring(STAVIO_PREFERENCE_ROOT) + L"\\Tools";

// Every slot is reset first, because a slot with tool 0 ends the arrangement and an old tool
// behind the new ones would otherwise be read as part of it. The list must not be longer than
// kToolbarSlots.
void SetSlots(const std::vector<uint16_t>& tools)
{
    for (ToolbarSlot& slot : ToolbarSlots)
        slot = ToolbarSlot{};
    for (size_t k = 0; k < tools.size(); ++k)
        ToolbarSlots[k].tool = tools[k];
}

// Reads up to the first slot with tool 0, or through the whole table when it is full.
std::vector<uint16_t> SlotTools()
{
    std::vector<uint16_t> tools;
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k)
        tools.push_back(ToolbarSlots[k].tool);
    return tools;
}

// The name comes from the string table at kToolNameBase plus the id; an id without a string gives
// an empty text.
std::wstring Name(uint16_t tool)
{
    wchar_t text[256] = L"";
    LoadStringW(GetModuleHandleW(nullptr), kToolNameBase + tool, text, 256);
    return text;
}

// The dialog as a user has it in front of them: made from its template with
// its procedure, driven by what its controls send.
class SetupDialog {
public:
    SetupDialog()
    {
        // A modeless dialog without an owner: the constructor returns at once and the test sends
        // it messages directly, with no modal loop in between.
        window_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(2710), nullptr,
                                     ToolbarSetupDlgProc, 0);
        EXPECT_NE(window_, nullptr);
    }
    // Ok and Cancel leave window_ set, so the window is destroyed here whichever way the dialog
    // was ended.
    ~SetupDialog()
    {
        if (window_)
            DestroyWindow(window_);
    }
    HWND window() const { return window_; }
    // The notification is sent straight to the dialog and handled before Press returns. It does
    // not pass through the button, so it arrives even when the button is disabled, which lets a
    // test check that the dialog itself ignores it.
    void Press(int id) { SendMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    void Ok() { Press(IDOK); }
    void Cancel() { Press(IDCANCEL); }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }

    std::vector<std::wstring> List() const
    {
        std::vector<std::wstring> entries;
        const int count = static_cast<int>(SendMessageW(Item(kList), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[256] = L"";
            SendMessageW(Item(kList), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }
    // Gives -1 (LB_ERR) when no entry is selected.
    int Current() const { return static_cast<int>(SendMessageW(Item(kList), LB_GETCURSEL, 0, 0)); }
    // A click on a list entry.
    void PickEntry(int index)
    {
        // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE that
        // a real click causes is sent by hand.
        SendMessageW(Item(kList), LB_SETCURSEL, index, 0);
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(kList)));
    }
    // The tree items under the group roots, by text.
    HTREEITEM FindTool(const std::wstring& name) const
    {
        // The outer loop walks the groups, the inner one the tools of a group. Group roots
        // themselves are never compared, so a group's name is not found as a tool. The first match
        // wins; null when there is none.
        HWND tree = Item(kTree);
        for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root))
            for (HTREEITEM item = TreeView_GetChild(tree, root); item; item = TreeView_GetNextSibling(tree, item))
                if (Text(item) == name)
                    return item;
        return nullptr;
    }
    // Searches all groups without stopping at a match, so a tool listed twice, even under
    // different groups, shows up as 2.
    int CountTool(const std::wstring& name) const
    {
        HWND tree = Item(kTree);
        int count = 0;
        for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root))
            for (HTREEITEM item = TreeView_GetChild(tree, root); item; item = TreeView_GetNextSibling(tree, item))
                count += Text(item) == name;
        return count;
    }
    // Empty when the tool is not in the tree, which no expected group name equals.
    std::wstring GroupOf(const std::wstring& name) const
    {
        HWND tree = Item(kTree);
        HTREEITEM item = FindTool(name);
        return item ? Text(TreeView_GetParent(tree, item)) : L"";
    }
    std::vector<std::wstring> Roots() const
    {
        std::vector<std::wstring> roots;
        HWND tree = Item(kTree);
        for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root))
            roots.push_back(Text(root));
        return roots;
    }
    void PickTool(const std::wstring& name)
    {
        HTREEITEM item = FindTool(name);
        // The assertion leaves only this helper; the calling test goes on with the old selection.
        ASSERT_NE(item, nullptr) << "not in the tree";
        // Unlike the list box, the tree view notifies its parent itself when its selection is
        // changed by a message.
        TreeView_SelectItem(Item(kTree), item);
    }
    // The item's text is cut at 255 characters by the buffer.
    std::wstring Text(HTREEITEM item) const
    {
        wchar_t text[256] = L"";
        TVITEMW data = {};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 256;
        TreeView_GetItem(Item(kTree), &data);
        return text;
    }

private:
    HWND window_ = nullptr;
};

// Adds a clean tool arrangement to the window fixture: no stored key at the start, and neither key
// nor filled slots at the end.
class ToolbarSetup : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, kToolsKey.c_str());
    }
    void TearDown() override
    {
        // The windows are closed before the key is deleted, so anything stored while they close
        // goes as well.
        ToolWindowFixture::TearDown();
        RegDeleteTreeW(HKEY_CURRENT_USER, kToolsKey.c_str());
        SetSlots({});
    }
};

TEST_F(ToolbarSetup, TheListShowsTheToolbarAndTheTreeTheOtherToolsByMenu)
{
    // The ids stand for File New, Cut, Blank Space and Font, in the order the list must show them.
    SetSlots({2, 9, 1, 40});
    SetupDialog dialog;
    EXPECT_EQ(dialog.List(), (std::vector<std::wstring>{L"File New", L"Cut", L"[Blank Space]", L"Font"}));
    EXPECT_EQ(dialog.Current(), 0);
    EXPECT_EQ(dialog.Roots(), (std::vector<std::wstring>{L"Various", L"File Menu", L"Edit Menu", L"Notes Menu",
                                                          L"Text Menu", L"Measures Menu", L"Score Menu",
                                                          L"View Menu", L"Setup Menu"}));
    EXPECT_EQ(dialog.CountTool(L"File New"), 0) << "on the toolbar";
    EXPECT_EQ(dialog.CountTool(L"[Blank Space]"), 1) << "always offered";
    EXPECT_EQ(dialog.CountTool(L"[Unassigned]"), 0);
    EXPECT_EQ(dialog.GroupOf(L"File Open"), L"File Menu");
    EXPECT_EQ(dialog.GroupOf(L"Page Setup"), L"File Menu");
    EXPECT_EQ(dialog.GroupOf(L"Refresh Score"), L"View Menu");
    EXPECT_EQ(dialog.GroupOf(L"Flatten Beams"), L"Notes Menu");
    EXPECT_EQ(dialog.GroupOf(Name(83)), L"Various");
    EXPECT_EQ(dialog.GroupOf(L"Split Point"), L"Setup Menu");
    // Each group sorted by name.
    HWND tree = dialog.Item(kTree);
    // The File Menu group is the second root, directly after Various.
    HTREEITEM file = TreeView_GetNextSibling(tree, TreeView_GetRoot(tree));
    std::vector<std::wstring> names;
    for (HTREEITEM item = TreeView_GetChild(tree, file); item; item = TreeView_GetNextSibling(tree, item))
        names.push_back(dialog.Text(item));
    // File New belongs to this group too but is on the toolbar, so it is missing here.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Extract Parts", L"File Open", L"File Save", L"Page Setup",
                                                 L"Print", L"Revert Score"}));
    // Blank Space is the tree's choice at the start.
    EXPECT_EQ(dialog.Text(TreeView_GetSelection(tree)), L"[Blank Space]");
    EXPECT_TRUE(dialog.Enabled(kRemove));
    EXPECT_TRUE(dialog.Enabled(kAdd));
    dialog.Cancel();
}

TEST_F(ToolbarSetup, RemovingTheLastEntryLeavesOneBlankSpaceThatStays)
{
    SetSlots({7});
    SetupDialog dialog;
    EXPECT_EQ(dialog.CountTool(L"Print"), 0);
    // The dialog opens with entry 0 selected, so Remove acts on Print without a choice being made
    // first.
    dialog.Press(kRemove);
    EXPECT_EQ(dialog.List(), (std::vector<std::wstring>{L"[Blank Space]"}));
    EXPECT_FALSE(dialog.Enabled(kRemove));
    EXPECT_EQ(dialog.CountTool(L"Print"), 1) << "back in the tree";
    EXPECT_EQ(dialog.Text(TreeView_GetSelection(dialog.Item(kTree))), L"Print");
    // The slots change with each press, before OK, with tool 1 as the Blank Space; Cancel
    // therefore has to restore them.
    EXPECT_EQ(SlotTools(), (std::vector<uint16_t>{1}));
    // Remove does nothing more, also by a double click on the list.
    dialog.Press(kRemove);
    // Also reaches the dialog with Remove disabled, as the double click does not depend on that
    // button.
    SendMessageW(dialog.window(), WM_COMMAND, MAKEWPARAM(kList, LBN_DBLCLK), 0);
    EXPECT_EQ(dialog.List(), (std::vector<std::wstring>{L"[Blank Space]"}));
    dialog.Cancel();
    EXPECT_EQ(SlotTools(), (std::vector<uint16_t>{7})) << "Cancel puts the toolbar back";
}

TEST_F(ToolbarSetup, BlankSpaceComesAnyNumberOfTimesAndAToolMovesBetweenTreeAndList)
{
    SetSlots({2, 9});
    SetupDialog dialog;
    dialog.PickTool(L"[Blank Space]");
    for (int i = 0; i < 3; ++i)
        dialog.Press(kAdd);
    EXPECT_EQ(dialog.List(), (std::vector<std::wstring>{L"File New", L"[Blank Space]", L"[Blank Space]",
                                                         L"[Blank Space]", L"Cut"}));
    // An added tool goes in behind the current entry and becomes current itself: from entry 0 the
    // three presses move the selection to 1, 2 and 3, and Cut slides to the end.
    EXPECT_EQ(dialog.Current(), 3) << "each one after the one added before";
    EXPECT_EQ(dialog.CountTool(L"[Blank Space]"), 1);

    // A tool leaves the tree when added...
    dialog.PickTool(L"Copy");
    dialog.Press(kAdd);
    EXPECT_EQ(dialog.CountTool(L"Copy"), 0);
    // Added behind entry 3, Copy becomes entry 4 and Cut moves to 5.
    EXPECT_EQ(dialog.List()[4], L"Copy");
    EXPECT_EQ(SlotTools(), (std::vector<uint16_t>{2, 1, 1, 1, 10, 9}));
    // ...and comes back when removed.
    dialog.Press(kRemove);
    // Copy was current after being added, so Remove takes it out again. Cut is then entry 4 and
    // the last one, which the next step relies on.
    EXPECT_EQ(dialog.CountTool(L"Copy"), 1);
    EXPECT_EQ(dialog.GroupOf(L"Copy"), L"Edit Menu");
    // Added after the last entry it goes to the end.
    dialog.PickEntry(4);
    dialog.PickTool(L"Paste");
    dialog.Press(kAdd);
    EXPECT_EQ(dialog.List().back(), L"Paste");
    // A group root is not a tool.
    TreeView_SelectItem(dialog.Item(kTree), TreeView_GetRoot(dialog.Item(kTree)));
    // With a group selected Add has nothing to add, so the length of the list must stay the same.
    const size_t count = dialog.List().size();
    dialog.Press(kAdd);
    EXPECT_EQ(dialog.List().size(), count);
    dialog.Ok();
}

TEST_F(ToolbarSetup, OkSavesCancelRestoresAndReopeningStartsAtTheFirstEntry)
{
    SetSlots({2, 3, 4, 88, 7, 10, 9, 11, 27, 28});
    {
        // The inner scope destroys this dialog before the layout is loaded again and a second one
        // is opened.
        SetupDialog dialog;
        // Entry 7 is tool 11. After its removal tool 27 stands at index 7, so the selection keeps
        // its number.
        dialog.PickEntry(7);
        EXPECT_EQ(dialog.Current(), 7);
        dialog.Press(kRemove);
        EXPECT_EQ(dialog.Current(), 7) << "the next entry moves up";
        dialog.Ok();
    }
    const std::vector<uint16_t> saved = {2, 3, 4, 88, 7, 10, 9, 27, 28};
    EXPECT_EQ(SlotTools(), saved);
    // Loading replaces the slots with what the registry holds, so equality now proves the save and
    // not just the state left in memory.
    LoadToolbarLayout();
    EXPECT_EQ(SlotTools(), saved) << "written to the registry";
    {
        SetupDialog dialog;
        EXPECT_EQ(dialog.Current(), 0);
        // Nine tools are left, so entry 8 is the last. Once it is gone the highest index is 7, and
        // the selection has to step back to it.
        dialog.PickEntry(8);
        dialog.Press(kRemove);
        EXPECT_EQ(dialog.Current(), 7) << "past the end: the last";
        dialog.Cancel();
    }
    EXPECT_EQ(SlotTools(), saved);
    // The slots alone could hide a stray write; loading again shows that the registry still has
    // the nine tools.
    LoadToolbarLayout();
    EXPECT_EQ(SlotTools(), saved) << "Cancel wrote nothing";
}

TEST_F(ToolbarSetup, TheOpenToolbarFollowsEveryChange)
{
    std::vector<uint16_t> tools = {2, 3, 4};
    SetSlots(tools);
    // Slots and registry hold the same three tools before the window opens, so it shows these
    // whichever of the two it starts from.
    ASSERT_EQ(SaveToolbarLayout(), ERROR_SUCCESS);
    HWND toolbar = Open(kToolbarWindow);
    ASSERT_NE(toolbar, nullptr);
    RECT before;
    GetClientRect(toolbar, &before);
    SetupDialog dialog;
    // Entry 2 is the last of the three tools, so Font becomes slot 3.
    dialog.PickEntry(2);
    dialog.PickTool(L"Font");
    dialog.Press(kAdd);
    Pump();
    RECT after;
    GetClientRect(toolbar, &after);
    // The 81-pixel Font button does not fit the three buttons' width: it
    // takes a second row and the window grows by one.
    EXPECT_EQ(ToolbarSlots[3].tool, 40);
    EXPECT_EQ(ToolbarSlots[3].left, 0);
    EXPECT_EQ(ToolbarSlots[3].top, 27);
    EXPECT_EQ(after.bottom - before.bottom, 27);
    EXPECT_EQ(after.right, 81);
    dialog.Cancel();
    Pump();
    GetClientRect(toolbar, &after);
    EXPECT_EQ(after.bottom, before.bottom) << "Cancel puts the toolbar back";
    // Tool 0 marks the end of the arrangement, so the fourth slot is free again.
    EXPECT_EQ(ToolbarSlots[3].tool, 0);
}

// Answers the dialog while the Setup menu's run of it waits: notes the help
// topic shown and whether the tempo window could be used, and presses Cancel.
uint32_t HelpWhileOpen = 0;
BOOL TempoEnabledWhileOpen = TRUE;
// At 50 milliseconds a tick, the limit of 100 gives the dialog about five seconds to appear; the
// test sets the count back to zero.
int TimerTicks = 0;
// A timer procedure, called when the thread's message loop dispatches the timer. The dialog's own
// modal loop does that too, so this runs while RunToolbarSetup has not yet returned.
void CALLBACK AnswerSetup(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (++TimerTicks > 100) {
        KillTimer(nullptr, timer);
        return;
    }
    // The dialog is found by its title. A tick that comes before it exists finds nothing and
    // leaves the work to the next one.
    HWND dialog = FindWindowW(nullptr, L"Toolbar Setup");
    if (!dialog)
        return;
    HelpWhileOpen = HelpContext;
    TempoEnabledWhileOpen = IsWindowEnabled(WindowTable[kTempoWindow].window);
    // The timer stops before the answer goes out, so a later tick cannot send a second Cancel.
    KillTimer(nullptr, timer);
    // Posted, not sent: this callback returns before the dialog handles Cancel and closes.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST_F(ToolbarSetup, TheSetupMenuRunsItWithItsHelpTopicAndLoadsANeverOpenedToolbar)
{
    SetSlots({});
    HWND tempo = Open(kTempoWindow);
    ASSERT_NE(tempo, nullptr);
    // A value different from the dialog's own topic, so the checks can tell setting the topic from
    // putting the old one back.
    HelpContext = 17;
    HelpWhileOpen = 0;
    TempoEnabledWhileOpen = TRUE;
    TimerTicks = 0;
    // Without a window the timer gets a new id, which the callback receives and uses to stop it.
    // It has to be started first, as the next call blocks until the dialog is answered.
    SetTimer(nullptr, 0, 50, AnswerSetup);
    EXPECT_EQ(RunToolbarSetup(), 0);
    EXPECT_EQ(HelpWhileOpen, 298u);
    EXPECT_EQ(HelpContext, 17u);
    EXPECT_FALSE(TempoEnabledWhileOpen) << "the tool windows are out of use while the dialog is up";
    EXPECT_TRUE(IsWindowEnabled(tempo));
    // The slots were emptied above, the fixture deleted the stored key and no toolbar is opened
    // here, so the default tools can only have come from loading the layout.
    const std::vector<uint16_t> defaults(DefaultToolbarLayout, DefaultToolbarLayout + kDefaultToolCount);
    EXPECT_EQ(SlotTools(), defaults);
}

} // namespace
