// Part extraction: the staves of the current score become score files of
// their own. The open score is never edited: for each part the whole score is
// saved under the part's name, that copy is read back as a document of its
// own, stripped down to the part's staves, laid out again and saved, and
// closed; at the end the parts are opened again.

#include "files/ScoreFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LabelTexts.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr unsigned kUnnamedStaffString = 10618;   // "Staff %d"
constexpr wchar_t kPartSeparator[] = L" - ";
constexpr wchar_t kScoreExtension[] = L".stv";
constexpr int kRememberedParts = 16;
constexpr size_t kStaffNameChars = sizeof(StaffRecord::name) / sizeof(wchar_t);

// The part file name of a part whose first staff is `staff`: the score's
// path less its extension, " - " and the staff's name (or "Staff n") made
// legal as a file name, and ".stv". False when it does not fit `capacity`.
bool BuildPartFileName(const wchar_t* scorePath, int staff, wchar_t* out, size_t capacity)
{
    // Whatever fails, the score's path is what the disk-error box shows.
    wcsncpy(out, scorePath, capacity - 1);
    out[capacity - 1] = 0;
    size_t length = wcslen(scorePath);
    if (length > 4 && scorePath[length - 4] == L'.')
        length -= 4;

    wchar_t name[kStaffNameChars + 8];
    wcscpy(name, kPartSeparator);
    const wchar_t* staffName = CurrentStaves[staff].name;
    const size_t nameLength = wcsnlen(staffName, kStaffNameChars - 1);
    if (nameLength) {
        wmemcpy(name + 3, staffName, nameLength);
        name[3 + nameLength] = 0;
    } else {
        wchar_t format[32] = L"";
        if (LoadStringW(GetModuleHandleW(nullptr), kUnnamedStaffString, format, 32) <= 0)
            return false;
        FormatString(name + 3, kStaffNameChars, format, staff + 1);
    }
    SanitizeFileName(name);

    const size_t total = length + wcslen(name) + wcslen(kScoreExtension);
    if (total + 1 > capacity)
        return false;
    wmemcpy(out, scorePath, length);
    wcscpy(out + length, name);
    wcscat(out, kScoreExtension);
    return true;
}

// Whether a record of a staff outside the part is pulled into it.
bool PulledIntoPart(const uint8_t* record, int allLyrics, int textFromAllStaves, int textFromStaff1)
{
    const uint8_t kind = EventKind(record);
    if (kind == KindLyric)
        return allLyrics != 0;
    if (kind != KindMark)
        return false;
    const uint8_t code = MarkCode(record);
    if (code == kMarkTextBlock && textFromAllStaves)
        return true;
    if (!textFromStaff1 || EventStaff(record) != 0 || EventRow(record) != 0)
        return false;
    if (code == kMarkMetronome)
        return true;
    return code == kMarkTextBlock && MarkVertical(record) > 0;
}

// Gives the part's copy its own file, or hands the score its own back.
void SetCurrentFile(CWinFile* file)
{
    *CurrentFileSlot = file;
    CurrentFile = file;
}

// Closes a part's document: through its window when it has one (the window
// may ask about changes), else directly.
void ClosePartDocument(uint16_t slot)
{
    if (WindowTable[slot].open && WindowTable[slot].window) {
        SendIfWindow(slot, WM_CLOSE);
    } else if (DocumentSlots[slot]) {
        SelectDocument(slot);
        CloseCurrentDocument();
    }
}

} // namespace

