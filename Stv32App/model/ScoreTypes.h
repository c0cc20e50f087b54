// Records of an open score: the document block and everything inside it, the
// measure, system and page nodes that hang off it, and the user expressions.
//
// Records that go into score files byte for byte (StaffRecord, ScoreSettings
// with its ScoreTextItems and text styles, ColorSettings, the measure
// attributes and the system staff entries) are packed and pointer-free; their
// sizes are fixed by the file format and asserted below. Records that hold
// pointers (the nodes, the ScoreHeader with its list heads) use native pointers
// in memory; their file images are written field by field (RecordImages.cpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/RecordLayout.h"

class CWinFile;
struct SelectionRecord;

STV_ASSERT_SIZE(wchar_t, 2);

constexpr int kMaxDocuments = 16;
constexpr int kMaxStaves = 64;
constexpr int kStaffTableRecords = 65;   // 64 staves and one spare record
constexpr int kScoreTextItems = 20;
constexpr int kMaxSelectionRanges = 64;
constexpr int kMaxUserExpressions = 256;

constexpr uint16_t kFormatVersion = 0x420;
constexpr uint16_t kScoreTicksPerQuarter = 240;
constexpr uint16_t kNone16 = 0xFFFF;     // none / all / end of list in 16-bit fields
constexpr uint16_t kEventListEnd = 0xFFFF;

#pragma pack(push, 1)

// Five 16-bit words: font (FontList index), size in points, style bits
// (1 bold, 2 italic, 4 underline), and two words whose use depends on the
// element (alignment and line height in the preferences; the fifth word of
// the chord symbol style is the chord symbol spacing).
struct TextStyleRecord {
    uint16_t font;
    uint16_t size;
    uint16_t style;
    uint16_t word4;
    uint16_t word5;
};
STV_ASSERT_SIZE(TextStyleRecord, 10);

// Open strings of a tablature staff (StaffRecord bytes 2148-2157).
struct TablatureSetup {
    uint16_t strings;      // number of strings, at most 8
    uint8_t pitch[8];      // open-string MIDI pitch, string 0 the lowest
};
STV_ASSERT_SIZE(TablatureSetup, 10);

// One staff of the staff table (2158 bytes, stored in score files as is).
struct StaffRecord {
    char chunkId[4];          // 0    "TK" and the staff number in two digits
    uint32_t length;          // 4    2158
    wchar_t name[1024];       // 8    UTF-16, NUL-terminated
    uint8_t unused2056;       // 2056 kept when older files are converted
    int8_t rows;              // 2057 1..4
    uint8_t breakBarlines;    // 2058 bit r: row r's barlines stop at the row
    uint8_t flags;            // 2059 bit 0: the staff plays
    uint8_t startKey;         // 2060 key code at the start of the score
    int8_t transpose;         // 2061 semitones
    uint8_t solo;             // 2062
    uint8_t port;             // 2063 MIDI output port
    uint8_t grouping[4];      // 2064 per row: brace/bracket nibbles
    uint8_t clef[4];          // 2068 per row: clef at the start of the score
    uint8_t size[4];          // 2072 per row: staff size code 0..3
    uint8_t channel[8];       // 2076 per voice
    uint8_t program[8];       // 2084 per voice, program + 1 (0: none)
    uint8_t gain[8];          // 2092 per voice, volume + 1 (0: none)
    uint8_t device[8];        // 2100 per voice device preset type, 0xFF none
    uint8_t bankMsb[8];       // 2108 per voice, value + 1 (0: none)
    uint8_t bankLsb[8];       // 2116 per voice, value + 1 (0: none)
    uint8_t reverb[8];        // 2124 per voice, controller 91
    uint8_t pan[8];           // 2132 per voice, controller 10
    uint8_t kind;             // 2140 0 notes, 1 tablature, 2 rhythm staff
    uint8_t midiFlags;        // 2141 bit 7: bank bytes sent swapped
    int8_t drumMap;           // 2142 drum map index, -1 none
    uint8_t nameAlign;        // 2143 bit 1 left, bit 2 centre, bit 3 right
    int16_t nameX;            // 2144
    int16_t nameY;            // 2146
    TablatureSetup tablature; // 2148
};
STV_ASSERT_SIZE(StaffRecord, 2158);
STV_ASSERT_OFFSET(StaffRecord, rows, 2057);
STV_ASSERT_OFFSET(StaffRecord, channel, 2076);
STV_ASSERT_OFFSET(StaffRecord, kind, 2140);
STV_ASSERT_OFFSET(StaffRecord, tablature, 2148);

