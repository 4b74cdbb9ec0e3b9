#pragma once

// The remote kit: one `wiimote` per remote, with a snapshot (`wiimote_state`) that changes only when the
// program refreshes it. Input comes from a `RemoteSource` (real device, trace replay, recorder).
//
// Threads: the source's reading thread feeds the kit and calls the change handler; every other operation is
// meant for the owner's (render) thread. `activateMotionPlus` and `selectReportType` may also be called from the
// change handler. Never call `disconnect` or destroy the object from inside the change handler.

#include "remote/kit/GravityEstimate.h"
#include "remote/kit/RemoteSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// Change bits handed to the change handler.
enum RemoteChange : unsigned
{
    RemoteConnected = 0x1,              ///< connection succeeded (never reported to the handler)
    RemoteConnectionLost = 0x2,         ///< the remote is gone
    RemoteBatteryChanged = 0x4,         ///< a battery level was read (see wiimote_state::batteryPercent)
    RemoteBatteryLow = 0x8,             ///< with RemoteBatteryChanged: the level is kBatteryLowPercent or less
    RemoteLedsChanged = 0x10,           ///< the LEDs were changed since the last notice
    RemoteButtonsChanged = 0x20,        ///< button bits differ from the previous report
    RemoteAccelChanged = 0x40,          ///< acceleration differs from the previous update
    RemoteOrientationChanged = 0x80,    ///< the orientation estimate was renewed
    RemoteIrChanged = 0x100,            ///< IR dots differ from the previous report
    RemoteMotionPlusDetected = 0x200000 ///< a MotionPlus was found
};

/// Button bits of `wiimote_state::buttons`.
enum RemoteButtonBit : std::uint16_t
{
    RemoteButtonLeft = 0x0001,
    RemoteButtonRight = 0x0002,
    RemoteButtonDown = 0x0004,
    RemoteButtonUp = 0x0008,
    RemoteButtonPlus = 0x0010,
    RemoteButtonTwo = 0x0100,
    RemoteButtonOne = 0x0200,
    RemoteButtonB = 0x0400,
    RemoteButtonA = 0x0800,
    RemoteButtonMinus = 0x1000,
    RemoteButtonHome = 0x8000
};

/// Input report types the program may select.
enum class ReportType : std::uint8_t
{
    IN_BUTTONS = 0x30,             ///< the default after connecting
    IN_BUTTONS_ACCEL_IR = 0x33,    ///< buttons, acceleration, IR dots
    IN_BUTTONS_ACCEL_IR_EXT = 0x37 ///< the same plus extension data (MotionPlus rates)
};

/// A battery level at or below this many percent is low: the remote may soon be lost.
constexpr int kBatteryLowPercent = 10;

/// One IR dot of the snapshot.
struct wiimote_ir_dot
{
    bool visible = false; ///< seen in the last report
    int rawX = 0;         ///< camera pixels 0..1023; kept while not visible
    int rawY = 0;         ///< camera pixels 0..767; kept while not visible
};

/// The remote's snapshot.
struct wiimote_state
{
    std::uint16_t buttons = 0;     ///< button bits, see RemoteButtonBit
    float accelX = 0;              ///< calibrated acceleration in g
    float accelY = 0;              ///< calibrated acceleration in g
    float accelZ = 0;              ///< calibrated acceleration in g
    float orientationX = 0;        ///< unit gravity direction in remote axes; (0, 0, 1) until first renewed
    float orientationY = 0;        ///< see orientationX
    float orientationZ = 1;        ///< see orientationX
    unsigned orientationAge = 0;   ///< 0 when renewed, +1 per acceleration update outside 0.8..1.2 g squared
    wiimote_ir_dot irDots[4];      ///< the four camera dots
    float motionPlusYawRate = 0;   ///< degrees per second
    float motionPlusPitchRate = 0; ///< degrees per second
    float motionPlusRollRate = 0;  ///< degrees per second
    int batteryPercent = -1;       ///< battery level 0..100 as last read; -1 until read (or never, as for the mouse)
};

