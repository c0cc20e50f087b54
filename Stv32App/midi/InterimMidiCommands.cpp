// MIDI dialogs of the menus that are not built yet: each ends as cancelled.

#include "midi/MidiServices.h"

int RunPlaybackSettingsDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the playback setup dialogs complete this
    return 0;
}

int RunRecordSetupDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the playback setup dialogs complete this
    return 0;
}

int RunTranscriptionSetupDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the playback setup dialogs complete this
    return 0;
}

int RunClickSetupDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the playback setup dialogs complete this
    return 0;
}

int RunMidiSetupDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the MIDI Setup dialog completes this
    return 0;
}
