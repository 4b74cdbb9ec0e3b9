#pragma once

// The text field above the inventory list: what is typed narrows the list to the names that contain it, letter case
// aside. Escape in the field empties it and gives the keyboard back; Return gives the keyboard back and keeps the
// text. The field takes the keyboard while it has the GUI's input focus (a click into it) and is on screen. The log
// says when the field gets and loses the focus ("filter field active", "filter field inactive"). While it is empty
// and not being typed into, it says what it is for: "Filter", in grey.

#include "app/base/TextInput.h"

#include <CEGUI/Event.h>

namespace CEGUI
{
class EventArgs;
class GUIContext;
class Window;
} // namespace CEGUI
class InventoryList;

/// What the empty filter field says.
constexpr const char* kFilterHint = "Filter";

/// Connects the field to the list; the window objects must outlive this (they are the GUI's). Render thread only.
class InventoryFilter : public TextInput
{
public:
    InventoryFilter(CEGUI::Window* field, InventoryList* list, CEGUI::GUIContext& context);
    ~InventoryFilter() override;

    bool takesKeyboard() const override;
    void keyDown(int scanCode, unsigned int character) override;
    void keyUp(int scanCode) override;

private:
    bool onTextChanged(const CEGUI::EventArgs& args);
    bool onKeyDown(const CEGUI::EventArgs& args);
    bool onTextAccepted(const CEGUI::EventArgs& args);
    bool onActivated(const CEGUI::EventArgs& args);
    bool onDeactivated(const CEGUI::EventArgs& args);
    /// Shows "Filter" in the field while it is empty and not being typed into.
    void showHint();

    CEGUI::Window* mField;
    CEGUI::Window* mHint; ///< the grey word inside the field (the field's child)
    InventoryList* mList;
    CEGUI::GUIContext& mContext;
    CEGUI::Event::Connection mTextChanged, mKeyDown, mTextAccepted, mActivated, mDeactivated;
};
