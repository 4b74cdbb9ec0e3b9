#include "remote/trace/DeviceRecording.h"

#include "remote/trace/JsonLines.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <istream>

using nlohmann::json;

const char* const kDeviceRecordingKeys[11] = {"left", "right", "up",   "down", "a",  "b",
                                              "plus", "minus", "home", "one",  "two"};

namespace
{
const char* const kHeaderKey = "zelvane-remote-events";

// Beyond what the driver can send (its fast-mode MotionPlus samples reach about +-37000), so a number that is
// surely not the driver's is refused.
constexpr long long kMotionPlusLimit = 100000;

void readAxes(const json& value, const char* what, long long low, long long high, int out[3], const std::string& source,
              int line)
{
    if (!value.is_array() || value.size() != 3)
        failJsonLine(source, line, std::string("\"") + what + "\" must be an array of three integers");
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = static_cast<int>(jsonIntegerIn(value[i], low, high, std::string("\"") + what + "\"", source, line));
}

void onlyFields(const json& object, const char* a, const char* b, const std::string& source, int line)
{
    for (const auto& item : object.items())
        if (item.key() != "t" && item.key() != a && (b == nullptr || item.key() != b))
            failJsonLine(source, line, "unknown field \"" + item.key() + "\"");
}

DeviceRecordingEntry readRecordingKey(json& object, DeviceRecordingEntry entry, const std::string& source, int line)
{
    onlyFields(object, "key", "state", source, line);
    const json& key = object["key"];
    entry.key = -1;
    for (int i = 0; i < 11 && key.is_string(); ++i)
        if (key == kDeviceRecordingKeys[i])
            entry.key = i;
    if (entry.key < 0)
        failJsonLine(source, line, "unknown key " + key.dump());
    if (!object.contains("state"))
        failJsonLine(source, line, "missing \"state\"");
    entry.kind = DeviceRecordingEntry::Kind::Key;
    entry.state = static_cast<int>(jsonIntegerIn(object["state"], 0, 2, "\"state\"", source, line));
    return entry;
}

DeviceRecordingEntry readRecordingIr(json& object, DeviceRecordingEntry entry, const std::string& source, int line)
{
    onlyFields(object, "ir", nullptr, source, line);
    entry.kind = DeviceRecordingEntry::Kind::Ir;
    const json& ir = object["ir"];
    if (!ir.is_array() || ir.size() != 4)
        failJsonLine(source, line, "\"ir\" must be an array of exactly four slots");
    for (std::size_t i = 0; i < 4; ++i)
    {
        const std::string what = "\"ir\" slot " + std::to_string(i + 1);
        if (!ir[i].is_array() || ir[i].size() != 2)
            failJsonLine(source, line, what + " must be [x, y]");
        entry.axes[i][0] = static_cast<int>(jsonIntegerIn(ir[i][0], 0, 1023, what + " x", source, line));
        entry.axes[i][1] = static_cast<int>(jsonIntegerIn(ir[i][1], 0, 1023, what + " y", source, line));
    }
    return entry;
}

DeviceRecordingEntry readRecordingEvent(json& object, DeviceRecordingEntry entry, const std::string& source, int line)
{
    onlyFields(object, "event", nullptr, source, line);
    const json& event = object["event"];
    if (event == "motionplus")
        entry.kind = DeviceRecordingEntry::Kind::MotionPlusAppeared;
    else if (event == "gone")
        entry.kind = DeviceRecordingEntry::Kind::Gone;
    else
        failJsonLine(source, line, "unknown event " + event.dump() + " (expected \"motionplus\" or \"gone\")");
    return entry;
}

std::optional<DeviceRecordingEntry> parseLine(const std::string& text, int line, double previousT,
                                              const std::string& source)
{
    if (isBlankOrCommentLine(text))
        return std::nullopt;
    json object = jsonLineObject(text, line, source, kHeaderKey);
    DeviceRecordingEntry entry;
    entry.line = line;
    entry.t = jsonLineTime(object, line, previousT, source);

    if (object.contains("key"))
        return readRecordingKey(object, entry, source, line);
    if (object.contains("accel"))
    {
        onlyFields(object, "accel", nullptr, source, line);
        entry.kind = DeviceRecordingEntry::Kind::Accel;
        readAxes(object["accel"], "accel", -512, 511, entry.axes[0], source, line);
        return entry;
    }
    if (object.contains("mp"))
    {
        onlyFields(object, "mp", nullptr, source, line);
        entry.kind = DeviceRecordingEntry::Kind::MotionPlus;
        readAxes(object["mp"], "mp", -kMotionPlusLimit, kMotionPlusLimit, entry.axes[0], source, line);
        return entry;
    }
    if (object.contains("ir"))
        return readRecordingIr(object, entry, source, line);
    if (object.contains("event"))
        return readRecordingEvent(object, entry, source, line);
    if (object.contains("battery"))
    {
        onlyFields(object, "battery", nullptr, source, line);
        entry.kind = DeviceRecordingEntry::Kind::Battery;
        entry.battery = static_cast<int>(jsonIntegerIn(object["battery"], 0, 100, "\"battery\"", source, line));
        return entry;
    }
    failJsonLine(source, line, "expected one of \"key\", \"accel\", \"ir\", \"mp\", \"event\" or \"battery\"");
}

std::string firstLine(std::istream& in)
{
    std::string text;
    std::getline(in, text);
    return text;
}

bool isHeader(const std::string& text)
{
    try
    {
        const json object = json::parse(text);
        return object.is_object() && object.size() == 1 && object.contains(kHeaderKey) && object[kHeaderKey] == 1;
    }
    catch (const json::exception&)
    {
        return false;
    }
}
} // namespace

