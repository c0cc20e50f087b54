// The MIDI set-up dialogs as a user meets them: launched through their menu
// launchers beside the real MIDI timing library on the virtual MIDI device,
// typed into and clicked with SendInput from a script thread, notes played
// into the device's input, fields read back and the stored settings checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "DialogDriver.h"
#include "VirtualDevice.h"
#include "dialogs/BeepSeam.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

using namespace dialog_driver;

namespace {

// Used both for the recording port that SetUp assigns and for the device the notes are injected
// into, so the two agree and played notes reach the library.
constexpr int kInput = 0;

// The counters are atomic because the script thread reads and resets them while the dialog's own
// thread may be counting.
std::atomic<int> Beeps{0};
BOOL WINAPI CountBeep(UINT)
{
    ++Beeps;
    return TRUE;
}

// Holds the number of boxes raised since SetUp; BoxText holds only the last one's text, which the
// port test reads after its dialog has ended.
std::atomic<int> Boxes{0};
std::wstring BoxText;
// Answers OK without showing anything, since a real modal box would wait for a click the scripts
// never make. A null text is recorded as an empty string.
int WINAPI QuietBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    ++Boxes;
    BoxText = text ? text : L"";
    return IDOK;
}

// The score window's stand-in: it counts the library's beats it is sent.
std::atomic<int> BeatsSeen{0};
LRESULT CALLBACK ScoreStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the parameter pair 3 and 2, the one the Click Setup test posts, is counted, so a beat
    // with other values cannot disturb the expected count of one.
    if (message == kPulseBeatMessage && wParam == 3 && lParam == 2)
        ++BeatsSeen;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Packs a short MIDI message with the status in the low byte, then pitch, then velocity:
// NoteOn(60, 90, 2) gives 0x5A3C92. The channel is zero-based and is ORed in unmasked, so it must
// stay within 0 to 15.
uint32_t NoteOn(uint8_t pitch, uint8_t velocity = 100, uint8_t channel = 0)
{
    return (0x90u | channel) | (uint32_t(pitch) << 8) | (uint32_t(velocity) << 16);
}

// A key played and released on the device's input.
void PlayNote(uint8_t pitch, uint8_t velocity = 100)
{
    Device.Inject(kInput, NoteOn(pitch, velocity), 0);
    Sleep(30);
    // A note-on with velocity 0 counts as a release in MIDI, so the key does not stay down for the
    // next note.
    Device.Inject(kInput, NoteOn(pitch, 0), 0);
    // Leaves time for the note to travel through the library to the dialog before the caller reads
    // a field.
    Settle(250);
}

class SetupDialogs : public OpenScoreFixture {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device";
        // Window classes belong to the process, so they are registered once for the suite, before
        // a test creates a window from them.
        RegisterWindowClasses(GetModuleHandleW(nullptr));
        CreateDrawingTools();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ScoreStandIn;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ScoreStandIn";
        RegisterClassW(&wc);
    }

    void SetUp() override
    {
        CloseAllDocuments();
        ASSERT_EQ(BindMidiLibrary(), 0);
        // A test may make a device refuse to open and may change the manufacturer; both are put
        // back before the ports are opened and the devices enumerated.
        Device.SetFailingOpen(0, 0);
        Device.SetManufacturer(kVirtualMidiManufacturer);
        // Output A goes to device 0 and output B to device 1, which is why the thru test takes
        // what device 1 sent as output B's.
        AssignPorts(0, 1, kInput, kDeviceNone);
        ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
        EnumerateMidiDevices();
        ReadMidiInput();   // the read position of a library bound afresh
        scoreWindow = CreateWindowW(L"ScoreStandIn", L"score", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        // The same window is the active score and the library's message window, so the tests can
        // tell whether a dialog hands the notifications back to it.
        ActiveScoreWindow = scoreWindow;
        MidiFunctions.PLSetMessageWindow(scoreWindow);
        previousBox = SetMessageBoxProc(QuietBox);
        previousBeep = SetFieldBeepProc(CountBeep);
        // The counters are globals that outlive a test, so each test starts them from zero.
        Boxes = 0;
        Beeps = 0;
        BeatsSeen = 0;
    }

    void TearDown() override
    {
        SetFieldBeepProc(previousBeep);
        SetMessageBoxProc(previousBox);
        // The library and the frame let go of the window before it is destroyed, so neither is
        // left with a dead handle; the library itself is released last, as the calls above still
        // go through it.
        MidiFunctions.PLSetMessageWindow(nullptr);
        Device.SetFailingOpen(0, 0);
        OpenMidiPorts(0, nullptr);
        ActiveScoreWindow = nullptr;
        DestroyWindow(scoreWindow);
        CloseAllDocuments();
        Pump(0);
        ReleaseMidiLibrary();
    }

    static void AssignPorts(int16_t a, int16_t b, int16_t record, int16_t sync)
    {
        MidiFunctions.PLAssignPort(kPortOutputA, a);
        MidiFunctions.PLAssignPort(kPortOutputB, b);
        MidiFunctions.PLAssignPort(kPortRecordInput, record);
        MidiFunctions.PLAssignPort(kPortSyncInput, sync);
    }

    // Reads the whole port table in port order, so that one comparison shows whether a refused
    // change left a trace in any port.
    static std::vector<int16_t> Ports()
    {
        std::vector<int16_t> ports;
        for (int port = 0; port < kPortCount; ++port)
            ports.push_back(MidiFunctions.PLPortAssignment(port));
        return ports;
    }

    // Created in SetUp and destroyed in TearDown, for one test at a time.
    HWND scoreWindow = nullptr;
    // The procedures that were in place before SetUp, kept so that TearDown can put them back.
    MessageBoxProc previousBox = nullptr;
    BeepProc previousBeep = nullptr;
};

