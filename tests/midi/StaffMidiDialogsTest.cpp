// The staff MIDI dialogs as a user meets them: the real dialog under the
// display, run by the program's dialog runner beside a tool window, driven by
// SendInput clicks and keys, its fields read back, what it sent read from the
// virtual MIDI device it runs beside, and a picture of each kept for people.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../dialogs/DialogDriver.h"
#include "../model/PageFixture.h"
#include "../render/DibCanvas.h"
#include "TempFolder.h"
#include "VirtualDevice.h"
#include "frame/Frame.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/DrumMaps.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// ---------------------------------------------------------------------------
// Driving a modal dialog: a timer of the test's thread finds the dialog by
// its caption once it shows and runs the step on it.

using driver::Bring;
using driver::ClickControl;
using driver::ClickListItem;
using driver::ClickScreen;
using driver::ItemText;
using driver::Pump;
using driver::SavePicture;

// A floating tool window of the program: whether it could be used while each
// dialog was up.
HWND g_tool = nullptr;
// Holds one entry for each dialog step that ran, in the order the dialogs showed, so index 0 is
// the first dialog of the test. SetUp empties it and TearDown judges it.
std::vector<bool> g_toolEnabledWhileUp;

// Call this before the function that runs the dialog, which does not return until the dialog has
// ended. The step is moved into the wrapper, so the caller's function object may go. Locals that a
// test's step captures by reference stay valid because the dialog runs in the same scope. The tool
// window is sampled before the step, since the step normally closes the dialog and the window
// would then be enabled again.
void OnDialog(const wchar_t* caption, std::function<void(HWND)> step)
{
    dialog_watch::OnDialog(caption, [step = std::move(step)](HWND dialog) {
        g_toolEnabledWhileUp.push_back(IsWindowEnabled(g_tool) != FALSE);
        step(dialog);
    });
}

// With pump unset the keys are left to the loop that runs now (a menu's).
void PressKeys(const std::vector<WORD>& keys, bool pump = true)
{
    // Down and up go in one SendInput call, so no other input can come between them. The pump
    // after a key lets the dialog handle it before the next one is sent, which matters when a key
    // moves the focus or closes the dialog.
    for (WORD key : keys) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        if (pump)
            Pump(30);
    }
}

void TypeText(const std::wstring& text)
{
    // Sends the character itself and no key: wVk stays 0 and KEYEVENTF_UNICODE puts the UTF-16
    // unit in wScan, so the text does not depend on the keyboard layout of the machine.
    for (wchar_t c : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = c;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
        Pump(20);
    }
    Pump();
}

class StaffMidiDialogs : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Registers the trackbar and tooltip window classes. A dialog template that names an
        // unregistered class cannot be created, so this must come before a dialog is run.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        // An open palette panel of the program.
        savedEntry_ = WindowTable[kFirstPaletteWindow];
        g_tool = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The table entry is the one link between this window and the program: the window has no
        // owner, so nothing else leads from a dialog to it.
        WindowTable[kFirstPaletteWindow] = WindowEntry{1, 0, {}, {}, g_tool, 0, {}};
        g_toolEnabledWhileUp.clear();
    }

    void TearDown() override
    {
        // Ends the watch before the fixture is taken apart. A step left waiting for a dialog that
        // did not show refers to locals of a test body that has already ended.
        dialog_watch::StopWatching();
        // Every dialog a test showed kept the tool windows out of use while it
        // was up and gave them back when it ended.
        for (size_t i = 0; i < g_toolEnabledWhileUp.size(); ++i)
            EXPECT_FALSE(g_toolEnabledWhileUp[i]) << "the tool window could be used while dialog " << i + 1 << " was up";
        // Must be asked while the window still exists: IsWindowEnabled returns FALSE for a
        // destroyed handle, which would look like a dialog that forgot to give it back.
        EXPECT_TRUE(IsWindowEnabled(g_tool)) << "the tool window is usable again";
        // Dialogs that ended have to leave the depth where they found it. A count left above 0
        // would carry over into the next test as if a dialog were still open.
        EXPECT_EQ(ModalDialogDepth, 0u);
        // The old entry goes back before the window is destroyed, so the table does not hold a
        // dead handle in between.
        WindowTable[kFirstPaletteWindow] = savedEntry_;
        DestroyWindow(g_tool);
        g_tool = nullptr;
        PageFixture::TearDown();
    }

    WindowEntry savedEntry_{};

    // The copy is unbounded, so a name has to fit the staff's name field with its terminating
    // null.
    static void Name(int staff, const wchar_t* name) { wcscpy(CurrentStaves[staff].name, name); }
};

// ---------------------------------------------------------------------------
// Watch Staves

constexpr int kWatchList = 2561;

// Returns the dialog's result, which the tests below expect to be 1 for Return and 0 for Escape.
// The null first argument means the dialog is run without a parent window given.
int16_t RunWatchStaves()
{
    return RunModalDialog(nullptr, 2560, WatchStavesDialogProc, 0);
}

// Reads the texts from top to bottom and, when selected is not null, appends the selection state
// of the same rows. The vector is not cleared first, so pass an empty one to keep the two results
// in step.
std::vector<std::wstring> ListItems(HWND dialog, std::vector<bool>* selected)
{
    std::vector<std::wstring> items;
    HWND list = GetDlgItem(dialog, kWatchList);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT takes no buffer size, so the array itself must be large enough for the
        // longest item and its terminating null.
        wchar_t text[1100] = L"";
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
        if (selected)
            selected->push_back(SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
    }
    return items;
}

// Sets up four staves that give 2 + 1 + 1 + 4 = 8 list items: items 0 and 1 belong to the first
// staff, 2 to the second, 3 to the third and 4 to 7 to the fourth. Bits 0-3 of midiFlags are the
// watched rows from top to bottom. The values cover a staff watched in part, a one-row staff with
// a further bit set, an unwatched staff and a staff watched in full.
class WatchStaves : public StaffMidiDialogs {
protected:
    void SetUp() override
    {
        StaffMidiDialogs::SetUp();
        // A named two-row staff, a named one-row staff, an unnamed one-row
        // staff and an unnamed staff of four rows.
        SetStaves({2, 1, 1, 4});
        Name(0, L"Piano");
        Name(1, L"Flute");
        CurrentStaves[0].midiFlags = 0x02;          // its lower row watched
        CurrentStaves[1].midiFlags = 0x81;          // watched, bank bytes swapped
        CurrentStaves[1].flags = 0x01;              // it plays
        CurrentStaves[2].midiFlags = 0x00;
        CurrentStaves[2].flags = 0x00;              // muted
        CurrentStaves[3].midiFlags = 0x0F;
    }
};

