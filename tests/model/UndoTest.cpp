// One-level undo: snapshots of the selected measures, undo and redo giving
// back the exact measure bytes, ranges reaching the end of the score, scores
// of more than 64 rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "RecordBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks one-level undo on a one-staff score of six measures, each holding one note. A test
// selects a range, calls TakeUndoSnapshot before it edits, then calls UndoRedo, which swaps the
// edit out and, called again, back in. Score turns the document into bytes for comparison, while
// ChainLength counts the measures held in the undo chain. The last test makes the snapshot fail
// for lack of memory by replacing the heap and message box procedures.
class Undo : public OpenScoreFixture {
protected:
    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        SetStaves({1});
        // Measure numbers start at 0, so asking for measure 5 gives the six measures counted
        // later.
        ASSERT_EQ(EnsureMeasure(5), 1);
        for (int16_t m = 0; m <= 5; ++m)
            AddNote(m, uint8_t(60 + m));
    }

    static void AddNote(int16_t measure, uint8_t pitch, uint16_t time = 0)
    {
        RecordBuilder(KindNote).Time(time).Pitch(pitch).AddTo(measure);
    }

    // Every measure's attributes and event area, in list order.
    static std::vector<Bytes> Score()
    {
        std::vector<Bytes> measures;
        for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
            const uint8_t* attr = reinterpret_cast<const uint8_t*>(&m->attr);
            Bytes bytes(attr, attr + sizeof m->attr);
            // Copies the whole capacity, not just the part in use, so a stray change in the spare
            // bytes also makes a comparison fail.
            bytes.insert(bytes.end(), MeasureEvents(m), MeasureEvents(m) + m->attr.capacity);
            measures.push_back(bytes);
        }
        return measures;
    }

    static void Select(uint16_t first, uint16_t last)
    {
        CurrentSelection->rangeCount = 1;
        // Clears the fields left from an earlier range before the two ends are set.
        CurrentSelection->ranges[0] = SelectionRange{};
        CurrentSelection->ranges[0].firstMeasure = first;
        CurrentSelection->ranges[0].lastMeasure = last;
        RecomputeSelectionBounds();
    }

    static int ChainLength()
    {
        int n = 0;
        // The head is not a measure, so an empty chain counts 0.
        for (MeasureNode* m = CurrentUndoChain->head.node.next; m; m = m->next)
            ++n;
        return n;
    }
};

TEST_F(Undo, UndoAndRedoGiveBackTheExactMeasures)
{
    Select(0, 2);
    ASSERT_EQ(TakeUndoSnapshot(10), 1);
    // The snapshot takes one neighbour on each side where there is one: nothing before measure 0,
    // but measure 3 after the range.
    EXPECT_EQ(ChainLength(), 4) << "measures 0 to 2 snapshot 0 to 3";
    EXPECT_EQ(CurrentUndo->holdsUndo, 1);
    EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 10);

    const std::vector<Bytes> before = Score();
    // One byte changes in place and one event is added, so undo has to restore both contents and
    // size.
    MeasureEvents(GetMeasureNode(1))[15] = 99;
    AddNote(2, 70, 480);
    const std::vector<Bytes> edited = Score();
    // Without a real difference the undo and redo checks below would prove nothing.
    ASSERT_NE(edited, before);

    UndoRedo();
    EXPECT_EQ(Score(), before) << "undo";
    // A redoState of 1 means the edit is undone and the next UndoRedo brings it back.
    EXPECT_EQ(CurrentUndo->redoState, 1);
    UndoRedo();
    EXPECT_EQ(Score(), edited) << "redo";
    EXPECT_EQ(CurrentUndo->redoState, 0);
    EXPECT_EQ(CurrentDocument->header.measureCount, 6);

    EndPendingEdit();
    EXPECT_EQ(CurrentUndo->holdsUndo, 0);
    EXPECT_EQ(CurrentUndoChain->head.node.next, nullptr) << "the chain is released";
}

TEST_F(Undo, ARangeReachingTheEndReattachesTheTail)
{
    // Here the neighbour before the range, measure 3, joins measures 4 and 5.
    Select(4, 5);
    ASSERT_EQ(TakeUndoSnapshot(5), 1);
    EXPECT_EQ(ChainLength(), 3) << "measures 3 to 5: there is no measure after the last";
    const std::vector<Bytes> before = Score();
    // Appends measures 6 and 7 after the snapshot, so undo must take them off the list (8 back to
    // 6) and redo must attach them again.
    ASSERT_EQ(EnsureMeasure(7), 1);
    MeasureEvents(GetMeasureNode(5))[15] = 1;
    const std::vector<Bytes> edited = Score();

    UndoRedo();
    EXPECT_EQ(CurrentDocument->header.measureCount, 6);
    EXPECT_EQ(Score(), before);
    UndoRedo();
    EXPECT_EQ(CurrentDocument->header.measureCount, 8);
    EXPECT_EQ(Score(), edited);
}

