/*
 * Flattens an Ogre mesh into one transformed triangle list whose vertices at identical positions
 * are merged. For each sub-mesh, the Collector reads the float3 positions of its vertex block,
 * reading the shared block only once. It transforms them and merges bit-identical results through
 * a hash map, returning a map from block vertex numbers to merged numbers. Indices are then read,
 * or made up in order for unindexed data, and expanded from list, strip or fan order into
 * triangles. They pass through the map, and a triangle is dropped when an index falls outside the
 * map or two of its corners merge.
 */
#include "physics/MeshTriangles.h"

#include <OgreHardwareBuffer.h>
#include <OgreHardwareIndexBuffer.h>
#include <OgreHardwareVertexBuffer.h>
#include <OgreMesh.h>
#include <OgreSubMesh.h>
#include <cstring>
#include <unordered_map>

namespace OgreOde
{

namespace
{

// Merge key made of the raw bit patterns of a position's three floats, so only exactly equal
// positions compare equal.
struct PositionKey
{
    std::uint32_t x, y, z;
    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PositionHash
{
    size_t operator()(const PositionKey& k) const
    {
        // Mixes the three bit patterns with XOR; a hash collision only costs time, since
        // operator== decides equality.
        return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u);
    }
};

PositionKey keyOf(const Ogre::Vector3& v)
{
    PositionKey k;
    // +0.0 and -0.0 are the same point.
    const float x = v.x == 0 ? 0.0f : v.x, y = v.y == 0 ? 0.0f : v.y, z = v.z == 0 ? 0.0f : v.z;
    // Copying the bytes instead of converting keeps each float's exact bit pattern in the key.
    std::memcpy(&k.x, &x, 4);
    std::memcpy(&k.y, &y, 4);
    std::memcpy(&k.z, &z, 4);
    return k;
}

// Fills mOut across all sub-meshes, and mMerged persists between addVertices calls. A position
// already seen in one sub-mesh therefore reuses its merged number in the next.
class Collector
{
public:
    Collector(MeshTriangles& out, const Ogre::Matrix4& transform) : mOut(out), mTransform(transform) {}

    /// Maps the positions of one vertex data block to merged vertex numbers.
    std::vector<std::uint32_t> addVertices(const Ogre::VertexData* data)
    {
        std::vector<std::uint32_t> map;
        if (!data)
            return map;
        const Ogre::VertexElement* element = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
        // A block without a position element, or with positions not stored as three floats, yields
        // an empty map, so addTriangle's range check rejects every triangle of that sub-mesh.
        if (!element || element->getType() != Ogre::VET_FLOAT3)
            return map;
        Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(element->getSource());
        Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
        // vertexStart shifts to the first vertex used; consecutive vertices lie getVertexSize()
        // bytes apart.
        const auto* base = static_cast<const unsigned char*>(lock.pData) + data->vertexStart * buffer->getVertexSize();
        map.reserve(data->vertexCount);
        for (size_t i = 0; i < data->vertexCount; ++i)
        {
            float* p = nullptr;
            element->baseVertexPointerToElement(const_cast<unsigned char*>(base + i * buffer->getVertexSize()), &p);
            const Ogre::Vector3 position = mTransform * Ogre::Vector3(p[0], p[1], p[2]);
            // emplace stores the next free vertex number only for an unseen key; for a repeated
            // position it returns the existing entry, so two corners at (1,0,0) both map to the
            // number given to the first.
            auto inserted = mMerged.emplace(keyOf(position), std::uint32_t(mOut.vertices.size()));
            if (inserted.second)
                mOut.vertices.push_back(position);
            map.push_back(inserted.first->second);
        }
        return map;
    }

    void addTriangle(const std::vector<std::uint32_t>& map, size_t a, size_t b, size_t c)
    {
        if (a >= map.size() || b >= map.size() || c >= map.size())
            return;
        const std::uint32_t ia = map[a], ib = map[b], ic = map[c];
        // After merging, two corners of one triangle can share a vertex number, and such a
        // triangle has no area.
        if (ia == ib || ib == ic || ia == ic)
            return;
        mOut.indices.push_back(ia);
        mOut.indices.push_back(ib);
        mOut.indices.push_back(ic);
    }

private:
    MeshTriangles& mOut;
    Ogre::Matrix4 mTransform;
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> mMerged;
};

std::vector<size_t> readIndices(const Ogre::IndexData* data)
{
    std::vector<size_t> indices;
    if (!data || !data->indexBuffer || data->indexCount == 0)
        return indices;
    const Ogre::HardwareIndexBufferSharedPtr& buffer = data->indexBuffer;
    Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
    indices.reserve(data->indexCount);
    // Any index type other than 32-bit is read as 16-bit; both widths are widened to size_t.
    if (buffer->getType() == Ogre::HardwareIndexBuffer::IT_32BIT)
    {
        const auto* p = static_cast<const std::uint32_t*>(lock.pData) + data->indexStart;
        indices.assign(p, p + data->indexCount);
    }
    else
    {
        const auto* p = static_cast<const std::uint16_t*>(lock.pData) + data->indexStart;
        indices.assign(p, p + data->indexCount);
    }
    return indices;
}

} // namespace

MeshTriangles extractMeshTriangles(const Ogre::Mesh& mesh, const Ogre::Matrix4& transform)
{
    MeshTriangles out;
    Collector collector(out, transform);
    std::vector<std::uint32_t> sharedMap;
    bool sharedRead = false;
    for (const Ogre::SubMesh* sub : mesh.getSubMeshes())
    {
        std::vector<std::uint32_t> ownMap;
        const std::vector<std::uint32_t>* map = &ownMap;
        if (sub->useSharedVertices)
        {
            // The shared block is added to the collector only once, and later sub-meshes that use
            // it reuse sharedMap instead of adding the same vertices again.
            if (!sharedRead)
            {
                sharedMap = collector.addVertices(mesh.sharedVertexData);
                sharedRead = true;
            }
            map = &sharedMap;
        }
        else
            ownMap = collector.addVertices(sub->vertexData);

        std::vector<size_t> indices = readIndices(sub->indexData);
        if (indices.empty())
        {
            // Unindexed: the vertices in order.
            const size_t count = map->size();
            indices.resize(count);
            for (size_t i = 0; i < count; ++i)
                indices[i] = i;
        }
        switch (sub->operationType)
        {
        case Ogre::RenderOperation::OT_TRIANGLE_LIST:
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
                collector.addTriangle(*map, indices[i], indices[i + 1], indices[i + 2]);
            break;
        case Ogre::RenderOperation::OT_TRIANGLE_STRIP:
            // In a strip, every second triangle swaps its first two indices so that all triangles
            // keep the same winding.
            for (size_t i = 0; i + 2 < indices.size(); ++i)
                if (i % 2 == 0)
                    collector.addTriangle(*map, indices[i], indices[i + 1], indices[i + 2]);
                else
                    collector.addTriangle(*map, indices[i + 1], indices[i], indices[i + 2]);
            break;
        case Ogre::RenderOperation::OT_TRIANGLE_FAN:
            // Every fan triangle shares indices[0], so n indices give n - 2 triangles.
            for (size_t i = 1; i + 1 < indices.size(); ++i)
                collector.addTriangle(*map, indices[0], indices[i], indices[i + 1]);
            break;
        // Points and lines contribute no triangles.
        default:
            break;
        }
    }
    return out;
}

} // namespace OgreOde
