// A stand-in for the Please Wait box: it records which boxes a save or an import asks for and
// whether each was closed, and makes no window. Tests that look at the box itself use the real one.
#pragma once

#include <windows.h>

#include <vector>

#include "dialogs/PleaseWaitSeam.h"

struct RecordedPleaseWait {
    UINT text;  // the string number the box would show
    bool closed;
};

// The boxes asked for since the recorder was last installed, oldest first.
const std::vector<RecordedPleaseWait>& RecordedPleaseWaits();

// Installs the recorder (with an empty record) and returns the procedures it replaces.
PleaseWaitProcs RecordPleaseWaits();

// The recorder for the life of a test.
class PleaseWaitRecorder {
public:
    PleaseWaitRecorder() : previous_(RecordPleaseWaits()) {}
    ~PleaseWaitRecorder() { SetPleaseWaitProcs(previous_); }
    PleaseWaitRecorder(const PleaseWaitRecorder&) = delete;
    PleaseWaitRecorder& operator=(const PleaseWaitRecorder&) = delete;

private:
    PleaseWaitProcs previous_;
};
