// Bounded readers and writers of byte images.
//
// Every file format of the program is read and written through these classes, field by field,
// in the byte order the format fixes (score files of either byte order, big-endian Standard MIDI
// Files). A read or write that would pass the end of the span is refused: it returns false,
// leaves the value and the position untouched and marks the stream failed, so a caller may read a
// whole record and check Failed() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ByteOrder { Little, Big };

class ByteReader {
public:
    ByteReader(const void* data, size_t size, ByteOrder order = ByteOrder::Little);

    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool I8(int8_t& value);
    bool I16(int16_t& value);
    bool I32(int32_t& value);
    bool Bytes(void* out, size_t count);   // raw bytes, no reordering
    bool Skip(size_t count);
    bool SeekTo(size_t position);

    // A view of the next count bytes without copying, or null when fewer remain.
    const uint8_t* Peek(size_t count) const;

    size_t Position() const { return position_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - position_; }
    bool Failed() const { return failed_; }
    ByteOrder Order() const { return order_; }
    void SetOrder(ByteOrder order) { order_ = order; }

private:
    bool Take(size_t count, const uint8_t*& where);
    uint32_t Assemble(const uint8_t* p, size_t count) const;

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    ByteOrder order_;
    bool failed_ = false;
};

class ByteWriter {
public:
    // Writes into a fixed span; refuses past its end.
    ByteWriter(void* data, size_t size, ByteOrder order = ByteOrder::Little);
    // Appends to a vector, which grows up to limit bytes in all.
    explicit ByteWriter(std::vector<uint8_t>& sink, ByteOrder order = ByteOrder::Little,
                        size_t limit = SIZE_MAX);

    bool U8(uint8_t value);
    bool U16(uint16_t value);
    bool U32(uint32_t value);
    bool I8(int8_t value) { return U8(static_cast<uint8_t>(value)); }
    bool I16(int16_t value) { return U16(static_cast<uint16_t>(value)); }
    bool I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    bool Bytes(const void* data, size_t count);
    bool Zeros(size_t count);

    // Overwrites bytes already written (lengths known only after a section is written).
    bool PatchU16(size_t position, uint16_t value);
    bool PatchU32(size_t position, uint32_t value);

    size_t Position() const { return position_; }
    bool Failed() const { return failed_; }
    ByteOrder Order() const { return order_; }

private:
    uint8_t* Reserve(size_t count);
    bool Patch(size_t position, uint32_t value, size_t count);
    void Scatter(uint8_t* p, uint32_t value, size_t count) const;

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t>* sink_ = nullptr;
    size_t limit_ = 0;
    size_t position_ = 0;
    ByteOrder order_;
    bool failed_ = false;
};
