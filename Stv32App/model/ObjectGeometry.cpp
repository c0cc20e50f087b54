// Object geometry on the page: the rectangle of each kind of event on its
// staff row, of a row's content in a measure and of the area a change can
// touch; and the way back, from page points to an object's anchor and to
// times in a measure. Page points, the view's horizontal offset taken off.

#include "model/ScoreModel.h"

#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/LabelTexts.h"
#include "model/NoteRules.h"
#include "render/Render.h"

#include <cwchar>

// Turns stored events into page rectangles and page points back into stored fields.
// SetStaffGeometry fills the shared StaffGeometry record for one measure and staff row; the
// functions for notes, rests, clefs, texts, ties, beams and marks then read it, so it must be
// filled before they run. GetEventRect does that itself and unites the parts. In the other
// direction, ComputeObjectAnchor, StoreObjectEndPoint and GetLineMarkRect move the view's caret to
// each point and copy what the caret reports into the record, while GetTimeX and InterpolateTimeX
// derive a time from the events around an x.
StaffGeometryRecord StaffGeometry;

namespace {

// Only its being nonzero matters: GetTimeX then accepts events up to 7 units away, whatever the
// value.
constexpr int kAnchorTolerance = 1;

// A memory device context with baseline alignment and a transparent
// background, freed with its fonts restored.
class MeasuringDC {
public:
    MeasuringDC() : dc_(CreateCompatibleDC(nullptr))
    {
        if (dc_) {
            SetTextAlign(dc_, TA_BASELINE);
            SetBkMode(dc_, TRANSPARENT);
        }
    }
    ~MeasuringDC()
    {
        if (dc_) {
            // A font still selected into a context cannot be deleted, so the first one goes back
            // in before the context is destroyed.
            if (previous_)
                SelectObject(dc_, previous_);
            DeleteDC(dc_);
        }
    }
    // Two copies would both delete the same context.
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;

    HDC get() const { return dc_; }
    void Select(int16_t font, int16_t size, uint16_t style)
    {
        HFONT old = SelectScoreFont(font, dc_, size, style);
        // Only the first handle returned is kept, so after several Select calls the destructor
        // still puts back the font the context began with, not one chosen in between.
        if (!previous_)
            previous_ = old;
    }

private:
    HDC dc_;
    HFONT previous_ = nullptr;
};

// Width and ink rows (relative to the baseline) of one character in the
// font selected into dc; music glyphs are asked for by their code.
struct GlyphBox {
    int width;
    int top;
    int bottom;
};

// Leaves the box at the fallback height on both sides of the baseline when the outline cannot be
// read or its ink is at most one row high, as for a blank glyph. The width always comes from
// GetGlyphWidth.
GlyphBox MeasureGlyph(HDC dc, uint16_t code, bool music, int fallbackHalfHeight)
{
    GlyphBox box{GetGlyphWidth(dc, code), -fallbackHalfHeight, fallbackHalfHeight};
    GLYPHMETRICS metrics{};
    // Each FIXED holds its fraction first, so {0, 1} is 1.0 and the matrix changes nothing.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // Symbol fonts map their 8-bit codes to the private range from 0xF000, so music code 0x26 is
    // asked for as 0xF026. Text characters and codes from 0x100 up pass unchanged.
    const UINT character = music && code < 0x100 ? 0xF000u + code : code;
    if (GetGlyphOutlineW(dc, character, GGO_METRICS, &metrics, 0, nullptr, &identity) != GDI_ERROR &&
        metrics.gmBlackBoxY > 1) {
        // The glyph origin counts upward while page rows count downward, hence the sign. An origin
        // of 12 with 15 rows of ink gives top -12 and bottom 3.
        box.top = -metrics.gmptGlyphOrigin.y;
        box.bottom = box.top + static_cast<int>(metrics.gmBlackBoxY);
    }
    return box;
}

// Without an entry the size comes from kind 0, size 2. A kind above 2 is read as 0 and the size is
// masked to 0-3, which keeps both indexes within bounds for damaged values.
int RowFontSize(const SystemStaffEntry* entry)
{
    if (!entry)
        return StaffSizeTable[0][2].fontSize;
    const int kind = entry->kind < 3 ? entry->kind : 0;
    return StaffSizeTable[kind][entry->size & 3].fontSize;
}

// Page y of a staff position on the row last given to SetStaffGeometry. Higher positions lie
// further up the page and so have a smaller y.
int Y(int position)
{
    return StaffGeometry.referenceLine - StaffStepOffset(StaffGeometry.lineSpace, position);
}

RECT Box(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return RECT{left, top, right, bottom};
}

// Limits a page distance to what a 16-bit record field can hold. The range is symmetric, so -32768
// is never stored; 40000 becomes 32767.
int16_t Clamp16(int64_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}


// The events of a staff and voice that times are taken from: live notes,
// rests and raw notes that are not secondary chord notes.
bool IsTimedEvent(const uint8_t* r, uint8_t staff, uint8_t voice)
{
    // A voice of 8 or more matches every voice. The chord test applies to notes only; a rest
    // passes without it.
    const uint8_t kind = EventKind(r);
    if (EventDeleted(r) || (kind != KindNote && kind != KindRest && kind != KindRawNote))
        return false;
    if (EventStaff(r) != staff || (voice < 8 && EventVoice(r) != voice))
        return false;
    return kind == KindRest || !NoteIsChordMember(r);
}

// Walks the live records of the measure while `visit` answers true.
template <typename Visit>
void WalkLiveWhile(MeasureNode* node, Visit visit)
{
    // FindLive stops at the first true answer, so the visitor's answer is inverted. A visitor that
    // must see every record has to return true throughout.
    FindLive(node, [&](uint8_t* r) { return !visit(r); });
}

// The caret measure's left edge as the caret sees it.
int32_t CaretMeasureLeft() { return CurrentView->measureLeft; }

} // namespace

