// The room as a person meets it, under a private Xvfb with Mesa's software GL and a replayed remote: the inventory,
// Add, the cross pad, repeatable sessions on the frame clock, and the question asked while no remote answers.
#include "tests/session/GuiGeometry.h"
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using trace::TraceScript;

namespace
{
const char* const kRetryTitle = "Error!";
const double kFrameTime = 0.016;

class RoomProgramTest : public ProgramSession
{
protected:
    RoomProgramTest() : ProgramSession("zelvane-room") {}

    /// Starts the program in the run folder `dir` (default: the test's) with the remote replaying `trace` on a frame
    /// clock of 16 ms; `env` adds settings.
    std::unique_ptr<ChildProcess> startReplay(const TraceScript& trace, const fs::path& dir = {},
                                              std::vector<std::string> env = {})
    {
        trace.write(((dir.empty() ? work : dir) / "session.trace").string());
        env.push_back("ZELVANE_REMOTE=replay:session.trace");
        env.push_back("ZELVANE_FRAME_TIME=" + std::to_string(kFrameTime));
        return start(env, {}, dir);
    }

    /// Where the GUI is at 1024 x 768: a short session with a remote at rest, which ends by itself, and its log.
    GuiGeometry readGuiGeometry()
    {
        auto app = startReplay(TraceScript().hold(0.5), {}, {"ZELVANE_END_AT=0.3"});
        EXPECT_EQ(app->wait(60), 0) << app->standardError();
        GuiGeometry geometry = GuiGeometry::fromLog(log());
        fs::remove(work / "Ogre.log");
        return geometry;
    }

    /// Waits for the retry question, answers it with a key (Return: Retry, Escape: Cancel); returns its window.
    unsigned long answerRetry(const std::string& key)
    {
        const unsigned long box = x.waitForWindow(kRetryTitle, 30);
        if (box != 0)
        {
            x.focus(box);
            x.tap(key);
        }
        return box;
    }

    static std::vector<std::string> exitPositions(const std::string& log)
    {
        std::vector<std::string> lines;
        std::istringstream in(log);
        std::string line;
        while (std::getline(in, line))
        {
            const std::size_t at = line.find("Zelvane: object ");
            if (at != std::string::npos && line.find(" at ", at) != std::string::npos)
                lines.push_back(line.substr(at));
        }
        return lines;
    }
};

bool notBlack(int r, int g, int b)
{
    return r + g + b > 60;
}

TEST_F(RoomProgramTest, PointingAndClickingAddsTheChosenObjectAndThePadMovesTheCameraBackToSeeIt)
{
    const GuiGeometry gui = readGuiGeometry();
    ASSERT_EQ(gui.items.size(), 24u) << "every catalogue object but the remote's model is listed and shown";
    ASSERT_EQ(gui.items.count("chair"), 1u);
    ASSERT_EQ(gui.items.count("wii"), 0u);
    // Clear of the middle of the room.
    EXPECT_GT(gui.add.x, 700);
    EXPECT_GT(gui.items.at("chair").x, 700);

    TraceScript trace;
    addFromInventory(trace.hold(0.5), gui, {"chair"}).hold(1.0);
    // A picture once the chair is there, then the pad (back along the view, 0.5 units a frame), a picture after.
    const double chairThere = trace.now();
    trace.press("Down", 2.5, 0).hold(0.3);
    const double movedBack = trace.now();
    char settings[160];
    std::snprintf(settings, sizeof settings, "ZELVANE_SCREENSHOTS=%.3f=before.png,%.3f=after.png", chairThere,
                  movedBack);
    auto app = startReplay(trace, {}, {settings, "ZELVANE_END_AT=" + std::to_string(movedBack + 0.2)});
    EXPECT_EQ(app->wait(120), 0) << app->standardError();

    // The start camera looks below the object, which floats in the black above the horizon; once the pad has moved
    // the camera back, the object is in view above the middle of the floor.
    const int left = 412, top = 40, right = 612, bottom = 230;
    Rgb before, after;
    ASSERT_TRUE(readImage((work / "before.png").string(), before)) << log();
    ASSERT_TRUE(readImage((work / "after.png").string(), after)) << log();
    EXPECT_LT(before.count(left, top, right, bottom, notBlack), 20);
    EXPECT_GT(after.count(left, top, right, bottom, notBlack), 300)
        << "no object in view after moving back; see " << work;

    const std::string text = log();
    EXPECT_NE(text.find("Zelvane: remote connected"), std::string::npos);
    // The list lost the item: the geometry was written again without it.
    const std::size_t added = text.find("Zelvane: added chair");
    EXPECT_NE(text.find("Zelvane: gui Add at", added), std::string::npos);
    EXPECT_EQ(text.find("Zelvane: gui item chair", added), std::string::npos);
    const std::vector<std::string> positions = exitPositions(text);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], "Zelvane: object chair at 0.000000 50.000000 0.000000");
}

