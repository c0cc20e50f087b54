// The Staff MIDI Device and Instrument Settings dialog: per staff its output
// port, device definition and bank, and per voice its channel, program,
// gain, pan and reverb. Every change is heard at once; the values live in a
// working copy that only OK writes into the staves, and Cancel sends the
// stored set-up again.

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "midi/StaffMidiDialogs.h"
#include "model/ScoreModel.h"

// One record per staff, plus one for the all-staves choice at index 64, so kStaffMidiRecords has
// to be at least 65. The controls read and change these records; the staves themselves change only
// in StoreWorkingCopy.
StaffMidiRecord StaffMidiWork[kStaffMidiRecords];

namespace {

constexpr int kHelpButton = 9;

constexpr int kStaffList = 1028;
constexpr int kVoiceList = 1816;
constexpr int kPortList = 1034;
constexpr int kBankMsbList = 1817;
constexpr int kBankLsbList = 1819;
constexpr int kDeviceList = 1803;
constexpr int kProgramList = 1802;
constexpr int kNoProgramButton = 1815;
constexpr int kProgramName = 1812;
constexpr int kChannelList = 1032;
constexpr int kGainBar = 1030;
constexpr int kPanBar = 1029;
constexpr int kReverbBar = 1033;
constexpr int kVstButton = 1004;
constexpr int kChannelLabel = 1035;
constexpr int kGainLabel = 1036;
constexpr int kPanLabel = 1037;
constexpr int kReverbLabel = 1038;
// FillLists adds 0 to 8 to this number, so the nine strings have to stay consecutive and in this
// order.
constexpr int kAllVoicesText = 15040;     // then "Voice 1" to "Voice 8"
constexpr int kAllStavesText = 15049;
constexpr int kPortAText = 15050;
constexpr int kUnnamedStaffText = 10618;
constexpr int kNoProgramText = 10836;
constexpr uint32_t kStaffMidiHelpTopic = 273;
// Lies outside the voice numbers 0 to 7, so it cannot be taken for a voice. VoiceIndex turns it
// into an array index.
constexpr uint8_t kAllVoices = 255;
constexpr int kProgramRows = 16;
// The slot just past the staves. StaffCount stops at 64, so the last staff index is 63 and never
// meets this one.
constexpr int kAllStavesRecord = 64;
constexpr UINT_PTR kTestNoteTimer = 1;
constexpr DWORD kTestNoteMilliseconds = 150;
constexpr UINT kInputWaiting = WM_USER + 102;

struct TooltipEntry {
    int control;
    unsigned text;
};
const TooltipEntry kTooltips[] = {
    {kPortList, 30026},   {kChannelList, 30027}, {kGainBar, 30028},     {kPanBar, 30029},
    {kReverbBar, 30030},  {kProgramList, 30031}, {kBankMsbList, 30032}, {kBankLsbList, 30033},
    {kDeviceList, 30034}, {kStaffList, 30220},   {kVoiceList, 30221},   {kNoProgramButton, 30222},
    {kVstButton, 30223},
};

// The note sounding after a program was chosen. Output and channel are kept from its start, so
// that the note-off reaches the same place even if the record has been edited meanwhile.
struct TestNote {
    int note = 0;   // 0: none pending
    int channel = 0;
    int output = 0;
    DWORD end = 0;
};

// The dialog's values while it runs.
int LauncherStaff = 0;
int CurrentStaffIndex = 0;      // -1: all staves
uint8_t CurrentVoice = kAllVoices;
TestNote TestNoteState;
HWND ValueTip = nullptr;
bool ValueTipShown = false;
// When set, item 0 of the staff list means all staves and staff n is item n + 1; otherwise item n
// is staff n. FillLists decides it and StaffChosen relies on it.
bool HasAllStavesItem = false;

// Returns 0 without a document and at most 64, which keeps every loop over the staves inside
// StaffMidiWork and clear of the all-staves record.
int StaffCount()
{
    return CurrentDocument ? (CurrentDocument->header.staffCount < 64 ? CurrentDocument->header.staffCount : 64) : 0;
}

// Any index outside 0 to 63 gives the all-staves record, so CurrentStaffIndex can be passed as it
// is, -1 included.
StaffMidiRecord& Record(int staff)
{
    return StaffMidiWork[staff < 0 || staff >= kAllStavesRecord ? kAllStavesRecord : staff];
}

int OutputOf(const StaffMidiRecord& record) { return record.port ? 1 : 0; }
// For all voices the first voice speaks for the rest: its values are the ones shown and sent.
int VoiceIndex(uint8_t voice) { return voice == kAllVoices ? 0 : (voice & 7); }

// One channel message: the channel's low four bits; nothing when a data byte
// would pass 127.
void Send(int output, int status, int channel, int data1, int data2)
{
    // The function pointer is tested too, so without the MIDI library every send does nothing. On
    // the way out the channel is merged into the status byte: status 0x90 on channel 3 goes out as
    // 0x93.
    if (!MidiFunctions.PLSendMIDIMessage || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127)
        return;
    MidiFunctions.PLSendMIDIMessage(output ? 1 : 0, static_cast<uint8_t>(status | (channel & 0x0F)),
                                    static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
}

// Sends the note-off and clears the state, so a second call does nothing. It is called when the
// time is up, before a new test note and when the dialog closes.
void EndTestNote()
{
    if (!TestNoteState.note)
        return;
    Send(TestNoteState.output, 0x80, TestNoteState.channel, TestNoteState.note, 100);
    TestNoteState = TestNote{};
}

void StartTestNote(HWND dialog, const StaffMidiRecord& record, int voice)
{
    // A quick second choice would otherwise overwrite the saved note, and the first one would
    // never get its note-off.
    EndTestNote();
    TestNoteState.output = OutputOf(record);
    TestNoteState.channel = record.channel[voice] & 0x0F;
    // Gives 40 to 89, so a real note is never 0, the mark for none pending.
    TestNoteState.note = 40 + rand() % 50;
    Send(TestNoteState.output, 0x90, TestNoteState.channel, TestNoteState.note, 100);
    TestNoteState.end = GetTickCount() + kTestNoteMilliseconds;
    // The note ends at the first message after its time; the timer sees that one comes.
    SetTimer(dialog, kTestNoteTimer, kTestNoteMilliseconds, nullptr);
}

void LoadString(int id, wchar_t* text, int capacity)
{
    // Leaves an empty text if the resource string cannot be loaded.
    text[0] = L'\0';
    LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id), text, capacity);
}

