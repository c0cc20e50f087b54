// Measures > Add Measure and Delete Measure, across all staves or on one staff
// only, and Jump to Measure. Adding and deleting cannot be undone: the pending
// undo is discarded before the score changes.

#include "dialogs/MeasureDialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Collects a run of measures from a dialog, then inserts or removes it and moves the caret to
// match. The OK handlers just store the request in MeasureEdit; AddOrDeleteMeasures applies it
// once the dialog has closed. For all staves, measure nodes are inserted or removed and the
// measure count changes, while for one staff the count stays and that staff's records move between
// the existing measures. Dialog fields show displayed numbers, which are turned into indexes
// before the score is touched. Jump to Measure uses the same conversions to place the caret.
MeasureEditValues MeasureEdit;

namespace {

// Add Measure (template 1090).
constexpr uint16_t kAddMeasureDialog = 1090;
constexpr uint32_t kAddMeasureHelp = 223;
constexpr int kAddNumberField = 1091;
constexpr int kAddCountField = 1092;
constexpr int kAddAllStaves = 1093;
constexpr int kAddOneStaff = 1094;
constexpr int kAddStaffField = 1095;
constexpr int kAddBefore = 1096;
constexpr int kAddAfter = 1097;

// Delete Measure (template 2090).
constexpr uint16_t kDeleteMeasureDialog = 2090;
constexpr uint32_t kDeleteMeasureHelp = 224;
constexpr int kDeleteTotalField = 2091;
constexpr int kDeleteAllStaves = 2092;
constexpr int kDeleteOneStaff = 2093;
constexpr int kDeleteStaffField = 2094;

// Jump to Measure (template 1255).
constexpr uint16_t kJumpDialog = 1255;
constexpr uint32_t kJumpHelp = 27;
constexpr int16_t kHighestMeasureNumber = 9999;

// Add Measure uses just the minimum and maximum of this, as the limits of its number field.
MeasureRangeFields AddRange;
MeasureRangeFields DeleteRange;
// Set while a dialog fills its fields, so that their notifications do not act.
bool Filling = false;

// Gives 0 without a document, so callers that need the last index guard MeasureCount() - 1 with
// max(0, ...).
int MeasureCount()
{
    return CurrentDocument ? CurrentDocument->header.measureCount : 0;
}

int StaffCount()
{
    return CurrentDocument ? CurrentDocument->header.staffCount : 0;
}

// Turns a 0-based index into the number the score displays; MeasureIndexFromNumber goes the other
// way.
int16_t Number(int index)
{
    return static_cast<int16_t>(DisplayMeasureNumber(static_cast<int16_t>(index)));
}

bool SelectionInUse()
{
    return CurrentSelection && HasSelection(*CurrentSelection);
}

// The staff the dialogs start with: that of the first selected range, else
// the caret's.
int16_t StartingStaff()
{
    if (SelectionInUse())
        return static_cast<int16_t>(CurrentSelection->ranges[0].staff);
    return static_cast<int16_t>(CurrentView ? CurrentView->caretStaff : 0);
}

// CheckRadioButton clears every control from the first to the last identifier, so the two choices
// must keep neighbouring numbers.
void CheckStaffChoice(HWND dialog, int allStaves, int oneStaff, bool all)
{
    CheckRadioButton(dialog, allStaves, oneStaff, all ? allStaves : oneStaff);
}

// A typed staff number picks the one-staff choice and, in range, the staff.
void StaffFieldChanged(HWND dialog, int allStaves, int oneStaff, int field)
{
    CheckStaffChoice(dialog, allStaves, oneStaff, false);
    // The field counts staves from 1 and MeasureEdit.staff from 0. The floor of 1 keeps the limits
    // in order when there are no staves.
    const int16_t highest = static_cast<int16_t>(std::max(1, StaffCount()));
    if (ClampDlgItemInt(dialog, field, 1, highest) == 0)
        MeasureEdit.staff = static_cast<int16_t>(GetDlgItemInt(dialog, field, nullptr, FALSE) - 1);
}

// Reads the field again at OK, so a value that was never accepted while typing still ends up on a
// real staff. With 4 staves, 9 becomes index 3; an empty field reads as 0 and becomes index 0.
int16_t ReadStaffField(HWND dialog, int field)
{
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, nullptr, FALSE)) - 1;
    return static_cast<int16_t>(std::clamp(value, 0, std::max(0, StaffCount() - 1)));
}

