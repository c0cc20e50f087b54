// Score editing: what this subsystem offers the rest of the program.
#pragma once

#include <windows.h>

#include <cstdint>

// Set to 1 by the object drag loops around their feedback drawing and cleared
// after: while set, the smooth shapes and curves are drawn with plain GDI.
extern uint8_t DragFeedbackFlag;

// Removes the tie that starts (end 0) or ends (end 1) at a note: clears the
// tie flags of both notes and flags the tie record deleted.
void RemoveTieAt(int16_t measure, uint8_t* note, int end);
// Clears the tie flags of a tie record's two notes and flags it deleted.
void UnlinkTieRecord(int16_t measure, uint8_t* tie);
// Makes the tie record between two notes of a staff row at one staff
// position, in the earlier note's measure (the ends are exchanged when B lies
// in an earlier measure than A); `lower` arches it down. It sets neither
// note's tie flags (MarkNoteTied does). The record, or null when there was no
// room.
uint8_t* InsertTieRecord(uint8_t staff, uint8_t row, int16_t measureA, uint16_t timeA, int16_t xA, int16_t measureB,
                         uint16_t timeB, int16_t xB, int8_t staffPosition, uint8_t voice, int lower);
// Flags the first live note or raw note of the measure with that staff (the
// row is not compared), voice, time, x and staff position as where a tie
// starts (end 0) or ends (end non-zero). Nothing when there is none.
void MarkNoteTied(uint8_t staff, int16_t measure, uint8_t voice, uint16_t time, int16_t x, int8_t staffPosition,
                  int end);
// Releases the notes of a beam group and flags the group deleted.
void CollectBeamedNotes(int16_t measure, uint8_t* group);
// Adds a tick difference to the times of the later records of the note's
// staff and voice in the measure.
void ShiftGroupRecordsAfter(int difference, const uint8_t* note, int16_t measure);
// The time in ticks of a horizontal offset in a measure: offset x length /
// content width, rounded, within 0..32767; 0 when the measure does not
// exist. With `inside` 0 the offset counts from the barline and the measure's
// start width is taken off first.
int16_t XToMeasureTime(int x, int16_t measure, int inside);
// Runs beam construction again over all measures of the score.
void RebuildScoreBeams();
// Lays the beam groups of a measure out again from their notes' positions.
void RelayoutMeasureBeams(int16_t measure, int16_t count, int flag);
// Beams the caret measure by the beat when the beaming preference is on.
void AutoBeamCurrentMeasure();
// Selection measure callback: lays out the beam groups marked for it.
void LayoutMeasureBeams(int16_t measure, int hit);
// Per-measure callback of the selection iterator: lays out again the beam
// groups of the measure flagged as changed.
void RelayoutFlaggedBeams(int16_t measure, int hit);
// Places every note of a staff row again for the clef in force (mode 1: by
// the staff's drum map).
void RepositionNotesForClef(int mode, uint8_t staff, uint8_t row);

// Guess Durations over a range the caller gives: measures first..last, staves
// first..last, on each staff its rows from firstRow up to lastRow (and its row
// count); with withUndo an undo snapshot of operation 20 ("Guess Durations")
// first. The raw notes of the range become notes and rests; the selection is
// cleared afterwards.
void GuessDurationsInRange(int16_t firstMeasure, int16_t lastMeasure, int16_t firstStaff, int16_t lastStaff,
                           int16_t firstRow, int16_t lastRow, int withUndo);

// ---------------------------------------------------------------------------
// Slurs

// A slur under construction: its first and last note (records in their
// measures), and the 28-byte slur mark made from them. The last measure is
// 0xFFFF and the last note null while the slur has no end.
struct SlurWorkEntry {
    uint16_t gesture;        // selection gesture number, or the caller's own tag
    uint16_t firstMeasure;
    uint8_t* firstNote;
    uint16_t lastMeasure;
    uint8_t* lastNote;
    uint8_t record[28];
};
constexpr uint16_t kNoSlurEnd = 0xFFFF;

