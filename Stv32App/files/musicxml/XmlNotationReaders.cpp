// The readers of a note's notations: ties, slurs (stamped), tuplets and glissandos (paired in the
// current part), ornaments with wavy lines, technical marks with hammer-ons and pull-offs,
// articulations, fermatas, arpeggios and accidental marks.
#include "files/musicxml/XmlElementReaders.h"

#include <utility>

// ---------------------------------------------------------------------------
// Notations

MusicXmlNotations ReadNotations(const DOMElement* e, MusicXmlReader& reader)
{
    // Holds both values and plain pointers: ties, slurs and marks are stored in it, while tuplets
    // and glissandos are referred to and owned elsewhere.
    MusicXmlNotations notations;
    // Arpeggiate and non-arpeggiate append to the same list, told apart by the nonArpeggiate
    // field. Dynamics has a single slot, unlike the lists around it. Slides are dropped even
    // though their form is close to a glissando's.
    WalkChildren(e, {
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"tied", AppendTo(notations.tied, ReadTied)},
        // Slurs are not paired: every slur element, whatever its type, is one stamped entry.
        {L"slur", [&](const DOMElement* c) {
             const std::unique_ptr<MusicXmlSlur> slur = ReadSlur(c);
             // The stamp must come before the push_back: the list receives a copy, and a stamp put
             // on the original afterwards would be lost with it.
             StampRecord(reader, *slur);
             notations.slurs.push_back(*slur);
         }},
        {L"tuplet", [&](const DOMElement* c) {
             // The pairing call takes ownership of the tuplet. A null result adds nothing, so the
             // note where a tuplet closes has no entry for it, while the note where it starts
             // does.
             if (MusicXmlTuplet* tuplet = PairTuplet(reader, ReadTuplet(c)))
                 notations.tuplets.push_back(tuplet);
         }},
        {L"glissando", [&](const DOMElement* c) {
             // Same scheme as the tuplet; the text and number come from the start element that the
             // stored pointer refers to.
             if (MusicXmlGlissando* glissando = PairGlissando(reader, ReadGlissando(c)))
                 notations.glissandos.push_back(glissando);
         }},
        {L"slide", Dropped(ReadSlide)},
        {L"other-notation", Dropped(ReadOtherNotation)},
        {L"ornaments", [&](const DOMElement* c) {
             // A note may have several ornaments elements. Each becomes its own record, so marks
             // that were grouped together stay together.
             notations.ornaments.push_back(ReadOrnaments(c, reader));
         }},
        {L"technical", [&](const DOMElement* c) {
             notations.technical.push_back(ReadTechnical(c, reader));
         }},
        {L"articulations", AppendTo(notations.articulations, ReadArticulations)},
        {L"dynamics", Into(notations.dynamics, ReadDynamics)},
        {L"fermata", AppendTo(notations.fermatas, ReadFermata)},
        {L"arpeggiate", AppendTo(notations.arpeggiates, ReadArpeggiate)},
        {L"non-arpeggiate", AppendTo(notations.arpeggiates, ReadNonArpeggiate)},
        {L"accidental-mark", AppendTo(notations.accidentalMarks, ReadAccidentalMark)},
    });
    return notations;
}

MusicXmlTied ReadTied(const DOMElement* e)
{
    MusicXmlTied tied;
    // These codes are one higher than those of a tuplet or glissando: start is 1 and stop is 2,
    // leaving 0 for a missing or other type. The two sets must not be compared with each other.
    tied.type = AttrCode(e, L"type", {{L"start", 1}, {L"stop", 2}}, 0);
    tied.number = AttrInt(e, L"number");
    DropAttrs(e, {L"line-type"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"placement", L"orientation"});
    ReadBezierAttrs(e);
    DropAttrs(e, {L"color"});
    return tied;
}

