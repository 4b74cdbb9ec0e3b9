// The kit with the engine (headless): bodies on scene nodes, meshes from entities, the debug display.

#include "engine/HeadlessEngine.h"
#include "physics/Body.h"
#include "physics/EntityInformer.h"
#include "physics/Geometry.h"
#include "physics/StepHandler.h"
#include "physics/World.h"
#include "tools/meshgen/MeshWriter.h"
#include "tools/meshgen/Objects.h"

#include <OgreEntity.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using OgreOde::Body;
using OgreOde::World;

// Each test gets a headless engine, a material named Test/Cube, a cube mesh saved as cube.mesh, a
// world on the engine's scene manager with gravity of -10 along y, and a step handler. Members are
// built in declaration order, so `scene` can read `ogre` only because `ogre` is declared first.
struct PhysicsScene : ::testing::Test
{
    zelvane::HeadlessEngine ogre;
    Ogre::SceneManager* scene = ogre.sceneManager();
    std::unique_ptr<World> world;
    std::unique_ptr<OgreOde::StepHandler> handler;

    PhysicsScene()
    {
        Ogre::MaterialManager::getSingleton().create("Test/Cube", Ogre::RGN_DEFAULT);
        // The cube has side 2 and is centred on its origin, which the bounds in the triangle mesh
        // test rely on; the material it names is created on the line before.
        zelvane::meshgen::makeMesh(zelvane::meshgen::cubeModel(2, "Test/Cube"), "cube.mesh");
        world = std::make_unique<World>(scene);
        world->setGravity(Ogre::Vector3(0, -10, 0));
        // The unit tests' clamping and scaling cases show what the last two arguments are: 0.04 is
        // the longest interval one step advances, and 1.0 is the time scale.
        handler =
            std::make_unique<OgreOde::StepHandler>(world.get(), OgreOde::StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    }
    ~PhysicsScene() override
    {
        // The world's debug objects live in the scene manager: the world goes first.
        handler.reset();
        world.reset();
    }
};

// findBody looks a body up by the node it is attached to, and gives null for a null node or for a
// node without a body.
TEST_F(PhysicsScene, BodyIsAMovableObjectFoundOnItsNode)
{
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode("thing");
    EXPECT_EQ(World::findBody(node), nullptr);
    node->attachObject(scene->createEntity("thing", "cube.mesh"));
    auto* body = new Body(world.get());
    node->attachObject(body);
    EXPECT_EQ(body->getMovableType(), "OgreOde::Body");
    EXPECT_EQ(World::findBody(node), body);
    EXPECT_EQ(World::findBody(nullptr), nullptr);
    // Deleting the body takes it off its node, so only the entity is still attached.
    delete body;
    EXPECT_EQ(World::findBody(node), nullptr);
    EXPECT_EQ(node->numAttachedObjects(), 1u);
}

TEST_F(PhysicsScene, SynchroniseHandsMovedBodiesToTheirNodes)
{
    Ogre::SceneNode* falling = scene->getRootSceneNode()->createChildSceneNode();
    Ogre::SceneNode* resting = scene->getRootSceneNode()->createChildSceneNode();
    auto* a = new Body(world.get());
    auto* b = new Body(world.get());
    falling->attachObject(a);
    resting->attachObject(b);
    a->setPosition(Ogre::Vector3(0, 10, 0));
    EXPECT_EQ(falling->getPosition(), Ogre::Vector3(0, 10, 0)); // set at once
    b->setPosition(Ogre::Vector3(5, 0, 0));
    // b is disabled in ODE, so the step leaves it where it is. Its node is then moved elsewhere to
    // show that synchronise only touches the nodes of bodies that moved.
    dBodyDisable(b->getBodyID());
    resting->setPosition(Ogre::Vector3(6, 0, 0)); // moved by someone else meanwhile

    handler->step(0.005f);
    EXPECT_EQ(falling->getPosition(), Ogre::Vector3(0, 10, 0)); // not before synchronise
    world->synchronise();
    EXPECT_EQ(falling->getPosition(), a->getPosition());
    EXPECT_LT(falling->getPosition().y, 10.0f);
    EXPECT_EQ(resting->getPosition(), Ogre::Vector3(6, 0, 0)); // a body that did not move leaves its node alone

    const Ogre::Quaternion turned(Ogre::Radian(0.5f), Ogre::Vector3::UNIT_Y);
    // The orientation setter writes to the node straight away, as the position setter does,
    // without a step or synchronise.
    a->setOrientation(turned);
    EXPECT_TRUE(falling->getOrientation().equals(turned, Ogre::Radian(1e-6f)));
}

TEST_F(PhysicsScene, TriangleMeshComesFromTheEntityInTheNodesFrame)
{
    // Worked bounds: the cube spans -1..1 locally. Local x is scaled to -2..2 and the 90 degree
    // turn carries it onto world z, so z spans 3-2..3+2 = 1..5. Local z lands on world x as
    // 1-1..1+1 = 0..2, and y spans 2-1..2+1 = 1..3.
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(
        Ogre::Vector3(1, 2, 3), Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    node->setScale(2, 1, 1);
    Ogre::Entity* entity = scene->createEntity("cube", "cube.mesh");
    node->attachObject(entity);
    // The node's full transform is passed so the triangles come out in world coordinates, as the
    // bounds below check.
    const OgreOde::EntityInformer informer(entity, node->_getFullTransform());
    const OgreOde::MeshTriangles& triangles = informer.getTriangles();
    // The drawn cube has 24 corners (hard edges); the collision mesh merges them into 8.
    EXPECT_EQ(triangles.vertices.size(), 8u);
    EXPECT_EQ(triangles.indices.size(), 36u);
    Ogre::AxisAlignedBox box;
    for (const Ogre::Vector3& v : triangles.vertices)
        box.merge(v);
    // Scaled 2 along local x, then turned so local x lies along world -z.
    EXPECT_TRUE(box.getMinimum().positionEquals(Ogre::Vector3(0, 1, 1), 1e-5f));
    EXPECT_TRUE(box.getMaximum().positionEquals(Ogre::Vector3(2, 3, 5), 1e-5f));

    // A static mesh has no body, and fromGeometryID maps the ODE handle back to this wrapper.
    std::unique_ptr<OgreOde::TriangleMeshGeometry> geometry(informer.createStaticTriangleMesh(world.get()));
    EXPECT_EQ(dGeomTriMeshGetTriangleCount(geometry->getGeometryID()), 12);
    EXPECT_EQ(geometry->getBody(), nullptr);
    EXPECT_EQ(OgreOde::Geometry::fromGeometryID(geometry->getGeometryID()), geometry.get());
}

TEST_F(PhysicsScene, DebugDisplayDrawsEveryTriangleEdgeOnceAndFollowsTheBody)
{
    Ogre::Entity* entity = scene->createEntity("cube", "cube.mesh");
    auto makeGeometry = [&] { return OgreOde::EntityInformer(entity).createStaticTriangleMesh(world.get()); };
    // This one is made while the debug display is off, so it has no debug object yet; the loop
    // below expects it to have one once the display is switched on.
    OgreOde::TriangleMeshGeometry* before = makeGeometry();
    EXPECT_EQ(before->getDebugObject(), nullptr);
    world->setShowDebugGeometries(true);
    OgreOde::TriangleMeshGeometry* after = makeGeometry();
    auto* body = new Body(world.get());
    body->setPosition(Ogre::Vector3(0, 20, 0));
    after->setBody(body);
    for (OgreOde::TriangleMeshGeometry* geometry : {before, after})
    {
        Ogre::ManualObject* lines = geometry->getDebugObject();
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->getNumSections(), 1u);
        const Ogre::RenderOperation* op = lines->getSection(0)->getRenderOperation();
        EXPECT_EQ(op->operationType, Ogre::RenderOperation::OT_LINE_LIST);
        // A cube's 12 triangles share 18 edges: 12 sides and 6 face diagonals.
        EXPECT_EQ(op->indexData->indexCount, 36u);
        EXPECT_EQ(lines->getQueryFlags(), 0u); // never picked instead of the object
    }
    // After a step and a synchronise, the scene node of the debug lines sits where the body now
    // is.
    handler->step(0.005f);
    world->synchronise();
    EXPECT_TRUE(after->getDebugObject()->getParentSceneNode()->getPosition().positionEquals(body->getPosition()));

    // Switching the display off removes the debug object from both geometries, including the one
    // made before it was ever on.
    world->setShowDebugGeometries(false);
    EXPECT_EQ(before->getDebugObject(), nullptr);
    EXPECT_EQ(after->getDebugObject(), nullptr);
    delete before;
    delete after;
}

} // namespace
