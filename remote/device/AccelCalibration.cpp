#include "remote/device/AccelCalibration.h"

#include "system/AtomicFile.h"
#include "system/ErrnoText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
constexpr double kPriorZeroCounts = 20.0; ///< spread of zeros between remotes
constexpr double kPriorScaleCounts = 6.0; ///< spread of counts per g between remotes
constexpr double kRestNoiseG = 0.01;      ///< how closely a resting pose lies on the ellipsoid
constexpr double kRestBandLow = 0.85;     ///< |g| of a rest with the current calibration: below is no rest
constexpr double kRestBandHigh = 1.15;    ///< see kRestBandLow

// Solves a * x = b (n <= 6) by Gaussian elimination with partial pivoting; false when singular.
bool solve(double a[6][6], double b[6], int n)
{
    for (int col = 0; col < n; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        for (int k = 0; k < n; ++k)
            std::swap(a[col][k], a[pivot][k]);
        std::swap(b[col], b[pivot]);
        for (int row = col + 1; row < n; ++row)
        {
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < n; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    for (int row = n - 1; row >= 0; --row)
    {
        for (int k = row + 1; k < n; ++k)
            b[row] -= a[row][k] * b[k];
        b[row] /= a[row][row];
    }
    return true;
}
} // namespace

AccelCalibration fitAccelCalibration(const std::vector<AccelCalibrationLearner::Pose>& poses)
{
    // Unknowns: zero x, y, z, counts per g x, y, z. Gauss-Newton on the poses' distance from the unit sphere
    // (weighted by how often each pose was seen), with the prior as extra residuals.
    double p[6] = {0, 0, 0, kAccelCountsPerG, kAccelCountsPerG, kAccelCountsPerG};
    for (int iteration = 0; iteration < 20; ++iteration)
    {
        double jtj[6][6] = {};
        double jtr[6] = {};
        for (const AccelCalibrationLearner::Pose& pose : poses)
        {
            double u[3];
            for (int k = 0; k < 3; ++k)
                u[k] = (pose.counts[k] - p[k]) / p[3 + k];
            const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            if (n < 1e-6)
                continue;
            const double r = n - 1.0;
            double j[6];
            for (int k = 0; k < 3; ++k)
            {
                j[k] = -(u[k] / n) / p[3 + k];
                j[3 + k] = -(u[k] / n) * u[k] / p[3 + k];
            }
            const double w = pose.weight / (kRestNoiseG * kRestNoiseG);
            for (int a = 0; a < 6; ++a)
            {
                jtr[a] += w * j[a] * r;
                for (int b = 0; b < 6; ++b)
                    jtj[a][b] += w * j[a] * j[b];
            }
        }
        for (int k = 0; k < 3; ++k)
        {
            const double wz = 1.0 / (kPriorZeroCounts * kPriorZeroCounts);
            jtj[k][k] += wz;
            jtr[k] += wz * p[k];
            const double ws = 1.0 / (kPriorScaleCounts * kPriorScaleCounts);
            jtj[3 + k][3 + k] += ws;
            jtr[3 + k] += ws * (p[3 + k] - kAccelCountsPerG);
        }
        double step[6];
        for (int a = 0; a < 6; ++a)
            step[a] = -jtr[a];
        if (!solve(jtj, step, 6))
            break;
        double largest = 0;
        for (int a = 0; a < 6; ++a)
        {
            p[a] += step[a];
            largest = std::max(largest, std::fabs(step[a]));
        }
        for (int k = 3; k < 6; ++k)
            if (p[k] < kAccelCountsPerG / 2)
                p[k] = kAccelCountsPerG / 2; // never let a bad pose set turn the scale over
        if (largest < 1e-4)
            break;
    }
    AccelCalibration result;
    for (int k = 0; k < 3; ++k)
    {
        result.zero[k] = static_cast<float>(p[k]);
        result.countsPerG[k] = static_cast<float>(p[3 + k]);
    }
    return result;
}

bool AccelCalibrationLearner::add(double t, const int counts[3])
{
    bool moved = !mStarted || t < mLastT;
    for (int k = 0; k < 3 && !moved; ++k)
        moved = std::max(mMax[k], counts[k]) - std::min(mMin[k], counts[k]) > kRestSpread;
    if (moved)
    {
        // The input core passes on only changed values (input.c:219-224): a remote lying still may send nothing
        // at all, so a rest lasts until the event that ends it.
        const bool changed = !mTaken && mStarted && t - mWindowStart >= kRestSeconds && takeRest(t);
        mStarted = true;
        mWindowStart = mLastT = t;
        mTaken = false;
        for (int k = 0; k < 3; ++k)
        {
            mWeighted[k] = 0;
            mLast[k] = mMin[k] = mMax[k] = counts[k];
        }
        return changed;
    }
    for (int k = 0; k < 3; ++k)
    {
        mWeighted[k] += mLast[k] * (t - mLastT);
        mLast[k] = counts[k];
        mMin[k] = std::min(mMin[k], counts[k]);
        mMax[k] = std::max(mMax[k], counts[k]);
    }
    mLastT = t;
    if (mTaken || t - mWindowStart < kRestSeconds)
        return false;
    mTaken = true;
    return takeRest(t);
}

bool AccelCalibrationLearner::takeRest(double until)
{
    // Each value counts for as long as it stood.
    Pose rest;
    double g2 = 0;
    for (int k = 0; k < 3; ++k)
    {
        rest.counts[k] = (mWeighted[k] + mLast[k] * (until - mLastT)) / (until - mWindowStart);
        const double g = (rest.counts[k] - mCalibration.zero[k]) / mCalibration.countsPerG[k];
        g2 += g * g;
    }
    // Held steadily in a turn or a lift the remote is still but not at rest: far from 1 g it is no pose.
    if (g2 < kRestBandLow * kRestBandLow || g2 > kRestBandHigh * kRestBandHigh)
        return false;
    rest.weight = 1;
    Pose* same = nullptr;
    for (Pose& pose : mPoses)
    {
        double d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (pose.counts[k] - rest.counts[k]) * (pose.counts[k] - rest.counts[k]);
        if (d2 < kSamePose * kSamePose)
            same = &pose;
    }
    if (same != nullptr)
    {
        const double w = same->weight;
        for (int k = 0; k < 3; ++k)
            same->counts[k] = (same->counts[k] * w + rest.counts[k]) / (w + 1);
        same->weight = std::min(same->weight + 1, kMaxWeight);
    }
    else
    {
        if (mPoses.size() >= kMaxPoses)
        {
            // The least seen pose gives way.
            std::size_t weakest = 0;
            for (std::size_t i = 1; i < mPoses.size(); ++i)
                if (mPoses[i].weight < mPoses[weakest].weight)
                    weakest = i;
            mPoses.erase(mPoses.begin() + static_cast<std::ptrdiff_t>(weakest));
        }
        mPoses.push_back(rest);
    }
    const AccelCalibration before = mCalibration;
    fit();
    for (int k = 0; k < 3; ++k)
        if (std::fabs(before.zero[k] - mCalibration.zero[k]) > 0.2f ||
            std::fabs(before.countsPerG[k] - mCalibration.countsPerG[k]) > 0.2f)
            return true;
    return false;
}

void AccelCalibrationLearner::setPoses(std::vector<Pose> poses)
{
    mPoses = std::move(poses);
    fit();
}

void AccelCalibrationLearner::fit()
{
    mCalibration = fitAccelCalibration(mPoses);
}

std::string calibrationPath(const std::string& folder, const std::string& address)
{
    std::string name;
    for (char c : address)
        name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return folder + "/remote-" + name + ".calibration";
}

std::vector<AccelCalibrationLearner::Pose> loadCalibration(const std::string& path, std::string& error, int* gyroSign)
{
    error.clear();
    std::ifstream in(path);
    if (!in)
    {
        if (errno != ENOENT)
            error = "cannot read " + path + ": " + errnoText(errno);
        return {};
    }
    std::vector<AccelCalibrationLearner::Pose> poses;
    try
    {
        const nlohmann::json file = nlohmann::json::parse(in);
        // Numbers are compared and range-checked as numbers: converting an out-of-range one to int is undefined.
        const auto version = file.is_object() ? file.find("zelvane-accel-calibration") : file.end();
        if (!file.is_object() || version == file.end() || !version->is_number() || *version != 1)
            throw std::runtime_error("not a calibration file of version 1");
        const auto sign = file.find("gyroSign");
        if (sign != file.end() && (!sign->is_number() || (*sign != 1 && *sign != -1)))
            throw std::runtime_error("gyroSign must be 1 or -1");
        if (gyroSign)
            *gyroSign = sign == file.end() || *sign == 1 ? 1 : -1;
        for (const nlohmann::json& item : file.at("poses"))
        {
            AccelCalibrationLearner::Pose pose;
            const nlohmann::json& counts = item.at("counts");
            if (!counts.is_array() || counts.size() != 3)
                throw std::runtime_error("a pose needs three counts");
            for (int k = 0; k < 3; ++k)
            {
                const double value = counts[static_cast<std::size_t>(k)].get<double>();
                if (!std::isfinite(value) || std::fabs(value) > 600)
                    throw std::runtime_error("counts out of range");
                pose.counts[k] = value;
            }
            const double weight = item.at("weight").get<double>();
            if (!(weight >= 1 && weight <= AccelCalibrationLearner::kMaxWeight) || weight != std::floor(weight))
                throw std::runtime_error("weight out of range");
            pose.weight = static_cast<int>(weight);
            poses.push_back(pose);
            if (poses.size() > AccelCalibrationLearner::kMaxPoses)
                throw std::runtime_error("too many poses");
        }
    }
    catch (const std::exception& e)
    {
        error = path + " is not a valid calibration file (" + e.what() + ")";
        return {};
    }
    return poses;
}

bool saveCalibration(const std::string& path, const std::string& address,
                     const std::vector<AccelCalibrationLearner::Pose>& poses, const AccelCalibration& calibration,
                     std::string& error, int gyroSign)
{
    std::error_code ec;
    const std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
    {
        error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    nlohmann::ordered_json json;
    json["zelvane-accel-calibration"] = 1;
    json["address"] = address;
    json["zero"] = {calibration.zero[0], calibration.zero[1], calibration.zero[2]};
    json["countsPerG"] = {calibration.countsPerG[0], calibration.countsPerG[1], calibration.countsPerG[2]};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AccelCalibrationLearner::Pose& pose : poses)
        list.push_back({{"counts", {pose.counts[0], pose.counts[1], pose.counts[2]}}, {"weight", pose.weight}});
    json["poses"] = list;
    json["gyroSign"] = gyroSign < 0 ? -1 : 1;
    // Replaced whole, so that a crash never leaves half a file.
    error = replaceFileAtomically(path, json.dump(1) + "\n");
    return error.empty();
}
