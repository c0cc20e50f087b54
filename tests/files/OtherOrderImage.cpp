/*
 * Builds a copy of a score file, or of one event record, with the listed 16-bit and 32-bit fields
 * in the opposite byte order. The file routine walks the input in stored order: header, staves,
 * pages, systems, measures, then tagged chunks. Each piece is appended to the output and its
 * fields are turned there, while counts, sizes and lengths come from bytes not yet turned. Event
 * records in both routines share one table of word offsets.
 */
#include "OtherOrderImage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/ScoreFormat.h"
#include "model/EventTypes.h"

namespace {

uint32_t Little32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void Turn16(uint8_t* p, size_t at) { std::swap(p[at], p[at + 1]); }
void Turn32(uint8_t* p, size_t at) { std::reverse(p + at, p + at + 4); }

// Copies a frame with its size turned around.
size_t CopyFrame(const std::vector<uint8_t>& in, size_t at, std::vector<uint8_t>& out)
{
    // The frame's last four bytes hold the size. They are turned in the copy, while the returned
    // size is read from the input, so callers can use it directly.
    out.insert(out.end(), in.begin() + at, in.begin() + at + kFrameSize);
    Turn32(out.data(), out.size() - 4);
    return Little32(in, at + 4);
}

} // namespace

// Gives the byte offsets of the 16-bit words in one event record. The record must still be in its
// original order, since its own contents decide the list. Offsets may lie past the end of a short
// record, so callers check them against its length.
std::vector<size_t> ListedEventWords(const uint8_t* r)
{
    std::vector<size_t> words = {0};
    auto add = [&](std::initializer_list<size_t> offsets) { words.insert(words.end(), offsets); };
    const uint8_t code = r[5];
    switch (EventKind(r)) {
    case KindTempo:
    case KindClef:
        add({10, 12});
        break;
    case KindKey:
        add({12});
        break;
    case KindTie:
        add({10, 12, 16});
        break;
    case KindBeamGroup:
        // The code byte is the number of 16-byte entries. A code of 2 gives 14, 16, 20, 28 and
        // then 30, 32, 36, 44.
        for (size_t i = 0; i < code; ++i)
            add({14 + 16 * i, 16 + 16 * i, 20 + 16 * i, 28 + 16 * i});
        break;
    case KindMark:
        add({10, 12});
        // The lists add up: code 30 gets 10 and 12, then 14 to 22, then 24 to 32, while code 60
        // keeps just 0, 10 and 12.
        if (code >= 25 && code <= 55)
            add({14, 16, 18, 20, 22});
        if (code == 30) {
            add({24, 26, 28, 30, 32});
        } else if (code == 33 || code == 35 || code == 41 || code == 43) {
            add({24});
        } else if (code == 37) {
            add({28});
            // The word at 28 counts pairs of words starting at 30. A count of 3 gives 30, 32, 34,
            // 36, 38 and 40.
            for (size_t i = 0; i < EvU16(r, 28); ++i)
                add({30 + 4 * i, 32 + 4 * i});
        } else if (code == 50) {
            add({30, 32, 34, 36});
        } else if (code == 52) {
            add({30, 32, 34});
        }
        break;
    case KindLyric:
        add({10, 12, 14, 16});
        break;
    case KindChordSymbol:
        add({10, 14});
        break;
    case KindRest:
    case KindNote:
    case KindRawNote:
        add({10, 16});
        break;
    case KindTabNote:
        add({10});
        break;
    default:
        break;
    }
    return words;
}

std::vector<uint8_t> OtherOrderRecord(const std::vector<uint8_t>& record)
{
    std::vector<uint8_t> turned = record;
    // Offsets come from the untouched input, and a word that doesn't fit whole is skipped: in a
    // 12-byte record 10 is turned and 12 is not. The record needs at least six bytes, because the
    // code at offset 5 is read unconditionally.
    for (size_t at : ListedEventWords(record.data()))
        if (at + 2 <= turned.size())
            Turn16(turned.data(), at);
    return turned;
}

