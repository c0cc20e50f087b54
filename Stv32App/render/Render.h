// Notation rendering and score window: what this subsystem offers the rest of
// the program: fonts selected by FontList index through the font cache, music
// glyphs, colours and the drawing primitives shared by the renderer, the
// windows and the editing code, and the current printer's device mode.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/RecordLayout.h"

struct SystemStaffEntry;
struct SystemNode;
struct PageNode;
struct MeasureNode;

// ---------------------------------------------------------------------------
// The font list (built at start-up by the frame)

// Moveable block of LOGFONTW records, one per installed family; the position
// of a record is its font index.
extern HGLOBAL FontList;
extern int16_t FontListCount;

enum RequiredFace {
    kFaceCorvina = 0, kFaceFretsA, kFaceFretsB, kFaceFretsC, kFaceTimes,
    kFaceTahoma, kFaceInkMusic, kFaceInkScript, kFaceInkScriptCased,
    kRequiredFaceCount
};
// FontList indexes of the faces the program needs (-1 when missing; the
// Times New Roman and Tahoma entries fall back to 0).
extern int16_t RequiredFaceIndexes[kRequiredFaceCount];
// Font index of the music font in use.
extern int16_t MusicFontIndex;
// Text size of new documents in points.
extern uint16_t DefaultTextSize;

// ---------------------------------------------------------------------------
// Fonts

constexpr int kFontCacheEntries = 64;

// Selects the font of FontList index `font` (an index at or beyond the list's
// count means 0) at `size` device units (0: ScaleY(12)) with the style bits
// (1 bold, 2 italic, 4 underline) into dc; returns the font selected before.
// Fonts are kept in a cache of the 64 most recently used.
HFONT SelectScoreFont(int16_t font, HDC dc, int16_t size, uint16_t style);
// Width of a character in the font selected into dc: the sum of its ABC
// widths, or its plain width where ABC widths are not available; 0 when
// neither can be had. Music glyphs are asked for by their code.
int GetGlyphWidth(HDC dc, uint16_t character);
// Deletes every cached font and empties the cache.
void FreeFontCache();
// The font SelectScoreFont selected last (null while the cache is empty).
HFONT MostRecentScoreFont();
// Draws one music glyph (the character 0xF000 + code of the music font) with
// its reference point at (x, y), device units.
void DrawMusicGlyph(HDC dc, int x, int y, uint8_t code);

// ---------------------------------------------------------------------------
// Device context set-up and GDI utilities

// Selects the stock system font, black pen and black brush.
void SelectStockObjects(HDC dc);
// Baseline text alignment and a transparent background; unless keepMapping
// is set, a mapping of one logical unit per device dot, enlarged or reduced by
// the current score's print percent (MM_ANISOTROPIC at the device's larger
// dots per inch).
void SetPrinterMapping(HDC dc, int keepMapping);
// Makes a rectangle (logical units) the clip region.
void ClipToScoreRect(HDC dc, const RECT* rect);
// Left/right and top/bottom in ascending order.
void SetOrderedRect(RECT* rect, int x0, int y0, int x1, int y1);
// Copies the whole bitmap to (x, y); nothing for a null bitmap.
void BlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, DWORD rop);
// Loads a bitmap resource of the program, copies it to (x, y) and frees it.
void DrawBitmapResource(HDC dc, uint16_t id, int x, int y, DWORD rop);
// Draws the web-link picture (bitmap 2581) with its white pixels transparent.
constexpr uint16_t kWebLinkBitmap = 2581;
void DrawMaskedBitmap(HDC dc, int x, int y);
// A logical palette of a bitmap's colour table (the stock default palette for
// a bitmap without one); null when memory is short.
HPALETTE CreateScorePalette(const BITMAPINFOHEADER* info);

// ---------------------------------------------------------------------------
// Colour display

// On while the score is shown in its colours (the screen from start-up; the
// print-in-colour option while printing).
extern uint8_t ColorDisplayFlag;
// Colour class bytes of the renderer (ColorSettings choices).
constexpr int kColorInactiveVoice = 3;
constexpr int kColorPageTexts = 4;
constexpr int kColorTextBackground = 5;
constexpr int kColorFirstStaffRow = 14;
// The score colour of a colour class: colour 0 for a class past the choices
// or a choice past the 16 colours (and black without a current score).
COLORREF ScoreClassColor(int colorClass);
// One of the score's 16 colours by its index (an event's own colour byte is
// such an index, not a class): colour 0 for an index past them.
COLORREF ScoreIndexColor(int colorIndex);
// Drops a colour pen still selected; with apply, selects a pen, text colour
// and background colour of the class (keeping the previous ones), without it
// puts the kept text and background colours back.
void SelectObjectColor(HDC dc, int colorClass, int apply);
// Selects pen and text colour of one of the score's colours by its index,
// with the background of the text-background class, as SelectObjectColor.
void SelectIndexColor(HDC dc, int colorIndex);
// After a coloured item: drops the colour pen and puts the kept text and
// background colours back.
void RestoreObjectColor(HDC dc);

// ---------------------------------------------------------------------------
// Antialiased shapes (plain GDI while the drag loops draw their feedback)

// The outline of the ellipse in the box, one unit wide, black.
void DrawSmoothEllipse(HDC dc, int left, int top, int right, int bottom);
// Fills the rectangle in translucent red (edit handles).
void FillSmoothRect(HDC dc, int left, int top, int right, int bottom);

// ---------------------------------------------------------------------------
// Slurs, ties and drawing primitives (device units unless said otherwise)

// A slur or three-point line object given by start, control and end point in
// page points; `handles` asks for the edit handles at its ends.
void DrawSlur(HDC dc, const POINT points[3], const uint8_t* mark, int handles);
// A tie record of the measure being drawn on the row being drawn.
void DrawTie(HDC dc, const uint8_t* tie);
// The curve through three device points: horizontal 1 a slur or tie, 0 a
// vertical slur; its thickness grows with the row's size code.
void DrawSlurCurve(HDC dc, const POINT points[3], int horizontal, int rowThickness);
// A bar between two points, `thickness` down (mostly horizontal bars) or to
// the right (mostly vertical ones), filled in the text colour.
void FillSlantedBar(HDC dc, int x1, int y1, int x2, int y2, int thickness);
// A beam bar above or below the line between two points.
void DrawThickLine(HDC dc, int x1, int x2, int y1, int y2, int above, int thickness);
// A dashed horizontal line in the current pen, starting `phase` into a dash.
void DrawDashedLine(HDC dc, int x1, int x2, int y, int dash, int gap, int phase);
// A quarter ellipse from P to Q below (or above) the chord PQ.
void DrawQuarterArc(HDC dc, int below, int x1, int y1, int x2, int y2);
// A filled triangle with its point at (x, y) pointing down (or up).
void DrawArrowHead(HDC dc, int x, int y, int up);
// A wavy line of music-font wave glyphs along a segment (x1, y1)-(x2, y2):
// form 1 the trill waves, 0 the plain wavy line.
void DrawWavyLine(HDC dc, int x1, int y1, int x2, int y2, int form);
// The translucent square of an edit handle around a point.
void DrawEditHandle(HDC dc, int x, int y);
// A straight line in the current pen.
void DrawLineSegment(HDC dc, int x1, int y1, int x2, int y2);
// Frames (black) or inverts the rectangle with its right and bottom edges
// included.
void FrameRectInclusive(HDC dc, const RECT* rect);
void InvertRectInclusive(HDC dc, const RECT* rect);
// The inclusive frame with a one-pixel shadow right and below.
void DrawShadowFrame(HDC dc, const RECT* rect);
// Writes a text with its middle at x.
void DrawTextString(HDC dc, int x, int y, const wchar_t* text);
// Writes a number with its right end at x on the header bar's baseline.
void DrawHeaderNumber(HDC dc, int number, int x);

