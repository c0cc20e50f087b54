// What the passes of measure spacing share: the list of copied records of the
// measure being spaced, the work tables the passes fill in turn (keys and
// their positions, attached objects, grace notes, lyrics, notes) and the
// passes themselves, run by SpaceMeasures in this order: collection, voice
// seconds (engraver), natural positions with the grace notes, collisions
// (engraver), lyrics (on request), mapping and applying. Private to the
// spacing files of the model.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace SpacingPasses {

constexpr size_t kSpacingListBytes = 32767;
constexpr size_t kRebuiltAreaBytes = 24576;
constexpr int kKeyCount = 2048;
constexpr int kVoiceSlots = 512;

// A collected note or rest is extended to this length; behind its copy it
// keeps the length (32), time (34) and play duration (36) it had.
constexpr uint8_t kExtendedLength = 38;
constexpr int kSavedLength = 32;
constexpr int kSavedTime = 34;
constexpr int kSavedPlay = 36;
constexpr int kPlayDuration = 16;

constexpr int kMaxAttachedObjects = 1024;

// A tie, beam group or line mark whose ends hang on spaced notes, with the
// keys of the notes at its start and end (-1 none). A line mark's entry holds
// one point and its distance from the note's offset before spacing.
struct AttachedObjectEntry {
    uint8_t* object;
    int16_t startKey;
    int16_t endKey;
    int8_t graceIndex;
    uint8_t displaced;
    int16_t distance;
};

constexpr int kMaxGraceNotes = 64;

// A grace note with the note it leads to (null: none follows) and its
// distance left of that note.
struct GraceEntry {
    uint8_t* grace;
    uint8_t* principal;
    int16_t offset;
};

constexpr int kMaxLyrics = 64;
constexpr int kMaxNotes = 512;

struct LyricEntry {
    uint8_t* lyric;
    int16_t offset;
};

// A spaced note with its position before spacing.
struct NoteEntry {
    uint8_t* note;
    int16_t oldX;
};

struct SpacingWork {
    int16_t keyTable[kKeyCount];
    int16_t highestKey;
    int32_t naturalWidth;
    int32_t endTime;
    int32_t oldContentWidth;
    int32_t attachedCount;
    AttachedObjectEntry attached[kMaxAttachedObjects];
    int32_t graceCount;
    GraceEntry graces[kMaxGraceNotes];
    int32_t lyricCount;
    LyricEntry lyrics[kMaxLyrics];
    int32_t noteCount;
    NoteEntry notes[kMaxNotes];
    // A line mark starts in the measure or ends there: only then are the
    // notes searched for line marks, with the lists walked once per measure.
    bool lineMarksReach;
    LineMarkSearch lineMarkSearch;
};

// The list of copied records of the measure being spaced, in time order.
struct SpacingList {
    uint8_t bytes[kSpacingListBytes];
    size_t used;   // without the end mark
};

// Records of the measure flagged deleted by collection, with the flag byte
// they had, so that a measure that cannot be rebuilt gets them back.
struct TakenRecord {
    uint32_t offset;
    uint8_t flags;
};

struct VoiceTables {
    int16_t lastX[kVoiceSlots];
    int32_t sequenceTime[kVoiceSlots];
    int32_t lastTicks[kVoiceSlots];
};

// Per staff-and-row byte: the position and right extent of the previous and
// of the current time.
struct CollisionTables {
    int16_t previousPosition[256];
    int16_t currentPosition[256];
    int16_t previousRight[256];
    int16_t currentRight[256];
};

struct SpacingBuffers {
    SpacingList* list;
    SpacingWork* work;
    VoiceTables* voices;
    CollisionTables* collisions;
    TakenRecord* taken;
    int takenCount;
    uint8_t* lineMarkMeasures;   // per measure of the range
};

struct SpacingRange {
    int firstStaff, lastStaff, firstVoice, lastVoice;
    bool lyrics;
};

// The memory device context extents are measured on while a spacing call
// runs; null outside one.
extern HDC SpacingDC;

// a × b / c rounded to the nearest integer, halves away from zero.
inline int32_t RoundedMulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    const int64_t product = int64_t(a) * b;
    const int64_t half = (c < 0 ? -int64_t(c) : int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -int64_t(c) : int64_t(c));
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

