// The pure parts of the device layer: assembling reports, IR slot visibility, the axis seed, the accelerometer
// calibration and its file.

#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/AccelCalibration.h"
#include "remote/device/DeviceReport.h"
#include "remote/kit/Wiimote.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
struct Expected
{
    bool accel;
    bool ir;
    bool motionPlus;
    std::uint16_t buttons;
};

double stampSeconds(const xwii_event& event)
{
    return static_cast<double>(event.time.tv_sec) + static_cast<double>(event.time.tv_usec) * 1e-6;
}

std::vector<RemoteReport> assemble(const std::vector<xwii_event>& events, unsigned carried)
{
    DeviceReportAssembler assembler;
    assembler.setCarriedParts(carried);
    std::vector<RemoteReport> reports;
    for (const xwii_event& event : events)
    {
        float raw[3];
        if (assembler.add(event, stampSeconds(event), 0.0, reports, raw) == DeviceEventKind::MotionPlus)
            assembler.setMotionPlusRates(raw);
    }
    assembler.close(reports);
    return reports;
}
} // namespace

// The driver sends one Bluetooth report as up to four input devices' packets, microseconds apart, each with its
// own stamp (keys may be several events of one stamp); reports follow about 10 ms apart.
TEST(DeviceReportAssemblerTest, OneReportPerBluetoothReport)
{
    const unsigned all = PartAccel | PartIr;
    struct Case
    {
        const char* what;
        std::vector<xwii_event> events;
        unsigned carried;
        std::vector<Expected> reports;
    };
    const Case cases[] = {
        {"keys, accelerometer, IR and MotionPlus of one report",
         {keyAt(5.000000, XWII_KEY_A, 1), keyAt(5.000000, XWII_KEY_B, 1), accelAt(5.000012, 1, 2, 104),
          irAt(5.000020, {{400, 300}}), motionPlusAt(5.000031, 100, 0, 0)},
         all,
         {{true, true, true, RemoteButtonA | RemoteButtonB}}},
        {"three reports 10 ms apart, each with whatever changed",
         {accelAt(1.000, 0, 0, 104), irAt(1.000010, {{10, 20}}), irAt(1.010, {{11, 20}}), keyAt(1.020, XWII_KEY_A, 1),
          accelAt(1.020010, 0, 1, 104)},
         all,
         {{true, true, false, 0}, {true, true, false, 0}, {true, true, false, RemoteButtonA}}},
        {"a part that reports again starts the next report, even within the window",
         {accelAt(2.0, 0, 0, 104), accelAt(2.001, 0, 0, 105)},
         all,
         {{true, false, false, 0}, {true, false, false, 0}}},
        {"an event later than the window after the first starts the next report",
         {accelAt(3.0, 0, 0, 104), irAt(3.005, {{1, 1}})},
         all,
         {{true, false, false, 0}, {true, true, false, 0}}},
        {"a part that has never reported is not carried; closed interfaces are never carried",
         {keyAt(4.0, XWII_KEY_HOME, 1), accelAt(4.010, 3, 3, 100), keyAt(4.020, XWII_KEY_HOME, 0)},
         PartAccel,
         {{false, false, false, RemoteButtonHome}, {true, false, false, RemoteButtonHome}, {true, false, false, 0}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<RemoteReport> reports = assemble(c.events, c.carried);
        ASSERT_EQ(reports.size(), c.reports.size()) << c.what;
        for (std::size_t i = 0; i < reports.size(); ++i)
        {
            EXPECT_TRUE(reports[i].hasButtons) << c.what << ", report " << i;
            EXPECT_EQ(reports[i].hasAccel, c.reports[i].accel) << c.what << ", report " << i;
            EXPECT_EQ(reports[i].hasIr, c.reports[i].ir) << c.what << ", report " << i;
            EXPECT_EQ(reports[i].hasMotionPlus, c.reports[i].motionPlus) << c.what << ", report " << i;
            EXPECT_EQ(reports[i].buttons, c.reports[i].buttons) << c.what << ", report " << i;
        }
    }
}

// The driver sends a report's parts in a fixed order (keys, accelerometer, IR, extension): once the last part the
// remote sends with each report is in, nothing more can come and the report need not wait.
TEST(DeviceReportAssemblerTest, AReportIsCompleteOnceItsLastCarriedPartIsIn)
{
    struct Case
    {
        const char* what;
        unsigned carried;
        std::vector<xwii_event> events;
        std::vector<bool> completeAfter; ///< after each event
    };
    const Case cases[] = {
        {"accelerometer and IR open",
         PartAccel | PartIr,
         {keyAt(1.0, XWII_KEY_A, 1), accelAt(1.000012, 0, 0, 104), irAt(1.000025, {{1, 2}})},
         {false, false, true}},
        {"IR unchanged: only silence closes it", PartAccel | PartIr, {accelAt(2.0, 0, 0, 104)}, {false}},
        {"only the accelerometer open",
         PartAccel,
         {keyAt(3.0, XWII_KEY_A, 1), accelAt(3.000012, 0, 0, 104)},
         {false, true}},
        {"the MotionPlus comes last",
         PartAccel | PartIr | PartMotionPlus,
         {irAt(4.0, {{1, 2}}), motionPlusAt(4.00001, 1, 2, 3)},
         {false, true}},
        {"nothing but the keys", 0, {keyAt(5.0, XWII_KEY_B, 1)}, {true}},
    };
    for (const Case& c : cases)
    {
        DeviceReportAssembler assembler;
        assembler.setCarriedParts(c.carried);
        std::vector<RemoteReport> reports;
        for (std::size_t i = 0; i < c.events.size(); ++i)
        {
            float raw[3];
            assembler.add(c.events[i], stampSeconds(c.events[i]), 0.0, reports, raw);
            EXPECT_EQ(assembler.complete(), c.completeAfter[i]) << c.what << ", after event " << i;
        }
        EXPECT_TRUE(reports.empty()) << c.what;
    }
}

TEST(DeviceReportAssemblerTest, ReportTimeIsTheFirstEventsReceiptAndStateCarriesOver)
{
    DeviceReportAssembler assembler;
    assembler.setCarriedParts(PartAccel | PartIr);
    std::vector<RemoteReport> reports;
    float raw[3];
    assembler.add(irAt(1.0, {{500, 400}, {600, 400}}), 1.0, 7.25, reports, raw);
    assembler.add(accelAt(1.000015, 0, 0, 104), 1.000015, 7.26, reports, raw);
    EXPECT_TRUE(assembler.pending());
    EXPECT_DOUBLE_EQ(assembler.pendingSince(), 7.25);
    assembler.add(accelAt(1.010, 0, 0, 52), 1.010, 7.3, reports, raw);
    assembler.close(reports);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_DOUBLE_EQ(reports[0].t, 7.25);
    EXPECT_DOUBLE_EQ(reports[1].t, 7.3);
    EXPECT_TRUE(reports[1].ir[1].visible) << "the dots of the report before are still current";
    EXPECT_EQ(reports[1].ir[1].rawX, 600);
    EXPECT_FLOAT_EQ(reports[1].accel[2], 0.5f);
    EXPECT_FALSE(assembler.pending());
}

// The IR axes have fuzz 2: the input core turns a dot that vanished at x = 1020..1022 into (1021 or 1022, 1023).
TEST(DeviceIrTest, OnlyPositionsInsideTheImageAreDots)
{
    struct Case
    {
        int x, y;
        bool visible;
    };
    const Case cases[] = {{400, 380, true},    {1023, 767, true},   {0, 767, true},    {1023, 1023, false},
                          {1021, 1023, false}, {1022, 1023, false}, {500, 768, false}, {0, 0, false}};
    for (const Case& c : cases)
    {
        RemoteReport report;
        report.ir[0] = {true, 12, 34};
        float raw[3];
        translateDeviceEvent(irAt(1.0, {{c.x, c.y}}), report, raw);
        EXPECT_EQ(report.ir[0].visible, c.visible) << c.x << ", " << c.y;
        EXPECT_EQ(report.ir[0].rawX, c.visible ? c.x : 12) << "no clamping; an empty slot keeps its last position";
        EXPECT_EQ(report.ir[0].rawY, c.visible ? c.y : 34);
    }
}

// An axis whose cache differs from the kernel is stale: an event still showing the stale value asks the kernel (an
// axis may come back to that very value), one that moved off it is the library's cache right again.
TEST(DeviceStaleAxesTest, StaleAxesTakeTheKernelsValueUntilTheCacheIsRightAgain)
{
    struct Step
    {
        const char* what;
        int eventX, eventY;   ///< the library's event (its cache)
        int kernelX, kernelY; ///< the kernel's values when asked; kernelX INT_MIN: they cannot be read
        int seenX, seenY;     ///< after the repair
        int asks;             ///< kernel reads so far
    };
    // Started as at open: cache zeros, kernel x -8, y 20, z 0.
    const Step steps[] = {
        {"unchanged axes read the kernel's", 0, 0, -8, 20, -8, 20, 1},
        {"the kernel cannot answer: its values at the start", 0, 0, INT_MIN, 0, -8, 20, 2},
        {"x moved: the cache took it", 5, 0, -8, 20, 5, 20, 3},
        {"x is the cache's once it moved, back at zero too", 0, 0, 0, 20, 0, 20, 4},
        {"y came back to the cached zero: the kernel says so", 0, 0, 0, 0, 0, 0, 5},
        {"nothing stale: the kernel is not asked", 0, 7, 3, 3, 0, 7, 5},
    };
    StaleAxes axes;
    xwii_event_abs atOpen[4] = {};
    atOpen[0] = {-8, 20, 0};
    axes.start(atOpen, 1);
    int asks = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        xwii_event event = accelAt(1.0, step.eventX, step.eventY, 0);
        axes.apply(event.v.abs, 1,
                   [&](xwii_event_abs* values)
                   {
                       ++asks;
                       if (step.kernelX == INT_MIN)
                           return false;
                       values[0] = {step.kernelX, step.kernelY, 0};
                       return true;
                   });
        EXPECT_EQ(event.v.abs[0].x, step.seenX);
        EXPECT_EQ(event.v.abs[0].y, step.seenY);
        EXPECT_EQ(asks, step.asks);
    }
    EXPECT_FALSE(axes.any());
}

// The kernel's key state as the kit's buttons, as the key events would have left them.
TEST(DeviceStaleAxesTest, HeldKeysBecomeTheKitsButtons)
{
    EXPECT_EQ(heldKitButtons(0), 0);
    EXPECT_EQ(heldKitButtons((1u << XWII_KEY_A) | (1u << XWII_KEY_HOME) | (1u << XWII_KEY_LEFT)),
              RemoteButtonA | RemoteButtonHome | RemoteButtonLeft);
    EXPECT_EQ(heldKitButtons(1u << XWII_KEY_X), 0) << "a classic controller's key is not the remote's";
}

namespace
{
// A remote with its own zero and scale resting in a pose (gravity direction in remote axes).
struct SimulatedAccelerometer
{
    double zero[3] = {9, -7, 13};
    double scale[3] = {99, 108, 101};

    void rest(AccelCalibrationLearner& learner, double& t, double gx, double gy, double gz) const
    {
        const double g[3] = {gx, gy, gz};
        const double length = std::sqrt(gx * gx + gy * gy + gz * gz);
        for (int i = 0; i < 80; ++i, t += 0.01)
        {
            int counts[3];
            for (int k = 0; k < 3; ++k)
                counts[k] = static_cast<int>(std::lround(zero[k] + scale[k] * g[k] / length + (i % 3) - 1));
            learner.add(t, counts);
        }
        // Picked up and moved to the next pose.
        const int moving[3] = {200, -150, 300};
        learner.add(t, moving);
        t += 0.01;
    }

    // Worst error of |g| over the six axis poses and two tilted ones with the given calibration.
    double worstError(const AccelCalibration& c) const
    {
        const double poses[8][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0},     {-1, 0, 0},
                                    {0, 1, 0}, {0, -1, 0}, {0.6, 0, 0.8}, {0, -0.6, 0.8}};
        double worst = 0;
        for (const auto& pose : poses)
            for (int k = 0; k < 3; ++k)
            {
                const double counts = zero[k] + scale[k] * pose[k];
                const double g = (counts - c.zero[k]) / c.countsPerG[k];
                worst = std::max(worst, std::fabs(g - pose[k]));
            }
        return worst;
    }
};
} // namespace

