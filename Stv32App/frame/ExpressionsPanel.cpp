// The Expressions panel: the user's expression texts in a scrolling column
// of eighteen slots. A click chooses one as the tool; a double click edits,
// adds or (with an empty text) deletes one; the two arrows scroll while the
// mouse button is held.

#include "frame/PanelTables.h"

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"
#include "midi/MidiServices.h"
#include "render/Render.h"

// Shows a movable global memory block of expressions through a window of slots: slot k displays
// expression ExpressionScrollPosition + k. CurrentExpression is an index into the table, or -1 for
// none, and the pressed flags of the slots are derived from it. Clicks go through Click to
// scrolling, choosing or editing. Edits change a copy first, then the table and the stored
// preferences, and after a removal choice and scroll position are brought back into range.
int16_t CurrentExpression = 0;
int16_t ExpressionScrollPosition = 0;

// Slots are 23 pixels high and start below the arrows: slot 0 covers 23 to 46 and slot 17 covers
// 414 to 437.
#define SLOT(k) {0, 23 + 23 * (k), 40, 46 + 23 * (k), 0, 0, 0, 5, 0, 0, L"User expression. Double-click to edit."}
PaletteButton ExpressionsButtons[kExpressionsButtonCount] = {
    {0, 0, 20, 23, 5, 8, 0, 5, 0, 0, L"Click to scroll expressions."},
    {20, 0, 40, 23, 5, 8, 1, 5, 0, 0, L"Click to scroll expressions."},
    SLOT(0), SLOT(1), SLOT(2), SLOT(3), SLOT(4), SLOT(5), SLOT(6), SLOT(7), SLOT(8),
    SLOT(9), SLOT(10), SLOT(11), SLOT(12), SLOT(13), SLOT(14), SLOT(15), SLOT(16), SLOT(17),
};
#undef SLOT

