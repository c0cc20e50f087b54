// The Expressions panel as a user meets it: the list scrolled to its end,
// the auto-repeating scroll while the arrow is held, adding, editing and
// deleting through the Edit User Expression dialog with what the registry
// then holds, and the handwritten text face in every slot.

#include "PaletteFixture.h"

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "frame/Panels.h"
#include "render/Render.h"

namespace {

const wchar_t kExpressionsKey[] = L"SOFTWARE\\Wexa\\Stavio\\5.0\\Expressions";

void SetExpressions(const std::vector<std::wstring>& texts, int16_t font = kTestTimes)
{
    if (UserExpressionTable)
        GlobalFree(UserExpressionTable);
    UserExpressionTable = nullptr;
    UserExpressionCount = 0;
    if (texts.empty())
        return;
    UserExpressionTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, texts.size() * sizeof(UserExpression));
    auto* records = static_cast<UserExpression*>(GlobalLock(UserExpressionTable));
    for (size_t i = 0; i < texts.size(); ++i) {
        records[i].font = static_cast<uint16_t>(font);
        records[i].size = 12;
        wcsncpy(records[i].text, texts[i].c_str(), 63);
    }
    GlobalUnlock(UserExpressionTable);
    UserExpressionCount = static_cast<int32_t>(texts.size());
}

std::vector<std::wstring> TableTexts()
{
    std::vector<std::wstring> texts;
    if (!UserExpressionTable)
        return texts;
    auto* records = static_cast<UserExpression*>(GlobalLock(UserExpressionTable));
    for (int i = 0; i < UserExpressionCount; ++i)
        texts.emplace_back(records[i].text, wcsnlen(records[i].text, 64));
    GlobalUnlock(UserExpressionTable);
    return texts;
}

// The texts stored under Expressions\0, \1, ... as a restart reads them
// (the number of subkeys tells how many), and the number of subkeys.
std::vector<std::wstring> StoredTexts(DWORD* subkeys)
{
    std::vector<std::wstring> texts;
    *subkeys = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kExpressionsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return texts;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    for (DWORD i = 0; i < *subkeys; ++i) {
        wchar_t name[16], text[80] = L"";
        swprintf(name, 16, L"%u", unsigned(i));
        DWORD bytes = sizeof text;
        RegGetValueW(key, name, L"Text", RRF_RT_REG_SZ, nullptr, text, &bytes);
        texts.emplace_back(text);
    }
    RegCloseKey(key);
    return texts;
}

std::vector<std::wstring> Numbered(int count, const wchar_t* prefix = L"expr ")
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(prefix + std::to_wstring(i));
    return texts;
}

// The Edit User Expression dialog answered by a timer: the text to type (or
// null to cancel), what the dialog showed, and how often the panel could be
// used while the dialog was up.
const wchar_t* DialogText = nullptr;
std::wstring DialogShowed;
int DialogsSeen = 0;
int PanelUsableWhileUp = 0;
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR, DWORD)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"#32770", L"Edit User Expression"))) {
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId() || !IsWindowVisible(window))
            continue;
        ++DialogsSeen;
        if (IsWindowEnabled(WindowTable[kExpressionsPanelWindow].window))
            ++PanelUsableWhileUp;
        wchar_t shown[80] = L"";
        GetDlgItemTextW(window, 1051, shown, 80);
        DialogShowed = shown;
        if (DialogText) {
            SetDlgItemTextW(window, 1051, DialogText);
            SendMessageW(window, WM_COMMAND, IDOK, 0);
        } else {
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        }
    }
}

std::vector<std::wstring> Problems;
int WINAPI RecordProblem(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    Problems.emplace_back(text);
    return IDOK;
}

