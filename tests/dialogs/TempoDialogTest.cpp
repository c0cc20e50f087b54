// Measures > Tempo as a user meets it: the real dialog on a laid-out score,
// typed into and clicked, and the measures' tempos and tempo changes read
// back after OK; values the score cannot store are refused with the alert.
#include "MeasureDialogFixture.h"

#include <utility>

#include "frame/Frame.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

// These are the four radio buttons, then their fields. The field ids do not follow the order of
// the buttons: the Add field's id lies between those of From and To.
constexpr int kSetAll = 1102;
constexpr int kPercent = 1103;
constexpr int kSmooth = 1104;
constexpr int kAdd = 1105;
constexpr int kSetAllField = 1106;
constexpr int kPercentField = 1107;
constexpr int kFromField = 1108;
constexpr int kAddField = 1109;
constexpr int kToField = 1110;

using TempoChanges = std::vector<std::pair<int, int>>;   // time, tempo

// Collects the live tempo changes in record order, so a whole measure can be compared with one
// list. Deleted records are passed over, and a measure without changes gives an empty list.
TempoChanges ChangesOf(int measure)
{
    TempoChanges changes;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        if (EventKind(record) == KindTempo)
            changes.emplace_back(EventTime(record), TempoChangeValue(record));
    });
    return changes;
}

// The stored tempo counts quarters per minute whatever the meter. A 6/8 measure holding 120 is
// therefore shown as 80 in the dialog.
int TempoOf(int measure)
{
    return DocumentMeasure(measure)->attr.tempo;
}

// Gives a measure a meter: 6/8 counted in dotted quarters, or 4/4.
void SetMeter(int measure, bool sixEight)
{
    MeasureAttributes& attr = DocumentMeasure(measure)->attr;
    attr.beats = sixEight ? 6 : 4;
    attr.beatValue = sixEight ? 8 : 4;
    // A quarter is 240 ticks and a dotted quarter 360. A 6/8 measure thus has two counted beats in
    // its 720 ticks although its upper number is 6, and a tempo is shown as stored x 240 /
    // beatTicks.
    attr.beatTicks = sixEight ? 360 : 240;
    attr.measureTicks = sixEight ? 720 : 960;
}
void MakeSixEight(int measure)
{
    SetMeter(measure, true);
}

// A stand-in for the tempo window that counts the refresh requests it gets.
std::vector<WPARAM> g_tempoRefreshes;
LRESULT CALLBACK TempoWindowStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgShowCaretTempo)
        g_tempoRefreshes.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

class TempoDialogTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        OpenMeasures(6);
        // Gives every measure the same known tempo, so one outside a range can be checked simply
        // by its still being 120.
        for (int m = 0; m < 6; ++m)
            DocumentMeasure(m)->attr.tempo = 120;
    }

    void RunTempo(std::function<void(HWND)> script)
    {
        Run(L"Change Tempo", [] { RunTempoDialog(); }, std::move(script));
    }

    // Selects measures first..last (indexes) as the range of the dialog.
    static void SelectMeasures(int first, int last)
    {
        // Both ends belong to the range and count from 0, while the dialog's own range fields
        // count from 1. The selection is switched on separately afterwards.
        SelectStaffMeasureRange(1, static_cast<int16_t>(first), static_cast<int16_t>(last), 0, 0);
        HasSelection(*CurrentSelection) = 1;
    }

    // Runs the dialog over the range with one mode: its fields typed in the
    // order given, then OK.
    void Apply(int first, int last, int mode, std::vector<std::pair<int, std::wstring>> fields)
    {
        // The way is chosen before the typing, but typing into a field also chooses that field's
        // way. The fields passed must therefore belong to the mode given, or the last one typed
        // would decide what OK does.
        SelectMeasures(first, last);
        RunTempo([&](HWND dialog) {
            Press(dialog, mode);
            for (const auto& [field, text] : fields)
                Type(dialog, field, text);
            Press(dialog, IDOK);
        });
    }
};

// ---------------------------------------------------------------------------
// The fields show tempos in the beat of the range's first measure.

