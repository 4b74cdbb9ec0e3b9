// The room's answer to contacts, with real bodies on scene nodes (headless engine).

#include "room/CollisionAnswer.h"
#include "physics/Body.h"
#include "physics/Contact.h"
#include "physics/Geometry.h"
#include "physics/StepHandler.h"
#include "physics/World.h"
#include "room/PhysicsWorld.h"
#include "tests/physics/Shapes.h"
#include "tests/room/HeadlessRoom.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{

struct CollisionAnswer : ::testing::Test
{
    zelvane::test::HeadlessRoom room;
    Ogre::SceneManager* scene = room.scene;
    /// The application's contact answer in small, with the held state of `held` and its answers counted.
    zelvane::test::RoomContacts& listener = room.contacts;
    HeldState held;
    std::unique_ptr<OgreOde::World>& world = room.world;
    std::unique_ptr<OgreOde::StepHandler>& handler = room.stepHandler;
    SubStepClock clock;
    OgreOde::InfinitePlaneGeometry* floor = room.floor;

    CollisionAnswer()
    {
        listener.held = [this] { return held; };
    }

    struct Thing
    {
        Ogre::SceneNode* node;
        OgreOde::Body* body;
        OgreOde::TriangleMeshGeometry* geometry;
    };
    Thing a = makeThing(Ogre::Vector3(0, 5, 0), 2.0);
    Thing b = makeThing(Ogre::Vector3(0.9f, 5.2f, 0.1f), 0.5); // overlaps A; no face shares a plane with A's

    Thing makeThing(const Ogre::Vector3& position, double mass)
    {
        Thing t;
        t.node = scene->getRootSceneNode()->createChildSceneNode();
        t.body = new OgreOde::Body(world.get());
        t.node->attachObject(t.body);
        OgreOde::Mass m;
        dMassSetBoxTotal(&m.getRecord(), mass, 1, 1, 1);
        t.body->setMass(m);
        t.body->setPosition(position);
        const TestMesh cube = cubeMesh(1);
        t.geometry = new OgreOde::TriangleMeshGeometry(cube.vertices, cube.indices, world.get());
        t.geometry->setBody(t.body);
        return t;
    }
};

