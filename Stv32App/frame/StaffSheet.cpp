// The Staff Sheet: a floating window that shows the staves of the current
// score as a table, one row per staff and one column per setting, read from
// the document at every paint. Its header switches two wider columns (program
// names, gain sliders); a click on a row edits the staff (StaffSheetEditing.cpp).

#include "frame/Frame.h"
#include "frame/StaffSheet.h"

#include <cstdio>
#include <string>

#include "midi/MidiServices.h"
#include "render/Render.h"

// Draws the staff table and turns mouse, key and scroll input into changes of its view or calls to
// the editing code. Column edges are kept in table coordinates; StaffSheet.offset is subtracted to
// get window coordinates and added to a click to get back. Each WM_PAINT first runs
// UpdateStaffSheetScrollBars, which refreshes the client area, offset and row counts, and then
// PaintStaffSheet, which relies on them. The two header options are bits in the saved window
// record, and switching one also shifts the edges in the column table, so bits and table must
// change together.
StaffSheetColumn StaffSheetColumns[kStaffSheetColumnCount] = {
    {0, 27, -1, 2},    {27, 52, 38, 3},   {52, 77, 61, 4},   {77, 228, 79, 5},  {228, 253, -1, 6},
    {253, 278, -1, 7}, {278, 303, -1, 8}, {303, 328, -1, 9}, {328, 353, -1, 10},
};
// The same starting edges with both options off. The option code below changes only the table
// above, so these values stay as they are.
const StaffSheetColumn kInitialStaffSheetColumns[kStaffSheetColumnCount] = {
    {0, 27, -1, 2},    {27, 52, 38, 3},   {52, 77, 61, 4},   {77, 228, 79, 5},  {228, 253, -1, 6},
    {253, 278, -1, 7}, {278, 303, -1, 8}, {303, 328, -1, 9}, {328, 353, -1, 10},
};
// The window handle is null while no sheet exists, and the scroll and click functions return early
// on that.
StaffSheetState StaffSheet = {nullptr, {0, 0, 0, 0}, 0, 0, 0, 1, 0, 0};

