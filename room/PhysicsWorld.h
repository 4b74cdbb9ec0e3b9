#pragma once

#include "physics/Forward.h"

#include <OgrePrerequisites.h>

namespace Ogre
{
class SceneManager;
}

/// Simulated time per physics sub-step, seconds.
constexpr float kSubStepLength = 0.005f;
/// Most sub-steps one frame may take (0.5 s of simulated time); a longer stall is not caught up.
constexpr int kMaxSubStepsPerFrame = 100;

/// Makes the room's physics world on the scene manager: gravity (0, -9.80665, 0), the contact listener, CFM 0.0001,
/// ERP 0.8, no auto sleep (average samples 10), contact correction velocity 1.0. Its default space is the room's
/// space. The world lives until the process ends.
OgreOde::World* createPhysicsWorld(Ogre::SceneManager* sceneManager, OgreOde::CollisionListener* listener);

/// Makes the step handler that frameStarted drives: quick-step solver, step size 0.001 s, max interval 0.04 s,
/// time scale 1. Not registered for frame events.
OgreOde::StepHandler* createStepHandler(OgreOde::World* world);

/// Makes the static floor: the plane y = 0 (normal +y) in the world's default space, without a body.
OgreOde::InfinitePlaneGeometry* createFloorPlane(OgreOde::World* world);

/// The frame's share of fixed 0.005 s sub-steps. Time that does not fill a whole sub-step is carried to the next
/// frame, so simulated time keeps pace with frame time at any frame rate. A frame that would need more than
/// kMaxSubStepsPerFrame takes that many and drops the rest (a stall is not caught up).
class SubStepClock
{
public:
    /// Adds dt seconds (0 when dt <= 0 or not a number) to the carried time and takes the whole sub-steps in it.
    int take(Ogre::Real dt);
    /// Seconds carried to the next frame, below one sub-step.
    double carried() const { return mCarried; }

private:
    double mCarried = 0;
};

/// The physics part of frameStarted: the clock's sub-steps of 0.005 s for dt, then synchronise the bodies' nodes
/// (also when no step was taken). Returns the number of sub-steps.
int stepPhysicsFrame(OgreOde::World* world, OgreOde::StepHandler* stepHandler, SubStepClock& clock, Ogre::Real dt);
