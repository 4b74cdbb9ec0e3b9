// The mouse as the remote, with the real kit, tracker, pipeline and room's frame in the loop (over the headless
// room): what the room makes of the mouse hand's reports is what the person meant.

#include "tests/frame/RoomFrameRig.h"

#include "frame/RoomFrame.h"
#include "remote/mouse/MouseAim.h"
#include "remote/mouse/MouseRemote.h"
#include "remote/trace/ReplaySource.h"
#include "remote/trace/TraceRecorder.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
/// The GUI pointer at each button-down, to see where a click lands.
class ClickGui : public GuiMouseSink
{
public:
    void injectMousePosition(float x, float y) override
    {
        lastX = x;
        lastY = y;
    }
    void injectMouseButtonDown(GuiMouseButton) override { downs.push_back({lastX, lastY}); }
    void injectMouseButtonUp(GuiMouseButton) override { ++ups; }
    float lastX = 0;
    float lastY = 0;
    std::vector<std::pair<float, float>> downs;
    int ups = 0;
};

/// The room that the mouse hands of a test run in, with the camera at the origin looking along -Z; each hand makes
/// its own room's frame (`makeFrame`).
struct MouseRoom : ::testing::Test, zelvane::test::RoomFrameRig
{
};
struct MouseAim : MouseRoom
{
};
struct MouseHand : MouseRoom
{
};

/// A room's frame whose remote is a mouse hand, driven frame by frame as the program drives it.
struct MouseRig
{
    MouseRig(MouseRoom& room, int width, int height, std::shared_ptr<TraceRecorder> recorder = nullptr)
        : width(width), height(height), hand(std::make_shared<MouseRemote>(std::move(recorder)))
    {
        std::shared_ptr<MouseRemote> h = hand;
        RoomFrameSetup setup;
        setup.makeRemote = [h] { return std::make_unique<wiimote>(MouseRemote::makeSource(h)); };
        setup.askRetry = [] { return false; };
        setup.text = &text;
        setup.guiMouse = &gui;
        setup.mouseHand = hand;
        setup.frameTime = frameTime;
        frame = room.makeFrame(std::move(setup), width, height);
        pipeline = &frame->pipeline();
    }

    /// One frame: physics, then the room's work with the mouse as given (the room fills in the window, times and
    /// shown pointer).
    RemoteFrameResult step(const MouseHandInput& input)
    {
        frame->frameStarted(frameTime);
        RoomFrameInput frameInput;
        frameInput.seconds = frameTime;
        frameInput.windowWidth = width;
        frameInput.windowHeight = height;
        frameInput.mouse = &input;
        RemoteFrameResult result = frame->frameEnded(frameInput).remote;
        events.push_back(eventNames(result));
        return result;
    }
    /// The mouse resting at (x, y) for `count` frames.
    void rest(int x, int y, int count, unsigned down = 0)
    {
        for (int i = 0; i < count; ++i)
            step(at(x, y, down));
    }
    /// The mouse at (x, y) with these controls pressed and let go within the frame, there.
    static MouseHandInput tapped(int x, int y, std::initializer_list<unsigned> controls)
    {
        MouseHandInput input = at(x, y);
        for (unsigned control : controls)
        {
            input.edges.push_back({control, true, x, y});
            input.edges.push_back({control, false, x, y});
        }
        return input;
    }
    static MouseHandInput at(int x, int y, unsigned down = 0)
    {
        MouseHandInput input;
        input.x = x;
        input.y = y;
        input.down = down;
        return input;
    }
    /// Every event of every frame so far, in order.
    std::vector<std::string> allEvents() const
    {
        std::vector<std::string> all;
        for (const auto& names : events)
            all.insert(all.end(), names.begin(), names.end());
        return all;
    }

    int width;
    int height;
    float frameTime = 1.0f / 60.0f;
    std::shared_ptr<MouseRemote> hand;
    CallLog textLog;
    RecordingText text{textLog};
    ClickGui gui;
    std::unique_ptr<RoomFrame> frame;
    RemotePipeline* pipeline = nullptr;
    std::vector<std::vector<std::string>> events;
};

struct Pixel
{
    int x;
    int y;
};

