// Notes > Marks: Apply Mark and Remove Marks, two dialogs that show the
// marks of the Marks 1, Marks 2 and Symbols palette panels as a grid of
// picture buttons, and Remove All Marks, which needs no dialog. All three
// change the articulation slots of the selected notes through the selection
// iterator with an undo snapshot.

#include "dialogs/Dialogs.h"

#include <cstdint>

#include "frame/Frame.h"
#include "frame/PanelTables.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Lets the user pick one mark from a grid of owner-drawn buttons, then adds it to the selected
// notes or takes it from them. Both dialog procedures keep the pressed button in
// SelectedMarkButton, which DrawMarkButton compares with its own item to draw it sunken or raised.
// The position and the mark code go into globals, and RunMarkCommand has the selection iterator
// run a callback that reads them, so they must be set before that call. The page is laid out again
// after the iterator returns.
uint16_t SelectedMarkButton = kNoMarkButton;
uint8_t MarkCommandCode = 0;
// 0 when no side is forced, 1 for the top, 2 for the bottom, as PositionFromRadios returns it.
uint8_t ApplyMarkPosition = 0;
uint8_t RemoveMarkPosition = 0;

namespace {

constexpr uint16_t kRemoveMarksDialog = 886;
constexpr uint16_t kApplyMarkDialog = 887;
constexpr uint16_t kRemoveMarksOperation = 36;
constexpr uint16_t kAddMarksOperation = 37;

// The three groups of mark buttons, each standing for the tools of one
// palette panel in the panel's order.
struct MarkGroup {
    int firstControl;
    int count;
    const PaletteButton* buttons;
    const PanelFace* faces;
};
// The buttons and faces of a group are parallel tables: one index picks both the tool and its
// picture, so count must not exceed the length of either. Control 2735 has index 3 in the third
// group, whose last control is 2753, since 2732 + 22 = 2754 is already outside.
const MarkGroup kMarkGroups[] = {
    {kFirstMarkButton, 20, Marks1Buttons, Marks1Faces},
    {kFirstMarkButton + 20, 21, Marks2Buttons, Marks2Faces},
    {2732, 22, SymbolsButtons, SymbolsFaces},
};
constexpr int kAccentButton = 2710;
constexpr int kAllTypesBox = 2727;
constexpr int kApplyDefault = 2661;
constexpr int kRemoveAnywhere = 2685;
constexpr int kForceTop = 2660;
constexpr int kForceBottom = 2662;

// Sets index only when a group holds the control; otherwise it returns null and leaves index as it
// was.
const MarkGroup* GroupOf(int control, int* index)
{
    for (const MarkGroup& group : kMarkGroups) {
        if (control >= group.firstControl && control < group.firstControl + group.count) {
            *index = control - group.firstControl;
            return &group;
        }
    }
    return nullptr;
}

// The third choice of each dialog, kApplyDefault or kRemoveAnywhere, is not tested for: whatever
// is not a forced side gives 0.
uint8_t PositionFromRadios(HWND dialog)
{
    if (IsDlgButtonChecked(dialog, kForceTop) == BST_CHECKED)
        return 1;
    if (IsDlgButtonChecked(dialog, kForceBottom) == BST_CHECKED)
        return 2;
    return 0;
}

// Invalidates without erasing, because the WM_DRAWITEM that follows fills the button's face
// itself. A control the dialog lacks is passed over.
void RepaintButton(HWND dialog, int control)
{
    if (HWND button = GetDlgItem(dialog, control))
        InvalidateRect(button, nullptr, FALSE);
}

// Paints a mark button: the palette tool's face centred in the item, pressed
// when it is the selected mark, and a focus rectangle 2 units inside its edge.
void DrawMarkButton(const DRAWITEMSTRUCT* item)
{
    int index = 0;
    const MarkGroup* group = GroupOf(static_cast<int>(item->CtlID), &index);
    if (!group)
        return;
    const RECT& rect = item->rcItem;
    if (item->itemAction & ODA_DRAWENTIRE) {
        const bool selected = item->CtlID == SelectedMarkButton;
        FillButtonFace(&rect, selected ? 0 : 1, item->hDC);
        Draw3DFrame(&rect, item->hDC, selected ? 0 : 1);
        // The face as the panel draws it on its own button, moved so that the
        // panel button's rectangle is centred in the item (one unit down and
        // right while pressed).
        PaletteButton face = group->buttons[index];
        // In an item 30 wide a panel button 20 wide starts 5 from the left edge, or 6 while
        // pressed.
        const int width = face.right - face.left;
        const int height = face.bottom - face.top;
        const int left = rect.left + (rect.right - rect.left - width) / 2 + (selected ? 1 : 0);
        const int top = rect.top + (rect.bottom - rect.top - height) / 2 + (selected ? 1 : 0);
        face.left = left;
        face.right = left + width;
        // The title height comes off top and bottom because the panel's drawing counts its buttons
        // from below the palette title; otherwise the face would sit too low by that height.
        face.top = top - kPaletteTitleHeight;
        face.bottom = top + height - kPaletteTitleHeight;
        // The device context is the button's own, so the text settings changed for the ink are
        // saved here and put back afterwards.
        const int mode = SetBkMode(item->hDC, TRANSPARENT);
        const COLORREF colour = SetTextColor(item->hDC, RGB(0, 0, 0));
        const UINT align = SetTextAlign(item->hDC, TA_LEFT | TA_BASELINE);
        DrawPanelFaceInk(item->hDC, face, group->faces[index]);
        SetTextAlign(item->hDC, align);
        SetTextColor(item->hDC, colour);
        SetBkMode(item->hDC, mode);
    }
    // DrawFocusRect inverts pixels, so a second call at the same place erases the first. A pure
    // focus action therefore draws the rectangle when focus arrives and removes it when focus
    // leaves, without painting the face again.
    if ((item->itemState & ODS_FOCUS) || item->itemAction == ODA_FOCUS) {
        RECT focus = rect;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(item->hDC, &focus);
    }
    SelectStockObjects(item->hDC);
}

// Marks moved or went: the document is modified, the page laid out again and
// the score repainted.
void RelayoutAfterMarks()
{
    if (CurrentDocument)
        CurrentDocument->header.modified = 1;
    LayOutPageSystems(0);
    if (CurrentView)
        PositionPageStaves(CurrentView->currentPage);
    InvalidateScore();
}

// The argument reaches the callback unchanged; for RemoveMarksCallback it chooses between one mark
// (1) and whole slots (0). All of IteratorParams must be filled before ApplyToSelection reads it,
// and measureCallback is cleared so that none from an earlier command runs.
void RunMarkCommand(uint16_t operation, EventCallback callback, uint16_t argument)
{
    IteratorParams.operation = operation;
    IteratorParams.argument = argument;
    IteratorParams.eventCallback = callback;
    IteratorParams.measureCallback = nullptr;
    IteratorParams.voiceFilter = ViewVoiceFilter();
    ApplyToSelection(1);
    RelayoutAfterMarks();
}

} // namespace

