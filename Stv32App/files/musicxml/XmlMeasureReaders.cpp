// The readers of a measure's content other than notes: attributes, barlines, directions with
// their direction types and spanners, and the elements that are walked and keep nothing
// (sound beyond its instruments, harmony, figured bass, print, grouping, link, bookmark).
#include "files/musicxml/XmlElementReaders.h"

#include <utility>

// ---------------------------------------------------------------------------
// Attributes

MusicXmlAttributes ReadAttributes(const DOMElement* e, MusicXmlReader& reader)
{
    // Filled in place by the walk below: the child actions write into this local through
    // references, so it has to stay alive and unmoved until WalkChildren returns.
    MusicXmlAttributes attributes;
    // Key, time and transpose have one slot apiece, while clefs and staff details are lists, so
    // two clefs in one attributes element are both kept. Clef needs its own lambda because
    // ReadClef also takes the reader for its stamp; the readers handed to Into, AppendTo and
    // Dropped take the element alone.
    WalkChildren(e, {
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"divisions", NumChild(attributes.divisions)},
        {L"key", Into(attributes.key, ReadKey)},
        {L"time", Into(attributes.time, ReadTime)},
        {L"staves", IntChild(attributes.staves)},
        {L"instruments", Skipped()},
        {L"clef", [&](const DOMElement* c) { attributes.clefs.push_back(ReadClef(c, reader)); }},
        {L"staff-details", AppendTo(attributes.staffDetails, ReadStaffDetails)},
        {L"transpose", Into(attributes.transpose, ReadTranspose)},
        {L"directive", Dropped(ReadDirective)},
        {L"measure-style", Dropped(ReadMeasureStyle)},
    });
    return attributes;
}

// A key is described by its count of fifths. The key-step and key-alter pairs of a non-traditional
// key are skipped, so such a key leaves fifths at the record's initial value. Three flats in minor
// give fifths -3 and mode "minor".
MusicXmlKey ReadKey(const DOMElement* e)
{
    MusicXmlKey key;
    // The staff number is not carried over, so the record cannot tell that a key was meant for one
    // staff of the part.
    DropAttrs(e, {L"number", L"color"});
    WalkChildren(e, {
        {L"fifths", IntChild(key.fifths)},
        {L"cancel", IntChild(key.cancel)},
        {L"mode", TextChild(key.mode)},
        {L"key-step", Skipped()},
        {L"key-alter", Skipped()},
    });
    return key;
}

MusicXmlTime ReadTime(const DOMElement* e)
{
    MusicXmlTime time;
    // A missing symbol gives 3, not 0, so that plain numerals stay distinct from an explicit
    // common-time sign.
    time.symbol = AttrCode(e, L"symbol", {{L"common", 0}, {L"cut", 1}, {L"single-number", 2}}, 3);
    DropAttrs(e, {L"number", L"print-object", L"color"});
    // There is room for one pair of numbers: 6/8 gives beats 6 and beatType 8. An unmeasured
    // signature sets the senzaMisura flag, and without beats of its own it leaves both numbers at
    // their initial values.
    WalkChildren(e, {
        {L"beats", IntChild(time.beats)},
        {L"beat-type", IntChild(time.beatType)},
        {L"senza-misura", PresentFlag(time.senzaMisura)},
    });
    return time;
}

MusicXmlClef ReadClef(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlClef clef;
    // The stamp is the reason this reader takes the MusicXmlReader, which the key and time readers
    // do without.
    StampRecord(reader, clef);
    // Unlike the key and time readers, this one keeps the number, so a clef in the list can be
    // matched to its staff.
    clef.number = AttrInt(e, L"number");
    DropAttrs(e, {L"color"});
    WalkChildren(e, {
        {L"sign", Into(clef.sign, ReadClefSign)},
        {L"line", IntChild(clef.line)},
        {L"clef-octave-change", IntChild(clef.octaveChange)},
    });
    return clef;
}

