// The program's remote work against a simulated physical remote: what the hand does is what the program sees.

#include "tests/remote/SimulatedSession.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using remotesim::Key;

/// The kit's gravity estimate and the MotionPlus settle in this time at rest before a motion starts.
constexpr double kSettle = 1.5;

Key pose(double t, double yaw, double pitch, double roll, remotesim::Vec3 hand = {0, 0, 2})
{
    Key key;
    key.t = t;
    key.yaw = yaw;
    key.pitch = pitch;
    key.roll = roll;
    key.hand = hand;
    return key;
}

const SimulatedFrame& frameAt(const std::vector<SimulatedFrame>& frames, double t)
{
    for (const SimulatedFrame& f : frames)
        if (f.t >= t)
            return f;
    return frames.back();
}
} // namespace

// What the simulator stands for: a real remote's readings in a few poses (accelerometer axes x left, y towards the
// holder, z out of the face; right-handed rates; the camera sees the bar move against the turn, and a roll turns the
// image of the bar, which lies above the middle, about the image's middle).
TEST(SimulatedRemote, ReadsAsARealRemote)
{
    struct Case
    {
        const char* what;
        Key to;
        remotesim::Vec3 accel;    // at rest in the final pose, g
        remotesim::Vec3 rateSign; // signs of the rates during the turn
        int dotShiftX, dotShiftY; // where the bar's image goes: -1, 0, +1 in raw x and y
    };
    const Case cases[] = {
        {"nose to the left", pose(1, 10, 0, 0), {0, 0, 1}, {0, 0, 1}, 1, 0},
        {"nose up", pose(1, 0, 10, 0), {0, -0.1736, 0.9848}, {-1, 0, 0}, 0, -1},
        {"right side down", pose(1, 0, 0, 10), {0.1736, 0, 0.9848}, {0, -1, 0}, -1, 0},
    };
    for (const Case& c : cases)
    {
        remotesim::Desk desk;
        desk.pivot = 0;
        const auto samples = remotesim::simulate({pose(0, 0, 0, 0), c.to}, desk);
        const remotesim::Sample& start = samples.front();
        const remotesim::Sample& middle = samples[samples.size() / 2];
        const remotesim::Sample& end = samples.back();
        EXPECT_NEAR(start.accel.z, 1.0, 1e-6) << "face up";
        EXPECT_NEAR(end.accel.x, c.accel.x, 1e-3) << c.what;
        EXPECT_NEAR(end.accel.y, c.accel.y, 1e-3) << c.what;
        EXPECT_NEAR(end.accel.z, c.accel.z, 1e-3) << c.what;
        const double rates[3] = {middle.rates.x, middle.rates.y, middle.rates.z};
        const double signs[3] = {c.rateSign.x, c.rateSign.y, c.rateSign.z};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rates[i] > 1 ? 1 : rates[i] < -1 ? -1 : 0, signs[i]) << c.what << ", rate " << i;
        ASSERT_TRUE(start.dots[0].visible && start.dots[1].visible && end.dots[0].visible && end.dots[1].visible);
        const int shiftX = (end.dots[0].x + end.dots[1].x) - (start.dots[0].x + start.dots[1].x);
        const int shiftY = (end.dots[0].y + end.dots[1].y) - (start.dots[0].y + start.dots[1].y);
        EXPECT_EQ(shiftX > 10 ? 1 : shiftX < -10 ? -1 : 0, c.dotShiftX) << c.what;
        EXPECT_EQ(shiftY > 10 ? 1 : shiftY < -10 ? -1 : 0, c.dotShiftY) << c.what;
    }
    // About 33 degrees across 1024 pixels: the bar's 20 cm at 2 m are 173 pixels apart.
    remotesim::Desk desk;
    desk.pivot = 0;
    const remotesim::Sample still = remotesim::simulate({pose(0, 0, 0, 0)}, desk).front();
    EXPECT_NEAR(still.dots[1].x - still.dots[0].x, 173, 1);
    EXPECT_EQ(still.dots[0].y, still.dots[1].y);
    EXPECT_GT(still.dots[0].y, 384) << "the bar above the screen shows in the image's upper half";
}

