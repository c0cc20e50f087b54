// Font and text translation after a native score was read: font indexes of the
// saving machine to the running program's font list, text style metrics
// measured again, and for files of the other byte order (the other platform)
// its font numbers, justification words and characters.
#include "files/ScoreFiles.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Frame.h"
#include "model/EventKinds.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Turns the fonts, styles and texts of a score just read into those of the running program, guided
// by the version, byte order and font names kept in this state. RemapScoreFonts drives the pass:
// settings first, then the records of each measure, the shared styled texts and the staff names.
// Each style has its font index replaced before its text is converted, because the conversion is
// decided by the program's font. Separate steps then check the placement of text blocks and clear
// a stored title.
ScoreReadState ScoreReading;

namespace {

// Highest font index accepted from a file; it also bounds the table built from the font names to
// entries 0 to 1024.
constexpr uint16_t kMaxStoredFontIndex = 1024;
constexpr uint16_t kStyleBitsKept = 0x07;   // bold, italic, underline
constexpr int kChordStyleKind = 7;          // the fifth word holds the chord symbol spacing
constexpr int kUnmeasuredKind = 13;
constexpr size_t kItemChars = sizeof(ScoreTextItem::text) / sizeof(wchar_t);
constexpr size_t kStaffNameChars = sizeof(StaffRecord::name) / sizeof(wchar_t);

// Mac OS Roman 0x80-0xFF to code page 1252; characters that page lacks, and
// a few it has but the score fonts draw badly, become spaces.
const uint8_t kMacRomanTo1252[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0xB7, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x20, 0xC6, 0xD8,
    0x20, 0xB1, 0x20, 0x20, 0xA5, 0xB5, 0x20, 0x20, 0x20, 0x20, 0x20, 0xAA, 0xBA, 0x20, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x20, 0x83, 0x20, 0x20, 0xAB, 0xBB, 0x85, 0x20, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0xAD, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x20, 0xFF, 0x9F, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x20, 0x20, 0x20, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x20, 0xD2, 0xDA, 0xDB, 0xD9, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
};

// Code page 1252 characters 0x80-0x9F as Unicode: the texts are UTF-16, where
// those codes would be control characters.
const wchar_t k1252High[32] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0020, 0x017D, 0x0020,
    0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

// Font numbers of the other platform.
constexpr uint16_t kMacMusicFont = 242;
constexpr uint16_t kMacTimesBold = 150;      // 151 italic, 152 bold italic
constexpr uint16_t kMacTimes = 20;
constexpr uint16_t kMacFretsA = 1882;
constexpr uint16_t kMacFretsB = 1447;
constexpr uint16_t kMacFretsC = 2600;
constexpr uint16_t kMacLastNamed = 24;
constexpr uint16_t kMacDefaultNumber = 1;
constexpr unsigned kMacFontNameStrings = 12000;

// Program font index per font index of the file, built once per read from
// the FONT section's names.
std::vector<int16_t> g_fileFonts;
// Memory device context of one translation pass.
HDC g_measureDC = nullptr;

// Index of the Times face, or 0, the first font of the list, when that face has no positive index.
int16_t DefaultTextFont()
{
    const int16_t times = RequiredFaceIndexes[kFaceTimes];
    return times > 0 ? times : 0;
}

int16_t FontForName(const wchar_t* name)
{
    if (!name || !name[0])
        return DefaultTextFont();
    return FontIndexForFace(name);
}

// Splits the NUL-separated name list so that the n-th name gives entry n. An empty name still
// takes an entry, with the default text font, since skipping it would shift every later index.
void BuildFileFontTable()
{
    g_fileFonts.clear();
    const wchar_t* names = ScoreReading.fontNames;
    const uint32_t chars = ScoreReading.fontNameChars;
    uint32_t start = 0;
    while (names && start < chars && g_fileFonts.size() <= kMaxStoredFontIndex) {
        uint32_t end = start;
        while (end < chars && names[end])
            ++end;
        // A name is looked up only when it ends with its NUL inside the list.
        if (end == chars)
            break;
        g_fileFonts.push_back(FontForName(names + start));
        start = end + 1;
    }
}

bool HasFileFontList()
{
    return ScoreReading.fontNames && ScoreReading.fontNameChars > 0;
}

// Turns a font number of the other platform into a program font index. The bold and italic Times
// faces become plain Times plus style bits: 151 adds 151 - 150 + 1 = 2, italic, and 152 adds 3,
// bold and italic. Bits are only added, so those the caller already has stay set.
uint16_t MacFontNumberToIndex(uint16_t number, uint16_t* style)
{
    if (number == kMacMusicFont)
        return static_cast<uint16_t>(MusicFontIndex >= 0 ? MusicFontIndex : 0);
    if (number >= kMacTimesBold && number <= kMacTimesBold + 2) {
        *style |= static_cast<uint16_t>(number - kMacTimesBold + 1);
        number = kMacTimes;
    }
    int fret = -1;
    if (number == kMacFretsA)
        fret = kFaceFretsA;
    else if (number == kMacFretsB)
        fret = kFaceFretsB;
    else if (number == kMacFretsC)
        fret = kFaceFretsC;
    if (fret >= 0) {
        // A missing fret face falls back to the default text font.
        const int16_t index = RequiredFaceIndexes[fret];
        return static_cast<uint16_t>(index >= 0 ? index : DefaultTextFont());
    }
    // The remaining numbers are looked up by name in the string resources, number 20 as string
    // 12020. Numbers above 24 share the name of number 1, and a missing string gives the default
    // text font.
    if (number > kMacLastNamed)
        number = kMacDefaultNumber;
    wchar_t name[64];
    if (LoadStringW(GetModuleHandleW(nullptr), kMacFontNameStrings + number, name, 64) <= 0)
        return static_cast<uint16_t>(DefaultTextFont());
    return static_cast<uint16_t>(FontForName(name));
}

// Justification words of the other platform: -1, 0 and 1 in its order.
uint16_t ConvertJustification(int kind, uint16_t word)
{
    // Read as signed, so that a stored 0xFFFF compares equal to -1.
    const int16_t value = static_cast<int16_t>(word);
    // Headers and footers (kinds 2 and 3) map -1, 0, 1 to 0, 6, 2. For the other kinds 0 stays 0,
    // 1 becomes 6 and -1 becomes 2. Any other word passes through unchanged.
    if (kind == 2 || kind == 3) {
        if (value == -1)
            return 0;
        if (value == 0)
            return 6;
        if (value == 1)
            return 2;
        return word;
    }
    if (value == 1)
        return 6;
    if (value == -1)
        return 2;
    return word;
}

// True for the music font and the fret faces, whose texts ConvertsText leaves as they are. The
// index test keeps a missing fret face, with its negative index, from matching.
bool IsSpecialFace(int16_t font)
{
    if (font == MusicFontIndex)
        return true;
    for (int face : {kFaceFretsA, kFaceFretsB, kFaceFretsC}) {
        if (RequiredFaceIndexes[face] >= 0 && font == RequiredFaceIndexes[face])
            return true;
    }
    return false;
}

// Tells whether the font's character set is ANSI. Without a usable font list the answer is true,
// and an index outside the list is judged by entry 0.
bool IsAnsiFont(int16_t font)
{
    if (!FontList || FontListCount <= 0)
        return true;
    const uint16_t index = font >= 0 && font < FontListCount ? static_cast<uint16_t>(font) : 0;
    const LOGFONTW* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return true;
    const bool ansi = fonts[index].lfCharSet == ANSI_CHARSET;
    GlobalUnlock(FontList);
    return ansi;
}

// The one test for all text conversion. It takes a program font index, so the style must have been
// through RemapFontIndex before.
bool ConvertsText(int16_t font)
{
    return ScoreReading.otherOrder && !IsSpecialFace(font) && IsAnsiFont(font);
}

// Converts count UTF-16 characters stored little-endian at bytes.
void ConvertMacBytes(uint8_t* bytes, size_t count, int16_t font)
{
    if (!ConvertsText(font))
        return;
    for (size_t i = 0; i < count; ++i)
        SetEvU16(bytes, static_cast<int>(2 * i), TranslateMacCharacter(EvU16(bytes, static_cast<int>(2 * i))));
}

// Characters of a NUL-terminated UTF-16 text at `offset` of a buffer of
// `size` bytes, without the NUL (or up to the end of the buffer).
size_t TextCharsWithin(const uint8_t* buffer, size_t size, size_t offset)
{
    size_t count = 0;
    // The size is tested before each read, so a text without a NUL ends at the buffer: size 10 and
    // offset 4 give at most 3 characters.
    while (offset + 2 * count + 2 <= size && EvU16(buffer, static_cast<int>(offset + 2 * count)))
        ++count;
    return count;
}

// Reads just the three words stored in event and text records; word4 and word5 stay 0 and
// WriteStyle does not store them.
TextStyleRecord ReadStyle(const uint8_t* record, int offset)
{
    TextStyleRecord style = {};
    style.font = EvU16(record, offset);
    style.size = EvU16(record, offset + 2);
    style.style = EvU16(record, offset + 4);
    return style;
}

void WriteStyle(uint8_t* record, int offset, const TextStyleRecord& style)
{
    SetEvU16(record, offset, style.font);
    SetEvU16(record, offset + 2, style.size);
    SetEvU16(record, offset + 4, style.style);
}

// Remaps the 3-word style at `offset` of a record of `length` bytes.
void RemapRecordStyle(uint8_t* record, size_t length, int offset)
{
    // A record too short to hold all 6 bytes of the style is left untouched.
    if (length < static_cast<size_t>(offset) + 6)
        return;
    TextStyleRecord style = ReadStyle(record, offset);
    RemapFontIndex(&style);
    WriteStyle(record, offset, style);
}

// Copies an item into the common style form, with its justification as word4 and its line height
// as word5, so that the remapping and measuring functions can work on it. SetItemStyle copies the
// result back.
TextStyleRecord ItemStyle(const ScoreTextItem& item)
{
    TextStyleRecord style = {item.font, item.size, item.style, item.justify, item.lineHeight};
    return style;
}

void SetItemStyle(ScoreTextItem& item, const TextStyleRecord& style)
{
    item.font = style.font;
    item.size = style.size;
    item.style = style.style;
    item.justify = style.word4;
    item.lineHeight = style.word5;
}

int ItemKind(int item)
{
    if (item < kHeader1Item)
        return 1;
    if (item < kFooter1Item)
        return 2;
    if (item < kCopyrightItem)
        return 3;
    return 4;
}

// First item of each group of items measured together.
bool StartsItemGroup(int item)
{
    return item == kTitleItem || item == kInstructionsItem || item == kComposerItem || item == kHeader1Item ||
           item == kHeader2Item || item == kFooter1Item || item == kFooter2Item || item == kCopyrightItem;
}

// The styled-text record of a text block: its fonts remapped once each, the
// characters of each run converted in the run's font.
void RemapStyledText(uint8_t* text, size_t length)
{
    if (length < 4)
        return;
    const size_t runs = EvU16(text, 0);
    const size_t styles = EvU16(text, 2);
    // The record holds a run count and a style count, 4 bytes per run (first character, style
    // index), 6 bytes per style, then the characters. With 2 runs and 1 style the characters start
    // at 4 + 8 + 6 = 18.
    const size_t head = 4 + 4 * runs + 6 * styles;
    if (head > length)
        return;
    // Runs can share a style. Remapping it a second time would take the program's index for one of
    // the file's and pick a wrong font.
    std::vector<uint8_t> done(styles, 0);
    const size_t chars = TextCharsWithin(text, length, head);
    for (size_t r = 0; r < runs; ++r) {
        const int at = static_cast<int>(4 + 4 * r);
        const size_t styleIndex = EvU16(text, at + 2);
        // A run naming a style outside the table is passed over, its characters unconverted.
        if (styleIndex >= styles)
            continue;
        const int styleAt = static_cast<int>(4 + 4 * runs + 6 * styleIndex);
        if (!done[styleIndex]) {
            TextStyleRecord style = ReadStyle(text, styleAt);
            RemapFontIndex(&style);
            WriteStyle(text, styleAt, style);
            done[styleIndex] = 1;
        }
        size_t first = EvU16(text, at);
        // A run ends where the next one starts, the last at the end of the text: starts 0 and 5 in
        // 8 characters give 0 to 5 and 5 to 8. Ends past the text are cut back, and empty or
        // backward runs convert nothing.
        size_t last = r + 1 < runs ? EvU16(text, at + 4) : chars;
        if (last > chars)
            last = chars;
        if (first < last)
            ConvertMacBytes(text + head + 2 * first, last - first, static_cast<int16_t>(EvU16(text, styleAt)));
    }
}

} // namespace

