// The toolbar: a floating window of buttons the user arranges, each standing
// for a menu command whose grey and checked state it mirrors, or showing a
// live value (the text's font and size, the record split point, the
// transcription value). Its arrangement is kept in the registry.

#include "frame/Frame.h"

#include <windowsx.h>
#include <commctrl.h>

#include <algorithm>

#include "frame/RegistrySeam.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Groups of Toolbar Setup's tree.
enum ToolGroup : uint8_t { kVarious = 0, kFile, kEdit, kNotes, kText, kMeasures, kScore, kView, kSetup };

// A tool id is the row number in kTools, so the order of the rows is part of the stored format:
// the registry layout and DefaultToolbarLayout hold these numbers. New tools go at the end. Tool
// 18, for example, is {140, kNotes} and sends command 140. Row 0 is no usable tool, because id 0
// marks the end of the slot list.
struct ToolDefinition {
    uint16_t command;
    uint8_t group;
};

// clang-format off
constexpr ToolDefinition kTools[kToolCount] = {
    {0, kVarious},     {1, kVarious},     {100, kFile},      {101, kFile},      {103, kFile},
    {105, kFile},      {106, kFile},      {108, kFile},      {120, kEdit},      {121, kEdit},
    {122, kEdit},      {123, kEdit},      {124, kEdit},      {125, kEdit},      {126, kEdit},
    {127, kEdit},      {128, kEdit},      {129, kEdit},      {140, kNotes},     {141, kNotes},
    {142, kNotes},     {143, kNotes},     {145, kNotes},     {144, kNotes},     {146, kNotes},
    {147, kNotes},     {148, kNotes},     {149, kNotes},     {150, kNotes},     {151, kNotes},
    {152, kNotes},     {153, kNotes},     {154, kNotes},     {155, kNotes},     {156, kNotes},
    {157, kNotes},     {158, kNotes},     {159, kNotes},     {160, kNotes},     {161, kNotes},
    {170, kText},      {41, kText},       {42, kText},       {43, kText},       {44, kText},
    {171, kText},      {172, kText},      {173, kText},      {180, kMeasures},  {181, kMeasures},
    {182, kMeasures},  {183, kMeasures},  {184, kMeasures},  {185, kMeasures},  {186, kMeasures},
    {187, kMeasures},  {188, kMeasures},  {189, kMeasures},  {190, kMeasures},  {191, kMeasures},
    {192, kMeasures},  {200, kScore},     {201, kScore},     {202, kScore},     {203, kScore},
    {204, kScore},     {205, kScore},     {208, kScore},     {209, kScore},     {210, kScore},
    {211, kScore},     {212, kScore},     {220, kView},      {222, kView},      {223, kView},
    {224, kView},      {306, kSetup},     {307, kSetup},     {308, kSetup},     {309, kSetup},
    {301, kSetup},     {302, kSetup},     {82, kView},       {99, kVarious},    {312, kView},
    {2623, kNotes},    {2624, kNotes},    {2625, kNotes},    {107, kFile},      {310, kView},
};
// clang-format on

enum SpecialTool : uint16_t {
    // These are tool ids, that is rows of kTools, and not menu commands. The two may differ: tool
    // 2 sends command 100, while tool 82 happens to have command 82.
    kFileNewTool = 2, kFileOpenTool = 3, kFontTool = 40, kFontSizeTool = 41, kBoldTool = 42, kItalicTool = 43,
    kUnderlineTool = 44, kLeftAlignTool = 45, kCenterAlignTool = 46, kRightAlignTool = 47, kSplitPointTool = 80,
    kTranscriptionTool = 81, kRefreshTool = 82,
};

constexpr UINT kToolbarHelpContext = 264;
// Sent to the active score window after a style button or the font size menu has changed the
// view's text attributes.
constexpr UINT kTextAttributesChanged = WM_USER + 7;
constexpr wchar_t kTipClass[] = L"tooltips_class32";
// Given to each tooltip window as its title, because DestroyTooltips finds the tooltips again by
// class and title; no handles are kept.
constexpr wchar_t kTipTitle[] = L"TOOLBAR TIP";
// Tooltip texts, read in place by the tooltips.
wchar_t TipTexts[kToolbarSlots][256];