// One position is half a line space. Division truncates toward zero, so each sign has its own
// rounding term, and exact halves go upward in value: with a line space of 7, position 1 gives 32
// / 8 = 4 and position -1 gives -31 / 8 = -3.
int StaffStepOffset(int lineSpace, int position)
{
    if (position > 0)
        return (4 * lineSpace * position + 4) / 8;
    if (position < 0)
        return (4 * lineSpace * position - 3) / 8;
    return 0;
}

// Returns 0 and leaves the earlier geometry in place when the measure does not exist. A null entry
// is accepted and gives zero for the line space, the reference line and the band.
int SetStaffGeometry(int16_t measure, SystemStaffEntry* entry)
{
    StaffGeometryRecord& g = StaffGeometry;
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return 0;
    g.measure = measure;
    g.entry = entry;
    g.kind = entry ? entry->kind : 0;
    // Measure left is where the measure starts on the page; content x lies further right by the
    // left offset, and most event x values count from there.
    g.measureLeft = ClampScrollOffset(node->attr.position);
    g.contentX = g.measureLeft + node->attr.leftOffset;
    g.rightEnd = node->attr.contentWidth;
    // Content x plus this width is the measure's right edge: a left offset of 30 and a right end
    // of 230 give 200. Ties and beams use it to cross into the next measure.
    g.widthToBarline = g.rightEnd - node->attr.leftOffset;
    // The names cross here: the record's contentWidth is the node's timeWidth, while the node's
    // contentWidth went into rightEnd.
    g.contentWidth = node->attr.timeWidth;
    g.lineSpace = entry ? entry->lineSpace : 0;
    g.referenceLine = entry ? entry->lyricLine : 0;
    g.bandTop = entry ? entry->top - entry->lineSpace : 0;
    g.bandBottom = entry ? entry->bottom + entry->lineSpace : 0;
    // Stays at the marker unless another measure follows in the same system. With first measure 4
    // and a count of 3, measures 4 and 5 get the next left offset and measure 6 keeps the marker,
    // so ties and beams from it end at the system's edge.
    g.nextStartWidth = kNoNextMeasure;
    SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
    if (system && CurrentDocument && system != &CurrentDocument->header.systemHead &&
        measure < system->firstMeasure + system->measureCount - 1)
        if (MeasureNode* next = DocumentMeasure(measure + 1))
            g.nextStartWidth = next->attr.leftOffset;
    return 1;
}

// The box is one line space high, centred on the staff position. Bits 0x40 and 0x80 of byte 21
// move it one space right or left, the right shift winning if both are set; duration code 0
// doubles the width.
void GetNoteRect(const uint8_t* note, RECT* rect)
{
    const int sp = StaffGeometry.lineSpace;
    int left = StaffGeometry.contentX + EventX(note);
    if (note[21] & 0x40)
        left += sp;
    else if (note[21] & 0x80)
        left -= sp;
    const int width = EventDurationCode(note) == 0 ? 2 * sp : sp;
    const int top = Y(EventStaffPosition(note)) - sp / 2;
    *rect = Box(left, top, left + width, top + sp);
}

void GetRestRect(const uint8_t* rest, RECT* rect)
{
    const StaffGeometryRecord& g = StaffGeometry;
    if ((rest[5] >> 4) == 2) {
        const int setting = CurrentSettings ? CurrentSettings->compressedRestWidth : 80;
        // Half of the unused share goes to each side. A setting of 80 and a content width of 400
        // give 20 * 400 / 200 = 40, leaving a bar of 320, or 80 percent.
        const int w = (100 - setting) * g.contentWidth / 200;
        // The number's height extends the rectangle above position 8. It stays 0 without settings
        // or when measuring fails, leaving just the bar from position 8 to 4.
        TextLineMetrics number{};
        if (CurrentSettings)
            MeasureTextLine(CurrentSettings->restNumberStyle, L"0", &number);
        *rect = Box(g.contentX + w, Y(8) - number.height, g.contentX + g.contentWidth - w, Y(4));
        return;
    }
    const int left = g.contentX + EventX(rest);
    const int y = Y(EventStaffPosition(rest));
    *rect = Box(left, y - g.lineSpace, left + g.lineSpace, y + g.lineSpace);
}

// The number is centred one position below the stored one, in a square of one line space.
void GetTabNumberRect(const uint8_t* tab, RECT* rect)
{
    const int sp = StaffGeometry.lineSpace;
    const int left = StaffGeometry.contentX + EventX(tab);
    const int top = Y(EventStaffPosition(tab) - 1) - sp / 2;
    *rect = Box(left, top, left + sp, top + sp);
}

