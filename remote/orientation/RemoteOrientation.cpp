#include "remote/orientation/RemoteOrientation.h"

#include <OgreMath.h>

#include <cmath>

Ogre::Quaternion gravityReset(const Ogre::Vector3& from, const Ogre::Vector3& to)
{
    // Written out rather than Vector3::getRotationTo, whose arithmetic changed between engine versions.
    Ogre::Vector3 v0 = from;
    Ogre::Vector3 v1 = to;
    v0.normalise();
    v1.normalise();
    const Ogre::Real d = v0.dotProduct(v1);
    if (d >= 1.0f)
        return Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion q;
    if (d < (1e-6f - 1.0f))
    {
        Ogre::Vector3 axis = Ogre::Vector3::UNIT_X.crossProduct(from);
        if (axis.isZeroLength())
            axis = Ogre::Vector3::UNIT_Y.crossProduct(from);
        axis.normalise();
        q.FromAngleAxis(Ogre::Radian(Ogre::Math::PI), axis);
        return q;
    }
    const Ogre::Real s = Ogre::Math::Sqrt((1 + d) * 2);
    const Ogre::Real invs = 1 / s;
    const Ogre::Vector3 c = v0.crossProduct(v1);
    q.x = c.x * invs;
    q.y = c.y * invs;
    q.z = c.z * invs;
    q.w = s * 0.5f;
    q.normalise();
    return q;
}

float trackerRoll(const Ogre::Quaternion& orientation)
{
    // The turn about the pointing axis (the remote's y) is the one that turns the camera's image. Up in the
    // remote's axes gives it whether the orientation came from gravity or was carried on by the gyroscopes, and a
    // turn about the vertical leaves it alone. A level remote reads exactly 0, which the tracker copies unturned.
    const Ogre::Vector3 up = orientation.Inverse() * Ogre::Vector3::UNIT_Z;
    return std::atan2(up.x, up.z) * Ogre::Math::fRad2Deg;
}

Ogre::Quaternion gyroStep(const Ogre::Quaternion& orientation, float pitchRate, float rollRate, float yawRate, float dt)
{
    const float pitch = (pitchRate * dt) * Ogre::Math::fDeg2Rad;
    const float roll = (rollRate * dt) * Ogre::Math::fDeg2Rad;
    const float yaw = (yawRate * dt) * Ogre::Math::fDeg2Rad;
    Ogre::Quaternion qp, qr, qy;
    qp.FromAngleAxis(Ogre::Radian(pitch), Ogre::Vector3::NEGATIVE_UNIT_X);
    qr.FromAngleAxis(Ogre::Radian(roll), Ogre::Vector3::NEGATIVE_UNIT_Y);
    qy.FromAngleAxis(Ogre::Radian(yaw), Ogre::Vector3::NEGATIVE_UNIT_Z);
    return ((orientation * qp) * qr) * qy;
}

RemoteFrameFix remoteFrameFix()
{
    RemoteFrameFix fix;
    fix.yaw.FromAngleAxis(Ogre::Radian(180.0f * Ogre::Math::fDeg2Rad), Ogre::Vector3::UNIT_Y);
    fix.pitch.FromAngleAxis(Ogre::Radian(90.0f * Ogre::Math::fDeg2Rad), Ogre::Vector3::UNIT_X);
    return fix;
}

Ogre::Quaternion remoteWorldOrientation(const Ogre::Quaternion& camera, const RemoteFrameFix& fix,
                                        const Ogre::Quaternion& orientation)
{
    return ((camera * fix.pitch) * fix.yaw) * orientation;
}

Ogre::Vector3 handAcceleration(const Ogre::Quaternion& camera, const RemoteFrameFix& fix,
                               const Ogre::Quaternion& orientation, const Ogre::Vector3& accel)
{
    const Ogre::Quaternion level = (fix.pitch * fix.yaw) * orientation;
    return camera * (level * accel - Ogre::Vector3(0, 1, 0));
}
