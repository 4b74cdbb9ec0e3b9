#pragma once

// A scripted libxwiimote for the device source: the test queues events as the driver and library send them
// (time-stamped, one sub-device at a time) and sets what opening an interface does.

#include "remote/device/XwiiDevice.h"
#include "remote/kit/RemoteSource.h"

#include <xwiimote.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

/// Driver events with the driver's time stamp `t` (seconds).
inline xwii_event driverEvent(unsigned type, double t)
{
    xwii_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.time.tv_sec = static_cast<time_t>(t);
    event.time.tv_usec = static_cast<suseconds_t>((t - static_cast<double>(event.time.tv_sec)) * 1e6 + 0.5);
    return event;
}

inline xwii_event keyAt(double t, unsigned code, unsigned state)
{
    xwii_event event = driverEvent(XWII_EVENT_KEY, t);
    event.v.key.code = code;
    event.v.key.state = state;
    return event;
}

inline xwii_event accelAt(double t, int x, int y, int z)
{
    xwii_event event = driverEvent(XWII_EVENT_ACCEL, t);
    event.v.abs[0].x = x;
    event.v.abs[0].y = y;
    event.v.abs[0].z = z;
    return event;
}

/// IR slots as (x, y); slots not given are empty (1023, 1023).
inline xwii_event irAt(double t, std::vector<std::pair<int, int>> slots)
{
    xwii_event event = driverEvent(XWII_EVENT_IR, t);
    for (int i = 0; i < 4; ++i)
    {
        const bool given = i < static_cast<int>(slots.size());
        event.v.abs[i].x = given ? slots[static_cast<std::size_t>(i)].first : 1023;
        event.v.abs[i].y = given ? slots[static_cast<std::size_t>(i)].second : 1023;
    }
    return event;
}

inline xwii_event motionPlusAt(double t, int x, int y, int z)
{
    xwii_event event = driverEvent(XWII_EVENT_MOTION_PLUS, t);
    event.v.abs[0].x = x;
    event.v.abs[0].y = y;
    event.v.abs[0].z = z;
    return event;
}

/// The driver and library as one scripted thing, shared by the bus and its handles.
///
/// Events wait per input device, as in the kernel's evdev buffers, and come out the way libxwiimote 2's dispatch
/// hands them: from the first ready device in epoll's ready list until that device is empty, then the next (a
/// device joins the list's end when it becomes readable). A backlog therefore comes out one device at a time.
/// Opening an interface that no handle has open runs the driver's set-up (`openResults`, `gate`); while any
/// handle has it open, further opens return at once, as the input core opens a device only for its first user.
struct FakeDriver
{
    struct Entry
    {
        xwii_event event;
        int result = 0;           ///< what dispatch returns (0 or a negative errno)
        unsigned closes = 0;      ///< interfaces the library closes before returning the event
        bool rereadNodes = false; ///< the library rereads the input devices (WATCH, GONE)
    };
    /// The input devices events wait in; the last one is the library's udev monitor (WATCH, GONE).
    enum Device
    {
        Keys,
        Accel,
        Ir,
        MotionPlus,
        Monitor,
        DeviceCount
    };

    std::mutex mutex;
    std::condition_variable opened; ///< an open finished or the gate moved
    std::deque<Entry> queues[DeviceCount];
    std::vector<int> ready; ///< epoll's ready list: devices with events, in the order they became readable
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    // Detection: the types the driver shows, one per read; the last stays.
    std::deque<std::string> types{"gen20"};
    unsigned inputDevices = XWII_IFACE_CORE | XWII_IFACE_ACCEL | XWII_IFACE_IR; ///< registered by the driver now
    std::map<unsigned, std::deque<int>> openResults; ///< per interface: results of the next set-ups (then 0)
    std::map<unsigned, int> users;                   ///< per interface: handles that have it open
    unsigned gate = 0;              ///< interfaces whose set-up blocks until the gate opens (like the camera's writes)
    int blockedOpens = 0;           ///< set-ups waiting at the gate now
    std::map<unsigned, int> setUps; ///< per interface: set-ups the driver began
    int motionPlusNode = 0;         ///< the MotionPlus's input device; a new one when it is plugged in again
    int watchResult = 0;
    int watches = 0; ///< calls of watch
    bool axesKnown = false;
    int axesReads = 0; ///< calls of currentAxes
    xwii_event_abs accelAxes[4] = {};
    xwii_event_abs irAxes[4] = {};
    bool keysKnown = false;
    std::uint32_t keys = 0; ///< the kernel's keys down now (1 << XWII_KEY_*)
    std::string address = "00:1F:32:AA:BB:CC";
    std::deque<int> batteryLevels{
        -EOPNOTSUPP}; ///< battery readings in turn (a negative errno: the read fails); the last stays
    int batteryReads = 0;
    int handles = 0;
    std::deque<int> ledResults; ///< results of the next LED writes (then 0)
    /// One write to the motor: the state asked for, when (monotonic seconds) and what the write returned.
    struct MotorWrite
    {
        bool on;
        double at;
        int result;
    };
    bool coreWritable = true;                    ///< the core may be opened for writing (the udev rule gives access)
    std::deque<int> motorResults;                ///< results of the next motor writes that reach the device (then 0)
    std::vector<MotorWrite> motor;               ///< every motor write, in turn
    std::condition_variable motored;             ///< a motor write came
    std::vector<std::pair<unsigned, bool>> leds; ///< LED writes that succeeded
    unsigned readerOpened = 0;                   ///< interfaces the handle that reads events has open
    double wallStep = 0; ///< how far the real-time clock of the stamps was set since boot (seconds)
    /// Queued when the reader finds every device empty the next time, before it is told so (an event that
    /// arrives just then: the reader is preempted between the drain and what follows).
    std::vector<xwii_event> arriveWhenEmpty;
    int emptyStallMs = 0; ///< how long that reader is held up after finding the devices empty

