#include "tests/remote/RemoteFakes.h"

#include "remote/kit/Wiimote.h"
#include "remote/trace/ReplaySource.h"
#include "remote/trace/TraceFormat.h"
#include "remote/trace/TraceRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
const std::string kHeader = "{\"zelvane-remote-trace\": 1}\n";
const std::string kReport =
    R"({"t": 0.010, "buttons": 1024, "accel": [0.02, -0.01, 1.0], "ir": [[400, 380], [620, 382], null, null]})";

TraceContents parse(const std::string& text)
{
    std::istringstream in(text);
    return parseTrace(in, "test.trace");
}

std::string tempPath(const char* name)
{
    return (testing::TempDir() + "zelvane-" + std::to_string(getpid()) + "-" + name);
}

// Collects what a replay delivers.
class CollectingSink : public RemoteInputSink
{
public:
    void remoteReport(const RemoteReport& report) override { seen.push_back("report " + std::to_string(report.t)); }
    void remoteMotionPlusDetected() override { seen.push_back("motionplus"); }
    void remoteMotionPlusEnabled() override { seen.push_back("enabled"); }
    void remoteMotionPlusRemoved() override { seen.push_back("removed"); }
    void remoteConnectionLost() override { seen.push_back("gone"); }
    std::vector<std::string> seen;
};
} // namespace

TEST(TraceParse, ReportsAndEvents)
{
    const TraceContents contents = parse(
        kHeader + "# a comment\n\n" + kReport + "\n" +
        R"({"t": 0.020, "buttons": 0, "accel": [0.0, 0.0, 1.0], "ir": [null, null, null, null], "mp": [12.5, -3.0, 0.4]})"
        "\n{\"t\": 1.5, \"event\": \"motionplus\"}\n   # indented comment\n{\"t\": 9, \"event\": \"gone\"}\n");
    ASSERT_FALSE(contents.error) << contents.error->what();
    ASSERT_EQ(contents.entries.size(), 4u);
    const TraceEntry& first = contents.entries[0];
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(first.report.buttons, 1024);
    EXPECT_EQ(first.report.accel[0], 0.02f);
    EXPECT_TRUE(first.report.ir[1].visible);
    EXPECT_EQ(first.report.ir[1].rawX, 620);
    EXPECT_FALSE(first.report.ir[2].visible);
    EXPECT_FALSE(first.report.hasMotionPlus);
    EXPECT_TRUE(contents.entries[1].report.hasMotionPlus);
    EXPECT_EQ(contents.entries[1].report.motionPlus[1], -3.0f);
    EXPECT_EQ(contents.entries[2].kind, TraceEntry::Kind::MotionPlus);
    EXPECT_EQ(contents.entries[3].kind, TraceEntry::Kind::Gone);
    EXPECT_EQ(contents.entries[3].t, 9.0);
}