inline bool IsNoteOrRest(const uint8_t* ev)
{
    return EventKind(ev) == KindNote || EventKind(ev) == KindRest;
}

inline bool IsGrace(const uint8_t* ev)
{
    return EventKind(ev) == KindNote && (ev[7] & kEventGrace) != 0;
}

// Breve and whole rests stand for the whole measure and are centred.
inline bool IsWholeMeasureRest(const uint8_t* ev)
{
    return EventKind(ev) == KindRest && EventDurationCode(ev) <= 1;
}

// A note whose head moves aside from a second in another voice.
inline bool IsDisplaced(const uint8_t* rec)
{
    return EventKind(rec) == KindNote && (rec[22] & 1) != 0;
}

int16_t ClampPosition(int32_t position);

// ---- Collection (SpacingCollection.cpp) ----

// Empties the work tables for the next measure.
void ResetSpacingState(SpacingWork* work);
// Copies the measure's notes and rests of the range into the list, each at
// the time where its voice's previous chord ends. False (measure unchanged)
// when the list cannot hold them.
bool CollectSpacingEvents(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, const SpacingRange& range);
// Gives the measure back every record collection took from it.
void RestoreTakenRecords(SpacingBuffers& buffers, MeasureNode* node);
// Marks each measure of the range in which a live line mark starts or ends
// (coming from at most 32 measures before): only the notes of such measures
// are searched for line marks. One walk serves the whole range.
void FindLineMarkMeasures(uint8_t* reach, int16_t firstMeasure, int16_t lastMeasure);

// ---- Natural positions (SpacingPositions.cpp) ----

// Finds the natural position of every time of the list; the records' fields
// take their keys, the KeyTable the keys' positions. Ends by placing the
// grace notes.
void ComputeSpacingPositions(SpacingBuffers& buffers, int16_t measure, const MeasureNode* node, bool exact);
// Sets the position of a key (keys outside the table are ignored).
void StoreKeyPosition(SpacingWork* work, int32_t key, int32_t position);

// ---- Attached objects (SpacingAttachedObjects.cpp) ----

// Records the ties, beam groups and line marks that start or end at a note or
// rest; the record still holds its offset before spacing.
void CollectAttachedObjects(SpacingWork* work, int16_t measure, const uint8_t* rec, int32_t key, int8_t graceIndex);
// Moves the ties, beam groups and line marks onto the new positions of their
// notes; `rightEnd` is the right end of the spaced measure.
void MoveAttachedObjects(const SpacingWork* work, int32_t rightEnd);

// ---- Grace notes (SpacingGraceNotes.cpp) ----

// Gives every grace note its principal, the first following note of its staff
// row and voice, and its distance left of it: grace chords stack leftwards
// from their principal, the nearest first.
void PlaceGraceNotes(SpacingBuffers& buffers, int16_t measure);
// The largest distance of the grace notes leading to a principal (null: the
// grace notes without one), chord members left out when asked.
int32_t LargestGraceOffset(const SpacingWork* work, const uint8_t* principal, bool skipChordMembers);

// ---- Collisions (SpacingCollisions.cpp) ----

// Engraver spacing: heads a second apart in different voices of one staff
// row are flagged displaced.
void DisplaceVoiceSeconds(SpacingBuffers& buffers);
// Moves the times of the measure apart where the heads, accidentals, dots
// and flags of one staff row would run into those of its previous time.
void AvoidCollisions(SpacingBuffers& buffers);

// ---- Lyrics (SpacingLyrics.cpp) ----

// Makes room for the lyrics of every verse and staff row.
void AdjustForLyrics(SpacingBuffers& buffers, int16_t measure, const MeasureNode* node);

// ---- Mapping and applying (SpacingApply.cpp) ----

// Scales the natural positions into the measure (or the measure to them) and
// gives every record its position.
void MapSpacedPositions(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool exact, bool adjustWidths);
// Rebuilds the measure's event area from its untouched records and the
// spaced ones. False when the rebuilt area does not fit or its node cannot be
// had: the measure keeps its records and widths as they were and
// LowMemoryFlag is set.
bool ApplySpacedMeasure(SpacingBuffers& buffers, int16_t measure, MeasureNode* node, bool adjustWidths);

} // namespace SpacingPasses
