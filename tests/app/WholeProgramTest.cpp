// The whole program under a private Xvfb with Mesa's software GL: window, overlays, keys, screenshots, ending.
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";

class WholeProgramTest : public ProgramSession
{
protected:
    WholeProgramTest() : ProgramSession("zelvane-run") {}

    /// Starts the program; unless the test chooses its remote, a replayed one that rests aimed at the middle.
    std::unique_ptr<ChildProcess> startResting(std::vector<std::string> env = {})
    {
        bool remoteChosen = false;
        for (const std::string& setting : env)
            remoteChosen = remoteChosen || setting.rfind("ZELVANE_REMOTE=", 0) == 0;
        if (!remoteChosen)
        {
            trace::TraceScript().hold(1.0).write((work / "still.trace").string());
            env.push_back("ZELVANE_REMOTE=replay:still.trace");
        }
        return start(env);
    }

    /// Waits (up to 30 s) until the program has ended its first frame, when it writes where its GUI is: from then
    /// on it reads the keyboard every frame.
    bool waitForFirstFrame() const { return waitForLog("Zelvane: gui Add at", 30); }

    /// Replaces the run folder's link to the media with a copy of the knowledge files and links to the rest.
    void useOwnKnowledgeFiles()
    {
        fs::remove(work / "Media");
        fs::create_directories(work / "Media" / "Untidy");
        for (const auto& item : fs::directory_iterator(buildRunFolder() / "Media"))
            if (item.path().filename() != "Untidy")
                fs::create_directory_symlink(item.path(), work / "Media" / item.path().filename());
        for (const auto& item : fs::directory_iterator(buildRunFolder() / "Media" / "Untidy"))
            fs::copy_file(item.path(), work / "Media" / "Untidy" / item.path().filename());
    }
};

bool isLightGrey(int r, int g, int b)
{
    return r > 140 && std::abs(r - g) < 25 && std::abs(g - b) < 25;
}
bool isDarkGrey(int r, int g, int b)
{
    return r > 60 && r < 120 && std::abs(r - g) < 25 && std::abs(g - b) < 25;
}
bool isGreen(int r, int g, int b)
{
    return g > 150 && r < 100 && b < 100;
}
bool isStatsText(int r, int g, int b)
{
    return r > 150 && g > 150 && b > 80;
}

TEST_F(WholeProgramTest, ShowsPanelAndStatisticsSavesScreenshotAndEscapeEnds)
{
    auto app = startResting();
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForFirstFrame()) << app->standardError();
    // The statistics are written after the first frames.
    ASSERT_TRUE(x.waitForPicture(
        window, [](const Rgb& picture) { return picture.count(0, 640, 300, 768, isStatsText) > 100; }, 30));
    Rgb image;
    ASSERT_TRUE(screenshot(1, image));
    x.tap("Escape");
    EXPECT_EQ(app->wait(20), 0) << app->standardError();

    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);
    EXPECT_GT(image.count(0, 0, image.width, image.height, [](int r, int g, int b) { return r + g + b > 0; }), 0)
        << "the screenshot is all one colour";
    // The text panel's lines, top left, in green.
    EXPECT_GT(image.count(0, 0, 300, 160, isGreen), 100);
    EXPECT_EQ(image.count(300, 0, 1024, 600, isGreen), 0);
    // The statistics overlay, bottom left.
    EXPECT_GT(image.count(0, 640, 300, 768, isStatsText), 100);
    // The tiled floor fills the lower half with light and dark grey; the sky above the horizon is black.
    EXPECT_GT(image.count(0, 400, 1024, 640, isLightGrey), 50000);
    EXPECT_GT(image.count(0, 400, 1024, 640, isDarkGrey), 50000);
    // Only the GUI's cursor (a small cross on its way to where the remote points) may be up there.
    EXPECT_LT(image.count(300, 160, 760, 300, isLightGrey), 100);

    const std::string text = log();
    EXPECT_NE(text.find("*** Initializing OIS ***"), std::string::npos);
    EXPECT_EQ(text.find("Zelvane: knowledge:"), std::string::npos) << "our knowledge files need no fixing";
    EXPECT_NE(readTextFile(work / "stdout.txt").find("Loading chair.mass\nLoading table.mass\n"), std::string::npos);
    EXPECT_NE(text.find("OGRE Shutdown"), std::string::npos);
}

TEST_F(WholeProgramTest, BadKnowledgeFilesAreLoggedAndTheProgramRunsOn)
{
    useOwnKnowledgeFiles();
    std::ofstream(work / "Media/Untidy/OntolArmouryUpdated2.xml") << "<Ontology><Elements><Element>";
    std::ofstream(work / "Media/Untidy/GeneralLibrarydata4.txt") << "chair 1 notanumber x y z\n";
    auto app = startResting({"ZELVANE_FRAME_TIME=0.016", "ZELVANE_END_AT=0.5"});
    EXPECT_EQ(app->wait(60), 0) << app->standardError();
    const std::string text = log();
    EXPECT_NE(text.find("Zelvane: knowledge: Media/Untidy/OntolArmouryUpdated2.xml"), std::string::npos) << text;
    EXPECT_NE(text.find("Zelvane: knowledge: Media/Untidy/GeneralLibrarydata4.txt"), std::string::npos) << text;
}

