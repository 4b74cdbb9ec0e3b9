#include "remote/trace/TraceFormat.h"

#include "remote/trace/JsonLines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <limits>

using nlohmann::json;

namespace
{
const char* const kHeaderKey = "zelvane-remote-trace";

float floatNumber(const json& value, const char* what, const std::string& source, int line)
{
    const double d = finiteJsonNumber(value, what, source, line);
    // Beyond the largest float the value would turn infinite.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        failJsonLine(source, line, std::string(what) + " is out of range");
    return static_cast<float>(d);
}

void readTriple(const json& value, const char* what, float out[3], const std::string& source, int line)
{
    if (!value.is_array() || value.size() != 3)
        failJsonLine(source, line, std::string("\"") + what + "\" must be an array of three numbers");
    for (int i = 0; i < 3; ++i)
        out[i] = floatNumber(value[i], what, source, line);
}
} // namespace

TraceError::TraceError(const std::string& source, int line, const std::string& message)
    : std::runtime_error(line > 0 ? source + ":" + std::to_string(line) + ": " + message : source + ": " + message),
      mLine(line), mDetail(message)
{
}

std::string traceHeaderLine()
{
    return std::string("{\"") + kHeaderKey + "\": 1}";
}

namespace
{
void readEventLine(json& object, TraceEntry& entry, const std::string& source)
{
    const int line = entry.line;
    if (object.size() != 2)
        failJsonLine(source, line, "an event line holds only \"t\" and \"event\"");
    const json& event = object["event"];
    if (event == "motionplus")
        entry.kind = TraceEntry::Kind::MotionPlus;
    else if (event == "gone")
        entry.kind = TraceEntry::Kind::Gone;
    else
        failJsonLine(source, line, "unknown event " + event.dump() + " (expected \"motionplus\" or \"gone\")");
}

void readBatteryLine(json& object, TraceEntry& entry, const std::string& source)
{
    const int line = entry.line;
    if (object.size() != 2)
        failJsonLine(source, line, "a battery line holds only \"t\" and \"battery\"");
    entry.kind = TraceEntry::Kind::Battery;
    entry.battery = static_cast<int>(jsonIntegerIn(object["battery"], 0, 100, "\"battery\"", source, line));
}

void readIrSlots(const json& ir, RemoteReport& report, int line, const std::string& source)
{
    if (!ir.is_array() || ir.size() != 4)
        failJsonLine(source, line, "\"ir\" must be an array of exactly four slots");
    for (int i = 0; i < 4; ++i)
    {
        const json& slot = ir[i];
        const std::string what = "\"ir\" slot " + std::to_string(i + 1);
        if (slot.is_null())
            continue;
        if (!slot.is_array() || slot.size() != 2)
            failJsonLine(source, line, what + " must be null or [x, y]");
        report.ir[i].visible = true;
        report.ir[i].rawX = static_cast<int>(jsonIntegerIn(slot[0], 0, 1023, what + " x", source, line));
        report.ir[i].rawY = static_cast<int>(jsonIntegerIn(slot[1], 0, 767, what + " y", source, line));
    }
}

void readReportLine(json& object, TraceEntry& entry, const std::string& source)
{
    const int line = entry.line;
    for (const auto& item : object.items())
    {
        const std::string& key = item.key();
        if (key != "t" && key != "buttons" && key != "accel" && key != "ir" && key != "mp")
            failJsonLine(source, line, "unknown field \"" + key + "\"");
    }
    for (const char* key : {"buttons", "accel", "ir"})
        if (!object.contains(key))
            failJsonLine(source, line, std::string("missing \"") + key + "\"");

    RemoteReport& report = entry.report;
    report.t = entry.t;
    report.hasButtons = report.hasAccel = report.hasIr = true;
    report.buttons =
        static_cast<std::uint16_t>(jsonIntegerIn(object["buttons"], 0, 0xFFFF, "\"buttons\"", source, line));
    readTriple(object["accel"], "accel", report.accel, source, line);
    readIrSlots(object["ir"], report, line, source);
    if (object.contains("mp"))
    {
        readTriple(object["mp"], "mp", report.motionPlus, source, line);
        report.hasMotionPlus = true;
    }
}

/// One line by its kind: an event, a battery level or a report (the header is read before).
std::optional<TraceEntry> parseLine(const std::string& text, int line, double previousT, const std::string& source)
{
    if (isBlankOrCommentLine(text))
        return std::nullopt;
    json object = jsonLineObject(text, line, source, kHeaderKey);
    TraceEntry entry;
    entry.line = line;
    entry.t = jsonLineTime(object, line, previousT, source);
    if (object.contains("event"))
        readEventLine(object, entry, source);
    else if (object.contains("battery"))
        readBatteryLine(object, entry, source);
    else
        readReportLine(object, entry, source);
    return entry;
}
} // namespace

