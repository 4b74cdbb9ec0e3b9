/*
 * Shows a modal question box in a forked child process and waits for its answer without blocking
 * the program's stop check. The child draws the box itself on X11 (XDialog, with text through
 * DialogFace) and falls back to SDL's message box. It sends the outcome back over a pipe as one
 * line of text and ends with _exit. The parent polls that pipe every 100 ms and asks the stop
 * check each time, then kills the child's process group and decodes the answer. Two atomics, the
 * owner window and the stop check, are set from outside and read by every dialog.
 */
#include "desktop/Dialog.h"

#include <SDL.h>

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// X11 window id of the owner; 0 means none. Atomic so a store from one thread and a load in a
// dialog do not race.
std::atomic<unsigned long> gOwner{0};

// Returning 0 swallows the error, such as BadWindow for an owner that has gone, instead of letting
// Xlib's default handler end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

/// The owner window, when it is still there: a dialog must not fail on a window that has just gone.
::Window existingOwner(Display* display)
{
    const ::Window owner = gOwner.load();
    if (owner == 0 || display == nullptr)
        return 0;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, owner, &attributes);
    // The sync makes any error from the query arrive while ignoreXError is still installed;
    // without it the error could reach the previous handler later.
    XSync(display, False);
    XSetErrorHandler(previous);
    return found != 0 ? owner : 0;
}

// An empty value counts as unset, so DISPLAY= behaves like no DISPLAY at all.
bool set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Each SDL button id is its index in `buttons`, so the id SDL reports is already the answer's
// index.
DialogOutcome showSdlDialog(DialogKind kind, const std::string& title, const std::string& text,
                            const std::vector<DialogButton>& buttons)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        Uint32 flags = 0;
        if (buttons[i].isDefault)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].isCancel)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The label pointers point into `buttons`, which outlives the SDL_ShowMessageBox call
        // below.
        data.push_back({flags, static_cast<int>(i), buttons[i].label.c_str()});
    }
    SDL_MessageBoxData box{};
    box.flags = (kind == DialogKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    // SDL makes its box transient for the window it is given: the owner, wrapped for SDL (in the dialog's own
    // process, so nothing of it reaches the program).
    SDL_Window* owner = nullptr;
    // A connection of its own, opened only to check that the owner still exists and closed again
    // before SDL opens video.
    if (Display* display = XOpenDisplay(nullptr))
    {
        const ::Window window = existingOwner(display);
        XCloseDisplay(display);
        if (window != 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            owner = SDL_CreateWindowFrom(reinterpret_cast<void*>(window));
    }
    box.window = owner;
    DialogOutcome outcome;
    int pressed = -1;
    const int shown = SDL_ShowMessageBox(&box, &pressed);
    if (shown != 0)
        outcome.problem = SDL_GetError();
    if (owner != nullptr)
        SDL_DestroyWindow(owner); // the wrapper only: a foreign window stays
    if (shown != 0)
        return outcome;
    outcome.shown = true;
    outcome.button = pressed;
    return outcome;
}

// The first button marked as cancel, else the last button, else -1 for no buttons; for {"OK",
// "Quit"} with none marked this gives 1.
int cancelIndex(const std::vector<DialogButton>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].isCancel)
            return static_cast<int>(i);
    return buttons.empty() ? -1 : static_cast<int>(buttons.size()) - 1;
}

// The first button marked as default, else the first button, else -1 for no buttons.
int defaultIndex(const std::vector<DialogButton>& buttons)
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].isDefault)
            return static_cast<int>(i);
    return buttons.empty() ? -1 : 0;
}

/// The font's pattern: the GUI's DejaVu Sans, in points, so that a dense screen gets it larger as it does other text.
const char* const kDialogFont = "DejaVu Sans:size=10";

/// The box's text: DejaVu Sans drawn smooth through Xft, or where that cannot be (no RENDER extension) X's built-in
/// "fixed" font, which every X server has. Measures before the window exists; draws into it after.
class DialogFace
{
public:
    // Xft is tried first; "fixed" is loaded only when it fails, so at most one of mXft and mCore
    // is set.
    explicit DialogFace(Display* display) : mDisplay(display)
    {
        mXft = XftFontOpenName(display, DefaultScreen(display), kDialogFont);
        if (mXft == nullptr)
            mCore = XLoadQueryFont(display, "fixed");
    }
    // Frees only what was actually made; the colour is freed only when its allocation succeeded.
    ~DialogFace()
    {
        const int screen = DefaultScreen(mDisplay);
        if (mColourAllocated)
            XftColorFree(mDisplay, DefaultVisual(mDisplay, screen), DefaultColormap(mDisplay, screen), &mColour);
        if (mDraw != nullptr)
            XftDrawDestroy(mDraw);
        if (mXft != nullptr)
            XftFontClose(mDisplay, mXft);
        if (mCore != nullptr)
            XFreeFont(mDisplay, mCore);
        if (mGc != nullptr)
            XFreeGC(mDisplay, mGc);
    }
    DialogFace(const DialogFace&) = delete;
    DialogFace& operator=(const DialogFace&) = delete;

