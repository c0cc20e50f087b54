// Score files of older format versions built from their record layouts, and a
// walker over the current file image they are converted into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What goes into a synthetic older file. Every version gets two staves named
// "Violin" and "Cello", one page, one system and the measures below.
struct OldScoreShape {
    uint16_t version = 0x300;
    uint8_t revision = 0;
    bool bigEndian = false;
    // Event records of each measure, in the version's own layout (for the
    // oldest layout the length byte counts words), without the end marker.
    std::vector<std::vector<uint8_t>> measures = {{}};
    bool withSections = true;   // PREC, TITL, TEXT, FONT, COLR, DRUM, WINI as the version has them
};

// The whole file image.
std::vector<uint8_t> BuildOldScore(const OldScoreShape& shape);

// Byte offsets of the pieces of a file built by BuildOldScore.
size_t OldScoreStaffTableOffset(const OldScoreShape& shape);

// Pieces of a current file image (version 0x420 revision 4), each checked
// against the image's size.
struct CurrentScoreImage {
    std::vector<uint8_t> header;                       // 194 bytes
    std::vector<std::vector<uint8_t>> staves;          // 2158 bytes each
    std::vector<std::vector<uint8_t>> pages;           // chunk contents
    std::vector<std::vector<uint8_t>> systems;
    std::vector<std::vector<uint8_t>> measureHeaders;  // 54 bytes each
    std::vector<std::vector<uint8_t>> measureEvents;   // event area of the chunk's capacity
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sections;

    const std::vector<uint8_t>* Section(const char* tag) const;
};

// Takes a current image apart; an empty string on success, else what is wrong.
std::string ParseCurrentScoreImage(const std::vector<uint8_t>& image, CurrentScoreImage* out);

// Event records in the layout of a version below 0x296: the length byte holds
// words and flag bits.
std::vector<uint8_t> OldestRecord(uint16_t time, uint8_t kind, size_t words, uint8_t flagBits,
                                  std::vector<uint8_t> rest = {});