std::string deviceRecordingHeaderLine()
{
    return std::string("{\"") + kHeaderKey + "\": 1}";
}

std::optional<DeviceRecordingEntry> parseDeviceRecordingLine(const std::string& text, int line, double previousT,
                                                             const std::string& source)
{
    try
    {
        return parseLine(text, line, previousT, source);
    }
    catch (const json::exception& error)
    {
        throw TraceError(source, line, error.what());
    }
}

DeviceRecordingContents parseDeviceRecording(std::istream& in, const std::string& source)
{
    DeviceRecordingContents contents;
    if (!in)
        failJsonLine(source, 0, "empty, not a device recording");
    const std::string header = firstLine(in);
    if (!isHeader(header))
        failJsonLine(source, 1, "not a device recording (the first line must be " + deviceRecordingHeaderLine() + ")");
    readJsonLines(
        in, 1,
        [&](const std::string& text, int line, double previousT)
        { return parseDeviceRecordingLine(text, line, previousT, source); },
        contents.entries, contents.error);
    return contents;
}

DeviceRecordingContents readDeviceRecordingFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TraceError(path, 0, "cannot open the device recording");
    return parseDeviceRecording(in, path);
}

std::string formatDeviceRecordingLine(const DeviceRecordingEntry& entry)
{
    nlohmann::ordered_json line;
    // Microseconds are what the driver stamps. A time too large to scale has no fraction of a microsecond left to
    // round, and scaling it would turn it into infinity, which the reader rightly refuses.
    const double microseconds = entry.t * 1e6;
    line["t"] = std::isfinite(microseconds) ? std::round(microseconds) / 1e6 : entry.t;
    const auto& a = entry.axes;
    switch (entry.kind)
    {
    case DeviceRecordingEntry::Kind::Key:
        line["key"] = kDeviceRecordingKeys[entry.key >= 0 && entry.key < 11 ? entry.key : 0];
        line["state"] = entry.state;
        break;
    case DeviceRecordingEntry::Kind::Accel:
        line["accel"] = {a[0][0], a[0][1], a[0][2]};
        break;
    case DeviceRecordingEntry::Kind::Ir:
        line["ir"] = {{a[0][0], a[0][1]}, {a[1][0], a[1][1]}, {a[2][0], a[2][1]}, {a[3][0], a[3][1]}};
        break;
    case DeviceRecordingEntry::Kind::MotionPlus:
        line["mp"] = {a[0][0], a[0][1], a[0][2]};
        break;
    case DeviceRecordingEntry::Kind::MotionPlusAppeared:
        line["event"] = "motionplus";
        break;
    case DeviceRecordingEntry::Kind::Gone:
        line["event"] = "gone";
        break;
    case DeviceRecordingEntry::Kind::Battery:
        line["battery"] = entry.battery;
        break;
    }
    return line.dump();
}

RemoteRecordingKind remoteRecordingKind(const std::string& path)
{
    std::ifstream in(path);
    return in && isHeader(firstLine(in)) ? RemoteRecordingKind::DeviceEvents : RemoteRecordingKind::Trace;
}
