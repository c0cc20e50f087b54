// Older score files taken apart in their own layout and put together again as
// the image of a current file.

#include "files/OldScoreVersions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr size_t kHeaderHead = 160;        // bytes with the same meaning in every version
constexpr size_t kPageFixed = 26;          // a page node from its byte 6
constexpr size_t kSystemFixed = 26;        // a system node from its byte 6 up to its entries
constexpr size_t kOldMeasureEntry = 8;     // below 0x190: per measure of a system
// The shortest record: the common head up to the horizontal position.
constexpr size_t kMinStoredRecord = 10;     // without the colour bytes
constexpr size_t kMinColouredRecord = 12;
constexpr size_t kMaxDrumMaps = 200;
constexpr uint16_t kFirstTitleVersion = 0x110;
constexpr uint16_t kFirstTextVersion = 0x130;
constexpr uint16_t kFirstPageBlockVersion = 0x121;
// Other-order files up to and including this version are parsed without looking for a FONT
// section.
constexpr uint16_t kLastUnfontedOtherOrder = 0x305;

// An offset whose two bytes do not both fit is skipped silently. Callers can therefore pass the
// field offsets of a full layout, and a shorter node swaps just the fields it has.
void SwapAt(uint8_t* p, size_t size, size_t offset)
{
    if (offset + 2 <= size)
        std::swap(p[offset], p[offset + 1]);
}

bool TagIs(const uint8_t* tag, const char* name)
{
    return std::memcmp(tag, name, 4) == 0;
}

// A staff record as a new document has it before a file is read into it.
StaffRecord NewStaffRecord(size_t staff)
{
    StaffRecord record{};
    char id[8];
    // The remainder keeps the number to two digits, so the text is four characters long: staff 3
    // gives "TK03". The four bytes are then copied without the terminator.
    snprintf(id, sizeof id, "TK%02u", static_cast<unsigned>(staff % 100));
    std::memcpy(record.chunkId, id, 4);
    record.length = sizeof(StaffRecord);
    record.tablature = PreferenceTablature;
    record.drumMap = -1;
    // Staff numbers count from zero here, so this is the second staff.
    if (staff == 1)
        record.clef[1] = 1;
    return record;
}

// Reads older layouts out of a file image; every read is bounded by the image.
class OldScoreParser {
public:
    // info_ is bound to parts->info, so what ParseHeader finds out is visible to the owner of the
    // parts even when a later stage fails. The data and the parts must outlive the parser.
    OldScoreParser(const uint8_t* data, size_t size, OlderScoreParts* parts)
        : data_(data), size_(size), parts_(parts), info_(parts->info)
    {
    }

    // The order is fixed. Every stage starts at the position where the previous one stopped, and
    // the later stages need the byte order, version and counts that ParseHeader stores. The first
    // status other than zero ends the parse.
    uint16_t Parse()
    {
        uint16_t status = ParseHeader();
        if (!status)
            status = ParseStaves();
        if (!status)
            status = ParsePages();
        if (!status)
            status = ParseSystems();
        if (!status)
            status = ParseMeasures();
        if (!status)
            status = ParseSections();
        return status;
    }

private:
    // For bytes still in file order; it depends on otherOrder, which ParseHeader sets. Buffers
    // that were already swapped are read with EvU16 instead, since coming here would swap them
    // twice.
    uint16_t U16(const uint8_t* p) const
    {
        return info_.otherOrder ? static_cast<uint16_t>((p[0] << 8) | p[1]) : EvU16(p, 0);
    }
    uint32_t U32(const uint8_t* p) const
    {
        return info_.otherOrder ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                                : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    }
    const uint8_t* Take(size_t count)
    {
        // Comparing with the remaining bytes, rather than adding count to at_, keeps a huge count
        // from wrapping round. It needs at_ to be no greater than size_. A failed take leaves the
        // position where it was.
        if (count > size_ - at_)
            return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += count;
        return p;
    }

