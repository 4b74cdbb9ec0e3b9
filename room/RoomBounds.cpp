#include "room/RoomBounds.h"

#include "physics/Body.h"
#include "physics/World.h"
#include "room/FreePlace.h"

#include <OgreEntity.h>
#include <OgreMatrix4.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>

#include <cmath>

Ogre::AxisAlignedBox turnedBounds(const Ogre::AxisAlignedBox& localBounds, const Ogre::Quaternion& orientation)
{
    Ogre::AxisAlignedBox box = localBounds;
    if (box.isNull())
        return box;
    Ogre::Matrix4 turn;
    turn.makeTransform(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_SCALE, orientation);
    box.transform(turn);
    return box;
}

Ogre::Vector3 keptAboveFloor(Ogre::Vector3 position, const Ogre::AxisAlignedBox& turned)
{
    if (turned.isNull())
        return position;
    // The floor is the plane y = 0: the object's lowest point may touch it, not pass it.
    const Ogre::Real lowest = -turned.getMinimum().y;
    if (position.y < lowest)
        position.y = lowest;
    return position;
}

bool outsideRoom(const Ogre::Vector3& middle)
{
    if (!std::isfinite(middle.x) || !std::isfinite(middle.y) || !std::isfinite(middle.z))
        return true;
    return middle.y < 0 || middle.y > kRoomHeight || std::fabs(middle.x) > kRoomHalfWidth ||
           std::fabs(middle.z) > kRoomHalfWidth;
}

Ogre::Vector3 putBackPlace(const Ogre::AxisAlignedBox& turned, const std::vector<Ogre::AxisAlignedBox>& occupied)
{
    const Ogre::Real lowest = turned.isNull() ? 0 : -turned.getMinimum().y;
    return findFreePlace(Ogre::Vector3(0, lowest + kPutBackGap, 0), turned, occupied);
}

Ogre::AxisAlignedBox meshBoundsOf(const Ogre::SceneNode* node)
{
    if (!node)
        return Ogre::AxisAlignedBox::BOX_NULL;
    for (const Ogre::MovableObject* object : node->getAttachedObjects())
        if (const auto* entity = dynamic_cast<const Ogre::Entity*>(object))
            return entity->getMesh()->getBounds();
    return Ogre::AxisAlignedBox::BOX_NULL;
}

namespace
{
struct Placed
{
    OgreOde::Body* body;
    Ogre::SceneNode* node;
    Ogre::AxisAlignedBox turned; ///< about the body's origin
    Ogre::AxisAlignedBox world() const
    {
        Ogre::AxisAlignedBox box = turned;
        if (!box.isNull())
        {
            const Ogre::Vector3 at = body->getPosition();
            box.setExtents(box.getMinimum() + at, box.getMaximum() + at);
        }
        return box;
    }
};
} // namespace

std::vector<PutBack> putBackStrays(OgreOde::World* world, const Ogre::SceneNode* held)
{
    std::vector<PutBack> putBack;
    std::vector<Placed> inRoom;
    std::vector<Placed> strays;
    for (OgreOde::Body* body : world->getBodies())
    {
        Ogre::SceneNode* node = body->getParentSceneNode();
        const Ogre::AxisAlignedBox mesh = meshBoundsOf(node);
        if (mesh.isNull())
            continue;
        const Placed placed{body, node, turnedBounds(mesh, body->getOrientation())};
        // What the hand holds goes where the hand puts it (never below the floor); it is judged once let go.
        if (node == held || !outsideRoom(placed.world().getCenter()))
            inRoom.push_back(placed);
        else
            strays.push_back(placed);
    }
    if (strays.empty())
        return putBack;
    std::vector<Ogre::AxisAlignedBox> occupied;
    for (const Placed& placed : inRoom)
        occupied.push_back(placed.world());
    for (const Placed& stray : strays)
    {
        const Ogre::Vector3 from = stray.body->getPosition();
        const Ogre::Vector3 to = putBackPlace(stray.turned, occupied);
        // Still, resting on the floor: whatever carried it out must not carry it out again.
        stray.body->setLinearVelocity(Ogre::Vector3::ZERO);
        stray.body->setAngularVelocity(Ogre::Vector3::ZERO);
        stray.body->setForce(Ogre::Vector3::ZERO);
        stray.body->setTorque(Ogre::Vector3::ZERO);
        stray.body->setPosition(to);
        stray.body->setAffectedByGravity(true);
        stray.body->wake();
        occupied.push_back(stray.world());
        putBack.push_back({stray.node->getName(), from, to});
    }
    return putBack;
}
