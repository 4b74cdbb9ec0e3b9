// The inventory's filter field in the whole program under a private Xvfb, driven with xdotool and the mouse as the
// remote: a click into the field and typing narrow the list (the log's item lines say what is shown), keys typed
// there neither end the program nor reach the camera or the remote, Escape empties the field and gives the keyboard
// back, and an item found by typing is added with the mouse.
#include "tests/session/XSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

class InventoryFilterProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        work = makeTestRunFolder("zelvane-filter", ZELVANE_RUN_DIR);
    }
    void TearDown() override { finishTestRunFolder(work, HasFailure()); }

    std::string log() const
    {
        std::ifstream in(work / "Ogre.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int occurrences(const std::string& what) const
    {
        const std::string text = log();
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    bool waitForLog(const std::string& what, int count = 1, double seconds = 60)
    {
        return waitUntil(seconds, [&] { return occurrences(what) >= count; });
    }
    /// Clicks into the filter field and waits until it has the keyboard.
    void clickIntoFilter()
    {
        const int before = occurrences("Zelvane: filter field active");
        click(guiRect("Filter"));
        ASSERT_TRUE(waitForLog("Zelvane: filter field active", before + 1)) << log();
    }

    /// The GUI lines the log wrote last (they are written whole, from "gui Add" on, whenever they change).
    std::vector<std::string> lastGuiLines() const
    {
        const std::string text = log();
        const std::size_t at = text.rfind("Zelvane: gui Add at");
        std::vector<std::string> lines;
        if (at == std::string::npos)
            return lines;
        std::istringstream rest(text.substr(at));
        for (std::string line; std::getline(rest, line);)
        {
            const std::size_t gui = line.find("Zelvane: gui ");
            if (gui == std::string::npos)
                break;
            if (!lines.empty() && line.find("Zelvane: gui Add at") != std::string::npos)
                break;
            lines.push_back(line.substr(gui + 9));
        }
        return lines;
    }
    /// The names of the items shown, from the last GUI lines.
    std::vector<std::string> shownItems() const
    {
        std::vector<std::string> names;
        for (const std::string& line : lastGuiLines())
            if (line.rfind("gui item ", 0) == 0)
                names.push_back(line.substr(9, line.find(" at ") - 9));
        return names;
    }
    bool waitForShown(const std::vector<std::string>& names)
    {
        return waitUntil(30, [&] { return shownItems() == names; });
    }
    /// The rectangle of a GUI element ("Add", "Filter", "item NAME") in the last GUI lines.
    Rect guiRect(const std::string& element) const
    {
        const std::regex pattern("gui " + element + " at (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)");
        for (const std::string& line : lastGuiLines())
        {
            std::smatch m;
            if (std::regex_match(line, m, pattern))
                return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        }
        return {};
    }

    void xdotool(const std::string& args)
    {
        const std::string command = "DISPLAY=" + x.display() + " xdotool " + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void click(const Rect& r)
    {
        ASSERT_GT(r.w, 0);
        xdotool("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(r.centreX()) + " " +
                std::to_string(r.centreY()) + " click 1");
    }

    XSession x;
    fs::path work;
    unsigned long window = 0;
};

const std::vector<std::string> kBundled{"ball",  "bin",     "book",   "bottle",  "bowl",  "box",
                                        "chair", "cushion", "glass",  "hammer",  "lamp",  "laptop",
                                        "mug",   "pan",     "pencil", "plant",   "plate", "screwdriver",
                                        "shoe",  "stool",   "table",  "toolbox", "vase",  "wrench"};
} // namespace

TEST_F(InventoryFilterProgramTest, TypingNarrowsTheListEscapeEmptiesItAndWhatIsFoundIsAddedByMouse)
{
    ChildProcess app(ZELVANE_RUN_DIR "/zelvane", work.string(),
                     {"DISPLAY=" + x.display(), "ZELVANE_REMOTE=mouse", "ZELVANE_FRAME_TIME=0.0166667"},
                     {"--window=1024x768"});
    window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app.standardError();
    x.focus(window);
    ASSERT_TRUE(waitForLog("Zelvane: gui Filter at")) << app.standardError();
    // Every object of the bundled catalogue is in view at once, none scrolled away.
    ASSERT_TRUE(waitForShown(kBundled)) << log();

    // Into the field: keys that otherwise end the program (q), fly the camera (w a s d) or press the remote's
    // buttons (2: hand mode, which would hide the inventory) are typed; no name holds that text.
    clickIntoFilter();
    xdotool("type --delay 80 qwasd2");
    ASSERT_TRUE(waitForShown({})) << log();
    xdotool("key --delay 80 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    ASSERT_TRUE(waitForShown(kBundled)) << log();
    EXPECT_EQ(log().find("Zelvane: hand mode on"), std::string::npos);

    // Letter case aside, anywhere in the name; the list keeps its order.
    xdotool("type --delay 80 bO");
    ASSERT_TRUE(waitForShown({"book", "bottle", "bowl", "box", "toolbox"})) << log();

    // The mouse picks from what is shown and adds it; the list loses it and stays narrowed.
    click(guiRect("item box"));
    click(guiRect("Add"));
    ASSERT_TRUE(waitForLog("Zelvane: added box")) << log();
    ASSERT_TRUE(waitForShown({"book", "bottle", "bowl", "toolbox"})) << log();

    // Escape in the field empties it: everything (but the box) is back, and the program runs on.
    clickIntoFilter();
    xdotool("key Escape");
    std::vector<std::string> left = kBundled;
    left.erase(std::find(left.begin(), left.end(), "box"));
    ASSERT_TRUE(waitForShown(left)) << log();
    ASSERT_TRUE(waitForLog("Zelvane: filter field inactive", 2)) << log();

    // The keyboard is the camera's and the remote's again: 2 and 1 switch hand mode on and off, Escape ends.
    xdotool("keydown 2");
    ASSERT_TRUE(waitForLog("Zelvane: hand mode on")) << log();
    xdotool("keyup 2");
    xdotool("keydown 1");
    ASSERT_TRUE(waitForLog("Zelvane: hand mode off")) << log();
    xdotool("keyup 1");
    xdotool("keydown Escape");
    EXPECT_EQ(app.wait(30), 0) << app.standardError();
    xdotool("keyup Escape");
}