void AddItem(HWND dialog, int control, const wchar_t* text)
{
    SendDlgItemMessageW(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

int Selected(HWND dialog, int control)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0));
}

// Setting the selection by message raises no CBN_SELCHANGE, so showing values in the lists does
// not run the handlers that store and send them.
void Select(HWND dialog, int control, int item)
{
    SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

int BarPosition(HWND dialog, int control)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, control, TBM_GETPOS, 0, 0));
}

void SetBar(HWND dialog, int control, int value)
{
    SendDlgItemMessageW(dialog, control, TBM_SETPOS, TRUE, value);
}

} // namespace

// Sends one voice of the working copy: program, then controllers 7 (volume), 10 (pan) and 91
// (reverb). The masks keep the voice index within 0 to 7.
void SendVoiceSettings(int staff, int voice)
{
    const StaffMidiRecord& record = Record(staff);
    const int output = OutputOf(record);
    const int channel = record.channel[voice & 7];
    const int program = record.program[voice & 7];
    // Programs are stored as 1 to 128 with 0 for none, while MIDI counts from 0: stored 5 goes out
    // as 4. For 0 no program change is sent, and the instrument keeps what it has.
    if (program != 0)
        Send(output, 0xC0, channel, program - 1, 0);
    const int gain = record.gain[voice & 7];
    // Gain has 129 steps: 0 means not set and plays at full volume, 127, while 1 to 128 stand for
    // 0 to 127. A stored 101 is sent as 100.
    Send(output, 0xB0, channel, 7, gain == 0 ? 127 : gain - 1);
    Send(output, 0xB0, channel, 10, record.pan[voice & 7]);
    Send(output, 0xB0, channel, 91, record.reverb[voice & 7]);
}

