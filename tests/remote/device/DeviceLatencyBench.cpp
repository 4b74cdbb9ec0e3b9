// Latency the device source adds: from the moment the driver's events of one Bluetooth report are readable to the
// moment the kit receives the report, over the scripted driver on the real reading thread.
//
//   Whole:   the report carries every part the remote sends (keys, accelerometer, IR camera).
//   NoIr:    the IR camera's values did not change, so its part never comes and the report is closed by silence.
#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/DeviceSource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace
{
/// Keeps the mark of the last report (its accelerometer's y in counts) and wakes the benchmark at each.
class MarkingSink : public RemoteInputSink
{
public:
    void remoteReport(const RemoteReport& report) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            mark = static_cast<int>(std::lround(report.accel[1] * kAccelCountsPerG));
        }
        arrived.notify_all();
    }
    void remoteMotionPlusDetected() override {}
    void remoteMotionPlusEnabled() override {}
    void remoteMotionPlusRemoved() override {}
    void remoteConnectionLost() override {}

    /// Waits for the report marked `wanted` (not merely the one before it, closed by its arrival); false after
    /// a second.
    bool waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(1), [&] { return mark == wanted; });
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    int mark = 0;
};

void reportLatency(benchmark::State& state, bool withIr)
{
    auto driver = std::make_shared<FakeDriver>();
    DeviceSource source(std::make_unique<FakeBus>(driver), "");
    MarkingSink sink;
    if (!source.open(sink) || !driver->waitReading(XWII_IFACE_ACCEL | XWII_IFACE_IR))
    {
        state.SkipWithError("the scripted remote did not open");
        return;
    }
    int i = 0;
    for (auto _ : state)
    {
        // Stamped as evdev does, on the real-time clock just before the events become readable.
        const double t = driver->wallNow();
        ++i;
        std::vector<xwii_event> report;
        report.push_back(keyAt(t, XWII_KEY_A, static_cast<unsigned>(i % 2)));
        const int mark = 1 + i % 100;
        report.push_back(accelAt(t + 0.000012, i % 7, mark, 104));
        if (withIr)
            report.push_back(irAt(t + 0.000025, {{300 + i % 50, 400}, {500, 402}}));
        const auto start = std::chrono::steady_clock::now();
        driver->push(report);
        if (!sink.waitFor(mark))
        {
            state.SkipWithError("no report within a second");
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    source.close();
}

void BM_ReportLatencyWhole(benchmark::State& state)
{
    reportLatency(state, true);
}
void BM_ReportLatencyNoIr(benchmark::State& state)
{
    reportLatency(state, false);
}
} // namespace

BENCHMARK(BM_ReportLatencyWhole)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_ReportLatencyNoIr)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

BENCHMARK_MAIN();
