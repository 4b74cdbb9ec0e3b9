// The device source's side of one connection: the stored calibration, the LEDs and the motor, the axes the
// library's caches got wrong, and the interfaces as the set-up thread brings them and the hot-plug watch changes
// them. The reading loop that calls these is in DeviceSource.cpp.

#include "remote/device/DeviceSetUp.h"
#include "remote/device/DeviceSource.h"

#include "remote/kit/Wiimote.h"

#include <xwiimote.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

void DeviceSource::loadStoredCalibration()
{
    mConnection.address = mDevice->address();
    mConnection.calibrationFile.clear();
    std::vector<AccelCalibrationLearner::Pose> poses;
    int gyroSign = 1;
    if (!mCalibrationFolder.empty() && !mConnection.address.empty())
    {
        mConnection.calibrationFile = calibrationPath(mCalibrationFolder, mConnection.address);
        std::string error;
        poses = ::loadCalibration(mConnection.calibrationFile, error, &gyroSign);
        if (!error.empty())
            std::fprintf(stderr, "zelvane: %s; the accelerometer calibration is learnt anew\n", error.c_str());
    }
    mConnection.learner = AccelCalibrationLearner();
    mConnection.learner.setPoses(std::move(poses));
    // Another remote may connect: its MotionPlus's sense is its own.
    mConnection.gyroSign = GyroSignCheck();
    mConnection.gyroSign.setSign(gyroSign);
    mConnection.assembler.setCalibration(mConnection.learner.calibration());
}

void DeviceSource::learnCalibration(const xwii_event& event, double time)
{
    const int counts[3] = {event.v.abs[0].x, event.v.abs[0].y, event.v.abs[0].z};
    if (!mConnection.learner.add(time, counts))
        return;
    mConnection.assembler.setCalibration(mConnection.learner.calibration());
    if (!mConnection.calibrationFile.empty())
        mHelper->save({mConnection.calibrationFile, mConnection.address, mConnection.learner.poses(),
                       mConnection.learner.calibration(), mConnection.gyroSign.sign()});
}

void DeviceSource::notice(const std::string& panel, const std::string& log)
{
    if (!log.empty())
        logLine(log);
    mSink->remoteNotice(panel);
}

bool DeviceSource::ledsInSync() const
{
    if (!mLedsRequested.load())
        return true;
    return mConnection.ledKnown == 0xF && mConnection.ledState == (mWantedLeds.load() & 0xFu);
}

void DeviceSource::applyLeds(double now)
{
    const unsigned wanted = mWantedLeds.load();
    bool failed = false;
    for (unsigned i = 0; i < 4; ++i)
    {
        const unsigned bit = 1u << i;
        const bool on = (wanted & bit) != 0;
        if ((mConnection.ledKnown & bit) != 0 && on == ((mConnection.ledState & bit) != 0))
            continue;
        if (mDevice->setLed(i + 1, on) != 0)
        {
            // Only a successful write counts: the udev rule may give us the LEDs later (at install time).
            mConnection.ledKnown &= ~bit;
            failed = true;
            continue;
        }
        mConnection.ledKnown |= bit;
        mConnection.ledState = on ? (mConnection.ledState | bit) : (mConnection.ledState & ~bit);
    }
    mConnection.ledRetryAt = failed ? now + kRetrySeconds : -1;
    if (failed && !mLedWarningShown)
    {
        // LEDs need write access to sysfs; the remote works without them.
        std::fprintf(stderr, "zelvane: cannot set the Wii Remote's LEDs (see the udev rule); carrying on, trying "
                             "again every second\n");
        mLedWarningShown = true;
    }
}

void DeviceSource::applyMotionPlusRequest()
{
    if (!mMotionPlusWanted.exchange(false) || mConnection.motionPlusOpen)
        return;
    if (!(mDevice->available() & XWII_IFACE_MOTION_PLUS) || (mConnection.requested & XWII_IFACE_MOTION_PLUS))
        return;
    mConnection.requested |= XWII_IFACE_MOTION_PLUS;
    mHelper->request(XWII_IFACE_MOTION_PLUS);
}

