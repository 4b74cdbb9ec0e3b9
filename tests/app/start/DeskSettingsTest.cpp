/*
 * Checks how the desk settings are made from the defaults, from zelvane.conf and from command-line
 * options: the bar's place, the screen shape, rumble, the window size and the GUI scale. describe
 * flattens a DeskSettings into one short string that each case compares. ConfigFolder makes a
 * temporary config home holding a given zelvane.conf, and its lookup answers only XDG_CONFIG_HOME,
 * so readSettings finds that file. A wrong option is reported by parseCommandLine and answered
 * with exit code 2, whereas a wrong file line throws DeskSettingsError naming path:line. Options
 * override the file, which overrides the defaults.
 */
#include "app/start/DeskSettings.h"
#include "app/start/CommandLine.h"
#include "app/start/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Gives "bar screen rumble", then " WxH" and " scale S" only when those are set. screens is
// indexed by the enum's integer value, so its order must follow the enum's order.
std::string describe(const DeskSettings& desk)
{
    const char* const screens[] = {"4:3", "16:9", "auto"};
    return std::string(desk.pointerBox.bar == BarPosition::Below ? "below" : "above") + " " +
           screens[static_cast<int>(desk.pointerBox.screen)] + " " + (desk.rumble ? "on" : "off") +
           (desk.window ? " " + std::to_string(desk.window->width) + "x" + std::to_string(desk.window->height) : "") +
           (desk.scale ? " scale " + ::testing::PrintToString(*desk.scale) : "");
}

// A settings folder of its own with a zelvane.conf of the given text.
struct ConfigFolder
{
    explicit ConfigFolder(const std::string& text)
    {
        // mkdtemp replaces the XXXXXX in place, so name must be a writable array; folder takes a
        // copy before name goes out of scope.
        char name[] = "/tmp/zelvane-desk-XXXXXX";
        folder = mkdtemp(name);
        fs::create_directories(folder / "zelvane");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any test reads it.
        std::ofstream(folder / "zelvane" / "zelvane.conf") << text;
    }
    ~ConfigFolder() { fs::remove_all(folder); }
    fs::path file() const { return folder / "zelvane" / "zelvane.conf"; }
    // The lambda holds its own copy of the path. Every other variable, HOME included, reads as
    // unset, so nothing outside the folder is consulted.
    EnvironmentLookup environment() const
    {
        const std::string home = folder.string();
        return [home](const char* name) -> std::optional<std::string>
        {
            if (std::string(name) == "XDG_CONFIG_HOME")
                return home;
            return std::nullopt;
        };
    }
    fs::path folder;
};
} // namespace

TEST(DeskSettings, OptionsAreReadWithTheirValuesAndAWrongValueIsAWrongArgument)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string desk;  // after applying the options to the defaults
        std::string error; // empty: accepted
    };
    // The later of two equal options wins. A missing value reads as ''. The word after --bar is
    // taken as its value even when it looks like an option (--demo). Option names are
    // case-sensitive, and an unknown one is quoted whole, =value and all.
    const Case cases[] = {
        {{}, "above 4:3 on", ""},
        {{"--bar", "below"}, "below 4:3 on", ""},
        {{"--bar=below", "--screen=16:9", "--rumble=off"}, "below 16:9 off", ""},
        {{"--screen", "auto", "--demo"}, "above auto on", ""},
        {{"--bar", "below", "--bar", "above"}, "above 4:3 on", ""},
        {{"--bar", "left"}, "", "option '--bar': 'left' is not understood; give above or below"},
        {{"--bar"}, "", "option '--bar': '' is not understood; give above or below"},
        {{"--bar="}, "", "option '--bar': '' is not understood; give above or below"},
        {{"--screen", "21:9"}, "", "option '--screen': '21:9' is not understood; give 4:3, 16:9 or auto"},
        {{"--rumble", "yes"}, "", "option '--rumble': 'yes' is not understood; give on or off"},
        {{"--window", "1280x800"}, "above 4:3 on 1280x800", ""},
        {{"--scale", "1.5"}, "above 4:3 on scale 1.5", ""},
        {{"--scale=0.5"}, "above 4:3 on scale 0.5", ""},
        {{"--scale", "4.5"},
         "",
         "option '--scale': '4.5' is not understood; give how many times the GUI's text is enlarged, a number from 0.5 "
         "to 4 such as 2"},
        {{"--scale", "2x"},
         "",
         "option '--scale': '2x' is not understood; give how many times the GUI's text is enlarged, a number from 0.5 "
         "to 4 such as 2"},
        {{"--scale", "nan"},
         "",
         "option '--scale': 'nan' is not understood; give how many times the GUI's text is enlarged, a number from 0.5 "
         "to 4 such as 2"},
        {{"--window=big"},
         "",
         "option '--window': 'big' is not understood; give the width and height in pixels, such as 1280x800 (at "
         "least 320x240)"},
        {{"--bar", "--demo"}, "", "option '--bar': '--demo' is not understood; give above or below"},
        {{"--Bar", "below"}, "", "unknown option '--Bar'"},
        {{"--barx=below"}, "", "unknown option '--barx=below'"},
    };
    for (const Case& c : cases)
    {
        const CommandLine commandLine = parseCommandLine(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(commandLine.error, c.error) << what;
        // An accepted line is applied to the defaults alone, with no file. A refused one must make
        // answerCommandLine exit with 2 and print the error to err.
        if (c.error.empty())
            EXPECT_EQ(describe(readDeskSettings({}, commandLine.deskOptions)), c.desk) << what;
        else
        {
            std::ostringstream out, err;
            EXPECT_EQ(answerCommandLine(commandLine, "/home/someone/.local/share/zelvane", out, err), 2) << what;
            EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        }
    }
}

