// Measures > Time Signature as a user meets it: the real dialog opened by the
// menu command on a laid-out score, its meter pictures clicked and its
// fields typed into, and the measures' meters, clicks, hidden and pickup
// flags read back after OK, after Undo and after Cancel.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

using namespace measure_dialogs;

namespace {

// These ids tie the tests to the dialog template: GetDlgItem looks the pictures up by them and the
// focused control's id is compared with them, so a change to the dialog's controls has to be made
// here too.
constexpr int kUpper = 1073;
constexpr int kLower = 1074;
constexpr int kCommon = 1075;
constexpr int kCut = 1076;
constexpr int kTwoFour = 1077;
constexpr int kThreeFour = 1078;
constexpr int kFourFour = 1079;
constexpr int kSixEight = 1080;
constexpr int kOther = 1081;
constexpr int kClicks = 1082;
constexpr int kHideMeter = 1083;
constexpr int kPickupBar = 1085;

// Lengths are in ticks, 240 to a quarter note. The clicks per measure are not stored: they follow
// as length / beat, so 6/8 in two has length 6 * 120 = 720, beat 360 and 720 / 360 = 2 clicks. The
// symbol is 0 for a meter shown as numbers, 'c' for common time and 'C' for cut time.
struct MeterRecord {
    int upper, lower, symbol, length, beat;
    bool operator==(const MeterRecord& o) const
    {
        return upper == o.upper && lower == o.lower && symbol == o.symbol && length == o.length && beat == o.beat;
    }
};

// Used by the test framework when a comparison fails. The symbol is an int, so common time prints
// as 99, the code of 'c', and not as a letter.
std::ostream& operator<<(std::ostream& out, const MeterRecord& m)
{
    return out << m.upper << "/" << m.lower << " symbol " << m.symbol << " length " << m.length << " beat " << m.beat;
}

MeterRecord MeterOf(int measure)
{
    const MeasureAttributes& attr = DocumentMeasure(measure)->attr;
    return {attr.beats, attr.beatValue, attr.timeSymbol, attr.measureTicks, attr.beatTicks};
}

// Writes the attributes directly, past the dialog and its checks. Nothing is worked out here, so
// the caller must pass a length and beat that fit the numbers, and values that fit the narrower
// fields: 255 for the first three, 65535 for the ticks.
void SetMeter(int measure, const MeterRecord& meter)
{
    MeasureAttributes& attr = DocumentMeasure(measure)->attr;
    attr.beats = static_cast<uint8_t>(meter.upper);
    attr.beatValue = static_cast<uint8_t>(meter.lower);
    attr.timeSymbol = static_cast<uint8_t>(meter.symbol);
    attr.measureTicks = static_cast<uint16_t>(meter.length);
    attr.beatTicks = static_cast<uint16_t>(meter.beat);
}

// The meter the tests expect in each measure of the opened score that the dialog has not written:
// four beats of 240 ticks.
const MeterRecord kFourFourRecord = {4, 4, 0, 960, 240};

class TimeSignatureDialogTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        NewScoreWizardFlag = 0;
        OpenMeasures(8);
        // Cleared after the score is opened, so that a set flag later on comes from the dialog and
        // not from the setup.
        CurrentDocument->header.modified = 0;
    }

    // Opens the dialog through the Measures menu.
    void RunTime(std::function<void(HWND)> script)
    {
        // The low word carries the command id and the high word is 0, as Windows sends it for a
        // menu choice.
        Run(L"Time Signature", [] { FrameCommand(MAKEWPARAM(IDM_MEASURES_TIME_SIGNATURE, 0), 0); },
            std::move(script));
    }

    // OK over the numbers first..last after the steps.
    void Apply(const wchar_t* first, const wchar_t* last, std::function<void(HWND)> steps)
    {
        // The range goes in before the steps, and OK comes last. The numbers are those the score
        // displays, normally one more than the index: "2" to "3" writes DocumentMeasure(1) and
        // (2). RunTime returns after the dialog has closed, so callers can check the document
        // straight after Apply.
        RunTime([&](HWND dialog) {
            Type(dialog, kRangeFirstField, first);
            Type(dialog, kRangeLastField, last);
            steps(dialog);
            Press(dialog, IDOK);
        });
    }
};

