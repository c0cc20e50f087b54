// Marks, ties, slurs, dynamics and hairpins of a part: what the notations of each note, the
// directions of each measure and the part's slurs and wedges become.
#include "files/musicxml/XmlConversion.h"

#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// This length and the next are used twice for each mark: as the size of the event space opened and
// as the record's own length byte, so the two have to stay equal.
constexpr uint8_t kDynamicLength = 16;
constexpr uint8_t kHairpinLength = 28;
constexpr int16_t kDynamicBelow = -3;
constexpr int16_t kHairpinBelow = -1;
constexpr int16_t kHairpinSecondHeight = 7;

// Reader's codes of the notations.
constexpr int32_t kTiedStart = 1, kTiedStop = 2;
// Slur codes count from 0 while the tied codes above count from 1, so the two sets cannot be
// exchanged: 1 starts a tie but stops a slur.
constexpr int32_t kSlurStart = 0, kSlurStop = 1;
constexpr int32_t kFermataUpright = 0;
constexpr int32_t kWedgeDiminuendo = 1;
constexpr int32_t kHarmonicArtificial = 1;
constexpr int32_t kUpBow = 0;

// Note mark codes.
constexpr uint8_t kMarkFlat = 0, kMarkNatural = 1, kMarkSharp = 2;
// With the accidental index of AccidentalMarkOf this gives 4 for a plain trill, 5 with a flat, 6
// with a sharp and 7 with a natural.
constexpr uint8_t kMarkTrill = 4;        // plus the accidental index
constexpr uint8_t kMarkTurn = 8, kMarkDelayedTurn = 46;
constexpr uint8_t kMarkWavyLine = 9;
constexpr uint8_t kMarkFingerBase = 12;  // plus the finger, 1 to 5
constexpr uint8_t kMarkUpBow = 24, kMarkDownBow = 25, kMarkStopped = 27;
constexpr uint8_t kMarkNaturalHarmonic = 30, kMarkArtificialHarmonic = 31;
constexpr uint8_t kMarkUprightFermata = 32, kMarkInvertedFermata = 33;
constexpr uint8_t kMarkPullOff = 54, kMarkHammerOn = 55, kMarkTap = 56;
constexpr uint8_t kMarkThumbPosition = 69, kMarkOpenString = 70;

// Placement arguments of PlaceArticulation.
constexpr int kByRule = 0, kAbove = 1, kBelow = 2;

// Only code 1 means below. Every other value, a placement that was not given included, goes above.
int PlacementArgument(int32_t placement)
{
    return placement == 1 ? kBelow : kAbove;
}

// The tie start waiting for its stop: a copy of the note's record and its measure (-1: none).
struct PendingTieStart {
    uint8_t note[kNoteLength] = {};
    int16_t measure = -1;
};
// The measure alone tells whether a start is waiting; the note bytes are left over from the last
// tie once it is -1.
PendingTieStart g_pendingTie;

// The mark code of the reader's dynamics code; 0 for one the score cannot show.
uint8_t DynamicMarkCode(int32_t code)
{
    // Indexed by the reader's code, so the order of the entries matters. Several codes share a
    // mark: 2 to 5, from ppp to pppppp, all give 128.
    static const uint8_t kCodes[] = {
        130, 129, 128, 128, 128, 128,   // p, pp, ppp, pppp, ppppp, pppppp
        133, 134, 135, 135, 135, 135,   // f, ff, fff, ffff, fffff, ffffff
        131, 132, 171, 138, 138, 138,   // mp, mf, sf, sfp, sfpp, fp
        133, 170, 136, 137, 170,        // rf, rfz, sfz, sffz, fz
    };
    // The entries are single bytes, so sizeof is also their count. The table has 23 of them, and
    // code 23 or a negative code gives 0.
    return code >= 0 && code < int32_t(sizeof kCodes) ? kCodes[code] : 0;
}

// The note mark of an accidental mark's text and its accidental index (1 flat, 2 sharp,
// 3 natural); false for any other text.
bool AccidentalMarkOf(const MusicXmlText& text, uint8_t& code, int& index)
{
    // The whole text has to match; "double-sharp", for one, gives false and leaves code and index
    // as the caller set them.
    if (text == L"flat") {
        code = kMarkFlat;
        index = 1;
    } else if (text == L"sharp") {
        code = kMarkSharp;
        index = 2;
    } else if (text == L"natural") {
        code = kMarkNatural;
        index = 3;
    } else {
        return false;
    }
    return true;
}