// ---------------------------------------------------------------------------
// Add Measure

void InitAddMeasure(HWND dialog)
{
    // Setting an edit field sends its EN_CHANGE before the call returns. Without this flag,
    // filling the staff field would switch the dialog to the one-staff choice.
    Filling = true;
    const int16_t measure = static_cast<int16_t>(
        SelectionInUse() ? CurrentSelection->firstMeasure : (CurrentView ? CurrentView->caretMeasure : 0));
    MeasureEdit.staff = StartingStaff();
    AddRange.minimum = Number(0);
    AddRange.maximum = Number(std::max(0, MeasureCount() - 1));
    SetDlgItemIntOrDash(dialog, kAddNumberField, Number(measure));
    CheckRadioButton(dialog, kAddBefore, kAddAfter, MeasureEdit.before ? kAddBefore : kAddAfter);
    CheckStaffChoice(dialog, kAddAllStaves, kAddOneStaff, MeasureEdit.allStaves != 0);
    SetDlgItemInt(dialog, kAddCountField, static_cast<UINT>(std::max<int16_t>(1, MeasureEdit.lastAddCount)), FALSE);
    SetDlgItemInt(dialog, kAddStaffField, static_cast<UINT>(MeasureEdit.staff + 1), FALSE);
    FocusDlgItem(dialog, kAddCountField);
    Filling = false;
}

// Keeps the score within 9999 measures: with 120 present, 9879 may be added. The result never
// falls below 1, so the limits for the count stay in order.
int16_t HighestAddCount()
{
    return static_cast<int16_t>(std::max(1, kHighestMeasureNumber - MeasureCount()));
}

void AddMeasureOk(HWND dialog)
{
    const int count = static_cast<int>(GetDlgItemInt(dialog, kAddCountField, nullptr, FALSE));
    MeasureEdit.count = static_cast<int16_t>(std::clamp(count, 1, static_cast<int>(HighestAddCount())));
    MeasureEdit.lastAddCount = MeasureEdit.count;
    const int number = GetDlgItemIntOrDash(dialog, kAddNumberField);
    // The number is clamped to the measures that exist before it is converted, so the index refers
    // to one of them.
    MeasureEdit.start =
        MeasureIndexFromNumber(std::clamp<int>(number, AddRange.minimum, AddRange.maximum));
    MeasureEdit.allStaves = IsDlgButtonChecked(dialog, kAddAllStaves) == BST_CHECKED;
    MeasureEdit.staff = ReadStaffField(dialog, kAddStaffField);
    MeasureEdit.before = IsDlgButtonChecked(dialog, kAddBefore) == BST_CHECKED;
    // Start is the index the first new measure will have. Adding after index 4 gives 5; adding
    // after the last measure gives the measure count itself, which AddToAllStaves treats as
    // appending.
    if (!MeasureEdit.before)
        ++MeasureEdit.start;
    EndDialog(dialog, 1);
}

// ---------------------------------------------------------------------------
// Delete Measure

void ShowDeleteTotal(HWND dialog)
{
    // First and last are both included, so 5 to 8 gives 4. A reversed range gives less than 1 and
    // leaves the field blank.
    const int total = DeleteRange.last - DeleteRange.first + 1;
    // While this is above zero the dialog ignores the total field's notification; otherwise the
    // total would be written back into the last measure. A counter rather than a flag allows
    // nested writes.
    ++DeleteRange.writing;
    if (total < 1)
        SetDlgItemTextW(dialog, kDeleteTotalField, L"");
    else
        SetDlgItemIntOrDash(dialog, kDeleteTotalField, static_cast<int16_t>(total));
    --DeleteRange.writing;
}

