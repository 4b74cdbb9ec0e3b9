// The Wii Remote's udev rule, applied to the devices a machine has (by a small evaluator of the udev rule syntax
// the file uses), and the package's set-up script run against a scripted udevadm and a scripted sysfs.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/// One device of sysfs as udev sees it.
struct Device
{
    std::string subsystem;
    std::string kernel;
    std::string driver;
    std::map<std::string, std::string> attrs;
};

/// What the rules did to one event.
struct Outcome
{
    std::map<std::string, std::string> env;
    std::set<std::string> tags;
    std::vector<std::string> runs;
};

struct Key
{
    std::string name; ///< e.g. ATTRS
    std::string attr; ///< the part in braces, e.g. name
    std::string op;   ///< ==, !=, =, +=, :=
    std::string value;
};

std::vector<Key> parseRule(const std::string& line)
{
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && (line[at] == ' ' || line[at] == ','))
            ++at;
        if (at >= line.size())
            break;
        Key key;
        while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_'))
            key.name += line[at++];
        if (at < line.size() && line[at] == '{')
        {
            const std::size_t end = line.find('}', at);
            key.attr = line.substr(at + 1, end - at - 1);
            at = end + 1;
        }
        while (at < line.size() && line[at] != '"')
            key.op += line[at++];
        const std::size_t end = line.find('"', at + 1);
        key.value = line.substr(at + 1, end - at - 1);
        at = end + 1;
        EXPECT_FALSE(key.name.empty() || key.op.empty()) << line;
        keys.push_back(key);
    }
    return keys;
}

bool globMatch(const std::string& pattern, const std::string& value)
{
    std::istringstream alternatives(pattern);
    std::string alternative;
    while (std::getline(alternatives, alternative, '|'))
        if (fnmatch(alternative.c_str(), value.c_str(), 0) == 0)
            return true;
    return false;
}

bool matches(const Key& key, const std::string& value)
{
    const bool equal = globMatch(key.value, value);
    return key.op == "==" ? equal : !equal;
}

bool isParentKey(const std::string& name)
{
    return name == "ATTRS" || name == "DRIVERS" || name == "KERNELS" || name == "SUBSYSTEMS";
}

// udev(7): the keys of one rule that search the parents must all match one and the same device of the chain.
bool parentKeysMatch(const std::vector<Key>& keys, const std::vector<Device>& chain)
{
    bool any = false;
    for (const Key& key : keys)
        any = any || isParentKey(key.name);
    if (!any)
        return true;
    for (const Device& device : chain)
    {
        bool all = true;
        for (const Key& key : keys)
        {
            if (!isParentKey(key.name))
                continue;
            std::string value;
            bool present = true;
            if (key.name == "ATTRS")
            {
                auto found = device.attrs.find(key.attr);
                present = found != device.attrs.end();
                value = present ? found->second : "";
            }
            else
                value = key.name == "DRIVERS"   ? device.driver
                        : key.name == "KERNELS" ? device.kernel
                                                : device.subsystem;
            all = all && present && matches(key, value);
        }
        if (all)
            return true;
    }
    return false;
}

Outcome applyRules(const std::string& rulesFile, const std::string& action, const std::vector<Device>& chain)
{
    Outcome out;
    std::ifstream in(rulesFile);
    EXPECT_TRUE(in) << rulesFile;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<Key> keys = parseRule(line);
        bool match = parentKeysMatch(keys, chain);
        for (const Key& key : keys)
        {
            if (!match || (key.op != "==" && key.op != "!="))
                continue;
            if (key.name == "SUBSYSTEM")
                match = matches(key, chain[0].subsystem);
            else if (key.name == "KERNEL")
                match = matches(key, chain[0].kernel);
            else if (key.name == "ACTION")
                match = matches(key, action);
            else if (key.name == "ENV")
                match = matches(key, out.env.count(key.attr) ? out.env[key.attr] : "");
            else if (!isParentKey(key.name))
                ADD_FAILURE() << "the evaluator does not know the key " << key.name << ": " << line;
        }
        if (!match)
            continue;
        for (const Key& key : keys)
        {
            if (key.name == "ENV" && key.op == "=")
                out.env[key.attr] = key.value;
            else if (key.name == "TAG" && key.op == "+=")
                out.tags.insert(key.value);
            else if (key.name == "RUN" && key.op == "+=")
                out.runs.push_back(key.value);
        }
    }
    return out;
}

