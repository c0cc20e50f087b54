// The recording, transcription and thru settings that the preferences load
// and the setup dialogs change.

#include "midi/MidiServices.h"

uint8_t ShortestNoteIndex = 3;
int16_t ShortestNoteTicks = 60;
uint8_t AllowTriplets = 1;
uint8_t AutoAlignPlayback = 1;
uint8_t RecordKeyPressure = 1;
uint8_t ThruFollowsStaff = 1;
uint8_t ThruChannelChoice = 0;

int16_t ShortestNoteTicksOf(int index)
{
    static const int16_t kTicks[kShortestNoteIndexCount] = {480, 240, 120, 60, 30, 15};
    return index >= 0 && index < kShortestNoteIndexCount ? kTicks[index] : 60;
}
