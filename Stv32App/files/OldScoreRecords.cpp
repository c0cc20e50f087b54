// The records and sections of older score files in their own layouts,
// converted one by one into the current records: the header tail, the staff
// records, the title settings, texts, font names, colours, drum maps, the
// print record and the window placement.

#include "files/OldScoreVersions.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

// Older title settings: items 0 to 13 of 96 bytes (32 header, 64 text),
// items 14 to 19 of 160 bytes (32 header, 128 text), then 122 bytes of layout
// and playback defaults.
constexpr size_t kOldShortItem = 96;
constexpr size_t kOldLongItem = 160;
constexpr size_t kOldItemHeader = 32;
// The sum of the text items in front of the tail: 14 * 96 + 6 * 160 = 1344 + 960 = 2304. With the
// 122 tail bytes this gives the 2426 of the largest section.
constexpr size_t kOldSettingsTail = 2304;
constexpr size_t kSettingsTailBytes = 122;
constexpr size_t kOldTitleLargest = 2426;
// Each current item takes 32 header bytes and 512 two-byte units, 1056 in all, so 20 items end at
// 21120. Old tail byte n therefore lands at n - 2304 + 21120, and old byte 2404 is the page setup
// word at 21220.
constexpr size_t kSettingsTailOffset = offsetof(ScoreSettings, lyricStyle);   // 21120
constexpr size_t kPageSetupOffset = offsetof(ScoreSettings, pageSetup);       // 21220

// Older drum maps: u16 number, 32 8-bit characters of name, 128 names of 32.
constexpr size_t kOldDrumDefinition = 4130;
constexpr size_t kOldDrumMap = kOldDrumDefinition + sizeof(DrumMap);   // 4402
// 2 + 64 + 128 * 64 bytes: the same fields as the old definition with every name character
// doubled.
constexpr size_t kDrumDefinition = 8258;
constexpr size_t kDrumNameChars = 32;

// Device-mode records: the 8-bit public part and its wide counterpart.
constexpr size_t kNarrowDevModePublic = 156;

uint16_t GetU16(const uint8_t* p, bool otherOrder)
{
    return otherOrder ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void SwapU16At(uint8_t* p)
{
    std::swap(p[0], p[1]);
}

// Widens 8-bit text into a little-endian UTF-16 byte run of `units` units.
void WidenInto(const uint8_t* text, size_t maxBytes, uint8_t* out, size_t units, bool otherOrder)
{
    // WidenOldText clears the whole buffer first, so the units behind a short text are stored as
    // zeros. It also keeps the last unit for the NUL: a name filling all 32 bytes comes out with
    // 31 characters.
    std::vector<wchar_t> wide(units);
    WidenOldText(text, maxBytes, wide.data(), units, otherOrder);
    for (size_t i = 0; i < units; ++i)
        PutLittle16(out + 2 * i, static_cast<uint16_t>(wide[i]));
}

} // namespace

// Measures the text up to its NUL or maxBytes, cuts it to the buffer, then converts it through the
// ANSI code page or code by code. Null or empty text gives 0 and a cleared buffer.
size_t WidenOldText(const uint8_t* text, size_t maxBytes, wchar_t* out, size_t capacity, bool otherOrder)
{
    if (!out || capacity == 0)
        return 0;
    std::fill(out, out + capacity, L'\0');
    if (!text)
        return 0;
    size_t length = 0;
    // The limit is tested before the byte is read, because a fixed-width field that is full has no
    // NUL.
    while (length < maxBytes && text[length])
        ++length;
    // Cuts the source so that the code-by-code copy below cannot run over the unit kept for the
    // terminator.
    length = std::min(length, capacity - 1);
    if (length == 0)
        return 0;
    // For the other byte order the result is set to 0 on purpose, which leads into the same branch
    // as a failed conversion.
    int made = otherOrder ? 0
                          : MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(text),
                                                static_cast<int>(length), out, static_cast<int>(capacity - 1));
    if (made <= 0) {
        // The other platform's codes, or a code page that refuses the bytes:
        // the codes as they stand.
        for (size_t i = 0; i < length; ++i)
            out[i] = static_cast<wchar_t>(text[i]);
        made = static_cast<int>(length);
    }
    // Both ways of converting make at most capacity - 1 units, so this index lies inside the
    // buffer.
    out[made] = L'\0';
    return static_cast<size_t>(made);
}