int ExtractPartAndSave(int16_t first, int16_t last, int allLyrics, int textFromAllStaves, int textFromStaff1,
                       int toTop, int compress)
{
    if (!CurrentDocument || !CurrentView)
        return 0;
    ScoreHeader& header = CurrentDocument->header;
    if (first < 0 || last < first || last >= header.staffCount)
        return 0;
    // The copy starts on its first page, whichever page the score showed.
    CurrentView->currentPage = 0;

    // Every row of the part is shown.
    for (SystemNode* system = header.systemHead.next; system; system = system->next) {
        const int rows = std::min<int>(header.rowCount, SystemEntryCount(system));
        for (int e = 0; e < rows; ++e)
            system->entries[e].flags |= 1;
    }

    // Lyrics and texts of other staves pulled into the part. A record keeps
    // its row where the target staff has that row, else takes its last row.
    if (allLyrics || textFromAllStaves || textFromStaff1) {
        const int target = toTop ? first : last;
        const int targetRows = std::max<int>(1, CurrentStaves[target].rows);
        for (int m = 0; m < header.measureCount; ++m) {
            MeasureNode* node = DocumentMeasure(m);
            if (!node)
                break;
            ForEachLive(node, [&](uint8_t* record) {
                const int staff = EventStaff(record);
                if ((staff >= first && staff <= last) ||
                    !PulledIntoPart(record, allLyrics, textFromAllStaves, textFromStaff1))
                    return;
                const int row = std::min<int>(EventRow(record), targetRows - 1);
                SetEventStaffRow(record, target, row);
            });
            CompactMeasure(static_cast<int16_t>(m));
        }
    }

    if (header.flags & kScoreStaffNamesEveryPage) {
        header.flags = static_cast<uint8_t>(header.flags & ~kScoreStaffNamesEveryPage);
        MeasureStaffNames(0);
    }

    // The staves outside the part go, row by row, last row first; the
    // staves after a removed one move down into its place.
    int staff = 0;
    while (staff < header.staffCount) {
        StaffRecord& record = CurrentStaves[staff];
        if (staff >= first && staff <= last) {
            if (first == last && record.rows == 1)
                memset(record.grouping, 0, sizeof record.grouping);
            ++staff;
            continue;
        }
        for (int row = record.rows - 1; row >= 0; --row) {
            RemoveStaffRowEvents(static_cast<uint16_t>(staff), static_cast<uint16_t>(row));
            RecountStaffRows();
        }
        if (staff < first) {
            --first;
            --last;
        }
    }
    if (header.measureCount)
        CompactMeasureRange(0, static_cast<int16_t>(header.measureCount - 1));

    RenumberSystemsAndPages();
    // The part's template measure: measure 0's attributes without its
    // endings, coda and compressed-rest fields.
    if (header.measureCount)
        CaptureInitialMeasureHeader();

    PositionPageStaves(0);
    MeasureStaffNames(0);
    if (compress)
        ProcessEmptyMeasureRuns();
    // Fitting a page can hand systems to new pages: the count is read anew.
    for (uint16_t page = 0; page < header.pageCount; ++page) {
        FitImportedPages(page);
        const PageNode* node = GetPageNode(static_cast<int16_t>(page));
        if (node && node->systemCount > 3)
            CenterStaves(page);
    }

    LayOutPageSystems(0);
    RevealCaret(static_cast<int16_t>(CurrentView->caretMeasure));
    FindStaffAtPoint(0, 0);
    SetCursorFromPoint(0, 0);
    return WriteScoreFile(1);
}

