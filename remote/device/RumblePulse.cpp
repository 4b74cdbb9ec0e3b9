#include "remote/device/RumblePulse.h"

#include <algorithm>
#include <cmath>

void RumblePulse::request(double now, double seconds)
{
    if (std::isnan(seconds))
        return;
    if (seconds <= 0)
    {
        stop();
        return;
    }
    if (on(now))
        return;
    mEnd = now + std::min(seconds, kLongestSeconds);
}

void RumbleRequests::add(double request)
{
    if (std::isnan(request))
        return;
    if (request <= 0)
    {
        stop = true;
        seconds = -1;
    }
    else if (seconds < 0)
        seconds = request;
}

void RumbleRequests::applyTo(RumblePulse& pulse, double now)
{
    if (stop)
        pulse.stop();
    if (seconds > 0)
        pulse.request(now, seconds);
    *this = RumbleRequests();
}
