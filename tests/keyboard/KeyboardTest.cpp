// The on-screen keyboard as a user meets it: a real keyboard window beside a
// score window, keys and clicks posted to it, the notes it sends read from
// the virtual MIDI device and from the MIDI timing library's record ring,
// and its marks read back from the screen.

#include "ToolWindowFixture.h"

#include <string>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Numbers from WM_USER up belong to a window class, so these two have their meaning when sent to
// the keyboard window.
constexpr UINT kClearMarks = WM_USER + 22;
constexpr UINT kRefreshControls = WM_USER + 23;
constexpr int kLeftShiftScan = 0x2A;

// The centre of a key's mark.
POINT MarkCentre(int note)
{
    // The table begins at MIDI note 21, so note 60 is entry 39, and note must lie within 21 to
    // 108. A mark is 7 wide and 13 high; 3 and 6 lead to its middle pixel.
    const KeyboardKey& key = KeyboardKeys[note - 21];
    return POINT{key.x + 3, key.y + 6};
}

// Gives each test an open score, a keyboard window with the focus and empty message records. The
// model's globals are set to fixed values first, so that the expected status bytes, notes and
// colours can be written as constants in the tests.
class Keyboard : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        // The score is opened before its view, staves and colours are changed through the Current
        // pointers.
        score_ = OpenScore(1);
        ActiveScoreWindow = score_;
        CurrentView->caretStaff = 0;
        CurrentView->currentVoice = 0;
        // Channel 2 is the low digit of the status bytes 0x92 and 0x82 that the tests expect.
        CurrentStaves[0].channel[0] = 2;
        CurrentStaves[0].port = 0;
        ColorDisplayFlag = 1;
        // Sixteen colours that differ, so that a pixel tells which entry was drawn: entry 3 is
        // RGB(30, 40, 170).
        for (int i = 0; i < 16; ++i)
            CurrentColors->custom[i] = RGB(10 * i, 40, 200 - 10 * i);
        CurrentColors->choice[6] = 3;
        // The counts are global and would otherwise carry over from a test that left a key down.
        for (KeyboardKey& key : KeyboardKeys)
            key.count = 0;
        KeyboardOctave = 4;
        QwertyNoteEntry = 1;
        keyboard_ = OpenTool(kKeyboardWindow);
        ASSERT_NE(keyboard_, nullptr);
        SetForegroundWindow(keyboard_);
        SetFocus(keyboard_);
        // The first call is made for its effect on ringPosition_, not for an event; RingMessages
        // then reads on from there. Forget drops what the device recorded while the windows were
        // opened.
        ringPosition_ = -1;
        uint32_t time, message;
        MidiFunctions.PLGetMIDIEvent(&ringPosition_, &time, &message);
        Forget();
    }

    void TearDown() override
    {
        // These globals outlive the keyboard window, so they are put back for the tests of other
        // windows.
        QwertyNoteEntry = 0;
        KeyboardOctave = 4;
        ToolWindowFixture::TearDown();
    }

    // The messages the record ring took since the last look.
    std::vector<uint32_t> RingMessages()
    {
        std::vector<uint32_t> messages;
        uint32_t time, message;
        // Reading until the call returns 0 also empties the ring, and the tests call this for that
        // effect too. The mask keeps the three MIDI bytes.
        while (MidiFunctions.PLGetMIDIEvent(&ringPosition_, &time, &message) != 0)
            messages.push_back(message & 0xFFFFFF);
        return messages;
    }

    void Tap(WPARAM key)
    {
        PostKey(keyboard_, WM_KEYDOWN, key);
        PostKey(keyboard_, WM_KEYUP, key);
    }

    HWND score_ = nullptr;
    HWND keyboard_ = nullptr;
    int32_t ringPosition_ = -1;
};

// Packs the bytes as a short MIDI message, with the status lowest, then the note, then the
// velocity: Message(0x92, 60, 80) is 0x503C92.
uint32_t Message(uint8_t status, uint8_t note, uint8_t velocity)
{
    return status | (uint32_t(note) << 8) | (uint32_t(velocity) << 16);
}

