// The frame of the program in the test process, made as start-up makes it,
// message boxes recorded instead of shown, and small windows that stand in
// for score windows and record what they are sent.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// Every box the program showed since the last ClearBoxes, by its text.
const std::vector<std::wstring>& RecordedBoxes();
void ClearBoxes();
// The answer recorded boxes give to a Yes/No/Cancel question (IDNO unless set).
void SetQuestionAnswer(int answer);

// A window that records the messages it is sent and answers
// WM_QUERYENDSESSION with `agree`.
struct RecorderWindow {
    HWND window = nullptr;
    std::vector<UINT> messages;
    std::vector<WPARAM> wParams;
    std::vector<std::vector<uint16_t>> remapTables;   // copies of the font remap tables it was sent
    LRESULT agree = 1;
    std::vector<int>* askOrder = nullptr;             // gets `id` when asked to end the session
    int id = 0;

    RecorderWindow();
    ~RecorderWindow();
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;
    int Count(UINT message) const;
};

// Puts windows into window-table entries for the time of a test and takes
// them out again.
class TableEntries {
public:
    void Put(int index, HWND window);
    ~TableEntries();

private:
    struct Saved {
        int index;
        uint8_t open;
        HWND window;
    };
    std::vector<Saved> m_saved;
};

// Closes every open document and its score window.
void CloseAllScores();

// A drop of files as the shell hands it over (the receiver frees it).
HDROP MakeDrop(const std::vector<std::wstring>& paths);
