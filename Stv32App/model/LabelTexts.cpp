// Label texts and name look-ups.

#include "model/LabelTexts.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// A text of the program's string table.
std::wstring LoadText(unsigned id)
{
    wchar_t text[256];
    // LoadStringW cuts a text to the 255 characters that fit beside the NUL and returns 0 for a
    // missing one, which becomes an empty string.
    int length = LoadStringW(GetModuleHandleW(nullptr), id, text, 256);
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

// The letter of a header tag text such as "#P"; none when the text is missing.
wchar_t TagLetter(unsigned id)
{
    std::wstring tag = LoadText(id);
    // A 0 matches no tag, since ExpandHeaderTags compares only characters before the end of its
    // text.
    return tag.size() > 1 ? tag[1] : 0;
}



// The program name that the device preset type gives a program number,
// followed by a blank; empty when there is none.
std::wstring ProgramName(uint8_t device, int program)
{
    wchar_t path[MAX_PATH];
    GetDeviceFilePath(device, path);
    if (!path[0])
        return std::wstring();
    wchar_t key[16];
    swprintf(key, 16, L"%d", program);
    wchar_t name[64] = L"";
    // The device file is read as an INI file: the name of program 5 stands under key 5 in its
    // DEVICE section. A missing key leaves the name empty.
    GetPrivateProfileStringW(L"DEVICE", key, L"", name, 64, path);
    return name[0] ? std::wstring(name) + L" " : std::wstring();
}

void Append(std::wstring& out, const std::wstring& part) { out += part; }

void CopyOut(const std::wstring& text, wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    // One place is kept for the NUL: a capacity of 4 turns "abcdef" into "abc".
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(out, n);
    out[n] = 0;
}

// The low four bits choose one of seven texts, with the modulo keeping the id in range, and a high
// part of 1 or 2 adds a second text. Code 0x12 gives text 10003 followed by 10008.
std::wstring RootText(uint8_t code)
{
    std::wstring text = LoadText(10001 + (code & 0x0F) % 7);
    if ((code >> 4) == 1)
        text += LoadText(10008);
    else if ((code >> 4) == 2)
        text += LoadText(10009);
    return text;
}

// A face that FontIndexForFace did not find, with the index given out in its place. The table is
// searched before the font list, so a remembered face keeps that index even if the list gains it
// later.
struct MissingFace {
    wchar_t face[32];
    int16_t index;
};
MissingFace MissingFaceTable[16];
int MissingFaceCount = 0;

} // namespace

// Joins root, type or custom text, and bass. The result is the length of the text before the
// slash, or kChordWithoutBass. It is counted before CopyOut cuts the text, so with a small buffer
// it can lie beyond the end.
int FormatChordName(const uint8_t* chord, wchar_t* out, size_t capacity)
{
    if (!chord)
        return kChordWithoutBass;
    std::wstring text;
    // In byte 6, 0x10 leaves out the root, 0x01 replaces the type name by the record's own text
    // and 0x02 adds a bass.
    if (!(chord[6] & 0x10))
        text = RootText(chord[12]);
    if (!(chord[6] & 0x01)) {
        // Types from 64 up fall back to 0. The name of type 0 is left out when its text begins
        // with an asterisk.
        const uint8_t type = chord[5] < 64 ? chord[5] : 0;
        std::wstring name = LoadText(10010 + type).substr(0, 15);
        if (!(type == 0 && !name.empty() && name[0] == L'*'))
            Append(text, name);
    } else {
        // The custom text follows the record's 16 bytes, NUL-terminated within the record.
        const size_t length = EventLength(chord);
        for (size_t at = 16; at + 1 < length && EvU16(chord, static_cast<int>(at)); at += 2)
            text += static_cast<wchar_t>(EvU16(chord, static_cast<int>(at)));
    }
    int beforeBass = kChordWithoutBass;
    if (chord[6] & 0x02) {
        beforeBass = static_cast<int>(text.size());
        text += L"/" + RootText(chord[13]);
    }
    CopyOut(text, out, capacity);
    return beforeBass;
}

void FormatEndingNumbers(wchar_t* out, size_t capacity, uint8_t passes)
{
    std::wstring text;
    int runStart = -1, previous = -1;
    // Bit 0 stands for pass 1 and bit 5 for pass 6. Passes 1, 2, 3, 5 and 6 (0x37) give
    // "1.-3.,5.,6.": only a run of three or more is drawn together. With no bit set the text is
    // empty.
    for (int pass = 1; pass <= 6; ++pass) {
        if (!(passes & (1 << (pass - 1))))
            continue;
        std::wstring number = std::to_wstring(pass) + L".";
        if (previous < 0) {
            text = number;
            runStart = pass;
        } else if (previous == pass - 1 && pass - runStart >= 2) {
            // Extends a run of at least three: its last entry becomes this one.
            size_t cut = text.rfind(pass - runStart == 2 ? L',' : L'-');
            text = text.substr(0, cut) + L"-" + number;
        } else if (previous == pass - 1) {
            text += L"," + number;
        } else {
            text += L"," + number;
            runStart = pass;
        }
        previous = pass;
    }
    CopyOut(text, out, capacity);
}

