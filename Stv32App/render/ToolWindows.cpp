// The windows of the window table: showing, creating and destroying them,
// messages to a window only while it exists, and taking the floating tool
// windows out of the way of modal operations.

#include "render/Render.h"

#include "frame/Frame.h"

namespace {

// Opens, shows, disables and destroys the windows listed in WindowTable, whose entries hold the
// class name, rectangle, handle and open flag of each window. The index decides the kind: low
// entries are score windows, made as MDI children, those from kStaffSheetWindow on float above the
// frame, and those from kFrameWindow on are not created here. A new window receives its index as
// creation parameter, and DestroyToolWindow later reads the index from the window's extra word.
// The stored rectangle outlives the window and places it the next time.
constexpr int kTitleCapacity = 33;              // 32 characters and the terminator
constexpr DWORD kScoreWindowStyle = 0x46FE0000;  // child, clip siblings and children, caption,
                                                 // both scroll bars, system menu, sizing border,
                                                 // minimize box
constexpr DWORD kToolWindowExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_TOPMOST;
constexpr DWORD kToolWindowStyle = WS_CLIPSIBLINGS | WS_SYSMENU;
constexpr DWORD kStaffSheetStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                   WS_MAXIMIZEBOX;

// A handle can outlast its window, so the entry alone does not prove that the window exists.
bool IsLiveEntry(const WindowEntry& entry)
{
    return entry.window && IsWindow(entry.window);
}

// Reads a window's placement and sets it again, so that the system's idea of
// its restored position is the one it was created at.
void RefreshPlacement(HWND window)
{
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement needs the length filled in beforehand.
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement))
        SetWindowPlacement(window, &placement);
}

// A rectangle partly off the screen is shifted back onto it: a right edge past
// the screen's width moves it left, a negative left moves it right, the same
// vertically.
void MoveOntoScreen(int32_t rect[4])
{
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1920 wide, a rectangle from 1800 to 2000 moves left by 80 to 1720 to 1920.
    if (rect[2] > screenWidth) {
        const int32_t shift = rect[2] - screenWidth;
        rect[0] -= shift;
        rect[2] -= shift;
    }
    // Tested after the right edge, so a rectangle wider than the screen ends with its left edge at
    // 0 and overhangs on the right.
    if (rect[0] < 0) {
        // The right edge must be moved first, while rect[0] still holds the distance.
        rect[2] -= rect[0];
        rect[0] = 0;
    }
    if (rect[3] > screenHeight) {
        const int32_t shift = rect[3] - screenHeight;
        rect[1] -= shift;
        rect[3] -= shift;
    }
    if (rect[1] < 0) {
        rect[3] -= rect[1];
        rect[1] = 0;
    }
}

// Raises the window if it exists and creates it otherwise, owned by the frame window. Returns the
// entry's open flag, or 0 when creation fails.
int ShowFloatingWindow(int index, const wchar_t* title, int show)
{
    WindowEntry& entry = WindowTable[index];
    if (entry.open && IsLiveEntry(entry)) {
        BringWindowToTop(entry.window);
        ShowWindow(entry.window, show);
        return entry.open;
    }
    DWORD exStyle = kToolWindowExStyle;
    DWORD style = kToolWindowStyle;
    // Shifts the rectangle in the table itself, so the corrected place is kept.
    if (index >= kFirstPaletteWindow)
        MoveOntoScreen(entry.rect);
    else if (index == kToolbarWindow)
        style |= WS_THICKFRAME;
    else if (index == kStaffSheetWindow) {
        // Without the tool window bits this one is an ordinary overlapped window and not topmost.
        exStyle = 0;
        style = kStaffSheetStyle;
    }
    HWND window = CreateWindowExW(exStyle, entry.className, title, style, entry.rect[0], entry.rect[1],
                                  entry.rect[2] - entry.rect[0], entry.rect[3] - entry.rect[1],
                                  WindowTable[kFrameWindow].window, nullptr, GetModuleHandleW(nullptr),
                                  reinterpret_cast<LPVOID>(static_cast<INT_PTR>(index)));
    if (!window)
        return 0;
    // The entry is filled in after creation, so messages sent while the window is being created
    // still find the old values.
    entry.window = window;
    entry.open = 1;
    BringWindowToTop(window);
    ShowWindow(window, show);
    UpdateWindow(window);
    RefreshPlacement(window);
    return entry.open;
}

