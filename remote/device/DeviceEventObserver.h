#pragma once

// What the device source read from the driver, as it read it: for recording a remote before any of our own
// calibration or sign changes, so that the device layer itself can be replayed.

struct xwii_event;

/// Receives everything the device source reads, on its reading thread, in the order it is processed.
class DeviceEventObserver
{
public:
    virtual ~DeviceEventObserver() = default;
    /// A key, accelerometer, IR or MotionPlus event exactly as the library handed it over (the driver's stamp).
    virtual void driverEvent(const xwii_event& event) = 0;
    /// The MotionPlus interface appeared; `stamp` is on the clock of the events' stamps (seconds).
    virtual void motionPlusAppeared(double stamp) = 0;
    /// The battery level was read.
    virtual void battery(double stamp, int percent) = 0;
    /// The remote is gone.
    virtual void gone(double stamp) = 0;
};
