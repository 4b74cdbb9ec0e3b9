/*
 * Tests TextPanel on the overlay fixture. Constructing a panel sets TextPanel::instance(). addLine
 * makes a green pixel-metric text area in "MyFont" at character height 16, inside "container1" of
 * a visible "overlay1". setText replaces a line's caption. The test also checks that a duplicate
 * name or an unknown name raises an Ogre::Exception whose description names the line.
 */
#include "hud/TextPanel.h"
#include "engine/HeadlessEngine.h"
#include "tests/hud/OverlayFixture.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreException.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextAreaOverlayElement.h>
#include <gtest/gtest.h>

namespace
{
using TextPanelTest = OverlayFixture;

TEST_F(TextPanelTest, LinesAreGreenPixelPlacedTextAreasInTheFullScreenContainer)
{
    // No panel exists before this one, and constructing it registers it as the instance.
    EXPECT_EQ(TextPanel::instance(), nullptr);
    TextPanel panel;
    EXPECT_EQ(TextPanel::instance(), &panel);

    panel.addLine("accelX", "X: ", 10, 70, 500, 20);
    auto& manager = Ogre::OverlayManager::getSingleton();
    auto* line = dynamic_cast<Ogre::TextAreaOverlayElement*>(manager.getOverlayElement("accelX"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getMetricsMode(), Ogre::GMM_PIXELS);
    EXPECT_EQ(line->getLeft(), 10);
    EXPECT_EQ(line->getTop(), 70);
    EXPECT_EQ(line->getWidth(), 500);
    EXPECT_EQ(line->getHeight(), 20);
    EXPECT_EQ(line->getFontName(), "MyFont");
    EXPECT_EQ(line->getCharHeight(), 16);
    EXPECT_EQ(line->getColour(), Ogre::ColourValue(0, 1, 0, 1));
    EXPECT_EQ(line->getCaption(), "X: ");
    EXPECT_EQ(line->getParent()->getName(), "container1");
    EXPECT_TRUE(manager.getByName("overlay1")->isVisible());

    panel.setText("accelX", "X: 0.5");
    // The second call replaces the first text rather than adding to it.
    panel.setText("accelX", "X: 0.25");
    EXPECT_EQ(line->getCaption(), "X: 0.25");
}

TEST_F(TextPanelTest, DuplicateAndMissingLinesRaiseTheEnginesErrors)
{
    TextPanel panel;
    panel.addLine("debugtxt", "Hello", 10, 10, 100, 20);
    // FAIL is reached only if addLine accepts the duplicate without throwing.
    try
    {
        panel.addLine("debugtxt", "again", 10, 10, 100, 20);
        FAIL() << "duplicate accepted";
    }
    catch (const Ogre::Exception& e)
    {
        // The description must name the offending line so the error can be traced back to it.
        EXPECT_NE(e.getDescription().find("debugtxt already exists"), std::string::npos) << e.getDescription();
    }
    try
    {
        panel.setText("nosuchline", "x");
        FAIL() << "missing line accepted";
    }
    catch (const Ogre::Exception& e)
    {
        EXPECT_NE(e.getDescription().find("nosuchline not found"), std::string::npos) << e.getDescription();
    }
}
} // namespace
