/*
 * Tests the battery readout in two layers. First come the text functions on their own, with a low
 * mark of 10. Then a BatteryReadout on the overlay fixture is driven through show(), and the test
 * checks the overlay's visibility and its level and warning captions. A level of -1 stands for "no
 * level known".
 */
#include "hud/BatteryReadout.h"
#include "engine/HeadlessEngine.h"
#include "tests/hud/OverlayFixture.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreResourceGroupManager.h>
#include <gtest/gtest.h>

TEST(BatteryReadoutText, ShowsTheLevelAndWarnsAtTheLowMarkOrBelow)
{
    struct Case
    {
        int percent;
        const char* readout;
        bool warning;
    };
    // The cases straddle the low mark. 11 gives no warning, while 10 (the mark itself) and 0 do,
    // and -1 gives an empty readout with no warning.
    const Case cases[] = {
        {-1, "", false},           {100, "Battery 100%", false}, {11, "Battery 11%", false},
        {10, "Battery 10%", true}, {0, "Battery 0%", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(batteryReadoutText(c.percent), c.readout) << c.percent;
        // Only whether a warning is produced is checked, not its wording.
        EXPECT_EQ(!batteryWarningText(c.percent, 10).empty(), c.warning) << c.percent;
    }
}

// The overlay is hidden until a level is known, and hidden again when the level is lost (a new remote).
using BatteryReadoutOverlay = OverlayFixture;

TEST_F(BatteryReadoutOverlay, HiddenUntilALevelIsKnown)
{
    {
        BatteryReadout readout(10);
        auto& manager = Ogre::OverlayManager::getSingleton();
        Ogre::Overlay* overlay = manager.getByName("ZelvaneBattery");
        ASSERT_NE(overlay, nullptr);
        EXPECT_FALSE(overlay->isVisible());
        // 9 is under the low mark of 10 given to the constructor, so the warning caption fills;
        // the later show(50) empties it again.
        readout.show(9);
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(manager.getOverlayElement("ZelvaneBatteryLevel")->getCaption(), "Battery 9%");
        EXPECT_NE(manager.getOverlayElement("ZelvaneBatteryWarning")->getCaption(), "");
        readout.show(50);
        EXPECT_EQ(manager.getOverlayElement("ZelvaneBatteryWarning")->getCaption(), "");
        // Losing the level hides the overlay that the first known level made visible.
        readout.show(-1);
        EXPECT_FALSE(overlay->isVisible());
    }
}
