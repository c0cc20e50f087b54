// The library's track records kept in step with the staves, the channel
// set-up of the staves, single notes played on the current staff, and
// silencing every output when playback stops.

#include "midi/MidiServices.h"

#include <algorithm>

#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kBankSelectMsb = 0;
constexpr uint8_t kBankSelectLsb = 32;
constexpr uint8_t kVolumeController = 7;
constexpr uint8_t kPanController = 10;
constexpr uint8_t kReverbController = 91;
constexpr uint8_t kSustainController = 64;
constexpr uint8_t kAllNotesOffController = 123;
constexpr DWORD kAuditionMilliseconds = 60;

// Sends a channel or system message now. Staff bytes come from score files
// unchecked: a message with a data byte outside 0..127 is not sent, since
// the device would read it as a status.
void SendChecked(int output, int status, int data1, int data2)
{
    if (!MidiFunctions.PLSendMIDIMessage || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127)
        return;
    MidiFunctions.PLSendMIDIMessage(output ? 1 : 0, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                    static_cast<uint8_t>(data2));
}

const StaffRecord* StaffOf(int staff)
{
    if (!CurrentDocument || !CurrentStaves || staff < 0 || staff >= CurrentDocument->header.staffCount)
        return nullptr;
    return &CurrentStaves[staff];
}

// A track record exists for each of the first 64 staves.
bool TrackAvailable(int staff)
{
    return staff >= 0 && staff < kTrackCount && StaffOf(staff) && MidiFunctions.PLGetTrackSettings &&
           MidiFunctions.PLSetupTrack && MidiFunctions.PLDisableNotes;
}

int OutputOf(const StaffRecord& staff)
{
    return staff.port ? 1 : 0;
}

uint8_t ChannelOf(const StaffRecord& staff, int voice)
{
    return staff.channel[voice & 7] & 0x0F;
}

// The voice of the current staff that single notes sound in: the view's
// current voice, or while the view shows all voices the voice that notes
// recorded into the caret's row take.
int PlayingVoice()
{
    if (!CurrentView)
        return 0;
    if (CurrentView->currentVoice < kPerformanceVoices)
        return CurrentView->currentVoice;
    return CurrentView->caretRow == 1 ? 4 : 0;
}

const StaffRecord* CurrentStaff()
{
    return CurrentView ? StaffOf(CurrentView->caretStaff) : nullptr;
}

// Output 1 takes a message too only when it names another device than
// output 0; otherwise the device would hear it twice.
bool OutputsDiffer()
{
    return MidiFunctions.PLPortAssignment && MidiFunctions.PLPortAssignment(0) != MidiFunctions.PLPortAssignment(1);
}

bool SendsSync(int output)
{
    return MidiFunctions.PLSendSyncSetting && MidiFunctions.PLSendSyncSetting(output) != 0;
}

// A system message on each output that sends sync.
void SendToSyncOutputs(int status, int data1, int data2)
{
    if (SendsSync(0))
        SendChecked(0, status, data1, data2);
    if (SendsSync(1) && OutputsDiffer())
        SendChecked(1, status, data1, data2);
}

} // namespace

void UpdateTrackFromStaff(int staff)
{
    if (!TrackAvailable(staff))
        return;
    const StaffRecord& record = *StaffOf(staff);
    MidiFunctions.PLDisableNotes(static_cast<uint8_t>(staff));
    TrackSettings track = {};
    MidiFunctions.PLGetTrackSettings(static_cast<int16_t>(staff), &track);
    for (int voice = 0; voice < kPerformanceVoices; ++voice)
        track.Channel[voice] = ChannelOf(record, voice);
    track.Output = static_cast<uint8_t>(OutputOf(record));
    MidiFunctions.PLSetupTrack(static_cast<int16_t>(staff), &track);
}

void SilenceTrack(int staff)
{
    if (!TrackAvailable(staff))
        return;
    TrackSettings track = {};
    MidiFunctions.PLGetTrackSettings(static_cast<int16_t>(staff), &track);
    for (uint8_t& play : track.Play)
        play = 0;
    MidiFunctions.PLSetupTrack(static_cast<int16_t>(staff), &track);
    MidiFunctions.PLDisableNotes(static_cast<uint8_t>(staff));
}

void SendStaffNote(int note, int on, int velocity)
{
    const StaffRecord* staff = CurrentStaff();
    if (!staff)
        return;
    const uint8_t channel = ChannelOf(*staff, PlayingVoice());
    SendChecked(OutputOf(*staff), (on ? kNoteOn : kNoteOff) | channel, note + staff->transpose, velocity);
}

