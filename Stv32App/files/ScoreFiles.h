// Score files and interchange: what this subsystem offers the rest of the program.
//
// Every file the program reads or writes as a whole goes through the file class
// below; each operation returns 0 or a numeric status, and the callers keep the
// status of the last operation in the program-wide FileStatus word.
#pragma once

#include <cstdint>

// Status of the last file operation.
//   0       success
//   2       file or path not found
//   4       no further score can be opened (all document slots in use)
//   5       access denied
//   8       not enough memory
//   13      the file data is invalid
//   38      end of file: a read returned fewer bytes than asked
//   80      the file already exists
//   112     the disk is full (also a write that stored fewer bytes than asked)
//   0xFFFF  unsupported version or signature
//   other   the system's error code, unchanged
extern uint16_t FileStatus;

constexpr uint16_t kFileOk = 0;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kFileNoFreeDocument = 4;
constexpr uint16_t kFileAccessDenied = 5;
constexpr uint16_t kFileOutOfMemory = 8;
constexpr uint16_t kFileInvalidData = 13;
constexpr uint16_t kFileEndOfFile = 38;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kFileDiskFull = 112;
constexpr uint16_t kFileUnsupported = 0xFFFF;
// A system error whose code does not fit the status (ERROR_GEN_FAILURE).
constexpr uint16_t kFileSystemFailure = 31;

// The calling thread's last system error as a file status: 3 becomes 2,
// 183 becomes 80, every other code is returned unchanged.
uint16_t MapFileError();

// Abstract file: the operations every file object offers. Each returns 0 on
// success or a status as above.
class CFile {
public:
    // Creates the file (fails with 80 when it exists), then closes it again.
    // readWrite non-zero asks for read and write access.
    virtual uint16_t CreateNewFile(int readWrite) = 0;
    virtual uint16_t DeleteWinFile() = 0;
    // Opens the existing file, without sharing, and keeps it open.
    virtual uint16_t OpenExistingFile(int readWrite) = 0;
    // The file counts as closed afterwards whatever the system answered.
    virtual uint16_t CloseWinFile() = 0;
    virtual uint16_t GetFileLength(uint64_t* length) = 0;
    // Truncates or extends the file at the current position.
    virtual uint16_t SetFileEnd() = 0;
    virtual uint16_t SeekFile(uint64_t position) = 0;
    virtual uint16_t GetFilePosition(uint64_t* position) = 0;
    virtual uint16_t SeekFileRelative(int64_t offset) = 0;
    // Fewer bytes than asked gives 38. countRead may be null.
    virtual uint16_t ReadFileBytes(uint32_t count, void* buffer, uint32_t* countRead) = 0;
    // Fewer bytes stored than asked gives 112. countWritten may be null.
    virtual uint16_t WriteFileBytes(uint32_t count, const void* buffer, uint32_t* countWritten) = 0;
    // Reads the first 8 bytes again into the cached head; the position is kept.
    virtual uint16_t ReadFileHead() = 0;
    // The cached first 8 bytes (zero past the end of a short or unreadable file).
    virtual void GetFileHead(uint8_t head[8]) const = 0;
    virtual ~CFile() {}
    virtual const wchar_t* GetFilePath() const = 0;
};

// A file on disk through the Win32 file calls, with 64-bit positions.
// Construction copies the path, opens the file read-only, caches its first
// 8 bytes and closes it again; it never fails visibly: a file that cannot be
// opened leaves the head at zero. Always created on the heap.
class CWinFile : public CFile {
public:
    explicit CWinFile(const wchar_t* path);
    ~CWinFile() override;
    CWinFile(const CWinFile&) = delete;
    CWinFile& operator=(const CWinFile&) = delete;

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
    const wchar_t* GetFilePath() const override;

private:
    uint8_t m_head[8];
    wchar_t* m_path;   // owned copy; null only when it could not be allocated
    void* m_handle;    // Win32 handle, or INVALID_HANDLE_VALUE while closed
};

