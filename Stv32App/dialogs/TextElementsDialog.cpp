// Score > Text Elements: the score's page texts (title, instructions,
// composer, two headers, two footers and the copyright notice), edited on a
// work copy of the twenty text items; OK measures the changed elements and
// writes the copy back. The last step of the New Score wizard.

#include "dialogs/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

// Runs the text elements dialog on static state: a work copy of the text items, one changed flag
// per element and the line last focused. The fields show one element at a time, so its entries are
// stored into the work copy before another is shown and again on OK. An unchanged element is not
// stored or measured again. The score's own items are overwritten only after the dialog has ended
// with 1, so Cancel just leaves the copy behind. The element chosen here stays chosen for the next
// opening.
int32_t TextElementShown = kTitleElement;

namespace {

constexpr uint16_t kTextElementsDialog = 1510;
constexpr uint32_t kTextElementsHelp = 238;

constexpr int kFirstElementRadio = 1511;
constexpr int kFirstLineField = 1520;
constexpr int kLineFields = 6;
constexpr int kLeftRadio = 1526;
constexpr int kCenterRadio = 1527;
constexpr int kRightRadio = 1528;
constexpr int kFlipBox = 1529;
constexpr int kStartPageField = 1530;
constexpr int kPageOffsetField = 1531;
constexpr int kPageTagButton = 1532;
constexpr int kDateTagButton = 1533;
constexpr int kTimeTagButton = 1534;
constexpr int kFirstHeaderControl = 1526;
constexpr int kLastHeaderControl = 1537;
constexpr int kFontButton = 1002;
constexpr unsigned kFirstTagString = 10820;   // "#P", "#D", "#T"
constexpr unsigned kStaffSheetTitle = 10601;

// The three values equal the Windows alignment flags TA_LEFT, TA_CENTER and TA_RIGHT.
constexpr uint16_t kJustifyLeft = 0;
constexpr uint16_t kJustifyCenter = 6;
constexpr uint16_t kJustifyRight = 2;
constexpr uint16_t kItalic = 2;

// An element is a run of consecutive text items, one per line. lines must not exceed kLineFields,
// since each line needs its own edit field. Headers and footers have a single line, and the code
// that shows and stores their properties relies on that by using firstItem alone.
struct ElementInfo {
    int firstItem;
    int lines;
    int limit;
    bool headerOrFooter;
    uint8_t atBottom;
};

// By element, in the order of the radio buttons 1511-1518.
constexpr ElementInfo kElements[kTextElementCount] = {
    {kTitleItem, 3, 63, false, 0},          // "&Score Title (Center)"
    {kInstructionsItem, 3, 63, false, 0},   // "&Instructions (Left Title)"
    {kHeader1Item, 1, 63, true, 0},         // "H&eader 1"
    {kFooter1Item, 1, 63, true, 1},         // "F&ooter 1"
    {kComposerItem, 4, 63, false, 0},       // "Co&mposer (Right Title)"
    {kHeader2Item, 1, 63, true, 0},         // "He&ader 2"
    {kFooter2Item, 1, 63, true, 1},         // "Footer &2"
    {kCopyrightItem, 6, 128, false, 0},     // "Cop&yright Notice"
};

ScoreTextItem WorkItems[kScoreTextItems];
bool ElementChanged[kTextElementCount];
// Set when a line field gains the focus and not cleared when it loses it, so the Font button,
// which takes the focus when clicked, still knows which line was meant.
int FocusedLine = 0;
// Set while the dialog fills its own controls.
bool Filling = false;

int ShownElement()
{
    // The result indexes kElements and ElementChanged, while TextElementShown can be set from
    // outside this code, hence the clamp.
    return std::clamp<int>(TextElementShown, 0, kTextElementCount - 1);
}

bool IsLineField(int id)
{
    return id >= kFirstLineField && id < kFirstLineField + kLineFields;
}

// Covers the controls whose values belong to the item, 1526 to 1531. The tag buttons that follow
// are shown and hidden with them but are handled as commands of their own.
bool IsHeaderProperty(int id)
{
    return id >= kLeftRadio && id <= kPageOffsetField;
}

int16_t SignedField(HWND dialog, int field)
{
    BOOL number = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, field, &number, TRUE));
    // An empty or non-numeric field counts as 0. The clamp comes before the narrowing, so 40000
    // becomes 32767 instead of wrapping to a negative number.
    return static_cast<int16_t>(number ? std::clamp(value, -32768, 32767) : 0);
}

// The style record carries the item's justification in word4 and its line height in word5.
// ChooseTextFont rewrites word5 but leaves word4 alone, so a font change keeps the justification.
TextStyleRecord ItemStyle(const ScoreTextItem& item)
{
    return {item.font, item.size, item.style, item.justify, item.lineHeight};
}

void SetItemStyle(ScoreTextItem& item, const TextStyleRecord& style)
{
    item.font = style.font;
    item.size = style.size;
    item.style = style.style;
    item.justify = style.word4;
    item.lineHeight = style.word5;
}

} // namespace