TEST_F(Keyboard, QwertyNoteKeysPlayFromTheOctaveAndReachTheRecordRing)
{
    // The expected note is 12 * (octave + 1) plus the key's offset from A. Octave 4 with A gives
    // 60, and VK_OEM_7 with its offset of 17 gives 77. In octave 7 the same key would give 113,
    // which is beyond 108.
    struct Case {
        int octave;
        WPARAM key;
        uint8_t channelByte;
        int note;        // -1: nothing sent
        uint8_t status;  // of the note-on
    } cases[] = {
        {4, 'A', 2, 60, 0x92},
        {4, VK_OEM_7, 2, 77, 0x92},
        {4, 'W', 2, 61, 0x92},
        {7, VK_OEM_7, 2, -1, 0},     // key index 92: past C8
        {7, 'A', 2, 96, 0x92},
        {0, 'A', 2, -1, 0},          // A to G# of octave 0 lie below A0
        {0, 'Y', 2, -1, 0},
        {0, 'H', 2, 21, 0x92},       // offset 9: A0
        // A channel byte from a score file beyond 15: only its low four bits.
        {4, 'A', 20, 60, 0x94},
        {4, 'A', 0xFF, 60, 0x9F},
    };
    for (const Case& c : cases) {
        KeyboardOctave = static_cast<int16_t>(c.octave);
        CurrentStaves[0].channel[0] = c.channelByte;
        // Both records are emptied before the key, so that a row sees just its own messages.
        Forget();
        RingMessages();
        Tap(c.key);
        const auto sent = ChannelMessages();
        const auto ring = RingMessages();
        const std::string row = "octave " + std::to_string(c.octave) + " key " + std::to_string(c.key);
        // A row without a note must leave both records empty, and it ends here because there is no
        // message to index.
        if (c.note < 0) {
            EXPECT_TRUE(sent.empty()) << row;
            EXPECT_TRUE(ring.empty()) << row;
            continue;
        }
        // The note-off goes to the channel of the note-on: 0x94, from channel byte 20, gives 0x84.
        const uint8_t off = static_cast<uint8_t>(0x80 | (c.status & 0x0F));
        ASSERT_EQ(sent.size(), 2u) << row;
        EXPECT_EQ(sent[0].message, Message(c.status, c.note, 80)) << row;
        EXPECT_EQ(sent[1].message, Message(off, c.note, 64)) << row;
        EXPECT_EQ(sent[0].device, 0) << row;
        ASSERT_EQ(ring.size(), 2u) << row;
        EXPECT_EQ(ring[0], Message(c.status, c.note, 80)) << row;
        EXPECT_EQ(ring[1], Message(off, c.note, 64)) << row;
        EXPECT_EQ(KeyboardKeys[c.note - 21].count, 0) << row;
    }
}

TEST_F(Keyboard, OutputBAndTheCurrentVoiceChooseWhereTheNoteGoes)
{
    // Staff 1 and voice 5 get a port and a channel unlike those of the fixture, so device 1 and
    // status 0x99 show that both were followed.
    CurrentStaves[1].port = 1;
    CurrentStaves[1].channel[5] = 9;
    CurrentView->caretStaff = 1;
    CurrentView->currentVoice = 5;
    Tap('A');
    const auto sent = ChannelMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, Message(0x99, 60, 80));
    EXPECT_EQ(sent[0].device, 1);
}

TEST_F(Keyboard, AKeyPressedByMouseAndQwertyShowsOneMarkAndSendsTwoNoteOffs)
{
    const POINT c4 = MarkCentre(60);
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c4.x, c4.y));
    Pump(0);
    // The same key is now held twice, by the mouse and by A. The count goes to 2 while one mark is
    // drawn.
    PostKey(keyboard_, WM_KEYDOWN, 'A');
    EXPECT_EQ(KeyboardKeys[39].count, 2);
    auto shot = CaptureClient(keyboard_);
    // One mark in the voice's colour (custom colour 3) at the key's place.
    EXPECT_EQ(shot->Pixel(c4.x, c4.y), CurrentColors->custom[3]);
    const RECT mark = {KeyboardKeys[39].x, KeyboardKeys[39].y, KeyboardKeys[39].x + 7, KeyboardKeys[39].y + 13};
    // A mark covers at most 7 * 13 = 91 pixels; more than 20 in its colour shows an area and not a
    // stray dot.
    EXPECT_GT(shot->CountColor(CurrentColors->custom[3]), 20);
    Forget();
    ReleaseAllKeys();
    // One note-off for each of the two presses, as the count was 2.
    const auto sent = ChannelMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, Message(0x82, 60, 64));
    EXPECT_EQ(sent[1].message, Message(0x82, 60, 64));
    EXPECT_EQ(KeyboardKeys[39].count, 0);
    shot = CaptureClient(keyboard_);
    EXPECT_NE(shot->Pixel(c4.x, c4.y), CurrentColors->custom[3]);
    // Three pixels left of the mark lies the bare key, which gives the colour to expect without
    // naming it here.
    EXPECT_EQ(shot->Pixel(c4.x, c4.y), shot->Pixel(mark.left - 3, c4.y)) << "the key's own colour again";
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(c4.x, c4.y));
    Pump(0);
    // Nothing was forgotten since the release, so the size is still 2 when the late button-up adds
    // no message.
    EXPECT_TRUE(ChannelMessages().size() == 2u) << "the released key sends nothing more";
}

