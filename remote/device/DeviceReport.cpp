#include "remote/device/DeviceReport.h"

#include "remote/kit/Wiimote.h"

#include <xwiimote.h>

bool irSlotVisible(const xwii_event_abs& slot)
{
    if (slot.x < 0 || slot.y < 0 || slot.x > 1023 || slot.y > 767)
        return false;
    return !(slot.x == 0 && slot.y == 0);
}

void motionPlusKitRates(const xwii_event_abs& driver, float rates[3])
{
    // The driver's x y z are yaw, roll, pitch, right-handed about the remote's accelerometer axes z, y, x. The kit's
    // turn the orientation about the negative axes (the gyroscope step): negated here, a turn of the hand turns the
    // held object the same way.
    rates[0] = -static_cast<float>(driver.x) / kMotionPlusUnitsPerDegree; // yaw
    rates[1] = -static_cast<float>(driver.z) / kMotionPlusUnitsPerDegree; // pitch
    rates[2] = -static_cast<float>(driver.y) / kMotionPlusUnitsPerDegree; // roll
}

DeviceEventKind translateDeviceEvent(const xwii_event& event, RemoteReport& report, float rawRates[3],
                                     const AccelCalibration& calibration)
{
    if (event.type == kXwiiEventGone)
        return DeviceEventKind::Gone;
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
    {
        const std::int32_t counts[3] = {event.v.abs[0].x, event.v.abs[0].y, event.v.abs[0].z};
        for (int i = 0; i < 3; ++i)
            report.accel[i] = (static_cast<float>(counts[i]) - calibration.zero[i]) / calibration.countsPerG[i];
        report.hasAccel = true;
        return DeviceEventKind::Report;
    }
    case XWII_EVENT_IR:
        for (int i = 0; i < 4; ++i)
        {
            const xwii_event_abs& abs = event.v.abs[i];
            const bool visible = irSlotVisible(abs);
            report.ir[i].visible = visible;
            if (visible)
            {
                report.ir[i].rawX = abs.x;
                report.ir[i].rawY = abs.y;
            }
        }
        report.hasIr = true;
        return DeviceEventKind::Report;
    case XWII_EVENT_MOTION_PLUS:
        motionPlusKitRates(event.v.abs[0], rawRates);
        return DeviceEventKind::MotionPlus;
    case XWII_EVENT_WATCH:
        return DeviceEventKind::Watch;
    default:
        return DeviceEventKind::Ignored;
    }
}

namespace
{
int partIndex(unsigned type)
{
    switch (type)
    {
    case XWII_EVENT_KEY:
        return 0;
    case XWII_EVENT_ACCEL:
        return 1;
    case XWII_EVENT_IR:
        return 2;
    case XWII_EVENT_MOTION_PLUS:
        return 3;
    default:
        return -1;
    }
}
} // namespace

DeviceEventKind DeviceReportAssembler::add(const xwii_event& event, double time, double receivedAt,
                                           std::vector<RemoteReport>& closed, float rawRates[3])
{
    const int index = partIndex(event.type);
    if (index < 0)
    {
        RemoteReport scratch;
        return translateDeviceEvent(event, scratch, rawRates, mCalibration);
    }
    const unsigned part = 1u << index;
    // evdev stamps all events of one SYN alike (several keys of one report share a stamp).
    const long long stamp = static_cast<long long>(event.time.tv_sec) * 1000000 + event.time.tv_usec;
    if (mParts != 0)
    {
        const bool partAgain = (mParts & part) != 0 && mPartStamp[index] != stamp;
        const bool late = time - mFirstTime > kWindowSeconds || time < mFirstTime;
        if (partAgain || late)
            close(closed);
    }
    RemoteReport next = mReport;
    const DeviceEventKind kind = translateDeviceEvent(event, next, rawRates, mCalibration);
    if (kind != DeviceEventKind::Report && kind != DeviceEventKind::MotionPlus)
        return kind;
    if (mParts == 0 && !mForceReport)
        next.t = receivedAt;
    if (mParts == 0)
        mFirstTime = time;
    mParts |= part;
    mSeen |= part;
    mPartStamp[index] = stamp;
    mReport = next;
    return kind;
}

bool DeviceReportAssembler::complete() const
{
    // The highest carried part is the last the driver sends of a report.
    unsigned last = PartMotionPlus;
    while ((mCarried & last) == 0)
        last >>= 1;
    return (mParts & last) != 0;
}