// Gives null unless the window table marks the toolbar as open and its handle is still a window.
// Layout, update and click code all test for that null, so they may be called while no toolbar
// exists.
HWND ToolbarWindow()
{
    HWND window = WindowTable[kToolbarWindow].window;
    return WindowTable[kToolbarWindow].open && window && IsWindow(window) ? window : nullptr;
}

bool IsTool(uint16_t tool)
{
    return tool >= 1 && tool < kToolCount;
}

// The two ranges are the rows of kTools in group kNotes, the second being rows added later in the
// table. A note tool placed elsewhere needs its id added here, or ComputeToolState will not hold
// it back during text entry.
bool IsNotesTool(uint16_t tool)
{
    return (tool >= 18 && tool <= 39) || (tool >= 85 && tool <= 87);
}

bool IsTextTool(uint16_t tool)
{
    return tool >= kFontTool && tool <= kRightAlignTool;
}

uint8_t ViewTool()
{
    return CurrentView ? CurrentView->tool : 0;
}

bool DocumentOpen()
{
    return CurrentDocument && CurrentView && CurrentSettings;
}

int16_t TimesFaceIndex()
{
    return RequiredFaceIndexes[kFaceTimes] > 0 ? RequiredFaceIndexes[kFaceTimes] : 0;
}

// The font and size the Font and Font Size buttons show now.
int16_t CurrentTextFont()
{
    // Without an open document the buttons fall back to the Times face and, in CurrentTextSize, to
    // 12, so they still have something to show.
    if (!DocumentOpen())
        return TimesFaceIndex();
    // The view's tool is a character code, not a number: '1' takes the lyric style and '2' the
    // chord-symbol style, and each other tool takes the view's own text font.
    if (ViewTool() == '1')
        return static_cast<int16_t>(CurrentSettings->lyricStyle.font);
    if (ViewTool() == '2')
        return static_cast<int16_t>(CurrentSettings->chordStyle.font);
    return static_cast<int16_t>(CurrentView->textFont);
}

int16_t CurrentTextSize()
{
    if (!DocumentOpen())
        return 12;
    uint16_t size = CurrentView->textSize;
    if (ViewTool() == '1')
        size = CurrentSettings->lyricStyle.size;
    else if (ViewTool() == '2')
        size = CurrentSettings->chordStyle.size;
    // A stored size of 0 counts as not set and is shown as 12.
    return static_cast<int16_t>(size ? size : 12);
}

// The text style word the style buttons show and change: the view's for the
// text tool, the lyric or chord-symbol style for theirs; null otherwise.
uint16_t* ShownTextStyle()
{
    if (!DocumentOpen())
        return nullptr;
    switch (ViewTool()) {
    case '0':
        return &CurrentView->textStyle;
    case '1':
        return &CurrentSettings->lyricStyle.style;
    case '2':
        return &CurrentSettings->chordStyle.style;
    default:
        return nullptr;
    }
}

// The handle kept in the view may outlive its window, so one that no longer exists is treated as
// no editor.
HWND ActiveEditor()
{
    HWND editor = CurrentView ? CurrentView->textEditor : nullptr;
    return editor && IsWindow(editor) ? editor : nullptr;
}

