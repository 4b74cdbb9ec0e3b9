// The window on a desktop, under a private Xvfb: its place and size kept from one run to the next (unless the run
// gives a size), F11's whole screen, where the mouse still reaches the GUI, and the GUI scaled on a dense screen.
#include "tests/session/ProgramSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace window_program_test
{
const char* const kWindowTitle = "OGRE Render Window";

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << b.w << "x" << b.h << " at " << b.x << "," << b.y;
}

class WindowProgramTest : public ProgramSession
{
protected:
    explicit WindowProgramTest(const std::vector<std::string>& serverArgs = {})
        : ProgramSession("zelvane-window", serverArgs)
    {
    }

    Box geometry(unsigned long window)
    {
        Box b;
        x.geometry(window, b.x, b.y, b.w, b.h);
        return b;
    }

    /// The last rectangle the log gives for a GUI element ("gui Add", "gui item NAME").
    Box guiBox(const std::string& element)
    {
        const std::regex line("Zelvane: " + element + " at (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)");
        Box b;
        const std::string text = log();
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            b = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
        return b;
    }

    void clickAt(unsigned long window, const Box& b)
    {
        const std::string command = "DISPLAY=" + x.display() + " xdotool mousemove --sync --window " +
                                    std::to_string(window) + " " + std::to_string(b.x + b.w / 2) + " " +
                                    std::to_string(b.y + b.h / 2) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    /// The item and Add clicked with the mouse as the remote: the object is added.
    void addFromInventory(unsigned long window, const std::string& name)
    {
        const int added = occurrences(log(), "Zelvane: added " + name);
        clickAt(window, guiBox("gui item " + name));
        clickAt(window, guiBox("gui Add"));
        ASSERT_TRUE(waitForLog("Zelvane: added " + name, 30, added + 1)) << log();
    }
};

// A window moved and resized opens there next time; a size given on the command line, the demonstration and a
// broken file each open it at their own size, and only a run that opened it at the remembered place keeps it.
TEST_F(WindowProgramTest, TheWindowOpensWhereItLastEndedUnlessTheRunGivesASize)
{
    fixedWindowSize = false;
    const fs::path kept = work / "data" / "zelvane" / "window.txt";
    const std::string xdg = "XDG_DATA_HOME=" + (work / "data").string();
    {
        SCOPED_TRACE("first run: moved and resized");
        auto app = start({xdg}, {"--mouse"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        EXPECT_NE(log().find("Zelvane: window 1024 x 768 (default)"), std::string::npos) << log();
        const int layouts = occurrences(log(), "Zelvane: gui Add at");
        x.move(window, 120, 90);
        x.resize(window, 800, 600);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30, layouts + 1));
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
        EXPECT_NE(readTextFile(kept).find("\n120 90 800 600\n"), std::string::npos) << readTextFile(kept);
    }
    {
        SCOPED_TRACE("second run: where it was");
        fs::remove(work / "Ogre.log");
        auto app = start({xdg}, {"--mouse"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        EXPECT_TRUE(waitUntil(10, [&] { return geometry(window) == Box{120, 90, 800, 600}; })) << geometry(window);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        EXPECT_NE(log().find("Zelvane: window 800 x 600 at 120, 90 as it last ended"), std::string::npos) << log();
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    }
    struct Case
    {
        const char* what;
        std::string file; // the kept file before the run; empty: as the runs above left it
        std::vector<std::string> env, args;
        const char* opened; // the log's line
        const char* error;  // on standard error; empty: none
    };
    const Case cases[] = {
        {"a size given", "", {xdg}, {"--window", "900x700", "--mouse"}, "Zelvane: window 900 x 700 (given)", ""},
        {"the demonstration", "", {xdg, "ZELVANE_END_AT=1"}, {"--demo"}, "Zelvane: window 1024 x 768 (given)", ""},
        {"a file of zero size",
         "0 0 0 0\n",
         {xdg},
         {"--mouse"},
         "Zelvane: window 1024 x 768 (default)",
         "window.txt: the size 0 x 0 is too small; the window starts at its default size"},
        {"a file off the screen",
         "5000 -3000 800 600\n",
         {xdg},
         {"--mouse"},
         "Zelvane: window 1024 x 768 (default)",
         "window.txt: the place 5000, -3000 is off the screen"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.file.empty())
            std::ofstream(kept) << c.file;
        const std::string before = readTextFile(kept);
        fs::remove(work / "Ogre.log");
        auto app = start(c.env, c.args);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        EXPECT_NE(log().find(c.opened), std::string::npos) << log();
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        const int status = c.args.front() == "--demo" ? app->wait(60) : quit(*app, window);
        EXPECT_EQ(status, 0) << app->standardError();
        EXPECT_NE(app->standardError().find(c.error), std::string::npos) << app->standardError();
        if (c.file.empty())
        {
            EXPECT_EQ(readTextFile(kept), before) << "a run that gave its own size keeps nothing";
        }
    }
}

// F11 puts the window on the whole screen, where the mouse adds at the screen's size; F11 again puts it back.
TEST_F(WindowProgramTest, F11CoversTheScreenAndGoesBackAndTheMouseFollows)
{
    auto app = start({"ZELVANE_FRAME_TIME=0.0166667"}, {"--mouse"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
    const Box start = geometry(window);
    EXPECT_EQ(start.w, 1024);
    struct Step
    {
        const char* logLine;
        const char* object;
    };
    for (const Step& step : {Step{"Zelvane: fullscreen on", "chair"}, Step{"Zelvane: fullscreen off", "box"}})
    {
        SCOPED_TRACE(step.logLine);
        const int layouts = occurrences(log(), "Zelvane: gui Add at");
        x.tap("F11");
        ASSERT_TRUE(waitForLog(step.logLine, 30)) << log();
        const Box expected = step.object == std::string("chair") ? Box{0, 0, 1280, 1024} : start;
        EXPECT_TRUE(waitUntil(10, [&] { return geometry(window) == expected; })) << geometry(window);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30, layouts + 1)) << "the GUI follows the new size";
        addFromInventory(window, step.object);
    }
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
}
/// A screen of 192 dots per inch, twice the GUI's made density.
class HighDpiProgramTest : public WindowProgramTest
{
protected:
    HighDpiProgramTest() : WindowProgramTest({"-dpi", "192"}) {}
};

// On a screen of twice the density the GUI's text and sizes are twice as large and the mouse still adds by two
// clicks; --scale 1 keeps the made sizes.
TEST_F(HighDpiProgramTest, TheGuiIsScaledToTheScreensDpiUnlessAScaleIsGiven)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* scale; // the log's line
        int itemHeight;    // of a list item, in pixels
    };
    for (const Case& c : {Case{{"--mouse"}, "Zelvane: GUI scale 2 (from the screen, the screen 192 DPI)", 37},
                          Case{{"--mouse", "--scale", "1"}, "Zelvane: GUI scale 1 (given, the screen 192 DPI)", 19}})
    {
        SCOPED_TRACE(c.scale);
        fs::remove(work / "Ogre.log");
        auto app = start({"ZELVANE_FRAME_TIME=0.0166667"}, c.args);
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        x.focus(window);
        ASSERT_TRUE(waitForLog("Zelvane: gui item ball at", 30)) << app->standardError();
        EXPECT_NE(log().find(c.scale), std::string::npos) << log();
        EXPECT_NEAR(guiBox("gui item ball").h, c.itemHeight, 2);
        addFromInventory(window, "ball");
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    }
}
} // namespace window_program_test
