// Notes on the staff: the one-glyph notes, heads of every shape, accidentals,
// ledger lines, dots and the marks stored with a note; their stems and flags,
// grace slashes, tuplet numbers of single notes, the marker of a picked event,
// articulations, raw notes and the slash notes of rhythm rows.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

#include <algorithm>

namespace {

// Draws single notes from their event records, turning staff positions and layout units into
// device coordinates through RowDrawState and StaffSizeMetrics. DrawNote places the accidental,
// then takes one of three routes: head alone for a beamed note, one combined glyph for a plain
// note, or head with separate stem and flags. Grace slash, stored marks, tuplet number and dots
// follow, each placed from the x and position worked out before. DrawRawNote and DrawRhythmNote
// are shorter routes over the same helpers. Several helpers measure and draw in whatever font is
// selected, so the caller's font choice sets their size.
constexpr int kDurationCodes = 9;   // breve to 128th note
constexpr uint8_t kWholeNote = 1;
constexpr uint8_t kQuarterNote = 3;
constexpr uint8_t kEighthNote = 4;

// Head, stem and flag in one glyph, by duration code; rows: stem up, stem down.
constexpr uint8_t kNoteGlyphs[2][kDurationCodes] = {
    {0x57, 0x77, 0x68, 0x71, 0x65, 0x78, 0x72, 0xC6, 0x8D},
    {0x57, 0x77, 0x48, 0x51, 0x45, 0x58, 0x52, 0xEF, 0x82},
};
// The plain head alone.
constexpr uint8_t kPlainHeads[2][kDurationCodes] = {
    {0x57, 0x77, 0xFA, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6, 0xF6},
    {0x57, 0x77, 0xFA, 0xCF, 0xCF, 0xCF, 0xCF, 0xCF, 0xCF},
};
// Head shapes 1-14: the glyph for a quarter and shorter, and for breve,
// whole and half notes; 0 no glyph.
constexpr uint8_t kShapeHeads[15][2] = {
    {0, 0},       {0xE2, 0xE1}, {0xD1, 0xB1}, {0xD0, 0xAD}, {0xC0, 0xC0}, {0xEB, 0xEB}, {0x9F, 0x9F}, {0xF3, 0xF5},
    {0xE1, 0xE1}, {0x20, 0x20}, {0, 0},       {0, 0},       {0, 0},       {0, 0},       {0, 0},
};
// Has no entry in kShapeHeads: DrawNoteHead draws the plain head and then a circle around it.
constexpr uint8_t kCircledShape = 15;
constexpr uint8_t kCircleGlyph = 0xC0;

// Indexed by the accidental code. Entry 0 means no accidental, and callers check for a code below
// 6 first.
constexpr uint8_t kAccidentalGlyphs[6] = {0, 0x23, 0x62, 0x6E, 0xDC, 0xBA};
constexpr uint8_t kOpenParenthesis = 0x28;
constexpr uint8_t kCloseParenthesis = 0x29;
constexpr uint8_t kDotGlyph = 0x2E;
constexpr uint8_t kLedgerGlyph = 0x5F;
constexpr uint8_t kStemUpGlyph = 0xC7;
constexpr uint8_t kStemDownGlyph = 0xC8;
constexpr uint8_t kFlagUp = 0x6A, kFlagDown = 0x4A;
constexpr uint8_t kExtraFlagUp = 0x6B, kExtraFlagDown = 0x4B;
constexpr uint8_t kGraceSlashUp = 0xF8, kGraceSlashDown = 0xF7;
constexpr uint8_t kTupletDigits[10] = {0xBC, 0xC1, 0xAA, 0xA3, 0xA2, 0xB0, 0xA4, 0xA6, 0xA5, 0xBB};
// Staff positions a rest's tuplet number stands above it, by duration code.
constexpr int kRestTupletLift[kDurationCodes] = {3, 3, 2, 4, 2, 3, 5, 7, 9};
// Flag spacing in points by staff size code.
constexpr int kFlagSpacing[4] = {3, 4, 5, 8};

// Byte 6 of a note.
constexpr uint8_t kOwnStem = 0x08;
constexpr uint8_t kStemless = 0x40;
// Byte 22: the cue-shift bits and the stem carried past the beam.
constexpr int kNoteExtraFlags = 22;
constexpr uint8_t kMixedCueChord = 0x02;
constexpr uint8_t kUnderCueGroup = 0x04;
// Byte 14: marks stored with the note.
constexpr uint8_t kMarkAbove = 0x80;
constexpr uint8_t kMarkBelow = 0x40;
constexpr uint8_t kDotsWide = 0x20;
constexpr int kMarkAboveAt = 24;
constexpr int kMarkBelowAt = 26;

constexpr uint8_t kPercussionClef = 7;
constexpr uint8_t kHandwrittenMusic = 0x08;

uint8_t StemByte(const uint8_t* ev) { return ev[20]; }
uint8_t ShiftByte(const uint8_t* ev) { return ev[21]; }
bool StemDown(const uint8_t* ev) { return (ev[20] & kStemDown) != 0; }
bool IsCue(const uint8_t* ev) { return (ev[6] & kNoteCueSize) != 0; }
bool GraceSlash(const uint8_t* ev) { return (ev[7] & kEventGrace) != 0; }
// A stored length of 0 stands for the default of 7 staff positions, so a stem of length zero can't
// be expressed here.
int StemLength(const uint8_t* ev)
{
    const int length = ev[20] & kStemLengthMask;
    return length ? length : 7;
}

bool Handwritten() { return CurrentDocument && (CurrentDocument->header.flags & kHandwrittenMusic); }

int16_t MusicSize(bool cue) { return cue ? StaffSizeMetrics.cueSize : StaffSizeMetrics.fontSize; }

// Selects the music font at a size and gives back the font it replaced.
class MusicFont {
public:
    MusicFont(HDC dc, int size) : dc_(dc)
    {
        previous_ = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(size), 0);
    }
    ~MusicFont()
    {
        // The destructor runs at the end of the enclosing block, so DrawNoteHead can change size
        // between blocks without nesting selections. A null handle is not put back.
        if (previous_)
            SelectObject(dc_, previous_);
    }
    // Copying is barred because two destructors would each put a font back, the second possibly
    // undoing a later selection.
    MusicFont(const MusicFont&) = delete;
    MusicFont& operator=(const MusicFont&) = delete;

private:
    HDC dc_;
    HFONT previous_;
};

