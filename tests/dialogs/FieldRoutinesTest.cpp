// The field readers, writers and range checks of every dialog, on a small
// dialog built in memory: one number field and the swing amount field.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../common/DialogTemplate.h"
#include "dialogs/BeepSeam.h"
#include "dialogs/Dialogs.h"

namespace {

// Exercises the field helpers on a dialog with two edit fields built from a template in memory.
// The fixture creates and shows the dialog and swaps the field beep for a counter until TearDown
// puts the previous one back. The tests set a field's text or value, call a helper and read the
// result through Text and Selection. The beep counter is shared by the whole file and has to be
// zeroed before each check. The filter string test needs no dialog and works on a plain buffer.
constexpr int kField = 100;
constexpr int kSwingField = 2011;

// A dialog template in memory: a caption and two edit fields.
std::vector<WORD> FieldDialogTemplate()
{
    DialogTemplate t(WS_POPUP | WS_CAPTION, {10, 10, 120, 60}, 2, L"Fields");
    // 0x0081 is the predefined class atom for an edit control in a dialog template. The two fields
    // differ only in their identifier and vertical position, 10 against 30.
    for (int id : {kField, kSwingField})
        t.Add(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
              {10, static_cast<WORD>(id == kField ? 10 : 30), 80, 12}, static_cast<WORD>(id), WORD{0x0081}, L"");
    return t.words();
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

int Beeps = 0;
// Takes the place of the real beep: it makes no sound and only counts, so a test can tell one beep
// from none or several.
BOOL WINAPI CountBeep(UINT)
{
    ++Beeps;
    return TRUE;
}

// Cuts each wide character to one byte, which keeps ASCII intact; it serves the failure messages,
// not the comparisons.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The test framework builds a new fixture for each test, so no field text carries over between
// tests. The layout member is filled before SetUp passes its words on as a DLGTEMPLATE.
struct FieldFixture : ::testing::Test {
    HWND dialog = nullptr;
    BeepProc previous = nullptr;
    std::vector<WORD> layout = FieldDialogTemplate();

    void SetUp() override
    {
        dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                            reinterpret_cast<const DLGTEMPLATE*>(layout.data()), nullptr,
                                            PlainDialog, 0);
        ASSERT_NE(dialog, nullptr);
        // The dialog is shown and brought to the front because the tests move the keyboard focus
        // between its fields and compare it afterwards.
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        // The returned routine is kept so that TearDown can put it back before the next test.
        previous = SetFieldBeepProc(CountBeep);
        Beeps = 0;
    }
    void TearDown() override
    {
        SetFieldBeepProc(previous);
        DestroyWindow(dialog);
    }
    std::wstring Text(int field = kField) const
    {
        wchar_t text[128] = L"";
        GetDlgItemTextW(dialog, field, text, 128);
        return text;
    }
    // Start and end of the selection as character positions; equal values mean a caret with
    // nothing selected.
    std::pair<DWORD, DWORD> Selection(int field = kField) const
    {
        DWORD start = 0, end = 0;
        SendDlgItemMessageW(dialog, field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
};

// Every range check on one table: what is typed, the range, the result, the
// text afterwards and whether the sound played.
TEST_F(FieldFixture, RangeChecksCorrectInPlace)
{
    enum Check { kInt, kIntOrDash, kAllowDash, kPitch, kTenths };
    struct Case {
        Check check;
        const wchar_t* typed;
        int minimum, maximum;
        int result;
        const wchar_t* shown;
        bool beep;
    };
    // An empty field is corrected silently, while the other corrections beep. A dash is accepted
    // when the range reaches down to 0 and refused when it starts at 1. Pitches count C-2 as 0, so
    // G8 is 10 * 12 + 7 = 127, G#8 is 128 and too high, and Cb-2 is -1 and too low. The range
    // columns of the pitch rows are not passed on, since ClampDlgItemPitch takes no bounds.
    const Case cases[] = {
        {kInt, L"", 1, 999, -1, L"1", false},
        {kInt, L"1500", 1, 999, 1, L"999", true},
        {kInt, L"42", 1, 999, 0, L"42", false},
        {kInt, L"-50", -10, 10, -1, L"-10", true},
        {kIntOrDash, L"-", 0, 10, 0, L"-", false},
        {kIntOrDash, L"12", 0, 10, 1, L"10", true},
        {kIntOrDash, L"", 2, 10, -1, L"2", false},
        {kIntOrDash, L"-", 1, 10, -1, L"1", true},
        {kIntOrDash, L"abc", 0, 10, 0, L"abc", false},
        {kAllowDash, L"-", 0, 10, 0, L"-", false},
        {kAllowDash, L"-", 1, 10, -1, L"1", true},
        {kAllowDash, L"11", 0, 10, 1, L"10", true},
        {kAllowDash, L"-20", -12, 12, -1, L"-12", true},
        {kAllowDash, L"-3", -12, 12, 0, L"-3", false},
        {kPitch, L"C3", 0, 127, 0, L"C3", false},
        {kPitch, L"G8", 0, 127, 0, L"G8", false},
        {kPitch, L"G#8", 0, 127, 1, L"127", true},
        {kPitch, L"Cb-2", 0, 127, -1, L"0", true},
        {kPitch, L"200", 0, 127, 1, L"127", true},
        {kTenths, L"80", 50, 75, 1, L"75.0", true},
        {kTenths, L"12.3", 50, 75, -1, L"50.0", true},
        {kTenths, L"62.5", 50, 75, 0, L"62.5", false},
        {kTenths, L"", 50, 75, -1, L"50.0", false},
    };
    for (const Case& c : cases) {
        // ClampDlgItemTenths takes no field identifier, so its rows must use the swing amount
        // field.
        const int field = c.check == kTenths ? kSwingField : kField;
        SetDlgItemTextW(dialog, field, c.typed);
        // The focus starts on the other field, so finding it on the checked one later shows that
        // the range check moved it.
        SetFocus(GetDlgItem(dialog, field == kField ? kSwingField : kField));
        Beeps = 0;
        int result = 0;
        switch (c.check) {
        case kInt: result = ClampDlgItemInt(dialog, field, c.minimum, c.maximum); break;
        case kIntOrDash: result = ClampDlgItemIntOrDash(dialog, field, c.minimum, c.maximum); break;
        case kAllowDash: result = ClampDlgItemIntAllowDash(dialog, field, c.minimum, c.maximum); break;
        case kPitch: result = ClampDlgItemPitch(dialog, field); break;
        case kTenths:
            result = ClampDlgItemTenths(dialog, static_cast<float>(c.minimum), static_cast<float>(c.maximum));
            break;
        }
        const std::string row = "check " + std::to_string(c.check) + " typed '" + Narrow(c.typed) + "'";
        EXPECT_EQ(result, c.result) << row;
        EXPECT_EQ(Text(field), c.shown) << row;
        EXPECT_EQ(Beeps, c.beep ? 1 : 0) << row;
        if (c.result != 0) {
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, field)) << row;
            EXPECT_EQ(Selection(field), std::make_pair(DWORD(0), DWORD(wcslen(c.shown)))) << row;
        }
    }
}

TEST_F(FieldFixture, ReadersAndWriters)
{
    struct Read {
        const wchar_t* text;
        uint16_t orDash;
        uint16_t pitch;
    };
    // A dash, a negative number and plain letters read as 0 in the first reader but as 12 in the
    // pitch reader, where only the empty text gives 0. Note names ignore case, and Bb2 is 4 * 12 +
    // 10 = 58.
    const Read reads[] = {
        {L"-", 0, 12},  {L"-7", 0, 12},    {L"17", 17, 17}, {L"xyz", 0, 12},
        {L"C3", 0, 60}, {L"c#3", 0, 61},   {L"Bb2", 0, 58}, {L"", 0, 0},
    };
    for (const Read& r : reads) {
        SetDlgItemTextW(dialog, kField, r.text);
        EXPECT_EQ(GetDlgItemIntOrDash(dialog, kField), r.orDash) << Narrow(r.text);
        // The text is set again so that the second reader does not depend on what the first one
        // left in the field.
        SetDlgItemTextW(dialog, kField, r.text);
        EXPECT_EQ(GetDlgItemPitch(dialog, kField), r.pitch) << Narrow(r.text);
    }

    struct Write {
        int16_t value;
        const wchar_t* shown;
    };
    // Zero and negative values are written as a dash, so a value of -4 cannot be read back from
    // the field.
    for (const Write& w : {Write{0, L"-"}, Write{-4, L"-"}, Write{1, L"1"}, Write{1234, L"1234"}}) {
        SetDlgItemIntOrDash(dialog, kField, w.value);
        EXPECT_EQ(Text(), w.shown) << w.value;
    }
    SetDlgItemIntOrDash(dialog, kField, 12345);
    EXPECT_EQ(Selection(), std::make_pair(DWORD(3), DWORD(3))) << "the caret after the third character";

    // The octave is value / 12 - 2: 127 gives 10 - 2 = 8 with remainder 7, hence G8. Black keys
    // are written as sharps, although the reader accepts flats as well.
    for (const Write& w : {Write{60, L"C3"}, Write{61, L"C#3"}, Write{0, L"C-2"}, Write{127, L"G8"}}) {
        SetDlgItemPitch(dialog, kField, static_cast<uint16_t>(w.value));
        EXPECT_EQ(Text(), w.shown) << w.value;
    }
    SetDlgItemPitch(dialog, kField, kNoPitch);
    EXPECT_EQ(Text(), L"");

    SetDlgItemTextW(dialog, kField, L"hello");
    SetFocus(GetDlgItem(dialog, kSwingField));
    FocusDlgItem(dialog, kField);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kField));
    EXPECT_EQ(Selection(), std::make_pair(DWORD(0), DWORD(5)));
}