// The trill flag and the accidental index carry over from one ornaments entry to the next, so an
// accidental and its trill may stand in separate entries, in either order.
void ConvertOrnaments(const MusicXmlNotations& notations, uint8_t* record)
{
    bool trill = false;
    int accidental = 0;
    for (const MusicXmlOrnaments& ornaments : notations.ornaments) {
        uint8_t code = 0;
        int index = 0;
        if (AccidentalMarkOf(ornaments.accidentalMark, code, index)) {
            // With a trill before it, the accidental is the trill's: flat 5, sharp 6, natural 7.
            if (trill)
                code = static_cast<uint8_t>(kMarkTrill + index);
            // An accidental that comes before its trill is placed here as a plain mark, and the
            // trill that follows takes it up as well: a sharp places 2 and then the trill as 4 + 2
            // = 6.
            PlaceArticulation(record, PlacementArgument(ornaments.accidentalMarkPlacement), code);
            accidental = index;
        }
        for (int32_t placement : ornaments.trillMarks) {
            PlaceArticulation(record, PlacementArgument(placement), static_cast<uint8_t>(kMarkTrill + accidental));
            trill = true;
        }
        for (const MusicXmlTremolo& tremolo : ornaments.tremolos) {
            // Indexed by the number of tremolo marks: 1 gives 65, 2 gives 66, 3 gives 3 and 4
            // gives 67. The codes do not run in sequence, so they cannot be computed. Counts
            // outside 1 to 4 are drawn as one stroke, and entry 0 is just filler.
            static const uint8_t kStrokes[] = {65, 65, 66, 3, 67};
            const uint8_t strokes = tremolo.marks >= 1 && tremolo.marks <= 4 ? kStrokes[tremolo.marks] : 65;
            PlaceArticulation(record, kByRule, strokes);
        }
        for (const MusicXmlTurn& turn : ornaments.turns)
            PlaceArticulation(record, PlacementArgument(turn.placement), turn.delayed ? kMarkDelayedTurn : kMarkTurn);
        for (const MusicXmlWavyLine* line : ornaments.wavyLines)
            if (line)
                PlaceArticulation(record, PlacementArgument(line->placement), kMarkWavyLine);
        for (const MusicXmlMordent& mordent : ornaments.mordents) {
            // The length is chosen first, then the inversion: long gives 12 inverted and 47 plain,
            // short gives 10 inverted and 11 plain. This code hides the accidental's code of the
            // outer loop and does not change it.
            const uint8_t code = mordent.isLong ? (mordent.inverted ? 12 : 47) : (mordent.inverted ? 10 : 11);
            PlaceArticulation(record, PlacementArgument(mordent.placement), code);
        }
    }
}

// Each two-way choice here has a default: a bowing that is not an up-bow becomes a down-bow, and a
// harmonic that is not artificial becomes a natural one.
void ConvertTechnical(const MusicXmlNotations& notations, uint8_t* record)
{
    for (const MusicXmlTechnical& technical : notations.technical) {
        for (const MusicXmlArticulation& bowing : technical.bowings)
            PlaceArticulation(record, PlacementArgument(bowing.placement),
                              bowing.kind == kUpBow ? kMarkUpBow : kMarkDownBow);
        for (const MusicXmlHarmonic& harmonic : technical.harmonics)
            PlaceArticulation(record, PlacementArgument(harmonic.placement),
                              harmonic.harmonicType == kHarmonicArtificial ? kMarkArtificialHarmonic
                                                                           : kMarkNaturalHarmonic);
        for (int32_t placement : technical.openStrings)
            PlaceArticulation(record, PlacementArgument(placement), kMarkOpenString);
        for (int32_t placement : technical.thumbPositions)
            PlaceArticulation(record, PlacementArgument(placement), kMarkThumbPosition);
        // Only the fingers 1 to 5 have marks; other numbers would name unrelated marks.
        for (const MusicXmlFingering& fingering : technical.fingerings)
            if (fingering.fingering >= 1 && fingering.fingering <= 5)
                PlaceArticulation(record, kByRule, static_cast<uint8_t>(kMarkFingerBase + fingering.fingering));
        for (int32_t placement : technical.stopped)
            PlaceArticulation(record, PlacementArgument(placement), kMarkStopped);
        for (const MusicXmlHammerOnPullOff* start : technical.hammerOns)
            if (start)
                PlaceArticulation(record, PlacementArgument(start->placement), kMarkHammerOn);
        for (const MusicXmlHammerOnPullOff* start : technical.pullOffs)
            if (start)
                PlaceArticulation(record, PlacementArgument(start->placement), kMarkPullOff);
        for (const MusicXmlAccidentalMark& tap : technical.taps)
            PlaceArticulation(record, PlacementArgument(tap.placement), kMarkTap);
    }
}

