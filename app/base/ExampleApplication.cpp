#include "app/base/ExampleApplication.h"

#include "app/base/BuiltInPlugins.h"
#include "app/base/DesktopWindow.h"
#include "app/base/ExampleFrameListener.h"
#include "app/base/ResourceConfig.h"
#include "app/base/WindowClass.h"
#include "desktop/Dialog.h"
#include "system/AtomicFile.h"

#include <OgreBitesConfigDialog.h>
#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>
#include <OgreWindowEventUtilities.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

const char* const kRenderSystemName = "OpenGL Rendering Subsystem";
/// The window's own icon, in the run folder's media.
const char* const kWindowIconFile = "Media/Gui/zelvane-icon.png";

namespace
{
/// The engine's render loop does not read the window system's events itself: this delivers them (resize,
/// close) to the window event listeners at the start of every frame.
class WindowMessagePump : public Ogre::FrameListener
{
public:
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        OgreBites::WindowEventUtilities::messagePump();
        return true;
    }
};
} // namespace

ExampleApplication::ExampleApplication()
    : mRoot(nullptr), mCamera(nullptr), mSceneManager(nullptr), mFrameListener(nullptr), mWindow(nullptr),
      mRenderSystemPlugin(nullptr)
{
}

ExampleApplication::~ExampleApplication()
{
    delete mFrameListener;
    mFrameListener = nullptr;
    if (mRoot && mMessagePump)
        mRoot->removeFrameListener(mMessagePump);
    delete mMessagePump;
    mMessagePump = nullptr;
    mWindowKeeper.reset();
    if (mWindow)
        OgreBites::WindowEventUtilities::_removeRenderWindow(mWindow);
    setDialogOwner(0);
    delete mOverlaySystem;
    mOverlaySystem = nullptr;
    delete mRoot;
    mRoot = nullptr;
    delete mLogManager;
    mLogManager = nullptr;
}

void ExampleApplication::run()
{
    if (!setup())
        return;
    mRoot->startRendering();
    destroyScene();
}

bool ExampleApplication::setup()
{
    // The engine's log goes to its file only, not to the terminal.
    mLogManager = new Ogre::LogManager();
    mLogManager->createLog(mResourcePath + "Ogre.log", true, false, false);
    for (const std::string& note : mStartNotes)
        mLogManager->logMessage(note);

    // 1. Engine root; no plug-in file is read
    mRoot = new Ogre::Root("", mResourcePath + "ogre.cfg", mResourcePath + "Ogre.log");
    mOverlaySystem = new Ogre::OverlaySystem();

    // 2. The render system (and the image codec for screenshots and GUI images), from the engine's plug-in folder
    const EnginePlugins plugins = loadEnginePlugins(*mRoot);
    mRenderSystemPlugin = plugins.renderSystem;
    mImageCodecPlugin = plugins.imageCodec;

    // 3. Resource locations
    addResourceLocations();

    // 4. Select the render system by name, windowed
    Ogre::RenderSystem* renderSystem = mRoot->getRenderSystemByName(kRenderSystemName);
    if (!renderSystem)
        OGRE_EXCEPT(Ogre::Exception::ERR_ITEM_NOT_FOUND,
                    std::string("Render system '") + kRenderSystemName + "' is not available",
                    "ExampleApplication::setup");
    mRoot->setRenderSystem(renderSystem);
    renderSystem->setConfigOption("Full Screen", "No");
    // An idle room need not draw faster than the screen shows.
    renderSystem->setConfigOption("VSync", mVerticalSync ? "Yes" : "No");
    mLogManager->logMessage(std::string("Zelvane: vertical sync ") + (mVerticalSync ? "on" : "off"));
    // The GL render system's default mode is the whole screen, too big for a window.
    bool positioned = false;
    const WindowPlace place = chooseWindowPlace(positioned);
    renderSystem->setConfigOption("Video Mode",
                                  std::to_string(place.size.width) + " x " + std::to_string(place.size.height));

    // 5. Render window
    mWindow = mRoot->initialise(true, "OGRE Render Window");
    if (positioned)
        moveWindow(mWindow, place.left, place.top);
    mWindowKeeper = std::make_unique<WindowKeeper>(mWindow);
    setWindowClass(mWindow, "zelvane");
    // Questions and error boxes stay with the window.
    unsigned long windowHandle = 0;
    mWindow->getCustomAttribute("WINDOW", &windowHandle);
    setDialogOwner(windowHandle);
    if (!setWindowIcon(mWindow, kWindowIconFile))
        mLogManager->logMessage(std::string("Zelvane: no window icon: cannot read ") + kWindowIconFile);
    OgreBites::WindowEventUtilities::_addRenderWindow(mWindow);
    mMessagePump = new WindowMessagePump();
    mRoot->addFrameListener(mMessagePump);

    // 6. Scene manager, camera, viewports
    setupSceneManager();
    mSceneManager->addRenderQueueListener(mOverlaySystem);
    setupCamera();
    setupViewports();

    // 7. Mipmaps
    Ogre::TextureManager::getSingleton().setDefaultNumMipmaps(5);

    // 8. Resources
    beforeLoadResources();
    loadResources();

    // 9. Scene
    createScene();

    // 10. Frame listener
    setupFrameListener();
    return true;
}

