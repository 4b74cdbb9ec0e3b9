#pragma once

// Playing a trace back through the kit, as if a remote reported it.

#include "remote/kit/RemoteSource.h"
#include "remote/trace/RemoteReplay.h"
#include "remote/trace/TraceFormat.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/// A trace being played. Shared by the replay sources of successive connections: a "gone" line ends one
/// connection, and the lines after it belong to the next one (the trace clock runs on from the first connection).
///
/// Two clocks: in real time every connection runs a thread that delivers each line when the steady clock since the
/// first connection reaches its time; in simulated time nothing happens until the owner calls `advanceTo`, which
/// delivers on the caller's thread. A MotionPlus that the kit asks to switch on is reported enabled before the next
/// line is delivered. A connection made after a "gone" first receives, at once, the lines already due.
class TraceReplay : public RemoteReplay, public std::enable_shared_from_this<TraceReplay>
{
public:
    /// Plays the given contents.
    TraceReplay(TraceContents contents, bool realTime, ErrorReporter reportError = {});
    /// Reads and plays a trace file; throws TraceError when it cannot be read at all.
    static std::shared_ptr<TraceReplay> load(const std::string& path, bool realTime, ErrorReporter reportError = {});

    /// A source for one connection (hand it to a `wiimote`).
    std::unique_ptr<RemoteSource> makeSource() override;
    /// Simulated time only: delivers every line with a time at or before `t` (seconds since the first connection)
    /// to the connected remote, on this thread. Stops early at a "gone" line.
    void advanceTo(double t) override;
    /// Time of the last valid line, 0 when there is none.
    double lastTime() const override;
    /// True when the trace holds a bad line (where the replay stops).
    bool hasError() const override { return mContents.error.has_value(); }
    /// True once every valid line has been delivered.
    bool finished() const override;

    /// Times within this much after a frame's end count as reached (decimal trace times vs. binary frame times).
    static constexpr double kTimeSlack = 1e-9;

private:
    friend class ReplaySource;
    bool attach(RemoteInputSink& sink, std::string& failure);
    void catchUp();
    void detach(RemoteInputSink& sink);
    void requestMotionPlus();
    void runRealTime();
    void pump(std::unique_lock<std::mutex>& lock, double now);
    void reportErrorOnce(std::unique_lock<std::mutex>& lock);
    double elapsed() const;

    const TraceContents mContents;
    const bool mRealTime;
    ErrorReporter mReportError;

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    RemoteInputSink* mSink = nullptr; ///< the connected remote, none between connections
    std::size_t mCursor = 0;          ///< next line to deliver
    bool mEverConnected = false;
    bool mErrorReported = false;
    bool mMotionPlusRequested = false;
    bool mStop = false;
    double mStartSeconds = 0; ///< steady clock at the first connection (real time)
    double mNow = 0;          ///< the latest time given to `advanceTo` (simulated time)
};

/// One connection's view of a TraceReplay.
class ReplaySource : public RemoteSource
{
public:
    explicit ReplaySource(std::shared_ptr<TraceReplay> replay);
    ~ReplaySource() override;
    bool open(RemoteInputSink& sink) override;
    void close() override;
    void setLeds(unsigned) override {}
    void enableMotionPlus() override;
    std::string failureReason() const override { return mFailure; }

private:
    std::shared_ptr<TraceReplay> mReplay;
    std::thread mThread;
    RemoteInputSink* mSink = nullptr; ///< the sink attached by `open`
    bool mOpen = false;
    std::string mFailure;
};
