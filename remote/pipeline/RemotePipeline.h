#pragma once

// The remote's share of the application's frame listener: connecting the remote (with the retry question), the
// kit's change handling, and the per-frame remote work up to the hand acceleration, in the listener's fixed order.
// The program's listener and the diagnostics tool both run it; the scene work (held object, statistics) stays with
// the listener.
//
// Threads: `onRemoteChange` runs on the kit's reading thread; everything else on the render thread. They share
// only atomics (the button flags and the loss flag).

#include "remote/kit/Wiimote.h"
#include "remote/orientation/RemoteOrientation.h"
#include "remote/pipeline/ButtonFlags.h"
#include "remote/pipeline/RemoteSinks.h"
#include "remote/pointer/IrTracker.h"
#include "remote/pointer/PointerBox.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <atomic>
#include <functional>
#include <memory>

/// What the listener knows at the end of a frame.
struct RemoteFrameInput
{
    float timeSinceLastFrame = 0; ///< seconds
    int windowWidth = 0;          ///< render window width in pixels, read this frame
    int windowHeight = 0;         ///< render window height in pixels, read this frame
    Ogre::Quaternion cameraOrientation = Ogre::Quaternion::IDENTITY; ///< the camera's own orientation
};

/// One button flag handled in a frame.
struct HandledButtonEvent
{
    RemoteButtonIndex button = ButtonUp;
    bool pressed = false; ///< false: a release
};

/// What the frame's remote work leaves for the listener.
struct RemoteFrameResult
{
    bool connected = false; ///< false: the remote is not connected and nothing was done this frame
    bool cancelled = false; ///< the person cancelled the retry question after a loss: end the program (status 0)
    Ogre::Vector3 cameraMove = Ogre::Vector3::ZERO; ///< cross-pad move for Camera::moveRelative, in camera axes
    HandledButtonEvent events[2 * kButtonCount];    ///< flags handled, in dispatch order
    int eventCount = 0;
};

/// The remote's per-frame pipeline and connection handling.
class RemotePipeline
{
public:
    /// Asks the person whether to look for a remote again; false means cancel.
    using RetryQuestion = std::function<bool()>;

    /// Creates the first remote (unconnected) and installs the change handler. The sinks must outlive the pipeline.
    RemotePipeline(RemoteFactory makeRemote, TextSink& text, GuiMouseSink& gui, RetryQuestion askRetry);
    /// Disconnects and destroys the remote.
    ~RemotePipeline();
    RemotePipeline(const RemotePipeline&) = delete;
    RemotePipeline& operator=(const RemotePipeline&) = delete;

    /// Connects the remote, asking until one answers; false when the person cancelled. Then LEDs 2-4, report type
    /// with IR, and the tracker set for a 4:3 box scaled to (width - 1, height - 1) of the window (rescaled
    /// whenever the window's size changes).
    bool connectRemote(int windowWidth, int windowHeight);
    /// The remote factory now makes another kind of remote (the person chose the mouse in the question): the next
    /// try of connectRemote makes a new remote first.
    void remoteKindChanged() { mRemakeRemote = true; }
    /// The desk's bar position and screen box, used from the next connection or frame on (default: above, 4:3).
    void setPointerBox(const PointerBox& box) { mPointerBox = box; }

    /// The kit's change handler (kit thread): MotionPlus detection, button edges from the new state, loss.
    void onRemoteChange(wiimote& remote, unsigned changed, const wiimote_state& newState);

    /// The frame's remote work: a lost remote is replaced first (asking until one answers), then, while connected:
    /// gravity reset, tracker feeding, roll, tracker update, depth smoothing, button dispatch, snapshot refresh,
    /// text lines, cross-pad move, GUI pointer, MotionPlus step, hand acceleration.
    RemoteFrameResult frameEnded(const RemoteFrameInput& input, GrabActions& actions);

    /// World orientation of the remote for a camera orientation (for the held object).
    Ogre::Quaternion worldOrientation(const Ogre::Quaternion& camera) const;

