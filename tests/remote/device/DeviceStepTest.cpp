// The device source's reading loop stepped on the test's thread (runOnCaller) over the scripted driver: each pass
// reads what the driver holds at that moment, so what a pass makes of it is exact.

// The reader fell behind and the kernel's buffer overflowed: evdev dropped what was queued and left SYN_DROPPED and
// the newest event, both with its stamp. libxwiimote sends its cached axes for each (so one input device reports
// twice with one stamp), keeps sending its stale cache afterwards, and passes on no key state at all. The device
// source must answer with the kernel's current axes and keys, and keep doing so while its cache is stale, also for
// an axis that comes back to the very value the stale cache holds.

#include "tests/remote/device/DeviceFakes.h"

#include "remote/device/DeviceReport.h"
#include "remote/device/DeviceSource.h"
#include "remote/kit/Wiimote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Slots = std::vector<std::pair<int, int>>;

/// The kernel's state at one moment: IR slots (the rest empty), the accelerometer's x, the keys down.
struct KernelNow
{
    Slots ir;
    int accelX = 0;
    std::uint32_t keys = 0;
};

/// The reading loop run on the test's thread over the scripted driver, one pass per `deliver`.
struct StepRig
{
    StepRig()
    {
        driver->axesKnown = true;
        driver->keysKnown = true;
        source.runOnCaller([this] { return held >= 0 ? held : driver->wallNow(); });
    }
    ~StepRig() { source.close(); }

    void kernel(const KernelNow& now)
    {
        std::lock_guard<std::mutex> lock(driver->mutex);
        for (int i = 0; i < 4; ++i)
        {
            const bool given = i < static_cast<int>(now.ir.size());
            driver->irAxes[i] = {given ? now.ir[static_cast<std::size_t>(i)].first : 1023,
                                 given ? now.ir[static_cast<std::size_t>(i)].second : 1023, 0};
        }
        driver->accelAxes[0] = {now.accelX, 0, 104};
        driver->keys = now.keys;
    }
    /// The library's events, then one pass of the loop; the last report that came out.
    RemoteReport deliver(const std::vector<xwii_event>& events)
    {
        driver->push(events);
        source.step();
        EXPECT_FALSE(sink.reports.empty());
        return sink.reports.empty() ? RemoteReport() : sink.reports.back();
    }

    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    DeviceSource source{std::make_unique<FakeBus>(driver), std::string()};
    CollectingSink sink;
    double held = -1; ///< the loop's clock stands here; negative: it runs with the stamps' clock
};

constexpr std::uint32_t kKeyA = 1u << XWII_KEY_A;
constexpr std::uint32_t kKeyB = 1u << XWII_KEY_B;

/// What the kit must see of a report: the first two IR slots (x, or -1 for no dot), the buttons, the accelerometer's x.
struct Seen
{
    int dot0;
    int dot1;
    std::uint16_t buttons;
    int accelX;
};

void expectSeen(const RemoteReport& report, const Seen& seen, const std::string& when)
{
    EXPECT_EQ(report.ir[0].visible ? report.ir[0].rawX : -1, seen.dot0) << when;
    EXPECT_EQ(report.ir[1].visible ? report.ir[1].rawX : -1, seen.dot1) << when;
    EXPECT_EQ(report.buttons, seen.buttons) << when;
    EXPECT_EQ(std::lround(report.accel[0] * kAccelCountsPerG), seen.accelX) << when;
}

struct OverflowCase
{
    const char* name;
    /// The kernel when the reader looks again, and the library's two events for the overflowed device (stamp 70.2).
    KernelNow atOverflow;
    std::vector<xwii_event> overflow;
    Seen afterOverflow;
    /// Later: the kernel, the library's next events and what the kit must see then.
    KernelNow later;
    std::vector<xwii_event> next;
    Seen afterNext;
};
} // namespace