// The new up and enabled flags of a tool from the menus and the text state.
void ComputeToolState(uint16_t tool, HMENU menu, int32_t* up, int32_t* enabled)
{
    *up = 1;
    *enabled = 0;
    // With no document the menus are not consulted: new, open and the web link stay usable and
    // each other tool is disabled.
    if (!DocumentOpen()) {
        *enabled = tool == kFileNewTool || tool == kFileOpenTool || tool == kWebLinkTool;
        return;
    }
    const uint8_t viewTool = ViewTool();
    const bool textEntry = viewTool == '0' || viewTool == '1' || viewTool == '2';
    switch (tool) {
    case kFontTool:
    case kFontSizeTool:
        *enabled = textEntry;
        return;
    case kBoldTool:
    case kItalicTool:
    case kUnderlineTool: {
        // Bold, italic and underline are bits 1, 2 and 4 of the style word, and ToolbarClick uses
        // the same values. With a style word of 5, Bold and Underline are drawn pressed and Italic
        // up.
        const uint16_t bit = tool == kBoldTool ? 1 : tool == kItalicTool ? 2 : 4;
        const uint16_t* style = ShownTextStyle();
        *enabled = style != nullptr;
        *up = style && (*style & bit) ? 0 : 1;
        return;
    }
    case kLeftAlignTool:
    case kCenterAlignTool:
    case kRightAlignTool: {
        // Left, centre and right are stored as 0, 6 and 2, so the values do not follow the order
        // of the buttons.
        const uint16_t align = tool == kLeftAlignTool ? 0 : tool == kCenterAlignTool ? 6 : 2;
        *enabled = viewTool == '0';
        *up = viewTool == '0' && CurrentView->textAlign == align ? 0 : 1;
        return;
    }
    case kSplitPointTool:
        *enabled = 1;
        *up = RecordSettings.SplitNotes ? 0 : 1;
        return;
    case kRefreshTool:
        *enabled = 1;
        return;
    default:
        break;
    }
    // Note tools stay disabled while the view's tool is '0', even if their menu commands are
    // available.
    if ((IsNotesTool(tool) && viewTool == '0') || (IsTextTool(tool) && viewTool != '0'))
        return;
    // An ordinary tool mirrors its menu item. GetMenuState answers -1 for a command the menu does
    // not hold, and that case, like a missing menu, leaves the defaults of up and disabled. A
    // checked, ungreyed item gives enabled 1 and up 0.
    const UINT state = menu ? GetMenuState(menu, ToolCommand(tool), MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state == static_cast<UINT>(-1) || (state & MF_GRAYED))
        return;
    *enabled = 1;
    *up = state & MF_CHECKED ? 0 : 1;
}

RECT SlotRect(const ToolbarSlot& slot)
{
    return RECT{slot.left, slot.top, slot.right, slot.bottom};
}

// Slots are filled without gaps, so the first slot with tool 0 ends the toolbar. When every slot
// is in use there is no such end mark, hence the bound.
int SlotCount()
{
    int count = 0;
    while (count < kToolbarSlots && ToolbarSlots[count].tool)
        ++count;
    return count;
}

// Creates one tooltip window per button, with the slot's rectangle as its hot area. The rectangles
// are copied at this moment, so the layout must be finished first, and the tooltips must be made
// anew once buttons have moved.
void MakeTooltips(HWND window)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        const uint16_t tool = ToolbarSlots[k].tool;
        if (tool == kBlankSpaceTool || !IsTool(tool))
            continue;
        HWND tip = CreateWindowExW(WS_EX_TOPMOST, kTipClass, kTipTitle, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                   instance, nullptr);
        if (!tip)
            continue;
        SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowTextW(tip, kTipTitle);
        // The string id is kToolNameBase plus the tool id. If the string is missing the text is
        // emptied, so a slot does not keep the name of the tool that stood there before.
        if (LoadStringW(instance, kToolNameBase + tool, TipTexts[k], 256) <= 0)
            TipTexts[k][0] = 0;
        TOOLINFOW info = {};
        // The shorter V2 structure size is also accepted by the older common controls, which
        // refuse the full size of TOOLINFOW.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        // With TTF_SUBCLASS the tooltip watches the toolbar's mouse messages itself, so the window
        // procedure need not relay them.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = window;
        info.uId = static_cast<UINT_PTR>(k);
        info.rect = SlotRect(ToolbarSlots[k]);
        info.hinst = instance;
        info.lpszText = TipTexts[k];
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void DestroyTooltips()
{
    // Each pass takes one; a tooltip that cannot be destroyed ends the search.
    for (int guard = 0; guard < 4 * kToolbarSlots; ++guard) {
        // The title search needs no list of windows, so it also catches tooltips of slots that
        // have since been removed or refilled. The fixed number of passes keeps the loop finite.
        HWND tip = FindWindowW(kTipClass, kTipTitle);
        if (!tip || !DestroyWindow(tip))
            break;
    }
}

