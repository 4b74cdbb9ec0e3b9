// The command line, the user folder and the data folder, settled before the engine starts.
#include "app/data/DataFolder.h"
#include "app/start/CommandLine.h"
#include "app/start/Settings.h"
#include "app/start/UserFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string readFile(const fs::path& path)
{
    // Read in binary mode so that bytes, line endings included, are compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    // Makes the parent folders first, so any path under root can be written in one call.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CommandLine, ReadsTheOptionsAndRefusesAnythingElse)
{
    struct Case
    {
        std::vector<std::string> args;
        bool help, version, demo, mouse;
        std::string error;
    };
    // -h is the same as --help, --help sets help without clearing demo, and repeating --mouse is
    // allowed. In each error case the four flags come back false, and an empty argument is an
    // unexpected argument, not an option.
    const Case cases[] = {
        {{}, false, false, false, false, ""},
        {{"--help"}, true, false, false, false, ""},
        {{"-h"}, true, false, false, false, ""},
        {{"--version"}, false, true, false, false, ""},
        {{"--demo"}, false, false, true, false, ""},
        {{"--demo", "--help"}, true, false, true, false, ""},
        {{"--mouse"}, false, false, false, true, ""},
        {{"--mouse", "--mouse"}, false, false, false, true, ""},
        {{"--help", "--mouse"}, true, false, false, true, ""},
        {{"--mouse", "--demo"}, false, false, false, false, "--demo and --mouse cannot be given together"},
        {{"--mouse", "-m"}, false, false, false, false, "unknown option '-m'"},
        {{"--bogus"}, false, false, false, false, "unknown option '--bogus'"},
        {{"--demo", "-d"}, false, false, false, false, "unknown option '-d'"},
        {{"room.cfg"}, false, false, false, false, "unexpected argument 'room.cfg'"},
        {{"--help", ""}, false, false, false, false, "unexpected argument ''"},
    };
    for (const Case& c : cases)
    {
        const CommandLine commandLine = parseCommandLine(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(commandLine.help, c.help) << what;
        EXPECT_EQ(commandLine.version, c.version) << what;
        EXPECT_EQ(commandLine.demo, c.demo) << what;
        EXPECT_EQ(commandLine.mouse, c.mouse) << what;
        EXPECT_EQ(commandLine.error, c.error) << what;
    }
}

TEST(CommandLine, AnswersHelpVersionAndWrongArgumentsAndLetsTheProgramStartOtherwise)
{
    std::ostringstream out, err;
    const fs::path user = "/home/ann/.local/share/zelvane";
    // 2 means stop with an error: nothing on out, and on err the message prefixed with "zelvane: "
    // and a line pointing to the help.
    EXPECT_EQ(answerCommandLine(parseCommandLine({"--bogus"}), user, out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "zelvane: unknown option '--bogus'\nTry 'zelvane --help' or 'man zelvane' for more information.\n");

    out.str("");
    err.str("");
    EXPECT_EQ(answerCommandLine(parseCommandLine({"--version"}), user, out, err), 0);
    // ZELVANE_EXPECTED_VERSION is a string macro given by the build and joined to the literal at
    // compile time.
    EXPECT_EQ(out.str(), "zelvane " ZELVANE_EXPECTED_VERSION "\n");
    EXPECT_EQ(err.str(), "");

    out.str("");
    // With both options the help wins: the output begins with the usage, and the user folder
    // stands on its own line indented by four spaces.
    EXPECT_EQ(answerCommandLine(parseCommandLine({"--help", "--version"}), user, out, err), 0);
    EXPECT_EQ(out.str().rfind("Usage: zelvane", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("\n    " + user.string() + "\n"), std::string::npos) << out.str();
    out.str("");
    // An empty user folder is shown as the "(none: ...)" line.
    EXPECT_EQ(answerCommandLine(parseCommandLine({"--help"}), fs::path(), out, err), 0);
    EXPECT_NE(out.str().find("(none: neither XDG_DATA_HOME nor HOME is set)"), std::string::npos) << out.str();

    out.str("");
    // std::nullopt means "start the program": nothing is printed for --demo or for no arguments.
    EXPECT_EQ(answerCommandLine(parseCommandLine({"--demo"}), user, out, err), std::nullopt);
    EXPECT_EQ(answerCommandLine(parseCommandLine({}), user, out, err), std::nullopt);
    EXPECT_EQ(out.str() + err.str(), "");
}

TEST(CommandLine, TheMenusEntryAndActionsStartTheProgramAsNamed)
{
    // Each Exec line of the desktop file, with the Name of its group.
    std::ifstream in(ZELVANE_SOURCE_DIR "/packaging/zelvane.desktop");
    ASSERT_TRUE(in) << "no desktop file";
    std::map<std::string, std::vector<std::string>> commands;
    std::string line, name;
    // A Name= line names the group for the Exec= lines after it. Exec is split on whitespace only,
    // so each word becomes one argument.
    while (std::getline(in, line))
    {
        if (line.rfind("Name=", 0) == 0)
            name = line.substr(5);
        else if (line.rfind("Exec=", 0) == 0)
        {
            std::istringstream words(line.substr(5));
            std::vector<std::string> args;
            for (std::string word; words >> word;)
                args.push_back(word);
            commands[name] = args;
        }
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Zelvane", {"zelvane", "--keep-room"}},
        {"Play the Demonstration", {"zelvane", "--demo"}},
        {"Use the Mouse", {"zelvane", "--keep-room", "--mouse"}},
    };
    EXPECT_EQ(commands, expected);
    std::ostringstream out, err;
    for (const auto& [label, args] : commands)
    {
        ASSERT_FALSE(args.empty()) << label;
        // The first word is the program's name, so only the words after it are parsed.
        const CommandLine commandLine = parseCommandLine(std::vector<std::string>(args.begin() + 1, args.end()));
        // Each entry must start the program, returning nullopt with nothing written to err.
        EXPECT_EQ(answerCommandLine(commandLine, "/home/ann/.local/share/zelvane", out, err), std::nullopt) << label;
    }
    EXPECT_EQ(err.str(), "");
}

TEST(CommandLine, HelpNamesTheFoldersAndTheEnvironment)
{
    const std::string help = helpText("/home/ann/.local/share/zelvane", "/usr/share/zelvane");
    for (const char* part : {"--demo", "--mouse", "--version", "\n    /home/ann/.local/share/zelvane\n",
                             "\n    /usr/share/zelvane\n", "ZELVANE_REMOTE", "replay:FILE", "record:FILE",
                             "ZELVANE_FRAME_TIME", "ZELVANE_END_AT", "ZELVANE_PACE", "XDG_DATA_HOME"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // An empty data folder is shown as "(not found)" on an indented line of its own.
    EXPECT_NE(helpText("/u", "").find("\n    (not found)\n"), std::string::npos);
}

TEST(Settings, DemoReplaysTheRunFoldersTraceAtASixtiethOfASecond)
{
    Settings settings;
    settings.demo = true;
    settings.endAt = 12;
    // The trace lies under Media/Traces of the given run folder, and the frame time is 1/60 s. The
    // returned line states the same choice as environment variables, with 1/60 written with 17
    // significant digits as 0.016666666666666666.
    const std::string line = applyDemonstration(settings, "/opt/z/run");
    EXPECT_EQ(settings.remote.kind, RemoteSelection::Kind::Replay);
    EXPECT_EQ(settings.remote.file, "/opt/z/run/Media/Traces/demo.trace");
    EXPECT_EQ(settings.remoteText, "replay:/opt/z/run/Media/Traces/demo.trace");
    EXPECT_EQ(settings.frameTime, 1.0 / 60.0);
    EXPECT_EQ(settings.endAt, 12.0) << "the demonstration leaves the end to the person";
    EXPECT_EQ(line, "Zelvane: demonstration: ZELVANE_REMOTE=replay:/opt/z/run/Media/Traces/demo.trace "
                    "ZELVANE_FRAME_TIME=0.016666666666666666");
}

/// An environment of the test's own.
EnvironmentLookup environmentOf(const std::map<std::string, std::string>& variables)
{
    // The map is captured by value, so the lookup stays valid after the temporary map in the call
    // is gone.
    return [variables](const char* name) -> std::optional<std::string>
    {
        const auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(Settings, AreReadFromTheEnvironmentOnce)
{
    const Settings settings =
        readSettings(parseCommandLine({}), environmentOf({{"ZELVANE_REMOTE", "replay:a.trace"},
                                                          {"ZELVANE_FRAME_TIME", "0.016"},
                                                          {"ZELVANE_END_AT", "12.5"},
                                                          {"ZELVANE_SCREENSHOTS", "1=a.png,0.5=b.png"},
                                                          {"ZELVANE_FRAME_STATS", "1"},
                                                          {"ZELVANE_MAX_FPS", "144"},
                                                          {"HOME", "/home/ann"}}));
    EXPECT_FALSE(settings.demo);
    EXPECT_EQ(settings.remote.kind, RemoteSelection::Kind::Replay);
    EXPECT_EQ(settings.remote.file, "a.trace");
    EXPECT_EQ(settings.remoteText, "replay:a.trace");
    EXPECT_EQ(settings.frameTime, 0.016);
    EXPECT_EQ(settings.endAt, 12.5);
    ScreenshotSchedule shots = settings.screenshots;
    // Screenshots are time=file pairs separated by commas, and advance takes a step of time. The
    // first 0.5 reaches b.png at 0.5; the next reaches a.png at 1.0, even though a.png is listed
    // first.
    EXPECT_EQ(shots.advance(0.5), std::vector<std::string>{"b.png"});
    EXPECT_EQ(shots.advance(0.5), std::vector<std::string>{"a.png"});
    EXPECT_TRUE(settings.frameStats);
    EXPECT_EQ(settings.maxFramesPerSecond, 144);
    // Without XDG_DATA_HOME, the user folder is HOME/.local/share/zelvane.
    EXPECT_EQ(settings.userFolder, fs::path("/home/ann/.local/share/zelvane"));

    // Nothing set: the real remote in real time, no end, no screenshots, no figures, no user folder.
    const Settings none = readSettings(parseCommandLine({}), environmentOf({{"ZELVANE_FRAME_STATS", ""}}));
    // An empty ZELVANE_FRAME_STATS counts as off. The defaults are the device remote, a frame time
    // and end of 0 (real time, no end), and a cap of 60 frames per second.
    EXPECT_EQ(none.remote.kind, RemoteSelection::Kind::Device);
    EXPECT_EQ(none.frameTime, 0.0);
    EXPECT_EQ(none.endAt, 0.0);
    EXPECT_TRUE(none.screenshots.empty());
    EXPECT_FALSE(none.frameStats);
    EXPECT_EQ(none.maxFramesPerSecond, 60);
    EXPECT_TRUE(none.userFolder.empty());
    // A value of 0 removes the cap rather than being rejected.
    EXPECT_EQ(readSettings(parseCommandLine({}), environmentOf({{"ZELVANE_MAX_FPS", "0"}})).maxFramesPerSecond, 0)
        << "no cap";

    // The demonstration sets the remote and the frame time itself: what the environment says of them is not read.
    const Settings demo = readSettings(parseCommandLine({"--demo"}),
                                       environmentOf({{"ZELVANE_REMOTE", "bluetooth"}, {"ZELVANE_FRAME_TIME", "x"}}));
    EXPECT_TRUE(demo.demo);
}

TEST(Settings, TheMouseOptionIsTheMouseRemoteWhateverTheEnvironmentSays)
{
    struct Case
    {
        std::vector<std::string> args;
        std::optional<std::string> remote; ///< ZELVANE_REMOTE, unset when empty
        RemoteSelection::Kind kind;
        std::string text;
    };
    // --mouse replaces any ZELVANE_REMOTE, even "bluetooth", which is refused in a plain start;
    // ZELVANE_REMOTE=mouse selects the mouse as well.
    const Case cases[] = {
        {{"--mouse"}, std::nullopt, RemoteSelection::Kind::Mouse, "mouse"},
        {{"--mouse"}, "replay:a.trace", RemoteSelection::Kind::Mouse, "mouse"},
        {{"--mouse"}, "bluetooth", RemoteSelection::Kind::Mouse, "mouse"},
        {{}, "mouse", RemoteSelection::Kind::Mouse, "mouse"},
        {{}, "replay:a.trace", RemoteSelection::Kind::Replay, "replay:a.trace"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " ZELVANE_REMOTE=" + c.remote.value_or("(unset)"));
        std::map<std::string, std::string> variables{{"ZELVANE_FRAME_TIME", "0.02"}};
        if (c.remote)
            variables["ZELVANE_REMOTE"] = *c.remote;
        const Settings settings = readSettings(parseCommandLine(c.args), environmentOf(variables));
        EXPECT_EQ(settings.remote.kind, c.kind);
        EXPECT_EQ(settings.remoteText, c.text);
        EXPECT_EQ(settings.frameTime, 0.02) << "the frame time is still read";
    }
}

TEST(Settings, OnlyTheDemonstrationThatThePersonEndsIsPacedUnlessAsked)
{
    struct Case
    {
        std::vector<std::string> args;
        std::map<std::string, std::string> variables;
        bool paced;
    };
    // The demonstration is paced unless it ends itself (ZELVANE_END_AT) or ZELVANE_PACE is 0. An
    // empty ZELVANE_PACE counts as unset. ZELVANE_PACE=1 paces any run, a demonstration with an
    // end included.
    const Case cases[] = {
        {{"--demo"}, {}, true},
        {{"--demo"}, {{"ZELVANE_PACE", ""}}, true},
        {{"--demo"}, {{"ZELVANE_END_AT", "3"}}, false},
        {{"--demo"}, {{"ZELVANE_PACE", "0"}}, false},
        {{"--demo"}, {{"ZELVANE_END_AT", "3"}, {"ZELVANE_PACE", "1"}}, true},
        {{}, {}, false},
        {{"--mouse"}, {}, false},
        {{}, {{"ZELVANE_FRAME_TIME", "0.016"}, {"ZELVANE_REMOTE", "replay:a.trace"}}, false},
        {{}, {{"ZELVANE_FRAME_TIME", "0.016"}, {"ZELVANE_PACE", "1"}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.variables));
        EXPECT_EQ(readSettings(parseCommandLine(c.args), environmentOf(c.variables)).paced, c.paced);
    }
}

TEST(Settings, ABadValueIsAnErrorThatNamesTheVariable)
{
    // Frame time and end must be plain, positive, finite numbers: 1e999 is too large, and "30s"
    // and " " are refused. ZELVANE_PACE refuses yes, 2 and " 1", and the cap refuses negatives,
    // units and inf.
    const std::pair<const char*, const char*> cases[] = {
        {"ZELVANE_FRAME_TIME", "0"},
        {"ZELVANE_FRAME_TIME", "-0.016"},
        {"ZELVANE_FRAME_TIME", "0.016s"},
        {"ZELVANE_FRAME_TIME", "nan"},
        {"ZELVANE_FRAME_TIME", "1e999"},
        {"ZELVANE_END_AT", "0"},
        {"ZELVANE_END_AT", "-5"},
        {"ZELVANE_END_AT", "abc"},
        {"ZELVANE_END_AT", "30s"},
        {"ZELVANE_END_AT", "inf"},
        {"ZELVANE_END_AT", " "},
        {"ZELVANE_REMOTE", "bluetooth"},
        {"ZELVANE_SCREENSHOTS", "1:a.png"},
        {"ZELVANE_PACE", "yes"},
        {"ZELVANE_PACE", "2"},
        {"ZELVANE_PACE", " 1"},
        {"ZELVANE_MAX_FPS", "-1"},
        {"ZELVANE_MAX_FPS", "60fps"},
        {"ZELVANE_MAX_FPS", "inf"},
    };
    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE(std::string(name) + "=" + value);
        try
        {
            readSettings(parseCommandLine({}), environmentOf({{name, value}}));
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& e)
        {
            // Each refusal is a std::invalid_argument whose message names the variable.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // Unset or empty: not given.
    EXPECT_EQ(parseFrameTime(nullptr), 0.0);
    EXPECT_EQ(parseFrameTime(""), 0.0);
    EXPECT_EQ(parseEndAt(""), 0.0);
}

TEST(CommandLine, RelativeTraceFilesAreTakenFromTheStartingFolder)
{
    // Relative trace paths after replay: or record: are joined to the starting folder and
    // normalised, so ../takes from /home/ann/work becomes /home/ann/takes. Absolute paths and
    // other values are returned unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"replay:demo.trace", "replay:/home/ann/work/demo.trace"},
        {"record:../takes/a.trace", "record:/home/ann/takes/a.trace"},
        {"replay:/tmp/a.trace", "replay:/tmp/a.trace"},
        {"device", "device"},
        {"", ""},
        // Wrong values stay as they are, for the remote's own message.
        {"replay:", "replay:"},
        {"bluetooth", "bluetooth"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(absoluteRemoteSelection(value, "/home/ann/work"), expected) << value;
}

TEST(CommandLine, RoomTakesAFileNamedFromTheStartingFolder)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string room, error;
    };
    // The word after --room is always the file name, even when it is an option; an empty name,
    // given either way, is an error.
    const Case cases[] = {
        {{"--room", "room.json"}, "room.json", ""},
        {{"--room=../rooms/a.json", "--demo"}, "../rooms/a.json", ""},
        // The file's name may look like an option: it follows --room.
        {{"--room", "--demo"}, "--demo", ""},
        {{"--room"}, "", "option '--room' needs a file name"},
        {{"--room", ""}, "", "option '--room' needs a file name"},
        {{"--room="}, "", "option '--room' needs a file name"},
    };
    for (const Case& c : cases)
    {
        const CommandLine commandLine = parseCommandLine(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(commandLine.room, c.room) << what;
        EXPECT_EQ(commandLine.error, c.error) << what;
    }
    const Settings settings = readSettings(parseCommandLine({"--room", "rooms/../room.json"}), environmentOf({}));
    EXPECT_EQ(settings.roomFile, (fs::current_path() / "room.json").string());
    EXPECT_TRUE(readSettings(parseCommandLine({}), environmentOf({})).roomFile.empty());
}

// The menu's entries keep the room in the user folder; without --keep-room (a start from a terminal) nothing is kept.
TEST(CommandLine, KeepRoomKeepsTheUserFoldersRoom)
{
    const auto kept = [](const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
    { return readSettings(parseCommandLine(args), environmentOf(env)).roomFile; };
    // --keep-room keeps room.json in the user data folder, with XDG_DATA_HOME chosen over HOME.
    // Without any user folder, readSettings throws std::invalid_argument.
    EXPECT_EQ(kept({"--keep-room"}, {{"HOME", "/home/ann"}}), "/home/ann/.local/share/zelvane/room.json");
    EXPECT_EQ(kept({"--mouse", "--keep-room"}, {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/ann"}}),
              "/data/zelvane/room.json");
    EXPECT_EQ(kept({"--mouse"}, {{"HOME", "/home/ann"}}), "");
    EXPECT_THROW(kept({"--keep-room"}, {}), std::invalid_argument);
    EXPECT_EQ(parseCommandLine({"--keep-room", "--room", "a.json"}).error,
              "--room and --keep-room cannot be given together");
}

TEST(UserFolder, FollowsTheXdgDataHomeRules)
{
    // The first argument is XDG_DATA_HOME and the second is HOME. An absolute XDG_DATA_HOME gives
    // XDG_DATA_HOME/zelvane. A null, empty or relative one gives HOME/.local/share/zelvane. With
    // no usable one, the result is an empty path.
    EXPECT_EQ(userDataFolder("/data/ann", "/home/ann"), fs::path("/data/ann/zelvane"));
    EXPECT_EQ(userDataFolder(nullptr, "/home/ann"), fs::path("/home/ann/.local/share/zelvane"));
    EXPECT_EQ(userDataFolder("", "/home/ann"), fs::path("/home/ann/.local/share/zelvane"));
    // A relative XDG_DATA_HOME is invalid and ignored.
    EXPECT_EQ(userDataFolder("data", "/home/ann"), fs::path("/home/ann/.local/share/zelvane"));
    EXPECT_EQ(userDataFolder("/data/ann", nullptr), fs::path("/data/ann/zelvane"));
    EXPECT_EQ(userDataFolder(nullptr, nullptr), fs::path());
    EXPECT_EQ(userDataFolder("data", ""), fs::path());
}

class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Same scheme as the help fixture: one root per process and per test, cleared before use.
        root = fs::temp_directory_path() / ("zelvane-start-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    /// An installed tree: prefix/bin/zelvane and prefix/share/zelvane with resources.cfg and Media.
    fs::path install(const std::string& prefix, const std::string& config)
    {
        writeFile(root / prefix / "bin" / "zelvane", "");
        writeFile(root / prefix / "share" / "zelvane" / "resources.cfg", config);
        fs::create_directories(root / prefix / "share" / "zelvane" / "Media");
        // Returns the data folder, prefix/share/zelvane, which holds both resources.cfg and Media.
        return root / prefix / "share" / "zelvane";
    }

    fs::path root;
};

TEST_F(FolderTest, DataFolderIsTheInstalledOneOrABuildsRunFolder)
{
    const fs::path data = install("usr", "[General]\n");
    // The installed tree is found from the program's path through the given relative path.
    EXPECT_EQ(findDataFolder(root / "usr" / "bin" / "zelvane", "../share/zelvane"), data);

    writeFile(root / "run" / "zelvane", "");
    writeFile(root / "run" / "resources.cfg", "");
    // Beside the program, resources.cfg alone is not enough; a run folder is accepted only once
    // Media is there too.
    EXPECT_EQ(findDataFolder(root / "run" / "zelvane", "../share/zelvane"), fs::path()) << "a run folder has Media";
    fs::create_directories(root / "run" / "Media");
    EXPECT_EQ(findDataFolder(root / "run" / "zelvane", "../share/zelvane"), root / "run");

    writeFile(root / "lone" / "zelvane", "");
    EXPECT_EQ(findDataFolder(root / "lone" / "zelvane", "../share/zelvane"), fs::path());
}

TEST_F(FolderTest, UserFolderIsMadeLinkedToTheDataAndKeptInStepWithIt)
{
    const fs::path data = install("usr", "[General]\nFileSystem=Media/Meshes\n");
    const fs::path user = root / "home" / ".local" / "share" / "zelvane";

    // An empty list means no notes. Media becomes a symbolic link to the data's Media, and
    // resources.cfg is copied with one first line naming its source ahead of the template's text.
    EXPECT_EQ(prepareUserFolder(user, data), std::vector<std::string>{});
    EXPECT_EQ(fs::read_symlink(user / "Media"), data / "Media");
    const std::string config = readFile(user / "resources.cfg");
    EXPECT_EQ(config.rfind("# Written by Zelvane from " + (data / "resources.cfg").string() + ". ", 0), 0u) << config;
    EXPECT_EQ(config.substr(config.find('\n') + 1), "[General]\nFileSystem=Media/Meshes\n");

    // A second start with the same data changes nothing.
    EXPECT_EQ(prepareUserFolder(user, data), std::vector<std::string>{});
    EXPECT_EQ(readFile(user / "resources.cfg"), config);

    // Another installation (an upgrade with a new template, or a moved one): link and file follow it.
    const fs::path other = install("opt", "[General]\nFileSystem=Media/Gui\n");
    // The notes come in order: first the relinked Media, then the renewed resources.cfg.
    const std::vector<std::string> notes = prepareUserFolder(user, other);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("now links to " + (other / "Media").string()), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("renewed from"), std::string::npos) << notes[1];
    EXPECT_EQ(fs::read_symlink(user / "Media"), other / "Media");
    EXPECT_NE(readFile(user / "resources.cfg").find("FileSystem=Media/Gui\n"), std::string::npos);
    // Only Media and resources.cfg may remain in the folder after the switch.
    for (const auto& item : fs::directory_iterator(user))
        EXPECT_TRUE(item.path().filename() == "Media" || item.path().filename() == "resources.cfg")
            << "left behind: " << item.path();
}

TEST_F(FolderTest, TheUsersOwnMediaFolderAndResourcesCfgStay)
{
    const fs::path data = install("usr", "[General]\n");
    const fs::path user = root / "user";
    // Here the folder already holds a real Media folder and a resources.cfg without the written-by
    // line. Both are kept, with one note each.
    writeFile(user / "resources.cfg", "[General]\nFileSystem=/my/meshes\n");
    writeFile(user / "Media" / "Untidy" / "mine.txt", "x");

    const std::vector<std::string> notes = prepareUserFolder(user, data);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("is a folder of your own"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("is your own and stays as it is"), std::string::npos) << notes[1];
    EXPECT_FALSE(fs::is_symlink(user / "Media"));
    EXPECT_TRUE(fs::exists(user / "Media" / "Untidy" / "mine.txt"));
    EXPECT_EQ(readFile(user / "resources.cfg"), "[General]\nFileSystem=/my/meshes\n");
}

TEST_F(FolderTest, AFolderThatCannotBeMadeOrATemplateThatIsMissingIsAClearError)
{
    const fs::path data = install("usr", "[General]\n");
    writeFile(root / "file", "");
    try
    {
        // A file stands where a parent folder should be. The error names the user folder that
        // could not be made.
        prepareUserFolder(root / "file" / "zelvane", data);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Cannot make the user folder " + (root / "file" / "zelvane").string()),
                  std::string::npos)
            << e.what();
    }
    fs::remove(data / "resources.cfg");
    // A data folder without resources.cfg has no template to copy, and that also throws.
    EXPECT_THROW(prepareUserFolder(root / "user", data), std::runtime_error);
}
} // namespace
