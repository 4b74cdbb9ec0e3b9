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
#include <map>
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

/// Read-only descriptors of our own on the remote's event nodes, for asking the kernel its current state
/// (EVIOCGABS, EVIOCGKEY) without reading events. Kept open while the handle lives: after an overflow every event
/// of a stale axis asks. A descriptor whose device went away (its node may come back under another number) is
/// opened afresh once.
class EventNodes
{
public:
    explicit EventNodes(const std::string& syspath) : mSyspath(syspath) {}
    ~EventNodes()
    {
        for (auto& entry : mFds)
            ::close(entry.second);
    }
    EventNodes(const EventNodes&) = delete;
    EventNodes& operator=(const EventNodes&) = delete;

    /// Runs `ioctls` on the node of the input device called `name`; false when it cannot be opened or they fail.
    template <typename F> bool ask(const std::string& name, F ioctls)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            auto found = mFds.find(name);
            if (found == mFds.end())
            {
                const std::string node = eventNode(mSyspath, name.c_str());
                const int fd = node.empty() ? -1 : ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    return false;
                found = mFds.emplace(name, fd).first;
            }
            if (ioctls(found->second))
                return true;
            ::close(found->second);
            mFds.erase(found);
        }
        return false;
    }

    /// Closes our descriptor of `name`: once the library has closed its interface, ours alone would keep the
    /// driver's device running (the input core stops it with its last user).
    void drop(const std::string& name)
    {
        auto found = mFds.find(name);
        if (found == mFds.end())
            return;
        ::close(found->second);
        mFds.erase(found);
    }

private:
    const std::string& mSyspath;
    std::map<std::string, int> mFds;
};

class RealRemote : public XwiiRemote
{
public:
    RealRemote(xwii_iface* device, std::string syspath) : mDevice(device), mSyspath(std::move(syspath)) {}
    ~RealRemote() override { xwii_iface_unref(mDevice); }

    int fd() override { return xwii_iface_get_fd(mDevice); }
    int dispatch(xwii_event& event) override { return xwii_iface_dispatch(mDevice, &event, sizeof event); }
    int watch() override { return xwii_iface_watch(mDevice, true); }
    int open(unsigned interfaces) override { return xwii_iface_open(mDevice, interfaces); }
    void close(unsigned interfaces) override
    {
        xwii_iface_close(mDevice, interfaces);
        dropClosed();
    }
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
        // remote would stay 0, and one whose change was dropped with an overflow keeps its old value. The kernel
        // knows the current values.
        const bool ir = interface == XWII_IFACE_IR;
        // Opening a node nobody has open would start the driver's set-up of the device (seconds for the camera).
        dropClosed();
        if (!(xwii_iface_opened(mDevice) & interface))
            return false;
        // The axes the library reads: ABS_RX/RY/RZ for the accelerometer (lib/core.c:854-859), ABS_HAT0X..3Y for
        // the four IR slots (lib/core.c:896-911).
        static const unsigned kAccel[3] = {ABS_RX, ABS_RY, ABS_RZ};
        static const unsigned kIr[8] = {ABS_HAT0X, ABS_HAT0Y, ABS_HAT1X, ABS_HAT1Y,
                                        ABS_HAT2X, ABS_HAT2Y, ABS_HAT3X, ABS_HAT3Y};
        const int count = ir ? 8 : 3;
        int read[8] = {};
        const bool ok = mNodes.ask(ir ? XWII_NAME_IR : XWII_NAME_ACCEL,
                                   [&](int fd)
                                   {
                                       for (int i = 0; i < count; ++i)
                                       {
                                           input_absinfo info{};
                                           if (ioctl(fd, EVIOCGABS(ir ? kIr[i] : kAccel[i]), &info) != 0)
                                               return false;
                                           read[i] = info.value;
                                       }
                                       return true;
                                   });
        if (!ok)
            return false;
        if (ir)
            for (int i = 0; i < 4; ++i)
            {
                values[i].x = read[2 * i];
                values[i].y = read[2 * i + 1];
            }
        else
        {
            values[0].x = read[0];
            values[0].y = read[1];
            values[0].z = read[2];
        }
        return true;
    }

    bool currentKeys(std::uint32_t& held) override
    {
        // libxwiimote passes key events on one by one and drops the device's SYN_DROPPED, so keys pressed or
        // released in an overflow are lost to it. The driver's key codes (hid-wiimote-core.c wiiproto_keymap), in
        // the order of XWII_KEY_LEFT .. XWII_KEY_TWO as the library maps them (lib/core.c read_core).
        static const unsigned kKeys[] = {KEY_LEFT, KEY_RIGHT,    KEY_UP,   KEY_DOWN, BTN_A, BTN_B,
                                         KEY_NEXT, KEY_PREVIOUS, BTN_MODE, BTN_1,    BTN_2};
        dropClosed();
        if (!(xwii_iface_opened(mDevice) & XWII_IFACE_CORE))
            return false;
        unsigned char bits[KEY_MAX / 8 + 1] = {};
        if (!mNodes.ask(XWII_NAME_CORE, [&](int fd) { return ioctl(fd, EVIOCGKEY(sizeof bits), bits) >= 0; }))
            return false;
        held = 0;
        for (unsigned i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i)
            if ((bits[kKeys[i] / 8] & (1u << (kKeys[i] % 8))) != 0)
                held |= 1u << i;
        return true;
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
    void dropClosed()
    {
        const unsigned opened = xwii_iface_opened(mDevice);
        if (!(opened & XWII_IFACE_CORE))
            mNodes.drop(XWII_NAME_CORE);
        if (!(opened & XWII_IFACE_ACCEL))
            mNodes.drop(XWII_NAME_ACCEL);
        if (!(opened & XWII_IFACE_IR))
            mNodes.drop(XWII_NAME_IR);
    }

    xwii_iface* mDevice;
    std::string mSyspath;
    EventNodes mNodes{mSyspath};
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