// Width of the primary screen, measured at first use and then kept; 0 means not measured yet.
int g_screenWidth = 0;

int ScreenWidth()
{
    if (!g_screenWidth)
        g_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    return g_screenWidth;
}

// The popup-menu call of the score window's seam, so that tests can answer
// the font size menu as they answer the other menus.
BOOL TrackToolbarMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    // The setter hands back the procedure it replaces, so reading the current one means setting
    // null and putting the old one back at once.
    PopupMenuProc proc = SetPopupMenuProc(nullptr);
    SetPopupMenuProc(proc);
    if (proc)
        return proc(menu, flags, x, y, owner);
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// Sets a style bit of the word on or off.
void SetStyleBit(uint16_t* style, uint16_t bit, bool on)
{
    *style = static_cast<uint16_t>(on ? (*style | bit) : (*style & ~bit));
}

} // namespace

// The arrangement shared by loading, saving, layout, drawing and clicks. LoadToolbarLayout sets
// the tools, BuildToolbar the rectangles, and UpdateToolbarStates the up and enabled flags, which
// ToolbarClick changes for the length of a press.
ToolbarSlot ToolbarSlots[kToolbarSlots];
// Font and size as last recorded for the buttons. UpdateToolbarStates compares them with the
// current values to see whether a repaint is due.
int16_t ShownToolFont = 0;
int16_t ShownToolSize = 12;
uint8_t ToolButtonFrames = 1;

// Tool ids, not commands, used when the registry holds no Tools key.
const uint16_t DefaultToolbarLayout[kDefaultToolCount] = {2, 3, 4, 88, 7, 10, 9, 11, 27, 28, 18,
                                                          29, 40, 41, 51, 52, 48, 53, 61, 62, 64};
// A size's place in this list is also its offset from kFirstFontSizeCommand: 14 stands at index 4,
// so its menu item is kFirstFontSizeCommand + 4, and WM_COMMAND turns that back into 14.
const uint16_t FontSizeChoices[kFontSizeChoices] = {8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72};

uint16_t ToolCommand(uint16_t tool)
{
    return tool < kToolCount ? kTools[tool].command : 0;
}

// Widths in pixels. The wide buttons take 81, exactly three ordinary buttons of 27, so they keep
// the others in columns; a blank space of 12 shifts what follows it.
int ToolWidth(uint16_t tool)
{
    if (tool == kBlankSpaceTool)
        return 12;
    if (tool == kFontTool || tool == kSplitPointTool || tool == kTranscriptionTool || tool == kWebLinkTool)
        return 81;
    return 27;
}

int ToolCategory(uint16_t tool)
{
    return tool < kToolCount ? kTools[tool].group : 0;
}

// Reads the registry values named "0", "1", "2" and so on into the slots. A value that is missing,
// is not a DWORD or is 0 ends the list. If the key cannot be opened, the default layout is used
// and saved. A key that opens but holds no tools gives an empty list, for which WM_CREATE puts in
// a blank space.
void LoadToolbarLayout()
{
    for (ToolbarSlot& slot : ToolbarSlots)
        slot = ToolbarSlot{};
    HKEY root = nullptr, tools = nullptr;
    bool opened = RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT, 0, KEY_ALL_ACCESS, &root) == ERROR_SUCCESS;
    if (opened) {
        opened = RegOpenKeyExW(root, L"Tools", 0, KEY_ALL_ACCESS, &tools) == ERROR_SUCCESS;
        // The subkey handle stays valid after its parent is closed.
        RegCloseKey(root);
    }
    if (!opened) {
        for (int k = 0; k < kDefaultToolCount; ++k)
            ToolbarSlots[k].tool = DefaultToolbarLayout[k];
        SaveToolbarLayout();
    } else {
        int filled = 0;
        for (int k = 0; k < kToolbarSlots && filled < kToolbarSlots; ++k) {
            wchar_t name[16];
            wsprintfW(name, L"%d", k);
            DWORD value = 0, type = 0, size = sizeof value;
            uint16_t tool = 0;
            if (RegQueryValueExW(tools, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof value)
                tool = static_cast<uint16_t>(value & 0xFFFF);
            if (tool == 0)
                break;
            // An id the table does not know would index past its pictures
            // and names: it is passed over.
            if (!IsTool(tool))
                continue;
            // Counting filled apart from k closes the gap of a skipped id. Stored values 2, an
            // unknown id and 3 become slots 2 and 3, which keeps the rule that the first empty
            // slot is the end.
            ToolbarSlots[filled++].tool = tool;
        }
        RegCloseKey(tools);
    }
    if (!CurrentDocument) {
        ShownToolSize = 12;
        ShownToolFont = TimesFaceIndex();
    } else if (CurrentSettings && (ViewTool() == '1' || ViewTool() == '2')) {
        const TextStyleRecord& style = ViewTool() == '1' ? CurrentSettings->lyricStyle : CurrentSettings->chordStyle;
        ShownToolFont = static_cast<int16_t>(style.font);
        ShownToolSize = static_cast<int16_t>(style.size);
    }
}

