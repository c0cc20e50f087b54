// Dialogs: what this subsystem offers the rest of the program: the alerts and
// confirmations shown before operations, the message boxes for problems and
// disk errors and the Please Wait box.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Asks whether to go on with an operation that cannot be undone (Yes/No box
// owned by the frame window). 0 when the user answers Yes, 1 otherwise.
int ConfirmNoUndo();
// Asks, for a measure index beyond the end of the score, whether to extend
// the score (Yes/No box "Extend Score" owned by the frame window); Yes adds
// the measures and lays the score out again. Returns the measure to use: the
// index itself inside the score or on Yes, else the last measure's.
int16_t ConfirmExtendScore(int16_t measure);
// Asks whether an edit may go on although its undo snapshot could not be
// taken (string 10317 for recording, operations 6 and 7, else 10316; Yes/No
// box owned by the frame window). 1 when the user answers Yes, 0 otherwise.
int ConfirmEditWithoutUndo(uint16_t operation);
// Fills the dialogs' entries of the model's notifications: the two questions
// above. Start-up calls it with ConnectScoreWindowNotifications and
// ConnectFrameNotifications.
void ConnectDialogNotifications();

// Shows alert `alert` (string 10300 + alert) followed directly by the ending
// text `ending` (string 10300 + ending; -1 none) in a box captioned
// "Problem!" with the stop icon, after the stop sound; owner null means the
// frame window. Alert 3 and the endings 12, 15, 16 and 17 come from texts
// loaded once beforehand. Returns the message box's answer.
int ShowProblemMessage(int16_t alert, int16_t ending, HWND owner);
// Asks the user: a box owned by the frame window, captioned with the program's
// name, with the question icon and the given buttons (MB_OKCANCEL, ...), after
// the question sound. Returns the button pressed (IDOK, IDCANCEL, ...).
int ShowProgramQuestion(const wchar_t* text, UINT buttons);
// Loads the texts a box about short memory needs (alert 3, endings 12, 15,
// 16, 17) while memory is still there: start-up calls it.
void LoadLowMemoryTexts();

// Range check of a dialog's number field: 0 when its signed value lies in
// minimum..maximum. Otherwise the nearer bound is written into the field
// (with the default sound unless the field was empty), the field's text is
// selected and focused, and the result is -1 below the minimum, 1 above the
// maximum. A text that is no number reads as 0.
int ClampDlgItemInt(HWND dialog, int field, int16_t minimum, int16_t maximum);

// Set while the New Score wizard walks its chain of set-up dialogs.
extern int32_t NewScoreWizardFlag;
// The Key Signature dialog; the New Score wizard's step after Page Setup.
int RunKeySignatureDialog();

// Verbs of the disk-error box.
constexpr int kDiskErrorLoading = 0;
constexpr int kDiskErrorSaving = 1;
constexpr int kDiskErrorOpening = 2;

// Tells the user that a file could not be loaded, saved or opened and why:
// the file's path, " could not be ", the verb and the reason chosen by the
// status (a FileStatus, 0xFFFF passed as -1, or one of the program's own
// negative codes). Returns when the box is closed.
int ShowDiskError(int16_t status, const wchar_t* path, int verb);
// The text of that box, at most capacity characters with the NUL: the path
// (at most 436 characters), " could not be ", the verb and the reason.
void FormatDiskErrorText(wchar_t* out, size_t capacity, int status, const wchar_t* path, int verb);

// Save kinds of SaveScoreAsDialog.
constexpr int kSaveScore = 0;
constexpr int kSaveScoreAs = 1;

// Shows the save-file dialog of a save kind, with the current document's file
// path as the proposed name, and writes the score under the chosen name, which
// becomes the score's file. Save (kind 0) of a score that has a current native
// file writes it there without asking. Non-zero when written; 0 when the user
// cancelled or the dialog failed: SaveDialogError tells the two apart.
int SaveScoreAsDialog(int kind);
// The common-dialog error code of the last save dialog; 0 when the user
// cancelled it (or it ended with a name).
uint32_t SaveDialogError();