namespace {

constexpr UINT kFirstColumnString = 10600;
constexpr UINT kDashString = 10856;
constexpr UINT kNoneString = 10836;
constexpr UINT kPortAString = 10863;
constexpr UINT kPortBString = 10864;
constexpr UINT kVoiceLabelString = 10611;
constexpr uint32_t kStaffSheetHelpTopic = 265;
constexpr int kHeaderHeight = 16;
constexpr int kRowHeight = 14;
// Equals the right edge of column 0, the staff number, which stays in place when the table scrolls
// sideways.
constexpr int kFixedWidth = 27;
// Added to the usual 25 pixels, this makes the program column 89 wide; the slider widening below
// makes the gain column 142 wide.
constexpr int kNamesWidening = 64;
constexpr int kSlidersWidening = 117;
// Used as a height in pixels in WM_GETMINMAXINFO, not as a number of rows.
constexpr int kMaxTrackingRows = 928;
constexpr COLORREF kKnobColour = RGB(200, 90, 90);
constexpr COLORREF kGreyText = RGB(192, 192, 192);

std::wstring LoadText(UINT id)
{
    // Starts empty, so a string that can't be loaded gives an empty text.
    wchar_t text[128] = L"";
    LoadStringW(GetModuleHandleW(nullptr), id, text, 128);
    return text;
}

int TableWidth()
{
    return StaffSheetColumns[kStaffSheetColumnCount - 1].right;
}

// Column 0 ignores the offset. With column 3 first, the offset is 77 - 27 = 50, so column 3 starts
// at 27, right beside the fixed column.
int ColumnLeft(int column)
{
    return column == 0 ? StaffSheetColumns[0].left : StaffSheetColumns[column].left - StaffSheet.offset;
}

int ColumnRight(int column)
{
    return column == 0 ? StaffSheetColumns[0].right : StaffSheetColumns[column].right - StaffSheet.offset;
}

int ColumnCentre(int column)
{
    return (StaffSheetColumns[column].left + StaffSheetColumns[column].right) / 2 - 1 -
           (column == 0 ? 0 : StaffSheet.offset);
}

// The first visible row starts at 16, just under the header. With firstRow 2, row 5 starts at 16 +
// 14 * 3 = 58. Rows scrolled off above get smaller or negative values.
int RowTop(int row)
{
    return kHeaderHeight + kRowHeight * (row - StaffSheet.firstRow);
}

bool ScrollRangeNotEmpty(HWND window, int bar)
{
    int low = 0, high = 0;
    GetScrollRange(window, bar, &low, &high);
    return high > low;
}

// The voice whose program, channel and gain the table shows. Without a view, or with a voice
// number of 8 or more, it falls back to 0 so that the result can index the staff's arrays.
int Voice()
{
    return CurrentView && CurrentView->currentVoice < 8 ? CurrentView->currentVoice : 0;
}

// The staff name with its lines joined by ", ", empty lines dropped.
std::wstring JoinedName(const StaffRecord& staff)
{
    std::wstring joined;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    const size_t length = wcsnlen(staff.name, sizeof staff.name / sizeof staff.name[0]);
    size_t i = 0;
    while (i < length) {
        // Skips a whole run of line breaks, so "\r\n" counts as one and blank lines add no comma:
        // "Violin\r\n\r\nSolo" becomes "Violin, Solo".
        while (i < length && (staff.name[i] == L'\r' || staff.name[i] == L'\n'))
            ++i;
        size_t end = i;
        while (end < length && staff.name[end] != L'\r' && staff.name[end] != L'\n')
            ++end;
        if (end > i) {
            if (!joined.empty())
                joined += L", ";
            joined.append(staff.name + i, end - i);
        }
        i = end;
    }
    return joined;
}

// The name of a transposing instrument's key; empty for a number.
const wchar_t* KeyName(int transposition)
{
    if (transposition == 0)
        return L"C";
    // Below -36 the sum in the switch would be negative, and so would its remainder.
    if (transposition < -36)
        return nullptr;
    // Adding three octaves keeps the remainder in 0..11 for negative values too: -2 gives 34 % 12
    // = 10, Bb, and 3 gives 39 % 12 = 3, Eb. For the other remainders the null result makes
    // DrawStaffRow fall back on DrawCellNumber.
    switch ((transposition + 36) % 12) {
    case 0: return L"C";
    case 2: return L"D";
    case 3: return L"Eb";
    case 5: return L"F";
    case 7: return L"G";
    case 8: return L"Ab";
    case 9: return L"A";
    case 10: return L"Bb";
    default: return nullptr;
    }
}

// LineTo leaves out the end point, so the pixel at x2, y2 is not drawn.
void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

void DrawPlayIcon(HDC dc, int row)
{
    const StaffRecord& staff = CurrentStaves[row];
    uint16_t icon = kStaffPlayOffIcon;
    // Bit 0 of the flags switches playing on. A staff that is on still shows the muted icon when
    // some staff is solo and this one isn't.
    if (staff.flags & 1) {
        const int8_t soloCount = static_cast<int8_t>(CurrentDocument->header.soloCount);
        icon = soloCount > 0 && !staff.solo ? kStaffPlayMutedIcon : kStaffPlayIcon;
    }
    DrawBitmapResource(dc, icon, StaffSheetColumns[1].iconX - StaffSheet.offset, RowTop(row) + 2, SRCCOPY);
}

// The program cell with names on: the device's abbreviation and the
// program's name from the staff's device definition file.
void DrawProgramName(HDC dc, const StaffRecord& staff, int row, int baseline)
{
    const RECT cell = {ColumnLeft(7) + 1, RowTop(row), ColumnRight(7) - 1, RowTop(row) + kRowHeight};
    // Leaves before the device file is looked up and read when no part of the cell needs painting.
    if (!RectVisible(dc, &cell))
        return;
    // The clip, alignment and grey text colour set below are all undone by the RestoreDC at the
    // end.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const uint8_t program = staff.program[Voice()];
    std::wstring text;
    if (program == 0) {
        SetTextColor(dc, kGreyText);
        text = LoadText(kNoneString);
    } else {
        wchar_t path[MAX_PATH] = L"";
        GetDeviceFilePath(staff.device[0], path);
        wchar_t abbreviation[64] = L"", name[64] = L"", key[8];
        // The program number in decimal is the key of its name in the [DEVICE] section. Without a
        // device file both texts stay empty and the cell is blank.
        swprintf(key, 8, L"%d", program);
        if (path[0]) {
            GetPrivateProfileStringW(L"DEVICE", L"ABBREVIATION", L"", abbreviation, 64, path);
            GetPrivateProfileStringW(L"DEVICE", key, L"", name, 64, path);
        }
        text = abbreviation;
        if (!text.empty())
            text += L" ";
        text += name;
    }
    TextOutW(dc, ColumnLeft(7) + 2, baseline, text.c_str(), static_cast<int>(text.size()));
    RestoreDC(dc, saved);
}

void DrawHeader(HDC dc)
{
    const RECT& client = StaffSheet.client;
    Line(dc, 0, kHeaderHeight, client.right, kHeaderHeight);
    // Columns 7 and 8 get button-like edges, as clicking their headers switches the names and the
    // sliders.
    for (int column = 7; column <= 8; ++column) {
        const int x1 = ColumnLeft(column), x2 = ColumnRight(column) - 1;
        Line(dc, x1, 0, x1, 16);
        Line(dc, x2, 1, x2, 16);
        Line(dc, x1 + 2, 15, x2, 15);
        if (column == 8)
            Line(dc, x2 + 1, 0, x2 + 1, 16);
    }
    HGDIOBJ oldFont = SelectObject(dc, SmallUiFont);
    // Column 0 is drawn apart from the loop, which starts at the first column scrolled into view.
    DrawCellText(dc, 0, 12, LoadText(kFirstColumnString + StaffSheetColumns[0].header).c_str());
    for (int column = StaffSheet.firstColumn; column < kStaffSheetColumnCount; ++column) {
        const std::wstring header = LoadText(kFirstColumnString + StaffSheetColumns[column].header);
        if (column == 3) {
            const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            TextOutW(dc, ColumnLeft(3) + 7, 12, header.c_str(), static_cast<int>(header.size()));
            if (CurrentView && CurrentView->singleVoiceMode) {
                wchar_t label[64];
                // The loaded string serves as the format, and takes the voice number counted from
                // 1.
                swprintf(label, 64, LoadText(kVoiceLabelString).c_str(), Voice() + 1);
                TextOutW(dc, ColumnLeft(3) + 44, 11, label, lstrlenW(label));
            }
            SetTextAlign(dc, align);
        } else {
            DrawCellText(dc, column, 12, header.c_str());
        }
    }
    SelectObject(dc, oldFont);

    // The grid.
    HGDIOBJ oldPen = SelectObject(dc, GreyPen);
    // With sliders on, the row lines stop at the gain column, leaving its background free for the
    // tracks.
    const int xEnd = (StaffSheetOptionBits() & kStaffSheetSliders) ? ColumnLeft(8) : client.right;
    int lastY = kHeaderHeight;
    bool cut = false;
    for (int row = StaffSheet.firstRow; row < StaffSheet.rowCount; ++row) {
        const int y = RowTop(row) + kRowHeight;
        if (y > client.bottom) {
            cut = true;
            break;
        }
        Line(dc, 0, y, xEnd, y);
        lastY = y;
    }
    // When the last row is only partly visible, its lower line is not drawn, but the column lines
    // run on through it to the window's edge. With no rows, bottom stays at 16 and the column
    // lines are left out.
    const int bottom = cut ? lastY + kRowHeight : lastY;
    if (bottom > 17) {
        Line(dc, kFixedWidth, 17, kFixedWidth, bottom);
        for (int column = StaffSheet.firstColumn; column <= 7; ++column)
            Line(dc, ColumnRight(column), 17, ColumnRight(column), bottom);
    }
    SelectObject(dc, oldPen);
}

// Shifts the edges relative to where they are, so it must run once per change; a second call with
// the same value would widen the column again. From the start, on gives column 7 the edges 303 and
// 392 and moves column 8 to 392 and 417.
void ApplyNamesOption(int on)
{
    const int shift = on ? kNamesWidening : -kNamesWidening;
    StaffSheetColumns[7].header = static_cast<int16_t>(on ? 12 : 9);
    StaffSheetColumns[7].right = static_cast<int16_t>(StaffSheetColumns[7].right + shift);
    StaffSheetColumns[8].left = static_cast<int16_t>(StaffSheetColumns[8].left + shift);
    StaffSheetColumns[8].right = static_cast<int16_t>(StaffSheetColumns[8].right + shift);
}

// Column 8 is the last, so only its right edge moves. This too is relative and must run once per
// change.
void ApplySlidersOption(int on)
{
    StaffSheetColumns[8].header = static_cast<int16_t>(on ? 13 : 10);
    StaffSheetColumns[8].right =
        static_cast<int16_t>(StaffSheetColumns[8].right + (on ? kSlidersWidening : -kSlidersWidening));
}

void SetOptionBit(int bit, int on)
{
    int32_t& which = SavedWindowRecords[kSavedStaffSheetRecord].which;
    which = on ? (which | bit) : (which & ~bit);
}

void SetSheetWidth(HWND window, int width)
{
    // Read for the present height, which is kept; SWP_NOMOVE makes the zero position count for
    // nothing.
    RECT r;
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND CurrentScoreWindow()
{
    if (CurrentDocumentIndex < kMaxDocuments && WindowTable[CurrentDocumentIndex].window)
        return WindowTable[CurrentDocumentIndex].window;
    return nullptr;
}

void HeaderClick(HWND window, int x, int y)
{
    // Back to table coordinates, to compare with the unscrolled edges.
    const int xs = x + StaffSheet.offset;
    const StaffSheetColumn& program = StaffSheetColumns[7];
    const StaffSheetColumn& gain = StaffSheetColumns[8];
    // The two columns share an edge, and a click exactly on it goes to the program column because
    // that is tested first.
    if (xs >= program.left && xs <= program.right) {
        const int on = (StaffSheetOptionBits() & kStaffSheetNames) ? 0 : 1;
        // The saved bit and the column edges change together; paint code reads the bit for the
        // content and the table for the place.
        SetOptionBit(kStaffSheetNames, on);
        ApplyNamesOption(on);
    } else if (xs >= gain.left && xs <= gain.right) {
        const int on = (StaffSheetOptionBits() & kStaffSheetSliders) ? 0 : 1;
        SetOptionBit(kStaffSheetSliders, on);
        ApplySlidersOption(on);
    } else {
        // A click on the middle of the play column's header starts the performance and leaves the
        // window's size alone.
        if (xs >= StaffSheetColumns[1].left && xs <= StaffSheetColumns[1].right && y >= 5 && y <= 11)
            RunStaffSheetPerformance(window);
        return;
    }
    // Fits the window to the new table width, less the part scrolled off to the left, plus the
    // frame and room for the vertical scroll bar.
    SetSheetWidth(window, TableWidth() + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXHTHUMB) -
                              StaffSheet.offset);
    InvalidateRect(window, nullptr, TRUE);
}

void KeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is tested as well because in WM_CHAR the values of VK_PRIOR and VK_NEXT are the
    // characters '!' and '"', which belong to the score window.
    if (message == WM_KEYDOWN && (wParam == VK_PRIOR || wParam == VK_NEXT)) {
        int low = 0, high = 0;
        GetScrollRange(window, SB_VERT, &low, &high);
        const int position = GetScrollPos(window, SB_VERT);
        // A page is one row less than fits, so one row stays in view: at position 10 with 8
        // visible rows, up goes to 3 and down to 17, before clamping.
        int target = wParam == VK_PRIOR ? position + 1 - StaffSheet.visibleRows
                                        : position + StaffSheet.visibleRows - 1;
        if (target < low)
            target = low;
        if (target > high)
            target = high;
        ScrollStaffSheetTo(false, target);
        return;
    }
    HWND score = CurrentScoreWindow();
    if (!score)
        return;
    // Focus follows the key to the score when the score window returns nonzero. Return and Space
    // leave it here; their key codes equal their character codes, so the test fits both WM_KEYDOWN
    // and WM_CHAR.
    if (SendMessageW(score, message, wParam, lParam) != 0 && wParam != VK_RETURN && wParam != VK_SPACE &&
        GetFocus() != score)
        SetFocus(score);
}

} // namespace

