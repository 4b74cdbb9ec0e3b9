#include "frame/HomeView.h"

#include "room/RoomBounds.h"

#include <OgreCamera.h>
#include <OgreMath.h>

#include <algorithm>

HomeView homeView(const Ogre::AxisAlignedBox& show, float fovYDegrees, float aspect)
{
    const Ogre::Vector3 middle = show.getCenter();
    const Ogre::Real radius = show.getHalfSize().length();
    // The narrower of the two fields decides: a tall window fits the room by its width.
    const Ogre::Radian halfY = Ogre::Degree(fovYDegrees / 2);
    const Ogre::Radian halfX = Ogre::Math::ATan(Ogre::Math::Tan(halfY) * aspect);
    const Ogre::Real half = std::min(halfX.valueRadians(), halfY.valueRadians());
    const Ogre::Real distance = radius / std::sin(half);
    const Ogre::Radian down = Ogre::Degree(kHomeViewDownDegrees);
    const Ogre::Vector3 back(0, Ogre::Math::Sin(down), Ogre::Math::Cos(down));
    return {middle + back * distance, middle};
}

Ogre::AxisAlignedBox homeViewBox(const Ogre::AxisAlignedBox& newest)
{
    Ogre::AxisAlignedBox box(-kFloorHalfWidth, 0, -kFloorHalfWidth, kFloorHalfWidth, 0, kFloorHalfWidth);
    // An object off in the distance would shrink the room to a speck: only what lies in the room counts.
    if (!newest.isNull() && !outsideRoom(newest.getCenter()))
        box.merge(newest);
    return box;
}

void applyHomeView(Ogre::Camera* camera, const HomeView& view)
{
    camera->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    camera->setPosition(view.position);
    camera->lookAt(view.target);
}
