/*
 * Turns byte images into integers and back in a chosen byte order. Reads that advance pass through
 * Take and writes that append pass through Reserve; these two do the bounds check and move the
 * position, so the typed methods only convert. Assemble and Scatter do the reordering and are
 * inverses of each other. A failed flag, once set, stays set, while later calls that fit still
 * succeed.
 */
#include "common/ByteStream.h"

#include <cstring>

ByteReader::ByteReader(const void* data, size_t size, ByteOrder order)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), order_(order) {}

// Relies on position_ never exceeding size_, so the subtraction cannot wrap, whereas position_ +
// count could for a huge count. With size 10 and position 8, a count of 2 passes and 3 fails.
bool ByteReader::Take(size_t count, const uint8_t*& where) {
    if (count > size_ - position_) {
        failed_ = true;
        return false;
    }
    where = data_ + position_;
    position_ += count;
    return true;
}

// Feeds the most significant byte first into the shift. Bytes 34 12 read as Little visit index 1,
// then 0, and give 0x1234; as Big they give 0x3412.
uint32_t ByteReader::Assemble(const uint8_t* p, size_t count) const {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t index = order_ == ByteOrder::Little ? count - 1 - i : i;
        value = (value << 8) | p[index];
    }
    return value;
}

bool ByteReader::U8(uint8_t& value) {
    const uint8_t* p;
    if (!Take(1, p)) return false;
    value = p[0];
    return true;
}

bool ByteReader::U16(uint16_t& value) {
    const uint8_t* p;
    if (!Take(2, p)) return false;
    value = static_cast<uint16_t>(Assemble(p, 2));
    return true;
}

bool ByteReader::U32(uint32_t& value) {
    const uint8_t* p;
    if (!Take(4, p)) return false;
    value = Assemble(p, 4);
    return true;
}

bool ByteReader::I8(int8_t& value) {
    uint8_t raw;
    if (!U8(raw)) return false;
    value = static_cast<int8_t>(raw);
    return true;
}

bool ByteReader::I16(int16_t& value) {
    uint16_t raw;
    if (!U16(raw)) return false;
    value = static_cast<int16_t>(raw);
    return true;
}

bool ByteReader::I32(int32_t& value) {
    uint32_t raw;
    if (!U32(raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool ByteReader::Bytes(void* out, size_t count) {
    const uint8_t* p;
    if (!Take(count, p)) return false;
    // A reader over null data yields a null pointer for a zero count, which memcpy must not be
    // given.
    if (count) std::memcpy(out, p, count);
    return true;
}

bool ByteReader::Skip(size_t count) {
    const uint8_t* p;
    return Take(count, p);
}

// The end itself is a valid target, leaving nothing to read. A successful seek does not clear an
// earlier failure.
bool ByteReader::SeekTo(size_t position) {
    if (position > size_) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}

// Unlike the reads, a shortfall here does not mark the stream failed, so callers can probe ahead.
const uint8_t* ByteReader::Peek(size_t count) const {
    return count <= size_ - position_ ? data_ + position_ : nullptr;
}

ByteWriter::ByteWriter(void* data, size_t size, ByteOrder order)
    : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0), order_(order) {}

// Existing content is kept and counts towards both the position and the limit.
ByteWriter::ByteWriter(std::vector<uint8_t>& sink, ByteOrder order, size_t limit)
    : sink_(&sink), limit_(limit), position_(sink.size()), order_(order) {}

uint8_t* ByteWriter::Reserve(size_t count) {
    if (sink_) {
        // Testing count first keeps limit_ - count from wrapping.
        if (count > limit_ || position_ > limit_ - count) {
            failed_ = true;
            return nullptr;
        }
        // May move the vector's storage, so a reserved pointer is good only until the next
        // Reserve.
        sink_->resize(position_ + count);
        uint8_t* p = sink_->data() + position_;
        position_ += count;
        return p;
    }
    if (count > size_ - position_) {
        failed_ = true;
        return nullptr;
    }
    uint8_t* p = data_ + position_;
    position_ += count;
    return p;
}

void ByteWriter::Scatter(uint8_t* p, uint32_t value, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        size_t index = order_ == ByteOrder::Little ? i : count - 1 - i;
        p[index] = static_cast<uint8_t>(value >> (8 * i));
    }
}

bool ByteWriter::U8(uint8_t value) {
    uint8_t* p = Reserve(1);
    if (!p) return false;
    p[0] = value;
    return true;
}

bool ByteWriter::U16(uint16_t value) {
    uint8_t* p = Reserve(2);
    if (!p) return false;
    Scatter(p, value, 2);
    return true;
}

bool ByteWriter::U32(uint32_t value) {
    uint8_t* p = Reserve(4);
    if (!p) return false;
    Scatter(p, value, 4);
    return true;
}

bool ByteWriter::Bytes(const void* data, size_t count) {
    uint8_t* p = Reserve(count);
    if (!p) return false;
    if (count) std::memcpy(p, data, count);
    return true;
}

bool ByteWriter::Zeros(size_t count) {
    uint8_t* p = Reserve(count);
    if (!p) return false;
    if (count) std::memset(p, 0, count);
    return true;
}

// Only bytes before the current position can be patched, and the position stays put, so appending
// continues where it was.
bool ByteWriter::Patch(size_t position, uint32_t value, size_t count) {
    if (position > position_ || count > position_ - position) {
        failed_ = true;
        return false;
    }
    uint8_t* base = sink_ ? sink_->data() : data_;
    Scatter(base + position, value, count);
    return true;
}

bool ByteWriter::PatchU16(size_t position, uint16_t value) { return Patch(position, value, 2); }
bool ByteWriter::PatchU32(size_t position, uint32_t value) { return Patch(position, value, 4); }