namespace {

constexpr int kFirstSlot = 2;
constexpr int kExpressionAlert = 57;
constexpr int kHandwrittenSize = 11;
constexpr int kSlotTextSize = 9;
constexpr UINT kReplacedCharacter = 10898;
constexpr UINT kReplacementCharacter = 10897;
constexpr DWORD kFirstInterval = 330;
constexpr UINT kFirstLibraryNotice = WM_USER + 100;
constexpr UINT kLastLibraryNotice = WM_USER + 105;

HWND PanelWindow()
{
    return OpenPanelWindow(kExpressionsPanelWindow);
}

// The count is capped by the number of whole records that fit the memory block, so no index below
// it reaches past the block. A missing table counts as empty.
int ExpressionCount()
{
    if (!UserExpressionTable || UserExpressionCount <= 0)
        return 0;
    const SIZE_T room = GlobalSize(UserExpressionTable) / sizeof(UserExpression);
    return UserExpressionCount < static_cast<int32_t>(room) ? UserExpressionCount : static_cast<int>(room);
}

// The table locked for the caller, or null when there is none.
class LockedTable {
public:
    // An empty table is not locked, and Get then returns null for every index. Pointers from Get
    // hold only while this object lives, and the table handle must not be replaced meanwhile,
    // since the destructor unlocks whatever the global names.
    LockedTable()
        : records_(ExpressionCount() > 0 ? static_cast<UserExpression*>(GlobalLock(UserExpressionTable)) : nullptr)
    {
    }
    ~LockedTable()
    {
        if (records_)
            GlobalUnlock(UserExpressionTable);
    }
    // A copy would unlock the same block a second time.
    LockedTable(const LockedTable&) = delete;
    LockedTable& operator=(const LockedTable&) = delete;
    UserExpression* Get(int index) const
    {
        return records_ && index >= 0 && index < ExpressionCount() ? &records_[index] : nullptr;
    }

private:
    UserExpression* records_;
};

void ClampScroll()
{
    const int count = ExpressionCount();
    // The last expression may stand in the top slot: with five expressions the position runs from
    // 0 to 4.
    if (ExpressionScrollPosition > count - 1)
        ExpressionScrollPosition = static_cast<int16_t>(count > 0 ? count - 1 : 0);
    if (ExpressionScrollPosition < 0)
        ExpressionScrollPosition = 0;
}

// The chosen expression names an expression of the table, or none.
void ClampChoice()
{
    const int count = ExpressionCount();
    if (count == 0)
        CurrentExpression = -1;
    else if (CurrentExpression >= count)
        CurrentExpression = static_cast<int16_t>(count - 1);
}

// The result leaves out the title strip; DrawExpressionSlot adds its height.
RECT SlotRect(int slot)
{
    const PaletteButton& button = ExpressionsButtons[kFirstSlot + slot];
    return RECT{button.left, button.top, button.right, button.bottom};
}

void DrawSlot(HDC dc, int slot, int raised)
{
    if (!dc)
        return;
    const RECT rect = SlotRect(slot);
    LockedTable table;
    DrawExpressionSlot(dc, table.Get(ExpressionScrollPosition + slot), raised, &rect);
}

void DrawScrollButton(HDC dc, int button, int raised)
{
    if (!dc)
        return;
    if (raised) {
        DrawPaletteButton(&ExpressionsButtons[button], 1, dc, kExpressionsBitmapBase);
    } else {
        RECT rect = PaletteButtonRect(ExpressionsButtons[button]);
        DrawFrameWithImage(&rect, &ExpressionsButtons[button], kExpressionsBitmapBase, 0, dc);
    }
}

wchar_t FirstCharacterOf(UINT id, wchar_t fallback)
{
    // Only the first character counts, so a longer string may be cut; a missing one gives the
    // fallback.
    wchar_t text[4] = L"";
    return LoadStringW(GetModuleHandleW(nullptr), id, text, 4) > 0 ? text[0] : fallback;
}

void ReplaceSeparators(UserExpression& expression)
{
    const wchar_t from = FirstCharacterOf(kReplacedCharacter, L'|');
    const wchar_t to = FirstCharacterOf(kReplacementCharacter, L':');
    for (wchar_t& c : expression.text)
        if (c == from)
            c = to;
}

// After expression n left the table the chosen one keeps naming the same
// expression; when it was n itself, the one now in its place (or the new
// last one) is chosen, and none when the table is empty.
void ShiftChoiceAfterRemoval(int n)
{
    // Removing 3 while 5 is chosen gives 4. The clamps below read the table's new count, so the
    // expression must already be removed when this runs.
    if (CurrentExpression > n)
        --CurrentExpression;
    ClampChoice();
    ClampScroll();
    for (int k = 0; k < kExpressionSlots; ++k)
        ExpressionsButtons[kFirstSlot + k].pressed = ExpressionScrollPosition + k == CurrentExpression ? 1 : 0;
}

void EditSlot(int slot, uint32_t point)
{
    const int n = ExpressionScrollPosition + slot;
    const int count = ExpressionCount();
    const bool existing = n < count;
    // The dialog works on a copy, so the table is not locked while it is open and cancelling
    // changes nothing.
    UserExpression copy = {};
    if (existing) {
        LockedTable table;
        if (const UserExpression* expression = table.Get(n))
            copy = *expression;
    } else {
        if (count >= kMaxUserExpressions) {
            ShowProblemMessage(kExpressionAlert, -1, nullptr);
            return;
        }
        // A new expression starts in Times, or in font 0 when that face has no index, at size 12.
        copy.font = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes] < 0 ? 0 : RequiredFaceIndexes[kFaceTimes]);
        copy.size = 12;
    }
    if (!RunUserExpressionNameDialog(&copy))
        return;
    if (copy.text[0] == 0) {
        // An empty text in a slot beyond the table has nothing to delete.
        if (existing) {
            RemoveUserExpression(n);
            // The preferences follow at once: the stored list is the table.
            StoreAllExpressions();
            ShiftChoiceAfterRemoval(n);
        }
    } else {
        ReplaceSeparators(copy);
        if (existing) {
            {
                // The inner block ends the lock before the expression is saved.
                LockedTable table;
                if (UserExpression* expression = table.Get(n))
                    *expression = copy;
            }
            SaveExpressions(static_cast<uint16_t>(n), &copy);
        } else if (AddUserExpression(&copy)) {
            CurrentExpression = static_cast<int16_t>(ExpressionCount() - 1);
            // With all flags cleared, a following ChooseSlot on the new expression does not take
            // it for already chosen and draws it pressed.
            for (int k = 0; k < kExpressionSlots; ++k)
                ExpressionsButtons[kFirstSlot + k].pressed = 0;
        } else {
            LowMemoryFlag = 1;
        }
    }
    if (HWND window = PanelWindow()) {
        InvalidateRect(window, nullptr, FALSE);
        // The press is sent to the panel again at the same point; with no panel window the tool is
        // set directly instead.
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>(point));
    } else {
        SelectExpressionTool();
        UpdateToolCursor(3);
    }
}