bool IsTablatureStaff(const uint8_t* ev)
{
    const int staff = EventStaff(ev);
    // The staff number comes from the event, so it is checked against the staff count before it
    // indexes CurrentStaves.
    return CurrentStaves && CurrentDocument && staff < CurrentDocument->header.staffCount &&
           CurrentStaves[staff].kind == kStaffTablature;
}

// A percussion staff's note shows its shape only under the percussion clef.
uint8_t ShownShape(const uint8_t* ev)
{
    const uint8_t shape = NoteHead(ev);
    if (shape == 0 || !CurrentStaves || !CurrentDocument)
        return shape;
    const uint8_t staff = EventStaff(ev), row = EventRow(ev);
    // Rows run 0 to 3 in the clef array; a row beyond that keeps its stored shape instead of
    // reading past it.
    if (staff >= CurrentDocument->header.staffCount || row > 3)
        return shape;
    if (CurrentStaves[staff].clef[row] != kPercussionClef || !IsDrumMapAssigned(staff))
        return shape;
    uint16_t clef = 0, key = 0;
    // The staff's own clef entry has already matched, but the clef in force at this measure and x
    // decides. If it is a different one, 0 is returned and the plain head is drawn.
    GetClefAndKeyAt(row, staff, DrawMeasureIndex, EventX(ev), &clef, &key);
    return clef == kPercussionClef ? shape : 0;
}

// Glyph codes written one after another from (x, y).
void DrawMusicText(HDC dc, int x, int y, const uint8_t* codes, int count)
{
    // At most four codes are drawn; the tuplet numbers passed in need up to three.
    wchar_t text[4];
    for (int i = 0; i < count && i < 4; ++i)
        text[i] = static_cast<wchar_t>(0xF000 + codes[i]);
    TextOutW(dc, x, y, text, count < 4 ? count : 4);
}

int MusicTextWidth(HDC dc, const uint8_t* codes, int count)
{
    int width = 0;
    for (int i = 0; i < count; ++i)
        width += GetGlyphWidth(dc, codes[i]);
    return width;
}

} // namespace

