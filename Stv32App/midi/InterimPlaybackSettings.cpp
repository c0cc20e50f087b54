// The playback settings the preferences load, defined here until playback
// itself defines them.

#include "midi/MidiServices.h"

// interim: only the four settings exist, nothing plays with them yet; playback's own definitions replace this file
int16_t PlaybackLeadTime = 2000;
int32_t SyncSource = 0;
uint8_t PrerollClick = 0;
uint8_t ClickOnlyWhenRecording = 0;