void GetClefRect(const uint8_t* clef, RECT* rect)
{
    const int size = RowFontSize(StaffGeometry.entry);
    const ClefInfo& info = ClefOf(clef[5]);
    // Remains 0 when no memory context can be made; the rectangle then has no width and a union
    // ignores it.
    int width = 0;
    {
        MeasuringDC dc;
        if (dc.get()) {
            dc.Select(MusicFontIndex, static_cast<int16_t>(size), 0);
            width = GetGlyphWidth(dc.get(), info.glyph);
        }
    }
    const int left = StaffGeometry.contentX + EventX(clef);
    *rect = Box(left, Y(10), left + width, Y(info.glyphPosition) + size / 4 - 10);
}

// The rectangle stays empty without settings or when the text cannot be measured. The formatted
// name is centred on the event's x plus 2.
void GetChordSymbolRect(const uint8_t* chord, RECT* rect)
{
    *rect = RECT{};
    if (!CurrentSettings)
        return;
    const TextStyleRecord& style = CurrentSettings->chordStyle;
    wchar_t text[128] = {};
    FormatChordName(chord, text, 128);
    TextLineMetrics metrics{};
    if (!MeasureTextLine(style, text, &metrics))
        return;
    const StaffGeometryRecord& g = StaffGeometry;
    const int chordLine = g.entry ? g.entry->chordLine : 0;
    // chordLine counts half line spaces up from the reference line, and each voice number raises
    // the baseline by another word5 of the style.
    const int baseline = g.referenceLine - chordLine * g.lineSpace / 2 - EventVoice(chord) * int(style.word5);
    const int left = g.contentX + EventX(chord) + 2 - metrics.width / 2;
    *rect = Box(left, baseline - metrics.ascent, left + metrics.width, baseline + metrics.descent);
    // This bit reserves 25 more units above the text; the bottom stays where it is.
    if (chord[6] & 0x04)
        rect->top -= 25;
}

void GetLyricRect(const uint8_t* lyric, RECT* rect)
{
    *rect = RECT{};
    TextLineMetrics metrics{};
    if (!MeasureLyricSyllable(lyric, &metrics))
        return;
    const StaffGeometryRecord& g = StaffGeometry;
    int left = g.contentX + EventX(lyric);
    // When the low three bits are zero the syllable is centred on its x plus 2; otherwise its x is
    // the left edge.
    if ((lyric[6] & 7) == 0)
        left = left + 2 - metrics.width / 2;
    // The voice field selects the verse here, and with it the row's own line, counted in half line
    // spaces below or above the reference line by its sign.
    const int verse = g.entry ? g.entry->verseLine[EventVoice(lyric)] : 0;
    const int baseline = g.referenceLine - verse * g.lineSpace / 2;
    *rect = Box(left, baseline - metrics.ascent, left + metrics.width, baseline + metrics.descent);
}

// Gives the four control points of a cubic curve in the order start, control, control, end. The
// head width moves the start past the note head and also sets the shortest allowed tie.
void GetTieCurvePoints(const uint8_t* tie, int headWidth, POINT points[4])
{
    const StaffGeometryRecord& g = StaffGeometry;
    const int sp = g.lineSpace;
    const int dxi = CurrentSettings ? CurrentSettings->tieOffsetX * sp / 4 : 0;
    const int dyo = CurrentSettings ? CurrentSettings->tieOffsetY * sp / 4 : 0;
    // With bit 0x40 the tie begins at the content's left edge, without a head or an offset to
    // clear.
    int xs = (tie[6] & 0x40) ? g.contentX : g.contentX + TieStartX(tie) + headWidth + dxi;
    int xe;
    // The end x counts from the next measure's content. With content x 130, barline width 200,
    // next offset 10, end x 40 and dxi 2 it lands at 378. Without a next measure in the system the
    // tie stops half a head before the right edge.
    if (TieIntoNextMeasure(tie))
        xe = g.nextStartWidth == kNoNextMeasure ? g.contentX + g.widthToBarline - headWidth / 2
                                                : g.contentX + g.widthToBarline + TieEndX(tie) - dxi + g.nextStartWidth;
    else
        xe = g.contentX + TieEndX(tie) - dxi;
    // A tie is kept at least two heads long by widening it about its middle. A head of 8 and a
    // span of 10 fall short by 6, so each end moves 3; an odd unit goes to the right end.
    const int shortfall = 2 * headWidth - (xe - xs);
    if (shortfall > 0) {
        xs -= shortfall / 2;
        xe += shortfall - shortfall / 2;
    }
    const int curve = TieCurve(tie);
    int y = Y(TieStartPosition(tie));
    // A positive curve arches upward, so its ends are lifted off the heads; any other value lowers
    // them.
    y += curve > 0 ? -dyo : dyo;
    const int ym = y - curve * sp / 4;
    const int xm = (xs + xe) / 2;
    // The control points lie 30 percent along the first half and 70 percent along the second,
    // which keeps the arch nearly symmetric.
    const int x0 = xs + 1;
    points[0] = POINT{x0, y};
    points[1] = POINT{x0 + (xm - x0) * 3 / 10, ym};
    points[2] = POINT{xm + (xe - xm) * 7 / 10, ym};
    points[3] = POINT{xe, y};
}

