// The display preferences and the store of user expressions under the
// preference root. The preferences that new scores copy are the model's
// values (model/ScoreModel.h); loading and saving them is built here.

#include "frame/Frame.h"
#include "frame/RegistrySeam.h"

#include <cstdio>
#include <cstring>

#include "midi/MidiServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"

// Loads and saves the program's preferences through the Windows registry, keeping the values in
// globals and in the MIDI library. SetDefaultPreferences has to run before LoadPreferences,
// because several load steps only change individual bits or fall back on the value already in
// place. LoadPreferences reads one subkey after another and then derives note lengths and window
// positions from the results. SavePreferences goes the other way: it first refreshes the window
// records from the live windows, then writes each group. Both directions share the name tables and
// the small typed readers and writers, so a value keeps one name and one encoding. User
// expressions are stored one by one through SaveExpressions, apart from the main save.
uint8_t PreferenceDisplay = 0;
// Starts at 1, the same value LoadFlags falls back on when ExportType is not stored.
uint8_t PreferenceExportType = 1;

// The position in each list is the key: subkeys are indexed by PreferenceSubkey, windows by
// saved-record number and fonts by preference text style. Reordering an entry would make existing
// registry data load into the wrong record.
const PreferenceNameTable PreferenceNames = {
    {L"RecordInfo", L"MIDIPorts", L"MIDIClick", L"MIDIThru", L"Windows", L"Fonts", L"MeasureNumbers", L"Flags",
     L"Tab", L"Colors", L"Buffers", L"Expressions"},
    // The Clefs palette is kept under "Graphics" and the Graphics palette under "Clefs".
    {L"Score", L"Staff", L"Notes", L"Graphics", L"Clefs", L"Tools", L"Dynamics", L"Marks1", L"Marks2", L"Symbols",
     L"Guitar", L"Expressions", L"Color", L"Keyboard", L"Tempo", L"Toolbar", L"Stavio"},
    {L"Lyric", L"Chord", L"Staff", L"Measure", L"Title1", L"Title2", L"Title3", L"LCredit1", L"LCredit2",
     L"LCredit3", L"RCredit1", L"RCredit2", L"RCredit3", L"RCredit4", L"Header1", L"Header2", L"Footer1", L"Footer2",
     L"Copyright1", L"Copyright2", L"Copyright3", L"Copyright4", L"Copyright5", L"Copyright6", L"Coda", L"Ending",
     L"Rest", L"Tab", L"MIDI", L"Tempo"},
};

namespace {

// Opened under HKEY_CURRENT_USER, so each Windows user has separate preferences. SaveExpressions
// formats this path into an 80-character buffer together with the subkey and index, so a longer
// root needs a larger buffer there.
const wchar_t kPreferenceRoot[] = L"SOFTWARE\\Wexa\\Stavio\\5.0";

// Copies the face name of a FontList record; empty when the index names none.
void FaceNameOf(uint16_t font, wchar_t* face, size_t capacity)
{
    // Set first so that both early returns leave an empty string, which WritePrefFont takes as a
    // sign to leave the stored name alone.
    face[0] = 0;
    // A negative FontListCount counts as zero, since casting it straight to uint16_t would turn -1
    // into 65535 and let nearly any index through.
    if (!FontList || font >= static_cast<uint16_t>(FontListCount < 0 ? 0 : FontListCount))
        return;
    const LOGFONTW* fonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!fonts)
        return;
    wcsncpy(face, fonts[font].lfFaceName, capacity - 1);
    // wcsncpy adds no terminator when the face name fills the buffer, so the last element is
    // closed by hand.
    face[capacity - 1] = 0;
    GlobalUnlock(FontList);
}

// Value writes in this file go through this pointer, which lets SetRegistryWriteProc redirect
// them. Opening, creating and reading keys still call the registry directly.
RegistryWriteProc g_registryWrite = ::RegSetValueExW;

