// zelvane-remote: remote diagnostics. probe and record talk to the real remote in real time; replay runs a trace or
// a device recording through the program's own per-frame remote pipeline in simulated time and prints one JSON
// object per frame.

#include "app/data/DataFolder.h"
#include "remote/kit/Wiimote.h"
#include "remote/pipeline/RemotePipeline.h"
#include "remote/selection/RemoteSelection.h"
#include "remote/trace/DeviceEventsRecorder.h"
#include "remote/trace/RemoteReplay.h"
#include "remote/trace/TraceFormat.h"
#include "remote/trace/TraceRecorder.h"
#include "tools/ToolStyle.h"
#include "tools/remote/RemoteSimulator.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const kProgram = "zelvane-remote";

const char* const kUsage =
    "usage: zelvane-remote COMMAND [ARGS]\n"
    "       zelvane-remote --help | --version\n"
    "\n"
    "  probe [--window WxH]\n"
    "      Connect the real Wii Remote and print, 60 times a second, its buttons, acceleration,\n"
    "      IR dots, the pointer, the depth and the MotionPlus state. Ctrl+C ends. The remote\n"
    "      rumbles once at the start: its motor works (or standard error says why not).\n"
    "  record [FILE] [--events EVENTS] [--window WxH]\n"
    "      Record the real Wii Remote until Ctrl+C: what the program saw into the trace FILE,\n"
    "      what the kernel's driver delivered into the device recording EVENTS (one or both).\n"
    "  replay FILE [--frame-time S] [--window WxH]\n"
    "      Run a trace or a device recording (told apart by its first line; a device recording\n"
    "      runs through the remote's device code) through the program's per-frame remote work in\n"
    "      simulated time and print one JSON object per frame (defaults: frame time 0.016 s,\n"
    "      window 1024x768).\n"
    "  simulate MOTION TRACE [EVENTS]\n"
    "      Simulate a physical remote moved as the file MOTION describes and write what it reports\n"
    "      as the trace TRACE and, when given, as the device recording EVENTS. MOTION holds one key\n"
    "      pose a line, T YAW PITCH ROLL X Y Z [BUTTON...] (seconds; degrees: nose left, nose up,\n"
    "      right side down; the wrist in metres, x right, y up, z towards you from the screen's\n"
    "      middle), and settings: bar above|below, pivot METRES, motionplus on|off, gyro-sign 1|-1.\n"
    "  -h, --help\n"
    "      Show this text (also after a command).\n"
    "  --version\n"
    "      Show the version.\n"
    "\n"
    "Exit status: 0 done; 1 no remote found, remote lost, a trace that cannot be read or written,\n"
    "or a bad trace line (what came before it is played); 2 wrong arguments.\n"
    "See also: man zelvane-remote\n";

const char* const kNoRemoteHints =
    "  - pair the remote once with bluetoothctl (man zelvane-remote says how), then press any of its buttons;\n"
    "  - `dmesg | grep -i wii` should show \"Nintendo Wii Remote\" once the kernel driver has it;\n"
    "  - you need read access to its /dev/input/event* devices (install the udev rule, log in again).\n";

/// The probe's one pulse at the start, long enough to be felt for sure.
constexpr double kProbeRumbleSeconds = 0.3;

volatile std::sig_atomic_t gInterrupted = 0;

void onInterrupt(int)
{
    gInterrupted = 1;
}

struct UsageError
{
    std::string message;
};

struct Options
{
    std::string command;
    std::string file;
    std::string events;               ///< record: the device recording to write
    std::vector<std::string> outputs; ///< simulate: the trace, then the device recording
    double frameTime = 0.016;
    int windowWidth = 1024;
    int windowHeight = 768;
};

void readFrameTime(Options& options, const std::string& frameTime)
{
    char* end = nullptr;
    options.frameTime = std::strtod(frameTime.c_str(), &end);
    if (end == frameTime.c_str() || *end != '\0' || !std::isfinite(options.frameTime) || options.frameTime <= 0)
        throw UsageError{"--frame-time wants a positive number of seconds, not \"" + frameTime + "\""};
}

void readWindow(Options& options, const std::string& window)
{
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(window.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 2 || height < 2)
        throw UsageError{"--window wants WIDTHxHEIGHT in pixels (at least 2x2), not \"" + window + "\""};
    options.windowWidth = width;
    options.windowHeight = height;
}

