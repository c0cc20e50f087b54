// The percussion popup menu of step entry, opened over a real score window:
// its items are read while the menu is up, then one is chosen with the keys.

#include "FrameFixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "render/Render.h"

namespace {

// An item is copied out in full while the menu is up, so the checks that follow need neither the
// menu nor its bitmaps.
struct SeenItem {
    UINT id;
    bool checked;
    bool bitmap;
    int width, height;
    std::vector<uint32_t> pixels;   // 32-bpp, top row first
};

struct SeenMenu {
    bool found = false;
    RECT window = {};
    std::vector<SeenItem> items;
    int keysToChoose = 0;           // VK_DOWN presses before Return; 0 cancels
};
// Global because a timer callback gets no pointer of its own. Open writes keysToChoose before the
// menu appears, and InspectMenu fills in the rest.
SeenMenu g_seen;

std::vector<uint32_t> ReadBitmap(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    *width = info.bmWidth;
    *height = info.bmHeight;
    std::vector<uint32_t> pixels(size_t(info.bmWidth) * info.bmHeight);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = info.bmWidth;
    // The negative height asks for the top row first, so pixel (x, y) is at y * width + x, the
    // order the tests index by.
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // GetDIBits gives the fourth byte of a 32-bit pixel no defined value. Clearing it lets black
    // compare as 0 and white as 0xFFFFFF.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Runs on a timer because ShowDrumPopupMenu does not return while the menu is up; the menu's own
// message loop dispatches the timer. #32768 is the system's window class for menus. Until such a
// window is visible the function just returns, and the next tick, 50 ms later, tries again.
void CALLBACK InspectMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow))
        return;
    // Stopped before anything is read, so that a later tick cannot add the items a second time.
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
    g_seen.found = menu != nullptr;
    GetWindowRect(menuWindow, &g_seen.window);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        SeenItem item = {};
        item.id = info.wID;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        // A picture can be attached in two ways: as the item's type, with the handle in
        // dwTypeData, or in hbmpItem, which has to be asked for with MIIM_BITMAP. Either one
        // counts as the item's bitmap.
        HBITMAP picture = (info.fType & MFT_BITMAP) ? reinterpret_cast<HBITMAP>(info.dwTypeData) : nullptr;
        if (!picture) {
            MENUITEMINFOW bitmapInfo = {};
            bitmapInfo.cbSize = sizeof bitmapInfo;
            bitmapInfo.fMask = MIIM_BITMAP;
            GetMenuItemInfoW(menu, i, TRUE, &bitmapInfo);
            picture = bitmapInfo.hbmpItem;
        }
        item.bitmap = picture != nullptr;
        if (item.bitmap)
            item.pixels = ReadBitmap(picture, &item.width, &item.height);
        g_seen.items.push_back(item);
    }
    // The keys are posted, not sent, so the menu handles them after this callback has returned.
    // The first VK_DOWN selects the first item, so three presses and Return choose the third.
    for (int k = 0; k < g_seen.keysToChoose; ++k)
        PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menuWindow, WM_KEYDOWN, g_seen.keysToChoose ? VK_RETURN : VK_ESCAPE, 0);
}

class DrumPopupTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        g_seen = SeenMenu();
        names_ = std::make_unique<DrumNameBlock>();
        memset(names_.get(), 0, sizeof *names_);
        // The program's table pointer is set aside while the tests use a zeroed block of their
        // own. TearDown puts it back before names_ is destroyed.
        keptNames_ = DrumNameTable;
        DrumNameTable = names_.get();
        memset(&map_, 0, sizeof map_);
        // Zeroed entries would place all 128 notes at position 0. The byte for -5 is 251, which
        // moves the notes a test does not place out of the way.
        for (int note = 0; note < 128; ++note)
            map_.entry[note][1] = static_cast<uint8_t>(-5);   // no position used below
        // All bits set matches no note from 0 to 127, so no instrument is the default until a test
        // fills a slot.
        memset(map_.slot, 0xFF, sizeof map_.slot);
        CurrentView->currentDrumMap = &map_;
        SavedWindowRecords[kSavedScoreRecord].open = 0;
        // The score window has to exist before a popup is opened: the popup is placed relative to
        // it, and its procedure logs the chosen command.
        ASSERT_EQ(ShowToolWindow(0, 0, SW_SHOWNORMAL), 1);
        ActiveScoreWindow = WindowTable[0].window;
    }

    void TearDown() override
    {
        DrumNameTable = keptNames_;
        CurrentView->currentDrumMap = nullptr;
        FrameFixture::TearDown();
    }

    // Only the characters given are copied. A short name is ended by the zeros from SetUp; one of
    // 32 characters fills its place and has no terminator. A position of -1 is stored as 255.
    void Place(int note, int kind, int position, const wchar_t* name, size_t length)
    {
        map_.entry[note][0] = static_cast<uint8_t>(kind);
        map_.entry[note][1] = static_cast<uint8_t>(position);
        memcpy(names_->noteNames[note], name, length * sizeof(wchar_t));
    }

    // Opens the popup and reads it; chooses the item `keys` down (0 cancels).
    void Open(int position, int keys)
    {
        g_seen.keysToChoose = keys;
        // Without a window SetTimer ignores the id passed in and returns a new one, which is the
        // one to kill.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, InspectMenu);
        ShowDrumPopupMenu(position);
        // Needed when no menu appeared: InspectMenu has then never stopped the timer, and it would
        // keep firing during the pump below.
        KillTimer(nullptr, timer);
        Pump(100);
    }

    static std::vector<uint32_t> HeadPicture(int kind, int* width, int* height)
    {
        HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kDrumHeadBitmaps + kind));
        // An EXPECT, since the ASSERT macros can only be used in functions that return void.
        EXPECT_NE(bitmap, nullptr) << kind;
        auto pixels = ReadBitmap(bitmap, width, height);
        DeleteObject(bitmap);
        return pixels;
    }

    // Measures with the font a new memory DC starts with, so the expected sizes hold only if the
    // popup draws its names in that font.
    static SIZE TextSize(const wchar_t* text, int length)
    {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, length, &size);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return size;
    }

    DrumMap map_;
    std::unique_ptr<DrumNameBlock> names_;
    DrumNameBlock* keptNames_ = nullptr;
};