    uint16_t ParseHeader()
    {
        uint8_t* image = parts_->header;
        const uint8_t* head = Take(kHeaderHead);
        if (!head)
            return kFileEndOfFile;
        std::memcpy(image, head, kHeaderHead);
        // The ticks per quarter serve as the byte order mark: if the field does not give the
        // expected constant when read natively, the whole file is taken to be in the other order.
        info_.otherOrder = EvU16(head, 44) != kScoreTicksPerQuarter;
        if (info_.otherOrder) {
            std::reverse(image + 4, image + 8);
            // Bytes 50, 51, 61, 62 and 63 are used as single bytes and stay as they are. The
            // 16-bit staff count that older headers keep at 50 is dealt with further down.
            for (size_t offset : {40, 42, 44, 46, 48, 52})
                std::swap(image[offset], image[offset + 1]);
        }
        // The version must be read from the swapped copy, and before the tail, because the length
        // of the tail depends on it.
        info_.version = EvU16(image, 40);
        info_.revision = image[62];
        const size_t length = info_.version >= kFormatVersion ? kScoreHeaderFileSize : OldHeaderLength(info_.version);
        const uint8_t* tail = Take(length - kHeaderHead);
        if (!tail)
            return kFileEndOfFile;
        PlaceOldHeaderTail(info_.version, tail, length - kHeaderHead, image);

        if (info_.version < kFirstRowsVersion) {
            // The count is read from the raw head, where byte 50 is still in file order. It is
            // checked as a whole 16-bit value because after the merge it is used as the single
            // byte image[50].
            if (U16(head + 50) > kMaxStaves)
                return kFileInvalidData;
            MergeOldStaffCount(image, info_.otherOrder);
        }
        // A score needs at least one system (46), one page (48) and one measure (52). These counts
        // drive the loops of the later stages.
        if (EvU16(image, 46) < 1 || EvU16(image, 48) < 1 || EvU16(image, 52) < 1 || image[50] > kMaxStaves)
            return kFileInvalidData;
        // Headers from before kFirstRowsVersion may pass with no staves at all; newer ones may
        // not.
        if (info_.version >= kFirstRowsVersion && image[50] < 1)
            return kFileInvalidData;
        if (info_.version < 0x29B) {
            // Older headers kept four option bits in bits 3 to 6 of the flags.
            const uint8_t flags = image[61];
            // The four bits move to the low half of byte 63, whose high half is kept, and byte 61
            // keeps just its low three bits. Flags of 0x5A put 0xB into the low half of byte 63
            // and leave 0x02 in byte 61; bit 7 is dropped.
            image[63] = static_cast<uint8_t>((image[63] & 0xF0) | ((flags >> 3) & 0x0F));
            image[61] = flags & 0x07;
        }
        return kFileOk;
    }

    uint16_t ParseStaves()
    {
        const size_t count = parts_->header[50];
        const size_t recordSize = OldStaffRecordSize(info_.version, info_.revision);
        for (size_t staff = 0; staff < count; ++staff) {
            ByteReader in(data_ + at_, size_ - at_);
            // Starting from the defaults of a new document gives a value to a field that the
            // conversion does not set.
            StaffRecord record = NewStaffRecord(staff);
            if (!ConvertOldStaffRecord(in, info_, &record))
                return kFileEndOfFile;
            // The reader above has a position of its own, so at_ is moved here, by the stored
            // record size of this version and revision.
            at_ += recordSize;
            parts_->staves.push_back(record);
        }
        return kFileOk;
    }

    // The 8-byte frame of a chunk: the low 16 bits of its size.
    bool ChunkSize(size_t* size)
    {
        // Pages, systems and measures are found by their order and the counts in the header; the
        // tag in the first four bytes is not compared.
        const uint8_t* frame = Take(8);
        if (!frame)
            return false;
        *size = U32(frame + 4) & 0xFFFF;
        return true;
    }

