#pragma once

#include <OgreMatrix4.h>
#include <OgreVector.h>
#include <cstdint>
#include <vector>

namespace Ogre
{
class Mesh;
}

namespace OgreOde
{

/// The triangles of a mesh as one vertex list and an index list (three per triangle).
struct MeshTriangles
{
    std::vector<Ogre::Vector3> vertices; ///< positions after the transform
    std::vector<std::uint32_t> indices;  ///< three per triangle, into vertices
};

/// Reads every triangle of every sub-mesh (triangle lists, strips and fans; other operations are skipped) and
/// transforms the positions. Vertices at exactly the same position are merged, so a mesh drawn with split vertices
/// (hard edges) gives a connected collision mesh; triangles that collapse to a line are dropped.
MeshTriangles extractMeshTriangles(const Ogre::Mesh& mesh, const Ogre::Matrix4& transform = Ogre::Matrix4::IDENTITY);

} // namespace OgreOde