void GetTieRect(const uint8_t* tie, RECT* rect)
{
    // One line space stands in for the head width, so no font has to be measured. The result is a
    // square grip on the curve itself, not the bounds of the whole tie.
    const int sp = StaffGeometry.lineSpace;
    POINT p[4];
    GetTieCurvePoints(tie, sp, p);
    // The curve's middle: (P0 + 3 C1 + 3 C2 + P3) / 8.
    const int xm = (p[0].x + 3 * p[1].x + 3 * p[2].x + p[3].x) / 8;
    const int ym = (p[0].y + 3 * p[1].y + 3 * p[2].y + p[3].y) / 8;
    *rect = Box(xm - sp / 2, ym - sp / 2, xm - sp / 2 + sp, ym - sp / 2 + sp);
}

// The beam line of a group: start and end point on the page.
static void BeamLine(const uint8_t* group, POINT* start, POINT* end)
{
    const StaffGeometryRecord& g = StaffGeometry;
    int x1 = g.contentX + BeamStartX(group);
    int x2 = g.contentX + BeamEndX(group);
    // The stored end x of a continuing beam counts from the next measure's content, so the rest of
    // this measure and the next left offset are added. When there is no next measure in the
    // system, only the former is.
    if (BeamContinues(group))
        x2 += g.widthToBarline + (g.nextStartWidth == kNoNextMeasure ? 0 : g.nextStartWidth);
    *start = POINT{x1, Y(BeamStartHeight(group))};
    *end = POINT{x2, Y(BeamEndHeight(group))};
}

static int BeamSpace(const uint8_t* group)
{
    // Groups with bit 0x20 use 70 percent of the line space, which shrinks both the grips and the
    // hit band.
    return (group[6] & 0x20) ? StaffGeometry.lineSpace * 7 / 10 : StaffGeometry.lineSpace;
}

// Part 0 is the start, 1 the end, and any other value the middle, whose box is twice as wide.
// Records shorter than 20 bytes give an empty rectangle.
void GetBeamPointRect(const uint8_t* group, int part, RECT* rect)
{
    *rect = RECT{};
    if (EventLength(group) < 20)
        return;
    POINT a, b;
    BeamLine(group, &a, &b);
    const int sp = BeamSpace(group);
    if (part == 0)
        *rect = Box(a.x - sp / 2, a.y - sp / 2, a.x - sp / 2 + sp, a.y - sp / 2 + sp);
    else if (part == 1)
        *rect = Box(b.x - sp / 2, b.y - sp / 2, b.x - sp / 2 + sp, b.y - sp / 2 + sp);
    else {
        const int xm = (a.x + b.x) / 2;
        const int ym = InterpolateLinear(a.x, a.y, b.x, b.y, xm);
        *rect = Box(xm - sp, ym - sp / 2, xm + sp, ym - sp / 2 + sp);
    }
}

int HitTestBeamBand(const uint8_t* group, POINT point)
{
    if (EventLength(group) < 20)
        return 0;
    POINT a, b;
    BeamLine(group, &a, &b);
    const int half = BeamSpace(group) / 2;
    // The ends may be stored in either order, so both limits are taken by comparison. Points
    // beyond the ends miss, though the end grips reach half a space further.
    if (point.x < (a.x < b.x ? a.x : b.x) || point.x > (a.x < b.x ? b.x : a.x))
        return 0;
    const int y = InterpolateLinear(a.x, a.y, b.x, b.y, point.x);
    return point.y >= y - half && point.y <= y + half;
}

