// The system's form of Pulse32's platform: winmm's time, multimedia timer
// and MIDI ports, PostMessage, the debugger output and the speaker.
#include "PulseState.h"

#include <mmsystem.h>

#include <atomic>
#include <new>

namespace {

// The clock's timer: a thread of its own at time-critical priority that
// sleeps until the time its callback asks for, to the microsecond where the
// system can.  It allocates nothing and takes no lock while it runs.
class TimerThread {
public:
    TimerThread(uint32_t id, uint32_t period, PulseTimerProc proc)
        : id_(id), periodMicroseconds_(period * 1000), proc_(proc) {}

    bool Start() {
        stop_ = false;
        thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, &threadId_);
        if (!thread_)
            return false;
        SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
        ResumeThread(thread_);
        return true;
    }

    uint32_t Id() const { return id_; }
    DWORD ThreadId() const { return threadId_; }

    // From another thread: waits until the thread has ended and deletes the
    // timer.  From the callback: the thread ends, and deletes the timer, when
    // the callback returns.
    void Stop() {
        stop_ = true;
        if (GetCurrentThreadId() == threadId_) {
            detached_ = true;
            return;
        }
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        delete this;
    }

    static uint32_t Now() {
        static const int64_t frequency = [] {
            LARGE_INTEGER value;
            return QueryPerformanceFrequency(&value) && value.QuadPart > 0 ? value.QuadPart : 0;
        }();
        if (!frequency)
            return timeGetTime() * 1000u;
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
        return static_cast<uint32_t>(ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency);
    }

private:
    typedef LONG(NTAPI* DelayProc)(BOOLEAN, PLARGE_INTEGER);

    static DWORD WINAPI Run(LPVOID self) {
        static_cast<TimerThread*>(self)->Loop();
        return 0;
    }

    void Loop() {
        Waiter waiter;
        uint32_t due = Now() + periodMicroseconds_;
        for (;;) {
            waiter.WaitUntil(due, periodMicroseconds_);
            if (stop_)
                break;
            uint32_t called = Now();
            uint32_t wanted = proc_();
            if (stop_)
                break;
            uint32_t latest = called + periodMicroseconds_;
            due = static_cast<int32_t>(wanted - latest) < 0 ? wanted : latest;
        }
        if (detached_) {
            CloseHandle(thread_);
            delete this;
        }
    }

    // Sleeps until a Now() time.  Windows wakes a high-resolution waitable
    // timer to a fraction of a millisecond; Wine rounds timer objects to its
    // server's milliseconds but sleeps a thread to the microsecond.
    class Waiter {
    public:
        Waiter() {
            HMODULE ntdll = GetModuleHandleA("ntdll.dll");
            bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
            if (ntdll)
                delay_ = reinterpret_cast<DelayProc>(
                    reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDelayExecution")));
            if (!wine || !delay_)
                timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
        }
        ~Waiter() {
            if (timer_)
                CloseHandle(timer_);
        }

        void WaitUntil(uint32_t due, uint32_t longest) {
            int32_t left = static_cast<int32_t>(due - Now());
            if (left <= 0)
                return;
            if (static_cast<uint32_t>(left) > longest)
                left = static_cast<int32_t>(longest);
            LARGE_INTEGER relative;
            relative.QuadPart = -10 * static_cast<LONGLONG>(left);   // 100-nanosecond units
            if (timer_ && SetWaitableTimer(timer_, &relative, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(timer_, INFINITE);
                return;
            }
            if (delay_) {
                delay_(FALSE, &relative);
                return;
            }
            Sleep((static_cast<DWORD>(left) + 999) / 1000);
        }

    private:
        static const DWORD kHighResolution = 0x00000002;   // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
        HANDLE timer_ = nullptr;
        DelayProc delay_ = nullptr;
    };

    const uint32_t id_;
    const uint32_t periodMicroseconds_;
    const PulseTimerProc proc_;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> stop_{false};
    bool detached_ = false;
};

// Window notifications of the clock's thread, posted by a thread of their
// own: a post can wait for the system (under Wine, for its server), and the
// ticks must not wait with it.  The clock's thread is the only one that
// fills the ring; while a timer runs the notifier looks every 2 ms.
class Notifier {
public:
    // Clock thread: false when the ring is full (the caller then posts).
    bool Push(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= kSize || !wake_)
            return false;
        ring_[tail % kSize] = {window, message, wParam, lParam};
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // From the thread that starts and stops the timer.
    void Activate() {
        static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(&once, StartThread, this, nullptr);
        active_ = true;
        if (wake_)
            SetEvent(wake_);
    }

