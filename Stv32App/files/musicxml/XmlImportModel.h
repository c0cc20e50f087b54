// The in-memory model of a MusicXML document that import fills before anything is converted.
//
// It mirrors MusicXML's structure, not the score's: positions are MusicXML divisions, pitches are
// steps, alters and octaves, and texts stay UTF-16 as the parser gives them. Records hold the
// attributes and children of their element under their MusicXML names, fields in the order of
// the element readers. A number that the document did not supply holds kNotGiven. Lists own their
// entries; the spanner lists of a part own their start records, which notations, ornaments,
// technical and direction-type records refer to without owning them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A number the document did not supply.
constexpr int32_t kNotGiven = -31;
constexpr double kNotGivenNum = -31.0;

using MusicXmlText = std::wstring;

// ---------------------------------------------------------------------------
// Attribute groups (raw texts, kept where a reader says so)

struct PositionAttrs {
    MusicXmlText defaultX, defaultY, relativeX, relativeY;
};

struct FontAttrs {
    MusicXmlText fontFamily, fontStyle, fontSize, fontWeight;
};

struct PrintStyleAttrs {
    PositionAttrs position;
    FontAttrs font;
    MusicXmlText color;
};

struct BezierAttrs {
    MusicXmlText bezierOffset, bezierOffset2, bezierX, bezierY, bezierX2, bezierY2;
};

struct LinkAttrs {
    MusicXmlText xmlnsXlink, href, type, role, title, show, actuate;
};

struct TrillSoundAttrs {
    MusicXmlText startNote, trillStep, twoNoteTurn, accelerate, beats, secondBeat, lastBeat;
};

struct BendSoundAttrs {
    MusicXmlText accelerate, beats, firstBeat, lastBeat;
};

struct LevelDisplayAttrs {
    MusicXmlText parentheses, bracket, size;
};

// ---------------------------------------------------------------------------
// Spanners: created on the heap per element; a start is owned by its part's list of the kind,
// a stop closes the first open start and is freed. An entry is open while its end position is
// negative.

struct MusicXmlSpan {
    int32_t startMeasure = kNotGiven;
    int32_t startPosition = kNotGiven;
    int32_t endMeasure = kNotGiven;
    int32_t endPosition = kNotGiven;
};

struct MusicXmlWavyLine {
    int32_t number = kNotGiven;
    int32_t type = 0;   // start-stop code
    int32_t placement = 0;
    MusicXmlSpan span;
};

struct MusicXmlGlissando {
    int32_t number = 0;
    MusicXmlText text;
    int32_t type = 0;   // 0 start, 1 stop
    MusicXmlSpan span;
};

struct MusicXmlHammerOnPullOff {
    int32_t number = kNotGiven;
    MusicXmlText text;
    int32_t type = 0;   // 0 start, 1 stop
    int32_t placement = 0;
    MusicXmlSpan span;
};

struct MusicXmlTupletPortion {
    int32_t tupletNumber = kNotGiven;
    MusicXmlText tupletType;
    int32_t dots = 0;
};

struct MusicXmlTuplet {
    uint8_t bracket = 0;
    int32_t number = kNotGiven;
    int32_t type = 0;         // 0 start, 1 stop
    int32_t showNumber = 0;   // 0 actual, 1 both, 2 none
    MusicXmlTupletPortion actual;
    MusicXmlTupletPortion normal;
    MusicXmlSpan span;
};

struct MusicXmlOctaveShift {
    int32_t number = kNotGiven;
    int32_t size = kNotGiven;
    int32_t type = 0;   // 0 up, 1 down, 2 stop
    MusicXmlSpan span;
};

struct MusicXmlPedal {
    uint8_t line = 0;
    int32_t type = 0;   // 0 start, 1 stop, 2 change
    MusicXmlSpan span;
};

struct MusicXmlWedge {
    int32_t number = kNotGiven;
    double spread = 0.0;
    int32_t type = 0;   // 0 crescendo, 1 diminuendo, 2 stop
    MusicXmlSpan span;
};

// ---------------------------------------------------------------------------
// Score header records

struct MusicXmlWork {
    MusicXmlText workTitle;
    MusicXmlText workNumber;
};

struct MusicXmlTypedText {
    MusicXmlText type;
    MusicXmlText text;
};

struct MusicXmlEncoder {
    MusicXmlText text;
    MusicXmlText type;
};

struct MusicXmlSupports {
    uint8_t type = 0;
    MusicXmlText element;
};

struct MusicXmlEncoding {
    std::vector<MusicXmlText> encodingDates;
    std::vector<MusicXmlText> software;
    std::vector<MusicXmlText> encodingDescriptions;
    std::vector<MusicXmlEncoder> encoders;
    std::vector<MusicXmlSupports> supports;
};

