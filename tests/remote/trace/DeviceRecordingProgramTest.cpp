// The whole program under a private Xvfb playing a device recording (what a remote's driver delivered) through the
// device layer on the frame clock: the same recording gives the same session every run.
#include "tests/session/ProgramSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
class DeviceRecordingProgramTest : public ProgramSession
{
protected:
    DeviceRecordingProgramTest() : ProgramSession("zelvane-events") {}
};

/// A remote at rest aimed at two dots for 0.6 s (a report every 10 ms, split as the driver sends it), the cross pad's
/// Down pressed at 0.5 s and held as the link dies: no event at all after 0.6 s.
std::string recording()
{
    std::string text = "{\"zelvane-remote-events\": 1}\n";
    char line[160];
    for (int i = 0; i <= 60; ++i)
    {
        const double t = 0.01 * i;
        if (i == 50)
        {
            std::snprintf(line, sizeof line, "{\"t\": %.3f, \"key\": \"down\", \"state\": 1}\n", t);
            text += line;
        }
        std::snprintf(line, sizeof line, "{\"t\": %.6f, \"accel\": [%d, 0, %d]}\n", t + 0.000012, i % 2, 104 + i % 3);
        text += line;
        std::snprintf(line, sizeof line, "{\"t\": %.6f, \"ir\": [[%d, 380], [%d, 382], [1023, 1023], [1023, 1023]]}\n",
                      t + 0.000025, 400 + i % 2, 620 + i % 2);
        text += line;
    }
    return text;
}

/// The picture above the statistics overlay at the bottom left, whose figures come from the wall clock.
std::vector<unsigned char> aboveStatistics(const Rgb& picture)
{
    const std::size_t rows = picture.height > 640 ? 640 : static_cast<std::size_t>(picture.height);
    const std::size_t bytes = rows * static_cast<std::size_t>(picture.width) * 3;
    return std::vector<unsigned char>(
        picture.data.begin(), picture.data.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, picture.data.size())));
}

/// The program's own lines of a log, in order.
std::vector<std::string> eventLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t at = line.find("Zelvane: ");
        // The run folder's line names the folder.
        if (at != std::string::npos && line.find("running in the working folder", at) == std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}
} // namespace

TEST_F(DeviceRecordingProgramTest, ADeviceRecordingPlaysTheSameSessionEveryRun)
{
    std::vector<std::string> runs[2];
    Rgb pictures[2][2];
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const fs::path dir = runFolder("run" + std::to_string(run));
        std::ofstream(dir / "session.events") << recording();
        // The session ends by its own clock, well after the silence has let the held key go.
        // Pictures once Down is held and a while later, as the pad moves the view.
        auto app = start({"ZELVANE_REMOTE=replay:session.events", "ZELVANE_FRAME_TIME=0.016", "ZELVANE_END_AT=2.6",
                          "ZELVANE_SCREENSHOTS=0.55=held.png,1.5=later.png"},
                         {}, dir);
        EXPECT_EQ(app->wait(120), 0) << app->standardError();
        runs[run] = eventLines(log(dir));
        ASSERT_TRUE(readImage((dir / "held.png").string(), pictures[run][0])) << log(dir);
        ASSERT_TRUE(readImage((dir / "later.png").string(), pictures[run][1])) << log(dir);
    }
    const std::string text = [&]
    {
        std::string all;
        for (const std::string& line : runs[0])
            all += line + "\n";
        return all;
    }();
    // The device layer's own event reached the engine's log.
    const std::size_t connected = text.find("Zelvane: remote connected");
    const std::size_t silent = text.find("Zelvane: remote silent, buttons released");
    EXPECT_NE(connected, std::string::npos) << text;
    EXPECT_NE(silent, std::string::npos) << text;
    EXPECT_LT(connected, silent);
    EXPECT_NE(text.find("Zelvane: session ends at its end time"), std::string::npos) << text;
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(aboveStatistics(pictures[0][0]), aboveStatistics(pictures[0][1]))
        << "the held Down moved nothing; see " << work;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(aboveStatistics(pictures[0][i]), aboveStatistics(pictures[1][i]))
            << "picture " << i << " differs between runs; see " << work;
}
