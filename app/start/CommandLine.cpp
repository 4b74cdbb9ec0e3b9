#include "app/start/CommandLine.h"

#include "app/data/DataFolder.h"
#include "remote/selection/RemoteSelection.h"

#include <iterator>
#include <stdexcept>

#ifndef ZELVANE_VERSION
#error "the build defines ZELVANE_VERSION"
#endif

namespace fs = std::filesystem;

namespace
{
const char* const kHelp = R"(Usage: zelvane [--demo | --mouse] [--room FILE | --keep-room] [--bar above|below]
              [--screen 4:3|16:9|auto] [--rumble on|off] [--window WIDTHxHEIGHT]
              [--scale S]
       zelvane -h | --help | --version

An interactive 3D room driven by a Nintendo Wii Remote: take objects from the inventory
window, then pick them up, turn, move, push and throw them with the remote.

  --demo      play the bundled demonstration: a recorded remote at a fixed frame time
              (no remote needed), paced to real time
  --mouse     the mouse and keyboard as the remote (no Wii Remote needed), as
              ZELVANE_REMOTE=mouse
  --room FILE open the room kept in FILE (an empty room when there is no such file) and
              save it back there every 30 s while it changes and when Zelvane ends; a
              file that cannot be read is kept as it is and the room saved beside it
  --keep-room as --room with the file room.json in the user folder (see Files): the
              menu's entries start Zelvane so, to find the room again next time
  --bar above|below
              where the sensor bar sits: above the screen (the default) or below it
  --screen 4:3|16:9|auto
              the screen box the pointer is read in: 4:3 (the default), 16:9, or
              auto, the one nearer the window's shape
  --rumble on|off
              whether the remote rumbles (default on): a tick when it takes an
              object, a knock when the held object strikes something fast
  --window WIDTHxHEIGHT
              the window's size at start, such as 1280x800; without it the window
              opens where and as large as it was when Zelvane last ended (kept in
              window.txt in the user folder; --demo opens it at 1024x768)
  --scale S   the GUI's text and panels S times their size (0.5 to 4); without it
              they follow the screen's density: twice as large at 192 DPI as at 96
  -h, --help  show this text
  --version   show the version

Which box fits my desk: set --bar to where the sensor bar is, and --screen to the
screen's shape (16:9 for most flat screens; auto follows the window). With the wrong
box the pointer cannot reach the top or bottom of the window. To set them once, write
them as "key = value" lines ('#' starts a comment) into
  $XDG_CONFIG_HOME/zelvane/zelvane.conf (default ~/.config/zelvane/zelvane.conf)
for example "bar = below", "screen = 16:9", "window = 1280x800" or "scale = 2";
options on the command line win.

Files:
  When the working folder has a resources.cfg, Zelvane runs there: it reads resources.cfg
  and Media/ and writes its logs (Ogre.log, CEGUI.log) and screenshots there.
  Otherwise it runs in the user folder
    @USER@
  made on first start with a resources.cfg and a link "Media" to the Media folder of the
  installed data in
    @DATA@
  The logs and screenshots go there.

Environment:
  ZELVANE_REMOTE      which remote: unset, empty or "device" the real Wii Remote;
                      "replay:FILE" the trace FILE played back as if a remote reported it;
                      "record:FILE" the real Wii Remote, recorded into the trace FILE;
                      "mouse" the mouse and keyboard as the remote (no Wii Remote needed);
                      "mouse:record:FILE" the mouse as the remote, recorded into FILE
  ZELVANE_FRAME_TIME  S, a positive number of seconds: every frame counts as exactly S
                      seconds, so that a replayed trace gives the same session anywhere
  ZELVANE_END_AT      S, a positive number of seconds: the program ends by itself, as
                      Escape ends it, once the session has lasted S seconds
  ZELVANE_PACE        1: with ZELVANE_FRAME_TIME, frames wait for the wall clock, so the
                      session plays in real time; 0: never; unset: only --demo without
                      ZELVANE_END_AT
  ZELVANE_VSYNC       0: frames do not wait for the screen's refresh; unset or 1: they
                      wait for it where the driver offers it
  ZELVANE_MAX_FPS     N: without ZELVANE_FRAME_TIME, at most N frames a second (default
                      60, which keeps an idle room light where the screen's refresh is
                      not waited for); 0: as many as can be drawn
  XDG_DATA_HOME       the user folder is $XDG_DATA_HOME/zelvane (default ~/.local/share)
  XDG_CONFIG_HOME     the settings file is $XDG_CONFIG_HOME/zelvane/zelvane.conf
                      (default ~/.config)

Keys: W A S D and the arrow keys fly, Page Up / Page Down rise and sink, the mouse looks
around (with ZELVANE_REMOTE=mouse: the middle button held), F statistics, Print Screen
or F12 saves a screenshot, F11 the whole screen and back, Escape or Q quits.

Exit status: 0 ended as asked (also by Cancel, Ctrl+C or SIGTERM), 1 an error ended it,
2 a wrong argument or setting. See also: man zelvane
)";