// Before each case: a dot in slot 0 at 500, the accelerometer's x at 0, A held.
TEST(DeviceOverflow, AnOverflowIsAnsweredWithTheKernelsAxesAndKeysUntilTheLibraryCatchesUp)
{
    const OverflowCase cases[] = {
        {"a dot gone in the lost events, back at its old pixel later",
         {{{1023, 1023}, {610, 380}}, 0, kKeyA},
         {irAt(70.2, {{500, 400}}), irAt(70.2, {{500, 400}, {610, 380}})},
         {-1, 610, RemoteButtonA, 0},
         {{{500, 400}, {611, 380}}, 0, kKeyA},
         {irAt(70.3, {{500, 400}, {611, 380}})},
         {500, 611, RemoteButtonA, 0}},
        {"a dot that came in the lost events and goes later (the cache's 1023 again)",
         {{{501, 400}, {610, 380}}, 0, kKeyA},
         {irAt(70.2, {{500, 400}}), irAt(70.2, {{501, 400}})},
         {501, 610, RemoteButtonA, 0},
         {{{502, 400}}, 0, kKeyA},
         {irAt(70.3, {{502, 400}})},
         {502, -1, RemoteButtonA, 0}},
        {"a dot that came and went within the lost events",
         {{{500, 400}}, 0, kKeyA},
         {irAt(70.2, {{500, 400}}), irAt(70.2, {{500, 400}})},
         {500, -1, RemoteButtonA, 0},
         {{{503, 400}}, 0, kKeyA},
         {irAt(70.3, {{503, 400}})},
         {503, -1, RemoteButtonA, 0}},
        {"A released and B pressed in the lost events",
         {{{500, 400}}, 0, kKeyB},
         {irAt(70.2, {{500, 400}}), irAt(70.2, {{500, 400}})},
         {500, -1, RemoteButtonB, 0},
         {{{500, 400}}, 0, kKeyB | kKeyA},
         {keyAt(70.3, XWII_KEY_A, 1), accelAt(70.30001, 0, 0, 105)},
         {500, -1, RemoteButtonA | RemoteButtonB, 0}},
        {"the accelerometer moved in the lost events and comes back to the cached value",
         {{{500, 400}}, 30, kKeyA},
         {accelAt(70.2, 0, 0, 104), accelAt(70.2, 0, 0, 104), irAt(70.20002, {{500, 400}})},
         {500, -1, RemoteButtonA, 30},
         {{{500, 400}}, 0, kKeyA},
         {accelAt(70.3, 0, 0, 105), irAt(70.30002, {{501, 400}})},
         {501, -1, RemoteButtonA, 0}},
    };
    for (const OverflowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        rig.kernel({{{500, 400}}, 0, kKeyA});
        ASSERT_TRUE(rig.source.open(rig.sink)) << rig.source.failureReason();
        rig.source.step();
        ASSERT_EQ(rig.driver->readerOpened & (XWII_IFACE_ACCEL | XWII_IFACE_IR),
                  static_cast<unsigned>(XWII_IFACE_ACCEL | XWII_IFACE_IR));
        expectSeen(
            rig.deliver({keyAt(70.0, XWII_KEY_A, 1), accelAt(70.00001, 0, 0, 104), irAt(70.00002, {{500, 400}})}),
            {500, -1, RemoteButtonA, 0}, "before");
        rig.kernel(c.atOverflow);
        testing::internal::CaptureStderr();
        const RemoteReport overflowed = rig.deliver(c.overflow);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("read again"), std::string::npos) << log;
        expectSeen(overflowed, c.afterOverflow, "after the overflow");
        rig.kernel(c.later);
        expectSeen(rig.deliver(c.next), c.afterNext, "later");
    }
}

// A report is closed a window after the driver's stamp of its first part, not after its receipt: a report that
// waited in the kernel's buffer (the reader was busy) is not held back a window more.
TEST(DeviceStep, AReportsWindowIsCountedFromTheDriversStampOfItsFirstPart)
{
    const struct
    {
        const char* name;
        double stampedAgo; ///< how long before its receipt the driver stamped the keys
        bool closedAtOnce; ///< in the pass that read it
    } cases[] = {
        {"stamped as received: the window is still open", 0.0, false},
        {"stamped 5 ms before its receipt: the window has passed", 0.005, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepRig rig;
        ASSERT_TRUE(rig.source.open(rig.sink)) << rig.source.failureReason();
        rig.source.step();
        const std::size_t before = rig.sink.reports.size();
        rig.held = rig.driver->wallNow();
        // Keys alone: the accelerometer's and camera's parts (carried with every report) could still come.
        rig.driver->push(keyAt(rig.held - c.stampedAgo, XWII_KEY_A, 1));
        rig.source.step();
        EXPECT_EQ(rig.sink.reports.size() > before, c.closedAtOnce);
        rig.held += DeviceReportAssembler::kWindowSeconds * 1.5;
        rig.source.step();
        ASSERT_GT(rig.sink.reports.size(), before) << "closed once its window has passed";
        EXPECT_EQ(rig.sink.reports.back().buttons, RemoteButtonA);
    }
}

// Opened while the remote was in use, the library's caches read zeros: the axes that differ from the kernel take
// its values until they report, while slots empty in both (the cache's (0, 0), the kernel's (1023, 1023)) need no
// asking on every event.
TEST(DeviceStep, AxesAtOpenAreTheKernelsAndEmptySlotsDoNotAskAgain)
{
    StepRig rig;
    rig.kernel({{{500, 400}}, 7, 0});
    ASSERT_TRUE(rig.source.open(rig.sink)) << rig.source.failureReason();
    rig.source.step();
    const int readsAtOpen = rig.driver->axesReads;
    // z moves; x has not reported yet and still reads the cache's 0, as do the slots that never had a dot.
    const Slots empty = {{0, 0}, {0, 0}, {0, 0}};
    expectSeen(rig.deliver({accelAt(80.0, 0, 0, 105), irAt(80.00002, {{500, 400}, empty[0], empty[1], empty[2]})}),
               {500, -1, 0, 7}, "first");
    for (int i = 1; i <= 10; ++i)
        rig.deliver({accelAt(80.0 + 0.01 * i, 8, 0, 104 + i % 2),
                     irAt(80.00002 + 0.01 * i, {{500 + i, 400}, empty[0], empty[1], empty[2]})});
    EXPECT_EQ(rig.sink.reports.back().ir[0].rawX, 510);
    EXPECT_LE(rig.driver->axesReads - readsAtOpen, 2) << "the kernel asked on every event";
}