LSTATUS SaveToolbarLayout()
{
    HKEY key = nullptr;
    const LSTATUS created = RegCreateKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Tools", 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    // The writer in force (a test's stand-in or the system's).
    const RegistryWriteProc write = SetRegistryWriteProc(nullptr);
    SetRegistryWriteProc(write);
    for (int k = 0; k < kToolbarSlots; ++k) {
        wchar_t name[16];
        wsprintfW(name, L"%d", k);
        const DWORD value = ToolbarSlots[k].tool;
        if (write(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS)
            break;
        // The 0 after the last tool is written too, as the end mark. After shrinking from 21 tools
        // to 5, value "5" becomes 0; values "6" to "20" may remain, but loading stops before them.
        if (value == 0)
            break;
    }
    return RegCloseKey(key);
}

// Places the buttons from left to right, starting a new row where the next would pass the client
// width, and returns the height needed in the high word and the width in the low word. At a width
// of 120, tools of 27, 81 and 27 take 0-27 and 27-108, and the third, which would end at 135,
// starts row two. The result is two rows high and 108 wide. A nonzero argument also renews the
// tooltips.
uint32_t BuildToolbar(int tooltips)
{
    HWND window = ToolbarWindow();
    if (tooltips)
        DestroyTooltips();
    RECT client = {};
    if (window)
        GetClientRect(window, &client);
    const int width = client.right;
    int y = 0, widest = 0;
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        ToolbarSlot& slot = ToolbarSlots[k];
        const int toolWidth = ToolWidth(slot.tool);
        // Each button starts where the one before it ends, so the slots must be placed in order.
        int left = k == 0 ? 0 : ToolbarSlots[k - 1].right;
        int right = left + toolWidth;
        if (right > width) {
            y += kToolRowHeight;
            left = 0;
            right = toolWidth;
        }
        widest = std::max(widest, right);
        slot.left = left;
        slot.right = right;
        slot.top = y;
        slot.bottom = y + kToolRowHeight;
        slot.up = 1;
        slot.enabled = 1;
    }
    if (tooltips && window)
        MakeTooltips(window);
    // The flags preset to 1 in the loop are replaced by the real ones here. That call repaints
    // just the slots whose state changed, so the whole window is invalidated afterwards to show
    // buttons that merely moved.
    UpdateToolbarStates();
    if (window)
        InvalidateRect(window, nullptr, FALSE);
    return static_cast<uint32_t>((y + kToolRowHeight) << 16) | static_cast<uint16_t>(widest);
}

// Takes a client size, as BuildToolbar returns it, and adds the borders and caption measured from
// the window itself. The resize brings a WM_SIZE, which lays the buttons out again. If every
// button fitted the old width, the rows come out the same, and the tooltips just made still match.
void FitToolbarWindow(int width, int height)
{
    HWND window = ToolbarWindow();
    if (!window)
        return;
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    if (!GetWindowInfo(window, &info))
        return;
    const int extraWidth = (info.rcWindow.right - info.rcWindow.left) - (info.rcClient.right - info.rcClient.left);
    const int extraHeight = (info.rcWindow.bottom - info.rcWindow.top) - (info.rcClient.bottom - info.rcClient.top);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, width + extraWidth, height + extraHeight,
                 SWP_NOMOVE | SWP_NOACTIVATE);
}

