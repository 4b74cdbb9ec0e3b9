#include "hand/Hand.h"

#include "knowledge/Catalogue.h"
#include "log/EventLog.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "room/CollisionAnswer.h"
#include "room/MakeRoomObject.h"
#include "room/RoomBounds.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreMath.h>
#include <OgreMovableObject.h>
#include <OgrePlane.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>

#include <limits>

Ogre::Vector3 throwForce(Ogre::Real mass, const Ogre::Vector3& handAcceleration)
{
    // The push a held object gives what it touches, a thousand times over: the throw acts for one sub-step only.
    return heldPushForce(mass, handAcceleration, false) * kThrowFactor;
}

Ogre::Vector3 throwSpin(const Ogre::Quaternion& worldOrientation, float pitchRate, float rollRate, float yawRate)
{
    // The kit's rates turn the remote about its negative axes (the orientation's gyroscope step): negated, they are
    // the remote's angular velocity in its own axes, which its world orientation turns into the room's.
    const float toRadians = Ogre::Math::PI / 180.0f;
    return worldOrientation * (Ogre::Vector3(-pitchRate, -rollRate, -yawRate) * toRadians);
}

Hand::Hand(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world, Ogre::RaySceneQuery* rayQuery,
           InventoryVisibility showInventory)
    : mSceneManager(sceneManager), mCamera(camera), mWorld(world), mRayQuery(rayQuery),
      mShowInventory(std::move(showInventory))
{
}

Hand::~Hand()
{
    mHeldNode = nullptr;
    destroyVirtualRemote();
}

OgreOde::Body* Hand::heldBody() const
{
    return mHeldNode ? OgreOde::World::findBody(mHeldNode) : nullptr;
}

Ogre::Ray Hand::pointerRay() const
{
    const float x = mFollows.pointerX / static_cast<float>(mFollows.windowWidth);
    const float y = mFollows.pointerY / static_cast<float>(mFollows.windowHeight);
    return mCamera->getCameraToViewportRay(x, y);
}

void Hand::grabOrRelease()
{
    // The GUI's left button has gone down already (the dispatch does that for every B).
    if (mHandMode)
        return;
    if (mHeldNode)
        releaseWithThrow();
    // A release, or the first B after the inventory's Add, which leaves the new object floating.
    if (mHolding)
    {
        mHolding = false;
        return;
    }
    grabUnderPointer();
}

void Hand::releaseWithThrow()
{
    OgreOde::Body* body = heldBody();
    mHeldNode->showBoundingBox(false);
    const std::string name = mHeldNode->getName();
    mHeldNode = nullptr;
    if (body)
    {
        body->setForce(Ogre::Vector3::ZERO);
        body->setAngularVelocity(Ogre::Vector3::ZERO);
        body->setLinearVelocity(Ogre::Vector3::ZERO);
        body->setTorque(Ogre::Vector3::ZERO);
        body->setAffectedByGravity(true);
        if (mFollows.motionPlusEnabled)
            body->setAngularVelocity(
                throwSpin(mFollows.worldOrientation, mFollows.pitchRate, mFollows.rollRate, mFollows.yawRate));
        body->setForce(throwForce(body->getMass().getMassValue(), mFollows.handAcceleration));
        body->wake();
    }
    logEvent("released " + name);
}

void Hand::grabUnderPointer()
{
    // The click went to a window of the GUI: what lies behind the window is out of reach.
    if (mFollows.pointerOverGui)
        return;
    const Ogre::Ray ray = pointerRay();
    mRayQuery->setRay(ray);
    // No limit on the results. The engine's own "no limit" (0) returns none at all: it trims the sorted results to
    // that many.
    mRayQuery->setSortByDistance(true, std::numeric_limits<Ogre::ushort>::max());
    const Ogre::RaySceneQueryResult& hits = mRayQuery->execute();

    // Only the nearest movable object counts: what lies behind it is out of reach.
    const Ogre::RaySceneQueryResultEntry* nearest = nullptr;
    for (const Ogre::RaySceneQueryResultEntry& hit : hits)
    {
        if (hit.movable)
        {
            nearest = &hit;
            break;
        }
    }
    if (!nearest)
        return;
    Ogre::SceneNode* node = nearest->movable->getParentSceneNode();
    OgreOde::Body* body = node ? OgreOde::World::findBody(node) : nullptr;
    if (!body)
        return;
    // Where the ray entered the object's bounds: the point that stays under the pointer. A ray that starts inside
    // the bounds (the camera in the object) entered nowhere: then the point where it passes the object's middle, in
    // the plane through it facing the camera, or every pointer ray would meet the plane at the camera itself.
    Ogre::Vector3 taken = ray.getPoint(nearest->distance);
    if (!(nearest->distance > 0))
    {
        const Ogre::Vector3 middle = body->getPosition();
        const std::pair<bool, Ogre::Real> across =
            Ogre::Math::intersects(ray, Ogre::Plane(mCamera->getDerivedDirection(), middle));
        taken = across.first ? ray.getPoint(across.second) : middle;
    }
    takeHold(node, body, taken);
    logEvent("grabbed " + node->getName());
}

