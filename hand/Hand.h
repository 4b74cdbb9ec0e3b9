#pragma once

// The remote as a hand in the room: picking the object under the pointer, holding, turning and moving it in the
// plane facing the camera, letting it fall or throwing it, the orientation lock, and hand mode with the virtual
// remote. The room's frame gives the hand what it follows (`follow`) before each use: the actions from the remote's
// button dispatch, then `orientHeldNode` and `moveHeldNode` after the remote's work. Render thread only; the contact
// answer (physics step, same thread) reads `heldNode()`.

#include "remote/pointer/IrTracker.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <functional>
#include <memory>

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

/// Where the virtual remote appears, floating: above the floor's centre, where the inventory's objects appear too.
const Ogre::Vector3 kVirtualRemoteStart(0, 50, 0);
/// A throw is the contact push of the held object this many times over, acting for one physics sub-step.
constexpr float kThrowFactor = 1000.0f;

/// The force a released object is thrown with: the contact push of a held object of that mass (`heldPushForce`,
/// held body first) times kThrowFactor, rounded to single precision after each multiplication.
Ogre::Vector3 throwForce(Ogre::Real mass, const Ogre::Vector3& handAcceleration);
/// The spin a released object takes from the MotionPlus rates (degrees per second, the kit's sense) and the remote's
/// world orientation: the remote's own angular velocity turned into world axes, radians per second.
Ogre::Vector3 throwSpin(const Ogre::Quaternion& worldOrientation, float pitchRate, float rollRate, float yawRate);

/// What the hand follows, as the remote's work leaves it at the moment of use.
struct HandFollows
{
    float pointerX = 0;   ///< smoothed GUI pointer x, window pixels
    float pointerY = 0;   ///< smoothed GUI pointer y, window pixels
    int windowWidth = 1;  ///< render window width in pixels, as the remote's work read it this frame
    int windowHeight = 1; ///< render window height in pixels, likewise
    float smoothedDepth = kStartSmoothedDepth;                      ///< the pipeline's smoothed depth
    Ogre::Vector3 handAcceleration = Ogre::Vector3::ZERO;           ///< world axes, gravity removed, g
    bool motionPlusEnabled = false;                                 ///< the remote's MotionPlus delivers rates
    float pitchRate = 0;                                            ///< MotionPlus, degrees per second, of the snapshot
    float rollRate = 0;                                             ///< see pitchRate
    float yawRate = 0;                                              ///< see pitchRate
    Ogre::Quaternion worldOrientation = Ogre::Quaternion::IDENTITY; ///< the remote's, for the camera now
    bool pointerOverGui = false; ///< the GUI's cursor is over one of its windows: a B press clicks only that
};

/// Grabbing and hand mode over the scene and the physics world.
class Hand
{
public:
    /// Shows (true) or hides (false) the inventory window.
    using InventoryVisibility = std::function<void(bool visible)>;

    /// rayQuery: the frame's picking query; the scene manager, camera, world and query must outlive the hand.
    Hand(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world, Ogre::RaySceneQuery* rayQuery,
         InventoryVisibility showInventory);
    ~Hand();
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

    /// What the next actions follow (pointer, window, depth, acceleration, rates, orientation).
    void follow(const HandFollows& now) { mFollows = now; }
    /// The inventory's Add put a new object into the room, floating: the next B only ends that.
    void objectAdded() { mHolding = true; }

    /// B: lets go of what is held (with a throw), or takes the object under the pointer.
    void grabOrRelease();
    /// Minus: freezes or frees the held object's orientation.
    void toggleOrientationLock();
    /// Two: hides the inventory and holds the virtual remote.
    void enterHandMode();
    /// One: shows the inventory and removes the virtual remote.
    void leaveHandMode();

    /// Turns the held body to the locked orientation, or by the remote's turn since the grab (when a node is held).
    void orientHeldNode();
    /// Moves the held body so that the point taken stays where the pointer ray meets the plane facing the camera
    /// (when holding a node), never below the floor: its lowest point stops there.
    void moveHeldNode();
    /// Lets the held object drop where it is (gravity on, no throw), logging the release; nothing held: nothing.
    void letGo();

    /// Something is held; `objectAdded` sets it alone, without a node.
    bool holding() const { return mHolding; }
    /// The node being held, or null.
    Ogre::SceneNode* heldNode() const { return mHeldNode; }
    /// Smoothed depth at the moment of grabbing.
    float grabDepth() const { return mGrabDepth; }
    /// Where the pointer's ray met the held object when it was taken (world).
    const Ogre::Vector3& grabPoint() const { return mGrabPoint; }
    /// World position of the held object when it was taken.
    const Ogre::Vector3& grabAnchor() const { return mGrabAnchor; }
    /// The held object keeps `lockedOrientation` instead of turning with the remote.
    bool orientationLocked() const { return mOrientationLocked; }
    /// The frozen orientation.
    const Ogre::Quaternion& lockedOrientation() const { return mLockedOrientation; }
    /// The virtual remote is in the room and the inventory window is hidden.
    bool handMode() const { return mHandMode; }
    /// The virtual remote, or null.
    const RoomObject* virtualRemote() const { return mVirtualRemote.get(); }

private:
    OgreOde::Body* heldBody() const;
    Ogre::Ray pointerRay() const;
    void releaseWithThrow();
    void grabUnderPointer();
    void takeHold(Ogre::SceneNode* node, OgreOde::Body* body, const Ogre::Vector3& grabPoint);
    void destroyVirtualRemote();

    // A room's frame makes its own hand: a new session starts from these values, with nothing process-wide to reset.
    bool mHolding = false; ///< written by the hand only
    Ogre::SceneNode* mHeldNode = nullptr;
    float mGrabDepth = 0;
    /// The object keeps its offset from the point taken.
    Ogre::Vector3 mGrabPoint = Ogre::Vector3::ZERO;
    /// The remote's world orientation at the grab, inverted, times the object's orientation then: the held object
    /// turns to W x mGrabTurn, that is from its own pose by the remote's turn since the grab.
    Ogre::Quaternion mGrabTurn = Ogre::Quaternion::IDENTITY;
    /// gGrabAnchor: world position of the held object when it was taken.
    Ogre::Vector3 mGrabAnchor = Ogre::Vector3::ZERO;
    /// gOrientationLocked: survives a release and applies to whatever is held next.
    bool mOrientationLocked = false;
    /// gLockedOrientation: the held object's own, taken when the lock went on or when it was taken while locked.
    Ogre::Quaternion mLockedOrientation = Ogre::Quaternion::IDENTITY;
    bool mHandMode = false;
    std::unique_ptr<RoomObject> mVirtualRemote;
    HandFollows mFollows;
    Ogre::SceneManager* mSceneManager;
    Ogre::Camera* mCamera;
    OgreOde::World* mWorld;
    Ogre::RaySceneQuery* mRayQuery;
    InventoryVisibility mShowInventory;
};
