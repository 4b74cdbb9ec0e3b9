#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

/// A private Xvfb display for whole-program tests, with helpers to find, focus and close windows and to send keys.
class XSession
{
public:
    /// serverArgs: further Xvfb options, e.g. {"-fp", "built-ins"} for a server without font files.
    explicit XSession(const std::vector<std::string>& serverArgs = {});
    ~XSession();

    /// The display name, e.g. ":5".
    const std::string& display() const { return mDisplay; }
    bool ok() const { return mConnection != nullptr; }

    /// Waits up to `seconds` for a top-level window with this exact title; 0 when none appeared.
    unsigned long waitForWindow(const std::string& title, double seconds);
    /// Reads what the window shows (as 8-bit RGB); false when it cannot be read.
    bool capture(unsigned long window, struct Rgb& out);
    /// Captures the window until `shows` holds for the picture, for up to `seconds`; false on time-out.
    template <class F> bool waitForPicture(unsigned long window, F shows, double seconds);
    /// Gives the window the keyboard focus.
    void focus(unsigned long window);
    /// Takes the keyboard focus away from every program's window, to the screen's root, as a click on the desktop.
    void focusElsewhere();
    /// Presses and releases a key (X keysym name such as "Escape", "Print", "q"), with a pause between so that a
    /// program polling once per frame sees it held.
    void tap(const std::string& keysym);
    /// Gives the window a new size, as a window manager does when the person maximises or drags it.
    void resize(unsigned long window, int width, int height);
    /// Moves the window's top left corner to `left`, `top` on the screen.
    void move(unsigned long window, int left, int top);
    /// The window's place on the screen and its size; false when the window is gone.
    bool geometry(unsigned long window, int& left, int& top, int& width, int& height);
    /// Asks the window to close, as a window manager's close button does.
    void requestClose(unsigned long window);

private:
    pid_t mServer = -1;
    std::string mDisplay;
    void* mConnection = nullptr; // Display*, kept opaque so X headers stay out of the tests
};

/// A program started in a folder, with its standard output and error captured to files there.
class ChildProcess
{
public:
    /// `env` entries "NAME=VALUE" set a variable, "NAME" unsets it; `args` follow the program's name.
    ChildProcess(const std::string& program, const std::string& workDir, const std::vector<std::string>& env,
                 const std::vector<std::string>& args = {});
    ~ChildProcess();
    /// Waits up to `seconds`; returns the exit status, or -1 on time-out, or 128+signal when killed by one.
    int wait(double seconds);
    void signal(int sig);
    std::string standardError() const;

private:
    pid_t mPid = -1;
    std::string mErrFile;
    int mStatus = -1;
};

/// Pixels of an image read with ImageMagick's convert, as 8-bit RGB.
struct Rgb
{
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    /// Number of pixels in the rectangle for which the predicate on (r, g, b) holds.
    template <class F> int count(int x0, int y0, int x1, int y1, F pred) const
    {
        int n = 0;
        for (int y = y0; y < y1 && y < height; ++y)
            for (int x = x0; x < x1 && x < width; ++x)
            {
                const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * 3];
                n += pred(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    }
};
bool readImage(const std::string& path, Rgb& out);

/// Waits, polling every tenth of a second, until `done()` holds or `seconds` pass; returns the last `done()`.
bool waitUntil(double seconds, const std::function<bool()>& done);

/// A run folder of its own for one whole-program test: "<temporary folder>/<prefix>-<process>-<test name>", made
/// empty, with `runDir`'s Media linked and its resources.cfg copied (the program writes its logs and screenshots into
/// its working folder).
std::filesystem::path makeTestRunFolder(const std::string& prefix, const std::filesystem::path& runDir);
/// Removes the folder after a passing test; keeps it and says where after a failure, or always with
/// ZELVANE_TEST_KEEP set (screenshots and logs of passing tests too).
void finishTestRunFolder(const std::filesystem::path& folder, bool failed);

template <class F> bool XSession::waitForPicture(unsigned long window, F shows, double seconds)
{
    Rgb picture;
    return waitUntil(seconds, [&] { return capture(window, picture) && shows(picture); });
}
