// Measure Endings, Barline Types and Coda Phrases as a user meets them: the
// real dialogs on a laid-out score, typed into and clicked, and the measures'
// ending, barline and coda fields read back after OK and after one Undo.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

// Measure Endings
constexpr int kFirstEnding = 1781;   // to 1786
constexpr int kCustomText = 1787;
constexpr int kCustomField = 1788;
constexpr int kLock = 1789;
constexpr int kOpen = 1790;
constexpr int kClosed = 1791;
constexpr int kPlayEndings = 1792;
// Barline Types
constexpr int kSelectedMeasures = 2674;
constexpr int kRangeOfMeasures = 2675;
constexpr int kEachMeasure = 2676;
// Six picture buttons per side: 1671 to 1676 for the left barline and 1677 to 1682 for the right
// one.
constexpr int kFirstLeft = 1671;
constexpr int kFirstRight = 1677;
// Coda Phrases
constexpr int kFirstPhrase = 1686;
constexpr int kNoPhrase = 1696;
// Phrase numbers, not control identifiers. The button is kFirstPhrase plus the number, so To Coda
// is 1691 and Segno 1694; the same number is stored in the measure.
constexpr int kToCoda = 5;
constexpr int kSegno = 8;

bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

// Gives a reference into the open document, so writing through it changes the score directly,
// without a dialog or an undo step. The index counts from 0, while the dialogs show measure
// numbers from 1.
MeasureAttributes& Attr(int measure)
{
    return DocumentMeasure(measure)->attr;
}

// Ending flags and numbers of a measure: (flags & 0xF0, numbers).
std::pair<int, int> EndingOf(int measure)
{
    // In the upper flag bits, 0x80 marks the first measure of an ending, 0x10 one in the middle
    // and 0x40 the last; a one-measure ending has 0xC0. The lower four bits belong to other
    // settings and are masked off.
    return {Attr(measure).flags & 0xF0, Attr(measure).endingPasses};
}

// Each test starts on twelve measures and runs dialogs through the three Run helpers, which pair a
// launcher with the caption its dialog is found by. The script receives the open dialog's handle
// and has to close it with OK or Cancel, as the launcher is modal. Control states are copied into
// the test's variables inside the script, because the controls are gone once it has ended.
class FormMarkDialogsTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        OpenMeasures(12);
        CurrentView->caretLineSpace = 6;
        // The 12 and the 14 feed the default placement that
        // EndingPlacementKeepsValuesAndFillsDefaults works out; changing them changes the height
        // and rise expected there.
        CurrentSettings->endingStyle = TextStyleRecord{0, 12, 0, 0, 14};
    }

    void RunEndings(std::function<void(HWND)> script)
    {
        Run(L"Measure Endings", [] { RunMeasureEndingsDialog(); }, std::move(script));
    }
    void RunBarlines(std::function<void(HWND)> script)
    {
        Run(L"Barline Types", [] { RunBarlineTypesDialog(); }, std::move(script));
    }
    void RunCoda(std::function<void(HWND)> script)
    {
        Run(L"Coda Phrases", [] { RunCodaPhrasesDialog(); }, std::move(script));
    }

    // An ending with the given numbers (bits of the boxes) over measure
    // numbers first to last, as typed into the dialog.
    void SetEnding(int first, int last, int bits)
    {
        // The caret is put on the first measure so that the dialog opens from a known place; the
        // typed numbers then replace the range it proposes.
        SetCaret(0);
        RunEndings([&](HWND dialog) {
            Type(dialog, kRangeFirstField, std::to_wstring(first));
            Type(dialog, kRangeLastField, std::to_wstring(last));
            // A press toggles a box, and the dialog may open with boxes already checked, so only
            // those that differ from the wanted bits are pressed. Bits 5, binary 101, leave the
            // first and third box checked.
            for (int i = 0; i < 6; ++i)
                if (Checked(dialog, kFirstEnding + i) != ((bits >> i) & 1))
                    Press(dialog, kFirstEnding + i);
            Press(dialog, IDOK);
        });
    }
};

// ---------------------------------------------------------------------------
// Measure Endings