TEST_F(Keyboard, ShiftHoldsReleasedKeysUntilItIsReleased)
{
    // Both Shift keys arrive as VK_SHIFT; the scan code tells the left one from the right.
    PostKey(keyboard_, WM_KEYDOWN, VK_SHIFT, kLeftShiftScan);
    for (WPARAM key : {'A', 'D', 'G'}) {
        PostKey(keyboard_, WM_KEYDOWN, key);
        PostKey(keyboard_, WM_KEYUP, key);
    }
    auto sent = ChannelMessages();
    // Three note-ons and no note-off, although all three letter keys are up by now.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, Message(0x92, 60, 80));
    EXPECT_EQ(sent[1].message, Message(0x92, 64, 80));
    EXPECT_EQ(sent[2].message, Message(0x92, 67, 80));
    auto shot = CaptureClient(keyboard_);
    for (int note : {60, 64, 67}) {
        EXPECT_EQ(KeyboardKeys[note - 21].count, 1) << note;
        EXPECT_EQ(shot->Pixel(MarkCentre(note).x, MarkCentre(note).y), CurrentColors->custom[3]) << note;
    }
    PostKey(keyboard_, WM_KEYUP, VK_SHIFT, kLeftShiftScan);
    sent = ChannelMessages();
    // The list still holds the three note-ons, so the note-offs are entries 3 to 5. Their order is
    // left open: just the status is checked.
    ASSERT_EQ(sent.size(), 6u);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(sent[i].Status(), 0x82);
    shot = CaptureClient(keyboard_);
    for (int note : {60, 64, 67}) {
        EXPECT_EQ(KeyboardKeys[note - 21].count, 0) << note;
        EXPECT_NE(shot->Pixel(MarkCentre(note).x, MarkCentre(note).y), CurrentColors->custom[3]) << note;
    }
}

TEST_F(Keyboard, ChangingTheOctaveWhileAKeyIsDownStillEndsItsNote)
{
    PostKey(keyboard_, WM_KEYDOWN, 'A');
    PostKey(keyboard_, WM_KEYDOWN, VK_OEM_PLUS);
    EXPECT_EQ(KeyboardOctave, 5);
    PostKey(keyboard_, WM_KEYUP, 'A');
    const auto sent = ChannelMessages();
    ASSERT_EQ(sent.size(), 2u);
    // The note-off must name 60, the note that was started. In octave 5 the same key would stand
    // for 72.
    EXPECT_EQ(sent[1].message, Message(0x82, 60, 64));
    EXPECT_EQ(KeyboardKeys[39].count, 0);
    // The octave stays within 0-7.
    for (int i = 0; i < 5; ++i)
        PostKey(keyboard_, WM_KEYDOWN, VK_ADD);
    // Five steps up from 5 would lead to 10, and nine down from 7 to -2; the value stops at 7 and
    // at 0.
    EXPECT_EQ(KeyboardOctave, 7);
    for (int i = 0; i < 9; ++i)
        PostKey(keyboard_, WM_KEYDOWN, VK_SUBTRACT);
    EXPECT_EQ(KeyboardOctave, 0);
}

TEST_F(Keyboard, AutoRepeatedKeyDownsAreIgnored)
{
    PostKey(keyboard_, WM_KEYDOWN, 'A');
    // Bit 30 of lParam says that the key was already down, which is how Windows marks an
    // auto-repeated key.
    PostMessageW(keyboard_, WM_KEYDOWN, 'A', 1 | (1 << 30));
    Pump(0);
    EXPECT_EQ(KeyboardKeys[39].count, 1);
    EXPECT_EQ(ChannelMessages().size(), 1u);
}