// The articulations of one place, as bits.
enum ArticulationBit : unsigned { kAccent = 1, kStrongAccent = 2, kStaccato = 4, kTenuto = 8, kStaccatissimo = 16 };

// The code that the articulations present in a place make; 0xFF for none.
uint8_t ArticulationCode(unsigned present)
{
    // The first rule that fits wins, so a pair has to stand before the single marks it contains.
    // Accent with staccato is 1 + 4 = 5 and gives 22; with the accent alone listed first it would
    // give 18 and lose the staccato.
    static const struct {
        unsigned needs;
        uint8_t code;
    } kRules[] = {
        {kAccent | kStaccato, 22},       {kAccent | kTenuto, 34},       {kAccent | kStaccatissimo, 42},
        {kAccent, 18},                   {kStrongAccent | kStaccato, 20}, {kStrongAccent | kTenuto, 38},
        {kStrongAccent, 19},             {kStaccato | kTenuto, 36},     {kStaccato, 29},
        {kTenuto | kStaccatissimo, 44},  {kTenuto, 28},                 {kStaccatissimo, 40},
    };
    // A rule fits when all its bits are present, even if others are too. Accent, staccato and
    // tenuto together (13) match the first rule and give 22, and the tenuto is dropped.
    for (const auto& rule : kRules)
        if ((present & rule.needs) == rule.needs)
            return rule.code;
    // Zero could not serve as "none", because it is the mark code of a flat.
    return 0xFF;
}

// Articulations are gathered from every list before any is placed, because a pair in the same
// place has a code of its own. Each place gets at most one mark.
void ConvertArticulations(const MusicXmlNotations& notations, uint8_t* record)
{
    unsigned present[2] = {0, 0};   // above, below
    for (const std::vector<MusicXmlArticulation>& list : notations.articulations) {
        for (const MusicXmlArticulation& articulation : list) {
            unsigned bit = 0;
            switch (articulation.kind) {
            case 0: bit = kAccent; break;
            // Kinds 1 and 2 share one mark, so both on the same note still count once.
            case 1: case 2: bit = kStrongAccent; break;
            case 3: bit = kStaccato; break;
            case 4: bit = kTenuto; break;
            case 6: bit = kStaccatissimo; break;
            default: break;
            }
            // The same rule as PlacementArgument: 1 is below, anything else above.
            present[articulation.placement == 1 ? 1 : 0] |= bit;
        }
    }
    for (int place = 0; place < 2; ++place) {
        // Staccato and tenuto both above make 4 + 8 = 12 and one mark, 36. With the tenuto below
        // instead, 29 goes above and 28 below.
        const uint8_t code = ArticulationCode(present[place]);
        if (code != 0xFF)
            PlaceArticulation(record, place == 0 ? kAbove : kBelow, code);
    }
}

// The live note or rest of the measure that a copy of its record was taken from: the same kind,
// staff row, voice, time and staff position. Positions are not compared, since spacing and a
// pickup measure move notes after their copies are taken.
uint8_t* FindCopiedNote(int16_t measure, const uint8_t* copy)
{
    if (measure < 0 || measure >= CurrentDocument->header.measureCount)
        return nullptr;
    return FindLive(DocumentMeasure(measure), [copy](const uint8_t* r) {
        // The length is tested first, so the note fields are read just from records long enough to
        // hold them.
        return EventLength(r) >= kNoteLength && EventKind(r) == EventKind(copy) &&
               EventStaffRowByte(r) == EventStaffRowByte(copy) && EventVoice(r) == EventVoice(copy) &&
               EventTime(r) == EventTime(copy) && EventStaffPosition(r) == EventStaffPosition(copy);
    });
}

