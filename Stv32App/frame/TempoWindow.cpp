// The tempo window: the tempo at the caret as a metronome mark (the beat's
// note and "=  n"), a slider with a metronome scale and the buttons "-",
// "Reset" and "+". While stopped its changes scale every tempo of the score;
// while the library plays they scale the playback tempo at once.

#include "frame/Frame.h"

#include <windowsx.h>

#include <algorithm>

#include "dialogs/Dialogs.h"
#include "frame/TempoClockSeam.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

// Keeps the shown tempo and beat in one Tempo record and turns clicks, keys, drags and library
// messages into changes of it. Tempos are stored per quarter of 240 ticks, from 10 to 400, and
// converted to beats of the current length for display and for the knob. Held buttons and the
// dragged knob run their own message loops and return the final tempo, which Click hands to
// ApplyTempo. During playback those loops send each step to the MIDI library at once; while
// stopped the score is scaled a single time at the end.
constexpr UINT kMinusString = 10914;
constexpr UINT kPlusString = 10915;
constexpr UINT kResetString = 10916;
constexpr UINT kTempoFormatString = 10917;

constexpr uint16_t kSliderBitmap = 2200;
constexpr uint16_t kStripBitmap = 2201;
constexpr uint16_t kKnobBitmap = 2202;
constexpr uint16_t kKnobMaskBitmap = 2203;
constexpr uint16_t kDotBitmap = 1025;
constexpr uint16_t kQuarterBitmap = 1003;
constexpr uint16_t kWholeBitmap = 1001;

constexpr int kSliderTop = 22;            // the slider background's place in the client
constexpr int kClientWidth = 96;
// The strip, the slider picture and the button row, from top to bottom.
constexpr int kClientHeight = 22 + 227 + 22;
constexpr int kButtonSize = 22;
constexpr RECT kMarkArea = {2, 2, 93, 20};
constexpr RECT kNumberArea = {40, 2, 92, 19};
constexpr RECT kSliderTrack = {37, 33, 58, 237};
constexpr int kKnobX = 39;
constexpr int kKnobSize = 18;
// These limits apply to displayed beats per minute, not to the stored tempo, which ClampTempoValue
// limits separately.
constexpr int kLowestDisplay = 40;
constexpr int kHighestDisplay = 320;
constexpr DWORD kBrushWhereBlack = 0xB8074A;
constexpr UINT kTempoHelpContext = 263;

enum TempoButton { kMinusButton = 0, kPlusButton = 1, kResetButton = 2 };

// The window's state: one tempo window at most.
struct TempoWindowState {
    // Stored as tempo per quarter; Display turns it into the number the user sees.
    uint16_t shownTempo = 100;
    int16_t beat = 240;
    // What the Reset button returns to: taken when the window is created and again when
    // kMsgShowCaretTempo asks for it.
    uint16_t resetTempo = 100;
    int16_t resetBeat = 240;
    uint8_t resetPending = 0;
    // Nonzero while a loop is changing the tempo, so that kTempoBeatMessage does not overwrite the
    // value in hand.
    uint8_t dragging = 0;
    RECT buttons[3] = {};
    POINT pressPoint = {};      // where the last press began
};
TempoWindowState Tempo;

DWORD SystemClock()
{
    return GetTickCount();
}
TempoClockProc Clock = SystemClock;

bool Playing()
{
    return CurrentPlaybackMode() != 0;
}

// Beats per minute of the beat for a tempo, and the tempo of a display value;
// a beat length of 0 or less counts as a quarter.
int Display(int tempo, int beat)
{
    // MulDiv rounds to the nearest whole number. Tempo 100 shows as 200 for a beat of 120 ticks
    // and as 67 for one of 360.
    return beat > 0 ? MulDiv(tempo, 240, beat) : tempo;
}

// The inverse of Display, also rounded, so a round trip can shift a value: with a beat of 360,
// tempo 100 shows as 67 and 67 gives 101.
int TempoOf(int display, int beat)
{
    return beat > 0 ? MulDiv(display, beat, 240) : display;
}

// Keeps tempos within the 16-bit types used for the window state and the library calls.
int ClampTempoValue(int tempo)
{
    return std::clamp(tempo, 10, 400);
}

// The beat length of a measure, and the one the tempo window shows for a
// measure: in the first measure of a score that starts with a pickup, the
// second measure's.
int16_t BeatOf(const MeasureNode* node)
{
    return node ? static_cast<int16_t>(node->attr.beatTicks) : 240;
}

