// The native score reader: a score file (or a descrambled copy of one) into a
// new document, or into a fresh document that replaces the current one on
// Revert.
//
// Nothing from the file is trusted: every count, size, index and offset is
// checked before it is used, each piece is read whole into a buffer and only
// then taken apart, and a file that fails a check leaves no document behind
// (on Revert, the old document stays as it was).
#include "files/ScoreFiles.h"
#include "files/OldScoreVersions.h"
#include "files/ScoreFormat.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/ByteStream.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Signatures that are read as they stand; every other file is descrambled
// first.
const char* const kPlainSignatures[] = {"SCO5", "SCOW", "MThd", "SCOR", "BKIM", "BKIW", "SCOS", "GXVW"};
// Signatures the reader accepts; all are taken as "SCOW".
const char* const kAcceptedSignatures[] = {"SCOW", "SCO5", "SCOR", "BKOF", "GXVW", "GXVM",
                                           "BK3W", "BKIW", "BKIM", "SCOS", "SCOX"};

constexpr uint32_t kMaxTempPath = 512;
constexpr size_t kWorkBufferSize = 10000;
constexpr int kMaxStaffRows = 4;
// Largest counts of the lists: indexes of measures, systems and pages are
// 16-bit signed values.
constexpr uint16_t kMaxListCount = 32767;
// Largest sections besides the ones of fixed size: a print record and the
// font list (92 bytes per font of a font list of up to 32768 fonts).
constexpr uint32_t kMaxPrintSectionSize = 0x10000;
constexpr uint32_t kMaxFontSectionSize = 92u * 32768u;
constexpr uint32_t kMaxOtherSectionSize = 0x100000;
constexpr uint32_t kOldWindowSectionSize = 16;
constexpr int kMinScale = 10;
constexpr int kMaxScale = 1000;
constexpr uint16_t kDefaultScale = 100;
constexpr UINT kTempoRefreshMessage = WM_USER + 21;
constexpr UINT kKeyboardRefreshMessage = WM_USER + 23;

// A status that ends the read.
struct ReadFailure {
    uint16_t status;
};

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// Swaps the 16-bit field at `offset` of a buffer of `size` bytes in place.
void SwapAt(uint8_t* p, size_t size, size_t offset)
{
    if (offset + 2 <= size)
        std::swap(p[offset], p[offset + 1]);
}

void Swap32At(uint8_t* p, size_t size, size_t offset)
{
    if (offset + 4 <= size) {
        std::swap(p[offset], p[offset + 3]);
        std::swap(p[offset + 1], p[offset + 2]);
    }
}

bool SameTag(const uint8_t* bytes, const char* tag) { return memcmp(bytes, tag, 4) == 0; }

template <size_t N>
bool OneOf(const uint8_t* signature, const char* const (&list)[N])
{
    for (const char* tag : list)
        if (SameTag(signature, tag))
            return true;
    return false;
}

// Holds the descrambled temporary copy of a scrambled file; the copy is
// closed and deleted whatever becomes of the read.
class TemporaryCopy {
public:
    TemporaryCopy() = default;
    ~TemporaryCopy() { Release(); }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // Makes the copy of `source` and descrambles it; 0 or a status.
    uint16_t Make(const wchar_t* source)
    {
        wchar_t folder[kMaxTempPath + 1];
        const DWORD length = GetTempPathW(kMaxTempPath + 1, folder);
        if (length == 0)
            return MapFileError();
        if (length > kMaxTempPath)
            return kFileNotFound;
        if (!GetTempFileNameW(folder, L"STV", 0, m_path))
            return MapFileError();
        m_made = true;   // the system has created the file under this name
        if (!CopyFileW(source, m_path, FALSE))
            return MapFileError();
        m_file = OpenWinFile(m_path);
        if (!m_file)
            return kFileOutOfMemory;
        uint16_t status = m_file->OpenExistingFile(1);
        if (status == kFileOk)
            status = DescrambleScoreFile(m_file);
        if (status == kFileOk)
            status = m_file->SeekFile(0);
        return status;
    }

    CFile* File() const { return m_file; }

    void Release()
    {
        if (m_file) {
            m_file->CloseWinFile();
            delete m_file;
            m_file = nullptr;
        }
        if (m_made) {
            DeleteFileW(m_path);
            m_made = false;
        }
    }

private:
    wchar_t m_path[MAX_PATH + 1] = {};
    bool m_made = false;
    CWinFile* m_file = nullptr;
};

// Everything one call of ReadScoreFile keeps.
struct Reader {
    CFile* file = nullptr;
    uint64_t length = 0;      // of the file read
    uint64_t position = 0;
    ByteOrder order = ByteOrder::Little;
    bool other = false;
    int mode = 0;
    int revert = 0;
    uint16_t version = 0;     // of the image read: the file's, or the current one for a converted file
    uint8_t revision = 0;
    OlderScoreInfo original; // version, revision and byte order of the file itself
    std::unique_ptr<CMemoryFile> converted;
    ScoreHeader header = {};
    uint8_t pendingFrame[8] = {};
    bool hasPendingFrame = false;
    bool endReached = false;  // the file ended at or after the sections
    std::vector<uint8_t> work;
    std::vector<uint8_t> ahead;   // read from the file, not yet taken: ahead[aheadAt, aheadEnd)
    size_t aheadAt = 0;
    size_t aheadEnd = 0;
    std::vector<wchar_t> fontNames;
    uint16_t caretMeasure = 0;
    uint16_t linearView = 0;
    bool maximise = false;
    bool documentMade = false;
    uint16_t previousDocument = kNone16;
};

uint64_t Remaining(const Reader& r) { return r.position < r.length ? r.length - r.position : 0; }

// The file is read a block ahead, so that the many small pieces of a score
// (a frame and a measure at a time) do not each cost a read of the system.
constexpr uint32_t kReadAhead = 64 * 1024;

void DropReadAhead(Reader& r)
{
    r.aheadAt = 0;
    r.aheadEnd = 0;
}

