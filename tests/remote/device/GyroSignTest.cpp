// A MotionPlus that reports its turns the opposite way round, told from the remote's own data and corrected within
// a few turns; the sense kept beside the accelerometer's calibration.

#include "tests/remote/SimulatedSession.h"

#include "remote/device/AccelCalibration.h"
#include "remote/device/GyroSign.h"
#include "remote/trace/DeviceReplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
remotesim::Key pitched(double t, double pitch)
{
    remotesim::Key key;
    key.t = t;
    key.pitch = pitch;
    return key;
}
} // namespace

// The nose raised and lowered again and again, each turn ending at rest: a unit of the opposite sense is corrected
// after kTurnsToFlip turns, once, and the next turn goes the hand's way; a unit of the usual sense is left alone.
TEST(GyroSignTest, AnOppositeMotionPlusIsCorrectedWithinAFewTurns)
{
    ASSERT_EQ(GyroSignCheck::kTurnsToFlip, 3);
    std::vector<remotesim::Key> keys{pitched(0, 0), pitched(3, 0)};
    for (int turn = 1; turn <= 4; ++turn)
    {
        const double start = keys.back().t;
        keys.push_back(pitched(start + 0.3, turn % 2 ? 40 : 0));
        keys.push_back(pitched(start + 1.3, turn % 2 ? 40 : 0));
    }
    const double thirdTurnEnded = 3 + 3 * 1.3;
    for (double sense : {-1.0, 1.0})
    {
        remotesim::Desk desk;
        desk.gyroSign = sense;
        const auto samples = remotesim::simulate(keys, desk);
        std::stringstream recording;
        remotesim::writeDeviceRecording(recording, samples, desk);
        auto replay = std::make_shared<DeviceRecordingReplay>(parseDeviceRecording(recording, "simulated"), false);
        testing::internal::CaptureStderr();
        const auto frames = replayWithTruth(replay, samples);
        const std::string log = testing::internal::GetCapturedStderr();

        const std::string corrected = "Zelvane: remote gyroscope sign corrected\n";
        EXPECT_EQ(log.find(corrected) != std::string::npos, sense < 0) << "sense " << sense << ": " << log;
        EXPECT_EQ(log.find(corrected), log.rfind(corrected)) << "once";
        std::vector<SimulatedFrame> first, last;
        for (const SimulatedFrame& f : frames)
            (f.t < 3 + 1.3 ? first : f.t > thirdTurnEnded ? last : first).push_back(f);
        const GyroTurns before = gyroTurns(first);
        const GyroTurns after = gyroTurns(last);
        ASSERT_GT(after.truth.length(), 15);
        EXPECT_LT((after.program - after.truth).length(), 0.15 * after.truth.length())
            << "sense " << sense << ": the fourth turn, " << after.truth << " degrees, went " << after.program;
        if (sense < 0)
        {
            EXPECT_GT((before.program - before.truth).length(), before.truth.length()) << "the first turn went wrong";
        }
    }
}

// The sense is kept with the calibration; files from before have none and mean the usual sense.
TEST(GyroSignTest, KeptBesideTheAccelerometerCalibration)
{
    const std::string path = testing::TempDir() + "zelvane-gyrosign-" + std::to_string(getpid()) + ".calibration";
    std::string error;
    ASSERT_TRUE(saveCalibration(path, "00:11:22:33:44:55", {}, AccelCalibration(), error, -1)) << error;
    int sign = 0;
    loadCalibration(path, error, &sign);
    EXPECT_EQ(error, "");
    EXPECT_EQ(sign, -1);

    std::ofstream(path) << R"({"zelvane-accel-calibration": 1, "poses": []})";
    loadCalibration(path, error, &sign);
    EXPECT_EQ(error, "");
    EXPECT_EQ(sign, 1);

    std::ofstream(path) << R"({"zelvane-accel-calibration": 1, "poses": [], "gyroSign": 2})";
    loadCalibration(path, error, &sign);
    EXPECT_NE(error.find("gyroSign must be 1 or -1"), std::string::npos) << error;
    std::remove(path.c_str());
}
