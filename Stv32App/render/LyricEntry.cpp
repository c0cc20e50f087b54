// In-place lyric entry: a small TextEdit under the notes, subclassed so that
// Space, hyphen, Tab and Backspace store the syllable and move the editor on
// to the next or previous note or syllable; each syllable stored as a lyric
// event of its staff row, line and measure.

#include "render/LyricEntryParts.h"

#include <algorithm>
#include <cstring>

#include "editing/Editing.h"
#include "model/LiveEvents.h"
#include "render/ScoreWindowParts.h"
#include "render/StyledTextRecord.h"

using namespace lyric_entry;
using namespace score_window;
using styled_text::Get16;
using styled_text::Put16;

// Edits one syllable at a time in a child window over the score. StartLyricEntry, or MoveOn after
// a key, picks a syllable or a bare note, gathers its text and position in an Opening and hands
// them to CreateLyricEditor. LyricEditorProc then turns keys into moves, and each move calls
// FinishLyricEntry to store the text before the next editor opens. What must survive between these
// calls is in the record under the window's property. A syllable taken for editing is only hidden,
// and g_edited keeps its bytes so that it can be shown again when creating or storing fails.
HWND LyricEditorWindow = nullptr;
WNDPROC LyricEditorBaseProc = nullptr;

namespace {

constexpr wchar_t kEntryProperty[] = L"IT";
constexpr int kLyricEditorId = 49;
constexpr WPARAM kSyllableLimit = 62;

// Kept under the editor's property while it is open (memory only).
struct LyricEntryRecord {
    int32_t noteX;          // points, in the measure
    int32_t noteIndex;      // among the row's notes of the measure
    int16_t staff;
    int16_t row;
    int16_t line;
    int16_t measure;
    // The anchor before the window origin is subtracted: the middle of the text when centred, its
    // left edge otherwise.
    int32_t editorX;        // pixels
    int32_t ascent;         // pixels, of the editor's font
    uint32_t centred;
    // Set when the syllable taken for editing was one end of an extender link, so that storing
    // rebuilds the links of the line.
    uint32_t relink;
    WNDPROC proc;           // the TextEdit procedure the subclass replaced
};

// The syllable being edited: flagged deleted while it is edited, so that the
// stored one replaces it; found again by its bytes when it must stay.
struct EditedSyllable {
    // -1 means that no syllable is held and there is nothing to restore.
    int16_t measure = -1;
    // The length is kept in one byte, so a copy of at most 255 bytes fits here.
    uint8_t bytes[256] = {};
    uint8_t length = 0;
};
EditedSyllable g_edited;

// Set by Ctrl+Space, which types its space itself: the space character the
// key translation sends after it is dropped.
bool g_dropSpaceCharacter = false;

// Frees the block on every return path; layout is null when the allocation failed, so users test
// it first.
struct LayoutBlock {
    TextLayout* layout = static_cast<TextLayout*>(AllocHeapBlock(sizeof(TextLayout)));
    ~LayoutBlock() { FreeHeapBlock(layout); }
};

// Copies the record out so that the block is locked only for a moment. It returns false and leaves
// *out untouched when the property is gone or the lock fails.
bool ReadEntryRecord(HWND editor, LyricEntryRecord* out)
{
    HGLOBAL block = static_cast<HGLOBAL>(GetPropW(editor, kEntryProperty));
    auto* record = block ? static_cast<LyricEntryRecord*>(GlobalLock(block)) : nullptr;
    if (!record)
        return false;
    *out = *record;
    GlobalUnlock(block);
    return true;
}

void WriteEntryRecord(HWND editor, const LyricEntryRecord& in)
{
    HGLOBAL block = static_cast<HGLOBAL>(GetPropW(editor, kEntryProperty));
    if (auto* record = block ? static_cast<LyricEntryRecord*>(GlobalLock(block)) : nullptr) {
        *record = in;
        GlobalUnlock(block);
    }
}

void FreeEntryRecord(HWND editor)
{
    // RemovePropW detaches the handle as it returns it, so a second call finds nothing to free.
    // That happens when FinishLyricEntry has freed the record and WM_DESTROY arrives afterwards.
    if (HGLOBAL block = static_cast<HGLOBAL>(RemovePropW(editor, kEntryProperty)))
        GlobalFree(block);
}

// Prefers the procedure kept in the window's own record. The global stands in once the record is
// freed, because the window still receives its destroy messages after that.
WNDPROC BaseProc(HWND editor)
{
    LyricEntryRecord record;
    if (ReadEntryRecord(editor, &record) && record.proc)
        return record.proc;
    return LyricEditorBaseProc ? LyricEditorBaseProc : TextEditWndProc;
}

// Entry works on the caret row: the syllable's or note's row becomes it.
void SetCaretRow(uint8_t staff, uint8_t row)
{
    ViewState& view = *CurrentView;
    view.caretStaff = staff;
    view.caretRow = row;
    view.caretStaffRow = StaffRowByte(staff, row);
}

void SetLyricStyle(uint16_t font, uint16_t size, uint16_t style)
{
    CurrentSettings->lyricStyle.font = font;
    CurrentSettings->lyricStyle.size = size;
    CurrentSettings->lyricStyle.style = style;
}

// Where a record lies: its measure, or -1.
int16_t MeasureOfEvent(const uint8_t* event)
{
    if (!CurrentDocument || !event)
        return -1;
    int16_t index = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next, ++index) {
        const uint8_t* area = MeasureEvents(m);
        // An event belongs to the measure whose event area holds its address, so the pointer must
        // point into the document and not to a copy.
        if (event >= area && event < area + m->attr.capacity)
            return index;
    }
    return -1;
}