// Takes port and channel from the stored staff, unlike SendVoiceSettings, which reads the working
// copy. The bank goes first because a program change picks from the bank selected before it; with
// program 0 only the bank is sent.
void SendStaffProgram(int staff, int program, int voice)
{
    if (!CurrentStaves || staff < 0 || staff >= StaffCount())
        return;
    SendStaffVoiceBank(staff, voice);
    if (program == 0)
        return;
    const StaffRecord& stored = CurrentStaves[staff];
    Send(stored.port ? 1 : 0, 0xC0, stored.channel[voice & 7], program - 1, 0);
}

// Fills the program list from one device definition and selects its title in the device list.
// ShowPatchName reads names back from these rows, so this has to run before it.
void ReadDeviceFile(HWND dialog, int device)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HWND list = GetDlgItem(dialog, kProgramList);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Redrawing is off while the 128 rows go in, and has to be switched on again below or the list
    // would stay frozen.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    wchar_t path[MAX_PATH] = L"";
    GetDeviceFilePath(device, path);
    // A row is added for every number, even with no file or no name, because the rest of the code
    // takes row n as program n + 1. Skipping unnamed programs would shift all that follow.
    for (int program = 1; program <= 128; ++program) {
        wchar_t key[8], name[32] = L"";
        _snwprintf(key, 7, L"%d", program);
        key[7] = L'\0';
        if (path[0])
            GetPrivateProfileStringW(L"DEVICE", key, L"", name, 32, path);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    wchar_t title[32] = L"";
    if (path[0])
        GetPrivateProfileStringW(L"DEVICE", L"TITLE", L"", title, 32, path);
    SendDlgItemMessageW(dialog, kDeviceList, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title));
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

