// The device source's reading thread over a scripted driver: events are queued as the driver and libxwiimote send
// them, and the test waits (with a deadline) for what reaches the kit.

#include "tests/remote/RemoteFakes.h"
#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/AccelCalibration.h"
#include "remote/device/DeviceSource.h"
#include "remote/kit/Wiimote.h"
#include "remote/pipeline/RemotePipeline.h"
#include "remote/trace/ReplaySource.h"
#include "remote/trace/TraceRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace
{
std::string scratchFolder(const std::string& name)
{
    const std::string folder = testing::TempDir() + "zelvane-device-" + std::to_string(getpid()) + "-" + name;
    std::filesystem::remove_all(folder);
    return folder;
}

struct Rig
{
    explicit Rig(const std::string& name) : folder(scratchFolder(name)) {}
    ~Rig()
    {
        source->close();
        std::filesystem::remove_all(folder);
    }
    bool open() { return source->open(sink); }

    std::string folder;
    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    std::unique_ptr<DeviceSource> source = std::make_unique<DeviceSource>(std::make_unique<FakeBus>(driver), folder);
    CollectingSink sink;
};

// Waits until `done` holds, checking every millisecond; false after five seconds.
template <typename F> bool eventually(F done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A session as the driver sends it: `count` Bluetooth reports 10 ms apart, each split over the keys, accelerometer
// and IR devices, with only what changed (the input core drops unchanged values; a report in which nothing
// changed leaves no trace). `visible` counts the reports that left events.
std::vector<xwii_event> session(int count, int& visible)
{
    std::vector<xwii_event> events;
    visible = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::size_t before = events.size();
        const double t = 20.0 + 0.01 * i;
        if (i % 4 == 1)
            events.push_back(keyAt(t, XWII_KEY_A, (i / 4) % 2 == 0 ? 1 : 0));
        if (i % 3 != 2)
        {
            // Swung (out of the 1 g band) in the middle of the session.
            const int z = (i >= 8 && i < 14) ? 200 : 104 + i % 2;
            events.push_back(accelAt(t + 0.000012, i % 5, 0, z));
        }
        if (i % 2 == 0)
            events.push_back(irAt(t + 0.000025, {{300 + i, 400}, {500 + i, 402}}));
        if (events.size() != before)
            ++visible;
    }
    return events;
}

struct Notice
{
    unsigned changed;
    unsigned age;
    bool operator==(const Notice& other) const { return changed == other.changed && age == other.age; }
};

// Switches the rig's MotionPlus on and feeds resting samples from `t` until its bias is known; `t` moves on.
void enableMotionPlus(Rig& rig, double& t, int bias)
{
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.detected == 1; }));
    rig.source->enableMotionPlus();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_MOTION_PLUS));
    std::vector<xwii_event> resting;
    for (int i = 0; i < 200; ++i, t += 0.01)
        resting.push_back(motionPlusAt(t, bias, bias, bias));
    rig.driver->push(resting);
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.enabled == 1; }));
}

bool isZeroRates(const RemoteReport& r)
{
    return r.hasMotionPlus && r.motionPlus[0] == 0 && r.motionPlus[1] == 0 && r.motionPlus[2] == 0;
}

void recordNotices(wiimote& remote, std::vector<Notice>& notices, std::mutex& mutex)
{
    remote.setChangeHandler(
        [&](wiimote&, unsigned changed, const wiimote_state& state)
        {
            std::lock_guard<std::mutex> lock(mutex);
            notices.push_back({changed, state.orientationAge});
        },
        ~0u);
}
} // namespace

