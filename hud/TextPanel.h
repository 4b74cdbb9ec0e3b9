#pragma once

#include <OgreFrameListener.h>
#include <OgrePrerequisites.h>

#include <string>

namespace Ogre
{
class OverlayManager;
class Overlay;
class OverlayContainer;
} // namespace Ogre

/// Named lines of green text over the whole viewport, for on-screen readouts. One instance per process,
/// used on the render thread only. Lines share the engine's overlay element names.
class TextPanel : private Ogre::FrameListener
{
public:
    /// Creates the overlay "overlay1" with the full-screen container "container1" and shows it.
    TextPanel();
    ~TextPanel();

    /// The one panel, or null before it exists.
    static TextPanel* instance();

    /// Adds a line at (left, top), width x height, in pixels from the viewport's top-left corner.
    /// Raises the engine's exception when the name is taken or the font "MyFont" is missing.
    void addLine(const std::string& name, const std::string& caption, float left, float top, float width, float height);

    /// Replaces a line's text; raises the engine's exception when there is no such line.
    void setText(const std::string& name, const std::string& text);

private:
    /// Lines laid out before the viewport had a size keep broken geometry until their caption is set again.
    bool frameStarted(const Ogre::FrameEvent& evt) override;

    Ogre::OverlayManager* mOverlayManager;
    Ogre::Overlay* mOverlay;
    Ogre::OverlayContainer* mPanel;

    bool mLaidOut = false; ///< captions re-applied once the viewport size is known

    static TextPanel* sInstance;
};