// Shows a program without storing or sending it. Program 5 takes its name from row 4 and selects
// that row; a number outside 1 to 128 shows the no-program text and clears the selection.
void ShowPatchName(HWND dialog, int program)
{
    if (program <= 0 || program > 128) {
        wchar_t text[64];
        LoadString(kNoProgramText, text, 64);
        SetDlgItemTextW(dialog, kProgramName, text);
        SendDlgItemMessageW(dialog, kProgramList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    wchar_t name[64] = L"", text[96];
    SendDlgItemMessageW(dialog, kProgramList, LB_GETTEXT, static_cast<WPARAM>(program - 1), reinterpret_cast<LPARAM>(name));
    _snwprintf(text, 95, L"%s (Pgm #%d)", name, program);
    // _snwprintf writes no terminator when the text fills the limit, so the last place is set by
    // hand here and wherever else it is used on longer texts.
    text[95] = L'\0';
    SetDlgItemTextW(dialog, kProgramName, text);
    SendDlgItemMessageW(dialog, kProgramList, LB_SETCURSEL, static_cast<WPARAM>(program - 1), 0);
}

// Copies one voice from the working copy to the controls. The bars take the stored numbers as they
// are; the shift in gain is made only when sending or in the value tip.
void ShowVoiceSettings(HWND dialog, int staff, int voice)
{
    const StaffMidiRecord& record = Record(staff);
    ShowPatchName(dialog, record.program[voice & 7]);
    Select(dialog, kChannelList, record.channel[voice & 7] & 0x0F);
    SetBar(dialog, kGainBar, record.gain[voice & 7]);
    SetBar(dialog, kPanBar, record.pan[voice & 7]);
    SetBar(dialog, kReverbBar, record.reverb[voice & 7]);
}

// Shows a staff's port, device and bank, then its voice. The order matters: the device file fills
// the program list that ShowVoiceSettings needs for the name. With all staves the voice controls
// are left as they were.
void ShowStaffSettings(HWND dialog, int staff, int voice)
{
    StaffMidiRecord& record = Record(staff);
    Select(dialog, kPortList, record.port ? 1 : 0);
    int device = record.device;
    if (device >= 0 && device < MidiDeviceList.count) {
        wchar_t path[MAX_PATH] = L"", title[64] = L"";
        GetDeviceFilePath(device, path);
        if (path[0])
            GetPrivateProfileStringW(L"DEVICE", L"TITLE", L"", title, 64, path);
        SendDlgItemMessageW(dialog, kDeviceList, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title));
    } else {
        // A number that names no definition shows the default one; the record keeps its number.
        const LRESULT item = SendDlgItemMessageW(dialog, kDeviceList, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(MidiDeviceList.defaultTitle));
        // The device number is in the item's data, not its position in the list. If the default
        // title is not listed, the device becomes -1.
        device = item >= 0 ? static_cast<int>(SendDlgItemMessageW(dialog, kDeviceList, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) : -1;
    }
    ReadDeviceFile(dialog, device);
    // The 0x80 flag belongs to a staff, so the all-staves record, which has none, passes 0.
    const int swap = staff >= 0 && CurrentStaves ? (CurrentStaves[staff].midiFlags & 0x80) : 0;
    // The bank goes out on the channel of the first voice, even when another voice is about to be
    // shown.
    SendBankSelect(OutputOf(record), swap, record.channel[0] & 0x0F, record.bankMsb, record.bankLsb);
    // The record holds list positions, not bank numbers: 0 is the " -" item and bank 5 is stored
    // as 6.
    Select(dialog, kBankMsbList, record.bankMsb);
    Select(dialog, kBankLsbList, record.bankLsb);
    if (staff >= 0)
        ShowVoiceSettings(dialog, staff, voice == kAllVoices ? 0 : voice);
}

HWND CreateValueTip(HWND dialog)
{
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tip)
        return nullptr;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // A tracking tip appears and moves only when told to, not by hovering. The tool is identified
    // by hwnd and uId together, both the dialog here, so every later message has to carry the same
    // pair.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_IDISHWND;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(dialog);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return tip;
}

namespace {

// Called on each command and whenever the application is activated or deactivated; the flag makes
// repeated calls cheap. The tip is a topmost window and would otherwise stay over other programs.
void HideValueTip(HWND dialog)
{
    if (!ValueTip || !ValueTipShown)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(dialog);
    SendMessageW(ValueTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    ValueTipShown = false;
}

void ShowValueTip(HWND dialog, int bar, int value)
{
    if (!ValueTip)
        return;
    wchar_t text[16];
    // The distance back from the bar's right edge to the tip's left one. The reverb bar uses this
    // first value.
    int left = 10;
    if (bar == kGainBar) {
        left = 77;
        // Shows what is sent, not what is stored: position 0 is "-" for not set, 1 shows 0 and 128
        // shows 127.
        if (value == 0)
            wcscpy(text, L"-");
        else
            _snwprintf(text, 15, L"%d", value - 1);
    } else if (bar == kPanBar) {
        left = 80;
        // Shown around the centre: position 64 gives 0, 1 gives -63 and 127 gives 63. The value
        // sent is the plain position.
        _snwprintf(text, 15, L"%d", value - 64);
    } else {
        _snwprintf(text, 15, L"%d", value);
    }
    text[15] = L'\0';
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(dialog);
    tool.lpszText = text;
    // Text and place are set before the tip is activated, so it comes up with the new value
    // already in position.
    SendMessageW(ValueTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, bar), &rect);
    SendMessageW(ValueTip, TTM_TRACKPOSITION, 0, MAKELPARAM(rect.right - left, rect.bottom));
    SendMessageW(ValueTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ValueTipShown = true;
}

void FillLists(HWND dialog)
{
    wchar_t text[1100];
    const int staves = StaffCount();
    // With a single staff the extra item would only repeat it, so it is left out and the list
    // positions match the staff numbers.
    HasAllStavesItem = staves > 1;
    if (HasAllStavesItem) {
        LoadString(kAllStavesText, text, 64);
        AddItem(dialog, kStaffList, text);
    }
    for (int s = 0; s < staves; ++s) {
        if (CurrentStaves[s].name[0]) {
            wcsncpy(text, CurrentStaves[s].name, 1023);
            text[1023] = L'\0';
        } else {
            wchar_t format[32];
            LoadString(kUnnamedStaffText, format, 32);
            // The loaded string serves as the format and gets the staff number counted from 1.
            _snwprintf(text, 1099, format, s + 1);
            text[1099] = L'\0';
        }
        AddItem(dialog, kStaffList, text);
    }
    Select(dialog, kStaffList, HasAllStavesItem ? LauncherStaff + 1 : 0);
    for (int i = 0; i < 9; ++i) {
        LoadString(kAllVoicesText + i, text, 64);
        AddItem(dialog, kVoiceList, text);
    }
    // Item 0 is all voices, so voice 2 is item 3; VoiceChosen takes the 1 off again.
    Select(dialog, kVoiceList, CurrentVoice == kAllVoices ? 0 : CurrentVoice + 1);
    for (int i = 0; i < 2; ++i) {
        LoadString(kPortAText + i, text, 64);
        AddItem(dialog, kPortList, text);
    }
    // Both bank lists get 129 items, the first meaning no bank, which is why a position is always
    // one more than its bank number.
    for (int bank : {kBankMsbList, kBankLsbList}) {
        AddItem(dialog, bank, L" -");
        for (int value = 0; value < 128; ++value) {
            _snwprintf(text, 8, L"%d", value);
            AddItem(dialog, bank, text);
        }
    }
    for (int channel = 1; channel <= 16; ++channel) {
        _snwprintf(text, 8, L"%d", channel);
        AddItem(dialog, kChannelList, text);
    }
}

void LoadWorkingCopy()
{
    memset(StaffMidiWork, 0, sizeof StaffMidiWork);
    const int staves = StaffCount();
    if (staves > 0) {
        // The all-staves record starts with the values of the first staff. Its per-voice values
        // stay 0 from the memset.
        StaffMidiRecord& all = StaffMidiWork[kAllStavesRecord];
        all.port = CurrentStaves[0].port;
        all.device = CurrentStaves[0].device[0];
        all.bankMsb = CurrentStaves[0].bankMsb[0];
        all.bankLsb = CurrentStaves[0].bankLsb[0];
    }
    for (int s = 0; s < staves; ++s) {
        const StaffRecord& staff = CurrentStaves[s];
        StaffMidiRecord& record = StaffMidiWork[s];
        record.port = staff.port;
        // Staves keep device and bank per voice, but the dialog has one of each per staff and
        // takes them from the first voice.
        record.device = staff.device[0];
        record.bankMsb = staff.bankMsb[0];
        record.bankLsb = staff.bankLsb[0];
        for (int v = 0; v < 8; ++v) {
            record.reverb[v] = staff.reverb[v];
            record.channel[v] = staff.channel[v];
            record.program[v] = staff.program[v];
            record.gain[v] = staff.gain[v];
            record.pan[v] = staff.pan[v];
        }
    }
}

void StoreWorkingCopy()
{
    const int staves = StaffCount();
    if (CurrentStaffIndex < 0) {
        const StaffMidiRecord& all = StaffMidiWork[kAllStavesRecord];
        for (int s = 0; s < staves; ++s) {
            CurrentStaves[s].port = static_cast<uint8_t>(all.port);
            CurrentStaves[s].device[0] = static_cast<uint8_t>(all.device);
        }
    } else {
        for (int s = 0; s < staves; ++s) {
            StaffRecord& staff = CurrentStaves[s];
            const StaffMidiRecord& record = StaffMidiWork[s];
            staff.port = static_cast<uint8_t>(record.port);
            // The staff's single device and bank go into all eight voices here, so any differences
            // between voices that were there before are replaced on OK.
            for (int v = 0; v < 8; ++v) {
                staff.device[v] = static_cast<uint8_t>(record.device);
                staff.bankMsb[v] = static_cast<uint8_t>(record.bankMsb);
                staff.bankLsb[v] = static_cast<uint8_t>(record.bankLsb);
                staff.channel[v] = static_cast<uint8_t>(record.channel[v]);
                staff.program[v] = static_cast<uint8_t>(record.program[v]);
                staff.gain[v] = static_cast<uint8_t>(record.gain[v]);
                staff.pan[v] = static_cast<uint8_t>(record.pan[v]);
                staff.reverb[v] = static_cast<uint8_t>(record.reverb[v]);
            }
        }
    }
    // If the library reports a playback mode, the tracks are brought up to date from the staves
    // just written.
    if (MidiFunctions.PLPlaybackMode && MidiFunctions.PLPlaybackMode()) {
        for (int s = 0; s < staves; ++s)
            UpdateTrackFromStaff(s);
    }
    CurrentDocument->header.modified = 1;
    InvalidateStaffSheet();
}

// EndDialog only marks the dialog to close; the window exists until the message is finished, so
// the callers can still do their work afterwards. With the timer gone, EndMidiWindow has to end a
// note that is still sounding.
void LeaveDialog(HWND dialog, int result)
{
    KillTimer(dialog, kTestNoteTimer);
    EndDialog(dialog, result);
}

// With all staves chosen there is no single voice to show, so everything that works per voice is
// disabled together with its label.
void EnableVoiceControls(HWND dialog, bool enable)
{
    for (int id : {kVoiceList, kProgramList, kProgramName, kChannelList, kGainBar, kPanBar, kReverbBar, kChannelLabel,
                   kGainLabel, kPanLabel, kReverbLabel})
        EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

// A per-voice value: into the voice, or into all eight for all voices.
void StoreVoiceValue(int16_t (&values)[8], int value)
{
    if (CurrentVoice == kAllVoices) {
        for (int16_t& v : values)
            v = static_cast<int16_t>(value);
    } else {
        values[CurrentVoice & 7] = static_cast<int16_t>(value);
    }
}

void ProgramChosen(HWND dialog)
{
    const LRESULT item = SendDlgItemMessageW(dialog, kProgramList, LB_GETCURSEL, 0, 0);
    // No selection gives -1 and so program 0; row 0 gives program 1.
    const int program = item >= 0 && item < 128 ? static_cast<int>(item) + 1 : 0;
    // The list is disabled for all staves, but the no-program button is not and can still lead
    // here. The choice is then only shown, neither stored nor sent.
    if (CurrentStaffIndex < 0) {
        ShowPatchName(dialog, program);
        return;
    }
    StaffMidiRecord& record = Record(CurrentStaffIndex);
    StoreVoiceValue(record.program, program);
    const int voice = VoiceIndex(CurrentVoice);
    // The value is already stored for every chosen voice, but only one is sent: the first when all
    // are chosen. The test note follows the program change so that it sounds with the new
    // instrument.
    SendStaffProgram(CurrentStaffIndex, program, voice);
    ShowPatchName(dialog, program);
    StartTestNote(dialog, record, voice);
}

void StaffChosen(HWND dialog)
{
    const int item = Selected(dialog, kStaffList);
    CurrentStaffIndex = HasAllStavesItem ? item - 1 : item;
    if (CurrentStaffIndex < 0) {
        EnableVoiceControls(dialog, false);
    } else {
        EnableVoiceControls(dialog, true);
        // The voice goes back to all voices without running VoiceChosen, which would copy the
        // controls, still showing the previous staff, into all eight voices of this one.
        CurrentVoice = kAllVoices;
        Select(dialog, kVoiceList, 0);
    }
    ShowStaffSettings(dialog, CurrentStaffIndex, CurrentVoice);
}

void VoiceChosen(HWND dialog)
{
    if (CurrentStaffIndex < 0)
        return;
    const int item = Selected(dialog, kVoiceList);
    CurrentVoice = item <= 0 ? kAllVoices : static_cast<uint8_t>(item - 1);
    StaffMidiRecord& record = Record(CurrentStaffIndex);
    // Choosing all voices makes them equal: the controls still show the voice chosen before, and
    // those values are copied into all eight. Going from voice 3 to all voices thus overwrites the
    // others with voice 3.
    if (CurrentVoice == kAllVoices) {
        const LRESULT program = SendDlgItemMessageW(dialog, kProgramList, LB_GETCURSEL, 0, 0);
        const int channel = Selected(dialog, kChannelList);
        for (int v = 0; v < 8; ++v) {
            // With no channel selected each voice keeps its own, since -1 is not a channel.
            record.channel[v] = static_cast<int16_t>(channel < 0 ? record.channel[v] : channel);
            record.program[v] = static_cast<int16_t>(program >= 0 ? program + 1 : 0);
            record.gain[v] = static_cast<int16_t>(BarPosition(dialog, kGainBar));
            record.pan[v] = static_cast<int16_t>(BarPosition(dialog, kPanBar));
            record.reverb[v] = static_cast<int16_t>(BarPosition(dialog, kReverbBar));
        }
    }
    const int voice = VoiceIndex(CurrentVoice);
    SendVoiceSettings(CurrentStaffIndex, voice);
    ShowVoiceSettings(dialog, CurrentStaffIndex, voice);
}

void BarMoved(HWND dialog, HWND bar)
{
    if (CurrentStaffIndex < 0)
        return;
    const int id = GetDlgCtrlID(bar);
    // The position is read from the bar itself, because the scroll message carries one only for
    // some kinds of movement.
    const int value = BarPosition(dialog, id);
    StaffMidiRecord& record = Record(CurrentStaffIndex);
    const int voice = VoiceIndex(CurrentVoice);
    const int channel = record.channel[voice];
    switch (id) {
    case kGainBar:
        StoreVoiceValue(record.gain, value);
        Send(OutputOf(record), 0xB0, channel, 7, value == 0 ? 127 : value - 1);
        break;
    case kPanBar:
        StoreVoiceValue(record.pan, value);
        Send(OutputOf(record), 0xB0, channel, 10, value);
        break;
    case kReverbBar:
        StoreVoiceValue(record.reverb, value);
        Send(OutputOf(record), 0xB0, channel, 91, value);
        break;
    default:
        return;
    }
    // Voice now holds the value just stored, also for all voices, so the bars are redrawn from the
    // record without moving back.
    ShowVoiceSettings(dialog, CurrentStaffIndex, voice);
    ShowValueTip(dialog, id, value);
}

void InitDialog(HWND dialog)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Library messages come to this dialog from here on; those it does not use itself are passed
    // on in the dialog procedure, and EndMidiWindow gives the role back to the score window.
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(dialog);
    LoadWorkingCopy();
    CurrentStaffIndex = LauncherStaff;
    TestNoteState = TestNote{};
    FillLists(dialog);
    ScanDeviceFiles(dialog);
    HWND list = GetDlgItem(dialog, kProgramList);
    RECT client, outer;
    GetClientRect(list, &client);
    GetWindowRect(list, &outer);
    // Sixteen programs to a column: the list is made exactly sixteen items
    // high, so that its eight columns hold all 128.
    const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    if (itemHeight > 0) {
        // The height outside the client area, such as the border, is added so that it does not eat
        // into the sixteenth row. With items 13 high and 4 of frame the list becomes 16 * 13 + 4 =
        // 212 high.
        const int frame = (outer.bottom - outer.top) - client.bottom;
        SetWindowPos(list, nullptr, 0, 0, outer.right - outer.left, kProgramRows * itemHeight + frame,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(list, &client);
    }
    // The client area is measured again after resizing, then divided by eight: a width of 400
    // gives columns of 50.
    SendMessageW(list, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(client.right / 8), 0);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    // The ranges have to be set before ShowStaffSettings moves the bars, because a trackbar limits
    // a position to its current range, by default 0 to 100; a gain of 128 would be cut to 100.
    SendDlgItemMessageW(dialog, kGainBar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 128));
    SendDlgItemMessageW(dialog, kPanBar, TBM_SETRANGE, FALSE, MAKELPARAM(1, 127));
    SendDlgItemMessageW(dialog, kReverbBar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 127));
    ShowStaffSettings(dialog, CurrentStaffIndex, CurrentVoice);
    for (const TooltipEntry& tip : kTooltips)
        AddDialogTooltip(dialog, tip.control, tip.text);
    ValueTip = CreateValueTip(dialog);
    ValueTipShown = false;
}

void EndMidiWindow()
{
    EndTestNote();
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(ActiveScoreWindow);
}

} // namespace

INT_PTR CALLBACK StaffMidiDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Checked on every message, so whichever arrives first after the time ends the note. This
    // comes before the switch, so the timer's own message does it too.
    if (TestNoteState.note && GetTickCount() >= TestNoteState.end) {
        EndTestNote();
        KillTimer(dialog, kTestNoteTimer);
    }
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case WM_TIMER:
        // The timer repeats until it is stopped, so a tick that comes slightly early leaves the
        // note alone and the next one ends it.
        if (wParam == kTestNoteTimer) {
            if (!TestNoteState.note)
                KillTimer(dialog, kTestNoteTimer);
            return TRUE;
        }
        break;
    case WM_CTLCOLORDLG:
        // For this message a dialog procedure returns the brush itself instead of TRUE.
        return reinterpret_cast<INT_PTR>(OnCtlColorDialog(reinterpret_cast<HDC>(wParam), dialog));
    case WM_ACTIVATEAPP:
        HideValueTip(dialog);
        break;
    case WM_HSCROLL:
        BarMoved(dialog, reinterpret_cast<HWND>(lParam));
        return TRUE;
    case kInputWaiting:
        if (ReadMidiInput() != 0)
            PlayedChord.programChange = 0;
        return TRUE;
    // These arrive here only while the dialog is the library's message window, so they are relayed
    // to the score window with their parameters unchanged.
    case WM_USER + 100:
    case WM_USER + 101:
    case WM_USER + 103:
    case WM_USER + 104:
    case WM_USER + 105:
        if (ActiveScoreWindow)
            SendMessageW(ActiveScoreWindow, message, wParam, lParam);
        return TRUE;
    case WM_COMMAND: {
        HideValueTip(dialog);
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case kStaffList:
            if (code == CBN_SELCHANGE)
                StaffChosen(dialog);
            return TRUE;
        case kVoiceList:
            if (code == CBN_SELCHANGE)
                VoiceChosen(dialog);
            return TRUE;
        case kPortList:
            if (code == CBN_SELCHANGE)
                Record(CurrentStaffIndex).port = static_cast<int16_t>(Selected(dialog, kPortList));
            return TRUE;
        case kDeviceList:
            if (code == CBN_SELCHANGE) {
                const int item = Selected(dialog, kDeviceList);
                // As in ShowStaffSettings, the number comes from the item's data, since the
                // position in the list need not match it.
                const int device = static_cast<int>(SendDlgItemMessageW(dialog, kDeviceList, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
                ReadDeviceFile(dialog, device);
                Record(CurrentStaffIndex).device = static_cast<int16_t>(device);
            }
            return TRUE;
        case kBankMsbList:
        case kBankLsbList:
            if (code == CBN_SELCHANGE) {
                StaffMidiRecord& record = Record(CurrentStaffIndex);
                (id == kBankMsbList ? record.bankMsb : record.bankLsb) = static_cast<int16_t>(Selected(dialog, id));
                const int swap = CurrentStaffIndex >= 0 && CurrentStaves ? (CurrentStaves[CurrentStaffIndex].midiFlags & 0x80) : 0;
                SendBankSelect(OutputOf(record), swap, record.channel[0] & 0x0F, record.bankMsb, record.bankLsb);
            }
            return TRUE;
        case kChannelList:
            if (code == CBN_SELCHANGE && CurrentStaffIndex >= 0) {
                StaffMidiRecord& record = Record(CurrentStaffIndex);
                StoreVoiceValue(record.channel, Selected(dialog, kChannelList));
                SendVoiceSettings(CurrentStaffIndex, VoiceIndex(CurrentVoice));
                ShowVoiceSettings(dialog, CurrentStaffIndex, VoiceIndex(CurrentVoice));
            }
            return TRUE;
        case kProgramList:
            // A double click counts as well, so a program that is already selected can be sent and
            // heard again.
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL)
                ProgramChosen(dialog);
            return TRUE;
        case kNoProgramButton:
            // Clearing the selection first is what makes ProgramChosen read program 0.
            ShowPatchName(dialog, 0);
            ProgramChosen(dialog);
            return TRUE;
        case kVstButton:
            LaunchVstHostProgram();
            return TRUE;
        case IDOK:
            // The result is 0 for OK and -1 for Cancel. The staves are written before
            // EndMidiWindow hands the messages back to the score window.
            LeaveDialog(dialog, 0);
            StoreWorkingCopy();
            EndMidiWindow();
            return TRUE;
        case IDCANCEL:
            LeaveDialog(dialog, -1);
            // The edits have already reached the instruments, so closing without storing is not
            // enough to undo them.
            SendStaffSetups();
            EndMidiWindow();
            return TRUE;
        case kHelpButton:
            PostDialogHelp();
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// Returns -1, the same as Cancel, when there are no staves; InitDialog and StoreWorkingCopy
// therefore always have a document to work on. A staff out of range opens the dialog on the first
// one.
int16_t RunStaffMidiDialog(HWND owner, int staff)
{
    const int staves = StaffCount();
    if (staves <= 0)
        return -1;
    LauncherStaff = staff >= 0 && staff < staves ? staff : 0;
    // Set before the dialog runs, because FillLists and InitDialog read it together with
    // LauncherStaff. In single-voice mode the dialog opens on the view's current voice.
    CurrentVoice = CurrentView && CurrentView->singleVoiceMode ? static_cast<uint8_t>(CurrentView->currentVoice & 7) : kAllVoices;
    return RunDialogWithHelp(1820, StaffMidiDialogProc, kStaffMidiHelpTopic, owner);
}
