#include "hud/NoticeOverlay.h"

#include "log/EventLog.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <algorithm>
#include <utility>

namespace
{
const char* const kOverlayName = "Zelvane/Notices";
const char* const kPanelName = "Zelvane/Notices/Panel";
const char* const kCaptionName = "Zelvane/Notices/Caption";
const char* const kNoticeName = "Zelvane/Notices/Notice";
/// Above the statistics and the readouts (the engine allows up to 650).
const unsigned short kZOrder = 600;
/// Pale yellow: readable on the black above the floor and on the grey tiles, apart from the readouts' green.
const Ogre::ColourValue kColour(1.0f, 0.95f, 0.6f, 1.0f);
const float kLineHeight = 22;
const float kCharHeight = 18;
/// DejaVu Sans's mean advance is a little over half its height: enough to size a backing without measuring glyphs.
const float kMeanAdvance = 0.56f * kCharHeight;
} // namespace

float noticeAlpha(double age)
{
    if (age <= kNoticeShownSeconds)
        return 1;
    return static_cast<float>(std::clamp(1 - (age - kNoticeShownSeconds) / kNoticeFadeSeconds, 0.0, 1.0));
}

NoticeOverlay::NoticeOverlay() : mManager(&Ogre::OverlayManager::getSingleton())
{
    try
    {
        mOverlay = mManager->create(kOverlayName);
        mOverlay->setZOrder(kZOrder);
        mPanel = static_cast<Ogre::OverlayContainer*>(mManager->createOverlayElement("Panel", kPanelName));
        mPanel->setMetricsMode(Ogre::GMM_RELATIVE);
        mPanel->setPosition(0, 0);
        mPanel->setDimensions(1, 1);
        mOverlay->add2D(mPanel);
        // Measured up from the window's bottom edge, clear of the bottom-left statistics.
        mCaptionLine = makeLine(kCaptionName, -3 * kLineHeight - 44);
        mNoticeLine = makeLine(kNoticeName, -2 * kLineHeight - 40);
        mOverlay->show();
    }
    catch (...)
    {
        destroy();
        throw;
    }
}

NoticeOverlay::~NoticeOverlay()
{
    destroy();
}

void NoticeOverlay::destroy()
{
    if (!Ogre::OverlayManager::getSingletonPtr())
        return;
    for (Line* line : {&mCaptionLine, &mNoticeLine})
        for (Ogre::OverlayElement* element : {line->text, line->backing})
            if (element)
            {
                if (mPanel)
                    mPanel->removeChild(element->getName());
                mManager->destroyOverlayElement(element);
            }
    mCaptionLine = mNoticeLine = Line{};
    if (mOverlay)
        mManager->destroy(mOverlay);
    mOverlay = nullptr;
    if (mPanel)
        mManager->destroyOverlayElement(mPanel);
    mPanel = nullptr;
}

NoticeOverlay::Line NoticeOverlay::makeLine(const std::string& name, float top)
{
    Line line;
    // The backing first, so that it is drawn under the text.
    line.backing = mManager->createOverlayElement("Panel", name + "/Backing");
    line.backing->setMetricsMode(Ogre::GMM_PIXELS);
    line.backing->setHorizontalAlignment(Ogre::GHA_CENTER);
    line.backing->setVerticalAlignment(Ogre::GVA_BOTTOM);
    line.backing->setPosition(0, top - 2);
    line.backing->setDimensions(0, kLineHeight + 2);
    line.backing->setMaterialName("Zelvane/StatsPanel");
    line.backing->hide();
    mPanel->addChild(static_cast<Ogre::OverlayContainer*>(line.backing));

    auto* text = static_cast<Ogre::TextAreaOverlayElement*>(mManager->createOverlayElement("TextArea", name));
    text->setMetricsMode(Ogre::GMM_PIXELS);
    text->setHorizontalAlignment(Ogre::GHA_CENTER);
    text->setVerticalAlignment(Ogre::GVA_BOTTOM);
    text->setAlignment(Ogre::TextAreaOverlayElement::Center);
    text->setPosition(0, top);
    text->setDimensions(0, kLineHeight);
    text->setFontName("MyFont");
    text->setCharHeight(kCharHeight);
    text->setColour(kColour);
    text->setCaption("");
    mPanel->addChild(text);
    line.text = text;
    return line;
}

void NoticeOverlay::Line::set(const std::string& caption) const
{
    text->setCaption(caption);
    const float width = static_cast<float>(caption.size()) * kMeanAdvance + 24;
    backing->setWidth(width);
    backing->setLeft(-width / 2);
    if (caption.empty())
        backing->hide();
    else
        backing->show();
}

void NoticeOverlay::show(const std::string& text)
{
    mNotice = text;
    mNoticeAge = 0;
    applyNotice();
    logEvent("notice " + text);
}

void NoticeOverlay::setCaption(const std::string& text)
{
    mCaption = text;
    mCaptionLine.set(text);
    if (!text.empty())
        logEvent("notice " + text);
}

void NoticeOverlay::placeAbove(float pixels)
{
    const float noticeTop = -pixels - kLineHeight;
    const float captionTop = noticeTop - kLineHeight - 4;
    for (const auto& [line, top] : {std::pair{&mCaptionLine, captionTop}, std::pair{&mNoticeLine, noticeTop}})
    {
        line->text->setTop(top);
        line->backing->setTop(top - 2);
    }
}

void NoticeOverlay::setHidden(bool hidden)
{
    if (hidden)
        mPanel->hide();
    else
        mPanel->show();
}

void NoticeOverlay::advance(double seconds)
{
    if (!mLaidOut && mManager->getViewportWidth() > 0)
    {
        mCaptionLine.set(mCaption);
        mNoticeLine.set(mNotice);
        mLaidOut = true;
    }
    if (mNotice.empty())
        return;
    mNoticeAge += seconds;
    if (noticeOpacity() <= 0)
        mNotice.clear();
    applyNotice();
}

float NoticeOverlay::noticeOpacity() const
{
    return mNotice.empty() ? 0 : noticeAlpha(mNoticeAge);
}

void NoticeOverlay::applyNotice()
{
    Ogre::ColourValue colour = kColour;
    colour.a = noticeOpacity();
    mNoticeLine.text->setColour(colour);
    mNoticeLine.set(mNotice);
}