// Reads exactly count bytes; a file that ends first gives 38 and nothing is
// read.
void ReadExact(Reader& r, void* buffer, uint32_t count)
{
    if (count > Remaining(r))
        throw ReadFailure{kFileEndOfFile};
    auto* to = static_cast<uint8_t*>(buffer);
    const size_t held = std::min<size_t>(count, r.aheadEnd - r.aheadAt);
    if (held)
        memcpy(to, r.ahead.data() + r.aheadAt, held);
    r.aheadAt += held;
    r.position += held;
    const uint32_t rest = count - static_cast<uint32_t>(held);
    if (rest == 0)
        return;
    uint32_t done = 0;
    if (rest >= kReadAhead) {
        const uint16_t status = r.file->ReadFileBytes(rest, to + held, &done);
        r.position += done;
        if (status != kFileOk)
            throw ReadFailure{status};
        return;
    }
    try {
        r.ahead.resize(kReadAhead);
    } catch (const std::bad_alloc&) {
        throw ReadFailure{kFileOutOfMemory};
    }
    // Never past the file's end: a block ahead is read whole or not at all.
    const uint32_t ahead = static_cast<uint32_t>(std::min<uint64_t>(kReadAhead, Remaining(r)));
    const uint16_t status = r.file->ReadFileBytes(ahead, r.ahead.data(), &done);
    DropReadAhead(r);
    if (status != kFileOk || done < rest) {
        r.position += std::min(done, rest);
        throw ReadFailure{status != kFileOk ? status : kFileEndOfFile};
    }
    memcpy(to + held, r.ahead.data(), rest);
    r.aheadAt = rest;
    r.aheadEnd = done;
    r.position += rest;
}

void SkipBytes(Reader& r, uint32_t count)
{
    if (count > Remaining(r))
        throw ReadFailure{kFileEndOfFile};
    const size_t held = r.aheadEnd - r.aheadAt;
    if (count <= held) {
        r.aheadAt += count;
    } else {
        const uint16_t status = r.file->SeekFileRelative(count - static_cast<uint32_t>(held));
        DropReadAhead(r);
        if (status != kFileOk)
            throw ReadFailure{status};
    }
    r.position += count;
}

// A buffer of `size` bytes for content of the file; memory that cannot be
// had gives 8.
std::vector<uint8_t>& WorkBuffer(Reader& r, size_t size)
{
    try {
        if (r.work.size() < size)
            r.work.resize(size);
    } catch (const std::bad_alloc&) {
        throw ReadFailure{kFileOutOfMemory};
    }
    return r.work;
}

uint16_t Read16(const Reader& r, const uint8_t* p)
{
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return r.other ? Swap16(v) : v;
}

uint32_t Read32(const Reader& r, const uint8_t* p)
{
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return r.other ? (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24) : v;
}

struct Frame {
    uint8_t tag[4];
    uint32_t size;
};

Frame DecodeFrame(const Reader& r, const uint8_t* bytes)
{
    Frame frame;
    memcpy(frame.tag, bytes, 4);
    frame.size = Read32(r, bytes + 4);
    return frame;
}

Frame ReadFrame(Reader& r)
{
    uint8_t bytes[kFrameSize];
    ReadExact(r, bytes, kFrameSize);
    return DecodeFrame(r, bytes);
}

// The frame of the next section: the one kept from a section found absent,
// else the next 8 bytes of the file.
bool NextSectionFrame(Reader& r, Frame* frame)
{
    if (r.endReached)
        return false;
    if (r.hasPendingFrame) {
        *frame = DecodeFrame(r, r.pendingFrame);
        return true;
    }
    if (Remaining(r) < kFrameSize) {
        r.endReached = true;
        return false;
    }
    uint8_t bytes[kFrameSize];
    ReadExact(r, bytes, kFrameSize);
    memcpy(r.pendingFrame, bytes, kFrameSize);
    r.hasPendingFrame = true;
    *frame = DecodeFrame(r, bytes);
    return true;
}

// Takes the kept frame when it has the tag; else the section is absent and
// the frame stays for the next one.
bool TakeSection(Reader& r, const char* tag, Frame* frame)
{
    if (!NextSectionFrame(r, frame) || !SameTag(frame->tag, tag))
        return false;
    r.hasPendingFrame = false;
    return true;
}

// Reads a section's content whole into the work buffer. A section that is
// cut short by the end of the file counts as absent, as do all after it.
const uint8_t* ReadSectionContent(Reader& r, uint32_t size, uint32_t limit)
{
    if (size > limit)
        throw ReadFailure{kFileInvalidData};
    if (size > Remaining(r)) {
        r.endReached = true;
        return nullptr;
    }
    std::vector<uint8_t>& buffer = WorkBuffer(r, size);
    ReadExact(r, buffer.data(), size);
    return buffer.data();
}

// ---------------------------------------------------------------------------
// Header

// The other byte order: the counts of the header and the template measure.
void SwapHeaderFields(uint8_t* h)
{
    const size_t size = kScoreHeaderImageSize;
    Swap32At(h, size, kHeaderSize);
    for (size_t offset : {kHeaderVersion, kHeaderSizeKB, kHeaderTicks, kHeaderSystemCount, kHeaderPageCount,
                          kHeaderMeasureCount})
        SwapAt(h, size, offset);
    // The template measure like a measure header (its node offsets from 4 on).
    uint8_t* node = h + kHeaderMeasureHead;
    for (size_t offset : {4, 6, 10, 12, 22, 30, 34, 36, 38, 40})
        SwapAt(node, kMeasureHeadImageSize, offset);
    Swap32At(node, kMeasureHeadImageSize, 26);
}

