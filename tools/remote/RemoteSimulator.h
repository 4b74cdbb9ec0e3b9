#pragma once

// A simulated physical Wii Remote: a described motion of the hand in front of a sensor bar in, what a real remote
// would report out, as a trace and as a device recording. Its maths is its own (double precision, no engine types):
// it models the hardware, so that the program's remote code can be checked against physics rather than against
// itself.
//
// Conventions (facts of the hardware, not of the program's maths):
// - World: metres; x to the right of the screen, y up, z out of the screen towards the person; the screen's middle
//   at the origin, in the plane z = 0.
// - Sensor bar: two LED groups `barSeparation` apart (20 cm), centred at (0, barHeight, 0); above the screen by
//   default (`barHeight` 0.13 m), below with a negative height (-0.16 m).
// - The remote's axes (its accelerometer's): x to its left, y along its body towards the holder, z out of its
//   button face. A remote lying face up and pointing at the screen has x = -world x, y = world z, z = world y.
// - A pose: yaw, pitch, roll in degrees, applied in that order to that resting remote: yaw turns the nose to the
//   left (about world up), pitch raises the nose, roll turns the right side down (clockwise as the holder sees it).
// - The hand: `hand` is the wrist; the remote's middle, where its accelerometer and camera are, lies `pivot` metres
//   ahead of it along the nose, so that a turn of the wrist also moves the remote, as a real hand does.
// - Between key poses the motion eases in and out (smoothstep): each key is a moment at rest.
// - Accelerometer: in g, the reaction to gravity plus the hand's acceleration, in the remote's axes (face up at
//   rest reads (0, 0, 1)).
// - Gyroscopes: degrees per second, right-handed about the remote's x, y, z.
// - IR camera: a pinhole at the remote's middle looking along its nose, about 33 degrees across 1024 pixels
//   (square pixels); seen from behind the remote, raw x grows to the image's right and raw y grows upward. Dots
//   outside 0..1023 x 0..767 or behind the camera are not seen. Slot 0 holds the bar's left LED group, slot 1 its
//   right one.
// - Reports come at `reportRate` per second from t = 0 to the last key's time.
// - Trace (remote trace format): the kit's values. The accelerometer as is; the MotionPlus rates as the kit takes
//   them, [yaw, pitch, roll] each the negated right-handed rate about z, x, y.
// - Device recording: the driver's numbers. Accelerometer counts minus 0x200 (`countsPerG` per g, zero 0);
//   MotionPlus x y z = right-handed rates about z, y, x (yaw, roll, pitch) times 167.56, times `gyroSign` (-1 for
//   a unit that reports the opposite sense), plus `gyroBias`; IR (1023, 1023) for a dot not seen; keys as edges.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace remotesim
{
struct Vec3
{
    double x = 0, y = 0, z = 0;
};

/// A rotation as a unit quaternion (w, x, y, z).
struct Rotation
{
    double w = 1, x = 0, y = 0, z = 0;
    /// The rotation of `v`.
    Vec3 apply(const Vec3& v) const;
    /// The inverse rotation of `v`.
    Vec3 unapply(const Vec3& v) const;
};

/// One moment of the described motion.
struct Key
{
    double t = 0;              ///< seconds
    double yaw = 0;            ///< degrees: nose to the left
    double pitch = 0;          ///< degrees: nose up
    double roll = 0;           ///< degrees: right side down
    Vec3 hand{0, 0, 2};        ///< the wrist, metres
    std::uint16_t buttons = 0; ///< held from this key to the next, the kit's bit layout
};

/// The desk and the remote.
struct Desk
{
    double barHeight = 0.13;        ///< metres above the screen's middle; negative: below
    double barSeparation = 0.20;    ///< metres between the LED groups
    double fieldOfView = 33.0;      ///< degrees across the camera's 1024 pixels
    double pivot = 0.12;            ///< metres from the wrist to the remote's middle
    double reportRate = 100.0;      ///< reports per second
    bool motionPlus = true;         ///< a MotionPlus is attached (from t = 0)
    double countsPerG = 104.0;      ///< device recording: accelerometer counts per g
    double gyroSign = 1.0;          ///< device recording: -1 for a MotionPlus of the opposite sense
    double gyroBias[3] = {0, 0, 0}; ///< device recording: driver units added to x y z
};

/// One IR dot as the camera reports it.
struct Dot
{
    bool visible = false;
    int x = 1023;
    int y = 1023;
};

/// What the remote reports at one moment, and the truth behind it.
struct Sample
{
    double t = 0;
    std::uint16_t buttons = 0;
    Vec3 accel; ///< g, remote axes
    Vec3 rates; ///< degrees per second, right-handed about the remote's x, y, z
    Dot dots[4];
    Rotation toWorld; ///< the remote's axes to world axes
    Vec3 position;    ///< the remote's middle, metres
};

/// The remote's axes to world axes for a pose.
Rotation poseRotation(double yawDegrees, double pitchDegrees, double rollDegrees);
/// World up (0, 1, 0) in the remote's axes.
Vec3 upInRemote(const Rotation& toWorld);

/// The motion sampled at the report rate.
std::vector<Sample> simulate(const std::vector<Key>& keys, const Desk& desk);

/// Writes the samples as a trace (header included).
void writeTrace(std::ostream& out, const std::vector<Sample>& samples, const Desk& desk);
/// Writes the samples as a device recording (header included).
void writeDeviceRecording(std::ostream& out, const std::vector<Sample>& samples, const Desk& desk);

/// Reads a motion file: one key a line, `T YAW PITCH ROLL X Y Z [BUTTON...]` (seconds, degrees, metres, button
/// names A B Plus Minus Home One Two Up Down Left Right held until the next key), times increasing; and settings
/// `bar above|below|HEIGHT`, `pivot METRES`, `motionplus on|off`, `gyro-sign 1|-1`. Blank lines and `#` comments
/// are skipped. False with a message naming the line when the file does not fit.
bool readMotion(std::istream& in, std::vector<Key>& keys, Desk& desk, std::string& error);
} // namespace remotesim
