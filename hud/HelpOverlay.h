#pragma once

// Help on screen: a hint line until the help is first opened, the short help of the mouse as the remote, and the
// full list of keys and buttons for the current way of driving the room (F1 or ?), wrapped and placed so that no
// overlay covers another at any window size from 640 x 480 up (see OverlayPlaces). Render thread only.

#include "hud/OverlayLayer.h"
#include "hud/OverlayPlaces.h"

#include <string>
#include <vector>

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

/// The help overlay: hint, mouse help and full help, above the readouts and the statistics.
class HelpOverlay
{
public:
    /// Creates the overlay "Zelvane/Help" for `mode`, showing the hint (`hint`; logs "help hint shown") and
    /// (`mouseHelp` not empty) the mouse help. Needs the engine's overlay system and the font "MyFont"; raises the
    /// engine's exception otherwise.
    HelpOverlay(HelpMode mode, std::vector<std::string> mouseHelp, bool hint = true);
    HelpOverlay(const HelpOverlay&) = delete;
    HelpOverlay& operator=(const HelpOverlay&) = delete;

    /// Shows the full help when hidden, hides it when shown; logs "help shown" or "help hidden". The hint goes for
    /// good the first time.
    void toggle();
    bool shown() const { return mShown; }
    bool hintShown() const { return mHint; }
    /// Places everything for a viewport of this size (call when it changes), the lines wrapped to fit.
    void place(float width, float height);
    /// Where everything goes at the size last placed, the other overlays included.
    const OverlayPlaces& places() const { return mPlaces; }

private:
    Ogre::OverlayElement* makeText(const std::string& name, const std::string& caption, float charHeight);
    void apply();

    std::vector<std::string> mMouseHelpText;
    std::vector<std::string> mHelpText;
    OverlayLayer mLayer;
    Ogre::OverlayElement* mHelpBacking = nullptr;
    Ogre::OverlayElement* mHintLine = nullptr;
    std::vector<Ogre::OverlayElement*> mMouseHelp;
    std::vector<Ogre::OverlayElement*> mHelp;
    /// How many lines each mouse help and help element shows, once wrapped.
    std::vector<int> mMouseHelpLines;
    std::vector<int> mHelpLines;
    OverlayPlaces mPlaces;
    bool mShown = false;
    bool mHint = true;
};
