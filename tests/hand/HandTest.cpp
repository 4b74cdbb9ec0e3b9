// The hand in the room's frame over the headless room: a manual remote, room objects with the run folder's meshes,
// the room's physics world and a camera. Each frame is the room's own: physics, the scene's update as rendering
// does it, then the room's work, where buttons go through the pipeline's dispatch to the hand, as in the program.

#include "tests/frame/RoomFrameRig.h"

#include "frame/RoomFrame.h"
#include "hand/Hand.h"
#include "knowledge/Catalogue.h"
#include "physics/Body.h"
#include "physics/World.h"
#include "remote/pointer/IrTracker.h"
#include "room/RoomObject.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreRay.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using Strings = std::vector<std::string>;

using zelvane::test::RoomFrameRig;
/// Dots whose pointer lands a little left of and above the window's middle, and a pair 120 camera pixels to the side.
const std::vector<std::pair<int, int>>& kDotsAtMiddle = RoomFrameRig::kDotsAtMiddle;
const std::vector<std::pair<int, int>> kDotsToTheSide = {{370, 380}, {420, 380}};
constexpr float kFrameSeconds = 0.016f;

/// The same orientation, up to rounding (within about a tenth of a degree; either sign of the quaternion).
bool sameTurn(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    return std::abs(a.Dot(b)) > 1 - 1e-6f;
}

struct HandFixture : ::testing::Test, zelvane::test::RoomFrameRig
{
    std::vector<bool> inventoryShown;
    Hand* hand = nullptr;
    RemotePipeline* pipeline = nullptr;
    std::vector<std::pair<int, int>> dots = kDotsAtMiddle;

    /// rumble: the setting --rumble gives the room's frame.
    explicit HandFixture(bool rumble = true)
    {
        standardView();
        addEntry("box", "box.mesh", "box.mass");
        addEntry("ball", "ball.mesh", "ball.mass");
        addEntry(kVirtualRemoteName, "wii.mesh", "wii.mass");

        RoomFrameSetup setup;
        setup.showInventory = [this](bool visible) { inventoryShown.push_back(visible); };
        setup.rumble = rumble;
        start(std::move(setup));
        hand = &roomFrame->hand();
        pipeline = &roomFrame->pipeline();
    }
    void SetUp() override
    {
        ASSERT_TRUE(roomFrame->remoteConnected());
        // Let the pointer settle where the dots point, and hold the depth still: the dots keep their spacing.
        frames(2);
        pipeline->setSmoothedDepth(pipeline->tracker().z);
        frames(80);
        calls.calls.clear();
    }

    /// One frame of the room with the fixture's dots, as the program runs it.
    void frame(std::uint16_t buttons = 0, Ogre::Vector3 accel = Ogre::Vector3(0, 0, 1), const float* rates = nullptr)
    {
        RoomFrameRig::frame(kFrameSeconds, buttons, accel, dots, rates);
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }
    /// Presses and releases a button (two frames).
    void click(std::uint16_t button)
    {
        frame(button);
        frame();
    }
    void point(const std::vector<std::pair<int, int>>& at, int count = 80)
    {
        dots = at;
        frames(count);
    }

    Ogre::Ray pointerRay() const
    {
        return camera->getCameraToViewportRay(pipeline->pointerX() / 1024.0f, pipeline->pointerY() / 768.0f);
    }
    /// A room object of the entry, floating (gravity off) at `distance` along the pointer's ray.
    RoomObject& objectUnderPointer(const std::string& name, float distance = 150)
    {
        const CatalogueEntry* entry = nullptr;
        EXPECT_EQ(findCatalogueEntry(name, entry), 0);
        objects.push_back(std::make_unique<RoomObject>(entry, room.world.get()));
        RoomObject& object = *objects.back();
        object.mBody->setPosition(pointerRay().getPoint(distance));
        object.mBody->setAffectedByGravity(false);
        return object;
    }
    Strings guiButtons() const
    {
        Strings buttons;
        for (const std::string& call : calls.calls)
            if (call == "down" || call == "up")
                buttons.push_back(call);
        return buttons;
    }
    Strings handLines() const { return room.log.containing({"grabbed", "released", "hand mode"}); }
};

} // namespace

