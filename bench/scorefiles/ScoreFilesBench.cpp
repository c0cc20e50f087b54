// Saves and opens a generated 16-staff score of the measure count given (1000
// when none; notes on every staff, one record of every kind per measure, text
// blocks in several fonts) and copies its file with the system's plain file
// copy, several times each; reports the best times and their ratios, each
// figure also as a line "figure: <what> = <value> <unit>" for bench/growth.sh.
// Then takes the steps of a save apart: the same system calls as the save
// makes, one step at a time, on the bytes of the saved file.

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "ScoreGenerator.h"
#include "dialogs/PleaseWaitSeam.h"
#include "../common/BenchRun.h"
#include "../common/GeneratedBenchScore.h"
#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using bench::CloseAll;
using bench::Now;
using bench::TempPath;

constexpr int kRounds = 7;

// Text blocks of the open score: those kept, and all.
void CountTextBlocks(int* live, int* all)
{
    *live = *all = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
        const uint8_t* area = MeasureEvents(m);
        for (size_t at = 0; size_t length = EventRecordAt(area, m->attr.capacity, at); at += length) {
            if (EventKind(area + at) != KindMark || area[at + 5] != kMarkTextBlock)
                continue;
            ++*all;
            if (!EventDeleted(area + at))
                ++*live;
        }
    }
}

// The best time of each step of a save over the rounds.
struct SaveSteps {
    double folder = 1e30;    // the backup folder found (and made when missing)
    double remove = 1e30;    // the old backup of that number deleted
    double write = 1e30;     // the backup created, written in 256 KB blocks and closed
    double name = 1e30;      // a temporary file made beside the target
    double copy = 1e30;      // the backup copied into it in 64 KB blocks, both closed
    double flush = 1e30;     // the temporary file opened again and flushed to the disk
    double replace = 1e30;   // the temporary file put in the target's place
};

bool WriteAll(HANDLE file, const uint8_t* data, size_t size, size_t block)
{
    for (size_t at = 0; at < size; at += block) {
        const DWORD count = static_cast<DWORD>(std::min(block, size - at));
        DWORD written = 0;
        if (!WriteFile(file, data + at, count, &written, nullptr) || written != count)
            return false;
    }
    return true;
}

