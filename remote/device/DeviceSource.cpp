#include "remote/device/DeviceSource.h"

#include "remote/device/DeviceSetUp.h"

#include "remote/kit/Wiimote.h"
#include "system/ErrnoText.h"

#include <xwiimote.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
bool stillDetecting(const std::string& type)
{
    // hid-wiimote-core.c: the device type is "pending" until the detection worker runs, and "unknown" while
    // wiimote_init_detect() asks the remote for its status and extension (:872); only wiimote_modules_load()
    // registers the input devices and then sets the type (:662-668), which wiimote_dev_show() prints (:1720-1723).
    return type == "pending" || type == "unknown";
}

void pause50ms()
{
    usleep(50000);
}

bool isDataEvent(unsigned type)
{
    return type == XWII_EVENT_KEY || type == XWII_EVENT_ACCEL || type == XWII_EVENT_IR ||
           type == XWII_EVENT_MOTION_PLUS;
}

} // namespace

long long DeviceSource::stampMicroseconds(const xwii_event& event)
{
    return static_cast<long long>(event.time.tv_sec) * 1000000 + event.time.tv_usec;
}

std::string DeviceSource::errorText(int negativeErrno)
{
    return errnoText(negativeErrno < 0 ? -negativeErrno : negativeErrno);
}

void DeviceSource::logLine(const std::string& text)
{
    std::fprintf(stderr, "zelvane: %s\n", text.c_str());
}

// The motor is written through the core interface's descriptor, so the core is opened for writing where the udev
// rule allows it; without write access, for reading alone (everything but the motor works).
int DeviceSource::openCore(XwiiRemote& device)
{
    int result = device.open(XWII_IFACE_CORE | XWII_IFACE_WRITABLE);
    if (!(device.opened() & XWII_IFACE_CORE))
        result = device.open(XWII_IFACE_CORE);
    return result;
}

DeviceSource::DeviceSource(std::unique_ptr<XwiiBus> bus, std::string calibrationFolder)
    : mBus(std::move(bus)), mCalibrationFolder(std::move(calibrationFolder))
{
}

DeviceSource::~DeviceSource()
{
    close();
}

std::unique_ptr<XwiiRemote> DeviceSource::connect(const std::string& path, std::string& refusal)
{
    int error = 0;
    std::unique_ptr<XwiiRemote> device = mBus->make(path, error);
    if (!device)
    {
        refusal = path + ": " + errorText(error);
        return nullptr;
    }
    const double deadline = monotonicSeconds() + kDetectSeconds;
    std::string type = device->devType();
    bool waited = false;
    while (stillDetecting(type) && monotonicSeconds() < deadline)
    {
        pause50ms();
        type = device->devType();
        waited = true;
    }
    if (stillDetecting(type))
    {
        refusal = path + ": the driver is still detecting the remote";
        return nullptr;
    }
    if (type == "balanceboard" || type == "procontroller")
        return nullptr;
    for (;;)
    {
        if (waited)
        {
            // The handle read the device's input devices when it was made (lib/core.c:348), before the driver had
            // registered them: take a fresh one.
            device = mBus->make(path, error);
            if (!device)
            {
                refusal = path + ": " + errorText(error);
                return nullptr;
            }
        }
        const int result = openCore(*device);
        if (device->opened() & XWII_IFACE_CORE)
            return device;
        // Right after detection udev may still be giving the new device nodes to the person at the seat.
        if (waited && (result == -EACCES || result == -ENODEV) && monotonicSeconds() < deadline)
        {
            pause50ms();
            continue;
        }
        refusal = path + ": " + errorText(result);
        return nullptr;
    }
}

bool DeviceSource::open(RemoteInputSink& sink)
{
    close();
    mFailure.clear();
    if (!openFirstDevice())
        return false;
    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeFd < 0)
    {
        mFailure = std::string("cannot create an event descriptor: ") + errnoText(errno);
        mDevice.reset();
        return false;
    }
    mSink = &sink;
    resetReadingState();
    loadStoredCalibration();

    startSetUpHelper();
    mLoopEnded = false;
    {
        // Requests made while closed are dropped.
        std::lock_guard<std::mutex> lock(mRumbleMutex);
        mRumbleRequests = RumbleRequests();
        mRumbleTaken = true;
    }
    return startReading();
}

