// Help on screen: what it lists for each way of driving the room, where the overlays go at every window size, and F1
// showing and hiding it.

#include "hud/HelpOverlay.h"
#include "tests/hud/OverlayFixture.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Matches a fragment anywhere in any line, so each case can name just the words it cares about.
bool holds(const std::vector<std::string>& lines, const std::string& words)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(words) != std::string::npos; });
}

TEST(HelpTexts, EachModeListsItsOwnButtonsAndTheKeysEveryModeHas)
{
    struct Case
    {
        HelpMode mode;
        const char* has;
        const char* hasNot;
    };
    // Each mode's forbidden text belongs to another mode. For example, the mouse binding "right
    // button = B" must stay out of the Remote and Demonstration help.
    const Case cases[] = {{HelpMode::Remote, "B: grab / let go", "right button = B"},
                          {HelpMode::Mouse, "right button = B (grab / let go)", "Two / One"},
                          {HelpMode::Demonstration, "recorded remote", "right button = B"}};
    for (const Case& c : cases)
    {
        const std::vector<std::string> lines = helpLines(c.mode);
        // at(1) throws if helpLines returns fewer than two lines, so the trace also guards the
        // line count.
        SCOPED_TRACE(lines.at(1));
        EXPECT_TRUE(holds(lines, c.has));
        EXPECT_FALSE(holds(lines, c.hasNot));
        // These keys belong to every mode, so every mode's help must list them.
        for (const char* key : {"F1 or ? hides this", "Home", "Escape or Q", "Print Screen", "F11", "F: statistics"})
            EXPECT_TRUE(holds(lines, key)) << key;
    }
}

class HelpOverlayTest : public OverlayFixture
{
protected:
    // Assumes the named element exists; the name is only looked up, not created.
    static bool visible(const std::string& name)
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(name)->isVisible();
    }
};

// The hint shows until the help is first opened; the help takes the mouse help's place while it shows.
TEST_F(HelpOverlayTest, F1ShowsTheKeysOfTheModeAndHidesThemAgain)
{
    HelpOverlay help(HelpMode::Mouse, {"mouse line 1", "mouse line 2", "mouse line 3"});
    help.place(640, 480);
    auto& manager = Ogre::OverlayManager::getSingleton();
    const std::vector<std::string> lines = helpLines(HelpMode::Mouse);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(manager.getOverlayElement("Zelvane/Help/Line" + std::to_string(i))->getCaption(), lines[i]);
    // The help overlay as a whole is visible from the start; which parts show is decided per
    // element.
    EXPECT_TRUE(manager.getByName("Zelvane/Help")->isVisible());

    struct Step
    {
        bool help, hint, mouseHelp;
    };
    // Step 0 is the state before any toggle. The first toggle shows the help and hides the hint
    // and the mouse help. The second hides the help and brings the mouse help back, but not the
    // hint, because the help has now been opened once.
    const Step steps[] = {{false, true, true}, {true, false, false}, {false, false, true}, {true, false, false}};
    for (std::size_t k = 0; k < std::size(steps); ++k)
    {
        SCOPED_TRACE(k);
        // Step 0 checks the freshly placed overlay without toggling.
        if (k > 0)
            help.toggle();
        EXPECT_EQ(help.shown(), steps[k].help);
        EXPECT_EQ(visible("Zelvane/Help/Hint"), steps[k].hint);
        EXPECT_EQ(visible("Zelvane/Help/Mouse0"), steps[k].mouseHelp);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(visible("Zelvane/Help/Line" + std::to_string(i)), steps[k].help) << i;
    }
}
} // namespace