TEST_F(RoomProgramTest, TheSameTraceTwiceEndsWithTheSameObjectsInTheSamePlaces)
{
    const GuiGeometry gui = readGuiGeometry();
    ASSERT_EQ(gui.items.count("chair"), 1u);
    ASSERT_EQ(gui.items.count("table"), 1u);
    // Two objects put in the same place push each other apart: any difference between runs would grow.
    TraceScript trace;
    trace.hold(0.3);
    addFromInventory(trace, gui, {"table", "chair"});
    trace.hold(3.0).gone();

    std::vector<std::string> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const fs::path dir = runFolder("run" + std::to_string(run));
        auto app = startReplay(trace, dir);
        // The trace ends with the remote going away; cancelling the question ends the session at that frame (the
        // one whole-program test of that way to the end).
        ASSERT_TRUE(waitForLog("Zelvane: remote lost", 60, 1, dir)) << app->standardError();
        ASSERT_NE(answerRetry("Escape"), 0u);
        EXPECT_EQ(app->wait(20), 0) << app->standardError();
        runs[run] = exitPositions(log(dir));
        EXPECT_NE(log(dir).find("Zelvane: added table"), std::string::npos);
    }
    ASSERT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
    // The second object starts beside the first, at the same height, and neither pushes the other.
    EXPECT_EQ(runs[0][0], "Zelvane: object table at 0.000000 50.000000 0.000000");
    EXPECT_EQ(runs[0][1].find(" at 0.000000 50.000000 0.000000"), std::string::npos);
    EXPECT_NE(runs[0][1].find(" 50.000000 "), std::string::npos) << runs[0][1];
}

TEST_F(RoomProgramTest, WithNoRemoteTheQuestionComesBackOnRetryAndCancelEndsBeforeTheFirstFrame)
{
    auto app = start({"ZELVANE_REMOTE=device"});
    ASSERT_NE(answerRetry("Return"), 0u) << app->standardError();
    // The same question again (its window may well get the same id): the log tells each asking.
    ASSERT_TRUE(waitForLog("Zelvane: no remote answered", 30, 2)) << log();
    ASSERT_NE(answerRetry("Escape"), 0u) << "Retry shows the question again";
    EXPECT_EQ(app->wait(20), 0) << app->standardError();
    const std::string text = log();
    EXPECT_EQ(text.find("Zelvane: remote connected"), std::string::npos);
    EXPECT_EQ(text.find("Zelvane: gui "), std::string::npos) << "no frame was rendered";
    EXPECT_NE(text.find("OGRE Shutdown"), std::string::npos);
}

TEST_F(RoomProgramTest, StopSignalsEndTheProgramWhileTheQuestionIsOpen)
{
    {
        SCOPED_TRACE("at start, no remote: SIGTERM");
        auto app = start({"ZELVANE_REMOTE=device"});
        ASSERT_NE(x.waitForWindow(kRetryTitle, 30), 0u) << app->standardError();
        app->signal(SIGTERM);
        EXPECT_EQ(app->wait(20), 0) << "as for Escape: " << app->standardError();
        EXPECT_TRUE(waitUntil(10, [&] { return x.waitForWindow(kRetryTitle, 0.2) == 0; })) << "the question closed";
        const std::string text = log();
        EXPECT_NE(text.find("Zelvane: no remote; ending before the first frame"), std::string::npos) << text;
        EXPECT_NE(text.find("OGRE Shutdown"), std::string::npos);
        fs::remove(work / "Ogre.log");
    }
    {
        SCOPED_TRACE("after a loss, an object in the room: SIGINT");
        const GuiGeometry gui = readGuiGeometry();
        ASSERT_EQ(gui.items.count("chair"), 1u);
        TraceScript trace;
        trace.hold(0.3);
        addFromInventory(trace, gui, {"chair"}).hold(1.0).gone();
        auto app = startReplay(trace);
        ASSERT_TRUE(waitForLog("Zelvane: remote lost", 60)) << app->standardError();
        ASSERT_NE(x.waitForWindow(kRetryTitle, 30), 0u) << app->standardError();
        app->signal(SIGINT);
        EXPECT_EQ(app->wait(20), 0) << app->standardError();
        EXPECT_TRUE(waitUntil(10, [&] { return x.waitForWindow(kRetryTitle, 0.2) == 0; })) << "the question closed";
        const std::vector<std::string> positions = exitPositions(log());
        ASSERT_EQ(positions.size(), 1u) << "the exit lines are written: " << log();
        EXPECT_EQ(positions[0].rfind("Zelvane: object chair at ", 0), 0u);
    }
}

} // namespace
