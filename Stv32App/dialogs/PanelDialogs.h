// The dialogs and colour services of the palette panels: the text prompt
// behind Edit User Expression, the system colour dialog seeded with the
// score's colours and the colour given to the selection.
#pragma once

#include <windows.h>

#include <cstdint>

struct TextStyleRecord;

// The text prompt (dialogs 2600 and 2210): the text it starts from and hands
// back (at most 64 characters and the terminator), and the text style its
// Font button edits. The dialog parameter: -1 allows line breaks, another
// nonzero value is the string id of its caption.
struct UserExpression;
constexpr int kPromptTextChars = 65;
extern wchar_t SharedPromptText[kPromptTextChars];
extern TextStyleRecord SharedTextStyle;
INT_PTR CALLBACK TextPromptDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Edit User Expression on a record: on OK (1) the text, font, size and style
// are written back and the reserved word cleared (a text beginning with a
// blank comes back empty); Cancel (0) leaves the record.
int RunUserExpressionNameDialog(UserExpression* expression);

// The Color panel's services: the system colour dialog seeded with the
// current score's sixteen colours (the chosen colour, or -1 when cancelled),
// and a colour index given to the selected objects.
int32_t ChooseCustomColor(HWND owner, COLORREF initial);
void SetSelectionColor(uint8_t colourIndex);
