#include "remote/trace/DeviceEventsRecorder.h"

#include "remote/trace/DeviceRecording.h"

#include <xwiimote.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

DeviceEventsRecorder::DeviceEventsRecorder(const std::string& path)
{
    mFile = std::fopen(path.c_str(), "w");
    if (mFile == nullptr)
        throw std::runtime_error("cannot write the device recording " + path + ": " + std::strerror(errno));
    std::fprintf(mFile, "%s\n", deviceRecordingHeaderLine().c_str());
    std::fflush(mFile);
}

DeviceEventsRecorder::~DeviceEventsRecorder()
{
    if (mFile != nullptr)
        std::fclose(mFile);
}

void DeviceEventsRecorder::write(double stamp, DeviceRecordingEntry& entry)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mOrigin < 0)
        mOrigin = stamp;
    double t = std::round((stamp - mOrigin) * 1e6) / 1e6;
    // Events, told on receipt, may carry earlier stamps than a hot-plug told before them: never back in time.
    if (t < mLastT)
        t = mLastT;
    mLastT = t;
    entry.t = t;
    std::fprintf(mFile, "%s\n", formatDeviceRecordingLine(entry).c_str());
    std::fflush(mFile);
    ++mLines;
}

void DeviceEventsRecorder::driverEvent(const xwii_event& event)
{
    DeviceRecordingEntry entry;
    int slots = 1;
    switch (event.type)
    {
    case XWII_EVENT_KEY:
        if (event.v.key.code > XWII_KEY_TWO)
            return;
        entry.kind = DeviceRecordingEntry::Kind::Key;
        entry.key = static_cast<int>(event.v.key.code);
        entry.state = static_cast<int>(event.v.key.state > 2 ? 1 : event.v.key.state);
        break;
    case XWII_EVENT_ACCEL:
        entry.kind = DeviceRecordingEntry::Kind::Accel;
        break;
    case XWII_EVENT_IR:
        entry.kind = DeviceRecordingEntry::Kind::Ir;
        slots = 4;
        break;
    case XWII_EVENT_MOTION_PLUS:
        entry.kind = DeviceRecordingEntry::Kind::MotionPlus;
        break;
    default:
        return;
    }
    for (int i = 0; i < slots; ++i)
    {
        entry.axes[i][0] = event.v.abs[i].x;
        entry.axes[i][1] = event.v.abs[i].y;
        entry.axes[i][2] = event.v.abs[i].z;
    }
    write(static_cast<double>(event.time.tv_sec) + static_cast<double>(event.time.tv_usec) * 1e-6, entry);
}

void DeviceEventsRecorder::motionPlusAppeared(double stamp)
{
    DeviceRecordingEntry entry;
    entry.kind = DeviceRecordingEntry::Kind::MotionPlusAppeared;
    write(stamp, entry);
}

void DeviceEventsRecorder::battery(double stamp, int percent)
{
    DeviceRecordingEntry entry;
    entry.kind = DeviceRecordingEntry::Kind::Battery;
    entry.battery = percent;
    write(stamp, entry);
}

void DeviceEventsRecorder::gone(double stamp)
{
    DeviceRecordingEntry entry;
    entry.kind = DeviceRecordingEntry::Kind::Gone;
    write(stamp, entry);
}

long DeviceEventsRecorder::lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}
