#include "room/PhysicsWorld.h"

#include "physics/Geometry.h"
#include "physics/StepHandler.h"
#include "physics/World.h"

#include <OgrePlane.h>
#include <algorithm>
#include <cmath>

OgreOde::World* createPhysicsWorld(Ogre::SceneManager* sceneManager, OgreOde::CollisionListener* listener)
{
    auto* world = new OgreOde::World(sceneManager);
    world->setGravity(Ogre::Vector3(0, -9.80665f, 0));
    world->setCollisionListener(listener);
    world->setCFM(0.0001f);
    world->setERP(0.8f);
    world->setAutoSleep(false);
    world->setAutoSleepAverageSamplesCount(10);
    world->setContactCorrectionVelocity(1.0f);
    return world;
}

OgreOde::StepHandler* createStepHandler(OgreOde::World* world)
{
    return new OgreOde::StepHandler(world, OgreOde::StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
}

OgreOde::InfinitePlaneGeometry* createFloorPlane(OgreOde::World* world)
{
    return new OgreOde::InfinitePlaneGeometry(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), world, world->getDefaultSpace());
}

int SubStepClock::take(Ogre::Real dt)
{
    // In double, with the sub-step as its single-precision value, so whole multiples of it divide exactly.
    const double step = static_cast<double>(kSubStepLength);
    const double frame = static_cast<double>(dt);
    const double total = mCarried + (frame > 0 ? frame : 0);
    if (!(total < step * (kMaxSubStepsPerFrame + 1)))
    {
        mCarried = 0;
        return kMaxSubStepsPerFrame;
    }
    // A hair of slack: a sum that is a whole number of steps up to rounding counts as whole.
    const int steps = static_cast<int>(std::floor(total / step + 1e-9));
    if (steps >= kMaxSubStepsPerFrame)
    {
        mCarried = 0;
        return kMaxSubStepsPerFrame;
    }
    mCarried = std::max(0.0, total - steps * step);
    return steps;
}

int stepPhysicsFrame(OgreOde::World* world, OgreOde::StepHandler* stepHandler, SubStepClock& clock, Ogre::Real dt)
{
    const int steps = clock.take(dt);
    for (int i = 0; i < steps; ++i)
        stepHandler->step(kSubStepLength);
    world->synchronise();
    return steps;
}