int16_t BeatWithPickupRule(int measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    // Without a second measure the pickup measure's own beat is used.
    if (measure == 0 && node && (node->attr.flags & kMeasurePickup))
        if (MeasureNode* second = DocumentMeasure(1))
            return BeatOf(second);
    return BeatOf(node);
}

// The first measure's tempo and beat (pickup rule), or 100 and 240.
void TakeResetValues()
{
    // The defaults go in first and stay if there is no document or no first measure.
    Tempo.resetTempo = 100;
    Tempo.resetBeat = 240;
    if (!CurrentDocument)
        return;
    if (const MeasureNode* first = DocumentMeasure(0)) {
        Tempo.resetTempo = static_cast<uint16_t>(first->attr.tempo);
        Tempo.resetBeat = BeatWithPickupRule(0);
    }
}

// The tempo in force at the caret: the caret measure's, then each live tempo
// change not right of the caret.
int CaretTempo(int measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return Tempo.resetTempo;
    int tempo = node->attr.tempo;
    const int caretX = CurrentView ? CurrentView->caretPosition : 0;
    bool past = false;
    // The callback cannot stop the walk, so the flag makes it ignore everything after the first
    // change right of the caret. With the caret at 50 and changes at 10, 40 and 80, the one at 40
    // decides.
    ForEachLive(node, [&](uint8_t* ev) {
        // The length is checked before the position and value are read from the event.
        if (past || EventKind(ev) != KindTempo || EventLength(ev) < kTempoLength)
            return;
        if (TempoChangeX(ev) > caretX) {
            past = true;
            return;
        }
        tempo = TempoChangeValue(ev);
    });
    return tempo;
}

// The shown values from the caret (while stopped) with or without the pickup
// rule for the beat.
void TakeCaretValues(bool pickupRule)
{
    // Relies on the reset values being current, so TakeResetValues has to run before this when
    // both are refreshed.
    if (!CurrentDocument || !CurrentView) {
        Tempo.shownTempo = Tempo.resetTempo;
        Tempo.beat = Tempo.resetBeat;
        return;
    }
    const int measure = CurrentView->caretMeasure;
    Tempo.shownTempo = static_cast<uint16_t>(CaretTempo(measure));
    Tempo.beat = pickupRule ? BeatWithPickupRule(measure) : BeatOf(DocumentMeasure(measure));
}

// Calls the library without checking its pointers; WM_CREATE tests PLPlaybackTempo before coming
// here.
void TakePlaybackValues()
{
    Tempo.shownTempo = static_cast<uint16_t>(MidiFunctions.PLPlaybackTempo());
    Tempo.beat = BeatOf(CurrentDocument ? DocumentMeasure(MidiFunctions.PLPlaybackMeasure()) : nullptr);
}

int FirstMeasureTempo()
{
    const MeasureNode* first = CurrentDocument ? DocumentMeasure(0) : nullptr;
    return first ? first->attr.tempo : 100;
}

void Invalidate(HWND window, const RECT& rect)
{
    InvalidateRect(window, &rect, FALSE);
}

void InvalidateKnob(HWND window, int tempo)
{
    // The box is computed with the current beat, so an old knob has to be invalidated before
    // Tempo.beat changes.
    Invalidate(window, TempoKnobRect(tempo, Tempo.beat));
}

// Common end of every change: n limited, nothing for no change, the score
// scaled while stopped, then shown.
void ApplyTempo(HWND window, int n, int old)
{
    // During playback nothing is sent to the library here; the caller has already done that. While
    // stopped, the score is multiplied by n / old, so going from 100 to 120 scales each tempo by
    // 1.2.
    n = ClampTempoValue(n);
    if (n == old)
        return;
    if (!Playing() && old > 0)
        ScaleScoreTempo(static_cast<float>(n) / static_cast<float>(old));
    // Both the old and the new knob place are marked, otherwise the old knob would stay on the
    // slider.
    InvalidateKnob(window, Tempo.shownTempo);
    Tempo.shownTempo = static_cast<uint16_t>(n);
    InvalidateKnob(window, n);
    Invalidate(window, kNumberArea);
}

// One display step up or down from a tempo: the tempo it gives.
int StepFrom(int tempo, bool up)
{
    // The step is taken in displayed beats and then converted back, so its size in tempo depends
    // on the beat: with a beat of 360, tempo 100 shows 67, and one step up gives 68, or tempo 102.
    int display = Display(tempo, Tempo.beat);
    display = up ? std::min(display + 1, kHighestDisplay) : std::max(display - 1, kLowestDisplay);
    return ClampTempoValue(TempoOf(display, Tempo.beat));
}

