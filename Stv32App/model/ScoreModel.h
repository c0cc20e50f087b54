// Score model and layout: what this subsystem offers the rest of the program.
//
// Up to sixteen scores are open, one per score window, each in one relocatable
// global-memory block (ScoreDocument). Exactly one is current: SelectDocument
// locks its block and points the Current* references below at its records;
// every other part of the program reads and edits the current score through
// them. Geometry is in points (72 to the inch), time in ticks (240 to the
// quarter note).
//
// The model's public record layer: the other subsystems include only
//   model/ScoreModel.h   its services and the program-wide state (this file),
//   model/ScoreTypes.h   the document's records (header, staves, measures,
//                        systems, pages, selection, undo, settings),
//   model/EventTypes.h   the layout of event records and their field accessors,
//   model/EventKinds.h   the table of event kinds (lengths, fields, texts),
//   model/LiveEvents.h   the walk over a measure's live records,
//   model/NoteRules.h    durations, pitch, spelling and transposition rules,
//   model/DrumMaps.h     the drum maps,
//   model/LabelTexts.h   label texts and name look-ups.
// The other headers of the folder are the model's own: they compile only
// inside the model library and its tests (STV_MODEL_INTERNALS).
#pragma once

#include "model/ScoreTypes.h"

// ---------------------------------------------------------------------------
// Document store

// Slot table: one moveable block handle per score window, 0 when empty.
extern HGLOBAL DocumentSlots[kMaxDocuments];
extern int16_t OpenDocumentCount;
extern uint16_t CurrentDocumentIndex;        // 0xFFFF when no document is current

// References into the current document's locked block (null while none).
extern ScoreDocument* CurrentDocument;
extern StaffRecord* CurrentStaves;
extern SelectionRecord* CurrentSelection;
extern MeasureChain* CurrentUndoChain;
extern UndoRecord* CurrentUndo;
extern ScoreSettings* CurrentSettings;
extern CWinFile** CurrentFileSlot;
extern CWinFile* CurrentFile;
extern ViewState* CurrentView;
extern TextPool* CurrentTextPool;
extern ColorSettings* CurrentColors;

// Opens a slot (a new one, or the current one emptied when reuseCurrent is set
// and a document is current), fills it with a new document and makes it
// current. 1 on success; 0 when sixteen documents are open or memory is short.
int OpenDocumentSlot(int reuseCurrent);
// Zeroes the slot's block and writes every default of a new document.
void InitNewDocument(int16_t slot);
// The program's defaults of a new score's settings: beam, tie and measure
// spacing (settings offsets 21190 to 21209; the eight spacing values from
// PreferenceSpacing), and the playback block
// (velocities, dynamics, articulation, durations, humanizing; 21222 to 21237).
void SetDefaultSpacingSettings(ScoreSettings& settings);
void SetDefaultPlaybackSettings(ScoreSettings& settings);
// The playback block a new score starts with (the 16 bytes from
// PlaybackVelocities to HumanizeVelocities), program-wide and not saved:
// MIDI Playback Settings copies the score's block here on OK.
constexpr int kPlaybackSettingsBytes = 16;
extern uint8_t DefaultPlaybackSettings[kPlaybackSettingsBytes];
// Makes the slot's document current.
void SelectDocument(uint16_t slot);
// Destroys the current document (with its file object) and makes the
// lowest-numbered remaining one current.
void CloseCurrentDocument();
// Reallocates the current block for the global PrintRecordSize. On failure the
// document keeps its block and its PrintRecord is zeroed.
void ResizeDocument();
// Brings the score window of an open document whose file has this path
// (compared without regard to letter case) to the front. 1 when one matched.
int ActivateDocumentByPath(const wchar_t* path);
// Puts a fresh new document into the current slot and holds the old one
// aside (Revert reads into it); 0 when memory is short, nothing changed then.
int BeginFreshDocument();
// Ends BeginFreshDocument: keepFresh 1 frees the old document (not its file
// object, which the fresh one has taken over), 0 frees the fresh one and puts
// the old one back as it was. The slot stays current either way.
void EndFreshDocument(int keepFresh);
// Frees everything of the current document that lives outside its block.
void FreeDocumentBuffers();
// Completes deferred buffer releases; none are ever deferred, so it returns.
void ReleaseCachedBuffers();

// ---------------------------------------------------------------------------
// Notifications
//
// What the model tells the subsystems above it: the score window, the frame's
// menus and tool windows, and the questions the dialogs ask the user. The
// model calls none of them itself; each subsystem fills its entries of this
// table at start-up (ConnectScoreWindowNotifications, ConnectFrameNotifications,
// ConnectDialogNotifications). Until then an entry does nothing, and a
// question is answered No.
struct ModelNotifications {
    // Score window
    void (*invalidateScore)();                     // the display pane repaints whole
    void (*repaintScore)();                        // ... without erasing first
    void (*resetSelection)(int repaint);           // ResetSelection
    void (*redrawUndoneMeasures)();                // before an undo or redo swaps measures
    void (*redrawPickedEvents)();                  // after it: the picks of the swapped selection
    void (*focusScore)();                          // the display pane takes the keyboard focus
    void (*relayoutScoreWindow)(uint16_t slot);    // the slot's window after its page size changed
    void (*activateScoreWindow)(uint16_t slot);    // the slot's window comes to the front
    // The slot's window takes the title: the path, or for an untitled score
    // string 10209 with the window's untitled number + 1; then the suffix.
    // 1 when the title was set, 0 when the slot has no window.
    int (*titleScoreWindow)(uint16_t slot, const wchar_t* path, const wchar_t* suffix);
    // Frame
    void (*enableScoreMenus)(int enable);
    void (*updateUndoMenuItem)();
    void (*invalidateStaffSheet)();
    void (*invalidateColorPanel)();
    // Stores an expression in the preferences; 1 when it was written.
    int (*saveExpressions)(uint16_t index, const UserExpression* expression);
    // Dialogs
    int (*confirmNoUndo)();                        // 0 when the user answers Yes, else 1
    int (*confirmEditWithoutUndo)(uint16_t operation);   // 1 when the user answers Yes, else 0
};
extern ModelNotifications Notifications;
// The table with every entry doing nothing (questions answered No).
ModelNotifications SilentNotifications();