// Writes one to three digit glyphs and returns how many; out must have room for three. 12 gives
// 0xC1, 0xAA and returns 2. The number must stay below 1000, since number / 100 indexes the
// ten-entry digit table.
int TupletDigitGlyphs(unsigned number, uint8_t* out)
{
    if (number < 10) {
        out[0] = kTupletDigits[number];
        return 1;
    }
    if (number < 100) {
        out[0] = kTupletDigits[number / 10];
        out[1] = kTupletDigits[number % 10];
        return 2;
    }
    out[0] = kTupletDigits[number / 100];
    out[1] = kTupletDigits[number / 10 % 10];
    out[2] = kTupletDigits[number % 10];
    return 3;
}

// Returns 0 for a duration code past the table, which callers must treat as no glyph.
uint8_t NoteGlyph(uint8_t code, int down)
{
    return code < kDurationCodes ? kNoteGlyphs[down ? 1 : 0][code] : 0;
}

uint8_t PlainHeadGlyph(uint8_t code, int down)
{
    return code < kDurationCodes ? kPlainHeads[down ? 1 : 0][code] : 0;
}

// Returns 0 for shape 0 and shape 15, for which DrawNoteHead turns to the plain head. Column 1
// serves the codes below a quarter: shape 2 gives 0xB1 for a half note and 0xD1 for a quarter.
uint8_t ShapedHeadGlyph(uint8_t shape, uint8_t code)
{
    if (shape == 0 || shape >= kCircledShape)
        return 0;
    return kShapeHeads[shape][code < kQuarterNote ? 1 : 0];
}

// The marker is a square of side width + 5, starting 2 pixels left of the head and centred on its
// position: width 10 gives a side of 15 with its top 7 above the position's y. It is a screen aid,
// so printing skips it.
void DrawSelectedMarker(HDC dc, int x, int position, int width)
{
    if (PrintingFlag)
        return;
    const int left = x - 2;
    const int top = StaffPositionY(position) - (width + 5) / 2;
    FillSmoothRect(dc, left, top, left + width + 5, top + width + 5);
}

// Staff lines lie on the even positions 2 to 10, so ledger lines begin at 12 above and 0 below and
// go on in steps of two as far as the note. Position 15 gets lines at 12 and 14, position -3 gets
// 0 and -2; positions 1 to 11 need none.
void DrawLedgerLines(HDC dc, int x, int position, int headWidth)
{
    if (position <= 11 && position >= 1)
        return;
    const int wl = GetGlyphWidth(dc, kLedgerGlyph);
    // Centres the ledger glyph on the head: half of its extra width goes to each side. Both widths
    // must be measured at the same font size.
    const int xl = x - (wl - headWidth) / 2;
    const int lift = PrintingFlag ? 0 : 1;
    if (position > 11) {
        for (int q = 12; q <= position; q += 2)
            DrawMusicGlyph(dc, xl, StaffPositionY(q) - lift, kLedgerGlyph);
    } else {
        for (int q = 0; q >= position; q -= 2)
            DrawMusicGlyph(dc, xl, StaffPositionY(q) - lift, kLedgerGlyph);
    }
}

void DrawNoteHead(HDC dc, int x, uint8_t* event)
{
    const uint8_t code = EventDurationCode(event);
    if (code >= kDurationCodes)
        return;
    const uint8_t shape = ShownShape(event);
    const bool cue = IsCue(event);
    const int position = EventStaffPosition(event);
    // Stays 0 for shapes without a glyph. Then nothing is drawn for the head and width remains 0
    // for the ledger lines and marker.
    uint8_t glyph = ShapedHeadGlyph(shape, code);
    if (shape == 0 || shape == kCircledShape)
        glyph = PlainHeadGlyph(code, StemDown(event));
    const int size = MusicSize(cue);
    const int y = StaffPositionY(position);
    int width = 0;
    {
        MusicFont font(dc, size);
        if (glyph) {
            DrawMusicGlyph(dc, x, y, glyph);
            width = GetGlyphWidth(dc, glyph);
        }
    }
    if (shape == kCircledShape) {
        MusicFont font(dc, 2 * size);
        // Starting half a head width to the left centres a double-size glyph over the head,
        // provided its normal width equals that of the head.
        DrawMusicGlyph(dc, x - width / 2, y, kCircleGlyph);
    }
    {
        // The normal size is selected again because DrawLedgerLines draws and measures in the
        // current font.
        MusicFont font(dc, size);
        DrawLedgerLines(dc, x, position, width);
    }
    if (EventPicked(event))
        DrawSelectedMarker(dc, x, position, width);
}

