#include "app/base/ExampleFrameListener.h"
#include "app/base/StopSignal.h"
#include "engine/HeadlessEngine.h"
#include "tests/app/base/FakeInput.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace
{
/// Opens the listener's state to the tests.
struct ProbeListener : ExampleFrameListener
{
    using ExampleFrameListener::ExampleFrameListener;
    using ExampleFrameListener::mAnisotropy;
    using ExampleFrameListener::mCurrentSpeed;
    using ExampleFrameListener::mDebugText;
    using ExampleFrameListener::mFilterMode;
    using ExampleFrameListener::mMouse;
    using ExampleFrameListener::mMoveScale;
    using ExampleFrameListener::mMoveVector;
    using ExampleFrameListener::mPitchAngle;
    using ExampleFrameListener::mPolygonModeIndex;
    using ExampleFrameListener::mStatsOn;
    using ExampleFrameListener::mToggleDelay;
    using ExampleFrameListener::mYawAngle;
};

/// A window without a window system: its statistics and closed state are set by the test.
struct FakeWindow : Ogre::RenderWindow
{
    FakeWindow()
    {
        mName = "fake";
        mWidth = 640;
        mHeight = 480;
    }
    void create(const Ogre::String&, unsigned, unsigned, bool, const Ogre::NameValuePairList*) override {}
    void destroy() override {}
    void resize(unsigned, unsigned) override {}
    void reposition(int, int) override {}
    bool isClosed() const override { return closed; }
    void copyContentsToMemory(const Ogre::Box&, const Ogre::PixelBox&, FrameBuffer) override {}
    bool requiresTextureFlipping() const override { return false; }
    void setStatistics(const FrameStats& stats) { mStats = stats; }

    bool closed = false;
};

class FrameListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene = engine.root().createSceneManager();
        camera = scene->createCamera("PlayerCam");
        camera->setPosition(0, 0, 0);
        listener = std::make_unique<ProbeListener>(nullptr, camera, &keyboard, &mouse);
        listener->mScreenshotWriter = [this](const std::string& name) { screenshots.push_back(name); };
        ExampleFrameListener::sShowCameraDetails = false;
        clearRenderLoopStopRequest(); // the flag is process-wide
    }

    bool frame(float dt)
    {
        Ogre::FrameEvent evt;
        evt.timeSinceLastEvent = dt;
        evt.timeSinceLastFrame = dt;
        return listener->frameRenderingQueued(evt);
    }

    zelvane::HeadlessEngine engine;
    Ogre::SceneManager* scene = nullptr;
    Ogre::Camera* camera = nullptr;
    FakeKeyboard keyboard;
    FakeMouse mouse;
    std::unique_ptr<ProbeListener> listener;
    std::vector<std::string> screenshots;
};

TEST_F(FrameListenerTest, MovementKeysFollowTheTableOrderLaterLinesWin)
{
    struct Case
    {
        std::set<OIS::KeyCode> keys;
        Ogre::Vector3 expected;
    };
    const float s = 10;
    const std::vector<Case> cases = {
        {{OIS::KC_A}, {-s, 0, 0}},
        {{OIS::KC_D}, {s, 0, 0}},
        {{OIS::KC_A, OIS::KC_D}, {s, 0, 0}},
        {{OIS::KC_W}, {0, 0, -s}},
        {{OIS::KC_UP}, {0, 0, -s}},
        {{OIS::KC_W, OIS::KC_S}, {0, 0, s}},
        {{OIS::KC_UP, OIS::KC_DOWN}, {0, 0, s}},
        {{OIS::KC_PGUP}, {0, s, 0}},
        {{OIS::KC_PGUP, OIS::KC_PGDOWN}, {0, -s, 0}},
        {{OIS::KC_A, OIS::KC_W, OIS::KC_PGUP}, {-s, s, -s}},
    };
    for (const Case& c : cases)
    {
        keyboard.held = c.keys;
        listener->mMoveVector = Ogre::Vector3::ZERO;
        listener->mMoveScale = s;
        ASSERT_TRUE(listener->processKeyboard(Ogre::FrameEvent()));
        EXPECT_EQ(listener->mMoveVector, c.expected) << "keys held: " << c.keys.size();
    }
}