struct MusicXmlIdentification {
    std::vector<MusicXmlTypedText> creators;
    std::vector<MusicXmlTypedText> rights;
    MusicXmlEncoding encoding;
};

struct MusicXmlScaling {
    double millimeters = kNotGivenNum;
    double tenths = kNotGivenNum;
};

struct MusicXmlPageMargins {
    double left = kNotGivenNum;
    double right = kNotGivenNum;
    double top = kNotGivenNum;
    double bottom = kNotGivenNum;
};

struct MusicXmlPageLayout {
    double pageHeight = kNotGivenNum;
    double pageWidth = kNotGivenNum;
    double leftMargin = kNotGivenNum;
    double rightMargin = kNotGivenNum;
    double topMargin = kNotGivenNum;
    double bottomMargin = kNotGivenNum;
};

struct MusicXmlSystemMargins {
    double left = kNotGivenNum;
    double right = kNotGivenNum;
};

struct MusicXmlSystemLayout {
    double systemDistance = kNotGivenNum;
    double topSystemDistance = kNotGivenNum;
    double leftMargin = kNotGivenNum;
    double rightMargin = kNotGivenNum;
};

struct MusicXmlStaffLayout {
    double staffDistance = kNotGivenNum;
    int32_t number = kNotGiven;
};

struct MusicXmlDefaults {
    MusicXmlScaling scaling;
    MusicXmlPageLayout pageLayout;
    MusicXmlSystemLayout systemLayout;
    std::vector<MusicXmlStaffLayout> staffLayouts;
};

struct MusicXmlCreditWords {
    MusicXmlText text;
    MusicXmlText halign;
    MusicXmlText valign;
    MusicXmlText justify;
};

struct MusicXmlPartGroup {
    int32_t number = kNotGiven;
    int32_t groupSymbol = 0;
    int32_t groupBarline = 1;
    MusicXmlText type;
    MusicXmlText groupName;
    MusicXmlText groupAbbreviation;
};

struct MusicXmlScoreInstrument {
    MusicXmlText id;
    MusicXmlText instrumentName;
    MusicXmlText instrumentAbbreviation;
};

struct MusicXmlMidiDevice {
    MusicXmlText deviceName;
    int32_t port = kNotGiven;
};

struct MusicXmlMidiInstrument {
    int32_t midiChannel = kNotGiven;
    int32_t midiBank = kNotGiven;
    int32_t midiProgram = kNotGiven;
    int32_t midiUnpitched = kNotGiven;
    MusicXmlText midiName;
    MusicXmlText id;
};

// What a `sound` element gives: its MIDI instruments.
struct MusicXmlSound {
    std::vector<MusicXmlMidiInstrument> midiInstruments;
};

struct MusicXmlScorePart {
    MusicXmlIdentification identification;
    MusicXmlScoreInstrument scoreInstrument;
    MusicXmlMidiDevice midiDevice;
    MusicXmlMidiInstrument midiInstrument;
    MusicXmlText partName;
    MusicXmlText partAbbreviation;
    MusicXmlText id;
    MusicXmlText group;
};

// ---------------------------------------------------------------------------
// Measure content: attributes, barlines, directions

struct MusicXmlKey {
    int32_t cancel = kNotGiven;
    int32_t fifths = kNotGiven;
    MusicXmlText mode;
};

struct MusicXmlTime {
    int32_t beats = kNotGiven;
    int32_t beatType = kNotGiven;
    int32_t symbol = 0;
    uint8_t senzaMisura = 0;
};

struct MusicXmlTranspose {
    int32_t diatonic = kNotGiven;
    int32_t chromatic = kNotGiven;
    int32_t octaveChange = kNotGiven;
    uint8_t doubled = 0;   // the element `double`
};

struct MusicXmlClef {
    int32_t number = kNotGiven;
    int32_t line = kNotGiven;
    int32_t octaveChange = kNotGiven;
    int32_t sign = 0;
    int32_t measureIndex = 0;   // stamp
    int32_t timePosition = 0;   // stamp
};

struct MusicXmlStaffDetails {
    int32_t number = kNotGiven;
    int32_t staffLines = kNotGiven;
    double staffSize = 0.0;
    int32_t staffType = 3;
};

struct MusicXmlAttributes {
    int32_t staves = kNotGiven;
    double divisions = 0.0;
    MusicXmlKey key;
    MusicXmlTime time;
    MusicXmlTranspose transpose;
    std::vector<MusicXmlClef> clefs;
    std::vector<MusicXmlStaffDetails> staffDetails;
};

struct MusicXmlEnding {
    int32_t type = 0;
    MusicXmlText number;
    MusicXmlText text;
};

