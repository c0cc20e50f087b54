// Print preview: the sheet's geometry as a table of client and paper sizes,
// and the dialog over the program's own frame and a real score window,
// driven by mouse clicks on its buttons: the page shown and the buttons'
// states, the sheet's frame, shadow and page image read back from the
// screen, printing and Page Setup on the stand-in printer, the palettes put
// back at Close and the score window's zoom afterwards.

#include "../print/PrinterFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "../files/ScoreGenerator.h"
#include "../render/DibCanvas.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
namespace {

constexpr int kBack = 2625;
constexpr int kForward = 2624;
constexpr int kPageSetup = 4;
constexpr int kPrint = 3;

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

TEST(PreviewSheetTest, TheSheetFollowsClientPaperAndOrientation)
{
    struct Row {
        const char* what;
        int clientWidth, clientHeight, paperWidth, paperHeight, orientation;
        RECT sheet;
    } rows[] = {
        // Height 700 - 65 = 635; width trunc(612 / (792 / 635)) + 15 = 505.
        {"Letter portrait", 1024, 700, 612, 792, 1, {259, 50, 764, 685}},
        // Scaled up to the height: trunc(396 / (612 / 635)) + 15 = 425.
        {"a small portrait paper", 1024, 700, 396, 612, 1, {299, 50, 724, 685}},
        {"a paper without a size is Letter", 1024, 700, 0, 0, 1, {259, 50, 764, 685}},
        {"Letter landscape at one pixel per point", 1024, 700, 612, 792, 2, {116, 50, 908, 662}},
        {"landscape Letter just fits", 793, 613, 612, 792, 2, {0, 50, 792, 662}},
        // 1224 x 792 too wide for 1024: scaled by 635 / 792 to 981 x 635.
        {"a large landscape paper scaled down", 1024, 700, 792, 1224, 2, {21, 50, 1002, 685}},
        // Too high only: 1584 x 1224 in 1700 x 1000: 935 / 1224.
        {"a landscape paper too high", 1700, 1000, 1224, 1584, 2, {245, 50, 1455, 985}},
        {"no orientation: one pixel per point", 1024, 700, 612, 792, 0, {206, 50, 818, 842}},
    };
    for (const Row& row : rows) {
        const RECT sheet = PreviewSheetRect(row.clientWidth, row.clientHeight, row.paperWidth, row.paperHeight,
                                            row.orientation);
        EXPECT_EQ(Describe(sheet), Describe(row.sheet)) << row.what;
    }
    // A client no higher than the space above the sheet still gives a sheet.
    const RECT low = PreviewSheetRect(300, 40, 612, 792, 1);
    EXPECT_EQ(low.top, 50);
    EXPECT_EQ(low.bottom, 51);
    EXPECT_GE(low.right, low.left);
}

void PumpMessages(DWORD milliseconds = 0)
{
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

// A click of the mouse in the middle of a control, as a user gives it: the
// control must be what the screen shows there.
void Click(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    const POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // A disabled button is no window for the pointer: the point is then
    // its dialog's.
    HWND shown = WindowFromPoint(middle);
    wchar_t className[64] = L"";
    GetClassNameW(shown, className, 64);
    ASSERT_EQ(GetAncestor(shown, GA_ROOT), GetAncestor(control, GA_ROOT))
        << "another window covers the button: class " << std::string(className, className + lstrlenW(className));
    SetCursorPos(middle.x, middle.y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
    PumpMessages(150);
}

// The program's frame, made once for the test program as start-up makes it
// (its window classes with their real procedures, the MDI client, the
// status bar); it stays until the program ends.
void MakeProgramFrame()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    ProgramInstance = GetModuleHandleW(nullptr);
    ASSERT_EQ(CreateMainWindows(nullptr, 1), 1);
    ASSERT_EQ(AllocateWorkBuffers(), 1);
    CreateDrawingTools();
    SetDefaultPreferences();
    PumpMessages(100);
}

class PrintPreviewTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        savedNotifications_ = Notifications;
        ConnectScoreWindowNotifications();
        MakeProgramFrame();
        ASSERT_NE(WindowTable[kFrameWindow].window, nullptr);
        ASSERT_NE(WindowTable[kMdiClientWindow].window, nullptr);
        savedHelp_ = HelpContext;
    }

    void TearDown() override
    {
        StopDialogWatch();
        HelpContext = savedHelp_;
        // The tool windows and the score windows go; the frame stays.
        for (int index = 0; index < kFrameWindow; ++index)
            if (WindowTable[index].window && IsWindow(WindowTable[index].window))
                DestroyToolWindow(WindowTable[index].window);
        for (int index = 0; index < kFrameWindow; ++index) {
            WindowTable[index].open = 0;
            WindowTable[index].window = nullptr;
        }
        ActiveScoreWindow = nullptr;
        CaretWindow = nullptr;
        PumpMessages();
        Notifications = savedNotifications_;
        SetZoomScale(kZoom100);
        PrinterFixture::TearDown();
    }