bool IsOlderScoreLayout(uint16_t version, uint8_t revision)
{
    // Versions with the top bit set are no older versions, whatever a signed
    // comparison makes of them.
    if (version > kFormatVersion || version == kRefusedVersion)
        return false;
    // Only versions up to the current one get here. Below 0x420 the revision does not matter; at
    // 0x420 revision 2 is older and revision 3 is not.
    return version < kFormatVersion || revision < kFirstWideTextRevision;
}

// ---------------------------------------------------------------------------
// Header

size_t OldHeaderLength(uint16_t version)
{
    if (version < kFirstSplitHeaderVersion)
        return 166;
    if (version < kFirstFullHeaderVersion)
        return 174;
    return kScoreHeaderFileSize;
}

// `tail` starts at file byte 160, so its first 6 bytes are the end marker and pointer, and the
// template bytes follow from tail + 6.
void PlaceOldHeaderTail(uint16_t version, const uint8_t* tail, size_t tailLength, uint8_t* image)
{
    // Image bytes 160 to 187 are the last 28 bytes of the template measure.
    std::memset(image + 160, 0, 28);
    const size_t stored = OldHeaderLength(version) - 166;   // 0, 8 or 28 template bytes
    // The length test keeps tailLength - 6 from wrapping below zero. A tail cut short copies what
    // it has, and the rest stays cleared.
    if (tail && tailLength >= 6)
        std::memcpy(image + 160, tail + 6, std::min(stored, tailLength - 6));
}

// The low byte of the 16-bit count is at 51 in a big-endian file and at 50 otherwise. Five staves
// stored as 00 05 or as 05 00 both become 05 05.
void MergeOldStaffCount(uint8_t* image, bool otherOrder)
{
    if (otherOrder)
        image[50] = image[51];
    else
        image[51] = image[50];
}

// ---------------------------------------------------------------------------
// Staff records

size_t OldStaffRecordSize(uint16_t version, uint8_t revision)
{
    // A size of 0 tells ConvertOldStaffRecord that there is nothing to convert, and it then
    // returns false.
    if (version >= kFormatVersion)
        return revision >= kFirstWideTextRevision ? 0 : 242;
    if (version >= 0x29A)
        return 112;
    if (version >= 0x297)
        return 96;
    return 64;
}

// Entry 0 of bankMsb must be set before the call, since its value is spread over the whole table.
// The other tables get fixed values whatever they held.
void ResetOldVoiceTables(StaffRecord* staff)
{
    std::memset(staff->device, 0xFF, sizeof staff->device);
    std::memset(staff->bankMsb, staff->bankMsb[0], sizeof staff->bankMsb);
    std::memset(staff->bankLsb, 0, sizeof staff->bankLsb);
    std::memset(staff->reverb, 32, sizeof staff->reverb);
    std::memset(staff->pan, 64, sizeof staff->pan);
}

