#pragma once

// The mouse and keyboard standing in for the Wii Remote. Once per frame the program hands over what the mouse and
// keyboard did; out comes one remote report, delivered into the kit like any remote's, that makes the unchanged
// per-frame pipeline do what the person meant: the sensor bar's dots where the tracker reports the mouse's pixel,
// buttons, a MotionPlus turning the remote, and accelerometer readings carrying the hand's motion.
//
// Threads: everything runs on the thread that calls `feed` (the render thread), which is also the source's
// delivering thread.

#include "remote/kit/GravityEstimate.h"
#include "remote/kit/RemoteSource.h"
#include "remote/orientation/RemoteOrientation.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TraceRecorder;
struct IrPairAim;

/// Mouse buttons and keys that become remote buttons (bits of `MouseHandInput::down`).
enum MouseHandControl : unsigned
{
    MouseHandLeft = 0x001,     ///< left button: A (GUI click, Add)
    MouseHandRight = 0x002,    ///< right button: B (grab, release)
    MouseHandMinus = 0x004,    ///< Minus (orientation lock)
    MouseHandOne = 0x008,      ///< One (leave hand mode)
    MouseHandTwo = 0x010,      ///< Two (enter hand mode)
    MouseHandPadUp = 0x020,    ///< the cross pad's Up (camera forward)
    MouseHandPadDown = 0x040,  ///< the cross pad's Down (camera back)
    MouseHandPadLeft = 0x080,  ///< the cross pad's Left
    MouseHandPadRight = 0x100, ///< the cross pad's Right
};

/// A control going down or up during a frame, and where the mouse pointer was then.
struct MouseHandEdge
{
    unsigned control = 0; ///< one MouseHandControl bit
    bool down = false;    ///< true: pressed; false: let go
    int x = 0;            ///< mouse pointer x in window pixels at that moment
    int y = 0;            ///< mouse pointer y in window pixels at that moment
};

/// What the mouse and keyboard did during one frame, as the program read it from its input library.
struct MouseHandInput
{
    int windowWidth = 0;  ///< render window width, pixels
    int windowHeight = 0; ///< render window height, pixels
    int x = 0;            ///< mouse pointer x in window pixels (0 at the left)
    int y = 0;            ///< mouse pointer y in window pixels (0 at the top)
    int moveX = 0;        ///< relative mouse motion this frame in mouse counts, + right (turning)
    int moveY = 0;        ///< relative mouse motion this frame in mouse counts, + down (turning)
    int wheelSteps = 0;   ///< wheel notches this frame, + away from the person (the hand goes further)
    unsigned down = 0;    ///< controls held at the end of the frame (MouseHandControl bits)
    /// The changes during the frame in order, where the input library reports them one by one (the mouse
    /// buttons): so that a click shorter than a frame, or two clicks in one frame, each land where they happened.
    std::vector<MouseHandEdge> edges;
    bool turn = false;   ///< the turning modifier is held: motion turns the remote and the pointer stays
    bool look = false;   ///< the mouse turns the camera this frame: the pointer stays
    float shownX = 0;    ///< the program's pointer now (the pipeline's smoothed pointer), window pixels
    float shownY = 0;    ///< see shownX
    float frameTime = 0; ///< this frame's duration in seconds, exactly as the pipeline gets it
    double clock = 0;    ///< seconds since the remote connected at the end of this frame, as a trace replay counts
};

/// The mouse hand: turns each frame's MouseHandInput into a remote report for the kit, and optionally writes what
/// it reports into a trace that replays to the same session (with the same fixed frame time).
///
/// Pointer: two dots at the bar's spacing, placed through `aimIrPair` so that the tracker, cancelling the roll the
/// pipeline will have when it uses them, reports the mouse's pixel. A left or right button change waits (at most
/// kMaxAimWait) until the program's smoothed pointer has reached the pixel where it happened, so clicks and grabs
/// land where the mouse was; meanwhile the dots stay there. Depth: the wheel changes the dots' spacing. Motion:
/// the pointer's recent velocity becomes the hand's acceleration, so a flick when B goes down throws. Turning:
/// MotionPlus rates from the motion while the modifier is held (left/right twists about the line of sight, up/down
/// tips forwards/backwards). The pipeline's orientation is followed step by step (gravity reset, gyroscope step) so
/// that the accelerometer readings give exactly the hand acceleration meant, and the dots the roll meant.
class MouseRemote
{
public:
    /// `recorder`: where to write the trace, null for none.
    explicit MouseRemote(std::shared_ptr<TraceRecorder> recorder = nullptr);
    ~MouseRemote();
    MouseRemote(const MouseRemote&) = delete;
    MouseRemote& operator=(const MouseRemote&) = delete;

    /// A source for one `wiimote`; it answers `open` while no other source of this hand is open.
    static std::unique_ptr<RemoteSource> makeSource(const std::shared_ptr<MouseRemote>& hand);

    /// One frame of mouse and keyboard: delivers one report (and, the first time, the MotionPlus) into the remote
    /// connected to this hand. Call once per frame before the pipeline's frame work; does nothing while no remote
    /// is connected.
    void feed(const MouseHandInput& input);