// Builds a stem from a repeated glyph, from the head at y1 towards the tip at y2. The last copy
// goes exactly at end, overlapping the one before instead of overshooting: with step 8, y1 = 100
// and y2 = 130, copies stand at 100, 108, 116 and 120.
void DrawStemGlyphs(HDC dc, int x, int y1, int y2, int cue)
{
    int step = ScaleX(RowDrawState.staffSpace);
    if (cue)
        step = step * 7 / 10;
    // A step of zero would keep the loops below from ending.
    if (step <= 0)
        return;
    if (y2 > y1) {
        const int end = y2 - 2 - step;
        for (int y = y1; y < end; y += step)
            DrawMusicGlyph(dc, x, y, kStemDownGlyph);
        DrawMusicGlyph(dc, x, end, kStemDownGlyph);
    } else {
        const int end = y2 + ScaleY(1) + step;
        for (int y = y1; y > end; y -= step)
            DrawMusicGlyph(dc, x, y, kStemUpGlyph);
        DrawMusicGlyph(dc, x, end, kStemUpGlyph);
    }
}

void DrawStemAndFlags(HDC dc, int x, uint8_t* event, uint8_t code, uint8_t shape, int cue)
{
    if (code >= kDurationCodes)
        return;
    int p = EventStaffPosition(event);
    int length = StemLength(event);
    if (cue)
        length -= 2;
    uint8_t flagCode = code;
    if (GraceSlash(event)) {
        // A slashed grace note shows a single eighth flag whatever its duration. From code 6 on
        // its stem shrinks by two positions per code: -2 for 6, -4 for 7.
        flagCode = kEighthNote;
        if (code > 5)
            length += 2 * (5 - code);
    }
    const bool down = StemDown(event);
    // These shapes join the stem at another height, so the start moves while the tip stays. Shape
    // 3 with stem up at position 5 and length 7 starts at 6 with length 6, and both end at 12.
    if (shape == 2) {
        p -= 1;
        length += down ? -1 : 1;
    } else if (shape == 3 || shape == 4 || shape == 5 || shape == 7) {
        p += down ? -1 : 1;
        length -= 1;
    }
    if (down)
        length = -length;
    const int y1 = StaffPositionY(p) + (PrintingFlag && shape == 0 ? 1 : 0);
    const int y2 = StaffPositionY(p + length);
    if (IsTablatureStaff(event)) {
        if (down) {
            DrawLineSegment(dc, x, y1, x, y2 - 1);
        } else {
            // Tablature stems are plain lines. A stem up is moved to the right edge of the stem
            // glyph's width; a stem down stays at x.
            const int sx = x + GetGlyphWidth(dc, kStemUpGlyph) - 1;
            DrawLineSegment(dc, sx, y2, sx, y1 - 1);
        }
    } else {
        DrawStemGlyphs(dc, x, y1, y2, cue);
    }
    if (flagCode < kEighthNote)
        return;
    int g = ScaleY(static_cast<int16_t>(kFlagSpacing[StaffSizeMetrics.code & 3]));
    if (cue)
        g = g * 7 / 10;
    // Flag glyphs are placed relative to the default stem, so at length 7 they go at the note's
    // own position and a stem of 9 raises them by 2. A cue stem was shortened by 2 above, hence 5
    // here.
    const int drop = cue ? 5 : 7;
    if (down) {
        length += drop;
        // Further flags are stacked from the tip back towards the head, so the direction turns
        // with the stem.
        g = -g;
    } else {
        length -= drop;
    }
    // Codes 4 and 5 both draw one flag, but with different glyphs; from there each code adds one,
    // up to four for code 8.
    const int flags = flagCode == kEighthNote ? 1 : flagCode - 4;
    const uint8_t first = flagCode == kEighthNote ? (down ? kFlagDown : kFlagUp) : (down ? kExtraFlagDown : kExtraFlagUp);
    int y = StaffPositionY(p + length);
    for (int i = 0; i < flags; ++i, y += g)
        DrawMusicGlyph(dc, x, y, first);
}

void DrawGraceSlash(HDC dc, int x, uint8_t* event)
{
    if (event[6] & kStemless)
        return;
    const uint8_t code = EventDurationCode(event);
    // The slash glyph sits at the note's position for the default length 7, so just the difference
    // from 7 moves it. The shortening for codes above 5 must match the one in DrawStemAndFlags, or
    // slash and stem drift apart.
    int length = StemLength(event) - 7;
    if (code > 5)
        length += 2 * (5 - code);
    uint8_t glyph = kGraceSlashUp;
    if (StemDown(event)) {
        length = -length;
        glyph = kGraceSlashDown;
    }
    DrawMusicGlyph(dc, x, StaffPositionY(EventStaffPosition(event) + length), glyph);
}

