// MIDI Setup: the system's MIDI devices assigned to the library's four ports,
// the sync outputs and source, and where incoming MIDI is passed thru.

#include "midi/MidiServices.h"

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Runs the dialog that assigns devices to the four ports. When it opens, the current assignments,
// sync flags and thru choice are loaded into the controls. The thru column and row live in two
// globals, refreshed whenever the grid is clicked. OK shuts the ports down, assigns the chosen
// devices and tries to open them; only after that succeeds are sync and thru stored. The list
// items and device numbers are converted by a pair of functions that rely on the order in which
// the lists were filled.
constexpr uint16_t kMidiSetupTemplate = 1044;
constexpr uint32_t kMidiSetupHelpTopic = 293;
constexpr UINT kNoneString = 10824;         // "[none]"
constexpr UINT kMidiMapperString = 10828;   // "MIDI Mapper"

constexpr int kPortALists = 1030;
constexpr int kPortBList = 1031;
constexpr int kRecordPortList = 1032;
constexpr int kSyncPortList = 1033;
constexpr int kTransmitSyncA = 1034;
constexpr int kTransmitSyncB = 1035;
constexpr int kInternalSync = 1036;
constexpr int kExternalSync = 1037;
constexpr int kAlwaysSendOut = 1038;
constexpr int kFollowStaff = 1039;
constexpr int kThruGrid = 1042;
constexpr int kPortLists[kPortCount] = {kPortALists, kPortBList, kRecordPortList, kSyncPortList};

// The thru choice while the dialog is open, read back from the grid.
int g_thruColumn = 0;
int g_thruRow = 0;

// List filling and both conversions ask this one question, so they agree on whether item 1 of an
// output list is the mapper. Input lists have no such item.
bool MapperListed()
{
    return FirstOutputPresent != 0;
}

