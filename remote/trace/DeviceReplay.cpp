#include "remote/trace/DeviceReplay.h"

#include "remote/device/DeviceReport.h"
#include "remote/device/DeviceSource.h"
#include "remote/device/XwiiDevice.h"
#include "remote/trace/ReplaySource.h"

#include <xwiimote.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

/// The driver as the recording saw it, shared by the handles of one replay (used under the replay's mutex).
struct RecordedDriver
{
    const std::vector<DeviceRecordingEntry>* entries = nullptr;
    std::size_t cursor = 0; ///< next entry to hand out
    double now = 0;         ///< the driver's clock: seconds since the first connection
    unsigned available = 0; ///< the interfaces the driver has registered
    bool axesKnown[2] = {false, false};
    xwii_event_abs axes[2][4] = {}; ///< the kernel's current accelerometer and IR values
    std::uint32_t keys = 0;         ///< the kernel's keys down now (1 << XWII_KEY_*)
    std::vector<int> batteries;     ///< levels read, not yet handed to the kit

    void connect()
    {
        available = XWII_IFACE_CORE | XWII_IFACE_ACCEL | XWII_IFACE_IR;
        axesKnown[0] = axesKnown[1] = false;
        keys = 0;
    }
    double nextTime() const
    {
        return cursor < entries->size() ? (*entries)[cursor].t : std::numeric_limits<double>::infinity();
    }
};

namespace
{
void reportToStderr(const std::string& message)
{
    std::fprintf(stderr, "zelvane: %s\n", message.c_str());
}

xwii_event eventAt(unsigned type, double t)
{
    xwii_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    const double seconds = std::floor(t);
    event.time.tv_sec = static_cast<time_t>(seconds);
    event.time.tv_usec = static_cast<suseconds_t>(std::lround((t - seconds) * 1e6));
    if (event.time.tv_usec >= 1000000)
    {
        event.time.tv_sec += 1;
        event.time.tv_usec -= 1000000;
    }
    return event;
}

/// One handle on the recorded driver. Events of an interface this handle has not open are lost, as evdev keeps
/// none for a device nobody has open.
class RecordedRemote : public XwiiRemote
{
public:
    explicit RecordedRemote(std::shared_ptr<RecordedDriver> driver) : mDriver(std::move(driver)) {}
    int fd() override { return -1; } // never waited on: the replay runs the loop
    int dispatch(xwii_event& event) override
    {
        RecordedDriver& d = *mDriver;
        while (d.cursor < d.entries->size() && (*d.entries)[d.cursor].t <= d.now + DeviceRecordingReplay::kTimeSlack)
        {
            const DeviceRecordingEntry& entry = (*d.entries)[d.cursor++];
            using Kind = DeviceRecordingEntry::Kind;
            switch (entry.kind)
            {
            case Kind::Battery:
                d.batteries.push_back(entry.battery);
                continue;
            case Kind::MotionPlusAppeared:
                d.available |= XWII_IFACE_MOTION_PLUS;
                event = eventAt(XWII_EVENT_WATCH, entry.t);
                return 0;
            case Kind::Gone:
                d.available = 0;
                mOpened = 0;
                event = eventAt(kXwiiEventGone, entry.t);
                return 0;
            case Kind::Key:
                if (entry.key >= 0 && entry.key < 32)
                    d.keys = entry.state != 0 ? d.keys | (1u << entry.key) : d.keys & ~(1u << entry.key);
                if (!(mOpened & XWII_IFACE_CORE))
                    continue;
                event = eventAt(XWII_EVENT_KEY, entry.t);
                event.v.key.code = static_cast<unsigned>(entry.key);
                event.v.key.state = static_cast<unsigned>(entry.state);
                return 0;
            case Kind::Accel:
            case Kind::Ir:
            {
                const bool ir = entry.kind == Kind::Ir;
                xwii_event_abs* kernel = d.axes[ir ? 1 : 0];
                for (int i = 0; i < 4; ++i)
                {
                    kernel[i].x = entry.axes[i][0];
                    kernel[i].y = entry.axes[i][1];
                    kernel[i].z = entry.axes[i][2];
                }
                d.axesKnown[ir ? 1 : 0] = true;
                if (!(mOpened & (ir ? XWII_IFACE_IR : XWII_IFACE_ACCEL)))
                    continue;
                event = eventAt(ir ? XWII_EVENT_IR : XWII_EVENT_ACCEL, entry.t);
                std::memcpy(event.v.abs, kernel, 4 * sizeof(xwii_event_abs));
                return 0;
            }
            case Kind::MotionPlus:
                if (!(mOpened & XWII_IFACE_MOTION_PLUS))
                    continue;
                event = eventAt(XWII_EVENT_MOTION_PLUS, entry.t);
                event.v.abs[0].x = entry.axes[0][0];
                event.v.abs[0].y = entry.axes[0][1];
                event.v.abs[0].z = entry.axes[0][2];
                return 0;
            }
        }
        return -EAGAIN;
    }
    int watch() override { return 0; }
    int open(unsigned interfaces) override
    {
        const unsigned wanted = interfaces & ~static_cast<unsigned>(XWII_IFACE_WRITABLE);
        mOpened |= wanted & mDriver->available;
        return (wanted & ~mDriver->available) != 0 ? -ENODEV : 0;
    }
    void close(unsigned interfaces) override { mOpened &= ~interfaces; }
    unsigned opened() override { return mOpened; }
    unsigned available() override { return mDriver->available; }
    std::string devType() override { return "gen20"; }
    int setLed(unsigned, bool) override { return 0; }
    int rumble(bool) override { return 0; }
    bool currentAxes(unsigned interface, xwii_event_abs values[4]) override
    {
        const int which = interface == XWII_IFACE_IR ? 1 : 0;
        if (!mDriver->axesKnown[which])
            return false;
        std::memcpy(values, mDriver->axes[which], 4 * sizeof(xwii_event_abs));
        return true;
    }
    bool currentKeys(std::uint32_t& held) override
    {
        held = mDriver->keys;
        return true;
    }
    std::string address() override { return {}; } // no stored calibration: the recording's own is learnt
    double stampClockSeconds() override { return mDriver->now; }

private:
    std::shared_ptr<RecordedDriver> mDriver;
    unsigned mOpened = 0;
};

class RecordedBus : public XwiiBus
{
public:
    explicit RecordedBus(std::shared_ptr<RecordedDriver> driver) : mDriver(std::move(driver)) {}
    bool list(std::vector<std::string>& paths) override
    {
        paths.push_back("recording");
        return true;
    }
    std::unique_ptr<XwiiRemote> make(const std::string&, int&) override
    {
        return std::make_unique<RecordedRemote>(mDriver);
    }

private:
    std::shared_ptr<RecordedDriver> mDriver;
};
} // namespace

