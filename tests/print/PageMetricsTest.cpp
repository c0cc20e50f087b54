// The page size and printable rectangle in points: without a printer, on the
// stand-in printer at several notation sizes and margin codes; the paper
// table; the current printer read from the system; a score's print record
// from another printer adapted to the current one.
#include "PrinterFixture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class PageMetricsTest : public PrinterFixture {
protected:
    // Takes the page metrics afresh with a margin code and a percent.
    void Compute(uint16_t code, uint16_t percent)
    {
        CurrentSettings->pageSetup = code;
        CurrentDocument->header.printScale = percent;
        ComputePageMetrics();
    }
    void ExpectPage(int width, int height, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* what)
    {
        EXPECT_EQ(CurrentView->pageWidth, width) << what;
        EXPECT_EQ(CurrentView->pageHeight, height) << what;
        EXPECT_EQ(CurrentView->pageFrame[0], left) << what;
        EXPECT_EQ(CurrentView->pageFrame[1], top) << what;
        EXPECT_EQ(CurrentView->pageFrame[2], right) << what;
        EXPECT_EQ(CurrentView->pageFrame[3], bottom) << what;
    }
};

TEST_F(PageMetricsTest, WithoutAPrinterAScoreGetsALetterPageWithEighteenPointMargins)
{
    UseNoPrinter();
    Compute(0, 100);
    ExpectPage(612, 792, 18, 18, 594, 774, "no printer, code 0");
    Compute(0, 50);
    ExpectPage(1224, 1584, 36, 36, 1188, 1548, "no printer at 50 %");
}

TEST_F(PageMetricsTest, TheStandInPrinterGivesItsPageAtTheNotationSize)
{
    struct Case {
        uint16_t code, percent;
        int width, height;
        int32_t left, top, right, bottom;
        const char* what;
    };
    const Case cases[] = {
        // 300 dpi, 2550 x 3300 dots, offsets 75, printable 2400 x 3150.
        {0, 100, 612, 792, 18, 18, 594, 774, "printable area at 100 %"},
        // At 50 % the resolution counts as 150 dots per inch.
        {0, 50, 1224, 1584, 36, 36, 1188, 1548, "printable area at 50 %"},
        {107, 50, 1224, 1584, 144, 144, 1080, 1440, "table margin 72 at 50 %"},
        {107, 100, 612, 792, 72, 72, 540, 720, "table margin 72 at 100 %"},
        {100, 100, 612, 792, 0, 0, 612, 792, "table margin 0"},
        {109, 200, 306, 396, 54, 54, 252, 342, "table margin 108 at 200 %"},
        {115, 100, 612, 792, 18, 18, 594, 774, "a code past the table takes 18"},
        // A percent of 0 counts as 100.
        {107, 0, 612, 792, 72, 72, 540, 720, "percent 0"},
        {0, 0, 612, 792, 18, 18, 594, 774, "percent 0, printable area"},
    };
    for (const Case& c : cases) {
        Compute(c.code, c.percent);
        ExpectPage(c.width, c.height, c.left, c.top, c.right, c.bottom, c.what);
        EXPECT_EQ(CurrentSettings->pageSetup, c.code ? kMarginsSetByUser : 0) << c.what;
    }
}

TEST_F(PageMetricsTest, MarginsSetByTheUserAreLeftAlone)
{
    CurrentSettings->pageSetup = kMarginsSetByUser;
    CurrentView->pageWidth = 500;
    CurrentView->pageFrame[0] = 7;
    ComputePageMetrics();
    EXPECT_EQ(CurrentView->pageWidth, 500);
    EXPECT_EQ(CurrentView->pageFrame[0], 7);
}

TEST_F(PageMetricsTest, PaperSizesByPaperCode)
{
    struct Case {
        short code;
        LONG width, height;
    };
    const Case cases[] = {
        {0, 0, 0},       {1, 612, 792},    {2, 612, 792},     {18, 612, 792},    {3, 792, 1224},
        {17, 792, 1224}, {4, 1224, 792},   {5, 612, 1008},    {6, 396, 612},     {7, 522, 756},
        {14, 612, 936},  {16, 720, 1008},  {24, 1224, 1584},  {25, 1584, 2448},  {26, 2448, 3168},
        {9, 612, 792},   {8, 612, 792},    {-3, 612, 792},    {300, 612, 792},
    };
    for (const Case& c : cases) {
        DocumentPrintRecord(CurrentDocument)->dmPaperSize = c.code;
        const SIZE size = GetPaperSizeInPoints();
        EXPECT_EQ(size.cx, c.width) << "paper code " << c.code;
        EXPECT_EQ(size.cy, c.height) << "paper code " << c.code;
    }
}

