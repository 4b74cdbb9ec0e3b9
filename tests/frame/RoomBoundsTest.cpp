// Nothing is lost under the floor or beyond its edges: the held object stops at the floor, and an object that has
// left the room however it got there is put back on the floor above the middle, with a word for the person. Over the
// headless room, frame by frame through the room's frame.

#include "tests/remote/RemoteFakes.h"
#include "tests/room/HeadlessRoom.h"

#include "frame/RoomFrame.h"
#include "knowledge/Catalogue.h"
#include "physics/Body.h"
#include "room/RoomBounds.h"
#include "room/RoomObject.h"

#include <OgreCamera.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Strings = std::vector<std::string>;

/// Dots whose pointer lands near the window's middle; and lower down, near its bottom edge.
const std::vector<std::pair<int, int>> kDotsAtMiddle = {{490, 380}, {540, 380}};
const std::vector<std::pair<int, int>> kDotsLow = {{490, 700}, {540, 700}};

struct RoomBoundsFixture : ::testing::Test
{
    zelvane::test::HeadlessRoom room;
    Ogre::Camera* camera = room.scene->createCamera("PlayerCam");
    ManualRemotes remotes;
    CallLog calls;
    RecordingText text{calls};
    RecordingGui gui{calls};
    Strings putBack; ///< what the frame told the person
    std::unique_ptr<RoomFrame> roomFrame;
    std::vector<std::unique_ptr<RoomObject>> objects;
    std::vector<std::pair<int, int>> dots = kDotsAtMiddle;

    RoomBoundsFixture()
    {
        // Low over the floor, looking along it: the bottom of the window looks at the floor close by.
        camera->setAspectRatio(1024.0f / 768.0f);
        camera->setNearClipDistance(5);
        camera->setPosition(Ogre::Vector3(0, 10, 150));
        camera->lookAt(Ogre::Vector3(0, 10, 0));
        for (const char* name : {"box", "ball"})
        {
            auto entry = std::make_unique<CatalogueEntry>();
            entry->name = name;
            entry->mesh = std::string(name) + ".mesh";
            entry->massFile = std::string(name) + ".mass";
            gCatalogue.addEntry(std::move(entry));
        }
        RoomFrameSetup setup;
        setup.makeRemote = remotes.factory();
        setup.askRetry = [] { return false; };
        setup.text = &text;
        setup.guiMouse = &gui;
        setup.objectPutBack = [this](const std::string& name) { putBack.push_back(name); };
        roomFrame = std::make_unique<RoomFrame>(room.scene, camera, room.world.get(), room.stepHandler.get(),
                                                std::move(setup), 1024, 768);
        room.contacts.held = [this] { return roomFrame->held(); };
    }
    void SetUp() override
    {
        ASSERT_TRUE(roomFrame->remoteConnected());
        frames(2);
        roomFrame->pipeline().setSmoothedDepth(
            roomFrame->pipeline().tracker().z); // the depth holds still: the dots keep their spacing
        frames(80);
    }
    ~RoomBoundsFixture() override
    {
        room.contacts.held = nullptr;
        roomFrame.reset();
        objects.clear();
    }

    void frame(std::uint16_t buttons = 0)
    {
        roomFrame->frameStarted(0.016f);
        room.render();
        remotes.current().report(buttons, 0, 0, 1, dots);
        RoomFrameInput input;
        input.seconds = 0.016f;
        input.windowWidth = 1024;
        input.windowHeight = 768;
        roomFrame->frameEnded(input);
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    RoomObject& add(const std::string& name, const Ogre::Vector3& at, bool gravity)
    {
        const CatalogueEntry* entry = nullptr;
        EXPECT_EQ(findCatalogueEntry(name, entry), 0);
        objects.push_back(std::make_unique<RoomObject>(entry, room.world.get()));
        RoomObject& object = *objects.back();
        object.mBody->setPosition(at);
        object.mBody->setAffectedByGravity(gravity);
        return object;
    }
    /// Its lowest point's height.
    static float bottomOf(const RoomObject& object) { return object.worldBounds().getMinimum().y; }
};

} // namespace

