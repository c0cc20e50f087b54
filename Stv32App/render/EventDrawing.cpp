// Event drawing: the dispatch of one event record to the drawer of its kind,
// with its colour and dimming, the clefs, key signatures and the staff-size
// metrics of the row being drawn.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

// Clef codes 0-7; code 8 is the tablature clef, drawn as text.
constexpr uint8_t kClefTablature = 8;
// Named because DrawClef leaves these two where the table puts them, while other clefs get a
// one-pixel lift on screen.
constexpr uint8_t kClefAlto = 2;
constexpr uint8_t kClefTenor = 3;
constexpr uint8_t kOctaveMarkGlyph = 0xA5;

struct ClefShape {
    uint8_t glyph;
    int8_t position;          // staff position of the glyph's baseline at full size
    int8_t reducedPosition;   // ... at three quarters
    // One step is three sixteenths of the font size, added to y in DrawClef. At font size 24 a
    // correction of 1 gives (24 * 3 + 8) / 16 = 5 and a correction of 3 gives 14.
    int8_t correction;        // reduced-size correction step
    int8_t octavePosition;    // 0: no octave mark
    int8_t reducedOctavePosition;
    int8_t octaveDivisor;     // the mark stands at x + clef width / divisor
};
constexpr ClefShape kClefs[8] = {
    {0x26, 2, 4, 1, 0, 0, 0},     // treble
    {0x3F, 2, 8, 3, 0, 0, 0},     // bass
    {0x42, 2, 6, 2, 0, 0, 0},     // alto
    {0x42, 4, 8, 2, 0, 0, 0},     // tenor
    {0x26, 2, 4, 1, 13, 11, 3},   // treble, octave up
    {0x26, 2, 4, 1, -3, -1, 2},   // treble, octave down
    {0x3F, 2, 8, 3, 1, 3, 4},     // bass, octave down
    {0x2F, 4, 6, 1, 0, 0, 0},     // percussion
};

// Key signatures: accidental i stands at staff position 10 - v, v from the
// row of the clef.
constexpr int8_t kFlatSteps[4][7] = {
    {4, 1, 5, 2, 6, 3, 7}, {6, 3, 7, 4, 8, 5, 9}, {5, 2, 6, 3, 7, 4, 8}, {3, 0, 4, 1, 5, 2, 6}};
// Treble sharps begin with 0 and 3, so the first stands at position 10 and the second at 7. The
// order within a row matters, because KeyWriter draws part of a row by start and count.
constexpr int8_t kSharpSteps[4][7] = {
    {0, 3, -1, 2, 5, 1, 4}, {2, 5, 1, 4, 7, 3, 6}, {1, 4, 0, 3, 6, 2, 5}, {6, 2, 5, 1, 4, 0, 3}};
// Indexed by clef code: both octave trebles and the percussion clef share the treble row, and the
// octave bass shares the bass row.
constexpr int kKeyRowOfClef[8] = {0, 1, 2, 3, 0, 0, 1, 0};
// Code 0 has no accidentals, 1 to 7 are that many flats, and 8 to 14 are one to seven sharps, so
// the sharp count is the code less 7.
constexpr uint8_t kMaxKeyCode = 14;
constexpr uint8_t kSharpGlyph = 0x23;
constexpr uint8_t kFlatGlyph = 0x62;
constexpr uint8_t kNaturalGlyph = 0x6E;

constexpr uint8_t kCancellingNaturals = 0x10;
constexpr uint8_t kKeyHidden = 0x01;   // key record flag byte 6

// Tools whose records are shown at full colour only in their own line.
constexpr uint8_t kLyricTool = '1';
constexpr uint8_t kChordTool = '2';

// Positions count half staff spaces upwards from baseY, in points. The division truncates toward
// zero, so the two rounding terms differ to send halves upwards on both sides: with space 5,
// position 3 (7.5) gives baseY - 8 and position -3 gives baseY + 7.
int PositionFromPoints(int baseY, int space, int position)
{
    const int r = position > 0 ? 4 : position < 0 ? -3 : 0;
    return baseY - (position * space * 4 + r) / 8;
}

// Draws accidentals left to right from X, a staff step apart.
class KeyWriter {
public:
    KeyWriter(HDC dc, int x, int step, int row) : dc_(dc), x_(x), step_(step), row_(row) {}

    // Both runs take a start index, so a cancelled key can show its kept accidentals first and
    // then naturals at the places of the dropped ones.
    void Flats(int from, int count, uint8_t glyph) { Run(kFlatSteps[row_], from, count, glyph); }
    void Sharps(int from, int count, uint8_t glyph) { Run(kSharpSteps[row_], from, count, glyph); }
    // Half a step of extra room between the naturals of the old key and the accidentals of the new
    // one.
    void Gap() { x_ += step_ / 2; }

private:
    void Run(const int8_t* steps, int from, int count, uint8_t glyph)
    {
        // The limit of 7 keeps the index inside the row whatever start and count are passed.
        for (int i = from; i < from + count && i < 7; ++i) {
            DrawMusicGlyph(dc_, x_, StaffPositionY(10 - steps[i]), glyph);
            x_ += step_;
        }
    }