namespace {

// Takes the 242-byte record of 0x420 before revision 3. Only the name and the 16-bit fields depend
// on the byte order; the rest is moved as bytes.
void Convert242(const uint8_t* r, ByteOrder order, StaffRecord* s)
{
    const bool swap = order == ByteOrder::Big;
    std::memcpy(s->chunkId, r, 4);
    s->length = sizeof(StaffRecord);
    WidenOldText(r + 8, 160, s->name, sizeof s->name / sizeof s->name[0], swap);
    uint8_t* image = reinterpret_cast<uint8_t*>(s);
    // These 44 bytes go in as one block, so the StaffRecord fields from 2056 to 2099 must keep the
    // stored order and sizes.
    std::memcpy(image + 2056, r + 168, 44);   // 2056 to 2099
    std::memset(s->device, 0xFF, sizeof s->device);
    // The record holds one bank and one reverb value for the whole staff, which every voice takes
    // over. Pan is stored per voice and is copied as a table.
    std::memset(s->bankMsb, r[214], sizeof s->bankMsb);
    std::memset(s->bankLsb, r[222], sizeof s->bankLsb);
    std::memset(s->reverb, r[223], sizeof s->reverb);
    std::memcpy(s->pan, r + 224, sizeof s->pan);
    s->kind = r[212];
    s->midiFlags = r[215];
    s->drumMap = static_cast<int8_t>(r[216]);
    s->nameAlign = r[217];
    s->nameX = static_cast<int16_t>(GetU16(r + 218, swap));
    s->nameY = static_cast<int16_t>(GetU16(r + 220, swap));
    s->tablature.strings = GetU16(r + 232, swap);
    std::memcpy(s->tablature.pitch, r + 234, sizeof s->tablature.pitch);
}

// Sets only the first entry of the device and bank MSB tables; ResetOldVoiceTables fills the
// tables afterwards.
void Convert112(const uint8_t* r, ByteOrder order, StaffRecord* s)
{
    std::memcpy(s->chunkId, r, 4);
    // The stored length (112) would be wrong for the record it now is.
    s->length = sizeof(StaffRecord);
    WidenOldText(r + 8, 32, s->name, sizeof s->name / sizeof s->name[0], order == ByteOrder::Big);
    uint8_t* image = reinterpret_cast<uint8_t*>(s);
    std::memcpy(image + 2056, r + 40, 44);   // 2056 to 2099: staff bytes, rows, channels, programs, gains
    s->kind = r[84];
    s->device[0] = r[85];
    s->bankMsb[0] = r[86];
    s->midiFlags = r[87];
    s->drumMap = static_cast<int8_t>(r[88]);
    // This layout stores no name alignment or position, so the values of the new document's staff
    // are replaced by zero.
    s->nameAlign = 0;
    s->nameX = 0;
    s->nameY = 0;
    s->tablature.strings = GetU16(r + 102, order == ByteOrder::Big);
    std::memcpy(s->tablature.pitch, r + 104, sizeof s->tablature.pitch);
}

// Fills in single fields instead of a block, because the order of the bytes differs from the
// current record. Fields not set here, among them the chunk id, the length and the tablature, keep
// what the staff held on entry.
void Convert64(const uint8_t* p, uint16_t version, bool otherOrder, StaffRecord* s)
{
    WidenOldText(p + 8, 32, s->name, sizeof s->name / sizeof s->name[0], otherOrder);
    s->unused2056 = p[55];
    // Separate staff and row counts begin with 0x29A, so a staff of this layout is one row.
    s->rows = 1;
    s->breakBarlines = p[46];
    s->flags = p[48];
    s->startKey = p[49];
    s->transpose = static_cast<int8_t>(p[50]);
    s->solo = p[52];
    s->port = p[53];
    s->clef[0] = p[54];
    s->size[0] = p[51];
    // Byte 40 changed its meaning at 0x297: from there on it is the kind, before that a device
    // number, and the kind is then 0.
    if (version >= 0x297) {
        s->kind = p[40];
    } else {
        s->kind = 0;
        s->device[0] = p[40];
    }
    // The record stores four channels, four programs and one gain. Clearing the tables first keeps
    // values of the new document's staff out of the remaining entries.
    std::memset(s->channel, 0, sizeof s->channel);
    std::memset(s->program, 0, sizeof s->program);
    std::memset(s->gain, 0, sizeof s->gain);
    std::memcpy(s->channel, p + 56, 4);
    std::memcpy(s->program, p + 60, 4);
    s->gain[0] = p[47];
    uint8_t grouping = 0;
    // The four scattered bits are packed together: those of byte 42 into bits 0 to 3, those of
    // byte 43 into bits 4 to 7. With 0x21 in byte 42 and 0x80 in byte 43 the result is 0x01 | 0x04
    // | 0x80 = 0x85.
    static const uint8_t kBits[4] = {0x01, 0x02, 0x20, 0x80};
    for (int i = 0; i < 4; ++i) {
        if (p[42] & kBits[i])
            grouping |= static_cast<uint8_t>(1 << i);
        if (p[43] & kBits[i])
            grouping |= static_cast<uint8_t>(0x10 << i);
    }
    std::memset(s->grouping, 0, sizeof s->grouping);
    s->grouping[0] = grouping;
    s->nameAlign = 0;
    s->nameX = 0;
    s->nameY = 0;
}

} // namespace

