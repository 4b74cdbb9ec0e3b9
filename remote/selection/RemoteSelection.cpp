#include "remote/selection/RemoteSelection.h"

#include "remote/device/DeviceSource.h"
#include "remote/device/XwiiDevice.h"
#include "remote/kit/Wiimote.h"
#include "remote/mouse/MouseRemote.h"
#include "remote/trace/RemoteReplay.h"
#include "remote/trace/TraceFormat.h"
#include "remote/trace/TraceRecorder.h"

#include <stdexcept>

RemoteSelection parseRemoteSelection(const char* value)
{
    RemoteSelection selection;
    const std::string text = value != nullptr ? value : "";
    if (text.empty() || text == "device")
        return selection;
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    if (colon != std::string::npos && (kind == "replay" || kind == "record"))
    {
        selection.kind = kind == "replay" ? RemoteSelection::Kind::Replay : RemoteSelection::Kind::Record;
        selection.file = text.substr(colon + 1);
        if (selection.file.empty())
            throw std::invalid_argument(std::string(kRemoteEnvironmentVariable) + "=" + text +
                                        ": the file name after \"" + kind + ":\" is missing");
        return selection;
    }
    if (text == "mouse" || text.rfind("mouse:record:", 0) == 0)
    {
        selection.kind = RemoteSelection::Kind::Mouse;
        selection.file = text.substr(text == "mouse" ? text.size() : 13);
        if (text != "mouse" && selection.file.empty())
            throw std::invalid_argument(std::string(kRemoteEnvironmentVariable) + "=" + text +
                                        ": the file name after \"mouse:record:\" is missing");
        return selection;
    }
    throw std::invalid_argument(std::string(kRemoteEnvironmentVariable) + "=" + text +
                                " is not understood; use \"device\", \"replay:FILE\", \"record:FILE\", \"mouse\" or "
                                "\"mouse:record:FILE\"");
}

RemoteFactory makeRemoteFactory(const RemoteSelection& selection, std::shared_ptr<RemoteReplay>* simulatedReplay,
                                const std::string& calibrationFolder)
{
    switch (selection.kind)
    {
    case RemoteSelection::Kind::Replay:
    {
        std::shared_ptr<RemoteReplay> replay;
        try
        {
            replay = loadRemoteReplay(selection.file, simulatedReplay == nullptr);
        }
        catch (const TraceError& error)
        {
            throw std::runtime_error(std::string(kRemoteEnvironmentVariable) + ": " + error.what());
        }
        if (simulatedReplay)
            *simulatedReplay = replay;
        return [replay] { return std::make_unique<wiimote>(replay->makeSource()); };
    }
    case RemoteSelection::Kind::Record:
    {
        std::shared_ptr<TraceRecorder> recorder;
        try
        {
            recorder = std::make_shared<TraceRecorder>(selection.file);
        }
        catch (const std::runtime_error& error)
        {
            throw std::runtime_error(std::string(kRemoteEnvironmentVariable) + ": " + error.what());
        }
        return makeDeviceFactory(recorder, calibrationFolder);
    }
    case RemoteSelection::Kind::Mouse:
        throw std::runtime_error(std::string(kRemoteEnvironmentVariable) +
                                 "=mouse: this program has no window to take the mouse from");
    case RemoteSelection::Kind::Device:
        break;
    }
    return makeDeviceFactory(nullptr, calibrationFolder);
}

RemoteFactory makeDeviceFactory(std::shared_ptr<TraceRecorder> recorder, const std::string& calibrationFolder,
                                std::shared_ptr<DeviceEventObserver> events)
{
    return [recorder, calibrationFolder, events]() -> std::unique_ptr<wiimote>
    {
        auto device = std::make_unique<DeviceSource>(makeXwiiBus(), calibrationFolder);
        device->setEventObserver(events);
        if (!recorder)
            return std::make_unique<wiimote>(std::move(device));
        return std::make_unique<wiimote>(std::make_unique<RecordingSource>(std::move(device), recorder));
    };
}

RemoteFactory makeMouseRemoteFactory(const RemoteSelection& selection, std::shared_ptr<MouseRemote>& hand)
{
    std::shared_ptr<TraceRecorder> recorder;
    try
    {
        if (!selection.file.empty())
            recorder = std::make_shared<TraceRecorder>(selection.file);
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(std::string(kRemoteEnvironmentVariable) + ": " + error.what());
    }
    hand = std::make_shared<MouseRemote>(recorder);
    std::shared_ptr<MouseRemote> made = hand;
    return [made] { return std::make_unique<wiimote>(MouseRemote::makeSource(made)); };
}
