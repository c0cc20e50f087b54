// The device's side of the panel link, against the stand-in panel application running as a
// separate process (bin/ReWirePanel.exe).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "FakeLinkClock.h"
#include "PanelLink.h"
#include "PanelProcess.h"

namespace {

// The link runs on a clock of the test's: time passes for it only when a test lets it pass.
class PanelLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LinkUseClock(&clock);
        // As the engine would, call the watchdog from another thread all the time.
        watchdog_ = std::thread([this] {
            while (!stop_) {
                RunLinkWatchdog(&link);
                Sleep(20);
            }
        });
    }
    void TearDown() override
    {
        stop_ = true;
        watchdog_.join();
        CloseDeviceLink(&link);
        LinkUseClock(nullptr);
        EXPECT_EQ(0, clock.FailedWaits()) << "an exchange was never answered nor released";
    }

    // Runs handshakes, as the audio thread would, until the condition holds or time is up.
    bool RunUntil(const std::function<bool()>& condition, DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            if (RunLinkHandshake(&link) != 0)
                Sleep(5);
            if (condition())
                return true;
        }
        return false;
    }

    // Opens the link under a fresh name, starts the panel and runs exchanges until the panel's
    // first block is there.
    std::unique_ptr<PanelProcess> StartStreaming(const char* tag, const std::string& panelArguments)
    {
        const std::string name = UniqueDeviceName(tag);
        EXPECT_EQ(0, OpenDeviceLink(&link, name.c_str()));
        std::unique_ptr<PanelProcess> panel(new PanelProcess("--name " + name + " " + panelArguments));
        EXPECT_TRUE(RunUntil([&] { return link.state == kLinkStreaming && link.panelFramesAvailable > 0; }, kPanelStartMs));
        return panel;
    }

    int PanelProgress() const
    {
        const PanelInfoRecord* info = PanelInfo(&link);
        return info ? *static_cast<const volatile int32_t*>(&info->panelReserved) : -1;
    }
    int PanelTurns() const { return PanelTurnsBegun(PanelProgress()); }

    // Runs on its own thread while the test's thread runs an exchange that the panel will not
    // answer: once that exchange waits, lets 4000 ms pass, when the watchdog must still leave it
    // alone, and then one more, when it releases it.
    class WatchdogTime {
    public:
        explicit WatchdogTime(PanelLinkTest* test) : thread_([this, test] { Run(test); }) {}
        ~WatchdogTime()
        {
            if (thread_.joinable())
                thread_.join();
        }
        // Waits for the thread; true when the exchange waited and was left alone for 4000 ms.
        bool Passed()
        {
            thread_.join();
            return passed_;
        }

    private:
        void Run(PanelLinkTest* test)
        {
            if (!test->clock.AwaitWaiter())
                return;
            test->clock.Advance(kWatchdogMilliseconds);
            RunLinkWatchdog(&test->link);
            passed_ = test->link.handshake == kHandshakeAlive;
            test->clock.Advance(1);
            RunLinkWatchdog(&test->link);
        }
        bool passed_ = false;
        std::thread thread_;
    };

    FakeLinkClock clock;
    PanelLink link{};

private:
    std::atomic<bool> stop_{false};
    std::thread watchdog_;
};

TEST_F(PanelLinkTest, ObjectNamesAreTheDeviceNameWithSlashesForBackslashes)
{
    const std::string name = "Stv\\" + UniqueDeviceName("Names");
    const std::string base = "Stv/" + UniqueDeviceName("Names");
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    EXPECT_EQ(kLinkOpen, link.state);
    for (const char* suffix : {"c1", "c2", "c3"}) {
        HANDLE h = OpenSemaphoreA(SYNCHRONIZE, FALSE, (base + suffix).c_str());
        EXPECT_NE(nullptr, h) << suffix;
        if (h)
            CloseHandle(h);
    }
    for (const char* suffix : {"c4", "c5", "c6", "mc2", "mc5"}) {
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, (base + suffix).c_str());
        EXPECT_NE(nullptr, h) << suffix;
        if (h)
            CloseHandle(h);
    }
    // The presence token was released once, command 0 waits for the panel, the queue is set up.
    HANDLE token = OpenSemaphoreA(SYNCHRONIZE, FALSE, (base + "c1").c_str());
    ASSERT_NE(nullptr, token);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(token, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(token, 0));
    ReleaseSemaphore(token, 1, nullptr);
    CloseHandle(token);
    const LinkCommandQueue* toPanel = static_cast<const LinkCommandQueue*>(link.toPanelCmds.view);
    EXPECT_EQ(1, toPanel->count);
    EXPECT_EQ(kCmdDeviceReady, toPanel->slots[0]);
    ASSERT_NE(nullptr, DeviceEventQueue(&link));
    EXPECT_EQ(kLinkEventCapacity, DeviceEventQueue(&link)->capacity);
    EXPECT_NE(0u, static_cast<const LinkStamp*>(link.stamp.view)->device);

    CloseDeviceLink(&link);
    EXPECT_EQ(kLinkClosed, link.state);
    EXPECT_EQ(nullptr, OpenSemaphoreA(SYNCHRONIZE, FALSE, (base + "c1").c_str()));
}

