/*
 * Checks a reader and a writer that step through bytes in either byte order, over a fixed span or
 * a growing vector. Both keep a position and a failure flag: an access that does not fit is
 * refused whole, leaves the position alone and sets the flag. The reader is first tested against a
 * fixed image, then used to read back what the writer produced. The end of the code pins the
 * layout of a packed struct.
 */
#include "common/ByteStream.h"
#include "common/RecordLayout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Ten bytes, so reads starting at 7, 9 and 10 leave three, one and none. The pair 0x80 0x00 is 128
// in little-endian order but -32768 in big-endian.
const uint8_t kImage[] = {0x12, 0x34, 0x56, 0x78, 0xFE, 0xFF, 0x80, 0x00, 0x00, 0x01};

TEST(ByteReader, ReadsBothByteOrders) {
    struct Case {
        ByteOrder order;
        uint16_t u16;
        uint32_t u32;
        int16_t i16;
    } cases[] = {
        {ByteOrder::Little, 0x3412, 0xFFFE7856u, static_cast<int16_t>(0x0080)},
        {ByteOrder::Big, 0x1234, 0x5678FEFFu, static_cast<int16_t>(0x8000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order == ByteOrder::Little ? "little-endian" : "big-endian");
        ByteReader r(kImage, sizeof kImage, c.order);
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        int16_t i16 = 0;
        ASSERT_TRUE(r.U16(u16));
        ASSERT_TRUE(r.U32(u32));
        ASSERT_TRUE(r.I16(i16));
        EXPECT_EQ(u16, c.u16);
        EXPECT_EQ(u32, c.u32);
        EXPECT_EQ(i16, c.i16);
        EXPECT_EQ(r.Position(), 8u);
        EXPECT_FALSE(r.Failed());
    }
}

// A read that would pass the end is refused whole: nothing is read, the value and the
// position stay as they were, and the failure sticks.
TEST(ByteReader, RefusesPastTheEnd) {
    struct Case {
        const char* name;
        size_t start;
        // Returns true if the read succeeded or changed its output, so a single EXPECT_FALSE
        // covers both.
        bool (*read)(ByteReader&);
    } cases[] = {
        {"u8 at end", 10, [](ByteReader& r) { uint8_t v = 0xAA; return r.U8(v) || v != 0xAA; }},
        {"u16 with one byte left", 9, [](ByteReader& r) { uint16_t v = 0xAAAA; return r.U16(v) || v != 0xAAAA; }},
        {"u32 with three left", 7, [](ByteReader& r) { uint32_t v = 7; return r.U32(v) || v != 7; }},
        {"i32 with three left", 7, [](ByteReader& r) { int32_t v = -3; return r.I32(v) || v != -3; }},
        {"bytes longer than the rest", 4,
         [](ByteReader& r) {
             uint8_t out[8] = {};
             return r.Bytes(out, 7) || out[0] != 0;
         }},
        {"huge skip", 1, [](ByteReader& r) { return r.Skip(SIZE_MAX); }},
        {"seek past the end", 0, [](ByteReader& r) { return r.SeekTo(11); }},
    };
    // The huge skip starts at 1 because 1 + SIZE_MAX wraps to 0: a bounds check that adds before
    // comparing would let it through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(kImage, sizeof kImage);
        // Seeking to 10, the end itself, is allowed; only positions beyond it are refused.
        ASSERT_TRUE(r.SeekTo(c.start));
        EXPECT_FALSE(c.read(r));
        EXPECT_EQ(r.Position(), c.start);
        EXPECT_TRUE(r.Failed());
    }
}

TEST(ByteReader, EmptyAndNullSpansReadNothing) {
    // A null pointer makes the span empty whatever length is passed with it.
    ByteReader none(nullptr, 100);
    uint8_t v;
    EXPECT_FALSE(none.U8(v));
    EXPECT_EQ(none.Size(), 0u);
    ByteReader exact(kImage, 2);
    EXPECT_TRUE(exact.Skip(2));
    EXPECT_EQ(exact.Peek(1), nullptr);
    // Asking for zero bytes at the end succeeds, so its result must differ from the null that
    // means refusal.
    EXPECT_NE(exact.Peek(0), nullptr);
}

TEST(ByteWriter, WritesWhatTheReaderReads) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        std::vector<uint8_t> sink;
        ByteWriter w(sink, order);
        ASSERT_TRUE(w.U16(0xBEEF));
        ASSERT_TRUE(w.U32(0xCAFEF00Du));
        ASSERT_TRUE(w.I16(-2));
        ASSERT_TRUE(w.Bytes("SCOW", 4));
        ASSERT_TRUE(w.Zeros(2));
        // 2 + 4 + 2 + 4 + 2 bytes, with no padding between the fields.
        ASSERT_EQ(sink.size(), 14u);
        ByteReader r(sink.data(), sink.size(), order);
        uint16_t a;
        uint32_t b;
        int16_t c;
        char tag[4];
        ASSERT_TRUE(r.U16(a) && r.U32(b) && r.I16(c) && r.Bytes(tag, 4));
        EXPECT_EQ(a, 0xBEEF);
        EXPECT_EQ(b, 0xCAFEF00Du);
        EXPECT_EQ(c, -2);
        EXPECT_EQ(std::memcmp(tag, "SCOW", 4), 0);
    }
    // A round trip cannot notice a byte order that is wrong on both sides, so the bytes themselves
    // are compared here. They also fix little-endian as the default order.
    std::vector<uint8_t> le;
    ByteWriter(le).U32(0x01020304u);
    EXPECT_EQ(le, (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(ByteWriter, RefusesPastTheEndOfAFixedSpan) {
    // The writer is told of four bytes only; the fifth is a guard that must keep its 9.
    uint8_t span[5] = {9, 9, 9, 9, 9};
    ByteWriter w(span, 4);
    EXPECT_TRUE(w.U16(0x0102));
    EXPECT_FALSE(w.U32(0x03040506u));
    EXPECT_TRUE(w.Failed());
    EXPECT_EQ(w.Position(), 2u);
    EXPECT_EQ(span[2], 9);   // nothing of the refused write landed
    // The failure flag does not block later writes: two bytes are left and this one fills them.
    EXPECT_TRUE(w.U16(0x0708));
    EXPECT_FALSE(w.U8(1));
    EXPECT_EQ(span[4], 9);
}

TEST(ByteWriter, PatchesOnlyWhatWasWritten) {
    std::vector<uint8_t> sink;
    ByteWriter w(sink, ByteOrder::Big, 8);
    ASSERT_TRUE(w.U32(0));
    ASSERT_TRUE(w.U16(0xAAAA));
    // Fills in a value known only later, here over the four zeros written first. It uses the
    // writer's byte order and does not lengthen the sink.
    EXPECT_TRUE(w.PatchU32(0, 6));
    EXPECT_EQ(sink, (std::vector<uint8_t>{0, 0, 0, 6, 0xAA, 0xAA}));
    // Bytes 4 to 7 are within the limit of 8, but only 6 have been written.
    EXPECT_FALSE(w.PatchU32(4, 1));   // would reach past the written bytes
    EXPECT_FALSE(w.U32(1));           // the limit of 8 bytes
    EXPECT_EQ(sink.size(), 6u);
}

// Unpacked, b would be aligned to offset 4 and the size would be 8.
struct SixBytes {
    uint16_t a;
    uint32_t b;
} __attribute__((packed));
STV_ASSERT_SIZE(SixBytes, 6);
STV_ASSERT_OFFSET(SixBytes, b, 2);
STV_ASSERT_OFFSET_I686(SixBytes, b, 2);

}  // namespace