TEST_F(Undo, FirstSystemClefsOfMoreThan64Rows)
{
    const int rows = 100;
    CurrentDocument->header.rowCount = rows;
    // One block holds the node and, right behind it, its 100 staff entries; the entries pointer is
    // set to the first byte past the node.
    auto* system = static_cast<SystemNode*>(AllocHeapBlock(int32_t(sizeof(SystemNode) + rows * sizeof(SystemStaffEntry))));
    ASSERT_NE(system, nullptr);
    system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
    system->measureCount = 6;
    CurrentDocument->header.systemHead.next = system;
    // Row 80 lies past the first 64 rows; clef 1 and key 9 are the values undo must bring back.
    system->entries[80].clef = 1;
    system->entries[80].key = 9;

    Select(0, 0);
    ASSERT_EQ(TakeUndoSnapshot(4), 1);
    system->entries[80].clef = 3;
    system->entries[80].key = 0;
    // Marks the clef change in the saved selection by hand, since the test writes to the entries
    // directly. It has to be set before UndoRedo.
    CurrentUndo->savedSelection.clefChanged = 1;
    UndoRedo();
    EXPECT_EQ(system->entries[80].clef, 1);
    EXPECT_EQ(system->entries[80].key, 9);
}

// Refuses every heap block while it is installed.
void* NoBlock(size_t) { return nullptr; }
// Partner of NoBlock: as that one hands out no block, there is nothing of its own to free.
void GiveBackNothing(void*) {}

// The box procedure has no parameter for test data, so its count, answer and text pass through
// globals.
int g_boxes = 0;
int g_answer = IDNO;
std::wstring g_boxText;

int WINAPI AnswerBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    ++g_boxes;
    // A std::wstring must not be built from a null pointer, so null becomes an empty text.
    g_boxText = text ? text : L"";
    return g_answer;
}

TEST_F(Undo, WithoutRoomForTheSnapshotTheUserDecidesWhetherTheEditGoesOn)
{
    const std::wstring edit = L"allow this operation to be undone! Do you wish to continue anyway?";
    const std::wstring recording = L"allow recorded data to be undone! Do you wish to continue anyway?";
    // Operations 6 and 7 ask about recorded data, 10 about an ordinary edit. A null text means
    // that no box may appear, so that row's IDYES is never used and the result is 0.
    const struct {
        uint16_t operation;
        bool dialogs;   // the dialogs are connected to the model
        int answer;
        int goesOn;
        const std::wstring* text;
    } rows[] = {
        {10, true, IDYES, 1, &edit},
        {10, true, IDNO, 0, &edit},
        {6, true, IDYES, 1, &recording},
        {7, true, IDNO, 0, &recording},
        {10, false, IDYES, 0, nullptr},   // the model alone asks nobody and stops
    };
    Select(0, 2);
    const std::vector<Bytes> before = Score();
    const ModelNotifications connected = Notifications;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        SCOPED_TRACE(row.answer);
        if (!row.dialogs)
            Notifications = SilentNotifications();
        g_boxes = 0;
        g_answer = row.answer;
        const MessageBoxProc previousBox = SetMessageBoxProc(AnswerBox);
        const HeapBlockProcs previousHeap = SetHeapBlockProcs({NoBlock, GiveBackNothing});
        const int result = TakeUndoSnapshot(row.operation);
        // Everything replaced is put back before the checks, so that they and the next row run
        // with the usual heap, box and notifications.
        SetHeapBlockProcs(previousHeap);
        SetMessageBoxProc(previousBox);
        Notifications = connected;
        // Cleared so that one row's failed allocation does not carry over into the next.
        LowMemoryFlag = 0;

        EXPECT_EQ(result, row.goesOn);
        EXPECT_EQ(g_boxes, row.text ? 1 : 0);
        if (row.text) {
            EXPECT_EQ(g_boxText, *row.text);
        }
        // Holds even when the user answers yes: the edit goes on, but there is nothing to undo.
        EXPECT_EQ(CurrentUndo->holdsUndo, 0) << "no snapshot was taken";
        EXPECT_EQ(CurrentUndoChain->head.node.next, nullptr);
        EXPECT_EQ(Score(), before);
    }
}

} // namespace
