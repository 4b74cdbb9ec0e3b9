#include "physics/Geometry.h"

#include "physics/Body.h"
#include "physics/Space.h"
#include "physics/World.h"

#include <OgreException.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>
#include <OgreTechnique.h>
#include <algorithm>
#include <unordered_set>

namespace OgreOde
{

namespace
{

dSpaceID spaceOf(World* world, Space* space)
{
    return (space ? space : world->getDefaultSpace())->getSpaceID();
}

const char* const kDebugMaterial = "OgreOde/DebugTriangleMesh";

void ensureDebugMaterial()
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.resourceExists(kDebugMaterial, Ogre::RGN_INTERNAL))
        return;
    Ogre::MaterialPtr material = materials.create(kDebugMaterial, Ogre::RGN_INTERNAL);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->setVertexColourTracking(Ogre::TVC_DIFFUSE);
}

} // namespace

Geometry::Geometry(World* world) : mWorld(world) {}

Geometry::~Geometry()
{
    release();
}

void Geometry::adopt(dGeomID geometry)
{
    mGeometry = geometry;
    dGeomSetData(mGeometry, this);
    mWorld->_registerGeometry(this);
}

void Geometry::release()
{
    if (!mGeometry)
        return;
    mWorld->_unregisterGeometry(this);
    dGeomDestroy(mGeometry);
    mGeometry = nullptr;
}

void Geometry::setBody(Body* body)
{
    dGeomSetBody(mGeometry, body ? body->getBodyID() : nullptr);
    mBody = body;
}

Geometry* Geometry::fromGeometryID(dGeomID geometry)
{
    if (!geometry || dGeomIsSpace(geometry))
        return nullptr;
    return static_cast<Geometry*>(dGeomGetData(geometry));
}

InfinitePlaneGeometry::InfinitePlaneGeometry(const Ogre::Plane& plane, World* world, Space* space) : Geometry(world)
{
    // Ogre keeps n . p + d = 0, ODE n . p = d.
    adopt(dCreatePlane(spaceOf(world, space), plane.normal.x, plane.normal.y, plane.normal.z, -plane.d));
}

TriangleMeshGeometry::TriangleMeshGeometry(const std::vector<Ogre::Vector3>& vertices,
                                           const std::vector<std::uint32_t>& indices, World* world, Space* space)
    : Geometry(world)
{
    // ODE aborts the process on a mesh without triangles; a mesh of lines or points is the caller's error instead.
    if (indices.empty())
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "mesh has no triangles", "TriangleMeshGeometry");
    if (indices.size() % 3 != 0)
        OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "index count is not a multiple of three",
                    "TriangleMeshGeometry");
    for (std::uint32_t index : indices)
        if (index >= vertices.size())
            OGRE_EXCEPT(Ogre::Exception::ERR_INVALIDPARAMS, "index beyond the vertices", "TriangleMeshGeometry");
    mVertices.reserve(vertices.size() * 3);
    for (const Ogre::Vector3& v : vertices)
    {
        mVertices.push_back(v.x);
        mVertices.push_back(v.y);
        mVertices.push_back(v.z);
    }
    mIndices.assign(indices.begin(), indices.end());
    mData = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildDouble(mData, mVertices.data(), 3 * sizeof(double), static_cast<int>(vertices.size()),
                                mIndices.data(), static_cast<int>(mIndices.size()), 3 * sizeof(dTriIndex));
    adopt(dCreateTriMesh(spaceOf(world, space), mData, nullptr, nullptr, nullptr));
    if (mWorld->getShowDebugGeometries())
        setDebugDisplay(true);
}

TriangleMeshGeometry::~TriangleMeshGeometry()
{
    setDebugDisplay(false);
    // The geometry points into the triangle data, so it goes first.
    release();
    dGeomTriMeshDataDestroy(mData);
}

Ogre::Vector3 TriangleMeshGeometry::getVertex(size_t i) const
{
    return Ogre::Vector3(static_cast<Ogre::Real>(mVertices[3 * i]), static_cast<Ogre::Real>(mVertices[3 * i + 1]),
                         static_cast<Ogre::Real>(mVertices[3 * i + 2]));
}

void TriangleMeshGeometry::setDebugDisplay(bool on)
{
    Ogre::SceneManager* scene = mWorld->getSceneManager();
    if (!on || !scene)
    {
        if (mDebugObject)
        {
            mDebugNode->detachObject(mDebugObject);
            scene->destroyManualObject(mDebugObject);
            scene->destroySceneNode(mDebugNode);
            mDebugObject = nullptr;
            mDebugNode = nullptr;
        }
        return;
    }
    if (mDebugObject)
        return;
    ensureDebugMaterial();
    static unsigned long sCounter = 0;
    const Ogre::String name = "OgreOde::DebugTriangleMesh" + Ogre::StringConverter::toString(++sCounter);
    mDebugObject = scene->createManualObject(name);
    // Never picked: ray queries must find the entity, whose node carries the body.
    mDebugObject->setQueryFlags(0);
    mDebugObject->setCastShadows(false);
    mDebugObject->begin(kDebugMaterial, Ogre::RenderOperation::OT_LINE_LIST, Ogre::RGN_INTERNAL);
    const Ogre::ColourValue colour(0.1f, 1.0f, 0.3f);
    for (size_t i = 0; i < getVertexCount(); ++i)
    {
        mDebugObject->position(getVertex(i));
        mDebugObject->colour(colour);
    }
    // Each edge once, even where two triangles share it.
    std::unordered_set<std::uint64_t> edges;
    for (size_t t = 0; t + 2 < mIndices.size(); t += 3)
        for (int e = 0; e < 3; ++e)
        {
            std::uint32_t a = mIndices[t + e];
            std::uint32_t b = mIndices[t + (e + 1) % 3];
            if (a > b)
                std::swap(a, b);
            if (edges.insert((std::uint64_t(a) << 32) | b).second)
            {
                mDebugObject->index(a);
                mDebugObject->index(b);
            }
        }
    mDebugObject->end();
    mDebugNode = scene->getRootSceneNode()->createChildSceneNode();
    mDebugNode->attachObject(mDebugObject);
    updateDebugPose();
}

void TriangleMeshGeometry::updateDebugPose()
{
    if (!mDebugNode)
        return;
    const dReal* p = dGeomGetPosition(mGeometry);
    dQuaternion q;
    dGeomGetQuaternion(mGeometry, q);
    mDebugNode->setPosition(static_cast<Ogre::Real>(p[0]), static_cast<Ogre::Real>(p[1]),
                            static_cast<Ogre::Real>(p[2]));
    mDebugNode->setOrientation(Ogre::Quaternion(static_cast<Ogre::Real>(q[0]), static_cast<Ogre::Real>(q[1]),
                                                static_cast<Ogre::Real>(q[2]), static_cast<Ogre::Real>(q[3])));
}

} // namespace OgreOde