void ChooseSlot(HDC dc, int slot)
{
    const int n = ExpressionScrollPosition + slot;
    PaletteButton& button = ExpressionsButtons[kFirstSlot + slot];
    // Clicking an empty slot or the pressed one keeps the choice, yet the expression tool is still
    // selected below.
    if (!button.pressed && n < ExpressionCount()) {
        const int previous = CurrentExpression - ExpressionScrollPosition;
        // The old choice is redrawn only when it is on view: with position 4 and choice 6 it sits
        // in slot 2. A choice of -1 fails the first test.
        if (CurrentExpression >= ExpressionScrollPosition && previous < kExpressionSlots) {
            ExpressionsButtons[kFirstSlot + previous].pressed = 0;
            DrawSlot(dc, previous, 1);
        }
        CurrentExpression = static_cast<int16_t>(n);
        button.pressed = 1;
        DrawSlot(dc, slot, 0);
    }
    ClampChoice();
    SelectExpressionTool();
    UpdateToolCursor(3);
}

void Click(HDC dc, uint32_t point)
{
    const int hit = HitPanelButton(ExpressionsButtons, kExpressionsButtonCount, point);
    if (hit < 0)
        return;
    if (hit < kFirstSlot) {
        const RECT rect = PaletteButtonRect(ExpressionsButtons[hit]);
        DrawScrollButton(dc, hit, 0);
        // This returns only once scrolling has ended, so the arrow stays pressed until then and is
        // drawn raised afterwards.
        ScrollExpressions(dc, &rect, hit == 0 ? -1 : 1);
        DrawScrollButton(dc, hit, 1);
        return;
    }
    if (DoubleClickFlag)
        EditSlot(hit - kFirstSlot, point);
    else
        ChooseSlot(dc, hit - kFirstSlot);
}

// One waiting notification of the MIDI timing library goes to its window,
// so that playback is fed while the mouse is held.
void PassLibraryNotice()
{
    // The library entry may be absent, and then there is nothing to pass on.
    if (!MidiFunctions.PLGetMessageWindow)
        return;
    HWND target = MidiFunctions.PLGetMessageWindow();
    MSG message;
    if (target && PeekMessageW(&message, target, kFirstLibraryNotice, kLastLibraryNotice, PM_REMOVE))
        SendMessageW(target, message.message, message.wParam, message.lParam);
}

} // namespace

void SelectExpressionTool()
{
    CurrentToolStyle = 0;
    CurrentToolExtra = 0;
    CurrentToolKind = 5;
    CurrentToolCode = 255;
    // The tool keeps its own copy of the index, so this must run again whenever CurrentExpression
    // changes.
    CurrentToolExpression = CurrentExpression;
}

