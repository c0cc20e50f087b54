// Print jobs on the stand-in PostScript printer: the pages and copies that
// reach the job file, another printer chosen in the dialog, Cancel in the
// Printing box, the bounds of a PostScript selection job, and failures
// injected into the job's calls.
#include "PrinterFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../files/ScoreGenerator.h"
#include "../render/DibCanvas.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/PrintSeam.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// The job's calls, recorded and failing where a test asks

enum class Failure { None, SetAbortProc, StartDoc, StartPage, EndPageError, EndPageDisk, EndPageMemory };

struct JobRecord {
    std::vector<std::string> calls;
    std::vector<int> pages;          // the page index at each StartPage
    bool windowsDisabled = true;     // the frame was disabled at every page
    Failure failure = Failure::None;
    bool cancelAfterFirstPage = false;
    ABORTPROC abortProc = nullptr;
} g_job;

int WINAPI RecordSetAbortProc(HDC dc, ABORTPROC proc)
{
    g_job.calls.push_back("SetAbortProc");
    g_job.abortProc = proc;
    return g_job.failure == Failure::SetAbortProc ? SP_ERROR : SetAbortProc(dc, proc);
}

int WINAPI RecordStartDoc(HDC dc, const DOCINFOW* info)
{
    g_job.calls.push_back("StartDoc");
    return g_job.failure == Failure::StartDoc ? SP_ERROR : StartDocW(dc, info);
}

int WINAPI RecordStartPage(HDC dc)
{
    g_job.calls.push_back("StartPage");
    g_job.pages.push_back(PrintingPageIndex);
    if (WindowTable[kFrameWindow].window && IsWindowEnabled(WindowTable[kFrameWindow].window))
        g_job.windowsDisabled = false;
    return g_job.failure == Failure::StartPage ? 0 : StartPage(dc);
}

int WINAPI RecordEndPage(HDC dc)
{
    g_job.calls.push_back("EndPage");
    if (g_job.cancelAfterFirstPage && PrintingBoxWindow) {
        // The user presses Cancel while the page goes to the printer; the
        // spooler lets the job's abort procedure run, as Windows' does while
        // a page is sent (Wine's does not call it).
        HWND cancel = GetDlgItem(PrintingBoxWindow, IDCANCEL);
        PostMessageW(PrintingBoxWindow, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        if (g_job.abortProc && g_job.abortProc(dc, 0))
            g_job.calls.push_back("abort procedure goes on");
        wchar_t caption[64] = L"";
        GetWindowTextW(PrintingBoxWindow, caption, 64);
        g_job.calls.push_back(std::string(caption, caption + wcslen(caption)));
    }
    const int result = EndPage(dc);
    switch (g_job.failure) {
    case Failure::EndPageError: return SP_ERROR;
    case Failure::EndPageDisk: return SP_OUTOFDISK;
    case Failure::EndPageMemory: return SP_OUTOFMEMORY;
    default: return result;
    }
}

int WINAPI RecordEndDoc(HDC dc)
{
    g_job.calls.push_back("EndDoc");
    return EndDoc(dc);
}

int WINAPI RecordAbortDoc(HDC dc)
{
    g_job.calls.push_back("AbortDoc");
    return AbortDoc(dc);
}

int WINAPI RecordEscape(HDC dc, int code, int size, LPCSTR input, LPVOID output)
{
    g_job.calls.push_back("Escape " + std::to_string(code));
    if (code == SET_BOUNDS && input && size == sizeof(RECT)) {
        const RECT* box = reinterpret_cast<const RECT*>(input);
        g_job.calls.push_back("bounds " + std::to_string(box->left) + " " + std::to_string(box->top) + " " +
                              std::to_string(box->right) + " " + std::to_string(box->bottom));
    }
    return Escape(dc, code, size, input, output);
}

// ---------------------------------------------------------------------------
// A stand-in for the user at the Print dialog

struct DialogAnswer {
    bool ok = true;
    DWORD error = 0;            // when cancelled: the common-dialog error
    WORD from = 0, to = 0;      // page numbers (0: all pages)
    WORD copies = 1;
    bool selection = false;
    bool otherPrinter = false;
    DWORD flagsSeen = 0;
} g_answer;

HGLOBAL NamesBlock(const std::wstring& device, const std::wstring& port)
{
    const std::wstring driver = L"winspool";
    const size_t head = sizeof(DEVNAMES) / sizeof(wchar_t);
    const size_t total = head + device.size() + driver.size() + port.size() + 3;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total * sizeof(wchar_t));
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    auto* text = reinterpret_cast<wchar_t*>(names);
    names->wDriverOffset = static_cast<WORD>(head);
    names->wDeviceOffset = static_cast<WORD>(head + driver.size() + 1);
    names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + device.size() + 1);
    wcscpy(text + names->wDriverOffset, driver.c_str());
    wcscpy(text + names->wDeviceOffset, device.c_str());
    wcscpy(text + names->wOutputOffset, port.c_str());
    GlobalUnlock(block);
    return block;
}

