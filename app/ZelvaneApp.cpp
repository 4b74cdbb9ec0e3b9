#include "app/ZelvaneApp.h"

#include "app/InventoryFilter.h"
#include "app/InventoryList.h"
#include "app/RoomPersistence.h"
#include "app/RoomScene.h"
#include "app/base/DesktopWindow.h"
#include "app/base/ResourceConfig.h"
#include "app/base/ScreenScale.h"
#include "app/listener/MouseHandReader.h"
#include "app/listener/ZelvaneFrameListener.h"
#include "app/start/HelpSeen.h"
#include "hud/BatteryReadout.h"
#include "hud/HelpOverlay.h"
#include "hud/NoticeOverlay.h"
#include "hud/NoticeTexts.h"
#include "hud/TextPanel.h"
#include "knowledge/Catalogue.h"
#include "knowledge/Ontology.h"
#include "log/EventLog.h"
#include "physics/Body.h"
#include "physics/Geometry.h"
#include "physics/World.h"
#include "remote/dialog/RetryDialog.h"
#include "remote/kit/Wiimote.h"
#include "remote/trace/RemoteReplay.h"
#include "room/CollisionAnswer.h"
#include "room/FreePlace.h"
#include "room/MakeRoomObject.h"
#include "room/PhysicsWorld.h"

#include <CEGUI/Font.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <CEGUI/SchemeManager.h>
#include <CEGUI/System.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Listbox.h>
#include <CEGUI/widgets/ListboxItem.h>
#include <CEGUI/widgets/PushButton.h>
#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreLight.h>
#include <OgreOverlayManager.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <ode/misc.h>

#include <cstdio>

namespace
{
/// What the knowledge readers skipped or could not read goes to the engine's log; the program carries on.
void logKnowledgeDiagnostics(const std::vector<KnowledgeDiagnostic>& diagnostics)
{
    for (const KnowledgeDiagnostic& d : diagnostics)
        logEvent("knowledge: " + formatDiagnostic(d));
}

/// Draws the GUI as the engine's overlay queue begins, inside the window's own rendering, so that the GUI is part of
/// the frame (and of a screenshot taken before the buffers are swapped); the overlays (readouts, statistics) follow.
class GuiRenderQueueListener : public Ogre::RenderQueueListener
{
public:
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String&, bool&) override
    {
        if (queueGroupId == Ogre::RENDER_QUEUE_OVERLAY && CEGUI::System::getSingletonPtr())
            CEGUI::System::getSingleton().renderAllGUIContexts();
    }
};

/// The layout's sizes in pixels (margins, the inventory's width, the buttons' height) times `scale`, so that they
/// grow with the font; the parts relative to the window stay. A widget's own parts (a frame's title bar) are sized
/// by the look and follow the font already.
void scaleLayoutOffsets(CEGUI::Window& window, float scale)
{
    if (scale == 1 || window.isAutoWindow())
        return;
    CEGUI::URect area = window.getArea();
    for (CEGUI::UDim* d : {&area.d_min.d_x, &area.d_min.d_y, &area.d_max.d_x, &area.d_max.d_y})
        d->d_offset *= scale;
    window.setArea(area);
    for (std::size_t i = 0; i < window.getChildCount(); ++i)
        scaleLayoutOffsets(*window.getChildAtIdx(i), scale);
}

/// Where the inventory's objects appear when nothing is there: above the floor's centre.
const Ogre::Vector3 kAddPlace(0, 50, 0);
const char* const kListboxPath = "Window1/Listbox";
const char* const kAddButtonPath = "Window1/Add";
const char* const kFilterPath = "Window1/Filter";
} // namespace

ZelvaneApp::ZelvaneApp() = default;

ZelvaneApp::~ZelvaneApp()
{
    mRoomObjects.clear();
}

void ZelvaneApp::run()
{
    // A trace that cannot be read or written is reported before any window opens.
    const RemoteSelection& remote = mSettings.remote;
    mMakeRemote = remote.kind == RemoteSelection::Kind::Mouse
                      ? makeMouseRemoteFactory(remote, mMouseHand)
                      : makeRemoteFactory(remote, mSettings.frameTime > 0 ? &mSimulatedReplay : nullptr,
                                          mSettings.userFolder.string());

    try
    {
        setup();
        ZelvaneFrameListener* listener = roomListener();
        if (listener && listener->remoteConnected())
            mRoot->startRendering();
        else
            logEvent("no remote; ending before the first frame");
        destroyScene();
        keepWindowPlace();
    }
    catch (...)
    {
        shutdownGui();
        throw;
    }
    shutdownGui();
}

