#include "remote/pipeline/RemotePipeline.h"

#include <cstdio>

RemotePipeline::RemotePipeline(RemoteFactory makeRemote, TextSink& text, GuiMouseSink& gui, RetryQuestion askRetry)
    : mMakeRemote(std::move(makeRemote)), mText(text), mGui(gui), mAskRetry(std::move(askRetry)),
      mFrameFix(remoteFrameFix())
{
    installRemote();
}

RemotePipeline::~RemotePipeline()
{
    if (mRemote)
        mRemote->disconnect();
    mRemote.reset();
}

void RemotePipeline::installRemote()
{
    mRemote = mMakeRemote();
    mRemote->setChangeHandler([this](wiimote& remote, unsigned changed, const wiimote_state& newState)
                              { onRemoteChange(remote, changed, newState); },
                              kTriggerMask);
}

bool RemotePipeline::connectRemote(int windowWidth, int windowHeight)
{
    while (!mRemote->connectFirstRemote())
    {
        if (!mAskRetry || !mAskRetry())
            return false;
        if (mRemakeRemote)
        {
            mRemakeRemote = false;
            mRemote.reset();
            installRemote();
        }
    }
    mRemote->showLeds(kConnectedLeds);
    mRemote->selectReportType(ReportType::IN_BUTTONS_ACCEL_IR, false);
    setScreen4x3(&mIrTracker);
    fitPointerToWindow(windowWidth, windowHeight);
    return true;
}

void RemotePipeline::fitPointerToWindow(int windowWidth, int windowHeight)
{
    // The pointer spans the whole window, edge pixel to edge pixel, whatever size and shape the window has now.
    fitTrackerToWindow(mIrTracker, mPointerBox, windowWidth, windowHeight);
}

void RemotePipeline::onRemoteChange(wiimote& remote, unsigned changed, const wiimote_state& newState)
{
    if (changed & RemoteMotionPlusDetected)
    {
        remote.activateMotionPlus();
        remote.selectReportType(ReportType::IN_BUTTONS_ACCEL_IR_EXT, false);
    }
    // The new state, not the snapshot: a press counts at once, not at the next change of any button.
    if (changed & RemoteButtonsChanged)
        mButtons.recordEdges(newState.buttons);
    if (changed & RemoteConnectionLost)
    {
        // Buttons held when the remote went away would otherwise stay down (and the camera keep moving).
        mButtons.releaseAll();
        // The render thread replaces the remote at its next frame; this thread belongs to the remote itself.
        mRemoteLost = true;
    }
}

void RemotePipeline::replaceLostRemote(int windowWidth, int windowHeight, RemoteFrameResult& result)
{
    mRemote.reset();
    installRemote();
    if (!connectRemote(windowWidth, windowHeight))
        result.cancelled = true;
}

RemoteFrameResult RemotePipeline::frameEnded(const RemoteFrameInput& input, GrabActions& actions)
{
    RemoteFrameResult result;
    // A loss noticed on the kit's thread is dealt with here, where nothing else is using the remote.
    if (mRemoteLost.exchange(false))
    {
        replaceLostRemote(input.windowWidth, input.windowHeight, result);
        if (result.cancelled)
            return result;
    }
    if (!mRemote->isConnected())
        return result;
    result.connected = true;

    // Window size, read every frame; the pointer follows a resize at once.
    mWindowWidth = input.windowWidth;
    mWindowHeight = input.windowHeight;
    fitPointerToWindow(mWindowWidth, mWindowHeight);
    // Orientation from gravity while the estimate is current.
    gravityResetStep();
    // Dots of the snapshot into the tracker, mirrored in x.
    feedIrTracker();
    // Roll for the tracker to cancel.
    mIrTracker.roll = trackerRoll(mRemoteOrientation);
    // Pointer and depth from the dots.
    updateIrTracker(&mIrTracker);
    mSmoothedDepth = smoothIrDepth(mSmoothedDepth, mIrTracker);
    // Presses and releases recorded since the last frame.
    dispatchButtonEvents(actions, result);
    // Everything the remote reported since the last frame.
    mRemote->updateSnapshot();
    // Readouts (last frame's hand acceleration).
    writeAccelerationLines();
    // Cross-pad camera motion.
    result.cameraMove = moveCameraByPad();
    // GUI cursor follows the pointer.
    updateGuiPointer();
    // MotionPlus: switch on, gyroscope step, LEDs, state line.
    motionPlusStep(input.timeSinceLastFrame);
    // Acceleration in world axes without gravity.
    const wiimote_state& state = mRemote->snapshot();
    mHandAcceleration = ::handAcceleration(input.cameraOrientation, mFrameFix, mRemoteOrientation,
                                           Ogre::Vector3(state.accelX, state.accelY, state.accelZ));
    return result;
}

Ogre::Quaternion RemotePipeline::worldOrientation(const Ogre::Quaternion& camera) const
{
    return remoteWorldOrientation(camera, mFrameFix, mRemoteOrientation);
}

void RemotePipeline::gravityResetStep()
{
    const wiimote_state& state = mRemote->snapshot();
    if (state.orientationAge == 0)
        mRemoteOrientation =
            gravityReset(Ogre::Vector3(state.orientationX, state.orientationY, state.orientationZ), mGravityReference);
}

