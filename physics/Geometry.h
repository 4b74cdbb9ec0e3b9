#pragma once

#include "physics/Forward.h"

#include <OgrePlane.h>
#include <OgreVector.h>
#include <cstdint>
#include <ode/collision.h>
#include <vector>

namespace Ogre
{
class ManualObject;
class SceneNode;
} // namespace Ogre

namespace OgreOde
{

/// A collision geometry in a space. Without a body it stays where it is; with one it follows the body.
class Geometry
{
public:
    /// Removes the geometry from its space and the world.
    virtual ~Geometry();

    /// The ODE geometry.
    dGeomID getGeometryID() const { return mGeometry; }
    /// The world the geometry belongs to.
    World* getWorld() const { return mWorld; }
    /// Makes the geometry follow body (null: static again, where it is).
    void setBody(Body* body);
    /// The body it follows, or null.
    Body* getBody() const { return mBody; }
    /// The kit's geometry of an ODE geometry, or null when the kit did not make it.
    static Geometry* fromGeometryID(dGeomID geometry);

protected:
    explicit Geometry(World* world);
    /// Takes over a freshly made ODE geometry and lists it in the world.
    void adopt(dGeomID geometry);
    /// Unlists and destroys the ODE geometry (once).
    void release();

    World* mWorld;
    dGeomID mGeometry = nullptr;
    Body* mBody = nullptr;
};

/// A static infinite plane (the room's floor): the half-space below the plane is solid.
class InfinitePlaneGeometry : public Geometry
{
public:
    /// plane: normal and distance (normal . p = d on the plane); space: null for the world's default space.
    InfinitePlaneGeometry(const Ogre::Plane& plane, World* world, Space* space = nullptr);
};

/// A triangle mesh for collisions, in the frame of the body it follows. Keeps its own copy of the triangles.
class TriangleMeshGeometry : public Geometry
{
public:
    /// vertices: positions in the geometry's frame; indices: three per triangle (at least one), each below
    /// vertices.size(), else the engine's exception; space: null for the world's default space. Shown as lines when
    /// the world's debug display is on.
    TriangleMeshGeometry(const std::vector<Ogre::Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                         World* world, Space* space = nullptr);
    ~TriangleMeshGeometry() override;

    /// Number of vertices.
    size_t getVertexCount() const { return mVertices.size() / 3; }
    /// Number of indices (three per triangle).
    size_t getIndexCount() const { return mIndices.size(); }
    /// Vertex i in the geometry's frame.
    Ogre::Vector3 getVertex(size_t i) const;
    /// Index i.
    std::uint32_t getIndex(size_t i) const { return mIndices[i]; }

    /// Creates or removes the line frame along the triangle edges (called by the world).
    void setDebugDisplay(bool on);
    /// The line frame, or null when the debug display is off.
    Ogre::ManualObject* getDebugObject() const { return mDebugObject; }
    /// Moves the line frame to the geometry's current pose.
    void updateDebugPose();

private:
    std::vector<double> mVertices;
    std::vector<dTriIndex> mIndices;
    dTriMeshDataID mData = nullptr;
    Ogre::ManualObject* mDebugObject = nullptr;
    Ogre::SceneNode* mDebugNode = nullptr;
};

} // namespace OgreOde
