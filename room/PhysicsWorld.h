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

/// How many 0.005 s sub-steps a frame of dt seconds takes: the smallest whole number not below dt / 0.005 (10 ms:
/// 2, 12.5 ms: 3, 16.7 ms: 4); 0 when dt <= 0 or not a number; at most kMaxSubStepsPerFrame.
int subStepCount(Ogre::Real dt);

/// The physics part of frameStarted: subStepCount(dt) steps of 0.005 s, then synchronise the bodies' nodes (also
/// when no step was taken). Returns the number of sub-steps.
int stepPhysicsFrame(OgreOde::World* world, OgreOde::StepHandler* stepHandler, Ogre::Real dt);
