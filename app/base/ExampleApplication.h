#pragma once

#include <OgrePrerequisites.h>

#include <string>
#include <vector>

class ExampleFrameListener;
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
};

/// Name of the render system the program runs on.
extern const char* const kRenderSystemName;