void ReadHeader(Reader& r)
{
    uint8_t image[kScoreHeaderImageSize] = {};
    ReadExact(r, image, kScoreHeaderFileSize);
    r.other = EvU16(image, kHeaderTicks) != kByteOrderMark;
    if (r.other) {
        SwapHeaderFields(image);
        r.order = ByteOrder::Big;
    }
    ByteReader in(image, sizeof image);
    ScoreHeader header = {};
    if (!ReadScoreHeaderImage(in, &header))
        throw ReadFailure{kFileInvalidData};

    if (header.systemCount < 1 || header.pageCount < 1 || header.measureCount < 1)
        throw ReadFailure{kFileInvalidData};
    if (header.version >= kFirstRowsVersion && header.staffCount < 1)
        throw ReadFailure{kFileInvalidData};
    if (static_cast<int16_t>(header.version) > static_cast<int16_t>(kFormatVersion) ||
        header.version == kRefusedVersion)
        throw ReadFailure{kFileUnsupported};
    if (!OneOf(reinterpret_cast<const uint8_t*>(header.signature), kAcceptedSignatures))
        throw ReadFailure{kFileUnsupported};
    memcpy(header.signature, "SCOW", 4);
    // Beyond the counts the format itself fixes: what the lists and the staff
    // table can hold.
    if (header.staffCount > kMaxStaves || header.rowCount > kMaxStaves * kMaxStaffRows ||
        header.systemCount > kMaxListCount || header.pageCount > kMaxListCount ||
        header.measureCount > kMaxListCount)
        throw ReadFailure{kFileInvalidData};

    r.version = header.version;
    r.revision = header.modified;
    header.headerSize = kScoreHeaderImageSize;
    // The head measure is an empty area of two bytes whatever the file says.
    header.measureHead.node.attr.capacity = 2;
    header.measureHead.events[0] = 0xFF;
    header.measureHead.events[1] = 0xFF;
    header.printScale = 0;
    r.header = header;
}

bool IsCurrentLayout(uint16_t version, uint8_t revision)
{
    return version == kFormatVersion && revision >= kFirstCurrentLayoutRevision && revision <= kFileRevision;
}

// The one place where a file's version and revision decide how it is read:
// the current layout as it stands; older layouts (older versions, and older
// revisions of the current one) converted first into the image of a current
// file, which is then read in the file's place. Versions the header check
// refuses go on to it.
void ChooseLayout(Reader& r)
{
    uint8_t head[kHeaderFirstPart];
    ReadExact(r, head, kHeaderFirstPart);
    const uint16_t status = r.file->SeekFile(0);
    DropReadAhead(r);
    if (status != kFileOk)
        throw ReadFailure{status};
    r.position = 0;
    if (!PeekScoreVersion(head, sizeof head, &r.original))
        throw ReadFailure{kFileEndOfFile};
    if (!IsOlderScoreLayout(r.original.version, r.original.revision))
        return;
    if (r.length > kLargestOlderScoreFile)
        throw ReadFailure{kFileInvalidData};
    OlderScoreInfo info;
    const uint16_t converted = ConvertOlderScoreFile(r.file, r.length, &r.converted, &info);
    if (converted != kFileOk)
        throw ReadFailure{converted};
    r.file = r.converted.get();
    DropReadAhead(r);
    r.position = 0;
    const uint16_t length = r.file->GetFileLength(&r.length);
    if (length != kFileOk)
        throw ReadFailure{length};
}

// Sections the older versions never had take their defaults.
bool VersionHasColors(uint16_t version)
{
    return version >= kFirstColourBytesVersion || version == 0x261 || version == 0x262;
}

// ---------------------------------------------------------------------------
// Document

void MakeDocument(Reader& r, CWinFile* file)
{
    if (r.revert) {
        if (!BeginFreshDocument())
            throw ReadFailure{kFileOutOfMemory};
    } else {
        r.previousDocument = CurrentDocumentIndex;
        if (!OpenDocumentSlot(0))
            throw ReadFailure{OpenDocumentCount >= kMaxDocuments ? kFileNoFreeDocument : kFileOutOfMemory};
    }
    r.documentMade = true;

    ScoreDocument* doc = CurrentDocument;
    ScoreHeader& h = doc->header;
    DEVMODEW* printRecord = h.printRecord;
    const uint16_t scale = h.printScale;
    // The heads keep what the file gave, their links start empty.
    h = r.header;
    h.systemHead.next = nullptr;
    h.systemHead.entries = nullptr;
    h.pageHead.next = nullptr;
    h.measureHead.node.next = nullptr;
    ForgetListPositions();
    h.printRecord = printRecord;
    h.printScale = scale;
    MusicFontIndex = (h.flags & kScoreHandwrittenMusic) ? RequiredFaceIndexes[kFaceInkMusic] : RequiredFaceIndexes[kFaceCorvina];

    if (r.mode == 0) {
        doc->file = file;
        CurrentFile = file;
    } else {
        doc->file = nullptr;
        CurrentFile = nullptr;
        h.scoreTitle[0] = 0;
        WindowTable[CurrentDocumentIndex].untitledNumber = UntitledCounter++;
    }
}

// ---------------------------------------------------------------------------
// Staff table, pages, systems

void ReadStaffTable(Reader& r)
{
    const uint32_t staves = r.header.staffCount;
    const uint32_t bytes = staves * kStaffRecordSize;
    std::vector<uint8_t>& buffer = WorkBuffer(r, bytes);
    ReadExact(r, buffer.data(), bytes);

    int rows = 0;
    StaffRecord* table = CurrentStaves;
    for (uint32_t s = 0; s < staves; ++s) {
        uint8_t* record = buffer.data() + s * kStaffRecordSize;
        if (r.other) {
            for (size_t offset : {2148, 2144, 2146})
                SwapAt(record, kStaffRecordSize, offset);
        }
        ByteReader in(record, kStaffRecordSize);
        if (!ReadStaffRecordImage(in, &table[s]))
            throw ReadFailure{kFileInvalidData};
        if (table[s].rows < 1 || table[s].rows > kMaxStaffRows)
            throw ReadFailure{kFileInvalidData};
        table[s].name[sizeof table[s].name / sizeof table[s].name[0] - 1] = 0;
        rows += table[s].rows;
    }
    if (rows != CurrentDocument->header.rowCount)
        throw ReadFailure{kFileInvalidData};
    ClampStaffListIndex();
}

template <typename Node>
void AppendNode(Node* head, Node* node)
{
    Node* last = head;
    while (last->next)
        last = last->next;
    last->next = node;
}

