#pragma once

// Learning a remote's accelerometer zero and scale while it rests, and keeping them per remote.
//
// The driver passes raw counts minus 0x200 and no calibration (hid-wiimote-modules.c:453-455);
// remotes differ by several counts in zero and a few percent in scale. At rest the accelerometer measures gravity
// alone, so every resting pose is a point on the ellipsoid |(counts - zero) / countsPerG| = 1; poses in several
// orientations pin down all six values. Until they do, a prior (zero 0, 104 counts per g) holds the rest.

#include "remote/device/DeviceReport.h"

#include <string>
#include <vector>

/// The learner: finds resting stretches in the raw samples and fits the calibration to them.
class AccelCalibrationLearner
{
public:
    /// One resting pose: mean counts and how many rests it stands for.
    struct Pose
    {
        double counts[3] = {0, 0, 0};
        int weight = 0;
    };

    static constexpr double kRestSeconds = 0.5; ///< stillness needed for a resting pose
    static constexpr int kRestSpread = 4;       ///< counts per axis; more means the remote moved
    static constexpr double kSamePose = 12.0;   ///< counts apart below which two poses are one
    static constexpr std::size_t kMaxPoses = 24;
    static constexpr int kMaxWeight = 20; ///< rests per pose counted at most (old rests fade)

    /// Feeds one raw sample (counts as the driver reports them) taken at `t` seconds (driver time). True when a
    /// rest (half a second within a few counts, silence included) changed the calibration.
    bool add(double t, const int counts[3]);
    /// The calibration fitted to the poses so far.
    const AccelCalibration& calibration() const { return mCalibration; }
    const std::vector<Pose>& poses() const { return mPoses; }
    /// Replaces the poses (from the store) and fits them.
    void setPoses(std::vector<Pose> poses);

private:
    bool takeRest(double until);
    void fit();

    std::vector<Pose> mPoses;
    AccelCalibration mCalibration;
    bool mStarted = false;
    double mWindowStart = 0;         ///< the stillness began (driver time)
    double mLastT = 0;               ///< time of the last sample
    double mWeighted[3] = {0, 0, 0}; ///< counts times seconds up to mLastT
    double mLast[3] = {0, 0, 0};     ///< the last sample, standing since mLastT
    int mMin[3] = {0, 0, 0};
    int mMax[3] = {0, 0, 0};
    bool mTaken = false; ///< this rest already gave its pose
};

/// Fits zero and scale to resting poses (least squares on the ellipsoid, with the prior). Pure.
AccelCalibration fitAccelCalibration(const std::vector<AccelCalibrationLearner::Pose>& poses);

/// A remote's calibration file in `folder` (one per Bluetooth address).
std::string calibrationPath(const std::string& folder, const std::string& address);

/// Reads the poses kept for a remote, and into `gyroSign` (when given) the sense of its MotionPlus (1 when the file
/// has none). An absent file gives no poses and no error; an unreadable or corrupt one gives no poses and a message
/// in `error`.
std::vector<AccelCalibrationLearner::Pose> loadCalibration(const std::string& path, std::string& error,
                                                           int* gyroSign = nullptr);

/// Writes the poses, the calibration fitted to them and the MotionPlus's sense, creating the folder, and replaces the
/// file whole (replaceFileAtomically); false with a message on failure.
bool saveCalibration(const std::string& path, const std::string& address,
                     const std::vector<AccelCalibrationLearner::Pose>& poses, const AccelCalibration& calibration,
                     std::string& error, int gyroSign = 1);
