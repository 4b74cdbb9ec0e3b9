/*
 * Builds a hidden overlay with two text lines, a green battery level and a red warning below it,
 * and sets their captions from the two text helpers whenever the level changes. The constructor
 * needs the engine's overlay system; show and place then work on the elements it created.
 */
#include "hud/BatteryReadout.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

std::string batteryReadoutText(int percent)
{
    // A level of -1, or any negative level, yields an empty caption; 73 gives "Battery 73%".
    return percent < 0 ? std::string() : "Battery " + std::to_string(percent) + "%";
}

std::string batteryWarningText(int percent, int lowPercent)
{
    // With lowPercent 20, levels of 20 and below warn, 21 does not, and an unknown level never
    // does.
    if (percent < 0 || percent > lowPercent)
        return {};
    return "Battery low: change the remote's batteries";
}

namespace
{
// The pixels between the level line's top and the warning's, used both at creation and in place.
const float kBatteryWarningTop = 24;

Ogre::OverlayElement* makeLine(Ogre::OverlayManager& manager, const char* name, float left, float top, float width,
                               const Ogre::ColourValue& colour)
{
    Ogre::OverlayElement* line = manager.createOverlayElement("TextArea", name);
    line->setMetricsMode(Ogre::GMM_PIXELS);
    line->setPosition(left, top);
    line->setDimensions(width, 20);
    line->setParameter("font_name", "MyFont");
    line->setParameter("char_height", "16");
    line->setColour(colour);
    return line;
}
} // namespace

BatteryReadout::BatteryReadout(int lowPercent) : mLowPercent(lowPercent)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    mOverlay = manager.create("ZelvaneBattery");
    auto* panel = static_cast<Ogre::OverlayContainer*>(manager.createOverlayElement("Panel", "ZelvaneBatteryPanel"));
    panel->setDimensions(1, 1);
    panel->setPosition(0, 0);
    mLevel = makeLine(manager, "ZelvaneBatteryLevel", 0, 0, 120, Ogre::ColourValue(0, 1, 0, 1));
    mWarning =
        makeLine(manager, "ZelvaneBatteryWarning", 0, kBatteryWarningTop, 380, Ogre::ColourValue(1, 0.2f, 0.15f, 1));
    panel->addChild(mLevel);
    panel->addChild(mWarning);
    mOverlay->add2D(panel);
    mOverlay->hide();
}

void BatteryReadout::show(int percent)
{
    // mShown starts at -1, so a first show(-1) changes nothing and the overlay stays hidden from
    // construction.
    if (percent == mShown)
        return;
    mShown = percent;
    mLevel->setCaption(batteryReadoutText(percent));
    mWarning->setCaption(batteryWarningText(percent, mLowPercent));
    if (percent < 0)
        mOverlay->hide();
    else
        mOverlay->show();
}

void BatteryReadout::place(const ScreenRect& area)
{
    mLevel->setPosition(area.left, area.top);
    mWarning->setPosition(area.left, area.top + kBatteryWarningTop);
}
