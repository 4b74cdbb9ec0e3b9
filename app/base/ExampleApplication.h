#pragma once

#include "app/base/WindowPlace.h"

#include <OgrePrerequisites.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExampleFrameListener;
class WindowKeeper;
namespace Ogre
{
class OverlaySystem;
class Plugin;
} // namespace Ogre

/// The application frame: fixes the order of start-up, render loop and shut-down, with a default for each step.
class ExampleApplication
{
public:
    ExampleApplication();
    /// Deletes the frame listener, then the engine root (which shuts the engine down).
    virtual ~ExampleApplication();

    /// Sets up, runs the render loop until a frame callback returns false, then destroys the scene.
    virtual void run();

    /// Lines written to the engine's log as soon as it exists: where the program runs and reads its data.
    std::vector<std::string> mStartNotes;
    /// The window's frames wait for the screen's refresh (where the driver offers it); set before `run`.
    bool mVerticalSync = true;
    /// A window size given for this run (by the person, the demonstration, a test): it wins over the remembered
    /// place, which is then neither read nor kept. Set before `run`.
    std::optional<WindowSize> mFixedWindowSize;
    /// The file that keeps the window's place from one run to the next; empty: not kept. Set before `run`.
    std::string mWindowPlaceFile;

    /// F11: the window onto the whole screen, or back to its place.
    void toggleFullscreen();
    /// Writes the window's last place outside the whole screen to mWindowPlaceFile, when the program ends as asked.
    void keepWindowPlace();

protected:
    /// The start-up sequence; always true.
    virtual bool setup();
    /// The engine's configuration dialog; never called by `setup`.
    virtual bool configureByDialog();
    virtual void setupSceneManager();
    virtual void setupCamera();
    virtual void setupFrameListener();
    virtual void createScene() = 0;
    virtual void destroyScene();
    virtual void setupViewports();
    /// Registers the locations of "resources.cfg".
    virtual void addResourceLocations();
    virtual void beforeLoadResources();
    virtual void loadResources();

    Ogre::Root* mRoot;
    Ogre::Camera* mCamera;
    Ogre::SceneManager* mSceneManager;
    ExampleFrameListener* mFrameListener;
    Ogre::RenderWindow* mWindow;
    std::string mResourcePath;
    /// The GL render system's plug-in, loaded from the engine's plug-in folder; the root unloads it.
    Ogre::Plugin* mRenderSystemPlugin;

private:
    Ogre::Plugin* mImageCodecPlugin = nullptr;     ///< loaded and unloaded with the render system
    Ogre::OverlaySystem* mOverlaySystem = nullptr; ///< owned; deleted before the root
    Ogre::LogManager* mLogManager = nullptr;       ///< owned; made before the root so the log stays off stdout
    Ogre::FrameListener* mMessagePump = nullptr;   ///< owned; delivers the window's events every frame
    std::unique_ptr<WindowKeeper> mWindowKeeper;   ///< the window's place and the whole screen; before the root goes

private:
    /// The window's size and, when remembered, its place: mFixedWindowSize, the remembered place, or the default.
    WindowPlace chooseWindowPlace(bool& positioned);
};

/// Name of the render system the program runs on.
extern const char* const kRenderSystemName;