TEST_F(Keyboard, WithoutAScoreClicksAndKeysDoNothing)
{
    CloseScoreWindow(score_);
    Pump();
    ASSERT_EQ(OpenDocumentCount, 0);
    // Anything the closing itself sent is dropped, so that the empty list below speaks for the
    // click and the key alone.
    Forget();
    const POINT c4 = MarkCentre(60);
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c4.x, c4.y));
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(c4.x, c4.y));
    Tap('A');
    Pump();
    EXPECT_TRUE(ChannelMessages().empty());
    EXPECT_EQ(KeyboardKeys[39].count, 0);
    // The last score window closing greyed the controls.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(keyboard_, 1)));
    // Control 1 is the QWERTY check box and control 2 the button that opens Watch Staves.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(keyboard_, 2)));
    EXPECT_EQ(IsDlgButtonChecked(keyboard_, 1), BST_UNCHECKED);
    EXPECT_EQ(QwertyNoteEntry, 1) << "the mode itself is kept";
}

TEST_F(Keyboard, PlayedKeysFromMidiInputAreMarkedOnlyInsideTheKeyboardsRange)
{
    // Notes outside 21-108 change nothing.
    auto before = CaptureClient(keyboard_);
    // 20 and 109 are the nearest notes outside the range, 0 and 127 the ends of what MIDI allows.
    for (uint8_t note : {0, 20, 109, 127})
        KeyboardNoteOn(note, 3);
    for (const KeyboardKey& key : KeyboardKeys)
        EXPECT_EQ(key.count, 0);
    auto after = CaptureClient(keyboard_);
    // The counts are compared with each other and not with 0, so the check holds even if the
    // keyboard's own drawing contains the colour.
    EXPECT_EQ(after->CountColor(CurrentColors->custom[3]), before->CountColor(CurrentColors->custom[3]));

    // A colour index beyond the 16 custom colours shows colour 0; a black key
    // with colour 0 is marked white and a white key with colour 1 black.
    struct Case {
        uint8_t note;
        uint8_t colour;
        COLORREF shown;
    } cases[] = {
        {21, 5, CurrentColors->custom[5]},
        {108, 99, CurrentColors->custom[0]},
        {62, 16, CurrentColors->custom[0]},
        {61, 0, RGB(255, 255, 255)},
        {64, 1, RGB(0, 0, 0)},
        {66, 1, CurrentColors->custom[1]},
    };
    // The marks are all set before one capture. 16 is the first index past the table and 99 lies
    // far beyond it. 61 and 66 are black keys and 64 is a white one, so the rows show that the
    // replacement colour depends on the key as well as on the index.
    for (const Case& c : cases)
        KeyboardNoteOn(c.note, c.colour);
    auto shot = CaptureClient(keyboard_);
    shot->SavePng(L"keyboard-marks.png");
    for (const Case& c : cases) {
        const POINT at = MarkCentre(c.note);
        EXPECT_EQ(shot->Pixel(at.x, at.y), c.shown) << int(c.note);
    }
    // Two note-ons and one note-off leave the key marked.
    KeyboardNoteOn(21, 5);
    // The table above pressed note 21 once already, so this makes 2, and one release leaves 1.
    KeyboardNoteOff(21);
    EXPECT_EQ(KeyboardKeys[0].count, 1);
    KeyboardNoteOff(21);
    // One release more than there were presses: the count stays at 0 and does not go negative.
    KeyboardNoteOff(21);
    EXPECT_EQ(KeyboardKeys[0].count, 0);
    // Clearing the marks sends nothing.
    Forget();
    // Sent, so the marks are cleared by the time the call returns.
    SendMessageW(keyboard_, kClearMarks, 0, 0);
    for (const KeyboardKey& key : KeyboardKeys)
        EXPECT_EQ(key.count, 0);
    EXPECT_TRUE(ChannelMessages().empty());
    shot = CaptureClient(keyboard_);
    EXPECT_NE(shot->Pixel(MarkCentre(108).x, MarkCentre(108).y), CurrentColors->custom[0]);
}