// Closes the pending tie on the note whose record copy is `note`, in measure j.
void CloseTie(const uint8_t* note, int16_t measure)
{
    const int16_t startMeasure = g_pendingTie.measure;
    // The start is taken out of the pending slot before anything is inserted, which leaves the
    // slot free for a tie that begins on this same note.
    uint8_t start[kNoteLength];
    std::memcpy(start, g_pendingTie.note, kNoteLength);
    g_pendingTie.measure = -1;
    // The start note where it stands now.
    if (const uint8_t* now = FindCopiedNote(startMeasure, start))
        SetEventX(start, EventX(now));

    // From here on both notes are described by their copies. Inserting the tie record can move the
    // events of the measure, and pointers into it would no longer hold.
    const uint8_t staff = EventStaff(start);
    const uint8_t row = EventRow(start);
    if (uint8_t* tie = InsertTieRecord(staff, row, startMeasure, EventTime(start), EventX(start), measure,
                                       EventTime(note), EventX(note), EventStaffPosition(note), EventVoice(note),
                                       NoteStemDown(start) ? 0 : 1))
        tie[8] = CurrentColors ? CurrentColors->choice[6] : 0;

    // A start that lies after its stop gets the end flag and the stop the start flag.
    const int startEnd = startMeasure > measure ? 1 : 0;
    // The notes are named by their values, not by pointers. For a tie from measure 4 to 5 startEnd
    // is 0, so the start gets 0 and the stop 1; from 6 back to 5 they get 1 and 0. Within one
    // measure the start gets 0.
    MarkNoteTied(staff, startMeasure, EventVoice(start), EventTime(start), EventX(start), EventStaffPosition(start),
                 startEnd);
    MarkNoteTied(EventStaff(note), measure, EventVoice(note), EventTime(note), EventX(note),
                 EventStaffPosition(note), 1 - startEnd);

    // Both ends are respelled once they carry their tie flags; a tie within one measure needs this
    // just once.
    RespellMeasurePitches(staff, row, startMeasure, 0);
    if (startMeasure != measure)
        RespellMeasurePitches(EventStaff(note), EventRow(note), measure, 0);
}

}  // namespace

// The pending tie is kept outside the conversion state, so a start that never met its stop stays
// until this is called and could otherwise be joined to a note of later music.
void ClearPendingTie()
{
    g_pendingTie.measure = -1;
}

// Shared by the dynamics of notes and those of directions. A measure outside the document, or no
// room for the record, leaves the score as it was.
void InsertDynamicMark(int16_t measure, uint8_t staff, uint8_t row, int32_t time, int32_t code)
{
    if (measure < 0 || measure >= CurrentDocument->header.measureCount)
        return;
    // Clamped before the cast to 16 bits: a time of -1 would otherwise wrap to 65535.
    const uint16_t at = static_cast<uint16_t>(std::clamp<int32_t>(time, 0, kMaxConvertedTicks));
    uint8_t* mark = OpenEventSpace(measure, at, kDynamicLength);
    if (!mark)
        return;
    // Fields not set below have to read as zero, and the opened space is not relied on to be
    // clear.
    std::memset(mark, 0, kDynamicLength);
    SetEventKindAndVoice(mark, KindMark, 0);
    mark[3] = kDynamicLength;
    SetEventStaffRow(mark, staff, row);
    mark[5] = DynamicMarkCode(code);
    SetEventColour(mark, CurrentColors ? CurrentColors->choice[6] : 0);
    const int x = std::clamp(TimeToMeasureX(at, DocumentMeasure(measure)), -32767, 32767);
    // This x comes from the requested tick. It is then used to look up a time on the staff, and
    // that result is what the record keeps as its time.
    SetEventX(mark, static_cast<int16_t>(x));
    SetEvI16(mark, kMarkVertical, kDynamicBelow);
    // On the first voice's note or rest at that place.
    SetEventTime(mark, GetTimeX(staff, static_cast<int16_t>(x), 0, measure, 1));
}

