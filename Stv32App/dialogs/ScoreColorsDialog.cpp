// View > Change Score Colors: which of the score's 16 colours each kind of
// element is drawn in (the notes and rests of each voice, inactive voices,
// other symbols, the background and each staff row's lines). The dialog works
// on a copy of the score's colour settings; OK writes it back and stamps the
// items marked as changed throughout the score onto the existing events.

#include "dialogs/Dialogs.h"

#include <cstring>
#include <string>

#include "dialogs/CustomControls.h"
#include "frame/Frame.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kScoreColorsDialog = 2501;
constexpr uint32_t kScoreColorsHelp = 253;

// The radio ids run in item order, so id minus 2510 is the item: 2510 is voice 1 (item 0), 2518
// inactive voices (8) and 2520 the background (10). The dialog procedure depends on this, so ids
// and item numbers must move together.
constexpr int kFirstRadio = 2510;        // voices 1 to 8, then the three below
constexpr int kLastRadio = 2520;         // background
constexpr int kStaffLineList = 2521;
constexpr int kColourButton = 2522;
constexpr int kPreview = 2523;
constexpr int kNoteText = 2524;
constexpr int kPrefsButton = 2525;


// Items: 0 to 7 the voices, then inactive voices, other symbols, background,
// and from 11 the staff-line entries (one per staff row of the score).
constexpr int kInactiveItem = 8;
constexpr int kSymbolsItem = 9;
constexpr int kBackgroundItem = 10;
constexpr int kFirstStaffLineItem = 11;
constexpr int kStaffLineEntries = 64;
constexpr int kItemCount = kFirstStaffLineItem + kStaffLineEntries;   // 75

// Bytes of the colour settings.
constexpr int kInactiveChoice = 3;
constexpr int kSymbolsChoice = 4;
constexpr int kBackgroundChoice = 5;
constexpr int kFirstVoiceChoice = 6;
// The eight voices fill bytes 6 to 13, so the 64 staff rows take bytes 14 to 77.
constexpr int kFirstStaffLineChoice = 14;

// The preview: its size and pictures (black where the colour goes).
constexpr int kPreviewWidth = 176;
constexpr int kPreviewHeight = 100;
constexpr int kStaffPicture = 2100;
constexpr int kNoteUpPicture = 2101;
constexpr int kNoteDownPicture = 2102;
constexpr int kInactivePicture = 2103;
constexpr int kSymbolPicture = 2104;
constexpr int kChangedPicture = 2107;
constexpr int kFirstVoicePicture = 2110;
constexpr int kClefPicture = 1704;
// Paints the brush where the picture is black and leaves the rest.
constexpr DWORD kStencilRop = 0xB8074A;

// The dialog's state while it runs.
ColorSettings Working;
// One flag per item, indexed by item number and not by choice byte. The flags outlive the dialog:
// ApplyScoreColors reads those of the voices and of the other symbols after OK, while the rest
// serve only the preview's check marks.
uint8_t Changed[kItemCount];
int SelectedItem = 0;
// The staff row whose colour the preview shows; with several rows selected it is the first of
// them.
int FirstStaffEntry = 0;
int LastRadioItem = -1;
// Tick count until which a second click on LastRadioItem counts as a double click.
DWORD DoubleClickUntil = 0;

// Maps an item to its index in the choice array, since the two orders differ: voice item 2 gives
// byte 8, the inactive item 8 gives byte 3 and staff item 11 gives byte 14. An item outside 0 to
// 74 gives -1, which callers must not use as an index.
int ItemChoiceByte(int item)
{
    if (item >= 0 && item < kInactiveItem)
        return kFirstVoiceChoice + item;
    switch (item) {
    case kInactiveItem:
        return kInactiveChoice;
    case kSymbolsItem:
        return kSymbolsChoice;
    case kBackgroundItem:
        return kBackgroundChoice;
    default:
        break;
    }
    if (item >= kFirstStaffLineItem && item < kItemCount)
        return kFirstStaffLineChoice + item - kFirstStaffLineItem;
    return -1;
}

// Colours are looked up in two steps: the choice byte names one of the sixteen custom entries, and
// that entry holds the RGB value. The mask keeps the index inside the table; choiceByte itself is
// not checked.
COLORREF WorkingColour(int choiceByte)
{
    return Working.custom[Working.choice[choiceByte] & 15];
}