// Turns a string-table text such as "MIDI Files (*.mid)|*.mid|" into the
// list of NUL-terminated parts the file dialogs take: its last character is
// the separator, and every occurrence of it becomes a NUL. At most
// `capacity` characters; an empty or missing string gives an empty list.
void LoadFilterString(unsigned id, wchar_t* buffer, int capacity);

// The modeless Please Wait box of long operations (dialog 1001, owned by the
// frame window), showing string 10200 + textNumber in its static 1000: 0
// "Writing Stavio File.", 46 "Importing MusicXML File...". A second box
// keeps only the newer one's handle; ClosePleaseWait closes that one.
void ShowPleaseWait(int textNumber);
void ClosePleaseWait();
// The handle of the Please Wait box, null while none is shown; the frame's
// message loop passes its messages to the box while it is up.
extern HWND PleaseWaitWindow;

// Shows a message box through the program's box seam (dialogs/MessageBoxSeam.h)
// and returns its answer.
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// Reasons of QuerySaveChanges.
constexpr int kSaveBeforeClosing = 0;
constexpr int kSaveBeforeQuitting = 1;
constexpr int kSaveOlderFormat = 2;
constexpr int kSaveBeforeExtracting = 38;
// Asks whether to save the current score before closing it, quitting,
// extracting parts or going on with a score of an older format. 1 to go on
// (nothing to save, the user said No, or the save succeeded), 0 when the user
// cancelled or the save failed.
int QuerySaveChanges(HWND window, int reason);

// Window procedures of the custom controls that dialog templates place.
LRESULT CALLBACK ShadowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ColorButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SpinButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeadMenuWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The answer of every dialog procedure to WM_CTLCOLORDLG: the device
// context's background colour becomes the button-face colour, and the
// returned brush (the shared face brush) paints the dialog.
HBRUSH OnCtlColorDialog(HDC dc, HWND dialog);
// The one-value prompt (dialog 2700): the number it shows and hands back,
// set by the caller before and read after. The dialog parameter packs the
// range, minimum in the low 16 bits and maximum in the high ones; the caption
// is SharedPromptText.
extern int16_t PromptValue;
INT_PTR CALLBACK ValuePromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The Zoom Percentage prompt (25 to 400); the current value when cancelled.
int16_t PromptZoomPercentage(int16_t current);
// The New Tempo prompt for a value of minimum..maximum; the current value
// when cancelled.
int16_t PromptNewTempo(int16_t current, int16_t minimum, int16_t maximum);

// ---------------------------------------------------------------------------
// The menu commands' dialogs and selection edits. Each launcher runs its
// dialog on the current score, applies the result and returns the dialog's
// end value (0 when cancelled).

struct TextStyleRecord;