void ShowTextElement(HWND dialog, int element)
{
    element = std::clamp(element, 0, kTextElementCount - 1);
    const ElementInfo& info = kElements[element];
    // Setting a field's text makes it send EN_CHANGE at once. Without this flag, merely showing an
    // element would mark it as changed.
    Filling = true;
    for (int line = 0; line < kLineFields; ++line) {
        HWND field = GetDlgItem(dialog, kFirstLineField + line);
        const bool shown = line < info.lines;
        // The limit only stops typing and pasting; it does not shorten text set by the program.
        SendMessageW(field, EM_LIMITTEXT, static_cast<WPARAM>(info.limit), 0);
        SetWindowTextW(field, shown ? WorkItems[info.firstItem + line].text : L"");
        ShowWindow(field, shown ? SW_SHOW : SW_HIDE);
    }
    for (int id = kFirstHeaderControl; id <= kLastHeaderControl; ++id)
        ShowWindow(GetDlgItem(dialog, id), info.headerOrFooter ? SW_SHOW : SW_HIDE);
    if (info.headerOrFooter) {
        const ScoreTextItem& item = WorkItems[info.firstItem];
        const int radio = item.justify == kJustifyLeft     ? kLeftRadio
                          : item.justify == kJustifyCenter ? kCenterRadio
                                                           : kRightRadio;
        CheckRadioButton(dialog, kLeftRadio, kRightRadio, radio);
        CheckDlgButton(dialog, kFlipBox, item.flip ? BST_CHECKED : BST_UNCHECKED);
        // Page numbers are stored from 0 and shown from 1: a stored 2 appears as 3, and storing
        // subtracts the 1 again.
        SetDlgItemInt(dialog, kStartPageField, static_cast<UINT>(item.firstPage + 1), TRUE);
        SetDlgItemInt(dialog, kPageOffsetField, static_cast<UINT>(item.pageOffset), TRUE);
    }
    CheckRadioButton(dialog, kFirstElementRadio, kFirstElementRadio + kTextElementCount - 1,
                     kFirstElementRadio + element);
    Filling = false;
}

int MeasureTextElementLine(HWND dialog, int field, ScoreTextItem& item, int maximum, int* widest, bool rightTitle)
{
    // Leaves room for the terminating null in the item's text array, whatever limit the caller
    // passes. The read below therefore asks for maximum + 1 characters, as that count includes the
    // null.
    maximum = std::clamp(maximum, 0, static_cast<int>(sizeof item.text / sizeof item.text[0]) - 1);
    wmemset(item.text, 0, sizeof item.text / sizeof item.text[0]);
    GetDlgItemTextW(dialog, field, item.text, maximum + 1);
    const int length = static_cast<int>(wcslen(item.text));
    int width = 0;
    HDC dc = GetDC(nullptr);
    if (dc) {
        HFONT previous = SelectScoreFont(static_cast<int16_t>(item.font), dc, static_cast<int16_t>(item.size),
                                         item.style);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc, &metrics)) {
            // Taken even when the line is empty, so a blank line keeps its height and pushes the
            // following lines down, although its width is 0.
            item.baseline = static_cast<uint16_t>(metrics.tmAscent);
            item.lineHeight = static_cast<uint16_t>(metrics.tmHeight + metrics.tmExternalLeading);
        }
        SIZE extent{};
        if (length > 0 && GetTextExtentPoint32W(dc, item.text, length, &extent))
            width = extent.cx;
        // An italic right title leans out past its measured width.
        if (rightTitle && (item.style & kItalic))
            width += metrics.tmAveCharWidth / 2;
        if (previous)
            SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
    }
    // Keeps a running maximum over the calls for one element; the caller starts it at 0.
    if (widest)
        *widest = std::max(*widest, width);
    return width;
}

// Reads the controls, so it must run while they still show the element named by TextElementShown,
// before that index changes or the fields are refilled.
void StoreTextElement(HWND dialog)
{
    const int element = ShownElement();
    if (!ElementChanged[element])
        return;
    const ElementInfo& info = kElements[element];
    int widest = 0;
    int above = 0;
    for (int line = 0; line < info.lines; ++line) {
        ScoreTextItem& item = WorkItems[info.firstItem + line];
        MeasureTextElementLine(dialog, kFirstLineField + line, item, info.limit, &widest,
                               element == kComposerElement);
        // Turns the line's own ascent into an offset from the top of the element by adding the
        // heights of the lines above. With an ascent of 16 and a height of 20 on each line, the
        // baselines become 16, 36 and 56.
        item.baseline = static_cast<uint16_t>(item.baseline + above);
        above += item.lineHeight;
    }
    // Every line keeps the width of the element's widest line: the page
    // places the left and right titles by it.
    for (int line = 0; line < info.lines; ++line)
        WorkItems[info.firstItem + line].width = static_cast<uint16_t>(widest);
    if (info.headerOrFooter) {
        ScoreTextItem& item = WorkItems[info.firstItem];
        item.atBottom = info.atBottom;
        item.flip = IsDlgButtonChecked(dialog, kFlipBox) == BST_CHECKED ? 1 : 0;
        item.firstPage = static_cast<int16_t>(SignedField(dialog, kStartPageField) - 1);
        item.pageOffset = SignedField(dialog, kPageOffsetField);
        item.justify = IsDlgButtonChecked(dialog, kLeftRadio) == BST_CHECKED     ? kJustifyLeft
                       : IsDlgButtonChecked(dialog, kCenterRadio) == BST_CHECKED ? kJustifyCenter
                                                                                 : kJustifyRight;
    }
    ElementChanged[element] = false;
}