    ~FakeDriver() { ::close(fd); }

    static int deviceOf(unsigned type)
    {
        switch (type)
        {
        case XWII_EVENT_KEY:
            return Keys;
        case XWII_EVENT_ACCEL:
            return Accel;
        case XWII_EVENT_IR:
            return Ir;
        case XWII_EVENT_MOTION_PLUS:
            return MotionPlus;
        default:
            return Monitor;
        }
    }

    /// The real-time clock the stamps are on, now.
    double wallNow()
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 + wallStep;
    }

    void push(const xwii_event& event, unsigned closes = 0, bool reread = false)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queueLocked({event, 0, closes, reread});
        signal();
    }
    /// What the library's dispatch returns instead of an event (a negative errno), after closing `closes`.
    void pushFailure(int result, unsigned closes = 0)
    {
        xwii_event event;
        std::memset(&event, 0, sizeof event);
        event.type = XWII_EVENT_WATCH;
        std::lock_guard<std::mutex> lock(mutex);
        queueLocked({event, result, closes, false});
        signal();
    }
    /// Events the driver wrote at once: they are all readable before the reader looks.
    void push(const std::vector<xwii_event>& events)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const xwii_event& event : events)
            queueLocked({event, 0, 0, false});
        signal();
    }
    /// True once every queued event has been read; false after five seconds.
    bool waitDrained()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ready.empty())
                    return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    /// True once the handle that reads events has `interfaces` open; false after five seconds.
    bool waitReading(unsigned interfaces)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return opened.wait_for(lock, std::chrono::seconds(5),
                               [&] { return (readerOpened & interfaces) == interfaces; });
    }
    /// True once `done` holds for the motor's writes (checked under the lock); false after five seconds.
    bool waitMotor(const std::function<bool(const std::vector<MotorWrite>&)>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return motored.wait_for(lock, std::chrono::seconds(5), [&] { return done(motor); });
    }
    std::vector<MotorWrite> motorWrites()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return motor;
    }
    /// Lets the blocked set-ups finish (with the results they were given).
    void openGate()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gate = 0;
        }
        opened.notify_all();
    }

    // Under the lock.
    void queueLocked(const Entry& entry)
    {
        const int device = deviceOf(entry.event.type);
        if (queues[device].empty())
            ready.push_back(device);
        queues[device].push_back(entry);
    }
    void signal()
    {
        const std::uint64_t one = 1;
        ssize_t written = ::write(fd, &one, sizeof one);
        (void)written;
    }
};

