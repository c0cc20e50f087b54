// Pulse32's ports: opening and closing the two outputs and the two inputs,
// messages sent now, what the inputs deliver (recorded, passed thru), and the
// clock followed from external MIDI sync.
#include "PulseState.h"

namespace pulse {

// Sends a message now on output 0 (A) or 1 (B) when it is open.
void SendNow(int output, uint32_t message) {
    if (PulseDevice device = g.devices[output].load())
        platform->SendShort(device, message);
}

static void RunExternalClocks();
static void HandleRealTimeMessage(uint32_t message, bool onSyncInput);

// A short message of the record input, at a moment in system milliseconds.
static void ReceiveRecordInput(uint32_t message, uint32_t moment) {
    uint8_t status = message & 0xFF;
    if (status < 0xF0) {
        if (!StoreRecordedMessage(message, RecordStamp(moment)))
            return;
        HWND window;
        {
            Lock lock;
            window = g.messageWindow;
        }
        if (window && !g.dataWaiting.exchange(1))
            platform->Post(window, kPulseInputMessage, 0, 0);
    } else {
        PulseDevice recordInput = g.devices[kPortRecordInput].load();
        HandleRealTimeMessage(message, recordInput != 0 && recordInput == g.devices[kPortSyncInput].load());
    }
    int output;
    uint32_t thruMessage = message;
    {
        Lock lock;
        if (!g.thruOn || status < 0x80)
            return;
        output = g.thru.Output ? 1 : 0;
        // Only channel messages take the thru masks: a system message keeps its status.
        if (status < 0xF0)
            thruMessage = (message & ~0xFFu) | ((status & g.thru.AndMask) | g.thru.OrMask);
    }
    SendNow(output, thruMessage);
}

// Input 0 was opened for the record input, 1 for the sync input; a device
// that serves both is the record input.
static void InputProc(uintptr_t which, uint32_t message, uint32_t stamp) {
    uint32_t moment = g.inputStart[which & 1].load() + stamp;
    PulseDevice recordInput = g.devices[kPortRecordInput].load();
    if (which == 0 || (recordInput != 0 && recordInput == g.devices[kPortSyncInput].load()))
        ReceiveRecordInput(message, moment);
    else
        HandleRealTimeMessage(message, true);
}

// Real-time messages.  Start, Continue and Song Position on the sync input are
// handled whenever it is open, so that an external sequencer can start the
// program; clock and Stop only while its clock is followed.  On the record
// input (another device) they are handled only while following.
static void HandleRealTimeMessage(uint32_t message, bool onSyncInput) {
    uint8_t status = message & 0xFF;
    bool following;
    int32_t mode;
    HWND window;
    {
        Lock lock;
        following = g.syncMode == 1;
        mode = g.playbackMode;
        window = g.messageWindow;
    }
    if (!onSyncInput && !following)
        return;
    switch (status) {
    case 0xF2:
        if (window)
            platform->Post(window, kPulseSongPositionMessage, ((message >> 8) & 0x7F) | (((message >> 16) & 0x7F) << 7), 0);
        break;
    case 0xF8:
        if (mode != 0 && g.externalRunning.load())
            RunExternalClocks();
        break;
    case 0xFA:
        if (window)
            platform->Post(window, kPulseSongPositionMessage, 0, 0);
        [[fallthrough]];   // then as Continue
    case 0xFB:
        if (mode == kRecording) {
            Lock lock;
            SetRecordBase(platform->Milliseconds());
            g.measureTimeAccumulator = 0;
            g.lastEntryTime = 0;
        }
        if (!g.externalRunning.load() && window)
            platform->Post(window, kPulseExternalStartMessage, 0, 0);
        break;
    case 0xFC:
        if (following && window)
            platform->Post(window, kPulseStopMessage, 0, 0);
        break;
    default:
        break;
    }
}

// Ten ticks for each MIDI clock received.  The thread that finds no clock
// pending runs them, with those that arrive meanwhile; more than 31 waiting
// are dropped.
static void RunExternalClocks() {
    if (g.pendingClocks.fetch_add(1) != 0)
        return;
    Outbox out;
    for (;;) {
        uint32_t pending = g.pendingClocks.load();
        if (pending > 31) {
            if (g.pendingClocks.compare_exchange_strong(pending, 0))
                break;
            continue;
        }
        bool stop = false;
        {
            Lock lock;
            // The data request is tested here too: the timer does not run
            // while the clock follows.
            DataRequestTest(platform->Milliseconds(), out);
            CountDownClick(static_cast<int64_t>(g.microsecondsPerTick) * 10, out);
        }
        out.Flush();
        for (int tick = 0; tick < 10 && !stop; ++tick) {
            {
                Lock lock;
                if (g.playbackMode == 0 || g.microsecondsPerTick <= 0)
                    break;
                stop = MIDIClockHandler(out);
                g.measureTimeAccumulator += static_cast<uint32_t>(TakeTickLength());
            }
            out.Flush();
        }
        if (stop)
            StopClock();
        if (g.pendingClocks.fetch_sub(1) == 1)
            break;
    }
}

}  // namespace pulse