void GetLineMarkPointRect(const uint8_t* mark, int16_t measure, int point, RECT* rect)
{
    *rect = RECT{};
    if (point < 0 || point > 2)
        return;
    POINT points[6];
    // The call takes a non-const record, hence the cast. The first three points are the ones a
    // grip can be asked for.
    GetEventPagePoint(const_cast<uint8_t*>(mark), measure, 0, points);
    const POINT& p = points[point];
    *rect = Box(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
}

void GetMarkRect(const uint8_t* mark, int16_t measure, RECT* rect)
{
    *rect = RECT{};
    const uint8_t code = mark[5];
    // These codes have a frame of their own. Its corners may come reversed and are put in order
    // first; a flat line then gets a height of 2 and a margin of 2 all round, so that it can be
    // hit and does not count as empty.
    if (code >= 25 && code <= 55) {
        RECT second;
        GetObjectFrame(measure, mark, rect, &second, 0, CurrentView ? CurrentView->currentPage : 0);
        NormalizeRect(rect);
        if (rect->top == rect->bottom)
            rect->bottom += 2;
        InflateRect(rect, 2, 2);
        return;
    }
    uint16_t glyphs[2] = {0, 0};
    int16_t font = MusicFontIndex;
    int size = RowFontSize(StaffGeometry.entry);
    bool music = true;
    if (code >= 172) {
        const unsigned kind = code - 172u;
        const ArticulationGlyph row = ArticulationGlyphs(kind);
        glyphs[0] = row.first;
        if (kind == 47)
            glyphs[1] = 0;   // drawn over the first glyph, right-aligned
        // Kinds 49-64, codes 221-236, are set in a text face and measured by their plain character
        // codes. Kinds 54-56 take the Tahoma entry and the others the Times entry, unless the
        // score has the handwritten flag; a face without an index falls back to font 0.
        if (kind >= 49 && kind <= 64) {
            music = false;
            const bool handwritten = CurrentDocument && (CurrentDocument->header.flags & kScoreHandwrittenMusic);
            const int face = handwritten ? kFaceInkScript : kind <= 53 || kind >= 57 ? kFaceTimes : kFaceTahoma;
            font = RequiredFaceIndexes[face] >= 0 ? RequiredFaceIndexes[face] : 0;
            size = kind >= 49 && kind <= 53 ? 11 : 10;
        }
    } else {
        const MarkGlyphPair pair = MarkGlyphs(code);
        glyphs[0] = pair.first;
        glyphs[1] = pair.second;
    }
    if (!glyphs[0])
        return;
    if (mark[6] & 0x20)
        size = size * 7 / 10;
    MeasuringDC dc;
    if (!dc.get())
        return;
    dc.Select(font, static_cast<int16_t>(size), 0);
    const int half = StaffGeometry.lineSpace;
    GlyphBox box = MeasureGlyph(dc.get(), glyphs[0], music, half);
    // A pair stands side by side: the widths add up, and the height spans the taller reach of
    // either glyph.
    if (glyphs[1]) {
        const GlyphBox other = MeasureGlyph(dc.get(), glyphs[1], music, half);
        box.width += other.width;
        box.top = box.top < other.top ? box.top : other.top;
        box.bottom = box.bottom > other.bottom ? box.bottom : other.bottom;
    }
    const int width = box.width + 2;
    // Marks count their x from the measure's left edge, not from content x as notes do, and are
    // centred on it.
    const int left = StaffGeometry.measureLeft + EventX(mark) - width / 2;
    const int y = Y(EvI16(mark, 12));
    *rect = Box(left, y + box.top, left + width, y + box.bottom);
}

// Returns null with an empty rectangle when the measure is not on the current page or the row does
// not exist. Otherwise the start is the row's own area, which each live event then widens.
// StaffGeometry is left set to this measure and row.
SystemNode* GetEventRect(uint8_t staff, uint8_t row, int16_t measure, RECT* rect)
{
    if (!rect)
        return nullptr;
    *rect = RECT{};
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    ViewState& view = *CurrentView;
    MeasureNode* node = DocumentMeasure(measure);
    SystemNode* system = GetSystemNode(static_cast<int16_t>(MeasureToSystemIndex(measure)));
    if (!node || !system || system == &CurrentDocument->header.systemHead || !system->entries ||
        system->page != view.currentPage)
        return nullptr;
    const int index = GetStaffRowIndex(staff) + row;
    if (index >= CurrentDocument->header.rowCount)
        return nullptr;
    SystemStaffEntry* entry = &system->entries[index];
    const int32_t x = ClampScrollOffset(node->attr.position);
    *rect = Box(x, entry->top, x + node->attr.contentWidth, entry->bottom);

    // The view is pointed at this row and measure during the walk and put back afterwards. An
    // early return between the two would leave the caret in the wrong measure.
    SystemStaffEntry* savedEntry = view.currentEntry;
    const uint16_t savedMeasure = view.caretMeasure;
    view.currentEntry = entry;
    view.caretMeasure = static_cast<uint16_t>(measure);
    SetStaffGeometry(measure, entry);
    // An ending above the top row raises the rectangle by endingDisplay[0] half line spaces.
    if (row == 0 && (node->attr.flags & kMeasureEndingFlags))
        rect->top -= node->attr.endingDisplay[0] * entry->lineSpace / 2;

    const uint8_t staffByte = StaffRowByte(staff, row);
    auto add = [&](const RECT& part) { UnionRect(rect, rect, &part); };
    WalkLiveWhile(node, [&](uint8_t* r) {
        if (r[4] != staffByte)
            return true;
        RECT part{};
        switch (EventKind(r)) {
        case KindClef: GetClefRect(r, &part); add(part); break;
        case KindTie: GetTieRect(r, &part); add(part); break;
        case KindBeamGroup:
            for (int k = 0; k < 3; ++k) {
                GetBeamPointRect(r, k, &part);
                add(part);
            }
            break;
        case KindMark:
            // Line marks too short to hold all their points are measured as ordinary marks
            // instead.
            if (IsLineMarkCode(r[5]) && EventLength(r) >= 26) {
                for (int k = 0; k < 3; ++k) {
                    GetLineMarkPointRect(r, measure, k, &part);
                    add(part);
                }
            } else {
                GetMarkRect(r, measure, &part);
                if (!IsRectEmpty(&part))
                    add(part);
            }
            break;
        case KindLyric: GetLyricRect(r, &part); add(part); break;
        case KindChordSymbol: GetChordSymbolRect(r, &part); add(part); break;
        case KindRest: GetRestRect(r, &part); add(part); break;
        case KindNote:
        case KindRawNote: GetNoteRect(r, &part); add(part); break;
        case KindTabNote: GetTabNumberRect(r, &part); add(part); break;
        default: break;
        }
        return true;
    });
    view.currentEntry = savedEntry;
    view.caretMeasure = savedMeasure;
    return system;
}

// Steps row by row and carries on into the next or previous system, past hidden rows, until a row
// with flag bit 0 is found. With 4 rows, going down from row 3 leads to row 0 of the following
// system. Leaving the page or the list of systems gives null.
SystemStaffEntry* FindNeighbourShownRow(uint16_t systemIndex, int entry, int direction)
{
    if (!CurrentDocument || (direction != 1 && direction != -1))
        return nullptr;
    const int rows = CurrentDocument->header.rowCount;
    SystemNode* start = GetSystemNode(static_cast<int16_t>(systemIndex));
    if (!start || start == &CurrentDocument->header.systemHead || rows <= 0)
        return nullptr;
    const uint16_t page = start->page;
    int s = systemIndex;
    int e = entry;
    for (;;) {
        e += direction;
        if (e >= rows) {
            ++s;
            e = 0;
        } else if (e < 0) {
            --s;
            e = rows - 1;
        }
        // The index is cast to 16 bits for the lookup, so it must not run past that range.
        if (s < 0 || s > 32767)
            return nullptr;
        SystemNode* system = GetSystemNode(static_cast<int16_t>(s));
        if (!system || system == &CurrentDocument->header.systemHead || !system->entries || system->page != page)
            return nullptr;
        if (system->entries[e].flags & 1)
            return &system->entries[e];
    }
}

// Allows 16 units at the sides and 8 line spaces above and below, but stops at the nearest shown
// rows. With top 300 and line space 8 the upper edge is 236, or 250 if the row above ends there.
// Where no such row exists on the page, the area runs to 0 or 32767.
SystemNode* GetMeasureRectOnPage(int16_t measure, uint8_t staff, uint8_t row, RECT* rect)
{
    if (!rect)
        return nullptr;
    *rect = RECT{};
    if (!CurrentView || !CurrentDocument)
        return nullptr;
    const uint16_t systemIndex = MeasureToSystemIndex(measure);
    MeasureNode* node = DocumentMeasure(measure);
    SystemNode* system = GetSystemNode(static_cast<int16_t>(systemIndex));
    if (!node || !system || system == &CurrentDocument->header.systemHead || !system->entries ||
        system->page != CurrentView->currentPage)
        return nullptr;
    const int index = GetStaffRowIndex(staff) + row;
    if (index >= CurrentDocument->header.rowCount)
        return nullptr;
    const SystemStaffEntry& entry = system->entries[index];
    const int32_t x = ClampScrollOffset(node->attr.position);
    rect->left = x - 16 < 0 ? 0 : x - 16;
    // Summed in 64 bits so that a far right measure cannot overflow before the limit is applied.
    const int64_t right = int64_t(x) + node->attr.contentWidth + 16;
    rect->right = right > 32767 ? 32767 : static_cast<LONG>(right);
    rect->top = entry.top - 8 * entry.lineSpace;
    rect->bottom = entry.bottom + 8 * entry.lineSpace;
    if (const SystemStaffEntry* above = FindNeighbourShownRow(systemIndex, index, -1)) {
        if (above->bottom > rect->top)
            rect->top = above->bottom;
    } else {
        rect->top = 0;
    }
    if (const SystemStaffEntry* below = FindNeighbourShownRow(systemIndex, index, 1)) {
        if (below->top < rect->bottom)
            rect->bottom = below->top;
    } else {
        rect->bottom = 32767;
    }
    return system;
}

// Writes the start into the record and returns its measure, or 0 when the record is under 24 bytes
// or there is no view. The caret is not put back; it ends at the second point.
int16_t ComputeObjectAnchor(uint8_t* mark, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!mark || !CurrentView || EventLength(mark) < 24)
        return 0;
    ViewState& view = *CurrentView;
    const int64_t sum = int64_t(y1) + y2;
    // Halves downward for negative sums too: -3 gives -2, where plain division would give -1.
    const int32_t ym = static_cast<int32_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2));
    // The staff is chosen from the middle height, so an object that reaches over several rows
    // belongs to the one at its centre.
    FindStaffAtPoint(x1, ym);
    SetCursorFromPoint(x1, ym);
    const int16_t first = static_cast<int16_t>(view.caretMeasure);
    mark[4] = view.caretStaffRow;
    SetEvI16(mark, 10, view.pointOffset);
    SetEvI16(mark, 12, view.pointStaffPosition);
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const int16_t caretX = static_cast<int16_t>(view.caretPosition);
    // The two functions take x and measure in opposite order, and both are 16-bit, so a swap would
    // compile unnoticed. Code 29 gets a time between events; the others snap to an event or its
    // end.
    const uint16_t time = mark[5] == 29 ? InterpolateTimeX(staff, first, caretX, 0)
                                        : GetTimeX(staff, caretX, 0, first, kAnchorTolerance);
    SetEvU16(mark, 0, time);
    // The start and both heights must be stored before the caret moves on, since the measure's
    // left edge and the staff line are read from the caret.
    SetEvI16(mark, 14, Clamp16(int64_t(x1) - CaretMeasureLeft()));
    SetEvI16(mark, 16, Clamp16(int64_t(y1) - view.caretLyricLine));
    SetEvI16(mark, 22, Clamp16(int64_t(y2) - view.caretLyricLine));
    SetCursorFromPoint(x2, ym);
    // The end is kept as a number of measures after the start, with an x inside its own measure.
    SetEvI16(mark, 18, static_cast<int16_t>(view.caretMeasure - first));
    SetEvI16(mark, 20, Clamp16(int64_t(x2) - CaretMeasureLeft()));
    return first;
}