void DrawExpressionSlot(HDC dc, const UserExpression* expression, int raised, const RECT* slot)
{
    if (!dc || !slot)
        return;
    // Slot rectangles do not count the title strip, so they are moved down by its height here.
    const RECT client = {slot->left, slot->top + kPaletteTitleHeight, slot->right, slot->bottom + kPaletteTitleHeight};
    FillButtonFace(&client, raised, dc);
    if (!expression)
        return;
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    const bool handwritten = CurrentDocument && (CurrentDocument->header.flags & kScoreHandwrittenMusic);
    // A score with handwritten music shows every text in the ink script face without style.
    // Otherwise the expression's own font and style are used, but at a fixed size to suit the slot
    // rather than its stored size.
    HFONT previous = handwritten
                         ? SelectScoreFont(RequiredFaceIndexes[kFaceInkScript], dc, kHandwrittenSize, 0)
                         : SelectScoreFont(static_cast<int16_t>(expression->font), dc, kSlotTextSize, expression->style);
    // The limit of 64 keeps the length bounded even if the text has no terminator.
    const int length = static_cast<int>(wcsnlen(expression->text, 64));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, expression->text, length, &extent);
    int x = client.left + (client.right - client.left) / 2 - extent.cx / 2;
    // Text too wide to centre starts three pixels in, so its beginning stays readable. In a slot
    // 40 wide, a text of 60 would start at -10 and is moved to 3.
    if (x < client.left + 3)
        x = client.left + 3;
    int y = client.bottom - (client.bottom - client.top) / 2 - metrics.tmHeight / 2;
    if (!raised)
        ++x, ++y;
    const RECT clip = {client.left + 2, client.top, client.right - 2, client.bottom};
    ClipToScoreRect(dc, &clip);
    TextOutW(dc, x, y, expression->text, length);
    RECT whole;
    HWND window = PanelWindow();
    // On the panel's own context the clip is widened to the whole client area; on another one it
    // is removed altogether.
    if (window && WindowFromDC(dc) == window && GetClientRect(window, &whole))
        ClipToScoreRect(dc, &whole);
    else
        SelectClipRgn(dc, nullptr);
    SelectObject(dc, previous);
    SetTextAlign(dc, align);
}

void DrawExpressionList(HDC dc)
{
    ClampScroll();
    LockedTable table;
    for (int k = 0; k < kExpressionSlots; ++k) {
        const int i = ExpressionScrollPosition + k;
        PaletteButton& button = ExpressionsButtons[kFirstSlot + k];
        // The flags are refreshed even without a context, so a null dc brings them in line with
        // the choice and draws nothing.
        button.pressed = i == CurrentExpression ? 1 : 0;
        if (!dc)
            continue;
        const RECT rect = SlotRect(k);
        // Past the end of the table Get gives null and the slot shows a bare face.
        DrawExpressionSlot(dc, table.Get(i), button.pressed ? 0 : 1, &rect);
    }
}

// Only the table and its count change here. The caller must hold no lock on it, and has to correct
// the choice, the scroll position and the stored list itself.
void RemoveUserExpression(int index)
{
    const int count = ExpressionCount();
    if (index < 0 || index >= count)
        return;
    if (count == 1) {
        GlobalFree(UserExpressionTable);
        UserExpressionTable = nullptr;
        UserExpressionCount = 0;
        return;
    }
    if (auto* records = static_cast<UserExpression*>(GlobalLock(UserExpressionTable))) {
        // The records behind the removed one move up: removing index 1 of 5 moves three.
        memmove(&records[index], &records[index + 1], (count - index - 1) * sizeof(UserExpression));
        GlobalUnlock(UserExpressionTable);
    }
    UserExpressionCount = count - 1;
    // If shrinking fails, the old block stays valid and is merely larger than the lowered count
    // needs.
    if (HGLOBAL smaller = GlobalReAlloc(UserExpressionTable, UserExpressionCount * sizeof(UserExpression),
                                        GMEM_MOVEABLE))
        UserExpressionTable = smaller;
}