TEST(LoadFilterStringTest, EachSeparatorBecomesANul)
{
    // "Stavio Files (*.stv)|*.stv|": two parts, each ended by the separator.
    wchar_t buffer[64];
    // Filling the buffer with x makes sure that the NULs found later were written by the call. The
    // first part has 20 characters, so its NUL is at 20, the second part starts at 21 and ends at
    // 26, and the closing NUL is at 27.
    wmemset(buffer, L'x', 64);
    LoadFilterString(10247, buffer, 64);
    EXPECT_EQ(std::wstring(buffer), L"Stavio Files (*.stv)");
    EXPECT_EQ(std::wstring(buffer + 21), L"*.stv");
    EXPECT_EQ(buffer[27], 0) << "a final empty string ends the list";

    wmemset(buffer, L'x', 64);
    LoadFilterString(1, buffer, 64);
    EXPECT_EQ(buffer[0], 0) << "a missing string gives an empty list";
    EXPECT_EQ(buffer[1], 0);

    // Too small a buffer: the text is cut and the list still ends in two NULs.
    wmemset(buffer, L'x', 64);
    // With room for 10 characters, at most 8 of text remain, because the last two places hold the
    // NULs that end the list.
    LoadFilterString(10247, buffer, 10);
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 0);
}

} // namespace
