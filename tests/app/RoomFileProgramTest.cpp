// The room kept in a file (--room) under a private Xvfb with a replayed remote on the frame clock: a room made in one
// session is there in the next, every way to end saves it, a file that cannot be read is never written over, and a
// name the catalogue lacks is skipped while the rest opens.
#include "tests/session/GuiGeometry.h"
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using trace::TraceScript;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";
const char* const kRoomFileBoxTitle = "Zelvane: room file";
const char* const kRetryTitle = "Error!";
const double kFrameTime = 0.016;

/// One object's place at the end of a session, from its exit line.
struct ExitPlace
{
    std::string name;
    double x = 0, y = 0, z = 0;
};

/// The objects' places at the end, from the "object NAME at X Y Z" lines, in order.
std::vector<ExitPlace> exitPlaces(const std::string& log)
{
    std::vector<ExitPlace> places;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: object ");
        char name[64];
        ExitPlace p;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "Zelvane: object %63s at %lf %lf %lf", name, &p.x, &p.y, &p.z) == 4)
        {
            p.name = name;
            places.push_back(p);
        }
    }
    return places;
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class RoomFileProgramTest : public ProgramSession
{
protected:
    RoomFileProgramTest() : ProgramSession("zelvane-roomfile") {}

    /// Starts the program with the remote replaying `trace` on a 16 ms frame clock and `args`; `env` adds settings.
    std::unique_ptr<ChildProcess> startReplay(const TraceScript& trace, const std::vector<std::string>& args,
                                              std::vector<std::string> env = {})
    {
        trace.write((work / "session.trace").string());
        env.push_back("ZELVANE_REMOTE=replay:session.trace");
        env.push_back("ZELVANE_FRAME_TIME=" + std::to_string(kFrameTime));
        return start(env, args);
    }

    /// The room file's name as the program writes it: absolute.
    std::string roomPath(const std::string& name) const { return (work / name).lexically_normal().string(); }
};

TEST_F(RoomFileProgramTest, ARoomMadeInOneSessionIsThereInTheNextWithItsInventory)
{
    // Where the inventory is, from a session without a room file.
    auto probe = startReplay(TraceScript().hold(0.5), {}, {"ZELVANE_END_AT=0.3"});
    ASSERT_EQ(probe->wait(60), 0) << probe->standardError();
    const GuiGeometry gui = GuiGeometry::fromLog(log());
    ASSERT_EQ(gui.items.count("chair"), 1u);
    ASSERT_EQ(gui.items.count("table"), 1u);
    fs::remove(work / "Ogre.log");

    // The first session adds two objects to a room whose file does not exist yet and lasts past one autosave.
    TraceScript trace;
    trace.hold(0.3);
    addFromInventory(trace, gui, {"table", "chair"});
    trace.hold(1.0);
    ASSERT_LT(trace.now(), 29.0);
    const std::string room = roomPath("room.json");
    auto first = startReplay(trace, {"--room", "room.json"}, {"ZELVANE_END_AT=31"});
    ASSERT_EQ(first->wait(240), 0) << first->standardError();
    const std::string firstLog = log();
    const std::vector<ExitPlace> made = exitPlaces(firstLog);
    ASSERT_EQ(made.size(), 2u) << firstLog;
    const std::string saved = "Zelvane: room saved " + room + " (2 objects)";
    // Once at 30 s while the session ran (the room had changed), once at the end after the exit lines.
    EXPECT_EQ(occurrences(firstLog, saved), 2) << firstLog;
    const std::size_t ends = firstLog.find("Zelvane: session ends at its end time");
    ASSERT_NE(ends, std::string::npos);
    EXPECT_LT(firstLog.find(saved), ends);
    EXPECT_GT(firstLog.rfind(saved), firstLog.rfind("Zelvane: object "));
    fs::remove(work / "Ogre.log");

    // The second session opens the room as it was left.
    auto second = startReplay(TraceScript().hold(0.5), {"--room", "room.json"}, {"ZELVANE_END_AT=0.3"});
    ASSERT_EQ(second->wait(60), 0) << second->standardError();
    const std::string secondLog = log();
    EXPECT_NE(secondLog.find("Zelvane: room opened " + room + " (2 objects)"), std::string::npos) << secondLog;
    const std::vector<ExitPlace> found = exitPlaces(secondLog);
    ASSERT_EQ(found.size(), made.size()) << secondLog;
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(found[i].name, made[i].name);
        EXPECT_NEAR(found[i].x, made[i].x, 0.01);
        EXPECT_NEAR(found[i].y, made[i].y, 0.01);
        EXPECT_NEAR(found[i].z, made[i].z, 0.01);
    }
    // The inventory lists what it listed less what is in the room.
    std::set<std::string> expected = gui.names();
    expected.erase("chair");
    expected.erase("table");
    EXPECT_EQ(GuiGeometry::fromLog(secondLog).names(), expected);
}