    /// True while a remote is connected to this hand.
    bool connected() const { return mSink != nullptr; }
    /// The last report delivered.
    const RemoteReport& lastReport() const { return mLastReport; }
    /// The pointer the last report's dots make the tracker report, in its virtual-resolution units.
    int aimedX() const { return mAimedX; }
    /// See aimedX.
    int aimedY() const { return mAimedY; }
    /// Half the dots' wished distance in camera pixels (set by the wheel).
    int halfSpacing() const { return mHalfSpacing; }
    /// The orientation the pipeline will hold when it next uses the last report's dots.
    const Ogre::Quaternion& orientation() const { return mOrientation; }
    /// The hand acceleration the last report carries, in camera axes, g.
    const Ogre::Vector3& handAcceleration() const { return mAcceleration; }
    /// Button changes waiting to be reported.
    std::size_t pendingChanges() const { return mChanges.size(); }

    static constexpr int kNormalHalfSpacing = 90; ///< dots 180 camera pixels apart: depth 843, a person 2 m away
    static constexpr int kMinHalfSpacing = 10;    ///< the nearest the wheel brings the hand (depth 1003)
    static constexpr int kMaxHalfSpacing = 231;   ///< the furthest: both dots stay in the image anywhere in the box
    static constexpr int kWheelHalfSpacing = 8;   ///< per wheel notch (16 units of depth)
    static constexpr float kTurnDegreesPerCount = 0.4f; ///< turning per mouse count with the modifier held
    static constexpr float kThrowGain = 0.5f;           ///< g per window height per second of pointer motion
    static constexpr float kDepthThrowGain = 0.004f;    ///< g per camera pixel per second of spacing change
    static constexpr float kMaxHandAcceleration = 1.2f; ///< g; a harder flick throws no harder
    static constexpr double kVelocityWindow = 0.05;     ///< seconds of motion the velocity is taken over
    static constexpr float kAimTolerance = 2.0f;        ///< window pixels between pointer and aim for a click
    static constexpr double kMaxAimWait = 0.5;          ///< seconds a click waits for the pointer at most

private:
    class Source;
    friend class Source;

    /// A button change in the order it happened, with where the hand was and how it moved at that moment.
    struct Change
    {
        std::uint16_t bit = 0; ///< remote button bit
        bool down = false;
        int x = 0;     ///< pointer, window pixels
        int y = 0;     ///< pointer, window pixels
        double at = 0; ///< clock when it happened, then when it became the next to report
        Ogre::Vector3 acceleration = Ogre::Vector3::ZERO; ///< the hand's then, camera axes
    };

    /// A pointer position with its time, for the velocity.
    struct Sample
    {
        double t = 0;
        float x = 0;       ///< window pixels
        float y = 0;       ///< window pixels
        float spacing = 0; ///< camera pixels
    };

    bool attach(RemoteInputSink& sink);
    void detach(RemoteInputSink& sink);
    void requestMotionPlus() { mMotionPlusRequested = true; }

    /// Where the dots aim this frame: a click waiting for the pointer, else where the hand is or stays.
    struct Aim
    {
        int x = 0;           ///< window pixels
        int y = 0;           ///< window pixels
        bool follow = false; ///< the hand follows the mouse this frame (neither turning nor looking)
    };

    // The steps of one feed, in order.
    void startSession(const MouseHandInput& input);
    void fitToWindow(const MouseHandInput& input);
    void announceMotionPlus(double now);
    Aim aimFor(const MouseHandInput& input);
    Ogre::Vector3 handMotion(const MouseHandInput& input, const Aim& aim);
    void turnRates(const MouseHandInput& input, float rates[3]) const;
    Ogre::Vector3 accelerometerReading(const Ogre::Vector3& hand, const float rates[3], float dt);
    void reportNextChange(const MouseHandInput& input, const IrPairAim& dots);

    const Change* clickWaiting() const;
    void queueChanges(const MouseHandInput& input, bool follow, const Ogre::Vector3& acceleration);
    Ogre::Vector3 motionAcceleration(const MouseHandInput& input, double now);
    void deliverPendingMotionPlus();
    void deliver(const RemoteReport& report);

    std::shared_ptr<TraceRecorder> mRecorder; ///< null when not recording
    RemoteInputSink* mSink = nullptr;         ///< the connected remote, none between connections

    // Session state, reset at each connection.
    bool mStarted = false;
    bool mMotionPlusAnnounced = false;
    bool mMotionPlusRequested = false;
    bool mMotionPlusEnabled = false;
    int mVresX = 0; ///< the tracker's virtual resolution: this frame's window, less one
    int mVresY = 0;
    unsigned mInputDown = 0;     ///< controls held at the last feed
    std::uint16_t mButtons = 0;  ///< remote button bits reported
    std::deque<Change> mChanges; ///< button changes not yet reported, oldest first
    int mHoldX = 0;              ///< where the pointer stays while it does not follow the mouse
    int mHoldY = 0;
    bool mFollowing = false; ///< the pointer followed the mouse at the last feed
    int mHalfSpacing = kNormalHalfSpacing;
    std::deque<Sample> mSamples; ///< recent pointer positions, oldest first
    int mAimedX = 0;
    int mAimedY = 0;
    Ogre::Vector3 mAcceleration = Ogre::Vector3::ZERO;

    // The pipeline's orientation as the kit and pipeline will derive it from the reports (see feed).
    RemoteFrameFix mFrameFix;
    Ogre::Quaternion mOrientation = Ogre::Quaternion::IDENTITY;
    GravityEstimate mGravity; ///< the kit's, as it will be after the last report

    RemoteReport mLastReport;
};
