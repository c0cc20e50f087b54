// The note reader and the readers of a note's own children: pitch, rest, tie, accidental,
// time modification, stem, notehead, beam and lyrics. The note reader gathers the notes of a
// measure into chord groups and moves the time cursor.
#include "files/musicxml/XmlElementReaders.h"

#include <utility>

// Turns one note element into a MusicXmlNote and files it in the measure's list of chord groups.
// WalkChildren takes the children in document order and hands each to a small reader, which writes
// into the local note through a captured reference or returns a value that is stored there. Once
// the walk is over, the note either joins the last group or opens a new one at the reader's time
// cursor, which then moves on by the note's duration. Notes must therefore be read in document
// order, since a chord note depends on the group added before it.
void ReadNote(const DOMElement* e, std::vector<MusicXmlChordGroup>& chordGroups,
              MusicXmlReader& reader)
{
    MusicXmlNote note;
    // Only noted during the walk and acted on after it, so the place of the chord child among its
    // siblings does not matter.
    bool inChord = false;
    ReadPrintStyleOnly(e);
    DropAttrs(e, {L"dynamics", L"end-dynamics", L"attack", L"release", L"time-only",
                  L"pizzicato"});
    WalkChildren(e, {
        {L"grace", Dropped(ReadGrace)},
        {L"chord", [&inChord](const DOMElement*) { inChord = true; }},
        {L"pitch", [&note](const DOMElement* c) { ReadPitch(c, note); }},
        {L"unpitched", [&note](const DOMElement* c) { ReadUnpitched(c, note); }},
        {L"rest", [&note](const DOMElement* c) { ReadRest(c, note); }},
        {L"tie", [&note](const DOMElement* c) { ReadTie(c, note.tieState); }},
        {L"cue", [](const DOMElement*) {}},
        {L"duration", IntChild(note.duration)},
        {L"instrument", Dropped(ReadInstrument)},
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
        {L"voice", IntChild(note.voice)},
        {L"type", Dropped(ReadNoteType)},
        {L"dot", [&note](const DOMElement* c) {
             // CountChild builds an action bound to note.dots, which is called at once; two dot
             // children add 2.
             CountChild(note.dots)(c);
             ReadPrintStyleOnly(c);
         }},
        {L"accidental", Into(note.accidental, ReadAccidental)},
        {L"time-modification", Into(note.timeModification, ReadTimeModification)},
        {L"stem", Into(note.stem, ReadStem)},
        {L"notehead", Into(note.notehead, ReadNotehead)},
        {L"staff", IntChild(note.staff)},
        {L"beam", AppendTo(note.beams, ReadBeam)},
        {L"notations", [&](const DOMElement* c) {
             // Written as a lambda because ReadNotations also needs the reader. The cursor moves
             // only after the walk, so it does not yet include this note's own duration here.
             note.notations.push_back(ReadNotations(c, reader));
         }},
        {L"lyric", [&note](const DOMElement* c) { ReadLyric(c, note.lyrics); }},
    });

    // A note of a chord joins the last group whatever its voice or staff, and leaves the cursor.
    // With no group yet in the measure it has nothing to join and is read as a note of its own.
    if (inChord && !chordGroups.empty()) {
        chordGroups.back().notes.push_back(std::move(note));
        return;
    }
    // Copied out before note is moved into the group. With the cursor at 4 and a duration of 2,
    // the group gets position 4 and the cursor becomes 6; a chord note that follows joins the
    // group at 4 and leaves the cursor at 6.
    const int32_t duration = note.duration;
    MusicXmlChordGroup group;
    // The start of the group, so it has to be taken before MoveTimeCursor runs.
    group.position = reader.timeCursor;
    group.notes.push_back(std::move(note));
    chordGroups.push_back(std::move(group));
    if (duration != kNotGiven)
        MoveTimeCursor(reader, duration);
}

