#pragma once

// The real Wii Remote through libxwiimote on the kernel's hid-wiimote driver.

#include "remote/RemoteSource.h"

#include <atomic>
#include <string>
#include <thread>

struct xwii_event;
struct xwii_iface;

/// Accelerometer counts (raw minus 512) per g; remotes differ by a few percent.
constexpr float kAccelCountsPerG = 104.0f;
/// MotionPlus units per degree per second as the driver reports them.
constexpr float kMotionPlusUnitsPerDegree = 167.56f;

/// What one driver event means for the report being built.
enum class DeviceEventKind
{
    Report,     ///< folded into the report (its `has` flags say which part)
    MotionPlus, ///< a MotionPlus sample: raw rates in `rawRates` (degrees per second, bias not removed)
    Watch,      ///< hotplug or an interface closed: the reader must look at the device
    Ignored     ///< nothing for us (other extensions, unknown keys)
};

/// Folds one libxwiimote event into `report`, which carries the state built so far (buttons arrive as edges
/// only, invisible IR dots keep their last position). Pure: touches no device. MotionPlus samples are not
/// folded in; their rates (yaw, pitch, roll) go to `rawRates`.
DeviceEventKind translateDeviceEvent(const xwii_event& event, RemoteReport& report, float rawRates[3]);

/// Learns the MotionPlus's resting bias after it is switched on. The first second of samples is unreliable and
/// skipped; then half a second of samples with the remote held still gives the bias. Samples that spread too
/// much (the remote moved) start the half second again. Afterwards the bias follows slow drift while at rest.
class MotionPlusBias
{
public:
    /// Starts over for a MotionPlus switched on at `activatedAt` (seconds).
    void restart(double activatedAt);
    /// Feeds one raw sample (degrees per second) taken at `t`. True once the bias is known.
    bool add(double t, const float raw[3]);
    /// True once the bias is known.
    bool ready() const { return mReady; }
    /// Removes the bias from a raw sample.
    void correct(const float raw[3], float out[3]) const;

    static constexpr double kSettleSeconds = 1.0;  ///< skipped after switching on
    static constexpr double kMeasureSeconds = 0.5; ///< averaged for the bias
    static constexpr float kStillSpread = 6.0f;    ///< degrees per second; more means the remote moved
    static constexpr float kDriftBand = 2.0f;      ///< degrees per second around the bias counted as rest
    static constexpr float kDriftRate = 0.002f;    ///< share of the difference taken per resting sample

private:
    double mActivatedAt = 0;
    double mWindowStart = -1;
    double mSum[3] = {0, 0, 0};
    float mMin[3] = {0, 0, 0};
    float mMax[3] = {0, 0, 0};
    int mCount = 0;
    float mBias[3] = {0, 0, 0};
    bool mReady = false;
};

/// The first Wii Remote the driver knows, read on a thread of its own.
class DeviceSource : public RemoteSource
{
public:
    DeviceSource() = default;
    ~DeviceSource() override;
    bool open(RemoteInputSink& sink) override;
    void close() override;
    void setLeds(unsigned bits) override;
    void enableMotionPlus() override;
    std::string failureReason() const override { return mFailure; }

private:
    void run();
    void wake();
    bool handleWatch(unsigned& knownAvailable);
    void applyLeds();
    void applyMotionPlusRequest();
    void flush(RemoteReport& pending);

    RemoteInputSink* mSink = nullptr;
    xwii_iface* mDevice = nullptr; ///< owned; used by the reading thread while it runs
    int mWakeFd = -1;              ///< eventfd: stop, LED and MotionPlus requests
    std::thread mThread;
    std::string mFailure;

    std::atomic<bool> mStop{false};
    std::atomic<unsigned> mWantedLeds{0};
    std::atomic<bool> mMotionPlusWanted{false};

    // Reading thread only.
    unsigned mWrittenLeds = 0;
    bool mLedsWrittenOnce = false;
    bool mLedWarningShown = false;
    bool mMotionPlusOpen = false;
    bool mMotionPlusAnnounced = false;
    bool mMotionPlusEnabledSent = false;
    MotionPlusBias mBias;
};