void DrawTupletNumber(HDC dc, uint8_t* event, int x, int position)
{
    int q;
    if (EventKind(event) == KindRest) {
        const uint8_t code = EventDurationCode(event);
        q = position + (code < kDurationCodes ? kRestTupletLift[code] : 0);
    } else if (StemDown(event)) {
        // With the stem down the number stands just above the head. With the stem up it clears the
        // tip by one position, a stored length of 0 counting as 7 and giving 8.
        q = position + 2;
    } else {
        const int length = StemByte(event) & kStemLengthMask;
        q = position + (length ? length + 1 : 8);
    }
    uint8_t digits[3];
    // The number shown is what remains above the low four bits: 0x32 prints 3.
    const int count = TupletDigitGlyphs(EventTuplet(event) >> 4, digits);
    DrawMusicText(dc, x, StaffPositionY(q), digits, count);
}

void DrawArticulation(HDC dc, int x, int position, int kind, int cue)
{
    const ArticulationGlyph glyphs = ArticulationGlyphs(static_cast<unsigned>(kind));
    if (!glyphs.first)
        return;
    const bool handwritten = Handwritten();
    const int16_t handFace = RequiredFaceIndexes[kFaceInkScript];
    // The handwritten face needs both the document's flag and a loaded face; a negative index
    // falls back to the ordinary face for the kind.
    const bool hand = handwritten && handFace >= 0;
    int16_t face = MusicFontIndex;
    int size = StaffSizeMetrics.fontSize;
    const bool text = kind >= 49 && kind <= 64;
    if (kind >= 54 && kind <= 56) {
        face = hand ? handFace : RequiredFaceIndexes[kFaceTahoma];
        size = ScaleY(hand ? 12 : 10);
    } else if (kind >= 49 && kind <= 53) {
        face = hand ? handFace : RequiredFaceIndexes[kFaceTimes];
        size = ScaleY(11);
    } else if (kind >= 57 && kind <= 64) {
        face = hand ? handFace : RequiredFaceIndexes[kFaceTimes];
        size = ScaleY(10);
    }
    // A face that was not found has a negative index; index 0 is used instead.
    if (face < 0)
        face = 0;
    if (cue)
        size = size * 7 / 10;
    HFONT previous = SelectScoreFont(face, dc, static_cast<int16_t>(size), 0);
    const int half = GetGlyphWidth(dc, glyphs.first) / 2;
    const int y = StaffPositionY(position);
    if (text) {
        // Kinds 49 to 64 are characters of a text face, written as they are instead of through the
        // music font.
        const wchar_t c = glyphs.first;
        TextOutW(dc, x - half, y, &c, 1);
    } else {
        DrawMusicGlyph(dc, x - half, y, glyphs.first);
    }
    if (kind == 47) {
        // Kind 47 lines up the right edges of its two glyphs, both ending at x + half.
        DrawMusicGlyph(dc, x + half - GetGlyphWidth(dc, glyphs.second), y, glyphs.second);
    } else if (kind >= 57 && kind <= 64) {
        const int width = std::max(1, ScaleX(1) / 2);
        // The pen takes the text colour, so the ring matches its character, and the hollow brush
        // leaves that character visible inside.
        HPEN pen = CreatePen(PS_SOLID, width, GetTextColor(dc));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        // The ring spans 12 points plus a pixel, with a quarter of its height below the baseline
        // value y. If 12 points scale to 16 pixels, it runs from x - 8 to x + 9 and from y - 13 to
        // y + 4.
        const int left = x - ScaleX(12) / 2;
        const int right = left + ScaleX(12) + 1;
        const int bottom = y + ScaleY(12) / 4;
        const int top = bottom - ScaleY(12) - 1;
        DrawSmoothEllipse(dc, left, top, right, bottom);
        SelectObject(dc, oldBrush);
        // The old pen must be selected again before the new one is deleted, since GDI can't delete
        // a pen in use by a device context.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else if (glyphs.second) {
        const unsigned w = static_cast<unsigned>(GetGlyphWidth(dc, glyphs.second));
        // Other pairs centre the second glyph on x as well, secondOffset staff positions away from
        // the first.
        DrawMusicGlyph(dc, x - static_cast<int>(w / 2), StaffPositionY(position + glyphs.secondOffset), glyphs.second);
    }
    if (previous)
        SelectObject(dc, previous);
}