// Each bad line: the entries before it survive, and the message names the line.
TEST(TraceParse, BadLinesNameTheirLine)
{
    struct Case
    {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"{\"t\": 0.5", "not valid JSON"},
        {"{\"t\": 1e999, \"event\": \"gone\"}", "not valid JSON"},
        {"[1, 2]", "expected a JSON object"},
        {R"({"buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null]})", "missing \"t\""},
        {R"({"t": -1, "event": "gone"})", "must not be negative"},
        {R"({"t": 0.001, "event": "gone"})", "goes back in time"},
        {R"({"t": "1", "event": "gone"})", "\"t\" must be a number"},
        {R"({"t": 1, "event": "boom"})", "unknown event \"boom\""},
        {R"({"t": 1, "event": "gone", "x": 1})", "only \"t\" and \"event\""},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null], "mq": 1})", "unknown field \"mq\""},
        {R"({"t": 1, "accel": [0,0,1], "ir": [null,null,null,null]})", "missing \"buttons\""},
        {R"({"t": 1, "buttons": 65536, "accel": [0,0,1], "ir": [null,null,null,null]})", "0..65535"},
        {R"({"t": 1, "buttons": 1.5, "accel": [0,0,1], "ir": [null,null,null,null]})", "must be an integer"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0], "ir": [null,null,null,null]})", "three numbers"},
        {R"({"t": 1, "buttons": 0, "accel": [0,"a",1], "ir": [null,null,null,null]})", "must be a number"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null]})", "exactly four slots"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [[1],null,null,null]})", "slot 1 must be null or [x, y]"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [null,[1024,0],null,null]})", "slot 2 x must lie"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [null,null,[0,7.5],null]})", "slot 3 y must be an integer"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null], "mp": [1,2]})", "three numbers"},
        {R"({"t": 1, "buttons": 0, "accel": [0,0,1e39], "ir": [null,null,null,null]})", "out of range"},
        {"{\"zelvane-remote-trace\": 1}", "a second header"},
        {R"({"t": 1, "battery": 101})", "\"battery\" must lie within 0..100"},
        {R"({"t": 1, "battery": -1})", "\"battery\" must lie within 0..100"},
        {R"({"t": 1, "battery": 50.5})", "\"battery\" must be an integer"},
        {R"({"t": 1, "battery": "full"})", "\"battery\" must be an integer"},
        {R"({"t": 1, "battery": 50, "buttons": 0})", "only \"t\" and \"battery\""},
    };
    for (const Case& c : cases)
    {
        const TraceContents contents = parse(kHeader + kReport + "\n\n" + c.line + "\n" + kReport + "\n");
        ASSERT_TRUE(contents.error) << c.line;
        EXPECT_EQ(contents.entries.size(), 1u) << c.line;
        EXPECT_EQ(contents.error->line(), 4) << c.line;
        const std::string what = contents.error->what();
        EXPECT_EQ(what.rfind("test.trace:4: ", 0), 0u) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

TEST(TraceParse, UnreadableTracesThrow)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty"},
        {"\n# only a comment\n", "empty"},
        {kReport + "\n", "line 1"},
        {"{\"zelvane-remote-trace\": 2}\n", "unsupported trace version 2"},
        {"not json\n", "not a remote trace"},
        {"{\"zelvane-remote-trace\": 1e999}\n", "not a remote trace"},
    };
    for (const auto& [text, expected] : cases)
    {
        try
        {
            parse(text);
            ADD_FAILURE() << "accepted: " << text;
        }
        catch (const TraceError& error)
        {
            const std::string what = error.what();
            const std::string want = expected == "line 1" ? "test.trace:1: not a remote trace" : expected;
            EXPECT_NE(what.find(want), std::string::npos) << what;
        }
    }
    EXPECT_THROW(readTraceFile("/nonexistent/zelvane.trace"), TraceError);
}

TEST(TraceFormatting, FloatsReadBackExactlyAndShort)
{
    EXPECT_EQ(jsonFloat(0.02f), 0.02);
    const float samples[] = {0.02f, 0.1f, 1.0f / 3.0f, -1.7f, 1e-7f, 3.4e38f, 16777217.0f, 1.17549435e-38f, -0.0f};
    for (float value : samples)
    {
        RemoteReport report;
        report.accel[0] = value;
        report.accel[1] = -value;
        report.accel[2] = value * 0.5f;
        report.hasMotionPlus = true;
        report.motionPlus[2] = value;
        report.ir[3].visible = true;
        report.ir[3].rawX = 1023;
        report.ir[3].rawY = 767;
        const std::string line = formatTraceReport(12.345678, report);
        const std::optional<TraceEntry> back = parseTraceLine(line, 2, -1, "x");
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->t, 12.345678);
        EXPECT_EQ(back->report.accel[0], value) << line;
        EXPECT_EQ(back->report.accel[1], -value) << line;
        EXPECT_EQ(back->report.accel[2], value * 0.5f) << line;
        EXPECT_EQ(back->report.motionPlus[2], value) << line;
        EXPECT_TRUE(back->report.ir[3].visible);
        EXPECT_FALSE(back->report.ir[0].visible);
    }
    EXPECT_EQ(formatTraceEvent(1.5, "gone"), R"({"t":1.5,"event":"gone"})");
}