    // A page or system chunk: its frame and content; null when the file ends.
    const uint8_t* Chunk(size_t* size)
    {
        // A size of zero still gives a pointer that is not null, so an empty chunk is not mistaken
        // for the end of the file.
        return ChunkSize(size) ? Take(*size) : nullptr;
    }

    uint16_t ParsePages()
    {
        const size_t count = EvU16(parts_->header, 48);
        for (size_t page = 0; page < count; ++page) {
            size_t size = 0;
            const uint8_t* content = Chunk(&size);
            if (!content)
                return kFileEndOfFile;
            std::vector<uint8_t> node(content, content + size);
            if (info_.otherOrder)
                for (size_t offset : {0, 2, 4, 6, 12})
                    SwapAt(node.data(), node.size(), offset);
            // In these versions a page with a nonzero field at 4 is followed by a block whose
            // length stands at 6. The block has to be stepped over although its content is not
            // used, or the next frame would be read from inside it. Both fields must already be in
            // native order.
            if (info_.version < kFirstPageBlockVersion && node.size() >= 8 && EvU16(node.data(), 4) != 0) {
                if (!Take(EvU16(node.data(), 6)))
                    return kFileEndOfFile;
                // The block is dropped, so the two fields that announced it are cleared as well.
                std::memset(node.data() + 4, 0, 4);
            }
            // Longer content is cut to the fixed part and shorter content is filled up with zeros,
            // so the stored pages have one size.
            node.resize(kPageFixed, 0);
            parts_->pages.push_back(std::move(node));
        }
        return kFileOk;
    }

    uint16_t ParseSystems()
    {
        const size_t count = EvU16(parts_->header, 46);
        const size_t entrySize = OldRowEntrySize(info_.version);
        for (size_t system = 0; system < count; ++system) {
            size_t size = 0;
            const uint8_t* content = Chunk(&size);
            if (!content)
                return kFileEndOfFile;
            // Checked before the fields are read, as the row calculation below subtracts this
            // fixed part from the size.
            if (size < kSystemFixed)
                return kFileInvalidData;
            std::vector<uint8_t> stored(content, content + size);
            if (info_.otherOrder)
                for (size_t offset : {0, 2, 4, 6, 10, 12})
                    SwapAt(stored.data(), stored.size(), offset);

            // Newer systems hold nothing but row entries after the fixed part, so the size gives
            // their number. A remainder smaller than one entry is ignored.
            size_t rows = (size - kSystemFixed) / entrySize;
            std::vector<uint8_t> measureEntries;
            if (entrySize == kOldMeasureEntry) {
                // The oldest systems hold 8-byte row entries followed by 8-byte measure entries,
                // and the size alone cannot tell the two apart. The rows come from the header and
                // the measures from the system's own field at 12: 3 rows and 4 measures need 26 +
                // 8 * 7 = 82 bytes.
                rows = parts_->header[51];
                const size_t measures = EvU16(stored.data(), 12);
                if (kSystemFixed + kOldMeasureEntry * (rows + measures) > size)
                    return kFileInvalidData;
                const uint8_t* entries = stored.data() + kSystemFixed + kOldMeasureEntry * rows;
                measureEntries.assign(entries, entries + kOldMeasureEntry * measures);
                if (info_.otherOrder)
                    for (size_t m = 0; m < measures; ++m) {
                        // The entries were copied out in file order, so the two 16-bit fields at
                        // the start of each are swapped here.
                        SwapAt(measureEntries.data(), measureEntries.size(), 8 * m);
                        SwapAt(measureEntries.data(), measureEntries.size(), 8 * m + 2);
                    }
            }
            // One entry for each staff row the header counts.
            if (rows != parts_->header[51])
                return kFileInvalidData;

            // Zeroed first, so that a stored entry shorter than SystemStaffEntry leaves zeros
            // behind it.
            std::vector<uint8_t> node(kSystemFixed + sizeof(SystemStaffEntry) * rows, 0);
            std::memcpy(node.data(), stored.data(), kSystemFixed);
            for (size_t row = 0; row < rows; ++row) {
                const uint8_t* from = stored.data() + kSystemFixed + entrySize * row;
                uint8_t* to = node.data() + kSystemFixed + sizeof(SystemStaffEntry) * row;
                if (entrySize == kOldMeasureEntry) {
                    // The 8-byte entries of the oldest systems are not carried
                    // over; the row is shown and numbered later.
                    to[6] = 1;
                    continue;
                }
                // Needs an entry size no larger than SystemStaffEntry, or the copy would run into
                // the next row.
                std::memcpy(to, from, entrySize);
                if (info_.otherOrder)
                    for (size_t offset = 10; offset <= 20; offset += 2)
                        std::swap(to[offset], to[offset + 1]);
            }
            parts_->systems.push_back(std::move(node));
            // One list is added for each system, empty for the newer layouts, so that the same
            // index fits both vectors.
            parts_->systemMeasureEntries.push_back(std::move(measureEntries));
        }
        return kFileOk;
    }

