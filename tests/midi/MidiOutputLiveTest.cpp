// The program's MIDI side on the real timing library into the virtual MIDI
// device: the device lists, opening the ports, the track records, and the
// bytes that staff set-ups, auditioned notes and silencing send.
//
// The program runs beside the device (see CMakeLists.txt); every message
// the library sends is read back from the device's recording. The bytes of
// the staves with values out of range are also kept in the build tree for
// a check by python3-mido after this program.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "VirtualDevice.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"

namespace {

// Messages as "dd:SS D1 D2" texts, for readable comparisons.
std::vector<std::string> Texts(const std::vector<Sent>& sent)
{
    std::vector<std::string> texts;
    for (const Sent& s : sent) {
        char text[32];
        snprintf(text, sizeof text, "%d:%02X %02X %02X", s.device, s.Status(), s.Data1(), s.Data2());
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::wstring> Boxes;
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT)
{
    Boxes.push_back(std::wstring(caption ? caption : L"") + L"|" + (text ? text : L""));
    return IDOK;
}

class MidiOutputLive : public OpenScoreFixture {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device";
        ASSERT_EQ(BindMidiLibrary(), 0);
    }
    static void TearDownTestSuite()
    {
        if (MidiFunctions.PLShutDownMIDI)
            for (int port = 0; port < 4; ++port)
                MidiFunctions.PLShutDownMIDI(port);
        if (MidiLibrary)
            FreeLibrary(MidiLibrary);
        MidiLibrary = nullptr;
        MidiFunctions = MidiFunctionTable{};
    }

    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        Device.SetOutputCount(kVirtualMidiOutputs);
        Device.SetManufacturer(kVirtualMidiManufacturer);
        Device.SetFailingOpen(0, 0);
        Boxes.clear();
        previousBox = SetMessageBoxProc(RecordBox);
        // Output A and B on the two outputs, the record and sync inputs on
        // the two inputs; sync sent on output A only.
        MidiFunctions.PLAssignPort(0, 0);
        MidiFunctions.PLAssignPort(1, 1);
        MidiFunctions.PLAssignPort(2, 0);
        MidiFunctions.PLAssignPort(3, 1);
        MidiFunctions.PLSetSendSync(0, 1);
        MidiFunctions.PLSetSendSync(1, 0);
        SetStaves({2, 1});
        for (int staff = 0; staff < 2; ++staff) {
            StaffRecord& record = CurrentStaves[staff];
            record.flags = 0;
            record.port = 0;
            record.transpose = 0;
            record.midiFlags = 0;
            for (int v = 0; v < 8; ++v) {
                record.channel[v] = static_cast<uint8_t>(staff * 8 + v);
                record.program[v] = record.gain[v] = record.bankMsb[v] = record.bankLsb[v] = 0;
                record.pan[v] = 64;
                record.reverb[v] = 40;
            }
        }
        CurrentView->caretStaff = 0;
        CurrentView->caretRow = 0;
        CurrentView->currentVoice = 0;
    }

    void TearDown() override
    {
        SetMessageBoxProc(previousBox);
        OpenMidiPorts(0, nullptr);
        OpenScoreFixture::TearDown();
    }

    // Opens the ports and forgets what opening sent.
    void OpenPorts()
    {
        ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
        Device.Clear();
    }

    MessageBoxProc previousBox = nullptr;
};

