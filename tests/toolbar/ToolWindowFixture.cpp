/*
 * Drives the tool windows inside one process-wide frame and turns what they draw into data a test
 * can check. The first SetUp creates the frame, menus, buffers and fonts; later ones reuse them,
 * and TearDown destroys just the two tool windows. Input goes in either as posted messages or
 * through the real pointer, and each helper pumps messages afterwards, so handlers have run before
 * the test looks. Drawing is checked through a metafile whose records TakeRecord sorts into texts
 * and blits, or through a captured canvas.
 */
#include "ToolWindowFixture.h"

#include <commctrl.h>

#include "../common/MessagePump.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "render/Render.h"

namespace {

// Returns 1 for every record, handled or not, because a zero would end the enumeration at that
// point.
int CALLBACK TakeRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* out = reinterpret_cast<DrawnRecords*>(data);
    switch (record->iType) {
    case EMR_EXTTEXTOUTW: {
        // offString counts bytes from the start of the record, so the sum is made on a BYTE
        // pointer before the cast to characters.
        const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                             text->emrtext.offString);
        DrawnRecords::Text drawn;
        // The length comes from nChars; the characters in a record need no terminating null.
        drawn.text.assign(chars, text->emrtext.nChars);
        drawn.at = POINT{text->emrtext.ptlReference.x, text->emrtext.ptlReference.y};
        out->texts.push_back(drawn);
        break;
    }
    case EMR_BITBLT: {
        const auto* blit = reinterpret_cast<const EMRBITBLT*>(record);
        // The record holds an origin and an extent, the RECT two corners: xDest 10 with cxDest 27
        // gives right 37.
        out->blits.push_back({RECT{blit->xDest, blit->yDest, blit->xDest + blit->cxDest, blit->yDest + blit->cyDest},
                              blit->dwRop});
        break;
    }
    case EMR_STRETCHBLT: {
        const auto* blit = reinterpret_cast<const EMRSTRETCHBLT*>(record);
        out->blits.push_back({RECT{blit->xDest, blit->yDest, blit->xDest + blit->cxDest, blit->yDest + blit->cyDest},
                              blit->dwRop});
        break;
    }
    default:
        break;
    }
    return 1;
}

bool Started = false;

} // namespace

// The pointer refers into `texts`, so it is valid only while these records live and the vector is
// unchanged.
const DrawnRecords::Text* DrawnRecords::FindText(const std::wstring& part) const
{
    for (const Text& text : texts)
        if (text.text.find(part) != std::wstring::npos)
            return &text;
    return nullptr;
}

// Place and size must match exactly; each comparison adds 0 or 1 to the count.
int DrawnRecords::BlitsAt(int x, int y, int width, int height) const
{
    int count = 0;
    for (const Blit& blit : blits)
        count += blit.dest.left == x && blit.dest.top == y && blit.dest.right - blit.dest.left == width &&
                 blit.dest.bottom - blit.dest.top == height;
    return count;
}

DrawnRecords RecordDrawing(const std::function<void(HDC)>& draw, int width, int height)
{
    HDC screen = GetDC(nullptr);
    // The metafile frame is measured in hundredths of a millimetre, hence the factor 100. On a
    // screen 508 mm and 1920 pixels wide, 27 pixels give 27 * 50800 / 1920 = 714, and the added 1
    // makes up for the truncation.
    const int mmX = GetDeviceCaps(screen, HORZSIZE) * 100, pxX = GetDeviceCaps(screen, HORZRES);
    const int mmY = GetDeviceCaps(screen, VERTSIZE) * 100, pxY = GetDeviceCaps(screen, VERTRES);
    RECT frame = {0, 0, width * mmX / pxX + 1, height * mmY / pxY + 1};
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, nullptr);
    ReleaseDC(nullptr, screen);
    DrawnRecords records;
    if (!dc)
        return records;
    draw(dc);
    // Closing ends the recording and yields the handle to enumerate; `dc` cannot be used after it.
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    EnumEnhMetaFile(nullptr, metafile, TakeRecord, &records, nullptr);
    DeleteEnhMetaFile(metafile);
    return records;
}

