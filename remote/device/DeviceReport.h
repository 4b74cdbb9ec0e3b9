#pragma once

// Turning the driver's events into the kit's reports: pure, no device.
//
// The kernel driver splits one Bluetooth input report over several input devices (keys, accelerometer, IR camera,
// MotionPlus), each with its own SYN and time stamp, and the input core passes on only values that changed. The
// assembler puts one report back together the way the remote sent it.
//
// Sources cited below: Linux 6.1 as in Debian 12 (drivers/hid/hid-wiimote-core.c, hid-wiimote-modules.c,
// drivers/input/input.c) and libxwiimote 2 as in Debian 12 (lib/core.c, lib/xwiimote.h).

#include "remote/kit/RemoteSource.h"

#include <cstdint>
#include <functional>
#include <vector>

struct xwii_event;
struct xwii_event_abs;

/// Accelerometer counts (raw minus 512) per g before a remote's own scale is known; remotes differ by a few percent.
constexpr float kAccelCountsPerG = 104.0f;
/// MotionPlus units per degree per second as the driver reports them (hid-wiimote-modules.c:2505-2510: 8192 * 9 /
/// 440, fast-mode samples scaled to match; 440 degrees per second full scale in slow mode).
constexpr float kMotionPlusUnitsPerDegree = 167.56f;
/// libxwiimote's XWII_EVENT_GONE (the HID device was removed). Debian's version 2 lacks it (its header ends the
/// event list at WATCH); later libraries (upstream commit bd60b09, "lib: watch for device-removal events") send it
/// from read_umon, after xwii_iface_read_nodes has closed the interfaces whose nodes went (upstream lib/core.c:
/// 832-845, and :264-272 in version 2) - so no evdev hang-up and no WATCH follows.
constexpr unsigned kXwiiEventGone = 16;

/// One remote's accelerometer: g = (counts - zero) / countsPerG, per axis.
struct AccelCalibration
{
    float zero[3] = {0, 0, 0};
    float countsPerG[3] = {kAccelCountsPerG, kAccelCountsPerG, kAccelCountsPerG};
};

/// What one driver event means for the report being built.
enum class DeviceEventKind
{
    Report,     ///< folded into the report (its `has` flags say which part)
    MotionPlus, ///< a MotionPlus sample: raw rates in `rawRates` (degrees per second, bias not removed)
    Watch,      ///< hotplug or an interface closed: the reader must look at the device
    Gone,       ///< the remote was removed
    Ignored     ///< nothing for us (other extensions, unknown keys)
};

/// True when an IR slot shows a dot. The driver reports an empty slot as (1023, 1023), but the IR axes have
/// fuzz 2 (hid-wiimote-modules.c:761-762, input_set_abs_params(..., 0, 1023, 2, 4)) and the input core smooths
/// small steps (input.c:68-82 input_defuzz_abs_event: within 2 * fuzz the mean of old and new, applied at
/// :219-224), so a dot last seen at x = 1020..1022 leaves (1021 or 1022, 1023) behind, which
/// xwii_event_ir_is_valid (lib/xwiimote.h:581-584) takes for a dot. The camera's y never exceeds 767 (the axis
/// range, hid-wiimote-modules.c:762); (0, 0) is what new remotes report before they first see a source.
bool irSlotVisible(const xwii_event_abs& slot);

/// The one place where the driver's MotionPlus sample (x yaw, y roll, z pitch, in driver units) becomes the kit's
/// rates (yaw, pitch, roll in degrees per second, bias not removed): the kit's axes and signs are decided here.
void motionPlusKitRates(const xwii_event_abs& driver, float rates[3]);

/// Folds one libxwiimote event into `report`, which carries the state built so far (buttons arrive as edges
/// only, invisible IR dots keep their last position). Pure: touches no device. MotionPlus samples are not
/// folded in; their rates (yaw, pitch, roll) go to `rawRates`.
DeviceEventKind translateDeviceEvent(const xwii_event& event, RemoteReport& report, float rawRates[3],
                                     const AccelCalibration& calibration = AccelCalibration());

/// Parts of a report, one per input device of the driver.
enum DevicePart : unsigned
{
    PartKeys = 0x1,
    PartAccel = 0x2,
    PartIr = 0x4,
    PartMotionPlus = 0x8
};

/// Puts the driver's events back together into one report per Bluetooth report.
///
/// Events must come in the order of their time stamps (the reader sorts what it drained). The driver handles a
/// Bluetooth report in one go and always in the same order: keys, accelerometer, IR camera, extension
/// (hid-wiimote-core.c handler_drm_KAIE and its siblings), each input device ending in its own input_sync with its
/// own stamp. So a report closes at once when the last part the remote sends with each report has arrived
/// (`complete`); it also closes when an event can only belong to the next report (a part already in it reports
/// again with a new stamp, a part that comes earlier in the driver's order reports, or the event is more than
/// `kWindowSeconds` after the report's first), or when the caller saw no further event in time (`close`). The
/// input core passes on only changed values, so a part may be missing from a report; every closed report carries
/// all parts the remote sends with each report (`setCarriedParts`): a part without an event did not change.
class DeviceReportAssembler
{
public:
    /// Longest spread of one report's events, counted from the driver's stamp of its first part. The driver sends
    /// the parts of one report in one go (hid-wiimote-core.c handler_drm_*), microseconds apart, and reports come
    /// about 10 ms apart; the millisecond covers the driver's thread preempted between two parts. A report whose
    /// last part sent nothing (steady dots: the input core passes on no unchanged value) waits this long.
    static constexpr double kWindowSeconds = 0.001;