TEST_F(FormMarkDialogsTest, EndingsAreWrittenAndCutWhereTheyMeet)
{
    struct Ending {
        int first, last, bits;   // measure numbers
    };
    struct Case {
        const char* name;
        std::vector<Ending> endings;
        // (flags, numbers) of measure numbers 3 to 11.
        std::vector<std::pair<int, int>> expected;
    };
    // The endings of a case are entered in order, each cutting those before it. In the third case
    // 4-9 first gives 0x80 on measure 4, 0x10 on 5 to 8 and 0x40 on 9. Entering 6-7 then turns
    // measure 5 into the last one of the earlier ending and clears 8 and 9.
    const Case cases[] = {
        {"first and second ending side by side",
         {{5, 6, 1}, {7, 8, 2}},
         {{0, 0}, {0, 0}, {0x80, 1}, {0x40, 1}, {0x80, 2}, {0x40, 2}, {0, 0}, {0, 0}, {0, 0}}},
        {"a one-measure ending starts and stops",
         {{5, 5, 3}},
         {{0, 0}, {0, 0}, {0xC0, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"inside an ending: the earlier part stops before, the later part goes",
         {{4, 9, 1}, {6, 7, 2}},
         {{0, 0}, {0x80, 1}, {0x40, 1}, {0x80, 2}, {0x40, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"over the last measure of an ending",
         {{4, 9, 1}, {9, 10, 4}},
         {{0, 0}, {0x80, 1}, {0x10, 1}, {0x10, 1}, {0x10, 1}, {0x40, 1}, {0x80, 4}, {0x40, 4}, {0, 0}}},
        {"over the first measure of an ending",
         {{6, 9, 1}, {4, 6, 2}},
         {{0, 0}, {0x80, 2}, {0x10, 2}, {0x40, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"no numbers remove the ending",
         {{4, 7, 1}, {4, 7, 0}},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document. The mask 0x0F removes the ending bits and leaves the other
        // flags of the measure alone.
        for (int m = 0; m < 12; ++m) {
            Attr(m).flags &= 0x0F;
            Attr(m).endingPasses = 0;
        }
        for (const Ending& e : c.endings)
            SetEnding(e.first, e.last, e.bits);
        std::vector<std::pair<int, int>> found;
        // The table starts at measure number 3, one before the earliest ending, so a write outside
        // the range shows up; number - 1 is the index.
        for (int number = 3; number <= 11; ++number)
            found.push_back(EndingOf(number - 1));
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(FormMarkDialogsTest, EndingPlacementKeepsValuesAndFillsDefaults)
{
    // Index 5 is measure number 6, the second one of the ending entered next. Its height of 9 must
    // survive, while measure number 5, whose height is unset, gets the default 6.
    Attr(5).endingDisplay[0] = 9;   // a height set by dragging
    SetEnding(5, 6, 1);
    // Gap 1, indent 2, height (14 x 2 - 1) / 6 + 1 + gap = 6, rise
    // ((14 - 12) x 2 - 1) / 6 + 1 = 1, from the endings' text style.
    for (int m : {4, 5}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Attr(m).endingDisplay[1], 1) << "gap";
        EXPECT_EQ(Attr(m).endingDisplay[0], m == 5 ? 9 : 6) << "height";
        // The indent is a 16-bit value stored low byte first in the first two bytes; the next two
        // hold the rise and the closing mode.
        EXPECT_EQ(Attr(m).endingText[0] | (Attr(m).endingText[1] << 8), 2) << "indent";
        EXPECT_EQ(Attr(m).endingText[2], 1) << "rise";
        EXPECT_EQ(Attr(m).endingText[3], 0) << "automatic closing";
    }
}

TEST_F(FormMarkDialogsTest, EndingsDialogShowsTheFirstMeasuresEnding)
{
    struct Case {
        const char* name;
        // 0 is automatic, 1 locked open and 2 locked closed.
        uint8_t closing;
        int rightBarline;          // of the ending's first measure (measure number 5)
        bool nextHasEnding;
        bool closed, locked;
    };
    // The automatic mode is resolved when the dialog opens: closed if the right barline is 4, the
    // end of a repeat, or if the next measure has an ending. The locked rows use surroundings that
    // would give the opposite answer, so they show that the lock wins.
    const Case cases[] = {
        {"automatic before a repeat is closed", 0, 4, false, true, false},
        {"automatic before another ending is closed", 0, 0, true, true, false},
        {"automatic elsewhere is open", 0, 0, false, false, false},
        {"locked open", 1, 4, false, false, true},
        {"locked closed", 2, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int m = 0; m < 12; ++m) {
            Attr(m).flags &= 0x0F;
            Attr(m).endingPasses = 0;
        }
        // A one-measure ending on measure number 5 with passes 0x05, that is boxes 1 and 3, which
        // the dialog spells as 1.,3. in its text field.
        Attr(4).flags |= 0xC0;
        Attr(4).endingPasses = 0x05;
        Attr(4).endingText[3] = c.closing;
        Attr(4).rightBarline = static_cast<uint8_t>(c.rightBarline);
        if (c.nextHasEnding) {
            Attr(5).flags |= 0xC0;
            Attr(5).endingPasses = 0x02;
        }
        SetCaret(4);
        bool first = false, second = false, third = false, closed = false, open = false, locked = false,
             radiosEnabled = false;
        std::wstring text;
        RunEndings([&](HWND dialog) {
            first = Checked(dialog, kFirstEnding);
            second = Checked(dialog, kFirstEnding + 1);
            third = Checked(dialog, kFirstEnding + 2);
            closed = Checked(dialog, kClosed);
            open = Checked(dialog, kOpen);
            locked = Checked(dialog, kLock);
            radiosEnabled = Enabled(dialog, kOpen) && Enabled(dialog, kClosed);
            text = Text(dialog, kCustomField);
            Press(dialog, IDCANCEL);
        });
        EXPECT_TRUE(first && !second && third);
        EXPECT_EQ(text, L"1.,3.");
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(open, !c.closed);
        EXPECT_EQ(locked, c.locked);
        // Open and Closed can be chosen only while the lock is on; in automatic mode they merely
        // show the outcome.
        EXPECT_EQ(radiosEnabled, c.locked);
    }
}

TEST_F(FormMarkDialogsTest, EndingBoxesWriteTheTextAndEnableTheChoices)
{
    SetCaret(2);   // no ending
    std::vector<bool> customEnabled;
    std::vector<std::wstring> texts;
    // Both start as the opposite of what is expected, so the test fails if the script never ran.
    bool radiosAfterLock = false, radiosAfterUnlock = true;
    RunEndings([&](HWND dialog) {
        customEnabled.push_back(Enabled(dialog, kCustomText) && Enabled(dialog, kCustomField));
        // Boxes 1, 3 and 2 are pressed in this order, so the text goes from one number to a list
        // with a gap and then, once the gap is filled, to a span.
        for (int box : {0, 2, 1}) {
            Press(dialog, kFirstEnding + box);
            texts.push_back(Text(dialog, kCustomField));
        }
        customEnabled.push_back(Enabled(dialog, kCustomText) && Enabled(dialog, kCustomField));
        Press(dialog, kLock);
        radiosAfterLock = Enabled(dialog, kOpen) && Enabled(dialog, kClosed);
        // With the custom text switched on, checking the fourth box must no longer rewrite the
        // field, so the last text equals the one before it.
        Press(dialog, kCustomText);
        Press(dialog, kFirstEnding + 3);   // the text is the user's now
        texts.push_back(Text(dialog, kCustomField));
        Press(dialog, kLock);
        radiosAfterUnlock = Enabled(dialog, kOpen) || Enabled(dialog, kClosed);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(customEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"1.", L"1.,3.", L"1.-3.", L"1.-3."}));
    EXPECT_TRUE(radiosAfterLock);
    EXPECT_FALSE(radiosAfterUnlock);
}

TEST_F(FormMarkDialogsTest, LockedEndingCustomTextAndPlaySettingAreStored)
{
    struct Case {
        const char* name;
        bool lock, open, custom, play;
        uint8_t closing;
    };
    const Case cases[] = {
        {"locked open", true, true, false, true, 1},
        {"locked closed with its own text", true, false, true, false, 2},
        {"automatic", false, false, false, true, 0},
    };
    // The cases work on the same measure without a reset, so the dialog opens with what the
    // previous case stored. That is why each control is compared with the wanted state before it
    // is pressed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCaret(6);
        RunEndings([&](HWND dialog) {
            if (!Checked(dialog, kFirstEnding))
                Press(dialog, kFirstEnding);
            if (Checked(dialog, kLock) != c.lock)
                Press(dialog, kLock);
            // Open and Closed react only after the lock is on, so this press has to follow the
            // lock's.
            if (c.lock)
                Press(dialog, c.open ? kOpen : kClosed);
            if (Checked(dialog, kCustomText) != c.custom)
                Press(dialog, kCustomText);
            if (c.custom)
                SetDlgItemTextW(dialog, kCustomField, L"Last time only");
            if (Checked(dialog, kPlayEndings) != c.play)
                Press(dialog, kPlayEndings);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(Attr(6).endingText[3], c.closing);
        EXPECT_EQ((Attr(6).flags & kMeasureEndingText) != 0, c.custom);
        // The stored flag has the reverse sense of the check box: it is set when endings are not
        // to be played.
        EXPECT_EQ(!(CurrentSettings->PlaybackFlags & kPlayNoForm), c.play);
        EXPECT_EQ(EndingTextMeasure, 6);
        if (c.custom) {
            EXPECT_EQ(std::wstring(EndingTextBuffer), L"Last time only");
        }
    }
}

TEST_F(FormMarkDialogsTest, OneUndoTakesAnEndingBack)
{
    // The second ending cuts the first one short. Undo must bring back the whole first ending,
    // including the measures after the cut, and not remove it as well.
    SetEnding(4, 9, 1);
    SetEnding(6, 7, 2);
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 33) << "Change Measure Setting";
    UndoRedo();
    // Measure numbers 4 to 9 are indexes 3 to 8: the start at 3, the middle at 4 to 7 and the end
    // at 8.
    EXPECT_EQ(EndingOf(3), std::make_pair(0x80, 1));
    for (int m = 4; m <= 7; ++m)
        EXPECT_EQ(EndingOf(m), std::make_pair(0x10, 1)) << "measure index " << m;
    EXPECT_EQ(EndingOf(8), std::make_pair(0x40, 1));
}

// ---------------------------------------------------------------------------
// Barline Types

TEST_F(FormMarkDialogsTest, BarlinesGoToTheRangesEdgesOrToEachMeasure)
{
    for (bool each : {false, true}) {
        SCOPED_TRACE(each ? "each measure" : "the range's edges");
        // The barlines are cleared directly in the document before each pass, so the Undo after
        // the loop returns to zeros and not to the first pass's result.
        for (int m = 0; m < 12; ++m)
            Attr(m).leftBarline = Attr(m).rightBarline = 0;
        SetCaret(0);
        RunBarlines([&](HWND dialog) {
            Type(dialog, kRangeFirstField, L"3");
            Type(dialog, kRangeLastField, L"6");
            if (each)
                Press(dialog, kEachMeasure);
            Press(dialog, kFirstLeft + 1);    // start of a repeat
            Press(dialog, kFirstRight + 1);   // end of a repeat
            Press(dialog, IDOK);
        });
        // The typed numbers 3 to 6 are indexes 2 to 5. The loop also covers one neighbour on each
        // side, which must stay untouched. Without the each-measure box only index 2 gets the left
        // code 2 and only index 5 the right code 4.
        for (int m = 1; m <= 6; ++m) {
            SCOPED_TRACE(m);
            const bool inside = m >= 2 && m <= 5;
            EXPECT_EQ(Attr(m).leftBarline, (m == 2 || (each && inside)) ? 2 : 0);
            EXPECT_EQ(Attr(m).rightBarline, (m == 5 || (each && inside)) ? 4 : 0);
        }
        EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 33);
    }
    UndoRedo();
    for (int m = 2; m <= 5; ++m)
        EXPECT_EQ(Attr(m).leftBarline, 0) << "one Undo";
}

TEST_F(FormMarkDialogsTest, BarlinesDialogStartsFromTheRangesBarlines)
{
    struct Case {
        const char* name;
        uint8_t left, right;   // of the first and the last measure before
        uint8_t expectedLeft, expectedRight;
    };
    // OK without a click keeps the styles the dialog found; a code it has
    // no picture for leaves the picture chosen before.
    const Case cases[] = {
        {"double lines", 3, 6, 3, 6},
        {"dashed and none", 8, 255, 8, 255},
        {"unknown codes keep the last choice", 7, 7, 8, 255},
    };
    // The order of the rows matters: the dialog remembers its last choice between runs, so the
    // third row, with the unknown code 7 on both sides, ends with the 8 and 255 of the second row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attr(2).leftBarline = c.left;
        Attr(3).rightBarline = c.right;
        // Selects indexes 2 and 3, which the dialog shows as measures 3 and 4. The left barline is
        // taken from the first of them and the right one from the last.
        SelectStaffMeasureRange(1, 2, 3, 0, 0);
        HasSelection(*CurrentSelection) = 1;
        std::wstring first, last;
        RunBarlines([&](HWND dialog) {
            first = Text(dialog, kRangeFirstField);
            last = Text(dialog, kRangeLastField);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(first, L"3");
        EXPECT_EQ(last, L"4");
        EXPECT_EQ(Attr(2).leftBarline, c.expectedLeft);
        EXPECT_EQ(Attr(3).rightBarline, c.expectedRight);
    }
}

TEST_F(FormMarkDialogsTest, BarlinesCanGoToEveryMeasureOfTheSelection)
{
    SelectStaffMeasureRange(1, 1, 2, 0, 0);
    // A second range is made from a copy of the first and moved to measures 7 and 8. The range
    // count and the selection's last measure have to follow, or the selection would not describe
    // both ranges.
    CurrentSelection->ranges[1] = CurrentSelection->ranges[0];
    CurrentSelection->ranges[1].firstMeasure = 7;
    CurrentSelection->ranges[1].lastMeasure = 8;
    CurrentSelection->rangeCount = 2;
    CurrentSelection->lastMeasure = 8;
    HasSelection(*CurrentSelection) = 1;
    std::vector<std::pair<int, int>> before;
    // Snapshot of the barlines, against which the measures outside the selection are compared,
    // among them those between the two ranges.
    for (int m = 0; m < 12; ++m)
        before.emplace_back(Attr(m).leftBarline, Attr(m).rightBarline);
    bool rangeFieldsOff = false, rangeFieldsBack = false;
    RunBarlines([&](HWND dialog) {
        // Switches to the selected measures, back to the range and over again, so both directions
        // of enabling are seen and the selection is the choice in force at OK.
        Press(dialog, kSelectedMeasures);
        rangeFieldsOff = !Enabled(dialog, kRangeFirstField) && !Enabled(dialog, kRangeLastField) &&
                         !Enabled(dialog, kEachMeasure) && !Checked(dialog, kRangeOfMeasures);
        Press(dialog, kRangeOfMeasures);
        rangeFieldsBack = Enabled(dialog, kRangeFirstField) && Enabled(dialog, kEachMeasure) &&
                          !Checked(dialog, kSelectedMeasures);
        Press(dialog, kSelectedMeasures);
        Press(dialog, kFirstLeft + 3);    // double
        Press(dialog, kFirstRight + 4);   // dashed
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(rangeFieldsOff);
    EXPECT_TRUE(rangeFieldsBack);
    // In this mode there are no edges: each selected measure gets both the left code 3 and the
    // right code 8.
    for (int m = 0; m < 12; ++m) {
        const bool selected = (m >= 1 && m <= 2) || (m >= 7 && m <= 8);
        EXPECT_EQ(Attr(m).leftBarline, selected ? 3 : before[m].first) << "measure index " << m;
        EXPECT_EQ(Attr(m).rightBarline, selected ? 8 : before[m].second) << "measure index " << m;
    }
}

// The chosen picture of each side is drawn sunken with its bitmap one pixel
// further right and down than the others.
TEST_F(FormMarkDialogsTest, ChosenBarlinePictureIsDrawnPressed)
{
    HWND shown = nullptr;
    RunBarlines([&](HWND dialog) {
        Press(dialog, kFirstLeft + 2);
        shown = dialog;
        // One chosen button and one that was not chosen, painted by a direct call while the dialog
        // is still open and the choice made above is in force.
        for (int id : {kFirstLeft + 2, kFirstLeft + 3}) {
            // The odd background colour RGB(1, 2, 3) lets the last pixel check tell a filled face
            // from an untouched canvas.
            DibCanvas canvas(40, 44, RGB(1, 2, 3));
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_BUTTON;
            item.CtlID = static_cast<UINT>(id);
            item.hwndItem = GetDlgItem(dialog, id);
            item.hDC = canvas.dc();
            item.rcItem = RECT{0, 0, 40, 44};
            DrawBarlinePicture(&item);
            // The chosen picture has its staff line at row 9 and its left edge at column 8, the
            // other one at row 8 and column 7. Checking that the pixel just before each is not
            // black pins the position exactly.
            const int offset = id == kFirstLeft + 2 ? 0 : -1;
            // The bitmap's top staff line (its row 2) and its left edge.
            EXPECT_EQ(canvas.Pixel(20, 7 + offset + 2), RGB(0, 0, 0)) << id;
            EXPECT_NE(canvas.Pixel(20, 7 + offset + 1), RGB(0, 0, 0)) << id;
            EXPECT_EQ(canvas.Pixel(8 + offset, 7 + offset + 2), RGB(0, 0, 0)) << id;
            EXPECT_NE(canvas.Pixel(8 + offset - 1, 7 + offset + 2), RGB(0, 0, 0)) << id;
            EXPECT_NE(canvas.Pixel(1, 20), RGB(1, 2, 3)) << "the face is filled";
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_NE(shown, nullptr);
    // The barline codes in the order of the buttons. They do not simply count up: the second left
    // button stands for 2 and the third for 1.
    const uint8_t left[] = {0, 2, 1, 3, 8, 255};
    const uint8_t right[] = {0, 4, 5, 6, 8, 255};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(BarlineCodeOfButton(kFirstLeft + i), left[i]);
        EXPECT_EQ(BarlineCodeOfButton(kFirstRight + i), right[i]);
    }
}

// ---------------------------------------------------------------------------
// Coda Phrases

TEST_F(FormMarkDialogsTest, CodaPhrasesAreRightAlignedExceptTheSigns)
{
    struct Case {
        const char* name;
        int phrase;          // -1 None
    };
    // The two signs, Segno and Coda, are phrases 8 and 9 and are placed from the measure's start;
    // the lower numbers are words aligned to its end. None comes last, when the Coda row has left
    // a line of 11 and a position of 6, so it shows that both are cleared.
    const Case cases[] = {{"To Coda", kToCoda}, {"D.C. al Fine", 2}, {"Segno", kSegno}, {"Coda", 9}, {"None", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixed width makes the expected right edge known: text, position and margin must add up
        // to 200.
        Attr(3).contentWidth = 200;
        Attr(3).coda[0] = 0x30;   // bits the phrase leaves alone
        SetCaret(3);
        RunCoda([&](HWND dialog) {
            Press(dialog, c.phrase < 0 ? kNoPhrase : kFirstPhrase + c.phrase);
            Press(dialog, IDOK);
        });
        const uint8_t* coda = Attr(3).coda;
        // The horizontal position is a signed 16-bit value, low byte first.
        const int x = static_cast<int16_t>(coda[2] | (coda[3] << 8));
        if (c.phrase < 0) {
            EXPECT_EQ(coda[0], 0x30);
            EXPECT_EQ(coda[1], 0);
            EXPECT_EQ(x, 0);
            continue;
        }
        // Bit 0x80 says that a phrase is present and the low bits hold its number; To Coda over
        // the preset 0x30 gives 0xB5.
        EXPECT_EQ(coda[0], 0x80 | 0x30 | c.phrase);
        EXPECT_EQ(coda[1], 11) << "phrase line";
        if (c.phrase >= kSegno) {
            EXPECT_EQ(x, 6);
        } else {
            // The words end 6 points before the measure's end.
            wchar_t text[33];
            // The phrases' texts are consecutive string resources, so phrase 2 is string 11302.
            const int length = LoadStringW(GetModuleHandleW(nullptr), 11300 + c.phrase, text, 33);
            DibCanvas canvas(8, 8);
            const TextStyleRecord& style = CurrentSettings->codaStyle;
            // The text is measured in the score's coda font at the current scale, and the width is
            // scaled back before the sum. A phrase 50 units wide would have to start at 200 - 6 -
            // 50 = 144.
            SelectScoreFont(static_cast<int16_t>(style.font), canvas.dc(), ScaleY(static_cast<int16_t>(style.size)),
                            style.style);
            SIZE extent{};
            GetTextExtentPoint32W(canvas.dc(), text, length, &extent);
            // A missing string or a failed measurement would give a width of 0 and make the
            // alignment check meaningless.
            EXPECT_GT(extent.cx, 10);
            EXPECT_EQ(x + UnscaleX(static_cast<int16_t>(extent.cx)) + 6, 200);
        }
    }
}

TEST_F(FormMarkDialogsTest, CodaDialogShowsTheCaretMeasuresPhraseAndUndoes)
{
    // The phrase is written straight into the measure, so this is the state that Undo has to bring
    // back after the dialog replaces it with Segno.
    Attr(4).coda[0] = 0x80 | kToCoda;
    Attr(4).coda[1] = 11;
    SetCaret(4);
    bool toCoda = false;
    RunCoda([&](HWND dialog) {
        toCoda = Checked(dialog, kFirstPhrase + kToCoda);
        Press(dialog, kFirstPhrase + kSegno);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(toCoda);
    EXPECT_EQ(Attr(4).coda[0], 0x80 | kSegno);
    EXPECT_TRUE(CurrentDocument->header.modified);
    UndoRedo();
    EXPECT_EQ(Attr(4).coda[0], 0x80 | kToCoda);
    // The next measure has no phrase, and the dialog must then open with None chosen instead of
    // the phrase used last.
    SetCaret(5);
    bool none = false;
    RunCoda([&](HWND dialog) {
        none = Checked(dialog, kNoPhrase);
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(none);
}

} // namespace
