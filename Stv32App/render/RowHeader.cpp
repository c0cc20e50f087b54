// The header of a staff row: the staff's name left of the first system of a
// page, the row's lines, and the clef, key and time signature it starts with.

#include "render/Render.h"
#include "render/RenderState.h"

#include "model/ScoreModel.h"

#include <cwchar>

namespace {

// Draws what stands at the left of a staff row, working from the system's left edge in page points
// that are scaled late. DrawRowHeader writes the staff name where it is wanted, then the row's
// lines by kind, then places clef and key from left to right and the time signature backwards from
// the first measure's content. The line functions read RowDrawState and not the entry passed here,
// so SetRowDrawRow has to be called with the same entry first.
constexpr uint16_t kInitialClefsHidden = 0x04;   // ScoreSettings show/hide word
constexpr int kMaxNameLines = 16;

enum SpacingValue { kClefSpacing = 0, kKeySpacing = 1, kTimeSpacing = 2 };

int16_t Clamp16(int32_t value)
{
    return static_cast<int16_t>(value > 32767 ? 32767 : value < -32767 ? -32767 : value);
}

struct NameLine {
    const wchar_t* text;
    int length;
    int width;
};

// The staff's name written right-aligned (or as a block) left of x, its
// lines centred on the staff's rows.
void DrawStaffName(HDC dc, const StaffRecord& staff, SystemNode* system, const SystemStaffEntry* entry, int16_t x0)
{
    const int staffIndex = entry->staffRow & 0x3F;
    const int rows = staff.rows < 1 ? 1 : staff.rows;
    // If the staff's last row has no entry in this system, the name is centred on the given row
    // alone.
    const SystemStaffEntry* last = FindRowEntry(system, static_cast<uint8_t>(staffIndex), static_cast<uint8_t>(rows - 1));
    if (!last)
        last = entry;
    const int32_t centre = (int32_t(entry->top) + last->bottom) / 2;

    // Left of the staff's brackets and braces.
    const int space = entry->lineSpace;
    // Each grouping nibble in use moves the name one line space left, and bits 0x02 and 0x01 each
    // move it a further space less 2. With x0 = 100, a space of 8 and one group of value 1, right
    // goes 96, 88, 82.
    int32_t right = x0 - 4;
    const uint8_t groups[2] = {static_cast<uint8_t>(staff.grouping[0] & 0x0F),
                               static_cast<uint8_t>(staff.grouping[0] >> 4)};
    for (uint8_t group : groups)
        if (group)
            right -= space;
    if ((groups[0] | groups[1]) & 0x02)
        right += 2 - space;
    if ((groups[0] | groups[1]) & 0x01)
        right += 2 - space;

    const TextStyleRecord& style = CurrentSettings->staffNameStyle;
    HFONT previous = SelectScoreFont(static_cast<int16_t>(style.font), dc, ScaleY(static_cast<int16_t>(style.size)),
                                     style.style);
    NameLine lines[kMaxNameLines];
    int count = 0;
    const int nameLength = static_cast<int>(wcsnlen(staff.name, sizeof staff.name / sizeof staff.name[0]));
    // The <= lets a name that ends in a line break give one more, empty line, which still counts
    // when the block is centred. A CR LF pair is one break, a lone CR or LF is one too, and text
    // after the sixteenth line is dropped.
    for (int start = 0; start <= nameLength && count < kMaxNameLines;) {
        int end = start;
        while (end < nameLength && staff.name[end] != L'\r' && staff.name[end] != L'\n')
            ++end;
        lines[count++] = NameLine{staff.name + start, end - start, 0};
        if (end >= nameLength)
            break;
        start = end + (staff.name[end] == L'\r' && end + 1 < nameLength && staff.name[end + 1] == L'\n' ? 2 : 1);
    }
    int widest = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, lines[i].text, lines[i].length, &extent);
        lines[i].width = extent.cx;
        if (i == 0)
            height = extent.cy;
        if (extent.cx > widest)
            widest = extent.cx;
    }

    const int lifted = ScaleY(Clamp16(centre + 4));
    int y;
    // Two to five lines start higher so that the block stays centred. With a height of 20, four
    // lines start at lifted - 30 and the last stands at lifted + 30.
    switch (count) {
    case 2: y = lifted - height / 2; break;
    case 3: y = ScaleY(Clamp16(centre)) - height; break;
    case 4: y = lifted - height / 2 - height; break;
    case 5: y = lifted - 2 * height; break;
    default: y = lifted; break;
    }
    const int edge = ScaleX(Clamp16(right));
    const int offsetX = ScaleX(staff.nameX), offsetY = ScaleY(staff.nameY);
    for (int i = 0; i < count; ++i) {
        int x;
        // With a widest line of 80 and a line of 50, 0x02 starts it at edge - 80, 0x04 at edge -
        // 65 and neither bit at edge - 50.
        if (staff.nameAlign & 0x02)
            x = edge - widest;
        else if (staff.nameAlign & 0x04)
            x = edge - widest + (widest - lines[i].width) / 2;
        else
            x = edge - lines[i].width;
        if (lines[i].length > 0)
            TextOutW(dc, x - offsetX, y + offsetY, lines[i].text, lines[i].length);
        y += height;
    }
    if (previous)
        SelectObject(dc, previous);
}

} // namespace