// Chooses the converter by the stored size, after moving the reader past the record, so the next
// call finds the next staff.
bool ConvertOldStaffRecord(ByteReader& in, const OlderScoreInfo& info, StaffRecord* staff)
{
    const size_t size = OldStaffRecordSize(info.version, info.revision);
    const uint8_t* record = size ? in.Peek(size) : nullptr;
    if (!record || !in.Skip(size))
        return false;
    const ByteOrder order = info.otherOrder ? ByteOrder::Big : ByteOrder::Little;
    switch (size) {
    case 242:
        Convert242(record, order, staff);
        break;
    case 112:
        Convert112(record, order, staff);
        break;
    default:   // 96-byte records use their first 64 bytes
        Convert64(record, info.version, info.otherOrder, staff);
        break;
    }
    // Has to follow the conversion, which supplies the bank MSB to be spread. Only revision 2 of
    // 0x420 gets past this with the voice values of its own record.
    if (info.version < kFormatVersion || info.revision < 2)
        ResetOldVoiceTables(staff);
    return true;
}

// For example 0x18F gives 8 bytes, 0x190 to 0x29B give 22, and 0x29C gives the current entry.
size_t OldRowEntrySize(uint16_t version)
{
    if (version >= kFirstWideEntriesVersion)
        return sizeof(SystemStaffEntry);
    if (version >= kFirstOrderedSystemsVersion)
        return 22;
    return 8;
}

// ---------------------------------------------------------------------------
// Title settings

namespace {

// Swaps the 16-bit words of the settings image that SwapSettingsFields names:
// the text item headers and the words from 21120 to 21219.
void SwapSettingsImage(uint8_t* image)
{
    // Header offsets of the 16-bit words in items 0 to 13. The gaps at 20 and from 26 on are left
    // as they are, so a change to the ScoreTextItem header has to be carried over to this list.
    static const int kShortItemWords[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 22, 24};
    for (int item = 0; item < kScoreTextItems; ++item) {
        uint8_t* header = image + item * sizeof(ScoreTextItem);
        if (item < 14) {
            for (int offset : kShortItemWords)
                SwapU16At(header + offset);
        } else {
            for (int offset = 0; offset <= 18; offset += 2)
                SwapU16At(header + offset);
        }
    }
    for (size_t offset = kSettingsTailOffset; offset < kPageSetupOffset; offset += 2)
        SwapU16At(image + offset);
}

size_t OldTitleSize(uint16_t version)
{
    if (version < 0x133)
        return 2060;
    if (version < kFirstSplitHeaderVersion)
        return 2380;
    return kOldTitleLargest;
}

} // namespace

