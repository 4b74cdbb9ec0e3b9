#pragma once

#include <OgreVector.h>
#include <cstdint>
#include <vector>

namespace OgreOde
{

/// Mass properties of a closed triangle mesh of uniform density, double precision.
struct MassProperties
{
    double volume = 0;            ///< enclosed volume, world units^3 (negative when the faces point inwards)
    double mass = 0;              ///< volume x density
    double centre[3] = {0, 0, 0}; ///< centre of mass, world units
    double inertia[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; ///< tensor about the origin (not the centre)
};

/// Integrates over the tetrahedra spanned by the origin and each triangle (counter-clockwise seen from outside).
/// Exact for closed meshes; an open mesh gives a meaningless result.
MassProperties computeMassProperties(const std::vector<Ogre::Vector3>& vertices,
                                     const std::vector<std::uint32_t>& indices, double density);

} // namespace OgreOde