// Translates one character. Carriage return, line feed and code 4 are kept, while other control
// codes become spaces. The result can itself lie between 0x80 and 0xFF, where a second call would
// translate it again, so a text must pass through only once.
wchar_t TranslateMacCharacter(wchar_t c)
{
    if (c == L'\r' || c == L'\n' || c == 4)
        return c;
    if (c < 32)
        return L' ';
    if (c < 0x80 || c > 0xFF)
        return c;
    // Two steps: the first table gives a code page 1252 code, and codes 0x80 to 0x9F then need the
    // second table because Unicode differs from the page there. From 0xA0 up the two agree.
    const uint8_t code = kMacRomanTo1252[c - 0x80];
    return code >= 0x80 && code < 0xA0 ? k1252High[code - 0x80] : static_cast<wchar_t>(code);
}

// Converts in place, one character for one. A negative length means up to the NUL, so the text
// must then be terminated; otherwise exactly that many characters are converted, NULs included.
void ConvertMacText(int length, wchar_t* text, int16_t font)
{
    if (!text || !ConvertsText(font))
        return;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i)
        text[i] = TranslateMacCharacter(text[i]);
}

// Replaces the file's font index by the program's and keeps only the bold, italic and underline
// bits. The result looks just like an input, so each stored style must come here once per read.
void RemapFontIndex(TextStyleRecord* style)
{
    if (!style)
        return;
    uint16_t font = style->font > kMaxStoredFontIndex ? 0 : style->font;
    uint16_t bits = style->style & kStyleBitsKept;
    if (HasFileFontList()) {
        // Built on first need. RemapScoreFonts empties the table before and after its pass, so
        // names from an earlier file are not reused.
        if (g_fileFonts.empty())
            BuildFileFontTable();
        // An index beyond the names listed gets the default text font.
        font = static_cast<uint16_t>(font < g_fileFonts.size() ? g_fileFonts[font] : DefaultTextFont());
    } else if (!ScoreReading.otherOrder) {
        // Without a name list, an index from the saving machine cannot be related to this
        // program's fonts.
        font = static_cast<uint16_t>(DefaultTextFont());
    } else {
        font = MacFontNumberToIndex(font, &bits);
    }
    style->font = font;
    style->style = bits;
}