// A click flips an item and leaves the others as they are, so four clicks change one row in each
// staff. The list is read before the first click, so the expected selection is the one the dialog
// built from midiFlags.
TEST_F(WatchStaves, ListsEveryRowAndOkWritesTheWatchBitsOnly)
{
    std::vector<std::wstring> items;
    std::vector<bool> selected;
    OnDialog(L"Watch Staves", [&](HWND dialog) {
        Bring(dialog);
        items = ListItems(dialog, &selected);
        SavePicture(dialog, L"watch-staves.png");
        ClickListItem(dialog, kWatchList, 0);   // Piano-upper: on
        ClickListItem(dialog, kWatchList, 2);   // Flute: off
        ClickListItem(dialog, kWatchList, 3);   // Staff 3: on
        ClickListItem(dialog, kWatchList, 5);   // Staff 4-middle: off
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunWatchStaves(), 1);
    const std::vector<std::wstring> expected = {L"Piano-upper",   L"Piano-lower",      L"Flute",
                                                L"Staff 3",       L"Staff 4-upper",    L"Staff 4-middle",
                                                L"Staff 4-middle 2", L"Staff 4-lower"};
    EXPECT_EQ(items, expected);
    // Item by item from the flags: 0x02 gives off and on, bit 0 of 0x81 gives on, 0x00 gives off,
    // and 0x0F gives four times on.
    EXPECT_EQ(selected, (std::vector<bool>{false, true, true, false, true, true, true, true}));

    // Upper row switched on: 0x02 with bit 0 added is 0x03. For the fourth staff, item 5 is its
    // second row, so bit 1 leaves 0x0F and 0x0D remains.
    EXPECT_EQ(CurrentStaves[0].midiFlags, 0x03);
    EXPECT_EQ(CurrentStaves[1].midiFlags, 0x80) << "a one-row staff clears bits 0-3; bit 7 stays";
    EXPECT_EQ(CurrentStaves[2].midiFlags, 0x0F) << "a one-row staff sets all of bits 0-3";
    EXPECT_EQ(CurrentStaves[3].midiFlags, 0x0D);
    EXPECT_EQ(CurrentStaves[1].flags, 0x01) << "the staff still plays";
    EXPECT_EQ(CurrentStaves[2].flags, 0x00) << "the staff stays muted";
}

// The three clicks would have altered the first three staves had they been stored, so unchanged
// flags show that the dialog works on its list until it is accepted.
TEST_F(WatchStaves, CancelChangesNothing)
{
    OnDialog(L"Watch Staves", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kWatchList, 0);
        ClickListItem(dialog, kWatchList, 2);
        ClickListItem(dialog, kWatchList, 3);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunWatchStaves(), 0);
    EXPECT_EQ(CurrentStaves[0].midiFlags, 0x02);
    EXPECT_EQ(CurrentStaves[1].midiFlags, 0x81);
    EXPECT_EQ(CurrentStaves[2].midiFlags, 0x00);
    EXPECT_EQ(CurrentStaves[3].midiFlags, 0x0F);
}

// ---------------------------------------------------------------------------
// What the dialogs and playback send, read from the virtual MIDI device.

// One channel message as the virtual device received it: the device is the
// output (A on the first, B on the second).
struct SentMessage {
    // The status keeps the channel in its low four bits, so 0xB5 is a controller message on the
    // sixth channel. The output counts from 0.
    int output, status, data1, data2;
    int64_t microseconds;
};
// Takes a snapshot of the channel messages captured since the last Device.Clear, in the order of
// the capture. Statuses below 0x80 and from 0xF0 up, the system messages, are left out. Since a
// snapshot starts from the beginning again, its size can serve as a bookmark as long as nobody
// clears the device in between.
std::vector<SentMessage> Received()
{
    std::vector<SentMessage> all;
    for (const Sent& sent : Captured())
        if (sent.Status() >= 0x80 && sent.Status() < 0xF0)
            all.push_back({sent.device, sent.Status(), sent.Data1(), sent.Data2(), sent.microseconds});
    return all;
}

// The real MIDI timing library with outputs A and B open on the virtual
// device's two outputs and no inputs; what opening sent is forgotten.
void OpenLiveOutputs()
{
    // A failing ASSERT leaves this function alone and not the test that called it, so callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE to stop there as well. The order counts: the library is
    // bound before its functions are called, and the ports are assigned before they are opened.
    ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device";
    ASSERT_EQ(BindMidiLibrary(), 0);
    Device.SetFailingOpen(0, 0);
    MidiFunctions.PLAssignPort(kPortOutputA, 0);
    MidiFunctions.PLAssignPort(kPortOutputB, 1);
    MidiFunctions.PLAssignPort(kPortRecordInput, kDeviceNone);
    MidiFunctions.PLAssignPort(kPortSyncInput, kDeviceNone);
    ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
    Device.Clear();
}

// Copes with a library that was not bound: the function pointer is then null and the port calls
// are skipped. The message window is taken away before the ports close, so the library has no
// window left to notify when a test destroys its own afterwards.
void CloseLiveOutputs()
{
    if (MidiFunctions.PLSetMessageWindow) {
        MidiFunctions.PLSetMessageWindow(nullptr);
        OpenMidiPorts(0, nullptr);
    }
    ReleaseMidiLibrary();
}

// ---------------------------------------------------------------------------
// The MIDI Event dialog and the MIDI event mark

constexpr int kControllerRadio = 2172, kProgramRadio = 2173, kBendRadio = 2178, kPressureRadio = 2179,
              kAftertouchRadio = 2180;
constexpr int kControllerButton = 1040, kProgramButton = 1042, kBendTrackbar = 1039, kControllerValue = 2174,
              kMarkText = 2171;

// Returns null when the measure has no such mark, and the tests use that to show that none was
// made. The pointer leads into the measure's live event data, so look the mark up again after a
// dialog has run and do not keep an old one.
uint8_t* FindMidiMark(int16_t measure)
{
    return FindLive(DocumentMeasure(measure), [](const uint8_t* ev) {
        return EventKind(ev) == KindMark && MarkCode(ev) == kMarkMidiEvent;
    });
}

// The position in the array is the type number the tests compare: 0 controller, 1 program, 2 bend,
// 3 pressure, 4 aftertouch. The result is -1 when no radio button is checked.
int CheckedType(HWND dialog)
{
    const int radios[] = {kControllerRadio, kProgramRadio, kBendRadio, kPressureRadio, kAftertouchRadio};
    for (int type = 0; type < 5; ++type)
        if (IsDlgButtonChecked(dialog, radios[type]) == BST_CHECKED)
            return type;
    return -1;
}

// Types into a number field as the user does: click into it, all its text
// selected, then the keys.
void TypeInto(HWND dialog, int field, const std::wstring& text)
{
    // The click gives the field the focus. Selecting 0 to -1 marks the whole text, so the first
    // typed character replaces it. Without that the digits would be put in at the caret beside the
    // old value.
    ClickControl(dialog, field);
    SendDlgItemMessageW(dialog, field, EM_SETSEL, 0, -1);
    TypeText(text);
}

class MidiEventDialog : public StaffMidiDialogs {
protected:
    void SetUp() override
    {
        StaffMidiDialogs::SetUp();
        Build({1, 1}, {2}, 3);
        // The numbers differ from each other so that they can be told apart in a finished mark,
        // where 1, 12 and 2 are read back from offsets 30, 32 and 34.
        PreferenceTextStyles[kPrefMidi] = TextStyleRecord{1, 12, 2, 0, 0};
        CurrentView->caretStaff = 0;
        // Cleared last, so a modified flag of 1 after the dialog comes from the dialog and not
        // from building the score.
        CurrentDocument->header.modified = 0;
    }

    void TearDown() override
    {
        // Some of these tests open no outputs, and one closes them itself. This catches the case
        // where a failed ASSERT left the test before its own closing call.
        if (MidiLibrary)
            CloseLiveOutputs();
        StaffMidiDialogs::TearDown();
    }