    bool ok() const { return mXft != nullptr || mCore != nullptr; }
    // Both metrics require ok(): with neither font loaded they would dereference null.
    int ascent() const { return mXft ? mXft->ascent : mCore->ascent; }
    int descent() const { return mXft ? mXft->descent : mCore->descent; }
    int width(const std::string& s) const
    {
        if (mCore)
            return XTextWidth(mCore, s.c_str(), static_cast<int>(s.size()));
        XGlyphInfo extents{};
        XftTextExtentsUtf8(mDisplay, mXft, reinterpret_cast<const FcChar8*>(s.data()), static_cast<int>(s.size()),
                           &extents);
        // xOff is the advance, the distance the pen moves, which is what the layout adds up.
        return extents.xOff;
    }
    /// Sets the window to draw into: once, before the first draw.
    void drawInto(::Window window)
    {
        const int screen = DefaultScreen(mDisplay);
        mWindow = window;
        // The GC is needed on both paths, because rectangles are always drawn through it; it
        // carries the core font only when Xft failed.
        mGc = XCreateGC(mDisplay, window, 0, nullptr);
        XSetForeground(mDisplay, mGc, BlackPixel(mDisplay, screen));
        if (mCore != nullptr)
            XSetFont(mDisplay, mGc, mCore->fid);
        if (mXft != nullptr)
        {
            mDraw = XftDrawCreate(mDisplay, window, DefaultVisual(mDisplay, screen), DefaultColormap(mDisplay, screen));
            mColourAllocated = XftColorAllocName(mDisplay, DefaultVisual(mDisplay, screen),
                                                 DefaultColormap(mDisplay, screen), "black", &mColour) != 0;
        }
    }
    void text(int x, int y, const std::string& s) const
    {
        // Core text when "fixed" is in use; Xft text is silently skipped if its draw or its colour
        // could not be made.
        if (mCore)
            XDrawString(mDisplay, mWindow, mGc, x, y, s.c_str(), static_cast<int>(s.size()));
        else if (mDraw != nullptr && mColourAllocated)
            XftDrawStringUtf8(mDraw, &mColour, mXft, x, y, reinterpret_cast<const FcChar8*>(s.data()),
                              static_cast<int>(s.size()));
    }
    void rectangle(int x, int y, int width, int height) const
    {
        XDrawRectangle(mDisplay, mWindow, mGc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }

private:
    Display* mDisplay;
    XftFont* mXft = nullptr;
    XFontStruct* mCore = nullptr;
    ::Window mWindow = 0;
    GC mGc = nullptr;
    XftDraw* mDraw = nullptr;
    XftColor mColour{};
    bool mColourAllocated = false;
};

/// The plain X11 box: text lines above a row of buttons, Return and Escape as in SDL's box, a click on a button,
/// or the window manager's close button.
class XDialog
{
public:
    // Each failure below sets mProblem and leaves mWindow at 0, which run() reports instead of
    // showing a box.
    XDialog(const std::string& title, const std::string& text, const std::vector<DialogButton>& buttons)
        : mButtons(buttons)
    {
        std::istringstream lines(text);
        // The text is split into lines at '\n'; each line is drawn as it is, with no wrapping
        // here.
        for (std::string line; std::getline(lines, line);)
            mLines.push_back(line);
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr)
        {
            mProblem = "cannot open the X display";
            return;
        }
        mFace = std::make_unique<DialogFace>(mDisplay);
        if (!mFace->ok())
        {
            mProblem = "neither " + std::string(kDialogFont) + " nor the X server's \"fixed\" font can be drawn";
            return;
        }
        layOut();
        const int screen = DefaultScreen(mDisplay);
        // Centred horizontally and a third of the way down; clamped to 0 when the box is larger
        // than the screen.
        const int x = std::max(0, (DisplayWidth(mDisplay, screen) - mWidth) / 2);
        const int y = std::max(0, (DisplayHeight(mDisplay, screen) - mHeight) / 3);
        mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), x, y, mWidth, mHeight, 1,
                                      BlackPixel(mDisplay, screen), WhitePixel(mDisplay, screen));
        XStoreName(mDisplay, mWindow, title.c_str());
        // The UTF-8 title is for window managers that read _NET_WM_NAME; XStoreName above covers
        // the others.
        XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False),
                        XInternAtom(mDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        Atom dialogType = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&dialogType), 1);
        // Equal minimum and maximum sizes keep the window at the size layOut computed, which
        // drawing and hit tests depend on.
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = mWidth;
        hints->min_height = hints->max_height = mHeight;
        XSetWMNormalHints(mDisplay, mWindow, hints);
        XFree(hints);
        if (const ::Window owner = existingOwner(mDisplay))
            XSetTransientForHint(mDisplay, mWindow, owner);
        // With WM_DELETE_WINDOW listed, the close button arrives as a ClientMessage instead of the
        // window manager killing the connection.
        mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);
        XSelectInput(mDisplay, mWindow, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
        // The face gets its window before mapping, so the first Expose can already draw.
        mFace->drawInto(mWindow);
        XMapRaised(mDisplay, mWindow);
    }
    ~XDialog()
    {
        // The face's fonts, GC and Xft draw belong to the display, so they are freed before the
        // window is destroyed and the connection closed.
        mFace.reset();
        if (mWindow != 0)
            XDestroyWindow(mDisplay, mWindow);
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    XDialog(const XDialog&) = delete;
    XDialog& operator=(const XDialog&) = delete;

    // Loops until some event yields a button index of 0 or more; events that choose nothing just
    // continue the loop.
    DialogOutcome run()
    {
        DialogOutcome outcome;
        if (mWindow == 0)
        {
            outcome.problem = mProblem;
            return outcome;
        }
        outcome.shown = true;
        int pressedOn = -1;
        for (;;)
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            switch (event.type)
            {
            case Expose:
                // Only the last Expose of a series redraws, so the box is painted once per
                // exposure rather than once per rectangle.
                if (event.xexpose.count == 0)
                    draw();
                break;
            case KeyPress:
            {
                // Index 0 takes the unshifted keysym, so modifiers do not change which key is
                // seen.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter)
                    outcome.button = defaultIndex(mButtons);
                else if (key == XK_Escape)
                    outcome.button = cancelIndex(mButtons);
                break;
            }
            case ButtonPress:
                pressedOn = buttonAt(event.xbutton.x, event.xbutton.y);
                break;
            case ButtonRelease:
                // A click counts only when press and release both land on the same button, so
                // dragging off a button cancels it.
                if (pressedOn >= 0 && pressedOn == buttonAt(event.xbutton.x, event.xbutton.y))
                    outcome.button = pressedOn;
                pressedOn = -1;
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow)
                    outcome.button = cancelIndex(mButtons);
                break;
            default:
                break;
            }
            if (outcome.button >= 0)
                return outcome;
        }
    }