// Selects the style's font at its scaled size, stores the line height in word5 and returns the
// ascent, or 0 when nothing could be measured. The font must already be a program index. For a
// file of the other byte order it also converts the justification in word4, which a repeated call
// would convert again.
int MeasureTextStyle(int kind, TextStyleRecord* style)
{
    if (!style)
        return 0;
    if (ScoreReading.otherOrder)
        style->word4 = ConvertJustification(kind, style->word4);
    if (kind == kUnmeasuredKind)
        return 0;
    // During RemapScoreFonts one shared context serves all styles; outside it, a context is made
    // for this call and deleted below.
    HDC dc = g_measureDC ? g_measureDC : CreateCompatibleDC(nullptr);
    if (!dc)
        return 0;
    int ascent = 0;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style->font), dc, ScaleY(static_cast<int16_t>(style->size)),
                                     style->style);
    TEXTMETRICW metrics;
    if (GetTextMetricsW(dc, &metrics)) {
        ascent = metrics.tmAscent;
        // For chord symbols word5 is a spacing set in the score, which the line height must not
        // overwrite.
        if (kind != kChordStyleKind)
            style->word5 = static_cast<uint16_t>(metrics.tmHeight + metrics.tmExternalLeading);
    }
    // The earlier font goes back in, so the context does not keep hold of this style's font.
    if (previous)
        SelectObject(dc, previous);
    if (dc != g_measureDC)
        DeleteDC(dc);
    return ascent;
}