int StaffSheetOptionBits()
{
    return SavedWindowRecords[kSavedStaffSheetRecord].which & (kStaffSheetNames | kStaffSheetSliders);
}

void DrawCellNumber(HDC dc, int value, int column, int baseline)
{
    // Zero and negative values are shown as the dash string, not as a number.
    if (value <= 0) {
        DrawCellText(dc, column, baseline, LoadText(kDashString).c_str());
        return;
    }
    wchar_t text[16];
    swprintf(text, 16, L"%d", value);
    DrawCellText(dc, column, baseline, text);
}

void DrawCellText(HDC dc, int column, int baseline, const wchar_t* text)
{
    if (column < 0 || column >= kStaffSheetColumnCount || !text)
        return;
    DrawTextString(dc, ColumnCentre(column), baseline, text);
}

// The inside of a cell without its grid lines, since FillRect leaves out the right and bottom
// edges. Unscrolled, row 0 of column 1 is 28, 17, 52, 30, so the lines at x = 52 and y = 30
// survive a fill.
RECT StaffSheetCell(int row, int column)
{
    return RECT{ColumnLeft(column) + 1, RowTop(row) + 1, ColumnRight(column), RowTop(row) + kRowHeight};
}

// Brings the view state up to date with the window and the document. It must run before painting,
// since drawing uses the client area, offset, firstColumn and rowCount set here.
void UpdateStaffSheetScrollBars()
{
    HWND window = StaffSheet.window;
    if (!window)
        return;
    GetClientRect(window, &StaffSheet.client);
    const int clientWidth = StaffSheet.client.right;
    // The bar's position 0..7 stands for first column 1..8; column 0 is fixed and not counted.
    int position = GetScrollPos(window, SB_HORZ);
    if (position < 0 || position > 7)
        position = 0;
    StaffSheet.firstColumn = static_cast<int16_t>(position + 1);
    StaffSheet.offset = static_cast<int16_t>(StaffSheetColumns[StaffSheet.firstColumn].left - kFixedWidth);
    // Looks for the first column from which the rest of the table is narrower than the window.
    // With a table of 353 and a window of 200, column 4 leaves 125, so the range ends at 3.
    // Starting at the present column keeps the current position within the range.
    int c = StaffSheet.firstColumn;
    while (c < kStaffSheetColumnCount && TableWidth() - StaffSheetColumns[c].left >= clientWidth)
        ++c;
    SetScrollRange(window, SB_HORZ, 0, c - 1 < 7 ? c - 1 : 7, FALSE);

    StaffSheet.rowCount = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    // Counts whole rows only: a client height of 200 gives 184 / 14 = 13.
    StaffSheet.visibleRows = static_cast<int16_t>((StaffSheet.client.bottom - kHeaderHeight) / kRowHeight);
    int maximum = StaffSheet.rowCount - StaffSheet.visibleRows;
    if (maximum < 0)
        maximum = 0;
    // After a change to a score with fewer staves, firstRow may lie past the end and is brought
    // back to the last full page.
    if (StaffSheet.firstRow > StaffSheet.rowCount)
        StaffSheet.firstRow = static_cast<int16_t>(maximum);
    SetScrollRange(window, SB_VERT, 0, maximum, FALSE);
    SetScrollPos(window, SB_VERT, StaffSheet.firstRow, TRUE);
}

