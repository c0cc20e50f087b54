/*
 * Builds score files of older versions in memory and takes a current image apart again, so that
 * tests can compare both ends of a conversion. The builder appends header, staff table, page,
 * system, measures and optional sections to one byte vector, and the version decides sizes and
 * which parts are present. Nothing records where a part starts, so the order of the writes is the
 * format, and each frame's size must match the bytes that follow it. The parser walks the same
 * order with a moving position, but accepts just the current layout and stops at the first
 * mismatch.
 */
#include "OldVersionFixtures.h"

#include <cstring>

#include "files/OldScoreVersions.h"

namespace {

// Appends to a vector it does not own, which must outlive it. Wider values are split down to U8,
// so the byte order is decided here alone: U32(0x01020304) gives 01 02 03 04 when big is set and
// 04 03 02 01 otherwise.
class Out {
public:
    Out(std::vector<uint8_t>& bytes, bool big) : bytes_(bytes), big_(big) {}
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v)
    {
        if (big_) {
            U8(uint8_t(v >> 8));
            U8(uint8_t(v));
        } else {
            U8(uint8_t(v));
            U8(uint8_t(v >> 8));
        }
    }
    void U32(uint32_t v)
    {
        if (big_) {
            U16(uint16_t(v >> 16));
            U16(uint16_t(v));
        } else {
            U16(uint16_t(v));
            U16(uint16_t(v >> 16));
        }
    }
    // Copies bytes as they are, so multi-byte values in p must already be in the file's order. p
    // must not point into the target vector, which may reallocate while growing.
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void Text(const char* text, size_t field)
    {
        std::vector<uint8_t> t(field, 0);
        // Copying at most field - 1 bytes keeps a terminating zero in a full field. A field of 0
        // would wrap that subtraction, so field must be at least 1.
        std::memcpy(t.data(), text, std::min(std::strlen(text), field - 1));
        Bytes(t.data(), field);
    }
    // The tag is not swapped; the size follows the byte order. The size is written before the
    // content, so callers work it out first.
    void Frame(const char* tag, uint32_t size)
    {
        Bytes(tag, 4);
        U32(size);
    }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<uint8_t>& bytes_;
    bool big_;
};

const char* const kStaffNames[2] = {"Violin", "Cello"};

