#pragma once

// The remote as a hand in the room: picking the object under the pointer, holding, turning and moving it in the
// plane facing the camera, letting it fall or throwing it, the orientation lock, and hand mode with the virtual
// remote. The room's frame gives the hand what it follows (`follow`) before each use: the actions from the remote's
// button dispatch, then `orientHeldNode` and `moveHeldNode` after the remote's work. Render thread only; the contact
// answer (physics step, same thread) reads `mHeldNode`.

#include "remote/pipeline/RemoteSinks.h"
#include "remote/pointer/IrTracker.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <functional>

class RoomObject;
namespace Ogre
{
class Camera;
class Ray;
class RaySceneQuery;
class SceneManager;
class SceneNode;
} // namespace Ogre
namespace OgreOde
{
class Body;
class World;
} // namespace OgreOde

// The hand's process-wide state, with gSmoothedDepth (remote/pointer/IrTracker.h) beside it. Owned here; one
// session per process in the program, and resetHandGlobals starts another (the room's frame does, and tests).

/// World position of the held object when it was taken.
extern Ogre::Vector3 gGrabAnchor;
/// The held object keeps `gLockedOrientation` instead of turning with the remote.
extern bool gOrientationLocked;
/// The frozen orientation: the held object's own, taken when the lock went on or when it was taken while locked.
extern Ogre::Quaternion gLockedOrientation;
/// Puts gSmoothedDepth, gGrabAnchor, gOrientationLocked and gLockedOrientation back to their start values.
void resetHandGlobals();

/// Where the virtual remote appears, floating: above the floor's centre, where the inventory's objects appear too.
const Ogre::Vector3 kVirtualRemoteStart(0, 50, 0);
/// A throw is the contact push of the held object this many times over, acting for one physics sub-step.
constexpr float kThrowFactor = 1000.0f;

/// The force a released object is thrown with: the contact push of a held object of that mass (`heldPushForce`,
/// held body first) times kThrowFactor, rounded to single precision after each multiplication.
Ogre::Vector3 throwForce(Ogre::Real mass, const Ogre::Vector3& handAcceleration);
/// The spin a released object takes from the MotionPlus rates (degrees per second): radians per second about x from
/// pitch, y from roll, z from yaw.
Ogre::Vector3 throwSpin(float pitchRate, float rollRate, float yawRate);

/// What the hand follows, as the remote's work leaves it at the moment of use.
struct HandFollows
{
    float pointerX = 0;   ///< smoothed GUI pointer x, window pixels
    float pointerY = 0;   ///< smoothed GUI pointer y, window pixels
    int windowWidth = 1;  ///< render window width in pixels, as the remote's work read it this frame
    int windowHeight = 1; ///< render window height in pixels, likewise
    float smoothedDepth = kStartSmoothedDepth;                      ///< gSmoothedDepth
    Ogre::Vector3 handAcceleration = Ogre::Vector3::ZERO;           ///< world axes, gravity removed, g
    bool motionPlusEnabled = false;                                 ///< the remote's MotionPlus delivers rates
    float pitchRate = 0;                                            ///< MotionPlus, degrees per second, of the snapshot
    float rollRate = 0;                                             ///< see pitchRate
    float yawRate = 0;                                              ///< see pitchRate
    Ogre::Quaternion worldOrientation = Ogre::Quaternion::IDENTITY; ///< the remote's, for the camera now
    bool pointerOverGui = false; ///< the GUI's cursor is over one of its windows: a B press clicks only that
};

/// Grabbing and hand mode over the scene and the physics world.
class Hand : public GrabActions
{
public:
    /// Shows (true) or hides (false) the inventory window.
    using InventoryVisibility = std::function<void(bool visible)>;

    /// rayQuery: the frame's picking query; the scene manager, camera, world and query must outlive the hand.
    Hand(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world, Ogre::RaySceneQuery* rayQuery,
         InventoryVisibility showInventory);
    ~Hand() override;
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

    /// What the next actions follow (pointer, window, depth, acceleration, rates, orientation).
    void follow(const HandFollows& now) { mFollows = now; }
    /// The inventory's Add put a new object into the room, floating: the next B only ends that.
    void objectAdded() { mHolding = true; }

    void grabOrRelease() override;
    void toggleOrientationLock() override;
    void enterHandMode() override;
    void leaveHandMode() override;

    /// Turns the held body to the locked orientation, or by the remote's turn since the grab (when a node is held).
    void orientHeldNode();
    /// Moves the held body so that the point taken stays where the pointer ray meets the plane facing the camera
    /// (when holding a node).
    void moveHeldNode();
    /// Lets the held object drop where it is (gravity on, no throw), logging the release; nothing held: nothing.
    void letGo();

    /// Something is held; `objectAdded` sets it alone, without a node. Written by the hand only.
    bool mHolding = false;
    /// The node being held, or null.
    Ogre::SceneNode* mHeldNode = nullptr;
    /// Smoothed depth at the moment of grabbing.
    float mGrabDepth = 0;
    /// Where the pointer's ray met the held object when it was taken (world); the object keeps its offset from there.
    Ogre::Vector3 mGrabPoint = Ogre::Vector3::ZERO;
    /// The remote's world orientation at the grab, inverted, times the object's orientation then: the held object
    /// turns to W x mGrabTurn, that is from its own pose by the remote's turn since the grab.
    Ogre::Quaternion mGrabTurn = Ogre::Quaternion::IDENTITY;
    /// The virtual remote is in the room and the inventory window is hidden.
    bool mHandMode = false;
    /// The virtual remote (owned), or null.
    RoomObject* mVirtualRemote = nullptr;

private:
    OgreOde::Body* heldBody() const;
    Ogre::Ray pointerRay() const;
    void releaseWithThrow();
    void grabUnderPointer();
    void takeHold(Ogre::SceneNode* node, OgreOde::Body* body, const Ogre::Vector3& grabPoint);
    void destroyVirtualRemote();

    HandFollows mFollows;
    Ogre::SceneManager* mSceneManager;
    Ogre::Camera* mCamera;
    OgreOde::World* mWorld;
    Ogre::RaySceneQuery* mRayQuery;
    InventoryVisibility mShowInventory;
};
