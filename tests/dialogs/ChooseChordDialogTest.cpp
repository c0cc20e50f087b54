// The Choose Chord dialog as a user meets it beside a score window: keys
// and clicks sent with SendInput, the chord-symbol event read back field by
// field, the buttons' frames read from the screen.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../window/ScoreWindowFixture.h"
#include "DialogDriver.h"
#include "dialogs/Dialogs.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

constexpr int kMajor = 10074;
constexpr int kCustom = 10075;
constexpr int kCustomEdit = 1611;
constexpr int kMinorButton = 10011;
constexpr int kNinthButton = 10042;
constexpr int kRootSharpC = 1265;
constexpr int kRootC = 1272;
constexpr int kRootFlatC = 1279;
constexpr int kBassC = 1293;
constexpr int kBassFlatC = 1300;

// A chord-symbol record in a buffer with the room the dialog may use, and a
// guard behind it that must stay untouched.
struct ChordBuffer {
    static constexpr int kGuard = 32;
    alignas(2) uint8_t bytes[kChordSymbolCapacity + kGuard];

    ChordBuffer(uint8_t type, uint8_t flags, uint8_t root, uint8_t bass)
    {
        memset(bytes, 0, sizeof bytes);
        memset(bytes + kChordSymbolCapacity, 0xA5, kGuard);
        SetEvU16(bytes, 0, 240);
        bytes[2] = KindChordSymbol;
        bytes[3] = kChordSymbolLength;
        bytes[5] = type;
        bytes[6] = flags;
        SetEventX(bytes, 30);
        bytes[12] = root;
        bytes[13] = bass;
    }
    void SetText(const std::wstring& text)
    {
        bytes[6] |= 0x01;
        for (size_t i = 0; i <= text.size(); ++i)
            SetEvU16(bytes, kChordSymbolText + 2 * static_cast<int>(i), i < text.size() ? text[i] : 0);
        bytes[3] = static_cast<uint8_t>(20 + 2 * text.size());
    }
    std::wstring Text() const
    {
        std::wstring text;
        for (int i = kChordSymbolText; i + 1 < kChordSymbolCapacity && EvU16(bytes, i); i += 2)
            text.push_back(static_cast<wchar_t>(EvU16(bytes, i)));
        return text;
    }
    bool GuardIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (bytes[kChordSymbolCapacity + i] != 0xA5)
                return false;
        return true;
    }
    uint8_t Type() const { return bytes[5]; }
    uint8_t Flags() const { return bytes[6]; }
    uint8_t Root() const { return bytes[12]; }
    uint8_t Bass() const { return bytes[13]; }
    uint16_t DisplayCode() const { return EvU16(bytes, 14); }
};

void Shifted(WORD key)
{
    driver::SendKey(VK_SHIFT, false);
    driver::SendKey(key, false);
    driver::SendKey(key, true);
    driver::SendKey(VK_SHIFT, true);
    driver::Pump(30);
}

// The colour of a button's frame (its top left pixel) as the screen shows it.
COLORREF FrameColour(HWND dialog, int control)
{
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, control), &rect);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, rect.left, rect.top + (rect.bottom - rect.top) / 2);
    ReleaseDC(nullptr, screen);
    return colour;
}

class ChooseChord : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        window_ = OpenScore(1);
        ASSERT_NE(window_, nullptr);
        CurrentDocument->header.modified = 0;
    }
    void TearDown() override
    {
        driver::StopWatching();
        ScoreWindowFixture::TearDown();
    }

    // Runs the dialog on the record with a script that the user plays on it;
    // the script must have run. Returns the dialog's result.
    int Run(ChordBuffer& chord, std::function<void(HWND)> script)
    {
        bool ran = false;
        driver::OnDialog(L"Choose Chord", [&](HWND dialog) {
            ran = true;
            driver::Bring(dialog);
            script(dialog);
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);   // a script that did not end it
        });
        const int result = RunChooseChordDialog(chord.bytes);
        EXPECT_TRUE(ran) << "the dialog did not show";
        EXPECT_TRUE(chord.GuardIntact()) << "written beyond the record's room";
        return result;
    }

    HWND window_ = nullptr;
};