DeviceRecordingReplay::DeviceRecordingReplay(DeviceRecordingContents contents, bool realTime, ErrorReporter reportError)
    : mContents(std::move(contents)), mRealTime(realTime),
      mReportError(reportError ? std::move(reportError) : ErrorReporter(reportToStderr)),
      mDriver(std::make_shared<RecordedDriver>())
{
    mDriver->entries = &mContents.entries;
}

DeviceRecordingReplay::~DeviceRecordingReplay() = default;

std::shared_ptr<DeviceRecordingReplay> DeviceRecordingReplay::load(const std::string& path, bool realTime,
                                                                   ErrorReporter reportError)
{
    return std::make_shared<DeviceRecordingReplay>(readDeviceRecordingFile(path), realTime, std::move(reportError));
}

std::unique_ptr<RemoteSource> DeviceRecordingReplay::makeSource()
{
    return std::make_unique<DeviceReplaySource>(shared_from_this());
}

double DeviceRecordingReplay::lastTime() const
{
    return mContents.entries.empty() ? 0.0 : mContents.entries.back().t;
}

bool DeviceRecordingReplay::finished() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDriver->cursor >= mContents.entries.size();
}

bool DeviceRecordingReplay::attach(RemoteInputSink& sink, std::string& failure)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mSink != nullptr)
    {
        failure = "the recording is already connected to another remote";
        return false;
    }
    if (mEverConnected && mDriver->cursor >= mContents.entries.size())
    {
        failure = "the recording holds no further connection";
        reportErrorOnce();
        return false;
    }
    if (!mEverConnected)
        mStartSeconds = monotonicSeconds();
    mEverConnected = true;
    mStop = false;
    mDriver->connect();
    auto source = std::make_unique<DeviceSource>(std::make_unique<RecordedBus>(mDriver), std::string());
    source->runOnCaller([driver = mDriver] { return driver->now; });
    mSink = &sink;
    mSource = std::move(source);
    mLastStep = mDriver->now;
    if (!mSource->open(sink))
    {
        failure = mSource->failureReason();
        mSource.reset();
        mSink = nullptr;
        return false;
    }
    return true;
}