// Each Bluetooth report is one kit report, so a recording replays with the change bits and ages seen live.
TEST(DeviceLoopTest, RecordedSessionReplaysAsItWasLive)
{
    const std::string folder = scratchFolder("replay");
    std::filesystem::create_directories(folder);
    const std::string tracePath = folder + "/session.trace";
    int reports = 0;
    const std::vector<xwii_event> events = session(30, reports);

    std::vector<Notice> live;
    std::mutex liveMutex;
    {
        auto driver = std::make_shared<FakeDriver>();
        auto recorder = std::make_shared<TraceRecorder>(tracePath);
        wiimote remote(std::make_unique<RecordingSource>(
            std::make_unique<DeviceSource>(std::make_unique<FakeBus>(driver), folder), recorder));
        recordNotices(remote, live, liveMutex);
        ASSERT_TRUE(remote.connectFirstRemote()) << remote.connectFailure();
        ASSERT_TRUE(driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
        driver->push(events);
        EXPECT_TRUE(eventually([&] { return recorder->lines() >= reports; }));
        // One line per Bluetooth report, not one per input device.
        EXPECT_EQ(recorder->lines(), reports);
        remote.disconnect();
    }

    std::vector<Notice> replayed;
    std::mutex replayMutex;
    auto replay = TraceReplay::load(tracePath, false);
    wiimote remote(replay->makeSource());
    recordNotices(remote, replayed, replayMutex);
    ASSERT_TRUE(remote.connectFirstRemote());
    replay->advanceTo(1e6);
    remote.disconnect();

    std::lock_guard<std::mutex> lock(liveMutex);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.size(), replayed.size());
    for (std::size_t i = 0; i < std::min(live.size(), replayed.size()); ++i)
    {
        EXPECT_EQ(live[i].changed, replayed[i].changed) << "notice " << i;
        EXPECT_EQ(live[i].age, replayed[i].age) << "notice " << i;
    }
    std::filesystem::remove_all(folder);
}

// A newer libxwiimote reports the removed HID device as GONE and closes the interfaces itself: no hang-up follows.
TEST(DeviceLoopTest, GoneIsLoss)
{
    Rig rig("gone");
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    rig.driver->push(accelAt(1.0, 0, 0, 104));
    rig.driver->inputDevices = 0;
    rig.driver->push(driverEvent(kXwiiEventGone, 1.01), ~0u, true);
    EXPECT_TRUE(rig.sink.waitFor([&] { return rig.sink.lost; }));
}

// Right after connecting, the driver shows "pending" and then "unknown" while it asks the remote what it is; its
// input devices appear only once the type is known.
TEST(DeviceLoopTest, WaitsForTheTypeAndTakesAFreshHandle)
{
    Rig rig("detect");
    rig.driver->types = {"pending", "unknown", "unknown", "gen10"};
    rig.driver->inputDevices = 0;
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    EXPECT_EQ(rig.driver->handles, 3)
        << "the handle made during detection knows no input devices: one for reading, one for setting up";
    rig.driver->push(accelAt(1.0, 0, 0, 104));
    EXPECT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
}

// The IR camera's set-up writes can fail with EIO: the pointer would silently never move.
TEST(DeviceLoopTest, InterfacesThatFailToOpenAreRetriedAndTold)
{
    Rig rig("missing");
    rig.driver->openResults[XWII_IFACE_IR] = {-EIO, -EIO};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    EXPECT_TRUE(rig.sink.waitFor([&] { return !rig.sink.notices.empty(); }));
    EXPECT_TRUE(rig.sink.waitFor([&] { return rig.sink.notices.size() >= 2; })) << "the retry succeeds";
    const std::string log = testing::internal::GetCapturedStderr();
    std::lock_guard<std::mutex> lock(rig.sink.mutex);
    ASSERT_EQ(rig.sink.notices.size(), 2u) << "told once while missing, once when fixed";
    EXPECT_NE(rig.sink.notices[0].find("IR camera"), std::string::npos);
    EXPECT_EQ(rig.sink.notices[1], "");
    const std::string told = "IR camera could not be switched on (Input/output error)";
    const auto first = log.find(told);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(told, first + 1), std::string::npos) << "said once, not per retry: " << log;
}

