#pragma once

// A recording played back as a remote, on the session's clock: a trace (what the kit saw) or a device recording
// (what the driver delivered, played through the device layer). Both are told apart by their first line.

#include "remote/kit/RemoteSource.h"

#include <functional>
#include <memory>
#include <string>

/// A recording being played. In simulated time nothing happens until the owner calls `advanceTo`, which delivers
/// on the caller's thread; in real time a thread of the source delivers by the steady clock since the first
/// connection.
class RemoteReplay
{
public:
    /// Receives the message for a bad line when the replay reaches it; default: standard error.
    using ErrorReporter = std::function<void(const std::string& message)>;

    virtual ~RemoteReplay() = default;
    /// A source for one connection (hand it to a `wiimote`).
    virtual std::unique_ptr<RemoteSource> makeSource() = 0;
    /// Simulated time only: plays everything up to `t` (seconds since the first connection), on this thread.
    virtual void advanceTo(double t) = 0;
    /// Time of the last valid line, 0 when there is none.
    virtual double lastTime() const = 0;
    /// True when the recording holds a bad line (where the replay stops).
    virtual bool hasError() const = 0;
    /// True once every valid line has been played.
    virtual bool finished() const = 0;
};

/// Reads a trace or a device recording, told apart by the header; throws TraceError when it cannot be read at all.
std::shared_ptr<RemoteReplay> loadRemoteReplay(const std::string& path, bool realTime,
                                               RemoteReplay::ErrorReporter reportError = {});