TEST(ThrowRule, ForceIsTheContactPushAThousandTimesOver)
{
    struct Case
    {
        float mass;
        Ogre::Vector3 accel;
    };
    const Case cases[] = {{1.0f, {0, 0, 0}}, {0.25f, {1, -2, 0.5f}}, {0.0123f, {0.3f, 0.7f, -1.9f}}, {5, {-3, 0, 3}}};
    for (const Case& c : cases)
    {
        const Ogre::Vector3 force = throwForce(c.mass, c.accel);
        for (int i = 0; i < 3; ++i)
        {
            const float inWorldUnits = c.accel[i] * 9.82f;
            const float push = inWorldUnits * c.mass;
            EXPECT_EQ(force[i], push * 1000.0f) << "mass " << c.mass << " component " << i;
        }
        EXPECT_EQ(force, heldPushForce(c.mass, c.accel, false) * 1000.0f);
    }
}

TEST_F(HandFixture, BOverEmptySpaceOnlyClicksTheGui)
{
    RoomObject& box = objectUnderPointer("box");
    point(kDotsToTheSide);
    click(RemoteButtonB);
    EXPECT_EQ(guiButtons(), (Strings{"down", "up"}));
    EXPECT_EQ(hand->heldNode(), nullptr);
    EXPECT_FALSE(hand->holding());
    EXPECT_FALSE(box.mNode->getShowBoundingBox());
    EXPECT_TRUE(handLines().empty());
}

TEST_F(HandFixture, BOverAWindowOfTheGuiClicksOnlyThatWindow)
{
    RoomObject& box = objectUnderPointer("box");
    gui.overWindow = true;
    click(RemoteButtonB);
    EXPECT_EQ(guiButtons(), (Strings{"down", "up"}));
    EXPECT_EQ(hand->heldNode(), nullptr) << "nothing behind the window is reached";
    EXPECT_FALSE(hand->holding());

    // Off the window, B takes the box; over a window again, B still lets go of what is held.
    gui.overWindow = false;
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    gui.overWindow = true;
    click(RemoteButtonB);
    EXPECT_EQ(hand->heldNode(), nullptr);
    EXPECT_TRUE(box.mBody->getAffectedByGravity());
    EXPECT_EQ(handLines(), (Strings{"Zelvane: grabbed box", "Zelvane: released box"}));
}

TEST_F(HandFixture, BTakesTheObjectUnderThePointerAndBAgainDropsIt)
{
    RoomObject& box = objectUnderPointer("box");
    const Ogre::Vector3 start = box.mBody->getPosition();
    box.mBody->setAffectedByGravity(true); // as if it were falling when taken
    click(RemoteButtonB);
    EXPECT_EQ(hand->heldNode(), box.mNode);
    EXPECT_TRUE(hand->holding());
    EXPECT_TRUE(box.mNode->getShowBoundingBox());
    EXPECT_FALSE(box.mBody->getAffectedByGravity());
    // Taken where the frame's physics, which comes first, left it: a little lower.
    EXPECT_LT(hand->grabAnchor().y, start.y);
    EXPECT_GT(hand->grabAnchor().y, start.y - 1);
    EXPECT_FLOAT_EQ(hand->grabAnchor().x, start.x);
    EXPECT_FLOAT_EQ(hand->grabAnchor().z, start.z);
    EXPECT_EQ(hand->grabDepth(), pipeline->smoothedDepth());
    const Ogre::Vector3 held = box.mBody->getPosition();
    frames(3);
    EXPECT_EQ(box.mBody->getPosition(), held) << "the pointer has not moved: the object stays, falling no more";

    box.mBody->setLinearVelocity(Ogre::Vector3(1, 2, 3));
    const Ogre::Vector3 accel(0.4f, 0.2f, 0.9f);
    frame(0, accel);
    const Ogre::Vector3 handAcceleration = pipeline->handAcceleration(); // the release uses the last frame's
    ASSERT_NE(handAcceleration, Ogre::Vector3::ZERO);
    frame(RemoteButtonB, accel);
    EXPECT_EQ(hand->heldNode(), nullptr);
    EXPECT_FALSE(hand->holding());
    EXPECT_FALSE(box.mNode->getShowBoundingBox());
    EXPECT_TRUE(box.mBody->getAffectedByGravity());
    EXPECT_EQ(box.mBody->getLinearVelocity(), Ogre::Vector3::ZERO);
    EXPECT_EQ(box.mBody->getAngularVelocity(), Ogre::Vector3::ZERO) << "no MotionPlus: no spin";
    EXPECT_EQ(box.mBody->getForce(), throwForce(box.mBody->getMass().getMassValue(), handAcceleration));
    EXPECT_EQ(handLines(), (Strings{"Zelvane: grabbed box", "Zelvane: released box"}));

    // Let go, it falls and comes to rest on the floor.
    frame();
    room.step(6);
    EXPECT_LT(box.mBody->getPosition().y, 10.0f);
    EXPECT_GT(box.mBody->getPosition().y, -0.5f);
    EXPECT_LT(box.mBody->getLinearVelocity().length(), 0.05f);
}

