#include "app/listener/ZelvaneFrameListener.h"

#include "app/base/WindowFocus.h"
#include "app/listener/MouseHandReader.h"

#include <OISKeyboard.h>
#include <OgreCamera.h>
#include <OgreRenderWindow.h>

ZelvaneFrameListener::ZelvaneFrameListener(Ogre::RenderWindow* window, Ogre::SceneManager* sceneManager,
                                           Ogre::Camera* camera, OgreOde::World* world,
                                           OgreOde::StepHandler* stepHandler, RoomFrameSetup setup)
    : ExampleFrameListener(window, camera), mGuiWindowResized(setup.windowResized)
{
    if (setup.mouseHand)
        readMouseForTheHand();
    mRoom = std::make_unique<RoomFrame>(sceneManager, camera, world, stepHandler, std::move(setup),
                                        static_cast<int>(mWindow->getWidth()), static_cast<int>(mWindow->getHeight()),
                                        [this] { updateStatistics(); });
}

ZelvaneFrameListener::~ZelvaneFrameListener()
{
    mRoom.reset();
    // The mouse (when the window is still open) must not call back into the reader that goes now.
    if (mMouseReader && mMouse)
        mMouse->setEventCallback(nullptr);
}

Ogre::FrameEvent ZelvaneFrameListener::sessionFrame(const Ogre::FrameEvent& evt) const
{
    Ogre::FrameEvent frame = evt;
    frame.timeSinceLastFrame = mRoom->frameSeconds(evt.timeSinceLastFrame);
    frame.timeSinceLastEvent = mRoom->frameSeconds(evt.timeSinceLastEvent);
    return frame;
}

bool ZelvaneFrameListener::frameStarted(const Ogre::FrameEvent& evt)
{
    mRoom->frameStarted(evt.timeSinceLastFrame);
    return ExampleFrameListener::frameStarted(sessionFrame(evt));
}

bool ZelvaneFrameListener::frameRenderingQueued(const Ogre::FrameEvent& evt)
{
    mRoom->beginWork();
    const bool goOn = ExampleFrameListener::frameRenderingQueued(sessionFrame(evt));
    // While the mouse is the remote the middle button turns the camera.
    if (goOn && mMouseReader && mMouse)
    {
        mCamera->yaw(Ogre::Degree(MouseHandReader::lookYawDegrees(*mMouse)));
        mCamera->pitch(Ogre::Degree(MouseHandReader::lookPitchDegrees(*mMouse)));
    }
    mRoom->endWork();
    // The picture is complete here (the GUI is drawn inside the scene's rendering), before the buffers swap.
    mRoom->takeDueScreenshots(mScreenshotWriter);
    return goOn;
}

bool ZelvaneFrameListener::frameEnded(const Ogre::FrameEvent& evt)
{
    RoomFrameInput input;
    input.seconds = evt.timeSinceLastFrame;
    input.windowWidth = static_cast<int>(mWindow->getWidth());
    input.windowHeight = static_cast<int>(mWindow->getHeight());
    MouseHandInput mouse;
    if (mMouseReader && mMouse && mKeyboard)
    {
        mouse = mMouseReader->read(*mMouse, *mKeyboard);
        input.mouse = &mouse;
    }
    input.inputActive = inputActive() || !mouse.edges.empty() || mouse.wheelSteps != 0;
    return mRoom->frameEnded(input).goOn;
}

bool ZelvaneFrameListener::processKeyboard(const Ogre::FrameEvent& evt)
{
    if (!ExampleFrameListener::processKeyboard(evt))
        return false;
    if (mKeyboard->isKeyDown(OIS::KC_HOME) && mToggleDelay <= 0)
    {
        mToggleDelay = 0.5f;
        mRoom->viewHome();
        // The view stands still where Home put it: no glide from the flight before.
        mMoveVector = Ogre::Vector3::ZERO;
        mCurrentSpeed = 0;
    }
    // Each press toggles once, however short or long: F1 as it goes down, ? by the character it types (where it lies
    // depends on the keyboard's layout).
    const bool helpKeyDown = mKeyboard->isKeyDown(OIS::KC_F1);
    if (((helpKeyDown && !mHelpKeyWasDown) || typedThisFrame(U'?')) && mHelpToggled)
        mHelpToggled();
    mHelpKeyWasDown = helpKeyDown;
    return true;
}

void ZelvaneFrameListener::windowFocusChange(Ogre::RenderWindow* rw)
{
    ExampleFrameListener::windowFocusChange(rw);
    if (rw)
        mRoom->focusChanged(windowHasFocus(rw));
}

void ZelvaneFrameListener::windowResized(Ogre::RenderWindow* rw)
{
    ExampleFrameListener::windowResized(rw);
    if (mGuiWindowResized && rw)
        mGuiWindowResized(rw->getWidth(), rw->getHeight());
}

bool ZelvaneFrameListener::inputActive() const
{
    if (mMouse)
    {
        const OIS::MouseState& state = mMouse->getMouseState();
        if (state.X.rel != 0 || state.Y.rel != 0 || state.Z.rel != 0 || state.buttons != 0)
            return true;
    }
    if (mKeyboard)
        for (int key = OIS::KC_ESCAPE; key <= OIS::KC_MEDIASELECT; ++key)
            if (mKeyboard->isKeyDown(static_cast<OIS::KeyCode>(key)))
                return true;
    return false;
}

void ZelvaneFrameListener::useMouseHand(std::shared_ptr<MouseRemote> hand)
{
    readMouseForTheHand();
    mRoom->useMouseHand(std::move(hand));
}

void ZelvaneFrameListener::readMouseForTheHand()
{
    // The mouse as the remote: its buttons, wheel and motion go to the hand, so it no longer flies the camera.
    if (!mMouse || mMouseReader)
        return;
    mMouseReader = std::make_unique<MouseHandReader>(*mMouse);
    setMouseLook(false);
}
