// Holding the frame clock to the wall clock, on a clock of the test's own: the pacer must sleep exactly the time the
// session is ahead, never when it is behind, and must not rush after a long stall.

#include "frame/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct FakeTime
{
    double now = 100;
    std::vector<double> sleeps;

    FramePacer pacer()
    {
        return FramePacer([this] { return now; },
                          [this](double seconds)
                          {
                              sleeps.push_back(seconds);
                              now += seconds;
                          });
    }
};

TEST(FramePacer, AFastMachineSleepsUntilTheWallClockReachesTheFrameClock)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    pacer.frameEnded(0.0167); // the first frame only sets the start
    EXPECT_TRUE(time.sleeps.empty());
    // Each frame renders in 5 ms of a 1/60 s frame clock.
    for (int k = 2; k <= 60; ++k)
    {
        time.now += 0.005;
        pacer.frameEnded(k / 60.0);
    }
    ASSERT_EQ(time.sleeps.size(), 59u);
    EXPECT_NEAR(time.sleeps.front(), 1 / 60.0 - 0.0167 + 1 / 60.0 - 0.005, 1e-9);
    EXPECT_NEAR(time.sleeps.back(), 1 / 60.0 - 0.005, 1e-9);
    // One second of session, one second on the wall since the first frame's end.
    EXPECT_NEAR(time.now, 100 + 1.0 - 0.0167, 1e-9);
}

TEST(FramePacer, ASlowMachineIsNotHurriedAndALongStallIsNotMadeUp)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    pacer.frameEnded(0);
    // Frames of 30 ms on a 1/60 s clock: behind, but within the lag allowed, so no sleep.
    for (int k = 1; k <= 5; ++k)
    {
        time.now += 0.03;
        pacer.frameEnded(k / 60.0);
    }
    EXPECT_TRUE(time.sleeps.empty());
    // A dialog held the frame for ten seconds: from here the session is taken as it stands.
    time.now += 10;
    pacer.frameEnded(6 / 60.0);
    EXPECT_TRUE(time.sleeps.empty());
    time.now += 0.005;
    pacer.frameEnded(7 / 60.0);
    ASSERT_EQ(time.sleeps.size(), 1u);
    EXPECT_NEAR(time.sleeps[0], 1 / 60.0 - 0.005, 1e-9);
}
} // namespace