// One title, header or footer line (1056 bytes).
struct ScoreTextItem {
    uint16_t unused0;
    uint16_t baseline;        // 2  ascent plus the heights of earlier lines
    uint8_t unused4[4];
    uint16_t width;           // 8  width of the element's widest line
    uint16_t font;            // 10
    uint16_t size;            // 12 points
    uint16_t style;           // 14
    uint16_t justify;         // 16 0 left, 1 centre, 2 right
    uint16_t lineHeight;      // 18 font height plus external leading
    uint8_t atBottom;         // 20 headers and footers: nonzero at the bottom
    uint8_t flip;             // 21 flip the justification on even pages
    int16_t firstPage;        // 22
    int16_t pageOffset;       // 24
    uint8_t unused26[6];
    wchar_t text[512];        // 32 NUL-terminated, CR line breaks
};
STV_ASSERT_SIZE(ScoreTextItem, 1056);
STV_ASSERT_OFFSET(ScoreTextItem, text, 32);

// Text items by element.
enum ScoreTextItemIndex {
    kTitleItem = 0,          // 0-2 score title
    kInstructionsItem = 3,   // 3-5
    kComposerItem = 6,       // 6-9
    kHeader1Item = 10,
    kHeader2Item = 11,
    kFooter1Item = 12,
    kFooter2Item = 13,
    kCopyrightItem = 14,     // 14-19
};

// The score's texts and its layout and playback defaults (21244 bytes).
struct ScoreSettings {
    ScoreTextItem items[kScoreTextItems];   // 0
    TextStyleRecord lyricStyle;             // 21120
    TextStyleRecord chordStyle;             // 21130 fifth word: chord symbol spacing
    TextStyleRecord staffNameStyle;         // 21140
    TextStyleRecord measureNumberStyle;     // 21150
    TextStyleRecord codaStyle;              // 21160
    TextStyleRecord endingStyle;            // 21170
    TextStyleRecord restNumberStyle;        // 21180
    int16_t beamStemLength;                 // 21190 half spaces
    int16_t beamThickness;                  // 21192 percent of a half space
    int16_t tieOffsetX;                     // 21194 quarter spaces
    int16_t tieOffsetY;                     // 21196 quarter spaces
    int16_t compressedRestWidth;            // 21198
    uint16_t showHide;                      // 21200
    int16_t measureSpacing[4];              // 21202 half spaces
    TextStyleRecord tabNumberStyle;         // 21210
    uint16_t pageSetup;                     // 21220 print margin code
    // Playback (21222 to 21237).
    uint8_t PlaybackVelocities[8];          // 21222 lower bounds of the eight dynamic levels, softest first
    uint8_t HairpinChange;                  // 21230 low 7 bits: velocity change; bit 7: always by that amount
    uint8_t PlaybackFlags;                  // 21231 each set bit turns a feature off (kPlayNo*)
    uint8_t StrongAccentAdd;                // 21232 velocity added by strong accents
    uint8_t LightAccentAdd;                 // 21233 velocity added by light accents
    uint8_t ArticulationPercent[3];         // 21234 played length of the three articulation classes
    uint8_t HumanizeVelocities;             // 21237 255 on, 0 off
    uint16_t numberingOption;               // 21238
    uint8_t unused21240[4];
};
STV_ASSERT_SIZE(ScoreSettings, 21244);
STV_ASSERT_OFFSET(ScoreSettings, lyricStyle, 21120);
STV_ASSERT_OFFSET(ScoreSettings, beamStemLength, 21190);
STV_ASSERT_OFFSET(ScoreSettings, tabNumberStyle, 21210);
STV_ASSERT_OFFSET(ScoreSettings, PlaybackVelocities, 21222);
STV_ASSERT_OFFSET(ScoreSettings, HumanizeVelocities, 21237);
STV_ASSERT_OFFSET(ScoreSettings, numberingOption, 21238);