TEST_F(HandFixture, AnObjectCaughtWhileMovingStopsInTheHand)
{
    RoomObject& box = objectUnderPointer("box");
    box.mBody->setLinearVelocity(Ogre::Vector3(3, -2, 1));
    box.mBody->setAngularVelocity(Ogre::Vector3(0.5f, -0.3f, 0.2f));
    frame(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    EXPECT_EQ(box.mBody->getLinearVelocity(), Ogre::Vector3::ZERO);
    EXPECT_EQ(box.mBody->getAngularVelocity(), Ogre::Vector3::ZERO);
    const Ogre::Vector3 held = box.mBody->getPosition();
    const Ogre::Quaternion pose = box.mBody->getOrientation();
    // The physics step of the next frame moves and turns it no more (the pointer and the remote are still).
    roomFrame->frameStarted(kFrameSeconds);
    EXPECT_EQ(box.mBody->getPosition(), held);
    EXPECT_TRUE(sameTurn(box.mBody->getOrientation(), pose));
}

TEST_F(HandFixture, ReleaseWithMotionPlusSpinsTheObjectAtTheRemotesTurnRates)
{
    RoomObject& ball = objectUnderPointer("ball");
    remotes.current().sink->remoteMotionPlusDetected();
    frame(); // switched on: reports with the gyroscopes' rates from now on
    remotes.current().sink->remoteMotionPlusEnabled();
    const float rates[3] = {30, 60, -90}; // yaw, pitch, roll
    frame(0, {0, 0, 1}, rates);
    ASSERT_TRUE(pipeline->remote().motionPlusEnabled());
    frame(RemoteButtonB, {0, 0, 1}, rates);
    ASSERT_EQ(hand->heldNode(), ball.mNode);
    frame(0, {0, 0, 1}, rates);
    frame(RemoteButtonB, {0, 0, 1}, rates);
    // Face up, pointing at the screen, the camera unturned: the kit's rates turn the remote about its negative axes,
    // pitch about its -x (the room's +x), yaw about its -z (the room's -y), roll about its -y (the room's -z).
    const Ogre::Vector3 spin = ball.mBody->getAngularVelocity();
    const float toRadians = Ogre::Math::PI / 180;
    EXPECT_NEAR(spin.x, 60 * toRadians, 1e-5f) << "x from pitch";
    EXPECT_NEAR(spin.y, -30 * toRadians, 1e-5f) << "y from yaw";
    EXPECT_NEAR(spin.z, 90 * toRadians, 1e-5f) << "z from roll";
}

TEST_F(HandFixture, PickingTakesOnlyTheNearestObjectAlongTheRay)
{
    RoomObject& near = objectUnderPointer("box", 100);
    RoomObject& far = objectUnderPointer("ball", 200);
    click(RemoteButtonB);
    EXPECT_EQ(hand->heldNode(), near.mNode);
    EXPECT_FALSE(far.mNode->getShowBoundingBox());
}

TEST_F(HandFixture, AHeldObjectFollowsThePointerWithinItsPlaneFacingTheCamera)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    const Ogre::Vector3 anchor = hand->grabAnchor();
    const Ogre::Vector3 offset = anchor - hand->grabPoint();
    const Ogre::Vector3 view = camera->getDerivedDirection();
    const Ogre::Real xBefore = box.mBody->getPosition().x;
    for (int i = 0; i < 40; ++i)
    {
        dots = kDotsToTheSide;
        frame();
        const Ogre::Vector3 position = box.mBody->getPosition();
        EXPECT_NEAR((position - anchor).dotProduct(view), 0, 1e-3f) << "frame " << i;
        const Ogre::Vector3 taken = position - offset;
        const Ogre::Ray ray = pointerRay();
        EXPECT_LT((taken - ray.getPoint((taken - ray.getOrigin()).length())).length(), 1e-3f)
            << "the point taken is on the pointer's ray, frame " << i;
    }
    EXPECT_GT(std::abs(box.mBody->getPosition().x - xBefore), 5.0f) << "it went sideways";
}

