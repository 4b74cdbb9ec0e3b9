#pragma once

// Help on screen: a hint line until the help is first opened, the short help of the mouse as the remote, and the
// full list of keys and buttons for the current way of driving the room (F1 or ?), all placed so that no overlay
// covers another at any window size from 640 x 480 up. Render thread only.

#include <string>
#include <vector>

namespace Ogre
{
class Overlay;
class OverlayContainer;
class OverlayElement;
class OverlayManager;
} // namespace Ogre

/// How the room is driven, which decides what the help lists.
enum class HelpMode
{
    Remote,        ///< a Wii Remote (or its recording)
    Mouse,         ///< the mouse and keyboard as the remote
    Demonstration, ///< the bundled demonstration plays
};

/// The hint shown from the start until the help is first opened.
constexpr const char* kHelpHint = "F1 or ? shows the keys and buttons";

/// The full help's lines for `mode`: the first says how to hide it.
std::vector<std::string> helpLines(HelpMode mode);

/// A box on the screen in pixels, from the window's top-left corner.
struct ScreenRect
{
    float left = 0, top = 0, width = 0, height = 0;
    float right() const { return left + width; }
    float bottom() const { return top + height; }
    /// True when the two share some area (touching edges do not count).
    bool overlaps(const ScreenRect& other) const;
};

/// Where the overlays go in a window of `width` x `height` pixels: readouts top left (fixed), the hint under them,
/// the statistics bottom left, the mouse help above the statistics, the notices (caption and notice lines, centred)
/// above those; the full help from under the readouts down to the statistics, in place of the hint, the mouse help
/// and the notices while it shows.
struct OverlayPlaces
{
    ScreenRect readouts, hint, statistics, mouseHelp, notices, help;
};
/// `mouseHelpLines`: lines of the mouse help (0: none shown); `helpLines`: lines of the full help.
OverlayPlaces placeOverlays(float width, float height, int mouseHelpLines, int helpLines);

/// Pixels from the top between two help lines.
constexpr float kHelpLineStep = 16;
/// Gap kept between overlays, in pixels.
constexpr float kOverlayGap = 5;

/// The help overlay: hint, mouse help and full help, above the readouts and the statistics.
class HelpOverlay
{
public:
    /// Creates the overlay "Zelvane/Help" for `mode`, showing the hint and (`mouseHelp` not empty) the mouse help.
    /// Needs the engine's overlay system and the font "MyFont"; raises the engine's exception otherwise.
    HelpOverlay(HelpMode mode, std::vector<std::string> mouseHelp);
    ~HelpOverlay();
    HelpOverlay(const HelpOverlay&) = delete;
    HelpOverlay& operator=(const HelpOverlay&) = delete;

    /// Shows the full help when hidden, hides it when shown; logs "help shown" or "help hidden". The hint goes for
    /// good the first time.
    void toggle();
    bool shown() const { return mShown; }
    bool hintShown() const { return mHint; }
    /// Places everything for a viewport of this size (call when it changes).
    void place(float width, float height);
    /// Where the notices' lower edge goes, in pixels up from the window's bottom edge.
    float noticesAboveBottom(float height) const;

private:
    Ogre::OverlayElement* makeText(const std::string& name, const std::string& caption, float charHeight);
    void apply();
    void destroy();

    std::vector<std::string> mMouseHelpText;
    std::vector<std::string> mHelpText;
    Ogre::OverlayManager* mManager = nullptr;
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayContainer* mPanel = nullptr;
    Ogre::OverlayElement* mHelpBacking = nullptr;
    Ogre::OverlayElement* mHintLine = nullptr;
    std::vector<Ogre::OverlayElement*> mMouseHelp;
    std::vector<Ogre::OverlayElement*> mHelp;
    bool mShown = false;
    bool mHint = true;
    float mWidth = 0, mHeight = 0;
};