// Returned on the heap like the paired spanners, though ReadNotations copies the value out and
// lets the allocation go.
std::unique_ptr<MusicXmlSlur> ReadSlur(const DOMElement* e)
{
    auto slur = std::make_unique<MusicXmlSlur>();
    // Shared with ReadWavyLine, so slurs and wavy lines use the same type codes.
    slur->type = ReadStartStopAttr(e);
    slur->number = AttrInt(e, L"number");
    // The curve's control values are kept for a slur, whereas ReadTied reads the same attributes
    // and ignores the result.
    slur->bezier = ReadBezierAttrs(e);
    DropAttrs(e, {L"line-type"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"placement", L"orientation", L"color"});
    return slur;
}

std::unique_ptr<MusicXmlTuplet> ReadTuplet(const DOMElement* e)
{
    auto tuplet = std::make_unique<MusicXmlTuplet>();
    tuplet->type = AttrCode(e, L"type", {{L"start", 0}, {L"stop", 1}}, 0);
    tuplet->number = AttrInt(e, L"number");
    tuplet->bracket = AttrFlag(e, L"bracket");
    // A missing attribute counts as "actual", so a plain triplet shows the 3 alone; "both" gives 1
    // for the 3:2 form and "none" gives 2.
    tuplet->showNumber = AttrCode(e, L"show-number", {{L"actual", 0}, {L"both", 1}, {L"none", 2}}, 0);
    DropAttrs(e, {L"show-type", L"line-shape"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"placement"});
    // Both portions are optional. If they are absent, tuplet->actual and tuplet->normal keep their
    // initial values, and the ratio has to come from elsewhere.
    WalkChildren(e, {
        {L"tuplet-actual", Into(tuplet->actual, ReadTupletActual)},
        {L"tuplet-normal", Into(tuplet->normal, ReadTupletNormal)},
    });
    return tuplet;
}

// Reads one side of the ratio. Three eighths in the time of two give tupletNumber 3 with type
// "eighth" on the actual side, and 2 with "eighth" on the normal side.
MusicXmlTupletPortion ReadTupletActual(const DOMElement* e)
{
    MusicXmlTupletPortion portion;
    // Dots are separate empty elements, so they are counted: two tuplet-dot children mean a
    // double-dotted value.
    WalkChildren(e, {
        {L"tuplet-number", IntChild(portion.tupletNumber)},
        {L"tuplet-type", TextChild(portion.tupletType)},
        {L"tuplet-dot", CountChild(portion.dots)},
    });
    return portion;
}

// The normal portion is read exactly as the actual one.
MusicXmlTupletPortion ReadTupletNormal(const DOMElement* e)
{
    return ReadTupletActual(e);
}

// The text is the label printed along the line. It is read for a stop element as well, since the
// reader does not look at the type before reading on.
std::unique_ptr<MusicXmlGlissando> ReadGlissando(const DOMElement* e)
{
    auto glissando = std::make_unique<MusicXmlGlissando>();
    glissando->type = AttrCode(e, L"type", {{L"start", 0}, {L"stop", 1}}, 0);
    glissando->number = AttrInt(e, L"number");
    DropAttrs(e, {L"line-type"});
    ReadPrintStyleOnly(e);
    glissando->text = ReadTextString(e);
    return glissando;
}

// Read for its attributes and text but never paired, so neither end of a slide leaves anything in
// the notations.
void ReadSlide(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"number", L"line-type"});
    ReadPrintStyleOnly(e);
    ReadBendSoundAttrs(e);
    SkipElement(e);
}

void ReadOtherNotation(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"number"});
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
    SkipElement(e);
}

// Used for notes, where the shape code is kept, and for barlines, where the result is dropped.
MusicXmlFermata ReadFermata(const DOMElement* e)
{
    MusicXmlFermata fermata;
    fermata.type = AttrCode(e, L"type", {{L"upright", 0}, {L"inverted", 1}}, 1);
    ReadPrintStyleOnly(e);
    return fermata;
}