Options parseArguments(int argc, char** argv)
{
    Options options;
    CLI::App app;
    app.set_help_flag();
    bool help = false;
    bool version = false;
    std::string frameTime, window, events;
    std::vector<std::string> positional;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    CLI::Option* frameTimeOption = app.add_option("--frame-time", frameTime);
    CLI::Option* windowOption = app.add_option("--window", window);
    CLI::Option* eventsOption = app.add_option("--events", events);
    app.add_option("command", positional);
    app.allow_extras();
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ArgumentMismatch&)
    {
        throw UsageError{std::string(argv[argc - 1]) + " needs a value"};
    }
    catch (const CLI::ParseError& error)
    {
        throw UsageError{error.what()};
    }
    if (help || version)
    {
        options.command = help ? "help" : "version";
        return options;
    }
    for (const std::string& extra : app.remaining())
        if (extra.size() > 1 && extra[0] == '-')
            throw UsageError{"unknown option " + extra};
    if (frameTimeOption->count() > 0)
        readFrameTime(options, frameTime);
    if (windowOption->count() > 0)
        readWindow(options, window);
    const std::vector<std::string> extras = app.remaining();
    positional.insert(positional.end(), extras.begin(), extras.end());
    if (positional.empty())
        throw UsageError{"no command given"};
    options.command = positional[0];
    const bool simulate = options.command == "simulate";
    const bool wantsFile = options.command == "record" || options.command == "replay" || simulate;
    if (options.command != "probe" && !wantsFile)
        throw UsageError{"unknown command \"" + options.command + "\""};
    if (eventsOption->count() > 0 && options.command != "record")
        throw UsageError{"--events belongs to record"};
    if (eventsOption->count() > 0 && events.empty())
        throw UsageError{"--events needs a file"};
    options.events = events;
    const bool fileOptional = options.command == "record" && !options.events.empty();
    if (wantsFile && positional.size() < (simulate ? 3u : 2u) && !fileOptional)
        throw UsageError{options.command + (simulate ? " needs a motion and a trace to write" : " needs a file")};
    if (positional.size() > (simulate ? 4u : wantsFile ? 2u : 1u))
        throw UsageError{"too many arguments for " + options.command};
    if (simulate && (frameTimeOption->count() > 0 || windowOption->count() > 0))
        throw UsageError{"simulate takes no options"};
    if (simulate)
        options.outputs.assign(positional.begin() + 2, positional.end());
    if (options.command == "probe" && frameTimeOption->count() > 0)
        throw UsageError{"--frame-time belongs to replay"};
    if (wantsFile && positional.size() > 1)
        options.file = positional[1];
    return options;
}

/// Keeps what the pipeline wrote into the text panel.
class RecordingText : public TextSink
{
public:
    void setText(const std::string& name, const std::string& text) override { mLines[name] = text; }
    std::string line(const std::string& name) const
    {
        auto found = mLines.find(name);
        return found == mLines.end() ? std::string() : found->second;
    }

private:
    std::map<std::string, std::string> mLines;
};

/// The tool has no GUI: the pipeline's mouse calls go nowhere (the pointer is printed from the pipeline).
class NoGui : public GuiMouseSink
{
public:
    void injectMousePosition(float, float) override {}
    void injectMouseButtonDown(GuiMouseButton) override {}
    void injectMouseButtonUp(GuiMouseButton) override {}
};

nlohmann::ordered_json floats(std::initializer_list<float> values)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (float v : values)
        array.push_back(jsonFloat(v));
    return array;
}

std::string frameLine(long frame, double t, const RemotePipeline& pipeline, const RemoteFrameResult& result,
                      const RecordingText& text, const wiimote& remote)
{
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["t"] = t;
    line["connected"] = result.connected;
    if (!result.connected)
        return line.dump();
    const IrTracker& tracker = pipeline.tracker();
    line["numDots"] = tracker.numDots;
    line["irX"] = tracker.x;
    line["irY"] = tracker.y;
    line["irZ"] = jsonFloat(tracker.z);
    line["state"] = tracker.state;
    line["distance"] = jsonFloat(tracker.distance);
    line["smoothedDepth"] = jsonFloat(pipeline.smoothedDepth());
    line["roll"] = jsonFloat(tracker.roll);
    line["pointer"] = floats({pipeline.pointerX(), pipeline.pointerY()});
    const Ogre::Quaternion& q = pipeline.remoteOrientation();
    line["orientation"] = floats({q.w, q.x, q.y, q.z});
    const Ogre::Vector3& a = pipeline.handAcceleration();
    line["handAcceleration"] = floats({a.x, a.y, a.z});
    line["debugtxt"] = text.line("debugtxt");
    line["leds"] = remote.ledBits();
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (int i = 0; i < result.eventCount; ++i)
        events.push_back(std::string(kButtonNames[result.events[i].button]) +
                         (result.events[i].pressed ? " pressed" : " released"));
    line["events"] = events;
    return line.dump();
}

