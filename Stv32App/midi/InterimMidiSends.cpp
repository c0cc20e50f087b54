// The song position and the silencing that the transport sends, until the
// MIDI subsystem's own port and channel sends land.

#include "midi/PlaybackParts.h"

namespace {

bool OutputsDiffer()
{
    return MidiFunctions.PLPortAssignment(0) != MidiFunctions.PLPortAssignment(1);
}

// A message on output 0 when it sends sync, and on output 1 when it does and
// names another device.
void SendToSyncOutputs(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiFunctions.PLSendSyncSetting(0))
        MidiFunctions.PLSendMIDIMessage(0, status, data1, data2);
    if (MidiFunctions.PLSendSyncSetting(1) && OutputsDiffer())
        MidiFunctions.PLSendMIDIMessage(1, status, data1, data2);
}

void SendToEveryChannel(uint8_t status, uint8_t data1, uint8_t data2)
{
    for (uint8_t channel = 0; channel < 16; ++channel) {
        MidiFunctions.PLSendMIDIMessage(0, status + channel, data1, data2);
        if (OutputsDiffer())
            MidiFunctions.PLSendMIDIMessage(1, status + channel, data1, data2);
    }
}

} // namespace

// interim: the sends of the port subsystem (song position, stop and silencing, without the full note-off sweep and the keyboard window's release); its own definitions replace this file
void SendSongPosition(int sixteenths)
{
    if (MidiLibraryBound())
        SendToSyncOutputs(0xF2, static_cast<uint8_t>(sixteenths & 127), static_cast<uint8_t>((sixteenths / 128) & 127));
}

void SilenceMidiOutput(int)
{
    if (!MidiLibraryBound())
        return;
    SendToSyncOutputs(0xFC, 0, 0);
    MidiFunctions.PLTurnNotesOff();
    SendToEveryChannel(0xE0, 0x00, 0x40);
    SendToEveryChannel(0xB0, 64, 0);
    PlayedKeyReadPosition = 0;
    SendToEveryChannel(0xB0, 123, 0);
}
