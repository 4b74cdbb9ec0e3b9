// A live remote recorded as its driver delivered it (a device recording), then played back through the device
// layer: the kit must see the same session.

#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/DeviceSource.h"
#include "remote/kit/Wiimote.h"
#include "remote/trace/DeviceEventsRecorder.h"
#include "remote/trace/DeviceReplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
struct Seen
{
    std::vector<RemoteReport> reports;
    bool lost = false;
};

bool sameReport(const RemoteReport& a, const RemoteReport& b)
{
    if (a.buttons != b.buttons || a.hasAccel != b.hasAccel || a.hasIr != b.hasIr)
        return false;
    for (int i = 0; i < 3; ++i)
        if (a.accel[i] != b.accel[i])
            return false;
    for (int i = 0; i < 4; ++i)
        if (a.ir[i].visible != b.ir[i].visible ||
            (a.ir[i].visible && (a.ir[i].rawX != b.ir[i].rawX || a.ir[i].rawY != b.ir[i].rawY)))
            return false;
    return true;
}
} // namespace

// Reports split over the driver's input devices, a held key, a dot that comes and goes, the battery and the loss:
// recorded from a live source and replayed on the session's clock, each report comes out the same.
TEST(DeviceRecordingLoop, ARecordedRemoteReplaysThroughTheDeviceLayerAsItWasLive)
{
    const std::string path = testing::TempDir() + "zelvane-device-recording-" + std::to_string(getpid()) + ".events";
    auto driver = std::make_shared<FakeDriver>();
    // On the clock of the stamps, as the loss is told on it.
    const double start = driver->wallNow();
    std::vector<xwii_event> events;
    for (int i = 0; i < 20; ++i)
    {
        const double t = start + 0.01 * i;
        if (i == 3 || i == 9)
            events.push_back(keyAt(t, XWII_KEY_B, i == 3 ? 1 : 0));
        events.push_back(accelAt(t + 0.000011, i % 3, -2, 104 + i % 2));
        if (i % 4 != 3)
            events.push_back(irAt(t + 0.000024, i < 10 ? std::vector<std::pair<int, int>>{{300 + i, 400}, {520, 402}}
                                                       : std::vector<std::pair<int, int>>{{310, 400}}));
    }

    CollectingSink live;
    {
        auto recorder = std::make_shared<DeviceEventsRecorder>(path);
        DeviceSource source(std::make_unique<FakeBus>(driver), std::string());
        source.setEventObserver(recorder);
        ASSERT_TRUE(source.open(live));
        ASSERT_TRUE(driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
        driver->push(events);
        ASSERT_TRUE(live.waitFor([&] { return live.reports.size() >= 20; }));
        driver->push(driverEvent(kXwiiEventGone, start + 0.3));
        ASSERT_TRUE(live.waitFor([&] { return live.lost; }));
        source.close();
        EXPECT_EQ(recorder->lines(), static_cast<long>(events.size()) + 1) << "every event and the loss";
    }

    auto replay = DeviceRecordingReplay::load(path, false);
    CollectingSink replayed;
    std::unique_ptr<RemoteSource> source = replay->makeSource();
    ASSERT_TRUE(source->open(replayed));
    for (int frame = 1; frame <= 10000 && !replay->finished(); ++frame)
        replay->advanceTo(frame * 0.016);
    EXPECT_TRUE(replayed.lost);
    EXPECT_TRUE(replay->finished());
    ASSERT_EQ(replayed.reports.size(), live.reports.size());
    for (std::size_t i = 0; i < live.reports.size(); ++i)
        EXPECT_TRUE(sameReport(live.reports[i], replayed.reports[i])) << "report " << i;
    source->close();
    std::filesystem::remove(path);
}
