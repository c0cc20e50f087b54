// Placing a staff row's notes again after its clef or drum map changed: each
// note takes the staff position, head and stem its pitch has under the clef
// and key in force, or under the staff's drum map.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>

#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kDefaultStemLength = 7;
constexpr uint8_t kNoMappedHead = 0x0F;

void MarkDeleted(uint8_t* record) { record[7] = static_cast<uint8_t>((record[7] & 0x1F) | kEventDeleted); }

// Gives a note or raw note the staff position, head and stem its pitch has
// under the clef and key (or the drum map).
void PlaceNote(uint8_t* note, uint8_t staff, uint8_t row, unsigned clef, unsigned key, const DrumMap* map)
{
    const int position = PitchToStaffPosition(staff, row, NotePitch(note), clef, key);
    SetEventStaffPosition(note, position);
    uint8_t drum = 0;
    if (map) {
        drum = map->entry[NotePitch(note) & 0x7F][0];
        SetNoteAccidental(note, kAccNone);
        note[6] &= static_cast<uint8_t>(~kNoteCourtesy);
        SetNoteHead(note, IsDrumNoteMapped(note) ? (drum & 0x0F) : kNoMappedHead);
    } else {
        SetNoteHead(note, 0);
    }
    if (NoteIsChordMember(note))
        return;   // its chord's stem is another note's
    note[20] = static_cast<uint8_t>((note[20] & ~kStemLengthMask) | kDefaultStemLength);
    SetNoteStemDown(note, map ? (drum & 0x80) == 0 : position >= 6);
}

} // namespace

void RepositionNotesForClef(int mode, uint8_t staff, uint8_t row)
{
    if (!CurrentDocument || !CurrentView || !CurrentStaves || staff >= kMaxStaves || row > 3)
        return;
    ViewState& view = *CurrentView;
    const HCURSOR cursor = GetCursor();
    const uint16_t caretMeasure = view.caretMeasure;
    const uint16_t caretStaff = view.caretStaff;
    const uint16_t caretRow = view.caretRow;
    const uint16_t voice = view.currentVoice;
    const StaffRecord& record = CurrentStaves[staff];
    const DrumMap* map = mode ? StaffDrumMap(staff) : nullptr;
    const bool percussion = map != nullptr;
    const uint8_t wanted = StaffRowByte(staff, row);

    unsigned clef = record.clef[row];
    unsigned key = record.startKey;
    const int16_t count = static_cast<int16_t>(CurrentDocument->header.measureCount);
    for (int16_t m = 0; m < count; ++m) {
        AdvanceBusyCursor();
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        uint8_t* area = MeasureEvents(node);
        for (size_t at = 0; size_t length = EventRecordAt(area, node->attr.capacity, at); at += length) {
            uint8_t* r = area + at;
            if (EventDeleted(r) || r[4] != wanted)
                continue;
            const uint8_t kind = EventKind(r);
            if ((kind == KindNote || kind == KindRawNote) && length >= kNoteLength) {
                PlaceNote(r, staff, row, clef, key, map);
            } else if (kind == KindClef) {
                if (percussion)
                    MarkDeleted(r);
                else
                    clef = ClefCode(r);
            } else if (kind == KindKey) {
                if (percussion)
                    MarkDeleted(r);
                else
                    key = KeyCode(r);
            }
        }
        if (percussion)
            CompactMeasure(m);
        else
            RespellMeasurePitches(staff, row, m, 1);
        view.caretMeasure = static_cast<uint16_t>(m);
        view.caretStaff = staff;
        view.caretRow = row;
        for (uint16_t v = 0; v < 8; ++v) {
            view.currentVoice = v;
            AutoBeamCurrentMeasure(0);
        }
    }

    if (percussion) {
        // No key signature on a percussion row.
        const uint16_t systems = CurrentDocument->header.systemCount;
        for (uint16_t s = 0; s < systems; ++s)
            if (SystemStaffEntry* entry = FindRowEntry(GetSystemNode(static_cast<int16_t>(s)), staff, row))
                entry->key = 0;
    }
    view.caretMeasure = caretMeasure;
    view.caretStaff = caretStaff;
    view.caretRow = caretRow;
    view.currentVoice = voice;
    SetCursor(cursor);
}