TEST_F(DrumPopupTest, OneItemPerInstrumentAtThePositionWithTheDefaultCheckedAndTheChoiceSent)
{
    const wchar_t full[] = L"Electric Snare Drum, Rim Shot 32";   // exactly 32 characters
    static_assert(sizeof full / sizeof full[0] == 33, "a name that fills its 64 bytes");
    Place(37, 4, 4, L"Side Stick", 10);
    Place(38, 0, 4, L"Acoustic Snare", 14);
    Place(40, 5, 4, full, 32);                  // no terminator: the next name follows at once
    Place(41, 1, 3, L"Low Floor Tom", 13);       // another position
    Place(42, 7, 9, L"Closed Hi-Hat", 13);
    // Slots are indexed by position + 1, which gives position -1 slot 0. Position 4 therefore
    // reads slot 5, and note 40 becomes the checked item.
    map_.slot[4 + 1] = 40;

    PopupPoint = {30, 40};
    Open(4, 3);
    ASSERT_TRUE(g_seen.found);
    ASSERT_EQ(g_seen.items.size(), 3u);
    // An id is 1000 plus the instrument's kind, and the items follow note order: notes 37, 38 and
    // 40 with kinds 4, 0 and 5 give 1004, 1000 and 1005.
    const UINT ids[] = {1004, 1000, 1005};
    const bool checked[] = {false, false, true};
    const int kinds[] = {4, 0, 5};
    const wchar_t* names[] = {L"Side Stick", L"Acoustic Snare", full};
    const int lengths[] = {10, 14, 32};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const SeenItem& item = g_seen.items[i];
        EXPECT_EQ(item.id, ids[i]);
        EXPECT_EQ(item.checked, checked[i]);
        ASSERT_TRUE(item.bitmap);
        const SIZE text = TextSize(names[i], lengths[i]);
        EXPECT_EQ(item.width, text.cx + 25);
        // Twice the text height, but at most 25: a text 10 high gives 20, one 16 high gives 25.
        EXPECT_EQ(item.height, std::min<int>(2 * text.cy, 25));
        // The notehead picture at the top left, as the resource has it.
        int w = 0, h = 0;
        const auto head = HeadPicture(kinds[i], &w, &h);
        int differing = 0;
        // The item can be lower than the notehead picture, so only the rows both have are
        // compared.
        for (int y = 0; y < std::min(h, item.height); ++y)
            for (int x = 0; x < w; ++x)
                differing += head[size_t(y) * w + x] != item.pixels[size_t(y) * item.width + x];
        EXPECT_EQ(differing, 0);
        // The name in black from x 20 on, on white.
        int black = 0, other = 0;
        for (int y = 0; y < item.height; ++y)
            for (int x = 20; x < item.width; ++x) {
                const uint32_t p = item.pixels[size_t(y) * item.width + x];
                black += p == 0;
                other += p != 0 && p != 0xFFFFFF;
            }
        // At least about five black pixels per character: more than 50 for the 10 letters of Side
        // Stick, more than 160 for the full name. An empty or cut-off text would fall short.
        EXPECT_GT(black, 10 * lengths[i] / 2);
        // Any colour between black and white would mean smoothed text.
        EXPECT_EQ(other, 0);
    }
    // At the popup point, in screen coordinates of the score window's client area.
    POINT at = {30, 40};
    ClientToScreen(WindowTable[0].window, &at);
    EXPECT_EQ(g_seen.window.left, at.x);
    EXPECT_EQ(g_seen.window.top, at.y);
    // The third item was chosen: the score window got its command.
    ASSERT_EQ(TestWindowLog.commands.size(), 1u);
    EXPECT_EQ(TestWindowLog.commands[0], 1005u);
}

TEST_F(DrumPopupTest, NothingOpensWithoutAMapOrInstrumentsAtThePosition)
{
    Place(38, 0, 4, L"Acoustic Snare", 14);
    // No menu window turns up, so InspectMenu never gets past its first check and found keeps the
    // false from SetUp. The same holds for the second call, made without a map.
    Open(6, 0);                       // nobody at position 6
    EXPECT_FALSE(g_seen.found);
    CurrentView->currentDrumMap = nullptr;
    Open(4, 0);
    EXPECT_FALSE(g_seen.found);
    EXPECT_TRUE(TestWindowLog.commands.empty());
}

TEST_F(DrumPopupTest, CancellingSendsNoCommand)
{
    Place(38, 0, -1, L"Acoustic Snare", 14);   // position -1, the lowest one
    // Slot 0 belongs to position -1, so this also checks the lower end of the position + 1
    // indexing.
    map_.slot[0] = 38;
    Open(-1, 0);
    ASSERT_TRUE(g_seen.found);
    ASSERT_EQ(g_seen.items.size(), 1u);
    EXPECT_TRUE(g_seen.items[0].checked);
    EXPECT_TRUE(TestWindowLog.commands.empty());
}

} // namespace