void ShowSelectedColour(HWND dialog)
{
    const int byte = ItemChoiceByte(SelectedItem);
    ColorButtonFaceIndex = byte < 0 ? -1 : Working.choice[byte] & 15;
    InvalidateRect(GetDlgItem(dialog, kColourButton), nullptr, FALSE);
}

void RedrawPreview(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, FALSE);
}

// The selected entries of the staff-line list that stand for a colour entry.
int SelectedStaffEntries(HWND dialog, int* entries)
{
    // A failed request returns LB_ERR (-1), so the loop does not run and the result is 0. The
    // caller's array must hold 64 entries.
    const LRESULT count = SendDlgItemMessageW(dialog, kStaffLineList, LB_GETSELITEMS, kStaffLineEntries,
                                              reinterpret_cast<LPARAM>(entries));
    int kept = 0;
    // Filters in place: kept never passes i, so no entry is overwritten before it has been read.
    for (int i = 0; i < count && i < kStaffLineEntries; ++i)
        if (entries[i] >= 0 && entries[i] < kStaffLineEntries)
            entries[kept++] = entries[i];
    return kept;
}

// One entry per staff row, as the renderer numbers the rows through the
// score: the staff's name (or "Staff n") and, for a staff of several rows,
// the row's suffix. The colour settings hold 64 rows.
void FillStaffLineList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kStaffLineList);
    const int staves = CurrentDocument ? CurrentDocument->header.staffCount : 0;
    int entries = 0;
    for (int staff = 0; staff < staves && staff < kMaxStaves; ++staff) {
        const int rows = StaffRowCount(CurrentStaves[staff]);
        // The entry counter runs on across the staves, so staves of 2 and 1 rows give entries 0, 1
        // and 2. The other methods take a list position as the colour entry, so the list has to
        // keep the order of insertion.
        for (int row = 0; row < rows && entries < kStaffLineEntries; ++row, ++entries) {
            const std::wstring text = StaffRowLabel(staff, row);
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
}

// Sets up the controls and the selection only; Working and Changed must already have been filled
// by RunScoreColorsDialog.
void OnInit(HWND dialog)
{
    CheckRadioButton(dialog, kFirstRadio, kLastRadio, kFirstRadio);
    SelectedItem = 0;
    LastRadioItem = -1;
    DoubleClickUntil = 0;
    FillStaffLineList(dialog);
    // Fixes the preview's size in pixels, because its pictures are placed at pixel offsets while a
    // dialog template's units scale with the font.
    SetWindowPos(GetDlgItem(dialog, kPreview), nullptr, 0, 0, kPreviewWidth, kPreviewHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (UiFont)
        SendDlgItemMessageW(dialog, kNoteText, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    FirstStaffEntry = 0;
    // The colour button reads its palette through this pointer into the working copy, not the
    // score's own colours; WM_DESTROY clears it again.
    ColorButtonColours = Working.custom;
    ShowSelectedColour(dialog);
}

// Selects an item, and recognises a double click by timing two clicks on the same button. A double
// click marks the item as changed without picking a colour, so that OK can stamp its present
// colour onto existing events.
void OnRadio(HWND dialog, int item)
{
    const DWORD now = GetTickCount();
    // The signed difference stays right when the tick count wraps: a deadline of 5 and a time of
    // 0xFFFFFFF0 give 21, still in the future.
    if (item == LastRadioItem && static_cast<LONG>(DoubleClickUntil - now) > 0) {
        Changed[item] = 1;
        RedrawPreview(dialog);
        // Ends the period at once, so a third quick click starts a new pair instead of completing
        // another.
        DoubleClickUntil = now;
    } else {
        DoubleClickUntil = now + GetDoubleClickTime();
    }
    LastRadioItem = item;
    SelectedItem = item;
    ShowSelectedColour(dialog);
}

void OnStaffSelection(HWND dialog)
{
    // The radio buttons and the list share one SelectedItem, so choosing staff rows leaves no
    // button checked.
    for (int id = kFirstRadio; id <= kLastRadio; ++id)
        CheckDlgButton(dialog, id, BST_UNCHECKED);
    int entries[kStaffLineEntries];
    const int count = SelectedStaffEntries(dialog, entries);
    FirstStaffEntry = count > 0 ? entries[0] : 0;
    SelectedItem = kFirstStaffLineItem + FirstStaffEntry;
    // Without this, a click on the earlier radio button soon after a list selection could pass for
    // a double click.
    LastRadioItem = -1;
    RedrawPreview(dialog);
    ShowSelectedColour(dialog);
}

// Gives the picked colour to the selected item, or to every selected staff row at once. With rows
// 2 and 5 selected, choice bytes 16 and 19 are set and items 13 and 16 marked; with no row
// selected nothing is changed.
void OnColourPicked(HWND dialog)
{
    const uint8_t colour = ColorButtonChoice & 15;
    if (SelectedItem >= 0 && SelectedItem < kFirstStaffLineItem) {
        Working.choice[ItemChoiceByte(SelectedItem)] = colour;
        Changed[SelectedItem] = 1;
        RedrawPreview(dialog);
    } else if (SelectedItem >= kFirstStaffLineItem) {
        int entries[kStaffLineEntries];
        const int count = SelectedStaffEntries(dialog, entries);
        for (int i = 0; i < count; ++i) {
            Working.choice[kFirstStaffLineChoice + entries[i]] = colour;
            Changed[kFirstStaffLineItem + entries[i]] = 1;
        }
        FirstStaffEntry = count > 0 ? entries[0] : 0;
        RedrawPreview(dialog);
    }
    ShowSelectedColour(dialog);
}

void OnPrefsColors(HWND dialog)
{
    Working = PreferenceColors;
    // Every item is marked, even where the preference equals the old setting, so OK restamps all
    // the voices and symbols. Filling bytes works because each flag is a single byte.
    memset(Changed, 1, sizeof Changed);
    ColorButtonColours = Working.custom;
    ShowSelectedColour(dialog);
    RedrawPreview(dialog);
}

// ---- the preview ----

void Stencil(HDC dc, int picture, int x, int y, COLORREF colour)
{
    // The picture is loaded and freed on each call; if it cannot be loaded, nothing is drawn.
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(picture));
    if (!bitmap)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    BlitBitmap(dc, bitmap, x, y, kStencilRop);
    // The brush has to leave the device context before it can be deleted.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

} // namespace

// Draws from the dialog's working state, so unsaved choices show at once. The background goes
// first because the stencils leave the pixels around their black parts untouched.
void PaintColorPreview(HDC dc, int left, int top)
{
    if (!dc)
        return;
    const RECT area = {left, top, left + kPreviewWidth, top + kPreviewHeight};
    const COLORREF background = WorkingColour(kBackgroundChoice);
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    // The check marks stand out from the background.
    const int light = GetRValue(background) * 3 + GetGValue(background) * 6 + GetBValue(background);
    // The weights 3, 6 and 1 add up to 10, hence the threshold of 1280: pure red scores 765 and
    // gets white marks, yellow scores 2295 and gets black ones.
    const COLORREF mark = light < 128 * 10 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    auto changed = [&](int item, int x, int y) {
        if (Changed[item])
            Stencil(dc, kChangedPicture, left + x, top + y, mark);
    };

    const int staffEntry = FirstStaffEntry >= 0 && FirstStaffEntry < kStaffLineEntries ? FirstStaffEntry : 0;
    const COLORREF staffColour = WorkingColour(kFirstStaffLineChoice + staffEntry);
    Stencil(dc, kStaffPicture, left + 4, top + 30, staffColour);
    Stencil(dc, kClefPicture, left + 8, top + 22, staffColour);
    changed(kFirstStaffLineItem + staffEntry, 4, 70);
    changed(kBackgroundItem, 4, 4);

    // Voices 1 to 4 stems up, 5 to 8 stems down beside them; each head 3
    // pixels higher than the one before, from y = 56; the voice's number
    // over an up stem and under a down stem.
    for (int voice = 0; voice < 8; ++voice) {
        // Index 0 gives x 40, head 56, note top 36 and number at 27; index 4 gives x 51, head 44,
        // note top 41 and number at 67.
        const bool up = voice < 4;
        const int x = 40 + 25 * (voice % 4) + (up ? 0 : 11);
        const int headY = 56 - 3 * voice;
        const COLORREF colour = WorkingColour(kFirstVoiceChoice + voice);
        const int noteTop = up ? headY - 20 : headY - 3;
        Stencil(dc, up ? kNoteUpPicture : kNoteDownPicture, left + x, top + noteTop, colour);
        const int numberY = up ? noteTop - 9 : noteTop + 26;
        Stencil(dc, kFirstVoicePicture + voice, left + x + 2, top + numberY, colour);
        changed(voice, x + 8, numberY);
    }
    Stencil(dc, kInactivePicture, left + 144, top + 35, WorkingColour(kInactiveChoice));
    changed(kInactiveItem, 144, 54);
    Stencil(dc, kSymbolPicture, left + 150, top + 6, WorkingColour(kSymbolsChoice));
    changed(kSymbolsItem, 165, 6);
}

// Stamps the marked colours onto the events of every measure. It reads CurrentColors, not Working,
// so the settings must be written back first. Events receive the colour index, not an RGB value.
void ApplyScoreColors()
{
    if (!CurrentDocument || !CurrentColors)
        return;
    const ColorSettings& colours = *CurrentColors;
    for (MeasureNode* node = CurrentDocument->header.measureHead.node.next; node; node = node->next) {
        AdvanceBusyCursor();
        ForEachLive(node, [&](uint8_t* event) {
            switch (EventKind(event)) {
            case KindNote:
            case KindRest:
            case KindRawNote:
            case KindBeamGroup:
            case KindTie: {
                // The event's voice number serves directly as the item number, since items 0 to 7
                // are the voices.
                const uint8_t voice = EventVoice(event);
                if (Changed[voice])
                    SetEventColour(event, colours.choice[kFirstVoiceChoice + voice]);
                break;
            }
            case KindMark:
            case KindLyric:
            case KindChordSymbol:
                if (Changed[kSymbolsItem])
                    SetEventColour(event, colours.choice[kSymbolsChoice]);
                break;
            default:
                break;
            }
        });
    }
}

INT_PTR CALLBACK ScoreColorsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInit(dialog);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For WM_DRAWITEM wParam is the control's id; only the preview is painted here.
        if (wParam != kPreview || !item)
            return FALSE;
        PaintColorPreview(item->hDC, item->rcItem.left, item->rcItem.top);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id >= kFirstRadio && id <= kLastRadio) {
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED)
                OnRadio(dialog, id - kFirstRadio);
            return TRUE;
        }
        switch (id) {
        case kStaffLineList:
            if (code == LBN_SELCHANGE)
                OnStaffSelection(dialog);
            return TRUE;
        // The notification code is not looked at: any command from the colour button counts as a
        // pick.
        case kColourButton:
            OnColourPicked(dialog);
            return TRUE;
        case kPrefsButton:
            OnPrefsColors(dialog);
            return TRUE;
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return DialogCommonMessage(dialog, message, wParam);
        }
    }
    // The palette pointer and face index are shared with the button control, so they are reset
    // when the dialog goes.
    case WM_DESTROY:
        ColorButtonColours = nullptr;
        ColorButtonFaceIndex = -1;
        return FALSE;
    default:
        return DialogCommonMessage(dialog, message, wParam);
    }
}

int RunScoreColorsDialog()
{
    if (!CurrentDocument || !CurrentColors)
        return 0;
    // The flags are static and would otherwise carry over from the previous run.
    memset(Changed, 0, sizeof Changed);
    Working = *CurrentColors;
    const int16_t result = RunDialogWithHelp(kScoreColorsDialog, ScoreColorsDialogProc, kScoreColorsHelp);
    // Covers a cancelled dialog as well as one that could not be opened (-1); the score is left as
    // it was.
    if (result < 1)
        return 0;
    // Has to be compared before the copy below, which makes both palettes equal.
    const bool customChanged = memcmp(Working.custom, CurrentColors->custom, sizeof Working.custom) != 0;
    *CurrentColors = Working;
    ApplyScoreColors();
    CurrentDocument->header.modified = 1;
    InvalidateScore();
    if (customChanged)
        InvalidateColorPanel();
    return result;
}
