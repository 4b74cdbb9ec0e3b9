// Dialogs on an X server without font files (only the built-in "fixed" and "cursor" fonts), where SDL's message
// box cannot load a font: our X11 box must show and answer instead of the question counting as Cancel; and the box's
// font.
#include "desktop/Dialog.h"
#include "remote/dialog/RetryDialog.h"
#include "tests/session/XSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

namespace
{
class BareXServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        if (const char* value = std::getenv("DISPLAY"))
            savedDisplay = value;
        setenv("DISPLAY", x.display().c_str(), 1);
    }
    void TearDown() override
    {
        if (savedDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", savedDisplay.c_str(), 1);
    }

    XSession x{{"-fp", "built-ins"}};
    std::string savedDisplay;
};

TEST_F(BareXServer, RetryQuestionShowsAndTakesEachAnswer)
{
    struct Case
    {
        const char* action;
        RetryAnswer expected;
    };
    for (const Case& c :
         {Case{"Return", RetryAnswer::Retry}, Case{"Escape", RetryAnswer::Cancel}, Case{"close", RetryAnswer::Cancel}})
    {
        SCOPED_TRACE(c.action);
        std::future<RetryAnswer> answer = std::async(std::launch::async, [] { return showRetryDialog(); });
        const unsigned long box = x.waitForWindow("Error!", 20);
        ASSERT_NE(box, 0u);
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
            << "the question waits for an answer";
        Rgb picture;
        ASSERT_TRUE(x.waitForPicture(
            box,
            [](const Rgb& p) { return p.count(0, 0, p.width, p.height, [](int r, int, int) { return r < 80; }) > 100; },
            10))
            << "the box shows its text and buttons";
        if (std::string(c.action) == "close")
            x.requestClose(box);
        else
        {
            x.focus(box);
            x.tap(c.action);
        }
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(answer.get(), c.expected);
    }
}

TEST_F(BareXServer, ErrorBoxWaitsForItsButton)
{
    std::future<DialogOutcome> outcome = std::async(
        std::launch::async,
        [] {
            return showDialog(DialogKind::Error, "Something failed", "first line\nsecond line", {{"OK", true, true}});
        });
    const unsigned long box = x.waitForWindow("Something failed", 20);
    ASSERT_NE(box, 0u);
    x.focus(box);
    x.tap("Return");
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const DialogOutcome result = outcome.get();
    EXPECT_TRUE(result.shown) << result.problem;
    EXPECT_EQ(result.button, 0);
}
std::atomic<bool> gStop{false};
bool stopFlag()
{
    return gStop.load();
}

/// Sets the stop check for one test and takes it away again.
struct StopCheck
{
    StopCheck()
    {
        gStop = false;
        setDialogStopCheck(stopFlag);
    }
    ~StopCheck() { setDialogStopCheck(nullptr); }
};

TEST_F(BareXServer, AStopRequestClosesTheOpenBoxUnanswered)
{
    StopCheck check;
    for (const bool retryQuestion : {true, false})
    {
        SCOPED_TRACE(retryQuestion ? "retry question" : "error box");
        gStop = false;
        const char* const title = retryQuestion ? "Error!" : "Something failed";
        std::future<DialogOutcome> outcome =
            std::async(std::launch::async,
                       [&]
                       {
                           if (!retryQuestion)
                               return showDialog(DialogKind::Error, title, "text", {{"OK", true, true}});
                           DialogOutcome asked;
                           asked.shown = true;
                           asked.button = showRetryDialog() == RetryAnswer::Retry ? 0 : 1;
                           return asked;
                       });
        ASSERT_NE(x.waitForWindow(title, 20), 0u);
        ASSERT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        gStop = true; // what the program's SIGTERM and SIGINT handler does
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the wait ends";
        const DialogOutcome result = outcome.get();
        if (retryQuestion)
            EXPECT_EQ(result.button, 1) << "as if Cancel was chosen";
        else
        {
            EXPECT_TRUE(result.stopped);
            EXPECT_EQ(result.button, 0);
        }
        EXPECT_TRUE(waitUntil(10, [&] { return x.waitForWindow(title, 0.2) == 0; }))
            << "the box went with the process that showed it";
    }
    // Once the program is to end, no further box opens.
    const DialogOutcome late = showDialog(DialogKind::Error, "Too late", "text", {{"OK", true, true}});
    EXPECT_TRUE(late.stopped);
    EXPECT_FALSE(late.shown);
}
} // namespace

// The box's text is the GUI's DejaVu Sans, drawn smooth through Xft (grey steps at the letters' edges, black on
// white), on a server with font files as on one with none: not X's core fonts, which draw in two colours only.
TEST(DialogFont, TheTextIsTheGuisFontDrawnSmoothOnEveryServer)
{
    const char* const saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    for (const std::vector<std::string>& serverArgs : {std::vector<std::string>{}, {"-fp", "built-ins"}})
    {
        SCOPED_TRACE(serverArgs.empty() ? "a server with font files" : "a server without font files");
        XSession x(serverArgs);
        ASSERT_TRUE(x.ok());
        setenv("DISPLAY", x.display().c_str(), 1);
        std::future<DialogOutcome> outcome = std::async(
            std::launch::async,
            [] {
                return showDialog(DialogKind::Error, "Font", "The room file cannot be read", {{"OK", true, true}});
            });
        const unsigned long box = x.waitForWindow("Font", 20);
        ASSERT_NE(box, 0u);
        int greys = 0;
        EXPECT_TRUE(x.waitForPicture(
            box,
            [&](const Rgb& p)
            {
                greys = p.count(0, 0, p.width, p.height,
                                [](int r, int g, int b) { return r == g && g == b && r > 40 && r < 215; });
                return greys > 50;
            },
            10))
            << greys << " grey pixels";
        x.focus(box);
        x.tap("Return");
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(outcome.get().shown);
    }
    if (savedDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// A long line (a room file's path and its problem) is broken at spaces so the box stays narrower than a window.
TEST(DialogText, LongLinesBreakAtSpacesAndLineBreaksStay)
{
    const std::pair<std::string, std::string> cases[] = {
        {"short line", "short line"},
        {"one two three four", "one two\nthree four"},
        {"first\n\nthird line here", "first\n\nthird line\nhere"},
        {"a /a/very/long/path/that/does/not/fit b", "a\n/a/very/long/path/that/does/not/fit\nb"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(wrapDialogText(text, 10), expected) << text;
}