    // What is in the ring still goes out.
    void Deactivate() {
        active_ = false;
        if (wake_)
            SetEvent(wake_);
    }

private:
    static const uint32_t kSize = 64;
    struct Item {
        HWND Window;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
    };

    static BOOL CALLBACK StartThread(PINIT_ONCE, PVOID self, PVOID*) {
        Notifier* notifier = static_cast<Notifier*>(self);
        // The thread runs until the process ends: the library that holds its
        // code (and this notifier, a static object) stays loaded as long.
        HMODULE library = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                static_cast<LPCWSTR>(self), &library))
            return TRUE;
        HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!wake)
            return TRUE;
        HANDLE thread = CreateThread(nullptr, 0, Run, notifier, 0, nullptr);
        if (!thread) {
            CloseHandle(wake);
            return TRUE;
        }
        CloseHandle(thread);
        notifier->wake_ = wake;
        return TRUE;
    }

    static DWORD WINAPI Run(LPVOID self) {
        Notifier* notifier = static_cast<Notifier*>(self);
        while (!notifier->wake_)
            Sleep(1);
        for (;;) {
            notifier->Drain();
            if (notifier->active_)
                Sleep(2);
            else
                WaitForSingleObject(notifier->wake_, INFINITE);
        }
    }

    void Drain() {
        uint32_t head = head_.load(std::memory_order_relaxed);
        while (head != tail_.load(std::memory_order_acquire)) {
            Item item = ring_[head % kSize];
            PostMessageA(item.Window, item.Message, item.WParam, item.LParam);
            head_.store(++head, std::memory_order_release);
        }
    }

    Item ring_[kSize];
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};
    std::atomic<bool> active_{false};
    std::atomic<HANDLE> wake_{nullptr};
};

class WinmmPlatform : public PulsePlatform {
public:
    uint32_t Milliseconds() override { return timeGetTime(); }
    uint32_t Microseconds() override { return TimerThread::Now(); }

    uint32_t MinimumTimerPeriod() override {
        TIMECAPS caps;
        if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
            return 0;
        return caps.wPeriodMin;
    }

    void BeginTimerPeriod(uint32_t period) override { timeBeginPeriod(period); }
    void EndTimerPeriod(uint32_t period) override { timeEndPeriod(period); }

    uint32_t StartTimer(uint32_t period, PulseTimerProc proc) override {
        if (period == 0 || !proc || timer_.load())
            return 0;
        uint32_t id = ++lastTimerId_;
        if (id == 0)
            id = ++lastTimerId_;
        TimerThread* timer = new (std::nothrow) TimerThread(id, period, proc);
        if (!timer)
            return 0;
        timer_ = timer;
        notifier_.Activate();
        if (!timer->Start()) {
            timer_ = nullptr;
            notifier_.Deactivate();
            delete timer;
            return 0;
        }
        timerThread_ = timer->ThreadId();
        return id;
    }

    uint32_t KillTimer(uint32_t id) override {
        TimerThread* timer = timer_.load();
        if (!timer || timer->Id() != id || !timer_.compare_exchange_strong(timer, nullptr))
            return TIMERR_NOCANDO;
        timerThread_ = 0;
        timer->Stop();
        notifier_.Deactivate();
        return TIMERR_NOERROR;
    }

    uint32_t OpenOutput(int device, PulseDevice* handle) override {
        HMIDIOUT out = nullptr;
        MMRESULT result = midiOutOpen(&out, DeviceId(device), 0, 0, CALLBACK_NULL);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(out) : 0;
        return result;
    }

