// MusicXML export: the pieces the writer of a MusicXML 1.1 partwise document
// shares between the document, its parts and its notes.
//
// The text is composed line by line, from fixed line texts and values, and
// every line goes to XmlOutputFile as soon as it is complete: UTF-16
// little-endian without a byte-order mark, each line ended by CR LF. A failed
// write leaves its status in FileStatus, and no line is written after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class CWinFile;

// The file the export writes to; set by ExportMusicXml before the first line.
extern CWinFile* XmlOutputFile;

// Writes the text's code units and CR LF. Returns the write's status, which
// also goes to FileStatus; writes nothing while FileStatus holds a failure.
uint16_t AppendXmlLine(const wchar_t* text);
// Builds one line from a format (%d an int, %s a UTF-16 string, %c one
// character, %% a percent sign) in a buffer that grows as the line needs, and
// writes it as AppendXmlLine does.
uint16_t AppendXmlFormat(const wchar_t* format, ...);

// Capacities of escaped texts, in code units: header texts, part and
// instrument names; text blocks.
constexpr size_t kXmlNameCapacity = 4096;
constexpr size_t kXmlTextCapacity = 32768;
// Room an escape destination needs beyond its capacity: the longest
// replacement begun below the capacity (6 units) and the terminator.
constexpr size_t kXmlEscapeSlack = 6;

// Copies source into destination with the characters XML reserves replaced,
// the soft line break (4) made CR LF and other control characters but CR and
// LF made blanks. Stops before the next source unit once `capacity` units are
// held; destination must have room for capacity + kXmlEscapeSlack units.
void XmlEscape(wchar_t* destination, const wchar_t* source, size_t capacity);

// "#RRGGBB" (upper-case digits) of one of the document's sixteen custom
// colours; an index past them gives colour 0. destination holds 8 units.
void FormatXmlColor(unsigned index, wchar_t* destination);

// MusicXML fifths of a key code: codes 0 to 7 are flats (minus the code),
// 8 to 14 sharps (the code minus 7); any other code reads as C major.
int XmlKeyFifths(unsigned keyCode);

// The staves the export writes (at most 64) and a staff's rows (1 to 4).
int XmlStaffCount();
int XmlStaffRows(int staff);

// Writes staff s as one part, from "<part ...>" to "</part>".
void WriteXmlPart(int staff);

enum XmlWriteMode { kXmlNormal = 0, kXmlStop = 1 };

// Writes one event record of measure index `measure` at the current place of
// the document. Returns -1, or for the start of a wedge or pedal line in the
// normal mode the number of measures after this one in which it ends.
int WriteXmlAttributesAndDirections(const uint8_t* record, int16_t measure, XmlWriteMode mode);
// Whether two notes belong to one chord: the same staff, voice, position and
// time, both grace notes or neither.
bool InOneChord(const uint8_t* note, const uint8_t* other);
// Writes one clef element: its number (the row, from 1) and a clef code.
void WriteXmlClef(int number, unsigned clef);

// The wedge marks whose numbers (slot index + 1) are in use; emptied when an
// export starts.
constexpr int kWedgeNumberSlots = 6;
extern const uint8_t* WedgeNumberSlots[kWedgeNumberSlots];

// ---------------------------------------------------------------------------
// Notes and notations

// Spanner marks (trills, wavy lines, glissandi, arpeggios) met among a
// measure's events, waiting for the next note or filling rest; newest first.
struct PendingSpannerStart {
    int16_t measure;
    const uint8_t* mark;
};
extern std::deque<PendingSpannerStart> PendingSpannerStarts;

// Started wavy lines and glissandi waiting for their stop; newest first.
enum XmlSpannerKind { kXmlWavyLine = 0, kXmlGlissando = 1 };
struct PendingSpannerStop {
    int target;               // measure index where it ends
    const uint8_t* mark;
    int number;
    XmlSpannerKind kind;
};
extern std::deque<PendingSpannerStop> PendingSpannerStops;

// Which of the numbers 1 to 6 (slot index + 1) started wavy lines and
// glissandi hold until their stop is written.
constexpr int kSpannerNumberSlots = 6;
extern bool WavyLineNumberSlots[kSpannerNumberSlots];
extern bool GlissandoNumberSlots[kSpannerNumberSlots];

// Empties the spanner lists and frees every number; called when an export
// starts and when a part ends, so that stops still pending at the end of a
// part are dropped.
void ResetXmlSpanners();

// Writes a note record of measure index `measure` as one note element, a
// chord member with its chord line.
void WriteXmlNote(const uint8_t* note, int16_t measure, bool chordMember);
// Writes the type line of a note or rest from its length.
void WriteXmlNoteType(const uint8_t* record);
// Writes the notations of a note's mark code (0 to 127) placed above or below.
enum XmlPlacement { kXmlAbove = 0, kXmlBelow = 1 };
void WriteXmlNotations(unsigned code, XmlPlacement placement);
// Writes the starts of every pending spanner and empties the list.
void WriteXmlSpannerStart();
// Writes the stops due at a note or filling rest: measure index, row, time.
void WriteXmlSpannerStop(int16_t measure, int row, int time);