// A toolbar of one row counts as fitting whatever its width. With more rows, the last button must
// leave room for one more of 27 pixels: on a screen 1920 wide a right edge of 1890 passes, since
// 1917 fits, and 1900 does not.
int ToolbarFitsScreen()
{
    const int count = SlotCount();
    if (count < 2)
        return 1;
    const ToolbarSlot& last = ToolbarSlots[count - 1];
    if (last.top == 0)
        return 1;
    return last.right + 27 <= ScreenWidth() ? 1 : 0;
}

void UpdateToolbarStates()
{
    HWND window = ToolbarWindow();
    if (!window)
        return;
    // Every item state current first: positions 0-8 cover the menus also
    // while a maximised score window's menu takes the first place.
    for (int position = 0; position <= 8; ++position)
        EnableMenus(position);
    // Without a frame window there is no menu, and tools that depend on one become disabled.
    HWND frame = WindowTable[kFrameWindow].window;
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    const int16_t font = CurrentTextFont();
    const int16_t size = CurrentTextSize();
    bool forced = false;
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        ToolbarSlot& slot = ToolbarSlots[k];
        if (slot.tool == kBlankSpaceTool || !IsTool(slot.tool))
            continue;
        int32_t up = 1, enabled = 0;
        ComputeToolState(slot.tool, menu, &up, &enabled);
        const bool changed = up != slot.up || enabled != slot.enabled;
        slot.up = up;
        slot.enabled = enabled;
        // Once set, forced stays set for the rest of the loop, so the tools after the font or size
        // button are repainted along with it.
        if ((slot.tool == kFontTool && font != ShownToolFont) || (slot.tool == kFontSizeTool && size != ShownToolSize))
            forced = true;
        if (changed || forced) {
            const RECT rect = SlotRect(slot);
            InvalidateRect(window, &rect, FALSE);
        }
    }
}

void ShowFontSizeMenu(int slotIndex)
{
    HWND window = ToolbarWindow();
    if (!window || slotIndex < 0 || slotIndex >= kToolbarSlots)
        return;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const uint16_t current = CurrentView ? CurrentView->textSize : 0;
    for (int i = 0; i < kFontSizeChoices; ++i) {
        wchar_t text[8];
        wsprintfW(text, L"%d", FontSizeChoices[i]);
        AppendMenuW(menu, MF_STRING | (FontSizeChoices[i] == current ? MF_CHECKED : 0), kFirstFontSizeCommand + i,
                    text);
    }
    // The menu opens at the lower right corner of the button, converted because slots are in
    // client coordinates and the menu needs screen ones.
    POINT corner = {ToolbarSlots[slotIndex].right, ToolbarSlots[slotIndex].bottom};
    ClientToScreen(window, &corner);
    // The choice comes back as a WM_COMMAND to the toolbar window, which carries just the item's
    // id, so the menu can be destroyed as soon as this returns.
    TrackToolbarMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, corner.x, corner.y, window);
    DestroyMenu(menu);
}

