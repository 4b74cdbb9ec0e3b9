#pragma once

namespace Ogre
{
class RenderWindow;
}

/// Whether the keyboard focus is in the X11 render window (on it, on a window inside it, or on the frame a window
/// manager put around it). True when the server lets the focus follow the pointer (no window manager), since then it
/// is the pointer's, and for windows that are not X11 windows: only a focus known to be elsewhere counts as lost.
bool windowHasFocus(Ogre::RenderWindow* window);