void ReadPagesAndSystems(Reader& r)
{
    ScoreHeader& h = CurrentDocument->header;
    const uint16_t pages = h.pageCount;
    const uint16_t systems = h.systemCount;
    const uint16_t measures = h.measureCount;
    const int rows = h.rowCount;

    PageNode* lastPage = &h.pageHead;
    for (uint16_t i = 0; i < pages; ++i) {
        const Frame frame = ReadFrame(r);
        if (frame.size != kPageChunkSize)
            throw ReadFailure{kFileInvalidData};
        uint8_t content[kPageChunkSize];
        ReadExact(r, content, kPageChunkSize);
        if (r.other) {
            for (size_t offset : {6, 8, 10, 12, 18})
                SwapAt(content, kPageChunkSize, offset - kNodeStoredFrom);
        }
        auto* page = static_cast<PageNode*>(AllocHeapBlock(sizeof(PageNode)));
        if (!page)
            throw ReadFailure{kFileOutOfMemory};
        lastPage->next = page;
        lastPage = page;
        ByteReader in(content, kPageChunkSize);
        if (!ReadPageNodeImage(in, page))
            throw ReadFailure{kFileInvalidData};
        page->size = kPageNodeStoredSize;
        if (page->firstSystem > systems || page->systemCount > systems - page->firstSystem)
            throw ReadFailure{kFileInvalidData};
    }

    const uint32_t systemChunk = kSystemNodeStoredSize - kNodeStoredFrom + kSystemEntrySize * rows;
    SystemNode* lastSystem = &h.systemHead;
    std::vector<uint8_t>& buffer = WorkBuffer(r, systemChunk);
    for (uint16_t i = 0; i < systems; ++i) {
        const Frame frame = ReadFrame(r);
        if (frame.size != systemChunk)
            throw ReadFailure{kFileInvalidData};
        ReadExact(r, buffer.data(), systemChunk);
        uint8_t* content = buffer.data();
        if (r.other) {
            for (size_t offset : {6, 8, 10, 12, 16, 18})
                SwapAt(content, systemChunk, offset - kNodeStoredFrom);
            for (int e = 0; e < rows; ++e) {
                uint8_t* entry = content + kSystemEntriesAt - kNodeStoredFrom + kSystemEntrySize * e;
                for (size_t offset : {10, 12, 14, 16, 18, 20})
                    SwapAt(entry, kSystemEntrySize, offset);
            }
        }
        const size_t nodeSize = sizeof(SystemNode) + sizeof(SystemStaffEntry) * rows;
        auto* system = static_cast<SystemNode*>(AllocHeapBlock(static_cast<int32_t>(nodeSize)));
        if (!system)
            throw ReadFailure{kFileOutOfMemory};
        lastSystem->next = system;
        lastSystem = system;
        system->entries = reinterpret_cast<SystemStaffEntry*>(system + 1);
        ByteReader in(content, systemChunk);
        if (!ReadSystemNodeImage(in, system, static_cast<size_t>(rows)))
            throw ReadFailure{kFileInvalidData};
        system->size = static_cast<uint16_t>(systemChunk + kNodeStoredFrom);
        if (system->page >= pages || system->firstMeasure < 0 || system->firstMeasure >= measures ||
            system->measureCount < 0 || system->measureCount > measures - system->firstMeasure)
            throw ReadFailure{kFileInvalidData};
        for (int e = 0; e < rows; ++e) {
            if ((system->entries[e].staffRow & 0x3F) >= h.staffCount)
                throw ReadFailure{kFileInvalidData};
        }
    }
}

// ---------------------------------------------------------------------------
// Measures

// The other byte order: the multi-byte fields of one measure's header (the
// 54 stored bytes, node offset 6 at 0) and of its event records.
void SwapMeasureFields(uint8_t* content, size_t capacity)
{
    const size_t headerSize = kMeasureAttributesFileSize;
    for (size_t offset : {6, 10, 12, 22, 30, 36, 38, 34, 40})
        SwapAt(content, headerSize, offset - kNodeStoredFrom);
    Swap32At(content, headerSize, 26 - kNodeStoredFrom);

    uint8_t* area = content + headerSize;
    size_t at = 0;
    // The end marker reads alike in both orders.
    while (at + 4 <= capacity && EventTime(area + at) != kEventListEnd) {
        const size_t length = EventLength(area + at);
        if (length < kEventHeadLength || (length & 1) || at + length > capacity)
            break;
        SwapEventWords(area + at, length);
        at += length;
    }
}

// Walks an event area as the program will: every record must lie inside the
// capacity, the list must end inside it, and each record must name a staff
// and row of the score and be as long as its kind needs.
bool IsValidEventArea(const uint8_t* area, size_t capacity, const StaffRecord* staves, int staffCount)
{
    size_t at = 0;
    int records = 0;
    for (;;) {
        if (at + 2 > capacity)
            return false;
        if (EventTime(area + at) == kEventListEnd)
            return true;
        if (at + 4 > capacity)
            return false;
        const size_t length = EventLength(area + at);
        if (length == 0)
            return true;
        if (length < kEventHeadLength || (length & 1) || at + length > capacity || ++records > kMaxRecordsPerMeasure)
            return false;
        const uint8_t* e = area + at;
        const int staff = EventStaff(e);
        if (staff >= staffCount || EventRow(e) >= staves[staff].rows)
            return false;
        if (length < ShortestEventLength(e, length))
            return false;
        at += length;
    }
}

void ReadMeasures(Reader& r)
{
    ScoreHeader& h = CurrentDocument->header;
    const uint16_t count = h.measureCount;
    for (uint16_t i = 0; i < count; ++i) {
        const Frame frame = ReadFrame(r);
        if (frame.size < kMinEventCapacity || frame.size > kMaxEventAreaCapacity)
            throw ReadFailure{kFileInvalidData};
        const uint16_t capacity = static_cast<uint16_t>(frame.size);
        const uint32_t bytes = kMeasureAttributesFileSize + capacity;
        std::vector<uint8_t>& buffer = WorkBuffer(r, bytes);
        ReadExact(r, buffer.data(), bytes);
        if (r.other)
            SwapMeasureFields(buffer.data(), capacity);
        const uint8_t* area = buffer.data() + kMeasureAttributesFileSize;
        if (!IsValidEventArea(area, capacity, CurrentStaves, h.staffCount))
            throw ReadFailure{kFileInvalidData};

        MeasureNode* node = InsertMeasureNode(kDocumentList, static_cast<int16_t>(i), capacity);
        if (!node)
            throw ReadFailure{kFileOutOfMemory};
        ByteReader in(buffer.data(), kMeasureAttributesFileSize);
        if (!ReadMeasureAttributesImage(in, &node->attr))
            throw ReadFailure{kFileInvalidData};
        node->attr.capacity = capacity;
        memcpy(MeasureEvents(node), area, capacity);
        AdvanceBusyCursor();
    }
}

// ---------------------------------------------------------------------------
// Sections

