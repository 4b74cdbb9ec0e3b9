#include "tests/remote/RemoteFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Strings = std::vector<std::string>;

// A pipeline over ManualSources, connected for a 1024 x 768 window.
struct PipelineFixture : ::testing::Test
{
    void SetUp() override
    {
        pipeline = std::make_unique<RemotePipeline>(remotes.factory(), text, gui, [this] { return askRetry(); });
        ASSERT_TRUE(pipeline->connectRemote(1024, 768));
        log.calls.clear();
    }

    bool askRetry()
    {
        ++questions;
        return retryAnswer;
    }
    RemoteFrameResult frame(float dt = 0.016f, int width = 1024, int height = 768)
    {
        RemoteFrameInput input;
        input.timeSinceLastFrame = dt;
        input.windowWidth = width;
        input.windowHeight = height;
        return pipeline->frameEnded(input, actions);
    }
    ManualSource& source() { return remotes.current(); }

    ManualRemotes remotes;
    CallLog log;
    RecordingText text{log};
    RecordingGui gui{log};
    RecordingActions actions{log};
    bool retryAnswer = true;
    int questions = 0;
    std::unique_ptr<RemotePipeline> pipeline;
};
} // namespace

TEST_F(PipelineFixture, ConnectionConfiguresLedsReportTypeAndTracker)
{
    EXPECT_EQ(source().ledWrites, (std::vector<unsigned>{0x0E}));
    EXPECT_EQ(pipeline->remote().reportType(), ReportType::IN_BUTTONS_ACCEL_IR);
    const IrTracker& tracker = pipeline->tracker();
    EXPECT_EQ(tracker.aspect, 0);
    EXPECT_EQ(tracker.offset[1], 110);
    EXPECT_EQ(tracker.vres[0], 1023);
    EXPECT_EQ(tracker.vres[1], 767);
}

// A window made larger after the connection: the pointer must reach its new far corner, where the pick ray (which
// reads the window's size every frame) also looks.
TEST_F(PipelineFixture, PointerCoversTheWindowAfterAResize)
{
    const std::vector<std::pair<int, int>> farCorner = {{211, 700}, {261, 700}}; // near the screen box's corner
    for (int i = 0; i < 200; ++i)
    {
        source().report(0, 0, 0, 1, farCorner);
        frame(0.016f, 1600, 1200);
    }
    EXPECT_EQ(pipeline->tracker().vres[0], 1599);
    EXPECT_EQ(pipeline->tracker().vres[1], 1199);
    EXPECT_EQ(pipeline->windowWidth(), 1600);
    EXPECT_GT(pipeline->pointerX(), 1550.0f) << "near the new right edge, not stopped at the old one (1023)";
    EXPECT_GT(pipeline->pointerY(), 1150.0f);

    frame(0.016f, 800, 600);
    EXPECT_EQ(pipeline->tracker().vres[0], 799) << "and a smaller one again";
}

TEST_F(PipelineFixture, RetryQuestionUntilARemoteAnswersOrCancel)
{
    remotes.failuresForNext = 2;
    RemotePipeline second(remotes.factory(), text, gui, [this] { return askRetry(); });
    EXPECT_TRUE(second.connectRemote(640, 480));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(remotes.current().opens, 3);

    remotes.failuresForNext = 1;
    retryAnswer = false;
    RemotePipeline third(remotes.factory(), text, gui, [this] { return askRetry(); });
    EXPECT_FALSE(third.connectRemote(640, 480));
    EXPECT_EQ(questions, 3);
}

TEST_F(PipelineFixture, PressAndReleaseInOneFrameAreBothHandledPressFirst)
{
    source().report(RemoteButtonA);
    source().report(0);
    const RemoteFrameResult result = frame();
    EXPECT_EQ(eventNames(result), (Strings{"A pressed", "A released"}));
    EXPECT_EQ(log.calls[0], "down");
    EXPECT_EQ(log.calls[1], "up");
    EXPECT_TRUE(eventNames(frame()).empty()) << "each edge is handled once";
}

TEST_F(PipelineFixture, DispatchFollowsTheTableOrder)
{
    std::uint16_t all = 0;
    for (std::uint16_t bit : kButtonBits)
        all = static_cast<std::uint16_t>(all | bit);
    source().report(all);
    RemoteFrameResult result = frame();
    EXPECT_EQ(eventNames(result),
              (Strings{"Up pressed", "Down pressed", "Left pressed", "Right pressed", "A pressed", "B pressed",
                       "Minus pressed", "Plus pressed", "One pressed", "Two pressed", "Home pressed"}));
    const Strings actionsInOrder(log.calls.begin(), log.calls.begin() + 6);
    EXPECT_EQ(actionsInOrder,
              (Strings{"down", "down", "grabOrRelease", "toggleOrientationLock", "leaveHandMode", "enterHandMode"}));
    EXPECT_TRUE(pipeline->moveForward() && pipeline->moveBack() && pipeline->moveLeft() && pipeline->moveRight());

    log.calls.clear();
    source().report(0);
    result = frame();
    EXPECT_EQ(eventNames(result),
              (Strings{"Up released", "Down released", "Left released", "Right released", "A released", "B released",
                       "Minus released", "Plus released", "One released", "Two released", "Home released"}));
    EXPECT_EQ(Strings(log.calls.begin(), log.calls.begin() + 2), (Strings{"up", "up"}));
    EXPECT_FALSE(pipeline->moveForward() || pipeline->moveBack() || pipeline->moveLeft() || pipeline->moveRight());
}