const std::string kRules = std::string(ZELVANE_SOURCE_DIR) + "/media/udev/70-zelvane-wiimote.rules";

/// The remote's HID device, bound to the kernel's driver, above its Bluetooth connection.
const Device kRemote{"hid", "0005:057E:0306.0001", "wiimote", {}};
const Device kConnection{"bluetooth", "hci0:11", "", {}};

/// Standard output of a shell command and its exit status.
std::pair<std::string, int> shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {out, -1};
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
} // namespace

// The remote's input devices go to the person at the seat and away from the desktop; a device that only carries
// the name does not.
TEST(UdevRuleTest, InputDevicesOfTheRemoteOnlyByItsDriver)
{
    struct Case
    {
        const char* what;
        std::vector<Device> chain;
        bool remote;
    };
    const Case cases[] = {
        {"the remote's keys",
         {{"input", "event7", "", {}},
          {"input", "input12", "", {{"name", "Nintendo Wii Remote"}}},
          kRemote,
          kConnection},
         true},
        {"its IR camera",
         {{"input", "event9", "", {}}, {"input", "input14", "", {{"name", "Nintendo Wii Remote IR"}}}, kRemote},
         true},
        {"a uinput device with the remote's name",
         {{"input", "event20", "", {}}, {"input", "input30", "", {{"name", "Nintendo Wii Remote"}}}},
         false},
        {"another HID driver's device with the remote's name",
         {{"input", "event21", "", {}},
          {"input", "input31", "", {{"name", "Nintendo Wii Remote Pro Controller"}}},
          {"hid", "0003:057E:0330.0004", "hid-generic", {}}},
         false},
        {"the remote's input device itself (no event node)",
         {{"input", "input12", "", {{"name", "Nintendo Wii Remote"}}}, kRemote},
         false},
        {"a keyboard",
         {{"input", "event3", "", {}}, {"input", "input3", "", {{"name", "AT Translated Set 2 keyboard"}}}},
         false},
    };
    for (const Case& c : cases)
        for (const char* action : {"add", "change"})
        {
            const Outcome out = applyRules(kRules, action, c.chain);
            EXPECT_EQ(out.tags.count("uaccess"), c.remote ? 1u : 0u) << c.what << ", " << action;
            EXPECT_EQ(out.env.count("LIBINPUT_IGNORE_DEVICE") && out.env.at("LIBINPUT_IGNORE_DEVICE") == "1", c.remote)
                << c.what << ", " << action;
        }
}

// The LED files go to the group plugdev when the LEDs appear and when they are triggered again (at installation,
// or by hand), and only the remote's.
TEST(UdevRuleTest, LedsOfTheRemoteOnEveryEventButRemoval)
{
    const std::vector<Device> remoteLed{{"leds", "0005:057E:0306.0001:blue:p0", "", {}}, kRemote, kConnection};
    const std::vector<Device> capsLock{{"leds", "input3::capslock", "", {}},
                                       {"input", "input3", "", {{"name", "Nintendo Wii Remote"}}},
                                       {"hid", "0003:046D:C31C.0002", "hid-generic", {}}};
    struct Case
    {
        const char* what;
        const std::vector<Device>& chain;
        const char* action;
        bool given;
    };
    const Case cases[] = {{"the remote's LED added", remoteLed, "add", true},
                          {"the remote's LED triggered with change", remoteLed, "change", true},
                          {"the remote's LED removed", remoteLed, "remove", false},
                          {"another device's LED", capsLock, "add", false}};
    for (const Case& c : cases)
    {
        const Outcome out = applyRules(kRules, c.action, c.chain);
        std::string runs;
        for (const std::string& run : out.runs)
            runs += run + "; ";
        EXPECT_EQ(runs.find("chgrp plugdev") != std::string::npos, c.given) << c.what << ": " << runs;
        EXPECT_EQ(runs.find("chmod g+w") != std::string::npos, c.given) << c.what << ": " << runs;
    }
}

