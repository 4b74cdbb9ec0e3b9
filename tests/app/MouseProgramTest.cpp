// The whole program with the mouse as the remote, under a private Xvfb, driven with xdotool: the inventory, Add,
// grabbing, depth, a throw and hand mode by mouse and keys; the recorded session then replays to the same end.
#include "tests/session/ProgramSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";
const char* const kFrameTime = "0.0166667";

struct Position
{
    double x = 0, y = 0, z = 0;
};

class MouseProgramTest : public ProgramSession
{
protected:
    MouseProgramTest() : ProgramSession("zelvane-mouse") {}

    std::unique_ptr<ChildProcess> startWith(const std::string& remote, std::vector<std::string> env = {})
    {
        fs::remove(work / "Ogre.log");
        env.push_back("ZELVANE_REMOTE=" + remote);
        env.push_back(std::string("ZELVANE_FRAME_TIME=") + kFrameTime);
        return start(env);
    }

    /// Frames the recorded session has had so far: the mouse hand writes one report line per frame.
    long recordedFrames() const
    {
        std::ifstream in(work / "mouse.trace");
        long reports = 0;
        for (std::string line; std::getline(in, line);)
            reports += line.find("\"buttons\"") != std::string::npos ? 1 : 0;
        return reports;
    }
    /// Waits until `frames` more frames of the recorded session have gone by.
    bool waitFrames(long frames, double seconds = 60)
    {
        const long until = recordedFrames() + frames;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (recordedFrames() >= until)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    /// The session time of the last report in the recorded trace.
    double lastReportTime() const
    {
        std::ifstream in(work / "mouse.trace");
        double t = 0;
        for (std::string line; std::getline(in, line);)
        {
            const std::size_t at = line.find("\"t\":");
            if (at != std::string::npos && line.find("\"buttons\"") != std::string::npos)
                t = std::strtod(line.c_str() + at + 4, nullptr);
        }
        return t;
    }

    void moveTo(int px, int py)
    {
        xdotool("mousemove --sync --window " + std::to_string(window) + " " + std::to_string(px) + " " +
                std::to_string(py));
    }

    /// The exit positions of the room's objects.
    std::map<std::string, Position> exitPositions()
    {
        const std::regex line("Zelvane: object (\\S+) at (\\S+) (\\S+) (\\S+)");
        std::map<std::string, Position> positions;
        const std::string text = log();
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
            positions[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
        return positions;
    }

    /// Chooses an inventory item and presses Add with the left button.
    void addFromInventory(const std::string& name)
    {
        const int added = occurrences(log(), "Zelvane: added " + name);
        const Rect item = guiRect("gui item " + name);
        ASSERT_GT(item.w, 0) << "no list item " << name;
        moveTo(item.centreX(), item.centreY());
        xdotool("click 1");
        const Rect add = guiRect("gui Add");
        moveTo(add.centreX(), add.centreY());
        xdotool("click 1");
        ASSERT_TRUE(waitForLog("Zelvane: added " + name, 60, added + 1)) << log();
    }

    unsigned long window = 0;
};

/// Where (0, 50, 0), where Add puts objects, shows in a 1024 x 768 window once the start camera (at (0, 10, 100),
/// looking at the origin, 45 degrees high) has stepped back `steps` half units along its view.
void projectAddPoint(long steps, int& px, int& py)
{
    const double length = std::sqrt(10.0 * 10.0 + 100.0 * 100.0);
    const double forwardY = -10.0 / length, forwardZ = -100.0 / length;
    const double camY = 10.0 - forwardY * 0.5 * steps, camZ = 100.0 - forwardZ * 0.5 * steps;
    const double vy = 50.0 - camY, vz = 0.0 - camZ;
    const double ahead = vy * forwardY + vz * forwardZ;
    const double up = vy * -forwardZ + vz * forwardY; // the camera's up is (0, -forwardZ, forwardY)
    px = 512;
    py = static_cast<int>(std::lround(384.0 - up / ahead / std::tan(M_PI / 8) * 384.0));
}
} // namespace

TEST_F(MouseProgramTest, EverythingTheRemoteDoesByMouseAndTheRecordingReplaysTheSame)
{
    const std::string trace = (work / "mouse.trace").string();
    auto app = startWith("mouse:record:" + trace);
    window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    x.focus(window);
    ASSERT_TRUE(waitForLog("Zelvane: remote connected", 60)) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 60));

    // Move, click an item, click Add: the chair floats at (0, 50, 0).
    addFromInventory("chair");

    // Step back with the remote's pad (K) so that the chair is in view; the pad's steps are in the trace.
    xdotool("keydown k");
    ASSERT_TRUE(waitFrames(200));
    xdotool("keyup k");
    ASSERT_TRUE(waitFrames(5));
    long steps = 0;
    {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);)
        {
            const std::size_t at = line.find("\"buttons\":");
            if (at != std::string::npos && (std::stoi(line.substr(at + 10)) & 0x0004) != 0)
                ++steps;
        }
    }
    ASSERT_GT(steps, 150);
    int objectX = 0, objectY = 0;
    projectAddPoint(steps, objectX, objectY);
    objectY -= 3; // the objects stand on their origin: a little above it, into their body

    // Right click on it: the first only ends Add's holding, the second grabs.
    moveTo(objectX, objectY);
    xdotool("click 3");
    ASSERT_TRUE(waitFrames(10));
    xdotool("click 3");
    ASSERT_TRUE(waitForLog("Zelvane: grabbed chair", 60)) << "the chair was expected at " << objectX << "," << objectY;

    // The wheel (away from the person) takes it further; let go without a throw, it falls there.
    for (int i = 0; i < 5; ++i)
        xdotool("click 4");
    ASSERT_TRUE(waitFrames(150));
    xdotool("click 3");
    ASSERT_TRUE(waitForLog("Zelvane: released chair", 60));

    // A box: grabbed where Add put it, moved left, then flicked back to the right as B goes down: thrown.
    addFromInventory("box");
    moveTo(objectX, objectY);
    xdotool("click 3");
    ASSERT_TRUE(waitFrames(10));
    xdotool("click 3");
    ASSERT_TRUE(waitForLog("Zelvane: grabbed box", 60));
    moveTo(objectX - 200, objectY);
    ASSERT_TRUE(waitFrames(40));
    xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(objectX) + " " +
            std::to_string(objectY) + " click 3");
    ASSERT_TRUE(waitForLog("Zelvane: released box", 60));

    // Two and One: hand mode on and off.
    xdotool("keydown 2");
    ASSERT_TRUE(waitForLog("Zelvane: hand mode on", 60));
    xdotool("keyup 2");
    xdotool("keydown 1");
    ASSERT_TRUE(waitForLog("Zelvane: hand mode off", 60));
    xdotool("keyup 1");

    // Everything comes to rest, then the session ends.
    ASSERT_TRUE(waitFrames(1200));
    xdotool("keydown Escape");
    EXPECT_EQ(app->wait(30), 0) << app->standardError();
    xdotool("keyup Escape");
    const std::map<std::string, Position> live = exitPositions();
    ASSERT_EQ(live.size(), 2u) << log();
    // The wheel: the chair went some 80 units further along the view (which looks along -z) before it fell.
    EXPECT_LT(live.at("chair").z, -40.0);
    EXPECT_LT(std::fabs(live.at("chair").x), 10.0);
    // The flick: let go above the middle of the floor, the box landed well to the right, or it flew on past the
    // room's edge there and was put back on the floor.
    const std::string flicked = log();
    const std::size_t putBack = flicked.find("Zelvane: put back box (it left the room) from ");
    double leftAt = live.at("box").x;
    if (putBack != std::string::npos)
        leftAt = std::atof(flicked.c_str() + putBack + std::strlen("Zelvane: put back box (it left the room) from "));
    EXPECT_GT(leftAt, 30.0);

    // The recorded session replays, on the same frame clock, to the same end: it ends by itself at the frame of the
    // last recorded report.
    const std::string liveLog = log();
    char endAt[64];
    std::snprintf(endAt, sizeof endAt, "ZELVANE_END_AT=%.6f", lastReportTime());
    auto replay = startWith("replay:" + trace, {endAt});
    EXPECT_EQ(replay->wait(300), 0) << replay->standardError();
    const std::map<std::string, Position> replayed = exitPositions();
    ASSERT_EQ(replayed.size(), live.size()) << log();
    // The live session ends as Escape is seen, the replay at the frame of the last report the live one recorded: a
    // frame apart at most, over which a body resting on the floor still creeps by thousandths of a unit (the world
    // never puts bodies to sleep); a replay that went another way leaves objects units apart.
    constexpr double kRestingCreep = 0.05;
    for (const auto& [name, p] : live)
    {
        SCOPED_TRACE(name);
        EXPECT_NEAR(replayed.at(name).x, p.x, kRestingCreep);
        EXPECT_NEAR(replayed.at(name).y, p.y, kRestingCreep);
        EXPECT_NEAR(replayed.at(name).z, p.z, kRestingCreep);
    }
    for (const char* event : {"added chair", "grabbed chair", "released chair", "added box", "grabbed box",
                              "released box", "hand mode on", "hand mode off"})
        EXPECT_EQ(occurrences(log(), std::string("Zelvane: ") + event),
                  occurrences(liveLog, std::string("Zelvane: ") + event))
            << event;
}
