/*
 * Tests how single library events become report fields, how the MotionPlus bias is learnt, and how
 * the real device path fails when no remote is present. The helpers build zeroed events;
 * `translateDeviceEvent` then updates a `RemoteReport`, or fills a raw rate array for MotionPlus
 * events, and returns the event's kind. `MotionPlusBias` is fed timed samples and must first be
 * restarted with a start time. The last test alone touches the real driver, and it first asks the
 * library's monitor whether any remote is listed.
 */
#include "remote/device/DeviceSource.h"
#include "remote/kit/Wiimote.h"

#include <xwiimote.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// The whole event is zeroed so the timestamp and the unused union members read 0; the tests use
// state 1 for a press, 0 for a release and 2 for auto-repeat.
xwii_event keyEvent(unsigned code, unsigned state)
{
    xwii_event event;
    std::memset(&event, 0, sizeof event);
    event.type = XWII_EVENT_KEY;
    event.v.key.code = code;
    event.v.key.state = state;
    return event;
}

// Slots fill `v.abs` in order, and slots not listed stay zero from the memset; the tests pass at
// most four.
xwii_event absEvent(unsigned type, std::initializer_list<std::array<int, 3>> slots)
{
    xwii_event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    int i = 0;
    for (const auto& slot : slots)
    {
        event.v.abs[i].x = slot[0];
        event.v.abs[i].y = slot[1];
        event.v.abs[i].z = slot[2];
        ++i;
    }
    return event;
}

// True when the driver lists any Wii Remote device (then "no remote" cannot be checked on this machine).
bool driverListsDevices()
{
    // With hot-plug watching off, polling walks only the devices present now and then returns
    // null.
    xwii_monitor* monitor = xwii_monitor_new(false, false);
    if (monitor == nullptr)
        return false;
    char* path = xwii_monitor_poll(monitor);
    const bool any = path != nullptr;
    std::free(path);
    // Each returned path is the caller's to free, so the rest are drained and freed before the
    // monitor is released.
    while ((path = xwii_monitor_poll(monitor)) != nullptr)
        std::free(path);
    xwii_monitor_unref(monitor);
    return any;
}
} // namespace

TEST(DeviceTranslation, KeysAreEdgesOnTheKnownButtons)
{
    struct Case
    {
        unsigned code;
        std::uint16_t bit;
    };
    const Case cases[] = {
        {XWII_KEY_LEFT, RemoteButtonLeft}, {XWII_KEY_RIGHT, RemoteButtonRight}, {XWII_KEY_UP, RemoteButtonUp},
        {XWII_KEY_DOWN, RemoteButtonDown}, {XWII_KEY_A, RemoteButtonA},         {XWII_KEY_B, RemoteButtonB},
        {XWII_KEY_PLUS, RemoteButtonPlus}, {XWII_KEY_MINUS, RemoteButtonMinus}, {XWII_KEY_HOME, RemoteButtonHome},
        {XWII_KEY_ONE, RemoteButtonOne},   {XWII_KEY_TWO, RemoteButtonTwo}};
    for (const Case& c : cases)
    {
        RemoteReport report;
        // Starting from A and B held shows that an edge changes only its own bit: for A, a press
        // leaves A|B and a release leaves B.
        report.buttons = RemoteButtonA | RemoteButtonB;
        float raw[3];
        EXPECT_EQ(translateDeviceEvent(keyEvent(c.code, 1), report, raw), DeviceEventKind::Report);
        EXPECT_TRUE(report.hasButtons);
        EXPECT_EQ(report.buttons, RemoteButtonA | RemoteButtonB | c.bit) << c.code;
        translateDeviceEvent(keyEvent(c.code, 0), report, raw);
        EXPECT_EQ(report.buttons, (RemoteButtonA | RemoteButtonB) & ~c.bit) << c.code;
        translateDeviceEvent(keyEvent(c.code, 2), report, raw);
        EXPECT_TRUE(report.buttons & c.bit) << "auto-repeat means held";
    }
    RemoteReport report;
    float raw[3];
    // An unmapped key leaves the report untouched, including `hasButtons`.
    EXPECT_EQ(translateDeviceEvent(keyEvent(XWII_KEY_X, 1), report, raw), DeviceEventKind::Ignored);
    EXPECT_EQ(report.buttons, 0);
    EXPECT_FALSE(report.hasButtons);
}

TEST(DeviceTranslation, AccelerationInG)
{
    RemoteReport report;
    float raw[3];
    // 52 counts give 0.5 g, so the scale is 104 counts per g: -104 gives -1.0 and 104 gives 1.0.
    EXPECT_EQ(translateDeviceEvent(absEvent(XWII_EVENT_ACCEL, {{52, -104, 104}}), report, raw),
              DeviceEventKind::Report);
    EXPECT_TRUE(report.hasAccel);
    EXPECT_FALSE(report.hasIr);
    EXPECT_FLOAT_EQ(report.accel[0], 0.5f);
    EXPECT_FLOAT_EQ(report.accel[1], -1.0f);
    EXPECT_FLOAT_EQ(report.accel[2], 1.0f);
}