// A slot takes four bytes from offset 30, so slot 2 fills bytes 38-41 and needs a record of 42.
// The measure difference counts from the caret's measure on entry, so the caller must leave the
// caret where counting is to begin.
int StoreObjectEndPoint(uint8_t* object, int slot, POINT point)
{
    if (!object || !CurrentView || slot < 0 || 30 + 4 * slot + 4 > EventLength(object))
        return 0;
    const int before = CurrentView->caretMeasure;
    SetCursorFromPoint(point.x, point.y);
    SetEvU16(object, 30 + 4 * slot, static_cast<uint16_t>(CurrentView->caretMeasure - before));
    SetEvI16(object, 32 + 4 * slot, Clamp16(int64_t(point.x) - CaretMeasureLeft()));
    return 1;
}

// Reorders the caller's points in place, by x for line mark codes and by y for others, before any
// is stored. The caret is left at the last point.
int16_t GetLineMarkRect(uint8_t* mark, POINT points[3])
{
    if (!mark || !points || !CurrentView || EventLength(mark) < 26)
        return 0;
    const bool byX = IsLineMarkCode(mark[5]);
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < 2; ++i) {
            const bool later = byX ? points[i + 1].x < points[i].x : points[i + 1].y < points[i].y;
            if (later) {
                const POINT swap = points[i];
                points[i] = points[i + 1];
                points[i + 1] = swap;
            }
        }
    // Code 43 is forced into a corner: down from the first point, then level to the third. Sorted
    // points (10,50), (30,40), (90,60) become (10,50), (10,50), (90,50).
    if (mark[5] == 43) {
        points[1].x = points[0].x;
        if (points[0].y > points[1].y)
            points[1].y = points[0].y;
        points[2].y = points[1].y;
    }
    ViewState& view = *CurrentView;
    FindStaffAtPoint(points[0].x, points[0].y);
    SetCursorFromPoint(points[0].x, points[0].y);
    const int16_t first = static_cast<int16_t>(view.caretMeasure);
    mark[4] = view.caretStaffRow;
    SetEvI16(mark, kLineMarkStartX, view.pointOffset);
    SetEvI16(mark, kLineMarkStartHeight, view.pointStaffPosition);
    // Read while the caret is still at the first point; the later points change its position and
    // measure.
    SetEvU16(mark, 0,
             GetTimeX(static_cast<uint8_t>(view.caretStaff), static_cast<int16_t>(view.caretPosition),
                      EventVoice(mark), first, kAnchorTolerance));
    SetCursorFromPoint(points[1].x, points[1].y);
    SetEvI16(mark, kLineMarkControlX, view.pointOffset);
    SetEvI16(mark, kLineMarkControlHeight, view.pointStaffPosition);
    // Later points keep their measure relative to the first, so 0 means the same measure.
    SetEvI16(mark, kLineMarkControlMeasure, static_cast<int16_t>(view.caretMeasure - first));
    SetCursorFromPoint(points[2].x, points[2].y);
    SetEvI16(mark, kLineMarkEndX, view.pointOffset);
    SetEvI16(mark, kLineMarkEndHeight, view.pointStaffPosition);
    SetEvI16(mark, kLineMarkEndMeasure, static_cast<int16_t>(view.caretMeasure - first));
    return first;
}

