#pragma once

// The most frames a second a session on the wall clock draws: a driver that does not wait for the screen's refresh
// (vertical sync off, not offered, or not honoured, as with a software renderer) would otherwise draw an idle room
// as fast as it can and keep a core busy for nothing. A room that has stayed still a while (nothing moved, no key,
// no button, no motion) is drawn at a low rate until something changes.

#include <functional>

/// Sleeps at the end of each frame until a frame period has passed since the previous frame's end was due.
class FrameRateCap
{
public:
    /// Seconds of a monotonic clock.
    using Clock = std::function<double()>;
    /// Sleeps the given seconds.
    using Sleep = std::function<void(double seconds)>;

    /// The rate of a still room, in frames a second: a change shows within a fifteenth of a second.
    static constexpr double kStillFramesPerSecond = 15;
    /// Seconds without a change after which the room counts as still.
    static constexpr double kStillAfterSeconds = 1;

    /// At most `framesPerSecond` frames a second (0: no cap, never sleeps, still or not); the steady clock and the
    /// thread's sleep unless given.
    explicit FrameRateCap(double framesPerSecond, Clock clock = {}, Sleep sleep = {});

    /// A frame ended, `changed` when something moved or was pressed in it: sleeps what is left of its period (the
    /// still rate's after kStillAfterSeconds without a change). Periods are counted from when each was due, so the
    /// rate holds without drift; a frame that ran over its period starts the count again from now, with no burst of
    /// quick frames to catch up.
    void frameEnded(bool changed);

private:
    double mPeriod;
    Clock mClock;
    Sleep mSleep;
    bool mStarted = false;
    double mPreviousDue = 0; ///< when the previous frame was due to end (or ended, when late)
    double mLastChange = 0;  ///< when a frame last ended with a change
};