// Setting a field's text puts its caret at the start, where the next digit typed would land in
// front. EM_SETSEL stops at the end of a shorter text.
void CaretAtThird(HWND dialog, int field)
{
    SendDlgItemMessageW(dialog, field, EM_SETSEL, 3, 3);
}

void InitDeleteMeasure(HWND dialog)
{
    Filling = true;
    // Starts from defaults, so neither numbers nor the writing count of an earlier run remain.
    DeleteRange = MeasureRangeFields{};
    InitMeasureRange(dialog, DeleteRange);
    MeasureEdit.staff = StartingStaff();
    ShowDeleteTotal(dialog);
    CheckStaffChoice(dialog, kDeleteAllStaves, kDeleteOneStaff, MeasureEdit.allStaves != 0);
    SetDlgItemInt(dialog, kDeleteStaffField, static_cast<UINT>(MeasureEdit.staff + 1), FALSE);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

void DeleteTotalChanged(HWND dialog)
{
    const int total = GetDlgItemIntOrDash(dialog, kDeleteTotalField);
    // The inverse of ShowDeleteTotal: first 5 with a total of 4 gives last 8.
    DeleteRange.last = static_cast<int16_t>(DeleteRange.first - 1 + total);
    ++DeleteRange.writing;
    SetDlgItemIntOrDash(dialog, kRangeLastField, DeleteRange.last);
    --DeleteRange.writing;
    CaretAtThird(dialog, kDeleteTotalField);
}

void DeleteMeasureOk(HWND dialog)
{
    // A failed check has corrected the range, so the total is brought up to date and the dialog
    // stays open for another OK.
    if (!CheckMeasureRange(dialog, DeleteRange)) {
        ShowDeleteTotal(dialog);
        return;
    }
    // From here first and last are indexes, no longer displayed numbers; start and count must be
    // taken after this call.
    CommitMeasureRange(DeleteRange, false);
    MeasureEdit.start = DeleteRange.first;
    // Counted in measures, not in the numbers shown: a measure folded under a
    // compressed rest shows as several numbers.
    MeasureEdit.count = static_cast<int16_t>(std::max(1, DeleteRange.last - DeleteRange.first + 1));
    MeasureEdit.allStaves = IsDlgButtonChecked(dialog, kDeleteAllStaves) == BST_CHECKED;
    MeasureEdit.staff = ReadStaffField(dialog, kDeleteStaffField);
    const int count = MeasureCount();
    // Cuts a run that reaches past the end: of 10 measures, start 8 with count 5 becomes 2. When
    // such a run begins at the first measure, one less is taken so that a measure remains: 12 from
    // index 0 becomes 10, then 9.
    if (MeasureEdit.start + MeasureEdit.count > count) {
        MeasureEdit.count = static_cast<int16_t>(count - MeasureEdit.start);
        if (MeasureEdit.start == 0)
            --MeasureEdit.count;
    }
    EndDialog(dialog, 1);
}

// ---------------------------------------------------------------------------
// Applying the change

// The staff's live records of a measure, without tempo changes, which belong
// to the measure rather than to a staff.
template <typename Visit>
void ForEachStaffRecord(MeasureNode* node, int staff, Visit visit)
{
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    // The length is read before visit runs, so a visitor may mark the record deleted. It must not
    // insert or compact here, as that would shift the records under the walk; a length of 0 ends
    // it.
    for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset); offset += length) {
        uint8_t* record = area + offset;
        if (!EventDeleted(record) && EventKind(record) != KindTempo && EventStaff(record) == staff)
            visit(record);
    }
}

// Marks first and compacts once afterwards, because compacting during the walk would move records
// not yet visited. The other staves keep their music.
void ClearStaffMusic(int16_t measure, int staff)
{
    ForEachStaffRecord(DocumentMeasure(measure), staff, [](uint8_t* record) { MarkEventDeleted(record); });
    CompactMeasure(measure);
}