// Follows a press from button down to release in a message loop of its own, then carries the tool
// out if the pointer was released over the same button. The coordinates are client ones. A press
// on a gap, a blank space or a disabled tool does nothing.
void ToolbarClick(int x, int y)
{
    HWND window = ToolbarWindow();
    if (!window)
        return;
    const POINT press = {x, y};
    int index = -1;
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        const RECT rect = SlotRect(ToolbarSlots[k]);
        if (PtInRect(&rect, press)) {
            index = k;
            break;
        }
    }
    if (index < 0)
        return;
    ToolbarSlot& slot = ToolbarSlots[index];
    if (!slot.enabled || slot.tool == kBlankSpaceTool || !IsTool(slot.tool))
        return;
    const RECT rect = SlotRect(slot);
    const int32_t before = slot.up;
    // The button shows the opposite of its present state while held: a raised one goes down and a
    // checked one comes up.
    const int32_t flipped = before ? 0 : 1;
    slot.up = flipped;
    InvalidateRect(window, &rect, FALSE);
    UpdateWindow(window);
    // Capture brings the moves and the release here even when the pointer has left the window;
    // without it the loop could miss the button coming up.
    SetCapture(window);
    POINT pointer = press;
    for (;;) {
        ForwardLibraryNotification();
        MSG message;
        if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            // If something else takes the capture, no release may ever arrive, so the loop ends
            // once the queue is empty. The last known pointer position then decides whether the
            // tool runs.
            if (GetCapture() != window)
                break;
            Sleep(1);
            continue;
        }
        if (message.message == WM_MOUSEMOVE || message.message == WM_LBUTTONUP) {
            // The signed macros matter: under capture the pointer can be left of or above the
            // window, with negative coordinates.
            pointer = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
            const int32_t shown = PtInRect(&rect, pointer) ? flipped : before;
            if (shown != slot.up) {
                slot.up = shown;
                InvalidateRect(window, &rect, FALSE);
                UpdateWindow(window);
            }
            if (message.message == WM_LBUTTONUP)
                break;
        } else if (message.message == WM_PAINT) {
            // WM_PAINT stays in the queue until the window has been painted, so it must be
            // dispatched or this loop would keep receiving it. Other messages for the toolbar are
            // taken out and dropped during the press.
            DispatchMessageW(&message);
        }
    }
    if (GetCapture() == window)
        ReleaseCapture();
    // Releasing outside the button cancels the click, and the flags are read afresh.
    if (!PtInRect(&rect, pointer)) {
        UpdateToolbarStates();
        return;
    }
    switch (slot.tool) {
    case kFontSizeTool:
        ShowFontSizeMenu(index);
        break;
    case kBoldTool:
    case kItalicTool:
    case kUnderlineTool: {
        const uint16_t bit = slot.tool == kBoldTool ? 1 : slot.tool == kItalicTool ? 2 : 4;
        // The slot still holds the flipped state, so a button now down means the style is to be
        // turned on. Bold drawn up before the press has up 0 here and sets bit 1.
        const bool on = slot.up == 0;
        if (!DocumentOpen())
            break;
        if (ActiveEditor() || ViewTool() == '1') {
            SetStyleBit(&CurrentView->textStyle, bit, on);
            if (ActiveScoreWindow && IsWindow(ActiveScoreWindow))
                SendMessageW(ActiveScoreWindow, kTextAttributesChanged, 0, 0);
        } else if (ViewTool() == '2') {
            SetStyleBit(&CurrentSettings->chordStyle.style, bit, on);
            InvalidateScore();
        }
        break;
    }
    // Refresh is carried out here and not through the menu: it repaints the display pane of the
    // current document's window, erasing the background as well.
    case kRefreshTool:
        if (CurrentDocument) {
            const uint16_t slotOfDocument = CurrentDocumentIndex;
            HWND score = slotOfDocument < kMaxDocuments ? WindowTable[slotOfDocument].window : nullptr;
            HWND pane = score && IsWindow(score) ? GetDlgItem(score, kDisplayPaneId) : nullptr;
            if (pane)
                InvalidateRect(pane, nullptr, TRUE);
        }
        break;
    default:
        // Sent rather than posted, so the command has finished before the states are read again
        // below.
        if (HWND frame = WindowTable[kFrameWindow].window)
            SendMessageW(frame, WM_COMMAND, ToolCommand(slot.tool), 0);
        break;
    }
    // The flipped look was provisional. Reading the menus and text state again shows what the
    // command really did, and a button whose command changed nothing goes back to its old state.
    UpdateToolbarStates();
}

LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        SetWindowWord(window, 0, kToolbarWindow);
        // The window table learns the handle only after creation: the
        // layout is made for this window.
        WindowTable[kToolbarWindow].window = window;
        // ToolbarWindow answers null until both the handle and this flag are set, and BuildToolbar
        // would then have no client width to work with.
        WindowTable[kToolbarWindow].open = 1;
        LoadToolbarLayout();
        // An empty layout gets one blank space, so the window still has a slot to be sized from.
        // It is not saved here.
        if (ToolbarSlots[0].tool == 0)
            ToolbarSlots[0].tool = kBlankSpaceTool;
        const uint32_t size = BuildToolbar(1);
        FitToolbarWindow(LOWORD(size), HIWORD(size));
        return 0;
    }
    case WM_SIZE:
        // Tooltips are left alone while the size is being dragged, since this runs at each step;
        // WM_EXITSIZEMOVE makes them anew at the end.
        BuildToolbar(0);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
        // The toolbar may be made narrower than one button: its buttons then
        // flow into rows of their own.
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // Set after DefWindowProcW, so that the default handling cannot overwrite it.
        limits->ptMinTrackSize = POINT{1, 1};
        return result;
    }
    case WM_EXITSIZEMOVE: {
        InvalidateScore();
        // When the drag ends, the window is drawn in to the space its rows really take, so no
        // empty strip is left at the right or below.
        const uint32_t size = BuildToolbar(1);
        FitToolbarWindow(LOWORD(size), HIWORD(size));
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        RECT client;
        GetClientRect(window, &client);
        DrawToolbar(dc, &client);
        SelectStockObjects(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            HelpContext = kToolbarHelpContext;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        DestroyToolWindow(window);
        if (HelpContext == kToolbarHelpContext)
            HelpContext = 0;
        // At the end of a session the toolbar is closed in the same way, and the 1 lets the
        // session end go on.
        return message == WM_QUERYENDSESSION ? 1 : 0;
    case WM_DESTROY:
        ForgetToolWindow(kToolbarWindow, window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_CHAR: {
        // The toolbar passes typing on. With a text editor open the key goes there, and otherwise
        // the score window gets the focus and the key. With no score window the key is dropped.
        HWND score = ActiveScoreWindow;
        if (!score || !IsWindow(score))
            return 0;
        if (HWND editor = ActiveEditor()) {
            if (GetFocus() != editor)
                SetFocus(editor);
            SendMessageW(editor, message, wParam, lParam);
        } else if (GetFocus() != score) {
            SetFocus(score);
            SendMessageW(score, message, wParam, lParam);
        }
        return 0;
    }
    case WM_SYSCHAR:
        // Alt+Space and Alt+s are left to the default handling, Alt+Space being what opens the
        // window's own system menu. Other Alt keys go to the frame, so that its menus can be
        // reached from the toolbar.
        if (wParam != L' ' && wParam != L's') {
            HWND score = ActiveScoreWindow;
            if (score && IsWindow(score) && GetFocus() != score)
                SetFocus(score);
            if (HWND frame = WindowTable[kFrameWindow].window)
                SendMessageW(frame, message, wParam, lParam);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Both messages lead to ToolbarClick, so the second press of a quick pair counts as a
        // click too; the flag is set first so that the command can tell them apart.
        DoubleClickFlag = message == WM_LBUTTONDBLCLK ? 1 : 0;
        ShowToolWindow(kToolbarWindow, 0, SW_SHOWNORMAL);
        ToolbarClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Item ids run from kFirstFontSizeCommand up to one less than the sum, which keeps the
        // index into FontSizeChoices within the list.
        if (id < kFirstFontSizeCommand || id >= kFirstFontSizeCommand + kFontSizeChoices)
            return DefWindowProcW(window, message, wParam, lParam);
        const uint16_t size = FontSizeChoices[id - kFirstFontSizeCommand];
        if (CurrentView) {
            CurrentView->textSize = size;
            // For chord symbols the size also goes into the document's style, with word5 set to
            // the same value, and the score is redrawn. In the other cases the active score window
            // is told that the view's text attributes changed.
            if (CurrentView->tool == '2' && CurrentSettings) {
                CurrentSettings->chordStyle.size = size;
                CurrentSettings->chordStyle.word5 = size;
                InvalidateScore();
            } else if (ActiveScoreWindow && IsWindow(ActiveScoreWindow)) {
                SendMessageW(ActiveScoreWindow, kTextAttributesChanged, 0, 0);
            }
        }
        UpdateToolbarStates();
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