uint16_t CheckedScale(int value)
{
    return value < kMinScale || value > kMaxScale ? kDefaultScale : static_cast<uint16_t>(value);
}

void ReadPrintSection(Reader& r)
{
    ScoreDocument* doc = CurrentDocument;
    Frame frame;
    if (!TakeSection(r, "PREC", &frame)) {
        doc->header.printScale = CheckedScale(doc->header.printScale);
        return;
    }
    const uint8_t* content = ReadSectionContent(r, frame.size, kMaxPrintSectionSize);
    uint8_t* record = reinterpret_cast<uint8_t*>(DocumentPrintRecord(doc));
    const size_t recordSize = doc->printRecordSize;
    if (!content || r.other) {
        // The other platform's print settings are of no use here.
        doc->header.printScale = kDefaultScale;
    } else {
        size_t copy = frame.size == recordSize ? recordSize : kPrintRecordPublicSize;
        copy = std::min(copy, std::min<size_t>(frame.size, recordSize));
        memcpy(record, content, copy);
        int scale = frame.size >= kDevModeScaleOffset + 2 ? EvI16(content, kDevModeScaleOffset) : 0;
        doc->header.printScale = CheckedScale(scale);
        if (recordSize >= kDevModeScaleOffset + 2)
            SetEvU16(record, kDevModeScaleOffset, kDefaultScale);
    }
    ReadPaperList(DocumentPrintRecord(doc));
}

// The other byte order: the words of the text items' heads and of the
// layout defaults.
void SwapSettingsFields(uint8_t* s)
{
    for (int item = 0; item < kScoreTextItems; ++item) {
        uint8_t* t = s + item * sizeof(ScoreTextItem);
        if (item < kCopyrightItem) {
            for (size_t offset : {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 22, 24})
                SwapAt(t, sizeof(ScoreTextItem), offset);
        } else {
            for (size_t offset = 0; offset <= 18; offset += 2)
                SwapAt(t, sizeof(ScoreTextItem), offset);
        }
    }
    for (size_t offset = 21120; offset < 21220; offset += 2)
        SwapAt(s, kSettingsSectionSize, offset);
}

void ReadSettingsSection(Reader& r)
{
    Frame frame;
    if (!TakeSection(r, "TITL", &frame))
        return;
    if (frame.size != kSettingsSectionSize)
        throw ReadFailure{kFileInvalidData};
    const uint8_t* content = ReadSectionContent(r, frame.size, kSettingsSectionSize);
    if (!content)
        return;
    std::vector<uint8_t> image(content, content + kSettingsSectionSize);
    image.resize(sizeof(ScoreSettings), 0);
    if (r.other)
        SwapSettingsFields(image.data());
    ByteReader in(image.data(), image.size());
    if (!ReadScoreSettingsImage(in, CurrentSettings))
        throw ReadFailure{kFileInvalidData};
}

// A styled-text record of `length` bytes: its runs and styles inside it, its
// text ending inside it, each run naming one of its styles.
bool IsValidStyledText(const uint8_t* text, size_t length)
{
    if (length < 6)
        return false;
    const size_t runs = EvU16(text, 0);
    const size_t styles = EvU16(text, 2);
    const size_t head = 4 + 4 * runs + 6 * styles;
    if (head + 2 > length)
        return false;
    size_t chars = 0;
    while (EvU16(text, static_cast<int>(head + 2 * chars)) != 0) {
        ++chars;
        if (head + 2 * chars + 2 > length)
            return false;
    }
    for (size_t run = 0; run < runs; ++run) {
        if (EvU16(text, static_cast<int>(4 + 4 * run + 2)) >= styles)
            return false;
        if (EvU16(text, static_cast<int>(4 + 4 * run)) > chars)
            return false;
    }
    return true;
}

void ReadTextSection(Reader& r)
{
    Frame frame;
    if (!TakeSection(r, "TEXT", &frame))
        return;
    if (Remaining(r) < kTextPoolHeadSize) {
        r.endReached = true;
        return;
    }
    uint8_t head[kTextPoolHeadSize];
    ReadExact(r, head, kTextPoolHeadSize);
    const uint16_t changed = Read16(r, head);
    const uint16_t count = Read16(r, head + 2);
    const int32_t total = static_cast<int32_t>(Read32(r, head + 4));
    TextPool* pool = CurrentTextPool;
    pool->changed = changed;
    if (count == 0 && total == 0)
        return;
    if (count == 0 || total <= 0)
        throw ReadFailure{kFileInvalidData};
    // More text than a pool holds (compaction gathers it in kTextPoolLimit
    // bytes) is not a file the program writes.
    if (static_cast<size_t>(total) > kTextPoolLimit)
        throw ReadFailure{kFileInvalidData};
    if (static_cast<uint64_t>(total) > Remaining(r)) {
        r.endReached = true;
        return;
    }

    auto* items = static_cast<uint8_t*>(AllocHeapBlock(total));
    auto** index = static_cast<uint8_t**>(AllocHeapBlock(static_cast<int32_t>(count * sizeof(uint8_t*))));
    if (!items || !index) {
        FreeHeapBlock(items);
        FreeHeapBlock(index);
        throw ReadFailure{kFileOutOfMemory};
    }
    try {
        ReadExact(r, items, static_cast<uint32_t>(total));
        // Every item, with its length word, inside the total; the items fill
        // it exactly; each a sound styled text.
        size_t at = 0;
        for (uint16_t i = 0; i < count; ++i) {
            if (at + 2 > static_cast<size_t>(total))
                throw ReadFailure{kFileInvalidData};
            if (r.other)
                SwapAt(items, static_cast<size_t>(total), at);
            const size_t length = EvU16(items, static_cast<int>(at));
            if (at + 2 + length > static_cast<size_t>(total) || !IsValidStyledText(items + at + 2, length))
                throw ReadFailure{kFileInvalidData};
            at += 2 + length;
        }
        if (at != static_cast<size_t>(total))
            throw ReadFailure{kFileInvalidData};
    } catch (const ReadFailure&) {
        FreeHeapBlock(items);
        FreeHeapBlock(index);
        throw;
    }
    pool->items = items;
    pool->index = index;
    pool->roomItems = nullptr;
    pool->roomIndex = nullptr;
    pool->itemRoom = 0;
    pool->indexRoom = 0;
    pool->count = count;
    pool->total = total;
    TextPoolReindex();
}