// Does the whole change itself instead of going through ApplyTempo: the library or the score
// first, then the repaint. A step that leaves the tempo as it was, such as up from 320 with a
// quarter beat, does nothing.
void KeyStep(HWND window, bool up)
{
    const int shown = Tempo.shownTempo;
    const int n = StepFrom(shown, up);
    if (n == shown)
        return;
    if (Playing())
        MidiFunctions.PLAdjustTempoPlaybackScale(static_cast<int16_t>(n), static_cast<int16_t>(shown));
    else if (shown > 0)
        ScaleScoreTempo(static_cast<float>(n) / static_cast<float>(shown));
    // Near the top of the scale several tempos share a pixel row, and then the knob need not be
    // repainted.
    if (TempoToKnobY(n, Tempo.beat) != TempoToKnobY(shown, Tempo.beat)) {
        InvalidateKnob(window, shown);
        InvalidateKnob(window, n);
    }
    Invalidate(window, kNumberArea);
    Tempo.shownTempo = static_cast<uint16_t>(n);
}

// A change made by the prompt or the slider track reaches the library first
// while it plays.
void AdjustWhilePlaying(int n)
{
    // Limits n just as ApplyTempo does afterwards, so library and window end on the same tempo. It
    // has to run before ApplyTempo, which changes shownTempo, the value this scale starts from.
    n = ClampTempoValue(n);
    if (Playing() && n != Tempo.shownTempo)
        MidiFunctions.PLAdjustTempoPlaybackScale(static_cast<int16_t>(n), static_cast<int16_t>(Tempo.shownTempo));
}

bool Inside(const RECT& rect, POINT p)
{
    return PtInRect(&rect, p) != 0;
}

// Finds what was pressed and carries the action through before it returns. The knob is tested
// before the track because it lies on top of it. The prompt and the track need AdjustWhilePlaying
// first; the knob and the step buttons have informed the library from within their loops.
void Click(HWND window, POINT p)
{
    Tempo.resetPending = 0;
    Tempo.pressPoint = p;
    const int beat = Tempo.beat;
    if (Inside(kNumberArea, p)) {
        // The prompt's range is the part of the 40 to 320 scale that tempos 10 to 400 can reach. A
        // beat of 960 gives 40 to 100, a beat of 30 gives 80 to 320.
        const int low = std::max(kLowestDisplay, Display(10, beat));
        const int high = std::min(kHighestDisplay, Display(400, beat));
        const int display = Display(Tempo.shownTempo, beat);
        const int answer = PromptNewTempo(static_cast<int16_t>(display), static_cast<int16_t>(low),
                                          static_cast<int16_t>(high));
        const int n = TempoOf(answer, beat);
        AdjustWhilePlaying(n);
        ApplyTempo(window, n, Tempo.shownTempo);
    } else if (Inside(TempoKnobRect(Tempo.shownTempo, beat), p)) {
        ApplyTempo(window, DragTempoKnob(window, p), Tempo.shownTempo);
    } else if (Inside(kSliderTrack, p)) {
        const int n = KnobYToTempo(p.y, beat);
        AdjustWhilePlaying(n);
        ApplyTempo(window, n, Tempo.shownTempo);
    } else if (Inside(Tempo.buttons[kMinusButton], p)) {
        ApplyTempo(window, StepTempoButton(window, 0), Tempo.shownTempo);
    } else if (Inside(Tempo.buttons[kPlusButton], p)) {
        ApplyTempo(window, StepTempoButton(window, 1), Tempo.shownTempo);
    } else if (Inside(Tempo.buttons[kResetButton], p)) {
        // Releasing the button away from Reset cancels it.
        if (!TrackResetButton(window))
            return;
        if (Playing()) {
            MidiFunctions.PLAdjustTempoPlaybackScale(0, 0);
            // The new tempo is read back from the library after its scale was changed.
            ApplyTempo(window, MidiFunctions.PLPlaybackTempo(), Tempo.shownTempo);
        } else {
            Tempo.resetPending = 1;
            // Scales from the first measure's present tempo and not from the shown one. If it has
            // gone from 120 to 150, the factor is 0.8 for the whole score.
            ApplyTempo(window, Tempo.resetTempo, FirstMeasureTempo());
        }
    }
}