void Hand::takeHold(Ogre::SceneNode* node, OgreOde::Body* body, const Ogre::Vector3& grabPoint)
{
    mHeldNode = node;
    node->showBoundingBox(true);
    body->setAffectedByGravity(false);
    // Caught: whatever it was doing stops in the hand, or the physics would carry it on between placements.
    body->setLinearVelocity(Ogre::Vector3::ZERO);
    body->setAngularVelocity(Ogre::Vector3::ZERO);
    body->wake();
    mGrabDepth = mFollows.smoothedDepth;
    mHolding = true;
    mGrabAnchor = body->getPosition();
    mGrabPoint = grabPoint;
    // It keeps the pose it was taken in and turns only as the remote turns from now on.
    const Ogre::Quaternion pose = body->getOrientation();
    mGrabTurn = mFollows.worldOrientation.Inverse() * pose;
    // The lock holds what is held now in its own pose, not the last object's.
    if (mOrientationLocked)
        mLockedOrientation = pose;
}

void Hand::orientHeldNode()
{
    OgreOde::Body* body = heldBody();
    if (!body)
        return;
    if (mOrientationLocked)
        body->setOrientation(mLockedOrientation);
    else
        body->setOrientation(mFollows.worldOrientation * mGrabTurn);
}

void Hand::moveHeldNode()
{
    if (!mHolding)
        return;
    OgreOde::Body* body = heldBody();
    if (!body)
        return;
    const Ogre::Ray ray = pointerRay();
    // Nearer the sensor bar means a smaller smoothed depth: the object goes away from the camera.
    const float depthChange = mGrabDepth - mFollows.smoothedDepth;
    const Ogre::Vector3 view = mCamera->getDerivedDirection();
    // The point taken moves in the plane through it facing the camera; the object keeps its offset from that point,
    // so it stays in the plane through where it was taken.
    const Ogre::Vector3 through = mGrabPoint + depthChange * view;
    const Ogre::Plane plane(view, through);
    const std::pair<bool, Ogre::Real> hit = Ogre::Math::intersects(ray, plane);
    // Parallel to the plane or the plane behind the camera: the object stays where it is this frame.
    if (!hit.first)
        return;
    // It stops at the floor: pointing below the floor's horizon slides it along the floor instead.
    const Ogre::Vector3 wanted = ray.getPoint(hit.second) + (mGrabAnchor - mGrabPoint);
    body->setPosition(keptAboveFloor(wanted, turnedBounds(meshBoundsOf(mHeldNode), body->getOrientation())));
}

void Hand::toggleOrientationLock()
{
    OgreOde::Body* body = heldBody();
    if (!body)
        return;
    mOrientationLocked = !mOrientationLocked;
    // Either way the frozen orientation is the one it has now, ready for the next lock.
    mLockedOrientation = body->getOrientation();
}

void Hand::letGo()
{
    if (!mHeldNode)
        return;
    // Dropped, not thrown: velocities stay as they are and the body is not woken.
    if (OgreOde::Body* body = heldBody())
        body->setAffectedByGravity(true);
    mHeldNode->showBoundingBox(false);
    const std::string name = mHeldNode->getName();
    mHeldNode = nullptr;
    logEvent("released " + name);
}

void Hand::enterHandMode()
{
    if (mHandMode)
        return;
    if (mShowInventory)
        mShowInventory(false);
    mHandMode = true;
    logEvent("hand mode on");
    letGo();
    mHolding = false;
    // Making the model replaces a node left under its name: nothing may point at that node any more.
    destroyVirtualRemote();

    // Its node is the last model's, left empty: the new one takes it.
    std::string whyNot;
    mVirtualRemote = makeRoomObject(kVirtualRemoteName, mWorld, SameNamedNode::Replace, whyNot);
    if (!mVirtualRemote)
    {
        // No catalogue entry (a catalogue without the remote's model: nothing to say), an entity of that name
        // already in the room, or no usable mesh: hand mode without the model.
        if (whyNot != kNotInCatalogue)
            logEvent("no virtual remote: " + whyNot);
        return;
    }
    OgreOde::Body* body = mVirtualRemote->mBody;
    body->setPosition(kVirtualRemoteStart);
    body->setAffectedByGravity(false);
    mGrabDepth = mFollows.smoothedDepth;
    mHeldNode = mVirtualRemote->mNode;
    mHolding = true;
    mGrabAnchor = kVirtualRemoteStart;
    // The model shows the remote as it is: held by its origin, turned to the remote's own world orientation.
    mGrabPoint = kVirtualRemoteStart;
    mGrabTurn = Ogre::Quaternion::IDENTITY;
    if (mOrientationLocked)
        mLockedOrientation = body->getOrientation();
}

void Hand::leaveHandMode()
{
    if (!mHandMode)
        return;
    if (mShowInventory)
        mShowInventory(true);
    mHandMode = false;
    mHeldNode = nullptr;
    mHolding = false;
    destroyVirtualRemote();
    logEvent("hand mode off");
}

void Hand::destroyVirtualRemote()
{
    if (!mVirtualRemote)
        return;
    if (mHeldNode == mVirtualRemote->mNode)
        mHeldNode = nullptr;
    // The record takes its entity, geometry and body with it; its node stays, empty, until the next model.
    mVirtualRemote.reset();
}
