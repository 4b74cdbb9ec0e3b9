// How large the GUI is drawn for a screen's density.
#include "app/base/ScreenScale.h"

#include <gtest/gtest.h>

namespace screen_scale_test
{
TEST(ScreenScale, TheDpiOverNinetySixInQuarterStepsFromOneToThreeAndOneWhenUnknownOrAbsurd)
{
    struct Case
    {
        int pixels, millimetres;
        double scale;
    };
    const Case cases[] = {
        {1920, 508, 1},    // 96 DPI
        {1280, 325, 1},    // Xvfb's default, 100 DPI
        {1024, 361, 1},    // 72 DPI: a coarse screen keeps the made sizes
        {2560, 602, 1.25}, // 27" QHD, 108 DPI: 1.125 rounds up
        {2880, 508, 1.5},  // 144 DPI
        {3840, 597, 1.75}, // 27" 4K, 163 DPI
        {3840, 508, 2},    // 192 DPI
        {3840, 338, 3},    // 289 DPI: 3.01
        {3840, 250, 3},    // 390 DPI: at most 3
        {3840, 100, 1},    // 975 DPI: a wrong size
        {1920, 1000, 1},   // 49 DPI: a wrong size
        {1920, 0, 1},      // the size is unknown
        {0, 300, 1},       {-5, 300, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pixels) + " px / " + std::to_string(c.millimetres) + " mm");
        EXPECT_EQ(guiScaleForDpi(screenDpi(c.pixels, c.millimetres)), c.scale);
    }
}
} // namespace screen_scale_test
