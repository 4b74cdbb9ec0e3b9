// The hint to the help shows until the help has been opened in some session: the user folder keeps that, and a
// file that cannot be read brings the hint back rather than stopping anything. The demonstration always shows it.
#include "app/start/HelpSeen.h"
#include "app/start/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace help_seen_test
{
class HelpSeenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("zelvane-help-seen-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    /// The settings of a start with this user folder (XDG_DATA_HOME=root/data).
    Settings settingsOf(const std::vector<std::string>& args) const
    {
        // The config folder is never made, so no desk file is found, and the user folder is
        // root/data/zelvane.
        const std::map<std::string, std::string> variables = {{"XDG_DATA_HOME", (root / "data").string()},
                                                              {"XDG_CONFIG_HOME", (root / "config").string()}};
        return readSettings(parseCommandLine(args),
                            [variables](const char* name) -> std::optional<std::string>
                            {
                                const auto it = variables.find(name);
                                return it == variables.end() ? std::nullopt : std::optional(it->second);
                            });
    }

    fs::path root;
};

TEST_F(HelpSeenTest, TheHintShowsUntilTheHelpWasOpenedInAnySession)
{
    const fs::path user = root / "data" / "zelvane";
    // helpSeenBefore is false when the user folder does not exist at all.
    EXPECT_FALSE(helpSeenBefore(user)) << "no user folder yet";
    EXPECT_TRUE(settingsOf({"--mouse"}).helpHint);

    // An empty answer means success; the folder did not exist, so remembering also makes it. A
    // second call succeeds again without a change.
    EXPECT_EQ(rememberHelpSeen(user), "");
    EXPECT_TRUE(helpSeenBefore(user));
    EXPECT_FALSE(settingsOf({"--mouse"}).helpHint);
    // Once the help is remembered, the hint is off in a plain start as well as with --mouse.
    EXPECT_FALSE(settingsOf({}).helpHint);
    EXPECT_TRUE(settingsOf({"--demo"}).helpHint) << "the demonstration does not depend on what the user did";
    EXPECT_EQ(rememberHelpSeen(user), "") << "again";
    EXPECT_TRUE(helpSeenBefore(user));
}

TEST_F(HelpSeenTest, AFileThatCannotBeReadShowsTheHintAndNothingFails)
{
    const fs::path user = root / "data" / "zelvane";
    fs::create_directories(user);
    // A file with other content counts as not seen, so the file's content is checked, not only
    // whether it exists.
    std::ofstream(user / kHelpSeenFile) << "something else\n";
    EXPECT_FALSE(helpSeenBefore(user)) << "a foreign file";
    std::ofstream(user / kHelpSeenFile).close();
    EXPECT_FALSE(helpSeenBefore(user)) << "an empty file";

    fs::remove(user / kHelpSeenFile);
    fs::create_directory(user / kHelpSeenFile);
    EXPECT_FALSE(helpSeenBefore(user)) << "a folder in its place";
    EXPECT_TRUE(settingsOf({"--mouse"}).helpHint);
    // The failure comes back as a non-empty message rather than a throw, and the folder is left in
    // place.
    EXPECT_NE(rememberHelpSeen(user), "") << "a folder in its place is not replaced";

    // An empty user path means not seen, and remembering reports a message.
    EXPECT_FALSE(helpSeenBefore({}));
    EXPECT_NE(rememberHelpSeen({}), "") << "no user folder";
}
} // namespace help_seen_test
