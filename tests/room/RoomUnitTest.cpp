// Pure room logic: the world's set-up, sub-step counts, the push of a held object, its strikes, mass-properties files.

#include "physics/Contact.h"
#include "physics/Geometry.h"
#include "physics/Space.h"
#include "physics/StepHandler.h"
#include "physics/World.h"
#include "room/CollisionAnswer.h"
#include "room/HeldTouches.h"
#include "room/MassFile.h"
#include "room/PhysicsWorld.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sstream>

namespace
{

struct NoListener : OgreOde::CollisionListener
{
    bool collision(OgreOde::Contact*) override { return true; }
};

TEST(RoomWorld, SetUpHandsTheSinglePrecisionSettingsToTheKit)
{
    NoListener listener;
    std::unique_ptr<OgreOde::World> world(createPhysicsWorld(nullptr, &listener));
    EXPECT_EQ(world->getCollisionListener(), &listener);
    dVector3 g;
    dWorldGetGravity(world->getWorldID(), g);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_EQ(g[1], -9.806650161743164);
    EXPECT_EQ(g[2], 0.0);
    EXPECT_EQ(world->getCFM(), double(0.0001f));
    EXPECT_EQ(world->getERP(), double(0.8f));
    EXPECT_FALSE(world->getAutoSleep());
    EXPECT_EQ(world->getAutoSleepAverageSamplesCount(), 10u);
    EXPECT_EQ(world->getContactCorrectionVelocity(), 1.0);

    std::unique_ptr<OgreOde::StepHandler> handler(createStepHandler(world.get()));
    EXPECT_EQ(handler->getWorld(), world.get());
    EXPECT_EQ(handler->getStepMode(), OgreOde::StepHandler::QuickStep);
    EXPECT_EQ(handler->getStepSize(), double(0.001f));
    EXPECT_EQ(handler->getMaxInterval(), double(0.04f));
    EXPECT_EQ(handler->getTimeScale(), 1.0);

    OgreOde::InfinitePlaneGeometry* floor = createFloorPlane(world.get());
    EXPECT_EQ(floor->getBody(), nullptr);
    EXPECT_EQ(dGeomGetSpace(floor->getGeometryID()), world->getDefaultSpace()->getSpaceID());
    dVector4 plane;
    dGeomPlaneGetParams(floor->getGeometryID(), plane);
    EXPECT_EQ(plane[0], 0.0);
    EXPECT_EQ(plane[1], 1.0);
    EXPECT_EQ(plane[2], 0.0);
    EXPECT_EQ(plane[3], 0.0);
}

TEST(SubSteps, AFirstFrameTakesTheWholeSubStepsInIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float dt;
        int steps;
    } cases[] = {
        {0, 0},
        {-0.01f, 0},
        {nan, 0},
        {1e-9f, 0},
        {0.0049f, 0},
        {0.005f, 1},
        {0.0051f, 1},
        {0.01f, 2},
        {0.0125f, 2},
        {0.0167f, 3},
        {0.1f, 20},
        {0.4999f, 99},
        {0.6f, kMaxSubStepsPerFrame},
        {30.0f, kMaxSubStepsPerFrame},
        {inf, kMaxSubStepsPerFrame},
    };
    for (const auto& c : cases)
    {
        SubStepClock clock;
        EXPECT_EQ(clock.take(c.dt), c.steps) << "dt " << c.dt;
        EXPECT_GE(clock.carried(), 0.0);
        EXPECT_LT(clock.carried(), kSubStepLength);
    }
}

TEST(SubSteps, TheRemainderIsCarriedSoSimulatedTimeKeepsPaceWithFrameTime)
{
    // 60 and 150 frames a second for ten seconds: simulated time stays within one sub-step of frame time (rounding
    // each frame up ran 20% and 50% ahead).
    for (const float dt : {1.0f / 60, 1.0f / 150, 0.0125f, 0.016f})
    {
        SubStepClock clock;
        long steps = 0;
        const int frames = static_cast<int>(10.0f / dt);
        for (int i = 0; i < frames; ++i)
            steps += clock.take(dt);
        const double simulated = steps * static_cast<double>(kSubStepLength);
        EXPECT_NEAR(simulated + clock.carried(), frames * static_cast<double>(dt), 1e-6) << "dt " << dt;
        EXPECT_LT(clock.carried(), kSubStepLength);
    }
    // 12.5 ms frames alternate 2 and 3 sub-steps.
    SubStepClock clock;
    EXPECT_EQ(clock.take(0.0125f), 2);
    EXPECT_EQ(clock.take(0.0125f), 3);
    EXPECT_EQ(clock.take(0.0125f), 2);
    EXPECT_EQ(clock.take(0.0125f), 3);
}

