// What start-up makes before any score exists: the list of installed
// TrueType families with the faces the program needs, the shared work
// buffers and the international settings of dates and times.

#include "frame/Frame.h"

#include <cwchar>
#include <initializer_list>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

// Builds the font list and the work buffers that the rest of the program shares through globals. A
// scan enumerates the installed families twice, first to size a scratch array and then to fill it,
// and gathers its outcome in a FontScan, so the globals change only when InstallScan is called.
// CheckRequiredFonts installs the first scan whatever it found, while RebuildFontList keeps the
// old list if the new scan fails and otherwise tells open scores how old font indexes map to new
// ones. FreeWorkBuffers releases the buffers and the font list together.
HGLOBAL EventWorkBuffer = nullptr;
HGLOBAL SmallWorkBuffer = nullptr;
HGLOBAL EditWorkBuffer = nullptr;
void* RowTable = nullptr;

namespace {

// The string of each required face, in the order of RequiredFace.
constexpr UINT kFaceStrings[kRequiredFaceCount] = {
    IDS_FACE_CORVINA, IDS_FACE_FRETS_A, IDS_FACE_FRETS_B, IDS_FACE_FRETS_C, IDS_FACE_TIMES,
    IDS_FACE_TAHOMA, IDS_FACE_INK_MUSIC, IDS_FACE_INK_SCRIPT, IDS_FACE_INK_SCRIPT_CASED,
};
constexpr int kFaceNameChars = 32;

// The outcome of one scan of the installed fonts.
struct FontScan {
    HGLOBAL list = nullptr;
    int16_t count = 0;
    // The two 0 entries are the Times and Tahoma faces: these fall back to the first font of the
    // list, while -1 marks the others as absent.
    int16_t faces[kRequiredFaceCount] = {-1, -1, -1, -1, 0, 0, -1, -1, -1};
    uint16_t status = kFileOk;
};

// Fills scan and leaves the globals alone. With no TrueType family, or without the music face, the
// status is kFontStatusMissing and no list is returned; a failed allocation gives
// kFileOutOfMemory. On success the caller owns scan.list.
void ScanFonts(FontScan& scan)
{
    HDC context = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!context)
        return;     // no list, but no failure either
    int capacity = 0;
    // The first enumeration only counts, and counts raster faces too, so the capacity may exceed
    // what AddFontToList keeps.
    EnumFontFamiliesW(context, nullptr, CountFontFaces, reinterpret_cast<LPARAM>(&capacity));
    HGLOBAL scratch = capacity > 0 ? GlobalAlloc(GMEM_MOVEABLE, SIZE_T(capacity) * sizeof(LOGFONTW)) : nullptr;
    LOGFONTW* records = scratch ? static_cast<LOGFONTW*>(GlobalLock(scratch)) : nullptr;
    if (capacity > 0 && !records) {
        if (scratch)
            GlobalFree(scratch);
        DeleteDC(context);
        scan.status = kFileOutOfMemory;
        return;
    }
    FontScanList list = {records, capacity, 0};
    if (records)
        EnumFontFamiliesW(context, nullptr, AddFontToList, reinterpret_cast<LPARAM>(&list));
    DeleteDC(context);

    if (list.count == 0) {
        scan.status = kFontStatusMissing;
    } else if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(list.count) * sizeof(LOGFONTW))) {
        if (auto* fonts = static_cast<LOGFONTW*>(GlobalLock(block))) {
            memcpy(fonts, records, SIZE_T(list.count) * sizeof(LOGFONTW));
            FindRequiredFaces(fonts, list.count, scan.faces);
            GlobalUnlock(block);
            scan.list = block;
            scan.count = static_cast<int16_t>(list.count);
            if (scan.faces[kFaceCorvina] < 0) {
                // Without the music face the list is of no use.
                GlobalFree(block);
                scan.list = nullptr;
                scan.count = 0;
                scan.status = kFontStatusMissing;
            }
        } else {
            GlobalFree(block);
            scan.status = kFileOutOfMemory;
        }
    } else {
        scan.status = kFileOutOfMemory;
    }
    if (scratch) {
        GlobalUnlock(scratch);
        GlobalFree(scratch);
    }
}

// Takes over the list handle without freeing the previous one; the callers deal with the old
// FontList themselves.
void InstallScan(const FontScan& scan)
{
    FontList = scan.list;
    FontListCount = scan.count;
    for (int i = 0; i < kRequiredFaceCount; ++i)
        RequiredFaceIndexes[i] = scan.faces[i];
    MusicFontIndex = scan.faces[kFaceCorvina];
    DefaultTextSize = 12;
}