/// Corners, centre, edge middles and a few points between, of a window.
std::vector<Pixel> tablePoints(int width, int height)
{
    const int r = width - 1, b = height - 1;
    return {{0, 0},         {r, 0},          {0, b},          {r, b}, {width / 2, height / 2}, {width / 2, 0},
            {width / 2, b}, {0, height / 2}, {r, height / 2}, {1, 1}, {r - 1, b - 1},          {width / 3, height / 4},
            {517, 389},     {r / 7, b / 5}};
}

/// The tracker's pointer for a pair of mirrored camera points (level remote), or false when its box refuses them.
bool trackerAnswer(int vresX, int vresY, int mirroredX, int y, int& outX, int& outY)
{
    IrTracker tracker{};
    setScreen4x3(&tracker);
    tracker.vres[0] = vresX;
    tracker.vres[1] = vresY;
    tracker.dots[0].visible = tracker.dots[1].visible = 1;
    tracker.dots[0].rx = tracker.dots[1].rx = static_cast<std::int16_t>(mirroredX);
    tracker.dots[0].ry = tracker.dots[1].ry = static_cast<std::int16_t>(y);
    tracker.x = tracker.y = -1;
    updateIrTracker(&tracker);
    outX = tracker.x;
    outY = tracker.y;
    return tracker.x >= 0;
}
} // namespace

// The inverse of the tracker: for 1024x768 and 1280x1024, corners, centre, edges and points between, the tracker
// (through the kit and the pipeline) reports the mouse's pixel to within its grid, the nearest value it can
// report, at the normal depth.
TEST_F(MouseAim, TrackerReportsTheMousePixelTable)
{
    for (const Pixel window : {Pixel{1024, 768}, Pixel{1280, 1024}})
    {
        // Every value the tracker can report along each axis, from the tracker itself.
        std::vector<int> reachableX, reachableY;
        for (int px = 0; px < 1100; ++px)
        {
            int x = 0, y = 0;
            if (trackerAnswer(window.x - 1, window.y - 1, px, 500, x, y))
                reachableX.push_back(x);
        }
        for (int py = 0; py < 768; ++py)
        {
            int x = 0, y = 0;
            if (trackerAnswer(window.x - 1, window.y - 1, 500, py, x, y))
                reachableY.push_back(y);
        }
        auto nearestError = [](const std::vector<int>& reachable, int wanted)
        {
            int best = 1 << 30;
            for (int v : reachable)
                best = std::min(best, std::abs(v - wanted));
            return best;
        };

        for (const Pixel p : tablePoints(window.x, window.y))
        {
            SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y) + " at " + std::to_string(p.x) +
                         "," + std::to_string(p.y));
            MouseRig rig(*this, window.x, window.y);
            rig.rest(p.x, p.y, 2);
            const IrTracker& tracker = rig.pipeline->tracker();
            EXPECT_EQ(tracker.numDots, 2);
            EXPECT_EQ(std::abs(tracker.x - p.x), nearestError(reachableX, p.x));
            EXPECT_EQ(std::abs(tracker.y - p.y), nearestError(reachableY, p.y));
            EXPECT_LE(std::abs(tracker.x - p.x), 1);
            EXPECT_LE(std::abs(tracker.y - p.y), 1);
            EXPECT_EQ(tracker.x, rig.hand->aimedX());
            EXPECT_EQ(tracker.y, rig.hand->aimedY());
            EXPECT_FLOAT_EQ(tracker.z, 1023.0f - 2 * MouseRemote::kNormalHalfSpacing);
            const bool corner = (p.x == 0 || p.x == window.x - 1) && (p.y == 0 || p.y == window.y - 1);
            if (corner)
            {
                EXPECT_EQ(tracker.x, p.x);
                EXPECT_EQ(tracker.y, p.y);
            }
        }
    }
}

