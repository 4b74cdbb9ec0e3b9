// The hand in the whole program, under a private Xvfb with Mesa's software GL and a replayed remote on the frame
// clock: taking, dropping, moving, pushing, the orientation lock and hand mode, checked through the engine log, the
// positions the program writes at exit and screenshots taken at given moments of the session.
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using trace::TraceScript;
using trace::Vec3;
using trace::ViewCamera;

namespace
{
const double kFrameTime = 0.016;
const Vec3 kFloatPoint{0, 50, 0};

/// The inventory at 1024 x 768 as the program lays it out (checked against its log in every test).
struct Inventory
{
    static std::pair<double, double> item(const std::string& name)
    {
        static const std::map<std::string, int> tops = {{"box", 178}, {"chair", 196}};
        return {808 + 184 / 2.0, tops.at(name) + 19 / 2.0};
    }
    static std::pair<double, double> add() { return {801 + 199 / 2.0, 571 + 38 / 2.0}; }
    static std::string logLine(const std::string& name)
    {
        return "Zelvane: gui item " + name + " at 808 " + std::to_string(tops(name)) + " 184 19";
    }
    static int tops(const std::string& name) { return static_cast<int>(item(name).second - 19 / 2.0); }
};

/// What the program wrote at exit: each room object's position.
std::map<std::string, Vec3> exitPositions(const std::string& log)
{
    std::map<std::string, Vec3> positions;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: object ");
        char name[64];
        Vec3 p;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "Zelvane: object %63s at %lf %lf %lf", name, &p.x, &p.y, &p.z) == 4)
            positions[name] = p;
    }
    return positions;
}

/// What the program wrote at exit: each room object's orientation as a quaternion (w, x, y, z).
std::map<std::string, std::array<double, 4>> exitTurns(const std::string& log)
{
    std::map<std::string, std::array<double, 4>> turns;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: object ");
        char name[64];
        std::array<double, 4> q{};
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "Zelvane: object %63s turned %lf %lf %lf %lf",
                                                   name, &q[0], &q[1], &q[2], &q[3]) == 5)
            turns[name] = q;
    }
    return turns;
}

/// The log's lines from "Zelvane: " on.
std::vector<std::string> logLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

/// The room's lines of the log about the hand, in order.
std::vector<std::string> handLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: ");
        if (at == std::string::npos)
            continue;
        const std::string text = line.substr(at);
        if (text.find("grabbed") != std::string::npos || text.find("released") != std::string::npos ||
            text.find("hand mode") != std::string::npos)
            lines.push_back(text);
    }
    return lines;
}

class HandProgramTest : public ProgramSession
{
protected:
    HandProgramTest() : ProgramSession("zelvane-hand") {}

    /// The start of every session: rest while the depth settles, back the camera off with the pad until the point
    /// where objects appear is in view, and add the object `name`.
    TraceScript session(const std::string& name = "box")
    {
        TraceScript t;
        t.hold(0.5).press("Down", kBackOff, 0.3);
        t.aim(Inventory::item(name)).press("A");
        t.aim(Inventory::add()).press("A").hold(0.3);
        return t;
    }
    /// The camera once the session's pad move is over.
    static ViewCamera camera() { return ViewCamera::start().backedOff(static_cast<int>(kBackOff / kFrameTime)); }
    static std::pair<double, double> emptyFloor() { return {300, 650}; }

