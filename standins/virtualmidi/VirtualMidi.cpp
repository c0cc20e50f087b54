// Stand-in winmm.dll: see VirtualMidi.h.
#define _WINMM_
#include <windows.h>
#include <mmsystem.h>

#include "VirtualMidi.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// Offers the winmm MIDI and timer calls over virtual devices kept in memory. Sent short messages
// are stamped and appended to records, which tests read back, and a looped output also passes them
// to Schedule. Scheduled messages wait in pending until the device thread delivers them to the
// input's callback at their due time. The timer calls go on to the system's own winmm. Device
// state and records are guarded by lock, the pending list by pendingLock, and the test settings
// are atomics; callbacks run with neither lock held.
const UINT kMaxRecords = 1u << 20;

// ------------------------------------------------------------ the system's winmm

HMODULE systemWinmm;

// The full path into the system folder matters: a bare "winmm.dll" could resolve to this very DLL
// and make the time functions call themselves.
BOOL CALLBACK LoadSystemWinmm(PINIT_ONCE, PVOID, PVOID*) {
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // The suffix takes 10 characters and the terminator one more, so the check leaves room for
    // both.
    if (length == 0 || length + 12 >= MAX_PATH)
        return FALSE;
    wcscat(path, L"\\winmm.dll");
    systemWinmm = LoadLibraryW(path);
    return systemWinmm != nullptr;
}

// The once flag is a static of the template, so there is one for each function type. A second type
// runs LoadSystemWinmm again, which gets the same module and only adds a reference. Null means
// that the library or the function was not found.
template <typename Function>
Function* SystemFunction(const char* name) {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    if (!InitOnceExecuteOnce(&once, LoadSystemWinmm, nullptr, nullptr))
        return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(systemWinmm, name)));
}

// ------------------------------------------------------------ time

int64_t NowMicroseconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Whole seconds and the remainder are scaled apart, since counter * 1000000 could overflow 64
    // bits after a long uptime. At 10000000 ticks a second, 25000000 ticks give 2 * 1000000 +
    // 5000000 * 1000000 / 10000000 = 2500000.
    return counter.QuadPart / frequency.QuadPart * 1000000 +
           counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

DWORD Milliseconds() {
    static auto* getTime = SystemFunction<DWORD WINAPI()>("timeGetTime");
    return getTime ? getTime() : GetTickCount();
}

// ------------------------------------------------------------ devices

SRWLOCK lock = SRWLOCK_INIT;
// Made by the first midiOutOpen, so it is null until then; the test functions treat null as empty.
std::vector<VirtualMidiRecord>* records;

// One input's state, read and written under lock. The callback is used only when flags say that it
// is a function.
struct Input {
    bool open;
    bool started;
    DWORD_PTR callback;
    DWORD_PTR instance;
    DWORD flags;
    uint32_t startTime;   // Milliseconds() at midiInStart
};

bool outputOpen[kVirtualMidiMaxOutputs];
Input inputs[kVirtualMidiInputs];
// The input that each output feeds, or -1 for none.
int loopBack[kVirtualMidiMaxOutputs];

// Test settings.
std::atomic<uint32_t> outputCount{kVirtualMidiOutputs};
std::atomic<uint32_t> manufacturer{kVirtualMidiManufacturer};
std::atomic<uint32_t> failingOutputs{0};
std::atomic<uint32_t> failingInputs{0};

// Bit n of the mask stands for device n, so a mask of 5 fails devices 0 and 2. The limit of 32
// keeps the shift within the width of the mask.
bool Fails(const std::atomic<uint32_t>& mask, UINT device) {
    return device < 32 && (mask.load() >> device & 1u) != 0;
}

