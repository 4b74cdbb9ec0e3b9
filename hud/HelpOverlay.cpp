#include "hud/HelpOverlay.h"

#include "log/EventLog.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <algorithm>

namespace
{
const char* const kHelpOverlayName = "Zelvane/Help";
/// Above the statistics (500) and under the notices (600).
const unsigned short kHelpZOrder = 550;
/// The readouts' fixed lines: 10 to 150 from the top.
const ScreenRect kReadouts{10, 10, 500, 140};
const float kTop = kReadouts.bottom() + 2 * kOverlayGap;
/// The statistics panel's place (its overlay file): 5 from the left, 110 up from the bottom, 260 x 105.
const float kStatisticsLeft = 5, kStatisticsUp = 110, kStatisticsWidth = 260, kStatisticsHeight = 105;
const float kMouseHelpStep = 18;
const float kNoticesHeight = 50; ///< the caption and the notice line with their backings
const float kHelpCharHeight = 14;
const float kWidest = 640;
/// Light blue: apart from the readouts' green and the notices' yellow.
const Ogre::ColourValue kHelpColour(0.75f, 0.88f, 1.0f, 1.0f);

const char* const kCameraLines[] = {
    "Camera: W A S D or the arrows fly, Page Up / Page Down go up / down",
    "Home: the room and the newest object in view",
    "F: statistics   T: filtering   R: wireframe   P: camera position",
    "Print Screen or F12: screenshot   F11: whole screen   Escape or Q: quit",
};
} // namespace

std::vector<std::string> helpLines(HelpMode mode)
{
    std::vector<std::string> lines{"Keys and buttons (F1 or ? hides this)"};
    switch (mode)
    {
    case HelpMode::Remote:
        lines.push_back("Remote: point at the screen   A: click, Add   B: grab / let go (a swing throws)");
        lines.push_back("Minus: lock the turn   Two / One: hand mode on / off   cross pad: move the camera");
        lines.push_back("Mouse: move to look around, right button + move to slide");
        break;
    case HelpMode::Mouse:
        lines.push_back("Mouse as the remote: left button = A (click, Add), right button = B (grab / let go)");
        lines.push_back("Wheel: further / nearer   Shift + move: turn   middle button + move: look around");
        lines.push_back("- : lock the turn   1 / 2: hand mode off / on   I J K L: cross pad");
        break;
    case HelpMode::Demonstration:
        lines.push_back("Demonstration: a recorded remote plays the room");
        lines.push_back("Mouse: a button held + move to look around, right button + move to slide");
        break;
    }
    lines.insert(lines.end(), std::begin(kCameraLines), std::end(kCameraLines));
    return lines;
}

bool ScreenRect::overlaps(const ScreenRect& other) const
{
    return left < other.right() && other.left < right() && top < other.bottom() && other.top < bottom();
}

OverlayPlaces placeOverlays(float width, float height, int mouseHelpLines, int helpLines)
{
    OverlayPlaces places;
    places.readouts = kReadouts;
    const float usable = std::max(0.0f, width - 20);
    places.hint = {10, kTop, std::min(usable, 360.0f), kMouseHelpStep};
    places.statistics = {kStatisticsLeft, height - kStatisticsUp, kStatisticsWidth, kStatisticsHeight};
    const float mouseHelpHeight = static_cast<float>(mouseHelpLines) * kMouseHelpStep;
    places.mouseHelp = {10, places.statistics.top - kOverlayGap - mouseHelpHeight, std::min(usable, 760.0f),
                        mouseHelpHeight};
    const float noticesBottom = (mouseHelpLines > 0 ? places.mouseHelp.top : places.statistics.top) - kOverlayGap;
    places.notices = {10, noticesBottom - kNoticesHeight, usable, kNoticesHeight};
    const float helpHeight = static_cast<float>(helpLines) * kHelpLineStep + 2 * kOverlayGap;
    places.help = {10, kTop, std::min(usable, kWidest),
                   std::min(helpHeight, std::max(0.0f, places.statistics.top - kOverlayGap - kTop))};
    return places;
}

