#pragma once

// The window's place on the screen, remembered from one run to the next in a small file of the user folder, and the
// sizes a person may give it.

#include <optional>
#include <string>

/// A window's size in pixels.
struct WindowSize
{
    int width = 0;
    int height = 0;
};

/// Where a window is: its frame's top left corner on the screen and the size of what it shows, in pixels.
struct WindowPlace
{
    int left = 0;
    int top = 0;
    WindowSize size;
};

/// The file in the user folder that keeps the window's place.
constexpr const char* kWindowPlaceFile = "window.txt";
/// The window's size when nothing else gives one.
constexpr WindowSize kDefaultWindowSize{1024, 768};
/// Smaller windows leave no room for the inventory and the help.
constexpr WindowSize kSmallestWindowSize{320, 240};
/// Larger ones than any screen makes are a broken value, not a wish.
constexpr int kLargestWindowSide = 16384;
/// Pixels of a remembered window that must lie on the screen, across and down, for the person to find it again.
constexpr int kWindowOnScreen = 64;

/// The answer of readWindowPlace: a place, or why the text gives none.
struct WindowPlaceReading
{
    std::optional<WindowPlace> place;
    std::string problem;
};

/// Reads the remembered place (windowPlaceText's form: '#' lines and blank lines, then "LEFT TOP WIDTH HEIGHT") for
/// a screen of `screen` pixels (0 x 0: unknown). No place, and the problem in words, for text that is not four
/// whole numbers, a size smaller than kSmallestWindowSize or larger than the screen (or kLargestWindowSide), or a
/// window with less than kWindowOnScreen pixels of it on the screen either way.
WindowPlaceReading readWindowPlace(const std::string& text, WindowSize screen);

/// The remembered place's file text.
std::string windowPlaceText(const WindowPlace& place);

/// "WIDTHxHEIGHT", e.g. "1280x800", within kSmallestWindowSize and kLargestWindowSide; nothing for anything else.
std::optional<WindowSize> parseWindowSize(const std::string& text);
