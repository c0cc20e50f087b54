// The palette windows (class CLPal): one floating window shows one of the
// eleven panels at a time and can be switched to any panel not open
// elsewhere. A window keeps the window-table index of its panel in its first
// extra word; the panel's procedure and buttons come from the panel table.

#include "frame/Frame.h"
#include "frame/Panels.h"

#include <commctrl.h>

#include <cwchar>

#include "render/Render.h"
#include "resources/ResourceIds.h"

// Runs the floating palette windows and keeps WindowTable in step with the panel each one shows.
// PaletteWndProc turns messages into panel operations: RunPanel looks up the panel by the index in
// the window's extra word and calls its procedure with a device context. Title clicks, the popup
// menu and the helpers that need the Notes or Graphics panel end in SwitchPanel, which reuses a
// window for another panel instead of creating a new one. Tooltips are separate windows found
// again by title, so SwitchPanel and WM_DESTROY have to remove them explicitly.
uint16_t CurrentToolStyle = 0;
uint16_t CurrentToolExtra = 0;
HCURSOR CurrentToolCursor = nullptr;
int16_t CurrentToolExpression = 0;
// While nonzero, PaletteWndProc ignores left clicks and the text tool message, opens no menu and
// forwards no keys. Closing, painting and menu commands still work.
uint8_t PaletteBusy = 0;

