/*
 * Keeps a static pointer to the one current TextPanel, reached through instance(). It owns an
 * overlay named "overlay1" with a panel "container1", and adds itself as a frame listener when a
 * Root exists. addLine creates green 16-pixel text areas under the panel, and setText finds them
 * by name. frameStarted sets every caption again once, on the first frame with a sized viewport.
 */
#include "hud/TextPanel.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreRoot.h>

TextPanel* TextPanel::sInstance = nullptr;

TextPanel::TextPanel() : mOverlayManager(nullptr), mOverlay(nullptr), mPanel(nullptr)
{
    // The pointer is set before construction can fail, and it is cleared again on failure so
    // instance() never returns a half-built panel.
    sInstance = this;
    try
    {
        mOverlayManager = Ogre::OverlayManager::getSingletonPtr();
        mOverlay = mOverlayManager->create("overlay1");
        mPanel = static_cast<Ogre::OverlayContainer*>(mOverlayManager->createOverlayElement("Panel", "container1"));
        mPanel->setDimensions(1, 1);
        mPanel->setPosition(0, 0);
        mOverlay->add2D(mPanel);
        mOverlay->show();
        if (auto* root = Ogre::Root::getSingletonPtr())
            root->addFrameListener(this);
    }
    catch (...)
    {
        sInstance = nullptr;
        throw;
    }
}

TextPanel::~TextPanel()
{
    if (auto* root = Ogre::Root::getSingletonPtr())
        root->removeFrameListener(this);
    sInstance = nullptr;
}

bool TextPanel::frameStarted(const Ogre::FrameEvent&)
{
    // After the single relayout, or while the viewport still has no width, frames pass through
    // unchanged.
    if (mLaidOut || mOverlayManager->getViewportWidth() <= 0)
        return true;
    // Setting each child's own caption again lays it out anew now that the viewport has a size.
    for (const auto& child : mPanel->getChildren())
        child.second->setCaption(child.second->getCaption());
    mLaidOut = true;
    return true;
}

TextPanel* TextPanel::instance()
{
    return sInstance;
}

void TextPanel::addLine(const std::string& name, const std::string& caption, float left, float top, float width,
                        float height)
{
    Ogre::OverlayElement* line = mOverlayManager->createOverlayElement("TextArea", name);
    line->setDimensions(width, height);
    line->setMetricsMode(Ogre::GMM_PIXELS);
    line->setPosition(left, top);
    line->setWidth(width);
    line->setHeight(height);
    line->setParameter("font_name", "MyFont");
    line->setParameter("char_height", "16");
    line->setColour(Ogre::ColourValue(0, 1, 0, 1));
    line->setCaption(caption);
    mPanel->addChild(line);
}

void TextPanel::setText(const std::string& name, const std::string& text)
{
    mOverlayManager->getOverlayElement(name)->setCaption(text);
}