struct MusicXmlRepeat {
    int32_t direction = 0;   // 0 forward, 1 backward
    int32_t times = kNotGiven;
};

struct MusicXmlBarline {
    int32_t barStyle = 0;
    MusicXmlEnding ending;
    int32_t repeatDirection = 0;
    int32_t repeatTimes = kNotGiven;
    int32_t measureIndex = 0;   // stamp
    int32_t timePosition = 0;   // stamp
    MusicXmlText location;
};

struct MusicXmlWords {
    MusicXmlText text;
    MusicXmlText color;
    int32_t justify = 0;
    int32_t enclosure = 0;
    FontAttrs font;
};

struct MusicXmlDynamics {
    std::vector<int32_t> dynamics;
    double offset = 0.0;
};

struct MusicXmlMetronome {
    int32_t dots = kNotGiven;
    double perMinute = 0.0;
    MusicXmlText beatUnit;
    FontAttrs font;
};

struct MusicXmlDirectionType {
    std::vector<MusicXmlWords> words;
    std::vector<int32_t> segnoAndCoda;   // 0 segno, 1 coda
    MusicXmlDynamics dynamics;
    MusicXmlWedge* wedge = nullptr;               // owned by the part
    MusicXmlPedal* pedal = nullptr;               // owned by the part
    MusicXmlMetronome metronome;
    MusicXmlOctaveShift* octaveShift = nullptr;   // owned by the part
};

struct MusicXmlDirection {
    std::vector<MusicXmlDirectionType> directionTypes;
    int32_t placement = 0;
    std::vector<MusicXmlMidiInstrument> sound;
    int32_t measureIndex = 0;   // stamp
    int32_t timePosition = 0;   // stamp
};

// ---------------------------------------------------------------------------
// Notes

struct MusicXmlArticulation {
    int32_t kind = 0;
    int32_t placement = 0;
};

struct MusicXmlAccidental {
    uint8_t cautionary = 0;
    uint8_t editorial = 0;
    uint8_t parentheses = 0;
    uint8_t bracket = 0;
    int32_t accidental = 255;   // 255: none
};

struct MusicXmlArpeggiate {
    uint8_t nonArpeggiate = 0;
    int32_t number = kNotGiven;
    int32_t direction = 0;
    int32_t topOrBottom = 0;
    int32_t placement = 0;
};

struct MusicXmlBeam {
    uint8_t repeater = 0;
    int32_t number = 0;
    int32_t beamValue = 0;
};

struct MusicXmlTurn {
    uint8_t delayed = 0;
    int32_t placement = 0;
};

struct MusicXmlMordent {
    uint8_t isLong = 0;   // the attribute `long`
    uint8_t inverted = 0;
    int32_t placement = 0;
};

struct MusicXmlTremolo {
    int32_t marks = kNotGiven;
    int32_t placement = 0;
};

struct MusicXmlFermata {
    int32_t type = 0;
};

struct MusicXmlFingering {
    uint8_t substitution = 0;
    uint8_t alternate = 0;
    int32_t fingering = 0;
    int32_t placement = 0;
};

struct MusicXmlHarmonic {
    int32_t pitch = 0;
    int32_t harmonicType = 0;
    int32_t placement = 0;
};

struct MusicXmlAccidentalMark {
    MusicXmlText text;
    int32_t placement = 0;
};

struct MusicXmlTied {
    int32_t number = kNotGiven;
    int32_t type = 0;
};

struct MusicXmlSlur {
    int32_t number = kNotGiven;
    int32_t type = 0;   // start-stop code
    int32_t measureIndex = kNotGiven;   // stamp
    int32_t timePosition = kNotGiven;   // stamp
    BezierAttrs bezier;
};

struct MusicXmlOrnaments {
    MusicXmlText accidentalMark;
    int32_t accidentalMarkPlacement = 0;
    std::vector<int32_t> trillMarks;   // placement codes
    std::vector<MusicXmlTremolo> tremolos;
    std::vector<MusicXmlTurn> turns;
    std::vector<MusicXmlWavyLine*> wavyLines;   // owned by the part
    std::vector<MusicXmlMordent> mordents;
};

struct MusicXmlTechnical {
    std::vector<MusicXmlArticulation> bowings;
    std::vector<MusicXmlHarmonic> harmonics;
    std::vector<int32_t> openStrings;      // placement codes
    std::vector<int32_t> thumbPositions;   // placement codes
    std::vector<MusicXmlFingering> fingerings;
    std::vector<int32_t> stopped;          // placement codes
    std::vector<MusicXmlHammerOnPullOff*> hammerOns;   // owned by the part
    std::vector<MusicXmlHammerOnPullOff*> pullOffs;    // owned by the part
    std::vector<MusicXmlAccidentalMark> taps;
};

