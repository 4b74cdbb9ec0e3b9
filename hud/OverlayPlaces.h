#pragma once

// Where each thing on top of the room goes, so that none covers another at any window size from 640 x 480 up: the
// readouts, the hint, the statistics, the battery, the mouse help, the notices, the full help and the inventory.
// Pure: no engine types.

#include <cstddef>
#include <string>
#include <vector>

/// A box on the screen in pixels, from the window's top-left corner.
struct ScreenRect
{
    float left = 0, top = 0, width = 0, height = 0;
    float right() const { return left + width; }
    float bottom() const { return top + height; }
    /// True when the two share some area (touching edges do not count).
    bool overlaps(const ScreenRect& other) const;
};

/// Where the overlays go in a window of `width` x `height` pixels. The inventory (the GUI layout's panel) keeps the
/// right edge; the overlays share the column left of it: readouts top left (fixed), the hint under them, the
/// statistics bottom left with the battery beside them, the mouse help above the statistics and the notices in
/// what is left between the hint and the mouse help (they grow up from its bottom). The full help goes from under
/// the readouts down to the statistics, in place of the hint, the mouse help and the notices while it shows; where
/// the window is too narrow for it beside the inventory, the inventory gives way while it shows.
struct OverlayPlaces
{
    ScreenRect readouts, hint, statistics, battery, mouseHelp, notices, help, inventory;
    bool helpHidesInventory = false;
};
/// `mouseHelpLines`: lines of the mouse help as shown, wrapped to the column (0: none shown); `helpLines`: lines of
/// the full help as shown, wrapped to its width.
OverlayPlaces placeOverlays(float width, float height, int mouseHelpLines, int helpLines);

/// Gap kept between overlays, in pixels.
constexpr float kOverlayGap = 5;
/// The full help's widest, in pixels.
constexpr float kHelpWidest = 640;
/// Pixel heights of the characters: the full help's, the mouse help's and the notices'. A line of several takes its
/// character height.
constexpr float kHelpCharHeight = 14;
constexpr float kMouseHelpCharHeight = 16;
constexpr float kNoticeCharHeight = 18;

/// The width of the column left of the inventory, in pixels, for a window `width` pixels wide.
float overlayColumnWidth(float width);
/// The full help's width, in pixels, for a window `width` pixels wide.
float helpWidth(float width);
/// How many characters of `charHeight` pixels fit in `pixels` (at least one). The overlays' font (DejaVu Sans) has a
/// mean advance a little under half its height; a margin over it keeps the estimate on the safe side.
std::size_t columnsFor(float pixels, float charHeight);
/// `text` broken at spaces into lines of at most `columns` characters (a longer word keeps a line of its own); the
/// spaces at a break go, those inside a line stay.
std::vector<std::string> wrapText(const std::string& text, std::size_t columns);
/// `text` wrapped (see wrapText) and joined with line breaks, as one text area shows it; `count` gets the number of
/// lines.
std::string wrapLines(const std::string& text, std::size_t columns, int& count);
/// The pixel height of the notices: a caption and a notice of so many lines each (0: that one is empty), each on
/// its backing.
float noticesHeight(int captionLines, int noticeLines);
