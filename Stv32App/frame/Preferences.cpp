// Preference values that new scores copy, and the store of user expressions
// under the preference root.

#include "frame/Frame.h"
#include "frame/RegistrySeam.h"

#include <cstdio>
#include <cstring>

#include "model/ScoreModel.h"

uint8_t PreferenceFlags = 0x74;
uint8_t PreferenceDisplay = 0;
uint8_t PreferenceRestMask = 0xEE;
uint8_t PreferenceMeasureNumbers[5] = {0, 0, 0, 0, 0};
TablatureSetup PreferenceTablature = {6, {52, 57, 62, 67, 71, 76, 88, 88}};

// Font 0 until the font list is known; the line height equals the size.
TextStyleRecord PreferenceTextStyles[kPrefTextStyleCount] = {
    {0, 9, 0, 0, 9},    // Lyric: Times New Roman 9
    {0, 12, 0, 0, 12},  // Chord
    {0, 12, 0, 0, 12},  // Staff
    {0, 9, 0, 0, 9},    // Measure: Tahoma 9
    {0, 24, 0, 0, 24}, {0, 24, 0, 0, 24}, {0, 24, 0, 0, 24},                      // Title1-3
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                      // LCredit1-3
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},   // RCredit1-4
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                                         // Header1-2
    {0, 12, 0, 0, 12}, {0, 12, 0, 0, 12},                                         // Footer1-2
    {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9},
    {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9}, {0, 9, 0, 0, 9},                            // Copyright1-6: Tahoma 9
    {0, 12, 2, 0, 12},  // Coda: italic
    {0, 16, 1, 0, 16},  // Ending: bold
    {0, 26, 0, 0, 26},  // Rest: the music face
    {0, 10, 0, 0, 10},  // Tab: Tahoma 10
    {0, 9, 0, 0, 9},    // MIDI: Tahoma 9
    {0, 9, 0, 0, 9},    // Tempo: Tahoma 9
};

namespace {

const wchar_t kPreferenceRoot[] = L"SOFTWARE\\Wexa\\Stavio\\5.0";

// Copies the face name of a FontList record; empty when the index names none.
void FaceNameOf(uint16_t font, wchar_t* face, size_t capacity)
{
    face[0] = 0;
    if (!FontList || font >= static_cast<uint16_t>(FontListCount < 0 ? 0 : FontListCount))
        return;
    const LOGFONTW* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return;
    wcsncpy(face, fonts[font].lfFaceName, capacity - 1);
    face[capacity - 1] = 0;
    GlobalUnlock(FontList);
}

RegistryWriteProc g_registryWrite = ::RegSetValueExW;

bool WriteText(HKEY key, const wchar_t* name, const wchar_t* text)
{
    return g_registryWrite(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           DWORD((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return g_registryWrite(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

} // namespace

RegistryWriteProc SetRegistryWriteProc(RegistryWriteProc proc)
{
    const RegistryWriteProc previous = g_registryWrite;
    g_registryWrite = proc ? proc : ::RegSetValueExW;
    return previous;
}

int SaveExpressions(uint16_t index, const UserExpression* expression)
{
    if (index >= kMaxUserExpressions || !expression)
        return 0;
    wchar_t keyName[80];
    swprintf(keyName, 80, L"%ls\\Expressions\\%u", kPreferenceRoot, unsigned(index));
    // Only the right to set values: nothing else is done with the key.
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return 0;

    wchar_t text[65];
    memcpy(text, expression->text, sizeof expression->text);
    text[64] = 0;
    wchar_t face[LF_FACESIZE];
    FaceNameOf(expression->font, face, LF_FACESIZE);
    const DWORD size = static_cast<int16_t>(expression->size);
    const DWORD style = static_cast<int16_t>(expression->style);
    const bool written = WriteText(key, L"Text", text) && WriteText(key, L"Font", face) &&
                         WriteNumber(key, L"Size", size) && WriteNumber(key, L"Style", style);
    RegCloseKey(key);

    if (index >= UserExpressionCount)
        UserExpressionCount = index + 1;
    return written ? 1 : 0;
}