TEST_F(ChooseChord, KeysChooseRootTypeAndBass)
{
    const struct {
        const char* name;
        std::vector<std::pair<WORD, bool>> keys;   // key, with Shift
        uint8_t type, root, bass, flags;
    } cases[] = {
        {"D, 7, Shift+F, Shift+4", {{'D', false}, {'7', false}, {'F', true}, {'4', true}}, 24, 0x01, 0x23, 0x02},
        {"E then 3: E sharp", {{'E', false}, {'3', false}}, 0, 0x12, 0, 0},
        {"B then 4: B flat", {{'B', false}, {'4', false}}, 0, 0x26, 0, 0},
        {"A then 3 then 4: the flat wins", {{'A', false}, {'3', false}, {'4', false}}, 0, 0x25, 0, 0},
        {"G: a natural again", {{'G', false}}, 0, 0x04, 0, 0},
        {"Shift+C, Shift+3: bass C sharp", {{'C', true}, {'3', true}}, 0, 0x00, 0x10, 0x02},
        {"M", {{'M', false}}, 1, 0, 0, 0},
        {"M, 7", {{'M', false}, {'7', false}}, 55, 0, 0, 0},
        {"M, Shift+7", {{'M', false}, {'7', true}}, 56, 0, 0, 0},
        {"M, 9", {{'M', false}, {'9', false}}, 60, 0, 0, 0},
        {"M, 1", {{'M', false}, {'1', false}}, 62, 0, 0, 0},
        {"O, 7: m7(b5)", {{'O', false}, {'7', false}}, 57, 0, 0, 0},
        {"O, Shift+7: maj7", {{'O', false}, {'7', true}}, 12, 0, 0, 0},
        {"+, 7", {{VK_OEM_PLUS, false}, {'7', false}}, 41, 0, 0, 0},
        {"+, Shift+7", {{VK_OEM_PLUS, false}, {'7', true}}, 15, 0, 0, 0},
        {"=, 9", {{VK_OEM_PLUS, false}, {'9', false}}, 44, 0, 0, 0},
        {"7 from [Major]", {{'7', false}}, 24, 0, 0, 0},
        {"Shift+7 from [Major]", {{'7', true}}, 12, 0, 0, 0},
        {"9, then 1: 11", {{'9', false}, {'1', false}}, 35, 0, 0, 0},
        {"5", {{'5', false}}, 5, 0, 0, 0},
        {"6", {{'6', false}}, 6, 0, 0, 0},
        {"M, Shift+M: [Major] again", {{'M', false}, {'M', true}}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ChordBuffer chord(0, 0, 0x00, 0);   // [Major] on C
        const int result = Run(chord, [&](HWND dialog) {
            for (const auto& [key, shift] : c.keys) {
                if (shift)
                    Shifted(key);
                else
                    driver::PressKeys({key});
            }
            driver::PressKeys({VK_RETURN});
        });
        EXPECT_EQ(result, 1) << c.name;
        EXPECT_EQ(chord.Type(), c.type) << c.name;
        EXPECT_EQ(chord.Root(), c.root) << c.name;
        EXPECT_EQ(chord.Flags(), c.flags) << c.name;
        if (c.flags & 0x02) {
            EXPECT_EQ(chord.Bass(), c.bass) << c.name;
        }
        EXPECT_EQ(EventLength(chord.bytes), kChordSymbolLength) << c.name;
    }
}

TEST_F(ChooseChord, OkWritesTheDisplayCodeAndMarksTheScoreModified)
{
    // The first two rows of the chord-symbol glyphs: "CQDREFSGTAUB" and
    // "cqdrefsgtaub", by the root's pitch class.
    const struct {
        std::vector<WORD> keys;
        uint16_t code;
    } cases[] = {
        {{'C'}, 'C'}, {{'D', '3'}, 'R'}, {{'B', '4'}, 'U'}, {{'C', '4'}, 'B'}, {{'B', '3'}, 'C'},
        {{'D', 'M'}, 'd'}, {{'F', '3', 'M'}, 's'},
    };
    for (const auto& c : cases) {
        CurrentDocument->header.modified = 0;
        ChordBuffer chord(0, 0, 0x00, 0);
        Run(chord, [&](HWND) {
            driver::PressKeys(c.keys);
            driver::PressKeys({VK_RETURN});
        });
        EXPECT_EQ(chord.DisplayCode(), c.code) << char(c.code);
        EXPECT_EQ(CurrentDocument->header.modified, 1) << char(c.code);
    }
}

TEST_F(ChooseChord, ClickingTheSelectedRootClearsItAndMajorThenNeedsARoot)
{
    ChordBuffer chord(0, 0, 0x00, 0);
    bool okBefore = false, okCleared = true, openAfterEnter = false, okWithMinor = false;
    const int result = Run(chord, [&](HWND dialog) {
        okBefore = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        driver::ClickControl(dialog, kRootC);
        okCleared = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        driver::PressKeys({VK_RETURN});   // OK is disabled: nothing happens
        openAfterEnter = IsWindow(dialog) && IsWindowVisible(dialog);
        driver::ClickControl(dialog, kMinorButton);
        okWithMinor = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        // A bass chosen and cleared again by a second click.
        driver::ClickControl(dialog, kBassFlatC + 4);
        driver::Pump(GetDoubleClickTime() + 60);
        driver::ClickControl(dialog, kBassFlatC + 4);
        // The keys still reach the dialog after the clicks.
        driver::PressKeys({'9'});
        driver::ClickControl(dialog, IDOK);
    });
    EXPECT_TRUE(okBefore);
    EXPECT_FALSE(okCleared) << "no root and [Major]: OK is disabled";
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(okWithMinor);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chord.Flags(), 0x10) << "no root, no bass";
    EXPECT_EQ(chord.Type(), 60) << "m9";
}

