// Label texts and name look-ups.

#include "model/LabelTexts.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// The program's texts of the string table, with the texts they hold when the
// table is not at hand.
std::wstring LoadText(unsigned id, const wchar_t* fallback)
{
    wchar_t text[256];
    int length = LoadStringW(GetModuleHandleW(nullptr), id, text, 256);
    return length > 0 ? std::wstring(text, length) : std::wstring(fallback);
}

const wchar_t* const kChordTypes[64] = {
    L"**change this to override Major chord text (which otherwise defaults to no text)**", L"m", L"+",
    L"dim", L"dim7", L"5", L"6", L"6/9", L"(add2)", L"(add9)", L"(omit3)", L"(omit5)", L"maj7",
    L"maj7(b5)", L"maj7(6/9)", L"maj7(+5)", L"maj7(#11)", L"maj9", L"maj9(b5)", L"maj9(+5)",
    L"maj9(#11)", L"maj13", L"maj13(b5)", L"maj13(#11)", L"7", L"7(b5)", L"7(b9)", L"7(#9)", L"7(#11)",
    L"7(b5,b9)", L"7(b5,#9)", L"7(b9,#9)", L"9", L"9(b5)", L"9(#11)", L"11", L"13", L"13(b5)",
    L"13(b9)", L"13(#9)", L"13(#11)", L"+7", L"+7(b9)", L"+7(#9)", L"+9", L"sus2", L"sus2, sus4",
    L"sus4", L"7sus4", L"9sus4", L"13sus4", L"m(add2)", L"m(add9)", L"m6", L"m6/9", L"m7", L"m(maj7)",
    L"m7(b5)", L"m7(add4)", L"m7(add11)", L"m9", L"m9(maj7)", L"m11", L"m13",
};

void Append(std::wstring& out, const std::wstring& part) { out += part; }

void CopyOut(const std::wstring& text, wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    text.copy(out, n);
    out[n] = 0;
}

std::wstring RootText(uint8_t code)
{
    static const wchar_t* const kLetters[7] = {L"C", L"D", L"E", L"F", L"G", L"A", L"B"};
    std::wstring text = LoadText(10001 + (code & 0x0F) % 7, kLetters[(code & 0x0F) % 7]);
    if ((code >> 4) == 1)
        text += LoadText(10008, L"#");
    else if ((code >> 4) == 2)
        text += LoadText(10009, L"b");
    return text;
}

struct MissingFace {
    wchar_t face[32];
    int16_t index;
};
MissingFace MissingFaceTable[16];
int MissingFaceCount = 0;

} // namespace

void FormatChordName(const uint8_t* chord, wchar_t* out, size_t capacity)
{
    if (!chord)
        return;
    std::wstring text;
    if (!(chord[6] & 0x10))
        text = RootText(chord[12]);
    if (!(chord[6] & 0x01)) {
        const uint8_t type = chord[5] < 64 ? chord[5] : 0;
        std::wstring name = LoadText(10010 + type, kChordTypes[type]).substr(0, 15);
        if (!(type == 0 && !name.empty() && name[0] == L'*'))
            Append(text, name);
    } else {
        // The custom text follows the record's 16 bytes, NUL-terminated within the record.
        const size_t length = EventLength(chord);
        for (size_t at = 16; at + 1 < length && EvU16(chord, static_cast<int>(at)); at += 2)
            text += static_cast<wchar_t>(EvU16(chord, static_cast<int>(at)));
    }
    if (chord[6] & 0x02)
        text += L"/" + RootText(chord[13]);
    CopyOut(text, out, capacity);
}

void FormatEndingNumbers(wchar_t* out, size_t capacity, uint8_t passes)
{
    std::wstring text;
    int runStart = -1, previous = -1;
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

void ExpandHeaderTags(wchar_t* out, size_t capacity, const wchar_t* text, int page)
{
    if (!text)
        return;
    const wchar_t pageTag = LoadText(10820, L"#P")[1];
    const wchar_t dateTag = LoadText(10821, L"#D")[1];
    const wchar_t timeTag = LoadText(10822, L"#T")[1];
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
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    CopyOut(result, out, capacity);
}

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

int16_t FontIndexForFace(const wchar_t* face)
{
    std::wstring name = face && face[0] ? std::wstring(face) : LoadText(10831, L"[unknown]");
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
    if (MissingFaceCount < 16) {
        MissingFace& entry = MissingFaceTable[MissingFaceCount++];
        wcsncpy(entry.face, name.c_str(), 31);
        entry.face[31] = 0;
        entry.index = times;
    }
    return times;
}
