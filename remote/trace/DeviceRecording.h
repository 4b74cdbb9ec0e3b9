#pragma once

// Device recordings: JSON Lines of what the kernel's driver delivered, one event a line in the driver's own numbers
// (header, then events in time order). A trace holds what the kit saw; a device recording holds what the device
// layer read, so that replaying it runs the device layer itself. Readers and writers here are the only ones.

#include "remote/trace/TraceFormat.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

/// One line of a device recording after the header.
struct DeviceRecordingEntry
{
    enum class Kind
    {
        Key,        ///< `key` (the driver's code: left right up down a b plus minus home one two = 0..10), `state`
        Accel,      ///< `axes[0]`: the driver's x y z (raw counts minus 0x200)
        Ir,         ///< `axes[0..3]`: x y of the driver's four slots (1023 1023: no dot)
        MotionPlus, ///< `axes[0]`: the driver's x y z (yaw, roll, pitch), no bias taken off
        MotionPlusAppeared,
        Gone,
        Battery ///< `battery` in percent
    };
    Kind kind = Kind::Key;
    double t = 0; ///< the driver's event time, seconds since the first event
    int key = 0;
    int state = 0; ///< 0 up, 1 down, 2 repeat
    int axes[4][3] = {};
    int battery = -1;
    int line = 0; ///< 1-based line number in the file
};

/// A parsed device recording: the valid entries up to the first bad line, and that line's error if there is one.
struct DeviceRecordingContents
{
    std::vector<DeviceRecordingEntry> entries;
    std::optional<TraceError> error; ///< the first bad line; entries stop before it
};

/// The header line, without the line end.
std::string deviceRecordingHeaderLine();
/// The key names of the format, by the driver's key code.
extern const char* const kDeviceRecordingKeys[11];

/// Parses a device recording. Throws TraceError when the header is missing or wrong; a later bad line ends the
/// entries and is returned in `error`. `source` names the recording in messages.
DeviceRecordingContents parseDeviceRecording(std::istream& in, const std::string& source);
/// Opens and parses a device recording file; throws TraceError when it cannot be opened or its header is wrong.
DeviceRecordingContents readDeviceRecordingFile(const std::string& path);
/// Parses one line after the header; throws TraceError. `previousT` enforces time order (-1 for none). Nothing for
/// a blank or comment line.
std::optional<DeviceRecordingEntry> parseDeviceRecordingLine(const std::string& text, int line, double previousT,
                                                             const std::string& source);
/// One line (without the line end) for an entry; `t` is written to the microsecond.
std::string formatDeviceRecordingLine(const DeviceRecordingEntry& entry);

/// What a remote recording file holds, told by its first line.
enum class RemoteRecordingKind
{
    Trace,
    DeviceEvents
};
/// Reads the first line of `path`; a file whose first line is not a device recording's header, or that cannot be
/// read, is taken for a trace (whose reader then says what is wrong with it).
RemoteRecordingKind remoteRecordingKind(const std::string& path);