void ReadGrace(const DOMElement* e)
{
    DropAttrs(e, {L"steal-time-previous", L"steal-time-following", L"make-time", L"slash"});
}

void ReadPitch(const DOMElement* e, MusicXmlNote& note)
{
    // Kind is 0 for a pitch, 1 for an unpitched note and 2 for a rest. Alter is reset so that a
    // pitch without an alter child counts as unaltered.
    note.kind = 0;
    note.alter = 0.0;
    WalkChildren(e, {
        {L"step", TextChild(note.step)},
        {L"alter", NumChild(note.alter)},
        {L"octave", IntChild(note.octave)},
    });
}

namespace {

// An unpitched note or a rest: its kind, and the step and octave it is shown at.
void ReadShownPosition(const DOMElement* e, MusicXmlNote& note, int32_t kind)
{
    // Step and octave go into the same fields that ReadPitch fills, so code that uses them must
    // look at kind to know whether they are a sounding pitch or only a place on the staff.
    note.kind = kind;
    note.alter = 0.0;
    WalkChildren(e, {
        {L"display-step", TextChild(note.step)},
        {L"display-octave", IntChild(note.octave)},
    });
}

}  // namespace

void ReadUnpitched(const DOMElement* e, MusicXmlNote& note)
{
    ReadShownPosition(e, note, 1);
}

void ReadRest(const DOMElement* e, MusicXmlNote& note)
{
    ReadShownPosition(e, note, 2);
}

void ReadTie(const DOMElement* e, int32_t& tieState)
{
    // The states are 1 for a start, 2 for a stop and 3 for both. A note that ends one tie and
    // begins another goes from 0 to 2 to 3, and with the start first from 0 to 1 to 3, so the
    // order of the two does not matter. Any other type leaves the state alone.
    switch (AttrCode(e, L"type", {{L"start", 1}, {L"stop", 2}}, 0)) {
    case 1:
        tieState = tieState == 2 ? 3 : 1;
        break;
    case 2:
        tieState = tieState == 1 ? 3 : 2;
        break;
    default:
        break;
    }
}

void ReadInstrument(const DOMElement* e)
{
    DropAttrs(e, {L"id"});
}

void ReadNoteType(const DOMElement* e)
{
    DropAttrs(e, {L"size"});
    SkipElement(e);
}

MusicXmlAccidental ReadAccidental(const DOMElement* e)
{
    MusicXmlAccidental accidental;
    accidental.cautionary = AttrFlag(e, L"cautionary");
    accidental.editorial = AttrFlag(e, L"editorial");
    const LevelDisplayAttrs display = ReadLevelDisplayAttrs(e);
    // ReadLevelDisplayAttrs returns plain texts, so the flag rule is applied here.
    accidental.parentheses = ParseFlagText(display.parentheses.c_str());
    accidental.bracket = ParseFlagText(display.bracket.c_str());
    ReadPrintStyleOnly(e);
    // A text that is not in the table, or that has white space around it, gives 2, the code of
    // natural. The codes do not follow the order of the rows.
    accidental.accidental = ReadTextCode(e,
        {{L"sharp", 0}, {L"natural", 2}, {L"flat", 1}, {L"double-sharp", 3},
         {L"sharp-sharp", 4}, {L"flat-flat", 5}, {L"natural-sharp", 6}, {L"natural-flat", 7},
         {L"quarter-flat", 9}, {L"quarter-sharp", 8}, {L"three-quarters-flat", 11},
         {L"three-quarters-sharp", 10}},
        2);
    return accidental;
}

MusicXmlTimeModification ReadTimeModification(const DOMElement* e)
{
    MusicXmlTimeModification modification;
    // A child that is missing leaves its field at the initial value. A triplet has 3 actual notes
    // and 2 normal notes.
    WalkChildren(e, {
        {L"actual-notes", IntChild(modification.actualNotes)},
        {L"normal-notes", IntChild(modification.normalNotes)},
        {L"normal-type", TextChild(modification.normalType)},
        {L"normal-dot", CountChild(modification.normalDots)},
    });
    return modification;
}