int32_t ReadClefSign(const DOMElement* e)
{
    return ReadTextCode(e, {{L"G", 0}, {L"F", 1}, {L"C", 2}, {L"percussion", 3}, {L"TAB", 4}}, 5);
}

// Keeps the shape of the staff (type, line count, size) and the staff number it applies to. Tuning
// and capo leave nothing in the record.
MusicXmlStaffDetails ReadStaffDetails(const DOMElement* e)
{
    MusicXmlStaffDetails details;
    details.number = AttrInt(e, L"number");
    DropAttrs(e, {L"show-frets", L"print-object", L"print-spacing"});
    WalkChildren(e, {
        {L"staff-type", Into(details.staffType, ReadStaffType)},
        {L"staff-lines", IntChild(details.staffLines)},
        {L"staff-tuning", Dropped(ReadStaffTuning)},
        {L"capo", Skipped()},
        {L"staff-size", NumChild(details.staffSize)},
    });
    return details;
}

// The fallback 3 sits between the listed codes: "regular" is not in the table and gives 3, while
// "alternate" gives 4. A new code must avoid both.
int32_t ReadStaffType(const DOMElement* e)
{
    return ReadTextCode(e, {{L"ossia", 0}, {L"cue", 1}, {L"editorial", 2}, {L"alternate", 4}}, 3);
}

void ReadStaffTuning(const DOMElement* e)
{
    DropAttrs(e, {L"line"});
    WalkChildren(e, {
        {L"tuning-step", Skipped()},
        {L"tuning-alter", Skipped()},
        {L"tuning-octave", Skipped()},
    });
}

// The written-to-sounding interval is kept as steps, semitones and octaves in separate fields, not
// summed. A B flat clarinet part has diatonic -1 and chromatic -2; octaves go to octaveChange.
MusicXmlTranspose ReadTranspose(const DOMElement* e)
{
    MusicXmlTranspose transpose;
    WalkChildren(e, {
        {L"diatonic", IntChild(transpose.diatonic)},
        {L"chromatic", IntChild(transpose.chromatic)},
        {L"octave-change", IntChild(transpose.octaveChange)},
        {L"double", PresentFlag(transpose.doubled)},
    });
    return transpose;
}

// Walked for completeness of the attributes element: neither the style, the language nor the text
// is returned, and ReadAttributes has no field for them.
void ReadDirective(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"xml:lang"});
    SkipElement(e);
}

// Multiple rests, measure and beat repeats and slashes all go to readers that return nothing, so a
// multi-measure rest leaves no trace in the attributes record.
void ReadMeasureStyle(const DOMElement* e)
{
    DropAttrs(e, {L"number", L"color"});
    ReadFontAttrs(e);
    WalkChildren(e, {
        {L"multiple-rest", Dropped(ReadMultipleRest)},
        {L"measure-repeat", Dropped(ReadMeasureRepeat)},
        {L"beat-repeat", Dropped(ReadBeatRepeat)},
        {L"slash", Dropped(ReadSlash)},
    });
}

void ReadMultipleRest(const DOMElement* e)
{
    DropAttrs(e, {L"use-symbols"});
    SkipElement(e);
}

void ReadMeasureRepeat(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"slashes"});
    SkipElement(e);
}

void ReadBeatRepeat(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"slashes", L"use-dots"});
}

void ReadSlash(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"use-dots", L"use-stems"});
}

// ---------------------------------------------------------------------------
// Barlines