// ---------------------------------------------------------------------------
// What the dialog shows

TEST_F(TimeSignatureDialogTest, MenuOpensTheDialogShowingTheFirstMeasuresMeter)
{
    struct Case {
        const char* name;
        MeterRecord meter;
        uint8_t flags;
        const wchar_t* upper;
        const wchar_t* lower;
        const wchar_t* clicks;
        bool other, hidden, pickup;
    };
    // The clicks column is length / beat: 960 / 240 = 4, 720 / 360 = 2 and 600 / 120 = 5. The last
    // row alone expects Other to be checked, since 5/8 has no picture of its own.
    const Case cases[] = {
        {"4/4", kFourFourRecord, 0, L"4", L"4", L"4", false, false, false},
        {"common time", {4, 4, 'c', 960, 240}, 0, L"4", L"4", L"4", false, false, false},
        {"6/8 in two", {6, 8, 0, 720, 360}, kMeasureMeterHidden, L"6", L"8", L"2", false, true, false},
        {"5/8 is another meter", {5, 8, 0, 600, 120}, kMeasurePickup, L"5", L"8", L"5", true, false, true},
    };
    // An arbitrary marker: the dialog must replace it with its own topic while open and put the 5
    // back when it closes.
    HelpContext = 5;
    // The caret stands in index 2, which the first range field has to show as measure 3.
    SetCaret(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMeter(2, c.meter);
        DocumentMeasure(2)->attr.flags = c.flags;
        uint32_t topic = 0;
        std::wstring first, upper, lower, clicks;
        bool other = false, hidden = false, pickup = false;
        // The script only copies values out while the controls exist; they are compared once the
        // dialog has closed.
        RunTime([&](HWND dialog) {
            topic = HelpContext;
            first = Text(dialog, kRangeFirstField);
            upper = Text(dialog, kUpper);
            lower = Text(dialog, kLower);
            clicks = Text(dialog, kClicks);
            other = Checked(dialog, kOther);
            hidden = Checked(dialog, kHideMeter);
            pickup = Checked(dialog, kPickupBar);
            if (c.meter.symbol == 'c')
                SavePicture(dialog, L"c-time-signature.png");
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(topic, 226u);
        EXPECT_EQ(HelpContext, 5u);
        EXPECT_EQ(first, L"3");
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(other, c.other);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(pickup, c.pickup);
        EXPECT_EQ(MeterOf(2), c.meter) << "Cancel changes nothing";
        EXPECT_FALSE(CurrentDocument->header.modified);
    }
}

// The chosen picture shows pressed: its face differs from the raised look.
TEST_F(TimeSignatureDialogTest, TheChosenPictureIsDrawnPressedAndClickingMovesIt)
{
    SetCaret(0);
    // Reads the button from the screen and not from its window, so the dialog has to be visible
    // and uncovered there. The forced redraw and the pumped messages come first, otherwise the
    // copy could still hold the look from before the click.
    auto face = [](HWND dialog, int button) {
        HWND control = GetDlgItem(dialog, button);
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump(100);
        RECT rect;
        GetWindowRect(control, &rect);
        DibCanvas canvas(rect.right - rect.left, rect.bottom - rect.top);
        HDC screen = GetDC(nullptr);
        BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), screen, rect.left, rect.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        // GDI may hold the BitBlt back in a batch; flushing completes it before the pixel is read
        // from the bitmap.
        GdiFlush();
        return canvas.Pixel(1, 1);   // the frame's top-left: light when raised
    };
    COLORREF fourFourBefore = 0, sixEightBefore = 0, fourFourAfter = 0, sixEightAfter = 0;
    std::wstring clicks;
    // Starts as true, so the final EXPECT_FALSE cannot pass unless the script really read the
    // button.
    bool other = true;
    RunTime([&](HWND dialog) {
        fourFourBefore = face(dialog, kFourFour);
        sixEightBefore = face(dialog, kSixEight);
        Press(dialog, kSixEight);
        fourFourAfter = face(dialog, kFourFour);
        sixEightAfter = face(dialog, kSixEight);
        clicks = Text(dialog, kClicks);
        other = Checked(dialog, kOther);
        SavePicture(dialog, L"c-time-signature-six-eight.png");
        Press(dialog, IDCANCEL);
    });
    // The faces are compared with each other and not with fixed colours, so the test does not
    // depend on the system's colour scheme. After the click the two buttons must have swapped
    // looks exactly.
    EXPECT_NE(fourFourBefore, sixEightBefore) << "4/4 pressed, 6/8 raised";
    EXPECT_EQ(fourFourAfter, sixEightBefore) << "4/4 raised after the click";
    EXPECT_EQ(sixEightAfter, fourFourBefore) << "6/8 pressed";
    EXPECT_EQ(clicks, L"2");
    EXPECT_FALSE(other);
}

// ---------------------------------------------------------------------------
// Writing the meter

TEST_F(TimeSignatureDialogTest, EachPictureWritesItsMeterWithItsClicks)
{
    struct Case {
        int button;
        MeterRecord written;
    };
    // Cut time keeps the numbers 4/4 and the length 960 but has a beat of 480, giving two clicks.
    // 4/4 comes last so that it has to overwrite the 6/8 left by the row before; in first place it
    // would find its own values already there.
    const Case cases[] = {
        {kCommon, {4, 4, 'c', 960, 240}}, {kCut, {4, 4, 'C', 960, 480}}, {kTwoFour, {2, 4, 0, 480, 240}},
        {kThreeFour, {3, 4, 0, 720, 240}}, {kSixEight, {6, 8, 0, 720, 360}}, {kFourFour, kFourFourRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        Apply(L"2", L"3", [&](HWND dialog) { Press(dialog, c.button); });
        EXPECT_EQ(MeterOf(1), c.written);
        EXPECT_EQ(MeterOf(2), c.written);
        EXPECT_EQ(MeterOf(0), kFourFourRecord) << "before the range";
        EXPECT_EQ(MeterOf(3), kFourFourRecord) << "after the range";
        // The selection follows the typed range, counted from zero: "2" and "3" become 1 and 2.
        EXPECT_EQ(CurrentSelection->firstMeasure, 1);
        EXPECT_EQ(CurrentSelection->lastMeasure, 2);
        EXPECT_TRUE(MeasureRangeMarked(*CurrentSelection));
    }
    EXPECT_TRUE(CurrentDocument->header.modified);
}

TEST_F(TimeSignatureDialogTest, TypedMetersProposeTheirClicks)
{
    struct Case {
        const wchar_t* upper;
        const wchar_t* lower;
        const wchar_t* proposed;
        MeterRecord written;
    };
    // Over 8 and 16, the 9 and the 12 are grouped in threes: 9/8 proposes 9 / 3 = 3 clicks of 1080
    // / 3 = 360 ticks, and 12/16 proposes 4 clicks of 720 / 4 = 180. The other rows get one click
    // for each unit of the upper number, as 7/4 does with 1680 / 7 = 240.
    const Case cases[] = {
        {L"5", L"8", L"5", {5, 8, 0, 600, 120}},
        {L"9", L"8", L"3", {9, 8, 0, 1080, 360}},
        {L"12", L"16", L"4", {12, 16, 0, 720, 180}},
        {L"4", L"2", L"4", {4, 2, 0, 1920, 480}},
        {L"7", L"4", L"7", {7, 4, 0, 1680, 240}},
    };
    for (const Case& c : cases) {
        // Copying wide characters one by one into a narrow string works here because the fields
        // hold plain digits.
        SCOPED_TRACE(testing::Message() << std::string(c.upper, c.upper + wcslen(c.upper)) << "/"
                                        << std::string(c.lower, c.lower + wcslen(c.lower)));
        std::wstring proposed;
        bool other = false;
        Apply(L"4", L"4", [&](HWND dialog) {
            Type(dialog, kUpper, c.upper);
            Type(dialog, kLower, c.lower);
            // Read after both numbers are typed and before OK. The clicks are never typed, so the
            // beat written to the measure comes from this proposal.
            proposed = Text(dialog, kClicks);
            other = Checked(dialog, kOther);
        });
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_TRUE(other) << "typing chooses Other";
        EXPECT_EQ(MeterOf(3), c.written);
    }
}

TEST_F(TimeSignatureDialogTest, MetersThatCannotBeWrittenAreRefusedWithTheAlert)
{
    struct Case {
        const char* name;
        const wchar_t* upper;
        const wchar_t* lower;
        const wchar_t* clicks;
        const wchar_t* alert;
        int focused;
    };
    // Clicks are accepted when they divide the upper number or are a multiple of it. 7 in 2 fails
    // both ways, and so does 5 in 8, as 8 / 5 leaves 3. The focus must land on the field that
    // caused the alert.
    const Case cases[] = {
        {"lower 3", L"3", L"3", L"3", L"Bottom part of meter must be either 1, 2, 4, 8, 16 or 32.", kLower},
        {"7/4 in 2", L"7", L"4", L"2", L"The click value must divide evenly into top part of meter.", kClicks},
        {"5/4 in 8 is no multiple", L"5", L"4", L"8", L"The click value must divide evenly into top part of meter.",
         kClicks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that a size of 1 below means one alert from this row alone.
        g_boxTexts.clear();
        EndPendingEdit();
        bool stayed = false;
        int focused = 0;
        RunTime([&](HWND dialog) {
            Type(dialog, kUpper, c.upper);
            Type(dialog, kLower, c.lower);
            Type(dialog, kClicks, c.clicks);
            Press(dialog, IDOK);
            // Checked while the script still runs: a refused OK must leave the dialog open with
            // the faulty field focused. Cancel is then needed to end it.
            stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            focused = GetDlgCtrlID(GetFocus());
            Press(dialog, IDCANCEL);
        });
        // Fatal on failure, because the next line reads element 0.
        ASSERT_EQ(g_boxTexts.size(), 1u);
        EXPECT_NE(g_boxTexts[0].find(c.alert), std::wstring::npos);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(focused, c.focused);
        for (int m = 0; m < 8; ++m)
            EXPECT_EQ(MeterOf(m), kFourFourRecord) << "measure " << m;
        EXPECT_FALSE(CurrentUndo->holdsUndo) << "nothing was changed";
    }
    // Clicks that are a multiple of the upper number are accepted.
    Apply(L"1", L"1", [&](HWND dialog) {
        // Six clicks in 3/4 give two to a quarter note: 720 / 6 = 120 ticks for the beat.
        Press(dialog, kThreeFour);
        Type(dialog, kClicks, L"6");
    });
    EXPECT_EQ(MeterOf(0), (MeterRecord{3, 4, 0, 720, 120}));
}

TEST_F(TimeSignatureDialogTest, OutOfRangeNumbersAreCorrectedWhileTyped)
{
    struct Case {
        int field;
        const wchar_t* typed;
        const wchar_t* shown;
    };
    // The limits seen here are 1 to 16 for the upper number, 1 to 32 for the lower, 1 to 99 for
    // the clicks and 1 to 8 for the range, as the score has eight measures. Typing checks the
    // range only: a lower number of 3 stays in the field and is refused at OK.
    const Case cases[] = {
        {kUpper, L"20", L"16"}, {kUpper, L"0", L"1"},  {kLower, L"40", L"32"},
        {kLower, L"0", L"1"},   {kClicks, L"150", L"99"}, {kClicks, L"0", L"1"},
        {kRangeFirstField, L"12", L"8"}, {kRangeLastField, L"0", L"1"},
    };
    std::vector<std::wstring> shown;
    // All rows share one dialog, so corrections pile up. The last field becomes 1 while the first
    // still holds 8, and that order is not corrected during typing.
    RunTime([&](HWND dialog) {
        for (const Case& c : cases) {
            Type(dialog, c.field, c.typed);
            shown.push_back(Text(dialog, c.field));
        }
        Press(dialog, IDCANCEL);
    });
    // A failed count stops here, so the loop cannot index past the end of cases.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << "row " << i;
}

// ---------------------------------------------------------------------------
// Hidden meter, pickup bar, undo

TEST_F(TimeSignatureDialogTest, HideMeterMarksOnlyTheFirstMeasureOfTheRange)
{
    // Set beforehand on a measure inside the range, so that the check below shows the flag being
    // cleared and not merely left unset.
    DocumentMeasure(2)->attr.flags |= kMeasureMeterHidden;
    Apply(L"2", L"4", [&](HWND dialog) {
        Press(dialog, kTwoFour);
        Press(dialog, kHideMeter);
    });
    EXPECT_TRUE(DocumentMeasure(1)->attr.flags & kMeasureMeterHidden);
    EXPECT_FALSE(DocumentMeasure(2)->attr.flags & kMeasureMeterHidden) << "cleared inside the range";
    EXPECT_FALSE(DocumentMeasure(3)->attr.flags & kMeasureMeterHidden);
}

TEST_F(TimeSignatureDialogTest, APickupBarRenumbersTheScoreAndUndoPutsItBack)
{
    // Gathers all that a pickup at the start changes: the flag on the first measure, the hidden
    // meter on the one after it, bit 0 of the numbering, and the number shown for index 3, which
    // drops from 4 to 3.
    auto pickupState = [] {
        return std::make_tuple((DocumentMeasure(0)->attr.flags & kMeasurePickup) != 0,
                               (DocumentMeasure(1)->attr.flags & kMeasureMeterHidden) != 0,
                               (CurrentDocument->header.numbering[0] & 1) != 0, DisplayMeasureNumber(3));
    };
    EXPECT_EQ(pickupState(), std::make_tuple(false, false, false, 4));
    Apply(L"1", L"1", [&](HWND dialog) {
        Type(dialog, kUpper, L"1");
        Type(dialog, kLower, L"4");
        Type(dialog, kClicks, L"1");
        Press(dialog, kPickupBar);
    });
    EXPECT_EQ(MeterOf(0), (MeterRecord{1, 4, 0, 240, 240}));
    EXPECT_EQ(pickupState(), std::make_tuple(true, true, true, 3)) << "the pickup is measure 0";
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 9) << "Change Time Signature";

    // The same call goes both ways: the first takes the change back, the second applies it again.
    UndoRedo();
    EXPECT_EQ(MeterOf(0), kFourFourRecord);
    EXPECT_EQ(pickupState(), std::make_tuple(false, false, false, 4)) << "undone";
    UndoRedo();
    EXPECT_EQ(pickupState(), std::make_tuple(true, true, true, 3)) << "redone";

    // Unchecking "Pickup Bar" on the pickup takes it away again.
    bool shownChecked = false;
    // With the pickup in place the first measure is displayed as 0, so the range must be typed as
    // "0"; "1" would now mean the second measure.
    Apply(L"0", L"0", [&](HWND dialog) {
        shownChecked = Checked(dialog, kPickupBar);
        Press(dialog, kFourFour);
        // A press toggles the box. It opened checked, as shownChecked confirms, so this clears it.
        Press(dialog, kPickupBar);
    });
    EXPECT_TRUE(shownChecked);
    EXPECT_EQ(MeterOf(0), kFourFourRecord);
    EXPECT_EQ(pickupState(), std::make_tuple(false, false, false, 4));
}

TEST_F(TimeSignatureDialogTest, APickupInsideTheScoreLeavesTheNumberingAlone)
{
    // Measure "5" is index 4. The flag and the hidden meter on the following measure appear just
    // as for a pickup at the start, but bit 0 of the numbering stays clear and the first measure
    // keeps the number 1.
    Apply(L"5", L"5", [&](HWND dialog) {
        Press(dialog, kTwoFour);
        Press(dialog, kPickupBar);
    });
    EXPECT_TRUE(DocumentMeasure(4)->attr.flags & kMeasurePickup);
    EXPECT_TRUE(DocumentMeasure(5)->attr.flags & kMeasureMeterHidden);
    EXPECT_FALSE(CurrentDocument->header.numbering[0] & 1);
    EXPECT_EQ(DisplayMeasureNumber(0), 1);
}

TEST_F(TimeSignatureDialogTest, OneUndoPutsEveryMeterBack)
{
    Apply(L"1", L"8", [&](HWND dialog) { Press(dialog, kSixEight); });
    // Stops the test if a measure was not written; otherwise a measure still in 4/4 would make the
    // undo look successful.
    for (int m = 0; m < 8; ++m)
        ASSERT_EQ(MeterOf(m), (MeterRecord{6, 8, 0, 720, 360})) << "measure " << m;
    UndoRedo();
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(MeterOf(m), kFourFourRecord) << "measure " << m;
}

} // namespace