// ---------------------------------------------------------------------------
// Music glyphs shared by drawing and by the object rectangles of the layout

// Glyph codes of the music font (drawn as the character 0xF000 + code).
constexpr uint16_t kGlyphFilledHead = 0xCF;
constexpr uint16_t kGlyphStemUp = 0xC7;

// Glyph pair of a symbol mark code (code mod 128; codes 128-171 use pair
// code - 128); a missing second glyph is 0, a mark without glyphs (0, 0).
struct MarkGlyphPair {
    uint8_t first;
    uint8_t second;
};
MarkGlyphPair MarkGlyphs(unsigned code);
// Glyphs of an articulation kind (mark code - 172, 0-78): the first glyph,
// the second (0 none) and the second's staff-position offset.
struct ArticulationGlyph {
    uint8_t first;
    uint8_t second;
    int8_t secondOffset;
};
constexpr int kArticulationKinds = 79;
ArticulationGlyph ArticulationGlyphs(unsigned kind);
// The note glyphs of tempo marks by note value (whole to 128th note, stem up).
constexpr int kTempoNoteValues = 8;
extern const wchar_t TempoNoteGlyphs[kTempoNoteValues];

// ---------------------------------------------------------------------------
// Insertion cursor

// Sets the view's caret fields from a page point: row geometry from the
// view's current staff entry (FindStaffAtPoint chose it), the measure under
// x on the caret system, the offsets, voice and time at the point.
void SetCursorFromPoint(int32_t x, int32_t y);
// Staff position (half line spaces, 0 one space below the bottom line) of a
// page y on a staff row, -127..127.
int StaffPositionAtY(int32_t y, const SystemStaffEntry* entry);

// ---------------------------------------------------------------------------
// Pitch names

// How a note's pitch is named: a letter C D E F G A B, an octave in which
// MIDI note 60 lies in octave 3, and an accidental code (0 none, 1 sharp,
// 2 flat, 3 natural, 4 double sharp, 5 double flat).
struct NoteSpelling {
    char letter;
    int octave;
    uint8_t accidental;
};
// The spelling of a note of measure index `measure` of the current document:
// its own shown accidental, else that of the last earlier note of the measure
// on its staff, row and staff position that shows one, else the one the key in
// force gives its pitch (black keys flat in keys 0-7 and sharp in 8-14, white
// keys as the key spells them). The letter and octave are those of the pitch
// moved back by that accidental; an accidental that would move the pitch onto
// a black key (a natural on a black key, a flat on C) is replaced by the key's
// spelling, so the name always sounds the note's pitch. Never fails.
NoteSpelling GetNoteSpelling(const uint8_t* note, int16_t measure);

// The accidental by which a key (0-14; others count as 0) names a pitch that
// carries none: black keys flat in keys 0-7 and sharp in 8-14; white keys as
// the key spells them (a letter one step lower is a sharp, one higher a flat,
// two semitones off a double accidental), none where that is the pitch's own letter.
uint8_t KeyAccidental(int pitch, uint16_t key);

// The PitchTip: one at a time, shown while the mouse is held on a note. Its
// state: the display pane it belongs to, the note shown (null: none) and its
// text, built on first use (length 0: not yet).
constexpr int kPitchTipCharacters = 32;
struct PitchTipRecord {
    HWND pane;
    const uint8_t* note;
    wchar_t text[kPitchTipCharacters + 1];
    int16_t length;
};
extern PitchTipRecord PitchTipState;
// Shows the tip of a note centred on the page point (points) over the display
// pane of the current document's score window, and captures the mouse for
// it; nothing without that pane.
void ShowPitchTip(const uint8_t* note, int32_t x, int32_t y);
// The procedure of the window class PitchTip: paints the text on the tooltip
// colour and closes on the release of either mouse button.
LRESULT CALLBACK PitchTipWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The tip's text: on the caret's percussion row with a drum map the
// instrument name of the note's pitch; otherwise the letter, octave (MIDI 60
// is C3) and accidental word of its pitch, spelled by its own accidental, the
// last one shown earlier in the caret measure at its staff position, or the
// key in force at the caret. Null without a note.
const wchar_t* FormatPitchName();
// The accidental of the last note before the tip's note in the caret measure
// at the same staff position (any staff) that shows one; 0 when none does.
uint8_t FindEarlierAccidental();

// ---------------------------------------------------------------------------
// Styled text layout

constexpr int kTextLayoutLines = 128;
constexpr size_t kStyledTextCapacity = 16384;

// A StyledText and its lines as laid out in a rectangle (memory only).
struct TextLayout {
    int32_t rect[4];             // left, top, right, bottom (device units)
    int16_t scroll;
    uint16_t currentFont, currentSize, currentStyle;
    uint16_t requestedFont, requestedSize, requestedStyle;
    int16_t alignment;           // 0 left, 2 right, 6 centred
    uint8_t overhang;
    uint8_t hasFocus;
    int16_t lineCount;
    int16_t caretLine;
    int16_t caretRun;
    int16_t emptyLineHeight;
    int16_t length;              // characters
    int16_t sizeLimit;
    int16_t anchor, end;
    int16_t runCount, styleCount;
    uint8_t* runs;               // into record
    uint8_t* styles;
    uint8_t* text;               // UTF-16 little-endian
    uint16_t lineStarts[kTextLayoutLines];
    int16_t lineRuns[kTextLayoutLines];
    uint16_t lineHeights[kTextLayoutLines];
    uint16_t lineAscents[kTextLayoutLines];
    uint16_t lineWidths[kTextLayoutLines];
    uint8_t record[kStyledTextCapacity];
};
// The editors hand layouts to each other whole; the 32-bit block is 17732 bytes.
STV_ASSERT_SIZE_I686(TextLayout, 17732);

struct TextRangeMetrics {
    int32_t width;
    int32_t height;
    int32_t ascent;
};

