#include "remote/pointer/IrTracker.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// A tracker as the program configures it for a 1024 x 768 window (bar above, 4:3 box).
IrTracker configuredTracker()
{
    IrTracker tracker{};
    setScreen4x3(&tracker);
    tracker.vres[0] = 1023;
    tracker.vres[1] = 767;
    return tracker;
}

// Feeds dots (already mirrored camera pixels); x < 0 marks a slot not visible.
void feed(IrTracker& tracker, const std::vector<std::pair<int, int>>& dots)
{
    for (int i = 0; i < 4; ++i)
    {
        const bool seen = i < static_cast<int>(dots.size()) && dots[i].first >= 0;
        tracker.dots[i].visible = seen ? 1 : 0;
        if (seen)
        {
            tracker.dots[i].rx = static_cast<std::int16_t>(dots[i].first);
            tracker.dots[i].ry = static_cast<std::int16_t>(dots[i].second);
        }
    }
}

void update(IrTracker& tracker, const std::vector<std::pair<int, int>>& dots)
{
    feed(tracker, dots);
    updateIrTracker(&tracker);
}
} // namespace

TEST(IrTrackerConfiguration, BarPositionOffsetsByAspect)
{
    struct Case
    {
        std::int32_t aspect, position, offsetY;
    };
    const Case cases[] = {{0, 0, 110}, {0, 1, -140}, {1, 0, 115}, {1, 1, -85}};
    for (const Case& c : cases)
    {
        IrTracker tracker{};
        tracker.aspect = c.aspect;
        tracker.offset[0] = 7;
        setBarPosition(&tracker, c.position);
        EXPECT_EQ(tracker.barPosition, c.position);
        EXPECT_EQ(tracker.offset[0], 0);
        EXPECT_EQ(tracker.offset[1], c.offsetY) << "aspect " << c.aspect << " position " << c.position;
    }

    IrTracker other{};
    other.aspect = 2;
    other.offset[1] = 33;
    setBarPosition(&other, 1);
    EXPECT_EQ(other.offset[1], 33) << "an unknown aspect keeps offset y";
    other.offset[0] = 5;
    setBarPosition(&other, 7);
    EXPECT_EQ(other.barPosition, 7);
    EXPECT_EQ(other.offset[0], 5) << "an unknown position only records the value";
    setBarPosition(nullptr, 0);
    setScreen4x3(nullptr);
    updateIrTracker(nullptr);
}

TEST(IrTrackerConfiguration, Screen4x3FromZeroedRecord)
{
    IrTracker tracker{};
    tracker.aspect = 1;
    setScreen4x3(&tracker);
    EXPECT_EQ(tracker.aspect, 0);
    EXPECT_EQ(tracker.vres[0], 560);
    EXPECT_EQ(tracker.vres[1], 420);
    EXPECT_EQ(tracker.offset[0], 0);
    EXPECT_EQ(tracker.offset[1], 110);
}

// Two dots 20 pixels apart around the wanted average, appearing after a pointer was set elsewhere (same count,
// so no reset): inside the box the pointer moves, just outside it stays.
TEST(IrTrackerUpdate, BoxEdgesAcceptedJustOutsideKept)
{
    struct Case
    {
        int avgX, avgY;
        bool accepted;
        std::int32_t x, y;
    };
    const Case cases[] = {
        {232, 284, true, 0, 0},    {792, 704, true, 1023, 767}, {232, 704, true, 0, 767},
        {792, 284, true, 1023, 0}, {512, 494, true, 511, 383},  {231, 284, false, 0, 0},
        {232, 283, false, 0, 0},   {793, 704, false, 0, 0},     {792, 705, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        IrTracker tracker = configuredTracker();
        update(tracker, {{400, 400}, {420, 400}}); // pointer at a known place
        const std::int32_t beforeX = tracker.x, beforeY = tracker.y;
        update(tracker, {{c.avgX - 10, c.avgY}, {c.avgX + 10, c.avgY}});
        EXPECT_EQ(tracker.state, 2);
        if (c.accepted)
        {
            EXPECT_EQ(tracker.x, c.x) << c.avgX << "," << c.avgY;
            EXPECT_EQ(tracker.y, c.y) << c.avgX << "," << c.avgY;
        }
        else
        {
            EXPECT_EQ(tracker.x, beforeX) << c.avgX << "," << c.avgY;
            EXPECT_EQ(tracker.y, beforeY) << c.avgX << "," << c.avgY;
        }
    }
}

TEST(IrTrackerUpdate, NoDotClearsOutputsKeepsDistance)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{400, 400}, {500, 400}});
    ASSERT_EQ(tracker.numDots, 2);
    update(tracker, {});
    const float depth = smoothIrDepth(kStartSmoothedDepth, tracker);
    EXPECT_EQ(tracker.numDots, 0);
    EXPECT_EQ(tracker.state, 0);
    EXPECT_EQ(tracker.x, 0);
    EXPECT_EQ(tracker.y, 0);
    EXPECT_EQ(tracker.z, 0.0f);
    EXPECT_EQ(tracker.distance, 100.0f);
    for (const IrDot& dot : tracker.dots)
        EXPECT_EQ(dot.order, 0);
    EXPECT_EQ(depth, 75.0f);
}

