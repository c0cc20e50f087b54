// The conversion of the MusicXML model into the current document, pass by pass: the staff of a
// part, the passes over each of its measures (attributes, measure header, barlines, notes and
// rests, marks, pickup) and the score's texts. Private to the MusicXML import.
#pragma once

#include "files/musicxml/XmlImportModel.h"
#include "model/ScoreTypes.h"

#include <cstdint>
#include <vector>

// At most this many parts become staves; later parts are left out.
constexpr size_t kMaxConvertedParts = 64;
// Times and lengths in ticks are kept in signed 16 bits by the event records.
constexpr int32_t kMaxConvertedTicks = 32767;

// The time signature in force in a part.
struct XmlTimeSignature {
    int32_t beats = 4;
    int32_t beatType = 4;
    int32_t symbol = 3;   // the reader's code: 0 common, 1 cut, 2 single number, 3 digits
    uint8_t senzaMisura = 0;
};

// A slur started (and perhaps stopped) in a part: its number, and the measures and copies of
// the records of the notes at its ends; the slur is built when the part is done.
struct XmlSlurWork {
    int32_t number = 0;
    int16_t startMeasure = -1;
    uint8_t startNote[28] = {};
    int16_t endMeasure = -1;
    uint8_t endNote[28] = {};
};

// What the passes over one part's measures share.
struct XmlPartConversion {
    uint8_t staff = 0;
    uint8_t rows = 1;                  // rows of the part's staff
    // Divisions a quarter note: positions and durations count in them. Ticks are worked out
    // exactly from it, so positions in divisions that do not divide the ticks of a quarter lose
    // no tick to rounding.
    double divisionsPerQuarter = kScoreTicksPerQuarter;
    uint16_t keyCode = 0;
    uint16_t rowClefs[4] = {0, 1, 0, 0};
    XmlTimeSignature time;
    std::vector<XmlSlurWork> slurs;
    int32_t furthestTime = 0;          // in ticks, of the measure being converted
};

// Staff set-up: inserts staff `index` for the part with its rows, sizes, brace, name and MIDI
// settings, and makes sure the document has a measure at the index of the part's measure count.
// 0 on success, else the file status of the failure (8 memory, 13 too many measures).
uint16_t SetUpPartStaff(const MusicXML::MusicXMLScore& score, size_t index);
// The part pass over every measure entry of the part, into staff `staff`.
void ConvertPart(const MusicXML::MusicXMLPart& part, uint8_t staff);
// The title, instructions, composer and copyright lines from the work title, creators, rights
// and credit words, measured in their fonts.
void ConvertScoreTexts(const MusicXML::MusicXMLScore& score);

// Attributes, measure header, barlines and pickup measures.
// Ticks of a position or duration in the part's divisions, the fraction cut off (saturated at
// the 32-bit range).
int32_t DivisionsToTicks(const XmlPartConversion& state, double divisions);
// The key code of a number of fifths: f + 7 above 0, -f up to 0.
uint16_t KeyCodeFromFifths(int32_t fifths);
// The document's clef code from the reader's sign code, the line and the octave change.
uint8_t ClefCodeFrom(int32_t sign, int32_t line, int32_t octaveChange);
// The document's barline style of a barline.
uint8_t BarlineStyleOf(const MusicXmlBarline& barline);
void ConvertMeasureAttributes(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure);
void WriteMeasureHeader(const XmlPartConversion& state, int16_t measure);
void ConvertBarlines(const MusicXmlMeasure& entry, int16_t measure);
void AdjustPickupMeasure(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure);

// Notes and rests.
// The duration code of a length in quarter notes (dots taken off).
uint8_t DurationCodeOf(float quarters);
void ConvertChordGroups(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure);

// Marks, ties, slurs, dynamics and hairpins.
// Forgets the tie start waiting for its stop: a tie never joins two parts or two imports.
void ClearPendingTie();
// One dynamic mark (the reader's dynamics code) below the staff row at a time of the measure,
// moved onto the first voice's note or rest at its place; nothing when there is no room.
void InsertDynamicMark(int16_t measure, uint8_t staff, uint8_t row, int32_t time, int32_t code);
// The notations and ties of a note, right after its record was made; the record stays valid until
// the next record is opened.
void ConvertNoteMarks(XmlPartConversion& state, const MusicXmlNote& note, uint8_t* record, int16_t measure);
// The dynamics of the measure's directions.
void ConvertMeasureDirections(XmlPartConversion& state, const MusicXmlMeasure& entry, int16_t measure);
// The part's slurs and wedges once all its measures are converted and positioned; empties the
// slur work list.
void ConvertPartSpanners(XmlPartConversion& state, const MusicXML::MusicXMLPart& part);
