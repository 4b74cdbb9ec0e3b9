#pragma once

// The real Wii Remote through libxwiimote on the kernel's hid-wiimote driver.

#include "remote/device/DeviceConnection.h"
#include "remote/device/DeviceEventObserver.h"
#include "remote/device/DeviceReport.h"
#include "remote/device/RumblePulse.h"
#include "remote/device/XwiiDevice.h"
#include "remote/kit/RemoteSource.h"

#include <xwiimote.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DeviceSetUp;

/// The first Wii Remote the driver knows, read on a thread of its own.
///
/// The reading thread never waits for the remote: interfaces are set up (and set up again after a failure) on a
/// second thread with a handle of its own, since the driver's set-up of the IR camera is a series of writes that
/// each wait up to a second for the remote's answer. Once the set-up thread has an interface open, the kernel
/// has the device running and the reading thread's own open returns at once. The set-up thread also writes the
/// calibration file.
///
/// `setLeds`, `enableMotionPlus` and `rumble` may be called from another thread while the source is open: they
/// leave the request for the reading thread, which does the writes.
class DeviceSource : public RemoteSource
{
public:
    /// How long `open` waits for the driver to finish detecting a remote that has just connected.
    static constexpr double kDetectSeconds = 3.0;
    /// How often an interface that could not be opened, or an LED that could not be set, is tried again.
    static constexpr double kRetrySeconds = 1.0;
    /// How long `close` waits for a set-up or a calibration save under way; after that the set-up thread finishes
    /// on its own (it holds only its own handle).
    static constexpr double kCloseWaitSeconds = 0.25;
    /// MotionPlus rates without a new sample for this long are zeroed: the driver sends a sample whenever a rate
    /// changes by more than its fuzz, so in the hand samples follow every report (10 ms).
    static constexpr double kMotionPlusSilenceSeconds = 0.1;
    /// Held buttons are released after this long without any event: a remote whose link died silently (flat
    /// battery, out of range) sends no release, and the kernel removes it only after its own time-out. A remote
    /// in use always sends something sooner (its accelerometer's noise passes the driver's fuzz).
    static constexpr double kSilentReleaseSeconds = 1.5;

    /// How often the battery level is read again after the first reading at connection.
    static constexpr double kBatterySeconds = 60.0;

    /// The given bus; calibrations kept in `calibrationFolder` (empty: not kept).
    DeviceSource(std::unique_ptr<XwiiBus> bus, std::string calibrationFolder);
    ~DeviceSource() override;
    bool open(RemoteInputSink& sink) override;
    void close() override;
    void setLeds(unsigned bits) override;
    void enableMotionPlus() override;
    void rumble(double seconds) override;
    std::string failureReason() const override { return mFailure; }
    /// Reads the battery every `seconds` instead of kBatterySeconds (set before `open`; for tests).
    void setBatteryInterval(double seconds) { mBatterySeconds = seconds; }
    /// Everything read from the driver also goes to `observer`, on the reading thread (set before `open`).
    void setEventObserver(std::shared_ptr<DeviceEventObserver> observer) { mObserver = std::move(observer); }

    /// Runs the reading loop on the caller's thread and on the caller's `clock` (seconds; also the clock of the
    /// events' stamps, which the bus must keep): `open` starts no thread and takes the first pass, set-ups run
    /// at once within a pass, the battery is not read, and each `step` is one pass of the loop that never waits.
    /// For playing a recording on the session's clock. Set before `open`.
    void runOnCaller(std::function<double()> clock);
    /// One pass of the reading loop (runOnCaller only): takes requests, attaches interfaces, reads and assembles
    /// what the driver holds and closes what is overdue. False once the loop has ended (the remote is lost).
    bool step();
    /// When the loop next has something to do without an event, on its clock; negative: nothing.
    double dueAt() const { return nextDeadline(clockNow()); }

private:
    /// One drained event and its stamp on the monotonic clock.
    struct Drained
    {
        xwii_event event;
        double time;
    };
    /// How a wait of the reading loop ended.
    enum class WaitEnd
    {
        Interrupted, ///< by a signal: wait again
        Failed,      ///< the wait itself failed: the remote is lost
        Ready,       ///< the devices have events or the deadline passed
        Woken,       ///< another thread left a request (the devices may have events too)
    };
    /// One drain of the devices, in monotonic seconds.
    struct DrainResult
    {
        double receivedAt = 0; ///< when the drain began: the receipt of everything it read
        double drainedAt = 0;  ///< when the devices were last found empty (or failed)
        bool failed = false;   ///< a read failed: the remote is lost
    };

    // Shared by the loop (DeviceSource.cpp) and the connection's side (DeviceConnection.cpp).
    static long long stampMicroseconds(const xwii_event& event);
    static std::string errorText(int negativeErrno);
    /// A line on standard error ("zelvane: " and `text`).
    static void logLine(const std::string& text);
    static int openCore(XwiiRemote& device);

