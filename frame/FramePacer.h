#pragma once

// Holds a session on the frame clock to the wall clock, so that a person watching sees it at its own speed: frame k
// ends no earlier than k frame times after the first. A machine slower than the frame clock is not hurried.

#include <functional>

/// Sleeps at the end of each frame until the wall clock has caught up with the session clock.
class FramePacer
{
public:
    /// Seconds of a monotonic clock.
    using Clock = std::function<double()>;
    /// Sleeps the given seconds.
    using Sleep = std::function<void(double seconds)>;

    /// Behind by more than this (a slow machine, a dialog that held the frame), the pacer takes the session as it
    /// stands from now on instead of rushing to catch up.
    static constexpr double kMaxLag = 0.25;

    /// The steady clock and the thread's sleep unless given.
    explicit FramePacer(Clock clock = {}, Sleep sleep = {});

    /// A frame ended at `sessionSeconds` on the frame clock: sleeps until the wall clock reaches the same time since
    /// the first frame. The first call only sets the start.
    void frameEnded(double sessionSeconds);

private:
    Clock mClock;
    Sleep mSleep;
    bool mStarted = false;
    double mStart = 0; ///< wall clock at session time 0
};