bool ExampleApplication::configureByDialog()
{
    // Without a dialog the engine would silently pick the first render system instead of asking.
    if (!mRoot->showConfigDialog(OgreBites::getNativeConfigDialog()))
        return false;
    mWindow = mRoot->initialise(true, "OGRE Render Window");
    return true;
}

void ExampleApplication::setupSceneManager()
{
    mSceneManager = mRoot->createSceneManager(Ogre::ST_GENERIC, "ExampleSMInstance");
}

void ExampleApplication::setupCamera()
{
    mCamera = mSceneManager->createCamera("PlayerCam");
    mCamera->setPosition(Ogre::Vector3(0, 0, 500));
    mCamera->lookAt(Ogre::Vector3(0, 0, -300));
    mCamera->setNearClipDistance(5);
}

void ExampleApplication::setupFrameListener()
{
    mFrameListener = new ExampleFrameListener(mWindow, mCamera);
    mFrameListener->showDebugOverlay(true);
    mFrameListener->mToggleFullscreen = [this] { toggleFullscreen(); };
    mRoot->addFrameListener(mFrameListener);
}

void ExampleApplication::destroyScene() {}

void ExampleApplication::setupViewports()
{
    Ogre::Viewport* vp = mWindow->addViewport(mCamera, 0, 0, 0, 1, 1);
    vp->setBackgroundColour(Ogre::ColourValue(0, 0, 0, 1));
    mCamera->setAspectRatio(Ogre::Real(vp->getActualWidth()) / Ogre::Real(vp->getActualHeight()));
}

void ExampleApplication::addResourceLocations()
{
    addResourceSections(readResourceConfig(mResourcePath + "resources.cfg", "\t:="));
}

void ExampleApplication::beforeLoadResources() {}

void ExampleApplication::loadResources()
{
    Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
}

WindowPlace ExampleApplication::chooseWindowPlace(bool& positioned)
{
    positioned = false;
    auto sized = [this](WindowSize size, const char* why)
    {
        mLogManager->logMessage("Zelvane: window " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                                " (" + why + ")");
        return WindowPlace{0, 0, size};
    };
    if (mFixedWindowSize)
        return sized(*mFixedWindowSize, "given");
    std::ifstream file(mWindowPlaceFile);
    if (mWindowPlaceFile.empty() || !file)
        return sized(kDefaultWindowSize, "default");
    std::ostringstream text;
    text << file.rdbuf();
    const WindowPlaceReading reading = readWindowPlace(text.str(), readScreenFacts().pixels);
    if (!reading.place)
    {
        // A broken file costs the place, never the start.
        const std::string message =
            "Zelvane: " + mWindowPlaceFile + ": " + reading.problem + "; the window starts at its default size";
        std::cerr << message << "\n";
        mLogManager->logMessage(message);
        return sized(kDefaultWindowSize, "default");
    }
    positioned = true;
    mLogManager->logMessage("Zelvane: window " + std::to_string(reading.place->size.width) + " x " +
                            std::to_string(reading.place->size.height) + " at " + std::to_string(reading.place->left) +
                            ", " + std::to_string(reading.place->top) + " as it last ended");
    return *reading.place;
}

void ExampleApplication::toggleFullscreen()
{
    if (!mWindowKeeper)
        return;
    mWindowKeeper->toggleFullscreen();
    mLogManager->logMessage(std::string("Zelvane: fullscreen ") + (mWindowKeeper->fullscreen() ? "on" : "off"));
}

void ExampleApplication::keepWindowPlace()
{
    if (mWindowPlaceFile.empty() || !mWindowKeeper || !mWindowKeeper->lastPlace())
        return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(mWindowPlaceFile).parent_path(), ignored);
    const std::string problem = replaceFileAtomically(mWindowPlaceFile, windowPlaceText(*mWindowKeeper->lastPlace()));
    mLogManager->logMessage(problem.empty() ? "Zelvane: window place kept in " + mWindowPlaceFile
                                            : "Zelvane: window place not kept: " + problem);
}
