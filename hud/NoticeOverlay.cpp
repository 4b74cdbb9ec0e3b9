#include "hud/NoticeOverlay.h"

#include "log/EventLog.h"

#include <OgreOverlayManager.h>
#include <OgreTextAreaOverlayElement.h>

#include <algorithm>
#include <utility>

namespace
{
const char* const kOverlayName = "Zelvane/Notices";
const char* const kCaptionName = "Zelvane/Notices/Caption";
const char* const kNoticeName = "Zelvane/Notices/Notice";
/// Above the statistics and the readouts (the engine allows up to 650).
const unsigned short kZOrder = 600;
/// Pale yellow: readable on the black above the floor and on the grey tiles, apart from the readouts' green.
const Ogre::ColourValue kColour(1.0f, 0.95f, 0.6f, 1.0f);
/// DejaVu Sans's mean advance is a little under half its height: enough to size a backing without measuring glyphs.
const float kMeanAdvance = 0.5f * kNoticeCharHeight;
/// The backing's margin around the text.
const float kMargin = 12, kPad = 2;
} // namespace

float noticeAlpha(double age)
{
    if (age <= kNoticeShownSeconds)
        return 1;
    return static_cast<float>(std::clamp(1 - (age - kNoticeShownSeconds) / kNoticeFadeSeconds, 0.0, 1.0));
}

NoticeOverlay::NoticeOverlay() : mLayer(kOverlayName, kZOrder)
{
    mCaptionLine = makeLine(kCaptionName);
    mNoticeLine = makeLine(kNoticeName);
}

NoticeOverlay::Line NoticeOverlay::makeLine(const std::string& name)
{
    Line line;
    // The backing first, so that it is drawn under the text.
    line.backing = mLayer.addBacking(name + "/Backing");
    Ogre::TextAreaOverlayElement* text = mLayer.addText(name, kNoticeCharHeight, kColour);
    // Centred on its left edge.
    text->setAlignment(Ogre::TextAreaOverlayElement::Center);
    text->setDimensions(0, kNoticeCharHeight);
    text->setCaption("");
    line.text = text;
    return line;
}

void NoticeOverlay::Line::set(const std::string& caption, std::size_t columns)
{
    if (caption.empty())
    {
        lines = 0;
        width = 0;
        text->setCaption("");
        backing->hide();
        return;
    }
    const std::vector<std::string> wrapped = wrapText(caption, columns);
    std::size_t longest = 0;
    for (const std::string& line : wrapped)
        longest = std::max(longest, line.size());
    int count = 0;
    text->setCaption(wrapLines(caption, columns, count));
    lines = count;
    width = static_cast<float>(longest) * kMeanAdvance + 2 * kMargin;
    backing->show();
}

void NoticeOverlay::layOut()
{
    const std::size_t columns = columnsFor(mArea.width - 2 * kMargin, kNoticeCharHeight);
    mCaptionLine.set(mCaption, columns);
    mNoticeLine.set(mNotice, columns);
    // From the area's bottom up: the notice, then the caption above it.
    const float centre = mArea.left + mArea.width / 2;
    float bottom = mArea.bottom();
    for (Line* line : {&mNoticeLine, &mCaptionLine})
    {
        if (line->lines == 0)
            continue;
        const float height = noticesHeight(0, line->lines);
        const float top = bottom - height;
        line->backing->setPosition(centre - line->width / 2, top);
        line->backing->setDimensions(line->width, height);
        line->text->setPosition(centre, top + kPad);
        bottom = top - kPad * 2;
    }
}

void NoticeOverlay::show(const std::string& text)
{
    mNotice = text;
    mNoticeAge = 0;
    layOut();
    applyNotice();
    logEvent("notice " + text);
}

void NoticeOverlay::setCaption(const std::string& text)
{
    mCaption = text;
    layOut();
    if (!text.empty())
        logEvent("notice " + text);
}

void NoticeOverlay::place(const ScreenRect& area)
{
    mArea = area;
    layOut();
}

void NoticeOverlay::setHidden(bool hidden)
{
    mLayer.setVisible(!hidden);
}

void NoticeOverlay::advance(double seconds)
{
    if (!mLaidOut && Ogre::OverlayManager::getSingleton().getViewportWidth() > 0)
    {
        layOut();
        mLaidOut = true;
    }
    if (mNotice.empty())
        return;
    mNoticeAge += seconds;
    if (noticeOpacity() <= 0)
    {
        mNotice.clear();
        layOut();
    }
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
}