struct MusicXmlNotations {
    std::vector<MusicXmlTied> tied;
    std::vector<MusicXmlSlur> slurs;
    std::vector<MusicXmlTuplet*> tuplets;   // owned by the part
    std::vector<MusicXmlOrnaments> ornaments;
    std::vector<MusicXmlArpeggiate> arpeggiates;
    std::vector<MusicXmlGlissando*> glissandos;   // owned by the part
    std::vector<MusicXmlTechnical> technical;
    std::vector<std::vector<MusicXmlArticulation>> articulations;
    std::vector<MusicXmlFermata> fermatas;
    std::vector<MusicXmlAccidentalMark> accidentalMarks;
    MusicXmlDynamics dynamics;
};

struct MusicXmlTimeModification {
    int32_t actualNotes = kNotGiven;
    int32_t normalNotes = kNotGiven;
    MusicXmlText normalType;
    int32_t normalDots = 0;
};

struct MusicXmlSyllable {
    uint8_t extend = 0;
    uint8_t laughing = 0;
    uint8_t humming = 0;
    uint8_t endLine = 0;
    uint8_t endParagraph = 0;
    MusicXmlText text;
    int32_t syllabic = 0;
};

using MusicXmlLyricGroup = std::vector<MusicXmlSyllable>;

struct MusicXmlNote {
    int32_t octave = kNotGiven;
    int32_t duration = kNotGiven;
    int32_t voice = kNotGiven;
    int32_t dots = 0;
    int32_t staff = kNotGiven;
    double alter = 0.0;
    MusicXmlText step;
    int32_t kind = 0;       // 0 pitched, 1 unpitched, 2 rest
    int32_t tieState = 0;   // 0 none, 1 start, 2 stop, 3 both
    MusicXmlAccidental accidental;
    MusicXmlTimeModification timeModification;
    int32_t stem = 0;
    int32_t notehead = 0;
    std::vector<MusicXmlBeam> beams;
    std::vector<MusicXmlNotations> notations;
    std::vector<MusicXmlLyricGroup> lyrics;
};

// The notes that sound together, in document order, and the time cursor at which the first
// was read.
struct MusicXmlChordGroup {
    std::vector<MusicXmlNote> notes;
    int32_t position = 0;
};

// ---------------------------------------------------------------------------
// Score, parts, measures

// One measure of a part (also the attributes of the measure element being read). A value:
// copies deep-copy the lists.
struct MusicXmlMeasure {
    uint8_t implicit = 0;
    uint8_t nonControlling = 0;
    int32_t number = kNotGiven;
    double width = kNotGivenNum;
    std::vector<MusicXmlAttributes> attributes;
    std::vector<MusicXmlBarline> barlines;
    std::vector<MusicXmlChordGroup> chordGroups;
    std::vector<MusicXmlDirection> directions;
};

template <class T>
using MusicXmlOwnedList = std::vector<std::unique_ptr<T>>;

namespace MusicXML {

// One part of the document: its measures by index and the start records of its spanners.
class MusicXMLPart {
public:
    explicit MusicXMLPart(MusicXmlText partId);
    virtual ~MusicXMLPart();
    MusicXMLPart(const MusicXMLPart&) = delete;
    MusicXMLPart& operator=(const MusicXMLPart&) = delete;

    std::vector<MusicXmlMeasure> measures;   // entry n is the part's measure n from 0
    MusicXmlText id;
    MusicXmlOwnedList<MusicXmlWavyLine> wavyLines;
    MusicXmlOwnedList<MusicXmlGlissando> glissandos;
    MusicXmlOwnedList<MusicXmlHammerOnPullOff> hammerOns;
    MusicXmlOwnedList<MusicXmlHammerOnPullOff> pullOffs;
    MusicXmlOwnedList<MusicXmlTuplet> tuplets;
    MusicXmlOwnedList<MusicXmlOctaveShift> octaveShifts;
    MusicXmlOwnedList<MusicXmlPedal> pedals;
    MusicXmlOwnedList<MusicXmlWedge> wedges;
};

// The whole document: header records and the parts in order of first occurrence.
class MusicXMLScore {
public:
    MusicXMLScore() = default;
    virtual ~MusicXMLScore();
    MusicXMLScore(const MusicXMLScore&) = delete;
    MusicXMLScore& operator=(const MusicXMLScore&) = delete;

    MusicXmlWork work;
    MusicXmlIdentification identification;
    MusicXmlDefaults defaults;
    std::vector<MusicXmlCreditWords> creditWords;
    std::vector<MusicXmlPartGroup> partGroups;
    std::vector<MusicXmlScorePart> scoreParts;
    std::vector<std::unique_ptr<MusicXMLPart>> parts;
};

}  // namespace MusicXML
