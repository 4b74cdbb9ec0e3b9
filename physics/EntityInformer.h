#pragma once

#include "physics/Forward.h"
#include "physics/MeshTriangles.h"

#include <OgreMatrix4.h>

namespace Ogre
{
class Entity;
}

namespace OgreOde
{

/// Reads an entity's mesh triangles, transformed into the frame a collision geometry will use.
class EntityInformer
{
public:
    /// entity: whose mesh is read (must be loaded); transform: applied to every vertex (for a room object the node's
    /// full transform, the identity at creation).
    EntityInformer(Ogre::Entity* entity, const Ogre::Matrix4& transform = Ogre::Matrix4::IDENTITY);

    /// A triangle-mesh geometry of the triangles, in space (null: the world's default space). The caller owns it.
    TriangleMeshGeometry* createStaticTriangleMesh(World* world, Space* space = nullptr) const;
    /// The triangles read.
    const MeshTriangles& getTriangles() const { return mTriangles; }

private:
    MeshTriangles mTriangles;
};

} // namespace OgreOde
