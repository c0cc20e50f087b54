// Transcription: played notes and channel messages written into the score as
// raw notes, tied at barlines, and MIDI data events.

#include "midi/MidiServices.h"

#include <algorithm>

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

// Every item on, splitting at middle C, until the preferences are loaded.
RecordSetupValues RecordSettings = {1, 60, 1, 1, 1, 1, 1, 1, 0};

namespace {

// A note starting this close to its measure's end is moved to the next
// measure; a last piece this short joins the piece before it.
constexpr int kBarlineSlack = 60;
constexpr uint8_t kRawNoteValueCode = 3;

// A measure with no node counts as length 0. Callers have to allow for that: WriteTiedRawNotes
// skips its barline test for it and gives the piece at least 1 tick.
uint16_t MeasureLength(int16_t measure)
{
    const MeasureNode* node = DocumentMeasure(measure);
    return node ? node->attr.measureTicks : 0;
}

// The voice recorded notes take: the view's current voice when it plays only
// that voice, else voice 0 on the first row and voice 4 on the second.
uint8_t RecordedVoice(int16_t row)
{
    if (CurrentView && CurrentView->singleVoiceMode && CurrentView->currentVoice < 8)
        return static_cast<uint8_t>(CurrentView->currentVoice);
    return row == 1 ? 4 : 0;
}

// The staff and row packed into one byte, in the form an event record holds at byte 4.
uint8_t TargetStaffByte(const TranscriptionState& state)
{
    return StaffRowByte(state.targetStaff, state.targetRow);
}

// Back to the free list.
void ReleaseEntry(TranscriptionState& state, int16_t index)
{
    state.pending[index].link = state.freeList;
    state.freeList = index;
}

} // namespace

// Run this before a note is added: it chains every slot into the free list (0 to 1 to 2, the last
// ending in kNoPendingNote) and empties the active list, so notes still pending from an earlier
// run are dropped. The clef and key given here place each raw note on the staff.
void InitTranscription(TranscriptionState& state, int16_t startMeasure, int16_t staff, int16_t row,
                       int16_t splitStaff, int16_t splitRow, int16_t clef, int16_t key)
{
    state.measure = startMeasure;
    state.node = DocumentMeasure(startMeasure);
    state.length = state.node ? state.node->attr.measureTicks : 0;
    state.accumulatedTicks = 0;
    state.readPosition = 0;
    state.recordStaff = state.targetStaff = staff;
    state.recordRow = state.targetRow = row;
    state.splitStaff = splitStaff;
    state.splitRow = splitRow;
    state.clef = clef;
    state.key = key;
    for (int i = 0; i < kPendingNoteCapacity; ++i)
        state.pending[i].link = static_cast<int16_t>(i + 1 < kPendingNoteCapacity ? i + 1 : kNoPendingNote);
    state.freeList = 0;
    state.activeList = kNoPendingNote;
}

// Moves a slot from the free list to the active list to hold a key that is down. The score is not
// touched until EndPendingNote supplies the length. Returns 0, and the note is lost, when every
// slot is in use.
int AddPendingNote(TranscriptionState& state, int16_t measure, int16_t tick, uint8_t pitch, uint8_t velocity,
                   uint8_t channel)
{
    const int16_t index = state.freeList;
    if (index == kNoPendingNote)
        return 0;
    PendingNote& entry = state.pending[index];
    state.freeList = entry.link;
    entry.measure = measure;
    entry.tick = tick;
    entry.pitch = pitch;
    entry.velocity = velocity;
    // This default stays when EndPendingNote is given a release of 0.
    entry.release = 64;
    entry.channel = channel;
    // New notes go to the front, so if the same pitch and channel is pending twice, the later one
    // is ended first.
    entry.link = state.activeList;
    state.activeList = index;
    return 1;
}

// Finds the pending note by pitch and channel, takes it off the active list and writes it to the
// score. An ending that matches no pending note is ignored.
void EndPendingNote(TranscriptionState& state, uint8_t pitch, uint8_t channel, uint8_t release, int16_t endMeasure,
                    int16_t endTick)
{
    int16_t previous = kNoPendingNote;
    int16_t index = state.activeList;
    while (index != kNoPendingNote &&
           !(state.pending[index].pitch == pitch && state.pending[index].channel == channel)) {
        previous = index;
        index = state.pending[index].link;
    }
    if (index == kNoPendingNote)
        return;
    PendingNote& entry = state.pending[index];
    // The first entry has no predecessor, so the list head itself has to move on.
    if (previous == kNoPendingNote)
        state.activeList = entry.link;
    else
        state.pending[previous].link = entry.link;
    if (release != 0)
        entry.release = release;
    // An end in a later measure needs tied pieces. Within one measure the length is the
    // difference, so ticks 240 to 720 give 480. An end in an earlier measure gives 1 tick.
    if (endMeasure > entry.measure)
        WriteTiedRawNotes(state, endMeasure, endTick, entry);
    else
        WriteRawNote(state, entry, entry.measure, entry.tick, endMeasure == entry.measure ? endTick - entry.tick : 1);
    // The slot is freed last because `entry` refers to it during the writing.
    ReleaseEntry(state, index);
}