void PaintStaffSheet(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    const RECT band = {0, 0, StaffSheet.client.right, kHeaderHeight};
    FillRect(dc, &band, FaceBrush);
    DrawHeader(dc);
    if (CurrentDocument && CurrentStaves)
        for (int row = StaffSheet.firstRow;
             row < StaffSheet.rowCount && row <= StaffSheet.firstRow + StaffSheet.visibleRows; ++row)
            DrawStaffRow(dc, row);
    // Puts stock objects back, so that none of the program's own fonts, pens or brushes stays
    // selected when the painting ends.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EndPaint(window, &paint);
}

void DrawStaffRow(HDC dc, int row)
{
    if (!CurrentDocument || !CurrentStaves || row < 0 || row >= CurrentDocument->header.staffCount ||
        row >= kMaxStaves)
        return;
    const StaffRecord& staff = CurrentStaves[row];
    HGDIOBJ oldFont = SelectObject(dc, UiFont);
    const int baseline = RowTop(row) + 12;
    DrawCellNumber(dc, row + 1, 0, baseline);
    int first = StaffSheet.firstColumn;
    int last = kStaffSheetColumnCount - 1;
    // For staves of kind 1 only the name and size columns hold content. The others are greyed, and
    // the loop below is narrowed to columns 3 and 4.
    if (staff.kind == 1) {
        for (int column : {1, 2, 5, 6, 7, 8}) {
            const RECT cell = StaffSheetCell(row, column);
            FillRect(dc, &cell, StockBrushes[kLightGrayBrush]);
        }
        // Both of those columns are scrolled off, so nothing is left to draw, but the font must
        // still be put back.
        if (first > 4) {
            SelectObject(dc, oldFont);
            return;
        }
        if (first < 3)
            first = 3;
        last = 4;
    }
    const int voice = Voice();
    for (int column = first; column <= last; ++column) {
        switch (column) {
        case 1:
            DrawPlayIcon(dc, row);
            break;
        case 2:
            if (staff.solo)
                DrawBitmapResource(dc, kStaffSoloIcon, StaffSheetColumns[2].iconX - StaffSheet.offset,
                                   RowTop(row) + 2, SRCCOPY);
            break;
        case 3: {
            const std::wstring name = JoinedName(staff);
            const int saved = SaveDC(dc);
            // Cuts a long name at the column's edge, so it can't run into the size cell.
            IntersectClipRect(dc, StaffSheetColumns[3].left + 1 - StaffSheet.offset, RowTop(row),
                              StaffSheetColumns[3].right - StaffSheet.offset, RowTop(row) + kRowHeight);
            SetTextAlign(dc, TA_BASELINE | TA_LEFT);
            TextOutW(dc, StaffSheetColumns[3].iconX - StaffSheet.offset, baseline, name.c_str(),
                     static_cast<int>(name.size()));
            RestoreDC(dc, saved);
            break;
        }
        case 4:
            // The size is stored from 0 and shown from 1.
            DrawCellNumber(dc, staff.size[0] + 1, 4, baseline);
            break;
        case 5:
            if (const wchar_t* key = KeyName(staff.transpose))
                DrawCellText(dc, 5, baseline, key);
            else
                DrawCellNumber(dc, staff.transpose, 5, baseline);
            break;
        case 6: {
            wchar_t text[16];
            // The port's text is followed by the channel, whose low four bits count from 0: 0x09
            // is shown as 10.
            swprintf(text, 16, L"%ls%d", LoadText(staff.port ? kPortBString : kPortAString).c_str(),
                     (staff.channel[voice] & 0x0F) + 1);
            DrawCellText(dc, 6, baseline, text);
            break;
        }
        case 7:
            if (StaffSheetOptionBits() & kStaffSheetNames)
                DrawProgramName(dc, staff, row, baseline);
            else
                DrawCellNumber(dc, staff.program[voice], 7, baseline);
            break;
        case 8:
            if (StaffSheetOptionBits() & kStaffSheetSliders) {
                const GainSlider slider = MakeGainSlider(row, staff.gain[voice]);
                DrawGainKnob(slider, staff.gain[voice] != 0, dc);
            } else {
                // The stored gain is one more than the number shown: 101 appears as 100, and 0
                // appears as the dash.
                DrawCellNumber(dc, staff.gain[voice] - 1, 8, baseline);
            }
            break;
        default:
            break;
        }
    }
    SelectObject(dc, oldFont);
}

