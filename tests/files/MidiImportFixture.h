// Helpers of the Standard MIDI File import tests: the fixtures below tests/data/midi (written by
// python3-mido, see make-fixtures.py there), mido's note lists, small files built byte by byte,
// and the raw notes of the current score gathered back into whole notes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

// The Windows path of a file of tests/data/midi.
std::wstring MidiFixturePath(const std::string& name);
std::vector<uint8_t> MidiFixtureBytes(const std::string& name);

// A note as mido lists it (file ticks) or as the score holds it (score ticks from the start).
struct ListedNote {
    int track = 0;
    int channel = 0;
    int pitch = 0;
    int64_t start = 0;
    int64_t end = 0;
    int velocity = 0;
    int release = 0;
};
// mido's list of a fixture's notes and the file's division.
std::vector<ListedNote> MidoNotes(const std::string& name, int* division);

// A raw note of the current score, its tied pieces joined: staff, pitch, start and end in ticks
// from the start of the score, velocities, and whether every piece carries the recorded flag.
struct ScoreNote {
    int staff = 0;
    int pitch = 0;
    int64_t start = 0;
    int64_t end = 0;
    int velocity = 0;
    int release = 0;
    bool recorded = false;
};
// Notes of another kind (written notes) are gathered the same way with `kind`.
std::vector<ScoreNote> ScoreRawNotes(uint8_t kind = KindRawNote);
// The live records of a kind in a measure.
std::vector<const uint8_t*> MeasureRecords(int measure, uint8_t kind);
// Ticks from the start of the score to the start of each measure, and one more entry for the end.
std::vector<int64_t> MeasureStarts();

// Byte builders for the hand-made files: a header, a chunk, numbers.
std::vector<uint8_t> MidiHeader(int format, int tracks, int division);
std::vector<uint8_t> MidiChunk(const char id[4], const std::vector<uint8_t>& body, int64_t declared = -1);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);

// Message boxes answered by the test: each box's text is kept and answered with `answer`.
struct BoxRecorder {
    static std::vector<std::wstring> texts;
    static int answer;
    static int WINAPI Record(HWND, LPCWSTR text, LPCWSTR, UINT);
};

// Every test starts with one untouched score current (the one before an import) and quiet,
// recorded boxes answered OK; every document is closed afterwards.
class MidiImportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reads a file with ReadMidiFile into a new current document, as the dispatcher would.
    uint16_t ReadIntoNewScore(const std::wstring& path);
    uint16_t before_ = 0;
    MessageBoxProc previousBox_ = nullptr;
    TempFolder folder_;
};