// A staff record of the version's stored size, staff s.
void StaffRecordBytes(Out& out, const OldScoreShape& shape, int s)
{
    // The stored size picks the layout below. The last branch writes up to byte 63 and so needs at
    // least 64 bytes.
    const size_t size = OldStaffRecordSize(shape.version, shape.revision);
    std::vector<uint8_t> r(size, 0);
    std::memcpy(r.data(), s ? "TK01" : "TK00", 4);
    std::strcpy(reinterpret_cast<char*>(r.data() + 8), kStaffNames[s]);
    // Out::Bytes does not swap, so 16-bit fields are ordered here: -20 is 0xFFEC, stored as EC FF,
    // or FF EC in a big-endian file.
    auto put16 = [&](size_t at, uint16_t v) {
        r[at] = uint8_t(shape.bigEndian ? v >> 8 : v);
        r[at + 1] = uint8_t(shape.bigEndian ? v : v >> 8);
    };
    // The numbers in brackets are the stored offsets plus 1888, as in 169 + 1888 = 2057.
    if (size == 242) {
        r[169] = 1;                 // rows (2057)
        r[172] = uint8_t(3 + s);    // start key (2060)
        for (int v = 0; v < 8; ++v) {
            // Staff 0 gets channels 0 to 7 and staff 1 gets 8 to 15, so a value taken from the
            // wrong staff or voice shows.
            r[188 + v] = uint8_t(s * 8 + v);   // channels (2076)
            r[196 + v] = uint8_t(41 + v);      // programs (2084)
        }
        r[212] = 0;    // kind
        r[214] = 5;    // bank
        r[215] = 0x80; // midi flags
        r[216] = 0xFF; // no drum map
        r[217] = 2;    // name alignment
        put16(218, uint16_t(-20));
        put16(220, 7);
        // The tests expect 9 and 40 to survive for revision 2, while the older layouts get 0 and
        // 32 instead; the values differ so that a reset can be told from a copy.
        r[222] = 9;
        r[223] = 40;
        for (int v = 0; v < 8; ++v)
            r[224 + v] = uint8_t(60 + v);
        put16(232, 6);
        r[234] = 40;
    } else if (size == 112) {
        r[4] = 112;
        r[41] = 1;               // rows
        r[44] = uint8_t(3 + s);  // start key
        for (int v = 0; v < 8; ++v) {
            r[60 + v] = uint8_t(s * 8 + v);
            r[68 + v] = uint8_t(41 + v);
        }
        r[84] = 0;
        r[85] = 2;     // device of voice 0
        r[86] = 5;     // bank of voice 0
        r[87] = 0x80;
        r[88] = 0xFF;
        put16(102, 6);
        r[104] = 40;
    } else {
        // The tests expect staff kind 0 for both 0x294 and 0x298, so the 3 shows whether an old
        // device type was mistaken for a kind.
        r[40] = shape.version >= 0x297 ? 0 : 3;   // staff kind, or a device type before 0x297
        // Together with the next byte this is expected to become one grouping byte, 0x01 | 0x04 |
        // 0x80 = 0x85.
        r[42] = 0x21;  // grouping bits 0 and 5
        r[43] = 0x80;  // grouping bit 7 of the second byte
        r[46] = 1;
        r[47] = 101;   // gain of voice 0
        r[48] = 1;     // plays
        r[49] = uint8_t(3 + s);
        r[50] = uint8_t(-2);
        r[51] = 1;     // size code
        r[52] = 0;
        r[53] = 1;     // port
        r[54] = uint8_t(s);   // clef
        r[55] = 0x5A;
        // This layout stores four voices; the tests expect channel and program 0 for voice 4.
        for (int v = 0; v < 4; ++v) {
            r[56 + v] = uint8_t(s * 8 + v);
            r[60 + v] = uint8_t(41 + v);
        }
    }
    out.Bytes(r.data(), r.size());
}

} // namespace

// Needs at least 2 words, since four head bytes are written unconditionally. The time is stored
// low byte first, and BuildOldScore copies events unchanged, whatever the byte order of the shape.
std::vector<uint8_t> OldestRecord(uint16_t time, uint8_t kind, size_t words, uint8_t flagBits, std::vector<uint8_t> rest)
{
    std::vector<uint8_t> r(2 * words, 0);
    r[0] = uint8_t(time);
    r[1] = uint8_t(time >> 8);
    r[2] = kind;
    // Five bits hold the word count and the upper three the flags: 9 words with 0x40 give 0x49 for
    // an 18-byte record. A count above 31 would lose its high bits, and 32 would read as 0, which
    // ends the list.
    r[3] = uint8_t((words & 0x1F) | flagBits);
    // rest starts at byte 4; whatever exceeds the record is dropped and a short rest leaves zeros.
    for (size_t i = 0; i < rest.size() && 4 + i < r.size(); ++i)
        r[4 + i] = rest[i];
    return r;
}

// BuildOldScore pads the header to this offset, and tests use it to cut files inside the staff
// table, so both depend on the same value.
size_t OldScoreStaffTableOffset(const OldScoreShape& shape)
{
    return shape.version >= 0x420 ? 194 : OldHeaderLength(shape.version);
}