// File menu.
int RunNewScoreDialog();
void OpenScoreFileDialog();
int RunExtractPartsDialog();
// Help menu: About (Shift held: Memory Usage).
int ShowAboutBox();
// Edit menu: Select Range, and the nudges (0 left, 1 right, 2 up, 3 down).
int RunSelectRangeDialog();
void NudgeSelection(int direction);
// Notes menu.
int RunNoteAttributeDialog();
int RunBeamAttributesDialog();
int RunRestAttributeDialog();
void RespellEnharmonics();
void SimplifyAccidentals();
void RespellSharpsOrFlats(int sharps);
void SetStemDirection(int up);
int RunApplyMarkDialog();
int RunRemoveMarksDialog();
void RemoveAllMarks();
int RunChangeDrumDialog();
int RunTransposeDialog();
int RunChangeDurationDialog();
int RunVelocityDialog();
int RunGraceCueDialog();
int RunMakeTablatureDialog();
void TransposeByHalfSteps(int halfSteps, int up);
// Notes > Change Duration and the digit keys: the selected notes and rests
// take a note value (code 0-8, -1 keeps it and only takes dots and tuplets
// away) with dots and a tuplet; keepTiming leaves times and played lengths.
void ApplyDurationChange(int dots, int code, int tuplet, int keepTiming);
// Its per-event callback: the duration parameters on one note or rest.
void SetEventDuration(uint8_t* event, uint16_t ticks);
// The one-key note edit of a key on the selected notes (with Shift, F, N, S
// and T as 0x4000 plus the key, D as 186).
void ApplyNoteKeyCommand(int key);
// The system font dialog on a text style record, offering the scalable
// screen fonts and starting from the record's font, size and style. When the
// user picks a face of the FontList the record takes its index, the point
// size, the style bits (bold, italic, underline) and the line height on the
// owner's screen (word5); the alignment word stays. Nonzero when written back;
// 0 for Cancel or a face the FontList does not hold. A null owner means the
// frame window, and the tool windows are disabled while the dialog is up.
int ChooseTextFont(HWND owner, TextStyleRecord* style);
// The hook of the program's font dialog: hides its strikeout box and colour
// list and centres it on its owner (the screen when it has none).
UINT_PTR CALLBACK CommonDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Measures menu.
void AddOrDeleteMeasures(int add);
int RunTempoDialog();
int RunTimeSignatureDialog();
int RunBarlineTypesDialog();
int RunMeasureEndingsDialog();
int RunCodaPhrasesDialog();
int RunMeasureNumbersDialog();
int RunCompressedRestsDialog();
void AlignPlayback();
int RunSwingPlaybackDialog();
void AlignSpacingNow();
int RunSpacingDialog();
// Score menu.
int RunInsertPageDialog();
int RunDeletePageDialog();
int RunAddStaffDialog();
int RunSplitStaffDialog();
void MakeTablatureStaff(int staff);
int RunConnectStavesDialog();
int RunSystemsPerPageDialog();
int RunMeasuresPerSystemDialog(int system);
int RunTextElementsDialog();
// View menu.
int RunShowHideDialog();
int RunSpacingDefaultsDialog();
int RunScoreColorsDialog();
int RunGuitarFretsDialog();
// The Jump to Measure dialog: asks for a measure number and moves the caret
// and the view there.
void RunJumpToMeasureDialog();

// Palette panels: Choose Tuplet asks for the Notes panel's tuplet ratio
// (EntryTupletRatio); nonzero for OK.
int RunChooseTupletDialog();
INT_PTR CALLBACK ChooseTupletDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The dialog runner and the field routines every dialog shares.

// Modal dialogs now running through RunModalDialog; 0 when none.
extern uint32_t ModalDialogDepth;
// Runs dialog template dialogId modally with proc and param (handed to the
// procedure with WM_INITDIALOG); a null owner means the frame window. While
// the outermost dialog is up the open tool windows and the frame (except the
// owner) are disabled; afterwards they are enabled again and the owner gets
// the focus. Returns what the procedure gave EndDialog, cut to 16 bits; -1
// when the dialog cannot be created.
int16_t RunModalDialog(HWND owner, uint16_t dialogId, DLGPROC proc, LPARAM param);
// The launcher of a dialog: the help topic (kNoHelpTopic: leave it) for the
// time the dialog runs, the dialog run by the runner with the owner (null:
// the frame) and the parameter, the previous topic put back. Returns the
// runner's result.
constexpr uint32_t kNoHelpTopic = 0xFFFFFFFFu;
int16_t RunDialogWithHelp(uint16_t dialogId, DLGPROC proc, uint32_t helpTopic, HWND owner = nullptr,
                          LPARAM param = 0);
// A dialog's Help button (control 9): the frame shows the current topic's page.
constexpr int kDialogHelpButton = 9;
void PostDialogHelp();
// What most dialog procedures leave to the dialog runner: the dialog's
// background, Cancel (ends the dialog with 0) and Help. FALSE for any other
// message.
INT_PTR DialogCommonMessage(HWND dialog, UINT message, WPARAM wParam);

// Field readers and writers (dialog window, control number).
// A text beginning with "-" reads as 0, else its unsigned value (0 when the
// text is no number).
uint16_t GetDlgItemIntOrDash(HWND dialog, int field);
// A value below 1 writes "-"; any other its decimal text with the caret
// after the third character.
void SetDlgItemIntOrDash(HWND dialog, int field, int16_t value);
// The MIDI note a field's note name or number gives (middle C, 60, is "C3").
uint16_t GetDlgItemPitch(HWND dialog, int field);
// kNoPitch writes an empty field; any other note its name.
constexpr uint16_t kNoPitch = 0xFFFF;
void SetDlgItemPitch(HWND dialog, int field, uint16_t note);
// Selects the whole text of a field and gives it the keyboard focus.
void FocusDlgItem(HWND dialog, int field);