TEST(TraceRecording, RecordedReportsReadBack)
{
    const std::string path = tempPath("recorded.trace");
    {
        TraceRecorder recorder(path);
        recorder.startClock(100.0);
        RemoteReport report;
        report.t = 100.0104999;
        report.buttons = RemoteButtonB;
        report.accel[2] = 0.98f;
        report.ir[0] = {true, 400, 380};
        recorder.writeReport(report);
        recorder.writeEvent(100.5, "motionplus");
        report.t = 100.4; // a late stamp never goes back in time
        report.hasMotionPlus = true;
        report.motionPlus[0] = 12.25f;
        recorder.writeReport(report);
        recorder.writeEvent(101.0, "gone");
        EXPECT_EQ(recorder.lines(), 4);
    }
    const TraceContents contents = readTraceFile(path);
    ASSERT_FALSE(contents.error);
    ASSERT_EQ(contents.entries.size(), 4u);
    EXPECT_EQ(contents.entries[0].t, 0.0105) << "seconds since connecting, to the microsecond";
    EXPECT_EQ(contents.entries[0].report.buttons, RemoteButtonB);
    EXPECT_EQ(contents.entries[0].report.accel[2], 0.98f);
    EXPECT_EQ(contents.entries[0].report.ir[0].rawX, 400);
    EXPECT_FALSE(contents.entries[0].report.hasMotionPlus);
    EXPECT_EQ(contents.entries[1].kind, TraceEntry::Kind::MotionPlus);
    EXPECT_EQ(contents.entries[2].t, 0.5);
    EXPECT_EQ(contents.entries[2].report.motionPlus[0], 12.25f);
    EXPECT_EQ(contents.entries[3].kind, TraceEntry::Kind::Gone);
    std::remove(path.c_str());
    EXPECT_THROW(TraceRecorder("/nonexistent/dir/x.trace"), std::runtime_error);
}

TEST(TraceRecording, RecordingSourcePassesEverythingOn)
{
    const std::string path = tempPath("passed-on.trace");
    auto recorder = std::make_shared<TraceRecorder>(path);
    auto inner = std::make_unique<ManualSource>();
    ManualSource* device = inner.get();
    wiimote remote(std::make_unique<RecordingSource>(std::move(inner), recorder));
    ASSERT_TRUE(remote.connectFirstRemote());
    RemoteReport report;
    report.t = monotonicSeconds();
    report.hasButtons = report.hasAccel = report.hasIr = true;
    report.buttons = RemoteButtonTwo;
    device->sink->remoteReport(report);
    device->sink->remoteMotionPlusDetected();
    remote.activateMotionPlus();
    EXPECT_EQ(device->motionPlusRequests, 1) << "requests reach the device";
    remote.rumble(0.08);
    remote.stopRumble();
    EXPECT_EQ(device->rumbles, (std::vector<double>{0.08, 0})) << "so do the motor's, and the trace keeps none";
    device->sink->remoteMotionPlusEnabled();
    device->sink->remoteConnectionLost();
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().buttons, RemoteButtonTwo);
    EXPECT_TRUE(remote.motionPlusEnabled());
    EXPECT_FALSE(remote.isConnected());

    const TraceContents contents = readTraceFile(path);
    ASSERT_EQ(contents.entries.size(), 3u);
    EXPECT_EQ(contents.entries[0].report.buttons, RemoteButtonTwo);
    EXPECT_EQ(contents.entries[1].kind, TraceEntry::Kind::MotionPlus);
    EXPECT_EQ(contents.entries[2].kind, TraceEntry::Kind::Gone);
    EXPECT_LT(contents.entries[2].t, 60.0) << "seconds since connecting";
    std::remove(path.c_str());
}

