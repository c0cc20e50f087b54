/*
 * Turns a whole score model into plain text for comparing two models. One Dump object collects the
 * lines and holds a stack of path names. The Write overloads and the list helpers push a name,
 * write the fields below it, then pop it again, so pushes and pops must balance. Header records go
 * out first, then each part with its measures followed by its spanner lists. References inside
 * measures are looked up in the lists of the part that g_part points to, so it must be set before
 * a measure is written, and only one dump may run at a time.
 */
#include "XmlModelDump.h"

#include <cstdio>
#include <memory>
#include <vector>

// Takes each element as one UTF-16 unit, joins surrogate pairs into one code point, and emits one
// to four bytes depending on its size. An empty text gives an empty string.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast to 16 bits comes before the widening, so a signed wchar_t cannot sign-extend
        // into a huge value.
        uint32_t c = uint16_t(text[i]);
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the text.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            const uint32_t low = uint16_t(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits above a base of 0x10000. For D83D DE00 that is
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which comes out below as F0 9F 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                // The low half is used up here, otherwise the loop would encode it a second time.
                ++i;
            }
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes hold 5 + 6 bits: 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes hold 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// Writes "path.name=value" lines; nested records extend the path.
class Dump {
public:
    // The finished output, which grows by appending; the caller reads it once all records are
    // written.
    std::string text;

    // The wide parameter lets flags, enum codes and 32-bit fields share one method. A uint8_t flag
    // is converted to a number here, so it prints as 1 and not as a control character.
    void Int(const char* name, int64_t value) { Line(name, std::to_string(value)); }
    void Num(const char* name, double value)
    {
        // The longest result has a sign, 17 digits, a point and an exponent such as e-308, about
        // 24 characters, so 40 leaves room.
        char buffer[40];
        // 17 significant digits tell any two different finite doubles apart, so a difference in
        // the last bit still shows in the text. The price is that 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        Line(name, buffer);
    }
    void Text(const char* name, const std::wstring& value)
    {
        // Quoted, with line ends and backslashes escaped, so every value is one line.
        std::string quoted = "\"";
        // Working on UTF-8 bytes is enough, because the bytes of a multi-byte character are 0x80
        // or above and cannot be mistaken for a quote, a backslash or a line end.
        for (char c : Utf8(value)) {
            if (c == '\n')
                quoted += "\\n";
            else if (c == '\r')
                quoted += "\\r";
            else if (c == '\\' || c == '"')
                quoted += std::string("\\") + c;
            else
                quoted += c;
        }
        // The quotes make an empty text visible as "" and show leading or trailing blanks.
        Line(name, quoted + "\"");
    }
    // Finds the record by address, not by content, and writes its list index. Addresses differ
    // between two models that are otherwise equal, while indexes do not. The search is linear,
    // once per reference.
    template <class Record>
    void Ref(const char* name, const Record* record, const MusicXmlOwnedList<Record>& list)
    {
        if (!record) {
            // A null reference is a normal case with its own word, so it cannot be confused with
            // index 0, written as #0.
            Line(name, "none");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() == record) {
                Line(name, "#" + std::to_string(i));
                return;
            }
        }
        // The pointer is set but the given list does not own that record. Writing a word instead
        // of the address keeps the output repeatable.
        Line(name, "foreign");
    }
    void Count(const char* name, size_t count) { Int(name, int64_t(count)); }

    // Adds one path level for the lines that follow, until the matching Close. The path is shared
    // by all writers, so a missing Close would shift the names of the later lines.
    void Open(const std::string& name) { path_.push_back(name); }
    // Builds an indexed level such as measures[2], counting from 0.
    void Open(const std::string& name, size_t index) { Open(name + "[" + std::to_string(index) + "]"); }
    // Needs an open level: pop_back on an empty vector is undefined behaviour.
    void Close() { path_.pop_back(); }

private:
    // All output passes through here. With the levels parts[0] and measures[2] open, the name
    // number and the value 5 give "parts[0].measures[2].number=5".
    void Line(const char* name, const std::string& value)
    {
        for (const std::string& part : path_)
            text += part + ".";
        text += name;
        text += "=";
        text += value;
        text += "\n";
    }
    std::vector<std::string> path_;
};

// The spanner lists of the part being written, for references.
const MusicXML::MusicXMLPart* g_part = nullptr;