TEST_F(TempoDialogTest, FieldsShowTheFirstMeasuresTempoInItsBeat)
{
    struct Case {
        const char* name;
        bool sixEight;
        int stored;
        const wchar_t* shown;
        const wchar_t* largest;   // what typing 999 into Set all leaves
    };
    // Shown values are the stored ones divided by 1.5 in 6/8: 120 gives 80 and 15 gives 10. The
    // upper limit of 400 quarters becomes 266.7 there, rounded to 267.
    const Case cases[] = {
        {"4/4 counts quarters", false, 120, L"120", L"400"},
        {"6/8 counts dotted quarters", true, 120, L"80", L"267"},
        {"slow 6/8", true, 15, L"10", L"267"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMeter(2, c.sixEight);
        DocumentMeasure(2)->attr.tempo = static_cast<int16_t>(c.stored);
        // No range is selected in this test, so the measure with the caret supplies the tempo that
        // the fields show.
        SetCaret(2);
        std::wstring setAll, from, to, percent, add, largest;
        int caretWhileUp = -1;
        RunTempo([&](HWND dialog) {
            caretWhileUp = CurrentView->caretMeasure;
            setAll = Text(dialog, kSetAllField);
            from = Text(dialog, kFromField);
            to = Text(dialog, kToField);
            percent = Text(dialog, kPercentField);
            add = Text(dialog, kAddField);
            // Comes after the other fields have been read. A number that is too large is corrected
            // during typing, so the field already holds the limit when it is read back.
            Type(dialog, kSetAllField, L"999");
            largest = Text(dialog, kSetAllField);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(caretWhileUp, 2);
        EXPECT_EQ(setAll, c.shown);
        EXPECT_EQ(from, c.shown);
        EXPECT_EQ(to, c.shown);
        EXPECT_EQ(percent, L"100");
        EXPECT_EQ(add, L"0");
        EXPECT_EQ(largest, c.largest);
        EXPECT_EQ(TempoOf(2), c.stored) << "Cancel changes nothing";
    }
}

// The dialog works in the beat of the range's first measure while it is up
// and gives the caret back afterwards, on OK and on Cancel.
TEST_F(TempoDialogTest, CaretMeasureIsPutBackOnOkAndCancel)
{
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        // The caret stands outside the selected range, so the two places can be told apart:
        // measure 1 while the dialog is up, measure 4 again afterwards.
        SetCaret(4);
        SelectMeasures(1, 2);
        int caretWhileUp = -1;
        RunTempo([&](HWND dialog) {
            caretWhileUp = CurrentView->caretMeasure;
            Press(dialog, button);
        });
        EXPECT_EQ(caretWhileUp, 1);
        EXPECT_EQ(CurrentView->caretMeasure, 4);
    }
}

// ---------------------------------------------------------------------------
// The four ways of changing

TEST_F(TempoDialogTest, SetAllStoresTheTypedTempoInEachMeasuresOwnBeat)
{
    MakeSixEight(0);
    MakeSixEight(1);
    // Time 360 is the second beat of the 6/8 measure, inside the range that is about to get one
    // tempo throughout.
    InsertTempoChange(1, 360, 200);
    // The typed 80 is converted for each measure by itself: 80 x 360 / 240 = 120 in the two 6/8
    // measures, and 80 unchanged in the 4/4 one.
    Apply(0, 2, kSetAll, {{kSetAllField, L"80"}});
    EXPECT_EQ(TempoOf(0), 120) << "80 dotted quarters in 6/8";
    EXPECT_EQ(TempoOf(1), 120);
    EXPECT_EQ(TempoOf(2), 80) << "80 quarters in 4/4";
    EXPECT_EQ(TempoOf(3), 120) << "after the range";
    EXPECT_TRUE(ChangesOf(1).empty()) << "set all removes the tempo changes inside the measures";
    EXPECT_EQ(CurrentDocument->header.measureHead.node.attr.tempo, 120) << "the first measure is the template";
    EXPECT_TRUE(CurrentDocument->header.modified);
}

TEST_F(TempoDialogTest, PercentageAndAddChangeTempoChangesTooAndStayInRange)
{
    struct Case {
        const char* name;
        int mode;
        int field;
        const wchar_t* typed;
        int tempo;                // of the measure before
        int change;               // a tempo change at time 480 before
        int expectedTempo;
        int expectedChange;
    };
    // Results are rounded and then held between 10 and 400. Half of 15 is 7.5 and becomes 10, 150
    // percent of 101 is 151.5 and becomes 152, and of 300 is 450 and becomes 400. Adding 25 to 390
    // gives 415, again held at 400.
    const Case cases[] = {
        {"half of 15 is held at 10", kPercent, kPercentField, L"50", 15, 200, 10, 100},
        {"150 percent", kPercent, kPercentField, L"150", 101, 300, 152, 400},
        {"adding -400 to 300 is held at 10", kAdd, kAddField, L"-400", 300, 390, 10, 10},
        {"adding 25", kAdd, kAddField, L"25", 120, 390, 145, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int m = 1; m <= 2; ++m) {
            DocumentMeasure(m)->attr.tempo = static_cast<int16_t>(c.tempo);
            InsertTempoChange(static_cast<int16_t>(m), 480, static_cast<int16_t>(c.change));
        }
        Apply(1, 2, c.mode, {{c.field, c.typed}});
        for (int m = 1; m <= 2; ++m) {
            EXPECT_EQ(TempoOf(m), c.expectedTempo) << "measure " << m;
            EXPECT_EQ(ChangesOf(m), (TempoChanges{{480, c.expectedChange}})) << "measure " << m;
        }
        EXPECT_EQ(TempoOf(0), 120) << "before the range";
        EXPECT_EQ(TempoOf(3), 120) << "after the range";
        // The next case inserts its own change at the same time, so the present ones have to go
        // first. They are only marked during the walk, and the measure is compacted once the walk
        // is over, because records must not move under it.
        for (int m = 1; m <= 2; ++m) {
            ForEachLive(DocumentMeasure(m), [](uint8_t* record) {
                if (EventKind(record) == KindTempo)
                    MarkEventDeleted(record);
            });
            CompactMeasure(static_cast<int16_t>(m));
        }
    }
}

TEST_F(TempoDialogTest, SmoothChangeRampsBeatByBeatOverTheRange)
{
    // Lies between two beats, where the ramp writes nothing. If it were kept it would show up as
    // an extra entry in the list below.
    InsertTempoChange(1, 120, 300);   // replaced by the ramp
    Apply(0, 1, kSmooth, {{kFromField, L"60"}, {kToField, L"120"}});
    // B = 8 beats: 60 + k x 60 / 8, rounded to nearest; the last beat does
    // not reach 120.
    EXPECT_EQ(TempoOf(0), 60);
    // A measure's first beat goes into its own tempo and the others into changes 240 ticks apart.
    // The steps are 7.5, so the beats are 60, 67.5, 75 and 82.5, with halves rounded up to 68 and
    // 83.
    EXPECT_EQ(ChangesOf(0), (TempoChanges{{240, 68}, {480, 75}, {720, 83}}));
    EXPECT_EQ(TempoOf(1), 90);
    // The ramp runs on across the barline without starting anew: the fifth beat is 60 + 4 x 7.5 =
    // 90, and the eighth is 112.5, stored as 113.
    EXPECT_EQ(ChangesOf(1), (TempoChanges{{240, 98}, {480, 105}, {720, 113}}));
    EXPECT_EQ(TempoOf(2), 120) << "after the range";
}

TEST_F(TempoDialogTest, ALastNumberBelowTheFirstIsCorrectedAtOk)
{
    SetCaret(0);
    RunTempo([&](HWND dialog) {
        Type(dialog, kRangeFirstField, L"4");   // "to" follows to 4
        Type(dialog, kRangeLastField, L"2");    // accepted while typing
        Press(dialog, kSetAll);
        Type(dialog, kSetAllField, L"90");
        Press(dialog, IDOK);                    // "to" corrected to 4 at OK
        // Covers both ways OK may act on the corrected range, closing at once or staying up to
        // show the new number. The second press happens only if the window still exists.
        if (IsWindow(dialog))
            Press(dialog, IDOK);
    });
    EXPECT_EQ(TempoOf(2), 120);
    // Number 4 in the dialog is index 3 here. Its neighbours stay at 120, which shows that the
    // corrected range is one measure long.
    EXPECT_EQ(TempoOf(3), 90);
    EXPECT_EQ(TempoOf(4), 120);
    EXPECT_EQ(CurrentSelection->firstMeasure, 3);
    EXPECT_EQ(CurrentSelection->lastMeasure, 3);
    EXPECT_TRUE(MeasureRangeMarked(*CurrentSelection));
}

// ---------------------------------------------------------------------------
// Typing and clicking

TEST_F(TempoDialogTest, TypingChoosesTheWayAndClickingAWayFocusesItsField)
{
    const std::pair<int, int> typed[] = {
        {kSetAllField, kSetAll}, {kPercentField, kPercent}, {kFromField, kSmooth}, {kToField, kSmooth},
        {kAddField, kAdd}};
    std::vector<int> checkedAfterTyping;
    std::vector<int> focusedAfterClick;
    std::wstring addBelow;
    RunTempo([&](HWND dialog) {
        for (const auto& [field, radio] : typed) {
            Type(dialog, field, L"7");
            checkedAfterTyping.push_back(Checked(dialog, radio) ? radio : 0);
        }
        // Smooth has two fields, and a click on it goes to From.
        for (int radio : {kSetAll, kPercent, kSmooth, kAdd}) {
            Press(dialog, radio);
            // GetFocus knows only the windows of the calling thread's input queue, so this works
            // only while the script shares that queue with the dialog.
            focusedAfterClick.push_back(GetDlgCtrlID(GetFocus()));
        }
        // A negative number is accepted here, but it is held at -400 while it is typed.
        Type(dialog, kAddField, L"-999");
        addBelow = Text(dialog, kAddField);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(checkedAfterTyping, (std::vector<int>{kSetAll, kPercent, kSmooth, kSmooth, kAdd}));
    EXPECT_EQ(focusedAfterClick, (std::vector<int>{kSetAllField, kPercentField, kFromField, kAddField}));
    EXPECT_EQ(addBelow, L"-400");
}

TEST_F(TempoDialogTest, TheChosenWayIsRememberedForTheNextRun)
{
    std::vector<bool> shown;
    // Every way is confirmed with its fields untouched: adding 0, a ramp from 120 to 120 and 100
    // percent. The way is remembered all the same, and every tempo stays as it was.
    for (int way : {kAdd, kSmooth, kPercent}) {
        RunTempo([&](HWND dialog) {
            Press(dialog, way);
            Press(dialog, IDOK);
        });
        RunTempo([&](HWND dialog) {
            shown.push_back(Checked(dialog, way));
            Press(dialog, IDCANCEL);
        });
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true}));
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(TempoOf(m), 120) << "unchanged values change nothing";
}

// ---------------------------------------------------------------------------
// Values the score cannot store

TEST_F(TempoDialogTest, TemposOutOfRangeAreRefusedWithTheAlert)
{
    struct Case {
        const char* name;
        bool sixEight;
        int mode;
        std::vector<std::pair<int, std::wstring>> fields;
        int offending;
    };
    // The check at OK works on the converted quarters, which must lie between 10 and 400. 267
    // passes as the field's own limit, but 267 x 1.5 = 400.5 rounds to 401. At the other end 5 x
    // 1.5 = 7.5 rounds to 8.
    const Case cases[] = {
        {"set all: 267 dotted quarters are 401 quarters", true, kSetAll, {{kSetAllField, L"267"}}, kSetAllField},
        {"set all: 5 dotted quarters are 8 quarters", true, kSetAll, {{kSetAllField, L"5"}}, kSetAllField},
        {"set all: 9 quarters", false, kSetAll, {{kSetAllField, L"9"}}, kSetAllField},
        {"smooth: from checked first", false, kSmooth, {{kFromField, L"9"}, {kToField, L"5"}}, kFromField},
        {"smooth: to", false, kSmooth, {{kFromField, L"60"}, {kToField, L"5"}}, kToField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMeter(1, c.sixEight);
        DocumentMeasure(1)->attr.tempo = 120;
        SelectMeasures(1, 1);
        // Each case counts its own alerts, so the texts of the case before must not remain.
        g_boxTexts.clear();
        bool stayed = false;
        int focused = 0;
        // Closes off any earlier edit first, so that an undo found after the dialog could only
        // have come from this run.
        EndPendingEdit();
        RunTempo([&](HWND dialog) {
            Press(dialog, c.mode);
            for (const auto& [field, text] : c.fields)
                Type(dialog, field, text);
            Press(dialog, IDOK);
            // A refused OK leaves the dialog open with the focus in the field at fault. Both are
            // noted before Cancel, which the script needs to end the run.
            stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            focused = GetDlgCtrlID(GetFocus());
            Press(dialog, IDCANCEL);
        });
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_NE(g_boxTexts[0].find(L"This tempo is out of range."), std::wstring::npos);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(focused, c.offending);
        EXPECT_EQ(TempoOf(1), 120);
        EXPECT_FALSE(CurrentUndo->holdsUndo) << "nothing was changed";
    }
}

// ---------------------------------------------------------------------------
// Undo and the tempo window

TEST_F(TempoDialogTest, OneUndoPutsEveryTempoBackAndTheTempoWindowIsTold)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TempoWindowStandIn;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TempoStandIn";
    RegisterClassW(&windowClass);
    HWND tempoWindow = CreateWindowW(L"TempoStandIn", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     windowClass.hInstance, nullptr);
    const WindowEntry saved = WindowTable[kTempoWindow];
    WindowTable[kTempoWindow].open = 1;
    WindowTable[kTempoWindow].window = tempoWindow;
    g_tempoRefreshes.clear();

    InsertTempoChange(2, 240, 150);
    Apply(1, 3, kSmooth, {{kFromField, L"100"}, {kToField, L"200"}});
    // Restored before the window is destroyed and before the first ASSERT, which could end the
    // test early. The table then cannot go on pointing at a window that no longer exists.
    WindowTable[kTempoWindow] = saved;
    DestroyWindow(tempoWindow);

    EXPECT_EQ(g_tempoRefreshes, (std::vector<WPARAM>{1}));
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 16) << "Change Tempo";
    EXPECT_EQ(TempoOf(1), 100);
    // One call has to take back the whole ramp over three measures. The change at 240 that the
    // ramp had replaced returns, and the changes it wrote into measure 1 are gone.
    UndoRedo();
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(TempoOf(m), 120) << "measure " << m;
    EXPECT_EQ(ChangesOf(2), (TempoChanges{{240, 150}}));
    EXPECT_TRUE(ChangesOf(1).empty());
}

} // namespace
