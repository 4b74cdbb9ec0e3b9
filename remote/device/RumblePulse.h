#pragma once

// When the remote's motor runs: one pulse at a time, timed by the reading thread on its own clock.

/// The timing of the motor's pulses, on the caller's clock (seconds). Pure: the caller passes the time and switches
/// the motor itself.
///
/// Rules: a pulse asked for at `now` runs from `now` until `now + seconds` (the motor is on at its start and off at
/// its end). One pulse at a time: a request while one runs is ignored, so pulses never stack and never extend one
/// another; a request at or after the running pulse's end starts a new one. A request of 0 or less stops the running
/// pulse at once. A request that is not a number is ignored; a pulse longer than kLongestSeconds is cut to it.
class RumblePulse
{
public:
    /// Longer requests are cut to this: the motor never runs on for long after a lost stop, and a wait for the end
    /// always fits the poll's timeout.
    static constexpr double kLongestSeconds = 10.0;

    /// Starts a pulse of `seconds` at `now`, unless one runs then; 0 or less stops the running pulse.
    void request(double now, double seconds);
    /// Ends the running pulse now.
    void stop() { mEnd = -1; }
    /// Whether the motor should run at `now`.
    bool on(double now) const { return mEnd >= 0 && now < mEnd; }
    /// When the pulse running at `now` ends (the motor goes off then); negative when none runs.
    double endsAt(double now) const { return on(now) ? mEnd : -1; }

private:
    double mEnd = -1; ///< end of the last pulse; negative: stopped or never started
};

/// Motor requests from another thread, kept until the reading thread takes them, folded so that applying them at
/// once does what applying each in turn would: a stop ends the running pulse, and the first pulse asked for after
/// the last stop (or, without a stop, the first one of all) is the one that may start. Guarded by its owner's lock.
struct RumbleRequests
{
    bool stop = false;   ///< a request of 0 or less came
    double seconds = -1; ///< the pulse that may start; negative: none

    /// Adds one request, as RumblePulse::request takes it.
    void add(double seconds);
    /// Applies the requests to `pulse` at `now` and forgets them.
    void applyTo(RumblePulse& pulse, double now);
};