TEST(SubSteps, AStallIsCappedAndNotCaughtUpLater)
{
    SubStepClock clock;
    EXPECT_EQ(clock.take(0.003f), 0);
    EXPECT_EQ(clock.take(2.0f), kMaxSubStepsPerFrame);
    EXPECT_EQ(clock.carried(), 0.0);
    EXPECT_EQ(clock.take(0.005f), 1);
}

TEST(HeldPush, EachProductIsRoundedToSinglePrecision)
{
    const struct
    {
        Ogre::Vector3 acceleration;
        float mass;
        bool second;
        Ogre::Vector3 push;
    } cases[] = {
        {{1, -2, 0.5f}, 1, false, {9.82f, -19.64f, 4.91f}},
        {{0.1f, 0.2f, -0.3f}, 0.0627f, false, {0x1.f86498p-5f, 0x1.f86498p-4f, -0x1.7a4b72p-3f}},
        // Ten times, rounded again: differs in the last bit from one product in double.
        {{0.1f, 0.2f, -0.3f}, 0.0627f, true, {0x1.3b3ee0p-1f, 0x1.3b3ee0p+0f, -0x1.d8de4ep+0f}},
        {{0.37f, 1.3f, 0.7f}, 5, true, {0x1.6b570ap+7f, 0x1.3f2664p+9f, 0x1.57b332p+8f}},
        {{0.37f, 1.3f, 0.7f}, 0.0192f, false, {0x1.1dbe02p-4f, 0x1.f5fac2p-3f, 0x1.0e4bf2p-3f}},
        {{0, 0, 0}, 5, true, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const Ogre::Vector3 push = heldPushForce(c.mass, c.acceleration, c.second);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(push[i], c.push[i]) << "mass " << c.mass << " component " << i;
    }
}

TEST(HeldStrikes, ANewTouchMetFastIsOneStrikeUntilItHasBeenOffForAMoment)
{
    // Stand-ins for the things touched: only their addresses are compared.
    const int things[4] = {};
    auto thing = [&](int i) { return reinterpret_cast<const OgreOde::Geometry*>(&things[i]); };
    const Ogre::Vector3 still = Ogre::Vector3::ZERO;
    const struct
    {
        const char* what;
        double t;
        int touching; // index of the thing touched this frame, -1: none
        Ogre::Vector3 otherVelocity;
        Ogre::Vector3 heldVelocity;
        bool struck;
    } frames[] = {
        {"swung into a still thing", 0.0, 0, still, {70, 0, 0}, true},
        {"still touching it", 0.016, 0, still, {70, 0, 0}, false},
        {"off it for a moment", 0.032, -1, still, {70, 0, 0}, false},
        {"touching it again within the moment: the same touch", 0.25, 0, still, {70, 0, 0}, false},
        {"carried slowly into another", 0.6, 1, still, {59, 0, 0}, false},
        {"a slow hand meets something coming at it", 1.0, 2, {-30, 0, 0}, {40, 0, 0}, true},
        {"moving along with something", 1.5, 3, {80, 0, 0}, {80, 0, 0}, false},
        {"back at the first long after", 2.0, 0, still, {0, -60, 0}, true},
    };
    HeldTouches touches;
    for (const auto& f : frames)
    {
        touches.beginFrame(f.t);
        if (f.touching >= 0)
        {
            touches.touched(thing(f.touching), f.otherVelocity);
            touches.touched(thing(f.touching), Ogre::Vector3(1000, 0, 0)); // a later contact of the frame
        }
        EXPECT_EQ(touches.struck(f.heldVelocity), f.struck) << f.what;
    }
    // The next object held starts with no touches: the one it touches at once is new.
    touches.clear();
    touches.beginFrame(2.016);
    touches.touched(thing(0), still);
    EXPECT_TRUE(touches.struck(Ogre::Vector3(0, 0, 60)));
}

/// A temporary media folder with Media/Untidy inside, removed afterwards.
struct MassFiles : ::testing::Test
{
    std::filesystem::path root;
    std::string folder;
    dMass fallback; // a mesh-derived default in file units: mass 6000, centre off the origin

    MassFiles()
    {
        root = std::filesystem::temp_directory_path() /
               ("zelvane-massfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "Media/Untidy/sub");
        folder = (root / "Media/Untidy").string();
        dMassSetZero(&fallback);
        fallback.mass = 6000;
        fallback.c[0] = 1;
        fallback.c[1] = 2;
        fallback.c[2] = 3;
        for (int i = 0; i < 3; ++i)
            fallback.I[i * 4 + i] = 3000;
    }
    ~MassFiles() override { std::filesystem::remove_all(root); }

    void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(MassFiles, NumbersAreReadInFileOrderWithTheTensorColumnByColumn)
{
    std::istringstream in("0.5 0.25 0.125  1 2 3  4 5 6  7 8 9  10  99");
    dMass m;
    dMassSetZero(&m);
    EXPECT_EQ(readMassRecord(in, m), 13);
    EXPECT_EQ(m.c[0], 0.5);
    EXPECT_EQ(m.c[2], 0.125);
    // I11, I21, I31 first: the first column.
    EXPECT_EQ(m.I[0 * 4 + 0], 1);
    EXPECT_EQ(m.I[1 * 4 + 0], 2);
    EXPECT_EQ(m.I[2 * 4 + 0], 3);
    EXPECT_EQ(m.I[0 * 4 + 1], 4);
    EXPECT_EQ(m.I[2 * 4 + 2], 9);
    EXPECT_EQ(m.mass, 10);
}

TEST_F(MassFiles, TableOfFiles)
{
    write(root / "outside.mass", "0 0 0 1000 0 0 0 1000 0 0 0 1000 1000");
    const struct
    {
        const char* name;
        const char* file;    // file name as the catalogue gives it
        const char* content; // written to Media/Untidy/<file> unless null
        int read;
        bool nameRejected;
        bool valuesRejected;
        double mass;
        double i11;
    } cases[] = {
        {"the example", "unit.mass", "5 5 5 1000 0 0 0 1000 0 0 0 1000 1000", 13, false, false, 1, 1},
        {"in a sub-folder", "sub/unit.mass", "0 0 0 2000 0 0 0 2000 0 0 0 2000 500", 13, false, false, 0.5, 2},
        {"short file keeps the defaults", "short.mass", "1 2 3 4000", 4, false, false, 6, 4},
        {"stops at a word", "word.mass", "1 2 3 x 5", 3, false, false, 6, 3},
        {"overflow stops reading", "huge.mass", "0 0 0 1e999 0 0", 3, false, false, 6, 3},
        {"empty file", "empty.mass", "", 0, false, false, 6, 3},
        {"missing file is silent", "missing.mass", nullptr, 0, false, false, 6, 3},
        {"zero mass", "zero.mass", "0 0 0 1000 0 0 0 1000 0 0 0 1000 0", 13, false, true, 6, 3},
        {"negative mass", "negative.mass", "0 0 0 1000 0 0 0 1000 0 0 0 1000 -5", 13, false, true, 6, 3},
        {"singular inertia", "singular.mass", "0 0 0 0 0 0 0 0 0 0 0 0 1000", 13, false, true, 6, 3},
        {"indefinite inertia", "indefinite.mass", "0 0 0 1000 2000 0 2000 1000 0 0 0 1000 1000", 13, false, true, 6, 3},
        {"climbs out", "../../outside.mass", nullptr, 0, true, false, 6, 3},
        {"climbs out and back", "sub/../../Untidy/unit.mass", nullptr, 0, true, false, 6, 3},
        {"absolute", "/etc/hostname", nullptr, 0, true, false, 6, 3},
        {"empty name", "", nullptr, 0, true, false, 6, 3},
        {"stays inside", "sub/../unit2.mass", nullptr, 0, false, false, 6, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.content)
            write(std::filesystem::path(folder) / c.file, c.content);
        const MassFileOutcome outcome = loadMassFile(folder, c.file, fallback);
        EXPECT_EQ(outcome.numbersRead, c.read);
        EXPECT_EQ(outcome.nameRejected, c.nameRejected);
        EXPECT_EQ(outcome.valuesRejected, c.valuesRejected);
        EXPECT_EQ(outcome.problem.empty(), !c.nameRejected && !c.valuesRejected);
        EXPECT_DOUBLE_EQ(outcome.record.mass, c.mass);
        EXPECT_DOUBLE_EQ(outcome.record.I[0], c.i11);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(outcome.record.c[i], 0.0) << "centre at the body origin";
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(outcome.record.I[r * 4 + 3], 0.0);
    }
}

TEST(MassFilePath, SlashSeparatesFolders)
{
    EXPECT_EQ(massFilePath("Media/Untidy", "chair.mass"), std::optional<std::string>("Media/Untidy/chair.mass"));
    EXPECT_EQ(massFilePath("Media/Untidy", "a/b.mass"), std::optional<std::string>("Media/Untidy/a/b.mass"));
    EXPECT_EQ(massFilePath("Media/Untidy", ".."), std::nullopt);
}

} // namespace
