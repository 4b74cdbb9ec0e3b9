#include "frame/RoomFrame.h"

#include "frame/HomeView.h"
#include "log/EventLog.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "remote/trace/RemoteReplay.h"
#include "room/RoomBounds.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cstdio>
#include <utility>

RoomFrame::RoomFrame(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world,
                     OgreOde::StepHandler* stepHandler, RoomFrameSetup setup, int windowWidth, int windowHeight,
                     std::function<void()> statistics)
    : mSetup(std::move(setup)), mStatistics(std::move(statistics)), mSceneManager(sceneManager), mCamera(camera),
      mWorld(world), mStepHandler(stepHandler)
{
    mRateCap = FrameRateCap(mSetup.maxFramesPerSecond);
    if (mSetup.frameTime <= 0)
    {
        char text[64];
        std::snprintf(text, sizeof text, "at most %g frames a second", mSetup.maxFramesPerSecond);
        logEvent(mSetup.maxFramesPerSecond > 0 ? text : "frames not capped");
    }
    // Picking under the pointer, aimed anew for each pick.
    mRayQuery = mSceneManager->createRayQuery(Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Z), 0xFFFFFFFF);

    // The pipeline asks for a new remote only after a loss: that is where the loss shows in the log.
    RemoteFactory makeRemote = [this, factory = mSetup.makeRemote]
    {
        // The mouse chosen in the question replaces a remote that is already gone.
        if (mRemotesMade++ > 0 && !std::exchange(mRemoteKindChanged, false))
            logEvent("remote lost");
        return factory();
    };
    // Each time no remote answers, the log says why before the person is asked.
    RemotePipeline::RetryQuestion askRetry = [this, ask = mSetup.askRetry]
    {
        logEvent("no remote answered (" + mRemote->remote().connectFailure() + ")");
        return ask && ask();
    };
    mRemote =
        std::make_unique<RemotePipeline>(std::move(makeRemote), *mSetup.text, *mSetup.guiMouse, std::move(askRetry));
    mHand = std::make_unique<Hand>(mSceneManager, mCamera, mWorld, mRayQuery, mSetup.showInventory);

    if (mSetup.frameStats)
        mStats = std::make_unique<FrameStats>();

    mRemote->setPointerBox(mSetup.pointerBox);
    mConnectedAtStart = mRemote->connectRemote(windowWidth, windowHeight);
    if (mConnectedAtStart)
        logEvent("remote connected");
}

RoomFrame::~RoomFrame()
{
    if (mStats)
        logEvent(mStats->summary());
    // The hand uses the query; the pipeline's remote thread must stop before anything goes.
    mHand.reset();
    mRemote.reset();
    if (mRayQuery)
        mSceneManager->destroyQuery(mRayQuery);
}

float RoomFrame::frameSeconds(float measured) const
{
    return mSetup.frameTime > 0 ? static_cast<float>(mSetup.frameTime) : measured;
}

void RoomFrame::beginWork()
{
    if (mStats)
        mStats->beginWork();
}

void RoomFrame::endWork()
{
    if (mStats)
        mStats->endWork();
}

void RoomFrame::frameStarted(float measuredSeconds)
{
    beginWork();
    mTouches.beginFrame(mSessionClock);
    stepPhysicsFrame(mWorld, mStepHandler, mSubSteps, frameSeconds(measuredSeconds));
    feelStrikes();
    endWork();
}

void RoomFrame::focusChanged(bool focused)
{
    if (focused == mFocused)
        return;
    mFocused = focused;
    if (!focused)
        mRemote->remote().stopRumble();
    logEvent(focused ? "the window has the keyboard focus again" : "the window lost the keyboard focus");
}

void RoomFrame::viewHome()
{
    // The newest body with a mesh: bodies are listed in the order they were made.
    Ogre::AxisAlignedBox newest;
    std::string name;
    const std::vector<OgreOde::Body*>& bodies = mWorld->getBodies();
    for (auto body = bodies.rbegin(); body != bodies.rend() && newest.isNull(); ++body)
    {
        Ogre::SceneNode* node = (*body)->getParentSceneNode();
        newest = turnedBounds(meshBoundsOf(node), (*body)->getOrientation());
        if (!newest.isNull())
        {
            const Ogre::Vector3 at = (*body)->getPosition();
            newest.setExtents(newest.getMinimum() + at, newest.getMaximum() + at);
            name = node->getName();
        }
    }
    const Ogre::Real aspect = mCamera->getAspectRatio();
    applyHomeView(mCamera, homeView(homeViewBox(newest), mCamera->getFOVy().valueDegrees(), aspect));
    logEvent(name.empty() ? "view home: the room" : "view home: the room and " + name);
}

void RoomFrame::takeDueScreenshots(const std::function<void(const std::string& file)>& write)
{
    for (const std::string& file : mDueScreenshots)
    {
        try
        {
            write(file);
            logEvent("saved screenshot " + file);
        }
        catch (const Ogre::Exception& e)
        {
            // A folder that is not there must not end the session.
            logEvent("cannot save screenshot " + file + ": " + e.getDescription());
        }
    }
    mDueScreenshots.clear();
}