void ReadFontSection(Reader& r)
{
    if (r.other && r.version <= 0x305)
        return;
    Frame frame;
    if (!TakeSection(r, "FONT", &frame))
        return;
    const uint8_t* content = ReadSectionContent(r, frame.size, kMaxFontSectionSize);
    if (!content)
        return;
    try {
        r.fontNames.assign(frame.size / 2 + 1, 0);
    } catch (const std::bad_alloc&) {
        throw ReadFailure{kFileOutOfMemory};
    }
    for (uint32_t i = 0; i + 1 < frame.size; i += 2)
        r.fontNames[i / 2] = static_cast<wchar_t>(EvU16(content, static_cast<int>(i)));
    // The list keeps only what ends with a NUL inside the section.
    r.fontNames.resize(frame.size / 2);
}

// The colours of a file without a COLR section (or one cut short): the new
// document's, with the choices cleared.
void ApplyColorDefaults(ColorSettings& colors)
{
    memset(colors.choice + 6, 0, 8 + 64);
    colors.choice[3] = 2;
    colors.choice[4] = 0;
    colors.choice[5] = 1;
}

// 0, or -1 for counts out of range. A content too short for its counts is
// invalid data.
int ReadColorSection(const Reader& r, const uint8_t* content, uint32_t size, ColorSettings& colors)
{
    if (size < 6)
        throw ReadFailure{kFileInvalidData};
    const uint8_t a = content[0];
    const uint8_t b = content[1];
    const uint8_t c = content[2];
    if (a > kMaxColorChoices || b > kMaxColorTableBytes || c > kMaxCustomColors)
        return -1;
    const size_t entry = r.other ? 6 : 4;
    if (6u + a + b + entry * c > size)
        throw ReadFailure{kFileInvalidData};

    const ColorSettings defaults = colors;
    memcpy(colors.choice + 3, content + 3, 3);
    memcpy(colors.choice + 6, content + 6, a);
    memcpy(colors.choice + 14, content + 6 + a, b);
    const uint8_t* custom = content + 6 + a + b;
    bool allBlank = true;
    for (size_t i = 0; i < c; ++i) {
        const uint8_t* e = custom + entry * i;
        if (r.other ? (e[1] || e[3] || e[5]) : e[0] != 0)
            allBlank = false;
    }
    if (c > 0 && allBlank) {
        colors = defaults;
        return 0;
    }
    for (size_t i = 0; i < c; ++i) {
        const uint8_t* e = custom + entry * i;
        colors.custom[i] = r.other ? RGB(e[1], e[3], e[5]) : (e[0] | e[1] << 8 | e[2] << 16 | e[3] << 24);
    }
    return 0;
}

void ReadColorsSection(Reader& r)
{
    ColorSettings& colors = *CurrentColors;
    Frame frame;
    if (!TakeSection(r, "COLR", &frame)) {
        if (r.endReached || !VersionHasColors(r.original.version))
            ApplyColorDefaults(colors);
        return;
    }
    const uint8_t* content = ReadSectionContent(r, frame.size, kMaxOtherSectionSize);
    if (!content) {
        ApplyColorDefaults(colors);
        return;
    }
    if (ReadColorSection(r, content, frame.size, colors) != 0)
        throw ReadFailure{kFileUnsupported};
}

bool SameDrumMaps(const DrumMap& stored, const DrumNameBlock& storedNames, int candidate)
{
    if (!DrumMapTable || GlobalSize(DrumMapTable) < (static_cast<size_t>(candidate) + 1) * sizeof(DrumMap))
        return false;
    const auto* maps = static_cast<const DrumMap*>(GlobalLock(DrumMapTable));
    if (!maps)
        return false;
    const DrumMap loadedMap = maps[candidate];
    GlobalUnlock(DrumMapTable);
    const DrumMap* loaded = &loadedMap;
    auto used = [&](int note) {
        const int slot = static_cast<int8_t>(stored.entry[note][1]);
        return slot >= -1 && slot <= 14 && stored.slot[slot + 1] > -1;
    };
    for (int note = 0; note < 128; ++note) {
        if (used(note) && memcmp(stored.entry[note], loaded->entry[note], 2) != 0)
            return false;
    }
    LoadDrumMap(candidate);
    if (!DrumNameTable || DrumNameTable->loadedMap != candidate)
        return false;
    if (memcmp(storedNames.mapName, DrumNameTable->mapName, sizeof storedNames.mapName) != 0)
        return false;
    for (int note = 0; note < 128; ++note) {
        if (used(note) &&
            memcmp(storedNames.noteNames[note], DrumNameTable->noteNames[note], sizeof storedNames.noteNames[note]) != 0)
            return false;
    }
    return true;
}

// Installs a drum map of the file that no loaded map matches, under the next
// free number; kNone16 when the table has no room or memory is short.
uint16_t InstallDrumMap(const DrumMap& stored, const DrumNameBlock& names)
{
    if (DrumMapCount < 0 || DrumMapCount >= kMaxDrumMaps || !DrumNameTable)
        return kNone16;
    const size_t needed = (static_cast<size_t>(DrumMapCount) + 1) * sizeof(DrumMap);
    HGLOBAL table = DrumMapTable ? DrumMapTable : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, needed);
    if (!table)
        return kNone16;
    if (GlobalSize(table) < needed) {
        HGLOBAL grown = GlobalReAlloc(table, needed, GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown)
            return kNone16;
        table = grown;
    }
    DrumMapTable = table;
    auto* maps = static_cast<DrumMap*>(GlobalLock(table));
    if (!maps)
        return kNone16;
    const uint16_t number = static_cast<uint16_t>(DrumMapCount);
    maps[number] = stored;
    RebuildDrumMapSlotIndex(&maps[number]);
    GlobalUnlock(table);
    *DrumNameTable = names;
    DrumNameTable->loadedMap = number;
    // The map has no definition file: it keeps the names it brought.
    KeepDrumMapNames(number, names);
    ++DrumMapCount;
    return number;
}