// What is missing reaches the person: the program's text panel shows it beside the MotionPlus state.
TEST(DeviceLoopTest, AMissingCameraIsOnTheTextPanel)
{
    const std::string folder = scratchFolder("panel");
    auto driver = std::make_shared<FakeDriver>();
    driver->openResults[XWII_IFACE_IR] = std::deque<int>(100, -EIO);
    CallLog log;
    RecordingText text(log);
    RecordingGui gui(log);
    RecordingActions actions(log);
    testing::internal::CaptureStderr();
    RemotePipeline pipeline(
        [&] {
            return std::make_unique<wiimote>(std::make_unique<DeviceSource>(std::make_unique<FakeBus>(driver), folder));
        },
        text, gui, [] { return false; });
    ASSERT_TRUE(pipeline.connectRemote(640, 480));
    RemoteFrameInput input;
    input.timeSinceLastFrame = 1.0f / 60;
    input.windowWidth = 640;
    input.windowHeight = 480;
    EXPECT_TRUE(eventually(
        [&]
        {
            pipeline.frameEnded(input, actions);
            return text.lines["debugtxt"] == "NoMotionPlus - No IR camera (no pointer): retrying";
        }))
        << text.lines["debugtxt"];
    testing::internal::GetCapturedStderr();
}

// After the library closes and the source reopens the MotionPlus, its bias is learnt anew; the old rates must not
// keep being integrated meanwhile.
TEST(DeviceLoopTest, ReopenedMotionPlusZeroesItsRates)
{
    Rig rig("motionplus");
    rig.driver->inputDevices |= XWII_IFACE_MOTION_PLUS;
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    double t = 50.0;
    const int bias = 120; // raw units at rest
    enableMotionPlus(rig, t, bias);
    // Turning at 50 degrees per second about the yaw axis (the kit's -50).
    const int turning = bias + static_cast<int>(50 * kMotionPlusUnitsPerDegree);
    for (int i = 0; i < 5; ++i, t += 0.01)
        rig.driver->push(motionPlusAt(t, turning, bias, bias));
    ASSERT_TRUE(rig.sink.waitFor(
        [&] { return !rig.sink.reports.empty() && std::fabs(rig.sink.reports.back().motionPlus[0] + 50) < 0.1f; }));
    std::size_t before;
    {
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        before = rig.sink.reports.size();
    }
    // A read error: the library closes the MotionPlus and says WATCH (lib/core.c:929-934).
    rig.driver->push(driverEvent(XWII_EVENT_WATCH, 0), XWII_IFACE_MOTION_PLUS, true);
    EXPECT_TRUE(rig.sink.waitFor(
        [&]
        {
            for (std::size_t i = before; i < rig.sink.reports.size(); ++i)
                if (isZeroRates(rig.sink.reports[i]))
                    return true;
            return false;
        }));
}

// Another program had the remote open: the library's caches read 0 for every axis that has not changed since.
TEST(DeviceLoopTest, AxesStartFromTheKernelsValuesAtOpen)
{
    Rig rig("axes");
    rig.driver->axesKnown = true;
    rig.driver->accelAxes[0] = {-8, 20, 101};
    rig.driver->irAxes[0] = {500, 400, 0};
    for (int i = 1; i < 4; ++i)
        rig.driver->irAxes[i] = {1023, 1023, 0};
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
    // Only z and the first dot's x changed; the library fills in its zeros.
    rig.driver->push({accelAt(1.0, 0, 0, 99), irAt(1.000020, {{510, 0}, {0, 0}, {0, 0}, {0, 0}})});
    ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
    std::lock_guard<std::mutex> lock(rig.sink.mutex);
    const RemoteReport& r = rig.sink.reports.front();
    EXPECT_NEAR(r.accel[0], -8 / kAccelCountsPerG, 1e-5f);
    EXPECT_NEAR(r.accel[1], 20 / kAccelCountsPerG, 1e-5f);
    EXPECT_NEAR(r.accel[2], 99 / kAccelCountsPerG, 1e-5f);
    EXPECT_TRUE(r.ir[0].visible);
    EXPECT_EQ(r.ir[0].rawX, 510);
    EXPECT_EQ(r.ir[0].rawY, 400);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(r.ir[i].visible) << i;
}

