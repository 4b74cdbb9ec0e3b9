#pragma once

#include "app/start/DeskSettings.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/// What the program's command line asks for.
struct CommandLine
{
    bool help = false;
    bool version = false;
    bool demo = false;
    /// --room FILE as given: the room file to open and keep; empty: none.
    std::string room;
    /// --keep-room: the room file is the user folder's (kKeptRoomFile), as the menu's entries start the program.
    bool keepRoom = false;
    /// --mouse: the mouse and keyboard as the remote, as ZELVANE_REMOTE=mouse.
    bool mouse = false;
    /// --bar, --screen, --rumble with their values (already checked), in the order given: the last one wins.
    std::vector<DeskOption> deskOptions;
    /// Set for an argument the program does not know; then nothing else counts.
    std::string error;
};

/// The room file of --keep-room, in the user folder.
constexpr const char* kKeptRoomFile = "room.json";

/// Reads the arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// Answers --help, --version and a wrong argument on the given streams and returns the exit status; returns
/// nothing when the program is to start.
/// `userFolder`: the user's data folder for the --help text (empty: there is none).
std::optional<int> answerCommandLine(const CommandLine& commandLine, const std::filesystem::path& userFolder,
                                     std::ostream& out, std::ostream& err);

/// The --help text; names the user folder and the installed data folder (empty when none was found).
std::string helpText(const std::string& userFolder, const std::string& dataFolder);

/// "zelvane VERSION".
std::string versionText();

/// ZELVANE_REMOTE's value with a relative trace file made absolute against `startFolder`, so that it still names
/// the same file after the program has changed its working folder. Other values come back unchanged (a wrong one
/// is reported where the remote is chosen).
std::string absoluteRemoteSelection(const std::string& value, const std::filesystem::path& startFolder);
