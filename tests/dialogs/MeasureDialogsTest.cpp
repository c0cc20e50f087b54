// The Measures dialogs as a user meets them: a laid-out score in its score
// window, the real dialog opened by its command, typed into character by
// character and clicked, and the score checked after OK. A picture of each
// dialog is kept for people.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

// ---------------------------------------------------------------------------
// Every dialog: its help topic while it is up, and Help asks the frame for
// that page without closing the dialog.

TEST_F(MeasureDialogsTest, EachDialogShowsItsOwnHelpTopic)
{
    // The caption does double duty: the watcher finds the dialog by it, so it must match the
    // window's title, and it names the failing row in the trace.
    struct Case {
        const wchar_t* caption;
        std::function<void()> launch;
        uint32_t topic;
    };
    const Case cases[] = {
        {L"Add Measure", [] { AddOrDeleteMeasures(1); }, 223},
        {L"Delete Measure", [] { AddOrDeleteMeasures(0); }, 224},
        {L"Jump to Measure", [] { RunJumpToMeasureDialog(); }, 27},
        {L"Spacing", [] { RunSpacingDialog(); }, 236},
        {L"Measures per System", [] { RunMeasuresPerSystemDialog(0); }, 249},
    };
    OpenMeasures(10);
    // A value that no row uses as its topic, so a dialog that leaves the old topic standing, or
    // leaves its own behind on closing, fails one of the two checks.
    HelpContext = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.caption, c.caption + wcslen(c.caption)));
        // Filled in by the script while the dialog is up and checked once it has closed. The
        // starting values fail the checks below, so a script that never ran cannot pass.
        uint32_t topic = 0;
        bool asked = false, stayed = false;
        Run(c.caption, c.launch, [&](HWND dialog) {
            topic = HelpContext;
            Press(dialog, kDialogHelpButton);
            MSG message;
            // The request is still queued here because the dialog's loop gets no turn until the
            // script returns. Filtering by window and message picks out this request alone, and
            // PM_REMOVE takes it off the queue so that it cannot count for the next row.
            asked = PeekMessageW(&message, frame_, WM_USER + 20, WM_USER + 20, PM_REMOVE) != 0;
            stayed = IsWindowVisible(dialog) != 0;
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(topic, c.topic);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(HelpContext, 5u) << "the topic before the dialog is back";
        EXPECT_EQ(CurrentDocument->header.measureCount, 10) << "Cancel changes nothing";
    }
}

// ---------------------------------------------------------------------------
// The range fields

TEST_F(MeasureDialogsTest, RangeStartsFromTheCaretInTheNumbersTheScoreShows)
{
    // A row sets up the numbering, places the caret by index and expects a shown number. With four
    // measures folded into index 2, the caret at index 3 would plainly be measure 4 and shows as 4
    // + 4 = 8. With a pickup, numbers drop by one: index 0 becomes 0, which the field writes as a
    // dash, and index 1 becomes 1.
    struct Case {
        const char* name;
        bool pickup;
        int folded;          // measures folded into index 2
        int caret;
        const wchar_t* shown;
        int16_t read;        // GetDlgItemIntOrDash of the field
    };
    const Case cases[] = {
        {"first measure", false, 0, 0, L"1", 1},
        {"pickup measure shows as number 0", true, 0, 0, L"-", 0},
        {"after the pickup", true, 0, 1, L"1", 1},
        {"after a compressed rest of four folded measures", false, 4, 3, L"8", 8},
    };
    OpenMeasures(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are assigned outright rather than added to, since all rows share one
        // score: the pickup of the second and third rows must be gone when the fourth folds its
        // measures.
        CurrentDocument->header.numbering[0] = static_cast<uint8_t>(c.pickup ? 1 : 0);
        DocumentMeasure(2)->attr.extraMeasures = static_cast<uint16_t>(c.folded);
        SetCaret(c.caret);
        std::wstring first, last, maximumShown;
        int16_t read = -1;
        RunDelete([&](HWND dialog) {
            first = Text(dialog, kRangeFirstField);
            last = Text(dialog, kRangeLastField);
            // The dash of a pickup measure has to read back as number 0; the starting -1 matches
            // no row.
            read = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kRangeFirstField));
            // Pressed only after both fields have been read, because it rewrites the last one.
            // Index 9 shows as 10 in the plain row, 9 with the pickup and 14 with the four folded
            // measures.
            Press(dialog, kRangeEndButton);
            maximumShown = Text(dialog, kRangeLastField);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(first, c.shown);
        EXPECT_EQ(last, c.shown);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(maximumShown, std::to_wstring(DisplayMeasureNumber(9))) << "the end button: the last measure";
        EXPECT_EQ(CurrentDocument->header.measureCount, 10) << "Cancel changes nothing";
    }
}