// Points the layout at its record's runs, styles and text and counts the
// characters; with reset, clears the line tables.
void BindLayoutRecord(TextLayout* layout, int reset);
// Breaks the text into lines that fit the rectangle's width.
void LayoutStyledText(TextLayout* layout, HDC dc);
// Width of a range of characters across its runs, the largest height and ascent.
void MeasureTextRange(HDC dc, int from, int to, const TextLayout* layout, TextRangeMetrics* out);
// Start of the first (or, first = 0, the last) word in from..limit, or -1.
int NextWordBreak(const TextLayout* layout, int from, int limit, int first);
// Position after the first CR, LF or CR LF in from..limit, or -1.
int FindHardBreak(int limit, const TextLayout* layout, int from);
// Loads a StyledText of `capacity` bytes into the layout and lays it out in
// the layout's rectangle; with keepBreaks and U+0004 line-end marks in the
// text, the lines end at the marks. 0 for a record whose head does not fit.
int MeasureStyledText(TextLayout* layout, const uint8_t* record, size_t capacity, int keepBreaks);
// Writes the layout's text as a StyledText, U+0004 after every line without a
// hard line end; the bytes written, or 0 when they would not fit.
size_t CopyStyledText(uint8_t* destination, size_t capacity, const TextLayout* layout);
// Draws the laid-out lines in the rectangle (device units) with an alignment
// (0 left, 2 right, 6 centred); with a text block's record as frame record,
// also its white background (frame flag 2) and frame (flag 1), the text then
// inside the frame's margins.
void DrawStyledText(const RECT* rect, HDC dc, int alignment, TextLayout* layout, const uint8_t* frameRecord);
// A text block's stored text drawn in its frame (device units); flag 0 keeps
// the line ends it was stored with. Sets LowMemoryFlag when no work block can
// be had.
void DrawTextBlockObject(const RECT* frame, HDC dc, const uint8_t* event, int flag);
// Between a framed text block's text rectangle and its frame rectangle: the
// margins plus the frame line (at least one point) plus one on every side.
// Blocks without a frame leave the rectangle as it is.
void ExpandRectByFrame(RECT* rect, const uint8_t* block);
void ShrinkRectByFrame(RECT* rect, const uint8_t* block);

// ---------------------------------------------------------------------------
// Styled text editing. Points are in the device context's units: the layout
// rectangle's left and top are added, its scroll offset taken off.

// The point (x, y of the line's top) of a position; with trailing, one pixel
// to the left, where a caret stands.
POINT CaretPointOfPos(const TextLayout* layout, HDC dc, int position, int trailing);
// The position under a point (the length below the last line).
int HitTestChar(const TextLayout* layout, HDC dc, int x, int y);
// Start of the word before a position (0 when none); start of the next word
// after it (the length when none).
int WordStartBefore(const TextLayout* layout, int position);
int WordEndAfter(const TextLayout* layout, int position);
// Clamps the selection to the text, finds the caret's line and run (a caret
// at a run boundary belongs to the run on its left) and takes that run's
// style as the current attributes.
void SyncCaretAttributes(TextLayout* layout);
// Inserts text at the selection start; the runs from there on move with it,
// so the new characters continue the style on their left. Nothing when the
// record would grow past the size limit. The characters inserted.
int InsertPlainText(TextLayout* layout, const wchar_t* text);
// Removes the selected characters; the selection collapses to its start.
void DeleteSelectionText(TextLayout* layout);
// Gives count characters from start the requested attributes, reusing an
// equal style. Nothing when the record with two more runs and one more style
// would pass the size limit. 1 when applied.
int ApplyStyleToRange(TextLayout* layout, int start, int count);
// Drops runs marked deleted (start 0xFFFF; the first run stays, at 0) and
// styles no run refers to, numbering styles in order of first use.
void CompactRunsAndStyles(TextLayout* layout);
// A new movable block holding a StyledText of the selection, exactly its
// size; null for an empty selection or without memory.
HGLOBAL BuildSelectionRecord(const TextLayout* layout);
// Inserts a StyledText block's text at the selection start with its styles
// (its text only during lyric entry); the caret goes after it. A block whose
// counts, run starts, style indexes or NUL do not fit its size is refused:
// 0, nothing changed. 1 when the text went in.
int PasteStyledRecord(TextLayout* layout, HGLOBAL block);
// Inverts the highlight between two positions.
void InvertTextRange(const TextLayout* layout, HDC dc, int a, int b);
// Changes the scroll offset so that the line of a position is visible; with
// repaint the window of dc is repainted at once. 1 when the offset changed.
int ScrollCaretIntoView(TextLayout* layout, HDC dc, int position, int repaint);

// Set when attributes are chosen with an empty selection: the next typed
// character takes them.
extern bool PendingStyleFlag;
// The shared text transfer buffer: a TextLayout-sized movable block in which
// StyledText records are built; made at its first use (null without memory).
HGLOBAL TextTransferBuffer();

// The TextEdit window's private messages.
constexpr UINT kMsgEditorAlignment = WM_USER + 12;       // 1036: wParam 0, 2 or 6
// 1037: wParam font index, lParam size | style << 16 (also the editor's report
// to the score window)
constexpr UINT kMsgEditorQueryAttributes = WM_USER + 17; // 1041: lParam three u16: font, size, style
constexpr UINT kMsgEditorGetLayout = WM_USER + 26;       // 1050: wParam sizeof(TextLayout), lParam the layout
constexpr UINT kMsgEditorLength = WM_USER + 27;          // 1051: the length in characters
constexpr UINT kMsgEditorSetLayout = WM_USER + 28;       // 1052: wParam sizeof(TextLayout), lParam the layout
// The clipboard format of the editor's styled text.
constexpr UINT kStyledTextClipboardFormat = 129;

// ---------------------------------------------------------------------------
// Printer, page setup and page metrics

// The current printer: its device names (moveable DEVNAMES block) and device
// mode (moveable block), 0 when there is no printer, and the device mode's
// size: its fixed size plus its driver-extra size. Every document's
// PrintRecord takes this size when the document is created.
extern HGLOBAL PrinterDeviceNames;
extern HGLOBAL PrinterDeviceMode;
extern int16_t PrintRecordSize;

// Offset of the 16-bit scale field in the wide device-mode layout.
constexpr size_t kDevModeScaleOffset = 84;
// Page-setup (margin) code of a score whose margins the user set or that
// already took its margins: its page metrics are left alone.
constexpr uint16_t kMarginsSetByUser = 0xFF;

