// The score window as the transport of playback and recording: play, record
// and stop, the playback cursor, following the music page by page, and the
// MIDI timing library's notifications.

#include "render/Render.h"

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

// Starts and stops playback and recording and keeps caret, page and cursor in step with the
// notifications of the MIDI library. On each beat HandlePulseNotification takes the old cursor
// off, lets RevealCaret turn the page or scroll, and draws the cursor at the new beat if nothing
// had to be redrawn. The cursor is drawn by inversion, so PlaybackCursor keeps the points last
// used and whether a cursor is on screen; drawing and removing must alternate. While recording,
// RevealCaret also adds systems and pages when the music runs past the last one.
PlaybackCursorRecord PlaybackCursor = {1, {0, 0}, {0, 0}};

namespace {

constexpr uint8_t kFollowPlaybackOption = 0x10;
constexpr int16_t kMidiUnavailableAlert = 37;
constexpr int kPlaybackCursorPenWidth = 1;
constexpr int kFirstTimeInMeasure = 8;   // points: the caret x of a measure's first position
constexpr int kRowMargin = 16;           // points kept above and below the caret row
constexpr int kMaxGrowthSteps = 256;
// The raster operation "not (source xor destination)": white source pixels
// leave the pane alone, and a second copy takes the first away.
constexpr DWORD kSourceXnor = 0x00990066;

bool Following()
{
    return (PreferenceFlags & kFollowPlaybackOption) != 0;
}

bool Recording()
{
    return CurrentPlaybackMode() == kRecording;
}

int16_t MeasureCount()
{
    return CurrentDocument ? static_cast<int16_t>(CurrentDocument->header.measureCount) : 0;
}

// The first shown row of a system (from an entry index, forwards then
// backwards); -1 when none is shown.
int FirstShownRow(const SystemNode* system, int from)
{
    const int entries = SystemEntryCount(system);
    if (!system->entries || entries == 0)
        return -1;
    // An index that the system does not have starts the search at its first row.
    if (from < 0 || from >= entries)
        from = 0;
    // Bit 1 of the flags marks a shown row. Starting at 3 with rows 1 and 5 shown gives 5; with
    // only row 1 shown, the backward search gives 1.
    for (int i = from; i < entries; ++i)
        if (system->entries[i].flags & 1)
            return i;
    for (int i = from - 1; i >= 0; --i)
        if (system->entries[i].flags & 1)
            return i;
    return -1;
}

int LastShownRow(const SystemNode* system)
{
    const int entries = SystemEntryCount(system);
    if (!system->entries)
        return -1;
    for (int i = entries - 1; i >= 0; --i)
        if (system->entries[i].flags & 1)
            return i;
    return -1;
}

// The system index holding a measure (page view), -1 when the list ends first.
int FindSystemOf(int16_t measure)
{
    int index = 0;
    for (SystemNode* s = GetSystemNode(0); s; s = s->next, ++index) {
        // A system of size 0 ends the search even if more nodes follow.
        if (s->size == 0)
            break;
        // The range is half open: a first measure of 8 with 4 measures covers 8 to 11.
        if (measure >= s->firstMeasure && measure < s->firstMeasure + s->measureCount)
            return index;
        // Stops at the document's system count, so nodes linked beyond it are not considered.
        if (index + 1 >= CurrentDocument->header.systemCount)
            break;
    }
    return -1;
}

// While recording past the last system: one more system, on a new page when
// the last page already holds as many systems as the first page. False when
// it could not be made.
bool GrowBySystem()
{
    const int systems = CurrentDocument->header.systemCount;
    SystemNode* last = GetSystemNode(static_cast<int16_t>(systems - 1));
    if (!last)
        return false;
    const uint16_t pageIndex = last->page;
    PageNode* page = GetPageNode(static_cast<int16_t>(pageIndex));
    PageNode* first = GetPageNode(0);
    if (!page || !first)
        return false;
    // At least 1, because a first page without systems would otherwise make every page count as
    // full.
    const int full = std::max<int>(1, first->systemCount);
    if (page->systemCount >= full) {
        if (!InsertPage(static_cast<uint16_t>(pageIndex + 1), 1))
            return false;
    } else if (!InsertSystem(pageIndex, page->systemCount)) {
        return false;
    }
    // The count in the header has grown by now, so this finds the new last system and not the one
    // above.
    SystemNode* added = GetSystemNode(static_cast<int16_t>(CurrentDocument->header.systemCount - 1));
    if (!added)
        return false;
    added->leftIndent = ComputeSystemIndent(added);
    // The last measure the new system needs: first measure 12 with 4 measures gives 15, and a
    // system without measures is treated as holding one. The measures must exist before the layout
    // below.
    const int needed = added->firstMeasure + std::max<int>(1, added->measureCount) - 1;
    if (needed >= 0 && !EnsureMeasure(static_cast<uint16_t>(needed)))
        return false;
    LayOutPageSystems(0);
    return true;
}

// A page change widens the strip to x 493, so the part of the header right of the measure box is
// repainted with it.
void InvalidateMeasureBox(bool pageChanged)
{
    if (!ActiveScoreWindow)
        return;
    RECT box = HeaderItems[kMeasureItem].rect;
    if (pageChanged)
        box.right = 493;
    InvalidateRect(ActiveScoreWindow, &box, FALSE);
}

void InvalidateTransportButton(int item)
{
    if (!ActiveScoreWindow)
        return;
    InvalidateRect(ActiveScoreWindow, &HeaderItems[item].rect, FALSE);
    // Paints the button at once instead of when the message queue runs empty.
    UpdateWindow(ActiveScoreWindow);
}

// The entry line of the lyric or chord tool from the caret's staff-row entry.
void RecomputeEntryLine(ViewState& view)
{
    const SystemStaffEntry* entry = view.currentEntry;
    if (!entry)
        return;
    int y;
    if (view.tool == '1') {
        const int line = view.lyricLine == -1 ? 0 : view.lyricLine;
        const int offset = line >= 0 && line < 8 ? entry->verseLine[line] : 0;
        // The offset counts half line spaces upwards: a lyric line at 200 with offset 4 and a line
        // space of 10 gives y 180, and the marker below then reaches from 173 to 199.
        y = entry->lyricLine - offset * entry->lineSpace / 2;
    } else {
        y = entry->lyricLine - entry->chordLine * entry->lineSpace / 2;
    }
    view.lineMarkerRect[0] = 0;
    view.lineMarkerRect[1] = std::max(y - 7, 0);
    view.lineMarkerRect[2] = 12;
    view.lineMarkerRect[3] = view.lineMarkerRect[1] + 26;
}

// Keeps the caret on the same row index when the system shows that row, and otherwise takes the
// next shown one, or the one before. With no shown row the view is unchanged.
void StepEntry(const SystemNode* system, ViewState& view)
{
    const int row = FirstShownRow(system, view.caretEntryIndex);
    if (row < 0)
        return;
    view.caretEntryIndex = static_cast<uint16_t>(row);
    view.currentEntry = &system->entries[row];
}

} // namespace