TEST_F(WholeProgramTest, QEndsWithStatusZero)
{
    auto app = startResting();
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForFirstFrame()) << app->standardError();
    x.tap("q");
    EXPECT_EQ(app->wait(20), 0);
    EXPECT_NE(log().find("OGRE Shutdown"), std::string::npos);
}

TEST_F(WholeProgramTest, ClosingTheWindowEndsTheProgram)
{
    auto app = startResting();
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForFirstFrame()) << app->standardError();
    x.requestClose(window);
    EXPECT_EQ(app->wait(20), 0) << app->standardError();
    EXPECT_NE(log().find("OGRE Shutdown"), std::string::npos);
}

TEST_F(WholeProgramTest, TerminateSignalEndsTheRenderLoopCleanly)
{
    auto app = startResting();
    ASSERT_NE(x.waitForWindow(kWindowTitle, 30), 0u) << app->standardError();
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(20), 0);
    EXPECT_NE(log().find("OGRE Shutdown"), std::string::npos);
}

TEST_F(WholeProgramTest, BadResourcesCfgShowsTheErrorBoxThenEndsWithStatusOne)
{
    // (Without a resources.cfg the program runs in the user folder; the installed program's tests cover that.)
    std::ofstream(work / "resources.cfg") << "[General]\nZip7=Media\n";
    auto app = startResting();
    const unsigned long box = x.waitForWindow("An exception has occured!", 30);
    ASSERT_NE(box, 0u) << app->standardError();
    EXPECT_EQ(app->wait(1), -1) << "the program must wait for the box to be closed";
    x.requestClose(box);
    EXPECT_EQ(app->wait(20), 1);
    const std::string err = app->standardError();
    EXPECT_EQ(err.rfind("zelvane: ", 0), 0u) << err;
    EXPECT_NE(err.substr(0, err.find('\n')).find("archive of type Zip7"), std::string::npos) << err;
    EXPECT_NE(err.find("\nItemIdentityException: "), std::string::npos) << "then the full description: " << err;
}

TEST_F(WholeProgramTest, WithoutADisplayFatalErrorsGoToStandardErrorAndEndWithStatusOne)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> env;
        const char* firstLine; ///< in the first line of standard error
    };
    const Case cases[] = {
        // The render system cannot start without a display.
        {"no display", {}, "zelvane: "},
        {"bad frame time", {"ZELVANE_FRAME_TIME=fast"}, "zelvane: ZELVANE_FRAME_TIME=fast is not understood"},
        {"unreadable trace", {"ZELVANE_REMOTE=replay:missing.trace"}, "zelvane: ZELVANE_REMOTE: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = c.env;
        env.push_back("DISPLAY");
        env.push_back("WAYLAND_DISPLAY");
        ChildProcess app((buildRunFolder() / "zelvane").string(), work.string(), env);
        EXPECT_EQ(app.wait(20), 1) << "a failure never ends with status 0";
        const std::string err = app.standardError();
        const std::string first = err.substr(0, err.find('\n'));
        EXPECT_EQ(first.rfind(c.firstLine, 0), 0u) << err;
        EXPECT_GT(first.size(), std::string("zelvane: ").size()) << err;
    }
}

