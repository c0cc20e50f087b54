// The insertion cursor: from a page point to the caret's row, measure,
// offsets, staff position, voice and time.

#include "render/Render.h"

#include "midi/MidiServices.h"
#include "model/DrumMaps.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"

namespace {

// Places the insertion caret for a point on the page. SetCursorFromPoint copies the view's current
// staff entry into the caret fields, turns y into a staff position, walks the system's measures to
// find the one under x, and derives offsets, voice and time from it. The view's current entry must
// be set beforehand; without it nothing changes, and a later early return leaves the remaining
// caret fields as they were.
int16_t Clamp16(int64_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

// The program's tempo window: a window of its class made on this thread (the
// model's users link without the frame's window table), or null.
HWND TempoWindow()
{
    // Each search continues after the window found before. The thread test passes over windows of
    // the same class that belong to another running instance.
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"CLTempo", nullptr)) != nullptr;)
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            return window;
    return nullptr;
}

// Rounds towards minus infinity where C++ division truncates: -1 / 8 gives -1 here, not 0. Points
// just below the reference line thus do not fall into the same space as points just above it.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

// Counts half spaces upwards from the entry's lyricLine, while y grows downwards. A missing entry
// or a spacing of zero or less gives 0, which also keeps the divisions valid.
int StaffPositionAtY(int32_t y, const SystemStaffEntry* entry)
{
    if (!entry || entry->lineSpace <= 0)
        return 0;
    const int64_t space = entry->lineSpace;
    const int64_t d = int64_t(entry->lyricLine) - y;
    int64_t position;
    if (entry->kind == 1) {
        // Doubling before the division keeps the half spaces: with a space of 8, d = 11 gives 22 /
        // 8 = 2, and d = -4 gives -10 / 8 = -1.
        position = 2 * (d < 0 ? d - 1 : d) / space;
    } else {
        const int64_t q = FloorDiv(d, space);
        // The upper half step starts more than 2 units above a line. With a space of 8, d = 10
        // gives position 2 and d = 11 gives 3; d = -3 has q = -1 and remainder 5, so it gives -1.
        position = 2 * q + (d - q * space > 2 ? 1 : 0);
    }
    return static_cast<int>(position > 127 ? 127 : position < -127 ? -127 : position);
}

void SetCursorFromPoint(int32_t x, int32_t y)
{
    if (!CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const SystemStaffEntry* entry = view.currentEntry;
    if (!entry)
        return;
    view.caretEntryIndex = entry->index;
    view.caretStaffRow = entry->staffRow;
    // The low six bits hold the staff and the bits above them the row, so 0x42 is staff 2, row 1.
    view.caretStaff = entry->staffRow & 0x3F;
    view.caretRow = entry->staffRow >> 6;
    view.caretTop = entry->top;
    view.caretBottom = entry->bottom;
    view.caretLineSpace = entry->lineSpace;
    view.caretLyricLine = entry->lyricLine;
    view.pointStaffPosition = static_cast<int16_t>(StaffPositionAtY(y, entry));

    const uint8_t staff = static_cast<uint8_t>(view.caretStaff);
    // The staff number is tested before it indexes the table, and the row is masked to the four
    // clef entries.
    const bool percussion = staff < kStaffTableRecords && CurrentStaves[staff].clef[view.caretRow & 3] == kPercussionClef;
    view.currentDrumMap = percussion ? const_cast<DrumMap*>(StaffDrumMap(staff)) : nullptr;
    if (view.currentDrumMap)
        LoadDrumMap(CurrentStaves[staff].drumMap);

    SystemNode* system = view.currentSystem ? view.currentSystem : GetSystemNode(0);
    if (!system || system == &CurrentDocument->header.systemHead)
        return;
    int16_t measure = system->firstMeasure;
    const int16_t last = static_cast<int16_t>(system->firstMeasure + system->measureCount - 1);

    int64_t xp = int64_t(x) + view.leftOffset;
    const int64_t right = view.linearView ? view.secondOffset : view.pageFrame[2];
    // A point beyond the right edge is pulled back to one unit inside the limit before the search.
    const int64_t limit = right - system->leftIndent - 2;
    if (xp >= limit)
        xp = limit - 1;
    for (;;) {
        // A measure ends where its position plus width is reached, and x exactly there belongs to
        // the next one. The walk stops at the system's last measure, so points right of it stay on
        // that measure, and points left of the first stay on the first.
        MeasureNode* node = DocumentMeasure(measure);
        if (!node || measure >= last || xp < int64_t(node->attr.position) + node->attr.contentWidth)
            break;
        ++measure;
    }
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    view.caretMeasure = static_cast<uint16_t>(measure);
    const int16_t left = Clamp16(ClampScrollOffset(node->attr.position));
    view.measureLeft = left;
    view.contentLeft = Clamp16(int64_t(left) + node->attr.leftOffset);
    view.contentWidth = Clamp16(int64_t(node->attr.contentWidth) - node->attr.leftOffset);
    view.measureWidth = node->attr.contentWidth;
    // Takes the offset added for the search off again, so this is a page coordinate like the
    // measure's left edge.
    const int64_t pageX = Clamp16(xp - view.leftOffset);
    view.pointOffset = Clamp16(pageX - left);
    const int64_t caretX = pageX - view.contentLeft;
    // Left of the content the position is 0; the field is unsigned and a negative value would wrap
    // to a large one.
    view.caretPosition = static_cast<uint16_t>(caretX < 0 ? 0 : caretX);

    // Must precede GetTimeX, which is given this voice. Row 0 selects voice 0 and the other rows
    // voice 4, unless single-voice mode keeps the voice already chosen.
    if (!view.singleVoiceMode)
        view.currentVoice = view.caretRow == 0 ? 0 : 4;
    view.caretTime = GetTimeX(staff, static_cast<int16_t>(view.caretPosition), static_cast<uint8_t>(view.currentVoice),
                              measure, 0);
    // The tempo window shows the tempo at the caret.
    if (HWND tempo = TempoWindow())
        SendMessageW(tempo, kMsgShowCaretTempo, 0, 0);
}