    HDC dc_;
    int x_;
    int step_;
    int row_;
};

// With no document open the answer is no. The flag governs changes to a key with accidentals; a
// change to key 0 shows its naturals regardless.
bool CancellingNaturals()
{
    return CurrentDocument && (CurrentDocument->header.flags & kCancellingNaturals);
}

// Whether an event is drawn at full colour.
bool EventIsActive(const uint8_t* event)
{
    // A deleted event is inactive even without a view, so this test comes first.
    if (EventDeleted(event))
        return false;
    if (!CurrentView)
        return true;
    const ViewState& view = *CurrentView;
    const uint8_t voice = EventVoice(event);
    const uint8_t kind = EventKind(event);
    if (kind == KindLyric || kind == KindChordSymbol) {
        if (kind == KindLyric && view.tool == kLyricTool) {
            const uint16_t line = view.chordFields[0] == 0xFFFF ? 0 : view.chordFields[0];
            return voice == line;
        }
        if (kind == KindChordSymbol && view.tool == kChordTool)
            return voice == view.chordFields[1];
        // Outside their own tool, lyrics and chord symbols dim only when single-voice mode is on
        // and the current voice is not 0.
        return view.singleVoiceMode == 0 || view.currentVoice == 0;
    }
    if (view.singleVoiceMode == 0)
        return true;
    // The mode value doubles as a bit mask: only the voice bits it contains are compared with the
    // current voice.
    return (voice & view.singleVoiceMode) == view.currentVoice;
}

} // namespace

// Sets the sizes that the drawers in this row read. The head width is measured in the font the
// context holds at the call, so the music font has to be selected beforehand. The mask keeps the
// table index within 0 to 3.
void SetStaffSizeMetrics(uint16_t code, HDC dc)
{
    StaffSizeMetricsRecord& metrics = StaffSizeMetrics;
    metrics.code = code & 3;
    metrics.fontSize = ScaleY(StaffSizeTable[kStaffNotes][metrics.code].fontSize);
    metrics.cueSize = static_cast<int16_t>(metrics.fontSize * 7 / 10);
    metrics.headWidth = static_cast<int16_t>(GetGlyphWidth(dc, kGlyphFilledHead) - 1);
}

void DrawClef(HDC dc, int16_t x, uint8_t code, int reduced)
{
    if (code == kClefTablature) {
        DrawTablatureClef(dc, x);
        return;
    }
    // Codes past the table (from files) draw nothing.
    if (code > kClefTablature)
        return;
    const ClefShape& clef = kClefs[code];
    const int X = ScaleX(x);
    const int F = StaffSizeMetrics.fontSize;
    HFONT previous = nullptr;
    int y;
    // Full size uses the font already selected. The reduced form selects a three-quarter font and
    // takes the reduced position plus its correction.
    if (!reduced) {
        y = StaffPositionY(clef.position);
        if (!PrintingFlag && code != kClefAlto && code != kClefTenor)
            y -= 1;
    } else {
        previous = SelectScoreFont(MusicFontIndex, dc, static_cast<int16_t>(F * 3 / 4), 0);
        y = StaffPositionY(clef.reducedPosition) + (clef.correction * F * 3 + 8) / 16;
    }
    DrawMusicGlyph(dc, X, y, clef.glyph);
    if (clef.octavePosition != 0) {
        // Measured while the clef's font is still selected, so the octave mark's offset follows
        // the reduced width too.
        const int width = GetGlyphWidth(dc, clef.glyph);
        int points = PositionFromPoints(RowDrawState.baseY, RowDrawState.staffSpace,
                                        reduced ? clef.reducedOctavePosition : clef.octavePosition);
        // Small adjustments in points, made before scaling. The octave treble up (code 4) moves by
        // 2 at font size 24 or 36 and by 1 otherwise; the octave bass does not move.
        if (reduced && code != 6) {
            points += 1;
            if (F == 24)
                points += 1;
            if (code == 4 && F == 36)
                points += 1;
        }
        DrawMusicGlyph(dc, X + width / clef.octaveDivisor, ScaleY(static_cast<int16_t>(points)), kOctaveMarkGlyph);
    }
    // Stays null at full size, where no font was changed.
    if (previous)
        SelectObject(dc, previous);
}

