#include "remote/orientation/RemoteOrientation.h"

#include <OgreMath.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Ogre::Quaternion angleAxis(float degrees, const Ogre::Vector3& axis)
{
    Ogre::Quaternion q;
    q.FromAngleAxis(Ogre::Degree(degrees), axis);
    return q;
}

void expectNear(const Ogre::Vector3& actual, const Ogre::Vector3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The hand acceleration as first designed: W x a with the camera's turn included, then y minus 1.
Ogre::Vector3 accelerationAfterCameraTurn(const Ogre::Quaternion& camera, const RemoteFrameFix& fix,
                                          const Ogre::Quaternion& orientation, const Ogre::Vector3& a)
{
    Ogre::Vector3 v = remoteWorldOrientation(camera, fix, orientation) * a;
    v.y -= 1.0f;
    return v;
}
} // namespace

TEST(GravityReset, DirectionsOntoTheReference)
{
    const Ogre::Vector3 reference(0, 0, 1);
    EXPECT_EQ(gravityReset(Ogre::Vector3(0, 0, 1), reference), Ogre::Quaternion::IDENTITY);
    EXPECT_EQ(gravityReset(Ogre::Vector3(0, 0, 2.5f), reference), Ogre::Quaternion::IDENTITY) << "length ignored";

    // Opposite: half turn about UNIT_X x g = (0, 1, 0).
    const Ogre::Quaternion flipped = gravityReset(Ogre::Vector3(0, 0, -1), reference);
    EXPECT_NEAR(flipped.w, 0.0f, 1e-6f);
    EXPECT_NEAR(flipped.x, 0.0f, 1e-6f);
    EXPECT_NEAR(flipped.y, 1.0f, 1e-6f);
    EXPECT_NEAR(flipped.z, 0.0f, 1e-6f);

    const Ogre::Vector3 tilted[] = {{0, 1, 0}, {0.3f, -0.2f, 0.9f}, {-1, 0, 0.01f}, {0, 1e-4f, -1}};
    for (const Ogre::Vector3& g : tilted)
    {
        const Ogre::Quaternion q = gravityReset(g, reference);
        EXPECT_NEAR(q.Norm(), 1.0f, 1e-5f);
        expectNear(q * g.normalisedCopy(), reference, 1e-3f, "turned onto the reference");
    }
}

