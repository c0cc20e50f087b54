// Imports generated Standard MIDI Files of a conductor track and 16 staff tracks, 1000 and 2000
// measures of 4/4 at division 480, each measure of each track holding eight eighth notes and a
// controller: the reader alone on a new score, then the whole import through the dispatcher.
// Each event's measure is found by walking the measure list from the start, so the reader's time
// grows faster than the file.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "model/ScoreModel.h"

namespace {

// Builds each MIDI file in memory, writes it to the temp folder, and feeds it twice to the
// program: to ReadMidiFile alone, then to ImportFile. GenerateFile assembles the bytes from
// VarLength times and Chunk bodies. Both imports work on the program's current document, so
// CloseAll and OpenDocumentSlot come before each, outside the timed span. Failed checks are
// counted and the count becomes the exit code.
constexpr int kTracks = 16;
constexpr int kDivision = 480;

// Milliseconds. The counter becomes a double before it is multiplied by 1000, so the product
// cannot overflow an integer.
double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Stands in for the message box, so a run never waits for a click; the caller gets IDOK.
int WINAPI NoBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    std::fwprintf(stderr, L"box: %ls\n", text ? text : L"");
    return IDOK;
}

// CloseCurrentDocument takes no slot, so each open slot is selected before it is closed.
void CloseAll()
{
    for (uint16_t slot = 0; slot < kMaxDocuments; ++slot) {
        if (DocumentSlots[slot]) {
            SelectDocument(slot);
            CloseCurrentDocument();
        }
    }
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Appends a MIDI variable-length number: seven bits a byte, highest group first, the top bit set
// on all but the last. The groups are found lowest first and written backwards: 240 gives 0x70,
// then 1, and goes out as 0x81 0x70. Zero still gives one byte. The value must be below 2^28, the
// most that four groups hold.
void VarLength(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n--)
        out.push_back(uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

// The length comes from the body, so the body must be complete, its end-of-track event included,
// before this call.
void Chunk(std::vector<uint8_t>& file, const std::vector<uint8_t>& body)
{
    const uint32_t length = uint32_t(body.size());
    file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                             uint8_t(length)});
    file.insert(file.end(), body.begin(), body.end());
}

std::vector<uint8_t> GenerateFile(int measures)
{
    // Format 1, with the conductor counted as one more track; division 480 is split into 0x01 and
    // 0xE0.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks + 1, kDivision >> 8, kDivision & 0xFF};
    // At time 0 come 4/4, its denominator stored as the power 2, and a tempo of 0x07A120 = 500000
    // microseconds a quarter.
    std::vector<uint8_t> conductor = {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    // A tempo change every 16 measures.
    for (int m = 16; m < measures; m += 16) {
        // Times are relative to the event before, so every change is the same 16 * 4 * 480 = 30720
        // ticks on.
        VarLength(conductor, 16 * 4 * kDivision);
        // The remainder is 0, 16, 32 or 48, so the tempos cycle through 400000, 480000, 560000 and
        // 640000.
        const uint32_t tempo = 400000 + uint32_t(m % 64) * 5000;
        conductor.insert(conductor.end(), {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)});
    }
    conductor.insert(conductor.end(), {0x00, 0xFF, 0x2F, 0x00});
    Chunk(file, conductor);
    for (int t = 0; t < kTracks; ++t) {
        std::vector<uint8_t> track = {0x00, 0xFF, 0x03, 0x05, 'T', 'r', 'a', 'c', 'k'};
        // Sixteen tracks use up channels 0 to 15; the channel has only four bits of the status
        // byte.
        const uint8_t channel = uint8_t(t);
        track.insert(track.end(), {0x00, uint8_t(0xC0 | channel), uint8_t(t * 4)});
        for (int m = 0; m < measures; ++m) {
            // No time passes before the controller: the eight notes of 240 ticks before it fill
            // the 1920 ticks of a measure exactly.
            track.insert(track.end(), {0x00, uint8_t(0xB0 | channel), 0x01, uint8_t(m % 128)});
            for (int n = 0; n < 8; ++n) {
                // Stays within 36 to 95; track 1, measure 2, note 3 gives 36 + 32 = 68.
                const uint8_t pitch = uint8_t(36 + (t * 5 + m * 3 + n * 7) % 60);
                track.insert(track.end(), {0x00, uint8_t(0x90 | channel), pitch, uint8_t(60 + n * 5)});
                // This is the note-off's time, so the event below starts straight with its status
                // byte.
                VarLength(track, kDivision / 2);
                track.insert(track.end(), {uint8_t(0x80 | channel), pitch, 0x40});
            }
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        Chunk(file, track);
    }
    return file;
}

std::wstring WriteTemp(const std::vector<uint8_t>& bytes, int measures)
{
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    // The measure count in the name keeps the files of the two sizes apart.
    const std::wstring path = std::wstring(folder) + L"stv-midi-bench-" + std::to_wstring(measures) + L".mid";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

}  // namespace

int main()
{
    SetMessageBoxProc(NoBox);
    int failures = 0;
    for (int measures : {1000, 2000}) {
        const std::vector<uint8_t> bytes = GenerateFile(measures);
        const std::wstring path = WriteTemp(bytes, measures);

        CloseAll();
        OpenDocumentSlot(0);
        CWinFile* file = OpenWinFile(path.c_str());
        double start = Now();
        const uint16_t staves = ReadMidiFile(file);
        const double reader = Now() - start;
        const int madeMeasures = CurrentDocument->header.measureCount;
        // More measures than generated are accepted, fewer are not.
        if (staves != kTracks || FileStatus != 0 || madeMeasures < measures) {
            std::printf("reader failed: %u staves, status %u, %d measures\n", unsigned(staves), unsigned(FileStatus),
                        madeMeasures);
            ++failures;
        }
        delete file;
        CloseAll();

        OpenDocumentSlot(0);
        file = OpenWinFile(path.c_str());
        start = Now();
        ImportFile(file, 0);
        const double whole = Now() - start;
        // After a successful import the file is CurrentFile and is not deleted here; a failed one
        // is.
        if (FileStatus != 0 || CurrentFile != file) {
            std::printf("import failed: status %u\n", unsigned(FileStatus));
            ++failures;
            delete file;
        }
        std::printf("%d measures x %d tracks (%zu KB, %d notes): reader %.0f ms, whole import %.0f ms (%d pages)\n",
                    measures, kTracks, bytes.size() / 1024, measures * kTracks * 8, reader, whole,
                    CurrentDocument ? int(CurrentDocument->header.pageCount) : 0);
        CloseAll();
        DeleteFileW(path.c_str());
    }
    std::printf("peak memory %.0f MB\n", PeakMegabytes());
    return failures;
}
