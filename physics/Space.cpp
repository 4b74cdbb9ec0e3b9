#include "physics/Space.h"

namespace OgreOde
{

Space::Space(World* world, dSpaceID space) : mWorld(world), mSpace(space)
{
    // Geometries are owned by the kit's objects, which destroy them; the space must not.
    dSpaceSetCleanup(mSpace, 0);
}

Space::~Space()
{
    dSpaceDestroy(mSpace);
}

int Space::getGeometryCount() const
{
    return dSpaceGetNumGeoms(mSpace);
}

HashTableSpace::HashTableSpace(World* world, Space* parent)
    : Space(world, dHashSpaceCreate(parent ? parent->getSpaceID() : nullptr))
{
}

void HashTableSpace::setLevels(int minLevel, int maxLevel)
{
    dHashSpaceSetLevels(mSpace, minLevel, maxLevel);
}

} // namespace OgreOde