HelpOverlay::HelpOverlay(HelpMode mode, std::vector<std::string> mouseHelp)
    : mMouseHelpText(std::move(mouseHelp)), mHelpText(helpLines(mode)), mManager(&Ogre::OverlayManager::getSingleton())
{
    try
    {
        mOverlay = mManager->create(kHelpOverlayName);
        mOverlay->setZOrder(kHelpZOrder);
        mPanel = static_cast<Ogre::OverlayContainer*>(mManager->createOverlayElement("Panel", "Zelvane/Help/Panel"));
        mPanel->setMetricsMode(Ogre::GMM_RELATIVE);
        mPanel->setPosition(0, 0);
        mPanel->setDimensions(1, 1);
        mOverlay->add2D(mPanel);
        mHelpBacking = mManager->createOverlayElement("Panel", "Zelvane/Help/Backing");
        mHelpBacking->setMetricsMode(Ogre::GMM_PIXELS);
        mHelpBacking->setMaterialName("Zelvane/StatsPanel");
        mPanel->addChild(static_cast<Ogre::OverlayContainer*>(mHelpBacking));
        mHintLine = makeText("Zelvane/Help/Hint", kHelpHint, kHelpCharHeight);
        for (std::size_t i = 0; i < mMouseHelpText.size(); ++i)
            mMouseHelp.push_back(makeText("Zelvane/Help/Mouse" + std::to_string(i), mMouseHelpText[i], 16));
        for (std::size_t i = 0; i < mHelpText.size(); ++i)
            mHelp.push_back(makeText("Zelvane/Help/Line" + std::to_string(i), mHelpText[i], kHelpCharHeight));
        mOverlay->show();
        apply();
    }
    catch (...)
    {
        destroy();
        throw;
    }
}

HelpOverlay::~HelpOverlay()
{
    destroy();
}

void HelpOverlay::destroy()
{
    if (!Ogre::OverlayManager::getSingletonPtr())
        return;
    std::vector<Ogre::OverlayElement*> elements = mHelp;
    elements.insert(elements.end(), mMouseHelp.begin(), mMouseHelp.end());
    elements.push_back(mHintLine);
    elements.push_back(mHelpBacking);
    for (Ogre::OverlayElement* element : elements)
        if (element)
        {
            if (mPanel)
                mPanel->removeChild(element->getName());
            mManager->destroyOverlayElement(element);
        }
    mHelp.clear();
    mMouseHelp.clear();
    mHintLine = mHelpBacking = nullptr;
    if (mOverlay)
        mManager->destroy(mOverlay);
    mOverlay = nullptr;
    if (mPanel)
        mManager->destroyOverlayElement(mPanel);
    mPanel = nullptr;
}

Ogre::OverlayElement* HelpOverlay::makeText(const std::string& name, const std::string& caption, float charHeight)
{
    auto* text = static_cast<Ogre::TextAreaOverlayElement*>(mManager->createOverlayElement("TextArea", name));
    text->setMetricsMode(Ogre::GMM_PIXELS);
    text->setFontName("MyFont");
    text->setCharHeight(charHeight);
    text->setColour(kHelpColour);
    text->setCaption(caption);
    text->setDimensions(kWidest, charHeight);
    mPanel->addChild(text);
    return text;
}

void HelpOverlay::toggle()
{
    mShown = !mShown;
    mHint = false;
    apply();
    logEvent(mShown ? "help shown" : "help hidden");
}

void HelpOverlay::place(float width, float height)
{
    mWidth = width;
    mHeight = height;
    apply();
}

float HelpOverlay::noticesAboveBottom(float height) const
{
    const OverlayPlaces places = placeOverlays(mWidth, height, static_cast<int>(mMouseHelp.size()), 0);
    return height - places.notices.bottom();
}

void HelpOverlay::apply()
{
    const OverlayPlaces places =
        placeOverlays(mWidth, mHeight, static_cast<int>(mMouseHelp.size()), static_cast<int>(mHelp.size()));
    mHintLine->setPosition(places.hint.left, places.hint.top);
    if (mHint && !mShown)
        mHintLine->show();
    else
        mHintLine->hide();
    for (std::size_t i = 0; i < mMouseHelp.size(); ++i)
    {
        mMouseHelp[i]->setPosition(places.mouseHelp.left,
                                   places.mouseHelp.top + static_cast<float>(i) * kMouseHelpStep);
        if (mShown)
            mMouseHelp[i]->hide();
        else
            mMouseHelp[i]->show();
    }
    mHelpBacking->setPosition(places.help.left - kOverlayGap, places.help.top);
    mHelpBacking->setDimensions(places.help.width, places.help.height);
    const int fits = static_cast<int>((places.help.height - kOverlayGap) / kHelpLineStep);
    for (std::size_t i = 0; i < mHelp.size(); ++i)
    {
        mHelp[i]->setPosition(places.help.left, places.help.top + kOverlayGap + static_cast<float>(i) * kHelpLineStep);
        // A window too low for every line shows those that fit, never lines over the statistics.
        if (mShown && static_cast<int>(i) < fits)
            mHelp[i]->show();
        else
            mHelp[i]->hide();
    }
    if (mShown)
        mHelpBacking->show();
    else
        mHelpBacking->hide();
}
