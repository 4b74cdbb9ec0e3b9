#include "tools/meshgen/MeshWriter.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMeshManager.h>
#include <OgreMeshSerializer.h>
#include <OgreSubMesh.h>
#include <limits>

namespace zelvane::meshgen
{

Ogre::MeshPtr makeMesh(const Model& model, const std::string& name, const std::string& group)
{
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(name, group);
    Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
    for (const auto& entry : model.parts())
    {
        const ModelPart& part = entry.second;
        Ogre::SubMesh* sub = mesh->createSubMesh();
        sub->useSharedVertices = false;
        sub->operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        sub->vertexData = new Ogre::VertexData;
        sub->vertexData->vertexCount = part.vertices.size();
        Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
        size_t offset = 0;
        offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
        offset += declaration->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_NORMAL).getSize();
        Ogre::HardwareVertexBufferSharedPtr vertices =
            buffers.createVertexBuffer(offset, part.vertices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        {
            std::vector<float> data;
            data.reserve(part.vertices.size() * 6);
            for (const ModelVertex& v : part.vertices)
                data.insert(data.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z});
            vertices->writeData(0, data.size() * sizeof(float), data.data(), true);
        }
        sub->vertexData->vertexBufferBinding->setBinding(0, vertices);

        const bool small = part.vertices.size() <= std::numeric_limits<std::uint16_t>::max();
        Ogre::HardwareIndexBufferSharedPtr indices =
            buffers.createIndexBuffer(small ? Ogre::HardwareIndexBuffer::IT_16BIT : Ogre::HardwareIndexBuffer::IT_32BIT,
                                      part.indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        if (small)
        {
            std::vector<std::uint16_t> data(part.indices.begin(), part.indices.end());
            indices->writeData(0, data.size() * sizeof(std::uint16_t), data.data(), true);
        }
        else
            indices->writeData(0, part.indices.size() * sizeof(std::uint32_t), part.indices.data(), true);
        sub->indexData->indexBuffer = indices;
        sub->indexData->indexStart = 0;
        sub->indexData->indexCount = part.indices.size();
        sub->setMaterialName(entry.first);
    }
    Ogre::Vector3 minimum, maximum;
    model.bounds(minimum, maximum);
    mesh->_setBounds(Ogre::AxisAlignedBox(minimum, maximum), false);
    mesh->_setBoundingSphereRadius(std::max(minimum.length(), maximum.length()));
    mesh->load();
    return mesh;
}

void writeMesh(const Ogre::MeshPtr& mesh, const std::string& path)
{
    Ogre::MeshSerializer serializer;
    serializer.exportMesh(mesh.get(), path);
}

} // namespace zelvane::meshgen