TEST_F(MidiOutputLive, TheListsHoldTheDevicesNamesAndAtMost128Outputs)
{
    PlayedKeyReadPosition = 77;
    EXPECT_EQ(EnumerateMidiDevices(), 1);
    EXPECT_STREQ(MidiOutputNames[0], L"Stavio Virtual MIDI Out 1");
    EXPECT_STREQ(MidiOutputNames[1], L"Stavio Virtual MIDI Out 2");
    EXPECT_STREQ(MidiOutputNames[2], L"");
    EXPECT_STREQ(MidiInputNames[0], L"Stavio Virtual MIDI In 1");
    EXPECT_STREQ(MidiInputNames[1], L"Stavio Virtual MIDI In 2");
    EXPECT_STREQ(MidiInputNames[2], L"");
    EXPECT_EQ(FirstOutputPresent, 1);
    EXPECT_EQ(PlayedKeyReadPosition, 0);

    Device.SetOutputCount(130);
    EnumerateMidiDevices();
    EXPECT_STREQ(MidiOutputNames[127], L"Stavio Virtual MIDI Out 128");
    EXPECT_STREQ(MidiInputNames[2], L"") << "the output count changes no input row";

    // Fewer devices at the next listing leave no stale rows.
    Device.SetOutputCount(1);
    EnumerateMidiDevices();
    EXPECT_STREQ(MidiOutputNames[0], L"Stavio Virtual MIDI Out 1");
    EXPECT_STREQ(MidiOutputNames[1], L"");
    EXPECT_STREQ(MidiOutputNames[127], L"");

    // The system's own software synthesizer as the first output.
    Device.SetManufacturer(5);
    EnumerateMidiDevices();
    EXPECT_EQ(FirstOutputPresent, 0);
    EXPECT_STREQ(MidiOutputNames[0], L"Stavio Virtual MIDI Out 1");

    Device.SetOutputCount(0);
    EnumerateMidiDevices();
    EXPECT_EQ(FirstOutputPresent, 0);
    EXPECT_STREQ(MidiOutputNames[0], L"");
    Device.SetOutputCount(kVirtualMidiOutputs);
    Device.SetManufacturer(kVirtualMidiManufacturer);
    EnumerateMidiDevices();
}

TEST_F(MidiOutputLive, PortsOpenAsAWholeAndCloseAsAWhole)
{
    EXPECT_EQ(OpenMidiPorts(1, nullptr), 1);
    EXPECT_TRUE(Boxes.empty());
    for (int device = 0; device < 2; ++device) {
        EXPECT_EQ(Device.IsOpen(0, device), 1) << "output " << device;
        EXPECT_EQ(Device.IsOpen(1, device), 1) << "input " << device;
    }
    EXPECT_EQ(OpenMidiPorts(0, nullptr), 1);
    for (int device = 0; device < 2; ++device) {
        EXPECT_EQ(Device.IsOpen(0, device), 0) << "output " << device;
        EXPECT_EQ(Device.IsOpen(1, device), 0) << "input " << device;
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(MidiOutputLive, ARefusedPortShowsOneBoxAndTheOthersStillOpen)
{
    Device.SetFailingOpen(1u << 0, 0);
    EXPECT_EQ(OpenMidiPorts(1, nullptr), 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], std::wstring(L"Problem!|Error opening MIDI port A. \r\n\r\nThis could be because:\r\n\t\u00B7 "
                                     L"MIDI Device Drivers not installed.\r\n\t\u00B7 MIDI Setup port selection "
                                     L"incorrect.\r\n\t\u00B7 Another application is using the selected MIDI device."));
    EXPECT_EQ(Device.IsOpen(0, 0), 0);
    EXPECT_EQ(Device.IsOpen(0, 1), 1);
    EXPECT_EQ(Device.IsOpen(1, 0), 1);
    EXPECT_EQ(Device.IsOpen(1, 1), 1);

    // Every port refused: one box each, in port order.
    Boxes.clear();
    Device.SetFailingOpen(3, 3);
    EXPECT_EQ(OpenMidiPorts(1, nullptr), 0);
    ASSERT_EQ(Boxes.size(), 4u);
    const wchar_t* const names[] = {L"MIDI port A. ", L"MIDI port B. ", L"the record port. ", L"the sync port. "};
    for (int port = 0; port < 4; ++port)
        EXPECT_NE(Boxes[port].find(std::wstring(L"Error opening ") + names[port]), std::wstring::npos) << port;
    // Messages to closed ports go nowhere, and closing them again is harmless.
    Device.Clear();
    SilenceMidiOutput(0);
    EXPECT_EQ(Device.SentCount(), 0u);
    EXPECT_EQ(OpenMidiPorts(0, nullptr), 1);
}

TEST_F(MidiOutputLive, TracksTakeTheStaffsChannelsAndOutput)
{
    StaffRecord& staff = CurrentStaves[1];
    staff.port = 3;
    for (int v = 0; v < 8; ++v)
        staff.channel[v] = static_cast<uint8_t>(0xF0 + v * 2);   // a file's bytes: low four bits count
    TrackSettings before = {};
    before.Transpose = -5;
    before.Play[0] = before.Play[1] = before.Play[2] = before.Play[3] = 255;
    before.RowOffset[2] = 3;
    MidiFunctions.PLSetupTrack(1, &before);

    UpdateTrackFromStaff(1);
    TrackSettings track = {};
    MidiFunctions.PLGetTrackSettings(1, &track);
    EXPECT_EQ(track.Output, 1);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(track.Channel[v], v * 2) << "voice " << v;
    EXPECT_EQ(track.Transpose, -5);
    EXPECT_EQ(track.Play[3], 255);
    EXPECT_EQ(track.RowOffset[2], 3);

    SilenceTrack(1);
    MidiFunctions.PLGetTrackSettings(1, &track);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(track.Play[row], 0) << "row " << row;
    EXPECT_EQ(track.Channel[3], 6);

    // A staff the score does not have leaves the tracks alone.
    MidiFunctions.PLSetupTrack(5, &before);
    UpdateTrackFromStaff(5);
    SilenceTrack(5);
    MidiFunctions.PLGetTrackSettings(5, &track);
    EXPECT_EQ(track.Play[0], 255);
}

TEST_F(MidiOutputLive, BankBytesSendMsbThenLsbSwappedByTheOrderBit)
{
    OpenPorts();
    struct Case {
        uint8_t msb, lsb, flags;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 5, 0x00, {"0:B2 00 00", "0:B2 20 04"}},
        {0, 5, 0x80, {"0:B2 00 04", "0:B2 20 00"}},
        {3, 0, 0x00, {"0:B2 00 02", "0:B2 20 00"}},
        {0, 0, 0x80, {}},
        {129, 1, 0x00, {"0:B2 20 00"}},   // bank 128 is no data byte: only the LSB goes out
    };
    for (const Case& c : cases) {
        Device.Clear();
        StaffRecord& staff = CurrentStaves[0];
        staff.midiFlags = c.flags;
        staff.bankMsb[2] = c.msb;
        staff.bankLsb[2] = c.lsb;
        SendStaffVoiceBank(0, 2);
        EXPECT_EQ(Texts(Captured()), c.expected) << int(c.msb) << "," << int(c.lsb) << " flags " << int(c.flags);
    }
}

