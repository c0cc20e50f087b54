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
// Which side of a note a tie or slur end takes: 0 above, 1 below. The top
// note of a chord (the notes of its staff at its x) 0, the bottom one 1;
// a single note or an inner one the side away from its stem.
int GetChordEndSide(const uint8_t* note, int16_t measure);
// Tie Notes' per-event callback: keeps the notes and raw notes met, in order
// of measure and x.
void CollectTieNote(uint8_t* event, uint16_t argument);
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
// Repairs the beam groups at barlines and system breaks over the whole score
// after measures came or went or the systems were filled again.
void RebuildScoreBeams();
// With `changed`, builds the measure's beam groups (all, or with onlyMarked
// those marked for re-layout) again from their notes; always compacts it.
void RelayoutMeasureBeams(int16_t measure, int16_t changed, int onlyMarked);
// Beams the caret measure of the caret staff and current voice on the beat
// again, from the beam unit that holds the time on.
void AutoBeamCurrentMeasure(uint16_t time);
// Per-measure callback: lays out the marked beam groups of the iterator's
// staff again (beam line, notes, chord stems) and the articulations.
void LayoutMeasureBeams(int16_t measure, int changed);
// Per-measure callback: RelayoutMeasureBeams of the marked groups.
void RelayoutFlaggedBeams(int16_t measure, int changed);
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
// The note or rest under one end of a slur (which 0 its start, else its end)
// whose slur starts in `startMeasure`: of the slur's staff, row and voice,
// its head covering the end's x. Null when none.
uint8_t* FindSlurEndNote(const uint8_t* slur, int16_t startMeasure, int which);
// Follows a slur end whose note moved by (shiftX, shiftY) (which 0 the start,
// 2 the end): with a note at the other end the curve is computed again (on
// the side it arches now when `flag` 0 and the note's stem is down or `flag`
// set and it is up); without one only the moved end and its control point
// move.
void PlaceSlurEndpoints(uint8_t* moved, int shiftX, int shiftY, int flag, uint8_t* slur, int which,
                        int16_t startMeasure);
// Slur Notes' per-event callback: the first and last note or rest of each
// staff row or selection gesture.
void CollectSlurNote(uint8_t* event, uint16_t argument);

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
// Sort key, then measure, then x.
bool CompareBeamCandidates(const BeamCandidate& a, const BeamCandidate& b);
// The beam line's heights at the group's first and last note from the
// candidates (consensus +1 all stems up, -1 all down, 0 undecided).
void PlaceBeam(uint8_t* record, int consensus);
// The group's cue-size flag from its candidates, and the matching mark on
// their notes.
void UpdateGroupCueFlag(uint8_t* record);

// Beam upkeep: keeping beam groups true to their notes after edits.

// Builds the group again from the notes it spans now: 1 when the record had
// to be inserted anew elsewhere (pointers into the measure are stale then),
// else 0. A group left with fewer than two notes and rests is dissolved.
int RelayoutBeamGroup(uint8_t* group, int16_t measure, SystemNode* system);
// Lays out again the beam groups of a staff row (and voice, 0xFFFF any) in
// the measure: their beam lines, their notes and their chords' stems.
void LayoutStaffBeams(uint8_t staff, uint8_t row, uint16_t voice, int16_t measure);
// The beam line of a group placed again from its notes and rests, with the
// row table as the caller filled it.
void RePlaceBeam(uint8_t* group, int16_t measure);
// The chord members under a group take their main note's stem direction.
void SyncGroupChordStems(uint8_t* group, int16_t measure);
void SyncChordMemberStems(uint8_t* group, int16_t measure, int16_t x);
// A group that crosses a barline (or a system break) built again from its
// notes in the measure and the next.
void RebuildCrossBarGroup(uint8_t* group, int16_t measure);
// The first half of a group split at a system break joined again with its
// second half in the next measure.
void RejoinSplitGroup(uint8_t* group, int16_t measure);
// Removes the beams of the selected notes, without an undo snapshot.
void UnbeamSelection();
// Per-event and per-measure callbacks of Subgroup and Flatten Beams.
void CollectSubgroupNote(uint8_t* event, uint16_t argument);
void FlattenBeamCollect(uint8_t* event, uint16_t argument);
void FlattenBeamMeasure(int16_t measure, int changed);

// Dispatches a press in the display pane (points) by tool, hit test and
// modifiers: right is 1 for the right button without Ctrl, ctrlRight 1 for it
// with Ctrl.
void ScoreClick(HDC dc, int right, int ctrlRight, int16_t x, int16_t y);

// ---------------------------------------------------------------------------
// Entry at the caret
//
// All three work on the current score's caret (ViewState: caret measure, x,
// time, staff, row, staff position and current voice) inside the undo
// snapshot their caller took, and mark the score modified when they change it.

