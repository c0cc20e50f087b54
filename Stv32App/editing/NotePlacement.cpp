// A dragged note dropped at the entry caret: the note goes there with the
// rest of its chord, moved or copied, with its ties, beam group, lyrics,
// stems and accidentals kept true to the new place.

#include "editing/Editing.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "frame/Frame.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kMaxChordNotes = 128;
constexpr size_t kLyricBufferBytes = 2056;
constexpr int kLatestTime = 32767;
constexpr uint8_t kAccidentalMask = 0x07;

// The chord notes and lyrics taken along; kept outside the stack like the
// work areas of the other editing commands.
uint8_t ChordWork[kMaxChordNotes][kNoteLength];
uint8_t LyricWork[kLyricBufferBytes];

bool IsChordNote(const uint8_t* r, uint8_t staff, uint8_t voice, int16_t x)
{
    return IsNoteOrRawNote(r) && EventLength(r) >= kNoteLength && EventStaff(r) == staff && EventVoice(r) == voice &&
           EventX(r) == x;
}

// Whether a record lies inside a measure's event area.
bool RecordInMeasure(const uint8_t* record, int16_t measure)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node || measure < 0)
        return false;
    const uint8_t* area = MeasureEvents(node);
    return record >= area && record < area + node->attr.capacity;
}

// The live note the placement left at (x, time) with the copied note's
// pitch and staff position; records move when a measure grows or is sorted,
// so the result is looked up again after each of those.
uint8_t* FindPlacedNote(int16_t measure, const uint8_t* like, int16_t x, uint16_t time)
{
    return FindLive(DocumentMeasure(measure), [&](const uint8_t* r) {
        return EventKind(r) == EventKind(like) && EventLength(r) >= kNoteLength &&
               EventStaffRowByte(r) == EventStaffRowByte(like) && EventVoice(r) == EventVoice(like) &&
               EventX(r) == x && EventTime(r) == time && NotePitch(r) == NotePitch(like) &&
               EventStaffPosition(r) == EventStaffPosition(like);
    });
}

bool IsPercussionRow(uint8_t staff, uint8_t row)
{
    return CurrentStaves[staff].clef[row & 3] == kPercussionClef;
}

} // namespace