    // The palette's click at a point of the first row of the first system:
    // the caret there, then the dialog.
    int16_t RunAt(int x, int y, uint8_t* mark = nullptr)
    {
        // The caret has to be placed first, as a real click would do, because the dialog is
        // started on the spot it marks. A null mark asks for a new one; otherwise the given mark
        // is edited.
        SetCursorFromPoint(x, y);
        return RunMidiEventDialog(mark, static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
};

// Runs the dialog twice in one test because the second half depends on what the first left behind:
// the type, the controller and the value accepted with Return.
TEST_F(MidiEventDialog, NewMarkTakesTheTypedValueCorrectedAndIsRemembered)
{
    std::wstring corrected, shown;
    int type = -1;
    OnDialog(L"MIDI Event", [&](HWND dialog) {
        Bring(dialog);
        type = CheckedType(dialog);
        // 200 does not fit the seven bits of a MIDI data byte, whose highest value is 127. The
        // field is read back before Return is pressed, so the correction has to happen while
        // typing.
        TypeInto(dialog, kControllerValue, L"200");
        corrected = ItemText(dialog, kControllerValue);
        shown = ItemText(dialog, kMarkText);
        SavePicture(dialog, L"midi-event.png");
        PressKeys({VK_RETURN});
    });
    // 40 to the right of where the second measure starts, and 12 above the top of the first
    // staff's row. That is why the mark is then looked for in measure 1, counted from 0.
    const int x = kFirstX + kMeasureWidth + 40, y = RowTop(0, 0) - 12;
    EXPECT_EQ(RunAt(x, y), 1);
    EXPECT_EQ(type, 0) << "a first use starts with a controller";
    EXPECT_EQ(corrected, L"127") << "200 is corrected at once";
    EXPECT_NE(shown.find(L"Volume"), std::wstring::npos) << "controller 7's name in the mark's text";
    EXPECT_NE(shown.find(L"127"), std::wstring::npos);

    const uint8_t* mark = FindMidiMark(1);
    ASSERT_NE(mark, nullptr);
    // The last of the three style words starts at offset 34 and takes two bytes, so the mark ends
    // at 36.
    EXPECT_EQ(EventLength(mark), 36);
    // The byte at offset 2 holds the kind and, in its low bits, the voice counted from 0. The
    // playback test finds KindMark | 2 there for voice 3.
    EXPECT_EQ(mark[2], KindMark | 0) << "voice 0 unless the view plays one voice";
    EXPECT_EQ(mark[4] & 0x3F, 0);
    const uint8_t message[3] = {mark[27], mark[28], mark[29]};
    EXPECT_EQ(message[0], 0xB0);
    EXPECT_EQ(message[1], 7);
    EXPECT_EQ(message[2], 127);
    EXPECT_EQ(EvU16(mark, 30), 1);
    EXPECT_EQ(EvU16(mark, 32), 12);
    EXPECT_EQ(EvU16(mark, 34), 2);
    // Combining the bytes with OR makes one check cover the three: the result is 0 when none of
    // them has a bit set.
    EXPECT_EQ(mark[24] | mark[25] | mark[26], 0);
    EXPECT_EQ(CurrentDocument->header.modified, 1);

    // A second use starts where the first ended.
    std::wstring value, button;
    OnDialog(L"MIDI Event", [&](HWND dialog) {
        Bring(dialog);
        type = CheckedType(dialog);
        value = ItemText(dialog, kControllerValue);
        button = ItemText(dialog, kControllerButton);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunAt(x, y), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, L"127");
    EXPECT_EQ(button, L"7: Volume");
}

// Follows one mark from the dialog through the stored event to the virtual device. The stored
// status carries no channel, so the channel and the output heard must come from the staff's set-up
// at playback.
TEST_F(MidiEventDialog, PlaybackSendsTheMarkOnItsStaffAndVoicesChannel)
{
    ASSERT_NO_FATAL_FAILURE(OpenLiveOutputs());
    // The mark goes on the current voice, 3, of the first staff: channel 6 of output B.
    CurrentView->singleVoiceMode = 1;
    // Voices and channels count from 0 here: voice index 2 picks channel[2], which is 5, and the
    // controller status 0xB0 with channel 5 is the expected 0xB5.
    CurrentView->currentVoice = 2;
    CurrentStaves[0].channel[2] = 5;
    CurrentStaves[0].port = 1;
    CurrentStaves[0].flags |= 0x01;   // the staff plays
    OnDialog(L"MIDI Event", [&](HWND dialog) {
        Bring(dialog);
        TypeInto(dialog, kControllerValue, L"99");
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunAt(kFirstX + kMeasureWidth + 40, RowTop(0, 0) - 12), 1);
    const uint8_t* mark = FindMidiMark(1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark[2], KindMark | 2);
    EXPECT_EQ(mark[27], 0xB0) << "stored without a channel";
    // Read from the mark and not assumed, since the dialog starts with the controller it was last
    // used with, and an earlier test in the same process may have left another one.
    const int controller = mark[28];
    EXPECT_EQ(mark[29], 99);

    // Played from the start of the mark's measure, as the transport plays; the
    // library's notifications go to a stand-in of the score window.
    HWND scoreWindow = CreateWindowW(L"STATIC", L"score", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    ActiveScoreWindow = scoreWindow;
    CurrentView->caretMeasure = 1;
    CurrentView->caretTime = 0;
    // Forgets what was sent up to here, so a match below can only come from playback.
    Device.Clear();
    PlayStartTick = 0;
    const int started = StartPlayback(0);
    std::vector<SentMessage> heard;
    // Gives playback at most four seconds, so a mark that is not sent fails the test and does not
    // hang it.
    const DWORD until = GetTickCount() + 4000;
    // Received returns the whole capture on each pass, so the loop must end with the first pass
    // that has a match. A further pass would add the same message again and spoil the count.
    while (heard.empty() && GetTickCount() < until) {
        Pump(20);
        for (const SentMessage& m : Received())
            if ((m.status & 0xF0) == 0xB0 && m.data1 == controller && m.data2 == 99)
                heard.push_back(m);
    }
    // Everything is shut down before the first expectation, because the ASSERT below leaves the
    // test early. Playback stops first, then the ports close, and the window goes last, as it
    // receives the library's notifications until then.
    StopPlayback();
    CloseLiveOutputs();
    ActiveScoreWindow = nullptr;
    DestroyWindow(scoreWindow);
    EXPECT_EQ(started, 1);
    ASSERT_EQ(heard.size(), 1u) << "the mark is played once";
    EXPECT_EQ(heard[0].status, 0xB5) << "on the channel of the staff's voice 3";
    EXPECT_EQ(heard[0].output, 1) << "on the staff's output";
}

// Changes an existing mark from a program change to a pitch bend and checks which bytes the edit
// may touch: the message and the style are rewritten, and what lies before them stays.
TEST_F(MidiEventDialog, BendAtTheMiddleAndEditingKeepsPlaceAndTime)
{
    // An existing mark: a program change in the preference's old style.
    uint8_t* mark = Add(0, KindMark, kMidiMarkLength, 480, 30, 0, 0, kMarkMidiEvent);
    ASSERT_NE(mark, nullptr);
    mark[27] = 0xC0;
    mark[28] = 5;
    // Values other than 0 in the fields at 14 and 16, so the byte comparison after the dialog
    // would notice if they were reset.
    SetEvI16(mark, 14, 33);
    SetEvI16(mark, 16, -20);
    SetEvU16(mark, 30, 3);
    SetEvU16(mark, 32, 20);
    int type = -1;
    std::wstring program;
    OnDialog(L"MIDI Event", [&](HWND dialog) {
        Bring(dialog);
        type = CheckedType(dialog);
        program = ItemText(dialog, kProgramButton);
        // The trackbar moved to the middle, as its thumb tells the dialog.
        HWND bar = GetDlgItem(dialog, kBendTrackbar);
        // TBM_SETPOS moves the thumb without telling the parent window. The WM_HSCROLL that a
        // dragged thumb would cause is therefore sent by hand, with the position in the high word.
        SendMessageW(bar, TBM_SETPOS, TRUE, 8192);
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 8192), reinterpret_cast<LPARAM>(bar));
        Pump();
        PressKeys({VK_RETURN});
    });
    // The copy is taken after the mark has been filled in and before RunAt. The step above has
    // only been registered at this point and has not run yet.
    uint8_t before[kMidiMarkLength];
    memcpy(before, mark, kMidiMarkLength);
    EXPECT_EQ(RunAt(kFirstX + 40, RowTop(0, 0) - 12, mark), 1);
    EXPECT_EQ(type, 1) << "the mark's program change";
    // A search for the prefix at position 0 alone, so this is a test that the text starts with the
    // number and says nothing about the name after it.
    EXPECT_EQ(program.rfind(L"5: ", 0), 0u);
    mark = FindMidiMark(0);
    ASSERT_NE(mark, nullptr);
    // A bend of 8192 is split into two seven-bit bytes, the low one first: 8192 = 64 * 128 + 0
    // gives 0 and then 64.
    EXPECT_EQ(mark[27], 0xE0);
    EXPECT_EQ(mark[28], 0) << "8192: LSB 0";
    EXPECT_EQ(mark[29], 64) << "8192: MSB 64";
    // The first 27 bytes are those before the message, which starts at offset 27.
    EXPECT_EQ(memcmp(mark, before, 27), 0) << "its place and time stay";
    EXPECT_EQ(EvU16(mark, 30), 1) << "the preference's style";
    EXPECT_EQ(EvU16(mark, 32), 12);
    EXPECT_EQ(FindMidiMark(1), nullptr) << "no second mark";
}

// Finds the open popup menu and hands its items to the check, then chooses
// the second item of the first column with the keys.
std::function<void()> g_menuCheck;
// Timer procedure that waits for a menu. An open menu keeps the caller inside its own message
// loop, which still dispatches timers, so this is how the test gets to run while the menu is up.
// It returns and tries again at the next tick until a menu window is visible, and then hands over
// to the check once. The check must close the menu, or the click that opened it does not return.
void CALLBACK WatchMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow) || !g_menuCheck)
        return;
    // The timer is stopped and the check moved out before it runs, so a tick already queued finds
    // nothing to do and the check cannot start a second time.
    KillTimer(nullptr, timer);
    auto check = std::move(g_menuCheck);
    g_menuCheck = nullptr;
    check();
}