// Both dialogs also use this to tell a mark button from their other controls, which give
// kNoMarkCode.
uint8_t MarkButtonCode(int control)
{
    int index = 0;
    const MarkGroup* group = GroupOf(control, &index);
    return group ? static_cast<uint8_t>(group->buttons[index].code) : kNoMarkCode;
}

void ApplyMarkCallback(uint8_t* event, uint16_t argument)
{
    (void)argument;
    if (event && EventKind(event) == KindNote)
        PlaceArticulation(event, ApplyMarkPosition, MarkCommandCode);
}

void RemoveMarksCallback(uint8_t* event, uint16_t argument)
{
    if (!event || EventKind(event) != KindNote)
        return;
    if (argument == 1) {
        // No mark was chosen since Remove Marks opened: nothing to remove.
        if (MarkCommandCode != kNoMarkCode)
            RemoveArticulation(event, MarkCommandCode, RemoveMarkPosition);
        return;
    }
    // Without a chosen mark, slots are emptied by clearing their bits in byte 14: 0x80 for
    // position 1, 0x40 for position 2, both for 0. With 0xC5 in the byte, position 1 leaves 0x45
    // and position 0 leaves 0x05; the low six bits are kept.
    uint8_t slots = 0;
    if (RemoveMarkPosition == 0 || RemoveMarkPosition == 1)
        slots |= 0x80;
    if (RemoveMarkPosition == 0 || RemoveMarkPosition == 2)
        slots |= 0x40;
    event[14] = static_cast<uint8_t>(event[14] & ~slots);
}