int32_t ReadStem(const DOMElement* e)
{
    ReadPositionAttrs(e);
    DropAttrs(e, {L"color"});
    // Code 2 stands for every other text, "none" and empty text included.
    return ReadTextCode(e, {{L"down", 1}, {L"up", 0}, {L"double", 3}}, 2);
}

int32_t ReadNotehead(const DOMElement* e)
{
    DropAttrs(e, {L"filled", L"parentheses"});
    ReadFontAttrs(e);
    DropAttrs(e, {L"color"});
    // The text "normal" has no row and gets 0 through the fallback, as does any unlisted shape.
    return ReadTextCode(e,
        {{L"none", 1}, {L"slash", 2}, {L"triangle", 3}, {L"diamond", 4}, {L"square", 5},
         {L"cross", 6}, {L"x", 7}, {L"circle-x", 8}, {L"inverted triangle", 9},
         {L"arrow down", 11}, {L"arrow up", 10}, {L"slashed", 12}, {L"back slashed", 13},
         {L"do", 14}, {L"re", 15}, {L"mi", 16}, {L"fa", 17}, {L"sol", 18}, {L"la", 19},
         {L"ti", 20}},
        0);
}

MusicXmlBeam ReadBeam(const DOMElement* e)
{
    MusicXmlBeam beam;
    // Without the attribute the number is 0.
    beam.number = AttrInt(e, L"number");
    beam.repeater = AttrFlag(e, L"repeater");
    DropAttrs(e, {L"fan", L"color"});
    beam.beamValue = ReadTextCode(e,
        {{L"begin", 0}, {L"continue", 2}, {L"end", 1}, {L"forward hook", 3},
         {L"backward hook", 4}},
        0);
    return beam;
}

void ReadLyric(const DOMElement* e, std::vector<MusicXmlLyricGroup>& lyrics)
{
    // One lyric element makes one syllable. Two plain lyrics followed by an elided one end up as
    // two groups, the first with one syllable and the second with two.
    MusicXmlSyllable syllable;
    bool elided = false;
    DropAttrs(e, {L"number", L"name", L"justify"});
    ReadPositionAttrs(e);
    DropAttrs(e, {L"placement", L"color"});
    WalkChildren(e, {
        {L"syllabic", Into(syllable.syllabic, ReadSyllabic)},
        {L"text", Into(syllable.text, ReadLyricText)},
        {L"elision", [&elided](const DOMElement* c) {
             elided = true;
             ReadExtend(c);
         }},
        {L"extend", [&syllable](const DOMElement* c) {
             syllable.extend = 1;
             ReadExtend(c);
         }},
        {L"laughing", PresentFlag(syllable.laughing)},
        {L"humming", PresentFlag(syllable.humming)},
        {L"end-line", PresentFlag(syllable.endLine)},
        {L"end-paragraph", PresentFlag(syllable.endParagraph)},
        {L"footnote", Dropped(ReadFootnote)},
        {L"level", Dropped(ReadLevel)},
    });
    // An elided lyric joins the note's last group; without a group it starts one.
    if (elided && !lyrics.empty())
        lyrics.back().push_back(std::move(syllable));
    else
        lyrics.push_back(MusicXmlLyricGroup{std::move(syllable)});
}

int32_t ReadSyllabic(const DOMElement* e)
{
    // "single" has no row, so it shares code 0 with absent or unlisted text.
    return ReadTextCode(e, {{L"begin", 1}, {L"end", 2}, {L"middle", 3}}, 0);
}

MusicXmlText ReadLyricText(const DOMElement* e)
{
    ReadFontAttrs(e);
    DropAttrs(e, {L"color", L"xml:lang"});
    return ReadTextString(e);
}