// Rolling the remote about its pointing axis while it points at one spot leaves the pointer there.
TEST(SimulatedRemote, RollWhilePointingLeavesThePointer)
{
    for (double roll : {15.0, 40.0, -30.0})
    {
        const auto frames = replaySimulated({pose(0, 3, -2, 0), pose(kSettle, 3, -2, 0), pose(kSettle + 1, 3, -2, roll),
                                             pose(kSettle + 2.5, 3, -2, roll)});
        const SimulatedFrame& before = frameAt(frames, kSettle);
        const SimulatedFrame& after = frames.back();
        EXPECT_NEAR(after.pointerX, before.pointerX, 3) << "rolled " << roll;
        EXPECT_NEAR(after.pointerY, before.pointerY, 3) << "rolled " << roll;
    }
}

// A quick sweep of the pointing direction from the screen's top left to its bottom right (the wrist turning, the
// MotionPlus at work) takes the pointer there steadily, without going back on the way.
TEST(SimulatedRemote, SweepCrossesTheScreenToItsCorners)
{
    const auto frames = replaySimulated({pose(0, 9, 6.5, 0), pose(kSettle, 9, 6.5, 0), pose(kSettle + 0.3, -8.5, -6, 0),
                                         pose(kSettle + 1.5, -8.5, -6, 0)});
    const SimulatedFrame& start = frameAt(frames, kSettle);
    EXPECT_LT(start.pointerX, 60);
    EXPECT_LT(start.pointerY, 60);
    float x = start.pointerX, y = start.pointerY;
    for (const SimulatedFrame& f : frames)
    {
        if (f.t <= kSettle)
            continue;
        EXPECT_GE(f.pointerX, x - 0.5f) << "at " << f.t;
        EXPECT_GE(f.pointerY, y - 0.5f) << "at " << f.t;
        x = f.pointerX;
        y = f.pointerY;
    }
    EXPECT_GT(x, 1023 - 60);
    EXPECT_GT(y, 767 - 60);
}

// Bringing the remote nearer the bar spreads the dots as a pinhole camera does and moves the depth steadily.
TEST(SimulatedRemote, MovingCloserSpreadsTheDots)
{
    // Long enough at rest for the smoothed depth to settle from its start.
    const double settle = 5;
    const auto frames =
        replaySimulated({pose(0, 0, 0, 0, {0, 0, 2.5}), pose(settle, 0, 0, 0, {0, 0, 2.5}),
                         pose(settle + 1, 0, 0, 0, {0, 0, 1.5}), pose(settle + 3, 0, 0, 0, {0, 0, 1.5})});
    const SimulatedFrame& far = frameAt(frames, settle);
    float distance = far.distance, depth = far.smoothedDepth;
    for (const SimulatedFrame& f : frames)
    {
        if (f.t <= settle)
            continue;
        EXPECT_GE(f.distance, distance) << "at " << f.t;
        EXPECT_LE(f.smoothedDepth, depth) << "at " << f.t;
        distance = f.distance;
        depth = f.smoothedDepth;
    }
    // The remote's middle is 12 cm ahead of the wrist: 2.38 m, then 1.38 m.
    EXPECT_NEAR(distance / far.distance, 2.38 / 1.38, 0.02);
}

// Quick turns about each of the remote's own axes with the MotionPlus (the roll with the hand rising, as a twist of
// the forearm barely moves the remote otherwise): while the gyroscopes carry the orientation (the remote moving, its
// gravity estimate stale), the program's orientation turns as the remote does, in the remote's own axes.
TEST(SimulatedRemote, FastTurnsTurnTheOrientationWithTheRemote)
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
        const auto frames = replaySimulated({pose(0, 0, 0, 0), pose(kSettle, 0, 0, 0),
                                             pose(kSettle + 0.3, c.yaw, c.pitch, c.roll, raised),
                                             pose(kSettle + 1, c.yaw, c.pitch, c.roll, raised)});
        const GyroTurns turns = gyroTurns(frames);
        EXPECT_GT(turns.truth.length(), 15) << c.what << ": the gyroscopes carried too little of the turn to judge";
        EXPECT_LT((turns.program - turns.truth).length(), 0.15 * turns.truth.length())
            << c.what << ": the remote turned by " << turns.truth << " degrees, the program by " << turns.program;
    }
}
