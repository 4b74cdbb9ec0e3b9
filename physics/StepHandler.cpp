#include "physics/StepHandler.h"

#include "physics/World.h"

#include <algorithm>

namespace OgreOde
{

namespace
{

/// Below this much pending time a step would do nothing useful (single-precision epsilon).
constexpr double kMinimumStep = 1.1920929e-7;

} // namespace

StepHandler::StepHandler(World* world, StepModeType mode, Ogre::Real stepSize, Ogre::Real maxInterval,
                         Ogre::Real timeScale)
    : mWorld(world), mMode(mode), mStepSize(stepSize), mMaxInterval(maxInterval), mTimeScale(timeScale)
{
}

bool StepHandler::step(Ogre::Real dt)
{
    // A negative or non-number frame time would run the world backwards or poison it; an endless one is clamped.
    const double time = dt > 0 ? std::min(static_cast<double>(dt), mMaxInterval) : 0.0;
    mPending += time * mTimeScale;
    if (!(mPending > kMinimumStep))
        return false;
    mWorld->collide();
    if (mMode == QuickStep)
        dWorldQuickStep(mWorld->getWorldID(), mPending);
    else
        dWorldStep(mWorld->getWorldID(), mPending);
    mWorld->clearContacts();
    mWorld->updateDrawState();
    mPending = 0;
    return true;
}

} // namespace OgreOde
