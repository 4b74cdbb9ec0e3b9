#pragma once

// What the device source knows of the remote connected now: the state its reading thread builds up from one `open`
// to the next, so that a new connection starts from a fresh one.

#include "remote/device/AccelCalibration.h"
#include "remote/device/DeviceReport.h"
#include "remote/device/GyroSign.h"
#include "remote/device/MotionPlusBias.h"
#include "remote/device/RumblePulse.h"

#include <xwiimote.h>

#include <string>

/// One connection's state, used by the reading thread only (and by `open` before the thread starts).
struct DeviceConnection
{
    // The LEDs and the motor.
    unsigned ledState = 0;  ///< LED states as last written
    unsigned ledKnown = 0;  ///< LEDs whose state was written successfully
    double ledRetryAt = -1; ///< monotonic seconds; negative: no write failed
    RumblePulse pulse;
    bool motorOn = false;      ///< the state last asked of the motor (asked once per change, even if it failed)
    bool motorMayRun = false;  ///< the last write that succeeded switched the motor on
    bool rumbleWarned = false; ///< a failed motor write was logged in this connection
    bool lost = false;         ///< the reading thread ended with the remote lost (read by `close` after the join)

    // The MotionPlus.
    bool motionPlusOpen = false;
    bool motionPlusAnnounced = false;
    bool motionPlusEnabledSent = false;
    bool motionPlusRatesLive = false; ///< rates from a sample are in the reports (not zeroed)
    bool motionPlusQuiet = false;     ///< no sample for DeviceSource::kMotionPlusSilenceSeconds
    double lastMotionPlusAt = 0;      ///< monotonic receipt of the last MotionPlus sample
    MotionPlusBias bias;
    GyroSignCheck gyroSign; ///< the MotionPlus's sense, kept beside the accelerometer's calibration

    // The interfaces and their set-ups.
    unsigned failed = 0;      ///< interfaces whose last set-up failed (the set-up thread's view)
    int failedError = 0;      ///< why the last set-up or open failed (negative errno)
    unsigned missingTold = 0; ///< the missing set last told
    double reopenAt = -1;     ///< monotonic seconds: ask again for interfaces our own open refused
    unsigned requested = 0;   ///< asked of the set-up thread, not yet come back
    unsigned reopen = 0;      ///< those interfaces

    // The reports and the axes they are made of.
    double lastEventAt = 0;            ///< receipt of the last event of any kind
    long long lastStamp[2] = {-1, -1}; ///< accelerometer and IR: the driver's stamp of the last event (us)
    bool overflowTold = false;
    DeviceReportAssembler assembler;
    StaleAxes stale[2];                     ///< accelerometer and IR
    xwii_event_abs libraryCache[2][4] = {}; ///< the library's axis caches as its last events showed them

    // The accelerometer's calibration, kept per remote.
    AccelCalibrationLearner learner;
    std::string address;
    std::string calibrationFile;
};