/// "--NAME VALUE" or "--NAME=VALUE" for a desk setting; `at` moves past a separate value. A missing value reads as
/// empty, which no setting accepts.
bool deskOption(const std::vector<std::string>& args, std::size_t& at, std::string& name, std::string& value)
{
    const std::string& arg = args[at];
    if (arg.rfind("--", 0) != 0)
        return false;
    const auto equals = arg.find('=');
    name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (!isDeskSetting(name))
        return false;
    if (equals != std::string::npos)
        value = arg.substr(equals + 1);
    else if (at + 1 < args.size())
        value = args[++at];
    else
        value.clear();
    return true;
}

std::string replaced(std::string text, const std::string& name, const std::string& value)
{
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}
} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine commandLine;
    for (std::size_t at = 0; at < args.size(); ++at)
    {
        const std::string& arg = args[at];
        if (arg == "--room" || arg.rfind("--room=", 0) == 0)
        {
            const bool joined = arg != "--room";
            if (!joined && at + 1 == args.size())
            {
                CommandLine wrong;
                wrong.error = "option '--room' needs a file name";
                return wrong;
            }
            commandLine.room = joined ? arg.substr(7) : args[++at];
            if (commandLine.room.empty())
            {
                CommandLine wrong;
                wrong.error = "option '--room' needs a file name";
                return wrong;
            }
        }
        else if (arg == "--help" || arg == "-h")
            commandLine.help = true;
        else if (arg == "--version")
            commandLine.version = true;
        else if (arg == "--demo")
            commandLine.demo = true;
        else if (arg == "--mouse")
            commandLine.mouse = true;
        else if (arg == "--keep-room")
            commandLine.keepRoom = true;
        else if (std::string name, value; deskOption(args, at, name, value))
        {
            // Checked here, so that a wrong value is a wrong argument like any other.
            DeskSettings check;
            const std::string problem = applyDeskSetting(check, name, value);
            if (!problem.empty())
            {
                CommandLine wrong;
                wrong.error = "option '--" + name + "': " + problem;
                return wrong;
            }
            commandLine.deskOptions.emplace_back(name, value);
        }
        else
        {
            CommandLine wrong;
            wrong.error = (arg.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
            return wrong;
        }
    }
    // The demonstration is a recorded remote: it cannot be the mouse as well.
    if (commandLine.demo && commandLine.mouse)
    {
        CommandLine wrong;
        wrong.error = "--demo and --mouse cannot be given together";
        return wrong;
    }
    // Two room files: which one to keep would be a guess.
    if (commandLine.keepRoom && !commandLine.room.empty())
    {
        CommandLine wrong;
        wrong.error = "--room and --keep-room cannot be given together";
        return wrong;
    }
    return commandLine;
}

std::optional<int> answerCommandLine(const CommandLine& commandLine, const fs::path& userFolder, std::ostream& out,
                                     std::ostream& err)
{
    if (!commandLine.error.empty())
    {
        err << "zelvane: " << commandLine.error << "\nTry 'zelvane --help' or 'man zelvane' for more information.\n";
        return 2;
    }
    if (commandLine.help)
    {
        const std::string user =
            userFolder.empty() ? "(none: neither XDG_DATA_HOME nor HOME is set)" : userFolder.string();
        out << helpText(user, installedDataFolder().string());
        return 0;
    }
    if (commandLine.version)
    {
        out << versionText();
        return 0;
    }
    return std::nullopt;
}

std::string helpText(const std::string& userFolder, const std::string& dataFolder)
{
    return replaced(replaced(kHelp, "@USER@", userFolder), "@DATA@", dataFolder.empty() ? "(not found)" : dataFolder);
}

std::string versionText()
{
    return std::string("zelvane ") + ZELVANE_VERSION + "\n";
}

std::string absoluteRemoteSelection(const std::string& value, const fs::path& startFolder)
{
    RemoteSelection selection;
    try
    {
        selection = parseRemoteSelection(value.c_str());
    }
    catch (const std::invalid_argument&)
    {
        return value;
    }
    const std::string& file = selection.file;
    if (file.empty() || fs::path(file).is_absolute() || value.size() < file.size() ||
        value.compare(value.size() - file.size(), file.size(), file) != 0)
        return value;
    // The file ends the value, whatever the choice's prefix.
    return value.substr(0, value.size() - file.size()) + (startFolder / file).lexically_normal().string();
}
