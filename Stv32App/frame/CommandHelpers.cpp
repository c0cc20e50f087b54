// The small commands that belong to no other subsystem: the percussion staff
// set-up, hiding and showing the floating windows and starting the VST host.

#include "frame/Frame.h"

#include <cstring>

#include "editing/Editing.h"
#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Holds three independent commands that work on the program's global state. The longest,
// SetupPercussionStaff, runs the drum map dialog for the first selected range and carries the
// result through the staff record, the first system, the notes, the undo state and the display.
// The other two flip the visibility of the frame's popups and start a separate process.
constexpr UINT kVstHostPath = 15068;   // "\VST Stage\Wexa VST Stage.exe"
constexpr uint16_t kNoKey = 0xFFFF;

DrumMap* LoadedDrumMap(int index, DrumMap* table)
{
    return table && index >= 0 && index < DrumMapCount ? &table[index] : nullptr;
}

} // namespace

void SetupPercussionStaff()
{
    if (!CurrentDocument || !CurrentSelection || !CurrentStaves)
        return;
    const SelectionRange& range = CurrentSelection->ranges[0];
    if (range.staff >= kMaxStaves || range.row >= 4)
        return;
    const uint8_t staff = static_cast<uint8_t>(range.staff);
    const uint8_t row = static_cast<uint8_t>(range.row);
    StaffRecord& record = CurrentStaves[staff];
    const uint8_t oldClef = record.clef[row];

    auto* table = DrumMapTable ? static_cast<DrumMap*>(GlobalLock(DrumMapTable)) : nullptr;
    // The map is copied before the dialog, so that editing its contents can be told from choosing
    // the same map unchanged.
    DrumMap kept = {};
    int oldMap = -1;
    if (oldClef == kPercussionClef)
        if (const DrumMap* map = LoadedDrumMap(record.drumMap, table)) {
            kept = *map;
            oldMap = record.drumMap;
        }
    if (table)
        GlobalUnlock(DrumMapTable);

    const int newMap = RunChooseDrumMapDialog(staff, 0);

    bool edited = false;
    // An equal index still counts as a change if the map's contents differ from the copy. With no
    // map before or after, both are -1, the lookup gives null and the command ends here.
    if (newMap == oldMap) {
        table = DrumMapTable ? static_cast<DrumMap*>(GlobalLock(DrumMapTable)) : nullptr;
        const DrumMap* map = LoadedDrumMap(newMap, table);
        edited = record.clef[row] == kPercussionClef && map && memcmp(map, &kept, sizeof kept) != 0;
        if (table)
            GlobalUnlock(DrumMapTable);
        if (!edited)
            return;
    }

    record.drumMap = static_cast<int8_t>(newMap);
    // Without a map the staff keeps the clef it had.
    const uint8_t newClef = newMap != -1 ? kPercussionClef : oldClef;
    CurrentDocument->header.modified = 1;

    if (SystemNode* first = GetSystemNode(0)) {
        const int entry = GetStaffRowIndex(staff) + row;
        if (first->entries && entry >= 0 && entry < SystemEntryCount(first))
            first->entries[entry].clef = newClef;
    }
    record.clef[row] = newClef;
    IteratorParams.clef = newClef;

    TransposeRangeLastMeasure = 9999;
    // The old clef is passed along because the staff record already holds the new one.
    TransposeRange(staff, row, 0, 0, 0, 0, kNoKey, oldClef, 0);
    RepositionNotesForClef(newClef == kPercussionClef ? 1 : 0, staff, row);

    // The stored undo state is dropped before the menu item is refreshed.
    if (CurrentUndo)
        CurrentUndo->holdsUndo = 0;
    TextPoolCompact();
    UpdateUndoMenuItem();

    if (edited)
        ApplyDrumMapChange(newMap);

    if (HWND child = ActiveChildWindow())
        if (HWND pane = GetDlgItem(child, kDisplayPaneId))
            InvalidateRect(pane, nullptr, FALSE);
}

void ToggleFloatingWindows()
{
    // A set flag means the windows are hidden now, so it asks for showing them and is then
    // reversed.
    ShowOwnedPopups(WindowTable[kFrameWindow].window, FloatingWindowsFlag ? TRUE : FALSE);
    FloatingWindowsFlag = !FloatingWindowsFlag;
}

void LaunchVstHostProgram()
{
    wchar_t tail[MAX_PATH] = L"";
    LoadStringW(ProgramInstance, kVstHostPath, tail, MAX_PATH);
    wchar_t path[2 * MAX_PATH];
    wcsncpy(path, ProgramFolder, MAX_PATH);
    // wcsncpy writes no terminator when the folder fills all MAX_PATH characters.
    path[MAX_PATH] = 0;
    wcsncat(path, tail, 2 * MAX_PATH - 1 - wcslen(path));

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The path goes in as the application name, so spaces in it need no quotes.
    if (CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // The program runs on its own; its handles are not needed here.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}