void ZelvaneApp::shutdownGui()
{
    // While the engine and CEGUI's modules are still there (not at exit): the listener first, whose sinks reach
    // into the GUI, then the GUI.
    if (mFrameListener)
        mRoot->removeFrameListener(mFrameListener);
    delete mFrameListener;
    mFrameListener = nullptr;
    mRoomListener = nullptr;
    mInventoryFilter.reset();
    mNotices.reset();
    mHelp.reset();
    if (mGuiRenderQueue)
        mSceneManager->removeRenderQueueListener(mGuiRenderQueue.get());
    mGuiRenderQueue.reset();
    if (mGuiRenderer)
        CEGUI::OgreRenderer::destroySystem();
    mGuiRenderer = nullptr;
    mGuiSystem = nullptr;
    mGuiSheet = nullptr;
    mInventoryList = nullptr;
}

bool ZelvaneApp::collision(OgreOde::Contact* contact)
{
    // The held node and the hand's acceleration come from the room's frame; without it nothing is held.
    return answerCollision(contact, mRoomListener ? mRoomListener->room().held() : HeldState{});
}

void ZelvaneApp::setupSceneManager()
{
    mSceneManager = mRoot->createSceneManager(Ogre::ST_GENERIC, "Default SceneManager");
}

void ZelvaneApp::setupCamera()
{
    mCamera = mSceneManager->createCamera("PlayerCam");
    mCamera->setPosition(Ogre::Vector3(0, 10, 100));
    mCamera->lookAt(Ogre::Vector3(0, 0, 0));
    mCamera->setNearClipDistance(5);
}

void ZelvaneApp::setupViewports()
{
    mWindow->addViewport(mCamera, 0, 0, 0, 1, 1);
}

void ZelvaneApp::addResourceLocations()
{
    ExampleApplication::addResourceLocations();
    ensureOgreOdeGroup();
}

void ZelvaneApp::setupFrameListener()
{
    // A session on the frame clock is the same on every machine: ODE's solver shuffles with its own generator.
    if (mSettings.frameTime > 0)
        dRandSetSeed(0);

    makeRoomListener();
    // "Use the Mouse" at start-up: the listener is made again over the mouse, which always answers.
    if (!mRoomListener->remoteConnected() && mUseMouseInstead)
    {
        delete mFrameListener;
        mFrameListener = mRoomListener = nullptr;
        useMouseAsRemote();
        makeRoomListener();
    }
    if (mRoomListener->remoteConnected())
        mRoot->addFrameListener(mFrameListener);
}

