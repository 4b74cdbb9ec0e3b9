#include "app/listener/GuiSinks.h"

#include "hud/TextPanel.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>

namespace
{
CEGUI::GUIContext* guiContext()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system ? &system->getDefaultGUIContext() : nullptr;
}

CEGUI::MouseButton ceguiButton(GuiMouseButton button)
{
    switch (button)
    {
    case GuiMouseButton::Left:
        break;
    }
    return CEGUI::LeftButton;
}
} // namespace

void CeguiMouseSink::injectMousePosition(float x, float y)
{
    if (CEGUI::GUIContext* gui = guiContext())
        gui->injectMousePosition(x, y);
}

void CeguiMouseSink::injectMouseButtonDown(GuiMouseButton button)
{
    if (CEGUI::GUIContext* gui = guiContext())
        gui->injectMouseButtonDown(ceguiButton(button));
}

void CeguiMouseSink::injectMouseButtonUp(GuiMouseButton button)
{
    if (CEGUI::GUIContext* gui = guiContext())
        gui->injectMouseButtonUp(ceguiButton(button));
}

bool CeguiMouseSink::cursorOverWindow()
{
    CEGUI::GUIContext* gui = guiContext();
    if (!gui || !gui->getRootWindow())
        return false;
    // Asked afresh: the windows may have moved, shown or hidden since the cursor last moved.
    gui->updateWindowContainingMouse();
    const CEGUI::Window* under = gui->getWindowContainingMouse();
    // The root sheet lets the mouse through; a hidden sheet leaves no window under the cursor.
    return under != nullptr && under != gui->getRootWindow();
}

void PanelTextSink::setText(const std::string& name, const std::string& text)
{
    if (TextPanel* panel = TextPanel::instance())
        panel->setText(name, text);
}
