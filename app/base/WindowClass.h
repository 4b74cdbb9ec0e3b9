#pragma once

#include <string>

namespace Ogre
{
class RenderWindow;
}

/// Gives an X11 render window the class `name` (WM_CLASS), by which desktops match it to the menu entry of the
/// same name and show that entry's icon for it. Does nothing for other windows.
void setWindowClass(Ogre::RenderWindow* window, const char* name);

/// Sets the window's own icon (_NET_WM_ICON) from the image file `path` (PNG), for desktops that show the window's
/// icon rather than the menu entry's (task bars, Alt+Tab, a start from a terminal). False, with the window left as
/// it was, when the file cannot be read or the window is not an X11 one.
bool setWindowIcon(Ogre::RenderWindow* window, const std::string& path);