TEST_F(FrameListenerTest, EscapeOrQEndTheLoopAfterTurningButBeforeMoving)
{
    for (OIS::KeyCode quit : {OIS::KC_ESCAPE, OIS::KC_Q})
    {
        camera->setOrientation(Ogre::Quaternion::IDENTITY);
        camera->setPosition(0, 0, 0);
        keyboard.held = {quit, OIS::KC_W, OIS::KC_LEFT};
        EXPECT_FALSE(frame(0.5f));
        // The arrow turn (36 deg/s x 0.5 s) is applied at once; the move is not.
        EXPECT_NEAR(camera->getOrientation().getYaw().valueDegrees(), 18, 1e-3);
        EXPECT_EQ(camera->getPosition(), Ogre::Vector3::ZERO);
        EXPECT_EQ(listener->mMoveVector, Ogre::Vector3(0, 0, -50));
    }
}

TEST_F(FrameListenerTest, SpeedRampsUpWhileHeldThenGlidesAndStops)
{
    keyboard.held = {OIS::KC_W};
    float expectedSpeed = 0;
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(frame(0.25f));
        expectedSpeed = std::min(1.0f, expectedSpeed + 0.25f);
        EXPECT_FLOAT_EQ(listener->mCurrentSpeed, expectedSpeed);
        EXPECT_FLOAT_EQ(listener->mMoveVector.z, -25 * expectedSpeed);
    }
    EXPECT_FLOAT_EQ(listener->mCurrentSpeed, 1.0f);

    // Released: the last motion carries on, shrinking by the falling speed each frame.
    keyboard.held.clear();
    float z = listener->mMoveVector.z;
    const Ogre::Vector3 before = camera->getPosition();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(frame(0.25f));
        expectedSpeed -= 0.075f;
        z *= expectedSpeed;
        EXPECT_NEAR(listener->mCurrentSpeed, expectedSpeed, 1e-6);
        EXPECT_NEAR(listener->mMoveVector.z, z, 1e-4);
    }
    EXPECT_LT(camera->getPosition().z, before.z);
    for (int i = 0; i < 40; ++i)
        frame(0.25f);
    EXPECT_EQ(listener->mCurrentSpeed, 0.0f);
    EXPECT_EQ(listener->mMoveVector, Ogre::Vector3::ZERO);
}

TEST_F(FrameListenerTest, HeldToggleRepeatsOncePerDelayAndOnlyTheFirstToggleActsInAFrame)
{
    // F and T together: only F acts.
    keyboard.held = {OIS::KC_F, OIS::KC_T};
    frame(0.1f);
    EXPECT_FALSE(listener->mStatsOn);
    EXPECT_EQ(listener->mFilterMode, Ogre::TFO_BILINEAR);

    // Held F toggles again only after a second.
    keyboard.held = {OIS::KC_F};
    int toggles = 0;
    bool last = listener->mStatsOn;
    for (int i = 0; i < 25; ++i) // 2.5 s in 0.1 s frames
    {
        frame(0.1f);
        if (listener->mStatsOn != last)
            ++toggles;
        last = listener->mStatsOn;
    }
    EXPECT_EQ(toggles, 2);
}

TEST_F(FrameListenerTest, FilteringAndPolygonModesCycle)
{
    auto& materials = Ogre::MaterialManager::getSingleton();
    struct Step
    {
        Ogre::TextureFilterOptions mode;
        int anisotropy;
    };
    const Step filterSteps[] = {{Ogre::TFO_TRILINEAR, 1}, {Ogre::TFO_ANISOTROPIC, 8}, {Ogre::TFO_BILINEAR, 1}};
    for (const Step& step : filterSteps)
    {
        keyboard.held = {OIS::KC_T};
        listener->mToggleDelay = 0;
        frame(0.01f);
        EXPECT_EQ(listener->mFilterMode, step.mode);
        EXPECT_EQ(listener->mAnisotropy, step.anisotropy);
        EXPECT_EQ(materials.getDefaultAnisotropy(), static_cast<unsigned>(step.anisotropy));
    }

    const Ogre::PolygonMode polygonSteps[] = {Ogre::PM_WIREFRAME, Ogre::PM_POINTS, Ogre::PM_SOLID};
    for (Ogre::PolygonMode mode : polygonSteps)
    {
        keyboard.held = {OIS::KC_R};
        listener->mToggleDelay = 0;
        frame(0.01f);
        EXPECT_EQ(camera->getPolygonMode(), mode);
    }
}

