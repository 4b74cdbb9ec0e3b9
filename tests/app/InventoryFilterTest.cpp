// The filter field says what it is for while it is empty and not being typed into; the word is never the field's
// text, so it narrows nothing. CEGUI on its null renderer with our GUI files.

#include "app/InventoryFilter.h"
#include "app/InventoryList.h"
#include "tests/app/NullGui.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>
#include <OgreLogManager.h>
#include <gtest/gtest.h>

TEST(InventoryFilter, TheEmptyFieldSaysFilterUntilItIsTypedInto)
{
    // The field's focus changes go to the engine's log.
    Ogre::LogManager logs;
    logs.createLog("filter.log", true, false, true);
    NullGui gui;
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    CEGUI::Window* field = gui.sheet->getChild("Window1/Filter");
    InventoryFilter filter(field, gui.list(), context);
    ASSERT_TRUE(field->isChild("Hint"));
    const CEGUI::Window* hint = field->getChild("Hint");
    EXPECT_EQ(hint->getText(), kFilterHint);
    EXPECT_EQ(field->getText(), "");
    EXPECT_TRUE(hint->isEffectiveVisible());
    EXPECT_TRUE(hint->isMousePassThroughEnabled()) << "a click on the word reaches the field";

    // Clicked into: the word goes so that the typing shows; text typed keeps it away once the field is left.
    field->activate();
    EXPECT_FALSE(hint->isEffectiveVisible());
    field->setText("ch");
    field->deactivate();
    EXPECT_FALSE(hint->isEffectiveVisible());
    // Emptied and left: the word is back.
    field->setText("");
    EXPECT_TRUE(hint->isEffectiveVisible());
}
