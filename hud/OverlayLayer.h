#pragma once

// One overlay of our own over the whole window, and the elements in it: made in one place, and all taken down with
// it (while the overlay system still exists), however far their making got. Render thread only.

#include <string>
#include <vector>

namespace Ogre
{
class ColourValue;
class Overlay;
class OverlayContainer;
class OverlayElement;
class OverlayManager;
class TextAreaOverlayElement;
} // namespace Ogre

class OverlayLayer
{
public:
    /// Creates the overlay `name` at `zOrder`, shown, with a panel "NAME/Panel" over the whole viewport. Raises the
    /// engine's exception when the name is taken.
    OverlayLayer(const std::string& name, unsigned short zOrder);
    /// Destroys the elements, the panel and the overlay.
    ~OverlayLayer();
    OverlayLayer(const OverlayLayer&) = delete;
    OverlayLayer& operator=(const OverlayLayer&) = delete;

    /// A translucent backing (the statistics' material) in pixels, hidden; elements added later are drawn over it.
    Ogre::OverlayElement* addBacking(const std::string& name);
    /// A text area in pixels in the font "MyFont" (raises the engine's exception when it is missing).
    Ogre::TextAreaOverlayElement* addText(const std::string& name, float charHeight, const Ogre::ColourValue& colour);
    /// Shows or hides everything in the layer.
    void setVisible(bool visible);

private:
    Ogre::OverlayManager* mManager;
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayContainer* mPanel = nullptr;
    std::vector<Ogre::OverlayElement*> mElements;
};