// Writes each expression under its index, then deletes stored ones numbered past the table. The
// result is 1 only if no write or deletion failed; a key that cannot be opened leaves it as it
// stood.
int StoreAllExpressions()
{
    const int count = ExpressionCount();
    int written = 1;
    {
        LockedTable table;
        for (int i = 0; i < count; ++i)
            if (const UserExpression* expression = table.Get(i))
                if (!SaveExpressions(static_cast<uint16_t>(i), expression))
                    written = 0;
    }
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Expressions", 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &key) != ERROR_SUCCESS)
        return written;
    // The stored expressions after the table's: their names are gathered
    // first, as deleting while enumerating skips keys.
    wchar_t surplus[kMaxUserExpressions][12];
    int surplusCount = 0;
    wchar_t name[64];
    for (DWORD i = 0;; ++i) {
        // The call overwrites the length, so it is set anew for each name.
        DWORD length = 64;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        wchar_t* end = nullptr;
        const unsigned long index = wcstoul(name, &end, 10);
        // Only names that are numbers throughout qualify: with three expressions "3" and "4" are
        // gathered, while "2" and "abc" stay. The length test makes the name fit its 12 characters
        // with the terminator.
        if (end && *end == 0 && end != name && index >= static_cast<unsigned long>(count) &&
            surplusCount < kMaxUserExpressions && length < 12)
            wcscpy(surplus[surplusCount++], name);
    }
    for (int i = 0; i < surplusCount; ++i)
        if (RegDeleteKeyW(key, surplus[i]) != ERROR_SUCCESS)
            written = 0;
    RegCloseKey(key);
    return written;
}

// Runs its own loop until the button is released or the capture is lost, so normal message
// handling waits meanwhile. Leaving the arrow with the mouse draws it raised and pauses scrolling;
// coming back presses it again.
void ScrollExpressions(HDC dc, const RECT* button, int direction)
{
    HWND window = PanelWindow();
    if (!button || ExpressionCount() == 0 || !window)
        return;
    const int index = button->left < 20 ? 0 : 1;
    // Capture brings the release to this window even when it happens outside.
    SetCapture(window);
    DWORD interval = kFirstInterval;
    DWORD due = GetTickCount();
    bool drawnRaised = false;
    for (;;) {
        PassLibraryNotice();
        MSG message;
        // Other messages taken here are not dispatched; only the release matters.
        if (PeekMessageW(&message, window, 0, 0, PM_REMOVE) && message.message == WM_LBUTTONUP)
            break;
        if (GetCapture() != window)
            break;
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(window, &at);
        if (PtInRect(button, at)) {
            if (drawnRaised) {
                DrawScrollButton(dc, index, 0);
                drawnRaised = false;
            }
            const DWORD now = GetTickCount();
            // The signed difference stays right when the tick counter wraps round to zero.
            if (static_cast<int32_t>(now - due) > 0) {
                due = now + interval;
                // Steps speed up: the waits after each are 330, 150, 130, 110, 90 and then 70
                // milliseconds for good.
                if (interval > 150)
                    interval = 150;
                else if (interval > 80)
                    interval -= 20;
                const int count = ExpressionCount();
                const int next = ExpressionScrollPosition + direction;
                // At either end the position is held and nothing is redrawn.
                if (next < 0) {
                    ExpressionScrollPosition = 0;
                } else if (next > count - 1) {
                    ExpressionScrollPosition = static_cast<int16_t>(count - 1);
                } else {
                    ExpressionScrollPosition = static_cast<int16_t>(next);
                    DrawExpressionList(dc);
                }
            }
        } else if (!drawnRaised) {
            DrawScrollButton(dc, index, 1);
            drawnRaised = true;
        }
        Sleep(1);
    }
    // If another window took the capture, it keeps it.
    if (GetCapture() == window)
        ReleaseCapture();
}

void ExpressionsPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, kExpressionsPanelWindow);
        DrawScrollButton(dc, 0, 1);
        DrawScrollButton(dc, 1, 1);
        DrawExpressionList(dc);
        break;
    case kPanelClick:
        Click(dc, parameter);
        break;
    case kPanelInit:
        if (!UserExpressionTable)
            CurrentExpression = -1;
        // A choice index past the table's end is corrected before it is copied into the tool.
        ClampChoice();
        SelectExpressionTool();
        break;
    default:
        break;
    }
}