// Draws the play icons alone, without a full repaint. With column 1 scrolled off there is nothing
// to do, and staves of kind 1 have no icon.
void RedrawPlayColumn(HDC dc)
{
    if (StaffSheet.firstColumn != 1 || !CurrentDocument || !CurrentStaves)
        return;
    for (int row = StaffSheet.firstRow;
         row < StaffSheet.rowCount && row <= StaffSheet.firstRow + StaffSheet.visibleRows; ++row)
        if (CurrentStaves[row].kind != 1)
            DrawPlayIcon(dc, row);
}

GainSlider MakeGainSlider(int row, int value)
{
    GainSlider slider = {};
    slider.x = StaffSheetColumns[8].left - StaffSheet.offset + 8;
    // 23 is the middle of the first visible row: the header's 16 plus half of a row's 14.
    slider.y = 23 + kRowHeight * (row - StaffSheet.firstRow);
    slider.row = static_cast<int16_t>(row);
    slider.column = 8;
    slider.value = static_cast<int16_t>(value);
    slider.minimum = 0;
    slider.maximum = 128;
    slider.change = SendStaffGain;
    return slider;
}

int GainKnobLeft(const GainSlider& slider)
{
    // The knob moves one pixel per step: value 0 puts its left edge at x - 6, value 100 at x + 94.
    return slider.value != 0 ? slider.x - 6 + slider.value - slider.minimum : slider.x - 6;
}