void ShiftOneStaff(bool add, int16_t start, int16_t count)
{
    const int staff = MeasureEdit.staff;
    const int last = MeasureCount() - 1;
    if (add) {
        // Goes from the end backwards so that each target has already been emptied. With 6
        // measures, start 2 and count 2, measures 5 and 4 are cleared, 3 moves to 5 and 2 to 4,
        // leaving 2 and 3 empty. Going forwards would mix music not yet moved with music just
        // moved.
        for (int m = last; m >= start; --m) {
            AdvanceBusyCursor();
            if (m + count > last) {
                ClearStaffMusic(static_cast<int16_t>(m), staff);   // shifted past the end
            } else if (!MoveStaffEvents(static_cast<int16_t>(m), static_cast<int16_t>(m + count))) {
                // Stops at once: measures already shifted stay shifted and the rest keep their
                // places.
                LowMemoryFlag = 1;
                return;
            }
        }
        return;
    }
    // Deleting clears the run first, then closes the gap going forwards. With 6 measures, start 1
    // and count 2, measures 1 and 2 are cleared, 3, 4 and 5 move to 1, 2 and 3, and 4 and 5 end up
    // empty.
    for (int m = start; m < start + count && m <= last; ++m)
        ClearStaffMusic(static_cast<int16_t>(m), staff);
    for (int m = start; m + count <= last; ++m) {
        AdvanceBusyCursor();
        if (!MoveStaffEvents(static_cast<int16_t>(m + count), static_cast<int16_t>(m))) {
            LowMemoryFlag = 1;
            return;
        }
    }
}

// Switching the linear view off and on again builds it anew from the changed measures; the page
// view needs nothing here.
void RebuildLinearView()
{
    if (CurrentView && CurrentView->linearView) {
        ToggleLinearView();
        ToggleLinearView();
    }
}

void DeleteFromAllStaves(int16_t start, int16_t count)
{
    ScoreHeader& header = CurrentDocument->header;
    const bool toTheEnd = start + count >= header.measureCount;
    uint8_t rightBarline = 0;
    // Read before the loop, because the measure that holds this barline may be removed. When the
    // run reaches the end, the new last measure takes it over, so the score keeps its closing
    // barline.
    if (MeasureNode* last = DocumentMeasure(header.measureCount - 1))
        rightBarline = last->attr.rightBarline;
    // Start does not advance, since the next measure takes the removed one's index. The first
    // condition keeps one measure even when the run covers the whole score.
    while (header.measureCount > 1 && count > 0 && start < header.measureCount) {
        RemoveMeasureNode(start);
        --header.measureCount;
        --count;
        header.modified = 1;
        AdvanceBusyCursor();
    }
    if (start == 0 && (header.numbering[0] & 1)) {
        header.numbering[0] &= static_cast<uint8_t>(~1);
        // The new first measure is no pickup and shows its meter.
        if (MeasureNode* first = DocumentMeasure(0))
            first->attr.flags &= static_cast<uint8_t>(~(kMeasurePickup | kMeasureMeterHidden));
        if (MeasureNode* second = DocumentMeasure(1))
            second->attr.flags &= static_cast<uint8_t>(~kMeasureMeterHidden);
    }
    RebuildLinearView();
    ReflowSystems();
    CaptureInitialMeasureHeader();
    if (toTheEnd)
        if (MeasureNode* last = DocumentMeasure(header.measureCount - 1))
            last->attr.rightBarline = rightBarline;
}

void AddToAllStaves(int16_t start, int16_t count)
{
    ScoreHeader& header = CurrentDocument->header;
    // Every node goes in at the same index and pushes the earlier ones along, which still yields
    // one unbroken run. The count is raised node by node, so it stays right if memory runs out
    // halfway.
    if (start < header.measureCount) {
        for (int i = 0; i < count; ++i) {
            MeasureNode* node = InsertMeasureNode(kDocumentList, start, 2);
            if (!node) {
                LowMemoryFlag = 1;
                break;
            }
            ClearMeasureMarkings(node->attr, true);
            ++header.measureCount;
            AdvanceBusyCursor();
        }
    } else if (!EnsureMeasure(static_cast<uint16_t>(start - 1 + count))) {
        LowMemoryFlag = 1;
    }
    RebuildLinearView();
    ReflowSystems();
}