uint16_t FindMarkNearTime(uint8_t staff, uint8_t row, int16_t measure, int16_t x, int flag)
{
    const uint8_t voice = CurrentView && CurrentView->singleVoiceMode ? static_cast<uint8_t>(CurrentView->currentVoice) : 0;
    uint16_t t = GetTimeX(staff, x, voice, measure, 0);
    const uint8_t staffByte = StaffRowByte(staff, row);
    const uint8_t code = flag ? 16 : 18;
    bool found = false;
    int16_t best = 0;
    uint16_t u = 0;
    WalkLiveWhile(DocumentMeasure(measure), [&](const uint8_t* r) {
        // Keeps the rightmost mark of the wanted code at or left of x; of several at the same x,
        // the last one in the list wins.
        if (EventKind(r) == KindMark && r[4] == staffByte && r[5] == code && EventX(r) <= x &&
            (!found || EventX(r) >= best)) {
            found = true;
            best = EventX(r);
            u = EventTime(r);
        }
        return true;
    });
    // Leaves room for a later time below 960: a mark at 960 counts as 958, and a time of 960
    // becomes 959, still after it.
    if (u == 960)
        u = 958;
    if (t == 960)
        t = 959;
    // The result is pushed past the mark, so a mark at 480 and a time of 480 give 481.
    if (found && t <= u)
        t = static_cast<uint16_t>(u + 1);
    return t;
}

// Gives the time of an event near x, else the end of the last event before it, or 0 if there is
// none. The walk stops at the first event beyond x and so relies on the records being in order of
// x.
uint16_t GetTimeX(uint8_t staff, int16_t x, uint8_t voice, int16_t measure, int tolerance)
{
    const int range = tolerance ? 7 : 0;
    uint32_t candidate = 0;
    int candidateTime = -1;
    bool exact = false;
    WalkLiveWhile(DocumentMeasure(measure), [&](const uint8_t* r) {
        if (!IsTimedEvent(r, staff, voice))
            return true;
        const int position = EventX(r);
        if (position - x <= range && x - position <= range) {
            candidate = EventTime(r);
            exact = true;
            return false;
        }
        if (position > x)
            return false;
        const uint32_t end = uint32_t(EventTime(r)) + GetEventTicks(r);
        // Of events that start together the shortest decides: at time 240, lengths of 240 and 480
        // give 480, not 720. A new start time always replaces the candidate.
        if (EventTime(r) != candidateTime || end < candidate)
            candidate = end;
        candidateTime = EventTime(r);
        return true;
    });
    (void)exact;
    // Capped below 0xFFFF so that a long sum cannot wrap round to an early time.
    return static_cast<uint16_t>(candidate > 0xFFFE ? 0xFFFE : candidate);
}

