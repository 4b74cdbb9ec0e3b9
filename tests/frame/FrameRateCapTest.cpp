// The frame-rate cap on the test's own clock: frames quicker than the period wait for it, without drift; a slow
// frame is not followed by a burst; no cap never waits.
#include "frame/FrameRateCap.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(FrameRateCap, QuickFramesWaitForThePeriodSlowOnesStartItAgain)
{
    struct Case
    {
        const char* what;
        double framesPerSecond;
        double oversleep;           ///< seconds each sleep lasts longer than asked
        std::vector<double> work;   ///< seconds each frame takes before it ends
        std::vector<double> sleeps; ///< what the cap sleeps after each
    };
    const Case cases[] = {
        {"quick frames fill the period", 50, 0, {0.005, 0.005, 0.005, 0.005}, {0, 0.015, 0.015, 0.015}},
        {"a sleep too long: the next one is shorter", 50, 0.002, {0.005, 0.005, 0.005}, {0, 0.015, 0.013}},
        {"a slow frame: no burst after it", 50, 0, {0.005, 0.05, 0.005, 0.005}, {0, 0, 0.015, 0.015}},
        {"no cap", 0, 0, {0.001, 0.001, 0.001}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        double now = 100;
        std::vector<double> slept;
        FrameRateCap cap(
            c.framesPerSecond, [&] { return now; },
            [&](double seconds)
            {
                slept.push_back(seconds);
                now += seconds + c.oversleep;
            });
        std::vector<double> sleeps;
        for (const double work : c.work)
        {
            now += work;
            const std::size_t before = slept.size();
            cap.frameEnded(true);
            sleeps.push_back(slept.size() > before ? slept.back() : 0);
        }
        ASSERT_EQ(sleeps.size(), c.sleeps.size());
        for (std::size_t i = 0; i < sleeps.size(); ++i)
            EXPECT_NEAR(sleeps[i], c.sleeps[i], 1e-9) << i;
    }
}
// Still for a second, the room is drawn 15 times a second; the first frame with a change goes back to the full rate.
TEST(FrameRateCap, AStillRoomIsDrawnSlowlyUntilSomethingChanges)
{
    double now = 0;
    double lastSleep = 0;
    FrameRateCap cap(
        60, [&] { return now; },
        [&](double seconds)
        {
            lastSleep = seconds;
            now += seconds;
        });
    const double work = 0.004;
    int frames = 0;
    for (; now < 3; ++frames)
    {
        now += work;
        cap.frameEnded(frames == 0);
    }
    EXPECT_NEAR(lastSleep, 1 / FrameRateCap::kStillFramesPerSecond - work, 1e-9);
    // 60 frames a second for the first second, then 15 a second.
    EXPECT_NEAR(frames, 60 * FrameRateCap::kStillAfterSeconds + 15 * (3 - FrameRateCap::kStillAfterSeconds), 2);

    now += work;
    cap.frameEnded(true);
    EXPECT_NEAR(lastSleep, 1.0 / 60 - work, 1e-9) << "a change: the full rate at once";
    now += work;
    cap.frameEnded(false);
    EXPECT_NEAR(lastSleep, 1.0 / 60 - work, 1e-9) << "and for a while after it";
}
} // namespace