// The work is done in two stages. Whatever writes into the note's own record comes first, while
// the pointer still holds; ties and dynamics, which insert records of their own, follow and use a
// copy.
void ConvertNoteMarks(XmlPartConversion& state, const MusicXmlNote& note, uint8_t* record, int16_t measure)
{
    // A tieState of 1 starts a tie, 2 stops one and 3 does both. The tied notations are merged
    // into the same two flags, so a tie given in both ways is still made once.
    bool tieStart = note.tieState == 1 || note.tieState == 3;
    bool tieStop = note.tieState == 2 || note.tieState == 3;
    // Held back until the loop is done, because inserting a mark would move the record that the
    // remaining notations still write to.
    std::vector<int32_t> dynamics;

    for (const MusicXmlNotations& notations : note.notations) {
        for (const MusicXmlTied& tied : notations.tied) {
            tieStart = tieStart || tied.type == kTiedStart;
            tieStop = tieStop || tied.type == kTiedStop;
        }

        for (const MusicXmlSlur& slur : notations.slurs) {
            if (slur.type == kSlurStart) {
                // The slur is remembered by a copy of its note, since the record will move as
                // later events are inserted. ConvertPartSpanners finds the note again from it.
                XmlSlurWork work;
                work.number = slur.number;
                work.startMeasure = measure;
                std::memcpy(work.startNote, record, kNoteLength);
                state.slurs.push_back(work);
            } else if (slur.type == kSlurStop) {
                // Searched from the newest, and slurs that have an end are passed over, so a
                // number can be used again after its slur is closed. A stop that finds no open
                // slur of its number does nothing.
                for (auto it = state.slurs.rbegin(); it != state.slurs.rend(); ++it) {
                    if (it->number == slur.number && it->endMeasure < 0) {
                        it->endMeasure = measure;
                        std::memcpy(it->endNote, record, kNoteLength);
                        break;
                    }
                }
            }
        }

        // A tuplet byte holds two counts of 1 to 15; other counts leave it as the note made it.
        for (const MusicXmlTuplet* tuplet : notations.tuplets) {
            if (!tuplet)
                continue;
            const int32_t actual = tuplet->actual.tupletNumber;
            const int32_t normal = tuplet->normal.tupletNumber;
            // The actual count goes into the high four bits and the normal count into the low
            // four: 3 in the time of 2 gives 3 * 16 + 2 = 50. Larger counts would spill out of
            // their half.
            if (actual >= 1 && actual <= 15 && normal >= 1 && normal <= 15)
                SetEventTuplet(record, static_cast<uint8_t>(actual * 16 + normal));
        }

        ConvertOrnaments(notations, record);
        ConvertTechnical(notations, record);
        ConvertArticulations(notations, record);
        for (const MusicXmlFermata& fermata : notations.fermatas) {
            // The side follows from the type, not from a placement: upright above, all others
            // below.
            if (fermata.type == kFermataUpright)
                PlaceArticulation(record, kAbove, kMarkUprightFermata);
            else
                PlaceArticulation(record, kBelow, kMarkInvertedFermata);
        }
        // Unlike those among the ornaments, these accidentals are placed as plain marks and do not
        // join a trill.
        for (const MusicXmlAccidentalMark& mark : notations.accidentalMarks) {
            uint8_t code = 0;
            int index = 0;
            if (AccidentalMarkOf(mark.text, code, index))
                PlaceArticulation(record, PlacementArgument(mark.placement), code);
        }
        dynamics.insert(dynamics.end(), notations.dynamics.dynamics.begin(), notations.dynamics.dynamics.end());
    }

    // Ties and dynamics open event space, which moves the record: from here on only its copy.
    uint8_t copy[kNoteLength];
    std::memcpy(copy, record, kNoteLength);
    // Cleared so that a later use of the old pointer fails at once instead of writing into some
    // other event.
    record = nullptr;
    // The stop has to be handled before the start. The middle note of three tied ones does both,
    // and in the other order its own start would replace the waiting one and the note would be
    // tied to itself.
    if (tieStop && g_pendingTie.measure >= 0)
        CloseTie(copy, measure);
    if (tieStart) {
        std::memcpy(g_pendingTie.note, copy, kNoteLength);
        g_pendingTie.measure = measure;
    }
    for (int32_t code : dynamics)
        InsertDynamicMark(measure, state.staff, EventRow(copy), EventTime(copy), code);
}

// Only dynamics are taken from the directions here; hairpins come from the part's wedges in
// ConvertPartSpanners. The marks go to row 0 of the staff.
void ConvertMeasureDirections(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure)
{
    for (const MusicXmlDirection& direction : entry.directions) {
        for (const MusicXmlDirectionType& type : direction.directionTypes) {
            for (int32_t code : type.dynamics.dynamics) {
                const int32_t time =
                    std::clamp<int32_t>(DivisionsToTicks(state, direction.timePosition), 0, kMaxConvertedTicks);
                InsertDynamicMark(measure, state.staff, 0, time, code);
                // A dynamic may stand later than the last note, so it extends the furthest time
                // just as a note's end does.
                state.furthestTime = std::max(state.furthestTime, time);
            }
        }
    }
}