// Reads the system's default printer into the global blocks (freeing the old
// ones first). 1 when both blocks exist afterwards, else 0.
int ReadDefaultPrinter();
// Makes a PrintRecord of recordSize bytes the current printer's: cleared
// without a printer; a record of another printer takes the current device
// mode but keeps its scale and, where the driver supports them, its
// orientation, print quality, copies, paper and paper source.
void AdaptPrintRecordToPrinter(DEVMODEW* record, size_t recordSize);
// Adapts the current document's PrintRecord to the current printer after it
// was read from a file (its paper list is read again).
void ReadPaperList(DEVMODEW* printRecord);
// The current score's notation size percent (the header's print scale word;
// 0 counts as 100).
int NotationSizePercent();
// The current view's page size and printable rectangle in points from the
// current printer and the notation size percent; the margin codes 100-109
// take their margins from a table once. A margin code of kMarginsSetByUser
// leaves them as they are.
void ComputePageMetrics();
// Width and height in points of the current document's paper code.
SIZE GetPaperSizeInPoints();

// The Page Setup command: the common Page Setup dialog (the program's
// template 1546 with the notation size field 1842) on the current score.
void PageSetupCommand(HWND owner);
UINT_PTR CALLBACK PageSetupHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK PageSetupPaintHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
constexpr int kPageSetupTemplate = 1546;
constexpr int kNotationSizeField = 1842;

// ---------------------------------------------------------------------------
// Printing

// 1 while printing to a printer whose technology is "PostScript".
extern uint8_t PostScriptFlag;
// 0 idle, 1 printing, 0xFFFF cancel requested.
constexpr uint16_t kPrintingIdle = 0;
constexpr uint16_t kPrintingActive = 1;
constexpr uint16_t kPrintingCancelled = 0xFFFF;
extern uint16_t PrintingState;
// The page being printed.
extern uint16_t PrintingPageIndex;
// The Print dialog's copy count: the pages are printed this many times.
extern uint16_t PrintingCopies;
// The Printing box while a job runs (dialog 1021, page number field 1020).
extern HWND PrintingBoxWindow;
constexpr int kPrintingBoxDialog = 1021;
constexpr int kPrintingPageField = 1020;

// Print (selection 0) and Print Selection (1): the common Print dialog on the
// current score, then the chosen pages at the printer's resolution. 0 when
// printed or cancelled; 8 when the device mode cannot be copied; -1004 when
// the Print dialog failed; 1 when the job failed (after its alert).
int PrintScore(HWND owner, int selection);
// Prints pages first..last (only the selection, with selection set) on the
// printer context; 1 when the job ended without error, else 0.
int PrintPages(HDC dc, int first, int last, int selection);
// The job's abort procedure: keeps the Printing box responsive; nonzero to go on.
BOOL CALLBACK PrintAbortProc(HDC dc, int code);
// The Printing box: Cancel asks the job to stop.
INT_PTR CALLBACK PrintingBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A device context of the current printer with the current document's
// PrintRecord as its device mode; null without a printer.
HDC CreatePrinterDC();
// The union (points) of the selection's rectangles on a page.
RECT GetSelectionRectOnPage(uint16_t page);

// ---------------------------------------------------------------------------
// Print preview

constexpr int kPrintPreviewDialog = 868;
// The page shown by the open preview (0-based) and the sheet's rectangle in
// the dialog's client pixels, worked out on every paint.
extern int16_t PreviewPage;
extern RECT PreviewPageRect;
// The Print Preview command: dialog 868 over the active score window; the
// help topic is put back afterwards. Returns 1.
int ShowPrintPreview();
INT_PTR CALLBACK PrintPreviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The sheet of a paper (points, shown one pixel per point) in a client area
// of the given size, its top at 50: a portrait sheet (orientation 1) fills
// the height less 65, its width scaled by the same ratio plus 15; a landscape
// sheet (2) too wide or too high for the client area is scaled down to fit;
// any other keeps one pixel per point. Centred horizontally. A paper without
// a size is taken as US Letter.
RECT PreviewSheetRect(int clientWidth, int clientHeight, int paperWidth, int paperHeight, int orientation);

// ---------------------------------------------------------------------------
// Score window

constexpr int kDisplayPaneId = 47;

// Invalidates the whole display pane of the active score window.
void InvalidateScore();
// Lays the active score window's display pane out for the current page size.
void LayoutScoreWindow(int structureEdit);
// Switches the view to a tool (1 the selection tool, 2 the header's second
// tool, 3 the object tool) and sets cursor, caret and header buttons.
void UpdateToolCursor(int tool);
// Creates or shows the score window of the current document with the show
// command (1 normal, 3 maximised), lays it out, titles it, redraws it and
// puts the caret at the start of the score.
void OpenScoreView(int show);
// Brings a measure of the current score into the active score window's view
// (extending the score while recording); 1 when it laid the window out again
// and invalidated the pane, else 0.
int RevealCaret(int16_t measure);
// The in-place text editor (class TextEdit).
LRESULT CALLBACK TextEditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Ends an in-place text or lyric entry in progress, storing its text.
void EndTextEntry();
// Takes the picks off a picked-events selection and empties the selection;
// with repaint, the score window shows the change.
void ResetSelection(int repaint);
// Fills the score window's entries of the model's notifications: repaints,
// ResetSelection, the redraws around an undo, focus, layout, activation and
// titles of score windows. Start-up calls it with ConnectFrameNotifications
// and ConnectDialogNotifications.
void ConnectScoreWindowNotifications();

// The score window (class VERovuz, 4 extra bytes: the document slot in the
// first word, 0xFFFF while it is being destroyed) and its display pane (class
// CLDisplay, child id 47) under the header bar.
LRESULT CALLBACK ScoreWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DisplayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
constexpr wchar_t kScoreWindowClass[] = L"VERovuz";
constexpr wchar_t kDisplayPaneClass[] = L"CLDisplay";
constexpr uint16_t kClosingSlot = 0xFFFF;

// Private messages of the score window and of its pane.
constexpr UINT kMsgSelectWholeScore = WM_USER + 0;       // 1024
constexpr UINT kMsgSelectionRemoved = WM_USER + 3;       // 1027: wParam 1 inverts the shown highlight away
constexpr UINT kMsgInvertSelection = WM_USER + 5;        // 1029
constexpr UINT kMsgTextAttributes = WM_USER + 7;         // 1031
constexpr UINT kMsgEntryLineMarker = WM_USER + 8;        // 1032 (pane): wParam 1 draws, 0 erases
constexpr UINT kMsgEditorAttributes = WM_USER + 13;      // 1037
constexpr UINT kMsgFontsRemapped = WM_USER + 15;         // 1039
constexpr UINT kMsgTogglePointMarks = WM_USER + 16;      // 1040 (pane)
constexpr UINT kMsgShowCaretTempo = WM_USER + 21;        // 1045 (tempo window): show the tempo at the caret

// The header bar is 24 pixels high; rulers take 14 pixels on the left and
// under the header bar when the score shows them.
constexpr int kHeaderBarHeight = 24;
constexpr int kRulerWidth = 14;
// Scroll positions count steps of 18 pixels.
constexpr int kScrollStep = 18;