    void SwapMeasureHeader(uint8_t* attr, size_t stored) const
    {
        // Node offsets; the stored header starts at node byte 6.
        std::vector<size_t> fields = {6, 10, 12, 22, 30};
        // Which 16-bit fields exist depends on the version. Node byte 36 is byte 30 of the stored
        // header: the 34-byte headers hold it, while the 26-byte ones end before it.
        if (info_.version >= kFirstSplitHeaderVersion)
            fields.push_back(36);
        if (info_.version >= 0x29D)
            fields.push_back(38);
        if (info_.version >= 0x300)
            fields.push_back(34);
        if (info_.version >= kFirstFullHeaderVersion)
            fields.push_back(40);
        for (size_t field : fields)
            SwapAt(attr, stored, field - 6);
        if (stored >= 24)
            std::reverse(attr + 20, attr + 24);   // the 32-bit position at 26
    }

    uint16_t ParseMeasures()
    {
        const size_t count = EvU16(parts_->header, 52);
        const size_t headerLength = info_.version >= kFormatVersion ? 54 : OldMeasureHeaderLength(info_.version);
        for (size_t measure = 0; measure < count; ++measure) {
            size_t capacity = 0;
            // The size in the frame covers just the record area. The measure header stands between
            // the frame and the area and is not counted: below the first split header version, a
            // size of 100 means 26 + 100 bytes follow. That is why Chunk cannot be used here.
            if (!ChunkSize(&capacity))
                return kFileEndOfFile;
            if (capacity == 0)
                return kFileOutOfMemory;
            const uint8_t* header = Take(headerLength);
            // A missing header and a missing area both end up as a null area, so one test covers
            // both.
            const uint8_t* area = header ? Take(capacity) : nullptr;
            if (!area)
                return kFileEndOfFile;
            OldMeasure node;
            std::memcpy(node.attr, header, headerLength);
            if (info_.otherOrder)
                SwapMeasureHeader(node.attr, headerLength);
            uint16_t status = ReadRecords(area, capacity, &node.events);
            if (status)
                return status;
            parts_->measures.push_back(std::move(node));
        }
        return kFileOk;
    }

