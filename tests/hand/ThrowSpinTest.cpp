// The spin of a throw against a simulated physical remote: a flick of the wrist about each of the remote's axes
// spins the released object about the matching axis of the room, the same way round.

#include "hand/Hand.h"
#include "tests/remote/SimulatedSession.h"

#include <gtest/gtest.h>

TEST(ThrowSpin, FollowsTheFlickOfTheWrist)
{
    struct Case
    {
        const char* what;
        double yaw, pitch, roll;
        Ogre::Vector3 axis; // the room's axis and sense the object must spin about
    };
    // The remote starts face up, pointing at the screen (the room's -z), the camera unturned.
    const Case cases[] = {{"nose to the left", 40, 0, 0, Ogre::Vector3::UNIT_Y},
                          {"nose up", 0, 40, 0, Ogre::Vector3::UNIT_X},
                          {"right side down", 0, 0, 40, Ogre::Vector3::NEGATIVE_UNIT_Z},
                          {"nose to the right", -40, 0, 0, Ogre::Vector3::NEGATIVE_UNIT_Y}};
    for (const Case& c : cases)
    {
        auto key = [](double t, double yaw, double pitch, double roll)
        {
            remotesim::Key k;
            k.t = t;
            k.yaw = yaw;
            k.pitch = pitch;
            k.roll = roll;
            return k;
        };
        const auto frames = replaySimulated(
            {key(0, 0, 0, 0), key(1.5, 0, 0, 0), key(1.7, c.yaw, c.pitch, c.roll), key(2, c.yaw, c.pitch, c.roll)});
        // Released in the middle of the flick, where the hand turns fastest.
        const SimulatedFrame* fastest = &frames.front();
        for (const SimulatedFrame& f : frames)
            if (f.motionPlus && std::abs(f.t - 1.6) < std::abs(fastest->t - 1.6))
                fastest = &f;
        ASSERT_TRUE(fastest->motionPlus) << c.what;
        const Ogre::Vector3 spin = throwSpin(fastest->world, fastest->pitchRate, fastest->rollRate, fastest->yawRate);
        const double fastestTurn = 1.5 * 40 / 0.2 * 3.14159265358979323846 / 180; // smoothstep's peak, rad/s
        EXPECT_GT(spin.dotProduct(c.axis), 0.9 * fastestTurn) << c.what << ": spins about " << spin;
        EXPECT_LT((spin - c.axis * spin.dotProduct(c.axis)).length(), 0.1 * fastestTurn)
            << c.what << ": spins about " << spin;
    }
}
