#include "app/base/ExampleFrameListener.h"

#include "app/base/StopSignal.h"
#include "app/base/TextInput.h"

#include <OIS.h>
#include <OgreCamera.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <filesystem>

bool ExampleFrameListener::sShowCameraDetails = false;

namespace
{
/// Mouse counts to degrees (look) or world units (slide).
constexpr float kMouseScale = 0.13f;
} // namespace

void ExampleFrameListener::writeWindowContents(const std::string& fileName)
{
    mWindow->writeContentsToFile(fileName);
}

Ogre::Overlay* ExampleFrameListener::findDebugOverlay()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    return overlays ? overlays->getByName("Core/DebugOverlay") : nullptr;
}

ExampleFrameListener::ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera)
    : mCamera(camera), mWindow(window)
{
    Ogre::LogManager::getSingleton().logMessage("*** Initializing OIS ***");

    OIS::ParamList params;
    size_t windowHandle = 0;
    mWindow->getCustomAttribute("WINDOW", &windowHandle);
    params.insert(std::make_pair(std::string("WINDOW"), Ogre::StringConverter::toString(windowHandle)));
    // A desktop program must leave the pointer and keyboard to the rest of the desktop.
    params.insert(std::make_pair(std::string("x11_mouse_grab"), std::string("false")));
    params.insert(std::make_pair(std::string("x11_mouse_hide"), std::string("false")));
    params.insert(std::make_pair(std::string("x11_keyboard_grab"), std::string("false")));
    params.insert(std::make_pair(std::string("XAutoRepeatOn"), std::string("true")));
    mInputManager = OIS::InputManager::createInputSystem(params);

    mKeyboard = static_cast<OIS::Keyboard*>(mInputManager->createInputObject(OIS::OISKeyboard, false));
    mMouse = static_cast<OIS::Mouse*>(mInputManager->createInputObject(OIS::OISMouse, false));
    try
    {
        mJoystick = static_cast<OIS::JoyStick*>(mInputManager->createInputObject(OIS::OISJoyStick, false));
    }
    catch (...)
    {
        mJoystick = nullptr;
    }

    windowResized(mWindow);
    showDebugOverlay(true);
    OgreBites::WindowEventUtilities::addWindowEventListener(mWindow, this);
}

ExampleFrameListener::ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera, OIS::Keyboard* keyboard,
                                           OIS::Mouse* mouse)
    : mCamera(camera), mWindow(window)
{
    mKeyboard = keyboard;
    mMouse = mouse;
    if (mWindow)
    {
        windowResized(mWindow);
        OgreBites::WindowEventUtilities::addWindowEventListener(mWindow, this);
    }
    showDebugOverlay(true);
}

ExampleFrameListener::~ExampleFrameListener()
{
    if (mWindow)
    {
        OgreBites::WindowEventUtilities::removeWindowEventListener(mWindow, this);
        windowClosed(mWindow);
    }
    releaseTextInput();
}

void ExampleFrameListener::setTextInput(TextInput* input)
{
    if (!mKeyboard || !input || mTextKeyboard)
        return;
    mTextKeyboard = std::make_unique<TextInputKeyboard>(*mKeyboard, *input);
    mKeyboard = mTextKeyboard.get();
}

bool ExampleFrameListener::typedThisFrame(char32_t character) const
{
    return mTextKeyboard && mTextKeyboard->typed().find(character) != std::u32string::npos;
}

void ExampleFrameListener::releaseTextInput()
{
    if (!mTextKeyboard)
        return;
    mKeyboard = &mTextKeyboard->device();
    mTextKeyboard.reset();
}

bool ExampleFrameListener::frameStarted(const Ogre::FrameEvent&)
{
    return true;
}

bool ExampleFrameListener::frameRenderingQueued(const Ogre::FrameEvent& evt)
{
    // Closed window, or Ctrl+C / SIGTERM from the terminal.
    if ((mWindow && mWindow->isClosed()) || renderLoopStopRequested())
        return false;

    // Read the devices
    mKeyboard->capture();
    mMouse->capture();
    if (mJoystick)
        mJoystick->capture();

    const bool buffJ = mJoystick ? mJoystick->buffered() : true;
    const bool anyUnbuffered = !mKeyboard->buffered() || !mMouse->buffered() || !buffJ;

    const Ogre::Vector3 lastMotion = mMoveVector;

    // Scale this frame's motion by the frame time
    if (anyUnbuffered)
    {
        if (mToggleDelay >= 0)
            mToggleDelay -= evt.timeSinceLastFrame;
        mMoveScale = mMoveSpeed * evt.timeSinceLastFrame;
        mRotateScale = mRotateSpeed * evt.timeSinceLastFrame;
        mYawAngle = 0;
        mPitchAngle = 0;
        mMoveVector = Ogre::Vector3::ZERO;
    }

    // Keys, then the mouse
    if (!mKeyboard->buffered() && !processKeyboard(evt))
        return false;
    if (mMouseLook && !mMouse->buffered() && !processMouse(evt))
        return false;

    // Speed ramp: without input the camera glides on in the last direction and slows down
    if (mMoveVector == Ogre::Vector3::ZERO)
    {
        mCurrentSpeed -= evt.timeSinceLastFrame * 0.3f;
        mMoveVector = lastMotion;
    }
    else
    {
        mCurrentSpeed += evt.timeSinceLastFrame;
    }
    if (mCurrentSpeed > 1)
        mCurrentSpeed = 1;
    if (mCurrentSpeed < 0)
        mCurrentSpeed = 0;
    mMoveVector *= mCurrentSpeed;

    // Fly
    if (anyUnbuffered)
        moveCamera();
    return true;
}

