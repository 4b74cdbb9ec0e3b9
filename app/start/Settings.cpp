/*
 * Builds the Settings of one run from the command line and an EnvironmentLookup, so every variable
 * is read through one function that a caller can replace. Each parse function maps a null or empty
 * value to its default and throws std::invalid_argument, naming the variable, for any value it
 * refuses. readSettings reads the remote and the frame time only outside the demonstration.
 * applyDemonstration sets both later; enterRunFolder calls it once the run folder is known.
 */
#include "app/start/Settings.h"

#include "app/data/DataFolder.h"
#include "app/start/HelpSeen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
/// Every frame of the demonstration counts as this many seconds, as scripts/demo.sh plays it.
constexpr double kDemoFrameTime = 1.0 / 60.0;

/// A positive number of seconds, or 0 for a null or empty value.
double parsePositiveSeconds(const char* name, const char* value, const char* meaning, const char* example)
{
    // Unset and empty both give 0, which the callers read as off.
    if (value == nullptr || *value == '\0')
        return 0;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    // end == value refuses text with no number, and *end refuses trailing text such as "0.5s".
    // isfinite refuses inf and nan, and !(seconds > 0) refuses zero and negative numbers. Example:
    // "0.016" gives 0.016.
    if (end == value || *end != '\0' || !std::isfinite(seconds) || !(seconds > 0))
        throw std::invalid_argument(std::string(name) + "=" + value + " is not understood; give " + meaning +
                                    ", a positive number such as " + example);
    return seconds;
}

const char* valueOrNull(const std::optional<std::string>& value)
{
    return value ? value->c_str() : nullptr;
}
} // namespace

EnvironmentLookup processEnvironment()
{
    // The program's one reader of its environment.
    return [](const char* name) -> std::optional<std::string>
    {
        // getenv's string is copied into a std::string at once, since later changes to the
        // environment may overwrite its storage.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

double parseFrameTime(const char* value)
{
    return parsePositiveSeconds("ZELVANE_FRAME_TIME", value, "the seconds every frame counts as", "0.016");
}

double parseEndAt(const char* value)
{
    return parsePositiveSeconds("ZELVANE_END_AT", value, "the seconds of session time after which the program ends",
                                "30");
}

bool parsePace(const char* value, bool byDefault)
{
    if (value == nullptr || *value == '\0')
        return byDefault;
    const std::string text = value;
    // Only the exact strings "1" and "0" are accepted; "true" or "yes" throw.
    if (text == "1" || text == "0")
        return text == "1";
    throw std::invalid_argument("ZELVANE_PACE=" + text +
                                " is not understood; give 1 to hold the frame clock to real time, or 0 not to");
}

bool parseVerticalSync(const char* value)
{
    if (value == nullptr || *value == '\0')
        return true;
    const std::string text = value;
    if (text == "1" || text == "0")
        return text == "1";
    throw std::invalid_argument("ZELVANE_VSYNC=" + text +
                                " is not understood; give 1 to wait for the screen's refresh, or 0 not to");
}

double parseMaxFramesPerSecond(const char* value)
{
    if (value == nullptr || *value == '\0')
        return 60;
    char* end = nullptr;
    const double rate = std::strtod(value, &end);
    // Unlike the seconds values, 0 is allowed here and means no cap. Negative numbers are refused,
    // and so are inf and nan through isfinite.
    if (end == value || *end != '\0' || !std::isfinite(rate) || rate < 0)
        throw std::invalid_argument(std::string("ZELVANE_MAX_FPS=") + value +
                                    " is not understood; give the most frames a second, such as 120, or 0 for no cap");
    return rate;
}

std::filesystem::path userFolderFromEnvironment(const EnvironmentLookup& environment)
{
    // valueOrNull passes null for an unset variable, so userDataFolder can tell unset from empty.
    return userDataFolder(valueOrNull(environment("XDG_DATA_HOME")), valueOrNull(environment("HOME")));
}

Settings readSettings(const CommandLine& commandLine, const EnvironmentLookup& environment)
{
    Settings settings;
    settings.demo = commandLine.demo;
    // In the demonstration, remote and frameTime keep their defaults until applyDemonstration sets
    // them.
    if (!settings.demo)
    {
        // --mouse stands for ZELVANE_REMOTE=mouse and wins over what the environment says.
        const std::optional<std::string> remote =
            commandLine.mouse ? std::optional<std::string>("mouse") : environment(kRemoteEnvironmentVariable);
        settings.remote = parseRemoteSelection(valueOrNull(remote));
        // The raw text is kept so that enterRunFolder can make a relative trace absolute and parse
        // it again.
        settings.remoteText = remote.value_or("");
        settings.frameTime = parseFrameTime(valueOrNull(environment("ZELVANE_FRAME_TIME")));
    }
    settings.endAt = parseEndAt(valueOrNull(environment("ZELVANE_END_AT")));
    // Pacing is on by default only for --demo without ZELVANE_END_AT; a demo with
    // ZELVANE_END_AT=30 runs as fast as it can unless ZELVANE_PACE=1.
    settings.paced = parsePace(valueOrNull(environment("ZELVANE_PACE")), settings.demo && settings.endAt == 0);
    settings.screenshots = ScreenshotSchedule::parse(valueOrNull(environment(ScreenshotSchedule::kVariable)));
    const std::optional<std::string> stats = environment("ZELVANE_FRAME_STATS");
    settings.frameStats = stats && !stats->empty();
    settings.verticalSync = parseVerticalSync(valueOrNull(environment("ZELVANE_VSYNC")));
    settings.maxFramesPerSecond = parseMaxFramesPerSecond(valueOrNull(environment("ZELVANE_MAX_FPS")));
    settings.userFolder = userFolderFromEnvironment(environment);
    // Before the program moves to its run folder: the name means what it meant where the person typed it.
    if (!commandLine.room.empty())
        settings.roomFile = std::filesystem::absolute(commandLine.room).lexically_normal().string();
    // This check comes after --room, so when both are given the kept file wins.
    if (commandLine.keepRoom)
    {
        if (settings.userFolder.empty())
            throw std::invalid_argument("--keep-room needs the user folder, and neither XDG_DATA_HOME nor HOME is set");
        settings.roomFile = (settings.userFolder / kKeptRoomFile).string();
    }
    settings.homeFolder = environment("HOME").value_or("");
    // Thanks to ||, the demonstration never reads the help mark at all.
    settings.helpHint = settings.demo || !helpSeenBefore(settings.userFolder);
    settings.desk = readDeskSettings(deskSettingsFile(environment("XDG_CONFIG_HOME"), environment("HOME")),
                                     commandLine.deskOptions);
    return settings;
}

std::string applyDemonstration(Settings& settings, const std::filesystem::path& runFolder)
{
    const std::filesystem::path trace =
        std::filesystem::absolute(runFolder / "Media" / "Traces" / "demo.trace").lexically_normal();
    settings.remoteText = "replay:" + trace.string();
    settings.remote = parseRemoteSelection(settings.remoteText.c_str());
    settings.frameTime = kDemoFrameTime;
    char frameTime[32];
    // "%.17g" prints enough digits to read back the same double, so the logged value reproduces
    // the run: 1/60 prints as 0.016666666666666666.
    std::snprintf(frameTime, sizeof frameTime, "%.17g", kDemoFrameTime);
    return std::string("Zelvane: demonstration: ") + kRemoteEnvironmentVariable + "=" + settings.remoteText +
           " ZELVANE_FRAME_TIME=" + frameTime;
}
