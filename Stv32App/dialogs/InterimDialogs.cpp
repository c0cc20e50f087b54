// Menu commands whose dialogs and selection edits are not built yet: each
// does nothing and ends as cancelled.

#include "dialogs/Dialogs.h"

int RunNewScoreDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the New Score dialog completes this
    return 0;
}

void OpenScoreFileDialog()
{
    // interim: no file is asked for or opened; the open-file dialog completes this
}

int RunExtractPartsDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the Extract Parts dialog completes this
    return 0;
}

int RunSelectRangeDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the Select Range dialog completes this
    return 0;
}

void NudgeSelection(int direction)
{
    // interim: nothing moves; the nudge of the selection completes this
    (void)direction;
}

int RunNoteAttributeDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the note attribute dialog completes this
    return 0;
}

int RunBeamAttributesDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the beam attribute dialog completes this
    return 0;
}

int RunRestAttributeDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the rest attribute dialog completes this
    return 0;
}

void SetStemDirection(int up)
{
    // interim: no stem changes; the stem commands complete this
    (void)up;
}

int RunChangeDrumDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the Change Drum dialog completes this
    return 0;
}

int RunGraceCueDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the grace and cue note dialog completes this
    return 0;
}

int RunMakeTablatureDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the tablature dialogs complete this
    return 0;
}

int RunAddStaffDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the staff dialogs complete this
    return 0;
}

int RunSplitStaffDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the staff dialogs complete this
    return 0;
}

void MakeTablatureStaff(int staff)
{
    // interim: the staff is not changed; the tablature dialogs complete this
    (void)staff;
}

int RunConnectStavesDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the staff dialogs complete this
    return 0;
}

int RunGuitarFretsDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the guitar fret dialog completes this
    return 0;
}