TEST(AccelCalibrationTest, RestsInSeveralOrientationsGiveZeroAndScale)
{
    const SimulatedAccelerometer remote;
    AccelCalibrationLearner learner;
    EXPECT_GT(remote.worstError(learner.calibration()), 0.05) << "the fixed 104 counts per g is off for this remote";

    double t = 100.0;
    remote.rest(learner, t, 0, 0, 1); // flat
    remote.rest(learner, t, 1, 0, 0); // on its side
    const double afterTwo = remote.worstError(learner.calibration());
    remote.rest(learner, t, 0, 0, -1);
    remote.rest(learner, t, -1, 0, 0);
    remote.rest(learner, t, 0, 1, 0);
    remote.rest(learner, t, 0, -1, 0);
    remote.rest(learner, t, 0.6, 0, 0.8);
    const double afterAll = remote.worstError(learner.calibration());
    EXPECT_LT(afterAll, 0.02);
    EXPECT_LT(afterAll, afterTwo);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(learner.calibration().zero[k], remote.zero[k], 2.0) << k;
        EXPECT_NEAR(learner.calibration().countsPerG[k], remote.scale[k], 2.0) << k;
    }
}

TEST(AccelCalibrationTest, StillnessAwayFromOneGIsNoRestAndMovementNeverIs)
{
    AccelCalibrationLearner learner;
    double t = 0;
    // Held still in a steady 1.6 g turn.
    for (int i = 0; i < 100; ++i, t += 0.01)
    {
        const int counts[3] = {0, 0, 166};
        EXPECT_FALSE(learner.add(t, counts));
    }
    // Shaken around 1 g.
    for (int i = 0; i < 100; ++i, t += 0.01)
    {
        const int counts[3] = {(i % 2) * 10, 0, 104};
        EXPECT_FALSE(learner.add(t, counts));
    }
    EXPECT_TRUE(learner.poses().empty());
}

