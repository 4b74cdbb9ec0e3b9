#pragma once

// The device source's set-up thread: interfaces are set up on a handle of its own, since the driver's set-up of the
// IR camera is a series of writes that each wait up to a second for the remote; it also reads the battery and
// writes the calibration file, so that the reading thread never waits for the remote.

#include "remote/device/AccelCalibration.h"
#include "remote/device/XwiiDevice.h"

#include <xwiimote.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

/// The set-up thread's state, shared with the reading thread (and kept alive by the set-up thread itself when
/// `close` stops waiting for it).
struct DeviceSetUp
{
    struct Save
    {
        std::string path;
        std::string address;
        std::vector<AccelCalibrationLearner::Pose> poses;
        AccelCalibration calibration;
        int gyroSign = 1;
    };

    /// The interfaces set up, in this order.
    static constexpr unsigned kSetUp[3] = {XWII_IFACE_ACCEL, XWII_IFACE_IR, XWII_IFACE_MOTION_PLUS};

    std::shared_ptr<XwiiBus> bus;
    std::string path;
    std::unique_ptr<XwiiRemote> handle; ///< the set-up thread's own

    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool exited = false;
    int readerFd = -1;    ///< written only while `stop` is false, under the mutex
    unsigned wanted = 0;  ///< interfaces to set up
    unsigned ready = 0;   ///< set up: the reading thread may open them now
    unsigned release = 0; ///< the reading thread has them: close them on our handle
    unsigned failed = 0;  ///< the last set-up of these failed
    int error = 0;        ///< why (negative errno)
    std::deque<Save> saves;
    bool saveWarned = false;
    double batterySeconds = 60; ///< between battery readings
    int battery = -1;           ///< the level last read, not yet handed to the reading thread; -1: none

    void request(unsigned interfaces)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            wanted |= interfaces;
        }
        changed.notify_all();
    }
    void cancel(unsigned interfaces)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            wanted &= ~interfaces;
            ready &= ~interfaces;
            failed &= ~interfaces;
            release |= interfaces;
        }
        changed.notify_all();
    }
    void released(unsigned interfaces)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            release |= interfaces;
        }
        changed.notify_all();
    }
    void save(Save job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            saves.push_back(std::move(job));
        }
        changed.notify_all();
    }

    // Under the mutex: tell the reading thread to look.
    void tellReader()
    {
        if (stop || readerFd < 0)
            return;
        const std::uint64_t one = 1;
        ssize_t written = ::write(readerFd, &one, sizeof one);
        (void)written;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point nextBattery = Clock::now();
    double retrySeconds = 1;  ///< a failed set-up is tried again after this long
    bool onCaller = false;    ///< runs within the reading loop's passes (no thread, no battery reads)
    bool staleHandle = false; ///< an open failed on our handle: its list of input devices may be out of date

    /// What one turn of the set-up thread did.
    enum class Turn
    {
        Worked, ///< something was done: look again
        Idle,   ///< nothing due: wait for a request or the next retry
        Stop    ///< stopping
    };

    /// The thread: works until stopped, waiting for requests and retries.
    void run();
    /// Runs what is due now on the caller's thread, without waiting.
    void runDue();

    /// One turn, under the mutex (released while the driver works).
    Turn work(std::unique_lock<std::mutex>& lock);

    // The steps of a turn, under the mutex on entry and on return (but for setUpOne).
    /// Writes the oldest calibration file waiting.
    void saveNext(std::unique_lock<std::mutex>& lock);
    /// Closes on our handle the interfaces the reading thread has taken.
    void closeReleased(std::unique_lock<std::mutex>& lock);
    /// Reads the battery level for the reading thread.
    void readBattery(std::unique_lock<std::mutex>& lock);
    /// Sets up the interfaces in `due`, in set-up order.
    Turn setUpDue(unsigned due, std::unique_lock<std::mutex>& lock);
    /// Sets up one interface; entered and left without the mutex.
    void setUpOne(unsigned interface, std::unique_lock<std::mutex>& lock, bool& anyFailed, bool& deferred);
    /// After the set-ups: when to retry the failed ones, and a short wait for the ones deferred.
    Turn endSetUps(bool anyFailed, bool deferred, std::unique_lock<std::mutex>& lock);
};