// The syllable to edit again: its text, x and font become entry's, its
// extender link is cut, and it is hidden until the new one is stored.
struct Opening {
    wchar_t text[kMaxSyllableChars + 1] = {};
    int x = 8;
    bool centred = true;
    bool relink = false;
};

// Reads everything the editor needs before the syllable is hidden. The font goes into the current
// lyric style, which CreateLyricEditor and the hyphen insertion read later.
void TakeSyllable(uint8_t* syllable, int16_t measure, Opening* opening)
{
    SyllableText(syllable, opening->text);
    opening->x = EventX(syllable);
    SetLyricStyle(EvU16(syllable, kLyricStyle), EvU16(syllable, kLyricStyle + 2), EvU16(syllable, kLyricStyle + 4));
    const uint8_t flags = syllable[6];
    // Either end of an extender link is edited left-aligned and asks for relinking. UnlinkExtender
    // itself acts only for the syllable before the mark.
    if (flags & (kLyricExtenderFollows | kLyricExtenderMark)) {
        UnlinkExtender(syllable, measure);
        opening->centred = false;
        opening->relink = true;
    }
    if (flags & kLyricUnderTieStart)
        opening->centred = false;
    g_edited.measure = measure;
    g_edited.length = EventLength(syllable);
    // Copied before the deleted flag is set, as events can move while the editor is open and a
    // kept pointer could go stale.
    memcpy(g_edited.bytes, syllable, g_edited.length);
    MarkEventDeleted(syllable);
}

// The hidden syllable shown again (its new text could not be stored).
void RestoreEditedSyllable()
{
    if (g_edited.measure < 0)
        return;
    MeasureNode* node = DocumentMeasure(g_edited.measure);
    if (!node)
        return;
    uint8_t* area = MeasureEvents(node);
    // Walks the raw records instead of the live ones, because the wanted syllable is flagged
    // deleted.
    for (size_t at = 0, length; (length = EventRecordAt(area, node->attr.capacity, at)) != 0; at += length) {
        uint8_t* r = area + at;
        if (length != g_edited.length || !EventDeleted(r))
            continue;
        // Byte 7 is left out of the comparison: it holds the deleted flag, which by now differs
        // from the copy.
        if (memcmp(r, g_edited.bytes, 7) == 0 && memcmp(r + 8, g_edited.bytes + 8, length - 8) == 0) {
            r[7] &= static_cast<uint8_t>(~kEventDeleted);
            return;
        }
    }
}

// The text of a layout as a syllable: its characters without line ends.
int LayoutSyllable(const TextLayout* layout, wchar_t* out)
{
    int n = 0;
    for (int i = 0; i < layout->length && n < kMaxSyllableChars; ++i) {
        const uint16_t c = Get16(layout->text + 2 * i);
        if (c >= 32)
            out[n++] = static_cast<wchar_t>(c);
    }
    out[n] = 0;
    return n;
}