// Writes one untied raw note on the target staff and row. The returned pointer goes straight into
// the measure's records, so it is good only until another record is inserted there. Null means a
// negative position or no room, and the latter also sets LowMemoryFlag.
uint8_t* WriteRawNote(TranscriptionState& state, const PendingNote& entry, int16_t measure, int16_t tick,
                      int32_t playDuration)
{
    if (measure < 0 || tick < 0)
        return nullptr;
    uint8_t* note = OpenEventSpace(measure, static_cast<uint16_t>(tick), kNoteLength);
    if (!note) {
        LowMemoryFlag = 1;
        return nullptr;
    }
    const uint8_t voice = RecordedVoice(state.targetRow);
    const uint8_t staff = static_cast<uint8_t>(state.targetStaff & 0x3F);
    const uint8_t row = static_cast<uint8_t>(state.targetRow & 3);
    SetEventTime(note, static_cast<uint16_t>(tick));
    SetEventKindAndVoice(note, KindRawNote, voice);
    note[3] = kNoteLength;
    SetEventStaffRow(note, staff, row);
    SetEventDurationCode(note, kRawNoteValueCode);
    note[7] = kEventRecorded;
    if (CurrentColors)
        note[8] = CurrentColors->choice[6 + voice];
    SetEventX(note, static_cast<int16_t>(TimeToMeasureX(tick, DocumentMeasure(measure))));
    SetEventStaffPosition(note, PitchToStaffPosition(staff, row, entry.pitch & 0x7F, static_cast<uint16_t>(state.clef),
                                                     static_cast<uint16_t>(state.key)));
    SetNotePitch(note, entry.pitch);
    // The length is stored in 16 bits, so zero or negative lengths become 1 and long ones stop at
    // 65535.
    SetNotePlayedTicks(note, static_cast<uint16_t>(std::clamp<int32_t>(playDuration, 1, 65535)));
    SetNoteVelocities(note, entry.velocity, entry.release);
    return note;
}