// A note of the duration code (0 breve .. 8 128th) and tuplet byte at the
// caret, with the Notes palette's dots. A note of the current voice within 7
// points of the caret takes the new note into its chord instead (its length,
// dots and tuplet). The caret moves on: its time to the note's end, its x 8
// points right. 1 when a note was entered or the percussion popup opened (a
// percussion row with Ctrl held); 0 after a beep (a compressed-rest measure,
// a full voice with Auto Space on, an unmapped drum position), at a rest of
// the voice, or without memory (LowMemoryFlag).
int InsertNoteAtCaret(uint16_t duration, uint8_t tuplet);
// A rest of the duration code and tuplet byte at the caret, or, with `rest`,
// a copy of that 18-byte rest record (its voice, staff, length and flags
// stay; time and x are the caret's). 1 when a rest of the voice stands at the
// caret afterwards (also when one was there already); 0 after a beep or
// without memory.
int EnterEventAtCaret(uint16_t duration, const uint8_t* rest, uint8_t tuplet);
// A clef (code 0-7) at the caret's staff row: at the very start of the score
// the row's own clef changes (the percussion clef asks for a drum map),
// elsewhere a clef change goes in. The notes after it keep their pitches. 1
// done; 0 when no room opened for the clef change.
int InsertClefAtCaret(uint8_t clef);
// Revert to Raw's step for one event of the selection walk (the iterator's
// current measure is the event's): a note becomes a raw note that sounds for
// the played lengths of its whole tie chain (the tied notes and ties go); a
// rest or beam group is flagged deleted.
void RevertNoteToRaw(uint8_t* event, uint16_t argument);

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
// The spelling of pitches in each key code (0 none, 1-7 flats, 8-14 sharps):
// per row the signature's alteration of the letters C..B (-1, 0, 1), its
// accidental count, the tonic's pitch class, then per pitch class 0-11 its
// letter (0 C .. 6 B; -1 and 7 the B below and the C above, taken modulo 7)
// and its alteration (0 the signature's, 1 sharp, -1 flat, 2 double sharp, -2
// double flat, 3 natural).
constexpr int kKeySpellingRows = 15;
constexpr int kKeySpellingColumns = 33;
constexpr int kKeySpellingCount = 7;
constexpr int kKeySpellingTonic = 8;
constexpr int kKeySpellingLetters = 9;
constexpr int kKeySpellingAlterations = 21;
extern const int16_t KeySpellingTable[kKeySpellingRows][kKeySpellingColumns];
// The time at which the voice's last note, rest or raw note of the staff in
// the measure ends (a cue or grace note's own time); 0 when there is none.
uint16_t GetVoiceFillTime(int16_t measure, uint8_t staff, uint8_t voice);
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

// Drags a note, raw note or rest hit by the selection tool (ctrlRight: the
// press was Ctrl + right button, which stretches the measure's spacing
// instead). The change is taken under an undo snapshot of operation 7
// ("Move").
void DragNote(HDC dc, uint8_t* event, int ctrlRight, int16_t x, int16_t y);
// Carries a dropped note with the rest of its chord (same staff, voice and
// x in the source measure) to the caret: moved (move 1) or copied (0), at
// another time (changesTime) or only to another x or staff position. Ties,
// the beam group, lyrics under a moved chord, the later records of the
// voice, stems and accidentals follow. startX is the note's page x at the
// start of the drag; startY is not used. Returns the dropped note at its new
// place; when the target has no room the whole drag is undone (the undo
// record is discarded) and the given record is returned.
uint8_t* PlaceNoteAtPoint(uint8_t* note, uint8_t staff, uint8_t row, int16_t source, int changesTime, int move,
                          int16_t startX, int16_t startY);

// The handlers a press reaches that belong to the object drags, placements
// and selection gestures. Until they are built each records its call in
// LastInterimClick and does nothing else.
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

// Placing new objects with the mouse from a press at a score point: a
// graphic object (mark sub-kinds 25 to 55 and the dragged palette items) by
// dragging from its start to its end, and a slur or three-point line (codes
// 33, 35, 41, 43, 48) by a freehand gesture or three clicks. Both run inside
// the undo snapshot of the palette placement click.
void PlaceGraphicObject(HDC dc, uint8_t code, int16_t x, int16_t y);
void EnterSlurOrLine(HDC dc, uint8_t code, int16_t x, int16_t y);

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

// Whether a point (score units) lies in the view's page area, where clicks
// place objects: the page's printable frame, its bottom moved down by the
// further page heights the page's layout reaches; in linear view the part of
// the score the pane shows.
int PointInPageArea(int16_t x, int16_t y);
// ---------------------------------------------------------------------------
// Selecting with the mouse

// Where a page point (the view's horizontal offset taken off) falls in a
// system on a staff row: the measure whose spaced extent holds x (the
// system's last when x lies beyond it), x from that measure's note area, the
// time there (0 .. the measure's length) and the staff position (half line
// spaces above the row's reference line).
struct MeasurePosition {
    int16_t measure;
    int16_t x;
    int16_t staffPosition;
    uint16_t time;
};
// 0 (and *out untouched) when the system or the entry is missing.
int PointToMeasurePosition(int32_t x, const SystemNode* system, int32_t y, const SystemStaffEntry* entry,
                           MeasurePosition* out);
// Moves an inverted highlight from one device rectangle to another (both
// with their right and bottom edges included; an empty one is none) by
// inverting only where they differ.
void InvertRectChange(HDC dc, const RECT* oldRect, const RECT* newRect);
// The page point a pending click's offsets count from: the measure's x (less
// the view's horizontal offset) and the reference y of the staff row with
// that index in the measure's system (0 when the row is not shown).
POINT MeasureRowOrigin(int16_t measure, int16_t entry);

// ---------------------------------------------------------------------------
// Measure handles

// Which handle of a measure's ending bracket or coda phrase lies under a
// point (page points, the view's offset taken off): 0 the bracket's line at
// its start, 1 the lower end of its hook, 2 its closing end, 3 the ending
// number text, 4 the coda phrase; -1 none.
int HitTestMeasureHandles(uint16_t system, int16_t measure, int16_t x, int16_t y);
// 1 when a point lies within -2..+3 points of a handle on both axes.
int NearHandle(int16_t x, int16_t y, int16_t handleX, int16_t handleY);
