#pragma once

// The kit of a whole-program test: a private Xvfb, a run folder of the test's own, the program started there with
// the display, its engine log read and waited on, screenshots on Print Screen, and its end.

#include "tests/session/Rect.h"
#include "tests/session/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/// The run folder of the build (the program, resources.cfg and Media).
std::filesystem::path buildRunFolder();
/// The whole file as text (empty when it cannot be read).
std::string readTextFile(const std::filesystem::path& path);
/// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what);

class ProgramSession : public ::testing::Test
{
protected:
    /// `prefix` names the test's run folders (see makeTestRunFolder); `serverArgs` go to Xvfb (see XSession).
    explicit ProgramSession(std::string prefix, const std::vector<std::string>& serverArgs = {})
        : x(serverArgs), mPrefix(std::move(prefix))
    {
    }
    void SetUp() override;
    void TearDown() override;

    /// Starts the built program in `dir` (default: the test's run folder) on the private display, its user folder in
    /// the run folder's "user-data" unless `env` names an XDG_DATA_HOME; `env` as for ChildProcess.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> env, std::vector<std::string> args = {},
                                        const std::filesystem::path& dir = {}) const;
    /// Another run folder inside the test's, `work`/`name`, made as the test's is (Media linked, resources.cfg
    /// copied): for a test that runs the program more than once and compares the runs.
    std::filesystem::path runFolder(const std::string& name) const;
    /// The engine log of `dir` (default: the test's run folder).
    std::string log(const std::filesystem::path& dir = {}) const;
    /// Waits up to `seconds` for the log of `dir` to hold `text` at least `count` times.
    bool waitForLog(const std::string& text, double seconds, int count = 1,
                    const std::filesystem::path& dir = {}) const;
    /// Taps Print Screen and reads the screenshot the program writes as "screenshot_N.png" in the run folder.
    bool screenshot(int n, Rgb& image);
    /// Focuses the window and taps Escape until the program ends; its exit status (-1 when it did not end in time).
    int quit(ChildProcess& app, unsigned long window);
    /// Runs xdotool with `args` on the private display, as a person's keys and mouse; the test fails when it fails.
    void xdotool(const std::string& args) const;
    /// The last rectangle the log gives for a GUI element ("gui Add", "gui item NAME"); empty when none.
    Rect guiRect(const std::string& element) const;

    XSession x;
    std::filesystem::path work;
    /// Starts give the window its size (1024 x 768), so that the place a person's window last had changes no test
    /// and no test changes it; a test of the remembered place turns this off.
    bool fixedWindowSize = true;

private:
    std::string mPrefix;
};