// The caret stands in measure 1, so 4 to 6 can only come from the selection. Its indexes 3 to 5
// include both ends, which makes the total 5 - 3 + 1 = 3.
TEST_F(MeasureDialogsTest, RangeStartsFromTheSelectionWhenItHoldsRanges)
{
    OpenMeasures(10);
    SetCaret(0);
    SelectStaffMeasureRange(1, 3, 5, 0, 0);
    HasSelection(*CurrentSelection) = 1;
    std::wstring first, last, total;
    RunDelete([&](HWND dialog) {
        first = Text(dialog, kRangeFirstField);
        last = Text(dialog, kRangeLastField);
        total = Text(dialog, kDeleteTotal);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(first, L"4");
    EXPECT_EQ(last, L"6");
    EXPECT_EQ(total, L"3");
}

TEST_F(MeasureDialogsTest, TypedRangeStaysConsistentAndIsCheckedAtOk)
{
    OpenMeasures(10);
    SetCaret(1);   // measure 2
    std::wstring lastAfterFirst, totalAfterFirst, firstTooHigh, lastWhileTyping, lastAfterOk;
    bool openAfterOk = false;
    RunDelete([&](HWND dialog) {
        SavePicture(dialog, L"delete-measure.png");
        Type(dialog, kRangeFirstField, L"5");          // beyond "to" (2): "to" follows
        lastAfterFirst = Text(dialog, kRangeLastField);
        totalAfterFirst = Text(dialog, kDeleteTotal);
        // The first key leaves a valid 5; the second makes 50, which is cut at once to the score's
        // last measure, 10.
        Type(dialog, kRangeFirstField, L"50");         // past the score's end
        firstTooHigh = Text(dialog, kRangeFirstField);
        Type(dialog, kRangeFirstField, L"6");
        // A number below "From" has to be tolerated between keys: on the way to 13 the field holds
        // 1, and correcting that at once would spoil the rest of the typing. The order of the two
        // ends is therefore settled at OK.
        Type(dialog, kRangeLastField, L"3");           // below "From": accepted while typing
        lastWhileTyping = Text(dialog, kRangeLastField);
        Press(dialog, IDOK);                           // corrected to 6, the dialog stays
        // Ending a modal dialog hides its window at once but destroys it only after its loop is
        // left, so IsWindow alone would still be true for a dialog that had accepted OK.
        openAfterOk = IsWindow(dialog) && IsWindowVisible(dialog);
        lastAfterOk = Text(dialog, kRangeLastField);
        // The range is now 6 to 6, so this second OK goes through and takes one measure: 10 - 1 =
        // 9.
        Press(dialog, IDOK);
    });
    EXPECT_EQ(lastAfterFirst, L"5");
    EXPECT_EQ(totalAfterFirst, L"1");
    EXPECT_EQ(firstTooHigh, L"10");
    EXPECT_EQ(lastWhileTyping, L"3");
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(lastAfterOk, L"6");
    EXPECT_EQ(CurrentDocument->header.measureCount, 9) << "measure 6 alone was deleted";
}

// ---------------------------------------------------------------------------
// Delete Measure

TEST_F(MeasureDialogsTest, DeletingTheLastMeasuresKeepsTheFinalBarlineAndDropsTheUndo)
{
    OpenMeasures(10);
    // Taken before the dialog runs. The deleted measures stand at the end, indexes 7 to 9, so
    // indexes 0 to 6 must keep both their places and their music.
    const std::vector<Music> before = StaffMusicOfScore(0);
    SelectStaffMeasureRange(1, 0, 1, 0, 0);   // an edit that could be undone
    // Without an undo held at this point, the later check that deleting drops it would prove
    // nothing.
    ASSERT_TRUE(CurrentUndo->holdsUndo);
    // Switched off so that the range fields start from the caret instead of the two selected
    // measures.
    HasSelection(*CurrentSelection) = 0;
    SetCaret(9);
    std::wstring total;
    RunDelete([&](HWND dialog) {
        Type(dialog, kRangeFirstField, L"8");
        Press(dialog, kRangeEndButton);
        total = Text(dialog, kDeleteTotal);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(total, L"3");
    ASSERT_EQ(CurrentDocument->header.measureCount, 7);
    // Index 6 used to stand inside the score; the final barline has to be carried over to it from
    // the deleted index 9.
    EXPECT_EQ(DocumentMeasure(6)->attr.rightBarline, 5) << "the old last measure's final barline";
    EXPECT_FALSE(CurrentUndo->holdsUndo) << "deleting cannot be undone";
    for (int m = 0; m < 7; ++m)
        EXPECT_EQ(StaffMusic(m, 0), before[m]) << "measure index " << m;
    EXPECT_EQ(CurrentView->caretMeasure, 6) << "the caret moved back by three";
    EXPECT_GE(CurrentDocument->header.systemCount, 2);
    // Seven measures at four to a system need at least two systems. The last one must end exactly
    // at the new count; a layout still made for ten measures would run past it.
    const SystemNode* last = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
    EXPECT_EQ(last->firstMeasure + last->measureCount, 7) << "the systems end with the score";
}

// The range runs from 1 to 10, the whole score, yet only nine measures may go: one measure in one
// system must remain. Which of the ten it is stays unchecked.
TEST_F(MeasureDialogsTest, DeletingEveryMeasureKeepsOne)
{
    OpenMeasures(10);
    SetCaret(0);
    RunDelete([&](HWND dialog) {
        Press(dialog, kRangeEndButton);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(CurrentDocument->header.measureCount, 1);
    EXPECT_EQ(CurrentDocument->header.systemCount, 1);
}

// The ends are typed as shown numbers, where the pickup is 0. "0" to "2" means indexes 0 to 2 and
// takes the pickup along; "1" to "3" means indexes 1 to 3 and spares it. Both ranges hold three
// measures, so either way 10 becomes 7.
struct PickupCase {
    const wchar_t* first;
    const wchar_t* last;
    bool pickupKept;
};

class DeletePickup : public MeasureDialogsTest, public testing::WithParamInterface<PickupCase> {};

TEST_P(DeletePickup, DeletingThePickupClearsItsMarks)
{
    const PickupCase& c = GetParam();
    OpenMeasures(10);
    // Marks the score that is open now, so it has to follow OpenMeasures, and it has to precede
    // the dialog, whose fields depend on the numbering.
    MakePickup();
    SetCaret(0);
    RunDelete([&](HWND dialog) {
        Type(dialog, kRangeFirstField, c.first);
        Type(dialog, kRangeLastField, c.last);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(CurrentDocument->header.measureCount, 7);
    // The pickup is recorded twice, in the score's header and on the measure itself, and the two
    // must agree after the deletion.
    EXPECT_EQ((CurrentDocument->header.numbering[0] & 1) != 0, c.pickupKept);
    EXPECT_EQ((DocumentMeasure(0)->attr.flags & kMeasurePickup) != 0, c.pickupKept);
    if (!c.pickupKept) {
        EXPECT_EQ(DocumentMeasure(0)->attr.flags & kMeasureMeterHidden, 0) << "the first measure shows its meter";
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, DeletePickup,
                         testing::Values(PickupCase{L"0", L"2", false}, PickupCase{L"1", L"3", true}));

TEST_F(MeasureDialogsTest, DeletingOnOneStaffShiftsOnlyThatStaffsMusicLeft)
{
    OpenMeasures(10);
    const std::vector<Music> upper = StaffMusicOfScore(0);
    const std::vector<Music> lower = StaffMusicOfScore(1);
    SetCaret(1, 0);
    bool oneStaffChosen = false;
    RunDelete([&](HWND dialog) {
        // Typing the total moves the end of the range: from measure 2, a total of 2 reaches
        // measure 3, indexes 1 and 2.
        Type(dialog, kDeleteTotal, L"2");   // measures 2 and 3
        Type(dialog, kDeleteStaff, L"2");   // picks "Only from Staff"
        oneStaffChosen = Checked(dialog, kDeleteOneStaff) && !Checked(dialog, kDeleteAllStaves);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(oneStaffChosen);
    ASSERT_EQ(CurrentDocument->header.measureCount, 10) << "the measures stay";
    // On the lower staff index 0 stays, index 1 takes the music of old index 3, and so on up to
    // index 7, which takes that of 9. Nothing is left to fill indexes 8 and 9, so they end up
    // empty.
    for (int m = 0; m < 10; ++m) {
        SCOPED_TRACE(testing::Message() << "measure index " << m);
        EXPECT_EQ(StaffMusic(m, 0), upper[m]) << "the other staff is untouched";
        if (m < 1)
            EXPECT_EQ(StaffMusic(m, 1), lower[m]);
        else if (m + 2 < 10)
            EXPECT_EQ(StaffMusic(m, 1), lower[m + 2]);
        else
            EXPECT_TRUE(StaffMusic(m, 1).empty());
    }
    EXPECT_EQ(MeasureEdit.allStaves, 0) << "the choice is remembered";
}

// ---------------------------------------------------------------------------
// Add Measure

TEST_F(MeasureDialogsTest, AddingAfterAMeasureInsertsPlainMeasuresAndMovesTheCaret)
{
    OpenMeasures(10);
    const std::vector<Music> upper = StaffMusicOfScore(0);
    // Index 4 is measure 5, the one right behind the place of insertion. It gets an ending and
    // special barlines so that new measures which copied them from it would be noticed; its tempo,
    // in contrast, is expected in them.
    MeasureNode* neighbour = DocumentMeasure(4);
    neighbour->attr.flags |= kMeasureEndingStarts;
    neighbour->attr.endingPasses = 1;
    neighbour->attr.leftBarline = 2;
    neighbour->attr.rightBarline = 4;
    const int16_t tempo = neighbour->attr.tempo;
    SetCaret(6);   // measure 7
    std::wstring number, count;
    RunAdd([&](HWND dialog) {
        SavePicture(dialog, L"add-measure.png");
        number = Text(dialog, kAddNumber);
        count = Text(dialog, kAddCount);
        Type(dialog, kAddCount, L"2");
        // Neither Before nor After is clicked: the fixture resets the remembered choices, and the
        // fresh ones mean after. Two measures after number 4 therefore land on indexes 4 and 5.
        Type(dialog, kAddNumber, L"4");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(number, L"7") << "the caret's measure";
    EXPECT_EQ(count, L"1") << "the count of the last run";
    ASSERT_EQ(CurrentDocument->header.measureCount, 12);
    for (int m : {4, 5}) {
        SCOPED_TRACE(testing::Message() << "new measure index " << m);
        const MeasureAttributes& attr = DocumentMeasure(m)->attr;
        EXPECT_TRUE(StaffMusic(m, 0).empty());
        EXPECT_EQ(attr.leftBarline, 0);
        EXPECT_EQ(attr.rightBarline, 0);
        EXPECT_EQ(attr.flags & kMeasureEndingFlags, 0);
        EXPECT_EQ(attr.endingPasses, 0);
        EXPECT_EQ(attr.tempo, tempo);
        EXPECT_EQ(attr.beats, 4);
        EXPECT_EQ(attr.measureTicks, 960);
    }
    EXPECT_EQ(StaffMusic(6, 0), upper[4]) << "measure 5 moved up by two";
    EXPECT_EQ(CurrentView->caretMeasure, 8) << "measure 7 became measure 9";
    EXPECT_EQ(MeasureEdit.lastAddCount, 2);
}

// The number is typed as shown, while emptyIndex counts from zero in the enlarged score: before
// measure 1 gives index 0, after measure 8 gives index 8.
struct EdgeAddCase {
    const char* name;
    bool before;
    const wchar_t* number;
    int emptyIndex;      // where the new measure stands
};

class AddAtEdge : public MeasureDialogsTest, public testing::WithParamInterface<EdgeAddCase> {};

TEST_P(AddAtEdge, AddingBeforeTheFirstOrAfterTheLastMeasure)
{
    const EdgeAddCase& c = GetParam();
    OpenMeasures(8);
    SetCaret(0);
    RunAdd([&](HWND dialog) {
        Press(dialog, c.before ? kAddBefore : kAddAfter);
        Type(dialog, kAddNumber, c.number);
        Press(dialog, IDOK);
    });
    ASSERT_EQ(CurrentDocument->header.measureCount, 9);
    EXPECT_TRUE(StaffMusic(c.emptyIndex, 0).empty());
    // The new measure's neighbour, the old first or old last one, must still have its music; this
    // tells an insertion from a measure that was merely emptied.
    EXPECT_FALSE(StaffMusic(c.emptyIndex == 0 ? 1 : 7, 0).empty());
    // Adding in front simply pushes the old last measure with its barline from index 7 to 8.
    // Adding behind has to hand the final barline to the new measure and leave a plain one at
    // index 7.
    EXPECT_EQ(DocumentMeasure(8)->attr.rightBarline, 5) << "the score still ends with the final barline";
    EXPECT_EQ(DocumentMeasure(7)->attr.rightBarline, 0);
    EXPECT_EQ(MeasureEdit.before, c.before ? 1 : 0) << "remembered for the next run";
}

INSTANTIATE_TEST_SUITE_P(Edges, AddAtEdge,
                         testing::Values(EdgeAddCase{"before the first measure", true, L"1", 0},
                                         EdgeAddCase{"after the last measure", false, L"8", 8}));

TEST_F(MeasureDialogsTest, AddingOnOneStaffShiftsOnlyThatStaffsMusicRight)
{
    OpenMeasures(10);
    const std::vector<Music> upper = StaffMusicOfScore(0);
    const std::vector<Music> lower = StaffMusicOfScore(1);
    SetCaret(2, 1);   // measure 3 of staff 2
    std::wstring staffShown;
    bool focusedStaff = false;
    RunAdd([&](HWND dialog) {
        staffShown = Text(dialog, kAddStaff);
        Press(dialog, kAddOneStaff);
        // Read before the next click, since clicking a button moves the focus to that button.
        focusedStaff = GetFocus() == GetDlgItem(dialog, kAddStaff);
        Type(dialog, kAddCount, L"3");
        Press(dialog, kAddBefore);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(staffShown, L"2");
    EXPECT_TRUE(focusedStaff);
    ASSERT_EQ(CurrentDocument->header.measureCount, 10);
    // Three measures before index 2 leave 2 to 4 empty on the lower staff, and old index 2 moves
    // to 5. The score does not grow, so old index 6 ends at 9 and the staff's music from old
    // indexes 7 to 9 is no longer in it.
    for (int m = 0; m < 10; ++m) {
        SCOPED_TRACE(testing::Message() << "measure index " << m);
        EXPECT_EQ(StaffMusic(m, 0), upper[m]);
        if (m < 2)
            EXPECT_EQ(StaffMusic(m, 1), lower[m]);
        else if (m < 5)
            EXPECT_TRUE(StaffMusic(m, 1).empty());
        else
            EXPECT_EQ(StaffMusic(m, 1), lower[m - 3]);
    }
    // The caret goes along with the music it stood on: 2 + 3 = 5.
    EXPECT_EQ(CurrentView->caretMeasure, 5);
}

// The staff's records keep their order when they move: a chord's notes stand
// at one time.
TEST_F(MeasureDialogsTest, MovingAStaffKeepsRecordsOfOneTimeInOrder)
{
    OpenMeasures(4);
    std::vector<int> positions;
    // Three notes of one chord, put on the lower staff at time 480, the middle of a 960-tick
    // measure.
    for (int p : {3, 5, 7}) {
        uint8_t* note = OpenEventSpace(0, 480, kNoteLength);
        ASSERT_NE(note, nullptr);
        SetEventKindAndVoice(note, KindNote, 0);
        note[3] = kNoteLength;
        SetEventStaffRow(note, 1, 0);
        SetEventStaffPosition(note, p);
    }
    // Lists the lower staff's notes at time 480 in the order they are stored, including one the
    // measure already had there.
    auto timeOrder = [](int measure) {
        std::vector<int> order;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventStaff(r) == 1 && EventTime(r) == 480 && EventKind(r) == KindNote)
                order.push_back(EventStaffPosition(r));
        });
        return order;
    };
    const std::vector<int> before = timeOrder(0);
    // MoveStaffEvents is given only the two measures; the staff comes from MeasureEdit and counts
    // from zero.
    MeasureEdit.staff = 1;
    ASSERT_EQ(MoveStaffEvents(0, 2), 1);
    EXPECT_TRUE(timeOrder(0).empty());
    std::vector<int> after = timeOrder(2);
    // The records of measure 2's own staff-2 music at 480 come after the moved ones.
    after.resize(before.size());
    // Compared with the order read before the move, not with 3, 5, 7, because the measure's own
    // note may stand among them. Putting each moved record in front of the previous one would turn
    // the chord around and fail here.
    EXPECT_EQ(after, before);
}

// A measure that cannot grow stops the move: whatever was not moved stays
// where it was, nothing is lost.
TEST_F(MeasureDialogsTest, AMoveWithoutRoomStopsAndLosesNothing)
{
    OpenMeasures(10);
    const Music source = StaffMusic(0, 1);
    const Music target = StaffMusic(2, 1);
    // An empty source would leave nothing to move, and the refused allocation would never matter.
    ASSERT_FALSE(source.empty());
    MeasureEdit.staff = 1;
    // Every request for a block now gets null. The previous procedures go back right after the
    // move and before any check, as everything later in the process needs working allocation.
    const HeapBlockProcs previous = SetHeapBlockProcs({[](size_t) -> void* { return nullptr; }, nullptr});
    const int moved = MoveStaffEvents(0, 2);
    SetHeapBlockProcs(previous);
    EXPECT_EQ(moved, 0);
    // Only the sum is compared, because the records may be split between the two measures when the
    // move stops. With four in each, 4 + 4 and 3 + 5 both pass, while 3 + 4 means one was lost.
    EXPECT_EQ(StaffMusic(0, 1).size() + StaffMusic(2, 1).size(), source.size() + target.size());
    EXPECT_EQ(StaffMusic(0, 0).empty(), false) << "the other staff stays";
}

// ---------------------------------------------------------------------------
// Jump to Measure

TEST_F(MeasureDialogsTest, JumpMovesTheCaretToTheTypedMeasure)
{
    OpenMeasures(20);
    SetCaret(1);
    // A nonzero mark, so that the 0 found after the jump shows it was cleared.
    CurrentView->playRange[0] = 77;
    std::wstring shown, end;
    Run(L"Jump to Measure", [] { RunJumpToMeasureDialog(); }, [&](HWND dialog) {
        SavePicture(dialog, L"jump-to-measure.png");
        shown = Text(dialog, kRangeLastField);
        Press(dialog, kRangeEndButton);
        end = Text(dialog, kRangeLastField);
        Type(dialog, kRangeLastField, L"13");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(shown, L"2");
    EXPECT_EQ(end, L"20");
    EXPECT_EQ(CurrentView->caretMeasure, 12);
    // Four measures to a system and two systems to a page make eight to a page; index 12 falls on
    // the second page, counted from zero as 1.
    EXPECT_EQ(CurrentView->currentPage, 1) << "the view went to the measure's page";
    EXPECT_EQ(CurrentView->playRange[0], 0);
    EXPECT_TRUE(g_boxTexts.empty()) << "no question inside the score";
}

// Yes extends the score just far enough for the typed number, so 500 measures put the caret on
// index 499. No leaves the 20 measures and sends the caret to the last one, index 19.
struct ExtendCase {
    int answer;
    int measures;
    int caret;
};

class JumpPastTheEnd : public MeasureDialogsTest, public testing::WithParamInterface<ExtendCase> {};

TEST_P(JumpPastTheEnd, AsksToExtendTheScore)
{
    const ExtendCase& c = GetParam();
    OpenMeasures(20);
    SetCaret(0);
    // Set before the launch, since the box is answered from inside the dialog's OK.
    g_boxAnswer = c.answer;
    Run(L"Jump to Measure", [] { RunJumpToMeasureDialog(); }, [&](HWND dialog) {
        // Unlike the "From" field of Delete Measure, this one must keep a number past the end, or
        // the question would never come up.
        Type(dialog, kRangeLastField, L"500");
        Press(dialog, IDOK);
    });
    ASSERT_EQ(g_boxTexts.size(), 1u);
    EXPECT_EQ(g_boxTexts[0], L"This is beyond the end of the score.  Do you wish to extend the score?");
    EXPECT_EQ(CurrentDocument->header.measureCount, c.measures);
    EXPECT_EQ(CurrentView->caretMeasure, c.caret);
}

INSTANTIATE_TEST_SUITE_P(Answers, JumpPastTheEnd,
                         testing::Values(ExtendCase{IDYES, 500, 499}, ExtendCase{IDNO, 20, 19}));

TEST_F(MeasureDialogsTest, TheScoreWindowOpensJumpFromItsKeyAndItsMeasureBox)
{
    HWND window = OpenMeasures(20);
    ASSERT_NE(window, nullptr);
    SetCaret(0);
    std::wstring shown;
    OnDialog(L"Jump to Measure", [&](HWND dialog) {
        shown = Text(dialog, kRangeLastField);
        Type(dialog, kRangeLastField, L"6");
        Press(dialog, IDOK);
    });
    // The key is posted and only dispatched by Pump, whose call lasts until the dialog has been
    // opened, driven and closed. The script therefore has to be registered first.
    PostMessageW(window, WM_KEYDOWN, 'M', 0);
    Pump(400);
    EXPECT_TRUE(g_scriptRan) << "the M key";
    EXPECT_EQ(shown, L"1");
    EXPECT_EQ(CurrentView->caretMeasure, 5);

    const RECT& box = HeaderItems[kMeasureItem].rect;
    OnDialog(L"Jump to Measure", [&](HWND dialog) {
        shown = Text(dialog, kRangeLastField);
        Type(dialog, kRangeLastField, L"2");
        Press(dialog, IDOK);
    });
    // A click in the middle of the box, in the window's client coordinates. Registering the second
    // script cleared g_scriptRan, so the check below speaks for this dialog alone.
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    Pump(400);
    EXPECT_TRUE(g_scriptRan) << "the header's measure box";
    // The measure the first dialog jumped to, so the second one starts from the moved caret.
    EXPECT_EQ(shown, L"6");
    EXPECT_EQ(CurrentView->caretMeasure, 1);
}

} // namespace