void AddString(HWND dialog, int list, const wchar_t* text)
{
    SendDlgItemMessageW(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void AddNames(HWND dialog, int list, const wchar_t (*names)[MAXPNAMELEN])
{
    // Stops at the first empty name, so a name's place in the list stays its device number plus a
    // fixed offset.
    for (int i = 0; i < kMaxMidiDevices && names[i][0]; ++i)
        AddString(dialog, list, names[i]);
}

// The list item of a port's device number and back.
int ItemOfDevice(int device, bool output)
{
    if (device == kDeviceNone)
        return 0;
    // With the mapper listed, device -1 becomes item 1 and device 0 becomes item 2; without it,
    // device 0 is item 1.
    if (output && MapperListed())
        return device + 2;
    return device < 0 ? 0 : device + 1;
}

int16_t DeviceOfItem(LRESULT item, bool output)
{
    // CB_GETCURSEL gives -1 when nothing is selected; that counts as "[none]", like item 0.
    if (item <= 0)
        return kDeviceNone;
    if (output && MapperListed())
        return static_cast<int16_t>(item - 2);
    return static_cast<int16_t>(item - 1);
}

void FillPortLists(HWND dialog)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t none[64] = L"";
    LoadStringW(instance, kNoneString, none, 64);
    for (int list : kPortLists)
        AddString(dialog, list, none);
    // The mapper must be added after "[none]" and before the device names, since the conversions
    // count on item 1 being the mapper.
    if (MapperListed()) {
        wchar_t mapper[64] = L"";
        LoadStringW(instance, kMidiMapperString, mapper, 64);
        AddString(dialog, kPortALists, mapper);
        AddString(dialog, kPortBList, mapper);
    }
    AddNames(dialog, kPortALists, MidiOutputNames);
    AddNames(dialog, kPortBList, MidiOutputNames);
    AddNames(dialog, kRecordPortList, MidiInputNames);
    AddNames(dialog, kSyncPortList, MidiInputNames);
    if (!MidiFunctions.PLPortAssignment)
        return;
    for (int port = 0; port < kPortCount; ++port) {
        // Ports 0 and 1 are outputs, ports 2 and 3 inputs; only outputs allow for the mapper item.
        const int item = ItemOfDevice(MidiFunctions.PLPortAssignment(port), port < 2);
        SendDlgItemMessageW(dialog, kPortLists[port], CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    }
}

void InitMidiSetup(HWND dialog)
{
    FillPortLists(dialog);
    if (MidiFunctions.PLSendSyncSetting) {
        CheckDlgButton(dialog, kTransmitSyncA, MidiFunctions.PLSendSyncSetting(0) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kTransmitSyncB, MidiFunctions.PLSendSyncSetting(1) ? BST_CHECKED : BST_UNCHECKED);
    }
    // A stored source other than 0 or 1 leaves both buttons off.
    if (SyncSource == 0)
        CheckDlgButton(dialog, kInternalSync, BST_CHECKED);
    else if (SyncSource == 1)
        CheckDlgButton(dialog, kExternalSync, BST_CHECKED);
    CheckDlgButton(dialog, ThruFollowsStaff ? kFollowStaff : kAlwaysSendOut, BST_CHECKED);
    ThruSettings thru = {};
    if (MidiFunctions.PLGetThruSettings)
        MidiFunctions.PLGetThruSettings(&thru);
    SetMidiGridState(dialog, kThruGrid, ThruChannelChoice, thru.Output);
    // Reads the grid back at once, so that OK without a click on the grid still applies the choice
    // it shows.
    GetMidiGridState(dialog, kThruGrid, &g_thruColumn, &g_thruRow);
}

// 1 when the ports opened and the settings were taken; 0 leaves the dialog open.
int ApplyMidiSetup(HWND dialog)
{
    const MidiFunctionTable& midi = MidiFunctions;
    // Without these library functions nothing is stored, and the 1 lets the dialog close.
    if (!midi.PLShutDownMIDI || !midi.PLAssignPort || !midi.PLPortAssignment)
        return 1;
    for (int port = 0; port < kPortCount; ++port)
        midi.PLShutDownMIDI(port);
    int16_t chosen[kPortCount];
    int16_t previous[kPortCount];
    // All choices and previous devices are gathered before the first assignment, so a failed
    // opening can put every port back.
    for (int port = 0; port < kPortCount; ++port) {
        const LRESULT item = SendDlgItemMessageW(dialog, kPortLists[port], CB_GETCURSEL, 0, 0);
        chosen[port] = DeviceOfItem(item, port < 2);
        previous[port] = midi.PLPortAssignment(port);
    }
    for (int port = 0; port < kPortCount; ++port)
        midi.PLAssignPort(port, chosen[port]);
    if (!OpenMidiPorts(1, dialog)) {
        // The boxes were shown; the table gets the previous devices back and
        // the user may choose again.
        for (int port = 0; port < kPortCount; ++port)
            if (MidiFunctions.PLAssignPort)
                MidiFunctions.PLAssignPort(port, previous[port]);
        return 0;
    }
    if (midi.PLSetSendSync) {
        midi.PLSetSendSync(0, IsDlgButtonChecked(dialog, kTransmitSyncA) == BST_CHECKED);
        midi.PLSetSendSync(1, IsDlgButtonChecked(dialog, kTransmitSyncB) == BST_CHECKED);
    }
    // With neither button checked this stores 0, so an odd stored source becomes internal once OK
    // succeeds.
    SyncSource = IsDlgButtonChecked(dialog, kExternalSync) == BST_CHECKED ? 1 : 0;
    ThruFollowsStaff = IsDlgButtonChecked(dialog, kFollowStaff) == BST_CHECKED ? 1 : 0;

    int output = g_thruRow;
    int column = g_thruColumn;
    // Following the staff replaces the grid choice with the caret staff's port and the channel of
    // its first voice: channel 9 gives column 10, and a byte of 16 or more gives column 0. With no
    // open score the grid choice stands.
    if (ThruFollowsStaff && OpenDocumentCount > 0 && CurrentView && CurrentStaves &&
        CurrentView->caretStaff < kMaxStaves) {
        const StaffRecord& staff = CurrentStaves[CurrentView->caretStaff];
        output = staff.port;
        column = staff.channel[0] < 16 ? staff.channel[0] + 1 : 0;
    }
    ThruChannelChoice = static_cast<uint8_t>(column);
    SetupThruTarget(output, column);

    InvalidateScoreWindows();
    if (SyncSource == 1 && OpenDocumentCount > 0 && CurrentView) {
        CurrentView->playRange[0] = 0;
        PlayStartTick = 0;
    }
    return 1;
}

} // namespace

// Columns from 1 up force a channel: for column 10 the masks are 0xF0 and 9, which turn a status
// of 0x93 into 0x99. Column 0, or one past the grid, gets masks that leave a byte unchanged.
void SetupThruTarget(int output, int column)
{
    ThruSettings thru = {};
    thru.Output = static_cast<uint8_t>(output);
    if (column >= 1 && column < kMidiGridColumns) {
        thru.OrMask = static_cast<uint8_t>(column - 1);
        thru.AndMask = 0xF0;
    } else {
        thru.OrMask = 0;
        thru.AndMask = 0xFF;
    }
    if (MidiFunctions.PLSetupThru)
        MidiFunctions.PLSetupThru(&thru);
}

INT_PTR CALLBACK MidiSetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitMidiSetup(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kThruGrid:
            if (HIWORD(wParam) == 0) {
                GetMidiGridState(dialog, kThruGrid, &g_thruColumn, &g_thruRow);
                // A click on the grid is an explicit choice, so the radio button leaves "follow
                // staff"; otherwise OK could replace the choice with the staff's port and channel.
                CheckRadioButton(dialog, kAlwaysSendOut, kFollowStaff, kAlwaysSendOut);
            }
            return TRUE;
        case IDOK:
            // On a failed opening the dialog stays up with the user's selections still in the
            // lists.
            if (ApplyMidiSetup(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    (void)lParam;
    return DialogCommonMessage(dialog, message, wParam);
}

int RunMidiSetupDialog()
{
    return RunDialogWithHelp(kMidiSetupTemplate, MidiSetupDialogProc, kMidiSetupHelpTopic);
}
