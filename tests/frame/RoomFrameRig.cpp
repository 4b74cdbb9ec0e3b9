/*
 * Builds and drives a room's frame over a headless room for tests: the constructor makes the
 * camera, `start` replaces `roomFrame` with one made by `makeFrame`, and `frame` runs one frame in
 * the program's order. The contact answer's held callback reads `roomFrame`, so it is always
 * cleared before that frame is destroyed.
 */
#include "tests/frame/RoomFrameRig.h"

#include "knowledge/Catalogue.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

namespace zelvane::test
{

const std::vector<std::pair<int, int>> RoomFrameRig::kDotsAtMiddle = {{490, 380}, {540, 380}};

RoomFrameRig::RoomFrameRig() : camera(room.scene->createCamera("PlayerCam")) {}

RoomFrameRig::~RoomFrameRig()
{
    // The callback captures `this` and reads `roomFrame`, so it goes first; the frame is then
    // destroyed before the objects it may still refer to.
    room.contacts.held = nullptr;
    roomFrame.reset();
    objects.clear();
}

void RoomFrameRig::standardView()
{
    camera->setAspectRatio(1024.0f / 768.0f);
    camera->setNearClipDistance(5);
    camera->setPosition(Ogre::Vector3(0, 50, 150));
    camera->lookAt(Ogre::Vector3(0, 50, 0));
}

void RoomFrameRig::addEntry(const std::string& name, const std::string& mesh, const std::string& massFile)
{
    auto entry = std::make_unique<CatalogueEntry>();
    entry->name = name;
    entry->mesh = mesh;
    entry->massFile = massFile;
    // The category is simply the entry's name.
    entry->category = name;
    gCatalogue.addEntry(std::move(entry));
}

std::unique_ptr<RoomFrame> RoomFrameRig::makeFrame(RoomFrameSetup setup, int frameWidth, int frameHeight)
{
    // Only empty parts of the setup are filled, so a test's own remote factory, retry answer or
    // sinks are kept.
    if (!setup.makeRemote)
        setup.makeRemote = remotes.factory();
    if (!setup.askRetry)
        setup.askRetry = [] { return false; };
    if (!setup.text)
        setup.text = &text;
    if (!setup.guiMouse)
        setup.guiMouse = &gui;
    auto frame = std::make_unique<RoomFrame>(room.scene, camera, room.world.get(), room.stepHandler.get(),
                                             std::move(setup), frameWidth, frameHeight);
    EXPECT_TRUE(frame->remoteConnected());
    return frame;
}

void RoomFrameRig::start(RoomFrameSetup setup)
{
    // Clearing the callback before replacing the frame keeps a contact check from reading a frame
    // mid-destruction.
    room.contacts.held = nullptr;
    roomFrame.reset();
    roomFrame = makeFrame(std::move(setup), width, height);
    room.contacts.held = [this] { return roomFrame->held(); };
}

RoomFrameResult RoomFrameRig::frame(float seconds, std::uint16_t buttons, Ogre::Vector3 accel,
                                    const std::vector<std::pair<int, int>>& dots, const float* rates)
{
    // Rendering between frameStarted and the report refreshes the cached world bounds that picking
    // reads in frameEnded.
    roomFrame->frameStarted(seconds);
    room.render();
    remotes.current().report(buttons, accel.x, accel.y, accel.z, dots, rates);
    RoomFrameInput input;
    input.seconds = seconds;
    input.windowWidth = width;
    input.windowHeight = height;
    return roomFrame->frameEnded(input);
}

} // namespace zelvane::test
