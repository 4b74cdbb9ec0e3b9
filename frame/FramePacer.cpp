#include "frame/FramePacer.h"

#include <chrono>
#include <thread>

FramePacer::FramePacer(Clock clock, Sleep sleep) : mClock(std::move(clock)), mSleep(std::move(sleep))
{
    if (!mClock)
        mClock = []
        { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    if (!mSleep)
        mSleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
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
    const double ahead = mStart + sessionSeconds - now;
    if (ahead > 0)
        mSleep(ahead);
    else if (ahead < -kMaxLag)
        mStart = now - sessionSeconds;
}