// Range checks like ClampDlgItemInt (0 in range; else the nearer bound
// written, the sound unless the field was empty, the field selected, -1 below
// and 1 above).
// Read and written with the dash routines: a bound below 1 shows as "-".
int ClampDlgItemIntOrDash(HWND dialog, int field, int16_t minimum, int16_t maximum);
// With minimum 0 a field holding exactly "-" is accepted; read and written
// as signed numbers when the minimum is negative, else as unsigned ones.
int ClampDlgItemIntAllowDash(HWND dialog, int field, int16_t minimum, int16_t maximum);
// The swing amount field 2011 as a decimal number; the bound written with
// one decimal. Non-zero after a correction.
int ClampDlgItemTenths(HWND dialog, float minimum, float maximum);
// A note name or number from 0 to 127; the bound written as 0 or 127.
int ClampDlgItemPitch(HWND dialog, int field);

// Gives one control of a dialog a tooltip with the text of a string (at most
// 4095 characters); the tooltip window goes with the dialog. 1 when made,
// 0 for a null dialog, control number 0, a missing control or tooltip.
int AddDialogTooltip(HWND dialog, int controlId, unsigned stringId);
// Paints the owner-drawn end-of-score button (control 1252) of the
// measure-range dialogs from its WM_DRAWITEM record: face, black frame, a
// raised or (pressed) sunken 3D frame and the arrow-to-barline picture 707.
constexpr int kEndOfScoreButton = 1252;
void DrawBitmapButton(const DRAWITEMSTRUCT* item);

// The Staff Sheet's staff dialogs: the staff's name and its size, for a staff
// index; 1 when OK changed the staff, 0 when cancelled (or for a staff the
// current score does not have).
// Staff Name (dialog 1385): the name (at most 63 characters are kept), its
// alignment and offset, and through Font the style of all staff names.
int RunStaffNameDialog(int staff);
INT_PTR CALLBACK StaffNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Set Staff Size (dialog 1360): a size 0-3 for each row of the staff, or with
// "All staves" for every staff of the score; the systems follow.
int RunStaffSizeDialog(int staff);
INT_PTR CALLBACK StaffSizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the radio of `size` in row `row` of the Set Staff Size dialog, or in
// every row of the staff while "All staves" is checked.
void SetRowSizeRadios(HWND dialog, int row, int size);
// The "All staves" choice of Set Staff Size, kept for the program's run.
extern int32_t StaffSizeAllStaves;

// ---------------------------------------------------------------------------
// View > Change Score Colors (dialog 2501) on a working copy of the current
// score's colour settings; OK writes it back and stamps the items marked as
// changed throughout the score onto the events (ApplyScoreColors).
INT_PTR CALLBACK ScoreColorsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's preview of the working colours, 176 by 100 pixels from
// (left, top): the background, a staff, a note of each voice with its
// number, an inactive-voice and an other-symbol sample, and a check mark
// beside each item marked as changed.
void PaintColorPreview(HDC dc, int left, int top);
// Every live note, rest, raw note, beam group and tie of a voice marked as
// changed takes the voice's colour of the current score's settings; marks,
// lyrics and chord symbols take the other symbols' colour when those are
// marked.
void ApplyScoreColors();

// Help > About: the About box (1720) and the Memory Usage box (1714).
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MemoryUsageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The About box's picture at (170, 10) of its client area, in the palette of
// the picture, as the box paints.
void PaintAboutPicture(HWND dialog);

// ---------------------------------------------------------------------------
// Lists of staff rows (Watch Staves, Change Score Colors)