// Moves the caret to the start of a measure and brings it into view, by page, then vertically,
// then horizontally. Returns 1 when the window was changed and needs repainting;
// HandlePulseNotification relies on that to decide whether it may draw the cursor.
int RevealCaret(int16_t measure)
{
    if (!CurrentDocument || !CurrentView || measure < 0)
        return 0;
    ViewState& view = *CurrentView;
    const bool recording = Recording();
    // Measures past the end are accepted only while recording, where they are created below.
    if (measure >= MeasureCount() && !recording)
        return 0;
    bool redraw = false;
    bool pageChanged = false;
    SystemNode* system = nullptr;
    int systemIndex = 0;
    if (view.linearView) {
        system = GetSystemNode(0);
        if (!system)
            return 0;
        // Linear view has a single system, which is stretched to the whole score when the measure
        // lies beyond it.
        if (measure >= system->firstMeasure + system->measureCount) {
            if (!EnsureMeasure(static_cast<uint16_t>(measure)))
                return 0;
            system->measureCount = static_cast<int16_t>(MeasureCount());
            LayOutPageSystems(0);
            PositionPageStaves(0);
        }
    } else {
        systemIndex = FindSystemOf(measure);
        // Each pass adds one system until the measure falls inside one. Outside recording, after
        // kMaxGrowthSteps passes or when growing fails it gives up, and still reports 1 if systems
        // were added before.
        for (int step = 0; systemIndex < 0; ++step) {
            if (!recording || step >= kMaxGrowthSteps || !GrowBySystem())
                return redraw ? 1 : 0;
            redraw = true;
            systemIndex = FindSystemOf(measure);
        }
        system = GetSystemNode(static_cast<int16_t>(systemIndex));
        if (!system)
            return redraw ? 1 : 0;
        // After growing, the page is loaded again even if it is the current one, because its
        // layout has changed.
        if (system->page != view.currentPage || redraw) {
            GoToPage(static_cast<int16_t>(system->page));
            InvalidateScore();
            redraw = true;
            pageChanged = true;
        } else if (systemIndex != view.currentSystemIndex && (view.tool == '1' || view.tool == '2')) {
            // Sent with 0 while the view still holds the old marker rectangle; the message with 1
            // follows further down, after the rectangle is recomputed.
            if (HWND pane = CurrentPane())
                SendMessageW(pane, kMsgEntryLineMarker, 0, 0);
        }
    }
    // Has to be taken before the view's system index is overwritten near the end.
    const bool systemChanged = systemIndex != view.currentSystemIndex;
    StepEntry(system, view);

    // Vertical visibility of the caret row.
    if (const SystemStaffEntry* entry = view.currentEntry) {
        const int top = ScaleY(Clamp16(entry->top - kRowMargin));
        const int bottom = ScaleY(Clamp16(entry->bottom + kRowMargin));
        if (!view.linearView && (top < view.secondRect[1] || bottom > view.secondRect[3])) {
            const int visibleHeight = view.secondRect[3] - view.secondRect[1];
            int newTop = top;
            const int entries = SystemEntryCount(system);
            for (int i = 0; i < entries; ++i) {
                const SystemStaffEntry& row = system->entries[i];
                if (!(row.flags & 1))
                    continue;
                const int rowTop = ScaleY(Clamp16(row.top - kRowMargin));
                // Takes the highest shown row from which the caret row still fits. With a height
                // of 500, row tops at 0, 200 and 400 and the caret row ending at 600, the view
                // starts at 200. The caret row itself is the last choice, even if it is too tall.
                if (&row == entry || bottom - rowTop < visibleHeight) {
                    newTop = rowTop;
                    break;
                }
            }
            // One scroll step less than the row's top, but not below 0, so the row starts a little
            // under the pane's edge.
            view.scrollY = static_cast<int16_t>(std::max(0, newTop / kScrollStep - 1));
            redraw = true;
        }
    }

    // Horizontal visibility of the measure.
    if (MeasureNode* node = GetMeasureNode(measure)) {
        const int left = ScaleX(Clamp16(node->attr.position - view.leftOffset));
        const int right = left + ScaleX(node->attr.contentWidth);
        const int visibleWidth = view.secondRect[2] - view.secondRect[0];
        const int visibleLeft = view.linearView ? 0 : view.secondRect[0];
        const int visibleRight = view.linearView ? visibleWidth : view.secondRect[2];
        // A cut right edge counts only when the whole measure could fit. For a measure wider than
        // the pane a visible left edge is enough; otherwise it would scroll on every beat.
        if (left > visibleRight || left < visibleLeft || (right > visibleRight && right - left <= visibleWidth)) {
            if (view.linearView) {
                // scrollX holds a measure number in linear view but scroll steps in page view.
                view.scrollX = measure;
                view.leftOffset = node->attr.position;
            } else {
                view.scrollX = static_cast<int16_t>(left / kScrollStep);
            }
            redraw = true;
        }
    }

    if (redraw) {
        LayoutScoreWindow(1);
        if (ActiveScoreWindow) {
            InvalidateRect(ActiveScoreWindow, nullptr, FALSE);
            if (HWND pane = CurrentPane())
                InvalidateRect(pane, nullptr, FALSE);
        }
    }
    view.currentPage = system->page;
    view.currentSystemIndex = static_cast<uint16_t>(systemIndex);
    view.currentSystem = system;
    view.caretMeasure = static_cast<uint16_t>(measure);
    view.caretPosition = kFirstTimeInMeasure;
    view.caretTime = 0;
    // Scrolling in linear view moves the entry line although the system stays the same.
    if (systemChanged || (view.linearView && redraw)) {
        RecomputeEntryLine(view);
        if (view.tool == '1' || view.tool == '2')
            if (HWND pane = CurrentPane())
                SendMessageW(pane, kMsgEntryLineMarker, 1, 0);
    }
    InvalidateMeasureBox(pageChanged);
    return redraw ? 1 : 0;
}

