// Moving the selected notes in pitch: Notes > Change Pitch/Transpose by an
// interval that keeps its spelling (dialog 1163), the Move Notes commands by
// a half step or an octave, and Accidentals > Simplify Accidentals, which
// spells the notes again where they stand. Key signatures and chord symbols
// in the selection can be moved along.

#include "dialogs/Dialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "editing/Editing.h"
#include "model/EditServices.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Walks the selection and shifts or respells its notes, with key signatures and chord symbols
// where asked. Each command packs its request into one 16-bit argument, and StartWalk places it
// with the callbacks in the shared IteratorParams before ApplyToSelection runs. Event callbacks
// change single events and collect moved notes in WorkList; TransposeMeasureCallback then settles
// stems, beams, tablature and spelling for the measure. EndWalk clears the walk's state
// afterwards. The dialog's choices live in TransposeSettings and so return the next time it opens.
TransposeChoices TransposeSettings;

namespace {

constexpr uint16_t kTransposeDialog = 1163;
constexpr uint32_t kTransposeHelpTopic = 213;
constexpr uint16_t kPitchOperation = 14;
constexpr uint16_t kSimplifyOperation = 39;

constexpr int kDirectionList = 1020;
constexpr int kIntervalList = 1163;
constexpr int kQualityList = 1164;
constexpr int kHalfStepText = 1026;
constexpr int kKeySignaturesBox = 1024;
constexpr int kChordSymbolsBox = 1025;
constexpr int kSimplifyBox = 2066;
constexpr unsigned kFirstDirectionText = 15006;
constexpr unsigned kFirstIntervalText = 15014;
constexpr unsigned kFirstQualityText = 15021;
constexpr unsigned kOneHalfStepText = 15025;
constexpr unsigned kHalfStepsText = 15026;
constexpr unsigned kKeySignaturesTip = 30005;
constexpr unsigned kChordSymbolsTip = 30006;
constexpr unsigned kSimplifyTip = 30007;
constexpr int kDirections = 8;
constexpr int kIntervals = 7;
constexpr int kQualities = 4;

// Half steps by interval (unison to seventh) and quality (diminished, minor,
// major or perfect, augmented).
constexpr int8_t kIntervalHalfSteps[kIntervals][kQualities] = {
    {0, 0, 0, 1}, {0, 1, 2, 3}, {2, 3, 4, 5}, {4, 4, 5, 6}, {6, 6, 7, 8}, {7, 8, 9, 10}, {9, 10, 11, 12},
};

constexpr uint16_t kSimplifyBit = 0x01;
constexpr uint16_t kKeySignaturesBit = 0x02;
constexpr uint16_t kChordSymbolsBit = 0x04;
// Shares the event's transient bit. HalfStepEventCallback flips it, and the measure callback has
// the flagged notes collected before it goes on.
constexpr uint8_t kStringAssignment = kEventTransient;   // a tablature note to be put on a string again

// What the walk of one measure collected: the notes moved (their chords'
// stems are decided again at the measure's end), whether notes were among
// them and whether tablature notes wait for their strings.
constexpr int kWorkListCapacity = 2048;
// Holds bare pointers into the event data. They are used and dropped at the end of the measure
// that collected them.
uint8_t* WorkList[kWorkListCapacity];
int WorkCount = 0;
bool NotesMoved = false;
// Raised by the first tablature note of a measure and lowered at every measure's end, so that
// CollectTablatureNotes runs only where it is needed.
bool TablatureFlagged = false;
// The dialog's walk also transposes the key at the start of the score.
bool DialogForm = false;

// The unpacked form of the argument that PackTransposeParameter builds. The raw half-step count of
// TransposeByHalfSteps must not be read through it.
struct Transposition {
    int halfSteps;
    int intervalNumber;   // 1 unison .. 7 seventh; 0 for the moves without dialog
    bool simplify;
    bool keySignatures;
    bool chordSymbols;
};

Transposition Unpack(uint16_t parameter)
{
    Transposition t;
    // The cast to a signed type comes before the shift so that a downward move keeps its sign:
    // 0xFC00 gives -16, not 1008.
    t.halfSteps = static_cast<int16_t>(parameter) >> 6;
    t.intervalNumber = (parameter >> 3) & 7;
    t.simplify = (parameter & kSimplifyBit) != 0;
    t.keySignatures = (parameter & kKeySignaturesBit) != 0;
    t.chordSymbols = (parameter & kChordSymbolsBit) != 0;
    return t;
}

// Staff steps the interval spans, with its octaves and its direction.
int IntervalSteps(int halfSteps, int intervalNumber)
{
    const int steps = halfSteps < 0 ? 1 - intervalNumber : intervalNumber - 1;
    // Down a major tenth is -16 half steps with interval number 3: -16 / 12 is -1, giving -7 steps
    // for the octave, and 1 - 3 adds -2, so the note drops 9 staff steps.
    return halfSteps / 12 * 7 + steps;
}

void Collect(uint8_t* note)
{
    // A full list drops further notes silently. They are still moved, but their chords' stems are
    // not decided again at the measure's end.
    if (WorkCount < kWorkListCapacity)
        WorkList[WorkCount++] = note;
}

// Turns the ties that start at a moved note, and those of the notes tied on
// from it, to the side the note takes in its chord, and gives the tied notes
// the note's stem.
void FollowTies(uint8_t* note, int16_t measure)
{
    const bool stemDown = NoteStemDown(note);
    uint8_t* from = note;
    int16_t m = measure;
    // The limit on links, like the test for a note tied to itself below, ends the walk if the
    // chain does not.
    for (int links = 0; links < 256 && from; ++links) {
        uint8_t* tie = FindTieRecord(from, m, 0, 0);
        if (!tie)
            break;
        const int side = GetChordEndSide(from, m);
        const auto curve = static_cast<int8_t>(tie[5]);
        // The curve is a signed byte whose sign is the side it bends to. Side 0 wants it positive
        // and side 1 negative; for other results the tie keeps its curve.
        if ((side == 0 && curve < 0) || (side == 1 && curve > 0))
            tie[5] = static_cast<uint8_t>(-curve);
        const bool intoNext = (tie[6] & kTieIntoNextMeasure) != 0;
        uint8_t* next = FindTiedNextNote(tie, m, 0);
        // The walk repaints only the measure it is in, so the far end of a tie across the barline
        // needs its own invalidation.
        if (intoNext)
            InvalidateVisibleRect(static_cast<int16_t>(m + 1), EventStaff(note), EventRow(note));
        if (!next || next == from)
            break;
        SetNoteStemDown(next, stemDown);
        UpdateArticulationsForStem(next);
        from = next;
        if (intoNext)
            ++m;
    }
}

// Places the slurs and lines that start or end at a note again after the
// note moved from `oldPosition`.
void FollowLineMarks(uint8_t* note, int16_t measure, int oldPosition, bool stemWasUp)
{
    LineMarkRef marks[kMaxLineMarksAtNote];
    const int count = CollectLineMarksAtNote(marks, note, measure);
    // The count is checked against the array size as well, so a larger count cannot read past the
    // collected marks.
    for (int i = 0; i < count && i < kMaxLineMarksAtNote; ++i)
        PlaceSlurEndpoints(note, 0, oldPosition - EventStaffPosition(note), stemWasUp ? 1 : 0, marks[i].mark,
                           marks[i].end, marks[i].measure);
}

// Moves one note (not the continuation of a tie) by the half steps, placed by
// the interval's staff steps or, with `simplify`, by its new pitch alone.
void MoveNote(uint8_t* note, int halfSteps, int steps, bool simplify)
{
    const int16_t measure = IteratorParams.measure;
    const uint8_t staff = EventStaff(note);
    const int oldPosition = EventStaffPosition(note);
    const bool stemWasUp = !NoteStemDown(note);
    RecomputeNotePitch(note, halfSteps, measure, IteratorParams.key);
    if (simplify) {
        TransposeNote(note, halfSteps, staff, measure, IteratorParams.clef, IteratorParams.key);
    } else {
        // A note placed by its interval takes its spelling from the staff steps, so the mark of an
        // earlier respelling is removed.
        note[6] &= static_cast<uint8_t>(~kNoteRespelled);
        PositionNoteFromPitch(note, staff, measure, IteratorParams.clef, IteratorParams.key, steps, 0);
    }
    Collect(note);
    NotesMoved = true;
    // Comparing "down now" with "up before" is true exactly when the stem has changed sides.
    if (NoteStemDown(note) == stemWasUp)
        UpdateArticulationsForStem(note);
    FollowTies(note, measure);
    if (EventStaffPosition(note) != oldPosition)
        FollowLineMarks(note, measure, oldPosition, stemWasUp);
}

// The length test keeps out events too short to hold a full note. Notes that end a tie are left
// out because the chain is followed from its first note.
bool IsMovableNote(const uint8_t* event)
{
    return IsNoteOrRawNote(event) && EventLength(event) >= kNoteLength && !NoteEndsTie(event);
}

// Prepares the shared state for one ApplyToSelection call, and EndWalk must follow it. The
// argument has to suit the callback: packed for TransposeEventCallback, a plain signed count for
// HalfStepEventCallback.
void StartWalk(uint16_t operation, uint16_t parameter, EventCallback callback, bool dialogForm)
{
    WorkCount = 0;
    NotesMoved = false;
    TablatureFlagged = false;
    DialogForm = dialogForm;
    IteratorParams.operation = operation;
    IteratorParams.argument = parameter;
    IteratorParams.eventCallback = callback;
    IteratorParams.measureCallback = TransposeMeasureCallback;
    IteratorParams.voiceFilter = ViewVoiceFilter();
}

void EndWalk()
{
    WorkCount = 0;
    DialogForm = false;
}

// The first system's key of a staff row (the staff's starting key without
// systems) takes the transposed key.
void TransposeStartingKey(int halfSteps, int intervalNumber)
{
    const auto staff = static_cast<uint8_t>(IteratorParams.staff);
    const auto row = static_cast<uint8_t>(IteratorParams.row);
    if (!CurrentStaves || staff >= kMaxStaves || row > 3)
        return;
    // A percussion staff with a drum map has no key to transpose.
    if (CurrentStaves[staff].clef[row] == kPercussionClef && StaffDrumMap(staff))
        return;
    // Key changes take the interval's size without direction; the sign of the half steps carries
    // that.
    const int steps = std::abs(intervalNumber - 1);
    SystemNode* first = GetSystemNode(0);
    // The list head coming back in place of a system means the score has none, so the staff's own
    // starting key is used.
    if (first == &CurrentDocument->header.systemHead)
        first = nullptr;
    if (SystemStaffEntry* entry = first ? FindRowEntry(first, staff, row) : nullptr) {
        const uint16_t key = TransposeKeyCode(entry->key, halfSteps, steps);
        // When no key code results, the old key stays.
        if (key != kNone16)
            entry->key = static_cast<uint8_t>(key);
        // Undo gives the first system its clefs and keys back only when told.
        if (CurrentUndo)
            CurrentUndo->savedSelection.clefChanged = 1;
    } else {
        const uint16_t key = TransposeKeyCode(CurrentStaves[staff].startKey, halfSteps, steps);
        if (key != kNone16)
            CurrentStaves[staff].startKey = static_cast<uint8_t>(key);
    }
}

// Tells whether the starting key belongs to the selection. Only the first range is looked at, and
// it must begin at or before the start of measure 0; a selection without ranges does not count.
bool SelectionStartsTheScore()
{
    if (!CurrentSelection)
        return false;
    if (CurrentSelection->wholeScore)
        return true;
    return CurrentSelection->rangeCount > 0 && CurrentSelection->ranges[0].firstMeasure == 0 &&
           CurrentSelection->ranges[0].startPosition <= 0;
}

void ShowHalfSteps(HWND dialog)
{
    const int halfSteps = IntervalHalfSteps(dialog);
    wchar_t format[64] = L"";
    // One half step in either direction takes the singular text. The number is passed with its
    // sign, so a downward move shows as negative.
    LoadStringW(GetModuleHandleW(nullptr), halfSteps == 1 || halfSteps == -1 ? kOneHalfStepText : kHalfStepsText,
                format, 64);
    wchar_t text[80];
    swprintf(text, 80, format, halfSteps);
    SetDlgItemTextW(dialog, kHalfStepText, text);
}

// The texts must have consecutive resource numbers in table order, and the list must keep the
// order of adding, because the chosen index is later used directly as direction, interval or
// quality.
void FillList(HWND dialog, int list, unsigned firstText, int count, int selected)
{
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = L"";
        LoadStringW(GetModuleHandleW(nullptr), firstText + static_cast<unsigned>(i), text, 64);
        SendDlgItemMessageW(dialog, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessageW(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int ListChoice(HWND dialog, int list, int count, int fallback)
{
    const auto chosen = static_cast<int>(SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0));
    // With nothing selected the list box answers -1, and the fallback keeps the earlier choice.
    return chosen >= 0 && chosen < count ? chosen : fallback;
}

bool Checked(HWND dialog, int control)
{
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

// OK or a double click: the choices are kept and the selection moved.
void ApplyDialog(HWND dialog)
{
    TransposeChoices& c = TransposeSettings;
    c.direction = static_cast<uint8_t>(ListChoice(dialog, kDirectionList, kDirections, c.direction));
    c.interval = static_cast<uint8_t>(ListChoice(dialog, kIntervalList, kIntervals, c.interval));
    c.quality = static_cast<uint8_t>(ListChoice(dialog, kQualityList, kQualities, c.quality));
    c.keySignatures = Checked(dialog, kKeySignaturesBox) ? 1 : 0;
    c.chordSymbols = Checked(dialog, kChordSymbolsBox) ? 1 : 0;
    c.simplify = Checked(dialog, kSimplifyBox) ? 1 : 0;
    // The list counts intervals from 0 and the packed number from 1, so even a unison gives a
    // nonzero argument, and the callback's test for 0 does not drop it.
    const uint16_t parameter =
        PackTransposeParameter(IntervalHalfSteps(dialog), c.interval + 1, c.simplify, c.keySignatures, c.chordSymbols);
    StartWalk(kPitchOperation, parameter, TransposeEventCallback, true);
    if (CurrentSelection)
        CurrentSelection->changed = 1;
    ApplyToSelection(1);
    EndWalk();
    NormalizeStems(0);
}

} // namespace

// Directions come in pairs, one pair for each added octave, with the odd one going down. Direction
// 3 with a major third is 4 + 12 = 16, returned as -16. An index outside the tables gives 0.
int TransposeIntervalHalfSteps(int direction, int interval, int quality)
{
    if (direction < 0 || direction >= kDirections || interval < 0 || interval >= kIntervals || quality < 0 ||
        quality >= kQualities)
        return 0;
    const int halfSteps = kIntervalHalfSteps[interval][quality] + 12 * (direction / 2);
    return direction % 2 ? -halfSteps : halfSteps;
}

// Reads the lists as they stand without storing anything, so it serves both the live display and
// the final move.
int16_t IntervalHalfSteps(HWND dialog)
{
    const TransposeChoices& c = TransposeSettings;
    return static_cast<int16_t>(TransposeIntervalHalfSteps(ListChoice(dialog, kDirectionList, kDirections, c.direction),
                                                           ListChoice(dialog, kIntervalList, kIntervals, c.interval),
                                                           ListChoice(dialog, kQualityList, kQualities, c.quality)));
}

// Layout: signed half steps from bit 6 up, the interval number in bits 3 to 5 and the three
// options below. Up a major third without options is 4 << 6 | 3 << 3 = 280. Ten bits are left for
// the half steps, ample for the dialog's largest move of 48.
uint16_t PackTransposeParameter(int halfSteps, int intervalNumber, int simplify, int keySignatures,
                                int chordSymbols)
{
    return static_cast<uint16_t>((static_cast<unsigned>(halfSteps) << 6) | ((intervalNumber & 7) << 3) |
                                 (chordSymbols ? kChordSymbolsBit : 0) | (keySignatures ? kKeySignaturesBit : 0) |
                                 (simplify ? kSimplifyBit : 0));
}

// Handles one event of a dialog move or of Simplify Accidentals. Key signatures and chord symbols
// stay as they are unless their option is set, and an argument of 0 asks for nothing.
void TransposeEventCallback(uint8_t* event, uint16_t argument)
{
    if (!event || argument == 0)
        return;
    const Transposition t = Unpack(argument);
    const int16_t measure = IteratorParams.measure;
    const unsigned key = IteratorParams.key;
    const uint8_t kind = EventKind(event);
    if (kind == KindKey) {
        if (t.keySignatures) {
            const uint16_t moved = TransposeKeyCode(event[5], t.halfSteps, std::abs(t.intervalNumber - 1));
            if (moved != kNone16)
                event[5] = static_cast<uint8_t>(moved);
        }
        return;
    }
    if (kind == KindChordSymbol) {
        if (!t.chordSymbols)
            return;
        // With simplify the symbol is spelled from its new pitch alone; otherwise it moves by the
        // interval's staff steps, and a move of 0 half steps leaves it untouched.
        if (t.simplify)
            RecomputeNotePitch(event, t.halfSteps, measure, key);
        else if (t.halfSteps != 0)
            TransposeChordSymbol(event, t.halfSteps, key, IntervalSteps(t.halfSteps, t.intervalNumber));
        return;
    }
    if (IsMovableNote(event))
        MoveNote(event, t.halfSteps, IntervalSteps(t.halfSteps, t.intervalNumber), t.simplify);
}

// Handles one event of the Move Notes commands. Chord symbols move without any option to set, and
// notes are spelled by their new pitch, as no interval is known.
void HalfStepEventCallback(uint8_t* event, uint16_t argument)
{
    if (!event || argument == 0)
        return;
    // The count travels as an unsigned 16-bit value; the cast turns 65535 back into -1.
    const int halfSteps = static_cast<int16_t>(argument);
    const uint8_t kind = EventKind(event);
    if (kind == KindTabNote) {
        // The tablature note is only marked here; its string is worked out for the measure as a
        // whole once the events are done.
        event[7] ^= kStringAssignment;
        TablatureFlagged = true;
        return;
    }
    if (kind == KindChordSymbol) {
        RecomputeNotePitch(event, halfSteps, IteratorParams.measure, IteratorParams.key);
        return;
    }
    if (IsMovableNote(event))
        MoveNote(event, halfSteps, 0, true);
}

// Finishes a measure after its events. A hit means events in it were handled, and only then are
// stems, beams and the display renewed; flags, starting key and spelling are dealt with in either
// case.
void TransposeMeasureCallback(int16_t measure, int hit)
{
    const auto staff = static_cast<uint8_t>(IteratorParams.staff);
    const auto row = static_cast<uint8_t>(IteratorParams.row);
    if (hit) {
        for (int i = 0; i < WorkCount; ++i) {
            const uint8_t* note = WorkList[i];
            // Stems are settled before the beams are laid out again, since beams depend on them.
            SetChordStemDirection(EventStaff(note), measure, EventX(note), EventVoice(note), 1, 0, 0, 0);
        }
        WorkCount = 0;
        RelayoutMeasureBeams(measure, 1, 0);
        if (TablatureFlagged)
            CollectTablatureNotes(measure, staff, 0, IteratorParams.argument == 1 ? 1 : -1);
        if (NotesMoved)
            LayoutStaffBeams(staff, row, IteratorParams.voiceFilter, measure);
        InvalidateVisibleRect(measure, staff, row);
    }
    TablatureFlagged = false;
    NotesMoved = false;
    // This lies outside the hit test, so the starting key follows even if nothing in the first
    // measure was handled. DialogForm guards the unpacking: a plain count of -1 is 0xFFFF and
    // would read as having the key option set.
    if (DialogForm && measure == 0) {
        const Transposition t = Unpack(IteratorParams.argument);
        if (t.keySignatures && SelectionStartsTheScore())
            TransposeStartingKey(t.halfSteps, t.intervalNumber);
    }
    // Comes after the change of the starting key, so that accidentals are worked out against the
    // new key.
    RespellMeasurePitches(staff, row, measure, 0);
    LayOutPageSystems(0);
}

INT_PTR CALLBACK TransposeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG: {
        const TransposeChoices& c = TransposeSettings;
        FillList(dialog, kDirectionList, kFirstDirectionText, kDirections, c.direction);
        FillList(dialog, kIntervalList, kFirstIntervalText, kIntervals, c.interval);
        FillList(dialog, kQualityList, kFirstQualityText, kQualities, c.quality);
        // Must follow the three FillList calls, because the half steps are computed from the
        // lists' current choices.
        ShowHalfSteps(dialog);
        CheckDlgButton(dialog, kKeySignaturesBox, c.keySignatures ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kChordSymbolsBox, c.chordSymbols ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kSimplifyBox, c.simplify ? BST_CHECKED : BST_UNCHECKED);
        AddDialogTooltip(dialog, kKeySignaturesBox, kKeySignaturesTip);
        AddDialogTooltip(dialog, kChordSymbolsBox, kChordSymbolsTip);
        AddDialogTooltip(dialog, kSimplifyBox, kSimplifyTip);
        return TRUE;
    }
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (control == kDirectionList || control == kIntervalList || control == kQualityList) {
            if (code == LBN_SELCHANGE) {
                ShowHalfSteps(dialog);
            } else if (code == LBN_DBLCLK) {
                ApplyDialog(dialog);
                EndDialog(dialog, 1);
            }
            return TRUE;
        }
        switch (control) {
        case IDOK:
            ApplyDialog(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            break;
        }
        // Other buttons, Cancel among them, go on to the common handler. The check boxes need no
        // handling here, as ApplyDialog reads them at the end.
        break;
    }
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int RunTransposeDialog()
{
    return RunDialogWithHelp(kTransposeDialog, TransposeDialogProc, kTransposeHelpTopic, nullptr, -1);
}

// Moves the selection by a count without an interval. The count is passed plain rather than
// packed, hence the separate callback and a DialogForm of false.
void TransposeByHalfSteps(int halfSteps, int up)
{
    const int moved = up ? halfSteps : -halfSteps;
    StartWalk(kPitchOperation, static_cast<uint16_t>(moved), HalfStepEventCallback, false);
    if (CurrentSelection && CurrentDocument)
        CurrentSelection->lastMeasure = CurrentDocument->header.measureCount;
    ApplyToSelection(1);
    EndWalk();
    NormalizeStems(0);
}

void SimplifyAccidentals()
{
    // The argument unpacks to 0 half steps with only simplify set, so pitches stay, notes are
    // spelled again, and key signatures and chord symbols are passed over.
    StartWalk(kSimplifyOperation, kSimplifyBit, TransposeEventCallback, false);
    ApplyToSelection(1);
    EndWalk();
}
