#pragma once

// What a remote source (real device, trace replay, recorder) hands to the kit.

#include <cstdint>
#include <memory>
#include <string>

/// One IR camera slot as reported: position in camera pixels as the camera sees it (not mirrored).
struct RemoteIrSample
{
    bool visible = false; ///< the camera sees a dot in this slot
    int rawX = 0;         ///< 0..1023
    int rawY = 0;         ///< 0..767
};

/// One input report. The `has` flags say which parts this report renews; the other parts are ignored by the kit.
struct RemoteReport
{
    double t = 0.0;                  ///< seconds; sources choose the origin (trace: since the remote connected)
    bool hasButtons = false;         ///< `buttons` is current
    bool hasAccel = false;           ///< `accel` is a new acceleration update
    bool hasIr = false;              ///< `ir` is current
    bool hasMotionPlus = false;      ///< `motionPlus` carries calibrated rates
    std::uint16_t buttons = 0;       ///< kit button bits (Left 0x0001 ... Home 0x8000)
    float accel[3] = {0, 0, 0};      ///< calibrated acceleration in g, remote axes
    RemoteIrSample ir[4];            ///< the four camera slots
    float motionPlus[3] = {0, 0, 0}; ///< yaw, pitch, roll in degrees per second, bias removed
};

/// Receiver of a source's output: the kit. Called on the source's reading thread only.
class RemoteInputSink
{
public:
    virtual ~RemoteInputSink() = default;
    /// One input report arrived.
    virtual void remoteReport(const RemoteReport& report) = 0;
    /// A MotionPlus was found on the remote (plugged in or built in).
    virtual void remoteMotionPlusDetected() = 0;
    /// The MotionPlus asked for with `enableMotionPlus` now delivers usable rates.
    virtual void remoteMotionPlusEnabled() = 0;
    /// The MotionPlus was unplugged.
    virtual void remoteMotionPlusRemoved() = 0;
    /// The connection is gone; no further call follows for this session.
    virtual void remoteConnectionLost() = 0;
    /// A short line for the person about what the remote lacks (the source has logged the details); empty when
    /// nothing is lacking any more.
    virtual void remoteNotice(const std::string& text) { (void)text; }
    /// The remote's battery level in percent (0..100), at connection and whenever it was read again.
    virtual void remoteBattery(int percent) { (void)percent; }
    /// Something the program's log records (the line without its "Zelvane: "), such as held buttons let go after
    /// the remote fell silent.
    virtual void remoteLogLine(const std::string& text) { (void)text; }
};

/// Where a `wiimote` gets its input from. Owned by one `wiimote`.
/// `open` and `close` are called on the owner's thread; the sink is called on the source's own thread
/// (or, for a trace in simulated time, on the thread that advances the trace clock).
class RemoteSource
{
public:
    virtual ~RemoteSource() = default;
    /// Finds and opens the remote and starts delivering into `sink`; false when no remote answered.
    virtual bool open(RemoteInputSink& sink) = 0;
    /// Stops delivering; once it returns no sink call runs or follows. Safe to call twice.
    virtual void close() = 0;
    /// Asks for LEDs 1..4 (bits 0..3) to be lit. Never blocks; may be applied later.
    virtual void setLeds(unsigned bits) = 0;
    /// Asks for the detected MotionPlus to be switched on. Never blocks; `remoteMotionPlusEnabled` follows.
    virtual void enableMotionPlus() = 0;
    /// Runs the motor for a pulse of `seconds`, unless a pulse is running already (one at a time); 0 or less stops
    /// the motor now. Never blocks: the source times the pulse itself, so a stalled frame cannot leave it running,
    /// and stops it when it closes (a source may cut a very long pulse short). Sources without a motor (a replay, the
    /// mouse) ignore it.
    virtual void rumble(double seconds) { (void)seconds; }
    /// Why the last `open` failed, for people (empty when it did not fail).
    virtual std::string failureReason() const { return {}; }
};

/// Seconds on the monotonic clock, the time base of live reports.
double monotonicSeconds();