// The inner check runs while the menu is open and the rest of the step runs after it has closed,
// so both leave their findings in locals that are compared once the dialog has ended.
TEST_F(MidiEventDialog, ControllerMenuHasEightColumnsOfSixteen)
{
    int items = 0, breaks = 0, firstId = 0;
    std::vector<int> breakAt;
    std::wstring firstText, button, shown;
    int type = -1;
    OnDialog(L"MIDI Event", [&](HWND dialog) {
        Bring(dialog);
        // Leaves the Controller type on purpose. Finding type 0 at the end then shows that
        // choosing from the menu switched it back.
        ClickControl(dialog, kProgramRadio);
        g_menuCheck = [&]() {
            HWND menuWindow = FindWindowW(L"#32768", nullptr);
            // The dialog's menu has no handle the test could know, so the menu window itself is
            // asked for it.
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
            items = GetMenuItemCount(menu);
            for (int i = 0; i < items; ++i) {
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_FTYPE | MIIM_ID;
                GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
                // An item with this flag starts a new column. 128 items in columns of 16 make 8
                // columns and so 7 breaks, the first at item 16 and the last at 112.
                if (info.fType & MFT_MENUBARBREAK)
                    breakAt.push_back(i);
                if (i == 0)
                    firstId = static_cast<int>(info.wID);
            }
            breaks = static_cast<int>(breakAt.size());
            wchar_t text[96] = L"";
            GetMenuStringW(menu, 0, text, 96, MF_BYPOSITION);
            firstText = text;
            // In a menu opened with the mouse nothing is highlighted yet, so the first Down goes
            // to item 0 and the second to item 1. The keys are not pumped here: they must reach
            // the menu's own loop, which goes on when this function returns.
            PressKeys({VK_DOWN, VK_DOWN, VK_RETURN}, false);
        };
        // Must be set before the click, which does not come back until the menu has closed. With
        // no window given, the system picks the timer's id and passes it to WatchMenu for stopping
        // it.
        SetTimer(nullptr, 0, 50, WatchMenu);
        ClickControl(dialog, kControllerButton);
        Pump(100);
        button = ItemText(dialog, kControllerButton);
        shown = ItemText(dialog, kMarkText);
        type = CheckedType(dialog);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunAt(kFirstX + 40, RowTop(0, 0) - 12), 0);
    EXPECT_EQ(items, 128);
    EXPECT_EQ(breakAt, (std::vector<int>{16, 32, 48, 64, 80, 96, 112}));
    EXPECT_EQ(firstId, 1);
    EXPECT_EQ(firstText, L"0: Bank Select (MSB)");
    EXPECT_EQ(button, L"1: Mod. Wheel");
    EXPECT_EQ(type, 0) << "choosing a controller selects Controller";
    EXPECT_NE(shown.find(L"Mod. Wheel"), std::wstring::npos);
    EXPECT_EQ(FindMidiMark(0), nullptr) << "Cancel makes no mark";
    (void)breaks;
}

// ---------------------------------------------------------------------------
// Choose Drum Map

constexpr int kDrumList = 2581, kShowDrumCheck = 2589, kSpinControl = 2583, kDownRadio = 2592,
              kDefaultCheck = 2590, kPitchField = 2587, kDrumPicture = 2584;

struct ShownBox {
    std::wstring text, caption;
};
// Filled by RecordBox in the order the boxes were asked for and emptied by the fixture's SetUp.
std::vector<ShownBox> g_boxes;
// Takes the place of the message box, notes what would have been shown and answers OK at once. A
// real box would wait for a click, and the step that caused it could not go on. Null texts are
// stored as empty strings, because a std::wstring must not be built from a null pointer.
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    g_boxes.push_back({text ? text : L"", caption ? caption : L""});
    return IDOK;
}

// The window classes the frame registers at start-up, the custom controls among them.
void RegisterCustomControls()
{
    RegisterWindowClasses(GetModuleHandleW(nullptr));
}

