#pragma once

#include "physics/Forward.h"

#include <ode/collision_space.h>

namespace OgreOde
{

/// A collision space: geometries in it are tested against each other when the world collides.
class Space
{
public:
    virtual ~Space();
    /// The ODE space.
    dSpaceID getSpaceID() const { return mSpace; }
    /// The world the space belongs to.
    World* getWorld() const { return mWorld; }
    /// Number of geometries (and sub-spaces) directly in the space.
    int getGeometryCount() const;

protected:
    Space(World* world, dSpaceID space);

    World* mWorld;
    dSpaceID mSpace;
};

/// A multi-resolution hash-table space: cheap broad phase for many objects of mixed sizes.
class HashTableSpace : public Space
{
public:
    /// world: owner; parent: an enclosing space or null.
    explicit HashTableSpace(World* world, Space* parent = nullptr);
    /// Cell sizes 2^minLevel .. 2^maxLevel world units (ODE's default -3 .. 10).
    void setLevels(int minLevel, int maxLevel);
};

} // namespace OgreOde
