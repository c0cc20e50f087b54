// The MIDI devices of the system, the four ports of the MIDI timing library
// and the played-keys read position.

#include "midi/MidiServices.h"

#include <mmsystem.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"

wchar_t MidiOutputNames[kMaxMidiDevices][MAXPNAMELEN] = {};
wchar_t MidiInputNames[kMaxMidiDevices][MAXPNAMELEN] = {};
uint8_t FirstOutputPresent = 0;
int16_t PlayedKeyReadPosition = 0;

namespace {

constexpr UINT kProblemCaptionString = 10301;   // "Problem!"
constexpr UINT kErrorOpeningString = 10325;     // "Error opening "
constexpr UINT kFirstPortNameString = 10326;    // one per port
constexpr UINT kPortReasonsString = 10360;
constexpr WORD kSoftwareSynthManufacturer = 5;

} // namespace

int EnumerateMidiDevices()
{
    // The lists are made from nothing: a device that is gone leaves no row.
    wmemset(&MidiOutputNames[0][0], 0, sizeof MidiOutputNames / sizeof(wchar_t));
    wmemset(&MidiInputNames[0][0], 0, sizeof MidiInputNames / sizeof(wchar_t));
    FirstOutputPresent = 0;
    const UINT outputs = midiOutGetNumDevs();
    for (UINT i = 0; i < outputs && i < static_cast<UINT>(kMaxMidiDevices); ++i) {
        MIDIOUTCAPSW caps = {};
        if (midiOutGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        // Manufacturer 5 is the system's own software synthesizer: no
        // device of a MIDI port.
        if (i == 0)
            FirstOutputPresent = caps.wMid != kSoftwareSynthManufacturer ? 1 : 0;
        wcsncpy(MidiOutputNames[i], caps.szPname, MAXPNAMELEN - 1);
        MidiOutputNames[i][MAXPNAMELEN - 1] = 0;
    }
    const UINT inputs = midiInGetNumDevs();
    for (UINT i = 0; i < inputs && i < static_cast<UINT>(kMaxMidiDevices); ++i) {
        MIDIINCAPSW caps = {};
        if (midiInGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        wcsncpy(MidiInputNames[i], caps.szPname, MAXPNAMELEN - 1);
        MidiInputNames[i][MAXPNAMELEN - 1] = 0;
    }
    PlayedKeyReadPosition = 0;
    if (MidiFunctions.PLGetRecordBuffer)
        MidiFunctions.PLGetRecordBuffer(0);
    return 1;
}

int16_t PortDeviceFromPreference(int value, int output)
{
    if (value >= kMaxMidiDevices)
        value = kMaxMidiDevices - 1;
    if (value >= 0) {
        const wchar_t* name = output ? MidiOutputNames[value] : MidiInputNames[value];
        return static_cast<int16_t>(name[0] ? value : 0);
    }
    if (value == -1 && output && FirstOutputPresent)
        return kDeviceMidiMapper;
    return kDeviceNone;
}

void ShowMidiOpenError(HWND owner, int port)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[512] = L"";
    wchar_t part[256];
    const UINT parts[3] = {kErrorOpeningString, kFirstPortNameString + static_cast<UINT>(port & 3),
                           kPortReasonsString};
    for (UINT id : parts)
        if (LoadStringW(instance, id, part, 256) > 0)
            wcsncat(text, part, 511 - wcslen(text));
    wchar_t caption[64] = L"";
    LoadStringW(instance, kProblemCaptionString, caption, 64);
    MessageBeep(MB_ICONHAND);
    ShowMessageBox(owner ? owner : WindowTable[kFrameWindow].window, text, caption, MB_OK | MB_ICONSTOP);
}

int OpenMidiPorts(int open, HWND owner)
{
    if (!MidiFunctions.PLShutDownMIDI || !MidiFunctions.PLSetupMIDI)
        return open ? 0 : 1;
    for (int port = 0; port < 4; ++port)
        MidiFunctions.PLShutDownMIDI(port);
    if (!open)
        return 1;
    int result = 1;
    for (int port = 0; port < 4; ++port) {
        // The box of a failing port runs a message loop: the program may
        // have been closed meanwhile and the library released with it.
        if (!MidiFunctions.PLSetupMIDI)
            return 0;
        if (MidiFunctions.PLSetupMIDI(port) != 0) {
            ShowMidiOpenError(owner, port);
            result = 0;
        }
    }
    return result;
}