TEST(IrTrackerUpdate, OneDotBeforeAnyPairIsUnboxedAndWithoutOffset)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{100, 50}});
    EXPECT_EQ(tracker.state, 0);
    EXPECT_EQ(tracker.x, -241); // trunc((100 - 232) / 560 * 1023)
    EXPECT_EQ(tracker.y, -226); // trunc((50 - 174) / 420 * 767): no y offset
}

// After a pair 400/500 (y 400 and 410), one dot stays; its rank says on which side the partner was.
TEST(IrTrackerUpdate, PartnerEstimateForEachOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> dots;
        std::int32_t x;
    };
    // distance = sqrt(100^2 + 10^2) = 100.498756; partner x is truncated after the float sum.
    const Case cases[] = {
        {"leftmost stays: partner 400 + 100.5 -> 500, centre 450", {{400, 400}, {-1, 0}}, 398},
        {"rightmost stays: partner 500 - 100.5 -> 399, centre 449", {{-1, 0}, {500, 410}}, 396},
        {"leftmost moved to 410: centre 460", {{410, 400}, {-1, 0}}, 416},
    };
    for (const Case& c : cases)
    {
        IrTracker tracker = configuredTracker();
        update(tracker, {{400, 400}, {500, 410}});
        ASSERT_EQ(tracker.dots[0].order, 1);
        ASSERT_EQ(tracker.dots[1].order, 2);
        update(tracker, c.dots);
        EXPECT_EQ(tracker.state, 2) << c.what;
        EXPECT_EQ(tracker.numDots, 1) << c.what;
        EXPECT_EQ(tracker.x, c.x) << c.what;
    }
}

TEST(IrTrackerUpdate, PartnerOfThirdRankedDotIsTakenAtZero)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{300, 400}, {400, 400}, {500, 400}});
    ASSERT_EQ(tracker.dots[2].order, 3);
    update(tracker, {{-1, 0}, {-1, 0}, {500, 400}});
    // Candidate x = (500 + 0) / 2 = 250, inside the box.
    EXPECT_EQ(tracker.x, 32);
}

// Rolled 45 degrees, dots low in the image's left corner turn past its left edge and their unsigned x wraps. When
// one of the pair stays, its partner would lie beyond any int: no candidate, the pointer stays (the sanitizer
// build caught the overflow here).
TEST(IrTrackerUpdate, PartnerOfADotTurnedPastTheLeftEdgeGivesNoCandidate)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{500, 400}, {520, 400}});
    const std::int32_t beforeX = tracker.x, beforeY = tracker.y;
    tracker.roll = 45.0f;
    update(tracker, {{10, 767}, {60, 767}}); // same count: the ranks stay
    ASSERT_EQ(tracker.dots[0].order, 1);
    ASSERT_GT(tracker.dots[0].x, 0x80000000u) << "turned below x = 0";
    for (const std::vector<std::pair<int, int>>& dots :
         {std::vector<std::pair<int, int>>{{10, 767}}, std::vector<std::pair<int, int>>{{-1, 0}, {60, 767}}})
    {
        update(tracker, dots);
        EXPECT_EQ(tracker.numDots, 1);
        EXPECT_EQ(tracker.x, beforeX);
        EXPECT_EQ(tracker.y, beforeY);
    }
}

