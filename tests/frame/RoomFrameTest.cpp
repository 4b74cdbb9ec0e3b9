// The room's frame over the headless room: when a session ends by its own clock, the order of the held object's move
// after the pad's camera move, and the screenshots of the moments reached.

#include "tests/frame/RoomFrameRig.h"

#include "frame/RoomFrame.h"
#include "knowledge/Catalogue.h"
#include "physics/Body.h"
#include "room/RoomObject.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Strings = std::vector<std::string>;

struct RoomFrameTest : ::testing::Test, zelvane::test::RoomFrameRig
{
    RoomFrameTest() { standardView(); }

    /// One frame of the room, measured as `seconds` long, with the remote pointing at the window's middle.
    RoomFrameResult frame(float seconds = 0.016f, std::uint16_t buttons = 0)
    {
        return RoomFrameRig::frame(seconds, buttons);
    }
};

} // namespace

// The session ends as Escape ends it on the first frame whose end, on the frame clock, reaches the end time: the
// fixed frame time counts when it is set, whatever the frames measured; the measured times otherwise.
TEST_F(RoomFrameTest, ASessionEndsOnTheFirstFrameThatReachesItsEndTime)
{
    struct Case
    {
        double frameTime, endAt;
        float measured;
        int frames; ///< the frame that ends the session
    };
    const Case cases[] = {
        {0.02, 0.1, 0.016f, 5}, // 5 x 0.02 reaches 0.1 exactly
        {0.02, 0.11, 0.5f, 6},  // the measured half second does not count
        {0, 1, 0.25f, 4},       // real time
        {0.0166666667, 10, 0.016f, 600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("frame time " + std::to_string(c.frameTime) + ", end at " + std::to_string(c.endAt));
        RoomFrameSetup setup;
        setup.frameTime = c.frameTime;
        setup.endAt = c.endAt;
        start(setup);
        int ended = 0;
        for (int k = 1; k <= c.frames + 5 && ended == 0; ++k)
            if (!frame(c.measured).goOn)
                ended = k;
        EXPECT_EQ(ended, c.frames);
        EXPECT_GE(roomFrame->sessionTime(), c.endAt);
    }

    // No end time: the session goes on.
    start();
    for (int k = 0; k < 100; ++k)
        ASSERT_TRUE(frame(1.0f).goOn) << "frame " << k;
}

// The held object is moved after the pad has moved the camera, in the same frame: it stays on the pointer's ray from
// where the camera is now, in its plane facing the camera.
TEST_F(RoomFrameTest, TheHeldObjectFollowsTheCameraThePadMovedInTheSameFrame)
{
    auto entry = std::make_unique<CatalogueEntry>();
    entry->name = "box";
    entry->mesh = "box.mesh";
    entry->massFile = "box.mass";
    gCatalogue.addEntry(std::move(entry));
    start();
    for (int k = 0; k < 80; ++k)
        frame(); // the pointer settles
    auto pointerRay = [this]
    {
        const RemotePipeline& remote = roomFrame->pipeline();
        return camera->getCameraToViewportRay(remote.pointerX() / 1024.0f, remote.pointerY() / 768.0f);
    };
    const CatalogueEntry* box = nullptr;
    ASSERT_EQ(findCatalogueEntry("box", box), 0);
    objects.push_back(std::make_unique<RoomObject>(box, room.world.get()));
    objects.back()->mBody->setPosition(pointerRay().getPoint(150));
    objects.back()->mBody->setAffectedByGravity(false);
    frame(0.016f, RemoteButtonB);
    frame();
    ASSERT_EQ(roomFrame->held().heldNode, objects.back()->mNode);

    const Ogre::Vector3 cameraBefore = camera->getPosition();
    for (int k = 0; k < 10; ++k)
    {
        frame(0.016f, RemoteButtonUp);
        const Ogre::Vector3 position = objects.back()->mBody->getPosition();
        const Ogre::Ray ray = pointerRay();
        EXPECT_LT((position - ray.getPoint((position - ray.getOrigin()).length())).length(), 1e-3f) << "frame " << k;
    }
    EXPECT_LT(camera->getPosition().z, cameraBefore.z - 4) << "the pad moved the camera forward";
}

// The moments reached during a frame are taken with the next frame's picture, once; a screenshot that cannot be written
// is logged and the others are still taken.
TEST_F(RoomFrameTest, ScreenshotsOfMomentsReachedAreTakenWithTheNextPicture)
{
    RoomFrameSetup setup;
    setup.frameTime = 0.02;
    setup.screenshots = ScreenshotSchedule::parse("0.03=a.png,0.04=missing/b.png,0.04=c.png,1=d.png");
    start(setup);
    Strings written;
    auto write = [&written](const std::string& file)
    {
        if (file.find("missing/") == 0)
            OGRE_EXCEPT(Ogre::Exception::ERR_CANNOT_WRITE_TO_FILE, "no folder " + file, "test");
        written.push_back(file);
    };
    std::vector<Strings> perFrame;
    for (int k = 0; k < 4; ++k)
    {
        written.clear();
        roomFrame->takeDueScreenshots(write); // the picture of this frame
        perFrame.push_back(written);
        frame();
    }
    EXPECT_EQ(perFrame, (std::vector<Strings>{{}, {}, {"a.png", "c.png"}, {}}));
    const Strings lines = room.log.containing({"screenshot"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Zelvane: saved screenshot a.png");
    EXPECT_EQ(lines[1].rfind("Zelvane: cannot save screenshot missing/b.png: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("no folder missing/b.png"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Zelvane: saved screenshot c.png");
}