// The drum picture as shown on the screen.
std::unique_ptr<DibCanvas> DrumPicture(HWND dialog)
{
    // Copies the pixels from the control's own device context, so the picture has to be visible
    // and painted when this is called. A client rectangle starts at 0, 0, which makes right and
    // bottom its width and height.
    HWND picture = GetDlgItem(dialog, kDrumPicture);
    RECT rect;
    GetClientRect(picture, &rect);
    auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
    HDC dc = GetDC(picture);
    BitBlt(canvas->dc(), 0, 0, rect.right, rect.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(picture, dc);
    return canvas;
}

// Puts two equal drum maps and one table of drum names into the program's globals and records
// message boxes. An entry holds the head in its low bits with 0x80 for stem up, then the signed
// position. slot is indexed by position + 1, so position -1 uses slot 0, and gives the default
// note of a position.
class ChooseDrumMap : public StaffMidiDialogs {
protected:
    void SetUp() override
    {
        StaffMidiDialogs::SetUp();
        RegisterCustomControls();
        SetStaves({1, 1});
        g_boxes.clear();
        previousBox_ = SetMessageBoxProc(RecordBox);
        // Map 0: a kick pair at position 2 (heads 1 and 0), a snare at 6 stem
        // up, a hi-hat (x head) at 12; every other note unmapped. Map 1 the same.
        DrumMap map{};
        // Position -128 marks a note as unmapped. Stored in an unsigned byte it is 0x80, so it has
        // to be read back as a signed value.
        for (auto& entry : map.entry) {
            entry[0] = 0;
            entry[1] = static_cast<uint8_t>(-128);
        }
        for (auto& slot : map.slot)
            slot = -1;
        Place(map, 35, 2, 1, false);
        Place(map, 36, 2, 0, false);
        Place(map, 38, 6, 0, true);
        Place(map, 42, 12, 4, true);
        // Place fills in the entries alone, so the slots are built from them once the last drum is
        // in. For the pair at position 2 the default comes out as note 35, which the default test
        // later changes to 36.
        RebuildDrumMapSlotIndex(&map);
        // Movable memory has to be locked to get a pointer and unlocked after use. The global
        // keeps the handle, and TearDown frees it.
        DrumMapTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(DrumMap));
        auto* maps = static_cast<DrumMap*>(GlobalLock(DrumMapTable));
        // Equal maps make it easy to see a write to the wrong one: map 1 must still have the
        // starting values after map 0 was edited.
        maps[0] = maps[1] = map;
        GlobalUnlock(DrumMapTable);
        DrumMapCount = 2;
        DrumNameTable = static_cast<DrumNameBlock*>(calloc(1, sizeof(DrumNameBlock)));
        DrumNameTable->loadedMap = 0;
        for (auto& name : DrumNameTable->noteNames)
            wcscpy(name, L"UnMapped");
        wcscpy(DrumNameTable->noteNames[35], L"Kick 2");
        wcscpy(DrumNameTable->noteNames[36], L"Kick");
        wcscpy(DrumNameTable->noteNames[38], L"Snare");
        wcscpy(DrumNameTable->noteNames[42], L"Hi-Hat");
        CurrentStaves[0].clef[0] = kPercussionClefCode;
        CurrentStaves[0].drumMap = 0;
        CurrentStaves[1].clef[0] = 0;
        CurrentStaves[1].drumMap = 1;
    }

    void TearDown() override
    {
        // The earlier box function goes back first. The table, its count and the names are then
        // freed and reset, so no later code finds a pointer or a count for memory that is gone.
        SetMessageBoxProc(previousBox_);
        if (DrumMapTable)
            GlobalFree(DrumMapTable);
        DrumMapTable = nullptr;
        DrumMapCount = 0;
        free(DrumNameTable);
        DrumNameTable = nullptr;
        StaffMidiDialogs::TearDown();
    }

    static constexpr uint8_t kPercussionClefCode = 7;

    // Writes one entry and leaves the slots alone. The hi-hat with head 4 and stem up becomes 0x84
    // and 12; a position of -1 would be stored as 0xFF.
    static void Place(DrumMap& map, int note, int position, int head, bool up)
    {
        map.entry[note][0] = static_cast<uint8_t>(head | (up ? 0x80 : 0));
        map.entry[note][1] = static_cast<uint8_t>(static_cast<int8_t>(position));
    }

    // Returns a copy made while the memory was locked, so it stays valid after the unlock and does
    // not follow later edits.
    static DrumMap Stored(int number)
    {
        auto* maps = static_cast<DrumMap*>(GlobalLock(DrumMapTable));
        DrumMap map = maps[number];
        GlobalUnlock(DrumMapTable);
        return map;
    }

    // Clicks four pixels inside the upper or lower edge of the control, which hits the half for
    // that direction. One click is one step.
    static void ClickSpin(HWND dialog, bool up, int times)
    {
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, kSpinControl), &rect);
        for (int i = 0; i < times; ++i)
            ClickScreen({rect.left + 5, up ? rect.top + 4 : rect.bottom - 4});
    }

    MessageBoxProc previousBox_ = nullptr;
};

// The list index is the note number, so item 60 is note 60. An unmapped note shows its pitch name
// and not the text of the name table. The numbering puts C3 at 60: for 42, 42 / 12 - 2 = 1 is the
// octave and the remainder 6 is F sharp.
TEST_F(ChooseDrumMap, ANonPercussionStaffEditsMapZeroAndListsUnmappedNotesByName)
{
    std::wstring c3, kick, pitch;
    OnDialog(L"Choose Drum Map", [&](HWND dialog) {
        Bring(dialog);
        wchar_t text[64] = L"";
        SendDlgItemMessageW(dialog, kDrumList, LB_GETTEXT, 60, reinterpret_cast<LPARAM>(text));
        c3 = text;
        SendDlgItemMessageW(dialog, kDrumList, LB_GETTEXT, 36, reinterpret_cast<LPARAM>(text));
        kick = text;
        ClickListItem(dialog, kDrumList, 42);
        pitch = ItemText(dialog, kPitchField);
        SavePicture(dialog, L"choose-drum-map.png");
        // The drum's picture alone: the hi-hat's x head above the staff.
        const auto canvas = DrumPicture(dialog);
        canvas->SavePng(L"drum-position.png");
        EXPECT_EQ(canvas->width(), 36);
        EXPECT_EQ(canvas->height(), 69);
        // The kick test finds position 2 at y 47 and one step to be 3 pixels, so position 12 lies
        // around 47 - 10 * 3 = 17, within the top 20 rows.
        EXPECT_GT(canvas->CountInk({17, 0, 35, 20}), 10) << "a head near the top for position 12";
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunChooseDrumMapDialog(1, 0), 0);
    EXPECT_EQ(c3, L"C3");
    EXPECT_EQ(kick, L"Kick");
    EXPECT_EQ(pitch, L"F#1");
    EXPECT_TRUE(g_boxes.empty());
}

// The middle row of the drum picture's head: its ink right of its stem, the
// staff's line rows left out.
double HeadMiddleRow(HWND dialog)
{
    // Averages the y of the inked pixels in columns 21 to 31. Skipping the line rows 53, 47, 41
    // and so on upwards keeps the staff's own ink out. A head centred on 47 loses its middle row
    // as well, but rows 46 and 48 still average 47. The result is -1 when no ink is found.
    const auto picture = DrumPicture(dialog);
    const DibCanvas& canvas = *picture;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        if (y <= 53 && (53 - y) % 6 == 0)
            continue;   // a line of the staff or a ledger line
        for (int x = 21; x < 32 && x < canvas.width(); ++x)
            if (canvas.IsInk(x, y)) {
                sum += y;
                ++count;
            }
    }
    return count ? sum / count : -1;
}

// One step is half the distance between two staff lines, which lie 6 pixels apart, so the middle
// moves up by 3 from 47 to 44.
TEST_F(ChooseDrumMap, AStemDownHeadStandsOnItsLineOrInItsSpace)
{
    // The kick at position 2 (the bottom line, y 47), then one step up (the
    // first space, y 44).
    double onLine = -1, inSpace = -1;
    OnDialog(L"Choose Drum Map", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kDrumList, 36);
        onLine = HeadMiddleRow(dialog);
        DrumPicture(dialog)->SavePng(L"drum-position-kick.png");
        ClickSpin(dialog, true, 1);
        inSpace = HeadMiddleRow(dialog);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunChooseDrumMapDialog(0, 0), -1);
    EXPECT_NEAR(onLine, 47, 1.0);
    EXPECT_NEAR(inSpace, 44, 1.0);
}