// ---------------------------------------------------------------------------
// Program-wide values the model reads
//
// The preferences that new documents copy (loaded and saved by the frame's
// preferences, Frame.h) and the modes the palette panels set.

// Options byte: 0x01 control points, 0x02 page margin, 0x04 rhythm staff line,
// 0x08 no automatic accidental columns, 0x10 follow playback,
// 0x20 auto guess/beam, 0x40 auto space.
extern uint8_t PreferenceFlags;
// Rest mask that new scores take (bit v hides the rests of voice v + 1).
extern uint8_t PreferenceRestMask;
// Measure numbering of new scores, in the order of the score header's bytes.
extern uint8_t PreferenceMeasureNumbers[5];
// How much of its measure a compressed rest fills in new scores (percent).
extern int16_t PreferenceRestFill;
// Open strings of new tablature staves.
extern TablatureSetup PreferenceTablature;
// The eight spacing defaults new scores take (SetDefaultSpacingSettings);
// View > Spacing Defaults writes them together with the current score's.
struct SpacingDefaults {
    int16_t beamStemLength;      // half spaces
    int16_t beamThickness;       // percent of a half space
    int16_t tieOffsetX;          // quarter spaces
    int16_t tieOffsetY;          // quarter spaces
    int16_t measureSpacing[4];   // half spaces
};
extern SpacingDefaults PreferenceSpacing;
// Colour choices and custom colours of new scores.
extern ColorSettings PreferenceColors;

// The thirty text style records of the preferences, in this order.
enum PreferenceTextStyle {
    kPrefLyric = 0, kPrefChord, kPrefStaff, kPrefMeasure,
    kPrefTitle1,                               // 4: the 20 score text items follow
    kPrefCoda = kPrefTitle1 + kScoreTextItems, // 24
    kPrefEnding, kPrefRest, kPrefTab, kPrefMidi, kPrefTempo,
    kPrefTextStyleCount
};
extern TextStyleRecord PreferenceTextStyles[kPrefTextStyleCount];


// The palette's current tool and the Notes panel's parentheses modifier,
// written by the palette panels (frame/Frame.h has the rest of their state).
// Tool kind: 0 note, 1 rest, 3 accidental, 4 clef, 5 mark object, 6 text,
// 7 lyrics, 8 note mark, 9 chord name or guitar chord (code 9: Guitar Chord).
extern uint16_t CurrentToolKind;
extern uint16_t CurrentToolCode;
// While set, accidentals put on notes are parenthesised and always shown.
extern uint8_t EntryParentheses;

// ---------------------------------------------------------------------------
// Memory

extern uint8_t LowMemoryFlag;
extern uint32_t LowMemoryThreshold;          // 0: never short

// 1 when enough memory is available, else sets LowMemoryFlag and returns 0.
int CheckLowMemory();
// 1 when the available memory exceeds byteCount + 1024.
int HasFreeMemory(int32_t byteCount);
// Process-heap block, zero-filled; null for a size below 1 or when short.
void* AllocHeapBlock(int32_t size);
void FreeHeapBlock(void* block);
// Test seam: the calls that take a zero-filled block from the process heap
// and give it back (null restores the heap's own). Returns the previous pair.
struct HeapBlockProcs {
    void* (*alloc)(size_t size);
    void (*free)(void* block);
};
HeapBlockProcs SetHeapBlockProcs(HeapBlockProcs procs);

// ---------------------------------------------------------------------------
// User expressions

extern HGLOBAL UserExpressionTable;          // moveable block of UserExpression
extern int32_t UserExpressionCount;

// Appends a copy to the table and stores it in the preferences. 0 when the
// table is full (256) or the block cannot be allocated; the table is unchanged.
int AddUserExpression(const UserExpression* expression);

// ---------------------------------------------------------------------------
// Units, scaling and zoom

struct ScaleFactorSet {
    int16_t factorX;       // device units per inch
    int16_t hundredthsX;
    int16_t factorY;
    int16_t hundredthsY;
};
extern ScaleFactorSet ScreenScale;           // 72/0/72/0: one point, one unit
extern uint8_t PrintingFlag;                 // set while a print job runs

constexpr int16_t kZoom100 = -1;             // 0xFFFF
constexpr int16_t kZoomPrintScale = -2;
constexpr int16_t kZoomFitWidth = -3;
constexpr int16_t kZoomFitPage = -4;

int16_t ScaleX(int16_t x);
int16_t ScaleY(int16_t y);
int16_t UnscaleX(int16_t x);
int16_t UnscaleY(int16_t y);
void ScalePoint(POINT* point);               // low 16 bits of each field
void UnscalePoint(POINT* point);
void ScaleRect(RECT* rect);
void UnscaleRect(RECT* rect);
void NormalizeRect(RECT* rect);
void SetZoomScale(int16_t zoom);
int ResolveZoomPercent(int16_t zoom);

// Nearest-integer conversions; -1 when the divisor is 0.
int TempoFromTicks(int beatTicks, int tempo);
int TicksScale(int beatTicks, int quarterTempo);
int ClampTempo(int tempo);
int TimeToMeasureX(int time, const MeasureNode* measure);

int32_t ClampScrollOffset(int32_t pageX);
int32_t SystemLeftEdge(const SystemNode* system);
int32_t SystemRightEdge(const SystemNode* system);
int StaffLineY(uint16_t verse, const SystemStaffEntry* entry);
void AdvanceBusyCursor();

// ---------------------------------------------------------------------------
// Record images (the byte form stored in score files)

class ByteWriter;
class ByteReader;