void ApplyMeasureEdit(bool add)
{
    const int16_t start = MeasureEdit.start;
    const int16_t count = MeasureEdit.count;
    const int caret = CurrentView ? CurrentView->caretMeasure : 0;
    // A count of 0 or a negative start leaves the music and the caret as they are, though the
    // layout is still refreshed.
    if (count > 0 && start >= 0) {
        if (!MeasureEdit.allStaves)
            ShiftOneStaff(add, start, count);
        else if (add)
            AddToAllStaves(start, count);
        else
            DeleteFromAllStaves(start, count);
    }
    // The one-staff path has not laid out the systems itself, so it is done here for every path,
    // before the beams are rebuilt.
    ReflowSystems();
    RebuildScoreBeams();
    if (CurrentView && caret >= start && count > 0) {
        // The measure count is read again because the edit may have changed it. When adding 3
        // measures at index 5, a caret in measure 7 goes to 10, or to the last measure if that
        // comes first.
        const int last = std::max(0, MeasureCount() - 1);
        const int moved = add ? std::min(caret + count, last) : std::max(caret - count, 0);
        CurrentView->caretMeasure = static_cast<uint16_t>(moved);
        RevealCaret(static_cast<int16_t>(moved));
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    InvalidateScore();
    CurrentDocument->header.modified = 1;
}

} // namespace

int MoveStaffEvents(int16_t from, int16_t to)
{
    if (from == to)
        return 1;
    MeasureNode* source = DocumentMeasure(from);
    if (!source)
        return 1;
    // The pointers are gathered before anything moves and stay in use until CompactMeasure, so the
    // source measure must not be compacted inside the loop.
    std::vector<uint8_t*> records;
    ForEachStaffRecord(source, MeasureEdit.staff, [&](uint8_t* record) { records.push_back(record); });
    // From the last record back: each opening goes before the records of its
    // time already moved, so that records of one time keep their order.
    int result = 1;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // EventLength is held in a byte, so no record is longer than 255 and 256 bytes are enough.
        uint8_t copy[256];
        const uint8_t length = EventLength(*it);
        std::memcpy(copy, *it, length);
        uint8_t* opening = OpenEventSpace(to, EventTime(copy), length);
        if (!opening) {
            result = 0;
            break;
        }
        std::memcpy(opening, copy, length);
        // The original is marked deleted after its copy is in place, so when no space can be
        // opened the record is still in the source measure.
        MarkEventDeleted(*it);
    }
    CompactMeasure(from);
    return result;
}

