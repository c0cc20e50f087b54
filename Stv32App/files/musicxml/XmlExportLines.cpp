// The line writers and text routines of the MusicXML export.
#include "files/musicxml/XmlExport.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

// Shared target of the line writers: ExportMusicXml sets it and WriteLine reads it. A line is
// built whole in memory, CR LF included, and goes out as one write.
CWinFile* XmlOutputFile = nullptr;

namespace {

// Writes a line already ended by CR LF.
uint16_t WriteLine(const std::wstring& line)
{
    // The first error sticks: later lines are dropped and return the same status, so callers may
    // write many lines and check once at the end.
    if (FileStatus != kFileOk)
        return FileStatus;
    if (!XmlOutputFile) {
        FileStatus = kFileInvalidData;
        return FileStatus;
    }
    static_assert(sizeof(wchar_t) == 2, "lines are written as UTF-16 code units");
    // The count is in bytes and leaves out the terminating zero: 10 characters, CR LF included,
    // are 20 bytes.
    FileStatus = XmlOutputFile->WriteFileBytes(static_cast<uint32_t>(line.size() * sizeof(wchar_t)), line.data(),
                                               nullptr);
    return FileStatus;
}

void AppendDecimal(std::wstring& line, int value)
{
    wchar_t digits[16];
    int count = 0;
    // Counted in unsigned so that the smallest int has a magnitude too.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Digits come out last first, so 120 is held as 0, 2, 1 and copied back in reverse. The loop
    // runs at least once, which gives 0 its digit.
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        line += L'-';
    while (count)
        line += digits[--count];
}

} // namespace

uint16_t AppendXmlLine(const wchar_t* text)
{
    std::wstring line(text ? text : L"");
    line += L"\r\n";
    return WriteLine(line);
}

// Knows only %d, %s and %c, without widths or flags, and takes one argument for each. Types are
// not checked, so the arguments must follow the format exactly; surplus ones are ignored.
uint16_t AppendXmlFormat(const wchar_t* format, ...)
{
    std::wstring line;
    line.reserve(256);
    va_list values;
    va_start(values, format);
    for (const wchar_t* f = format ? format : L""; *f; ++f) {
        if (*f != L'%' || !f[1]) {
            line += *f;
            continue;
        }
        switch (*++f) {
        case L'd':
            AppendDecimal(line, va_arg(values, int));
            break;
        case L's': {
            const wchar_t* text = va_arg(values, const wchar_t*);
            line += text ? text : L"";
            break;
        }
        case L'c':
            line += static_cast<wchar_t>(va_arg(values, int));
            break;
        default:
            // An unknown letter is written without its % and uses up no argument, so %% gives a
            // single %.
            line += *f;
            break;
        }
    }
    va_end(values);
    line += L"\r\n";
    return WriteLine(line);
}

// The limit is tested before each source character, not inside a replacement. The longest
// replacement has six characters, so the destination needs capacity + 6 units: with capacity 10, a
// quote met at 9 fills 9 to 14 and the zero lands at 15.
void XmlEscape(wchar_t* destination, const wchar_t* source, size_t capacity)
{
    if (!destination)
        return;
    memset(destination, 0, capacity * sizeof(wchar_t));
    size_t held = 0;
    auto put = [&](const wchar_t* text) {
        while (*text)
            destination[held++] = *text++;
    };
    for (const wchar_t* s = source ? source : L""; *s && held < capacity; ++s) {
        const wchar_t unit = *s;
        switch (unit) {
        case L'&':
            put(L"&amp;");
            break;
        case L'<':
            put(L"&lt;");
            break;
        case L'>':
            put(L"&gt;");
            break;
        case L'\'':
            put(L"&apos;");
            break;
        case L'"':
            put(L"&quot;");
            break;
        case 4:   // soft line break of styled text
            put(L"\r\n");
            break;
        case L'\r':
        case L'\n':
            destination[held++] = unit;
            break;
        default:
            // Most control characters are not allowed in XML 1.0; whatever is left below 32
            // becomes a space, a tab included.
            destination[held++] = unit < 32 ? L' ' : unit;
            break;
        }
    }
    destination[held] = 0;
}

// Writes eight units, the closing zero included. RGB(255, 128, 0) gives #FF8000; without a colour
// table the result is #000000.
void FormatXmlColor(unsigned index, wchar_t* destination)
{
    if (!destination)
        return;
    // Colour indexes come from event records as stored in files: one past
    // the sixteen custom colours reads as the first.
    const COLORREF color =
        CurrentColors && index < sizeof CurrentColors->custom / sizeof CurrentColors->custom[0]
            ? CurrentColors->custom[index]
            : (CurrentColors ? CurrentColors->custom[0] : 0);
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    const uint8_t parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    destination[0] = L'#';
    for (int i = 0; i < 3; ++i) {
        destination[1 + 2 * i] = kHex[parts[i] >> 4];
        destination[2 + 2 * i] = kHex[parts[i] & 0x0F];
    }
    destination[7] = 0;
}
