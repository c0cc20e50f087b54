// No message box of the program may wait for a user during the tests: every
// box is recorded instead of shown (tests that read a box install their own
// recorder on top). Saves ask for the Please Wait box; a recorder stands in for
// it so that no save pays for a real window.
#include <gtest/gtest.h>

#include "PleaseWaitRecorder.h"
#include "dialogs/MessageBoxSeam.h"

namespace {

int WINAPI SwallowMessageBox(HWND, LPCWSTR, LPCWSTR, UINT)
{
    return IDOK;
}

class QuietMessageBoxes : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetMessageBoxProc(SwallowMessageBox);
        RecordPleaseWaits();
    }
};

const ::testing::Environment* const g_quiet = ::testing::AddGlobalTestEnvironment(new QuietMessageBoxes);

} // namespace