TEST_F(PageMetricsTest, TheDefaultPrinterIsReadFromTheSystem)
{
    ASSERT_EQ(ReadDefaultPrinter(), 1);
    ASSERT_NE(PrinterDeviceNames, nullptr);
    ASSERT_NE(PrinterDeviceMode, nullptr);
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(PrinterDeviceNames));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset), StandInPrinterName());
    GlobalUnlock(PrinterDeviceNames);
    auto* mode = static_cast<const DEVMODEW*>(GlobalLock(PrinterDeviceMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(PrintRecordSize, mode->dmSize + mode->dmDriverExtra);
    EXPECT_EQ(mode->dmScale, 100);
    EXPECT_EQ(mode->dmPaperSize, DMPAPER_LETTER);
    GlobalUnlock(PrinterDeviceMode);

    // A new score takes the printer's device mode.
    EXPECT_EQ(CurrentDocument->printRecordSize, PrintRecordSize);
    EXPECT_STREQ(DocumentPrintRecord(CurrentDocument)->dmDeviceName, StandInPrinterName().substr(0, 31).c_str());

    // Without a default printer there is none.
    UseNoPrinter();
    EXPECT_EQ(PrinterDeviceNames, nullptr);
    EXPECT_EQ(CreatePrinterDC(), nullptr);
}

TEST_F(PageMetricsTest, ThePrinterContextReportsTheStandInsPage)
{
    HDC dc = CreatePrinterDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2550);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3300);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 75);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 75);
    // The document's print scale is not the driver's: the context is made at 100.
    EXPECT_EQ(DocumentPrintRecord(CurrentDocument)->dmScale, 100);
    DeleteDC(dc);
}

// A print record as a score written for another printer carries it.
std::vector<uint8_t> ForeignRecord(short orientation, short paper, short scale)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(CurrentDocument->printRecordSize));
    memcpy(bytes.data(), DocumentPrintRecord(CurrentDocument), bytes.size());
    auto* record = reinterpret_cast<DEVMODEW*>(bytes.data());
    wcscpy(record->dmDeviceName, L"Another Printer");
    record->dmDriverVersion = 0x0123;
    record->dmOrientation = orientation;
    record->dmPaperSize = paper;
    record->dmScale = scale;
    record->dmCopies = 3;
    return bytes;
}

TEST_F(PageMetricsTest, AScoreFromAnotherPrinterKeepsWhatTheDriverOffers)
{
    struct Case {
        short orientation, paper;
        short keptPaper;
        const char* what;
    };
    const Case cases[] = {
        {DMORIENT_LANDSCAPE, DMPAPER_A4, DMPAPER_A4, "A4 is offered"},
        {DMORIENT_LANDSCAPE, DMPAPER_A3, DMPAPER_LETTER, "A3 is not: the printer's paper"},
        {DMORIENT_PORTRAIT, DMPAPER_LEGAL, DMPAPER_LETTER, "nor Legal"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ForeignRecord(c.orientation, c.paper, 70);
        memcpy(DocumentPrintRecord(CurrentDocument), bytes.data(), bytes.size());
        ReadPaperList(DocumentPrintRecord(CurrentDocument));
        const DEVMODEW* record = DocumentPrintRecord(CurrentDocument);
        EXPECT_STREQ(record->dmDeviceName, StandInPrinterName().substr(0, 31).c_str()) << c.what;
        EXPECT_EQ(record->dmOrientation, c.orientation) << c.what;
        EXPECT_EQ(record->dmPaperSize, c.keptPaper) << c.what;
        EXPECT_EQ(record->dmScale, 70) << c.what;
        EXPECT_EQ(record->dmCopies, 3) << c.what;
    }
}

TEST_F(PageMetricsTest, AdaptingNeverWritesPastAShortRecord)
{
    std::vector<uint8_t> bytes = ForeignRecord(DMORIENT_LANDSCAPE, DMPAPER_A4, 100);
    const size_t shortSize = 120;
    bytes.resize(shortSize + 64);
    std::fill(bytes.begin() + shortSize, bytes.end(), 0xAB);
    AdaptPrintRecordToPrinter(reinterpret_cast<DEVMODEW*>(bytes.data()), shortSize);
    for (size_t i = shortSize; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0xAB) << "byte " << i;
    EXPECT_STREQ(reinterpret_cast<const DEVMODEW*>(bytes.data())->dmDeviceName,
                 StandInPrinterName().substr(0, 31).c_str());
}

TEST_F(PageMetricsTest, WithoutAPrinterARecordIsCleared)
{
    std::vector<uint8_t> bytes = ForeignRecord(DMORIENT_LANDSCAPE, DMPAPER_A4, 100);
    UseNoPrinter();
    AdaptPrintRecordToPrinter(reinterpret_cast<DEVMODEW*>(bytes.data()), bytes.size());
    for (uint8_t b : bytes)
        ASSERT_EQ(b, 0);
}

} // namespace
