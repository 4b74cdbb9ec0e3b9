#pragma once

// The person's own desk: where the sensor bar sits, which screen box the pointer is read in, and whether the remote
// may rumble. Read from the settings file "$XDG_CONFIG_HOME/zelvane/zelvane.conf" and then from the command line's
// options of the same names, which win.

#include "app/base/ScreenScale.h"
#include "app/base/WindowPlace.h"
#include "remote/pointer/PointerBox.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

/// The desk settings of one run.
struct DeskSettings
{
    /// bar = above|below, screen = 4:3|16:9|auto.
    PointerBox pointerBox;
    /// rumble = on|off: the real remote may rumble.
    bool rumble = true;
    /// window = WIDTHxHEIGHT: the window's size at start, instead of the size it last had.
    std::optional<WindowSize> window;
    /// scale = S: the GUI's text S times its made size, instead of the screen's DPI / 96.
    std::optional<double> scale;
};

/// A bad desk setting in the file or on the command line; the program does not start (status 2).
class DeskSettingsError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

/// One setting by name as given on the command line, without "--".
using DeskOption = std::pair<std::string, std::string>;

/// True for the names of desk settings: bar, screen, rumble, window, scale.
bool isDeskSetting(const std::string& name);

/// Sets `name` to `value`. Returns an empty string, or for a value it does not know what to say: "'VALUE' is not
/// understood; give ..." with the accepted values. An unknown name is the caller's to refuse.
std::string applyDeskSetting(DeskSettings& desk, const std::string& name, const std::string& value);

/// The settings file's place: $XDG_CONFIG_HOME/zelvane/zelvane.conf, XDG_CONFIG_HOME defaulting to ~/.config (a
/// relative XDG_CONFIG_HOME counts as unset). Empty when neither gives a folder.
std::filesystem::path deskSettingsFile(const std::optional<std::string>& xdgConfigHome,
                                       const std::optional<std::string>& home);

/// Reads settings file lines "key = value" ('#' starts a comment, blank lines are skipped) into `desk`. A line
/// that does not fit throws DeskSettingsError "FILE:LINE: ..." naming the accepted values.
void readDeskSettingsFile(std::istream& in, const std::string& fileName, DeskSettings& desk);

/// The desk settings: defaults, then `file` when it exists, then `options` in order. A file that exists but cannot
/// be read, a bad line or a bad option throws DeskSettingsError.
DeskSettings readDeskSettings(const std::filesystem::path& file, const std::vector<DeskOption>& options);
