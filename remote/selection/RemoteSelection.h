#pragma once

// Which remote the program talks to, chosen with the environment variable ZELVANE_REMOTE:
//   unset, empty or "device"  the real Wii Remote
//   "replay:FILE"             a trace or a device recording played back in real time
//   "record:FILE"             the real Wii Remote, recorded into FILE
//   "mouse"                   the mouse and keyboard as the remote
//   "mouse:record:FILE"       the mouse and keyboard, recorded into FILE

#include "remote/kit/Wiimote.h"

#include <functional>
#include <memory>
#include <string>

class DeviceEventObserver;
class MouseRemote;
class TraceRecorder;
class RemoteReplay;

/// The parsed choice.
struct RemoteSelection
{
    enum class Kind
    {
        Device,
        Replay,
        Record,
        Mouse
    };
    Kind kind = Kind::Device;
    std::string file; ///< the trace for Replay and Record; for Mouse the trace to record into (empty: none)
};

/// Name of the environment variable.
constexpr const char* kRemoteEnvironmentVariable = "ZELVANE_REMOTE";

/// Parses the variable's value (null when unset), as the program's settings read it. Throws std::invalid_argument with
/// a message for people.
RemoteSelection parseRemoteSelection(const char* value);
/// The factory for a choice. Reads the trace (replay) or creates the file (record) at once, so that problems show
/// at start-up; throws std::runtime_error with a message for people (also for Mouse: see makeMouseRemoteFactory).
/// simulatedReplay: when given, a replayed recording runs in simulated time and is handed out here, for the owner to
/// advance once per frame (`RemoteReplay::advanceTo`); it stays empty for the other choices.
/// calibrationFolder: where the real Wii Remote keeps what it learns of its accelerometer (empty: nowhere).
RemoteFactory makeRemoteFactory(const RemoteSelection& selection,
                                std::shared_ptr<RemoteReplay>* simulatedReplay = nullptr,
                                const std::string& calibrationFolder = {});
/// The real Wii Remote, keeping its calibration in `calibrationFolder` (empty: nowhere); with a recorder,
/// everything each new remote reports is also written to it; with `events`, everything its driver delivers.
RemoteFactory makeDeviceFactory(std::shared_ptr<TraceRecorder> recorder, const std::string& calibrationFolder,
                                std::shared_ptr<DeviceEventObserver> events = nullptr);
/// For a Mouse choice: remotes whose input is `hand`, set here to the mouse hand that the program feeds every frame,
/// recording into the choice's file when it has one (created at once; std::runtime_error when it cannot be).
RemoteFactory makeMouseRemoteFactory(const RemoteSelection& selection, std::shared_ptr<MouseRemote>& hand);