// Expects a complete image: the staves, pages, systems and measures promised by the header are
// copied without checking the input's length.
std::vector<uint8_t> OtherOrderFile(const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> out(in.begin(), in.begin() + kScoreHeaderFileSize);
    // Valid just until the first insert below, which may move the buffer. For the same reason
    // later pointers are taken after their piece has been appended.
    uint8_t* h = out.data();
    Turn32(h, kHeaderSize);
    for (size_t at : {kHeaderVersion, kHeaderSizeKB, kHeaderTicks, kHeaderSystemCount, kHeaderPageCount,
                      kHeaderMeasureCount})
        Turn16(h, at);
    // Offsets count from the start of the measure head here. The separately stored nodes below
    // begin at kNodeStoredFrom, so that amount is subtracted there.
    for (size_t at : {4, 6, 10, 12, 22, 30, 34, 36, 38, 40})
        Turn16(h, kHeaderMeasureHead + at);
    Turn32(h, kHeaderMeasureHead + 26);

    const size_t staves = in[kHeaderStaffCount];
    const size_t rows = in[kHeaderRowCount];
    // Counts are read from the input, low byte first, because the header copy is already turned.
    const size_t pages = in[kHeaderPageCount] | in[kHeaderPageCount + 1] << 8;
    const size_t systems = in[kHeaderSystemCount] | in[kHeaderSystemCount + 1] << 8;
    const size_t measures = in[kHeaderMeasureCount] | in[kHeaderMeasureCount + 1] << 8;
    size_t at = kScoreHeaderFileSize;
    for (size_t s = 0; s < staves; ++s, at += kStaffRecordSize) {
        out.insert(out.end(), in.begin() + at, in.begin() + at + kStaffRecordSize);
        uint8_t* staff = out.data() + out.size() - kStaffRecordSize;
        for (size_t field : {2144, 2146, 2148})
            Turn16(staff, field);
    }
    for (size_t p = 0; p < pages; ++p) {
        const size_t size = CopyFrame(in, at, out);
        at += kFrameSize;
        out.insert(out.end(), in.begin() + at, in.begin() + at + size);
        for (size_t field : {6, 8, 10, 12, 18})
            Turn16(out.data() + out.size() - size, field - kNodeStoredFrom);
        at += size;
    }
    for (size_t s = 0; s < systems; ++s) {
        const size_t size = CopyFrame(in, at, out);
        at += kFrameSize;
        out.insert(out.end(), in.begin() + at, in.begin() + at + size);
        uint8_t* node = out.data() + out.size() - size;
        for (size_t field : {6, 8, 10, 12, 16, 18})
            Turn16(node, field - kNodeStoredFrom);
        // Each system holds one entry per row, kSystemEntrySize apart, and the six words are
        // turned in each of them.
        for (size_t e = 0; e < rows; ++e)
            for (size_t field : {10, 12, 14, 16, 18, 20})
                Turn16(node, kSystemEntriesAt - kNodeStoredFrom + kSystemEntrySize * e + field);
        at += size;
    }
    for (size_t m = 0; m < measures; ++m) {
        const size_t capacity = CopyFrame(in, at, out);
        at += kFrameSize;
        // The measure's frame size covers just the event area, so the fixed attributes are added
        // to get the bytes to copy.
        const size_t content = kMeasureAttributesFileSize + capacity;
        out.insert(out.end(), in.begin() + at, in.begin() + at + content);
        uint8_t* attr = out.data() + out.size() - content;
        for (size_t field : {6, 10, 12, 22, 30, 34, 36, 38, 40})
            Turn16(attr, field - kNodeStoredFrom);
        Turn32(attr, 26 - kNodeStoredFrom);
        uint8_t* area = attr + kMeasureAttributesFileSize;
        // The walk reads lengths and kinds from the input, as the copy changes underneath it. Both
        // pointers use the same offset r.
        const uint8_t* original = in.data() + at + kMeasureAttributesFileSize;
        // Byte 3 of a record is its length and the step to the next one. The walk ends at the end
        // marker, at a zero length, which would otherwise loop forever, or when fewer than four
        // bytes remain. What follows is copied as it was.
        for (size_t r = 0; r + 4 <= capacity && EventTime(original + r) != kEventListEnd && original[r + 3];
             r += original[r + 3]) {
            for (size_t word : ListedEventWords(original + r))
                if (word + 2 <= original[r + 3])
                    Turn16(area + r, word);
        }
        at += content;
    }

    // Chunks run to the end of the input. Those with other tags are stepped over and don't reach
    // the output; FONT contents are copied with just the frame size turned.
    while (at + kFrameSize <= in.size()) {
        const std::string tag(in.begin() + at, in.begin() + at + 4);
        const size_t size = Little32(in, at + 4);
        if (tag == "TITL" || tag == "TEXT" || tag == "FONT") {
            CopyFrame(in, at, out);
            out.insert(out.end(), in.begin() + at + kFrameSize, in.begin() + at + kFrameSize + size);
            uint8_t* c = out.data() + out.size() - size;
            if (tag == "TITL") {
                // Twenty items of 1056 bytes fill the first 21120 bytes, and the words after them
                // start there. The first 14 items skip offset 20 and go on to 22 and 24; the rest
                // stop at 18.
                for (size_t item = 0; item < 20; ++item) {
                    uint8_t* t = c + item * 1056;
                    if (item < 14) {
                        for (size_t field : {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 22, 24})
                            Turn16(t, field);
                    } else {
                        for (size_t field = 0; field <= 18; field += 2)
                            Turn16(t, field);
                    }
                }
                for (size_t field = 21120; field < 21220; field += 2)
                    Turn16(c, field);
            } else if (tag == "TEXT") {
                // The pool head and each item's length word; the styled
                // texts stay as they are.
                Turn16(c, 0);
                Turn16(c, 2);
                Turn32(c, 4);
                for (size_t item = 8; item + 2 <= size;) {
                    // The length must be read before its word is turned, as it leads to the next
                    // item: a length of 5 at offset 8 puts the next one at 15.
                    const size_t length = c[item] | c[item + 1] << 8;
                    Turn16(c, item);
                    item += 2 + length;
                }
            }
        }
        at += kFrameSize + size;
    }
    return out;
}