INT_PTR CALLBACK AddMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitAddMeasure(dialog);
        // FALSE tells Windows not to set the focus itself, which would override the field chosen
        // in InitAddMeasure.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            AddMeasureOk(dialog);
            return TRUE;
        }
        if (Filling)
            return FALSE;
        if (code == EN_CHANGE && id == kAddNumberField) {
            ClampDlgItemIntOrDash(dialog, id, AddRange.minimum, AddRange.maximum);
            return TRUE;
        }
        if (code == EN_CHANGE && id == kAddCountField) {
            ClampDlgItemInt(dialog, id, 1, HighestAddCount());
            return TRUE;
        }
        if (code == BN_CLICKED && id == kAddOneStaff) {
            FocusDlgItem(dialog, kAddStaffField);
            return TRUE;
        }
        if (code == EN_CHANGE && id == kAddStaffField) {
            StaffFieldChanged(dialog, kAddAllStaves, kAddOneStaff, id);
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK DeleteMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDeleteMeasure(dialog);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            DeleteMeasureOk(dialog);
            return TRUE;
        }
        if (Filling)
            return FALSE;
        if (id == kRangeFirstField || id == kRangeLastField || id == kRangeEndButton) {
            // These changes come from the dialog's own writes, for example when DeleteTotalChanged
            // sets the last measure. Acting on them would write the total again while the user is
            // typing it.
            if (code == EN_CHANGE && DeleteRange.writing)
                return TRUE;
            if (MeasureRangeCommand(dialog, DeleteRange, wParam)) {
                // A changed first or last number changes the total as well. The caret is then put
                // back in the field being typed in; the end button has no text to return to.
                ShowDeleteTotal(dialog);
                if (id != kRangeEndButton)
                    CaretAtThird(dialog, id);
            }
            return TRUE;
        }
        if (code == EN_CHANGE && id == kDeleteTotalField) {
            if (!DeleteRange.writing)
                DeleteTotalChanged(dialog);
            return TRUE;
        }
        if (code == BN_CLICKED && id == kDeleteOneStaff) {
            FocusDlgItem(dialog, kDeleteStaffField);
            return TRUE;
        }
        if (code == EN_CHANGE && id == kDeleteStaffField) {
            StaffFieldChanged(dialog, kDeleteAllStaves, kDeleteOneStaff, id);
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK JumpToMeasureDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        Filling = true;
        // Filling keeps this first write from being clamped and stored back into jumpNumber as
        // though it had been typed.
        SetDlgItemIntOrDash(dialog, kRangeLastField, MeasureEdit.jumpNumber);
        FocusDlgItem(dialog, kRangeLastField);
        Filling = false;
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (Filling)
            return FALSE;
        if (code == EN_CHANGE && id == kRangeLastField) {
            // The upper limit is the highest number allowed rather than the last measure, because
            // RunJumpToMeasureDialog can offer to extend the score.
            ClampDlgItemIntOrDash(dialog, id, Number(0), kHighestMeasureNumber);
            MeasureEdit.jumpNumber = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, id));
            return TRUE;
        }
        if (code == BN_CLICKED && id == kRangeEndButton) {
            // This write happens with Filling off, so the field's own EN_CHANGE stores the number
            // in jumpNumber.
            SetDlgItemIntOrDash(dialog, kRangeLastField, Number(std::max(0, MeasureCount() - 1)));
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

void AddOrDeleteMeasures(int add)
{
    if (!CurrentDocument)
        return;
    // Must come before the dialog, whose setup takes its first measure from the selection's
    // bounds.
    RecomputeSelectionBounds();
    const int16_t result = add ? RunDialogWithHelp(kAddMeasureDialog, AddMeasureDialogProc, kAddMeasureHelp)
                               : RunDialogWithHelp(kDeleteMeasureDialog, DeleteMeasureDialogProc, kDeleteMeasureHelp);
    // The document is tested again because messages are handled while the dialog is up. Results
    // below 1, such as Cancel's 0, change nothing.
    if (result < 1 || !CurrentDocument)
        return;
    EndPendingEdit();
    CaptureInitialMeasureHeader();
    // The selected ranges name measures by index, and the edit is about to change what those
    // indexes hold, so the selection is dropped.
    if (CurrentSelection)
        HasSelection(*CurrentSelection) = 0;
    ApplyMeasureEdit(add != 0);
}

void RunJumpToMeasureDialog()
{
    if (!CurrentDocument || !CurrentView)
        return;
    MeasureEdit.jumpNumber = Number(CurrentView->caretMeasure);
    if (RunDialogWithHelp(kJumpDialog, JumpToMeasureDialogProc, kJumpHelp) < 1 || !CurrentDocument || !CurrentView)
        return;
    // The number may lie past the end of the score. A negative result leaves the caret and the
    // playback position where they were.
    const int16_t index = ConfirmExtendScore(MeasureIndexFromNumber(MeasureEdit.jumpNumber));
    if (index < 0)
        return;
    ViewState& view = *CurrentView;
    view.caretMeasure = static_cast<uint16_t>(index);
    if (!RevealCaret(index))
        InvalidateVisibleRect(index, static_cast<uint8_t>(view.caretStaff), static_cast<uint8_t>(view.caretRow));
    view.playRange[0] = 0;
    SetPlaybackCaret();
}