    /// The remote (replaced after a loss; do not keep the reference across frames).
    wiimote& remote() { return *mRemote; }
    /// The tracker record.
    const IrTracker& tracker() const { return mIrTracker; }
    /// The smoothed IR depth (see smoothIrDepth); kStartSmoothedDepth until two dots are seen.
    float smoothedDepth() const { return mSmoothedDepth; }
    /// Puts the smoothed depth where a caller wants it held, for instance at the tracker's depth so that still dots
    /// keep it still.
    void setSmoothedDepth(float depth) { mSmoothedDepth = depth; }
    /// Smoothed GUI pointer x in window pixels.
    float pointerX() const { return mPointerX; }
    /// Smoothed GUI pointer y in window pixels.
    float pointerY() const { return mPointerY; }
    /// Window width read at the start of the last frame's work.
    int windowWidth() const { return mWindowWidth; }
    /// Window height read at the start of the last frame's work.
    int windowHeight() const { return mWindowHeight; }
    /// Hand acceleration in world axes, gravity removed, in g (the last frame's).
    const Ogre::Vector3& handAcceleration() const { return mHandAcceleration; }
    /// The remote's own orientation.
    const Ogre::Quaternion& remoteOrientation() const { return mRemoteOrientation; }
    /// Up is held: the pad moves the camera forward.
    bool moveForward() const { return mMoveForward; }
    /// Down is held (and Up is not): the pad moves the camera back.
    bool moveBack() const { return mMoveBack; }
    /// Left is held: the pad moves the camera left.
    bool moveLeft() const { return mMoveLeft; }
    /// Right is held (and Left is not): the pad moves the camera right.
    bool moveRight() const { return mMoveRight; }
    /// True while a loss waits for the next frame.
    bool lossPending() const { return mRemoteLost.load(); }

    static constexpr unsigned kTriggerMask = 0x1FE;   ///< change bits that call the handler
    static constexpr unsigned kConnectedLeds = 0x0E;  ///< LEDs 2, 3 and 4
    static constexpr unsigned kMotionPlusLeds = 0x0F; ///< all four: the gyroscopes are in use

private:
    void installRemote();
    /// The tracker's box for the desk and the window, virtual resolution (width - 1, height - 1).
    void fitPointerToWindow(int windowWidth, int windowHeight);
    void replaceLostRemote(int windowWidth, int windowHeight, RemoteFrameResult& result);
    void gravityResetStep();
    void feedIrTracker();
    void dispatchButtonEvents(GrabActions& actions, RemoteFrameResult& result);
    void writeAccelerationLines();
    Ogre::Vector3 moveCameraByPad() const;
    void updateGuiPointer();
    void motionPlusStep(float dt);
    std::string withNotice(const char* state) const;

    RemoteFactory mMakeRemote;
    TextSink& mText;
    GuiMouseSink& mGui;
    RetryQuestion mAskRetry;

    std::unique_ptr<wiimote> mRemote; ///< owned; replaced on the render thread only
    IrTracker mIrTracker{};
    /// gSmoothedDepth: one pipeline a session, so it starts again with each.
    float mSmoothedDepth = kStartSmoothedDepth;
    PointerBox mPointerBox;
    ButtonFlags mButtons;
    std::atomic<bool> mRemoteLost{false};
    bool mRemakeRemote = false;

    int mWindowWidth = 0;
    int mWindowHeight = 0;
    float mPointerX = 0;
    float mPointerY = 0;
    Ogre::Vector3 mHandAcceleration = Ogre::Vector3::ZERO;
    Ogre::Vector3 mGravityReference = Ogre::Vector3(0, 0, 1);
    RemoteFrameFix mFrameFix;
    Ogre::Quaternion mRemoteOrientation = Ogre::Quaternion::IDENTITY;
    bool mMoveLeft = false;
    bool mMoveRight = false;
    bool mMoveForward = false;
    bool mMoveBack = false;
};