void DrawNoteMarks(HDC dc, int x0, uint8_t* event)
{
    // The marks are read from bytes 24 to 27, so records shorter than a full note are left alone.
    if (EventLength(event) < kNoteLength)
        return;
    const bool rest = EventKind(event) == KindRest;
    const bool up = rest || !StemDown(event);
    uint8_t c = EventDurationCode(event);
    // Rests and notes shorter than a quarter are measured with the quarter's glyph, because the
    // glyphs of shorter notes include flags and would push the centre to the right.
    if (rest || c > kQuarterNote)
        c = kQuarterNote;
    const int w = GetGlyphWidth(dc, kNoteGlyphs[0][c]);
    const int h = (w - 1) / 2;
    const int X = x0 + h;
    const int q = RowDrawState.staffSpace / 4;
    const int cue = IsCue(event) ? 1 : 0;
    const int position = EventStaffPosition(event);
    auto isStemMark = [](int m) { return m == 3 || m == 65 || m == 66 || m == 67; };
    // How far a mark moves back towards the head when it sits on the stem. With a staff space of
    // 8, q is 2: mark 3 moves 2 positions, 65 moves 6, 66 moves 4 and 67 stays.
    auto stemMarkShift = [q](int m) { return m == 3 ? q : m == 65 ? 3 * q : m == 66 ? 2 * q : 0; };
    auto onInnerLine = [](int p) { return p % 2 == 0 && p >= 2 && p <= 10; };
    const bool stemUpNote = up && !rest;
    if (event[14] & kMarkAbove) {
        const int m = event[kMarkAboveAt] & 0x7F;
        // The low five bits of the second byte are the distance, counted from the position next to
        // the head.
        int p = position + (event[kMarkAboveAt + 1] & 0x1F) + 1;
        int x;
        if (c <= kWholeNote) {
            x = X;
        } else if (isStemMark(m) && up) {
            p -= stemMarkShift(m);
            // An up stem stands at the right of the head, so a stem mark is centred there instead
            // of over the head.
            x = X + h;
        } else {
            if (isStemMark(m) || m == 28 || m == 29) {
                // A mark that would fall on a staff line moves one position outwards: a note at 5
                // with distance 0 gives 6, which becomes 7.
                if (onInnerLine(p))
                    p += 1;
            }
            x = stemUpNote ? X + h : X;
        }
        DrawArticulation(dc, x, p, m, cue);
    }
    if (event[14] & kMarkBelow) {
        const int m = event[kMarkBelowAt] & 0x7F;
        // Mirrors the mark above: distance counts downwards, a mark on a line moves down, and a
        // down stem is met at the left edge x0.
        int p = position - (event[kMarkBelowAt + 1] & 0x1F) - 1;
        int x;
        if (c <= kWholeNote) {
            x = X;
        } else if (isStemMark(m) && !up) {
            p += stemMarkShift(m);
            x = x0;
        } else {
            if (isStemMark(m) || m == 28 || m == 29) {
                if (onInnerLine(p))
                    p -= 1;
            }
            x = up ? X : x0;
        }
        DrawArticulation(dc, x, p, m, cue);
    }
}