void DrawGainKnob(const GainSlider& slider, int active, HDC dc)
{
    const int kl = GainKnobLeft(slider);
    const int x = slider.x, y = slider.y;
    HBRUSH knob = active ? CreateSolidBrush(kKnobColour) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, active ? SolidPens[0] : GreyPen);
    HGDIOBJ oldBrush = SelectObject(dc, active ? knob : StockBrushes[kLightGrayBrush]);
    Ellipse(dc, kl, y - 5, kl + 11, y + 6);
    // The brush must be out of the device context before it is deleted below.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    if (knob)
        DeleteObject(knob);
    // The track is drawn in two pieces around the knob. At value 100 they run from x to x + 95 and
    // from x + 105 to x + 129. Up to value 6 there is no left piece, and at 128 no right one.
    if (kl > x) {
        const RECT track = {x, y, kl + 1, y + 2};
        FrameRect(dc, &track, StockBrushes[kBlackBrush]);
    }
    if (kl + 11 < x + 128) {
        const RECT track = {kl + 11, y, x + 128 + 1, y + 2};
        FrameRect(dc, &track, StockBrushes[kBlackBrush]);
    }
}

void StaffSheetScroll(bool horizontal, int request, int thumb)
{
    HWND window = StaffSheet.window;
    if (!window)
        return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int low = 0, high = 0;
    GetScrollRange(window, bar, &low, &high);
    const int position = GetScrollPos(window, bar);
    switch (request) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        const int step = request == SB_LINEUP ? -1 : 1;
        const int next = position + step;
        // A step past either end does nothing; page steps are clamped instead.
        if (next < low || next > high)
            return;
        SetScrollPos(window, bar, next, TRUE);
        RECT client;
        GetClientRect(window, &client);
        if (horizontal) {
            // Columns differ in width, so the distance to scroll is the difference of the two
            // offsets: from column 3 to 4 it goes from 50 to 201, and the picture moves 151 pixels
            // left.
            const int oldOffset = StaffSheet.offset;
            StaffSheet.firstColumn = static_cast<int16_t>(next + 1);
            StaffSheet.offset = static_cast<int16_t>(StaffSheetColumns[StaffSheet.firstColumn].left - kFixedWidth);
            if (client.right < 28) {
                RECT right = {28, 0, client.right, client.bottom};
                InvalidateRect(window, &right, TRUE);
            } else {
                // The clip starts right of the staff numbers, so they stay where they are.
                RECT clip = {28, 0, client.right, client.bottom};
                ScrollWindow(window, oldOffset - StaffSheet.offset, 0, nullptr, &clip);
            }
        } else {
            StaffSheet.firstRow = static_cast<int16_t>(next);
            RECT clip = {0, step < 0 ? 17 : 31, client.right, client.bottom};
            ScrollWindow(window, 0, step < 0 ? kRowHeight : -kRowHeight, nullptr, &clip);
        }
        UpdateWindow(window);
        return;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
        // A sideways page is two columns; a vertical one keeps one row in view.
        const int pageStep = horizontal ? 2 : StaffSheet.visibleRows - 1;
        int target = position + (request == SB_PAGEUP ? -pageStep : pageStep);
        if (target < low)
            target = low;
        if (target > high)
            target = high;
        ScrollStaffSheetTo(horizontal, target);
        return;
    }
    // Acts when the thumb is let go. Tracking messages fall to the default case, so the table
    // stays still during the drag.
    case SB_THUMBPOSITION:
        ScrollStaffSheetTo(horizontal, thumb);
        return;
    default:
        return;
    }
}

