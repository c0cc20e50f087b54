// The MIDIGrid control: two rows (output A and B) of sixteen channel cells
// and a "-" cell that keeps the incoming channel. The selection lives in two
// window properties; clicks and keys move it and tell the parent.

#include "midi/MidiServices.h"

#include "frame/Frame.h"
#include "render/Render.h"

namespace {

// The properties of the selection: the row (0 output A, 1 output B) and the
// column (0 the "-" cell, 1-16 a channel).
const wchar_t* const kRowProperty = MAKEINTATOM(10);
const wchar_t* const kColumnProperty = MAKEINTATOM(11);

constexpr uint16_t kGridBitmap = 712;
constexpr COLORREF kPressedCell = RGB(190, 210, 230);
constexpr DWORD kTwoDigitMilliseconds = 1200;
constexpr int kRowHeight = 11;
constexpr RECT kFocusFrame = {24, 11, 254, 35};
constexpr RECT kRowLights[kMidiGridRows] = {{0, 13, 5, 19}, {0, 24, 5, 30}};

// Read through a pointer so that SetMidiGridClock can put another time source in place of the
// system tick count.
MidiGridClock g_clock = ::GetTickCount;

// The two-digit entry: a 1 was pressed at this time and a second digit may follow.
bool g_entryOpen = false;
// Has a meaning only while g_entryOpen is set. Both variables are shared by every grid in the
// program, not kept per window.
DWORD g_entryTime = 0;

// Cells are 12 wide and 11 high, with a gap of one cell width after the "-" cell and another
// between channels 8 and 9. Column 10 in row 1 gives left 156 + 12 = 168, top 22, right 180,
// bottom 33.
RECT CellRect(int column, int row)
{
    int left = 24;
    if (column >= 1 && column <= 8)
        left = 48 + 12 * (column - 1);
    else if (column >= 9)
        left = 156 + 12 * (column - 9);
    const int top = 11 + kRowHeight * row;
    return {left, top, left + 12, top + 11};
}

int GridRow(HWND grid)
{
    // GetPropW returns null for a missing property, which reads as 0, so a grid without properties
    // counts as output A with the "-" cell.
    return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(grid, kRowProperty)));
}

int GridColumn(HWND grid)
{
    return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(grid, kColumnProperty)));
}

void FillSolidRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawCell(HDC dc, int column, int row, bool pressed)
{
    const RECT cell = CellRect(column, row);
    FillSolidRect(dc, cell, pressed ? kPressedCell : GetSysColor(COLOR_BTNFACE));
    Draw3DFrame(&cell, dc, pressed ? 0 : 1);
}

void DrawLight(HDC dc, int row, bool lit)
{
    const RECT& light = kRowLights[row];
    if (lit) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, light.left, light.top, light.right, light.bottom);
        SelectObject(dc, old);
    } else {
        // A light is put out by painting the button face over it, as the lit ellipse leaves no
        // other way to remove it.
        FillRect(dc, &light, FaceBrush ? FaceBrush : GetSysColorBrush(COLOR_BTNFACE));
    }
}

void PaintGrid(HWND grid, HDC dc)
{
    RECT client;
    GetClientRect(grid, &client);
    FillRect(dc, &client, FaceBrush ? FaceBrush : GetSysColorBrush(COLOR_BTNFACE));
    // SRCAND combines the bitmap with the face colour already there: white parts of the bitmap let
    // it through, black parts stay black.
    DrawBitmapResource(dc, kGridBitmap, 0, 0, SRCAND);
    const int row = GridRow(grid);
    const int column = GridColumn(grid);
    for (int r = 0; r < kMidiGridRows; ++r)
        DrawLight(dc, r, r == row);
    for (int c = 0; c < kMidiGridColumns; ++c)
        for (int r = 0; r < kMidiGridRows; ++r)
            DrawCell(dc, c, r, c == column && r == row);
    SelectStockObjects(dc);
}

// DrawFocusRect inverts pixels, so a second call removes the first. That is why gaining and losing
// the focus can share this routine.
void DrawFocusFrame(HWND grid)
{
    HDC dc = GetDC(grid);
    if (!dc)
        return;
    DrawFocusRect(dc, &kFocusFrame);
    ReleaseDC(grid, dc);
}

// SendMessageW returns after the parent has handled the command. The parent may read the selection
// from inside it, so the properties must be set first.
void Notify(HWND grid)
{
    HWND parent = GetParent(grid);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(grid), 0), reinterpret_cast<LPARAM>(grid));
}

void Click(HWND grid, POINT point)
{
    SetFocus(grid);
    for (int c = 0; c < kMidiGridColumns; ++c) {
        for (int r = 0; r < kMidiGridRows; ++r) {
            const RECT cell = CellRect(c, r);
            // PtInRect leaves out the right and bottom edges, so touching cells never both match:
            // x = 59 is channel 1, x = 60 is channel 2.
            if (PtInRect(&cell, point)) {
                SetMidiGridSelection(grid, c, r);
                Notify(grid);
                return;
            }
        }
    }
    // A click beside the cells keeps the selection but still tells the parent.
    Notify(grid);
}