TEST_F(ChooseChord, ClicksChooseButtonsAndADoubleClickActsAsOk)
{
    ChordBuffer chord(0, 0, 0x00, 0);
    const int result = Run(chord, [&](HWND dialog) {
        driver::ClickControl(dialog, kRootFlatC + 6);   // B flat
        driver::ClickControl(dialog, kBassC + 3);       // F
        // Double click on the ninth: chosen by the first click, OK by the second.
        const POINT at = driver::CentreOf(GetDlgItem(dialog, kNinthButton));
        SetCursorPos(at.x, at.y);
        driver::Pump(20);
        INPUT input[4] = {};
        for (INPUT& i : input)
            i.type = INPUT_MOUSE;
        input[0].mi.dwFlags = input[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = input[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(4, input, sizeof(INPUT));
        driver::Pump(200);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(chord.Type(), 32);
    EXPECT_EQ(chord.Root(), 0x26);
    EXPECT_EQ(chord.Bass(), 0x03);
    EXPECT_EQ(chord.Flags(), 0x02);
}

TEST_F(ChooseChord, ACustomTextSetsTheLengthAndIsCutAt63Characters)
{
    const struct {
        std::wstring typed;
        std::wstring stored;
    } cases[] = {
        {L"Gsus4/add", L"Gsus4/add"},
        {L"0123456789", L"0123456789"},
        {std::wstring(70, L'x'), std::wstring(63, L'x')},
        {L"", L""},
    };
    for (const auto& c : cases) {
        ChordBuffer chord(1, 0, 0x04, 0);
        memset(chord.bytes + kChordSymbolText, 0x77, kChordSymbolCapacity - kChordSymbolText);
        bool editFocused = false;
        const int result = Run(chord, [&](HWND dialog) {
            driver::ClickControl(dialog, kCustom);
            editFocused = GetFocus() == GetDlgItem(dialog, kCustomEdit);
            for (wchar_t ch : c.typed)
                SendDlgItemMessageW(dialog, kCustomEdit, WM_CHAR, ch, 0);
            driver::ClickControl(dialog, IDOK);
        });
        const std::string name(c.typed.begin(), c.typed.end());
        EXPECT_EQ(result, 1) << name;
        EXPECT_TRUE(editFocused) << name;
        EXPECT_EQ(chord.Flags() & 0x01, 0x01) << name;
        EXPECT_EQ(EventLength(chord.bytes), 20 + 2 * c.stored.size()) << name;
        EXPECT_EQ(chord.Text(), c.stored) << name;
        // The record ends in zeros after the text.
        for (size_t i = kChordSymbolText + 2 * c.stored.size(); i < EventLength(chord.bytes); ++i)
            EXPECT_EQ(chord.bytes[i], 0) << name << " byte " << i;
    }
}

TEST_F(ChooseChord, OpensOnTheEventAndCancelLeavesItAlone)
{
    // A symbol with a custom text and a bass note: the edit shows the text,
    // Custom is chosen, the bass button framed; Cancel changes nothing.
    ChordBuffer chord(24, 0x02, 0x15, 0x24);
    chord.SetText(L"alt");
    std::vector<uint8_t> before(chord.bytes, chord.bytes + sizeof chord.bytes);
    std::wstring shown;
    COLORREF customFrame = 0, bassFrame = 0, rootFrame = 0, seventhFrame = 0, majorFrame = 0;
    const int result = Run(chord, [&](HWND dialog) {
        shown = driver::ItemText(dialog, kCustomEdit);
        customFrame = FrameColour(dialog, kCustom);
        bassFrame = FrameColour(dialog, kBassFlatC + 4);
        rootFrame = FrameColour(dialog, kRootSharpC + 5);
        seventhFrame = FrameColour(dialog, 10034);
        majorFrame = FrameColour(dialog, kMajor);
        driver::SavePicture(dialog, L"choose_chord_dialog.png");
        driver::PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, L"alt");
    EXPECT_EQ(customFrame, RGB(0, 0, 250));
    EXPECT_EQ(bassFrame, RGB(0, 0, 250)) << "G flat";
    EXPECT_EQ(rootFrame, RGB(0, 0, 250)) << "A sharp";
    EXPECT_EQ(seventhFrame, RGB(200, 200, 200)) << "the type is Custom, not the event's 7";
    EXPECT_EQ(majorFrame, RGB(200, 200, 200));
    EXPECT_EQ(std::vector<uint8_t>(chord.bytes, chord.bytes + sizeof chord.bytes), before);
    EXPECT_EQ(CurrentDocument->header.modified, 0);

    // Opened again on the same record without changes, OK turns the text
    // back into the record and keeps root and bass.
    Run(chord, [&](HWND) { driver::PressKeys({VK_RETURN}); });
    EXPECT_EQ(chord.Text(), L"alt");
    EXPECT_EQ(EventLength(chord.bytes), 26);
    EXPECT_EQ(chord.Flags(), 0x03);
    EXPECT_EQ(chord.Root(), 0x15);
    EXPECT_EQ(chord.Bass(), 0x24);
}

TEST_F(ChooseChord, AChordWithoutRootKeepsThePreviousRootAndTheTypeIsRemembered)
{
    ChordBuffer first(0, 0, 0x00, 0);
    Run(first, [&](HWND) {
        driver::PressKeys({'G', '4', 'M'});
        driver::PressKeys({VK_RETURN});
    });
    ASSERT_EQ(first.Root(), 0x24);

    // No root and no bass flag: the root of the last use stays chosen, the
    // bass byte is not taken.
    ChordBuffer second(3, 0x10, 0x01, 0x05);
    Run(second, [&](HWND) { driver::PressKeys({VK_RETURN}); });
    EXPECT_EQ(second.Root(), 0x24);
    EXPECT_EQ(second.Flags(), 0x00);
    EXPECT_EQ(second.Type(), 3) << "the event's own type";

    // The type of the event opens the grid, so that 7 builds on it.
    ChordBuffer third(3, 0, 0x00, 0);
    Run(third, [&](HWND) {
        driver::PressKeys({'7'});
        driver::PressKeys({VK_RETURN});
    });
    EXPECT_EQ(third.Type(), 57);
}

} // namespace
