// The kit's physics without a scene: stepping, contacts, joints, masses.

#include "physics/Body.h"
#include "physics/Contact.h"
#include "physics/Geometry.h"
#include "physics/Mass.h"
#include "physics/MassProperties.h"
#include "physics/Space.h"
#include "physics/StepHandler.h"
#include "physics/World.h"
#include "tests/physics/Shapes.h"

#include <OgreException.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{

using OgreOde::Body;
using OgreOde::StepHandler;
using OgreOde::World;

/// Records every contact as the listener first sees it and answers with a chosen function.
class RecordingListener : public OgreOde::CollisionListener
{
public:
    // Accepts every contact unless a test replaces it.
    std::function<bool(OgreOde::Contact*)> answer = [](OgreOde::Contact*) { return true; };
    // The surface is copied before the answer runs, so a test sees it as the contact arrived, not
    // as the answer left it.
    std::vector<dSurfaceParameters> surfacesAtEntry;
    std::vector<std::pair<OgreOde::Geometry*, OgreOde::Geometry*>> pairs;

    bool collision(OgreOde::Contact* contact) override
    {
        surfacesAtEntry.push_back(contact->getContactRecord().surface);
        pairs.emplace_back(contact->getFirstGeometry(), contact->getSecondGeometry());
        return answer(contact);
    }
};

// A world with no scene manager and gravity of -10 along y; the free-fall checks below turn this
// into v = -10 t.
struct PhysicsWorld : ::testing::Test
{
    std::unique_ptr<World> world = std::make_unique<World>(nullptr);

    PhysicsWorld() { world->setGravity(Ogre::Vector3(0, -10, 0)); }

    Body* makeBody(const Ogre::Vector3& position = Ogre::Vector3::ZERO)
    {
        auto* body = new Body(world.get());
        body->setPosition(position);
        return body;
    }
};