// The 196-byte image of a header; pointer slots are written as zero.
bool WriteScoreHeaderImage(ByteWriter& out, const ScoreHeader& header);
// Reads a 196-byte image; pointer slots are skipped and the record's pointers
// stay as they were. Every Read* stores nothing unless the whole image is there.
bool ReadScoreHeaderImage(ByteReader& in, ScoreHeader* header);
bool WriteStaffRecordImage(ByteWriter& out, const StaffRecord& staff);
bool ReadStaffRecordImage(ByteReader& in, StaffRecord* staff);
bool WriteScoreSettingsImage(ByteWriter& out, const ScoreSettings& settings);
bool ReadScoreSettingsImage(ByteReader& in, ScoreSettings* settings);
bool WriteColorSettingsImage(ByteWriter& out, const ColorSettings& colors);
bool ReadColorSettingsImage(ByteReader& in, ColorSettings* colors);
// Measure header bytes 6 to 59 (54 bytes: everything but the next pointer and
// the capacity), the template of the score header and of a stored measure.
bool WriteMeasureAttributesImage(ByteWriter& out, const MeasureAttributes& attr);
bool ReadMeasureAttributesImage(ByteReader& in, MeasureAttributes* attr);
// A page node from its byte 6 to its end (26 bytes: the next pointer and the
// size word are not stored).
bool WritePageNodeImage(ByteWriter& out, const PageNode& page);
bool ReadPageNodeImage(ByteReader& in, PageNode* page);
// A system node from its byte 6 (26 bytes, the entry pointer written as zero
// and skipped when read), then entryCount staff-row entries of 30 bytes at
// system.entries. The read stores nothing when fewer bytes remain.
bool WriteSystemNodeImage(ByteWriter& out, const SystemNode& system, size_t entryCount);
bool ReadSystemNodeImage(ByteReader& in, SystemNode* system, size_t entryCount);

// ---------------------------------------------------------------------------
// Layout and pool services used by the store

// Lays the page out vertically: the top, bottom, line space and lyric line
// of every shown staff row of its systems, the PageStaffLineTable, where
// barlines end, the page's shown-row count, the view's page-height count and
// largest staff size. Nothing for a page that does not exist.
void PositionPageStaves(uint16_t page);
// Keeps exactly the pool records that live text blocks refer to, in measure
// order, renumbering the blocks; a block sharing an index gets its own record.
// Changes nothing when the records would not fit kTextPoolLimit bytes.
void TextPoolCompact();
// Largest pool: the item bytes with their length words.
constexpr size_t kTextPoolLimit = 64000;
// Appends a copy of a StyledText read within `capacity` bytes; its index, or
// 0xFFFF (pool unchanged) when memory is short, the pool would pass its limit
// or the record does not end within its buffer.
uint16_t TextPoolAdd(const uint8_t* styledText, size_t capacity);
// Rebuilds the index array; records running past the item block are dropped.
int TextPoolReindex();
// The record at an index of the current pool, or null for an index outside it.
const uint8_t* TextPoolRecord(uint16_t index);
// Fits a text block's frame to its text laid out on the view's current page
// at the view's caret measure; with measureOnly 0 also stores the text again
// with its line breaks.
void StoreTextBlock(uint8_t* block, int measureOnly);

// ---------------------------------------------------------------------------
// Measures and list access

// The program's clipboard chain and the work chain filled while measures are
// copied.
extern MeasureChain ClipboardChain;
extern MeasureChain WorkChain;
// The bytes the program's clipboard holds: its measure copies and the texts
// of its pool.
uint32_t ClipboardByteCount();

enum MeasureList : int16_t { kDocumentList = 0, kClipboardList = 1, kUndoList = 2 };

// Look-ups by index go on from where the last one in the same list ended, so
// that a loop over a list walks it once; the model's own inserts and deletes
// keep those places in step. Code that relinks, frees or replaces nodes of the
// current document's lists by hand calls ForgetListPositions afterwards.
void ForgetListPositions();
// Node at an index of the document's list: a negative index gives measure -1,
// an index past the end the last node (measure -1 when the list is empty).
MeasureNode* GetMeasureNode(int16_t index);
// Node at an index of a list: negative gives the list's head, past the end null.
MeasureNode* GetChainMeasureNode(int16_t list, int16_t index);
// The document's node at exactly this index; null for a negative index or one
// past the end.
inline MeasureNode* DocumentMeasure(int index)
{
    return index < 0 || index > 32767 ? nullptr : GetChainMeasureNode(kDocumentList, static_cast<int16_t>(index));
}
uint8_t* GetMeasureEvents(int16_t list, int16_t index);
SystemNode* GetSystemNode(int16_t index);
PageNode* GetPageNode(int16_t index);
// Links a new node with an event area of `capacity` bytes in at the index;
// its attributes come from the node that moves up (or the one before).
MeasureNode* InsertMeasureNode(int16_t list, int16_t index, uint16_t capacity);
void RemoveMeasureNode(int16_t index);
// Appends measures until the index exists; 0 when one could not be made.
int EnsureMeasure(uint16_t index);
// Clears what a measure must not inherit: flags, endings, coda and
// compressed-rest fields, and with `barlines` its barline styles.
void ClearMeasureMarkings(MeasureAttributes& attr, bool barlines);
// Copies measure 0's attributes into the template measure -1.
void CaptureInitialMeasureHeader();

// Largest event-area capacity: a node stays within 16-bit sizes.
constexpr uint32_t kMaxEventAreaCapacity = 65535 - 60;
constexpr int kMaxRecordsPerMeasure = 2048;

// Length of the record at `offset` of an event area when a record stands
// there, else 0: at the end marker, at a zero length byte, and where the area
// is damaged (odd or too short a length, a record running past the capacity).
size_t EventRecordAt(const uint8_t* area, size_t capacity, size_t offset);

// ---------------------------------------------------------------------------
// Event storage

extern IteratorParamsRecord IteratorParams;
extern uint8_t KeepEventTimes;