void DrawNote(HDC dc, uint8_t* event, MeasureNode*)
{
    const uint8_t code = EventDurationCode(event);
    // A duration code is a nibble: the codes past the 128th note have no glyph.
    if (code >= kDurationCodes)
        return;
    const bool cue = IsCue(event);
    const int space = RowDrawState.staffSpace;
    int s = space;
    bool cueShift = false;
    HFONT previous = nullptr;
    const uint8_t extra = event[kNoteExtraFlags];
    if (cue) {
        previous = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.cueSize, 0);
        // A cue note's spacing shrinks to seven tenths along with its font, so accidentals, head
        // shifts and dots keep their proportions.
        s = space * 7 / 10;
        cueShift = (extra & kMixedCueChord) || (NoteBeamed(event) && !(extra & kUnderCueGroup));
    }
    int X = ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + EventX(event)));
    if (code == kWholeNote)
        X -= ScaleX(2);
    const int position = EventStaffPosition(event);
    const int Y = StaffPositionY(position);
    const int S = ScaleX(static_cast<int16_t>(s));
    const bool down = StemDown(event);

    // Accidental, left of the head.
    const uint8_t accidental = NoteAccidental(event);
    // The note ending a tie repeats no accidental unless it is flagged as a courtesy one.
    if (accidental != 0 && accidental < 6 && (!NoteEndsTie(event) || (event[6] & kNoteCourtesy))) {
        int k = NoteAccidentalColumn(event);
        int extraUnit = ScaleX(1);
        // Beyond the staff the accidental must clear the ledger line, so column 0 becomes column 1
        // and the small extra gap is dropped. With S = 8, width 6 and a unit of 1 the offset grows
        // from 7 to 10.
        if (k == 0 && (position < 1 || position > 11)) {
            k = 1;
            extraUnit = 0;
        }
        const uint8_t glyph = kAccidentalGlyphs[accidental];
        const int width = GetGlyphWidth(dc, glyph);
        const int offset = k * S / 2 + width + extraUnit;
        if (event[7] & kEventCautionary) {
            const int open = GetGlyphWidth(dc, kOpenParenthesis);
            // Makes room for both parentheses to the left. If they are equally wide, the closing
            // one ends where a bare accidental would end, so the gap to the head is unchanged.
            const int xl = X - 2 * open - offset;
            DrawMusicGlyph(dc, xl, Y + S, kOpenParenthesis);
            DrawMusicGlyph(dc, xl + open, Y, glyph);
            DrawMusicGlyph(dc, xl + open + width, Y + S, kCloseParenthesis);
        } else {
            DrawMusicGlyph(dc, X - offset, Y, glyph);
        }
    }

    // A cue head beside full-size heads of its chord moves by the difference
    // of the two head widths.
    int d = 0;
    if (cue && cueShift && !down) {
        const int cueWidth = GetGlyphWidth(dc, kGlyphFilledHead);
        HFONT full = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.fontSize, 0);
        d = GetGlyphWidth(dc, kGlyphFilledHead) - cueWidth;
        // The handle in full is the font that was replaced, the cue font, so this returns to cue
        // size before the head is drawn.
        SelectObject(dc, full);
    }

    const uint8_t shift = ShiftByte(event);
    // Done after the accidental, which is therefore placed from the unshifted x whichever side the
    // head moves to.
    if (shift & kHeadShiftedRight)
        X += S;
    if (shift & kHeadShiftedLeft)
        X -= S;

    const uint8_t shape = NoteHead(event);
    const bool beamed = NoteBeamed(event);
    // For a beamed note just the head is drawn here, unless its own-stem flag is set.
    const bool drawnByBeam = beamed && !(event[6] & kOwnStem);
    const bool stemless = (event[6] & kStemless) != 0;
    if (drawnByBeam) {
        DrawNoteHead(dc, X + d, event);
    } else if ((StemByte(event) & 0x7F) == 0 && shape == 0 && !stemless) {
        // Slashed grace notes use the combined eighth glyph whatever their duration, as
        // DrawStemAndFlags does with its flag.
        const uint8_t glyphCode = GraceSlash(event) ? kEighthNote : code;
        DrawMusicGlyph(dc, X, Y, kNoteGlyphs[down ? 1 : 0][glyphCode]);
        // Measured on the plain head, because the combined glyph's width may include the flag and
        // would put the ledger lines off centre.
        DrawLedgerLines(dc, X, position, GetGlyphWidth(dc, kPlainHeads[down ? 1 : 0][glyphCode]));
        if (EventPicked(event))
            DrawSelectedMarker(dc, X, position, ScaleX(static_cast<int16_t>(space)));
    } else {
        DrawNoteHead(dc, X + d, event);
        if (!(StemByte(event) & kStemNone) && !(shift & (kHeadShiftedLeft | kHeadShiftedRight)) && !stemless &&
            code > kWholeNote)
            DrawStemAndFlags(dc, X, event, code, shape, cue);
    }
    if (GraceSlash(event) && !drawnByBeam)
        DrawGraceSlash(dc, X, event);

    if (event[14] & (kMarkAbove | kMarkBelow))
        DrawNoteMarks(dc, X, event);

    if (EventTuplet(event) && !beamed && !stemless)
        DrawTupletNumber(dc, event, X, position);

    const int dots = EventDots(event);
    if (dots) {
        HFONT dotFont = nullptr;
        if (cue && cueShift)
            dotFont = SelectScoreFont(MusicFontIndex, dc, StaffSizeMetrics.cueSize, 0);
        // Dot place 6 means level with the head; 7 is one position higher and 5 one lower.
        const int y = StaffPositionY(position + EventDotPlace(event) - 6);
        int x = X + d;
        // Takes back the head shift, so dots of shifted and unshifted notes at the same x line up
        // in one column.
        if (shift & kHeadShiftedRight)
            x -= S;
        if (shift & kHeadShiftedLeft)
            x += S;
        // Moves past the head first; a whole note gets half as much again for its wider head.
        x += code == kWholeNote ? S * 3 / 2 : S;
        if (event[14] & kDotsWide)
            x += S;
        for (int i = 0; i < dots; ++i) {
            // The gap is added before each dot, the first included. With S = 8 and no other shift,
            // dots stand 13 and 18 to the right of X.
            x += (S + 1) / 2 + 1;
            DrawMusicGlyph(dc, x, y, kDotGlyph);
        }
        if (dotFont)
            SelectObject(dc, dotFont);
    }
    if (previous)
        SelectObject(dc, previous);
}