// The input core passes on only changes: a remote lying still may fall silent until it is picked up.
TEST(AccelCalibrationTest, ASilentRestLastsUntilTheNextEvent)
{
    AccelCalibrationLearner learner;
    const int flat[3] = {4, -3, 110};
    const int nudged[3] = {5, -3, 110};
    const int lifted[3] = {60, 40, 150};
    learner.add(10.0, flat);
    learner.add(10.05, nudged);
    EXPECT_TRUE(learner.poses().empty());
    EXPECT_TRUE(learner.add(12.0, lifted)) << "two seconds without an event were a rest";
    ASSERT_EQ(learner.poses().size(), 1u);
    EXPECT_NEAR(learner.poses()[0].counts[0], 5.0, 0.05) << "each value weighs as long as it stood";
    EXPECT_DOUBLE_EQ(learner.poses()[0].counts[2], 110.0);
}

TEST(AccelCalibrationTest, FolderFileRoundTripAndBadFiles)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zelvane-calibration-test";
    std::filesystem::remove_all(folder);
    const std::string path = calibrationPath((folder / "new").string(), "00:1F:32:AA:BB:CC");
    EXPECT_EQ(std::filesystem::path(path).filename(), "remote-00-1f-32-aa-bb-cc.calibration");

    std::string error;
    EXPECT_TRUE(loadCalibration(path, error).empty());
    EXPECT_TRUE(error.empty()) << "no file yet is no error";

    std::vector<AccelCalibrationLearner::Pose> poses(2);
    poses[0].counts[2] = 110.5;
    poses[0].weight = 3;
    poses[1].counts[0] = -98;
    poses[1].weight = 1;
    ASSERT_TRUE(saveCalibration(path, "00:1F:32:AA:BB:CC", poses, fitAccelCalibration(poses), error)) << error;
    const auto loaded = loadCalibration(path, error);
    ASSERT_EQ(loaded.size(), 2u) << error;
    EXPECT_DOUBLE_EQ(loaded[0].counts[2], 110.5);
    EXPECT_EQ(loaded[0].weight, 3);
    EXPECT_DOUBLE_EQ(loaded[1].counts[0], -98);

    for (const char* bad :
         {"", "{\"zelvane-accel-calibration\": 1, \"poses\": [{\"counts\": [1, 2], \"weight\": 1}]}",
          "{\"zelvane-accel-calibration\": 2, \"poses\": []}", "not json",
          "{\"zelvane-accel-calibration\": 1, \"poses\": [{\"counts\": [1, 2, 1e9], \"weight\": 1}]}",
          // Numbers beyond an int must be refused, not converted (2^32 + 1 would wrap to 1).
          "{\"zelvane-accel-calibration\": 4294967297, \"poses\": [{\"counts\": [1, 2, 3], \"weight\": 1}]}",
          "{\"zelvane-accel-calibration\": 1, \"poses\": [{\"counts\": [1, 2, 3], \"weight\": 4294967297}]}",
          "{\"zelvane-accel-calibration\": 1, \"poses\": [{\"counts\": [1, 2, 3], \"weight\": 1e300}]}",
          "{\"zelvane-accel-calibration\": 1.5, \"poses\": []}"})
    {
        std::ofstream(path, std::ios::trunc) << bad;
        EXPECT_TRUE(loadCalibration(path, error).empty()) << bad;
        EXPECT_NE(error.find(path), std::string::npos) << bad;
    }
    std::filesystem::remove_all(folder);
}