class ExpressionsPanel : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        savedNotifications_ = Notifications;
        Notifications.saveExpressions = SaveExpressions;
        RegDeleteTreeW(HKEY_CURRENT_USER, kExpressionsKey);
        CurrentExpression = 0;
        ExpressionScrollPosition = 0;
        DialogsSeen = 0;
        PanelUsableWhileUp = 0;
        Problems.clear();
        previousBox_ = SetMessageBoxProc(RecordProblem);
        timer_ = SetTimer(nullptr, 0, 40, AnswerDialog);
    }
    void TearDown() override
    {
        KillTimer(nullptr, timer_);
        SetMessageBoxProc(previousBox_);
        RegDeleteTreeW(HKEY_CURRENT_USER, kExpressionsKey);
        SetExpressions({});
        Notifications = savedNotifications_;
        PaletteFixture::TearDown();
    }
    static POINT Slot(int k) { return POINT{20, 23 + 23 * k + 11 + kPaletteTitleHeight}; }
    static POINT Arrow(int direction) { return POINT{direction < 0 ? 10 : 30, 11 + kPaletteTitleHeight}; }
    // Double-clicks a slot with the dialog answered by typing text (null: Cancel).
    void Edit(HWND window, int slot, const wchar_t* text)
    {
        DialogText = text;
        const POINT at = Slot(slot);
        PostClick(window, at.x, at.y, true);
        Pump(60);
    }

    ModelNotifications savedNotifications_{};
    MessageBoxProc previousBox_ = nullptr;
    UINT_PTR timer_ = 0;
};

// Ink of the slot's text (anything dark inside the slot).
int SlotInk(const DibCanvas& shot, int slot)
{
    int ink = 0;
    const int top = 23 + 23 * slot + kPaletteTitleHeight;
    for (int y = top + 3; y < top + 20; ++y)
        for (int x = 3; x < 37; ++x) {
            // The faces' colours are all lighter than this in green.
            if (GetGValue(shot.Pixel(x, y)) < 170)
                ++ink;
        }
    return ink;
}

