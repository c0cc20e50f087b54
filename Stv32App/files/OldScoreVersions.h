// Score files of older format versions (and of older revisions of the current
// version) brought up to the current layout.
//
// An older file is taken apart in its own layout, piece by piece, into the
// parts below (all little-endian, whatever the file's byte order), the chain
// of version converters is run over the parts, and the result is put together
// again as the image of a current file, version 0x420 revision 4, which the
// native reader then reads like any current file. Nothing of a document exists
// while this runs, so a file that cannot be converted leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ByteStream.h"
#include "files/ScoreFiles.h"
#include "model/ScoreTypes.h"

// Version thresholds of the older layouts.
constexpr uint16_t kFirstOrderedSystemsVersion = 0x190;   // 22-byte row entries from here
constexpr uint16_t kFirstSplitHeaderVersion = 0x296;      // 34-byte measure headers, TITL 2426
constexpr uint16_t kRefusedVersion = 0x295;
constexpr uint16_t kFirstRowsVersion = 0x29A;             // separate staff and row counts
constexpr uint16_t kFirstWideEntriesVersion = 0x29C;      // 30-byte row entries
constexpr uint16_t kFirstFullHeaderVersion = 0x303;       // 54-byte measure headers
constexpr uint16_t kFirstColourBytesVersion = 0x307;      // event bytes 8 and 9
constexpr uint8_t kFirstWideTextRevision = 3;             // 0x420: wide texts, 2158-byte staves
constexpr uint8_t kWrittenRevision = 4;

// Header of a file as the converters see it.
struct OlderScoreInfo {
    uint16_t version = 0;
    uint8_t revision = 0;      // header byte 62 as stored
    bool otherOrder = false;   // the file is big-endian
};

// One measure: its header bytes 6 to 59 and its packed event records (the
// end marker not included).
struct OldMeasure {
    uint8_t attr[54] = {};
    std::vector<uint8_t> events;
};

// A file of an older layout, taken apart. Sections that are absent stay empty.
struct OlderScoreParts {
    OlderScoreInfo info;
    uint8_t header[kScoreHeaderImageSize] = {};  // memory image of the ScoreHeader
    std::vector<StaffRecord> staves;
    std::vector<std::vector<uint8_t>> pages;     // page node bytes 6 on
    std::vector<std::vector<uint8_t>> systems;   // system node bytes 6 on, 30-byte row entries
    std::vector<std::vector<uint8_t>> systemMeasureEntries;  // below 0x190: 8 bytes per measure
    std::vector<OldMeasure> measures;
    std::vector<uint8_t> printRecord;            // wide device-mode layout
    std::unique_ptr<ScoreSettings> settings;     // null when the file has no TITL
    bool hasText = false;
    std::vector<uint8_t> textSection;            // TEXT content, current layout
    bool hasFonts = false;
    std::vector<uint8_t> fontList;               // FONT content: UTF-16 names
    bool hasColors = false;
    uint8_t colors[sizeof(ColorSettings)] = {};  // COLR content, current layout
    bool hasDrums = false;
    std::vector<uint8_t> drumSection;            // DRUM content, current layout
    bool hasWindow = false;
    uint8_t window[42] = {};                     // WINI content, current layout
};

// True when a file of this version and revision is read through the
// conversion (everything below version 0x420 revision 3 except the refused
// version 0x295 and versions above 0x420).
bool IsOlderScoreLayout(uint16_t version, uint8_t revision);

// Looks at the first 160 bytes of a native score image: its version, revision
// and byte order. False when fewer bytes are given.
bool PeekScoreVersion(const uint8_t* data, size_t size, OlderScoreInfo* info);

// Converts a whole file image of an older layout into the image of a current
// file. Returns 0, or the status that fails the read: 13 for bad counts or
// damaged records, 8 when a converted record or measure does not fit, 38 when
// the file ends inside the header, staff table or chunks, 0xFFFF for counts of
// a colour section out of range. `current` is only filled on success.
uint16_t ConvertOlderScoreImage(const uint8_t* data, size_t size, std::vector<uint8_t>* current,
                                OlderScoreInfo* info);

class CMemoryFile;
// Reads a whole file of an older layout (from its start, `length` bytes) and
// converts it; on success `converted` is a file object over the image of the
// current file, to be read in the file's place. 0 or the status that fails
// the read.
uint16_t ConvertOlderScoreFile(CFile* file, uint64_t length, std::unique_ptr<CMemoryFile>* converted,
                               OlderScoreInfo* info);
// Largest older file converted: far beyond any score the old versions could
// hold (65535 measures of at most 32000 bytes each would need more memory
// than they ever had).
constexpr uint64_t kLargestOlderScoreFile = 64u * 1024 * 1024;

// ---- The pieces, each over the bytes of one stored piece ----

// Header length of a version in the file (166, 174 or 194 bytes).
size_t OldHeaderLength(uint16_t version);
// Puts the header tail of a version (file bytes 160 to OldHeaderLength - 1)
// into the header image: the end marker and pointer are dropped, the template
// bytes the version stores go to image bytes 160 on, the rest up to 187 is
// cleared.
void PlaceOldHeaderTail(uint16_t version, const uint8_t* tail, size_t tailLength, uint8_t* image);
// Below version 0x29A the staff count is a 16-bit number at 50: both bytes 50
// and 51 take its low byte.
void MergeOldStaffCount(uint8_t* image, bool otherOrder);