// Without the watch a MotionPlus plugged in later is never seen: say so.
TEST(DeviceLoopTest, AFailedWatchIsLogged)
{
    Rig rig("watch");
    rig.driver->watchResult = -ENOMEM;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    rig.driver->push(accelAt(1.0, 0, 0, 104));
    EXPECT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot watch the Wii Remote for hotplug events"), std::string::npos) << log;
}

// A remote whose zero and scale differ from the default: its rests are learnt, kept per address and used from the
// next connection on; a corrupt file is relearnt.
TEST(DeviceLoopTest, CalibrationIsLearntKeptAndReused)
{
    Rig rig("calibration");
    const double zero[3] = {10, -6, 12}, scale[3] = {100, 107, 99};
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    double t = 30.0;
    const double poses[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const auto& pose : poses)
    {
        for (int i = 0; i < 70; ++i, t += 0.01)
            rig.driver->push(accelAt(t, static_cast<int>(zero[0] + scale[0] * pose[0]) + i % 2,
                                     static_cast<int>(zero[1] + scale[1] * pose[1]),
                                     static_cast<int>(zero[2] + scale[2] * pose[2])));
        rig.driver->push(accelAt(t, 300, 300, 300));
        t += 0.01;
    }
    // Used at once: lying flat again reads 1 g.
    for (int i = 0; i < 3; ++i, t += 0.01)
        rig.driver->push(accelAt(t, static_cast<int>(zero[0]), static_cast<int>(zero[1]),
                                 static_cast<int>(zero[2] + scale[2]) + i % 2));
    const std::string file = calibrationPath(rig.folder, rig.driver->address);
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.reports.size() >= 6 * 71 + 3; }));
    {
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        EXPECT_NEAR(rig.sink.reports.back().accel[2], 1.0f, 0.02f);
    }
    rig.source->close();
    ASSERT_TRUE(std::filesystem::exists(file));

    // Next connection: flat on the table reads 1 g straight away.
    rig.sink.reports.clear();
    ASSERT_TRUE(rig.open());
    rig.driver->push(
        accelAt(t, static_cast<int>(zero[0]), static_cast<int>(zero[1]), static_cast<int>(zero[2] + scale[2])));
    ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
    {
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        EXPECT_NEAR(rig.sink.reports.front().accel[0], 0.0f, 0.02f);
        EXPECT_NEAR(rig.sink.reports.front().accel[2], 1.0f, 0.02f);
    }
    rig.source->close();

    std::ofstream(file, std::ios::trunc) << "{\"zelvane-accel-calibration\": 1, \"poses\": [";
    testing::internal::CaptureStderr();
    rig.sink.reports.clear();
    ASSERT_TRUE(rig.open()) << "a corrupt calibration never costs the remote";
    rig.driver->push(accelAt(t + 1, 0, 0, 104));
    EXPECT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
    rig.source->close();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("is not a valid calibration file"), std::string::npos) << log;
    EXPECT_NE(log.find("learnt anew"), std::string::npos) << log;
}

// libxwiimote 2 hands out a backlog one input device at a time: every key event, then every accelerometer sample,
// then every IR frame. Each Bluetooth report must still come out whole, its accelerometer and IR from one report.
TEST(DeviceLoopTest, ABacklogComesOutOneReportPerBluetoothReport)
{
    Rig rig("backlog");
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
    constexpr int kReports = 12;
    std::vector<xwii_event> backlog;
    for (int i = 0; i < kReports; ++i)
    {
        const double t = 40.0 + 0.01 * i;
        backlog.push_back(keyAt(t, XWII_KEY_B, static_cast<unsigned>(i % 2)));
        backlog.push_back(accelAt(t + 0.000012, i, 0, 104));
        backlog.push_back(irAt(t + 0.000025, {{300 + i, 400}}));
    }
    rig.driver->push(backlog);
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.reports.size() >= kReports; }));
    std::lock_guard<std::mutex> lock(rig.sink.mutex);
    for (int i = 0; i < kReports; ++i)
    {
        const RemoteReport& r = rig.sink.reports[static_cast<std::size_t>(i)];
        EXPECT_NEAR(r.accel[0] * kAccelCountsPerG, i, 1e-3) << "report " << i;
        EXPECT_EQ(r.ir[0].rawX, 300 + i) << "report " << i;
        EXPECT_EQ((r.buttons & RemoteButtonB) != 0, i % 2 == 1) << "report " << i;
    }
}