bool ExampleFrameListener::frameEnded(const Ogre::FrameEvent&)
{
    updateStatistics();
    return true;
}

bool ExampleFrameListener::processKeyboard(const Ogre::FrameEvent&)
{
    if (mKeyboard->isKeyDown(OIS::KC_A))
        mMoveVector.x = -mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_D))
        mMoveVector.x = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_UP) || mKeyboard->isKeyDown(OIS::KC_W))
        mMoveVector.z = -mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_DOWN) || mKeyboard->isKeyDown(OIS::KC_S))
        mMoveVector.z = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_PGUP))
        mMoveVector.y = mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_PGDOWN))
        mMoveVector.y = -mMoveScale;
    if (mKeyboard->isKeyDown(OIS::KC_RIGHT))
        mCamera->yaw(Ogre::Degree(-mRotateScale));
    if (mKeyboard->isKeyDown(OIS::KC_LEFT))
        mCamera->yaw(Ogre::Degree(mRotateScale));

    if (mKeyboard->isKeyDown(OIS::KC_ESCAPE) || mKeyboard->isKeyDown(OIS::KC_Q))
        return false;

    // Toggles: each sets the delay, so at most one acts per frame
    if (mKeyboard->isKeyDown(OIS::KC_F) && mToggleDelay <= 0)
    {
        mStatsOn = !mStatsOn;
        showDebugOverlay(mStatsOn);
        mToggleDelay = 1;
    }
    if (mKeyboard->isKeyDown(OIS::KC_T) && mToggleDelay <= 0)
    {
        cycleTextureFiltering();
        mToggleDelay = 1;
    }
    // Desktops keep Print Screen for themselves, so F12 takes the screenshot too.
    if ((mKeyboard->isKeyDown(OIS::KC_SYSRQ) || mKeyboard->isKeyDown(OIS::KC_F12)) && mToggleDelay <= 0)
    {
        takeScreenshot();
        mToggleDelay = 0.5f;
    }
    // F11 acts when it goes down, not while it is held: the repeat delay counts frame time, which a session on a
    // fixed frame time runs through faster than a key is tapped, and a second toggle would undo the first.
    const bool f11Down = mKeyboard->isKeyDown(OIS::KC_F11);
    if (f11Down && !mF11WasDown && mToggleFullscreen)
        mToggleFullscreen();
    mF11WasDown = f11Down;
    if (mKeyboard->isKeyDown(OIS::KC_R) && mToggleDelay <= 0)
    {
        cyclePolygonMode();
        mToggleDelay = 0.5f;
    }
    if (mKeyboard->isKeyDown(OIS::KC_P) && mToggleDelay <= 0)
    {
        mToggleDelay = 0.5f;
        sShowCameraDetails = !sShowCameraDetails;
        if (!sShowCameraDetails)
            mDebugText = "";
    }
    if (sShowCameraDetails)
    {
        mDebugText = "P: " + Ogre::StringConverter::toString(mCamera->getDerivedPosition()) + " " +
                     "O: " + Ogre::StringConverter::toString(mCamera->getDerivedOrientation());
    }
    return true;
}

void ExampleFrameListener::cycleTextureFiltering()
{
    switch (mFilterMode)
    {
    case Ogre::TFO_BILINEAR:
        mFilterMode = Ogre::TFO_TRILINEAR;
        mAnisotropy = 1;
        break;
    case Ogre::TFO_TRILINEAR:
        mFilterMode = Ogre::TFO_ANISOTROPIC;
        mAnisotropy = 8;
        break;
    case Ogre::TFO_ANISOTROPIC:
        mFilterMode = Ogre::TFO_BILINEAR;
        mAnisotropy = 1;
        break;
    default:
        break;
    }
    Ogre::MaterialManager::getSingleton().setDefaultTextureFiltering(mFilterMode);
    Ogre::MaterialManager::getSingleton().setDefaultAnisotropy(mAnisotropy);
    showDebugOverlay(mStatsOn);
}

std::uint32_t highestScreenshotNumber(const std::string& folder)
{
    std::uint32_t highest = 0;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
    {
        const std::string name = item.path().filename().string();
        const std::string prefix = "screenshot_", suffix = ".png";
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        highest = std::max(highest, static_cast<std::uint32_t>(std::stoul(digits)));
    }
    return highest;
}

