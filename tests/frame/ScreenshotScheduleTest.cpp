/*
 * Checks that a schedule parsed from comma-separated time=file pairs hands out each file once, in
 * time order, as advance adds elapsed seconds, and that malformed text throws
 * std::invalid_argument naming ZELVANE_SCREENSHOTS.
 */
#include "frame/ScreenshotSchedule.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Files = std::vector<std::string>;

TEST(ScreenshotSchedule, ShotsComeOnceEachInTimeOrderWhenTheSessionReachesThem)
{
    ScreenshotSchedule schedule = ScreenshotSchedule::parse("2.5=b.png,0.3=shots/a.png,,2.5=c.png");
    EXPECT_EQ(schedule.advance(0.25), Files{});
    // 0.25 plus 0.05 reaches 0.3, so advance takes the time elapsed since the last call, not the
    // session time.
    EXPECT_EQ(schedule.advance(0.05), Files{"shots/a.png"});
    EXPECT_EQ(schedule.advance(0.1), Files{});
    EXPECT_FALSE(schedule.empty());
    // Shots at equal times come in their listed order, and the empty item between them was
    // skipped.
    EXPECT_EQ(schedule.advance(5), (Files{"b.png", "c.png"}));
    EXPECT_TRUE(schedule.empty());
    EXPECT_EQ(schedule.advance(5), Files{});

    EXPECT_TRUE(ScreenshotSchedule::parse(nullptr).empty());
    EXPECT_TRUE(ScreenshotSchedule::parse("").empty());
}

TEST(ScreenshotSchedule, BadValuesAreClearErrors)
{
    for (const char* text : {"shot.png", "=a.png", "x=a.png", "-1=a.png", "1=", "inf=a.png", "1s=a.png"})
    {
        try
        {
            ScreenshotSchedule::parse(text);
            ADD_FAILURE() << text << " was accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_NE(std::string(e.what()).find("ZELVANE_SCREENSHOTS"), std::string::npos) << e.what();
        }
    }
}