TEST_F(HandFixture, TheGrabKeepsThePoseAndThePointTakenStaysUnderThePointer)
{
    // A box turned a little about the vertical, taken near its lower left corner rather than at its middle.
    RoomObject& box = objectUnderPointer("box");
    const Ogre::Vector3 half = box.mEntity->getBoundingBox().getHalfSize();
    const Ogre::Quaternion pose(Ogre::Degree(30), Ogre::Vector3::UNIT_Y);
    box.mBody->setOrientation(pose);
    box.mBody->setPosition(box.mBody->getPosition() + Ogre::Vector3(half.x * 0.6f, half.y * 0.5f, 0));
    frame();
    const Ogre::Vector3 start = box.mBody->getPosition();
    const Ogre::Quaternion before = pipeline->worldOrientation(camera->getDerivedOrientation());
    ASSERT_FALSE(sameTurn(before, pose)) << "the remote's world orientation is not the box's pose";

    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    frames(3);
    EXPECT_TRUE(sameTurn(box.mBody->getOrientation(), pose)) << "no turn at the grab";
    EXPECT_LT((box.mBody->getPosition() - start).length(), 1e-3f) << "no jump at the grab";
    // Taken where the ray entered its bounds: on the ray, on the near side of the box.
    const Ogre::Ray ray = pointerRay();
    const Ogre::Vector3 taken = hand->grabPoint();
    EXPECT_LT((taken - ray.getPoint((taken - ray.getOrigin()).length())).length(), 1e-2f);
    EXPECT_GT((start - taken).dotProduct(camera->getDerivedDirection()), 1.0f);
    EXPECT_GT((start - taken).length(), half.x * 0.5f) << "off its middle";

    // The remote rolls a quarter turn about its long axis: the box turns from its own pose by the remote's turn,
    // about the line of sight (the pointer moves too: the tracker undoes the roll on fixed dots).
    for (int i = 0; i < 5; ++i)
        frame(0, {1, 0, 0});
    const Ogre::Quaternion after = pipeline->worldOrientation(camera->getDerivedOrientation());
    const Ogre::Quaternion turn = after * before.Inverse();
    EXPECT_TRUE(sameTurn(box.mBody->getOrientation(), turn * pose));
    const Ogre::Vector3 sight = camera->getDerivedDirection();
    EXPECT_LT((turn * sight - sight).length(), 1e-4f) << "turned about the line of sight";
    Ogre::Radian angle;
    Ogre::Vector3 axis;
    turn.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle.valueDegrees(), 90, 0.5f);
}

TEST_F(HandFixture, AnObjectTakenFromInsideItsBoundsIsHeldByItsMiddle)
{
    // The pointer's ray starts (on the near plane) inside the box, whose middle lies on that ray a little further on:
    // the ray enters its bounds nowhere, and the box is held by where the ray passes its middle.
    RoomObject& box = objectUnderPointer("box", 1.9f);
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    const Ogre::Vector3 start = box.mBody->getPosition();
    for (int i = 0; i < 40; ++i)
    {
        dots = kDotsToTheSide;
        frame();
        const Ogre::Vector3 middle = box.mBody->getPosition();
        const Ogre::Ray ray = pointerRay();
        EXPECT_LT((middle - ray.getPoint((middle - ray.getOrigin()).length())).length(), 2e-3f) << "frame " << i;
    }
    EXPECT_GT((box.mBody->getPosition() - start).length(), 0.3f) << "it followed the pointer";
}

