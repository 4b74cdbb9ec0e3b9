#pragma once

// The view Home gives: the whole floor and the newest object in sight, from the front and above, upright, whatever
// flight or turning came before.

#include <OgreAxisAlignedBox.h>
#include <OgreVector.h>

namespace Ogre
{
class Camera;
}

/// How far above the horizontal the home view looks down, in degrees.
constexpr float kHomeViewDownDegrees = 30;

/// Where the camera stands and what it looks at.
struct HomeView
{
    Ogre::Vector3 position;
    Ogre::Vector3 target;
};

/// The view from the front (+z) and kHomeViewDownDegrees above that holds the sphere around `show` whole in a
/// camera of vertical field `fovYDegrees` and width / height `aspect`.
HomeView homeView(const Ogre::AxisAlignedBox& show, float fovYDegrees, float aspect);

/// What Home shows: the floor, and the world bounds of the newest object (a null box: none).
Ogre::AxisAlignedBox homeViewBox(const Ogre::AxisAlignedBox& newest);

/// Puts `camera` at `view`, upright (its yaw axis world up), looking at the target.
void applyHomeView(Ogre::Camera* camera, const HomeView& view);