void DeviceSource::takeRumbleRequests(double now)
{
    std::lock_guard<std::mutex> lock(mRumbleMutex);
    mRumbleRequests.applyTo(mConnection.pulse, now);
}

void DeviceSource::applyRumble(double now)
{
    const bool on = mConnection.pulse.on(now);
    if (on == mConnection.motorOn)
        return;
    // Asked once per change: a motor that cannot be written is asked again only when a pulse starts or ends.
    mConnection.motorOn = on;
    writeMotor(on);
}

void DeviceSource::writeMotor(bool on)
{
    const int result = mDevice->rumble(on);
    if (result == 0)
    {
        mConnection.motorMayRun = on;
        return;
    }
    if (mConnection.rumbleWarned)
        return;
    mConnection.rumbleWarned = true;
    // Without the udev rule the core is open for reading alone: the library's write to it fails with EBADF (and
    // with ENODEV when it has no core descriptor at all).
    const bool noAccess = result == -ENODEV || result == -EBADF;
    const std::string why = noAccess ? "no write access to its input device; see the udev rule" : errorText(result);
    logLine("the Wii Remote cannot rumble (" + why + "); carrying on without it");
}

namespace
{
int axisIndex(unsigned interface)
{
    return interface == XWII_IFACE_IR ? 1 : 0;
}

int slotCount(unsigned interface)
{
    return interface == XWII_IFACE_IR ? 4 : 1;
}

// An IR slot with no dot in the kernel nor in the library's cache (a fresh cache reads (0, 0), the kernel
// (1023, 1023)) reads the same in the reports whichever is shown: it is taken as agreeing, so that an empty slot
// does not ask the kernel on every event until a dot comes.
void startStale(StaleAxes& stale, unsigned interface, const xwii_event_abs* kernel, const xwii_event_abs* cache)
{
    xwii_event_abs seen[4];
    std::memcpy(seen, cache, sizeof seen);
    if (interface == XWII_IFACE_IR)
        for (int i = 0; i < 4; ++i)
            if (!irSlotVisible(kernel[i]) && !irSlotVisible(seen[i]))
                seen[i] = kernel[i];
    stale.start(kernel, slotCount(interface), seen);
}

// The assembler carries the kernel's values from here on, as if the interface had just sent them.
void seedAssembler(DeviceReportAssembler& assembler, unsigned interface, const xwii_event_abs (&values)[4])
{
    xwii_event event;
    std::memset(&event, 0, sizeof event);
    std::memcpy(event.v.abs, values, sizeof values);
    event.type = interface == XWII_IFACE_IR ? XWII_EVENT_IR : XWII_EVENT_ACCEL;
    assembler.seed(event);
}
} // namespace

void DeviceSource::seedAxes(unsigned interface)
{
    xwii_event_abs values[4];
    std::memset(values, 0, sizeof values);
    if (!mDevice->currentAxes(interface, values))
        return;
    const int index = axisIndex(interface);
    // The library's cache starts at zero with the interface.
    std::memset(mConnection.libraryCache[index], 0, sizeof mConnection.libraryCache[index]);
    startStale(mConnection.stale[index], interface, values, mConnection.libraryCache[index]);
    seedAssembler(mConnection.assembler, interface, values);
}

void DeviceSource::readKernelState(double receivedAt)
{
    for (unsigned interface : {static_cast<unsigned>(XWII_IFACE_ACCEL), static_cast<unsigned>(XWII_IFACE_IR)})
    {
        xwii_event_abs values[4];
        std::memset(values, 0, sizeof values);
        if (!(mDevice->opened() & interface) || !mDevice->currentAxes(interface, values))
            continue;
        const int index = axisIndex(interface);
        startStale(mConnection.stale[index], interface, values, mConnection.libraryCache[index]);
        seedAssembler(mConnection.assembler, interface, values);
    }
    // Key events carry no state of the others: a press or release dropped with the buffer is lost for good.
    std::uint32_t held = 0;
    if (mDevice->currentKeys(held))
        mConnection.assembler.setButtons(heldKitButtons(held), receivedAt);
}

