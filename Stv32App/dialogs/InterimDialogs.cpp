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

void RespellEnharmonics()
{
    // interim: no note is respelled; the accidental commands complete this
}

void SimplifyAccidentals()
{
    // interim: no note is respelled; the accidental commands complete this
}

void RespellSharpsOrFlats(int sharps)
{
    // interim: no note is respelled; the accidental commands complete this
    (void)sharps;
}

void SetStemDirection(int up)
{
    // interim: no stem changes; the stem commands complete this
    (void)up;
}

int RunApplyMarkDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the mark dialogs complete this
    return 0;
}

int RunRemoveMarksDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the mark dialogs complete this
    return 0;
}

void RemoveAllMarks()
{
    // interim: no mark is removed; the mark commands complete this
}

int RunChangeDrumDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the Change Drum dialog completes this
    return 0;
}

int RunTransposeDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the transposition dialog completes this
    return 0;
}

int RunChangeDurationDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the Change Duration dialog completes this
    return 0;
}

int RunVelocityDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the velocity dialog completes this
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

void TransposeByHalfSteps(int halfSteps, int up)
{
    // interim: no note moves; the transposition commands complete this
    (void)halfSteps;
    (void)up;
}

void ApplyDurationChange(int dots, int code, int tuplet, int keepTiming)
{
    // interim: no note value changes; the Change Duration command completes this
    (void)dots;
    (void)code;
    (void)tuplet;
    (void)keepTiming;
}

void SetEventDuration(uint8_t* event, uint16_t ticks)
{
    // interim: the event keeps its note value; the Change Duration command completes this
    (void)event;
    (void)ticks;
}

void ApplyNoteKeyCommand(int key)
{
    // interim: the selected notes are not edited; the one-key note edits complete this
    (void)key;
}

int RunTempoDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the tempo dialog completes this
    return 0;
}

int RunTimeSignatureDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the key and time signature dialogs complete this
    return 0;
}

int RunBarlineTypesDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the barline, ending and coda dialogs complete this
    return 0;
}

int RunMeasureEndingsDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the barline, ending and coda dialogs complete this
    return 0;
}

int RunCodaPhrasesDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the barline, ending and coda dialogs complete this
    return 0;
}

int RunMeasureNumbersDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the measure number and rest dialogs complete this
    return 0;
}

int RunCompressedRestsDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the measure number and rest dialogs complete this
    return 0;
}

void AlignPlayback()
{
    // interim: playback times stay as they are; the velocity, align and swing commands complete this
}

int RunSwingPlaybackDialog()
{
    // interim: the dialog is not built and the command ends as cancelled; the velocity, align and swing commands complete this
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

int RunChooseTupletDialog()
{
    // interim: the dialog is not built, the ratio stays and the dialog ends as cancelled; the Choose Tuplet dialog completes this
    return 0;
}