private:
    // In pixels for a line of the font at 96 DPI, where a line is kLineAt96 pixels high; larger with the font.
    static constexpr int kLineAt96 = 16;
    static constexpr int kMargin = 16;
    static constexpr int kButtonGap = 10;
    static constexpr int kButtonPadding = 14;
    static constexpr int kButtonMinimum = 70;
    static constexpr int kButtonInside = 6;

    /// `pixels` at 96 DPI on this box's screen: a dense screen draws the font larger, and the spaces grow with it.
    int scaled(int pixels) const { return std::max(pixels, pixels * lineHeight() / kLineAt96); }

    // Two pixels of spacing are added between lines.
    int lineHeight() const { return mFace->ascent() + mFace->descent() + 2; }
    int textWidth(const std::string& s) const { return mFace->width(s); }

    void layOut()
    {
        int textW = 0;
        for (const std::string& line : mLines)
            textW = std::max(textW, textWidth(line));
        mButtonHeight = lineHeight() + 2 * scaled(kButtonInside);
        int rowW = 0;
        for (const DialogButton& button : mButtons)
        {
            const int w = std::max(scaled(kButtonMinimum), textWidth(button.label) + 2 * scaled(kButtonPadding));
            mButtonWidths.push_back(w);
            // The gap is added only between buttons, not before the first.
            rowW += w + (rowW > 0 ? scaled(kButtonGap) : 0);
        }
        mWidth = std::max(textW, rowW) + 2 * scaled(kMargin);
        mTextHeight = static_cast<int>(mLines.size()) * lineHeight();
        mHeight = mTextHeight + mButtonHeight + 3 * scaled(kMargin);
        mButtonsLeft = mWidth - scaled(kMargin) - rowW;
    }

    // Recomputed from the stored widths on each call, so it always matches the widths draw() uses.
    int buttonLeft(size_t i) const
    {
        int x = mButtonsLeft;
        for (size_t k = 0; k < i; ++k)
            x += mButtonWidths[k] + scaled(kButtonGap);
        return x;
    }
    // Below the top margin, the text lines and one more margin.
    int buttonTop() const { return mTextHeight + 2 * scaled(kMargin); }

    int buttonAt(int x, int y) const
    {
        for (size_t i = 0; i < mButtons.size(); ++i)
        {
            const int left = buttonLeft(i);
            if (x >= left && x < left + mButtonWidths[i] && y >= buttonTop() && y < buttonTop() + mButtonHeight)
                return static_cast<int>(i);
        }
        return -1;
    }

    void draw()
    {
        // X text positions are baselines, so the first line starts one ascent below the margin.
        int y = scaled(kMargin) + mFace->ascent();
        for (const std::string& line : mLines)
        {
            mFace->text(scaled(kMargin), y, line);
            y += lineHeight();
        }
        for (size_t i = 0; i < mButtons.size(); ++i)
        {
            const int left = buttonLeft(i);
            // XDrawRectangle covers width+1 by height+1 pixels, hence the -1 to stay inside the
            // button's area.
            mFace->rectangle(left, buttonTop(), mButtonWidths[i] - 1, mButtonHeight - 1);
            // The default button gets a second, inner frame.
            if (mButtons[i].isDefault)
                mFace->rectangle(left + 2, buttonTop() + 2, mButtonWidths[i] - 5, mButtonHeight - 5);
            const std::string& label = mButtons[i].label;
            // The baseline (height + ascent - descent) / 2 centres the glyphs' ink box vertically
            // in the button.
            mFace->text(left + (mButtonWidths[i] - textWidth(label)) / 2,
                        buttonTop() + (mButtonHeight + mFace->ascent() - mFace->descent()) / 2, label);
        }
        XFlush(mDisplay);
    }

    std::vector<DialogButton> mButtons;
    std::vector<std::string> mLines;
    std::vector<int> mButtonWidths;
    Display* mDisplay = nullptr;
    std::unique_ptr<DialogFace> mFace;
    Window mWindow = 0;
    Atom mDeleteWindow = 0;
    std::string mProblem;
    int mWidth = 0, mHeight = 0, mTextHeight = 0, mButtonHeight = 0, mButtonsLeft = 0;
};

