// A simulated physical remote's device recording (the driver's own numbers) played through the device layer and the
// program's remote work: quick turns of the hand turn the program's idea of the remote the same way.

#include "tests/remote/SimulatedSession.h"

#include "remote/trace/DeviceReplay.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
remotesim::Key turnPose(double t, double yaw, double pitch, double roll, remotesim::Vec3 hand = {0, 0, 2})
{
    remotesim::Key key;
    key.t = t;
    key.yaw = yaw;
    key.pitch = pitch;
    key.roll = roll;
    key.hand = hand;
    return key;
}

/// The MotionPlus learns its bias at rest after switching on: this long before the motion starts.
constexpr double kTurnSettle = 3.0;
} // namespace

// Quick turns about each of the remote's own axes (the roll with the hand rising, as a twist of the forearm barely
// moves the remote otherwise): while the gyroscopes carry the orientation, the program's turns as the remote does,
// in the remote's own axes.
TEST(DeviceTurnTest, FastTurnsTurnTheOrientationWithTheRemote)
{
    struct Case
    {
        const char* what;
        double yaw, pitch, roll, rise;
    };
    const Case cases[] = {
        {"about z (yaw)", 60, 0, 0, 0}, {"about x (pitch)", 0, 45, 0, 0}, {"about y (roll)", 0, 0, 60, 0.1}};
    for (const Case& c : cases)
    {
        const remotesim::Vec3 raised{0, c.rise, 2};
        const remotesim::Desk desk;
        const auto samples = remotesim::simulate({turnPose(0, 0, 0, 0), turnPose(kTurnSettle, 0, 0, 0),
                                                  turnPose(kTurnSettle + 0.3, c.yaw, c.pitch, c.roll, raised),
                                                  turnPose(kTurnSettle + 1, c.yaw, c.pitch, c.roll, raised)},
                                                 desk);
        std::stringstream recording;
        remotesim::writeDeviceRecording(recording, samples, desk);
        auto replay = std::make_shared<DeviceRecordingReplay>(parseDeviceRecording(recording, "simulated"), false);
        const GyroTurns turns = gyroTurns(replayWithTruth(replay, samples));
        EXPECT_GT(turns.truth.length(), 15) << c.what << ": the gyroscopes carried too little of the turn to judge";
        EXPECT_LT((turns.program - turns.truth).length(), 0.15 * turns.truth.length())
            << c.what << ": the remote turned by " << turns.truth << " degrees, the program by " << turns.program;
    }
}