// Only the source text is scanned, so a # inside an inserted date or time is not expanded again.
// Unknown tags and a # at the end are copied as they stand. A null text leaves `out` untouched.
void ExpandHeaderTags(wchar_t* out, size_t capacity, const wchar_t* text, int page)
{
    if (!text)
        return;
    const wchar_t pageTag = TagLetter(10820);
    const wchar_t dateTag = TagLetter(10821);
    const wchar_t timeTag = TagLetter(10822);
    std::wstring result;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == L'#' && text[i + 1]) {
            wchar_t tag = text[i + 1];
            wchar_t buffer[64] = L"";
            bool replaced = true;
            if (tag == pageTag)
                swprintf(buffer, 64, L"%d", page);
            else if (tag == dateTag)
                FormatCurrentDate(buffer, 64);
            else if (tag == timeTag)
                FormatCurrentTime(buffer, 64);
            else
                replaced = false;
            if (replaced) {
                result += buffer;
                // Steps over the tag letter; the loop's own increment then moves on to the
                // character after it.
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    CopyOut(result, out, capacity);
}

// Counting starts at 1, or at 0 with bit 0 of numbering set, and each measure before this one adds
// 1 plus its extraMeasures. If the measure at index 1 has 3 extra, indexes 0, 1 and 2 show 1, 2
// and 6.
int DisplayMeasureNumber(int16_t measure)
{
    if (!CurrentDocument)
        return 0;
    int number = (CurrentDocument->header.numbering[0] & 1) ? 0 : 1;
    int index = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m && index < measure; m = m->next, ++index)
        number += 1 + m->attr.extraMeasures;
    return number;
}

// The reverse of DisplayMeasureNumber. A number inside a measure's extra ones leads to that
// measure: with 3 extra at index 1, numbers 2 to 5 all give 1. Past the end of the list each index
// counts as one measure, up to 9998.
int16_t MeasureIndexFromNumber(int number)
{
    if (!CurrentDocument)
        return 0;
    int value = number - ((CurrentDocument->header.numbering[0] & 1) ? 0 : 1);
    MeasureNode* m = CurrentDocument->header.measureHead.node.next;
    for (int index = 0; index < 9998; ++index) {
        if (m) {
            value -= m->attr.extraMeasures;
            m = m->next;
        }
        value -= 1;
        if (value < 0)
            return static_cast<int16_t>(index);
    }
    return 9998;
}

// Pitch 60 is written C3, 61 C#3 and 0 C-2. Only the low seven bits of the pitch count.
void FormatNoteName(wchar_t* out, size_t capacity, int pitch)
{
    static const wchar_t kLetters[] = L"CCDDEFFGGAAB";
    pitch &= 0x7F;
    const int pc = pitch % 12;
    std::wstring text(1, kLetters[pc]);
    if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10)
        text += L'#';
    text += std::to_wstring(pitch / 12 - 2);
    CopyOut(text, out, capacity);
}

// A text that starts with 1 to 9 is taken as the pitch number itself, otherwise as letter,
// accidental and octave: Bb3 is 11 - 1 + 5 * 12 = 70. An empty text gives 0 and an unknown letter
// 12. The first letter is raised to upper case in the caller's buffer, and the result is not
// limited to 0 to 127.
int ParseNoteName(wchar_t* text)
{
    if (!text || !text[0])
        return 0;
    if (iswdigit(text[0]) && text[0] != L'0')
        return static_cast<int>(wcstol(text, nullptr, 10));
    text[0] = static_cast<wchar_t>(towupper(text[0]));
    static const wchar_t kLetters[] = L"CCDDEFFGGAAB";
    const wchar_t* at = wcschr(kLetters, text[0]);
    if (!at || !text[0])
        return 12;
    int position = static_cast<int>(at - kLetters);
    const wchar_t* rest = text + 1;
    if (*rest == L'#') {
        ++position;
        ++rest;
    } else if (*rest == L'b') {
        --position;
        ++rest;
    }
    int octave = static_cast<int>(wcstol(rest, nullptr, 10));
    return position + (octave + 2) * 12;
}