MusicXmlArpeggiate ReadArpeggiate(const DOMElement* e)
{
    MusicXmlArpeggiate arpeggiate;
    // Both fields are set explicitly because ReadNonArpeggiate fills the same record type: 0 here
    // marks a rolled chord, for which topOrBottom has no meaning.
    arpeggiate.nonArpeggiate = 0;
    arpeggiate.topOrBottom = 0;
    arpeggiate.number = AttrInt(e, L"number");
    // A missing direction counts as up, so an arpeggio without an arrow and one with an upward
    // arrow give the same record.
    arpeggiate.direction = AttrCode(e, L"direction", {{L"up", 0}, {L"down", 1}}, 0);
    ReadPositionAttrs(e);
    arpeggiate.placement = ReadPlacementAttr(e);
    DropAttrs(e, {L"color"});
    return arpeggiate;
}

// Fills the same record as ReadArpeggiate with the flag at 1. The direction is left at its initial
// value, so check nonArpeggiate before using direction or topOrBottom.
MusicXmlArpeggiate ReadNonArpeggiate(const DOMElement* e)
{
    MusicXmlArpeggiate arpeggiate;
    arpeggiate.nonArpeggiate = 1;
    // A bracket is written as two elements, one at the top note and one at the bottom; they become
    // separate entries with codes 0 and 1 and are not joined here.
    arpeggiate.topOrBottom = AttrCode(e, L"type", {{L"top", 0}, {L"bottom", 1}}, 0);
    arpeggiate.number = AttrInt(e, L"number");
    ReadPositionAttrs(e);
    arpeggiate.placement = ReadPlacementAttr(e);
    DropAttrs(e, {L"color"});
    return arpeggiate;
}

// Serves three places: accidental marks on a note, accidental marks inside ornaments, and taps,
// which have the same text and placement. A change to the record affects all three.
MusicXmlAccidentalMark ReadAccidentalMark(const DOMElement* e)
{
    MusicXmlAccidentalMark mark;
    ReadPrintStyleOnly(e);
    mark.placement = ReadPlacementAttr(e);
    mark.text = ReadTextString(e);
    return mark;
}

// ---------------------------------------------------------------------------
// Ornaments

MusicXmlOrnaments ReadOrnaments(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlOrnaments ornaments;
    // Variants share a list and differ by a field: turn and delayed-turn by delayed, mordent and
    // inverted-mordent by inverted. The order in which they were written is kept across the two
    // variants.
    WalkChildren(e, {
        {L"trill-mark", AppendTo(ornaments.trillMarks, ReadTrillMark)},
        {L"turn", AppendTo(ornaments.turns, ReadTurn)},
        {L"delayed-turn", AppendTo(ornaments.turns, ReadDelayedTurn)},
        {L"shake", Dropped(ReadShake)},
        {L"wavy-line", [&](const DOMElement* c) {
             // The ornaments record refers to the wavy line without owning it; a null result from
             // the pairing adds no entry.
             if (MusicXmlWavyLine* line = PairWavyLine(reader, ReadWavyLine(c)))
                 ornaments.wavyLines.push_back(line);
         }},
        {L"mordent", AppendTo(ornaments.mordents, ReadMordent)},
        {L"inverted-mordent", AppendTo(ornaments.mordents, ReadInvertedMordent)},
        {L"schleifer", Dropped(ReadEmptyPlacement)},
        {L"tremolo", AppendTo(ornaments.tremolos, ReadTremolo)},
        {L"other-ornament", Dropped(ReadPlacementText)},
        {L"accidental-mark", [&ornaments](const DOMElement* c) {
             // One accidental per ornaments record: a second accidental-mark overwrites the text
             // and placement of the first. The notations level keeps a list instead.
             const MusicXmlAccidentalMark mark = ReadAccidentalMark(c);
             ornaments.accidentalMark = mark.text;
             ornaments.accidentalMarkPlacement = mark.placement;
         }},
    });
    return ornaments;
}

// A trill has no properties of its own to keep, so the record is just the placement code, and
// trillMarks is a list of placements.
int32_t ReadTrillMark(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    ReadTrillSoundAttrs(e);
    return ReadPlacementAttr(e);
}

