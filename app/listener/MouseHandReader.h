#pragma once

// The mouse hand's input from the program's input devices: OIS's mouse and keyboard, read once per frame into what
// the mouse hand (remote/mouse/MouseRemote.h) is fed.

#include "remote/mouse/MouseRemote.h"

#include <OISKeyboard.h>
#include <OISMouse.h>

/// Lines for people: the controls of the mouse as the remote (shown on screen while it is the remote).
extern const char* const kMouseHandHelp[3];

/// Reads the mouse and keyboard for the mouse hand. Takes the mouse's events (OIS buffered input) so that a click
/// shorter than a frame still counts. The listener turns the base listener's mouse look off while the mouse is the
/// remote; the camera then turns only while the middle button is held (`looking`). The keyboard stays as it is: its
/// flight keys work unchanged. Render thread only. The devices are passed to each call, as they go away when the window
/// closes; the mouse calls back into the reader while it is captured, so stop that (`setEventCallback(nullptr)`) before
/// the reader goes.
class MouseHandReader : public OIS::MouseListener
{
public:
    explicit MouseHandReader(OIS::Mouse& mouse);
    MouseHandReader(const MouseHandReader&) = delete;
    MouseHandReader& operator=(const MouseHandReader&) = delete;

    /// What the mouse and keyboard did since the last call (call once per frame, after the devices were captured).
    /// The caller fills in the window size, the shown pointer and the times.
    MouseHandInput read(const OIS::Mouse& mouse, const OIS::Keyboard& keyboard);
    /// The middle button is held: this frame's mouse motion turns the camera.
    static bool looking(const OIS::Mouse& mouse);
    /// This frame's camera turn from the mouse while looking, degrees about the camera's up axis, as the base
    /// listener's mouse look turns it (0 while not looking).
    static float lookYawDegrees(const OIS::Mouse& mouse);
    /// See lookYawDegrees: about the camera's right axis.
    static float lookPitchDegrees(const OIS::Mouse& mouse);

    bool mouseMoved(const OIS::MouseEvent&) override { return true; }
    bool mousePressed(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& event, OIS::MouseButtonID id) override;

private:
    std::vector<MouseHandEdge> mEdges; ///< button changes since the last read, in order
};