TEST_F(Keyboard, MarksSitAtTheirKeysInTheWindow)
{
    // Every key of the middle octave and the two ends, marked from the input.
    ColorDisplayFlag = 0;
    // Index 4 would show custom[4] if colour display were on; with the flag at 0 the index must
    // have no effect.
    for (int note = 60; note < 72; ++note)
        KeyboardNoteOn(static_cast<uint8_t>(note), 4);
    KeyboardNoteOn(21, 4);
    KeyboardNoteOn(108, 4);
    auto shot = CaptureClient(keyboard_);
    shot->SavePng(L"keyboard-octave.png");
    for (int note : {21, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 108}) {
        const KeyboardKey& key = KeyboardKeys[note - 21];
        const bool black = !key.white;
        const POINT at = MarkCentre(note);
        // Without colour display every mark has colour index 0: colour 0 on
        // white keys, white on black keys; the key's own colour around it.
        EXPECT_EQ(shot->Pixel(at.x, at.y), black ? RGB(255, 255, 255) : CurrentColors->custom[0]) << note;
        EXPECT_EQ(key.y, black ? 8 : 23) << note;
    }
    // Fixed positions guard the layout itself, since MarkCentre takes its points from the same
    // table. The middle of C4's mark is at 237, 29.
    EXPECT_EQ(KeyboardKeys[39].x, 234);   // C4
    EXPECT_EQ(KeyboardKeys[40].x, 239);   // C#4
    EXPECT_EQ(KeyboardKeys[87].x, 514);   // C8
}

TEST_F(Keyboard, QwertyCommandKeysReachTheNotesPanelAndTheScoreWindow)
{
    // Q switches the mode off; other keys then go to the score window.
    PostKey(keyboard_, WM_KEYDOWN, 'Q');
    EXPECT_EQ(QwertyNoteEntry, 0);
    EXPECT_EQ(IsDlgButtonChecked(keyboard_, 1), BST_UNCHECKED);
    // The switch must be over before the record is emptied, so that A is tried with the mode off.
    Forget();
    Tap('A');
    EXPECT_TRUE(ChannelMessages().empty()) << "not a note key while the mode is off";
    PostKey(keyboard_, WM_KEYDOWN, 'Q');
    EXPECT_EQ(QwertyNoteEntry, 1);
    // A digit chooses a note value on the Notes panel while nothing plays,
    // a keypad digit as the main row's.
    PostKey(keyboard_, WM_KEYDOWN, '5');
    EXPECT_EQ(NotesChoice(), 5);
    PostKey(keyboard_, WM_KEYDOWN, VK_NUMPAD3);
    EXPECT_EQ(NotesChoice(), 3);
    // Swallowed keys reach nobody; Space goes on to the score window.
    Forget();
    Tap('B');
    // The choice is still 3 from the keypad digit, so B did not change it.
    EXPECT_EQ(NotesChoice(), 3);
}

TEST_F(Keyboard, CheckBoxAndOctaveClicksFollowTheMode)
{
    QwertyNoteEntry = 0;
    // The mode was changed behind the window's back, so the check box is brought into line before
    // it is used.
    SendMessageW(keyboard_, kRefreshControls, 0, 0);
    // CheckDlgButton sets the mark without notifying the dialog, so the click message is sent by
    // hand on the next line.
    CheckDlgButton(keyboard_, 1, BST_CHECKED);
    SendMessageW(keyboard_, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(keyboard_, 1)));
    EXPECT_EQ(QwertyNoteEntry, 1);
    // A click on another octave's marker makes it current (the highest that holds the point).
    const int x = 445 + 60;    // inside octave 7's marker only
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 60));
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(x, 60));
    Pump();
    EXPECT_EQ(KeyboardOctave, 7);
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(380, 60));   // octaves 5 and 6: 6
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(380, 60));
    Pump();
    EXPECT_EQ(KeyboardOctave, 6);
    auto shot = CaptureClient(keyboard_);
    shot->SavePng(L"keyboard-window.png");
    CheckDlgButton(keyboard_, 1, BST_UNCHECKED);
    SendMessageW(keyboard_, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(keyboard_, 1)));
    EXPECT_EQ(QwertyNoteEntry, 0);
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 60));
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(100, 60));
    Pump();
    EXPECT_EQ(KeyboardOctave, 6) << "octave clicks only in QWERTY mode";
}