// Worked cases: 1.0 s is clamped to 0.04 s, so v = -0.4. A time scale of 2 on 0.01 s simulates
// 0.02 s, so v = -0.2. Two calls of 1e-7 s are each too small alone, so the first only stores its
// time and the second steps once with 2e-7 s.
TEST_F(PhysicsWorld, StepAddsClampedScaledTimeAndWaitsForMoreThanEpsilon)
{
    struct Case
    {
        const char* name;
        float timeScale;
        std::vector<float> dts;
        std::vector<bool> stepped;
        double simulated; // seconds of free fall in total (the kit keeps the single-precision times in double)
    };
    const Case cases[] = {
        {"zero", 1, {0}, {false}, 0},
        {"negative counts as zero", 1, {-0.5f}, {false}, 0},
        {"below epsilon waits, then both steps go as one", 1, {1e-7f, 1e-7f}, {false, true}, 2.0 * double(1e-7f)},
        {"one sub-step", 1, {0.005f}, {true}, double(0.005f)},
        {"clamped to max interval", 1, {1.0f}, {true}, double(0.04f)},
        {"time scale", 2, {0.01f}, {true}, 2.0 * double(0.01f)},
        {"two steps", 1, {0.005f, 0.005f}, {true, true}, 2.0 * double(0.005f)},
        {"not a number counts as zero", 1, {std::numeric_limits<float>::quiet_NaN()}, {false}, 0},
        {"endless clamped to max interval", 1, {std::numeric_limits<float>::infinity()}, {true}, double(0.04f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the world and the body, so the velocity checked starts from rest and
        // no body from an earlier case remains.
        world = std::make_unique<World>(nullptr);
        world->setGravity(Ogre::Vector3(0, -10, 0));
        Body* body = makeBody(Ogre::Vector3(0, 100, 0));
        StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, c.timeScale);
        // stepped[i] is what the i-th call must return: true only when a step ran.
        for (size_t i = 0; i < c.dts.size(); ++i)
            EXPECT_EQ(handler.step(c.dts[i]), c.stepped[i]) << "call " << i;
        // Time that did not step stays pending, so it is at least zero up to rounding; a step that
        // ran uses it all up.
        if (!c.stepped.back())
            EXPECT_GT(handler.getPendingTime(), -1e-12);
        else
            EXPECT_EQ(handler.getPendingTime(), 0.0);
        // Free fall from rest: v = g t.
        EXPECT_NEAR(dBodyGetLinearVel(body->getBodyID())[1], -10.0 * c.simulated, 1e-12);
    }
}

// 1e-7 s alone does not step and is stored. The next 1e-7 s brings the total to 2e-7 s, which runs
// a step and empties the store.
TEST_F(PhysicsWorld, PendingTimeIsKeptUntilAStepRuns)
{
    StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    EXPECT_FALSE(handler.step(1e-7f));
    EXPECT_NEAR(handler.getPendingTime(), 1e-7, 1e-12);
    EXPECT_TRUE(handler.step(1e-7f));
    EXPECT_EQ(handler.getPendingTime(), 0.0);
}

// getPosition returns a copy of ODE's state taken when a step runs. A position set in ODE directly
// stays unseen until then; afterwards the copy equals ODE's, here past x = 3 because of the
// velocity of 1 along x.
TEST_F(PhysicsWorld, DrawStateFollowsOdeOnlyAfterAStep)
{
    Body* body = makeBody(Ogre::Vector3(1, 5, 2));
    EXPECT_EQ(body->getPosition(), Ogre::Vector3(1, 5, 2));
    StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    body->setLinearVelocity(Ogre::Vector3(1, 0, 0));
    dBodySetPosition(body->getBodyID(), 3, 5, 2); // moved in ODE only
    EXPECT_EQ(body->getPosition(), Ogre::Vector3(1, 5, 2));
    handler.step(0.005f);
    const dReal* p = dBodyGetPosition(body->getBodyID());
    EXPECT_FLOAT_EQ(body->getPosition().x, float(p[0]));
    EXPECT_FLOAT_EQ(body->getPosition().y, float(p[1]));
    EXPECT_GT(body->getPosition().x, 3.0f);
}

// A disabled body is skipped when the copy is taken, so the draw state stays at y = 5 although ODE
// holds 7. Once the body is woken, the next step copies about 7.
TEST_F(PhysicsWorld, DisabledBodiesKeepTheirDrawState)
{
    Body* body = makeBody(Ogre::Vector3(0, 5, 0));
    dBodyDisable(body->getBodyID());
    dBodySetPosition(body->getBodyID(), 0, 7, 0);
    StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    handler.step(0.005f);
    EXPECT_EQ(body->getPosition(), Ogre::Vector3(0, 5, 0));
    body->wake();
    EXPECT_TRUE(body->isAwake());
    handler.step(0.005f);
    EXPECT_NEAR(body->getPosition().y, 7.0f, 0.01f);
}

// The surface of the contact record is all zero when the listener first sees it, whatever the
// answer sets later. One pair gives at most 32 contacts, each accepted one becomes a joint on the
// body, and clearContacts removes those joints.
TEST_F(PhysicsWorld, ContactsStartWithAZeroSurfaceAndAtMost32PerPair)
{
    RecordingListener listener;
    listener.answer = [](OgreOde::Contact* c)
    {
        c->setCoulombFriction(8);
        c->setBouncyness(0.1f);
        return true;
    };
    world->setCollisionListener(&listener);
    new OgreOde::InfinitePlaneGeometry(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), world.get());
    // 81 vertices just below the floor: more touching points than one pair may report.
    const TestMesh grid = gridMesh(8, 4, -0.01f);
    Body* body = makeBody();
    auto* mesh = new OgreOde::TriangleMeshGeometry(grid.vertices, grid.indices, world.get());
    mesh->setBody(body);

    world->collide();
    ASSERT_EQ(listener.surfacesAtEntry.size(), 32u);
    for (const dSurfaceParameters& s : listener.surfacesAtEntry)
    {
        EXPECT_EQ(s.mode, 0);
        EXPECT_EQ(s.mu, 0.0);
        EXPECT_EQ(s.bounce, 0.0);
        EXPECT_EQ(s.bounce_vel, 0.0);
        EXPECT_EQ(s.soft_cfm, 0.0);
    }
    // 32 joints: one for each contact the answer accepted.
    EXPECT_EQ(dBodyGetNumJoints(body->getBodyID()), 32);
    world->clearContacts();
    EXPECT_EQ(dBodyGetNumJoints(body->getBodyID()), 0);
}