void DeviceReportAssembler::seed(const xwii_event& event)
{
    const int index = partIndex(event.type);
    if (index != 1 && index != 2)
        return;
    float raw[3];
    const bool hadAccel = mReport.hasAccel, hadIr = mReport.hasIr;
    translateDeviceEvent(event, mReport, raw, mCalibration);
    mReport.hasAccel = hadAccel;
    mReport.hasIr = hadIr;
    mSeen |= 1u << index;
}

void DeviceReportAssembler::setMotionPlusRates(const float rates[3])
{
    for (int i = 0; i < 3; ++i)
        mReport.motionPlus[i] = rates[i];
    mReport.hasMotionPlus = true;
}

void DeviceReportAssembler::zeroMotionPlus(double now)
{
    if (!pending())
        mReport.t = now;
    const float zero[3] = {0, 0, 0};
    setMotionPlusRates(zero);
    mForceReport = true;
}

void DeviceReportAssembler::setButtons(std::uint16_t buttons, double now)
{
    if (pending())
    {
        mReport.buttons = buttons;
        mReport.hasButtons = true;
        return;
    }
    if (buttons == mReport.buttons)
        return;
    mReport.t = now;
    mReport.buttons = buttons;
    mReport.hasButtons = true;
    mForceReport = true;
}

void DeviceReportAssembler::close(std::vector<RemoteReport>& closed)
{
    if (!pending())
        return;
    RemoteReport report = mReport;
    report.hasButtons = true;
    // A part the remote sends with every report but that has never reported has no value to carry yet; a report
    // of zeroed rates alone came from no Bluetooth report and renews nothing else.
    const unsigned carried = mParts != 0 ? mCarried & mSeen : 0u;
    report.hasAccel = report.hasAccel || (carried & PartAccel) != 0;
    report.hasIr = report.hasIr || (carried & PartIr) != 0;
    closed.push_back(report);
    mReport.hasButtons = mReport.hasAccel = mReport.hasIr = mReport.hasMotionPlus = false;
    mParts = 0;
    mForceReport = false;
}

void StaleAxes::start(const xwii_event_abs* kernel, int slots, const xwii_event_abs* cache)
{
    *this = StaleAxes();
    for (int i = 0; i < slots && i < 4; ++i)
    {
        const int now[3] = {kernel[i].x, kernel[i].y, kernel[i].z};
        const int cached[3] = {cache ? cache[i].x : 0, cache ? cache[i].y : 0, cache ? cache[i].z : 0};
        for (int k = 0; k < 3; ++k)
        {
            mKernel[i][k] = now[k];
            mCache[i][k] = cached[k];
            mStale[i][k] = now[k] != cached[k];
        }
    }
}

bool StaleAxes::any() const
{
    for (const auto& slot : mStale)
        for (bool stale : slot)
            if (stale)
                return true;
    return false;
}

void StaleAxes::apply(xwii_event_abs* values, int slots, const KernelReader& readKernel)
{
    bool asked = false;
    for (int i = 0; i < slots && i < 4; ++i)
    {
        std::int32_t* axes[3] = {&values[i].x, &values[i].y, &values[i].z};
        for (int k = 0; k < 3; ++k)
        {
            if (!mStale[i][k])
                continue;
            if (*axes[k] != mCache[i][k])
            {
                // The library's cache took a value the kernel sent: right from now on.
                mStale[i][k] = false;
                continue;
            }
            if (!asked)
            {
                asked = true;
                xwii_event_abs kernel[4] = {};
                if (readKernel && readKernel(kernel))
                    for (int s = 0; s < 4; ++s)
                    {
                        mKernel[s][0] = kernel[s].x;
                        mKernel[s][1] = kernel[s].y;
                        mKernel[s][2] = kernel[s].z;
                    }
            }
            // The kernel holding the cached value means the cache is right again (any change still queued
            // reaches the cache as the library reads it).
            if (mKernel[i][k] == mCache[i][k])
                mStale[i][k] = false;
            else
                *axes[k] = mKernel[i][k];
        }
    }
}

std::uint16_t heldKitButtons(std::uint32_t heldKeys)
{
    RemoteReport report;
    float raw[3];
    for (unsigned code = 0; code < 32; ++code)
    {
        if ((heldKeys & (1u << code)) == 0)
            continue;
        xwii_event event{};
        event.type = XWII_EVENT_KEY;
        event.v.key.code = code;
        event.v.key.state = 1;
        translateDeviceEvent(event, report, raw);
    }
    return report.buttons;
}