MusicXmlBarline ReadBarline(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlBarline barline;
    // Stamped before the children are walked, as clefs and directions are.
    StampRecord(reader, barline);
    barline.location = AttrText(e, L"location");
    // The fermata and wavy-line readers are shared with the note notations, but here their results
    // are discarded. A wavy line on a barline is built and freed without passing through
    // PairWavyLine, so it neither opens nor closes one that started in a note's ornaments.
    WalkChildren(e, {
        {L"bar-style", Into(barline.barStyle, ReadBarStyle)},
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"wavy-line", Dropped(ReadWavyLine)},
        {L"segno", Dropped(ReadPrintStyleOnly)},
        {L"coda", Dropped(ReadPrintStyleOnly)},
        {L"fermata", Dropped(ReadFermata)},
        {L"ending", Into(barline.ending, ReadEnding)},
        {L"repeat", [&barline](const DOMElement* c) {
             // The repeat has no record of its own inside the barline; its two values are spread
             // over barline fields. A barline without a repeat element keeps the initial values of
             // both, which is how a reader of the record can tell it from one with a forward
             // repeat only if those differ from 0.
             const MusicXmlRepeat repeat = ReadRepeat(c);
             barline.repeatDirection = repeat.direction;
             barline.repeatTimes = repeat.times;
         }},
    });
    return barline;
}

// The fallback 0 takes in every style outside the table, "regular" among them, so an ordinary
// single line is 0 and an explicit "none" is 8.
int32_t ReadBarStyle(const DOMElement* e)
{
    DropAttrs(e, {L"color"});
    return ReadTextCode(e,
                        {{L"dotted", 1}, {L"dashed", 2}, {L"heavy", 3}, {L"light-light", 4},
                         {L"light-heavy", 5}, {L"heavy-light", 6}, {L"heavy-heavy", 7}, {L"none", 8}},
                        0);
}

MusicXmlEnding ReadEnding(const DOMElement* e)
{
    MusicXmlEnding ending;
    // Kept as text because one ending may cover several passes, as in "1, 2", which a single
    // integer could not hold.
    ending.number = AttrText(e, L"number");
    // "start" is not listed and comes out as 0 through the fallback, the same code as a missing
    // type.
    ending.type = AttrCode(e, L"type", {{L"stop", 1}, {L"discontinue", 2}}, 0);
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"end-length"});
    // The printed label can differ from the number attribute, so both are kept.
    ending.text = ReadTextString(e);
    return ending;
}

MusicXmlRepeat ReadRepeat(const DOMElement* e)
{
    MusicXmlRepeat repeat;
    // Just "backward" is tested for; "forward" reaches 0 as the fallback. A backward repeat played
    // three times gives direction 1 and times 3.
    repeat.direction = AttrCode(e, L"direction", {{L"backward", 1}}, 0);
    repeat.times = AttrInt(e, L"times");
    return repeat;
}

// ---------------------------------------------------------------------------
// Directions

MusicXmlDirection ReadDirection(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlDirection direction;
    // The direction is stamped before its children, so ahead of the spanners that its direction
    // types hand over for pairing.
    StampRecord(reader, direction);
    direction.placement = ReadPlacementAttr(e);
    // Somewhere for IntChild to write the voice number, which is not used afterwards. It has to
    // outlive the walk, hence a local of the function. The staff and offset are not kept either,
    // so the direction record carries none of the three.
    int32_t dropped = 0;
    WalkChildren(e, {
        {L"direction-type", [&](const DOMElement* c) {
             // One direction may hold several direction-type elements; their order in the list is
             // the order in which they are met.
             direction.directionTypes.push_back(ReadDirectionType(c, reader));
         }},
        {L"offset", Skipped()},
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"voice", IntChild(dropped)},
        {L"staff", Dropped(ReadTextInt)},
        {L"sound", [&direction](const DOMElement* c) {
             // Takes just the instrument list out of the sound record. It is an assignment, not an
             // append: if a second sound element has no instruments, the list from the first is
             // replaced by an empty one.
             direction.sound = ReadSound(c).midiInstruments;
         }},
    });
    return direction;
}

