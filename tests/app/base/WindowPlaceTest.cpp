// The remembered window place's reader and the window sizes a person may give.
#include "app/base/WindowPlace.h"

#include <gtest/gtest.h>

namespace window_place_test
{
// The screen that most cases are placed on; the cases that pass {} instead give an empty screen,
// and a place is still refused there as off the screen or larger than it.
constexpr WindowSize kScreen{1920, 1080};

// Whatever the file holds, the answer is a place that can be seen on the screen, or a reason; never a throw.
TEST(WindowPlace, AFileGivesAPlaceOnTheScreenOrSaysWhyNot)
{
    struct Case
    {
        std::string text;
        WindowSize screen;
        std::string place;   // "LEFT TOP WIDTH HEIGHT" when read
        std::string problem; // part of the reason otherwise
    };
    // The first case feeds windowPlaceText's output back in, so what is written is read back
    // unchanged. The edge cases trace the visible part: left -736 with width 800 leaves 64 pixels
    // on the screen and is kept, while -737 leaves 63. Left 1857 leaves 1920 - 1857 = 63 columns
    // and top 1017 leaves 63 rows, so both are refused. The explicit length keeps the NUL inside
    // the std::string; a plain const char* would end the text at 800.
    const Case cases[] = {
        {windowPlaceText({100, 50, {800, 600}}), kScreen, "100 50 800 600", ""},
        {"  12 -20 1024 768 \r\n\n# a comment\n", kScreen, "12 -20 1024 768", ""},
        {"1600 1000 320 240", kScreen, "1600 1000 320 240", ""},
        // Reaching over the left edge is fine while kWindowOnScreen pixels remain.
        {"-736 0 800 600", kScreen, "-736 0 800 600", ""},
        {"-737 0 800 600", kScreen, "", "off the screen"},
        {"1857 0 800 600", kScreen, "", "off the screen"},
        {"0 1017 800 600", kScreen, "", "off the screen"},
        {"20000 0 800 600", {}, "", "off the screen"},
        {"0 0 0 0", kScreen, "", "the size 0 x 0 is too small"},
        {"0 0 319 600", kScreen, "", "too small"},
        {"0 0 1921 1080", kScreen, "", "larger than the screen"},
        {"0 0 20000 600", {}, "", "larger than the screen"},
        {"2147483647 0 800 600", kScreen, "", "off the screen"},
        {"", kScreen, "", "not four whole numbers"},
        {"# only a comment\n", kScreen, "", "not four whole numbers"},
        {"1 2 3", kScreen, "", "not four whole numbers"},
        {"1 2 800 600 5", kScreen, "", "not four whole numbers"},
        {"1.5 2 800 600", kScreen, "", "not four whole numbers"},
        {"99999999999 2 800 600", kScreen, "", "not four whole numbers"},
        {std::string("1 2 800\0 600", 13), kScreen, "", "not four whole numbers"},
        {"1 2 800 600\n3 4 800 600\n", kScreen, "", "more than one line"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const WindowPlaceReading reading = readWindowPlace(c.text, c.screen);
        // An empty expected place marks a case that must fail. The problem is matched as a
        // substring, so a case names only part of the reason.
        if (c.place.empty())
        {
            EXPECT_FALSE(reading.place);
            EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
            continue;
        }
        // ASSERT rather than EXPECT, so that *reading.place below is never taken from an empty
        // optional.
        ASSERT_TRUE(reading.place) << reading.problem;
        const WindowPlace& p = *reading.place;
        // Formats the place as "LEFT TOP WIDTH HEIGHT", the same form the table uses.
        EXPECT_EQ(std::to_string(p.left) + " " + std::to_string(p.top) + " " + std::to_string(p.size.width) + " " +
                      std::to_string(p.size.height),
                  c.place);
    }
}

TEST(WindowPlace, AGivenSizeIsWidthByHeightWithinBounds)
{
    // The bounds run from 320x240 to 16384x16384: 319 and 16385 are refused. Only a lower-case x
    // is accepted, with no sign, no surrounding space, no third part, and no number too large to
    // hold.
    const std::pair<const char*, const char*> cases[] = {
        {"1280x800", "1280 800"},
        {"320x240", "320 240"},
        {"16384x16384", "16384 16384"},
        {"319x240", ""},
        {"16385x800", ""},
        {"1280", ""},
        {"1280x", ""},
        {"x800", ""},
        {"1280X800", ""},
        {"-1280x800", ""},
        {"1280x800x2", ""},
        {"999999999999x800", ""},
        {" 1280x800", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text);
        const std::optional<WindowSize> size = parseWindowSize(text);
        // An empty expected string stands for "no size".
        EXPECT_EQ(size ? std::to_string(size->width) + " " + std::to_string(size->height) : "", expected);
    }
}
} // namespace window_place_test