// The rest of a report arrives just after the reader found the devices empty, and the reader is then held up for
// longer than a report's window: the report is only complete once what is waiting has been read.
// The window is real time: a reader that the machine itself holds up for 1 ms between two of its reads rightly closes
// the report, so the scenario has a few tries. A reader that closes it for the stall fails every one.
TEST(DeviceLoopTest, AReportIsNotClosedWhileTheRestOfItIsWaiting)
{
    constexpr int kTries = 5;
    std::string outcome;
    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        Rig rig("preempted");
        ASSERT_TRUE(rig.open()) << rig.source->failureReason();
        ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
        {
            // Stamped now, as the driver does: the window counts from the first part's stamp.
            const double now = rig.driver->wallNow();
            std::lock_guard<std::mutex> lock(rig.driver->mutex);
            rig.driver->queueLocked({keyAt(now, XWII_KEY_A, 1), 0, 0, false});
            rig.driver->arriveWhenEmpty = {accelAt(now + 0.000012, 0, 0, 104), irAt(now + 0.000025, {{321, 400}})};
            rig.driver->emptyStallMs = static_cast<int>(2000 * DeviceReportAssembler::kWindowSeconds);
            rig.driver->signal();
        }
        ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty(); }));
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        const RemoteReport& r = rig.sink.reports.front();
        ASSERT_TRUE(r.buttons & RemoteButtonA);
        if (r.ir[0].visible && r.ir[0].rawX == 321)
            return;
        outcome = "the keys went out without the rest of their report";
    }
    ADD_FAILURE() << outcome << ", in each of " << kTries << " tries";
}

// The camera's set-up waits for the remote's answers (up to a second per write, several writes). Meanwhile the
// buttons must keep coming, and closing must not wait for it.
TEST(DeviceLoopTest, ASlowCameraSetUpStallsNeitherTheButtonsNorClose)
{
    Rig rig("slowcamera");
    rig.driver->gate = XWII_IFACE_IR;
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    {
        std::unique_lock<std::mutex> lock(rig.driver->mutex);
        ASSERT_TRUE(
            rig.driver->opened.wait_for(lock, std::chrono::seconds(5), [&] { return rig.driver->blockedOpens > 0; }));
    }
    rig.driver->push(keyAt(1.0, XWII_KEY_A, 1));
    const bool buttons = rig.sink.waitFor(
        [&] { return !rig.sink.reports.empty() && (rig.sink.reports.back().buttons & RemoteButtonA) != 0; });
    auto closing = std::async(std::launch::async, [&] { rig.source->close(); });
    const bool closed = closing.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    rig.driver->openGate();
    closing.wait();
    EXPECT_TRUE(buttons) << "the buttons waited for the camera";
    EXPECT_TRUE(closed) << "close() waited for the camera";
}

