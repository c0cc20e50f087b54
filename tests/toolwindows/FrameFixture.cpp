/*
 * Builds a real frame and MDI client for each test and puts the program's window tables back
 * afterwards. OpenTestFrame copies the tables the first time it runs, registers the window classes
 * and enters the two windows; CloseTestFrame destroys the windows and copies the tables back. In
 * between, the tool and score procedures record creations, probes, commands and destructions in
 * TestWindowLog, which is cleared at each opening. PumpMessages delivers what is queued, so tests
 * call it before they look at the effect of a posted message.
 */
#include "FrameFixture.h"

#include <cstring>

#include "frame/Frame.h"

WindowLog TestWindowLog;

namespace {

// FrameProc has to pass the client to DefFrameProcW. It is null while the frame itself is being
// created, because the client is made afterwards as the frame's child.
HWND g_client = nullptr;

// Keeps the table index in the first extra word, as the program's window
// procedures do when they are created.
void KeepIndex(HWND window, LPARAM lParam, bool mdiChild)
{
    // For an ordinary window the creation parameter is the index itself. For an MDI child it
    // points to an MDICREATESTRUCT, and the index is in that structure's lParam.
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    INT_PTR index = reinterpret_cast<INT_PTR>(create->lpCreateParams);
    if (mdiChild && create->lpCreateParams)
        index = reinterpret_cast<const MDICREATESTRUCTW*>(create->lpCreateParams)->lParam;
    SetWindowWord(window, 0, static_cast<WORD>(index));
    TestWindowLog.created.push_back({window, static_cast<int>(index)});
}

// Sets handled to say whether the returned value is final. If it is false, the caller passes the
// message to its own default procedure, which differs for tool windows and MDI children.
LRESULT Common(HWND window, UINT message, WPARAM wParam, bool* handled)
{
    *handled = true;
    switch (message) {
    case kProbeMessage:
        TestWindowLog.probes.push_back(message);
        return kProbeAnswer;
    case WM_COMMAND:
        TestWindowLog.commands.push_back(LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        // The extra word can still be read at WM_DESTROY. The message is only noted here and goes
        // on to the default procedure.
        TestWindowLog.destroyedSlotWords.push_back(static_cast<uint16_t>(GetWindowWord(window, 0)));
        break;
    default:
        break;
    }
    *handled = false;
    return 0;
}

LRESULT CALLBACK ToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        KeepIndex(window, lParam, false);
    // The program's panels are narrower than the system's smallest captioned
    // window; they keep the size they are made with.
    if (message == WM_GETMINMAXINFO) {
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{1, 1};
        return 0;
    }
    bool handled;
    LRESULT result = Common(window, message, wParam, &handled);
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ScoreProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        KeepIndex(window, lParam, true);
    bool handled;
    LRESULT result = Common(window, message, wParam, &handled);
    return handled ? result : DefMDIChildProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcW(window, g_client, message, wParam, lParam);
}

void Register(const wchar_t* name, WNDPROC proc, int extra)
{
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // Classes stay registered for the life of the process while a frame is opened for each test,
    // and registering a name twice fails.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing))
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

// The table as start-up leaves it.
WindowEntry g_builtIn[kWindowTableEntries];
SavedWindowRecord g_savedBuiltIn[kSavedWindowRecords];
bool g_kept = false;

} // namespace

void OpenTestFrame(HWND* frameOut, HWND* clientOut)
{
    // The copy is made once, before the first test frame enters its windows, so it holds no test
    // window's handle.
    if (!g_kept) {
        memcpy(g_builtIn, WindowTable, sizeof WindowTable);
        memcpy(g_savedBuiltIn, SavedWindowRecords, sizeof SavedWindowRecords);
        g_kept = true;
    }
    Register(L"CLFrame", FrameProc, 0);
    Register(L"VERovuz", ScoreProc, 4);
    Register(L"CLStaff", ToolProc, 4);
    Register(L"CLKeybrd", ToolProc, 4);
    Register(L"CLTempo", ToolProc, 4);
    Register(L"CLToolbar", ToolProc, 4);
    Register(L"CLPal", ToolProc, 6);
    TestWindowLog.Clear();

    // The frame comes first because the client is its child, and both must exist before they are
    // entered in the table.
    HWND frame = CreateWindowExW(0, L"CLFrame", L"Stavio", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 740,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    CLIENTCREATESTRUCT ccs = {nullptr, 259};
    HWND client = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                                  WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 1000, 700,
                                  frame, reinterpret_cast<HMENU>(3244), GetModuleHandleW(nullptr), &ccs);
    ASSERT_NE(client, nullptr);
    g_client = client;
    WindowTable[kFrameWindow].window = frame;
    WindowTable[kMdiClientWindow].window = client;
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    PumpMessages();
    *frameOut = frame;
    *clientOut = client;
}

void CloseTestFrame(HWND frame)
{
    // The windows listed below the frame's entry go first. IsWindow skips handles whose window is
    // already gone, such as one a test closed or a child destroyed along with its parent.
    for (int i = 0; i < kFrameWindow; ++i)
        if (WindowTable[i].window && IsWindow(WindowTable[i].window))
            DestroyWindow(WindowTable[i].window);
    if (frame)
        DestroyWindow(frame);
    g_client = nullptr;
    ActiveScoreWindow = nullptr;
    if (g_kept) {
        // Done after the loop above, which still needs the handles in the table.
        memcpy(WindowTable, g_builtIn, sizeof WindowTable);
        memcpy(SavedWindowRecords, g_savedBuiltIn, sizeof SavedWindowRecords);
    }
    PumpMessages();
}

void FrameFixture::SetUp()
{
    OpenScoreFixture::SetUp();
    OpenTestFrame(&frame_, &client_);
}

void FrameFixture::TearDown()
{
    CloseTestFrame(frame_);
    OpenScoreFixture::TearDown();
}

void PumpMessages(DWORD milliseconds)
{
    // With 0 the queue is emptied once. Otherwise the loop runs until the signed difference from
    // end reaches 0, which also works when the tick count wraps: a start of 0xFFFFFFF0 plus 100
    // gives an end of 84, and the difference is still -100.
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (milliseconds)
            Sleep(5);
    } while (milliseconds && static_cast<int>(GetTickCount() - end) < 0);
}