// PlaybackFlags: each set bit turns a feature of playback and the exports off.
constexpr uint8_t kPlayNoVolume = 0x01;         // no volume controller for dynamics
constexpr uint8_t kPlayNoHairpins = 0x02;
constexpr uint8_t kPlayNoForm = 0x04;           // repeats, endings and jumps: measures in written order
constexpr uint8_t kPlayNoMarks = 0x08;          // accents and articulations
constexpr uint8_t kPlayNoPedal = 0x10;
constexpr uint8_t kPlayNoSlurs = 0x20;
constexpr uint8_t kPlayNoDynamicVelocity = 0x40; // dynamics do not change note velocities

// Colour choices (indexes into the 16 custom colours) and the custom colours.
struct ColorSettings {
    uint8_t choice[78];       // 4: marks, lyrics, chord symbols; 6-13: voices
    COLORREF custom[16];      // 78
};
STV_ASSERT_SIZE(ColorSettings, 142);

// Bytes 4 to 59 of a measure node: everything after the next pointer. The same
// layout is the template measure inside the ScoreHeader.
struct MeasureAttributes {
    uint16_t capacity;        // 4  bytes of the event area
    int16_t tempo;            // 6  quarter notes per minute
    uint8_t timeSymbol;       // 8  'c' common, 'C' cut time, 0 numbers
    uint8_t unused9;
    uint16_t beatTicks;       // 10
    uint16_t measureTicks;    // 12
    uint8_t beats;            // 14 numerator
    uint8_t beatValue;        // 15 denominator
    uint8_t unused16;
    int8_t leftOffset;        // 17
    uint8_t leftBarline;      // 18
    uint8_t rightBarline;     // 19
    uint8_t flags;            // 20 kMeasure... flags below
    uint8_t endingPasses;     // 21 bits 0-5: passes 1-6
    int16_t contentWidth;     // 22
    uint8_t endingDisplay[2]; // 24
    int32_t position;         // 26 x on its system
    uint16_t weight;          // 30 width weight, 200 on average
    uint8_t coda[4];          // 32
    uint16_t extraMeasures;   // 36 measures a compressed rest stands for, less one
    uint16_t timeWidth;       // 38 width that maps ticks to positions
    uint8_t endingText[4];    // 40
    uint8_t unused44[16];     // 44
};
STV_ASSERT_SIZE(MeasureAttributes, 56);

// Measure flags (byte 20).
constexpr uint8_t kMeasureShowsMeter = 0x01;      // the time signature is drawn at this measure
constexpr uint8_t kMeasureMeterHidden = 0x02;
constexpr uint8_t kMeasurePickup = 0x04;
constexpr uint8_t kMeasureEndingInside = 0x10;    // inside an ending, neither its first nor its last measure
constexpr uint8_t kMeasureEndingText = 0x20;      // the ending shows its own text instead of its numbers
constexpr uint8_t kMeasureEndingStops = 0x40;     // last measure of an ending
constexpr uint8_t kMeasureEndingStarts = 0x80;    // first measure of an ending
constexpr uint8_t kMeasureEndingFlags = kMeasureEndingStarts | kMeasureEndingStops | kMeasureEndingInside;

// One staff row of a system (30 bytes).
struct SystemStaffEntry {
    uint8_t size;             // 0  staff size code
    uint8_t clef;             // 1  clef at the system start
    uint8_t key;              // 2  key at the system start
    uint8_t pageRow;          // 3  index among the visible rows of the page
    int8_t chordLine;         // 4  half line spaces above the lyric reference line
    uint8_t unused5;
    uint8_t flags;            // 6  bit 0 shown, bit 1 barline ends at this row
    uint8_t kind;             // 7  staff kind
    uint8_t staffRow;         // 8  staff in bits 0-5, row in bits 6-7
    uint8_t index;            // 9  index in its system
    int16_t lineSpace;        // 10 points
    uint8_t unused12[2];
    int16_t lyricLine;        // 14 lyric reference line
    int16_t rowDistance;      // 16
    int16_t top;              // 18
    int16_t bottom;           // 20
    int8_t verseLine[8];      // 22 half line spaces above the lyric reference line
};
STV_ASSERT_SIZE(SystemStaffEntry, 30);

