#include "tests/session/ProgramSession.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#ifndef ZELVANE_RUN_DIR
#error "the build defines ZELVANE_RUN_DIR"
#endif

namespace fs = std::filesystem;

fs::path buildRunFolder()
{
    return ZELVANE_RUN_DIR;
}

std::string readTextFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void ProgramSession::SetUp()
{
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    work = makeTestRunFolder(mPrefix, buildRunFolder());
}

void ProgramSession::TearDown()
{
    finishTestRunFolder(work, HasFailure());
}

std::unique_ptr<ChildProcess> ProgramSession::start(std::vector<std::string> env, std::vector<std::string> args,
                                                    const fs::path& dir) const
{
    // A user folder of the test's own (a test may name another): nothing a user did before changes the session.
    env.insert(env.begin(), "XDG_DATA_HOME=" + (work / "user-data").string());
    env.push_back("DISPLAY=" + x.display());
    if (fixedWindowSize)
        args.insert(args.begin(), "--window=1024x768");
    return std::make_unique<ChildProcess>((buildRunFolder() / "zelvane").string(), (dir.empty() ? work : dir).string(),
                                          env, args);
}

fs::path ProgramSession::runFolder(const std::string& name) const
{
    const fs::path dir = work / name;
    fs::create_directories(dir);
    fs::create_symlink(buildRunFolder() / "Media", dir / "Media");
    fs::copy_file(work / "resources.cfg", dir / "resources.cfg");
    return dir;
}

std::string ProgramSession::log(const fs::path& dir) const
{
    return readTextFile((dir.empty() ? work : dir) / "Ogre.log");
}

bool ProgramSession::waitForLog(const std::string& text, double seconds, int count, const fs::path& dir) const
{
    return waitUntil(seconds, [&] { return occurrences(log(dir), text) >= count; });
}

bool ProgramSession::screenshot(int n, Rgb& image)
{
    const fs::path shot = work / ("screenshot_" + std::to_string(n) + ".png");
    x.tap("Print");
    // The file is complete once it reads as an image.
    return waitUntil(20, [&] { return fs::exists(shot) && readImage(shot.string(), image); });
}

int ProgramSession::quit(ChildProcess& app, unsigned long window)
{
    // On a busy machine one key can be lost (the focus not yet taken): ask again until the program has ended.
    int status = -1;
    waitUntil(30,
              [&]
              {
                  x.focus(window);
                  x.tap("Escape");
                  return (status = app.wait(1)) != -1;
              });
    return status;
}

void ProgramSession::xdotool(const std::string& args) const
{
    const std::string command = "DISPLAY=" + x.display() + " xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

Rect ProgramSession::guiRect(const std::string& element) const
{
    const std::regex line("Zelvane: " + element + " at (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)");
    Rect rect;
    const std::string text = log();
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        rect = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
    return rect;
}
