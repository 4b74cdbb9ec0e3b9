#pragma once

#include <OgreFrameListener.h>
#include <OgrePrerequisites.h>
#include <OgreTextureManager.h>
#include <OgreVector.h>
#include <OgreWindowEventUtilities.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace OIS
{
class InputManager;
class Mouse;
class Keyboard;
class JoyStick;
} // namespace OIS

namespace Ogre
{
class Overlay;
}
class TextInput;
class TextInputKeyboard;

/// The highest N of the files "screenshot_N.png" in `folder` (0 when there are none), so that a new run's
/// screenshots continue after those of earlier runs instead of overwriting them.
std::uint32_t highestScreenshotNumber(const std::string& folder);

/// The base frame listener: keyboard and mouse camera flight, toggle keys, screenshots and the statistics overlay.
/// Everything runs on the render thread.
class ExampleFrameListener : public Ogre::FrameListener, public OgreBites::WindowEventListener
{
public:
    /// Creates unbuffered keyboard, mouse and (when one exists) joystick from the window's native handle.
    ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera);

    /// Uses devices made elsewhere (tests); the listener owns no input system then. `window` may be null.
    ExampleFrameListener(Ogre::RenderWindow* window, Ogre::Camera* camera, OIS::Keyboard* keyboard, OIS::Mouse* mouse);

    bool frameStarted(const Ogre::FrameEvent& evt) override;
    bool frameRenderingQueued(const Ogre::FrameEvent& evt) override;
    bool frameEnded(const Ogre::FrameEvent& evt) override;
    ~ExampleFrameListener() override;

    /// Writes the window's frame statistics and `mDebugText` into the statistics overlay's elements.
    virtual void updateStatistics();
    /// Reads held keys in the fixed table order; false ends the render loop.
    virtual bool processKeyboard(const Ogre::FrameEvent& evt);
    /// Mouse look, or sliding while the right button is held.
    virtual bool processMouse(const Ogre::FrameEvent& evt);
    /// Applies this frame's yaw, pitch and camera-relative move.
    virtual void moveCamera();
    /// Shows or hides "Core/DebugOverlay" when it exists.
    virtual void showDebugOverlay(bool show);
    /// Turns the mouse's camera flight (look, or slide with the right button) on or off; on from the start. Off while
    /// the mouse has another job, such as being the remote.
    void setMouseLook(bool on) { mMouseLook = on; }
    /// Mouse look turns the camera only while the left or middle button is held (the right still slides it); off
    /// from the start. On where the pointer has other things to do, such as watching the demonstration.
    void setMouseLookNeedsButton(bool on) { mMouseLookNeedsButton = on; }
    /// Puts a text field in front of the keyboard (once; `input` must outlive the listener): what it is given is
    /// typed into it, and while it takes the keyboard every reader of the keyboard sees its keys up.
    void setTextInput(TextInput* input);

    void windowMoved(Ogre::RenderWindow* rw) override;
    void windowResized(Ogre::RenderWindow* rw) override;
    bool windowClosing(Ogre::RenderWindow* rw) override;
    void windowClosed(Ogre::RenderWindow* rw) override;
    void windowFocusChange(Ogre::RenderWindow* rw) override;

    /// Writes one screenshot; the default writes the window's contents. Tests replace it.
    std::function<void(const std::string& fileName)> mScreenshotWriter = [this](const std::string& fileName)
    { writeWindowContents(fileName); };
    /// F11: the window onto the whole screen or back (nothing when empty).
    std::function<void()> mToggleFullscreen;
    /// Told the file name after Print Screen has saved a screenshot (empty: nobody is told).
    std::function<void(const std::string& fileName)> mScreenshotSaved;

    /// Shared by all listeners: whether P's camera read-out is on.
    static bool sShowCameraDetails;

protected:
    Ogre::Camera* mCamera;
    Ogre::Vector3 mMoveVector = Ogre::Vector3::ZERO;
    float mCurrentSpeed = 0;
    Ogre::RenderWindow* mWindow;
    bool mStatsOn = true;
    std::string mDebugText;
    std::uint32_t mScreenshotCount = 0;
    float mMoveScale = 0;
    float mRotateScale = 0; ///< degrees this frame
    float mToggleDelay = 0; ///< seconds until the next toggle key is accepted
    bool mF11WasDown = false;
    Ogre::Radian mYawAngle{0};
    Ogre::Radian mPitchAngle{0};
    Ogre::TextureFilterOptions mFilterMode = Ogre::TFO_BILINEAR;
    std::int32_t mAnisotropy = 1;
    std::int32_t mPolygonModeIndex = 0;
    float mMoveSpeed = 100;                            ///< world units per second
    float mRotateSpeed = 36;                           ///< degrees per second
    Ogre::Overlay* mDebugOverlay = findDebugOverlay(); ///< "Core/DebugOverlay", or null without it
    OIS::InputManager* mInputManager = nullptr;
    OIS::Mouse* mMouse = nullptr;
    OIS::Keyboard* mKeyboard = nullptr;
    OIS::JoyStick* mJoystick = nullptr;
    bool mMouseLook = true;             ///< processMouse runs each frame
    bool mMouseLookNeedsButton = false; ///< see setMouseLookNeedsButton
    /// Whether `character` was typed in this frame's capture, outside any text field (false without a field set).
    bool typedThisFrame(char32_t character) const;

private:
    /// Gives the keyboard back to the device alone.
    void releaseTextInput();
    std::unique_ptr<TextInputKeyboard> mTextKeyboard; ///< in front of the device while a text field is set
    static Ogre::Overlay* findDebugOverlay();
    void writeWindowContents(const std::string& fileName);
    void cycleTextureFiltering();
    void takeScreenshot();
    void cyclePolygonMode();
};