std::vector<uint8_t> BuildOldScore(const OldScoreShape& shape)
{
    std::vector<uint8_t> bytes;
    Out out(bytes, shape.bigEndian);
    const uint16_t v = shape.version;
    const uint16_t measures = uint16_t(shape.measures.size());

    // Header: the first 160 bytes.
    out.Bytes("SCOW", 4);
    out.U32(196);
    out.Text("old title", 32);
    out.U16(v);
    out.U16(40);                 // size estimate in KB
    out.U16(240);
    out.U16(1);                  // systems
    out.U16(1);                  // pages
    // Both forms fill bytes 50 and 51, which keeps the measure count at 52. The 16-bit form is 02
    // 00 or 00 02 depending on byte order.
    if (v < 0x29A) {
        out.U16(2);              // staves, 16-bit
    } else {
        out.U8(2);
        out.U8(2);
    }
    out.U16(measures);
    out.U8(0);
    out.U8(0);
    const uint8_t numbering[5] = {0, 1, 1, 1, 0};
    out.Bytes(numbering, 5);
    // For version 0x294 the tests expect bit 3 to be cleared here and the low nibble of byte 63 to
    // become 9.
    out.U8(0x48);                // flags: bit 3 and bit 6
    out.U8(shape.revision);
    out.U8(0x20);
    out.Zeros(64);               // system and page list heads
    out.Zeros(4);                // measure list head pointer
    out.U16(2);                  // capacity of the head
    // Size() counts from the start of the file because the vector began empty. 134 bytes are
    // written so far, so 26 zeros follow; writing more than 160 before this point would wrap the
    // count.
    out.Zeros(160 - out.Size()); // template bytes 134 to 159
    // Tail: end marker, pointer, template bytes.
    out.U16(0xFFFF);
    out.U32(0);
    const size_t headerLength = OldScoreStaffTableOffset(shape);
    // Marker and pointer end at byte 165. Rising values make each template byte recognisable: a
    // 174-byte header gets A0 to A7, a 166-byte one gets none.
    for (size_t i = 166; i < headerLength; ++i)
        out.U8(uint8_t(0xA0 + (i - 166)));

    for (int s = 0; s < 2; ++s)
        StaffRecordBytes(out, shape, s);

    // One page of one system.
    out.Frame("PAGE", 26);
    out.U16(0);
    out.U16(1);
    out.Zeros(8);
    out.U16(2);
    out.Zeros(12);

    const size_t entry = OldRowEntrySize(v);
    const size_t rows = 2;
    // The fixed part is 26 bytes. With two measures, 8-byte entries give 26 + 16 + 16 = 58, since
    // that layout also lists its measures here; 30-byte entries give 26 + 60 = 86.
    const size_t systemSize = 26 + entry * rows + (entry == 8 ? 8 * measures : 0);
    out.Frame("LINE", uint32_t(systemSize));
    out.U16(0);                  // page
    out.U16(30);                 // left indent
    out.U16(100);                // y
    out.U16(0);
    out.Zeros(2);
    out.U16(0);                  // first measure
    out.U16(measures);
    out.Zeros(2);
    out.U8(1);
    out.Zeros(5);
    out.Zeros(4);                // entry pointer
    for (size_t row = 0; row < rows; ++row) {
        if (entry == 8) {
            out.U16(uint16_t(row));
            out.Zeros(6);
            continue;
        }
        out.U8(1);               // size code
        out.U8(uint8_t(row));    // clef
        out.U8(3);               // key
        out.U8(uint8_t(row));
        out.U8(0);
        out.U8(uint8_t(-12));    // byte 5: lyric line
        out.U8(1);               // shown
        out.U8(0);
        out.U8(uint8_t(row));
        out.U8(uint8_t(row));
        out.U16(6);              // line space
        out.Zeros(2);
        out.U16(uint16_t(40 + row));
        out.U16(uint16_t(60 + row));
        out.U16(uint16_t(row * 80));
        out.U16(uint16_t(row * 80 + 24));
        // The fields above make 22 bytes; these 8 complete the 30-byte form.
        if (entry == 30)
            out.Zeros(8);
    }
    if (entry == 8)
        for (uint16_t m = 0; m < measures; ++m) {
            // Measures stand at x 40, 140 and so on. With the indent of 30, the tests expect the
            // first to move to 32 and take 40 - 32 = 8 as its left offset.
            out.U16(uint16_t(40 + 100 * m));   // x
            out.U16(96);                       // width
            out.U8(0);
            out.U8(4);                         // left offset
            out.U8(0);                         // left barline
            out.U8(m + 1 == measures ? 5 : 0); // right barline
        }

    const size_t headerBytes = v < 0x296 ? 26 : v < 0x303 ? 34 : 54;
    for (uint16_t m = 0; m < measures; ++m) {
        const std::vector<uint8_t>& events = shape.measures[m];
        // Counts the events and the 2-byte end marker but not the measure header, so an empty
        // measure has 2. Events may take at most 65533 bytes before the 16-bit value wraps.
        const uint16_t capacity = uint16_t(events.size() + 2);
        out.Frame("MEAS", capacity);
        // The offsets noted below start at 6, so byte n of the notes is h[n - 6]. The three parts
        // add up to 26, 34 and 54 bytes, matching headerBytes.
        std::vector<uint8_t> h;
        Out header(h, shape.bigEndian);
        header.U16(100);          // 6 tempo
        header.U8(0);
        header.U8(0);
        header.U16(240);          // 10
        header.U16(960);          // 12
        header.U8(4);
        header.U8(4);
        header.U8(0);
        header.U8(8);             // 17 left offset
        header.U8(0);
        header.U8(0);             // 19 right barline
        header.U8(0);
        header.U8(0);
        header.U16(120);          // 22 width
        header.U8(0);
        // The tests expect the nibbles to be split for version 0x300: 2 into the word at 40 and 5
        // into byte 42.
        header.U8(0x52);          // 25: packed ending nibbles
        header.U32(uint32_t(100 * m));  // 26 position
        header.U16(200);          // 30
        if (headerBytes > 26) {
            header.U8(7);         // 32: packed symbol of older versions
            header.U8(0);
            header.U8(1);
            header.U8(2);
            // Numbers rise by 3 to leave a gap: the tests expect 13 - 10 - 1 = 2 in this word of
            // the first measure after conversion.
            header.U16(uint16_t(10 + 3 * m));   // 36 measure number
            header.U16(112);      // 38
        }
        if (headerBytes > 34) {
            header.U16(0);
            header.Zeros(18);
        }
        out.Bytes(h.data(), headerBytes);
        out.Bytes(events.data(), events.size());
        out.U16(0xFFFF);
    }
    if (!shape.withSections)
        return bytes;

    // PREC: an 8-bit device mode of 156 bytes.
    std::vector<uint8_t> devmode(156, 0);
    std::strcpy(reinterpret_cast<char*>(devmode.data()), "Old Printer");
    devmode[36] = 156;
    devmode[52] = 90;             // scale
    std::strcpy(reinterpret_cast<char*>(devmode.data() + 70), "Letter");
    devmode[102] = 0x55;
    out.Frame("PREC", 156);
    out.Bytes(devmode.data(), devmode.size());

    if (v >= 0x110) {
        const size_t size = v < 0x133 ? 2060 : v < 0x296 ? 2380 : 2426;
        std::vector<uint8_t> titl(size, 0);
        std::strcpy(reinterpret_cast<char*>(titl.data() + 32), "Sonata");
        // The added 1 puts a small value into the low byte of a big-endian 16-bit field.
        titl[10 + (shape.bigEndian ? 1 : 0)] = 3;   // font of item 0
        std::strcpy(reinterpret_cast<char*>(titl.data() + 14 * 96 + 32), "(c) Old");
        if (size > 2304 + 116) {
            titl[2304 + (shape.bigEndian ? 1 : 0)] = 5;   // lyric style font
            const size_t margin = size == 2426 ? 2404 : 2344;
            // The tests expect 2 + 100 = 102 in little-endian files. The big-endian bytes 00 02
            // are expected to be read unswapped, as 0x200, giving 612.
            titl[margin + (shape.bigEndian ? 1 : 0)] = 2;
        }
        out.Frame("TITL", uint32_t(size));
        out.Bytes(titl.data(), titl.size());
    }
    if (v >= 0x296) {
        // One item: one run, one style, "Allegro".
        std::vector<uint8_t> item;
        // Built apart because its length is needed before its bytes: 14 + 8 = 22 for the item, 24
        // with its length word, and 32 for the section.
        Out it(item, shape.bigEndian);
        it.U16(1);
        it.U16(1);
        it.U16(0);
        it.U16(0);
        it.U16(3);
        it.U16(12);
        it.U16(1);
        it.Bytes("Allegro", 8);
        out.Frame("TEXT", uint32_t(8 + 2 + item.size()));
        out.U16(0);
        out.U16(1);
        out.U32(uint32_t(2 + item.size()));
        out.U16(uint16_t(item.size()));
        out.Bytes(item.data(), item.size());
    }
    if (!shape.bigEndian || v > 0x305) {
        const char fonts[] = "Times\0\0Arial";
        // sizeof keeps the embedded zeros and the final one, 13 bytes in all; strlen would stop
        // after "Times". The double zero leaves an empty name between the two.
        out.Frame("FONT", sizeof fonts);
        out.Bytes(fonts, sizeof fonts);
    }
    if (v == 0x261 || v == 0x262) {
        // Four element colours, three settings, a second table, 16 colours.
        std::vector<uint8_t> colr = {1, 2, 3, 4, 7, 9, uint8_t(v == 0x262 ? 10 : 0), 11};
        // The second table has 10 entries in 0x262, which stores that count in byte 6, and 16 in
        // 0x261, where the byte is 0.
        colr.resize(8 + (v == 0x262 ? 10 : 16), 0x33);
        for (int c = 0; c < 16; ++c) {
            // Colour values, or three big-endian components in the other order.
            const uint8_t rgb[4] = {uint8_t(c + 1), 0x22, 0x11, 0};
            const uint8_t components[6] = {0, uint8_t(c + 1), 0, 0x22, 0, 0x11};
            if (shape.bigEndian)
                colr.insert(colr.end(), components, components + 6);
            else
                colr.insert(colr.end(), rgb, rgb + 4);
        }
        out.Frame("COLR", uint32_t(colr.size()));
        out.Bytes(colr.data(), colr.size());
    }
    if (v >= 0x307) {
        std::vector<uint8_t> colr(142, 0);
        colr[0] = 8;
        colr[1] = 64;
        colr[2] = 16;
        colr[3] = 2;
        colr[5] = 1;
        colr[6] = 3;              // voice 0 colour
        if (shape.bigEndian) {
            // Cuts off the 4-byte colours, keeping 78 bytes, then adds 16 colours of 6 bytes for
            // 174 in total. The other order keeps 78 + 64 = 142.
            colr.resize(6 + 8 + 64);
            for (int c = 0; c < 16; ++c) {
                const uint8_t rgb[6] = {0, uint8_t(c * 16), 0, 0x40, 0, 0x80};
                colr.insert(colr.end(), rgb, rgb + 6);
            }
        } else {
            for (int c = 0; c < 16; ++c) {
                colr[78 + 4 * c] = uint8_t(c * 16 + 1);
                colr[79 + 4 * c] = 0x40;
            }
        }
        out.Frame("COLR", uint32_t(colr.size()));
        out.Bytes(colr.data(), colr.size());
        std::vector<uint8_t> drum(4402, 0);
        drum[0] = 0;
        drum[1] = 0;
        std::strcpy(reinterpret_cast<char*>(drum.data() + 2), "Kit");
        // Name slots of 32 bytes start at 34, so slot 36 is at 1186. 128 slots end at 34 + 4096 =
        // 4130, the base of the byte set next.
        std::strcpy(reinterpret_cast<char*>(drum.data() + 34 + 36 * 32), "Kick");
        drum[4130 + 72] = 0x82;
        out.Frame("DRUM", 4402);
        out.Bytes(drum.data(), drum.size());
    }
    if (v == 0x420 && shape.revision >= 2) {
        out.Frame("WINI", 16);
        out.U16(3);               // caret measure
        out.U16(0);
        out.U16(0);
        out.U16(uint16_t(-3));    // zoom: fit width
        // Negative, to show that widening to 32 bits keeps the sign: the tests expect -5 back.
        out.U16(uint16_t(-5));    // top
        out.U16(10);
        out.U16(400);
        out.U16(600);
    }
    return bytes;
}