// With the remote rolled the dots are turned so that the tracker, cancelling the roll, still reports the pixel;
// near a corner where a turned dot would leave the image the dots come closer instead. Where even their middle
// would lie outside the image no dots can reach the pixel (nor could a real remote's): the dots stay in the image.
TEST_F(MouseAim, RolledRemoteStillPointsAtThePixel)
{
    const int vresX = 1023, vresY = 767;
    int reached = 0;
    for (float roll : {-60.0f, -17.5f, 0.25f, 30.0f, 89.0f})
    {
        for (const Pixel p : tablePoints(1024, 768))
        {
            SCOPED_TRACE("roll " + std::to_string(roll) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
            const IrPairAim aim = aimIrPair(p.x, p.y, MouseRemote::kNormalHalfSpacing, roll, vresX, vresY);
            IrTracker tracker{};
            setScreen4x3(&tracker);
            tracker.vres[0] = vresX;
            tracker.vres[1] = vresY;
            tracker.roll = roll;
            for (int i = 0; i < 2; ++i)
            {
                ASSERT_TRUE(aim.dots[i].visible);
                EXPECT_GE(aim.dots[i].rawX, 0);
                EXPECT_LE(aim.dots[i].rawX, 1023);
                EXPECT_GE(aim.dots[i].rawY, 0);
                EXPECT_LE(aim.dots[i].rawY, 767);
                tracker.dots[i].visible = 1;
                tracker.dots[i].rx = static_cast<std::int16_t>(1024 - aim.dots[i].rawX);
                tracker.dots[i].ry = static_cast<std::int16_t>(aim.dots[i].rawY);
            }
            updateIrTracker(&tracker);
            EXPECT_EQ(tracker.x, aim.pointerX);
            EXPECT_EQ(tracker.y, aim.pointerY);
            EXPECT_LE(aim.halfSpacing, MouseRemote::kNormalHalfSpacing);

            // Where the camera must see the dots' middle: the aimed point in the tracker's view, turned back.
            const double angle = roll * M_PI / 180.0;
            const double mx = 232.0 + p.x * 560.0 / vresX - 512.0, my = 284.0 + p.y * 420.0 / vresY - 384.0;
            const double cameraX = std::cos(angle) * mx + std::sin(angle) * my + 512.0;
            const double cameraY = -std::sin(angle) * mx + std::cos(angle) * my + 384.0;
            if (cameraX < 2 || cameraX > 1023 || cameraY < 1 || cameraY > 766)
                continue;
            ++reached;
            EXPECT_LE(std::abs(tracker.x - p.x), 2);
            EXPECT_LE(std::abs(tracker.y - p.y), 2);
            EXPECT_NEAR(tracker.distance, 2.0f * aim.halfSpacing, 2.5f);
            if (roll == 0.25f)
            {
                EXPECT_EQ(aim.halfSpacing, MouseRemote::kNormalHalfSpacing);
            }
        }
    }
    EXPECT_GT(reached, 50);
}

// The wheel moves the hand in depth by 16 units a notch, within what the camera sees anywhere in the box.
TEST_F(MouseHand, WheelChangesTheDepthWithinTheCamerasView)
{
    MouseRig rig(*this, 1024, 768);
    rig.rest(0, 0, 2);
    EXPECT_FLOAT_EQ(rig.pipeline->tracker().z, 843.0f);
    MouseHandInput nearer = MouseRig::at(0, 0);
    nearer.wheelSteps = 3;
    rig.step(nearer);
    rig.rest(0, 0, 1);
    EXPECT_FLOAT_EQ(rig.pipeline->tracker().z, 843.0f - 48.0f) << "three notches away: dots 48 pixels further apart";
    for (const Pixel p : {Pixel{0, 0}, Pixel{1023, 767}})
    {
        nearer = MouseRig::at(p.x, p.y);
        nearer.wheelSteps = 100;
        rig.step(nearer);
        rig.rest(p.x, p.y, 1);
        EXPECT_FLOAT_EQ(rig.pipeline->tracker().z, 1023.0f - 2 * MouseRemote::kMaxHalfSpacing);
        EXPECT_EQ(rig.pipeline->tracker().numDots, 2) << "both dots stay in the image at the box's edge";
        EXPECT_EQ(rig.pipeline->tracker().x, p.x);
    }
    MouseHandInput further = MouseRig::at(512, 384);
    further.wheelSteps = -100;
    rig.step(further);
    rig.rest(512, 384, 1);
    EXPECT_FLOAT_EQ(rig.pipeline->tracker().z, 1023.0f - 2 * MouseRemote::kMinHalfSpacing);
    const float before = rig.pipeline->smoothedDepth();
    rig.rest(512, 384, 30);
    EXPECT_GT(rig.pipeline->smoothedDepth(), before) << "the smoothed depth follows";
}

// Left is A, right is B, the keys are Minus, One, Two and the pad; a click shorter than a frame still counts; one
// change per frame, in order.
TEST_F(MouseHand, ButtonsAndKeysBecomeRemoteButtons)
{
    MouseRig rig(*this, 1024, 768);
    rig.rest(300, 200, 30); // the pointer has arrived: clicks go at once
    struct Case
    {
        unsigned control;
        const char* button;
    };
    const Case cases[] = {{MouseHandLeft, "A"},       {MouseHandRight, "B"},      {MouseHandMinus, "Minus"},
                          {MouseHandOne, "One"},      {MouseHandTwo, "Two"},      {MouseHandPadUp, "Up"},
                          {MouseHandPadDown, "Down"}, {MouseHandPadLeft, "Left"}, {MouseHandPadRight, "Right"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(eventNames(rig.step(MouseRig::at(300, 200, c.control))),
                  std::vector<std::string>{std::string(c.button) + " pressed"});
        EXPECT_TRUE(eventNames(rig.step(MouseRig::at(300, 200, c.control))).empty()) << "held";
        EXPECT_EQ(eventNames(rig.step(MouseRig::at(300, 200))),
                  std::vector<std::string>{std::string(c.button) + " released"});
    }
    // A click and a key tap within one frame each: press and release, one change a frame, in order.
    const MouseHandInput taps = MouseRig::tapped(300, 200, {MouseHandLeft, MouseHandTwo});
    rig.events.clear();
    rig.step(taps);
    rig.rest(300, 200, 5);
    EXPECT_EQ(rig.allEvents(), (std::vector<std::string>{"A pressed", "A released", "Two pressed", "Two released"}));
    EXPECT_EQ(rig.events[0].size(), 1u);
    // They reach the hand: B, Minus and One with nothing held and out of hand mode do nothing; Two enters hand mode
    // once.
    EXPECT_TRUE(rig.frame->hand().handMode());
    EXPECT_EQ(room.log.containing({"grabbed", "released", "hand mode"}),
              std::vector<std::string>{"Zelvane: hand mode on"});
}

// A click right after a move waits until the program's smoothed pointer has reached the place, so the GUI's button
// goes down there; the pointer then follows the mouse again.
TEST_F(MouseHand, ClickLandsWhereTheMouseWas)
{
    MouseRig rig(*this, 1024, 768);
    rig.rest(100, 100, 40);
    const MouseHandInput click = MouseRig::tapped(800, 600, {MouseHandLeft});
    rig.step(click);
    rig.rest(20, 20, 3); // the mouse already moves on
    EXPECT_TRUE(rig.gui.downs.empty()) << "the pointer is still on its way";
    rig.rest(20, 20, 40);
    ASSERT_EQ(rig.gui.downs.size(), 1u);
    EXPECT_NEAR(rig.gui.downs[0].first, 800.0f, MouseRemote::kAimTolerance + 1);
    EXPECT_NEAR(rig.gui.downs[0].second, 600.0f, MouseRemote::kAimTolerance + 1);
    EXPECT_EQ(rig.gui.ups, 1) << "the release was clicked at the same place";
    rig.rest(20, 20, 40);
    EXPECT_NEAR(rig.pipeline->pointerX(), 20.0f, 1.0f) << "then the pointer follows the mouse again";

    // Two clicks at two places within one frame (an item, then Add): each lands where it happened, in order.
    MouseHandInput twice = MouseRig::tapped(900, 170, {MouseHandLeft});
    const MouseHandInput second = MouseRig::tapped(900, 590, {MouseHandLeft});
    twice.edges.insert(twice.edges.end(), second.edges.begin(), second.edges.end());
    twice.x = 900;
    twice.y = 590;
    rig.step(twice);
    rig.rest(900, 590, 80);
    ASSERT_EQ(rig.gui.downs.size(), 3u);
    EXPECT_NEAR(rig.gui.downs[1].second, 170.0f, MouseRemote::kAimTolerance + 1);
    EXPECT_NEAR(rig.gui.downs[2].second, 590.0f, MouseRemote::kAimTolerance + 1);
    EXPECT_EQ(rig.gui.ups, 3);
}

// The window grows (as maximised), shrinks or changes shape: the pointer still reaches the mouse's pixel there, far
// corner included, and a click lands on it.
TEST_F(MouseHand, ClicksLandUnderTheMouseAfterTheWindowIsResized)
{
    MouseRig rig(*this, 1024, 768);
    rig.rest(100, 100, 20);
    for (const Pixel size : {Pixel{1280, 1000}, Pixel{640, 480}, Pixel{700, 1000}})
    {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        rig.width = size.x;
        rig.height = size.y;
        for (const Pixel p : {Pixel{size.x * 3 / 4, size.y / 3}, Pixel{size.x - 1, size.y - 1}})
        {
            rig.rest(p.x, p.y, 40);
            EXPECT_NEAR(rig.pipeline->pointerX(), static_cast<float>(p.x), MouseRemote::kAimTolerance + 1);
            EXPECT_NEAR(rig.pipeline->pointerY(), static_cast<float>(p.y), MouseRemote::kAimTolerance + 1);
        }
        const std::size_t before = rig.gui.downs.size();
        rig.step(MouseRig::tapped(size.x / 2, size.y / 2, {MouseHandLeft}));
        rig.rest(size.x / 2, size.y / 2, 60);
        ASSERT_EQ(rig.gui.downs.size(), before + 1);
        EXPECT_NEAR(rig.gui.downs.back().first, size.x / 2.0f, MouseRemote::kAimTolerance + 1);
        EXPECT_NEAR(rig.gui.downs.back().second, size.y / 2.0f, MouseRemote::kAimTolerance + 1);
    }
}

// The hand's acceleration comes from the pointer's motion: at rest it is zero and the orientation stays level; a
// flick when B goes down throws in the flick's direction (the release uses the frame before it).
TEST_F(MouseHand, FlickAtBDownThrowsInItsDirection)
{
    struct Case
    {
        int dx, dy, wheel;
        Ogre::Vector3 direction; // world axes, camera unturned
    };
    const Case cases[] = {{30, 0, 0, {1, 0, 0}},  {-30, 0, 0, {-1, 0, 0}}, {0, -30, 0, {0, 1, 0}},
                          {0, 30, 0, {0, -1, 0}}, {0, 0, 2, {0, 0, -1}},   {20, -20, 0, {0.7071f, 0.7071f, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " wheel " + std::to_string(c.wheel));
        MouseRig rig(*this, 1024, 768);
        rig.rest(400, 400, 40);
        EXPECT_LT(rig.pipeline->handAcceleration().length(), 1e-5f) << "at rest";
        int x = 400, y = 400;
        for (int i = 0; i < 5; ++i)
        {
            x += c.dx;
            y += c.dy;
            MouseHandInput move = MouseRig::at(x, y);
            move.wheelSteps = c.wheel;
            rig.step(move);
        }
        // B goes down with the last of the motion; it is reported once the pointer has caught up, and the hand
        // acceleration that the release reads (the frame before) is the flick's.
        const MouseHandInput release = MouseRig::tapped(x, y, {MouseHandRight});
        Ogre::Vector3 atRelease = Ogre::Vector3::ZERO;
        for (int i = 0; i < 60 && atRelease == Ogre::Vector3::ZERO; ++i)
        {
            const Ogre::Vector3 previous = rig.pipeline->handAcceleration();
            const RemoteFrameResult result = rig.step(i == 0 ? release : MouseRig::at(x, y));
            if (result.eventCount > 0 && result.events[0].button == ButtonB && result.events[0].pressed)
                atRelease = previous;
        }
        ASSERT_NE(atRelease, Ogre::Vector3::ZERO) << "B was reported";
        EXPECT_GT(atRelease.length(), 0.5f * MouseRemote::kMaxHandAcceleration);
        EXPECT_LE(atRelease.length(), MouseRemote::kMaxHandAcceleration + 0.2f);
        Ogre::Vector3 along = atRelease;
        along.normalise();
        EXPECT_GT(along.dotProduct(c.direction), 0.95f) << along;
        EXPECT_NEAR(rig.pipeline->pointerX(), static_cast<float>(x), 3.0f) << "let go where the mouse was";
        rig.rest(x, y, 20);
        EXPECT_LT(rig.pipeline->handAcceleration().length(), 1e-5f) << "at rest again";
        EXPECT_LT(std::fabs(rig.pipeline->remoteOrientation().w - 1.0f), 1e-6f) << "moving never tilted the remote";
    }
}

// Turning with the modifier: MotionPlus rates that the pipeline's own gyroscope step turns the remote by, the
// pointer staying where it was (the tracker cancels the roll the mouse hand foresaw); the turn stays after the
// modifier is let go, because a still remote is reset from gravity to the same tilt.
TEST_F(MouseHand, ModifierAndMotionTurnTheRemoteThroughTheGyroscopes)
{
    MouseRig rig(*this, 1024, 768);
    rig.rest(700, 300, 3);
    EXPECT_EQ(rig.text.lines["debugtxt"], "MotionPlus");
    struct Step
    {
        int moveX, moveY, frames;
    };
    // Twist, tip, both; then tipped far and twisted, which the tracker sees as a large roll of the camera's image.
    float largestRoll = 0;
    for (const Step step : {Step{10, 0, 10}, Step{0, -8, 6}, Step{-5, 7, 8}, Step{0, -15, 10}, Step{12, 0, 10}})
    {
        for (int i = 0; i < step.frames; ++i)
        {
            MouseHandInput turn = MouseRig::at(100 + i * 3, 650); // the mouse moves; the pointer stays
            turn.turn = true;
            turn.moveX = step.moveX;
            turn.moveY = step.moveY;
            rig.step(turn);
            EXPECT_EQ(rig.pipeline->remoteOrientation(), rig.hand->orientation())
                << "the mouse hand foresees the pipeline's orientation exactly";
            EXPECT_NEAR(rig.pipeline->tracker().x, 700, 1);
            largestRoll = std::max(largestRoll, std::fabs(rig.pipeline->tracker().roll));
            EXPECT_NEAR(rig.pipeline->tracker().y, 300, 1);
        }
    }
    EXPECT_GT(largestRoll, 40.0f);
    // The object's axis that points up (its local z) leans; at rest the remote is reset from gravity to the same
    // lean (only a turn about the vertical, gathered by turning on two axes at once, is dropped).
    auto upAxis = [](const RemotePipeline& p)
    { return p.worldOrientation(Ogre::Quaternion::IDENTITY).Inverse() * Ogre::Vector3::UNIT_Y; };
    const Ogre::Vector3 turnedUp = upAxis(*rig.pipeline);
    EXPECT_GT(turnedUp.angleBetween(Ogre::Vector3::UNIT_Z).valueDegrees(), 20.0f);
    rig.rest(700, 300, 10, 0);
    EXPECT_LT(upAxis(*rig.pipeline).angleBetween(turnedUp).valueDegrees(), 0.01f) << "the turn stays at rest";
    EXPECT_NEAR(rig.pipeline->tracker().x, 700, 1);
    EXPECT_NEAR(rig.pipeline->tracker().y, 300, 1);
    EXPECT_LT(rig.pipeline->handAcceleration().length(), 1e-5f);

    // Moving right twists the object clockwise as seen from the camera (its top leans right); moving up tips its
    // top away from the person.
    struct Turn
    {
        int moveX, moveY;
        Ogre::Vector3 top;
    };
    const float s = std::sin(Ogre::Degree(40).valueRadians()), c = std::cos(Ogre::Degree(40).valueRadians());
    for (const Turn t :
         {Turn{10, 0, {s, c, 0}}, Turn{-10, 0, {-s, c, 0}}, Turn{0, -10, {0, c, -s}}, Turn{0, 10, {0, c, s}}})
    {
        MouseRig one(*this, 1024, 768);
        one.rest(500, 400, 3);
        for (int i = 0; i < 10; ++i)
        {
            MouseHandInput turn = MouseRig::at(500, 400);
            turn.turn = true;
            turn.moveX = t.moveX;
            turn.moveY = t.moveY;
            one.step(turn);
        }
        const Ogre::Vector3 top = one.pipeline->worldOrientation(Ogre::Quaternion::IDENTITY) * Ogre::Vector3::UNIT_Z;
        EXPECT_LT(top.angleBetween(t.top).valueDegrees(), 0.05f) << top;
    }
}

// A mouse session recorded into a trace replays, in simulated time with the same frame time, to the same frames:
// pointer, depth, orientation, hand acceleration and button events.
TEST_F(MouseHand, RecordedSessionReplaysIdentically)
{
    const std::string path = testing::TempDir() + "zelvane-mouse-" + std::to_string(getpid()) + ".trace";
    struct FrameState
    {
        int x, y;
        float z, depth, pointerX, pointerY;
        Ogre::Quaternion orientation;
        Ogre::Vector3 acceleration;
        std::vector<std::string> events;
        std::string debugtxt;
        bool operator==(const FrameState& o) const
        {
            return x == o.x && y == o.y && z == o.z && depth == o.depth && pointerX == o.pointerX &&
                   pointerY == o.pointerY && orientation == o.orientation && acceleration == o.acceleration &&
                   events == o.events && debugtxt == o.debugtxt;
        }
    };
    auto state = [](MouseRig& rig, const RemoteFrameResult& result)
    {
        const IrTracker& t = rig.pipeline->tracker();
        return FrameState{t.x,
                          t.y,
                          t.z,
                          rig.pipeline->smoothedDepth(),
                          rig.pipeline->pointerX(),
                          rig.pipeline->pointerY(),
                          rig.pipeline->remoteOrientation(),
                          rig.pipeline->handAcceleration(),
                          eventNames(result),
                          rig.text.lines["debugtxt"]};
    };

    std::vector<FrameState> live;
    {
        MouseRig rig(*this, 1024, 768, std::make_shared<TraceRecorder>(path));
        auto play = [&](MouseHandInput input) { live.push_back(state(rig, rig.step(input))); };
        for (int i = 0; i < 20; ++i)
            play(MouseRig::at(100 + 20 * i, 120 + 5 * i));
        const MouseHandInput click = MouseRig::tapped(480, 215, {MouseHandLeft});
        play(click);
        MouseHandInput wheel = MouseRig::at(480, 215);
        wheel.wheelSteps = 2;
        play(wheel);
        for (int i = 0; i < 12; ++i)
        {
            MouseHandInput turn = MouseRig::at(480 + i, 215, MouseHandMinus);
            turn.turn = true;
            turn.moveX = 6;
            turn.moveY = -3;
            play(turn);
        }
        for (int i = 0; i < 6; ++i)
            play(MouseRig::at(480 + 25 * i, 215 - 10 * i, MouseHandRight));
        for (int i = 0; i < 30; ++i)
            play(MouseRig::at(605, 165, MouseHandTwo));
        play(MouseRig::at(605, 165));
        EXPECT_EQ(rig.hand->pendingChanges(), 0u);
    }

    // The replay runs on the frame clock, as the program plays a trace with a fixed frame time.
    bool badLine = false;
    auto replay = TraceReplay::load(path, false, [&badLine](const std::string&) { badLine = true; });
    CallLog logs;
    RecordingText text(logs);
    ClickGui gui;
    const float frameTime = 1.0f / 60.0f;
    RoomFrameSetup setup;
    setup.makeRemote = [replay] { return std::make_unique<wiimote>(replay->makeSource()); };
    setup.askRetry = [] { return false; };
    setup.text = &text;
    setup.guiMouse = &gui;
    setup.frameTime = frameTime;
    setup.simulatedReplay = replay;
    std::unique_ptr<RoomFrame> frame = makeFrame(std::move(setup), 1024, 768);
    const RemotePipeline& pipeline = frame->pipeline();
    std::vector<FrameState> replayed;
    for (std::size_t k = 1; k <= live.size(); ++k)
    {
        frame->frameStarted(frameTime);
        RoomFrameInput input;
        input.seconds = frameTime;
        input.windowWidth = 1024;
        input.windowHeight = 768;
        const RemoteFrameResult result = frame->frameEnded(input).remote;
        const IrTracker& t = pipeline.tracker();
        replayed.push_back(FrameState{t.x, t.y, t.z, pipeline.smoothedDepth(), pipeline.pointerX(), pipeline.pointerY(),
                                      pipeline.remoteOrientation(), pipeline.handAcceleration(), eventNames(result),
                                      text.lines["debugtxt"]});
    }
    EXPECT_FALSE(badLine);
    EXPECT_TRUE(replay->finished());
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t k = 0; k < live.size(); ++k)
        EXPECT_TRUE(replayed[k] == live[k]) << "frame " << k + 1;
    std::remove(path.c_str());
}