// Holds the mouse button on a scroll arrow for a while, as a user does: the
// pointer rests on it, the button goes down, and another thread lets it go
// after `holdMs` (optionally moving the pointer away at `leaveMs`). Returns
// the times (ms after the press) at which the scroll position changed.
std::vector<int> HoldArrow(HWND window, POINT at, int holdMs, int leaveMs = -1)
{
    POINT screen = at;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    MSG waiting;
    while (PeekMessageW(&waiting, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&waiting);
    std::vector<int> changes;
    std::atomic<bool> done{false};
    const int16_t first = ExpressionScrollPosition;
    const DWORD start = GetTickCount();
    std::thread watcher([&] {
        int16_t last = first;
        bool left = false;
        while (!done) {
            const int elapsed = static_cast<int>(GetTickCount() - start);
            const int16_t now = *static_cast<volatile int16_t*>(&ExpressionScrollPosition);
            if (now != last) {
                changes.push_back(elapsed);
                last = now;
            }
            if (leaveMs >= 0 && !left && elapsed >= leaveMs) {
                SetCursorPos(screen.x + 200, screen.y);
                left = true;
            }
            if (elapsed >= holdMs) {
                PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
                return;
            }
            Sleep(1);
        }
    });
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    done = true;
    watcher.join();
    return changes;
}

TEST_F(ExpressionsPanel, TheLastExpressionInTheFirstSlotStaysThereWhenScrolledForward)
{
    SetExpressions(Numbered(20));
    ExpressionScrollPosition = 19;
    CurrentExpression = 19;
    HWND window = Open(kExpressionsPanelWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CurrentToolKind, 5);
    EXPECT_EQ(CurrentToolCode, 255);
    EXPECT_EQ(CurrentToolExpression, 19);
    auto shot = Capture(window);
    Save(*shot, L"expressions-at-end.png");
    EXPECT_GT(SlotInk(*shot, 0), 10) << "slot 0 shows the last expression";
    EXPECT_EQ(shot->Pixel(3, 23 + kPaletteTitleHeight + 2), kPressedFace) << "and it is the chosen one";
    for (int k = 1; k < kExpressionSlots; ++k)
        EXPECT_EQ(SlotInk(*shot, k), 0) << "slot " << k << " is an empty face";
    const std::vector<int> steps = HoldArrow(window, Arrow(+1), 500);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(ExpressionScrollPosition, 19);
    // Back goes down to 0 and no further.
    HoldArrow(window, Arrow(-1), 2600);
    EXPECT_EQ(ExpressionScrollPosition, 0);
}

TEST_F(ExpressionsPanel, HoldingForwardStepsAtOnceThenAfter330And150And130And110And90And70)
{
    SetExpressions(Numbered(20));
    HWND window = Open(kExpressionsPanelWindow);
    const std::vector<int> changes = HoldArrow(window, Arrow(+1), 1130);
    // At once, then each step the interval after the one before.
    const int intervals[] = {330, 150, 130, 110, 90, 70, 70, 70};
    ASSERT_GE(changes.size(), 8u);
    EXPECT_LT(changes[0], 40) << "the first step comes at once";
    for (size_t i = 1; i < changes.size() && i <= std::size(intervals); ++i)
        EXPECT_NEAR(changes[i] - changes[i - 1], intervals[i - 1], 25) << "step " << i;
    // One step each; a last one may fall between the watcher's look and the
    // button's release.
    EXPECT_GE(ExpressionScrollPosition, static_cast<int16_t>(changes.size()));
    EXPECT_LE(ExpressionScrollPosition, static_cast<int16_t>(changes.size() + 1));

    // With the pointer moved off the arrow the list stops, the arrow shows
    // raised, and nothing moves until the button is let go.
    ExpressionScrollPosition = 0;
    const std::vector<int> paused = HoldArrow(window, Arrow(+1), 900, 400);
    for (int at : paused)
        EXPECT_LT(at, 420) << "a step after the pointer left";
    EXPECT_EQ(ExpressionScrollPosition, static_cast<int16_t>(paused.size()));
}

TEST_F(ExpressionsPanel, AddEditAndDeleteThroughTheDialogKeepTheRegistryEqualToTheList)
{
    SetExpressions({});
    HWND window = Open(kExpressionsPanelWindow);
    EXPECT_EQ(CurrentExpression, -1) << "no table: nothing chosen";

    // Adding: an empty slot, a text, OK; "|" is stored as ":".
    Edit(window, 0, L"dolce");
    Edit(window, 5, L"a|b");
    Edit(window, 2, L"rit.");
    ASSERT_EQ(DialogsSeen, 3);
    EXPECT_EQ(PanelUsableWhileUp, 0) << "the panel is out of use while the dialog is up";
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(TableTexts(), (std::vector<std::wstring>{L"dolce", L"a:b", L"rit."}));
    EXPECT_EQ(CurrentExpression, 2) << "the new one is chosen";
    EXPECT_EQ(CurrentToolExpression, 2);
    DWORD subkeys = 0;
    EXPECT_EQ(StoredTexts(&subkeys), TableTexts());

    // Cancel changes nothing; editing shows the text and writes it back.
    Edit(window, 1, nullptr);
    EXPECT_EQ(DialogShowed, L"a:b");
    Edit(window, 1, L"cantabile");
    EXPECT_EQ(TableTexts(), (std::vector<std::wstring>{L"dolce", L"cantabile", L"rit."}));
    EXPECT_EQ(CurrentExpression, 1);
    EXPECT_EQ(StoredTexts(&subkeys), TableTexts());

    // Clearing a text deletes the expression, in memory and in the registry:
    // the stored list is rewritten and the surplus key goes.
    Edit(window, 0, L"");
    EXPECT_EQ(TableTexts(), (std::vector<std::wstring>{L"cantabile", L"rit."}));
    EXPECT_EQ(StoredTexts(&subkeys), TableTexts());
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(CurrentExpression, 0) << "the chosen one moved down with the list";

    // Deleting the chosen last of several: the choice stays in the list.
    ExpressionsPanelProc(nullptr, kPanelInit, 0);
    const POINT second = Slot(1);
    PostClick(window, second.x, second.y);
    EXPECT_EQ(CurrentExpression, 1);
    Edit(window, 1, L" ");
    EXPECT_EQ(TableTexts(), std::vector<std::wstring>{L"cantabile"});
    EXPECT_EQ(CurrentExpression, 0);
    EXPECT_EQ(CurrentToolExpression, 0) << "never the count: that would be read beyond the table";
    EXPECT_EQ(StoredTexts(&subkeys), TableTexts());

    // The last one deleted: none chosen, nothing stored.
    Edit(window, 0, L"");
    EXPECT_TRUE(TableTexts().empty());
    EXPECT_EQ(CurrentExpression, -1);
    EXPECT_EQ(CurrentToolExpression, -1);
    EXPECT_EQ(StoredTexts(&subkeys).size(), 0u);
    EXPECT_EQ(ExpressionScrollPosition, 0);
    EXPECT_TRUE(Problems.empty());
}

TEST_F(ExpressionsPanel, The257thExpressionIsRefusedWithAnAlert)
{
    SetExpressions(Numbered(256));
    ExpressionScrollPosition = 255;
    HWND window = Open(kExpressionsPanelWindow);
    Edit(window, 3, L"more");
    EXPECT_EQ(DialogsSeen, 0);
    ASSERT_EQ(Problems.size(), 1u);
    EXPECT_NE(Problems[0].find(L"You cannot have more than 256 expressions."), std::wstring::npos);
    EXPECT_EQ(UserExpressionCount, 256);
}

// The fonts the slots' texts were drawn in, read from a metafile of the
// panel's paint: face and height for each text of the list.
struct TextFont {
    std::wstring text, face;
    LONG height;
};
struct MetafileFonts {
    std::vector<LOGFONTW> objects = std::vector<LOGFONTW>(512);
    std::vector<bool> isFont = std::vector<bool>(512);
    int current = -1;
    std::vector<TextFont> texts;
};
int CALLBACK ReadFonts(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    auto* fonts = reinterpret_cast<MetafileFonts*>(data);
    if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
        const auto* create = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
        if (create->ihFont < fonts->objects.size()) {
            fonts->objects[create->ihFont] = create->elfw.elfLogFont;
            fonts->isFont[create->ihFont] = true;
        }
    } else if (record->iType == EMR_SELECTOBJECT) {
        const DWORD object = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
        if (object < fonts->objects.size() && fonts->isFont[object])
            fonts->current = static_cast<int>(object);
    } else if (record->iType == EMR_EXTTEXTOUTW && fonts->current >= 0) {
        const auto* out = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const auto* text = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + out->emrtext.offString);
        const LOGFONTW& font = fonts->objects[static_cast<size_t>(fonts->current)];
        fonts->texts.push_back({std::wstring(text, out->emrtext.nChars), font.lfFaceName, font.lfHeight});
    }
    return 1;
}

