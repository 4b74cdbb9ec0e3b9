#pragma once

// Short notices for the person at the bottom of the window, in an overlay of their own apart from the readouts:
// what just happened and where to look (an object added out of view, where a screenshot went), and a caption that
// stays while it holds (the demonstration). Each one shown is also written to the engine's log, for the person who
// reads it later and for the tests. Render thread only.

#include "hud/OverlayLayer.h"
#include "hud/OverlayPlaces.h"

#include <string>

namespace Ogre
{
class OverlayElement;
} // namespace Ogre

/// How opaque a notice is `age` seconds after it appeared: fully for kNoticeShownSeconds, then fading out over
/// kNoticeFadeSeconds; 0 after that.
float noticeAlpha(double age);

/// Seconds a notice stays fully visible.
constexpr double kNoticeShownSeconds = 4;
/// Seconds it then takes to fade out.
constexpr double kNoticeFadeSeconds = 1;

/// The notice overlay: a caption above a notice, each wrapped to the room given, centred in it at its bottom.
class NoticeOverlay
{
public:
    /// Creates the overlay "Zelvane/Notices" above the other overlays, empty. Needs the engine's overlay system and
    /// the font "MyFont"; raises the engine's exception otherwise.
    NoticeOverlay();
    NoticeOverlay(const NoticeOverlay&) = delete;
    NoticeOverlay& operator=(const NoticeOverlay&) = delete;

    /// Shows `text` in the notice line, replacing the one there, and logs "notice TEXT"; it fades as `advance` counts
    /// its age.
    void show(const std::string& text);
    /// Shows `text` in the caption line until another caption replaces it (empty: none), and logs "notice TEXT".
    void setCaption(const std::string& text);
    /// The frame's seconds: notices age and fade.
    void advance(double seconds);
    /// Keeps the lines inside `area` (see OverlayPlaces): wrapped to its width, centred in it, at its bottom.
    void place(const ScreenRect& area);
    /// Hides both lines while something else takes their place (the help), or shows them again.
    void setHidden(bool hidden);

    /// The notice line's text, empty once it has faded out.
    const std::string& notice() const { return mNotice; }
    /// The caption line's text.
    const std::string& caption() const { return mCaption; }
    /// The notice line's opacity now.
    float noticeOpacity() const;

private:
    /// Text on a translucent backing that fits the text.
    struct Line
    {
        Ogre::OverlayElement* backing = nullptr;
        Ogre::OverlayElement* text = nullptr;
        int lines = 0; ///< lines shown, once wrapped (0: empty)
        float width = 0;
        void set(const std::string& caption, std::size_t columns);
    };

    Line makeLine(const std::string& name);
    void applyNotice();
    /// Sets both lines' texts again (wrapped anew) and puts them in place.
    void layOut();

    OverlayLayer mLayer;
    Line mCaptionLine;
    Line mNoticeLine;
    std::string mNotice;
    std::string mCaption;
    double mNoticeAge = 0;
    ScreenRect mArea{10, 300, 600, 100};
    bool mLaidOut = false; ///< captions set before the viewport had a size are set again once it has one
};