// The settings of the environment, read when the device is loaded.
void ReadEnvironmentSettings() {
    // Zero is a valid input, so without this every output would start out looped to input 0.
    for (int& input : loopBack)
        input = -1;
    char value[64];
    DWORD length = GetEnvironmentVariableA("STV_VIRTUALMIDI_OUTPUTS", value, sizeof value);
    // On success the length excludes the terminator; for a value that does not fit, it is the size
    // needed. Unset, empty and too long values therefore all keep the default.
    if (length > 0 && length < sizeof value) {
        unsigned long count = std::strtoul(value, nullptr, 10);
        outputCount = count > kVirtualMidiMaxOutputs ? uint32_t(kVirtualMidiMaxOutputs) : static_cast<uint32_t>(count);
    }
    length = GetEnvironmentVariableA("STV_VIRTUALMIDI_MANUFACTURER", value, sizeof value);
    // Base 0 accepts both decimal and 0x notation; the mask cuts the number to the 16 bits of
    // wMid.
    if (length > 0 && length < sizeof value)
        manufacturer = static_cast<uint32_t>(std::strtoul(value, nullptr, 0) & 0xFFFF);
    length = GetEnvironmentVariableA("STV_VIRTUALMIDI_FAIL_OPEN", value, sizeof value);
    if (length > 0 && length < sizeof value) {
        if (std::strcmp(value, "all") == 0) {
            failingOutputs = 0xFFFFFFFFu;
            failingInputs = 0xFFFFFFFFu;
        } else {
            char* end = nullptr;
            // Two hexadecimal masks, outputs first: "3,1" fails outputs 0 and 1 and input 0.
            // Without a comma no input fails.
            failingOutputs = static_cast<uint32_t>(std::strtoul(value, &end, 16));
            failingInputs = end && *end == ',' ? static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 16)) : 0;
        }
    }
}

// Handles are small numbers: outputs 1.., inputs 0x101..
HMIDIOUT OutputHandle(int device) { return reinterpret_cast<HMIDIOUT>(static_cast<UINT_PTR>(device + 1)); }
HMIDIIN InputHandle(int device) { return reinterpret_cast<HMIDIIN>(static_cast<UINT_PTR>(device + 0x101)); }

// Gives -1 for a foreign handle. The bound is the maximum and not outputCount, so a handle stays
// good when a test lowers the count while the output is open.
int OutputOf(HMIDIOUT handle) {
    UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
    return value >= 1 && value <= kVirtualMidiMaxOutputs ? static_cast<int>(value - 1) : -1;
}

int InputOf(HMIDIIN handle) {
    UINT_PTR value = reinterpret_cast<UINT_PTR>(handle);
    return value >= 0x101 && value < 0x101 + kVirtualMidiInputs ? static_cast<int>(value - 0x101) : -1;
}

typedef void (CALLBACK* InputCallback)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// Copies the callback under the lock but calls it after the release. SRW locks are not recursive,
// so a callback that used midiInStop or midiOutShortMsg would otherwise deadlock. Inputs opened
// with a window, thread or event as their callback get no notice.
void CallInput(int device, UINT message, DWORD_PTR data1, DWORD_PTR data2) {
    DWORD_PTR callback;
    DWORD_PTR instance;
    AcquireSRWLockExclusive(&lock);
    const Input& in = inputs[device];
    bool deliver = in.open && (in.flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION && in.callback;
    callback = in.callback;
    instance = in.instance;
    ReleaseSRWLockExclusive(&lock);
    if (deliver)
        reinterpret_cast<InputCallback>(callback)(InputHandle(device), message, instance, data1, data2);
}

// ------------------------------------------------------------ the device thread

struct Pending {
    // Due time in microseconds on the NowMicroseconds clock.
    int64_t At;
    int Input;
    uint32_t Message;
};

CRITICAL_SECTION pendingLock;
CONDITION_VARIABLE pendingChanged = CONDITION_VARIABLE_INIT;
std::vector<Pending>* pending;

// Delivers pending messages one at a time, earliest first, and never returns. It sleeps while the
// due time is far off and spins over the last stretch, because the system's sleep is too coarse
// for microsecond timing.
DWORD WINAPI DeviceThread(LPVOID) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (;;) {
        EnterCriticalSection(&pendingLock);
        while (pending->empty())
            SleepConditionVariableCS(&pendingChanged, &pendingLock, INFINITE);
        size_t first = 0;
        // The strict comparison keeps the first of equal times, and entries stay in the order they
        // were added, so messages due at the same moment go out in the order scheduled.
        for (size_t i = 1; i < pending->size(); ++i)
            if ((*pending)[i].At < (*pending)[first].At)
                first = i;
        Pending next = (*pending)[first];
        int64_t wait = next.At - NowMicroseconds();
        if (wait > 1500) {
            // Wakes about a millisecond early: with 5000 microseconds left it sleeps 4 ms. A new
            // entry ends the sleep sooner, and the loop then looks for the earliest again.
            SleepConditionVariableCS(&pendingChanged, &pendingLock, static_cast<DWORD>((wait - 1000) / 1000));
            LeaveCriticalSection(&pendingLock);
            continue;
        }
        if (wait > 0) {
            // The lock is free during the spin so that Schedule can add entries meanwhile.
            LeaveCriticalSection(&pendingLock);
            while (NowMicroseconds() < next.At)
                YieldProcessor();
            EnterCriticalSection(&pendingLock);
        }
        // Take the earliest again: an earlier one may have come meanwhile.
        first = 0;
        for (size_t i = 1; i < pending->size(); ++i)
            if ((*pending)[i].At < (*pending)[first].At)
                first = i;
        // Whatever is taken here is due: its time is no later than the one just waited for. The
        // list cannot be empty, as only this thread removes entries.
        next = (*pending)[first];
        pending->erase(pending->begin() + static_cast<std::ptrdiff_t>(first));
        LeaveCriticalSection(&pendingLock);

        AcquireSRWLockExclusive(&lock);
        const Input& in = inputs[next.Input];
        // Judged at the due time, not when the message was scheduled: a message for an input that
        // is closed or stopped by then is dropped.
        bool started = in.open && in.started;
        // Milliseconds since midiInStart, the time that MIM_DATA carries. Unsigned subtraction
        // keeps it right across a wrap of the clock.
        uint32_t stamp = Milliseconds() - in.startTime;
        // CallInput takes the same lock, so it must be released first.
        ReleaseSRWLockExclusive(&lock);
        if (started)
            CallInput(next.Input, MIM_DATA, next.Message, stamp);
    }
}

