#pragma once

// The wall clock and the thread's sleep, as the frame's pacing uses them unless a test gives its own.

#include <chrono>
#include <thread>

/// Seconds of the steady clock.
inline double steadyClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Sleeps the given seconds.
inline void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
