/*
 * Estimates the MotionPlus's per-axis zero-rate offset. After a settle time it averages raw
 * samples over a still window, restarting whenever any axis spreads beyond kStillSpread, then
 * follows slow drift; `correct` subtracts the result.
 */
#include "remote/device/MotionPlusBias.h"

void MotionPlusBias::restart(double activatedAt)
{
    *this = MotionPlusBias();
    mActivatedAt = activatedAt;
    // A negative time starts the settle clock at the first sample's stamp instead.
    mAtFirstSample = activatedAt < 0;
}

bool MotionPlusBias::add(double t, const float raw[3])
{
    if (mReady)
    {
        // Drift is followed only when every axis lies within kDriftBand of the bias, so real turns
        // never pull it.
        bool resting = true;
        for (int i = 0; i < 3; ++i)
            resting = resting && raw[i] - mBias[i] < kDriftBand && mBias[i] - raw[i] < kDriftBand;
        if (resting)
            for (int i = 0; i < 3; ++i)
                mBias[i] += (raw[i] - mBias[i]) * kDriftRate;
        return true;
    }
    if (mAtFirstSample)
    {
        mActivatedAt = t;
        mAtFirstSample = false;
    }
    if (t - mActivatedAt < kSettleSeconds)
        return false;
    if (mCount == 0)
        mWindowStart = t;
    for (int i = 0; i < 3; ++i)
    {
        if (mCount == 0 || raw[i] < mMin[i])
            mMin[i] = raw[i];
        if (mCount == 0 || raw[i] > mMax[i])
            mMax[i] = raw[i];
        mSum[i] += raw[i];
    }
    ++mCount;
    for (int i = 0; i < 3; ++i)
    {
        if (mMax[i] - mMin[i] > kStillSpread)
        {
            // The remote moved: start measuring again from this sample.
            mCount = 0;
            for (int k = 0; k < 3; ++k)
                mSum[k] = 0;
            // With mCount zero, min and max become this sample, so the retry sees no spread and
            // recurses once at most.
            return add(t, raw);
        }
    }
    if (t - mWindowStart >= kMeasureSeconds && mCount >= 5)
    {
        for (int i = 0; i < 3; ++i)
            mBias[i] = static_cast<float>(mSum[i] / mCount);
        mReady = true;
    }
    return mReady;
}

void MotionPlusBias::correct(const float raw[3], float out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = raw[i] - mBias[i];
}