/// Times within this much after a frame's end count as reached (decimal recording times vs. binary frame times).
constexpr double kTimeSlack = 1e-9;

int replay(const Options& options)
{
    bool badLine = false;
    std::shared_ptr<RemoteReplay> trace;
    try
    {
        trace = loadRemoteReplay(options.file, false,
                                 [&badLine](const std::string& message)
                                 {
                                     std::fflush(stdout);
                                     std::fprintf(stderr, "zelvane-remote: %s\n", message.c_str());
                                     badLine = true;
                                 });
    }
    catch (const TraceError& error)
    {
        return zelvane::tool::failure(std::cerr, kProgram, error.what());
    }
    RecordingText text;
    NoGui gui;
    NoGrabActions grabbing;
    // Nobody to ask: a remote that cannot be replaced after a "gone" stays disconnected.
    RemotePipeline pipeline([trace] { return std::make_unique<wiimote>(trace->makeSource()); }, text, gui,
                            [] { return false; });
    pipeline.connectRemote(options.windowWidth, options.windowHeight);
    const double last = trace->lastTime();
    for (long frame = 1;; ++frame)
    {
        const double t = static_cast<double>(frame) * options.frameTime;
        trace->advanceTo(t);
        RemoteFrameInput input;
        input.timeSinceLastFrame = static_cast<float>(options.frameTime);
        input.windowWidth = options.windowWidth;
        input.windowHeight = options.windowHeight;
        const RemoteFrameResult result = pipeline.frameEnded(input, grabbing);
        std::printf("%s\n", frameLine(frame, t, pipeline, result, text, pipeline.remote()).c_str());
        if (t + kTimeSlack >= last)
            break;
    }
    std::fflush(stdout);
    return badLine ? 1 : 0;
}

int simulate(const Options& options)
{
    std::ifstream in(options.file);
    if (!in)
        return zelvane::tool::failure(std::cerr, kProgram, "cannot read " + options.file + ": " + std::strerror(errno));
    std::vector<remotesim::Key> keys;
    remotesim::Desk desk;
    std::string error;
    if (!remotesim::readMotion(in, keys, desk, error))
        return zelvane::tool::failure(std::cerr, kProgram, options.file + ": " + error);
    const std::vector<remotesim::Sample> samples = remotesim::simulate(keys, desk);
    for (std::size_t i = 0; i < options.outputs.size(); ++i)
    {
        const std::string& path = options.outputs[i];
        std::ofstream out(path);
        if (i == 0)
            remotesim::writeTrace(out, samples, desk);
        else
            remotesim::writeDeviceRecording(out, samples, desk);
        out.close();
        if (!out)
            return zelvane::tool::failure(std::cerr, kProgram, "cannot write " + path);
    }
    return 0;
}

std::string buttonList(std::uint16_t bits)
{
    std::string names;
    for (int i = 0; i < kButtonCount; ++i)
        if (bits & kButtonBits[i])
            names += (names.empty() ? "" : "+") + std::string(kButtonNames[i]);
    return names.empty() ? "-" : names;
}

std::string probeLine(double t, const RemotePipeline& pipeline, wiimote& remote)
{
    const wiimote_state& s = remote.snapshot();
    char text[512];
    int n = std::snprintf(text, sizeof text, "t=%8.3f buttons=%-12s accel=(%+.2f %+.2f %+.2f) ir=", t,
                          buttonList(s.buttons).c_str(), static_cast<double>(s.accelX), static_cast<double>(s.accelY),
                          static_cast<double>(s.accelZ));
    for (const wiimote_ir_dot& dot : s.irDots)
    {
        if (dot.visible)
            n += std::snprintf(text + n, sizeof text - n, "(%4d,%3d) ", dot.rawX, dot.rawY);
        else
            n += std::snprintf(text + n, sizeof text - n, "    -      ");
    }
    const char* motionPlus =
        remote.motionPlusEnabled() ? "enabled" : (remote.motionPlusDetected() ? "detected" : "none");
    n += std::snprintf(text + n, sizeof text - n, "pointer=(%6.1f,%6.1f) depth=%6.1f mp=%s",
                       static_cast<double>(pipeline.pointerX()), static_cast<double>(pipeline.pointerY()),
                       static_cast<double>(pipeline.smoothedDepth()), motionPlus);
    if (s.batteryPercent >= 0)
        n += std::snprintf(text + n, sizeof text - n, " battery=%d%%", s.batteryPercent);
    else
        n += std::snprintf(text + n, sizeof text - n, " battery=?");
    if (remote.motionPlusEnabled())
        std::snprintf(text + n, sizeof text - n, " yaw=%+7.1f pitch=%+7.1f roll=%+7.1f",
                      static_cast<double>(s.motionPlusYawRate), static_cast<double>(s.motionPlusPitchRate),
                      static_cast<double>(s.motionPlusRollRate));
    return text;
}

