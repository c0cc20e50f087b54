/*
 * Gives each palette test a real frame window, an MDI client and a score window, entered in the
 * global WindowTable so that panels open against them. SetUp creates them and resets the tool
 * state. A test then opens a panel, sends it clicks and compares captured pixels. TearDown
 * destroys the windows and puts the table back. The window procedures log keys that reach the
 * frame or the score in TestPaletteLog.
 */
#include "PaletteFixture.h"

#include <commctrl.h>

#include "../common/MessagePump.h"
#include "frame/Frame.h"
#include "render/Render.h"

PaletteLog TestPaletteLog;

namespace {

constexpr wchar_t kFrameClass[] = L"StvPaletteTestFrame";
constexpr wchar_t kScoreClass[] = L"StvPaletteTestScore";

// A copy of client_ for TestFrameProc, a plain function with no fixture at hand; DefFrameProcW
// needs the client's handle.
HWND TestClient = nullptr;
WindowEntry SavedTable[kWindowTableEntries];
bool Saved = false;

LRESULT CALLBACK TestFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged and swallowed: DefFrameProcW would take the key as a menu mnemonic.
    if (message == WM_SYSCHAR) {
        TestPaletteLog.frameMenuKeys.push_back(wParam);
        return 0;
    }
    return DefFrameProcW(window, TestClient, message, wParam, lParam);
}

LRESULT CALLBACK TestScoreProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_CHAR) {
        TestPaletteLog.scoreKeys.emplace_back(message, wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses()
{
    // Window classes last as long as the process, and registering a name twice fails, so later
    // tests skip this.
    static bool done = false;
    if (done)
        return;
    done = true;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW frame = {};
    frame.lpfnWndProc = TestFrameProc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    frame.lpszClassName = kFrameClass;
    RegisterClassW(&frame);
    WNDCLASSW score = {};
    score.lpfnWndProc = TestScoreProc;
    score.hInstance = instance;
    score.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    score.lpszClassName = kScoreClass;
    RegisterClassW(&score);
    // The palette class as start-up registers it.
    WNDCLASSW palette = {};
    // Without CS_DBLCLKS Windows would turn a user's double-click into two plain presses.
    palette.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    palette.lpfnWndProc = PaletteWndProc;
    // Room for three 16-bit words; PanelShown reads the first.
    palette.cbWndExtra = 6;
    palette.hInstance = instance;
    palette.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    palette.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    palette.lpszClassName = L"CLPal";
    RegisterClassW(&palette);
}

} // namespace

void PaletteFixture::SetUp()
{
    RenderFixture::SetUp();
    RegisterClasses();
    // Taken once, before the fixture enters its own windows, so every TearDown restores the same
    // state.
    if (!Saved) {
        Saved = true;
        for (int i = 0; i < kWindowTableEntries; ++i)
            SavedTable[i] = WindowTable[i];
    }
    // The shared pens, as start-up makes them (the line styles draw with them).
    if (!SolidPens[0])
        CreateDrawingTools();
    // The negative height asks for 9-pixel characters rather than 9-pixel cells.
    if (!SmallUiFont)
        SmallUiFont = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    frame_ = CreateWindowExW(0, kFrameClass, L"Stavio palette test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 420, 0,
                             560, 500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A failed ASSERT leaves SetUp at once, but TearDown still runs and must cope with windows
    // that were not created.
    ASSERT_NE(frame_, nullptr);
    CLIENTCREATESTRUCT mdi = {};
    mdi.idFirstChild = 259;
    client_ = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 540, 440,
                              frame_, reinterpret_cast<HMENU>(3244), GetModuleHandleW(nullptr), &mdi);
    ASSERT_NE(client_, nullptr);
    TestClient = client_;
    score_ = CreateWindowExW(0, kScoreClass, L"score", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, client_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(score_, nullptr);
    WindowTable[kFrameWindow].window = frame_;
    WindowTable[kFrameWindow].open = 1;
    WindowTable[kMdiClientWindow].window = client_;
    WindowTable[kMdiClientWindow].open = 1;
    ActiveScoreWindow = score_;
    ShowWindow(frame_, SW_SHOWNORMAL);
    SetForegroundWindow(frame_);
    ResetNotesPanel();
    CurrentToolStyle = 0;
    CurrentToolExtra = 0;
    PaletteBusy = 0;
    HelpContext = 0;
    TestPaletteLog.Clear();
    Pump();
}

void PaletteFixture::TearDown()
{
    SetPopupMenuProc(nullptr);
    PaletteBusy = 0;
    // Panels go while the table still holds their handles. IsWindow passes over entries whose
    // window is already gone.
    for (int index = kFirstPaletteWindow; index <= kColorPanelWindow; ++index)
        if (WindowTable[index].window && IsWindow(WindowTable[index].window))
            DestroyToolWindow(WindowTable[index].window);
    // The client and the score are descendants of the frame and are destroyed with it.
    if (frame_)
        DestroyWindow(frame_);
    // Comes after the destruction, so anything that writes to the table on the way is overwritten
    // too.
    for (int i = 0; i < kWindowTableEntries; ++i)
        WindowTable[i] = SavedTable[i];
    ActiveScoreWindow = nullptr;
    HelpContext = 0;
    Pump(0);
    RenderFixture::TearDown();
}

HWND PaletteFixture::Open(int index)
{
    EXPECT_EQ(ShowToolWindow(index, 0, SW_SHOWNORMAL), 1);
    Pump();
    return WindowTable[index].window;
}

int PaletteFixture::PanelShown(HWND window)
{
    // The panel's index lies in the window's extra bytes, since one palette window can change from
    // one panel to another.
    return static_cast<uint16_t>(GetWindowWord(window, 0));
}

void PaletteFixture::Pump(int milliseconds)
{
    PumpMessages(milliseconds);
}

void PaletteFixture::PostClick(HWND window, int x, int y, bool twice)
{
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    // Windows replaces the second press with WM_LBUTTONDBLCLK, so the panel gets an ordinary click
    // first and then the double-click.
    if (twice) {
        PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(window, WM_LBUTTONUP, 0, at);
    }
    Pump(0);
}

// Goes through the system's input, so the click lands on whatever window is under the pointer; the
// target must be visible and uncovered there.
void PaletteFixture::RealClick(HWND window, int x, int y)
{
    POINT at = {x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    Pump(20);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    Pump();
}

std::unique_ptr<DibCanvas> PaletteFixture::Capture(HWND window)
{
    bool captured = false;
    auto canvas = DibCanvas::CaptureRaised(window, &captured);
    EXPECT_TRUE(captured);
    return canvas;
}

void PaletteFixture::Save(const DibCanvas& canvas, const std::wstring& name)
{
    EXPECT_FALSE(canvas.SavePng(name).empty()) << "the picture could not be written";
}

void PaletteFixture::ResetNotesPanel()
{
    EntryDots = 0;
    EntryTuplet = 0;
    EntryParentheses = 0;
    // The ratio 3:2 packed in one byte, 3 in the high four bits and 2 in the low: 48 + 2 = 50, or
    // 0x32.
    EntryTupletRatio = 3 * 16 + 2;
    NotesRestMode = 0;
    TiePending = 0;
    QwertyNoteEntry = 0;
    NotesSelectButton(3);
    // Leaves only the quarter note down, releasing modifier buttons an earlier test or story had
    // pressed.
    for (int b = 0; b < kNotesButtonCount; ++b)
        NotesButtons[b].pressed = b == 3 ? 1 : 0;
}