    /// Plays the session in the program; it ends by itself a little after the trace's last report. Returns the log.
    /// `screenshots`: ZELVANE_SCREENSHOTS. `meanwhile`: done by the test while the program runs, given its window.
    /// `env`: further settings of the program's environment.
    std::string play(TraceScript& t, const std::string& screenshots = "",
                     const std::function<void(unsigned long window)>& meanwhile = {}, std::vector<std::string> env = {})
    {
        t.hold(0.3);
        t.write((work / "session.trace").string());
        env.insert(env.end(),
                   {"ZELVANE_REMOTE=replay:session.trace", "ZELVANE_FRAME_TIME=" + std::to_string(kFrameTime),
                    "ZELVANE_END_AT=" + std::to_string(t.now())});
        if (!screenshots.empty())
            env.push_back("ZELVANE_SCREENSHOTS=" + screenshots);
        // In the sanitizer build: the engine's library frees some images with the wrong operator, which is not ours
        // to mend; and the room's objects with their bodies and the GUI's textures last to the end by design, so
        // the program is not asked for leaks at exit (the headless tests are).
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                      "alloc_dealloc_mismatch=0:detect_leaks=0");
        auto app = start(env);
        if (meanwhile)
        {
            const unsigned long window = x.waitForWindow("OGRE Render Window", 120);
            EXPECT_NE(window, 0u) << "no window";
            if (window)
                meanwhile(window);
        }
        EXPECT_EQ(app->wait(600), 0) << app->standardError();
        const std::string text = log();
        EXPECT_NE(text.find("Zelvane: session ends at its end time"), std::string::npos) << text;
        EXPECT_NE(text.find(Inventory::logLine("box")), std::string::npos) << "the inventory moved: update the test";
        EXPECT_NE(text.find(Inventory::logLine("chair")), std::string::npos) << "the inventory moved: update the test";
        return text;
    }

    static constexpr double kBackOff = 2.0; ///< seconds of Down: 125 frames, 62.5 units back
};

bool notBlack(int r, int g, int b)
{
    return r + g + b > 60;
}

/// Width and height of what is drawn inside a rectangle of a picture: a turned box takes more room.
std::pair<int, int> drawnSize(const Rgb& image, int x0, int y0, int x1, int y1)
{
    int left = x1, right = x0, top = y1, bottom = y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const unsigned char* p = &image.data[(static_cast<std::size_t>(y) * image.width + x) * 3];
            if (notBlack(p[0], p[1], p[2]))
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return {right - left, bottom - top};
}

} // namespace

TEST_F(HandProgramTest, AfterAddTheFirstBOnlyEndsTheHoldAndBOverEmptySpaceTakesNothing)
{
    TraceScript t = session();
    const auto box = camera().pixel(kFloatPoint);
    t.aim(box).press("B").hold(0.5);          // over the new box: only the Add's hold ends
    t.aim(emptyFloor()).press("B").hold(0.5); // nothing there
    t.aim(box, 0.6).hold(0.5);                // the pointer passes over the box: nothing follows it
    const std::string text = play(t);
    EXPECT_NE(text.find("Zelvane: added box"), std::string::npos);
    EXPECT_TRUE(handLines(text).empty()) << handLines(text).front();
    const auto positions = exitPositions(text);
    ASSERT_EQ(positions.count("box"), 1u);
    EXPECT_EQ(positions.at("box").x, 0.0);
    EXPECT_EQ(positions.at("box").y, 50.0) << "still floating where Add put it";
    EXPECT_EQ(positions.at("box").z, 0.0);
}

TEST_F(HandProgramTest, BOverTheInventoryClicksItAndTakesNothingBehindIt)
{
    // The camera goes left with the pad until the floating box is behind the inventory's list.
    const double sideways = 2.1;
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    t.press("Left", sideways, 0.3);
    ViewCamera view = camera();
    view.position = view.position - view.right * (0.5 * static_cast<int>(sideways / kFrameTime));
    const auto behind = view.pixel(kFloatPoint);
    t.aim(behind).press("B").hold(0.3);
    // Back where it is in the open, B takes it.
    t.press("Right", sideways, 0.3);
    t.aim(camera().pixel(kFloatPoint)).press("B").hold(0.3);
    const std::string text = play(t);
    const auto list = Inventory::item("box");
    ASSERT_GT(behind.first, list.first - 80) << "the box was not behind the list: update the test";
    ASSERT_LT(behind.first, list.first + 80) << "the box was not behind the list: update the test";
    EXPECT_EQ(handLines(text), std::vector<std::string>{"Zelvane: grabbed box"})
        << "the first B reached through the inventory";
}

TEST_F(HandProgramTest, BTakesTheObjectAndBAgainDropsItOntoTheFloor)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    t.aim(camera().pixel(kFloatPoint)).press("B").hold(1.0);
    t.press("B").hold(4.0); // time to fall and come to rest
    const std::string text = play(t);
    EXPECT_EQ(handLines(text), (std::vector<std::string>{"Zelvane: grabbed box", "Zelvane: released box"}));
    const Vec3 p = exitPositions(text).at("box");
    // Let fall from where it floated (it may tumble a little on landing).
    EXPECT_NEAR(p.x, 0, 10);
    EXPECT_NEAR(p.z, 0, 10);
    EXPECT_GT(p.y, 1.0) << "on the floor, not in it";
    EXPECT_LT(p.y, 3.0) << "on the floor";
}