void RemapSettingsFonts()
{
    ScoreSettings* settings = CurrentSettings;
    if (!settings)
        return;
    int running = 0;
    for (int i = 0; i < kScoreTextItems; ++i) {
        ScoreTextItem& item = settings->items[i];
        // Baselines are counted from the top of each group, not from the item before it.
        if (StartsItemGroup(i))
            running = 0;
        TextStyleRecord style = ItemStyle(item);
        RemapFontIndex(&style);
        const int ascent = MeasureTextStyle(ItemKind(i), &style);
        SetItemStyle(item, style);
        // Forces a terminator, since the conversion below runs up to the NUL.
        item.text[kItemChars - 1] = 0;
        if (item.text[0]) {
            ConvertMacText(-1, item.text, static_cast<int16_t>(item.font));
            // The baseline lies one ascent below the lines already stacked. With line height 20
            // and ascent 16, two filled items get 16 and 36. An empty item takes no room and gets
            // 0.
            item.baseline = static_cast<uint16_t>(running + ascent);
            running += item.lineHeight;
        } else {
            item.baseline = 0;
        }
    }

    const uint16_t version = ScoreReading.version;
    TextStyleRecord* layout[] = {&settings->lyricStyle,        &settings->chordStyle, &settings->staffNameStyle,
                                 &settings->measureNumberStyle, &settings->codaStyle,  &settings->endingStyle,
                                 &settings->restNumberStyle};
    // The number of layout styles handled depends on the file version: none below 0x133, the first
    // four below 0x296, all seven from there on. The order of the array therefore matters.
    const int layoutCount = version < 0x133 ? 0 : version < 0x296 ? 4 : 7;
    for (int i = 0; i < layoutCount; ++i) {
        TextStyleRecord style = *layout[i];
        RemapFontIndex(&style);
        // The array position also gives the measuring kind: chordStyle at position 1 becomes kind
        // 7, which keeps its spacing word.
        MeasureTextStyle(6 + i, &style);
        *layout[i] = style;
    }
    if (version >= 0x296) {
        TextStyleRecord style = settings->tabNumberStyle;
        RemapFontIndex(&style);
        const int ascent = MeasureTextStyle(5, &style);
        // For tablature numbers word5 holds the ascent, replacing the line height that measuring
        // put there.
        style.word5 = static_cast<uint16_t>(ascent);
        settings->tabNumberStyle = style;
    }
}