// A drum map: per MIDI note number its head and stem (byte 0: bits 0-3 the
// head, bit 7 stem up) and staff position (byte 1), and per staff position
// -1 to 14 the note last used there (-1: none).
struct DrumMap {
    uint8_t entry[128][2];
    int8_t slot[16];
};
STV_ASSERT_SIZE(DrumMap, 272);

#pragma pack(pop)

// A measure: a process-heap block of this header and, right behind it, the
// packed event area of `attr.capacity` bytes (see MeasureEvents).
struct MeasureNode {
    MeasureNode* next;
    MeasureAttributes attr;
};

// `measure -1`: the head of the measure list, a complete measure with a
// two-byte event area holding only the end marker.
struct MeasureHead {
    MeasureNode node;
    uint8_t events[2];
};
static_assert(offsetof(MeasureHead, events) == sizeof(MeasureNode),
              "the head's event area follows its node like any measure's");

inline uint8_t* MeasureEvents(MeasureNode* node)
{
    return reinterpret_cast<uint8_t*>(node + 1);
}

// A system: this fixed part followed by one SystemStaffEntry per staff row.
// `size` holds the stored size, 32 + 30 x rows.
struct SystemNode {
    SystemNode* next;
    uint16_t size;
    uint16_t page;             // index of the page holding the system
    int16_t leftIndent;
    int16_t y;
    int16_t rightIndent;
    uint8_t unused14[2];
    int16_t firstMeasure;
    int16_t measureCount;
    uint8_t unused20[2];
    uint8_t flags;             // bit 0 starts with a time signature, bit 2 key change follows
    uint8_t unused23[5];
    SystemStaffEntry* entries; // the entries behind this node
};

constexpr uint16_t kSystemNodeStoredSize = 32;   // plus 30 per staff row

// The number of staff entries a system's stored size gives.
inline int SystemEntryCount(const SystemNode* system)
{
    return system->size >= kSystemNodeStoredSize
               ? (system->size - kSystemNodeStoredSize) / int(sizeof(SystemStaffEntry))
               : 0;
}
constexpr uint16_t kPageNodeStoredSize = 32;

struct PageNode {
    PageNode* next;
    uint16_t size;             // 32
    uint16_t firstSystem;
    uint16_t systemCount;
    uint8_t unused10[8];
    uint16_t shownRows;
    uint8_t unused20[12];
};

// The first record of a document; its file image is 196 bytes (the first 194
// are the native file header, the print scale travels with the print record).
struct ScoreHeader {
    char signature[4];         // 0   "SCOW"
    uint32_t headerSize;       // 4   196
    char scoreTitle[32];       // 8   obsolete 8-bit title
    uint16_t version;          // 40  0x420
    uint16_t sizeKB;           // 42
    uint16_t ticksPerQuarter;  // 44
    uint16_t systemCount;      // 46
    uint16_t pageCount;        // 48
    uint8_t staffCount;        // 50
    uint8_t rowCount;          // 51
    uint16_t measureCount;     // 52
    uint8_t unused54;          // 54
    uint8_t soloCount;         // 55
    uint8_t numbering[5];      // 56  measure-number options (bit 0 of the first: pickup)
    uint8_t flags;             // 61  kScore... flags below
    uint8_t modified;          // 62
    uint8_t options;           // 63  rest mask from the preferences
    SystemNode systemHead;     // 64  image: 32 bytes
    PageNode pageHead;         // 96  image: 32 bytes
    MeasureHead measureHead;   // 128 image: 62 bytes
    DEVMODEW* printRecord;     // 190 image: 4 opaque bytes
    uint16_t printScale;       // 194
};

