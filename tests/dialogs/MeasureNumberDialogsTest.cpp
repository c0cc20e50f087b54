// The Measures menu's commands reaching their dialogs, and Measure Numbers
// and Compressed Rests as a user meets them: the real dialogs on a laid-out
// score, typed into and clicked, the score header, settings and measures
// read back after OK.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

using namespace measure_dialogs;

namespace {

// Measure Numbers
constexpr int kAddNumbers = 1180;
constexpr int kEvery = 1181;
constexpr int kEachSystem = 1182;
constexpr int kInterval = 1183;
constexpr int kPickup = 1184;
constexpr int kBox = 1185;
constexpr int kFirstMeasure = 1186;
constexpr int kDistance = 1187;
constexpr int kAbove = 1188;
constexpr int kBelow = 1189;
constexpr int kOffset = 1190;
// The score header's measure-number bytes: options, start with the first
// measure, mode, interval, placement.
enum { kOptions, kStartFirst, kMode, kEveryN, kPlacement };

// Compressed Rests
constexpr int kCompress = 2101;
constexpr int kExpand = 2102;
constexpr int kFill = 2104;
constexpr int kPlayThem = 2105;
// Barline Types' box of the same setting.
constexpr int kPlayRepeats = 1683;

// A control id the dialog lacks also reads as disabled, because GetDlgItem then gives a null
// handle and IsWindowEnabled answers 0 for it.
bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

// Points straight into the current document's header, so a test can write settings through it
// before a dialog opens. It is looked up afresh on each call and so follows a change of
// CurrentDocument.
uint8_t* Numbering()
{
    return CurrentDocument->header.numbering;
}

// Empties a measure: every record goes and each staff row gets a
// whole-measure rest.
void MakeEmpty(int measure)
{
    // Records are only marked during the walk; the measure is compacted after it, so the list is
    // not rearranged under the loop. The rests come last, into a measure already cleared.
    ForEachLive(DocumentMeasure(measure), [](uint8_t* record) { MarkEventDeleted(record); });
    CompactMeasure(static_cast<int16_t>(measure));
    ResetMeasureRests(static_cast<int16_t>(measure), 0);
}

// Adds the launchers of the two dialogs and a range selection to the shared fixture. A script runs
// while its dialog is open and must close it itself with OK or Cancel, or the launcher does not
// return.
class MeasureNumberDialogsTest : public MeasureDialogsTest {
protected:
    void RunNumbers(std::function<void(HWND)> script)
    {
        Run(L"Measure Numbers", [] { RunMeasureNumbersDialog(); }, std::move(script));
    }
    void RunRests(std::function<void(HWND)> script)
    {
        Run(L"Compressed Rests", [] { RunCompressedRestsDialog(); }, std::move(script));
    }
    static void SelectMeasures(int first, int last)
    {
        // HasSelection gives a reference, so the flag is set by plain assignment. Tests that work
        // from the caret instead clear the same flag by hand.
        SelectStaffMeasureRange(1, static_cast<int16_t>(first), static_cast<int16_t>(last), 0, 1);
        HasSelection(*CurrentSelection) = 1;
    }
};

// ---------------------------------------------------------------------------
// The Measures menu: each command opens its dialog with its help topic, and
// Cancel leaves the score as it was. A picture of each dialog for people.

TEST_F(MeasureNumberDialogsTest, EachMeasuresCommandOpensItsDialog)
{
    struct Case {
        int command;
        const wchar_t* caption;
        uint32_t topic;
        const wchar_t* picture;
    };
    const Case cases[] = {
        {IDM_MEASURES_TEMPO, L"Change Tempo", 225, L"d1-change-tempo.png"},
        {IDM_MEASURES_MEASURE_NUMBERS, L"Measure Numbers", 232, L"d1-measure-numbers.png"},
        {IDM_MEASURES_COMPRESSED_RESTS, L"Compressed Rests", 233, L"d1-compressed-rests.png"},
        {IDM_MEASURES_ENDINGS, L"Measure Endings", 230, L"d1-measure-endings.png"},
        {IDM_MEASURES_BARLINE_TYPES, L"Barline Types", 229, L"d1-barline-types.png"},
        {IDM_MEASURES_CODA_PHRASES, L"Coda Phrases", 231, L"d1-coda-phrases.png"},
    };
    OpenMeasures(8);
    // Measures 2 and 3 are emptied and measure 1 gets an ending, all inside the selection 1 to 3,
    // so the rests and endings dialogs have something to work on.
    MakeEmpty(2);
    MakeEmpty(3);
    DocumentMeasure(1)->attr.endingPasses = 3;
    DocumentMeasure(1)->attr.flags |= kMeasureEndingStarts | kMeasureEndingStops;
    SelectMeasures(1, 3);
    // An arbitrary value that is none of the topics below. Reading 5 again after a dialog closes
    // shows that the earlier context was put back, not just left at the dialog's own topic.
    HelpContext = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.caption, c.caption + wcslen(c.caption)));
        // Cleared on each round, since building the score or an earlier command may have set it;
        // otherwise the check after Cancel would say nothing about this dialog.
        CurrentDocument->header.modified = 0;
        uint32_t topic = 0;
        // Goes through the frame's command handler rather than the dialog's launcher, so the link
        // from menu id to dialog is tested too. The id sits in the low word, as in WM_COMMAND.
        Run(c.caption, [&] { FrameCommand(MAKEWPARAM(c.command, 0), 0); }, [&](HWND dialog) {
            // Read while the dialog is open, because its topic is in force only until it closes.
            topic = HelpContext;
            SavePicture(dialog, c.picture);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(topic, c.topic);
        EXPECT_EQ(HelpContext, 5u);
        EXPECT_FALSE(CurrentDocument->header.modified) << "Cancel stores nothing";
        EXPECT_EQ(CurrentDocument->header.measureCount, 8);
    }
}