void FreeBlock(HGLOBAL& block)
{
    if (block)
        GlobalFree(block);
    block = nullptr;
}

} // namespace

// Writes the list index of each required face, matching names exactly and with case. A face not
// found keeps its starting value: 0 for Times and Tahoma, -1 for the rest. The search stops at
// INT16_MAX because the indexes are 16 bits wide.
void FindRequiredFaces(const LOGFONTW* records, int count, int16_t indexes[kRequiredFaceCount])
{
    wchar_t names[kRequiredFaceCount][kFaceNameChars] = {};
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int face = 0; face < kRequiredFaceCount; ++face) {
        LoadStringW(instance, kFaceStrings[face], names[face], kFaceNameChars);
        indexes[face] = face == kFaceTimes || face == kFaceTahoma ? 0 : -1;
    }
    for (int i = 0; i < count && i < INT16_MAX; ++i) {
        for (int face = 0; face < kRequiredFaceCount; ++face) {
            // A face whose string could not be loaded has an empty name and is never matched.
            if (names[face][0] && wcsncmp(records[i].lfFaceName, names[face], LF_FACESIZE) == 0) {
                indexes[face] = static_cast<int16_t>(i);
                break;
            }
        }
    }
    // The fret faces count only together.
    if (indexes[kFaceFretsA] < 0 || indexes[kFaceFretsB] < 0 || indexes[kFaceFretsC] < 0)
        indexes[kFaceFretsA] = indexes[kFaceFretsB] = indexes[kFaceFretsC] = -1;
}

int CALLBACK CountFontFaces(const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM counter)
{
    if (type & (RASTER_FONTTYPE | TRUETYPE_FONTTYPE))
        ++*reinterpret_cast<int*>(counter);
    return 1;
}

// Keeps one record for each TrueType family name and inserts it in order of the first character
// only; families sharing that character stay in the order they were enumerated. With first letters
// A, C, C, T a new C goes to index 3, before the T. Returning 0 ends the enumeration, returning 1
// just goes on to the next font.
int CALLBACK AddFontToList(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM listParam)
{
    FontScanList& list = *reinterpret_cast<FontScanList*>(listParam);
    // The second enumeration could report more fonts than the first counted; this check also
    // leaves room for the one-record shift below.
    if (list.count >= list.capacity)
        return 0;
    if (!(type & TRUETYPE_FONTTYPE))
        return 1;
    for (int i = 0; i < list.count; ++i)
        if (wcsncmp(list.records[i].lfFaceName, font->lfFaceName, LF_FACESIZE) == 0)
            return 1;
    const auto first = static_cast<uint16_t>(font->lfFaceName[0]);
    int at = list.count;
    for (int i = 0; i < list.count; ++i) {
        if (static_cast<uint16_t>(list.records[i].lfFaceName[0]) > first) {
            at = i;
            break;
        }
    }
    memmove(&list.records[at + 1], &list.records[at], SIZE_T(list.count - at) * sizeof(LOGFONTW));
    list.records[at] = *font;
    // Width 0 lets GDI choose the width that suits the height, instead of fixing the enumerated
    // one.
    list.records[at].lfWidth = 0;
    ++list.count;
    return 1;
}

// Replaces the font list even when the scan failed, so after a failure FontList is null and its
// count 0. The scan's status also becomes FileStatus, from which InitApplication picks its alert.
int CheckRequiredFonts()
{
    FileStatus = kFileOk;
    FontScan scan;
    ScanFonts(scan);
    FreeBlock(FontList);
    InstallScan(scan);
    FileStatus = scan.status;
    return FileStatus == kFileOk ? 1 : 0;
}