// Builds a file object for path on the heap; null when memory runs out.
CWinFile* OpenWinFile(const wchar_t* path);

// Turns a NUL-terminated name (a staff name, say) into a legal file-name part
// in place: reserved characters and full stops become '_', control characters
// become spaces, and the last full stop is kept. True when anything besides
// that last full stop was changed.
bool SanitizeFileName(wchar_t* name);

// File kinds, decided from the first 8 bytes cached by the file object.
constexpr int16_t kKindUnknown = -1;
constexpr int16_t kKindNativeScore = 0;
constexpr int16_t kKindMidiFile = 1;
constexpr int16_t kKindSequencerFile = 2;
constexpr int16_t kKindGxvScore = 3;
constexpr int16_t kKindBrevimarkScore = 4;
constexpr int16_t kKindBkofScore = 5;
constexpr int16_t kKindMusicXml = 6;

// The kind of file (one of the kinds above); -1 for no file object, an
// unreadable file or an unknown signature. Reads nothing from disk.
int16_t ClassifyFileKind(const CFile* file);

// Scrambled score variant: every byte of such a file is combined with a key
// stream. The key stream is program-wide and is reset for each file.
constexpr int kKeyTableEntries = 9776;
constexpr int kKeyRowSteps = 17;

// Key material of the key stream.
struct ScrambleKey {
    uint16_t startPosition;             // first table entry, below kKeyTableEntries
    uint16_t rowSteps[kKeyRowSteps];    // permutation of steps, each below kKeyTableEntries
    uint8_t laneOrder[4];               // byte of an entry (0..3) that lanes 0..3 pick
    const uint8_t* table;               // kKeyTableEntries entries of 4 bytes
};

// Resets the key stream to the start of a file. key null: the program's own
// key material.
void ResetKeyStream(const ScrambleKey* key = nullptr);
// Returns byte combined with the next key byte and advances the key stream.
uint8_t NextKeyStreamByte(uint8_t byte);
// Descrambles an open read-write file in place from offset 0 to its end, in
// blocks of 8192 bytes. Leaves the status in FileStatus and returns it.
// key null: the program's own key material.
uint16_t DescrambleScoreFile(CFile* file, const ScrambleKey* key = nullptr);

// ---------------------------------------------------------------------------
// Native score files (layout in files/ScoreFormat.h)

// The drum maps of the score file being read or written: map numbers in the
// order of their position in the file's DRUM section. Program-wide, shared
// by the reader and the writer.
constexpr int kMaxDrumMapList = 200;
struct DrumMapListRecord {
    uint16_t count;
    uint16_t numbers[kMaxDrumMapList];
};
extern DrumMapListRecord DrumMapList;

// The current document's memory need in KB: 416 + 2158 per staff + each
// measure's event capacity + 64 + each page's and system's node size + 2 +
// the pool's item bytes + 4 per item + 22265, over 1024. 0 without a document.
uint16_t EstimateDocumentSizeKB();
// Makes DrumMapList the drum maps of the current document's percussion staves
// in order of first use, and gives each such staff (one with a row in the
// percussion clef and a drum-map index naming a loaded map) the position of
// its map in the list.
void CollectDrumMapIndices();
// The reverse: each percussion staff whose index is a position in DrumMapList
// (and below the number of loaded maps) gets the map number at that position.
void RestoreDrumMapIndices();

// Number of the next numbered backup, 1 to 19 in turn; program-wide, starts
// at 1 with every run.
extern uint16_t ScoreBackupCounter;

// Saves the current document to the path of its file object. The file is
// first written whole as the next numbered backup ("ScoreBackup_<n>.stv" in
// the program's folder under the local application data); only then is the
// target replaced by a copy of it, through a flushed temporary file beside
// the target, so a failure at any point leaves the previous file as it was.
// With rename, a successful save retitles the score window and clears the
// modified flag. 1 on success; 0 on failure, after the disk-error box, with
// the failure's status in FileStatus.
int WriteScoreFile(int rename);
// False only when the root of the current file's path is a CD-ROM drive.
bool IsSavableDrive();

