#pragma once

// Playing a device recording through the real device layer: a scripted driver hands the recorded events to the
// device source, whose reading loop runs on the replay's clock (assembly, calibration, MotionPlus bias and signs
// are the live remote's own code), so that the same recording gives the same reports on every run.

#include "remote/trace/DeviceRecording.h"
#include "remote/trace/RemoteReplay.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DeviceSource;
struct RecordedDriver;

/// A device recording being played. A "gone" line ends one connection; the lines after it belong to the next.
/// Each recorded event reaches the device source at its time (seconds since the first connection), and the
/// source's reading loop runs whenever an event arrives or something of its own falls due (a report's window,
/// a MotionPlus silence), so that reports come out as a live remote's would with the same events.
///
/// For tests: build it from contents made in memory, connect a `wiimote` (or a pipeline) with `makeSource`, then
/// call `advanceTo` with each frame's end before that frame's work.
class DeviceRecordingReplay : public RemoteReplay, public std::enable_shared_from_this<DeviceRecordingReplay>
{
public:
    DeviceRecordingReplay(DeviceRecordingContents contents, bool realTime, ErrorReporter reportError = {});
    ~DeviceRecordingReplay() override;
    /// Reads and plays a device recording file; throws TraceError when it cannot be read at all.
    static std::shared_ptr<DeviceRecordingReplay> load(const std::string& path, bool realTime,
                                                       ErrorReporter reportError = {});

    std::unique_ptr<RemoteSource> makeSource() override;
    void advanceTo(double t) override;
    double lastTime() const override;
    bool hasError() const override { return mContents.error.has_value(); }
    bool finished() const override;

    /// Times within this much after a frame's end count as reached (decimal times vs. binary frame times).
    static constexpr double kTimeSlack = 1e-9;

private:
    friend class DeviceReplaySource;
    bool attach(RemoteInputSink& sink, std::string& failure);
    void detach(RemoteInputSink& sink);
    void enableMotionPlus();
    void runRealTime();
    /// Under the mutex: plays up to `t`.
    void advanceLocked(double t);
    /// Under the mutex: one pass of the source's loop at the driver's time; false when the connection ended.
    bool stepLocked();
    void reportErrorOnce();

    const DeviceRecordingContents mContents;
    const bool mRealTime;
    ErrorReporter mReportError;

    // Recursive: the kit's change handler, called within a pass, may ask for the MotionPlus.
    mutable std::recursive_mutex mMutex;
    std::condition_variable_any mWake;
    std::shared_ptr<RecordedDriver> mDriver;
    std::unique_ptr<DeviceSource> mSource; ///< the connected remote's device layer, none between connections
    RemoteInputSink* mSink = nullptr;
    bool mEverConnected = false;
    bool mErrorReported = false;
    bool mStop = false;
    double mLastStep = -1;    ///< the driver's time of the last pass
    double mStartSeconds = 0; ///< steady clock at the first connection (real time)
};

/// One connection's view of a DeviceRecordingReplay.
class DeviceReplaySource : public RemoteSource
{
public:
    explicit DeviceReplaySource(std::shared_ptr<DeviceRecordingReplay> replay);
    ~DeviceReplaySource() override;
    bool open(RemoteInputSink& sink) override;
    void close() override;
    void setLeds(unsigned) override {}
    void enableMotionPlus() override;
    std::string failureReason() const override { return mFailure; }

private:
    std::shared_ptr<DeviceRecordingReplay> mReplay;
    std::thread mThread;
    RemoteInputSink* mSink = nullptr;
    bool mOpen = false;
    std::string mFailure;
};
