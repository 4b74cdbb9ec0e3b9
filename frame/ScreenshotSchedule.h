#pragma once

// Screenshots at given moments of a session (ZELVANE_SCREENSHOTS), so that a replayed trace can be shown at its key
// moments: with ZELVANE_FRAME_TIME the same session time is the same frame on every machine.

#include <string>
#include <vector>

/// One screenshot to take: when (session seconds) and into which file.
struct ScheduledScreenshot
{
    double time = 0;
    std::string file;
};

/// The screenshots a session still has to take, in time order. Render thread only.
class ScreenshotSchedule
{
public:
    /// Parses "T=FILE,T=FILE,..." (T: seconds of session time, not negative; FILE: a non-empty path). Null or empty:
    /// no screenshots. Throws std::invalid_argument with a message naming the variable and the bad part.
    static ScreenshotSchedule parse(const char* text);

    /// Advances the session by `seconds` and returns the files whose time has now been reached (each only once).
    std::vector<std::string> advance(double seconds);
    /// True when nothing is left to take.
    bool empty() const { return mNext >= mShots.size(); }

    static constexpr const char* kVariable = "ZELVANE_SCREENSHOTS";

private:
    std::vector<ScheduledScreenshot> mShots;
    std::size_t mNext = 0;
    double mSessionTime = 0;
};
