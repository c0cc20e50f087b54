// The dialog runner on real dialogs: tool windows disabled only by the
// outermost dialog, a dialog owned by a tool window, a template that cannot
// be loaded, and the launchers' help topic.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"

namespace {

constexpr uint16_t kPrintingTemplate = 1021;

// What the dialog procedure saw, by depth.
struct Seen {
    uint32_t depth;
    uint32_t help;
    std::vector<BOOL> enabled;   // frame, Staff Sheet, a palette panel
};

struct RunnerFixture : ::testing::Test {
    HWND frame = nullptr;
    HWND sheet = nullptr;
    HWND panel = nullptr;
    WindowEntry saved[kWindowTableEntries];

    static inline RunnerFixture* current = nullptr;
    std::vector<Seen> seen;
    std::vector<BOOL> enabledBetween;   // after the inner dialog, inside the outer one
    bool nest = false;
    HWND innerOwner = nullptr;
    int innerResult = 0;

    void SetUp() override
    {
        memcpy(saved, WindowTable, sizeof saved);
        memset(WindowTable, 0, sizeof WindowTable);
        frame = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        sheet = CreateWindowExW(0, L"STATIC", L"sheet", WS_POPUP | WS_VISIBLE, 310, 0, 100, 100, frame, nullptr,
                                nullptr, nullptr);
        panel = CreateWindowExW(0, L"STATIC", L"panel", WS_POPUP | WS_VISIBLE, 420, 0, 100, 100, frame, nullptr,
                                nullptr, nullptr);
        WindowTable[kFrameWindow] = {1, 0, {}, {}, frame, 0, {}};
        WindowTable[kStaffSheetWindow] = {1, 0, {}, {}, sheet, 0, {}};
        WindowTable[kFirstPaletteWindow] = {1, 0, {}, {}, panel, 0, {}};
        current = this;
    }

    void TearDown() override
    {
        DestroyWindow(panel);
        DestroyWindow(sheet);
        DestroyWindow(frame);
        memcpy(WindowTable, saved, sizeof saved);
        current = nullptr;
    }

    std::vector<BOOL> Enabled() const
    {
        return {IsWindowEnabled(frame), IsWindowEnabled(sheet), IsWindowEnabled(panel)};
    }

    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM, LPARAM param)
    {
        if (message != WM_INITDIALOG)
            return FALSE;
        RunnerFixture& f = *current;
        f.seen.push_back({ModalDialogDepth, HelpContext, f.Enabled()});
        if (f.nest && ModalDialogDepth == 1) {
            f.innerResult = f.innerOwner ? RunModalDialog(f.innerOwner, kPrintingTemplate, Proc, 9)
                                         : RunDialogWithHelp(kPrintingTemplate, Proc, 222);
            f.enabledBetween = f.Enabled();
        }
        EndDialog(dialog, param);
        return TRUE;
    }
};

const std::vector<BOOL> kAllEnabled = {TRUE, TRUE, TRUE};
const std::vector<BOOL> kAllDisabled = {FALSE, FALSE, FALSE};

TEST_F(RunnerFixture, OnlyTheOutermostDialogDisablesAndEnablesTheToolWindows)
{
    nest = true;
    HelpContext = 5;
    EXPECT_EQ(RunDialogWithHelp(kPrintingTemplate, Proc, 111), 0) << "the launcher hands 0 to the procedure";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].depth, 1u);
    EXPECT_EQ(seen[0].help, 111u);
    EXPECT_EQ(seen[0].enabled, kAllDisabled);
    EXPECT_EQ(seen[1].depth, 2u);
    EXPECT_EQ(seen[1].help, 222u) << "the nested launcher's topic";
    EXPECT_EQ(seen[1].enabled, kAllDisabled);
    EXPECT_EQ(enabledBetween, kAllDisabled) << "the inner dialog leaves them as the outer one left them";
    EXPECT_EQ(HelpContext, 5u) << "both launchers put their topics back";
    EXPECT_EQ(ModalDialogDepth, 0u);
    EXPECT_EQ(Enabled(), kAllEnabled);
}

TEST_F(RunnerFixture, ADialogOwnedByAToolWindowKeepsThatWindowEnabled)
{
    // While the dialog runs the system disables its owner; the runner leaves
    // the owner to it, so that the owner is enabled again afterwards.
    EXPECT_EQ(RunModalDialog(sheet, kPrintingTemplate, Proc, 300), 300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].enabled, kAllDisabled);
    EXPECT_EQ(Enabled(), kAllEnabled);
    EXPECT_EQ(GetFocus(), sheet) << "the owner gets the focus back";

    // A nested dialog owned by the Staff Sheet inside a dialog of the frame
    // changes nothing: the sheet stays disabled until the outer one ends.
    seen.clear();
    nest = true;
    innerOwner = sheet;
    EXPECT_EQ(RunModalDialog(nullptr, kPrintingTemplate, Proc, 4), 4);
    EXPECT_EQ(innerResult, 9);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].enabled, kAllDisabled);
    EXPECT_EQ(Enabled(), kAllEnabled);
}

TEST_F(RunnerFixture, ResultsAreCutTo16Bits)
{
    EXPECT_EQ(RunModalDialog(nullptr, kPrintingTemplate, Proc, 0x12345), 0x2345);
    EXPECT_EQ(RunModalDialog(nullptr, kPrintingTemplate, Proc, 0xFFFF), -1);
}

TEST_F(RunnerFixture, AMissingTemplateGivesMinusOneAndRestoresEverything)
{
    HelpContext = 7;
    EXPECT_EQ(RunDialogWithHelp(4, Proc, 50), -1);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ModalDialogDepth, 0u);
    EXPECT_EQ(HelpContext, 7u);
    EXPECT_EQ(Enabled(), kAllEnabled);
    EXPECT_EQ(GetFocus(), frame) << "the owner gets the focus back";
}

TEST_F(RunnerFixture, NoHelpTopicLeavesTheCurrentOne)
{
    HelpContext = 33;
    RunDialogWithHelp(kPrintingTemplate, Proc, kNoHelpTopic);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].help, 33u);
}

} // namespace