// The slider background held in a memory context for the loops that move the
// knob.
class SliderBackground {
public:
    // If the bitmap or the memory context cannot be made, memory_ stays null and Restore draws
    // nothing.
    explicit SliderBackground(HDC dc)
    {
        bitmap_ = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSliderBitmap));
        memory_ = bitmap_ ? CreateCompatibleDC(dc) : nullptr;
        if (memory_)
            previous_ = SelectObject(memory_, bitmap_);
    }
    ~SliderBackground()
    {
        // The old bitmap is selected back first, since GDI does not delete a bitmap that is still
        // selected into a context.
        if (memory_) {
            SelectObject(memory_, previous_);
            DeleteDC(memory_);
        }
        if (bitmap_)
            DeleteObject(bitmap_);
    }
    // Copying is barred because two objects would delete the same GDI handles.
    SliderBackground(const SliderBackground&) = delete;
    SliderBackground& operator=(const SliderBackground&) = delete;
    // Puts the background back under a knob box.
    void Restore(HDC dc, const RECT& box) const
    {
        // Window and bitmap share x, but the bitmap starts at kSliderTop, so a box at y 139 is
        // read from row 117.
        if (memory_)
            BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory_, box.left,
                   box.top - kSliderTop, SRCCOPY);
    }

private:
    HBITMAP bitmap_ = nullptr;
    HDC memory_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The pointer of the loops: the last mouse message's point; false once the
// button went up (or the capture was lost).
struct PointerTracker {
    HWND window;
    POINT point;
    // Takes at most one message and keeps the last known point. The main message loop is not
    // running meanwhile, so library notifications are forwarded from here.
    bool Next(bool wait)
    {
        ForwardLibraryNotification();
        MSG message;
        // Only this window's messages are taken, and those not handled below are dropped, so keys
        // pressed during a drag have no effect here.
        if (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_LBUTTONUP) {
                point = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
                return false;
            }
            // Paint messages are dispatched because the system repeats them until the window has
            // been painted.
            if (message.message == WM_MOUSEMOVE)
                point = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
            else if (message.message == WM_PAINT)
                DispatchMessageW(&message);
            return true;
        }
        // Tested only when no message is waiting, so a queued button release still delivers its
        // final point.
        if (GetCapture() != window)
            return false;
        // Gives up the processor briefly instead of spinning while the button is held.
        if (wait)
            Sleep(1);
        return true;
    }
};

void DrawBitmapAt(HDC dc, uint16_t id, int x, int y, DWORD rop)
{
    DrawBitmapResource(dc, id, x, y, rop);
}

int16_t TimesFace()
{
    return RequiredFaceIndexes[kFaceTimes] > 0 ? RequiredFaceIndexes[kFaceTimes] : 0;
}

// The note picture, dot and tuplet digit of a beat length.
struct BeatPicture {
    uint16_t bitmap;
    bool dotted;
    wchar_t digit;      // 0: none
};

// Looks through the plain and dotted lengths first, then the tuplets. A length in neither table is
// drawn as a quarter with a question mark.
BeatPicture PictureOf(int beat)
{
    for (const BeatGlyph& glyph : BeatGlyphTable)
        if (glyph.beat == beat)
            return {glyph.bitmap, glyph.dotted != 0, 0};
    // The columns are 120, 240, 480 and 960 ticks divided by the row's digit and rounded, as in
    // 480 / 7 = 69. A beat of 160 thus gets bitmap 1003 with the digit 3.
    static const struct {
        int16_t beats[4];
        wchar_t digit;
    } tuplets[] = {{{40, 80, 160, 320}, L'3'}, {{24, 48, 96, 192}, L'5'}, {{17, 34, 69, 137}, L'7'}};
    static const uint16_t kTupletBitmaps[4] = {1005, 1004, 1003, 1002};
    for (const auto& row : tuplets)
        for (int i = 0; i < 4; ++i)
            if (row.beats[i] == beat)
                return {kTupletBitmaps[i], false, row.digit};
    return {kQuarterBitmap, false, L'?'};
}

} // namespace

// Each band gives its pixel rectangle, its lowest display value and the display step for every 8
// pixels. The bands have to join without gaps in both pixels and values: the first covers 40 to 60
// in steps of 4, which makes 5 steps and 40 pixels.
const TempoScaleBand TempoScaleBands[kTempoScaleBandCount] = {
    {{37, 192, 58, 232}, 40, 4},  {{37, 176, 58, 192}, 60, 6},   {{37, 128, 58, 176}, 72, 8},
    {{37, 112, 58, 128}, 120, 12}, {{37, 64, 58, 112}, 144, 16}, {{37, 48, 58, 64}, 240, 24},
    {{37, 40, 58, 48}, 288, 32},
};