    // A generated score of `pages` pages (two systems of four measures to a
    // page) in its own score window at 100 %, active in the frame.
    HWND OpenScore(int pages)
    {
        LaidOutScoreShape shape;
        shape.measures = 8 * pages;
        shape.measuresPerSystem = 4;
        shape.systemsPerPage = 2;
        EXPECT_TRUE(GenerateLaidOutScore(shape));
        EXPECT_EQ(CurrentDocument->header.pageCount, pages);
        CurrentView->zoom = static_cast<uint16_t>(kZoom100);
        CurrentView->previousZoom = static_cast<uint16_t>(kZoom100);
        SetZoomScale(kZoom100);
        OpenScoreView(SW_SHOWNORMAL);
        HWND window = WindowTable[CurrentDocumentIndex].window;
        EXPECT_NE(window, nullptr);
        PumpMessages(100);
        EXPECT_EQ(ActiveScoreWindow, window);
        return window;
    }

    // Runs the preview as the Print Preview command does; `script` drives it
    // once it is up, and the preview is closed afterwards in any case.
    void RunPreview(std::function<void(HWND)> script)
    {
        ran_ = false;
        OnDialog(L"Print Preview", [this, script](HWND dialog) {
            ran_ = true;
            PumpMessages(200);
            script(dialog);
            if (IsWindow(dialog) && IsWindowVisible(dialog))
                Click(GetDlgItem(dialog, IDCANCEL));
            if (IsWindow(dialog) && IsWindowVisible(dialog))
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(ShowPrintPreview(), 1);
        EXPECT_TRUE(ran_);
        PumpMessages(50);
    }

    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    // The dialog's client area as the screen shows it.
    static std::unique_ptr<DibCanvas> Capture(HWND dialog)
    {
        RECT client;
        GetClientRect(dialog, &client);
        auto canvas = std::make_unique<DibCanvas>(client.right, client.bottom);
        canvas->CaptureWindow(dialog);
        return canvas;
    }

    ModelNotifications savedNotifications_ = {};
    uint32_t savedHelp_ = 0;
    bool ran_ = false;
};

TEST_F(PrintPreviewTest, OnePageDisablesBothStepButtons)
{
    OpenScore(1);
    RunPreview([](HWND dialog) {
        EXPECT_FALSE(Enabled(dialog, kBack));
        EXPECT_FALSE(Enabled(dialog, kForward));
        EXPECT_TRUE(Enabled(dialog, kPrint));
        EXPECT_TRUE(Enabled(dialog, kPageSetup));
        EXPECT_EQ(PreviewPage, 0);
    });
}

TEST_F(PrintPreviewTest, SteppingThroughThreePagesFlipsTheButtons)
{
    OpenScore(3);
    CurrentView->currentPage = 2;
    HelpContext = 77;
    RunPreview([](HWND dialog) {
        // The dialog covers the screen below y 30.
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 30);
        EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(r.bottom, 30 + GetSystemMetrics(SM_CYSCREEN) - 35);

        struct Step {
            int button;
            int page;
            bool back, forward;
        } steps[] = {
            {0, 2, true, false},
            {kForward, 2, true, false},   // disabled: the click changes nothing
            {kBack, 1, true, true},
            {kBack, 0, false, true},
            {kBack, 0, false, true},
            {kForward, 1, true, true},
            {kForward, 2, true, false},
        };
        for (const Step& step : steps) {
            if (step.button)
                Click(GetDlgItem(dialog, step.button));
            EXPECT_EQ(PreviewPage, step.page) << "after button " << step.button;
            EXPECT_EQ(Enabled(dialog, kBack), step.back) << "page " << step.page;
            EXPECT_EQ(Enabled(dialog, kForward), step.forward) << "page " << step.page;
        }
    });
    // The view's own page is not the preview's, and the help topic is back.
    EXPECT_EQ(CurrentView->currentPage, 2);
    EXPECT_EQ(HelpContext, 77u);
}

TEST_F(PrintPreviewTest, TheSheetShowsFrameShadowAndThePageAtFitPageScale)
{
    OpenScore(2);
    CurrentView->currentPage = 0;
    RunPreview([](HWND dialog) {
        for (int page = 0; page < 2; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            if (page == 1)
                Click(GetDlgItem(dialog, kForward));
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            PumpMessages(100);
            RECT client;
            GetClientRect(dialog, &client);
            const SIZE paper = GetPaperSizeInPoints();
            const int orientation = DocumentPrintRecord(CurrentDocument)->dmOrientation;
            const RECT sheet = PreviewSheetRect(client.right, client.bottom, paper.cx, paper.cy, orientation);
            EXPECT_EQ(Describe(PreviewPageRect), Describe(sheet));
            auto shot = Capture(dialog);
            if (page == 0)
                shot->SavePng(L"print-preview.png");

            const COLORREF black = RGB(0, 0, 0), gray = RGB(128, 128, 128);
            // The line under the buttons and the gray area.
            EXPECT_EQ(shot->Pixel(client.right / 2, 44), black);
            EXPECT_EQ(shot->Pixel(5, 60), gray);
            EXPECT_EQ(shot->Pixel(client.right - 3, client.bottom - 3), gray);
            // The frame on all four sides.
            const int midX = (sheet.left + sheet.right) / 2, midY = (sheet.top + sheet.bottom) / 2;
            EXPECT_EQ(shot->Pixel(sheet.left, midY), black);
            EXPECT_EQ(shot->Pixel(sheet.right - 1, midY), black);
            EXPECT_EQ(shot->Pixel(midX, sheet.top), black);
            EXPECT_EQ(shot->Pixel(midX, sheet.bottom - 1), black);
            EXPECT_EQ(shot->Pixel(sheet.left - 1, midY), gray);
            // The shadow: 5 pixels right from top + 10 and below from left + 10.
            for (int x = sheet.right; x < sheet.right + 5; ++x) {
                EXPECT_EQ(shot->Pixel(x, sheet.top + 10), black) << x;
                EXPECT_EQ(shot->Pixel(x, sheet.top + 9), gray) << x;
                EXPECT_EQ(shot->Pixel(x, sheet.bottom + 4), black) << x;
            }
            EXPECT_EQ(shot->Pixel(sheet.right + 5, midY), gray);
            EXPECT_EQ(shot->Pixel(sheet.left + 10, sheet.bottom + 2), black);
            EXPECT_EQ(shot->Pixel(sheet.left + 9, sheet.bottom + 2), gray);
            EXPECT_EQ(shot->Pixel(sheet.left + 20, sheet.bottom + 5), gray);

            // The page: what DrawPage draws at fit-page scale, clipped to the
            // printable width at the score window's own scale, at the
            // sheet's top left.
            SetZoomScale(kZoom100);
            RECT clip = client;
            RECT printable = {CurrentView->pageFrame[0], CurrentView->pageFrame[1], CurrentView->pageFrame[2],
                              CurrentView->pageFrame[3]};
            ScaleRect(&printable);
            clip.left = std::max(clip.left, printable.left);
            clip.right = std::min(clip.right, printable.right);
            DibCanvas expected(client.right, client.bottom);
            SetTextAlign(expected.dc(), TA_BASELINE);
            SetBkMode(expected.dc(), TRANSPARENT);
            ClipToScoreRect(expected.dc(), &clip);
            const uint16_t zoom = CurrentView->zoom;
            SetZoomScale(kZoomFitPage);
            PositionPageStaves(static_cast<uint16_t>(page));
            DrawPage(&clip, expected.dc(), static_cast<uint16_t>(page), 0);
            SetZoomScale(static_cast<int16_t>(zoom));
            const RECT ink = expected.InkBounds();
            ASSERT_LT(ink.left, ink.right);
            // Curves go through GDI+, which may round a pixel differently on
            // the screen's bitmap than on a DIB: ink counts as in place when
            // the other picture has ink within one pixel above or below.
            auto inkNear = [](const DibCanvas& canvas, int x, int y) {
                return canvas.IsInk(x, y) || canvas.IsInk(x, y - 1) || canvas.IsInk(x, y + 1);
            };
            int compared = 0, differing = 0;
            for (int x = ink.left; x < ink.right; x += 7) {
                for (int y = ink.top; y < ink.bottom; ++y) {
                    const int sx = sheet.left + x, sy = sheet.top + y;
                    if (sx <= sheet.left || sx >= sheet.right - 1 || sy <= sheet.top + 1 || sy >= sheet.bottom - 2)
                        continue;
                    ++compared;
                    if (expected.IsInk(x, y) ? !inkNear(*shot, sx, sy) : (shot->IsInk(sx, sy) && !inkNear(expected, x, y)))
                        ++differing;
                }
            }
            EXPECT_GT(compared, 1000);
            EXPECT_EQ(differing, 0) << "of " << compared;
            if (differing) {
                expected.SavePng(L"print-preview-expected-" + std::to_wstring(page) + L".png");
                shot->SavePng(L"print-preview-shot-" + std::to_wstring(page) + L".png");
            }
        }
    });
}

TEST_F(PrintPreviewTest, PrintWritesAJobAndPageSetupOpensOnThePreview)
{
    OpenScore(2);
    std::string job;
    HWND setupOwner = nullptr, preview = nullptr;
    RunPreview([&](HWND dialog) {
        preview = dialog;
        OnDialog(L"Print", [](HWND print) { PostMessageW(print, WM_COMMAND, IDOK, 0); });
        Click(GetDlgItem(dialog, kPrint));
        PumpMessages(300);
        job = ReadJobFile(StandInJobFile());

        OnDialog(L"Page Setup", [&](HWND setup) {
            setupOwner = GetWindow(setup, GW_OWNER);
            PostMessageW(setup, WM_COMMAND, IDCANCEL, 0);
        });
        Click(GetDlgItem(dialog, kPageSetup));
        PumpMessages(300);
    });
    EXPECT_NE(job.find("%!PS"), std::string::npos) << job.substr(0, 200);
    EXPECT_NE(job.find("%%Pages: 2"), std::string::npos);
    EXPECT_EQ(setupOwner, preview);
}

TEST_F(PrintPreviewTest, PalettesAreHiddenWhileItIsOpenAndAllElevenShownAtClose)
{
    HWND score = OpenScore(1);
    ASSERT_EQ(ShowToolWindow(20, 0, SW_SHOWNORMAL), 1);
    ASSERT_EQ(ShowToolWindow(27, 0, SW_SHOWNORMAL), 1);
    // The toolbar is no palette: it stays up, topmost, where it floats.
    ASSERT_EQ(ShowToolWindow(kToolbarWindow, 0, SW_SHOWNORMAL), 1);
    HWND toolbar = WindowTable[kToolbarWindow].window;
    PumpMessages(50);
    RunPreview([&](HWND dialog) {
        EXPECT_FALSE(IsWindowVisible(WindowTable[20].window));
        EXPECT_FALSE(IsWindowVisible(WindowTable[27].window));
        EXPECT_TRUE(IsWindowVisible(toolbar));
        // The whole screen, for people: the frame, the score window and
        // the tool windows around the preview.
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        DibCanvas screen(width, height);
        HDC display = GetDC(nullptr);
        BitBlt(screen.dc(), 0, 0, width, height, display, 0, 0, SRCCOPY);
        ReleaseDC(nullptr, display);
        screen.SavePng(L"print-preview-screen.png");
        // A dialog's owner is the top-level window of the score window.
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), GetAncestor(score, GA_ROOT));
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), WindowTable[kFrameWindow].window);
        // The toolbar lies over the preview's buttons; it goes for the
        // click on Close.
        DestroyToolWindow(toolbar);
        PumpMessages(50);
    });
    for (int index = 20; index <= 30; ++index) {
        EXPECT_EQ(WindowTable[index].open, 1) << index;
        EXPECT_TRUE(WindowTable[index].window && IsWindowVisible(WindowTable[index].window)) << index;
    }
    EXPECT_EQ(ActiveScoreWindow, score);
    EXPECT_EQ(GetFocus(), score);
}