// At installation the script reloads udev and triggers "add" for the remote's devices only (the desktop acts on
// "add" and "remove", and a "change" for every input device would make the X server add every keyboard and mouse
// again); with a remote connected it asks the person to reconnect it.
TEST(PostinstTest, TriggersAddForTheRemotesDevicesOnlyAndAsksForAReconnection)
{
    const fs::path root = fs::path(testing::TempDir()) / ("zelvane-postinst-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "run/udev");
    const fs::path log = root / "udevadm.log";
    {
        std::ofstream udevadm(root / "bin/udevadm");
        udevadm << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\n";
    }
    fs::permissions(root / "bin/udevadm", fs::perms::owner_all);
    const std::string script = std::string(ZELVANE_SOURCE_DIR) + "/debian/zelvane.postinst";
    auto runScript = [&](const std::string& argument)
    {
        fs::remove(log);
        return shell("DPKG_ROOT='" + root.string() + "' PATH='" + (root / "bin").string() + ":/usr/bin:/bin' sh '" +
                     script + "' " + argument + " 2>&1");
    };
    auto calls = [&]
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };

    // No remote connected.
    auto [quiet, quietStatus] = runScript("configure");
    EXPECT_EQ(quietStatus, 0) << quiet;
    EXPECT_EQ(calls(), std::vector<std::string>{"control --reload-rules"});
    EXPECT_EQ(quiet, "") << "nothing to reconnect";

    // A remote connected: its HID device is bound to the driver.
    const fs::path device = root / "sys/devices/pci0000:00/bluetooth/hci0/hci0:11/0005:057E:0306.0001";
    fs::create_directories(device);
    fs::create_directories(root / "sys/bus/hid/drivers/wiimote");
    fs::create_symlink(device, root / "sys/bus/hid/drivers/wiimote/0005:057E:0306.0001");
    auto [told, status] = runScript("configure");
    EXPECT_EQ(status, 0) << told;
    const std::vector<std::string> expected{
        "control --reload-rules",
        "trigger --action=add --parent-match=/sys/devices/pci0000:00/bluetooth/hci0/hci0:11/0005:057E:0306.0001"};
    EXPECT_EQ(calls(), expected);
    EXPECT_NE(told.find("Wii Remote off and on"), std::string::npos) << told;

    // Other calls of the script leave udev alone.
    auto [other, otherStatus] = runScript("abort-upgrade");
    EXPECT_EQ(otherStatus, 0) << other;
    EXPECT_TRUE(calls().empty());
    fs::remove_all(root);
}

// What people are told to type agrees with the package's script: udev reloads its rules, and a `udevadm trigger`
// is only ever for the remote's own devices with "add" (a bare one makes the desktop drop and re-add every keyboard
// and mouse of the session); the remote is switched off and on instead.
TEST(UdevRuleAdvice, NoBareTriggerInTheReadmeOrTheRule)
{
    for (const char* file : {"/README.md", "/media/udev/70-zelvane-wiimote.rules"})
    {
        std::ifstream in(std::string(ZELVANE_SOURCE_DIR) + file);
        ASSERT_TRUE(in) << file;
        int number = 0;
        bool reloads = false;
        for (std::string line; std::getline(in, line);)
        {
            ++number;
            reloads = reloads || line.find("udevadm control --reload") != std::string::npos;
            // What people are told to type.
            for (std::size_t at = line.find("sudo udevadm trigger"); at != std::string::npos;
                 at = line.find("sudo udevadm trigger", at + 1))
                EXPECT_EQ(line.compare(at, 33, "sudo udevadm trigger --action=add"), 0)
                    << file << ":" << number << ": " << line;
        }
        EXPECT_TRUE(reloads) << file;
    }
}
