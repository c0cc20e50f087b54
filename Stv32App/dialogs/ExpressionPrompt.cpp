// The text prompt of the Edit User Expression dialog: one text of up to 64
// characters and, through its Font button, the text style the expression is
// drawn in.

#include "dialogs/PanelDialogs.h"

#include "dialogs/Dialogs.h"

#include <cwchar>

#include "frame/Frame.h"

// Runs a modal text prompt and carries a user expression through it. RunUserExpressionNameDialog
// copies the expression into the two shared variables, the dialog procedure edits those, and the
// results go back only when the dialog ends with 1. Cancel therefore leaves the expression as it
// was, even after a font was chosen. The variables must be filled before the dialog starts,
// because WM_INITDIALOG shows the text it finds there.
wchar_t SharedPromptText[kPromptTextChars];
TextStyleRecord SharedTextStyle;

namespace {

constexpr int kUserExpressionDialog = 2210;
constexpr int kUserExpressionHelpTopic = 152;
constexpr int kPromptField = 1051;
constexpr int kFontButton = 1002;
constexpr int kHelpButton = 9;
constexpr int kNoteField = 1003;

} // namespace

INT_PTR CALLBACK TextPromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND field = GetDlgItem(dialog, kPromptField);
        SetDlgItemTextW(dialog, kPromptField, SharedPromptText);
        // The value -1 marks the user expression prompt: Enter may then break a line inside the
        // field, and the length is limited. Another nonzero value is the number of a string that
        // becomes the caption; 0 leaves the template's caption alone.
        if (static_cast<int>(lParam) == -1) {
            if (field)
                SetWindowLongW(field, GWL_STYLE, GetWindowLongW(field, GWL_STYLE) | ES_WANTRETURN);
            SendDlgItemMessageW(dialog, kPromptField, EM_LIMITTEXT, kPromptTextChars - 1, 0);
        } else if (lParam != 0) {
            wchar_t caption[128];
            if (LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(lParam), caption, 128) > 0)
                SetWindowTextW(dialog, caption);
        }
        if (HWND note = GetDlgItem(dialog, kNoteField); note && SmallUiFont)
            SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(SmallUiFont), FALSE);
        if (field) {
            SendMessageW(field, EM_SETSEL, 0, -1);
            SetFocus(field);
        }
        // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its own
        // default control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            GetDlgItemTextW(dialog, kPromptField, SharedPromptText, kPromptTextChars);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case kFontButton:
            ChooseTextFont(dialog, &SharedTextStyle);
            return TRUE;
        case kHelpButton:
            PostDialogHelp();
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DialogCommonMessage(dialog, message, wParam);
}

int RunUserExpressionNameDialog(UserExpression* expression)
{
    if (!expression)
        return 0;
    SharedTextStyle = TextStyleRecord{expression->font, expression->size, expression->style, expression->reserved, 0};
    wmemcpy(SharedPromptText, expression->text, 64);
    // The 64 characters of an expression may fill their array without a NUL, so the shared copy is
    // ended here before it is used as a string.
    SharedPromptText[64] = 0;
    const int16_t result = RunDialogWithHelp(kUserExpressionDialog, TextPromptDialogProc, kUserExpressionHelpTopic,
                                             nullptr, -1);
    if (result != 1)
        return 0;
    expression->font = SharedTextStyle.font;
    expression->size = SharedTextStyle.size;
    expression->style = SharedTextStyle.style;
    expression->reserved = 0;
    // A text that begins with a blank is no expression.
    if (SharedPromptText[0] == L' ')
        SharedPromptText[0] = 0;
    wmemset(expression->text, 0, 64);
    // A full 64 characters are stored without a NUL, which is why the way in adds one.
    wcsncpy(expression->text, SharedPromptText, 64);
    return 1;
}
