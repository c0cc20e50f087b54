// StyledText records built and read back by the text tests, byte by byte as
// the record layout gives them: u16 run count, u16 style count, runs of
// {start, style}, styles of {font, size, bits}, UTF-16 text and a NUL.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/Render.h"

struct TestRun {
    uint16_t start;
    uint16_t style;
    bool operator==(const TestRun& o) const { return start == o.start && style == o.style; }
};

struct TestStyle {
    uint16_t font;
    uint16_t size;
    uint16_t bits;
    bool operator==(const TestStyle& o) const { return font == o.font && size == o.size && bits == o.bits; }
};

struct ParsedRecord {
    std::vector<TestRun> runs;
    std::vector<TestStyle> styles;
    std::u16string text;

    // The style of the character at a position: the last run starting at or
    // before it (the first run for positions before it).
    TestStyle StyleAt(size_t position) const
    {
        size_t run = 0;
        for (size_t i = 1; i < runs.size(); ++i)
            if (runs[i].start <= position)
                run = i;
        if (runs.empty() || styles.empty())
            return TestStyle{};
        const uint16_t index = runs[run].style < styles.size() ? runs[run].style : 0;
        return styles[index];
    }
    size_t Size() const { return 4 + 4 * runs.size() + 6 * styles.size() + 2 * (text.size() + 1); }
};

inline void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline std::vector<uint8_t> BuildRecord(const std::vector<TestRun>& runs, const std::vector<TestStyle>& styles,
                                        const std::u16string& text)
{
    std::vector<uint8_t> out;
    Put16(out, static_cast<uint16_t>(runs.size()));
    Put16(out, static_cast<uint16_t>(styles.size()));
    for (const TestRun& r : runs) {
        Put16(out, r.start);
        Put16(out, r.style);
    }
    for (const TestStyle& s : styles) {
        Put16(out, s.font);
        Put16(out, s.size);
        Put16(out, s.bits);
    }
    for (char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
    return out;
}

// Reads a record from bytes, trusting its counts (the tests' own records).
inline ParsedRecord ParseRecord(const uint8_t* p)
{
    ParsedRecord r;
    const uint16_t runs = Read16(p), styles = Read16(p + 2);
    const uint8_t* q = p + 4;
    for (int i = 0; i < runs; ++i, q += 4)
        r.runs.push_back({Read16(q), Read16(q + 2)});
    for (int i = 0; i < styles; ++i, q += 6)
        r.styles.push_back({Read16(q), Read16(q + 2), Read16(q + 4)});
    for (; Read16(q); q += 2)
        r.text.push_back(static_cast<char16_t>(Read16(q)));
    return r;
}

inline ParsedRecord ParseLayout(const TextLayout& layout) { return ParseRecord(layout.record); }

// A movable block holding bytes, as the clipboard hands them over.
inline HGLOBAL BlockOf(const std::vector<uint8_t>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    if (void* p = block ? GlobalLock(block) : nullptr) {
        if (!bytes.empty())
            memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}