// Brings the section to the 2426-byte form in a local buffer, lays that over an image of the given
// settings, and reads the image back. `settings` is written only by that last read, so a section
// that is too short leaves it unchanged.
bool ConvertOldTitleSection(const uint8_t* data, size_t size, const OlderScoreInfo& info, ScoreSettings* settings)
{
    const size_t stored = OldTitleSize(info.version);
    if (!data || size < stored)
        return false;
    // Zero-filled, so whatever a shorter section does not store reads as zero. Bytes beyond the
    // size expected for the version are ignored.
    uint8_t old[kOldTitleLargest] = {};
    std::memcpy(old, data, stored);
    // The shortest section ends its items after number 17 (14 * 96 + 4 * 160 = 1984), so the tail
    // moves up to where the larger form has it. The 76 bytes reach 4 past the stored 2060 and pick
    // up zeros there. Clearing the gap afterwards leaves items 18 and 19 with empty texts. This
    // comes first because the next step reads the margin at its new place, 2344.
    if (stored == 2060) {
        std::memmove(old + 2312, old + 1988, 76);
        std::memset(old + 1988, 0, 2312 - 1988);
    }
    if (info.version < kFirstSplitHeaderVersion) {
        // Must be read before the loop below, which writes the first style record over bytes 2344
        // to 2353.
        uint16_t margin = static_cast<uint16_t>(old[2344] | (old[2345] << 8));
        // These versions store no coda, ending and rest styles, so the program's preferences stand
        // in: three records of 10 bytes at 2344, 2354 and 2364.
        const TextStyleRecord* styles[3] = {&PreferenceTextStyles[kPrefCoda], &PreferenceTextStyles[kPrefEnding],
                                            &PreferenceTextStyles[kPrefRest]};
        for (int i = 0; i < 3; ++i) {
            ByteWriter out(old + 2344 + 10 * i, 10);
            out.U16(styles[i]->font);
            out.U16(styles[i]->size);
            out.U16(styles[i]->style);
            out.U16(styles[i]->word4);
            out.U16(styles[i]->word5);
        }
        // The program's spacing defaults (settings bytes 21190 to 21209).
        ScoreSettings defaults{};
        // The defaults are written out as an image first, so the 20 bytes can be taken at their
        // file offsets and not from the structure in memory.
        SetDefaultSpacingSettings(defaults);
        std::vector<uint8_t> image(sizeof(ScoreSettings));
        ByteWriter current(image.data(), image.size());
        WriteScoreSettingsImage(current, defaults);
        std::memcpy(old + 2374, image.data() + offsetof(ScoreSettings, beamStemLength), 20);
        // The margin moves from 2344 to its later place, where only codes 0 to 9 are accepted and
        // others become 0. The step below adds 100, so 3 ends as 103 and 12 as 100.
        if (!info.otherOrder)
            PutLittle16(old + 2404, margin <= 9 ? margin : 0);
    }

    // Starts from the settings passed in, so everything the old section has no bytes for keeps the
    // new document's values.
    std::vector<uint8_t> image(sizeof(ScoreSettings));
    {
        ByteWriter current(image.data(), image.size());
        WriteScoreSettingsImage(current, *settings);
    }
    for (int item = 0; item < kScoreTextItems; ++item) {
        // Item 13 starts at 13 * 96 = 1248, item 14 at 1344 and item 15 at 1504. In the image all
        // items are equally long.
        const size_t from = item < 14 ? item * kOldShortItem : 14 * kOldShortItem + (item - 14) * kOldLongItem;
        const size_t textBytes = (item < 14 ? kOldShortItem : kOldLongItem) - kOldItemHeader;
        uint8_t* to = image.data() + item * sizeof(ScoreTextItem);
        std::memcpy(to, old + from, kOldItemHeader);
        WidenInto(old + from + kOldItemHeader, textBytes, to + kOldItemHeader, 512, info.otherOrder);
    }
    std::memcpy(image.data() + kSettingsTailOffset, old + kOldSettingsTail, kSettingsTailBytes);
    // The margin code becomes one of the margin-table codes (100 to 109).
    PutLittle16(image.data() + kPageSetupOffset,
           static_cast<uint16_t>(GetU16(image.data() + kPageSetupOffset, false) + 100));
    // Works on current offsets, so it can run only once the headers and the tail are in place. The
    // texts were already stored little-endian, and the swap does not touch them.
    if (info.otherOrder)
        SwapSettingsImage(image.data());
    // Files from before 0x420 revision 2 get these two playback values set; the other playback
    // flags stay as stored.
    if (info.version < kFormatVersion || info.revision < 2) {
        image[offsetof(ScoreSettings, PlaybackFlags)] |= kPlayNoDynamicVelocity;
        image[offsetof(ScoreSettings, HumanizeVelocities)] = 0xFF;
    }
    ByteReader in(image.data(), image.size());
    return ReadScoreSettingsImage(in, settings);
}

// ---------------------------------------------------------------------------
// Texts and font names