struct StaffRecord;
// The rows a staff shows in such lists: its row count, 1 to 4.
int StaffRowCount(const StaffRecord& staff);
// One row's entry: the staff's name (or "Staff n") and, for a staff of
// several rows, the row's suffix.
std::wstring StaffRowLabel(int staffIndex, int row);
// Notes > Marks: Apply Mark (dialog 887), Remove Marks (dialog 886) and
// Remove All Marks, on the selected notes' two articulation slots. The mark
// buttons 2686-2705, 2706-2726 and 2732-2753 stand for the tools of the
// Marks 1, Marks 2 and Symbols palette panels, in the panels' order.
constexpr uint16_t kNoMarkButton = 0xFFFF;
constexpr uint8_t kNoMarkCode = 255;
constexpr int kFirstMarkButton = 2686;
constexpr int kLastMarkButton = 2753;
// Kept for the program's run: the highlighted mark button of both dialogs
// (kNoMarkButton: none), the mark code applied or removed (kNoMarkCode:
// none), where Apply Mark puts it (0 by the mark's rule, 1 above, 2 below)
// and where Remove Marks looks (0 both slots, 1 above, 2 below).
extern uint16_t SelectedMarkButton;
extern uint8_t MarkCommandCode;
extern uint8_t ApplyMarkPosition;
extern uint8_t RemoveMarkPosition;
// The mark code of a mark button, kNoMarkCode for any other control.
uint8_t MarkButtonCode(int control);
INT_PTR CALLBACK ApplyMarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RemoveMarksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Iterator callbacks: a note takes MarkCommandCode at ApplyMarkPosition;
// Remove (argument 1: the mark MarkCommandCode, 0: every mark) empties the
// slots RemoveMarkPosition names.
void ApplyMarkCallback(uint8_t* event, uint16_t argument);
void RemoveMarksCallback(uint8_t* event, uint16_t argument);

// ---------------------------------------------------------------------------
// Notes > Change Pitch/Transpose (dialog 1163), the four Move Notes commands
// and Accidentals > Simplify Accidentals.
// The dialog's choices, kept for the program's run: the direction/octave,
// interval and quality list entries and the three check boxes.
struct TransposeChoices {
    uint8_t direction = 0;    // even: raise, odd: lower; entry / 2 extra octaves
    uint8_t interval = 1;     // 0 unison .. 6 seventh
    uint8_t quality = 2;      // 0 diminished, 1 minor, 2 major or perfect, 3 augmented
    uint8_t keySignatures = 1;
    uint8_t chordSymbols = 1;
    uint8_t simplify = 0;
};
extern TransposeChoices TransposeSettings;
// Signed half steps of a direction, interval and quality entry.
int TransposeIntervalHalfSteps(int direction, int interval, int quality);
// The half steps the dialog's three lists give.
int16_t IntervalHalfSteps(HWND dialog);
// The packed parameter of the dialog's walk: bit 0 simplify, bit 1 key
// signatures, bit 2 chord symbols, bits 3-5 interval number (1 unison .. 7
// seventh), bits 6-15 the signed half steps.
uint16_t PackTransposeParameter(int halfSteps, int intervalNumber, int simplify, int keySignatures,
                                int chordSymbols);
INT_PTR CALLBACK TransposeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Iterator callbacks: by the packed parameter, and by plain half steps.
void TransposeEventCallback(uint8_t* event, uint16_t argument);
void HalfStepEventCallback(uint8_t* event, uint16_t argument);
// Their measure callback: stems, beams and strings of the moved notes, the
// measure's accidentals; after the dialog's walk also the key at the start of
// the score.
void TransposeMeasureCallback(int16_t measure, int hit);

// ---------------------------------------------------------------------------
// Notes > Change Duration (dialog 1139) and the digit keys.
struct DurationChangeState {
    uint8_t setValues = 1;     // the note value itself changes
    uint8_t playPercent = 0;   // played length in percent of the value; 0 leaves it
    int8_t code = 3;           // duration code 0 (breve) .. 8 (128th); -1 keeps each event's (the T key: only the tuplet)
    uint8_t tuplet = 0;        // count << 4 | in the time of
    uint8_t dots = 0;          // 0, 1 or 2
    uint16_t ticks = 0;        // what the callbacks were handed
};
extern DurationChangeState DurationChange;
// Ticks of a note value: code 0-8, 0-2 dots, tuplet count << 4 | in the time
// of (0: none).
uint16_t DurationValueTicks(int code, int dots, uint8_t tuplet);
INT_PTR CALLBACK ChangeDurationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The callback of code -1: dots and tuplet taken away, the value kept.
void ClearDotsAndTupletCallback(uint8_t* event, uint16_t ticks);

