#include "frame/FrameRateCap.h"

#include "frame/WallClock.h"

#include <algorithm>

FrameRateCap::FrameRateCap(double framesPerSecond, Clock clock, Sleep sleep)
    : mPeriod(framesPerSecond > 0 ? 1 / framesPerSecond : 0), mClock(std::move(clock)), mSleep(std::move(sleep))
{
    if (!mClock)
        mClock = steadyClockSeconds;
    if (!mSleep)
        mSleep = sleepSeconds;
}

void FrameRateCap::frameEnded(bool changed)
{
    if (mPeriod <= 0)
        return;
    const double now = mClock();
    if (changed || !mStarted)
        mLastChange = now;
    const bool still = now - mLastChange > kStillAfterSeconds;
    const double period = still ? std::max(mPeriod, 1 / kStillFramesPerSecond) : mPeriod;
    // This frame may end a period after the previous one was due to; a change takes the short period at once.
    const double due = mStarted ? mPreviousDue + period : now;
    mStarted = true;
    if (now < due)
    {
        mSleep(due - now);
        mPreviousDue = due;
    }
    else
        mPreviousDue = now;
}