TextStyleRecord LayoutFirstStyle(const TextLayout* layout)
{
    // A stored syllable has one font for its whole text, so the first run decides; without runs
    // the current lyric style serves.
    TextStyleRecord style = CurrentSettings ? CurrentSettings->lyricStyle : TextStyleRecord{};
    if (layout->styleCount > 0 && layout->styles) {
        style.font = Get16(layout->styles);
        style.size = Get16(layout->styles + 2);
        style.style = Get16(layout->styles + 4);
    }
    return style;
}

// Editor width, ascent and height for a text in a style, in pixels.
struct EditorMetrics {
    int width = 1;
    int ascent = 0;
    int height = 1;
};

// Without a device context the result stays at width 1, ascent 0 and height 1, so callers still
// get a usable size.
EditorMetrics MeasureEditorText(HDC dc, const wchar_t* text, const TextStyleRecord& style)
{
    EditorMetrics m;
    if (!dc)
        return m;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, ScaleY(static_cast<int16_t>(style.size)),
                                     style.style);
    SIZE extent = {};
    const int length = static_cast<int>(wcslen(text));
    if (length > 0)
        GetTextExtentPoint32W(dc, text, length, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The caller's font goes back into the context, which outlives this call.
    if (previous)
        SelectObject(dc, previous);
    // Even an empty text gets the room of the widest character plus one pixel, so that there is
    // space to type in.
    m.width = std::max<int>(extent.cx, metrics.tmMaxCharWidth + 1);
    m.ascent = metrics.tmAscent;
    m.height = std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, 1);
    return m;
}

int EditorLeft(const LyricEntryRecord& record, int width)
{
    const int originX = CurrentView->windowOrigin[0];
    // For a centred text the ScaleX(2) added to editorX at creation is taken off again here. With
    // editorX 200, width 40, origin 50 and a scale of one pixel per point, the left edge is 200 -
    // 20 - 50 - 2 = 128; left-aligned it is 200 - 50 - 1 = 149.
    return record.centred ? record.editorX - width / 2 - originX - ScaleX(2) : record.editorX - originX - ScaleX(1);
}

enum class Move { NextNote, NextSyllable, PreviousSyllable };