TEST_F(RoomFileProgramTest, EveryWayToEndSavesTheRoomAndANameTheCatalogueLacksIsSkippedAndKept)
{
    // Written by hand, compactly: the program's save writes it out in its own layout.
    const std::string handWritten =
        R"({"version":1,"objects":[)"
        R"({"name":"unicorn","position":[0,5,0],"orientation":[1,0,0,0],"gravity":true},)"
        R"({"name":"wii","position":[-20,50,0],"orientation":[1,0,0,0],"gravity":false},)"
        R"({"name":"chair","position":[20,50,-10],"orientation":[1,0,0,0],"gravity":false}]})";
    const std::string room = roomPath("room.json");
    const struct
    {
        const char* how;
        int signal; // 0: a key, the window's close button or the retry question's Cancel
        const char* key;
        bool lost; // the remote goes away: Cancel in the question that follows ends the session
    } ways[] = {{"Escape", 0, "Escape", false},      {"Q", 0, "q", false},
                {"window close", 0, nullptr, false}, {"SIGTERM", SIGTERM, nullptr, false},
                {"SIGINT", SIGINT, nullptr, false},  {"Cancel after the remote is lost", 0, nullptr, true}};
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.how);
        writeFile(work / "room.json", handWritten);
        fs::remove(work / "Ogre.log");
        auto app =
            startReplay(way.lost ? TraceScript().hold(1.0).gone() : TraceScript().hold(300), {"--room", "room.json"});
        const unsigned long window = x.waitForWindow(kWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 60)) << app->standardError();
        if (way.lost)
        {
            ASSERT_TRUE(waitForLog("Zelvane: remote lost", 60)) << app->standardError();
            const unsigned long question = x.waitForWindow(kRetryTitle, 30);
            ASSERT_NE(question, 0u) << app->standardError();
            x.focus(question);
            x.tap("Escape");
        }
        else if (way.signal != 0)
            app->signal(way.signal);
        else if (way.key)
        {
            x.focus(window);
            x.tap(way.key);
        }
        else
            x.requestClose(window);
        ASSERT_EQ(app->wait(30), 0) << app->standardError();

        const std::string text = log();
        EXPECT_NE(text.find("Zelvane: room file " + room + ": skipped unicorn"), std::string::npos) << text;
        // The remote's model belongs to hand mode: neither opened nor kept.
        EXPECT_NE(text.find("Zelvane: room file " + room + ": skipped wii"), std::string::npos) << text;
        EXPECT_NE(text.find("Zelvane: room opened " + room + " (1 objects)"), std::string::npos) << text;
        const std::vector<ExitPlace> places = exitPlaces(text);
        ASSERT_EQ(places.size(), 1u) << text;
        EXPECT_EQ(places[0].name, "chair");
        EXPECT_NEAR(places[0].x, 20, 0.01);
        EXPECT_NEAR(places[0].y, 50, 0.01);
        EXPECT_NEAR(places[0].z, -10, 0.01);
        // Saved at the end, after the exit lines, with the skipped object kept for a catalogue that has it again.
        const std::size_t saved = text.rfind("Zelvane: room saved " + room + " (2 objects)");
        ASSERT_NE(saved, std::string::npos) << text;
        EXPECT_GT(saved, text.rfind("Zelvane: object "));
        const std::string file = readTextFile(work / "room.json");
        EXPECT_NE(file, handWritten);
        EXPECT_NE(file.find("\"version\": 1"), std::string::npos) << file;
        EXPECT_NE(file.find("\"unicorn\""), std::string::npos) << file;
        EXPECT_NE(file.find("\"chair\""), std::string::npos) << file;
        EXPECT_EQ(file.find("\"wii\""), std::string::npos) << file;
    }
}

TEST_F(RoomFileProgramTest, AFileThatCannotBeReadIsKeptAndTheRoomSavedToTheNextFreeName)
{
    const std::string broken = "{\"version\": 1, \"objects\": [\n"
                               "  {\"name\": \"chair\", \"position\": [0, 50, 0], \"orientation\": [1, 0, 0, 0], "
                               "\"gravity\": tru}\n]}\n";
    const std::string other = "someone else's file\n";
    writeFile(work / "room.json", broken);
    writeFile(work / "room-1.json", other);
    auto app = startReplay(TraceScript().hold(0.5), {"--room", "room.json"}, {"ZELVANE_END_AT=0.3"});
    // The person is told before the room opens.
    const unsigned long box = x.waitForWindow(kRoomFileBoxTitle, 60);
    ASSERT_NE(box, 0u) << app->standardError();
    x.focus(box);
    x.tap("Return");
    ASSERT_EQ(app->wait(60), 0) << app->standardError();

    EXPECT_EQ(readTextFile(work / "room.json"), broken);
    EXPECT_EQ(readTextFile(work / "room-1.json"), other);
    const std::string room = roomPath("room.json");
    const std::string next = roomPath("room-2.json");
    const std::string err = app->standardError();
    // The file, the place in it, and where the room went.
    EXPECT_NE(err.find(room + ":2:"), std::string::npos) << err;
    EXPECT_NE(err.find(next), std::string::npos) << err;
    EXPECT_NE(log().find("Zelvane: room saved " + next + " (0 objects)"), std::string::npos) << log();
    EXPECT_NE(readTextFile(next).find("\"version\": 1"), std::string::npos);

    // A room that cannot be saved at the end is an error, not a quiet loss.
    fs::remove(work / "Ogre.log");
    auto unsaved = startReplay(TraceScript().hold(0.5), {"--room", "no-such-folder/room.json"}, {"ZELVANE_END_AT=0.3"});
    const unsigned long error = x.waitForWindow("An exception has occured!", 60);
    ASSERT_NE(error, 0u) << unsaved->standardError();
    x.focus(error);
    x.tap("Return");
    EXPECT_EQ(unsaved->wait(60), 1);
    EXPECT_NE(
        unsaved->standardError().find("zelvane: the room could not be saved: " + roomPath("no-such-folder/room.json")),
        std::string::npos)
        << unsaved->standardError();
}
} // namespace