TEST_F(WholeProgramTest, TheSessionEndsByItselfAtItsEndTimeOnTheFrameClock)
{
    // A moment before the end is still in the pictures; one after it never comes.
    auto app = startResting(
        {"ZELVANE_FRAME_TIME=0.016", "ZELVANE_END_AT=1", "ZELVANE_SCREENSHOTS=0.9=before.png,1.2=after.png"});
    EXPECT_EQ(app->wait(60), 0) << app->standardError();
    const std::string text = log();
    EXPECT_NE(text.find("Zelvane: saved screenshot before.png"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(work / "after.png"));
    EXPECT_NE(text.find("Zelvane: session ends at its end time"), std::string::npos) << text;
    EXPECT_NE(text.find("OGRE Shutdown"), std::string::npos);
}

// The remote's motor stops while the window is away; that the program sees the focus go and come back shows in its
// log.
TEST_F(WholeProgramTest, TheProgramNoticesWhenItsWindowLosesAndRegainsTheKeyboardFocus)
{
    trace::TraceScript().hold(120).write((work / "long.trace").string());
    auto app = startResting({"ZELVANE_REMOTE=replay:long.trace"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForFirstFrame()) << app->standardError();
    x.focusElsewhere();
    EXPECT_TRUE(waitForLog("Zelvane: the window lost the keyboard focus", 30)) << log();
    x.focus(window);
    EXPECT_TRUE(waitForLog("Zelvane: the window has the keyboard focus again", 30)) << log();
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    EXPECT_EQ(occurrences(log(), "Zelvane: the window lost the keyboard focus"), 1) << log();
}

TEST_F(WholeProgramTest, BadSettingsStopTheProgramBeforeItsWindowOpens)
{
    // Without a display the message goes to standard error alone; the log is never begun.
    const std::pair<const char*, const char*> cases[] = {
        {"ZELVANE_END_AT=soon", "ZELVANE_END_AT=soon is not understood"},
        {"ZELVANE_END_AT=-1", "ZELVANE_END_AT=-1 is not understood"},
        {"ZELVANE_FRAME_TIME=0", "ZELVANE_FRAME_TIME=0 is not understood"},
        {"ZELVANE_SCREENSHOTS=1", "ZELVANE_SCREENSHOTS: \"1\" has no '='"},
        {"ZELVANE_VSYNC=maybe", "ZELVANE_VSYNC=maybe is not understood"},
    };
    for (const auto& [setting, message] : cases)
    {
        SCOPED_TRACE(setting);
        ChildProcess app((buildRunFolder() / "zelvane").string(), work.string(), {"DISPLAY", setting});
        EXPECT_EQ(app.wait(20), 1);
        const std::string err = app.standardError();
        EXPECT_EQ(err.rfind("zelvane: ", 0), 0u) << err;
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(work / "Ogre.log"));
    }
}
// A wrong desk setting, on the command line or in the settings file, is a wrong argument: status 2, the option or
// the file and line named with the accepted values, and nothing started.
TEST_F(WholeProgramTest, ABadDeskSettingStopsTheStartWithStatusTwo)
{
    const fs::path config = work / "config";
    fs::create_directories(config / "zelvane");
    std::ofstream(config / "zelvane" / "zelvane.conf") << "# my desk\nbar = below\nscreen = wide\n";
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string message;
    };
    const Case cases[] = {
        {{"--bar", "left"}, {}, "zelvane: option '--bar': 'left' is not understood; give above or below"},
        {{},
         {"XDG_CONFIG_HOME=" + config.string()},
         "zelvane: " + (config / "zelvane" / "zelvane.conf").string() +
             ":3: screen = 'wide' is not understood; give 4:3, 16:9 or auto"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> env = c.env;
        env.push_back("DISPLAY");
        ChildProcess app((buildRunFolder() / "zelvane").string(), work.string(), env, c.args);
        EXPECT_EQ(app.wait(20), 2);
        const std::string err = app.standardError();
        EXPECT_EQ(err.substr(0, err.find('\n')), c.message) << err;
        EXPECT_FALSE(fs::exists(work / "Ogre.log"));
    }
}
// Battery levels in a replayed trace reach the log: the first one, then only changes of ten points or more.
TEST_F(WholeProgramTest, BatteryLevelsOfAReplayedTraceReachTheLog)
{
    const fs::path trace = work / "battery.trace";
    trace::TraceScript().hold(1.5).write(trace.string());
    // The battery lines go in among the reports, in time order.
    const std::vector<std::pair<double, int>> levels = {{0.1, 64}, {0.5, 60}, {0.9, 10}};
    std::ifstream in(trace);
    std::string header, line, text;
    std::getline(in, header);
    text = header + "\n";
    std::size_t next = 0;
    while (std::getline(in, line))
    {
        const double t = std::stod(line.substr(line.find(':') + 1));
        for (; next < levels.size() && levels[next].first <= t; ++next)
            text += "{\"t\": " + std::to_string(levels[next].first) +
                    ", \"battery\": " + std::to_string(levels[next].second) + "}\n";
        text += line + "\n";
    }
    in.close();
    std::ofstream(trace) << text;

    auto app = start({"ZELVANE_REMOTE=replay:battery.trace", "ZELVANE_FRAME_TIME=0.016", "ZELVANE_END_AT=1.2",
                      "ZELVANE_SCREENSHOTS=0.6=charged.png,1.1=low.png"});
    EXPECT_EQ(app->wait(60), 0) << app->standardError();
    // On screen, beside the statistics at the bottom: the level, and once it is low a warning in red under it.
    Rgb charged, lowShot;
    ASSERT_TRUE(readImage((work / "charged.png").string(), charged));
    ASSERT_TRUE(readImage((work / "low.png").string(), lowShot));
    const auto isRed = [](int r, int g, int b) { return r > 180 && g < 110 && b < 110; };
    EXPECT_GT(charged.count(266, 655, 400, 680, isGreen), 20) << "the level";
    EXPECT_EQ(charged.count(266, 680, 700, 710, isRed), 0) << "no warning while charged";
    EXPECT_GT(lowShot.count(266, 655, 400, 680, isGreen), 20);
    EXPECT_GT(lowShot.count(266, 680, 700, 710, isRed), 50) << "the warning";
    const std::string logText = log();
    const std::size_t first = logText.find("Zelvane: remote battery 64%");
    const std::size_t low = logText.find("Zelvane: remote battery 10%");
    EXPECT_NE(first, std::string::npos) << logText;
    EXPECT_NE(low, std::string::npos) << logText;
    EXPECT_LT(first, low);
    EXPECT_EQ(logText.find("Zelvane: remote battery 60%"), std::string::npos) << "four points are not worth a line";
}
} // namespace