TEST_F(FrameListenerTest, ScreenshotsContinueAfterThoseOfEarlierRuns)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelvane-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(highestScreenshotNumber(folder.string()), 0u);
    for (const char* name : {"screenshot_3.png", "screenshot_12.png", "screenshot_40.jpg", "screenshot_x.png",
                             "screenshot_.png", "screenshot_99.png.bak", "my_screenshot_77.png"})
        std::ofstream(folder / name) << "x";
    EXPECT_EQ(highestScreenshotNumber(folder.string()), 12u);

    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    keyboard.held = {OIS::KC_SYSRQ};
    frame(0.01f);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(screenshots, std::vector<std::string>{"screenshot_13.png"});
}

// Print Screen seldom reaches a program on a desktop; F12 does the same.
TEST_F(FrameListenerTest, F12SavesAScreenshotAsPrintScreenDoes)
{
    keyboard.held = {OIS::KC_F12};
    frame(0.01f);
    EXPECT_EQ(screenshots, std::vector<std::string>{"screenshot_1.png"});
    EXPECT_EQ(listener->mDebugText, "Saved: screenshot_1.png");
}

// F11 acts once a press, however many frames (and however much frame time) the key stays down.
TEST_F(FrameListenerTest, F11TogglesOncePerPressHoweverLongItIsHeld)
{
    int toggles = 0;
    listener->mToggleFullscreen = [&] { ++toggles; };
    keyboard.held = {OIS::KC_F11};
    for (int i = 0; i < 60; ++i)
        frame(0.0166667f);
    EXPECT_EQ(toggles, 1);
    keyboard.held = {};
    frame(0.0166667f);
    keyboard.held = {OIS::KC_F11};
    frame(0.0166667f);
    EXPECT_EQ(toggles, 2);
}

TEST_F(FrameListenerTest, ScreenshotsAreNumberedFromOneAndReported)
{
    keyboard.held = {OIS::KC_SYSRQ};
    frame(0.01f);
    frame(0.2f); // still inside the half-second delay
    ASSERT_EQ(screenshots, std::vector<std::string>{"screenshot_1.png"});
    EXPECT_EQ(listener->mDebugText, "Saved: screenshot_1.png");
    frame(0.4f);
    frame(0.01f);
    EXPECT_EQ(screenshots.back(), "screenshot_2.png");

    // With the camera read-out on, the read-out replaces the message every frame.
    keyboard.held = {OIS::KC_P};
    listener->mToggleDelay = 0;
    frame(0.01f);
    EXPECT_EQ(listener->mDebugText.rfind("P: ", 0), 0u) << listener->mDebugText;
    EXPECT_NE(listener->mDebugText.find(" O: "), std::string::npos);
    listener->mToggleDelay = 0;
    frame(0.01f);
    EXPECT_EQ(listener->mDebugText, "");
}

TEST_F(FrameListenerTest, MouseLooksOrSlidesWithTheRightButton)
{
    mouse.set(10, -20, false);
    frame(0.01f);
    EXPECT_NEAR(listener->mYawAngle.valueDegrees(), -1.3f, 1e-5);
    EXPECT_NEAR(listener->mPitchAngle.valueDegrees(), 2.6f, 1e-5);
    EXPECT_NE(camera->getOrientation(), Ogre::Quaternion::IDENTITY);

    camera->setOrientation(Ogre::Quaternion::IDENTITY);
    mouse.set(10, -20, true);
    listener->mCurrentSpeed = 1; // full speed, so the slide is not scaled down
    frame(0.0f);
    EXPECT_EQ(listener->mYawAngle.valueRadians(), 0.0f);
    EXPECT_EQ(camera->getOrientation(), Ogre::Quaternion::IDENTITY);
    EXPECT_NEAR(listener->mMoveVector.x, 1.3f, 1e-5);
    EXPECT_NEAR(listener->mMoveVector.y, 2.6f, 1e-5);
}