void ReadDrumSection(Reader& r)
{
    DrumMapList.count = 0;
    Frame frame;
    if (!TakeSection(r, "DRUM", &frame))
        return;
    if (frame.size % kDrumSectionEntrySize != 0 || frame.size / kDrumSectionEntrySize > kMaxDrumMapList)
        throw ReadFailure{kFileInvalidData};
    const uint8_t* content = ReadSectionContent(r, frame.size, kDrumSectionEntrySize * kMaxDrumMapList);
    if (!content)
        return;
    const uint32_t count = frame.size / kDrumSectionEntrySize;
    std::vector<uint16_t> numbers;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = content + i * kDrumSectionEntrySize;
        DrumNameBlock names;
        memcpy(&names, entry, sizeof names);
        DrumMap map;
        memcpy(&map, entry + kDrumNameBlockSize, sizeof map);
        for (const auto& note : map.entry) {
            const int slot = static_cast<int8_t>(note[1]);
            if (slot < -1 || slot > 14)
                throw ReadFailure{kFileInvalidData};
        }
        uint16_t number = kNone16;
        for (int candidate = 0; candidate < DrumMapCount && number == kNone16; ++candidate) {
            if (SameDrumMaps(map, names, candidate))
                number = static_cast<uint16_t>(candidate);
        }
        if (number == kNone16)
            number = InstallDrumMap(map, names);
        numbers.push_back(number);
    }
    DrumMapList.count = static_cast<uint16_t>(numbers.size());
    std::copy(numbers.begin(), numbers.end(), DrumMapList.numbers);
}

void ReadWindowSection(Reader& r)
{
    Frame frame;
    if (!TakeSection(r, "WINI", &frame))
        return;
    const uint8_t* content = ReadSectionContent(r, frame.size, kMaxOtherSectionSize);
    if (!content)
        return;
    const bool wide = r.revision >= kFileRevision;
    const uint32_t needed = wide ? kWindowMaximized : kOldWindowSectionSize;
    if (frame.size < needed)
        throw ReadFailure{kFileInvalidData};

    ScoreDocument* doc = CurrentDocument;
    ViewState& view = doc->view;
    const uint16_t lastMeasure = static_cast<uint16_t>(doc->header.measureCount - 1);
    if (r.mode != 1) {
        const uint16_t caret = Read16(r, content + kWindowCaretMeasure);
        r.caretMeasure = caret > lastMeasure ? lastMeasure : caret;
        const uint16_t voice = Read16(r, content + kWindowVoice);
        view.currentVoice = voice > 7 ? 0 : voice;
        view.singleVoiceMode = voice != 0 && voice <= 7 ? 7 : 0;
        r.linearView = Read16(r, content + kWindowLinearView) ? 1 : 0;
        const int16_t zoom = static_cast<int16_t>(Read16(r, content + kWindowZoom));
        if (zoom > 0 || zoom == kZoomFitWidth || zoom == kZoomFitPage)
            view.zoom = static_cast<uint16_t>(zoom);
    }
    int32_t rect[4];   // top, left, bottom, right
    for (int i = 0; i < 4; ++i) {
        rect[i] = wide ? static_cast<int32_t>(Read32(r, content + kWindowRect + 4 * i))
                       : static_cast<int16_t>(Read16(r, content + kWindowRect + 2 * i));
    }
    if (wide) {
        int32_t printable[4];
        for (int i = 0; i < 4; ++i)
            printable[i] = static_cast<int32_t>(Read32(r, content + kWindowPrintable + 4 * i));
        view.pageFrame[0] = printable[1];
        view.pageFrame[1] = printable[0];
        view.pageFrame[2] = printable[3];
        view.pageFrame[3] = printable[2];
        const DEVMODEW* print = DocumentPrintRecord(doc);
        if (doc->printRecordSize >= offsetof(DEVMODEW, dmPaperWidth) + sizeof(short)) {
            const double percent = doc->header.printScale ? doc->header.printScale : kDefaultScale;
            view.pageHeight = static_cast<int16_t>(print->dmPaperLength * 72 / (2.54 * percent) + 0.5);
            view.pageWidth = static_cast<int16_t>(print->dmPaperWidth * 72 / (2.54 * percent) + 0.5);
        }
    }
    r.maximise = frame.size <= kWindowMaximized || Read16(r, content + kWindowMaximized) != 0;
    if (rect[0] > 0 && rect[2] > 0) {
        int32_t* saved = WindowTable[CurrentDocumentIndex].rect;
        saved[0] = rect[1];
        saved[1] = rect[0];
        saved[2] = rect[3];
        saved[3] = rect[2];
    }
}

void ReadOmsdSection(Reader& r)
{
    Frame frame;
    if (!TakeSection(r, "OMSD", &frame))
        return;
    if (frame.size > Remaining(r)) {
        r.endReached = true;
        return;
    }
    SkipBytes(r, frame.size);
}

void ReadSections(Reader& r)
{
    ReadPrintSection(r);
    ReadSettingsSection(r);
    ReadTextSection(r);
    ReadFontSection(r);
    ReadColorsSection(r);
    ReadDrumSection(r);
    ReadWindowSection(r);
    ReadOmsdSection(r);
}

// ---------------------------------------------------------------------------
// After reading

// A live text block whose pool index is 0xFFFF, what a full pool answers,
// stands for a text that did not fit: such a file holds more text than a
// pool does and is refused as one whose text pool passes its limit (status
// 13) rather than read with the block dropped without a word. (Blocks naming records that a file cut short or damaged
// lacks are dropped as blocks off the page are, by ValidateTextBlocks.)
void CheckTextBlockTexts()
{
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        const uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            const uint8_t* block = area + at;
            if (EventDeleted(block) || !IsTextBlock(block) || length < kTextBlockLength)
                continue;
            if (EvU16(block, kTextBlockPoolIndex) == kNone16)
                throw ReadFailure{kFileInvalidData};
        }
    }
}