/// One Wii Remote.
class wiimote : private RemoteInputSink
{
public:
    /// Change handler: (remote, change bits, the state after the report). Runs on the reading thread.
    using ChangeHandler = std::function<void(wiimote& remote, unsigned changed, const wiimote_state& newState)>;

    /// A remote over the given source (the device, a replay, the mouse).
    explicit wiimote(std::unique_ptr<RemoteSource> source);
    /// Disconnects.
    ~wiimote() override;
    wiimote(const wiimote&) = delete;
    wiimote& operator=(const wiimote&) = delete;

    /// Opens the first remote found; true once it has answered. Resets the snapshot.
    bool connectFirstRemote();
    /// True from a successful connect until the connection is lost or closed.
    bool isConnected() const { return mConnected.load(); }
    /// Selects the input report type; ignored while not connected. Always non-continuous here.
    void selectReportType(ReportType type, bool continuous);
    /// Copies everything reported since the last call into the snapshot.
    void updateSnapshot();
    /// Switches a detected MotionPlus on. Returns at once; `motionPlusEnabled` follows once it delivers.
    void activateMotionPlus();
    /// Lights LEDs 1..4 from bits 0..3. Only changes are sent.
    void showLeds(unsigned bits);
    /// A pulse of the rumble motor lasting `seconds`; ignored while one is running, while not connected, and by
    /// sources without a motor.
    void rumble(double seconds);
    /// Stops the motor now (a pulse running ends early).
    void stopRumble();
    /// Affects a balance board only; none is ever attached here.
    void clearAtRestOffsets() {}
    /// Closes the connection and resets the snapshot.
    void disconnect();
    /// Installs the change handler and its trigger mask (install before connecting).
    void setChangeHandler(ChangeHandler handler, unsigned triggerMask);

    /// The snapshot as of the last `updateSnapshot`.
    const wiimote_state& snapshot() const { return mSnapshot; }
    /// A MotionPlus is attached (set as reports arrive).
    bool motionPlusDetected() const { return mMotionPlusDetected.load(); }
    /// The MotionPlus is switched on and delivers rates (set as reports arrive).
    bool motionPlusEnabled() const { return mMotionPlusEnabled.load(); }
    /// The LED bits last sent with `showLeds`.
    unsigned ledBits() const { return mLedBits.load(); }
    /// The report type last selected.
    ReportType reportType() const { return mReportType.load(); }
    /// Why the last connect failed, for people.
    std::string connectFailure() const;
    /// What the connected remote lacks, for the text panel (empty when nothing).
    std::string notice() const;
    /// The source's lines for the program's log since the last call, oldest first.
    std::vector<std::string> takeLogLines();

private:
    void remoteReport(const RemoteReport& report) override;
    void remoteMotionPlusDetected() override;
    void remoteMotionPlusEnabled() override;
    void remoteMotionPlusRemoved() override;
    void remoteConnectionLost() override;
    void remoteNotice(const std::string& text) override;
    void remoteBattery(int percent) override;
    void remoteLogLine(const std::string& text) override;
    void notify(unsigned changed);

    std::unique_ptr<RemoteSource> mSource; ///< owned
    ChangeHandler mHandler;
    unsigned mTriggerMask = 0;

    // Written by the reading thread only; read there freely and under mLiveMutex elsewhere.
    wiimote_state mLive;
    GravityEstimate mGravity; ///< renewed with each acceleration update
    mutable std::mutex mLiveMutex;
    std::string mNotice;                ///< under mLiveMutex
    std::vector<std::string> mLogLines; ///< under mLiveMutex

    wiimote_state mSnapshot; ///< owner's thread only

    std::atomic<bool> mConnected{false};
    std::atomic<bool> mMotionPlusDetected{false};
    std::atomic<bool> mMotionPlusEnabled{false};
    std::atomic<bool> mMotionPlusRequested{false};
    std::atomic<unsigned> mLedBits{0};
    std::atomic<unsigned> mPendingChanges{0}; ///< bits raised outside a report, told with the next notice
    std::atomic<ReportType> mReportType{ReportType::IN_BUTTONS};
};

/// Makes a new, unconnected remote each time it is called (one per connection attempt after a loss).
using RemoteFactory = std::function<std::unique_ptr<wiimote>()>;