// Has to run after the part's notes are converted, since a slur needs the records of both its ends
// and a hairpin may end in a later measure than it starts in.
void ConvertPartSpanners(XmlPartConversion& state, const MusicXML::MusicXMLPart& part)
{
    // Slurs: each one whose two notes are found again, on its own.
    for (const XmlSlurWork& work : state.slurs) {
        // A slur that was never stopped still has a negative end measure and is dropped.
        if (work.startMeasure < 0 || work.endMeasure < 0)
            continue;
        // Both notes are looked up just before their slur is built, so no pointer is kept from one
        // slur to the next while records are being added.
        uint8_t* first = FindCopiedNote(work.startMeasure, work.startNote);
        uint8_t* last = FindCopiedNote(work.endMeasure, work.endNote);
        if (!first || !last)
            continue;
        SlurWorkEntry entry{};
        entry.firstMeasure = static_cast<uint16_t>(work.startMeasure);
        entry.firstNote = first;
        entry.lastMeasure = static_cast<uint16_t>(work.endMeasure);
        entry.lastNote = last;
        BuildSlurRecords(&entry, 1, 0);
    }
    // Emptied so that another call with this state does not build the same slurs twice.
    state.slurs.clear();

    // Hairpins from the wedges that were stopped.
    const int measures = CurrentDocument->header.measureCount;
    for (const std::unique_ptr<MusicXmlWedge>& wedge : part.wedges) {
        const MusicXmlSpan& span = wedge->span;
        // Wedges without a start or an end, outside the document or running backwards are skipped.
        // A start position below zero that is not the "not given" value passes, and is clamped to
        // 0 below.
        if (span.startMeasure < 0 || span.endMeasure < 0 || span.startPosition == kNotGiven ||
            span.endPosition < 0 || span.startMeasure >= measures || span.endMeasure >= measures ||
            span.endMeasure < span.startMeasure)
            continue;
        const int16_t start = static_cast<int16_t>(span.startMeasure);
        const int16_t end = static_cast<int16_t>(span.endMeasure);
        const int32_t t0 = std::clamp<int32_t>(DivisionsToTicks(state, span.startPosition), 0, kMaxConvertedTicks);
        const int32_t t1 = std::clamp<int32_t>(DivisionsToTicks(state, span.endPosition), 0, kMaxConvertedTicks);
        // The whole hairpin is one record in its start measure. If no space can be opened, just
        // this wedge is left out.
        uint8_t* mark = OpenEventSpace(start, static_cast<uint16_t>(t0), kHairpinLength);
        if (!mark)
            continue;
        std::memset(mark, 0, kHairpinLength);
        SetEventKindAndVoice(mark, KindMark, 0);
        mark[3] = kHairpinLength;
        SetEventStaffRow(mark, state.staff, 0);
        mark[5] = kMarkHairpin;
        SetEventColour(mark, CurrentColors ? CurrentColors->choice[6] : 0);
        // Each x is measured in its own measure: x0 in the start measure and x1 in the end
        // measure.
        const int16_t x0 = static_cast<int16_t>(std::clamp(TimeToMeasureX(t0, DocumentMeasure(start)), -32767, 32767));
        const int16_t x1 = static_cast<int16_t>(std::clamp(TimeToMeasureX(t1, DocumentMeasure(end)), -32767, 32767));
        SetEvI16(mark, kLineMarkStartX, x0);
        SetEvI16(mark, kLineMarkStartHeight, kHairpinBelow);
        SetEvI16(mark, kLineMarkControlX, x0);
        SetEvI16(mark, kLineMarkControlHeight, 0);
        // The end is stored as a distance in measures: from 3 to 5 gives 2, and within one measure
        // 0. The checks above keep it from being negative.
        SetEvI16(mark, kLineMarkEndMeasure, static_cast<int16_t>(end - start));
        SetEvI16(mark, kLineMarkEndX, x1);
        SetEvI16(mark, kLineMarkEndHeight, kHairpinSecondHeight);
        // Every wedge type other than diminuendo is stored as 0.
        mark[26] = wedge->type == kWedgeDiminuendo ? 1 : 0;
        // The time is derived from the clamped x0, so it replaces t0 as the time the record keeps.
        SetEventTime(mark, InterpolateTimeX(state.staff, start, x0, 0));
    }
}