TEST(TraceReplaySimulated, DeliversByTimeStopsAtGoneAndContinuesOnReconnect)
{
    std::vector<std::string> errors;
    auto replay = std::make_shared<TraceReplay>(
        parse(kHeader +
              R"({"t": 0.0, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null]})"
              "\n" +
              R"({"t": 0.016, "event": "motionplus"})"
              "\n" +
              R"({"t": 0.02, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null]})"
              "\n" +
              R"({"t": 0.03, "event": "gone"})"
              "\n" +
              R"({"t": 0.03, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null]})"
              "\n" +
              R"({"t": 0.05, "buttons": 0, "accel": [0,0,1], "ir": [null,null,null,null]})"
              "\n" +
              "bad\n"),
        false, [&errors](const std::string& message) { errors.push_back(message); });
    EXPECT_DOUBLE_EQ(replay->lastTime(), 0.05);
    EXPECT_TRUE(replay->hasError());

    CollectingSink sink;
    std::unique_ptr<RemoteSource> first = replay->makeSource();
    ASSERT_TRUE(first->open(sink));
    replay->advanceTo(0.016);
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"report 0.000000", "motionplus"})) << "at or before the time";
    first->enableMotionPlus();
    replay->advanceTo(0.1);
    EXPECT_EQ(sink.seen,
              (std::vector<std::string>{"report 0.000000", "motionplus", "enabled", "report 0.020000", "gone"}))
        << "enabled before the next line; nothing after gone";
    EXPECT_FALSE(replay->finished());
    first->close();

    CollectingSink again;
    std::unique_ptr<RemoteSource> second = replay->makeSource();
    ASSERT_TRUE(second->open(again)) << "the lines after gone are the next connection";
    replay->advanceTo(0.1);
    EXPECT_EQ(again.seen, (std::vector<std::string>{"report 0.030000", "report 0.050000"}));
    EXPECT_TRUE(replay->finished());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("test.trace:8: not valid JSON"), std::string::npos) << errors[0];
    replay->advanceTo(0.2);
    EXPECT_EQ(errors.size(), 1u) << "reported once";
    second->close();

    CollectingSink third;
    EXPECT_FALSE(replay->makeSource()->open(third)) << "no further connection in the trace";
}

TEST(TraceReplaySimulated, DrivesTheKit)
{
    auto replay = std::make_shared<TraceReplay>(parse(kHeader + kReport + "\n"), false);
    wiimote remote(replay->makeSource());
    ASSERT_TRUE(remote.connectFirstRemote());
    replay->advanceTo(0.009);
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().buttons, 0);
    replay->advanceTo(0.010);
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().buttons, RemoteButtonB);
    EXPECT_EQ(remote.snapshot().irDots[0].rawX, 400);
}

// Battery lines are a record of their own: they read back as written, older traces without them stay valid, and
// a replay hands them to the kit, which flags a low level.
TEST(TraceBattery, RecordedReadBackAndReplayedIntoTheKit)
{
    const std::string path = tempPath("battery.trace");
    {
        auto recorder = std::make_shared<TraceRecorder>(path);
        auto inner = std::make_unique<ManualSource>();
        ManualSource* device = inner.get();
        wiimote remote(std::make_unique<RecordingSource>(std::move(inner), recorder));
        ASSERT_TRUE(remote.connectFirstRemote());
        device->sink->remoteBattery(64);
        remote.updateSnapshot();
        EXPECT_EQ(remote.snapshot().batteryPercent, 64) << "passed on while recorded";
    }
    const TraceContents recorded = readTraceFile(path);
    std::remove(path.c_str());
    ASSERT_EQ(recorded.entries.size(), 1u);
    EXPECT_EQ(recorded.entries[0].kind, TraceEntry::Kind::Battery);
    EXPECT_EQ(recorded.entries[0].battery, 64);
    EXPECT_EQ(formatTraceBattery(2.5, 9), R"({"t":2.5,"battery":9})");

    auto replay = std::make_shared<TraceReplay>(
        parse(kHeader + R"({"t": 0.5, "battery": 64})" + "\n" + R"({"t": 1.0, "battery": 10})" + "\n"), false);
    wiimote remote(replay->makeSource());
    std::vector<unsigned> changes;
    remote.setChangeHandler([&](wiimote&, unsigned changed, const wiimote_state& state)
                            { changes.push_back(changed | static_cast<unsigned>(state.batteryPercent) << 16); },
                            RemoteBatteryChanged | RemoteBatteryLow);
    ASSERT_TRUE(remote.connectFirstRemote());
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().batteryPercent, -1) << "unknown until read";
    replay->advanceTo(0.5);
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().batteryPercent, 64);
    replay->advanceTo(1.0);
    remote.updateSnapshot();
    EXPECT_EQ(remote.snapshot().batteryPercent, 10);
    EXPECT_EQ(changes, (std::vector<unsigned>{RemoteBatteryChanged | 64u << 16,
                                              RemoteBatteryChanged | RemoteBatteryLow | 10u << 16}));
}
