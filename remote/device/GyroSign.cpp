#include "remote/device/GyroSign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

double length(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void normalise(double v[3])
{
    const double n = length(v);
    if (n > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
}

double degreesApart(const double a[3], const double b[3])
{
    const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (length(a) * length(b));
    return std::acos(std::max(-1.0, std::min(1.0, c))) * kDegrees;
}

/// Up stays put in the room while the remote turns at `w` (radians per second, right-handed about its own axes):
/// in the remote's axes it turns the other way, du/dt = -w x u.
void carryUp(double up[3], const double w[3], double dt)
{
    const double c[3] = {w[1] * up[2] - w[2] * up[1], w[2] * up[0] - w[0] * up[2], w[0] * up[1] - w[1] * up[0]};
    for (int i = 0; i < 3; ++i)
        up[i] -= c[i] * dt;
    normalise(up);
}
} // namespace

void GyroSignCheck::setSign(int sign)
{
    mSign = sign < 0 ? -1 : 1;
    mDisagreements = 0;
}

bool GyroSignCheck::add(double t, const float accel[3], const float rates[3])
{
    // Reports come some 10 ms apart; a longer gap (a lost stretch) counts as one report's worth.
    const double dt = mStarted ? std::min(std::max(t - mLastT, 0.0), 0.05) : 0.0;
    mStarted = true;
    mLastT = t;
    double up[3] = {accel[0], accel[1], accel[2]};
    const double g = length(up);
    normalise(up);
    const double rate = std::sqrt(rates[0] * rates[0] + rates[1] * rates[1] + rates[2] * rates[2]);
    const bool still = std::fabs(g - 1.0) < kStillBand && rate < kStillRate;
    if (!still)
        mStillSince = -1;
    else if (mStillSince < 0)
        mStillSince = t;
    const bool rested = still && t - mStillSince >= kRestSeconds;

    if (!mTurning)
    {
        if (rested)
        {
            mHaveRest = true;
            std::copy(up, up + 3, mRestUp);
        }
        if (!mHaveRest || rate < kTurnStartRate)
            return false;
        mTurning = true;
        std::copy(mRestUp, mRestUp + 3, mUpAsIs);
        std::copy(mRestUp, mRestUp + 3, mUpFlipped);
    }
    // The kit's rates turn about the remote's negative axes: yaw about -z, pitch about -x, roll about -y.
    const double w[3] = {-rates[1] / kDegrees, -rates[2] / kDegrees, -rates[0] / kDegrees};
    const double flipped[3] = {-w[0], -w[1], -w[2]};
    carryUp(mUpAsIs, w, dt);
    carryUp(mUpFlipped, flipped, dt);
    if (!rested)
        return false;

    mTurning = false;
    const bool tilted = degreesApart(mRestUp, up) >= kMinTiltDegrees;
    std::copy(up, up + 3, mRestUp);
    if (!tilted)
        return false;
    const double asIs = degreesApart(mUpAsIs, up);
    const double other = degreesApart(mUpFlipped, up);
    if (other < 0.5 * asIs)
        ++mDisagreements;
    else if (asIs < 0.5 * other)
        mDisagreements = 0;
    if (mDisagreements < kTurnsToFlip)
        return false;
    setSign(-mSign);
    return true;
}
