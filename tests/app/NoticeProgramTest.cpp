// The notices as a person meets them, under a private Xvfb: where an added object floats, where Print Screen put its
// picture, and the demonstration's captions in a demonstration that plays in real time.
#include "tests/session/ProgramSession.h"
#include "tests/session/TraceScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using trace::TraceScript;

namespace
{
const char* const kWindowTitle = "OGRE Render Window";
const double kFrameTime = 0.016;

/// The notices' pale yellow text (the floor's greys and the readouts' green are not).
bool isNoticeText(int r, int g, int b)
{
    return r > 220 && g > 205 && b > 120 && b < 180 && r - b > 60;
}

/// Notice text in the middle of the window's bottom, above the statistics.
int noticePixels(const Rgb& image)
{
    return image.count(300, 590, 724, 660, isNoticeText);
}

/// The centre of the GUI piece that a "Zelvane: gui WHAT at X Y W H" line of the log places first.
bool guiCentre(const std::string& log, const std::string& what, double& x, double& y)
{
    const std::size_t at = log.find("Zelvane: gui " + what + " at ");
    int left = 0, top = 0, width = 0, height = 0;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, ("Zelvane: gui " + what + " at %d %d %d %d").c_str(),
                                               &left, &top, &width, &height) != 4)
        return false;
    x = left + width / 2.0;
    y = top + height / 2.0;
    return true;
}

double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class NoticeProgramTest : public ProgramSession
{
protected:
    NoticeProgramTest() : ProgramSession("zelvane-notice") {}
};

TEST_F(NoticeProgramTest, AddingSaysWhereTheObjectFloatsAndPrintScreenWhereThePictureWent)
{
    // Where the list and Add are: a short session at rest that ends by itself.
    TraceScript rest;
    rest.hold(0.5);
    rest.write((work / "rest.trace").string());
    auto first = start(
        {"ZELVANE_REMOTE=replay:rest.trace", "ZELVANE_FRAME_TIME=" + std::to_string(kFrameTime), "ZELVANE_END_AT=0.3"});
    ASSERT_EQ(first->wait(60), 0) << first->standardError();
    double chairX = 0, chairY = 0, addX = 0, addY = 0;
    ASSERT_TRUE(guiCentre(log(), "item chair", chairX, chairY)) << log();
    ASSERT_TRUE(guiCentre(log(), "Add", addX, addY)) << log();
    fs::remove(work / "Ogre.log");

    // Choose the chair, click Add; pictures before, while the notice shows, and once it has faded.
    TraceScript trace;
    trace.hold(0.5).aim({chairX, chairY}).press("A");
    const double beforeAdd = trace.now();
    trace.aim({addX, addY}).press("A").hold(1.0);
    const double shown = trace.now();
    const double faded = shown + 6.0;
    trace.write((work / "session.trace").string());
    char shots[200];
    std::snprintf(shots, sizeof shots, "ZELVANE_SCREENSHOTS=%.3f=before.png,%.3f=shown.png,%.3f=faded.png", beforeAdd,
                  shown, faded);
    // HOME above the run folder: the notice names the folder the short way.
    auto app = start({"ZELVANE_REMOTE=replay:session.trace", "ZELVANE_FRAME_TIME=" + std::to_string(kFrameTime), shots,
                      "HOME=" + work.parent_path().string()});
    const unsigned long window = x.waitForWindow(kWindowTitle, 30);
    ASSERT_NE(window, 0u) << app->standardError();
    ASSERT_TRUE(waitForLog("Zelvane: saved screenshot faded.png", 120)) << log();
    const std::string added = "Zelvane: notice chair added above the floor's centre: step back (Down, or K with the "
                              "mouse) to see it";
    EXPECT_EQ(occurrences(log(), added), 1) << log();

    // Print Screen, once the Add notice has gone.
    x.focus(window);
    Rgb printed;
    ASSERT_TRUE(screenshot(1, printed));
    const std::string saved = "Zelvane: notice Saved screenshot_1.png in ~/" + work.filename().string();
    EXPECT_TRUE(waitForLog(saved, 30)) << log();
    EXPECT_EQ(quit(*app, window), 0) << app->standardError();

    Rgb before, shownImage, fadedImage;
    ASSERT_TRUE(readImage((work / "before.png").string(), before));
    ASSERT_TRUE(readImage((work / "shown.png").string(), shownImage));
    ASSERT_TRUE(readImage((work / "faded.png").string(), fadedImage));
    EXPECT_LT(noticePixels(before), 5);
    EXPECT_GT(noticePixels(shownImage), 150) << "no notice on screen after Add; see " << work;
    EXPECT_LT(noticePixels(fadedImage), 5) << "the notice did not fade; see " << work;
    EXPECT_LT(noticePixels(printed), 5) << "Print Screen's notice comes after its picture";
}

TEST_F(NoticeProgramTest, TheDemonstrationPlaysInRealTimeAndSaysWhenItIsOver)
{
    // A demonstration of our own, 1.5 s long: the run folder's Media with a short recording in place of the bundled
    // one.
    fs::remove(work / "Media");
    fs::create_directories(work / "Media" / "Traces");
    for (const fs::directory_entry& item : fs::directory_iterator(buildRunFolder() / "Media"))
        if (item.path().filename() != "Traces")
            fs::create_symlink(fs::canonical(item.path()), work / "Media" / item.path().filename());
    TraceScript trace;
    trace.hold(1.5);
    trace.write((work / "Media" / "Traces" / "demo.trace").string());

    // Paced although it ends by its own clock, to measure the pacing; the caption shows, the end's caption after it.
    const double endAt = 2.5;
    auto app = start({"ZELVANE_END_AT=" + std::to_string(endAt), "ZELVANE_PACE=1",
                      "ZELVANE_SCREENSHOTS=0.5=playing.png,2.3=over.png"},
                     {"--demo"});
    ASSERT_TRUE(waitForLog("Zelvane: remote connected", 60)) << app->standardError();
    const double connected = secondsNow();
    ASSERT_TRUE(waitForLog("Zelvane: session ends at its end time", 60)) << log();
    const double ended = secondsNow();
    EXPECT_EQ(app->wait(30), 0) << app->standardError();
    // The frame clock's 2.5 s took at least as long on the wall (less a frame and the log's polling).
    EXPECT_GE(ended - connected, endAt - 0.25) << "the demonstration ran faster than real time";

    const std::string text = log();
    const std::size_t playing = text.find("Zelvane: notice Demonstration (Esc quits)");
    const std::size_t over = text.find("Zelvane: notice Demonstration over");
    ASSERT_NE(playing, std::string::npos) << text;
    ASSERT_NE(over, std::string::npos) << text;
    EXPECT_LT(playing, text.find("Zelvane: remote connected"));
    EXPECT_LT(over, text.find("Zelvane: saved screenshot over.png")) << "the end's caption comes with the last report";
    EXPECT_EQ(occurrences(text, "Zelvane: notice Demonstration over"), 1);

    Rgb playingImage, overImage;
    ASSERT_TRUE(readImage((work / "playing.png").string(), playingImage));
    ASSERT_TRUE(readImage((work / "over.png").string(), overImage));
    EXPECT_GT(noticePixels(playingImage), 60) << "no caption while playing; see " << work;
    EXPECT_GT(noticePixels(overImage), 60) << "no caption at the end; see " << work;
}
} // namespace