// Reads one direction-type into a record with a slot or list per supported mark. Wedges, pedals
// and octave shifts span time, so they go through the pairing functions and are stored as
// pointers, whereas words, dynamics and metronome marks are stored in the record itself.
MusicXmlDirectionType ReadDirectionType(const DOMElement* e, MusicXmlReader& reader)
{
    MusicXmlDirectionType type;
    WalkChildren(e, {
        {L"rehearsal", Dropped(ReadRehearsal)},
        {L"segno", [&type](const DOMElement* c) {
             // Segnos and codas share one list so that their relative order survives: 0 stands for
             // a segno, 1 for a coda. A segno followed by a coda gives 0, 1.
             type.segnoAndCoda.push_back(0);
             ReadPrintStyleOnly(c);
         }},
        {L"words", AppendTo(type.words, ReadWords)},
        {L"coda", [&type](const DOMElement* c) {
             type.segnoAndCoda.push_back(1);
             ReadPrintStyleOnly(c);
         }},
        // A start is referred to from here; a stop closes its start and leaves no reference.
        {L"wedge", [&](const DOMElement* c) {
             // PairWedge takes over the unique_ptr and hands back a plain pointer, so the
             // direction type refers to the wedge without owning it. The test keeps a null result
             // from overwriting a start already stored in this record.
             if (MusicXmlWedge* wedge = PairWedge(reader, ReadWedge(c)))
                 type.wedge = wedge;
         }},
        {L"dynamics", Into(type.dynamics, ReadDynamics)},
        {L"dashes", Dropped(ReadDashes)},
        {L"bracket", Dropped(ReadBracket)},
        {L"pedal", [&](const DOMElement* c) {
             // Same scheme as the wedge: ownership goes to the pairing call, and a null result
             // leaves type.pedal as it was.
             if (MusicXmlPedal* pedal = PairPedal(reader, ReadPedal(c)))
                 type.pedal = pedal;
         }},
        {L"metronome", Into(type.metronome, ReadMetronome)},
        {L"octave-shift", [&](const DOMElement* c) {
             // ReadOctaveShift gives 2 for a "stop", and the pairing call works from that record;
             // a null result adds no reference here.
             if (MusicXmlOctaveShift* shift = PairOctaveShift(reader, ReadOctaveShift(c)))
                 type.octaveShift = shift;
         }},
        {L"harp-pedals", Dropped(ReadHarpPedals)},
        {L"damp", Dropped(ReadPrintStyleOnly)},
        {L"damp-all", Dropped(ReadPrintStyleOnly)},
        {L"eyeglasses", Dropped(ReadPrintStyleOnly)},
        {L"scordatura", Dropped(ReadScordatura)},
        {L"other-direction", Dropped(ReadStyleText)},
    });
    return type;
}

// Rehearsal marks are consumed without being kept, so their text does not appear in the direction
// type.
void ReadRehearsal(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"xml:lang", L"enclosure"});
    SkipElement(e);
}

MusicXmlWords ReadWords(const DOMElement* e)
{
    MusicXmlWords words;
    // The codes run left 0, center 1, right 2, although the table lists them in another order; a
    // missing attribute counts as left.
    words.justify = AttrCode(e, L"justify", {{L"left", 0}, {L"right", 2}, {L"center", 1}}, 0);
    DropAttrs(e, {L"halign", L"valign"});
    PrintStyleAttrs style;
    // ReadPrintStyleAttrs is used instead of ReadPrintStyleOnly because the font and colour are
    // needed; the position read along with them is left behind in the local style.
    ReadPrintStyleAttrs(e, style);
    words.font = style.font;
    words.color = style.color;
    DropAttrs(e, {L"xml:lang"});
    // 2 means neither shape was given, since 0 is already taken by the rectangle.
    words.enclosure = AttrCode(e, L"enclosure", {{L"rectangle", 0}, {L"oval", 1}}, 2);
    words.text = ReadTextString(e);
    return words;
}