// ---------------------------------------------------------------------------
// Measure Numbers

TEST_F(MeasureNumberDialogsTest, NumbersDialogShowsTheScoresSettings)
{
    struct Case {
        const char* name;
        // In the order of the header bytes: options, start with the first measure, mode, interval,
        // placement.
        uint8_t numbering[5];
        int16_t offset;
        bool addNumbers;
        int mode;
        const wchar_t* interval;
        const wchar_t* distance;
        int side;
        bool pickup, box, firstMeasure;
        const wchar_t* offsetShown;
    };
    // In the first row options 3 is pickup (1) plus box (2), mode 1 is "every", and placement 0x83
    // is below (0x80) at distance 3. The last row has mode 0: Add Numbers is off, yet the Every
    // button is still the one checked.
    const Case cases[] = {
        {"every 5, below, boxed, pickup", {3, 1, 1, 5, 0x83}, -7, true, kEvery, L"5", L"3", kBelow, true, true, true,
         L"-7"},
        {"each system, above", {0, 0, 2, 4, 0x02}, 0, true, kEachSystem, L"4", L"2", kAbove, false, false, false,
         L"0"},
        {"none keeps its other settings", {2, 0, 0, 9, 0x81}, 12, false, kEvery, L"9", L"1", kBelow, false, true,
         false, L"12"},
    };
    OpenMeasures(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memcpy(Numbering(), c.numbering, 5);
        // The setting is unsigned but holds a signed offset: -7 is stored as 65529 and must show
        // as "-7" in the dialog.
        CurrentSettings->numberingOption = static_cast<uint16_t>(c.offset);
        // The script copies the controls' states out, since the controls are gone once Cancel
        // closes the dialog; the comparisons follow afterwards.
        bool addNumbers = false, modeChecked = false, sideChecked = false, pickup = false, box = false,
             firstMeasure = false;
        std::wstring interval, distance, offset;
        RunNumbers([&](HWND dialog) {
            addNumbers = Checked(dialog, kAddNumbers);
            modeChecked = Checked(dialog, c.mode);
            sideChecked = Checked(dialog, c.side);
            pickup = Checked(dialog, kPickup);
            box = Checked(dialog, kBox);
            firstMeasure = Checked(dialog, kFirstMeasure);
            interval = Text(dialog, kInterval);
            distance = Text(dialog, kDistance);
            offset = Text(dialog, kOffset);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(addNumbers, c.addNumbers);
        EXPECT_TRUE(modeChecked);
        EXPECT_TRUE(sideChecked);
        EXPECT_EQ(pickup, c.pickup);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(firstMeasure, c.firstMeasure);
        EXPECT_EQ(interval, c.interval);
        EXPECT_EQ(distance, c.distance);
        EXPECT_EQ(offset, c.offsetShown);
    }
}

TEST_F(MeasureNumberDialogsTest, AnyChangeSwitchesNumbersOnAndOkStoresThem)
{
    OpenMeasures(4);
    // Mode 0 means numbers are off, so each dialog below opens with Add Numbers unchecked.
    memset(Numbering(), 0, 5);
    struct Step {
        const char* name;
        std::function<void(HWND)> act;
    };
    // Each step gets a dialog of its own. Run in one dialog, the first step would switch numbers
    // on and the later ones would prove nothing.
    const Step steps[] = {
        {"typing the interval", [](HWND d) { Type(d, kInterval, L"4"); }},
        {"typing the distance", [](HWND d) { Type(d, kDistance, L"2"); }},
        {"each system", [](HWND d) { Press(d, kEachSystem); }},
        {"below the staff", [](HWND d) { Press(d, kBelow); }},
        {"box", [](HWND d) { Press(d, kBox); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Both start at the value that fails, so a script that never ran cannot pass the checks.
        bool before = true, after = false;
        RunNumbers([&](HWND dialog) {
            before = Checked(dialog, kAddNumbers);
            step.act(dialog);
            after = Checked(dialog, kAddNumbers);
            Press(dialog, IDCANCEL);
        });
        EXPECT_FALSE(before);
        EXPECT_TRUE(after);
        EXPECT_EQ(Numbering()[kMode], 0) << "Cancel stores nothing";
    }
    CurrentDocument->header.modified = 0;
    RunNumbers([&](HWND dialog) {
        Press(dialog, kEachSystem);
        Type(dialog, kInterval, L"999");   // the interval is kept in a byte
        // Pressed again after typing the interval, so that Each System is the last choice made and
        // mode 2 is expected whatever the typing did to the buttons.
        Press(dialog, kEachSystem);
        Type(dialog, kDistance, L"9");     // 0 to 7
        Press(dialog, kBelow);
        Press(dialog, kBox);
        Press(dialog, kFirstMeasure);
        Type(dialog, kOffset, L"-20000");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(Numbering()[kMode], 2);
    // The interval is limited, not cut to its low byte: 999 becomes 255, where a plain cast would
    // leave 231.
    EXPECT_EQ(Numbering()[kEveryN], 255);
    // 0x80 for below plus distance 7, the limit that the typed 9 was brought down to. Masking 9 to
    // three bits would have given 1 instead.
    EXPECT_EQ(Numbering()[kPlacement], 0x87);
    // Only the box bit is set; the pickup box was not touched.
    EXPECT_EQ(Numbering()[kOptions], 0x02);
    EXPECT_EQ(Numbering()[kStartFirst], 1);
    // The typed -20000 stops at -16383. The cast back to signed is needed, as the field itself
    // would read 49153.
    EXPECT_EQ(static_cast<int16_t>(CurrentSettings->numberingOption), -16383);
    EXPECT_TRUE(CurrentDocument->header.modified);
}

TEST_F(MeasureNumberDialogsTest, SwitchingNumbersOffKeepsTheirSettings)
{
    OpenMeasures(4);
    const uint8_t numbering[5] = {2, 1, 1, 6, 0x83};
    memcpy(Numbering(), numbering, 5);
    CurrentSettings->numberingOption = 10;
    RunNumbers([&](HWND dialog) {
        Press(dialog, kAddNumbers);   // off
        // Typed after switching off: unlike the interval or the distance, the offset does not
        // switch numbers on again, so OK still stores mode 0 and drops the 50.
        Type(dialog, kOffset, L"50");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(Numbering()[kMode], 0);
    EXPECT_EQ(Numbering()[kEveryN], 6);
    EXPECT_EQ(Numbering()[kPlacement], 0x83);
    EXPECT_EQ(Numbering()[kOptions], 2);
    EXPECT_EQ(CurrentSettings->numberingOption, 10) << "nothing else is stored";
    // Switched on again, the dialog shows them as they were.
    std::wstring interval, offset;
    bool every = false;
    RunNumbers([&](HWND dialog) {
        interval = Text(dialog, kInterval);
        offset = Text(dialog, kOffset);
        // Mode 0 keeps no trace of the mode used before. The dialog shows Every, which is why
        // switching on below stores mode 1.
        every = Checked(dialog, kEvery);
        Press(dialog, kAddNumbers);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(interval, L"6");
    EXPECT_EQ(offset, L"10");
    EXPECT_TRUE(every);
    EXPECT_EQ(Numbering()[kMode], 1);
}

TEST_F(MeasureNumberDialogsTest, PickupGoesWithTheFirstMeasuresFlags)
{
    OpenMeasures(4);
    memset(Numbering(), 0, 5);
    // A nonzero offset, so that one leaking into DisplayMeasureNumber would show up as a number 10
    // too high.
    CurrentSettings->numberingOption = 10;
    // The order matters: the first round sets the pickup from a cleared header, the second finds
    // it set and has to take it away again.
    for (bool pickup : {true, false}) {
        SCOPED_TRACE(pickup ? "pickup" : "no pickup");
        RunNumbers([&](HWND dialog) {
            // Pressing toggles the box, so it is pressed only when it differs from the wanted
            // state.
            if (Checked(dialog, kPickup) != pickup)
                Press(dialog, kPickup);
            Press(dialog, IDOK);
        });
        // One box is kept in three places: bit 0 of the options, the pickup flag of the first
        // measure and the hidden meter of the second. They must be set and cleared together.
        EXPECT_EQ((Numbering()[kOptions] & 1) != 0, pickup);
        EXPECT_EQ((DocumentMeasure(0)->attr.flags & kMeasurePickup) != 0, pickup);
        EXPECT_EQ((DocumentMeasure(1)->attr.flags & kMeasureMeterHidden) != 0, pickup);
        // The offset is for the printed numbers only: the dialogs' numbers
        // follow the pickup alone.
        EXPECT_EQ(DisplayMeasureNumber(1), pickup ? 1 : 2);
    }
}

// ---------------------------------------------------------------------------
// Compressed Rests

TEST_F(MeasureNumberDialogsTest, RestsDialogOffersWhatTheRangeAllows)
{
    struct Case {
        const char* name;
        int first, last;
        bool compress, expand;
        const wchar_t* compressText;
    };
    // Measures 1-4 and 6, 7, 9 empty, 8 keeps its notes; 10 holds a
    // compressed rest, 11 is empty.
    const Case cases[] = {
        {"four empty measures", 1, 4, true, false, L"Make comp&ressed rest of 4 measure(s)."},
        {"a note in a later measure", 6, 9, false, false, L"Make comp&ressed rest of 4 measure(s)."},
        {"one compressed rest", 10, 10, false, true, L"Make comp&ressed rest of 1 measure(s)."},
        {"two measures never expand", 10, 11, false, false, L"Make comp&ressed rest of 2 measure(s)."},
    };
    OpenMeasures(12);
    for (int m : {1, 2, 3, 4, 6, 7, 9, 10, 11})
        MakeEmpty(m);
    // Turns the rest of measure 10 into a compressed one by hand, writing the type into the high
    // four bits of byte 5, so this test does not depend on the dialog's own compressing.
    ForEachLive(DocumentMeasure(10), [](uint8_t* record) {
        if (EventKind(record) == KindRest)
            record[5] = static_cast<uint8_t>(kRestCompressed << 4);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.first == c.last) {
            // The case before left a range selected. With the flag cleared, the dialog works on
            // the caret's measure alone.
            HasSelection(*CurrentSelection) = 0;
            SetCaret(c.first);
        } else {
            SelectMeasures(c.first, c.last);
        }
        bool compress = false, expand = false, compressChecked = false, expandChecked = false;
        std::wstring text;
        RunRests([&](HWND dialog) {
            compress = Enabled(dialog, kCompress);
            expand = Enabled(dialog, kExpand);
            compressChecked = Checked(dialog, kCompress);
            expandChecked = Checked(dialog, kExpand);
            text = Text(dialog, kCompress);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(compress, c.compress);
        EXPECT_EQ(expand, c.expand);
        // A choice that is offered is also the one already checked, and when neither is offered
        // neither button is checked.
        EXPECT_EQ(compressChecked, c.compress);
        EXPECT_EQ(expandChecked, c.expand);
        // The count is last - first + 1, as in 9 - 6 + 1 = 4, and is shown even when the range
        // cannot be compressed.
        EXPECT_EQ(text, c.compressText);
        EXPECT_EQ(CurrentDocument->header.measureCount, 12);
    }
}

TEST_F(MeasureNumberDialogsTest, CompressingFoldsTheRunAndExpandingUnfoldsIt)
{
    OpenMeasures(8);
    for (int m = 2; m <= 5; ++m)
        MakeEmpty(m);
    SelectMeasures(2, 5);
    // Puts an undo in place first, so that finding none after OK proves the command discarded it.
    ASSERT_TRUE(TakeUndoSnapshot(1));
    RunRests([&](HWND dialog) { Press(dialog, IDOK); });
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "compressing cannot be undone";
    // Four measures become one: 8 - 4 + 1 = 5. The one that stays counts the other three in
    // extraMeasures.
    ASSERT_EQ(CurrentDocument->header.measureCount, 5);
    EXPECT_EQ(DocumentMeasure(2)->attr.extraMeasures, 3);
    // Index 3 was index 6 before folding. Its number is 3 + 1 plus the 3 extra measures, which
    // gives 7 as before.
    EXPECT_EQ(DisplayMeasureNumber(3), 7) << "the measure after the rest keeps its number";
    EXPECT_FALSE(HasSelection(*CurrentSelection));
    EXPECT_TRUE(MeasureRangeMarked(*CurrentSelection));

    // The folded measure is now a single one at index 2, and expanding is offered only for a
    // single measure, so the caret is used without a selection.
    SetCaret(2);
    HasSelection(*CurrentSelection) = 0;
    bool expandOffered = false;
    RunRests([&](HWND dialog) {
        expandOffered = Checked(dialog, kExpand);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(expandOffered);
    ASSERT_EQ(CurrentDocument->header.measureCount, 8);
    EXPECT_EQ(DocumentMeasure(2)->attr.extraMeasures, 0);
    // With the extra measures real again, index 6 has number 7 without any correction.
    EXPECT_EQ(DisplayMeasureNumber(6), 7);
    EXPECT_EQ(StaffMusic(3, 0), (Music{{0, KindRest, 6}})) << "each unfolded measure holds a whole rest";
}

TEST_F(MeasureNumberDialogsTest, RestSettingsAreStoredEvenWhenNothingCanBeFolded)
{
    OpenMeasures(4);
    const int measures = CurrentDocument->header.measureCount;
    SetCaret(1);   // a measure of notes: neither choice
    // OK also writes this global default, which outlives the test, so it is kept here and put back
    // at the end.
    const int16_t previousDefault = PreferenceRestFill;
    std::wstring tooLow, tooHigh;
    bool playRepeats = true;
    RunRests([&](HWND dialog) {
        // The field corrects itself while being typed into, to a range of 1 to 99. Only the last
        // value, 60, is left for OK to store.
        Type(dialog, kFill, L"0");
        tooLow = Text(dialog, kFill);
        Type(dialog, kFill, L"150");
        tooHigh = Text(dialog, kFill);
        Type(dialog, kFill, L"60");
        Press(dialog, kPlayThem);   // off
        Press(dialog, IDOK);
    });
    // Barline Types shows the same setting.
    Run(L"Barline Types", [] { RunBarlineTypesDialog(); }, [&](HWND dialog) {
        playRepeats = Checked(dialog, kPlayRepeats);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(tooLow, L"1");
    EXPECT_EQ(tooHigh, L"99");
    EXPECT_EQ(CurrentSettings->compressedRestWidth, 60);
    EXPECT_EQ(PreferenceRestFill, 60) << "the default of new scores";
    // The flag has the opposite sense of the box: unchecking "play" sets kPlayNoForm.
    EXPECT_TRUE(CurrentSettings->PlaybackFlags & kPlayNoForm);
    EXPECT_FALSE(playRepeats);
    EXPECT_EQ(CurrentDocument->header.measureCount, measures);
    // The checks above are EXPECTs, which carry on after a failure. An ASSERT among them would
    // return early and leave the changed default to later tests.
    PreferenceRestFill = previousDefault;
}

} // namespace
