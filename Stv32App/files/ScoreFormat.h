// The native score file, current version: what its reader and writer agree on.
//
// A file is the score header, the staff table, one chunk per page, system and
// measure, and then tagged sections in a fixed order. Every chunk and section
// has an 8-byte frame: a four-character tag (in file order) and a u32 size.
// All numbers are little-endian; the ticks-per-quarter word of the header is
// 240 and serves as the byte-order mark.
//
// Record images (header, staff record, settings, colours, measure template,
// page and system nodes) are read and written by the routines of the score
// model (RecordImages.cpp); this header fixes only where they stand and how
// large they are. Constants are only ever added here, never renamed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/ScoreTypes.h"

// ---------------------------------------------------------------------------
// Version, revision and signature

// The current format version is kFormatVersion (model/ScoreTypes.h, 0x420);
// revision 4 of it is the only one written.
constexpr uint8_t kFileRevision = 4;
// Revision from which the staff table and the TITL, FONT and DRUM sections
// have their current layout; the WINI section exists from revision 2 on.
constexpr uint8_t kFirstCurrentLayoutRevision = 3;
constexpr uint8_t kFirstWindowSectionRevision = 2;

// A four-character tag as the u32 little-endian value of its bytes in file
// order ("MEAS" is the bytes 4D 45 41 53).
constexpr uint32_t ChunkTag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// The signature of every file this program writes.
constexpr uint32_t kScoreSignature = ChunkTag("SCOW");

// The byte-order mark: the ticks-per-quarter word reads 240 in a file of the
// native byte order.
constexpr uint16_t kByteOrderMark = kScoreTicksPerQuarter;

// ---------------------------------------------------------------------------
// Score header (file bytes 0 to 193: the document's header bytes 0 to 193)

constexpr size_t kHeaderSignature = 0;        // 4 bytes
constexpr size_t kHeaderSize = 4;             // u32, 196
constexpr size_t kHeaderTitle = 8;            // 32 bytes of 8-bit text
constexpr size_t kHeaderVersion = 40;         // u16
constexpr size_t kHeaderSizeKB = 42;          // u16, the size estimate in KB
constexpr size_t kHeaderTicks = 44;           // u16, 240: byte-order mark
constexpr size_t kHeaderSystemCount = 46;     // u16, at least 1
constexpr size_t kHeaderPageCount = 48;       // u16, at least 1
constexpr size_t kHeaderStaffCount = 50;      // u8, at least 1
constexpr size_t kHeaderRowCount = 51;        // u8
constexpr size_t kHeaderMeasureCount = 52;    // u16, at least 1
constexpr size_t kHeaderFlags = 61;           // u8, bit 3: handwritten music face
constexpr size_t kHeaderRevision = 62;        // u8: the file revision on disk, the modified flag in memory
constexpr size_t kHeaderSystemHead = 64;      // 32 bytes; its first 4 (a pointer) are meaningless on disk
constexpr size_t kHeaderPageHead = 96;        // 32 bytes; its first 4 are meaningless on disk
constexpr size_t kHeaderMeasureHead = 128;    // pointer (4, meaningless), then the capacity
constexpr size_t kHeaderMeasureCapacity = 132;  // u16
constexpr size_t kHeaderMeasureTemplate = 134;  // 54 bytes: measure header bytes 6 to 59
// The header is stored in memory order: the template runs on to byte 187,
// the head measure's end marker stands at 188 and the print-record pointer
// slot at 190. A reader of the current version reads bytes 0 to 159 first,
// then 160 to 193 in this same order.
constexpr size_t kHeaderFirstPart = 160;
constexpr size_t kHeaderTemplateTail = 160;   // template bytes 26 to 53 (28 bytes)
constexpr size_t kHeaderEndMarker = 188;      // u16, 0xFFFF
constexpr size_t kHeaderPrintRecord = 190;    // u32, meaningless on disk
// kScoreHeaderFileSize (194) bytes are stored; the print scale (memory byte
// 194) travels as the scale field of the PREC section's record.

// ---------------------------------------------------------------------------
// Staff table: header byte 50 records right after the header

constexpr size_t kStaffRecordSize = 2158;
static_assert(kStaffRecordSize == sizeof(StaffRecord), "staff records are stored whole");
constexpr size_t kStaffDrumMapOffset = 2142;  // i8: in the file, the position in the DRUM section

// ---------------------------------------------------------------------------
// Chunks and sections

constexpr size_t kFrameSize = 8;              // tag and u32 size

constexpr uint32_t kTagPage = ChunkTag("PAGE");
constexpr uint32_t kTagSystem = ChunkTag("LINE");
constexpr uint32_t kTagMeasure = ChunkTag("MEAS");
constexpr uint32_t kTagPrintRecord = ChunkTag("PREC");
constexpr uint32_t kTagSettings = ChunkTag("TITL");
constexpr uint32_t kTagTextPool = ChunkTag("TEXT");
constexpr uint32_t kTagFonts = ChunkTag("FONT");
constexpr uint32_t kTagColors = ChunkTag("COLR");
constexpr uint32_t kTagDrumMaps = ChunkTag("DRUM");
constexpr uint32_t kTagWindow = ChunkTag("WINI");
constexpr uint32_t kTagOmsd = ChunkTag("OMSD");   // accepted after WINI and skipped; never written