TEST(RoomBounds, TheRoomIsTheSpaceAboveTheFloorAndALittleBeyondItsEdges)
{
    struct Case
    {
        Ogre::Vector3 middle;
        bool outside;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{{0, 0, 0}, false},         {{89, 5, -89}, false},  {{0, kRoomHeight, 0}, false},
                          {{179, 0.5f, -179}, false}, {{0, -0.01f, 0}, true}, {{180.5f, 5, 0}, true},
                          {{0, 5, -180.5f}, true},    {{0, 1001, 0}, true},   {{nan, 5, 0}, true},
                          {{0, -1e30f, 1e30f}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(outsideRoom(c.middle), c.outside) << c.middle;

    // A box reaching 2 below and 3 above its origin, turned upside down, reaches 3 below it.
    const Ogre::AxisAlignedBox local(-1, -2, -1, 1, 3, 1);
    const Ogre::AxisAlignedBox upsideDown =
        turnedBounds(local, Ogre::Quaternion(Ogre::Degree(180), Ogre::Vector3::UNIT_X));
    EXPECT_NEAR(upsideDown.getMinimum().y, -3, 1e-5);
    EXPECT_EQ(keptAboveFloor({4, -7, 5}, local), Ogre::Vector3(4, 2, 5));
    EXPECT_EQ(keptAboveFloor({4, 9, 5}, local), Ogre::Vector3(4, 9, 5)) << "above the floor: unchanged";
    // Put back resting on the floor over the middle, or beside what is there.
    EXPECT_EQ(putBackPlace(local, {}), Ogre::Vector3(0, 2 + kPutBackGap, 0));
    const Ogre::Vector3 beside = putBackPlace(local, {Ogre::AxisAlignedBox(-1, 0, -1, 1, 5, 1)});
    EXPECT_EQ(beside.y, 2 + kPutBackGap);
    EXPECT_GE(std::max(std::abs(beside.x), std::abs(beside.z)), 2.5f);
}

// Pointing below the floor's horizon while holding an object slides it along the floor: its lowest point stops there.
TEST_F(RoomBoundsFixture, AHeldObjectStopsAtTheFloor)
{
    const RemotePipeline& remote = roomFrame->pipeline();
    const Ogre::Ray ray = camera->getCameraToViewportRay(remote.pointerX() / 1024.0f, remote.pointerY() / 768.0f);
    RoomObject& box = add("box", ray.getPoint(150), false);
    frame(RemoteButtonB);
    frame();
    ASSERT_EQ(roomFrame->held().heldNode, box.mNode);

    dots = kDotsLow;
    float lowest = bottomOf(box);
    for (int k = 0; k < 80; ++k)
    {
        frame();
        lowest = std::min(lowest, bottomOf(box));
    }
    const float pointerY = roomFrame->pipeline().pointerY();
    ASSERT_GT(pointerY, 700) << "the pointer is near the bottom of the window";
    EXPECT_GT(lowest, -0.01f) << "never below the floor";
    EXPECT_NEAR(bottomOf(box), 0, 0.01f) << "it rests on the floor where the pointer would take it lower";

    // Let go there, it stays in the room.
    frame(RemoteButtonB);
    frame();
    room.step(3);
    frames(2);
    EXPECT_GT(box.mBody->getPosition().y, 0);
    EXPECT_TRUE(putBack.empty());
}

// However an object left the room, it comes back on the floor over the middle, still, falling again, and the person
// is told; what is held and what stayed in the room are left alone.
TEST_F(RoomBoundsFixture, AnObjectThatLeftTheRoomIsPutBackOnTheFloorAboveTheMiddle)
{
    struct Case
    {
        const char* way;
        Ogre::Vector3 at;
        Ogre::Vector3 velocity;
        bool gravity;
    };
    const Case cases[] = {
        {"thrown off the floor's edge", {80, 5, 0}, {400, 0, 0}, true},
        {"thrown into the sky", {0, 20, 0}, {0, 3000, 0}, true},
        {"pushed under the floor", {10, -25, 10}, {0, -5, 0}, true},
        {"read from a file below the floor", {0, -200, 0}, {0, 0, 0}, false},
        {"read from a file beyond the edge", {500, 20, -3000}, {0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.way);
        putBack.clear();
        room.log.lines.clear();
        objects.clear();
        RoomObject& stays = add("ball", Ogre::Vector3(30, 5, 30), true);
        RoomObject& stray = add("box", c.at, c.gravity);
        stray.mBody->setLinearVelocity(c.velocity);
        for (int k = 0; k < 60 && putBack.empty(); ++k)
            frame();
        ASSERT_EQ(putBack, Strings{"box"});
        const Strings lines = room.log.containing({"put back"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Zelvane: put back box (it left the room) from ", 0), 0u) << lines[0];

        const Ogre::Vector3 p = stray.mBody->getPosition();
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.z, 0);
        EXPECT_NEAR(bottomOf(stray), kPutBackGap, 1e-3f);
        EXPECT_TRUE(stray.mBody->getAffectedByGravity());
        EXPECT_EQ(stray.mBody->getLinearVelocity(), Ogre::Vector3::ZERO);
        // It comes to rest on the floor and stays.
        room.step(3);
        frames(2);
        EXPECT_FALSE(outsideRoom(stray.worldBounds().getCenter()));
        EXPECT_EQ(putBack.size(), 1u);
        EXPECT_LT((stays.mBody->getPosition() - Ogre::Vector3(30, 0, 30)).length(), 10) << "the ball stays";
    }
}

// Home brings the view back from wherever flight and turning left it: upright, the whole floor and the newest object
// in sight, in a wide window and a tall one.
TEST_F(RoomBoundsFixture, HomeFramesTheFloorAndTheNewestObjectUpright)
{
    add("ball", Ogre::Vector3(-40, 5, 30), true);
    RoomObject& newest = add("box", Ogre::Vector3(0, 50, 0), false);
    for (const float aspect : {1024.0f / 768.0f, 480.0f / 640.0f, 1920.0f / 1080.0f})
    {
        SCOPED_TRACE(aspect);
        camera->setAspectRatio(aspect);
        // Lost: far off, looking at the sky, upside down.
        camera->setPosition(Ogre::Vector3(500, -30, 900));
        camera->setOrientation(Ogre::Quaternion(Ogre::Degree(180), Ogre::Vector3::UNIT_Z) *
                               Ogre::Quaternion(Ogre::Degree(70), Ogre::Vector3::UNIT_X));
        room.log.lines.clear();
        roomFrame->viewHome();
        room.render();
        EXPECT_EQ(room.log.containing({"view home"}), Strings{"Zelvane: view home: the room and box"});
        EXPECT_TRUE(camera->isVisible(newest.worldBounds()));
        for (const float x : {-kFloorHalfWidth, kFloorHalfWidth})
            for (const float z : {-kFloorHalfWidth, kFloorHalfWidth})
                EXPECT_TRUE(camera->isVisible(Ogre::Vector3(x, 0, z))) << x << " " << z;
        EXPECT_GT(camera->getDerivedUp().y, 0.5f) << "upright";
        EXPECT_LT(camera->getDerivedDirection().y, 0) << "looking down at the floor";
        EXPECT_GT(camera->getDerivedPosition().y, 0) << "above the floor";
    }
}