// Opens no level of its own, so the four lines land directly under the spanner that owns the span,
// as in wedges[0].startMeasure.
void Write(Dump& d, const MusicXmlSpan& span)
{
    d.Int("startMeasure", span.startMeasure);
    d.Int("startPosition", span.startPosition);
    d.Int("endMeasure", span.endMeasure);
    d.Int("endPosition", span.endPosition);
}

// Also writes at the caller's level; a caller that wants the font set apart opens a level first,
// as the metronome does.
void Write(Dump& d, const FontAttrs& font)
{
    d.Text("fontFamily", font.fontFamily);
    d.Text("fontStyle", font.fontStyle);
    d.Text("fontSize", font.fontSize);
    d.Text("fontWeight", font.fontWeight);
}

void Write(Dump& d, const BezierAttrs& b)
{
    d.Text("bezierOffset", b.bezierOffset);
    d.Text("bezierOffset2", b.bezierOffset2);
    d.Text("bezierX", b.bezierX);
    d.Text("bezierY", b.bezierY);
    d.Text("bezierX2", b.bezierX2);
    d.Text("bezierY2", b.bezierY2);
}

// Writes the element count, then calls the writer for each element with an indexed level open. The
// writer only names the fields, and may itself call List for nested lists.
template <class Entry, class Writer>
void List(Dump& d, const char* name, const std::vector<Entry>& list, Writer write)
{
    // The count goes out before the level opens, so an empty list still leaves a line such as
    // clefs.count=0, and lists of different length differ at once.
    d.Count((std::string(name) + ".count").c_str(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        d.Open(name, i);
        write(list[i]);
        d.Close();
    }
}

// Each number takes its own line, as in trillMarks[0].value=1, so a difference points at one
// element.
void Ints(Dump& d, const char* name, const std::vector<int32_t>& list)
{
    List(d, name, list, [&](int32_t v) { d.Int("value", v); });
}

void Texts(Dump& d, const char* name, const std::vector<MusicXmlText>& list)
{
    List(d, name, list, [&](const MusicXmlText& v) { d.Text("value", v); });
}

void Write(Dump& d, const MusicXmlIdentification& id)
{
    // Creators and rights hold the same record type, so one writer serves both lists.
    const auto typed = [&](const MusicXmlTypedText& t) {
        d.Text("type", t.type);
        d.Text("text", t.text);
    };
    List(d, "creators", id.creators, typed);
    List(d, "rights", id.rights, typed);
    // A real level is needed here because the lists below add their own indexed names, giving
    // paths like identification.encoding.software[0].value.
    d.Open("encoding");
    Texts(d, "encodingDates", id.encoding.encodingDates);
    Texts(d, "software", id.encoding.software);
    Texts(d, "encodingDescriptions", id.encoding.encodingDescriptions);
    // Cannot reuse the typed writer above: the record is a different type and its text comes
    // before its type.
    List(d, "encoders", id.encoding.encoders, [&](const MusicXmlEncoder& e) {
        d.Text("text", e.text);
        d.Text("type", e.type);
    });
    List(d, "supports", id.encoding.supports, [&](const MusicXmlSupports& s) {
        d.Int("type", s.type);
        d.Text("element", s.element);
    });
    d.Close();
}

// Used for the instrument of a score part and for the sound entries of a direction, so a field
// added here appears in both places.
void Write(Dump& d, const MusicXmlMidiInstrument& m)
{
    d.Int("midiChannel", m.midiChannel);
    d.Int("midiBank", m.midiBank);
    d.Int("midiProgram", m.midiProgram);
    d.Int("midiUnpitched", m.midiUnpitched);
    d.Text("midiName", m.midiName);
    d.Text("id", m.id);
}

// Covers what belongs to the score as a whole: titles, layout defaults, credits, groups and the
// part list. It needs no current part, so it can run before g_part is set.
void WriteHeader(Dump& d, const MusicXML::MusicXMLScore& s)
{
    d.Open("work");
    d.Text("workTitle", s.work.workTitle);
    d.Text("workNumber", s.work.workNumber);
    d.Close();
    d.Open("identification");
    Write(d, s.identification);
    d.Close();

    d.Open("defaults");
    const MusicXmlDefaults& df = s.defaults;
    // A dotted name gives the same text as opening a level called scaling, and is shorter for
    // small records without lists.
    d.Num("scaling.millimeters", df.scaling.millimeters);
    d.Num("scaling.tenths", df.scaling.tenths);
    d.Num("pageLayout.pageHeight", df.pageLayout.pageHeight);
    d.Num("pageLayout.pageWidth", df.pageLayout.pageWidth);
    d.Num("pageLayout.leftMargin", df.pageLayout.leftMargin);
    d.Num("pageLayout.rightMargin", df.pageLayout.rightMargin);
    d.Num("pageLayout.topMargin", df.pageLayout.topMargin);
    d.Num("pageLayout.bottomMargin", df.pageLayout.bottomMargin);
    d.Num("systemLayout.systemDistance", df.systemLayout.systemDistance);
    d.Num("systemLayout.topSystemDistance", df.systemLayout.topSystemDistance);
    d.Num("systemLayout.leftMargin", df.systemLayout.leftMargin);
    d.Num("systemLayout.rightMargin", df.systemLayout.rightMargin);
    List(d, "staffLayouts", df.staffLayouts, [&](const MusicXmlStaffLayout& l) {
        d.Num("staffDistance", l.staffDistance);
        d.Int("number", l.number);
    });
    d.Close();

    List(d, "creditWords", s.creditWords, [&](const MusicXmlCreditWords& c) {
        d.Text("text", c.text);
        d.Text("halign", c.halign);
        d.Text("valign", c.valign);
        d.Text("justify", c.justify);
    });
    List(d, "partGroups", s.partGroups, [&](const MusicXmlPartGroup& g) {
        d.Int("number", g.number);
        d.Int("groupSymbol", g.groupSymbol);
        d.Int("groupBarline", g.groupBarline);
        d.Text("type", g.type);
        d.Text("groupName", g.groupName);
        d.Text("groupAbbreviation", g.groupAbbreviation);
    });
    List(d, "scoreParts", s.scoreParts, [&](const MusicXmlScorePart& p) {
        // A score part has its own identification, written by the same overload as the score's,
        // but under scoreParts[i].
        d.Open("identification");
        Write(d, p.identification);
        d.Close();
        d.Text("scoreInstrument.id", p.scoreInstrument.id);
        d.Text("scoreInstrument.instrumentName", p.scoreInstrument.instrumentName);
        d.Text("scoreInstrument.instrumentAbbreviation", p.scoreInstrument.instrumentAbbreviation);
        d.Text("midiDevice.deviceName", p.midiDevice.deviceName);
        d.Int("midiDevice.port", p.midiDevice.port);
        d.Open("midiInstrument");
        Write(d, p.midiInstrument);
        d.Close();
        d.Text("partName", p.partName);
        d.Text("partAbbreviation", p.partAbbreviation);
        d.Text("id", p.id);
        d.Text("group", p.group);
    });
}

// The key, time and transpose records are flattened with dotted names; clefs and staff details are
// lists and get indexed levels.
void Write(Dump& d, const MusicXmlAttributes& a)
{
    d.Int("staves", a.staves);
    d.Num("divisions", a.divisions);
    d.Int("key.cancel", a.key.cancel);
    d.Int("key.fifths", a.key.fifths);
    d.Text("key.mode", a.key.mode);
    d.Int("time.beats", a.time.beats);
    d.Int("time.beatType", a.time.beatType);
    d.Int("time.symbol", a.time.symbol);
    d.Int("time.senzaMisura", a.time.senzaMisura);
    d.Int("transpose.diatonic", a.transpose.diatonic);
    d.Int("transpose.chromatic", a.transpose.chromatic);
    d.Int("transpose.octaveChange", a.transpose.octaveChange);
    // The label differs from the field because double is a C++ keyword and cannot name a member.
    d.Int("transpose.double", a.transpose.doubled);
    List(d, "clefs", a.clefs, [&](const MusicXmlClef& c) {
        d.Int("number", c.number);
        d.Int("line", c.line);
        d.Int("octaveChange", c.octaveChange);
        d.Int("sign", c.sign);
        d.Int("measureIndex", c.measureIndex);
        d.Int("timePosition", c.timePosition);
    });
    List(d, "staffDetails", a.staffDetails, [&](const MusicXmlStaffDetails& s) {
        d.Int("number", s.number);
        d.Int("staffLines", s.staffLines);
        d.Num("staffSize", s.staffSize);
        d.Int("staffType", s.staffType);
    });
}

void Write(Dump& d, const MusicXmlBarline& b)
{
    d.Int("barStyle", b.barStyle);
    d.Int("ending.type", b.ending.type);
    d.Text("ending.number", b.ending.number);
    d.Text("ending.text", b.ending.text);
    d.Int("repeatDirection", b.repeatDirection);
    d.Int("repeatTimes", b.repeatTimes);
    d.Int("measureIndex", b.measureIndex);
    d.Int("timePosition", b.timePosition);
    d.Text("location", b.location);
}

// The offset has a plain name, so both callers open a level called dynamics first; without it the
// line would read as an offset of the direction type or the notations.
void Write(Dump& d, const MusicXmlDynamics& dyn)
{
    Ints(d, "dynamics", dyn.dynamics);
    d.Num("offset", dyn.offset);
}

// Reads the lists of g_part, so it may run only while a part is being written.
void Write(Dump& d, const MusicXmlDirection& dir)
{
    List(d, "directionTypes", dir.directionTypes, [&](const MusicXmlDirectionType& t) {
        List(d, "words", t.words, [&](const MusicXmlWords& w) {
            d.Text("text", w.text);
            d.Text("color", w.color);
            d.Int("justify", w.justify);
            d.Int("enclosure", w.enclosure);
            Write(d, w.font);
        });
        Ints(d, "segnoAndCoda", t.segnoAndCoda);
        d.Open("dynamics");
        Write(d, t.dynamics);
        d.Close();
        // The direction type only points at its wedge; the part owns it. The line names the
        // position in the part's list, where the full record is written later.
        d.Ref("wedge", t.wedge, g_part->wedges);
        d.Ref("pedal", t.pedal, g_part->pedals);
        d.Int("metronome.dots", t.metronome.dots);
        d.Num("metronome.perMinute", t.metronome.perMinute);
        d.Text("metronome.beatUnit", t.metronome.beatUnit);
        d.Open("metronome.font");
        Write(d, t.metronome.font);
        d.Close();
        d.Ref("octaveShift", t.octaveShift, g_part->octaveShifts);
    });
    d.Int("placement", dir.placement);
    List(d, "sound", dir.sound, [&](const MusicXmlMidiInstrument& m) { Write(d, m); });
    d.Int("measureIndex", dir.measureIndex);
    d.Int("timePosition", dir.timePosition);
}

void Write(Dump& d, const MusicXmlArticulation& a)
{
    d.Int("kind", a.kind);
    d.Int("placement", a.placement);
}

void Write(Dump& d, const MusicXmlAccidentalMark& m)
{
    d.Text("text", m.text);
    d.Int("placement", m.placement);
}

void Write(Dump& d, const MusicXmlNotations& n)
{
    List(d, "tied", n.tied, [&](const MusicXmlTied& t) {
        d.Int("number", t.number);
        d.Int("type", t.type);
    });
    List(d, "slurs", n.slurs, [&](const MusicXmlSlur& s) {
        d.Int("number", s.number);
        d.Int("type", s.type);
        d.Int("measureIndex", s.measureIndex);
        d.Int("timePosition", s.timePosition);
        // The curve fields follow the slur's own at the same level, for example slurs[0].bezierX.
        Write(d, s.bezier);
    });
    // These entries are plain pointers, so each gives one line such as tuplets[0].ref=#2, meaning
    // the part's third tuplet.
    List(d, "tuplets", n.tuplets, [&](const MusicXmlTuplet* t) { d.Ref("ref", t, g_part->tuplets); });
    List(d, "ornaments", n.ornaments, [&](const MusicXmlOrnaments& o) {
        d.Text("accidentalMark", o.accidentalMark);
        d.Int("accidentalMarkPlacement", o.accidentalMarkPlacement);
        Ints(d, "trillMarks", o.trillMarks);
        List(d, "tremolos", o.tremolos, [&](const MusicXmlTremolo& t) {
            d.Int("marks", t.marks);
            d.Int("placement", t.placement);
        });
        List(d, "turns", o.turns, [&](const MusicXmlTurn& t) {
            d.Int("delayed", t.delayed);
            d.Int("placement", t.placement);
        });
        List(d, "wavyLines", o.wavyLines,
             [&](const MusicXmlWavyLine* w) { d.Ref("ref", w, g_part->wavyLines); });
        List(d, "mordents", o.mordents, [&](const MusicXmlMordent& m) {
            d.Int("long", m.isLong);
            d.Int("inverted", m.inverted);
            d.Int("placement", m.placement);
        });
    });
    List(d, "arpeggiates", n.arpeggiates, [&](const MusicXmlArpeggiate& a) {
        d.Int("nonArpeggiate", a.nonArpeggiate);
        d.Int("number", a.number);
        d.Int("direction", a.direction);
        d.Int("topOrBottom", a.topOrBottom);
        d.Int("placement", a.placement);
    });
    List(d, "glissandos", n.glissandos,
         [&](const MusicXmlGlissando* g) { d.Ref("ref", g, g_part->glissandos); });
    List(d, "technical", n.technical, [&](const MusicXmlTechnical& t) {
        List(d, "bowings", t.bowings, [&](const MusicXmlArticulation& a) { Write(d, a); });
        List(d, "harmonics", t.harmonics, [&](const MusicXmlHarmonic& h) {
            d.Int("pitch", h.pitch);
            d.Int("harmonicType", h.harmonicType);
            d.Int("placement", h.placement);
        });
        Ints(d, "openStrings", t.openStrings);
        Ints(d, "thumbPositions", t.thumbPositions);
        List(d, "fingerings", t.fingerings, [&](const MusicXmlFingering& f) {
            d.Int("substitution", f.substitution);
            d.Int("alternate", f.alternate);
            d.Int("fingering", f.fingering);
            d.Int("placement", f.placement);
        });
        Ints(d, "stopped", t.stopped);
        // Hammer-ons and pull-offs share one record type but live in separate lists. Each is
        // looked up in its own list only, so a pointer stored under the wrong heading shows as
        // foreign.
        List(d, "hammerOns", t.hammerOns,
             [&](const MusicXmlHammerOnPullOff* h) { d.Ref("ref", h, g_part->hammerOns); });
        List(d, "pullOffs", t.pullOffs,
             [&](const MusicXmlHammerOnPullOff* h) { d.Ref("ref", h, g_part->pullOffs); });
        List(d, "taps", t.taps, [&](const MusicXmlAccidentalMark& m) { Write(d, m); });
    });
    // This is a list of lists: the outer index is the group and the inner one the mark, as in
    // articulations[0].entries[1].kind.
    List(d, "articulations", n.articulations, [&](const std::vector<MusicXmlArticulation>& list) {
        List(d, "entries", list, [&](const MusicXmlArticulation& a) { Write(d, a); });
    });
    List(d, "fermatas", n.fermatas, [&](const MusicXmlFermata& f) { d.Int("type", f.type); });
    List(d, "accidentalMarks", n.accidentalMarks, [&](const MusicXmlAccidentalMark& m) { Write(d, m); });
    d.Open("dynamics");
    Write(d, n.dynamics);
    d.Close();
}

// Writes one note with its nested lists. The notations hold references, so this too depends on
// g_part.
void Write(Dump& d, const MusicXmlNote& n)
{
    d.Int("octave", n.octave);
    d.Int("duration", n.duration);
    d.Int("voice", n.voice);
    d.Int("dots", n.dots);
    d.Int("staff", n.staff);
    d.Num("alter", n.alter);
    d.Text("step", n.step);
    d.Int("kind", n.kind);
    d.Int("tieState", n.tieState);
    d.Int("accidental.cautionary", n.accidental.cautionary);
    d.Int("accidental.editorial", n.accidental.editorial);
    d.Int("accidental.parentheses", n.accidental.parentheses);
    d.Int("accidental.bracket", n.accidental.bracket);
    d.Int("accidental.accidental", n.accidental.accidental);
    d.Int("timeModification.actualNotes", n.timeModification.actualNotes);
    d.Int("timeModification.normalNotes", n.timeModification.normalNotes);
    d.Text("timeModification.normalType", n.timeModification.normalType);
    d.Int("timeModification.normalDots", n.timeModification.normalDots);
    d.Int("stem", n.stem);
    d.Int("notehead", n.notehead);
    List(d, "beams", n.beams, [&](const MusicXmlBeam& b) {
        d.Int("repeater", b.repeater);
        d.Int("number", b.number);
        d.Int("beamValue", b.beamValue);
    });
    List(d, "notations", n.notations, [&](const MusicXmlNotations& x) { Write(d, x); });
    // A lyric group is itself a list of syllables, so the path has two indexes, as in
    // lyrics[0].syllables[1].text.
    List(d, "lyrics", n.lyrics, [&](const MusicXmlLyricGroup& group) {
        List(d, "syllables", group, [&](const MusicXmlSyllable& s) {
            d.Int("extend", s.extend);
            d.Int("laughing", s.laughing);
            d.Int("humming", s.humming);
            d.Int("endLine", s.endLine);
            d.Int("endParagraph", s.endParagraph);
            d.Text("text", s.text);
            d.Int("syllabic", s.syllabic);
        });
    });
}

void Write(Dump& d, const MusicXmlMeasure& m)
{
    d.Int("implicit", m.implicit);
    d.Int("nonControlling", m.nonControlling);
    d.Int("number", m.number);
    d.Num("width", m.width);
    List(d, "attributes", m.attributes, [&](const MusicXmlAttributes& a) { Write(d, a); });
    List(d, "barlines", m.barlines, [&](const MusicXmlBarline& b) { Write(d, b); });
    List(d, "chordGroups", m.chordGroups, [&](const MusicXmlChordGroup& g) {
        List(d, "notes", g.notes, [&](const MusicXmlNote& n) { Write(d, n); });
        // Written after the notes and outside their levels, so it belongs to the group and not to
        // its last note.
        d.Int("position", g.position);
    });
    List(d, "directions", m.directions, [&](const MusicXmlDirection& x) { Write(d, x); });
}

// Writes the spanner records that the part owns. List order matters here: wedges[3] in this
// section is the record that a #3 in a measure refers to.
void WriteSpanners(Dump& d, const MusicXML::MusicXMLPart& p)
{
    List(d, "wavyLines", p.wavyLines, [&](const std::unique_ptr<MusicXmlWavyLine>& w) {
        d.Int("number", w->number);
        d.Int("type", w->type);
        d.Int("placement", w->placement);
        Write(d, w->span);
    });
    List(d, "glissandos", p.glissandos, [&](const std::unique_ptr<MusicXmlGlissando>& g) {
        d.Int("number", g->number);
        d.Text("text", g->text);
        d.Int("type", g->type);
        Write(d, g->span);
    });
    // One writer serves both lists below, because the record type is the same and only the list
    // tells the two kinds apart.
    const auto hammer = [&](const std::unique_ptr<MusicXmlHammerOnPullOff>& h) {
        d.Int("number", h->number);
        d.Text("text", h->text);
        d.Int("type", h->type);
        d.Int("placement", h->placement);
        Write(d, h->span);
    };
    List(d, "hammerOns", p.hammerOns, hammer);
    List(d, "pullOffs", p.pullOffs, hammer);
    List(d, "tuplets", p.tuplets, [&](const std::unique_ptr<MusicXmlTuplet>& t) {
        d.Int("bracket", t->bracket);
        d.Int("number", t->number);
        d.Int("type", t->type);
        d.Int("showNumber", t->showNumber);
        // Both halves have the same type, so the loop compares addresses to choose the label.
        for (const auto* portion : {&t->actual, &t->normal}) {
            d.Open(portion == &t->actual ? "actual" : "normal");
            d.Int("tupletNumber", portion->tupletNumber);
            d.Text("tupletType", portion->tupletType);
            d.Int("dots", portion->dots);
            d.Close();
        }
        Write(d, t->span);
    });
    List(d, "octaveShifts", p.octaveShifts, [&](const std::unique_ptr<MusicXmlOctaveShift>& o) {
        d.Int("number", o->number);
        d.Int("size", o->size);
        d.Int("type", o->type);
        Write(d, o->span);
    });
    // Pedal records are written without a number, unlike the other spanners here.
    List(d, "pedals", p.pedals, [&](const std::unique_ptr<MusicXmlPedal>& o) {
        d.Int("line", o->line);
        d.Int("type", o->type);
        Write(d, o->span);
    });
    List(d, "wedges", p.wedges, [&](const std::unique_ptr<MusicXmlWedge>& w) {
        d.Int("number", w->number);
        d.Num("spread", w->spread);
        d.Int("type", w->type);
        Write(d, w->span);
    });
}

}  // namespace

std::string DumpMusicXmlScore(const MusicXML::MusicXMLScore& score, bool withPartIds)
{
    Dump d;
    WriteHeader(d, score);
    // The parts come in score order, and the index in the path identifies a part even when its id
    // is left out.
    List(d, "parts", score.parts, [&](const std::unique_ptr<MusicXML::MusicXMLPart>& part) {
        // Must come before the measures, whose references are resolved against this part's lists.
        g_part = part.get();
        if (withPartIds)
            d.Text("id", part->id);
        // References can be numbered before their records are printed, because the lists are
        // already complete in the model.
        List(d, "measures", part->measures, [&](const MusicXmlMeasure& m) { Write(d, m); });
        WriteSpanners(d, *part);
    });
    // Cleared so that no pointer to the caller's score stays behind after the dump.
    g_part = nullptr;
    return d.text;
}