// Ctrl+C or a stop ends the run; recording says where it writes, probing rumbles the remote briefly.
void announceLive(const Options& options, bool recording, RemotePipeline& pipeline)
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    if (recording)
    {
        const std::string both = options.file.empty() || options.events.empty() ? "" : " and ";
        std::fprintf(stderr, "zelvane-remote: recording into %s%s%s; Ctrl+C ends\n", options.file.c_str(), both.c_str(),
                     options.events.c_str());
    }
    else
    {
        pipeline.remote().rumble(kProbeRumbleSeconds);
    }
}

/// Runs frames until interrupted or the remote is lost; the exit status.
int runLiveFrames(const Options& options, bool recording, RemotePipeline& pipeline, NoGrabActions& grabbing)
{
    using Clock = std::chrono::steady_clock;
    const Clock::duration period = std::chrono::microseconds(16667);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    Clock::time_point next = start + period;
    int status = 0;
    while (!gInterrupted)
    {
        std::this_thread::sleep_until(next);
        next += period;
        const Clock::time_point now = Clock::now();
        RemoteFrameInput input;
        input.timeSinceLastFrame = std::chrono::duration<float>(now - last).count();
        input.windowWidth = options.windowWidth;
        input.windowHeight = options.windowHeight;
        last = now;
        const RemoteFrameResult result = pipeline.frameEnded(input, grabbing);
        if (result.cancelled || !result.connected)
        {
            std::fprintf(stderr, "zelvane-remote: the remote was lost\n");
            status = recording ? 0 : 1;
            break;
        }
        if (!recording)
            std::printf(
                "%s\n",
                probeLine(std::chrono::duration<double>(now - start).count(), pipeline, pipeline.remote()).c_str());
    }
    return status;
}

void reportRecorded(const Options& options, RemotePipeline& pipeline, const std::shared_ptr<TraceRecorder>& recorder,
                    const std::shared_ptr<DeviceEventsRecorder>& events)
{
    pipeline.remote().disconnect();
    if (recorder)
        std::fprintf(stderr, "zelvane-remote: %ld lines written to %s\n", recorder->lines(), options.file.c_str());
    if (events)
        std::fprintf(stderr, "zelvane-remote: %ld lines written to %s\n", events->lines(), options.events.c_str());
}

// probe and record: the real remote in real time at 60 frames a second.
int live(const Options& options)
{
    std::shared_ptr<TraceRecorder> recorder;
    std::shared_ptr<DeviceEventsRecorder> events;
    const bool recording = options.command == "record";
    if (recording)
    {
        try
        {
            if (!options.file.empty())
                recorder = std::make_shared<TraceRecorder>(options.file);
            if (!options.events.empty())
                events = std::make_shared<DeviceEventsRecorder>(options.events);
        }
        catch (const std::runtime_error& error)
        {
            return zelvane::tool::failure(std::cerr, kProgram, error.what());
        }
    }
    RecordingText text;
    NoGui gui;
    NoGrabActions grabbing;
    // The calibration the program learns is the one this tool uses.
    const std::string calibrationFolder = userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")).string();
    RemotePipeline pipeline(makeDeviceFactory(recorder, calibrationFolder, events), text, gui, [] { return false; });
    if (!pipeline.connectRemote(options.windowWidth, options.windowHeight))
    {
        std::fprintf(stderr, "zelvane-remote: no Wii Remote found: %s\n%s", pipeline.remote().connectFailure().c_str(),
                     kNoRemoteHints);
        return zelvane::tool::kFailure;
    }
    announceLive(options, recording, pipeline);
    const int status = runLiveFrames(options, recording, pipeline, grabbing);
    if (recording)
        reportRecorded(options, pipeline, recorder, events);
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    try
    {
        options = parseArguments(argc, argv);
    }
    catch (const UsageError& error)
    {
        return zelvane::tool::usageError(std::cerr, kProgram, error.message);
    }
    if (options.command == "help")
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.command == "version")
    {
        std::fputs(zelvane::tool::versionText(kProgram).c_str(), stdout);
        return 0;
    }
    if (options.command == "replay")
        return replay(options);
    if (options.command == "simulate")
        return simulate(options);
    return live(options);
}