// The first Return is refused because the new drum gets the snare's position and head. Moved away
// from there it is accepted, so the dialog ends with 0 and one box has been recorded.
TEST_F(ChooseDrumMap, ShowDrumAsPlacesAtTheMiddleAndAClashIsRefused)
{
    bool stayed = false;
    OnDialog(L"Choose Drum Map", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kDrumList, 60);
        ClickControl(dialog, kShowDrumCheck);
        // Position 6 with head 0: the snare's place.
        PressKeys({VK_RETURN});
        // Sampled straight after the refused Return. A dialog that had ended would be gone or
        // hidden by now.
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        // Ten steps up from 6 would be 16, so the last two clicks meet the upper limit.
        ClickSpin(dialog, true, 10);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunChooseDrumMapDialog(0, 0), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, L"Invalid Drum");
    EXPECT_NE(g_boxes[0].text.find(L"Snare"), std::wstring::npos);
    EXPECT_NE(g_boxes[0].text.find(L"38"), std::wstring::npos);
    EXPECT_TRUE(stayed) << "the dialog stays open on a clash";
    const DrumMap map = Stored(0);
    EXPECT_EQ(static_cast<int8_t>(map.entry[60][1]), 14) << "the position stops at 14";
    EXPECT_EQ(map.entry[60][0] & 0x0F, 0);
    EXPECT_EQ(static_cast<int8_t>(map.entry[38][1]), 6) << "the snare kept its place";
}

// Sixteen steps down from 12 would be -4, so the last three clicks have to be without effect. The
// stored byte is 0xFF and is read back as signed.
TEST_F(ChooseDrumMap, ThePositionStopsAtMinusOne)
{
    OnDialog(L"Choose Drum Map", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kDrumList, 42);
        ClickSpin(dialog, false, 16);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunChooseDrumMapDialog(0, 0), 0);
    EXPECT_EQ(static_cast<int8_t>(Stored(0).entry[42][1]), -1);
    EXPECT_EQ(Stored(0).entry[42][0] & 0x0F, 4) << "its head stays";
}

// Neither case alters a position or a head, so an OK that looked for those changes alone would
// drop them. The second dialog starts from the map the first one stored, and both changes are
// checked together at the end.
TEST_F(ChooseDrumMap, AStemOrDefaultChangeAloneIsStored)
{
    struct Case {
        int drum, control;
        const char* name;
    };
    const Case cases[] = {{38, kDownRadio, "stem"}, {36, kDefaultCheck, "default"}};
    for (const Case& c : cases) {
        OnDialog(L"Choose Drum Map", [&](HWND dialog) {
            Bring(dialog);
            ClickListItem(dialog, kDrumList, c.drum);
            ClickControl(dialog, c.control);
            PressKeys({VK_RETURN});
        });
        EXPECT_EQ(RunChooseDrumMapDialog(0, 0), 0) << c.name;
    }
    const DrumMap map = Stored(0);
    EXPECT_EQ(map.entry[38][0] & 0x80, 0) << "the snare's stem is down";
    EXPECT_EQ(static_cast<int8_t>(map.entry[38][1]), 6);
    // Position 2 has its default in slot 3. It started as 35, the other drum of the pair, as the
    // untouched map 1 still shows.
    EXPECT_EQ(map.slot[2 + 1], 36) << "the kick is its position's default";
    EXPECT_EQ(Stored(1).slot[2 + 1], 35) << "map 1 untouched";
}

// Three steps down would have stored 9, so the 12 read afterwards is the old value.
TEST_F(ChooseDrumMap, CancelDropsTheEditsAndNoMapsGiveTheAlert)
{
    OnDialog(L"Choose Drum Map", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kDrumList, 42);
        ClickSpin(dialog, false, 3);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunChooseDrumMapDialog(0, 0), -1);
    EXPECT_EQ(static_cast<int8_t>(Stored(0).entry[42][1]), 12);

    // The count alone is set to 0, and the table stays allocated for TearDown to free. No step is
    // registered for this call: it is expected to end with the recorded alert and without a
    // dialog.
    DrumMapCount = 0;
    EXPECT_EQ(RunChooseDrumMapDialog(0, 0), -1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, L"There are no drum maps installed in your system.");
}

// ---------------------------------------------------------------------------
// Staff MIDI Device and Instrument Settings

constexpr int kStaffCombo = 1028, kVoiceCombo = 1816, kBankLsbCombo = 1819, kDeviceCombo = 1803,
              kProgramGrid = 1802, kNoProgram = 1815, kProgramNameText = 1812, kGainTrackbar = 1030;

// CB_GETLBTEXT takes no buffer size, so an item must fit 256 characters with its terminating null.
// A failed count is -1 and gives an empty list.
std::vector<std::wstring> ComboItems(HWND dialog, int control)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, control, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = L"";
        SendDlgItemMessageW(dialog, control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Keys into a control that has the focus, as a user tabbing to it.
void KeysInto(HWND dialog, int control, const std::vector<WORD>& keys)
{
    // The focus is set directly because a click would itself act on the control, opening a combo
    // box or moving a trackbar.
    SetFocus(GetDlgItem(dialog, control));
    Pump(30);
    PressKeys(keys);
}

// Three staves whose values follow from staff and voice, so that a value copied to the wrong place
// shows, with the outputs open on the virtual device and a program folder that holds one device
// definition. The return value of the dialog is 0 for OK and -1 for Cancel.
class StaffMidiDialog : public StaffMidiDialogs {
protected:
    void SetUp() override
    {
        StaffMidiDialogs::SetUp();
        SetStaves({1, 1, 1});
        Name(0, L"Flute");
        for (int s = 0; s < 3; ++s) {
            StaffRecord& staff = CurrentStaves[s];
            staff.flags = 1;
            staff.port = 0;
            for (int v = 0; v < 8; ++v) {
                // Four channels for a staff's eight voices, so voices 1 and 5 share one, as do 2
                // and 6. Voice 3 of the second staff has index 2 and gets 1 * 4 + 2 = 6. Three
                // staves use channels 0 to 11.
                staff.channel[v] = static_cast<uint8_t>(s * 4 + (v & 3));
                // Programs are stored one above the number that is sent, which leaves 0 for none.
                // Voice 3 of the second staff has 10 + 2 + 1 = 13 and is heard as program 12.
                staff.program[v] = static_cast<uint8_t>(10 * s + v + 1);
                staff.gain[v] = static_cast<uint8_t>(100 + v);
                staff.pan[v] = static_cast<uint8_t>(64 + v);
                staff.reverb[v] = static_cast<uint8_t>(20 + v);
                staff.device[v] = 0;
                staff.bankMsb[v] = 0;
                staff.bankLsb[v] = 0;
            }
        }
        CurrentView->singleVoiceMode = 0;
        CurrentDocument->header.modified = 0;
        // The library from the test's own folder, before the program folder moves.
        ASSERT_NO_FATAL_FAILURE(OpenLiveOutputs());
        // A program folder with the General MIDI definition.
        saved_ = ProgramFolder;
        wcscpy(ProgramFolder, temp_.Path(L"program").c_str());
        CreateDirectoryW(ProgramFolder, nullptr);
        const std::wstring devices = std::wstring(ProgramFolder) + L"\\Devices";
        CreateDirectoryW(devices.c_str(), nullptr);
        // The file counts programs from 1 and the grid from 0, so the line for 1 is the text of
        // grid item 0.
        const std::string definition = "[DEVICE]\r\nTITLE=General MIDI\r\n1=Acoustic Grand Piano\r\n2=Bright Piano\r\n";
        HANDLE file = CreateFileW((devices + L"\\gm.ins").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, definition.data(), static_cast<DWORD>(definition.size()), &written, nullptr);
        CloseHandle(file);
        deviceFile_ = devices + L"\\gm.ins";
    }

    void TearDown() override
    {
        CloseLiveOutputs();
        // From the inside out, since RemoveDirectory takes empty folders alone, and before
        // ProgramFolder gets its old value back, because the paths are built from it.
        DeleteFileW(deviceFile_.c_str());
        RemoveDirectoryW((std::wstring(ProgramFolder) + L"\\Devices").c_str());
        RemoveDirectoryW(ProgramFolder);
        wcscpy(ProgramFolder, saved_.c_str());
        StaffMidiDialogs::TearDown();
    }

    // The messages sent from position `from` on with this status.
    static std::vector<SentMessage> SentWith(int status, size_t from = 0)
    {
        // The start position counts channel messages as Received returns them, so take it from
        // SentCount at the moment of interest.
        const std::vector<SentMessage> sent = Received();
        std::vector<SentMessage> found;
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].status == status)
                found.push_back(sent[i]);
        return found;
    }
    static size_t SentCount() { return Received().size(); }

    TempFolder temp_;
    std::wstring saved_, deviceFile_;
};