int ShowScoreWindow(int index, const wchar_t* title, int show)
{
    WindowEntry& entry = WindowTable[index];
    HWND client = WindowTable[kMdiClientWindow].window;
    if (entry.open && IsLiveEntry(entry)) {
        if (client) {
            SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(entry.window), 0);
            // Activating an MDI child does not restore it from its icon, so that is asked for
            // separately.
            if (IsIconic(entry.window))
                SendMessageW(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(entry.window), 0);
        }
        return entry.open;
    }
    if (!client)
        return 0;

    const SavedWindowRecord& score = SavedWindowRecords[kSavedScoreRecord];
    // The saved show state replaces the caller's, except when the caller passes 0 to keep the
    // window hidden.
    if (score.open != 0 && show != 0)
        show = score.open;
    RECT area = {};
    GetClientRect(client, &area);
    int32_t x = entry.rect[0], y = entry.rect[1];
    int32_t width, height;
    // A right edge of -1 means that no size is stored. The size then comes from the saved score
    // record, and failing that from what is left of the client area.
    if (entry.rect[2] != -1) {
        width = entry.rect[2] - entry.rect[0];
        height = entry.rect[3] - entry.rect[1];
    } else if (score.rect[2] != -1) {
        width = score.rect[2] - score.rect[0];
        height = score.rect[3] - score.rect[1];
    } else {
        width = area.right - x;
        height = area.bottom - y;
    }
    // A start beyond the client area is moved back by the window's size: with 1000 units of width,
    // x 1100 and width 400 become x 700.
    if (x >= area.right)
        x -= width;
    if (y >= area.bottom)
        y -= height;

    HWND window = CreateWindowExW(WS_EX_MDICHILD, entry.className, title, kScoreWindowStyle, x, y, width, height,
                                  client, nullptr, GetModuleHandleW(nullptr),
                                  reinterpret_cast<LPVOID>(static_cast<INT_PTR>(index)));
    if (!window)
        return 0;
    entry.window = window;
    entry.open = 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    SetFocus(window);
    RefreshPlacement(window);
    return entry.open;
}

} // namespace

int ShowToolWindow(int index, UINT titleId, int show)
{
    if (index < 0 || index >= kWindowTableEntries)
        return 0;
    // These entries are only reported as open or not; the functions above must not create them.
    if (index >= kFrameWindow)
        return WindowTable[index].open;
    wchar_t title[kTitleCapacity] = L"";
    // A string that cannot be loaded gives an empty title and does not stop the window from
    // opening.
    if (titleId != 0 && LoadStringW(GetModuleHandleW(nullptr), titleId, title, kTitleCapacity) <= 0)
        title[0] = 0;
    if (index >= kStaffSheetWindow)
        return ShowFloatingWindow(index, title, show);
    return ShowScoreWindow(index, title, show);
}

void DestroyToolWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    // Read while the window still exists, since its extra word goes with it.
    const int index = static_cast<uint16_t>(GetWindowWord(window, 0));
    if (index >= kStaffSheetWindow && index < kFrameWindow) {
        DestroyWindow(window);
    } else if (index < kStaffSheetWindow) {
        // Whatever reads the word during destruction finds 0xFFFF and no longer the table index;
        // the local index still serves to clear the entry below.
        SetWindowWord(window, 0, static_cast<WORD>(0xFFFF));
        // An MDI child has to be destroyed through its client window, which keeps track of the
        // active child.
        if (HWND client = WindowTable[kMdiClientWindow].window)
            SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
        else
            DestroyWindow(window);
    } else {
        return;
    }
    WindowTable[index].open = 0;
    WindowTable[index].window = nullptr;
}

// Stores the window's last screen rectangle for the next opening and drops the handle. If the
// rectangle cannot be read the old one stays, and the open flag is not touched.
void ForgetToolWindow(int index, HWND window)
{
    if (index < 0 || index >= kWindowTableEntries)
        return;
    WindowEntry& entry = WindowTable[index];
    RECT rect;
    if (GetWindowRect(window, &rect)) {
        entry.rect[0] = rect.left;
        entry.rect[1] = rect.top;
        entry.rect[2] = rect.right;
        entry.rect[3] = rect.bottom;
    }
    entry.window = nullptr;
}

// Returns 1 when there is no window to ask, and otherwise the window's own answer.
LRESULT SendIfWindow(int index, UINT message)
{
    if (index < 0 || index >= kWindowTableEntries)
        return 1;
    const WindowEntry& entry = WindowTable[index];
    if (!entry.open || !IsLiveEntry(entry))
        return 1;
    return SendMessageW(entry.window, message, 0, 0);
}

void EnableToolWindows(int enable)
{
    // The palette panels first, then the toolbar, the tempo window, the
    // on-screen keyboard and the Staff Sheet.
    static const int kOrder[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                 kToolbarWindow, kTempoWindow, kKeyboardWindow, kStaffSheetWindow};
    for (int index : kOrder) {
        HWND window = WindowTable[index].window;
        if (!window || !IsWindow(window))
            continue;
        // Disabled windows leave the topmost band so that they do not cover a modal dialog.
        // Enabling puts them back, except the keyboard and the Staff Sheet, which stay in the
        // normal band.
        HWND band = HWND_NOTOPMOST;
        if (enable && index != kKeyboardWindow && index != kStaffSheetWindow)
            band = HWND_TOPMOST;
        SetWindowPos(window, band, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EnableWindow(window, enable ? TRUE : FALSE);
    }
}