// Moves the view to an absolute position and repaints it at once. A position outside the bar's
// range is ignored, so callers clamp first if they want the nearest end.
void ScrollStaffSheetTo(bool horizontal, int position)
{
    HWND window = StaffSheet.window;
    if (!window)
        return;
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    int low = 0, high = 0;
    GetScrollRange(window, bar, &low, &high);
    if (position < low || position > high)
        return;
    SetScrollPos(window, bar, position, TRUE);
    RECT client;
    GetClientRect(window, &client);
    RECT area = client;
    // Sideways, setting the bar is enough: the repaint forced by UpdateWindow goes through
    // UpdateStaffSheetScrollBars, which derives firstColumn and offset from the bar. Vertically
    // that function sets the bar from firstRow, so firstRow has to be stored here or the scroll
    // would be undone.
    if (horizontal) {
        area.left = kFixedWidth;
    } else {
        StaffSheet.firstRow = static_cast<int16_t>(position);
        area.top = 17;
    }
    InvalidateRect(window, &area, TRUE);
    UpdateWindow(window);
}

void StaffSheetClick(POINT point, HDC dc, UINT message)
{
    HWND window = StaffSheet.window;
    if (!window || !CurrentDocument)
        return;
    const int x = point.x, y = point.y;
    // The row under the pointer, allowing for scrolling: with firstRow 0, y = 45 gives 29 / 14 =
    // 2, the third row. Clicks below the last staff are dropped.
    const int row = StaffSheet.firstRow + (y - kHeaderHeight) / kRowHeight;
    if (row >= StaffSheet.rowCount || row < 0)
        return;
    if (y > kHeaderHeight) {
        // The staff number is the handle for dragging the row.
        if (x < kFixedWidth) {
            DragStaffRow(dc, row, x, y);
            return;
        }
        const int xs = x + StaffSheet.offset;
        int column = StaffSheet.firstColumn - 1;
        // Takes the first column whose right edge isn't left of the click. With column 3 first and
        // x = 100, xs is 150; column 2 ends at 77, so column 3 with its edge at 228 is hit.
        while (column < kStaffSheetColumnCount - 1 && StaffSheetColumns[column].right < xs)
            ++column;
        // Reached at x = 27 in an unscrolled table, the line that bounds column 0.
        if (column == 0)
            return;
        // The greyed cells of such a staff don't react, in line with what DrawStaffRow leaves out.
        if (CurrentStaves[row].kind == 1 && column != 3 && column != 4)
            return;
        StaffSheetCellClick(dc, row, column, message);
        return;
    }
    HeaderClick(window, x, y);
}

void InvalidateStaffSheet()
{
    const WindowEntry& entry = WindowTable[kStaffSheetWindow];
    if (entry.open && entry.window)
        InvalidateRect(entry.window, nullptr, TRUE);
}