TEST_F(HandProgramTest, ABoxTakenOffItsMiddleWithAStillLevelRemoteNeitherTurnsNorJumps)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    // Its front face, up and to the right of its origin (its middle).
    t.aim(camera().pixel({1.5, 51, 2})).press("B").hold(1.0);
    const std::string text = play(t);
    ASSERT_EQ(handLines(text), std::vector<std::string>{"Zelvane: grabbed box"});
    const std::array<double, 4> q = exitTurns(text).at("box");
    EXPECT_NEAR(std::abs(q[0]), 1, 1e-4) << "held as it floated: unturned";
    const Vec3 p = exitPositions(text).at("box");
    EXPECT_NEAR(p.x, kFloatPoint.x, 0.3) << "where it floated, not with its origin on the pointer's ray";
    EXPECT_NEAR(p.y, kFloatPoint.y, 0.3);
    EXPECT_NEAR(p.z, kFloatPoint.z, 0.3);
}

TEST_F(HandProgramTest, AfterTheWindowIsMadeLargerThePointerReachesItsFarCornerAndGrabsThere)
{
    const int width = 1200, height = 900; // as large as the virtual screen allows, with the program's aspect
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    // Meanwhile the window manager makes the window larger: the test does it once the box is in the room.
    t.hold(3.0).window(width, height);
    ViewCamera view = camera();
    view.width = width;
    view.height = height;
    const Vec3 front{1.5, 51, 2}; // on the box's front face, up and to the right of its origin (its middle)
    t.aim(view.pixel(front)).press("B").hold(0.3);
    // Carried into the far top corner, above the inventory, let go there and at once taken again where it is (the
    // bottom corner looks at the floor close by, where the box stops and the pointer passes in front of it).
    t.aim({width - 1, 0}, 1.0).press("B", 0.05, 0.05).press("B").hold(0.5);
    const std::string text = play(t, "",
                                  [&](unsigned long window)
                                  {
                                      ASSERT_TRUE(waitForLog("Zelvane: added box", 300));
                                      x.resize(window, width, height);
                                  });
    // The inventory moved with the window's right edge before the box was taken: the resize came in time.
    const std::size_t grabbed = text.find("Zelvane: grabbed box");
    ASSERT_NE(grabbed, std::string::npos) << text;
    std::set<int> addLefts;
    for (const std::string& line : logLines(text.substr(0, grabbed)))
    {
        int left = 0;
        if (std::sscanf(line.c_str(), "Zelvane: gui Add at %d", &left) == 1)
            addLefts.insert(left);
    }
    ASSERT_GT(addLefts.size(), 1u) << "the window was not larger in time";

    EXPECT_EQ(handLines(text),
              (std::vector<std::string>{"Zelvane: grabbed box", "Zelvane: released box", "Zelvane: grabbed box"}));
    // The point it was taken by is in the far corner.
    const auto shown = view.pixel(exitPositions(text).at("box") + (front - kFloatPoint));
    EXPECT_NEAR(shown.first, width - 1, 6);
    EXPECT_NEAR(shown.second, 0, 6);
}

TEST_F(HandProgramTest, AHeldObjectMovedSidewaysStaysInItsPlaneFacingTheCamera)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    const auto box = camera().pixel(kFloatPoint);
    t.aim(box).press("B").hold(0.5);
    t.aim({box.first + 200, box.second + 120}, 1.0).hold(0.5); // right and down, still holding at the end
    const std::string text = play(t);
    ASSERT_EQ(handLines(text), std::vector<std::string>{"Zelvane: grabbed box"});
    const Vec3 p = exitPositions(text).at("box");
    EXPECT_GT(p.x, 15) << "it followed the pointer to the right";
    EXPECT_LT(p.y, 40) << "and down";
    EXPECT_NEAR(trace::dot(p - kFloatPoint, camera().forward), 0, 0.01) << "in the plane through where it was taken";
}

