#pragma once

// The headless engine with the overlay system, our overlay scripts and the fonts they name: the fixture of the hud
// tests.

#include "engine/HeadlessEngine.h"

#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <gtest/gtest.h>

#include <memory>

class OverlayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        overlays = std::make_unique<Ogre::OverlaySystem>();
        auto& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(ZELVANE_SOURCE_DIR "/media/Media/Overlays", "FileSystem", "General");
        groups.addResourceLocation("/usr/share/fonts/truetype/dejavu", "FileSystem", "General");
        groups.initialiseAllResourceGroups();
    }
    void TearDown() override { overlays.reset(); }

    /// The text area of that name.
    static Ogre::TextAreaOverlayElement* line(const char* name)
    {
        return dynamic_cast<Ogre::TextAreaOverlayElement*>(
            Ogre::OverlayManager::getSingleton().getOverlayElement(name));
    }

    zelvane::HeadlessEngine engine;
    std::unique_ptr<Ogre::OverlaySystem> overlays;
};