TEST_F(PipelineFixture, CrossPadMovesHalfAUnitPerFrame)
{
    struct Case
    {
        std::uint16_t buttons;
        Ogre::Vector3 move;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {RemoteButtonUp, {0, 0, -0.5f}},
        {RemoteButtonDown, {0, 0, 0.5f}},
        {RemoteButtonUp | RemoteButtonDown, {0, 0, -0.5f}},
        {RemoteButtonLeft | RemoteButtonRight, {-0.5f, 0, 0}},
        {RemoteButtonRight | RemoteButtonDown, {0.5f, 0, 0.5f}},
    };
    for (const Case& c : cases)
    {
        source().report(c.buttons);
        EXPECT_EQ(frame().cameraMove, c.move) << c.buttons;
    }

    source().report(RemoteButtonUp);
    Ogre::Vector3 total = Ogre::Vector3::ZERO;
    for (int i = 0; i < 60; ++i)
        total += frame(i % 2 ? 0.004f : 0.1f).cameraMove;
    EXPECT_FLOAT_EQ(total.z, -30.0f) << "60 frames, whatever the frame time";
}

TEST_F(PipelineFixture, PointerClosesTwentyPercentPerFrame)
{
    // Dots whose mirrored average is (792, 704): the box's far corner, pointer (1023, 767).
    source().report(0, 0, 0, 1, {{1024 - 782, 704}, {1024 - 802, 704}});
    frame(); // the dots reach the snapshot
    auto distance = [&] { return std::hypot(1023.0f - gui.lastX, 767.0f - gui.lastY); };
    const float start = std::hypot(1023.0f, 767.0f);
    for (int i = 1; i <= 21; ++i)
    {
        frame();
        EXPECT_EQ(gui.lastX, pipeline->pointerX());
        if (i == 20)
        {
            EXPECT_GT(distance(), 0.01f * start) << "not yet within 1 % after 20 frames";
        }
    }
    EXPECT_LT(distance(), 0.01f * start) << "within 1 % after 21 frames";

    source().report(0, 0, 0, 1, {{500, 500}});
    frame(); // the single dot reaches the snapshot
    const int positionsBefore = gui.positions;
    const float x = pipeline->pointerX();
    frame();
    frame();
    EXPECT_EQ(pipeline->pointerX(), x) << "one dot: the pointer keeps its place";
    EXPECT_EQ(gui.positions, positionsBefore + 2) << "and is still injected every frame";
}

TEST_F(PipelineFixture, PointerStartsAtTheTopLeft)
{
    frame();
    EXPECT_EQ(gui.lastX, 0.0f);
    EXPECT_EQ(gui.lastY, 0.0f);
}

TEST_F(PipelineFixture, TextLinesShowLastFramesAccelerationAndMotionPlusState)
{
    source().report(0, 0, 0.3f, 0.9f);
    source().report(0, 0, 0.3f, 0.9f); // a second reading in the band renews the estimate
    frame();
    EXPECT_EQ(text.lines["accelX"], "X: 0.000000") << "the first frame shows the starting value";
    EXPECT_EQ(text.lines["debugtxt"], "NoMotionPlus");
    const Ogre::Vector3 a = pipeline->handAcceleration();
    frame();
    char expected[64];
    std::snprintf(expected, sizeof expected, "Y: %f", static_cast<double>(a.y));
    EXPECT_EQ(text.lines["accelY"], expected);
    const Strings lineOrder(log.calls.end() - 4, log.calls.end());
    EXPECT_EQ(lineOrder[0].substr(0, 11), "text accelX");
    EXPECT_EQ(lineOrder[1].substr(0, 11), "text accelY");
    EXPECT_EQ(lineOrder[2].substr(0, 11), "text accelZ");
    EXPECT_EQ(lineOrder[3], "text debugtxt=NoMotionPlus");
    EXPECT_EQ(source().ledWrites.back(), 0x0Eu) << "the LEDs keep what the connection set";
}