HGLOBAL DefaultModeOf(const std::wstring& device)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(device.c_str()), &printer, nullptr))
        return nullptr;
    const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(device.c_str()), nullptr, nullptr, 0);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(block));
    DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(device.c_str()), mode, nullptr, DM_OUT_BUFFER);
    GlobalUnlock(block);
    ClosePrinter(printer);
    return block;
}

BOOL WINAPI AnswerPrintDialog(PRINTDLGW* dialog)
{
    g_answer.flagsSeen = dialog->Flags;
    if (!g_answer.ok)
        return FALSE;
    if (g_answer.otherPrinter) {
        GlobalFree(dialog->hDevNames);
        GlobalFree(dialog->hDevMode);
        dialog->hDevNames = NamesBlock(OtherPrinterName(), OtherJobFile());
        dialog->hDevMode = DefaultModeOf(OtherPrinterName());
    }
    dialog->Flags &= ~static_cast<DWORD>(PD_PAGENUMS | PD_SELECTION);
    if (g_answer.from) {
        dialog->Flags |= PD_PAGENUMS;
        dialog->nFromPage = g_answer.from;
        dialog->nToPage = g_answer.to;
    }
    if (g_answer.selection)
        dialog->Flags |= PD_SELECTION;
    dialog->nCopies = g_answer.copies;
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog->hDevNames));
    auto* mode = static_cast<const DEVMODEW*>(GlobalLock(dialog->hDevMode));
    const auto* text = reinterpret_cast<const wchar_t*>(names);
    dialog->hDC = CreateDCW(text + names->wDriverOffset, text + names->wDeviceOffset, text + names->wOutputOffset, mode);
    GlobalUnlock(dialog->hDevMode);
    GlobalUnlock(dialog->hDevNames);
    return dialog->hDC != nullptr;
}

DWORD WINAPI AnswerDialogError()
{
    return g_answer.error;
}

// ---------------------------------------------------------------------------

int PageCountOfJob(const std::string& job)
{
    const size_t at = job.rfind("%%Pages: ");
    return at == std::string::npos ? -1 : atoi(job.c_str() + at + 9);
}

class PrintingTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        g_job = JobRecord{};
        g_answer = DialogAnswer{};
        LaidOutScoreShape shape;
        shape.measures = 40;            // ten systems of four measures, two to a page: five pages
        shape.measuresPerSystem = 4;
        shape.systemsPerPage = 2;
        ASSERT_TRUE(GenerateLaidOutScore(shape));
        ASSERT_EQ(CurrentDocument->header.pageCount, 5);
        // The score as its window shows it: with the selection tool, which
        // printing keeps (another tool would give the selection up).
        CurrentView->tool = 1;
        PrintProcs procs = SystemPrintProcs();
        procs.setAbortProc = RecordSetAbortProc;
        procs.startDoc = RecordStartDoc;
        procs.startPage = RecordStartPage;
        procs.endPage = RecordEndPage;
        procs.endDoc = RecordEndDoc;
        procs.abortDoc = RecordAbortDoc;
        procs.escape = RecordEscape;
        procs.printDialog = AnswerPrintDialog;
        procs.dialogError = AnswerDialogError;
        SetPrintProcs(&procs);
        frame_ = CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        savedFrame_ = WindowTable[kFrameWindow].window;
        WindowTable[kFrameWindow].window = frame_;
        savedScale_ = ScreenScale;
        savedColor_ = ColorDisplayFlag;
        memcpy(savedMargins_, CurrentView->pageFrame, sizeof savedMargins_);
    }
    void TearDown() override
    {
        WindowTable[kFrameWindow].window = savedFrame_;
        DestroyWindow(frame_);
        PrinterFixture::TearDown();
    }

    // What every job leaves as it found it.
    void ExpectRestored(const char* what)
    {
        EXPECT_EQ(PrintingState, kPrintingIdle) << what;
        EXPECT_EQ(PrintingFlag, 0) << what;
        EXPECT_EQ(PostScriptFlag, 0) << what;
        EXPECT_EQ(ScreenScale.factorX, savedScale_.factorX) << what;
        EXPECT_EQ(ScreenScale.factorY, savedScale_.factorY) << what;
        EXPECT_EQ(ScreenScale.hundredthsX, savedScale_.hundredthsX) << what;
        EXPECT_EQ(ColorDisplayFlag, savedColor_) << what;
        EXPECT_EQ(memcmp(CurrentView->pageFrame, savedMargins_, sizeof savedMargins_), 0) << what;
        EXPECT_TRUE(IsWindowEnabled(frame_)) << what;
        EXPECT_EQ(PrintingBoxWindow, nullptr) << what;
    }

    std::vector<std::wstring> AlertTexts()
    {
        std::vector<std::wstring> texts;
        for (const ShownAlert& alert : ShownAlerts())
            texts.push_back(alert.text);
        return texts;
    }

    HWND frame_ = nullptr;
    HWND savedFrame_ = nullptr;
    ScaleFactorSet savedScale_ = {};
    uint8_t savedColor_ = 0;
    int32_t savedMargins_[4] = {};
};

TEST_F(PrintingTest, PagesTwoToThreePrintPageIndexesOneAndTwo)
{
    g_answer.from = 2;
    g_answer.to = 3;
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    EXPECT_EQ(g_job.pages, (std::vector<int>{1, 2}));
    EXPECT_TRUE(g_job.windowsDisabled);
    EXPECT_TRUE(AlertTexts().empty());
    const std::string job = ReadJobFile(StandInJobFile());
    EXPECT_EQ(PageCountOfJob(job), 2);
    ExpectRestored("pages 2-3");
    // The dialog offered the pages of the score and no selection.
    EXPECT_TRUE(g_answer.flagsSeen & PD_RETURNDC);
    EXPECT_TRUE(g_answer.flagsSeen & PD_NOSELECTION);
}

