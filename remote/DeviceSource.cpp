#include "remote/DeviceSource.h"

#include "remote/Wiimote.h"

#include <xwiimote.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

DeviceEventKind translateDeviceEvent(const xwii_event& event, RemoteReport& report, float rawRates[3])
{
    switch (event.type)
    {
    case XWII_EVENT_KEY:
    {
        // Indexed by the driver's key codes LEFT .. TWO.
        static const std::uint16_t kBits[] = {RemoteButtonLeft, RemoteButtonRight, RemoteButtonUp,   RemoteButtonDown,
                                              RemoteButtonA,    RemoteButtonB,     RemoteButtonPlus, RemoteButtonMinus,
                                              RemoteButtonHome, RemoteButtonOne,   RemoteButtonTwo};
        if (event.v.key.code >= sizeof(kBits) / sizeof(kBits[0]))
            return DeviceEventKind::Ignored;
        const std::uint16_t bit = kBits[event.v.key.code];
        // 1 is a press and 2 an auto-repeat: both mean held.
        if (event.v.key.state != 0)
            report.buttons = static_cast<std::uint16_t>(report.buttons | bit);
        else
            report.buttons = static_cast<std::uint16_t>(report.buttons & ~bit);
        report.hasButtons = true;
        return DeviceEventKind::Report;
    }
    case XWII_EVENT_ACCEL:
        report.accel[0] = static_cast<float>(event.v.abs[0].x) / kAccelCountsPerG;
        report.accel[1] = static_cast<float>(event.v.abs[0].y) / kAccelCountsPerG;
        report.accel[2] = static_cast<float>(event.v.abs[0].z) / kAccelCountsPerG;
        report.hasAccel = true;
        return DeviceEventKind::Report;
    case XWII_EVENT_IR:
        for (int i = 0; i < 4; ++i)
        {
            const xwii_event_abs& abs = event.v.abs[i];
            // New remotes report (0, 0) in every slot until they first see an IR source.
            const bool visible = xwii_event_ir_is_valid(&abs) && !(abs.x == 0 && abs.y == 0);
            report.ir[i].visible = visible;
            if (visible)
            {
                report.ir[i].rawX = abs.x < 0 ? 0 : (abs.x > 1023 ? 1023 : abs.x);
                report.ir[i].rawY = abs.y < 0 ? 0 : (abs.y > 767 ? 767 : abs.y);
            }
        }
        report.hasIr = true;
        return DeviceEventKind::Report;
    case XWII_EVENT_MOTION_PLUS:
        rawRates[0] = static_cast<float>(event.v.abs[0].x) / kMotionPlusUnitsPerDegree; // yaw
        rawRates[1] = static_cast<float>(event.v.abs[0].z) / kMotionPlusUnitsPerDegree; // pitch
        rawRates[2] = static_cast<float>(event.v.abs[0].y) / kMotionPlusUnitsPerDegree; // roll
        return DeviceEventKind::MotionPlus;
    case XWII_EVENT_WATCH:
        return DeviceEventKind::Watch;
    default:
        return DeviceEventKind::Ignored;
    }
}

void MotionPlusBias::restart(double activatedAt)
{
    *this = MotionPlusBias();
    mActivatedAt = activatedAt;
}

bool MotionPlusBias::add(double t, const float raw[3])
{
    if (mReady)
    {
        bool resting = true;
        for (int i = 0; i < 3; ++i)
            resting = resting && raw[i] - mBias[i] < kDriftBand && mBias[i] - raw[i] < kDriftBand;
        if (resting)
            for (int i = 0; i < 3; ++i)
                mBias[i] += (raw[i] - mBias[i]) * kDriftRate;
        return true;
    }
    if (t - mActivatedAt < kSettleSeconds)
        return false;
    if (mCount == 0)
        mWindowStart = t;
    for (int i = 0; i < 3; ++i)
    {
        if (mCount == 0 || raw[i] < mMin[i])
            mMin[i] = raw[i];
        if (mCount == 0 || raw[i] > mMax[i])
            mMax[i] = raw[i];
        mSum[i] += raw[i];
    }
    ++mCount;
    for (int i = 0; i < 3; ++i)
    {
        if (mMax[i] - mMin[i] > kStillSpread)
        {
            // The remote moved: start measuring again from this sample.
            mCount = 0;
            for (int k = 0; k < 3; ++k)
                mSum[k] = 0;
            return add(t, raw);
        }
    }
    if (t - mWindowStart >= kMeasureSeconds && mCount >= 5)
    {
        for (int i = 0; i < 3; ++i)
            mBias[i] = static_cast<float>(mSum[i] / mCount);
        mReady = true;
    }
    return mReady;
}

void MotionPlusBias::correct(const float raw[3], float out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = raw[i] - mBias[i];
}