void ZelvaneApp::makeRoomListener()
{
    RoomFrameSetup setup;
    // Through the app's factory, which "Use the Mouse" after a loss replaces.
    setup.makeRemote = [this] { return mMakeRemote(); };
    // Unless the mouse is the remote already, the question offers it: before the first frame the listener is made
    // again over the mouse; after a loss the session goes on with it.
    setup.askRetry = [this]
    {
        const RetryAnswer answer = showRetryDialog(!mMouseHand);
        mUseMouseInstead = answer == RetryAnswer::UseMouse;
        if (mUseMouseInstead && mRoomListener)
        {
            useMouseAsRemote();
            mRoomListener->useMouseHand(mMouseHand);
            return true;
        }
        return answer == RetryAnswer::Retry;
    };
    setup.frameTime = mSettings.frameTime;
    setup.endAt = mSettings.endAt;
    setup.maxFramesPerSecond = mSettings.maxFramesPerSecond;
    setup.simulatedReplay = mSimulatedReplay;
    setup.text = &mTextLines;
    setup.guiMouse = &mGuiMouse;
    setup.showInventory = [this](bool visible)
    {
        mInventoryWanted = visible;
        showInventory();
    };
    setup.guiFrame = [this](float seconds) { guiFrame(seconds); };
    if (mRoomFile)
        setup.roomFileFrame = [this](double sessionSeconds)
        { mRoomFile->frame(sessionSeconds, [this] { return roomRecordOf(mRoomObjects); }); };
    setup.objectPutBack = [this](const std::string& name)
    {
        if (mNotices)
            mNotices->show(putBackNotice(name));
    };
    setup.windowResized = [this](unsigned width, unsigned height) { guiWindowResized(width, height); };
    setup.mouseHand = mMouseHand;
    setup.screenshots = mSettings.screenshots;
    setup.frameStats = mSettings.frameStats;
    setup.pace = mSettings.paced;
    setup.pointerBox = mSettings.desk.pointerBox;
    setup.rumble = mSettings.desk.rumble;
    if (!mBatteryReadout)
        mBatteryReadout = std::make_unique<BatteryReadout>(kBatteryLowPercent);
    if (mHelp)
        mBatteryReadout->place(mHelp->places().battery);
    setup.batteryShown = [this](int percent) { mBatteryReadout->show(percent); };
    mRoomListener = new ZelvaneFrameListener(mWindow, mSceneManager, mCamera, mWorld, mStepHandler, std::move(setup));
    mFrameListener = mRoomListener;
    // The demonstration is watched: a mouse passing over the window must not turn the camera away from it.
    if (mSettings.demo)
        mRoomListener->setMouseLookNeedsButton(true);
    mFrameListener->setTextInput(mInventoryFilter.get());
    mRoomListener->mHelpToggled = [this] { toggleHelp(); };
    mRoomListener->mToggleFullscreen = [this] { toggleFullscreen(); };
    // Print Screen says where the picture went: the folder the program runs in.
    mRoomListener->mScreenshotSaved = [this](const std::string& file)
    {
        if (mNotices)
            mNotices->show(savedNotice(file, std::filesystem::absolute(file).parent_path(), mSettings.homeFolder));
    };
}

void ZelvaneApp::createGui()
{
    mGuiRenderer = &CEGUI::OgreRenderer::bootstrapSystem(*mWindow);
    mGuiRenderer->setFrameControlExecutionEnabled(false);
    mGuiRenderQueue = std::make_unique<GuiRenderQueueListener>();
    mSceneManager->addRenderQueueListener(mGuiRenderQueue.get());
    mGuiSystem = CEGUI::System::getSingletonPtr();
    CEGUI::SchemeManager::getSingleton().createFromFile("TaharezLookSkin.scheme");
    CEGUI::GUIContext& gui = mGuiSystem->getDefaultGUIContext();
    gui.getMouseCursor().setDefaultImage("TaharezLook/MouseTarget");
    gui.setDefaultFont("BlueHighway-12");
    scaleGuiFont(gui);
    registerInventoryListType();
    mGuiSheet = CEGUI::WindowManager::getSingleton().loadLayoutFromFile("inventory.layout");
    scaleLayoutOffsets(*mGuiSheet, static_cast<float>(mGuiScale));
    gui.setRootWindow(mGuiSheet);
}

void ZelvaneApp::chooseGuiScale()
{
    const ScreenFacts screen = readScreenFacts();
    const double dpi = screenDpi(screen.pixels.width, screen.widthMm);
    mGuiScale = mSettings.desk.scale.value_or(guiScaleForDpi(dpi));
    char line[120];
    std::snprintf(line, sizeof line, "GUI scale %g (%s, the screen %.0f DPI)", mGuiScale,
                  mSettings.desk.scale ? "given" : "from the screen", dpi);
    logEvent(line);
    // The overlays' pixels (their places, sizes and text) become this many of the window's; placeOverlays lays them
    // out in overlay pixels.
    Ogre::OverlayManager::getSingleton().setPixelRatio(static_cast<float>(mGuiScale));
}

void ZelvaneApp::scaleGuiFont(CEGUI::GUIContext& gui)
{
    // A FreeType font is drawn again at the new size; its glyphs are not stretched.
    CEGUI::Font* font = gui.getDefaultFont();
    if (font && mGuiScale != 1 && font->isPropertyPresent("PointSize"))
        font->setProperty("PointSize", CEGUI::PropertyHelper<float>::toString(
                                           CEGUI::PropertyHelper<float>::fromString(font->getProperty("PointSize")) *
                                           static_cast<float>(mGuiScale)));
}