// ---------------------------------------------------------------------------
// Notes > Accidentals > Sharps, Flats and Enharmonics, and the one-key note
// edits (ApplyNoteKeyCommand): their iterator callbacks.
// Respells a note showing the accidental the argument names (2 flat for
// Sharps, 1 sharp for Flats), or one the key alters without a sign.
void RespellCallback(uint8_t* event, uint16_t argument);
// Respells every note, raw note and chord symbol once.
void EnharmonicCallback(uint8_t* event, uint16_t argument);
// The measure's accidentals worked out again after a respelling.
void RespellMeasureCallback(int16_t measure, int hit);
// Argument 1-5 toggles that accidental on a note, 7 and 8 one or two dots on
// a note or rest, 0xFFFF switches a note to a rest or a rest to a note (at
// most 88 in a measure, inserted by the measure callback).
void NoteKeyCallback(uint8_t* event, uint16_t argument);
void NoteKeyMeasureCallback(int16_t measure, int hit);

// Playback timing and velocities of the selection: Measures > Align Playback
// and Swing Playback (dialog 2010), Notes > Change Velocity (dialog 1151) and
// the velocity popup of a Shift + right click on a note. Each runs through
// the selection iterator under an undo snapshot of its operation.

constexpr uint16_t kChangeVelocityOperation = 11;   // "Change Velocity"
constexpr uint16_t kSwingPlaybackOperation = 12;    // "Swing Playback"
constexpr uint16_t kAlignPlaybackOperation = 13;    // "Align Playback"

// Swing Playback's settings, kept for the program's run: the amount in
// tenths of a percent (500 plays straight, 667 the default) and the swing
// unit in ticks (the dialog starts at eighths, 120, every time).
struct SwingSettingsRecord {
    int16_t amount;
    int16_t unit;
};
extern SwingSettingsRecord SwingSettings;

// Change Velocity's settings, kept for the program's run: which velocities
// change (note-on, release), the mode and the value of each mode.
constexpr uint8_t kVelocitySet = 0;       // both become setValue
constexpr uint8_t kVelocityPercent = 1;   // scaled by percent
constexpr uint8_t kVelocityRamp = 2;      // from rampFrom to rampTo over the selection
constexpr uint8_t kVelocityAdd = 3;       // add is added
struct VelocitySettingsRecord {
    uint8_t changeOn;
    uint8_t changeOff;
    uint8_t mode;
    int16_t setValue;
    int16_t percent;
    int16_t rampFrom;
    int16_t rampTo;
    int16_t add;
};
extern VelocitySettingsRecord VelocitySettings;

// The notes and rests of a staff (all rows) in a measure, grace notes with
// a slash left out, take the times their note values give, voice by voice
// from 0 (a chord's notes share one); beam group ends and ties at the notes
// follow. Nothing for a measure that does not exist.
void AlignMeasurePlayback(int staff, int16_t measure);
// The notes and rests of a staff in a measure that stand on the swing unit
// and last whole units play swung by the settings' amount: the second unit
// of each pair starts later and the played lengths follow. Nothing at 500.
void SwingMeasure(int staff, int16_t measure);
// The iterator's measure callbacks: the iterator's staff in the measure
// aligned (and swung); a staff measure is treated once per command.
void AlignPlaybackCallback(int16_t measure, int hit);
void SwingMeasureCallback(int16_t measure, int hit);
// Swing Playback's OK: aligns and swings the selection by SwingSettings.
void ApplySwingPlayback();
// The velocity settings applied to the selected notes and raw notes (the
// view's voice filter), with undo; the smooth change ramps over the span of
// the selection.
void ApplyVelocityChange();
void VelocityEventCallback(uint8_t* event, uint16_t argument);
INT_PTR CALLBACK SwingPlaybackDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VelocityDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Score > Add Page (Insert Page, dialog 1173), Delete Page (1451) and Systems
// per Page (1643) on the view's current page. None can be undone.
// Insert Page adds empty pages before or after the current page, each with as
// many systems as the current page and new empty measures to fill them.
INT_PTR CALLBACK InsertPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Delete Page removes a range of pages with the measures they hold; the score
// keeps at least one page.
INT_PTR CALLBACK DeletePageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Systems per Page sets the system count of the current page, or of every
// page from it on (at most 64 rows' worth: 64 / staves systems).
INT_PTR CALLBACK SystemsPerPageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The choices kept for the program's run: Insert Page before (1) or after (0)
// the current page; Systems per Page for all remaining pages (1) or only this
// one (0).
extern int32_t InsertPageBefore;
extern int32_t SystemsPerPageAllRemaining;