namespace
{
std::string devType(xwii_iface* device)
{
    char* type = nullptr;
    if (xwii_iface_get_devtype(device, &type) != 0 || type == nullptr)
        return "unknown";
    std::string result(type);
    std::free(type);
    return result;
}
} // namespace

DeviceSource::~DeviceSource()
{
    close();
}

bool DeviceSource::open(RemoteInputSink& sink)
{
    close();
    mFailure.clear();
    std::vector<std::string> paths;
    if (xwii_monitor* monitor = xwii_monitor_new(false, false))
    {
        while (char* path = xwii_monitor_poll(monitor))
        {
            paths.emplace_back(path);
            std::free(path);
        }
        xwii_monitor_unref(monitor);
    }
    else
    {
        mFailure = "cannot list devices (is udev available?)";
        return false;
    }

    std::string refusals;
    for (const std::string& path : paths)
    {
        xwii_iface* device = nullptr;
        if (xwii_iface_new(&device, path.c_str()) != 0)
            continue;
        std::string type = devType(device);
        // The driver says "pending" while it still probes the device; give it a moment.
        for (int tries = 0; type == "pending" && tries < 20; ++tries)
        {
            usleep(50000);
            type = devType(device);
        }
        if (type == "balanceboard" || type == "procontroller" || type == "pending")
        {
            xwii_iface_unref(device);
            continue;
        }
        xwii_iface_watch(device, true);
        const unsigned wanted = XWII_IFACE_CORE | XWII_IFACE_ACCEL | XWII_IFACE_IR;
        int result = xwii_iface_open(device, wanted | XWII_IFACE_WRITABLE);
        if (!(xwii_iface_opened(device) & XWII_IFACE_CORE))
            result = xwii_iface_open(device, wanted);
        if (!(xwii_iface_opened(device) & XWII_IFACE_CORE))
        {
            refusals += " " + path + ": " + std::strerror(-result) + ";";
            xwii_iface_unref(device);
            continue;
        }
        mDevice = device;
        break;
    }
    if (mDevice == nullptr)
    {
        mFailure =
            paths.empty() ? "no Wii Remote is known to the kernel driver" : "no Wii Remote could be opened:" + refusals;
        return false;
    }

    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    mSink = &sink;
    mStop = false;
    mWrittenLeds = 0;
    mLedsWrittenOnce = false;
    mMotionPlusOpen = false;
    mMotionPlusAnnounced = false;
    mMotionPlusEnabledSent = false;
    mThread = std::thread(&DeviceSource::run, this);
    return true;
}

void DeviceSource::close()
{
    if (mThread.joinable())
    {
        mStop = true;
        wake();
        mThread.join();
    }
    if (mWakeFd >= 0)
    {
        ::close(mWakeFd);
        mWakeFd = -1;
    }
    if (mDevice != nullptr)
    {
        xwii_iface_unref(mDevice);
        mDevice = nullptr;
    }
    mSink = nullptr;
}

void DeviceSource::setLeds(unsigned bits)
{
    mWantedLeds = bits;
    wake();
}

void DeviceSource::enableMotionPlus()
{
    if (!mMotionPlusWanted.exchange(true))
        wake();
}

void DeviceSource::wake()
{
    if (mWakeFd < 0)
        return;
    const std::uint64_t one = 1;
    ssize_t written = ::write(mWakeFd, &one, sizeof one);
    (void)written; // a full counter already means "wake up"
}

void DeviceSource::applyLeds()
{
    const unsigned wanted = mWantedLeds.load();
    for (unsigned i = 0; i < 4; ++i)
    {
        const bool on = (wanted >> i) & 1u;
        if (mLedsWrittenOnce && on == (((mWrittenLeds >> i) & 1u) != 0))
            continue;
        if (xwii_iface_set_led(mDevice, XWII_LED(i + 1), on) != 0 && !mLedWarningShown)
        {
            // LEDs need write access to sysfs; the remote works without them.
            std::fprintf(stderr, "zelvane: cannot set the Wii Remote's LEDs (see the udev rule); carrying on\n");
            mLedWarningShown = true;
        }
    }
    mWrittenLeds = wanted;
    mLedsWrittenOnce = true;
}

void DeviceSource::applyMotionPlusRequest()
{
    if (!mMotionPlusWanted.exchange(false) || mMotionPlusOpen)
        return;
    if (!(xwii_iface_available(mDevice) & XWII_IFACE_MOTION_PLUS))
        return;
    xwii_iface_open(mDevice, XWII_IFACE_MOTION_PLUS);
    if (xwii_iface_opened(mDevice) & XWII_IFACE_MOTION_PLUS)
    {
        mMotionPlusOpen = true;
        mMotionPlusEnabledSent = false;
        mBias.restart(monotonicSeconds());
    }
}