TEST_F(PrintingTest, ACopyCountPrintsThePagesAgainInOrder)
{
    g_answer.from = 2;
    g_answer.to = 3;
    g_answer.copies = 2;
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    EXPECT_EQ(g_job.pages, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(PageCountOfJob(ReadJobFile(StandInJobFile())), 4);
    ExpectRestored("two copies");
}

TEST_F(PrintingTest, ASelectionOnPageThreePrintsOneSheetWithItsBoundsFirst)
{
    PageNode* page = GetPageNode(2);
    ASSERT_NE(page, nullptr);
    SelectionRange& range = CurrentSelection->ranges[0];
    range.system = page->firstSystem;
    range.highlight[0] = 100;
    range.highlight[1] = 200;
    range.highlight[2] = 300;
    range.highlight[3] = 260;
    CurrentSelection->rangeCount = 1;
    const RECT onPage = GetSelectionRectOnPage(2);
    EXPECT_EQ(onPage.left, 100);
    EXPECT_EQ(onPage.bottom, 260);
    const RECT otherPage = GetSelectionRectOnPage(1);
    EXPECT_TRUE(IsRectEmpty(&otherPage));

    g_answer.selection = true;
    EXPECT_EQ(PrintScore(nullptr, 1), 0);
    EXPECT_TRUE(g_answer.flagsSeen & PD_SELECTION);
    EXPECT_EQ(g_job.pages, (std::vector<int>{2}));
    EXPECT_EQ(PageCountOfJob(ReadJobFile(StandInJobFile())), 1);
    // On a PostScript printer the selection's size at 300 dpi goes first.
    auto bounds = std::find(g_job.calls.begin(), g_job.calls.end(), "Escape 4109");
    auto start = std::find(g_job.calls.begin(), g_job.calls.end(), "StartDoc");
    ASSERT_NE(bounds, g_job.calls.end());
    EXPECT_LT(bounds - g_job.calls.begin(), start - g_job.calls.begin());
    // The highlight moved by the printer's offsets (18 points) and scaled:
    // 82..282 and 182..242 points are 341..1175 and 758..1008 dots.
    EXPECT_EQ(*(bounds + 1), "bounds 0 0 834 250");
    ExpectRestored("selection");
}

TEST_F(PrintingTest, APlainJobSendsNoBounds)
{
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    EXPECT_EQ(g_job.pages, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(std::count(g_job.calls.begin(), g_job.calls.end(), "Escape 4109"), 0);
}

TEST_F(PrintingTest, AnotherPrinterIsAdoptedAndTheScoreLaidOutForItBeforePrinting)
{
    g_answer.otherPrinter = true;
    g_answer.from = 1;
    g_answer.to = 1;
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(PrinterDeviceNames));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset), OtherPrinterName());
    GlobalUnlock(PrinterDeviceNames);
    EXPECT_STREQ(DocumentPrintRecord(CurrentDocument)->dmDeviceName, OtherPrinterName().substr(0, 31).c_str());
    EXPECT_EQ(CurrentDocument->printRecordSize, PrintRecordSize);
    EXPECT_EQ(PageCountOfJob(ReadJobFile(OtherJobFile())), 1);
    EXPECT_TRUE(ReadJobFile(StandInJobFile()).empty());
    ExpectRestored("other printer");
}

TEST_F(PrintingTest, CancelBetweenPagesStopsSilently)
{
    g_job.cancelAfterFirstPage = true;
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    EXPECT_EQ(g_job.pages, (std::vector<int>{0}));
    EXPECT_NE(std::find(g_job.calls.begin(), g_job.calls.end(), "Cancelling Printing..."), g_job.calls.end());
    EXPECT_EQ(std::find(g_job.calls.begin(), g_job.calls.end(), "abort procedure goes on"), g_job.calls.end());
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_NE(std::find(g_job.calls.begin(), g_job.calls.end(), "AbortDoc"), g_job.calls.end());
    EXPECT_EQ(std::find(g_job.calls.begin(), g_job.calls.end(), "EndDoc"), g_job.calls.end());
    EXPECT_TRUE(ReadJobFile(StandInJobFile()).empty());
    ExpectRestored("cancel");
}

TEST_F(PrintingTest, AFailedJobIsReportedAndLeavesEverythingAsItWas)
{
    struct Case {
        Failure failure;
        std::vector<std::wstring> alerts;
        bool started;
        const char* what;
    };
    const Case cases[] = {
        {Failure::SetAbortProc, {L"Printer initialization error. Printing has failed."}, false, "SetAbortProc"},
        {Failure::StartDoc, {L"Printer initialization error. Printing has failed."}, false, "StartDoc"},
        {Failure::EndPageDisk, {L"There is not enough disk space to continue printing."}, true, "out of disk"},
        {Failure::EndPageMemory, {L"There is not enough memory to continue printing."}, true, "out of memory"},
        {Failure::EndPageError, {L" Printing has failed."}, true, "EndPage error"},
        {Failure::StartPage, {L" Printing has failed."}, true, "StartPage"},
    };
    for (const Case& c : cases) {
        g_job = JobRecord{};
        g_job.failure = c.failure;
        ShownAlerts().clear();
        RemoveJobFile(StandInJobFile());
        EXPECT_NE(PrintScore(nullptr, 0), 0) << c.what;
        EXPECT_EQ(AlertTexts(), c.alerts) << c.what;
        EXPECT_EQ(g_job.pages.size(), c.started ? 1u : 0u) << c.what;
        EXPECT_EQ(std::find(g_job.calls.begin(), g_job.calls.end(), "EndDoc"), g_job.calls.end()) << c.what;
        EXPECT_TRUE(ReadJobFile(StandInJobFile()).empty()) << c.what;
        ExpectRestored(c.what);
    }
}

