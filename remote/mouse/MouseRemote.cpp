#include "remote/mouse/MouseRemote.h"

#include "remote/kit/Wiimote.h"
#include "remote/mouse/MouseAim.h"
#include "remote/trace/TraceRecorder.h"

#include <cmath>

namespace
{
/// Each control and the remote button it stands for, in the order changes of one frame are reported.
struct ControlButton
{
    unsigned control;
    std::uint16_t bit;
};
constexpr ControlButton kControlButtons[] = {
    {MouseHandLeft, RemoteButtonA},       {MouseHandRight, RemoteButtonB},      {MouseHandMinus, RemoteButtonMinus},
    {MouseHandOne, RemoteButtonOne},      {MouseHandTwo, RemoteButtonTwo},      {MouseHandPadUp, RemoteButtonUp},
    {MouseHandPadDown, RemoteButtonDown}, {MouseHandPadLeft, RemoteButtonLeft}, {MouseHandPadRight, RemoteButtonRight},
};

bool isPointerButton(std::uint16_t bit)
{
    return bit == RemoteButtonA || bit == RemoteButtonB;
}

int clampToRange(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// The accelerometer's rest band with a margin for the rounding of the turn into remote axes.
constexpr float kBelowRestBand = kGravityBandLow - 0.02f;
constexpr float kAboveRestBand = kGravityBandHigh + 0.02f;

/// A reading of a moving hand must not look like gravity alone: the kit would take it as the remote at rest and
/// tilt the orientation towards it. Its vertical part is nudged just outside the rest band (below it where the
/// horizontal part allows, keeping the sign), which changes the hand acceleration by at most about 0.11 g.
Ogre::Vector3 outsideRestBand(Ogre::Vector3 reading)
{
    const float horizontal = reading.x * reading.x + reading.z * reading.z;
    const float squared = horizontal + reading.y * reading.y;
    if (squared < kBelowRestBand || squared > kAboveRestBand)
        return reading;
    const float target = horizontal < kBelowRestBand ? kBelowRestBand : kAboveRestBand;
    reading.y = std::copysign(std::sqrt(target - horizontal), reading.y);
    return reading;
}

/// A trace time that a replay with the same clock reaches in the same frame: rounded down to the microsecond
/// that the trace keeps, never up past the frame's end.
double traceTime(double clock)
{
    return std::floor(clock * 1e6) / 1e6;
}
} // namespace

/// One connection's view of a MouseRemote.
class MouseRemote::Source : public RemoteSource
{
public:
    explicit Source(std::shared_ptr<MouseRemote> hand) : mHand(std::move(hand)) {}
    ~Source() override { close(); }
    bool open(RemoteInputSink& sink) override
    {
        close();
        if (!mHand->attach(sink))
        {
            mFailure = "the mouse is already the hand of another remote";
            return false;
        }
        mFailure.clear();
        mSink = &sink;
        return true;
    }
    void close() override
    {
        if (mSink != nullptr)
            mHand->detach(*mSink);
        mSink = nullptr;
    }
    void setLeds(unsigned) override {}
    void enableMotionPlus() override
    {
        if (mSink != nullptr)
            mHand->requestMotionPlus();
    }
    std::string failureReason() const override { return mFailure; }

private:
    std::shared_ptr<MouseRemote> mHand;
    RemoteInputSink* mSink = nullptr;
    std::string mFailure;
};

MouseRemote::MouseRemote(std::shared_ptr<TraceRecorder> recorder)
    : mRecorder(std::move(recorder)), mFrameFix(remoteFrameFix())
{
    // Trace times are the session's clock itself (seconds since the connection), not the wall clock.
    if (mRecorder)
        mRecorder->startClock(0.0);
}

MouseRemote::~MouseRemote() = default;

std::unique_ptr<RemoteSource> MouseRemote::makeSource(const std::shared_ptr<MouseRemote>& hand)
{
    return std::make_unique<Source>(hand);
}

bool MouseRemote::attach(RemoteInputSink& sink)
{
    if (mSink != nullptr)
        return false;
    mSink = &sink;
    // A new connection starts like a remote just switched on: the kit's state starts afresh too.
    mStarted = false;
    mMotionPlusAnnounced = false;
    mMotionPlusRequested = false;
    mMotionPlusEnabled = false;
    mButtons = 0;
    mChanges.clear();
    mSamples.clear();
    mHalfSpacing = kNormalHalfSpacing;
    mAcceleration = Ogre::Vector3::ZERO;
    mOrientation = Ogre::Quaternion::IDENTITY;
    mGravity = GravityEstimate();
    mLastReport = RemoteReport();
    return true;
}

void MouseRemote::detach(RemoteInputSink& sink)
{
    if (mSink == &sink)
        mSink = nullptr;
}

void MouseRemote::startSession(const MouseHandInput& input)
{
    fitToWindow(input);
    mHoldX = clampToRange(input.x, 0, mVresX);
    mHoldY = clampToRange(input.y, 0, mVresY);
    mFollowing = true;
    mStarted = true;
}

void MouseRemote::fitToWindow(const MouseHandInput& input)
{
    // The pipeline scales the tracker to the window it reads in each frame, so the dots are aimed in this frame's
    // pixels: after a resize or a maximise the pointer still lands under the mouse. The spot where the hand stays
    // keeps its place in the window.
    const int vresX = input.windowWidth - 1;
    const int vresY = input.windowHeight - 1;
    if (mStarted && (vresX != mVresX || vresY != mVresY))
    {
        mHoldX = clampToRange(mHoldX, 0, vresX);
        mHoldY = clampToRange(mHoldY, 0, vresY);
        for (Change& change : mChanges)
        {
            change.x = clampToRange(change.x, 0, vresX);
            change.y = clampToRange(change.y, 0, vresY);
        }
    }
    mVresX = vresX;
    mVresY = vresY;
}

void MouseRemote::queueChanges(const MouseHandInput& input, bool follow, const Ogre::Vector3& acceleration)
{
    auto push = [&](std::uint16_t bit, bool down, int x, int y) {
        mChanges.push_back({bit, down, x, y, input.clock, acceleration});
    };
    // The changes the input library reported one by one, in order and where each happened (while the pointer stays
    // put, where it stays).
    for (const MouseHandEdge& edge : input.edges)
    {
        for (const ControlButton& c : kControlButtons)
        {
            if (c.control != edge.control || ((mInputDown & c.control) != 0) == edge.down)
                continue;
            push(c.bit, edge.down, follow ? clampToRange(edge.x, 0, mVresX) : mHoldX,
                 follow ? clampToRange(edge.y, 0, mVresY) : mHoldY);
            mInputDown ^= c.control;
        }
    }
    // Then whatever the held state says changed besides (the keys, or a change the events missed).
    for (const ControlButton& c : kControlButtons)
    {
        const bool isDown = (input.down & c.control) != 0;
        if (((mInputDown & c.control) != 0) != isDown)
            push(c.bit, isDown, mHoldX, mHoldY);
    }
    mInputDown = input.down;
}

Ogre::Vector3 MouseRemote::motionAcceleration(const MouseHandInput& input, double now)
{
    // Velocity over the last moments rather than the last frame: the flick is still in it when the button goes down
    // a frame after the motion stopped.
    while (mSamples.size() >= 2 && mSamples[1].t <= now - kVelocityWindow)
        mSamples.pop_front();
    const Sample& first = mSamples.front();
    const Sample& last = mSamples.back();
    const double span = last.t - first.t;
    if (span <= 0)
        return Ogre::Vector3::ZERO;
    const float height = static_cast<float>(input.windowHeight > 0 ? input.windowHeight : 1);
    const float perSecond = static_cast<float>(1.0 / span);
    // Camera axes: x right, y up (window y grows down), z towards the person (a wider spacing is the hand nearer
    // the screen, so further from the person).
    Ogre::Vector3 a((last.x - first.x) * perSecond / height * kThrowGain,
                    -(last.y - first.y) * perSecond / height * kThrowGain,
                    -(last.spacing - first.spacing) * perSecond * kDepthThrowGain);
    const float length = a.length();
    if (length > kMaxHandAcceleration)
        a *= kMaxHandAcceleration / length;
    return a;
}

void MouseRemote::deliverPendingMotionPlus()
{
    // As a replayed trace does: a MotionPlus asked for is on before the next report arrives.
    while (mSink != nullptr && mMotionPlusRequested)
    {
        mMotionPlusRequested = false;
        mMotionPlusEnabled = true;
        mSink->remoteMotionPlusEnabled();
    }
}

void MouseRemote::deliver(const RemoteReport& report)
{
    if (mRecorder)
    {
        RemoteReport recorded = report;
        recorded.t = traceTime(report.t);
        mRecorder->writeReport(recorded);
    }
    mLastReport = report;
    mSink->remoteReport(report);
}

void MouseRemote::feed(const MouseHandInput& input)
{
    if (mSink == nullptr || input.windowWidth < 2 || input.windowHeight < 2)
    {
        mInputDown = input.down;
        return;
    }
    if (!mStarted)
        startSession(input);
    fitToWindow(input);

    // The MotionPlus is plugged in from the start (the first frame's report follows it) and switched on when asked.
    announceMotionPlus(input.clock);
    if (mSink == nullptr)
        return;
    // Where the hand points, and how far from the bar.
    const Aim aim = aimFor(input);
    mHalfSpacing = clampToRange(mHalfSpacing + input.wheelSteps * kWheelHalfSpacing, kMinHalfSpacing, kMaxHalfSpacing);
    // How it moves, and the button changes with the motion they happened with.
    const Ogre::Vector3 hand = handMotion(input, aim);
    // How it turns.
    float rates[3] = {0, 0, 0};
    turnRates(input, rates);
    // What the accelerometer reads, and so the orientation the pipeline will hold.
    const Ogre::Vector3 reading = accelerometerReading(hand, rates, input.frameTime);
    // The dots, for the roll the tracker will cancel when it sees them.
    const IrPairAim dots = aimIrPair(aim.x, aim.y, mHalfSpacing, trackerRoll(mOrientation), mVresX, mVresY);
    mAimedX = dots.pointerX;
    mAimedY = dots.pointerY;
    // One button change per report.
    reportNextChange(input, dots);

    RemoteReport report;
    report.t = input.clock;
    report.hasButtons = true;
    report.hasAccel = true;
    report.hasIr = true;
    report.hasMotionPlus = true;
    report.buttons = mButtons;
    report.accel[0] = reading.x;
    report.accel[1] = reading.y;
    report.accel[2] = reading.z;
    report.ir[0] = dots.dots[0];
    report.ir[1] = dots.dots[1];
    for (int i = 0; i < 3; ++i)
        report.motionPlus[i] = rates[i];
    deliver(report);
    deliverPendingMotionPlus();
}

void MouseRemote::announceMotionPlus(double now)
{
    deliverPendingMotionPlus();
    if (mMotionPlusAnnounced)
        return;
    mMotionPlusAnnounced = true;
    if (mRecorder)
        mRecorder->writeEvent(traceTime(now), "motionplus");
    mSink->remoteMotionPlusDetected();
    deliverPendingMotionPlus();
}

MouseRemote::Aim MouseRemote::aimFor(const MouseHandInput& input)
{
    // The mouse, or where the hand stays while the mouse turns the remote or the camera.
    const bool follow = !input.turn && !input.look;
    if (follow)
    {
        mHoldX = clampToRange(input.x, 0, mVresX);
        mHoldY = clampToRange(input.y, 0, mVresY);
        // Catching up with the mouse after a pause is a jump of the pointer, not a motion of the hand.
        if (!mFollowing)
            mSamples.clear();
    }
    mFollowing = follow;
    // A waiting click keeps the pointer where it happened.
    const Change* waiting = clickWaiting();
    return waiting != nullptr ? Aim{waiting->x, waiting->y, follow} : Aim{mHoldX, mHoldY, follow};
}

const MouseRemote::Change* MouseRemote::clickWaiting() const
{
    return !mChanges.empty() && isPointerButton(mChanges.front().bit) ? &mChanges.front() : nullptr;
}

Ogre::Vector3 MouseRemote::handMotion(const MouseHandInput& input, const Aim& aim)
{
    // The hand's acceleration from its motion; a change keeps the one it happened with until it is reported, so
    // the throw of a flick survives the wait for the pointer.
    const double now = input.clock;
    mSamples.push_back(
        {now, static_cast<float>(aim.x), static_cast<float>(aim.y), static_cast<float>(2 * mHalfSpacing)});
    const Ogre::Vector3 motion = motionAcceleration(input, now);
    queueChanges(input, aim.follow, motion);
    const Change* waiting = clickWaiting();
    return waiting != nullptr ? waiting->acceleration : motion;
}

void MouseRemote::turnRates(const MouseHandInput& input, float rates[3]) const
{
    // MotionPlus rates (yaw, pitch, roll in degrees per second) that turn the remote by the motion in this frame's
    // time. Left/right rolls it about its pointing axis, up/down pitches it.
    if (input.turn && mMotionPlusEnabled && input.frameTime > 0)
    {
        rates[1] = kTurnDegreesPerCount * static_cast<float>(input.moveY) / input.frameTime;
        rates[2] = kTurnDegreesPerCount * static_cast<float>(input.moveX) / input.frameTime;
    }
}

Ogre::Vector3 MouseRemote::accelerometerReading(const Ogre::Vector3& hand, const float rates[3], float dt)
{
    // The pipeline subtracts gravity after turning the reading into world-aligned axes with the orientation it holds
    // at that step, then turns the rest by the camera: so the reading is the wanted hand acceleration (camera axes)
    // plus gravity, turned back by that orientation. At that step the pipeline has already applied this report's
    // rates when the estimate is stale, as it always is for a moving reading.
    const bool turning = rates[1] != 0.0f || rates[2] != 0.0f;
    Ogre::Vector3 wanted = hand + Ogre::Vector3::UNIT_Y;
    if (turning || hand != Ogre::Vector3::ZERO)
        wanted = outsideRestBand(wanted);
    mAcceleration = wanted - Ogre::Vector3::UNIT_Y;
    const Ogre::Quaternion stepped = turning ? gyroStep(mOrientation, rates[1], rates[2], rates[0], dt) : mOrientation;
    const Ogre::Quaternion level = (mFrameFix.pitch * mFrameFix.yaw) * stepped;
    const Ogre::Vector3 reading = level.Inverse() * wanted;

    // The kit's gravity estimate after this reading, and so the orientation the pipeline holds when it next feeds
    // the tracker: reset from gravity while the estimate is current, else where the gyroscope step left it.
    mGravity.update(reading.x, reading.y, reading.z);
    mOrientation = mGravity.current()
                       ? gravityReset(Ogre::Vector3(mGravity.x, mGravity.y, mGravity.z), Ogre::Vector3(0, 0, 1))
                       : stepped;
    return reading;
}

void MouseRemote::reportNextChange(const MouseHandInput& input, const IrPairAim& dots)
{
    // In order; a click once the program's pointer is where it was clicked.
    if (mChanges.empty())
        return;
    const double now = input.clock;
    const Change& next = mChanges.front();
    const bool pointerThere = std::fabs(input.shownX - static_cast<float>(dots.pointerX)) <= kAimTolerance &&
                              std::fabs(input.shownY - static_cast<float>(dots.pointerY)) <= kAimTolerance;
    if (!isPointerButton(next.bit) || pointerThere || now - next.at >= kMaxAimWait)
    {
        mButtons = next.down ? static_cast<std::uint16_t>(mButtons | next.bit)
                             : static_cast<std::uint16_t>(mButtons & ~next.bit);
        mChanges.pop_front();
        // The next change's wait for the pointer starts now.
        if (!mChanges.empty())
            mChanges.front().at = now;
    }
}
