// zelvane-remote as people run it: the replay's per-frame lines, exit statuses and messages.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ToolRun
{
    int status = -1;
    std::vector<std::string> lines; ///< standard output
    std::string errors;             ///< standard error
};

ToolRun runTool(const std::string& arguments, const std::string& prefix = "")
{
    const std::string errPath = testing::TempDir() + "zelvane-tool-" + std::to_string(getpid()) + ".err";
    const std::string command = prefix + std::string(ZELVANE_REMOTE_TOOL) + " " + arguments + " 2>" + errPath;
    ToolRun run;
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr)
        return run;
    char buffer[4096];
    std::string pending;
    while (fgets(buffer, sizeof buffer, out) != nullptr)
    {
        pending += buffer;
        if (!pending.empty() && pending.back() == '\n')
        {
            pending.pop_back();
            run.lines.push_back(pending);
            pending.clear();
        }
    }
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::remove(errPath.c_str());
    return run;
}

std::string writeTrace(const char* name, const std::string& body)
{
    const std::string path = testing::TempDir() + "zelvane-tool-" + std::to_string(getpid()) + "-" + name;
    std::ofstream out(path);
    out << "{\"zelvane-remote-trace\": 1}\n" << body;
    return path;
}

float asFloat(const nlohmann::json& value)
{
    return static_cast<float>(value.get<double>());
}
} // namespace

TEST(RemoteTool, ReplayPrintsOneLinePerFrame)
{
    const std::string path = writeTrace(
        "frames.trace",
        R"({"t": 0.010, "buttons": 1024, "accel": [0.0, 0.0, 1.0], "ir": [[400, 380], [620, 382], null, null]})"
        "\n"
        R"({"t": 0.020, "buttons": 0, "accel": [0.0, 0.0, 1.0], "ir": [[400, 380], [620, 382], null, null]})"
        "\n"
        R"({"t": 0.040, "event": "gone"})"
        "\n");
    const ToolRun run = runTool("replay " + path + " --frame-time 0.01 --window 800x600");
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 4u) << "frames at 0.01 .. 0.04";
    const nlohmann::json first = nlohmann::json::parse(run.lines[0]);
    EXPECT_EQ(first["frame"], 1);
    EXPECT_EQ(first["t"], 0.01);
    EXPECT_EQ(first["connected"], true);
    EXPECT_EQ(first["events"], nlohmann::json::array({"B pressed"}));
    EXPECT_EQ(first["numDots"], 0) << "the report reaches the tracker the frame after";
    EXPECT_EQ(first["debugtxt"], "NoMotionPlus");
    EXPECT_EQ(first["leds"], 14);
    EXPECT_EQ(first["orientation"], nlohmann::json::array({1.0, 0.0, 0.0, 0.0}));

    const nlohmann::json second = nlohmann::json::parse(run.lines[1]);
    EXPECT_EQ(second["events"], nlohmann::json::array({"B released"}));
    EXPECT_EQ(second["numDots"], 2);
    EXPECT_EQ(second["state"], 2);
    EXPECT_EQ(asFloat(second["distance"]), 220.00909f);
    EXPECT_EQ(asFloat(second["irZ"]), 1023.0f - asFloat(second["distance"]));
    // Read back exactly: the printed numbers are the single-precision values themselves.
    const float depth = 75.0f + (asFloat(second["irZ"]) - 75.0f) * 0.05f;
    EXPECT_EQ(asFloat(second["smoothedDepth"]), depth);
    const int irX = second["irX"];
    EXPECT_EQ(asFloat(second["pointer"][0]), 0.0f + (static_cast<float>(irX) - 0.0f) * 0.2f);
    // x: ((1024-400 + 1024-620) / 2 - 232) / 560 x 799
    EXPECT_EQ(irX, 402);

    const nlohmann::json last = nlohmann::json::parse(run.lines[3]);
    EXPECT_EQ(last["connected"], false) << "gone, and nobody to ask for another remote";
    EXPECT_EQ(last.size(), 3u);
    std::remove(path.c_str());
}