TEST_F(HandProgramTest, AHeldObjectPushesAnotherThatItPassesThrough)
{
    // The chair is taken and carried aside; pointing at the inventory carries it further while the box is added
    // where the chair was; then the chair sweeps through the box with the hand speeding upwards.
    TraceScript t = session("chair");
    t.aim(emptyFloor()).press("B");
    const ViewCamera view = camera();
    // Taken by its middle (the hand keeps the point its front was taken at, on the same line of sight), so that
    // aiming at a point carries its middle there.
    t.aim(view.pixel(kFloatPoint)).press("B").hold(0.3);
    t.aim(Inventory::item("box")).press("A");
    t.aim(Inventory::add()).press("A").hold(0.3);
    t.aim(view.pixel({16, 44, 0}), 0.8, 0.3);
    const double sweep = t.now();
    t.pulse({0, 0, 0.3}, sweep + 0.3, 0.25);
    t.aim(view.pixel({-16, 44, 0}), 0.6, 0.3).hold(1.0);
    const std::string text = play(t);
    EXPECT_NE(text.find("Zelvane: added box"), std::string::npos);
    EXPECT_EQ(handLines(text), std::vector<std::string>{"Zelvane: grabbed chair"});
    const Vec3 box = exitPositions(text).at("box");
    EXPECT_GT(box.y, 52) << "pushed upwards (it floats: nothing stops it)";
}

TEST_F(HandProgramTest, MinusLocksAndUnlocksTheHeldOrientation)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    t.aim(camera().pixel(kFloatPoint)).press("B").hold(0.5);
    // Each picture a little before the next press: a press at a moment already shows in that moment's picture.
    const double level = t.now() - 0.1;
    t.press("Minus").turn(1.0, 0.8).hold(0.5);
    const double lockedTurned = t.now() - 0.1;
    t.press("Minus").hold(0.5);
    const double unlockedTurned = t.now() - 0.1;
    char shots[256];
    std::snprintf(shots, sizeof shots, "%.3f=level.png,%.3f=locked.png,%.3f=unlocked.png", level, lockedTurned,
                  unlockedTurned);
    const std::string text = play(t, shots);
    ASSERT_EQ(handLines(text), std::vector<std::string>{"Zelvane: grabbed box"});

    Rgb before, locked, unlocked;
    ASSERT_TRUE(readImage((work / "level.png").string(), before));
    ASSERT_TRUE(readImage((work / "locked.png").string(), locked));
    ASSERT_TRUE(readImage((work / "unlocked.png").string(), unlocked));
    // Around the box: the remote's roll shows only once the lock is off.
    const auto box = camera().pixel(kFloatPoint);
    const int x0 = static_cast<int>(box.first) - 60, y0 = std::max(0, static_cast<int>(box.second) - 60);
    const int x1 = x0 + 120, y1 = y0 + 120;
    ASSERT_GT(before.count(x0, y0, x1, y1, notBlack), 200) << "the box is in the picture";
    const auto levelSize = drawnSize(before, x0, y0, x1, y1);
    const auto lockedSize = drawnSize(locked, x0, y0, x1, y1);
    const auto unlockedSize = drawnSize(unlocked, x0, y0, x1, y1);
    EXPECT_NEAR(lockedSize.first, levelSize.first, 3) << "locked: it kept its orientation";
    EXPECT_NEAR(lockedSize.second, levelSize.second, 3) << "locked: it kept its orientation";
    EXPECT_GT(unlockedSize.first * unlockedSize.second, 1.3 * lockedSize.first * lockedSize.second)
        << "unlocked: it turned with the remote";
}

