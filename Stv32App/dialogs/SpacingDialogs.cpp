// Measures > Align Spacing (the Spacing dialog, or with Shift the last used
// settings at once) and Score > Measures per System.

#include "dialogs/MeasureDialogs.h"

#include <algorithm>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Runs two dialogs: one respaces a range of measures, the other sets how many measures a system
// holds. The Spacing dialog turns its controls and typed range into SpacingSettings and
// SpacingRange, prepares undo, then calls SpaceMeasures; AlignSpacingNow takes the same route for
// the selection, with SpacingSettings as they stand. The second dialog writes measureCount into
// the system nodes, lays the score out again and may respace the systems it changed.
// SpacingSettings and MeasuresPerSystemScope outlive the dialogs, so each opening starts from the
// last choices. Undo has to be prepared before any measure is spaced.
SpacingOptions SpacingSettings;
int16_t MeasuresPerSystemScope = 0;

namespace {

// Spacing (template 2020).
constexpr uint16_t kSpacingDialog = 2020;
constexpr uint32_t kSpacingHelp = 236;
constexpr int kEngraversRadio = 2021;
constexpr int kMathematicalRadio = 2022;
constexpr int kAdjustWidthsCheck = 2023;
constexpr int kAdjustSystemsCheck = 2024;
constexpr int kLyricsCheck = 2025;
constexpr int kAllStavesCheck = 2026;
constexpr uint16_t kFixSpacingOperation = 24;

// Measures per System (template 1390).
constexpr uint16_t kMeasuresPerSystemDialog = 1390;
constexpr uint32_t kMeasuresPerSystemHelp = 249;
constexpr int kOnlyThisSystem = 1391;
constexpr int kAllRemainingSystems = 1392;
constexpr int kMeasuresField = 1393;
constexpr int16_t kMostMeasuresPerSystem = 32;
const wchar_t kSystemProperty[] = L"THELINE";
constexpr uint8_t kPreferenceAutoSpace = 0x40;

MeasureRangeFields SpacingRange;
// SpacingSettings as they were when the dialog opened. Cancel copies them back, because clicks and
// range changes write to the live settings before OK.
SpacingOptions SavedSettings;
// Zero-based measure indexes of the typed range, kept beside SpacingRange, which holds measure
// numbers while the dialog is open. UpdateSpacingOptions tests these.
int16_t FirstIndex = 0;
int16_t LastIndex = 0;
// True while either dialog fills its controls, so that the change notifications this causes are
// not handled as typing.
bool Filling = false;

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Index of the score's last measure; 0 when there is no document or no measure, so callers never
// get -1.
int LastMeasure()
{
    return CurrentDocument && CurrentDocument->header.measureCount > 0 ? CurrentDocument->header.measureCount - 1 : 0;
}

// The voices every spacing of the dialogs passes: the current voice alone
// while the view shows one voice, else all eight.
void SpacedVoices(int16_t* first, int16_t* last)
{
    // A current voice of 8 or more falls through to the full range, which keeps the result within
    // 0 to 7.
    if (CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8) {
        *first = *last = static_cast<int16_t>(CurrentView->currentVoice);
        return;
    }
    *first = 0;
    *last = 7;
}

// Both measure arguments are zero-based and inclusive. The caller must have a document open and
// the undo prepared, as neither is checked here.
void SpaceWithSettings(int16_t firstMeasure, int16_t lastMeasure)
{
    int16_t firstStaff = 0;
    int16_t lastStaff = 0;
    if (SpacingSettings.allStaves) {
        lastStaff = static_cast<int16_t>(std::max(0, CurrentDocument->header.staffCount - 1));
    } else {
        // Without the all-staves option only the caret's staff is spaced, or staff 0 when there is
        // no view.
        firstStaff = lastStaff = static_cast<int16_t>(CurrentView ? CurrentView->caretStaff : 0);
    }
    int16_t firstVoice = 0;
    int16_t lastVoice = 7;
    SpacedVoices(&firstVoice, &lastVoice);
    SpaceMeasures(firstStaff, lastStaff, firstMeasure, lastMeasure, firstVoice, lastVoice,
                  SpacingSettings.mathematical, SpacingSettings.adjustWidths,
                  SpacingSettings.adjustMeasuresPerSystem, SpacingSettings.lyrics);
}

// The undo the spacing gets: a snapshot for Fix Spacing, or none when
// measures may move between systems. False when the snapshot was refused.
bool PrepareSpacingUndo()
{
    if (SpacingSettings.adjustMeasuresPerSystem) {
        // No snapshot is taken on this path; the pending edit is closed instead, and the spacing
        // goes ahead.
        EndPendingEdit();
        return true;
    }
    return TakeUndoSnapshot(kFixSpacingOperation) != 0;
}

// Whether a measure is the first (end 0) or the last (end 1) of its system.
bool AtSystemEnd(int16_t measure, int end)
{
    SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
    // The list head is a sentinel and not a system, so a lookup that ends there counts as no
    // system.
    if (!system || system == &CurrentDocument->header.systemHead)
        return false;
    // A system with firstMeasure 8 and measureCount 4 has the edges 8 (end 0) and 11 (end 1).
    const int edge = end ? system->firstMeasure + system->measureCount - 1 : system->firstMeasure;
    return measure == edge;
}

void InitSpacing(HWND dialog)
{
    Filling = true;
    // Must come before UpdateSpacingOptions below, which can clear two of the settings; a later
    // copy would make Cancel restore the cleared values.
    SavedSettings = SpacingSettings;
    Check(dialog, kMathematicalRadio, SpacingSettings.mathematical != 0);
    Check(dialog, kEngraversRadio, SpacingSettings.mathematical == 0);
    Check(dialog, kLyricsCheck, SpacingSettings.lyrics != 0);
    Check(dialog, kAllStavesCheck, SpacingSettings.allStaves != 0);
    SpacingRange = MeasureRangeFields{};
    InitMeasureRange(dialog, SpacingRange);
    // The indexes have to be set before UpdateSpacingOptions, which decides from them whether the
    // two system options are available.
    FirstIndex = MeasureIndexFromNumber(SpacingRange.first);
    LastIndex = MeasureIndexFromNumber(SpacingRange.last);
    UpdateSpacingOptions(dialog);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

void ReadSpacingSettings(HWND dialog)
{
    SpacingSettings.mathematical = Checked(dialog, kMathematicalRadio);
    SpacingSettings.adjustWidths = Checked(dialog, kAdjustWidthsCheck);
    SpacingSettings.adjustMeasuresPerSystem = Checked(dialog, kAdjustSystemsCheck);
    SpacingSettings.lyrics = Checked(dialog, kLyricsCheck);
    SpacingSettings.allStaves = Checked(dialog, kAllStavesCheck);
}

void SpacingOk(HWND dialog)
{
    // A range that fails the check leaves the dialog open with nothing changed.
    if (!CheckMeasureRange(dialog, SpacingRange))
        return;
    ReadSpacingSettings(dialog);
    // After the commit the range is used as zero-based indexes: the next step may store
    // LastMeasure(), which is measureCount - 1, and SpaceWithSettings takes the fields without
    // converting them.
    CommitMeasureRange(SpacingRange, false);
    // Once measures may move from one system to the next, the systems after the range are affected
    // too, so the spacing runs to the end of the score.
    if (SpacingSettings.adjustMeasuresPerSystem)
        SpacingRange.last = static_cast<int16_t>(LastMeasure());
    MarkSelectedMeasures(SpacingRange, MeasureRangeMarked);
    // A refused snapshot closes the dialog with 0 and spaces nothing, though the settings just
    // read stay in force for the next use.
    if (!PrepareSpacingUndo()) {
        EndDialog(dialog, 0);
        return;
    }
    SpaceWithSettings(SpacingRange.first, SpacingRange.last);
    EndDialog(dialog, 1);
}

// ---------------------------------------------------------------------------
// Measures per System

int16_t DialogSystem(HWND dialog)
{
    // The property holds the system index itself in place of a handle, so there is no memory
    // behind it to free.
    return static_cast<int16_t>(reinterpret_cast<intptr_t>(GetPropW(dialog, kSystemProperty)));
}

void InitMeasuresPerSystem(HWND dialog, LPARAM system)
{
    Filling = true;
    SetPropW(dialog, kSystemProperty, reinterpret_cast<HANDLE>(system));
    CheckRadioButton(dialog, kOnlyThisSystem, kAllRemainingSystems,
                     MeasuresPerSystemScope ? kAllRemainingSystems : kOnlyThisSystem);
    SystemNode* node = GetSystemNode(static_cast<int16_t>(system));
    // When the index leads to no real system the field shows 1, the lowest count it accepts.
    const int count = node && node != &CurrentDocument->header.systemHead ? node->measureCount : 1;
    SetDlgItemInt(dialog, kMeasuresField, static_cast<UINT>(count), FALSE);
    FocusDlgItem(dialog, kMeasuresField);
    Filling = false;
}

// Spaces every measure of the systems from `first` to `last` again, staff by
// staff, as a change of the measures per system asks for.
void RespaceSystems(uint16_t first, uint16_t last)
{
    int16_t firstVoice = 0;
    int16_t lastVoice = 7;
    SpacedVoices(&firstVoice, &lastVoice);
    const int staves = CurrentDocument->header.staffCount;
    // The second bound stops the loop if `last` lies beyond the systems that exist. It also ends
    // the loop when `last` is 65535, where `s` would otherwise wrap to 0.
    for (uint16_t s = first; s <= last && s < CurrentDocument->header.systemCount; ++s) {
        SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
        // An empty system has no last measure: the index computed below would fall before
        // firstMeasure.
        if (!system || system == &CurrentDocument->header.systemHead || system->measureCount < 1)
            continue;
        const int16_t lastOfSystem = static_cast<int16_t>(system->firstMeasure + system->measureCount - 1);
        for (int staff = 0; staff < staves; ++staff)
            SpaceMeasures(static_cast<int16_t>(staff), static_cast<int16_t>(staff), system->firstMeasure,
                          lastOfSystem, firstVoice, lastVoice, 0, 0, 0, 1);
    }
}

void MeasuresPerSystemOk(HWND dialog)
{
    // A nonzero result keeps the dialog open and leaves the score as it was.
    if (ClampDlgItemInt(dialog, kMeasuresField, 1, kMostMeasuresPerSystem) != 0)
        return;
    const int16_t count = static_cast<int16_t>(GetDlgItemInt(dialog, kMeasuresField, nullptr, FALSE));
    MeasuresPerSystemScope = Checked(dialog, kAllRemainingSystems);
    const int16_t index = DialogSystem(dialog);
    SystemNode* system = GetSystemNode(index);
    if (CurrentDocument && system && system != &CurrentDocument->header.systemHead) {
        // The counts are only written into the nodes here. The renumbering, reflow and page layout
        // below then work from them, in that order.
        system->measureCount = count;
        if (MeasuresPerSystemScope)
            for (SystemNode* next = system->next; next; next = next->next)
                next->measureCount = count;
        RenumberSystemsAndPages();
        ReflowSystems();
        LayOutPageSystems(0);
        if ((PreferenceFlags & kPreferenceAutoSpace) && !AltWord) {
            const uint16_t systems = CurrentDocument->header.systemCount;
            // The system count is read after the reflow, which may have changed it. With index 2
            // and six systems, the wider scope respaces systems 2 to 5; otherwise only system 2 is
            // done.
            const uint16_t last = MeasuresPerSystemScope && systems ? static_cast<uint16_t>(systems - 1) : index;
            RespaceSystems(static_cast<uint16_t>(index), last);
        }
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        InvalidateScore();
        CurrentDocument->header.modified = 1;
        // The selection is dropped because the layout it was made in has changed.
        if (CurrentSelection)
            HasSelection(*CurrentSelection) = 0;
    }
    RemovePropW(dialog, kSystemProperty);
    EndDialog(dialog, 1);
}

} // namespace

// Offers the two system options only when the range covers whole systems in page view, from the
// first measure of one system to the last measure of the same or a later one. With systems of four
// measures from 0, the range 4 to 11 qualifies and 4 to 10 does not. Otherwise both settings are
// cleared as well as greyed, so widening the range again does not bring the ticks back.
void UpdateSpacingOptions(HWND dialog)
{
    const bool wholeSystems = CurrentDocument && CurrentView && !CurrentView->linearView && FirstIndex <= LastIndex &&
                              AtSystemEnd(FirstIndex, 0) && AtSystemEnd(LastIndex, 1);
    if (!wholeSystems) {
        SpacingSettings.adjustWidths = 0;
        SpacingSettings.adjustMeasuresPerSystem = 0;
    }
    Check(dialog, kAdjustWidthsCheck, wholeSystems && SpacingSettings.adjustWidths);
    Check(dialog, kAdjustSystemsCheck, wholeSystems && SpacingSettings.adjustMeasuresPerSystem);
    EnableWindow(GetDlgItem(dialog, kAdjustWidthsCheck), wholeSystems);
    EnableWindow(GetDlgItem(dialog, kAdjustSystemsCheck), wholeSystems);
}

INT_PTR CALLBACK SpacingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        InitSpacing(dialog);
        // FALSE tells Windows to leave the focus where InitSpacing put it.
        return FALSE;
    }
    if (message != WM_COMMAND)
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDOK:
        SpacingOk(dialog);
        return TRUE;
    case IDCANCEL:
        SpacingSettings = SavedSettings;
        EndDialog(dialog, 0);
        return TRUE;
    case kAdjustWidthsCheck:
    case kAdjustSystemsCheck:
        if (code == BN_CLICKED) {
            // Moving measures between systems brings the width adjustment with it, so ticking the
            // first ticks the second.
            if (id == kAdjustSystemsCheck && Checked(dialog, kAdjustSystemsCheck))
                Check(dialog, kAdjustWidthsCheck, true);
            SpacingSettings.adjustWidths = Checked(dialog, kAdjustWidthsCheck);
            SpacingSettings.adjustMeasuresPerSystem = Checked(dialog, kAdjustSystemsCheck);
        }
        return TRUE;
    default:
        break;
    }
    if (Filling)
        return FALSE;
    if (MeasureRangeCommand(dialog, SpacingRange, wParam)) {
        // While `writing` is set the indexes and options are left alone; they follow the range
        // once it is clear.
        if (!SpacingRange.writing) {
            FirstIndex = MeasureIndexFromNumber(SpacingRange.first);
            LastIndex = MeasureIndexFromNumber(SpacingRange.last);
            UpdateSpacingOptions(dialog);
        }
        return TRUE;
    }
    return MeasureDialogMessage(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK MeasuresPerSystemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitMeasuresPerSystem(dialog, lParam);
        return FALSE;
    // Covers a window that goes away without OK or Cancel. After either of those the property is
    // already gone and this call changes nothing.
    case WM_DESTROY:
        RemovePropW(dialog, kSystemProperty);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            MeasuresPerSystemOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL) {
            RemovePropW(dialog, kSystemProperty);
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (!Filling && id == kMeasuresField && HIWORD(wParam) == EN_CHANGE) {
            ClampDlgItemInt(dialog, kMeasuresField, 1, kMostMeasuresPerSystem);
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunSpacingDialog()
{
    if (!CurrentDocument)
        return 0;
    return RunDialogWithHelp(kSpacingDialog, SpacingDialogProc, kSpacingHelp);
}

// Spaces the selection at once with the current SpacingSettings and shows no dialog. It does
// nothing without a document and a selection object, or when the snapshot is refused.
void AlignSpacingNow()
{
    if (!CurrentDocument || !CurrentSelection)
        return;
    // The mark widens the selection to whole measures, so it has to be set before the bounds are
    // recomputed.
    MeasureRangeMarked(*CurrentSelection) = 1;
    // The snapshot saves the selection's measures: their bounds come first.
    RecomputeSelectionBounds();
    if (!PrepareSpacingUndo())
        return;
    SpaceWithSettings(static_cast<int16_t>(CurrentSelection->firstMeasure),
                      static_cast<int16_t>(CurrentSelection->lastMeasure));
    InvalidateDisplayRect(nullptr);
}

// `system` is a zero-based index; it travels as the dialog's lParam to InitMeasuresPerSystem,
// which keeps it in a window property until OK reads it.
int RunMeasuresPerSystemDialog(int system)
{
    if (!CurrentDocument)
        return 0;
    const int16_t result = RunDialogWithHelp(kMeasuresPerSystemDialog, MeasuresPerSystemDialogProc,
                                             kMeasuresPerSystemHelp, nullptr, static_cast<LPARAM>(system));
    if (result == 1 && CurrentDocument) {
        if (CurrentSelection)
            HasSelection(*CurrentSelection) = 0;
        // No snapshot is taken for this change, so the pending edit is closed, as
        // PrepareSpacingUndo does when measures may move.
        EndPendingEdit();
    }
    return result;
}
