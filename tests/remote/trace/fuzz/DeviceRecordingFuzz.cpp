// Feeds arbitrary bytes to the device recording reader: it must either read entries or report a TraceError, never
// crash, hang or leak; what it accepts is in range and must write back out and read again to the same line.

#include "remote/trace/DeviceRecording.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    DeviceRecordingContents contents;
    try
    {
        contents = parseDeviceRecording(in, "fuzz");
    }
    catch (const TraceError&)
    {
        return 0;
    }
    double previous = -1;
    for (const DeviceRecordingEntry& entry : contents.entries)
    {
        if (entry.t < previous || entry.t < 0)
            std::abort();
        previous = entry.t;
        if (entry.kind == DeviceRecordingEntry::Kind::Key &&
            (entry.key < 0 || entry.key > 10 || entry.state < 0 || entry.state > 2))
            std::abort();
        if (entry.kind == DeviceRecordingEntry::Kind::Battery && (entry.battery < 0 || entry.battery > 100))
            std::abort();
        const std::string line = formatDeviceRecordingLine(entry);
        const std::optional<DeviceRecordingEntry> again = parseDeviceRecordingLine(line, 1, -1, "fuzz");
        if (!again || again->kind != entry.kind || formatDeviceRecordingLine(*again) != line)
            std::abort();
    }
    return 0;
}