// Stores the syllable and opens the editor at the next or previous place.
void MoveOn(HWND editor, Move move, bool passTies, bool hyphen)
{
    // Copied first, because FinishLyricEntry frees the record together with the window.
    LyricEntryRecord record;
    if (!ReadEntryRecord(editor, &record) || !CurrentView || !CurrentSettings)
        return;
    const uint8_t* stored = FinishLyricEntry();
    // FinishLyricEntry leaves LyricEditorWindow set when it has no memory to read the text; the
    // editor then stays open with what was typed.
    if (LyricEditorWindow || !CurrentView)
        return;   // the editor could not be finished
    const uint8_t staff = static_cast<uint8_t>(record.staff), row = static_cast<uint8_t>(record.row);
    // The note and syllable searches below take their staff and row from the caret.
    SetCaretRow(staff, row);
    HWND pane = CurrentPane();
    HDC dc = PaneContext(pane);

    int16_t measure = record.measure;
    int noteIndex = record.noteIndex;
    Opening opening;
    LyricLineBox box{};
    bool moved = true;
    if (move == Move::NextNote) {
        uint8_t* note = nullptr;
        int n = record.noteIndex + 1;
        for (int m = record.measure;;) {
            note = NthNoteOfRow(static_cast<int16_t>(m), n);
            if (!note) {
                // Running out of notes leads to the first note of the next measure. From index 3
                // in a measure of four notes, n is 4, nothing is found, and the search goes on at
                // index 0 one measure later. Measures without notes are crossed the same way.
                if (m < 32767 && DocumentMeasure(m + 1)) {
                    ++m;
                    n = 0;
                    continue;
                }
                // Past the last note of the score: the editor stays.
                MessageBeep(0);
                // The old note is opened again. As moved is false, the syllable just stored under
                // it may be taken back into the editor.
                moved = false;
                note = NthNoteOfRow(record.measure, record.noteIndex);
                m = record.measure;
                // With passTies a note that ends a tie is stepped over, so a syllable sung across
                // tied notes is followed by the next note struck.
                n = record.noteIndex;
            } else if (passTies && (note[6] & kNoteTieEnds)) {
                ++n;
                continue;
            }
            measure = static_cast<int16_t>(m);
            noteIndex = n;
            break;
        }
        MeasureLyricLine(staff, row, record.line, measure, &box);
        uint8_t* syllable = note ? FindLyricUnderNote(measure, dc, note, box.contentX) : nullptr;
        // A wide syllable can reach under the next note and be found there again. It counts as
        // none, so that the next note starts empty instead of reopening what was just stored.
        if (moved && syllable == stored)
            syllable = nullptr;
        if (syllable) {
            TakeSyllable(syllable, measure, &opening);
        } else {
            opening.x = note ? EventX(note) : 8;
            if (note && (note[6] & kNoteTieStarts))
                opening.centred = false;
        }
    } else {
        const bool forward = move == Move::NextSyllable;
        int m = record.measure;
        // One point beyond the old position on either side, so that the syllable just stored is
        // not its own neighbour.
        uint8_t* syllable = forward ? FirstLyricFromX(measure, record.noteX + 1)
                                    : LastLyricBeforeX(measure, record.noteX - 1);
        while (!syllable) {
            m += forward ? 1 : -1;
            if (m < 0 || m > 32767 || !DocumentMeasure(m)) {
                MessageBeep(0);
                moved = false;
                m = record.measure;
                // No neighbour in that direction: the search from the old x, this time including
                // it, comes back to the syllable just left.
                syllable = FirstLyricFromX(record.measure, record.noteX);
                break;
            }
            // The bounds 0 and 32767 take in the whole measure, so going forward lands on its
            // first syllable and going back on its last.
            syllable = forward ? FirstLyricFromX(static_cast<int16_t>(m), 0)
                               : LastLyricBeforeX(static_cast<int16_t>(m), 32767);
        }
        measure = static_cast<int16_t>(m);
        MeasureLyricLine(staff, row, record.line, measure, &box);
        if (syllable) {
            noteIndex = NoteIndexUnderLyric(dc, measure, syllable, box.contentX);
            if (syllable[6] & kLyricExtenderFollows) {
                // Must come before TakeSyllable, which reads this syllable's link flags and cuts
                // the link they describe; relinking afterwards would restore it.
                RelinkLyricSyllables(staff, row, record.line);
                InvalidateScore();
            }
            TakeSyllable(syllable, measure, &opening);
        } else {
            // Reached only when the search has returned to the old measure and found no syllable
            // there, so noteIndex still names the old note.
            const uint8_t* note = NthNoteOfRow(measure, noteIndex);
            opening.x = note ? EventX(note) : 8;
            if (note && (note[6] & kNoteTieStarts))
                opening.centred = false;
        }
    }
    CurrentView->caretMeasure = static_cast<uint16_t>(measure);
    RevealCaret(measure);
    // Only a real move leaves two places to put a hyphen between. Opening already holds copies of
    // the text and x, so no event pointer is needed once this inserts a record.
    if (hyphen && moved)
        InsertHyphenLyric(opening.x, record.measure, record.noteX, measure, staff, row, record.line);
    MeasureLyricLine(staff, row, record.line, measure, &box);
    // After Tab or Backspace the whole text is selected, so typing replaces it; after a move to a
    // note the caret stands at its end.
    CreateLyricEditor(dc, opening.text, box, opening.x, noteIndex, record.line,
                      move == Move::NextNote ? 0 : 1, opening.centred ? 1 : 0, opening.relink ? 1 : 0);
    ReleasePaneContext(pane, dc);
}

} // namespace