TEST_F(PrintingTest, TheDialogsOwnOutcome)
{
    g_answer.ok = false;
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    g_answer.error = CDERR_INITIALIZATION;
    EXPECT_EQ(PrintScore(nullptr, 0), -1004);
    EXPECT_TRUE(g_job.calls.empty());
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(PrintingTest, CopiesTypedInTheSystemsDialogGoToTheDeviceMode)
{
    PrintProcs procs = CurrentPrintProcs();
    procs.printDialog = PrintDlgW;
    procs.dialogError = CommDlgExtendedError;
    SetPrintProcs(&procs);
    OnDialog(L"Print", [](HWND dialog) {
        SetDlgItemTextW(dialog, edt3, L"2");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(PrintScore(nullptr, 0), 0);
    // The driver makes the copies: the pages go once.
    EXPECT_EQ(g_job.pages, (std::vector<int>{0, 1, 2, 3, 4}));
    const std::string job = ReadJobFile(StandInJobFile());
    EXPECT_NE(job.find("copies=2"), std::string::npos) << job.substr(0, 400);
    EXPECT_EQ(PageCountOfJob(job), 5);
    EXPECT_EQ(DocumentPrintRecord(CurrentDocument)->dmCopies, 2);
    ExpectRestored("copies in the dialog");
}

// The page printed and the page drawn on the screen, for the Ghostscript
// check that follows this program (check-printed-page.sh): the job, the rows
// of the staff lines the screen drawing has, the margins, and both pictures.
TEST_F(PrintingTest, APrintedPageAndItsScreenDrawingAreLeftForGhostscript)
{
    const std::wstring folder = TestOutputFolder();
    const std::wstring job = folder + L"\\printed-page.ps";
    const std::wstring expected = folder + L"\\printed-page-expected.txt";
    DeleteFileW(job.c_str());
    DeleteFileW(expected.c_str());

    g_answer.from = 1;
    g_answer.to = 1;
    ASSERT_EQ(PrintScore(nullptr, 0), 0);
    ASSERT_EQ(g_job.pages, (std::vector<int>{0}));
    ASSERT_TRUE(CopyFileW(StandInJobFile().c_str(), job.c_str(), FALSE));

    // The same page at 100 % on the screen.
    SetScaleFactor(72);
    PositionPageStaves(0);
    DibCanvas canvas(CurrentView->pageWidth, CurrentView->pageHeight);
    ASSERT_TRUE(canvas.ok());
    SetTextAlign(canvas.dc(), TA_BASELINE);   // as the score window and the printer draw
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT page = {0, 0, CurrentView->pageWidth, CurrentView->pageHeight};
    DrawPage(&page, canvas.dc(), 0, 0);
    canvas.SavePng(L"printed-page-screen.png");

    // Staff lines: rows with a long run of ink.
    constexpr int kStaffLineRun = 100;
    std::string rows;
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < canvas.width(); ++x) {
            run = canvas.IsInk(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= kStaffLineRun) {
            rows += "row " + std::to_string(y) + "\n";
            ++count;
        }
    }
    EXPECT_GE(count, 20);   // two systems of two staves of five lines (with the first staff's second row)
    // Where the screen drawing has ink at all: the printed ink must lie there too.
    const RECT inked = canvas.InkBounds();
    std::string text = "run " + std::to_string(kStaffLineRun) + "\n";
    text += "inked " + std::to_string(inked.left) + " " + std::to_string(inked.top) + " " +
            std::to_string(inked.right - 1) + " " + std::to_string(inked.bottom - 1) + "\n";
    text += "margins " + std::to_string(CurrentView->pageFrame[0]) + " " + std::to_string(CurrentView->pageFrame[1]) +
            " " + std::to_string(CurrentView->pageFrame[2]) + " " + std::to_string(CurrentView->pageFrame[3]) + "\n";
    text += rows;
    FILE* file = _wfopen(expected.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

} // namespace