TEST_F(FrameListenerTest, StatisticsCaptionsStopAtTheFirstMissingElement)
{
    Ogre::OverlaySystem overlaySystem;
    auto& overlays = Ogre::OverlayManager::getSingleton();
    FakeWindow window;
    Ogre::RenderTarget::FrameStats stats{};
    stats.lastFPS = 59.5f;
    stats.avgFPS = 60.25f;
    stats.bestFPS = 120;
    stats.worstFPS = 12.5f;
    stats.bestFrameTime = 8;
    stats.worstFrameTime = 80;
    stats.triangleCount = 1234;
    stats.batchCount = 56;
    window.setStatistics(stats);
    ProbeListener statsListener(&window, camera, &keyboard, &mouse);
    statsListener.mDebugText = "Saved: screenshot_1.png";
    EXPECT_EQ(mouse.getMouseState().width, 640); // the mouse area follows the window

    const std::map<std::string, std::string> full = {
        {"Core/AverageFps", "Average FPS: 60.25"},     {"Core/CurrFps", "Current FPS: 59.5"},
        {"Core/BestFps", "Best FPS: 120 8 ms"},        {"Core/WorstFps", "Worst FPS: 12.5 80 ms"},
        {"Core/NumTris", "Triangle Count: 1234"},      {"Core/NumBatches", "Batch Count: 56"},
        {"Core/DebugText", "Saved: screenshot_1.png"},
    };
    struct Case
    {
        const char* missing;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"",
         {"Core/AverageFps", "Core/CurrFps", "Core/BestFps", "Core/WorstFps", "Core/NumTris", "Core/NumBatches",
          "Core/DebugText"}},
        // The four frame-rate elements are looked up before any caption is set.
        {"Core/WorstFps", {}},
        {"Core/NumTris", {"Core/AverageFps", "Core/CurrFps", "Core/BestFps", "Core/WorstFps"}},
        {"Core/NumBatches", {"Core/AverageFps", "Core/CurrFps", "Core/BestFps", "Core/WorstFps", "Core/NumTris"}},
        {"Core/DebugText",
         {"Core/AverageFps", "Core/CurrFps", "Core/BestFps", "Core/WorstFps", "Core/NumTris", "Core/NumBatches"}},
    };
    for (const Case& c : cases)
    {
        for (const auto& [name, caption] : full)
            if (name != c.missing)
                overlays.createOverlayElement("TextArea", name)->setCaption("unset");
        EXPECT_NO_THROW(statsListener.updateStatistics()) << c.missing;
        for (const auto& [name, caption] : full)
        {
            if (name == c.missing)
                continue;
            const bool written = std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            EXPECT_EQ(overlays.getOverlayElement(name)->getCaption(), written ? caption : "unset")
                << "missing " << c.missing << ", element " << name;
        }
        overlays.destroyAllOverlayElements();
    }

    // A closed window ends the loop before any input is read.
    window.closed = true;
    keyboard.held = {OIS::KC_W};
    Ogre::FrameEvent evt;
    evt.timeSinceLastFrame = 0.1f;
    EXPECT_FALSE(statsListener.frameRenderingQueued(evt));
    EXPECT_EQ(statsListener.mMoveVector, Ogre::Vector3::ZERO);
}

TEST_F(FrameListenerTest, StopRequestEndsTheLoop)
{
    EXPECT_TRUE(frame(0.01f));
    requestRenderLoopStop();
    EXPECT_FALSE(frame(0.01f));
}

TEST_F(FrameListenerTest, AResizeAfterTheMouseIsGoneIsHarmless)
{
    FakeWindow window;
    listener->windowResized(&window);
    EXPECT_EQ(mouse.getMouseState().width, 640);
    listener->mMouse = nullptr; // as windowClosed leaves it
    listener->windowResized(&window);
}
} // namespace

// Where mouse look needs a button (the demonstration), a pointer passing over the window leaves the camera alone; the
// left or middle button turns it, the right one still slides it.
TEST_F(FrameListenerTest, MouseLookThatNeedsAButtonTurnsOnlyWhileOneIsHeld)
{
    listener->setMouseLookNeedsButton(true);
    struct Case
    {
        int buttons;
        bool turns;
    };
    const Case cases[] = {{0, false}, {1 << OIS::MB_Left, true}, {1 << OIS::MB_Middle, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        camera->setOrientation(Ogre::Quaternion::IDENTITY);
        mouse.setWithButtons(40, 25, c.buttons);
        frame(0.01f);
        EXPECT_EQ(camera->getOrientation() != Ogre::Quaternion::IDENTITY, c.turns);
    }
    camera->setOrientation(Ogre::Quaternion::IDENTITY);
    mouse.set(10, -20, true);
    listener->mCurrentSpeed = 1;
    frame(0.0f);
    EXPECT_EQ(camera->getOrientation(), Ogre::Quaternion::IDENTITY);
    EXPECT_NEAR(listener->mMoveVector.x, 1.3f, 1e-5);
}
