// Test programs that link the score window, the frame and the dialogs connect
// them to the model's notifications before any test runs, as start-up does.

#include <gtest/gtest.h>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "render/Render.h"

namespace {

class ConnectedNotifications : public ::testing::Environment {
public:
    void SetUp() override
    {
        ConnectScoreWindowNotifications();
        ConnectFrameNotifications();
        ConnectDialogNotifications();
    }
};

const ::testing::Environment* const g_connected =
    ::testing::AddGlobalTestEnvironment(new ConnectedNotifications);

} // namespace
