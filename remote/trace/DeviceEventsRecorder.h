#pragma once

// Recording what the driver delivered into a device recording.

#include "remote/device/DeviceEventObserver.h"

#include <cstdio>
#include <mutex>
#include <string>

struct DeviceRecordingEntry;

/// Writes a device recording: the header at creation, then one line per driver event, flushed as it goes so that
/// a recording survives a crash. Times are the driver's stamps, seconds since the first line. Thread-safe; one
/// recorder may serve the device sources of successive connections.
class DeviceEventsRecorder : public DeviceEventObserver
{
public:
    /// Creates (or truncates) the file; throws std::runtime_error when it cannot be written.
    explicit DeviceEventsRecorder(const std::string& path);
    ~DeviceEventsRecorder() override;
    DeviceEventsRecorder(const DeviceEventsRecorder&) = delete;
    DeviceEventsRecorder& operator=(const DeviceEventsRecorder&) = delete;

    void driverEvent(const xwii_event& event) override;
    void motionPlusAppeared(double stamp) override;
    void battery(double stamp, int percent) override;
    void gone(double stamp) override;
    /// Lines written after the header.
    long lines() const;

private:
    void write(double stamp, DeviceRecordingEntry& entry);

    mutable std::mutex mMutex;
    std::FILE* mFile = nullptr; ///< owned
    double mOrigin = -1;
    double mLastT = 0;
    long mLines = 0;
};
