#include "remote/device/XwiiDevice.h"

#include <xwiimote.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace
{
std::string firstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The event node ("/dev/input/eventN") of the remote's input device called `name`: the driver registers its input
// devices as children of the HID device, <syspath>/input/inputM/eventN.
std::string eventNode(const std::string& syspath, const char* name)
{
    const std::string inputs = syspath + "/input";
    DIR* dir = opendir(inputs.c_str());
    if (dir == nullptr)
        return {};
    std::string node;
    while (const dirent* entry = readdir(dir))
    {
        if (std::strncmp(entry->d_name, "input", 5) != 0)
            continue;
        const std::string input = inputs + "/" + entry->d_name;
        if (firstLine(input + "/name") != name)
            continue;
        if (DIR* inner = opendir(input.c_str()))
        {
            while (const dirent* child = readdir(inner))
                if (std::strncmp(child->d_name, "event", 5) == 0)
                    node = std::string("/dev/input/") + child->d_name;
            closedir(inner);
        }
        break;
    }
    closedir(dir);
    return node;
}

class RealRemote : public XwiiRemote
{
public:
    RealRemote(xwii_iface* device, std::string syspath) : mDevice(device), mSyspath(std::move(syspath)) {}
    ~RealRemote() override { xwii_iface_unref(mDevice); }

    int fd() override { return xwii_iface_get_fd(mDevice); }
    int dispatch(xwii_event& event) override { return xwii_iface_dispatch(mDevice, &event, sizeof event); }
    int watch() override { return xwii_iface_watch(mDevice, true); }
    int open(unsigned interfaces) override { return xwii_iface_open(mDevice, interfaces); }
    void close(unsigned interfaces) override { xwii_iface_close(mDevice, interfaces); }
    unsigned opened() override { return xwii_iface_opened(mDevice); }
    unsigned available() override { return xwii_iface_available(mDevice); }
    int setLed(unsigned led, bool on) override { return xwii_iface_set_led(mDevice, XWII_LED(led), on); }
    int rumble(bool on) override { return xwii_iface_rumble(mDevice, on); }

    int battery(unsigned& percent) override
    {
        std::uint8_t capacity = 0;
        const int result = xwii_iface_get_battery(mDevice, &capacity);
        if (result == 0)
            percent = capacity;
        return result;
    }

    std::string devType() override
    {
        char* type = nullptr;
        if (xwii_iface_get_devtype(mDevice, &type) != 0 || type == nullptr)
            return "unknown";
        std::string result(type);
        std::free(type);
        return result;
    }

    bool currentAxes(unsigned interface, xwii_event_abs values[4]) override
    {
        // The library keeps the last value of every axis and starts those caches at zero (lib/core.c:846 and
        // :888 copy them into every event), so an axis that has not changed since another program opened the
        // remote would stay 0. The kernel knows the current values; ask it through a second descriptor.
        const bool ir = interface == XWII_IFACE_IR;
        const std::string node = eventNode(mSyspath, ir ? XWII_NAME_IR : XWII_NAME_ACCEL);
        if (node.empty())
            return false;
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        // The axes the library reads: ABS_RX/RY/RZ for the accelerometer (lib/core.c:854-859), ABS_HAT0X..3Y for
        // the four IR slots (lib/core.c:896-911).
        static const unsigned kAccel[3] = {ABS_RX, ABS_RY, ABS_RZ};
        static const unsigned kIr[8] = {ABS_HAT0X, ABS_HAT0Y, ABS_HAT1X, ABS_HAT1Y,
                                        ABS_HAT2X, ABS_HAT2Y, ABS_HAT3X, ABS_HAT3Y};
        bool ok = true;
        const int count = ir ? 8 : 3;
        for (int i = 0; i < count && ok; ++i)
        {
            input_absinfo info{};
            ok = ioctl(fd, EVIOCGABS(ir ? kIr[i] : kAccel[i]), &info) == 0;
            if (!ok)
                break;
            if (ir)
                (i % 2 == 0 ? values[i / 2].x : values[i / 2].y) = info.value;
            else
                (i == 0 ? values[0].x : i == 1 ? values[0].y : values[0].z) = info.value;
        }
        ::close(fd);
        return ok;
    }

    std::string address() override
    {
        // HID_UNIQ of the HID device is the remote's Bluetooth address.
        std::ifstream in(mSyspath + "/uevent");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("HID_UNIQ=", 0) == 0)
                return line.substr(9);
        return {};
    }

    double stampClockSeconds() override
    {
        // evdev stamps with the real-time clock until a client asks for another (EVIOCSCLOCKID), and libxwiimote
        // never asks: the stamps jump with every setting of the clock.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

private:
    xwii_iface* mDevice;
    std::string mSyspath;
};

class RealBus : public XwiiBus
{
public:
    bool list(std::vector<std::string>& paths) override
    {
        xwii_monitor* monitor = xwii_monitor_new(false, false);
        if (monitor == nullptr)
            return false;
        while (char* path = xwii_monitor_poll(monitor))
        {
            paths.emplace_back(path);
            std::free(path);
        }
        xwii_monitor_unref(monitor);
        return true;
    }

    std::unique_ptr<XwiiRemote> make(const std::string& path, int& error) override
    {
        xwii_iface* device = nullptr;
        error = xwii_iface_new(&device, path.c_str());
        if (error != 0)
            return nullptr;
        return std::make_unique<RealRemote>(device, path);
    }
};
} // namespace

std::unique_ptr<XwiiBus> makeXwiiBus()
{
    return std::make_unique<RealBus>();
}