// Makes one slur mark (mark code 33) for every entry that has a last note:
// above the notes when any stem between them points down, below when all
// point up, the other way round with `invert`; then inserts each into its
// first measure at its first note's time (an entry without room is skipped)
// and repaints the score. The entries' note pointers are cleared, since the
// insertions move the records they pointed at.
void BuildSlurRecords(SlurWorkEntry* entries, int count, int invert);
// Fills the start, control and end points of the entry's slur record for a
// curve above (`above` non-zero) or below the notes.
void ComputeSlurCurve(SlurWorkEntry* entry, int above);
// 1 when no note of the first note's staff row and voice from the first to
// the last note has its stem down, else 0.
int SlurStemsAllUp(const SlurWorkEntry* entry);
// Points between x1 in measure `first` and x2 in measure `last`: the
// difference within one measure, else the rest of the first measure's spaced
// width, the spaced widths of the measures between and x2.
int MeasureSpanDistance(int16_t first, int x1, int16_t last, int x2);
// Staff position of a slur end at the note: side 1 at the stem's end (the
// beam line for a beamed note), otherwise beside the notehead; clear of an
// articulation on that side, one step away from the note.
int SlurEndPosition(uint8_t* note, int16_t measure, int side);

// ---------------------------------------------------------------------------
// Beam commands

// The beam command over the current selection: Beam Group (onBeat 0) or Beam
// on Beat (onBeat 1). fromMenu 1 takes an undo snapshot and first tests
// whether the selection holds beamed notes; 0 does neither.
void BeamGroup(int16_t onBeat, int16_t fromMenu);

// ---------------------------------------------------------------------------
// Beam group construction

struct SystemNode;
struct SystemStaffEntry;

// A note or rest the beam commands hand to construction: its measure (one
// more for a candidate taken from the next measure), staff, the gesture
// number of the range that selected it (0 otherwise), the subgroup it falls
// in, a scratch mark, the record and the system of its measure.
struct BeamCandidate {
    int16_t measure;
    uint8_t staff;
    uint8_t sortKey;
    uint8_t subgroup;
    uint8_t mark;
    uint8_t* event;
    SystemNode* system;
};
constexpr int kMaxBeamCandidates = 585;
constexpr int kMaxBeamSegments = 15;
extern BeamCandidate BeamCandidates[kMaxBeamCandidates];
extern uint16_t BeamCandidateCount;
// The entries of the current staff's rows in the system of the group being
// built; null past the staff's rows.
extern SystemStaffEntry* BeamRowTable[4];
// The beat values of the last SetBeatGrouping: ticks of a beat, the beams of
// the note value the meter counts in, notes paired across two beats, and the
// ticks automatic beaming re-beams from.
extern int BeamBeatTicks;
extern int BeamStandardCount;
extern int BeamPairSize;
extern int BeamUnitTicks;

void ClearBeamCandidates();
// Appends a candidate; 0 when the array is full.
int AddBeamCandidate(uint8_t* event, int16_t measure, uint8_t staff, uint8_t sortKey, SystemNode* system);
// Groups the candidates (in array order) into beam groups, by selection
// gesture or, with onBeat, by the beats of the first candidate's meter from
// startTime on, and inserts their records. 1 done; 0 when a group would need
// more than 15 beams (the problem alert is shown and the score restored from
// the undo snapshot) or a record found no room (LowMemoryFlag).
int BuildBeamGroups(int onBeat, int startTime);
// Builds the beam levels of a group record from the candidates: the segment
// count, 0 when no candidate is a note or a sixteenth segment would be needed.
int BuildBeamLevels(uint8_t* record);
void SetBeatGrouping(int16_t measure);
void FillBeamRowTable(SystemNode* system, uint8_t staff);
// Releases the notes of a beam group (their beam bits go, their chords are
// laid out again) and flags the group deleted.
void DissolveBeamGroup(uint8_t* group, int16_t measure);