std::vector<TextFont> SlotFonts()
{
    HDC emf = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ExpressionsPanelProc(emf, kPanelPaint, 0);
    HENHMETAFILE file = CloseEnhMetaFile(emf);
    MetafileFonts fonts;
    EnumEnhMetaFile(nullptr, file, ReadFonts, &fonts, nullptr);
    DeleteEnhMetaFile(file);
    std::vector<TextFont> slots;
    for (const TextFont& t : fonts.texts)
        if (t.text.rfind(L"expr ", 0) == 0)
            slots.push_back(t);
    return slots;
}

TEST_F(ExpressionsPanel, TheHandwrittenOptionDrawsEverySlotInTheHandwrittenTextFace)
{
    SetExpressions(Numbered(20), kTestTimes);
    wchar_t times[LF_FACESIZE], tahoma[LF_FACESIZE];
    {
        const LOGFONTW* list = static_cast<const LOGFONTW*>(GlobalLock(FontList));
        wcscpy(times, list[kTestTimes].lfFaceName);
        wcscpy(tahoma, list[kTestTahoma].lfFaceName);
        GlobalUnlock(FontList);
    }
    // The program's handwritten text face stands in as Tahoma here.
    const int16_t savedInk = RequiredFaceIndexes[kFaceInkScript];
    RequiredFaceIndexes[kFaceInkScript] = kTestTahoma;

    std::vector<TextFont> plain = SlotFonts();
    ASSERT_EQ(plain.size(), static_cast<size_t>(kExpressionSlots));
    for (const TextFont& t : plain) {
        EXPECT_EQ(t.face, times) << t.text;
        EXPECT_EQ(std::abs(t.height), 9) << t.text;
    }

    CurrentDocument->header.flags |= kScoreHandwrittenMusic;
    std::vector<TextFont> handwritten = SlotFonts();
    CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreHandwrittenMusic);
    RequiredFaceIndexes[kFaceInkScript] = savedInk;
    ASSERT_EQ(handwritten.size(), static_cast<size_t>(kExpressionSlots));
    for (const TextFont& t : handwritten) {
        EXPECT_EQ(t.face, tahoma) << t.text;
        EXPECT_EQ(std::abs(t.height), 11) << t.text;
    }
}

} // namespace
