#pragma once

// The MotionPlus's resting bias, learnt while the remote is held still: pure, no device.

/// Learns the MotionPlus's resting bias after it is switched on. The first second of samples is unreliable and
/// skipped; then half a second of samples with the remote held still gives the bias. Samples that spread too
/// much (the remote moved) start the half second again. Afterwards the bias follows slow drift while at rest.
class MotionPlusBias
{
public:
    /// Starts over for a MotionPlus switched on at `activatedAt` (seconds); a negative time means "at the first
    /// sample" (whose time may be anything).
    void restart(double activatedAt);
    /// Feeds one raw sample (degrees per second) taken at `t`. True once the bias is known.
    bool add(double t, const float raw[3]);
    /// True once the bias is known.
    bool ready() const { return mReady; }
    /// Removes the bias from a raw sample.
    void correct(const float raw[3], float out[3]) const;

    static constexpr double kSettleSeconds = 1.0;  ///< skipped after switching on
    static constexpr double kMeasureSeconds = 0.5; ///< averaged for the bias
    static constexpr float kStillSpread = 6.0f;    ///< degrees per second; more means the remote moved
    static constexpr float kDriftBand = 2.0f;      ///< degrees per second around the bias counted as rest
    static constexpr float kDriftRate = 0.002f;    ///< share of the difference taken per resting sample

private:
    double mActivatedAt = 0;
    bool mAtFirstSample = false;
    double mWindowStart = -1;
    double mSum[3] = {0, 0, 0};
    float mMin[3] = {0, 0, 0};
    float mMax[3] = {0, 0, 0};
    int mCount = 0;
    float mBias[3] = {0, 0, 0};
    bool mReady = false;
};
