#pragma once

// What the device source needs of libxwiimote, behind a small interface: the real one over xwii_iface, and a
// scripted one in the tests that sends events as the driver does.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xwii_event;
struct xwii_event_abs;

/// One remote's handle (an xwii_iface). Its list of input devices is read when it is made and on hotplug
/// events (libxwiimote lib/core.c:144 xwii_iface_read_nodes), not on every call.
class XwiiRemote
{
public:
    virtual ~XwiiRemote() = default;
    /// A descriptor that is readable while `dispatch` has something.
    virtual int fd() = 0;
    /// One event: 0, -EAGAIN when there is none, another negative errno when reading failed.
    virtual int dispatch(xwii_event& event) = 0;
    /// Starts watching for hotplug events (MotionPlus plugged in, device gone); 0 or a negative errno.
    virtual int watch() = 0;
    /// Opens interfaces (XWII_IFACE_*); 0 or the negative errno of the last failure.
    virtual int open(unsigned interfaces) = 0;
    virtual void close(unsigned interfaces) = 0;
    virtual unsigned opened() = 0;
    virtual unsigned available() = 0;
    /// The driver's device type, read afresh: "pending" and "unknown" while it still detects the remote.
    virtual std::string devType() = 0;
    /// Switches LED 1..4; 0 or a negative errno.
    virtual int setLed(unsigned led, bool on) = 0;
    /// Switches the motor on or off; 0 or a negative errno (-ENODEV while the core interface is not open, -EBADF
    /// while it is open for reading alone). One write to the core's input device: quick.
    virtual int rumble(bool on)
    {
        (void)on;
        return -EOPNOTSUPP;
    }
    /// The kernel's current axis values of an opened interface (XWII_IFACE_ACCEL: slot 0; XWII_IFACE_IR: slots
    /// 0..3), in the layout of the library's events. False when they cannot be read.
    virtual bool currentAxes(unsigned interface, xwii_event_abs values[4]) = 0;
    /// The keys the kernel has down now on the core interface (bit 1 << XWII_KEY_* per key). False when they cannot
    /// be read.
    virtual bool currentKeys(std::uint32_t& held) = 0;
    /// The battery's charge in percent (0..100) into `percent`; 0 or a negative errno. Reads sysfs (the kernel's
    /// power_supply), so it may take a moment: call it off the render and reading threads.
    virtual int battery(unsigned& percent)
    {
        (void)percent;
        return -EOPNOTSUPP;
    }
    /// The remote's Bluetooth address ("00:1f:32:..."), empty when unknown.
    virtual std::string address() = 0;
    /// Now, on the clock of the events' time stamps (seconds).
    virtual double stampClockSeconds() = 0;
};

/// The remotes the driver knows.
class XwiiBus
{
public:
    virtual ~XwiiBus() = default;
    /// The remotes' device paths; false when they cannot be listed at all.
    virtual bool list(std::vector<std::string>& paths) = 0;
    /// A fresh handle on one of them, or null with a negative errno in `error`.
    virtual std::unique_ptr<XwiiRemote> make(const std::string& path, int& error) = 0;
};

/// The real bus: libxwiimote over the kernel's hid-wiimote driver.
std::unique_ptr<XwiiBus> makeXwiiBus();