// Writes one piece per measure, each tied to the next. With measures of 1920 ticks, a note from
// measure 3 tick 1440 to measure 5 tick 480 becomes pieces of 480, 1920 and 480 ticks. If a piece
// can't be written the loop stops, and the pieces already written stay.
void WriteTiedRawNotes(TranscriptionState& state, int16_t endMeasure, int16_t endTick, const PendingNote& entry)
{
    int16_t m = entry.measure;
    int16_t tick = entry.tick;
    const uint16_t startLength = MeasureLength(m);
    // In a measure of 1920 ticks this applies from tick 1860 on.
    if (m < endMeasure && startLength > 0 && tick >= startLength - kBarlineSlack) {
        // Played just before the barline: it starts on the next measure's
        // first beat, with nothing tied to it.
        ++m;
        tick = 0;
    }
    bool tiedBehind = false;
    int16_t previousTick = 0;
    int16_t previousX = 0;
    for (;;) {
        // The 1 is a placeholder; the real length is set below, once it is known whether this is
        // the last piece.
        uint8_t* piece = WriteRawNote(state, entry, m, tick, 1);
        if (!piece)
            return;
        // These are read now because inserting the tie can move the record, and the tie needs
        // them.
        const int16_t x = EventX(piece);
        const int8_t position = EventStaffPosition(piece);
        const uint8_t voice = EventVoice(piece);
        if (tiedBehind)
            piece[6] |= kNoteTieEnds;
        // The last piece starts at tick 0 here, so endTick is also its length.
        if (m >= endMeasure) {
            SetNotePlayedTicks(piece, static_cast<uint16_t>(std::max<int>(endTick, 1)));
            if (tiedBehind && endTick < kBarlineSlack) {
                // A short last piece joins the piece before it.
                const int16_t before = static_cast<int16_t>(m - 1);
                // The earlier piece is searched for again, since inserting its tie may have moved
                // it. Time and x pick it out among notes of the same pitch, staff and voice.
                uint8_t* longer = FindLive(DocumentMeasure(before), [&](const uint8_t* r) {
                    return EventKind(r) == KindRawNote && r[4] == piece[4] && EventVoice(r) == voice &&
                           NotePitch(r) == entry.pitch && NoteStartsTie(r) && EventTime(r) == previousTick &&
                           EventX(r) == previousX;
                });
                if (longer) {
                    // The tie record goes first, then the flag that announces it. With endTick 30
                    // a piece of 1920 ticks grows to 1950, held at 65535 at most.
                    UnlinkTieRecord(before, FindTieRecord(longer, before, 0, 0));
                    longer[6] &= static_cast<uint8_t>(~kNoteTieStarts);
                    SetNotePlayedTicks(longer, static_cast<uint16_t>(
                                                   std::min(NotePlayedTicks(longer) + std::max<int>(endTick, 0), 65535)));
                    // The short piece keeps its place in the measure but is marked deleted and no
                    // longer recorded.
                    piece[7] = static_cast<uint8_t>((piece[7] & ~kEventRecorded) | kEventDeleted);
                }
            }
            return;
        }
        const uint16_t length = MeasureLength(m);
        // This piece sounds to the barline, or for 1 tick if the measure's length is unknown.
        SetNotePlayedTicks(piece, static_cast<uint16_t>(std::max<int>(length - tick, 1)));
        piece[6] |= kNoteTieStarts;
        const uint16_t pieceTime = static_cast<uint16_t>(tick);
        const int lower = !NoteStemDown(piece);   // below a note whose stem is up
        const int16_t following = static_cast<int16_t>(m + 1);
        // Stays null if the next measure can't be made or the tie can't be inserted; both are
        // handled alike below.
        uint8_t* tie = nullptr;
        // The next piece starts at the next measure's first position. A new
        // record moves the records of measure m: `piece` is not used once the
        // tie is made.
        if (following > m && EnsureMeasure(static_cast<uint16_t>(following)))
            tie = InsertTieRecord(static_cast<uint8_t>(state.targetStaff & 0x3F),
                                  static_cast<uint8_t>(state.targetRow & 3), m, pieceTime, x, following, 0,
                                  static_cast<int16_t>(TimeToMeasureX(0, DocumentMeasure(following))), position,
                                  voice, lower);
        if (tie) {
            tie[7] |= kEventRecorded;
            tiedBehind = true;
        } else {
            // Without a tie record the flag must not stay set. The note still goes on in the next
            // measure, as an untied piece.
            piece[6] &= static_cast<uint8_t>(~kNoteTieStarts);
            tiedBehind = false;
            // True only when m + 1 no longer fits in 16 bits and wraps to a negative number; going
            // on would never reach endMeasure.
            if (following <= m)
                return;
        }
        // Kept so that a short last piece can find this one again.
        previousTick = static_cast<int16_t>(pieceTime);
        previousX = x;
        m = following;
        tick = 0;
    }
}

// Stores a channel message as an event on the target staff, in voice 0. A negative position is
// ignored, and a lack of room sets LowMemoryFlag.
void AddMidiDataEvent(TranscriptionState& state, int16_t measure, int16_t tick, uint8_t status, uint8_t data1,
                      uint8_t data2)
{
    if (measure < 0 || tick < 0)
        return;
    uint8_t* event = OpenEventSpace(measure, static_cast<uint16_t>(tick), kMidiDataLength);
    if (!event) {
        LowMemoryFlag = 1;
        return;
    }
    SetEventTime(event, static_cast<uint16_t>(tick));
    SetEventKindAndVoice(event, KindMidiData, 0);
    event[3] = kMidiDataLength;
    event[4] = TargetStaffByte(state);
    event[7] = kEventRecorded;
    // The channel is dropped from the status, so 0xB2 is stored as 0xB0.
    SetMidiDataMessage(event, status & 0xF0, data1, data2);
}

// Looks only at the message type, so the channel makes no difference. Note-offs follow the same
// setting as note-ons, as a note needs both to be written.
int AcceptRecordedMessage(uint8_t status, uint8_t data1)
{
    const RecordSetupValues& r = RecordSettings;
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
        return r.RecordNotes != 0;
    case 0xB0:
        // Controller 123 is All Notes Off, which is not recorded even when controllers are.
        return r.RecordControllers != 0 && data1 != 123;
    case 0xC0:
        return r.RecordProgramChange != 0;
    case 0xD0:
        return r.RecordChannelPressure != 0;
    case 0xE0:
        return r.RecordPitchBend != 0;
    // Polyphonic key pressure (0xA0) and system messages (0xF0) end up here and are refused.
    default:
        return 0;
    }
}
