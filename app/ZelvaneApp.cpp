#include "app/ZelvaneApp.h"

#include "app/ExampleFrameListener.h"
#include "app/ResourceConfig.h"
#include "hud/TextPanel.h"
#include "room/CollisionAnswer.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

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
}
