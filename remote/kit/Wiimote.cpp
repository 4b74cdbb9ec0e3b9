#include "remote/kit/Wiimote.h"

#include <chrono>
#include <utility>

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

wiimote::wiimote(std::unique_ptr<RemoteSource> source) : mSource(std::move(source)) {}

wiimote::~wiimote()
{
    disconnect();
}

void wiimote::setChangeHandler(ChangeHandler handler, unsigned triggerMask)
{
    mHandler = std::move(handler);
    mTriggerMask = triggerMask;
}

bool wiimote::connectFirstRemote()
{
    if (mConnected.load())
        return true;
    // A finished session (lost connection) may still own a stopped thread.
    mSource->close();
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        mLive = wiimote_state();
        mGravity = GravityEstimate();
        mNotice.clear();
    }
    mSnapshot = wiimote_state();
    mMotionPlusDetected = false;
    mMotionPlusEnabled = false;
    mLedBits = 0;
    mPendingChanges = 0;
    mReportType = ReportType::IN_BUTTONS;
    // Connected before the source starts, so that a loss reported at once is not overwritten.
    mConnected = true;
    if (!mSource->open(*this))
    {
        mConnected = false;
        return false;
    }
    return true;
}

void wiimote::selectReportType(ReportType type, bool /*continuous*/)
{
    if (!mConnected.load())
        return;
    mReportType = type;
}

void wiimote::updateSnapshot()
{
    std::lock_guard<std::mutex> lock(mLiveMutex);
    mSnapshot = mLive;
}

void wiimote::activateMotionPlus()
{
    if (!mConnected.load() || !mMotionPlusDetected.load() || mMotionPlusEnabled.load())
        return;
    // The source switches it on in the background; asking again while it works is harmless.
    mSource->enableMotionPlus();
}

void wiimote::showLeds(unsigned bits)
{
    if (!mConnected.load())
        return;
    bits &= 0xF;
    if (mLedBits.exchange(bits) == bits)
        return;
    mSource->setLeds(bits);
    mPendingChanges.fetch_or(RemoteLedsChanged);
}

void wiimote::rumble(double seconds)
{
    if (mConnected.load() && seconds > 0)
        mSource->rumble(seconds);
}

void wiimote::stopRumble()
{
    if (mConnected.load())
        mSource->rumble(0);
}

void wiimote::disconnect()
{
    mSource->close();
    mConnected = false;
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        mLive = wiimote_state();
        mGravity = GravityEstimate();
    }
    mSnapshot = wiimote_state();
}

std::string wiimote::connectFailure() const
{
    return mSource->failureReason();
}

void wiimote::remoteReport(const RemoteReport& report)
{
    unsigned changed = 0;
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        wiimote_state& s = mLive;
        if (report.hasButtons && report.buttons != s.buttons)
        {
            s.buttons = report.buttons;
            changed |= RemoteButtonsChanged;
        }
        if (report.hasAccel)
        {
            const float ax = report.accel[0], ay = report.accel[1], az = report.accel[2];
            if (ax != s.accelX || ay != s.accelY || az != s.accelZ)
                changed |= RemoteAccelChanged;
            s.accelX = ax;
            s.accelY = ay;
            s.accelZ = az;
            if (mGravity.update(ax, ay, az))
                changed |= RemoteOrientationChanged;
            s.orientationX = mGravity.x;
            s.orientationY = mGravity.y;
            s.orientationZ = mGravity.z;
            s.orientationAge = mGravity.age;
        }
        if (report.hasIr)
        {
            for (int i = 0; i < 4; ++i)
            {
                wiimote_ir_dot& dot = s.irDots[i];
                const RemoteIrSample& in = report.ir[i];
                if (in.visible)
                {
                    if (!dot.visible || dot.rawX != in.rawX || dot.rawY != in.rawY)
                        changed |= RemoteIrChanged;
                    dot.visible = true;
                    dot.rawX = in.rawX;
                    dot.rawY = in.rawY;
                }
                else if (dot.visible)
                {
                    // The last position is kept: a dot that comes back close by looks like the same dot.
                    dot.visible = false;
                    changed |= RemoteIrChanged;
                }
            }
        }
        if (report.hasMotionPlus && mMotionPlusEnabled.load() &&
            mReportType.load() == ReportType::IN_BUTTONS_ACCEL_IR_EXT)
        {
            s.motionPlusYawRate = report.motionPlus[0];
            s.motionPlusPitchRate = report.motionPlus[1];
            s.motionPlusRollRate = report.motionPlus[2];
        }
    }
    notify(changed);
}

std::string wiimote::notice() const
{
    std::lock_guard<std::mutex> lock(mLiveMutex);
    return mNotice;
}

void wiimote::remoteNotice(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mLiveMutex);
    mNotice = text;
}

void wiimote::remoteLogLine(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mLiveMutex);
    mLogLines.push_back(text);
}

std::vector<std::string> wiimote::takeLogLines()
{
    std::lock_guard<std::mutex> lock(mLiveMutex);
    return std::exchange(mLogLines, {});
}

void wiimote::remoteBattery(int percent)
{
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        mLive.batteryPercent = percent;
    }
    notify(RemoteBatteryChanged | (percent <= kBatteryLowPercent ? RemoteBatteryLow : 0u));
}

void wiimote::remoteMotionPlusDetected()
{
    mMotionPlusDetected = true;
    notify(RemoteMotionPlusDetected);
}

void wiimote::remoteMotionPlusEnabled()
{
    if (mMotionPlusDetected.load())
        mMotionPlusEnabled = true;
}

void wiimote::remoteMotionPlusRemoved()
{
    mMotionPlusEnabled = false;
    mMotionPlusDetected = false;
}

void wiimote::remoteConnectionLost()
{
    mConnected = false;
    notify(RemoteConnectionLost);
}

void wiimote::notify(unsigned changed)
{
    changed |= mPendingChanges.exchange(0);
    if (mHandler && (changed & mTriggerMask) != 0)
        mHandler(*this, changed, mLive);
}
