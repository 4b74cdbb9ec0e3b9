#include "tools/remote/RemoteSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

namespace remotesim
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kStandardGravity = 9.80665; // m/s^2 per g
constexpr double kMotionPlusUnits = 167.56;  // driver units per degree per second
constexpr double kDerivativeStep = 1e-3;     // seconds, for the rates and the acceleration
constexpr int kImageWidth = 1024;
constexpr int kImageHeight = 768;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 operator*(const Vec3& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

Rotation operator*(const Rotation& a, const Rotation& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Rotation conjugate(const Rotation& q)
{
    return {q.w, -q.x, -q.y, -q.z};
}

Rotation aboutAxis(const Vec3& axis, double angle)
{
    const double s = std::sin(angle / 2);
    return {std::cos(angle / 2), axis.x * s, axis.y * s, axis.z * s};
}

Rotation slerp(const Rotation& a, Rotation b, double s)
{
    double d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (d < 0)
    {
        b = {-b.w, -b.x, -b.y, -b.z};
        d = -d;
    }
    double ka = 1 - s, kb = s;
    if (d < 0.9999995)
    {
        const double angle = std::acos(d);
        ka = std::sin((1 - s) * angle) / std::sin(angle);
        kb = std::sin(s * angle) / std::sin(angle);
    }
    Rotation q{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

/// The turn from `a` to `b` in `a`'s own axes, as a rotation vector (radians).
Vec3 turnBetween(const Rotation& a, const Rotation& b)
{
    Rotation d = conjugate(a) * b;
    if (d.w < 0)
        d = {-d.w, -d.x, -d.y, -d.z};
    const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (n < 1e-15)
        return {};
    const double angle = 2 * std::atan2(n, d.w);
    return Vec3{d.x, d.y, d.z} * (angle / n);
}

struct Pose
{
    Rotation toWorld;
    Vec3 hand;
};

Pose poseAt(const std::vector<Key>& keys, double t)
{
    auto rotationOf = [](const Key& k) { return poseRotation(k.yaw, k.pitch, k.roll); };
    if (t <= keys.front().t)
        return {rotationOf(keys.front()), keys.front().hand};
    if (t >= keys.back().t)
        return {rotationOf(keys.back()), keys.back().hand};
    std::size_t i = 0;
    while (keys[i + 1].t <= t)
        ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const double u = (t - a.t) / (b.t - a.t);
    const double s = u * u * (3 - 2 * u);
    return {slerp(rotationOf(a), rotationOf(b), s), a.hand + (b.hand - a.hand) * s};
}

Vec3 middleAt(const std::vector<Key>& keys, const Desk& desk, double t)
{
    const Pose pose = poseAt(keys, t);
    return pose.hand + pose.toWorld.apply({0, -desk.pivot, 0});
}

std::uint16_t buttonsAt(const std::vector<Key>& keys, double t)
{
    std::uint16_t buttons = keys.front().buttons;
    for (const Key& key : keys)
        if (key.t <= t)
            buttons = key.buttons;
    return buttons;
}

Dot cameraDot(const Rotation& toWorld, const Vec3& position, const Vec3& led, const Desk& desk)
{
    const Vec3 d = toWorld.unapply(led - position);
    const double depth = -d.y; // along the nose
    Dot dot;
    if (depth <= 0)
        return dot;
    const double focal = (kImageWidth / 2.0) / std::tan(radians(desk.fieldOfView) / 2);
    // Seen from behind the remote: its right is -x, its up is +z.
    const long x = std::lround(kImageWidth / 2.0 + focal * -d.x / depth);
    const long y = std::lround(kImageHeight / 2.0 + focal * d.z / depth);
    if (x < 0 || x >= kImageWidth || y < 0 || y >= kImageHeight)
        return dot;
    dot.visible = true;
    dot.x = static_cast<int>(x);
    dot.y = static_cast<int>(y);
    return dot;
}

struct ButtonName
{
    std::uint16_t bit;
    const char* motion; // in motion files
    const char* driver; // in device recordings
};
constexpr ButtonName kButtons[] = {{0x0001, "Left", "left"},   {0x0002, "Right", "right"}, {0x0004, "Down", "down"},
                                   {0x0008, "Up", "up"},       {0x0010, "Plus", "plus"},   {0x0100, "Two", "two"},
                                   {0x0200, "One", "one"},     {0x0400, "B", "b"},         {0x0800, "A", "a"},
                                   {0x1000, "Minus", "minus"}, {0x8000, "Home", "home"}};

std::string dotsJson(const Dot (&dots)[4], bool traceStyle)
{
    std::string text = "[";
    for (int i = 0; i < 4; ++i)
    {
        char item[32];
        if (traceStyle && !dots[i].visible)
            std::snprintf(item, sizeof item, "null");
        else
            std::snprintf(item, sizeof item, "[%d, %d]", dots[i].x, dots[i].y);
        text += (i ? ", " : "") + std::string(item);
    }
    return text + "]";
}

bool parseNumber(const std::string& word, double& value)
{
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(value);
}
} // namespace

Vec3 Rotation::apply(const Vec3& v) const
{
    const Rotation r = (*this * Rotation{0, v.x, v.y, v.z}) * conjugate(*this);
    return {r.x, r.y, r.z};
}

Vec3 Rotation::unapply(const Vec3& v) const
{
    return conjugate(*this).apply(v);
}

Rotation poseRotation(double yawDegrees, double pitchDegrees, double rollDegrees)
{
    // The resting remote: face up, nose into the screen.
    const Rotation rest = aboutAxis({1, 0, 0}, kPi / 2) * aboutAxis({0, 1, 0}, kPi);
    // Roll is right-handed about the nose, which points along -z at rest.
    return aboutAxis({0, 1, 0}, radians(yawDegrees)) * aboutAxis({1, 0, 0}, radians(pitchDegrees)) *
           aboutAxis({0, 0, -1}, radians(rollDegrees)) * rest;
}

Vec3 upInRemote(const Rotation& toWorld)
{
    return toWorld.unapply({0, 1, 0});
}

std::vector<Sample> simulate(const std::vector<Key>& keys, const Desk& desk)
{
    std::vector<Sample> samples;
    if (keys.empty())
        return samples;
    const double h = kDerivativeStep;
    const Vec3 leds[2] = {{-desk.barSeparation / 2, desk.barHeight, 0}, {desk.barSeparation / 2, desk.barHeight, 0}};
    const long count = std::lround(std::floor(keys.back().t * desk.reportRate + 1e-9)) + 1;
    for (long k = 0; k < count; ++k)
    {
        Sample s;
        s.t = static_cast<double>(k) / desk.reportRate;
        const Pose pose = poseAt(keys, s.t);
        s.toWorld = pose.toWorld;
        s.buttons = buttonsAt(keys, s.t);
        s.position = middleAt(keys, desk, s.t);
        const Vec3 acceleration = (middleAt(keys, desk, s.t + h) - s.position * 2 + middleAt(keys, desk, s.t - h)) *
                                  (1 / (h * h * kStandardGravity));
        s.accel = s.toWorld.unapply(acceleration + Vec3{0, 1, 0});
        s.rates = turnBetween(poseAt(keys, s.t - h).toWorld, poseAt(keys, s.t + h).toWorld) * (180 / kPi / (2 * h));
        for (int i = 0; i < 2; ++i)
            s.dots[i] = cameraDot(s.toWorld, s.position, leds[i], desk);
        samples.push_back(s);
    }
    return samples;
}

void writeTrace(std::ostream& out, const std::vector<Sample>& samples, const Desk& desk)
{
    out << "{\"zelvane-remote-trace\": 1}\n";
    if (desk.motionPlus)
        out << "{\"t\": 0.0000, \"event\": \"motionplus\"}\n";
    char line[512];
    for (const Sample& s : samples)
    {
        std::snprintf(line, sizeof line, "{\"t\": %.4f, \"buttons\": %u, \"accel\": [%.5f, %.5f, %.5f], \"ir\": %s",
                      s.t, static_cast<unsigned>(s.buttons), s.accel.x, s.accel.y, s.accel.z,
                      dotsJson(s.dots, true).c_str());
        out << line;
        if (desk.motionPlus)
        {
            // The kit's sense: each rate negated, in the order yaw (z), pitch (x), roll (y).
            std::snprintf(line, sizeof line, ", \"mp\": [%.4f, %.4f, %.4f]", -s.rates.z, -s.rates.x, -s.rates.y);
            out << line;
        }
        out << "}\n";
    }
}

void writeDeviceRecording(std::ostream& out, const std::vector<Sample>& samples, const Desk& desk)
{
    out << "{\"zelvane-remote-events\": 1}\n";
    if (desk.motionPlus)
        out << "{\"t\": 0.0000, \"event\": \"motionplus\"}\n";
    char line[512];
    std::uint16_t buttons = 0;
    long lastCounts[3] = {0, 0, 0};
    std::string lastDots;
    bool first = true;
    for (const Sample& s : samples)
    {
        for (const ButtonName& b : kButtons)
            if ((s.buttons ^ buttons) & b.bit)
            {
                std::snprintf(line, sizeof line, "{\"t\": %.4f, \"key\": \"%s\", \"state\": %d}\n", s.t, b.driver,
                              (s.buttons & b.bit) ? 1 : 0);
                out << line;
            }
        buttons = s.buttons;
        // The driver passes a value on only when it changed.
        const long counts[3] = {std::lround(s.accel.x * desk.countsPerG), std::lround(s.accel.y * desk.countsPerG),
                                std::lround(s.accel.z * desk.countsPerG)};
        if (first || !std::equal(counts, counts + 3, lastCounts))
        {
            std::snprintf(line, sizeof line, "{\"t\": %.4f, \"accel\": [%ld, %ld, %ld]}\n", s.t, counts[0], counts[1],
                          counts[2]);
            out << line;
            std::copy(counts, counts + 3, lastCounts);
        }
        const std::string dots = dotsJson(s.dots, false);
        if (first || dots != lastDots)
        {
            std::snprintf(line, sizeof line, "{\"t\": %.4f, \"ir\": %s}\n", s.t, dots.c_str());
            out << line;
            lastDots = dots;
        }
        if (desk.motionPlus)
        {
            // The driver's order: yaw (about z), roll (about y), pitch (about x).
            const double driver[3] = {s.rates.z, s.rates.y, s.rates.x};
            long units[3];
            for (int i = 0; i < 3; ++i)
                units[i] = std::lround(driver[i] * kMotionPlusUnits * desk.gyroSign + desk.gyroBias[i]);
            std::snprintf(line, sizeof line, "{\"t\": %.4f, \"mp\": [%ld, %ld, %ld]}\n", s.t, units[0], units[1],
                          units[2]);
            out << line;
        }
        first = false;
    }
}

bool readMotion(std::istream& in, std::vector<Key>& keys, Desk& desk, std::string& error)
{
    keys.clear();
    std::string text;
    for (int number = 1; std::getline(in, text); ++number)
    {
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        double value = 0;
        if (w[0] == "bar" && w.size() == 2)
        {
            if (w[1] == "above")
                desk.barHeight = Desk().barHeight;
            else if (w[1] == "below")
                desk.barHeight = -0.16;
            else if (!parseNumber(w[1], desk.barHeight))
                return error = where + "bar wants above, below or a height in metres", false;
            continue;
        }
        if (w[0] == "pivot" && w.size() == 2)
        {
            if (!parseNumber(w[1], desk.pivot) || desk.pivot < 0)
                return error = where + "pivot wants metres, 0 or more", false;
            continue;
        }
        if (w[0] == "motionplus" && w.size() == 2 && (w[1] == "on" || w[1] == "off"))
        {
            desk.motionPlus = w[1] == "on";
            continue;
        }
        if (w[0] == "gyro-sign" && w.size() == 2 && (w[1] == "1" || w[1] == "-1"))
        {
            desk.gyroSign = w[1] == "1" ? 1.0 : -1.0;
            continue;
        }
        if (!parseNumber(w[0], value))
            return error =
                       where + "expected a key (T YAW PITCH ROLL X Y Z [BUTTON...]) or a setting, not \"" + w[0] + "\"",
                   false;
        if (w.size() < 7)
            return error = where + "a key needs T YAW PITCH ROLL X Y Z", false;
        Key key;
        double numbers[7];
        for (int i = 0; i < 7; ++i)
            if (!parseNumber(w[static_cast<std::size_t>(i)], numbers[i]))
                return error = where + "\"" + w[static_cast<std::size_t>(i)] + "\" is not a number", false;
        key.t = numbers[0];
        key.yaw = numbers[1];
        key.pitch = numbers[2];
        key.roll = numbers[3];
        key.hand = {numbers[4], numbers[5], numbers[6]};
        for (std::size_t i = 7; i < w.size(); ++i)
        {
            const auto* found = std::find_if(std::begin(kButtons), std::end(kButtons),
                                             [&](const ButtonName& b) { return w[i] == b.motion; });
            if (found == std::end(kButtons))
                return error = where + "unknown button \"" + w[i] + "\"", false;
            key.buttons = static_cast<std::uint16_t>(key.buttons | found->bit);
        }
        if (key.t < 0 || (!keys.empty() && key.t <= keys.back().t))
            return error = where + "key times must start at 0 or later and increase", false;
        keys.push_back(key);
    }
    if (keys.empty())
        return error = "no key in the motion", false;
    return true;
}
} // namespace remotesim