// The reader fell behind, the kernel's buffer overflowed and dropped the frame in which the dot went away. The
// library sends its cached slots with the stamp of the newest event twice (for the overflow marker and for the
// rest of the newest frame, which moved slot 1 only), and keeps sending the stale slot 0 afterwards.
TEST(DeviceLoopTest, AnOverflowIsAnsweredWithTheKernelsCurrentAxes)
{
    Rig rig("overflow");
    rig.driver->axesKnown = true;
    rig.driver->irAxes[0] = {500, 400, 0};
    for (int i = 1; i < 4; ++i)
        rig.driver->irAxes[i] = {1023, 1023, 0};
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR));
    rig.driver->push(irAt(70.0, {{500, 400}}));
    ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.reports.empty() && rig.sink.reports.back().ir[0].visible; }));
    {
        std::lock_guard<std::mutex> lock(rig.driver->mutex);
        rig.driver->irAxes[0] = {1023, 1023, 0};
        rig.driver->irAxes[1] = {610, 380, 0};
    }
    testing::internal::CaptureStderr();
    rig.driver->push(
        {irAt(70.2, {{500, 400}}), irAt(70.2, {{500, 400}, {610, 380}}), irAt(70.21, {{500, 400}, {611, 380}})});
    const bool arrived =
        rig.sink.waitFor([&] { return !rig.sink.reports.empty() && rig.sink.reports.back().ir[1].rawX == 611; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(arrived);
    EXPECT_NE(log.find("read again"), std::string::npos) << log;
    std::lock_guard<std::mutex> lock(rig.sink.mutex);
    const RemoteReport& r = rig.sink.reports.back();
    EXPECT_FALSE(r.ir[0].visible) << "a ghost dot";
    EXPECT_TRUE(r.ir[1].visible);
}

// The MotionPlus stops sending while its interface stays open: its last rates must not be integrated for ever.
TEST(DeviceLoopTest, MotionPlusRatesAreZeroedWhenTheSamplesStop)
{
    Rig rig("mpsilence");
    rig.driver->inputDevices |= XWII_IFACE_MOTION_PLUS;
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    double t = 50.0;
    const int bias = 120;
    enableMotionPlus(rig, t, bias);
    const int turning = bias + static_cast<int>(50 * kMotionPlusUnitsPerDegree);
    std::vector<xwii_event> turn;
    for (int i = 0; i < 5; ++i, t += 0.01)
        turn.push_back(motionPlusAt(t, turning, bias, bias));
    rig.driver->push(turn);
    std::size_t turned = 0;
    ASSERT_TRUE(rig.sink.waitFor(
        [&]
        {
            for (std::size_t i = 0; i < rig.sink.reports.size(); ++i)
                if (std::fabs(rig.sink.reports[i].motionPlus[0] + 50) < 0.1f)
                    turned = i;
            return turned != 0;
        }));
    // No further event at all.
    EXPECT_TRUE(rig.sink.waitFor(
        [&]
        {
            for (std::size_t i = turned + 1; i < rig.sink.reports.size(); ++i)
                if (isZeroRates(rig.sink.reports[i]))
                    return true;
            return false;
        }));
}

// The real-time clock of the stamps is set back an hour (NTP at boot) while the MotionPlus settles: the wait for
// its bias must not last that hour.
TEST(DeviceLoopTest, AClockStepKeepsNoGyroscopeWaiting)
{
    Rig rig("clockstep");
    rig.driver->inputDevices |= XWII_IFACE_MOTION_PLUS;
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.detected == 1; }));
    rig.source->enableMotionPlus();
    ASSERT_TRUE(rig.driver->waitReading(XWII_IFACE_MOTION_PLUS));
    double t = 50.0;
    std::vector<xwii_event> before, after;
    for (int i = 0; i < 60; ++i, t += 0.01)
        before.push_back(motionPlusAt(t, 120, 120, 120));
    rig.driver->push(before);
    ASSERT_TRUE(rig.driver->waitDrained());
    {
        std::lock_guard<std::mutex> lock(rig.driver->mutex);
        rig.driver->wallStep -= 3600;
    }
    t -= 3600;
    for (int i = 0; i < 150; ++i, t += 0.01)
        after.push_back(motionPlusAt(t, 120, 120, 120));
    rig.driver->push(after);
    EXPECT_TRUE(rig.sink.waitFor([&] { return rig.sink.enabled == 1; }));
}

