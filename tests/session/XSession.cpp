/*
 * Runs a private Xvfb and one Xlib connection to it, through which tests find, capture, focus,
 * type into, resize, move and close windows. It also forks the program under test with its output
 * sent to files, reads PNG screenshots through ImageMagick's convert, and makes or removes
 * per-test run folders. The XSession methods use mConnection without checking it, so a test should
 * check ok() before calling them. Both forked children call dieWithParent first, so a test killed
 * mid-run leaves no server or program behind. ChildProcess remembers an exit status once it has
 * been reaped, so its destructor kills only a child that was never reaped.
 */
#include "tests/session/XSession.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
// The header keeps the connection as void*, so every Xlib call casts it back here.
Display* dpy(void* p)
{
    return static_cast<Display*>(p);
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

/// In a child just after fork: dies with the test, so that a test that is killed (a time-out) leaves nothing
/// running. The test may have gone already between fork and this call: then the child goes at once.
void dieWithParent(pid_t parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(125);
}

// Depth-first search from `w` that returns the first window whose WM_NAME bytes equal `title`
// exactly (no prefix match), or 0 when none matches or a tree query fails.
Window findByTitle(Display* d, Window w, const std::string& title)
{
    // WM_NAME may be typed UTF8_STRING (as some toolkits set it), which XFetchName refuses.
    XTextProperty prop;
    if (XGetWMName(d, w, &prop) && prop.value)
    {
        const bool match = title == std::string(reinterpret_cast<const char*>(prop.value), prop.nitems);
        XFree(prop.value);
        if (match)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = findByTitle(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}
} // namespace

// On a failed pipe or a server that reports no display, mConnection stays null and ok() is false.
XSession::XSession(const std::vector<std::string>& serverArgs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t parent = getpid();
    mServer = fork();
    if (mServer == 0)
    {
        dieWithParent(parent);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // -displayfd lets Xvfb pick a free display itself and write its number and a newline to
        // the pipe, so parallel tests never contend for one display number.
        std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,          "-screen", "0",
                                         "1280x1024x24", "-noreset",   "-nolisten", "tcp"};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // The parent drops its write end so that read returns 0 (end of file) if Xvfb exits without
    // writing a number.
    close(fds[1]);
    char buf[32] = {};
    ssize_t got = 0, n;
    // Reads until a newline arrives or the pipe closes; at most 31 bytes are read, so buf stays
    // zero-terminated. For example, "5\n" gives number 5 and display ":5".
    while ((n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0 && !std::strchr(buf, '\n'))
        got += n;
    close(fds[0]);
    const int number = std::atoi(buf);
    // An empty buffer means the server wrote nothing; atoi would give 0, which must not be taken
    // as display ":0".
    if (buf[0] == 0)
        return;
    mDisplay = ":" + std::to_string(number);
    // Up to 50 tries 0.1 s apart, about 5 seconds, for the server to accept connections.
    for (int i = 0; i < 50 && !mConnection; ++i)
    {
        mConnection = XOpenDisplay(mDisplay.c_str());
        if (!mConnection)
            sleepFor(0.1);
    }
    if (mConnection)
    {
        // Without a window manager the engine only watches for close requests when this atom exists.
        XInternAtom(dpy(mConnection), "WM_DELETE_WINDOW", False);
        XSync(dpy(mConnection), False);
    }
}

// The connection is closed before the server is stopped; waitpid then reaps Xvfb so that no zombie
// is left.
XSession::~XSession()
{
    if (mConnection)
        XCloseDisplay(dpy(mConnection));
    if (mServer > 0)
    {
        kill(mServer, SIGTERM);
        waitpid(mServer, nullptr, 0);
    }
}

// A window that is found but not yet mapped (IsViewable) keeps the loop polling, so the caller
// gets only a window that capture can read.
unsigned long XSession::waitForWindow(const std::string& title, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        Window w = findByTitle(dpy(mConnection), DefaultRootWindow(dpy(mConnection)), title);
        if (w)
        {
            XWindowAttributes attrs;
            if (XGetWindowAttributes(dpy(mConnection), w, &attrs) && attrs.map_state == IsViewable)
                return w;
        }
        sleepFor(0.1);
    }
    return 0;
}

// Each channel is masked and then shifted down by its mask's trailing zero bits: with red_mask
// 0xff0000 (16 zeros), pixel 0x336699 gives red 0x33. Rows are written top to bottom, three bytes
// per pixel, matching the (y * width + x) * 3 index used by Rgb::count.
bool XSession::capture(unsigned long window, Rgb& out)
{
    Display* d = dpy(mConnection);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, window, &attrs) || attrs.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(d, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    out.width = attrs.width;
    out.height = attrs.height;
    out.data.resize(static_cast<size_t>(out.width) * out.height * 3);
    unsigned char* p = out.data.data();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            *p++ = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            *p++ = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            *p++ = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    return true;
}

// At the deadline `done()` is asked once more, so a condition met during the last sleep still
// counts as success.
bool waitUntil(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        sleepFor(0.1);
    }
    return true;
}

void XSession::focus(unsigned long window)
{
    XSetInputFocus(dpy(mConnection), window, RevertToParent, CurrentTime);
    XSync(dpy(mConnection), False);
}

void XSession::focusElsewhere()
{
    Display* d = dpy(mConnection);
    XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
}

void XSession::tap(const std::string& keysym)
{
    Display* d = dpy(mConnection);
    // Each XSync flushes the event to the server before the sleep, so the program sees the key
    // down for 0.3 s and then released.
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    sleepFor(0.3);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    sleepFor(0.1);
}

void XSession::resize(unsigned long window, int width, int height)
{
    XResizeWindow(dpy(mConnection), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy(mConnection), False);
}

void XSession::move(unsigned long window, int left, int top)
{
    XMoveWindow(dpy(mConnection), window, left, top);
    XSync(dpy(mConnection), False);
}

bool XSession::geometry(unsigned long window, int& left, int& top, int& width, int& height)
{
    Display* d = dpy(mConnection);
    XWindowAttributes attributes{};
    ::Window child = 0;
    // Translating the window's (0, 0) into root coordinates gives its place on the screen.
    if (!XGetWindowAttributes(d, window, &attributes) ||
        !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &left, &top, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// The event is the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the form a window
// manager's close button uses. It is sent straight to the window with no event mask, so only the
// client that owns the window receives it.
void XSession::requestClose(unsigned long window)
{
    Display* d = dpy(mConnection);
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
    XSync(d, False);
}

// In the child, exit status 125 means the test was already gone, 126 a failed chdir and 127 a
// failed execv. The parent sees these through wait().
ChildProcess::ChildProcess(const std::string& program, const std::string& workDir, const std::vector<std::string>& env,
                           const std::vector<std::string>& args)
{
    mErrFile = workDir + "/stderr.txt";
    const pid_t parent = getpid();
    mPid = fork();
    if (mPid == 0)
    {
        dieWithParent(parent);
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        // Both files are truncated, so each start in a folder replaces the output of the previous
        // run.
        int err = open(mErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open((workDir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& e : env)
        {
            const auto eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        // execv does no PATH search, so `program` must be a path to the file; it also serves as
        // argv[0].
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

// A status of -1 means wait() never reaped the child, so it is still running or unreaped; it is
// killed and reaped.
ChildProcess::~ChildProcess()
{
    if (mPid > 0 && mStatus == -1)
    {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
}

int ChildProcess::wait(double seconds)
{
    if (mStatus != -1)
        return mStatus;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid)
        {
            // A normal exit gives its own code. A death by signal gives 128 plus the signal
            // number, for example SIGKILL (9) gives 137.
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return mStatus;
        }
        sleepFor(0.05);
    }
    return -1;
}

void ChildProcess::signal(int sig)
{
    kill(mPid, sig);
}

std::string ChildProcess::standardError() const
{
    std::ifstream in(mErrFile);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The image is turned into binary PPM at "<path>.ppm" and its header (P6, width, height, maxval)
// is parsed. Only 8-bit P6 data is accepted.
bool readImage(const std::string& path, Rgb& out)
{
    const std::string ppm = path + ".ppm";
    const std::string cmd = "/usr/bin/convert '" + path + "' -depth 8 'ppm:" + ppm + "'";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    // Skips the single whitespace byte that P6 puts between maxval and the pixel bytes.
    in.get();
    if (magic != "P6" || maxval != 255)
        return false;
    out.data.resize(static_cast<size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.data.data()), static_cast<std::streamsize>(out.data.size()));
    // Fails when the file holds fewer bytes than width × height × 3.
    return static_cast<bool>(in);
}

std::filesystem::path makeTestRunFolder(const std::string& prefix, const std::filesystem::path& runDir)
{
    namespace fs = std::filesystem;
    // The process id and the test name keep parallel processes and separate tests in separate
    // folders. This must run inside a test, because current_test_info() is dereferenced.
    const fs::path work = fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work);
    fs::create_directories(work);
    // Media is linked rather than copied, so a test never writes into the build's Media through
    // the link it gets.
    fs::create_symlink(runDir / "Media", work / "Media");
    fs::copy_file(runDir / "resources.cfg", work / "resources.cfg");
    return work;
}

void finishTestRunFolder(const std::filesystem::path& folder, bool failed)
{
    if (!failed && !std::getenv("ZELVANE_TEST_KEEP"))
        std::filesystem::remove_all(folder);
    else
        std::cerr << "run folder kept: " << folder << "\n";
}