INT_PTR CALLBACK ApplyMarkDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // A mark chosen earlier stays selected, even one chosen in Remove Marks, as both dialogs
        // share the variable. Values outside the mark buttons fall back to the accent.
        if (SelectedMarkButton < kFirstMarkButton || SelectedMarkButton > kLastMarkButton)
            SelectedMarkButton = kAccentButton;
        CheckRadioButton(dialog, kForceTop, kForceBottom, kApplyDefault);
        return TRUE;
    case WM_DRAWITEM:
        DrawMarkButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        if (MarkButtonCode(control) != kNoMarkCode) {
            const uint16_t previous = SelectedMarkButton;
            SelectedMarkButton = static_cast<uint16_t>(control);
            // Both buttons need painting: the old one to rise and the new one to sink.
            // DrawMarkButton finds the new choice already stored when it is called.
            if (previous != kNoMarkButton)
                RepaintButton(dialog, previous);
            RepaintButton(dialog, control);
            return TRUE;
        }
        switch (control) {
        case IDOK:
            ApplyMarkPosition = PositionFromRadios(dialog);
            MarkCommandCode = MarkButtonCode(SelectedMarkButton);
            RunMarkCommand(kAddMarksOperation, ApplyMarkCallback, 0);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

INT_PTR CALLBACK RemoveMarksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Each opening starts with no mark and All types checked. Clearing the code as well lets
        // RemoveMarksCallback recognise that no mark was chosen.
        SelectedMarkButton = kNoMarkButton;
        MarkCommandCode = kNoMarkCode;
        CheckRadioButton(dialog, kForceTop, kRemoveAnywhere, kRemoveAnywhere);
        CheckDlgButton(dialog, kAllTypesBox, BST_CHECKED);
        return TRUE;
    case WM_DRAWITEM:
        DrawMarkButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        if (MarkButtonCode(control) != kNoMarkCode) {
            // A selected mark and a checked All types box exclude each other. The first mark
            // picked unchecks the box; a later one just has to raise the button before it.
            if (SelectedMarkButton != kNoMarkButton)
                RepaintButton(dialog, SelectedMarkButton);
            else
                CheckDlgButton(dialog, kAllTypesBox, BST_UNCHECKED);
            SelectedMarkButton = static_cast<uint16_t>(control);
            MarkCommandCode = MarkButtonCode(control);
            RepaintButton(dialog, control);
            return TRUE;
        }
        switch (control) {
        case kAllTypesBox:
            // The other half of that exclusion: clicking All types raises the selected mark
            // button.
            if (SelectedMarkButton != kNoMarkButton) {
                const uint16_t previous = SelectedMarkButton;
                SelectedMarkButton = kNoMarkButton;
                RepaintButton(dialog, previous);
            }
            return TRUE;
        case IDOK:
            RemoveMarkPosition = PositionFromRadios(dialog);
            // The box decides how the callback works: checked gives 0, clearing slots by position,
            // and unchecked gives 1, removing the chosen mark code.
            RunMarkCommand(kRemoveMarksOperation, RemoveMarksCallback,
                           IsDlgButtonChecked(dialog, kAllTypesBox) == BST_CHECKED ? 0 : 1);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int RunApplyMarkDialog()
{
    return RunDialogWithHelp(kApplyMarkDialog, ApplyMarkDialogProc, kNoHelpTopic);
}

int RunRemoveMarksDialog()
{
    return RunDialogWithHelp(kRemoveMarksDialog, RemoveMarksDialogProc, kNoHelpTopic);
}

void RemoveAllMarks()
{
    RunMarkCommand(kRemoveMarksOperation, RemoveMarksCallback, 0);
}
