/*
 * Builds the help overlay inside one OverlayLayer: a hint line, the mouse help lines, and the full
 * help lines on a backing. The constructor makes one text element per line, and place() wraps each
 * line to the window, stores the wrapped counts and gets the positions from placeOverlays. apply()
 * is the one step that positions everything and sets visibility from mPlaces, mShown and mHint, so
 * every change ends by calling it.
 */
#include "hud/HelpOverlay.h"

#include "log/EventLog.h"

#include <OgreTextAreaOverlayElement.h>

#include <algorithm>

namespace
{
const char* const kHelpOverlayName = "Zelvane/Help";
/// Above the statistics (500) and under the notices (600).
const unsigned short kHelpZOrder = 550;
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
    // Every mode gets the same camera lines after its own lines.
    lines.insert(lines.end(), std::begin(kCameraLines), std::end(kCameraLines));
    return lines;
}

HelpOverlay::HelpOverlay(HelpMode mode, std::vector<std::string> mouseHelp, bool hint)
    : mMouseHelpText(std::move(mouseHelp)), mHelpText(helpLines(mode)), mLayer(kHelpOverlayName, kHelpZOrder),
      mHint(hint)
{
    // The backing is added before any text so that the texts are drawn over it.
    mHelpBacking = mLayer.addBacking("Zelvane/Help/Backing");
    mHintLine = makeText("Zelvane/Help/Hint", kHelpHint, kHelpCharHeight);
    for (std::size_t i = 0; i < mMouseHelpText.size(); ++i)
        mMouseHelp.push_back(
            makeText("Zelvane/Help/Mouse" + std::to_string(i), mMouseHelpText[i], kMouseHelpCharHeight));
    for (std::size_t i = 0; i < mHelpText.size(); ++i)
        mHelp.push_back(makeText("Zelvane/Help/Line" + std::to_string(i), mHelpText[i], kHelpCharHeight));
    // Each element counts as one line until place() wraps it. Until then mPlaces holds its default
    // all-zero rectangles, so everything starts at the top-left corner.
    mMouseHelpLines.assign(mMouseHelp.size(), 1);
    mHelpLines.assign(mHelp.size(), 1);
    apply();
    if (mHint)
        logEvent("help hint shown");
}

Ogre::OverlayElement* HelpOverlay::makeText(const std::string& name, const std::string& caption, float charHeight)
{
    Ogre::TextAreaOverlayElement* text = mLayer.addText(name, charHeight, kHelpColour);
    text->setCaption(caption);
    // Every text gets the help's widest width, whatever its character height.
    text->setDimensions(kHelpWidest, charHeight);
    return text;
}

void HelpOverlay::toggle()
{
    mShown = !mShown;
    // Only the constructor sets the hint, so the first toggle removes it for good.
    mHint = false;
    apply();
    logEvent(mShown ? "help shown" : "help hidden");
}

void HelpOverlay::place(float width, float height)
{
    // Each element shows its line wrapped to the room it has; the places follow from the lines shown.
    const std::size_t mouseColumns = columnsFor(overlayColumnWidth(width), kMouseHelpCharHeight);
    // For example, a window 1024 wide gives a column of 1024 - 236 - 5 - 10 = 773 pixels. At 16 *
    // 0.5 = 8 pixels per character, that is 96 columns.
    int mouseLines = 0;
    for (std::size_t i = 0; i < mMouseHelp.size(); ++i)
    {
        mMouseHelp[i]->setCaption(wrapLines(mMouseHelpText[i], mouseColumns, mMouseHelpLines[i]));
        mouseLines += mMouseHelpLines[i];
    }
    // At 1024 wide, the help is 640 - 5 = 635 pixels. At 7 pixels per character, that is 90
    // columns.
    const std::size_t helpColumns = columnsFor(helpWidth(width) - kOverlayGap, kHelpCharHeight);
    int lines = 0;
    for (std::size_t i = 0; i < mHelp.size(); ++i)
    {
        mHelp[i]->setCaption(wrapLines(mHelpText[i], helpColumns, mHelpLines[i]));
        lines += mHelpLines[i];
    }
    // The positions depend on the wrapped totals: more mouse help lines move the notices' bottom
    // up, and more help lines make the backing taller.
    mPlaces = placeOverlays(width, height, mouseLines, lines);
    apply();
}

void HelpOverlay::apply()
{
    const OverlayPlaces& places = mPlaces;
    mHintLine->setPosition(places.hint.left, places.hint.top);
    // The hint shows only while the full help is closed.
    if (mHint && !mShown)
        mHintLine->show();
    else
        mHintLine->hide();
    float top = places.mouseHelp.top;
    for (std::size_t i = 0; i < mMouseHelp.size(); ++i)
    {
        mMouseHelp[i]->setPosition(places.mouseHelp.left, top);
        // A line that wraps to several rows pushes the next element down by that many character
        // heights.
        top += static_cast<float>(mMouseHelpLines[i]) * kMouseHelpCharHeight;
        // The full help takes the mouse help's place, so the mouse help hides while the help
        // shows.
        if (mShown)
            mMouseHelp[i]->hide();
        else
            mMouseHelp[i]->show();
    }
    // The backing reaches one gap left of the texts, and the texts start one gap below its top.
    mHelpBacking->setPosition(places.help.left - kOverlayGap, places.help.top);
    mHelpBacking->setDimensions(places.help.width, places.help.height);
    top = places.help.top + kOverlayGap;
    for (std::size_t i = 0; i < mHelp.size(); ++i)
    {
        mHelp[i]->setPosition(places.help.left, top);
        // top is now this element's bottom, so a line shows only when all of its wrapped rows end
        // inside places.help.
        top += static_cast<float>(mHelpLines[i]) * kHelpCharHeight;
        // A window too low for every line shows those that fit, never lines over the statistics.
        if (mShown && top <= places.help.bottom())
            mHelp[i]->show();
        else
            mHelp[i]->hide();
    }
    if (mShown)
        mHelpBacking->show();
    else
        mHelpBacking->hide();
}