// The file is written aside and renamed into place. The aside file must be a new one of our own: not a link an
// attacker or a mistake left there, and not another program's file being written at the same moment.
TEST(AccelCalibrationTest, SavingWritesThroughNoLinkAndIntoNoOtherWritersFile)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "zelvane-calibration-aside";
    std::vector<AccelCalibrationLearner::Pose> poses(1);
    poses[0].counts[2] = 104;
    poses[0].weight = 2;
    struct Case
    {
        const char* what;
        bool link; ///< a link to another file, else another writer's file
    };
    for (const Case& c : {Case{"a link where a fixed aside name would be", true},
                          Case{"another program's file where a fixed aside name would be", false}})
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string path = calibrationPath(folder.string(), "00:1F:32:AA:BB:CC");
        const std::filesystem::path other = folder / "other";
        std::ofstream(other) << "keep me";
        for (const char* aside : {".new", ".tmp", "~"})
        {
            if (c.link)
                std::filesystem::create_symlink(other, path + aside);
            else
                std::ofstream(path + aside) << "keep me";
        }
        std::string error;
        ASSERT_TRUE(saveCalibration(path, "00:1F:32:AA:BB:CC", poses, fitAccelCalibration(poses), error))
            << c.what << ": " << error;
        const auto loaded = loadCalibration(path, error);
        ASSERT_EQ(loaded.size(), 1u) << c.what << ": " << error;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << c.what;
        std::ifstream in(other);
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, "keep me") << c.what;
        for (const char* aside : {".new", ".tmp", "~"})
            if (!c.link)
            {
                std::ifstream asideIn(path + aside);
                std::getline(asideIn, content);
                EXPECT_EQ(content, "keep me") << c.what << ": " << aside;
            }
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 5u) << c.what << ": the other file, three asides and ours; no aside file of ours is left";
    }
    std::filesystem::remove_all(folder);
}
