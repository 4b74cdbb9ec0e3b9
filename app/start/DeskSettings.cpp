/*
 * Builds a DeskSettings from defaults, then the settings file, then the command line's options.
 * readDeskSettings reads the file through readDeskSettingsFile line by line and then applies the
 * options in order, so a later value for a name overwrites an earlier one. Every value passes
 * through applyDeskSetting, which returns a message instead of throwing. Its callers turn that
 * message into a DeskSettingsError headed by "FILE:LINE: " or by the option's "--" name. In the
 * file, isDeskSetting refuses unknown names before any value is applied.
 */
#include "app/start/DeskSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
std::string trimmed(const std::string& text)
{
    // These are the characters isspace counts as space, less '\n', which getline has already taken
    // off the line.
    const char* const space = " \t\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    // Example: "  bar = below " gives first 2 and last 12, so substr(2, 11) is "bar = below". A
    // text of only spaces returned above, so find_last_not_of cannot be npos here.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string notUnderstood(const std::string& value, const char* accepted)
{
    return "'" + value + "' is not understood; give " + accepted;
}
} // namespace

bool isDeskSetting(const std::string& name)
{
    // The names here must match the branches of applyDeskSetting, since a name listed here with no
    // branch there would be accepted and set nothing.
    return name == "bar" || name == "screen" || name == "rumble" || name == "window" || name == "scale";
}

std::string applyDeskSetting(DeskSettings& desk, const std::string& name, const std::string& value)
{
    // Values are compared exactly, case included, so "Below" is refused.
    if (name == "bar")
    {
        if (value == "above")
            desk.pointerBox.bar = BarPosition::Above;
        else if (value == "below")
            desk.pointerBox.bar = BarPosition::Below;
        else
            return notUnderstood(value, "above or below");
    }
    else if (name == "screen")
    {
        if (value == "4:3")
            desk.pointerBox.screen = ScreenShape::Box4x3;
        else if (value == "16:9")
            desk.pointerBox.screen = ScreenShape::Box16x9;
        else if (value == "auto")
            desk.pointerBox.screen = ScreenShape::Auto;
        else
            return notUnderstood(value, "4:3, 16:9 or auto");
    }
    else if (name == "rumble")
    {
        if (value == "on")
            desk.rumble = true;
        else if (value == "off")
            desk.rumble = false;
        else
            return notUnderstood(value, "on or off");
    }
    else if (name == "window")
    {
        // The assignment comes before the check, so a refused value leaves desk.window empty even
        // if an earlier line had set it; both callers throw in that case.
        desk.window = parseWindowSize(value);
        if (!desk.window)
            return notUnderstood(value, "the width and height in pixels, such as 1280x800 (at least 320x240)");
    }
    else if (name == "scale")
    {
        char* end = nullptr;
        const double scale = std::strtod(value.c_str(), &end);
        // strtod reads only a prefix, so *end != '\0' refuses trailing text such as "2x". The
        // negated range test also refuses NaN, because every comparison with NaN is false.
        // Example: "2" is accepted, while "0.25" is out of range.
        if (value.empty() || *end != '\0' || !(scale >= kSmallestGuiScale && scale <= kLargestGuiScale))
            return notUnderstood(value, "how many times the GUI's text is enlarged, a number from 0.5 to 4 such as 2");
        desk.scale = scale;
    }
    return {};
}

fs::path deskSettingsFile(const std::optional<std::string>& xdgConfigHome, const std::optional<std::string>& home)
{
    fs::path folder;
    // A relative XDG_CONFIG_HOME, an empty one included, falls through to HOME, as the XDG base
    // directory rules ask.
    if (xdgConfigHome && fs::path(*xdgConfigHome).is_absolute())
        folder = *xdgConfigHome;
    else if (home && !home->empty())
        folder = fs::path(*home) / ".config";
    else
        return {};
    // Example: HOME=/home/a with XDG_CONFIG_HOME unset gives /home/a/.config/zelvane/zelvane.conf.
    return folder / "zelvane" / "zelvane.conf";
}

void readDeskSettingsFile(std::istream& in, const std::string& fileName, DeskSettings& desk)
{
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Blank and comment lines are counted too, so the number matches the line an editor shows.
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        // Everything from the first '#' on is dropped before trimming, so a value can never
        // contain '#'.
        const std::string text = trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        // Only the first '=' splits, so "bar = a = b" gives the value "a = b", which
        // applyDeskSetting then refuses.
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            throw DeskSettingsError(where + "'" + text + "' is not a setting; write key = value, such as bar = below");
        const std::string name = trimmed(text.substr(0, equals));
        const std::string value = trimmed(text.substr(equals + 1));
        if (!isDeskSetting(name))
            throw DeskSettingsError(where + "'" + name +
                                    "' is not a setting; the settings are bar, screen, rumble, window and scale");
        const std::string problem = applyDeskSetting(desk, name, value);
        if (!problem.empty())
            throw DeskSettingsError(where + name + " = " + problem);
    }
    // The test is bad() rather than fail(), because getline sets failbit at the end of the file,
    // which is the normal way out of the loop.
    if (in.bad())
        throw DeskSettingsError(fileName + ": cannot be read");
}

DeskSettings readDeskSettings(const fs::path& file, const std::vector<DeskOption>& options)
{
    DeskSettings desk;
    std::error_code error;
    // An empty path or a missing file leaves the defaults. Because of the error code, a failed
    // existence check counts as no file instead of throwing.
    if (!file.empty() && fs::exists(file, error))
    {
        std::ifstream in(file);
        if (!in)
            throw DeskSettingsError(file.string() + ": cannot be read: " + std::strerror(errno));
        readDeskSettingsFile(in, file.string(), desk);
    }
    // The options come after the file, so a command-line value replaces the file's.
    for (const DeskOption& option : options)
    {
        const std::string problem = applyDeskSetting(desk, option.first, option.second);
        if (!problem.empty())
            throw DeskSettingsError("--" + option.first + " " + problem);
    }
    return desk;
}