// With one staff the list starts with that staff, so selection 0 is the staff itself. With more
// staves item 0 stands for all of them and the first staff is item 1.
TEST_F(StaffMidiDialog, OneStaffHasNoAllStavesItem)
{
    SetStaves({1});
    std::vector<std::wstring> staves;
    int selected = -1;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        staves = ComboItems(dialog, kStaffCombo);
        selected = static_cast<int>(SendDlgItemMessageW(dialog, kStaffCombo, CB_GETCURSEL, 0, 0));
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 0), -1);
    EXPECT_EQ(staves, (std::vector<std::wstring>{L"Flute"}));
    EXPECT_EQ(selected, 0);
}

// The tooltip windows a dialog owns.
struct TooltipSearch {
    HWND dialog;
    std::vector<HWND> tips;
};
// Collects the tooltip windows owned by the wanted dialog and passes over those of other windows.
// It returns TRUE even after a find so that the enumeration goes on, because a dialog can own more
// than one.
BOOL CALLBACK FindDialogTooltip(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<TooltipSearch*>(param);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, TOOLTIPS_CLASSW) == 0 && GetWindow(window, GW_OWNER) == search->dialog)
        search->tips.push_back(window);
    return TRUE;
}

// The tooltips the dialog gives its controls: control, text.
std::vector<std::pair<int, std::wstring>> DialogTooltips(HWND dialog)
{
    std::vector<std::pair<int, std::wstring>> tools;
    TooltipSearch search{dialog, {}};
    EnumThreadWindows(GetCurrentThreadId(), FindDialogTooltip, reinterpret_cast<LPARAM>(&search));
    for (HWND tip : search.tips) {
        const int count = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The size must be set before the message, as the control uses it to recognise the
            // structure. The text pointer stays null for the enumeration, and the text is fetched
            // afterwards into a buffer whose length is passed along.
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            if (!SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool)))
                continue;
            if ((tool.uFlags & TTF_IDISHWND) == 0 || reinterpret_cast<HWND>(tool.uId) == dialog)
                continue;   // the trackbars' value tip
            wchar_t text[512] = L"";
            tool.lpszText = text;
            SendMessageW(tip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
            tools.emplace_back(GetDlgCtrlID(reinterpret_cast<HWND>(tool.uId)), text);
        }
    }
    // Ordered by control id, so the comparison does not depend on the order in which the dialog
    // registered its tooltips.
    std::sort(tools.begin(), tools.end());
    return tools;
}

// Compares the whole list letter for letter, so a missing tooltip, an additional one and a changed
// text all fail.
TEST_F(StaffMidiDialog, EveryControlOfTheTableHasItsTooltip)
{
    std::vector<std::pair<int, std::wstring>> tools;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        tools = DialogTooltips(dialog);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 0), -1);
    const std::vector<std::pair<int, std::wstring>> expected = {
        {1004, L"Launch the Wexa VST plugin host application."},
        {1028, L"Choose the staff to edit MIDI device and instrument settings."},
        {1029, L"Adjust Stereo Placement."},
        {1030, L"Set MIDI Volume contoller level and gain factor for dynamics. Move slider all the way to the left "
               L"to disable."},
        {1032, L"Set the voice's MIDI Channel."},
        {1033, L"Adjust MIDI Reverb Level."},
        {1034, L"Set Staff's MIDI Playback Port."},
        {1802, L"Click grid to select an instrument and play a test note."},
        {1803, L"Select preset of instrument grid names associated with the current playback device."},
        {1815, L"Clear the current voice's instrument selection."},
        {1816, L"Choose the voice(s) in the current staff to edit MIDI instrument, channel, gain, pan, and reverb "
               L"settings."},
        {1817, L"Set MIDI Bank: Most Significant Byte."},
        {1819, L"Set MIDI Bank: Least Significant Byte"},
    };
    EXPECT_EQ(tools, expected);
}

TEST_F(StaffMidiDialog, TheProgramGridShowsEightColumnsOfSixteen)
{
    struct Item {
        int column, row;
        bool shown;
    };
    std::vector<Item> items;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        HWND grid = GetDlgItem(dialog, kProgramGrid);
        RECT client, first{};
        GetClientRect(grid, &client);
        SendMessageW(grid, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        // The first item gives the size of a cell, and dividing another item's corner by it gives
        // its column and row. Program 17 is 16 + 1, so it lies in column 1, row 1. A cell without
        // size gives -1 in place of a division by zero.
        const int width = first.right - first.left, height = first.bottom - first.top;
        for (int program : {0, 15, 16, 17, 127}) {
            RECT rect{};
            SendMessageW(grid, LB_GETITEMRECT, static_cast<WPARAM>(program), reinterpret_cast<LPARAM>(&rect));
            // Inside the client area on all four sides means the item can be seen without
            // scrolling.
            const bool shown = rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom;
            items.push_back({width > 0 ? rect.left / width : -1, height > 0 ? rect.top / height : -1, shown});
        }
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 0), -1);
    ASSERT_EQ(items.size(), 5u);
    const Item expected[] = {{0, 0, true}, {0, 15, true}, {1, 0, true}, {1, 1, true}, {7, 15, true}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].column, expected[i].column) << "item " << i;
        EXPECT_EQ(items[i].row, expected[i].row) << "item " << i;
        EXPECT_TRUE(items[i].shown) << "item " << i << " lies inside the grid";
    }
}