// Unlike GetTimeX this does not depend on record order: it looks for the nearest event on each
// side of x. Before the first event the time is 0.
uint16_t InterpolateTimeX(uint8_t staff, int16_t measure, int16_t x, uint8_t voice)
{
    MeasureNode* node = DocumentMeasure(measure);
    const uint8_t* left = nullptr;
    const uint8_t* right = nullptr;
    WalkLiveWhile(node, [&](const uint8_t* r) {
        if (!IsTimedEvent(r, staff, voice))
            return true;
        if (EventX(r) <= x) {
            if (!left || EventX(r) > EventX(left))
                left = r;
        } else if (!right || EventX(r) < EventX(right)) {
            right = r;
        }
        return true;
    });
    if (!left)
        return 0;
    int64_t time;
    if (!right) {
        // Past the last event: in proportion to the measure; a measure without
        // a width gives the end of the last event.
        const int rightEnd = node->attr.contentWidth;
        // At x 300 in a measure 400 wide this gives 720, as 960 corresponds to the right end.
        time = rightEnd > 0 ? int64_t(x) * 960 / rightEnd : int64_t(EventTime(left)) + GetEventTicks(left);
    } else {
        // The left event's own length is spread over the gap, not the difference between the two
        // times. A length of 240 from x 100 to 200 adds 120 at x 150. The right event lies
        // strictly beyond x, so the divisor is above zero.
        time = EventTime(left) +
               int64_t(GetEventTicks(left)) * (x - EventX(left)) / (EventX(right) - EventX(left));
    }
    return static_cast<uint16_t>(time < 0 ? 0 : time > 0xFFFE ? 0xFFFE : time);
}

// Measures the mark's text and anchors it with x, y as the lower left corner. If no context can be
// made, the size is zero and the anchor shrinks to that point.
int16_t GetTempoMarkRect(uint8_t* mark, int32_t x, int32_t y)
{
    if (!mark || EventLength(mark) < 38)
        return 0;
    const int size = EvU16(mark, 34);
    int width = 0, height = 0;
    {
        MeasuringDC dc;
        if (dc.get()) {
            auto noteText = [](uint8_t code, wchar_t* out) {
                int n = 0;
                const unsigned value = code & 0x7F;
                // Unknown note values use glyph 2. Bit 0x80 adds a dot, with a space before it for
                // values 0-2, so at most three characters and the terminator fill the four places.
                out[n++] = TempoNoteGlyphs[value < kTempoNoteValues ? value : 2];
                if (code & 0x80) {
                    if (value <= 2)
                        out[n++] = L' ';
                    out[n++] = L'.';
                }
                out[n] = 0;
                return n;
            };
            auto musicWidth = [&](const wchar_t* text, int n) {
                int w = 0;
                for (int i = 0; i < n; ++i)
                    w += GetGlyphWidth(dc.get(), text[i]);
                return w;
            };
            TEXTMETRICW metrics{};
            wchar_t note[4];
            // Notes are measured a quarter larger than the text: size 12 gives 15.
            dc.Select(MusicFontIndex, static_cast<int16_t>(size * 5 / 4), 0);
            width += musicWidth(note, noteText(mark[28], note));
            const int16_t tempo = EvI16(mark, 30);
            // A tempo of 0 means note equals note, so the second note takes the place of the
            // number.
            if (tempo == 0)
                width += musicWidth(note, noteText(mark[29], note));
            if (GetTextMetricsW(dc.get(), &metrics))
                height = metrics.tmHeight;
            dc.Select(static_cast<int16_t>(EvU16(mark, 32)), static_cast<int16_t>(size), EvU16(mark, 36));
            wchar_t text[24];
            if (tempo)
                swprintf(text, 24, L" = %d", tempo);
            else
                wcscpy(text, L" = ");
            SIZE extent{};
            if (GetTextExtentPoint32W(dc.get(), text, static_cast<int>(wcslen(text)), &extent))
                width += extent.cx;
            // The metrics are those of the font now selected, so each font is asked in turn and
            // the taller one sets the height.
            if (GetTextMetricsW(dc.get(), &metrics) && metrics.tmHeight > height)
                height = metrics.tmHeight;
        }
    }
    return ComputeObjectAnchor(mark, x, y - height, x + width, y);
}

// The notch must lie within both the count at offset 28 and the record's length, so a wrong count
// cannot lead past the end. Each notch has its own x, but all share the top of the object's frame
// as y.
int GetLineY(const uint8_t* mark, int notch, int16_t measure, POINT* point)
{
    if (!mark || !point || notch < 0 || EventLength(mark) < 30 || notch >= EvU16(mark, 28) ||
        30 + 4 * notch + 4 > EventLength(mark))
        return 0;
    RECT frame, second;
    GetObjectFrame(measure, mark, &frame, &second, 0, CurrentView ? CurrentView->currentPage : 0);
    point->x = GetMarkPointX(mark, notch, measure);
    point->y = frame.top;
    return 1;
}