// The first value is the beat in ticks, the second the note's bitmap and the third whether it has
// a dot.
const BeatGlyph BeatGlyphTable[kBeatGlyphCount] = {
    {30, 1006, 0}, {45, 1006, 1}, {60, 1005, 0},  {90, 1005, 1},  {120, 1004, 0}, {180, 1004, 1},
    {240, 1003, 0}, {360, 1003, 1}, {480, 1002, 0}, {720, 1002, 1}, {960, 1001, 0},
};

// Returns null when the system clock was in place, so a caller can restore the former state by
// passing the result back in.
TempoClockProc SetTempoClockProc(TempoClockProc proc)
{
    TempoClockProc previous = Clock;
    Clock = proc ? proc : SystemClock;
    return previous == SystemClock ? nullptr : previous;
}

void ForwardLibraryNotification()
{
    ForwardLibraryMessage(kPulseBeatMessage, kPulseDataRequestMessage);
}

int TempoToKnobY(int tempo, int beat)
{
    // Values beyond the scale leave the knob at its end while the number still shows the true
    // tempo.
    const int display = std::clamp(Display(tempo, beat), kLowestDisplay, kHighestDisplay);
    for (int i = 0; i < kTempoScaleBandCount; ++i) {
        const TempoScaleBand& band = TempoScaleBands[i];
        const int next = i + 1 < kTempoScaleBandCount ? TempoScaleBands[i + 1].first : kHighestDisplay;
        if (band.first <= display && display <= next)
            return band.rect.top + (next - display) * 8 / band.step;
    }
    return TempoScaleBands[0].rect.bottom;
}

int KnobYToTempo(int y, int beat)
{
    // Limits y to the pixels covered by the bands, so one of them always matches.
    y = std::clamp(y, 40, 232);
    int display = kLowestDisplay;
    for (const TempoScaleBand& band : TempoScaleBands)
        if (band.rect.top <= y && y <= band.rect.bottom) {
            // The 2, 8 and 16 round distance * step / 8 to the nearest whole number. For y 148
            // this is (28 * 8 * 2 + 8) / 16 + 72 = 100, the value TempoToKnobY started from.
            display = ((band.rect.bottom - y) * band.step * 2 + 8) / 16 + band.first;
            break;
        }
    return TempoOf(display, beat);
}

RECT TempoKnobRect(int tempo, int beat)
{
    const int y = TempoToKnobY(tempo, beat);
    // The y of the scale is the knob's centre: 148 gives a box from 139 to 157.
    return RECT{kKnobX, y - 9, kKnobX + kKnobSize, y + 9};
}

void DrawTempoKnob(HDC dc, int beat, int tempo)
{
    const RECT knob = TempoKnobRect(tempo, beat);
    // The mask goes first and clears the knob's shape to black; the picture is then merged into
    // it, leaving the slider visible around the knob.
    DrawBitmapAt(dc, kKnobMaskBitmap, knob.left, knob.top, SRCAND);
    DrawBitmapAt(dc, kKnobBitmap, knob.left, knob.top, SRCPAINT);
}