// The pieces of a file in the order they stand. PAGE, LINE and MEAS chunks
// are known by their counts (header bytes 48, 46 and 52) and position; their
// tags are written but not checked. The sections after them are known by
// their tags; PREC may be missing, and a reader that meets another tag where
// it expects a section takes that section as absent.
enum ScoreFilePiece {
    kPieceHeader,
    kPieceStaffTable,
    kPiecePages,
    kPieceSystems,
    kPieceMeasures,
    kPiecePrintRecord,
    kPieceSettings,
    kPieceTextPool,
    kPieceFonts,
    kPieceColors,
    kPieceDrumMaps,
    kPieceWindow,
    kPieceOmsd,
    kScoreFilePieceCount
};

// PAGE and LINE chunks: the node from its byte 6 (its next pointer and its
// size word are not stored); size = node size - 6, rebuilt as size + 6.
constexpr size_t kNodeStoredFrom = 6;
constexpr uint32_t kPageChunkSize = kPageNodeStoredSize - kNodeStoredFrom;   // 26
// A system node: 32 fixed bytes, then one 30-byte entry per staff row.
// Node bytes 28 to 31 (the entry-array pointer) are meaningless on disk; a
// reader points them at the node's own entries.
constexpr size_t kSystemEntrySize = 30;
static_assert(kSystemEntrySize == sizeof(SystemStaffEntry), "system entries are 30 bytes");
constexpr size_t kSystemEntriesAt = 32;
constexpr size_t kSystemEntryPointerAt = 28;

// MEAS chunks: the size field holds the event-area capacity (a u16 value, at
// least 2); the content is measure header bytes 6 to 59 (54 bytes) and then
// the whole event area, so it is size + 54 bytes long.
constexpr size_t kMeasureAttributesFileSize = 54;
constexpr uint32_t kMinEventCapacity = 2;

// TITL: the first 21242 bytes of the score settings.
constexpr uint32_t kSettingsSectionSize = 21242;
static_assert(kSettingsSectionSize + 2 == sizeof(ScoreSettings), "the settings' last word is not stored");

// TEXT: an 8-byte pool head (u16 changed word, u16 item count, i32 item
// bytes), then the items: each a u16 length and that many bytes of styled
// text. The section size is 8 + the item bytes.
constexpr uint32_t kTextPoolHeadSize = 8;

// FONT: one NUL-terminated UTF-16 face name per entry of the saving
// program's font list, in font-index order; an empty string (the NUL alone)
// for a font the score does not use.

// COLR: the colour settings, 142 bytes. The first three bytes count the
// element-colour choices at 6, the bytes of the table at 14 and the custom
// colours at 78.
constexpr uint32_t kColorSectionSize = 142;
static_assert(kColorSectionSize == sizeof(ColorSettings), "colour settings are stored whole");
constexpr uint8_t kMaxColorChoices = 8;
constexpr uint8_t kMaxColorTableBytes = 64;
constexpr uint8_t kMaxCustomColors = 16;

// DRUM: per drum map used by a percussion staff, in the order of first use
// over the staves: the program's 8258-byte drum-name block (u16 map number,
// 32-character map name, 128 names of 32 characters) and the 272-byte map.
constexpr uint32_t kDrumNameBlockSize = 8258;
constexpr uint32_t kDrumMapRecordSize = 272;
static_assert(kDrumMapRecordSize == sizeof(DrumMap), "drum maps are stored whole");
constexpr uint32_t kDrumSectionEntrySize = kDrumNameBlockSize + kDrumMapRecordSize;   // 8530
// A file holds at most kMaxDrumMapList maps (files/ScoreFiles.h, DrumMapList).

// WINI: the view and window placement.
constexpr uint32_t kWindowSectionSize = 42;
constexpr size_t kWindowCaretMeasure = 0;     // u16
constexpr size_t kWindowVoice = 2;            // u16, the shown voice in one-voice view, else 0
constexpr size_t kWindowLinearView = 4;       // u16
constexpr size_t kWindowZoom = 6;             // i16
constexpr size_t kWindowRect = 8;             // 4 x i32: top, left, bottom, right (frame client coordinates)
constexpr size_t kWindowPrintable = 24;       // 4 x i32: top, left, bottom, right (points)
constexpr size_t kWindowMaximized = 40;       // u16

// PREC: the document's print record (the printer's wide device mode and its
// driver part) with its scale field (kDevModeScaleOffset, render/Render.h)
// holding the score's print percent. A record from another driver gives only
// its public part.
constexpr size_t kPrintRecordPublicSize = 220;
