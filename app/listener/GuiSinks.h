#pragma once

// The program's ends of the remote's sinks: the GUI mouse is CEGUI's default GUI context, the text lines are the
// on-screen text panel's. Render thread only.

#include "remote/pipeline/RemoteSinks.h"

/// Moves and clicks CEGUI's default GUI context; does nothing while no CEGUI system exists.
class CeguiMouseSink : public GuiMouseSink
{
public:
    void injectMousePosition(float x, float y) override;
    void injectMouseButtonDown(GuiMouseButton button) override;
    void injectMouseButtonUp(GuiMouseButton button) override;
    bool cursorOverWindow() override;
};

/// Writes the lines of the text panel; does nothing while no panel exists.
class PanelTextSink : public TextSink
{
public:
    void setText(const std::string& name, const std::string& text) override;
};
