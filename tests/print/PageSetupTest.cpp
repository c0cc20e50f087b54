// Page Setup run as the user meets it: the common dialog with the program's
// template, the notation size typed into its field, OK or Cancel.
#include "PrinterFixture.h"

#include <string>

#include "dialogs/Dialogs.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class PageSetupTest : public PrinterFixture {
protected:
    void SetUp() override
    {
        PrinterFixture::SetUp();
        Reset();
    }

    // A Letter page at 100 % with half-inch margins.
    void Reset()
    {
        CurrentDocument->header.printScale = 100;
        CurrentSettings->pageSetup = 0;
        ComputePageMetrics();
        CurrentView->pageFrame[0] = 36;
        CurrentView->pageFrame[1] = 36;
        CurrentView->pageFrame[2] = 576;
        CurrentView->pageFrame[3] = 756;
        CurrentDocument->header.modified = 0;
    }

    // Runs Page Setup; the dialog gets `typed` in the notation size field
    // (none: left as it is) and then OK (or Cancel). Returns the field's text
    // after typing.
    std::wstring Run(const wchar_t* typed, bool ok)
    {
        std::wstring shown;
        OnDialog(L"Page Setup", [&](HWND dialog) {
            if (typed)
                SetDlgItemTextW(dialog, kNotationSizeField, typed);
            wchar_t text[32] = L"";
            GetDlgItemTextW(dialog, kNotationSizeField, text, 32);
            shown = text;
            PostMessageW(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
        });
        PageSetupCommand(nullptr);
        return shown;
    }
};

TEST_F(PageSetupTest, OkKeepsTheMarginsAndTakesThePaper)
{
    EXPECT_EQ(Run(nullptr, true), L"100");
    EXPECT_EQ(CurrentView->pageWidth, 612);
    EXPECT_EQ(CurrentView->pageHeight, 792);
    EXPECT_EQ(CurrentView->pageFrame[0], 36);
    EXPECT_EQ(CurrentView->pageFrame[1], 36);
    EXPECT_EQ(CurrentView->pageFrame[2], 576);
    EXPECT_EQ(CurrentView->pageFrame[3], 756);
    EXPECT_EQ(CurrentDocument->header.printScale, 100);
    EXPECT_EQ(CurrentSettings->pageSetup, kMarginsSetByUser);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    EXPECT_EQ(DocumentPrintRecord(CurrentDocument)->dmScale, 100);
}

TEST_F(PageSetupTest, TheNotationSizeFieldIsRangeChecked)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* shown;
        uint16_t stored;
        int width, height;
    };
    const Case cases[] = {
        {L"5", L"5", 10, 6120, 7920},        // kept in the field, raised to 10 when stored
        {L"2000", L"1000", 1000, 61, 79},    // corrected in the field
        {L"50", L"50", 50, 1224, 1584},
    };
    for (const Case& c : cases) {
        Reset();
        EXPECT_EQ(Run(c.typed, true), c.shown) << "typed " << c.stored;
        EXPECT_EQ(CurrentDocument->header.printScale, c.stored);
        EXPECT_EQ(CurrentView->pageWidth, c.width) << "typed " << c.stored;
        EXPECT_EQ(CurrentView->pageHeight, c.height) << "typed " << c.stored;
    }
}

TEST_F(PageSetupTest, MarginsFollowTheNewNotationSize)
{
    Run(L"50", true);
    // 36 points at 100 % are half an inch: at 50 % half an inch is 72 points.
    EXPECT_EQ(CurrentView->pageFrame[0], 72);
    EXPECT_EQ(CurrentView->pageFrame[1], 72);
    EXPECT_EQ(CurrentView->pageFrame[2], 1224 - 72);
    EXPECT_EQ(CurrentView->pageFrame[3], 1584 - 72);
}

TEST_F(PageSetupTest, APercentOfZeroCountsAsAHundred)
{
    CurrentDocument->header.printScale = 0;
    EXPECT_EQ(Run(nullptr, true), L"100");
    EXPECT_EQ(CurrentView->pageWidth, 612);
    EXPECT_EQ(CurrentView->pageFrame[0], 36);
    EXPECT_EQ(CurrentDocument->header.printScale, 100);
}

TEST_F(PageSetupTest, CancelChangesNothingAndEndsTheNewScoreWizard)
{
    NewScoreWizardFlag = 1;
    Run(L"50", false);
    EXPECT_EQ(NewScoreWizardFlag, 0);
    EXPECT_EQ(CurrentDocument->header.printScale, 100);
    EXPECT_EQ(CurrentView->pageWidth, 612);
    EXPECT_EQ(CurrentView->pageFrame[2], 576);
    EXPECT_EQ(CurrentSettings->pageSetup, 0);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(PageSetupTest, NothingWithoutAPrinter)
{
    UseNoPrinter();
    bool shown = false;
    OnDialog(L"Page Setup", [&](HWND dialog) {
        shown = true;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    PageSetupCommand(nullptr);
    EXPECT_FALSE(shown);
    StopDialogWatch();
}

} // namespace
