#include "app/base/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Below this or above the next a screen's reported size is wrong, not the screen.
constexpr double kLowestBelievableDpi = 50, kHighestBelievableDpi = 500;
constexpr double kLargestAutomaticScale = 3;
} // namespace

double screenDpi(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0)
        return 0;
    return pixels * 25.4 / millimetres;
}

double guiScaleForDpi(double dpi)
{
    if (!(dpi >= kLowestBelievableDpi && dpi <= kHighestBelievableDpi))
        return 1;
    const double quarters = std::round(dpi / kBaseDpi * 4) / 4;
    return std::clamp(quarters, 1.0, kLargestAutomaticScale);
}