// Makes the window's document current and refreshes what shows it.
void ActivateScoreWindow(HWND window);
// Ends text entry, closes the document and destroys the window.
void CloseScoreWindow(HWND window);
// Rewrites every font index the current document stores through a movable
// table of 16-bit new indexes by old index; an index past the table's end
// becomes the default text font.
void RemapDocumentFonts(HGLOBAL table);
// The document slot in a score window's first extra word (kClosingSlot when
// being destroyed or for a window that is no score window).
uint16_t ScoreWindowSlot(HWND window);
// Makes a score window's document current for its lifetime (when another is
// current) and puts the previous one back afterwards.
class ScopedScoreDocument {
public:
    explicit ScopedScoreDocument(HWND window);
    ~ScopedScoreDocument();
    ScopedScoreDocument(const ScopedScoreDocument&) = delete;
    ScopedScoreDocument& operator=(const ScopedScoreDocument&) = delete;

private:
    uint16_t previous_ = 0xFFFF;
    bool switched_ = false;
};

// Program-wide state of the score windows.
extern uint8_t PaintingFlag;          // 1 while a display pane paints
extern uint8_t ScrollingFlag;         // 1 while a scroll step repaints the pane (it erases then)
extern POINT LastClickPoint;          // pane coordinates of the last button press
extern uint16_t CtrlWord;             // 0 or 0x8000 (the mouse messages store their MK_ bits)
extern uint16_t ShiftWord;
extern uint16_t AltWord;
extern uint8_t DoubleClickFlag;       // 1 while a double click is handled
extern uint8_t SecondClickFlag;       // right button without Ctrl
extern uint8_t CtrlSecondClickFlag;   // right button with Ctrl
extern uint16_t SelectionToolFlag;    // 1 while the view's tool is the selection tool
extern HWND CaretWindow;              // the pane that owns the caret, or null
extern int16_t ScrollMaximum[2];      // horizontal and vertical scroll maxima

// Display pane and painting.
void PaintDisplay(HWND pane, int restoreLayout);
// Invalidates (without erasing) a rectangle in page pixels; null the whole pane.
void InvalidateDisplayRect(const RECT* rect);
// The same for a rectangle in points.
void InvalidateScoreRect(const RECT* rect);
// A measure of a staff row on the current page, clipped to what is visible.
void InvalidateVisibleRect(int16_t measure, uint8_t staff, uint8_t row);
// The union of the rectangles of two measures of a staff row.
void InvalidateObjectPair(uint8_t staff, uint8_t row, int16_t firstMeasure, int16_t secondMeasure);
// The mouse-move handler of the pane: cursor, ledger-line guides, ruler markers.
void TrackPointer(HWND scoreWindow, HDC dc, int x, int y);
// Draws or removes by XOR the ledger-line guides at the view's hover point.
void ToggleLedgerGuides(HDC dc);
// Moves the ruler markers to a point in page pixels (pane point + window origin).
void DrawRulerMarker(int x, int y);

// Geometry: pane placement, scroll ranges and window origin (resize 1), or
// only the origin, scroll positions and caret (resize 0).
void PageScroll(int down);
void LineScroll(int down);
// The scroll maxima the current view and pane size give.
int16_t HorizontalScrollMaximum();
int16_t VerticalScrollMaximum();
void GoToPage(int16_t page);
void ShowScoreCaret(HWND pane, int show);
void CreateScoreCaret(HWND pane);
void DrawEntryLineMarker(int show, HDC dc);

// Zoom codes: a percent, or kZoom100 ... kZoomFitPage (model), -5 a custom
// percent, -6 none (the armed zoom's rest value and the table's separators).
constexpr int16_t kZoomCustom = -5;
constexpr int16_t kZoomNone = -6;
struct ZoomTableRow {
    int16_t code;
    uint16_t command;    // Zoom menu command, 0 none
};
constexpr int kZoomTableRows = 11;
extern const ZoomTableRow ZoomTable[kZoomTableRows];
// The zoom waiting for the next click in the pane (kZoomNone when none).
extern int16_t ArmedZoom;
void ZoomAtPoint(int16_t code, int32_t x, int32_t y);
void ArmZoom(int16_t code);
void StepZoom(int smaller);
void ToggleZoomBack();

// Scrolling: a scroll-bar request (SB_LINEUP .. SB_THUMBPOSITION).
void ScrollScore(int horizontal, int code, int thumb);
void HorizontalLineScroll(int right);
void HorizontalPageScroll(int right);

// Header bar: 15 items, each a rectangle (y 0 to 22), an image or text
// position, an image number, image index or string number, a help topic and a
// state word (for the tool buttons 1 while that tool is active).
struct HeaderItem {
    RECT rect;
    int16_t x, y;
    uint32_t image;
    uint32_t helpTopic;
    uint32_t state;
};
constexpr int kHeaderItemCount = 15;
enum HeaderItemIndex : int {
    kVoiceItem = 0,
    kRecordItem = 4,
    kPlayItem = 5,
    kStopItem = 6,
    kSilenceItem = 7,
    kThruItem = 8,
    kZoomBoxItem = 9,
    kZoomArrowItem = 10,
    kMeasureItem = 11,
    kLeftArrowItem = 12,
    kRightArrowItem = 13,      // moves right by 24 for each page button shown
    kFirstPageButtonItem = 14, // each next button 24 to the right
};
extern HeaderItem HeaderItems[kHeaderItemCount];
// On a screen of 15 bits per pixel or fewer: the tool buttons' other images.
void UseLowColourToolImages();
void PaintScoreHeader(HWND window);
void ScoreHeaderClick(int x, int y);
void ShowZoomMenu(HWND window);
// Test seam: the call that shows a popup menu and returns when it closes
// (TrackPopupMenu's arguments but the reserved ones); null restores the
// system's. Returns the previous one.
using PopupMenuProc = BOOL (*)(HMENU menu, UINT flags, int x, int y, HWND owner);
PopupMenuProc SetPopupMenuProc(PopupMenuProc proc);
// Shows a popup menu of the score window through that seam.
BOOL ShowScorePopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
void DrawZoomArrow(int raised, HDC dc);
// Moves the page strip while the left button stays down on one of its arrows.
void ScrollPageStrip(HDC dc, int left);
// One arrow of the page strip, raised (1) or pressed (0).
void DrawHeaderArrow(int left, int raised, HDC dc);
// The silence button: 1 up, 0 pressed.
void DrawSilenceButton(int state, HDC dc);
// Invalidates the thru box of every open score window.
void InvalidateScoreWindows();
// Rulers: the length of one printed inch (or centimetre, with the metric
// preference) in thousandths of a point at the document's zoom percent.
int32_t RulerUnitThousandths();
// Paints the rulers' strips that the update rectangle meets.
void PaintRulers(HWND window, HDC dc, const RECT& update);

