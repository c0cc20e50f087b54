/*
 * Builds a complete PNG in memory and writes it to disk in one go. Pixels become rows of filter
 * byte and RGB, the rows are wrapped in a zlib stream of uncompressed blocks, and that stream
 * becomes the single IDAT chunk between IHDR and IEND. Chunk adds the length and checksum that
 * frame each part, so the stream must be finished before it is passed on.
 */
#include "PngWriter.h"

#include <cstdio>
#include <vector>

namespace {

// The value is inverted on entry and on return, so passing an earlier result as crc continues the
// checksum over further data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Big32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts the data alone, while the checksum covers type and data; IEND therefore has
// length 0 but still a checksum.
void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    Big32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Big32(out, Crc32(body.data(), body.size()));
}

} // namespace

bool WritePng(const std::wstring& path, int width, int height, const uint32_t* pixels, int stride)
{
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    // Filter byte 0 and RGB for every row.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + 3 * size_t(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint32_t* row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            raw.push_back(uint8_t(row[x] >> 16));
            raw.push_back(uint8_t(row[x] >> 8));
            raw.push_back(uint8_t(row[x]));
        }
    }
    // A zlib stream of stored deflate blocks.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // A stored block holds at most 65535 bytes, and only the last one has its first byte set to 1.
    // For 100000 bytes the blocks are 65535 and 34465. Length and complement go low byte first,
    // unlike the big-endian Adler-32 sum after the blocks.
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    Big32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Big32(header, uint32_t(width));
    Big32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8-bit RGB, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});

    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool ok = fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first in the condition, so the file is closed even after a short write, and a
    // failure while flushing also gives false.
    return fclose(file) == 0 && ok;
}