TEST_F(HandFixture, DepthChangeShiftsThePlaneAlongTheViewAndARayMissingItLeavesTheObject)
{
    // The camera at the origin looking along -Z.
    camera->setPosition(Ogre::Vector3::ZERO);
    camera->setOrientation(Ogre::Quaternion::IDENTITY);
    RoomObject& box = objectUnderPointer("box", 100);
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    const Ogre::Vector3 anchor = hand->grabAnchor();

    // The hand as the room's frame gives it what it follows, with the depth of our choice.
    auto moveAtDepth = [&](float depth)
    {
        HandFollows now = roomFrame->handFollows();
        now.smoothedDepth = depth;
        hand->follow(now);
        hand->moveHeldNode();
    };
    moveAtDepth(hand->grabDepth() - 10); // the remote came 10 units nearer the bar
    EXPECT_NEAR(box.mBody->getPosition().z, anchor.z - 10, 1e-4f);

    moveAtDepth(hand->grabDepth() + 10);
    EXPECT_NEAR(box.mBody->getPosition().z, anchor.z + 10, 1e-4f);

    // A plane behind the camera: no move at all this frame.
    const Ogre::Vector3 before = box.mBody->getPosition();
    moveAtDepth(hand->grabDepth() + 1000);
    EXPECT_EQ(box.mBody->getPosition(), before);
}

TEST_F(HandFixture, MinusLocksAndUnlocksTheHeldOrientation)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonMinus);
    EXPECT_FALSE(hand->orientationLocked()) << "nothing held: Minus does nothing";

    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    const Ogre::Quaternion atGrab = pipeline->worldOrientation(camera->getDerivedOrientation());
    const Ogre::Quaternion pose = box.mBody->getOrientation();
    // What it turns to, unlocked, for the remote's world orientation now.
    auto following = [&]
    { return pipeline->worldOrientation(camera->getDerivedOrientation()) * atGrab.Inverse() * pose; };

    click(RemoteButtonMinus);
    EXPECT_TRUE(hand->orientationLocked());
    EXPECT_EQ(hand->lockedOrientation(), pose);
    // The remote rolls onto its side: the locked object keeps its orientation.
    for (int i = 0; i < 5; ++i)
        frame(0, {1, 0, 0});
    ASSERT_FALSE(sameTurn(following(), pose));
    EXPECT_EQ(box.mBody->getOrientation(), pose);

    click(RemoteButtonMinus);
    EXPECT_FALSE(hand->orientationLocked());
    EXPECT_TRUE(sameTurn(box.mBody->getOrientation(), following()))
        << "unlocked, it follows the remote's turn since the grab again";
}

TEST_F(HandFixture, WhileLockedEachObjectTakenKeepsItsOwnPose)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    click(RemoteButtonMinus);
    ASSERT_TRUE(hand->orientationLocked());
    click(RemoteButtonB); // let go, still locked
    ASSERT_EQ(hand->heldNode(), nullptr);
    ASSERT_TRUE(hand->orientationLocked());
    box.mBody->setPosition(Ogre::Vector3(0, 500, 0)); // out of the way

    // The next object, turned its own way, is taken while the lock is on.
    RoomObject& ball = objectUnderPointer("ball");
    const Ogre::Quaternion pose(Ogre::Degree(70), Ogre::Vector3(1, 1, 0).normalisedCopy());
    ball.mBody->setOrientation(pose);
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), ball.mNode);
    EXPECT_TRUE(sameTurn(hand->lockedOrientation(), pose));
    for (int i = 0; i < 5; ++i)
        frame(0, {1, 0, 0}); // the remote rolls: a locked object does not
    EXPECT_TRUE(sameTurn(ball.mBody->getOrientation(), pose));

    // Hand mode while locked: the remote's model keeps the pose it appears in.
    click(RemoteButtonTwo);
    ASSERT_NE(hand->virtualRemote(), nullptr);
    EXPECT_TRUE(sameTurn(hand->lockedOrientation(), hand->virtualRemote()->mBody->getOrientation()));
}