bool DeviceSource::handleWatch(unsigned& knownAvailable)
{
    const unsigned available = xwii_iface_available(mDevice);
    unsigned opened = xwii_iface_opened(mDevice);
    if (!(opened & XWII_IFACE_CORE) && (available & XWII_IFACE_CORE))
    {
        xwii_iface_open(mDevice, XWII_IFACE_CORE);
        opened = xwii_iface_opened(mDevice);
    }
    if (!(opened & XWII_IFACE_CORE))
        return false;
    const unsigned missing = available & (XWII_IFACE_ACCEL | XWII_IFACE_IR) & ~opened;
    if (missing != 0)
        xwii_iface_open(mDevice, missing);

    if (available & XWII_IFACE_MOTION_PLUS)
    {
        if (!mMotionPlusAnnounced)
        {
            mMotionPlusAnnounced = true;
            mSink->remoteMotionPlusDetected();
        }
        else if (mMotionPlusOpen && !(opened & XWII_IFACE_MOTION_PLUS))
        {
            // The kernel closed it (extension re-plugged); open again and learn the bias anew.
            mMotionPlusOpen = false;
            mMotionPlusWanted = true;
            applyMotionPlusRequest();
        }
    }
    else if (mMotionPlusAnnounced)
    {
        if (mMotionPlusOpen)
            xwii_iface_close(mDevice, XWII_IFACE_MOTION_PLUS);
        mMotionPlusAnnounced = false;
        mMotionPlusOpen = false;
        mSink->remoteMotionPlusRemoved();
    }
    knownAvailable = available;
    return true;
}

void DeviceSource::flush(RemoteReport& pending)
{
    if (!pending.hasButtons && !pending.hasAccel && !pending.hasIr && !pending.hasMotionPlus)
        return;
    pending.t = monotonicSeconds();
    mSink->remoteReport(pending);
    pending.hasButtons = pending.hasAccel = pending.hasIr = pending.hasMotionPlus = false;
}

void DeviceSource::run()
{
    unsigned available = 0;
    // A built-in MotionPlus is there from the start; announce it like a plugged one.
    if (!handleWatch(available))
    {
        mSink->remoteConnectionLost();
        return;
    }
    RemoteReport pending;
    timeval pendingTime{};
    bool lost = false;
    while (!mStop.load() && !lost)
    {
        pollfd fds[2] = {{xwii_iface_get_fd(mDevice), POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            lost = true;
            break;
        }
        if (fds[1].revents & POLLIN)
        {
            std::uint64_t count = 0;
            ssize_t got = ::read(mWakeFd, &count, sizeof count);
            (void)got;
            if (mStop.load())
                break;
            if (!mLedsWrittenOnce || mWantedLeds.load() != mWrittenLeds)
                applyLeds();
            applyMotionPlusRequest();
        }
        // Dispatch reads only the first ready descriptor, so drain after every poll.
        for (;;)
        {
            xwii_event event;
            std::memset(&event, 0, sizeof event);
            const int result = xwii_iface_dispatch(mDevice, &event, sizeof event);
            if (result == -EAGAIN)
                break;
            if (result != 0)
            {
                lost = true;
                break;
            }
            float raw[3];
            RemoteReport next = pending;
            next.hasButtons = next.hasAccel = next.hasIr = next.hasMotionPlus = false;
            const DeviceEventKind kind = translateDeviceEvent(event, next, raw);
            if (kind == DeviceEventKind::Watch)
            {
                flush(pending);
                if (!handleWatch(available))
                {
                    lost = true;
                    break;
                }
                continue;
            }
            if (kind == DeviceEventKind::Ignored)
                continue;
            // Events of one input report share the driver's time stamp; they make one kit report.
            if (event.time.tv_sec != pendingTime.tv_sec || event.time.tv_usec != pendingTime.tv_usec)
            {
                flush(pending);
                pendingTime = event.time;
            }
            next.hasButtons = next.hasButtons || pending.hasButtons;
            next.hasAccel = next.hasAccel || pending.hasAccel;
            next.hasIr = next.hasIr || pending.hasIr;
            next.hasMotionPlus = pending.hasMotionPlus;
            pending = next;
            if (kind == DeviceEventKind::MotionPlus && mMotionPlusOpen)
            {
                if (mBias.add(monotonicSeconds(), raw))
                {
                    if (!mMotionPlusEnabledSent)
                    {
                        mMotionPlusEnabledSent = true;
                        mSink->remoteMotionPlusEnabled();
                    }
                    mBias.correct(raw, pending.motionPlus);
                    pending.hasMotionPlus = true;
                }
            }
        }
        if (!lost)
            flush(pending);
    }
    if (lost)
    {
        flush(pending);
        mSink->remoteConnectionLost();
    }
}
