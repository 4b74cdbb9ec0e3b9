#pragma once

// Telling, from the remote's own data, a MotionPlus that reports its turns the opposite way round.
//
// After a turn that ends at rest, gravity shows how far the remote's tilt changed; the gyroscopes' rates, taken
// through the turn, say the same with the right sense and something else with the wrong one. Both senses are
// followed at once, and a few turns in a row that only the opposite sense explains flip it. Turns about the
// vertical change no tilt and say nothing either way.

/// The check, fed every report the kit gets. Pure: no clock, no device.
class GyroSignCheck
{
public:
    static constexpr int kTurnsToFlip = 3;          ///< turns in a row that only the opposite sense explains
    static constexpr double kRestSeconds = 0.3;     ///< stillness that ends a turn (or makes a rest to start from)
    static constexpr double kMinTiltDegrees = 20.0; ///< turns that tilt the remote less say nothing
    static constexpr double kTurnStartRate = 30.0;  ///< degrees per second: the remote is turning
    static constexpr double kStillRate = 5.0;       ///< degrees per second at most, at rest
    static constexpr double kStillBand = 0.05;      ///< g: the acceleration's length differs from 1 by less at rest

    /// One report: `t` seconds, the calibrated acceleration in g and the MotionPlus rates in the kit's sense (yaw,
    /// pitch, roll, degrees per second) with the current sign applied. True when this report completed the turns
    /// that flip the sign (`sign` is then the new one).
    bool add(double t, const float accel[3], const float rates[3]);
    /// +1 or -1: what the device's rates are multiplied by.
    int sign() const { return mSign; }
    /// The sign kept for this remote.
    void setSign(int sign);

private:
    int mSign = 1;
    int mDisagreements = 0;
    bool mStarted = false;
    double mLastT = 0;
    double mStillSince = -1; ///< when the current stillness began; -1 while moving
    bool mHaveRest = false;
    bool mTurning = false;
    double mRestUp[3] = {0, 0, 1};    ///< up in the remote's axes at the last rest
    double mUpAsIs[3] = {0, 0, 1};    ///< up carried through the turn by the rates as they are
    double mUpFlipped[3] = {0, 0, 1}; ///< and by the rates the other way round
};