void StartLyricEntry(HDC dc, uint8_t* event)
{
    if (!event || !CurrentView || !CurrentSettings || !CurrentDocument)
        return;
    const uint8_t kind = EventKind(event);
    // Only live syllables and notes can be edited; for other events the call does nothing.
    if ((kind != KindLyric && kind != KindNote) || EventDeleted(event))
        return;
    const int16_t measure = MeasureOfEvent(event);
    if (measure < 0)
        return;
    ViewState& view = *CurrentView;
    const uint8_t staff = EventStaff(event), row = EventRow(event);
    SetCaretRow(staff, row);
    view.caretMeasure = static_cast<uint16_t>(measure);
    // Forgets any earlier syllable. A bare note takes none, and a failed creation would otherwise
    // bring back the wrong one.
    g_edited = {};
    Opening opening;
    LyricLineBox box{};
    int noteIndex = 0;
    int line = ViewLine();
    if (kind == KindLyric) {
        if (EventVoice(event) != line) {
            line = EventVoice(event);
            // The lookups work on the view's line, so the view changes to the line of the chosen
            // syllable first.
            view.lyricLine = static_cast<int16_t>(line);
            InvalidateScore();
        }
        MeasureLyricLine(staff, row, line, measure, &box);
        noteIndex = NoteIndexUnderLyric(dc, measure, event, box.contentX);
        TakeSyllable(event, measure, &opening);
    } else {
        // Its index among the row's notes: a chord counts by its main note.
        int index = 0;
        bool found = false;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (found || !IsEntryNote(r, staff, row))
                return;
            // Compares positions and not pointers, so a chord member at the x of its main note
            // gets that note's index. If nothing matches, index 0 is used.
            if (EventX(r) == EventX(event))
                found = true;
            else
                ++index;
        });
        noteIndex = found ? index : 0;
        MeasureLyricLine(staff, row, line, measure, &box);
        if (uint8_t* syllable = FindLyricUnderNote(measure, dc, event, box.contentX)) {
            TakeSyllable(syllable, measure, &opening);
        } else {
            opening.x = EventX(event);
            if (event[6] & kNoteTieStarts)
                opening.centred = false;
        }
    }
    CreateLyricEditor(dc, opening.text, box, opening.x, noteIndex, line, 0, opening.centred ? 1 : 0,
                      opening.relink ? 1 : 0);
}

// The record block belongs to this function until SetPropW gives it to the window, so the exits
// before that free it. Those failures also show the hidden syllable again, since the caller has
// already taken it. Returns null when no editor was made.
HWND CreateLyricEditor(HDC dc, const wchar_t* text, const LyricLineBox& box, int x, int noteIndex, int line,
                       int selectAll, int centred, int relink)
{
    if (!CurrentView || !CurrentSettings || !text)
        return nullptr;
    ViewState& view = *CurrentView;
    HWND pane = CurrentPane();
    LayoutBlock work;
    HGLOBAL recordBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LyricEntryRecord));
    if (!work.layout || !recordBlock || !pane) {
        if (recordBlock)
            GlobalFree(recordBlock);
        // A missing pane is no shortage of memory, so the flag is raised only when the pane
        // exists.
        if (pane)
            LowMemoryFlag = 1;
        RestoreEditedSyllable();
        return nullptr;
    }
    const TextStyleRecord style = CurrentSettings->lyricStyle;
    const EditorMetrics metrics = MeasureEditorText(dc, text, style);
    LyricEntryRecord record{};
    record.noteX = x;
    record.noteIndex = noteIndex;
    record.staff = box.staff;
    record.row = box.row;
    record.line = static_cast<int16_t>(line);
    record.measure = box.measure;
    record.centred = centred ? 1 : 0;
    record.relink = relink ? 1 : 0;
    record.ascent = metrics.ascent;
    record.editorX = ScaleX(Clamp16(x + box.contentX)) + (centred ? ScaleX(2) : 0);
    // The line box may scale to nothing at a small zoom; a window of at least one pixel remains.
    const int height = std::max(ScaleY(Clamp16(box.bottom - box.top)), int16_t(1));
    // Puts the baseline of the editor's font on the baseline of the lyric line, so the text keeps
    // its height on the page while it is edited.
    const int top = ScaleY(Clamp16(box.baseline)) - view.windowOrigin[1] - metrics.ascent;
    const int left = EditorLeft(record, metrics.width);
    const int width = metrics.width + ScaleX(4);

    // One run of one style, the lyric font.
    uint8_t* bytes = work.layout->record;
    const size_t chars = std::min<size_t>(wcslen(text), kMaxSyllableChars);
    memset(bytes, 0, styled_text::RecordSize(1, 1, chars));
    Put16(bytes, 1);
    Put16(bytes + 2, 1);
    Put16(bytes + 8, style.font);
    Put16(bytes + 10, style.size);
    Put16(bytes + 12, style.style);
    for (size_t i = 0; i < chars; ++i)
        Put16(bytes + styled_text::HeadSize(1, 1) + 2 * i, static_cast<uint16_t>(text[i]));
    work.layout->rect[0] = 0;
    work.layout->rect[1] = 0;
    work.layout->rect[2] = width;
    work.layout->rect[3] = height;
    MeasureStyledText(work.layout, bytes, styled_text::RecordSize(1, 1, chars), 0);

    HWND editor = CreateWindowExW(0, L"TextEdit", L"", WS_CHILD, left, top, width, height, pane,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLyricEditorId)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!editor) {
        GlobalFree(recordBlock);
        RestoreEditedSyllable();
        return nullptr;
    }
    ShowWindow(editor, SW_SHOW);
    SendMessageW(editor, kMsgEditorAttributes, style.font, MAKELPARAM(style.size, style.style));
    SendMessageW(editor, kMsgEditorAlignment, centred ? 6 : 0, 0);
    SendMessageW(editor, EM_LIMITTEXT, kSyllableLimit, 0);
    SendMessageW(editor, kMsgEditorSetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(work.layout));
    // Asked for only after the layout is set, since an empty selection at this length puts the
    // caret behind the last character.
    const int length = static_cast<int>(SendMessageW(editor, kMsgEditorLength, 0, 0));
    SendMessageW(editor, EM_SETSEL, 0, selectAll ? MAKELPARAM(0, length) : MAKELPARAM(length, length));
    // Must be read before the subclass is installed. Afterwards it would be LyricEditorProc
    // itself, which would then call itself without end.
    record.proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(editor, GWLP_WNDPROC));
    if (auto* stored = static_cast<LyricEntryRecord*>(GlobalLock(recordBlock))) {
        *stored = record;
        GlobalUnlock(recordBlock);
    }
    // Attached before the procedure is replaced, so that the first message through LyricEditorProc
    // already finds its record.
    SetPropW(editor, kEntryProperty, recordBlock);
    view.textEditor = editor;
    LyricEditorWindow = editor;
    LyricEditorBaseProc = record.proc;
    SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LyricEditorProc));
    SetFocus(editor);
    return editor;
}