namespace {

void OpenTextElements(HWND dialog)
{
    std::fill(std::begin(ElementChanged), std::end(ElementChanged), false);
    FocusedLine = 0;
    ShowTextElement(dialog, ShownElement());
    SetFocus(GetDlgItem(dialog, kFirstLineField));
    SendDlgItemMessageW(dialog, kFirstLineField, EM_SETSEL, 0, -1);
}

void InsertTag(HWND dialog, int which)
{
    wchar_t tag[8] = L"";
    // The tag strings follow the order of the page, date and time buttons, so which is 0 to 2 and
    // picks string 10820, 10821 or 10822.
    if (LoadStringW(GetModuleHandleW(nullptr), kFirstTagString + static_cast<unsigned>(which), tag, 8) <= 0)
        return;
    // Replaces the selection, or inserts at the caret when nothing is selected. The first field
    // suffices because the tag buttons are shown only for one-line headers and footers.
    SendDlgItemMessageW(dialog, kFirstLineField, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(tag));
    ElementChanged[ShownElement()] = true;
}

void ChooseLineFont(HWND dialog)
{
    const ElementInfo& info = kElements[ShownElement()];
    const int line = std::clamp(FocusedLine, 0, info.lines - 1);
    ScoreTextItem& item = WorkItems[info.firstItem + line];
    TextStyleRecord style = ItemStyle(item);
    if (!ChooseTextFont(dialog, &style))
        return;
    SetItemStyle(item, style);
    if (line == 0)
        for (int other = 1; other < info.lines; ++other)
            SetItemStyle(WorkItems[info.firstItem + other], style);
    ElementChanged[ShownElement()] = true;
}

void EndTextElements(HWND dialog, int result)
{
    if (result == 1) {
        // Only the element on show can still hold unstored changes, as the others were stored when
        // the user switched away. It must happen before EndDialog, while the fields can be read.
        StoreTextElement(dialog);
        if (CurrentDocument)
            CurrentDocument->header.modified = 1;
        if (NewScoreWizardFlag)
            ShowToolWindow(kStaffSheetWindow, kStaffSheetTitle, 1);
    }
    // Cleared on Cancel too, so a wizard run that stops here does not affect a later opening from
    // the menu.
    NewScoreWizardFlag = 0;
    ResetSelection(0);
    EndDialog(dialog, result);
}

} // namespace

INT_PTR CALLBACK TextElementsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OpenTextElements(dialog);
        // FALSE because OpenTextElements has already set the focus; TRUE would let Windows move it
        // to the default control.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id >= kFirstElementRadio && id < kFirstElementRadio + kTextElementCount) {
            if (code == BN_CLICKED && !Filling && id - kFirstElementRadio != ShownElement()) {
                // Stores under the old index first. Changing TextElementShown earlier would write
                // the visible texts into the newly chosen element's items.
                StoreTextElement(dialog);
                TextElementShown = id - kFirstElementRadio;
                ShowTextElement(dialog, TextElementShown);
                FocusedLine = 0;
                SetFocus(GetDlgItem(dialog, kFirstLineField));
            }
            return TRUE;
        }
        if (IsLineField(id)) {
            if (code == EN_SETFOCUS)
                FocusedLine = id - kFirstLineField;
            else if (code == EN_CHANGE && !Filling)
                ElementChanged[ShownElement()] = true;
            return TRUE;
        }
        if (IsHeaderProperty(id)) {
            if (!Filling && (code == EN_CHANGE || code == BN_CLICKED))
                ElementChanged[ShownElement()] = true;
            return TRUE;
        }
        switch (id) {
        case kPageTagButton:
        case kDateTagButton:
        case kTimeTagButton:
            InsertTag(dialog, id - kPageTagButton);
            return TRUE;
        case kFontButton:
            ChooseLineFont(dialog);
            return TRUE;
        case IDOK:
            EndTextElements(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndTextElements(dialog, 0);
            return TRUE;
        default:
            return DialogCommonMessage(dialog, message, wParam);
        }
    }
    default:
        return DialogCommonMessage(dialog, message, wParam);
    }
}

int RunTextElementsDialog()
{
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    // Must precede the dialog, whose WM_INITDIALOG handler already fills the fields from
    // WorkItems.
    memcpy(WorkItems, CurrentSettings->items, sizeof WorkItems);
    const int16_t result = RunDialogWithHelp(kTextElementsDialog, TextElementsDialogProc, kTextElementsHelp);
    // The settings pointer is tested again because the dialog runs its own message loop between
    // the two copies.
    if (result == 1 && CurrentSettings) {
        memcpy(CurrentSettings->items, WorkItems, sizeof WorkItems);
        InvalidateScore();
    }
    return result;
}