TEST_F(PipelineFixture, MotionPlusIsSwitchedOnThenTurnsTheRemoteWhileMoving)
{
    source().report(0); // tells the connection's LED change, so the detection comes alone
    source().sink->remoteMotionPlusDetected();
    frame();
    EXPECT_EQ(text.lines["debugtxt"], "NoMotionPlusEnabled");
    EXPECT_EQ(source().motionPlusRequests, 1);
    EXPECT_EQ(pipeline->remote().reportType(), ReportType::IN_BUTTONS_ACCEL_IR_EXT);
    frame();
    EXPECT_EQ(source().motionPlusRequests, 2) << "asked again every frame until it answers";

    source().sink->remoteMotionPlusEnabled();
    const float rates[3] = {90, 0, 0}; // yaw 90 degrees per second
    source().report(0, 0, 0, 1, {}, rates);
    source().report(0, 0, 0, 1, {}, rates);
    frame(); // snapshot refreshed; the estimate is current
    EXPECT_EQ(text.lines["debugtxt"], "MotionPlus");
    EXPECT_EQ(source().ledWrites.back(), 0x0Eu);
    const Ogre::Quaternion resting = pipeline->remoteOrientation();

    source().report(0, 0, 0, 2.0f, {}, rates); // moving: outside the band, the estimate goes stale
    frame(0.5f);
    EXPECT_EQ(source().ledWrites.back(), 0x0Fu);
    const Ogre::Vector3 turned = pipeline->remoteOrientation() * Ogre::Vector3::UNIT_X;
    EXPECT_NEAR(turned.x, std::cos(Ogre::Math::PI / 4), 1e-5f) << "45 degrees in half a second";
    EXPECT_NE(pipeline->remoteOrientation(), resting);
}

TEST_F(PipelineFixture, MotionPlusDetectedWithButtonsInOneNoticeIsActivatedOnTheKitThread)
{
    wiimote_state state;
    state.buttons = RemoteButtonA;
    source().report(0);                        // tells the connection's LED change
    source().sink->remoteMotionPlusDetected(); // the kit learns of it; the mask keeps it from the handler
    pipeline->onRemoteChange(pipeline->remote(), RemoteMotionPlusDetected | RemoteButtonsChanged, state);
    EXPECT_EQ(source().motionPlusRequests, 1);
    EXPECT_EQ(pipeline->remote().reportType(), ReportType::IN_BUTTONS_ACCEL_IR_EXT);
    EXPECT_EQ(eventNames(frame()), (Strings{"A pressed"}));
}

TEST_F(PipelineFixture, NothingHappensWhileDisconnected)
{
    pipeline->remote().disconnect();
    const RemoteFrameResult result = frame();
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(gui.positions, 0);
}

TEST_F(PipelineFixture, LossIsHandedToTheNextFrame)
{
    source().report(RemoteButtonUp);
    frame();
    ASSERT_TRUE(pipeline->moveForward());
    ManualSource* lost = &source();
    wiimote* lostRemote = &pipeline->remote();

    lost->sink->remoteConnectionLost(); // on the kit's thread
    EXPECT_TRUE(pipeline->lossPending());
    EXPECT_EQ(&pipeline->remote(), lostRemote) << "the render thread still owns the old remote";

    remotes.failuresForNext = 1; // the new remote needs one retry
    const RemoteFrameResult result = frame(0.016f, 640, 480);
    EXPECT_TRUE(result.connected);
    EXPECT_FALSE(pipeline->lossPending());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(remotes.sources.size(), 2u);
    EXPECT_EQ(source().ledWrites, (std::vector<unsigned>{0x0E}));
    EXPECT_EQ(pipeline->tracker().vres[0], 639) << "configured for the window at reconnection";
    EXPECT_EQ(eventNames(result), (Strings{"Up released"})) << "buttons held at the loss are let go";
    EXPECT_FALSE(pipeline->moveForward());
}

TEST_F(PipelineFixture, CancelledAfterALossEndsTheRun)
{
    source().sink->remoteConnectionLost();
    remotes.failuresForNext = 1;
    retryAnswer = false;
    const RemoteFrameResult result = frame();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.connected);
    EXPECT_TRUE(log.calls.empty());
}

// The desk's box reaches the tracker at connection and stays through later frames: with the bar below a 16:9
// screen the pointer covers a wide window, top to bottom.
TEST_F(PipelineFixture, TheDesksBarAndScreenReachTheTracker)
{
    RemotePipeline wide(remotes.factory(), text, gui, [this] { return askRetry(); });
    wide.setPointerBox({BarPosition::Below, ScreenShape::Box16x9});
    ASSERT_TRUE(wide.connectRemote(1920, 1080));
    EXPECT_EQ(wide.tracker().aspect, 1);
    EXPECT_EQ(wide.tracker().offset[1], kIrBarBelowOffset16x9);
    EXPECT_EQ(wide.tracker().vres[0], 1919);

    // Fed from the snapshot the frame before refreshed, so each report takes two frames.
    auto show = [&](const std::vector<std::pair<int, int>>& dots)
    {
        RemoteFrameInput input;
        input.timeSinceLastFrame = 0.016f;
        input.windowWidth = 1920;
        input.windowHeight = 1080;
        remotes.current().report(0, 0, 0, 1, dots);
        wide.frameEnded(input, actions);
        wide.frameEnded(input, actions);
        return std::make_pair(wide.tracker().x, wide.tracker().y);
    };
    // Raw camera x is mirrored: the box's top-left corner (182, 114) is seen at 1024 - 182.
    EXPECT_EQ(show({{1024 - 157, 114}, {1024 - 207, 114}}), std::make_pair(0, 0));
    show({});
    EXPECT_EQ(show({{1024 - 817, 484}, {1024 - 867, 484}}), std::make_pair(1919, 1079));
}
