// The display preferences and the store of user expressions under the
// preference root. The preferences that new scores copy are the model's
// values (model/ScoreModel.h); loading and saving them is built here.

#include "frame/Frame.h"
#include "frame/RegistrySeam.h"

#include <cstdio>
#include <cstring>

#include "midi/MidiServices.h"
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

// ---------------------------------------------------------------------------
// Built-in defaults and the saved windows

namespace {

struct FontDefault {
    int face;           // RequiredFace, or -1 for the music face
    uint16_t size;
    uint16_t style;
};

// The thirty preference text styles in their order: Lyric, Chord, Staff,
// Measure, the twenty score texts (Title1 to Footer2 in the text face,
// Copyright1 to Copyright6 in the small face), Coda, Ending, Rest, Tab, MIDI
// and Tempo.
FontDefault DefaultFont(int style)
{
    if (style >= kPrefTitle1 && style < kPrefCoda) {
        const int item = style - kPrefTitle1;
        if (item < 3)
            return {kFaceTimes, 24, 0};
        return item < 14 ? FontDefault{kFaceTimes, 12, 0} : FontDefault{kFaceTahoma, 9, 0};
    }
    switch (style) {
    case kPrefLyric: return {kFaceTimes, 9, 0};
    case kPrefChord: return {kFaceTimes, 12, 0};
    case kPrefStaff: return {kFaceTimes, 12, 0};
    case kPrefMeasure: return {kFaceTahoma, 9, 0};
    case kPrefCoda: return {kFaceTimes, 12, 2};
    case kPrefEnding: return {kFaceTimes, 16, 1};
    case kPrefRest: return {-1, 26, 0};
    case kPrefTab: return {kFaceTahoma, 10, 0};
    default: return {kFaceTahoma, 9, 0};      // MIDI and Tempo
    }
}

uint16_t FaceIndex(int face)
{
    const int16_t index = face < 0 ? RequiredFaceIndexes[kFaceCorvina] : RequiredFaceIndexes[face];
    return static_cast<uint16_t>(index > 0 ? index : 0);
}

// The saved-record order of the palettes is the window-table order 20-30.
int RecordEntry(int record)
{
    switch (record) {
    case kSavedScoreRecord: return 0;
    case kSavedStaffSheetRecord: return kStaffSheetWindow;
    case kSavedKeyboardRecord: return kKeyboardWindow;
    case kSavedTempoRecord: return kTempoWindow;
    case kSavedToolbarRecord: return kToolbarWindow;
    case kSavedFrameRecord: return kFrameWindow;
    default: return kFirstPaletteWindow + record - kSavedFirstPaletteRecord;
    }
}

} // namespace

void ReadPrefWindow(HKEY windows, const wchar_t* name, SavedWindowRecord* record)
{
    HKEY key;
    if (!windows || !record || RegOpenKeyExW(windows, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    const wchar_t* values[6] = {L"Open", L"Which", L"Left", L"Top", L"Right", L"Bottom"};
    int32_t* fields[6] = {&record->open, &record->which, &record->rect[0], &record->rect[1], &record->rect[2],
                          &record->rect[3]};
    for (int i = 0; i < 6; ++i) {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        if (RegQueryValueExW(key, values[i], nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value)
            *fields[i] = static_cast<int32_t>(value);
    }
    RegCloseKey(key);
}

void SetDefaultPreferences()
{
    for (int record = 0; record < kSavedWindowRecords; ++record) {
        if (record == kSavedKeyboardRecord || record == kSavedTempoRecord || record == kSavedToolbarRecord ||
            record == kSavedFrameRecord)
            continue;     // seeded with the frame's placement when the frame was made
        const int entry = RecordEntry(record);
        for (int i = 0; i < 4; ++i)
            SavedWindowRecords[record].rect[i] = WindowTable[entry].rect[i];
        SavedWindowRecords[record].open = 0;
    }
    SavedWindowRecords[kSavedScoreRecord].open = 1;
    SavedWindowRecords[kSavedFirstPaletteRecord].open = 1;

    for (int style = 0; style < kPrefTextStyleCount; ++style) {
        const FontDefault font = DefaultFont(style);
        PreferenceTextStyles[style] = TextStyleRecord{FaceIndex(font.face), font.size, font.style, 0, font.size};
    }

    PreferenceFlags = 0x74;
    PreferenceDisplay = 0;
    PreferenceRestMask = 0xEE;
    PreferenceTablature = TablatureSetup{6, {52, 57, 62, 67, 71, 76, 88, 88}};
    if (MidiFunctions.PLSetupThru) {
        const ThruSettings thru = {0, 0, 0xFF};
        MidiFunctions.PLSetupThru(&thru);
    }
    if (MidiFunctions.PLTurnOnClick)
        MidiFunctions.PLTurnOnClick(1);
    if (MidiFunctions.PLSetNewDataMessageInterval)
        MidiFunctions.PLSetNewDataMessageInterval(1500);
    RecordSettings.SplitNotes = 1;
    RecordSettings.RecordNotes = RecordSettings.RecordProgramChange = RecordSettings.RecordPitchBend = 1;
    RecordSettings.RecordChannelPressure = RecordSettings.RecordControllers = RecordSettings.RecordModulation = 1;

    ScreenScale = ScaleFactorSet{72, 0, 72, 0};
    HelpContext = 0;
    ReadIntlSettings();
}

void LoadPreferences()
{
    // interim: nothing is read from the registry yet, every preference keeps its built-in default and the ports take the defaults' devices; the preferences' own load completes this
    if (MidiFunctions.PLAssignPort) {
        MidiFunctions.PLAssignPort(0, PortDeviceFromPreference(0, 1));
        MidiFunctions.PLAssignPort(1, PortDeviceFromPreference(0, 1));
        MidiFunctions.PLAssignPort(2, PortDeviceFromPreference(-1, 0));
        MidiFunctions.PLAssignPort(3, PortDeviceFromPreference(-1, 0));
    }
    MusicFontIndex = (PreferenceDisplay & 0x80) ? RequiredFaceIndexes[kFaceInkMusic]
                                                : RequiredFaceIndexes[kFaceCorvina];
}

void SavePreferences()
{
    // interim: nothing is written back at exit; the preferences' own save completes this
}