// Serves both directions and note notations, so a dynamic gets the same codes wherever it is
// written. The result is a list because one element may combine marks: sf followed by p gives 14,
// 0.
MusicXmlDynamics ReadDynamics(const DOMElement* e)
{
    MusicXmlDynamics dynamics;
    PrintStyleAttrs style;
    ReadPrintStyleAttrs(e, style);
    // The position arrives as text in the style record, so the horizontal offset is parsed here.
    // The other style values are not used.
    dynamics.offset = ParseNumText(style.position.relativeX.c_str());
    DropAttrs(e, {L"placement"});
    // Each mark appends its code; the codes follow the order of the tests.
    const auto mark = [&dynamics](int32_t code) -> XmlChildAction {
        // The code is captured by value because the parameter is gone by the time the action runs;
        // dynamics is captured by reference and lives until the walk ends.
        return [&dynamics, code](const DOMElement*) { dynamics.dynamics.push_back(code); };
    };
    // The codes are stored as plain numbers, so changing one here changes its meaning for whatever
    // reads the list. Text in other-dynamics has no code and adds no entry.
    WalkChildren(e, {
        {L"p", mark(0)},       {L"pp", mark(1)},     {L"ppp", mark(2)},     {L"pppp", mark(3)},
        {L"ppppp", mark(4)},   {L"pppppp", mark(5)}, {L"f", mark(6)},       {L"ff", mark(7)},
        {L"fff", mark(8)},     {L"ffff", mark(9)},   {L"fffff", mark(10)},  {L"ffffff", mark(11)},
        {L"mp", mark(12)},     {L"mf", mark(13)},    {L"sf", mark(14)},     {L"sfp", mark(15)},
        {L"sfpp", mark(16)},   {L"fp", mark(17)},    {L"rf", mark(18)},     {L"rfz", mark(19)},
        {L"sfz", mark(20)},    {L"sffz", mark(21)},  {L"fz", mark(22)},
        {L"other-dynamics", Skipped()},
    });
    return dynamics;
}

void ReadDashes(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"number"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color"});
}

// Brackets, like dashes, have start and stop elements, but they are not paired: both ends are read
// for their attributes and dropped.
void ReadBracket(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"number", L"line-end", L"end-length", L"line-type"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color"});
}

MusicXmlMetronome ReadMetronome(const DOMElement* e)
{
    MusicXmlMetronome metronome;
    PrintStyleAttrs style;
    ReadPrintStyleAttrs(e, style);
    metronome.font = style.font;
    DropAttrs(e, {L"parentheses"});
    // A metric modulation's two beat units: the second wins, the dots of both count.
    metronome.dots = 0;
    // A dotted quarter at 80 gives beatUnit "quarter", dots 1 and perMinute 80. For a modulation
    // from a dotted quarter to a dotted half, beatUnit is "half" and dots is 2; as it has no
    // per-minute element, perMinute keeps its initial value.
    WalkChildren(e, {
        {L"beat-unit", TextChild(metronome.beatUnit)},
        {L"beat-unit-dot", CountChild(metronome.dots)},
        {L"per-minute", NumChild(metronome.perMinute)},
    });
    return metronome;
}

void ReadHarpPedals(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    WalkChildren(e, {{L"pedal-tuning", Dropped(ReadPedalTuning)}});
}

void ReadPedalTuning(const DOMElement* e)
{
    WalkChildren(e, {
        {L"pedal-step", Skipped()},
        {L"pedal-alter", Skipped()},
    });
}

// The accord readers below mirror ReadStaffTuning: the string number and the tuning's step,
// alteration and octave are all passed over.
void ReadScordatura(const DOMElement* e)
{
    WalkChildren(e, {{L"accord", Dropped(ReadAccord)}});
}

void ReadAccord(const DOMElement* e)
{
    DropAttrs(e, {L"string"});
    WalkChildren(e, {
        {L"tuning-step", Skipped()},
        {L"tuning-alter", Skipped()},
        {L"tuning-octave", Skipped()},
    });
}

// Shared by other-direction and by the prefix, number and suffix of a figured-bass figure, all of
// which are styled text that is not kept.
void ReadStyleText(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    SkipElement(e);
}