// ---------------------------------------------------------------------------
// MIDI Setup

TEST_F(SetupDialogs, MidiSetupStoresTheMapperOnlyWhereItIsListed)
{
    // The same list position means different devices: with manufacturer 5 the second item is
    // device 0, with 0xFF the mapper is listed there instead.
    struct Case {
        uint16_t manufacturer;
        int16_t stored;   // for the second item of Port A's list
    };
    for (const Case c : {Case{5, 0}, Case{0xFF, kDeviceMidiMapper}}) {
        // Port A starts on device 1, so a stored 0 in the first case can come only from the
        // dialog's choice.
        AssignPorts(1, 1, kInput, kDeviceNone);
        Device.SetManufacturer(c.manufacturer);
        // SetUp enumerated the devices under another manufacturer, so they are enumerated again
        // after the change.
        EnumerateMidiDevices();
        const int result = RunScripted(RunMidiSetupDialog, [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // CB_SETCURSEL sends the dialog no selection-change notice, so the choice counts only
            // if the dialog reads the list when OK is clicked.
            SendDlgItemMessageW(dialog, 1030, CB_SETCURSEL, 1, 0);
            if (c.manufacturer != 5)
                SaveDialogPng(dialog, L"midi-setup-ports.png");
            ClickControl(dialog, IDOK);
            Settle(300);
        });
        EXPECT_EQ(result, 1) << c.manufacturer;
        EXPECT_EQ(MidiFunctions.PLPortAssignment(kPortOutputA), c.stored) << c.manufacturer;
    }
}

TEST_F(SetupDialogs, MidiSetupKeepsTheDialogOpenWhenAPortIsRefused)
{
    const std::vector<int16_t> before = Ports();
    // The first mask has one bit for each output device, so 1 shifted by 1 refuses device 1 and
    // leaves device 0 working.
    Device.SetFailingOpen(1u << 1, 0);   // output device 1
    bool stillOpen = false;
    std::vector<int16_t> during;
    const int result = RunScripted(RunMidiSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SendDlgItemMessageW(dialog, 1030, CB_SETCURSEL, 3, 0);   // [none], mapper, device 0, device 1
        ClickControl(dialog, IDOK);
        Settle(400);
        // Both observations are taken after the refused OK and before Cancel, which would close
        // the dialog and hide the difference.
        stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        during = Ports();
        // The refused OK leaves the dialog up, so the script has to cancel it; the result of 0
        // comes from here.
        ClickControl(dialog, IDCANCEL);
        Settle(200);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Boxes.load(), 2) << "output A and output B both name the refused device";
    EXPECT_NE(BoxText.find(L"Error opening"), std::wstring::npos);
    EXPECT_EQ(during, before) << "the port table back as it was";
}