TEST_F(MidiOutputLive, StaffSetupsSendTheLaterStaffOfAnOutputAndChannel)
{
    for (int staff = 0; staff < 2; ++staff) {
        StaffRecord& record = CurrentStaves[staff];
        record.flags = 1;
        for (int v = 0; v < 8; ++v) {
            record.channel[v] = 3;
            record.program[v] = static_cast<uint8_t>(staff * 10 + v + 1);
            record.gain[v] = 0;
        }
    }
    // The second staff's last voice sets up channel 3.
    CurrentStaves[1].gain[7] = 101;
    CurrentStaves[1].bankMsb[7] = 2;
    OpenPorts();
    SendStaffSetups();
    EXPECT_EQ(Texts(Captured()),
              (std::vector<std::string>{"0:B3 00 01", "0:B3 20 00", "0:C3 11 00", "0:B3 07 64", "0:B3 0A 40",
                                        "0:B3 5B 28"}));

    // The same channel on output B is a channel of its own.
    CurrentStaves[0].port = 1;
    Device.Clear();
    SendStaffSetups();
    const std::vector<std::string> sent = Texts(Captured());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "1:C3 07 00"), 1) << "staff 0, voice 7 on output B";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "0:C3 11 00"), 1);
}

// A stand-in for the on-screen keyboard that notes what it is sent.
std::vector<std::pair<WPARAM, LPARAM>> g_keyboardReleases;

LRESULT CALLBACK ReleaseNotingKeyboardProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == kReleaseCaretKeysMessage)
        g_keyboardReleases.push_back({w, l});
    return DefWindowProcW(window, message, w, l);
}

