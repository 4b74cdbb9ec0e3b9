#pragma once

// The room's frame: everything the room does around one rendered frame, in its fixed order. It takes plain values
// per frame (the frame's time, the window's size, the mouse hand's input) and no window or input library, so the
// program's frame listener and the tests run the same code, the tests over the headless engine.
//
// Per frame: `frameStarted` steps the physics; the listener flies the camera and the engine renders;
// `takeDueScreenshots` saves the picture at the moments reached; `frameEnded` does the room's work: the replay clock,
// the mouse hand, the remote's work with the hand's actions, the pad's camera move, the held object's orientation and
// position, objects that left the room put back, the GUI's share, the statistics, the moments reached. Render thread
// only.

#include "frame/FramePacer.h"
#include "frame/FrameRateCap.h"
#include "frame/FrameStats.h"
#include "frame/ScreenshotSchedule.h"
#include "hand/Hand.h"
#include "remote/mouse/MouseRemote.h"
#include "remote/pipeline/BatteryWatch.h"
#include "remote/pipeline/RemotePipeline.h"
#include "room/CollisionAnswer.h"
#include "room/PhysicsWorld.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class RemoteReplay;
namespace Ogre
{
class Camera;
class RaySceneQuery;
class SceneManager;
} // namespace Ogre

/// What the room's frame is built with besides the engine objects.
struct RoomFrameSetup
{
    /// Makes the remote for each connection (the first, and one after every loss).
    RemoteFactory makeRemote;
    /// Asked while no remote answers; false (cancel) ends the program.
    RemotePipeline::RetryQuestion askRetry;
    /// Seconds every frame counts as, for the physics, the camera and the replayed remote's clock; 0: the frame's
    /// real duration.
    double frameTime = 0;
    /// A replayed trace in simulated time, advanced by frameTime each frame (null for a remote in real time).
    std::shared_ptr<RemoteReplay> simulatedReplay;
    /// The on-screen lines (must outlive the frame).
    TextSink* text = nullptr;
    /// The GUI's mouse (must outlive the frame).
    GuiMouseSink* guiMouse = nullptr;
    /// Shows or hides the inventory window (hand mode).
    Hand::InventoryVisibility showInventory;
    /// The GUI's share of every frame, after the remote's work: its time pulse (seconds) and its bookkeeping.
    std::function<void(float seconds)> guiFrame;
    /// The room file's share of every frame, after the GUI's: the session's seconds so far (may be empty).
    std::function<void(double sessionSeconds)> roomFileFrame;
    /// Told the name of each object put back on the floor after it left the room (may be empty).
    std::function<void(const std::string& name)> objectPutBack;
    /// The render window's new size in pixels, for the GUI.
    std::function<void(unsigned width, unsigned height)> windowResized;
    /// The mouse as the remote: the hand that the mouse and keyboard feed every frame (null for other remotes).
    std::shared_ptr<MouseRemote> mouseHand;
    /// Screenshots to take at moments of the session (ZELVANE_SCREENSHOTS).
    ScreenshotSchedule screenshots;
    /// Measure the listener's own work per frame and write the figures to the log at the end (ZELVANE_FRAME_STATS).
    bool frameStats = false;
    /// The desk's sensor bar position and screen box for the tracker (--bar, --screen).
    PointerBox pointerBox;
    /// Shows the remote's battery level each frame (percent, -1 while none is known).
    std::function<void(int percent)> batteryShown;
    /// Session seconds on the frame clock after which the session ends as Escape ends it; 0: never.
    double endAt = 0;
    /// With a frame time: each frame ends no earlier on the wall clock than on the frame clock (a person watches).
    bool pace = false;
    /// Without a frame time: the most frames a second (0: as many as the driver gives).
    double maxFramesPerSecond = 0;
    /// The remote's motor answers the hand: a pulse when an object is taken and when the held object strikes
    /// something (--rumble).
    bool rumble = true;
};

/// How long the motor runs when the hand takes an object, in seconds: a tick.
constexpr double kGrabRumbleSeconds = 0.08;
/// How long it runs when the held object strikes something: a knock, longer than a tick.
constexpr double kStrikeRumbleSeconds = 0.15;

/// One frame's plain values for the room's work at its end.
struct RoomFrameInput
{
    float seconds = 0;    ///< the frame's measured duration; the setup's frameTime replaces it when set
    int windowWidth = 0;  ///< render window width in pixels, read this frame
    int windowHeight = 0; ///< render window height in pixels, read this frame
    /// This frame's mouse and keyboard while the mouse is the remote, as read from the input library (the window,
    /// the shown pointer and the times are filled in here); null: nothing read this frame.
    const MouseHandInput* mouse = nullptr;
    /// A key or a mouse button was down, or the mouse moved, this frame: the room is not still.
    bool inputActive = false;
};

/// What the room's work at the end of a frame leaves for the listener.
struct RoomFrameResult
{
    /// False: the session ends (the person gave up looking for a remote after a loss, or its end time is reached).
    bool goOn = true;
    /// The remote's work of this frame (not connected: nothing done).
    RemoteFrameResult remote;
};

