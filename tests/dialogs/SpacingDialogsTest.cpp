// The Spacing dialog, its Shift variant and Measures per System on a
// laid-out score in its score window: which options a range allows, what OK
// spaces and what it leaves for Undo, what Cancel puts back, and how many
// measures the systems hold afterwards.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

constexpr int kEngravers = 2021;
constexpr int kMathematical = 2022;
constexpr int kAdjustWidths = 2023;
constexpr int kAdjustSystems = 2024;
constexpr int kLyrics = 2025;
constexpr int kAllStaves = 2026;
constexpr int kOnlyThisSystem = 1391;
constexpr int kAllRemaining = 1392;
constexpr int kMeasuresField = 1393;

bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

// Puts every note of a staff in a measure at x 0, as no spacing leaves them.
void Unspace(int measure, int staff)
{
    // The x is written directly into the records, and zero then serves as the mark that Spaced
    // looks for.
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* record) {
        if (EventStaff(record) == staff && EventKind(record) == KindNote)
            SetEventX(record, 0);
    });
}

// One note with a non-zero x is enough. A staff without notes in the measure counts as not spaced.
bool Spaced(int measure, int staff)
{
    bool spaced = false;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        if (EventStaff(record) == staff && EventKind(record) == KindNote && EventX(record) != 0)
            spaced = true;
    });
    return spaced;
}

class SpacingDialogTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        // Every test starts from the default options, which the Cancel test relies on:
        // mathematical and allStaves off, lyrics on.
        SpacingSettings = SpacingOptions{};
        MeasuresPerSystemScope = 0;
    }

    // Twelve measures, four to a system: systems of indexes 0-3, 4-7, 8-11.
    void OpenTwelve()
    {
        OpenMeasures(12);
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(CurrentDocument->header.systemCount, 3);
    }

    // Takes measure indexes from zero, whereas the dialog's range fields count from one: index 4
    // is typed as 5.
    static void Select(int first, int last)
    {
        SelectStaffMeasureRange(1, static_cast<int16_t>(first), static_cast<int16_t>(last), 0, 1);
        HasSelection(*CurrentSelection) = 1;
    }

    void RunSpacing(std::function<void(HWND)> script)
    {
        Run(L"Spacing", [] { RunSpacingDialog(); }, std::move(script));
    }
};

// ---------------------------------------------------------------------------
// Which options a range allows