// Home moves the voice list from voice 3 to its first item, which stands for all voices. The
// values on show are voice 3's, so OK gives the eight voices channel 6, program 13, gain 102, pan
// 66 and reverb 22.
TEST_F(StaffMidiDialog, AllVoicesAfterVoiceThreeGivesEveryVoiceItsValues)
{
    CurrentView->singleVoiceMode = 7;
    CurrentView->currentVoice = 2;
    std::vector<std::wstring> staves;
    std::wstring voice, device, firstProgram;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        staves = ComboItems(dialog, kStaffCombo);
        voice = ItemText(dialog, kVoiceCombo);
        device = ItemText(dialog, kDeviceCombo);
        wchar_t text[64] = L"";
        SendDlgItemMessageW(dialog, kProgramGrid, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        firstProgram = text;
        SavePicture(dialog, L"staff-midi.png");
        KeysInto(dialog, kVoiceCombo, {VK_HOME});
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 1), 0);
    EXPECT_EQ(staves, (std::vector<std::wstring>{L"- All Staves -", L"Flute", L"Staff 2", L"Staff 3"}));
    EXPECT_EQ(voice, L"Voice 3");
    EXPECT_EQ(device, L"General MIDI");
    EXPECT_EQ(firstProgram, L"Acoustic Grand Piano");
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(CurrentStaves[1].channel[v], 6) << "voice " << v + 1;
        EXPECT_EQ(CurrentStaves[1].program[v], 13) << "voice " << v + 1;
        EXPECT_EQ(CurrentStaves[1].gain[v], 102) << "voice " << v + 1;
        EXPECT_EQ(CurrentStaves[1].pan[v], 66) << "voice " << v + 1;
        EXPECT_EQ(CurrentStaves[1].reverb[v], 22) << "voice " << v + 1;
    }
    EXPECT_EQ(CurrentStaves[0].program[2], 3) << "other staves keep theirs";
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    // Voice 3's settings were heard on its channel.
    const auto programs = SentWith(0xC6);
    ASSERT_FALSE(programs.empty());
    // The stored 13 goes out as 12. The last message on the channel is the one that counts for the
    // instrument heard.
    EXPECT_EQ(programs.back().data1, 12);
}

TEST_F(StaffMidiDialog, GainZeroSendsFullVolumeAndTheStoredNoneSendsNone)
{
    // Stored: no volume for channel 0 (the first staff's voices 1 and 5).
    CurrentStaves[0].gain[0] = 0;
    // Voice 5 shares channel 0 with voice 1, so it needs a gain of 0 too. Otherwise its volume
    // would be sent on that channel and hide what is tested.
    CurrentStaves[0].gain[4] = 0;
    size_t beforeCancel = 0;
    std::wstring none;
    size_t programsBeforeDash = 0, programsAfterDash = 0;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        // Staff 2 (channel 4 for voice 1): gain all the way to the left.
        KeysInto(dialog, kGainTrackbar, {VK_HOME});
        programsBeforeDash = SentWith(0xC4).size();
        ClickControl(dialog, kNoProgram);
        programsAfterDash = SentWith(0xC4).size();
        none = ItemText(dialog, kProgramNameText);
        // Marks the end of what the edits sent. Messages after this point belong to the Cancel
        // that follows.
        beforeCancel = SentCount();
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 1), -1);
    const auto volumes = SentWith(0xB4);
    bool fullVolume = false;
    for (const SentMessage& m : volumes)
        fullVolume |= m.data1 == 7 && m.data2 == 127;
    EXPECT_TRUE(fullVolume) << "gain 0 is heard as volume 127";
    EXPECT_EQ(programsAfterDash, programsBeforeDash) << "\"-\" sends no program change";
    EXPECT_EQ(none, L"<None>");
    // Cancel sends the stored set-up: channel 0's volume is none, channel 4's is its own.
    for (const SentMessage& m : SentWith(0xB0, beforeCancel))
        EXPECT_NE(m.data1, 7) << "no volume for a stored gain of 0";
    bool stored = false;
    // The fifth voice has a stored gain of 100 + 4 = 104 and is heard as 103, since gains too are
    // stored one above the value sent.
    for (const SentMessage& m : SentWith(0xB4, beforeCancel))
        stored |= m.data1 == 7 && m.data2 == 103;   // voice 5 of the second staff
    EXPECT_TRUE(stored);
    EXPECT_EQ(CurrentStaves[1].gain[0], 100) << "Cancel stores nothing";
    EXPECT_EQ(CurrentStaves[1].program[0], 11);
}

// No definition has the number 200, so the names shown come from another device. OK must still
// write back the number it found and not the one it showed.
TEST_F(StaffMidiDialog, AMissingDeviceShowsTheDefaultAndKeepsItsNumber)
{
    CurrentStaves[2].device[0] = 200;
    std::wstring device, secondProgram;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        device = ItemText(dialog, kDeviceCombo);
        wchar_t text[64] = L"";
        SendDlgItemMessageW(dialog, kProgramGrid, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
        secondProgram = text;
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 2), 0);
    EXPECT_EQ(device, L"General MIDI");
    EXPECT_EQ(secondProgram, L"Bright Piano") << "the default's program names";
    EXPECT_EQ(CurrentStaves[2].device[0], 200);
}

TEST_F(StaffMidiDialog, BankLsbAloneSendsMsbZero)
{
    size_t before = 0;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        before = SentCount();
        // " -", "0", ... "4": item 5 is stored value 5, bank LSB 4.
        KeysInto(dialog, kBankLsbCombo, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 0), 0);
    // The bank goes out as two controller messages, number 0 for the MSB and then 32 for the LSB,
    // so the last two on the channel are the pair. The MSB is sent as 0 although none is stored,
    // and the stored 0 stays.
    const auto banks = SentWith(0xB0, before);
    ASSERT_GE(banks.size(), 2u);
    const SentMessage& msb = banks[banks.size() - 2];
    const SentMessage& lsb = banks.back();
    EXPECT_EQ(msb.data1, 0);
    EXPECT_EQ(msb.data2, 0);
    EXPECT_EQ(lsb.data1, 32);
    EXPECT_EQ(lsb.data2, 4);
    EXPECT_EQ(CurrentStaves[0].bankLsb[0], 5);
    EXPECT_EQ(CurrentStaves[0].bankMsb[0], 0);
}

// Listens to two programs, cancels, and checks that the instruments come back. The pause between
// the clicks is longer than the test note, so the first note ends by itself and not because the
// second one starts.
TEST_F(StaffMidiDialog, AuditionedProgramsAreUndoneByCancelAndTheTestNoteEnds)
{
    size_t beforeCancel = 0;
    OnDialog(L"Staff MIDI Device and Instrument Settings", [&](HWND dialog) {
        Bring(dialog);
        ClickListItem(dialog, kProgramGrid, 1);
        Pump(400);
        ClickListItem(dialog, kProgramGrid, 0);
        beforeCancel = SentCount();
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunStaffMidiDialog(nullptr, 0), -1);
    const auto ons = SentWith(0x90);
    const auto offs = SentWith(0x80);
    ASSERT_GE(ons.size(), 2u);
    ASSERT_GE(offs.size(), 2u);
    EXPECT_EQ(offs[0].data1, ons[0].data1);
    EXPECT_EQ(offs[0].output, ons[0].output);
    // The device's times are in microseconds, so this is the length in milliseconds. The limits
    // leave room for a timer that fires late.
    const int64_t held = (offs[0].microseconds - ons[0].microseconds) / 1000;
    EXPECT_GE(held, 140) << "the test note lasts about 150 ms";
    EXPECT_LE(held, 350);
    EXPECT_GE(ons[0].data1, 40);
    EXPECT_LT(ons[0].data1, 90);
    // The auditioned programs, then every channel's stored program again.
    const auto auditioned = SentWith(0xC0);
    ASSERT_GE(auditioned.size(), 2u);
    EXPECT_EQ(auditioned[0].data1, 1);
    for (int channel = 0; channel < 12; ++channel) {
        const auto restored = SentWith(0xC0 | channel, beforeCancel);
        ASSERT_FALSE(restored.empty()) << "channel " << channel;
        // Voices on a shared channel are restored in order, so the later one decides. For channel
        // 6 that is staff 1, voice index 6, whose stored program 10 + 6 + 1 = 17 is heard as 16.
        const int staff = channel / 4, voice = channel % 4 + 4;   // the last voice on the channel
        EXPECT_EQ(restored.back().data1, CurrentStaves[staff].program[voice] - 1) << "channel " << channel;
    }
}

} // namespace