// Score header flags (byte 61).
constexpr uint8_t kScoreShowsStaffNames = 0x01;
constexpr uint8_t kScoreStaffNamesEveryPage = 0x02;   // else only on the score's first system
constexpr uint8_t kScoreShowsRulers = 0x04;
constexpr uint8_t kScoreHandwrittenMusic = 0x08;      // the handwritten music face
constexpr uint8_t kScoreCancellingNaturals = 0x10;    // naturals cancel the old key at key changes
constexpr uint8_t kScoreNoCourtesyKeys = 0x20;
constexpr uint8_t kScoreNoCourtesyMeters = 0x40;
constexpr uint8_t kScoreMidiObjectsHidden = 0x80;

constexpr size_t kScoreHeaderImageSize = 196;
constexpr size_t kScoreHeaderFileSize = 194;
// Image of the measure list head: pointer, capacity and template, end marker.
constexpr size_t kMeasureHeadImageSize = 4 + sizeof(MeasureAttributes) + 2;
static_assert(64 + 32 + 32 + kMeasureHeadImageSize + 4 + 2 == kScoreHeaderImageSize,
              "header image: fields, system head, page head, measure head, print record, scale");

// One selected rectangle on one staff row.
struct SelectionRange {
    uint16_t system;
    uint16_t row;
    uint16_t staff;
    uint16_t staffByte;        // staff + 64 x row
    uint16_t firstMeasure;
    uint16_t startTime;
    int16_t startPosition;
    int16_t upperBound;
    uint16_t lastMeasure;
    uint16_t endTime;
    int16_t endPosition;
    int16_t lowerBound;
    uint8_t rangeByte1;
    uint8_t rangeByte2;
    int32_t displayOffset;
    int32_t highlight[4];
};

typedef void (*SelectionCallback)(SelectionRecord* saved);

struct SelectionRecord {
    SelectionRange ranges[kMaxSelectionRanges];
    uint16_t firstMeasure;
    uint16_t field1[2];
    uint16_t lastMeasure;
    uint16_t snapshotFields[2];  // written with the undo snapshot
    uint16_t entryField;         // kept by note entry
    uint16_t rangeCount;
    uint8_t wholeScore;
    uint8_t mode;                // 1: picked events
    uint8_t wholeScoreDisplay;
    uint8_t caretByte;
    uint8_t changed;
    uint8_t mouseByte;
    // The voice filter the ranges were made with (0..7, 0xFFFF all voices)
    // and the number of the last rubber band or two-click gesture: the ranges
    // of one gesture carry its number, ranges made otherwise 0.
    uint16_t voiceFilter;
    uint8_t gestureCounter;
    // Used only in the copy saved with an undo snapshot.
    uint8_t undoOperation;
    uint8_t clefChanged;
    SelectionCallback swapCallback;
    SelectionCallback releaseCallback;
};

struct TextPool {
    uint16_t changed;
    uint16_t count;
    int32_t total;
    uint8_t* items;
    uint8_t** index;
    // Room that adding left in the two blocks, so that they grow by half
    // again rather than by each record: bytes of `items` and entries of
    // `index`, valid while the blocks are those named here. Code that frees
    // or replaces the blocks clears these four fields.
    const uint8_t* roomItems;
    const uint8_t* const* roomIndex;
    int32_t itemRoom;
    int32_t indexRoom;
};

// A detached list of measures (undo chain, clipboard, work chain).
struct MeasureChain {
    uint16_t holdsContent;
    uint16_t mode;
    uint16_t rangeByte;
    uint16_t firstStaff;
    uint16_t firstRow;
    uint16_t firstMeasure;
    uint16_t startTime;
    uint16_t startPosition;
    uint16_t lastStaff;
    uint16_t lastRow;
    uint16_t lastMeasure;
    uint16_t endTime;
    uint16_t endPosition;
    int32_t totalLength;
    uint16_t measureCount;
    uint8_t rowsPerStaff[kMaxStaves];
    MeasureHead head;
    int32_t memoryUsed;
    TextPool textPool;
};