TEST_F(SpacingDialogTest, AdjustOptionsNeedARangeOfWholeSystems)
{
    struct Case {
        const char* name;
        const wchar_t* first;
        const wchar_t* last;
        bool allowed;
    };
    // As the fields count, systems start at 1, 5 and 9 and end at 4, 8 and 12. So 2-4 fails by its
    // start and 5-10 by its end. A refused range must stay first, because the loop below expects
    // the check mark to be gone from the first case on.
    const Case cases[] = {
        {"starts in the middle of a system", L"2", L"4", false},
        {"ends in the middle of a system", L"5", L"10", false},
        {"exactly two whole systems", L"5", L"12", true},
        {"one whole system", L"1", L"4", true},
    };
    OpenTwelve();
    // Set before the dialog opens, so that the selected second system, indexes 4 to 7, shows the
    // option both enabled and checked.
    SpacingSettings.adjustWidths = 1;
    Select(4, 7);
    bool initiallyChecked = false;
    // States are recorded while the dialog is open and compared after it has closed, each under
    // its case's name.
    struct Seen {
        bool widths, systems, widthsChecked;
    };
    std::vector<Seen> seen;
    RunSpacing([&](HWND dialog) {
        SavePicture(dialog, L"spacing.png");
        initiallyChecked = Enabled(dialog, kAdjustWidths) && Checked(dialog, kAdjustWidths);
        for (const Case& c : cases) {
            // The range is judged after each field, so the first case passes through 2-8 on its
            // way to 2-4.
            Type(dialog, kRangeFirstField, c.first);
            Type(dialog, kRangeLastField, c.last);
            seen.push_back({Enabled(dialog, kAdjustWidths), Enabled(dialog, kAdjustSystems),
                            Checked(dialog, kAdjustWidths)});
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(initiallyChecked) << "a selected whole system offers the option, checked from its setting";
    // Guards the loop, which indexes cases by the position in seen.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].widths, cases[i].allowed);
        EXPECT_EQ(seen[i].systems, cases[i].allowed);
        // The mark does not return with a later range that allows the option: 5-12 enables it
        // again but leaves it unchecked.
        EXPECT_FALSE(seen[i].widthsChecked) << "a range that greyed the option out cleared its setting";
    }
    EXPECT_EQ(SpacingSettings.adjustWidths, 1) << "Cancel puts the setting back";
}

TEST_F(SpacingDialogTest, LinearViewNeverOffersTheAdjustOptions)
{
    OpenTwelve();
    ToggleLinearView();
    ASSERT_TRUE(CurrentView->linearView);
    // The whole score consists of whole systems, so only the linear view can be what disables the
    // options.
    Select(0, 11);
    // Both start as true so that a script that never ran fails the expectations below.
    bool widths = true, systems = true;
    RunSpacing([&](HWND dialog) {
        widths = Enabled(dialog, kAdjustWidths);
        systems = Enabled(dialog, kAdjustSystems);
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(widths);
    EXPECT_FALSE(systems);
}

TEST_F(SpacingDialogTest, AdjustingMeasuresPerSystemAlsoAdjustsWidths)
{
    OpenTwelve();
    // A whole system is needed here, or the option to press would be disabled.
    Select(0, 3);
    bool widths = false;
    RunSpacing([&](HWND dialog) {
        Press(dialog, kAdjustSystems);
        widths = Checked(dialog, kAdjustWidths);
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(widths);
}

// ---------------------------------------------------------------------------
// What OK does

TEST_F(SpacingDialogTest, OkSpacesTheCaretStaffOfTheRangeUnderFixSpacing)
{
    OpenTwelve();
    SetCaret(0, 0);
    // Measures 4 and 5 lie in the range typed below and 9 lies outside it. Both staves are cleared
    // so that the one without the caret can show that it was left alone.
    for (int m : {4, 5, 9})
        for (int staff : {0, 1})
            Unspace(m, staff);
    RunSpacing([&](HWND dialog) {
        // No selection is made first: the range comes from these fields, and 5 to 6 means indexes
        // 4 and 5.
        Type(dialog, kRangeFirstField, L"5");
        Type(dialog, kRangeLastField, L"6");
        Press(dialog, kMathematical);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(Spaced(4, 0));
    EXPECT_TRUE(Spaced(5, 0));
    EXPECT_FALSE(Spaced(4, 1)) << "only the caret's staff without All Staves";
    EXPECT_FALSE(Spaced(9, 0)) << "outside the range";
    EXPECT_TRUE(CurrentUndo->holdsUndo);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 24) << "Fix Spacing";
    // OK leaves the spaced range selected, again as indexes from zero.
    EXPECT_EQ(CurrentSelection->firstMeasure, 4);
    EXPECT_EQ(CurrentSelection->lastMeasure, 5);
    EXPECT_TRUE(MeasureRangeMarked(*CurrentSelection));
    EXPECT_EQ(SpacingSettings.mathematical, 1) << "OK keeps the settings";
}

TEST_F(SpacingDialogTest, AdjustingMeasuresPerSystemRunsToTheEndWithoutUndo)
{
    OpenTwelve();
    Select(4, 7);
    // Undo must hold something beforehand, or finding it empty afterwards would not show that OK
    // cleared it.
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    // Measure 10 is in the third system, beyond the selected 4 to 7, so it is spaced only if the
    // range was extended.
    for (int staff : {0, 1})
        Unspace(10, staff);
    RunSpacing([&](HWND dialog) {
        Press(dialog, kAdjustSystems);
        Press(dialog, kAllStaves);
        Press(dialog, IDOK);
    });
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "Edit > Undo is empty";
    EXPECT_EQ(CurrentSelection->firstMeasure, 4);
    EXPECT_EQ(CurrentSelection->lastMeasure, CurrentDocument->header.measureCount - 1);
    EXPECT_TRUE(Spaced(10, 0)) << "the range ran on to the end of the score";
    EXPECT_TRUE(Spaced(10, 1)) << "all staves";
    // This option was never pressed: choosing to adjust measures per system switched it on as
    // well.
    EXPECT_EQ(SpacingSettings.adjustWidths, 1);
    EXPECT_EQ(SpacingSettings.adjustMeasuresPerSystem, 1);
}

TEST_F(SpacingDialogTest, CancelPutsTheSettingsBackAndShiftUsesTheConfirmedOnes)
{
    OpenTwelve();
    SetCaret(2, 0);
    // Each press flips an option from its default, so lyrics goes off here and must come back on
    // after Cancel.
    RunSpacing([&](HWND dialog) {
        Press(dialog, kMathematical);
        Press(dialog, kLyrics);
        Press(dialog, kAllStaves);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(SpacingSettings.mathematical, 0);
    EXPECT_EQ(SpacingSettings.lyrics, 1);
    EXPECT_EQ(SpacingSettings.allStaves, 0);

    RunSpacing([&](HWND dialog) {
        Press(dialog, kAllStaves);
        Press(dialog, IDOK);
    });
    // AlignSpacingNow below works from this stored setting, so there is no point in going on
    // without it.
    ASSERT_EQ(SpacingSettings.allStaves, 1);

    // The Shift variant: the selection's measures at once, no dialog.
    Select(8, 9);
    for (int staff : {0, 1})
        Unspace(8, staff);
    // Cleared by hand so that finding it set afterwards shows AlignSpacingNow marked the range.
    MeasureRangeMarked(*CurrentSelection) = 0;
    AlignSpacingNow();
    EXPECT_TRUE(Spaced(8, 0));
    EXPECT_TRUE(Spaced(8, 1)) << "All Staves as confirmed with OK";
    EXPECT_TRUE(MeasureRangeMarked(*CurrentSelection));
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 24);
}

// ---------------------------------------------------------------------------
// Measures per System

struct SystemsCase {
    const char* name;
    // Holds the control id of the button to press, not the value that is stored in
    // MeasuresPerSystemScope.
    int scope;                        // radio button
    std::vector<int> measuresPerSystem;
    int pages;
};

// Joins the dialog fixture with the parameter, so the test has both OpenMeasures and GetParam.
class MeasuresPerSystem : public SpacingDialogTest, public testing::WithParamInterface<SystemsCase> {};

TEST_P(MeasuresPerSystem, SetsTheSystemOrItAndTheFollowingOnes)
{
    const SystemsCase& c = GetParam();
    OpenMeasures(14, 3);   // systems of 3, 3, 3, 3 and 2 measures, two to a page
    ASSERT_EQ(CurrentDocument->header.systemCount, 5);
    // A selection is made so that its disappearance after OK can be seen.
    SelectStaffMeasureRange(1, 0, 0, 0, 0);
    HasSelection(*CurrentSelection) = 1;
    std::wstring shown;
    // The property holds the system's index itself in place of a pointer. A missing property reads
    // as 0, which is why system 2 is used rather than system 0, and -1 would mean the script never
    // ran.
    intptr_t property = -1;
    Run(L"Measures per System", [] { RunMeasuresPerSystemDialog(2); }, [&](HWND dialog) {
        SavePicture(dialog, L"measures-per-system.png");
        shown = Text(dialog, kMeasuresField);
        // Must be read before OK, while the window that carries the property still exists.
        property = reinterpret_cast<intptr_t>(GetPropW(dialog, L"THELINE"));
        Press(dialog, c.scope);
        Type(dialog, kMeasuresField, L"4");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(shown, L"3");
    EXPECT_EQ(property, 2) << "the system is kept with the dialog";
    std::vector<int> counts;
    // The system count is read again here because the new layout changes it.
    for (int s = 0; s < CurrentDocument->header.systemCount; ++s)
        counts.push_back(GetSystemNode(static_cast<int16_t>(s))->measureCount);
    EXPECT_EQ(counts, c.measuresPerSystem);
    EXPECT_EQ(CurrentDocument->header.pageCount, c.pages);
    // The chosen scope is remembered as 1 for all remaining systems and 0 for only this one.
    EXPECT_EQ(MeasuresPerSystemScope, c.scope == kAllRemaining ? 1 : 0);
    EXPECT_FALSE(HasSelection(*CurrentSelection));
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "the change cannot be undone";
}

// Systems 0 and 1 keep 3 measures each, leaving 8 of the 14. Four to every remaining system gives
// 4 and 4: four systems on two pages. Only this system takes 4, and the other 4 flow on as 3 and
// 1: five systems, so a third page.
INSTANTIATE_TEST_SUITE_P(Scopes, MeasuresPerSystem,
                         testing::Values(SystemsCase{"all remaining", kAllRemaining, {3, 3, 4, 4}, 2},
                                         SystemsCase{"only this system", kOnlyThisSystem, {3, 3, 4, 3, 1}, 3}));

TEST_F(SpacingDialogTest, MeasuresPerSystemIsCorrectedToOneToThirtyTwo)
{
    OpenMeasures(14, 3);
    std::wstring low, high;
    Run(L"Measures per System", [] { RunMeasuresPerSystemDialog(0); }, [&](HWND dialog) {
        // Here the lower limit also applies while typing, unlike the swing amount, which is
        // corrected upward only at OK.
        Type(dialog, kMeasuresField, L"0");
        low = Text(dialog, kMeasuresField);
        Type(dialog, kMeasuresField, L"40");
        high = Text(dialog, kMeasuresField);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(low, L"1");
    EXPECT_EQ(high, L"32");
    EXPECT_EQ(GetSystemNode(0)->measureCount, 3) << "Cancel changes nothing";
}

} // namespace