TEST_F(HandProgramTest, TwoWhileHoldingLetsGoWithoutAThrow)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    const auto box = camera().pixel(kFloatPoint);
    t.aim(box).press("B").hold(0.3);
    // Nearer the bar: the box goes 30 units away along the pointer's ray, so that the remote's model, which
    // appears held on the same ray through where new objects appear, does not touch it.
    t.reach(TraceScript::kRestingSeparation + 30, 0.8).hold(0.8);
    // The hand moves fast as Two goes down: B would throw the box; Two only lets it drop.
    t.pulse({-0.4, 0, 0.45}, t.now() + 0.03, 0.05);
    t.press("Two").hold(4.0);
    const std::string text = play(t);
    EXPECT_EQ(handLines(text),
              (std::vector<std::string>{"Zelvane: grabbed box", "Zelvane: hand mode on", "Zelvane: released box"}));
    const ViewCamera view = camera();
    const Vec3 ray = trace::normalised(kFloatPoint - view.position);
    const Vec3 held = kFloatPoint + ray * (30 / trace::dot(ray, view.forward));
    const Vec3 p = exitPositions(text).at("box");
    // Fell from where it was held (it may tumble a little on landing); a throw would have taken it far away.
    EXPECT_NEAR(p.x, held.x, 10);
    EXPECT_NEAR(p.z, held.z, 10);
    EXPECT_LT(p.y, 3.0) << "on the floor";
}

TEST_F(HandProgramTest, AThrownBoxComesToRestAlikeWhateverFreshMemoryHoldsAndWhereverBlocksLie)
{
    // Thrown sideways, it lands and tumbles on the floor: every contact answer and physics step of the way must
    // read only what the program set, or the poisoned run's exit lines differ in their last digits.
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    t.aim(camera().pixel(kFloatPoint)).press("B").hold(0.5);
    t.pulse({-0.4, 0, 0.45}, t.now() + 0.05, 0.08);
    t.press("B").hold(6.0);
    const auto exitLines = [](const std::string& log)
    {
        std::vector<std::string> lines;
        for (const std::string& line : logLines(log))
            if (line.rfind("Zelvane: object ", 0) == 0)
                lines.push_back(line);
        return lines;
    };
    TraceScript again = t;
    const std::vector<std::string> plain = exitLines(play(t));
    const std::vector<std::string> poisoned =
        exitLines(play(again, "", {}, {"MALLOC_PERTURB_=165", "GLIBC_TUNABLES=glibc.malloc.tcache_count=0"}));
    ASSERT_EQ(plain.size(), 2u) << "box at, box turned";
    EXPECT_EQ(plain, poisoned);
    const Vec3 p = exitPositions(log()).at("box");
    EXPECT_LT(p.y, 6.0) << "down on the floor (resting on a face or an edge)";
    EXPECT_GT(std::abs(p.x - kFloatPoint.x) + std::abs(p.z - kFloatPoint.z), 10) << "thrown, not dropped";
}

// Also the whole-program replay of the sanitizer build: every place the hand keeps a pointer to a node is exercised.
TEST_F(HandProgramTest, TwoOneTwoReplacesTheVirtualRemote)
{
    TraceScript t = session();
    t.aim(emptyFloor()).press("B");
    const auto box = camera().pixel(kFloatPoint);
    t.aim(box).press("B").press("Minus").turn(0.8, 0.5).press("Minus");
    t.pulse({-0.3, 0, 0.4}, t.now() + 0.05, 0.08);
    t.press("B").turn(0, 0.3).hold(1.0);
    t.aim(box).press("Two").hold(0.5);
    t.aim({box.first + 150, box.second + 100}).press("One").hold(0.5);
    t.aim(box).press("Two").hold(0.3);
    t.aim({box.first - 150, box.second + 100}).hold(0.3);
    const double secondModel = t.now();
    t.press("B").press("Minus").turn(0.6, 0.4).press("Minus").hold(0.3);
    char shots[64];
    std::snprintf(shots, sizeof shots, "%.3f=second-model.png", secondModel);
    const std::string text = play(t, shots);
    EXPECT_EQ(handLines(text),
              (std::vector<std::string>{"Zelvane: grabbed box", "Zelvane: released box", "Zelvane: hand mode on",
                                        "Zelvane: hand mode off", "Zelvane: hand mode on"}));
    // The second model is in the room, held where the pointer went.
    Rgb image;
    ASSERT_TRUE(readImage((work / "second-model.png").string(), image));
    const int x0 = static_cast<int>(box.first) - 150 - 50, y0 = static_cast<int>(box.second) + 100 - 50;
    EXPECT_GT(image.count(x0, y0, x0 + 100, y0 + 100, notBlack), 30) << "see " << work;
    EXPECT_EQ(exitPositions(text).size(), 1u) << "the model is no room object";
}