class FakeRemote : public XwiiRemote
{
public:
    explicit FakeRemote(std::shared_ptr<FakeDriver> driver) : mDriver(std::move(driver))
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        ++mDriver->handles;
        mNodes = mDriver->inputDevices; // read once, as xwii_iface_new does
        mMotionPlusNode = mDriver->motionPlusNode;
    }
    ~FakeRemote() override { close(~0u); }
    int fd() override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        markReader();
        return mDriver->fd;
    }
    int dispatch(xwii_event& event) override
    {
        std::unique_lock<std::mutex> lock(mDriver->mutex);
        markReader();
        // Only the devices this handle has open are in its epoll set; the others' events wait for the open.
        auto next =
            std::find_if(mDriver->ready.begin(), mDriver->ready.end(), [&](int device) { return reads(device); });
        if (next == mDriver->ready.end() && !mDriver->arriveWhenEmpty.empty())
        {
            for (const xwii_event& late : mDriver->arriveWhenEmpty)
                mDriver->queueLocked({late, 0, 0, false});
            mDriver->arriveWhenEmpty.clear();
            mDriver->signal();
            const int stall = mDriver->emptyStallMs;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(stall));
            return -EAGAIN;
        }
        if (next == mDriver->ready.end())
        {
            std::uint64_t count = 0;
            ssize_t got = ::read(mDriver->fd, &count, sizeof count);
            (void)got;
            return -EAGAIN;
        }
        const int device = *next;
        std::deque<FakeDriver::Entry>& queue = mDriver->queues[device];
        FakeDriver::Entry entry = queue.front();
        queue.pop_front();
        if (queue.empty())
            mDriver->ready.erase(next);
        if (entry.rereadNodes)
        {
            mNodes = mDriver->inputDevices;
            mMotionPlusNode = mDriver->motionPlusNode;
        }
        closeLocked(entry.closes | ~mNodes);
        event = entry.event;
        return entry.result;
    }
    int watch() override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        ++mDriver->watches;
        return mDriver->watchResult;
    }
    int open(unsigned interfaces) override
    {
        std::unique_lock<std::mutex> lock(mDriver->mutex);
        int result = 0;
        for (unsigned bit = 1; bit <= XWII_IFACE_MOTION_PLUS; bit <<= 1)
        {
            if (!(interfaces & bit) || (mOpened & bit))
                continue;
            // A node this handle knows of may be gone from the driver since.
            int r = (mNodes & bit) && (mDriver->inputDevices & bit) ? 0 : -ENODEV;
            const bool writable = bit == XWII_IFACE_CORE && (interfaces & XWII_IFACE_WRITABLE) != 0;
            if (r == 0 && writable && !mDriver->coreWritable)
                r = -EACCES;
            if (r == 0 && bit == XWII_IFACE_MOTION_PLUS && mMotionPlusNode != mDriver->motionPlusNode)
                r = -ENODEV; // the node this handle knows is gone
            if (r == 0 && mDriver->users[bit] == 0)
            {
                // The first user: the driver sets the device up.
                ++mDriver->setUps[bit];
                if (mDriver->gate & bit)
                {
                    ++mDriver->blockedOpens;
                    mDriver->opened.notify_all();
                    mDriver->opened.wait_for(lock, std::chrono::seconds(10),
                                             [&] { return (mDriver->gate & bit) == 0; });
                    --mDriver->blockedOpens;
                }
                auto results = mDriver->openResults.find(bit);
                if (results != mDriver->openResults.end() && !results->second.empty())
                {
                    r = results->second.front();
                    results->second.pop_front();
                }
            }
            if (r == 0)
            {
                mOpened |= bit;
                if (bit == XWII_IFACE_CORE)
                    mCoreWritable = writable;
                ++mDriver->users[bit];
                if (!mDriver->queues[deviceOf(bit)].empty())
                    mDriver->signal(); // its waiting events are readable now
                if (mReader)
                    mDriver->readerOpened = mOpened;
            }
            else
                result = r;
        }
        mDriver->opened.notify_all();
        return result;
    }
    void close(unsigned interfaces) override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        closeLocked(interfaces);
    }
    unsigned opened() override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        return mOpened;
    }
    unsigned available() override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        return mNodes;
    }
    std::string devType() override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        std::string type = mDriver->types.front();
        if (mDriver->types.size() > 1)
            mDriver->types.pop_front();
        if (type != "pending" && type != "unknown")
            mDriver->inputDevices |= XWII_IFACE_CORE | XWII_IFACE_ACCEL | XWII_IFACE_IR;
        return type;
    }
    int setLed(unsigned led, bool on) override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        int result = 0;
        if (!mDriver->ledResults.empty())
        {
            result = mDriver->ledResults.front();
            mDriver->ledResults.pop_front();
        }
        if (result == 0)
            mDriver->leds.emplace_back(led, on);
        return result;
    }
    int rumble(bool on) override
    {
        // As the library: no core, no motor (ENODEV); a core opened for reading alone fails the write (EBADF).
        int result = -ENODEV;
        {
            std::lock_guard<std::mutex> lock(mDriver->mutex);
            if ((mOpened & XWII_IFACE_CORE) && !mCoreWritable)
                result = -EBADF;
            if ((mOpened & XWII_IFACE_CORE) && mCoreWritable)
            {
                result = 0;
                if (!mDriver->motorResults.empty())
                {
                    result = mDriver->motorResults.front();
                    mDriver->motorResults.pop_front();
                }
            }
            mDriver->motor.push_back({on, monotonicSeconds(), result});
        }
        mDriver->motored.notify_all();
        return result;
    }
    bool currentAxes(unsigned interface, xwii_event_abs values[4]) override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        ++mDriver->axesReads;
        if (!mDriver->axesKnown)
            return false;
        std::memcpy(values, interface == XWII_IFACE_IR ? mDriver->irAxes : mDriver->accelAxes,
                    4 * sizeof(xwii_event_abs));
        return true;
    }
    bool currentKeys(std::uint32_t& held) override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        held = mDriver->keys;
        return mDriver->keysKnown;
    }
    std::string address() override { return mDriver->address; }
    int battery(unsigned& percent) override
    {
        std::lock_guard<std::mutex> lock(mDriver->mutex);
        ++mDriver->batteryReads;
        const int level = mDriver->batteryLevels.front();
        if (mDriver->batteryLevels.size() > 1)
            mDriver->batteryLevels.pop_front();
        if (level < 0)
            return level;
        percent = static_cast<unsigned>(level);
        return 0;
    }
    double stampClockSeconds() override { return mDriver->wallNow(); }