// Answers Watch Staves while the keyboard's button runs it: notes how the
// program stood while it was up, chooses the first row and presses OK.
struct WatchStavesSeen {
    bool shown = false;
    HWND owner = nullptr;
    uint32_t help = 0;
    // TRUE to begin with, so that the checks for disabled windows fail unless the callback saw
    // them disabled.
    BOOL frameEnabled = TRUE, sheetEnabled = TRUE;
};
// Globals, because a timer callback gets no pointer to the test's data.
WatchStavesSeen Seen;
HWND SheetWindow = nullptr;
// Runs from the dialog's own message loop, while the test is still inside the SendMessageW that
// opened it.
void CALLBACK AnswerWatchStaves(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindWindowW(L"#32770", L"Watch Staves");
    // The timer stays on, so the search is repeated about every 50 ms until the dialog shows.
    if (!dialog || !IsWindowVisible(dialog))
        return;
    // Stopped first, so that the dialog is answered once.
    KillTimer(nullptr, timer);
    Seen.shown = true;
    Seen.owner = GetWindow(dialog, GW_OWNER);
    Seen.help = HelpContext;
    Seen.frameEnabled = IsWindowEnabled(WindowTable[kFrameWindow].window);
    Seen.sheetEnabled = IsWindowEnabled(SheetWindow);
    SendDlgItemMessageW(dialog, 2561, LB_SETSEL, TRUE, 0);
    // Posted, so that this callback returns before the dialog acts on OK.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(Keyboard, WatchStavesRunsOwnedByTheKeyboardWithTheToolWindowsOutOfUse)
{
    SheetWindow = OpenTool(kStaffSheetWindow);
    ASSERT_NE(SheetWindow, nullptr);
    // The focus goes back to the keyboard after the sheet was opened, for the last checks expect
    // to find it there again.
    SetForegroundWindow(keyboard_);
    SetFocus(keyboard_);
    CurrentStaves[0].midiFlags = 0x80;
    HelpContext = 17;
    Seen = WatchStavesSeen{};
    // Set before the button message, which does not return until the dialog is closed.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerWatchStaves);
    SendMessageW(keyboard_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(keyboard_, 2)));
    // Ends the timer when no dialog came up and the callback never stopped it.
    KillTimer(nullptr, timer);
    ASSERT_TRUE(Seen.shown);
    EXPECT_EQ(Seen.owner, keyboard_);
    EXPECT_EQ(Seen.help, 262u);
    EXPECT_FALSE(Seen.frameEnabled) << "the frame is out of use while the dialog is up";
    EXPECT_FALSE(Seen.sheetEnabled) << "the Staff Sheet is out of use while the dialog is up";
    // From 0x80 to 0x8F: the four low bits are added and the high bit is kept.
    EXPECT_EQ(CurrentStaves[0].midiFlags, 0x8F) << "the first staff's rows are watched";
    EXPECT_EQ(HelpContext, 17u);
    EXPECT_TRUE(IsWindowEnabled(keyboard_));
    EXPECT_TRUE(IsWindowEnabled(SheetWindow));
    EXPECT_TRUE(IsWindowEnabled(WindowTable[kFrameWindow].window));
    EXPECT_EQ(GetFocus(), keyboard_);
    EXPECT_EQ(ModalDialogDepth, 0u);
}

TEST_F(Keyboard, MouseGlissandoMovesTheSoundingKey)
{
    QwertyNoteEntry = 0;
    const POINT c4 = MarkCentre(60), d4 = MarkCentre(62);
    PostMessageW(keyboard_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c4.x, c4.y));
    // The button is held during the move, so C4 must end before D4 begins; the button-up then ends
    // 62 and not 60.
    PostMessageW(keyboard_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(d4.x, d4.y));
    PostMessageW(keyboard_, WM_LBUTTONUP, 0, MAKELPARAM(d4.x, d4.y));
    Pump();
    const auto sent = ChannelMessages();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].message, Message(0x92, 60, 80));
    EXPECT_EQ(sent[1].message, Message(0x82, 60, 64));
    EXPECT_EQ(sent[2].message, Message(0x92, 62, 80));
    EXPECT_EQ(sent[3].message, Message(0x82, 62, 64));
}

TEST_F(Keyboard, LosingTheFocusEndsEveryHeldKey)
{
    PostKey(keyboard_, WM_KEYDOWN, 'A');
    PostKey(keyboard_, WM_KEYDOWN, 'G');
    // Drops the two note-ons, so that the list holds just what the loss of focus sends.
    Forget();
    SetFocus(score_);
    Pump();
    const auto sent = ChannelMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Status(), 0x82);
    EXPECT_EQ(sent[1].Status(), 0x82);
}

} // namespace
