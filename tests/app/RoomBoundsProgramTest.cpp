// A room file whose objects lie under the floor or beyond its edges opens with them put back on the floor above the
// middle, a notice for the person, and the file saved with them there: nothing of the file is lost. Under a private
// Xvfb with a replayed remote on the frame clock.
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using trace::TraceScript;

namespace
{
class RoomBoundsProgramTest : public ProgramSession
{
protected:
    RoomBoundsProgramTest() : ProgramSession("zelvane-roombounds") {}
};
} // namespace

TEST_F(RoomBoundsProgramTest, ObjectsOfAFileOutsideTheRoomArePutBackOnTheFloorAndSavedThere)
{
    std::ofstream(work / "room.json", std::ios::binary)
        << R"({"version":1,"objects":[)"
           R"({"name":"chair","position":[0,-40,0],"orientation":[1,0,0,0],"gravity":true},)"
           R"({"name":"table","position":[3000,20,-500],"orientation":[1,0,0,0],"gravity":false}]})";
    TraceScript().hold(1.0).write((work / "session.trace").string());
    auto app = start({"ZELVANE_REMOTE=replay:session.trace", "ZELVANE_FRAME_TIME=0.016", "ZELVANE_END_AT=2"},
                     {"--room", "room.json"});
    ASSERT_EQ(app->wait(120), 0) << app->standardError();
    const std::string text = log();
    for (const char* name : {"chair", "table"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(occurrences(text, std::string("Zelvane: put back ") + name + " (it left the room)"), 1) << text;
        EXPECT_EQ(occurrences(text, std::string("Zelvane: notice ") + name +
                                        " left the room: put back on the floor in the middle"),
                  1)
            << text;
    }

    // The file keeps both, resting on the floor near the middle.
    const nlohmann::json saved = nlohmann::json::parse(readTextFile(work / "room.json"));
    ASSERT_EQ(saved["objects"].size(), 2u) << saved.dump();
    for (const nlohmann::json& object : saved["objects"])
    {
        SCOPED_TRACE(object.dump());
        const double x = object["position"][0], y = object["position"][1], z = object["position"][2];
        EXPECT_GT(y, 0);
        EXPECT_LT(y, 20);
        EXPECT_LT(std::abs(x), 30);
        EXPECT_LT(std::abs(z), 30);
        EXPECT_TRUE(object["gravity"].get<bool>());
    }
}
