#pragma once

#include "app/start/Settings.h"

#include <filesystem>
#include <string>
#include <vector>

/// Makes `user` a run folder for the data in `data`: creates it, points its link "Media" at `data`/Media and
/// writes its resources.cfg from `data`/resources.cfg. A real "Media" folder and a resources.cfg without the
/// first line this function writes are the user's own and stay as they are. Returns lines for the engine's log;
/// throws std::runtime_error with a message for people when the folder cannot be made.
std::vector<std::string> prepareUserFolder(const std::filesystem::path& user, const std::filesystem::path& data);

/// Chooses where the program runs: the working folder when it has a resources.cfg, otherwise the settings' user
/// folder, prepared and made the working folder (a trace file named relative to the starting folder is then made
/// absolute in the settings); makes the user folder when the room is kept there. With --demo, makes the settings the
/// demonstration's. Returns lines for the engine's
/// log; throws std::runtime_error with a message for people.
std::vector<std::string> enterRunFolder(Settings& settings);