void DrawKeySignature(HDC dc, int16_t x, uint8_t key, uint8_t previous, uint8_t clef)
{
    // Codes from files may lie outside the tables: such a key draws nothing.
    if (RowDrawState.rowKind != kStaffNotes || key > kMaxKeyCode || previous > kMaxKeyCode ||
        clef >= kClefTablature)
        return;
    KeyWriter out(dc, ScaleX(x), ScaleX(RowDrawState.staffSpace), kKeyRowOfClef[clef]);
    const bool cancel = CancellingNaturals();
    const int k = key, p = previous;
    // A change to key 0 consists of naturals alone. Previous code 10 gives three at the sharp
    // places; previous code 0 gives a count of zero and draws nothing.
    if (k == 0) {
        if (p >= 8)
            out.Sharps(0, p - 7, kNaturalGlyph);
        else
            out.Flats(0, p, kNaturalGlyph);
    } else if (k <= 7) {
        // Fewer flats than before: going from 5 to 2 draws flats 0 and 1, then naturals at places
        // 2 to 4.
        if (p <= 7 && k < p && cancel) {
            out.Flats(0, k, kFlatGlyph);
            out.Flats(k, p - k, kNaturalGlyph);
        } else if (p >= 8 && cancel) {
            out.Sharps(0, p - 7, kNaturalGlyph);
            out.Gap();
            out.Flats(0, k, kFlatGlyph);
        } else {
            out.Flats(0, k, kFlatGlyph);
        }
    } else {
        // From flats to sharps the whole old key is cancelled first, since the two kinds share no
        // accidentals.
        if (p >= 1 && p <= 7 && cancel) {
            out.Flats(0, p, kNaturalGlyph);
            out.Gap();
            out.Sharps(0, k - 7, kSharpGlyph);
        } else if (p >= 8 && k < p && cancel) {
            // The sharp counterpart: from code 12 to code 9, two sharps are followed by three
            // naturals starting at place 2.
            out.Sharps(0, k - 7, kSharpGlyph);
            out.Sharps(k - 7, p - k, kNaturalGlyph);
        } else {
            out.Sharps(0, k - 7, kSharpGlyph);
        }
    }
}

void DrawEvent(uint8_t* event, SystemStaffEntry* entry, HDC dc, MeasureNode* measure, int16_t measureIndex)
{
    // Whatever fonts, pens or colours the drawers leave selected is undone by the matching
    // RestoreDC, so one event cannot affect the next.
    const int saved = SaveDC(dc);
    const bool active = EventIsActive(event);
    // Set before the dispatch so that it describes the event being drawn.
    EventActiveFlag = active ? 1 : 0;
    const uint8_t kind = EventKind(event);
    if (ColorDisplayFlag) {
        // Clefs and keys take their row's class, inactive events the
        // inactive class; every other event names its colour itself.
        if (!active && !PrintingFlag)
            SelectObjectColor(dc, kColorInactiveVoice, 1);
        else if ((kind == KindClef || kind == KindKey) && entry)
            SelectObjectColor(dc, kColorFirstStaffRow + entry->index, 1);
        else
            SelectIndexColor(dc, EventColour(event));
    }
    DrawMeasureIndex = measureIndex;
    switch (kind) {
    case KindClef:
        DrawClef(dc, static_cast<int16_t>(RowDrawState.contentLeft + EventX(event)), ClefCode(event), 1);
        // Kept for the key signatures that follow in the row, whose accidentals are placed by the
        // current clef.
        RowDrawState.clef = ClefCode(event);
        break;
    case KindKey: {
        // Has to be read before the next statement overwrites the row's key. A record without its
        // own previous code cancels the key in force so far.
        const uint8_t previous = KeyHoldsPrevious(event) ? KeyPreviousCode(event) : RowDrawState.key;
        RowDrawState.key = KeyCode(event);
        // A hidden key draws nothing but has already become the row's key, so a later change still
        // starts from it.
        if (!(event[6] & kKeyHidden)) {
            // Without a view or settings the offset becomes 0 and the signature stands at
            // eventStartX itself.
            const int spacingUnit = CurrentView ? CurrentView->largestLineSpace : 0;
            const int keyRoom = CurrentSettings ? CurrentSettings->measureSpacing[1] : 0;
            DrawKeySignature(dc, static_cast<int16_t>(RowDrawState.eventStartX + keyRoom * spacingUnit / 2),
                             KeyCode(event), previous, RowDrawState.clef);
        }
        break;
    }
    case KindTie:
        DrawTie(dc, event);
        break;
    case KindBeamGroup:
        DrawBeamGroup(dc, event, measure, entry);
        break;
    case KindMark:
        if (MarkCode(event) >= kFirstGraphicMarkCode && MarkCode(event) <= kLastGraphicMarkCode)
            DrawMarkObject(dc, event, nullptr);
        else
            DrawSymbolMark(dc, event, static_cast<int16_t>(EventX(event) + RowDrawState.measureLeft),
                           MarkVertical(event), 0);
        break;
    case KindLyric:
        DrawLyric(entry, dc, event);
        break;
    case KindChordSymbol:
        DrawChordSymbol(event, entry, dc);
        break;
    case KindRest:
        DrawRest(dc, event);
        break;
    case KindTabNote:
        DrawTabNumber(dc, event);
        break;
    case KindNote:
        if (RowDrawState.rowKind == kStaffRhythm)
            DrawRhythmNote(dc, event, 0);
        else
            DrawNote(dc, event, measure);
        break;
    case KindRawNote:
        DrawRawNote(dc, event);
        break;
    default:
        break;
    }
    if (ColorDisplayFlag)
        RestoreObjectColor(dc);
    RestoreDC(dc, saved);
}
