#pragma once

// Figures of a run for the benchmarks (ZELVANE_FRAME_STATS): the program's own work per frame, that is the render
// thread's CPU time inside the frame listener (physics, remote, hand, GUI injection; not the rendering), the frame
// rate, the time from the program's start to its first frame, and the resident memory as the frames go by.

#include <chrono>
#include <string>
#include <vector>

/// Collects the figures frame by frame. Render thread only.
class FrameStats
{
public:
    /// The listener's work starts (CPU time of this thread from here counts).
    void beginWork();
    /// The listener's work stops.
    void endWork();
    /// A frame has ended: its work so far is one sample. Every 1000 frames the frame rate and own work of those
    /// frames go to the engine's log ("frame stats of frames A to B: ...").
    void frameDone();

    /// Frames counted so far.
    std::size_t frames() const { return mWork.size(); }
    /// One line: frames, frame rate, own work per frame (mean, median, 99th percentile, largest), the start, and the
    /// resident memory at frames 1000, 2000, ... and at the last.
    std::string summary() const;

private:
    void logLastThousand(std::chrono::steady_clock::time_point now);

    std::vector<double> mWork; ///< seconds of CPU time per frame
    double mFrameWork = 0;
    double mWorkStartedAt = 0;
    std::chrono::steady_clock::time_point mFirstFrame{};
    std::chrono::steady_clock::time_point mLastFrame{};
    std::chrono::steady_clock::time_point mThousandStart{}; ///< when the current stretch of 1000 frames began
    double mStartToFirstFrame = 0;
    double mStartCpu = 0; ///< the render thread's CPU time up to the first frame: the start, whatever else runs

    std::vector<std::pair<std::size_t, double>> mResident; ///< (frame, MiB) every 1000 frames
};