// Returns the face's place in FontList, or the Times index (0 if that is not positive) when it is
// not there. A null or empty face is replaced by text 10831.
int16_t FontIndexForFace(const wchar_t* face)
{
    std::wstring name = face && face[0] ? std::wstring(face) : LoadText(10831);
    for (int i = 0; i < MissingFaceCount; ++i)
        if (name == MissingFaceTable[i].face)
            return MissingFaceTable[i].index;
    if (FontList && FontListCount > 0) {
        const LOGFONTW* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
        if (fonts) {
            for (int16_t i = 0; i < FontListCount; ++i) {
                if (name == fonts[i].lfFaceName) {
                    GlobalUnlock(FontList);
                    return i;
                }
            }
            GlobalUnlock(FontList);
        }
    }
    const int16_t times = RequiredFaceIndexes[kFaceTimes] > 0 ? RequiredFaceIndexes[kFaceTimes] : 0;
    // Once 16 faces are noted, further missing ones still get the Times index but are searched for
    // anew each time.
    if (MissingFaceCount < 16) {
        MissingFace& entry = MissingFaceTable[MissingFaceCount++];
        wcsncpy(entry.face, name.c_str(), 31);
        entry.face[31] = 0;
        entry.index = times;
    }
    return times;
}

// Returns the length of what is in `out`, also when the text was cut: "abcdef" with a capacity of
// 4 leaves "abc" and returns 3.
int FormatStringV(wchar_t* out, size_t capacity, const wchar_t* format, va_list args)
{
    if (!out || capacity == 0)
        return 0;
    out[0] = 0;
    if (!format)
        return 0;
    int written = _vsnwprintf(out, capacity, format, args);
    // A cut text comes back without its NUL and a negative count.
    if (written < 0 || static_cast<size_t>(written) >= capacity) {
        out[capacity - 1] = 0;
        return static_cast<int>(wcslen(out));
    }
    return written;
}

int FormatString(wchar_t* out, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = FormatStringV(out, capacity, format, args);
    va_end(args);
    return written;
}

void FormatMidiEventName(wchar_t* out, size_t capacity, const uint8_t* mark, uint8_t staff)
{
    if (!out || capacity == 0 || !mark || EventLength(mark) < 30)
        return;
    const int first = mark[28];
    const int second = mark[29];
    // Byte 27 is a MIDI status byte and 28 and 29 are its data; masking the low four bits drops
    // the channel. Other messages leave `out` as it was.
    switch (mark[27] & 0xF0) {
    case 0xC0: {
        uint8_t device = 0xFF;
        if (CurrentDocument && CurrentStaves && staff < CurrentDocument->header.staffCount)
            device = CurrentStaves[staff].device[0];
        // The format comes from the string table, so its placeholders must fit the order and types
        // of these arguments. The temporary strings live until the call has returned.
        FormatString(out, capacity, LoadText(10877).c_str(), ProgramName(device, first).c_str(),
                     first);
        break;
    }
    case 0xB0: {
        std::wstring name = first < 128 ? LoadText(16000 + first) : std::wstring();
        FormatString(out, capacity, LoadText(10878).c_str(), name.c_str(), first, second);
        break;
    }
    case 0xE0:
        // Pitch bend sends its low data byte first, so the two are handed over in reverse, high
        // part first.
        FormatString(out, capacity, LoadText(10892).c_str(), second, first);
        break;
    case 0xD0:
        FormatString(out, capacity, LoadText(10953).c_str(), first);
        break;
    case 0xA0:
        FormatString(out, capacity, LoadText(10954).c_str(), first, second);
        break;
    default:
        break;
    }
}

namespace {

std::wstring TitleSuffix(const CWinFile* file)
{
    // CurrentDocument is read without a check in the native case; SetScoreWindowTitle makes sure
    // of it before calling.
    switch (ClassifyFileKind(file)) {
    case kKindNativeScore:
    case kKindBrevimarkScore:
        // Older native files are told apart until they are saved again.
        if (CurrentDocument->header.version >= kFormatVersion)
            return std::wstring();
        return LoadText(11017);
    case kKindMidiFile:
        return LoadText(11010);
    case kKindSequencerFile:
        return LoadText(11011);
    case kKindGxvScore:
    case kKindBkofScore:
        return LoadText(11017);
    case kKindMusicXml:
        return LoadText(11016);
    default:
        return std::wstring();
    }
}

} // namespace

// Returns 0 without notifying when there is no document or its index is out of range. A score
// without a file passes a null path. The suffix pointer belongs to a temporary and is valid only
// during the call.
int SetScoreWindowTitle()
{
    if (!CurrentDocument || CurrentDocumentIndex >= kMaxDocuments)
        return 0;
    const CWinFile* file = CurrentDocument->file;
    return Notifications.titleScoreWindow(CurrentDocumentIndex, file ? file->GetFilePath() : nullptr,
                                          TitleSuffix(file).c_str());
}