// Stored size of a staff record (242, 112, 96 or 64); 0 for the current record.
size_t OldStaffRecordSize(uint16_t version, uint8_t revision);
// Converts one stored staff record into `staff`, which holds a new document's
// staff record on entry. False when the reader does not hold the whole record.
bool ConvertOldStaffRecord(ByteReader& in, const OlderScoreInfo& info, StaffRecord* staff);
// The per-voice MIDI tables of staves from files that had none.
void ResetOldVoiceTables(StaffRecord* staff);

// Size of a system's staff-row entry in a version: 8, 22 or 30.
size_t OldRowEntrySize(uint16_t version);

// Header bytes stored with each measure: 26, 34 or 54.
size_t OldMeasureHeaderLength(uint16_t version);
// Rebuilds the records of a measure stored in the oldest layout (word
// lengths with flag bits) into byte-length records. Checks every length
// against the stored area and the result against the 32000-byte work area.
// 0, 13 for a damaged record, 8 when the rebuilt records do not fit.
uint16_t ReadOldMeasures(const uint8_t* area, size_t size, std::vector<uint8_t>* records);
constexpr size_t kOldMeasureWorkArea = 32000;
// Swaps the 16-bit fields of one event record of a version from big-endian.
// False when the record is too short for a field its kind needs.
bool SwapEventRecordFields(uint8_t* record, size_t length, uint16_t version);
// The shortest record of its kind (and code and counts) in the event layout
// of a version: the table of event kinds less what the older layouts lack
// (the colour bytes below 0x307, the last bytes of notes and text blocks below
// 0x420, two bytes of chord symbols below 0x210). `available` bytes of the
// record may be looked at for its counts.
size_t OlderEventShortest(const uint8_t* record, size_t available, uint16_t version);

// The older sections, each converted into its current content.
// TITL of 2060, 2380 or 2426 bytes into score settings that hold a new
// document's settings.
bool ConvertOldTitleSection(const uint8_t* data, size_t size, const OlderScoreInfo& info,
                            ScoreSettings* settings);
// TEXT of versions 0x296 to 0x420 revision 2: 8-bit items widened. `data`
// is the section content (8-byte pool header and the items).
bool WidenOldTextSection(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out);
// FONT of NUL-terminated 8-bit names.
void WidenOldFontList(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out);
// COLR of versions 0x261 and 0x262. False for counts out of range.
bool ConvertOldColorSection(const uint8_t* data, size_t size, const OlderScoreInfo& info,
                            uint8_t* colors);
// DRUM of 4402-byte maps (8-bit names) into 8530-byte maps.
bool WidenOldDrumSection(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out);
// PREC of an 8-bit device-mode record into the wide layout.
bool WidenOldPrintRecord(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
// WINI of 16 bytes (revisions 2 and 3) into the 42-byte form.
bool ConvertOldWindowSection(const uint8_t* data, size_t size, bool otherOrder, uint8_t* window);

// Runs every version converter the file's version asks for over the parts.
// 0, or 8 when a converted record or measure does not fit.
uint16_t RunOldVersionConverters(OlderScoreParts* parts);

// Puts the parts together as a current file image.
uint16_t WriteConvertedScoreImage(const OlderScoreParts& parts, std::vector<uint8_t>* out);

// Little-endian stores into converted images (values of any sign).
inline void PutLittle16(uint8_t* p, int value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLittle32(uint8_t* p, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Widens NUL-terminated 8-bit text of at most `maxBytes` bytes into at most
// `capacity` UTF-16 units (the last always a NUL). Returns the units written
// before the NUL. Texts of the program's own platform are in the ANSI code
// page; those of the other byte order keep their codes, which the font and
// text translation after reading turns into the program's characters.
size_t WidenOldText(const uint8_t* text, size_t maxBytes, wchar_t* out, size_t capacity, bool otherOrder);

// A read-only file object over bytes in memory: the converted image of an
// older file is read through it like the file itself. Writing, creating and
// deleting are refused with status 5.
class CMemoryFile : public CFile {
public:
    explicit CMemoryFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    uint16_t CreateNewFile(int readWrite) override;
    uint16_t DeleteWinFile() override;
    uint16_t OpenExistingFile(int readWrite) override;
    uint16_t CloseWinFile() override;
    uint16_t GetFileLength(uint64_t* length) override;
    uint16_t SetFileEnd() override;
    uint16_t SeekFile(uint64_t position) override;
    uint16_t GetFilePosition(uint64_t* position) override;
    uint16_t SeekFileRelative(int64_t offset) override;
    uint16_t ReadFileBytes(uint32_t count, void* buffer, uint32_t* countRead) override;
    uint16_t WriteFileBytes(uint32_t count, const void* buffer, uint32_t* countWritten) override;
    uint16_t ReadFileHead() override;
    void GetFileHead(uint8_t head[8]) const override;
    const wchar_t* GetFilePath() const override { return L""; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_position = 0;
};