// Section writers: each writes at the file's current position and returns
// 1, or 0 with the status in FileStatus. A font-use table holds one byte per
// entry of the font list, set to 1 for a font the score uses.
int WriteScoreHeader(CFile* file);
int WriteStaffTable(CFile* file);
int WritePageAndSystemChunks(CFile* file);
int WriteMeasureChunks(CFile* file, uint8_t* fontUse);
int WritePrintSection(CFile* file);
int WriteTitleSection(CFile* file, uint8_t* fontUse);
int WriteTextSection(CFile* file);
int WriteFontSection(CFile* file, const uint8_t* fontUse);
int WriteColorSection(CFile* file);
int WriteDrumSection(CFile* file);
int WriteWindowSection(CFile* file);
// Native score files: reading

struct MeasureNode;
struct TextStyleRecord;

// What the passes after reading need to know of the file just read; filled by
// ReadScoreFile for the time of one call.
struct ScoreReadState {
    uint16_t version;            // format version of the file
    uint8_t revision;            // file revision (header byte 62 as read)
    uint8_t otherOrder;          // 1: the file was of the other byte order
    const wchar_t* fontNames;    // the FONT section's names, NUL-terminated one after another
    uint32_t fontNameChars;      // characters of fontNames; 0: the file had no FONT section
    uint8_t textCompaction;      // set by converters that add text records
};
extern ScoreReadState ScoreReading;

// Font and text translation of the document just read (the current one): every
// font index to the running program's font list, style metrics measured again,
// and for files of the other byte order their characters and justifications.
void RemapScoreFonts();
void RemapSettingsFonts();
void RemapMeasureFonts(MeasureNode* measure);
// Translates the font index of a style record (font, size and style words);
// the style keeps only its bold, italic and underline bits.
void RemapFontIndex(TextStyleRecord* style);
// Converts the justification word of a file of the other byte order, then
// stores the style's line height (its fifth word; the chord symbol style of
// kind 7 keeps its spacing there). Returns the font's ascent; kind 13 measures
// nothing and returns 0.
int MeasureTextStyle(int kind, TextStyleRecord* style);
// Characters of the other platform in a text of the given font to the
// program's character set; length -1: up to the NUL. Does nothing for files of
// the native byte order, the music and fret fonts and fonts of other sets.
void ConvertMacText(int length, wchar_t* text, int16_t font);
// The character a Mac OS Roman character becomes (CR and LF kept, other
// control characters but 4 become spaces).
wchar_t TranslateMacCharacter(wchar_t c);
// Stores every live text block again; blocks that lie off the page are
// flagged as deleted.
void ValidateTextBlocks();
// Clears the obsolete 8-bit title of the current document when its file can be
// written, and marks the document modified.
void ClearStoredTitle();

// Reads a native score file (kinds 0, 3, 4 and 5; scrambled files through a
// descrambled temporary copy) into a new document that becomes current and
// is shown. revert 1: the current document is read again from file into a
// fresh document that replaces it only when the whole read succeeded. mode 0
// an ordinary open (the document takes the file object); 1 a new untitled
// score without the file's view settings; 2 a new untitled score with them.
// 1 on success; 0 after the disk-error box, with the status in FileStatus:
// 0xFFFF version or signature, 38 a file that ends inside its header, staff
// table or chunks, 8 memory, 4 all document slots in use, 13 data that fails
// the reader's checks. A failed read leaves no document behind and the file
// object with the caller.
int ReadScoreFile(CWinFile* file, int revert, int mode);
// Gives staves whose first voice names a MIDI device definition that does
// not exist the first definition.
void ClampStaffListIndex();

// The 8192-byte transfer buffer of the Standard MIDI File reader and writer
// with its three position counters. AllocReadBuffer gives the buffer (null,
// with FileStatus 8, when memory is short); ReleaseReadBuffer frees it and
// clears the counters (ReadScoreFile does so at its end).
constexpr uint32_t kReadBufferSize = 8192;
struct ReadBufferState {
    uint8_t* data;
    uint32_t counters[3];
};
extern ReadBufferState ReadBuffer;
uint8_t* AllocReadBuffer();
void ReleaseReadBuffer();