// View > Show/Hide (dialog 1270): the display flags, rest mask and display
// word of the current score and the program's display preferences, one box
// each; OK applies them at once (not undoable) and new scores take the rest
// mask.
INT_PTR CALLBACK ShowHideDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// View > Spacing Defaults (dialog 2110): the beam stem length and thickness,
// the tie offsets and the four measure spacing values of the current score;
// OK stores them in the score and in PreferenceSpacing and lays it out again.
INT_PTR CALLBACK SpacingDefaultsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Score > Text Elements (dialog 1510): the twenty page texts of the current
// score, element by element, on a work copy that OK writes back.
struct ScoreTextItem;
// Elements in the order of the dialog's radio buttons.
enum TextElement {
    kTitleElement = 0, kInstructionsElement, kHeader1Element, kFooter1Element,
    kComposerElement, kHeader2Element, kFooter2Element, kCopyrightElement,
    kTextElementCount
};
// The element shown, kept for the program's run.
extern int32_t TextElementShown;
INT_PTR CALLBACK TextElementsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills the dialog with an element of the work copy: its line fields (63
// characters each, 128 for the copyright notice) and, for headers and
// footers, the justification, flip, start page and page offset.
void ShowTextElement(HWND dialog, int element);
// Writes the shown element back into the work copy when it was changed: the
// lines' texts with their measured baselines, line heights and the widest
// line's width, and the header and footer properties.
void StoreTextElement(HWND dialog);
// Reads a line field (at most `maximum` characters) into its item and
// measures it in the item's font on the screen: the baseline becomes the
// ascent, the line height the font's height with its leading. Returns the
// text's width (half an average character more for an italic right title)
// and keeps the largest in *widest.
int MeasureTextElementLine(HWND dialog, int field, ScoreTextItem& item, int maximum, int* widest, bool rightTitle);

// ---------------------------------------------------------------------------
// Choose Chord (dialog 1619, help topic 87) on a chord-symbol event: root,
// chord type or custom text and bass note, chosen with the mouse or the keys.
// OK writes them into the event (with its length: 16, or 20 + 2n for a custom
// text of n characters) and its display code, marks the score modified and
// repaints the current staff row over the current system; 1 for OK, 0 for
// Cancel, which leaves the event as it was.
constexpr uint16_t kChooseChordDialog = 1619;
// The room a chord-symbol event needs for the dialog: the longest custom
// text (63 characters) gives a record of 146 bytes.
constexpr int kChordSymbolCapacity = 20 + 2 * 63;
int RunChooseChordDialog(uint8_t* chord);
INT_PTR CALLBACK ChooseChordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The Set Tempo Marking dialog (2220): a metronome marking (a note value
// equal to a tempo, or l'istesso: a note value equal to another) placed in
// the current staff at a score point, in the tempo marking font of the
// preferences. With "Change &Playback" the measures from the marking up to
// the next marking take its tempo.
// Kept for the program's run: the two note values (0 whole .. 5
// thirty-second), their dotted boxes, the l'istesso choice and "Change
// &Playback".
struct TempoMarkingChoices {
    uint8_t leftValue = 2;
    uint8_t rightValue = 2;
    uint8_t leftDotted = 0;
    uint8_t rightDotted = 0;
    uint8_t listesso = 0;
    uint8_t changePlayback = 0;
};
extern TempoMarkingChoices TempoMarkingSettings;
// Runs the dialog for the point (score units); 1 when a marking was placed,
// 0 for Cancel or when no room could be opened for it.
int16_t RunTempoMarkingDialog(int16_t x, int16_t y);
// The dialog parameter packs the point: x in the low 16 bits, y in the high.
INT_PTR CALLBACK TempoMarkingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