std::optional<TraceEntry> parseTraceLine(const std::string& text, int line, double previousT, const std::string& source)
{
    try
    {
        return parseLine(text, line, previousT, source);
    }
    catch (const json::exception& error)
    {
        // Anything the JSON layer still objects to is a bad line as well.
        throw TraceError(source, line, error.what());
    }
}

TraceContents parseTrace(std::istream& in, const std::string& source)
{
    TraceContents contents;
    std::string text;
    int line = 0;
    while (std::getline(in, text))
    {
        ++line;
        if (isBlankOrCommentLine(text))
            continue;
        json header;
        try
        {
            header = json::parse(text);
        }
        catch (const json::exception&)
        {
            failJsonLine(source, line, "not a remote trace (the first line must be " + traceHeaderLine() + ")");
        }
        if (!header.is_object() || !header.contains(kHeaderKey))
            failJsonLine(source, line, "not a remote trace (the first line must be " + traceHeaderLine() + ")");
        if (header[kHeaderKey] != 1)
            failJsonLine(source, line,
                         "unsupported trace version " + header[kHeaderKey].dump() + " (this program reads 1)");
        readJsonLines(
            in, line,
            [&](const std::string& entryText, int entryLine, double previousT)
            { return parseTraceLine(entryText, entryLine, previousT, source); },
            contents.entries, contents.error);
        return contents;
    }
    failJsonLine(source, 0, "empty, not a remote trace");
}

TraceContents readTraceFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw TraceError(path, 0, "cannot open the trace");
    return parseTrace(in, path);
}

double jsonFloat(float value)
{
    char buffer[64];
    const std::to_chars_result shortest = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *shortest.ptr = '\0';
    const double candidate = std::strtod(buffer, nullptr);
    // A double read of the shortest float text may, very rarely, round to a neighbouring float.
    return static_cast<float>(candidate) == value ? candidate : static_cast<double>(value);
}

std::string formatTraceReport(double t, const RemoteReport& report)
{
    nlohmann::ordered_json line;
    line["t"] = t;
    line["buttons"] = report.buttons;
    line["accel"] = {jsonFloat(report.accel[0]), jsonFloat(report.accel[1]), jsonFloat(report.accel[2])};
    nlohmann::ordered_json ir = nlohmann::ordered_json::array();
    for (const RemoteIrSample& dot : report.ir)
    {
        if (dot.visible)
            ir.push_back({dot.rawX, dot.rawY});
        else
            ir.push_back(nullptr);
    }
    line["ir"] = ir;
    if (report.hasMotionPlus)
        line["mp"] = {jsonFloat(report.motionPlus[0]), jsonFloat(report.motionPlus[1]),
                      jsonFloat(report.motionPlus[2])};
    return line.dump();
}

std::string formatTraceEvent(double t, const char* event)
{
    nlohmann::ordered_json line;
    line["t"] = t;
    line["event"] = event;
    return line.dump();
}

std::string formatTraceBattery(double t, int percent)
{
    nlohmann::ordered_json line;
    line["t"] = t;
    line["battery"] = percent;
    return line.dump();
}