void RemotePipeline::feedIrTracker()
{
    const wiimote_state& state = mRemote->snapshot();
    for (int i = 0; i < 4; ++i)
    {
        IrDot& dot = mIrTracker.dots[i];
        dot.visible = state.irDots[i].visible ? 1 : 0;
        dot.rx = static_cast<std::int16_t>(kIrCameraWidth - state.irDots[i].rawX);
        dot.ry = static_cast<std::int16_t>(state.irDots[i].rawY);
    }
}

void RemotePipeline::dispatchButtonEvents(GrabActions& actions, RemoteFrameResult& result)
{
    for (RemoteButtonIndex button : kDispatchOrder)
    {
        const std::uint8_t edges = mButtons.takeEdges(button);
        if (edges & ButtonFlags::Pressed)
        {
            result.events[result.eventCount++] = {button, true};
            switch (button)
            {
            case ButtonUp:
                mMoveForward = true;
                break;
            case ButtonDown:
                mMoveBack = true;
                break;
            case ButtonLeft:
                mMoveLeft = true;
                break;
            case ButtonRight:
                mMoveRight = true;
                break;
            case ButtonA:
                mGui.injectMouseButtonDown(GuiMouseButton::Left);
                break;
            case ButtonB:
                // Grab-or-release always starts with the GUI's button going down.
                mGui.injectMouseButtonDown(GuiMouseButton::Left);
                actions.grabOrRelease();
                break;
            case ButtonMinus:
                actions.toggleOrientationLock();
                break;
            case ButtonOne:
                actions.leaveHandMode();
                break;
            case ButtonTwo:
                actions.enterHandMode();
                break;
            case ButtonHome:
                mRemote->clearAtRestOffsets();
                break;
            default:
                break;
            }
        }
        if (edges & ButtonFlags::Released)
        {
            result.events[result.eventCount++] = {button, false};
            switch (button)
            {
            case ButtonUp:
                mMoveForward = false;
                break;
            case ButtonDown:
                mMoveBack = false;
                break;
            case ButtonLeft:
                mMoveLeft = false;
                break;
            case ButtonRight:
                mMoveRight = false;
                break;
            case ButtonA:
            case ButtonB:
                mGui.injectMouseButtonUp(GuiMouseButton::Left);
                break;
            default:
                break;
            }
        }
    }
}

void RemotePipeline::writeAccelerationLines()
{
    char text[64];
    std::snprintf(text, sizeof text, "X: %f", static_cast<double>(mHandAcceleration.x));
    mText.setText("accelX", text);
    std::snprintf(text, sizeof text, "Y: %f", static_cast<double>(mHandAcceleration.y));
    mText.setText("accelY", text);
    std::snprintf(text, sizeof text, "Z: %f", static_cast<double>(mHandAcceleration.z));
    mText.setText("accelZ", text);
}

Ogre::Vector3 RemotePipeline::moveCameraByPad() const
{
    // A step per frame, not per second, as the pad has always moved.
    Ogre::Vector3 move = Ogre::Vector3::ZERO;
    if (mMoveForward)
        move.z = -0.5f;
    else if (mMoveBack)
        move.z = 0.5f;
    if (mMoveLeft)
        move.x = -0.5f;
    else if (mMoveRight)
        move.x = 0.5f;
    return move;
}

void RemotePipeline::updateGuiPointer()
{
    if (mIrTracker.numDots > 1)
    {
        mPointerX = mPointerX + (static_cast<float>(mIrTracker.x) - mPointerX) * 0.2f;
        mPointerY = mPointerY + (static_cast<float>(mIrTracker.y) - mPointerY) * 0.2f;
    }
    mGui.injectMousePosition(mPointerX, mPointerY);
}

std::string RemotePipeline::withNotice(const char* state) const
{
    // What the remote lacks (an interface that would not open) stays on the line until it is fixed.
    const std::string notice = mRemote->notice();
    return notice.empty() ? std::string(state) : std::string(state) + " - " + notice;
}

void RemotePipeline::motionPlusStep(float dt)
{
    const wiimote_state& state = mRemote->snapshot();
    if (mRemote->motionPlusEnabled())
    {
        mText.setText("debugtxt", withNotice("MotionPlus"));
        if (state.orientationAge != 0)
        {
            // Gravity is stale while the remote moves: the gyroscopes carry the orientation on.
            mRemote->showLeds(kMotionPlusLeds);
            mRemoteOrientation = gyroStep(mRemoteOrientation, state.motionPlusPitchRate, state.motionPlusRollRate,
                                          state.motionPlusYawRate, dt);
        }
        else
        {
            mRemote->showLeds(kConnectedLeds);
        }
    }
    else if (mRemote->motionPlusDetected())
    {
        // Returns at once; the MotionPlus reports itself enabled a little later.
        mRemote->activateMotionPlus();
        mRemote->selectReportType(ReportType::IN_BUTTONS_ACCEL_IR_EXT, false);
        mText.setText("debugtxt", withNotice("NoMotionPlusEnabled"));
    }
    else
    {
        mText.setText("debugtxt", withNotice("NoMotionPlus"));
    }
}
