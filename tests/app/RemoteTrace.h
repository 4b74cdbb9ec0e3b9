#pragma once

// Remote traces for whole-program tests: a remote held level at the usual distance from the sensor bar, aimed at
// points of the window, with buttons held or not.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace zelvane::test
{

/// Button bits of the trace format.
enum TraceButton : unsigned
{
    TraceLeft = 0x0001,
    TraceRight = 0x0002,
    TraceDown = 0x0004,
    TraceUp = 0x0008,
    TraceB = 0x0400,
    TraceA = 0x0800,
};

/// Builds a trace report by report (every 10 ms) and saves it.
class RemoteTrace
{
public:
    /// For a window of this size (the pointer's box is scaled to it at connection).
    explicit RemoteTrace(int width = 1024, int height = 768) : mWidth(width), mHeight(height)
    {
        mText = "{\"zelvane-remote-trace\": 1}\n";
    }

    /// Aims at window pixel (x, y) with `buttons` held for `seconds`.
    RemoteTrace& aim(double x, double y, double seconds, unsigned buttons = 0)
    {
        mX = x;
        mY = y;
        return hold(seconds, buttons);
    }
    /// Keeps aiming where it aims, with `buttons` held, for `seconds`.
    RemoteTrace& hold(double seconds, unsigned buttons = 0)
    {
        for (const double end = mT + seconds - 1e-9; mT < end; mT += 0.01)
            report(buttons);
        return *this;
    }
    /// Presses and releases `buttons` where it aims (held 0.1 s, then 0.2 s released).
    RemoteTrace& click(unsigned buttons = TraceA) { return hold(0.1, buttons).hold(0.2); }
    /// The connection is lost here.
    RemoteTrace& gone()
    {
        char line[64];
        std::snprintf(line, sizeof line, "{\"t\": %.3f, \"event\": \"gone\"}\n", mT);
        mText += line;
        return *this;
    }
    /// Seconds of trace so far.
    double duration() const { return mT; }

    void save(const std::string& path) const { std::ofstream(path) << mText; }

private:
    void report(unsigned buttons)
    {
        // The camera sees the bar's two dots 180 pixels apart, mirrored in x, inside the 4:3 box the tracker
        // expects with the bar above the screen.
        const double cx = 232 + mX / (mWidth - 1) * 560;
        const double cy = 174 + mY / (mHeight - 1) * 420 + 110;
        const long rawX = std::lround(1024 - cx);
        const long rawY = std::lround(cy);
        char line[200];
        std::snprintf(line, sizeof line,
                      "{\"t\": %.3f, \"buttons\": %u, \"accel\": [0.0, 0.0, 1.0], \"ir\": [[%ld, %ld], [%ld, %ld], "
                      "null, null]}\n",
                      mT, buttons, rawX - 90, rawY, rawX + 90, rawY);
        mText += line;
    }

    int mWidth, mHeight;
    double mX = 512, mY = 384;
    double mT = 0;
    std::string mText;
};

} // namespace zelvane::test
