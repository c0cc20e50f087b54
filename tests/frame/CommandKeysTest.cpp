// Keys typed into the focused frame with real keyboard input reach the
// commands of the accelerator table through the program's message routing.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "MenuTables.h"
#include "frame/Frame.h"
#include "resources/ResourceIds.h"

namespace {

std::vector<unsigned> g_commands;
WNDPROC g_frameProc = nullptr;

// Records the commands that reach the frame instead of running them.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_commands.push_back(LOWORD(wParam));
        return 0;
    }
    // The items keep the states given here while the keys are typed.
    if (message == WM_INITMENU || message == WM_INITMENUPOPUP)
        return 0;
    return CallWindowProcW(g_frameProc, window, message, wParam, lParam);
}

// The virtual keys a user presses for a row of the table: modifiers first.
std::vector<WORD> KeysOf(const std::string& text)
{
    std::vector<WORD> keys;
    std::string rest = text;
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size())
            break;
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "Ctrl")
            keys.push_back(VK_CONTROL);
        else if (modifier == "Alt")
            keys.push_back(VK_MENU);
        else if (modifier == "Shift")
            keys.push_back(VK_SHIFT);
        else
            break;
        rest = rest.substr(plus + 1);
    }
    if (rest == ">") {
        // The character '>' is Shift and the full stop on this layout.
        keys.push_back(VK_SHIFT);
        keys.push_back(VK_OEM_PERIOD);
    } else if (rest == "Back") {
        keys.push_back(VK_BACK);
    } else if (rest == "Delete") {
        keys.push_back(VK_DELETE);
    } else if (rest == "Insert") {
        keys.push_back(VK_INSERT);
    } else if (rest == "[") {
        keys.push_back(VK_OEM_4);
    } else if (rest[0] == 'F' && rest.size() > 1) {
        keys.push_back(static_cast<WORD>(VK_F1 + std::stoi(rest.substr(1)) - 1));
    } else {
        keys.push_back(static_cast<unsigned char>(rest[0]));
    }
    return keys;
}

void Type(const std::vector<WORD>& keys)
{
    std::vector<INPUT> input;
    auto add = [&](WORD key, DWORD flags) {
        INPUT one = {};
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = key;
        one.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        one.ki.dwFlags = flags;
        if (key == VK_DELETE || key == VK_INSERT)
            one.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        input.push_back(one);
    };
    for (WORD key : keys)
        add(key, 0);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        add(*it, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// Runs the program's routing until a command arrived or the time is up.
void Pump(size_t expected, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            RouteMessage(message);
        if (g_commands.size() >= expected)
            return;
        Sleep(5);
    }
}

void EnableAll(HMENU menu)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        EnableMenuItem(menu, i, MF_BYPOSITION | MF_ENABLED);
        if (HMENU sub = GetSubMenu(menu, i))
            EnableAll(sub);
    }
}

TEST(CommandKeys, EveryKeyOfTheTableReachesItsCommand)
{
    HWND frame = WindowTable[kFrameWindow].window;
    ASSERT_NE(frame, nullptr);
    HACCEL savedTable = AcceleratorTable;
    AcceleratorTable = LoadAcceleratorsW(GetModuleHandleW(nullptr), ACCEL_MAIN);
    ASSERT_NE(AcceleratorTable, nullptr);
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
    // A grey item takes its key without a command: every item is enabled as
    // with a score open and a selection.
    EnableAll(GetMenu(frame));
    ShowWindow(frame, SW_SHOWNORMAL);
    SetForegroundWindow(frame);
    SetFocus(frame);
    Pump(1, 200);

    for (const AccelRow& row : kAccelRows) {
        g_commands.clear();
        SetFocus(frame);
        Type(KeysOf(row.keys));
        Pump(1, 1000);
        Pump(2, 20);   // nothing more follows
        // F1 also reaches the frame as WM_HELP, which asks for the same topic.
        EXPECT_EQ(g_commands.size(), row.id == IDM_HELP_CURRENT_TOPIC ? 2u : 1u) << row.keys;
        for (unsigned command : g_commands)
            EXPECT_EQ(command, row.id) << row.keys;
    }

    SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
    DestroyAcceleratorTable(AcceleratorTable);
    AcceleratorTable = savedTable;
}

} // namespace