// Playback transport and following.
// Plays (0) or records (1) when stopped; stops whatever runs otherwise.
void TogglePlayback(int record);
// Shows the Stop button pressed for 200 ms.
void FlashStopButton();
// Draws (1) the playback cursor at a beat of a measure, or erases (0) the
// last one drawn; measure -1 only marks it not drawn.
void DrawPlaybackCursor(int draw, int16_t measure, int16_t beat, HDC dc);
struct PlaybackCursorRecord {
    uint8_t notDrawn;    // 1 while no cursor shows
    POINT top, bottom;   // pane pixels of the last cursor drawn
};
extern PlaybackCursorRecord PlaybackCursor;
// Handles the MIDI timing library's notifications (WM_USER+100 to +105) for
// the current score window; dc is a context of its pane (or null).
void HandlePulseNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HDC dc);

constexpr int kZoomMenu = 1100;
constexpr int kVoicesMenu = 400;
constexpr UINT kVoiceString = 11001;
constexpr UINT kThruAString = 11008;
constexpr UINT kThruBString = 11009;
constexpr UINT kMeasureString = 11012;
constexpr uint16_t kToolBitmap = 680;          // + image index
constexpr uint16_t kPressedToolBitmap = 704;   // + image index
constexpr uint16_t kRecordBitmap = 719;
constexpr uint16_t kPlayBitmap = 720;
constexpr uint16_t kStopBitmap = 721;
constexpr uint16_t kPressedImageOffset = 203;  // Record, Play and Stop pressed
constexpr uint16_t kSilenceBitmap = 715;
constexpr uint16_t kSilencePressedBitmap = 716;
constexpr uint16_t kTextFaceBitmap = 927;
constexpr uint16_t kTextFaceOnBitmap = 928;
constexpr uint16_t kPageBitmap = 690;
constexpr uint16_t kCurrentPageBitmap = 691;
constexpr uint16_t kLeftArrowBitmap = 686;
constexpr uint16_t kRightArrowBitmap = 688;
constexpr uint16_t kInchRulerBitmap = 692;
constexpr uint16_t kInchRulerVerticalBitmap = 693;
constexpr uint16_t kCentimetreRulerBitmap = 702;
constexpr uint16_t kCentimetreRulerVerticalBitmap = 703;
constexpr uint16_t kPlayCursorTopBitmap = 3508;
constexpr uint16_t kPlayCursorBottomBitmap = 3509;
constexpr uint16_t kRecordCursorTopBitmap = 3510;
constexpr uint16_t kRecordCursorBottomBitmap = 3511;
// Pictures of the score window.
constexpr uint16_t kLineMarkerBitmap = 717;
constexpr uint16_t kLineMarkerMaskBitmap = 718;
constexpr uint16_t kZoomBoxBitmap = 722;
constexpr uint16_t kZoomBoxPressedBitmap = 723;
constexpr uint16_t kZoomArrowBitmap = 925;
constexpr uint16_t kZoomArrowPressedBitmap = 926;
// Cursors: the header's second tool and the armed zoom.
constexpr uint16_t kSecondToolCursor = 881;
constexpr uint16_t kZoomCursor = 915;

// Selection display and pending object points.
// Inverts the selection inside the update rectangle (page pixels): every
// shown row of the page for the whole score, else each range's rows or
// rectangle.
void InvertSelection(const RECT* update, HDC dc);
// Invalidates the selected measures of the current page (the whole pane for
// the whole score or after an edit that asked for a full repaint).
void InvalidateSelection();
// Draws or removes (XOR) a cross at each pending object point.
void XorPointMarks(HDC dc);
// Adds a one-measure range of a staff row to the selection unless it holds
// that range (at most 64 ranges); the selection becomes a picked-events one
// of the current page.
void AddSelectionEntry(uint16_t staff, uint16_t measure, uint16_t system, uint16_t row);

// Note picking from the keyboard at the insertion cursor. The walks look at
// the live notes, rests and raw notes of a measure on one staff row
// (packed staff and row) and voice (-1 every voice).
// Picks the next (key code 190) or previous note at the insertion cursor;
// with extend the rest of the measure, with add keeping the selection.
void StepNoteSelection(int key, int extend, int add);
// A picked note of the row and voice sits at the caret x.
bool NoteAtCaretPicked(MeasureNode* measure, uint8_t staffRow, int voice);
// Picks the unpicked notes of the row and voice at the caret x; true when any.
bool PickNotesAtCaret(MeasureNode* measure, uint8_t staffRow, int voice);
// x of the first unpicked note at or after an x, or -1.
int NextNoteX(MeasureNode* measure, int voice, uint8_t staffRow, int fromX);
// The largest x of an unpicked note before the caret x, or -1.
int PreviousNoteX(MeasureNode* measure, uint8_t staffRow, int voice);

// Point lists of objects (a count at byte 28, then per point a measure
// offset and an x offset, 16 bits each).
// Appends the page point to the object's points, keeps them in order and
// redraws the caret measure; nothing when the record has no room for it.
void AddObjectPointSorted(uint8_t* object, int32_t x, int32_t y);
// Removes point `index` and closes the gap.
void RemoveObjectEntry(int index, uint8_t* object);
// qsort order of two points: by measure offset, then x offset (signed).
int ComparePointPair(const void* first, const void* second);

// Insertion at the cursor.
// Places the current user expression as a text block at the page point.
void PlaceUserExpressionText(int32_t x, int32_t y);
// Inserts a 16-byte mark of the code at the insertion cursor; the record, or
// null when the measure had no room.
uint8_t* InsertMarkAtCaret(uint8_t code);

// Score window keys.
// One key pressed in the score window: 1 when it is one of its keys.
int ScoreKeyDown(WPARAM key);
// The code a key stands for with the Shift word: Shift+F, N, S and T are
// 0x4000 plus the letter, Shift+D the ; key (0xBA); others their own.
int ScoreKeyCode(WPARAM key, uint16_t shift);
// Moves the caret to the previous (backward) or next measure.
void StepCaretMeasure(int backward);
// Moves the caret to the previous (up) or next shown staff row.
void StepCaretStaffRow(int up);
// The tick count when V was pressed (0: none): a voice key follows within
// 1200 ms.
extern DWORD VoiceKeyTime;
// 1 while a digit, D, T or keypad digit is handled with a selection.
extern uint32_t DurationKeyFlag;

// ---------------------------------------------------------------------------
// Text blocks on the score: a TextEdit (control 48) over the display pane.

// The block being edited (86 bytes, a text-block mark): its font, size, style
// and alignment follow the Text menu, its frame and margins are the block's;
// finishing makes it the new event.
extern uint8_t TextBlockTemplate[86];
// The alignment last sent to the editor (-1 none yet).
extern int16_t LastEditorAlignment;
// The measure and custom text of the ending whose text is edited, set by the
// Endings dialog before CreateEndingTextEditor.
constexpr int kEndingTextChars = 32;
extern int16_t EndingTextMeasure;
extern wchar_t EndingTextBuffer[kEndingTextChars];

