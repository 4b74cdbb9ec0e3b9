// The notices: their words (where to look, where a screenshot went, written the short way), and the overlay that
// shows them apart from the readouts and fades them out.

#include "hud/NoticeOverlay.h"
#include "engine/HeadlessEngine.h"
#include "hud/NoticeTexts.h"
#include "hud/TextPanel.h"
#include "tests/hud/OverlayFixture.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreResourceGroupManager.h>
#include <OgreTextAreaOverlayElement.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(NoticeTexts, FoldersBelowTheHomeFolderAreWrittenWithATilde)
{
    struct Case
    {
        const char* folder;
        const char* home;
        const char* written;
    };
    // A trailing slash on the home folder is tolerated, and "." and ".." are resolved before
    // comparing. The home folder itself becomes "~". A sibling folder whose name merely starts
    // with the home's name stays whole. An empty or relative home leaves the folder as given, and
    // a home of "/" puts every absolute folder under "~".
    const Case cases[] = {
        {"/home/ann/.local/share/zelvane", "/home/ann", "~/.local/share/zelvane"},
        {"/home/ann/.local/share/zelvane", "/home/ann/", "~/.local/share/zelvane"},
        {"/home/ann/./work/../run", "/home/ann", "~/run"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann2/run", "/home/ann", "/home/ann2/run"},
        {"/srv/zelvane/build/run", "/home/ann", "/srv/zelvane/build/run"},
        {"/home/ann/run", "", "/home/ann/run"},
        {"/home/ann/run", "relative", "/home/ann/run"},
        {"/anything", "/", "~/anything"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderForPeople(c.folder, c.home), c.written) << c.folder << " with HOME=" << c.home;
    // The saved notice joins the file name with the folder, shortened in the same way.
    EXPECT_EQ(savedNotice("screenshot_3.png", "/home/ann/.local/share/zelvane", "/home/ann"),
              "Saved screenshot_3.png in ~/.local/share/zelvane");
}

TEST(NoticeTexts, AnAddedObjectSaysWhereToLook)
{
    // Passing true adds "beside the others" to the otherwise identical sentence.
    EXPECT_EQ(addedNotice("chair", false),
              "chair added above the floor's centre: step back (Down, or K with the mouse) to see it");
    EXPECT_EQ(
        addedNotice("chair", true),
        "chair added beside the others above the floor's centre: step back (Down, or K with the mouse) to see it");
}

TEST(NoticeTexts, ANoticeStaysThenFadesOut)
{
    // Alpha holds at 1 up to and including kNoticeShownSeconds, reaches 0.5 halfway through the
    // fade and 0 at its end, and stays at 0 however long afterwards.
    EXPECT_EQ(noticeAlpha(0), 1.0f);
    EXPECT_EQ(noticeAlpha(kNoticeShownSeconds), 1.0f);
    EXPECT_NEAR(noticeAlpha(kNoticeShownSeconds + kNoticeFadeSeconds / 2), 0.5f, 1e-6);
    EXPECT_EQ(noticeAlpha(kNoticeShownSeconds + kNoticeFadeSeconds), 0.0f);
    EXPECT_EQ(noticeAlpha(1e9), 0.0f);
}

using NoticeOverlayTest = OverlayFixture;

TEST_F(NoticeOverlayTest, NoticesFadeOutWhileTheCaptionStaysApartFromTheTextPanel)
{
    TextPanel panel;
    // The text panel is made first so that its "overlay1" exists for the z-order comparison and
    // for checking that notices leave its lines alone.
    panel.addLine("accelX", "X: ", 10, 70, 500, 20);
    NoticeOverlay notices;
    auto& manager = Ogre::OverlayManager::getSingleton();
    Ogre::Overlay* overlay = manager.getByName("Zelvane/Notices");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // Notices must draw above the readouts' overlay.
    EXPECT_GT(overlay->getZOrder(), manager.getByName("overlay1")->getZOrder());
    Ogre::TextAreaOverlayElement* notice = line("Zelvane/Notices/Notice");
    Ogre::TextAreaOverlayElement* caption = line("Zelvane/Notices/Caption");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(notice->getFontName(), "MyFont");
    EXPECT_EQ(notice->getParent()->getName(), "Zelvane/Notices/Panel");

    notices.setCaption(kDemonstrationCaption);
    notices.show("first");
    // Trace: "first" has been up for kNoticeShownSeconds - 1 when "second" replaces it. After a
    // further kNoticeShownSeconds, "second" has been up exactly that long, so alpha is still 1. A
    // shared timer would already be kNoticeShownSeconds - 1 into the fade.
    notices.advance(kNoticeShownSeconds - 1);
    notices.show("second"); // a new notice starts its own time
    notices.advance(kNoticeShownSeconds);
    EXPECT_EQ(notice->getCaption(), "second");
    EXPECT_EQ(notice->getColour().a, 1.0f);
    notices.advance(kNoticeFadeSeconds / 2);
    EXPECT_NEAR(notice->getColour().a, 0.5f, 1e-6);
    // Half a fade has already passed, so this advance goes beyond the fade's end and the notice
    // text is cleared.
    notices.advance(kNoticeFadeSeconds);
    EXPECT_EQ(notices.notice(), "");
    EXPECT_EQ(notice->getCaption(), "");
    EXPECT_EQ(caption->getCaption(), kDemonstrationCaption) << "the caption does not fade";
    EXPECT_EQ(manager.getOverlayElement("accelX")->getCaption(), "X: ") << "the readouts are left alone";

    notices.setCaption(kDemonstrationOverCaption);
    EXPECT_EQ(caption->getCaption(), kDemonstrationOverCaption);
}

// Destroying the overlay must remove the overlay and its elements from the manager, so that a
// second one can create the same names again.
TEST_F(NoticeOverlayTest, ItsElementsGoWithIt)
{
    {
        NoticeOverlay notices;
        notices.show("x");
    }
    auto& manager = Ogre::OverlayManager::getSingleton();
    EXPECT_EQ(manager.getByName("Zelvane/Notices"), nullptr);
    EXPECT_FALSE(manager.hasOverlayElement("Zelvane/Notices/Notice"));
    // A second one can be made in the same process.
    NoticeOverlay again;
    EXPECT_NE(manager.getByName("Zelvane/Notices"), nullptr);
}
} // namespace