bool WriteText(HKEY key, const wchar_t* name, const wchar_t* text)
{
    // REG_SZ data is sized in bytes and includes the terminator: a three-letter text is written as
    // (3 + 1) * 2 = 8 bytes.
    return g_registryWrite(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           DWORD((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteNumber(HKEY key, const wchar_t* name, DWORD value)
{
    return g_registryWrite(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

} // namespace

// Replaces the write function for the whole file and hands back the former one, so that a caller
// can put it back afterwards. Passing null selects RegSetValueExW again, which keeps the pointer
// callable at all times.
RegistryWriteProc SetRegistryWriteProc(RegistryWriteProc proc)
{
    const RegistryWriteProc previous = g_registryWrite;
    g_registryWrite = proc ? proc : ::RegSetValueExW;
    return previous;
}

// Stores one expression in a subkey named by its index and returns 1 only when all four values
// were written. An index outside the table or a null expression is refused before the registry is
// touched.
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

    // One element longer than the 64 that may be in use, so a text without a terminator of its own
    // still ends at text[64] before WriteText measures it with wcslen.
    wchar_t text[65];
    memcpy(text, expression->text, sizeof expression->text);
    text[64] = 0;
    wchar_t face[LF_FACESIZE];
    FaceNameOf(expression->font, face, LF_FACESIZE);
    // The 16-bit value is sign-extended into the DWORD: 0xFFFF is stored as 0xFFFFFFFF.
    // ReadPrefNumber keeps only the low 16 bits, so the same pattern comes back on load.
    const DWORD size = static_cast<int16_t>(expression->size);
    const DWORD style = static_cast<int16_t>(expression->style);
    // The && chain stops at the first failure, so the later values are then not written at all.
    const bool written = WriteText(key, L"Text", text) && WriteText(key, L"Font", face) &&
                         WriteNumber(key, L"Size", size) && WriteNumber(key, L"Style", style);
    RegCloseKey(key);

    // The count is one past the highest index stored: saving index 4 while the count is 3 raises
    // it to 5, and saving index 1 leaves it alone.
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

// Turns a face number into a font list index. A negative face selects the music face, and an index
// that is zero or negative becomes 0, so the unsigned result cannot wrap to a huge index.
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

// Puts the built-in values in place, both in the globals and in the MIDI library. The load
// functions lean on this: ReadPrefWindow and ReadPrefFont keep whatever a record already holds
// when nothing is stored, and LoadFlags only clears or only sets some of the bits.
void SetDefaultPreferences()
{
    for (int record = 0; record < kSavedWindowRecords; ++record) {
        if (record == kSavedKeyboardRecord || record == kSavedTempoRecord || record == kSavedToolbarRecord ||
            record == kSavedFrameRecord)
            continue;     // seeded with the frame's placement when the frame was made
        const int entry = RecordEntry(record);
        for (int i = 0; i < 4; ++i)
            SavedWindowRecords[record].rect[i] = WindowTable[entry].rect[i];
        // Records start closed; the score and the first palette are switched on after the loop.
        SavedWindowRecords[record].open = 0;
    }
    SavedWindowRecords[kSavedScoreRecord].open = 1;
    SavedWindowRecords[kSavedFirstPaletteRecord].open = 1;

    for (int style = 0; style < kPrefTextStyleCount; ++style) {
        const FontDefault font = DefaultFont(style);
        // The last field, the line height, is only seeded with the font size here. ReadPrefFont
        // replaces it with the measured height once it has a device context.
        PreferenceTextStyles[style] = TextStyleRecord{FaceIndex(font.face), font.size, font.style, 0, font.size};
    }

    // 0x74 is 0x40 + 0x20 + 0x10 + 0x04: AutoSpace, AutoBeam, FollowPlayback and PrintRhythmStaff
    // are on, while ControlPoints (0x01) and Margin (0x02) are off. The 0x04 bit matters most
    // here, because LoadFlags can clear it but does not set it.
    PreferenceFlags = 0x74;
    // Has to be zero before loading, since LoadFlags only adds the 0x08 and 0x40 bits when their
    // flags read as Yes.
    PreferenceDisplay = 0;
    PreferenceRestMask = 0xEE;
    // Six strings are in use, but all eight pitches are filled, so raising the string count still
    // finds a value. LoadTab repeats these numbers as its fallbacks, and the two lists need to
    // stay equal.
    PreferenceTablature = TablatureSetup{6, {52, 57, 62, 67, 71, 76, 88, 88}};
    // Library functions are called only when their pointer is set, so the preferences also load
    // and save when the MIDI library does not provide them.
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
    RecordKeyPressure = 1;
    ShortestNoteIndex = 3;
    // Derived from the index, so it has to be computed again after any change to
    // ShortestNoteIndex; LoadPreferences does so after reading the stored index.
    ShortestNoteTicks = ShortestNoteTicksOf(ShortestNoteIndex);
    PlaybackLeadTime = 2000;

    ScreenScale = ScaleFactorSet{72, 0, 72, 0};
    HelpContext = 0;
    ReadIntlSettings();
}


// ---------------------------------------------------------------------------
// Reading and writing single values. Each value opens its subkey, is read or
// written and closes it again.

namespace {

// Queries a value of a subkey of root (null root: nothing there). 1 when the
// value exists with this type and fits the buffer; *size is its byte count.
bool QueryPrefValue(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD wantedType, void* data,
                    DWORD* size)
{
    if (!root)
        return false;
    HKEY key;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), size);
    RegCloseKey(key);
    // The type is checked after the query, so a value of another type may already have been copied
    // into the buffer. Callers must look at the result before they use the data.
    return status == ERROR_SUCCESS && type == wantedType;
}

// A full 32-bit Number: only a REG_DWORD of four bytes counts.
bool ReadPrefDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD* value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    // The size test catches a REG_DWORD stored with fewer than four bytes. *value is assigned only
    // after both tests, so a failed read leaves the caller's variable as it was.
    if (!QueryPrefValue(root, subkey, name, REG_DWORD, &data, &size) || size != sizeof data)
        return false;
    *value = data;
    return true;
}

// Creates the subkey when it does not exist yet, so a first save needs no preparation. A null root
// or a failed create returns false without writing.
bool WritePrefValue(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD type, const void* data,
                    DWORD size)
{
    if (!root)
        return false;
    HKEY key;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool written = g_registryWrite(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool WritePrefNumber(HKEY root, const wchar_t* subkey, const wchar_t* name, int32_t value)
{
    // Negative numbers keep their two's complement pattern: -1 is stored as 0xFFFFFFFF and
    // ReadPrefNumber returns it as -1.
    const DWORD data = static_cast<DWORD>(value);
    return WritePrefValue(root, subkey, name, REG_DWORD, &data, sizeof data);
}

bool WritePrefText(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text)
{
    return WritePrefValue(root, subkey, name, REG_SZ, text, DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
}

// The low 16 bits of a Number that must name one of `count` choices (0 to
// count - 1); anything else is the default.
int16_t ReadPrefChoice(const wchar_t* name, const wchar_t* subkey, int16_t fallback, HKEY root, int count)
{
    // With count 16, a stored 15 is accepted while 16 and -1 give the fallback. Only the low half
    // is looked at, so a stored 0x10002 counts as 2. The fallback itself is not checked against
    // count.
    const int16_t value = ReadPrefNumber(name, subkey, fallback, root);
    return value >= 0 && value < count ? value : fallback;
}

} // namespace

// Returns the text's length without its terminator, 0 for an empty text and -1 when the value is
// missing, has another type or does not fit. Callers that need a non-empty text therefore test for
// a result above 0.
int ReadPrefText(HKEY root, const wchar_t* subkey, const wchar_t* name, wchar_t* text, size_t capacity)
{
    if (!text || capacity == 0)
        return -1;
    text[0] = 0;
    DWORD size = static_cast<DWORD>(capacity * sizeof(wchar_t));
    // An odd byte count cannot be a whole number of wide characters and is refused.
    if (!QueryPrefValue(root, subkey, name, REG_SZ, text, &size) || size % sizeof(wchar_t) != 0)
        return -1;
    // The text ends at its first NUL; one that fills the buffer without a
    // NUL leaves no room for the terminator and counts as too long.
    const size_t chars = size / sizeof(wchar_t);
    // Registry strings need not be stored with a terminator, so the scan is bounded by the
    // character count that was read. With capacity 2, "B" and its NUL give length 1, while "AB"
    // without a NUL fills both elements, gives length 2 and is refused below.
    size_t length = 0;
    while (length < chars && text[length])
        ++length;
    if (length >= capacity) {
        text[0] = 0;
        return -1;
    }
    text[length] = 0;
    return static_cast<int>(length);
}

int16_t ReadPrefNumber(const wchar_t* name, const wchar_t* subkey, int16_t fallback, HKEY root)
{
    DWORD value = 0;
    if (!ReadPrefDword(root, subkey, name, &value))
        return fallback;
    // The cast makes the low half signed: a stored 0x0001FFFF becomes 0xFFFF and is returned as
    // -1.
    return static_cast<int16_t>(value & 0xFFFF);
}

// A missing or empty text, or one that does not fit in eight characters, gives the fallback. Any
// other text is a definite answer: exactly "Yes" is 1, and the rest is 0, including "yes", because
// the comparison is case-sensitive.
int ReadPrefFlag(const wchar_t* name, const wchar_t* subkey, HKEY root, int fallback)
{
    wchar_t text[8];
    if (ReadPrefText(root, subkey, name, text, 8) <= 0)
        return fallback;
    return wcscmp(text, L"Yes") == 0 ? 1 : 0;
}

int ReadPrefLetter(const wchar_t* name, const wchar_t* subkey, HKEY root)
{
    // Room for one letter and its terminator, so a longer word does not fit and reads as 0, just
    // like a missing value or "A".
    wchar_t text[2];
    if (ReadPrefText(root, subkey, name, text, 2) <= 0)
        return 0;
    return text[0] == L'B' ? 1 : 0;
}

// Any non-zero flag is written as "Yes", so callers can pass a masked bit such as 0x40 without
// reducing it to 1 first.
int WritePrefYesNo(int flag, const wchar_t* subkey, HKEY root, const wchar_t* name)
{
    return WritePrefText(root, subkey, name, flag ? L"Yes" : L"No") ? 1 : 0;
}

int WritePrefLetter(int letter, HKEY root, const wchar_t* subkey, const wchar_t* name)
{
    return WritePrefText(root, subkey, name, letter ? L"B" : L"A") ? 1 : 0;
}

namespace {

// The order is shared with WindowField: name i belongs to the field that WindowField returns for
// i. The two must be changed together.
const wchar_t* const kWindowValues[6] = {L"Open", L"Which", L"Left", L"Top", L"Right", L"Bottom"};

int32_t* WindowField(SavedWindowRecord* record, int i)
{
    // Indexes 0 and 1 are open and which; 2 to 5 map to rect[0] to rect[3], so "Right" at index 4
    // is rect[2].
    return i == 0 ? &record->open : i == 1 ? &record->which : &record->rect[i - 2];
}

} // namespace

void ReadPrefWindow(HKEY windows, const wchar_t* name, SavedWindowRecord* record)
{
    if (!windows || !record)
        return;
    // Values are stored into the record as they are read, so this copy is what allows the whole
    // read to be undone if the resulting rectangle turns out empty.
    const SavedWindowRecord before = *record;
    for (int i = 0; i < 6; ++i) {
        DWORD value = 0;
        // A value that is not stored leaves its field alone, so the check below can see a mix of
        // stored and former edges.
        if (ReadPrefDword(windows, name, kWindowValues[i], &value))
            *WindowField(record, i) = static_cast<int32_t>(value);
    }
    // An empty rectangle (no size saved: right and bottom -1) is no placement:
    // the whole record stays as it was.
    const int32_t* r = record->rect;
    // With left 100, a right edge of 50 or 100 restores the old record, while 160 is kept. A right
    // or bottom edge of exactly -1 passes this test whatever the left or top edge is.
    if ((r[2] <= r[0] && r[2] != -1) || (r[3] <= r[1] && r[3] != -1))
        *record = before;
}

int WritePrefWindow(HKEY windows, const wchar_t* name, const SavedWindowRecord* record)
{
    if (!windows || !record)
        return 0;
    // WindowField hands out pointers that can be written through, so a const record is copied
    // before its fields are fetched.
    SavedWindowRecord copy = *record;
    bool written = true;
    for (int i = 0; i < 6; ++i)
        written = WritePrefNumber(windows, name, kWindowValues[i], *WindowField(&copy, i)) && written;
    return written ? 1 : 0;
}

void ReadPrefFont(HKEY fonts, const wchar_t* name, HDC dc, TextStyleRecord* record)
{
    if (!record)
        return;
    // Up to 256 bytes of face name with room for the terminator.
    wchar_t face[129];
    // Without a stored name the font index already in the record stays. This also covers a null
    // fonts key, for which every read here falls back.
    if (ReadPrefText(fonts, name, L"Name", face, 129) > 0)
        record->font = static_cast<uint16_t>(FontIndexForFace(face));
    // Each field passes its present value as the fallback. The casts to int16_t and back keep all
    // 16 bits, so a missing value leaves the field unchanged.
    record->size = static_cast<uint16_t>(ReadPrefNumber(L"Size", name, static_cast<int16_t>(record->size), fonts));
    record->style = static_cast<uint16_t>(ReadPrefNumber(L"Style", name, static_cast<int16_t>(record->style), fonts));
    record->word4 = static_cast<uint16_t>(ReadPrefNumber(L"Align", name, static_cast<int16_t>(record->word4), fonts));
    if (!dc)
        return;
    // The line height is the height of the face at the size shown on screen.
    SelectScoreFont(static_cast<int16_t>(record->font), dc, ScaleY(static_cast<int16_t>(record->size)), record->style);
    TEXTMETRICW metrics;
    // The selected font is left in dc, so whoever owns dc must select it out before deleting it,
    // as LoadFonts does.
    if (GetTextMetricsW(dc, &metrics))
        record->word5 = static_cast<uint16_t>(metrics.tmHeight);
}

// Writes the face by name, not by index, because the load looks the name up in the font list of
// that run. The line height in word5 is not written, since ReadPrefFont measures it again.
int WritePrefFont(HKEY fonts, const wchar_t* name, const TextStyleRecord* record)
{
    if (!fonts || !record)
        return 0;
    bool written = true;
    wchar_t face[LF_FACESIZE];
    FaceNameOf(record->font, face, LF_FACESIZE);
    // When the index names no font, the stored name is left as it is instead of being replaced by
    // an empty one.
    if (face[0])
        written = WritePrefText(fonts, name, L"Name", face);
    written = WritePrefNumber(fonts, name, L"Size", static_cast<int16_t>(record->size)) && written;
    written = WritePrefNumber(fonts, name, L"Style", static_cast<int16_t>(record->style)) && written;
    written = WritePrefNumber(fonts, name, L"Align", static_cast<int16_t>(record->word4)) && written;
    return written ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Loading

namespace {

// Used as an index into PreferenceNames.subkeys, so the order here must match the order of the
// names there.
enum PreferenceSubkey {
    kRecordInfo, kMidiPorts, kMidiClick, kMidiThru, kWindows, kFonts, kMeasureNumbers, kFlags, kTab, kColors,
    kBuffers, kExpressions
};

const wchar_t* Subkey(PreferenceSubkey subkey)
{
    return PreferenceNames.subkeys[subkey];
}

// The bits of a byte that a flag sets or clears.
void SetBits(uint8_t& byte, uint8_t bits, int on)
{
    // The operators work on int, hence the cast back to a byte. With byte 0x74 and bits 0x10, on
    // gives 0x74 and off gives 0x64; the other bits are kept.
    byte = static_cast<uint8_t>(on ? byte | bits : byte & ~bits);
}

struct RecordFlag {
    const wchar_t* name;
    uint8_t* value;
};

// The eight kinds of MIDI input that recording keeps, and triplets.
void RecordFlags(RecordFlag (&flags)[8])
{
    RecordFlag all[8] = {
        {L"Notes", &RecordSettings.RecordNotes},
        {L"ProgChange", &RecordSettings.RecordProgramChange},
        {L"PitchBend", &RecordSettings.RecordPitchBend},
        {L"ChannelPressure", &RecordSettings.RecordChannelPressure},
        {L"Controllers", &RecordSettings.RecordControllers},
        {L"Modulation", &RecordSettings.RecordModulation},
        {L"KeyPressure", &RecordKeyPressure},
        {L"Triplets", &AllowTriplets},
    };
    for (int i = 0; i < 8; ++i)
        flags[i] = all[i];
}

// The index is the port number passed to PLAssignPort and PLPortAssignment.
const wchar_t* const kPortValues[4] = {L"PortA", L"PortB", L"RecPort", L"RxSyncPort"};

// The click values, each kept under the name after its own: the bar click's
// output under "MChannel", its channel under "MPitch" and so on.
struct ClickValue {
    const wchar_t* name;
    // An offset into the raw bytes, so this table depends on the layout of ClickSettings and must
    // follow any change to its fields.
    int offset;       // byte of ClickSettings
    int16_t fallback;
    // Stored as "A" or "B" instead of a number. ReadPrefLetter gives 0 for a missing value, so the
    // fallback column has no effect on these entries.
    bool letter;
    bool channel;     // 0-15
};
const ClickValue kClickValues[10] = {
    {L"MChannel", 1, 0, true, false},     {L"MPitch", 3, 9, false, true},     {L"MVelocity", 4, 34, false, false},
    {L"MDuration", 5, 108, false, false}, {L"BeatPort", 2, 20, false, false}, {L"BChannel", 7, 0, true, false},
    {L"BPitch", 9, 9, false, true},       {L"BVelocity", 10, 33, false, false},
    {L"BDuration", 11, 77, false, false}, {L"Record Only", 8, 15, false, false},
};

// Bounds of the stored numbers. A channel or colour outside 0 to 15 is replaced by its fallback
// when it is loaded.
const uint8_t kMidiChannels = 16;
const int kColorChoices = 16;
const int kColorVoices = 8;
const int kColorStaves = 64;
// The choices lie one after another: 3 to 5 are the single colours, 6 to 13 the eight voices and
// 14 to 77 the sixty-four staves. Raising kColorVoices would make the voices run into the staves
// unless kStaffChoice moves too.
const int kVoiceChoice = 6;          // ColorSettings choice of voice 1
const int kStaffChoice = 14;         // ColorSettings choice of staff 1
const int kInactiveChoice = 3;
const int kOtherChoice = 4;
const int kBackgroundChoice = 5;

// The default expressions of a first run: text, size, style (3 bold italic, 1 bold).
struct DefaultExpression {
    const wchar_t* text;
    uint16_t size;
    uint16_t style;
};
const DefaultExpression kDefaultExpressions[27] = {
    {L"cresc.", 12, 3},          {L"decresc.", 12, 3},       {L"poco a poco", 12, 3},
    {L"rit.", 12, 3},            {L"legato", 12, 3},         {L"staccato", 12, 3},
    {L"dolce", 12, 3},           {L"ritardando", 14, 3},     {L"accelerando", 12, 3},
    {L"diminuendo", 12, 3},      {L"leggieramente", 12, 3},  {L"Tempo 1", 16, 1},
    {L"Largo", 16, 1},           {L"Adagio", 16, 1},         {L"Allegro", 16, 1},
    {L"Andante", 16, 1},         {L"Presto", 16, 1},         {L"a tempo", 12, 3},
    {L"Allegretto", 16, 1},      {L"Allegro vivace", 16, 1}, {L"Allegretto de capo", 16, 1},
    {L"Presto agitato", 16, 1},  {L"attacca subito", 16, 1}, {L"espress", 16, 1},
    {L"sotto voce", 12, 3},      {L"perdendosi", 12, 3},     {L"Tranquillo", 16, 1},
};

// Each value has its own fallback here, so unlike the window and font records these settings do
// not keep their earlier values when nothing is stored. The bytes are written sign-extended and
// narrowed again here: 200 is stored as -56 and comes back as 200.
void LoadRecordInfo(HKEY root)
{
    const wchar_t* key = Subkey(kRecordInfo);
    RecordSettings.SplitPitch = static_cast<uint8_t>(ReadPrefNumber(L"SplitNote", key, 60, root));
    ShortestNoteIndex = static_cast<uint8_t>(ReadPrefChoice(L"QuantizeNote", key, 3, root, kShortestNoteIndexCount));
    RecordSettings.SplitNotes = static_cast<uint8_t>(ReadPrefFlag(L"SplitOn", key, root, 1));
    AutoAlignPlayback = static_cast<uint8_t>(ReadPrefFlag(L"PostAlign", key, root, 1));
    RecordSettings.EnterKeyRecords = static_cast<uint8_t>(ReadPrefFlag(L"EnterKey", key, root, 0));
    RecordFlag flags[8];
    RecordFlags(flags);
    for (const RecordFlag& flag : flags)
        *flag.value = static_cast<uint8_t>(ReadPrefFlag(flag.name, key, root, 1));
}

void LoadMidiPorts(HKEY root)
{
    const wchar_t* key = Subkey(kMidiPorts);
    // Without stored values, ports 0 and 1 use preference 0, while ports 2 and 3 use -1.
    const int16_t defaults[4] = {0, 0, -1, -1};
    for (int port = 0; port < 4; ++port) {
        const int value = ReadPrefNumber(kPortValues[port], key, defaults[port], root);
        // The stored number is a preference, not a device, so it is converted first. The last
        // argument is 1 for ports 0 and 1 and 0 for ports 2 and 3.
        if (MidiFunctions.PLAssignPort)
            MidiFunctions.PLAssignPort(port, PortDeviceFromPreference(value, port < 2 ? 1 : 0));
    }
    const int sendA = ReadPrefFlag(L"TxSyncA", key, root, 0);
    const int sendB = ReadPrefFlag(L"TxSyncB", key, root, 0);
    if (MidiFunctions.PLSetSendSync) {
        MidiFunctions.PLSetSendSync(0, sendA);
        MidiFunctions.PLSetSendSync(1, sendB);
    }
    SyncSource = ReadPrefNumber(L"Sync", key, 0, root);
}

void LoadMidiClick(HKEY root)
{
    const wchar_t* key = Subkey(kMidiClick);
    // The settings are assembled as bytes because kClickValues addresses them by offset. Bytes the
    // table does not name stay zero, apart from byte 0, which is set next.
    uint8_t bytes[sizeof(ClickSettings)] = {};
    bytes[0] = 1;      // the click always sounds through MIDI
    for (const ClickValue& value : kClickValues) {
        int16_t read;
        if (value.letter)
            read = static_cast<int16_t>(ReadPrefLetter(value.name, key, root));
        else if (value.channel)
            read = ReadPrefChoice(value.name, key, value.fallback, root, kMidiChannels);
        else
            read = ReadPrefNumber(value.name, key, value.fallback, root);
        bytes[value.offset] = static_cast<uint8_t>(read);
    }
    ClickSettings click;
    memcpy(&click, bytes, sizeof click);
    if (MidiFunctions.PLSetupClick)
        MidiFunctions.PLSetupClick(&click);
    ClickOnlyWhenRecording = static_cast<uint8_t>(ReadPrefFlag(L"Pre-roll Play", key, root, 0));
    PrerollClick = static_cast<uint8_t>(ReadPrefFlag(L"On", key, root, 0));
}

void LoadMidiThru(HKEY root)
{
    const wchar_t* key = Subkey(kMidiThru);
    ThruSettings thru = {};
    thru.Output = static_cast<uint8_t>(ReadPrefLetter(L"Port", key, root));
    ThruChannelChoice = static_cast<uint8_t>(ReadPrefChoice(L"Channel", key, 0, root, kThruChannelChoices));
    // Choice 0 gives OrMask 0 and AndMask 0xFF, a pair that leaves a byte unchanged. Choice 5
    // gives OrMask 4 and AndMask 0xF0, which replaces the low four bits with 4; in a MIDI status
    // byte those bits hold the channel, counted from 0.
    thru.OrMask = static_cast<uint8_t>(ThruChannelChoice ? ThruChannelChoice - 1 : 0);
    thru.AndMask = ThruChannelChoice ? 0xF0 : 0xFF;
    if (MidiFunctions.PLSetupThru)
        MidiFunctions.PLSetupThru(&thru);
    const int on = ReadPrefFlag(L"On", key, root, 0);
    if (MidiFunctions.PLTurnOnThru)
        MidiFunctions.PLTurnOnThru(on);
    ThruFollowsStaff = static_cast<uint8_t>(ReadPrefFlag(L"FollowStaff", key, root, 1));
}

void LoadWindows(HKEY root)
{
    HKEY windows;
    if (!root || RegOpenKeyExW(root, Subkey(kWindows), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &windows) !=
                     ERROR_SUCCESS)
        return;
    // The frame's record was read when the frame was made.
    for (int record = 0; record < kSavedFrameRecord; ++record)
        ReadPrefWindow(windows, PreferenceNames.windows[record], &SavedWindowRecords[record]);
    RegCloseKey(windows);
}

void LoadFonts(HKEY root)
{
    HKEY fonts = nullptr;
    // A missing key does not end the function. The loop still has to run with a null key, because
    // it also measures the line height of each style.
    if (root &&
        RegOpenKeyExW(root, Subkey(kFonts), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &fonts) != ERROR_SUCCESS)
        fonts = nullptr;
    HDC screen = GetDC(nullptr);
    // A memory context compatible with the screen is enough for measuring text, so the screen's
    // own context can be released at once.
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (dc) {
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
    }
    for (int style = 0; style < kPrefTextStyleCount; ++style)
        ReadPrefFont(fonts, PreferenceNames.fonts[style], dc, &PreferenceTextStyles[style]);
    if (dc) {
        // A font still selected in a context cannot be deleted properly later, so the stock
        // objects go back in before the context is destroyed.
        SelectStockObjects(dc);
        DeleteDC(dc);
    }
    if (fonts)
        RegCloseKey(fonts);
}

void LoadMeasureNumbers(HKEY root)
{
    const wchar_t* key = Subkey(kMeasureNumbers);
    uint8_t* numbers = PreferenceMeasureNumbers;
    // Bits 0x01 and 0x02 of byte 0 are set or cleared one at a time, which leaves its other bits
    // alone. Byte 1 is not touched here.
    SetBits(numbers[0], 0x01, ReadPrefFlag(L"Pickup", key, root, 0));
    SetBits(numbers[0], 0x02, ReadPrefFlag(L"InABox", key, root, 0));
    numbers[2] = static_cast<uint8_t>(ReadPrefNumber(L"MeasOrStaff", key, 0, root));
    numbers[3] = static_cast<uint8_t>(ReadPrefNumber(L"Increment", key, 0, root));
    numbers[4] = static_cast<uint8_t>(ReadPrefNumber(L"Offset", key, 0, root));
}

void LoadFlags(HKEY root)
{
    const wchar_t* key = Subkey(kFlags);
    SetBits(PreferenceFlags, 0x01, ReadPrefFlag(L"ControlPoints", key, root, 0));
    SetBits(PreferenceFlags, 0x02, ReadPrefFlag(L"Margin", key, root, 0));
    SetBits(PreferenceFlags, 0x10, ReadPrefFlag(L"FollowPlayback", key, root, 1));
    SetBits(PreferenceFlags, 0x20, ReadPrefFlag(L"AutoBeam", key, root, 1));
    SetBits(PreferenceFlags, 0x40, ReadPrefFlag(L"AutoSpace", key, root, 1));
    // The click switch is held by the library and not in PreferenceFlags, so it is passed on at
    // once.
    const int click = ReadPrefFlag(L"ClickOn", key, root, 1);
    if (MidiFunctions.PLTurnOnClick)
        MidiFunctions.PLTurnOnClick(click);
    // Can only switch the bit on; it relies on SetDefaultPreferences having cleared
    // PreferenceDisplay. The texture bit below works the same way.
    if (ReadPrefFlag(L"Metric Ruler", key, root, 0))
        PreferenceDisplay |= 0x08;
    PreferenceExportType = static_cast<uint8_t>(ReadPrefNumber(L"ExportType", key, 1, root));
    // The opposite case: the 0x04 bit is already set by the default 0x74, so only a stored "No"
    // needs any action.
    if (!ReadPrefFlag(L"PrintRhythmStaff", key, root, 1))
        PreferenceFlags &= static_cast<uint8_t>(~0x04);
    if (ReadPrefFlag(L"BackGroundTexture", key, root, 1)) {
        PreferenceDisplay |= 0x40;
        // The frame window may already be on screen without its texture, so it is marked for
        // redrawing.
        if (HWND frame = WindowTable[kFrameWindow].window)
            InvalidateRect(frame, nullptr, TRUE);
    }
}

// The expressions of the stored subkeys (at most 256), as far as the table
// made for them at start-up holds them. Returns the number of subkeys.
int LoadExpressions(HKEY root)
{
    DWORD subkeys = 0;
    HKEY expressions;
    if (root && RegOpenKeyExW(root, Subkey(kExpressions), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                              &expressions) == ERROR_SUCCESS) {
        if (RegQueryInfoKeyW(expressions, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            subkeys = 0;
        RegCloseKey(expressions);
    }
    // Compared as unsigned, so a very large subkey count is limited instead of turning negative in
    // the cast to int.
    const int stored = subkeys < DWORD(kMaxUserExpressions) ? static_cast<int>(subkeys) : kMaxUserExpressions;
    // Reset before the table is locked, so that the count stays zero when there is no table to
    // read into.
    UserExpressionCount = 0;
    UserExpression* table = UserExpressionTable && stored > 0
                                ? static_cast<UserExpression*>(GlobalLock(UserExpressionTable))
                                : nullptr;
    if (!table)
        return stored;
    size_t count = static_cast<size_t>(stored);
    // The loop is limited by the size of the memory block as well: with 300 subkeys and room for
    // 40, 40 entries are loaded, while the function returns kMaxUserExpressions.
    const size_t room = GlobalSize(UserExpressionTable) / sizeof(UserExpression);
    if (count > room)
        count = room;
    const uint16_t times = static_cast<uint16_t>(FontIndexForFace(L"Times New Roman"));
    // Entries are read by number from 0, not by listing the subkey names. A number missing from
    // the sequence still takes its place, with Times New Roman, size 0 and style 0.
    for (size_t i = 0; i < count; ++i) {
        wchar_t key[40];
        swprintf(key, 40, L"%ls\\%u", Subkey(kExpressions), unsigned(i));
        UserExpression& expression = table[i];
        memset(&expression, 0, sizeof expression);
        ReadPrefText(root, key, L"Text", expression.text, 64);
        wchar_t face[129];
        expression.font = ReadPrefText(root, key, L"Font", face, 129) > 0
                              ? static_cast<uint16_t>(FontIndexForFace(face))
                              : times;
        expression.size = static_cast<uint16_t>(ReadPrefNumber(L"Size", key, 0, root));
        expression.style = static_cast<uint16_t>(ReadPrefNumber(L"Style", key, 0, root));
    }
    GlobalUnlock(UserExpressionTable);
    // Set only after the entries are filled, and to the number actually loaded rather than the
    // number stored.
    UserExpressionCount = static_cast<int32_t>(count);
    return stored;
}

void LoadBuffers(HKEY root)
{
    const wchar_t* key = Subkey(kBuffers);
    const int16_t interval = ReadPrefNumber(L"GenerationTime", key, 1500, root);
    if (MidiFunctions.PLSetNewDataMessageInterval)
        MidiFunctions.PLSetNewDataMessageInterval(interval);
    PlaybackLeadTime = ReadPrefNumber(L"Duration", key, 2000, root);
}

// Entries 0 and 16 take the whole saved rectangle; the palettes, the keyboard
// and the tempo window only its left and top.
void PlaceSavedWindows()
{
    for (int i = 0; i < 4; ++i) {
        WindowTable[0].rect[i] = SavedWindowRecords[kSavedScoreRecord].rect[i];
        WindowTable[kStaffSheetWindow].rect[i] = SavedWindowRecords[kSavedStaffSheetRecord].rect[i];
    }
    for (int record = kSavedFirstPaletteRecord; record <= kSavedTempoRecord; ++record) {
        int32_t* rect = WindowTable[RecordEntry(record)].rect;
        const int32_t* saved = SavedWindowRecords[record].rect;
        // Right and bottom are moved first, while rect[0] and rect[1] still hold the old position.
        // A window at 100,100,300,200 with saved corner 50,80 becomes 50,80,250,180 and so keeps
        // its size of 200 by 100.
        rect[2] += saved[0] - rect[0];
        rect[3] += saved[1] - rect[1];
        rect[0] = saved[0];
        rect[1] = saved[1];
    }
}

void LoadTab(HKEY root)
{
    const wchar_t* key = Subkey(kTab);
    TablatureSetup& tab = PreferenceTablature;
    const int16_t strings = ReadPrefNumber(L"NumStrings", key, 6, root);
    // A stored 0 or 9 gives 6, so later code finds a count between 1 and 8, the number of pitches
    // held.
    tab.strings = static_cast<uint16_t>(strings >= 1 && strings <= 8 ? strings : 6);
    static const uint8_t kOpenStrings[8] = {52, 57, 62, 67, 71, 76, 88, 88};
    for (int i = 0; i < 8; ++i) {
        wchar_t name[16];
        swprintf(name, 16, L"String%d", i + 1);
        tab.pitch[i] = static_cast<uint8_t>(ReadPrefNumber(name, key, kOpenStrings[i], root));
    }
}

// A count of numbered values, at most `limit`.
int ReadPrefCount(const wchar_t* name, const wchar_t* subkey, HKEY root, int limit)
{
    const int16_t count = ReadPrefNumber(name, subkey, 0, root);
    return count < 0 ? 0 : count > limit ? limit : count;
}

void LoadColors(HKEY root)
{
    const wchar_t* key = Subkey(kColors);
    ColorSettings& colors = PreferenceColors;
    wchar_t name[16];
    // When no count is stored, the voice choices keep the values they had. Within the count, a
    // missing or invalid choice becomes 0. The staves below are treated the same way.
    const int voices = ReadPrefCount(L"NumVoices", key, root, kColorVoices);
    for (int i = 0; i < voices; ++i) {
        swprintf(name, 16, L"Voice%d", i);
        colors.choice[kVoiceChoice + i] = static_cast<uint8_t>(ReadPrefChoice(name, key, 0, root, kColorChoices));
    }
    const int staves = ReadPrefCount(L"NumStaves", key, root, kColorStaves);
    for (int i = 0; i < staves; ++i) {
        swprintf(name, 16, L"Staff%d", i);
        colors.choice[kStaffChoice + i] = static_cast<uint8_t>(ReadPrefChoice(name, key, 0, root, kColorChoices));
    }
    const int custom = ReadPrefCount(L"NumColors", key, root, kColorChoices);
    for (int i = 0; i < custom; ++i) {
        swprintf(name, 16, L"Color%d", i);
        DWORD color;
        // Read as a full DWORD because a colour needs more than the 16 bits ReadPrefNumber
        // returns. A missing colour leaves the former one in place.
        if (ReadPrefDword(root, key, name, &color))
            colors.custom[i] = color;
    }
    colors.choice[kInactiveChoice] = static_cast<uint8_t>(ReadPrefChoice(L"Inactive", key, 2, root, kColorChoices));
    colors.choice[kOtherChoice] = static_cast<uint8_t>(ReadPrefChoice(L"Other", key, 0, root, kColorChoices));
    colors.choice[kBackgroundChoice] =
        static_cast<uint8_t>(ReadPrefChoice(L"Background", key, 1, root, kColorChoices));
    SetBits(PreferenceDisplay, 0x20, ReadPrefFlag(L"PrintInColor", key, root, 0));
    ColorDisplayFlag = 1;
}

void AddDefaultExpressions()
{
    const uint16_t times = static_cast<uint16_t>(FontIndexForFace(L"Times New Roman"));
    for (const DefaultExpression& item : kDefaultExpressions) {
        UserExpression expression = {};
        expression.font = times;
        expression.size = item.size;
        expression.style = item.style;
        // At most 63 characters are copied into the zeroed text, so an element after the copied
        // ones is still zero and ends the string.
        wcsncpy(expression.text, item.text, 63);
        AddUserExpression(&expression);
    }
}

} // namespace

// Works with or without stored preferences: when the root key cannot be opened, it becomes null
// and the readers return their fallbacks. The order matters in places, since note ticks need the
// index from LoadRecordInfo and PlaceSavedWindows needs the records from LoadWindows.
void LoadPreferences()
{
    HKEY root;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreferenceRoot, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &root) !=
        ERROR_SUCCESS)
        root = nullptr;
    LoadRecordInfo(root);
    LoadMidiPorts(root);
    LoadMidiClick(root);
    LoadMidiThru(root);
    LoadWindows(root);
    LoadFonts(root);
    LoadMeasureNumbers(root);
    LoadFlags(root);
    MusicFontIndex = (PreferenceDisplay & 0x80) ? RequiredFaceIndexes[kFaceInkMusic]
                                                : RequiredFaceIndexes[kFaceCorvina];
    // The result is kept until the end, because adding the default expressions has to wait for the
    // steps that follow.
    const int storedExpressions = LoadExpressions(root);
    LoadBuffers(root);
    ShortestNoteTicks = ShortestNoteTicksOf(ShortestNoteIndex);
    PlaceSavedWindows();
    LoadTab(root);
    LoadColors(root);
    if (root)
        RegCloseKey(root);
    // A first run: the default expressions, each stored at once.
    if (storedExpressions == 0)
        AddDefaultExpressions();
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// The window records as the windows are now.
void RefreshWindowRecords()
{
    SavedWindowRecord& score = SavedWindowRecords[kSavedScoreRecord];
    HWND current = CurrentDocumentIndex < kMaxDocuments ? WindowTable[CurrentDocumentIndex].window : nullptr;
    // From here on, open holds either 0 or a ShowWindow command, not just yes or no: minimized and
    // maximized states are kept as well. A missing current window counts as shown normally.
    if (OpenDocumentCount <= 0)
        score.open = 0;
    else if (current && IsIconic(current))
        score.open = SW_SHOWMINIMIZED;
    else if (current && IsZoomed(current))
        score.open = SW_SHOWMAXIMIZED;
    else
        score.open = SW_SHOWNORMAL;

    SavedWindowRecord& sheet = SavedWindowRecords[kSavedStaffSheetRecord];
    const WindowEntry& sheetEntry = WindowTable[kStaffSheetWindow];
    // While the sheet is closed, its record keeps the open value it had before; the rectangle is
    // copied in either case.
    if (sheetEntry.open && sheetEntry.window)
        sheet.open = IsZoomed(sheetEntry.window) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    for (int i = 0; i < 4; ++i)
        sheet.rect[i] = sheetEntry.rect[i];

    for (int record = kSavedFirstPaletteRecord; record <= kSavedToolbarRecord; ++record) {
        const WindowEntry& entry = WindowTable[RecordEntry(record)];
        SavedWindowRecords[record].open = entry.open ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            SavedWindowRecords[record].rect[i] = entry.rect[i];
    }

    HWND frame = WindowTable[kFrameWindow].window;
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement requires the structure's length to be filled in before the call.
    placement.length = sizeof placement;
    if (frame && GetWindowPlacement(frame, &placement)) {
        SavedWindowRecord& record = SavedWindowRecords[kSavedFrameRecord];
        // A minimized frame is recorded as normal. The rectangle is the restored position, so a
        // maximized frame still remembers the size it returns to.
        record.open = placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        record.rect[0] = placement.rcNormalPosition.left;
        record.rect[1] = placement.rcNormalPosition.top;
        record.rect[2] = placement.rcNormalPosition.right;
        record.rect[3] = placement.rcNormalPosition.bottom;
    }
}

void SaveWindows(HKEY root)
{
    HKEY windows;
    if (RegCreateKeyExW(root, Subkey(kWindows), 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                        &windows, nullptr) != ERROR_SUCCESS)
        return;
    // Unlike LoadWindows, this loop includes the frame's record, which is read when the frame is
    // created.
    for (int record = 0; record < kSavedWindowRecords; ++record)
        WritePrefWindow(windows, PreferenceNames.windows[record], &SavedWindowRecords[record]);
    RegCloseKey(windows);
}

void SaveRecordInfo(HKEY root)
{
    const wchar_t* key = Subkey(kRecordInfo);
    WritePrefNumber(root, key, L"SplitNote", static_cast<int8_t>(RecordSettings.SplitPitch));
    // Bytes are written sign-extended through int8_t, here and in the other groups. The load
    // narrows them to a byte again, so values above 127 survive the trip.
    WritePrefNumber(root, key, L"QuantizeNote", static_cast<int8_t>(ShortestNoteIndex));
    WritePrefYesNo(RecordSettings.SplitNotes, key, root, L"SplitOn");
    WritePrefYesNo(AutoAlignPlayback, key, root, L"PostAlign");
    WritePrefYesNo(RecordSettings.EnterKeyRecords, key, root, L"EnterKey");
    RecordFlag flags[8];
    RecordFlags(flags);
    for (const RecordFlag& flag : flags)
        WritePrefYesNo(*flag.value, key, root, flag.name);
}

// The library's own settings: ports, send-sync, click and thru.
void SaveMidiLibrarySettings(HKEY root)
{
    const MidiFunctionTable& midi = MidiFunctions;
    const wchar_t* ports = Subkey(kMidiPorts);
    if (midi.PLPortAssignment)
        for (int port = 0; port < 4; ++port)
            WritePrefNumber(root, ports, kPortValues[port], midi.PLPortAssignment(port));
    if (midi.PLSendSyncSetting) {
        WritePrefYesNo(midi.PLSendSyncSetting(0), ports, root, L"TxSyncA");
        WritePrefYesNo(midi.PLSendSyncSetting(1), ports, root, L"TxSyncB");
    }
    WritePrefNumber(root, ports, L"Sync", SyncSource);

    const wchar_t* click = Subkey(kMidiClick);
    if (midi.PLGetClickSettings) {
        ClickSettings settings = {};
        midi.PLGetClickSettings(&settings);
        // Copied to bytes so that the same offsets in kClickValues serve both loading and saving.
        uint8_t bytes[sizeof settings];
        memcpy(bytes, &settings, sizeof bytes);
        WritePrefYesNo(bytes[0] != 0, click, root, L"MeasurePort");
        for (const ClickValue& value : kClickValues) {
            if (value.letter)
                WritePrefLetter(bytes[value.offset] ? 1 : 0, root, click, value.name);
            else
                WritePrefNumber(root, click, value.name, static_cast<int8_t>(bytes[value.offset]));
        }
    }
    WritePrefYesNo(ClickOnlyWhenRecording, click, root, L"Pre-roll Play");
    WritePrefYesNo(PrerollClick, click, root, L"On");

    const wchar_t* thru = Subkey(kMidiThru);
    if (midi.PLThruIsOn)
        WritePrefYesNo(midi.PLThruIsOn(), thru, root, L"On");
    WritePrefYesNo(ThruFollowsStaff, thru, root, L"FollowStaff");
    // The user's choice is saved, not the masks. LoadMidiThru works the masks out from it again,
    // and choice 0 must stay distinct from choice 1 although both give OrMask 0.
    WritePrefNumber(root, thru, L"Channel", ThruChannelChoice);
    if (midi.PLGetThruSettings) {
        ThruSettings settings = {};
        midi.PLGetThruSettings(&settings);
        WritePrefLetter(settings.Output ? 1 : 0, root, thru, L"Port");
    }
}

// Opens the Fonts key once and lets WritePrefFont create one subkey per style. If the key cannot
// be created, the stored fonts stay as they are.
void SaveFonts(HKEY root)
{
    HKEY fonts;
    if (RegCreateKeyExW(root, Subkey(kFonts), 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &fonts,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (int style = 0; style < kPrefTextStyleCount; ++style)
        WritePrefFont(fonts, PreferenceNames.fonts[style], &PreferenceTextStyles[style]);
    RegCloseKey(fonts);
}

void SaveMeasureNumbersAndFlags(HKEY root)
{
    const wchar_t* key = Subkey(kMeasureNumbers);
    const uint8_t* numbers = PreferenceMeasureNumbers;
    WritePrefYesNo(numbers[0] & 0x01, key, root, L"Pickup");
    WritePrefYesNo(numbers[0] & 0x02, key, root, L"InABox");
    WritePrefNumber(root, key, L"MeasOrStaff", numbers[2]);
    WritePrefNumber(root, key, L"Increment", static_cast<int8_t>(numbers[3]));
    WritePrefNumber(root, key, L"Offset", static_cast<int8_t>(numbers[4]));

    key = Subkey(kFlags);
    // The masks must match those in LoadFlags, as the names and bits are listed separately in the
    // two functions.
    WritePrefYesNo(PreferenceFlags & 0x01, key, root, L"ControlPoints");
    WritePrefYesNo(PreferenceFlags & 0x02, key, root, L"Margin");
    WritePrefYesNo(PreferenceFlags & 0x10, key, root, L"FollowPlayback");
    WritePrefYesNo(PreferenceFlags & 0x20, key, root, L"AutoBeam");
    WritePrefYesNo(PreferenceFlags & 0x40, key, root, L"AutoSpace");
    if (MidiFunctions.PLClickIsOn)
        WritePrefYesNo(MidiFunctions.PLClickIsOn(), key, root, L"ClickOn");
    WritePrefYesNo(PreferenceDisplay & 0x08, key, root, L"Metric Ruler");
    WritePrefNumber(root, key, L"ExportType", PreferenceExportType);
    WritePrefYesNo(PreferenceFlags & 0x04, key, root, L"PrintRhythmStaff");
    WritePrefYesNo(PreferenceDisplay & 0x40, key, root, L"BackGroundTexture");
}

void SaveTabColorsAndBuffers(HKEY root)
{
    const wchar_t* key = Subkey(kTab);
    wchar_t name[16];
    WritePrefNumber(root, key, L"NumStrings", static_cast<int16_t>(PreferenceTablature.strings));
    // All eight pitches are written, whatever the string count, so the tuning of unused strings is
    // kept.
    for (int i = 0; i < 8; ++i) {
        swprintf(name, 16, L"String%d", i + 1);
        WritePrefNumber(root, key, name, static_cast<int8_t>(PreferenceTablature.pitch[i]));
    }

    key = Subkey(kColors);
    const ColorSettings& colors = PreferenceColors;
    // The full counts are written, because LoadColors reads only as many voices, staves and
    // colours as these numbers allow.
    WritePrefNumber(root, key, L"NumVoices", kColorVoices);
    WritePrefNumber(root, key, L"NumStaves", kColorStaves);
    WritePrefNumber(root, key, L"NumColors", kColorChoices);
    WritePrefNumber(root, key, L"Inactive", colors.choice[kInactiveChoice]);
    WritePrefNumber(root, key, L"Other", colors.choice[kOtherChoice]);
    WritePrefNumber(root, key, L"Background", colors.choice[kBackgroundChoice]);
    WritePrefYesNo(PreferenceDisplay & 0x20, key, root, L"PrintInColor");
    for (int i = 0; i < kColorVoices; ++i) {
        swprintf(name, 16, L"Voice%d", i);
        WritePrefNumber(root, key, name, colors.choice[kVoiceChoice + i]);
    }
    for (int i = 0; i < kColorStaves; ++i) {
        swprintf(name, 16, L"Staff%d", i);
        WritePrefNumber(root, key, name, colors.choice[kStaffChoice + i]);
    }
    for (int i = 0; i < kColorChoices; ++i) {
        swprintf(name, 16, L"Color%d", i);
        // Written as a full 32-bit number, matching the ReadPrefDword call in LoadColors.
        WritePrefNumber(root, key, name, static_cast<int32_t>(colors.custom[i]));
    }

    key = Subkey(kBuffers);
    if (MidiFunctions.PLNewDataMessageInterval)
        WritePrefNumber(root, key, L"GenerationTime", MidiFunctions.PLNewDataMessageInterval());
    WritePrefNumber(root, key, L"Duration", PlaybackLeadTime);
}

} // namespace

// If the root key cannot be created, nothing is saved and the cursor is not changed. A failure
// within a group is not reported, and the remaining groups are still attempted.
void SavePreferences()
{
    HKEY root;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPreferenceRoot, 0, nullptr, 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                        nullptr, &root, nullptr) != ERROR_SUCCESS)
        return;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Has to come before SaveWindows, which writes the records as they stand.
    RefreshWindowRecords();
    SaveWindows(root);
    SaveRecordInfo(root);
    SaveMidiLibrarySettings(root);
    SaveFonts(root);
    SaveMeasureNumbersAndFlags(root);
    SaveRecentFiles();
    SaveTabColorsAndBuffers(root);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    RegCloseKey(root);
}