struct UndoRecord {
    uint16_t lastChainIndex;
    uint16_t swappedMeasureCount;
    uint16_t snapshotMeasureCount;
    // Per staff row: a score has up to 64 staves of up to 4 rows, counted in a byte.
    uint8_t firstSystemClefs[255];
    uint8_t firstSystemKeys[255];
    uint8_t drumMaps[kMaxStaves];
    uint8_t holdsUndo;
    uint8_t redoState;
    SelectionRecord savedSelection;
};

typedef void (*EventCallback)(uint8_t* event, uint16_t argument);
typedef void (*MeasureCallback)(int16_t measure, int hit);

// The block through which a caller drives the selection iterator (one set,
// program-wide).
struct IteratorParamsRecord {
    uint16_t system;
    uint16_t staff;
    uint16_t row;
    uint16_t staffByte;
    int16_t measure;
    uint16_t voiceFilter;        // 0..7, 0xFFFF all
    uint16_t rangeIndex;
    uint16_t operation;          // also the Undo menu label
    uint16_t clef;               // clef in force at the visited event
    uint16_t key;                // key code in force at the visited event
    uint16_t argument;           // passed to the event callback
    uint16_t callerField;
    uint8_t voicesSeen[8];
    EventCallback eventCallback;
    MeasureCallback measureCallback;
    uint8_t callerBytes[4];
    MeasureNode* measureNode;
    SystemNode* systemNode;
    uint8_t resort;              // set by a callback that changed times
    uint8_t rangeByte1;
    uint8_t rangeByte2;
};

// What the linear view holds aside while it shows the whole score on one
// system: the counts and the heads of the first page and system as they were
// (their next pointers reach the pages and systems held aside), the view's
// page and system, and which staff rows of the first system were hidden.
constexpr int kMaxStaffRows = 255;       // counted in the header's row byte
struct LinearViewSave {
    uint16_t pageCount;
    uint16_t systemCount;
    PageNode firstPage;
    SystemNode firstSystem;
    uint16_t currentPage;
    uint16_t currentSystem;
    uint8_t hiddenRows[kMaxStaffRows + 1];
};

