#pragma once

// Recording what a real remote reports into a trace.

#include "remote/kit/RemoteSource.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

/// Writes a trace file: the header at creation, then one line per report or event, flushed as it goes so that
/// a recording survives a crash. Thread-safe. Times are seconds since the first connection, to the microsecond.
class TraceRecorder
{
public:
    /// Creates (or truncates) the file; throws std::runtime_error when it cannot be written.
    explicit TraceRecorder(const std::string& path);
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    /// Starts the trace clock at `now` (monotonic seconds) unless it already runs.
    void startClock(double now);
    /// Forgets a clock started for a connection that never came, as long as nothing was written.
    void forgetUnusedClock();
    /// Writes a report received at `report.t` (monotonic seconds).
    void writeReport(const RemoteReport& report);
    /// Writes an event ("motionplus", "gone") happening at `now` (monotonic seconds).
    void writeEvent(double now, const char* event);
    /// Writes a battery level read at `now` (monotonic seconds).
    void writeBattery(double now, int percent);
    /// Lines written after the header.
    long lines() const;

private:
    double traceTime(double now);

    mutable std::mutex mMutex;
    std::FILE* mFile = nullptr; ///< owned
    std::string mPath;
    double mOrigin = -1;
    double mLastT = 0;
    long mLines = 0;
};

/// A source that passes another source's output on unchanged and writes it into a recorder.
class RecordingSource : public RemoteSource, private RemoteInputSink
{
public:
    RecordingSource(std::unique_ptr<RemoteSource> inner, std::shared_ptr<TraceRecorder> recorder);
    ~RecordingSource() override;
    bool open(RemoteInputSink& sink) override;
    void close() override { mInner->close(); }
    void setLeds(unsigned bits) override { mInner->setLeds(bits); }
    void enableMotionPlus() override { mInner->enableMotionPlus(); }
    /// Passed on; a trace records what the remote reports, not what it was asked to do.
    void rumble(double seconds) override { mInner->rumble(seconds); }
    std::string failureReason() const override { return mInner->failureReason(); }

private:
    void remoteReport(const RemoteReport& report) override;
    void remoteMotionPlusDetected() override;
    void remoteMotionPlusEnabled() override;
    void remoteMotionPlusRemoved() override;
    void remoteConnectionLost() override;
    void remoteNotice(const std::string& text) override { mSink->remoteNotice(text); }
    void remoteBattery(int percent) override;

    std::unique_ptr<RemoteSource> mInner;
    std::shared_ptr<TraceRecorder> mRecorder;
    RemoteInputSink* mSink = nullptr;
};