// The digit of a key on the main keyboard or the keypad; -1 for another key.
int KeyDigit(WPARAM key)
{
    if (key >= '0' && key <= '9')
        return static_cast<int>(key - '0');
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<int>(key - VK_NUMPAD0);
    return -1;
}

// 1 when the key moved the selection (or asked for the one it has).
bool HandleKey(HWND grid, WPARAM key)
{
    const int row = GridRow(grid);
    const int column = GridColumn(grid);
    if (key == 'A' || key == 'B') {
        g_entryOpen = false;
        SetMidiGridSelection(grid, column, key == 'A' ? 0 : 1);
        return true;
    }
    if (key == VK_INSERT) {
        g_entryOpen = false;
        SetMidiGridSelection(grid, 0, row);
        return true;
    }
    const int digit = KeyDigit(key);
    if (digit < 0)
        return false;
    const DWORD now = g_clock();
    // The first digit has already selected its own cell, and a second one within 1200 ms replaces
    // it: 1 then 4 goes to channel 1, then to 14. The unsigned subtraction stays right when the
    // tick count wraps: 0x10 - 0xFFFFFFF0 is 32 ms.
    if (g_entryOpen && now - g_entryTime < kTwoDigitMilliseconds) {
        g_entryOpen = false;
        const int wanted = 10 + digit;
        // 1 followed by 7, 8 or 9 names no channel. The entry is closed, channel 1 stays selected
        // and the parent is not told again.
        if (wanted >= kMidiGridColumns)
            return false;
        SetMidiGridSelection(grid, wanted, row);
        return true;
    }
    // No other first digit can begin a number up to 16. A 0 selects the "-" cell.
    g_entryOpen = digit == 1;
    g_entryTime = now;
    SetMidiGridSelection(grid, digit, row);
    return true;
}

} // namespace

// Null brings the system clock back. The previous clock is returned so that the caller can restore
// it.
MidiGridClock SetMidiGridClock(MidiGridClock clock)
{
    MidiGridClock previous = g_clock;
    g_clock = clock ? clock : ::GetTickCount;
    return previous;
}

// Repaints just what changed and does not notify the parent, so a dialog can set the grid without
// getting a command back. Values outside the grid are ignored.
void SetMidiGridSelection(HWND grid, int column, int row)
{
    if (!grid || column < 0 || column >= kMidiGridColumns || row < 0 || row >= kMidiGridRows)
        return;
    const int oldRow = GridRow(grid);
    const int oldColumn = GridColumn(grid);
    if (oldRow == row && oldColumn == column)
        return;
    if (HDC dc = GetDC(grid)) {
        if (oldRow != row) {
            DrawLight(dc, oldRow, false);
            DrawLight(dc, row, true);
        }
        DrawCell(dc, oldColumn, oldRow, false);
        DrawCell(dc, column, row, true);
        SelectStockObjects(dc);
        ReleaseDC(grid, dc);
    }
    // Stored even when no device context was available; the next WM_PAINT then draws the right
    // cell.
    SetPropW(grid, kRowProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(row)));
    SetPropW(grid, kColumnProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(column)));
}

void SetMidiGridState(HWND dialog, int controlId, int column, int row)
{
    HWND grid = GetDlgItem(dialog, controlId);
    if (!grid)
        return;
    // A value from outside (preferences, the library) that names no cell:
    // a column falls back to the "-" cell; any output byte but 0 is output B.
    if (column != -1 && (column < 0 || column >= kMidiGridColumns))
        column = 0;
    if (row != -1 && row != 0)
        row = 1;
    // -1 keeps the present column or row, so one can be set without the other. Column 20 with row
    // 3 ends as the "-" cell of output B.
    SetMidiGridSelection(grid, column == -1 ? GridColumn(grid) : column, row == -1 ? GridRow(grid) : row);
}

void GetMidiGridState(HWND dialog, int controlId, int* column, int* row)
{
    HWND grid = GetDlgItem(dialog, controlId);
    // Either pointer may be null. A missing control reads as 0, the "-" cell of output A.
    if (column)
        *column = grid ? GridColumn(grid) : 0;
    if (row)
        *row = grid ? GridRow(grid) : 0;
}

LRESULT CALLBACK MidiGridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        SetPropW(window, kRowProperty, nullptr);
        SetPropW(window, kColumnProperty, nullptr);
        return 0;
    case WM_DESTROY:
        // Window properties have to be removed before the window is gone.
        RemovePropW(window, kRowProperty);
        RemovePropW(window, kColumnProperty);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) {
            PaintGrid(window, dc);
            // Painting the background has wiped the focus frame, so it is drawn again here.
            if (GetFocus() == window)
                DrawFocusRect(dc, &kFocusFrame);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        DrawFocusFrame(window);
        return 0;
    case WM_LBUTTONDOWN:
        // The casts keep negative client coordinates negative.
        Click(window, {static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        return 0;
    case WM_GETDLGCODE:
        // The letters and digits come to the grid, not to the dialog's mnemonics.
        return DLGC_WANTCHARS;
    case WM_KEYDOWN:
    case WM_CHAR:
        return 0;
    // Keys act on release, so holding one down does not repeat it as a second digit.
    case WM_KEYUP:
        if (HandleKey(window, wParam))
            Notify(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
