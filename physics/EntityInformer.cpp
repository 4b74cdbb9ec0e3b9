#include "physics/EntityInformer.h"

#include "physics/Geometry.h"

#include <OgreEntity.h>
#include <OgreMesh.h>

namespace OgreOde
{

EntityInformer::EntityInformer(Ogre::Entity* entity, const Ogre::Matrix4& transform)
    : mTriangles(extractMeshTriangles(*entity->getMesh(), transform))
{
}

TriangleMeshGeometry* EntityInformer::createStaticTriangleMesh(World* world, Space* space) const
{
    return new TriangleMeshGeometry(mTriangles.vertices, mTriangles.indices, world, space);
}

} // namespace OgreOde
