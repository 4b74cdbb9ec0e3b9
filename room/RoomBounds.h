#pragma once

// Where the room ends: the floor below, its edges around, a height above. A held object stops at the floor; one that
// has left the room anyway (thrown through the floor, pushed off its edge, read from a file) is put back on the floor
// above its middle, so nothing is ever lost out of sight.

#include "physics/Forward.h"

#include <OgreAxisAlignedBox.h>
#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

/// How far the floor's tiles reach from the room's centre along x and z, in world units.
constexpr Ogre::Real kFloorHalfWidth = 90;
/// How far from the centre along x and z an object may be and still be in the room: a throw may carry it a little
/// past the floor's edge, where it stays in sight; beyond this it is lost in the dark.
constexpr Ogre::Real kRoomHalfWidth = 2 * kFloorHalfWidth;
/// Above this height an object has left the room: nothing the hand does sends it so high.
constexpr Ogre::Real kRoomHeight = 1000;
/// Gap left between the floor and an object put back on it, so that it does not start inside the floor.
constexpr Ogre::Real kPutBackGap = 0.5f;

/// `localBounds` (about the object's origin) turned by `orientation`: the box about the origin that holds it.
Ogre::AxisAlignedBox turnedBounds(const Ogre::AxisAlignedBox& localBounds, const Ogre::Quaternion& orientation);

/// `position` raised, when needed, so that an object of `turned` bounds (about its origin, as turnedBounds gives)
/// there is nowhere below the floor.
Ogre::Vector3 keptAboveFloor(Ogre::Vector3 position, const Ogre::AxisAlignedBox& turned);

/// Whether an object whose bounds' middle is at `middle` has left the room: more than half of it below the floor,
/// beyond kRoomHalfWidth, above kRoomHeight, or somewhere that is not a finite place.
bool outsideRoom(const Ogre::Vector3& middle);

/// Where an object of `turned` bounds is put back: resting on the floor (kPutBackGap above it) over the room's
/// middle, beside whatever is there already (findFreePlace among the world bounds `occupied`).
Ogre::Vector3 putBackPlace(const Ogre::AxisAlignedBox& turned, const std::vector<Ogre::AxisAlignedBox>& occupied);

/// The mesh bounds about its origin of the first entity on `node`; a null box when it carries none.
Ogre::AxisAlignedBox meshBoundsOf(const Ogre::SceneNode* node);

/// One object put back.
struct PutBack
{
    std::string name;   ///< its node's name (the catalogue entry's)
    Ogre::Vector3 from; ///< where its body was
    Ogre::Vector3 to;   ///< where it is now
};

/// Puts every body of `world` that has left the room, except the held one (`held`, may be null), back on the floor
/// above the middle: still, with gravity on and its orientation kept. Bodies without a node or a mesh are left alone.
std::vector<PutBack> putBackStrays(OgreOde::World* world, const Ogre::SceneNode* held);