bool TimeSaveSteps(const std::wstring& target, const std::vector<uint8_t>& bytes, SaveSteps& best)
{
    const std::wstring backup = TempPath(L"stv-bench-backup.stv");
    const std::wstring folder = target.substr(0, target.find_last_of(L"\\/") + 1);
    std::vector<uint8_t> block(65536);
    double t = Now();
    auto lap = [&](double& step) {
        const double now = Now();
        step = std::min(step, now - t);
        t = now;
    };
    wchar_t appData[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData)))
        return false;
    const std::wstring company = std::wstring(appData) + L"\\StvBench";
    CreateDirectoryW(company.c_str(), nullptr);
    CreateDirectoryW((company + L"\\Backups").c_str(), nullptr);
    lap(best.folder);
    DeleteFileW(backup.c_str());
    lap(best.remove);
    HANDLE out = CreateFileW(backup.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE || !WriteAll(out, bytes.data(), bytes.size(), 256 * 1024) || !CloseHandle(out))
        return false;
    lap(best.write);
    wchar_t temporary[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"STV", 0, temporary))
        return false;
    lap(best.name);
    HANDLE from = CreateFileW(backup.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE to = CreateFileW(temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    if (from == INVALID_HANDLE_VALUE || to == INVALID_HANDLE_VALUE)
        return false;
    for (DWORD got = 0; ReadFile(from, block.data(), DWORD(block.size()), &got, nullptr) && got != 0;)
        if (!WriteAll(to, block.data(), got, got))
            return false;
    SetEndOfFile(to);
    CloseHandle(from);
    CloseHandle(to);
    lap(best.copy);
    HANDLE flush = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (flush == INVALID_HANDLE_VALUE || !FlushFileBuffers(flush) || !CloseHandle(flush))
        return false;
    lap(best.flush);
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES ||
        !ReplaceFileW(target.c_str(), temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return false;
    lap(best.replace);
    DeleteFileW(backup.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int measures = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (measures < 16 || measures > 32000) {
        std::fprintf(stderr, "the measure count must be from 16 to 32000\n");
        return 1;
    }
    const std::wstring path = TempPath(L"stv-bench-score.stv");
    const std::wstring copy = TempPath(L"stv-bench-copy.stv");

    GeneratedScoreShape shape;
    const int refused = bench::OpenGeneratedScore(measures, &shape);
    if (refused < 0)
        return 1;
    // Saved as the program saves a score: laid out by the edit that made it.
    ComputePageMetrics();
    LayOutPageSystems(0);
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;

    double save = 1e30, quietSave = 1e30, open = 1e30, plain = 1e30;
    int liveBlocks = 0, allBlocks = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        if (WriteScoreFile(1) != 1) {
            std::printf("save failed: status %u\n", FileStatus);
            return 1;
        }
        save = std::min(save, Now() - begin);
    }
    // The same saves with the Please Wait box stood in for: the file work
    // alone (under wine and Xvfb, making and painting the box takes longer
    // than writing a large score).
    const PleaseWaitProcs box = SetPleaseWaitProcs({[](UINT) -> HWND { return nullptr; }, [](HWND) {}});
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        if (WriteScoreFile(1) != 1) {
            std::printf("save failed: status %u\n", FileStatus);
            return 1;
        }
        quietSave = std::min(quietSave, Now() - begin);
    }
    SetPleaseWaitProcs(box);
    CloseAll();
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        CWinFile* file = OpenWinFile(path.c_str());
        if (ReadScoreFile(file, 0, 0) != 1) {
            std::printf("open failed: status %u\n", FileStatus);
            return 1;
        }
        open = std::min(open, Now() - begin);
        if (round == kRounds - 1)
            CountTextBlocks(&liveBlocks, &allBlocks);
        CloseAll();
    }
    for (int round = 0; round < kRounds; ++round) {
        const double begin = Now();
        if (!CopyFileW(path.c_str(), copy.c_str(), FALSE))
            return 1;
        plain = std::min(plain, Now() - begin);
    }

    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    const bool read = ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
    CloseHandle(file);
    SaveSteps steps;
    for (int round = 0; round < kRounds && read; ++round)
        if (!TimeSaveSteps(copy, bytes, steps)) {
            std::printf("a step of the save failed: error %lu\n", GetLastError());
            return 1;
        }
    std::printf("score: %d staves, %d measures, file of %lld bytes\n", shape.staves, shape.measures,
                static_cast<long long>(size.QuadPart));
    std::printf("best of %d: save %.2f ms, open %.2f ms, plain copy %.2f ms\n", kRounds, save, open, plain);
    std::printf("ratio to the plain copy: save %.1f, open %.1f\n", save / plain, open / plain);
    std::printf("save with the Please Wait box stood in for: %.2f ms, %.1f times the plain copy\n", quietSave,
                quietSave / plain);
    std::printf("figure: save = %.3f ms\n", save);
    std::printf("figure: open = %.3f ms\n", open);
    std::printf("figure: plain copy = %.3f ms\n", plain);
    std::printf("figure: save / plain copy = %.2f x\n", save / plain);
    std::printf("figure: save, Please Wait box stood in for = %.3f ms\n", quietSave);
    std::printf("figure: save without the box / plain copy = %.2f x\n", quietSave / plain);
    std::printf("figure: open / plain copy = %.2f x\n", open / plain);
    const double stepsTotal =
        steps.folder + steps.remove + steps.write + steps.name + steps.copy + steps.flush + steps.replace;
    std::printf("the steps of a save, best of %d each: backup folder %.2f ms, old backup deleted %.2f ms, backup "
                "written %.2f ms, temporary file named %.2f ms, backup copied into it %.2f ms, flushed %.2f ms, "
                "put in the target's place %.2f ms; together %.2f ms, %.2f ms without the flush\n",
                kRounds, steps.folder, steps.remove, steps.write, steps.name, steps.copy, steps.flush, steps.replace,
                stepsTotal, stepsTotal - steps.flush);
    std::printf("figure: save step: backup folder = %.3f ms\n", steps.folder);
    std::printf("figure: save step: old backup deleted = %.3f ms\n", steps.remove);
    std::printf("figure: save step: backup written = %.3f ms\n", steps.write);
    std::printf("figure: save step: temporary file named = %.3f ms\n", steps.name);
    std::printf("figure: save step: backup copied = %.3f ms\n", steps.copy);
    std::printf("figure: save step: flush to the disk = %.3f ms\n", steps.flush);
    std::printf("figure: save step: replace = %.3f ms\n", steps.replace);
    std::printf("text blocks: %d made, %d more refused when made (the text pool's %u-byte limit); "
                "%d of the %d made kept on opening (the others lie off the page)\n",
                allBlocks, refused, unsigned(kTextPoolLimit), liveBlocks, allBlocks);
    DeleteFileW(path.c_str());
    DeleteFileW(copy.c_str());
    RestoreFontList();
    return 0;
}