    /// Folds one event stamped `time` (seconds on the monotonic clock; the caller converts the driver's stamp)
    /// and received at `receivedAt` (the report's time base). Reports it closes are appended to `closed` first.
    /// For a MotionPlus sample the raw rates go to `rawRates`; call `setMotionPlusRates` to put the bias-free
    /// rates into the report.
    DeviceEventKind add(const xwii_event& event, double time, double receivedAt, std::vector<RemoteReport>& closed,
                        float rawRates[3]);
    /// The last part the remote sends with each report is in: nothing more can come for this report.
    bool complete() const;
    /// The current MotionPlus sample's rates, bias removed.
    void setMotionPlusRates(const float rates[3]);
    /// Zero rates into the report being built, or a report of its own received at `now` (the MotionPlus was
    /// reopened or fell silent: its old rates are stale).
    void zeroMotionPlus(double now);
    /// Releases every held button in the report being built, or in a report of its own received at `now` (the
    /// remote fell silent: its release edges may never come).
    void releaseButtons(double now) { setButtons(0, now); }
    /// Sets the held buttons in the report being built, or in a report of its own received at `now` when they
    /// change and none is being built (the kernel's key state after an overflow).
    void setButtons(std::uint16_t buttons, double now);
    /// Buttons held in the state built so far.
    std::uint16_t buttons() const { return mReport.buttons; }
    /// Takes an accelerometer or IR event as the state before the first report (the kernel's values at open),
    /// so that reports carry that part from the start.
    void seed(const xwii_event& event);
    /// Closes the report being built, if any.
    void close(std::vector<RemoteReport>& closed);
    /// A report is being built.
    bool pending() const { return mParts != 0 || mForceReport; }
    /// When the report being built got its first event (the `receivedAt` given then).
    double pendingSince() const { return mReport.t; }
    /// When its window began: the driver's stamp of its first part (on the caller's clock), or for a report made
    /// up of ours alone (zeroed rates, released buttons) when it was made.
    double windowStart() const { return mParts != 0 ? mFirstTime : mReport.t; }
    /// Parts present in every report (DevicePart bits; the keys always are).
    void setCarriedParts(unsigned parts) { mCarried = parts | PartKeys; }
    void setCalibration(const AccelCalibration& calibration) { mCalibration = calibration; }
    const AccelCalibration& calibration() const { return mCalibration; }

private:
    RemoteReport mReport;
    AccelCalibration mCalibration;
    unsigned mCarried = PartKeys;
    unsigned mParts = 0;          ///< parts with an event in the report being built
    unsigned mSeen = 0;           ///< parts that have had an event at all
    long long mPartStamp[4] = {}; ///< the driver's stamp (microseconds) of each part's event
    double mFirstTime = 0;        ///< time of the first event
    bool mForceReport = false;
};

/// Makes up for libxwiimote's axis caches holding values the kernel no longer has. The caches start at zero, so
/// the axes of an interface opened while the remote was already in use read 0 until they change; and after an
/// overflow of the kernel's buffer the changes dropped with it never reach the caches (an emptied IR slot would
/// keep its dot). An axis whose cache differs from the kernel's current value is stale until the library's events
/// show it moved off the stale value, or the kernel agrees with it. An event that still shows the stale value
/// cannot say which: the axis may have come back to it (a slot empty again at 1023, a dot back at its pixel), so
/// the kernel is asked again.
class StaleAxes
{
public:
    /// Reads the kernel's current values of an event's slots; false when they cannot be read.
    using KernelReader = std::function<bool(xwii_event_abs* values)>;

    /// Starts over from the kernel's current values (`slots` slots of x, y, z) and the library's cache then (null:
    /// zeros, as after open).
    void start(const xwii_event_abs* kernel, int slots, const xwii_event_abs* cache = nullptr);
    /// Puts the kernel's values in place of stale ones in an event's `slots` slots; `readKernel` is called at most
    /// once, and only for an axis that still shows its stale value (without an answer, the values of `start`).
    void apply(xwii_event_abs* values, int slots, const KernelReader& readKernel);
    /// Some axis is stale.
    bool any() const;

private:
    int mKernel[4][3] = {};
    int mCache[4][3] = {};
    bool mStale[4][3] = {};
};

/// The kit's buttons for the keys held (bit 1 << XWII_KEY_* per key), as the key events would leave them.
std::uint16_t heldKitButtons(std::uint32_t heldKeys);