// Draws the grey copies first and the black ones over them, since the reverse order would hide the
// black. Everything changed in the context is undone by RestoreDC, which lets the drag and step
// loops call this repeatedly on the same one.
void DrawMetronomeMark(HDC dc, int beat, int tempo)
{
    const BeatPicture picture = PictureOf(beat);
    const int saved = SaveDC(dc);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &kMarkArea, StockBrushes[kLightGrayBrush] ? StockBrushes[kLightGrayBrush]
                                                           : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    // A wide number or a low note is cut at the mark's edge and cannot spill onto the strip, which
    // the loops do not repaint.
    IntersectClipRect(dc, kMarkArea.left, kMarkArea.top, kMarkArea.right, kMarkArea.bottom);

    wchar_t format[32] = L"";
    // Keeps the number visible when the format string cannot be loaded.
    if (!LoadStringW(GetModuleHandleW(nullptr), kTempoFormatString, format, 32))
        lstrcpyW(format, L"=  %d");
    wchar_t text[48];
    wsprintfW(text, format, Display(tempo, beat));
    HFONT previous = SelectScoreFont(TimesFace(), dc, 14, 1);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    const int length = lstrlenW(text);
    SetTextColor(dc, RGB(127, 127, 127));
    TextOutW(dc, 41, 19 - metrics.tmDescent - 1, text, length);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 40, 19 - metrics.tmDescent, text, length);

    const int noteX = 20;
    const int noteY = picture.bitmap == kWholeBitmap ? 11 : 2;
    HBRUSH shadow = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    HGDIOBJ oldBrush = SelectObject(dc, shadow);
    DrawBitmapAt(dc, picture.bitmap, noteX + 1, noteY + 1, kBrushWhereBlack);
    if (picture.dotted)
        DrawBitmapAt(dc, kDotBitmap, 32, 17, kBrushWhereBlack);
    SelectObject(dc, oldBrush);
    // Before the small font exists, the digit is drawn in the font of the number.
    if (picture.digit && SmallUiFont)
        SelectObject(dc, SmallUiFont);
    if (picture.digit) {
        SetTextColor(dc, RGB(127, 127, 127));
        TextOutW(dc, 32, 17, &picture.digit, 1);
    }
    // SRCAND puts down the black pixels and leaves the grey copy visible where the picture is
    // white.
    DrawBitmapAt(dc, picture.bitmap, noteX, noteY, SRCAND);
    if (picture.dotted)
        DrawBitmapAt(dc, kDotBitmap, 31, 16, SRCAND);
    if (picture.digit) {
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 31, 16, &picture.digit, 1);
    }
    SelectObject(dc, previous);
    RestoreDC(dc, saved);
}

// Draws straight into the given context, so the tracking loops can show a button pressed or raised
// without waiting for a paint message.
void DrawTempoButton(int which, HDC dc, int raised)
{
    if (which < kMinusButton || which > kResetButton)
        return;
    const RECT& rect = Tempo.buttons[which];
    const UINT ids[] = {kMinusString, kPlusString, kResetString};
    wchar_t label[16] = L"";
    LoadStringW(GetModuleHandleW(nullptr), ids[which], label, 16);
    const int saved = SaveDC(dc);
    FillButtonFace(&rect, raised, dc);
    Draw3DFrame(&rect, dc, raised ? 1 : 0);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SelectScoreFont(TimesFace(), dc, 10, 0);
    int x = rect.left + (rect.right - rect.left) / 2 - 1;
    int y = rect.bottom - 6;
    if (raised) {
        SetTextColor(dc, RGB(0, 0, 0));
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        // A pressed label moves one pixel right and down along with the sunken face.
        ++x;
        ++y;
    }
    DrawTextString(dc, x, y, label);
    RestoreDC(dc, saved);
    SelectStockObjects(dc);
}

// The order matters because later parts lie on earlier ones: the mark on the strip and the knob on
// the slider. Buttons are drawn raised; a pressed one is drawn by its own loop.
void PaintTempoWindow(HDC dc)
{
    DrawBitmapAt(dc, kStripBitmap, 0, 0, SRCCOPY);
    DrawMetronomeMark(dc, Tempo.beat, Tempo.shownTempo);
    DrawBitmapAt(dc, kSliderBitmap, 0, kSliderTop, SRCCOPY);
    DrawTempoKnob(dc, Tempo.beat, Tempo.shownTempo);
    for (int which = kMinusButton; which <= kResetButton; ++which)
        DrawTempoButton(which, dc, 1);
}

