/*
 * Parses the schedule text into shots sorted by session time. advance then adds each call's
 * seconds to a running total and returns the shots now reached, moving mNext past them so none
 * repeats.
 */
#include "frame/ScreenshotSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace
{

// Every parse failure throws here, naming the variable, the bad item and the expected format.
[[noreturn]] void bad(const std::string& part, const std::string& why)
{
    throw std::invalid_argument(std::string(ScreenshotSchedule::kVariable) + ": \"" + part + "\" " + why +
                                " (expected TIME=FILE,TIME=FILE,... with TIME in seconds of the session)");
}

} // namespace

ScreenshotSchedule ScreenshotSchedule::parse(const char* text)
{
    ScreenshotSchedule schedule;
    if (!text)
        return schedule;
    std::stringstream items{std::string(text)};
    std::string item;
    while (std::getline(items, item, ','))
    {
        // Empty items, from ",," or a trailing comma, are skipped rather than rejected.
        if (item.empty())
            continue;
        // Splits at the first '=': "1.5=a=b.png" gives time "1.5" and file "a=b.png".
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            bad(item, "has no '='");
        const std::string time = item.substr(0, equals);
        ScheduledScreenshot shot;
        shot.file = item.substr(equals + 1);
        char* end = nullptr;
        shot.time = std::strtod(time.c_str(), &end);
        // The whole time must be a number: "2s" leaves end at 's' and fails, and "inf" and
        // negatives fail too.
        if (time.empty() || end != time.c_str() + time.size() || !std::isfinite(shot.time) || shot.time < 0)
            bad(item, "does not start with a time of zero or more seconds");
        if (shot.file.empty())
            bad(item, "names no file");
        schedule.mShots.push_back(shot);
    }
    // The sort is stable, so equal times keep their written order: "2=a,1=b,2=c" gives b, a, c.
    std::stable_sort(schedule.mShots.begin(), schedule.mShots.end(),
                     [](const ScheduledScreenshot& a, const ScheduledScreenshot& b) { return a.time < b.time; });
    return schedule;
}

std::vector<std::string> ScreenshotSchedule::advance(double seconds)
{
    mSessionTime += seconds;
    std::vector<std::string> due;
    // Trace times are decimal, frame times binary: a moment within a nanosecond after the frame counts as reached.
    while (mNext < mShots.size() && mShots[mNext].time <= mSessionTime + 1e-9)
        due.push_back(mShots[mNext++].file);
    return due;
}