void AuditionNote(int note, int velocity)
{
    const StaffRecord* staff = CurrentStaff();
    if (!staff)
        return;
    const int output = OutputOf(*staff);
    const uint8_t channel = ChannelOf(*staff, PlayingVoice());
    const int sounded = note + staff->transpose;
    if (sounded < 0 || sounded > 127 || velocity < 0 || velocity > 127)
        return;
    SendChecked(output, kNoteOn | channel, sounded, velocity);
    Sleep(kAuditionMilliseconds);
    SendChecked(output, kNoteOff | channel, sounded, velocity);
}

void SendBankSelect(int output, int swap, int channel, int bank1, int bank2)
{
    if (bank1 == 0 && bank2 == 0)
        return;
    int first = std::max(bank1 - 1, 0);
    int second = std::max(bank2 - 1, 0);
    if (swap)
        std::swap(first, second);
    const int status = kControlChange | (channel & 0x0F);
    SendChecked(output, status, kBankSelectMsb, first);
    SendChecked(output, status, kBankSelectLsb, second);
}

void SendStaffVoiceBank(int staff, int voice)
{
    const StaffRecord* record = StaffOf(staff);
    if (!record)
        return;
    voice &= 7;
    SendBankSelect(OutputOf(*record), record->midiFlags & 0x80, ChannelOf(*record, voice), record->bankMsb[voice],
                   record->bankLsb[voice]);
}

void SendStaffSetups()
{
    if (!CurrentDocument || !CurrentStaves)
        return;
    // The staff and voice that set up each output and channel: the last one
    // that plays there.
    struct Entry {
        int staff = -1;
        int voice = 0;
    };
    Entry table[2][16];
    for (int staff = 0; staff < CurrentDocument->header.staffCount; ++staff) {
        const StaffRecord& record = CurrentStaves[staff];
        if (!(record.flags & 1))
            continue;
        for (int voice = 0; voice < kPerformanceVoices; ++voice)
            table[OutputOf(record)][ChannelOf(record, voice)] = Entry{staff, voice};
    }
    for (int output = 0; output < 2; ++output) {
        for (int channel = 0; channel < 16; ++channel) {
            const Entry& entry = table[output][channel];
            if (entry.staff < 0)
                continue;
            const StaffRecord& record = CurrentStaves[entry.staff];
            const int control = kControlChange | channel;
            SendStaffVoiceBank(entry.staff, entry.voice);
            if (record.program[entry.voice])
                SendChecked(output, kProgramChange | channel, record.program[entry.voice] - 1, 0);
            if (record.gain[entry.voice])
                SendChecked(output, control, kVolumeController, record.gain[entry.voice] - 1);
            SendChecked(output, control, kPanController, record.pan[entry.voice]);
            SendChecked(output, control, kReverbController, record.reverb[entry.voice]);
        }
    }
}

void SendSongPosition(int sixteenths)
{
    SendToSyncOutputs(0xF2, sixteenths & 127, (sixteenths / 128) & 127);
}

void SendToAllChannels(int status, int data1, int data2)
{
    const bool both = OutputsDiffer();
    for (int channel = 0; channel < 16; ++channel) {
        const int message = (status & 0xF0) | channel;
        SendChecked(0, message, data1, data2);
        if (both)
            SendChecked(1, message, data1, data2);
    }
}

void AllNotesOff(int full)
{
    SendToAllChannels(kControlChange, kAllNotesOffController, 0);
    if (!full)
        return;
    const bool both = OutputsDiffer();
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            SendChecked(0, kNoteOff | channel, note, 0);
            if (both)
                SendChecked(1, kNoteOff | channel, note, 0);
        }
        AdvanceBusyCursor();
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void SilenceMidiOutput(int full)
{
    SendToSyncOutputs(0xFC, 0, 0);
    if (MidiFunctions.PLTurnNotesOff)
        MidiFunctions.PLTurnNotesOff();
    SendToAllChannels(0xE0, 0x00, 0x40);
    SendToAllChannels(kControlChange, kSustainController, 0);
    // The library's played-keys ring starts again at 0; the on-screen
    // keyboard lets go of every key it shows.
    PlayedKeyReadPosition = 0;
    if (HWND keyboard = WindowTable[kKeyboardWindow].window)
        SendMessageW(keyboard, kReleaseCaretKeysMessage, 0, 0);
    AllNotesOff(full);
}