    void CloseOutput(PulseDevice handle) override {
        midiOutClose(reinterpret_cast<HMIDIOUT>(handle));
    }

    void SendShort(PulseDevice handle, uint32_t message) override {
        midiOutShortMsg(reinterpret_cast<HMIDIOUT>(handle), message);
    }

    uint32_t OpenInput(int device, PulseInputProc proc, uintptr_t which,
                       PulseDevice* handle) override {
        inputProc_ = proc;
        HMIDIIN in = nullptr;
        MMRESULT result = midiInOpen(&in, DeviceId(device), reinterpret_cast<DWORD_PTR>(InputThunk),
                                     which, CALLBACK_FUNCTION);
        *handle = result == MMSYSERR_NOERROR ? reinterpret_cast<PulseDevice>(in) : 0;
        return result;
    }

    void StartInput(PulseDevice handle) override { midiInStart(reinterpret_cast<HMIDIIN>(handle)); }
    void ResetInput(PulseDevice handle) override { midiInReset(reinterpret_cast<HMIDIIN>(handle)); }
    void CloseInput(PulseDevice handle) override { midiInClose(reinterpret_cast<HMIDIIN>(handle)); }

    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        DWORD clock = timerThread_.load();
        if (clock && GetCurrentThreadId() == clock && notifier_.Push(window, message, wParam, lParam))
            return;
        PostMessageA(window, message, wParam, lParam);
    }

    void Debug(const char* text) override { OutputDebugStringA(text); }

    // Beep blocks for the length of the tone, so a worker thread plays it.
    void SpeakerOn(uint32_t hertz, uint32_t milliseconds) override {
        static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
        InitOnceExecuteOnce(&once, StartSpeakerThread, nullptr, nullptr);
        if (!speakerEvent_)
            return;
        speakerRequest_.store((static_cast<uint64_t>(hertz) << 32) | milliseconds);
        SetEvent(speakerEvent_);
    }

    void SpeakerOff() override {}   // the tone ends by itself after its length

    void Pause() override { Sleep(0); }

private:
    static UINT DeviceId(int device) {
        return device == kDeviceMidiMapper ? MIDI_MAPPER : static_cast<UINT>(device);
    }

    static void CALLBACK InputThunk(HMIDIIN, UINT message, DWORD_PTR which, DWORD_PTR data,
                                    DWORD_PTR stamp) {
        if (message == MIM_DATA && inputProc_)
            inputProc_(which, static_cast<uint32_t>(data), static_cast<uint32_t>(stamp));
    }

    static BOOL CALLBACK StartSpeakerThread(PINIT_ONCE, PVOID, PVOID*) {
        speakerEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!speakerEvent_)
            return TRUE;
        HANDLE thread = CreateThread(nullptr, 0, SpeakerThread, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        return TRUE;
    }

    static DWORD WINAPI SpeakerThread(LPVOID) {
        for (;;) {
            WaitForSingleObject(speakerEvent_, INFINITE);
            uint64_t request = speakerRequest_.exchange(0);
            if (request)
                Beep(static_cast<DWORD>(request >> 32), static_cast<DWORD>(request & 0xFFFFFFFFu));
        }
    }

    std::atomic<TimerThread*> timer_{nullptr};
    std::atomic<DWORD> timerThread_{0};
    Notifier notifier_;
    uint32_t lastTimerId_ = 0;
    static PulseInputProc inputProc_;
    static HANDLE speakerEvent_;
    static std::atomic<uint64_t> speakerRequest_;
};

PulseInputProc WinmmPlatform::inputProc_ = nullptr;
HANDLE WinmmPlatform::speakerEvent_ = nullptr;
std::atomic<uint64_t> WinmmPlatform::speakerRequest_{0};

WinmmPlatform winmmPlatform;

}  // namespace

namespace pulse {

PulsePlatform* platform = &winmmPlatform;

PulsePlatform& SystemPlatform() { return winmmPlatform; }

}  // namespace pulse