bool WidenOldTextSection(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out)
{
    // Rebuilds the pool item by item, since widening changes each length. `out` is written only
    // after the last item has passed, so a failure leaves it as it was.
    const ByteOrder order = otherOrder ? ByteOrder::Big : ByteOrder::Little;
    ByteReader in(data, size, order);
    uint16_t dirty = 0, count = 0;
    uint32_t total = 0;
    if (!in.U16(dirty) || !in.U16(count) || !in.U32(total))
        return false;
    // Keeps the pool reader, which starts at data + 8, inside the section.
    if (total > in.Remaining())
        return false;
    std::vector<uint8_t> items;
    ByteReader pool(data + 8, total, order);
    uint16_t made = 0;
    for (uint16_t item = 0; item < count; ++item) {
        uint16_t length = 0;
        // The length word counts the bytes behind it, not itself.
        if (!pool.U16(length) || length > pool.Remaining())
            return false;
        const uint8_t* body = pool.Peek(length);
        pool.Skip(length);
        ByteReader fields(body, length, order);
        uint16_t runs = 0, styles = 0;
        fields.U16(runs);
        fields.U16(styles);
        // Header part counted from the length word: the length word, the two
        // counts, the runs and the styles.
        size_t header = 6 + 4 * size_t(runs) + 6 * size_t(styles);
        // Counts that need more than the item holds cannot describe a header. The item is then
        // taken as plain text from right behind its length word.
        if (header > size_t(length) + 2)
            header = 2;
        const size_t headerBody = header - 2;   // bytes of the header after the length word
        // The header consists of 16-bit words throughout, so it can be stored little-endian word
        // by word without telling runs from styles. Its size does not change.
        std::vector<uint8_t> converted(headerBody);
        ByteReader words(body, headerBody, order);
        for (size_t at = 0; at + 1 < headerBody; at += 2) {
            uint16_t word = 0;
            words.U16(word);
            PutLittle16(converted.data() + at, word);
        }
        const uint8_t* text = body + headerBody;
        const size_t textBytes = length - headerBody;
        size_t chars = 0;
        // The text ends at its NUL or at the end of the item, so an item without a NUL is
        // accepted.
        while (chars < textBytes && text[chars])
            ++chars;
        std::vector<wchar_t> wide(chars + 1);
        const size_t units = WidenOldText(text, chars, wide.data(), chars + 1, otherOrder);
        // One run and one style make a header of 16 bytes, 14 of them behind the length word; with
        // a text of 4 units the new length is 14 + 8 + 2 = 24.
        const size_t newLength = headerBody + 2 * units + 2;
        // A longer item could not be expressed in its 16-bit length word.
        if (newLength > 0xFFFF)
            return false;
        uint8_t lengthWord[2];
        PutLittle16(lengthWord, static_cast<uint16_t>(newLength));
        items.insert(items.end(), lengthWord, lengthWord + 2);
        items.insert(items.end(), converted.begin(), converted.end());
        // Runs up to and including `units` so that the terminator is written too, as newLength has
        // counted it.
        for (size_t i = 0; i <= units; ++i) {
            uint8_t unit[2];
            PutLittle16(unit, static_cast<uint16_t>(wide[i]));
            items.insert(items.end(), unit, unit + 2);
        }
        ++made;
    }
    if (items.size() > kTextPoolLimit)
        return false;
    out->assign(8, 0);
    PutLittle16(out->data(), dirty);
    PutLittle16(out->data() + 2, made);
    // The total is that of the widened items, not the one read from the old header.
    PutLittle32(out->data() + 4, static_cast<uint32_t>(items.size()));
    out->insert(out->end(), items.begin(), items.end());
    return true;
}

// Writes one name for each old one in the same order. An empty name still yields its NUL, so the
// position of a name in the list is kept.
void WidenOldFontList(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out)
{
    out->clear();
    size_t at = 0;
    while (at < size) {
        size_t length = 0;
        // Stops at the end of the data as well, so a last name without a NUL is still taken over.
        while (at + length < size && data[at + length])
            ++length;
        std::vector<wchar_t> wide(length + 1);
        const size_t units = WidenOldText(data + at, length, wide.data(), length + 1, otherOrder);
        for (size_t i = 0; i <= units; ++i) {
            out->push_back(static_cast<uint8_t>(wide[i]));
            out->push_back(static_cast<uint8_t>(wide[i] >> 8));
        }
        at += length + 1;
    }
}

// ---------------------------------------------------------------------------
// Colours, drum maps, print record, window

bool ConvertOldColorSection(const uint8_t* data, size_t size, const OlderScoreInfo& info, uint8_t* colors)
{
    if (!data || size < 8)
        return false;
    // Only 0x262 stores this count, in byte 6; otherwise it is 16.
    const size_t second = info.version == 0x262 ? data[6] : 16;
    const size_t colourBytes = info.otherOrder ? 6 : 4;
    // The count is checked before anything is copied by it. With 16 counted bytes the section
    // needs 8 + 16 + 64 = 88 bytes, or 120 when each colour takes 6.
    if (second > 64 || size < 8 + second + 16 * colourBytes)
        return false;
    std::memset(colors, 0, sizeof(ColorSettings));
    // The first three bytes are the counts of the parts that follow: 4 bytes at 6, the counted
    // bytes at 10, and 16 colours behind them. They must agree with the copies below.
    colors[0] = 4;
    colors[1] = static_cast<uint8_t>(second);
    colors[2] = 16;
    colors[3] = data[4];
    colors[4] = data[5];
    colors[5] = data[7];
    std::memcpy(colors + 6, data, 4);
    std::memcpy(colors + 10, data + 8, second);
    // The current layout keeps the custom colours right behind the counted
    // bytes in the file; the reader puts them in their place.
    const uint8_t* custom = data + 8 + second;
    uint8_t* to = colors + 10 + second;
    for (int i = 0; i < 16; ++i) {
        if (info.otherOrder) {
            // Three big-endian components; the low byte of each is the value.
            to[4 * i] = custom[6 * i + 1];
            to[4 * i + 1] = custom[6 * i + 3];
            to[4 * i + 2] = custom[6 * i + 5];
            to[4 * i + 3] = 0;
        } else {
            std::memcpy(to + 4 * i, custom + 4 * i, 4);
        }
    }
    return true;
}