BOOL CALLBACK StartDeviceThread(PINIT_ONCE, PVOID, PVOID*) {
    // The lock and the list must exist before the thread runs, since it uses both at once.
    InitializeCriticalSection(&pendingLock);
    pending = new std::vector<Pending>;
    HANDLE thread = CreateThread(nullptr, 0, DeviceThread, nullptr, 0, nullptr);
    if (!thread)
        return FALSE;
    // Closing the handle does not end the thread.
    CloseHandle(thread);
    return TRUE;
}

// Queues a message for an input; an at of 0 means now, and a past time is due at once. The first
// call starts the device thread, and false means that it could not be started.
bool Schedule(int input, uint32_t message, int64_t at) {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    if (!InitOnceExecuteOnce(&once, StartDeviceThread, nullptr, nullptr))
        return false;
    EnterCriticalSection(&pendingLock);
    pending->push_back({at ? at : NowMicroseconds(), input, message});
    LeaveCriticalSection(&pendingLock);
    WakeConditionVariable(&pendingChanged);
    return true;
}

template <typename Caps>
void FillName(Caps* caps, const wchar_t* name) {
    // Clearing first leaves zero in the fields that a caller does not set.
    std::memset(caps, 0, sizeof *caps);
    caps->wMid = 0xFF;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0100;
    // Cuts a long name to fit, terminator included.
    lstrcpynW(caps->szPname, name, MAXPNAMELEN);
}

// The fields the narrow capabilities share with the wide ones.
template <typename Wide, typename Narrow>
MMRESULT CopyNarrow(const Wide& wide, Narrow* caps, UINT size) {
    if (!caps || size < sizeof(Narrow))
        return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof *caps);
    caps->wMid = wide.wMid;
    caps->wPid = wide.wPid;
    caps->vDriverVersion = wide.vDriverVersion;
    // A length of -1 converts the terminator as well.
    WideCharToMultiByte(CP_ACP, 0, wide.szPname, -1, caps->szPname, MAXPNAMELEN, nullptr, nullptr);
    return MMSYSERR_NOERROR;
}

// Indexed by device number. Raising kVirtualMidiInputs needs a name added here, or the new entries
// are null.
const wchar_t* const kInputNames[kVirtualMidiInputs] = {L"Stavio Virtual MIDI In 1", L"Stavio Virtual MIDI In 2"};

}  // namespace

extern "C" {

// ------------------------------------------------------------ MIDI output

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Runs before any exported call can come in, so loopBack is already set to -1 by then. Later
    // changes to the environment are not seen; the VirtualMidiSet functions serve for that.
    if (reason == DLL_PROCESS_ATTACH)
        ReadEnvironmentSettings();
    return TRUE;
}

