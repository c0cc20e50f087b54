// The playback settings the preferences load, defined here until playback
// itself defines them.

#include "midi/MidiServices.h"

// interim: the three transport settings exist, nothing plays with them yet; playback's own definitions replace this file
int32_t SyncSource = 0;
uint8_t PrerollClick = 0;
uint8_t ClickOnlyWhenRecording = 0;