TEST_F(MidiOutputLive, SilencingStopsSyncReleasesEveryChannelAndClearsTheKeyboard)
{
    std::vector<std::pair<WPARAM, LPARAM>>& releases = g_keyboardReleases;
    releases.clear();
    WNDCLASSW type = {};
    type.lpfnWndProc = ReleaseNotingKeyboardProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"SilenceTestKeyboard";
    RegisterClassW(&type);
    HWND keyboard = CreateWindowW(L"SilenceTestKeyboard", L"", 0, 0, 0, 10, 10, nullptr, nullptr, type.hInstance,
                                  nullptr);
    ASSERT_NE(keyboard, nullptr);
    WindowTable[kKeyboardWindow].window = keyboard;

    OpenPorts();
    PlayedKeyReadPosition = 55;
    SilenceMidiOutput(0);
    WindowTable[kKeyboardWindow].window = nullptr;
    DestroyWindow(keyboard);

    std::vector<std::string> expected = {"0:FC 00 00"};
    for (const char* message : {"E%X 00 40", "B%X 40 00", "B%X 7B 00"})
        for (int channel = 0; channel < 16; ++channel)
            for (int device = 0; device < 2; ++device) {
                char text[32];
                char body[16];
                snprintf(body, sizeof body, message, channel);
                snprintf(text, sizeof text, "%d:%s", device, body);
                expected.push_back(text);
            }
    EXPECT_EQ(Texts(Captured()), expected);
    EXPECT_EQ(PlayedKeyReadPosition, 0);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0], (std::pair<WPARAM, LPARAM>{0, 0}));

    // With both ports on one device each message goes out once; sync on
    // output B alone is then not sent (the device already has it or not).
    MidiFunctions.PLAssignPort(1, 0);
    MidiFunctions.PLSetSendSync(0, 0);
    MidiFunctions.PLSetSendSync(1, 1);
    OpenPorts();
    SilenceMidiOutput(0);
    const std::vector<Sent> once = Captured();
    EXPECT_EQ(once.size(), 48u);
    EXPECT_TRUE(std::all_of(once.begin(), once.end(), [](const Sent& s) { return s.device == 0; }));

    // The full silence adds a note-off for every note of every channel.
    Device.Clear();
    SilenceMidiOutput(1);
    EXPECT_EQ(Device.SentCount(), 48u + 16u * 128u);
}

TEST_F(MidiOutputLive, AnAuditionedNoteSoundsAboutSixtyMilliseconds)
{
    StaffRecord& staff = CurrentStaves[0];
    staff.transpose = 2;
    staff.port = 1;
    staff.channel[2] = 5;
    staff.channel[4] = 9;
    OpenPorts();

    CurrentView->currentVoice = 2;
    AuditionNote(60, 90);
    std::vector<Sent> sent = Captured();
    ASSERT_EQ(Texts(sent), (std::vector<std::string>{"1:95 3E 5A", "1:85 3E 5A"}));
    const int64_t held = sent[1].microseconds - sent[0].microseconds;
    EXPECT_GE(held, 55000);
    EXPECT_LT(held, 250000);

    // All voices shown: the voice of the caret's row, as recorded notes take it.
    CurrentView->currentVoice = 0xFFFF;
    CurrentView->caretRow = 1;
    Device.Clear();
    SendStaffNote(60, 1, 100);
    SendStaffNote(60, 0, 0);
    EXPECT_EQ(Texts(Captured()), (std::vector<std::string>{"1:99 3E 64", "1:89 3E 00"}));

    // A note transposed out of the MIDI range is not sent.
    staff.transpose = 100;
    Device.Clear();
    AuditionNote(60, 90);
    SendStaffNote(-120, 1, 90);
    EXPECT_EQ(Device.SentCount(), 0u);
}

TEST_F(MidiOutputLive, SongPositionGoesToTheOutputsThatSendSync)
{
    OpenPorts();
    SendSongPosition(200);
    MidiFunctions.PLSetSendSync(1, 1);
    SendSongPosition(5);
    EXPECT_EQ(Texts(Captured()), (std::vector<std::string>{"0:F2 48 01", "0:F2 05 00", "1:F2 05 00"}));
}