// Per-document view and editing state (memory only).
struct ViewState {
    uint8_t tool;                // 1 selection, 2 second tool, 3 object tool, '0' text, '1' lyric, '2' chord
    uint8_t entryActive;         // nonzero while the Text menu replaces the Notes menu (text, lyric, chord entry)
    uint8_t pressedTransport;    // the header's pressed transport button: 4 Record, 5 Play, 0 none
    int16_t scrollX;             // page view: steps of 18 pixels; linear view: first measure shown
    int16_t scrollY;             // steps of 18 pixels
    int16_t scrollRange[2];
    int16_t pageHeight;          // points
    int16_t pageWidth;           // points
    int16_t firstPageButton;     // page of the first button of the header's page strip
    int16_t pageButtonsShown;    // buttons drawn (at most the page count)
    int16_t pageButtonsFit;      // 24-pixel buttons that fit the pane width
    int16_t pageHeightCount;     // page heights the positioned page reaches (at least 1)
    int16_t largestFontSize;     // music font size of the largest staff size met (points)
    int16_t largestLineSpace;    // line space of that staff size (points)
    int32_t pageFrame[4];        // printable frame: left, top, right, bottom (points)
    uint16_t linearCounts[2];
    uint16_t currentPage;
    uint16_t currentSystemIndex; // the caret's system
    uint16_t caretMeasure;
    uint16_t caretPosition;      // caret x inside its measure (points)
    uint16_t caretField1;
    uint16_t currentVoice;       // 0..7, 0xFFFF all voices
    uint16_t singleVoiceMode;    // 0 off, 7 on
    uint16_t caretField2;
    uint16_t playRange[2];       // playback start (cleared when the caret changes measure) and end
    uint8_t newMeter[2];
    // The score window's own state.
    int16_t lyricLine;           // lyric tool's line (0xFFFF counts as 0)
    int16_t chordLine;           // chord tool's line
    int16_t firstMeasureShown;   // linear view: copy of the horizontal position
    int16_t pendingPointCount;   // object points clicked and not yet used (at most 3)
    int32_t lineMarkerRect[4];   // points: the lyric or chord line marker
    int32_t hoverPoint[2];       // points; -1, -1 when none
    int32_t rulerMarker[2];      // pane pixels of the ruler markers; -1 when none
    uint16_t documentSlot;
    uint8_t windowSpare[10];
    uint16_t caretNote[5];       // the third is the staff position
    uint16_t windowField;
    int32_t windowOrigin[2];     // given to SetWindowOrgEx on every pane device context
    uint16_t windowFields2[6];
    int32_t displayRect[4];      // the pane's client rectangle: left, top, right, bottom
    int32_t secondRect[4];       // the visible page rectangle: the display rectangle moved by the origin
    uint16_t caretStaff;
    uint16_t caretRow;
    uint16_t caretField3;
    uint16_t caretField4;
    SystemNode* currentSystem;
    SystemStaffEntry* currentEntry;
    // The caret row: its entry's index in the system, its staff-and-row byte
    // and its geometry (points).
    uint16_t caretEntryIndex;
    uint8_t caretStaffRow;
    int16_t caretLyricLine;
    int16_t caretLineSpace;
    int16_t caretTop;
    int16_t caretBottom;
    DrumMap* currentDrumMap;
    int16_t linearView;
    int32_t leftOffset;          // linear view: x of the first measure shown
    int32_t secondOffset;        // right edge of the linear view
    LinearViewSave linearSave;
    uint16_t zoom;               // percent or code (kZoom100 ... kZoomFitPage as 16 bits)
    uint16_t previousZoom;       // the zoom, horizontal and vertical position to go back to
    int16_t previousScrollX;
    int16_t previousScrollY;
    uint16_t chosenPercent;      // last percent picked from the Zoom menu
    uint16_t textFont;
    uint16_t textSize;
    uint16_t textStyle;
    uint16_t textAlign;
    uint16_t textField;
    HWND textEditor;             // the active in-place editor, null when none
    int32_t caretPixel[2];       // the caret point (points, relative to the visible area); -1000 when none
    int32_t windowFields3[4];
    uint16_t chordFields[2];     // the second: voice of new chord symbols
    // The caret's measure as SetCursorFromPoint leaves it (page points, the
    // view's horizontal offset taken off); its row is in the caret row fields.
    int16_t pointStaffPosition;  // staff position of the point
    int16_t measureLeft;         // x of the caret measure's left barline
    int16_t contentLeft;         // measureLeft + the measure's left offset
    int16_t contentWidth;        // spaced width less the left offset
    int16_t measureWidth;        // spaced width
    int16_t pointOffset;         // point x less measureLeft
    uint16_t caretTime;
    HCURSOR toolCursor;          // the view's tool cursor, null when none
    // The points clicked so far for a three-point object (pendingPointCount
    // of them): measure, staff-row entry index, x from the measure's left and
    // y from the row's staff position 0 (points).
    int16_t pendingMeasure[3];
    int16_t pendingEntry[3];
    int16_t pendingX[3];
    int16_t pendingY[3];
};

// One open score: a single relocatable block of these records, followed by
// the PrintRecord (the printer's device mode) of printRecordSize bytes.
struct ScoreDocument {
    ScoreHeader header;
    StaffRecord staves[kStaffTableRecords];
    MeasureChain undoChain;
    SelectionRecord selection;
    SelectionRecord undoSelection;
    UndoRecord undo;
    ScoreSettings settings;
    CWinFile* file;              // null: untitled
    ViewState view;
    TextPool textPool;
    ColorSettings colors;
    // Size of this document's PrintRecord; kept per document so that a
    // failed resize can never make a copy run past the record.
    uint16_t printRecordSize;
};

// The fixed part of a document block; the PrintRecord starts here.
constexpr size_t kDocumentFixedSize = (sizeof(ScoreDocument) + 15) & ~size_t(15);

inline DEVMODEW* DocumentPrintRecord(ScoreDocument* doc)
{
    return reinterpret_cast<DEVMODEW*>(reinterpret_cast<uint8_t*>(doc) + kDocumentFixedSize);
}

// A user-defined expression text.
struct UserExpression {
    uint16_t font;
    uint16_t size;
    uint16_t style;
    uint16_t reserved;
    wchar_t text[64];
};