namespace {

constexpr COLORREF kArrowColor = RGB(128, 128, 0);
constexpr wchar_t kTooltipClass[] = L"tooltips_class32";
constexpr int kTitleChars = 128;

// The position is the window index minus kFirstPaletteWindow, so the order is fixed: the popup
// menu's commands and the literal indexes in PaletteTipStringId count the same way. The tip titles
// must differ, because DestroyPanelTooltips tells the panels apart by them alone.
PaletteDefinition Palettes[kPaletteCount] = {
    {NotesPanelProc, NotesButtons, kNotesButtonCount, 11202, 39, L"NOTE TIP"},
    {ClefsPanelProc, ClefsButtons, kClefsButtonCount, 11203, 48, L"CLEF TIP"},
    {GraphicsPanelProc, GraphicsButtons, kGraphicsButtonCount, 11204, 78, L"GRAF TIP"},
    {ToolsPanelProc, ToolsButtons, kToolsButtonCount, 11209, 89, L"TOOLS TIP"},
    {DynamicsPanelProc, DynamicsButtons, kDynamicsButtonCount, 11205, 100, L"DYNA TIP"},
    {Marks1PanelProc, Marks1Buttons, kMarks1ButtonCount, 11206, 115, L"MARK1 TIP"},
    {Marks2PanelProc, Marks2Buttons, kMarks2ButtonCount, 11207, 120, L"MARK2 TIP"},
    {SymbolsPanelProc, SymbolsButtons, kSymbolsButtonCount, 11208, 145, L"SYM TIP"},
    {GuitarPanelProc, GuitarButtons, kGuitarButtonCount, 11210, 146, L"GTR TIP"},
    {ExpressionsPanelProc, ExpressionsButtons, kExpressionsButtonCount, 11211, 152, L"EXPR TIP"},
    {ColorPanelProc, ColorButtons, kColorButtonCount, 11212, 153, L"COLOR TIP"},
};

bool IsPanelIndex(int index)
{
    return index >= kFirstPaletteWindow && index <= kColorPanelWindow;
}

// Follows SwitchPanel, so it names the panel shown now, not the one the window was created with.
// Messages that arrive before OnCreate has stored the index read 0, which callers reject through
// IsPanelIndex or PaletteOf.
int PanelIndexOf(HWND window)
{
    return static_cast<uint16_t>(GetWindowWord(window, 0));
}

// The open flag alone does not prove that a window exists: WM_DESTROY clears the handle here but
// leaves the flag. The index is not checked, so it must be a valid one.
bool IsLivePanel(int index)
{
    const WindowEntry& entry = WindowTable[index];
    return entry.open && entry.window && IsWindow(entry.window);
}

// A device context of the window as the panels expect it: baseline text and
// a transparent background.
HDC PanelContext(HWND window)
{
    // The caller releases the context with ReleaseDC on the same window.
    HDC dc = GetDC(window);
    if (dc) {
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
    }
    return dc;
}

// The meaning of parameter depends on the operation: a packed point for kPanelClick, 0 for
// kPanelInit and kPanelPaint. A null dc is passed on, so a panel procedure can be called without a
// context.
void RunPanel(int index, HDC dc, int operation, uint32_t parameter)
{
    if (const PaletteDefinition* panel = PaletteOf(index))
        if (panel->procedure)
            panel->procedure(dc, operation, parameter);
}

uint16_t HelpTopicOf(int index)
{
    const PaletteDefinition* panel = PaletteOf(index);
    return panel ? panel->helpTopic : 0;
}

void RefreshToolCursor()
{
    if (!CurrentView)
        return;
    const int tool = CurrentView->tool;
    // Tools from 3 up share one cursor selector: tool 2 passes 2, tool 7 passes 3.
    UpdateToolCursor(tool < 3 ? tool : 3);
}

// A tooltip window of a title that belongs to this thread. Windows of other
// programs with the same class and title are passed over: they cannot be
// destroyed from here, and the search would find them again and again.
HWND FindOwnTooltip(const wchar_t* title)
{
    HWND window = nullptr;
    // Passing the last window found resumes the search behind it, which is what steps over foreign
    // windows.
    while ((window = FindWindowExW(nullptr, window, kTooltipClass, title)))
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            return window;
    return nullptr;
}

void DestroyPanelTooltips(int index)
{
    const PaletteDefinition* panel = PaletteOf(index);
    if (!panel)
        return;
    // Each search starts afresh because the previous hit is gone. If a window can't be destroyed
    // the loop has to stop, or it would find the same one forever.
    while (HWND tip = FindOwnTooltip(panel->tipTitle))
        if (!DestroyWindow(tip))
            break;
}

// The popup-menu call of the score window's seam, so that tests can answer
// the palette menu as they answer the header's menus.
BOOL TrackPaletteMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    // The current procedure is read by swapping null in and putting the returned one straight
    // back.
    PopupMenuProc proc = SetPopupMenuProc(nullptr);
    SetPopupMenuProc(proc);
    if (proc)
        return proc(menu, flags, x, y, owner);
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// A left click at a client point: the title strip switches panels, anything
// else goes to the panel.
void PaletteClick(HWND window, int x, int y)
{
    const int index = PanelIndexOf(window);
    if (!IsPanelIndex(index))
        return;
    HWND frame = WindowTable[kFrameWindow].window;
    // Showing the panel again is skipped when the palette is already the frame's topmost child.
    if (!frame || GetTopWindow(frame) != window)
        ShowToolWindow(index, 0, SW_SHOWNORMAL);
    HDC dc = PanelContext(window);
    HelpContext = HelpTopicOf(index);
    if (y < kPaletteTitleHeight) {
        // The strip is split at x = 20, the centre of the title: left of it steps back, the rest
        // steps forward. A result of 0 means no other panel is closed, and the click changes
        // nothing.
        const int next = NextClosedPanel(index, x < 20 ? -1 : 1);
        if (next) {
            SwitchPanel(window, dc, next, index);
            HelpContext = HelpTopicOf(next);
            RefreshToolCursor();
        }
    } else {
        // Packed like a mouse lParam, x in the low half and y in the high half: (35, 60) becomes
        // 0x003C0023. HitPanelButton unpacks it the same way.
        const uint32_t point = static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
        RunPanel(index, dc, kPanelClick, point);
    }
    if (dc) {
        SelectStockObjects(dc);
        ReleaseDC(window, dc);
    }
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create)
{
    const int index = static_cast<uint16_t>(reinterpret_cast<UINT_PTR>(create->lpCreateParams));
    // Returning -1 from WM_CREATE makes Windows destroy the window. The WM_DESTROY that follows
    // reads index 0 and leaves the table alone.
    if (!IsPanelIndex(index))
        return -1;
    // Stored before the panel initialises, so that messages sent to the window from then on find
    // their panel.
    SetWindowWord(window, 0, static_cast<WORD>(index));
    HDC dc = PanelContext(window);
    RunPanel(index, dc, kPanelInit, 0);
    CreatePaletteTooltips(window, index);
    if (dc) {
        SelectStockObjects(dc);
        ReleaseDC(window, dc);
    }
    return 0;
}

void OnPaint(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    // Same text settings as PanelContext, repeated because BeginPaint supplies its own context.
    SetBkMode(dc, TRANSPARENT);
    if (SmallUiFont)
        SelectObject(dc, SmallUiFont);
    RunPanel(PanelIndexOf(window), dc, kPanelPaint, 0);
    SelectStockObjects(dc);
    EndPaint(window, &paint);
}

// Keys typed over a palette act on the active score window.
void ForwardKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND score = ActiveScoreWindow;
    if (!score || !IsWindow(score))
        return;
    // Moving the focus lets the next keys go to the score directly; this one has already arrived
    // here and must be sent on.
    if (GetFocus() != score)
        SetFocus(score);
    SendMessageW(score, message, wParam, lParam);
}

