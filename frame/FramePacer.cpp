/*
 * Sleeps after each frame until the wall clock matches the session clock, which is anchored at the
 * first frame.
 */
#include "frame/FramePacer.h"

#include "frame/WallClock.h"

FramePacer::FramePacer(Clock clock, Sleep sleep) : mClock(std::move(clock)), mSleep(std::move(sleep))
{
    if (!mClock)
        mClock = steadyClockSeconds;
    if (!mSleep)
        mSleep = sleepSeconds;
}

void FramePacer::frameEnded(double sessionSeconds)
{
    const double now = mClock();
    if (!mStarted)
    {
        mStarted = true;
        mStart = now - sessionSeconds;
        return;
    }
    // Example: start 100, session 2.0, now 101.5 gives 0.5 s of sleep; being 0.3 s behind
    // re-anchors instead.
    const double ahead = mStart + sessionSeconds - now;
    if (ahead > 0)
        mSleep(ahead);
    else if (ahead < -kMaxLag)
        mStart = now - sessionSeconds;
}
