// Help and the view by keys, as a person meets them with the mouse as the remote under a private Xvfb: the hint from
// the start until the help was first opened in any session, F1 and ? showing and hiding the keys and buttons, Home
// bringing the room and the newest object back into view after flight has lost them.
#include "tests/session/ProgramSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const char* const kHelpProgramWindowTitle = "OGRE Render Window";

class HelpProgramTest : public ProgramSession
{
protected:
    HelpProgramTest() : ProgramSession("zelvane-help") {}
};
} // namespace

TEST_F(HelpProgramTest, F1AndQuestionMarkShowAndHideTheHelpAndHomeBringsTheViewBack)
{
    auto app = start({"ZELVANE_REMOTE=mouse", "ZELVANE_FRAME_TIME=0.016"});
    const unsigned long window = x.waitForWindow(kHelpProgramWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 60)) << app->standardError();
    x.focus(window);

    x.tap("F1");
    ASSERT_TRUE(waitForLog("Zelvane: help shown", 30)) << log();
    xdotool("key --delay 80 question");
    ASSERT_TRUE(waitForLog("Zelvane: help hidden", 30)) << log();
    x.tap("F1");
    ASSERT_TRUE(waitForLog("Zelvane: help shown", 30, 2)) << log();

    x.tap("Home");
    ASSERT_TRUE(waitForLog("Zelvane: view home: the room", 30)) << log();
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();
    EXPECT_EQ(occurrences(log(), "Zelvane: help hidden"), 1);
}

// The hint shows at every start until the help has been opened once; after that the user folder keeps it away.
TEST_F(HelpProgramTest, TheHintShowsUntilTheHelpWasFirstOpened)
{
    const std::string user = "XDG_DATA_HOME=" + (work / "data").string();
    struct Session
    {
        bool hint, openHelp;
    };
    for (const Session session : {Session{true, false}, Session{true, true}, Session{false, false}})
    {
        SCOPED_TRACE(session.openHelp ? "opening the help" : session.hint ? "first start" : "after the help");
        std::filesystem::remove(work / "Ogre.log");
        auto app = start({"ZELVANE_REMOTE=mouse", "ZELVANE_FRAME_TIME=0.016", user});
        const unsigned long window = x.waitForWindow(kHelpProgramWindowTitle, 30);
        ASSERT_NE(window, 0u) << app->standardError();
        ASSERT_TRUE(waitForLog("Zelvane: gui Add at", 60)) << app->standardError();
        if (session.openHelp)
        {
            x.focus(window);
            x.tap("F1");
            ASSERT_TRUE(waitForLog("Zelvane: help shown", 30)) << log();
        }
        EXPECT_EQ(quit(*app, window), 0) << app->standardError();
        EXPECT_EQ(occurrences(log(), "Zelvane: help hint shown") > 0, session.hint) << log();
    }
}
