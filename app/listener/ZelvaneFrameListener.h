#pragma once

// The application's frame listener: the base listener (keyboard and mouse flight, statistics) joined to the room's
// frame (frame/RoomFrame.h), which does the room's work. This adapter hands the room the engine's frame
// events, the window's size, the mouse hand's input read from the input library, and the window's screenshots.
// Everything here runs on the render thread; the remote's change handler (the kit's thread) lives in the pipeline.

#include "app/base/ExampleFrameListener.h"
#include "frame/RoomFrame.h"

#include <memory>

class MouseHandReader;

/// The application's frame listener.
class ZelvaneFrameListener : public ExampleFrameListener
{
public:
    /// Builds the base listener, then the room's frame, which connects the remote, asking until one answers or the
    /// person cancels (see `remoteConnected`). The engine objects, world and step handler must outlive the listener.
    ZelvaneFrameListener(Ogre::RenderWindow* window, Ogre::SceneManager* sceneManager, Ogre::Camera* camera,
                         OgreOde::World* world, OgreOde::StepHandler* stepHandler, RoomFrameSetup setup);
    /// Ends the room's frame (figures, hand, remote, query), then lets go of the mouse.
    ~ZelvaneFrameListener() override;

    /// Physics: this frame's fixed sub-steps.
    bool frameStarted(const Ogre::FrameEvent& evt) override;
    /// Keyboard and mouse flight over the frame's time; then the screenshots due, of the finished picture.
    bool frameRenderingQueued(const Ogre::FrameEvent& evt) override;
    /// The room's work: the remote, the camera's pad move, the held object, the GUI, the statistics.
    bool frameEnded(const Ogre::FrameEvent& evt) override;
    /// Told when F1 or ? asks for the help to be shown or hidden (empty: nobody is told).
    std::function<void()> mHelpToggled;

    /// The base listener's keys, then Home (the view of the room and the newest object) and F1 or ? (help).
    bool processKeyboard(const Ogre::FrameEvent& evt) override;
    void windowResized(Ogre::RenderWindow* rw) override;
    /// The room learns whether the window still has the keyboard focus.
    void windowFocusChange(Ogre::RenderWindow* rw) override;

    /// False when the person cancelled the question at start-up: the program ends before its first frame.
    bool remoteConnected() const { return mRoom->remoteConnected(); }
    /// The mouse becomes the remote mid-session (see RoomFrame::useMouseHand): its buttons, wheel and motion go to
    /// `hand` from now on.
    void useMouseHand(std::shared_ptr<MouseRemote> hand);
    /// The room's frame: the remote's pipeline, the hand, what the contact answer needs.
    RoomFrame& room() { return *mRoom; }
    const RoomFrame& room() const { return *mRoom; }

private:
    /// Gives the mouse's events to the mouse hand's reader (made once).
    void readMouseForTheHand();
    /// A key or a mouse button is down, or the mouse moved, this frame.
    bool inputActive() const;
    /// The event with this session's frame time in place of the measured one.
    Ogre::FrameEvent sessionFrame(const Ogre::FrameEvent& evt) const;

    std::function<void(unsigned width, unsigned height)> mGuiWindowResized;
    std::unique_ptr<MouseHandReader> mMouseReader; ///< while the mouse is the remote
    std::unique_ptr<RoomFrame> mRoom;
    bool mHelpKeyWasDown = false; ///< F1 was down in the last frame
};