// A new untitled score from a chosen score file (kinds 0 and 4), with its view
// settings when keepView is set. 1 on success.
int LoadScoreFromPath(const wchar_t* path, int keepView);
// A new untitled score from "Default New Score.stv" in the program's
// templates folder, or a blank piano score when there is none. 1 on success.
int NewScoreFromTemplate();
// Reads the current score's file again, keeping the view where it can. A
// failed read leaves the score and its file as they were. 1 on success.
int RevertScore();

// ---------------------------------------------------------------------------
// Imports

// Imports a Standard MIDI File, sequencer file or MusicXML document (any other kind is refused
// with the disk-error box) into a new document that is laid out and shown in a window of its
// own, owning the file object; with revert, into a fresh document that replaces the current
// score only when the import stands. A MusicXML import shows the Please Wait box while it reads
// and is beamed on the beat. An imported score starts unmodified, at the current format version,
// with reverb 32, pan 64 and no bank select on every voice. A failed import shows the disk-error
// box (only a MIDI file whose staff-count prompt was cancelled closes silently), leaves no new document
// behind (a reverted score and its file stay as they were) and the file object with the caller.
// FileStatus is 0 after an import that stands and never 0 after one that failed.
void ImportFile(CWinFile* file, int revert);

// The first layout of an imported score of `staves` staves: pages inserted from the front, each
// with systems up to the systems-per-page value (8 for one staff or none, else 10 / staves, at
// least 1) until three measures a system cover the measures, the first system indented, the
// lists reflowed; withRows gives every staff its row 0 (normal size) in every system and its
// clef from its raw notes. Then the header's flags byte 1, the row count, staff names measured,
// page 0's systems laid out and every page's staves placed. 1 done; 0 when a page, system or row
// could not be inserted, the layout then being unfinished.
int LayoutImportedScore(int16_t staves, uint8_t withRows);
// The clef of row 0 at the start of the staff from its raw notes (bass when their pitches
// lie more than 2 semitones below middle C in sum, else treble), written into the staff record
// and the first system; then every raw note of the staff gets its staff position under the clef
// and key in force, and the tie a note starts the same positions.
void AssignImportedStaffClef(uint16_t staff);

// The number of staves to read from a file of `staves` staves: the count itself when it is at
// most 64; otherwise the user is asked (string 10363, OK and Cancel) and OK gives 64, Cancel 0.
int16_t WarnTooManyStaves(int16_t staves);

// Standard MIDI File import (formats 0 and 1, a division in ticks per quarter note) into the
// current document, a new and empty score: the first track of a format 1 file gives the meters
// and tempi and every further track a staff (at most 64, after the prompt); every channel of a
// format 0 file a staff (at most 16). Notes become raw notes, carrying the recorded flag, through
// the transcription routines; other channel messages the record filter keeps become MIDI data
// events, program, bank and volume at a track's start the staff's settings. The file is opened
// read-only and closed again. Returns the number of staves made; FileStatus keeps the first
// failure: 13 for a refused header, a file that makes nothing, a number too long, an event past
// the last measure a score holds or a data byte with no status in force, 8 for memory, the
// system's status of a failed read. 0 with FileStatus 0 only when the user cancelled the prompt.
uint16_t ReadMidiFile(CFile* file);
// Reads one track chunk of `length` bytes from the reading position of ReadMidiFile's file:
// track 0 of a format 1 file the conductor (meters and tempi), track t >= 1 staff t - 1; with
// format0, every channel a staff. Only the chunk's bytes are read: the end of the chunk or of the
// file ends the track. The number of channel staves for format 0, else 0; 0 as well after a
// failure (FileStatus).
uint16_t LoadTrackData(CFile* file, int16_t track, uint32_t length, int format0);
// A variable-length number of at most 4 bytes (7 bits a byte, the most significant first).
// FileStatus holds the status of the last byte read, or 13 when a fifth byte would follow.
uint32_t ReadVarLength(CFile* file);
// The meter of a measure (past the end of the list, of the last one): beats and beat unit, the
// measure length beats x 960 / unit, the beat length when it divides the measure length, else
// the measure length / beats, and the tempo (at least 10). Nothing for no beats or no unit.
void SetMeasureMeter(int16_t beats, int16_t unit, int16_t measure, int16_t beatTicks, int16_t tempo);