// Returned on the heap because the record is handed to PairWedge, which takes ownership. Start and
// stop elements are read alike; telling them apart is left to the pairing.
std::unique_ptr<MusicXmlWedge> ReadWedge(const DOMElement* e)
{
    auto wedge = std::make_unique<MusicXmlWedge>();
    // The type carries both the direction of the hairpin and the end marker: 0 and 1 open a wedge,
    // 2 closes one.
    wedge->type = AttrCode(e, L"type", {{L"crescendo", 0}, {L"diminuendo", 1}, {L"stop", 2}}, 0);
    wedge->number = AttrInt(e, L"number");
    wedge->spread = AttrNum(e, L"spread");
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color"});
    return wedge;
}

// No number is read for a pedal, unlike a wedge or an octave shift, so its record offers the
// pairing nothing but the type and the line flag.
std::unique_ptr<MusicXmlPedal> ReadPedal(const DOMElement* e)
{
    auto pedal = std::make_unique<MusicXmlPedal>();
    pedal->type = AttrCode(e, L"type", {{L"start", 0}, {L"stop", 1}, {L"change", 2}}, 0);
    pedal->line = AttrFlag(e, L"line");
    ReadPrintStyleOnly(e);
    return pedal;
}

std::unique_ptr<MusicXmlOctaveShift> ReadOctaveShift(const DOMElement* e)
{
    auto shift = std::make_unique<MusicXmlOctaveShift>();
    // "stop" is not in the table and becomes 2 through the fallback, as does a missing type. An
    // upward shift of size 8 is type 0 with size 8.
    shift->type = AttrCode(e, L"type", {{L"up", 0}, {L"down", 1}}, 2);
    shift->number = AttrInt(e, L"number");
    shift->size = AttrInt(e, L"size");
    ReadPrintStyleOnly(e);
    return shift;
}

// ---------------------------------------------------------------------------
// Sound: only the MIDI instruments

MusicXmlSound ReadSound(const DOMElement* e)
{
    MusicXmlSound sound;
    DropAttrs(e, {L"tempo", L"dynamics", L"dacapo", L"segno", L"dalsegno", L"coda", L"tocoda",
                  L"divisions", L"forward-repeat", L"fine", L"time-only", L"pizzicato", L"pan",
                  L"elevation", L"damper-pedal", L"soft-pedal", L"sostenuto-pedal"});
    // The return type is a record, but the instrument list is the one field filled here, and
    // ReadDirection takes that list out of it.
    WalkChildren(e, {{L"midi-instrument", AppendTo(sound.midiInstruments, ReadMidiInstrument)}});
    return sound;
}

// ---------------------------------------------------------------------------
// Harmony (chord symbols are not imported)

void ReadHarmony(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"print-object", L"print-frame"});
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"placement"});
    // All the sub-readers here return nothing or have their result dropped, so a harmony can be
    // walked at any point in a measure without changing a record.
    WalkChildren(e, {
        {L"root", Dropped(ReadRoot)},
        {L"function", Skipped()},
        {L"kind", Dropped(ReadHarmonyKind)},
        {L"inversion", Skipped()},
        {L"bass", Dropped(ReadBass)},
        {L"degree", Dropped(ReadDegree)},
        {L"frame", Dropped(ReadFrame)},
        {L"offset", Skipped()},
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"staff", Dropped(ReadTextInt)},
    });
}

void ReadRoot(const DOMElement* e)
{
    WalkChildren(e, {
        {L"root-step", Skipped()},
        {L"root-alter", Skipped()},
    });
}

void ReadHarmonyKind(const DOMElement* e)
{
    DropAttrs(e, {L"use-symbols", L"text", L"stack-degrees", L"parentheses-degrees",
                  L"bracket-degrees"});
    SkipElement(e);
}

void ReadBass(const DOMElement* e)
{
    WalkChildren(e, {
        {L"bass-step", Skipped()},
        {L"bass-alter", Skipped()},
    });
}