TEST(DeviceTranslation, IrSlotsHideGhostsAndKeepLastPositions)
{
    RemoteReport report;
    report.ir[1] = {true, 300, 200};
    report.ir[2] = {true, 10, 20};
    float raw[3];
    // Slot 1 (1023, 1023) and slot 2 (0, 0) are hidden but keep their old coordinates (300 and
    // 20), while slot 3 at (1023, 767) is shown.
    const xwii_event event = absEvent(XWII_EVENT_IR, {{400, 380, 0}, {1023, 1023, 0}, {0, 0, 0}, {1023, 767, 0}});
    EXPECT_EQ(translateDeviceEvent(event, report, raw), DeviceEventKind::Report);
    EXPECT_TRUE(report.hasIr);
    EXPECT_TRUE(report.ir[0].visible);
    EXPECT_EQ(report.ir[0].rawX, 400);
    EXPECT_EQ(report.ir[0].rawY, 380);
    EXPECT_FALSE(report.ir[1].visible) << "(1023, 1023) is an empty slot";
    EXPECT_EQ(report.ir[1].rawX, 300);
    EXPECT_FALSE(report.ir[2].visible) << "(0, 0) before the camera first saw a source";
    EXPECT_EQ(report.ir[2].rawY, 20);
    EXPECT_TRUE(report.ir[3].visible) << "the bottom-right corner is a real position";
}

TEST(DeviceTranslation, MotionPlusAxesAndUnits)
{
    RemoteReport report;
    float raw[3] = {0, 0, 0};
    // About 167.6 counts per degree per second, negated: x 1676 gives yaw -10, z 16756 gives pitch
    // -100, and y -838 gives roll +5.
    const xwii_event event = absEvent(XWII_EVENT_MOTION_PLUS, {{1676, -838, 16756}});
    EXPECT_EQ(translateDeviceEvent(event, report, raw), DeviceEventKind::MotionPlus);
    EXPECT_FALSE(report.hasMotionPlus) << "rates go through the bias first";
    // Right-handed rates about the remote's axes in, the kit's sense (negated) out.
    EXPECT_NEAR(raw[0], -10.0f, 0.01f);  // yaw from x
    EXPECT_NEAR(raw[1], -100.0f, 0.01f); // pitch from z
    EXPECT_NEAR(raw[2], 5.0f, 0.01f);    // roll from y

    xwii_event watch;
    std::memset(&watch, 0, sizeof watch);
    watch.type = XWII_EVENT_WATCH;
    EXPECT_EQ(translateDeviceEvent(watch, report, raw), DeviceEventKind::Watch);
    watch.type = XWII_EVENT_BALANCE_BOARD;
    EXPECT_EQ(translateDeviceEvent(watch, report, raw), DeviceEventKind::Ignored);
}

TEST(MotionPlusBiasTest, SettlesMeasuresStillSamplesAndRestartsOnMovement)
{
    MotionPlusBias bias;
    // From 10.0 the first second is skipped, whatever the samples show.
    bias.restart(10.0);
    const float resting[3] = {2.0f, -1.0f, 0.5f};
    const float moving[3] = {40.0f, -1.0f, 0.5f};
    double t = 10.0;
    for (; t < 11.0; t += 0.01)
        EXPECT_FALSE(bias.add(t, moving)) << "the first second is skipped";
    for (; t < 11.3; t += 0.01)
        EXPECT_FALSE(bias.add(t, resting));
    // Movement after 0.3 s of rest throws the partial measurement away, so `ready` comes only
    // after kMeasureSeconds of rest counted from here.
    EXPECT_FALSE(bias.add(t, moving)) << "movement starts the measurement again";
    t += 0.01;
    const double restartedAt = t;
    bool ready = false;
    for (; !ready; t += 0.01)
        ready = bias.add(t, resting);
    EXPECT_GE(t - restartedAt, MotionPlusBias::kMeasureSeconds);
    float corrected[3];
    // The bias is the resting sample, so resting corrects to zero and the moving x gives 40 - 2 =
    // 38.
    bias.correct(resting, corrected);
    for (float c : corrected)
        EXPECT_NEAR(c, 0.0f, 1e-5f);
    bias.correct(moving, corrected);
    EXPECT_NEAR(corrected[0], 38.0f, 1e-4f);

    const float drifted[3] = {3.0f, -1.0f, 0.5f};
    // At rest the bias keeps adapting: after 3000 samples at 3.0, x corrects to about zero instead
    // of 1.
    for (int i = 0; i < 3000; ++i)
        bias.add(t, drifted);
    bias.correct(drifted, corrected);
    EXPECT_NEAR(corrected[0], 0.0f, 0.01f) << "slow drift at rest is followed";
}

// There is no Bluetooth here: the real device path must say so instead of hanging or crashing.
TEST(DeviceSourceTest, NoRemoteFound)
{
    // A listed remote could connect, so the failure path could not be checked here.
    if (driverListsDevices())
        GTEST_SKIP() << "a Wii Remote is known to the driver on this machine";
    // Over the real bus, the calls after a failed connect must return without hanging.
    wiimote remote(std::make_unique<DeviceSource>(makeXwiiBus(), std::string()));
    EXPECT_FALSE(remote.connectFirstRemote());
    EXPECT_FALSE(remote.isConnected());
    EXPECT_FALSE(remote.connectFailure().empty());
    remote.showLeds(0x0E);
    remote.activateMotionPlus();
    remote.disconnect();
}