void SaveStaffAsScore(int textFromAllStaves, int textFromStaff1, const ExtractPartsSettings& settings)
{
    if (!CurrentDocument || !CurrentFile || !CurrentFile->GetFilePath())
        return;
    UpdateToolCursor(1);
    const uint16_t scoreSlot = CurrentDocumentIndex;
    CWinFile* const ownFile = CurrentFile;
    const uint8_t wasModified = CurrentDocument->header.modified;

    const int staves = CurrentDocument->header.staffCount;
    const int first = settings.firstStaff;
    int last = settings.lastStaff;
    if (first < 0 || first >= staves || (last != -1 && last < first))
        return;
    if (last >= staves)
        last = staves - 1;
    const bool eachStaff = last == -1;
    const int parts = eachStaff ? staves - first : 1;

    CWinFile* remembered[kRememberedParts] = {};
    int rememberedCount = 0;
    bool cancelled = false;
    for (int part = 0; part < parts && !cancelled; ++part) {
        const int partFirst = eachStaff ? first + part : first;
        const int partLast = eachStaff ? partFirst : last;

        wchar_t path[MAX_PATH];
        CWinFile* partFile = BuildPartFileName(ownFile->GetFilePath(), partFirst, path, MAX_PATH)
                                 ? OpenWinFile(path)
                                 : nullptr;
        if (!partFile) {
            FileStatus = 3;
            ShowDiskError(3, path, kDiskErrorSaving);
            break;
        }
        // Without automatic names the save dialog is asked, as for an
        // existing file.
        uint16_t created = kFileExists;
        if (settings.automaticNames) {
            created = partFile->CreateNewFile(1);
            if (created != kFileOk && created != kFileExists) {
                FileStatus = created;
                ShowDiskError(static_cast<int16_t>(created), path, kDiskErrorSaving);
                delete partFile;
                break;
            }
        }

        // The whole score is saved as the part's copy under the part's name,
        // or under the name the user chose in the dialog; only the file
        // actually written is read back.
        SetCurrentFile(partFile);
        CWinFile* written = nullptr;
        bool dialogFailed = false;
        if (settings.automaticNames && created == kFileOk) {
            if (WriteScoreFile(0))
                written = partFile;
        } else if (SaveScoreAsDialog(kSaveScoreAs)) {
            // The dialog gave the score a new file object for the chosen
            // name and destroyed the part's.
            written = CurrentFile;
        } else if (SaveDialogError() == 0) {
            cancelled = true;
        } else {
            dialogFailed = true;
        }
        SetCurrentFile(ownFile);

        // A part saved over the score's own file in the dialog is left as
        // that save wrote it, a copy of the whole score: stripping it would
        // put the part in the place of the score's file. (A generated name
        // is never the score's own.)
        if (written &&
            CompareStringOrdinal(written->GetFilePath(), -1, ownFile->GetFilePath(), -1, TRUE) == CSTR_EQUAL) {
            delete written;
            continue;
        }
        if (!written) {
            // A file made here and never written is empty: it goes again.
            if (created == kFileOk)
                partFile->DeleteWinFile();
            delete partFile;
            if (dialogFailed)
                ShowDiskError(static_cast<int16_t>(FileStatus), ownFile->GetFilePath(), kDiskErrorSaving);
            continue;
        }

        if (!ReadScoreFile(written, 0, 0)) {
            delete written;
            SelectDocument(scoreSlot);
            continue;
        }
        const uint16_t partSlot = CurrentDocumentIndex;
        ExtractPartAndSave(static_cast<int16_t>(partFirst), static_cast<int16_t>(partLast), settings.allLyrics,
                           textFromAllStaves, textFromStaff1, settings.toTopStaff, settings.compressRests);
        if (rememberedCount < kRememberedParts && CurrentDocumentIndex == partSlot && CurrentFile)
            if (CWinFile* again = OpenWinFile(CurrentFile->GetFilePath()))
                remembered[rememberedCount++] = again;
        ClosePartDocument(partSlot);
        SelectDocument(scoreSlot);
    }

    SelectDocument(scoreSlot);
    CurrentDocument->header.modified = wasModified;
    HWND client = WindowTable[kMdiClientWindow].window;
    if (client && WindowTable[scoreSlot].window)
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(WindowTable[scoreSlot].window), 0);
    SetScoreWindowTitle();

    for (int i = rememberedCount - 1; i >= 0; --i) {
        if (OpenDocumentCount < kMaxDocuments && ReadScoreFile(remembered[i], 0, 0))
            continue;
        delete remembered[i];
    }
    if (client)
        SendMessageW(client, WM_MDICASCADE, 0, 0);
}
