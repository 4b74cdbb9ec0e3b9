#pragma once

// Remote sessions for whole-program tests, written as traces: the pointer aimed at window pixels (or at world points
// through the program's camera), buttons held for a while, the remote's distance from the bar, its roll and short
// accelerations. Sampled at 100 Hz without noise.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace trace
{

struct Vec3
{
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 normalised(Vec3 a)
{
    return a * (1 / std::sqrt(dot(a, a)));
}

/// The program's camera as the engine has it: looking at a point with +y up, 45 degrees vertical field of view.
struct ViewCamera
{
    Vec3 position, forward, right, up;
    double tanY = std::tan(M_PI / 8), tanX = std::tan(M_PI / 8) * 4 / 3;
    double width = 1024, height = 768;

    static ViewCamera lookingAt(Vec3 position, Vec3 target)
    {
        ViewCamera c;
        c.position = position;
        c.forward = normalised(target - position);
        c.right = normalised(cross(c.forward, {0, 1, 0}));
        c.up = cross(c.right, c.forward);
        return c;
    }
    /// The program's start camera: at (0, 10, 100) looking at the origin.
    static ViewCamera start() { return lookingAt({0, 10, 100}, {0, 0, 0}); }
    /// After the cross pad's Down for that many frames (half a unit back along the view per frame).
    ViewCamera backedOff(int frames) const
    {
        ViewCamera c = *this;
        c.position = position - forward * (0.5 * frames);
        return c;
    }
    /// Window pixel (x, y) of a world point.
    std::pair<double, double> pixel(Vec3 point) const
    {
        const Vec3 v = point - position;
        const double depth = dot(v, forward);
        const double nx = dot(v, right) / depth / tanX;
        const double ny = dot(v, up) / depth / tanY;
        return {(nx + 1) / 2 * width, (1 - ny) / 2 * height};
    }
};

/// Kit button bits.
inline unsigned buttonBit(const std::string& name)
{
    static const std::map<std::string, unsigned> bits = {
        {"Left", 0x0001}, {"Right", 0x0002}, {"Down", 0x0004}, {"Up", 0x0008},    {"Plus", 0x0010}, {"Two", 0x0100},
        {"One", 0x0200},  {"B", 0x0400},     {"A", 0x0800},    {"Minus", 0x1000}, {"Home", 0x8000}};
    return bits.at(name);
}

/// A session being written. Times are seconds since the remote connected.
class TraceScript
{
public:
    static constexpr double kRestingSeparation = 180; ///< camera pixels between the bar's dots

    explicit TraceScript(int width = 1024, int height = 768) : mWidth(width), mHeight(height)
    {
        mPointer.push_back({0, width / 2.0 / (width - 1), height / 2.0 / (height - 1)});
        mSeparation.push_back({0, kRestingSeparation, 0});
        mRoll.push_back({0, 0, 0});
    }

    double now() const { return mNow; }

    TraceScript& hold(double seconds)
    {
        mNow += seconds;
        return *this;
    }
    /// Moves the pointer to a window pixel over `seconds`, then holds still while the smoothed pointer arrives.
    TraceScript& aim(std::pair<double, double> pixel, double seconds = 0.6, double settle = 0.5)
    {
        // Kept as a share of the window (edge pixel to edge pixel), as the pointer spans it whatever its size.
        to(mPointer, pixel.first / (mWidth - 1), pixel.second / (mHeight - 1), seconds);
        mNow += seconds + settle;
        return *this;
    }
    /// The window has this size from now on: later aims are in its pixels.
    TraceScript& window(int width, int height)
    {
        mWidth = width;
        mHeight = height;
        return *this;
    }
    /// Holds a button down for `seconds`, then waits `gap`.
    TraceScript& press(const std::string& button, double seconds = 0.12, double gap = 0.25)
    {
        mPresses.push_back({buttonBit(button), mNow, mNow + seconds});
        mNow += seconds + gap;
        return *this;
    }
    /// Brings the remote nearer the bar (more camera pixels between the dots) or further, over `seconds`.
    TraceScript& reach(double separation, double seconds)
    {
        to(mSeparation, separation, 0, seconds);
        mNow += seconds;
        return *this;
    }
    /// Turns the remote about its long axis (radians) over `seconds`.
    TraceScript& turn(double angle, double seconds)
    {
        to(mRoll, angle, 0, seconds);
        mNow += seconds;
        return *this;
    }
    /// A short acceleration (g, remote axes) peaking at `at` with width `width` seconds.
    TraceScript& pulse(Vec3 accel, double at, double width = 0.08)
    {
        mPulses.push_back({accel, at, width});
        return *this;
    }

    /// The remote goes away at the current time (the trace ends there).
    TraceScript& gone()
    {
        mGoneAt = mNow;
        return *this;
    }

    /// Writes the trace file, sampled at 100 Hz up to the current time.
    void write(const std::string& path) const
    {
        std::ofstream out(path);
        out << "{\"zelvane-remote-trace\": 1}\n";
        for (int i = 0; i * 0.01 <= mNow + 1e-9; ++i)
        {
            const double t = i * 0.01;
            unsigned buttons = 0;
            for (const Press& p : mPresses)
                if (p.start <= t && t < p.end)
                    buttons |= p.bit;
            const double roll = at(mRoll, t).first;
            const double pitch = 0.06;
            const Vec3 resting{std::sin(roll) * std::cos(pitch), std::sin(pitch), std::cos(pitch) * std::cos(roll)};
            Vec3 accel = resting;
            for (const Pulse& p : mPulses)
                accel = accel + p.accel * std::exp(-std::pow((t - p.at) / p.width, 2));
            const auto pointer = at(mPointer, t);
            char line[256];
            std::snprintf(line, sizeof line,
                          "{\"t\": %.4f, \"buttons\": %u, \"accel\": [%.4f, %.4f, %.4f], \"ir\": %s}\n", t, buttons,
                          accel.x, accel.y, accel.z,
                          dots(pointer, trackerRoll(resting), at(mSeparation, t).first).c_str());
            out << line;
        }
        if (mGoneAt >= 0)
            out << "{\"t\": " << std::to_string(mGoneAt + 0.005) << ", \"event\": \"gone\"}\n";
    }

private:
    struct Key
    {
        double t, a, b;
    };
    struct Press
    {
        unsigned bit;
        double start, end;
    };
    struct Pulse
    {
        Vec3 accel;
        double at, width;
    };

    void to(std::vector<Key>& channel, double a, double b, double seconds)
    {
        channel.push_back({mNow, channel.back().a, channel.back().b});
        channel.push_back({mNow + seconds, a, b});
    }
    static std::pair<double, double> at(const std::vector<Key>& channel, double t)
    {
        for (std::size_t i = 0; i + 1 < channel.size(); ++i)
        {
            const Key& k0 = channel[i];
            const Key& k1 = channel[i + 1];
            if (k0.t <= t && t < k1.t)
            {
                double u = (t - k0.t) / (k1.t - k0.t);
                u = u * u * (3 - 2 * u);
                return {k0.a + (k1.a - k0.a) * u, k0.b + (k1.b - k0.b) * u};
            }
        }
        return {channel.back().a, channel.back().b};
    }
    /// The roll the program's tracker cancels for a remote at rest reading this acceleration: its turn about the
    /// pointing axis.
    static double trackerRoll(Vec3 accel) { return std::atan2(accel.x, accel.z); }
    /// The camera's raw dots for a pointer as a share of the window: the tracker's 4:3 box with the bar above,
    /// mirrored, and turned against the roll the tracker will cancel.
    std::string dots(std::pair<double, double> pointer, double roll, double separation) const
    {
        const double cx = 232 + pointer.first * 560;
        const double cy = 174 + pointer.second * 420 + 110;
        const double s = std::sin(roll), c = std::cos(roll);
        std::string text = "[";
        for (int side : {-1, 1})
        {
            const double dx = cx + side * separation / 2 - 512, dy = cy - 384;
            const double mx = c * dx + s * dy + 512, my = -s * dx + c * dy + 384;
            const long x = std::lround(1024 - mx), y = std::lround(my);
            text += (x >= 0 && x <= 1023 && y >= 0 && y <= 767)
                        ? "[" + std::to_string(x) + ", " + std::to_string(y) + "]"
                        : std::string("null");
            text += ", ";
        }
        return text + "null, null]";
    }

    int mWidth, mHeight;
    double mNow = 0;
    double mGoneAt = -1;
    std::vector<Key> mPointer, mSeparation, mRoll;
    std::vector<Press> mPresses;
    std::vector<Pulse> mPulses;
};

} // namespace trace
