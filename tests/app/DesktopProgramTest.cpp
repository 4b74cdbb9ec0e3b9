// The whole program as a person without a remote meets it on a desktop, under a private Xvfb, driven with xdotool:
// the question's way on with the mouse (at start and after a loss), the mouse in a resized window, F12, the room kept
// from the menu, and a bad settings file shown in a box.
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";
const char* const kRetryTitle = "Error!";

class DesktopProgramTest : public ProgramSession
{
protected:
    DesktopProgramTest() : ProgramSession("zelvane-desktop") {}

    void clickAt(unsigned long target, int px, int py)
    {
        xdotool("mousemove --sync --window " + std::to_string(target) + " " + std::to_string(px) + " " +
                std::to_string(py) + " click 1");
    }

    /// What xprop says of a window's property.
    std::string xprop(unsigned long target, const std::string& property)
    {
        const fs::path out = work / "xprop.txt";
        const std::string command = "DISPLAY=" + x.display() + " xprop -id " + std::to_string(target) + " " + property +
                                    " > '" + out.string() + "'";
        return std::system(command.c_str()) == 0 ? readTextFile(out) : "";
    }

    /// Two clicks of the left button, the item and Add, with the mouse as the remote: the object is added.
    void addFromInventory(unsigned long window, const std::string& name)
    {
        const int added = occurrences(log(), "Zelvane: added " + name);
        const Rect item = guiRect("gui item " + name);
        ASSERT_GT(item.w, 0) << "no list item " << name;
        clickAt(window, item.centreX(), item.centreY());
        const Rect add = guiRect("gui Add");
        clickAt(window, add.centreX(), add.centreY());
        ASSERT_TRUE(waitForLog("Zelvane: added " + name, 30, added + 1))
            << "clicked " << name << " at " << item.centreX() << "," << item.centreY() << " and Add at "
            << add.centreX() << "," << add.centreY() << "\n"
            << log();
    }

    /// The middle of button `index` (of `count`, left to right) of a message box: its buttons are the one row of
    /// the picture's lower half that crosses `count` runs of colour other than the box's own.
    bool boxButton(unsigned long box, int index, int count, int& px, int& py)
    {
        Rgb picture;
        if (!x.capture(box, picture))
            return false;
        const unsigned char* corner = picture.data.data();
        auto background = [&](int col, int row)
        {
            const unsigned char* p = &picture.data[(static_cast<size_t>(row) * picture.width + col) * 3];
            return std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) < 24;
        };
        for (int row = picture.height - 1; row >= picture.height / 2; --row)
        {
            std::vector<std::pair<int, int>> runs;
            for (int col = 0; col < picture.width; ++col)
            {
                if (background(col, row))
                    continue;
                if (!runs.empty() && col - runs.back().second <= 3)
                    runs.back().second = col;
                else
                    runs.emplace_back(col, col);
            }
            // Whole buttons, not the lines of their frames.
            if (static_cast<int>(runs.size()) == count && runs[0].second - runs[0].first > 30)
            {
                px = (runs[index].first + runs[index].second) / 2;
                py = row;
                return true;
            }
        }
        return false;
    }
};
} // namespace

// The menu's plain entry with no remote: the question's third button carries on with the mouse as the remote, and
// the terminal's hint names --mouse.
TEST_F(DesktopProgramTest, UseTheMouseInTheQuestionCarriesOnWithTheMouse)
{
    auto app = start({"ZELVANE_REMOTE=device", "ZELVANE_FRAME_TIME=0.0166667"});
    const unsigned long box = x.waitForWindow(kRetryTitle, 30);
    ASSERT_NE(box, 0u) << app->standardError();
    // The question belongs to the program's window: the window manager keeps it above that window.
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    EXPECT_NE(xprop(box, "WM_TRANSIENT_FOR").find(std::string("window id # ") + hex), std::string::npos)
        << xprop(box, "WM_TRANSIENT_FOR") << " (the main window is " << hex << ")";
    int px = 0, py = 0;
    ASSERT_TRUE(waitUntil(10, [&] { return boxButton(box, 1, 3, px, py); })) << "three buttons: Retry, Use the "
                                                                                "Mouse, Cancel";
    clickAt(box, px, py);
    ASSERT_TRUE(waitForLog("Zelvane: remote connected", 30)) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30));
    EXPECT_NE(log().find("Zelvane: the mouse is the remote"), std::string::npos);
    x.focus(window);
    addFromInventory(window, "chair");
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    EXPECT_NE(app->standardError().find("Start Zelvane with --mouse"), std::string::npos) << app->standardError();
}