// The LEDs may become writable later (the udev rule applied at install time): a failed write is tried again.
TEST(DeviceLoopTest, LedsThatCannotBeSetAreTriedAgain)
{
    Rig rig("leds");
    rig.driver->ledResults = {-EACCES, -EACCES, -EACCES, -EACCES, -EACCES};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    rig.source->setLeds(0x0E);
    EXPECT_TRUE(eventually(
        [&]
        {
            std::lock_guard<std::mutex> lock(rig.driver->mutex);
            bool state[5] = {};
            bool written[5] = {};
            for (const auto& led : rig.driver->leds)
            {
                state[led.first] = led.second;
                written[led.first] = true;
            }
            return written[1] && written[2] && written[3] && written[4] && !state[1] && state[2] && state[3] &&
                   state[4];
        }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot set the Wii Remote's LEDs"), std::string::npos) << log;
}
// The battery is read at connection and then again and again on the set-up thread; each level that could be read
// reaches the kit through the reading thread, a failed read is skipped, and a remote without the power supply class
// simply never reports one.
TEST(DeviceBattery, ReadAtConnectionAndThenInTurn)
{
    Rig rig("battery");
    rig.driver->batteryLevels = {80, -EIO, 9};
    // Only the newest level waits for the reading thread: turns far enough apart that a busy machine takes each.
    rig.source->setBatteryInterval(0.25);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.batteries.size() >= 3; }));
    {
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        EXPECT_EQ(rig.sink.batteries[0], 80) << "the first reading comes at connection";
        EXPECT_EQ(rig.sink.batteries[1], 9) << "the failed reading is skipped";
        EXPECT_EQ(rig.sink.batteries[2], 9);
    }

    Rig silent("battery-none");
    silent.source->setBatteryInterval(0.02);
    ASSERT_TRUE(silent.open());
    EXPECT_TRUE(eventually(
        [&]
        {
            std::lock_guard<std::mutex> lock(silent.driver->mutex);
            return silent.driver->batteryReads >= 3;
        }));
    std::lock_guard<std::mutex> lock(silent.sink.mutex);
    EXPECT_TRUE(silent.sink.batteries.empty());
}

namespace
{
using MotorWrites = std::vector<FakeDriver::MotorWrite>;

// Feeds `count` accelerometer reports from `t` on and waits until they have reached the kit.
bool feedReports(Rig& rig, double& t, int count)
{
    std::size_t before;
    {
        std::lock_guard<std::mutex> lock(rig.sink.mutex);
        before = rig.sink.reports.size();
    }
    for (int i = 0; i < count; ++i, t += 0.01)
        rig.driver->push(accelAt(t, i % 3, 0, 104));
    return rig.sink.waitFor([&] { return rig.sink.reports.size() >= before + static_cast<std::size_t>(count); });
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// The reading thread times the pulse itself: the motor goes off at the pulse's end, and requests while it runs
// are ignored (one that stacked or extended the pulse would keep the motor on for half a minute).
TEST(DeviceRumble, APulseEndsOnTimeAndRequestsDuringItChangeNothing)
{
    Rig rig("rumble-pulse");
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    const double asked = monotonicSeconds();
    rig.source->rumble(0.5);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return !writes.empty(); }));
    rig.source->rumble(30);
    rig.source->rumble(0.2);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return writes.size() >= 2; }))
        << "the motor is still on";
    double t = 1.0;
    ASSERT_TRUE(feedReports(rig, t, 3));
    const MotorWrites writes = rig.driver->motorWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[0].on);
    EXPECT_FALSE(writes[1].on);
    EXPECT_EQ(writes[0].result, 0);
    EXPECT_EQ(writes[1].result, 0);
    EXPECT_GE(writes[1].at - asked, 0.5) << "not before its time";
}

// A stop ends the pulse at once and the next request starts a new one; close leaves the motor off before it lets
// go of the remote.
TEST(DeviceRumble, AStopOrCloseSwitchesTheMotorOffAtOnce)
{
    Rig rig("rumble-stop");
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    rig.source->rumble(30);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return writes.size() == 1; }));
    rig.source->rumble(0);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return writes.size() == 2; }))
        << "the stop did not switch the motor off";
    rig.source->rumble(30);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return writes.size() == 3; }));
    rig.source->close();
    const MotorWrites writes = rig.driver->motorWrites();
    ASSERT_EQ(writes.size(), 4u);
    const bool expected[4] = {true, false, true, false};
    for (std::size_t i = 0; i < writes.size(); ++i)
    {
        EXPECT_EQ(writes[i].on, expected[i]) << "write " << i;
        EXPECT_EQ(writes[i].result, 0) << "write " << i;
    }
}