// A frame that reconnects after a "gone" gets the new connection's lines already due before its work runs; the
// last line of the trace used to be lost when the replay ended in that frame.
TEST(RemoteTool, ReplayReconnectsWithTheLinesAlreadyDue)
{
    const std::string path = writeTrace(
        "reconnect.trace", R"({"t": 0.0, "buttons": 0, "accel": [0.0, 0.0, 1.0], "ir": [null, null, null, null]})"
                           "\n"
                           R"({"t": 0.02, "event": "gone"})"
                           "\n"
                           R"({"t": 0.025, "buttons": 8, "accel": [0.0, 0.0, 1.0], "ir": [null, null, null, null]})"
                           "\n");
    const ToolRun run = runTool("replay " + path);
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 2u);
    const nlohmann::json second = nlohmann::json::parse(run.lines[1]);
    EXPECT_EQ(second["connected"], true);
    EXPECT_EQ(second["events"], nlohmann::json::array({"Up pressed"}));
    std::remove(path.c_str());
}

TEST(RemoteTool, ReplayStopsAtABadLineWithItsNumber)
{
    const std::string path = writeTrace(
        "bad.trace", R"({"t": 0.010, "buttons": 8, "accel": [0.0, 0.0, 1.0], "ir": [null, null, null, null]})"
                     "\n\n"
                     R"({"t": 0.020, "buttons": 0, "accel": [0.0, 0.0, 1.0], "ir": [null, null, null]})"
                     "\n");
    const ToolRun run = runTool("replay " + path);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(path + ":4: \"ir\" must be an array of exactly four slots"), std::string::npos)
        << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << "played up to the last good line";
    EXPECT_EQ(nlohmann::json::parse(run.lines[0])["events"], nlohmann::json::array({"Up pressed"}));
    std::remove(path.c_str());
}

// A device recording, told by its header, runs through the device code: its B key is a press and a release, its
// dots are the pointer's, and the same file prints the same frames every time; a bad line stops it with its number.
TEST(RemoteTool, ReplaysADeviceRecording)
{
    std::string body = "{\"zelvane-remote-events\": 1}\n";
    for (int i = 0; i < 30; ++i)
    {
        const std::string t = std::to_string(0.01 * i);
        if (i == 5 || i == 15)
            body += "{\"t\": " + t + ", \"key\": \"b\", \"state\": " + (i == 5 ? "1" : "0") + "}\n";
        body += "{\"t\": " + t + ", \"accel\": [0, 0, 104]}\n";
        body += "{\"t\": " + t + ", \"ir\": [[400, 380], [620, 382], [1023, 1023], [1023, 1023]]}\n";
    }
    const std::string path = testing::TempDir() + "zelvane-tool-" + std::to_string(getpid()) + "-rec.events";
    std::ofstream(path) << body;
    const ToolRun run = runTool("replay " + path + " --frame-time 0.01");
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 29u);
    std::vector<std::string> events;
    for (const std::string& line : run.lines)
    {
        const nlohmann::json frame = nlohmann::json::parse(line);
        for (const auto& event : frame["events"])
            events.push_back(event);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"B pressed", "B released"}));
    EXPECT_EQ(nlohmann::json::parse(run.lines.back())["numDots"], 2);
    EXPECT_EQ(runTool("replay " + path + " --frame-time 0.01").lines, run.lines);

    std::ofstream(path) << body.substr(0, body.find("\n") + 1) << "{\"t\": 0.0, \"key\": \"b\", \"state\": 1}\n"
                        << "{\"t\": 0.1, \"accel\": [0, 0]}\n";
    const ToolRun bad = runTool("replay " + path);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.errors.find(path + ":3: \"accel\" must be an array of three integers"), std::string::npos)
        << bad.errors;
    std::remove(path.c_str());
}

TEST(RemoteTool, ReplaysTheBundledDemoTrace)
{
    const ToolRun run = runTool(std::string("replay ") + ZELVANE_DEMO_TRACE);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_GT(run.lines.size(), 1000u);
    bool enabled = false, clicked = false;
    for (const std::string& line : run.lines)
    {
        const nlohmann::json frame = nlohmann::json::parse(line);
        enabled = enabled || frame["debugtxt"] == "MotionPlus";
        for (const auto& event : frame["events"])
            clicked = clicked || event == "A pressed";
    }
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(clicked);
}

