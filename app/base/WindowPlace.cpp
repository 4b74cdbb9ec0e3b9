#include "app/base/WindowPlace.h"

#include <sstream>

namespace
{
/// Whole numbers only: "12abc", "1.5" and values beyond int are refused.
bool readWholeNumbers(const std::string& line, int* values, int count)
{
    std::istringstream in(line);
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]))
            return false;
    in >> std::ws;
    return in.eof();
}

/// Empty when `size` is a size a window may have on `screen`, else why not.
std::string sizeProblem(const WindowSize& size, const WindowSize& screen)
{
    if (size.width < kSmallestWindowSize.width || size.height < kSmallestWindowSize.height)
        return "the size " + std::to_string(size.width) + " x " + std::to_string(size.height) + " is too small";
    const int largestWidth = screen.width > 0 ? screen.width : kLargestWindowSide;
    const int largestHeight = screen.height > 0 ? screen.height : kLargestWindowSide;
    if (size.width > largestWidth || size.height > largestHeight)
        return "the size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " is larger than the screen";
    return {};
}
} // namespace

WindowPlaceReading readWindowPlace(const std::string& text, WindowSize screen)
{
    std::istringstream lines(text);
    std::string line, placeLine;
    while (std::getline(lines, line))
    {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (!placeLine.empty())
            return {std::nullopt, "more than one line of numbers"};
        placeLine = line;
    }
    int v[4] = {};
    if (placeLine.empty() || !readWholeNumbers(placeLine, v, 4))
        return {std::nullopt, "not four whole numbers (left, top, width, height)"};
    const WindowPlace place{v[0], v[1], {v[2], v[3]}};
    if (std::string problem = sizeProblem(place.size, screen); !problem.empty())
        return {std::nullopt, problem};
    // long: a place near INT_MAX plus its width must not overflow.
    const long right = static_cast<long>(place.left) + place.size.width;
    const long bottom = static_cast<long>(place.top) + place.size.height;
    const long screenWidth = screen.width > 0 ? screen.width : kLargestWindowSide;
    const long screenHeight = screen.height > 0 ? screen.height : kLargestWindowSide;
    if (right < kWindowOnScreen || bottom < kWindowOnScreen || place.left > screenWidth - kWindowOnScreen ||
        place.top > screenHeight - kWindowOnScreen)
        return {std::nullopt,
                "the place " + std::to_string(place.left) + ", " + std::to_string(place.top) + " is off the screen"};
    return {place, {}};
}

std::string windowPlaceText(const WindowPlace& place)
{
    return "# Zelvane's window when it last ended: left top width height, in pixels\n" + std::to_string(place.left) +
           " " + std::to_string(place.top) + " " + std::to_string(place.size.width) + " " +
           std::to_string(place.size.height) + "\n";
}

std::optional<WindowSize> parseWindowSize(const std::string& text)
{
    const auto x = text.find('x');
    if (x == std::string::npos || text.find_first_not_of("0123456789x") != std::string::npos || x == 0 ||
        x + 1 == text.size() || x > 5 || text.size() - x - 1 > 5)
        return std::nullopt;
    WindowSize size{std::stoi(text.substr(0, x)), 0};
    const std::string height = text.substr(x + 1);
    if (height.find('x') != std::string::npos)
        return std::nullopt;
    size.height = std::stoi(height);
    if (!sizeProblem(size, {}).empty())
        return std::nullopt;
    return size;
}
