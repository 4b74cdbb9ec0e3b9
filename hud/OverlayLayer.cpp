/*
 * Owns one overlay, shown at the given z-order, with a panel in relative metrics that covers the
 * whole viewport. addBacking and addText create pixel-metric elements as children of that panel
 * and record each one in mElements. The destructor removes and destroys every recorded element,
 * then the overlay and the panel.
 */
#include "hud/OverlayLayer.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

OverlayLayer::OverlayLayer(const std::string& name, unsigned short zOrder)
    : mManager(&Ogre::OverlayManager::getSingleton())
{
    mOverlay = mManager->create(name);
    try
    {
        mOverlay->setZOrder(zOrder);
        mPanel = static_cast<Ogre::OverlayContainer*>(mManager->createOverlayElement("Panel", name + "/Panel"));
        mPanel->setMetricsMode(Ogre::GMM_RELATIVE);
        mPanel->setPosition(0, 0);
        mPanel->setDimensions(1, 1);
        mOverlay->add2D(mPanel);
        mOverlay->show();
    }
    catch (...)
    {
        // If any step after the overlay's creation throws, the overlay is destroyed and the
        // exception goes on to the caller.
        mManager->destroy(mOverlay);
        throw;
    }
}

OverlayLayer::~OverlayLayer()
{
    // Once the overlay manager is gone, nothing is destroyed here.
    if (!Ogre::OverlayManager::getSingletonPtr())
        return;
    for (Ogre::OverlayElement* element : mElements)
    {
        mPanel->removeChild(element->getName());
        mManager->destroyOverlayElement(element);
    }
    mManager->destroy(mOverlay);
    if (mPanel)
        mManager->destroyOverlayElement(mPanel);
}

Ogre::OverlayElement* OverlayLayer::addBacking(const std::string& name)
{
    Ogre::OverlayElement* backing = mManager->createOverlayElement("Panel", name);
    // Panels are containers, so the cast lets a backing be a child of the layer's panel.
    mPanel->addChild(static_cast<Ogre::OverlayContainer*>(backing));
    mElements.push_back(backing);
    backing->setMetricsMode(Ogre::GMM_PIXELS);
    backing->setMaterialName("Zelvane/StatsPanel");
    // Backings start hidden; the caller shows each one when it has text behind it.
    backing->hide();
    return backing;
}

Ogre::TextAreaOverlayElement* OverlayLayer::addText(const std::string& name, float charHeight,
                                                    const Ogre::ColourValue& colour)
{
    auto* text = static_cast<Ogre::TextAreaOverlayElement*>(mManager->createOverlayElement("TextArea", name));
    mPanel->addChild(text);
    mElements.push_back(text);
    text->setMetricsMode(Ogre::GMM_PIXELS);
    text->setFontName("MyFont");
    text->setCharHeight(charHeight);
    text->setColour(colour);
    return text;
}

void OverlayLayer::setVisible(bool visible)
{
    // Hiding the panel hides every element added to the layer.
    if (visible)
        mPanel->show();
    else
        mPanel->hide();
}