void RebuildFontList()
{
    // The old list has to outlive the scan: it is the fallback if the scan fails and the source of
    // the names for the remapping.
    HGLOBAL oldList = FontList;
    const int16_t oldCount = FontListCount;
    FreeFontCache();

    FontScan scan;
    ScanFonts(scan);
    if (scan.status != kFileOk || !scan.list || scan.count <= 0) {
        // The old list stays in force: nothing is remapped.
        FreeBlock(scan.list);
        return;
    }
    InstallScan(scan);
    if (MusicFontIndex < 0)
        MusicFontIndex = 0;

    // New index of every old index: the same face, else the text face.
    HGLOBAL remap = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(oldCount > 0 ? oldCount : 1) * sizeof(uint16_t));
    auto* table = remap ? static_cast<uint16_t*>(GlobalLock(remap)) : nullptr;
    const auto* oldFonts = oldList ? static_cast<const LOGFONTW*>(GlobalLock(oldList)) : nullptr;
    const auto* newFonts = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (table && newFonts) {
        // Index 0 serves when the Times face was not found.
        const auto fallback = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes] > 0 ? RequiredFaceIndexes[kFaceTimes] : 0);
        for (int i = 0; i < oldCount; ++i) {
            // Each old index starts at the fallback, and a match by name overwrites it. If Arial
            // moved from 3 to 5, table[3] becomes 5.
            table[i] = fallback;
            for (int j = 0; oldFonts && j < FontListCount; ++j) {
                if (wcsncmp(oldFonts[i].lfFaceName, newFonts[j].lfFaceName, LF_FACESIZE) == 0) {
                    table[i] = static_cast<uint16_t>(j);
                    break;
                }
            }
        }
    }
    if (newFonts)
        GlobalUnlock(FontList);
    if (oldFonts)
        GlobalUnlock(oldList);
    if (table) {
        GlobalUnlock(remap);
        for (int slot = 0; slot < kMaxDocuments; ++slot)
            if (WindowTable[slot].open && WindowTable[slot].window)
                SendMessageW(WindowTable[slot].window, kFontsRemappedMessage, reinterpret_cast<WPARAM>(remap), 0);
    }
    FreeBlock(remap);
    FreeBlock(oldList);
}

// GlobalSize may report more than was asked for. The row table comes from the process heap, so its
// fixed size is added instead.
uint32_t PooledBufferByteCount()
{
    SIZE_T bytes = 0;
    for (HGLOBAL buffer : {EventWorkBuffer, SmallWorkBuffer, EditWorkBuffer})
        if (buffer)
            bytes += GlobalSize(buffer);
    if (RowTable)
        bytes += kRowTableBytes;
    return static_cast<uint32_t>(bytes);
}

// Returns 1 only if every block was made. After a failure the blocks already made stay in their
// globals, where FreeWorkBuffers can release them.
int AllocateWorkBuffers()
{
    LoadLowMemoryTexts();
    EventWorkBuffer = GlobalAlloc(GMEM_MOVEABLE, kEventWorkBufferBytes);
    SmallWorkBuffer = GlobalAlloc(GMEM_MOVEABLE, kSmallWorkBufferBytes);
    EditWorkBuffer = GlobalAlloc(GMEM_MOVEABLE, kEditWorkBufferBytes);

    DWORD expressions = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Expressions", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        // Only the number of subkeys is wanted, since each one stands for an expression to make
        // room for.
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &expressions, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            expressions = 0;
        RegCloseKey(key);
    }
    // The preferences hold at most this many; further subkeys are not read.
    if (expressions > static_cast<DWORD>(kMaxUserExpressions))
        expressions = kMaxUserExpressions;
    bool expressionsMade = true;
    if (expressions > 0) {
        // An existing table is replaced only when the registry holds expressions; with none, table
        // and count are left as they are.
        FreeBlock(UserExpressionTable);
        UserExpressionCount = 0;
        UserExpressionTable = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(expressions) * sizeof(UserExpression));
        expressionsMade = UserExpressionTable != nullptr;
    }
    RowTable = HeapAlloc(GetProcessHeap(), 0, kRowTableBytes);
    return EventWorkBuffer && SmallWorkBuffer && EditWorkBuffer && RowTable && expressionsMade ? 1 : 0;
}

// Can be called after a partly failed allocation or a second time, because null blocks are skipped
// and freed ones are set to null.
void FreeWorkBuffers()
{
    if (RowTable)
        HeapFree(GetProcessHeap(), 0, RowTable);
    RowTable = nullptr;
    FreeBlock(FontList);
    FontListCount = 0;
    FreeBlock(SmallWorkBuffer);
    FreeBlock(EditWorkBuffer);
    FreeBlock(EventWorkBuffer);
    FreeBlock(UserExpressionTable);
    UserExpressionCount = 0;
}

void ReadIntlSettings()
{
    // Missing entries fall back to month-day-year order and the 12-hour clock, which is what 0
    // means for both settings.
    IntlSettings.dateOrder = static_cast<uint8_t>(GetProfileIntW(L"intl", L"iDate", 0));
    IntlSettings.clock = static_cast<uint8_t>(GetProfileIntW(L"intl", L"iTime", 0));
    // The sizes include the terminator: one character for a separator, four for the morning and
    // afternoon marks.
    GetProfileStringW(L"intl", L"sDate", L"/", IntlSettings.dateSeparator, 2);
    GetProfileStringW(L"intl", L"sTime", L":", IntlSettings.timeSeparator, 2);
    GetProfileStringW(L"intl", L"s1159", L"AM", IntlSettings.morning, 5);
    GetProfileStringW(L"intl", L"s2359", L"PM", IntlSettings.afternoon, 5);
}