// Dispatches a press in the display pane (points) by tool, hit test and
// modifiers: right is 1 for the right button without Ctrl, ctrlRight 1 for it
// with Ctrl.
void ScoreClick(HDC dc, int right, int ctrlRight, int16_t x, int16_t y);
// Step entry: a note or rest of the duration code (0 breve .. 8 128th) with a
// tuplet byte at the caret; 1 when something was entered.
int InsertNoteAtCaret(uint16_t duration, uint8_t tuplet);

// ---------------------------------------------------------------------------
// Note commands of the menus, each on the selection of the current score.

void TieNotes();
void SlurNotes();
void Subgroup();
int FlattenBeams();
// Merges the internal clipboard into the score at the selection.
void PasteScrap();
void MakeChord();
// voice 0-7
void SetNotesVoice(int voice);
void RevertToRaw();
// The duration-guessing pass over the selected staves and voices.
void GuessDurations(int withUndo);
// The accidental a pitch (0-127, taken modulo 12) shows in a key (KeyCode
// 0-14; others count as 0) by the key's spelling table: 0 none (as the
// signature gives it), 1 sharp, 2 flat, 3 natural, 4 double sharp, 5 double
// flat.
uint8_t KeyAccidentalCode(unsigned key, int pitch);
// Played chords in step entry: the played chord (PlayedChord) entered at
// the caret (which moves on), or named as a chord symbol at the selection.
void HandleCaretEdit();
void RecognizeChordName();
// The played chord (PlayedChord) replaces the note at the cursor.
void InsertChordAtCursor();
// Selects every staff row of every system of the current page and shows it on
// the pane's context.
void SelectPageRows(HDC dc);

// ---------------------------------------------------------------------------
// Mouse editing in the display pane: the click dispatch and the frame every
// drag loop shares.

// ScoreClick's helpers. DragObjectUnderCursor runs the drag of the hit
// event's kind (DragFeedbackFlag set meanwhile, in the event's colour when
// colour display is on); HitTestScoreAreas handles a press that hit no
// object, or a note with Shift (margins, barlines, system edges, endings,
// measure selection); AuditionPitchAtPoint sounds the pitch under the mouse
// while the right button is held.
void DragObjectUnderCursor(HDC dc, uint8_t* event, int ctrlRight, int16_t x, int16_t y);
void HitTestScoreAreas(uint8_t* event, HDC dc, int16_t x, int16_t y);
void AuditionPitchAtPoint(HDC dc, int16_t x, int16_t y);

// What a drag loop holds from BeginDrag to EndDrag: the pane (child 47 of
// the current score window), its device context, the pens, the colours to
// put back, and the pane's visible part in score units.
struct DragStateRecord {
    HWND pane;
    HDC dc;
    HPEN oldPen;
    HPEN dragPen;
    COLORREF oldTextColor;
    COLORREF oldBackColor;
    uint8_t coloursSaved;
    int32_t visible[4];   // left, top, right, bottom
};
extern DragStateRecord DragState;
// The glyph and text drags' moving picture: the object on black, its mask,
// and the screen under it where it was drawn last (each null when not made),
// with that place and size.
struct DragImageRecord {
    HBITMAP image;
    HBITMAP mask;
    HBITMAP background;
    int32_t lastRect[4];  // left, top, right, bottom (device units)
};
extern DragImageRecord DragImage;

// BeginDrag flags.
constexpr unsigned kDragGreyPen = 0x01;      // a 1-pixel RGB(192,192,192) pen
constexpr unsigned kDragInvert = 0x02;       // R2_NOTXORPEN: drawing twice removes
// Sets up a drag on the pane's context: colour index -1 or one of the
// score's 16 custom colours for pen and text, the flags above; the context
// gets the scroll origin and the pane captures the mouse.
void BeginDrag(int colorIndex, HDC dc, unsigned flags);
// Puts back what BeginDrag changed and releases the capture.
void EndDrag(HDC dc);
// The mouse position in score units (points) on the drag's context.
void CursorToScorePoint(int16_t* x, int16_t* y);
// One pass of a drag loop's message pump: a waiting message of the pane is
// taken (and dropped), a playback data request of the MIDI timing library
// is served at once. 1 when the button that ends the drag came up (left
// flag: WM_LBUTTONUP, else WM_RBUTTONUP).
int PollDragMessage(int left);
// 1 when a score point lies in the pane's visible part (DragState).
int DragPointVisible(int16_t x, int16_t y);