UINT WINAPI midiOutGetNumDevs(void) { return outputCount.load(); }

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT size) {
    // The mapper stands for the first output. With an output count of 0 it still fails in the next
    // check.
    if (device == MIDI_MAPPER)
        device = 0;
    if (device >= outputCount.load())
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIDIOUTCAPSW))
        return MMSYSERR_INVALPARAM;
    wchar_t name[MAXPNAMELEN];
    wsprintfW(name, L"Stavio Virtual MIDI Out %u", static_cast<unsigned>(device + 1));
    FillName(caps, name);
    // Only the first output takes the adjustable manufacturer; the others keep the one from
    // FillName.
    if (device == 0)
        caps->wMid = static_cast<WORD>(manufacturer.load());
    caps->wTechnology = MOD_MIDIPORT;
    caps->wVoices = 0;
    caps->wNotes = 0;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size) {
    MIDIOUTCAPSW wide;
    MMRESULT result = midiOutGetDevCapsW(device, &wide, sizeof wide);
    // CopyNarrow checks caps and size against the narrow structure, so the wide call can use a
    // local of its own. Technology and channel mask are added here because input capabilities lack
    // them.
    if (result == MMSYSERR_NOERROR && (result = CopyNarrow(wide, caps, size)) == MMSYSERR_NOERROR) {
        caps->wTechnology = wide.wTechnology;
        caps->wChannelMask = wide.wChannelMask;
    }
    return result;
}

// The callback arguments are ignored, so an output sends no MOM_ messages. The handle is written
// only on success.
MMRESULT WINAPI midiOutOpen(LPHMIDIOUT handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD) {
    if (!handle)
        return MMSYSERR_INVALPARAM;
    if (device == MIDI_MAPPER)
        device = 0;
    if (device >= outputCount.load())
        return MMSYSERR_BADDEVICEID;
    if (Fails(failingOutputs, device))
        return MMSYSERR_ALLOCATED;
    AcquireSRWLockExclusive(&lock);
    // Test and set happen under one lock, so of two threads opening the same output only one
    // succeeds. Setting the flag again on a busy output changes nothing and needs no undoing.
    bool busy = outputOpen[device];
    outputOpen[device] = true;
    if (!records)
        records = new std::vector<VirtualMidiRecord>;
    ReleaseSRWLockExclusive(&lock);
    if (busy)
        return MMSYSERR_ALLOCATED;
    *handle = OutputHandle(static_cast<int>(device));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT handle) {
    int device = OutputOf(handle);
    if (device < 0)
        return MMSYSERR_INVALHANDLE;
    AcquireSRWLockExclusive(&lock);
    bool wasOpen = outputOpen[device];
    outputOpen[device] = false;
    ReleaseSRWLockExclusive(&lock);
    return wasOpen ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// Messages are recorded as they are sent, so there is no output queue to empty. Looped messages
// already scheduled still arrive.
MMRESULT WINAPI midiOutReset(HMIDIOUT handle) {
    return OutputOf(handle) < 0 ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message) {
    int device = OutputOf(handle);
    if (device < 0)
        return MMSYSERR_INVALHANDLE;
    // The times are taken before the lock, so that waiting for it does not shift them. Threads
    // sending at once may therefore be recorded slightly out of time order.
    VirtualMidiRecord record = {NowMicroseconds(), Milliseconds(), device, message};
    AcquireSRWLockExclusive(&lock);
    bool open = outputOpen[device];
    // Beyond kMaxRecords messages are no longer recorded, but they are still looped and reported
    // as sent.
    if (open && records->size() < kMaxRecords)
        records->push_back(record);
    int input = loopBack[device];
    ReleaseSRWLockExclusive(&lock);
    if (!open)
        return MMSYSERR_INVALHANDLE;
    // Delivery goes through the device thread, so the input callback does not run inside the
    // sender's call.
    if (input >= 0)
        Schedule(input, message, 0);
    return MMSYSERR_NOERROR;
}

// ------------------------------------------------------------ MIDI input

UINT WINAPI midiInGetNumDevs(void) { return kVirtualMidiInputs; }

MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR device, LPMIDIINCAPSW caps, UINT size) {
    if (device >= kVirtualMidiInputs)
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIDIINCAPSW))
        return MMSYSERR_INVALPARAM;
    FillName(caps, kInputNames[device]);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInGetDevCapsA(UINT_PTR device, LPMIDIINCAPSA caps, UINT size) {
    MIDIINCAPSW wide;
    MMRESULT result = midiInGetDevCapsW(device, &wide, sizeof wide);
    return result == MMSYSERR_NOERROR ? CopyNarrow(wide, caps, size) : result;
}

