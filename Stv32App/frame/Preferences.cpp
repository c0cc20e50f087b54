// The display preferences and the store of user expressions under the
// preference root. The preferences that new scores copy are the model's
// values (model/ScoreModel.h); loading and saving them is built here.

#include "frame/Frame.h"
#include "frame/RegistrySeam.h"

#include <cstdio>
#include <cstring>

#include "model/ScoreModel.h"

uint8_t PreferenceDisplay = 0;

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