void ZelvaneApp::createScene()
{
    // Knowledge: the catalogue consults the ontology while it is read
    logKnowledgeDiagnostics(loadOntology("Media/Untidy/OntolArmouryUpdated2.xml"));
    logKnowledgeDiagnostics(loadCatalogue("Media/Untidy/GeneralLibrarydata4.txt"));

    // Readouts, at the scale of the screen's DPI or the one given
    chooseGuiScale();
    auto* panel = new TextPanel();
    panel->addLine("debugtxt", "Hello", 10, 10, 100, 20);
    panel->addLine("accel", "Acceleration on:", 10, 40, 500, 20);
    panel->addLine("accelX", "X: ", 10, 70, 500, 20);
    panel->addLine("accelY", "Y: ", 10, 100, 500, 20);
    panel->addLine("accelZ", "Z: ", 10, 130, 500, 20);
    mNotices = std::make_unique<NoticeOverlay>();
    makeHelp();
    if (mSettings.demo)
        mNotices->setCaption(kDemonstrationCaption);

    // Light
    mSceneManager->setAmbientLight(Ogre::ColourValue(1, 1, 1, 1));
    Ogre::Light* light = mSceneManager->createLight("Light1");
    light->setType(Ogre::Light::LT_POINT);
    light->setPosition(Ogre::Vector3(0, 150, 250));
    light->setDiffuseColour(Ogre::ColourValue(1, 1, 1));
    light->setSpecularColour(Ogre::ColourValue(1, 1, 1));

    // Physics world
    mWorld = createPhysicsWorld(mSceneManager, this);
    mSpace = mWorld->getDefaultSpace();

    // GUI: the inventory window
    createGui();

    // Stepping and the collision floor
    mStepHandler = createStepHandler(mWorld);
    mFloorGeometry = createFloorPlane(mWorld);

    // Static floor: 9 x 9 tiles that only show the collision plane
    buildStaticFloor(mSceneManager, mFloorGeometry);

    // Inventory: the list, Add, the catalogue's objects
    mInventoryList = static_cast<CEGUI::Listbox*>(mGuiSheet->getChild(kListboxPath));
    mInventoryList->setSortingEnabled(true);
    subscribeAddButton();
    fillInventoryList(asInventoryList(mInventoryList), gCatalogue);
    mInventoryFilter = std::make_unique<InventoryFilter>(
        mGuiSheet->getChild(kFilterPath), asInventoryList(mInventoryList), mGuiSystem->getDefaultGUIContext());
    openRoom();

    mWorld->setShowDebugGeometries(true);
}

void ZelvaneApp::subscribeAddButton()
{
    mGuiSheet->getChild(kAddButtonPath)
        ->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(&ZelvaneApp::onAddClicked, this));
}

bool ZelvaneApp::onAddClicked(const CEGUI::EventArgs&)
{
    if (!mInventoryList || mInventoryList->getSelectedCount() == 0)
        return false;
    CEGUI::ListboxItem* item = mInventoryList->getFirstSelectedItem();
    const std::string name = item->getText().c_str();
    // Not made (a name already in the room, a missing or unusable mesh): the room goes on without it and the item
    // stays.
    std::string whyNot;
    std::unique_ptr<RoomObject> made = makeRoomObject(name, mWorld, SameNamedNode::Refuse, whyNot);
    if (!made)
    {
        // The list holds only catalogue names: one the catalogue does not know is no object of the room's.
        if (whyNot != kNotInCatalogue)
            logEvent("cannot add " + name + ": " + whyNot);
        return false;
    }
    RoomObject* object = made.release();
    // It floats above the middle of the floor until it is taken and let go; beside whatever floats there already,
    // never inside it.
    std::vector<Ogre::AxisAlignedBox> occupied;
    for (const RoomObject* other : mRoomObjects)
        occupied.push_back(other->worldBounds());
    const Ogre::Vector3 place = findFreePlace(kAddPlace, object->localBounds(), occupied);
    object->mBody->setPosition(place);
    mRoomObjects.push_back(object);
    object->mBody->setAffectedByGravity(false);
    mInventoryList->removeItem(item);
    if (mRoomListener)
        mRoomListener->room().hand().objectAdded();
    logEvent("added " + name);
    // It appears out of the start camera's view: say where to look.
    if (mNotices)
        mNotices->show(addedNotice(name, place != kAddPlace));
    return true;
}