// Menu keys reach the frame's menu, but for the palette's own system menu
// (Alt+Space) and Alt+S.
void ForwardMenuKey(WPARAM wParam, LPARAM lParam)
{
    // Compared as characters: 0x20 is the space, 0x73 the lower-case s. Both then reach only
    // DefWindowProcW, which handles the system menu.
    if (wParam == 0x20 || wParam == 0x73)
        return;
    if (HWND score = ActiveScoreWindow; score && IsWindow(score))
        SetFocus(score);
    if (HWND frame = WindowTable[kFrameWindow].window)
        SendMessageW(frame, WM_SYSCHAR, wParam, lParam);
}

} // namespace

const PaletteDefinition* PaletteOf(int index)
{
    return IsPanelIndex(index) ? &Palettes[index - kFirstPaletteWindow] : nullptr;
}

UINT PaletteTipStringId(int index, int button)
{
    // The ranges adjoin, so a panel can't gain a button without running into the next one. Button
    // 18 of panel 23 has its own id for that reason: 30090 + 18 is 30108, the first string of
    // panel 24. On panel 29 buttons 0 and 1 share one text and the others a second; panel 30 has
    // separate texts only for 14 and 15.
    switch (index) {
    case 20: return 30041 + button;
    case 21: return 30068 + button;
    case 22: return 30076 + button;
    case 23: return button == 18 ? 30224 : 30090 + button;
    case 24: return 30108 + button;
    case 25: return 30121 + button;
    case 26: return 30141 + button;
    case 27: return 30162 + button;
    case 28: return 30189 + button;
    case 29: return button <= 1 ? 30215 : 30216;
    case 30: return button <= 13 ? 30217 : (button == 14 ? 30218 : 30219);
    default: return 0;
    }
}

