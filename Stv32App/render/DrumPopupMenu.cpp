// The popup menu of percussion step entry: the instruments that the view's
// drum map puts at one staff position, each shown as its notehead picture and
// its name.

#include "render/Render.h"

#include <algorithm>
#include <vector>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

POINT PopupPoint = {0, 0};

namespace {

constexpr int kDrumNotes = 128;
constexpr int kHeadPictures = 8;          // bitmaps for notehead kinds 0-7
constexpr int kNameCharacters = 32;       // a name fills its 64 bytes without a terminator
constexpr int kNameX = 20;
constexpr int kItemMargin = 25;           // picture and gap left of the name
constexpr int kItemMaxHeight = 25;

// The instrument name of a note, at most 32 characters, always terminated.
void CopyDrumName(int note, wchar_t (&name)[kNameCharacters + 1])
{
    name[0] = 0;
    if (!DrumNameTable)
        return;
    const wchar_t* source = DrumNameTable->noteNames[note];
    int length = 0;
    while (length < kNameCharacters && source[length])
        ++length;
    std::copy(source, source + length, name);
    name[length] = 0;
}

// The score window the popup belongs to: the current document's, else the
// active one.
HWND CurrentScoreWindow()
{
    if (CurrentDocumentIndex < kMaxDocuments && WindowTable[CurrentDocumentIndex].window)
        return WindowTable[CurrentDocumentIndex].window;
    return ActiveScoreWindow;
}

// The item picture: the notehead at the left, the name right of it on white.
HBITMAP MakeItemBitmap(HDC screen, HDC dc, int kind, const wchar_t* name)
{
    const int length = lstrlenW(name);
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(dc, name, length, &extent);
    const int width = extent.cx + kItemMargin;
    const int height = std::min<int>(2 * extent.cy, kItemMaxHeight);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, std::max(height, 1));
    if (!bitmap)
        return nullptr;
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    if (kind < kHeadPictures)
        DrawBitmapResource(dc, static_cast<uint16_t>(kDrumHeadBitmaps + kind), 0, 0, SRCCOPY);
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE);
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const int oldMode = SetBkMode(dc, OPAQUE);
    TextOutW(dc, kNameX, 2 * height / 3, name, length);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, old);
    return bitmap;
}

} // namespace

void ShowDrumPopupMenu(int position)
{
    if (!CurrentView || !CurrentView->currentDrumMap)
        return;
    HWND owner = CurrentScoreWindow();
    if (!owner)
        return;
    const DrumMap& map = *CurrentView->currentDrumMap;
    const int defaultNote = position >= -1 && position <= 14 ? map.slot[position + 1] : -1;

    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    std::vector<HBITMAP> pictures;
    for (int note = 0; dc && note < kDrumNotes; ++note) {
        if (static_cast<int8_t>(map.entry[note][1]) != position)
            continue;
        const int kind = map.entry[note][0] & 0x0F;
        wchar_t name[kNameCharacters + 1];
        CopyDrumName(note, name);
        HBITMAP picture = MakeItemBitmap(screen, dc, kind, name);
        if (!picture)
            continue;
        pictures.push_back(picture);
        const UINT flags = MF_BITMAP | (note == defaultNote ? MF_CHECKED : MF_UNCHECKED);
        AppendMenuW(menu, flags, kDrumCommandBase + kind, reinterpret_cast<LPCWSTR>(picture));
    }
    if (dc)
        DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    POINT at = PopupPoint;
    ClientToScreen(owner, &at);
    if (GetMenuItemCount(menu) > 0)
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr);
    DestroyMenu(menu);
    for (HBITMAP picture : pictures)
        DeleteObject(picture);
}