// Opens a zero-filled record of `length` bytes in time order in the measure
// (created when missing); null when it cannot (no memory, more than 2048
// records, or a node that would pass 16-bit sizes).
uint8_t* OpenEventSpace(int16_t measure, uint16_t time, uint16_t length);
void CompactMeasure(int16_t measure);
void CompactMeasureRange(int16_t first, int16_t last);
void SortMeasureEvents(int16_t measure);
void DeleteEvent(uint8_t* event, int16_t measure, uint8_t staff);
void InsertTempoChange(int16_t measure, uint16_t time, int16_t tempo);
// Merges two event lists into output (B first at equal times); returns the
// bytes written including the end marker. Each list is walked within its size.
size_t MergeEventLists(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize,
                       uint8_t* output, size_t outputSize);

// Spaces one measure of one staff again, for the view's voice or all voices.
void RespaceCurrentMeasure(int16_t measure, uint8_t staff);

// Length in ticks of a note, rest or raw note.
uint16_t GetEventTicks(const uint8_t* event);

// ---------------------------------------------------------------------------
// Event queries

// The live beam group of the staff and voice that spans the position in the
// measure (or continues into it from the previous measure), or null.
uint8_t* FindBeamGroupAtX(int16_t measure, uint8_t staff, int16_t position, uint8_t voice);
// The tie record of a note: end 0 the tie starting at it, 1 the tie ending at
// it; with fromPrevious, a tie that continues into the next measure.
uint8_t* FindTieRecord(const uint8_t* note, int16_t measure, int end, int fromPrevious);
// The note at the other end of a tie: direction 0 its end note (in the tie's
// measure or the next), 1 its start note (in the tie's measure or the previous).
uint8_t* FindTiedNextNote(const uint8_t* tie, int16_t measure, int direction);
// Index of the system holding the measure; 0 without systems, the system
// count past the last system.
uint16_t MeasureToSystemIndex(int16_t measure);
// The system that holds a measure of the current document, null when the
// measure or its system does not exist or the system has no staff entries.
// With index, *index is set to the system's index (also when null is
// returned: the index the measure would have).
SystemNode* SystemOfMeasure(int32_t measure, uint16_t* index = nullptr);
// 0 when the row has no key record in the measure, else 1; deletes the record
// when its key equals the code.
int DeleteKeyEventAt(int16_t measure, uint8_t staff, uint8_t row, uint8_t key);
// Opens a key change at time 0 of a measure for a staff row (staff-and-row byte); nothing when no
// space can be had.
void InsertKeyRecord(int16_t measure, uint8_t staffByte, uint8_t key);
// Sets a key from a measure on and transposes what follows.
void ChangeKeySignature(uint8_t staff, uint8_t row, int16_t measure, uint16_t key, uint16_t direction,
                        int passThrough);
// Vertical position of a half-space step on a staff row.
int StaffLineYFromStep(const SystemStaffEntry* entry, int step);
// Multi-point marks: the point within 4 points of x, or -1; the page x of a point.
int FindMarkPointNearX(const uint8_t* mark, int16_t measure, int32_t x);
int32_t GetMarkPointX(const uint8_t* mark, int pointIndex, int16_t measure);
// The music area of a page (the page frame less titles, headers and footers).
void GetPageFrameMetrics(uint16_t page, RECT* frame);

// Width and line metrics of one line of text in a style (font index, size in
// device units, style bits), measured on a memory device context.
struct TextLineMetrics {
    int32_t width;
    int32_t ascent;
    int32_t descent;
    int32_t height;   // ascent + descent + external leading
};
constexpr size_t kMaxTextLineChars = 1024;
// 1 with `out` filled; 0 for a null argument or when measuring failed.
int MeasureTextLine(const TextStyleRecord& style, const wchar_t* text, TextLineMetrics* out);

// ---------------------------------------------------------------------------
// Positions

// Span of StretchTime: positions before start stay, from end on they move.
extern int16_t StretchSpanStart;
extern int16_t StretchSpanEnd;

void PositionMeasureEvents(int16_t measure);
int StretchTime(int value, int newLength, int oldLength);
int StretchPosition(int value, int newLength, int oldLength, int offset);
// Stores the widths; when the measure had a spaced width, its positions (and
// the previous measure's mark points inside it) follow the new width.
void SetMeasureWidths(int16_t measure, int16_t spacedWidth, int8_t leftOffset, uint16_t timeWidth);
// The same stretch for the records of one staff, row and voice (0xFFFF: all),
// over the span of oldWidth points from `start` (an x offset in the note area;
// 0xFFFF the measure's start): what lies after the span moves by the change.
void StretchMeasureEvents(int16_t measure, uint16_t staff, uint16_t row, uint16_t voice, uint16_t start,
                          int oldWidth, int newWidth);

// ---------------------------------------------------------------------------
// Note rules, chord layout and hit tests used by event storage

// Moves and respells the music of a staff row over a measure range; the last
// measure comes from TransposeRangeLastMeasure. Returns the measure where the
// walk stopped.
extern int16_t TransposeRangeLastMeasure;
int16_t TransposeRange(uint8_t staff, uint8_t row, int16_t firstMeasure, int16_t startPosition, int keyFlag,
                    int semitones, uint16_t oldKey, uint16_t oldClef, int marksFlag);
// Lays a chord out again (stems, accidental columns); sets the modified flag.
void SetChordStemDirection(uint8_t staff, int16_t measure, int16_t position, uint8_t voice, int keepDirection,
                           int followBeam, int keepLengths, int keepColumns);
