#pragma once

// The remote's orientation: reset from gravity while it rests, turned by the MotionPlus while it moves, and the
// remote's acceleration in world axes. Engine maths types, single precision.

#include <OgreQuaternion.h>
#include <OgreVector.h>

/// Shortest-arc rotation turning `from` onto `to` (both normalised first; half turn about UNIT_X x from, or
/// UNIT_Y x from, when they point apart). `from` is the measured gravity direction.
Ogre::Quaternion gravityReset(const Ogre::Vector3& from, const Ogre::Vector3& to);

/// Roll in degrees for the IR tracker: the remote's turn about its pointing axis (y), right side down positive, from
/// the direction of up in its own axes (atan2 of its x and z).
float trackerRoll(const Ogre::Quaternion& orientation);

/// One gyroscope step: rates in degrees per second, dt in seconds. Turns by pitch about -X, roll about -Y, yaw about
/// -Z, in that order, without re-normalising.
Ogre::Quaternion gyroStep(const Ogre::Quaternion& orientation, float pitchRate, float rollRate, float yawRate,
                          float dt);

/// The fixed turn from remote axes to world axes, applied after the remote's own orientation.
struct RemoteFrameFix
{
    Ogre::Quaternion pitch; ///< 90 degrees about +X
    Ogre::Quaternion yaw;   ///< 180 degrees about +Y
};
/// The fix-up quaternions.
RemoteFrameFix remoteFrameFix();

/// World orientation of the remote: camera x fix-pitch x fix-yaw x orientation (left to right).
Ogre::Quaternion remoteWorldOrientation(const Ogre::Quaternion& camera, const RemoteFrameFix& fix,
                                        const Ogre::Quaternion& orientation);

/// The hand's acceleration in world axes without gravity, in g: gravity comes off in the remote's world-aligned
/// axes, before the camera's turn, so that a remote at rest reads zero whichever way the camera looks.
Ogre::Vector3 handAcceleration(const Ogre::Quaternion& camera, const RemoteFrameFix& fix,
                               const Ogre::Quaternion& orientation, const Ogre::Vector3& accel);
