#include "app/base/WindowFocus.h"

#include <OgreRenderWindow.h>

#include <X11/Xlib.h>

namespace
{

// The focus may be on another program's window, which that program can destroy at any moment: a query about it then
// fails with an X error, whose default handler ends the process. While we ask, errors only fail the query.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The parent of `window`, or 0 at the root or when the server cannot tell.
::Window parentOf(Display* display, ::Window window)
{
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return parent == root ? 0 : parent;
}

// True when `inner` is `outer` or lies inside it.
bool within(Display* display, ::Window inner, ::Window outer)
{
    for (::Window w = inner; w != 0; w = parentOf(display, w))
        if (w == outer)
            return true;
    return false;
}

} // namespace

bool windowHasFocus(Ogre::RenderWindow* window)
{
    Display* display = nullptr;
    ::Window handle = 0;
    window->getCustomAttribute("XDISPLAY", &display);
    window->getCustomAttribute("WINDOW", &handle);
    if (!display || !handle)
        return true;
    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == PointerRoot)
        return true;
    if (focus == None)
        return false;
    // Errors of earlier requests still go to the usual handler.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreError);
    const bool ours = within(display, focus, handle) || within(display, handle, focus);
    XSync(display, False);
    XSetErrorHandler(previous);
    return ours;
}
