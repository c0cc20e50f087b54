// The MusicXML element readers: one function per element (or per group of elements read alike)
// that reads its attributes and children into a record of the model, or reads them and keeps
// nothing. The document walk calls the top-level readers; each reader calls the readers of its
// children. Codes of enumerations are listed in the readers' bodies.
#pragma once

#include "files/musicxml/XmlReaderFrame.h"

#include <memory>
#include <vector>

// How deep `opus` elements are followed inside one another; deeper ones are skipped.
constexpr int kOpusNestingLimit = 32;

// ---------------------------------------------------------------------------
// Score header and part list (XmlHeaderReaders.cpp)

MusicXmlWork ReadWork(const DOMElement* e);
// An opus document inside `work`: title, nested opuses (up to kOpusNestingLimit deep), links.
void ReadOpus(const DOMElement* e);
void ReadOpusLink(const DOMElement* e);   // `opus-link`, `score`
MusicXmlIdentification ReadIdentification(const DOMElement* e);
MusicXmlTypedText ReadTypedText(const DOMElement* e);   // `creator`, `rights`
MusicXmlEncoding ReadEncoding(const DOMElement* e);
MusicXmlEncoder ReadEncoder(const DOMElement* e);
MusicXmlSupports ReadSupports(const DOMElement* e);
void ReadMiscellaneous(const DOMElement* e);
void ReadMiscellaneousField(const DOMElement* e);
MusicXmlDefaults ReadDefaults(const DOMElement* e);
MusicXmlScaling ReadScaling(const DOMElement* e);
MusicXmlPageLayout ReadPageLayout(const DOMElement* e);
MusicXmlPageMargins ReadPageMargins(const DOMElement* e);
MusicXmlSystemLayout ReadSystemLayout(const DOMElement* e);
MusicXmlSystemMargins ReadSystemMargins(const DOMElement* e);
MusicXmlStaffLayout ReadStaffLayout(const DOMElement* e);
void ReadEmptyFont(const DOMElement* e);   // `music-font`, `word-font`
void ReadLyricFont(const DOMElement* e);
void ReadLyricLanguage(const DOMElement* e);
// Appends one entry per `credit-words` of the credit.
void ReadCredit(const DOMElement* e, std::vector<MusicXmlCreditWords>& creditWords);
MusicXmlCreditWords ReadCreditWords(const DOMElement* e);
// Fills the score's part groups and score parts.
void ReadPartList(const DOMElement* e, MusicXML::MusicXMLScore& score);
MusicXmlPartGroup ReadPartGroup(const DOMElement* e);
int32_t ReadGroupSymbol(const DOMElement* e);
int32_t ReadGroupBarline(const DOMElement* e);
MusicXmlScorePart ReadScorePart(const DOMElement* e);
MusicXmlScoreInstrument ReadScoreInstrument(const DOMElement* e);
MusicXmlMidiDevice ReadMidiDevice(const DOMElement* e);
MusicXmlMidiInstrument ReadMidiInstrument(const DOMElement* e);

// ---------------------------------------------------------------------------
// Measure level: attributes, barlines, directions and what keeps nothing (XmlMeasureReaders.cpp)

MusicXmlAttributes ReadAttributes(const DOMElement* e, MusicXmlReader& reader);
MusicXmlKey ReadKey(const DOMElement* e);
MusicXmlTime ReadTime(const DOMElement* e);
MusicXmlClef ReadClef(const DOMElement* e, MusicXmlReader& reader);
int32_t ReadClefSign(const DOMElement* e);
MusicXmlStaffDetails ReadStaffDetails(const DOMElement* e);
int32_t ReadStaffType(const DOMElement* e);
void ReadStaffTuning(const DOMElement* e);
MusicXmlTranspose ReadTranspose(const DOMElement* e);
void ReadDirective(const DOMElement* e);
void ReadMeasureStyle(const DOMElement* e);
void ReadMultipleRest(const DOMElement* e);
void ReadMeasureRepeat(const DOMElement* e);
void ReadBeatRepeat(const DOMElement* e);
void ReadSlash(const DOMElement* e);

MusicXmlBarline ReadBarline(const DOMElement* e, MusicXmlReader& reader);
int32_t ReadBarStyle(const DOMElement* e);
MusicXmlEnding ReadEnding(const DOMElement* e);
MusicXmlRepeat ReadRepeat(const DOMElement* e);

MusicXmlDirection ReadDirection(const DOMElement* e, MusicXmlReader& reader);
MusicXmlDirectionType ReadDirectionType(const DOMElement* e, MusicXmlReader& reader);
void ReadRehearsal(const DOMElement* e);
MusicXmlWords ReadWords(const DOMElement* e);
MusicXmlDynamics ReadDynamics(const DOMElement* e);
void ReadDashes(const DOMElement* e);
void ReadBracket(const DOMElement* e);
MusicXmlMetronome ReadMetronome(const DOMElement* e);
void ReadHarpPedals(const DOMElement* e);
void ReadPedalTuning(const DOMElement* e);
void ReadScordatura(const DOMElement* e);
void ReadAccord(const DOMElement* e);
void ReadStyleText(const DOMElement* e);   // `figure-number`, `prefix`, `suffix`, `other-direction`
std::unique_ptr<MusicXmlWedge> ReadWedge(const DOMElement* e);
std::unique_ptr<MusicXmlPedal> ReadPedal(const DOMElement* e);
std::unique_ptr<MusicXmlOctaveShift> ReadOctaveShift(const DOMElement* e);

