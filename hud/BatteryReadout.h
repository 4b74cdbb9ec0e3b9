#pragma once

// The remote's battery beside the statistics: the level, and a warning in red once it is low, so that the person
// changes the batteries before the remote is lost. Render thread only.

#include "hud/OverlayPlaces.h"

#include <string>

namespace Ogre
{
class Overlay;
class OverlayElement;
} // namespace Ogre

/// The readout's text for a level in percent: "Battery N%", empty while none is known (-1).
std::string batteryReadoutText(int percent);
/// The warning's text: empty unless the level is known and at or below `lowPercent`.
std::string batteryWarningText(int percent, int lowPercent);

/// The overlay with the two lines. Needs the engine's overlay system and the font "MyFont".
class BatteryReadout
{
public:
    /// Creates the overlay (hidden until a level is known).
    explicit BatteryReadout(int lowPercent);
    BatteryReadout(const BatteryReadout&) = delete;
    BatteryReadout& operator=(const BatteryReadout&) = delete;

    /// Shows the level (-1: none known, nothing shown); the overlay changes only when the level does.
    void show(int percent);
    /// Puts the level and the warning under it at the top left of `area` (see OverlayPlaces).
    void place(const ScreenRect& area);

private:
    int mLowPercent;
    int mShown = -1;
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayElement* mLevel = nullptr;
    Ogre::OverlayElement* mWarning = nullptr;
};