LRESULT CALLBACK PaletteWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam)) < 0)
            return -1;
        break;
    case WM_DESTROY: {
        const int index = PanelIndexOf(window);
        if (IsPanelIndex(index)) {
            RECT rect;
            // The rectangle goes to the panel shown last; SwitchPanel later takes the panel's size
            // from it.
            if (GetWindowRect(window, &rect)) {
                int32_t* saved = WindowTable[index].rect;
                saved[0] = rect.left, saved[1] = rect.top, saved[2] = rect.right, saved[3] = rect.bottom;
            }
            WindowTable[index].window = nullptr;
            DestroyPanelTooltips(index);
        }
        break;
    }
    case WM_GETMINMAXINFO:
        // The panels are narrower than the system's smallest captioned
        // window: they keep the size of their rectangles.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{1, 1};
        return 0;
    case WM_ACTIVATE:
        // Only activation by a mouse click changes the help topic; activation from the keyboard or
        // by code keeps it.
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            HelpContext = HelpTopicOf(PanelIndexOf(window));
        break;
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        HelpContext = 0;
        // Handled completely here: passing WM_CLOSE on to DefWindowProcW would destroy the window
        // a second time. For WM_QUERYENDSESSION the 1 lets the session end.
        DestroyToolWindow(window);
        return message == WM_QUERYENDSESSION ? 1 : 0;
    case WM_KEYDOWN:
    case WM_CHAR:
        if (!PaletteBusy)
            ForwardKey(message, wParam, lParam);
        break;
    case WM_SYSCHAR:
        if (!PaletteBusy)
            ForwardMenuKey(wParam, lParam);
        break;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (id >= kFirstPaletteMenuCommand && id < kFirstPaletteMenuCommand + kPaletteCount) {
            // The offset in the menu is the offset in the panel table: the third command, offset
            // 2, selects the Graphics panel.
            SelectPanelByMenu(window, kFirstPaletteWindow + static_cast<int>(id - kFirstPaletteMenuCommand));
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (PaletteBusy)
            return 0;
        // Set before the click is handed on, so the panel procedure can already read it.
        DoubleClickFlag = message == WM_LBUTTONDBLCLK ? 1 : 0;
        PaletteClick(window, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_RBUTTONDOWN:
        if (!PaletteBusy) {
            const int index = PanelIndexOf(window);
            HWND frame = WindowTable[kFrameWindow].window;
            if (IsPanelIndex(index) && (!frame || GetTopWindow(frame) != window))
                ShowToolWindow(index, 0, SW_SHOWNORMAL);
            POINT at = {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
            // The message brings client coordinates, but a popup menu is placed in screen
            // coordinates.
            ClientToScreen(window, &at);
            ShowPaletteMenu(window, at.x, at.y);
        }
        break;
    case kSelectTextToolMessage:
        if (PaletteBusy)
            return 0;
        DoubleClickFlag = 0;
        // Stands in for a click at x = 20 on the first row below the title strip, so PaletteClick
        // hands it to the panel and does not switch. EnsureGraphicsPalette sends this message.
        PaletteClick(window, 20, kPaletteTitleHeight);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The tooltip windows have no owner: owned by the palette, they would upset
// the stacking of dialogs the frame opens later (seen under Wine); the
// palette destroys them itself when it goes or switches panels.
void CreatePaletteTooltips(HWND window, int index)
{
    const PaletteDefinition* panel = PaletteOf(index);
    if (!panel || !window)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Each button gets a tooltip window of its own, all with the panel's title. A failed creation
    // costs only that button's tip.
    for (int b = 0; b < panel->buttonCount; ++b) {
        PaletteButton& button = panel->buttons[b];
        HWND tip = CreateWindowExW(WS_EX_TOPMOST, kTooltipClass, panel->tipTitle,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
        if (!tip)
            continue;
        SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The title finds the panel's tooltips again at a switch; some
        // tooltip controls do not take it from their creation.
        SetWindowTextW(tip, panel->tipTitle);
        wchar_t text[256];
        // If the string is missing, the text already in the button table stays in use.
        if (LoadStringW(instance, PaletteTipStringId(index, b), text, 256) > 0)
            wcscpy(button.tip, text);
        TOOLINFOW tool = {};
        // The older structure size is accepted by common controls before version 6 too, which
        // reject the full one.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        // The tooltip subclasses the palette and watches its mouse messages itself, so
        // PaletteWndProc need not relay them.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = static_cast<UINT_PTR>(b);
        tool.rect = PaletteButtonRect(button);
        tool.hinst = instance;
        tool.lpszText = button.tip;
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Turns the window into another panel at the same position. The new panel must not be live in
// another window, whose handle would be overwritten in the table; callers check this first. The
// context must belong to this window.
void SwitchPanel(HWND window, HDC dc, int newIndex, int oldIndex)
{
    if (!window || !IsPanelIndex(newIndex) || !IsPanelIndex(oldIndex))
        return;
    WindowTable[oldIndex].open = 0;
    WindowTable[oldIndex].window = nullptr;
    WindowTable[newIndex].open = 1;
    WindowTable[newIndex].window = window;
    // Table and extra word are both updated before kPanelInit, so the new panel's procedure
    // already finds itself open in this window.
    SetWindowWord(window, 0, static_cast<WORD>(newIndex));
    RunPanel(newIndex, dc, kPanelInit, 0);

    const int32_t* saved = WindowTable[newIndex].rect;
    int width = static_cast<int16_t>(saved[2] - saved[0]);
    int height = static_cast<int16_t>(saved[3] - saved[1]);
    WINDOWINFO info = {};
    info.cbSize = sizeof info;
    if (GetWindowInfo(window, &info)) {
        // Adjusts the saved size to the current border widths: with a saved width of 100, borders
        // of 3 leave 100 and borders of 5 give 102.
        width += static_cast<int>(info.cxWindowBorders) - 3;
        height += static_cast<int>(info.cyWindowBorders) - 2;
    }
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    DestroyPanelTooltips(oldIndex);
    CreatePaletteTooltips(window, newIndex);
    InvalidateRect(window, nullptr, TRUE);
}

// Walks the panels in a circle, so from panel 30 a forward step goes to 20. Coming back to current
// ends the loop with 0, which is why current must be a panel index and step exactly 1 or -1.
int NextClosedPanel(int current, int step)
{
    if (!IsPanelIndex(current) || (step != 1 && step != -1))
        return 0;
    int index = current;
    for (;;) {
        index += step;
        if (index > kColorPanelWindow)
            index = kFirstPaletteWindow;
        if (index < kFirstPaletteWindow)
            index = kColorPanelWindow;
        if (index == current)
            return 0;
        if (!WindowTable[index].open)
            return index;
    }
}

void ShowPaletteMenu(HWND window, int x, int y)
{
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MENU_PALETTE);
    if (!menu)
        return;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        for (int k = 0; k < kPaletteCount; ++k)
            if (WindowTable[kFirstPaletteWindow + k].open)
                CheckMenuItem(popup, kFirstPaletteMenuCommand + k, MF_BYCOMMAND | MF_CHECKED);
        // The choice comes back as WM_COMMAND to the palette, which calls SelectPanelByMenu.
        TrackPaletteMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, window);
    }
    // Destroys the submenu along with its parent.
    DestroyMenu(menu);
}

void SelectPanelByMenu(HWND window, int index)
{
    if (!window || !IsPanelIndex(index))
        return;
    HDC dc = PanelContext(window);
    const int shown = PanelIndexOf(window);
    if (index != shown) {
        // A panel live in another window is brought up there, and this window keeps its own.
        // Choosing the panel already shown does nothing.
        if (IsLivePanel(index)) {
            ShowToolWindow(index, 0, SW_SHOWNORMAL);
        } else if (IsPanelIndex(shown)) {
            SwitchPanel(window, dc, index, shown);
            HelpContext = HelpTopicOf(index);
            RefreshToolCursor();
        }
    }
    if (dc)
        ReleaseDC(window, dc);
}

void RefreshNotesPalette(uint16_t keyCode)
{
    HWND window = nullptr;
    HDC dc = nullptr;
    if (IsLivePanel(kNotesPanelWindow)) {
        window = WindowTable[kNotesPanelWindow].window;
        dc = PanelContext(window);
    } else {
        for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index) {
            if (!IsLivePanel(index))
                continue;
            window = WindowTable[index].window;
            dc = PanelContext(window);
            // The first live palette, lowest index first, becomes the Notes panel. Its context
            // stays valid because the window is the same.
            SwitchPanel(window, dc, kNotesPanelWindow, index);
            break;
        }
    }
    // Runs even when no palette is live; the panel then gets a null context.
    NotesPanelProc(dc, kPanelKey, keyCode);
    HelpContext = HelpTopicOf(kNotesPanelWindow);
    if (dc)
        ReleaseDC(window, dc);
}

void EnsureGraphicsPalette()
{
    if (!IsLivePanel(kGraphicsPanelWindow)) {
        bool switched = false;
        for (int index = kFirstPaletteWindow; index <= kColorPanelWindow && !switched; ++index) {
            if (!IsLivePanel(index))
                continue;
            HWND window = WindowTable[index].window;
            HDC dc = PanelContext(window);
            SwitchPanel(window, dc, kGraphicsPanelWindow, index);
            if (dc)
                ReleaseDC(window, dc);
            switched = true;
        }
        if (!switched)
            ShowToolWindow(kGraphicsPanelWindow, 0, SW_SHOWNORMAL);
    }
    // Checked again because showing the window may have failed.
    if (IsLivePanel(kGraphicsPanelWindow))
        SendMessageW(WindowTable[kGraphicsPanelWindow].window, kSelectTextToolMessage, 0, 0);
}

void DrawPanelArrows(HDC dc, int index)
{
    if (!dc || !IsPanelIndex(index))
        return;
    bool anyClosed = false;
    for (int i = kFirstPaletteWindow; i <= kColorPanelWindow; ++i)
        if (!WindowTable[i].open)
            anyClosed = true;
    HWND window = WindowTable[index].window;
    // With all panels open a title click has nowhere to go, so no arrows are drawn.
    if (!anyClosed || !window)
        return;
    RECT client;
    GetClientRect(window, &client);
    client.top += 4;
    if (index == kDynamicsPanelWindow)
        client.left -= 1;
    else
        client.right -= 1;
    HPEN pen = CreatePen(PS_SOLID, 1, kArrowColor);
    HGDIOBJ previous = SelectObject(dc, pen);
    // The fourth point repeats the first to close the triangle. With left 0 and top 4 the tip is
    // at (0, 8) and the base runs from (2, 4) to (2, 12).
    const POINT left[4] = {{client.left, client.top + 4}, {client.left + 2, client.top},
                           {client.left + 2, client.top + 8}, {client.left, client.top + 4}};
    const POINT right[4] = {{client.right, client.top + 4}, {client.right - 2, client.top},
                            {client.right - 2, client.top + 8}, {client.right, client.top + 4}};
    Polyline(dc, left, 4);
    Polyline(dc, right, 4);
    // A pen can't be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void DrawPanelTitleStrip(HDC dc, int index)
{
    const PaletteDefinition* panel = PaletteOf(index);
    if (!dc || !panel)
        return;
    DrawPanelArrows(dc, index);
    wchar_t title[kTitleChars] = L"";
    const int length = LoadStringW(GetModuleHandleW(nullptr), panel->titleId, title, kTitleChars);
    if (length <= 0)
        return;
    SIZE extent = {};
    GetTextExtentPoint32W(dc, title, length, &extent);
    // Centred on x = 20: a title 30 wide starts at 5. The 12 is a baseline, so the context needs
    // the TA_BASELINE setting of PanelContext or OnPaint.
    TextOutW(dc, 20 - extent.cx / 2, 12, title, length);
}