    std::unique_ptr<XwiiRemote> connect(const std::string& path, std::string& refusal);
    // The steps of `open`, in order.
    /// Connects to the first remote on the bus that opens; false (with `mFailure`) when none does.
    bool openFirstDevice();
    /// The reading thread's state as a fresh connection starts it.
    void resetReadingState();
    /// The set-up thread's state, with the interfaces asked for.
    void startSetUpHelper();
    /// Starts the threads, or on the caller the first pass.
    bool startReading();
    double clockNow() const { return mClock ? mClock() : monotonicSeconds(); }
    void run();
    /// Before the first wait: the hot-plug watch and the interfaces there are; false when the remote is lost.
    bool beginLoop();
    /// One pass after a wait (`woken`: another thread left requests); false when `close` stops the loop. Sets
    /// `lost` when the remote is gone.
    bool pass(bool woken, bool& lost);
    // The reading loop's steps, in the order `run` takes them (reading thread only).
    void watchHotplug();
    /// After the hot-plug monitor failed: watches again; false when the core cannot be opened (the remote is gone).
    bool rearmWatch();
    /// The first moment something falls due without an event (monotonic seconds); negative: nothing.
    double nextDeadline(double now) const;
    /// Waits until `deadline` (negative: for ever) on the device and the wake descriptor.
    WaitEnd waitForEvents(double now, double deadline);
    /// Clears the wake-ups and takes the MotionPlus and rumble requests; false when `close` is stopping the loop.
    bool takeRequests(double now);
    void updateLedsAndMotor(double now);
    /// Reads everything the devices hold into mBatch (data) and mControl (the rest).
    DrainResult drainDevices(double now);
    void sortBatch();
    /// Both set `lost` on an event that means the remote is gone, and stop there.
    void processBatch(double receivedAt, bool& lost);
    void processControlEvents(bool& lost);
    void closeOverdueReport(double drainedAt);
    void checkMotionPlusSilence(double drainedAt);
    void releaseSilentButtons(double drainedAt);
    /// The last reports of a lost remote, then the loss.
    void reportLoss();
    void wake();
    bool handleWatch();
    void requestInterfaces();
    void attachReady(double now);
    void updateMissing();
    /// An accelerometer or IR interface just opened: its axes start at the kernel's values.
    void seedAxes(unsigned interface);
    /// True when `event` shows that the kernel's buffer overflowed.
    bool checkOverflow(const xwii_event& event);
    /// After an overflow: every axis and key as the kernel has it now.
    void readKernelState(double receivedAt);
    /// The library's event of an accelerometer or IR interface with stale axes replaced by the kernel's.
    void repairAxes(xwii_event& event, double receivedAt);
    void applyLeds(double now);
    bool ledsInSync() const;
    void applyMotionPlusRequest();
    void takeRumbleRequests(double now);
    void applyRumble(double now);
    void writeMotor(bool on);
    void loadStoredCalibration();
    void learnCalibration(const xwii_event& event, double time);
    void process(const xwii_event& event, double time, double receivedAt, bool& lost);
    void updateCarriedParts();
    void deliver();
    void notice(const std::string& panel, const std::string& log);
    void stopHelper();

    std::shared_ptr<XwiiBus> mBus;
    std::string mCalibrationFolder;
    RemoteInputSink* mSink = nullptr;
    std::unique_ptr<XwiiRemote> mDevice; ///< used by the reading thread while it runs
    std::string mPath;
    int mWakeFd = -1; ///< eventfd: stop, LED and MotionPlus requests, set-ups done
    std::thread mThread;
    std::shared_ptr<DeviceSetUp> mHelper;
    std::thread mHelperThread;
    std::string mFailure;
    double mBatterySeconds = kBatterySeconds;
    std::shared_ptr<DeviceEventObserver> mObserver;
    std::function<double()> mClock; ///< set: the loop runs on the caller's thread (runOnCaller)
    bool mLoopEnded = false;        ///< runOnCaller: the loop has ended

    std::atomic<bool> mStop{false};
    std::atomic<unsigned> mWantedLeds{0};
    std::atomic<bool> mLedsRequested{false};
    std::atomic<bool> mMotionPlusWanted{false};
    std::mutex mRumbleMutex;
    bool mRumbleTaken = false;      ///< requests are taken (from `open` until `close`); under mRumbleMutex
    RumbleRequests mRumbleRequests; ///< under mRumbleMutex

    // Reading thread only (and `open` before the thread starts).
    DeviceConnection mConnection; ///< the remote connected now; a fresh one at each `open`
    bool mLedWarningShown = false;
    std::vector<RemoteReport> mClosed;
    std::vector<Drained> mBatch;
    std::vector<xwii_event> mControl;
};
