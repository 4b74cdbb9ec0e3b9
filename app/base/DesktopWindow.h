#pragma once

// The render window on the X desktop: its place as the person sees it, and the whole screen on F11.

#include "app/base/WindowPlace.h"

#include <OgreWindowEventUtilities.h>

namespace Ogre
{
class RenderWindow;
}

/// The default X screen: its size in pixels and millimetres (all 0 without a display).
struct ScreenFacts
{
    WindowSize pixels;
    int widthMm = 0;
    int heightMm = 0;
};

/// Asks the display named by DISPLAY, before any window opens.
ScreenFacts readScreenFacts();

/// Where the window is: the top left corner of its frame (the window manager's decoration, or the window itself
/// without one) and the size of the window's own contents. Nothing for a window that is not an X11 one.
std::optional<WindowPlace> windowPlace(Ogre::RenderWindow* window);

/// Moves the window so that its frame's top left corner is at `left`, `top` (what windowPlace reads back).
void moveWindow(Ogre::RenderWindow* window, int left, int top);

/// Keeps the window's last place while it is not on the whole screen, and toggles the whole screen: a window
/// manager that knows the desktop standard's full-screen state is asked for it; without one, the window itself
/// covers the screen and goes back to its place after.
class WindowKeeper : public OgreBites::WindowEventListener
{
public:
    /// Listens to `window`'s events from now on, and reads its place.
    explicit WindowKeeper(Ogre::RenderWindow* window);
    ~WindowKeeper() override;
    WindowKeeper(const WindowKeeper&) = delete;
    WindowKeeper& operator=(const WindowKeeper&) = delete;

    /// The last place of the window outside the whole screen, as it was before F11 while it covers the screen.
    const std::optional<WindowPlace>& lastPlace() const { return mPlace; }
    bool fullscreen() const { return mFullscreen; }
    /// F11: onto the whole screen, or back.
    void toggleFullscreen();

    void windowMoved(Ogre::RenderWindow* rw) override;
    void windowResized(Ogre::RenderWindow* rw) override;
    bool windowClosing(Ogre::RenderWindow* rw) override;

private:
    void notePlace();
    Ogre::RenderWindow* mWindow;
    std::optional<WindowPlace> mPlace;
    bool mFullscreen = false;
};