LRESULT CALLBACK StaffSheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        StaffSheet.window = window;
        SetWindowLongW(window, 0, kStaffSheetWindow);
        StaffSheet.firstRow = 0;
        // The column table outlives the window. The flag has the saved options applied once, as
        // doing it at each reopening would widen the columns again.
        if (!StaffSheet.columnsAdjusted) {
            StaffSheet.columnsAdjusted = 1;
            if (StaffSheetOptionBits() & kStaffSheetNames)
                ApplyNamesOption(1);
            if (StaffSheetOptionBits() & kStaffSheetSliders)
                ApplySlidersOption(1);
        }
        break;
    case WM_DESTROY: {
        ForgetToolWindow(kStaffSheetWindow, window);
        StaffSheet.window = nullptr;
        // Closed by the user, it stays closed at the next start; the exit
        // keeps it as it was.
        if (!ShuttingDown)
            SavedWindowRecords[kSavedStaffSheetRecord].open = 0;
        break;
    }
    case WM_SIZE: {
        // SetSheetWidth sends another WM_SIZE before it returns; the flag keeps that one from
        // resizing again.
        static bool sizing = false;
        RECT client;
        GetClientRect(window, &client);
        // The window is not left wider than the table; any excess is taken back at once.
        if (!sizing && client.right > TableWidth()) {
            sizing = true;
            int width = TableWidth() + 2 * GetSystemMetrics(SM_CXFRAME);
            if (ScrollRangeNotEmpty(window, SB_VERT))
                width += GetSystemMetrics(SM_CXHTHUMB);
            SetSheetWidth(window, width);
            sizing = false;
        }
        break;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            HelpContext = kStaffSheetHelpTopic;
        break;
    case WM_PAINT:
        // The order matters: painting uses the offset and counts worked out here.
        UpdateStaffSheetScrollBars();
        PaintStaffSheet(window);
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        DestroyToolWindow(window);
        if (HelpContext == kStaffSheetHelpTopic)
            HelpContext = 0;
        // The 1 lets the Windows session go on ending.
        return message == WM_QUERYENDSESSION ? 1 : 0;
    case WM_GETMINMAXINFO: {
        HWND client = WindowTable[kMdiClientWindow].window;
        // This message comes before WM_CREATE, so the first time the columns may not have their
        // final widths yet, and the system's limits are kept.
        if (!StaffSheet.columnsAdjusted || !client)
            break;
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        POINT corner = {0, 0};
        ClientToScreen(client, &corner);
        info->ptMaxPosition = corner;
        int width = TableWidth() + 2 * GetSystemMetrics(SM_CXFRAME);
        // The largest size is also held to the screen space right of and below the corner of the
        // MDI client area.
        const int room = GetSystemMetrics(SM_CXFULLSCREEN) - corner.x;
        if (room < width)
            width = room;
        if (ScrollRangeNotEmpty(window, SB_VERT))
            width += GetSystemMetrics(SM_CXHTHUMB);
        int height = 2 * GetSystemMetrics(SM_CYFRAME) + kMaxTrackingRows + GetSystemMetrics(SM_CYCAPTION);
        const int roomDown = GetSystemMetrics(SM_CYFULLSCREEN) - corner.y;
        if (roomDown < height)
            height = roomDown;
        info->ptMaxTrackSize.x = width;
        info->ptMaxTrackSize.y = height;
        break;
    }
    case WM_KEYDOWN:
        // Page keys scroll the table and still reach DefWindowProcW; other keys end here after
        // being offered to the score window.
        if (wParam == VK_PRIOR || wParam == VK_NEXT) {
            KeyDown(window, message, wParam, lParam);
            break;
        }
        KeyDown(window, message, wParam, lParam);
        return 0;
    case WM_CHAR:
        KeyDown(window, message, wParam, lParam);
        return 0;
    case WM_SYSCHAR:
        // Alt with a key other than space or 's' goes on to the frame window, with the focus moved
        // to the score first.
        if (wParam != ' ' && wParam != 's') {
            HWND score = CurrentScoreWindow();
            if (score && GetFocus() != score)
                SetFocus(score);
            if (HWND frame = WindowTable[kFrameWindow].window)
                SendMessageW(frame, message, wParam, lParam);
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        StaffSheetScroll(message == WM_HSCROLL, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        HDC dc = GetDC(window);
        if (!dc)
            return 0;
        // The same text settings as in PaintStaffSheet, since the click code may draw into this
        // context.
        SetTextAlign(dc, TA_BASELINE);
        SetBkMode(dc, TRANSPARENT);
        // Holds the state of Ctrl just for the length of this click and is cleared right after.
        CtrlWord = (wParam & MK_CONTROL) ? 0x8000 : 0;
        StaffSheetClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}, dc, message);
        CtrlWord = 0;
        SelectStockObjects(dc);
        ReleaseDC(window, dc);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