RoomFrameResult RoomFrame::frameEnded(const RoomFrameInput& input)
{
    beginWork();
    const float seconds = frameSeconds(input.seconds);
    RoomFrameResult result;
    // The replayed remote reports what is due by the end of this frame.
    advanceClocks(seconds);
    // So does the mouse when it is the remote.
    feedMouseHand(input, seconds);
    // The remote's work in its fixed order, grabbing through the hand.
    result.remote = remoteWork(input, seconds);
    // Nobody answered after a loss and the person gave up: the session ends.
    if (result.remote.cancelled)
    {
        endWork();
        result.goOn = false;
        return result;
    }
    if (result.remote.connected)
    {
        // Cross-pad camera motion.
        mCamera->moveRelative(result.remote.cameraMove);
        // The held object turns with the remote and follows the pointer.
        moveHeldObject(seconds);
    }
    // Nothing is lost under the floor or beyond its edges, before the room is saved.
    putBackStrayObjects();
    // The GUI's time and bookkeeping.
    if (mSetup.guiFrame)
        mSetup.guiFrame(seconds);
    // Autosave offers and the log of finished saves; never waits for the disk.
    if (mSetup.roomFileFrame)
        mSetup.roomFileFrame(mSessionClock);
    if (mSetup.batteryShown)
        mSetup.batteryShown(mBattery.percent());
    // Statistics (not while the remote is away).
    if (result.remote.connected && mStatistics)
        mStatistics();
    // Moments of the session reached in this frame show in the next frame's picture.
    noteMomentsReached(seconds);
    if (mStats)
    {
        mStats->endWork();
        mStats->frameDone();
    }
    // Outside the measured work: the pause is the machine's spare time.
    if (mSetup.pace && mSetup.frameTime > 0)
        mPacer.frameEnded(mSessionClock);
    else if (mSetup.frameTime <= 0)
        mRateCap.frameEnded(sceneChanged(input));
    // The session's own end time ends it as Escape does, once the screenshots due by then are in the picture.
    if (endTimeReached() && mDueScreenshots.empty())
    {
        logEvent("session ends at its end time");
        result.goOn = false;
    }
    return result;
}

void RoomFrame::advanceClocks(float seconds)
{
    ++mFrameNumber;
    // Frame k ends at k frame times after the connection, whatever the wall clock says.
    mSessionClock = mSetup.frameTime > 0 ? static_cast<double>(mFrameNumber) * mSetup.frameTime
                                         : mSessionClock + static_cast<double>(seconds);
    if (mSetup.simulatedReplay)
        mSetup.simulatedReplay->advanceTo(static_cast<double>(mFrameNumber) * mSetup.frameTime);
}

void RoomFrame::feedMouseHand(const RoomFrameInput& input, float seconds)
{
    if (!mSetup.mouseHand || !input.mouse)
        return;
    MouseHandInput mouse = *input.mouse;
    mouse.windowWidth = input.windowWidth;
    mouse.windowHeight = input.windowHeight;
    mouse.shownX = mRemote->pointerX();
    mouse.shownY = mRemote->pointerY();
    mouse.frameTime = seconds;
    // The clock a replay of the recorded trace runs on, so that it plays each report in the same frame.
    mouse.clock = mSessionClock;
    mSetup.mouseHand->feed(mouse);
}

RemoteFrameResult RoomFrame::remoteWork(const RoomFrameInput& input, float seconds)
{
    const int remotesBefore = mRemotesMade;
    RemoteFrameInput remoteInput;
    remoteInput.timeSinceLastFrame = seconds;
    remoteInput.windowWidth = input.windowWidth;
    remoteInput.windowHeight = input.windowHeight;
    remoteInput.cameraOrientation = mCamera->getDerivedOrientation();
    const RemoteFrameResult result = mRemote->frameEnded(remoteInput, *this);
    for (const std::string& line : mRemote->remote().takeLogLines())
        logEvent(line);
    if (mRemotesMade != remotesBefore && result.connected)
        logEvent("remote connected");
    if (mRemotesMade != remotesBefore)
        mBattery.reset();
    if (result.connected)
        if (const std::optional<int> level = mBattery.update(mRemote->remote().snapshot().batteryPercent))
            logEvent("remote battery " + std::to_string(*level) + "%");
    return result;
}

void RoomFrame::moveHeldObject(float seconds)
{
    mHand->follow(handFollows());
    mHand->orientHeldNode();
    mHand->moveHeldNode();
    followHeldVelocity(seconds);
}

void RoomFrame::putBackStrayObjects()
{
    for (const PutBack& object : putBackStrays(mWorld, mHand->heldNode()))
    {
        char where[160];
        std::snprintf(where, sizeof where, " from %.2f %.2f %.2f to %.2f %.2f %.2f", static_cast<double>(object.from.x),
                      static_cast<double>(object.from.y), static_cast<double>(object.from.z),
                      static_cast<double>(object.to.x), static_cast<double>(object.to.y),
                      static_cast<double>(object.to.z));
        logEvent("put back " + object.name + " (it left the room)" + where);
        if (mSetup.objectPutBack)
            mSetup.objectPutBack(object.name);
    }
}