// Returns the stored event, or null both when no editor was open and when storing failed. A caller
// that must tell whether the editor is still there looks at LyricEditorWindow.
uint8_t* FinishLyricEntry()
{
    if (!CurrentView)
        return nullptr;
    ViewState& view = *CurrentView;
    HWND editor = LyricEditorWindow && view.textEditor == LyricEditorWindow ? LyricEditorWindow : nullptr;
    if (!editor || !IsWindow(editor)) {
        // The window is already gone, so only the pointers to it are cleared.
        if (view.textEditor == LyricEditorWindow)
            view.textEditor = nullptr;
        LyricEditorWindow = nullptr;
        return nullptr;
    }
    LayoutBlock work;
    if (!work.layout) {
        // The editor stays open here, so the typed text is not lost and the call can be repeated.
        LowMemoryFlag = 1;
        return nullptr;
    }
    LyricEntryRecord record{};
    const bool haveRecord = ReadEntryRecord(editor, &record);
    const bool haveLayout = SendMessageW(editor, kMsgEditorGetLayout, sizeof(TextLayout),
                                         reinterpret_cast<LPARAM>(work.layout)) == sizeof(TextLayout);
    uint8_t* result = nullptr;
    if (haveRecord && haveLayout && CurrentDocument) {
        const uint8_t staff = static_cast<uint8_t>(record.staff), row = static_cast<uint8_t>(record.row);
        // NthNoteOfRow below searches the caret row, so this has to come first.
        SetCaretRow(staff, row);
        wchar_t text[kMaxSyllableChars + 1];
        const int chars = LayoutSyllable(work.layout, text);
        const TextStyleRecord style = LayoutFirstStyle(work.layout);
        // Two bytes for each character after a fixed head: three characters take
        // kTypedSyllableHead + 6.
        const uint8_t length = static_cast<uint8_t>(kTypedSyllableHead + 2 * chars);
        // A position before the start of the measure can give a negative time, which would become
        // a huge one when made unsigned; it is held at 0.
        const uint16_t time = static_cast<uint16_t>(std::max<int16_t>(XToMeasureTime(record.noteX, record.measure, 1), 0));
        // A lone underscore is an extender mark and not a syllable, so it gets no tie flag and has
        // the line relinked.
        const bool extender = chars == 1 && text[0] == L'_';
        if (uint8_t* event = OpenEventSpace(record.measure, time, length)) {
            SetEventTime(event, time);
            SetEventKindAndVoice(event, KindLyric, static_cast<uint8_t>(record.line));
            event[3] = length;
            SetEventStaffRow(event, staff, row);
            // The x the editor was opened with, not the place of its window, so a syllable keeps
            // its position when its text grows.
            SetEvI16(event, 10, static_cast<int16_t>(record.noteX));
            SetEvU16(event, kLyricStyle, style.font);
            SetEvU16(event, kLyricStyle + 2, style.size);
            SetEvU16(event, kLyricStyle + 4, style.style);
            for (int i = 0; i < chars; ++i)
                SetEvU16(event, kLyricText + 2 * i, static_cast<uint16_t>(text[i]));
            if (!extender) {
                const uint8_t* note = NthNoteOfRow(record.measure, record.noteIndex);
                if (note && (note[6] & kNoteTieStarts))
                    event[6] |= kLyricUnderTieStart;
            }
            if (record.relink || extender)
                RelinkLyricSyllables(staff, row, record.line);
            CurrentDocument->header.modified = 1;
            // Found again below by its place: compaction moves it.
            result = event;
        } else {
            // The old syllable stays as it was.
            LowMemoryFlag = 1;
            // Done before CompactMeasure, while the flagged record is still in its place.
            RestoreEditedSyllable();
        }
        const int16_t x = static_cast<int16_t>(record.noteX);
        const uint8_t staffRow = StaffRowByte(staff, row);
        CompactMeasure(record.measure);
        if (result)
            result = FindLive(DocumentMeasure(record.measure), [&](uint8_t* r) {
                return EventKind(r) == KindLyric && EventStaffRowByte(r) == staffRow &&
                       EventVoice(r) == record.line && EventX(r) == x && EventLength(r) == length;
            });
        InvalidateVisibleRect(record.measure, staff, row);
    }
    g_edited = {};
    // Record and pointers are cleared before DestroyWindow, so the WM_DESTROY handler finds
    // nothing left to release.
    FreeEntryRecord(editor);
    view.textEditor = nullptr;
    LyricEditorWindow = nullptr;
    DestroyWindow(editor);
    if (ActiveScoreWindow)
        SetFocus(ActiveScoreWindow);
    return result;
}