// The page image switches the score window to fit page and back to the
// view's previous zoom code and scroll positions: afterwards the window
// shows that zoom, laid out for its own page.
TEST_F(PrintPreviewTest, TheScoreWindowShowsItsPreviousZoomAfterwards)
{
    HWND score = OpenScore(3);
    CurrentView->currentPage = 1;
    ApplyZoom(150, 0, 0);
    CurrentView->previousZoom = static_cast<uint16_t>(kZoom100);
    CurrentView->previousScrollX = 0;
    CurrentView->previousScrollY = 3;
    PumpMessages(50);
    RunPreview([](HWND dialog) {
        Click(GetDlgItem(dialog, kBack));
        EXPECT_EQ(PreviewPage, 0);
    });
    const ViewState& view = *CurrentView;
    EXPECT_EQ(static_cast<int16_t>(view.zoom), kZoom100);
    EXPECT_EQ(view.scrollX, 0);
    EXPECT_EQ(view.scrollY, 3);
    EXPECT_EQ(view.currentPage, 1);
    // The scale and the origin are the window's at 100 %, its pane's size.
    const int32_t factor = ScaleX(1000);
    SetZoomScale(kZoom100);
    EXPECT_EQ(factor, ScaleX(1000));
    EXPECT_EQ(view.windowOrigin[1], 3 * kScrollStep - view.displayRect[1]);
    RECT pane;
    GetClientRect(GetDlgItem(score, kDisplayPaneId), &pane);
    EXPECT_EQ(view.displayRect[2] - view.displayRect[0], pane.right);
    EXPECT_EQ(view.displayRect[3] - view.displayRect[1], pane.bottom);
}

} // namespace