// Frames a rectangle (logical units) one pixel outside in light grey with a
// 4 x 4 handle just outside its bottom-right corner in the context's pen.
void DrawTextBlockFrame(const RECT* rect, HDC dc);
// Moves the rectangle's right and bottom edges (page pixels) with the pointer
// while the button is held, never below two widest characters of the view's
// text font (at least 18 pixels) or one line.
void ResizeTextBlockDrag(HDC dc, RECT* rect);
// A press at a page-pixel point on the active editor's handle resizes the
// block by dragging; 1 when it did.
int ResizeTextEditorAtHandle(HDC dc, int x, int y);
// Sends the view's alignment (when it changed) and font, size and style to
// the active editor.
void PushTextAttributesToEditor();
// Opens the editor over an existing text block (which is hidden while it is
// edited), or over a new block at a page point (points) sized by dragging.
void CreateTextEditor(uint8_t* event, HDC dc, int x, int y);
// Opens the editor with the custom text of the ending of EndingTextMeasure.
void CreateEndingTextEditor();
// Stores the editor's text as a text block and closes the editor. An emptied
// block is removed; a text that cannot be stored leaves the old block as it
// was and sets LowMemoryFlag.
void FinishTextEdit();
// The paint's frame around the active text-block editor.
void DrawActiveEditorFrame(HDC dc);

// ---------------------------------------------------------------------------
// In-place lyric entry: a TextEdit (control 49) under the notes, subclassed.

struct LyricLineBox;
// The lyric editor window (null when none) and the TextEdit procedure its
// subclass replaced.
extern HWND LyricEditorWindow;
extern WNDPROC LyricEditorBaseProc;

// Opens the lyric editor at a clicked note or syllable (other events: nothing).
void StartLyricEntry(HDC dc, uint8_t* event);
// Creates, fills and subclasses the lyric editor for note `noteIndex` of the
// row at x (points in the measure) on the box's line.
HWND CreateLyricEditor(HDC dc, const wchar_t* text, const LyricLineBox& box, int x, int noteIndex, int line,
                       int selectAll, int centred, int relink);
LRESULT CALLBACK LyricEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Stores the editor's text as a lyric event, destroys the editor and returns
// the new event (null when none was stored: the old syllable then stays).
uint8_t* FinishLyricEntry();
// Resizes and moves the editor to its text, keeping its baseline.
void FitLyricEditor(HWND editor);
// Gives the view's text attributes to the lyric editor, or without one to
// every syllable of the view's lyric line and the score's lyric font.
void ApplyLyricFont();
// Places a "-" syllable between two syllables (same or adjacent measures).
void InsertHyphenLyric(int newX, int16_t previousMeasure, int previousX, int16_t newMeasure, uint8_t staff,
                       uint8_t row, int line);
// Recomputes the extender flags of a line of a staff row over the score.
void RelinkLyricSyllables(uint8_t staff, uint8_t row, int line);
// Clears the extender-mark flag of the "_" that follows a syllable.
void UnlinkExtender(const uint8_t* syllable, int16_t measure);
// Lyric entry's notes are the live notes (not the other notes of a chord) of
// the caret staff row and, with the voice-only flag, the current voice.
// The syllable of the view's lyric line whose text spans the note's x.
uint8_t* FindLyricUnderNote(int16_t measure, HDC dc, const uint8_t* note, int32_t measureX);
// The n-th note of the caret row in a measure, or null.
uint8_t* NthNoteOfRow(int16_t measure, int n);
// Index of the note under a syllable (the last note at or left of it; 0 when none).
int NoteIndexUnderLyric(HDC dc, int16_t measure, const uint8_t* syllable, int32_t measureX);
// The first syllable of the caret row and the view's lyric line at or after
// x in a measure; the one with the largest x at or below x.
uint8_t* FirstLyricFromX(int16_t measure, int x);
uint8_t* LastLyricBeforeX(int16_t measure, int x);

// The international settings read at start-up by the frame ([intl] section
// of the profile).
struct IntlSettingsRecord {
    uint8_t dateOrder;           // 0 month-day-year, 1 day-month-year, 2 year-month-day
    uint8_t clock;               // 1: 24-hour clock
    wchar_t dateSeparator[2];
    wchar_t timeSeparator[2];
    wchar_t morning[5];
    wchar_t afternoon[5];
};
extern IntlSettingsRecord IntlSettings;

// The current local date and time for the header tags, in the international
// settings' order and separators; the date and time given, for the others.
void FormatCurrentDate(wchar_t* out, size_t capacity);
void FormatCurrentTime(wchar_t* out, size_t capacity);
void FormatDateText(const SYSTEMTIME& when, wchar_t* out, size_t capacity);
void FormatTimeText(const SYSTEMTIME& when, wchar_t* out, size_t capacity);

// Sets the view's window origin on a device context of the display pane
// (nothing when the origin is (0, 0) or there is no view).
void ApplyViewOrigin(HDC dc);
// Applies a zoom code (-4 fit page, -3 fit width, -2 the score's own percent,
// -1 100 %, else a percent) at the given horizontal and vertical scroll
// positions, lays the score window out again and repaints its pane.
void ApplyZoom(int16_t code, int16_t horizontal, int16_t vertical);
// Draws, or draws again to remove (not-XOR), the ledger lines a note at the
// page point (points) would need on a staff row: positions 12, 14, ... above
// the staff and 0, -2, ... below it, as far as the point's position.
void XorLedgerGuides(const SystemStaffEntry* entry, HDC dc, int32_t x, int32_t y);
// The last row's staff-position-0 y and line space (points) the guides were
// drawn for, kept for the drag code.
extern int16_t LedgerGuideBaseY;
extern int16_t LedgerGuideSpace;

// ---------------------------------------------------------------------------
// Windows of the window table