TEST(DeskSettings, TheFileIsKeyValueLinesAndABadLineIsNamedWithTheAcceptedValues)
{
    struct Case
    {
        std::string text;
        std::string desk;  // the settings read
        std::string error; // empty: accepted
    };
    // Text after # is a comment, spaces and tabs around keys and values are trimmed, CRLF endings
    // and a missing final newline are accepted, and the last of two equal keys wins. Line numbers
    // count from 1 and include blank lines, so "\n\nscreen = wide" is reported at :3.
    const Case cases[] = {
        {"", "above 4:3 on", ""},
        {"# my desk\n\nbar = below\nscreen=16:9   # the flat one\n  rumble\t=  off  \n", "below 16:9 off", ""},
        {"bar = below\r\nscreen = auto\r\n", "below auto on", ""},
        {"bar = below\nbar = above\n", "above 4:3 on", ""},
        {"bar = below", "below 4:3 on", ""},
        {"window = 800x600\nscale = 2\n", "above 4:3 on 800x600 scale 2", ""},
        {"scale = 0\n", "", "zelvane.conf:1: scale = '0' is not understood; give how many times"},
        {"window = 100x100\n", "", "zelvane.conf:1: window = '100x100' is not understood; give the width and height"},
        {"screen = 16:9\nbar = under\n", "", "zelvane.conf:2: bar = 'under' is not understood; give above or below"},
        {"\n\nscreen = wide\n", "", "zelvane.conf:3: screen = 'wide' is not understood; give 4:3, 16:9 or auto"},
        {"rumble = # forgot\n", "", "zelvane.conf:1: rumble = '' is not understood; give on or off"},
        {"bar below\n", "", "zelvane.conf:1: 'bar below' is not a setting; write key = value, such as bar = below"},
        {"colour = blue\n", "",
         "zelvane.conf:1: 'colour' is not a setting; the settings are bar, screen, rumble, window and scale"},
        {"BAR = below\n", "", "zelvane.conf:1: 'BAR' is not a setting"},
    };
    for (const Case& c : cases)
    {
        DeskSettings desk;
        std::istringstream in(c.text);
        try
        {
            // The path is used only in messages. The expected text starts with its folder followed
            // by the case's "zelvane.conf:N:" part, so the full path must lead the message.
            readDeskSettingsFile(in, "/home/someone/.config/zelvane/zelvane.conf", desk);
            EXPECT_EQ(c.error, "") << c.text;
            EXPECT_EQ(describe(desk), c.desk) << c.text;
        }
        catch (const DeskSettingsError& e)
        {
            // A throw on a case expected to pass fails here and shows the message.
            EXPECT_NE(c.error, "") << c.text << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("/home/someone/.config/zelvane/" + c.error), std::string::npos)
                << e.what();
        }
    }
}

TEST(DeskSettings, TheFileIsFoundByTheXdgRules)
{
    using Value = std::optional<std::string>;
    EXPECT_EQ(deskSettingsFile(Value("/cfg"), Value("/home/a")), fs::path("/cfg/zelvane/zelvane.conf"));
    EXPECT_EQ(deskSettingsFile(std::nullopt, Value("/home/a")), fs::path("/home/a/.config/zelvane/zelvane.conf"));
    EXPECT_EQ(deskSettingsFile(Value(""), Value("/home/a")), fs::path("/home/a/.config/zelvane/zelvane.conf"));
    EXPECT_EQ(deskSettingsFile(Value("relative/cfg"), Value("/home/a")),
              fs::path("/home/a/.config/zelvane/zelvane.conf"));
    EXPECT_EQ(deskSettingsFile(std::nullopt, std::nullopt), fs::path());
}

// The file sets the desk once; an option of the same name wins for this run only; no file means the defaults.
TEST(DeskSettings, OptionsWinOverTheFileWhichWinsOverTheDefaults)
{
    // The file sets all three values; each case overrides only the options it names.
    const ConfigFolder config("bar = below\nscreen = 16:9\nrumble = off\n");
    struct Case
    {
        std::vector<std::string> args;
        std::string desk;
    };
    const Case cases[] = {
        {{}, "below 16:9 off"},
        {{"--bar", "above"}, "above 16:9 off"},
        {{"--screen=auto", "--rumble", "on"}, "below auto on"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(readSettings(parseCommandLine(c.args), config.environment()).desk), c.desk)
            << ::testing::PrintToString(c.args);

    // With no variables there is no file to find, so the defaults stand.
    const auto nothing = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    EXPECT_EQ(describe(readSettings(parseCommandLine({}), nothing).desk), "above 4:3 on");
    // A file holding only a comment changes nothing, so only the option moves the bar.
    const ConfigFolder empty("# nothing yet\n");
    EXPECT_EQ(describe(readSettings(parseCommandLine({"--bar", "below"}), empty.environment()).desk), "below 4:3 on");
}

// A bad file stops the start even when the option would have overridden the line: the file is wrong either way.
TEST(DeskSettings, ABadFileOrAnUnreadableOneStopsTheStart)
{
    const ConfigFolder bad("bar = below\nscreen = 21:9\n");
    try
    {
        readSettings(parseCommandLine({"--screen", "4:3"}), bad.environment());
        ADD_FAILURE() << "a bad line was accepted";
    }
    catch (const DeskSettingsError& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  bad.file().string() + ":2: screen = '21:9' is not understood; give 4:3, 16:9 or auto");
    }

    const ConfigFolder folderInstead("");
    // A folder standing where the file should be cannot be read as one. That must throw rather
    // than fall back to the defaults.
    fs::remove(folderInstead.file());
    fs::create_directory(folderInstead.file());
    EXPECT_THROW(readSettings(parseCommandLine({}), folderInstead.environment()), DeskSettingsError);
}
