// The numbered problem alerts: the alert's text, its ending joined without a
// gap, the "Problem!" caption, the stop icon and the owner.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"

namespace {

// One recorded call. The strings are copied because the caller's pointers may no longer be valid
// when a test reads them after the box has "closed".
struct ShownBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT flags;
};
std::vector<ShownBox> g_boxes;

// Stands in for the real box through SetMessageBoxProc, so no modal window stops the run. IDOK is
// the answer the tests expect back from ShowProblemMessage.
int WINAPI RecordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
{
    // A null pointer is stored as an empty string, since a std::wstring must not be built from
    // null.
    g_boxes.push_back({owner, text ? text : L"", caption ? caption : L"", flags});
    return IDOK;
}

class ProblemMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_boxes.clear();
        previous_ = SetMessageBoxProc(RecordBox);
    }
    void TearDown() override { SetMessageBoxProc(previous_); }

private:
    MessageBoxProc previous_ = nullptr;
};

TEST_F(ProblemMessageTest, ShowsTheAlertFollowedByItsEnding)
{
    struct Case {
        int16_t alert;
        int16_t ending;
        const wchar_t* text;
    };
    // An ending of -1 means none. Alert 14 with ending 23 gives "Printer initialization error."
    // plus " Printing has failed."; the space between them belongs to the ending, as the row that
    // shows 23 alone proves.
    const Case cases[] = {
        {11, -1, L"This tempo is out of range."},
        {14, 23, L"Printer initialization error. Printing has failed."},
        {24, 15, L"There is not enough disk space to continue printing."},
        {3, 15, L"There is not enough memory to continue printing."},
        {3, 12, L"There is not enough memory to run Stavio!"},
        {23, -1, L" Printing has failed."},
        {61, -1, L"Cannot change to the same drum\r\nor to an unmapped drum."},
        // An ending without a text appends nothing.
        {11, 99, L"This tempo is out of range."},
    };
    for (const Case& c : cases) {
        // Without this the second row would find two boxes and fail the size check.
        g_boxes.clear();
        EXPECT_EQ(ShowProblemMessage(c.alert, c.ending, nullptr), IDOK);
        ASSERT_EQ(g_boxes.size(), 1u) << "alert " << c.alert;
        EXPECT_EQ(g_boxes[0].text, c.text) << "alert " << c.alert << " ending " << c.ending;
        EXPECT_EQ(g_boxes[0].caption, L"Problem!");
        EXPECT_EQ(g_boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    }
}

TEST_F(ProblemMessageTest, LowMemoryTextsNeedNoLoadingWhenShown)
{
    LoadLowMemoryTexts();
    ShowProblemMessage(3, 15, nullptr);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, L"There is not enough memory to continue printing.");
}

TEST_F(ProblemMessageTest, TheBoxBelongsToTheOwnerGiven)
{
    // A real window that is never shown, as WS_VISIBLE is left out; only its handle is compared.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ShowProblemMessage(13, -1, owner);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].owner, owner);
    EXPECT_EQ(g_boxes[0].text, L"Only 64 staves per page allowed!");
    DestroyWindow(owner);
}

} // namespace
