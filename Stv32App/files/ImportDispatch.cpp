// The import dispatcher: every file that is not a native score reaches the score model here, is
// read into a new document (or, for Revert, into a fresh one that replaces the score only when
// the read succeeds), laid out and shown, or thrown away with the disk-error box.
#include "files/ScoreFiles.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr UINT kTempoRefreshMessage = WM_USER + 21;
constexpr UINT kKeyboardRefreshMessage = WM_USER + 23;
// Please Wait message 46: "Importing MusicXML File...".
constexpr int kImportingMusicXml = 46;
// Staves re-centred on every page above this many.
constexpr int kCenteredStaves = 4;
// MIDI defaults of an imported staff's voices.
constexpr uint8_t kImportReverb = 32;
constexpr uint8_t kImportPan = 64;
// The window of an imported score opens normal, not maximised.
constexpr int kShowNormal = 1;
// A reader result with this status also counts as a success.
constexpr uint16_t kReadEndedEarly = 0xFFFD;
// Preference option Auto Guess/Beam.
constexpr uint8_t kAutoGuessBeam = 0x20;

bool ImportKind(int16_t kind)
{
    return kind == kKindMidiFile || kind == kKindSequencerFile || kind == kKindMusicXml;
}

// Runs the reader of the kind; its result (non-zero: something was read).
uint16_t ReadByKind(int16_t kind, CWinFile* file)
{
    if (kind == kKindMusicXml) {
        ShowPleaseWait(kImportingMusicXml);
        const uint16_t result = ImportMusicXml(file);
        ClosePleaseWait();
        return result;
    }
    if (kind == kKindSequencerFile)
        return ReadSequencerFile(file);
    // A Standard MIDI File is read with the notes item of the record filter on; the other items
    // decide which messages are kept.
    const uint8_t recordNotes = RecordSettings.RecordNotes;
    RecordSettings.RecordNotes = 1;
    const uint16_t result = ReadMidiFile(file);
    RecordSettings.RecordNotes = recordNotes;
    return result;
}

// The first layout of a MIDI or sequencer file import: pages, systems and rows, staff names,
// measures compacted and their events placed, then duration guessing when Auto Guess/Beam is on.
// False when the layout could not be made.
bool LayOutReadScore(uint16_t staves)
{
    ScoreHeader& header = CurrentDocument->header;
    if (header.measureCount > 0)
        CaptureInitialMeasureHeader();
    if (!LayoutImportedScore(static_cast<int16_t>(staves), 1))
        return false;
    MeasureStaffNames(0);
    ReflowSystems();
    CompactMeasureRange(0, static_cast<int16_t>(header.measureCount));
    for (uint16_t m = 0; m < header.measureCount; ++m)
        PositionMeasureEvents(static_cast<int16_t>(m));
    if (PreferenceFlags & kAutoGuessBeam)
        GuessDurationsInRange(0, static_cast<int16_t>(header.measureCount - 1), 0,
                              static_cast<int16_t>(header.staffCount - 1), 0, 4, 1);
    return true;
}

void SetImportedMidiDefaults()
{
    const int staves = std::min<int>(CurrentDocument->header.staffCount, kMaxStaves);
    for (int s = 0; s < staves; ++s) {
        StaffRecord& staff = CurrentStaves[s];
        std::fill(std::begin(staff.bankMsb), std::end(staff.bankMsb), uint8_t(0));
        std::fill(std::begin(staff.bankLsb), std::end(staff.bankLsb), uint8_t(0));
        std::fill(std::begin(staff.reverb), std::end(staff.reverb), kImportReverb);
        std::fill(std::begin(staff.pan), std::end(staff.pan), kImportPan);
    }
}

// Beam on Beat over the whole score, without an undo snapshot; the selection is cleared after.
void BeamWholeScore()
{
    SelectionRecord& selection = *CurrentSelection;
    selection.wholeScore = 1;
    selection.mode = 0;
    selection.wholeScoreDisplay = 1;
    BeamGroup(1, 0);
    selection = SelectionRecord{};
}

void RefreshToolWindows()
{
    if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
        SendMessageW(WindowTable[kTempoWindow].window, kTempoRefreshMessage, 1, 0);
    if (WindowTable[kKeyboardWindow].open && WindowTable[kKeyboardWindow].window)
        SendMessageW(WindowTable[kKeyboardWindow].window, kKeyboardRefreshMessage, 1, 0);
}

}  // namespace

void ImportFile(CWinFile* file, int revert)
{
    if (!file)
        return;
    FileStatus = kFileOk;
    const int16_t kind = ClassifyFileKind(file);
    if (!ImportKind(kind)) {
        FileStatus = kFileInvalidData;
        ShowDiskError(static_cast<int16_t>(kFileInvalidData), file->GetFilePath(), kDiskErrorLoading);
        return;
    }
    if (!CheckLowMemory()) {
        FileStatus = kFileOutOfMemory;
        ShowDiskError(static_cast<int16_t>(kFileOutOfMemory), file->GetFilePath(), kDiskErrorLoading);
        return;
    }

    // Revert reads into a fresh document held beside the score, which it replaces only on success.
    const bool reverting = revert && CurrentDocument;
    const uint16_t previous = CurrentDocumentIndex;
    if (reverting ? !BeginFreshDocument() : !OpenDocumentSlot(0)) {
        FileStatus = !reverting && OpenDocumentCount >= kMaxDocuments ? kFileNoFreeDocument : kFileOutOfMemory;
        return;
    }

    FileStatus = kFileOk;
    ComputePageMetrics();
    const uint16_t result = ReadByKind(kind, file);
    bool success = result != 0 && (FileStatus == kFileOk || FileStatus == kReadEndedEarly);
    if (success && kind != kKindMusicXml && !LayOutReadScore(result)) {
        // A half-built layout is no import.
        success = false;
        FileStatus = kFileOutOfMemory;
    }

    if (success) {
        FileStatus = kFileOk;
        CurrentDocument->file = file;
        CurrentFile = file;
        if (kind == kKindMusicXml)
            BeamWholeScore();
        if (reverting)
            EndFreshDocument(1);
        CurrentDocument->header.modified = 0;
        CurrentDocument->header.version = kFormatVersion;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));

        if (CurrentDocument->header.staffCount > kCenteredStaves)
            for (uint16_t page = 0; page < CurrentDocument->header.pageCount; ++page)
                CenterStaves(page);
        SetImportedMidiDefaults();
        OpenScoreView(kShowNormal);
    } else {
        // Every failure is shown; only a MIDI or sequencer file whose reader was told to read
        // nothing (Cancel of the staff-count prompt) closes without a word.
        const bool failedStatus = FileStatus != kFileOk && FileStatus != kReadEndedEarly;
        if (failedStatus || kind == kKindMusicXml) {
            const uint16_t shown = FileStatus == kFileOk ? kFileInvalidData : FileStatus;
            ShowDiskError(static_cast<int16_t>(shown), file->GetFilePath(), kDiskErrorLoading);
        }
        // A failure never reads as success, even a silent one.
        if (FileStatus == kFileOk || FileStatus == kReadEndedEarly)
            FileStatus = kFileInvalidData;
        // The file object stays with the caller.
        CurrentDocument->file = nullptr;
        CurrentFile = nullptr;
        if (reverting) {
            // The score and its file stay as they were.
            EndFreshDocument(0);
        } else {
            CloseCurrentDocument();
            if (previous < kMaxDocuments && DocumentSlots[previous])
                SelectDocument(previous);
        }
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        if (FileStatus == kFileOutOfMemory)
            LowMemoryFlag = 1;
    }
    RefreshToolWindows();
}
