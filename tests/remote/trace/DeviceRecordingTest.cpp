// Device recordings: the reader and writer, and a generated recording played through the device layer in
// simulated time.

#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/DeviceReport.h"
#include "remote/device/DeviceSource.h"
#include "remote/kit/Wiimote.h"
#include "remote/trace/DeviceRecording.h"
#include "remote/trace/DeviceReplay.h"
#include "remote/trace/ReplaySource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
DeviceRecordingContents parse(const std::string& body)
{
    std::istringstream in(deviceRecordingHeaderLine() + "\n" + body);
    return parseDeviceRecording(in, "rec");
}

// A remote resting face up with two dots in view for `seconds`, its MotionPlus built in: one Bluetooth report
// every 10 ms, split over the driver's input devices microseconds apart. B is held from 0.1 s to 0.2 s, and from
// `turnAt` the remote turns at 10 degrees per second about its yaw axis.
std::string restingRemote(double seconds, double turnAt)
{
    std::string text = "{\"t\": 0.0, \"event\": \"motionplus\"}\n";
    char line[160];
    for (int i = 0; 0.01 * i < seconds; ++i)
    {
        const double t = 0.01 * i;
        if (i == 10 || i == 20)
        {
            std::snprintf(line, sizeof line, "{\"t\": %.6f, \"key\": \"b\", \"state\": %d}\n", t, i == 10 ? 1 : 0);
            text += line;
        }
        std::snprintf(line, sizeof line, "{\"t\": %.6f, \"accel\": [3, -2, %d]}\n", t + 0.000011, 104 + i % 2);
        text += line;
        std::snprintf(line, sizeof line,
                      "{\"t\": %.6f, \"ir\": [[400, 380], [620, 382], [1023, 1023], [1023, 1023]]}\n", t + 0.000024);
        text += line;
        // 1676 driver units are 10 degrees per second.
        std::snprintf(line, sizeof line, "{\"t\": %.6f, \"mp\": [%d, 35, 2010]}\n", t + 0.000037,
                      t >= turnAt ? -120 + 1676 : -120);
        text += line;
    }
    return text;
}

struct Played
{
    CollectingSink sink;
    bool finished = false;
};

// Plays `body` frame by frame (frames of `frameTime`) until `until`, switching the MotionPlus on when asked.
void play(const std::string& body, double frameTime, double until, Played& played)
{
    auto replay = std::make_shared<DeviceRecordingReplay>(parse(body), false);
    std::unique_ptr<RemoteSource> source = replay->makeSource();
    ASSERT_TRUE(source->open(played.sink)) << source->failureReason();
    bool asked = false;
    for (int frame = 1; frame * frameTime <= until + 1e-9; ++frame)
    {
        if (!asked && played.sink.detected > 0)
        {
            source->enableMotionPlus();
            asked = true;
        }
        replay->advanceTo(frame * frameTime);
    }
    played.finished = replay->finished();
    source->close();
}

const RemoteReport* reportAt(const std::vector<RemoteReport>& reports, double t)
{
    for (const RemoteReport& report : reports)
        if (report.t >= t)
            return &report;
    return nullptr;
}
} // namespace

TEST(DeviceRecordingFormat, WrittenLinesReadBack)
{
    const std::string body = "{\"t\": 0.0, \"event\": \"motionplus\"}\n"
                             "# a comment, then a blank line\n"
                             "\n"
                             "{\"t\": 0.010, \"key\": \"home\", \"state\": 2}\n"
                             "{\"t\": 0.010, \"accel\": [3, -2, 104]}\n"
                             "{\"t\": 0.010, \"ir\": [[400, 380], [620, 382], [1023, 1023], [0, 0]]}\n"
                             "{\"t\": 0.010, \"mp\": [-120, 35, 2010]}\n"
                             "{\"t\": 1.000, \"battery\": 64}\n"
                             "{\"t\": 9.000, \"event\": \"gone\"}\n"
                             // Too large to scale to microseconds: it must still be written back as it was read.
                             "{\"t\": 1e308, \"key\": \"two\", \"state\": 0}\n";
    const DeviceRecordingContents contents = parse(body);
    ASSERT_FALSE(contents.error) << contents.error->what();
    ASSERT_EQ(contents.entries.size(), 8u);
    EXPECT_EQ(contents.entries[1].key, 8);
    EXPECT_EQ(contents.entries[1].line, 5);
    EXPECT_EQ(contents.entries[3].axes[1][1], 382);
    std::string written;
    for (const DeviceRecordingEntry& entry : contents.entries)
        written += formatDeviceRecordingLine(entry) + "\n";
    const DeviceRecordingContents again = parse(written);
    ASSERT_FALSE(again.error);
    ASSERT_EQ(again.entries.size(), contents.entries.size());
    for (std::size_t i = 0; i < again.entries.size(); ++i)
        EXPECT_EQ(formatDeviceRecordingLine(again.entries[i]), formatDeviceRecordingLine(contents.entries[i]));
}

