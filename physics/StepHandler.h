#pragma once

#include "physics/Forward.h"

#include <OgrePrerequisites.h>

namespace OgreOde
{

/// Advances a world by the time handed to step: collision, one solver step over all pending time, contact clean-up.
class StepHandler
{
public:
    /// ODE's solvers: the exact (slow) one and the iterative quick-step one.
    enum StepModeType
    {
        BasicStep,
        QuickStep
    };

    /// world: the world to advance (not owned); mode: solver; stepSize: nominal step, seconds (kept for callers);
    /// maxInterval: the most time one step call may add, seconds (the room: 0.04); timeScale: simulated seconds per
    /// real second (1.0).
    StepHandler(World* world, StepModeType mode, Ogre::Real stepSize, Ogre::Real maxInterval, Ogre::Real timeScale);

    /// Adds min(dt, max interval) x time scale to the pending time (dt below zero or not a number counts as zero). Once
    /// the pending time is above 1.1920929e-7 s: collides, steps the world by it, empties the contact joints, copies
    /// awake bodies to their draw states, zeroes it and returns true; otherwise returns false and keeps it.
    bool step(Ogre::Real dt);

    /// Time waiting to be simulated, seconds.
    double getPendingTime() const { return mPending; }
    /// The world being advanced.
    World* getWorld() const { return mWorld; }
    /// The solver mode.
    StepModeType getStepMode() const { return mMode; }
    /// Nominal step size, seconds.
    double getStepSize() const { return mStepSize; }
    /// Largest time one step call adds, seconds.
    double getMaxInterval() const { return mMaxInterval; }
    /// Simulated seconds per real second.
    double getTimeScale() const { return mTimeScale; }

private:
    World* mWorld;
    StepModeType mMode;
    double mStepSize;
    double mMaxInterval;
    double mTimeScale;
    double mPending = 0;
};

} // namespace OgreOde