// Puts a mark code into one of the note's two articulation places: request 1
// the place above, 2 the place below, 0 where the mark's own rule and the
// note's stem put it. The mark replaces what that place held.
void PlaceArticulation(uint8_t* note, int request, uint8_t code);
// Places the note's articulations again after its stem turned.
void UpdateArticulationsForStem(uint8_t* note);
// Empties the articulation places (which 0 both, 1 above, 2 below) that hold
// the mark or, by the mark's placement rule, its partner; 1 when something
// was removed.
int RemoveArticulation(uint8_t* note, uint8_t code, int which);
// Places the marked tablature notes of a staff in a measure on strings (shift
// 0) or moves them one string (shift +-1). 1 when a note found no string and
// was deleted.
int CollectTablatureNotes(int16_t measure, uint8_t staff, int lowestFret, int shift);

// A line mark found at a note: end 0 its start point, 2 its end point.
struct LineMarkRef {
    uint8_t* mark;
    int16_t measure;
    uint8_t end;
};
constexpr int kMaxLineMarksAtNote = 8;

// What the line-mark search of one measure needs, found once for all the
// notes of the measure: its system, the measure with the 32 before it
// (nearest first) and the line marks that can meet its notes. Valid only
// while the lists and the measures' records stay as they are.
constexpr int kLineMarkSearchBack = 32;
constexpr int kLineMarkCandidates = 256;
struct LineMarkSearch {
    int16_t measure = -1;
    SystemNode* system = nullptr;
    MeasureNode* earlier[kLineMarkSearchBack + 1] = {};
    // The live line marks that start in the measure, then those that end in
    // it by distance; when there are more than the table holds, every note
    // searches the measures itself.
    int candidateCount = 0;
    bool allCandidates = false;
    LineMarkRef candidates[kLineMarkCandidates];
};
// False when the measure does not exist.
bool PrepareLineMarkSearch(LineMarkSearch* search, int16_t measure);
// The live line marks of the note's staff, row and voice that start at the
// note or end there (searched back up to 32 measures); at most 8. A search
// prepared for the measure saves walking the lists for every note.
int CollectLineMarksAtNote(LineMarkRef* out, const uint8_t* note, int16_t measure,
                           const LineMarkSearch* search = nullptr);
// The index among all staff rows of staff s's first row: the sum of the row
// counts of staves 0..s-1 (0 for s at or below 0; for the staff count it gives
// the number of rows).
int GetStaffRowIndex(int staff);
// The entry of a staff row in a system, or null.
SystemStaffEntry* FindRowEntry(SystemNode* system, uint8_t staff, uint8_t row);
// Makes the shown staff row of the current page nearest to the point (page
// coordinates) the view's current row: a row that holds the point wins at once.
void FindStaffAtPoint(int32_t x, int32_t y);
// The accidental a key gives a staff step of a row: 0 none, 1 sharp, 2 flat.
int KeyAccidentalAt(uint8_t staff, uint8_t row, int step, uint8_t key, uint8_t clef);
// Frame of a graphic object of the measure on a page: its two anchored
// corners, the first in `frame.left/top`, the second in `frame.right/bottom`
// (not ordered). 1 when the object runs on into a later system: `second`
// then holds the frame moved onto that system. The flag is not used.
int GetObjectFrame(int16_t measure, const uint8_t* mark, RECT* frame, RECT* second, int flag, uint16_t page);

// ---------------------------------------------------------------------------
// Object geometry on the page

// The row and measure being measured (filled by GetEventRect and the hit
// tests; the renderer fills the same set while drawing). Page points.
struct StaffGeometryRecord {
    int32_t contentX;        // measure left + start width
    int32_t widthToBarline;  // right end - start width
    int32_t bandTop;         // row top - one line space
    int32_t bandBottom;      // row bottom + one line space
    int32_t referenceLine;   // y of staff position 0
    int32_t lineSpace;
    int32_t nextStartWidth;  // 0xFFFF when the measure is the last of its system
    int32_t contentWidth;    // width that maps ticks to positions
    int32_t rightEnd;        // spaced width
    int32_t measureLeft;     // x of the left barline
    int16_t measure;
    SystemStaffEntry* entry;
    uint8_t kind;            // the row's staff kind
};
extern StaffGeometryRecord StaffGeometry;
constexpr int32_t kNoNextMeasure = 0xFFFF;

// Height of staff position p above the reference line: line space x p / 2,
// a half rounded up.
int StaffStepOffset(int lineSpace, int position);
// Sets StaffGeometry from a measure and a row entry of its system; 0 when the
// measure does not exist.
int SetStaffGeometry(int16_t measure, SystemStaffEntry* entry);

// Per-kind rectangles from StaffGeometry (page points).
void GetNoteRect(const uint8_t* note, RECT* rect);
void GetRestRect(const uint8_t* rest, RECT* rect);
void GetTabNumberRect(const uint8_t* tab, RECT* rect);
void GetClefRect(const uint8_t* clef, RECT* rect);
void GetChordSymbolRect(const uint8_t* chord, RECT* rect);
void GetLyricRect(const uint8_t* lyric, RECT* rect);
void GetTieRect(const uint8_t* tie, RECT* rect);
// The box of `part`: 0 at the beam's start, 1 at its end, 2 at its middle.
void GetBeamPointRect(const uint8_t* group, int part, RECT* rect);
// 1 when the point lies on a beam group's beam line, within half a line
// space above or below it.
int HitTestBeamBand(const uint8_t* group, POINT point);
// Point 0 start, 1 control, 2 end of a line mark of the measure.
void GetLineMarkPointRect(const uint8_t* mark, int16_t measure, int point, RECT* rect);
// Graphic objects: their frame; symbol marks: their glyphs. Empty when the
// mark shows nothing.
void GetMarkRect(const uint8_t* mark, int16_t measure, RECT* rect);
// The four Bezier points of a tie as drawn, with the head width given.
void GetTieCurvePoints(const uint8_t* tie, int headWidth, POINT points[4]);

