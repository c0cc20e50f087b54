// Chord symbols entered with the chord tool: a click on a symbol edits it in
// the Choose Chord dialog; a click on a note or on empty staff opens the
// dialog for a new symbol there, its root preset from the clicked note.

#include "editing/Editing.h"

#include <algorithm>
#include <cstring>

#include "dialogs/Dialogs.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kAddItemOperation = 5;
constexpr int kMarkColorChoice = 4;

enum Accidental { kNoAccidental = 0, kSharp = 1, kFlat = 2 };

// The accidental of a chord root taken from a note: the note's own sharp or
// flat, else what its pitch P says against the pitch p its staff position
// has in the key, knowing the accidental k the key gives that position.
int RootAccidental(const uint8_t* note, uint8_t staff, uint8_t row, unsigned clef, unsigned key)
{
    const uint8_t own = NoteAccidental(note);
    if (own == kAccSharp || own == kAccFlat)
        return own == kAccSharp ? kSharp : kFlat;
    const int position = EventStaffPosition(note);
    const int P = NotePitch(note);
    int p = StaffPositionToPitch(staff, row, position, clef, key);
    if (clef == kPercussionClef) {
        const DrumMap* map = StaffDrumMap(staff);
        if (map && position >= -1 && position <= 14 && map->slot[position + 1] >= 0)
            p = P;
    }
    const int k = KeyAccidentalAt(staff, row, position, static_cast<uint8_t>(key), static_cast<uint8_t>(clef));
    const int d = P - p;
    int result;
    if (k == kNoAccidental) {
        result = d == 1 ? kSharp : d == -1 ? kFlat : kNoAccidental;
    } else {
        switch (d) {
        case 0: result = k; break;
        case 1: result = k == kFlat ? kNoAccidental : kSharp; break;
        case -1: result = kNoAccidental; break;
        case 2: result = k == kFlat ? kSharp : kNoAccidental; break;
        case -2: result = k == kFlat ? kNoAccidental : kFlat; break;
        default: result = k; break;
        }
    }
    return result == kSharp || result == kFlat ? result : kNoAccidental;
}

// A new chord symbol at the caret, its root preset from a clicked note.
void PrepareNewSymbol(uint8_t* record, const uint8_t* note)
{
    ViewState& view = *CurrentView;
    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    const uint8_t row = static_cast<uint8_t>(view.caretRow & 3);
    const int16_t measure = static_cast<int16_t>(view.caretMeasure);
    const int16_t x = static_cast<int16_t>(view.caretPosition);
    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, measure, x, &clef, &key);

    SetEvU16(record, 0, static_cast<uint16_t>(XToMeasureTime(x, measure, 1)));
    record[2] = static_cast<uint8_t>(KindChordSymbol | (view.chordFields[1] & 7));
    record[3] = kChordSymbolLength;
    record[4] = view.caretStaffRow;
    record[8] = CurrentColors ? CurrentColors->choice[kMarkColorChoice] : 0;
    SetEventX(record, x);
    if (note && EventKind(note) == KindNote) {
        const int letter = ((EventStaffPosition(note) - ClefOf(clef).pitchOffset + 35) % 7 + 7) % 7;
        const int accidental = RootAccidental(note, staff, row, clef, key);
        record[12] = static_cast<uint8_t>(letter | (accidental == kSharp ? 0x10 : accidental == kFlat ? 0x20 : 0));
    }
}

// The entry-line marker at the caret row's chord line.
void PointMarkerAtChordLine()
{
    ViewState& view = *CurrentView;
    const SystemStaffEntry* entry = view.currentEntry;
    if (!entry)
        return;
    const int y = entry->lyricLine - entry->chordLine * entry->lineSpace / 2;
    view.lineMarkerRect[0] = 0;
    view.lineMarkerRect[1] = std::max(y - 7, 0);
    view.lineMarkerRect[2] = 12;
    view.lineMarkerRect[3] = view.lineMarkerRect[1] + 26;
}

} // namespace

int PointInPageArea(int16_t x, int16_t y)
{
    if (!CurrentView)
        return 0;
    const ViewState& view = *CurrentView;
    int32_t left, top, right, bottom;
    if (view.linearView) {
        auto unscale = [](int32_t value, bool horizontal) {
            const int16_t v = static_cast<int16_t>(std::clamp<int32_t>(value, -32767, 32767));
            return int32_t(horizontal ? UnscaleX(v) : UnscaleY(v));
        };
        left = unscale(view.displayRect[0] + view.windowOrigin[0], true);
        top = unscale(view.displayRect[1] + view.windowOrigin[1], false);
        right = unscale(view.displayRect[2] + view.windowOrigin[0], true);
        bottom = unscale(view.displayRect[3] + view.windowOrigin[1], false);
    } else {
        left = view.pageFrame[0];
        top = view.pageFrame[1];
        right = view.pageFrame[2];
        // A page whose layout reaches further down takes the further page heights.
        bottom = view.pageFrame[3] + int32_t(std::max<int16_t>(view.pageHeightCount, 1) - 1) * view.pageHeight;
    }
    return x >= left && x < right && y >= top && y < bottom ? 1 : 0;
}

void ClickChordSymbol(uint8_t* event, HDC dc, int16_t x, int16_t y)
{
    (void)dc;
    if (!CurrentDocument || !CurrentView || !PointInPageArea(x, y))
        return;
    ViewState& view = *CurrentView;
    InvalidateScore();
    if (!SelectStaffMeasureRange(kAddItemOperation, static_cast<int16_t>(view.caretMeasure),
                                 static_cast<int16_t>(view.caretMeasure), static_cast<int16_t>(view.caretStaff),
                                 static_cast<int16_t>(view.caretStaff)))
        return;

    // Room for the longest custom text the dialog can write.
    alignas(2) uint8_t record[kChordSymbolCapacity + 2] = {};
    uint8_t* edited = nullptr;
    if (event && EventKind(event) == KindChordSymbol) {
        edited = event;
        memcpy(record, event, std::min<size_t>(EventLength(event), sizeof record));
        record[3] = static_cast<uint8_t>(std::min<size_t>(EventLength(event), kChordSymbolCapacity));
    } else {
        FindStaffAtPoint(x, y);
        SetCursorFromPoint(x, y);
        PrepareNewSymbol(record, event);
    }
    PointMarkerAtChordLine();

    if (RunChooseChordDialog(record) == 1) {
        const int16_t measure = static_cast<int16_t>(view.caretMeasure);
        if (edited)
            MarkEventDeleted(edited);
        if (uint8_t* room = OpenEventSpace(measure, EventTime(record), EventLength(record))) {
            memcpy(room, record, EventLength(record));
        } else {
            // The measure could not grow: the symbol being edited stays.
            if (edited)
                edited[7] &= static_cast<uint8_t>(~kEventDeleted);
            LowMemoryFlag = 1;
        }
    }
    InvalidateScore();
}
