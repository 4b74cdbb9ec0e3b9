#include "remote/Hand.h"

#include "room/RoomObject.h"

Ogre::Vector3 gGrabAnchor = Ogre::Vector3::ZERO;
bool gOrientationLocked = false;
Ogre::Quaternion gLockedOrientation = Ogre::Quaternion::IDENTITY;

Hand::Hand(RemotePipeline& remote, Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world,
           Ogre::RaySceneQuery* rayQuery, InventoryVisibility showInventory)
    : mRemote(remote), mSceneManager(sceneManager), mCamera(camera), mWorld(world), mRayQuery(rayQuery),
      mShowInventory(std::move(showInventory))
{
}

Hand::~Hand() = default;

// Grabbing comes next; until then B only clicks the GUI.
void Hand::grabOrRelease() {}
void Hand::toggleOrientationLock() {}
void Hand::enterHandMode() {}
void Hand::leaveHandMode() {}
void Hand::orientHeldNode() {}
void Hand::moveHeldNode() {}