void RoomFrame::followHeldVelocity(float seconds)
{
    const OgreOde::Body* body = mHand->heldNode() ? OgreOde::World::findBody(mHand->heldNode()) : nullptr;
    if (!body)
    {
        mVelocityOf = nullptr;
        mHeldVelocity = Ogre::Vector3::ZERO;
        return;
    }
    const Ogre::Vector3 position = body->getPosition();
    // An object just taken has moved by nothing yet: it was caught still.
    mHeldVelocity =
        mVelocityOf == mHand->heldNode() && seconds > 0 ? (position - mHeldPosition) / seconds : Ogre::Vector3::ZERO;
    mVelocityOf = mHand->heldNode();
    mHeldPosition = position;
}

void RoomFrame::feelStrikes()
{
    // The steps met the held object where the last frame's move put it, at the speed of that move.
    if (mHand->heldNode() && mVelocityOf == mHand->heldNode() && mTouches.struck(mHeldVelocity))
        rumble(kStrikeRumbleSeconds);
}

void RoomFrame::rumble(double seconds)
{
    if (mSetup.rumble && mFocused)
        mRemote->remote().rumble(seconds);
}

void RoomFrame::noteMomentsReached(float seconds)
{
    for (std::string& file : mSetup.screenshots.advance(seconds))
        mDueScreenshots.push_back(std::move(file));
}

bool RoomFrame::endTimeReached() const
{
    // Frame times add up in binary: k frames of 1/60 s may fall short of k/60 by a rounding step.
    return mSetup.endAt > 0 && mSessionClock >= mSetup.endAt - 1e-9;
}

HeldState RoomFrame::held() const
{
    HeldState held;
    held.heldNode = mHand->heldNode();
    held.handAcceleration = mRemote->handAcceleration();
    held.touches = &mTouches;
    return held;
}

HandFollows RoomFrame::handFollows()
{
    HandFollows follows;
    follows.pointerX = mRemote->pointerX();
    follows.pointerY = mRemote->pointerY();
    follows.windowWidth = mRemote->windowWidth();
    follows.windowHeight = mRemote->windowHeight();
    follows.smoothedDepth = mRemote->smoothedDepth();
    follows.handAcceleration = mRemote->handAcceleration();
    wiimote& remote = mRemote->remote();
    follows.motionPlusEnabled = remote.motionPlusEnabled();
    const wiimote_state& state = remote.snapshot();
    follows.pitchRate = state.motionPlusPitchRate;
    follows.rollRate = state.motionPlusRollRate;
    follows.yawRate = state.motionPlusYawRate;
    follows.worldOrientation = mRemote->worldOrientation(mCamera->getDerivedOrientation());
    return follows;
}

void RoomFrame::grabOrRelease()
{
    HandFollows now = handFollows();
    // The GUI's button has just gone down where its cursor is.
    now.pointerOverGui = mSetup.guiMouse && mSetup.guiMouse->cursorOverWindow();
    mHand->follow(now);
    const Ogre::SceneNode* before = mHand->heldNode();
    mHand->grabOrRelease();
    if (mHand->heldNode() && mHand->heldNode() != before)
    {
        // What the last object touched is not what this one touches.
        mTouches.clear();
        rumble(kGrabRumbleSeconds);
    }
}

void RoomFrame::toggleOrientationLock()
{
    mHand->follow(handFollows());
    mHand->toggleOrientationLock();
}

void RoomFrame::enterHandMode()
{
    mHand->follow(handFollows());
    mHand->enterHandMode();
}

void RoomFrame::leaveHandMode()
{
    mHand->follow(handFollows());
    mHand->leaveHandMode();
}

bool RoomFrame::sceneChanged(const RoomFrameInput& input)
{
    // The picture changes only with the camera, the bodies, the pointer or the window, or by the person's hand.
    std::vector<float> scene;
    scene.reserve(mLastScene.size());
    const auto add = [&scene](std::initializer_list<float> values) { scene.insert(scene.end(), values); };
    const Ogre::Vector3 eye = mCamera->getDerivedPosition();
    const Ogre::Quaternion look = mCamera->getDerivedOrientation();
    add({eye.x, eye.y, eye.z, look.w, look.x, look.y, look.z, mRemote->pointerX(), mRemote->pointerY(),
         static_cast<float>(input.windowWidth), static_cast<float>(input.windowHeight)});
    for (const OgreOde::Body* body : mWorld->getBodies())
    {
        const Ogre::Vector3 p = body->getPosition();
        const Ogre::Quaternion q = body->getOrientation();
        add({p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    const bool changed = input.inputActive || scene != mLastScene;
    mLastScene = std::move(scene);
    return changed;
}

void RoomFrame::useMouseHand(std::shared_ptr<MouseRemote> hand)
{
    mSetup.mouseHand = std::move(hand);
    mRemoteKindChanged = true;
    mRemote->remoteKindChanged();
}