TEST_F(HandFixture, AfterAddTheFirstBOnlyClearsTheHoldingFlag)
{
    RoomObject& box = objectUnderPointer("box");
    hand->objectAdded(); // the inventory's Add
    click(RemoteButtonB);
    EXPECT_FALSE(hand->holding());
    EXPECT_EQ(hand->heldNode(), nullptr);
    click(RemoteButtonB);
    EXPECT_EQ(hand->heldNode(), box.mNode);
}

TEST_F(HandFixture, TwoWhileHoldingDropsWithoutAThrowAndHoldsTheVirtualRemote)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    box.mBody->setLinearVelocity(Ogre::Vector3(1, 2, 3));
    frame(0, {0.5f, 0.5f, 1});
    frame(RemoteButtonTwo, {0.5f, 0.5f, 1});

    EXPECT_TRUE(box.mBody->getAffectedByGravity());
    EXPECT_FALSE(box.mNode->getShowBoundingBox());
    EXPECT_EQ(box.mBody->getLinearVelocity(), Ogre::Vector3(1, 2, 3)) << "dropped, not thrown";
    EXPECT_EQ(box.mBody->getForce(), Ogre::Vector3::ZERO);

    EXPECT_TRUE(hand->handMode());
    EXPECT_EQ(inventoryShown, (std::vector<bool>{false}));
    ASSERT_NE(hand->virtualRemote(), nullptr);
    EXPECT_EQ(hand->heldNode(), hand->virtualRemote()->mNode);
    EXPECT_EQ(hand->heldNode()->getName(), kVirtualRemoteName);
    EXPECT_TRUE(hand->holding());
    EXPECT_EQ(hand->grabAnchor(), Ogre::Vector3(0, 50, 0));
    EXPECT_FALSE(hand->virtualRemote()->mBody->getAffectedByGravity());
    EXPECT_EQ(handLines(), (Strings{"Zelvane: grabbed box", "Zelvane: hand mode on", "Zelvane: released box"}));

    // In hand mode B only clicks the GUI, and the remote's model follows the pointer.
    calls.calls.clear();
    click(RemoteButtonB);
    EXPECT_EQ(guiButtons(), (Strings{"down", "up"}));
    EXPECT_EQ(hand->heldNode(), hand->virtualRemote()->mNode);
    point(kDotsToTheSide, 20);
    EXPECT_NE(hand->virtualRemote()->mBody->getPosition(), Ogre::Vector3(0, 50, 0));
}

TEST_F(HandFixture, TwoOneTwoReplacesTheVirtualRemote)
{
    click(RemoteButtonTwo);
    ASSERT_NE(hand->virtualRemote(), nullptr);
    click(RemoteButtonTwo); // already in hand mode
    EXPECT_EQ(inventoryShown, (std::vector<bool>{false}));

    click(RemoteButtonOne);
    EXPECT_FALSE(hand->handMode());
    EXPECT_FALSE(hand->holding());
    EXPECT_EQ(hand->heldNode(), nullptr);
    EXPECT_EQ(hand->virtualRemote(), nullptr);
    EXPECT_FALSE(scene->hasEntity("wii"));
    ASSERT_TRUE(scene->hasSceneNode("wii")) << "the model's node stays, empty";
    EXPECT_EQ(scene->getSceneNode("wii")->numAttachedObjects(), 0u);
    click(RemoteButtonOne); // already out of hand mode
    EXPECT_EQ(inventoryShown, (std::vector<bool>{false, true}));

    click(RemoteButtonTwo);
    ASSERT_NE(hand->virtualRemote(), nullptr);
    EXPECT_EQ(scene->getSceneNode("wii"), hand->virtualRemote()->mNode);
    EXPECT_EQ(hand->heldNode(), hand->virtualRemote()->mNode);
    EXPECT_EQ(hand->virtualRemote()->mNode->numAttachedObjects(), 2u) << "entity and body on the fresh node";
    EXPECT_EQ(handLines(), (Strings{"Zelvane: hand mode on", "Zelvane: hand mode off", "Zelvane: hand mode on"}));
    frames(3); // the fresh model is turned and moved through the held node
}

