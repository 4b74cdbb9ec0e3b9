#pragma once

// What the program is told when it starts, read once from the command line and the environment in the entry
// function and handed down: nothing below it reads the environment.

#include "app/start/CommandLine.h"
#include "frame/ScreenshotSchedule.h"
#include "remote/selection/RemoteSelection.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

/// A variable of the program's environment: its value, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

/// The process's own environment.
EnvironmentLookup processEnvironment();

/// The settings of one run.
struct Settings
{
    /// --demo: the bundled demonstration; enterRunFolder fills in its remote and frame time.
    bool demo = false;
    /// ZELVANE_REMOTE as given, or "mouse" for --mouse (a relative trace file is made absolute by enterRunFolder when
    /// the program moves).
    std::string remoteText;
    /// ZELVANE_REMOTE parsed.
    RemoteSelection remote;
    /// ZELVANE_FRAME_TIME: seconds every frame counts as; 0: each frame's real duration.
    double frameTime = 0;
    /// ZELVANE_END_AT: seconds of session time after which the program ends as Escape ends it; 0: it does not.
    double endAt = 0;
    /// With a frame time, each frame waits for the wall clock to catch up, so that a person sees the session at its own
    /// speed: ZELVANE_PACE=1; ZELVANE_PACE=0 never; unset, the demonstration that runs until the person ends it
    /// (--demo without ZELVANE_END_AT: scripts and tests that end by the session's clock run as fast as they can).
    bool paced = false;
    /// ZELVANE_SCREENSHOTS: screenshots at moments of the session.
    ScreenshotSchedule screenshots;
    /// ZELVANE_FRAME_STATS set and not empty: the frame figures are measured and written at the end.
    bool frameStats = false;
    /// Frames wait for the screen's refresh where the driver offers it; ZELVANE_VSYNC=0 switches it off (for the
    /// figures, which measure how fast frames can come).
    bool verticalSync = true;
    /// ZELVANE_MAX_FPS: on the wall clock (no ZELVANE_FRAME_TIME), the most frames a second, so that an idle room
    /// keeps no core busy where the driver does not wait for the screen's refresh; 0: no cap.
    double maxFramesPerSecond = 60;
    /// --room: the room file, made absolute against the folder the program started in; --keep-room: the user
    /// folder's; empty: the room starts empty and is not kept.
    std::string roomFile;
    /// The user's data folder, from XDG_DATA_HOME and HOME; empty when neither gives one.
    std::filesystem::path userFolder;
    /// HOME, for writing folders the short way ("~/..."); empty when unset.
    std::filesystem::path homeFolder;
    /// The desk: the settings file, then --bar, --screen and --rumble.
    DeskSettings desk;
    /// The hint to the help shows at the start until the help has been opened in any session (the user folder keeps
    /// that); the demonstration always shows it and keeps nothing, whatever the user did before.
    bool helpHint = true;
};

/// Reads the settings of a run that is to start. A bad value throws std::invalid_argument with a message for people
/// that names the variable; a bad line of the desk settings file throws DeskSettingsError (status 2). With --demo,
/// ZELVANE_REMOTE and ZELVANE_FRAME_TIME are not read: the demonstration sets both. With --mouse, ZELVANE_REMOTE is
/// not read: the mouse is the remote. --keep-room without a user folder throws std::invalid_argument.
Settings readSettings(const CommandLine& commandLine, const EnvironmentLookup& environment);

/// Makes `settings` the bundled demonstration's: the trace of `runFolder`'s Media replayed at a fixed frame time of
/// 1/60 s, as scripts/demo.sh plays it. Returns the line for the engine's log that says so.
std::string applyDemonstration(Settings& settings, const std::filesystem::path& runFolder);

/// The user's data folder as the environment gives it (see userDataFolder).
std::filesystem::path userFolderFromEnvironment(const EnvironmentLookup& environment);

/// ZELVANE_FRAME_TIME's value (null or empty: unset, 0); anything but a positive number throws
/// std::invalid_argument.
double parseFrameTime(const char* value);
/// ZELVANE_END_AT's value (null or empty: unset, 0); anything but a positive number throws std::invalid_argument.
double parseEndAt(const char* value);
/// ZELVANE_MAX_FPS's value: a number of frames a second, 0 for no cap, null or empty 60; anything else throws
/// std::invalid_argument.
double parseMaxFramesPerSecond(const char* value);
/// ZELVANE_VSYNC's value: "1" true, "0" false, null or empty true; anything else throws std::invalid_argument.
bool parseVerticalSync(const char* value);
/// ZELVANE_PACE's value: "1" true, "0" false, null or empty `byDefault`; anything else throws std::invalid_argument.
bool parsePace(const char* value, bool byDefault);
