// Where the overlays go: at every window size from 640 x 480 to full HD none covers another, the inventory's panel
// and the battery included, whether the help shows or not, in every mode, with their texts wrapped to fit.

#include "hud/OverlayPlaces.h"
#include "hud/BatteryReadout.h"
#include "hud/HelpOverlay.h"
#include "hud/NoticeTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace overlay_places_test
{
using Placed = std::vector<std::pair<const char*, ScreenRect>>;

// Checks that each rectangle lies inside the window and that no two overlap, comparing each pair
// once (i < j).
void expectApartAndInside(const Placed& set, float width, float height)
{
    for (std::size_t i = 0; i < set.size(); ++i)
    {
        const ScreenRect& r = set[i].second;
        EXPECT_GE(r.left, 0) << set[i].first;
        EXPECT_GE(r.top, 0) << set[i].first;
        EXPECT_LE(r.right(), width) << set[i].first;
        EXPECT_LE(r.bottom(), height) << set[i].first;
        for (std::size_t j = i + 1; j < set.size(); ++j)
            EXPECT_FALSE(r.overlaps(set[j].second)) << set[i].first << " and " << set[j].first;
    }
}

/// Lines of `texts` once each is wrapped to `columns`.
int wrappedLines(const std::vector<std::string>& texts, std::size_t columns)
{
    // Sums the wrapped line counts of all texts, which is the height in lines that placeOverlays
    // is given.
    int lines = 0;
    for (const std::string& text : texts)
        lines += static_cast<int>(wrapText(text, columns).size());
    return lines;
}

TEST(OverlayPlaces, NoOverlayCoversAnotherFrom640x480To1920x1080)
{
    // As long as the mouse help's lines.
    const std::vector<std::string> mouseHelp(3, std::string(85, 'm'));
    // Passing true gives the longer of the two "added" notices, so it sets the height the notice
    // area must hold.
    const std::string longestNotice = addedNotice("toolbox", true);
    // 1200 x 700 is included along with the common sizes so that a less usual aspect ratio is also
    // tried.
    const std::pair<float, float> sizes[] = {{640, 480},  {800, 600},  {1024, 768}, {1200, 700},
                                             {1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};
    for (const auto& [width, height] : sizes)
        for (HelpMode mode : {HelpMode::Remote, HelpMode::Mouse, HelpMode::Demonstration})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", mode " +
                         std::to_string(static_cast<int>(mode)));
            const bool mouse = mode == HelpMode::Mouse;
            const std::vector<std::string> help = helpLines(mode);
            // The help's lines are wrapped to the columns that fit its width less the gap, at the
            // help's character height. The resulting count goes into placeOverlays.
            const int helpShown = wrappedLines(help, columnsFor(helpWidth(width) - kOverlayGap, kHelpCharHeight));
            // Only Mouse mode shows the mouse help; the other modes reserve zero lines for it.
            const int mouseShown =
                mouse ? wrappedLines(mouseHelp, columnsFor(overlayColumnWidth(width), kMouseHelpCharHeight)) : 0;
            const OverlayPlaces p = placeOverlays(width, height, mouseShown, helpShown);
            // The layout with the help closed. The help, hint, notices and mouse help are not all
            // on screen together, so the two sets below are checked separately.
            Placed hidden = {{"readouts", p.readouts}, {"hint", p.hint},       {"statistics", p.statistics},
                             {"notices", p.notices},   {"battery", p.battery}, {"inventory", p.inventory}};
            if (mouse)
                hidden.emplace_back("mouse help", p.mouseHelp);
            Placed shown = {
                {"readouts", p.readouts}, {"statistics", p.statistics}, {"battery", p.battery}, {"help", p.help}};
            // When the help is allowed to hide the inventory, the inventory drops out of the
            // open-help set.
            if (!p.helpHidesInventory)
                shown.emplace_back("inventory", p.inventory);
            expectApartAndInside(hidden, width, height);
            expectApartAndInside(shown, width, height);
            // From 1024 pixels wide, the help must leave room for the inventory.
            if (width >= 1024)
            {
                EXPECT_FALSE(p.helpHidesInventory);
            }

            // What each one holds fits in its place.
            EXPECT_GE(p.help.height, static_cast<float>(helpShown) * kHelpCharHeight) << "every help line";
            EXPECT_GE(p.mouseHelp.height, static_cast<float>(mouseShown) * kMouseHelpCharHeight);
            // The columns use the notice width less 24 pixels, matching the margin taken here when
            // sizing the longest notice.
            const std::size_t noticeColumns = columnsFor(p.notices.width - 24, kNoticeCharHeight);
            // Only Demonstration mode shows the caption above the notices; other modes count zero
            // caption lines.
            const int captionLines =
                mode == HelpMode::Demonstration ? wrappedLines({kDemonstrationCaption}, noticeColumns) : 0;
            EXPECT_GE(p.notices.height, noticesHeight(captionLines, wrappedLines({longestNotice}, noticeColumns)))
                << "the longest notice";
            // The battery warning at level 0 must fit on one line of the battery's place at
            // character height 16.
            EXPECT_LE(std::string(batteryWarningText(0, 10)).size(), columnsFor(p.battery.width, 16));
        }
}

TEST(OverlayPlaces, TextIsWrappedAtSpacesToTheColumns)
{
    struct Case
    {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    // A run of spaces at a break is dropped, but inner spaces stay when no break falls there. A
    // word longer than the columns stands alone, unbroken. Empty text gives one empty line.
    const Case cases[] = {{"F1 or ? shows the keys", 40, {"F1 or ? shows the keys"}},
                          {"F1 or ? shows the keys", 10, {"F1 or ?", "shows the", "keys"}},
                          {"A: click   B: grab", 12, {"A: click", "B: grab"}},
                          {"A: click   B: grab", 18, {"A: click   B: grab"}},
                          {"Pneumonoultramicroscopic dust", 8, {"Pneumonoultramicroscopic", "dust"}},
                          {"", 8, {""}}};
    for (const Case& c : cases)
        EXPECT_EQ(wrapText(c.text, c.columns), c.lines) << c.text << " in " << c.columns;
    int count = 0;
    // wrapLines joins the wrapped lines with '\n' and returns their number through count.
    EXPECT_EQ(wrapLines("F1 or ? shows the keys", 10, count), "F1 or ?\nshows the\nkeys");
    EXPECT_EQ(count, 3);
}
} // namespace overlay_places_test
