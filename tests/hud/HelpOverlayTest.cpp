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
    const Case cases[] = {{HelpMode::Remote, "B: grab / let go", "right button = B"},
                          {HelpMode::Mouse, "right button = B (grab / let go)", "Two / One"},
                          {HelpMode::Demonstration, "recorded remote", "right button = B"}};
    for (const Case& c : cases)
    {
        const std::vector<std::string> lines = helpLines(c.mode);
        SCOPED_TRACE(lines.at(1));
        EXPECT_TRUE(holds(lines, c.has));
        EXPECT_FALSE(holds(lines, c.hasNot));
        for (const char* key : {"F1 or ? hides this", "Home", "Escape or Q", "Print Screen", "F11", "F: statistics"})
            EXPECT_TRUE(holds(lines, key)) << key;
    }
}

// No overlay covers another, nor leaves the window, whether the help shows or not, with or without the mouse help,
// from the smallest window to full HD; the full help fits with every line.
TEST(OverlayPlaces, NoOverlayCoversAnotherFrom640x480To1920x1080)
{
    std::size_t most = 0;
    for (HelpMode mode : {HelpMode::Remote, HelpMode::Mouse, HelpMode::Demonstration})
        most = std::max(most, helpLines(mode).size());
    const std::pair<float, float> sizes[] = {{640, 480},  {800, 600},  {1024, 768},  {1200, 700}, {1280, 720},
                                             {1366, 768}, {1600, 900}, {1920, 1080}, {480, 640}};
    for (const auto& [width, height] : sizes)
        for (const int mouseHelp : {0, 3})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", mouse help " +
                         std::to_string(mouseHelp));
            const OverlayPlaces p = placeOverlays(width, height, mouseHelp, static_cast<int>(most));
            std::vector<std::pair<const char*, ScreenRect>> hidden = {
                {"readouts", p.readouts}, {"hint", p.hint}, {"statistics", p.statistics}, {"notices", p.notices}};
            if (mouseHelp > 0)
                hidden.emplace_back("mouse help", p.mouseHelp);
            std::vector<std::pair<const char*, ScreenRect>> shown = {
                {"readouts", p.readouts}, {"statistics", p.statistics}, {"help", p.help}};
            for (const std::vector<std::pair<const char*, ScreenRect>>* set : {&hidden, &shown})
                for (std::size_t i = 0; i < set->size(); ++i)
                {
                    const ScreenRect& r = (*set)[i].second;
                    EXPECT_GE(r.top, 0) << (*set)[i].first;
                    EXPECT_LE(r.bottom(), height) << (*set)[i].first;
                    for (std::size_t j = i + 1; j < set->size(); ++j)
                        EXPECT_FALSE(r.overlaps((*set)[j].second)) << (*set)[i].first << " and " << (*set)[j].first;
                }
            if (width >= 640 && height >= 480)
            {
                EXPECT_GE(p.help.height, static_cast<float>(most) * kHelpLineStep) << "every line fits";
            }
        }
}

class HelpOverlayTest : public OverlayFixture
{
protected:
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
    EXPECT_TRUE(manager.getByName("Zelvane/Help")->isVisible());

    struct Step
    {
        bool help, hint, mouseHelp;
    };
    const Step steps[] = {{false, true, true}, {true, false, false}, {false, false, true}, {true, false, false}};
    for (std::size_t k = 0; k < std::size(steps); ++k)
    {
        SCOPED_TRACE(k);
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
