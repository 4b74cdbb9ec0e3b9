/*
 * Measures the render thread's CPU time between beginWork and endWork, adding every such pair in a
 * frame into one sample until frameDone stores it. The first frameDone records the startup
 * figures. Every thousandth one logs that thousand's frame rate and work and notes resident
 * memory. summary sorts all samples for the mean, median, 99th percentile and largest, and appends
 * the memory readings.
 */
#include "frame/FrameStats.h"

#include <OgreLogManager.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace
{

/// Taken while the program's statics are made, before its entry function runs.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// CPU time this thread has used, so time spent sleeping or blocked does not count as work.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Resident memory of the process in MiB (0 when /proc cannot tell).
double residentMiB()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    // The second field of statm counts pages: 25600 pages of 4096 bytes give 100 MiB.
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                     : 0;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

void FrameStats::beginWork()
{
    mWorkStartedAt = threadCpuSeconds();
}

void FrameStats::endWork()
{
    // Adds rather than assigns, so several begin and end pairs within one frame sum into one
    // sample.
    mFrameWork += threadCpuSeconds() - mWorkStartedAt;
}

void FrameStats::frameDone()
{
    const auto now = std::chrono::steady_clock::now();
    // An empty history marks the first frame: the startup time, startup CPU and the start of the
    // first stretch are taken here.
    if (mWork.empty())
    {
        mFirstFrame = now;
        mStartToFirstFrame = seconds(now - kProgramStart);
        mStartCpu = threadCpuSeconds();
        mThousandStart = now;
    }
    mLastFrame = now;
    mWork.push_back(mFrameWork);
    mFrameWork = 0;
    // At 1000, 2000 and so on, memory is sampled and the thousand frames just finished are logged.
    if (mWork.size() % 1000 == 0)
    {
        mResident.emplace_back(mWork.size(), residentMiB());
        logLastThousand(now);
    }
}

void FrameStats::logLastThousand(std::chrono::steady_clock::time_point now)
{
    // How a stretch of the session went, such as the last one with everything in the room settled.
    std::vector<double> last(mWork.end() - 1000, mWork.end());
    // Sorted so that index 500 serves as the median of the thousand.
    std::sort(last.begin(), last.end());
    double total = 0;
    for (double w : last)
        total += w;
    // Example: 1000 frames over 16.7 s log 59.9 fps.
    const double span = seconds(now - mThousandStart);
    mThousandStart = now;
    char text[200];
    std::snprintf(text, sizeof text,
                  "Zelvane: frame stats of frames %zu to %zu: %.1f fps; own work %.3f ms mean, "
                  "%.3f ms median",
                  mWork.size() - 999, mWork.size(), span > 0 ? 1000.0 / span : 0.0, total / 1000.0 * 1e3,
                  last[500] * 1e3);
    if (auto* logs = Ogre::LogManager::getSingletonPtr())
        logs->logMessage(text);
}

std::string FrameStats::summary() const
{
    if (mWork.empty())
        return "frame stats: no frame";
    std::vector<double> sorted = mWork;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double w : sorted)
        total += w;
    // Rounds the rank down: with 101 samples, at(0.99) reads index 99 and at(0.5) index 50.
    const auto at = [&](double q)
    { return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))]; };
    const double span = seconds(mLastFrame - mFirstFrame);
    // Counts intervals between frames, not frames: 61 frames over 1 s give 60 fps.
    const double fps = span > 0 ? static_cast<double>(sorted.size() - 1) / span : 0;
    std::string resident;
    for (const auto& [frame, mib] : mResident)
        resident += " " + std::to_string(frame) + ":" + std::to_string(static_cast<int>(mib + 0.5));
    char text[384];
    std::snprintf(text, sizeof text,
                  "frame stats: %zu frames, %.1f fps; own work per frame %.3f ms mean, %.3f ms median, %.3f ms 99th "
                  "percentile, %.3f ms largest; first frame %.3f s after start (%.3f s CPU on the render thread)",
                  sorted.size(), fps, total / static_cast<double>(sorted.size()) * 1e3, at(0.5) * 1e3, at(0.99) * 1e3,
                  sorted.back() * 1e3, mStartToFirstFrame, mStartCpu);
    // Ends with a fresh memory reading labelled with the current frame count.
    return std::string(text) + "; resident MiB at frame" + resident + " " + std::to_string(sorted.size()) + ":" +
           std::to_string(static_cast<int>(residentMiB() + 0.5));
}