TEST_F(HandFixture, WithoutARemoteModelHandModeHoldsNothing)
{
    gCatalogue.clear();
    addEntry("box", "box.mesh", "box.mass");
    hand->objectAdded();
    click(RemoteButtonTwo);
    EXPECT_TRUE(hand->handMode());
    EXPECT_EQ(hand->virtualRemote(), nullptr);
    EXPECT_EQ(hand->heldNode(), nullptr);
    EXPECT_FALSE(hand->holding());
    click(RemoteButtonOne);
    EXPECT_FALSE(hand->handMode());
}

TEST_F(HandFixture, AHeldObjectPushesWhatItTouches)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    RoomObject& ball = objectUnderPointer("ball", 400);
    // Across the held box's side, so that their surfaces cross.
    const Ogre::Real halfWidth = box.mEntity->getBoundingBox().getHalfSize().x;
    ball.mBody->setPosition(box.mBody->getPosition() + Ogre::Vector3(halfWidth, 0, 0));
    frame(0, {0, 0, 1.6f}); // the hand moves: a push
    const Ogre::Vector3 push = pipeline->handAcceleration();
    ASSERT_GT(push.length(), 0.1f);
    const Ogre::Vector3 before = ball.mBody->getPosition();
    roomFrame->frameStarted(kFrameSeconds);
    const Ogre::Vector3 moved = ball.mBody->getPosition() - before;
    EXPECT_GT(moved.length(), 0);
    EXPECT_GT(moved.normalisedCopy().dotProduct(push.normalisedCopy()), 0.5f) << "pushed the hand's way";
}

/// The room of a person who turned the remote's rumble off.
struct QuietHandFixture : HandFixture
{
    QuietHandFixture() : HandFixture(false) {}
};

/// Pointer dots `pixels` camera pixels to the side of the middle: the pointer goes right, the held box along +x.
std::vector<std::pair<int, int>> dotsMovedBy(int pixels)
{
    return {{kDotsAtMiddle[0].first - pixels, 380}, {kDotsAtMiddle[1].first - pixels, 380}};
}

TEST_F(HandFixture, TheRemoteTicksWhenItTakesAnObjectAndKnocksWhenTheHeldObjectStrikesSomethingFast)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{kGrabRumbleSeconds}));

    // Carried slowly (a camera pixel a frame, about 20 units a second) into a ball: it touches, no knock.
    const Ogre::Vector3 start = box.mBody->getPosition();
    RoomObject& ball = objectUnderPointer("ball", 400);
    ball.mBody->setPosition(start + Ogre::Vector3(10, 0, 0));
    for (int pixels = 1; pixels <= 60; ++pixels)
    {
        dots = dotsMovedBy(pixels);
        frame();
    }
    point(dots, 40);
    ASSERT_GT(box.mBody->getPosition().x, start.x + 12) << "the box went through the ball";
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{kGrabRumbleSeconds}));

    // Swung at once into it again: a knock, once, however long they overlap.
    const Ogre::Vector3 here = box.mBody->getPosition();
    ball.mBody->setPosition(here + Ogre::Vector3(10, 0, 0));
    point(dotsMovedBy(120));
    ASSERT_GT(box.mBody->getPosition().x, here.x + 12) << "the box went through the ball again";
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{kGrabRumbleSeconds, kStrikeRumbleSeconds}));
}

TEST_F(HandFixture, AwayFromTheWindowTheMotorStopsAndStaysStill)
{
    RoomObject& box = objectUnderPointer("box");
    roomFrame->focusChanged(false);
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{0})) << "stopped at once";
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    click(RemoteButtonB);
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{0}));

    roomFrame->focusChanged(true);
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    EXPECT_EQ(remotes.current().rumbles, (std::vector<double>{0, kGrabRumbleSeconds}));
}

TEST_F(QuietHandFixture, WithRumbleOffTheMotorNeverRuns)
{
    RoomObject& box = objectUnderPointer("box");
    click(RemoteButtonB);
    ASSERT_EQ(hand->heldNode(), box.mNode);
    RoomObject& ball = objectUnderPointer("ball", 400);
    ball.mBody->setPosition(box.mBody->getPosition() + Ogre::Vector3(10, 0, 0));
    point(dotsMovedBy(120));
    EXPECT_TRUE(remotes.current().rumbles.empty());
}
