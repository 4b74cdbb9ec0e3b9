#include "app/ZelvaneApp.h"

#include "app/ExampleFrameListener.h"
#include "app/ResourceConfig.h"
#include "hud/TextPanel.h"
#include "knowledge/Catalogue.h"
#include "knowledge/Ontology.h"
#include "physics/Geometry.h"
#include "physics/World.h"
#include "room/CollisionAnswer.h"
#include "room/PhysicsWorld.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreLogManager.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreStaticGeometry.h>

namespace
{
/// What the knowledge readers skipped or could not read goes to the engine's log; the program carries on.
void logKnowledgeDiagnostics(const std::vector<KnowledgeDiagnostic>& diagnostics)
{
    for (const KnowledgeDiagnostic& d : diagnostics)
        Ogre::LogManager::getSingleton().logMessage("Zelvane: knowledge: " + formatDiagnostic(d));
}
} // namespace

ZelvaneApp gApp;

ZelvaneApp::ZelvaneApp() = default;

ZelvaneApp::~ZelvaneApp()
{
    mRoomObjects.clear();
}

bool ZelvaneApp::collision(OgreOde::Contact* contact)
{
    // The held node and the hand's acceleration come from the remote's listener; the base listener holds nothing.
    const HeldState held;
    return answerCollision(contact, held);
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
    // The remote's listener replaces this once the room is in place.
    mFrameListener = new ExampleFrameListener(mWindow, mCamera);
    mRoot->addFrameListener(mFrameListener);
}

void ZelvaneApp::createScene()
{
    // Knowledge: the catalogue consults the ontology while it is read
    logKnowledgeDiagnostics(loadOntology("Media/Untidy/OntolArmouryUpdated2.xml"));
    logKnowledgeDiagnostics(loadCatalogue("Media/Untidy/GeneralLibrarydata4.txt"));

    // Readouts
    auto* panel = new TextPanel();
    panel->addLine("debugtxt", "Hello", 10, 10, 100, 20);
    panel->addLine("accel", "Acceleration on:", 10, 40, 500, 20);
    panel->addLine("accelX", "X: ", 10, 70, 500, 20);
    panel->addLine("accelY", "Y: ", 10, 100, 500, 20);
    panel->addLine("accelZ", "Z: ", 10, 130, 500, 20);

    // Light
    mSceneManager->setAmbientLight(Ogre::ColourValue(1, 1, 1, 1));
    Ogre::Light* light = mSceneManager->createLight("Light1");
    light->setType(Ogre::Light::LT_POINT);
    light->setPosition(Ogre::Vector3(0, 150, 250));
    light->setDiffuseColour(Ogre::ColourValue(1, 1, 1));
    light->setSpecularColour(Ogre::ColourValue(1, 1, 1));

    // Physics world (the inventory window's GUI comes with the inventory)
    mWorld = createPhysicsWorld(mSceneManager, this);
    mSpace = mWorld->getDefaultSpace();
    mStepHandler = createStepHandler(mWorld);
    mFloorGeometry = createFloorPlane(mWorld);

    // Static floor: 9 x 9 tiles that only show the collision plane
    Ogre::StaticGeometry* floor = mSceneManager->createStaticGeometry("StaticFloor");
    floor->setRegionDimensions(Ogre::Vector3(160, 100, 160));
    floor->setOrigin(Ogre::Vector3(0, 0, 0));
    int n = 0;
    for (float z = -80; z <= 80; z += 20)
    {
        for (float x = -80; x <= 80; x += 20)
        {
            Ogre::Entity* tile = mSceneManager->createEntity("Ground" + std::to_string(n++), "plane.mesh");
            tile->setQueryFlags(16);
            tile->getUserObjectBindings().setUserAny(Ogre::Any(static_cast<OgreOde::Geometry*>(mFloorGeometry)));
            tile->setCastShadows(false);
            floor->addEntity(tile, Ogre::Vector3(x, 0, z), Ogre::Quaternion::IDENTITY, Ogre::Vector3(1, 1, 1));
        }
    }
    floor->build();

    mWorld->setShowDebugGeometries(true);
}