private:
    static int deviceOf(unsigned interface)
    {
        switch (interface)
        {
        case XWII_IFACE_CORE:
            return FakeDriver::Keys;
        case XWII_IFACE_ACCEL:
            return FakeDriver::Accel;
        case XWII_IFACE_IR:
            return FakeDriver::Ir;
        case XWII_IFACE_MOTION_PLUS:
            return FakeDriver::MotionPlus;
        default:
            return FakeDriver::Monitor;
        }
    }
    // Under the lock: this handle reads events (it polls or dispatches).
    void markReader()
    {
        if (mReader)
            return;
        mReader = true;
        mDriver->readerOpened = mOpened;
        mDriver->opened.notify_all();
    }
    bool reads(int device) const
    {
        static const unsigned kInterface[] = {XWII_IFACE_CORE, XWII_IFACE_ACCEL, XWII_IFACE_IR, XWII_IFACE_MOTION_PLUS};
        return device == FakeDriver::Monitor || (mOpened & kInterface[device]) != 0;
    }
    void closeLocked(unsigned interfaces)
    {
        for (unsigned bit = 1; bit <= XWII_IFACE_MOTION_PLUS; bit <<= 1)
            if ((interfaces & mOpened & bit) != 0)
            {
                mOpened &= ~bit;
                if (bit == XWII_IFACE_CORE)
                    mCoreWritable = false;
                --mDriver->users[bit];
                if (mReader)
                    mDriver->readerOpened = mOpened;
            }
    }

    std::shared_ptr<FakeDriver> mDriver;
    unsigned mNodes = 0;
    int mMotionPlusNode = 0;
    unsigned mOpened = 0;
    bool mReader = false; ///< this handle reads events
    bool mCoreWritable = false;
};

class FakeBus : public XwiiBus
{
public:
    explicit FakeBus(std::shared_ptr<FakeDriver> driver) : mDriver(std::move(driver)) {}
    bool list(std::vector<std::string>& paths) override
    {
        paths.push_back("/sys/devices/fake/0005:057E:0330.0001");
        return true;
    }
    std::unique_ptr<XwiiRemote> make(const std::string&, int&) override
    {
        return std::make_unique<FakeRemote>(mDriver);
    }

private:
    std::shared_ptr<FakeDriver> mDriver;
};

/// Records what a source delivers; the test waits for it with a deadline.
class CollectingSink : public RemoteInputSink
{
public:
    void remoteReport(const RemoteReport& report) override
    {
        record([&] { reports.push_back(report); });
    }
    void remoteMotionPlusDetected() override
    {
        record([&] { ++detected; });
    }
    void remoteMotionPlusEnabled() override
    {
        record([&] { ++enabled; });
    }
    void remoteMotionPlusRemoved() override
    {
        record([&] { ++removed; });
    }
    void remoteConnectionLost() override
    {
        record([&] { lost = true; });
    }
    void remoteNotice(const std::string& text) override
    {
        record([&] { notices.push_back(text); });
    }
    void remoteBattery(int percent) override
    {
        record([&] { batteries.push_back(percent); });
    }
    void remoteLogLine(const std::string& text) override
    {
        record([&] { logLines.push_back(text); });
    }

    /// Waits until `done` holds (checked under the lock); false after five seconds.
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), done);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RemoteReport> reports;
    std::vector<std::string> notices;
    std::vector<int> batteries;
    std::vector<std::string> logLines;
    int detected = 0;
    int enabled = 0;
    int removed = 0;
    bool lost = false;

private:
    template <typename F> void record(F f)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            f();
        }
        changed.notify_all();
    }
};