    uint16_t ReadRecords(const uint8_t* area, size_t capacity, std::vector<uint8_t>* records) const
    {
        if (info_.version < kFirstSplitHeaderVersion) {
            // This rebuilds the packed records with plain length bytes, so the check at the end
            // can walk the result like that of the newer layouts.
            uint16_t status = ReadOldMeasures(area, capacity, records);
            if (status)
                return status;
        } else {
            size_t at = 0;
            // The walk only measures. It stops at the end mark, at a zero length or when fewer
            // than two bytes are left, and `at` is then the end of the last whole record.
            while (at + 2 <= capacity && EventTime(area + at) != kEventListEnd) {
                if (at + 4 > capacity)
                    return kFileInvalidData;
                const size_t length = area[at + 3];
                if (length == 0)
                    break;
                const size_t shortest =
                    info_.version >= kFirstColourBytesVersion ? kMinColouredRecord : kMinStoredRecord;
                // Odd lengths are refused, and so is a record that runs past the area. The lower
                // bound also makes sure that the walk moves on.
                if (length < shortest || (length & 1) || at + length > capacity)
                    return kFileInvalidData;
                at += length;
            }
            // The end mark is not copied; WriteConvertedScoreImage adds a new one.
            records->assign(area, area + at);
        }
        // Every record as long as its kind in the file's layout; in the other
        // byte order its counts are only read once swapped.
        for (size_t at = 0; at < records->size(); at += (*records)[at + 3]) {
            // The loop steps by the record's own length byte. Both branches above refuse lengths
            // under 10, so it cannot stand still.
            uint8_t* record = records->data() + at;
            const size_t length = record[3];
            // Swapping fails when the record is too short for a field of its kind, and that
            // refuses the whole file.
            if (info_.otherOrder && !SwapEventRecordFields(record, length, info_.version))
                return kFileInvalidData;
            // A record may be longer than its kind needs; just a shorter one is refused.
            if (length < OlderEventShortest(record, length, info_.version))
                return kFileInvalidData;
        }
        return kFileOk;
    }

    // The frame of the next section: the one kept from the previous look,
    // else the next 8 bytes. False at the end of the file.
    bool NextFrame()
    {
        // A frame that did not match the previous tag has already been taken from the file, so
        // reading again would skip it.
        if (framePending_)
            return true;
        // Fewer than eight bytes left over count as the end of the file, not as an error.
        const uint8_t* frame = Take(8);
        if (!frame)
            return false;
        std::memcpy(tag_, frame, 4);
        frameSize_ = U32(frame + 4);
        framePending_ = true;
        return true;
    }

    // The content of the pending frame when it carries the tag; null when
    // another tag stands there (kept for the next section) or the content
    // runs past the end of the file (`ended` set).
    const uint8_t* Section(const char* name, size_t* size, bool* ended)
    {
        *ended = false;
        if (!NextFrame()) {
            *ended = true;
            return nullptr;
        }
        // An absent section is no error. With PREC followed directly by FONT, the look for TITL
        // reads the FONT frame and keeps it, the look for TEXT fails on it too, and the look for
        // FONT then takes it.
        if (!TagIs(tag_, name))
            return nullptr;
        framePending_ = false;
        // Section sizes use the full 32 bits, unlike those of pages, systems and measures.
        const uint8_t* content = Take(frameSize_);
        if (!content) {
            *ended = true;
            return nullptr;
        }
        *size = frameSize_;
        return content;
    }