TEST_F(CollisionAnswer, TableOfContacts)
{
    const Ogre::Vector3 point(0.45f, 5.1f, 0.2f);
    enum Who
    {
        None,
        A,
        B,
        Floor
    };
    const struct
    {
        const char* name;
        Who held, first, second;
        Ogre::Vector3 acceleration;
        bool joined; // a ball joint links A and B
        bool joint;  // the answer
        Who pushed;  // whose body receives the push
        float factor;
        bool touchNoted; // the held object's touch of the other is noted for the hand to feel
    } cases[] = {
        {"nothing held", None, A, B, {1, 2, 3}, false, true, None, 0, false},
        {"held first pushes second", A, A, B, {1, -2, 0.5f}, false, false, B, 1, true},
        {"held second pushes first ten times", B, A, B, {1, -2, 0.5f}, false, false, A, 10, true},
        {"held first as B", B, B, A, {1, -2, 0.5f}, false, false, A, 1, true},
        {"held on the floor rests", A, A, Floor, {1, 2, 3}, false, true, None, 0, true},
        {"floor first, held second: ordinary", A, Floor, A, {1, 2, 3}, false, true, None, 0, true},
        {"joined bodies ignore each other", A, A, B, {1, 2, 3}, true, false, None, 0, false},
        {"joined, held second", B, A, B, {1, 2, 3}, true, false, None, 0, false},
        {"hand at rest passes through", A, A, B, {0, 0, 0}, false, false, B, 1, true},
        {"no second geometry", A, A, None, {1, 2, 3}, false, true, None, 0, false},
    };
    auto geometryOf = [&](Who w) -> OgreOde::Geometry*
    {
        switch (w)
        {
        case A:
            return a.geometry;
        case B:
            return b.geometry;
        case Floor:
            return floor;
        default:
            return nullptr;
        }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Thing* t : {&a, &b})
        {
            t->body->setForce(Ogre::Vector3::ZERO);
            t->body->setTorque(Ogre::Vector3::ZERO);
        }
        dJointID ball = nullptr;
        if (c.joined)
        {
            ball = dJointCreateBall(world->getWorldID(), nullptr);
            dJointAttach(ball, a.body->getBodyID(), b.body->getBodyID());
        }
        dContact record;
        std::memset(&record, 0, sizeof(record));
        record.geom.pos[0] = point.x;
        record.geom.pos[1] = point.y;
        record.geom.pos[2] = point.z;
        OgreOde::Contact contact(&record, geometryOf(c.first), geometryOf(c.second));
        HeldTouches touches;
        touches.beginFrame(0);
        const HeldState held{c.held == A ? a.node : c.held == B ? b.node : nullptr, c.acceleration, &touches};

        EXPECT_EQ(answerCollision(&contact, held), c.joint);
        EXPECT_EQ(touches.struck(Ogre::Vector3(1000, 0, 0)), c.touchNoted);
        if (c.joint)
        {
            EXPECT_EQ(record.surface.mu, double(8.0f));
            EXPECT_EQ(record.surface.bounce, double(0.1f));
            EXPECT_EQ(record.surface.bounce_vel, 0.0);
            EXPECT_EQ(record.surface.mode, dContactBounce);
        }
        else
            EXPECT_EQ(record.surface.mode, 0);
        for (const Thing* t : {&a, &b})
        {
            const bool pushed = (c.pushed == A && t == &a) || (c.pushed == B && t == &b);
            const Thing& holder = t == &a ? b : a;
            const Ogre::Vector3 expected =
                pushed ? heldPushForce(holder.body->getMass().getMassValue(), c.acceleration, c.factor == 10)
                       : Ogre::Vector3::ZERO;
            EXPECT_EQ(t->body->getForce(), expected) << (t == &a ? "A" : "B");
            // Applied at the contact point: torque (point - centre) x force.
            const Ogre::Vector3 torque = (point - t->body->getPosition()).crossProduct(expected);
            EXPECT_TRUE(t->body->getTorque().positionEquals(torque, 1e-4f)) << (t == &a ? "A" : "B");
        }
        if (ball)
            dJointDestroy(ball);
    }
}

TEST_F(CollisionAnswer, HeldObjectPassesThroughAndPushesWhileOthersCollide)
{
    a.body->setAffectedByGravity(false);
    b.body->setAffectedByGravity(false);
    held = {a.node, Ogre::Vector3(1, 0, 0)};
    stepPhysicsFrame(world.get(), handler.get(), clock, 0.005f);
    EXPECT_EQ(listener.joints, 0);
    EXPECT_GT(listener.refused, 0);
    EXPECT_GT(b.body->getLinearVelocity().x, 0.0f);
    EXPECT_EQ(a.body->getLinearVelocity(), Ogre::Vector3::ZERO);

    held = HeldState{};
    listener.joints = listener.refused = 0;
    b.body->setLinearVelocity(Ogre::Vector3::ZERO);
    stepPhysicsFrame(world.get(), handler.get(), clock, 0.005f);
    EXPECT_GT(listener.joints, 0);
    EXPECT_EQ(listener.refused, 0);
}

TEST_F(CollisionAnswer, FrameWithoutTimeStillSynchronises)
{
    handler->step(0.005f); // moved in the physics only
    const Ogre::Vector3 before = a.node->getPosition();
    EXPECT_NE(before, a.body->getPosition());
    EXPECT_EQ(stepPhysicsFrame(world.get(), handler.get(), clock, 0), 0);
    EXPECT_EQ(a.node->getPosition(), a.body->getPosition());
    EXPECT_EQ(stepPhysicsFrame(world.get(), handler.get(), clock, 0.0125f), 2);
    EXPECT_EQ(stepPhysicsFrame(world.get(), handler.get(), clock, 0.0125f), 3);
}

} // namespace