void ZelvaneApp::guiFrame(float seconds)
{
    if (!mGuiSystem)
        return;
    if (mNotices)
        mNotices->advance(seconds);
    // The demonstration's recording has played its last report.
    if (mSettings.demo && !mDemonstrationOver && mSimulatedReplay && mSimulatedReplay->finished())
    {
        mDemonstrationOver = true;
        if (mNotices)
            mNotices->setCaption(kDemonstrationOverCaption);
    }
    mGuiSystem->injectTimePulse(seconds);
    mGuiSystem->getDefaultGUIContext().injectTimePulse(seconds);
    // Where to point, for people writing traces and for the tests: written when it changes.
    // Nothing is shown while hand mode hides the window; showing it again writes the lines anew.
    std::vector<std::string> lines;
    if (mGuiSheet->isEffectiveVisible())
        lines = guiGeometryLines(mGuiSheet->getChild(kAddButtonPath), asInventoryList(mInventoryList),
                                 mGuiSheet->getChild(kFilterPath));
    if (lines != mLoggedGuiGeometry)
    {
        for (const std::string& line : lines)
            logEvent(line);
        mLoggedGuiGeometry = std::move(lines);
    }
}

void ZelvaneApp::makeHelp()
{
    // Gone first: the new one takes the old one's overlay names.
    mHelp.reset();
    // The hint, while the mouse is the remote how to use it, and the keys and buttons on F1.
    std::vector<std::string> mouseHelp;
    if (mMouseHand)
        mouseHelp.assign(std::begin(kMouseHandHelp), std::end(kMouseHandHelp));
    const HelpMode helpMode = mSettings.demo ? HelpMode::Demonstration
                              : mMouseHand   ? HelpMode::Mouse
                                             : HelpMode::Remote;
    mHelp = std::make_unique<HelpOverlay>(helpMode, std::move(mouseHelp), mSettings.helpHint);
    placeOverlays(mWindow->getWidth(), mWindow->getHeight());
}

void ZelvaneApp::placeOverlays(unsigned width, unsigned height)
{
    if (!mHelp)
        return;
    const auto w = static_cast<float>(width / mGuiScale);
    const auto h = static_cast<float>(height / mGuiScale);
    mHelp->place(w, h);
    if (mNotices)
        mNotices->place(mHelp->places().notices);
    if (mBatteryReadout)
        mBatteryReadout->place(mHelp->places().battery);
    showInventory();
}

void ZelvaneApp::showInventory()
{
    if (mGuiSheet)
        mGuiSheet->setVisible(mInventoryWanted && !(mHelp && mHelp->shown() && mHelp->places().helpHidesInventory));
}

void ZelvaneApp::toggleHelp()
{
    if (!mHelp)
        return;
    const bool firstTime = mHelp->hintShown();
    mHelp->toggle();
    if (firstTime)
    {
        // Found once, the help needs no hint in later sessions; the demonstration keeps nothing of the user's.
        mSettings.helpHint = false;
        if (!mSettings.demo)
            if (const std::string error = rememberHelpSeen(mSettings.userFolder); !error.empty())
                logEvent("cannot keep that the help was opened: " + error);
    }
    // The help takes the notices' place while it shows, and the inventory's where the window is narrow.
    if (mNotices)
        mNotices->setHidden(mHelp->shown());
    showInventory();
}

void ZelvaneApp::guiWindowResized(unsigned width, unsigned height)
{
    placeOverlays(width, height);
    if (mGuiSystem)
        mGuiSystem->notifyDisplaySizeChanged(CEGUI::Sizef(static_cast<float>(width), static_cast<float>(height)));
}

void ZelvaneApp::destroyScene()
{
    // Written here, while the catalogue (a global of another library) still exists.
    for (const RoomObject* object : mRoomObjects)
    {
        const Ogre::Vector3 p = object->mBody->getPosition();
        const Ogre::Quaternion q = object->mBody->getOrientation();
        char text[160];
        std::snprintf(text, sizeof text, " at %.6f %.6f %.6f", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
        logEvent("object " + object->mEntry->name + text);
        std::snprintf(text, sizeof text, " turned %.6f %.6f %.6f %.6f", static_cast<double>(q.w),
                      static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z));
        logEvent("object " + object->mEntry->name + text);
    }
    saveRoomAtEnd();
}