// A bad line is reported with its number and ends the entries: what came before stays.
TEST(DeviceRecordingFormat, ABadLineStopsTheRecordingThere)
{
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"{\"t\": 0.5, \"accel\": [3, -2]}", "\"accel\" must be an array of three integers"},
        {"{\"t\": 0.5, \"accel\": [3, -2, 600]}", "must lie within -512..511"},
        {"{\"t\": 0.5, \"accel\": [3, -2, 1.5]}", "must be an integer"},
        {"{\"t\": 0.5, \"key\": \"c\", \"state\": 1}", "unknown key \"c\""},
        {"{\"t\": 0.5, \"key\": \"a\", \"state\": 3}", "\"state\" must lie within 0..2"},
        {"{\"t\": 0.5, \"key\": \"a\"}", "missing \"state\""},
        {"{\"t\": 0.5, \"ir\": [[1, 2], [3, 4], [5, 6]]}", "exactly four slots"},
        {"{\"t\": 0.5, \"ir\": [[1, 2], [3, 4], [5, 6], [1024, 0]]}", "slot 4 x must lie within 0..1023"},
        {"{\"t\": 0.5, \"event\": \"exploded\"}", "unknown event"},
        {"{\"t\": 0.5, \"battery\": 101}", "\"battery\" must lie within 0..100"},
        {"{\"t\": 0.5, \"mp\": [1, 2, 3], \"extra\": 1}", "unknown field \"extra\""},
        {"{\"t\": 0.05, \"accel\": [0, 0, 104]}", "goes back in time"},
        {"{\"accel\": [0, 0, 104]}", "missing \"t\""},
        {"{\"t\": 0.5}", "expected one of"},
        {"{\"zelvane-remote-events\": 1}", "a second header line"},
        {"[1, 2]", "expected a JSON object"},
        {"{\"t\": 0.5, \"accel\": [0, 0,", "not valid JSON"},
    };
    for (const auto& c : cases)
    {
        const DeviceRecordingContents contents =
            parse(std::string("{\"t\": 0.1, \"accel\": [0, 0, 104]}\n") + c.line + "\n{\"t\": 0.9, \"battery\": 5}\n");
        ASSERT_TRUE(contents.error) << c.line;
        EXPECT_EQ(contents.error->line(), 3) << c.line;
        const std::string what = contents.error->what();
        EXPECT_EQ(what.rfind("rec:3: ", 0), 0u) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        EXPECT_EQ(contents.entries.size(), 1u) << c.line;
    }
    std::istringstream trace("{\"zelvane-remote-trace\": 1}\n");
    EXPECT_THROW(parseDeviceRecording(trace, "rec"), TraceError);
}

TEST(DeviceRecordingFormat, TracesAndDeviceRecordingsAreToldApartByTheirHeader)
{
    const std::string base = testing::TempDir() + "zelvane-kind-" + std::to_string(getpid());
    std::ofstream(base + ".events") << deviceRecordingHeaderLine() << "\n{\"t\": 0.0, \"accel\": [0, 0, 104]}\n";
    std::ofstream(base + ".trace") << traceHeaderLine() << "\n";
    EXPECT_EQ(remoteRecordingKind(base + ".events"), RemoteRecordingKind::DeviceEvents);
    EXPECT_EQ(remoteRecordingKind(base + ".trace"), RemoteRecordingKind::Trace);
    EXPECT_NE(dynamic_cast<DeviceRecordingReplay*>(loadRemoteReplay(base + ".events", false).get()), nullptr);
    EXPECT_NE(dynamic_cast<TraceReplay*>(loadRemoteReplay(base + ".trace", false).get()), nullptr);
    std::remove((base + ".events").c_str());
    std::remove((base + ".trace").c_str());
}