// The cube of side 1 centred at y = 0.45 reaches 0.05 below the floor, so the contacts lie near y
// = -0.05 with a positive depth.
TEST_F(PhysicsWorld, ListenerDecidesOnJointsAndSeesTheGeometries)
{
    RecordingListener listener;
    world->setCollisionListener(&listener);
    auto* floor = new OgreOde::InfinitePlaneGeometry(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), world.get());
    const TestMesh cube = cubeMesh(1, Ogre::Vector3(0, 0.45f, 0));
    Body* body = makeBody();
    auto* mesh = new OgreOde::TriangleMeshGeometry(cube.vertices, cube.indices, world.get());
    mesh->setBody(body);

    listener.answer = [&](OgreOde::Contact* c)
    {
        EXPECT_NEAR(c->getPosition().y, -0.05f, 0.06f);
        EXPECT_GT(c->getPenetrationDepth(), 0.0f);
        return false;
    };
    // With every contact refused, the listener still sees each one but no joint is made; the two
    // geometries may come in either order.
    world->collide();
    ASSERT_FALSE(listener.pairs.empty());
    for (const auto& pair : listener.pairs)
    {
        EXPECT_TRUE((pair.first == mesh && pair.second == floor) || (pair.first == floor && pair.second == mesh));
    }
    EXPECT_EQ(dBodyGetNumJoints(body->getBodyID()), 0);
    world->clearContacts();

    // pairs is not cleared, so after the second collide it holds both rounds. The check takes half
    // of it as the count of the second round, in which every contact becomes a joint, so it relies
    // on both rounds reporting equally many contacts.
    listener.answer = [](OgreOde::Contact*) { return true; };
    world->collide();
    EXPECT_EQ(size_t(dBodyGetNumJoints(body->getBodyID())), listener.pairs.size() / 2);
}

// No indices, a count that is not a multiple of three, and index 3 with only three vertices are
// each refused with an Ogre::Exception, and none of them leaves a geometry in the world.
TEST_F(PhysicsWorld, MeshWithoutTrianglesIsRefusedWithTheEnginesException)
{
    const std::vector<Ogre::Vector3> points = {Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, Ogre::Vector3::UNIT_Y};
    EXPECT_THROW(OgreOde::TriangleMeshGeometry(points, {}, world.get()), Ogre::Exception);
    EXPECT_THROW(OgreOde::TriangleMeshGeometry(points, {0, 1}, world.get()), Ogre::Exception);
    EXPECT_THROW(OgreOde::TriangleMeshGeometry(points, {0, 1, 3}, world.get()), Ogre::Exception);
    EXPECT_TRUE(world->getGeometries().empty());
}

// The plane and a mesh without a body are both static, and their overlap is never passed to the
// listener.
TEST_F(PhysicsWorld, StaticGeometriesNeverReachTheListener)
{
    RecordingListener listener;
    world->setCollisionListener(&listener);
    new OgreOde::InfinitePlaneGeometry(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), world.get());
    const TestMesh cube = cubeMesh(1);
    new OgreOde::TriangleMeshGeometry(cube.vertices, cube.indices, world.get()); // no body, in the floor
    world->collide();
    EXPECT_TRUE(listener.pairs.empty());
}

// A unit cube of mass 0.001 (density 0.001 times volume 1) is dropped from y = 2. After 600 steps
// of 0.005 s, which is 3 s, it must rest with its centre at half its side, 0.5, and be nearly
// still.
TEST_F(PhysicsWorld, BodyResolvesContactsAndRestsOnTheFloor)
{
    RecordingListener listener;
    listener.answer = [](OgreOde::Contact* c)
    {
        c->setCoulombFriction(8);
        return true;
    };
    world->setCollisionListener(&listener);
    world->setCFM(0.0001f);
    world->setERP(0.8f);
    new OgreOde::InfinitePlaneGeometry(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0), world.get());
    const TestMesh cube = cubeMesh(1);
    Body* body = makeBody(Ogre::Vector3(0, 2, 0));
    OgreOde::Mass mass;
    dMassSetBox(&mass.getRecord(), 0.001, 1, 1, 1);
    body->setMass(mass);
    auto* mesh = new OgreOde::TriangleMeshGeometry(cube.vertices, cube.indices, world.get());
    mesh->setBody(body);
    StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    for (int i = 0; i < 600; ++i)
        handler.step(0.005f);
    EXPECT_NEAR(body->getPosition().y, 0.5f, 0.02f);
    EXPECT_LT(body->getLinearVelocity().length(), 0.01f);
}

