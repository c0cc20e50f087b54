// Help > About: the About box with the program's picture, or with Shift held
// the Memory Usage box: the size of the current score, of the program's
// clipboard and the free memory, with a bar of the memory in use.

#include "dialogs/Dialogs.h"

#include <climits>
#include <cstdint>

#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint16_t kAboutDialog = 1720;
constexpr uint16_t kMemoryUsageDialog = 1714;
constexpr uint32_t kAboutHelp = 186;

constexpr int kPaletteBitmap = 673;
constexpr int kPictureBitmap = 3512;
constexpr int kPictureX = 170;
constexpr int kPictureY = 10;

constexpr int kScoreSizeText = 1710;
constexpr int kClipboardSizeText = 1711;
constexpr int kFreeMemoryText = 1712;
constexpr int kMemoryBar = 1713;

// Made on the About box's first paint from the colour table of the palette
// picture, kept until the box closes.
HPALETTE AboutPalette = nullptr;

HPALETTE MakeAboutPalette()
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kPaletteBitmap), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!found || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* info = loaded ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    if (!info || info->biSize < sizeof(BITMAPINFOHEADER))
        return nullptr;
    // The colour table must lie inside the resource.
    const DWORD colours = info->biClrUsed ? info->biClrUsed : info->biBitCount <= 8 ? 1u << info->biBitCount : 0;
    if (info->biSize + colours * sizeof(RGBQUAD) > SizeofResource(module, found))
        return nullptr;
    return CreateScorePalette(info);
}

void DeleteAboutPalette()
{
    if (AboutPalette)
        DeleteObject(AboutPalette);
    AboutPalette = nullptr;
}

void EndAboutBox(HWND dialog)
{
    RECT client;
    GetClientRect(dialog, &client);
    if (HDC dc = GetDC(dialog)) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(dialog, dc);
    }
    DeleteAboutPalette();
    EndDialog(dialog, 1);
}

// A static's own template text ("Score Size = %ldK") with the value filled in.
void FillValueText(HWND dialog, int control, long value)
{
    wchar_t pattern[128] = L"";
    GetDlgItemTextW(dialog, control, pattern, 128);
    wchar_t text[1025] = L"";
    wsprintfW(text, pattern, value);
    SetDlgItemTextW(dialog, control, text);
}

long Kilobytes(int64_t bytes)
{
    if (bytes <= 0)
        return 0;
    const int64_t kb = bytes / 1024;
    return kb > LONG_MAX ? LONG_MAX : static_cast<long>(kb);
}

// The available virtual address space; where the system cannot say (-1),
// what compacting the global heap frees.
int64_t FreeMemoryBytes()
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    if (status.dwAvailVirtual == static_cast<SIZE_T>(-1))
        return static_cast<int64_t>(GlobalCompact(0));
    return static_cast<int64_t>(status.dwAvailVirtual);
}

void InitMemoryUsage(HWND dialog)
{
    const long scoreKB = ActiveScoreWindow && CurrentDocument ? EstimateDocumentSizeKB() : 0;
    FillValueText(dialog, kScoreSizeText, scoreKB);
    FillValueText(dialog, kClipboardSizeText, Kilobytes(ClipboardByteCount()));
    const long freeKB = Kilobytes(FreeMemoryBytes());
    FillValueText(dialog, kFreeMemoryText, freeKB);

    // The bar's length is the share of the memory in use: the more is free,
    // the shorter it is.
    HWND bar = GetDlgItem(dialog, kMemoryBar);
    if (!bar)
        return;
    RECT client, frame;
    GetClientRect(bar, &client);
    GetWindowRect(bar, &frame);
    const int64_t width = client.right - client.left;
    const int64_t pooledKB = PooledBufferByteCount() / 1024;
    const int64_t total = pooledKB + freeKB;
    const int64_t length = width + 1 - (total > 0 ? width * freeKB / total : 0);
    SetWindowPos(bar, nullptr, 0, 0, static_cast<int>(length), frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void PaintAboutPicture(HWND dialog)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (!dc)
        return;
    if (!AboutPalette)
        AboutPalette = MakeAboutPalette();
    HPALETTE oldPalette = nullptr;
    if (AboutPalette) {
        oldPalette = SelectPalette(dc, AboutPalette, FALSE);
        RealizePalette(dc);
    }
    if (HBITMAP picture = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPictureBitmap))) {
        BlitBitmap(dc, picture, kPictureX, kPictureY, MERGECOPY);
        DeleteObject(picture);
    }
    if (oldPalette)
        SelectPalette(dc, oldPalette, FALSE);
    EndPaint(dialog, &paint);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_PAINT:
        PaintAboutPicture(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndAboutBox(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        DeleteAboutPalette();
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK MemoryUsageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitMemoryUsage(dialog);
        return TRUE;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int ShowAboutBox()
{
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        return RunDialogWithHelp(kMemoryUsageDialog, MemoryUsageDialogProc, kAboutHelp);
    return RunDialogWithHelp(kAboutDialog, AboutDialogProc, kAboutHelp);
}