bool DeviceSource::openFirstDevice()
{
    std::vector<std::string> paths;
    if (!mBus->list(paths))
    {
        mFailure = "cannot list devices (is udev available?)";
        return false;
    }
    std::string refusals;
    for (const std::string& path : paths)
    {
        std::string refusal;
        mDevice = connect(path, refusal);
        if (mDevice)
        {
            mPath = path;
            break;
        }
        if (!refusal.empty())
            refusals += " " + refusal + ";";
    }
    if (!mDevice)
    {
        mFailure =
            paths.empty() ? "no Wii Remote is known to the kernel driver" : "no Wii Remote could be opened:" + refusals;
        return false;
    }
    return true;
}

void DeviceSource::resetReadingState()
{
    mStop = false;
    mLedsRequested = false;
    mConnection = DeviceConnection();
    mConnection.lastEventAt = clockNow();
    mClosed.clear();
}

void DeviceSource::startSetUpHelper()
{
    mHelper = std::make_shared<DeviceSetUp>();
    mHelper->retrySeconds = kRetrySeconds;
    mHelper->bus = mBus;
    mHelper->path = mPath;
    int error = 0;
    mHelper->handle = mBus->make(mPath, error);
    mHelper->readerFd = mWakeFd;
    mHelper->batterySeconds = mBatterySeconds;
    mHelper->onCaller = static_cast<bool>(mClock);
    // Asked before the set-up thread starts, so that its first turn sets them up rather than reading the battery.
    requestInterfaces();
}

bool DeviceSource::startReading()
{
    if (mClock)
    {
        mLoopEnded = !beginLoop();
        if (mLoopEnded)
            reportLoss();
        else
            step();
        return true;
    }
    mHelperThread = std::thread([helper = mHelper] { helper->run(); });
    mThread = std::thread(&DeviceSource::run, this);
    return true;
}

void DeviceSource::runOnCaller(std::function<double()> clock)
{
    mClock = std::move(clock);
}

bool DeviceSource::step()
{
    if (!mClock || mLoopEnded || mSink == nullptr)
        return false;
    // The set-ups asked for in the last pass are done by now, as the set-up thread would have done them.
    mHelper->runDue();
    bool lost = false;
    if (!pass(true, lost) || lost)
    {
        mLoopEnded = true;
        if (lost)
            reportLoss();
        return false;
    }
    mHelper->runDue();
    return true;
}

void DeviceSource::stopHelper()
{
    if (!mHelper)
        return;
    if (!mHelperThread.joinable())
    {
        mHelper.reset(); // it ran within the loop's passes
        return;
    }
    std::unique_lock<std::mutex> lock(mHelper->mutex);
    mHelper->stop = true;
    mHelper->readerFd = -1;
    mHelper->changed.notify_all();
    // A set-up under way cannot be interrupted (the driver waits for the remote): do not wait for it.
    const bool exited = mHelper->changed.wait_for(lock, std::chrono::duration<double>(kCloseWaitSeconds),
                                                  [&] { return mHelper->exited; });
    lock.unlock();
    if (exited)
        mHelperThread.join();
    else
        mHelperThread.detach();
    mHelper.reset();
}

void DeviceSource::close()
{
    {
        std::lock_guard<std::mutex> lock(mRumbleMutex);
        mRumbleTaken = false;
    }
    if (mThread.joinable())
    {
        mStop = true;
        wake();
        mThread.join();
        // The motor is left off; a lost remote has nothing left to switch.
        if (mConnection.motorMayRun && !mConnection.lost)
            writeMotor(false);
    }
    stopHelper();
    if (mWakeFd >= 0)
    {
        ::close(mWakeFd);
        mWakeFd = -1;
    }
    mDevice.reset();
    mSink = nullptr;
}

void DeviceSource::setLeds(unsigned bits)
{
    mWantedLeds = bits;
    mLedsRequested = true;
    wake();
}

void DeviceSource::enableMotionPlus()
{
    if (!mMotionPlusWanted.exchange(true))
        wake();
}