// Null means dialogs never stop early.
std::atomic<bool (*)()> gStopRequested{nullptr};

bool stopRequested()
{
    bool (*check)() = gStopRequested.load();
    return check != nullptr && check();
}

// A stopped dialog still reports the cancel button, so callers that only read `button` treat it as
// cancelled.
DialogOutcome stoppedOutcome(const std::vector<DialogButton>& buttons)
{
    DialogOutcome outcome;
    outcome.stopped = true;
    outcome.button = cancelIndex(buttons);
    return outcome;
}

/// The box in this process: on X11 our own, in the GUI's font; SDL's where there is no X display (Wayland) or ours
/// cannot show.
DialogOutcome showHere(DialogKind kind, const std::string& title, const std::string& text,
                       const std::vector<DialogButton>& buttons)
{
    std::string xProblem;
    if (set("DISPLAY"))
    {
        // The temporary XDialog is destroyed at the end of this statement, so its window and
        // connection are gone before SDL tries.
        DialogOutcome outcome = XDialog(title, text, buttons).run();
        if (outcome.shown)
            return outcome;
        // Kept so that when SDL fails too, the problem names both causes.
        xProblem = outcome.problem + "; ";
    }
    DialogOutcome outcome = showSdlDialog(kind, title, text, buttons);
    if (!outcome.shown)
        outcome.problem = xProblem + outcome.problem;
    // SDL answers -1 for a box closed without a button: that is the cancel button.
    else if (outcome.button < 0 || outcome.button >= static_cast<int>(buttons.size()))
        outcome.button = cancelIndex(buttons);
    return outcome;
}

/// The outcome as the child hands it over: "shown button problem".
std::string encode(const DialogOutcome& outcome)
{
    // The problem comes last because it may contain spaces; decode reads it as the rest of the
    // message.
    return std::to_string(outcome.shown ? 1 : 0) + " " + std::to_string(outcome.button) + " " + outcome.problem;
}