    // The sections are looked for in one fixed order, and a tag that none of the remaining looks
    // asks for stays pending, so nothing after it is found. Running out of file is a normal end:
    // what was read until then is kept and kFileOk is returned.
    uint16_t ParseSections()
    {
        const uint16_t version = info_.version;
        size_t size = 0;
        bool ended = false;
        const uint8_t* content = Section("PREC", &size, &ended);
        if (ended)
            return kFileOk;
        // The print record of the other byte order is never used.
        if (content && !info_.otherOrder)
            WidenOldPrintRecord(content, size, &parts_->printRecord);

        if (version >= kFirstTitleVersion) {
            content = Section("TITL", &size, &ended);
            if (ended)
                return kFileOk;
            if (content) {
                parts_->settings.reset(new ScoreSettings{});
                // Settings that cannot be converted are dropped and the file is still read,
                // whereas a bad TEXT section below refuses it.
                if (!ConvertOldTitleSection(content, size, info_, parts_->settings.get()))
                    parts_->settings.reset();
            }
        }
        if (version >= kFirstTextVersion) {
            content = Section("TEXT", &size, &ended);
            if (ended)
                return kFileOk;
            // The oldest pools held the plain 8-bit texts of text blocks; they
            // are not carried over.
            if (content && version >= kFirstSplitHeaderVersion) {
                if (!WidenOldTextSection(content, size, info_.otherOrder, &parts_->textSection))
                    return kFileInvalidData;
                parts_->hasText = true;
            }
        }
        // Leaving out the look takes nothing from the file, so a COLR frame standing next is still
        // found.
        if (!info_.otherOrder || version > kLastUnfontedOtherOrder) {
            content = Section("FONT", &size, &ended);
            if (ended)
                return kFileOk;
            if (content) {
                WidenOldFontList(content, size, info_.otherOrder, &parts_->fontList);
                parts_->hasFonts = true;
            }
        }
        const bool oldColours = version == 0x261 || version == 0x262;
        if (version >= kFirstColourBytesVersion || oldColours) {
            content = Section("COLR", &size, &ended);
            if (ended)
                return kFileOk;
            if (content) {
                // Both layouts end in parts_->colors, but these two versions need a conversion,
                // while the later ones are copied nearly as they stand.
                if (oldColours) {
                    if (!ConvertOldColorSection(content, size, info_, parts_->colors))
                        return kFileUnsupported;
                    parts_->hasColors = true;
                } else {
                    uint16_t status = CopyColorSection(content, size);
                    if (status)
                        return status;
                }
            }
        }
        if (version >= kFirstColourBytesVersion) {
            content = Section("DRUM", &size, &ended);
            if (ended)
                return kFileOk;
            if (content) {
                // Tested before the section is widened. The division rounds down, so sections of
                // 201 * 4402 = 884802 bytes or more are refused.
                if (size / 4402 > kMaxDrumMaps)
                    return kFileInvalidData;
                WidenOldDrumSection(content, size, info_.otherOrder, &parts_->drumSection);
                parts_->hasDrums = true;
            }
        }
        if (version == kFormatVersion && info_.revision >= 2) {
            content = Section("WINI", &size, &ended);
            if (ended)
                return kFileOk;
            // A window section that cannot be converted is left out without failing the file.
            if (content)
                parts_->hasWindow = ConvertOldWindowSection(content, size, info_.otherOrder, parts_->window);
        }
        return kFileOk;
    }

    // A colour section of the current layout, brought into the native byte
    // order; the reader checks its counts.
    uint16_t CopyColorSection(const uint8_t* content, size_t size)
    {
        uint8_t* colors = parts_->colors;
        // Cleared first, so a section shorter than ColorSettings leaves zeros at its end; a longer
        // one is cut.
        std::memset(colors, 0, sizeof(ColorSettings));
        std::memcpy(colors, content, std::min(size, sizeof(ColorSettings)));
        parts_->hasColors = true;
        if (!info_.otherOrder)
            return kFileOk;
        const size_t a = content[0], b = size > 1 ? content[1] : 0, c = size > 2 ? content[2] : 0;
        // With these limits the packed colours below end at byte 6 + 8 + 64 + 4 * 16 = 142 at the
        // latest. ColorSettings must be at least that large.
        if (size < 6 || a > 8 || b > 64 || c > 16)
            return kFileUnsupported;
        // The colours follow a 6-byte head and two lists of a and b bytes. With a = 2, b = 4 and c
        // = 3 they start at byte 12, and the section needs 12 + 18 = 30 bytes.
        const size_t from = 6 + a + b;
        if (from + 6 * c > size)
            return kFileInvalidData;
        bool anyColour = false;
        for (size_t i = 0; i < c; ++i) {
            const uint8_t* entry = content + from + 6 * i;
            uint8_t* to = colors + from + 4 * i;
            // A stored colour is three 16-bit values with the high byte first. Their low bytes are
            // packed into four bytes, so entry 1 of the example moves from byte 18 to byte 16. The
            // source is the file content, so packing cannot overwrite entries still to be read.
            to[0] = entry[1];
            to[1] = entry[3];
            to[2] = entry[5];
            to[3] = 0;
            anyColour = anyColour || entry[1] || entry[3] || entry[5];
        }
        // The packed list is shorter than the stored one, and the plain copy made at the start
        // still stands behind it. In the example the colours now end at byte 24, and the rest is
        // cleared.
        std::memset(colors + from + 4 * c, 0, sizeof(ColorSettings) - from - 4 * c);
        // Colours all zero in their low bytes mean the defaults.
        if (!anyColour)
            parts_->hasColors = false;
        return kFileOk;
    }