void FinishDocument(Reader& r)
{
    ScoreDocument* doc = CurrentDocument;
    CheckTextBlockTexts();
    ComputePageMetrics();
    AdvanceBusyCursor();
    ScoreReading.textCompaction = 0;
    RemapScoreFonts();
    ValidateTextBlocks();
    RestoreDrumMapIndices();
    if (ScoreReading.textCompaction)
        TextPoolCompact();
    AdvanceBusyCursor();
    if (r.other)
        LayOutPageSystems(1);

    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    doc->header.modified = 0;
    doc->header.version = kFormatVersion;
    LayOutPageSystems(1);
    ReflowSystems();
    if (r.mode == 0 && doc->header.scoreTitle[0] && doc->file) {
        doc->file->CloseWinFile();
        ClearStoredTitle();
        doc->file->OpenExistingFile(1);
    }
    int show = 1;
    if (r.mode == 2)
        show = r.maximise ? 3 : 1;
    else if (!ActiveScoreWindow || IsZoomed(ActiveScoreWindow))
        show = 3;
    OpenScoreView(show);
    // A file of an older layout is not saved over: the score asks for a new
    // name. Below the current version the revision byte means nothing, so
    // the version decides first. The file object stays with the caller.
    if (IsOlderScoreLayout(r.original.version, r.original.revision) && doc->file) {
        doc->file = nullptr;
        CurrentFile = nullptr;
    }
    if (r.linearView) {
        doc->view.linearView = 0;
        ToggleLinearView();
    }
    if (r.caretMeasure) {
        doc->view.caretMeasure = r.caretMeasure;
        RevealCaret(static_cast<int16_t>(r.caretMeasure));
    }
}

// Throws away what a failed read built. The file object stays with the caller.
void DropDocument(Reader& r)
{
    if (!r.documentMade)
        return;
    if (r.revert) {
        EndFreshDocument(0);
        return;
    }
    if (CurrentDocument) {
        CurrentDocument->header.measureCount = 0;
        CurrentDocument->file = nullptr;
        CurrentFile = nullptr;
    }
    CloseCurrentDocument();
    if (r.previousDocument < kMaxDocuments && DocumentSlots[r.previousDocument])
        SelectDocument(r.previousDocument);
}

void ReadWholeFile(Reader& r, CWinFile* file, TemporaryCopy& copy)
{
    AdvanceBusyCursor();
    CheckLowMemory();

    uint16_t status = file->OpenExistingFile(0);
    if (status != kFileOk)
        throw ReadFailure{status};
    r.file = file;
    uint8_t signature[4] = {};
    status = file->ReadFileBytes(4, signature, nullptr);
    if (status == kFileOk)
        status = file->SeekFile(0);
    if (status != kFileOk)
        throw ReadFailure{status};
    if (!OneOf(signature, kPlainSignatures)) {
        file->CloseWinFile();
        status = copy.Make(file->GetFilePath());
        if (status != kFileOk)
            throw ReadFailure{status};
        r.file = copy.File();
    }
    status = r.file->GetFileLength(&r.length);
    if (status != kFileOk)
        throw ReadFailure{status};
    WorkBuffer(r, kWorkBufferSize);

    ChooseLayout(r);
    ReadHeader(r);
    if (!IsCurrentLayout(r.header.version, r.header.modified))
        throw ReadFailure{kFileUnsupported};

    int32_t needKB = r.header.sizeKB;
    if (r.revert && CurrentDocument)
        needKB -= EstimateDocumentSizeKB();
    if (needKB > 0 && !HasFreeMemory(needKB * 1024))
        throw ReadFailure{kFileOutOfMemory};

    MakeDocument(r, file);
    ScoreReading.version = r.original.version;
    ScoreReading.revision = r.original.revision;
    ScoreReading.otherOrder = r.original.otherOrder ? 1 : 0;

    ReadStaffTable(r);
    ReadPagesAndSystems(r);
    for (SystemNode* s = CurrentDocument->header.systemHead.next; s; s = s->next)
        s->entries = reinterpret_cast<SystemStaffEntry*>(s + 1);
    ReadMeasures(r);
    ReadSections(r);

    ScoreReading.fontNames = r.fontNames.empty() ? nullptr : r.fontNames.data();
    ScoreReading.fontNameChars = static_cast<uint32_t>(r.fontNames.size());
    FinishDocument(r);
}

} // namespace

ReadBufferState ReadBuffer;

uint8_t* AllocReadBuffer()
{
    if (!ReadBuffer.data)
        ReadBuffer.data = static_cast<uint8_t*>(AllocHeapBlock(kReadBufferSize));
    if (!ReadBuffer.data)
        FileStatus = kFileOutOfMemory;
    return ReadBuffer.data;
}

void ReleaseReadBuffer()
{
    FreeHeapBlock(ReadBuffer.data);
    ReadBuffer = ReadBufferState{};
}

void ClampStaffListIndex()
{
    // Device numbers are rows of the definitions found at the last scan; a
    // staff whose first voice names a row that does not exist takes row 0.
    const int count = MidiDeviceList.count;
    if (count == 0 || !CurrentDocument || !CurrentStaves)
        return;
    for (int staff = 0; staff < CurrentDocument->header.staffCount; ++staff)
        if (CurrentStaves[staff].device[0] >= count)
            CurrentStaves[staff].device[0] = 0;
}

int ReadScoreFile(CWinFile* file, int revert, int mode)
{
    if (!file)
        return 0;
    FileStatus = kFileOk;
    ScoreReading = ScoreReadState{};
    Reader r;
    r.revert = revert && CurrentDocument ? 1 : 0;
    r.mode = r.revert ? 0 : mode;
    TemporaryCopy copy;
    uint16_t status = kFileOk;
    try {
        ReadWholeFile(r, file, copy);
        if (r.revert)
            EndFreshDocument(1);
    } catch (const ReadFailure& failure) {
        status = failure.status == kFileOk ? kFileInvalidData : failure.status;
        DropDocument(r);
    } catch (const std::bad_alloc&) {
        status = kFileOutOfMemory;
        DropDocument(r);
    }
    ScoreReading = ScoreReadState{};
    copy.Release();
    file->CloseWinFile();
    ReleaseReadBuffer();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));

    FileStatus = status;
    if (status == kFileOk) {
        if (WindowTable[kTempoWindow].open && WindowTable[kTempoWindow].window)
            SendMessageW(WindowTable[kTempoWindow].window, kTempoRefreshMessage, 1, 0);
        if (WindowTable[kKeyboardWindow].open && WindowTable[kKeyboardWindow].window)
            SendMessageW(WindowTable[kKeyboardWindow].window, kKeyboardRefreshMessage, 1, 0);
        return 1;
    }
    ShowDiskError(static_cast<int16_t>(status), file->GetFilePath(), kDiskErrorLoading);
    return 0;
}