// Run after each change of the text or font. It measures what the editor now holds and resizes the
// window around the fixed anchor: a centred text grows to both sides, a left-aligned one to the
// right.
void FitLyricEditor(HWND editor)
{
    if (!editor || !IsWindow(editor) || !CurrentView)
        return;
    LyricEntryRecord record;
    LayoutBlock work;
    if (!work.layout || !ReadEntryRecord(editor, &record))
        return;
    if (SendMessageW(editor, kMsgEditorGetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(work.layout)) !=
        sizeof(TextLayout))
        return;
    wchar_t text[kMaxSyllableChars + 1];
    LayoutSyllable(work.layout, text);
    HDC dc = GetDC(editor);
    const EditorMetrics metrics = MeasureEditorText(dc, text, LayoutFirstStyle(work.layout));
    if (dc)
        ReleaseDC(editor, dc);
    RECT rect;
    GetWindowRect(editor, &rect);
    // GetWindowRect gives screen coordinates, while MoveWindow wants a child's position in its
    // parent.
    MapWindowPoints(nullptr, GetParent(editor), reinterpret_cast<POINT*>(&rect), 2);
    // The baseline stays where it is.
    const int top = rect.top + (record.ascent - metrics.ascent);
    record.ascent = metrics.ascent;
    // The new ascent is kept, as the next fit measures its shift from it.
    WriteEntryRecord(editor, record);
    MoveWindow(editor, EditorLeft(record, metrics.width), top, metrics.width + ScaleX(4), metrics.height, TRUE);
}