// Sequencer file import into the current document; the number of staves made (0: nothing, with
// FileStatus saying why).
uint16_t ReadSequencerFile(CFile* file);

// Imports the MusicXML document (partwise or timewise, any version) at the path of file into
// the current document, a new and empty score: one staff for each of the first 64 parts, the
// measures by index, the score's texts. Returns the number of parts converted into staves; 0
// when nothing was imported, with FileStatus 13 for a document that cannot be read (not
// well-formed, no root element, no parts) or a part of more measures than a score holds, and 8
// when memory ran out (the score is then half made and is to be closed). Reads no other file
// and no address that the document names.
uint16_t ImportMusicXml(CFile* file);

// ---------------------------------------------------------------------------
// Part extraction

// The choices of the Extract Parts dialog, stored when the user presses OK.
struct ExtractPartsSettings {
    int16_t firstStaff;          // first staff of the range, 0-based
    int16_t lastStaff;           // -1: one part per staff from the first to the
                                 // last staff; else one part of first..last
    uint8_t textFromAllStaves;   // text blocks of every other staff move in
    uint8_t textFromStaff1;      // text blocks and tempo marks of staff 1's first row
    uint8_t allLyrics;           // lyric syllables of other staves move in
    uint8_t toTopStaff;          // moved items go to the part's first staff, else its last
    uint8_t compressRests;       // runs of empty measures compressed in the part
    uint8_t automaticNames;      // each part saved under its generated name without asking
};

// Saves staves of the current score (which must have a file) as score files
// of their own, named "<score path less extension> - <first staff's name, or
// Staff n>.stv", and opens them again (at most 16, while fewer than 16
// documents are open). The open score is not changed: its file, modified flag
// and title stay, and it is current again after every part. With automatic
// names a part file that already exists is not written over without the save
// dialog; a cancelled dialog ends the extraction after that part, and only a
// file actually written is read back and stripped. The text flags choose the
// text items pulled in, the settings everything else.
void SaveStaffAsScore(int textFromAllStaves, int textFromStaff1, const ExtractPartsSettings& settings);
// Strips the current document (a copy of the score read back from disk) down
// to the staves first..last: every row shown, the chosen lyrics and texts of
// other staves moved onto the part's first or last staff, the other staves
// removed, the template measure taken from measure 0 without its endings,
// empty runs compressed on request, each page fitted, then laid out and saved
// over its file with rename. Returns WriteScoreFile's result (0 for a range
// outside the staves).
int ExtractPartAndSave(int16_t first, int16_t last, int allLyrics, int textFromAllStaves, int textFromStaff1,
                       int toTop, int compress);

// ---------------------------------------------------------------------------
// Exports
//
// The save dialog creates the export file, makes it the current document's
// file and calls ExportFile; each writer opens the file, writes the current
// document, closes it, and after a failure deletes it and shows the
// disk-error box itself.

// Runs the writer of the kind (kKindMidiFile, kKindSequencerFile or
// kKindMusicXml) on the current file, then has the tempo window refresh
// itself. The writer's result; 0 for any other kind.
int ExportFile(int16_t kind);
// Standard MIDI File (format 1) and sequencer file writers. 1 on success.
int WriteMidiFile(CWinFile* file);
int WriteSequencerFile(CWinFile* file);
// Writes the current score as a MusicXML 1.1 partwise document, UTF-16
// little-endian without a byte-order mark, into the existing file (an older,
// longer file is cut where the document ends). 1 when the whole document was
// written; 0 after a failure the user has been shown.
int ExportMusicXml(CWinFile* file);
