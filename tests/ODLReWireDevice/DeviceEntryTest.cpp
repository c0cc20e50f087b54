// The device's entry points as a mixer host sees them: name, information, configuration file,
// open and close through the engine, panel launch answers and the event queries.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <string>

#include "DeviceTestSupport.h"
#include "LinkRecords.h"
#include "PanelProcess.h"

namespace {

typedef void (*EngineCallsFunction)(int*, int*, int*);

// Looks the export up in the loaded engine on each call, so the three values are the engine's
// current ones and not a snapshot. The host must already hold a loaded engine.
void EngineCalls(const HostDriver& host, int* opens, int* closes, int* version)
{
    reinterpret_cast<EngineCallsFunction>(reinterpret_cast<void (*)(void)>(
        GetProcAddress(host.engine, "StandInEngineCalls")))(opens, closes, version);
}

TEST(DeviceConfig, KeysOfTheConfigurationFile)
{
    const std::string longName(300, 'n');
    // The channels key starts 2112 bytes into this text. The case built from it expects 0
    // channels, so a key that far in is not picked up although the name at the front is.
    const std::string bigFile = "name = Big " + std::string(2100, 'x') + " channels = 8 " + std::string(2800, 'y');
    // The defaults "Ondulo" and 16 belong to a missing file only. Once a file exists, a key it
    // lacks gives an empty name or 0 channels, as the empty file shows. A count of 256 is
    // accepted, but 300 becomes 0 and is not cut down to 256.
    struct Case {
        const char* what;
        const char* text;      // null: no file
        std::string name;
        int channels;
    } cases[] = {
        {"no file", nullptr, "Ondulo", 16},
        {"quoted name", "name = \"Stage Left\"\nchannels = 8\n", "Stage Left", 8},
        {"no blanks around =", "name=Tight channels=12", "Tight", 12},
        {"channels 0", "name = A\nchannels = 0\n", "A", 0},
        {"channels 300", "name = A\nchannels = 300\n", "A", 0},
        {"channels eight", "name = A\nchannels = eight\n", "A", 0},
        {"channels 256", "channels = 256", "", 256},
        {"digits stop at a letter", "channels = 8x", "", 8},
        {"key names are case-sensitive", "Name = A\nCHANNELS = 4\n", "", 0},
        {"empty file", "", "", 0},
        {"unterminated quote", "channels = 2 name = \"Open end", "Open end", 2},
        {"key without =", "name channels = 3", "", 3},
        {"name of 300 characters", nullptr, std::string(255, 'n'), 0},
        {"5000-byte file", nullptr, "Big", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        const char* config = c.text;
        // The two long cases have null in the table because their text is built at run time. The
        // string is declared outside the if, so the pointer from c_str() stays valid when the
        // device is loaded.
        if (std::string(c.what) == "name of 300 characters")
            config = (text = "name = " + longName).c_str();
        if (std::string(c.what) == "5000-byte file")
            config = bigFile.c_str();
        LoadedDevice device(config);
        ASSERT_TRUE(device.loaded());
        int32_t version = 0;
        char name[256];
        // With no zero byte in the buffer beforehand, the string comparison depends on the
        // terminator that the device writes. The 300-character name must come back as 255
        // characters plus the terminator, which fills the 256 bytes exactly.
        memset(name, 0x7F, sizeof(name));
        device.host.entry.getDeviceNameAndVersion(&version, name);
        EXPECT_EQ(1000000, version);
        EXPECT_EQ(c.name, std::string(name));

        // Static keeps this record, with its names for up to 256 channels, off the stack. The
        // cases share it, so it is cleared before each query.
        static DeviceInfo info;
        memset(&info, 0, sizeof(info));
        EXPECT_EQ(1, device.host.entry.getDeviceInfo(&info));
        EXPECT_EQ(c.name.substr(0, 31), std::string(info.name));
        EXPECT_EQ(c.channels, info.channelCount);
        for (int i = 0; i < c.channels; ++i) {
            // The number is appended first and the cut to 31 characters comes after, so a long
            // device name would lose its number. With an empty name the channels are " 1", " 2"
            // and so on.
            const std::string expected = (c.name + " " + std::to_string(i + 1)).substr(0, 31);
            ASSERT_EQ(expected, std::string(info.channelNames[i])) << "channel " << i + 1;
        }
        // These values do not depend on the configuration: they hold even for the cases with 0
        // channels.
        EXPECT_EQ(0x3u, info.channelFlags[0]);
        EXPECT_EQ(0x1u, info.eventBusFlags[0]);
        EXPECT_EQ(512, info.maxEventsPerBlock);
        EXPECT_EQ(1000000, info.version);
    }
}

// Members are built in the order they are declared, and the device needs the configuration text,
// which needs the name. Keep that order. The tests also use the name to reach the link's system
// objects.
class DeviceEntryTest : public ::testing::Test {
protected:
    const std::string name = UniqueDeviceName("Entry");
    const std::string config = DeviceConfigText(name, 4);
    LoadedDevice device{config.c_str()};
};

TEST_F(DeviceEntryTest, AnswersBeforeAPanelHasLinked)
{
    ASSERT_TRUE(device.loaded());
    const ReWireDeviceEntryPoints& e = device.host.entry;
    // No panel is running and the device has not been opened here. The same call gives 1 once a
    // panel is linked, as the event query test shows.
    EXPECT_EQ(106, e.launchPanelApp());
    EXPECT_EQ(0, e.isPanelAppLaunched());
    EXPECT_EQ(1, e.quitPanelApp());
    EXPECT_EQ(1, e.isCloseOK());
    EventInfo events;
    // The fill pattern tells a field that was written as 0 from one that was never touched.
    memset(&events, 0xAB, sizeof(events));
    e.getEventInfo(&events);
    EXPECT_EQ(0u, events.usedBuses);
    EventBusInfo bus;
    memset(&bus, 0xAB, sizeof(bus));
    e.getEventBusInfo(15, &bus);
    EXPECT_EQ(0xABABABABu, bus.usedChannels) << "bus 15 is left untouched";
    EXPECT_EQ(0xAB, bus.flags);
}

TEST_F(DeviceEntryTest, OpensTheEngineOnceAndClosesIt)
{
    ASSERT_TRUE(device.loaded());
    const ReWireDeviceEntryPoints& e = device.host.entry;
    HostOpenInfo open = {sizeof(HostOpenInfo), 0, 44100, 0};
    int opens = 0, closes = 0, version = 0;
    EngineCalls(device.host, &opens, &closes, &version);
    // The checks below use differences, so they hold whatever the engine's counters stood at
    // before this test.
    const int opensBefore = opens, closesBefore = closes;

    EXPECT_EQ(1, e.openDevice(&open));
    EXPECT_EQ(6, e.openDevice(&open)) << "a second open without a close";
    EngineCalls(device.host, &opens, &closes, &version);
    // One more open after two calls: the refused second open did not reach the engine.
    EXPECT_EQ(opensBefore + 1, opens);
    EXPECT_EQ(1000000, version);
    // The link exists under the configured name, with the host's sample rate.
    SectionView transport(name + "mc2");
    // The view is null when the section does not exist or cannot be mapped, so this must stop the
    // test before the next line reads through it.
    ASSERT_NE(nullptr, transport.As<TransportRecord>());
    EXPECT_EQ(44100.0, transport.As<TransportRecord>()->sampleRate);

    EXPECT_EQ(1, e.closeDevice());
    EngineCalls(device.host, &opens, &closes, &version);
    EXPECT_EQ(closesBefore + 1, closes);
    EXPECT_EQ(nullptr, OpenSemaphoreA(SYNCHRONIZE, FALSE, (name + "c1").c_str())) << "the link is gone";
    EXPECT_EQ(1, e.openDevice(&open)) << "open again after the close";
    EXPECT_EQ(1, e.closeDevice());
}

TEST_F(DeviceEntryTest, ALinkThatCannotBeMadeGivesFiveAndClosesTheEngine)
{
    ASSERT_TRUE(device.loaded());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor names the system as owner but grants everyone full access. A refusal
    // therefore comes from the owner and not from a denied open.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    HANDLE foreign = CreateSemaphoreA(&attributes, 0, 1, (name + "c2").c_str());
    // The semaphore keeps its own copy of the descriptor, so this one can go whether or not the
    // creation worked.
    LocalFree(descriptor);
    if (!foreign)
        GTEST_SKIP() << "this account cannot make an object owned by the system";
    HostOpenInfo open = {sizeof(HostOpenInfo), 0, 44100, 0};
    int opens = 0, closes = 0, version = 0;
    EngineCalls(device.host, &opens, &closes, &version);
    const int closesBefore = closes;
    // The engine is opened before the link is made. When the link fails, that open has to be
    // undone, which is why the close count goes up by one.
    EXPECT_EQ(5, device.host.entry.openDevice(&open));
    EngineCalls(device.host, &opens, &closes, &version);
    EXPECT_EQ(closesBefore + 1, closes);
    // A named object lives as long as a handle to it is open, so the name must be given up here
    // before the device can make its own semaphore.
    CloseHandle(foreign);
    EXPECT_EQ(1, device.host.entry.openDevice(&open)) << "the engine was released, so it opens anew";
    device.host.entry.closeDevice();
}

TEST_F(DeviceEntryTest, EventQueriesAnswerFromThePanelsChannelRecords)
{
    ASSERT_TRUE(device.loaded());
    const ReWireDeviceEntryPoints& e = device.host.entry;
    HostOpenInfo open = {sizeof(HostOpenInfo), 0, 44100, 0};
    ASSERT_EQ(1, e.openDevice(&open));
    // The stand-in panel uses event-channel records 0, 1 and 2, named "Panel 1" to "Panel 3".
    PanelProcess panel("--name " + name + " --to-device 0");
    SetUpBlocks(&device.host, 256, 1, 64);
    // Linking advances only while blocks are driven, so the wait drives them itself and tests the
    // condition after each one.
    ASSERT_TRUE(device.DriveUntil([&] { return e.isPanelAppLaunched() == 1; }, kPanelStartMs));
    EXPECT_EQ(1, e.launchPanelApp());

    EventInfo events = {};
    e.getEventInfo(&events);
    EXPECT_EQ(0x1u, events.usedBuses);
    EventBusInfo bus;
    memset(&bus, 0xAB, sizeof(bus));
    e.getEventBusInfo(0, &bus);
    // One bit per channel: 0x7 is channels 0, 1 and 2. Bus 1 is written as 0 below, whereas before
    // linking the record was left untouched.
    EXPECT_EQ(0x7u, bus.usedChannels);
    EXPECT_EQ(0, bus.flags);
    e.getEventBusInfo(1, &bus);
    EXPECT_EQ(0u, bus.usedChannels);

    EventChannelInfo channel;
    memset(&channel, 0, sizeof(channel));
    // Bus and channel count from 0, so channel 1 is the record named "Panel 2".
    EventChannelIndex index = {0, 1};
    e.getEventChannelInfo(&index, &channel);
    EXPECT_STREQ("Panel 2", channel.name);
    EXPECT_EQ(0xFFFFFFFFu, channel.noteFlags[0]);
    // Word 3 holds notes 96 to 127. Bit 30 is note 126 and the clear bit 31 is note 127.
    EXPECT_EQ(0x7FFFFFFFu, channel.noteFlags[3]) << "notes 0 to 126";
    EXPECT_EQ(0xFFFFFFFFu, channel.controllerFlags[3]) << "controllers 0 to 127";

    EventControllerInfo controller;
    memset(&controller, 0, sizeof(controller));
    e.getEventControllerInfo(&index, 7, &controller);
    EXPECT_EQ(1, controller.used);
    EXPECT_EQ(0, controller.minimum);
    EXPECT_EQ(127, controller.maximum);
    EXPECT_STREQ("Ctrl 7", controller.name);
    EventNoteInfo note = {};
    e.getEventNoteInfo(&index, 60, &note);
    EXPECT_EQ(1, note.used);

    // Records not in use, and indexes outside 16 buses of 16 channels, leave the record alone.
    const EventChannelIndex unused[] = {{0, 5}, {0, 20}, {16, 0}, {0xFFFF, 0xFFFF}};
    // The first index is in range but unused. The second would land on bus 1, channel 4 if it were
    // flattened as bus * 16 + channel, so the channel has to be checked by itself. The others lie
    // past the last bus.
    for (const EventChannelIndex& u : unused) {
        memset(&channel, 0xAB, sizeof(channel));
        e.getEventChannelInfo(&u, &channel);
        EXPECT_EQ(0xABABABABu, channel.noteFlags[0]) << "bus " << u.bus << " channel " << u.channel;
        // The marker is set again for each index, since the successful query above left 1 here.
        note.used = 0xABAB;
        e.getEventNoteInfo(&u, 60, &note);
        EXPECT_EQ(0xABAB, note.used);
    }
    e.closeDevice();
}

}  // namespace
