#pragma once

// One room's frame for the tests of the hand, the frame and the mouse hand, in the manner of a physics engine's test
// context: the headless room, a camera, manual remotes, recording sinks, `start(setup)` to build the frame and
// `frame(...)` to run one as the program runs it. Objects made in the room go before it (`objects`).

#include "tests/remote/RemoteFakes.h"
#include "tests/room/HeadlessRoom.h"

#include "frame/RoomFrame.h"
#include "room/RoomObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class Camera;
}

namespace zelvane::test
{

class RoomFrameRig
{
public:
    /// Dots whose pointer lands a little left of and above the middle of a 1024 x 768 window.
    static const std::vector<std::pair<int, int>> kDotsAtMiddle;

    /// The room and its camera "PlayerCam" as the engine makes it (at the origin, looking along -Z).
    RoomFrameRig();
    ~RoomFrameRig();
    RoomFrameRig(const RoomFrameRig&) = delete;
    RoomFrameRig& operator=(const RoomFrameRig&) = delete;

    /// The view of the hand and frame tests: a 4:3 camera at (0, 50, 150) looking at (0, 50, 0), near plane at 5.
    void standardView();
    /// A catalogue entry of the run folder's meshes and mass files (the catalogue is fresh with each room).
    static void addEntry(const std::string& name, const std::string& mesh, const std::string& massFile);

    /// A room's frame over the room, connected at a window of this size: what the setup leaves empty is filled with
    /// the rig's manual remotes, a retry question answered no, and the recording sinks.
    std::unique_ptr<RoomFrame> makeFrame(RoomFrameSetup setup, int width, int height);
    /// Builds the rig's frame (`roomFrame`) at `width` x `height` and gives the contact answer its held state.
    void start(RoomFrameSetup setup = {});
    /// One frame of the room: physics, the scene graph's update as rendering does it (picking reads the world
    /// bounds it caches), the manual remote's report of the frame, then the room's work.
    RoomFrameResult frame(float seconds, std::uint16_t buttons = 0, Ogre::Vector3 accel = Ogre::Vector3(0, 0, 1),
                          const std::vector<std::pair<int, int>>& dots = kDotsAtMiddle, const float* rates = nullptr);

    HeadlessRoom room;
    Ogre::SceneManager* scene = room.scene;
    Ogre::Camera* camera = nullptr;
    ManualRemotes remotes;
    CallLog calls;
    RecordingText text{calls};
    RecordingGui gui{calls};
    int width = 1024;
    int height = 768;
    std::unique_ptr<RoomFrame> roomFrame;
    std::vector<std::unique_ptr<RoomObject>> objects;
};

} // namespace zelvane::test