TEST_F(SetupDialogs, MidiSetupWithAnUnknownSyncSourceStoresInternal)
{
    // A value that belongs to neither button, so the dialog should open with both unchecked, and
    // OK should store 0.
    SyncSource = 2;
    // Both start true, so the expected false values can come only from the script having read the
    // buttons.
    bool internal = true, external = true;
    RunScripted(RunMidiSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        internal = IsChecked(dialog, 1036);
        external = IsChecked(dialog, 1037);
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_FALSE(internal);
    EXPECT_FALSE(external);
    EXPECT_EQ(SyncSource, 0);
}

TEST_F(SetupDialogs, MidiSetupThruFromTheGridAndThroughTheLibrary)
{
    CloseAllDocuments();   // following the staff with no score uses the grid
    // Both start at values other than the expected ones, so a dialog that stored nothing would
    // fail.
    ThruFollowsStaff = 0;
    ThruChannelChoice = 0;
    RunScripted(RunMidiSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ClickControl(dialog, 1042);
        Settle(100);
        // The digit picks the channel and the letter the output.
        Key('5');
        Key('B');
        Settle();
        ClickControl(dialog, 1039);   // Follow Current Staff
        Settle();
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_EQ(ThruFollowsStaff, 1);
    EXPECT_EQ(ThruChannelChoice, 5);
    ThruSettings thru = {};
    MidiFunctions.PLGetThruSettings(&thru);
    EXPECT_EQ(thru.Output, 1);
    // The choice is one-based and the mask zero-based, so channel 5 becomes 4. The AND mask clears
    // the old channel and the OR mask sets the new one: 0x92 becomes 0x90, then 0x94.
    EXPECT_EQ(thru.OrMask, 4);
    EXPECT_EQ(thru.AndMask, 0xF0);

    // A note-on played into the input leaves output B on channel 5; a system
    // message passes unchanged.
    MidiFunctions.PLTurnOnThru(1);
    // Drops what was sent earlier, so that just the two injected messages are expected on output
    // B.
    Device.Clear();
    Device.Inject(kInput, NoteOn(60, 90, 2), 0);
    Device.Inject(kInput, 0xF6, 0);
    Sleep(200);
    Pump(50);
    std::vector<Sent> onB;
    for (const Sent& s : Captured())
        if (s.device == 1)
            onB.push_back(s);
    ASSERT_EQ(onB.size(), 2u);
    EXPECT_EQ(onB[0].message, NoteOn(60, 90, 4));
    // Run through the masks, 0xF6 would have come out as 0xF4, so this shows that system messages
    // skip them.
    EXPECT_EQ(onB[1].message, 0xF6u);
    MidiFunctions.PLTurnOnThru(0);
}

// ---------------------------------------------------------------------------
// MIDI Playback Settings

TEST_F(SetupDialogs, PlaybackSettingsCorrectAsTypedAndBecomeTheDefaults)
{
    uint8_t saved[kPlaybackSettingsBytes];
    // OK overwrites the global defaults, so they are saved here and put back at the end for later
    // tests.
    memcpy(saved, DefaultPlaybackSettings, sizeof saved);
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(CurrentDocument->header.modified, 0);
    // The upper neighbour of field 2143, which holds index 2. Its 55 limits that field to 54, so
    // the typed 60 is corrected.
    CurrentSettings->PlaybackVelocities[3] = 55;   // field 2144
    // The flags are negative: a set bit switches something off. The two clicks below therefore add
    // two bits, and kPlayNoForm must survive them.
    CurrentSettings->PlaybackFlags = kPlayNoForm;  // every box ticked; repeats off
    std::wstring typed;
    int beeps = 0;
    const int result = RunScripted(RunPlaybackSettingsDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // Cleared just before typing and read just after, so the count covers this one field.
        Beeps = 0;
        TypeInto(dialog, 2143, L"60");
        typed = Text(dialog, 2143);
        beeps = Beeps;
        ClickControl(dialog, 2162);
        ClickControl(dialog, 2163);
        Settle();
        SaveDialogPng(dialog, L"playback-settings.png");
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(typed, L"54") << "one below the next range's bound";
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(CurrentSettings->PlaybackVelocities[2], 54);
    EXPECT_EQ(CurrentSettings->PlaybackFlags, kPlayNoVolume | kPlayNoDynamicVelocity | kPlayNoForm);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    uint8_t score[kPlaybackSettingsBytes];
    // The settings are compared as one run of bytes from the first velocity, so their layout must
    // match that of the defaults. The copy is needed because the slot is opened again below.
    memcpy(score, &CurrentSettings->PlaybackVelocities[0], sizeof score);
    EXPECT_EQ(memcmp(DefaultPlaybackSettings, score, sizeof score), 0);

    ASSERT_EQ(OpenDocumentSlot(0), 1);
    EXPECT_EQ(memcmp(&CurrentSettings->PlaybackVelocities[0], score, sizeof score), 0) << "the next new score";
    memcpy(DefaultPlaybackSettings, saved, sizeof saved);
}

// ---------------------------------------------------------------------------
// Click Setup

TEST_F(SetupDialogs, ClickSetupFieldsPlayedNotesAndTheMessageWindow)
{
    // The channels are stored zero-based, so 9 shows as 10 and a typed 3 is stored as 2.
    const ClickSettings start = {1, {0, 20, 9, 34, 108}, 0, {0, 15, 9, 33, 77}, 0};
    MidiFunctions.PLSetupClick(&start);
    std::wstring channelShown, duration0, duration300, pitchPlayed, afterCheckBox;
    HWND messageWindow = nullptr, shown = nullptr;
    ClickOnlyWhenRecording = 0;
    const int result = RunScripted(RunClickSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        shown = dialog;
        // Read while the dialog is open, since closing it returns the notifications to the score
        // window.
        messageWindow = MidiFunctions.PLGetMessageWindow();
        channelShown = Text(dialog, 1224);
        TypeInto(dialog, 1224, L"3");
        // Durations are held to 1 through 250, so 0 is raised to 1 and the 300 typed below is
        // lowered to 250.
        TypeInto(dialog, 1227, L"0");
        duration0 = Text(dialog, 1227);
        TypeInto(dialog, 1233, L"300");
        duration300 = Text(dialog, 1233);
        ClickControl(dialog, 1225);
        Settle();
        // The played note goes to the field with the focus. Pitch names count 60 as C3, so 64
        // reads E3.
        PlayNote(64);
        pitchPlayed = Text(dialog, 1225);
        // The click also ticks the box, which is why ClickOnlyWhenRecording ends as 1.
        ClickControl(dialog, 1023);   // the focus on a check box: a played note changes nothing
        Settle();
        PlayNote(70);
        // Reads both pitches and the velocity beside the first, so a stray 70 would show in any of
        // them; A0 is the starting 33.
        afterCheckBox = Text(dialog, 1225) + L"," + Text(dialog, 1231) + L"," + Text(dialog, 1226);
        // The library's beats go on to the score window.
        PostMessageW(dialog, kPulseBeatMessage, 3, 2);
        Settle();
        SaveDialogPng(dialog, L"click-setup.png");
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(messageWindow, shown) << "the dialog takes the notifications";
    EXPECT_EQ(channelShown, L"10");
    EXPECT_EQ(duration0, L"1");
    EXPECT_EQ(duration300, L"250");
    EXPECT_EQ(pitchPlayed, L"E3");
    EXPECT_EQ(afterCheckBox, L"E3,A0,108");
    EXPECT_EQ(BeatsSeen.load(), 1);
    EXPECT_EQ(MidiFunctions.PLGetMessageWindow(), scoreWindow) << "OK gives the notifications back";
    ClickSettings click = {};
    MidiFunctions.PLGetClickSettings(&click);
    EXPECT_EQ(click.Device, 1) << "the click device kept";
    EXPECT_EQ(click.Bar.Channel, 2);
    EXPECT_EQ(click.Bar.Pitch, 64);
    EXPECT_EQ(click.Bar.Duration, 1);
    EXPECT_EQ(click.Beat.Duration, 250);
    EXPECT_EQ(click.Beat.Channel, 9);
    EXPECT_EQ(ClickOnlyWhenRecording, 1);

    // Cancel stores nothing and gives the notifications back as well.
    EXPECT_EQ(RunScripted(RunClickSetupDialog,
                          [&](HWND dialog) {
                              ASSERT_NE(dialog, nullptr);
                              // Stored, this would make the channel 6, so the 2 still found
                              // afterwards shows that Cancel dropped it.
                              TypeInto(dialog, 1224, L"7");
                              ClickControl(dialog, IDCANCEL);
                              Settle(300);
                          }),
              0);
    MidiFunctions.PLGetClickSettings(&click);
    EXPECT_EQ(click.Bar.Channel, 2);
    EXPECT_EQ(MidiFunctions.PLGetMessageWindow(), scoreWindow);
}

// ---------------------------------------------------------------------------
// Record Setup, Transcription Setup and the thru dialog

TEST_F(SetupDialogs, RecordSetupTakesAPlayedSplitPoint)
{
    // The starting 48 differs from the 60 played below, and the switches start on, so one click
    // turns pitch bend off.
    RecordSettings = {1, 48, 1, 1, 1, 1, 1, 1, 0};
    std::wstring played;
    const int result = RunScripted(RunRecordSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ClickControl(dialog, 1211);
        Settle();
        PlayNote(60);
        played = Text(dialog, 1211);
        ClickControl(dialog, 1214);   // Pitch Bend off
        Settle();
        SaveDialogPng(dialog, L"record-setup.png");
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(played, L"C3");
    EXPECT_EQ(RecordSettings.SplitPitch, 60);
    EXPECT_EQ(RecordSettings.RecordPitchBend, 0);
    EXPECT_EQ(RecordSettings.RecordNotes, 1);
    EXPECT_EQ(MidiFunctions.PLGetMessageWindow(), scoreWindow);
}

TEST_F(SetupDialogs, TranscriptionSetupStoresTheChosenNoteValue)
{
    // Index and ticks go together, each step halving the value: index 0 is 480 ticks, so index 3
    // is 480 / 8 = 60.
    ShortestNoteIndex = 0;
    ShortestNoteTicks = 480;
    AllowTriplets = 1;
    // Not touched by the script, so it must come back from OK unchanged.
    AutoAlignPlayback = 0;
    const int result = RunScripted(RunTranscriptionSetupDialog, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ClickControl(dialog, 1283);   // the fourth button: a sixteenth
        ClickControl(dialog, 1286);   // Ignore Triplets
        Settle();
        SaveDialogPng(dialog, L"transcription-setup.png");
        ClickControl(dialog, IDOK);
        Settle(300);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ShortestNoteIndex, 3);
    EXPECT_EQ(ShortestNoteTicks, 60);
    EXPECT_EQ(AllowTriplets, 0);
    EXPECT_EQ(AutoAlignPlayback, 0);
}

TEST_F(SetupDialogs, TheThruDialogSetsTheLibrarysThru)
{
    // The keys typed into the thru field, the settings the library should then hold, and the
    // choice that should be stored.
    struct Case {
        std::vector<WORD> keys;
        ThruSettings expected;
        uint8_t choice;
    };
    // Insert stands for no channel change: masks 0 and 0xFF leave the status byte as it is. In the
    // second case the digits join into channel 10, stored as 9, and A selects output 0.
    const Case cases[] = {
        {{VK_INSERT, 'B'}, {1, 0, 0xFF}, 0},
        {{'1', '0', 'A'}, {0, 9, 0xF0}, 10},
    };
    for (const Case& c : cases) {
        const int result = RunScripted(RunThruSettingsDialog, [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            ClickControl(dialog, 1300);
            Settle(100);
            // Sent one at a time and in order, since the second digit extends the first.
            for (WORD key : c.keys)
                Key(key);
            Settle();
            ClickControl(dialog, IDOK);
            Settle(300);
        });
        EXPECT_EQ(result, 1) << "the header's caller turns thru on only for 1";
        ThruSettings thru = {};
        MidiFunctions.PLGetThruSettings(&thru);
        EXPECT_EQ(thru.Output, c.expected.Output);
        EXPECT_EQ(thru.OrMask, c.expected.OrMask);
        EXPECT_EQ(thru.AndMask, c.expected.AndMask);
        // Checked apart from the masks, because the stored choice keeps the one-based number, with
        // 0 for no channel change.
        EXPECT_EQ(ThruChannelChoice, c.choice);
    }
}

} // namespace