MusicXmlSound ReadSound(const DOMElement* e);
void ReadHarmony(const DOMElement* e);
void ReadRoot(const DOMElement* e);
void ReadHarmonyKind(const DOMElement* e);   // `kind`
void ReadBass(const DOMElement* e);
void ReadDegree(const DOMElement* e);
void ReadFrame(const DOMElement* e);
void ReadFrameNote(const DOMElement* e);
void ReadBarre(const DOMElement* e);
void ReadFret(const DOMElement* e);
void ReadFiguredBass(const DOMElement* e);
void ReadFigure(const DOMElement* e);
void ReadExtend(const DOMElement* e);   // `extend`, `elision`
void ReadPrint(const DOMElement* e);
void ReadMeasureLayout(const DOMElement* e);
void ReadGrouping(const DOMElement* e);
void ReadFeature(const DOMElement* e);
void ReadLink(const DOMElement* e);
void ReadBookmark(const DOMElement* e);

// ---------------------------------------------------------------------------
// Notes (XmlNoteReaders.cpp)

// Reads the note and places it into the measure's chord groups: a note with `chord` joins the
// last group (or starts one when there is none yet), any other note starts a group at the time
// cursor and moves the cursor on by its duration, when it has one.
void ReadNote(const DOMElement* e, std::vector<MusicXmlChordGroup>& chordGroups,
              MusicXmlReader& reader);
void ReadGrace(const DOMElement* e);
void ReadPitch(const DOMElement* e, MusicXmlNote& note);
void ReadUnpitched(const DOMElement* e, MusicXmlNote& note);
void ReadRest(const DOMElement* e, MusicXmlNote& note);
// Updates a tie state (0 none, 1 start, 2 stop, 3 both) by the tie's type.
void ReadTie(const DOMElement* e, int32_t& tieState);
void ReadInstrument(const DOMElement* e);
void ReadNoteType(const DOMElement* e);   // `type`
MusicXmlAccidental ReadAccidental(const DOMElement* e);
MusicXmlTimeModification ReadTimeModification(const DOMElement* e);
int32_t ReadStem(const DOMElement* e);
int32_t ReadNotehead(const DOMElement* e);
MusicXmlBeam ReadBeam(const DOMElement* e);
// Adds the lyric's syllable to the lyric groups: a new group, or with `elision` the last group
// (a new one when there is none).
void ReadLyric(const DOMElement* e, std::vector<MusicXmlLyricGroup>& lyrics);
int32_t ReadSyllabic(const DOMElement* e);
MusicXmlText ReadLyricText(const DOMElement* e);   // `text`

// ---------------------------------------------------------------------------
// Notations, ornaments, technical marks and articulations (XmlNotationReaders.cpp)

MusicXmlNotations ReadNotations(const DOMElement* e, MusicXmlReader& reader);
MusicXmlTied ReadTied(const DOMElement* e);
std::unique_ptr<MusicXmlSlur> ReadSlur(const DOMElement* e);
std::unique_ptr<MusicXmlTuplet> ReadTuplet(const DOMElement* e);
MusicXmlTupletPortion ReadTupletActual(const DOMElement* e);
MusicXmlTupletPortion ReadTupletNormal(const DOMElement* e);
std::unique_ptr<MusicXmlGlissando> ReadGlissando(const DOMElement* e);
void ReadSlide(const DOMElement* e);
void ReadOtherNotation(const DOMElement* e);
MusicXmlFermata ReadFermata(const DOMElement* e);
MusicXmlArpeggiate ReadArpeggiate(const DOMElement* e);
MusicXmlArpeggiate ReadNonArpeggiate(const DOMElement* e);
MusicXmlAccidentalMark ReadAccidentalMark(const DOMElement* e);   // `accidental-mark`, `tap`

MusicXmlOrnaments ReadOrnaments(const DOMElement* e, MusicXmlReader& reader);
int32_t ReadTrillMark(const DOMElement* e);   // its placement
MusicXmlTurn ReadTurn(const DOMElement* e);
MusicXmlTurn ReadDelayedTurn(const DOMElement* e);
void ReadShake(const DOMElement* e);
std::unique_ptr<MusicXmlWavyLine> ReadWavyLine(const DOMElement* e);
MusicXmlMordent ReadMordent(const DOMElement* e);
MusicXmlMordent ReadInvertedMordent(const DOMElement* e);
MusicXmlTremolo ReadTremolo(const DOMElement* e);

MusicXmlTechnical ReadTechnical(const DOMElement* e, MusicXmlReader& reader);
MusicXmlArticulation ReadDownBow(const DOMElement* e);
MusicXmlHarmonic ReadHarmonic(const DOMElement* e);
int32_t ReadSimpleTechnical(const DOMElement* e);   // `open-string`, `stopped`, `thumb-position`
MusicXmlFingering ReadFingering(const DOMElement* e);
std::unique_ptr<MusicXmlHammerOnPullOff> ReadHammerOnPullOff(const DOMElement* e);
void ReadBend(const DOMElement* e);
void ReadHeelToe(const DOMElement* e);

std::vector<MusicXmlArticulation> ReadArticulations(const DOMElement* e);
MusicXmlArticulation ReadAccent(const DOMElement* e);   // `accent`, `up-bow`
MusicXmlArticulation ReadStrongAccent(const DOMElement* e);
MusicXmlArticulation ReadStaccato(const DOMElement* e);
MusicXmlArticulation ReadTenuto(const DOMElement* e);
MusicXmlArticulation ReadStaccatissimo(const DOMElement* e);
// `breath-mark`, `caesura`, `detached-legato`, `spiccato`, `schleifer`, `pluck`,
// `double-tongue`, `triple-tongue`, `snap-pizzicato`, `fingernails`
void ReadEmptyPlacement(const DOMElement* e);
void ReadEmptyLine(const DOMElement* e);   // `scoop`, `plop`, `doit`, `falloff`
// `other-articulation`, `other-ornament`, `other-technical`, `string`, `with-bar`
void ReadPlacementText(const DOMElement* e);