// areConnected answers the same in both directions. It is false for an unjoined body or for null,
// and false again once the joint is destroyed.
TEST_F(PhysicsWorld, AreConnectedMeansAJointLinksTheBodies)
{
    Body* a = makeBody();
    Body* b = makeBody(Ogre::Vector3(1, 0, 0));
    Body* c = makeBody(Ogre::Vector3(2, 0, 0));
    dJointID joint = dJointCreateBall(world->getWorldID(), nullptr);
    dJointAttach(joint, a->getBodyID(), b->getBodyID());
    EXPECT_TRUE(World::areConnected(a, b));
    EXPECT_TRUE(World::areConnected(b, a));
    EXPECT_FALSE(World::areConnected(a, c));
    EXPECT_FALSE(World::areConnected(a, nullptr));
    dJointDestroy(joint);
    EXPECT_FALSE(World::areConnected(a, b));
}

// Each float setting is widened to double, so the exact compare is with double(float), not with
// the decimal constant. Linear and angular damping stay at zero.
TEST_F(PhysicsWorld, WorldSettingsReachOde)
{
    world->setGravity(Ogre::Vector3(0, -9.80665f, 0));
    world->setCFM(0.0001f);
    world->setERP(0.8f);
    world->setAutoSleep(false);
    world->setAutoSleepAverageSamplesCount(10);
    world->setContactCorrectionVelocity(1.0f);
    dVector3 g;
    dWorldGetGravity(world->getWorldID(), g);
    EXPECT_EQ(g[1], double(-9.80665f));
    EXPECT_EQ(world->getCFM(), double(0.0001f));
    EXPECT_EQ(world->getERP(), double(0.8f));
    EXPECT_FALSE(world->getAutoSleep());
    EXPECT_EQ(world->getAutoSleepAverageSamplesCount(), 10u);
    EXPECT_EQ(world->getContactCorrectionVelocity(), 1.0);
    EXPECT_EQ(dWorldGetLinearDamping(world->getWorldID()), 0.0);
    EXPECT_EQ(dWorldGetAngularDamping(world->getWorldID()), 0.0);
}

// setForce and setTorque replace the accumulated values. With gravity off and no force left, a
// step leaves the body at rest.
TEST_F(PhysicsWorld, BodyForcesAndGravityModeAreOdeValues)
{
    Body* body = makeBody(Ogre::Vector3(0, 0, 0));
    body->addForceAt(Ogre::Vector3(0, 0, 2), Ogre::Vector3(1, 0, 0));
    EXPECT_EQ(body->getForce(), Ogre::Vector3(0, 0, 2));
    EXPECT_EQ(body->getTorque(), Ogre::Vector3(0, -2, 0)); // r x F = (1,0,0) x (0,0,2)
    body->setForce(Ogre::Vector3::ZERO);
    body->setTorque(Ogre::Vector3::ZERO);
    EXPECT_EQ(body->getForce(), Ogre::Vector3::ZERO);
    body->setAffectedByGravity(false);
    EXPECT_FALSE(body->getAffectedByGravity());
    StepHandler handler(world.get(), StepHandler::QuickStep, 0.001f, 0.04f, 1.0f);
    handler.step(0.005f);
    EXPECT_EQ(body->getLinearVelocity(), Ogre::Vector3::ZERO);
}