// Runs until the button goes up or the capture is lost and returns the last tempo.
// Tempo.shownTempo is left unchanged so that ApplyTempo can scale the score once, from the tempo
// before the drag to the final one.
int DragTempoKnob(HWND window, POINT start)
{
    HDC dc = GetDC(window);
    // The knob follows the pointer's movement, not its position, so it does not jump when gripped
    // off centre. With the knob at 148 and the press at 153, a move to 143 puts the reference at
    // 138.
    int referenceY = TempoToKnobY(Tempo.shownTempo, Tempo.beat);
    int last = Tempo.shownTempo;
    RECT box = TempoKnobRect(last, Tempo.beat);
    {
        SliderBackground background(dc);
        SetCapture(window);
        Tempo.dragging = 1;
        PointerTracker pointer{window, start};
        // Limited to the track, so movement above or below it adds nothing to the reference.
        int previousY = std::clamp(static_cast<int>(start.y), 33, 237);
        for (bool held = true; held;) {
            held = pointer.Next(true);
            const int y = std::clamp(static_cast<int>(pointer.point.y), 33, 237);
            if (y == previousY)
                continue;
            background.Restore(dc, box);
            referenceY += y - previousY;
            previousY = y;
            int t = KnobYToTempo(referenceY, Tempo.beat);
            // Rounds down to the steps of a metronome: multiples of 2 below 60, of 3 below 72 and
            // of 4 from there on. 110 becomes 108, and 71 becomes 69.
            t -= t < 60 ? t % 2 : (t < 72 ? t % 3 : t % 4);
            t = ClampTempoValue(t);
            if (t != last) {
                // The scale is given from the last tempo sent, so successive steps build on each
                // other.
                if (Playing())
                    MidiFunctions.PLAdjustTempoPlaybackScale(static_cast<int16_t>(t), static_cast<int16_t>(last));
                last = t;
            }
            // The knob is drawn even if the tempo is the same, because Restore has just wiped it.
            DrawTempoKnob(dc, Tempo.beat, t);
            DrawMetronomeMark(dc, Tempo.beat, t);
            box = TempoKnobRect(t, Tempo.beat);
        }
        // Released only if still held, since another window may have taken the capture.
        if (GetCapture() == window)
            ReleaseCapture();
    }
    ReleaseDC(window, dc);
    Tempo.dragging = 0;
    return last;
}

// Steps once at the press and then at growing speed while the pointer stays on the button. Like
// the drag it returns the final tempo and leaves shownTempo alone, so a stopped score is scaled
// once and not rounded at each step.
int StepTempoButton(HWND window, int up)
{
    const int which = up ? kPlusButton : kMinusButton;
    const RECT button = Tempo.buttons[which];
    HDC dc = GetDC(window);
    int tempo = Tempo.shownTempo;
    {
        SliderBackground background(dc);
        // Already due, so the first step is taken before any message is read and even the quickest
        // click counts.
        DWORD next = Clock();
        DWORD interval = 500;
        SetCapture(window);
        PointerTracker pointer{window, Tempo.pressPoint};
        bool shownPressed = false;
        for (bool held = true; held;) {
            const bool over = PtInRect(&button, pointer.point) != 0;
            if (over != shownPressed) {
                DrawTempoButton(which, dc, over ? 0 : 1);
                shownPressed = over;
            }
            const DWORD now = Clock();
            // The signed difference stays right when the millisecond count wraps: now 5 and next
            // 0xFFFFFFF0 are 21 apart. Off the button no steps are made, but a deadline that has
            // passed takes effect as soon as the pointer returns.
            if (over && static_cast<int32_t>(now - next) >= 0) {
                const int n = StepFrom(tempo, up != 0);
                if (n != tempo) {
                    Tempo.dragging = 1;
                    if (Playing())
                        MidiFunctions.PLAdjustTempoPlaybackScale(static_cast<int16_t>(n), static_cast<int16_t>(tempo));
                    DrawMetronomeMark(dc, Tempo.beat, n);
                    const RECT oldKnob = TempoKnobRect(tempo, Tempo.beat);
                    if (TempoToKnobY(n, Tempo.beat) != TempoToKnobY(tempo, Tempo.beat)) {
                        background.Restore(dc, oldKnob);
                        DrawTempoKnob(dc, Tempo.beat, n);
                    }
                    tempo = n;
                    Tempo.dragging = 0;
                }
                // The first wait is 450 ms, then 400, 350 and so on down to 50, where it stays.
                if (interval > 99)
                    interval -= 50;
                next = now + interval;
            }
            held = pointer.Next(true);
        }
        if (GetCapture() == window)
            ReleaseCapture();
        DrawTempoButton(which, dc, 1);
    }
    ReleaseDC(window, dc);
    return tempo;
}

// Shows the button pressed or raised as the pointer crosses its edge and returns 1 if the pointer
// was over it at the end.
int TrackResetButton(HWND window)
{
    const RECT button = Tempo.buttons[kResetButton];
    HDC dc = GetDC(window);
    DrawTempoButton(kResetButton, dc, 0);
    SetCapture(window);
    PointerTracker pointer{window, Tempo.pressPoint};
    bool pressed = true;
    for (bool held = true; held;) {
        // The message comes before the test, so the point of the release itself decides.
        held = pointer.Next(true);
        const bool over = PtInRect(&button, pointer.point) != 0;
        if (over != pressed) {
            DrawTempoButton(kResetButton, dc, over ? 0 : 1);
            pressed = over;
        }
    }
    if (GetCapture() == window)
        ReleaseCapture();
    if (pressed)
        DrawTempoButton(kResetButton, dc, 1);
    ReleaseDC(window, dc);
    return pressed ? 1 : 0;
}