using namespace pulse;

extern "C" {

void PLAPI PLForceMIDIInput(uint8_t status, uint8_t data1, uint8_t data2) {
    ReceiveRecordInput(status | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16),
                       platform->Milliseconds());
}

void PLAPI PLSendMIDIMessage(int32_t output, uint8_t status, uint8_t data1, uint8_t data2) {
    if (!ValidOutput(output))
        return;
    SendNow(output, status | (static_cast<uint32_t>(data1) << 8) | (static_cast<uint32_t>(data2) << 16));
}
// When the other port of a pair already holds the same device open, this port takes its handle.
static bool ShareDeviceWithPartner(int port, int other, int device) {
    int otherDevice;
    {
        Lock lock;
        otherDevice = g.ports.Device[other];
    }
    if (!g.devices[other].load() || otherDevice != device)
        return false;
    g.devices[port] = g.devices[other].load();
    return true;
}

uint16_t PLAPI PLSetupMIDI(int32_t port) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return MMSYSERR_BADDEVICEID;
    int device;
    {
        Lock lock;
        device = g.ports.Device[port];
    }
    if (device == kDeviceNone) {
        if (port == kPortRecordInput)
            SetRecordBase(platform->Milliseconds());
        return 0;
    }
    if (port == kPortOutputA || port == kPortOutputB) {
        if (ShareDeviceWithPartner(port, port == kPortOutputA ? kPortOutputB : kPortOutputA, device))
            return 0;
        PulseDevice handle = 0;
        uint32_t result = platform->OpenOutput(device, &handle);
        g.devices[port] = result ? 0 : handle;
        return static_cast<uint16_t>(result);
    }
    if (ShareDeviceWithPartner(port, port == kPortRecordInput ? kPortSyncInput : kPortRecordInput, device)) {
        if (port == kPortRecordInput) {
            g.inputStart[0] = g.inputStart[1].load();
            SetRecordBase(platform->Milliseconds());
        }
        return 0;
    }
    // Record and sync input on one device share the record input's callback.
    uintptr_t which = port == kPortRecordInput ? 0 : 1;
    PulseDevice handle = 0;
    uint32_t result = platform->OpenInput(device, InputProc, which, &handle);
    if (result) {
        g.devices[port] = 0;
        return static_cast<uint16_t>(result);
    }
    uint32_t now = platform->Milliseconds();
    g.inputStart[which] = now;
    g.devices[port] = handle;
    platform->StartInput(handle);
    if (port == kPortRecordInput)
        SetRecordBase(now);
    return 0;
}

void PLAPI PLShutDownMIDI(int32_t port) {
    if (!PULSE_CHECK(ValidPort(port), "FALSE"))
        return;
    if (port == kPortOutputA) {
        if (PulseDevice handle = g.devices[kPortOutputA].exchange(0)) {
            PulseDevice shared = handle;
            g.devices[kPortOutputB].compare_exchange_strong(shared, 0);
            platform->CloseOutput(handle);
        }
        return;
    }
    if (port == kPortOutputB) {
        // A device still held by output A stays open for it.
        PulseDevice handle = g.devices[kPortOutputB].exchange(0);
        if (handle && handle != g.devices[kPortOutputA].load())
            platform->CloseOutput(handle);
        return;
    }
    PulseDevice handle = g.devices[port].exchange(0);
    int other = port == kPortRecordInput ? kPortSyncInput : kPortRecordInput;
    if (port == kPortRecordInput)
        g.haveRecordBase = false;
    if (!handle)
        return;
    if (port == kPortRecordInput) {
        PulseDevice shared = handle;
        g.devices[other].compare_exchange_strong(shared, 0);
    } else if (handle == g.devices[other].load()) {
        return;   // the record input still uses the device
    }
    platform->ResetInput(handle);
    platform->CloseInput(handle);
}

}  // extern "C"