namespace {

// The two turn elements differ in name alone, so the caller passes the distinction in as delayed:
// 0 for a turn, 1 for a delayed one.
MusicXmlTurn ReadTurnOf(const DOMElement* e, uint8_t delayed)
{
    MusicXmlTurn turn;
    turn.delayed = delayed;
    ReadPrintStyleOnly(e);
    turn.placement = ReadPlacementAttr(e);
    ReadTrillSoundAttrs(e);
    return turn;
}

// Works like ReadTurnOf, with inverted supplied by the caller. The long form is an attribute, not
// an element name, so it is read here for both kinds.
MusicXmlMordent ReadMordentOf(const DOMElement* e, uint8_t inverted)
{
    MusicXmlMordent mordent;
    mordent.inverted = inverted;
    mordent.isLong = AttrFlag(e, L"long");
    ReadPrintStyleOnly(e);
    mordent.placement = ReadPlacementAttr(e);
    ReadTrillSoundAttrs(e);
    return mordent;
}

}  // namespace

MusicXmlTurn ReadTurn(const DOMElement* e)
{
    return ReadTurnOf(e, 0);
}

MusicXmlTurn ReadDelayedTurn(const DOMElement* e)
{
    return ReadTurnOf(e, 1);
}

// Reads the same attributes as the trill mark but returns nothing, so a shake is not turned into a
// trill.
void ReadShake(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
    ReadTrillSoundAttrs(e);
}

// Called from two places: ReadOrnaments passes the result on for pairing, while ReadBarline drops
// it.
std::unique_ptr<MusicXmlWavyLine> ReadWavyLine(const DOMElement* e)
{
    auto line = std::make_unique<MusicXmlWavyLine>();
    line->type = ReadStartStopAttr(e);
    line->number = AttrInt(e, L"number");
    ReadPositionAttrs(e);
    line->placement = ReadPlacementAttr(e);
    DropAttrs(e, {L"color"});
    ReadTrillSoundAttrs(e);
    return line;
}

MusicXmlMordent ReadMordent(const DOMElement* e)
{
    return ReadMordentOf(e, 0);
}

MusicXmlMordent ReadInvertedMordent(const DOMElement* e)
{
    return ReadMordentOf(e, 1);
}

// The element's text is the number of strokes, so a text of 3 gives marks 3. The type attribute is
// not read, which means single and two-note tremolos look the same in the record.
MusicXmlTremolo ReadTremolo(const DOMElement* e)
{
    MusicXmlTremolo tremolo;
    ReadPrintStyleOnly(e);
    tremolo.placement = ReadPlacementAttr(e);
    tremolo.marks = ReadTextInt(e);
    return tremolo;
}

// ---------------------------------------------------------------------------
// Technical marks