MMRESULT WINAPI midiInOpen(LPHMIDIIN handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
    if (!handle)
        return MMSYSERR_INVALPARAM;
    if (device >= kVirtualMidiInputs)
        return MMSYSERR_BADDEVICEID;
    if (Fails(failingInputs, device))
        return MMSYSERR_ALLOCATED;
    AcquireSRWLockExclusive(&lock);
    Input& in = inputs[device];
    bool busy = in.open;
    // A busy input keeps its owner's callback; the second opener only gets the error.
    if (!busy)
        in = Input{true, false, callback, instance, flags, 0};
    ReleaseSRWLockExclusive(&lock);
    if (busy)
        return MMSYSERR_ALLOCATED;
    *handle = InputHandle(static_cast<int>(device));
    // Sent on the caller's thread before midiInOpen returns, with the handle already stored and
    // the lock released.
    CallInput(static_cast<int>(device), MIM_OPEN, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStart(HMIDIIN handle) {
    int device = InputOf(handle);
    if (device < 0)
        return MMSYSERR_INVALHANDLE;
    AcquireSRWLockExclusive(&lock);
    // Starting a running input again keeps startTime, so its time stamps go on without a jump. A
    // start after a stop counts from zero again.
    if (!inputs[device].started) {
        inputs[device].started = true;
        inputs[device].startTime = Milliseconds();
    }
    ReleaseSRWLockExclusive(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStop(HMIDIIN handle) {
    int device = InputOf(handle);
    if (device < 0)
        return MMSYSERR_INVALHANDLE;
    AcquireSRWLockExclusive(&lock);
    // Messages still pending stay queued; those that come due before the next start are lost.
    inputs[device].started = false;
    ReleaseSRWLockExclusive(&lock);
    return MMSYSERR_NOERROR;
}

// No long-message buffers are held here, so there is nothing to hand back beyond stopping.
MMRESULT WINAPI midiInReset(HMIDIIN handle) { return midiInStop(handle); }

MMRESULT WINAPI midiInClose(HMIDIIN handle) {
    int device = InputOf(handle);
    if (device < 0)
        return MMSYSERR_INVALHANDLE;
    // Must come before the state is cleared, because CallInput takes the callback from it and
    // delivers only while the input is open.
    CallInput(device, MIM_CLOSE, 0, 0);
    AcquireSRWLockExclusive(&lock);
    inputs[device] = Input{};
    ReleaseSRWLockExclusive(&lock);
    return MMSYSERR_NOERROR;
}

// ------------------------------------------------------------ time, from the system

DWORD WINAPI timeGetTime(void) { return Milliseconds(); }

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    // Looked up once and kept. The time functions below work the same way, and all report failure
    // when the system's function is not found.
    static auto* f = SystemFunction<MMRESULT WINAPI(LPTIMECAPS, UINT)>("timeGetDevCaps");
    return f ? f(caps, size) : TIMERR_NOCANDO;
}

MMRESULT WINAPI timeBeginPeriod(UINT period) {
    static auto* f = SystemFunction<MMRESULT WINAPI(UINT)>("timeBeginPeriod");
    return f ? f(period) : TIMERR_NOCANDO;
}

MMRESULT WINAPI timeEndPeriod(UINT period) {
    static auto* f = SystemFunction<MMRESULT WINAPI(UINT)>("timeEndPeriod");
    return f ? f(period) : TIMERR_NOCANDO;
}

MMRESULT WINAPI timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags) {
    static auto* f = SystemFunction<MMRESULT WINAPI(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT)>("timeSetEvent");
    // Zero is the failure value of timeSetEvent, which otherwise returns a timer's number.
    return f ? f(delay, resolution, proc, user, flags) : 0;
}

MMRESULT WINAPI timeKillEvent(UINT timer) {
    static auto* f = SystemFunction<MMRESULT WINAPI(UINT)>("timeKillEvent");
    return f ? f(timer) : TIMERR_NOCANDO;
}

// ------------------------------------------------------------ for tests

uint32_t __cdecl VirtualMidiSentCount(void) {
    AcquireSRWLockExclusive(&lock);
    uint32_t count = records ? static_cast<uint32_t>(records->size()) : 0;
    ReleaseSRWLockExclusive(&lock);
    return count;
}

// Returns 0 and leaves the record untouched when the index is past the end. Indexes count from 0
// and begin anew after VirtualMidiClear.
int32_t __cdecl VirtualMidiReadSent(uint32_t index, VirtualMidiRecord* record) {
    if (!record)
        return 0;
    AcquireSRWLockExclusive(&lock);
    bool found = records && index < records->size();
    if (found)
        *record = (*records)[index];
    ReleaseSRWLockExclusive(&lock);
    return found ? 1 : 0;
}

void __cdecl VirtualMidiClear(void) {
    AcquireSRWLockExclusive(&lock);
    if (records)
        records->clear();
    ReleaseSRWLockExclusive(&lock);
}

// The clock that atMicroseconds is measured on in the calls below.
int64_t __cdecl VirtualMidiNow(void) { return NowMicroseconds(); }

int32_t __cdecl VirtualMidiInject(int32_t input, uint32_t message, int64_t atMicroseconds) {
    if (input < 0 || input >= kVirtualMidiInputs)
        return 0;
    return Schedule(input, message, atMicroseconds) ? 1 : 0;
}

// A negative input ends the loop. Several outputs may feed the same input.
void __cdecl VirtualMidiLoopBack(int32_t output, int32_t input) {
    if (output < 0 || output >= kVirtualMidiMaxOutputs || input >= kVirtualMidiInputs)
        return;
    AcquireSRWLockExclusive(&lock);
    loopBack[output] = input < 0 ? -1 : input;
    ReleaseSRWLockExclusive(&lock);
}

// Schedules a sequencer's whole run at once and returns the time of its stop message, or 0 when an
// argument is refused. The limit of 16383 is the largest position that fits in two 7-bit data
// bytes.
int64_t __cdecl VirtualMidiPlaySequencer(int32_t input, uint32_t sixteenths, uint32_t tempo, uint32_t clocks,
                                         int64_t atMicroseconds) {
    if (input < 0 || input >= kVirtualMidiInputs || tempo == 0 || sixteenths > 16383)
        return 0;
    int64_t start = atMicroseconds ? atMicroseconds : NowMicroseconds();
    // Song position, low 7 bits first: 200 sixteenths give 0x48 and 0x01, so the message is
    // 0x0148F2.
    Schedule(input, 0xF2u | ((sixteenths & 0x7F) << 8) | ((sixteenths >> 7) << 16), start);
    // Start plays from the beginning; any other position needs Continue, as Start would go back to
    // zero.
    Schedule(input, sixteenths == 0 ? 0xFAu : 0xFBu, start + 10000);
    // MIDI clock runs at 24 to the quarter note, so a tempo of 120 gives 20833.33 microseconds.
    double clock = 60000000.0 / tempo / 24;
    int64_t first = start + 200000;
    // Each time is computed from the first clock, so rounding does not add up: at 120, clock 2
    // falls 41666 microseconds after clock 0.
    for (uint32_t i = 0; i < clocks; ++i)
        Schedule(input, 0xF8u, first + static_cast<int64_t>(i * clock));
    // One full interval after the last clock; 96 clocks at 120 stop about 2 seconds after the
    // first.
    int64_t stop = first + static_cast<int64_t>(clocks * clock);
    Schedule(input, 0xFCu, stop);
    return stop;
}

void __cdecl VirtualMidiSetOutputCount(uint32_t outputs) {
    // The cap keeps device numbers within outputOpen and loopBack.
    outputCount = outputs > kVirtualMidiMaxOutputs ? uint32_t(kVirtualMidiMaxOutputs) : outputs;
}

void __cdecl VirtualMidiSetManufacturer(uint16_t mid) { manufacturer = mid; }

// The masks work as in Fails and affect later opens only; devices already open stay open.
void __cdecl VirtualMidiSetFailingOpen(uint32_t outputMask, uint32_t inputMask) {
    failingOutputs = outputMask;
    failingInputs = inputMask;
}

int32_t __cdecl VirtualMidiIsOpen(int32_t input, int32_t device) {
    AcquireSRWLockExclusive(&lock);
    // A nonzero input asks about an input device, zero about an output. The range is checked
    // before the array is read, so an unknown device counts as closed.
    bool open = input ? device >= 0 && device < kVirtualMidiInputs && inputs[device].open
                      : device >= 0 && device < kVirtualMidiMaxOutputs && outputOpen[device];
    ReleaseSRWLockExclusive(&lock);
    return open ? 1 : 0;
}

}  // extern "C"