// With the editor open the font goes to the edited text alone and reaches the score when that is
// stored. Otherwise every syllable of the current line changes, in all measures and on all staves.
void ApplyLyricFont()
{
    if (!CurrentView || !CurrentSettings)
        return;
    ViewState& view = *CurrentView;
    if (view.textEditor && view.textEditor == LyricEditorWindow && IsWindow(view.textEditor)) {
        SendMessageW(view.textEditor, kMsgEditorAttributes, view.textFont, MAKELPARAM(view.textSize, view.textStyle));
        FitLyricEditor(view.textEditor);
        return;
    }
    if (!CurrentDocument)
        return;
    const int line = ViewLine();
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next)
        ForEachLive(m, [&](uint8_t* r) {
            // Records that end before the text begins are left alone, so the style is not written
            // past them.
            if (EventKind(r) != KindLyric || EventVoice(r) != line || EventLength(r) < kLyricText)
                return;
            SetEvU16(r, kLyricStyle, view.textFont);
            SetEvU16(r, kLyricStyle + 2, view.textSize);
            SetEvU16(r, kLyricStyle + 4, view.textStyle);
        });
    // Syllables entered from now on use the same font.
    SetLyricStyle(view.textFont, view.textSize, view.textStyle);
    CurrentDocument->header.modified = 1;
    if (ActiveScoreWindow) {
        LayoutScoreWindow(1);
        InvalidateRect(ActiveScoreWindow, nullptr, FALSE);
        InvalidateScore();
    }
}

LRESULT CALLBACK LyricEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched before the message is handled, because WM_DESTROY frees the record it comes from.
    const WNDPROC base = BaseProc(window);
    switch (message) {
    case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        // Cleared at each key press, so a mark left from an earlier Ctrl+Space cannot swallow a
        // later space.
        g_dropSpaceCharacter = false;
        switch (wParam) {
        case VK_SPACE:
            if (ctrl) {
                CallWindowProcW(base, window, WM_CHAR, L' ', 0);
                FitLyricEditor(window);
                g_dropSpaceCharacter = true;
                return 0;
            }
            // Plain Space passes notes that end a tie, and Shift+Space stops at them too. A
            // successful move has destroyed this window, so the base procedure is not called
            // afterwards.
            MoveOn(window, Move::NextNote, !shift, false);
            return 0;
        case VK_OEM_MINUS:
        case VK_SUBTRACT:
            if (ctrl) {
                // Goes through WM_CHAR like a typed character, so the hyphen becomes part of the
                // text and the editor is fitted.
                PostMessageW(window, WM_CHAR, L'-', 0);
                return 0;
            }
            if (wParam == VK_OEM_MINUS && shift)
                break;   // "_": an extender mark is typed
            MoveOn(window, Move::NextNote, !shift, true);
            return 0;
        case VK_TAB:
            MoveOn(window, shift ? Move::PreviousSyllable : Move::NextSyllable, false, false);
            return 0;
        case VK_BACK: {
            const LRESULT selection = SendMessageW(window, EM_GETSEL, 0, 0);
            // EM_GETSEL packs start and end in one value. Both are 0 when the caret stands before
            // the first character with nothing selected, where Backspace has nothing to erase and
            // goes to the previous syllable.
            if (LOWORD(selection) == 0 && HIWORD(selection) == 0) {
                MoveOn(window, Move::PreviousSyllable, false, false);
                return 0;
            }
            const LRESULT result = CallWindowProcW(base, window, message, wParam, lParam);
            FitLyricEditor(window);
            return result;
        }
        case VK_DELETE: {
            const LRESULT result = CallWindowProcW(base, window, message, wParam, lParam);
            FitLyricEditor(window);
            return result;
        }
        case VK_ESCAPE:
            UpdateToolCursor(1);
            return 0;
        default:
            break;
        }
        break;
    }
    // Characters below 32, such as Backspace (8), Tab (9) and Enter (13), end here; the first two
    // have been dealt with as key presses.
    case WM_CHAR:
        // A syllable has one line.
        if (wParam < 32)
            return 0;
        if (wParam == L' ' && g_dropSpaceCharacter) {
            g_dropSpaceCharacter = false;
            return 0;
        }
        CallWindowProcW(base, window, message, wParam, lParam);
        FitLyricEditor(window);
        return 0;
    case WM_CUT:
    case WM_PASTE: {
        const LRESULT result = CallWindowProcW(base, window, message, wParam, lParam);
        FitLyricEditor(window);
        return result;
    }
    case WM_DESTROY:
        // Covers a window destroyed without FinishLyricEntry, for instance along with its parent:
        // the text is not stored, but the record is freed and the pointers are cleared.
        FreeEntryRecord(window);
        if (LyricEditorWindow == window) {
            LyricEditorWindow = nullptr;
            if (CurrentView && CurrentView->textEditor == window)
                CurrentView->textEditor = nullptr;
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(base, window, message, wParam, lParam);
}