MusicXmlTechnical ReadTechnical(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlTechnical technical;
    // Up-bow is read by ReadAccent, which returns kind 0, and down-bow by ReadDownBow with kind 1.
    // Open strings, thumb positions and stopped notes store nothing but a placement code, so which
    // list they are in is what tells them apart.
    WalkChildren(e, {
        {L"up-bow", AppendTo(technical.bowings, ReadAccent)},
        {L"down-bow", AppendTo(technical.bowings, ReadDownBow)},
        {L"harmonic", AppendTo(technical.harmonics, ReadHarmonic)},
        {L"open-string", AppendTo(technical.openStrings, ReadSimpleTechnical)},
        {L"thumb-position", AppendTo(technical.thumbPositions, ReadSimpleTechnical)},
        {L"fingering", AppendTo(technical.fingerings, ReadFingering)},
        {L"pluck", Dropped(ReadEmptyPlacement)},
        {L"double-tongue", Dropped(ReadEmptyPlacement)},
        {L"triple-tongue", Dropped(ReadEmptyPlacement)},
        {L"stopped", AppendTo(technical.stopped, ReadSimpleTechnical)},
        {L"snap-pizzicato", Dropped(ReadEmptyPlacement)},
        {L"fret", Dropped(ReadFret)},
        {L"string", Dropped(ReadPlacementText)},
        // Each kind pairs in its own list: a hammer-on stop never closes a pull-off.
        {L"hammer-on", [&](const DOMElement* c) {
             // The same reader builds both kinds of record, and the record does not say which kind
             // it is. The choice of pairing function and list is what carries that.
             if (MusicXmlHammerOnPullOff* start = PairHammerOn(reader, ReadHammerOnPullOff(c)))
                 technical.hammerOns.push_back(start);
         }},
        {L"pull-off", [&](const DOMElement* c) {
             if (MusicXmlHammerOnPullOff* start = PairPullOff(reader, ReadHammerOnPullOff(c)))
                 technical.pullOffs.push_back(start);
         }},
        {L"bend", Dropped(ReadBend)},
        {L"tap", AppendTo(technical.taps, ReadAccidentalMark)},
        {L"heel", Dropped(ReadHeelToe)},
        {L"toe", Dropped(ReadHeelToe)},
        {L"fingernails", Dropped(ReadEmptyPlacement)},
        {L"other-technical", Dropped(ReadPlacementText)},
    });
    return technical;
}

// Kind 1 means down-bow in the bowings list alone; in an articulations list the same number is an
// upward strong accent. Codes from the two lists cannot be mixed.
MusicXmlArticulation ReadDownBow(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    return {1, ReadPlacementAttr(e)};
}

MusicXmlHarmonic ReadHarmonic(const DOMElement* e)
{
    MusicXmlHarmonic harmonic;
    ReadPrintStyleOnly(e);
    harmonic.placement = ReadPlacementAttr(e);
    // The parameter is itself a reference, so the captured field is the member of harmonic and
    // stays valid after this helper returns. The value is copied.
    const auto set = [](int32_t& field, int32_t value) -> XmlChildAction {
        return [&field, value](const DOMElement*) { field = value; };
    };
    // The children answer two independent questions, type and pitch, and either may be missing. An
    // artificial harmonic with a touching-pitch gives harmonicType 1 and pitch 1; a field without
    // a matching child keeps its initial value.
    WalkChildren(e, {
        {L"natural", set(harmonic.harmonicType, 0)},
        {L"artificial", set(harmonic.harmonicType, 1)},
        {L"base-pitch", set(harmonic.pitch, 0)},
        {L"touching-pitch", set(harmonic.pitch, 1)},
        {L"sounding-pitch", set(harmonic.pitch, 2)},
    });
    return harmonic;
}

// For marks whose presence is the whole message: the entry in the list says that the mark exists,
// and its value says where it goes.
int32_t ReadSimpleTechnical(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    return ReadPlacementAttr(e);
}

// Kept for technical marks and dropped for chord diagrams. The finger is read as an integer, so a
// text of 3 gives fingering 3.
MusicXmlFingering ReadFingering(const DOMElement* e)
{
    MusicXmlFingering fingering;
    fingering.substitution = AttrFlag(e, L"substitution");
    fingering.alternate = AttrFlag(e, L"alternate");
    ReadPrintStyleOnly(e);
    fingering.placement = ReadPlacementAttr(e);
    fingering.fingering = ReadTextInt(e);
    return fingering;
}

// Start and stop give the same kind of record with type 0 or 1; the number is there to tell
// overlapping ones apart.
std::unique_ptr<MusicXmlHammerOnPullOff> ReadHammerOnPullOff(const DOMElement* e)
{
    auto record = std::make_unique<MusicXmlHammerOnPullOff>();
    record->type = AttrCode(e, L"type", {{L"start", 0}, {L"stop", 1}}, 0);
    record->number = AttrInt(e, L"number");
    ReadPrintStyleOnly(e);
    record->placement = ReadPlacementAttr(e);
    record->text = ReadTextString(e);
    return record;
}

