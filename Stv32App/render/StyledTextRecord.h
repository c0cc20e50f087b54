// What the styled-text files share: the StyledText record's bytes as a
// TextLayout holds them, read and written little-endian, and the record taken
// apart into runs, styles and characters for the edits that rebuild it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/Render.h"

namespace styled_text {

constexpr uint16_t kSoftBreak = 0x0004;
constexpr uint16_t kCR = 0x0D;
constexpr uint16_t kLF = 0x0A;
constexpr uint16_t kNoLineStart = 0x7F7F;
constexpr uint16_t kDeletedRun = 0xFFFF;

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline bool IsBlank(uint16_t c) { return c == L' ' || c == L'\t'; }
inline bool IsLineEnd(uint16_t c) { return c == kCR || c == kLF; }
inline bool IsWhite(uint16_t c) { return IsBlank(c) || IsLineEnd(c); }

// Head bytes of a StyledText with these counts: counts, runs and styles.
inline size_t HeadSize(size_t runs, size_t styles) { return 4 + 4 * runs + 6 * styles; }
// Bytes of a whole record: head, characters and the NUL.
inline size_t RecordSize(size_t runs, size_t styles, size_t characters)
{
    return HeadSize(runs, styles) + 2 * (characters + 1);
}

inline uint16_t CharAt(const TextLayout* layout, int position)
{
    return Get16(layout->text + 2 * position);
}

// Index of the run holding a position: the last run starting at or before
// it; positions before the first run belong to it.
inline int RunAt(const TextLayout* layout, int position)
{
    int run = 0;
    for (int i = 1; i < layout->runCount; ++i)
        if (Get16(layout->runs + 4 * i) <= position)
            run = i;
    return run;
}

inline int RunStart(const TextLayout* layout, int run)
{
    return run < layout->runCount ? Get16(layout->runs + 4 * run) : layout->length;
}

struct Run {
    uint16_t start;
    uint16_t style;
};

struct Style {
    uint16_t font = 0, size = 12, bits = 0;
    bool operator==(const Style& other) const
    {
        return font == other.font && size == other.size && bits == other.bits;
    }
};

// A record taken apart. A style index at or past the style count reads as
// style 0.
struct Record {
    std::vector<Run> runs;
    std::vector<Style> styles;
    std::vector<uint16_t> text;

    size_t Size() const { return RecordSize(runs.size(), styles.size(), text.size()); }
    // The style of the run holding a position (the default style without runs).
    Style StyleAt(size_t position) const;
    uint16_t StyleIndexAt(size_t position) const;
};

Record Decode(const TextLayout* layout);
// Writes the record into the layout and binds it (line tables kept); false,
// and nothing written, when it does not fit the record area.
bool Encode(TextLayout* layout, const Record& record);

// True while the current view's tool is the lyric tool: lyric entry.
bool LyricEntryActive();

// Typed characters go in at the selection start as far as the record area
// holds them (the editor checks its own character limit first).
int InsertTypedText(TextLayout* layout, const uint16_t* chars, int n);

} // namespace styled_text
