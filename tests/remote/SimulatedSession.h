#pragma once

// A simulated physical remote played through the program's per-frame remote work, as `zelvane-remote replay` does:
// its trace replayed in simulated time, one frame every `frameTime` seconds, the camera unturned. Each frame keeps
// what the program made of the remote beside what the remote really did.

#include "remote/pipeline/RemotePipeline.h"
#include "remote/trace/RemoteReplay.h"
#include "remote/trace/ReplaySource.h"
#include "tools/remote/RemoteSimulator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

struct SimulatedFrame
{
    double t = 0;
    float pointerX = 0;
    float pointerY = 0;
    float roll = 0;           ///< the roll fed to the tracker, degrees
    float distance = 0;       ///< the tracker's dot distance, camera pixels
    float smoothedDepth = 0;  ///< the pipeline's smoothed depth after the frame
    Ogre::Quaternion world;   ///< the remote's world orientation, unturned camera
    bool motionPlus = false;  ///< the MotionPlus is enabled
    bool gyroStepped = false; ///< the gyroscopes turned the orientation this frame (all four LEDs)
    float pitchRate = 0, rollRate = 0, yawRate = 0; ///< the snapshot's rates, degrees per second
    remotesim::Sample truth;                        ///< the remote's last report at or before the frame's end
};

/// Plays a recording of the simulated remote (a trace or a device recording) through the pipeline; `samples` are the
/// remote's reports behind it.
inline std::vector<SimulatedFrame> replayWithTruth(std::shared_ptr<RemoteReplay> replay,
                                                   const std::vector<remotesim::Sample>& samples,
                                                   double frameTime = 1.0 / 60)
{
    struct : TextSink
    {
        void setText(const std::string&, const std::string&) override {}
    } text;
    struct : GuiMouseSink
    {
        void injectMousePosition(float, float) override {}
        void injectMouseButtonDown(GuiMouseButton) override {}
        void injectMouseButtonUp(GuiMouseButton) override {}
    } gui;
    NoGrabActions grabbing;

    RemotePipeline pipeline([replay] { return std::make_unique<wiimote>(replay->makeSource()); }, text, gui,
                            [] { return false; });
    pipeline.connectRemote(1024, 768);
    std::vector<SimulatedFrame> frames;
    std::size_t last = 0;
    for (long k = 1; static_cast<double>(k) * frameTime <= samples.back().t; ++k)
    {
        SimulatedFrame f;
        f.t = static_cast<double>(k) * frameTime;
        replay->advanceTo(f.t);
        RemoteFrameInput input;
        input.timeSinceLastFrame = static_cast<float>(frameTime);
        input.windowWidth = 1024;
        input.windowHeight = 768;
        pipeline.frameEnded(input, grabbing);
        while (last + 1 < samples.size() && samples[last + 1].t <= f.t + TraceReplay::kTimeSlack)
            ++last;
        f.truth = samples[last];
        f.pointerX = pipeline.pointerX();
        f.pointerY = pipeline.pointerY();
        f.roll = pipeline.tracker().roll;
        f.distance = pipeline.tracker().distance;
        f.smoothedDepth = pipeline.smoothedDepth();
        f.world = pipeline.worldOrientation(Ogre::Quaternion::IDENTITY);
        const wiimote_state& state = pipeline.remote().snapshot();
        f.motionPlus = pipeline.remote().motionPlusEnabled();
        f.gyroStepped = f.motionPlus && pipeline.remote().ledBits() == RemotePipeline::kMotionPlusLeds;
        f.pitchRate = state.motionPlusPitchRate;
        f.rollRate = state.motionPlusRollRate;
        f.yawRate = state.motionPlusYawRate;
        frames.push_back(f);
    }
    return frames;
}

/// The simulated remote's trace played through the pipeline.
inline std::vector<SimulatedFrame> replaySimulated(const std::vector<remotesim::Key>& keys,
                                                   const remotesim::Desk& desk = {}, double frameTime = 1.0 / 60)
{
    const std::vector<remotesim::Sample> samples = remotesim::simulate(keys, desk);
    std::stringstream trace;
    remotesim::writeTrace(trace, samples, desk);
    return replayWithTruth(std::make_shared<TraceReplay>(parseTrace(trace, "simulated"), false), samples, frameTime);
}

/// How far the program's orientation turned, and how far the remote did, over the frames in which the gyroscopes
/// carried it (in this frame and the one before: no gravity reset between them); rotation vectors in the remote's
/// axes, degrees.
struct GyroTurns
{
    Ogre::Vector3 program = Ogre::Vector3::ZERO;
    Ogre::Vector3 truth = Ogre::Vector3::ZERO;
};
inline GyroTurns gyroTurns(const std::vector<SimulatedFrame>& frames);

/// A turn as a rotation vector in degrees (its axis times its angle).
inline Ogre::Vector3 turnVector(Ogre::Quaternion q)
{
    q.normalise();
    Ogre::Radian angle;
    Ogre::Vector3 axis;
    q.ToAngleAxis(angle, axis);
    if (angle.valueRadians() > Ogre::Math::PI)
        angle -= Ogre::Radian(Ogre::Math::TWO_PI);
    return axis * angle.valueDegrees();
}

/// A simulator rotation as an engine quaternion.
inline Ogre::Quaternion toOgre(const remotesim::Rotation& r)
{
    return Ogre::Quaternion(static_cast<float>(r.w), static_cast<float>(r.x), static_cast<float>(r.y),
                            static_cast<float>(r.z));
}

inline GyroTurns gyroTurns(const std::vector<SimulatedFrame>& frames)
{
    GyroTurns turns;
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        if (!frames[i].gyroStepped || !frames[i - 1].gyroStepped)
            continue;
        turns.program += turnVector(frames[i - 1].world.Inverse() * frames[i].world);
        turns.truth += turnVector(toOgre(frames[i - 1].truth.toWorld).Inverse() * toOgre(frames[i].truth.toWorld));
    }
    return turns;
}

/// A simulator vector as an engine one.
inline Ogre::Vector3 toOgre(const remotesim::Vec3& v)
{
    return Ogre::Vector3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}