TEST(IrTrackerUpdate, OrderChangesOnlyWhenTheCountRises)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{500, 400}, {400, 400}});
    EXPECT_EQ(tracker.dots[0].order, 2);
    EXPECT_EQ(tracker.dots[1].order, 1);

    update(tracker, {{400, 400}, {500, 400}}); // swapped places, same count
    EXPECT_EQ(tracker.dots[0].order, 2);
    EXPECT_EQ(tracker.dots[1].order, 1);

    update(tracker, {{400, 400}, {500, 400}, {450, 400}}); // count rises
    EXPECT_EQ(tracker.dots[0].order, 1);
    EXPECT_EQ(tracker.dots[1].order, 3);
    EXPECT_EQ(tracker.dots[2].order, 2);

    IrTracker ties = configuredTracker();
    update(ties, {{-1, 0}, {450, 300}, {450, 500}, {600, 400}});
    EXPECT_EQ(ties.dots[1].order, 1) << "equal x: the earlier dot ranks first";
    EXPECT_EQ(ties.dots[2].order, 2);
    EXPECT_EQ(ties.dots[3].order, 3);
    EXPECT_EQ(ties.dots[0].order, 0);
}

TEST(IrTrackerUpdate, RisingCountResetsPointerBeforeTheBoxCheck)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{500, 400}, {520, 400}});
    ASSERT_NE(tracker.x, 0);
    // A third dot near the top pulls the average above the box: the reset to 0 stays.
    update(tracker, {{500, 400}, {520, 400}, {510, 0}});
    EXPECT_EQ(tracker.numDots, 3);
    EXPECT_EQ(tracker.x, 0);
    EXPECT_EQ(tracker.y, 0);
}

TEST(IrTrackerUpdate, SamePixelDotsGiveFullDepth)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{512, 400}, {512, 400}});
    EXPECT_EQ(tracker.distance, 0.0f);
    EXPECT_EQ(tracker.z, 1023.0f);
}

TEST(IrTrackerUpdate, RollZeroCopiesAllDotsOtherRollsTurnOnlyVisibleOnes)
{
    IrTracker tracker = configuredTracker();
    tracker.dots[2].rx = 77;
    tracker.dots[2].ry = 88;
    update(tracker, {{400, 400}, {500, 400}});
    EXPECT_EQ(tracker.dots[2].x, 77u) << "roll exactly 0 copies invisible dots too";
    EXPECT_EQ(tracker.dots[2].y, 88u);

    tracker.roll = 90.0f;
    tracker.dots[2].rx = 11;
    update(tracker, {{612, 384}, {512, 484}});
    EXPECT_EQ(tracker.dots[2].x, 77u) << "a turned update leaves invisible dots alone";
    // 90 degrees: (100, 0) about the centre goes to (0, 100) and (0, 100) to (-100, 0).
    EXPECT_EQ(tracker.dots[0].x, 512u);
    EXPECT_EQ(tracker.dots[0].y, 484u);
    EXPECT_EQ(tracker.dots[1].x, 412u);
    EXPECT_EQ(tracker.dots[1].y, 384u);
}

// In single precision the cosine of this small roll rounds so that c x X lands on a whole number; a double
// reading would give 301 here.
TEST(IrTrackerUpdate, RollCancellingIsSinglePrecision)
{
    IrTracker tracker = configuredTracker();
    tracker.roll = 0.0137f;
    update(tracker, {{300, 384}});
    EXPECT_EQ(tracker.dots[0].x, 300u);
    EXPECT_EQ(tracker.dots[0].y, 384u);
}

TEST(IrTrackerDepth, SmoothingMovesFivePercentWithTwoDots)
{
    IrTracker tracker = configuredTracker();
    update(tracker, {{400, 400}, {620, 400}});
    EXPECT_EQ(tracker.z, 803.0f);
    const float depth = smoothIrDepth(kStartSmoothedDepth, tracker);
    EXPECT_EQ(depth, 75.0f + (803.0f - 75.0f) * 0.05f);

    update(tracker, {{400, 400}});
    EXPECT_EQ(smoothIrDepth(depth, tracker), depth) << "one dot leaves the depth alone";
}
