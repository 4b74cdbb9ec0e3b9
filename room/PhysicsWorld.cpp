#include "room/PhysicsWorld.h"

#include "physics/Geometry.h"
#include "physics/StepHandler.h"
#include "physics/World.h"

#include <OgrePlane.h>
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

int subStepCount(Ogre::Real dt)
{
    // In double, with the sub-step as its single-precision value: 10 ms gives exactly 2, 10.1 ms gives 3.
    const double q = static_cast<double>(dt) / static_cast<double>(kSubStepLength);
    if (!(q > 0))
        return 0;
    if (q >= kMaxSubStepsPerFrame)
        return kMaxSubStepsPerFrame;
    return static_cast<int>(std::ceil(q));
}

int stepPhysicsFrame(OgreOde::World* world, OgreOde::StepHandler* stepHandler, Ogre::Real dt)
{
    const int steps = subStepCount(dt);
    for (int i = 0; i < steps; ++i)
        stepHandler->step(kSubStepLength);
    world->synchronise();
    return steps;
}