void ExampleFrameListener::takeScreenshot()
{
    // Screenshots go to the working directory, where earlier runs may have left some.
    mScreenshotCount = std::max(mScreenshotCount, highestScreenshotNumber(".")) + 1;
    const std::string fileName = "screenshot_" + std::to_string(mScreenshotCount) + ".png";
    mScreenshotWriter(fileName);
    mDebugText = "Saved: " + fileName;
    if (mScreenshotSaved)
        mScreenshotSaved(fileName);
}

void ExampleFrameListener::cyclePolygonMode()
{
    mPolygonModeIndex = (mPolygonModeIndex + 1) % 3;
    static const Ogre::PolygonMode modes[3] = {Ogre::PM_SOLID, Ogre::PM_WIREFRAME, Ogre::PM_POINTS};
    mCamera->setPolygonMode(modes[mPolygonModeIndex]);
}

bool ExampleFrameListener::processMouse(const Ogre::FrameEvent&)
{
    const OIS::MouseState& state = mMouse->getMouseState();
    if (state.buttonDown(OIS::MB_Right))
    {
        mMoveVector.x += state.X.rel * kMouseScale;
        mMoveVector.y -= state.Y.rel * kMouseScale;
    }
    else if (!mMouseLookNeedsButton || state.buttonDown(OIS::MB_Left) || state.buttonDown(OIS::MB_Middle))
    {
        mYawAngle = Ogre::Degree(-state.X.rel * kMouseScale);
        mPitchAngle = Ogre::Degree(-state.Y.rel * kMouseScale);
    }
    return true;
}

void ExampleFrameListener::moveCamera()
{
    mCamera->yaw(mYawAngle);
    mCamera->pitch(mPitchAngle);
    mCamera->moveRelative(mMoveVector);
}

void ExampleFrameListener::showDebugOverlay(bool show)
{
    if (!mDebugOverlay)
        return;
    if (show)
        mDebugOverlay->show();
    else
        mDebugOverlay->hide();
}

void ExampleFrameListener::updateStatistics()
{
    // A missing element stops the updates that follow it, and nothing else.
    try
    {
        auto& overlays = Ogre::OverlayManager::getSingleton();
        Ogre::OverlayElement* guiAvg = overlays.getOverlayElement("Core/AverageFps");
        Ogre::OverlayElement* guiCurr = overlays.getOverlayElement("Core/CurrFps");
        Ogre::OverlayElement* guiBest = overlays.getOverlayElement("Core/BestFps");
        Ogre::OverlayElement* guiWorst = overlays.getOverlayElement("Core/WorstFps");

        const Ogre::RenderTarget::FrameStats& stats = mWindow->getStatistics();
        guiAvg->setCaption("Average FPS: " + Ogre::StringConverter::toString(stats.avgFPS));
        guiCurr->setCaption("Current FPS: " + Ogre::StringConverter::toString(stats.lastFPS));
        guiBest->setCaption("Best FPS: " + Ogre::StringConverter::toString(stats.bestFPS) + " " +
                            Ogre::StringConverter::toString(stats.bestFrameTime) + " ms");
        guiWorst->setCaption("Worst FPS: " + Ogre::StringConverter::toString(stats.worstFPS) + " " +
                             Ogre::StringConverter::toString(stats.worstFrameTime) + " ms");

        overlays.getOverlayElement("Core/NumTris")
            ->setCaption("Triangle Count: " + Ogre::StringConverter::toString(stats.triangleCount));
        overlays.getOverlayElement("Core/NumBatches")
            ->setCaption("Batch Count: " + Ogre::StringConverter::toString(stats.batchCount));
        overlays.getOverlayElement("Core/DebugText")->setCaption(mDebugText);
    }
    catch (...)
    {
    }
}

void ExampleFrameListener::windowMoved(Ogre::RenderWindow*) {}

void ExampleFrameListener::windowResized(Ogre::RenderWindow* rw)
{
    // After windowClosed the mouse is gone; a late resize has nothing to tell it.
    if (!mMouse)
        return;
    unsigned int width = 0, height = 0, depth = 0;
    int left = 0, top = 0;
    rw->getMetrics(width, height, depth, left, top);
    const OIS::MouseState& state = mMouse->getMouseState();
    state.width = static_cast<int>(width);
    state.height = static_cast<int>(height);
}

bool ExampleFrameListener::windowClosing(Ogre::RenderWindow*)
{
    return true;
}

void ExampleFrameListener::windowClosed(Ogre::RenderWindow* rw)
{
    if (rw == mWindow && mInputManager)
    {
        releaseTextInput();
        mInputManager->destroyInputObject(mMouse);
        mInputManager->destroyInputObject(mKeyboard);
        if (mJoystick)
            mInputManager->destroyInputObject(mJoystick);
        OIS::InputManager::destroyInputSystem(mInputManager);
        mInputManager = nullptr;
        mMouse = nullptr;
        mKeyboard = nullptr;
        mJoystick = nullptr;
    }
}

void ExampleFrameListener::windowFocusChange(Ogre::RenderWindow*) {}
