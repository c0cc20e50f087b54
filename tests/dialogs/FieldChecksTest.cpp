// Range checks of dialog fields, on a real dialog's edit field: an entry out
// of range is replaced by the nearer bound, selected and focused.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "dialogs/Dialogs.h"
#include "render/Render.h"

namespace {

// Runs ClampDlgItemInt on an edit field of a real modeless dialog. Each table row puts a text into
// the field and checks the returned side (-1 below, 1 above, 0 in range), the text left behind
// and, after a correction, that the whole text is selected. The rows share one dialog, so each
// begins by overwriting what the row before left.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

std::wstring FieldText(HWND dialog, int field)
{
    wchar_t text[64] = L"";
    GetDlgItemTextW(dialog, field, text, 64);
    return text;
}

TEST(ClampDlgItemIntTest, OutOfRangeEntriesTakeTheNearerBound)
{
    // The Page Setup template's notation size field is a plain number field.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPageSetupTemplate), nullptr,
                                     PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    const int field = kNotationSizeField;
    // The rows include a minus sign and letters, which a digits-only field refuses from the
    // keyboard, so that style is taken off first.
    SetWindowLongPtrW(GetDlgItem(dialog, field), GWL_STYLE,
                      GetWindowLongPtrW(GetDlgItem(dialog, field), GWL_STYLE) & ~ES_NUMBER);
    struct Case {
        const wchar_t* typed;
        int16_t minimum, maximum;
        int result;
        const wchar_t* shown;
    };
    // An empty or non-numeric entry counts as below the minimum. 70000 does not fit in 16 bits and
    // must still be reported as above 1000.
    const Case cases[] = {
        {L"", 1, 999, -1, L"1"},
        {L"1500", 1, 999, 1, L"999"},
        {L"42", 1, 999, 0, L"42"},
        {L"abc", 1, 999, -1, L"1"},
        {L"-5", -10, 10, 0, L"-5"},
        {L"-50", -10, 10, -1, L"-10"},
        {L"70000", 1, 1000, 1, L"1000"},
        {L"1000", 1, 1000, 0, L"1000"},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dialog, field, c.typed);
        EXPECT_EQ(ClampDlgItemInt(dialog, field, c.minimum, c.maximum), c.result) << "typed '" << std::string(c.typed, c.typed + wcslen(c.typed)) << "'";
        EXPECT_EQ(FieldText(dialog, field), c.shown);
        if (c.result != 0) {
            // The starting values 1 and 0 differ from the expected ones, so the checks pass only
            // if the message filled both in.
            DWORD start = 1, end = 0;
            SendDlgItemMessageW(dialog, field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, static_cast<DWORD>(wcslen(c.shown)));
        }
    }
    DestroyWindow(dialog);
}

} // namespace