// A remote lost in the middle of a session: the question offers the mouse too, and the session goes on with it.
TEST_F(DesktopProgramTest, UseTheMouseAfterALossCarriesOnWithTheMouse)
{
    trace::TraceScript().hold(0.5).gone().write((work / "lost.trace").string());
    auto app = start({"ZELVANE_REMOTE=replay:lost.trace", "ZELVANE_FRAME_TIME=0.0166667"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: remote lost", 60)) << app->standardError();
    const unsigned long box = x.waitForWindow(kRetryTitle, 30);
    ASSERT_NE(box, 0u) << app->standardError();
    int px = 0, py = 0;
    ASSERT_TRUE(waitUntil(10, [&] { return boxButton(box, 1, 3, px, py); }))
        << "three buttons: Retry, Use the Mouse, Cancel";
    clickAt(box, px, py);
    ASSERT_TRUE(waitForLog("Zelvane: the mouse is the remote", 30)) << log();
    ASSERT_TRUE(waitForLog("Zelvane: remote connected", 30, 2)) << log();
    x.focus(window);
    addFromInventory(window, "chair");
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    EXPECT_EQ(occurrences(log(), "Zelvane: remote lost"), 1) << log();
}

// The mouse's aim follows the window: grown nearly to the screen (as maximised) and shrunk, two clicks still add.
TEST_F(DesktopProgramTest, TheMouseAddsAfterTheWindowIsResized)
{
    auto app = start({"ZELVANE_FRAME_TIME=0.0166667"}, {"--mouse"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
    struct Size
    {
        int width, height;
        const char* object;
    };
    for (const Size& size : {Size{1280, 1000, "chair"}, Size{640, 480, "box"}})
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const int layouts = occurrences(log(), "Zelvane: gui Add at");
        x.resize(window, size.width, size.height);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30, layouts + 1)) << "the GUI follows the new size";
        addFromInventory(window, size.object);
    }
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
}

// F12 saves a screenshot as Print Screen does (which window managers keep for themselves); both are numbered on.
TEST_F(DesktopProgramTest, F12SavesAScreenshotAsPrintScreenDoes)
{
    auto app = start({}, {"--mouse"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
    x.focus(window);
    for (const auto& [key, file] : {std::pair{"F12", "screenshot_1.png"}, std::pair{"Print", "screenshot_2.png"}})
    {
        SCOPED_TRACE(key);
        x.tap(key);
        Rgb image;
        EXPECT_TRUE(waitUntil(20, [&] { return readImage((work / file).string(), image); }));
        EXPECT_EQ(image.width, 1024);
    }
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
}

// The menu's entries (--keep-room) keep the room in the user folder: what was added is there at the next start from
// the menu; a start from a terminal without the option begins empty and leaves the kept room alone.
TEST_F(DesktopProgramTest, TheMenusRoomIsKeptInTheUserFolder)
{
    const fs::path data = work / "data";
    const fs::path kept = data / "zelvane" / "room.json";
    const std::string xdg = "XDG_DATA_HOME=" + data.string();
    {
        SCOPED_TRACE("first start from the menu: a chair added");
        // On the frame clock: a click waits for the pointer a number of frames, however busy the machine.
        auto app = start({xdg, "ZELVANE_FRAME_TIME=0.0166667"}, {"--keep-room", "--mouse"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        x.focus(window);
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        addFromInventory(window, "chair");
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
        EXPECT_NE(readTextFile(kept).find("\"chair\""), std::string::npos) << readTextFile(kept);
    }
    for (const bool fromMenu : {true, false})
    {
        SCOPED_TRACE(fromMenu ? "from the menu again" : "from a terminal");
        fs::remove(work / "Ogre.log");
        const std::string before = readTextFile(kept);
        auto app = start({xdg}, fromMenu ? std::vector<std::string>{"--keep-room", "--mouse"}
                                         : std::vector<std::string>{"--mouse"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        EXPECT_EQ(log().find("Zelvane: room opened " + kept.string() + " (1 objects)") != std::string::npos, fromMenu)
            << log();
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
        EXPECT_EQ(readTextFile(kept), before);
    }
}

// A wrong line in the settings file stops the start with status 2 and, on a desktop, says so in a box too.
TEST_F(DesktopProgramTest, ASettingsErrorShowsInABox)
{
    const fs::path config = work / "config";
    fs::create_directories(config / "zelvane");
    std::ofstream(config / "zelvane" / "zelvane.conf") << "bar = sideways\n";
    auto app = start({"XDG_CONFIG_HOME=" + config.string()}, {"--keep-room"});
    const unsigned long box = x.waitForWindow("Zelvane: a setting is wrong", 30);
    ASSERT_NE(box, 0u) << app->standardError();
    EXPECT_EQ(app->wait(0.5), -1) << "the box waits for the person";
    x.focus(box);
    x.tap("Return");
    EXPECT_EQ(app->wait(20), 2);
    EXPECT_NE(app->standardError().find("zelvane.conf:1: bar = 'sideways' is not understood"), std::string::npos)
        << app->standardError();
    EXPECT_FALSE(fs::exists(work / "Ogre.log"));
}

// The window carries its own icon (_NET_WM_ICON), for task bars and window switchers that show it.
TEST_F(DesktopProgramTest, TheWindowCarriesItsIcon)
{
    auto app = start({}, {"--mouse"});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
    const std::string icon = xprop(window, "_NET_WM_ICON");
    EXPECT_NE(icon.find("Icon (48 x 48)"), std::string::npos) << icon.substr(0, 200);
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
}

// Frames wait for the screen's refresh unless ZELVANE_VSYNC=0 (as the figures run) says not to.
TEST_F(DesktopProgramTest, VerticalSyncIsOnUnlessSwitchedOff)
{
    for (const bool on : {true, false})
    {
        SCOPED_TRACE(on ? "default" : "ZELVANE_VSYNC=0");
        fs::remove(work / "Ogre.log");
        auto app = start(on ? std::vector<std::string>{} : std::vector<std::string>{"ZELVANE_VSYNC=0"}, {"--mouse"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 30)) << app->standardError();
        EXPECT_NE(log().find(on ? "Zelvane: vertical sync on" : "Zelvane: vertical sync off"), std::string::npos);
        EXPECT_NE(log().find(on ? "vsync=Yes" : "vsync=No"), std::string::npos);
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    }
}