void ReadBend(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    ReadBendSoundAttrs(e);
    // Pre-bend and release are empty elements with nothing to read, so an action that does nothing
    // is enough for them.
    const auto accepted = [](const DOMElement*) {};
    WalkChildren(e, {
        {L"bend-alter", Skipped()},
        {L"pre-bend", accepted},
        {L"release", accepted},
        {L"with-bar", Dropped(ReadPlacementText)},
    });
}

void ReadHeelToe(const DOMElement* e)
{
    DropAttrs(e, {L"substitution"});
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
}

// ---------------------------------------------------------------------------
// Articulations

std::vector<MusicXmlArticulation> ReadArticulations(const DOMElement* e)
{
    std::vector<MusicXmlArticulation> list;
    // All kept marks go into one list in written order, told apart by kind. Staccato with tenuto
    // gives kinds 3 and 4. No reader here produces 5, and the marks that are dropped have no code.
    WalkChildren(e, {
        {L"accent", AppendTo(list, ReadAccent)},
        {L"strong-accent", AppendTo(list, ReadStrongAccent)},
        {L"staccato", AppendTo(list, ReadStaccato)},
        {L"tenuto", AppendTo(list, ReadTenuto)},
        {L"detached-legato", Dropped(ReadEmptyPlacement)},
        {L"staccatissimo", AppendTo(list, ReadStaccatissimo)},
        {L"spiccato", Dropped(ReadEmptyPlacement)},
        {L"scoop", Dropped(ReadEmptyLine)},
        {L"plop", Dropped(ReadEmptyLine)},
        {L"doit", Dropped(ReadEmptyLine)},
        {L"falloff", Dropped(ReadEmptyLine)},
        {L"breath-mark", Dropped(ReadEmptyPlacement)},
        {L"caesura", Dropped(ReadEmptyPlacement)},
        {L"other-articulation", Dropped(ReadPlacementText)},
    });
    return list;
}

namespace {

// An articulation of a fixed kind with its placement.
MusicXmlArticulation ReadArticulationOf(const DOMElement* e, int32_t kind)
{
    // The style is read and discarded; the kind comes from the element name through the caller, as
    // the element itself has nothing more to say about it.
    ReadPrintStyleOnly(e);
    return {kind, ReadPlacementAttr(e)};
}

}  // namespace

// Also reads up-bow for ReadTechnical, so changing the 0 here would change the bowings list too.
MusicXmlArticulation ReadAccent(const DOMElement* e)
{
    return ReadArticulationOf(e, 0);
}

MusicXmlArticulation ReadStrongAccent(const DOMElement* e)
{
    // The 2 passed in is provisional: the type attribute decides the final kind just below, and
    // the call is used for the placement.
    MusicXmlArticulation accent = ReadArticulationOf(e, 2);
    // Only an explicit "up" gives kind 1; absence gives 2 (the DTD's default is up).
    accent.kind = AttrCode(e, L"type", {{L"up", 1}}, 2);
    return accent;
}

MusicXmlArticulation ReadStaccato(const DOMElement* e)
{
    return ReadArticulationOf(e, 3);
}

MusicXmlArticulation ReadTenuto(const DOMElement* e)
{
    return ReadArticulationOf(e, 4);
}

// The code is 6, not the next number after tenuto's 4, so the kinds are not a gapless range to
// count over.
MusicXmlArticulation ReadStaccatissimo(const DOMElement* e)
{
    return ReadArticulationOf(e, 6);
}

// The common reader for marks without text that have no place in the records, shared by ornaments,
// technical marks and articulations.
void ReadEmptyPlacement(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
}

// Differs from ReadEmptyPlacement by the line attributes of scoops, plops, doits and falloffs,
// none of which are kept.
void ReadEmptyLine(const DOMElement* e)
{
    DropAttrs(e, {L"line-shape", L"line-type"});
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
}

// Like ReadEmptyPlacement, but for elements that also contain text, which SkipElement passes over.
// String numbers in technical marks and chord diagrams end here.
void ReadPlacementText(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
    SkipElement(e);
}