// The rectangle of everything row r of staff s holds in the measure; the
// measure's system when it lies on the view's current page, else null.
SystemNode* GetEventRect(uint8_t staff, uint8_t row, int16_t measure, RECT* rect);
// The next (+1) or previous (-1) shown row entry from an entry of a system,
// on the same page; null when none.
SystemStaffEntry* FindNeighbourShownRow(uint16_t system, int entry, int direction);
// The area a change of the row in the measure can touch; null when the
// measure is not on the current page.
SystemNode* GetMeasureRectOnPage(int16_t measure, uint8_t staff, uint8_t row, RECT* rect);

// Anchors a graphic object to two page points: staff and row, time, offset
// and staff position at the first point, both corners relative to their
// measures and the row. Leaves the caret at the second point's measure;
// returns the first point's measure.
int16_t ComputeObjectAnchor(uint8_t* mark, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Stores a page point into point slot k of an object (measure offset from
// the caret measure before the call, x from that measure's left): slot 0 at
// 30/32, slot 1 at 34/36, slot k at 30 + 4k. 0 when the slot lies outside
// the record.
int StoreObjectEndPoint(uint8_t* object, int slot, POINT point);
// Anchors a three-point line mark to its points (put in order first);
// returns the start point's measure.
int16_t GetLineMarkRect(uint8_t* mark, POINT points[3]);
// The time for a paired octave-line end mark at x.
uint16_t FindMarkNearTime(uint8_t staff, uint8_t row, int16_t measure, int16_t x, int flag);
// Time at a position from the notes, rests and raw notes of a staff and
// voice (any voice for voice 8 or more); with `tolerance`, within 7 points.
uint16_t GetTimeX(uint8_t staff, int16_t x, uint8_t voice, int16_t measure, int tolerance);
// Time at a position interpolated between the voice's neighbouring events.
uint16_t InterpolateTimeX(uint8_t staff, int16_t measure, int16_t x, uint8_t voice);
// Measures a tempo mark at a page point and anchors it there; returns its
// measure.
int16_t GetTempoMarkRect(uint8_t* mark, int32_t x, int32_t y);
// The page point of a notch of a half-pedal line (or of any point of a
// multi-point mark); 0 when the mark has no such point.
int GetLineY(const uint8_t* mark, int notch, int16_t measure, POINT* point);

// ---------------------------------------------------------------------------
// Hit testing and position queries

// The event under a page point of the current page, or null.
uint8_t* HitTestScorePoint(int32_t x, int32_t y);
// The event of the caret's row and measure under the point, or null.
uint8_t* HitTestMeasureObjects(int32_t x, int32_t y);
// A line mark or graphic object of the current page under the point, or null.
uint8_t* HitTestPageText(int32_t x, int32_t y);
// 1 when the point lies on the drawn outline of a tie or line mark of the
// measure.
int HitTestCurve(const uint8_t* record, int16_t measure, POINT point);
// 1 when the point lies in the segment's bounding box widened by one point.
int PointNearSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, POINT point);
// Start, control and end points of a line mark of measure m on the page;
// with `split`, a mark that runs onto another row is cut in two pieces
// (points 3 to 5 the second). 1 when it continues on a lower row of the page.
int GetEventPagePoint(uint8_t* mark, int16_t measure, int split, POINT points[6]);
// Union of the event rectangles of the row of entry e over system s.
void GetSystemMeasuresRect(uint16_t system, int entry, RECT* rect);
uint8_t* FindNoteOrRestAt(int16_t measure, uint8_t staff, uint8_t voice, int16_t x);
int HasNoteOrRestAt(int16_t measure, uint8_t staff, uint8_t voice, uint16_t time);
// 1 when another live note or raw note of the same staff and voice stands at
// the note's position.
int HasChordPartner(int16_t measure, uint8_t staff, const uint8_t* note);
// 1 when x lies strictly between the neighbours of the reference note in
// its voice.
int FindPrecedingVoiceTime(int16_t measure, uint8_t staff, uint8_t voice, const uint8_t* note, int16_t x);
// y at x on the line through two points, rounded as MulDiv does.
int InterpolateLinear(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x);

// ---------------------------------------------------------------------------
// Systems and pages

// Staff kinds (StaffRecord kind, SystemStaffEntry kind).
enum StaffKind : uint8_t { kStaffNotes = 0, kStaffTablature = 1, kStaffRhythm = 2 };

// Staff dimensions by staff kind (notes, tablature, rhythm) and size code.
struct StaffSize {
    uint8_t fontSize;    // music font size in points
    uint8_t height;      // top line to bottom line, points
    uint8_t lineSpace;   // points
};
extern const StaffSize StaffSizeTable[3][4];

// ---------------------------------------------------------------------------
// Vertical placement of staves

// A bracket or brace group that starts at a row of the page: kind bit 0 a
// bracket, bit 1 a brace (0: no group starts here), level 0 (low connection
// nibble) or 1 (high nibble), and the entries of its first and last row.
struct PageStaffSpan {
    uint8_t kind;
    uint8_t level;
    SystemStaffEntry* first;
    SystemStaffEntry* last;
};

// One shown staff row of the page positioned last.
struct PageStaffLine {
    int16_t systemIndex;          // index of the row's system in the score
    SystemNode* system;           // null: the page's rows ended before this entry
    SystemStaffEntry* entry;
    PageStaffSpan span[2];        // groups of level 0 and 1 starting at the row
};

// A page lists as many shown rows as one system can hold (the row count is a
// byte). A shown row past them is still positioned but gets no entry and the
// page row index kNoPageRow.
constexpr int kPageStaffLineRows = 255;
constexpr uint8_t kNoPageRow = 0xFF;
// The shown rows of the page positioned last, in order down the page (the
// entry of a row is its page row index), then entries with a null system.
extern PageStaffLine PageStaffLineTable[kPageStaffLineRows + 1];

// A trial of gaps (in line spaces) for a page: every shown row but the page's
// first gets the staff gap, the first shown row of a system the system gap
// too, and keeps that row distance. Returns the bottom of the page's last
// shown row measured from `top`, 0 when no row is shown.
int16_t MeasurePageHeight(uint16_t page, int16_t top, int16_t systemGap, int16_t staffGap);
// Center Staves: the largest staff and system gaps that still fit the page.
void CenterStaves(uint16_t page);
// Center Systems: the page's systems spread evenly down the page.
void CenterSystems(uint16_t page);
// Measures the text blocks flagged for it again: of one measure, or of all
// measures for -1.
void UpdateFlaggedTextMarks(int16_t measure);
// Moves the caret to a shown row of its system: the next one down, else the
// nearest one up (entry 0 when none is shown).
void SelectVisibleStaffEntry();

SystemNode* InsertSystem(uint16_t page, uint16_t position);
// Inserts a page at the index with n systems (n < 0: -n systems counted, none
// made; n = 0: as many as the previous page).
PageNode* InsertPage(uint16_t index, int16_t systems);
void DeleteSystem(uint16_t index);
void DeletePage(uint16_t index);
void RenumberSystemsAndPages();
void ChangeSystemMeasureCount(uint16_t system, int delta);
void SetSystemsPerPage(uint16_t page, uint16_t count, int32_t copyForward);
void CopySystemsPerPageForward(uint16_t page);
void MoveBarline(int16_t measure, int16_t delta);
uint16_t GetPreviousSystemMeasureCount();
uint16_t GetPreviousPageSystemCount();

// ---------------------------------------------------------------------------
// Reflow and compressed rests

// Brings the system and page lists into agreement with the measure count,
// changing only the last system and page.
void ReflowSystems();
int FindEmptyMeasureRun(int16_t start, int16_t* first, int16_t* last);
void ProcessEmptyMeasureRuns();
int ResetMeasureRests(int16_t measure, int16_t count);
void RewriteMeasureRun(int16_t first, int16_t last, int compress);
// The heads of the system and page lists made ready for a fresh layout: the system head becomes
// the template of every system inserted into an empty list (32 bytes, no staff entries,
// vertical position 40, no indents, first measure 0, `measuresPerSystem` measures, the time
// signature shown), the page head counts no systems.
void PrepareLayoutHeads(int16_t measuresPerSystem);
// Builds the first page, its systems and the staves of a new score: kind 2
// with `special` a piano staff, kind 3 with `special` voice and piano, else
// `kind` single staves. 1, or 0 when a page or a staff could not be made.
int CreateInitialLayout(uint16_t kind, int16_t measuresPerSystem, int16_t systemsPerPage, int special);
// Part extraction's page fitting: the page takes as many systems, from its
// first on (also those of the pages after it), as fit three quarters of its
// music area, their rows spread down the page.
void FitImportedPages(uint16_t page);
// Gives a page exactly `count` systems (at least 1), taking them from or
// handing them to the pages after it.
void SetPageSystemCount(int16_t count, uint16_t page);
// Spreads the rows of the page's first `count` systems over the frame.
void SpreadPageRowGaps(int32_t overhang, uint16_t page, int16_t count, const RECT* frame);

// ---------------------------------------------------------------------------
// Horizontal layout, spacing and undo used by the structure edits

// Gives every measure of the systems its start width, width and position
// across the page, carries clefs and keys to the system starts and decides
// where time and courtesy signatures stand. 0: all systems; 1: the systems
// of the view's current page.
void LayOutPageSystems(int which);
// The layout an edit runs when the structure stayed (no measure, system or
// page came or went) and only measures first..last changed (their events,
// attributes, widths or weights): the same result as LayOutPageSystems (0),
// from the system holding the first changed measure on, as far as the clefs,
// keys and line marks carried past the changed systems differ from what the
// following systems were laid out with.
void LayOutChangedSystems(int16_t firstMeasure, int16_t lastMeasure);
// Room in points of the measure's start decorations (clef, key and time
// signature, left barline) in the view's largest line space; the stored start
// width when the measure lies past the systems.
int16_t GetMeasureStartWidth(int16_t measure);
// Accidental signs drawn for a change between two key codes, cancelling
// naturals included when the score asks for them.
int CountKeyChangeAccidentals(uint16_t oldKey, uint16_t newKey);
// Bracket and brace room of a system in points.
int16_t ComputeSystemIndent(const SystemNode* system);
// Width of a brace over the staff rows first..last (indexes among the rows),
// the widest it gets on any system of the page holding the system.
int16_t GetGroupBraceWidth(const SystemNode* system, int firstRow, int lastRow);
// Sets the systems' left indents for brackets, braces and staff names (with
// growOnly, an indent only grows) and lays the systems out again.
void MeasureStaffNames(int growOnly);
// Widens every indent narrower than its brackets and braces need; lays the
// systems out again when any changed.
void UpdateSystemIndents();
// Gives the notes and rests of the staves, measures and voices their
// positions: exact spacing (36 points per quarter note) or engraver spacing
// (each duration claims its room). With adjustWidths the measures take their
// natural widths and the systems are laid out again. A measure whose records
// cannot be rebuilt stays as it was and LowMemoryFlag is set.
void SpaceMeasures(int16_t firstStaff, int16_t lastStaff, int16_t firstMeasure, int16_t lastMeasure,
                   int16_t firstVoice, int16_t lastVoice, int32_t exact, int32_t adjustWidths,
                   int32_t adjustMeasuresPerSystem, int32_t lyrics);
// Music-font size and line space of a note's or rest's staff row in points
// (7/10 of them for cue-size records).
void GetStaffGlyphMetrics(const uint8_t* record, int16_t* fontSize, int16_t* lineSpace);
// Room a note or rest takes left and right of its position in points: head,
// ledger line, accidental, dots, flag and displaced head, measured with the
// current music font.
void MeasureEventExtents(const uint8_t* record, int16_t* left, int16_t* right);
// Left and right edge of a lyric syllable placed at x, measured in its own
// font, size and style.
void MeasureLyricExtent(const uint8_t* lyric, int16_t x, int16_t* left, int16_t* right);
// Line metrics of a lyric syllable as shown (without a skipped first
// character); 0 when the record holds no text or measuring failed.
int MeasureLyricSyllable(const uint8_t* lyric, TextLineMetrics* out);
// Refills the systems from the one holding the first measure by the measures'
// widths, appending pages (and measures) when the systems run out.
void RefitMeasuresPerSystem(int16_t firstMeasure, int16_t lastMeasure);
// Points a duration claims in engraver spacing.
int16_t DurationSpace(uint16_t ticks);
// Width weights of the measures of the systems holding the range: in
// proportion to their content widths, 200 × count for each system.
void ComputeMeasureWeights(int16_t firstMeasure, int16_t lastMeasure);
// Discards the held undo, compacts the text pool and refreshes the Undo item.
void EndPendingEdit();

// ---------------------------------------------------------------------------
// Staff table edits, shown rows and the linear view
//
// The staff table and the staff entries of every system (also those the
// linear view holds aside) describe the same rows in the same order.

// Inserts a staff of `rows` rows (1 to 4) of staff size code `size` at the
// index. 1 done; 0 refused (64 staves, an index past the staves, a bad row
// count or size, too many rows) or out of memory, and then nothing changed.
int InsertStaff(uint16_t staff, uint16_t rows, uint8_t size);
// Adds a row at `row` of the staff: every system gets an entry for it. 1 done;
// 0 refused (a fifth row, bad arguments, 255 rows in the score) or out of
// memory, and then nothing changed.
int InsertStaffRow(uint16_t staff, uint16_t row, uint8_t size);
// The Delete Staff command: removes the whole staff rows of the selection
// with their events, never the score's last row.
void DeleteStaffCommand();
// Removes a row and its events; the events of later rows and staves follow.
// The caller compacts the measures.
void RemoveStaffRowEvents(uint16_t staff, uint16_t row);
// Removes a row from the staff table and from every system.
void RemoveStaffRow(uint16_t staff, uint16_t row);
// Moves a staff to another index; systems and events follow.
void MoveStaffInTable(uint16_t from, uint16_t to);
// Hides (1) or shows (0) the selected rows in the selected systems.
void ShowHideStaves(int hide);
// Sets the header's total of rows from the staves' row counts.
void RecountStaffRows();
// Connection byte for a row inserted at (staff, row): the group kinds of the
// row above when that row does not end its group.
uint8_t InheritGroupFlags(uint16_t staff, uint16_t row);
// After row (staff, row) with connection byte `removed` left the table, its
// group start passes to the row that took its place and its group end to the
// row above.
void MoveRowGroupBounds(uint16_t staff, uint16_t row, uint8_t removed);

// Switches between the page layout and one system holding the whole score.
void ToggleLinearView();
// The link that follows a system: while the linear view is on, the first
// system's successors are the systems it holds aside. Null for null.
SystemNode** NextSystemLink(SystemNode* system);
// Puts the pages and systems the linear view holds aside back into the lists
// without laying anything out (before a document's buffers are freed).
void RejoinLinearViewLists();

// ---------------------------------------------------------------------------
// Selection and undo

// Runs the selection iterator with the operation code, voice filter and
// callbacks in IteratorParams; with takeUndo, an undo snapshot first (a
// refused snapshot stops the walk before anything changes).
void ApplyToSelection(int takeUndo);
// Visits every event of the selection with the callback: the operation code,
// no measure callback and the view's voice filter, an undo snapshot first;
// the callback is cleared afterwards.
void CollectFromSelection(uint16_t operation, EventCallback callback);
// The iterator's voice filter for the current view: its voice in single-voice
// mode, else every voice (0xFFFF).
uint16_t ViewVoiceFilter();
void WalkWholeScore();
void RecomputeSelectionBounds();
// 0 for a deleted record; 1 outside single-voice mode; else whether the
// record belongs to the current voice.
int EventInCurrentVoice(const uint8_t* record);
// 1 when the snapshot was taken, else whether the user goes on without undo.
int TakeUndoSnapshot(uint16_t operation);
int CopyMeasuresToChain(int16_t first, int16_t last);
void UndoRedo();
void SwapUndoMeasures(SelectionRecord* saved);
void FreeUndoChain(SelectionRecord* saved);
void FreeMeasureChain(MeasureChain* chain);
void SwapBlocks(void* a, void* b, size_t size);
// Selects whole staves over a measure range and takes the undo snapshot;
// returns the snapshot's result.
int SelectStaffMeasureRange(uint16_t operation, int16_t firstMeasure, int16_t lastMeasure, int16_t firstStaff,
                            int16_t lastStaff);
// 1 when a selected note belongs to a beam group.
int SelectionHasBeamedNotes();
// The nearest note or rest of the staff byte at or before the position (the
// largest position, the first on a tie), searching back through earlier
// measures; updates measure and system to where it was found.
uint8_t* FindPreviousNote(const uint8_t* skip, uint8_t staffByte, int16_t position, int16_t* measure,
                          uint16_t* system);
// 1 when the selection is one range inside one measure holding a picked
// record; the note or rest before the pick is copied into the buffer.
int GetSingleRangeSelection(uint8_t* buffer, size_t capacity, int16_t* measure, uint16_t* system);

// ---------------------------------------------------------------------------
// Lyric lines

// A lyric line of a staff row in a measure (points): the measure's content x
// (where event x offsets count from), the line's baseline and its top and
// bottom in the score's lyric font, and the row's entry in the measure's
// system.
struct LyricLineBox {
    int16_t measure;
    uint8_t staff;
    uint8_t row;
    int16_t line;
    int32_t contentX;
    int32_t baseline;
    int32_t top;
    int32_t bottom;
    SystemStaffEntry* entry;
};
// 1 with the box filled; 0 when the measure, its system or the row's entry
// does not exist. Lines outside 0-7 count as line 0.
int MeasureLyricLine(uint8_t staff, uint8_t row, int line, int16_t measure, LyricLineBox* out);
