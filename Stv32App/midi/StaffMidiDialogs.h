// The staff MIDI dialogs: Watch Staves of the on-screen keyboard, the MIDI
// Event dialog of the MIDI event mark, Choose Drum Map and the Staff MIDI
// Device and Instrument Settings dialog (RunStaffMidiDialog and
// RunChooseDrumMapDialog are declared with the menus' dialogs in
// midi/MidiServices.h).
#pragma once

#include <windows.h>

#include <cstdint>

// Watch Staves: the on-screen keyboard's choice of the staff rows whose
// played keys it shows (template 2560); OK writes bits 0-3 of each staff's
// midiFlags byte.
INT_PTR CALLBACK WatchStavesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The MIDI Event dialog: edits `mark` (a MIDI event mark of the current
// score), or with a null mark makes a new one at the score point x, y on the
// view's current staff. 1 for OK, 0 for Cancel.
int16_t RunMidiEventDialog(uint8_t* mark, int16_t x, int16_t y);
INT_PTR CALLBACK MidiEventDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Choose Drum Map dialog's procedure (template 2580).
INT_PTR CALLBACK ChooseDrumMapDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The Staff MIDI Device and Instrument Settings dialog (template 1820): its
// working copy, one record per staff and one for all staves (only port,
// device and the two bank values), 16-bit copies of the staff's values.
struct StaffMidiRecord {
    int16_t port;          // 0 output A, else output B
    int16_t device;        // row of MidiDeviceList
    int16_t bankMsb;       // 0 none, else value + 1
    int16_t bankLsb;
    int16_t reverb[8];     // per voice
    int16_t channel[8];
    int16_t program[8];    // 0 none, else 1-128
    int16_t gain[8];       // 0 none, else volume + 1
    int16_t pan[8];
};
constexpr int kStaffMidiRecords = 65;
extern StaffMidiRecord StaffMidiWork[kStaffMidiRecords];
INT_PTR CALLBACK StaffMidiDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The program list (1802) and the device list's choice from definition `device`.
void ReadDeviceFile(HWND dialog, int device);
// "<None>" for 0, else the program's name and number; the list item selected.
void ShowPatchName(HWND dialog, int program);
// The controls from the working copy: staff -1 is all staves, voice 255 all voices.
void ShowStaffSettings(HWND dialog, int staff, int voice);
void ShowVoiceSettings(HWND dialog, int staff, int voice);
// Program, volume, pan and reverb of a voice of the working copy, sent now.
void SendVoiceSettings(int staff, int voice);
// The stored bank of the staff's voice, then the program (none for 0) on its stored channel.
void SendStaffProgram(int staff, int program, int voice);
// The hidden tracking tooltip that shows a trackbar's value.
HWND CreateValueTip(HWND dialog);