// Draws the cursor at a beat or, with draw 0, takes it away; measure and beat are then ignored and
// the stored points are used. The inverting operations restore the screen only if the same shapes
// go to the same place, so the playback mode must not change between the two calls.
void DrawPlaybackCursor(int draw, int16_t measure, int16_t beat, HDC dc)
{
    if (!Following() && !Recording())
        return;
    if (PaintingFlag) {
        PlaybackCursor.notDrawn = 1;
        return;
    }
    // Without a cursor on screen, a removal would draw one.
    if (!draw && PlaybackCursor.notDrawn)
        return;
    if (draw && measure == -1) {
        PlaybackCursor.notDrawn = 1;
        return;
    }
    if (!CurrentView || !CurrentDocument)
        return;
    const ViewState& view = *CurrentView;
    if (draw) {
        const MeasureNode* node = GetMeasureNode(measure);
        // A measure whose beat length is 0 has no beats to divide by.
        if (!node || node->attr.beatTicks == 0)
            return;
        const SystemNode* system = GetSystemNode(view.linearView ? 0 : static_cast<int16_t>(view.currentSystemIndex));
        if (!system)
            return;
        const int first = FirstShownRow(system, 0);
        const int last = LastShownRow(system);
        if (first < 0 || last < 0)
            return;
        // The beats share the width after the first position: with 3840 ticks, 960 per beat and a
        // time width of 108, beat 2 lies (108 - 8) * 2 / 4 = 50 points past the first.
        const int beats = node->attr.measureTicks / node->attr.beatTicks;
        const int x = node->attr.position + node->attr.leftOffset - view.leftOffset - 6 + kFirstTimeInMeasure +
                      MulDiv(node->attr.timeWidth - kFirstTimeInMeasure, beat, beats);
        const int top = system->entries[first].top - 8;
        const int bottom = system->entries[last].bottom + 1;
        PlaybackCursor.top = {ScaleX(Clamp16(x)), ScaleY(Clamp16(top))};
        PlaybackCursor.bottom = {ScaleX(Clamp16(x)), ScaleY(Clamp16(bottom))};
        PlaybackCursor.notDrawn = 0;
    } else {
        PlaybackCursor.notDrawn = 1;
    }
    if (!dc)
        return;
    const bool recording = Recording();
    const int saved = SaveDC(dc);
    ApplyViewOrigin(dc);
    const POINT top = PlaybackCursor.top;
    const POINT bottom = PlaybackCursor.bottom;
    DrawBitmapResource(dc, recording ? kRecordCursorTopBitmap : kPlayCursorTopBitmap, top.x, top.y, kSourceXnor);
    DrawBitmapResource(dc, recording ? kRecordCursorBottomBitmap : kPlayCursorBottomBitmap, bottom.x, bottom.y,
                       kSourceXnor);
    HPEN pen = CreatePen(PS_SOLID, kPlaybackCursorPenWidth, recording ? RGB(200, 0, 0) : RGB(0, 200, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The pen's counterpart to kSourceXnor: drawing the same line twice gives back the old pixels.
    // RestoreDC undoes this mode together with the origin.
    SetROP2(dc, R2_NOTXORPEN);
    MoveToEx(dc, top.x + 6, top.y + 7, nullptr);
    LineTo(dc, bottom.x + 6, bottom.y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    RestoreDC(dc, saved);
}

// Paints the pressed image straight to the window, blocks the thread for about 200 milliseconds,
// then leaves the normal image to the next paint.
void FlashStopButton()
{
    HWND window = ActiveScoreWindow;
    if (!window)
        return;
    const HeaderItem& stop = HeaderItems[kStopItem];
    if (HDC dc = GetDC(window)) {
        DrawBitmapResource(dc, static_cast<uint16_t>(stop.image + kPressedImageOffset), stop.x, stop.y, SRCCOPY);
        ReleaseDC(window, dc);
    }
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 32.
    while (GetTickCount() - start < 200)
        Sleep(5);
    RECT rect = stop.rect;
    rect.right += 1;
    rect.bottom += 1;
    InvalidateRect(window, &rect, TRUE);
}

// Starts when the transport is stopped and stops it in any other mode, where record has no effect.
void TogglePlayback(int record)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const int mode = CurrentPlaybackMode();
    // The library is playing although this transport is stopped. The alert is shown and nothing is
    // changed.
    if (mode == 0 && MidiFunctions.PLAlreadyPlaying && MidiFunctions.PLAlreadyPlaying()) {
        ShowProblemMessage(kMidiUnavailableAlert, -1, nullptr);
        return;
    }
    HWND pane = CurrentPane();
    // HideCaret calls add up, so each way out from here needs a matching call that shows the
    // caret.
    if (pane)
        HideCaret(pane);
    HDC dc = PaneContext(pane);
    if (mode == 0) {
        if (Following())
            PlaybackCursor.notDrawn = 1;
    } else if ((mode == kPlaying && Following()) || mode == kRecording) {
        if (PaintingFlag)
            PlaybackCursor.notDrawn = 1;
        else if (!PlaybackCursor.notDrawn)
            DrawPlaybackCursor(0, 0, 0, dc);
    }
    ReleasePaneContext(pane, dc);
    bool recordAction = false;
    if (mode == 0) {
        ResetSelection(1);
        if (record) {
            if (!StartPlayback(1)) {
                // The start failed, so only the caret is put back; the transport button stays as
                // it was.
                if (pane)
                    ShowCaret(pane);
                return;
            }
            view.pressedTransport = kRecordItem;
            recordAction = true;
        } else {
            view.pressedTransport = kPlayItem;
            StartPlayback(0);
        }
    } else {
        const bool wasRecording = mode == kRecording;
        StopPlayback();
        FlashStopButton();
        // The mode was read before the stop, so it still tells that notes were being recorded and
        // the score has to be marked as changed.
        if (wasRecording) {
            CurrentDocument->header.modified = 1;
            InvalidateScore();
        }
        view.pressedTransport = 0;
        recordAction = wasRecording;
    }
    if (pane)
        ShowScoreCaret(pane, 1);
    // The record button is repainted when a recording began or ended, and the play button
    // otherwise.
    InvalidateTransportButton(recordAction ? kRecordItem : kPlayItem);
}

void HandlePulseNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HDC dc)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    switch (message) {
    case kPulseBeatMessage: {
        const int16_t measure = static_cast<int16_t>(wParam);
        const int16_t beat = static_cast<int16_t>(lParam);
        const bool recording = Recording();
        // On the first beat of a measure its record space is cleared, and the measures recorded so
        // far are transcribed. Measure 0 has none before it.
        if (recording && beat == 0) {
            ClearRecordMeasure(measure);
            if (measure > 0 && measure != RecordTranscriptionMeasure())
                TranscribeRecordedMeasures();
        }
        const bool follow = Following() || recording;
        // The old cursor goes first, since RevealCaret may scroll the pane and the stored points
        // would then no longer match the screen.
        if (follow)
            DrawPlaybackCursor(0, 0, 0, dc);
        // A beat of a measure the score does not hold leaves the caret where it is.
        if (recording || (measure >= 0 && measure < MeasureCount()))
            view.caretMeasure = static_cast<uint16_t>(measure);
        // Without following, the page stays where it is and only the measure number is repainted.
        if (!follow) {
            InvalidateMeasureBox(false);
        } else if (!RevealCaret(measure)) {
            DrawPlaybackCursor(1, measure, beat, dc);
        }
        if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
            SendMessageW(WindowTable[kTempoWindow].window, message, wParam, lParam);
        break;
    }
    case kPulseStopMessage:
    case kPulseExternalStartMessage:
        // A stop that arrives after the transport stopped, or a start while
        // it runs, is stale: toggling would do the opposite of what it means.
        if ((message == kPulseStopMessage) == (CurrentPlaybackMode() != 0))
            TogglePlayback(0);
        break;
    case kPulseInputMessage:
        // Input during recording is only shown; it does not edit the score.
        if (Recording()) {
            ShowRecordedInput();
            break;
        }
        if (ReadMidiInput() >= 1) {
            if (view.tool == 3 && CurrentToolKind <= 1) {
                HandleCaretEdit();
            } else if (view.tool == 1 && CurrentSelection && CurrentSelection->rangeCount >= 1) {
                if (CurrentToolKind == 9) {
                    // A negative result means that the key is down at this moment. CtrlWord holds
                    // for the recognition and both steps, and is cleared so that later handling
                    // does not see it.
                    CtrlWord = GetAsyncKeyState(VK_CONTROL) < 0 ? 0x8000 : 0;
                    RecognizeChordName();
                    StepNoteSelection(VK_OEM_PERIOD, 0, 0);
                    StepNoteSelection(VK_OEM_PERIOD, 0, 0);
                    CtrlWord = 0;
                } else {
                    InsertChordAtCursor();
                }
            }
        }
        break;
    case kPulseSongPositionMessage: {
        const uint16_t before = view.caretMeasure;
        LocateSongPosition(static_cast<int32_t>(wParam));
        // CurrentView is read again after the call, and the score is scrolled only if the caret's
        // measure really changed.
        if (CurrentView && CurrentView->caretMeasure != before)
            RevealCaret(static_cast<int16_t>(CurrentView->caretMeasure));
        break;
    }
    case kPulseDataRequestMessage:
        // A lead time of 0 is replaced by 1000 before it is used to queue more music.
        if (PlaybackLeadTime == 0)
            PlaybackLeadTime = 1000;
        QueueMorePlayback(PlaybackLeadMilliseconds());
        break;
    default:
        break;
    }
    (void)window;
}