void ToolWindowFixture::SetUp()
{
    RenderFixture::SetUp();
    // The flag is set before the work, so the windows are not created a second time even if an
    // assertion below leaves early.
    if (!Started) {
        Started = true;
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        ProgramInstance = GetModuleHandleW(nullptr);
        ConnectScoreWindowNotifications();
        ConnectFrameNotifications();
        ConnectDialogNotifications();
        ASSERT_EQ(CreateMainWindows(nullptr, 1), 1);
        ASSERT_EQ(AllocateWorkBuffers(), 1);
        CreateDrawingTools();
        SetDefaultPreferences();
        if (!UiFont)
            UiFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
        if (!SmallUiFont)
            SmallUiFont = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    }
    frame_ = WindowTable[kFrameWindow].window;
    ASSERT_NE(frame_, nullptr);
    SetWindowPos(frame_, nullptr, 300, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame_, SW_SHOWNORMAL);
    SetForegroundWindow(frame_);
    HelpContext = 0;
    Pump();
}

void ToolWindowFixture::TearDown()
{
    // A table entry may be empty or hold a handle already destroyed; both are passed over.
    for (int index : {kToolbarWindow, kTempoWindow})
        if (WindowTable[index].window && IsWindow(WindowTable[index].window))
            DestroyToolWindow(WindowTable[index].window);
    HelpContext = 0;
    Pump(0);
    RenderFixture::TearDown();
}

HWND ToolWindowFixture::Open(int index)
{
    EXPECT_EQ(ShowToolWindow(index, 0, SW_SHOWNORMAL), 1);
    Pump();
    return WindowTable[index].window;
}

void ToolWindowFixture::Pump(int milliseconds)
{
    PumpMessages(milliseconds);
}

void ToolWindowFixture::PostClick(HWND window, int x, int y)
{
    // Coordinates are client ones. Both messages are queued before pumping, so the release is
    // already waiting when the press is handled.
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
    Pump(0);
}

void ToolWindowFixture::PostDrag(HWND window, POINT from, POINT to)
{
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    Pump(0);
}

namespace {

void MoveTo(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
}

} // namespace

void ToolWindowFixture::RealClick(HWND window, int x, int y)
{
    RealDrag(window, POINT{x, y}, POINT{x, y});
}

void ToolWindowFixture::RealDrag(HWND window, POINT from, POINT to)
{
    MoveTo(window, from);
    // A button event carries no position here: it lands where the pointer is, so the pointer must
    // have arrived first.
    Pump(20);
    // Press, move and release go in one batch: the window tracks the press
    // in a loop of its own until the release arrives.
    POINT screen = to;
    ClientToScreen(window, &screen);
    INPUT input[3] = {};
    for (INPUT& one : input)
        one.type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    // Absolute moves run from 0 to 65535 across the screen; half the divisor is added to round. On
    // a 1024-pixel screen x 512 gives 32800, where plain division gives 32799.
    input[1].mi.dx = (screen.x * 65535 + (GetSystemMetrics(SM_CXSCREEN) - 1) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input[1].mi.dy = (screen.y * 65535 + (GetSystemMetrics(SM_CYSCREEN) - 1) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, input, sizeof(INPUT));
    Pump();
}

std::unique_ptr<DibCanvas> ToolWindowFixture::Capture(HWND window)
{
    bool captured = false;
    auto canvas = DibCanvas::CaptureRaised(window, &captured);
    // A failed capture marks the test failed but still returns the canvas.
    EXPECT_TRUE(captured);
    return canvas;
}

void ToolWindowFixture::Save(const DibCanvas& canvas, const std::wstring& name)
{
    EXPECT_FALSE(canvas.SavePng(name).empty()) << "the picture could not be written";
}
