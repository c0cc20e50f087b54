// Dialog painting: the tooltip of one control and the end-of-score button
// drawn from its WM_DRAWITEM record into a memory bitmap.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"

namespace {

// Checks AddDialogTooltip on a real dialog and DrawBitmapButton on a memory bitmap. The tooltip
// test creates its dialog modeless with a procedure that leaves the work to the system, then finds
// the tooltips by enumerating the thread's top-level windows, so dialog, tooltips and lookup must
// share one thread. The painting test hands the painter a hand-filled DRAWITEMSTRUCT, without a
// button window or a message, and compares single pixels of a copy of the result.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The param carries the address of the caller's vector. The return value stays TRUE for
// non-matching windows too, because FALSE would end the enumeration early.
BOOL CALLBACK CollectTooltip(HWND window, LPARAM param)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0)
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// Tooltips are top-level popups, not children of the dialog, so they are reached through the
// thread's windows and then narrowed down by their owner.
std::vector<HWND> TooltipsOf(HWND dialog)
{
    std::vector<HWND> all, owned;
    EnumThreadWindows(GetCurrentThreadId(), CollectTooltip, reinterpret_cast<LPARAM>(&all));
    for (HWND tip : all)
        if (GetWindow(tip, GW_OWNER) == dialog)
            owned.push_back(tip);
    return owned;
}

TEST(AddDialogTooltipTest, OneTooltipPerControlWithTheStringsText)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The Printing box: its Cancel button is control 2.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1021), nullptr, PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    // A null dialog, control 0 and an identifier without a control must give 0 and also leave no
    // tooltip window behind.
    EXPECT_EQ(AddDialogTooltip(nullptr, IDCANCEL, 10247), 0);
    EXPECT_EQ(AddDialogTooltip(dialog, 0, 10247), 0);
    EXPECT_EQ(AddDialogTooltip(dialog, 4321, 10247), 0) << "no such control";
    EXPECT_TRUE(TooltipsOf(dialog).empty());

    EXPECT_EQ(AddDialogTooltip(dialog, IDCANCEL, 10247), 1);
    EXPECT_EQ(AddDialogTooltip(dialog, 1020, 10856), 1);
    const std::vector<HWND> tips = TooltipsOf(dialog);
    ASSERT_EQ(tips.size(), 2u) << "each call makes its own tooltip";
    wchar_t text[256] = L"";
    TOOLINFOW tool = {};
    // A tool is looked up by the pair hwnd and uId; here uId is the control's window handle, not
    // its number. The text is copied to lpszText.
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IDCANCEL));
    tool.lpszText = text;
    bool found = false;
    for (HWND tip : tips) {
        EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        // Both tooltips are asked for the Cancel button's tool. Without clearing, text found in
        // the first could be counted again for the second.
        text[0] = 0;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        if (wcscmp(text, L"Stavio Files (*.stv)|*.stv|") == 0)
            found = true;
    }
    EXPECT_TRUE(found) << "the Cancel button's tool has the string's text";
    DestroyWindow(dialog);
    EXPECT_TRUE(TooltipsOf(dialog).empty()) << "the tooltips go with the dialog";
}

// A 40 x 25 button drawn into a white 24-bit DIB.
struct Drawn {
    // Rows run from the top, 40 pixels each, so At(3, 20) reads element 20 * 40 + 3 = 803.
    // Coordinates are not checked against the size.
    std::vector<COLORREF> pixels;
    int width = 40, height = 25;
    COLORREF At(int x, int y) const { return pixels[y * width + x]; }
};

Drawn DrawButton(UINT state)
{
    Drawn out;
    BITMAPINFO info = {};
    // The negative height puts row 0 at the top, and 32 bits per pixel leave no padding between
    // rows, so one running index covers the bitmap.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), out.width, -out.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, out.width, out.height, WHITENESS);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = kEndOfScoreButton;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = {0, 0, out.width, out.height};
    DrawBitmapButton(&item);
    // GDI may batch drawing calls; the bits can be read directly only after the batch has been
    // carried out.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    // A DIB pixel holds red in bits 16-23, a COLORREF in bits 0-7, so 0x00FF0000 becomes
    // 0x000000FF.
    for (int i = 0; i < out.width * out.height; ++i)
        out.pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
    // The bitmap has to leave the DC before it is deleted, and its bits go with it, which is why
    // the pixels were copied first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return out;
}

TEST(DrawBitmapButtonTest, TheArrowSitsOnePixelLowerWhenPressed)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF black = RGB(0, 0, 0);
    struct Case {
        UINT state;
        int offset;
    };
    // The offset is the picture's origin in both directions. The barline is therefore probed at
    // (20, 6) when raised and at (21, 7) when pressed.
    for (const Case c : {Case{0, 5}, Case{ODS_SELECTED, 6}}) {
        const Drawn d = DrawButton(c.state);
        EXPECT_EQ(d.At(0, 0), black) << "the black frame";
        EXPECT_EQ(d.At(0, 24), black);
        EXPECT_EQ(d.At(39, 0), black);
        EXPECT_EQ(d.At(3, 20), face) << "the face colour inside";
        // The arrow's shaft runs along rows 5-7 of the picture from column 1,
        // its barline fills column 15.
        EXPECT_EQ(d.At(c.offset + 2, c.offset + 6), black) << c.state;
        EXPECT_EQ(d.At(c.offset + 15, c.offset + 1), black) << c.state;
        EXPECT_NE(d.At(c.offset + 2, c.offset + 3), black) << c.state;
    }
    // The raised and the sunken frame differ in their top-left line.
    EXPECT_NE(DrawButton(0).At(1, 1), DrawButton(ODS_SELECTED).At(1, 1));
}

} // namespace