DialogOutcome decode(const std::string& message)
{
    DialogOutcome outcome;
    std::istringstream in(message);
    int shown = 0;
    // A child that died before writing leaves an empty or short message, which fails here.
    if (!(in >> shown >> outcome.button))
    {
        outcome.problem = "the dialog's process ended without an answer";
        outcome.button = -1;
        return outcome;
    }
    outcome.shown = shown != 0;
    // Skips the single space between the button and the problem.
    in.get();
    // With '\0' as delimiter this takes the whole remainder, newlines included.
    std::getline(in, outcome.problem, '\0');
    return outcome;
}

[[noreturn]] void runChild(int answer, DialogKind kind, const std::string& title, const std::string& text,
                           const std::vector<DialogButton>& buttons)
{
    // Its own process group, so that ending the dialog also ends the process SDL forks for its box; the signals
    // that stop the program are the parent's to handle, and end this process outright.
    setpgid(0, 0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const std::string message = encode(showHere(kind, title, text, buttons));
    // Writes may be partial, so this loops until everything is written; on a write error it gives
    // up and the parent sees a short or empty message.
    for (size_t written = 0; written < message.size();)
    {
        const ssize_t n = write(answer, message.data() + written, message.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // Not exit(): the program's static objects belong to the parent.
    _exit(0);
}

void endChild(pid_t child)
{
    // The group first, reaching any process SDL forked for its box, then the child by pid as well.
    // SIGKILL is sent even when the child has already finished; the wait then reaps it, retrying
    // when a signal interrupts.
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

// Worked example with 10 columns: "aaa bbb cccc" gives "aaa bbb" (7) and then, since 7 + 1 + 4 >
// 10, "cccc" on a new line. Words are split at any whitespace, so runs of spaces and leading
// spaces are lost.
std::string wrapDialogText(const std::string& text, std::size_t columns)
{
    std::string wrapped;
    std::istringstream lines(text);
    bool firstLine = true;
    for (std::string line; std::getline(lines, line); firstLine = false)
    {
        if (!firstLine)
            wrapped += '\n';
        std::istringstream words(line);
        std::size_t width = 0;
        for (std::string word; words >> word;)
        {
            if (width > 0 && width + 1 + word.size() > columns)
            {
                wrapped += '\n';
                width = 0;
            }
            else if (width > 0)
            {
                wrapped += ' ';
                ++width;
            }
            wrapped += word;
            width += word.size();
        }
    }
    return wrapped;
}

bool haveDisplay()
{
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void setDialogOwner(unsigned long window)
{
    gOwner.store(window);
}

void setDialogStopCheck(bool (*check)())
{
    gStopRequested.store(check);
}

DialogOutcome showDialog(DialogKind kind, const std::string& title, const std::string& unwrapped,
                         const std::vector<DialogButton>& buttons)
{
    if (stopRequested())
        return stoppedOutcome(buttons);
    const std::string text = wrapDialogText(unwrapped, kDialogColumns);
    int answer[2];
    // O_CLOEXEC keeps the pipe ends out of any program the child may exec. If the pipe or the fork
    // fails, the box is shown in this process, and the stop check is not consulted while it waits.
    if (pipe2(answer, O_CLOEXEC) != 0)
        return showHere(kind, title, text, buttons);
    const pid_t child = fork();
    if (child < 0)
    {
        close(answer[0]);
        close(answer[1]);
        return showHere(kind, title, text, buttons);
    }
    if (child == 0)
    {
        close(answer[0]);
        runChild(answer[1], kind, title, text, buttons);
    }
    // Set on both sides, so the group exists even when the child is killed before its own setpgid
    // runs.
    setpgid(child, child); // also here: the child may not have run yet when it has to be ended
    // With the write end closed here, read returns 0 once the child exits.
    close(answer[1]);

    std::string message;
    bool stopped = false;
    for (;;)
    {
        // A signal's handler may run on another thread, so the wait wakes up now and then to look.
        pollfd wait{answer[0], POLLIN, 0};
        const int ready = poll(&wait, 1, 100);
        // errno is saved first, because stopRequested may change it.
        const int pollError = errno;
        if (stopRequested())
        {
            stopped = true;
            break;
        }
        if (ready < 0 && pollError != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, after the child wrote its answer and exited, or a read error ends the wait;
        // decode then judges what arrived.
        if (n <= 0)
            break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(answer[0]);
    endChild(child);
    if (stopped)
        return stoppedOutcome(buttons);
    DialogOutcome outcome = decode(message);
    // An index SDL or the child reports outside the buttons becomes the cancel button.
    if (outcome.shown && (outcome.button < 0 || outcome.button >= static_cast<int>(buttons.size())))
        outcome.button = cancelIndex(buttons);
    return outcome;
}