void ReadDegree(const DOMElement* e)
{
    DropAttrs(e, {L"print-object"});
    WalkChildren(e, {
        {L"degree-value", Skipped()},
        {L"degree-alter", Skipped()},
        {L"degree-type", Skipped()},
    });
}

// Chord diagrams reuse readers from the technical marks: the fingering record that ReadTechnical
// keeps is built by the same code in ReadFrameNote and thrown away there.
void ReadFrame(const DOMElement* e)
{
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color", L"height", L"width"});
    WalkChildren(e, {
        {L"frame-strings", Skipped()},
        {L"frame-frets", Skipped()},
        {L"first-fret", Skipped()},
        {L"frame-note", Dropped(ReadFrameNote)},
    });
}

void ReadFrameNote(const DOMElement* e)
{
    WalkChildren(e, {
        {L"string", Dropped(ReadPlacementText)},
        {L"fret", Dropped(ReadFret)},
        {L"fingering", Dropped(ReadFingering)},
        {L"barre", Dropped(ReadBarre)},
    });
}

void ReadBarre(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"color"});
}

// Used for frets in chord diagrams and in technical marks; in both places the fret number is
// skipped.
void ReadFret(const DOMElement* e)
{
    ReadFontAttrs(e);
    DropAttrs(e, {L"color"});
    SkipElement(e);
}

// ---------------------------------------------------------------------------
// Figured bass: read, kept nowhere, and its duration does not move the time cursor

void ReadFiguredBass(const DOMElement* e)
{
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"printout", L"parentheses"});
    // IntChild needs a target. The value goes no further than this local, so a figured bass with
    // duration 4 leaves later notes where they were.
    int32_t duration = 0;
    WalkChildren(e, {
        {L"duration", IntChild(duration)},
        {L"figure", Dropped(ReadFigure)},
        {L"level", Dropped(ReadLevel)},
        {L"footnote", Dropped(ReadFootnote)},
    });
}

// Prefix, number and suffix have the same form and go through one styled-text reader.
void ReadFigure(const DOMElement* e)
{
    WalkChildren(e, {
        {L"prefix", Dropped(ReadStyleText)},
        {L"figure-number", Dropped(ReadStyleText)},
        {L"suffix", Dropped(ReadStyleText)},
        {L"extend", Dropped(ReadExtend)},
    });
}

void ReadExtend(const DOMElement* e)
{
    ReadFontAttrs(e);
    DropAttrs(e, {L"color"});
}

// ---------------------------------------------------------------------------
// Print, grouping, link, bookmark: nothing of them reaches the score

void ReadPrint(const DOMElement* e)
{
    DropAttrs(e, {L"staff-spacing", L"new-system", L"new-page", L"page-number"});
    // The layout readers may return records, but Dropped discards them, so a layout change in the
    // middle of a part has no effect on the result.
    WalkChildren(e, {
        {L"page-layout", Dropped(ReadPageLayout)},
        {L"system-layout", Dropped(ReadSystemLayout)},
        {L"staff-layout", Dropped(ReadStaffLayout)},
        {L"measure-layout", Dropped(ReadMeasureLayout)},
    });
}

void ReadMeasureLayout(const DOMElement* e)
{
    WalkChildren(e, {{L"measure-distance", Skipped()}});
}

// A grouping's start and stop are not matched up; the type and number that would link them are
// dropped together with the features.
void ReadGrouping(const DOMElement* e)
{
    DropAttrs(e, {L"type", L"number", L"member-of"});
    WalkChildren(e, {{L"feature", Dropped(ReadFeature)}});
}

void ReadFeature(const DOMElement* e)
{
    DropAttrs(e, {L"type"});
    SkipElement(e);
}

// Links and bookmarks carry everything in attributes, so there is no walk over children here.
void ReadLink(const DOMElement* e)
{
    ReadXlinkAttrs(e);
    DropAttrs(e, {L"name"});
    ReadPositionAttrs(e);
}

void ReadBookmark(const DOMElement* e)
{
    DropAttrs(e, {L"id", L"name"});
}