void DeviceRecordingReplay::detach(RemoteInputSink& sink)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mSink != &sink)
        return;
    if (mSource)
        mSource->close();
    mSource.reset();
    mSink = nullptr;
}

void DeviceRecordingReplay::enableMotionPlus()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mSource)
        mSource->enableMotionPlus();
    mWake.notify_all();
}

void DeviceRecordingReplay::reportErrorOnce()
{
    if (!mContents.error || mErrorReported)
        return;
    mErrorReported = true;
    mReportError(std::string(mContents.error->what()) + " (the replay stops here)");
}

bool DeviceRecordingReplay::stepLocked()
{
    mLastStep = mDriver->now;
    const bool going = mSource->step();
    for (int level : mDriver->batteries)
        mSink->remoteBattery(level);
    mDriver->batteries.clear();
    if (!going)
    {
        // The remote is gone (the source told the kit): what follows belongs to the next connection.
        mSource.reset();
        mSink = nullptr;
    }
    return going;
}

void DeviceRecordingReplay::advanceLocked(double t)
{
    if (!mSource)
        return;
    // Requests the kit left since the last pass (a MotionPlus to switch on) are taken at once, as the live loop
    // is woken for them.
    if (!stepLocked())
        return;
    for (;;)
    {
        const double next = mDriver->nextTime();
        double due = mSource->dueAt();
        // Something that stayed due through a pass at its time would only spin: the next event moves it on.
        if (due >= 0 && due <= mLastStep)
            due = -1;
        // A deadline is taken a microsecond late, so that "at least this long" holds despite rounding.
        const double at = due >= 0 && due + 1e-6 < next ? due + 1e-6 : next;
        if (!(at <= t + kTimeSlack))
            break;
        mDriver->now = std::max(mDriver->now, at);
        if (!stepLocked())
            return;
    }
    mDriver->now = std::max(mDriver->now, t);
    if (mDriver->cursor >= mContents.entries.size())
        reportErrorOnce();
}

void DeviceRecordingReplay::advanceTo(double t)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    advanceLocked(t);
}

void DeviceRecordingReplay::runRealTime()
{
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    while (mSource && !mStop)
    {
        advanceLocked(monotonicSeconds() - mStartSeconds);
        if (!mSource || mStop)
            break;
        // Until the next event or deadline; requests of the kit are taken within a few milliseconds.
        double wake = mStartSeconds + mDriver->now + 0.005;
        const double next = mStartSeconds + mDriver->nextTime();
        const double due = mSource->dueAt();
        wake = std::min(wake, next);
        if (due >= 0)
            wake = std::min(wake, mStartSeconds + due + 1e-6);
        const auto until = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wake)));
        mWake.wait_until(lock, until, [this] { return mStop; });
    }
}

DeviceReplaySource::DeviceReplaySource(std::shared_ptr<DeviceRecordingReplay> replay) : mReplay(std::move(replay)) {}

DeviceReplaySource::~DeviceReplaySource()
{
    close();
}

bool DeviceReplaySource::open(RemoteInputSink& sink)
{
    close();
    mFailure.clear();
    if (!mReplay->attach(sink, mFailure))
        return false;
    mSink = &sink;
    mOpen = true;
    if (mReplay->mRealTime)
        mThread = std::thread(&DeviceRecordingReplay::runRealTime, mReplay.get());
    return true;
}

void DeviceReplaySource::close()
{
    if (!mOpen)
        return;
    if (mThread.joinable())
    {
        {
            std::lock_guard<std::recursive_mutex> lock(mReplay->mMutex);
            mReplay->mStop = true;
            mReplay->mWake.notify_all();
        }
        mThread.join();
    }
    mReplay->detach(*mSink);
    mOpen = false;
}

void DeviceReplaySource::enableMotionPlus()
{
    if (mOpen)
        mReplay->enableMotionPlus();
}

std::shared_ptr<RemoteReplay> loadRemoteReplay(const std::string& path, bool realTime,
                                               RemoteReplay::ErrorReporter reportError)
{
    if (remoteRecordingKind(path) == RemoteRecordingKind::DeviceEvents)
        return DeviceRecordingReplay::load(path, realTime, std::move(reportError));
    return TraceReplay::load(path, realTime, std::move(reportError));
}