void DrawRawNote(HDC dc, uint8_t* event)
{
    // Saves the whole device state, so the grey text colour for an inactive event is undone by
    // RestoreDC at the end.
    const int saved = SaveDC(dc);
    if (!EventActiveFlag)
        SetTextColor(dc, RGB(127, 127, 127));
    const int s = RowDrawState.staffSpace;
    int xs = RowDrawState.contentLeft + EventX(event);
    if (ShiftByte(event) & kHeadShiftedRight)
        xs += s;
    if (ShiftByte(event) & kHeadShiftedLeft)
        xs -= s;
    const int X = ScaleWideX(xs);
    const int position = EventStaffPosition(event);
    const int Y = StaffPositionY(position);
    const uint8_t accidental = NoteAccidental(event);
    // Works in half staff spaces without measuring the glyph: column 0 lies one full space to the
    // left. Ties and courtesy flags are not consulted.
    if (accidental != 0 && accidental < 6)
        DrawMusicGlyph(dc, X - ScaleX(static_cast<int16_t>((NoteAccidentalColumn(event) + 2) * s / 2)), Y,
                       kAccidentalGlyphs[accidental]);
    // The same filled head is drawn for every duration, with no stem, flag or dots.
    DrawMusicGlyph(dc, X, Y, kGlyphFilledHead);
    DrawLedgerLines(dc, X, position, GetGlyphWidth(dc, kGlyphFilledHead));
    if (EventPicked(event))
        DrawSelectedMarker(dc, X, position, StaffSizeMetrics.headWidth);
    RestoreDC(dc, saved);
}

void DrawRhythmNote(HDC dc, uint8_t* event, int)
{
    const int X = ScaleX(static_cast<int16_t>(RowDrawState.contentLeft + EventX(event)));
    // The event itself changes: the default stem length and the slash head.
    event[20] &= kStemDown;
    SetNoteHead(event, 7);
    const uint8_t code = EventDurationCode(event);
    DrawNoteHead(dc, X, event);
    const uint8_t flags = event[6];
    // No stem for breves, whole notes, shifted heads or stemless notes, nor for beamed notes
    // without their own stem.
    if (code > kWholeNote && !(ShiftByte(event) & (kHeadShiftedLeft | kHeadShiftedRight)) && !(flags & kStemless) &&
        !((flags & kNoteBeamed) && !(flags & kOwnStem)))
        DrawStemAndFlags(dc, X, event, code, 7, 0);
    const int dots = EventDots(event);
    if (dots) {
        const int D = ScaleX(RowDrawState.staffSpace);
        int x = X + D;
        if ((event[14] & kDotsWide) && !(ShiftByte(event) & kHeadShiftedRight))
            x += D;
        // Dots stand at the fixed staff position 10, whatever the note's own position or dot
        // place.
        const int y = StaffPositionY(10);
        for (int i = 0; i < dots; ++i) {
            x += (D + 1) / 2 + 1;
            DrawMusicGlyph(dc, x, y, kDotGlyph);
        }
    }
    // Beamed and stemless notes are left out, as in DrawNote.
    if (EventTuplet(event) && !(flags & (kNoteBeamed | kStemless)))
        DrawTupletNumber(dc, event, X, EventStaffPosition(event));
}