LRESULT CALLBACK TempoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Stores the window's table index in the extra bytes reserved by its class.
        SetWindowWord(window, 0, kTempoWindow);
        TakeResetValues();
        Tempo.resetPending = 0;
        Tempo.dragging = 0;
        // The function pointer is tested as well, because TakePlaybackValues calls it directly.
        if (Playing() && MidiFunctions.PLPlaybackTempo)
            TakePlaybackValues();
        else
            TakeCaretValues(false);
        // The client takes the whole picture: strip, slider and buttons.
        RECT frame = {0, 0, kClientWidth, kClientHeight};
        // Enlarges the client size by the borders and caption of the window's actual styles.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client;
        GetClientRect(window, &client);
        const LONG l = client.left, t = client.bottom - kButtonSize, r = client.right, b = client.bottom;
        // In the 96 by 271 client this gives minus 0 to 22, Reset 22 to 74 and plus 74 to 96, all
        // from y 249 to the bottom.
        Tempo.buttons[kMinusButton] = {l, t, l + kButtonSize, b};
        Tempo.buttons[kPlusButton] = {r - kButtonSize, t, r, b};
        Tempo.buttons[kResetButton] = {l + kButtonSize, t, r - kButtonSize, b};
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_GETMINMAXINFO: {
        // The window is exactly as large as its pictures, smaller than the
        // system's least window.
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // Written after the default handling, which fills in the system's own minimum.
        limits->ptMinTrackSize = POINT{1, 1};
        return result;
    }
    case WM_DESTROY:
        ForgetToolWindow(kTempoWindow, window);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            HelpContext = kTempoHelpContext;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintTempoWindow(dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // Returns without the default handling, since the window is already gone by then. The help
        // context is cleared only if it is still this window's, and 1 lets the session end.
        DestroyToolWindow(window);
        if (HelpContext == kTempoHelpContext)
            HelpContext = 0;
        return message == WM_QUERYENDSESSION ? 1 : 0;
    case WM_KEYDOWN:
        if (wParam == VK_ADD || wParam == VK_OEM_PLUS) {
            KeyStep(window, true);
        } else if (wParam == VK_SUBTRACT || wParam == VK_OEM_MINUS) {
            KeyStep(window, false);
        } else if (HWND score = ActiveScoreWindow; score && IsWindow(score)) {
            SetFocus(score);
            SendMessageW(score, message, wParam, lParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCHAR:
        // Alt with another character goes to the frame for its menus, while Alt+Space keeps its
        // usual meaning of opening this window's system menu.
        if (wParam != L' ' && wParam != L's') {
            HWND score = ActiveScoreWindow;
            if (score && IsWindow(score) && GetFocus() != score)
                SetFocus(score);
            if (HWND frame = WindowTable[kFrameWindow].window)
                SendMessageW(frame, message, wParam, lParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        Click(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        if (Tempo.resetPending) {
            Tempo.resetPending = 0;
            HDC dc = GetDC(window);
            DrawTempoButton(kResetButton, dc, 1);
            ReleaseDC(window, dc);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case kMsgShowCaretTempo:
        // Reset values come first because TakeCaretValues falls back on them without a document.
        // During playback the shown values stay, as they come from the library.
        if (wParam != 0)
            TakeResetValues();
        if (!Playing())
            TakeCaretValues(true);
        InvalidateRect(window, nullptr, FALSE);
        return DefWindowProcW(window, message, wParam, lParam);
    case kTempoBeatMessage: {
        // While a tempo is being dragged or stepped, the library's report must not replace it.
        if (Tempo.dragging || !MidiFunctions.PLPlaybackTempo)
            return DefWindowProcW(window, message, wParam, lParam);
        const int t = MidiFunctions.PLPlaybackTempo();
        const int16_t beat =
            BeatOf(CurrentDocument ? DocumentMeasure(MidiFunctions.PLPlaybackMeasure()) : nullptr);
        if (t != Tempo.shownTempo || beat != Tempo.beat) {
            // The old knob is marked before the beat changes, since its place depends on the beat.
            // The whole mark is repainted and not just the number, because a new beat also changes
            // the note picture.
            InvalidateKnob(window, Tempo.shownTempo);
            Tempo.shownTempo = static_cast<uint16_t>(t);
            Tempo.beat = beat;
            InvalidateKnob(window, t);
            Invalidate(window, kMarkArea);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