// Walks a measure's records by their lengths until EventRecordAt returns 0, changing fonts,
// justification and characters in place. No record changes size, so the walk stays valid.
void RemapMeasureFonts(MeasureNode* measure)
{
    if (!measure || !CurrentSettings)
        return;
    uint8_t* area = MeasureEvents(measure);
    const size_t capacity = measure->attr.capacity;
    // Expected to be a program index already, which is why RemapScoreFonts handles the settings
    // before the measures.
    const int16_t chordFont = static_cast<int16_t>(CurrentSettings->chordStyle.font);
    for (size_t at = 0; size_t length = EventRecordAt(area, capacity, at); at += length) {
        uint8_t* r = area + at;
        // The record's own text style, in the face named by the file.
        const int style = EventStyleOffset(r);
        // Must come before the text conversion below, which reads the lyric's font back from the
        // record.
        if (style)
            RemapRecordStyle(r, length, style);
        if (ScoreReading.otherOrder && IsTextBlock(r) && length >= kTextBlockLength)
            SetEvU16(r, kTextBlockJustification, ConvertJustification(0, EvU16(r, kTextBlockJustification)));
        // Texts of the other platform's characters, in the record's own face
        // or, for chord symbols that carry their text, the chord face.
        const int text = EventTextOffset(r);
        if (!text)
            continue;
        if (EventKind(r) == KindLyric && style) {
            ConvertMacBytes(r + text, TextCharsWithin(r, length, text), static_cast<int16_t>(EvU16(r, style)));
        } else if (EventKind(r) == KindChordSymbol && (r[6] & 1)) {
            // Only chord symbols with bit 0 of byte 6 set are converted here, in the common chord
            // font and not a face of their own.
            ConvertMacBytes(r + text, TextCharsWithin(r, length, text), chordFont);
        }
    }
}

