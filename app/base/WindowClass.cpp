#include "app/base/WindowClass.h"

#include <OgreColourValue.h>
#include <OgreDataStream.h>
#include <OgreException.h>
#include <OgreImage.h>
#include <OgreRenderWindow.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

void setWindowClass(Ogre::RenderWindow* window, const char* name)
{
    Display* display = nullptr;
    ::Window handle = 0;
    window->getCustomAttribute("XDISPLAY", &display);
    window->getCustomAttribute("WINDOW", &handle);
    if (!display || !handle)
        return;
    XClassHint hint;
    hint.res_name = const_cast<char*>(name);
    hint.res_class = const_cast<char*>(name);
    XSetClassHint(display, handle, &hint);
    XFlush(display);
}

bool setWindowIcon(Ogre::RenderWindow* window, const std::string& path)
{
    Display* display = nullptr;
    ::Window handle = 0;
    window->getCustomAttribute("XDISPLAY", &display);
    window->getCustomAttribute("WINDOW", &handle);
    std::ifstream file(path, std::ios::binary);
    if (!display || !handle || !file)
        return false;
    Ogre::Image image;
    try
    {
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
        image.load(stream, "png");
    }
    catch (const Ogre::Exception&)
    {
        return false;
    }
    // Width, height, then one ARGB pixel per long (32 bits of it used), rows from the top.
    const unsigned width = image.getWidth(), height = image.getHeight();
    std::vector<unsigned long> data{width, height};
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            auto byte = [](float v)
            { return static_cast<unsigned long>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            data.push_back(byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
        }
    XChangeProperty(display, handle, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
    return true;
}
