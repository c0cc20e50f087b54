// Score files of the other byte order, made in the tests from files the
// writer made: every multi-byte field the format lists is turned around, with
// the fields of event records taken from the listing below, which is written
// from the record layouts apart from the program's own table of event kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The 16-bit fields of one event record of the current layout, the time
// first; counts are read from the record as it stands (little-endian).
std::vector<size_t> ListedEventWords(const uint8_t* record);

// The record turned into the other byte order by that listing.
std::vector<uint8_t> OtherOrderRecord(const std::vector<uint8_t>& record);

// A current file (as the writer makes it) in the other byte order: header,
// staff table, pages, systems and measures, then of the sections only the
// settings, the text pool and the font list (the others take their defaults
// when it is read).
std::vector<uint8_t> OtherOrderFile(const std::vector<uint8_t>& file);