// Runs the whole translation over the current document. The order matters: chord symbols and staff
// names are converted according to fonts that the settings step has just remapped.
void RemapScoreFonts()
{
    if (!CurrentDocument)
        return;
    g_fileFonts.clear();
    g_measureDC = CreateCompatibleDC(nullptr);

    if (ScoreReading.version >= 0x110)
        RemapSettingsFonts();
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next)
        RemapMeasureFonts(m);

    // The styled texts of text blocks, each pool record once however many
    // blocks share it.
    TextPool* pool = CurrentTextPool;
    if (pool && pool->index) {
        for (uint16_t i = 0; i < pool->count; ++i) {
            uint8_t* record = pool->index[i];
            // The length of a pool record is the word stored just before its first byte.
            RemapStyledText(record, EvU16(record, -2));
        }
    }

    const int16_t staffNameFont = static_cast<int16_t>(CurrentSettings->staffNameStyle.font);
    // Goes through every staff slot, not just those in use, and terminates each name before
    // scanning it.
    for (int staff = 0; staff < kMaxStaves; ++staff) {
        wchar_t* name = CurrentStaves[staff].name;
        name[kStaffNameChars - 1] = 0;
        ConvertMacText(-1, name, staffNameFont);
    }
    AdvanceBusyCursor();

    if (g_measureDC)
        DeleteDC(g_measureDC);
    // Cleared so that a later MeasureTextStyle call makes its own context instead of using the
    // deleted one.
    g_measureDC = nullptr;
    g_fileFonts.clear();
}

// Places every live text block on its page and stores it again if it shows there and its text
// exists in the pool; otherwise the block is marked deleted. The view's current page and caret
// measure serve as working values along the way and end at 0, not at what they were before.
void ValidateTextBlocks()
{
    ScoreDocument* doc = CurrentDocument;
    if (!doc)
        return;
    ViewState& view = doc->view;
    view.currentPage = kNone16;
    view.caretMeasure = kNone16;
    const int storeFlag = ScoreReading.version >= 0x307 ? 1 : 0;
    int positionedPage = -1;
    int16_t index = 0;
    // The system holding the measure (the first whose measures reach past
    // it), carried along the measures.
    const SystemNode* system = doc->header.systemHead.next;
    for (MeasureNode* m = doc->header.measureHead.node.next; m; m = m->next, ++index) {
        uint8_t* area = MeasureEvents(m);
        const size_t capacity = m->attr.capacity;
        // A system with first measure 8 and 4 measures holds 8 to 11; at index 12 the sum 8 + 4 is
        // no longer greater, so the walk moves on. Measures only go up, so the search never has to
        // restart.
        while (system && int(system->firstMeasure) + system->measureCount <= index)
            system = system->next;
        const uint16_t page = system ? system->page : 0;
        for (size_t at = 0; size_t length = EventRecordAt(area, capacity, at); at += length) {
            uint8_t* r = area + at;
            // The length test also covers the pool reference read at offset 32 further down.
            if (EventDeleted(r) || EventKind(r) != KindMark || r[5] != kMarkTextBlock || length < kTextBlockLength)
                continue;
            // Staves are positioned again only when the page changes. The starting value -1
            // matches no page, so the first block found always positions its own.
            if (positionedPage != page) {
                PositionPageStaves(page);
                positionedPage = page;
            }
            view.currentPage = page;
            view.caretMeasure = static_cast<uint16_t>(index);
            RECT frame = {}, second = {};
            GetObjectFrame(index, r, &frame, &second, 0, page);
            // Down to as many page heights as the positioned page reaches.
            const int heights = view.pageHeightCount > 1 ? view.pageHeightCount : 1;
            // Touching the page is enough; only a frame wholly beyond one side fails. With page
            // height 1000 and 2 heights, a top of up to 2000 is accepted.
            const bool onPage = frame.right >= 0 && frame.bottom >= 0 && frame.left <= view.pageWidth &&
                                frame.top <= view.pageHeight * heights;
            if (onPage && TextPoolRecord(EvU16(r, 32))) {
                StoreTextBlock(r, storeFlag);
                ScoreReading.textCompaction = 0;
            } else {
                MarkEventDeleted(r);
            }
            // Storing may have grown the pool, never the measure.
            area = MeasureEvents(m);
        }
    }
    view.currentPage = 0;
    view.caretMeasure = 0;
}

// Empties the title in the header and marks the document modified, only in memory. It does nothing
// unless the title is set and the document has a file on a savable drive.
void ClearStoredTitle()
{
    ScoreDocument* doc = CurrentDocument;
    if (!doc || !doc->header.scoreTitle[0] || !doc->file || !IsSavableDrive())
        return;
    const DWORD attributes = GetFileAttributesW(doc->file->GetFilePath());
    // The attributes also show whether the file can be reached at all; a missing or read-only file
    // leaves the title alone.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return;
    memset(doc->header.scoreTitle, 0, sizeof doc->header.scoreTitle);
    doc->header.modified = 1;
}