// Staves whose bytes are out of range, as a damaged or foreign score file
// brings them: every message that goes out is a well-formed MIDI message.
TEST_F(MidiOutputLive, BytesOutOfRangeNeverReachTheDevice)
{
    StaffRecord& staff = CurrentStaves[0];
    staff.flags = 1;
    for (int v = 0; v < 8; ++v) {
        staff.channel[v] = static_cast<uint8_t>(200 + v);
        staff.program[v] = 255;
        staff.gain[v] = 255;
        staff.bankMsb[v] = 255;
        staff.bankLsb[v] = 130;
        staff.pan[v] = 200;
        staff.reverb[v] = 128;
    }
    staff.reverb[0] = 100;
    CurrentStaves[1].flags = 1;
    for (int v = 0; v < 8; ++v)
        CurrentStaves[1].channel[v] = static_cast<uint8_t>(v);
    CurrentStaves[1].program[0] = 129;   // program 128: no data byte
    CurrentStaves[1].pan[0] = 127;
    staff.transpose = 127;
    OpenPorts();
    SendStaffSetups();
    SendStaffNote(60, 1, 64);
    AuditionNote(60, 200);
    SendBankSelect(0, 0, 200, 255, 255);
    UpdateTrackFromStaff(0);

    const std::vector<Sent> sent = Captured();
    ASSERT_FALSE(sent.empty());
    std::vector<uint8_t> bytes;
    for (const Sent& s : sent) {
        const uint8_t status = s.Status();
        EXPECT_GE(status, 0x80);
        EXPECT_LT(s.Data1(), 0x80) << Texts({s})[0];
        EXPECT_LT(s.Data2(), 0x80) << Texts({s})[0];
        bytes.push_back(status);
        bytes.push_back(s.Data1());
        if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0)
            bytes.push_back(s.Data2());
    }
    // Channel 200 is channel 8: 200's low four bits; of the first staff's
    // bytes only its reverb of voice 0 is a data byte.
    EXPECT_EQ(Texts({sent.back()})[0], "0:B8 5B 64");

    std::wstring folder = L"Z:";
    for (const char* c = STV_MIDI_CAPTURE_DIR; *c; ++c)
        folder += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\out-of-range.bin";
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

} // namespace

namespace {

// At exit the library is released: its clock stops first, its ports close,
// and no call goes through the table any more.
TEST_F(MidiOutputLive, ReleasingTheLibraryStopsItsClockAndClosesItsPorts)
{
    OpenPorts();
    // The clock waits for an external sequencer that never starts.
    MidiFunctions.PLStartTimer(0, 0, kPlaying, 1, 0, 0);
    ASSERT_EQ(CurrentPlaybackMode(), kPlaying);
    ReleaseMidiLibrary();
    EXPECT_EQ(MidiLibrary, nullptr);
    EXPECT_EQ(MidiFunctions.PLSetupMIDI, nullptr);
    EXPECT_EQ(CurrentPlaybackMode(), 0);
    for (int device = 0; device < 2; ++device) {
        EXPECT_EQ(Device.IsOpen(0, device), 0) << "output " << device;
        EXPECT_EQ(Device.IsOpen(1, device), 0) << "input " << device;
    }
    // Once its clock ran, the library stays mapped (its notifier thread holds
    // it): it must then be stopped.
    if (HMODULE still = GetModuleHandleW(L"Pulse32.dll")) {
        auto mode = reinterpret_cast<decltype(&PLPlaybackMode)>(
            reinterpret_cast<void*>(GetProcAddress(still, "PLPlaybackMode")));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode(), 0);
    }
    // Released twice, or used while released: nothing happens.
    ReleaseMidiLibrary();
    EXPECT_EQ(OpenMidiPorts(1, nullptr), 0);
    EXPECT_EQ(OpenMidiPorts(0, nullptr), 1);
    SilenceMidiOutput(1);
    SendStaffSetups();
    UpdateTrackFromStaff(0);
    EXPECT_TRUE(Boxes.empty());
    ASSERT_EQ(BindMidiLibrary(), 0);
}

} // namespace