// Shows the window of a window-table entry, creating it when it is not open:
// score windows (0-15) as MDI children of the MDI client at their saved or
// default rectangle, the Staff Sheet (16), keyboard (17), tempo window (18),
// toolbar (19) and palette panels (20-30) as windows owned by the frame, a
// palette first moved back onto the screen. The title is string `titleId`
// (0: none; at most 32 characters). The window is created with the entry's
// class and its index as creation parameter. Returns the entry's open byte
// (0 when the window could not be made; entries 31 and above are left alone).
int ShowToolWindow(int index, UINT titleId, int show);
// Destroys a window of the table, found by the index in its first extra word:
// a tool window directly, a score window through the MDI client after writing
// 0xFFFF into that word (its procedure then hands every later message to the
// default MDI child procedure). Its entry is closed.
void DestroyToolWindow(HWND window);
// A tool window's WM_DESTROY: its entry keeps the window's screen rectangle
// for the next time it opens and forgets the window.
void ForgetToolWindow(int index, HWND window);
// Sends a message (wParam and lParam 0) to the window of a window-table entry
// (a score window's entry is its document slot) and returns its answer, when
// that window exists and the entry is open; otherwise sends nothing and
// returns 1.
LRESULT SendIfWindow(int index, UINT message);
// Around modal operations: 0 takes the palette panels, toolbar, tempo window,
// keyboard and Staff Sheet out of the topmost band and disables them; any
// other value enables them and puts the panels, toolbar and tempo window back
// into the topmost band.
void EnableToolWindows(int enable);
// Where the next popup menu of the score opens: client coordinates of the
// current score window.
extern POINT PopupPoint;
// The popup of percussion step entry: one item per instrument of the view's
// drum map at the staff position, its notehead picture and name, the
// position's default instrument checked; the chosen item reaches the active
// score window as command 1000 + notehead kind.
void ShowDrumPopupMenu(int position);
// Bitmaps of the noteheads of drum-map kinds 0-7.
constexpr uint16_t kDrumHeadBitmaps = 804;
constexpr uint16_t kDrumCommandBase = 1000;

// ---------------------------------------------------------------------------
// Pages
//
// Everything below draws in device units converted from page points at the
// moment of drawing (ScaleX/ScaleY), so one routine serves the screen at any
// zoom, the print preview and the printer.

// Draws one page of the current score: margin guides (guides set), every
// system with its rows, brackets, events, barlines and labels, the objects
// reaching in from earlier measures, titles, headers, footers and the page's
// text blocks. `rect` is the update rectangle in device units; nothing
// outside it is drawn unless printing.
void DrawPage(const RECT* rect, HDC dc, uint16_t page, int guides);
// A solid line in the text colour, `width` units wide.
void DrawPenLine(HDC dc, int x0, int y0, int x1, int y1, int width);
// The dashed continuation line of an octave mark at a staff position.
void DrawMarkExtensionLine(HDC dc, int position, int x0, int x1);
// Draws and clears the pending lyric extender lines.
void FlushExtenderLines(HDC dc);

// ---------------------------------------------------------------------------
// Staff rows, clefs and keys

// The size code's music font size, cue size and note-head width for the row
// about to be drawn; the head width is measured in the font selected in dc.
void SetStaffSizeMetrics(uint16_t code, HDC dc);
// A clef at page x on the row being drawn: reduced 0 full size (row start),
// 1 three quarters (a change inside a measure).
void DrawClef(HDC dc, int16_t x, uint8_t code, int reduced);
// The accidentals of a change from key `previous` to key `key` at page x in
// the clef given.
void DrawKeySignature(HDC dc, int16_t x, uint8_t key, uint8_t previous, uint8_t clef);

// ---------------------------------------------------------------------------
// Barlines, brackets and measure labels

struct PageStaffSpan;

// Barlines, endings, coda phrases and measure numbers of a system whose
// shown rows run from `first` to `last`.
void DrawMeasureLabels(SystemStaffEntry* first, SystemStaffEntry* last, HDC dc, SystemNode* system);
// A barline of a style (0-8, 254 the bracket line) at page x from the top
// line of `first` to the bottom line of `last`.
void DrawBarline(HDC dc, int16_t x, const SystemStaffEntry* first, const SystemStaffEntry* last, uint8_t style);
// A column of one music glyph from top to bottom (device units).
void DrawGlyphColumn(int top, int x, HDC dc, int bottom, uint8_t code);
// A brace from top to bottom at page x.
void DrawBrace(HDC dc, int16_t x, int16_t top, int16_t bottom);
// A bracket or brace of a row group at page x.
void DrawGroupBracket(HDC dc, int16_t x, const PageStaffSpan* group);
// The measure's time signature at page x on the row being drawn.
void DrawTimeSignature(MeasureNode* measure, HDC dc, int16_t x);
// The volta bracket of a measure and its label; `preview` set while the
// ending is dragged.
void DrawEndingBracket(HDC dc, int16_t measure, int16_t startHeight, int16_t endHeight, int16_t labelX,
                       int16_t labelHeight, uint8_t closing, int preview);

// ---------------------------------------------------------------------------
// Events

// Draws one event record of a measure on the row being drawn.
void DrawEvent(uint8_t* event, SystemStaffEntry* entry, HDC dc, MeasureNode* measure, int16_t measureIndex);
void DrawNote(HDC dc, uint8_t* event, MeasureNode* measure);
void DrawRest(HDC dc, uint8_t* event);
void DrawRawNote(HDC dc, uint8_t* event);
void DrawRhythmNote(HDC dc, uint8_t* event, int passThrough);
void DrawTabNumber(HDC dc, uint8_t* event);
void DrawSymbolMark(HDC dc, uint8_t* event, int16_t x, int16_t position, int image);
void DrawBeamGroup(HDC dc, uint8_t* event, MeasureNode* measure, SystemStaffEntry* entry);
void DrawChordSymbol(uint8_t* event, SystemStaffEntry* entry, HDC dc);
void DrawLyric(SystemStaffEntry* entry, HDC dc, uint8_t* event);
// A tempo mark's note, " = " and tempo (or second note) from (x, y), device units.
void DrawTempoMark(HDC dc, const uint8_t* event, int x, int y);
// A chord symbol's name (and fret diagram) from (x, y), device units.
void DrawChordSymbolText(HDC dc, int x, int y, const uint8_t* event);
// Draws one event of a measure straight onto the display pane, outside a page
// paint, with its row and measure set up as the page walk sets them.
void DrawEventDirect(HDC dc, int16_t measure, uint8_t* event);

// Drag images: one object drawn into a new bitmap compatible with dc for the
// drag loops, which delete it. Kinds: 0 a graphic object event, 1 a UTF-16
// text, 2 a symbol mark event, 3 a chord symbol event, 4 a coda phrase (a
// byte 0-9), 5 an ending's number text, 6 a MIDI message object. Kinds 0 and
// 6 take width and height (device units) of the object's frame and add the
// room of its handles, 1 to 4 are sized by the object, 5 by the caller.
// Modes: 0 the object in dc's text colour on black, 1 black on white (a mask),
// 2 a copy of dc's area at (sx, sy) without the object, 3 the object in dc's
// background colour over that copy. Null when no bitmap can be made.
enum ObjectImageKind {
    kImageGraphicObject = 0, kImageText, kImageSymbolMark, kImageChordSymbol, kImageCodaPhrase,
    kImageEndingText, kImageMidiObject
};
HBITMAP DrawObjectImage(HDC dc, int kind, int width, int height, int sx, int sy, int mode, const void* object);
// A graphic object (mark codes 25-55) of the measure being drawn, or with a
// page given, one reaching into that page from an earlier measure.
void DrawMarkObject(HDC dc, uint8_t* event, const PageNode* page);