/// The room's per-frame work over a scene, a camera and the physics world.
class RoomFrame : private GrabActions
{
public:
    /// Builds the picking query, the remote's pipeline and the hand, then connects the remote, asking until one
    /// answers or the person cancels (see `remoteConnected`); the tracker takes the window's size now.
    /// `statistics` refreshes the statistics overlay after the GUI's share while the remote is connected (may be
    /// empty). The engine objects, world and step handler must outlive the frame; the pipeline and the hand are the
    /// frame's own, so a new frame starts a new session.
    RoomFrame(Ogre::SceneManager* sceneManager, Ogre::Camera* camera, OgreOde::World* world,
              OgreOde::StepHandler* stepHandler, RoomFrameSetup setup, int windowWidth, int windowHeight,
              std::function<void()> statistics = {});
    /// Writes the frame figures (when measured), releases the hand, then disconnects the remote, then destroys the
    /// picking query.
    ~RoomFrame() override;
    RoomFrame(const RoomFrame&) = delete;
    RoomFrame& operator=(const RoomFrame&) = delete;

    /// False when the person cancelled the question at start-up: the program ends before its first frame.
    bool remoteConnected() const { return mConnectedAtStart; }
    /// From the next try to connect on, the mouse is the remote: `hand` is fed each frame (the question after a
    /// loss was answered "Use the Mouse"; the remote factory already makes the mouse's).
    void useMouseHand(std::shared_ptr<MouseRemote> hand);
    /// The seconds a frame of this measured duration counts as.
    float frameSeconds(float measured) const;

    /// Physics: the frame's whole sub-steps, the rest carried to the next frame; then the nodes follow their bodies.
    void frameStarted(float measuredSeconds);
    /// Screenshots of the moments reached in the last frame, with this frame's picture (call once it is complete):
    /// each written with `write`, and logged; one that cannot be written is logged and the session goes on.
    void takeDueScreenshots(const std::function<void(const std::string& file)>& write);
    /// The room's work at the end of a frame, in its fixed order.
    RoomFrameResult frameEnded(const RoomFrameInput& input);

    /// The frame figures' measurement of the listener's own share of a frame (flight); nothing unless measuring.
    void beginWork();
    /// See beginWork.
    void endWork();
    /// Home: the camera frames the floor and the newest object in the room, upright; logged with the object's name.
    void viewHome();
    /// The window gained (true) or lost (false) the keyboard focus: without it the motor stops and stays still.
    void focusChanged(bool focused);

    /// What the contact answer needs now: the held node and the hand's acceleration.
    HeldState held() const;
    /// The remote's pipeline: pointer, tracker, depth, buttons, hand acceleration, orientation.
    RemotePipeline& pipeline() { return *mRemote; }
    const RemotePipeline& pipeline() const { return *mRemote; }
    /// Grabbing and hand mode: what is held.
    Hand& hand() { return *mHand; }
    const Hand& hand() const { return *mHand; }
    /// Frames ended so far.
    long frameNumber() const { return mFrameNumber; }
    /// Seconds since the remote connected at the end of the last frame, on the frame clock.
    double sessionTime() const { return mSessionClock; }
    /// What the hand follows, from the remote's work as it stands.
    HandFollows handFollows();
    /// The remote's battery level in percent as last read, -1 while none is known (the mouse, a trace without).
    int batteryPercent() const { return mBattery.percent(); }

private:
    // The steps of frameEnded.
    /// Whether anything that shows changed since the last frame (for the frame-rate cap).
    bool sceneChanged(const RoomFrameInput& input);
    void advanceClocks(float seconds);
    void feedMouseHand(const RoomFrameInput& input, float seconds);
    RemoteFrameResult remoteWork(const RoomFrameInput& input, float seconds);
    void moveHeldObject(float seconds);
    void putBackStrayObjects();
    void noteMomentsReached(float seconds);
    bool endTimeReached() const;
    // What the hand feels through the remote's motor.
    void feelStrikes();
    void followHeldVelocity(float seconds);
    void rumble(double seconds);

    // The hand's actions from the remote's button dispatch, each with what it follows at that moment.
    void grabOrRelease() override;
    void toggleOrientationLock() override;
    void enterHandMode() override;
    void leaveHandMode() override;

    RoomFrameSetup mSetup;
    std::function<void()> mStatistics;
    Ogre::SceneManager* mSceneManager;
    Ogre::Camera* mCamera;
    OgreOde::World* mWorld;
    OgreOde::StepHandler* mStepHandler;
    Ogre::RaySceneQuery* mRayQuery = nullptr; ///< owned; picking under the pointer
    std::unique_ptr<RemotePipeline> mRemote;
    std::unique_ptr<Hand> mHand;
    SubStepClock mSubSteps;
    double mSessionClock = 0; ///< seconds since the remote connected, by the frames' times
    long mFrameNumber = 0;
    int mRemotesMade = 0;            ///< remotes the factory made: more than one means a loss was replaced
    bool mRemoteKindChanged = false; ///< the next remote made is the mouse chosen in the question
    bool mConnectedAtStart = false;
    std::vector<std::string> mDueScreenshots; ///< reached in the last frame, taken with this frame's picture
    std::unique_ptr<FrameStats> mStats;       ///< null unless measuring
    FramePacer mPacer;                        ///< used when the setup asks for pacing
    FrameRateCap mRateCap{0};                 ///< used on the wall clock
    std::vector<float> mLastScene;            ///< what the picture showed last frame: camera, bodies, pointer, window
    BatteryWatch mBattery;                    ///< the level for the log and the screen
    bool mFocused = true;                     ///< the window has the keyboard focus
    // The contact answer notes touches through `held()`, which the physics step calls.
    mutable HeldTouches mTouches;
    const Ogre::SceneNode* mVelocityOf = nullptr;      ///< the held node whose velocity is followed
    Ogre::Vector3 mHeldPosition = Ogre::Vector3::ZERO; ///< its position after the last frame's move
    Ogre::Vector3 mHeldVelocity = Ogre::Vector3::ZERO; ///< world units per second, by the last frame's move
};