TEST(GravityReset, OppositeAlongXFallsBackToUnitY)
{
    // UNIT_X x g is zero for g along -X, so the half turn goes about UNIT_Y x g = (0, 0, 1).
    const Ogre::Quaternion q = gravityReset(Ogre::Vector3(-1, 0, 0), Ogre::Vector3(1, 0, 0));
    EXPECT_NEAR(q.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

// The roll is the turn about the pointing axis: from gravity (a reading of a remote rolled by r and pitched by p is
// (sin r cos p, -sin p, cos r cos p)) and after the gyroscopes carried the same turn, whatever the heading.
TEST(TrackerRoll, TurnAboutThePointingAxis)
{
    const Ogre::Vector3 reference(0, 0, 1);
    EXPECT_EQ(trackerRoll(Ogre::Quaternion::IDENTITY), 0.0f);
    EXPECT_EQ(trackerRoll(gravityReset(Ogre::Vector3(0, -0.5f, 0.866f), reference)), 0.0f) << "pitch is no roll";
    EXPECT_EQ(trackerRoll(angleAxis(50, Ogre::Vector3::UNIT_Z)), 0.0f) << "a turn about the vertical is no roll";
    const struct
    {
        float roll, pitch;
    } cases[] = {{15, 0}, {-40, 0}, {120, 0}, {30, 35}, {-25, -50}};
    for (const auto& c : cases)
    {
        const float r = c.roll * Ogre::Math::fDeg2Rad, p = c.pitch * Ogre::Math::fDeg2Rad;
        const Ogre::Vector3 reading(std::sin(r) * std::cos(p), -std::sin(p), std::cos(r) * std::cos(p));
        EXPECT_NEAR(trackerRoll(gravityReset(reading, reference)), c.roll, 1e-3f) << c.roll << ", pitch " << c.pitch;
    }
    // Rolled by the gyroscopes from level (the kit's roll rate turns about -Y), then turned about the vertical.
    const Ogre::Quaternion rolled = gyroStep(Ogre::Quaternion::IDENTITY, 0, 30, 0, 1.0f);
    EXPECT_NEAR(trackerRoll(rolled), 30.0f, 1e-3f);
    EXPECT_NEAR(trackerRoll(angleAxis(70, Ogre::Vector3::UNIT_Z) * rolled), 30.0f, 1e-3f);
}

TEST(GyroStep, NoTimeOrNoRateLeavesOrientation)
{
    const Ogre::Quaternion start = angleAxis(25, Ogre::Vector3(1, 2, 3).normalisedCopy());
    EXPECT_EQ(gyroStep(start, 40, -30, 20, 0.0f), start);
    EXPECT_EQ(gyroStep(start, 0, 0, 0, 0.016f), start);
}

TEST(GyroStep, RatesTurnAboutNegativeAxes)
{
    const Ogre::Quaternion yawed = gyroStep(Ogre::Quaternion::IDENTITY, 0, 0, 90, 1.0f);
    expectNear(yawed * Ogre::Vector3::UNIT_X, Ogre::Vector3(0, -1, 0), 1e-5f, "yaw about -Z");
    const Ogre::Quaternion pitched = gyroStep(Ogre::Quaternion::IDENTITY, 90, 0, 0, 1.0f);
    expectNear(pitched * Ogre::Vector3::UNIT_Y, Ogre::Vector3(0, 0, -1), 1e-5f, "pitch about -X");
    const Ogre::Quaternion rolled = gyroStep(Ogre::Quaternion::IDENTITY, 0, 90, 0, 1.0f);
    expectNear(rolled * Ogre::Vector3::UNIT_Z, Ogre::Vector3(-1, 0, 0), 1e-5f, "roll about -Y");
}

TEST(HandAcceleration, StillFlatRemoteWithUnrotatedCamera)
{
    const RemoteFrameFix fix = remoteFrameFix();
    const Ogre::Quaternion orientation = gravityReset(Ogre::Vector3(0, 0, 1), Ogre::Vector3(0, 0, 1));
    const Ogre::Quaternion world = remoteWorldOrientation(Ogre::Quaternion::IDENTITY, fix, orientation);
    expectNear(world * Ogre::Vector3(0, 0, 1), Ogre::Vector3(0, 1, 0), 1e-6f, "W maps the reading onto +Y");
    expectNear(handAcceleration(Ogre::Quaternion::IDENTITY, fix, orientation, Ogre::Vector3(0, 0, 1)),
               Ogre::Vector3::ZERO, 1e-6f, "a still remote");
}

// With the camera unrotated, taking gravity off before the camera's turn gives bit for bit what taking it off
// after gives.
TEST(HandAcceleration, UnrotatedCameraMatchesGravityAfterTurn)
{
    const RemoteFrameFix fix = remoteFrameFix();
    const Ogre::Quaternion orientations[] = {Ogre::Quaternion::IDENTITY,
                                             angleAxis(33, Ogre::Vector3(1, 2, 3).normalisedCopy()),
                                             gravityReset(Ogre::Vector3(0.2f, -0.5f, 0.8f), Ogre::Vector3(0, 0, 1))};
    const Ogre::Vector3 readings[] = {{0, 0, 1}, {0.31f, -1.7f, 0.42f}, {2.5f, 0.125f, -3.0f}};
    for (const Ogre::Quaternion& orientation : orientations)
    {
        for (const Ogre::Vector3& a : readings)
        {
            const Ogre::Vector3 ours = handAcceleration(Ogre::Quaternion::IDENTITY, fix, orientation, a);
            const Ogre::Vector3 after = accelerationAfterCameraTurn(Ogre::Quaternion::IDENTITY, fix, orientation, a);
            EXPECT_EQ(ours.x, after.x);
            EXPECT_EQ(ours.y, after.y);
            EXPECT_EQ(ours.z, after.z);
        }
    }
}

// The program's starting camera at (0, 10, 100) looks at the origin, pitched down about 5.7 degrees. A remote at
// rest must read zero there (and under any camera); removing gravity after the camera's turn would read about
// (0, -0.005, -0.0995) g and push whatever the hand touches.
TEST(HandAcceleration, StillRemoteReadsZeroUnderAnyCamera)
{
    const RemoteFrameFix fix = remoteFrameFix();
    const Ogre::Quaternion startCamera =
        angleAxis(-std::atan2(10.0f, 100.0f) * 180.0f / Ogre::Math::PI, Ogre::Vector3::UNIT_X);
    const Ogre::Vector3 flat(0, 0, 1);
    const Ogre::Quaternion level = gravityReset(flat, Ogre::Vector3(0, 0, 1));
    const Ogre::Vector3 old = accelerationAfterCameraTurn(startCamera, fix, level, flat);
    EXPECT_NEAR(old.y, -0.005f, 2e-4f);
    EXPECT_NEAR(old.z, -0.0995f, 2e-4f);
    expectNear(handAcceleration(startCamera, fix, level, flat), Ogre::Vector3::ZERO, 1e-6f, "start camera");

    const Ogre::Quaternion cameras[] = {startCamera, angleAxis(70, Ogre::Vector3::UNIT_Y),
                                        angleAxis(-35, Ogre::Vector3(1, 1, 0).normalisedCopy()) *
                                            angleAxis(150, Ogre::Vector3::UNIT_Y)};
    const Ogre::Vector3 stillReadings[] = {{0, 0, 1}, {0.5f, 0, 0.866f}, {-0.2f, 0.7f, 0.6856f}, {0, -1, 0}};
    for (const Ogre::Quaternion& camera : cameras)
    {
        for (const Ogre::Vector3& g : stillReadings)
        {
            const Ogre::Quaternion orientation = gravityReset(g, Ogre::Vector3(0, 0, 1));
            expectNear(handAcceleration(camera, fix, orientation, g.normalisedCopy()), Ogre::Vector3::ZERO, 2e-6f,
                       "remote at rest");
        }
    }
}