// The device layer's own work on the recorded numbers: one report per Bluetooth report, the keys held between
// their edges, counts in g, empty IR slots, the MotionPlus bias learnt at rest and taken off, and its signs.
TEST(DeviceRecordingReplayTest, ARecordingPlaysThroughTheDeviceLayer)
{
    Played played;
    play(restingRemote(2.0, 1.7), 0.016, 2.1, played);
    const std::vector<RemoteReport>& reports = played.sink.reports;
    EXPECT_TRUE(played.finished);
    EXPECT_EQ(played.sink.detected, 1);
    EXPECT_EQ(played.sink.enabled, 1);

    int between = 0;
    for (const RemoteReport& report : reports)
        between += report.t >= 0.5 - 1e-9 && report.t < 1.0 - 1e-9 && report.hasAccel && report.hasIr;
    EXPECT_EQ(between, 50) << "one report per Bluetooth report";

    const RemoteReport* held = reportAt(reports, 0.15);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->buttons, RemoteButtonB);
    EXPECT_FLOAT_EQ(held->accel[0], 3.0f / kAccelCountsPerG);
    EXPECT_FLOAT_EQ(held->accel[1], -2.0f / kAccelCountsPerG);
    EXPECT_TRUE(held->ir[0].visible && held->ir[1].visible);
    EXPECT_EQ(held->ir[1].rawX, 620);
    EXPECT_FALSE(held->ir[2].visible || held->ir[3].visible);
    EXPECT_EQ(reportAt(reports, 0.25)->buttons, 0);

    const RemoteReport* resting = reportAt(reports, 1.6);
    ASSERT_NE(resting, nullptr);
    ASSERT_TRUE(resting->hasMotionPlus);
    for (float rate : resting->motionPlus)
        EXPECT_NEAR(rate, 0.0f, 0.01f) << "the bias is taken off";
    const RemoteReport* turning = reportAt(reports, 1.8);
    ASSERT_NE(turning, nullptr);
    EXPECT_NEAR(turning->motionPlus[0], -10.0f, 0.01f) << "yaw, right-handed in the driver, the kit's sense here";
    EXPECT_NEAR(turning->motionPlus[1], 0.0f, 0.01f) << "pitch";
    EXPECT_NEAR(turning->motionPlus[2], 0.0f, 0.01f) << "roll";
}

// The same recording gives the same reports on every run and at any frame time.
TEST(DeviceRecordingReplayTest, TheSameRecordingGivesTheSameReportsAtAnyFrameTime)
{
    const std::string body =
        restingRemote(1.0, 0.5) + "{\"t\": 1.0, \"battery\": 64}\n{\"t\": 1.05, \"event\": \"gone\"}\n";
    Played a, b, c;
    play(body, 0.016, 1.2, a);
    play(body, 0.016, 1.2, b);
    play(body, 0.005, 1.2, c);
    for (const Played* other : {&b, &c})
    {
        EXPECT_TRUE(other->sink.lost);
        EXPECT_EQ(other->sink.batteries, std::vector<int>{64});
        ASSERT_EQ(other->sink.reports.size(), a.sink.reports.size());
        for (std::size_t i = 0; i < a.sink.reports.size(); ++i)
        {
            const RemoteReport& x = a.sink.reports[i];
            const RemoteReport& y = other->sink.reports[i];
            EXPECT_EQ(x.t, y.t) << i;
            EXPECT_EQ(x.buttons, y.buttons) << i;
            EXPECT_EQ(std::memcmp(x.accel, y.accel, sizeof x.accel), 0) << i;
            EXPECT_EQ(std::memcmp(x.motionPlus, y.motionPlus, sizeof x.motionPlus), 0) << i;
        }
    }
}

// A remote whose link dies silently sends no release: after a second and a half without any event its held keys
// are let go (a held cross-pad key would fly the camera on). A remote in use sends something all the time and
// keeps them.
TEST(DeviceRecordingReplayTest, HeldButtonsAreReleasedWhenTheRemoteFallsSilent)
{
    for (const bool silent : {true, false})
    {
        std::string body = "{\"t\": 0.1, \"key\": \"up\", \"state\": 1}\n";
        char line[80];
        for (int i = 1; i <= (silent ? 20 : 300); ++i)
        {
            std::snprintf(line, sizeof line, "{\"t\": %.6f, \"accel\": [0, 0, %d]}\n", 0.1 + 0.01 * i, 104 + i % 2);
            body += line;
        }
        body += "{\"t\": 3.0, \"battery\": 50}\n";
        testing::internal::CaptureStderr();
        Played played;
        play(body, 0.016, 3.0, played);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::vector<RemoteReport>& reports = played.sink.reports;
        ASSERT_FALSE(reports.empty());
        if (silent)
        {
            EXPECT_EQ(reports.back().buttons, 0) << "released";
            EXPECT_NEAR(reports.back().t, 0.3 + DeviceSource::kSilentReleaseSeconds, 0.01);
            EXPECT_NE(log.find("remote silent, buttons released"), std::string::npos) << log;
            // The program's log takes the kit's lines, not the standard error.
            EXPECT_EQ(played.sink.logLines, std::vector<std::string>{"remote silent, buttons released"});
        }
        else
        {
            EXPECT_EQ(reports.back().buttons, RemoteButtonUp) << "still held";
            EXPECT_EQ(log.find("remote silent"), std::string::npos) << log;
            EXPECT_TRUE(played.sink.logLines.empty());
        }
    }
}
