// The device source's set-up thread over the scripted driver: what it starts, in which order, and on which handle.

#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/DeviceSource.h"

#include <gtest/gtest.h>

namespace
{
struct SetUpRig
{
    ~SetUpRig() { source->close(); }
    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    std::unique_ptr<DeviceSource> source =
        std::make_unique<DeviceSource>(std::make_unique<FakeBus>(driver), std::string());
    CollectingSink sink;

    /// Waits until `done` holds under the driver's lock; false after five seconds.
    bool driverShows(const std::function<bool(FakeDriver&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(driver->mutex);
                if (done(*driver))
                    return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};
} // namespace

// `close` stops waiting for a set-up under way; once that one is done the set-up thread starts no other (the
// camera's takes up to seven seconds, and a reconnection would queue behind it).
TEST(DeviceSetUp, NoSetUpStartsAfterClose)
{
    SetUpRig rig;
    rig.driver->gate = XWII_IFACE_ACCEL;
    ASSERT_TRUE(rig.source->open(rig.sink));
    ASSERT_TRUE(rig.driverShows([](FakeDriver& d) { return d.blockedOpens == 1; }));
    rig.source->close();
    rig.driver->openGate();
    ASSERT_TRUE(rig.driverShows([](FakeDriver& d)
                                { return d.handles > 0 && d.users[XWII_IFACE_ACCEL] == 0 && d.blockedOpens == 0; }));
    // The detached thread has let go of its handle: nothing more can start.
    ASSERT_TRUE(rig.driverShows(
        [](FakeDriver& d)
        { return d.users[XWII_IFACE_IR] == 0 && d.users[XWII_IFACE_CORE] == 0 && d.users[XWII_IFACE_ACCEL] == 0; }));
    std::lock_guard<std::mutex> lock(rig.driver->mutex);
    EXPECT_EQ(rig.driver->setUps[XWII_IFACE_IR], 0);
}

// Reading the battery holds the driver's command lock for up to a second: the set-ups waiting at connection go
// first.
TEST(DeviceSetUp, TheBatteryIsReadAfterThePendingSetUps)
{
    SetUpRig rig;
    rig.driver->batteryLevels = {70};
    rig.driver->gate = XWII_IFACE_ACCEL | XWII_IFACE_IR;
    ASSERT_TRUE(rig.source->open(rig.sink));
    ASSERT_TRUE(rig.driverShows([](FakeDriver& d) { return d.blockedOpens == 1; }));
    {
        std::lock_guard<std::mutex> lock(rig.driver->mutex);
        EXPECT_EQ(rig.driver->batteryReads, 0);
    }
    rig.driver->openGate();
    ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.batteries.empty(); }));
    EXPECT_EQ(rig.sink.batteries.front(), 70);
}

// A MotionPlus plugged in again comes on a new input device: the set-up's next try takes a fresh handle instead
// of failing on the old node every second for ever.
TEST(DeviceSetUp, AFailedOpenTakesAFreshHandle)
{
    SetUpRig rig;
    rig.driver->inputDevices |= XWII_IFACE_MOTION_PLUS;
    ASSERT_TRUE(rig.source->open(rig.sink));
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.detected == 1; }));
    rig.source->enableMotionPlus();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_MOTION_PLUS));

    {
        std::lock_guard<std::mutex> lock(rig.driver->mutex);
        ++rig.driver->motionPlusNode;
    }
    rig.driver->push(driverEvent(XWII_EVENT_WATCH, 0), XWII_IFACE_MOTION_PLUS, true);
    ASSERT_TRUE(rig.driverShows([](FakeDriver& d) { return (d.readerOpened & XWII_IFACE_MOTION_PLUS) == 0; }));
    EXPECT_TRUE(rig.driver->waitReading(XWII_IFACE_MOTION_PLUS)) << "opened again on the new node";
}

// A socket error of the library's hot-plug monitor (a burst of uevents during a package upgrade) is no lost remote:
// the watch is armed again and reports go on. Only a core that cannot be opened again means the remote is gone.
TEST(DeviceSetUp, AMonitorHiccupIsNoLoss)
{
    for (const bool coreGone : {false, true})
    {
        SetUpRig rig;
        ASSERT_TRUE(rig.source->open(rig.sink));
        ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
        if (coreGone)
        {
            std::lock_guard<std::mutex> lock(rig.driver->mutex);
            rig.driver->inputDevices = 0;
        }
        rig.driver->pushFailure(-EPIPE, coreGone ? ~0u : 0u);
        rig.driver->push(accelAt(1.0, 0, 0, 104));
        if (coreGone)
        {
            EXPECT_TRUE(rig.sink.waitFor([&] { return rig.sink.lost; }));
            continue;
        }
        ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); })) << "the reports go on";
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        EXPECT_FALSE(rig.sink.lost);
        std::lock_guard<std::mutex> driverLock(rig.driver->mutex);
        EXPECT_EQ(rig.driver->watches, 2) << "watched again";
    }
}
