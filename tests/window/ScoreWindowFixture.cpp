/*
 * Sets up an MDI frame for each test, opens generated scores in it, sends them mouse input and
 * turns what they show into pixel canvases. SetUp enters the frame and client in the global window
 * table, and OpenLaidOutScore reads the new score window back from that table. Capture and
 * Reference yield canvases of the same size, one from the screen and one from the page renderer,
 * so a test can compare them point by point. Reference reads CurrentView, so the window passed to
 * it must belong to the current document.
 */
#include "ScoreWindowFixture.h"

#include "../common/MessagePump.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr wchar_t kFrameClass[] = L"StvTestFrame";

// Kept at file level because the frame's window procedure needs the client handle but has no
// fixture to ask. It is still null while the first frame is being created.
HWND TestClient = nullptr;

LRESULT CALLBACK TestFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcW(window, TestClient, message, wParam, lParam);
}

void RegisterClasses()
{
    // Window classes last for the whole process while SetUp runs for every test, so registration
    // happens once.
    static bool done = false;
    if (done)
        return;
    done = true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW frame = {};
    frame.lpfnWndProc = TestFrameProc;
    frame.hInstance = instance;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    frame.lpszClassName = kFrameClass;
    RegisterClassW(&frame);
    WNDCLASSW score = {};
    score.style = CS_DBLCLKS;
    score.lpfnWndProc = ScoreWndProc;
    score.cbWndExtra = 4;
    score.hInstance = instance;
    score.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    score.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    score.lpszClassName = kScoreWindowClass;
    RegisterClassW(&score);
    WNDCLASSW pane = {};
    pane.style = CS_DBLCLKS;
    pane.lpfnWndProc = DisplayWndProc;
    pane.hInstance = instance;
    pane.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    pane.lpszClassName = kDisplayPaneClass;
    RegisterClassW(&pane);
}

LaidOutScoreShape PagesShape(int pages, bool piano)
{
    LaidOutScoreShape shape;
    shape.staves = 2;
    shape.piano = piano;
    shape.measuresPerSystem = 4;
    shape.systemsPerPage = 2;
    // Two systems of four measures fill a page, so 2 pages ask for 16 measures. The factor 8 must
    // follow the two fields above, or OpenScore's page count check fails.
    shape.measures = 8 * pages;
    shape.ties = false;
    shape.slurs = false;
    return shape;
}

} // namespace

void ScoreWindowFixture::SetUp()
{
    RenderFixture::SetUp();
    ConnectScoreWindowNotifications();
    RegisterClasses();
    frame_ = CreateWindowExW(0, kFrameClass, L"Stavio test frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1100,
                             900, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
    CLIENTCREATESTRUCT mdi = {};
    mdi.idFirstChild = 259;
    // For a child window the menu argument carries the child's identifier, so 3244 is a number and
    // not a menu handle.
    client_ = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1080, 860,
                              frame_, reinterpret_cast<HMENU>(3244), GetModuleHandleW(nullptr), &mdi);
    ASSERT_NE(client_, nullptr);
    TestClient = client_;
    RECT area;
    GetClientRect(frame_, &area);
    MoveWindow(client_, 0, 0, area.right, area.bottom, TRUE);
    WindowTable[kFrameWindow].window = frame_;
    WindowTable[kFrameWindow].open = 1;
    WindowTable[kMdiClientWindow].window = client_;
    WindowTable[kMdiClientWindow].open = 1;
    ShowWindow(frame_, SW_SHOWNORMAL);
    SetForegroundWindow(frame_);
    ArmedZoom = kZoomNone;
    Pump();
}

void ScoreWindowFixture::TearDown()
{
    SetPopupMenuProc(nullptr);
    // The frame is null if SetUp failed early, since TearDown runs even then. Destroying it also
    // destroys the client and the score windows inside, which leaves their table entries to be
    // cleared below.
    if (frame_)
        DestroyWindow(frame_);
    for (int i = 0; i < kMaxDocuments; ++i) {
        WindowTable[i].open = 0;
        WindowTable[i].window = nullptr;
    }
    WindowTable[kFrameWindow] = WindowEntry{};
    WindowTable[kMdiClientWindow] = WindowEntry{};
    ActiveScoreWindow = nullptr;
    CaretWindow = nullptr;
    ArmedZoom = kZoomNone;
    Notifications = SilentNotifications();
    Pump(0);
    RenderFixture::TearDown();
}

HWND ScoreWindowFixture::OpenScore(int pages, bool piano)
{
    HWND window = OpenLaidOutScore(PagesShape(pages, piano));
    // EXPECT is used because ASSERT can't return from a function with a result. Callers check the
    // returned window for null themselves.
    EXPECT_EQ(CurrentDocument->header.pageCount, pages);
    return window;
}

HWND ScoreWindowFixture::OpenLaidOutScore(const LaidOutScoreShape& shape)
{
    EXPECT_TRUE(GenerateLaidOutScore(shape));
    // The view's stored zoom and the active drawing scale are set together, before the window
    // opens, so both start from the same value.
    CurrentView->zoom = static_cast<uint16_t>(kZoom100);
    SetZoomScale(kZoom100);
    OpenScoreView(SW_SHOWNORMAL);
    HWND window = WindowTable[CurrentDocumentIndex].window;
    EXPECT_NE(window, nullptr);
    if (window)
        SizePane(window, 760, 600);
    Pump();
    return window;
}

HWND ScoreWindowFixture::OpenAnotherScore(int pages)
{
    // The new document has to be current first, because OpenScore fills whichever document is
    // current.
    EXPECT_EQ(OpenDocumentSlot(0), 1);
    return OpenScore(pages);
}

