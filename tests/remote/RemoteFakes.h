#pragma once

// Test doubles for the remote: a source the test drives by hand, and recording sinks.

#include "remote/kit/RemoteSource.h"
#include "remote/kit/Wiimote.h"
#include "remote/pipeline/RemotePipeline.h"
#include "remote/pipeline/RemoteSinks.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

/// A source whose input the test pushes on its own thread (standing in for the reading thread).
class ManualSource : public RemoteSource
{
public:
    bool open(RemoteInputSink& sink) override
    {
        ++opens;
        if (failuresLeft > 0)
        {
            --failuresLeft;
            return false;
        }
        this->sink = &sink;
        return true;
    }
    void close() override { sink = nullptr; }
    void setLeds(unsigned bits) override { ledWrites.push_back(bits); }
    void enableMotionPlus() override { ++motionPlusRequests; }
    void rumble(double seconds) override { rumbles.push_back(seconds); }
    std::string failureReason() const override { return "manual source refused"; }

    /// Sends a report with all parts present.
    void report(std::uint16_t buttons, float ax = 0, float ay = 0, float az = 1,
                std::vector<std::pair<int, int>> dots = {}, const float* rates = nullptr)
    {
        RemoteReport r;
        r.hasButtons = r.hasAccel = r.hasIr = true;
        r.buttons = buttons;
        r.accel[0] = ax;
        r.accel[1] = ay;
        r.accel[2] = az;
        for (std::size_t i = 0; i < dots.size() && i < 4; ++i)
        {
            r.ir[i].visible = dots[i].first >= 0;
            r.ir[i].rawX = dots[i].first;
            r.ir[i].rawY = dots[i].second;
        }
        if (rates != nullptr)
        {
            r.hasMotionPlus = true;
            for (int i = 0; i < 3; ++i)
                r.motionPlus[i] = rates[i];
        }
        sink->remoteReport(r);
    }

    RemoteInputSink* sink = nullptr;
    int failuresLeft = 0;
    int opens = 0;
    int motionPlusRequests = 0;
    std::vector<unsigned> ledWrites;
    std::vector<double> rumbles; ///< each pulse asked for, in seconds; 0: stopped
};

/// Makes remotes over ManualSources and keeps a pointer to each source (the remotes own them).
struct ManualRemotes
{
    RemoteFactory factory()
    {
        return [this]
        {
            auto source = std::make_unique<ManualSource>();
            source->failuresLeft = failuresForNext;
            sources.push_back(source.get());
            return std::make_unique<wiimote>(std::move(source));
        };
    }
    ManualSource& current() { return *sources.back(); }

    int failuresForNext = 0;
    std::vector<ManualSource*> sources;
};

/// Shared log of sink and action calls, to check their order.
struct CallLog
{
    std::vector<std::string> calls;
};

class RecordingText : public TextSink
{
public:
    explicit RecordingText(CallLog& log) : mLog(log) {}
    void setText(const std::string& name, const std::string& text) override
    {
        lines[name] = text;
        mLog.calls.push_back("text " + name + "=" + text);
    }
    std::map<std::string, std::string> lines;

private:
    CallLog& mLog;
};

class RecordingGui : public GuiMouseSink
{
public:
    explicit RecordingGui(CallLog& log) : mLog(log) {}
    void injectMousePosition(float x, float y) override
    {
        lastX = x;
        lastY = y;
        ++positions;
    }
    void injectMouseButtonDown(GuiMouseButton) override { mLog.calls.push_back("down"); }
    void injectMouseButtonUp(GuiMouseButton) override { mLog.calls.push_back("up"); }
    bool cursorOverWindow() override { return overWindow; }
    bool overWindow = false; ///< as if a window of the GUI were under the cursor
    float lastX = -1;
    float lastY = -1;
    int positions = 0;

private:
    CallLog& mLog;
};

class RecordingActions : public GrabActions
{
public:
    explicit RecordingActions(CallLog& log) : mLog(log) {}
    void grabOrRelease() override { mLog.calls.push_back("grabOrRelease"); }
    void toggleOrientationLock() override { mLog.calls.push_back("toggleOrientationLock"); }
    void enterHandMode() override { mLog.calls.push_back("enterHandMode"); }
    void leaveHandMode() override { mLog.calls.push_back("leaveHandMode"); }

private:
    CallLog& mLog;
};

/// "<Button> pressed" / "<Button> released" for the events of a frame.
inline std::vector<std::string> eventNames(const RemoteFrameResult& result)
{
    std::vector<std::string> names;
    for (int i = 0; i < result.eventCount; ++i)
        names.push_back(std::string(kButtonNames[result.events[i].button]) +
                        (result.events[i].pressed ? " pressed" : " released"));
    return names;
}