// The common shape of a drag loop for figures drawn and erased by the
// caller (inverting pen): `move` is called with each new visible point and
// draws the feedback there (erasing the previous one first); `erase` takes
// the last feedback away when the button comes up. The ruler markers follow
// the point. Returns the last visible point in *x, *y.
struct DragFeedback {
    void (*move)(HDC dc, int16_t x, int16_t y, void* context);
    void (*erase)(HDC dc, void* context);
    void* context;
};
void TrackDrag(HDC dc, int left, const DragFeedback& feedback, int16_t* x, int16_t* y);

// The drag image: makes the image and mask of an object (DrawObjectImage
// kinds and sizes) unless made, then moves it to the device point: the
// saved background goes back, the screen at the new place is saved, and the
// object is drawn through its mask. FreeDragImage puts the last background
// back (with restore) and deletes the bitmaps.
void MoveDragImage(HDC dc, int kind, int width, int height, const void* object, int x, int y);
void FreeDragImage(HDC dc, int restore);

// The handlers a press reaches that belong to the object drags, placements
// and selection gestures. Until they are built each records its call in
// LastInterimClick and does nothing else.
void DragNote(HDC dc, uint8_t* event, int ctrlRight, int16_t x, int16_t y);
void DragBeam(HDC dc, uint8_t* group, int16_t x, int16_t y);
void DragTie(HDC dc, uint8_t* tie);
void DragCurveMark(uint8_t* event, HDC dc, int16_t x, int16_t y);
void DragGraphicObject(HDC dc, uint8_t* event, int16_t x, int16_t y);
void DragSymbolMark(HDC dc, uint8_t* event, int16_t x, int16_t y);
void DragLyricOrChordSymbol(uint8_t* event, HDC dc, int lyric, int16_t x, int16_t y);
void DragEntryLine(HDC dc, int lyric, int16_t x, int16_t y);
void DragBarline(HDC dc, int16_t measure, int16_t x, int16_t y);
void DragSystemEdge(HDC dc, int side, int16_t x, int16_t y);
void DragEndingOrCodaPhrase(HDC dc, uint16_t system, int16_t measure, int part, int16_t x, int16_t y);
void ClickScoreObject(uint8_t* event, int16_t x, int16_t y);
void ClickNoteEntry(HDC dc, uint8_t* event, int16_t x, int16_t y);
void TextToolClick(uint8_t* event, HDC dc, int16_t x, int16_t y);
void ClickChordSymbol(uint8_t* event, HDC dc, int16_t x, int16_t y);
void SelectMeasuresByDrag(HDC dc, int16_t x, int16_t y);
void SelectByTwoCorners(HDC dc, int16_t x, int16_t y);
void SelectRowMeasures(HDC dc, uint8_t staff, uint8_t row, int16_t lastMeasure, uint16_t system, int16_t firstMeasure);
void SelectStaffFromMargin(HDC dc, uint16_t system, uint8_t staff, uint8_t row, int wholeScore);
void SelectSystemColumn(HDC dc, uint16_t system, int16_t measure);
void ExtendNoteSelection(uint8_t* event, HDC dc, int16_t x, int16_t y);
int IsStaffRowSelected(uint8_t staff, uint8_t row, int16_t measure);
// 1 with the system index, measure index and part code of an ending or coda
// phrase handle under the point, else 0.
int FindSystemAtPoint(int16_t x, int16_t y, uint16_t* system, int16_t* measure, int* part);

// The last call that reached one of the handlers above while they do
// nothing: its name, the event and point it got and its flag argument.
struct InterimClickRecord {
    const char* handler;
    const uint8_t* event;
    int16_t x;
    int16_t y;
    int flag;
};
extern InterimClickRecord LastInterimClick;
