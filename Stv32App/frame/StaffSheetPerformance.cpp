// A diversion hidden in the Staff Sheet's header: random chords, runs and
// bends on output A, channel 1, until the sheet is clicked. It holds the
// program until then.

#include "frame/Frame.h"
#include "frame/StaffSheet.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "midi/MidiServices.h"
#include "render/Render.h"

namespace {

// A shorter chord is ended by a 0 entry, which the loops over its notes stop at.
constexpr int kChordNotes = 9;
constexpr double kRandomTop = 32767.0;
constexpr const wchar_t* kCredit = L"A Staff Sheet interlude";
constexpr const wchar_t* kEndHint = L"click here to end the performance";

// Both outlive a performance, so a later one in the same run goes on with the earlier timing.
DWORD FirstPause = 0;
bool PauseTimed = false;

// The mask fixes the range at 0 to 32767, which the thresholds and scalings below count on.
int R()
{
    return std::rand() & 0x7FFF;
}

// r() scaled to 0..range, truncated.
int Scaled(int range)
{
    // The full range comes out only when R() is 32767: Scaled(3) is nearly always 0, 1 or 2.
    return static_cast<int>(static_cast<long>(R()) * range / 32767);
}

double Unit()
{
    return R() / kRandomTop;
}

void Send(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiFunctions.PLSendMIDIMessage)
        MidiFunctions.PLSendMIDIMessage(0, status, data1 & 0x7F, data2 & 0x7F);
}

void Controller(uint8_t number, int value)
{
    Send(0xB0, number, static_cast<uint8_t>(value));
}

// Spins without handling messages. The unsigned difference stays right when the tick count wraps
// round.
void Wait(double milliseconds)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(milliseconds))
        ;
}

// Gives 0 to 200 and favours small values: a Unit() of 0.25 gives 100, so about three quarters of
// the results are below that.
int Drift()
{
    return static_cast<int>((1.0 - std::sqrt(Unit())) * 200.0);
}

} // namespace

void RunStaffSheetPerformance(HWND window)
{
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, StockBrushes[kWhiteBrush]);
    HGDIOBJ oldFont = SelectObject(dc, SmallUiFont);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    DrawCellText(dc, 3, 12, kCredit);
    DrawCellText(dc, 3, 32, kEndHint);
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Controller(7, 90);
    int chord[kChordNotes] = {};
    for (;;) {
        Send(0xC0, static_cast<uint8_t>(Scaled(127)), 0);
        Controller(10, Scaled(127));
        Controller(91, R() < 8191 ? 127 : static_cast<int>((1.0 - std::sqrt(Unit())) * 44.0));
        // Velocity 0 ends the notes of the previous pass. This comes before the test for a click,
        // so the chord is already released when the performance stops.
        for (int i = 0; i < kChordNotes && chord[i] != 0; ++i)
            Send(0x90, static_cast<uint8_t>(chord[i]), 0);

        MSG message;
        if (PeekMessageW(&message, window, 0, 0, PM_REMOVE) && message.message == WM_LBUTTONDOWN) {
            Controller(123, 0);
            if (IsWindow(window))
                InvalidateRect(window, nullptr, TRUE);
            return;
        }

        // Taken in about 2 % of the passes. The first time only starts the clock; once more than
        // 20 seconds have gone by, a rest of up to a tenth of that time follows, up to 3 seconds
        // after 30.
        if (R() < 655) {
            if (!PauseTimed) {
                PauseTimed = true;
                FirstPause = GetTickCount();
            }
            const DWORD elapsed = GetTickCount() - FirstPause;
            if (elapsed > 20000) {
                Wait(elapsed * 0.1 * Unit());
                FirstPause = GetTickCount();
            }
        }

        for (int& note : chord)
            note = 0;
        chord[0] = 30 + Scaled(70);
        const int q = Scaled(3);
        // q of 0, 1 or 2 gives 9, 8 or 5 notes; the rare 3 gives 0, which is raised to a single
        // note.
        int count = kChordNotes - q * q;
        if (count < 1)
            count = 1;
        for (int i = 1; i < count; ++i) {
            // Each note lies 1 to 5 semitones above the one before. Stopping at 120 leaves the
            // remaining entries 0, which ends the chord.
            const int next = chord[i - 1] + Scaled(4) + 1;
            if (next > 120)
                break;
            chord[i] = next;
        }
        const uint8_t velocity = static_cast<uint8_t>(40 + Scaled(80));
        for (int i = 0; i < kChordNotes && chord[i] != 0; ++i)
            Send(0x90, static_cast<uint8_t>(chord[i]), velocity);

        const double f = Unit() + 0.3;
        // The eighth power keeps most chords short: f = 0.3 gives about 30 ms, 1.0 gives 80 and
        // 1.3 about 438.
        Wait(30 + 50 * std::pow(f, 8));

        if (R() < 4681) {
            Send(0xC0, static_cast<uint8_t>(Scaled(127)), 0);
            double step = Unit() + 0.5;
            // Turns 0.5 to 1.0 into -1.0 to -0.5, so a run goes either up or down and never starts
            // with a step near 0.
            if (step < 1.0)
                step -= 1.5;
            const double d = Unit();
            const int n = Scaled(40);
            int pan = Scaled(127);
            double pitch = chord[0];
            for (int i = 0; i < n; ++i) {
                const uint8_t loud = static_cast<uint8_t>(Scaled(127));
                pan = pan - 15 + Scaled(30);
                if (pan < 0)
                    pan = 127;
                else if (pan > 127)
                    pan = 0;
                Controller(10, pan);
                Send(0x90, static_cast<uint8_t>(pitch), loud);
                // d is drawn once per run and sets its pace: at 0.5 notes last 2 to 4 ms, at 1.0
                // up to 502.
                Wait(2 + R() * (500 * std::pow(d, 8)) / kRandomTop);
                Send(0x90, static_cast<uint8_t>(pitch), 0);
                // The pitch is cut to a whole note each time while the step grows by 5 %, so the
                // leaps widen: an upward step of 1.0 passes 2 after 15 notes.
                pitch = static_cast<int>(pitch + step);
                step *= 1.05;
                if (pitch < 30 || pitch > 100)
                    pitch = 30 + Scaled(70);
            }
        } else if (R() < 655) {
            const double length = Scaled(1500);
            double bend = 64;
            double speed = (Unit() - 0.5) * 200;
            for (double t = 0; t < length; t += 100) {
                Wait(100);
                bend += speed;
                // At either end the bend is held and sent back at a new random speed.
                if (bend > 127) {
                    bend = 127;
                    speed = -Drift();
                } else if (bend < 0) {
                    bend = 0;
                    speed = Drift();
                }
                Controller(10, Scaled(127));
                const uint8_t b = static_cast<uint8_t>(bend);
                // The same byte fills the low and high parts of the 14-bit bend: 64 gives 64 * 128
                // + 64 = 8256, close to the centre of 8192.
                Send(0xE0, b, b);
            }
        }
    }
}