TEST_F(PanelLinkTest, ReopeningResetsObjectsThatAPanelStillHolds)
{
    const std::string name = UniqueDeviceName("Reopen");
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    // A panel that joined, left counts and commands behind, and keeps its handles.
    HANDLE deviceTurn = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, (name + "c3").c_str());
    HANDLE stampSection = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, (name + "c4").c_str());
    HANDLE queueSection = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, (name + "c6").c_str());
    ASSERT_TRUE(deviceTurn && stampSection && queueSection);
    LinkStamp* stamp = static_cast<LinkStamp*>(MapViewOfFile(stampSection, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    LinkCommandQueue* queue = static_cast<LinkCommandQueue*>(MapViewOfFile(queueSection, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    const uint32_t oldStamp = stamp->device;
    stamp->panel = oldStamp;
    queue->slots[0] = kCmdAudioReady;
    queue->count = 7;
    ReleaseSemaphore(deviceTurn, 3, nullptr);

    CloseDeviceLink(&link);
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    EXPECT_NE(oldStamp, stamp->device);
    EXPECT_EQ(0u, stamp->panel) << "the old panel is not taken for joined";
    EXPECT_EQ(0, queue->count);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deviceTurn, 0)) << "old turns are drained";
    EXPECT_NE(0, RunLinkHandshake(&link));
    EXPECT_EQ(kLinkOpen, link.state);

    UnmapViewOfFile(stamp);
    UnmapViewOfFile(queue);
    CloseHandle(stampSection);
    CloseHandle(queueSection);
    CloseHandle(deviceTurn);
}

TEST_F(PanelLinkTest, ObjectsUnderTheLinkNamesNotOwnedByTheUserAreRefused)
{
    const std::string name = UniqueDeviceName("Foreign");
    // A section made under one of the link's names, open to everyone but owned by the system.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    HANDLE foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                                        (name + "c4").c_str());
    LocalFree(descriptor);
    if (!foreign)
        GTEST_SKIP() << "this account cannot make an object owned by the system";
    EXPECT_EQ(-1, OpenDeviceLink(&link, name.c_str()));
    EXPECT_EQ(kLinkClosed, link.state);
    EXPECT_EQ(nullptr, OpenSemaphoreA(SYNCHRONIZE, FALSE, (name + "c1").c_str())) << "nothing is left made";
    CloseHandle(foreign);
}

TEST_F(PanelLinkTest, LinkGoesOpenLinkedStreaming)
{
    struct Case {
        const char* tag;
        const char* panelArguments;
        int state;
    } cases[] = {
        {"Linked", "--no-audio", kLinkLinked},
        {"Streaming", "--frames 256 --to-device 0,1", kLinkStreaming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string name = UniqueDeviceName(c.tag);
        ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
        EXPECT_NE(0, RunLinkHandshake(&link)) << "no panel yet";
        EXPECT_EQ(kLinkOpen, link.state);

        PanelProcess panel("--name " + name + " " + c.panelArguments);
        ASSERT_TRUE(panel.started());
        EXPECT_TRUE(RunUntil([&] { return link.state == c.state; }, kPanelStartMs));
        EXPECT_NE(nullptr, PanelInfo(&link));
        EXPECT_EQ(kHandshakeAlive, link.handshake);
        CloseDeviceLink(&link);
    }
}

TEST_F(PanelLinkTest, StreamingMapsThePanelBlockAndAsksForTheNextOneWhenUsedUp)
{
    auto panel = StartStreaming("Blocks", "--frames 256 --to-device 0,2");
    ASSERT_EQ(kLinkStreaming, link.state);
    EXPECT_EQ(256, link.blockFrames);
    EXPECT_EQ(256, link.panelFramesAvailable);
    EXPECT_EQ(2, link.toDeviceChannels);
    ASSERT_NE(nullptr, link.toDeviceBuffers[0]);
    EXPECT_EQ(nullptr, link.toDeviceBuffers[1]);
    ASSERT_NE(nullptr, link.toDeviceBuffers[2]);
    EXPECT_EQ(256, link.toDeviceBuffers[2] - link.toDeviceBuffers[0]);
    EXPECT_EQ(0.0f, link.toDeviceBuffers[0][0]);
    EXPECT_EQ(255.0f, link.toDeviceBuffers[0][255]);
    EXPECT_EQ(2 * 65536.0f + 7, link.toDeviceBuffers[2][7]);

    // With frames left the panel is not asked for more.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(0, RunLinkHandshake(&link));
    EXPECT_EQ(0.0f, link.toDeviceBuffers[0][0]);
    // Used up: command 3, the panel renders the next part of its ramp and posts 4.
    link.panelFramesAvailable = 0;
    ASSERT_TRUE(RunUntil([&] { return link.panelFramesAvailable == 256; }, 5000));
    EXPECT_EQ(256.0f, link.toDeviceBuffers[0][0]);
    EXPECT_EQ(2 * 65536.0f + 256, link.toDeviceBuffers[2][0]);
}

TEST_F(PanelLinkTest, SmallPanelBlocksStillGetSixteenSampleBuffers)
{
    auto panel = StartStreaming("Small", "--frames 8 --to-device 0,1");
    ASSERT_EQ(kLinkStreaming, link.state);
    EXPECT_EQ(8, link.panelFramesAvailable);
    EXPECT_EQ(16, link.toDeviceBuffers[1] - link.toDeviceBuffers[0]);
    EXPECT_EQ(65536.0f + 7, link.toDeviceBuffers[1][7]);
}

TEST_F(PanelLinkTest, APanelThatLeavesSendsTheLinkBackToOpenAndANewPanelJoins)
{
    const std::string name = UniqueDeviceName("Leave");
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    {
        PanelProcess panel("--name " + name + " --to-device 0");
        ASSERT_TRUE(RunUntil([&] { return link.state == kLinkStreaming; }, kPanelStartMs));
    }
    // The panel was ended without leaving: the watchdog finds it (4000 ms), then the link is
    // open again, with command 0 for the next panel.
    {
        WatchdogTime time(this);
        ASSERT_TRUE(RunUntil([&] { return link.state == kLinkOpen; }, kPanelStartMs));
        EXPECT_TRUE(time.Passed());
    }
    EXPECT_EQ(nullptr, PanelInfo(&link));
    // A panel that ends by itself leaves properly: the link is open again at once. No time
    // passes on the link's clock, so the watchdog cannot be what notices it.
    CloseDeviceLink(&link);
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    {
        PanelProcess second("--name " + name + " --to-device 0 --leave-at 3");
        ASSERT_TRUE(RunUntil([&] { return link.state == kLinkStreaming; }, kPanelStartMs));
        const DWORD now = clock.Milliseconds();
        ASSERT_TRUE(RunUntil([&] { return link.state == kLinkOpen; }, kPanelStartMs));
        EXPECT_EQ(now, clock.Milliseconds());
        EXPECT_TRUE(second.Ended(kPanelStartMs));
    }
    // Waiting for a panel is not an unanswered exchange: the watchdog leaves it alone however
    // long it lasts, and a panel that comes much later is still taken up.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(4500);
        EXPECT_NE(0, RunLinkHandshake(&link));
        RunLinkWatchdog(&link);
    }
    EXPECT_EQ(kHandshakeWaiting, link.handshake);
    PanelProcess third("--name " + name + " --to-device 0");
    EXPECT_TRUE(RunUntil([&] { return link.state == kLinkStreaming; }, kPanelStartMs));
}

TEST_F(PanelLinkTest, WatchdogReleasesTheAudioThreadFromASilentPanel)
{
    const std::string name = UniqueDeviceName("Silent");
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    PanelProcess panel("--name " + name + " --to-device 0 --stall-at 3 --stall-ms -1");
    ASSERT_TRUE(RunUntil([&] { return PanelTurns() >= 2; }, kPanelStartMs));
    // The third exchange is never answered: released 4000 ms after it began, not before.
    const DWORD start = clock.Milliseconds();
    WatchdogTime time(this);
    EXPECT_NE(0, RunLinkHandshake(&link));
    EXPECT_TRUE(time.Passed());
    EXPECT_EQ(start + kWatchdogMilliseconds + 1, clock.Milliseconds());
    EXPECT_FALSE(LinkAlive(&link)) << "the next block finds the link not alive";
    EXPECT_NE(0, RunLinkHandshake(&link));
    EXPECT_EQ(kLinkOpen, link.state);
}

TEST_F(PanelLinkTest, ASlowPanelReleasedByTheWatchdogNeverSharesATurnAfterRelinking)
{
    const std::string name = UniqueDeviceName("Slow");
    const std::string answer = name + "Answer";
    HANDLE lateAnswer = CreateEventA(nullptr, TRUE, FALSE, answer.c_str());
    ASSERT_NE(nullptr, lateAnswer);
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    // Every turn takes 150 ms; turn 3 is answered only when the test sets the event.
    PanelProcess panel("--name " + name + " --to-device 0 --turn-delay-ms 150 --stall-at 3 --stall-event " + answer);
    ASSERT_TRUE(RunUntil([&] { return PanelTurns() >= 2; }, kPanelStartMs));
    {
        WatchdogTime time(this);
        EXPECT_NE(0, RunLinkHandshake(&link)) << "released by the watchdog";
        EXPECT_TRUE(time.Passed());
    }
    // The block logic makes the link again when it is not alive; the panel's late answer to
    // turn 3 comes after that.
    ASSERT_FALSE(LinkAlive(&link));
    CloseDeviceLink(&link);
    ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
    SetEvent(lateAnswer);
    ASSERT_TRUE(RunUntil([&] { return link.state == kLinkStreaming; }, kPanelStartMs));
    // Every exchange now waits for exactly one whole panel turn: when it returns, the panel has
    // answered the turn it was given and is not running another beside the device.
    for (int i = 0; i < 4; ++i) {
        const int before = PanelTurns();
        ASSERT_EQ(0, RunLinkHandshake(&link));
        EXPECT_EQ(2 * (before + 1), PanelProgress()) << "exchange " << i;
    }
    CloseHandle(lateAnswer);
}

TEST_F(PanelLinkTest, HostilePanelValuesAreRefusedAtTheViewBounds)
{
    struct Case {
        const char* mode;
        int state;            // where the link settles
        bool infoMapped;
    } cases[] = {
        {"frames", kLinkLinked, true},
        {"negative", kLinkLinked, true},
        {"info", kLinkLinked, false},
        {"queues", kLinkStreaming, true},
        {"names", kLinkStreaming, true},
        {"all", kLinkLinked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string name = UniqueDeviceName(c.mode);
        ASSERT_EQ(0, OpenDeviceLink(&link, name.c_str()));
        PanelProcess panel("--name " + name + " --to-device 0,1 --hostile " + c.mode);
        ASSERT_TRUE(panel.started());
        ASSERT_TRUE(RunUntil([&] { return link.state >= kLinkLinked; }, kPanelStartMs));
        // Many exchanges with the hostile values in place.
        int failures = 0;
        for (int i = 0; i < 40; ++i) {
            if (RunLinkHandshake(&link) != 0)
                ++failures;
            link.panelFramesAvailable = 0;   // keep asking for blocks
        }
        EXPECT_EQ(c.state, link.state);
        EXPECT_EQ(c.infoMapped, PanelInfo(&link) != nullptr);
        if (link.state == kLinkStreaming) {
            EXPECT_LE(link.toDeviceChannels, 2);
            EXPECT_EQ(256, link.blockFrames);
        }
        int events = -1;
        PanelEvents(&link, &events);
        EXPECT_EQ(0, events) << "an event queue header outside its view gives no events";
        if (std::string(c.mode) == "queues" || std::string(c.mode) == "all") {
            EXPECT_GT(failures, 0) << "a queue count that is no count is an error";
            // The panel also spoiled the device's own queue count; posting still works.
            EXPECT_EQ(0, PostLinkCommand(&link, kCmdTransportUpdated));
            const LinkCommandQueue* queue = static_cast<const LinkCommandQueue*>(link.toPanelCmds.view);
            EXPECT_GE(queue->count, 1);
            EXPECT_LE(queue->count, kLinkCommandSlots);
        }
        for (int r = 0; r < kLinkMaxChannels; ++r) {
            char channelName[32];
            bool used = PanelEventChannel(&link, r, channelName);
            if (std::string(c.mode) == "names" || std::string(c.mode) == "all") {
                EXPECT_TRUE(used);
                EXPECT_EQ(31u, strlen(channelName)) << "record " << r;
            }
        }
        CloseDeviceLink(&link);
    }
}

}  // namespace
