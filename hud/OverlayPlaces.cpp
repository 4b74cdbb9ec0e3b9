#include "hud/OverlayPlaces.h"

#include <algorithm>

namespace
{
/// The readouts' fixed lines: 10 to 150 from the top.
const float kReadoutsLeft = 10, kReadoutsTop = 10, kReadoutsWidth = 500, kReadoutsHeight = 140;
const float kTop = kReadoutsTop + kReadoutsHeight + 2 * kOverlayGap;
const float kHintHeight = 18;
/// The statistics panel's place (its overlay file): 5 from the left, 110 up from the bottom, 260 x 105.
const float kStatisticsLeft = 5, kStatisticsUp = 110, kStatisticsWidth = 260, kStatisticsHeight = 105;
/// The battery's level and warning lines, 16 pixels high, one under the other.
const float kBatteryWidth = 400, kBatteryHeight = 44;
/// The inventory's panel as the GUI layout places it: 236 to 10 from the right edge, 10 from the top, 150 from the
/// bottom.
const float kInventoryFromRight = 236, kInventoryWidth = 226, kInventoryTop = 10, kInventoryFromBottom = 150;
/// Mean advance of the overlays' font over its character height, with a margin (measured: 0.44).
const float kAdvance = 0.5f;
/// Extra height of a notice's backing over its lines, and the gap between the caption and the notice.
const float kNoticePad = 4;
} // namespace

bool ScreenRect::overlaps(const ScreenRect& other) const
{
    return left < other.right() && other.left < right() && top < other.bottom() && other.top < bottom();
}

float overlayColumnWidth(float width)
{
    return std::max(0.0f, width - kInventoryFromRight - kOverlayGap - 10);
}

float helpWidth(float width)
{
    return std::min(std::max(0.0f, width - 20), kHelpWidest);
}

std::size_t columnsFor(float pixels, float charHeight)
{
    return std::max<std::size_t>(1, static_cast<std::size_t>(pixels / (charHeight * kAdvance)));
}

std::vector<std::string> wrapText(const std::string& text, std::size_t columns)
{
    // Broken at the last space that fits; the spaces inside a line (which set columns apart) stay as they are.
    std::vector<std::string> lines;
    std::string rest = text;
    while (rest.size() > columns)
    {
        std::size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0)
            cut = rest.find(' ', columns);
        if (cut == std::string::npos)
            break;
        const std::size_t end = rest.find_last_not_of(' ', cut);
        const std::size_t next = rest.find_first_not_of(' ', cut);
        lines.push_back(rest.substr(0, end == std::string::npos ? 0 : end + 1));
        rest = next == std::string::npos ? std::string() : rest.substr(next);
    }
    if (!rest.empty() || lines.empty())
        lines.push_back(rest);
    return lines;
}

std::string wrapLines(const std::string& text, std::size_t columns, int& count)
{
    const std::vector<std::string> lines = wrapText(text, columns);
    count = static_cast<int>(lines.size());
    std::string joined;
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

float noticesHeight(int captionLines, int noticeLines)
{
    float height = 0;
    for (const int lines : {captionLines, noticeLines})
        if (lines > 0)
            height += (height > 0 ? kNoticePad : 0) + static_cast<float>(lines) * kNoticeCharHeight + kNoticePad;
    return height;
}

OverlayPlaces placeOverlays(float width, float height, int mouseHelpLines, int helpLines)
{
    OverlayPlaces places;
    places.inventory = {width - kInventoryFromRight, kInventoryTop, kInventoryWidth,
                        std::max(0.0f, height - kInventoryTop - kInventoryFromBottom)};
    const float column = overlayColumnWidth(width);
    places.readouts = {kReadoutsLeft, kReadoutsTop, std::min(column, kReadoutsWidth), kReadoutsHeight};
    places.hint = {10, kTop, std::min(column, 360.0f), kHintHeight};
    places.statistics = {kStatisticsLeft, height - kStatisticsUp, kStatisticsWidth, kStatisticsHeight};
    const float batteryLeft = places.statistics.right() + kOverlayGap;
    places.battery = {batteryLeft, places.statistics.top, std::clamp(width - 10 - batteryLeft, 0.0f, kBatteryWidth),
                      kBatteryHeight};
    const float mouseHelpHeight = static_cast<float>(mouseHelpLines) * kMouseHelpCharHeight;
    places.mouseHelp = {10, places.statistics.top - kOverlayGap - mouseHelpHeight, column, mouseHelpHeight};
    const float noticesBottom = (mouseHelpLines > 0 ? places.mouseHelp.top : places.statistics.top) - kOverlayGap;
    const float noticesTop = places.hint.bottom() + kOverlayGap;
    places.notices = {10, noticesTop, column, std::max(0.0f, noticesBottom - noticesTop)};
    const float helpHeight = static_cast<float>(helpLines) * kHelpCharHeight + 2 * kOverlayGap;
    places.help = {10, kTop, helpWidth(width),
                   std::min(helpHeight, std::max(0.0f, places.statistics.top - kOverlayGap - kTop))};
    places.helpHidesInventory = places.help.right() + kOverlayGap > places.inventory.left;
    return places;
}