// Requests while the source is closed are dropped, and a lost remote has nothing left to switch off.
TEST(DeviceRumble, NothingReachesAClosedOrLostRemote)
{
    Rig rig("rumble-lost");
    rig.driver->batteryLevels = {80};
    rig.source->rumble(30);
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    // The battery reading wakes the reading thread: a request kept from before the open would be taken then.
    ASSERT_TRUE(rig.sink.waitFor([&] { return !rig.sink.batteries.empty(); }));
    double t = 1.0;
    ASSERT_TRUE(feedReports(rig, t, 2));
    EXPECT_TRUE(rig.driver->motorWrites().empty()) << "a request from before the open ran the motor";

    rig.source->rumble(30);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return writes.size() == 1; }));
    rig.driver->inputDevices = 0;
    rig.driver->push(driverEvent(kXwiiEventGone, t), ~0u, true);
    ASSERT_TRUE(rig.sink.waitFor([&] { return rig.sink.lost; }));
    rig.source->close();
    rig.source->rumble(30);
    EXPECT_EQ(rig.driver->motorWrites().size(), 1u) << "written to a lost remote";
}

// After the library closed the core interface (a read error) the source opens it again, for writing: the motor
// still answers.
TEST(DeviceRumble, TheMotorAnswersAfterTheCoreIsReopened)
{
    Rig rig("rumble-reopen");
    ASSERT_TRUE(rig.open()) << rig.source->failureReason();
    rig.driver->push(driverEvent(XWII_EVENT_WATCH, 0), XWII_IFACE_CORE, true);
    ASSERT_TRUE(rig.driver->waitDrained());
    double t = 1.0;
    ASSERT_TRUE(feedReports(rig, t, 1));
    rig.source->rumble(30);
    ASSERT_TRUE(rig.driver->waitMotor([](const MotorWrites& writes) { return !writes.empty(); }));
    EXPECT_EQ(rig.driver->motorWrites().front().result, 0);
}

// A motor that cannot be written (no write access to the remote's input device, or a write that fails) is told
// once per connection and not asked again and again; the remote's reports go on.
TEST(DeviceRumble, AMotorThatCannotBeWrittenIsToldOnceAndReportsGoOn)
{
    struct Case
    {
        const char* what;
        bool writable;
        int result; ///< of every motor write that reaches the device
        const char* told;
    };
    const Case cases[] = {
        {"read only", false, 0,
         "the Wii Remote cannot rumble (no write access to its input device; see the udev rule)"},
        {"write fails", true, -EIO, "the Wii Remote cannot rumble (Input/output error)"},
    };
    for (const Case& c : cases)
    {
        Rig rig(std::string("rumble-fails-") + (c.writable ? "write" : "read"));
        rig.driver->coreWritable = c.writable;
        rig.driver->motorResults = std::deque<int>(100, c.result);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(rig.open()) << c.what << ": " << rig.source->failureReason();
        double t = 1.0;
        for (int pulse = 0; pulse < 2; ++pulse)
        {
            const double asked = monotonicSeconds();
            rig.source->rumble(30);
            ASSERT_TRUE(rig.driver->waitMotor([&](const MotorWrites& writes)
                                              { return !writes.empty() && writes.back().at >= asked; }))
                << c.what;
            // Reports keep coming while the motor fails, during the pulse and after it; one at a time, so that the
            // reading thread goes round once for each.
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(feedReports(rig, t, 1)) << c.what;
            rig.source->rumble(0);
            ASSERT_TRUE(feedReports(rig, t, 10)) << c.what;
        }
        const MotorWrites writes = rig.driver->motorWrites();
        EXPECT_LE(writes.size(), 4u) << c.what << ": asked again and again";
        for (const FakeDriver::MotorWrite& write : writes)
            EXPECT_NE(write.result, 0) << c.what;

        // A new connection tells it again.
        rig.source->close();
        ASSERT_TRUE(rig.open()) << c.what;
        rig.source->rumble(0.05);
        const std::size_t before = writes.size();
        ASSERT_TRUE(rig.driver->waitMotor([&](const MotorWrites& all) { return all.size() > before; })) << c.what;
        rig.source->close();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(occurrences(log, c.told), 2u) << c.what << ": " << log;
    }
}