// Converts whole maps only: bytes after the last complete map are ignored, and a section shorter
// than one map gives an empty result that still counts as success.
bool WidenOldDrumSection(const uint8_t* data, size_t size, bool otherOrder, std::vector<uint8_t>* out)
{
    const size_t maps = size / kOldDrumMap;
    out->assign(maps * (kDrumDefinition + sizeof(DrumMap)), 0);
    for (size_t m = 0; m < maps; ++m) {
        const uint8_t* from = data + m * kOldDrumMap;
        uint8_t* to = out->data() + m * (kDrumDefinition + sizeof(DrumMap));
        PutLittle16(to, GetU16(from, otherOrder));
        WidenInto(from + 2, kDrumNameChars, to + 2, kDrumNameChars, otherOrder);
        // The names start behind the number and the map name, at 2 + 32 = 34 and 2 + 64 = 66. Note
        // 60 is read at 34 + 60 * 32 = 1954 and written at 66 + 60 * 64 = 3906.
        for (size_t note = 0; note < 128; ++note)
            WidenInto(from + 34 + note * kDrumNameChars, kDrumNameChars, to + 66 + note * 2 * kDrumNameChars,
                      kDrumNameChars, otherOrder);
        // The map data behind the definition is copied byte for byte, whatever the byte order.
        std::memcpy(to + kDrumDefinition, from + kOldDrumDefinition, sizeof(DrumMap));
    }
    return true;
}

bool WidenOldPrintRecord(const uint8_t* data, size_t size, std::vector<uint8_t>* out)
{
    // The record must reach past the form name to be a device mode at all.
    if (!data || size < 102)
        return false;
    // Everything beyond the 156 public bytes is the printer driver's own data, which is kept but
    // not interpreted.
    const size_t publicPart = std::min(size, kNarrowDevModePublic);
    const size_t extra = size - publicPart;
    // Two names of 32 characters grow by 32 bytes each, hence 64 more.
    out->assign(publicPart + 64 + extra, 0);
    uint8_t* wide = out->data();
    WidenInto(data, 32, wide, 32, false);             // device name
    std::memcpy(wide + 64, data + 32, 38);     // versions, sizes, fields, orientation ... collate
    WidenInto(data + 70, 32, wide + 102, 32, false);  // form name
    // Takes the remaining public fields and the driver's data in one piece, both shifted by the
    // same 64 bytes.
    std::memcpy(wide + 166, data + 102, size - 102);
    // The record now has the wide public part.
    PutLittle16(wide + 68, static_cast<uint16_t>(publicPart + 64));
    // Size and extra size must add up to the new record. An old record of 256 bytes has 100 extra
    // bytes and becomes 220 + 100 = 320.
    PutLittle16(wide + 70, static_cast<uint16_t>(extra));
    return true;
}

// Needs room for 42 bytes at `window`. The first four words keep their width, the four edges grow
// to 32 bits at 8 to 23, and bytes 24 to 39 stay zero.
bool ConvertOldWindowSection(const uint8_t* data, size_t size, bool otherOrder, uint8_t* window)
{
    if (!data || size < 16)
        return false;
    std::memset(window, 0, 42);
    for (int i = 0; i < 4; ++i)
        PutLittle16(window + 2 * i, GetU16(data + 2 * i, otherOrder));
    for (int i = 0; i < 4; ++i) {
        // Goes through a signed type so that an edge left of or above the screen stays negative:
        // 0xFFFC is -4 and is stored as 0xFFFFFFFC, not as 65532.
        const int16_t edge = static_cast<int16_t>(GetU16(data + 8 + 2 * i, otherOrder));
        PutLittle32(window + 8 + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(edge)));
    }
    // A short section always meant a maximised window.
    PutLittle16(window + 40, 1);
    return true;
}