void DeviceSource::repairAxes(xwii_event& event, double receivedAt)
{
    const unsigned interface = event.type == XWII_EVENT_IR ? XWII_IFACE_IR : XWII_IFACE_ACCEL;
    const int index = axisIndex(interface);
    std::memcpy(mConnection.libraryCache[index], event.v.abs, sizeof mConnection.libraryCache[index]);
    if (checkOverflow(event))
        readKernelState(receivedAt);
    mConnection.stale[index].apply(event.v.abs, slotCount(interface),
                                   [this, interface](xwii_event_abs* values)
                                   { return mDevice->currentAxes(interface, values); });
}

void DeviceSource::requestInterfaces()
{
    const unsigned missing =
        (XWII_IFACE_ACCEL | XWII_IFACE_IR) & ~mDevice->opened() & ~mConnection.reopen & ~mConnection.requested;
    if (missing == 0)
        return;
    mConnection.requested |= missing;
    mHelper->request(missing);
}

void DeviceSource::attachReady(double now)
{
    unsigned ready = 0;
    int battery = -1;
    {
        std::lock_guard<std::mutex> lock(mHelper->mutex);
        ready = mHelper->ready;
        mHelper->ready = 0;
        battery = mHelper->battery;
        mHelper->battery = -1;
        mConnection.failed = mHelper->failed;
        if (mHelper->failed != 0)
            mConnection.failedError = mHelper->error;
    }
    if (battery >= 0)
    {
        if (mObserver)
            mObserver->battery(mDevice->stampClockSeconds(), battery);
        mSink->remoteBattery(battery);
    }
    if (mConnection.reopen != 0 && now >= mConnection.reopenAt)
    {
        mConnection.requested |= mConnection.reopen;
        mHelper->request(mConnection.reopen);
        mConnection.reopen = 0;
    }
    for (unsigned interface : DeviceSetUp::kSetUp)
    {
        if ((ready & interface) == 0)
            continue;
        mConnection.requested &= ~interface;
        if (mDevice->opened() & interface)
        {
            mHelper->released(interface);
            continue;
        }
        // The set-up thread has it open, so the kernel has the device running: this open returns at once.
        const int result = mDevice->open(interface);
        const bool open = (mDevice->opened() & interface) != 0;
        mHelper->released(interface);
        if (!open)
        {
            mConnection.failedError = result != 0 ? result : -ENODEV;
            mConnection.reopen |= interface;
            mConnection.reopenAt = now + kRetrySeconds;
            continue;
        }
        if (interface == XWII_IFACE_MOTION_PLUS)
        {
            mConnection.motionPlusOpen = true;
            mConnection.motionPlusEnabledSent = false;
            mConnection.motionPlusRatesLive = false;
            mConnection.motionPlusQuiet = false;
            mConnection.lastMotionPlusAt = now;
            // Timed by the driver's stamps from the first sample, which follows the switch-on by a few hundred ms.
            mConnection.bias.restart(-1);
        }
        else
        {
            seedAxes(interface);
            mConnection.lastStamp[interface == XWII_IFACE_ACCEL ? 0 : 1] = -1;
        }
    }
    updateCarriedParts();
    updateMissing();
}

void DeviceSource::updateCarriedParts()
{
    const unsigned opened = mDevice->opened();
    mConnection.assembler.setCarriedParts(
        ((opened & XWII_IFACE_ACCEL) ? PartAccel : 0u) | ((opened & XWII_IFACE_IR) ? PartIr : 0u) |
        (mConnection.motionPlusOpen && !mConnection.motionPlusQuiet ? PartMotionPlus : 0u));
}