void ScoreWindowFixture::SizePane(HWND window, int width, int height)
{
    // The outer window grows by what the pane lacks: a pane of 700 x 560 wanted at 760 x 600 adds
    // 60 and 40. Resizing may not change the pane by exactly that much, so it is measured again,
    // at most three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT outer, pane;
        GetWindowRect(window, &outer);
        GetClientRect(Pane(window), &pane);
        const int dx = width - pane.right;
        const int dy = height - pane.bottom;
        if (dx == 0 && dy == 0)
            break;
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(0);
    }
}

void ScoreWindowFixture::Pump(int milliseconds)
{
    PumpMessages(milliseconds);
}

void ScoreWindowFixture::Click(HWND window, POINT client, bool twice)
{
    ClientToScreen(window, &client);
    // The button events below carry no position and act wherever the cursor is, so it must be
    // moved first.
    SetCursorPos(client.x, client.y);
    Pump(20);
    INPUT input[4] = {};
    for (auto& i : input)
        i.type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // A double click sends all four events in one call, which keeps the two clicks close together
    // and free of other input.
    SendInput(twice ? 4 : 2, input, sizeof(INPUT));
    Pump();
}

void ScoreWindowFixture::ClickScrollBar(HWND window, bool horizontal, bool lowEnd)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof info;
    GetScrollBarInfo(window, horizontal ? OBJID_HSCROLL : OBJID_VSCROLL, &info);
    const RECT& bar = info.rcScrollBar;
    const int arrow = horizontal ? GetSystemMetrics(SM_CXHSCROLL) : GetSystemMetrics(SM_CYVSCROLL);
    POINT screen;
    // Aims at the middle of an end arrow. With a vertical bar from 100 to 500 and 16-pixel arrows,
    // the low end is y = 108 and the high end 491; the extra 1 is there because the bottom edge is
    // exclusive.
    if (horizontal)
        screen = {lowEnd ? bar.left + arrow / 2 : bar.right - arrow / 2 - 1, (bar.top + bar.bottom) / 2};
    else
        screen = {(bar.left + bar.right) / 2, lowEnd ? bar.top + arrow / 2 : bar.bottom - arrow / 2 - 1};
    ScreenToClient(window, &screen);
    Click(window, screen);
}

// A part of a score window as shown once the window has painted everything now.
std::unique_ptr<DibCanvas> ScoreWindowFixture::CapturePainted(HWND window, HWND part, UINT erase)
{
    SetForegroundWindow(frame_);
    // RDW_UPDATENOW makes the painting happen before the call returns, so the capture doesn't get
    // an older picture.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | erase);
    Pump(30);
    RECT rect;
    GetClientRect(part, &rect);
    auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
    // The blinking caret is no part of the picture.
    HideCaret(nullptr);
    canvas->CaptureWindow(part);
    // Hiding the caret is counted, so each hide needs its matching show.
    ShowCaret(nullptr);
    return canvas;
}

std::unique_ptr<DibCanvas> ScoreWindowFixture::Capture(HWND window)
{
    // No background erase is requested, so old pixels that the pane's painting fails to cover can
    // show up in the capture.
    return CapturePainted(window, Pane(window), 0);
}

std::unique_ptr<DibCanvas> ScoreWindowFixture::CaptureWindow(HWND window)
{
    return CapturePainted(window, window, RDW_ERASE);
}

std::unique_ptr<DibCanvas> ScoreWindowFixture::Reference(HWND window)
{
    RECT rect;
    GetClientRect(Pane(window), &rect);
    auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
    HDC dc = canvas->dc();
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    const ViewState& view = *CurrentView;
    // Page coordinates are shifted so that the view's origin falls on the canvas corner: with
    // origin (100, 200), page point (150, 260) lands on pixel (50, 60).
    SetWindowOrgEx(dc, view.windowOrigin[0], view.windowOrigin[1], nullptr);
    RECT area = {view.windowOrigin[0], view.windowOrigin[1], view.windowOrigin[0] + rect.right,
                 view.windowOrigin[1] + rect.bottom};
    // Outside linear view nothing is drawn past the page's right edge. With origin 100, a
    // 760-pixel pane and a page 500 wide, the right limit drops from 860 to 500.
    if (!view.linearView)
        area.right = std::min<LONG>(area.right, ScaleX(view.pageWidth));
    ClipToScoreRect(dc, &area);
    DrawPage(&area, dc, view.currentPage, 0);
    SelectClipRgn(dc, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    // GDI may batch drawing calls, so they are completed before anyone reads the pixels.
    GdiFlush();
    return canvas;
}

std::vector<int> DarkRows(const DibCanvas& canvas, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < canvas.height(); ++y) {
        const COLORREF c = canvas.Pixel(x, y);
        // All three channels must be below 96, so mid-grey (128, 128, 128) and pale smoothed edges
        // don't count. Rows come out in ascending order, and a column without dark pixels gives an
        // empty list.
        if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96)
            rows.push_back(y);
    }
    return rows;
}

void ScoreWindowFixture::StopTransport()
{
    StopPlayback();
    // The entries are null when the library isn't loaded, so each is tested before the call.
    if (MidiFunctions.PLStopTimer)
        MidiFunctions.PLStopTimer();
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(nullptr);
    PlaybackRunning = 0;
    PlaybackDocumentSlot = -1;
}

void ScoreWindowFixture::ReleaseMidiLibrary()
{
    if (MidiLibrary)
        FreeLibrary(MidiLibrary);
    MidiLibrary = nullptr;
    // The table's pointers lead into the library just freed. Clearing them keeps the null tests in
    // StopTransport valid.
    MidiFunctions = MidiFunctionTable{};
}