void DeviceSource::rumble(double seconds)
{
    // Woken under the lock: `close` stops taking requests before it closes the wake descriptor.
    std::lock_guard<std::mutex> lock(mRumbleMutex);
    if (!mRumbleTaken)
        return;
    mRumbleRequests.add(seconds);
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

void DeviceSource::deliver()
{
    for (const RemoteReport& report : mClosed)
    {
        if (report.hasMotionPlus && mConnection.motionPlusRatesLive &&
            mConnection.gyroSign.add(report.t, report.accel, report.motionPlus))
        {
            std::fprintf(stderr, "Zelvane: remote gyroscope sign corrected\n");
            mSink->remoteLogLine("remote gyroscope sign corrected");
            if (!mConnection.calibrationFile.empty())
                mHelper->save({mConnection.calibrationFile, mConnection.address, mConnection.learner.poses(),
                               mConnection.learner.calibration(), mConnection.gyroSign.sign()});
        }
        mSink->remoteReport(report);
    }
    mClosed.clear();
}

void DeviceSource::process(const xwii_event& input, double time, double receivedAt, bool& lost)
{
    xwii_event event = input;
    if (event.type == XWII_EVENT_ACCEL || event.type == XWII_EVENT_IR)
        repairAxes(event, receivedAt);
    if (event.type == XWII_EVENT_ACCEL)
        learnCalibration(event, time);
    float raw[3];
    const DeviceEventKind kind = mConnection.assembler.add(event, time, receivedAt, mClosed, raw);
    if (kind == DeviceEventKind::MotionPlus && mConnection.motionPlusOpen)
    {
        mConnection.lastMotionPlusAt = receivedAt;
        if (mConnection.motionPlusQuiet)
        {
            mConnection.motionPlusQuiet = false;
            updateCarriedParts();
        }
        if (mConnection.bias.add(time, raw))
        {
            if (!mConnection.motionPlusEnabledSent)
            {
                mConnection.motionPlusEnabledSent = true;
                mSink->remoteMotionPlusEnabled();
            }
            float rates[3];
            mConnection.bias.correct(raw, rates);
            for (float& rate : rates)
                rate *= static_cast<float>(mConnection.gyroSign.sign());
            mConnection.assembler.setMotionPlusRates(rates);
            mConnection.motionPlusRatesLive = true;
        }
    }
    else if (kind == DeviceEventKind::Gone)
    {
        // The library closed the interfaces without a hang-up or WATCH: nothing more will come.
        lost = true;
        return;
    }
    // The last part the driver sends of a report is in: nothing more can come for it.
    if (mConnection.assembler.complete())
        mConnection.assembler.close(mClosed);
    deliver();
}

void DeviceSource::run()
{
    if (!beginLoop())
    {
        reportLoss();
        return;
    }
    bool lost = false;
    while (!mStop.load() && !lost)
    {
        // Every wait of ours is on the monotonic clock, to the nanosecond.
        const double now = clockNow();
        // Whatever falls due without an event bounds the wait: a report's window, a MotionPlus silence, a retry,
        // the end of a pulse.
        const double deadline = nextDeadline(now);
        // Until the remote sends, another thread wakes us or the deadline passes.
        const WaitEnd waited = waitForEvents(now, deadline);
        if (waited == WaitEnd::Interrupted)
            continue;
        if (waited == WaitEnd::Failed)
        {
            lost = true;
            break;
        }
        if (!pass(waited == WaitEnd::Woken, lost))
            break;
    }
    // A lost remote's last reports go out before the loss.
    if (lost)
        reportLoss();
}

bool DeviceSource::beginLoop()
{
    // Hot-plug events, so that a MotionPlus plugged in later is seen.
    watchHotplug();
    // A built-in MotionPlus is there from the start; announce it like a plugged one.
    return handleWatch();
}

bool DeviceSource::pass(bool woken, bool& lost)
{
    const double now = clockNow();
    // Requests other threads left; `close` ends the loop here.
    if (woken && !takeRequests(now))
        return false;
    // Interfaces the set-up thread has ready for us, and the battery level it read.
    attachReady(now);
    // The LEDs and the motor follow what was asked.
    updateLedsAndMotor(now);
    // Every event the devices hold, before any is processed.
    const DrainResult drain = drainDevices(now);
    lost = drain.failed;
    // The data events on our clock, in the order the driver sent them.
    sortBatch();
    // Reports assembled and handed over as they complete.
    processBatch(drain.receivedAt, lost);
    // Hot-plug and hang-up events, once the batch's data is in.
    processControlEvents(lost);
    if (lost)
        return true;
    // Reports and MotionPlus rates no longer wait for what has stopped coming.
    closeOverdueReport(drain.drainedAt);
    checkMotionPlusSilence(drain.drainedAt);
    releaseSilentButtons(drain.drainedAt);
    deliver();
    return true;
}

bool DeviceSource::rearmWatch()
{
    mDevice->watch();
    if (!(mDevice->opened() & XWII_IFACE_CORE) && (mDevice->available() & XWII_IFACE_CORE))
        openCore(*mDevice);
    return (mDevice->opened() & XWII_IFACE_CORE) != 0;
}

void DeviceSource::watchHotplug()
{
    // Without the watch, a MotionPlus plugged in later is never seen (lib/core.c:413-479 xwii_iface_watch adds the
    // udev monitor whose events become WATCH, :677-729).
    const int watched = mDevice->watch();
    if (watched != 0)
        std::fprintf(stderr,
                     "zelvane: cannot watch the Wii Remote for hotplug events (%s); a MotionPlus plugged in later "
                     "will not be seen\n",
                     errorText(watched).c_str());
}

double DeviceSource::nextDeadline(double now) const
{
    double deadline = -1;
    auto until = [&deadline](double at)
    {
        if (at >= 0 && (deadline < 0 || at < deadline))
            deadline = at;
    };
    if (mConnection.assembler.pending())
        until(mConnection.assembler.windowStart() + DeviceReportAssembler::kWindowSeconds);
    if (mConnection.motionPlusOpen && !mConnection.motionPlusQuiet)
        until(mConnection.lastMotionPlusAt + kMotionPlusSilenceSeconds);
    if (mConnection.assembler.buttons() != 0)
        until(mConnection.lastEventAt + kSilentReleaseSeconds);
    until(mConnection.ledRetryAt);
    until(mConnection.pulse.endsAt(now));
    if (mConnection.reopen != 0)
        until(mConnection.reopenAt);
    return deadline;
}

DeviceSource::WaitEnd DeviceSource::waitForEvents(double now, double deadline)
{
    timespec timeout{};
    if (deadline >= 0)
    {
        const double wait = std::max(0.0, deadline - now);
        timeout.tv_sec = static_cast<time_t>(wait);
        timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
    }
    pollfd fds[2] = {{mDevice->fd(), POLLIN, 0}, {mWakeFd, POLLIN, 0}};
    if (ppoll(fds, 2, deadline >= 0 ? &timeout : nullptr, nullptr) < 0)
        return errno == EINTR ? WaitEnd::Interrupted : WaitEnd::Failed;
    return (fds[1].revents & POLLIN) ? WaitEnd::Woken : WaitEnd::Ready;
}

bool DeviceSource::takeRequests(double now)
{
    std::uint64_t count = 0;
    ssize_t got = ::read(mWakeFd, &count, sizeof count);
    (void)got;
    if (mStop.load())
        return false;
    applyMotionPlusRequest();
    takeRumbleRequests(now);
    return true;
}

void DeviceSource::updateLedsAndMotor(double now)
{
    if (!ledsInSync() && (mConnection.ledRetryAt < 0 || now >= mConnection.ledRetryAt))
        applyLeds(now);
    applyRumble(now);
}

DeviceSource::DrainResult DeviceSource::drainDevices(double now)
{
    // Drain everything first: libxwiimote 2's dispatch reads only the first ready descriptor of epoll's list
    // until it is empty (lib/core.c:1241-1253), and epoll keeps that order, so a backlog comes out one input
    // device after the other. Sorted by the driver's stamps, the events are in the order the driver sent them.
    mBatch.clear();
    mControl.clear();
    DrainResult drain;
    drain.drainedAt = now;
    drain.receivedAt = clockNow();
    for (;;)
    {
        xwii_event event;
        std::memset(&event, 0, sizeof event);
        drain.drainedAt = clockNow();
        const int result = mDevice->dispatch(event);
        if (result == -EAGAIN)
            break;
        if (result == -EPIPE && rearmWatch())
        {
            // The hot-plug monitor's socket failed (a burst of uevents, as a system-wide trigger sends, overflows
            // it; lib/core.c:727), not the remote: watch again, and look at the device for what the lost uevents
            // would have said.
            std::memset(&event, 0, sizeof event);
            event.type = XWII_EVENT_WATCH;
            mControl.push_back(event);
            continue;
        }
        if (result != 0)
        {
            drain.failed = true;
            break;
        }
        mConnection.lastEventAt = drain.drainedAt;
        if (isDataEvent(event.type))
            mBatch.push_back({event, 0});
        else
            mControl.push_back(event);
    }
    return drain;
}

void DeviceSource::sortBatch()
{
    // The stamps are on the real-time clock: put them on the monotonic clock once, here.
    const double before = clockNow();
    const double stampNow = mDevice->stampClockSeconds();
    const double offset = (before + clockNow()) / 2 - stampNow;
    for (Drained& drained : mBatch)
        drained.time = static_cast<double>(drained.event.time.tv_sec) +
                       static_cast<double>(drained.event.time.tv_usec) * 1e-6 + offset;
    std::stable_sort(mBatch.begin(), mBatch.end(),
                     [](const Drained& a, const Drained& b)
                     { return stampMicroseconds(a.event) < stampMicroseconds(b.event); });
}

void DeviceSource::processBatch(double receivedAt, bool& lost)
{
    for (const Drained& drained : mBatch)
    {
        if (mObserver)
            mObserver->driverEvent(drained.event);
        process(drained.event, drained.time, receivedAt, lost);
        if (lost)
            break;
    }
}

void DeviceSource::processControlEvents(bool& lost)
{
    for (const xwii_event& event : mControl)
    {
        if (lost)
            break;
        float raw[3];
        RemoteReport scratch;
        const DeviceEventKind kind = translateDeviceEvent(event, scratch, raw);
        if (kind == DeviceEventKind::Watch)
        {
            mConnection.assembler.close(mClosed);
            deliver();
            lost = !handleWatch();
        }
        else if (kind == DeviceEventKind::Gone)
        {
            lost = true;
        }
    }
}

void DeviceSource::closeOverdueReport(double drainedAt)
{
    // The devices were empty at `drainedAt`: if that was past the report's window, nothing more of it came.
    if (mConnection.assembler.pending() &&
        drainedAt - mConnection.assembler.windowStart() >= DeviceReportAssembler::kWindowSeconds)
        mConnection.assembler.close(mClosed);
}

void DeviceSource::releaseSilentButtons(double drainedAt)
{
    if (mConnection.assembler.buttons() == 0 || drainedAt - mConnection.lastEventAt < kSilentReleaseSeconds)
        return;
    // A held cross-pad key would otherwise keep flying the camera until the kernel gives the remote up.
    logLine("remote silent, buttons released");
    mSink->remoteLogLine("remote silent, buttons released");
    mConnection.assembler.close(mClosed);
    mConnection.assembler.releaseButtons(drainedAt);
    mConnection.assembler.close(mClosed);
}

void DeviceSource::checkMotionPlusSilence(double drainedAt)
{
    if (mConnection.motionPlusOpen && !mConnection.motionPlusQuiet &&
        drainedAt - mConnection.lastMotionPlusAt >= kMotionPlusSilenceSeconds)
    {
        // No sample for a while: reports stop waiting for one, and rates from before the silence are not
        // integrated for ever (the samples stopped while the interface stayed open).
        mConnection.motionPlusQuiet = true;
        updateCarriedParts();
        mConnection.assembler.close(mClosed);
        if (mConnection.motionPlusRatesLive)
        {
            mConnection.motionPlusRatesLive = false;
            mConnection.assembler.zeroMotionPlus(drainedAt);
            mConnection.assembler.close(mClosed);
        }
    }
}

void DeviceSource::reportLoss()
{
    mConnection.lost = true;
    if (mObserver)
        mObserver->gone(mDevice->stampClockSeconds());
    mConnection.assembler.close(mClosed);
    deliver();
    mSink->remoteConnectionLost();
}