    const uint8_t* data_;
    size_t size_;
    // Position of the next unread byte, shared by every stage.
    size_t at_ = 0;
    OlderScoreParts* parts_;
    // Refers to parts_->info, not to a copy.
    OlderScoreInfo& info_;
    // The tag and the size belong to the frame read last, and are waiting for a section just while
    // framePending_ is set.
    uint8_t tag_[4] = {};
    uint32_t frameSize_ = 0;
    bool framePending_ = false;
};

// The size is written low byte first whatever the machine, so 0x1234 becomes 34 12 00 00. It does
// not include the eight bytes of the frame.
void Frame(std::vector<uint8_t>& out, const char* tag, size_t size)
{
    out.insert(out.end(), tag, tag + 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(size >> (8 * i)));
}

// The bytes must not lie inside `out`, which may move its storage while it grows.
void Append(std::vector<uint8_t>& out, const uint8_t* bytes, size_t size)
{
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

bool PeekScoreVersion(const uint8_t* data, size_t size, OlderScoreInfo* info)
{
    if (!data || size < kHeaderHead)
        return false;
    // The same byte order test as in ParseHeader; the two have to stay in step. On failure info is
    // left untouched.
    info->otherOrder = EvU16(data, 44) != kScoreTicksPerQuarter;
    info->version = info->otherOrder ? static_cast<uint16_t>((data[40] << 8) | data[41]) : EvU16(data, 40);
    info->revision = data[62];
    return true;
}

// Writes the parts in the order in which the parser reads them: header, staves, pages, systems,
// measures, sections. The image grows in a local vector, so `out` keeps its old content when a
// size limit is exceeded.
uint16_t WriteConvertedScoreImage(const OlderScoreParts& parts, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> image;
    uint8_t header[kScoreHeaderImageSize];
    std::memcpy(header, parts.header, sizeof header);
    // The header length is a 32-bit field with its low byte here and the upper three cleared
    // below, which holds as long as the length stays under 256.
    header[4] = static_cast<uint8_t>(kScoreHeaderImageSize);
    std::memset(header + 5, 0, 3);
    SetEvU16(header, 40, kFormatVersion);
    SetEvU16(header, 44, kScoreTicksPerQuarter);   // the image is in the native order
    header[62] = kWrittenRevision;
    std::memset(header + 64, 0, 4);
    std::memset(header + 92, 0, 4);
    std::memset(header + 96, 0, 4);
    std::memset(header + 128, 0, 4);
    SetEvU16(header, 188, kEventListEnd);
    std::memset(header + 190, 0, 4);
    Append(image, header, kScoreHeaderFileSize);

    for (const StaffRecord& staff : parts.staves) {
        std::vector<uint8_t> record(sizeof(StaffRecord));
        ByteWriter writer(record.data(), record.size());
        WriteStaffRecordImage(writer, staff);
        Append(image, record.data(), record.size());
    }
    for (const std::vector<uint8_t>& page : parts.pages) {
        Frame(image, "PAGE", page.size());
        Append(image, page.data(), page.size());
    }
    for (const std::vector<uint8_t>& system : parts.systems) {
        // Chunk sizes are read back as 16 bits. The 6 bytes are the part of a node in front of its
        // stored content, so the largest system that passes has 65529 bytes.
        if (system.size() + 6 > 0xFFFF)
            return kFileOutOfMemory;
        Frame(image, "LINE", system.size());
        Append(image, system.data(), system.size());
    }
    for (const OldMeasure& measure : parts.measures) {
        // The two extra bytes are the end mark pushed after the records. As when reading, the size
        // leaves out the measure header: 100 bytes of records give a size of 102.
        const size_t capacity = measure.events.size() + 2;
        if (capacity > kMaxEventAreaCapacity)
            return kFileOutOfMemory;
        Frame(image, "MEAS", capacity);
        Append(image, measure.attr, sizeof measure.attr);
        Append(image, measure.events.data(), measure.events.size());
        image.push_back(0xFF);
        image.push_back(0xFF);
    }
    // Declared outside the condition because the section table below points into it until the last
    // section is written.
    std::vector<uint8_t> settings;
    if (parts.settings) {
        settings.resize(sizeof(ScoreSettings));
        ByteWriter writer(settings.data(), settings.size());
        WriteScoreSettingsImage(writer, *parts.settings);
        settings.resize(sizeof(ScoreSettings) - 2);   // the last two bytes are not stored
    }
    struct Section {
        const char* tag;
        bool present;
        const uint8_t* bytes;
        size_t size;
    };
    // This order matches the looks in ParseSections. The entries only borrow their bytes, so the
    // vectors must not change before the loop is done. Sections with a flag of their own are
    // written even when empty, as a frame of size zero.
    const Section sections[] = {
        {"PREC", !parts.printRecord.empty(), parts.printRecord.data(), parts.printRecord.size()},
        {"TITL", !settings.empty(), settings.data(), settings.size()},
        {"TEXT", parts.hasText, parts.textSection.data(), parts.textSection.size()},
        {"FONT", parts.hasFonts, parts.fontList.data(), parts.fontList.size()},
        {"COLR", parts.hasColors, parts.colors, sizeof parts.colors},
        {"DRUM", parts.hasDrums, parts.drumSection.data(), parts.drumSection.size()},
        {"WINI", parts.hasWindow, parts.window, sizeof parts.window},
    };
    for (const Section& section : sections) {
        if (!section.present)
            continue;
        Frame(image, section.tag, section.size);
        Append(image, section.bytes, section.size);
    }
    out->swap(image);
    return kFileOk;
}

uint16_t ConvertOlderScoreImage(const uint8_t* data, size_t size, std::vector<uint8_t>* current,
                                OlderScoreInfo* info)
{
    if (!data || !current)
        return kFileInvalidData;
    std::unique_ptr<OlderScoreParts> parts(new (std::nothrow) OlderScoreParts);
    if (!parts)
        return kFileOutOfMemory;
    uint16_t status;
    // The vectors of the parser, the converters and the writer may run out of memory; that is
    // turned into a status here, so callers see no such exception from these steps.
    try {
        status = OldScoreParser(data, size, parts.get()).Parse();
        // Copied before the status is looked at, so the caller also learns the version found in a
        // file that was refused.
        if (info)
            *info = parts->info;
        // The converters work on the parsed parts in place, between reading the old layout and
        // writing the current one.
        if (!status)
            status = RunOldVersionConverters(parts.get());
        if (!status)
            status = WriteConvertedScoreImage(*parts, current);
    } catch (const std::bad_alloc&) {
        status = kFileOutOfMemory;
    }
    return status;
}

uint16_t ConvertOlderScoreFile(CFile* file, uint64_t length, std::unique_ptr<CMemoryFile>* converted,
                               OlderScoreInfo* info)
{
    if (!file || !converted)
        return kFileInvalidData;
    // Tested before the buffer is allocated, so an oversized length costs no memory.
    if (length > kLargestOlderScoreFile)
        return kFileOutOfMemory;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> current;
    try {
        bytes.resize(static_cast<size_t>(length));
        uint16_t status = file->SeekFile(0);
        // An empty file skips the read and is then refused by the conversion, which needs a
        // complete header.
        if (!status && !bytes.empty())
            status = file->ReadFileBytes(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr);
        if (!status)
            status = ConvertOlderScoreImage(bytes.data(), bytes.size(), &current, info);
        if (status)
            return status;
        // The new file takes over the converted bytes without copying them. On the failures above,
        // *converted keeps what it had.
        converted->reset(new CMemoryFile(std::move(current)));
    } catch (const std::bad_alloc&) {
        return kFileOutOfMemory;
    }
    return kFileOk;
}