// Each row gives a mass, a centre, an inertia tensor and whether isUsableMass accepts them; a
// rejection must also set why, and an acceptance must leave it null.
TEST(Mass, UsableMassTable)
{
    struct Case
    {
        const char* name;
        double mass;
        double centre[3];
        double inertia[9];
        bool usable;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"unit", 1, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
        {"thin rod still definite", 1, {0, 0, 0}, {1e-6, 0, 0, 0, 1, 0, 0, 0, 1}, true},
        {"zero mass", 0, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"negative mass", -1, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"nan mass", nan, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"infinite mass", inf, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"nan inertia", 1, {0, 0, 0}, {1, 0, 0, 0, nan, 0, 0, 0, 1}, false},
        {"singular", 1, {0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"indefinite", 1, {0, 0, 0}, {1, 2, 0, 2, 1, 0, 0, 0, 1}, false},
        {"negative diagonal", 1, {0, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"not symmetric", 1, {0, 0, 0}, {1, 0.5, 0, 0, 1, 0, 0, 0, 1}, false},
        {"centre far from a small tensor", 1, {10, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"centre off the body origin", 1, {0, 0.1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {"nan centre", 1, {nan, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
    };
    for (const Case& c : cases)
    {
        dMass m;
        dMassSetZero(&m);
        m.mass = c.mass;
        for (int i = 0; i < 3; ++i)
            m.c[i] = c.centre[i];
        // ODE stores the 3x3 inertia with each row padded to four entries, hence r * 4 + k.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m.I[r * 4 + k] = c.inertia[r * 3 + k];
        const char* why = nullptr;
        EXPECT_EQ(OgreOde::isUsableMass(m, &why), c.usable) << c.name;
        EXPECT_EQ(why == nullptr, c.usable) << c.name;
    }
}

// Box inertia on each diagonal entry is m (b^2 + c^2) / 12. For mass 6 and sides 1, 2, 3, I[0] = 6
// * 13 / 12 = 6.5. I[5] and I[10] are the next diagonal entries in the padded rows.
TEST(Mass, BoxMassHasTheTotalMassAndBoxInertia)
{
    const OgreOde::BoxMass box(6, Ogre::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(box.getMassValue(), 6);
    EXPECT_DOUBLE_EQ(box.getRecord().I[0], 6.0 / 12 * (4 + 9));
    EXPECT_DOUBLE_EQ(box.getRecord().I[5], 6.0 / 12 * (1 + 9));
    EXPECT_DOUBLE_EQ(box.getRecord().I[10], 6.0 / 12 * (1 + 4));
    EXPECT_TRUE(OgreOde::isUsableMass(box.getRecord()));
}

// The inertia is taken about the body origin, not about the centre of mass. For side 2 and density
// 0.5 the mass is 4, and with d = (1, 2, 3) own = 32 / 12. The [0][0] entry is own + 4 * 14 - 4 *
// 1 = own + 52, and [0][1] is -4 * 1 * 2 = -8.
TEST(MassProperties, OffsetCubeMatchesTheParallelAxisTheorem)
{
    const Ogre::Vector3 d(1, 2, 3);
    const TestMesh cube = cubeMesh(2, d);
    const double density = 0.5;
    const OgreOde::MassProperties p = OgreOde::computeMassProperties(cube.vertices, cube.indices, density);
    EXPECT_NEAR(p.volume, 8, 1e-9);
    EXPECT_NEAR(p.mass, 4, 1e-9);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p.centre[i], d[i], 1e-9);
    // About the centre: m (a^2 + a^2) / 12 on the diagonal; shifted: + m (|d|^2 delta_ij - d_i d_j).
    const double own = 4.0 * 8 / 12;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const double expected = (i == j ? own + 4.0 * d.squaredLength() : 0) - 4.0 * d[i] * d[j];
            EXPECT_NEAR(p.inertia[i][j], expected, 1e-9) << i << "," << j;
        }
}

// Swapping two indices of each triangle reverses its winding, so the faces of the unit cube point
// inward and the volume comes out as -1.
TEST(MassProperties, InwardFacesGiveANegativeVolume)
{
    TestMesh cube = cubeMesh(1);
    for (size_t t = 0; t < cube.indices.size(); t += 3)
        std::swap(cube.indices[t + 1], cube.indices[t + 2]);
    EXPECT_NEAR(OgreOde::computeMassProperties(cube.vertices, cube.indices, 1).volume, -1, 1e-9);
}

} // namespace