TEST(RemoteTool, ErrorsAndHelp)
{
    struct Case
    {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--help", 0, ""},
        {"", 2, "no command given"},
        {"dance", 2, "unknown command \"dance\""},
        {"replay", 2, "replay needs a file"},
        {"replay a b", 2, "too many arguments"},
        {"replay x.trace --frame-time 0", 2, "--frame-time wants a positive number"},
        {"replay x.trace --window 800", 2, "--window wants WIDTHxHEIGHT"},
        {"replay x.trace --speed 2", 2, "unknown option --speed"},
        {"replay /nonexistent/zelvane.trace", 1, "/nonexistent/zelvane.trace: cannot open the trace"},
        {"record /nonexistent/dir/out.trace", 1, "cannot write the trace"},
        {"record", 2, "record needs a file"},
        {"replay x.trace --events y.events", 2, "--events belongs to record"},
        {"record --events /nonexistent/dir/out.events", 1, "cannot write the device recording"},
        {"simulate m", 2, "simulate needs a motion and a trace to write"},
        {"simulate m t e x", 2, "too many arguments"},
        {"simulate /nonexistent/m t", 1, "cannot read /nonexistent/m"},
    };
    for (const Case& c : cases)
    {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << ": " << run.errors;
    }
    const ToolRun help = runTool("--help");
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0], "usage: zelvane-remote COMMAND [ARGS]");
}

// A motion written by hand becomes a trace and a device recording; the trace replays as the motion went, and a motion
// that does not fit is named by its line.
TEST(RemoteTool, SimulateWritesWhatTheMotionDid)
{
    const std::string base = testing::TempDir() + "zelvane-tool-" + std::to_string(getpid());
    {
        std::ofstream motion(base + ".motion");
        motion << "# aimed at the bar, B pressed and released\n0 0 0 0 0 0 2\n0.5 0 0 0 0 0 2 B\n0.7 0 0 0 0 0 2\n1 0 "
                  "0 0 0 0 2\n";
        std::ofstream bad(base + "-bad.motion");
        bad << "0 0 0 0 0 0 2\n0.5 0 0 0 0 0 2 Z\n";
    }
    const ToolRun run = runTool("simulate " + base + ".motion " + base + ".trace " + base + ".events");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream events(base + ".events");
    std::string header;
    std::getline(events, header);
    EXPECT_EQ(header, "{\"zelvane-remote-events\": 1}");
    const ToolRun replay = runTool("replay " + base + ".trace");
    ASSERT_EQ(replay.status, 0) << replay.errors;
    bool pressed = false;
    for (const std::string& line : replay.lines)
    {
        const nlohmann::json frame = nlohmann::json::parse(line);
        if (frame.contains("events"))
            for (const auto& event : frame["events"])
                pressed = pressed || event == "B pressed";
    }
    EXPECT_TRUE(pressed);
    const nlohmann::json last = nlohmann::json::parse(replay.lines.back());
    EXPECT_EQ(last["numDots"], 2);
    EXPECT_NEAR(asFloat(last["pointer"][0]), 511.5f, 5) << "aimed at the bar's middle";

    const ToolRun bad = runTool("simulate " + base + "-bad.motion " + base + ".trace");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.errors.find("line 2: unknown button \"Z\""), std::string::npos) << bad.errors;
    for (const char* suffix : {".motion", "-bad.motion", ".trace", ".events"})
        std::remove((base + suffix).c_str());
}

TEST(RemoteTool, ProbeWithoutARemoteFailsClearly)
{
    // A machine with a remote would probe until interrupted: the timeout ends that case.
    const ToolRun run = runTool("probe", "timeout 10 ");
    if (run.status == 124)
        GTEST_SKIP() << "a Wii Remote answered on this machine";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("no Wii Remote found"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("bluetoothctl"), std::string::npos);
}