void DeviceSource::updateMissing()
{
    const unsigned missing =
        (XWII_IFACE_ACCEL | XWII_IFACE_IR) & (mConnection.failed | mConnection.reopen) & ~mDevice->opened();
    if (missing == mConnection.missingTold)
        return;
    mConnection.missingTold = missing;
    if (missing == 0)
    {
        notice("", "the Wii Remote's accelerometer and IR camera are on now");
        return;
    }
    const std::string why = errorText(mConnection.failedError);
    if (missing == (XWII_IFACE_ACCEL | XWII_IFACE_IR))
        notice("No accelerometer, no IR camera: retrying",
               "the Wii Remote's accelerometer and IR camera could not be switched on (" + why +
                   "); without them there is no pointer and no orientation. Trying again every second.");
    else if (missing == XWII_IFACE_IR)
        notice("No IR camera (no pointer): retrying", "the Wii Remote's IR camera could not be switched on (" + why +
                                                          "); the pointer cannot move. Trying again every second.");
    else
        notice("No accelerometer: retrying",
               "the Wii Remote's accelerometer could not be switched on (" + why +
                   "); orientation and hand movement are missing. Trying again every second.");
}

bool DeviceSource::handleWatch()
{
    const unsigned available = mDevice->available();
    unsigned opened = mDevice->opened();
    if (!(opened & XWII_IFACE_CORE) && (available & XWII_IFACE_CORE))
    {
        openCore(*mDevice);
        opened = mDevice->opened();
    }
    if (!(opened & XWII_IFACE_CORE))
        return false;
    requestInterfaces();

    if (available & XWII_IFACE_MOTION_PLUS)
    {
        if (!mConnection.motionPlusAnnounced)
        {
            mConnection.motionPlusAnnounced = true;
            if (mObserver)
                mObserver->motionPlusAppeared(mDevice->stampClockSeconds());
            mSink->remoteMotionPlusDetected();
        }
        else if (mConnection.motionPlusOpen && !(opened & XWII_IFACE_MOTION_PLUS))
        {
            // The library closed it (a read error or the extension re-plugged). Its last rates are stale while
            // the bias is learnt anew: zero them at once.
            mConnection.motionPlusOpen = false;
            mConnection.motionPlusRatesLive = false;
            updateCarriedParts();
            mConnection.assembler.zeroMotionPlus(clockNow());
            mConnection.assembler.close(mClosed);
            deliver();
            mMotionPlusWanted = true;
            applyMotionPlusRequest();
        }
    }
    else if (mConnection.motionPlusAnnounced)
    {
        if (mConnection.motionPlusOpen)
            mDevice->close(XWII_IFACE_MOTION_PLUS);
        mHelper->cancel(XWII_IFACE_MOTION_PLUS);
        mConnection.requested &= ~XWII_IFACE_MOTION_PLUS;
        mConnection.motionPlusAnnounced = false;
        mConnection.motionPlusOpen = false;
        mConnection.motionPlusRatesLive = false;
        mSink->remoteMotionPlusRemoved();
    }
    updateCarriedParts();
    updateMissing();
    return true;
}

bool DeviceSource::checkOverflow(const xwii_event& event)
{
    // When a client's buffer overflows, evdev drops what is queued and leaves SYN_DROPPED followed by the newest
    // event, both with that event's stamp (evdev.c __pass_event). libxwiimote 2 takes the SYN_DROPPED for an
    // ordinary SYN and sends its cached axes (lib/core.c:843-849, :885-891), so two events of one input device
    // with one stamp mean an overflow: the changes dropped with it never reach the library's cache. Ask the
    // kernel for every axis and key instead.
    const bool ir = event.type == XWII_EVENT_IR;
    long long& last = mConnection.lastStamp[ir ? 1 : 0];
    const long long stamp = stampMicroseconds(event);
    const bool overflowed = stamp == last;
    last = stamp;
    if (overflowed && !mConnection.overflowTold)
    {
        std::fprintf(stderr, "zelvane: the Wii Remote's events came faster than they were read; its current state "
                             "is read again\n");
        mConnection.overflowTold = true;
    }
    return overflowed;
}