void DrawRowHeader(SystemStaffEntry* entry, HDC dc, SystemNode* system, int firstSystemOfPage, uint16_t page)
{
    if (!entry || !dc || !system || !CurrentDocument || !CurrentView || !CurrentSettings || !CurrentStaves)
        return;
    const ViewState& view = *CurrentView;
    const int16_t x0 = Clamp16(ClampScrollOffset(SystemLeftEdge(system)));
    const int16_t x1 = Clamp16(ClampScrollOffset(SystemRightEdge(system)));
    // staffRow packs the staff index in its low six bits and the row within the staff in the top
    // two: 0x41 is staff 1, row 1.
    const int staffIndex = entry->staffRow & 0x3F;
    const int row = entry->staffRow >> 6;
    const StaffRecord& staff = CurrentStaves[staffIndex];
    const uint8_t flags = CurrentDocument->header.flags;

    // The name goes beside the staff's first row, on page 0 or, with the every-page flag, on each
    // page. It is left out when the system starts at -666 or further left.
    if (row == 0 && firstSystemOfPage && staff.name[0] && (flags & kScoreShowsStaffNames) &&
        ((flags & kScoreStaffNamesEveryPage) || page == 0) && x0 > -666)
        DrawStaffName(dc, staff, system, entry, x0);

    switch (entry->kind) {
    case kStaffNotes: DrawStaffLines(dc, x0, x1); break;
    case kStaffTablature: DrawTablatureLines(dc, x0, x1); break;
    case kStaffRhythm: DrawRhythmLine(dc, x0, x1); break;
    default: break;
    }

    // Spacing values count halves of the view's largest line space, so 3 with a unit of 8 is 12
    // points. The unit is the view's and not the row's, which lines up the headers of large and
    // small staves.
    const int unit = view.largestLineSpace;
    const int16_t* spacing = CurrentSettings->measureSpacing;
    int32_t keyX = x0;
    if (entry->kind != kStaffRhythm && !(CurrentSettings->showHide & kInitialClefsHidden)) {
        const int32_t clefX = x0 + spacing[kClefSpacing] * unit / 2;
        DrawClef(dc, Clamp16(clefX), entry->clef, 0);
        // The key starts three units after the clef; without a clef it is spaced from the system's
        // left edge.
        keyX = clefX + 3 * unit;
    }
    if (entry->key != 0)
        DrawKeySignature(dc, Clamp16(keyX + spacing[kKeySpacing] * unit / 2), entry->key, entry->key, entry->clef);

    if ((system->flags & 0x01) && entry->kind == kStaffNotes) {
        MeasureNode* measure = DocumentMeasure(system->firstMeasure);
        if (measure) {
            const MeasureAttributes& attr = measure->attr;
            // k is the distance back from the content start in half units, widened for a number of
            // two digits and for a left barline. A spacing of 2 in 12/8 without a barline gives k
            // = 7, so a unit of 8 puts the signature 28 points before the content.
            int k = spacing[kTimeSpacing] + 3;
            if (attr.beats > 9 || attr.beatValue > 9)
                k += 2;
            if (attr.leftBarline != 0)
                k += 3;
            const int32_t x = int32_t(Clamp16(ClampScrollOffset(attr.position))) + attr.leftOffset - unit * k / 2;
            DrawTimeSignature(measure, dc, Clamp16(x));
        }
    }
}