// Returns the first section with the tag, or null if there is none. The pointer refers into
// sections and is invalid once that list is changed or destroyed.
const std::vector<uint8_t>* CurrentScoreImage::Section(const char* tag) const
{
    for (const auto& section : sections)
        if (section.first == tag)
            return &section.second;
    return nullptr;
}

// Expects a fresh out: the lists are appended to, not cleared. After a failure it holds the pieces
// read so far, possibly with an empty last entry.
std::string ParseCurrentScoreImage(const std::vector<uint8_t>& image, CurrentScoreImage* out)
{
    size_t at = 0;
    auto take = [&](size_t n, std::vector<uint8_t>* into) {
        // at stays within the image, so this subtraction cannot wrap, whereas at + n might. A
        // refused take leaves at unmoved.
        if (n > image.size() - at)
            return false;
        if (into)
            into->assign(image.begin() + at, image.begin() + at + n);
        at += n;
        return true;
    };
    // Has no bounds check; it is used after the 194-byte header has been taken, on offsets inside
    // it.
    auto u16 = [&](size_t p) { return uint16_t(image[p] | (image[p + 1] << 8)); };
    auto frame = [&](std::string* tag, uint32_t* size) {
        std::vector<uint8_t> f;
        if (!take(8, &f))
            return false;
        tag->assign(f.begin(), f.begin() + 4);
        *size = f[4] | (f[5] << 8) | (f[6] << 16) | (uint32_t(f[7]) << 24);
        return true;
    };
    if (!take(194, &out->header))
        return "short header";
    if (u16(40) != 0x420 || image[62] != 4 || u16(44) != 240)
        return "not a current header";
    const size_t staves = image[50], systems = u16(46), pages = u16(48), measures = u16(52);
    for (size_t s = 0; s < staves; ++s) {
        out->staves.emplace_back();
        if (!take(2158, &out->staves.back()))
            return "short staff table";
    }
    std::string tag;
    uint32_t size = 0;
    for (size_t p = 0; p < pages; ++p) {
        out->pages.emplace_back();
        if (!frame(&tag, &size) || tag != "PAGE" || size != 26 || !take(size, &out->pages.back()))
            return "bad page chunk";
    }
    for (size_t s = 0; s < systems; ++s) {
        out->systems.emplace_back();
        if (!frame(&tag, &size) || tag != "LINE" || !take(size, &out->systems.back()))
            return "bad system chunk";
        if (size != 26 + 30 * size_t(image[51]))
            return "not one 30-byte entry per staff row";
    }
    for (size_t m = 0; m < measures; ++m) {
        out->measureHeaders.emplace_back();
        out->measureEvents.emplace_back();
        // The frame size leaves out the 54 header bytes, which are taken separately; 2 is an area
        // holding just the end marker.
        if (!frame(&tag, &size) || tag != "MEAS" || size < 2 || size > 0xFFFF)
            return "bad measure frame";
        if (!take(54, &out->measureHeaders.back()) || !take(size, &out->measureEvents.back()))
            return "bad measure chunk";
        const std::vector<uint8_t>& area = out->measureEvents.back();
        size_t r = 0;
        while (r + 2 <= area.size() && !(area[r] == 0xFF && area[r + 1] == 0xFF)) {
            // The first test must precede the reads of byte 3. The minimum of 12 also guarantees
            // that the walk advances: in a 30-byte area, a 28-byte record leads to the marker at
            // 28.
            if (r + 4 > area.size() || area[r + 3] < 12 || (area[r + 3] & 1) || r + area[r + 3] > area.size())
                return "damaged event area in measure " + std::to_string(m);
            r += area[r + 3];
        }
        // Reached without a marker when the records fill the area exactly or leave one byte over.
        // Bytes behind a marker are not examined.
        if (r + 2 > area.size())
            return "event area without end marker";
    }
    // Sections may come in any order or be absent; their content is stored unchecked. Each pass
    // uses at least the 8 frame bytes, so the loop ends, and success means that the whole image
    // was consumed.
    while (at < image.size()) {
        if (!frame(&tag, &size))
            return "short section frame";
        std::vector<uint8_t> content;
        if (!take(size, &content))
            return "short section " + tag;
        out->sections.emplace_back(tag, content);
    }
    return "";
}