uint8_t* PlaceNoteAtPoint(uint8_t* note, uint8_t staff, uint8_t row, int16_t source, int changesTime, int move,
                          int16_t startX, int16_t startY)
{
    (void)startY;
    if (!note || !CurrentDocument || !CurrentView || !CurrentStaves || staff >= kMaxStaves || !IsNoteOrRawNote(note) ||
        EventLength(note) < kNoteLength || !RecordInMeasure(note, source))
        return note;
    ViewState& view = *CurrentView;
    const int16_t caretMeasure = static_cast<int16_t>(view.caretMeasure);
    const int16_t caretX = static_cast<int16_t>(view.caretPosition);
    const int caretPosition = std::clamp<int>(view.pointStaffPosition, -128, 127);
    const uint8_t caretRow = static_cast<uint8_t>(view.caretRow & 3);
    if (!DocumentMeasure(caretMeasure))
        return note;

    const int16_t noteX = EventX(note);
    const uint8_t voice = EventVoice(note);
    const int duration = GetEventTicks(note);
    const bool sameX = noteX == caretX;
    const bool rhythm = CurrentStaves[staff].kind == kStaffRhythm;
    const bool stemUp = !NoteStemDown(note);
    const int notePosition = EventStaffPosition(note);

    // The beam group the note leaves is laid out again.
    int16_t groupMeasure = -1;
    bool grouped = false;
    if (uint8_t* group = FindBeamGroupAtX(source, staff, noteX, voice)) {
        grouped = true;
        group[7] = static_cast<uint8_t>((group[7] & 0x1F) | kEventTransient);
        const bool continues = BeamContinues(group);
        groupMeasure = RecordInMeasure(group, source) ? source : static_cast<int16_t>(source - 1);
        if (EventLength(group) >= kBeamSegmentsAt + kBeamSegmentLength) {
            const int16_t first = EvI16(group, kBeamSegmentsAt + kBeamSegmentStartX);
            const int16_t last = EvI16(group, kBeamSegmentsAt + kBeamSegmentEndX);
            if (continues) {
                if (caretMeasure == groupMeasure && caretX < first)
                    SetEvI16(group, kBeamSegmentsAt + kBeamSegmentStartX, caretX);
                else if (caretMeasure == groupMeasure + 1 && caretX > last)
                    SetEvI16(group, kBeamSegmentsAt + kBeamSegmentEndX, caretX);
            } else if (caretMeasure == source) {
                SetEvI16(group, kBeamSegmentsAt + kBeamSegmentStartX, std::min(first, caretX));
                SetEvI16(group, kBeamSegmentsAt + kBeamSegmentEndX, std::max(last, caretX));
            } else {
                note[6] = static_cast<uint8_t>((note[6] | kNoteFlagWithBeam) & ~kNoteBeamed);
            }
        }
        if (!continues)
            groupMeasure = source;
    }

    uint16_t clef = 0, key = 0;
    GetClefAndKeyAt(row, staff, caretMeasure, caretX, &clef, &key);
    const int newPitch = std::clamp(StaffPositionToPitch(staff, row, caretPosition, clef, key), 0, 127);

    // The chord notes, collected (and left, moved or flagged) in one walk.
    int count = 0;
    int draggedIndex = 0;
    size_t lyricBytes = 0;
    RECT band = {startX, -32767, static_cast<LONG>(startX + view.caretLineSpace), 32767};
    ForEachLive(DocumentMeasure(source), [&](uint8_t* c) {
        if (!IsChordNote(c, staff, voice, noteX) || count >= kMaxChordNotes)
            return;
        const bool isDragged = c == note;
        if (move) {
            uint8_t* starting = NoteStartsTie(c) ? FindTieRecord(c, source, 0, 0) : nullptr;
            int16_t endMeasure = source;
            uint8_t* ending = nullptr;
            if (NoteEndsTie(c)) {
                ending = FindTieRecord(c, source, 1, 0);
                if (!ending && source > 0) {
                    endMeasure = static_cast<int16_t>(source - 1);
                    ending = FindTieRecord(c, endMeasure, 1, 1);
                }
            }
            const bool survives = !changesTime && (!isDragged || caretPosition == notePosition);
            if (starting) {
                if (survives && (caretX < TieEndX(starting) || TieIntoNextMeasure(starting)))
                    SetEvI16(starting, kTieStartX, caretX);
                else
                    UnlinkTieRecord(source, starting);
            }
            if (ending) {
                if (survives && (caretX > TieStartX(ending) || endMeasure != source))
                    SetEvI16(ending, kTieEndX, caretX);
                else
                    UnlinkTieRecord(endMeasure, ending);
            }
        }
        if (grouped) {
            c[20] &= kStemDown;
            c[6] |= kNoteBeamed;
        }
        if (isDragged)
            draggedIndex = count;
        uint8_t* copy = ChordWork[count++];
        memcpy(copy, c, kNoteLength);
        if (isDragged && caretPosition != notePosition) {
            if (changesTime) {
                if (!rhythm)
                    SetEventStaffPosition(copy, caretPosition);
                SetNotePitch(copy, static_cast<uint8_t>(newPitch));
            } else {
                c[6] &= static_cast<uint8_t>(~(kNoteCourtesy | kNoteRespelled));
                c[21] &= static_cast<uint8_t>(~kAccidentalMask);
                if (!rhythm)
                    SetEventStaffPosition(c, caretPosition);
                SetNotePitch(c, static_cast<uint8_t>(newPitch));
                if (IsPercussionRow(staff, row) && IsDrumMapAssigned(staff)) {
                    const uint8_t entry = StaffDrumMap(staff)->entry[newPitch & 0x7F][0];
                    SetNoteHead(c, entry & 0x0F);
                    SetNoteStemDown(c, (entry & 0x80) == 0);
                }
                if (!move)
                    c[6] &= static_cast<uint8_t>(~(copy[6] & (kNoteTieStarts | kNoteTieEnds)));
            }
        }
        if (changesTime) {
            if (move)
                c[7] = static_cast<uint8_t>((c[7] & 0x1F) | kEventDeleted);
        } else if (move) {
            SetEventX(c, caretX);
        } else if (!isDragged && sameX) {
            MarkEventDeleted(c);
        }
    });
    if (count == 0)
        return note;

    // Lyrics hanging under the chord go with a moved chord.
    if (move) {
        SystemStaffEntry* entry = FindRowEntry(SystemOfMeasure(source), staff, row);
        if (entry && SetStaffGeometry(source, entry)) {
            ForEachLive(DocumentMeasure(source), [&](uint8_t* r) {
                if (EventKind(r) != KindLyric || EventStaff(r) != staff)
                    return;
                RECT rect;
                GetLyricRect(r, &rect);
                RECT meet;
                if (!IntersectRect(&meet, &rect, &band) && !(rect.left == rect.right && rect.left >= band.left &&
                                                             rect.left < band.right))
                    return;
                // A lyric that does not fit the buffer stays where it is.
                if (lyricBytes + EventLength(r) + 2 > kLyricBufferBytes)
                    return;
                memcpy(LyricWork + lyricBytes, r, EventLength(r));
                lyricBytes += EventLength(r);
                MarkEventDeleted(r);
            });
        }
    }
    SetEvU16(LyricWork + lyricBytes, 0, kEventListEnd);

    uint8_t like[kNoteLength];
    memcpy(like, ChordWork[0], kNoteLength);
    int16_t resultX = EventX(note);
    uint16_t resultTime = EventTime(note);
    if (!changesTime && move) {
        memcpy(like, note, kNoteLength);
        resultX = EventX(note);
        resultTime = EventTime(note);
    } else {
        // The gap a moved chord leaves closes. A copy leaves its original
        // in place, so the later records stay where they are.
        if (move) {
            ShiftGroupRecordsAfter(-duration, note, source);
            if (source != caretMeasure)
                SortMeasureEvents(source);
        }
        const uint16_t time = GetTimeX(staff, caretX, voice, caretMeasure, 1);
        uint8_t* room = OpenEventSpace(caretMeasure, time, static_cast<uint16_t>(count * kNoteLength));
        if (!room) {
            // No room at the target: the whole drag is taken back.
            LowMemoryFlag = 1;
            UndoRedo();
            EndPendingEdit();
            return note;
        }
        for (int i = 0; i < count; ++i) {
            uint8_t* placed = room + i * kNoteLength;
            memcpy(placed, ChordWork[i], kNoteLength);
            placed[3] = kNoteLength;
            SetEventTime(placed, time);
            SetEventX(placed, caretX);
            placed[7] &= static_cast<uint8_t>(~kEventDeleted);
        }
        // A copy at its own time joins the chord there; anything else is
        // entered in the voice, which makes room for it.
        if (move || changesTime)
            ShiftGroupRecordsAfter(duration, room, caretMeasure);
        // The result is the copy of the dragged note.
        memcpy(like, room + draggedIndex * kNoteLength, kNoteLength);
        resultX = caretX;
        resultTime = time;
    }

    // The lyrics keep their distance from the chord in the caret measure.
    if (move && lyricBytes > 0) {
        MeasureNode* target = DocumentMeasure(caretMeasure);
        const int length = target ? target->attr.measureTicks : 0;
        const int width = target ? target->attr.timeWidth : 0;
        for (size_t offset = 0; offset + 4 <= lyricBytes;) {
            const uint8_t* lyric = LyricWork + offset;
            const size_t size = EventLength(lyric);
            if (size < kEventHeadLength || offset + size > lyricBytes)
                break;
            offset += size;
            int x = caretX - noteX + EventX(lyric);
            if (x < 0)
                x = 0;
            const int time = width > 0 ? std::clamp(MulDiv(x, length, width), 0, kLatestTime) : 0;
            uint8_t* made = OpenEventSpace(caretMeasure, static_cast<uint16_t>(time), static_cast<uint16_t>(size));
            if (!made)
                continue;
            memcpy(made, lyric, size);
            made[7] &= static_cast<uint8_t>(~kEventDeleted);
            SetEventTime(made, static_cast<uint16_t>(time));
            SetEventX(made, static_cast<int16_t>(x));
        }
    }

    SortMeasureEvents(caretMeasure);
    uint8_t* result = FindPlacedNote(caretMeasure, like, resultX, resultTime);

    if (grouped) {
        if (result && !(result[6] & kNoteBeamed))
            SetChordStemDirection(staff, caretMeasure, caretX, voice, 0, 0, 0, 1);
        if (groupMeasure >= 0)
            RelayoutMeasureBeams(groupMeasure, 1, 1);
        result = FindPlacedNote(caretMeasure, like, resultX, resultTime);
        if (result)
            memcpy(like, result, kNoteLength);
    }

    RespellMeasurePitches(staff, row, caretMeasure, 0);
    if (changesTime && sameX)
        SetChordStemDirection(staff, caretMeasure, caretX, voice, IsPercussionRow(staff, caretRow) ? 1 : 0, 0, 0, 1);
    if (source != caretMeasure)
        RespellMeasurePitches(staff, row, source, 0);

    // Respelling may have changed the note's pitch or position: the chord
    // note at the place with the same position, else the same pitch, else
    // the first.
    uint8_t* samePitch = nullptr;
    uint8_t* first = nullptr;
    result = FindLive(DocumentMeasure(caretMeasure), [&](uint8_t* r) {
        if (EventKind(r) != EventKind(like) || EventLength(r) < kNoteLength ||
            EventStaffRowByte(r) != EventStaffRowByte(like) || EventVoice(r) != voice || EventX(r) != resultX ||
            EventTime(r) != resultTime)
            return false;
        if (!first)
            first = r;
        if (!samePitch && NotePitch(r) == NotePitch(like))
            samePitch = r;
        return EventStaffPosition(r) == EventStaffPosition(like);
    });
    if (!result)
        result = samePitch ? samePitch : first;
    if (!result)
        return note;
    if (NoteStemDown(result) == stemUp)
        UpdateArticulationsForStem(result);
    CurrentDocument->header.modified = 1;
    return result;
}
