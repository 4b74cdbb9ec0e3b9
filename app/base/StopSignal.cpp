#include "app/base/StopSignal.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> gStopRequested{false};

extern "C" void onStopSignal(int)
{
    gStopRequested.store(true);
}
} // namespace

void requestRenderLoopStop()
{
    gStopRequested.store(true);
}

void clearRenderLoopStopRequest()
{
    gStopRequested.store(false);
}

bool renderLoopStopRequested()
{
    return gStopRequested.load();
}

void installStopSignalHandlers()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}
