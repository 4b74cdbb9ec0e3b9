#include "app/base/DesktopWindow.h"

#include <OgreRenderWindow.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
struct XWindow
{
    Display* display = nullptr;
    ::Window handle = 0;
};

XWindow xWindowOf(Ogre::RenderWindow* window)
{
    XWindow x;
    window->getCustomAttribute("XDISPLAY", &x.display);
    window->getCustomAttribute("WINDOW", &x.handle);
    return x;
}

/// The window's ancestor that is a child of the screen's root: the window manager's frame, or the window itself.
::Window frameOf(Display* display, ::Window window)
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

/// A window manager that follows the desktop standard says so on the root window.
bool standardWindowManager(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data)
        XFree(data);
    return found;
}
} // namespace

ScreenFacts readScreenFacts()
{
    ScreenFacts facts;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return facts;
    const int screen = DefaultScreen(display);
    facts.pixels = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
    facts.widthMm = DisplayWidthMM(display, screen);
    facts.heightMm = DisplayHeightMM(display, screen);
    XCloseDisplay(display);
    return facts;
}

std::optional<WindowPlace> windowPlace(Ogre::RenderWindow* window)
{
    const XWindow x = xWindowOf(window);
    if (!x.display || !x.handle)
        return std::nullopt;
    XWindowAttributes own{}, frame{};
    const ::Window frameWindow = frameOf(x.display, x.handle);
    if (!XGetWindowAttributes(x.display, x.handle, &own) || !XGetWindowAttributes(x.display, frameWindow, &frame))
        return std::nullopt;
    return WindowPlace{frame.x, frame.y, {own.width, own.height}};
}

void moveWindow(Ogre::RenderWindow* window, int left, int top)
{
    const XWindow x = xWindowOf(window);
    if (!x.display || !x.handle)
        return;
    // A window manager places the frame's corner where the window asks for its own (north-west gravity).
    XMoveWindow(x.display, x.handle, left, top);
    XFlush(x.display);
}

WindowKeeper::WindowKeeper(Ogre::RenderWindow* window) : mWindow(window)
{
    OgreBites::WindowEventUtilities::addWindowEventListener(mWindow, this);
    notePlace();
}

WindowKeeper::~WindowKeeper()
{
    OgreBites::WindowEventUtilities::removeWindowEventListener(mWindow, this);
}

void WindowKeeper::notePlace()
{
    // On the whole screen the place before it is the one to keep.
    if (mFullscreen || mWindow->isClosed())
        return;
    if (std::optional<WindowPlace> place = windowPlace(mWindow))
        mPlace = place;
}

void WindowKeeper::windowMoved(Ogre::RenderWindow*)
{
    notePlace();
}

void WindowKeeper::windowResized(Ogre::RenderWindow*)
{
    notePlace();
}

bool WindowKeeper::windowClosing(Ogre::RenderWindow*)
{
    notePlace();
    return true;
}

void WindowKeeper::toggleFullscreen()
{
    const XWindow x = xWindowOf(mWindow);
    if (!x.display || !x.handle)
        return;
    notePlace();
    mFullscreen = !mFullscreen;
    const Atom state = XInternAtom(x.display, "_NET_WM_STATE", False);
    const Atom full = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
    if (standardWindowManager(x.display))
    {
        // The manager takes the decoration away, covers the screen and puts the window back after.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = x.handle;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = mFullscreen ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long>(full);
        event.xclient.data.l[3] = 1; // asked by a normal program
        XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    else if (mFullscreen)
    {
        const int screen = DefaultScreen(x.display);
        XMoveResizeWindow(x.display, x.handle, 0, 0, static_cast<unsigned>(DisplayWidth(x.display, screen)),
                          static_cast<unsigned>(DisplayHeight(x.display, screen)));
        XChangeProperty(x.display, x.handle, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&full), 1);
    }
    else if (mPlace)
    {
        XMoveResizeWindow(x.display, x.handle, mPlace->left, mPlace->top, static_cast<unsigned>(mPlace->size.width),
                          static_cast<unsigned>(mPlace->size.height));
        XDeleteProperty(x.display, x.handle, state);
    }
    XFlush(x.display);
}
